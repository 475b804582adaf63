#include "wSync.h"

wSync::wSync(QWidget* parent) : QDialog(parent) { setWindowTitle("Aggiorna estrazioni"); }

wSync::~wSync() = default;

void wSync::ShowModal() {}
