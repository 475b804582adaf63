#include "data/user/userDB.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <memory>

#include "App.h"
#include "Log.h"
#include "Motivi.h"
#include "mFunz.h"

namespace userDB {

namespace {

const QString kEol = QStringLiteral("\n");

DbSQLite* g_db = nullptr;
std::unique_ptr<DbSQLite> g_owned;

const char* const kSchema =
#include "UserSchema.inc"
    ;

// The handle a function works on: its own argument, else the module handle.
DbSQLite* Handle(DbSQLite* db, const char* routine) {
  DbSQLite* h = db ? db : g_db;
  if (!h) Log::Write(QString::number(SQLITE_MISUSE) + " - userDB." + routine + ": database not connected");
  return h;
}

void LogError(const DbSQLite& db) { Log::Write(QString::number(db.ErrorCode) + " - " + db.ErrorMessage); }

QString ErrorText(const DbSQLite& db) { return QString::number(db.ErrorCode) + " - " + db.ErrorMessage; }

// What the user is told of an error: the Italian reason first, the code and
// message of SQLite only as its detail.
QString UserText(int code, const QString& message) {
  return motivo::ConDettaglio(motivo::Database(code, message), QString::number(code) + " - " + message);
}
QString UserText(const DbSQLite& db) { return UserText(db.ErrorCode, db.ErrorMessage); }

// Error of a statement run directly on the connection.
QString RawErrorText(sqlite3* h) {
  return QString::number(sqlite3_errcode(h) & 0xff) + " - " + QString::fromUtf8(sqlite3_errmsg(h));
}
QString RawUserText(sqlite3* h) { return UserText(sqlite3_errcode(h) & 0xff, QString::fromUtf8(sqlite3_errmsg(h))); }

QVariant DateParam(const std::optional<QDate>& d) {
  if (!d || !d->isValid()) return QVariant();
  return d->toString(Qt::ISODate);
}

// A value rounded to the decimals it is written with; the text form never
// depends on the locale.
double Rounded(double v, int decimals) { return QString::number(v, 'f', decimals).toDouble(); }

// One write on its own: runs, commits, logs its fixed line.
bool Write(DbSQLite* h, const QString& sql, const QVariantList& params, const char* okLine, qint64* lastId = nullptr) {
  h->SQLExecute(sql, params);
  if (h->Error) {
    LogError(*h);
    return false;
  }
  if (lastId) *lastId = h->LastRowID();
  h->Commit();
  Log::Write(QString::fromLatin1(okLine));
  return true;
}

// A query whose empty result counts as none.
std::optional<RecordSet> Query(DbSQLite* h, const QString& sql, const QVariantList& params) {
  auto rs = h->SQLSelect(sql, params);
  if (h->Error) {
    LogError(*h);
    return std::nullopt;
  }
  if (!rs || rs->RecordCount() < 1) return std::nullopt;
  rs->MoveFirst();
  return rs;
}

// A query for one integer of the first row; fallback when none.
qint64 QueryInteger(DbSQLite* h, const QString& sql, const QVariantList& params, const QString& column,
                    qint64 fallback) {
  auto rs = Query(h, sql, params);
  if (!rs) return fallback;
  return rs->Field(column).IntegerValue();
}

QString LimitLine(qint64 n) { return n != 0 ? "limit ?;" + kEol : QString(); }

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && st_; }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// ---- SS01_SISTEMI columns, in the order of the insert ------------------------

struct Ss01Col {
  const char* name;
  qint64 SS01_SISTEMI::*i;
  QString SS01_SISTEMI::*t;
};
#define QNT_I(f) {#f, &SS01_SISTEMI::f, nullptr}
#define QNT_T(f) {#f, nullptr, &SS01_SISTEMI::f}
// Every column after SS01_DATA.
const Ss01Col kSs01Cols[] = {
    QNT_T(SS01_NOME),
    QNT_I(SS01_TOT_NUMERI), QNT_T(SS01_NUMERI),
    QNT_I(SS01_IDX_GARANZIA), QNT_I(SS01_GARANZIA_DEL), QNT_I(SS01_GARANZIA_CON),
    QNT_I(SS01_TOT_COLONNE),
    QNT_I(SS01_SOMMA_MIN_MAX), QNT_I(SS01_SOMMA_MIN_VAL), QNT_I(SS01_SOMMA_MAX_VAL),
    QNT_I(SS01_PARI_DISP), QNT_I(SS01_PARI_DISP_06), QNT_I(SS01_PARI_DISP_15),
    QNT_I(SS01_PARI_DISP_24), QNT_I(SS01_PARI_DISP_33), QNT_I(SS01_PARI_DISP_42),
    QNT_I(SS01_PARI_DISP_51), QNT_I(SS01_PARI_DISP_60),
    QNT_I(SS01_DISTANZA_MIN), QNT_I(SS01_DISTANZA_MIN_VAL), QNT_I(SS01_DISTANZA_MAX), QNT_I(SS01_DISTANZA_MAX_VAL),
    QNT_I(SS01_GRP_01_15), QNT_I(SS01_GRP_01_15_MIN), QNT_I(SS01_GRP_01_15_MAX),
    QNT_I(SS01_GRP_16_30), QNT_I(SS01_GRP_16_30_MIN), QNT_I(SS01_GRP_16_30_MAX),
    QNT_I(SS01_GRP_31_45), QNT_I(SS01_GRP_31_45_MIN), QNT_I(SS01_GRP_31_45_MAX),
    QNT_I(SS01_GRP_46_60), QNT_I(SS01_GRP_46_60_MIN), QNT_I(SS01_GRP_46_60_MAX),
    QNT_I(SS01_GRP_61_75), QNT_I(SS01_GRP_61_75_MIN), QNT_I(SS01_GRP_61_75_MAX),
    QNT_I(SS01_GRP_76_90), QNT_I(SS01_GRP_76_90_MIN), QNT_I(SS01_GRP_76_90_MAX),
    QNT_I(SS01_GRP_01_30), QNT_I(SS01_GRP_01_30_MIN), QNT_I(SS01_GRP_01_30_MAX),
    QNT_I(SS01_GRP_31_60), QNT_I(SS01_GRP_31_60_MIN), QNT_I(SS01_GRP_31_60_MAX),
    QNT_I(SS01_GRP_61_90), QNT_I(SS01_GRP_61_90_MIN), QNT_I(SS01_GRP_61_90_MAX),
    QNT_I(SS01_GRP_01_45), QNT_I(SS01_GRP_01_45_MIN), QNT_I(SS01_GRP_01_45_MAX),
    QNT_I(SS01_GRP_46_90), QNT_I(SS01_GRP_46_90_MIN), QNT_I(SS01_GRP_46_90_MAX),
    QNT_I(SS01_GEMELLI), QNT_I(SS01_GEMELLI_MIN), QNT_I(SS01_GEMELLI_MAX),
    QNT_I(SS01_FISSA1), QNT_I(SS01_FISSA1_NUM),
    QNT_I(SS01_FISSA2), QNT_I(SS01_FISSA2_NUM),
    QNT_I(SS01_GRUPPO1), QNT_I(SS01_GRUPPO1_MIN), QNT_I(SS01_GRUPPO1_MAX), QNT_T(SS01_GRUPPO1_NUMS),
    QNT_I(SS01_GRUPPO2), QNT_I(SS01_GRUPPO2_MIN), QNT_I(SS01_GRUPPO2_MAX), QNT_T(SS01_GRUPPO2_NUMS),
    QNT_I(SS01_GRUPPO3), QNT_I(SS01_GRUPPO3_MIN), QNT_I(SS01_GRUPPO3_MAX), QNT_T(SS01_GRUPPO3_NUMS),
};
#undef QNT_I
#undef QNT_T
static_assert(sizeof(kSs01Cols) / sizeof(kSs01Cols[0]) == 74, "SS01_SISTEMI has 75 written columns");

const QString& InsertSs01Sql() {
  static const QString sql = [] {
    QStringList l;
    l << "insert into SS01_SISTEMI"
      << "(SS01_DATA, SS01_NOME"
      << ", SS01_TOT_NUMERI, SS01_NUMERI"
      << ", SS01_IDX_GARANZIA, SS01_GARANZIA_DEL, SS01_GARANZIA_CON"
      << ", SS01_TOT_COLONNE"
      << ", SS01_SOMMA_MIN_MAX, SS01_SOMMA_MIN_VAL, SS01_SOMMA_MAX_VAL"
      << ", SS01_PARI_DISP, SS01_PARI_DISP_06, SS01_PARI_DISP_15"
      << ", SS01_PARI_DISP_24, SS01_PARI_DISP_33, SS01_PARI_DISP_42"
      << ", SS01_PARI_DISP_51, SS01_PARI_DISP_60"
      << ", SS01_DISTANZA_MIN, SS01_DISTANZA_MIN_VAL, SS01_DISTANZA_MAX, SS01_DISTANZA_MAX_VAL"
      << ", SS01_GRP_01_15, SS01_GRP_01_15_MIN, SS01_GRP_01_15_MAX"
      << ", SS01_GRP_16_30, SS01_GRP_16_30_MIN, SS01_GRP_16_30_MAX"
      << ", SS01_GRP_31_45, SS01_GRP_31_45_MIN, SS01_GRP_31_45_MAX"
      << ", SS01_GRP_46_60, SS01_GRP_46_60_MIN, SS01_GRP_46_60_MAX"
      << ", SS01_GRP_61_75, SS01_GRP_61_75_MIN, SS01_GRP_61_75_MAX"
      << ", SS01_GRP_76_90, SS01_GRP_76_90_MIN, SS01_GRP_76_90_MAX"
      << ", SS01_GRP_01_30, SS01_GRP_01_30_MIN, SS01_GRP_01_30_MAX"
      << ", SS01_GRP_31_60, SS01_GRP_31_60_MIN, SS01_GRP_31_60_MAX"
      << ", SS01_GRP_61_90, SS01_GRP_61_90_MIN, SS01_GRP_61_90_MAX"
      << ", SS01_GRP_01_45, SS01_GRP_01_45_MIN, SS01_GRP_01_45_MAX"
      << ", SS01_GRP_46_90, SS01_GRP_46_90_MIN, SS01_GRP_46_90_MAX"
      << ", SS01_GEMELLI, SS01_GEMELLI_MIN, SS01_GEMELLI_MAX"
      << ", SS01_FISSA1, SS01_FISSA1_NUM"
      << ", SS01_FISSA2, SS01_FISSA2_NUM"
      << ", SS01_GRUPPO1, SS01_GRUPPO1_MIN, SS01_GRUPPO1_MAX, SS01_GRUPPO1_NUMS"
      << ", SS01_GRUPPO2, SS01_GRUPPO2_MIN, SS01_GRUPPO2_MAX, SS01_GRUPPO2_NUMS"
      << ", SS01_GRUPPO3, SS01_GRUPPO3_MIN, SS01_GRUPPO3_MAX, SS01_GRUPPO3_NUMS"
      << ") values (";
    l << "  ?";
    for (size_t i = 0; i < sizeof(kSs01Cols) / sizeof(kSs01Cols[0]); ++i) l << ", ?";
    l << ");";
    return l.join(kEol) + kEol;
  }();
  return sql;
}

QVariantList Ss01Params(const SS01_SISTEMI& s) {
  QVariantList p;
  p.reserve(75);
  p << DateParam(s.SS01_DATA);
  for (const auto& c : kSs01Cols) {
    if (c.i) p << QVariant(s.*(c.i));
    else p << QVariant(s.*(c.t));
  }
  return p;
}

const char* const kInsertSs02Sql =
    "insert into SS02_COLONNE\n(SS02_ID_SS01\n, SS02_NCOL\n, SS02_NUM1\n, SS02_NUM2\n, SS02_NUM3\n"
    ", SS02_NUM4\n, SS02_NUM5\n, SS02_NUM6\n) values (\n  ?\n, ?\n, ?\n, ?\n, ?\n, ?\n, ?\n, ?\n);\n";

// ---- IM01_IMP_STAMPANTE --------------------------------------------------------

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

void LogUpgradeError(const DbSQLite& db) {
  Log::Write("wMain.Open - ErrorCode: " + QString::number(db.ErrorCode) +
             " - ErrorMessage: " + db.ErrorMessage.trimmed());
}

}  // namespace

// ---- module handle -------------------------------------------------------------

DbSQLite* uDB() { return g_db; }

void SetUDB(DbSQLite* db) {
  g_db = db;
  if (g_owned && g_owned.get() != db) g_owned.reset();
}

DbSQLite& EnsureUDB() {
  if (!g_db) {
    g_owned = std::make_unique<DbSQLite>();
    g_db = g_owned.get();
  }
  return *g_db;
}

// ---- schema, version row and upgrade ----------------------------------------

QString SchemaSql() { return QString::fromUtf8(kSchema); }

bool CreateUserDatabase(DbSQLite& db) {
  if (!db.BeginTransaction()) {
    LogError(db);
    return false;
  }
  db.SQLExecute(SchemaSql());
  if (db.Error) {
    LogError(db);
    db.RollbackTransaction();
    return false;
  }
  if (!db.CommitTransaction()) {
    LogError(db);
    db.RollbackTransaction();
    return false;
  }
  return true;
}

qint64 NumeroVersione(const QString& versione) { return App::NumeroVersione(versione); }

const QStringList& TabelleUtente() {
  static const QStringList tables = {"SS01_SISTEMI", "SS02_COLONNE", "AL01_ALGORITMI", "AL02_REGOLE",
                                     "IM01_IMP_STAMPANTE"};
  return tables;
}

int TabelleUtentePresenti(DbSQLite& db) {
  const QString sql = "select count(*) as N" + kEol + "from sqlite_master" + kEol + "where type = 'table'" + kEol +
                      "and upper(name) in ('" + TabelleUtente().join("', '") + "')" + kEol + ";" + kEol;
  auto rs = db.SQLSelect(sql);
  if (!rs || rs->RecordCount() == 0) return -1;
  return static_cast<int>(rs->Field(0, 0).IntegerValue());
}

bool ChekIfTableExists(const QString& name, DbSQLite* db) {
  DbSQLite* h = Handle(db, "ChekIfTableExists");
  if (!h) return false;
  const QString sql = "select name" + kEol + "from sqlite_master" + kEol + "where type='table'" + kEol +
                      "and name=?" + kEol + ";" + kEol;
  auto rs = h->SQLSelect(sql, {name.trimmed()});
  return rs && rs->RecordCount() > 0;
}

QString GetDatabaseVersion(DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetDatabaseVersion");
  if (!h) return QString();
  auto rs = h->SQLSelect(QStringLiteral("select * from IM00_SETTINGS where IM00_ID = 1"));
  if (!rs || rs->RecordCount() < 1) return QString();
  return rs->Field(0, "IM00_VERSION").StringValue();
}

bool AggiornaVersioneDatabase(const QString& ver, DbSQLite* db) {
  DbSQLite* h = Handle(db, "AggiornaVersioneDatabase");
  if (!h) return false;
  const QString sql = "update IM00_SETTINGS" + kEol + "set IM00_VERSION = ?" + kEol + "where IM00_ID = 1" + kEol +
                      ";" + kEol;
  h->SQLExecute(sql, {ver.trimmed()});
  h->Commit();
  if (h->Error) {
    Log::Write("userDB.AggiornaVersioneDatabase - ErrorCode: " + QString::number(h->ErrorCode) +
               " - ErrorMessage: " + h->ErrorMessage.trimmed());
    return false;
  }
  return true;
}

const std::vector<ColonnaAggiunta>& ColonneAggiunteSS01() {
  static const std::vector<ColonnaAggiunta> cols = {
      {"SS01_FISSA1", "integer null default 0"},
      {"SS01_FISSA1_NUM", "integer null default 0"},
      {"SS01_FISSA2", "integer null default 0"},
      {"SS01_FISSA2_NUM", "integer null default 0"},
      {"SS01_GRUPPO1", "integer null default 0"},
      {"SS01_GRUPPO1_MIN", "integer null default 0"},
      {"SS01_GRUPPO1_MAX", "integer null default 1"},
      {"SS01_GRUPPO1_NUMS", "nvarchar(300) null"},
      {"SS01_GRUPPO2", "integer null default 0"},
      {"SS01_GRUPPO2_MIN", "integer null default 0"},
      {"SS01_GRUPPO2_MAX", "integer null default 1"},
      {"SS01_GRUPPO2_NUMS", "nvarchar(300) null"},
      {"SS01_GRUPPO3", "integer null default 0"},
      {"SS01_GRUPPO3_MIN", "integer null default 0"},
      {"SS01_GRUPPO3_MAX", "integer null default 1"},
      {"SS01_GRUPPO3_NUMS", "nvarchar(300) null"},
  };
  return cols;
}

bool UpgradeUserDatabase(DbSQLite& db) {
  // The version table, with its first row, or neither.
  if (!ChekIfTableExists(QStringLiteral("IM00_SETTINGS"), &db)) {
    const QString create = "CREATE TABLE [IM00_SETTINGS] (" + kEol +
                           "[IM00_ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL," + kEol +
                           "[IM00_VERSION] VARCHAR(10)  NULL" + kEol + ")" + kEol;
    const QString first = "insert into [IM00_SETTINGS]" + kEol + "([IM00_ID],[IM00_VERSION])" + kEol + "values" +
                          kEol + "(1, '1.00')" + kEol;
    if (!db.BeginTransaction()) {
      LogUpgradeError(db);
    } else {
      db.SQLExecute(create);
      if (!db.Error) db.SQLExecute(first);
      if (db.Error) {
        LogUpgradeError(db);
        db.RollbackTransaction();
      } else if (!db.CommitTransaction()) {
        LogUpgradeError(db);
        db.RollbackTransaction();
      }
    }
  }

  const qint64 numero = NumeroVersione(GetDatabaseVersion(&db));

  // The columns of the saved-systems table that this database lacks.
  auto rs = db.SQLSelect(QStringLiteral("select * from [SS01_SISTEMI] limit 0"));
  if (db.Error || !rs) {
    LogUpgradeError(db);
    return false;
  }
  QSet<QString> present;
  for (const QString& c : rs->Columns()) present.insert(c.toUpper());
  QString alter;
  for (const auto& c : ColonneAggiunteSS01()) {
    if (present.contains(QString::fromLatin1(c.Nome).toUpper())) continue;
    alter += "alter table [SS01_SISTEMI]" + kEol + "add COLUMN [" + QString::fromLatin1(c.Nome) + "] " +
             QString::fromLatin1(c.Dichiarazione) + ";" + kEol;
  }
  if (!alter.isEmpty()) {
    if (!db.BeginTransaction()) {
      LogUpgradeError(db);
      return false;
    }
    db.SQLExecute(alter);
    if (db.Error) {
      LogUpgradeError(db);
      db.RollbackTransaction();
      return false;
    }
    if (!db.CommitTransaction()) {
      LogUpgradeError(db);
      db.RollbackTransaction();
      return false;
    }
  }

  // Every column is there: the version row may now say so.
  if (numero >= App::NonReleaseVersion) return true;
  const QString ver = App::VersioneMaxjMin().trimmed();
  if (!AggiornaVersioneDatabase(ver, &db)) return false;
  if (GetDatabaseVersion(&db).isEmpty()) {
    // A version table without its row: the row is written now.
    db.SQLExecute("insert or ignore into [IM00_SETTINGS] ([IM00_ID], [IM00_VERSION]) values (1, ?)", {ver});
    if (db.Error) {
      LogUpgradeError(db);
      return false;
    }
  }
  return true;
}

// ---- saved systems ----------------------------------------------------------------

std::optional<RecordSet> GetRs_SS01(qint64 n, DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_SS01");
  if (!h) return std::nullopt;
  QString sql = "select *" + kEol + "from SS01_SISTEMI" + kEol + "order by SS01_DATA desc, SS01_ID asc" + kEol;
  QVariantList p;
  if (n != 0) {
    sql += LimitLine(n);
    p << n;
  }
  return Query(h, sql, p);
}

bool Insert_SS01(const SS01_SISTEMI& s, qint64* nuovoId, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Insert_SS01");
  if (!h) return false;
  return Write(h, InsertSs01Sql(), Ss01Params(s), "INSERT INTO SS01_SISTEMI", nuovoId);
}

qint64 GetRs_LastSS01(DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_LastSS01");
  if (!h) return -1;
  const QString sql =
      "select SS01_ID" + kEol + "from SS01_SISTEMI" + kEol + "order by SS01_ID desc" + kEol + "limit 1;" + kEol;
  return QueryInteger(h, sql, {}, "SS01_ID", -1);
}

bool Delete_SS01(qint64 id, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Delete_SS01");
  if (!h) return false;
  const QString sql = "delete from SS01_SISTEMI" + kEol + "where SS01_ID = ?" + kEol + ";" + kEol;
  return Write(h, sql, {id}, "DELETE SS01_SISTEMI");
}

bool Update_SS01(qint64 id, const QString& nome, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Update_SS01");
  if (!h) return false;
  const QString sql =
      "update SS01_SISTEMI" + kEol + "set SS01_NOME = ?" + kEol + "where SS01_ID = ?" + kEol + ";" + kEol;
  return Write(h, sql, {nome.isNull() ? QString("") : nome, id}, "UPDATE SS01_SISTEMI");
}

SS01_SISTEMI ToSS01(const RecordSet& rs, int row) {
  SS01_SISTEMI s;
  s.SS01_ID = rs.Field(row, "SS01_ID").IntegerValue();
  s.SS01_DATA = rs.Field(row, "SS01_DATA").DateValue();
  for (const auto& c : kSs01Cols) {
    const DatabaseField f = rs.Field(row, QString::fromLatin1(c.name));
    if (c.i) s.*(c.i) = f.IntegerValue();
    else s.*(c.t) = f.StringValue();
  }
  // The marker of the builder: some condition box was ticked.
  static const char* const flags[] = {
      "SS01_SOMMA_MIN_MAX", "SS01_PARI_DISP", "SS01_DISTANZA_MIN", "SS01_DISTANZA_MAX", "SS01_GRP_01_15",
      "SS01_GRP_16_30", "SS01_GRP_31_45", "SS01_GRP_46_60", "SS01_GRP_61_75", "SS01_GRP_76_90", "SS01_GRP_01_30",
      "SS01_GRP_31_60", "SS01_GRP_61_90", "SS01_GRP_01_45", "SS01_GRP_46_90", "SS01_GEMELLI", "SS01_FISSA1",
      "SS01_FISSA2", "SS01_GRUPPO1", "SS01_GRUPPO2", "SS01_GRUPPO3"};
  for (const char* f : flags) {
    if (rs.Field(row, QString::fromLatin1(f)).IntegerValue() == 1) s.ConCondizioni = true;
  }
  return s;
}

Esito SalvaSistema(SS01_SISTEMI& s, const std::vector<ClsColonna>& colonne, DbSQLite* db) {
  return SalvaSistema(
      s, static_cast<qint64>(colonne.size()), [&colonne](qint64 i) { return colonne[static_cast<size_t>(i)]; }, db);
}

Esito SalvaSistema(SS01_SISTEMI& s, qint64 conteggio, const std::function<ClsColonna(qint64)>& colonna,
                   DbSQLite* db) {
  Esito e;
  DbSQLite* h = Handle(db, "SalvaSistema");
  if (!h || !h->IsConnected()) {
    e.Messaggio = QStringLiteral("Sistema non salvato: il database utente non è aperto.");
    return e;
  }
  auto fail = [&](const QString& why, const QString& perUtente) {
    Log::Write(why);
    h->RollbackTransaction();
    e = Esito();
    e.Messaggio = "Sistema non salvato: " + perUtente;
    return e;
  };
  if (!h->BeginTransaction()) {
    LogError(*h);
    e.Messaggio = "Sistema non salvato: " + UserText(*h);
    return e;
  }
  h->SQLExecute(InsertSs01Sql(), Ss01Params(s));
  if (h->Error) return fail(ErrorText(*h), UserText(*h));
  const qint64 id = h->LastRowID();

  sqlite3* raw = h->Handle();
  {
    Statement st(raw, kInsertSs02Sql);
    if (!st.ok()) return fail(RawErrorText(raw), RawUserText(raw));
    sqlite3_stmt* p = st.get();
    for (qint64 i = 0; i < conteggio; ++i) {
      const ClsColonna c = colonna(i);
      sqlite3_bind_int64(p, 1, id);
      sqlite3_bind_int64(p, 2, c.ID);
      sqlite3_bind_int64(p, 3, c.Num1);
      sqlite3_bind_int64(p, 4, c.Num2);
      sqlite3_bind_int64(p, 5, c.Num3);
      sqlite3_bind_int64(p, 6, c.Num4);
      sqlite3_bind_int64(p, 7, c.Num5);
      sqlite3_bind_int64(p, 8, c.Num6);
      if (sqlite3_step(p) != SQLITE_DONE) {
        const QString why = RawErrorText(raw);
        const QString perUtente = RawUserText(raw);
        sqlite3_reset(p);
        return fail(why, perUtente);
      }
      sqlite3_reset(p);
    }
  }
  if (!h->CommitTransaction()) return fail(ErrorText(*h), UserText(*h));
  Log::Write(QStringLiteral("INSERT INTO SS01_SISTEMI"));
  if (conteggio > 0) Log::Write(QStringLiteral("INSERT INTO SS02_COLONNE"));
  s.SS01_ID = id;
  e.Ok = true;
  e.ID = id;
  e.Testate = 1;
  e.Righe = std::max<qint64>(conteggio, 0);
  e.Messaggio = "Sistema salvato con " + QString::number(e.Righe) + (e.Righe == 1 ? " colonna." : " colonne.");
  return e;
}

Esito EliminaSistema(qint64 id, DbSQLite* db) {
  Esito e;
  e.ID = id;
  DbSQLite* h = Handle(db, "EliminaSistema");
  if (!h || !h->IsConnected()) {
    e.Messaggio = QStringLiteral("Sistema non eliminato: il database utente non è aperto.");
    return e;
  }
  auto fail = [&]() {
    LogError(*h);
    e.Messaggio = "Sistema non eliminato: " + UserText(*h);
    h->RollbackTransaction();
    e.Righe = e.Testate = 0;
    return e;
  };
  if (!h->BeginTransaction()) {
    LogError(*h);
    e.Messaggio = "Sistema non eliminato: " + UserText(*h);
    return e;
  }
  h->SQLExecute("delete from SS02_COLONNE" + kEol + "where SS02_ID_SS01 = ?" + kEol + ";" + kEol, {id});
  if (h->Error) return fail();
  e.Righe = h->Changes();
  h->SQLExecute("delete from SS01_SISTEMI" + kEol + "where SS01_ID = ?" + kEol + ";" + kEol, {id});
  if (h->Error) return fail();
  e.Testate = h->Changes();
  if (!h->CommitTransaction()) return fail();
  Log::Write(QStringLiteral("DELETE SS02_COLONNE"));
  Log::Write(QStringLiteral("DELETE SS01_SISTEMI"));
  e.Ok = true;
  if (e.Testate > 0) {
    e.Messaggio = "Sistema eliminato con " + QString::number(e.Righe) + (e.Righe == 1 ? " colonna." : " colonne.");
  } else if (e.Righe > 0) {
    e.Messaggio = "Il sistema non esisteva più: eliminate " + QString::number(e.Righe) + " colonne rimaste.";
  } else {
    e.Messaggio = QStringLiteral("Il sistema non esiste più: nulla da eliminare.");
  }
  return e;
}

// ---- system columns ------------------------------------------------------------------

bool Insert_SS02(const SS02_COLONNE& c, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Insert_SS02");
  if (!h) return false;
  return Write(h, QString::fromLatin1(kInsertSs02Sql),
               {c.SS02_ID_SS01, c.SS02_NCOL, c.SS02_NUM1, c.SS02_NUM2, c.SS02_NUM3, c.SS02_NUM4, c.SS02_NUM5,
                c.SS02_NUM6},
               "INSERT INTO SS02_COLONNE");
}

std::optional<RecordSet> GetRs_SS02(qint64 idSistema, qint64 n, DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_SS02");
  if (!h) return std::nullopt;
  QString sql = "select *" + kEol + "from SS02_COLONNE" + kEol + "where SS02_ID_SS01 = ?" + kEol +
                "order by SS02_NCOL asc" + kEol;
  QVariantList p{idSistema};
  if (n != 0) {
    sql += LimitLine(n);
    p << n;
  }
  return Query(h, sql, p);
}

bool Delete_SS02(qint64 idSistema, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Delete_SS02");
  if (!h) return false;
  const QString sql = "delete from SS02_COLONNE" + kEol + "where SS02_ID_SS01 = ?" + kEol + ";" + kEol;
  return Write(h, sql, {idSistema}, "DELETE SS02_COLONNE");
}

std::vector<ClsColonna> CaricaColonne(qint64 idSistema, DbSQLite* db) {
  std::vector<ClsColonna> out;
  DbSQLite* h = Handle(db, "CaricaColonne");
  if (!h || !h->IsConnected()) return out;
  sqlite3* raw = h->Handle();
  {
    Statement count(raw, "select count(*) from SS02_COLONNE where SS02_ID_SS01 = ?");
    if (count.ok()) {
      sqlite3_bind_int64(count.get(), 1, idSistema);
      if (sqlite3_step(count.get()) == SQLITE_ROW) out.reserve(static_cast<size_t>(sqlite3_column_int64(count.get(), 0)));
    }
  }
  Statement st(raw,
               "select SS02_NCOL, SS02_NUM1, SS02_NUM2, SS02_NUM3, SS02_NUM4, SS02_NUM5, SS02_NUM6\n"
               "from SS02_COLONNE\nwhere SS02_ID_SS01 = ?\norder by SS02_NCOL asc\n");
  if (!st.ok()) {
    Log::Write(RawErrorText(raw));
    return out;
  }
  sqlite3_stmt* p = st.get();
  sqlite3_bind_int64(p, 1, idSistema);
  int rc;
  while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
    ClsColonna c;
    c.ID = sqlite3_column_int64(p, 0);
    c.Num1 = sqlite3_column_int64(p, 1);
    c.Num2 = sqlite3_column_int64(p, 2);
    c.Num3 = sqlite3_column_int64(p, 3);
    c.Num4 = sqlite3_column_int64(p, 4);
    c.Num5 = sqlite3_column_int64(p, 5);
    c.Num6 = sqlite3_column_int64(p, 6);
    out.push_back(c);
  }
  if (rc != SQLITE_DONE) {
    Log::Write(RawErrorText(raw));
    out.clear();
  }
  return out;
}

// ---- printer calibration -------------------------------------------------------------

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

std::optional<IM01_IMP_STAMPANTE> GetClass_IM01(DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetClass_IM01");
  if (!h) return std::nullopt;
  const QString sql =
      "select *" + kEol + "from IM01_IMP_STAMPANTE" + kEol + "where IM01_ID = 1" + kEol + "limit 1;" + kEol;
  auto rs = h->SQLSelect(sql, QVariantList());
  if (h->Error || !rs) {
    LogError(*h);
    return std::nullopt;
  }
  if (rs->RecordCount() < 1) return ImpostazioniDiFabbrica();
  IM01_IMP_STAMPANTE p;
  p.IM01_ID = rs->Field(0, "IM01_ID").IntegerValue();
  for (const auto& c : kIm01Cols) p.*(c.field) = rs->Field(0, QString::fromLatin1(c.name)).DoubleValue();
  return p;
}

QString Update_IM01(const IM01_IMP_STAMPANTE& p, bool* salvato, DbSQLite* db) {
  if (salvato) *salvato = false;
  DbSQLite* h = Handle(db, "Update_IM01");
  if (!h) return QString::number(SQLITE_MISUSE) + " - database not connected";
  auto fail = [&](const QString& why) {
    Log::Write(why);
    h->RollbackTransaction();
    return why;
  };
  QVariantList values;
  for (const auto& c : kIm01Cols) values << Rounded(p.*(c.field), c.decimals);

  if (!h->BeginTransaction()) {
    LogError(*h);
    return ErrorText(*h);
  }
  QString sql = "update IM01_IMP_STAMPANTE" + kEol;
  bool firstCol = true;
  for (const auto& c : kIm01Cols) {
    sql += (firstCol ? "set " : ", ") + QString::fromLatin1(c.name) + " = ?" + kEol;
    firstCol = false;
  }
  sql += "where IM01_ID = ?" + kEol + ";" + kEol;
  QVariantList params = values;
  params << p.IM01_ID;
  h->SQLExecute(sql, params);
  if (h->Error) return fail(ErrorText(*h));
  qint64 changed = h->Changes();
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
    h->SQLExecute("insert into IM01_IMP_STAMPANTE" + kEol + "(" + names.join(", ") + ")" + kEol + "values (" +
                      marks.join(", ") + ");" + kEol,
                  ins);
    if (h->Error) return fail(ErrorText(*h));
    changed = h->Changes();
    okLine = "INSERT INTO IM01_IMP_STAMPANTE";
  }
  if (changed == 0) return fail(QStringLiteral("Impostazioni non salvate: nessuna riga è stata scritta."));
  if (!h->CommitTransaction()) return fail(ErrorText(*h));
  Log::Write(QString::fromLatin1(okLine));
  if (salvato) *salvato = true;
  const QDateTime now = QDateTime::currentDateTime();
  return mFunz::LongEuropeanDate(now.date(), "/") + " - " + QLocale().toString(now.time(), QLocale::LongFormat) +
         " - Impostazioni salvate correttamente.";
}

// ---- algorithms ------------------------------------------------------------------------

std::optional<RecordSet> GetRs_AL01(qint64 n, DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_AL01");
  if (!h) return std::nullopt;
  QString sql = "select *" + kEol + "from AL01_ALGORITMI" + kEol + "order by AL01_NOME asc" + kEol;
  QVariantList p;
  if (n != 0) {
    sql += LimitLine(n);
    p << n;
  }
  return Query(h, sql, p);
}

qint64 GetRs_LastAL01(DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_LastAL01");
  if (!h) return -1;
  const QString sql =
      "select AL01_ID" + kEol + "from AL01_ALGORITMI" + kEol + "order by AL01_ID desc" + kEol + "limit 1;" + kEol;
  return QueryInteger(h, sql, {}, "AL01_ID", -1);
}

bool Insert_AL01(const AL01_ALGORITMI& a, qint64* nuovoId, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Insert_AL01");
  if (!h) return false;
  const QString sql = "insert into AL01_ALGORITMI" + kEol + "(AL01_DATA, AL01_NOME, AL01_DESCR)" + kEol + "values" +
                      kEol + "( ?" + kEol + ", ?" + kEol + ", ?" + kEol + ");" + kEol;
  return Write(h, sql, {DateParam(a.AL01_DATA), a.AL01_NOME, a.AL01_DESCR}, "INSERT INTO AL01_ALGORITMI", nuovoId);
}

bool Update_AL01(const AL01_ALGORITMI& a, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Update_AL01");
  if (!h) return false;
  // A record without a date keeps no date (NULL).
  const QString sql = "update AL01_ALGORITMI" + kEol + "set AL01_DATA = ?" + kEol + ", AL01_NOME = ?" + kEol +
                      ", AL01_DESCR = ?" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol;
  return Write(h, sql, {DateParam(a.AL01_DATA), a.AL01_NOME, a.AL01_DESCR, a.AL01_ID}, "update AL01_ALGORITMI");
}

bool Delete_AL01(const AL01_ALGORITMI& a, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Delete_AL01");
  if (!h) return false;
  const QString sql = "delete from AL01_ALGORITMI" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol;
  return Write(h, sql, {a.AL01_ID}, "DELETE AL01_ALGORITMI");
}

bool Delete_AL02(const AL01_ALGORITMI& a, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Delete_AL02");
  if (!h) return false;
  const QString sql = "delete from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol + ";" + kEol;
  return Write(h, sql, {a.AL01_ID}, "DELETE AL02_REGOLE con AL01_ID");
}

AL01_ALGORITMI ToAL01(const RecordSet& rs, int row) {
  AL01_ALGORITMI a;
  a.AL01_ID = rs.Field(row, "AL01_ID").IntegerValue();
  a.AL01_DATA = rs.Field(row, "AL01_DATA").DateValue();
  a.AL01_NOME = rs.Field(row, "AL01_NOME").StringValue();
  a.AL01_DESCR = rs.Field(row, "AL01_DESCR").StringValue();
  return a;
}

Esito EliminaAlgoritmo(const AL01_ALGORITMI& a, DbSQLite* db) {
  Esito e;
  e.ID = a.AL01_ID;
  DbSQLite* h = Handle(db, "EliminaAlgoritmo");
  if (!h || !h->IsConnected()) {
    e.Messaggio = QStringLiteral("Algoritmo non eliminato: il database utente non è aperto.");
    return e;
  }
  auto fail = [&]() {
    LogError(*h);
    e.Messaggio = "Algoritmo non eliminato: " + UserText(*h);
    h->RollbackTransaction();
    e.Righe = e.Testate = 0;
    return e;
  };
  if (!h->BeginTransaction()) {
    LogError(*h);
    e.Messaggio = "Algoritmo non eliminato: " + UserText(*h);
    return e;
  }
  h->SQLExecute("delete from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol + ";" + kEol, {a.AL01_ID});
  if (h->Error) return fail();
  e.Righe = h->Changes();
  h->SQLExecute("delete from AL01_ALGORITMI" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol, {a.AL01_ID});
  if (h->Error) return fail();
  e.Testate = h->Changes();
  if (!h->CommitTransaction()) return fail();
  Log::Write(QStringLiteral("DELETE AL02_REGOLE con AL01_ID"));
  Log::Write(QStringLiteral("DELETE AL01_ALGORITMI"));
  e.Ok = true;
  if (e.Testate > 0) {
    e.Messaggio = "Algoritmo eliminato con " + QString::number(e.Righe) + (e.Righe == 1 ? " regola." : " regole.");
  } else if (e.Righe > 0) {
    e.Messaggio = "L'algoritmo non esisteva più: eliminate " + QString::number(e.Righe) + " regole rimaste.";
  } else {
    e.Messaggio = QStringLiteral("L'algoritmo non esiste più: nulla da eliminare.");
  }
  return e;
}

// ---- rules ----------------------------------------------------------------------------------

std::optional<RecordSet> GetRs_AL02(const AL01_ALGORITMI& a, DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_AL02");
  if (!h) return std::nullopt;
  const QString sql = "select *" + kEol + "from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol +
                      "order by AL02_POS asc" + kEol + ";" + kEol;
  return Query(h, sql, {a.AL01_ID});
}

qint64 GetRs_LastAL02(DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_LastAL02");
  if (!h) return -1;
  const QString sql =
      "select AL02_ID" + kEol + "from AL02_REGOLE" + kEol + "order by AL02_ID desc" + kEol + "limit 1;" + kEol;
  return QueryInteger(h, sql, {}, "AL02_ID", -1);
}

double GetRs_LastPosAL02(qint64 idAlgoritmo, DbSQLite* db) {
  DbSQLite* h = Handle(db, "GetRs_LastPosAL02");
  if (!h) return 0;
  const QString sql = "select AL02_POS" + kEol + "from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol +
                      "order by AL02_POS desc" + kEol + "limit 1;" + kEol;
  return static_cast<double>(QueryInteger(h, sql, {idAlgoritmo}, "AL02_POS", 0));
}

bool Insert_AL02(const AL02_REGOLE& r, qint64* nuovoId, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Insert_AL02");
  if (!h) return false;
  const QString sql = "insert into AL02_REGOLE" + kEol +
                      "(AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL)" + kEol + "values" +
                      kEol + "( ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol +
                      ");" + kEol;
  return Write(h, sql,
               {r.AL02_ID_AL01, Rounded(r.AL02_POS, 0), r.AL02_COMANDO, r.AL02_TIPO, r.AL02_DAL, r.AL02_AL},
               "INSERT INTO AL02_REGOLE", nuovoId);
}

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

bool Update_AL02(const AL02_REGOLE& r, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Update_AL02");
  if (!h) return false;
  return Write(h, UpdateAl02Sql(), UpdateAl02Params(r), "update AL02_REGOLE");
}

bool Delete_AL02(const AL02_REGOLE& r, DbSQLite* db) {
  DbSQLite* h = Handle(db, "Delete_AL02");
  if (!h) return false;
  const QString sql = "delete from AL02_REGOLE" + kEol + "where AL02_ID = ?" + kEol + ";" + kEol;
  return Write(h, sql, {r.AL02_ID}, "DELETE AL02_REGOLE con AL02_ID");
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

bool SpostaRegola(AL02_REGOLE& regola, AL02_REGOLE& vicina, DbSQLite* db) {
  DbSQLite* h = Handle(db, "SpostaRegola");
  if (!h) return false;
  std::swap(regola.AL02_POS, vicina.AL02_POS);
  auto fail = [&]() {
    LogError(*h);
    h->RollbackTransaction();
    std::swap(regola.AL02_POS, vicina.AL02_POS);
    return false;
  };
  if (!h->BeginTransaction()) {
    LogError(*h);
    std::swap(regola.AL02_POS, vicina.AL02_POS);
    return false;
  }
  h->SQLExecute(UpdateAl02Sql(), UpdateAl02Params(regola));
  if (h->Error) return fail();
  h->SQLExecute(UpdateAl02Sql(), UpdateAl02Params(vicina));
  if (h->Error) return fail();
  if (!h->CommitTransaction()) return fail();
  Log::Write(QStringLiteral("update AL02_REGOLE"));
  Log::Write(QStringLiteral("update AL02_REGOLE"));
  return true;
}

}  // namespace userDB
