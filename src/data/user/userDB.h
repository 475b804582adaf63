#pragma once
// The user database "UserData.s3db": saved systems and their columns, user
// algorithms and their rules, the printer calibration and the version row.
//
// Every function runs on the module handle uDB() unless it is given a handle
// of its own as its last argument (a DbRef). Readers of record sets give std::nullopt
// both on a failed query and when nothing is found; failures go to the debug
// log as "<code> - <message>". Every value reaches SQL as a bound parameter.
//
// Writes that belong together (a system with its columns, the delete of a
// system or of an algorithm with its rows, a rule move) run in one
// transaction: all of it or nothing, and the result says which.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DbSQLite.h"
#include "RecordSet.h"
#include "Sql.h"
#include "data/user/AL01_ALGORITMI.h"
#include "data/user/AL02_REGOLE.h"
#include "data/user/ClsColonna.h"
#include "data/user/IM01_IMP_STAMPANTE.h"
#include "data/user/SS01_SISTEMI.h"
#include "data/user/SS02_COLONNE.h"

namespace userDB {

// ---- its name in messages -------------------------------------------------------

// The user database as every message to the player names it, by what it
// holds, without its article: "il " + NomeFile(), "nel " + NomeFile().
inline QString NomeFile() {
  return QStringLiteral("file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa");
}

// ---- module handle -----------------------------------------------------------

// The user-database handle the main window opened; nullptr before that.
DbSQLite* uDB();
// Makes db the module handle (owned by the caller); nullptr clears it.
void SetUDB(DbSQLite* db);
// The module handle, creating one owned by the module when none is set.
DbSQLite& EnsureUDB();
// The handle a DbRef (Sql.h) stands for: the one given, else uDB(); with
// neither, an unconnected stand-in whose every statement fails.
DbSQLite& Resolve(DbRef ref = {});

// ---- short waits on the user-interface thread ------------------------------------

// How long a statement of the window's thread waits for a lock that another
// connection holds (another program, or a save or a delete of this one on its
// worker) before it gives up: the module handle the start opens waits so
// long from its first statement on (DbSQLite keeps it across its openings),
// so that no read nor write of a page holds the window more than 100 ms with
// the page's own work. Workers, on connections of their own, wait longer.
inline constexpr int kAttesaBreveMs = 80;

// While it lives, a statement on the handle waits at most `ms` for another
// connection's lock, whatever the handle's own wait (a handle a test or a
// tool opened waits 10 s). The handle's own wait comes back when it ends.
class AttesaBreve {
 public:
  explicit AttesaBreve(DbRef ref = {}, int ms = kAttesaBreveMs);
  ~AttesaBreve();
  AttesaBreve(const AttesaBreve&) = delete;
  AttesaBreve& operator=(const AttesaBreve&) = delete;

 private:
  DbSQLite& h_;
  int prima_;
};

// Whether the handle's last failure was a lock held by another connection;
// for the module handle, also while its opening waits for the file another
// program held at the start (InAttesa).
bool Occupato(DbRef ref = {});
// Whether the handle's last statement failed (a reader that gives nullopt
// both for no row and for a failure is told apart by it).
bool UltimaLetturaFallita(DbRef ref = {});

// The opening of the user database as its owner (avvio::FileUtente) tells
// it, through the coordination (ImpostaCoordinamento): whether the module
// handle is left closed while the opening waits (for another program's hold,
// or for SQLite's check of the file), and a journal that cannot be rolled
// back. Without an owner, none of them.
struct StatoApertura {
  bool inAttesa = false;
  // The opening waits not for another program but for SQLite's check of the
  // file and the opening after it, which run off the window's thread.
  bool inControllo = false;
  // Why a journal beside the file cannot be rolled back, and what to do
  // (avvio::GiornaleBloccato's reason); empty while none.
  QString giornaleBloccato;
};
// The module handle is left closed while its opening waits: for the file
// another program held (at the start, or when the check ended), or for
// SQLite's check of it (InControllo). For the window's thread.
bool InAttesa();
// The opening waits (InAttesa) not for another program but for SQLite's
// check of the file, which runs off the window's thread (after the window
// shows, avvio::RimandaDatabaseUtente; or once another program let it go):
// nothing is read nor written meanwhile, the commands wait for the opening
// (ConDatabaseAperto), and Occupato() is false. For the window's thread.
bool InControllo();

// What the hold watcher asks, on a thread of its own, of the user database
// `file` that another program held: whether another program still keeps it
// from being read (`perScrittura`: from being written to the end, which any
// hold of another's does, a reading's too). Asked without a wait for a lock
// (a hold that lasts: a reading of a moment is none) and without a line in
// the debug log, from SQLite's locks on the file without taking one
// (DbSQLite::PresaDurevoleDiAltri): the look keeps no other program from
// reading the file, nor its holder from writing it. Only a journal left
// beside a file no one holds is read, to roll it back (as is a file kept as
// a write-ahead log, whose locks say nothing sure). `ferma` ends it at once. Never on the window's thread: the first reading of
// a file whose last write did not end rolls it back, in a time that grows
// with what that write had changed.
bool TenutoDaAltri(const QString& file, bool perScrittura, const std::atomic<bool>* ferma = nullptr);
inline constexpr int kRiprovaMs = 1000;

// Runs a page's command that reads or writes the user database once nothing
// of the program's own keeps it from working: at once when the file is open
// and free of the program's own readings; after the opening that waits for
// SQLite's check of the file (the start's, and through a hold met as it
// ends), and after a reading of the program's own under way (a system's
// columns), so that no command is refused for a cause that is gone, nor for
// the program's own work. A command that names a write (`scrittura`) looks
// at the file first: while another program holds it (for reading too, the
// file open or still to be opened), it waits for the release (and the
// opening after it), as its page says, and runs then; any other command runs
// at once (a write of it refused for the hold). Commands that wait run in the order given,
// from the event loop, before any reading the program starts itself once the
// file is open; `contesto` gone by then, the command is dropped.
// `scrittura`, for a command that writes what the player made, names it as a
// question says it ("il sistema \"Alfa\""): a close while it waits asks
// first; `chiede`, what such a command still asks the player before it
// writes ("il nome del nuovo algoritmo"), which the question names too. True
// when the command ran at once. How the waiting is done is the main window's
// (ImpostaCoordinamento); without it, the command runs at once. For the
// window's thread.
bool ConDatabaseAperto(QObject* contesto, std::function<void()> comando, const QString& scrittura = QString(),
                       const QString& chiede = QString());
// A write the player made that changes what its page shows at once (a new
// rule, a rule's delete or move): it does not wait for another program's
// hold (while one lasts it runs at once, and is refused for it, as any
// unnamed command of ConDatabaseAperto), but it is named as a write there:
// while it waits for the program's own causes (the file's check, a reading of
// the program's own, a dialog, the commands given before it), its page and a
// close name it, and an end from outside makes it, or says it at the next
// start. True when it ran at once. For the window's thread.
bool ScritturaSenzaAttesaDelRilascio(QObject* contesto, std::function<void()> comando, const QString& scrittura);
// Whether another program holds the user database now, for reading too,
// and keeps it (DbSQLite::PresaDurevoleDiAltri: a reading of a moment is no
// hold), asked without a lock or a reading, in at most a few tens of
// milliseconds: a write begun now would be refused (NonIniziataPerPresa). The module
// handle's file unless `file` is given (any thread then). For a command
// that cannot wait, to refuse before it asks the player anything.
bool TenutoDaUnAltro(const QString& file = QString());
// Whether the handle's last write was not begun because another program
// holds the file (DbSQLite::NonIniziataPerPresa): nothing was written and
// nothing waited; the same write can be made once the file is free.
bool NonIniziataPerPresa(DbRef ref = {});
// A write the player made (named as ConDatabaseAperto names it) whose begin
// met another program's hold, the other program having taken the file after
// the command looked: it goes back to waiting for the release, ahead of the
// commands given after it, as ConDatabaseAperto's do, and runs then. For the
// window's thread.
void AttendiRilascio(QObject* contesto, std::function<void()> comando, const QString& scrittura);
// A list another program's hold kept from being read, the file open: `comando`
// runs once the file is free (looked at every kRiprovaMs off the window's
// thread), unless `contesto` is gone by then.
void QuandoLibero(QObject* contesto, std::function<void()> comando);
// A page's message on another program's hold that keeps what it shows from
// being read (a list, a system's columns, an algorithm's rules, the print
// settings): said once for one hold (the start's message on it, or the first
// page's, says it for all; a later hold is said again), never over another
// message, and closed once the hold ends, which is looked for from then on
// (the pages then read again what they could not).
void DiPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione);
// A page's reading refused because another program holds the file
// (Occupato, not for the program's own work: "Esegui" under "Applica
// algoritmo", say): said now, as the hold's one message, closed once the
// hold ends; nothing more when the hold is said already (its message, or a
// page's, stands for this one too). Any other refusal, a write's above all,
// is a message of its own that stays until the player closes it
// (mFunz::ShowDialog). For the window's thread.
void DiRifiuto(const QString& titolo, const QString& messaggio, const QString& spiegazione, DbRef ref = {});
// The owner's ways of doing the above, and of telling the opening's state;
// empty functions remove them. Called on the window's thread only.
struct Coordinamento {
  // The last argument: a write that does not wait for another program's
  // release (ScritturaSenzaAttesaDelRilascio).
  std::function<bool(QObject*, std::function<void()>, const QString&, const QString&, bool)> conDatabase;
  std::function<void(QObject*, std::function<void()>)> quandoLibero;
  std::function<void(QObject*, std::function<void()>, const QString&)> attendiRilascio;
  std::function<void(const QString&, const QString&, const QString&)> diPresa;
  std::function<void(const QString&, const QString&, const QString&)> rifiutoPerPresa;
  std::function<StatoApertura()> stato;
  // The layout the opening could not give the file (AggiornamentoMancato),
  // tried again now: true once it is complete.
  std::function<bool()> riprovaAggiornamento;
};
void ImpostaCoordinamento(Coordinamento coordinamento);

// While one of these lives, a write of the program's own is about to start
// or under way on a worker (a save of a system): the readings the program
// starts itself once the file is opened wait for it to end. Taken on the
// window's thread when the work is started, dropped when its end is seen.
std::shared_ptr<void> LavoroDiScrittura();
bool LavoriDiScrittura();
// While one of these lives, a reading of the program's own holds the file
// on a connection of its own (a system's columns, millions of rows taking
// seconds): a command waits for it (ConDatabaseAperto), and a write that
// meets it says so, not another program. LettureProprie() counts those of
// the other threads.
class LetturaPropria {
 public:
  LetturaPropria();
  ~LetturaPropria();
  LetturaPropria(const LetturaPropria&) = delete;
  LetturaPropria& operator=(const LetturaPropria&) = delete;
};
bool LettureProprie();

// Writes the player asked for that did not happen: each failed write of the
// module handle (DbSQLite::ScrittureFallite), and each save or delete on a
// worker, or a command that refused before it wrote, that says so
// (SegnaScritturaNonRiuscita). Only its growth counts: a close that waited
// for the writes stays when it grew meanwhile.
void SegnaScritturaNonRiuscita();
qint64 ScrittureNonRiuscite();
// Writes that waited for the file and that the player gave up when they came
// due (Esc at the name they asked): each named as a question names it ("un
// nuovo algoritmo"), in order. Only its growth counts: a close that waited
// for the writes names them in the debug log as given up. For the window's
// thread.
void SegnaRinuncia(const QString& cosa);
QStringList Rinunce();
// While one of these lives, the write `cosa` waits for the player's answer
// to a prompt of its own (the name of a new algorithm), `scritto` giving what
// they have typed there so far: a program ended from outside meanwhile names
// it among the writes not made, with that name. For the window's thread.
std::shared_ptr<void> RispostaAttesa(const QString& cosa, std::function<QString()> scritto = {});
struct RispostaInAttesa {
  QString cosa;
  QString scritto;
};
QList<RispostaInAttesa> RisposteAttese();

// The readings of the file that got through: each statement of the module
// handle that ran to its end (DbSQLite::Riusciti), and each reading of a
// page's worker on a connection of its own that read what it was to read
// (SegnaLetto, on the window's thread once it is seen). A hold met before
// one of them has ended. For the window's thread.
void SegnaLetto();
qint64 LettureRiuscite();

// A journal lies beside the user database that the program cannot roll back
// (avvio::GiornaleBloccato, StatoApertura): the file is neither read nor
// written, and every refusal says why.
bool GiornaleBloccato();

// The one text that says the user database is held, for every message of
// the pages ("il " + NomeFile() + " è usato da un altro programma:
// ..."); when this program's own save or delete holds it (on its worker),
// says that instead. Lower case, no full stop: it follows "perché".
QString MotivoOccupato();
// Its first part, who holds the file, without what the player is to do
// ("il " + NomeFile() + " è usato da un altro programma"; a reading or a
// write of this program's own under way is said as such): for a message
// whose window reads the file again by itself once it is free.
QString ChiTieneIlFile();
// The text that says the user database is damaged and only read, or, when
// the start could not open it for damage, that it is neither read nor written;
// both say that a copy of it is to be put back.
QString MotivoDanneggiato();
// The text that says the user database is only read because the program
// may not write the file, or the folder that holds it (SegnaSolaLettura).
// Lower case, no full stop.
QString MotivoSolaLettura();
// Why the handle's last statement on the user database failed, for the
// player: MotivoOccupato() for a lock, MotivoDanneggiato() for a write
// refused on a damaged file or any statement on the module's handle left
// closed by one, MotivoSolaLettura() for a write refused on a file marked
// read-only, otherwise motivo::Database. Lower case, no full stop, no
// detail.
QString Motivo(DbRef ref = {});
// SQLite's own words on the failure ("<code> - <message>"), when Motivo()
// says less than they do; empty when it says it whole (a lock, a damaged
// file). For motivo::ConDettaglio, which says them in Italian.
QString Dettaglio(DbRef ref = {});
// Motivo() with its full stop, followed by Dettaglio() (motivo::ConDettaglio):
// what a message ends with.
QString MotivoConDettaglio(DbRef ref = {});
// When the handle's last write failed and SQLite could not take what it had
// written out of the file at once (DbSQLite::RipristinoIncompleto): the
// sentences that say so and what to do, to follow a message's reason;
// empty otherwise. MotivoConDettaglio() ends with them.
QString RipristinoNonFinito(DbRef ref = {});
// Why the handle is not connected, for the player: MotivoOccupato() while
// its opening waits for the file another program held at the start (see
// Occupato), MotivoDanneggiato() when the start could not open it for damage,
// the journal it could not roll back (GiornaleBloccato), why the start could
// not make the file, while it is not there (SegnaNonCreato), else "il " +
// NomeFile() + " non è aperto". Lower case, no full stop.
QString MotivoNonAperto(DbRef ref = {});
// The start could not put the file in the data folder: `perche` is what a
// refusal says of it, after "Causa: " ("il file ... non c'è: ..."); empty:
// it could. For the window's thread.
void SegnaNonCreato(const QString& perche);
// True while a save or a delete of this program writes the user database
// on a connection of its own.
bool ScritturaInCorso();

// ---- schema, version row and start-up upgrade ---------------------------------

// The statements that make a user database at the program's version.
QString SchemaSql();
// Runs the schema on a connected handle (tables that exist are kept) in one
// transaction, begun only while no other program holds the file and never
// waited for (as UpgradeUserDatabase). False, with the log line, when it
// fails.
bool CreateUserDatabase(DbSQLite& db);

// The number of a version text: the first "." removed, the rest read as a
// decimal number (0 when it holds none) and truncated: "2.48" -> 248, "" -> 0.
qint64 NumeroVersione(const QString& versione);

// The tables that hold the user's data: saved systems, their columns,
// algorithms, their rules and the printer calibration.
const QStringList& TabelleUtente();
// How many of them the connected database holds (-1 when it cannot be read).
int TabelleUtentePresenti(DbSQLite& db);

// The tables and views of the connected database that are not the program's
// (neither its user tables nor IM00_SETTINGS nor SQLite's own), by name;
// nullopt when the list cannot be read. A file without any of the program's
// tables that holds one of these belongs to someone else.
std::optional<QStringList> TabelleEstranee(DbSQLite& db);

// What the start-up's check found of the user database it opened: true when
// SQLite found it damaged. Rows read from it may then be missing or cut
// short, so a page never shows them as whole (a system's column grid) while
// it is set. The start-up sets it at every opening.
//
// A damaged file is only read: while it is marked, every connection of the
// program's to it refuses writes (SQLite's query_only: a write fails as on a
// read-only file, and Motivo() says why), the module handle from the marking
// on, the workers' connections from their opening (ConnessioneDelLavoro).
// Marked while the module handle is not connected (SQLite could not open the
// file for damage), the file is neither read nor written, and the texts of
// the refusals say so (MotivoDanneggiato).
bool Danneggiato();
void SegnaDanneggiato(bool danneggiato);
// Whether a connection to `file` must refuse writes: it is the user
// database marked damaged or read-only.
bool SoloLettura(const QString& file);

// What the start found of the program's permission to write the user
// database: none for the file itself, or none for the folder that holds it
// (where SQLite makes its journal beside the file at every write). Such a
// file is only read: while it is marked, every connection of the program's
// to it refuses writes (query_only), as for a damaged one, and the refusals
// say why (MotivoSolaLettura). The start sets it at every opening.
enum class SolaLettura { No, File, Cartella };
SolaLettura InSolaLettura();
void SegnaSolaLettura(SolaLettura perche);
// Whether this thread may write `file` and make files beside it, as the
// system answers for its effective identity and capabilities (a file system
// mounted read-only included): the file first, then its folder.
SolaLettura PermessoDiScrittura(const QString& file);
// Why no write can reach the user database, known before one is tried: the
// module handle not connected (MotivoNonAperto; not while the opening waits
// for the file another program held, which may be free by now), the file
// damaged (MotivoDanneggiato) or only to be read (MotivoSolaLettura), or the
// program's layout not yet given to it (AggiornamentoMancato, tried again
// first). Empty when a write may be tried. Lower case, no full stop. A
// command asks it before it asks the player anything.
QString MotivoNonScrivibile();
// The tables or columns of the program's layout that the opening could not
// give the file for a cause of the disk or of the file (a full disk, not
// another program's hold): why, as a refusal says it ("il " + NomeFile() +
// " non è ancora aggiornato ...: libera spazio sul disco e riprova"); empty
// while the layout is complete. Marked by the opening, cleared once the
// layout, tried again, is complete.
void SegnaAggiornamentoMancato(const QString& motivo);
QString AggiornamentoMancato();

// How long a worker's write (a save, a delete) waits for another
// connection's lock before it gives up and says why: the window goes on
// meanwhile, and the job's stop ends the wait.
inline constexpr int kAttesaLavoroMs = 3000;

// The connection of a worker to the user database `file`, opened on the
// worker itself and used by that thread alone. Before the opening reads the
// file: another connection's lock is waited for at most `attesaMs` (the
// opening's wait included), `ferma` (the job's stop, when given) ends that
// wait and any statement at once, and a file marked damaged is only read
// (query_only). Never null: one that could not open is not connected, and
// its error state says why (Occupato, Motivo; logged).
std::unique_ptr<DbSQLite> ConnessioneDelLavoro(const QString& file, int attesaMs,
                                               const std::atomic<bool>* ferma = nullptr);

// True when the database holds a table of that name (trimmed, letter case kept).
bool ChekIfTableExists(const QString& name, DbRef ref = {});
// IM00_VERSION of row 1; empty text when the table or the row is missing.
QString GetDatabaseVersion(DbRef ref = {});
// Writes ver (trimmed) into row 1 of IM00_SETTINGS; false on failure, logged as
// "userDB.AggiornaVersioneDatabase - ErrorCode: <code> - ErrorMessage: <message>".
bool AggiornaVersioneDatabase(const QString& ver, DbRef ref = {});

// The columns of a table of the user database (one of TabelleUtente) but its
// key, by name in capitals, each with its declaration as the schema gives it
// (type, null, default), in the schema's order.
const std::vector<std::pair<QString, QString>>& ColonneDelloSchema(const QString& tabella);

// The columns of SS01_SISTEMI that older user databases lack, with their
// declarations, in the order the upgrade adds them.
struct ColonnaAggiunta {
  const char* Nome;
  const char* Dichiarazione;
};
const std::vector<ColonnaAggiunta>& ColonneAggiunteSS01();

// Every column the program writes into SS01_SISTEMI (all but its key), in the
// order of the insert.
const QStringList& ColonneScritteSS01();

// Start-up upgrade of an opened user database: creates IM00_SETTINGS at "1.00"
// when it is missing, adds to SS01_SISTEMI every column the program writes
// that the table lacks (ColonneScritteSS01, declared as the schema declares
// it; those of ColonneAggiunteSS01 in their order) and to the other tables
// but SS02_COLONNE and AL02_REGOLE every column of the schema
// (ColonneDelloSchema: all the program reads) that they lack, and, when the
// stored version is older than the program's, writes the program's version:
// all in one transaction, begun only while no other program holds the file,
// which it then holds whole (DbSQLite::BeginTransactionLibero). Held by another
// program, even for reading, the file is neither written nor locked: false,
// with the error state of a lock held (Occupato), to be tried again later.
// SS02_COLONNE and AL02_REGOLE are never given a column (see
// ColonneMancantiSS02, ColonneMancantiRegole); AL01_ALGORITMI is given its
// date, name and description, which an algorithm may lack (no date, no name,
// no description), never its key.
// A failure is logged as "wMain.Open - ErrorCode: ... - ErrorMessage: ...",
// leaves the file as it was, version row included (so it is tried again),
// and gives false. A database already up to date is not written at all;
// `scritto`, when given, tells whether anything was.
bool UpgradeUserDatabase(DbSQLite& db, bool* scritto = nullptr);
// The columns of the schema (ColonneDelloSchema) that the saved columns'
// table SS02_COLONNE of a connected database lacks, by name in capitals: a
// column's numbers, its number and its system have no value that could stand
// in for the ones lost (a 0 added would be read as the column's number), so
// the upgrade adds none of them and the columns stay unreadable. Empty when
// none lacks or the table is missing (CreateUserDatabase makes it); nullopt
// when the table cannot be read.
std::optional<QStringList> ColonneMancantiSS02(DbSQLite& db);
// The same for the rules: the columns of AL02_REGOLE (its key included) and
// the key of AL01_ALGORITMI that a connected database lacks, by name in
// capitals. A rule's source, command, range, position or algorithm has no
// value that could stand in for the one lost (a 0 would be read as "the most
// delayed numbers", "select", "from 0", ...), so the upgrade adds none of
// them and the rules stay unreadable. Empty when none lacks or a table is
// missing; nullopt when a table cannot be read.
std::optional<QStringList> ColonneMancantiRegole(DbSQLite& db);

// What the start found missing (ColonneMancantiSS02, ColonneMancantiRegole)
// in the user database it opened; the start sets both at every opening.
// While the columns of the saved columns are missing no system can be saved;
// while those of the rules are, no rule is read, no algorithm applied and
// nothing written to the algorithms or their rules (no algorithm made, saved
// or deleted, no rule added). The pages refuse before they ask anything.
void SegnaColonneMancanti(const QStringList& colonneSS02, const QStringList& regole);
// The rules' columns found missing (empty while the rules can be read).
QStringList RegoleNonLeggibili();
// Why the saved columns, or the rules, cannot be read, naming what the file
// lacks ("manca la colonna AL02_TIPO della tabella AL02_REGOLE") and that a
// copy of the file is the cure; empty while they can. Lower case, no full
// stop: it follows "perché".
QString MotivoColonneNonLeggibili();
QString MotivoRegoleNonLeggibili();
// "manca la colonna AL02_TIPO della tabella AL02_REGOLE", "mancano le
// colonne AL02_DAL, AL02_AL della tabella AL02_REGOLE e AL01_ID della
// tabella AL01_ALGORITMI": each column of the user database named with its
// table, known by its prefix.
QString ElencoColonneMancanti(const QStringList& colonne);

// ---- results of grouped writes ---------------------------------------------------

struct EsitoScrittura {
  bool ok = false;     // everything was written and committed
  qint64 id = -1;      // the new id (saves)
  qint64 testate = 0;  // header rows written or removed (0: no such row)
  qint64 righe = 0;    // column or rule rows written or removed
  bool fermato = false;  // a save stopped on request (nothing written)
  // Not written, and the file not yet as it was before (RipristinoNonFinito).
  bool ripristinoIncompleto = false;
  // Not begun, or given up at its end, because another program holds the
  // file (NonIniziataPerPresa): nothing written, nothing waited beside the
  // hold; the same write can be made once the file is free.
  bool presa = false;
  QString messaggio;   // what happened, in Italian, for the user
};

// A save's progress, read by another thread while it goes on: the columns
// written so far. Setting `ferma` stops the save, which then writes nothing.
struct Avanzamento {
  std::atomic<qint64> colonneScritte{0};
  std::atomic<bool> ferma{false};
};

// ---- saved systems (SS01_SISTEMI) --------------------------------------------------

// Every saved system, newest day first, then by id; at most n rows unless n is 0.
std::optional<RecordSet> GetRs_SS01(qint64 n, DbRef ref = {});
// Inserts the header alone; *nuovoId gets the id of the new row.
bool Insert_SS01(const SS01_SISTEMI& s, qint64* nuovoId = nullptr, DbRef ref = {});
// The highest SS01_ID, -1 when the table is empty or the query fails.
qint64 GetRs_LastSS01(DbRef ref = {});
// Deletes the header row alone (true also when no row had that id).
bool Delete_SS01(qint64 id, DbRef ref = {});
// Gives a saved system a new name, written as given.
bool Update_SS01(qint64 id, const QString& nome, DbRef ref = {});
// Every column of one row of a SS01_SISTEMI record set, into the record's
// field of the same name. ConCondizioni, which no column holds, stays false:
// what counts as a condition is the builder's (salvataggio::ToSS01).
SS01_SISTEMI LeggiSS01(const RecordSet& rs, int row);

// Saves a system: its header and all its columns (SS02_NCOL = ID, the six
// numbers) in one transaction. On success s.SS01_ID holds the new id, which
// is also in the result; on failure nothing is written and s is unchanged.
EsitoScrittura SalvaSistema(SS01_SISTEMI& s, const std::vector<ClsColonna>& colonne, DbRef ref = {});
// The same with the columns handed over one at a time, colonna(i) for i from 0
// to conteggio - 1, so a large system needs no second copy in memory; with
// `avanzamento` it tells how far it got and can be stopped (also while it
// waits for another connection's lock, when the handle's stop flag is
// avanzamento->ferma). On a worker's connection that could not open, the
// message says why.
EsitoScrittura SalvaSistema(SS01_SISTEMI& s, qint64 conteggio, const std::function<ClsColonna(qint64)>& colonna,
                            DbRef ref = {}, Avanzamento* avanzamento = nullptr);
// Deletes a system's columns and its header in one transaction.
EsitoScrittura EliminaSistema(qint64 id, DbRef ref = {});

// ---- system columns (SS02_COLONNE) -------------------------------------------------

bool Insert_SS02(const SS02_COLONNE& c, DbRef ref = {});
// The columns of one system in ascending SS02_NCOL; at most n rows unless n is 0.
std::optional<RecordSet> GetRs_SS02(qint64 idSistema, qint64 n, DbRef ref = {});
bool Delete_SS02(qint64 idSistema, DbRef ref = {});
// The columns of one system as ClsColonna (ID = SS02_NCOL), in column order;
// empty when it has none or the query fails (logged).
std::vector<ClsColonna> CaricaColonne(qint64 idSistema, DbRef ref = {});

// ---- printer calibration (IM01_IMP_STAMPANTE) --------------------------------------

// The factory calibration (IM01_ID 1).
IM01_IMP_STAMPANTE ImpostazioniDiFabbrica();
// Row 1; the factory calibration when the row is missing; nullopt when the
// query fails (logged).
std::optional<IM01_IMP_STAMPANTE> GetClass_IM01(DbRef ref = {});
// Writes the calibration into its row (creating row 1 when it is missing),
// each measure rounded to the decimals it is kept with. Returns the status
// for the user: "<dd/MM/yyyy> - <time> - Impostazioni salvate correttamente."
// or the error; *salvato tells which.
QString Update_IM01(const IM01_IMP_STAMPANTE& p, bool* salvato = nullptr, DbRef ref = {});

// ---- algorithms (AL01_ALGORITMI) ------------------------------------------------------

std::optional<RecordSet> GetRs_AL01(qint64 n, DbRef ref = {});
qint64 GetRs_LastAL01(DbRef ref = {});
bool Insert_AL01(const AL01_ALGORITMI& a, qint64* nuovoId = nullptr, DbRef ref = {});
bool Update_AL01(const AL01_ALGORITMI& a, DbRef ref = {});
bool Delete_AL01(const AL01_ALGORITMI& a, DbRef ref = {});
// Deletes every rule of the algorithm.
bool Delete_AL02(const AL01_ALGORITMI& a, DbRef ref = {});
AL01_ALGORITMI ToAL01(const RecordSet& rs, int row);
// Deletes an algorithm's rules and the algorithm in one transaction.
EsitoScrittura EliminaAlgoritmo(const AL01_ALGORITMI& a, DbRef ref = {});

// What the player reads for an algorithm: its name, or, for one stored
// without a name (empty or only blanks), "(senza nome, ID 7)", so that no
// two entries of a list look alike.
QString NomeDaMostrare(qint64 idAlgoritmo, const QString& nome);

// ---- rules (AL02_REGOLE) ------------------------------------------------------------------

// The rules of the algorithm in ascending position; rules that share a
// position come in the order they were added (ascending AL02_ID).
std::optional<RecordSet> GetRs_AL02(const AL01_ALGORITMI& a, DbRef ref = {});
qint64 GetRs_LastAL02(DbRef ref = {});
// The highest position among the algorithm's rules (whole part), 0 when none.
double GetRs_LastPosAL02(qint64 idAlgoritmo, DbRef ref = {});
// The highest position a rule can hold (ValoriIlleggibili): whole numbers of
// at most 15 digits, which a double keeps exactly.
constexpr qint64 kPosizioneMassimaRegola = 999999999999999;
bool Insert_AL02(const AL02_REGOLE& r, qint64* nuovoId = nullptr, DbRef ref = {});
bool Update_AL02(const AL02_REGOLE& r, DbRef ref = {});
// Deletes one rule.
bool Delete_AL02(const AL02_REGOLE& r, DbRef ref = {});
AL02_REGOLE ToAL02(const RecordSet& rs, int row);
// Moves a rule next to its neighbour: the two records exchange AL02_POS and
// both rows are rewritten (regola first) in one transaction. When rules of
// the algorithm share a position (an exchange would then change nothing),
// the same transaction gives all its rules the positions 1, 2, 3, ... in
// their order with the two exchanged, and the records get their new
// positions. On failure the records get their positions back and nothing is
// written.
bool SpostaRegola(AL02_REGOLE& regola, AL02_REGOLE& vicina, DbRef ref = {});

// ---- rules whose stored values cannot be read ------------------------------------------

// A stored value of a rule that is not what its column holds: a NULL, a
// text, bytes or a number with a fraction where a whole number belongs
// (AL02_ID, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL), anything but a
// whole number of at most 15 digits in AL02_POS, a command other than 0 to
// 3, a kind other than 0 to 7 or a range value other than -9 to 99 (what
// the editor's fields of two characters hold). No value could stand in for
// it (a NULL kind read as 0 would take the most delayed numbers, a text
// range read as 0 would start from 0), so the rules of its algorithm are
// neither used nor changed while it lasts.
struct ValoreIlleggibile {
  qint64 idAlgoritmo = 0;
  QString algoritmo;  // its name to show (NomeDaMostrare), where the reading knows it
  QString regola;   // "la regola in posizione 2 (AL02_ID 7)"
  QString colonna;  // "AL02_TIPO"
  QString valore;   // what it holds, said: "è vuoto (NULL)", "contiene il testo \"abc\""
  QString atteso;   // what belongs there: "un numero intero", "un comando (da 0 a 3)"
};
// The values of rows of AL02_REGOLE (every column of the rule, as
// GetRs_AL02 reads them) that cannot be read, in row and column order.
std::vector<ValoreIlleggibile> ValoriIlleggibili(const RecordSet& regole);
// The same for the rules of every stored algorithm (a rule of no algorithm is
// never read), at start; nullopt when the rules cannot be read (logged).
std::optional<std::vector<ValoreIlleggibile>> ValoriIlleggibiliRegole(DbSQLite& db);
// "la regola in posizione 2 (AL02_ID 7) ha AL02_TIPO che è vuoto (NULL) al
// posto di un numero intero; ...": the first few of them, and how many more.
QString ElencoValoriIlleggibili(const std::vector<ValoreIlleggibile>& valori);

// The rules of one algorithm as the pages use them: read, then every value
// checked (ValoriIlleggibili).
struct RegoleLette {
  std::optional<RecordSet> regole;  // in order; nullopt when none, not read or not readable
  bool fallita = false;             // the reading failed (userDB::Motivo says why)
  std::vector<ValoreIlleggibile> illeggibili;  // not empty: the rules are not to be used
  // Why the rules cannot be used, naming rule and value and that a copy of
  // the file is the cure; empty while they can. Lower case, no full stop.
  QString MotivoIlleggibili() const;
};
RegoleLette LeggiRegole(const AL01_ALGORITMI& a, DbRef ref = {});

// What the start tells of the algorithms whose rules hold values that
// cannot be read (ValoriIlleggibiliRegole): the message and its explanation,
// which names the file, each algorithm with its rules and values, what stays
// refused and what may still change.
std::pair<QString, QString> AvvisoValoriIlleggibili(const std::vector<ValoreIlleggibile>& valori,
                                                    const QString& file);

}  // namespace userDB
