#pragma once
// Answers "does some kept column share at least k numbers with this one?" in
// constant time. Two six-number columns share k or more numbers exactly when
// they have a common k-subset, so the index holds one bit for every k-subset of
// the N positions (ranked in the combinatorial number system) and sets the bits
// of each kept column's C(6, k) subsets.

#include "Combinatorics.h"

#include <array>
#include <vector>

namespace engine {

class CoverIndex {
 public:
  // k from 2 to 5, n from 6 to 90 (positions 1..n).
  CoverIndex(int k, int n);

  int K() const { return k_; }
  // Whether a kept column shares at least k positions with p (ascending, 1..n).
  bool Coperta(const Posizioni& p) const;
  // Records a kept column (ascending positions 1..n).
  void Aggiungi(const Posizioni& p);
  // Both at once: true when p was covered; otherwise records it and returns false.
  bool CopertaOppureAggiungi(const Posizioni& p);

  qint64 BytesHeld() const { return static_cast<qint64>(bits_.capacity() * sizeof(quint64)); }

 private:
  template <int K> bool CopertaK(const Posizioni& p) const;
  template <int K> void AggiungiK(const Posizioni& p);

  bool Acceso(quint32 r) const { return (bits_[r >> 6] >> (r & 63)) & 1u; }
  void Accendi(quint32 r) { bits_[r >> 6] |= quint64{1} << (r & 63); }

  int k_;
  std::vector<quint64> bits_;
};

}  // namespace engine
