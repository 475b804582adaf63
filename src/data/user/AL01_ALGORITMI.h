#pragma once
// One user algorithm, as a row of AL01_ALGORITMI.

#include <QDate>
#include <QString>
#include <optional>

class AL01_ALGORITMI {
 public:
  qint64 AL01_ID = 0;                  // assigned by the database on insert
  std::optional<QDate> AL01_DATA;      // the day of creation; none writes NULL
  QString AL01_NOME;
  QString AL01_DESCR;
};
