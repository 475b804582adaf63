#pragma once
// What the program does at start with the two databases of its data folder,
// without any window: the archive opened, checked by SQLite and for its
// tables and columns, kept aside and replaced by the shipped reference copy
// when it is damaged, incomplete or a folder stands in its place, replaced by
// a newer reference copy, its version row brought up to the program's and its
// delay history completed (off the window's thread, once another program
// that held it at the start lets it go); the user database opened, checked (never replaced
// nor written when damaged or unreadable: only read), made anew when it holds
// nothing or a folder stands in its place (kept aside), kept aside when it
// holds another program's data, given the tables and columns it lacks, and
// left for later when another program holds it.
//
// Each step returns what happened and the messages for the player, in the
// order they are to be shown; the window shows them (mFunz::ShowDialog).
// The handles are the modules' own: mDB::DB and userDB::uDB().

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <type_traits>

#include "DbSQLite.h"
#include "data/user/userDB.h"

namespace avvio {

// A message for the player: title, message and explanation of a dialog.
struct Messaggio {
  QString titolo;
  QString testo;
  QString spiegazione;
  // A message that says what a fault of the data folder (it cannot be
  // written, its disk is full) does to one file: that, as a line of the
  // folder's one message (CartellaDati), when the start says one (a line
  // each, apart by line ends, when it says more than one); empty for a
  // message of its own.
  QString nellaCartella = {};
  // With nellaCartella, a message that says more than that (the writes not
  // made it lists) is still said, with this explanation (without the folder)
  // in place of its own; empty: it is not said.
  QString seCartellaDetta = {};
  // With nellaCartella, the name of the data folder's file it says is not
  // there ("Quintora.s3db"): a line of the message of the files the install
  // lacks, when the install lacks that one.
  QString mancante = {};
  bool operator==(const Messaggio&) const = default;
};

// How the archive's opening ended.
struct EsitoArchivio {
  bool aperto = false;       // mDB::DB is connected
  bool sostituito = false;   // replaced by the newer reference copy
  bool ripristinato = false; // found damaged, incomplete or a folder: kept aside, the reference copy in its place
  // The name, in the data folder, of the damaged archive or of the folder
  // kept aside; empty when nothing was.
  QString messoDaParte;
  QStringList tabelleMancanti;  // the tables an incomplete archive lacked
  QStringList colonneMancanti;  // and the columns of its other tables ("TABELLA.COLONNA")
  bool storicoRitardiIncompleto = false;  // its delay history lacks rows and could not be written anew
  // Another program held it for the whole of the opening's wait: nothing was
  // read, replaced nor written, the handle is closed and the player told.
  bool occupato = false;
  // The archive's version text as the opening read it (for mDB::DB's
  // currVersionDB).
  QString versione;
  QList<Messaggio> messaggi;
};

// Opens the data folder's archive ("/" at the end of the folder) on the
// window's handle mDB::DB. Its first reading of the file does not wait for
// another program's lock: one held leaves the opening waiting (occupato,
// mDB::InAttesa), AttendiArchivioLibero does it off the window's thread once
// the file is free, RiapriArchivio takes its outcome. The rest of its work
// waits for a lock as any connection does, and ends at the program's end
// asked from outside (DbSQLite::FinisciAttese): then it returns as held,
// having replaced and written nothing more. Once it returns, every statement
// on the handle waits at most mDB::kAttesaBreveMs.
EsitoArchivio ApriArchivio(const QString& cartellaDati);
// True while the archive's opening waits for the file another program held.
bool AperturaArchivioSospesa();
// For the opening that waits, on a thread of its own: waits as long as it
// takes for the other program to let the data folder's archive go, then does
// on a connection of its own what the start's opening does (the checks, the
// replacement by a newer reference copy or the reference copy in place of a
// damaged archive, the version row, the delay history), and closes it. Its
// outcome goes to RiapriArchivio. `ferma` ends the wait, and the opening,
// at once: it then returns as held, having replaced and written nothing.
EsitoArchivio AttendiArchivioLibero(const QString& cartellaDati, const std::atomic<bool>* ferma);
// On the window's thread, with AttendiArchivioLibero's outcome: the window's
// handle connected to the archive, and the opening no longer waits; what it
// found is in the messages. Held again meanwhile (or stopped): occupato, the
// opening still waits, nothing to say. An empty outcome when none waits.
EsitoArchivio RiapriArchivio(EsitoArchivio e);

struct VerdettoUtente;

// How the user database's opening ended.
struct EsitoUtente {
  bool aperto = false;       // the handle is connected (userDB::uDB(), or the one given)
  bool ricreato = false;     // the shipped empty one took its place
  bool danneggiato = false;  // SQLite found it damaged: left as it is (userDB::Danneggiato())
  // Another program held the file: nothing was read nor written, the
  // handle is closed and the opening waits (userDB::InAttesa(); FileUtente
  // does it again once the file is free).
  bool occupato = false;
  // Held when the opening was to write (tables or columns to add, the
  // version row): the file must be free to be written, not only read, for
  // the opening to go on. A reader's hold, or a writer's, lets it be read.
  bool perScrittura = false;
  // The name, in the data folder, under which another program's file, or a
  // folder in its place, was kept aside; empty when nothing was.
  QString messoDaParte;
  // What the opening found the program may not write (the file, or its
  // folder), and the columns it found missing in the saved columns' and the
  // rules' tables: marked for the whole program by SegnaEsitoUtente.
  userDB::SolaLettura solaLettura = userDB::SolaLettura::No;
  QStringList colonneSS02;
  QStringList regoleMancanti;
  // The tables or columns the opening was to give the file and could not,
  // for a cause of the disk or of the file (a full disk), not another
  // program's hold: why, as a refusal says it (userDB::AggiornamentoMancato);
  // empty when none. Said once in the messages, tried again by itself
  // (CompletaDatabaseUtente).
  QString aggiornamentoMancato;
  QList<Messaggio> messaggi;
};

// Opens the data folder's user database on the module handle
// (userDB::EnsureUDB), on the calling thread, and marks what it found for
// the whole program (SegnaEsitoUtente); `cartellaSpedita` holds the shipped
// empty one ("UserData.s3db") that takes the place of one holding nothing.
// Every statement on it waits at most userDB::kAttesaBreveMs for another
// program's lock; a file held longer is told once (occupato). SQLite's
// verdict on the file is the early check's (AvviaControlli) when it ran on
// the very file, unchanged since. `ancoraTenuto`: done again on a file found
// held before, whose hold, still there, is not logged again.
EsitoUtente ApriDatabaseUtente(const QString& cartellaDati, const QString& cartellaSpedita, bool ancoraTenuto = false);
// The same work on a handle of the caller's (a connection a thread of its
// own makes, which the module handle may take over once it is done:
// DbSQLite::Adotta), marking nothing: `verdetto`, when given, is SQLite's
// check of the file (ControllaFileUtente), taken when it ran on the very file
// as it lies now, and a journal it rolled back is told; otherwise the file is
// checked on the handle. Safe on any thread, the handle being the caller's.
EsitoUtente ApriDatabaseUtenteSu(DbSQLite& user, const QString& cartellaDati, const QString& cartellaSpedita,
                                 bool ancoraTenuto, const VerdettoUtente* verdetto);
// The tables and columns an opening could not give the user database
// `percorso` (EsitoUtente::aggiornamentoMancato), given now on a connection
// of its own (the missing tables in one transaction, then the missing
// columns in another; a pass cut short is simply tried again): true once
// the file has them all. Never
// waits: while another program holds the file nothing is tried (false,
// `codice` SQLITE_BUSY); otherwise a failure gives SQLite's code and words.
// Any thread.
bool CompletaDatabaseUtente(const QString& percorso, int* codice = nullptr, QString* errore = nullptr);
// What an opening found, marked for the whole program: damaged, only to be
// read, columns missing (userDB::SegnaDanneggiato and the like), on the
// module handle as it is connected now. An empty outcome clears them. For
// the window's thread.
void SegnaEsitoUtente(const EsitoUtente& e);
// At start, in place of ApriDatabaseUtente: true when the opening of the
// data folder's user database is left for after the window shows, once
// SQLite's check of it, begun then off the window's thread, has its verdict
// (FileUtente): the file is large, or a journal left by a write that did not
// end lies beside it (rolled back by the check's first reading); both take a
// time that grows with the file. The module handle is then pointed at the
// file and left closed. False, having done nothing, otherwise.
bool RimandaDatabaseUtente(const QString& cartellaDati);
// A journal lies beside the user database `percorso` that the program cannot
// roll back: the file or its folder may not be written (known before any
// reading), or the reading that tried failed with `errore` (a full disk,
// say). Then the file cannot be read either (what it holds is half a write):
// the program neither reads nor writes it, and the player is told once, with
// the file, its journal and what to do (the message), and every refusal says
// why (the reason: why it cannot and what to do, "il programma non ha il
// permesso ...: chiudi il programma, ... e riavvialo"); nullopt, having done
// nothing, when no such journal lies there or it can be rolled back. Logged.
// Safe on any thread.
struct GiornaleNonAnnullabile {
  Messaggio messaggio;
  QString motivo;
};
std::optional<GiornaleNonAnnullabile> GiornaleBloccato(const QString& percorso, const QString& errore);
// The user database `percorso` was brought back as it was before a write
// that did not end (its journal rolled back): what the player is told,
// logged.
Messaggio RiportatoComEra(const QString& percorso);
// Whether a journal that SQLite plays back lies beside the database: a write
// under way elsewhere, or one that did not end (the program or the computer
// stopped in the middle) after it had begun to change the file, which the
// next reading of the file rolls back, in a time that grows with what the
// write had changed. SQLite writes a journal's header (its first bytes)
// only before the first page of the file is written: a journal whose header
// is still zeros is of a write that changed nothing of the file, and SQLite
// leaves it alone (RimuoviGiornaleMorto). One that cannot be read counts.
bool GiornaleAccanto(const QString& percorso);
// A journal beside the database that SQLite leaves alone (empty, or its
// header still zeros: GiornaleAccanto is false) is removed, once no write
// holds the file (the lock a write takes, asked for at once and given back:
// no write of this program or another is under way, so the journal is
// no one's): it is what a write killed before it changed the file leaves, the
// file being as it was, and it would otherwise stay there for good. True
// when one was removed (logged); false, having done nothing, when there is
// none, a write holds the file or the journal cannot be removed. Any thread;
// never while a write of this program's own is under way on the file.
bool RimuoviGiornaleMorto(const QString& percorso);

// Runs `lavoro` on a thread of its own and gives the future of its result;
// the last copy of that future waits for the thread when it goes. When the
// system gives no thread, the work runs when its result is first asked for.
template <typename Lavoro>
std::shared_future<std::invoke_result_t<Lavoro&>> SulSuoThread(Lavoro lavoro) {
  try {
    return std::async(std::launch::async, lavoro).share();
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(lavoro)).share();
  }
}

// Starts SQLite's check of the data folder's archive and user database, each
// on a thread and a connection of its own, so that it runs while the program
// starts; the openings take the verdict on a file unchanged since. A user
// database opened after the window (RimandaDatabaseUtente) is checked then,
// not now.
void AvviaControlli(const QString& cartellaDati);
// Forgets the checks started early: later openings check for themselves.
void DimenticaControlli();
// Stops every check started early at the program's end: interrupted, and
// waited for a moment (what no interruption ends, the rollback of a large
// journal, is left to run out).
void FermaControlli();
// A thread the program's end does not wait for (`ancoraInCorso`: whether it
// still runs); what it holds must outlive the program's objects.
void LasciaAllaFine(std::function<bool()> ancoraInCorso);
// True while a thread left at the end still runs: the program then ends
// without the destruction of its objects, which that thread may still use.
bool LavoriLasciati();
// True when the early check ran on this very file, unchanged since, and
// found it sound.
bool IntegroAlControlloAnticipato(const QString& percorso);
// Reads the version of the data folder's reference copy ("Quintora_ini.s3db")
// on the calling thread, once the start-up copy has put it in place, for the
// archive's opening to take on a file unchanged since. Forgotten with the
// checks.
void LeggiRiferimentoInAnticipo(const QString& cartellaDati);
// SQLite's check of an open database: the early check's verdict on the very
// file, or a check now.
DbSQLite::Integrity Integrita(DbSQLite& db, QString* dettaglio = nullptr);

// Identity of a file as it lies on disk: inode, size, last change.
struct Impronta {
  bool esiste = false;
  quint64 inode = 0;
  qint64 dimensione = 0, modificaNs = 0;
  bool operator==(const Impronta&) const = default;
};
Impronta ImprontaDi(const QString& percorso);

// SQLite's verdict on the user database, from its check.
struct VerdettoUtente {
  QString percorso;
  DbSQLite::Integrity integrita = DbSQLite::Integrity::Unknown;
  QString dettaglio;
  // The file as it lay once the check ended (its first reading may have
  // rolled a journal back, which changes the file).
  Impronta dopo;
  // The check's reading found a journal beside the file and rolled it back.
  bool giornaleAnnullato = false;
  // It found one and could not roll it back (a file or a folder it may not
  // write, a full disk): SQLite's words; empty otherwise.
  QString giornaleBloccato;
};
// SQLite's check of the user database `percorso`, on the calling thread and
// a connection of its own (a file of millions of columns takes a second or
// more: never on the window's thread); `ferma` ends it at once (its wait for
// another program's lock too, which lasts at most userDB::kAttesaBreveMs:
// the verdict is then Unknown).
VerdettoUtente ControllaFileUtente(const QString& percorso, const std::atomic<bool>* ferma);

// A name not yet taken in the folder, dated: "<base>-<yyyy-MM-dd_HHmmss><ext>",
// with "-2", "-3", ... after the date when that is taken.
QString NomeLibero(const QString& cartella, const QString& base, const QDateTime& quando, const QString& estensione);
// The name a damaged archive is kept under: "Quintora-danneggiato-2026-10-09_213005.s3db".
QString NomeArchivioDanneggiato(const QString& cartella, const QDateTime& quando);

}  // namespace avvio
