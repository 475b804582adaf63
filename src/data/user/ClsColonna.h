#pragma once
// One column of a system: its 1-based position and its six numbers.

#include <QtGlobal>

class ClsColonna {
 public:
  qint64 ID = 0;
  qint64 Num1 = 0;
  qint64 Num2 = 0;
  qint64 Num3 = 0;
  qint64 Num4 = 0;
  qint64 Num5 = 0;
  qint64 Num6 = 0;
};
