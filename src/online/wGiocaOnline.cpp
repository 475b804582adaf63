#include "wGiocaOnline.h"

#include <QPointer>

wGiocaOnline::wGiocaOnline(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Gioca OnLine");
  resize(1160, 740);
}

wGiocaOnline::~wGiocaOnline() = default;

wGiocaOnline* wGiocaOnline::Instance() {
  static QPointer<wGiocaOnline> window;
  if (!window) window = new wGiocaOnline();
  return window;
}

void wGiocaOnline::CaricaColonneSistema() {}

void wGiocaOnline::Show() {
  show();
  raise();
  activateWindow();
}
