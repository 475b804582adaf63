#include "DbSQLite.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>
#include <mutex>
#include <vector>

#include "Log.h"
#include "Sql.h"

namespace {

int BindValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
  if (!v.isValid() || v.isNull()) return sqlite3_bind_null(stmt, index);
  switch (v.typeId()) {
    case QMetaType::Bool:
      return sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return sqlite3_bind_blob(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    default: {
      const QByteArray s = v.toString().toUtf8();
      return sqlite3_bind_text(stmt, index, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
  }
}

QVariant ColumnValue(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
      return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, col));
      return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, col)));
    }
    default:
      return QVariant();
  }
}

// Whether a statement's text writes: its first word is one of SQLite's
// writing statements (a write whose text could not even be prepared, the
// file held by another program, counts as a write that failed).
bool TestoDiScrittura(const char* sql) {
  while (*sql == ' ' || *sql == '\t' || *sql == '\r' || *sql == '\n' || *sql == '(') ++sql;
  static const char* const kParole[] = {"insert", "update", "delete", "replace", "create", "alter", "drop"};
  for (const char* parola : kParole) {
    const size_t n = std::strlen(parola);
    if (qstrnicmp(sql, parola, n) == 0 && !std::isalnum(static_cast<unsigned char>(sql[n])))
      return true;
  }
  return false;
}

bool IsBlank(const char* p) {
  for (; *p; ++p)
    if (!(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';')) return false;
  return true;
}

// Where the text from p on holds something SQLite would run, past white
// space, empty statements (";") and comments ("-- ..." to the end of the
// line, "/* ... */", which SQLite lets run to the end of the text); `end`
// when it holds nothing of the kind.
const char* FirstStatementAt(const char* p, const char* end) {
  while (p < end) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';' || c == '\0') {
      ++p;
    } else if (c == '-' && p + 1 < end && p[1] == '-') {
      while (p < end && *p != '\n') ++p;
    } else if (c == '/' && p + 1 < end && p[1] == '*') {
      p += 2;
      while (p < end && !(p[0] == '*' && p + 1 < end && p[1] == '/')) ++p;
      p = p < end ? p + 2 : end;
    } else {
      return p;
    }
  }
  return end;
}

}  // namespace

// ---- another program's locks ------------------------------------------------

namespace {

// Where SQLite's locks lie on a database file (its Unix locking): a reader
// holds a read lock on the shared range; a write under way a write lock on
// the reserved byte; a write that ends, and a connection that holds the file
// whole, a write lock on the pending byte and then on the shared range.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// The descriptors kept for looking at files' locks, by file, and what guards them.
std::mutex& SguardiMutex() {
  static std::mutex m;
  return m;
}
std::map<std::pair<dev_t, ino_t>, int>& Sguardi() {
  static auto* aperti = new std::map<std::pair<dev_t, ino_t>, int>;  // never destroyed: any thread may look
  return *aperti;
}

// A descriptor of `file` for looking at its locks, one per file for the
// program's life: closing any descriptor of a file drops every lock this
// process holds on it (the Unix rule), those of SQLite's own connections
// too, so one is never closed while a connection could use the file. One of
// a file deleted since is closed: no connection can open that file again.
// -1 when the file cannot be opened. With SguardiMutex() held.
int DescrittoreDegliSguardi(const QString& file) {
  auto* aperti = &Sguardi();
  struct stat st {};
  const QByteArray percorso = QFile::encodeName(file);
  if (::stat(percorso.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  for (auto it = aperti->begin(); it != aperti->end();) {
    struct stat fst {};
    if (::fstat(it->second, &fst) == 0 && fst.st_nlink == 0) {
      ::close(it->second);
      it = aperti->erase(it);
    } else {
      ++it;
    }
  }
  const auto chiave = std::make_pair(st.st_dev, st.st_ino);
  if (const auto it = aperti->find(chiave); it != aperti->end()) return it->second;
  const int fd = ::open(percorso.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat fst {};
  if (::fstat(fd, &fst) != 0 || fst.st_dev != st.st_dev || fst.st_ino != st.st_ino) {
    // Replaced meanwhile: the next look finds the new file.
    ::close(fd);
    return -1;
  }
  aperti->emplace(chiave, fd);
  return fd;
}

// Whether another process holds a lock on the bytes that `tipo` would meet
// (F_RDLCK: a write lock; F_WRLCK: any lock); nothing is taken.
bool Bloccato(int fd, short tipo, off_t da, off_t quanti) {
  struct flock fl {};
  fl.l_type = tipo;
  fl.l_whence = SEEK_SET;
  fl.l_start = da;
  fl.l_len = quanti;
  return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace

bool DbSQLite::DescrittoreDiSguardo(int fd) {
  std::lock_guard<std::mutex> lock(SguardiMutex());
  for (const auto& [chiave, aperto] : Sguardi())
    if (aperto == fd) return true;
  return false;
}

DbSQLite::Presa DbSQLite::PresaDiAltri(const QString& file) {
  // (Held through the look: another thread's may close a descriptor of a
  // file deleted since, whose number an opening could then take.)
  std::lock_guard<std::mutex> lock(SguardiMutex());
  const int fd = DescrittoreDegliSguardi(file);
  if (fd < 0) return Presa::Sconosciuta;
  // The header's read and write versions are 2 in a write-ahead log's file.
  unsigned char versioni[2] = {0, 0};
  if (::pread(fd, versioni, 2, 18) == 2 && (versioni[0] == 2 || versioni[1] == 2)) return Presa::Sconosciuta;
  if (Bloccato(fd, F_RDLCK, kPendingByte, 1) || Bloccato(fd, F_RDLCK, kSharedFirst, kSharedSize))
    return Presa::Esclusiva;
  if (Bloccato(fd, F_RDLCK, kReservedByte, 1)) return Presa::Scrittura;
  if (Bloccato(fd, F_WRLCK, kSharedFirst, kSharedSize)) return Presa::Lettura;
  return Presa::Nessuna;
}

namespace {

// Whether another program holds any lock on the file (a reading too).
bool TenutoDaAltri(DbSQLite::Presa presa) {
  return presa == DbSQLite::Presa::Lettura || presa == DbSQLite::Presa::Scrittura ||
         presa == DbSQLite::Presa::Esclusiva;
}

}  // namespace

DbSQLite::Presa DbSQLite::PresaDurevoleDiAltri(const QString& file) {
  Presa presa = PresaDiAltri(file);
  const auto fine = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttesaLettureAltruiMs);
  while (TenutoDaAltri(presa) && std::chrono::steady_clock::now() < fine) {
    sqlite3_sleep(2);
    presa = PresaDiAltri(file);
  }
  return presa;
}

bool DbSQLite::TenutoDurevolmenteDaAltri(const QString& file) { return TenutoDaAltri(PresaDurevoleDiAltri(file)); }

DbSQLite::~DbSQLite() { Close(); }

void DbSQLite::ClearError() {
  Error = false;
  ErrorCode = 0;
  ErrorMessage.clear();
  ripristinoIncompleto_ = false;
  presaAltrui_ = false;
}

bool DbSQLite::GiornaleCaldo() const {
  if (DatabaseFile.isEmpty() || DatabaseFile == QLatin1String(":memory:")) return false;
  const QFileInfo giornale(FileGiornale());
  return giornale.exists() && giornale.size() > 0;
}

void DbSQLite::RipristinaDopoErrore(bool rollbackFallito) {
  // Only a write (or a rollback) refused by the disk leaves SQLite's
  // rollback unfinished; a transaction still open is rolled back by its
  // owner (RollbackTransaction).
  if (!db_ || !sqlite3_get_autocommit(db_)) return;
  if (!rollbackFallito && (!Error || (ErrorCode != SQLITE_FULL && ErrorCode != SQLITE_IOERR))) return;
  if (!GiornaleCaldo()) return;
  const bool err = Error;
  const int code = ErrorCode;
  const QString msg = ErrorMessage;
  // Any reading of the file rolls the journal back, under an exclusive lock
  // that another connection's reading may delay for a moment. A stop asked
  // meanwhile does not cut it short: the file is put back first.
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  sqlite3_busy_timeout(db_, 5000);
  const int rc = sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
  ApplyWaits();
  ripristinoIncompleto_ = GiornaleCaldo();
  if (ripristinoIncompleto_)
    Log::Write(QStringLiteral("DbSQLite - scrittura fallita (") + QString::number(code) + QStringLiteral(" - ") + msg +
               QStringLiteral(") e file non riportato com'era: ") + FileGiornale() +
               QStringLiteral(" resta accanto al file (lettura: ") + QString::number(rc) + QStringLiteral(")"));
  else
    Log::Write(QStringLiteral("DbSQLite - scrittura fallita (") + QString::number(code) + QStringLiteral(" - ") + msg +
               QStringLiteral("): file riportato com'era"));
  // The failure is what the caller tells.
  Error = err;
  ErrorCode = code;
  ErrorMessage = msg;
}

void DbSQLite::SetError(int code, const QString& message) {
  Error = true;
  ErrorCode = code;
  ErrorMessage = message;
}

void DbSQLite::SetErrorFromDb(int rc) {
  if (db_) {
    SetError(sqlite3_extended_errcode(db_) & 0xff, QString::fromUtf8(sqlite3_errmsg(db_)));
    if (ErrorCode == 0) ErrorCode = rc;
  } else {
    SetError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
  }
}

namespace {

// SQLite keeps statistics of its memory behind a global mutex, taken at every
// allocation of every connection; nothing here reads them. Turned off before
// SQLite's first use (afterwards the call is refused and changes nothing).
void SenzaStatisticheMemoria() {
  static const bool fatto = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)fatto;
}

}  // namespace

bool DbSQLite::Open(int flags, bool queryOnly, bool leggi) {
  SenzaStatisticheMemoria();
  Close();
  ClearError();
  if (DatabaseFile.isEmpty()) {
    SetError(SQLITE_CANTOPEN, "no database file");
    return false;
  }
  if ((flags & SQLITE_OPEN_CREATE) == 0 && !QFileInfo::exists(DatabaseFile)) {
    SetError(SQLITE_CANTOPEN, "unable to open database file: " + DatabaseFile + " does not exist");
    if (!Silenzioso)
      Log::Write("DbSQLite.Connect - ErrorCode: " + QString::number(ErrorCode) + " - ErrorMessage: " + ErrorMessage);
    return false;
  }
  const QByteArray path = DatabaseFile.toUtf8();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    SetError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
    if (db) sqlite3_close_v2(db);
    if (!Silenzioso)
      Log::Write("DbSQLite.Connect - ErrorCode: " + QString::number(ErrorCode) + " - ErrorMessage: " + ErrorMessage);
    return false;
  }
  db_ = db;
  RegistraInterruzione(true);
  sqlite3_extended_result_codes(db_, 0);
  if (busyTimeoutMs_ <= 0) busyTimeoutMs_ = 10000;
  ApplyWaits();
  // The pragma reads nothing of the file: the protection comes before the
  // first read below. A file that is not a database fails there rather than
  // at the first query.
  if ((queryOnly && !ExecSimple("pragma query_only = 1")) || (leggi && !ExecSimple("select count(*) from sqlite_master"))) {
    const int code = ErrorCode;
    const QString msg = ErrorMessage;
    RegistraInterruzione(false);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    SetError(code, msg);
    if (!Silenzioso)
      Log::Write("DbSQLite.Connect - ErrorCode: " + QString::number(ErrorCode) + " - ErrorMessage: " + ErrorMessage);
    return false;
  }
  ClearError();
  return true;
}

bool DbSQLite::Connect() { return Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX); }

bool DbSQLite::ConnectAncheSeTenuto() {
  if (Connect()) return true;
  const int code = ErrorCode & 0xff;
  if (code != SQLITE_BUSY && code != SQLITE_LOCKED) return false;
  const int codice = ErrorCode;
  const QString messaggio = ErrorMessage;
  if (!Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, false, false)) return false;
  if (!Silenzioso)
    Log::Write("DbSQLite.ConnectAncheSeTenuto - aperto senza leggerlo, il file è tenuto da un altro programma: " +
               QString::number(codice) + " - " + messaggio);
  return true;
}

bool DbSQLite::ConnectForWorker(bool queryOnly) {
  return Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, queryOnly);
}

bool DbSQLite::CreateDatabaseFile() {
  return Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
}

bool DbSQLite::Adotta(DbSQLite& altro) {
  Close();
  ClearError();
  if (!altro.db_) {
    SetError(SQLITE_MISUSE, "database not connected");
    return false;
  }
  // The other handle's stop and waits go with it: this handle's own are set
  // on the connection.
  altro.RegistraInterruzione(false);
  db_ = std::exchange(altro.db_, nullptr);
  altro.txDepth_ = 0;
  txDepth_ = sqlite3_get_autocommit(db_) ? 0 : 1;
  RegistraInterruzione(true);
  if (busyTimeoutMs_ <= 0) busyTimeoutMs_ = 10000;
  ApplyWaits();
  return true;
}

void DbSQLite::Close() {
  if (!db_) return;
  if (txDepth_ > 0 || !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  txDepth_ = 0;
  tolleranzaAltri_ = -1;
  RegistraInterruzione(false);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool DbSQLite::ReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

DbSQLite::Permesso DbSQLite::PermessoDiScrittura(const QString& file) {
  auto negato = [](const QString& percorso, int modo) {
    const QByteArray p = QFile::encodeName(percorso);
    if (::faccessat(AT_FDCWD, p.constData(), modo, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
  };
  if (negato(file, W_OK)) return Permesso::FileSoloLettura;
  if (negato(QFileInfo(file).absolutePath(), W_OK | X_OK)) return Permesso::CartellaSoloLettura;
  return Permesso::Scrittura;
}

bool DbSQLite::ErrorIsDamage() const {
  return Error && (ErrorCode == SQLITE_CORRUPT || ErrorCode == SQLITE_NOTADB);
}

DbSQLite::Integrity DbSQLite::CheckIntegrity(QString* detail) {
  // quick_check reads every page once; stopping at the first problem keeps a
  // badly damaged file from being read to its end.
  auto rs = SQLSelect(QStringLiteral("pragma quick_check(1);"));
  if (!rs) {
    if (detail) *detail = Sql::ErrorLine(*this);
    return ErrorIsDamage() ? Integrity::Damaged : Integrity::Unknown;
  }
  if (rs->RecordCount() == 0) return Integrity::Unknown;
  const QString verdict = rs->Field(0, 0).StringValue().trimmed();
  if (detail) *detail = verdict;
  return verdict == QLatin1String("ok") ? Integrity::Intact : Integrity::Damaged;
}

bool DbSQLite::ExecSimple(const char* sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    SetError(rc, err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_free(err);
    return false;
  }
  return true;
}

void DbSQLite::SQLExecute(const QString& sql) {
  ClearError();
  if (!db_) {
    SetError(SQLITE_MISUSE, "database not connected");
    return;
  }
  const QByteArray text = sql.toUtf8();
  const char* tail = text.constData();
  while (tail && *tail && !IsBlank(tail)) {
    sqlite3_stmt* stmt = nullptr;
    const char* next = nullptr;
    int rc = sqlite3_prepare_v2(db_, tail, -1, &stmt, &next);
    if (rc != SQLITE_OK) {
      SetErrorFromDb(rc);
      if (TestoDiScrittura(tail)) ++scrittureFallite_;
      return;
    }
    tail = next;
    if (!stmt) continue;  // only white space or a comment
    do {
      rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      SetErrorFromDb(rc);
      const bool scrittura = !sqlite3_stmt_readonly(stmt);
      sqlite3_finalize(stmt);
      if (scrittura) {
        ++scrittureFallite_;
        RipristinaDopoErrore();
      }
      return;
    }
    sqlite3_finalize(stmt);
  }
  ++riusciti_;
}

void DbSQLite::SQLExecute(const QString& sql, const QVariantList& params) {
  Statement st(*this, sql);
  if (st.BindAll(params)) st.Execute();
}

std::optional<RecordSet> DbSQLite::SQLSelect(const QString& sql) {
  return SQLSelect(sql, QVariantList());
}

std::optional<RecordSet> DbSQLite::SQLSelect(const QString& sql, const QVariantList& params) {
  Statement st(*this, sql);
  if (!st.BindAll(params)) return std::nullopt;
  return st.ReadAll();
}

// ---- prepared statements ----------------------------------------------------

DbSQLite::Statement::Statement(DbSQLite& db, const QString& sql) : db_(db) { Prepare(sql.toUtf8()); }

DbSQLite::Statement::Statement(DbSQLite& db, const QByteArray& utf8Sql) : db_(db) { Prepare(utf8Sql); }

DbSQLite::Statement::~Statement() { sqlite3_finalize(st_); }

void DbSQLite::Statement::Prepare(const QByteArray& sql) {
  db_.ClearError();
  if (!db_.db_) {
    db_.SetError(SQLITE_MISUSE, "database not connected");
    failed_ = true;
    return;
  }
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_.db_, sql.constData(), static_cast<int>(sql.size()), &st_, &tail);
  if (rc != SQLITE_OK) {
    Failed(rc);
    if (TestoDiScrittura(sql.constData())) ++db_.scrittureFallite_;
    return;
  }
  if (!st_) {
    // Only white space or a comment.
    db_.SetError(SQLITE_MISUSE, "not an SQL statement");
    failed_ = true;
    return;
  }
  // One statement is prepared and run: a second one after it would silently
  // never run, so such a text is refused whole.
  const char* end = sql.constData() + sql.size();
  if (const char* rest = FirstStatementAt(tail ? tail : end, end); rest != end) {
    const QString second = QString::fromUtf8(rest, static_cast<int>(end - rest)).simplified();
    db_.SetError(SQLITE_ERROR, "more than one statement in the text, the one after the first would not run: " +
                                   (second.size() > 80 ? second.left(80) + "..." : second));
    Log::Write("DbSQLite.Prepare - ErrorCode: " + QString::number(db_.ErrorCode) +
               " - ErrorMessage: " + db_.ErrorMessage);
    sqlite3_finalize(st_);
    st_ = nullptr;
    failed_ = true;
  }
}

bool DbSQLite::Statement::Failed(int rc) {
  db_.SetErrorFromDb(rc);
  failed_ = true;
  return false;
}

bool DbSQLite::Statement::Bind(int index, const QVariant& value) {
  if (!Ok()) return false;
  const int rc = BindValue(st_, index, value);
  return rc == SQLITE_OK || Failed(rc);
}

bool DbSQLite::Statement::Bind(int index, qint64 value) {
  if (!Ok()) return false;
  const int rc = sqlite3_bind_int64(st_, index, value);
  return rc == SQLITE_OK || Failed(rc);
}

bool DbSQLite::Statement::BindIntegers(int first, const qint64* values, int count) {
  if (!Ok()) return false;
  for (int i = 0; i < count; ++i) {
    const int rc = sqlite3_bind_int64(st_, first + i, values[i]);
    if (rc != SQLITE_OK) return Failed(rc);
  }
  return true;
}

bool DbSQLite::Statement::BindText(int index, const QByteArray& utf8) {
  if (!Ok()) return false;
  const int rc = sqlite3_bind_text(st_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  return rc == SQLITE_OK || Failed(rc);
}

bool DbSQLite::Statement::BindAll(const QVariantList& values) {
  for (int i = 0; i < values.size(); ++i)
    if (!Bind(i + 1, values[i])) return false;
  return Ok();
}

bool DbSQLite::Statement::Next() {
  if (!Ok()) return false;
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) Failed(rc);
  return false;
}

bool DbSQLite::Statement::Execute() {
  if (!Ok()) return false;
  int rc;
  do {
    rc = sqlite3_step(st_);
  } while (rc == SQLITE_ROW);
  if (rc != SQLITE_DONE) {
    Failed(rc);
    sqlite3_reset(st_);
    if (!sqlite3_stmt_readonly(st_)) {
      ++db_.scrittureFallite_;
      db_.RipristinaDopoErrore();
    }
    return false;
  }
  sqlite3_reset(st_);
  ++db_.riusciti_;
  return true;
}

void DbSQLite::Statement::Reset() {
  if (!st_) return;
  sqlite3_reset(st_);
  failed_ = false;
}

int DbSQLite::Statement::ColumnCount() const { return st_ ? sqlite3_column_count(st_) : 0; }

QString DbSQLite::Statement::ColumnName(int column) const {
  return st_ ? QString::fromUtf8(sqlite3_column_name(st_, column)) : QString();
}

QVariant DbSQLite::Statement::Value(int column) const { return ColumnValue(st_, column); }

qint64 DbSQLite::Statement::Integer(int column) const { return sqlite3_column_int64(st_, column); }

std::optional<RecordSet> DbSQLite::Statement::ReadAll() {
  if (!Ok()) return std::nullopt;
  const int cols = ColumnCount();
  QStringList names;
  names.reserve(cols);
  for (int c = 0; c < cols; ++c) names.append(ColumnName(c));
  // Numbers, NULLs and texts go straight in, with no QVariant made for each:
  // a result can hold hundreds of thousands of them.
  RecordValues values;
  while (Next()) {
    for (int c = 0; c < cols; ++c) {
      switch (sqlite3_column_type(st_, c)) {
        case SQLITE_INTEGER:
          values.AddInteger(sqlite3_column_int64(st_, c));
          break;
        case SQLITE_FLOAT:
          values.AddReal(sqlite3_column_double(st_, c));
          break;
        case SQLITE_NULL:
          values.AddNull();
          break;
        case SQLITE_TEXT: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
          values.AddText(text ? text : "", sqlite3_column_bytes(st_, c));
          break;
        }
        default:  // bytes
          values.AddOther(ColumnValue(st_, c));
      }
    }
  }
  if (failed_) return std::nullopt;
  ++db_.riusciti_;
  return RecordSet(std::move(names), std::move(values));
}

void DbSQLite::Commit() {
  if (!db_) return;
  // Nothing to commit: leave the error state of the statement before alone.
  if (txDepth_ > 0 || sqlite3_get_autocommit(db_)) return;
  ClearError();
  if (!ExecSimple("COMMIT")) {
    ++scrittureFallite_;
    RipristinaDopoErrore();
  }
}

void DbSQLite::Rollback() {
  if (!db_ || sqlite3_get_autocommit(db_)) return;
  ClearError();
  ExecSimple("ROLLBACK");
  txDepth_ = 0;
  FineTransazione();
}

bool DbSQLite::BeginTransaction() {
  ClearError();
  if (!db_) {
    SetError(SQLITE_MISUSE, "database not connected");
    return false;
  }
  const bool ok = txDepth_ == 0
                      ? ExecSimple("BEGIN IMMEDIATE")
                      : ExecSimple(QByteArray("SAVEPOINT q_sp_" + QByteArray::number(txDepth_)).constData());
  if (ok) ++txDepth_;
  // A write that cannot begin (the file held by another program) is one
  // that failed.
  else if (txDepth_ == 0) ++scrittureFallite_;
  return ok;
}

bool DbSQLite::BeginTransactionLibero(bool lettureLibere) {
  if (!db_ || txDepth_ > 0) return BeginTransaction();
  ClearError();
  // (A write not begun for another program's hold waits for its end: it is
  // no write that failed.)
  auto rifiutata = [this] {
    SetError(SQLITE_BUSY, QStringLiteral("database is locked"));
    presaAltrui_ = true;
    return false;
  };
  // The file held whole from the beginning: nothing waits at the commit
  // (or, with lettureLibere, held as a write under way, its end waiting for
  // another program's reading of a moment only). The handle's own wait is
  // for this program's own connections (which the look does not see); a
  // lock another program took since the look ends the begin at its first
  // wait (BusyWait), whatever the lock SQLite has taken meanwhile, which it
  // gives back at once. Looked at again then: a reading of a moment (a third
  // program reading in a loop) is over and the begin is made again; a hold
  // that lasts refuses the write.
  for (int volta = 1;; ++volta) {
    if (TenutoDurevolmenteDaAltri(DatabaseFile)) return rifiutata();
    tolleranzaAltri_ = 0;
    presaVista_ = false;
    ApplyWaits();
    const bool ok = ExecSimple(lettureLibere ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE");
    tolleranzaAltri_ = ok && lettureLibere ? kAttesaLettureAltruiMs : -1;
    ApplyWaits();
    if (ok) {
      ++txDepth_;
      return true;
    }
    if (!presaVista_ || (ErrorCode & 0xff) != SQLITE_BUSY) break;
    if (volta == 3) return rifiutata();
    ClearError();
  }
  ++scrittureFallite_;
  return false;
}

void DbSQLite::FineTransazione() {
  if (tolleranzaAltri_ < 0) return;
  tolleranzaAltri_ = -1;
  ApplyWaits();
}

bool DbSQLite::CommitTransaction() {
  if (!db_ || txDepth_ == 0) return false;
  // Keep the caller's error state when the commit itself succeeds.
  const bool err = Error;
  const int code = ErrorCode;
  const QString msg = ErrorMessage;
  bool ok;
  if (txDepth_ == 1) {
    presaVista_ = false;
    ok = ExecSimple("COMMIT");
    if (!ok && presaVista_ && (ErrorCode & 0xff) == SQLITE_BUSY) {
      // Another program's reading that lasts: given up, nothing written once
      // the owner rolls it back; made again once the file is free.
      presaAltrui_ = true;
    } else if (!ok) {
      ++scrittureFallite_;
      RipristinaDopoErrore();
    }
  } else {
    ok = ExecSimple(QByteArray("RELEASE q_sp_" + QByteArray::number(txDepth_ - 1)).constData());
  }
  if (ok) {
    if (--txDepth_ == 0) FineTransazione();
    Error = err;
    ErrorCode = code;
    ErrorMessage = msg;
  }
  return ok;
}

void DbSQLite::RollbackTransaction() {
  if (!db_ || txDepth_ == 0) return;
  const bool err = Error;
  const int code = ErrorCode;
  const QString msg = ErrorMessage;
  bool annullata = true;
  if (txDepth_ == 1) {
    if (!sqlite3_get_autocommit(db_)) annullata = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
  } else {
    const QByteArray n = QByteArray::number(txDepth_ - 1);
    sqlite3_exec(db_, QByteArray("ROLLBACK TO q_sp_" + n).constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db_, QByteArray("RELEASE q_sp_" + n).constData(), nullptr, nullptr, nullptr);
  }
  if (--txDepth_ == 0) FineTransazione();
  // The failure that caused the rollback stays reported.
  Error = err;
  ErrorCode = code;
  ErrorMessage = msg;
  // A rollback the disk refused leaves the journal as a failed write does.
  if (!annullata) RipristinaDopoErrore(true);
}

void DbSQLite::SetBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  ApplyWaits();
}

namespace {

// The open handles that have a stop flag, by their connection: what
// Interrompi reaches. Guarded by its mutex, which a handle takes before its
// connection closes.
struct Interrompibili {
  std::mutex m;
  std::vector<std::pair<const std::atomic<bool>*, sqlite3*>> aperti;
};
Interrompibili& Registro() {
  static Interrompibili* r = new Interrompibili;  // never destroyed: threads left at the end still reach it
  return *r;
}

}  // namespace

void DbSQLite::RegistraInterruzione(bool aperto) {
  Interrompibili& r = Registro();
  std::lock_guard<std::mutex> lock(r.m);
  std::erase_if(r.aperti, [this](const auto& voce) { return voce.second == db_; });
  if (aperto && db_ && bandiera_) r.aperti.emplace_back(bandiera_, db_);
}

void DbSQLite::Interrompi(const std::atomic<bool>* stop) {
  if (!stop) return;
  Interrompibili& r = Registro();
  std::lock_guard<std::mutex> lock(r.m);
  for (const auto& [bandiera, db] : r.aperti)
    if (bandiera == stop) sqlite3_interrupt(db);
}

void DbSQLite::SetStopFlag(const std::atomic<bool>* stop) {
  if (!stop) {
    SetStopCheck({});
    return;
  }
  SetStopCheck([stop] { return stop->load(); });
  bandiera_ = stop;
  RegistraInterruzione(true);
}

void DbSQLite::SetStopCheck(std::function<bool()> fermato) {
  fermato_ = std::move(fermato);
  if (bandiera_) {
    RegistraInterruzione(false);
    bandiera_ = nullptr;
  }
  ApplyWaits();
}

void DbSQLite::SetStopSteps(int steps) {
  passiStop_ = std::max(1, steps);
  ApplyWaits();
}

void DbSQLite::SetBusyBudget(int milliseconds) {
  busyBudgetLeftMs_ = milliseconds < 0 ? -1 : milliseconds;
  ApplyWaits();
}

void DbSQLite::ApplyWaits() {
  if (!db_) return;
  if (fermato_)
    sqlite3_progress_handler(
        db_, passiStop_, [](void* self) { return static_cast<DbSQLite*>(self)->fermato_() ? 1 : 0; }, this);
  else
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  if (fermato_ || busyBudgetLeftMs_ >= 0 || tolleranzaAltri_ >= 0)
    sqlite3_busy_handler(db_, &DbSQLite::BusyWait, this);
  else
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

namespace {
std::atomic<bool> g_atteseFinite{false};
}  // namespace

void DbSQLite::FinisciAttese() { g_atteseFinite.store(true, std::memory_order_relaxed); }
bool DbSQLite::AtteseFinite() { return g_atteseFinite; }
const std::atomic<bool>* DbSQLite::BandieraFine() { return &g_atteseFinite; }

int DbSQLite::BusyWait(void* p, int count) {
  auto* self = static_cast<DbSQLite*>(p);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) self->busySince_ = now;
  // The program's end first: said, whatever else would have stopped it.
  if (g_atteseFinite.load(std::memory_order_relaxed)) {
    if (!self->Silenzioso)
      Log::Write(QStringLiteral("DbSQLite - attesa del file usato da un altro programma abbandonata, il programma si "
                                "chiude: ") +
                 self->DatabaseFile);
    return 0;
  }
  if (self->fermato_ && self->fermato_()) return 0;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - self->busySince_).count();
  // A write that must not wait beside another program: given up when the
  // lock it waits for is another program's, at once or once a reading of a
  // moment would have ended.
  if (self->tolleranzaAltri_ >= 0 && TenutoDaAltri(PresaDiAltri(self->DatabaseFile))) {
    if (waited >= self->tolleranzaAltri_) {
      self->presaVista_ = true;
      return 0;
    }
    sqlite3_sleep(1);
    return 1;
  }
  if (waited >= self->busyTimeoutMs_) return 0;
  // Short sleeps, so that a stop request is seen within a few milliseconds.
  int sleep = static_cast<int>(std::min<long long>(10, self->busyTimeoutMs_ - waited));
  if (self->busyBudgetLeftMs_ >= 0) {
    // Every sleep is taken from the budget: once it is spent, no wait more.
    if (self->busyBudgetLeftMs_ == 0) return 0;
    sleep = std::min(sleep, self->busyBudgetLeftMs_);
    self->busyBudgetLeftMs_ -= sleep;
  }
  sqlite3_sleep(sleep);
  return 1;
}

DbSQLite& DbSQLite::Unconnected() {
  thread_local DbSQLite unconnected;
  return unconnected;
}

qint64 DbSQLite::LastRowID() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

qint64 DbSQLite::Changes() const { return db_ ? sqlite3_changes64(db_) : 0; }
