#pragma once
// Helpers shared by the userDB source files (not part of the module's interface).

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

#include "data/user/userDB.h"

namespace userDB::interno {

inline const QString kEol = QStringLiteral("\n");

// A date as SQL text 'YYYY-MM-DD', or NULL for none.
QVariant DateParam(const std::optional<QDate>& d);

// The statements that make the calibration table and its factory row
// (userDB_Calibrazione.cpp), part of SchemaSql().
QString SchemaCalibrazione();

// A value rounded to the decimals it is written with; the text form never
// depends on the locale.
double Rounded(double v, int decimals);

// A writer's statement (Sql::Write) in a transaction of its own, begun only
// while no other program holds the file, which it then holds whole until its
// commit (DbSQLite::BeginTransactionLibero): it never waits beside another
// program's lock. Inside a transaction of the caller's, a savepoint of it.
// False, logged, when it fails (DbSQLite::NonIniziataPerPresa: refused for
// another program's hold, nothing written); okLine is logged once committed.
bool Scrivi(DbSQLite& db, const QString& sql, const QVariantList& params, const QString& okLine,
            qint64* lastId = nullptr);

// The rows of a query (Sql::Read), at most n of them unless n is 0: the limit
// goes at the end of `sql`, its value bound after `params`.
std::optional<RecordSet> LeggiAlPiu(DbRef ref, QString sql, QVariantList params, qint64 n);

// The delete of a header row together with the rows that belong to it (a
// system with its columns, an algorithm with its rules), in one transaction,
// and how the result is told to the user.
struct Eliminazione {
  const char* righe;       // table of the rows, and its column of the header's id
  const char* righeChiave;
  const char* testata;     // table of the header, and its id column
  const char* testataChiave;
  const char* righeLog;    // debug-log lines after the commit
  const char* testataLog;
  const char* soggetto;    // "Sistema": "Sistema non eliminato: ..."
  const char* articolo;    // "Il sistema": "Il sistema non esiste più: ..."
  const char* riga;        // "colonna", "colonne"
  const char* righeNome;
};
EsitoScrittura Elimina(const Eliminazione& cosa, qint64 id, DbRef ref);

// While it lives, a save or a delete of this program writes the user
// database (ScritturaInCorso).
class ScritturaPropria {
 public:
  ScritturaPropria();
  ~ScritturaPropria();
  ScritturaPropria(const ScritturaPropria&) = delete;
  ScritturaPropria& operator=(const ScritturaPropria&) = delete;
};

// The columns of one system (bound as ?1), in column order: the column number
// then its six numbers.
inline const QString& SelectColonneSql() {
  static const QString sql = QStringLiteral(
      "select SS02_NCOL, SS02_NUM1, SS02_NUM2, SS02_NUM3, SS02_NUM4, "
      "SS02_NUM5, SS02_NUM6\nfrom SS02_COLONNE\nwhere SS02_ID_SS01 = ?\n"
      "order by SS02_NCOL asc\n");
  return sql;
}
// The current row of that select as a column.
inline ClsColonna ColonnaDellaRiga(const DbSQLite::Statement& st) {
  ClsColonna c;
  c.ID = st.Integer(0);
  c.Num1 = st.Integer(1);
  c.Num2 = st.Integer(2);
  c.Num3 = st.Integer(3);
  c.Num4 = st.Integer(4);
  c.Num5 = st.Integer(5);
  c.Num6 = st.Integer(6);
  return c;
}

}  // namespace userDB::interno
