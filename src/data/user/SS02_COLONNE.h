#pragma once
// One saved column of a system, as a row of SS02_COLONNE.

#include <QtGlobal>

class SS02_COLONNE {
 public:
  qint64 SS02_ID = -1;       // assigned by the database; -1 until stored
  qint64 SS02_ID_SS01 = -1;  // SS01_ID of the owning system
  qint64 SS02_NUM1 = 0;
  qint64 SS02_NUM2 = 0;
  qint64 SS02_NUM3 = 0;
  qint64 SS02_NUM4 = 0;
  qint64 SS02_NUM5 = 0;
  qint64 SS02_NUM6 = 0;
  qint64 SS02_NCOL = 0;  // the column's 1-based number within its system
};
