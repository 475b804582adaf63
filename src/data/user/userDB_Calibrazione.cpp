// The printer calibration (IM01_IMP_STAMPANTE).

#include <QDateTime>
#include <QLocale>

#include "Log.h"
#include "data/user/userDB.h"
#include "data/user/userDB_Internal.h"
#include "mFunz.h"

namespace userDB {

using interno::kEol;
using interno::Rounded;

namespace {

struct Im01Col {
  const char* name;
  double IM01_IMP_STAMPANTE::*field;
  int decimals;
};
// In the order of the update.
const Im01Col kIm01Cols[] = {
    {"IM01_ZOOMX", &IM01_IMP_STAMPANTE::IM01_ZOOMX, 4},
    {"IM01_ZOOMY", &IM01_IMP_STAMPANTE::IM01_ZOOMY, 4},
    {"IM01_SCHED_LARGHEZZA", &IM01_IMP_STAMPANTE::IM01_SCHED_LARGHEZZA, 2},
    {"IM01_SCHED_ALTEZZA", &IM01_IMP_STAMPANTE::IM01_SCHED_ALTEZZA, 2},
    {"IM01_OFFSET_LEFT", &IM01_IMP_STAMPANTE::IM01_OFFSET_LEFT, 2},
    {"IM01_OFFSET_TOP", &IM01_IMP_STAMPANTE::IM01_OFFSET_TOP, 2},
    {"IM01_COL_LARGHEZZA", &IM01_IMP_STAMPANTE::IM01_COL_LARGHEZZA, 1},
    {"IM01_COL_ALTEZZA", &IM01_IMP_STAMPANTE::IM01_COL_ALTEZZA, 1},
    {"IM01_COL_INI_X", &IM01_IMP_STAMPANTE::IM01_COL_INI_X, 1},
    {"IM01_COL_INI_Y", &IM01_IMP_STAMPANTE::IM01_COL_INI_Y, 1},
    {"IM01_COL_DIST_Y", &IM01_IMP_STAMPANTE::IM01_COL_DIST_Y, 1},
    {"IM01_MARC_LARGHEZZA", &IM01_IMP_STAMPANTE::IM01_MARC_LARGHEZZA, 2},
    {"IM01_MARC_ALTEZZA", &IM01_IMP_STAMPANTE::IM01_MARC_ALTEZZA, 2},
    {"IM01_MARC_INI_X", &IM01_IMP_STAMPANTE::IM01_MARC_INI_X, 2},
    {"IM01_MARC_INI_Y", &IM01_IMP_STAMPANTE::IM01_MARC_INI_Y, 2},
    {"IM01_MARC_DIST_X", &IM01_IMP_STAMPANTE::IM01_MARC_DIST_X, 2},
    {"IM01_MARC_DIST_Y", &IM01_IMP_STAMPANTE::IM01_MARC_DIST_Y, 2},
};

}  // namespace

IM01_IMP_STAMPANTE ImpostazioniDiFabbrica() {
  IM01_IMP_STAMPANTE p;
  p.IM01_ID = 1;
  p.IM01_ZOOMX = 1.0111;
  p.IM01_ZOOMY = 1.0011;
  p.IM01_SCHED_LARGHEZZA = 99;
  p.IM01_SCHED_ALTEZZA = 220;
  p.IM01_OFFSET_LEFT = 1.6;
  p.IM01_OFFSET_TOP = 1.3;
  p.IM01_COL_LARGHEZZA = 75;
  p.IM01_COL_ALTEZZA = 22.5;
  p.IM01_COL_INI_X = 10;
  p.IM01_COL_INI_Y = 30;
  p.IM01_COL_DIST_Y = 24.5;
  p.IM01_MARC_LARGHEZZA = 2.9;
  p.IM01_MARC_ALTEZZA = 1.7;
  p.IM01_MARC_INI_X = 1.4;
  p.IM01_MARC_INI_Y = 1.6;
  p.IM01_MARC_DIST_X = 4.95;
  p.IM01_MARC_DIST_Y = 3.5;
  return p;
}

std::optional<IM01_IMP_STAMPANTE> GetClass_IM01(DbRef ref) {
  DbSQLite& h = Resolve(ref);
  const QString sql =
      "select *" + kEol + "from IM01_IMP_STAMPANTE" + kEol + "where IM01_ID = 1" + kEol + "limit 1;" + kEol;
  auto rs = h.SQLSelect(sql);
  if (h.Error || !rs) {
    Log::Write(Sql::ErrorLine(h));
    return std::nullopt;
  }
  if (rs->RecordCount() < 1) return ImpostazioniDiFabbrica();
  IM01_IMP_STAMPANTE p;
  p.IM01_ID = rs->Field(0, "IM01_ID").IntegerValue();
  for (const auto& c : kIm01Cols) p.*(c.field) = rs->Field(0, QString::fromLatin1(c.name)).DoubleValue();
  return p;
}

QString Update_IM01(const IM01_IMP_STAMPANTE& p, bool* salvato, DbRef ref) {
  if (salvato) *salvato = false;
  DbSQLite& h = Resolve(ref);
  QVariantList values;
  for (const auto& c : kIm01Cols) values << Rounded(p.*(c.field), c.decimals);

  Transaction tx(h, QString());
  if (!tx.Active()) return Sql::ErrorLine(h);
  auto fallito = [&](const QString& why) {
    Log::Write(why);
    return why;
  };
  QString sql = "update IM01_IMP_STAMPANTE" + kEol;
  bool firstCol = true;
  for (const auto& c : kIm01Cols) {
    sql += (firstCol ? "set " : ", ") + QString::fromLatin1(c.name) + " = ?" + kEol;
    firstCol = false;
  }
  sql += "where IM01_ID = ?" + kEol + ";" + kEol;
  QVariantList params = values;
  params << p.IM01_ID;
  h.SQLExecute(sql, params);
  if (h.Error) return fallito(Sql::ErrorLine(h));
  qint64 changed = h.Changes();
  const char* okLine = "UPDATE IM01_IMP_STAMPANTE";
  if (changed == 0 && p.IM01_ID == 1) {
    // The calibration row is missing: this calibration becomes that row.
    // No other row is ever made, since only row 1 is read back.
    QStringList names{"IM01_ID"};
    QStringList marks{"?"};
    for (const auto& c : kIm01Cols) {
      names << QString::fromLatin1(c.name);
      marks << "?";
    }
    QVariantList ins{p.IM01_ID};
    ins << values;
    h.SQLExecute("insert into IM01_IMP_STAMPANTE" + kEol + "(" + names.join(", ") + ")" + kEol + "values (" +
                     marks.join(", ") + ");" + kEol,
                 ins);
    if (h.Error) return fallito(Sql::ErrorLine(h));
    changed = h.Changes();
    okLine = "INSERT INTO IM01_IMP_STAMPANTE";
  }
  if (changed == 0) return fallito(QStringLiteral("Impostazioni non salvate: nessuna riga è stata scritta."));
  if (!tx.Commit()) return Sql::ErrorLine(h);
  Log::Write(QString::fromLatin1(okLine));
  if (salvato) *salvato = true;
  const QDateTime now = QDateTime::currentDateTime();
  return mFunz::LongEuropeanDate(now.date(), "/") + " - " + QLocale().toString(now.time(), QLocale::LongFormat) +
         " - Impostazioni salvate correttamente.";
}

}  // namespace userDB
