#pragma once
// What the player sees of the program's own message boxes, and how they
// answer them: for the tests that run with App::InstallGuiDialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include "GuiTestSupport.h"

namespace guitest {

// The message boxes on the screen.
inline QList<QMessageBox*> Messaggi() {
  QList<QMessageBox*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) out << box;
  return out;
}

// The one message box on the screen (none, or more than one: null).
inline QMessageBox* Messaggio() {
  const QList<QMessageBox*> m = Messaggi();
  return m.size() == 1 ? m.first() : nullptr;
}

// The shown window of type D, if any.
template <class D>
D* Visibile() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// A key as the player gives it: to the window on top, which has the keyboard.
inline void Premi(Qt::Key tasto) {
  QWidget* sopra = QApplication::activeModalWidget();
  ASSERT_NE(sopra, nullptr);
  QTest::keyClick(sopra, tasto);
}

// The event loop runs for `ms`, for what would come meanwhile were it to
// come (a check that something does not happen).
inline void Pausa(int ms) {
  WaitUntil([] { return false; }, ms);
}

}  // namespace guitest
