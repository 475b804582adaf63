#include "wMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <future>
#include <utility>

#include "App.h"
#include "AppMain.h"
#include "AvvioDati.h"
#include "BuildInfo.h"
#include "Compito.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "ListGrid.h"
#include "Log.h"
#include "MainMenuBar.h"
#include "PaginaWeb.h"
#include "QuintoraLogo.h"
#include "SingleWindow.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "printing/contImpStampante.h"
#include "stats/StatsWindows.h"
#include "systems/contSistemiSalvati.h"
#include "wInfo.h"

namespace {

QPointer<wMain>& InstanceSlot() {
  static QPointer<wMain> w;
  return w;
}

// The banner canvas: transparent, painted by the main window.
class BannerCanvas : public QWidget {
 public:
  BannerCanvas(wMain* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    owner_->cnvTop_Paint(g, width());
  }

 private:
  wMain* owner_;
};

// The window's client area: controls are placed by coordinates and follow
// their anchors when it is resized.
class MainClient : public QWidget {
 public:
  explicit MainClient(QWidget* parent) : QWidget(parent) {}
  std::function<void(int, int)> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize(width(), height());
  }
};

// The "System" font of the forms.
QFont SystemFont(int pixelSize, bool bold) {
  QFont f(QStringLiteral("Open Sans"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

}  // namespace

wMain* wMain::Instance() {
  if (!InstanceSlot()) {
    auto* w = new wMain();
    InstanceSlot() = w;
    w->Event_Open();
  }
  return InstanceSlot();
}

bool wMain::HasInstance() { return !InstanceSlot().isNull(); }

wMain::wMain() : QMainWindow(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The program's messages have a window to be said over again.
  mFunz::IniziaMessaggi();
  Layout();
  // The user database's state from the start on; the pages' commands on it
  // go through it (userDB::ConDatabaseAperto).
  file_ = new avvio::FileUtente(this);
  connect(file_, &avvio::FileUtente::StatoCambiato, this, &wMain::AggiornaAvvisi);
  connect(file_, &avvio::FileUtente::CodaCambiata, this, &wMain::AggiornaAvvisi);
  connect(file_, &avvio::FileUtente::StatoCambiato, this, &wMain::AggiornaDomandaChiusura);
  connect(file_, &avvio::FileUtente::CodaCambiata, this, &wMain::AggiornaDomandaChiusura);
  connect(file_, &avvio::FileUtente::DaDire, this, &wMain::DiDopoLAvvio);
  connect(file_, &avvio::FileUtente::Aperto, this, &wMain::UtenteAperto);
  connect(file_, &avvio::FileUtente::Libero, this, &wMain::UtenteLibero);
  connect(file_, &avvio::FileUtente::PresaFinita, this, [this](const QString& messaggio) {
    // Not said yet: no longer so.
    auto questo = [&messaggio](const avvio::Messaggio& m) { return m.testo == messaggio; };
    messaggiAvvio_.removeIf(questo);
    messaggiDopo_.removeIf(questo);
  });
  connect(file_, &avvio::FileUtente::ComandiFiniti, this, &wMain::ChiudiQuandoScritto);
}

wMain::~wMain() = default;

void wMain::Layout() {
  setMenuBar(MainMenuBar::Instance());
  setObjectName("wMain");
  setWindowTitle(App::TitoloApp);

  auto* client = new MainClient(this);
  client->setObjectName("wMainClient");
  client->setAutoFillBackground(true);
  QPalette pal = client->palette();
  pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
  client->setPalette(pal);
  setCentralWidget(client);

  // Creation order decides stacking: later controls lie above earlier ones.
  Line1 = new QFrame(client);
  Line1->setObjectName("Line1");
  Line1->setGeometry(0, 80, 5000, 1);
  Line1->setFrameShape(QFrame::NoFrame);
  Line1->setAutoFillBackground(true);
  QPalette lp = Line1->palette();
  lp.setColor(QPalette::Window, QColor(0xFD, 0xC3, 0x00));
  Line1->setPalette(lp);

  cnvTop = new BannerCanvas(this, client);
  cnvTop->setObjectName("cnvTop");
  cnvTop->setGeometry(0, 0, kFormWidth, 44);

  cmdGuida = new CustButton(cnvTop, "cmdGuida", "Guida");
  cmdGuida->setGeometry(1075, 7, 180, 30);
  cmdGuida->SetHelpColours();
  connect(cmdGuida, &CustButton::Action, this, &wMain::cmdGuida_Action);

  tbPage = new QStackedWidget(client);
  tbPage->setObjectName("tbPage");
  tbPage->setGeometry(0, 81, kFormWidth, kFormHeight - 81);

  // The archive page is shown at the start: it is built now. The other four
  // follow the first paint (CostruisciPagina). Each page's constructor is its
  // own Open code; the main window's handler then gives it its ParentWindow.
  cntStorico_ = new contStorico(nullptr);
  cntStorico_->setObjectName("cntStorico");
  tbPage->addWidget(cntStorico_);  // page 0
  tbPage->setCurrentIndex(0);
  cntStorico_Open();
  connect(cntStorico_, &contStorico::AfterRefreshData, this, &wMain::cntStorico_AfterRefreshData);

  // The page tabs, in CustTabButton's own colours and font.
  auto tab = [client](const char* name, int left, int width, const char* caption) {
    auto* b = new CustTabButton(client);
    b->setObjectName(name);
    b->setGeometry(left, 51, width, 30);
    b->Caption = caption;
    return b;
  };
  cmdStorico = tab("cmdStorico", 5, 150, "Storico estrazioni");
  cmdStorico->SetSelected(true);
  cmdCreaSistema = tab("cmdCreaSistema", 160, 150, "Crea sistema");
  cmdSistemiSalvati = tab("cmdSistemiSalvati", 315, 150, "Sistemi salvati");
  cmdTestStampa = tab("cmdTestStampa", 1075, 180, "Impostazioni di stampa");
  cmdAlgoritmi = tab("cmdAlgoritmi", 470, 150, "Algoritmi");
  connect(cmdStorico, &CustTabButton::Action, this, &wMain::cmdStorico_Action);
  connect(cmdCreaSistema, &CustTabButton::Action, this, &wMain::cmdCreaSistema_Action);
  connect(cmdSistemiSalvati, &CustTabButton::Action, this, &wMain::cmdSistemiSalvati_Action);
  connect(cmdTestStampa, &CustTabButton::Action, this, &wMain::cmdTestStampa_Action);
  connect(cmdAlgoritmi, &CustTabButton::Action, this, &wMain::cmdAlgoritmi_Action);

  // Anchors: the banner and the page panel stretch, the help button and the
  // print-settings tab keep their distance from the right edge.
  client->onResize = [this](int w, int h) {
    cnvTop->setGeometry(0, 0, w, 44);
    cmdGuida->move(w - (kFormWidth - 1075), 7);
    cmdTestStampa->move(w - (kFormWidth - 1075), 51);
    tbPage->setGeometry(0, 81, w, h - 81);
    // Every page fills the panel, also the hidden ones, so a page that
    // arranges itself from its own size finds the right one at any time.
    for (int i = 0; i < tbPage->count(); ++i) tbPage->widget(i)->setGeometry(tbPage->rect());
  };
  // The form's sizes are those of the client area. A menu bar drawn inside
  // the window (not a global one) is added above it, so the pages keep their
  // height: the frame is the client area plus the menu bar.
  client->setMinimumSize(kMinWidth, kMinHeight);
  client->resize(kFormWidth, kFormHeight);
  const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
  resize(kFormWidth, kFormHeight + menuHeight);
  setMaximumSize(32000, 32000);

  BindMenuHandlers();
}

void wMain::BindMenuHandlers() {
  struct Binding {
    const char* item;
    bool (wMain::*handler)();
  };
  static const Binding bindings[] = {
      {"mnuStatsFreqAmbi", &wMain::_mnuStatsFreqAmbi_Action},
      {"mnuStatsFreqTerni", &wMain::_mnuStatsFreqTerni_Action},
      {"mnuStatsFreqGemelli", &wMain::_mnuStatsFreqGemelli_Action},
      {"mnuStatsCronomiaFreq", &wMain::_mnuStatsCronomiaFreq_Action},
      {"mnuStatsCronomiaRit", &wMain::_mnuStatsCronomiaRit_Action},
      {"mnuStatsAndamentoNumeri", &wMain::_mnuStatsAndamentoNumeri_Action},
      {"mnuStatsNumeriInUscitaRit", &wMain::_mnuStatsNumeriInUscitaRit_Action},
      {"mnuStatsPronNumRit", &wMain::_mnuStatsPronNumRit_Action},
      {"mnuStatsPronNumSpia", &wMain::_mnuStatsPronNumSpia_Action},
      {"mnuStatsFirmaGrafica", &wMain::_mnuStatsFirmaGrafica_Action},
      {"mnuStatsMediaVincite", &wMain::_mnuStatsMediaVincite_Action},
      {"mnuVideoTutorial", &wMain::_mnuVideoTutorial_Action},
      {"mnuGuidaAiSistemi", &wMain::_mnuGuidaAiSistemi_Action},
      {"mnuGuidaAgliAlgoritmi", &wMain::_mnuGuidaAgliAlgoritmi_Action},
      {"mnuGuidaVerificaSistema", &wMain::_mnuGuidaVerificaSistema_Action},
      {"mnuGuidaGiocaOnLine", &wMain::_mnuGuidaGiocaOnLine_Action},
      {"mnuGuidaSettingStampante", &wMain::_mnuGuidaSettingStampante_Action},
      {"mnuGuidaStatistiche", &wMain::_mnuGuidaStatistiche_Action},
      {"mnuSitoWeb", &wMain::_mnuSitoWeb_Action},
      {"mnuInfoSu", &wMain::_mnuInfoSu_Action},
  };
  MainMenuBar* bar = MainMenuBar::Instance();
  for (const Binding& b : bindings) {
    if (QAction* a = bar->ItemNamed(b.item)) {
      auto handler = b.handler;
      connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
  }
}

void wMain::cntCreaSist_Open() { cntCreaSist_->ParentWindow = this; }
void wMain::cntStorico_Open() { cntStorico_->ParentWindow = this; }
void wMain::cntAlgoritmi_Open() { cntAlgoritmi_->ParentWindow = this; }
void wMain::cntSistSalvati_Open() { cntSistSalvati_->ParentWindow = this; }

contCreaSistema* wMain::cntCreaSist() {
  CostruisciPagine();
  return cntCreaSist_;
}

contSistemiSalvati* wMain::cntSistSalvati() {
  CostruisciPagine();
  return cntSistSalvati_;
}

contAlgoritmi* wMain::cntAlgoritmi() {
  CostruisciPagine();
  return cntAlgoritmi_;
}

contImpStampante* wMain::cntImpStampa() {
  CostruisciPagine();
  return cntImpStampa_;
}

void wMain::CostruisciPagine() {
  while (pagineDaCostruire_ > 0 && !costruendoPagina_) CostruisciPagina();
}

void wMain::CostruisciPagineDopo() {
  QTimer::singleShot(0, this, [this] {
    if (PagineCostruite() || costruendoPagina_) return;
    CostruisciPagina();
    if (!PagineCostruite()) CostruisciPagineDopo();
  });
}

void wMain::CostruisciPagina() {
  if (pagineDaCostruire_ <= 0 || costruendoPagina_) return;
  costruendoPagina_ = true;
  auto aggiungi = [this](QWidget* page, const char* name) {
    page->setObjectName(name);
    tbPage->addWidget(page);
    page->setGeometry(tbPage->rect());
  };
  // The panel's order: page 1 the builder, 2 the saved systems, 3 the
  // algorithms, 4 the print settings.
  switch (4 - pagineDaCostruire_) {
    case 0:
      cntCreaSist_ = new contCreaSistema(nullptr);
      aggiungi(cntCreaSist_, "cntCreaSist");
      cntCreaSist_Open();
      break;
    case 1:
      cntSistSalvati_ = new contSistemiSalvati(nullptr);
      aggiungi(cntSistSalvati_, "cntSistSalvati");
      cntSistSalvati_Open();
      // The saved-systems page takes the form's own colours.
      cntSistSalvati_->ColorRowBack = QColor(0xFF, 0xFE, 0xFE);
      cntSistSalvati_->ColorCellText = QColor(0x19, 0x19, 0x19);
      cntSistSalvati_->ColorCellTextSel = QColor(0xFF, 0xFE, 0xFE);
      cntSistSalvati_->ColorTextPosSel = QColor(0x44, 0x44, 0x44);
      cntStorico_EstrazioneScelta();
      // A file still being opened is read by its opening (UtenteAperto).
      if (file_->StatoAttuale() == avvio::FileUtente::Stato::Aperto) cntSistSalvati_->RefreshData(0);
      break;
    case 2:
      cntAlgoritmi_ = new contAlgoritmi(nullptr);
      aggiungi(cntAlgoritmi_, "cntAlgoritmi");
      cntAlgoritmi_Open();
      // Its algorithms go to the builder's menu too; then the builder's
      // conditions back to their defaults.
      if (file_->StatoAttuale() == avvio::FileUtente::Stato::Aperto) cntAlgoritmi_->RefreshData();
      cntCreaSist_->AzzeraCondizioni();
      break;
    case 3:
      cntImpStampa_ = new contImpStampante(nullptr);
      aggiungi(cntImpStampa_, "cntImpStampa");
      break;
  }
  --pagineDaCostruire_;
  costruendoPagina_ = false;
  AggiornaAvvisi();
  // The last one, built one at a time after the first paint or at once for
  // a page asked for: the debug log says when.
  if (PagineCostruite() && App::StartupTimer().isValid())
    Log::Write(QStringLiteral("wMain - Pagine pronte in %1 ms").arg(App::StartupTimer().elapsed()));
}

namespace {

// The archive page's draws and summaries read early, on a thread and a
// connection of their own, while the program starts; they count only when the
// early check finds the very same file sound.
struct EarlyRead {
  std::optional<contStorico::DrawGridData> draws;
  contStorico::SummariesData summaries;
};

struct EarlyDraws {
  QString path;
  avvio::Impronta stamp;
  // The read's stop: its wait for another program's lock and its reading
  // end at once when it is let go.
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_future<EarlyRead> read;
};

EarlyDraws& Early() {
  static EarlyDraws d;
  return d;
}

// The early read let go: stopped, then waited for (its future is the last
// copy).
void ForgetEarlyRead() {
  if (Early().stop) Early().stop->store(true);
  Early() = {};
}

// A read-ahead connection reads through a memory map: these connections read
// much of the archive each, and mapped pages cost no copying.
void LeggiDallaMappa(DbSQLite& db) { db.SQLSelect(QStringLiteral("pragma mmap_size = 268435456;")); }

// The work the Open event waits for before it opens the databases.
std::shared_future<void>& PendingBeforeOpening() {
  static std::shared_future<void> work;
  return work;
}

// The folder of the shipped files.
QString CartellaSpedita() {
  const STARTUP fallback;
  return App::cStart() ? App::cStart()->pathContIni() : fallback.pathContIni();
}

// The program's icon, read once from the shipped QNT_128.png (painted when
// the program was built): reading it costs a fraction of painting it again.
// Painted when the file cannot be read or is not the 128 x 128 icon.
const QImage& Icona() {
  static const QImage icon = [] {
    const QImage shipped(CartellaSpedita() + QStringLiteral("QNT_128.png"));
    return shipped.size() == QSize(128, 128) ? shipped : QuintoraLogo::Icon128();
  }();
  return icon;
}

// The player is told, in order, what the start-up did with the databases:
// each in its turn in the queue of messages, once no dialog is open and the
// one before is closed.
void Tell(const QList<avvio::Messaggio>& messages) {
  for (const avvio::Messaggio& m : messages) mFunz::DiDaSolo(m.titolo, m.testo, m.spiegazione);
}

}  // namespace

void wMain::Event_Open() {
  // The window's background.
  if (QWidget* client = centralWidget()) {
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, stato_.cColorBackground);
    client->setPalette(pal);
  }
  const QString dataFolder = App::cStart() ? App::cStart()->pathAppIni() : STARTUP().pathAppIni();
  // The data files are in place first.
  if (std::shared_future<void> copy = std::exchange(PendingBeforeOpening(), {}); copy.valid()) copy.get();
  // What the copy could not make there, and whether the folder takes a
  // file: its fault is said once, with the start's messages.
  guastoCartella_ = App::cStart() ? avvio::EsaminaCartella(dataFolder, App::cStart()->NonCopiati(),
                                                           App::cStart()->ErroreCartella())
                                  : avvio::GuastoCartella{};
  // A user database the folder could not take: every refusal says why.
  userDB::SegnaNonCreato(avvio::MotivoNonCopiato(guastoCartella_, QStringLiteral("UserData.s3db")));
  // So does every reading of an archive it could not take (the download's).
  mDB::SegnaNonCreato(dataFolder + QStringLiteral("Quintora.s3db"),
                      avvio::MotivoNonCopiato(guastoCartella_, QStringLiteral("Quintora.s3db")));
  // The archive, then the banner and the archive page. What the start has
  // to tell waits for the window (see DiciMessaggiAvvio).
  aperturaArchivio_.reset();
  const avvio::EsitoArchivio archivio = avvio::ApriArchivio(dataFolder);
  messaggiAvvio_ += archivio.messaggi;
  RefreshMontepremio();
  // The draws and summaries read early, when the archive opened is the file
  // they came from and the early check found it sound.
  const EarlyDraws& early = Early();
  if (mDB::DB && mDB::DB->IsConnected() && early.read.valid() && early.path == mDB::DB->pathDb &&
      avvio::ImprontaDi(early.path) == early.stamp && avvio::IntegroAlControlloAnticipato(early.path)) {
    const EarlyRead& read = early.read.get();
    cntStorico_->UseDrawGridRead(read.draws);
    if (read.draws) cntStorico_->UseSummariesRead(read.summaries);
  }
  ForgetEarlyRead();  // read once: later openings read for themselves
  cntStorico_->RefreshData();
  // The user database; the saved systems and the algorithms are read by
  // their pages when they are built. A large one, or one whose last write
  // did not end, is opened once SQLite's check of it (begun once the window
  // has painted, on a thread of its own) has its verdict: the window does
  // not wait for it. Held by another program, whatever its hold, the file is
  // looked at again every moment, and the pages fill once it is let go.
  messaggiAvvio_ += file_->Apri(dataFolder, CartellaSpedita());
  // Writes an earlier end from outside could not make are said with the
  // start's messages, once.
  if (const std::optional<avvio::Messaggio> nonSalvati = file_->NonSalvatiDaDire()) {
    messaggiAvvio_ << *nonSalvati;
    nonSalvatiDaDire_ = nonSalvati->testo;
  }
  AggiornaAvvisi();
  // Read once: later openings check for themselves.
  EndEarlyWork();
  setWindowTitle(App::TitoloApp + " - Ver. " + App::VersioneMaxjMin());
  RefreshDicGiocaOnline();
  // Held by another program: the window goes on without it, and the archive
  // is opened off the window's thread once the file is free.
  if (archivio.occupato) AttendiArchivio(dataFolder, archivio.messaggi);
  // Said once the window has painted; a window that is never painted (or
  // never shown) says it a moment later all the same.
  if (!messaggiAvvio_.isEmpty() || guastoCartella_.DaDire())
    QTimer::singleShot(kAttesaMessaggiAvvioMs, this, &wMain::DiciMessaggiAvvio);
}

void wMain::AttendiArchivio(const QString& dataFolder, const QList<avvio::Messaggio>& detto) {
  cartellaArchivio_ = dataFolder;
  messaggiAttesa_ = detto;
  aperturaArchivio_ = Compito::Avvia<avvio::EsitoArchivio>(
      this, [dataFolder](Compito::Controllo& c) { return avvio::AttendiArchivioLibero(dataFolder, c.Bandiera()); },
      [this](avvio::EsitoArchivio e) { ArchivioLibero(std::move(e)); });
}

void wMain::ArchivioLibero(avvio::EsitoArchivio e) {
  aperturaArchivio_.reset();
  e = avvio::RiapriArchivio(std::move(e));
  if (e.occupato) {
    // Held again before the window's handle could take it: waited for again.
    AttendiArchivio(cartellaArchivio_, messaggiAttesa_);
    return;
  }
  // What the start was to say of the hold, not said yet, is no longer so;
  // said already, it closes once the page has read the draws.
  for (const avvio::Messaggio& m : std::exchange(messaggiAttesa_, {}))
    if (messaggiAvvio_.removeAll(m) == 0) presaArchivioDaChiudere_ << m.testo;
  // What the opening found is said with the start's messages when they are
  // still to come, from the event loop otherwise.
  DiDopoLAvvio(e.messaggi);
  if (!e.aperto) return;
  Log::Write(QStringLiteral("wMain - archivio delle estrazioni aperto dopo l'avvio"));
  // The banner, the operators and the archive page (read on a worker): the
  // other pages follow the archive page's reading (cntStorico_AfterRefreshData),
  // the builder's pickers read the archive when asked.
  RefreshMontepremio();
  RefreshDicGiocaOnline();
  cntStorico_->RefreshDataInBackground();
}

void wMain::DiDopoLAvvio(const QList<avvio::Messaggio>& messaggi) {
  if (messaggi.isEmpty()) return;
  // With the start's messages when they are still to come (in their order,
  // over the painted window), from the event loop otherwise, one after the
  // other, never over another message.
  if (messaggiAvvioDetti_) {
    const bool primi = messaggiDopo_.isEmpty();
    messaggiDopo_ += messaggi;
    if (primi) QTimer::singleShot(0, this, &wMain::DiciMessaggiDopo);
    return;
  }
  const bool primi = messaggiAvvio_.isEmpty();
  messaggiAvvio_ += messaggi;
  if (primi && firstPaintSeen_) QTimer::singleShot(0, this, &wMain::DiciMessaggiAvvio);
  else if (primi) QTimer::singleShot(kAttesaMessaggiAvvioMs, this, &wMain::DiciMessaggiAvvio);
}

namespace {

// What waits to be written, in a list: "il sistema \"Alfa\"", "il sistema
// \"Alfa\" e un nuovo algoritmo".
QString ElencoScritture(const QStringList& cose) {
  return cose.size() > 1 ? cose.mid(0, cose.size() - 1).join(QStringLiteral(", ")) + " e " + cose.last()
                         : cose.value(0);
}

// A page's commands that wait, as its notice adds them: " In attesa: un
// nuovo algoritmo. Allora il programma chiederà il nome del nuovo
// algoritmo."
QString InAttesaSullaPagina(const QList<avvio::FileUtente::Scrittura>& scritture) {
  if (scritture.isEmpty()) return QString();
  QStringList cose, chiede;
  for (const avvio::FileUtente::Scrittura& s : scritture) {
    cose << s.cosa;
    if (!s.chiede.isEmpty()) chiede << s.chiede;
  }
  return QStringLiteral(" In attesa: ") + ElencoScritture(cose) + QStringLiteral(".") +
         (chiede.isEmpty() ? QString()
                           : QStringLiteral(" Allora il programma chiederà ") + ElencoScritture(chiede) +
                                 QStringLiteral("."));
}

}  // namespace

void wMain::AggiornaAvvisi() {
  // The pages that read the user database say why they are empty while its
  // opening waits, and what comes next; none once it is open.
  QString liste, stampa;
  switch (file_->StatoAttuale()) {
    case avvio::FileUtente::Stato::InControllo:
      liste = "Controllo del " + userDB::NomeFile() +
              QStringLiteral(" in corso: i sistemi salvati e gli algoritmi compaiono appena finisce.");
      stampa = "Controllo del " + userDB::NomeFile() +
               QStringLiteral(" in corso: le impostazioni di stampa compaiono appena finisce.");
      break;
    case avvio::FileUtente::Stato::Tenuto:
      liste = "Il " + userDB::NomeFile() +
              QStringLiteral(" è usato da un altro programma: i sistemi salvati e gli algoritmi compaiono appena "
                             "lo lascia libero.");
      break;
    case avvio::FileUtente::Stato::GiornaleBloccato: {
      QString perche = userDB::MotivoNonAperto();
      if (!perche.isEmpty()) perche[0] = perche[0].toUpper();
      liste = stampa = perche + QStringLiteral(".");
      break;
    }
    case avvio::FileUtente::Stato::Aperto:
      break;
  }
  for (QWidget* pagina : {static_cast<QWidget*>(cntSistSalvati_), static_cast<QWidget*>(cntAlgoritmi_)}) {
    if (!pagina) continue;
    // A command of the page's that waits for the opening says so there; so
    // does one that waits, the file open, for another program to let it go
    // (the notice only on a page with a write that waits: the others show
    // their lists as ever).
    QString avviso = liste;
    if (avviso.isEmpty() && !file_->ScrittureInAttesa(pagina).isEmpty()) {
      // Whatever it waits for, until it is written: another program's
      // hold, or a dialog the player has open.
      if (file_->InAttesaDelRilascio())
        avviso = "Il " + userDB::NomeFile() +
                 QStringLiteral(" è usato da un altro programma: ciò che è in attesa viene salvato appena lo lascia "
                                "libero.");
      else if (const QString attesa = file_->Attesa(); !attesa.isEmpty())
        avviso = QStringLiteral("Ciò che è in attesa viene salvato appena ") + attesa + QStringLiteral(".");
    }
    if (!avviso.isEmpty()) avviso += InAttesaSullaPagina(file_->ScrittureInAttesa(pagina));
    for (const char* nome : {"grdSistemi", "grdAlgoritmi"})
      if (auto* griglia = pagina->findChild<ListGrid*>(QLatin1String(nome))) griglia->SetAvviso(avviso);
  }
  if (cntImpStampa_) cntImpStampa_->ImpostaAvviso(stampa);
  // The builder's and the print settings' saves that wait say, on their
  // pages, what they wait for now.
  if (const QString attesa = file_->Attesa(); !attesa.isEmpty()) {
    if (cntCreaSist_ && !file_->ScrittureInAttesa(cntCreaSist_).isEmpty()) cntCreaSist_->MostraAttesaSalvataggio(attesa);
    if (cntImpStampa_ && !file_->ScrittureInAttesa(cntImpStampa_).isEmpty())
      cntImpStampa_->MostraAttesaSalvataggio(attesa);
  }
}

void wMain::DiciMessaggiDopo() {
  // In the queue of messages, after whatever waits there already.
  Tell(std::exchange(messaggiDopo_, {}));
}

void wMain::DiciMessaggiAvvio() {
  if (messaggiAvvioDetti_) return;
  // In the queue of messages, in their order: never over a dialog the player
  // has open (the close's question, a name prompt), so that the answer given
  // to it is its, each once the one before is closed. One whose cause ends
  // before it is shown is dropped unsaid (mFunz::ChiudiDialogo).
  messaggiAvvioDetti_ = true;
  // What the data folder's fault does to each file goes into its one message.
  const QList<avvio::Messaggio> detti =
      avvio::UnMessaggioPerLaCartella(guastoCartella_, std::exchange(messaggiAvvio_, {}));
  for (const avvio::Messaggio& m : detti) {
    Log::Write(QStringLiteral("wMain - messaggio dell'avvio: ") + m.testo);
    if (!nonSalvatiDaDire_.isEmpty() && m.testo == nonSalvatiDaDire_) {
      // What it said leaves the list once the player has read it (not when
      // the window closes it, ending).
      mFunz::DiDaSolo(m.titolo, m.testo, m.spiegazione, this, [this] {
        if (!App::FineRichiesta()) file_->NonSalvatiDetti();
      });
      continue;
    }
    Tell({m});
  }
}

void wMain::OpenDatabases(const QString& dataFolder) {
  OpenArchive(dataFolder);
  OpenUserDatabase(dataFolder);
}

bool wMain::OpenArchive(const QString& dataFolder) {
  aperturaArchivio_.reset();
  const avvio::EsitoArchivio outcome = avvio::ApriArchivio(dataFolder);
  Tell(outcome.messaggi);
  if (outcome.occupato) AttendiArchivio(dataFolder, {});
  return outcome.aperto;
}

bool wMain::OpenUserDatabase(const QString& dataFolder) {
  Tell(file_->Apri(dataFolder, CartellaSpedita()));
  AggiornaAvvisi();
  const DbSQLite* h = userDB::uDB();
  return h && h->IsConnected();
}

void wMain::WaitBeforeOpening(std::shared_future<void> work) { PendingBeforeOpening() = std::move(work); }

void wMain::EndEarlyWork() {
  // Each future is the last copy of its work: letting it go waits for its thread.
  if (std::shared_future<void> copy = std::exchange(PendingBeforeOpening(), {}); copy.valid()) copy.wait();
  ForgetEarlyRead();
  avvio::DimenticaControlli();
}

void wMain::StopEarlyWork() {
  EndEarlyWork();
  avvio::FermaControlli();
}

void wMain::StartArchiveCheck(const QString& dataFolder) {
  avvio::AvviaControlli(dataFolder);
  EarlyDraws& d = Early();
  const QString path = dataFolder + "Quintora.s3db";
  // Started already on this very file (the program starts it before its
  // application object): it goes on.
  if (d.read.valid() && d.path == path && avvio::ImprontaDi(path) == d.stamp) return;
  ForgetEarlyRead();
  d.path = path;
  d.stamp = avvio::ImprontaDi(d.path);
  if (!d.stamp.esiste || QFileInfo(d.path).isDir()) return;
  // SQLite reads a damaged file without harm, failing the query at worst.
  // The summaries come mostly from the draws just read.
  d.stop = std::make_shared<std::atomic<bool>>(false);
  d.read = avvio::SulSuoThread([path = d.path, stop = d.stop] {
    EarlyRead read;
    const std::unique_ptr<DbSQLite> db = mDB::ConnessioneDelLavoro(path, mDB::kAttesaLavoroMs, stop.get());
    if (!db->IsConnected()) return read;
    LeggiDallaMappa(*db);
    read.draws = contStorico::ReadDrawGrid(*db);
    if (read.draws) read.summaries = contStorico::ReadSummaries(*db, read.draws->draws.get());
    return read;
  });
}

QString wMain::DamagedArchiveName(const QString& dataFolder, const QDateTime& when) {
  return avvio::NomeArchivioDanneggiato(dataFolder, when);
}

void wMain::RefreshMontepremio() {
  if (mDB::DB && mDB::DB->IsConnected()) {
    auto rs = mDB::DB->SQLSelect(
        "select ES02_JACKPOT, ES02_MONTEPREMIO\n"
        "from ES02_MONTEPREMI\n"
        "order by ES02_ANNO desc, ES02_CONCORSO desc\n"
        "limit 1;\n");
    if (rs && rs->RecordCount() > 0) {
      stato_.dTotJackpot = rs->Field("ES02_JACKPOT").DoubleValue();
      stato_.dTotMontepremi = rs->Field("ES02_MONTEPREMIO").DoubleValue();
    } else if (mDB::DB->Error) {
      // The amounts shown stay (another program holding the archive, say).
      Log::Write("wMain.RefreshMontepremio - " + Sql::ErrorLine(*mDB::DB));
    }
  }
  if (cnvTop) cnvTop->update();
}

QString wMain::FormatAmount(double euros) { return "€ " + QLocale().toString(euros, 'f', 0); }

void wMain::cnvTop_Paint(QPainter& g, int width) {
  // ImgQuintora, painted once and kept.
  static const QImage ImgQuintora = QuintoraLogo::Banner(Icona());
  g.drawImage(QPoint(5, 6), ImgQuintora);

  auto text = [&g](const QColor& colour, int size, bool bold, int x, int baseline, const QString& s) {
    g.setFont(SystemFont(size, bold));
    g.setPen(colour);
    g.drawText(QPoint(x, baseline), s);
  };
  const QColor amber(0xFD, 0xC3, 0x00);
  const QColor white(0xFF, 0xFF, 0xFF);
  text(amber, 16, true, 250, 16, "Montepremi");
  text(white, 22, true, 250, 40, FormatAmount(stato_.dTotMontepremi));
  text(amber, 16, true, 450, 16, "Jackpot");
  text(white, 22, true, 450, 40, FormatAmount(stato_.dTotJackpot));

  // The version line ends 200 points before the right edge.
  const QString version = BuildInfo::VersionLine();
  const QFont f = SystemFont(16, false);
  const int w = QFontMetrics(f).horizontalAdvance(version);
  text(white, 16, false, width - w - 200, 20, version);
}

void wMain::RefreshDicGiocaOnline() {
  // The rows are read first: a failed query keeps the operators known so far.
  auto rs = mDB::GetRs_TB01();
  const DbSQLite& db = mDB::Resolve();
  if (!rs && db.Error) {
    Log::Write("wMain.RefreshDicGiocaOnline - ErrorCode: " + QString::number(db.ErrorCode) +
               " - ErrorMessage: " + db.ErrorMessage.trimmed());
    return;
  }
  QHash<QString, TB01_GIOCAONLINE> operators;
  if (rs) {
    for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
      TB01_GIOCAONLINE record = mDB::ReadTB01(*rs);
      operators.insert(record.TB01_CODICE, record);
    }
  }
  App::dicGiocaOnline() = operators;
}

void wMain::Show() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }
  // The start-up ends with the first complete paint of the archive page: the
  // debug log says when, counted from the program's start.
  if (!App::StartupTimer().isValid()) firstPaintLogged_ = true;
  // The hidden pages are built after the first paint.
  if (!firstPaintSeen_) cntStorico_->installEventFilter(this);
  show();
  raise();
  activateWindow();
}

bool wMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cntStorico_ && event->type() == QEvent::Paint && !firstPaintSeen_) {
    firstPaintSeen_ = true;
    cntStorico_->removeEventFilter(this);
    // The whole window is painted in the same pass: the line follows it.
    const bool scrivi = !std::exchange(firstPaintLogged_, true);
    QTimer::singleShot(0, this, [this, scrivi] {
      if (scrivi) Log::Write(QStringLiteral("wMain - Avvio completato in %1 ms").arg(App::StartupTimer().elapsed()));
      // What the start left for after the window (the check of a large user
      // database) may begin.
      file_->FinestraDipinta();
    });
    // The player reads what the start has to tell over the window, painted.
    if (!messaggiAvvio_.isEmpty() || guastoCartella_.DaDire()) QTimer::singleShot(0, this, &wMain::DiciMessaggiAvvio);
    // The window's icon follows the first paint too: only the desktop shows
    // it.
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(QPixmap::fromImage(Icona()))); });
    CostruisciPagineDopo();
  }
  return QMainWindow::eventFilter(watched, event);
}
void wMain::ShowPage(CustTabButton* keep, int page) {
  for (CustTabButton* t : {cmdStorico, cmdCreaSistema, cmdSistemiSalvati, cmdTestStampa, cmdAlgoritmi})
    if (t != keep) t->SetSelected(false);
  keep->SetSelected(true);
  // A page behind the archive page is built before it is shown.
  if (page != 0) CostruisciPagine();
  tbPage->setCurrentIndex(page);
  stato_.iPagina = page;
}

void wMain::cmdStorico_Action() { ShowPage(cmdStorico, 0); }

void wMain::cmdCreaSistema_Action() {
  // The builder's menu of algorithms comes from the user database too.
  file_->Guarda();
  ShowPage(cmdCreaSistema, 1);
}

void wMain::RileggiQuandoLibero() { file_->RileggiQuandoLibero(); }

void wMain::UtenteAperto() {
  // The file the lists came from, if any, is the one opened now: read anew,
  // the system shown kept; the print settings for the page shown (it reads
  // them whenever its tab is pushed).
  cntSistSalvati()->Rileggi();
  cntAlgoritmi()->RefreshData();
  // What the player typed meanwhile into the print settings stays.
  if (stato_.iPagina == 4) cntImpStampa()->LeggiTenendoIlDigitato();
}

void wMain::UtenteLibero() {
  // Held again meanwhile, a page asks again (RileggiQuandoLibero, DiPresa).
  if (cntSistSalvati_) cntSistSalvati_->RileggiLista();
  if (cntAlgoritmi_) cntAlgoritmi_->RileggiLista();
  if (cntImpStampa_) cntImpStampa_->RileggiSeNonLette();
}

void wMain::MostraCreaSistema() { cmdCreaSistema->Push(); }

void wMain::cntStorico_EstrazioneScelta() {
  const contStorico::StatoPagina& scelta = cntStorico_->Stato();
  if (!cntSistSalvati_ || scelta.concorso <= 0) return;
  contSistemiSalvati::Estrazione e;
  e.anno = scelta.anno;
  e.concorso = scelta.concorso;
  e.numeri = scelta.numeri;
  e.jolly = scelta.jolly;
  e.superstar = scelta.superstar;
  cntSistSalvati_->ScegliEstrazione(e);
}

void wMain::cntStorico_AfterRefreshData() {
  // The draws are read: the message of the hold that kept them is no longer so.
  if (mDB::DB && mDB::DB->IsConnected())
    for (const QString& m : std::exchange(presaArchivioDaChiudere_, {})) mFunz::ChiudiDialogo(m);
  // A saved-systems page not built yet reads the archive when it is.
  if (cntSistSalvati_) cntSistSalvati_->ArchivioCambiato();
}

void wMain::cmdSistemiSalvati_Action() {
  cntSistSalvati()->ParentWindow = this;
  const bool inApertura = file_->Guarda();
  ShowPage(cmdSistemiSalvati, 2);
  // A list that could not be read before (the file held) is read now.
  if (!inApertura) cntSistSalvati_->PaginaMostrata();
}

void wMain::cmdAlgoritmi_Action() {
  const bool inApertura = file_->Guarda();
  ShowPage(cmdAlgoritmi, 3);
  // Held since the start, the file has nothing to read yet: its opening
  // reads the list, and the page's notice says why it is empty.
  if (!inApertura && file_->StatoAttuale() != avvio::FileUtente::Stato::Tenuto) cntAlgoritmi_->PaginaMostrata();
}

void wMain::cmdTestStampa_Action() {
  for (CustTabButton* t : {cmdStorico, cmdCreaSistema, cmdSistemiSalvati, cmdAlgoritmi}) t->SetSelected(false);
  cmdTestStampa->SetSelected(true);
  // The page takes the window's green with the tabs' amber, and the stored
  // calibration again (what was typed and not saved is dropped).
  const QColor background = centralWidget() ? centralWidget()->palette().color(QPalette::Window) : stato_.cColorBackground;
  contImpStampante* page = cntImpStampa();
  page->ImpostaColori(background, cmdCreaSistema->ColorBackUnselected);
  // While the user database is being opened, its calibration comes with it
  // (the page shows why it waits); one that cannot be read says so.
  if (!file_->Guarda() && file_->StatoAttuale() != avvio::FileUtente::Stato::GiornaleBloccato) page->LoadSettings();
  tbPage->setCurrentIndex(4);
  stato_.iPagina = 4;
  page->MettiFuocoSulPrimoCampo();
}

QString wMain::GuidaPath(int page) {
  switch (page) {
    case 0: return "/come-iniziare/";
    case 1: return "/sistemi/";
    case 2: return "/verifica-sistema/";
    case 3: return "/algoritmi/";
    case 4: return "/impostazioni-stampante/";
    default: return QString();
  }
}

void wMain::cmdGuida_Action() {
  const QString path = GuidaPath(tbPage->currentIndex());
  if (!path.isEmpty()) OpenProductPage(path);
}

void wMain::closeEvent(QCloseEvent* event) {
  // Closed already (a request from outside while a question of the close
  // was open): nothing more to do.
  if (chiusa_) {
    event->accept();
    return;
  }
  // A close asked while the player has a dialog open (a message of the
  // start, a name prompt, the download or the about window, the close's own
  // question): kept, and done once it is closed, after every message that
  // waited before it; its question, if any, comes then.
  if (!App::FineRichiesta() && mFunz::DialogoAperto()) {
    event->ignore();
    RimandaChiusura();
    return;
  }
  // What came due before the close (a command that waited for the file and
  // is free to run) comes before its question: a name it asks is asked
  // first, and the close waits for that prompt.
  if (!App::FineRichiesta() && file_->EseguiPronti() && mFunz::DialogoAperto()) {
    event->ignore();
    RimandaChiusura();
    return;
  }
  if (!ChiusuraConsentita()) {
    chiusuraDopoLeScritture_ = false;
    event->ignore();
    return;
  }
  // Closed meanwhile, while its question was open (a request from outside).
  if (chiusa_) {
    event->accept();
    return;
  }
  // Who closed it, for the debug log; a write that waited and that the
  // player gave up meanwhile (Esc at its name) is named as given up.
  QString chi;
  if (App::FineRichiesta()) {
    chi = QStringLiteral("chiesto dall'esterno");
  } else if (chiusuraDopoLeScritture_) {
    const QStringList rinunce = userDB::Rinunce().mid(rinunceAllaChiusura_);
    if (rinunce.isEmpty())
      chi = QStringLiteral("da sola dopo i salvataggi in attesa");
    else
      chi = (rinunce.size() < scrittureAllaChiusura_ ? QStringLiteral("da sola dopo i salvataggi in attesa, ")
                                                     : QStringLiteral("da sola, nulla salvato: ")) +
            QStringLiteral("salvataggio abbandonato dal giocatore con Esc al nome (") + rinunce.join(", ") +
            QStringLiteral(")");
  } else {
    chi = QStringLiteral("chiesto dal giocatore");
  }
  Log::Write(QStringLiteral("wMain - finestra chiusa, ") + chi);
  Event_Close();
  event->accept();
  QApplication::quit();
}

void wMain::RimandaChiusura() {
  // However many closes come meanwhile, one is kept.
  if (std::exchange(chiusuraRimandata_, true)) return;
  Log::Write(QStringLiteral("wMain - chiusura chiesta con un dialogo aperto: fatta appena è chiuso"));
  mFunz::QuandoNessunDialogo(this, [this] {
    chiusuraRimandata_ = false;
    if (!chiusa_ && !App::FineRichiesta()) close();
  });
}

bool wMain::ChiusuraConsentita() {
  // Asked from outside to end, nothing waits for the player: what waited and
  // needs nothing more of them is written now, when the file is free; what
  // cannot be is said at the next start (also when the request comes while
  // the player is being asked).
  if (App::FineRichiesta()) {
    file_->AllaFineDallEsterno();
    return true;
  }
  const QList<avvio::FileUtente::Scrittura> scritture = file_->ScrittureInAttesa();
  if (scritture.isEmpty()) return true;
  // A second close while the question is open waits for its answer.
  if (chiedendoChiusura_) return false;
  QStringList cose, chiede;
  for (const avvio::FileUtente::Scrittura& s : scritture) {
    cose << s.cosa;
    if (!s.chiede.isEmpty()) chiede << s.chiede;
  }
  const QString titolo = App::TitoloApp;
  const QString cosa = QStringLiteral("In attesa di salvataggio: ") + ElencoScritture(cose) + QStringLiteral(".");
  // Nothing that waits runs while the player answers.
  file_->Trattieni(true);
  chiedendoChiusura_ = true;
  const bool primaDomanda = !chiudiDopoLeScritture_;
  QString messaggio, spiegazione;
  if (primaDomanda) {
    // What the writes wait for as it is now (the first keeps the others
    // waiting).
    const QString quando = QuandoSiSalva(false, &attesaDomandaChiusura_);
    // A command that still needs the player says so: "Sì" brings its
    // question before the close.
    const QString si = chiede.isEmpty()
                           ? QStringLiteral("«Sì»: il programma si chiude da solo appena ha salvato")
                           : QStringLiteral("«Sì»: il programma chiede ") + ElencoScritture(chiede) +
                                 QStringLiteral(", salva e poi si chiude da solo");
    messaggio = cosa;
    restoDomandaChiusura_ = QStringLiteral("\n\nSalvare prima di chiudere il programma?\n") + si +
                            QStringLiteral(" (chiudendo di nuovo la finestra si può rinunciare).\n«No»: il programma "
                                           "si chiude subito, senza salvare.");
    spiegazione = quando + restoDomandaChiusura_;
    domandaChiusura_ = messaggio;
  } else {
    messaggio = QStringLiteral("Chiudere subito senza salvare?");
    spiegazione = cosa + QStringLiteral(" Il programma si chiude da solo appena ha salvato.\n\nChiudendo subito, il "
                                        "salvataggio non avviene.");
  }
  // Asked in the queue's turn, without a nested event loop: an answer given
  // while this close is still under way (a window layer that answers at once)
  // decides it; a later one closes the window, or keeps it, by itself.
  struct Attesa {
    bool dentro = true;
    bool chiudi = false;
  };
  auto attesa = std::make_shared<Attesa>();
  mFunz::ChiediDaSolo(titolo, messaggio, spiegazione, this,
                      [this, attesa, primaDomanda, scritture, cose](bool risposta) {
                        const bool chiudi = RispostaAllaChiusura(primaDomanda, risposta, scritture.size(), cose);
                        if (attesa->dentro) attesa->chiudi = chiudi;
                        else if (chiudi) QTimer::singleShot(0, this, &QWidget::close);
                      });
  attesa->dentro = false;
  return attesa->chiudi;
}

QString wMain::QuandoSiSalva(bool aperta, int* attesa) const {
  const avvio::FileUtente::Attende per = file_->PerCosaAttende();
  // (Waiting for no cause of the file's, the writes wait only for the
  // answer.)
  const bool libero = per == avvio::FileUtente::Attende::Niente ||
                      (aperta && per == avvio::FileUtente::Attende::Dialogo);
  if (attesa) *attesa = libero ? static_cast<int>(avvio::FileUtente::Attende::Niente) : static_cast<int>(per);
  switch (per) {
    case avvio::FileUtente::Attende::Controllo:
      return "Il salvataggio avverrà appena finisce il controllo del " + userDB::NomeFile() +
             QStringLiteral(", che è in corso.");
    case avvio::FileUtente::Attende::AltroProgramma:
      return "Il salvataggio avverrà appena il " + userDB::NomeFile() +
             QStringLiteral(" è disponibile: ora è usato da un altro programma.");
    default:
      break;
  }
  if (libero && aperta)
    return "Il " + userDB::NomeFile() +
           QStringLiteral(" ora è disponibile: il salvataggio attende solo la tua risposta.");
  if (libero) return QStringLiteral("Il salvataggio sta per avvenire.");
  return QStringLiteral("Il salvataggio avverrà appena ") + file_->Attesa() + QStringLiteral(".");
}

void wMain::AggiornaDomandaChiusura() {
  // Only the first question says what the writes wait for: it follows it
  // while it is open (another program lets the file go, the check ends).
  if (!chiedendoChiusura_ || domandaChiusura_.isEmpty()) return;
  int attesa = -1;
  const QString quando = QuandoSiSalva(true, &attesa);
  if (attesa == attesaDomandaChiusura_) return;
  attesaDomandaChiusura_ = attesa;
  Log::Write(QStringLiteral("wMain - domanda della chiusura aggiornata: ") + quando);
  mFunz::CambiaSpiegazione(domandaChiusura_, quando + restoDomandaChiusura_);
}

bool wMain::RispostaAllaChiusura(bool primaDomanda, bool risposta, qsizetype scritture, const QStringList& cose) {
  chiedendoChiusura_ = false;
  domandaChiusura_.clear();
  attesaDomandaChiusura_ = -1;
  bool chiudi = false;
  if (App::FineRichiesta()) {
    chiudi = true;
  } else if (primaDomanda && risposta) {
    chiudiDopoLeScritture_ = true;
    scrittureNonRiuscitePrima_ = userDB::ScrittureNonRiuscite();
    rinunceAllaChiusura_ = userDB::Rinunce().size();
    scrittureAllaChiusura_ = scritture;
    titoloPrimaDellaChiusura_ = windowTitle();
    setWindowTitle(titoloPrimaDellaChiusura_ + QStringLiteral(" - si chiude appena ha salvato"));
    DiChiusura(QStringLiteral("Il programma si chiude appena ha salvato. Per chiuderlo subito, senza salvare, "
                              "chiudi di nuovo la finestra."));
    Log::Write(QStringLiteral("wMain - chiusura dopo il salvataggio in attesa: ") + cose.join(", "));
  } else {
    chiudi = primaDomanda ? true : risposta;
  }
  file_->Trattieni(false);
  if (!chiudi) return false;
  // A request from outside that came while the question was open (and
  // closed it) writes what it can and keeps the rest for the next start;
  // the player's "No" gives them up, as the debug log says.
  if (App::FineRichiesta()) file_->AllaFineDallEsterno();
  else file_->AbbandonaComandi(QStringLiteral("chiusura senza salvare, scelta dal giocatore"));
  return true;
}

void wMain::DiChiusura(const QString& testo) {
  // Said on the window, beside the tabs.
  if (!lblChiusura) {
    lblChiusura = ListGrid::NuovoAvviso(centralWidget(), QStringLiteral("lblChiusura"));
    lblChiusura->setFont(SystemFont(11, false));
    lblChiusura->setMargin(2);
    lblChiusura->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  lblChiusura->setText(testo);
  lblChiusura->setGeometry(cmdAlgoritmi->geometry().right() + 10, 49,
                           cmdTestStampa->x() - cmdAlgoritmi->geometry().right() - 20, 31);
  lblChiusura->show();
  lblChiusura->raise();
}

void wMain::ChiudiQuandoScritto() {
  if (!chiudiDopoLeScritture_ || file_->ComandiInCorso()) return;
  // Not from inside a message that the save's end shows, nor before what
  // the start still has to say (a file brought back as it was, say) is said.
  const bool daDire = (!messaggiAvvioDetti_ && !messaggiAvvio_.isEmpty()) || !messaggiDopo_.isEmpty();
  if (QApplication::activeModalWidget() || mFunz::DialogoAperto() || daDire) {
    QTimer::singleShot(200, this, &wMain::ChiudiQuandoScritto);
    return;
  }
  chiudiDopoLeScritture_ = false;
  // What the player asked to keep was not all written (a full disk, say):
  // the close is given up, and the window stays to save it again.
  if (userDB::ScrittureNonRiuscite() != scrittureNonRiuscitePrima_) {
    setWindowTitle(titoloPrimaDellaChiusura_);
    const QString detto = QStringLiteral(
        "Il programma non si è chiuso: un salvataggio in attesa non è riuscito. Ciò che non è stato salvato è ancora "
        "qui, da salvare di nuovo.");
    DiChiusura(detto);
    Log::Write(QStringLiteral("wMain - chiusura annullata: un salvataggio in attesa non è riuscito"));
    // Said for a minute, unless something else is said there meanwhile.
    QTimer::singleShot(kChiusuraAnnullataMs, lblChiusura, [l = lblChiusura, detto] {
      if (l->text() == detto) l->hide();
    });
    return;
  }
  if (lblChiusura) lblChiusura->hide();
  chiusuraDopoLeScritture_ = true;
  QTimer::singleShot(0, this, &QWidget::close);
}

void wMain::Event_Close() {
  chiusa_ = true;
  // What was still to be said goes with the window, each written to the
  // debug log as not shown: nothing is shown over no window.
  const QString perche = QStringLiteral("la finestra si è chiusa");
  QList<avvio::Messaggio> resto = std::exchange(messaggiAvvio_, {});
  if (!messaggiAvvioDetti_) resto = avvio::UnMessaggioPerLaCartella(guastoCartella_, resto);
  for (const avvio::Messaggio& m : resto + std::exchange(messaggiDopo_, {}))
    Log::Write(mFunz::RigaNonMostrato(perche, m.titolo, m.testo, m.spiegazione));
  mFunz::FinisciMessaggi(perche);
  // An opening of the archive that waits for another program ends now, and
  // so does whatever the user database's opening waits for.
  aperturaArchivio_.reset();
  file_->Ferma();
  if (mDB::DB) mDB::DB->Close();
  if (DbSQLite* user = userDB::uDB()) user->Close();
}

void wMain::VisualizzaPopupNuovaVersione(const QString& version) {
  ShowMessagePopup("Quintora - Vers. " + version, "Nuova versione disponibile.",
                   "Vai su " + App::ProductSiteUrl() + " e scaricala.");
}

void wMain::ShowMessagePopup(const QString& title, const QString& subtitle, const QString& text) {
  Log::Write("wMain.ShowMessagePopup");
  Log::Write("wMain.ShowMessagePopupTargetMacOS");
  UserNotification n;
  n.Title = title;
  n.subTitle = subtitle;
  n.informativeText = text;
  Log::Write("wMain.ShowMessagePopupShow Popup!");
  if (NotificationCenter* center = App::macNotifyCenter()) center->deliverNotification(n);
}

bool wMain::OpenProductPage(const QString& path) {
  // A page that cannot open is said, with its address.
  App::ApriPaginaWeb(App::ProductSiteUrl() + path, QStringLiteral("Guida"));
  return true;
}

bool wMain::_mnuStatsFreqAmbi_Action() { return ShowModalSingle<wStatsFreqAmbi>(); }
bool wMain::_mnuStatsFreqTerni_Action() { return ShowModalSingle<wStatsFreqTerni>(); }
bool wMain::_mnuStatsFreqGemelli_Action() { return ShowModalSingle<wStatsFreqGemelli>(); }
bool wMain::_mnuStatsCronomiaFreq_Action() { return ShowModalSingle<wStatsCronomiaFreq>(); }
bool wMain::_mnuStatsCronomiaRit_Action() { return ShowModalSingle<wStatsCronomiaRit>(); }
bool wMain::_mnuStatsAndamentoNumeri_Action() { return ShowModalSingle<wStatsAndamentoNumeri>(); }
bool wMain::_mnuStatsNumeriInUscitaRit_Action() { return ShowModalSingle<wStatsAndamentoRitardi>(); }
bool wMain::_mnuStatsPronNumRit_Action() { return ShowModalSingle<wStatsPronNumRit>(); }
bool wMain::_mnuStatsPronNumSpia_Action() { return ShowModalSingle<wStatsPronNumSpia>(); }
bool wMain::_mnuStatsFirmaGrafica_Action() { return ShowModalSingle<wStatsFirmaGrafica>(); }
bool wMain::_mnuStatsMediaVincite_Action() { return ShowModalSingle<wStatsImpMediVinc>(); }

bool wMain::_mnuVideoTutorial_Action() { return OpenProductPage("/come-iniziare/"); }
bool wMain::_mnuGuidaAiSistemi_Action() { return OpenProductPage("/sistemi/"); }
bool wMain::_mnuGuidaAgliAlgoritmi_Action() { return OpenProductPage("/algoritmi/"); }
bool wMain::_mnuGuidaVerificaSistema_Action() { return OpenProductPage("/verifica-sistema/"); }
bool wMain::_mnuGuidaGiocaOnLine_Action() { return OpenProductPage("/gioca-online/"); }
bool wMain::_mnuGuidaSettingStampante_Action() { return OpenProductPage("/impostazioni-stampante/"); }
bool wMain::_mnuGuidaStatistiche_Action() { return OpenProductPage("/statistiche/"); }
bool wMain::_mnuSitoWeb_Action() {
  App::ApriPaginaWeb(App::ProductSiteUrl(), QStringLiteral("Visita il sito web"));
  return true;
}
bool wMain::_mnuInfoSu_Action() { return ShowModalSingle<wInfo>(); }
