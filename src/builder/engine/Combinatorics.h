#pragma once
// Counting and walking the combinations of six positions out of 1..N, in the
// lexicographic order of the matrix: (1,2,3,4,5,6), (1,2,3,4,5,7), ...

#include <QtGlobal>

#include <array>
#include <cstdint>

namespace engine {

// Largest count of chosen numbers (the grid holds 90).
inline constexpr int kMaxNumeri = 90;

namespace detail {
struct BinomialTable {
  // v[n][k] = C(n, k) for 0 <= n <= 90, 0 <= k <= 6.
  qint64 v[kMaxNumeri + 1][7]{};
  constexpr BinomialTable() {
    for (int n = 0; n <= kMaxNumeri; ++n) {
      v[n][0] = 1;
      for (int k = 1; k <= 6; ++k) v[n][k] = n == 0 ? 0 : v[n - 1][k - 1] + v[n - 1][k];
    }
  }
};
inline constexpr BinomialTable kBinomial{};
}  // namespace detail

// C(n, k) for 0 <= k <= 6; 0 outside 0 <= n <= 90.
constexpr qint64 Binomiale(int n, int k) {
  if (n < 0 || n > kMaxNumeri || k < 0 || k > 6) return 0;
  return detail::kBinomial.v[n][k];
}

// Six positions, 1-based and strictly ascending.
using Posizioni = std::array<quint8, 6>;

// The first combination (1,2,3,4,5,6).
constexpr Posizioni PrimaCombinazione() { return {1, 2, 3, 4, 5, 6}; }

// Steps to the next combination of six positions out of 1..n in lexicographic
// order; false (and p unchanged) after the last one.
inline bool CombinazioneSuccessiva(Posizioni& p, int n) {
  int i = 5;
  while (i >= 0 && p[i] == n - 5 + i) --i;
  if (i < 0) return false;
  ++p[i];
  for (int j = i + 1; j < 6; ++j) p[j] = static_cast<quint8>(p[j - 1] + 1);
  return true;
}

// The combination at 0-based index `indice` of the lexicographic order over 1..n
// (0 <= indice < C(n, 6)).
inline Posizioni CombinazioneAllIndice(int n, qint64 indice) {
  Posizioni p{};
  int prossima = 1;
  for (int i = 0; i < 6; ++i) {
    for (int v = prossima;; ++v) {
      // Combinations that start (at this place) with v: choose the rest from v+1..n.
      const qint64 conteggio = Binomiale(n - v, 5 - i);
      if (indice < conteggio) {
        p[i] = static_cast<quint8>(v);
        prossima = v + 1;
        break;
      }
      indice -= conteggio;
    }
  }
  return p;
}

}  // namespace engine
