#pragma once
// The online-play window lives in a module of its own (libquintora_online.so),
// which brings Qt WebEngine with it: the program loads it the first time the
// window is opened, so a start that never opens the window never loads the
// web engine. The module uses the program's own code and state (the
// operators dictionary, the dialogs, the log): it links none of it.
//
// The module is looked for in the program's lib/quintora folder (bin/../lib/
// quintora, in the build tree as in an install), then beside the program.
// When it cannot be loaded the player is told why, in Italian, and nothing
// else changes: the program goes on without the window.

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/user/ColonneCompatte.h"

class wMain;

namespace giocaonline {

// What the saved-systems page hands the window at each opening: the columns
// (shared, not copied), the owner and the grid's three colours.
struct Consegna {
  std::shared_ptr<const ColonneCompatte> Ridotte;
  wMain* ParentWindow = nullptr;
  QColor ColorCellDivider;
  QColor ColorRowBack;
  QColor ColorRowBackAlt;
};

// Opens the window, or brings the open one to the front, with what is handed.
using Apertura = void (*)(const Consegna&);

// The module registers its opening as it is loaded (so does a program that
// links the window's code directly, as the window's tests do).
void Registra(Apertura apertura);

// Opens the window, loading the module first when it is not there yet; false
// when it cannot be loaded (the player has been told).
bool Apri(const Consegna& consegna);

// True once the window's code is in the program (loaded or linked).
bool Disponibile();

// The module's file name, and where it is looked for, in order.
QString NomeModulo();
QStringList CartelleModulo();
// Other folders to look in, in place of those (tests).
void ImpostaCartelleModulo(const QStringList& cartelle);

// The message the player gets when the module cannot be loaded.
inline constexpr const char* kTitoloErrore = "Gioca OnLine";
inline constexpr const char* kMessaggioErrore = "Impossibile aprire la finestra Gioca OnLine.";

}  // namespace giocaonline
