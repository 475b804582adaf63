#pragma once
// The user database of the data folder from the start on, in one place: its
// opening (at once for a small file; after the window, once SQLite's check
// of the file has its verdict, for a large one or one whose last write did
// not end), the watch on another program's hold, a journal that cannot be
// rolled back, the one message a hold brings, and the pages' commands that
// wait for any of them. The window only shows what it says: its signals give
// the state for the pages' notices, the messages for the player, the moment
// the pages may read the file, and what a close would leave unsaved.
//
// Every try on the file but the start's first one runs off the window's
// thread: the check, the opening that follows it (on a connection of its
// own, which the module handle then takes over) and the watch's looks.
// Nothing the window's thread does here waits for them, nor for a rollback.
//
// Order once the file opens: the commands that waited run first, in the
// order given, from the event loop (never inside the page's handler that
// gave one, nor over any dialog the player has open), and the readings the
// program starts itself (the lists, the print settings) come only after
// them and after the writes they started, so that no command meets the
// program's own reading and is refused for it. A command also waits while a
// reading of the program's own holds the file (a system's columns). A
// command that waited for the check keeps waiting through a hold met when
// the check ends. A write the player made (a command that names it) looks
// at the file first: while another program holds it, even for reading (at
// the start, or begun while the program runs), it waits for the release, as
// its page says, and runs then; any other command runs at once and is
// refused for the hold. A write whose begin met a hold taken after that look
// goes back to waiting (AttendiRilascio): no write ever waits for another
// program's lock inside SQLite, beside its reading.
//
// One hold, one message: the first page that meets it says so (DiPresa), the
// others join that message; the watch looks at the file once every
// userDB::kRiprovaMs until the hold ends, whether the message is still open
// or not, without a lock that would keep another program from the file; an
// opening that finds it held again is tried again only at the next look.
// Then the message closes and the pages read again what they could not
// (Libero). A later hold is said again.
//
// For the window's thread. The main window owns the one instance; it sets
// userDB's coordination (userDB::ConDatabaseAperto and the like) while it
// lives, and userDB asks it the opening's state (userDB::InAttesa and the
// like).

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "AvvioDati.h"
#include "ElencoNonSalvati.h"

class QTimer;

namespace avvio {

class FileUtente : public QObject {
  Q_OBJECT
 public:
  enum class Stato {
    // The opening is done: the file open, or not to be opened (damaged, not
    // a database, ...: the opening's messages said so).
    Aperto,
    // The opening runs off the window's thread (SQLite's check of the file,
    // then the opening with its verdict), or waits for the window's first
    // paint to begin.
    InControllo,
    // Another program holds the file: the opening follows once it is free.
    Tenuto,
    // A journal beside the file cannot be rolled back: the file is neither
    // read nor written until the program starts again (said once).
    GiornaleBloccato,
  };

  explicit FileUtente(QObject* parent = nullptr);
  ~FileUtente() override;

  // At start: the data folder's user database opened now, or its opening
  // left for after the window (Stato). The messages are the start's, to be
  // said over the painted window.
  QList<Messaggio> Apri(const QString& cartellaDati, const QString& cartellaSpedita);
  // The window has painted: a check left for after it may begin (it begins
  // kAttesaFinestraMs after Apri all the same).
  void FinestraDipinta();
  static constexpr int kAttesaFinestraMs = 2000;

  // For the tests that need the opening off the window's thread still under
  // way at a given moment (SQLite's check of the file "in corso"): while
  // held back, an opening begins its work only once let go (or stopped at
  // the end), whatever the load of the machine.
  static void TrattieniAperture(bool trattieni);
  // How many looks of the watch have been answered so far, in the whole
  // program: a test waits for some looks at a held file.
  static quint64 SguardiRisposti();

  Stato StatoAttuale() const { return stato_; }
  // True while the opening, or the readings the program starts itself after
  // it, are still to come: a page opened now is read by them.
  bool InApertura() const { return stato_ == Stato::InControllo || letturePendenti_; }
  // The opening's state as userDB asks it (userDB::InAttesa and the like).
  userDB::StatoApertura StatoPerIModuli() const;

  // A page that reads the file is shown: a file another program held is
  // looked at by the watch (once a second, off the window's thread) and
  // opened once free (the page is read then: Aperto). True while the
  // opening goes on.
  bool Guarda();
  // A page's command (userDB::ConDatabaseAperto): at once, or once nothing
  // keeps it from working; true when it ran at once. While another program
  // holds the file, only a write that names itself (`scrittura`) waits,
  // unless it is `senzaAttesa` (userDB::ScritturaSenzaAttesaDelRilascio): that
  // one runs at once then, and is refused, as an unnamed command is.
  bool Esegui(QObject* contesto, std::function<void()> comando, const QString& scrittura,
              const QString& chiede = QString(), bool senzaAttesa = false);
  // A write the player made whose begin met another program's hold (taken
  // after Esegui looked): it waits for the release from now on, ahead of the
  // commands given after it, and runs then.
  void AttendiRilascio(QObject* contesto, std::function<void()> comando, const QString& scrittura,
                       const QString& chiede = QString());
  // True while the file is open and writes wait for another program to let
  // it go (their pages say so).
  bool InAttesaDelRilascio() const { return stato_ == Stato::Aperto && presaInScrittura_; }
  // A list a hold kept from being read, the file open: read again once the
  // file is free (Libero, and `comando` for QuandoLibero).
  void RileggiQuandoLibero();
  void QuandoLibero(QObject* contesto, std::function<void()> comando);
  // A page met another program's hold (userDB::DiPresa): said once for one
  // hold, from the event loop and over no other message, closed once the
  // hold ends, which the watch looks for from now on.
  void DiPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione);
  // A page's reading refused because another program holds the file
  // (userDB::DiRifiuto): said now, as the hold's one message (closed once it
  // ends), unless the hold is said already. A write's refusal is never this
  // message: it stays until the player closes it.
  void RifiutoPerPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione);

  // A write that waits, as a question names it ("il sistema \"Alfa\""), and
  // what its command still asks the player before it writes ("il nome del
  // nuovo algoritmo"; empty when nothing).
  struct Scrittura {
    QString cosa;
    QString chiede;
  };
  // The writes that wait, in their order; those of one page (`contesto`)
  // alone when given.
  QList<Scrittura> ScrittureInAttesa(const QObject* contesto = nullptr) const;
  // What the commands that wait wait for now (the first keeps the others
  // waiting): SQLite's check of the file, another program's hold, the
  // program's own reading of a system's columns, a dialog the player has
  // open; nothing when none waits, or they are about to run.
  enum class Attende { Niente, Controllo, AltroProgramma, LetturaPropria, Dialogo };
  Attende PerCosaAttende() const;
  // The same as the pages and the close's question say it after "appena":
  // "finisce il controllo del file ...", "il file ... è disponibile",
  // "finisce la lettura in corso delle colonne di un sistema", "chiudi
  // questo messaggio"; empty for Niente.
  QString Attesa() const;
  // What came due and waits only for its turn runs now (no dialog is open,
  // nothing keeps it from the file): a close asks its question after it.
  // True when something ran.
  bool EseguiPronti();
  // The commands that wait dropped, each written one said in the debug log
  // with `perche` (the program closes).
  void AbbandonaComandi(const QString& perche);
  // The program is asked from outside to end (the end of the session, a
  // shutdown): the writes that wait and need nothing more of the player
  // are made now, when the file is free and open; every write that is not
  // (the file held or still in its check, a save or a delete of the
  // program's own still writing it, a name still to be asked, with what was
  // typed of it, a write that failed) is kept in the data folder's list of
  // writes not made, said at the next start (NonSalvatiDaDire), and logged.
  // Nothing runs after it.
  void AllaFineDallEsterno();
  // The writes not made at an earlier end from outside, to be said at the
  // start (ElencoNonSalvati.h): the first of them, how many more and where
  // the whole list is, or that the list cannot be read; none when there are
  // none. Once the player has read it (NonSalvatiDetti), what it said
  // leaves the list: said once.
  std::optional<Messaggio> NonSalvatiDaDire();
  void NonSalvatiDetti();
  // The list's file in the data folder.
  static QString FileNonSalvati(const QString& cartellaDati);
  // While held, no command that waits runs (a question of the close is
  // open); let go, they run if they may.
  void Trattieni(bool trattieni);
  // True while a command waits or a write of the program's runs.
  bool ComandiInCorso() const;

  // Everything ends at once: the opening interrupted, the watch stopped,
  // the commands that wait dropped, nothing run any more. What no
  // interruption ends (the rollback of a large journal) is left to run out
  // (avvio::LavoriLasciati).
  void Ferma();

 signals:
  // The state changed (the pages' notices follow it).
  void StatoCambiato();
  // The commands that wait changed (the pages' notices name them).
  void CodaCambiata();
  // What the opening found, a journal that cannot be rolled back, or one
  // rolled back, to be said to the player.
  void DaDire(const QList<avvio::Messaggio>& messaggi);
  // The file opened after the start: the pages read what they show.
  void Aperto();
  // A hold met with the file open has ended: the pages read again what it
  // kept from being read.
  void Libero();
  // The message said of a hold is no longer so: closed if shown, dropped if
  // still to be said.
  void PresaFinita(const QString& messaggio);
  // No command waits and no write of the program's runs any more.
  void ComandiFiniti();

 private:
  struct Comando {
    QPointer<QObject> contesto;
    std::function<void()> comando;
    QString scrittura;
    QString chiede;
    // A named write that does not wait for another program's release.
    bool senzaAttesa = false;
  };
  class Sentinella;
  class Apertura;
  struct EsitoApertura;

  void Tick();
  // The layout the opening could not give the file (a full disk): tried
  // again by itself from now on, and at every write that asks
  // (userDB::MotivoNonScrivibile), until it is complete.
  void AttendiAggiornamento();
  bool RiprovaAggiornamento();
  qint64 SpazioLibero() const;
  QTimer* tmrAggiornamento_ = nullptr;
  qint64 spazioAllaProva_ = 0;
  QElapsedTimer dallaProva_;
  static constexpr int kRiprovaAggiornamentoMs = 30000;
  // Starts the opening off the window's thread: the check (unless its
  // verdict on the very file is there), then the opening with the verdict.
  void AvviaApertura();
  // Whether the verdict of the last check counts for the file as it lies
  // now (no new check is needed).
  bool VerdettoValido() const;
  void FinisciApertura(const void* id, std::shared_ptr<EsitoApertura> esito);
  void Blocca(const GiornaleNonAnnullabile& giornale, bool dire);
  void Tieni(bool perScrittura);
  void Riapri();
  void Risposta(bool tenuto, quint64 sguardo, quint64 avvio, bool annullato);
  void PostaCoda();
  void EseguiCoda();
  // Whether the file's state lets the first command run (no check, no hold,
  // no reading of the program's own).
  bool FilePronto() const;
  // The first command waits only for a dialog: it takes its turn in the
  // queue of what is said and asked, after what came before it and before
  // what comes after (a close's question), and the pages say what it waits
  // for.
  void AttendiTurno();
  // Adds `cose` (what was not written, and why; with the moment) to the
  // list of writes not made.
  void RegistraNonSalvati(const QList<std::pair<QString, QString>>& cose);
  void DopoComandi();
  // A hold met: false when it is said already (this one joins it).
  bool NuovaPresa(const QString& messaggio);
  // Whether another program holds the file now (a reading too), from its
  // locks alone.
  bool AltroTiene() const;
  // The watch looks at the open file: for any hold while writes wait for
  // the release, else for one that keeps it from being read.
  void GuardaAperto();
  // Another program's hold that writes waited for is over: they run.
  void FinePresaInScrittura();
  void DiciPresa();
  void FinePresa();
  void Avanza();
  QString File() const;

  Stato stato_ = Stato::Aperto;
  QString cartellaDati_, cartellaSpedita_, percorso_;
  // Why a journal cannot be rolled back, and what to do (GiornaleBloccato).
  QString giornaleBloccato_;
  // The last opening found the file held (a new one that does too is not
  // logged again).
  bool tenutoPrima_ = false;
  bool finestraDipinta_ = false;
  QElapsedTimer dallApertura_;
  QTimer* tmr_ = nullptr;
  // The opening under way off the window's thread, and the verdict of the
  // last check (the next opening takes it on the very file, unchanged).
  std::shared_ptr<Apertura> apertura_;
  std::optional<VerdettoUtente> verdetto_;
  // The watch's look rolled back a journal left beside the file: said with
  // the opening that follows.
  bool giornaleAnnullato_ = false;
  QList<Comando> coda_;
  bool codaPostata_ = false;
  // The first command has its turn asked in the queue of messages, and the
  // dialog it waits for as the pages say it.
  bool turnoChiesto_ = false;
  QString dialogoAtteso_;
  bool eseguendo_ = false;
  bool trattenuto_ = false;
  bool letturePendenti_ = false;
  bool listeDaRileggere_ = false;
  QList<Comando> quandoLibero_;
  // The message of the hold under way: said (or to be said), its text, and
  // what is still to be shown.
  bool presaDetta_ = false;
  QString messaggioPresa_;
  std::optional<Messaggio> presaDaDire_;
  // The readings of the file that had got through when the hold was last
  // met (userDB::LettureRiuscite).
  qint64 riuscitiAllaPresa_ = 0;
  // The watch's looks begun when the hold was last met: an answer of one
  // begun before says nothing of it.
  quint64 avviatiAllaPresa_ = 0;
  // The last answer of the watch taken (an older one is dropped).
  quint64 ultimaGestita_ = 0;
  // The file open, writes wait for another program's hold to end
  // (AttendiRilascio), and the watch's looks begun when they began to: an
  // answer of one begun before says nothing of that hold.
  bool presaInScrittura_ = false;
  quint64 avviatiAllaScrittura_ = 0;
  // Ferma has ended everything: nothing more is started nor run.
  bool fermato_ = false;
  // AllaFineDallEsterno has run (once).
  bool fineDallEsterno_ = false;
  // The list of writes not made as the start read it, until its message
  // is closed.
  std::optional<nonsalvati::Lettura> nonSalvatiLetti_;
  std::shared_ptr<Sentinella> sentinella_;
};

}  // namespace avvio
