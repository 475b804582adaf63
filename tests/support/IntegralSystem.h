#pragma once
// The integral system of some numbers, as the tests and the benchmarks write
// one: every combination of six of them, in ascending order, worked out here
// without the program's code.

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <vector>

#include "data/user/ClsColonna.h"

namespace testsupport {

// Calls f(c) with each combination c (a std::array of six qint64) of six of
// the numbers, sorted first, in lexicographic order; none for fewer than six.
template <class F>
void OgniSestina(std::vector<qint64> numeri, F&& f) {
  std::sort(numeri.begin(), numeri.end());
  const int n = static_cast<int>(numeri.size());
  if (n < 6) return;
  std::array<int, 6> idx = {0, 1, 2, 3, 4, 5};
  while (true) {
    std::array<qint64, 6> c{};
    for (size_t i = 0; i < 6; ++i) c[i] = numeri[static_cast<size_t>(idx[i])];
    f(c);
    int i = 5;
    while (i >= 0 && idx[static_cast<size_t>(i)] == n - 6 + i) --i;
    if (i < 0) return;
    ++idx[static_cast<size_t>(i)];
    for (int j = i + 1; j < 6; ++j) idx[static_cast<size_t>(j)] = idx[static_cast<size_t>(j - 1)] + 1;
  }
}

// The numbers 1 to n.
inline std::vector<qint64> DaUnoA(int n) {
  std::vector<qint64> out;
  for (qint64 k = 1; k <= n; ++k) out.push_back(k);
  return out;
}

// How many columns the integral system of n numbers has.
inline qint64 ColonneIntegrale(int n) {
  qint64 c = 1;
  for (int k = 0; k < 6; ++k) c = c * (n - k) / (k + 1);
  return n < 6 ? 0 : c;
}

// Every column of the integral system of the numbers, numbered from 1.
inline std::vector<ClsColonna> Integrale(const std::vector<qint64>& numeri) {
  std::vector<ClsColonna> out;
  OgniSestina(numeri, [&out](const std::array<qint64, 6>& c) {
    ClsColonna k;
    k.ID = static_cast<qint64>(out.size()) + 1;
    k.Num1 = c[0], k.Num2 = c[1], k.Num3 = c[2], k.Num4 = c[3], k.Num5 = c[4], k.Num6 = c[5];
    out.push_back(k);
  });
  return out;
}

// The integral system of the numbers 1 to n.
inline std::vector<ClsColonna> Integrale(int n) { return Integrale(DaUnoA(n)); }

// The integral system of the numbers 1 to n in a column store of the engine
// (a type with Append of six sorted numbers, and Reserve when it has one).
template <class Store>
Store IntegraleIn(int n) {
  Store s;
  if constexpr (requires { s.Reserve(qint64{}); }) s.Reserve(ColonneIntegrale(n));
  OgniSestina(DaUnoA(n), [&s](const std::array<qint64, 6>& c) {
    s.Append({static_cast<quint8>(c[0]), static_cast<quint8>(c[1]), static_cast<quint8>(c[2]),
              static_cast<quint8>(c[3]), static_cast<quint8>(c[4]), static_cast<quint8>(c[5])});
  });
  return s;
}

}  // namespace testsupport
