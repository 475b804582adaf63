#pragma once
// Windows that exist once at a time: asking for one returns the window of that
// class that is open, or builds a new one when none is. A closed window is
// destroyed, so the next request builds it afresh in its initial state.

#include <QDialog>
#include <QPointer>

template <class T>
QPointer<T>& SingleInstanceSlot() {
  static QPointer<T> window;
  return window;
}

template <class T>
T* SingleInstance() {
  QPointer<T>& window = SingleInstanceSlot<T>();
  if (!window) {
    window = new T();
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  return window;
}

// The open window of the class, or null (builds nothing).
template <class T>
T* OpenSingleInstance() {
  return SingleInstanceSlot<T>().data();
}

// Shows the class's single window application-modal and returns when it has
// been closed. Always true: the menu command is handled.
template <class T>
bool ShowModalSingle() {
  T* window = SingleInstance<T>();
  window->setWindowModality(Qt::ApplicationModal);
  window->exec();
  return true;
}
