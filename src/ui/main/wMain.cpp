#include "wMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <future>
#include <utility>

#include <sys/stat.h>

#include "App.h"
#include "AppMain.h"
#include "BuildInfo.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "Log.h"
#include "MainMenuBar.h"
#include "Motivi.h"
#include "QuintoraLogo.h"
#include "SingleWindow.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "archive/DrawStoring.h"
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
  Layout();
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

  // Each page's constructor is its own Open code; the main window's handler
  // then gives it its ParentWindow.
  cntCreaSist = new contCreaSistema(nullptr);
  cntStorico = new contStorico(nullptr);
  cntImpStampa = new contImpStampante(nullptr);
  cntAlgoritmi = new contAlgoritmi(nullptr);
  cntSistSalvati = new contSistemiSalvati(nullptr);
  cntCreaSist->setObjectName("cntCreaSist");
  cntStorico->setObjectName("cntStorico");
  cntImpStampa->setObjectName("cntImpStampa");
  cntAlgoritmi->setObjectName("cntAlgoritmi");
  cntSistSalvati->setObjectName("cntSistSalvati");
  tbPage->addWidget(cntStorico);      // page 0
  tbPage->addWidget(cntCreaSist);     // page 1
  tbPage->addWidget(cntSistSalvati);  // page 2
  tbPage->addWidget(cntAlgoritmi);    // page 3
  tbPage->addWidget(cntImpStampa);    // page 4
  tbPage->setCurrentIndex(0);
  cntCreaSist_Open();
  cntStorico_Open();
  cntAlgoritmi_Open();
  cntSistSalvati_Open();
  connect(cntStorico, &contStorico::AfterRefreshData, this, &wMain::cntStorico_AfterRefreshData);

  // The saved-systems page takes the form's own colours.
  cntSistSalvati->ColorRowBack = QColor(0xFF, 0xFE, 0xFE);
  cntSistSalvati->ColorCellText = QColor(0x19, 0x19, 0x19);
  cntSistSalvati->ColorCellTextSel = QColor(0xFF, 0xFE, 0xFE);
  cntSistSalvati->ColorTextPosSel = QColor(0x44, 0x44, 0x44);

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
  setWindowIcon(QIcon(QPixmap::fromImage(QuintoraLogo::Icon128())));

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

void wMain::cntCreaSist_Open() { cntCreaSist->ParentWindow = this; }
void wMain::cntStorico_Open() { cntStorico->ParentWindow = this; }
void wMain::cntAlgoritmi_Open() { cntAlgoritmi->ParentWindow = this; }
void wMain::cntSistSalvati_Open() { cntSistSalvati->ParentWindow = this; }

namespace {

// Connects a handle; a failure becomes the connection error line of the log.
bool ConnectLogging(DbSQLite& db) {
  db.Connect();
  if (db.Error) Log::Write(QString::number(db.ErrorCode) + " - " + db.ErrorMessage);
  return db.IsConnected();
}

// Tells the user that a database could not be opened: why, in Italian (the
// data folder could not be created, the file is missing or unreadable), then
// SQLite's text as a short detail; the log has it whole.
void ReportNotOpen(const DbSQLite& db, const QString& message) {
  const QString explanation =
      motivo::ConDettaglio(motivo::DatabaseNonAperto(db), db.Error ? Sql::ErrorLine(db) : QString());
  mFunz::ShowDialog("Quintora", message, explanation, false);
}

}  // namespace

namespace {

// Identity of a file as it lies on disk: inode, size, last change.
struct FileStamp {
  bool exists = false;
  quint64 inode = 0;
  qint64 size = 0, mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// What the early readers find on the file they were started on: SQLite's
// verdict, and the archive page's draws.
struct EarlyVerdict {
  DbSQLite::Integrity verdict = DbSQLite::Integrity::Unknown;
  QString detail;
};
struct EarlyCheck {
  QString path;
  FileStamp stamp;
  std::shared_future<EarlyVerdict> verdict;
  std::shared_future<std::optional<contStorico::DrawGridData>> draws;
};

EarlyCheck& Early() {
  static EarlyCheck c;
  return c;
}

// The early reader's findings count only for the very file it was started
// on, unchanged since.
bool EarlyReadOf(const QString& path) {
  const EarlyCheck& c = Early();
  return c.verdict.valid() && c.path == path && StampOf(path) == c.stamp;
}

// The work the Open event waits for before it opens the databases.
std::shared_future<void>& PendingBeforeOpening() {
  static std::shared_future<void> work;
  return work;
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
  // The archive, then the banner and the archive page.
  OpenArchive(dataFolder);
  RefreshMontepremio();
  // The draws read early, when the archive opened is the file they came from.
  if (mDB::DB && mDB::DB->IsConnected() && EarlyReadOf(mDB::DB->pathDb) &&
      Early().verdict.get().verdict == DbSQLite::Integrity::Intact)
    cntStorico->UseDrawGridRead(Early().draws.get());
  Early() = {};  // read once: later openings check for themselves
  cntStorico->RefreshData();
  // The user database, then the saved systems and the algorithms.
  OpenUserDatabase(dataFolder);
  cntSistSalvati->RefreshData(0);
  cntAlgoritmi->RefreshData();
  setWindowTitle(App::TitoloApp + " - Ver. " + App::VersioneMaxjMin());
  RefreshDicGiocaOnline();
  // The builder's conditions back to their defaults.
  cntCreaSist->AzzeraCondizioni();
}

void wMain::OpenDatabases(const QString& dataFolder) {
  OpenArchive(dataFolder);
  OpenUserDatabase(dataFolder);
}

bool wMain::OpenArchive(const QString& dataFolder) {
  if (!mDB::DB) mDB::DB = std::make_unique<DbSQLite>();
  DbSQLite& db = *mDB::DB;
  db.pathDb = dataFolder + "Quintora.s3db";
  db.DatabaseFile = db.pathDb;
  ConnectLogging(db);

  // A file SQLite finds damaged, or cannot take for a database at all, is
  // kept aside and the reference copy takes its place. A damaged archive
  // whose version row still reads would otherwise show nothing, start after
  // start.
  QString damage;
  if (db.IsConnected()) {
    if (ArchiveIntegrity(db, &damage) == DbSQLite::Integrity::Damaged) db.Close();
    else damage.clear();
  } else if (db.ErrorIsDamage()) {
    damage = QString::number(db.ErrorCode) + " - " + db.ErrorMessage;
  }

  // The version read now decides both the replacement and the version row.
  db.currVersionDB = db.IsConnected() ? mDB::GetDatabaseVersion() : QString();
  const qint64 archiveVersion = App::NumeroVersione(db.currVersionDB);

  // The version of the shipped reference copy (0 when it cannot be read, or
  // when it is damaged itself and so could not take a damaged archive's place).
  const QString referencePath = dataFolder + "Quintora_ini.s3db";
  qint64 referenceVersion = 0;
  {
    DbSQLite reference;
    reference.pathDb = referencePath;
    reference.DatabaseFile = reference.pathDb;
    if (ConnectLogging(reference) &&
        (damage.isEmpty() || reference.CheckIntegrity() == DbSQLite::Integrity::Intact)) {
      reference.currVersionDB = mDB::GetDatabaseVersionIni(reference);
      referenceVersion = App::NumeroVersione(reference.currVersionDB);
    }
    reference.Close();
  }

  if (!damage.isEmpty()) return RestoreDamagedArchive(dataFolder, damage, referenceVersion > 0);

  // A newer reference copy replaces the working archive. The copy goes through
  // a temporary file, so a failure leaves the old archive in place.
  const bool replacementDue = archiveVersion < referenceVersion;
  bool replaced = false;
  if (replacementDue) {
    Log::Write("bSovrascriviDB: SI");
    db.Close();
    replaced = STARTUP::CopyThroughTemporary(referencePath, db.pathDb);
    if (!replaced) Log::Write("wMain.Open - archivio non sostituito, resta quello di prima: " + db.pathDb);
    ConnectLogging(db);
  }

  // An archive older than the program gets the program's version, unless the
  // replacement it was due failed: then the next start tries it again.
  if (db.IsConnected() && archiveVersion < App::NonReleaseVersion && (!replacementDue || replaced)) {
    if (archiveVersion <= 212) Log::Write("iDbAppVersion <= 212");
    mDB::AggiornaVersioneDatabase(App::VersioneMaxjMin().trimmed());
  }

  if (!db.IsConnected()) {
    ReportNotOpen(db, "Impossibile aprire l'archivio delle estrazioni.");
    return false;
  }
  CompleteDelayHistory();
  return true;
}

void wMain::WaitBeforeOpening(std::shared_future<void> work) { PendingBeforeOpening() = std::move(work); }

void wMain::StartArchiveCheck(const QString& dataFolder) {
  EarlyCheck& c = Early();
  c.path = dataFolder + "Quintora.s3db";
  c.stamp = StampOf(c.path);
  c.verdict = {};
  c.draws = {};
  if (!c.stamp.exists) return;
  // Two threads, each with its own connection: the check, and the page's
  // draws, which count only when the check finds the file sound (SQLite reads
  // a damaged file without harm, failing the query at worst).
  c.verdict = std::async(std::launch::async, [path = c.path] {
                DbSQLite db(path);
                EarlyVerdict v;
                if (!db.Connect()) {
                  v.verdict = db.ErrorIsDamage() ? DbSQLite::Integrity::Damaged : DbSQLite::Integrity::Unknown;
                  v.detail = QString::number(db.ErrorCode) + " - " + db.ErrorMessage;
                } else {
                  v.verdict = db.CheckIntegrity(&v.detail);
                }
                return v;
              }).share();
  c.draws = std::async(std::launch::async, [path = c.path]() -> std::optional<contStorico::DrawGridData> {
              DbSQLite db(path);
              if (!db.Connect()) return std::nullopt;
              return contStorico::ReadDrawGrid(db);
            }).share();
}

DbSQLite::Integrity wMain::ArchiveIntegrity(DbSQLite& db, QString* detail) {
  // The early check counts only for this very file, unchanged since it began
  // and when it came to a verdict; otherwise the check runs now.
  if (EarlyReadOf(db.pathDb)) {
    const EarlyVerdict& v = Early().verdict.get();
    if (v.verdict != DbSQLite::Integrity::Unknown) {
      if (detail) *detail = v.detail;
      return v.verdict;
    }
  }
  return db.CheckIntegrity(detail);
}

QString wMain::DamagedArchiveName(const QString& dataFolder, const QDateTime& when) {
  const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
  QString name = QStringLiteral("Quintora-danneggiato-%1.s3db").arg(stamp);
  for (int k = 2; QFileInfo::exists(dataFolder + name); ++k)
    name = QStringLiteral("Quintora-danneggiato-%1-%2.s3db").arg(stamp).arg(k);
  return name;
}

bool wMain::RestoreDamagedArchive(const QString& dataFolder, const QString& damage, bool referenceUsable) {
  DbSQLite& db = *mDB::DB;
  db.Close();
  Log::Write("wMain.Open - archivio danneggiato: " + db.pathDb + " - " + damage);
  const QString shown = QDir::toNativeSeparators(db.pathDb);
  if (!referenceUsable) {
    Log::Write("wMain.Open - copia di riferimento non utilizzabile: archivio non ripristinato");
    mFunz::ShowDialog("Quintora", "L'archivio delle estrazioni è danneggiato e non è stato possibile ripristinarlo.",
                      shown + "\nLa copia di riferimento del programma manca o è danneggiata anch'essa: "
                              "reinstallare il programma.",
                      false);
    return false;
  }

  // The damaged file goes aside and the reference copy takes its place.
  const QString aside = DamagedArchiveName(dataFolder, QDateTime::currentDateTime());
  const bool moved = QFile::rename(db.pathDb, dataFolder + aside);
  const bool restored = moved && STARTUP::CopyThroughTemporary(dataFolder + "Quintora_ini.s3db", db.pathDb);
  if (!restored) {
    // Everything back as it was: the next start tries again.
    if (moved) QFile::rename(dataFolder + aside, db.pathDb);
    Log::Write("wMain.Open - archivio danneggiato non sostituito: " + db.pathDb);
    mFunz::ShowDialog("Quintora", "L'archivio delle estrazioni è danneggiato e non è stato possibile ripristinarlo.",
                      shown + "\nNon è stato possibile mettere al suo posto la copia di riferimento del programma.",
                      false);
    return false;
  }
  // Its journal goes with it: left under the archive's name, it would be
  // played back into the fresh copy.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const QString companion = db.pathDb + QLatin1String(suffix);
    if (QFileInfo::exists(companion) && !QFile::rename(companion, dataFolder + aside + QLatin1String(suffix)))
      QFile::remove(companion);
  }
  Log::Write("wMain.Open - archivio danneggiato conservato come " + aside + ", sostituito dalla copia di riferimento");
  if (!ConnectLogging(db)) {
    ReportNotOpen(db, "Impossibile aprire l'archivio delle estrazioni.");
    return false;
  }

  // The copy holds the draws up to its newest one; the later ones come back
  // with the next download.
  QString last;
  if (auto rs = db.SQLSelect("select ES01_DATA from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1;");
      rs && rs->RecordCount() > 0)
    last = mDB::ItalianLongDate(rs->Field(0, 0));
  QString explanation = "L'archivio danneggiato è stato conservato nella cartella dei dati come \"" + aside + "\".";
  if (!last.isEmpty())
    explanation += "\nLe estrazioni successive al " + last +
                   " tornano con il prossimo aggiornamento: \"Scarica estrazioni\", poi \"Aggiorna estrazioni\".";
  mFunz::ShowDialog("Quintora",
                    "L'archivio delle estrazioni era danneggiato ed è stato sostituito con la copia di riferimento.",
                    explanation, false);
  CompleteDelayHistory();
  return true;
}

void wMain::CompleteDelayHistory() {
  // Archives stored before a number's first output was counted in the delay
  // history lack those rows: the history is written anew from the draws.
  const std::optional<bool> complete = mDrawStoring::DelayHistoryComplete();
  if (complete && !*complete) mDrawStoring::RebuildDelayHistory();
}

bool wMain::OpenUserDatabase(const QString& dataFolder) {
  DbSQLite& user = userDB::EnsureUDB();
  user.pathDbUser = dataFolder + "UserData.s3db";
  user.DatabaseFile = user.pathDbUser;
  if (!ConnectLogging(user)) {
    ReportNotOpen(user, "Impossibile aprire i sistemi salvati.");
    return false;
  }

  // A user database without any of its tables (an empty file, say) holds
  // nothing to lose: the shipped one takes its place. One that lacks only
  // some gets them, empty.
  const int present = userDB::TabelleUtentePresenti(user);
  if (present == 0) {
    Log::Write("wMain.Open - archivio dei sistemi salvati senza tabelle: " + user.pathDbUser);
    user.Close();
    const STARTUP fallback;
    const QString shipped = (App::cStart() ? App::cStart()->pathContIni() : fallback.pathContIni()) + "UserData.s3db";
    const bool copied = QFileInfo::exists(shipped) && STARTUP::CopyThroughTemporary(shipped, user.pathDbUser);
    ConnectLogging(user);
    if (!copied || !user.IsConnected() || userDB::TabelleUtentePresenti(user) < userDB::TabelleUtente().size()) {
      Log::Write("wMain.Open - archivio dei sistemi salvati non ricreato da " + shipped);
      mFunz::ShowDialog("Quintora", "Impossibile creare l'archivio dei sistemi salvati.",
                        QDir::toNativeSeparators(user.pathDbUser) +
                            "\nNon è stato possibile copiarvi l'archivio vuoto del programma: "
                            "i sistemi e gli algoritmi non potranno essere salvati.",
                        false);
      return user.IsConnected();
    }
    Log::Write("wMain.Open - archivio dei sistemi salvati ricreato da " + shipped);
    mFunz::ShowDialog("Quintora", "L'archivio dei sistemi salvati era vuoto ed è stato ricreato.",
                      QDir::toNativeSeparators(user.pathDbUser) +
                          "\nNon conteneva né sistemi né algoritmi: da ora si possono salvare di nuovo.",
                      false);
  } else if (present > 0 && present < userDB::TabelleUtente().size()) {
    Log::Write("wMain.Open - archivio dei sistemi salvati incompleto: creo le tabelle mancanti");
    userDB::CreateUserDatabase(user);
  }
  userDB::UpgradeUserDatabase(user);
  return true;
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
    }
  }
  if (cnvTop) cnvTop->update();
}

QString wMain::FormatAmount(double euros) { return "€ " + QLocale().toString(euros, 'f', 0); }

void wMain::cnvTop_Paint(QPainter& g, int width) {
  // ImgQuintora, painted once and kept.
  static const QImage ImgQuintora = QuintoraLogo::Banner();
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
  if (!App::StartupTimer().isValid() || firstPaintLogged_) {
    firstPaintLogged_ = true;
  } else {
    cntStorico->installEventFilter(this);
  }
  show();
  raise();
  activateWindow();
}

bool wMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cntStorico && event->type() == QEvent::Paint && !firstPaintLogged_) {
    firstPaintLogged_ = true;
    cntStorico->removeEventFilter(this);
    // The whole window is painted in the same pass: the line follows it.
    QTimer::singleShot(0, this, [] {
      Log::Write(QStringLiteral("wMain - Avvio completato in %1 ms").arg(App::StartupTimer().elapsed()));
    });
  }
  return QMainWindow::eventFilter(watched, event);
}
void wMain::ShowPage(CustTabButton* keep, int page) {
  for (CustTabButton* t : {cmdStorico, cmdCreaSistema, cmdSistemiSalvati, cmdTestStampa, cmdAlgoritmi})
    if (t != keep) t->SetSelected(false);
  keep->SetSelected(true);
  tbPage->setCurrentIndex(page);
  stato_.iPagina = page;
}

void wMain::cmdStorico_Action() { ShowPage(cmdStorico, 0); }
void wMain::cmdCreaSistema_Action() { ShowPage(cmdCreaSistema, 1); }

void wMain::MostraCreaSistema() { cmdCreaSistema->Push(); }

void wMain::cntStorico_AfterRefreshData() { cntSistSalvati->ArchivioCambiato(); }

void wMain::cmdSistemiSalvati_Action() {
  cntSistSalvati->ParentWindow = this;
  ShowPage(cmdSistemiSalvati, 2);
}

void wMain::cmdAlgoritmi_Action() { ShowPage(cmdAlgoritmi, 3); }

void wMain::cmdTestStampa_Action() {
  for (CustTabButton* t : {cmdStorico, cmdCreaSistema, cmdSistemiSalvati, cmdAlgoritmi}) t->SetSelected(false);
  cmdTestStampa->SetSelected(true);
  // The page takes the window's green with the tabs' amber, and the stored
  // calibration again (what was typed and not saved is dropped).
  const QColor background = centralWidget() ? centralWidget()->palette().color(QPalette::Window) : stato_.cColorBackground;
  cntImpStampa->ImpostaColori(background, cmdCreaSistema->ColorBackUnselected);
  cntImpStampa->LoadSettings();
  tbPage->setCurrentIndex(4);
  stato_.iPagina = 4;
  cntImpStampa->MettiFuocoSulPrimoCampo();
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
  Event_Close();
  event->accept();
  QApplication::quit();
}

void wMain::Event_Close() {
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
  QDesktopServices::openUrl(QUrl(App::ProductSiteUrl() + path));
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
bool wMain::_mnuSitoWeb_Action() { return OpenProductPage(QString()); }
bool wMain::_mnuInfoSu_Action() { return ShowModalSingle<wInfo>(); }
