/*
 * Passes the command line to App::Run and returns its result.
 */
#include "AppMain.h"

int main(int argc, char** argv) { return App::Run(argc, argv); }
