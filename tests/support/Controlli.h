#pragma once
// Reaching a window's controls from a test by their object name, so that the
// windows keep their controls to themselves. Every control is named after
// its member ("cmdElabora", "txtNum1", ...); an element of an array or map of
// controls after the member and its index ("lbl5", "rct0").
//
// In a test a control that is missing fails the test; in a benchmark program
// (Google Benchmark, no GoogleTest: include <benchmark/benchmark.h> first) it
// ends the program with the same message.

#include <QObject>
#include <QString>
#include <algorithm>
#include <concepts>
#include <limits>
#include <string>

#ifdef BENCHMARK_BENCHMARK_H_
#include <QtGlobal>
#define QUINTORA_CONTROLLO_MANCANTE(testo) qFatal("%s", (testo).c_str())
#else
#include <gtest/gtest.h>
#define QUINTORA_CONTROLLO_MANCANTE(testo) ADD_FAILURE() << (testo)
#endif

namespace guitest {

// The child of `root` named `name` and of type T, at any depth: the nearest
// one, so that a box embedded in a page (a prize box, say) does not hide the
// page's own control of the same name. A failed test and nullptr when there
// is none, or when more than one answers at the nearest depth.
template <class T>
T* Controllo(const QObject* root, const QString& name) {
  if (!root) {
    QUINTORA_CONTROLLO_MANCANTE("Controllo(" + name.toStdString() + "): nessuna finestra");
    return nullptr;
  }
  auto depth = [root](const QObject* o) {
    int d = 0;
    for (; o && o != root; o = o->parent()) ++d;
    return d;
  };
  QList<T*> found = root->findChildren<T*>(name);
  int nearest = std::numeric_limits<int>::max();
  for (T* c : found) nearest = std::min(nearest, depth(c));
  found.removeIf([&](T* c) { return depth(c) != nearest; });
  if (found.size() != 1) {
    QUINTORA_CONTROLLO_MANCANTE("Controllo(" + name.toStdString() + "): " + std::to_string(found.size()) +
                                " figli con questo nome sotto " + root->objectName().toStdString());
    return nullptr;
  }
  return found.front();
}

// The same under a window held by reference.
template <class T>
T* Controllo(const QObject& root, const QString& name) {
  return Controllo<T>(&root, name);
}

// The same under a window held by a smart pointer (std::unique_ptr, QPointer, ...).
template <class T, class P>
  requires requires(const P& p) {
    { p.get() } -> std::convertible_to<const QObject*>;
  }
T* Controllo(const P& root, const QString& name) {
  return Controllo<T>(static_cast<const QObject*>(root.get()), name);
}

}  // namespace guitest
