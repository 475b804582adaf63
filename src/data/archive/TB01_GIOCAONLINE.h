/*
 * Carries one operator to InsertUpdate_TB01 and back from ReadTB01, with defaults for unset
 * fields.
 */
#pragma once
// One row of the online-play operators table.

#include <QDateTime>
#include <QString>
#include <optional>

class TB01_GIOCAONLINE {
 public:
  qint64 TB01_ID = 0;
  bool TB01_HTMLFOCUS_WIN = false;
  bool TB01_HTMLFOCUS_MAC = false;
  qint64 TB01_INITIALTABS_WIN = 0;
  qint64 TB01_INITIALTABS_MAC = 0;
  std::optional<QDateTime> TB01_DATAREG;
  std::optional<QDateTime> TB01_DATAMOD;
  // InsertUpdate_TB01 finds an existing row by this code, without blanks at its ends, not by
  // TB01_ID.
  QString TB01_CODICE;
  QString TB01_URL;
  bool TB01_TABAFTERDOUBLENUN_WIN = false;
  bool TB01_TABAFTERDOUBLENUN_MAC = false;
  bool TB01_TABFORSS_WIN = true;
  bool TB01_TABFORSS_MAC = true;
  qint64 TB01_TABAFTERSS_WIN = 1;
  qint64 TB01_TABAFTERSS_MAC = 1;
};
