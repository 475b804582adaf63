#pragma once
// The random source of the integral stage's shuffle. The program draws from the
// system generator; tests and the command-line driver give a seed so that a run
// can be repeated exactly.

#include <QList>
#include <QtGlobal>

namespace engine {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly drawn integer in [min, max], both ends included (min <= max).
  virtual qint64 Intero(qint64 min, qint64 max) = 0;
};

// Draws from QRandomGenerator::global().
class RandomDiSistema final : public RandomSource {
 public:
  qint64 Intero(qint64 min, qint64 max) override;
};

// A fixed sequence for a given seed, the same on every machine.
class RandomSeminato final : public RandomSource {
 public:
  explicit RandomSeminato(quint64 seme) : stato_(seme) {}
  qint64 Intero(qint64 min, qint64 max) override;

 private:
  quint64 Prossimo();
  quint64 stato_;
};

// Shuffles the chosen numbers (element 0 the placeholder 0) in place: between 1
// and 99 passes (drawn from `rnd`, logged as "iRndNumber: k"), each a uniform
// shuffle of the whole list, placeholder included; then the placeholder is put
// back at element 0. Returns the number of passes.
qint64 MescolaNumeriSelezionati(QList<qint64>& numeri, RandomSource& rnd);

}  // namespace engine
