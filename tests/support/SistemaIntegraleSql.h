#pragma once
// A saved system of every six of the numbers 1 to n (the integral system:
// 5,245,786 columns for n = 42, some 210 MB), written into a user database
// by SQL alone, for the tests and benchmarks of large files; and what a save
// killed in the middle leaves of such a file.

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "DbSQLite.h"

namespace testsupport {

// Adds the integral system of 1..n, named `nome`, to the user database
// `file`; its SS01_ID, or -1 when it could not be written (`errore` says
// why). The file is written without a journal nor waiting for the disk:
// for a file a test makes and throws away.
inline qint64 SalvaIntegraleConSql(const QString& file, int n, const QString& nome, QString* errore = nullptr) {
  DbSQLite db(file);
  if (!db.Connect()) {
    if (errore) *errore = db.ErrorMessage;
    return -1;
  }
  db.SQLExecute(QStringLiteral("pragma journal_mode = off; pragma synchronous = off; pragma cache_size = -65536;"));
  db.SQLExecute(
      QStringLiteral(
          "begin; "
          "insert into SS01_SISTEMI (SS01_NOME, SS01_DATA, SS01_TOT_NUMERI, SS01_GARANZIA_DEL, SS01_GARANZIA_CON, "
          "SS01_TOT_COLONNE) values ('%1', '2024-06-01', %2, 6, 6, "
          "(with recursive r(x) as (select 1 union all select x + 1 from r where x < %2) "
          " select count(*) from r a join r b on b.x > a.x join r c on c.x > b.x join r d on d.x > c.x "
          " join r e on e.x > d.x join r f on f.x > e.x)); "
          "insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL, SS02_NUM1, SS02_NUM2, SS02_NUM3, SS02_NUM4, "
          "SS02_NUM5, SS02_NUM6) "
          "with recursive r(x) as (select 1 union all select x + 1 from r where x < %2) "
          "select (select max(SS01_ID) from SS01_SISTEMI), row_number() over (), a.x, b.x, c.x, d.x, e.x, f.x "
          "from r a join r b on b.x > a.x join r c on c.x > b.x join r d on d.x > c.x join r e on e.x > d.x "
          "join r f on f.x > e.x; "
          "commit;")
          .arg(QString(nome).replace(QLatin1Char('\''), QLatin1String("''")))
          .arg(n));
  if (db.Error) {
    if (errore) *errore = db.ErrorMessage;
    return -1;
  }
  auto rs = db.SQLSelect(QStringLiteral("select max(SS01_ID) from SS01_SISTEMI"));
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

// What a save killed in the middle of a write leaves of the user database
// `file`: the file written in part, and beside it the journal that keeps
// what was there. False when it could not be made (`errore` says why).
inline bool SalvataggioUcciso(const QString& file, QString* errore = nullptr) {
  auto fallito = [errore](const QString& perche) {
    if (errore) *errore = perche;
    return false;
  };
  // A write that changes every page, more than its cache holds: the file is
  // written before the end, the journal keeps what was there. Its two files,
  // taken in the middle, are what a kill there leaves.
  QTemporaryDir altrove;
  const QString scritto = altrove.filePath(QStringLiteral("UserData.s3db"));
  if (!QFile::copy(file, scritto)) return fallito(QStringLiteral("not copied"));
  DbSQLite db(scritto);
  if (!db.Connect()) return fallito(db.ErrorMessage);
  db.SQLExecute(
      QStringLiteral("pragma cache_size = 8; begin; update SS02_COLONNE set SS02_NUM1 = 0, SS02_NUM6 = 0;"));
  if (db.Error) return fallito(db.ErrorMessage);
  if (QFileInfo(scritto + QStringLiteral("-journal")).size() <= 0) return fallito(QStringLiteral("no journal"));
  const bool copiati = QFile::remove(file) && QFile::copy(scritto, file) &&
                       QFile::copy(scritto + QStringLiteral("-journal"), file + QStringLiteral("-journal"));
  db.SQLExecute(QStringLiteral("rollback"));
  return copiati || fallito(QStringLiteral("not copied back"));
}

}  // namespace testsupport
