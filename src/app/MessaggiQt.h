#pragma once
// The messages of Qt, and of the libraries that write through it (Qt
// WebEngine's among them), in the program's debug log (Log.h).

namespace Log {

// Sends Qt's messages to the current sink, as lines "Qt - <kind>[
// <category>]: <message>", instead of standard error. A fatal message goes to
// standard error too, since the program then ends. Call once a sink is in
// place (Apri); while none is, they go where they went before.
void RaccogliMessaggiQt();

}  // namespace Log
