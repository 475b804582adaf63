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

// The factory values are the member defaults of IM01_IMP_STAMPANTE itself. SchemaCalibrazione
// takes its column defaults from the same place, so changing them there changes both.
IM01_IMP_STAMPANTE ImpostazioniDiFabbrica() { return {}; }

QString interno::SchemaCalibrazione() {
  // Every value column defaults to its factory value, so that the row made
  // with its identifier alone is the factory calibration.
  const IM01_IMP_STAMPANTE fabbrica;
  QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS [IM01_IMP_STAMPANTE] (\n[IM01_ID] INTEGER PRIMARY KEY NOT NULL");
  for (const ColonnaIM01& c : kColonneIM01)
    sql += QStringLiteral(",\n[%1] REAL NULL DEFAULT %2").arg(QString::fromLatin1(c.nome)).arg(fabbrica.*c.campo);
  // OR IGNORE lets the script run again on an existing database: a row 1 already there keeps the
  // user's values.
  return sql + QStringLiteral("\n);\nINSERT OR IGNORE INTO [IM01_IMP_STAMPANTE] ([IM01_ID]) VALUES (1);\n");
}

// No value means that the reading failed; a table without row 1 is not a failure and gives the
// factory calibration.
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
  for (const ColonnaIM01& c : kColonneIM01) p.*c.campo = rs->Field(0, QString::fromLatin1(c.nome)).DoubleValue();
  return p;
}

// The returned text is meant for the user in success and in failure alike, so only salvato tells
// the two apart.
QString Update_IM01(const IM01_IMP_STAMPANTE& p, bool* salvato, DbRef ref) {
  // Cleared first, so that every early return below reports an unsaved calibration.
  if (salvato) *salvato = false;
  DbSQLite& h = Resolve(ref);
  QVariantList values;
  // Rounded once, in the order of kColonneIM01, and used by both the update and the insert; the
  // column names below are listed in that same order.
  for (const ColonnaIM01& c : kColonneIM01) values << Rounded(p.*c.campo, c.decimali);

  Transaction tx(h, QString(), Transaction::Inizio::SenzaAttesa);
  if (!tx.Active()) return Sql::ErrorLine(h);
  auto fallito = [&](const QString& why) {
    Log::Write(why);
    return why;
  };
  QString sql = "update IM01_IMP_STAMPANTE" + kEol;
  bool firstCol = true;
  for (const ColonnaIM01& c : kColonneIM01) {
    sql += (firstCol ? "set " : ", ") + QString::fromLatin1(c.nome) + " = ?" + kEol;
    firstCol = false;
  }
  sql += "where IM01_ID = ?" + kEol + ";" + kEol;
  QVariantList params = values;
  // The id goes last here, for the where clause, but first in the insert below.
  params << p.IM01_ID;
  h.SQLExecute(sql, params);
  if (h.Error) return fallito(Sql::ErrorLine(h));
  // SQLite counts the rows matched even if their values stay the same, so 0 means that the row
  // does not exist.
  qint64 changed = h.Changes();
  const char* okLine = "UPDATE IM01_IMP_STAMPANTE";
  if (changed == 0 && p.IM01_ID == 1) {
    // The calibration row is missing: this calibration becomes that row.
    // No other row is ever made, since only row 1 is read back.
    QStringList names{"IM01_ID"};
    QStringList marks{"?"};
    for (const ColonnaIM01& c : kColonneIM01) {
      names << QString::fromLatin1(c.nome);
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
  // Reached with 0 when the id is not 1 and has no row.
  if (changed == 0) return fallito(QStringLiteral("Impostazioni non salvate: nessuna riga è stata scritta."));
  if (!tx.Commit()) return Sql::ErrorLine(h);
  Log::Write(QString::fromLatin1(okLine));
  // Set only after the commit, when the values are really in the file.
  if (salvato) *salvato = true;
  const QDateTime now = QDateTime::currentDateTime();
  return mFunz::LongEuropeanDate(now.date(), "/") + " - " + QLocale().toString(now.time(), QLocale::LongFormat) +
         " - Impostazioni salvate correttamente.";
}

}  // namespace userDB
