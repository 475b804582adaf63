#pragma once
// The chain of steps that brings the archive up to date, without widgets: the
// download window shows what it says and offers its start and stop.
//
// An update is a chain of steps, each one request of one of the HTTP clients
// and a 1000 ms poll timer that handles the reply on the thread that owns the
// chain (and is also run as soon as the reply arrives):
//   program data (product site) -> dispatcher -> the archive against the
//   reference copy -> the year pages, from the year of the newest stored
//   draw on, listing every draw after it up to the site's newest, across the
//   change of year -> every listed draw's page and the last stored draws'
//   pages, each until its replies decide -> the check of them all (and the
//   stored draws put right, then the check again) -> the writes, in order ->
//   "Fine aggiornamento.".
//
// Nothing is written before every page of the update is read and checked.
// Nothing enters or changes in the archive on one reply of the site
// (mConferma, ConfermaPagine.h): each new draw's page is asked for twice,
// the second time once the first reply was read, in a request no cache may
// answer, and more times (four at most) while no two replies in a row read
// alike; the pages of the last kStoriciRiletti stored draws are read again
// at every update, and asked for again when they show otherwise than the
// archive holds. The requests asked again go on a client of their own
// (cHttpLastDett), beside the first requests of the next pages (cHttpDett),
// so that a catch-up takes little longer than one request a page would; a
// page asked again after a quick failure goes on a third (cHttpRiprova), at
// the moment its row says.
// What each page gives, once decided, is kept as the values of its draw, not
// as the page. The site's newest draw's page is read first (a row says so):
// a caption about the latest draw ("Ultima estrazione") speaks of that draw.
// Then each draw is checked against all the others and against the archive:
// its numbers with the Jolly, its winners of every category, its summary (no
// two real draws share any of them; a value two draws can share, a jackpot,
// is never alone a refusal), its order and its date. The stored draws' prizes
// that changed are then written again (the latest stored draw's always) and
// the new draws stored (mDrawStoring::StoreDraw, one transaction each), in
// order, up to the first draw in doubt: a page that could not be had, whose
// replies never agreed, that the reader refuses, or whose values are another
// page's or a stored draw's. Its row names why (both draws, when two pages
// show the same values: one of them is another draw's page, and nothing
// tells which; both readings, when the replies differed), a row names the
// draws read and left unwritten after it, and the update ends with
// "Aggiornamento interrotto.".
//
// A stored draw whose decided page shows other numbers than the archive
// holds is put right before anything is written: the archive is built again
// beside the working one from the draw before it, the draw with its page's
// values, every later draw from its stored values (mArchiveRebuild), and put
// in its place whole; a row says which draw was put right and that the later
// ones were kept ("Estrazione 152/2026 in archivio corretta: ..."), and the
// pages read are checked again, none fetched again. So is a stored draw an
// earlier update wrote whose values a new page shows: its page is read (the
// reply the run has, else new requests) and decides. A page that shows what
// the archive holds confirms the draw, and the page that contradicts it is
// the one refused. The reference copy's draws are never changed this way.
//
// A draw in doubt that cannot be put right (its page not had or refused,
// replies that never agreed, a rebuild or a swap that fails: a full disk,
// another program's hold, a folder the program may not write) stops the
// update before anything is written: its row says the true reason,
// "Aggiornamento interrotto." ends it, and the next update tries again.
//
// A new draw the reference copy holds is stored with the copy's values
// whatever its page does (EsamePagine.h): its page not had, over the size
// cap or never confirmed stops nothing, and a row says what the page did.
//
// The reference copy's values stand for its draws: before any page is read,
// the archive is compared with the copy beside it; a stored draw that differs
// from the copy's draw of the same number is put back to the copy's values
// by the same rebuild (the copy's draws from it on to its last, the archive's
// later draws as they are), a row says so, and the update goes on. No site
// page is needed for it, and no page ever changes a draw equal to the copy's.
// A copy that lies beside the archive and cannot be read stops the update. A
// leftover file of a rebuild that was killed is removed as the update starts.
//
// Every outcome is said in a log row, and every value of a stored draw the
// update changes is said from what to what. A request that fails quickly in
// a way that may pass (what curl's --retry asks again: HTTP 408, 429, 500,
// 502, 503, 504, a connection reset, cut short or closed with nothing in it;
// and a reply with nothing in it) is asked again after a pause of about 1, 2
// and 4 s, up to three times for a page, whatever the page, beside the
// replies that confirm a draw's page; any other status (a 404, a 403), the
// time-out, a site that cannot be reached and a page over the size cap are
// not. The wait a site asks for (Retry-After, on a 429 or a 503) is kept,
// up to RitmoRichieste::kAttesaMassimaMs: the page's pause is at least as
// long, no other request goes before it ends, and the row says it ("il sito
// chiede di attendere 1 s"); a longer one is not waited for, and the request
// counts as failed, its row saying how long the site asked. From the first
// 429 on, every request of the update waits its turn (RitmoRichieste.h): a
// row says why, and once requests pass again another says how far apart they
// now go; without a 429 nothing waits. A 429 under that pace does not count
// against a page's requests asked again (the site merely limits its rate),
// unless the site has refused every request for kAttesaMassimaMs. The pause a
// row says before a page asked again is when it really goes: its turn is
// kept for it, no other request taking it. A request
// still without a reply after iAvvisoAttesaMs from its sending is said. The program data and the prize
// refresh of the latest stored draw are not needed to bring the draws up to
// date: when they fail, a row says so and the chain goes on. A year page that
// cannot be had or read, or whose links contradict each other, ends the
// update before anything is written. Without the page of the site's newest
// draw (read first) no new draw can be checked: nothing is written, and one
// row names that draw and why; the draws whose pages were never asked for
// are not named. The check of the pages read is mConferma::Esamina
// (EsamePagine.h).
//
// Ferma() stops the chain: a request on its way, or waiting for its turn, is
// ended at once, and so is a pause before a page asked again, and so is
// a page being read (within half a second, whatever its shape) and a rebuild
// of the archive (the archive as it was), and the chain with "Aggiornamento
// fermato dall'utente."; nothing read and not yet written is written. A draw
// (or the prizes, or the operators) being written is written whole first,
// then the chain ends the same way. Chiudi() drops everything at once, for a
// window that closes, and returns without waiting for the worker: a write it
// has under way gives up (a wait for another program's lock ends at once, a
// statement running is interrupted) and is rolled back whole, unless it is
// already committed; nothing after it is started and no result of it reaches
// the chain. What the worker uses belongs to its task, not to the chain, so
// the chain may go while the task ends.
//
// The archive held by another program never holds the thread of the chain:
// its reads and writes are the worker's, and every wait of a run for another
// program's lock comes out of one budget of kAttesaArchivioMs. The first step
// that meets the lock says that another program is using the archive
// (mDB::MotivoOccupato) and ends the chain, having stored nothing of that
// step; the next update starts where the archive stands.

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "ConfermaPagine.h"
#include "DrawStoring.h"
#include "EsamePagine.h"
#include "ProgramData.h"
#include "RitmoRichieste.h"

class ClsHttp;
class QTimer;
namespace mArchiveRebuild {
class Prepared;
}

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
  // The pages asked for again after a quick failure.
  ClsHttp* cHttpRiprova = nullptr;
  QTimer* tmrSync1_ProgramData = nullptr;
  QTimer* tmrSync3_UpdLastDett = nullptr;
  QTimer* tmrSync4_Anno = nullptr;
  QTimer* tmrSync5_Dett = nullptr;
  QTimer* tmrRiprova = nullptr;
  // The day taken as today: a draw dated after it is not stored. Invalid:
  // the system's date.
  QDate Oggi;
  // Time-outs of the requests, in seconds.
  qint64 iTimeOutDatiProgramma = 31;
  qint64 iTimeOutRisultati = 30;
  // A request that failed quickly in a way that may pass (ClsHttp::
  // Transitorio: a 408, 429, 500, 502, 503 or 504, a reset, a reply with
  // nothing in it) is asked again after this pause, doubled after each
  // further failure, up to Conferma::kRiprove times for a page: about 1, 2
  // and 4 s; or after the wait the site asked for, when that is longer.
  int iPausaRiprovaMs = mConferma::Conferma::kPausaMs;
  // A request without a reply after so long is said in a row (once), so
  // that the window never looks idle while it waits for a site.
  int iAvvisoAttesaMs = 5000;
  // How long the waits of one run for another program's lock on the archive
  // may last in all, in milliseconds.
  static constexpr int kAttesaArchivioMs = 10000;
  // How many of the newest stored draws each update reads again (about two
  // weeks of draws): a correction the site made to one of them is seen.
  static constexpr int kStoriciRiletti = 6;
  // How many stored draws each update reads again at most besides the
  // newest, among those with values no draw of their time can have and
  // those stored before their prizes were all out (by turns: never the same
  // ones for good while others wait): an archive an earlier build filled
  // with them costs no update more than some pages.
  static constexpr int kImpossibiliRiletti = 20;

  // New clients, the synchronisation pointer read (or made when the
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
  void thrRiprova_Run();
  void tmrRiprova_Action();

  // Whether a request for `url` is waiting its turn (made, not sent yet).
  bool InAttesaDelTurno(const QString& url) const;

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
  // The archive was built again (a stored draw put right, every other kept),
  // ending with the draw (anno, concorso): what shows the archive reads it
  // again.
  void ArchivioRicostruito(qint64 anno, qint64 concorso);
  // The chain has ended (not after Chiudi()).
  void Fine(SyncChain::EsitoAggiornamento esito);

 private:
  enum class Risposta { Attesa, Pagina, Errore };
  // Takes the reply of a step's client: the page (timer stopped), an error
  // (timer stopped) or nothing yet.
  Risposta Prendi(ClsHttp* client, QTimer* timer, QString* page);
  // A request made: it goes when its turn comes (at once without a 429 in
  // the update), after the requests made before it.
  struct Richiesta {
    ClsHttp* client = nullptr;
    qint64 timeout = 0;
    QString url;
    QString cosa;
    bool senzaCache = false;
    QString riga;  // the row said as it leaves (none: none)
    qint64 riservata = -1;  // the turn kept for it (Prenota), on the chain's clock; -1: none
  };
  // Sends the requests whose turn has come, in order, and waits for the next turn.
  void Turno();
  // How often a request that waits for a block of refusals to end looks again.
  static constexpr qint64 kRiguardaBloccoMs = 250;
  // The rows of the pace, after an answer of the site: the pace of its
  // limits, when it changed by half or more since said, and a window of
  // refusals that ended (once an update).
  void DiIlRitmo();
  void Invia(const Richiesta& r);
  // The pace of the requests after a failed one (a 429, a wait the site
  // asked for); a row says why when the spacing begins.
  void Rallenta(const ClsHttp* client);
  // A failed request as the chain takes it: why (the client's words, and the
  // wait the site asked for when it is longer than the chain waits), whether
  // it is asked again, the wait the site asked for (0: none), and whether it
  // is a 429 under the pace, which does not count against the requests asked
  // again (`limitata`).
  struct Mancata {
    QString motivo;
    bool passeggera = false;
    int attesaMs = 0;
    bool limitata = false;
  };
  Mancata Mancanza(const ClsHttp* client) const;
  // Keeps a turn for a request asked again after a quick failure, at least
  // `minimoMs` from now, where the pace lets it go and no other kept turn
  // stands in its way: how long from now (the row says it) it goes. The
  // request made at its pause's end (riservaAllInvio_) takes it.
  qint64 Prenota(qint64 minimoMs);
  // Whether a request without a kept turn, sent at `ora`, would make a kept
  // one wait: when that turn comes, on the chain's clock (-1: it would not).
  qint64 TurnoTenuto(qint64 ora);
  void AvviaPasso(QTimer* timer, void (SyncChain::*run)());
  // `senzaCache`: no cache on the way may answer (a page asked for again).
  // `cosa`: what is asked for, as the row of a long wait names it ("i dati del programma").
  void Richiedi(ClsHttp* client, qint64 timeout, const QString& url, const QString& cosa, bool senzaCache = false);
  using Lettura = mConferma::Lettura;
  // A detail page read for the draw (concorso of the slug's year): its
  // dictionary, or none with `why` saying what is wrong with the page
  // (missing markers, or another draw than the one expected) and `motivo`
  // the same in a clause ("manca il jackpot"). `ultimaDelSito`: the draw is
  // the site's newest, whose page a caption about the latest draw speaks of.
  // `fermata`: the reading was stopped (Ferma(), the window's close).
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
  // salvata") and the reason. With `nonFatto` empty the work needs no
  // archive (a page read): it runs on an unconnected handle.
  template <typename T>
  void AParte(std::function<T(DbSQLite&)> work, std::function<void(const T&)> then, const QString& nonFatto);

  using Pagina = mConferma::Pagina;
  using Esame = mConferma::Esame;
  // The comparison with the reference copy at the start of an update, on
  // the worker: the first stored draw that differs, and the archive rebuilt
  // to the copy's values beside the working one.
  struct Riparazione {
    bool letto = true;
    bool occupato = false;
    bool fermata = false;
    QString motivo;      // why the archive was not read, or not rebuilt
    QString differenza;  // the row's statement of the difference (none: the archive agrees)
    QStringList altre;   // ... of the later draws that differ too
    int aggiunte = 0;    // the copy's draws after the archive's last, added
    mArchiveRebuild::Draw primaAggiunta, ultimaAggiunta;
    QString copiaIlleggibile;  // the row of a reference copy that cannot be read
    mArchiveRebuild::Outcome fatto;
    std::shared_ptr<mArchiveRebuild::Prepared> ricostruito;
  };
  void ConfrontaRiferimento();
  void DopoConfronto(const Riparazione& r);
  // The new archive put in place of the working one, the window's handle
  // closed meanwhile and opened again: then `fatto`; on a failure the update
  // stops with `nonFatto` and the reason.
  void MettiAlPosto(const std::shared_ptr<mArchiveRebuild::Prepared>& prepared, const QString& nonFatto,
                    std::function<void()> fatto);

  // The year page search: what it lists after the newest draw known.
  void CercaNellAnno(const QString& page);
  // The pages of the update: the stored draws read again, then the new ones.
  void LeggiPagine();
  // Sends the requests that can go (a first request, one asked again); once
  // every page is decided or in doubt, the check.
  void Avanza();
  // The client a page's request went on: its first request, a request asked
  // again once the one before was read, one asked again after a quick failure.
  enum class Canale { Prima, DiNuovo, Riprova };
  int& Posto(Canale canale) {
    return canale == Canale::Prima ? prima_ : canale == Canale::DiNuovo ? diNuovo_ : riprova_;
  }
  // The reply (or the failure) of the request on `canale`'s client, taken
  // when it came (its step's poll): Arrivata or NonAvuta.
  void RispostaDellaPagina(Canale canale, ClsHttp* client, QTimer* timer);
  // A reply of page `index`, on its client: taken as read alike, or read on the worker.
  void Arrivata(int index, Canale canale, const QString& page);
  void DopoLettura(int index, Canale canale);
  // A call on the replies of page `index` that they refused (the chain and
  // them no longer agree): the update ends, nothing written on them.
  void Incoerente(int index, const char* chiamata);
  // The request of page `index` failed (`m.passeggera`: quickly, in a way
  // that may pass: asked again after a pause, within its requests).
  void NonAvuta(int index, Canale canale, const Mancata& m);
  // Runs `poi` after `ms`, unless the steps are stopped meanwhile; a stop
  // pressed during the pause ends the chain at once.
  void DopoPausa(int ms, std::function<void()> poi);
  // A page other than a draw's (a year page, the program data) whose request
  // failed (its client says how): true when it is asked again after a pause
  // (a row says so: "<nonScaricata> (<why>): <chiedo> di nuovo fra 1 s."),
  // false when its requests are over (`motivi` then says why each failed).
  struct Tentativi {
    int richieste = 0;
    QStringList motivi;
  };
  bool Riprova(Tentativi& t, ClsHttp* client, const QString& nonScaricata, const QString& chiedo,
               std::function<void()> ancora);
  // "Aggiorno dati programma - END." once, for the row INI said.
  void FineDatiProgramma();
  // Every page decided: checked on the worker.
  void Esamina();
  void DopoEsame(const Esame& esame);
  // The stored draws to put right, put right.
  void Correggi(const mConferma::Correzione& c, const QVector<mDrawStoring::DrawValues>& inArchivio);
  // The writes, in order, up to the first draw in doubt.
  void Scrivi(int index);
  void DopoScrittura(int index, const mDrawStoring::Result& r, bool occupato);
  // The end: rows for what was read and not written, then the last row.
  void Concludi();
  // The row of the draws read and not written from `from` on, when any, for `why`.
  void NonSalvate(int from, const QString& why);
  // "Aggiornamento interrotto." after the message (when given), saying the
  // new draws stored before (DopoLeSalvate); when the results site could not
  // be reached at all, a row before it says what to check.
  void Interrompi(const QString& message);
  // " dopo aver salvato 12 nuove estrazioni (dalla 139/2026 alla 150/2026)",
  // of an update that ends before its end; empty when it stored none.
  QString DopoLeSalvate() const;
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
    // The newest stored draws up to it, oldest first, as the archive holds them.
    QVector<mDrawStoring::DrawValues> ultime;
    // The draws after it that the reference copy beside the archive holds,
    // with the copy's values (read with `riferimento`): their pages are not
    // needed.
    QVector<mArchiveRebuild::DelRiferimento> dellaCopia;
    // The stored draws up to it whose pages are read again too (read with
    // `riferimento`): with values no draw of their time can have, or stored
    // before their prizes were all out; at most kImpossibiliRiletti, chosen
    // by turns (mArchiveRebuild::DaRileggere), the number of the update's
    // choice, and how many others wait.
    QVector<mArchiveRebuild::Impossibile> impossibili;
    qint64 giro = 0;
    int altre = 0;
    // The stored draws stored from a page that did not show them whole.
    QSet<std::pair<qint64, qint64>> incomplete;
  };
  // The newest synchronisation row (anno and concorso as they are when the
  // table has none); a pointer at 0, 0 starts from the newest stored draw,
  // stored as the row. Nothing is written when a read fails. With
  // `riferimento` (an update's dispatch), also what the update reads besides
  // the pointer: the reference copy's later draws and the stored draws with
  // values no draw of their time can have.
  static Puntatore LeggiPuntatore(DbSQLite& archive, qint64 anno, qint64 concorso, bool riferimento = false,
                                  qint64 giro = 0);
  // The pointer read at the opening, waiting at most `attesaMs` for another
  // program's lock, into UP01_LAST_* and the labels (or a row that says why
  // not); false, with nothing said, when a lock was met and `attesaMs` is
  // shorter than the window's usual short wait (the caller tries again).
  bool LeggiPuntatoreAllApertura(int attesaMs);
  // The dispatch reads the pointer on the worker, and goes on with it.
  void LeggiIlPuntatore(bool first);
  // The dispatch goes on with the pointer read on the worker.
  void ProseguiProcessoSync(bool first, const Puntatore& p);
  // "Aggiornamento fermato dall'utente." and the end of the chain.
  void FermataUtente();
  // The labels: the last draw stored, and the draw being synchronised (the
  // one read or written, else the one looked for).
  void ScriviEtichette(bool withDate);
  // The labels as a chain that ends leaves them (see SyncChain.cpp).
  void EtichetteAllaFine();
  // The draw the label of the current synchronisation names: the last one
  // stored, or one the site has listed (never the one the search looks for,
  // which the site may not have).
  void Corrente(qint64 anno, qint64 concorso) {
    correnteAnno_ = anno;
    correnteConcorso_ = concorso;
  }
  void Termina(EsitoAggiornamento esito);
  // Aborts every pending reply, stops the step timers and drops the worker's
  // task in progress, without waiting for it; forgets what the run read.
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
  // The tasks of the run in progress (one at a time but for the pages'
  // readings: each step waits for the result of the one before), from its
  // first task until the steps stop.
  std::shared_ptr<Archivio> archivio_;
  // The newest stored draws, as the dispatch read them: their pages are read again.
  QVector<mDrawStoring::DrawValues> ultime_;
  // The draws after them that the reference copy holds, with its values:
  // read once an update, for the requests and for the check.
  QVector<mArchiveRebuild::DelRiferimento> dellaCopia_;
  // The stored draws with values no draw of their time can have (an earlier
  // build stored them so): their pages are read again at every update, as
  // the newest stored draws' are, until two replies alike put them right.
  QVector<mArchiveRebuild::Impossibile> impossibili_;
  // ... the update's choice of them, and how many others wait their turn.
  qint64 giroRiletture_ = 0;
  int altreDaRileggere_ = 0;
  // The stored draws stored from a page that did not show them whole.
  QSet<std::pair<qint64, qint64>> incomplete_;
  // The draws of the update: the stored draws read again, then the draws the
  // year pages list, in order.
  QVector<Pagina> pagine_;
  // The year pages searched: the newest draw the search has (listed, else
  // stored), and whether the page of the year being searched listed any.
  qint64 ultimoAnno_ = 0, ultimoConcorso_ = 0;
  // The order of the pages' first requests (indexes of pagine_), and the next one.
  QVector<int> ordine_;
  int prossima_ = 0;
  // The page whose first request (cHttpDett), request asked again
  // (cHttpLastDett) or request asked again after a quick failure
  // (cHttpRiprova) is on its way or being read; -1: none.
  int prima_ = -1, diNuovo_ = -1, riprova_ = -1;
  // The pages to ask for again, in the order they came due; those asked
  // again after a quick failure, with their kept turns.
  QVector<int> daRichiedere_;
  QVector<int> daRiprovare_;
  QHash<int, qint64> turnoDi_;
  // A request failed for good: no further page is asked for the first
  // time; the page whose request it was.
  bool primeFinite_ = false;
  int senzaRisposta_ = -1;
  // The requests sent by each client, to tell the one a late notice is about.
  QHash<ClsHttp*, quint64> inviate_;
  // The pace of the requests of the update, on the chain's clock; the
  // requests waiting for their turn, oldest first (Turno sends them); when
  // each client's last request went.
  RitmoRichieste ritmo_;
  QElapsedTimer orologio_;
  QVector<Richiesta> coda_;
  // The row the next request made says as it leaves ("Rileggo la pagina ..."):
  // set just before the step that makes it, taken by Richiedi.
  QString rigaAllInvio_;
  // The turn the next request made takes (Prenota), as rigaAllInvio_; -1: none.
  qint64 riservaAllInvio_ = -1;
  // The turns kept, on the chain's clock.
  QVector<qint64> riservate_;
  // The pace of the limits the site showed, as a row last said it (0: none
  // said); said again when it changes by half or more. Whether a window of
  // refusals was said (once an update).
  qint64 ritmoDetto_ = 0;
  bool finestraDetta_ = false;
  QTimer* tmrTurno_ = nullptr;
  // When each client's request went, and the number the pace gave it; the
  // clients whose request tries the site during a block of refusals.
  QHash<const ClsHttp*, qint64> inviataAlle_;
  QHash<const ClsHttp*, quint64> richiestaDi_;
  QSet<const ClsHttp*> prove_;
  // The pauses before a request asked again, still to end; raised by every
  // stop of the steps, so that a pause of an earlier run does nothing.
  int inPausa_ = 0;
  quint64 generazione_ = 0;
  // The requests of the year page being searched, and of the program data.
  Tentativi anno_, datiProgramma_;
  bool datiProgrammaAperti_ = false;  // "Aggiorno dati programma - INI..." said, its END not yet
  // What the check of the pages found, for the writes.
  Esame esame_;
  // The archive was compared with the reference copy in this run.
  bool riferimentoConfrontato_ = false;
  bool confrontoDetto_ = false;  // the check of the pages said (once a run)
  int ricostruzioni_ = 0;  // how many times the run rebuilt the archive
  int scritte_ = 0;        // the draws written
  // The new draws stored (not those the archive already held): how many,
  // the first and the last.
  int salvate_ = 0;
  std::pair<qint64, qint64> primaSalvata_, ultimaSalvata_;
  // Why the results site could not be reached at all, when its last request
  // failed so (none once a reply of it came).
  QString irraggiungibile_;
  int daScrivere_ = -1;    // the first page not written yet, once the writes have begun
  bool nonSalvateDette_ = false;  // the draws left unwritten are said
  bool dataEtichetta_ = false;    // the label of the last draw stored says its date
  qint64 correnteAnno_ = 0, correnteConcorso_ = 0;  // the draw the label of the current one names
};
