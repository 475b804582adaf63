#pragma once
// The program's database handle: one SQLite file, its connection and the
// error state of the last operation (Error, ErrorCode, ErrorMessage).

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "RecordSet.h"

struct sqlite3;
struct sqlite3_stmt;

class DbSQLite {
 public:
  DbSQLite() = default;
  explicit DbSQLite(QString file) : DatabaseFile(std::move(file)) {}
  ~DbSQLite();
  DbSQLite(const DbSQLite&) = delete;
  DbSQLite& operator=(const DbSQLite&) = delete;

  // Paths and version text the main window fills while it opens the files.
  QString pathDb;
  QString currVersionDB;
  QString pathDbUser;

  // The file the handle opens.
  QString DatabaseFile;
  // An opening that fails is not written to the debug log (a probe asked
  // again and again); the error state says why all the same.
  bool Silenzioso = false;

  // Error state of the last operation.
  bool Error = false;
  int ErrorCode = 0;
  QString ErrorMessage;

  // True when the last operation was a write that failed and what it had
  // already put into the file could not be taken out again: the file is not
  // as it was before, and its rollback journal ("<file>-journal") lies beside
  // it for SQLite to finish the rollback at the file's next reading. Part of
  // the error state (cleared with it).
  bool RipristinoIncompleto() const { return ripristinoIncompleto_; }
  // True when the last write was not begun because another program holds
  // the file, or, begun with lettureLibere, could not end without waiting
  // beside another program's reading (BeginTransactionLibero): nothing was
  // written (once its owner has rolled it back), nothing waited, and the
  // same write can be made once the file is free. Part of the error state
  // (cleared with it).
  bool NonIniziataPerPresa() const { return presaAltrui_; }
  // The rollback journal of DatabaseFile: "<file>-journal".
  QString FileGiornale() const { return DatabaseFile + QStringLiteral("-journal"); }

  // Opens DatabaseFile for reading and writing. A missing file is never
  // created: the open fails and the error state says why.
  bool Connect();
  // Connect(), but a first read kept off by another program's lock leaves
  // the handle open all the same: its statements then wait, or fail, as they
  // do on any file another program holds. For a handle that must stay on its
  // file, as the window's archive handle opened again after a swap that
  // another program's hold kept from happening.
  bool ConnectAncheSeTenuto();
  // Opens DatabaseFile as Connect does, for one thread alone (a worker's own
  // connection, used by no other thread while it is open): SQLite then takes
  // no lock around each call, which a loop over millions of rows feels. With
  // queryOnly, the connection refuses every write (SQLite's query_only) from
  // before the opening's first read of the file.
  bool ConnectForWorker(bool queryOnly = false);
  // Opens DatabaseFile, creating an empty database when it is missing.
  bool CreateDatabaseFile();
  void Close();
  bool IsConnected() const { return db_ != nullptr; }
  // Takes over the connection `altro` opened (Connect: for any thread) and
  // read: this handle is connected to it from now on, with its own waits and
  // stop, and `altro` is left unconnected. For a connection made and read on
  // a thread of its own, so that the handle's thread does not read the file
  // again. False, this handle left unconnected, when `altro` is not connected.
  bool Adotta(DbSQLite& altro);
  // The writes on this handle that failed since it was made (a statement
  // that writes, the beginning or the end of a transaction), whatever
  // connection it had then; a write not begun for another program's hold
  // (NonIniziataPerPresa), which is to wait for its end, is none.
  qint64 ScrittureFallite() const { return scrittureFallite_; }
  // The statements on this handle that ran to their end since it was made:
  // the file could be read (or written) then.
  qint64 Riusciti() const { return riusciti_; }
  // True when the open file can only be read (SQLite opens a file it may not
  // write that way): every write on it fails.
  bool ReadOnly() const;
  // Whether this thread may write the database file at `file` and the files
  // SQLite makes beside it (asked with the thread's effective identity and
  // capabilities, not the real ones access() would take): what a write would
  // meet.
  enum class Permesso { Scrittura, FileSoloLettura, CartellaSoloLettura };
  static Permesso PermessoDiScrittura(const QString& file);

  // What other programs hold of the database `file` at this moment, as
  // SQLite's locks on it say, asked without taking any lock and without
  // reading the file (a look that keeps no one from reading or writing it):
  // nothing; a reading (the file can be read and a write begun, not ended);
  // a write under way (it can still be read); or the file whole, or a write
  // ending (not even read). This process's own connections are not counted.
  // Sconosciuta when the locks say nothing sure: the file cannot be opened,
  // or it keeps its journal as a write-ahead log, whose readers never keep a
  // write from ending (SQLite itself is then to be asked). Any thread.
  enum class Presa { Nessuna, Lettura, Scrittura, Esclusiva, Sconosciuta };
  static Presa PresaDiAltri(const QString& file);
  // The same for a hold that lasts: while PresaDiAltri says another program
  // holds the file, it is looked at again every 2 ms, for at most
  // kAttesaLettureAltruiMs; Nessuna as soon as a look finds it free (a
  // reading of a moment, a third program's in a loop say, is over), else
  // what the last look found. At once when the first look finds it free.
  static Presa PresaDurevoleDiAltri(const QString& file);
  // Whether that hold that lasts is any hold at all.
  static bool TenutoDurevolmenteDaAltri(const QString& file);
  // Whether `fd` is the descriptor these looks keep open on a file: it reads
  // and writes nothing, and is no handle that would go on with an old file.
  static bool DescrittoreDiSguardo(int fd);

  // One statement prepared once and run as often as needed, its values bound
  // to the "?" placeholders (counted from 1). Every failure (prepare, bind,
  // step) sets the handle's error state; a statement whose prepare or a bind
  // failed runs no more until Reset(). A value bound stays bound after a run.
  // The text is one statement: one followed by anything but white space, ";"
  // and comments fails to prepare (logged), since what follows would never run.
  class Statement {
   public:
    Statement(DbSQLite& db, const QString& sql);
    Statement(DbSQLite& db, const QByteArray& utf8Sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepared, and no bind failed since the last reset.
    bool Ok() const { return st_ != nullptr && !failed_; }

    bool Bind(int index, const QVariant& value);
    bool Bind(int index, qint64 value);
    // Binds `count` integers to the placeholders from `first` on.
    bool BindIntegers(int first, const qint64* values, int count);
    // UTF-8 text.
    bool BindText(int index, const QByteArray& utf8);
    // Binds the values to the placeholders 1, 2, ... in order.
    bool BindAll(const QVariantList& values);

    // The next row of a query: true with a row to read; false at the end or on
    // a failure (the handle's Error tells which).
    bool Next();
    // Runs the statement to its end (rows are skipped) and resets it for the
    // next values; false (error state set) on failure.
    bool Execute();
    // Back to before the first step, so it can run again; bindings stay.
    void Reset();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    // Values of the current row's columns (0-based).
    QVariant Value(int column) const;
    qint64 Integer(int column) const;
    // Every remaining row, as a record set on its first row; nullopt on failure.
    std::optional<RecordSet> ReadAll();

   private:
    void Prepare(const QByteArray& sql);
    bool Failed(int rc);

    DbSQLite& db_;
    sqlite3_stmt* st_ = nullptr;
    bool failed_ = false;
  };

  // Runs every statement of the text, in order; stops at the first failure.
  void SQLExecute(const QString& sql);
  // Runs one statement with its values bound to the "?" placeholders; a text
  // of several statements is refused (see Statement) and runs none of them.
  void SQLExecute(const QString& sql, const QVariantList& params);
  // Runs a query, one statement as for Statement; nullopt when it fails (the
  // error state says why), also when a value cannot be bound.
  std::optional<RecordSet> SQLSelect(const QString& sql);
  // The cursor kind makes no difference: results are always materialised.
  std::optional<RecordSet> SQLSelect(const QString& sql, bool fastForwardCursor) { (void)fastForwardCursor; return SQLSelect(sql); }
  std::optional<RecordSet> SQLSelect(const QString& sql, const QVariantList& params);

  // Makes the preceding writes durable. With no transaction open it does
  // nothing and leaves the error state of the statement before it; inside a
  // transaction opened with BeginTransaction it also does nothing, since that
  // transaction belongs to its caller.
  void Commit();
  void Rollback();

  // A transaction owned by the caller. Nested calls become savepoints.
  bool BeginTransaction();
  // BeginTransaction for a write that must keep no other program from the
  // file: begun only while no other program holds any lock on it
  // (PresaDiAltri), and then with the file held whole at once (BEGIN
  // EXCLUSIVE), so that nothing waits at its commit: no lock is left waiting
  // beside another program's reading (which would keep a third one from
  // reading the file, and the reader from writing it), and no journal is
  // made. Refused at once with the error state of a lock held (SQLITE_BUSY)
  // and NonIniziataPerPresa() when another program holds the file, also
  // when it takes the file between the look and the begin: the begin then
  // gives up at its first wait, never waiting beside it. The handle's own
  // wait is left for this program's own connections, which the look does
  // not see. Nested: a savepoint, as BeginTransaction.
  //
  // With lettureLibere (a write of seconds, on a worker's connection: a save
  // of millions of columns), the file is not held whole from the beginning
  // but as a write under way (BEGIN IMMEDIATE), so that this program's
  // window and other programs go on reading it meanwhile; when the write
  // must hold it whole (its end, or SQLite writing the file before it when
  // its cache is full), a lock another program holds is waited for only as
  // long as a reading of a moment takes (kAttesaLettureAltruiMs), never
  // beside a reading that lasts: the end then fails with the error state of
  // a lock held and NonIniziataPerPresa(), the caller rolls the transaction
  // back, and nothing is written.
  bool BeginTransactionLibero(bool lettureLibere = false);
  static constexpr int kAttesaLettureAltruiMs = 50;
  bool CommitTransaction();
  void RollbackTransaction();
  int TransactionDepth() const { return txDepth_; }

  // How long a statement waits for another connection's lock before it fails.
  // 10 s from the opening on, unless a wait was set before the opening: a
  // handle keeps the wait it was given across its openings (the window's
  // handle on the user database waits briefly from its first statement on).
  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return busyTimeoutMs_; }
  // At most `milliseconds` of waiting for other connections' locks in all,
  // from now on, over every statement on the handle and its opening (each
  // still waits at most BusyTimeout()): a run of several writes then gives up
  // within one budget, not one wait per write. Negative: no such budget (the
  // default). Only the thread that uses the handle calls it.
  void SetBusyBudget(int milliseconds);
  // What is left of the budget, in milliseconds; -1 without one.
  int BusyBudgetLeft() const { return busyBudgetLeftMs_; }
  // While *stop is true, a statement that runs on this handle ends at once
  // (with an "interrupted" error), and so does a wait for another
  // connection's lock; nullptr removes the check. The flag must outlive its
  // use here.
  void SetStopFlag(const std::atomic<bool>* stop);
  // The same with a question asked instead of a flag read (a job's stop
  // request); an empty function removes the check.
  void SetStopCheck(std::function<bool()> fermato);
  // Ends at once, from any thread, what every open handle whose stop flag is
  // `stop` runs (SetStopFlag; the caller sets the flag first): also SQLite's
  // check of a whole file, which runs as one step that no stop check is asked
  // in. A handle that opens afterwards meets the flag at its first
  // statement. (The first reading of a file whose last write did not end
  // rolls it back before anything can end it.)
  static void Interrompi(const std::atomic<bool>* stop);
  // How many of SQLite's steps a statement takes between two looks at the
  // stop (1000 unless set): 1 for a handle whose single statement must not
  // begin once it is stopped.
  void SetStopSteps(int steps);

  // The program is ending (asked from outside, a signal): from now on no
  // handle with a stop or a budget waits any more for another connection's
  // lock, in any thread; the statement that waited fails as for a lock held
  // (its transaction, if any, is rolled back by its owner: nothing is
  // written). What a handle is writing under its own lock goes on.
  // Safe to call from a signal handler.
  static void FinisciAttese();
  static bool AtteseFinite();
  // The flag FinisciAttese sets, for a handle's stop flag (SetStopFlag): the
  // statements of a wait that no close can end (the window's thread held by
  // it) end when the program is asked to end.
  static const std::atomic<bool>* BandieraFine();

  // A handle that is never connected: every statement on it fails with
  // "database not connected". One per thread.
  static DbSQLite& Unconnected();

  qint64 LastRowID() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  qint64 Changes() const;

  // SQLite's own check of the open file (its b-trees, pages and records;
  // indexes are not compared with their tables). Damaged also when the check
  // cannot read the file for damage; Unknown when it fails for another reason
  // (not connected, busy, out of memory). *detail receives the first problem
  // found or the error.
  enum class Integrity { Intact, Damaged, Unknown };
  Integrity CheckIntegrity(QString* detail = nullptr);
  // True when the last error says the file is damaged or is no database.
  bool ErrorIsDamage() const;

  sqlite3* Handle() const { return db_; }

 private:
  // `leggi`: the file's first read tells, at the opening, a file that is no
  // database.
  bool Open(int flags, bool queryOnly = false, bool leggi = true);
  void ClearError();
  void SetErrorFromDb(int rc);
  void SetError(int code, const QString& message);
  bool ExecSimple(const char* sql);
  // After a failed write, once its statement is done with: a write that
  // failed for the disk (full, or an input/output error) leaves SQLite's
  // transaction ended but not undone, the file grown with its half-written
  // pages and its journal beside it, until some connection next reads the
  // file. That reading is done here and now, so that the file is as it was
  // before the failure when the failure is told; RipristinoIncompleto() says
  // when it could not be. The error state of the failure is kept. With
  // rollbackFallito, after a ROLLBACK that failed, whatever the failure was.
  void RipristinaDopoErrore(bool rollbackFallito = false);
  bool GiornaleCaldo() const;

  // The waits for a lock as set: SQLite's own timed wait, or, with a stop
  // check or a budget, a wait of this handle's that also ends on a stop
  // request or when the budget is spent.
  void ApplyWaits();
  static int BusyWait(void* self, int count);

  sqlite3* db_ = nullptr;
  int txDepth_ = 0;
  qint64 scrittureFallite_ = 0;
  qint64 riusciti_ = 0;
  bool ripristinoIncompleto_ = false;
  // NonIniziataPerPresa.
  bool presaAltrui_ = false;
  // While a transaction of BeginTransactionLibero begins (0), or, begun
  // with lettureLibere, lasts (kAttesaLettureAltruiMs): a wait for a lock
  // looks at the file's locks and gives up on another program's after so
  // many milliseconds (presaVista_ then says so); -1: no such look.
  int tolleranzaAltri_ = -1;
  bool presaVista_ = false;
  // The transaction has ended: waits as set again.
  void FineTransazione();
  int busyTimeoutMs_ = 0;
  int busyBudgetLeftMs_ = -1;
  std::function<bool()> fermato_;
  // The flag of SetStopFlag, for Interrompi.
  const std::atomic<bool>* bandiera_ = nullptr;
  int passiStop_ = 1000;
  void RegistraInterruzione(bool aperto);
  std::chrono::steady_clock::time_point busySince_{};
};
