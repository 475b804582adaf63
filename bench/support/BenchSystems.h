#pragma once
// Systems for the benchmarks.

#include <vector>

#include "data/user/ClsColonna.h"

namespace benchsupport {

// Every column of the integral system of the numbers 1 to n, in ascending
// order, numbered from 1.
inline std::vector<ClsColonna> Integrale(int n) {
  std::vector<ClsColonna> out;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b)
      for (int c = b + 1; c <= n; ++c)
        for (int d = c + 1; d <= n; ++d)
          for (int e = d + 1; e <= n; ++e)
            for (int f = e + 1; f <= n; ++f) {
              ClsColonna k;
              k.ID = static_cast<qint64>(out.size()) + 1;
              k.Num1 = a, k.Num2 = b, k.Num3 = c, k.Num4 = d, k.Num5 = e, k.Num6 = f;
              out.push_back(k);
            }
  return out;
}

}  // namespace benchsupport
