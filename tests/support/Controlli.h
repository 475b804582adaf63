#pragma once
// Reaching a window's controls from a test by their object name, so that the
// windows keep their controls to themselves. Every control is named after
// its member ("cmdElabora", "txtNum1", ...).

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace guitest {

// The child of `root` (at any depth) named `name` and of type T; a failed
// test and nullptr when there is none, or when more than one answers.
template <class T>
T* Controllo(const QObject* root, const QString& name) {
  if (!root) {
    ADD_FAILURE() << "Controllo(" << name.toStdString() << "): nessuna finestra";
    return nullptr;
  }
  const QList<T*> found = root->findChildren<T*>(name);
  if (found.size() != 1) {
    ADD_FAILURE() << "Controllo(" << name.toStdString() << "): " << found.size()
                  << " figli con questo nome sotto " << root->objectName().toStdString();
    return nullptr;
  }
  return found.front();
}

}  // namespace guitest
