// The opening of the online-play window, as the saved-systems page asks for
// it, registered with the program as this code is loaded.

#include "ModuloGiocaOnline.h"
#include "wGiocaOnline.h"

namespace {

void Apri(const giocaonline::Consegna& c) {
  // The open window, or a new one centred on the main screen.
  wGiocaOnline* w = wGiocaOnline::Instance();
  // The columns themselves, not a copy of them.
  w->Ridotte = c.Ridotte;
  w->ParentWindow = c.ParentWindow;
  w->ColorCellDivider = c.ColorCellDivider;
  w->ColorRowBack = c.ColorRowBack;
  w->ColorRowBackAlt = c.ColorRowBackAlt;
  w->CaricaColonneSistema();
  w->Show();
}

const bool registrata = [] {
  giocaonline::Registra(&Apri);
  return true;
}();

}  // namespace
