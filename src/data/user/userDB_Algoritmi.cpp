// User algorithms (AL01_ALGORITMI) and their rules (AL02_REGOLE).

#include <algorithm>

#include "Log.h"
#include "data/user/userDB.h"
#include "data/user/userDB_Internal.h"

namespace userDB {

using interno::DateParam;
using interno::kEol;
using interno::Rounded;

namespace {

const QString& UpdateAl02Sql() {
  static const QString sql = "update AL02_REGOLE" + kEol + "set AL02_POS = ?" + kEol + ", AL02_COMANDO = ?" + kEol +
                             ", AL02_TIPO = ?" + kEol + ", AL02_DAL = ?" + kEol + ", AL02_AL = ?" + kEol +
                             "where AL02_ID = ?" + kEol + ";" + kEol;
  return sql;
}

QVariantList UpdateAl02Params(const AL02_REGOLE& r) {
  return {Rounded(r.AL02_POS, 0), r.AL02_COMANDO, r.AL02_TIPO, r.AL02_DAL, r.AL02_AL, r.AL02_ID};
}

}  // namespace

// ---- algorithms ------------------------------------------------------------------------

std::optional<RecordSet> GetRs_AL01(qint64 n, DbRef ref) {
  return interno::LeggiAlPiu(ref, "select *" + kEol + "from AL01_ALGORITMI" + kEol + "order by AL01_NOME asc" + kEol,
                             {}, n);
}

qint64 GetRs_LastAL01(DbRef ref) {
  const QString sql =
      "select AL01_ID" + kEol + "from AL01_ALGORITMI" + kEol + "order by AL01_ID desc" + kEol + "limit 1;" + kEol;
  return Sql::ReadInteger(Resolve(ref), sql, {}, QStringLiteral("AL01_ID"), -1);
}

AL01_ALGORITMI ToAL01(const RecordSet& rs, int row) {
  AL01_ALGORITMI a;
  a.AL01_ID = rs.Field(row, "AL01_ID").IntegerValue();
  a.AL01_DATA = rs.Field(row, "AL01_DATA").DateValue();
  a.AL01_NOME = rs.Field(row, "AL01_NOME").StringValue();
  a.AL01_DESCR = rs.Field(row, "AL01_DESCR").StringValue();
  return a;
}

bool Insert_AL01(const AL01_ALGORITMI& a, qint64* nuovoId, DbRef ref) {
  const QString sql = "insert into AL01_ALGORITMI" + kEol + "(AL01_DATA, AL01_NOME, AL01_DESCR)" + kEol + "values" +
                      kEol + "( ?" + kEol + ", ?" + kEol + ", ?" + kEol + ");" + kEol;
  return Sql::Write(Resolve(ref), sql, {DateParam(a.AL01_DATA), a.AL01_NOME, a.AL01_DESCR},
                    QStringLiteral("INSERT INTO AL01_ALGORITMI"), nuovoId);
}

bool Update_AL01(const AL01_ALGORITMI& a, DbRef ref) {
  // A record without a date keeps no date (NULL).
  const QString sql = "update AL01_ALGORITMI" + kEol + "set AL01_DATA = ?" + kEol + ", AL01_NOME = ?" + kEol +
                      ", AL01_DESCR = ?" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol;
  return Sql::Write(Resolve(ref), sql, {DateParam(a.AL01_DATA), a.AL01_NOME, a.AL01_DESCR, a.AL01_ID},
                    QStringLiteral("update AL01_ALGORITMI"));
}

bool Delete_AL01(const AL01_ALGORITMI& a, DbRef ref) {
  const QString sql = "delete from AL01_ALGORITMI" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol;
  return Sql::Write(Resolve(ref), sql, {a.AL01_ID}, QStringLiteral("DELETE AL01_ALGORITMI"));
}

bool Delete_AL02(const AL01_ALGORITMI& a, DbRef ref) {
  const QString sql = "delete from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol + ";" + kEol;
  return Sql::Write(Resolve(ref), sql, {a.AL01_ID}, QStringLiteral("DELETE AL02_REGOLE con AL01_ID"));
}

EsitoScrittura EliminaAlgoritmo(const AL01_ALGORITMI& a, DbRef ref) {
  static constexpr interno::Eliminazione kAlgoritmo{"AL02_REGOLE", "AL02_ID_AL01", "AL01_ALGORITMI", "AL01_ID",
                                                   "DELETE AL02_REGOLE con AL01_ID", "DELETE AL01_ALGORITMI",
                                                   "Algoritmo", "L'algoritmo", "regola", "regole"};
  return interno::Elimina(kAlgoritmo, a.AL01_ID, ref);
}

// ---- rules ----------------------------------------------------------------------------------

std::optional<RecordSet> GetRs_AL02(const AL01_ALGORITMI& a, DbRef ref) {
  // Every column by its name: a table that lost one fails the reading rather
  // than giving rules without it.
  const QString sql = "select AL02_ID, AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL" + kEol +
                      "from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol + "order by AL02_POS asc" + kEol +
                      ";" + kEol;
  return Sql::Read(Resolve(ref), sql, {a.AL01_ID});
}

qint64 GetRs_LastAL02(DbRef ref) {
  const QString sql =
      "select AL02_ID" + kEol + "from AL02_REGOLE" + kEol + "order by AL02_ID desc" + kEol + "limit 1;" + kEol;
  return Sql::ReadInteger(Resolve(ref), sql, {}, QStringLiteral("AL02_ID"), -1);
}

double GetRs_LastPosAL02(qint64 idAlgoritmo, DbRef ref) {
  const QString sql = "select AL02_POS" + kEol + "from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol +
                      "order by AL02_POS desc" + kEol + "limit 1;" + kEol;
  return static_cast<double>(Sql::ReadInteger(Resolve(ref), sql, {idAlgoritmo}, QStringLiteral("AL02_POS"), 0));
}

AL02_REGOLE ToAL02(const RecordSet& rs, int row) {
  AL02_REGOLE r;
  r.AL02_ID = rs.Field(row, "AL02_ID").IntegerValue();
  r.AL02_ID_AL01 = rs.Field(row, "AL02_ID_AL01").IntegerValue();
  r.AL02_POS = rs.Field(row, "AL02_POS").DoubleValue();
  r.AL02_COMANDO = rs.Field(row, "AL02_COMANDO").IntegerValue();
  r.AL02_TIPO = rs.Field(row, "AL02_TIPO").IntegerValue();
  r.AL02_DAL = rs.Field(row, "AL02_DAL").IntegerValue();
  r.AL02_AL = rs.Field(row, "AL02_AL").IntegerValue();
  return r;
}

bool Insert_AL02(const AL02_REGOLE& r, qint64* nuovoId, DbRef ref) {
  const QString sql = "insert into AL02_REGOLE" + kEol +
                      "(AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL)" + kEol + "values" +
                      kEol + "( ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol +
                      ");" + kEol;
  return Sql::Write(Resolve(ref), sql,
                    {r.AL02_ID_AL01, Rounded(r.AL02_POS, 0), r.AL02_COMANDO, r.AL02_TIPO, r.AL02_DAL, r.AL02_AL},
                    QStringLiteral("INSERT INTO AL02_REGOLE"), nuovoId);
}

bool Update_AL02(const AL02_REGOLE& r, DbRef ref) {
  return Sql::Write(Resolve(ref), UpdateAl02Sql(), UpdateAl02Params(r), QStringLiteral("update AL02_REGOLE"));
}

bool Delete_AL02(const AL02_REGOLE& r, DbRef ref) {
  const QString sql = "delete from AL02_REGOLE" + kEol + "where AL02_ID = ?" + kEol + ";" + kEol;
  return Sql::Write(Resolve(ref), sql, {r.AL02_ID}, QStringLiteral("DELETE AL02_REGOLE con AL02_ID"));
}

bool SpostaRegola(AL02_REGOLE& regola, AL02_REGOLE& vicina, DbRef ref) {
  DbSQLite& h = Resolve(ref);
  std::swap(regola.AL02_POS, vicina.AL02_POS);
  bool ok = false;
  {
    Transaction tx(h, QString());
    if (tx.Active()) {
      h.SQLExecute(UpdateAl02Sql(), UpdateAl02Params(regola));
      if (!h.Error) h.SQLExecute(UpdateAl02Sql(), UpdateAl02Params(vicina));
      if (h.Error) Log::Write(Sql::ErrorLine(h));
      else ok = tx.Commit();
    }
  }
  if (!ok) {
    // The records keep their positions, as the database does.
    std::swap(regola.AL02_POS, vicina.AL02_POS);
    return false;
  }
  Log::Write(QStringLiteral("update AL02_REGOLE"));
  Log::Write(QStringLiteral("update AL02_REGOLE"));
  return true;
}

}  // namespace userDB
