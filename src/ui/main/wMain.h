#pragma once
// The main window: the program's one default window. It owns the banner, the
// five tab buttons and the page panel with the five page containers for its
// whole life; every other window reaches a page through its single instance
// (wMain::Instance()->cntCreaSist() and the like) and asks it through the
// page's named methods. The banner, the tabs and the panel are the window's own.

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>

#include "AvvioDati.h"
#include "CartellaDati.h"
#include "FileUtente.h"
#include "DbSQLite.h"

class QCloseEvent;
class QDateTime;
class QFrame;
class QLabel;
class QPainter;
class QStackedWidget;
class QTimer;
class QWidget;
class Compito;
class CustButton;
class CustTabButton;
class contAlgoritmi;
class contCreaSistema;
class contImpStampante;
class contSistemiSalvati;
class contStorico;

class wMain : public QMainWindow {
  Q_OBJECT
 public:
  // The single instance, created (and opened) at the first call.
  static wMain* Instance();
  // True once the instance exists (does not create it).
  static bool HasInstance();

  // Shows the window centred on the main screen.
  void Show();

  // Client area (below the menu bar) at creation, and its smallest size.
  static constexpr int kFormWidth = 1260;
  static constexpr int kFormHeight = 800;
  static constexpr int kMinWidth = 1100;
  static constexpr int kMinHeight = 686;

  // The start-up's database steps on a data folder ("/" at the end), as the
  // start-up's own unit does them (avvio::ApriArchivio and
  // avvio::ApriDatabaseUtente, AvvioDati.h); the window shows the player
  // their messages at once, in order. True when the database is open. (The
  // Open event keeps the messages until the window has painted.) An archive
  // another program holds is opened off the window's thread once it is free,
  // and the pages read then.
  bool OpenArchive(const QString& dataFolder);
  // The user database, with the shipped empty one of the program's shipped
  // folder for a file that holds nothing.
  bool OpenUserDatabase(const QString& dataFolder);
  // Both, in the start-up's order.
  void OpenDatabases(const QString& dataFolder);
  // Work the Open event waits for before it opens the databases (the copy of
  // the shipped files, when it runs on a thread of its own).
  static void WaitBeforeOpening(std::shared_future<void> work);
  // Starts SQLite's check of the data folder's archive and user database on
  // threads of their own (avvio::AvviaControlli), and the read of the archive
  // page's draws, so that they run while the program starts; the openings
  // take the verdicts, and the page the draws, when the file has not changed
  // since and was found sound. Asked again for the same file, unchanged,
  // it lets the running ones go on.
  static void StartArchiveCheck(const QString& dataFolder);
  // Waits for whatever the start began on threads of its own (the checks,
  // the early reads, the copy of the shipped files) and forgets it. The Open
  // event does so once it has taken what they read; the program does so on
  // its way out whatever happened before, so that no such thread outlives
  // the start.
  static void EndEarlyWork();
  // The same, and the check of the user database that its opening waits
  // for stopped too: on the program's way out.
  static void StopEarlyWork();
  // The name a damaged archive is kept under in the data folder, dated, and
  // not yet taken there: "Quintora-danneggiato-2026-10-09_213005.s3db".
  static QString DamagedArchiveName(const QString& dataFolder, const QDateTime& when);

  // Banner figures of the newest prize row; the banner repaints.
  void RefreshMontepremio();
  // Rebuilds App's operators dictionary from the operators table.
  void RefreshDicGiocaOnline();

  // New-version notice through the desktop notification centre.
  void VisualizzaPopupNuovaVersione(const QString& version);
  void ShowMessagePopup(const QString& title, const QString& subtitle, const QString& text);
  // Statistiche menu.
  bool _mnuStatsFreqAmbi_Action();
  bool _mnuStatsFreqTerni_Action();
  bool _mnuStatsFreqGemelli_Action();
  bool _mnuStatsCronomiaFreq_Action();
  bool _mnuStatsCronomiaRit_Action();
  bool _mnuStatsAndamentoNumeri_Action();
  bool _mnuStatsNumeriInUscitaRit_Action();
  bool _mnuStatsPronNumRit_Action();
  bool _mnuStatsPronNumSpia_Action();
  bool _mnuStatsFirmaGrafica_Action();
  bool _mnuStatsMediaVincite_Action();
  // Help menu.
  bool _mnuVideoTutorial_Action();
  bool _mnuGuidaAiSistemi_Action();
  bool _mnuGuidaAgliAlgoritmi_Action();
  bool _mnuGuidaVerificaSistema_Action();
  bool _mnuGuidaGiocaOnLine_Action();
  bool _mnuGuidaSettingStampante_Action();
  bool _mnuGuidaStatistiche_Action();
  bool _mnuSitoWeb_Action();
  bool _mnuInfoSu_Action();

  // Tab buttons.
  void cmdStorico_Action();
  void cmdCreaSistema_Action();
  void cmdSistemiSalvati_Action();
  void cmdTestStampa_Action();
  void cmdAlgoritmi_Action();
  // Help button: the guide of the page shown.
  void cmdGuida_Action();
  // The guide path of a page of tbPage ("" for none).
  static QString GuidaPath(int page);

  // Shows the builder page, as its tab does.
  void MostraCreaSistema();

  // Page containers' events.
  void cntCreaSist_Open();
  void cntStorico_Open();
  void cntAlgoritmi_Open();
  void cntSistSalvati_Open();
  // The archive page has read the archive again: the saved-systems page's
  // list of draws follows it.
  void cntStorico_AfterRefreshData();
  // The archive page has chosen a draw: the saved-systems page scores against
  // it (a page not built yet takes it when it is).
  void cntStorico_EstrazioneScelta();

  // Draws the banner on a context as wide as the banner.
  void cnvTop_Paint(QPainter& g, int width);
  // An amount as the banner writes it: "€ " and the whole euros, rounded and
  // grouped by thousands in the default locale ("€ 2.345.679" in Italian).
  static QString FormatAmount(double euros);

  // The window's state: the banner's amounts, the background colour and the
  // page shown.
  struct StatoFinestra {
    double dTotJackpot = 0;
    double dTotMontepremi = 0;
    QColor cColorBackground{0x4E, 0x9F, 0x43};
    // Index of the page shown in tbPage (0 archive ... 4 print settings).
    int iPagina = 0;
  };
  const StatoFinestra& Stato() const { return stato_; }

  // The five pages, for the window's whole life: the one way the other pages
  // and windows reach each other. The archive page is built with the window;
  // the four hidden behind it one at a time once the window has painted, so
  // that the start waits only for what it shows. Asking for any of them
  // builds, there and then, those not built yet: callers always find every
  // page built and read.
  contStorico* cntStorico() { return cntStorico_; }
  contCreaSistema* cntCreaSist();
  contSistemiSalvati* cntSistSalvati();
  contAlgoritmi* cntAlgoritmi();
  contImpStampante* cntImpStampa();
  // True once the four hidden pages are built.
  bool PagineCostruite() const { return pagineDaCostruire_ == 0; }

  // A page's list that another program's hold kept from being read, the file
  // open (the saved systems, the algorithms): read again, quietly, once the
  // file is free (looked at off the window's thread).
  void RileggiQuandoLibero();

  // Said with the start's messages, in their order, over the painted window
  // (or, once they have been said, from the event loop).
  void DiAllAvvio(const QList<avvio::Messaggio>& messaggi) { DiDopoLAvvio(messaggi); }

 protected:
  // A close while the player has a dialog open (a message, a prompt, the
  // download or the about window) is kept and done once it is closed. A
  // close while a write waits for the user database (a save given during
  // its check) asks first: the window stays until it is written, then
  // closes by itself (closed again, it asks whether to give it up), or closes
  // at once without it. Asked to end from outside, it gives it up, logged.
  void closeEvent(QCloseEvent* event) override;
  // Watches the archive page for its first paint (see Show).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Form (each control is named after its member).
  QFrame* Line1 = nullptr;
  QWidget* cnvTop = nullptr;
  CustButton* cmdGuida = nullptr;
  QStackedWidget* tbPage = nullptr;
  CustTabButton* cmdStorico = nullptr;
  CustTabButton* cmdCreaSistema = nullptr;
  CustTabButton* cmdSistemiSalvati = nullptr;
  CustTabButton* cmdTestStampa = nullptr;
  CustTabButton* cmdAlgoritmi = nullptr;
  contStorico* cntStorico_ = nullptr;
  contCreaSistema* cntCreaSist_ = nullptr;
  contSistemiSalvati* cntSistSalvati_ = nullptr;
  contAlgoritmi* cntAlgoritmi_ = nullptr;
  contImpStampante* cntImpStampa_ = nullptr;
  StatoFinestra stato_;
  bool firstPaintLogged_ = false;
  bool firstPaintSeen_ = false;
  // Hidden pages still to build, and whether one is being built now.
  int pagineDaCostruire_ = 4;
  bool costruendoPagina_ = false;
  // Builds the next hidden page, in the panel's order (builder, saved
  // systems, algorithms, print settings), and reads what it shows.
  void CostruisciPagina();
  // Builds every hidden page not built yet (not while one is being built).
  void CostruisciPagine();
  // After the first paint: the next hidden page on the next turn of the
  // event loop, so the window answers between one page and the next.
  void CostruisciPagineDopo();
  wMain();
  ~wMain() override;
  void Layout();
  void Event_Open();
  void Event_Close();
  void BindMenuHandlers();
  // Deselects every tab but `keep` and shows `page`.
  void ShowPage(CustTabButton* keep, int page);
  // The file opened after the start: the pages read what they show.
  void UtenteAperto();
  // A hold that kept lists from being read has ended: they are read again.
  void UtenteLibero();
  // The notices of the pages that read the user database, from its state.
  void AggiornaAvvisi();
  // What the opening left for after the window found, said as the start's
  // messages are.
  void DiDopoLAvvio(const QList<avvio::Messaggio>& messaggi);
  // What the start-up's steps on the databases have to tell the player: kept
  // by the Open event, shown over the window once it has painted (or, for a
  // window never painted, kAttesaMessaggiAvvioMs after the Open event), in
  // order; a program asked to end meanwhile shows none.
  QList<avvio::Messaggio> messaggiAvvio_;
  static constexpr int kAttesaMessaggiAvvioMs = 2000;
  void DiciMessaggiAvvio();
  bool messaggiAvvioDetti_ = false;
  // What keeps the data folder from being written, as the Open event found
  // it: said in one message, first, in place of the start's messages that
  // only say what it does to one file.
  avvio::GuastoCartella guastoCartella_;
  // The start's message on writes an earlier end from outside did not make.
  QString nonSalvatiDaDire_;
  // What the opening found once the start's messages were said: handed to
  // the queue of messages from the event loop, after them.
  QList<avvio::Messaggio> messaggiDopo_;
  void DiciMessaggiDopo();
  // The archive's opening left for later, the file held by another program
  // at the start: done on a job of its own once the file is free (or ended
  // by the window's closing). `detto`: what the start says of the hold,
  // dropped while still to be said once the archive is open.
  std::unique_ptr<Compito> aperturaArchivio_;
  QString cartellaArchivio_;
  QList<avvio::Messaggio> messaggiAttesa_;
  // What the start said of the archive's hold, closed once the archive
  // page has read the draws.
  QStringList presaArchivioDaChiudere_;
  void AttendiArchivio(const QString& dataFolder, const QList<avvio::Messaggio>& detto);
  // The opening's outcome: the window's handle connected, the banner, the
  // operators and the pages read; what it found is told.
  void ArchivioLibero(avvio::EsitoArchivio e);
  // The user database from the start on (its opening, its check, the watch
  // on another program's hold, the commands that wait for them): the window
  // shows what it says.
  avvio::FileUtente* file_ = nullptr;
  // The close asked to wait for the writes that waited (the player said
  // so): the window closes once they are done; a close meanwhile asks
  // whether to give them up.
  bool chiudiDopoLeScritture_ = false;
  // The writes that had failed when the player said so, and the window's
  // title then: a write that fails meanwhile gives the close up, and the
  // window stays (ChiudiQuandoScritto).
  qint64 scrittureNonRiuscitePrima_ = 0;
  QString titoloPrimaDellaChiusura_;
  // The close under way is the one that follows the writes that waited.
  bool chiusuraDopoLeScritture_ = false;
  // A question of the close is open; the window is closed (Event_Close).
  bool chiedendoChiusura_ = false;
  // The first question of the close, while it is open: its text, what it
  // says after what the writes wait for, and what they waited for as it
  // was asked. Its explanation follows what they wait for while it is open
  // (AggiornaDomandaChiusura), as the pages' notices do.
  QString domandaChiusura_, restoDomandaChiusura_;
  int attesaDomandaChiusura_ = -1;
  // What the writes that wait wait for, as the close's question says it;
  // `aperta`: the question is open already (nothing runs until it is
  // answered).
  QString QuandoSiSalva(bool aperta, int* attesa) const;
  void AggiornaDomandaChiusura();
  // A close came while the player had a dialog open: done again once it is
  // closed, in the queue of messages' turn (mFunz::QuandoNessunDialogo).
  bool chiusuraRimandata_ = false;
  void RimandaChiusura();
  // The writes the player gave up (userDB::Rinunce) when "Sì" was answered:
  // those given up since are named as such when the window closes.
  qsizetype rinunceAllaChiusura_ = 0;
  qsizetype scrittureAllaChiusura_ = 0;
  bool chiusa_ = false;
  // What the window says meanwhile, beside the tabs, and how to give it up.
  QLabel* lblChiusura = nullptr;
  void DiChiusura(const QString& testo);
  // How long the window says that its close was given up.
  static constexpr int kChiusuraAnnullataMs = 60000;
  // Whether the window may close now: asks the player when a write waits
  // (false meanwhile: the answer closes the window, or keeps it).
  bool ChiusuraConsentita();
  // The answer to the close's question (`primaDomanda`: whether to save
  // first; otherwise whether to close without saving): true when the window
  // is to close now, what waited given up.
  bool RispostaAllaChiusura(bool primaDomanda, bool risposta, qsizetype scritture, const QStringList& cose);
  void ChiudiQuandoScritto();
  static bool OpenProductPage(const QString& path);
};
