#pragma once
// A column of a system, as the tests write one.

#include <array>

#include "data/user/ClsColonna.h"

namespace testsupport {

// The column numbered `id` holding the six numbers n, in the order given.
inline ClsColonna Col(qint64 id, const std::array<qint64, 6>& n) {
  ClsColonna c;
  c.ID = id;
  c.Num1 = n[0], c.Num2 = n[1], c.Num3 = n[2], c.Num4 = n[3], c.Num5 = n[4], c.Num6 = n[5];
  return c;
}

}  // namespace testsupport
