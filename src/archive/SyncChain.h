#pragma once
// The chain of steps that brings the archive up to date, without widgets: the
// download window shows what it says and offers its start and stop.
//
// An update is a chain of steps, each one request of one of the four HTTP
// clients and a 1000 ms poll timer that handles the reply on the thread that
// owns the chain (and is also run as soon as the reply arrives):
//   program data (product site) -> dispatcher -> refresh of the latest stored
//   draw's prizes -> dispatcher -> year page search <-> new draw ->
//   dispatcher -> ... until the year page has no further draw ("Fine
//   aggiornamento.").
//
// A detail page is believed only once the page after it is read too, and
// the page of the site's newest draw. Each page is fetched and read once,
// checked against the archive, and its draw held: the latest stored draw's
// prizes are written again, and a new draw stored (mDrawStoring::StoreDraw,
// one transaction), by the task that reads the next draw's page, after it.
// The newest draw has none: the year page search that finds no further draw
// stores it, then ends the update. The page read ahead becomes the draw held
// next, never fetched again, and the dispatcher goes on from it (the
// synchronisation pointer names the last draw stored, which the labels
// show); its row "Sincronizzo estrazione n..." comes when it is taken in
// hand, before the rows of its storing.
//
// Before any draw is written, the page of the newest draw that the year page
// lists is read (a row says so) and checked: a page that shows a box of the
// site's newest draw in place of its own values is caught by it wherever the
// box stands. That page is kept for when the search reaches its draw. A
// caption about the latest draw ("Ultima estrazione") speaks of that draw:
// its box is the draw's own on that draw's page alone, so the latest stored
// draw's page is read only once the year page has said which draw is the
// newest. When the newest draw's page cannot be had, or is refused, the
// update goes on with the checks it has (its draw is refused again when the
// search reaches it).
//
// A detail page is read, and its draw stored, on a worker thread with a
// connection of its own to the working archive, as are the operators of the
// program data: a page of some megabytes takes longer to read than the
// user-interface thread may be held, and a write waits for the disk. The rows
// and signals of what the worker did follow on the chain's thread.
//
// Every outcome is said in a log row. The program data and the prize refresh
// of the latest stored draw are not needed to bring the draws up to date: when
// they fail, a row says so and the chain goes on. A failure in the year page
// search or in a new draw (no reply, a bad status, a transfer cut short, a
// page without the markers the reading rules read, a page that says it is
// another draw than the one the year page promised, a page that shows the
// numbers, the winners or the summary of a draw already stored, a year page
// whose links contradict each other, a value that cannot be read, a draw
// dated after today or not after the newest stored one) stores nothing,
// writes a row that says why and "Aggiornamento interrotto.", and ends the
// chain. So does a held draw (or refresh) whose numbers with the Jolly,
// winners of every category or summary another page of the same update gives
// its own draw: one of the two pages is another draw's, and neither is
// written. A held draw left unwritten because the chain ends before the page
// after it is read (a stop, a failure of the year page or of that page, that
// page refused) is said in a row before the last. The draws already stored
// are read once per run (mDrawStoring::KnownDraws) and told of each draw
// stored and each refresh written after; the values each page gave its draw
// are kept beside them for the run.
//
// Ferma() stops the chain: a request on its way is ended at once, and so is
// a page being read (within half a second, whatever its shape), and the
// chain with "Aggiornamento fermato dall'utente."; a draw (or the prizes, or
// the operators) being written is written whole first, then the next
// dispatch ends the chain the same way. The draw held then is not stored.
// (A stop while the last draw is written, the search having found no further
// one, ends the update as done: nothing was left to do.)
// Chiudi() drops everything
// at once, for a window that closes, and returns without waiting for the
// worker: a write it has under way gives up (a wait for another program's
// lock ends at once, a statement running is interrupted) and is rolled back
// whole, unless it is already committed; nothing after it is started and no
// result of it reaches the chain. What the worker uses belongs to its task,
// not to the chain, so the chain may go while the task ends.
//
// The archive held by another program never holds the thread of the chain:
// its reads and writes are the worker's, and every wait of a run for another
// program's lock comes out of one budget of kAttesaArchivioMs. The first step
// that meets the lock says that another program is using the archive
// (mDB::MotivoOccupato) and ends the chain, having stored nothing of that
// step; the next update starts where the archive stands.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "DrawStoring.h"
#include "ProgramData.h"

class ClsHttp;
class QTimer;

class SyncChain : public QObject {
  Q_OBJECT
 public:
  explicit SyncChain(QObject* parent = nullptr);
  ~SyncChain() override;

  // How a chain ended.
  enum class EsitoAggiornamento {
    Completato,  // no further draw on the site: "Fine aggiornamento."
    Fermato,     // stopped at the user's request
    Interrotto,  // a step failed: nothing of it was stored
  };
  Q_ENUM(EsitoAggiornamento)

  // ---- Protocol state ----------------------------------------------------------
  // Stop request: set by Ferma(), cleared by Avvia(), read only by the dispatcher.
  bool FERMA = false;
  // Set by Avvia(): the first dispatch refreshes the latest stored draw.
  bool bolAvviaProcessoSync = false;
  qint64 UP01_LAST_ANNO = 0;
  qint64 UP01_LAST_CONCORSO = 0;
  qint64 UP01_CURR_ANNO = 0;
  qint64 UP01_CURR_CONCORSO = 0;
  QString UP01_LAST_DETTAGLIO;
  QString UP01_CURR_DETTAGLIO;
  QDateTime UP01_LAST_DATE;
  ClsHttp* cHttpAnno = nullptr;
  ClsHttp* cHttpDett = nullptr;
  ClsHttp* cHttpLastDett = nullptr;
  ClsHttp* cHttpProgramData = nullptr;
  ClsHttp* cHttpUltima = nullptr;  // the site's newest draw's page, read first
  QTimer* tmrSync1_ProgramData = nullptr;
  QTimer* tmrSync3_UpdLastDett = nullptr;
  QTimer* tmrSync4_Anno = nullptr;
  QTimer* tmrSync5_Dett = nullptr;
  QTimer* tmrSync6_Ultima = nullptr;
  // The day taken as today: a draw dated after it is not stored. Invalid:
  // the system's date.
  QDate Oggi;
  // Time-outs of the requests, in seconds.
  qint64 iTimeOutDatiProgramma = 31;
  qint64 iTimeOutRisultati = 30;
  // How long the waits of one run for another program's lock on the archive
  // may last in all, in milliseconds.
  static constexpr int kAttesaArchivioMs = 10000;

  // Four new clients, the synchronisation pointer read (or made when the
  // archive has none) and the two label texts; a chain in flight is dropped.
  // An archive another program holds is not waited for now: the pointer is
  // read (or the row says why not) as soon as the event loop runs again.
  void Prepara();
  // Starts an update ("Inizio Aggiornamento...", then the program data). Does
  // nothing while a chain runs. On an archive file (or folder) the program
  // may not write, two rows say so, naming it and what to do, and the chain
  // ends at once, before any request.
  void Avvia();
  // Stops the chain: at once while a request is on its way (it is ended),
  // else at the next dispatch, once the write under way is done.
  void Ferma();
  // Drops the chain at once: every pending reply aborted, every step timer
  // stopped, nothing more is stored or said.
  void Chiudi();
  // True from Avvia() until the chain ends, fails, is stopped or dropped.
  bool InCorso() const { return bInCorso; }
  // Waits up to `ms` for the worker tasks of every chain, the dropped ones
  // included, to end; false when some still run. (The program's end and the
  // tests wait this way; a dropped task ends within milliseconds.)
  static bool AttendiLavori(int ms);

  // ---- Dispatcher and steps ------------------------------------------------------
  void Avvia1_SyncDatiProgramma(bool unused);
  void Avvia2_ProcessoSync(bool first);
  void thrSync1_ProgramData_Run();
  void tmrSync1_ProgramData_Action();
  void thrSync3_UpdLastDett_Run();
  void tmrSync3_UpdLastDett_Action();
  void thrSync4_Anno_Run();
  void tmrSync4_Anno_Action();
  void thrSync5_Dett_Run();
  void tmrSync5_Dett_Action();
  void thrSync6_Ultima_Run();
  void tmrSync6_Ultima_Action();

 signals:
  // A row for the log list.
  void RigaLog(const QString& messaggio);
  // The texts of the two labels: the last synchronised draw and the one looked for.
  void Etichette(const QString& ultima, const QString& corrente);
  // A step on the results site starts: the window's running state.
  void PassoAvviato();
  // The operators are stored (the operators' dictionary is to be rebuilt);
  // `nuove` holds the published versions newer than the program's.
  void DatiProgrammaSalvati(const QStringList& nuove);
  // The prizes of the latest stored draw were written again.
  void PremiAggiornati(qint64 anno, qint64 concorso);
  // A new draw is stored with all its statistics.
  void EstrazioneSalvata(qint64 anno, qint64 concorso);
  // The chain has ended (not after Chiudi()).
  void Fine(SyncChain::EsitoAggiornamento esito);

 private:
  enum class Risposta { Attesa, Pagina, Errore };
  // Takes the reply of a step's client: the page (timer stopped), an error
  // (timer stopped) or nothing yet.
  Risposta Prendi(ClsHttp* client, QTimer* timer, QString* page);
  void AvviaPasso(QTimer* timer, void (SyncChain::*run)());
  void Richiedi(ClsHttp* client, qint64 timeout, const QString& url);
  // A detail page read for the draw (concorso of the slug's year): its
  // dictionary, or none with `why` saying what is wrong with the page
  // (missing markers, or another draw than the one expected) and `motivo`
  // the same in a clause ("manca il jackpot"). `ultimaDelSito`: the draw is
  // the site's newest, whose page a caption about the latest draw speaks of.
  // `fermata`: the reading was stopped (Ferma(), the window's close).
  struct Lettura {
    std::optional<mDrawStoring::DetailDictionary> detail;
    QString why;
    QString motivo;
    bool fermata = false;
  };
  static Lettura LeggiDettaglio(const QString& page, const QString& slug, qint64 concorso, const QString& what,
                                bool ultimaDelSito, const std::atomic<bool>& ferma);
  // What the worker tasks of one run share (see SyncChain.cpp): their
  // connection to the working archive and the stop.
  class Archivio;
  // The tasks of the run in progress, made by its first task.
  std::shared_ptr<Archivio> Lavori();
  // Runs `work` on a worker thread, then `then` with its result on the
  // chain's thread; neither runs once the steps are stopped meanwhile. When
  // the archive cannot even be opened for another program's lock, `work`
  // does not run: the chain ends with `nonFatto` ("Estrazione ... non
  // salvata") and the reason.
  template <typename T>
  void AParte(std::function<T(DbSQLite&)> work, std::function<void(const T&)> then, const QString& nonFatto);
  // A draw whose page is read and checked, held until the page after it is
  // read too: the latest stored draw's prizes, or a new draw.
  struct Trattenuta {
    bool premi = false;
    qint64 anno = 0;
    qint64 concorso = 0;
    mDrawStoring::DetailDictionary detail;
    mDrawStoring::Options options;  // a new draw's storing
  };
  // A detail page read on the worker thread and checked against the archive,
  // and what writing the held draw there gave.
  struct Salvataggio {
    Lettura read;
    mDrawStoring::Result result;  // the page's check
    bool occupato = false;        // the check failed on another program's lock
    std::optional<mDrawStoring::Result> held;
    bool heldOccupato = false;  // the held draw's write failed on another program's lock
  };
  // The page of the draw `next` (fetched, or `letta` as read ahead) read,
  // checked against the archive and kept among the run's pages, and the draw
  // held written after it.
  static Salvataggio LeggiEConcludi(const std::optional<Lettura>& letta, const QString& page, const QString& slug,
                                    const QString& what, bool ultimaDelSito, const Trattenuta& next,
                                    const std::optional<Trattenuta>& held, DbSQLite& archive, Archivio& tasks);
  void DopoEstrazione(const Trattenuta& next, const Salvataggio& done);
  void DopoPremi(const Salvataggio& done);
  // What comes between the year page and the draw it found (or the end of
  // the update): the latest stored draw's page read, the site's newest draw's
  // page fetched and read; then the draw's page, or the end.
  void Avanti(bool trovata);
  // The latest stored draw's page read and checked on the worker.
  void LeggiPremi();
  // The site's newest draw's page read and checked on the worker.
  void DopoUltima(const Salvataggio& done);
  // The draw the year page found, to be held once its page is read.
  Trattenuta NuovaEstrazione() const;
  // The reason a refusal's message gives, as a clause.
  static QString MotivoDi(const QString& message);
  // The draw the year page found taken in hand: its page fetched, or the one
  // read ahead as the site's newest used.
  void PrendiEstrazione();
  // Whether the draw is the site's newest, as the year page lists it.
  bool EUltimaDelSito(qint64 anno, qint64 concorso) const;
  // Stores the held draw, or writes its prizes, on the worker, checked also
  // against the other pages read in the run.
  static mDrawStoring::Result Concludi(const Trattenuta& held, DbSQLite& archive, Archivio& tasks, bool* occupato);
  // Says and signals what that gave; false when the chain ended on it.
  bool DopoTrattenuta(const Trattenuta& held, const mDrawStoring::Result& r, bool occupato);
  // The year page has no further draw: the held draw is stored, then the
  // update ends ("Fine aggiornamento.").
  void FineAggiornamento();
  // The row of the held draw (or of the latest stored draw's page not read
  // yet) the chain ends without, if any: the page after it was not read, or,
  // with `rifiutata`, it was read and refused for that reason.
  void NonConclusa(const QString& rifiutata = {});
  // The program data read and their operators stored on the worker thread.
  struct DatiProgramma {
    QString why;  // what is wrong with the data; empty when they were read
    std::optional<mProgramData::EsitoDatiProgramma> stored;
    bool occupato = false;  // the store failed on another program's lock
    QString motivo;         // why the store failed, in the player's words
  };
  void DopoDatiProgramma(const DatiProgramma& done);
  // The synchronisation pointer as read from the archive.
  struct Puntatore {
    bool letto = false;     // read (and made, when the archive had none)
    bool occupato = false;  // not read: another program holds the archive
    QString motivo;         // why not, in the player's words
    qint64 anno = 0;
    qint64 concorso = 0;
    std::optional<QDate> data;  // the date of that draw, when it is stored
  };
  // The newest synchronisation row (anno and concorso as they are when the
  // table has none); a pointer at 0, 0 starts from the newest stored draw,
  // stored as the row. Nothing is written when a read fails.
  static Puntatore LeggiPuntatore(DbSQLite& archive, qint64 anno, qint64 concorso);
  // The pointer read at the opening, waiting at most `attesaMs` for another
  // program's lock, into UP01_LAST_* and the labels (or a row that says why
  // not); false, with nothing said, when a lock was met and `attesaMs` is
  // shorter than the window's usual short wait (the caller tries again).
  bool LeggiPuntatoreAllApertura(int attesaMs);
  // The dispatch goes on with the pointer read on the worker.
  void ProseguiProcessoSync(bool first, const Puntatore& p);
  // "Aggiornamento fermato dall'utente." and the end of the chain.
  void FermataUtente();
  // The labels: the last draw stored, and the draw being synchronised (the
  // new draw held, else the one looked for).
  void ScriviEtichette(bool withDate);
  // The newest draw the run has: the new draw held, else the last one
  // stored; the year page search starts from its year.
  std::pair<qint64, qint64> UltimaNota() const;
  // Ends the chain: the message (when given) and "Aggiornamento interrotto.";
  // `rifiutata`, the reason the page after the held draw was refused.
  void Interrompi(const QString& message, const QString& rifiutata = {});
  void Termina(EsitoAggiornamento esito);
  // Aborts every pending reply, stops the step timers and drops the worker's
  // task in progress, without waiting for it.
  void FermaPassi();
  // "mancano i numeri estratti, ...": the values of the detail dictionary
  // whose markers the page lacks, in a player's words; those of them the
  // page shows in a form the reading rules do not read (`unreadable`) are
  // said as not read ("non si legge la tabella dei premi"), never as missing.
  static QString Mancanze(const QStringList& missingKeys, const QStringList& unreadable);

  bool bInCorso = false;
  // Whether the archive holds the draw the synchronisation row names (read by
  // every dispatch): only such a draw must be on its year's page.
  bool bUltimaInArchivio = false;
  // The tasks of the run in progress (one at a time: each step waits for the
  // result of the one before), from its first task until the steps stop.
  std::shared_ptr<Archivio> archivio_;
  // The draw held, from its page's reading until the page after it is read.
  std::optional<Trattenuta> trattenuta_;
  // The row that names the draw of the page on its way, said when the draw
  // is taken in hand (after the held one is written).
  QString rigaTrovata_;
  // The latest stored draw's page, fetched and not read yet: it is read once
  // the year page has said which draw is the site's newest.
  struct PaginaPremi {
    QString page;
    QString slug;
    qint64 anno = 0;
    qint64 concorso = 0;
  };
  std::optional<PaginaPremi> paginaPremi_;
  // The site's newest draw, as the last year page read lists it, and its page
  // once read (kept for when the search reaches it: each page is fetched once).
  struct UltimaDelSito {
    qint64 anno = 0;
    qint64 concorso = 0;
    QString slug;
  };
  std::optional<UltimaDelSito> ultima_;
  bool ultimaCercata_ = false;  // its page was asked for in this run
  bool trovata_ = false;        // the year page found the draw looked for (else: no further draw)
  std::optional<Lettura> letturaUltima_;
};
