// The archive handle, creation of an archive and the version row.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <sqlite3.h>

#include <QFileInfo>

#include "Log.h"
#include "Motivi.h"
#include "data/archive/ArchiveSchema.h"
#include "data/archive/mDB.h"

namespace mDB {

std::unique_ptr<DbSQLite> DB;

DbSQLite& Resolve(DbRef ref) {
  // A worker that names its own connection never reads the module's handle,
  // which the window's thread may be setting meanwhile.
  if (ref.db) return *ref.db;
  return ref.Or(DB.get());
}

namespace {

// The archive whose opening waits for another program's lock, and whether one
// does (read without the lock by every statement's check).
std::atomic<bool> g_inAttesa{false};
std::mutex g_attesaLock;
QString g_fileInAttesa;

bool InAttesaSu(const QString& file) {
  if (!g_inAttesa.load()) return false;
  std::lock_guard<std::mutex> hold(g_attesaLock);
  return !file.isEmpty() && file == g_fileInAttesa;
}

}  // namespace

bool InAttesa() { return g_inAttesa.load(); }

void SegnaInAttesa(const QString& file) {
  std::lock_guard<std::mutex> hold(g_attesaLock);
  g_fileInAttesa = file;
  g_inAttesa.store(!file.isEmpty());
}

bool Occupato(DbRef ref) {
  const DbSQLite& h = Resolve(ref);
  if (!h.IsConnected() && InAttesaSu(h.DatabaseFile)) return true;
  const int code = h.ErrorCode & 0xff;
  return h.Error && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

std::unique_ptr<DbSQLite> ConnessioneDelLavoro(const QString& file, int attesaMs, const std::atomic<bool>* ferma,
                                               int budgetMs) {
  auto c = std::make_unique<DbSQLite>(file);
  // The handle keeps its waits and its stop through the opening, whose first
  // read may meet another program's lock.
  c->SetBusyTimeout(attesaMs);
  if (budgetMs >= 0) c->SetBusyBudget(budgetMs);
  if (ferma) c->SetStopFlag(ferma);
  // Nothing reads the archive before the start's opening has checked it.
  if (InAttesaSu(file)) return c;
  // Used by the worker alone: no lock around each of its calls.
  c->ConnectForWorker();
  return c;
}

QString FileDelLavoro() {
  if (!DB || !(DB->IsConnected() || InAttesaSu(DB->DatabaseFile))) return QString();
  return DB->DatabaseFile;
}

namespace {
// The archive the start could not put in the data folder, and why.
std::mutex g_nonCreatoLock;
QString g_fileNonCreato, g_perche;
}  // namespace

void SegnaNonCreato(const QString& file, const QString& perche) {
  std::lock_guard<std::mutex> hold(g_nonCreatoLock);
  g_fileNonCreato = perche.isEmpty() ? QString() : file;
  g_perche = perche;
}

QString MotivoNonAperto(const DbSQLite& db) {
  if (!db.IsConnected()) {
    std::lock_guard<std::mutex> hold(g_nonCreatoLock);
    if (!g_perche.isEmpty() && !QFileInfo::exists(g_fileNonCreato)) return g_perche;
  }
  return motivo::DelDatabase(db);
}

QString MotivoOccupato() {
  return QStringLiteral("l'archivio delle estrazioni è usato da un altro programma: chiudi l'altro programma e "
                        "riprova");
}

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

// Each table of a database with each of its columns, a row each (names in
// capitals), tables in the order they were made, columns in theirs.
std::optional<RecordSet> TabelleEColonne(DbSQLite& db) {
  return db.SQLSelect(QStringLiteral(
      "select upper(m.name), upper(p.name) from sqlite_master m, pragma_table_info(m.name) p "
      "where m.type = 'table' and m.name not like 'sqlite%' order by m.rowid, p.cid;"));
}

}  // namespace

const std::vector<TabellaArchivio>& SchemaArchivio() {
  // The schema made once in memory and read back: SQLite's own reading of
  // schema.sql, so the list cannot part from it.
  static const std::vector<TabellaArchivio> schema = [] {
    std::vector<TabellaArchivio> out;
    DbSQLite db(QStringLiteral(":memory:"));
    std::optional<RecordSet> rs;
    if (db.CreateDatabaseFile()) db.SQLExecute(SchemaSql());
    if (db.IsConnected() && !db.Error) rs = TabelleEColonne(db);
    if (!rs) {
      Log::Write("mDB.SchemaArchivio - " + Sql::ErrorLine(db));
      return out;
    }
    for (int r = 0; r < rs->RecordCount(); ++r) {
      const QString tabella = rs->Field(r, 0).StringValue();
      if (out.empty() || out.back().nome != tabella) out.push_back({tabella, {}});
      out.back().colonne << rs->Field(r, 1).StringValue();
    }
    return out;
  }();
  return schema;
}

const QStringList& TabelleArchivio() {
  static const QStringList tables = [] {
    QStringList out;
    for (const TabellaArchivio& t : SchemaArchivio()) out << t.nome;
    return out;
  }();
  return tables;
}

std::optional<bool> HasTable(const QString& table, DbSQLite& db) {
  const auto rs = db.SQLSelect(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?;"),
                               {table});
  if (!rs || db.Error) return std::nullopt;
  return rs->Field(0, 0).IntegerValue() > 0;
}

bool DropIfEmpty(const QString& table, DbSQLite& db, const QString& who) {
  if (!db.Error) {
    const auto rs = db.SQLSelect(QStringLiteral("select count(*) from main.\"%1\";").arg(table));
    if (rs && !db.Error && rs->Field(0, 0).IntegerValue() == 0)
      db.SQLExecute(QStringLiteral("drop table main.\"%1\";").arg(table));
  }
  if (db.Error) Log::Write(who + QStringLiteral(" - ") + Sql::ErrorLine(db));
  return !db.Error;
}

std::optional<Mancanze> MancanzeArchivio(DbSQLite& db) {
  auto rs = TabelleEColonne(db);
  if (!rs) {
    Log::Write("mDB.MancanzeArchivio - " + Sql::ErrorLine(db));
    return std::nullopt;
  }
  QHash<QString, QSet<QString>> present;
  for (int r = 0; r < rs->RecordCount(); ++r) present[rs->Field(r, 0).StringValue()].insert(rs->Field(r, 1).StringValue());
  Mancanze missing;
  for (const TabellaArchivio& t : SchemaArchivio()) {
    const auto it = present.constFind(t.nome);
    if (it == present.constEnd()) {
      missing.tabelle << t.nome;
      continue;
    }
    for (const QString& c : t.colonne)
      if (!it->contains(c)) missing.colonne << t.nome + "." + c;
  }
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
