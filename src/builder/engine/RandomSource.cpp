/*
 * Supplies uniform integers from the system generator or from a seeded sequence, and uses either
 * one to shuffle the list of chosen numbers.
 */
#include "RandomSource.h"

#include "Log.h"

#include <QRandomGenerator>

#include <utility>

namespace engine {

qint64 RandomDiSistema::Intero(qint64 min, qint64 max) {
  if (max <= min) return min;
  // bounded() excludes its upper end, so max + 1 makes max reachable.
  return QRandomGenerator::global()->bounded(min, max + 1);
}

// splitmix64
quint64 RandomSeminato::Prossimo() {
  quint64 z = (stato_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

qint64 RandomSeminato::Intero(qint64 min, qint64 max) {
  if (max <= min) return min;
  const quint64 ampiezza = static_cast<quint64>(max - min) + 1;
  if (ampiezza == 0) return static_cast<qint64>(Prossimo());  // the whole 64-bit range
  // Rejection keeps the draw uniform.
  const quint64 limite = ~quint64{0} - (~quint64{0} % ampiezza);
  // For a width of 10, limite is the largest multiple of 10 not above 2^64 - 1; draws from there
  // up are repeated, so each remainder stays equally likely.
  quint64 v;
  do {
    v = Prossimo();
  } while (v >= limite);
  return min + static_cast<qint64>(v % ampiezza);
}

qint64 MescolaNumeriSelezionati(QList<qint64>& numeri, RandomSource& rnd) {
  const qint64 passate = rnd.Intero(1, 99);
  Log::Write(QStringLiteral("iRndNumber: %1").arg(passate));
  for (qint64 k = 0; k < passate; ++k) {
    for (qsizetype i = numeri.size() - 1; i > 0; --i) {
      const qsizetype j = static_cast<qsizetype>(rnd.Intero(0, i));
      std::swap(numeri[i], numeri[j]);
    }
  }
  // The passes move the placeholder like any number, so it is swapped back here.
  if (!numeri.isEmpty() && numeri[0] != 0) {
    const qsizetype i = numeri.indexOf(0);
    if (i > 0) std::swap(numeri[0], numeri[i]);
  }
  return passate;
}

}  // namespace engine
