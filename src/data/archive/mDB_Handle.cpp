// The archive handle, creation of an archive and the version row.

#include <QByteArray>

#include "Log.h"
#include "data/archive/ArchiveSchema.h"
#include "data/archive/mDB.h"

namespace mDB {

std::unique_ptr<DbSQLite> DB;

DbSQLite& Resolve(DbRef ref) { return ref.Or(DB.get()); }

// ---- creating an archive ----------------------------------------------------

QString SchemaSql() { return QString::fromUtf8(detail::kArchiveSchemaSql); }

namespace {

// Inserts every value into table.column with one prepared statement.
bool InsertAll(DbSQLite& db, const char* table, const char* column, const std::vector<QByteArray>& values) {
  DbSQLite::Statement st(db, QByteArray("insert into ") + table + " (" + column + ") values (?)");
  for (const QByteArray& v : values)
    if (!st.BindText(1, v) || !st.Execute()) return false;
  return st.Ok();
}

// Every combination of k numbers of the list, ascending, joined by "-".
std::vector<QByteArray> Combinations(const std::vector<int>& numbers, int k) {
  std::vector<QByteArray> out;
  const int n = static_cast<int>(numbers.size());
  std::vector<int> idx(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) idx[static_cast<size_t>(i)] = i;
  if (k > n) return out;
  while (true) {
    QByteArray v;
    for (int i = 0; i < k; ++i) {
      if (i) v += '-';
      v += QByteArray::number(numbers[static_cast<size_t>(idx[static_cast<size_t>(i)])]);
    }
    out.push_back(std::move(v));
    int i = k - 1;
    while (i >= 0 && idx[static_cast<size_t>(i)] == n - k + i) --i;
    if (i < 0) break;
    ++idx[static_cast<size_t>(i)];
    for (int j = i + 1; j < k; ++j) idx[static_cast<size_t>(j)] = idx[static_cast<size_t>(j - 1)] + 1;
  }
  return out;
}

}  // namespace

const QStringList& TabelleArchivio() {
  static const QStringList tables = {
      "ES01_ESTRAZIONI",   "ES02_MONTEPREMI",   "ES03_INFO",           "ES04_STATS",           "ST01_TOTAL_STATS",
      "ST02_YEAR_STATS",   "ST03_NUMBERS",      "ST04_YEAR_NUMBERS",   "ST05_NUM_RITARDI",     "UP01_SYNC",
      "TB01_GIOCAONLINE",  "TB02_STATS_DOPPIE", "TB03_STATS_TRIPLE",   "TB06_STATS_GEMELLI_1", "TB07_STATS_GEMELLI_2",
      "TB08_STATS_GEMELLI_3", "IM01_SETTINGS"};
  return tables;
}

std::optional<QStringList> TabelleMancanti(DbSQLite& db) {
  auto rs = db.SQLSelect(QStringLiteral("select upper(name) as NOME from sqlite_master where type = 'table';"));
  if (!rs) {
    Log::Write("mDB.TabelleMancanti - " + Sql::ErrorLine(db));
    return std::nullopt;
  }
  QStringList present;
  for (int r = 0; r < rs->RecordCount(); ++r) present << rs->Field(r, 0).StringValue();
  QStringList missing;
  for (const QString& t : TabelleArchivio())
    if (!present.contains(t)) missing << t;
  return missing;
}

bool FillLookupTables(DbSQLite& db) {
  if (!db.IsConnected()) {
    Log::Write("mDB.FillLookupTables - database not connected");
    return false;
  }
  std::vector<int> all;
  for (int n = 1; n <= 90; ++n) all.push_back(n);
  const std::vector<int> twins = {11, 22, 33, 44, 55, 66, 77, 88};

  Transaction tx(db);
  if (!tx.Active()) return false;
  db.SQLExecute(
      "delete from TB02_STATS_DOPPIE;\ndelete from TB03_STATS_TRIPLE;\ndelete from TB06_STATS_GEMELLI_1;\n"
      "delete from TB07_STATS_GEMELLI_2;\ndelete from TB08_STATS_GEMELLI_3;\n");
  if (db.Error) {
    Log::Write("mDB.FillLookupTables - " + Sql::ErrorLine(db));
    return false;
  }
  const bool ok = InsertAll(db, "TB02_STATS_DOPPIE", "TB02_NUMS", Combinations(all, 2)) &&
                  InsertAll(db, "TB03_STATS_TRIPLE", "TB03_NUMS", Combinations(all, 3)) &&
                  InsertAll(db, "TB06_STATS_GEMELLI_1", "TB06_NUMS", Combinations(twins, 1)) &&
                  InsertAll(db, "TB07_STATS_GEMELLI_2", "TB07_NUMS", Combinations(twins, 2)) &&
                  InsertAll(db, "TB08_STATS_GEMELLI_3", "TB08_NUMS", Combinations(twins, 3));
  if (!ok) {
    Log::Write("mDB.FillLookupTables - " + Sql::ErrorLine(db));
    return false;
  }
  return tx.Commit();
}

bool CreateArchive(DbSQLite& db) {
  Transaction tx(db);
  if (!tx.Active()) return false;
  db.SQLExecute(SchemaSql());
  if (db.Error) {
    Log::Write("mDB.CreateArchive - " + Sql::ErrorLine(db));
    return false;
  }
  if (!FillLookupTables(db)) return false;
  if (!tx.Commit()) return false;
  Log::Write("mDB.CreateArchive - " + db.DatabaseFile);
  return true;
}

// ---- database version row ---------------------------------------------------

QString GetDatabaseVersionIni(DbSQLite& db) {
  std::optional<RecordSet> rs = db.SQLSelect("select * from IM01_SETTINGS where IM01_ID = 1", false);
  if (!rs || rs->RecordCount() <= 0) return QString();
  rs->MoveFirst();
  return rs->Field("IM01_VERSION").StringValue();
}

QString GetDatabaseVersion(DbRef ref) { return GetDatabaseVersionIni(Resolve(ref)); }

bool AggiornaVersioneDatabase(const QString& version, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "update IM01_SETTINGS" << "set IM01_VERSION = " + SqlString(version.trimmed()) << "where IM01_ID = 1"
      << ";";
  db.SQLExecute(sql.Str());
  if (!db.Error) db.Commit();
  if (!db.Error) return true;
  Log::Write("mDB.AggiornaVersioneDatabase - ErrorCode: " + QString::number(db.ErrorCode) +
             " - ErrorMessage: " + db.ErrorMessage.trimmed());
  return false;
}

}  // namespace mDB
