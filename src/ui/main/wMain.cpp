#include "wMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>


#include "App.h"
#include "AppMain.h"
#include "Log.h"
#include "MainMenuBar.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"

namespace {
QPointer<wMain>& InstanceSlot() {
  static QPointer<wMain> w;
  return w;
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
  resize(1200, 800);
  setMinimumSize(1024, 700);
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

namespace {

// Connects a handle; a failure is logged and told to the user, and the start
// goes on (the handle's statements then fail).
void ConnectReporting(DbSQLite& db, const QString& what) {
  db.Connect();
  if (db.Error) {
    Log::Write(QString::number(db.ErrorCode) + " - " + db.ErrorMessage);
    mFunz::ShowDialog("Quintora", "Impossibile aprire " + what + ".",
                      db.DatabaseFile + "\n" + QString::number(db.ErrorCode) + " - " + db.ErrorMessage, false);
  }
}

}  // namespace

void wMain::Event_Open() {
  const QString dataFolder = App::cStart() ? App::cStart()->pathAppIni() : STARTUP().pathAppIni();
  OpenDatabases(dataFolder);
  setWindowTitle(App::TitoloApp + " - Ver. " + App::VersioneMaxjMin());
  RefreshDicGiocaOnline();
}

void wMain::OpenDatabases(const QString& dataFolder) {
  // (1) The working archive.
  if (!mDB::DB) mDB::DB = std::make_unique<DbSQLite>();
  DbSQLite& db = *mDB::DB;
  db.pathDb = dataFolder + "Quintora.s3db";
  db.DatabaseFile = db.pathDb;
  ConnectReporting(db, "l'archivio delle estrazioni");

  // (2) Its version.
  db.currVersionDB = mDB::GetDatabaseVersion();
  const qint64 archiveVersion = App::NumeroVersione(db.currVersionDB);

  // (3) The version of the shipped reference copy.
  qint64 referenceVersion = 0;
  {
    DbSQLite reference;
    reference.pathDb = dataFolder + "Quintora_ini.s3db";
    reference.DatabaseFile = reference.pathDb;
    reference.Connect();
    if (reference.Error) {
      Log::Write(QString::number(reference.ErrorCode) + " - " + reference.ErrorMessage);
    } else {
      reference.currVersionDB = mDB::GetDatabaseVersionIni(reference);
      referenceVersion = App::NumeroVersione(reference.currVersionDB);
    }
    reference.Close();
  }

  // (4) A newer reference copy replaces the working archive.
  if (archiveVersion < referenceVersion) {
    Log::Write("bSovrascriviDB: SI");
    db.Close();
    // The old archive stays in place when the copy fails.
    if (!STARTUP::CopyThroughTemporary(dataFolder + "Quintora_ini.s3db", db.pathDb))
      Log::Write("wMain.Event_Open - archivio non sostituito: resta quello di prima");
    ConnectReporting(db, "l'archivio delle estrazioni");
  }

  // (5) An archive older than the program gets the program's version.
  if (archiveVersion < App::NonReleaseVersion) {
    if (archiveVersion < 213) Log::Write("iDbAppVersion <= 212");
    mDB::AggiornaVersioneDatabase(App::VersioneMaxjMin().trimmed());
  }

  // (6) The user database, brought up to the program's version.
  DbSQLite& user = userDB::EnsureUDB();
  user.pathDbUser = dataFolder + "UserData.s3db";
  user.DatabaseFile = user.pathDbUser;
  ConnectReporting(user, "i sistemi salvati");
  if (!user.Error) userDB::UpgradeUserDatabase(user);
}

void wMain::RefreshDicGiocaOnline() {
  auto& operators = App::dicGiocaOnline();
  operators = QHash<QString, TB01_GIOCAONLINE>();
  auto rs = mDB::GetRs_TB01();
  if (!rs) return;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    TB01_GIOCAONLINE record = mDB::ReadTB01(*rs);
    operators.insert(record.TB01_CODICE, record);
  }
}

void wMain::Show() {
  show();
  raise();
  activateWindow();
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

// The statistics windows arrive with their own modules.
bool wMain::_mnuStatsFreqAmbi_Action() { return true; }
bool wMain::_mnuStatsFreqTerni_Action() { return true; }
bool wMain::_mnuStatsFreqGemelli_Action() { return true; }
bool wMain::_mnuStatsCronomiaFreq_Action() { return true; }
bool wMain::_mnuStatsCronomiaRit_Action() { return true; }
bool wMain::_mnuStatsAndamentoNumeri_Action() { return true; }
bool wMain::_mnuStatsNumeriInUscitaRit_Action() { return true; }
bool wMain::_mnuStatsPronNumRit_Action() { return true; }
bool wMain::_mnuStatsPronNumSpia_Action() { return true; }
bool wMain::_mnuStatsFirmaGrafica_Action() { return true; }
bool wMain::_mnuStatsMediaVincite_Action() { return true; }

bool wMain::_mnuVideoTutorial_Action() { return OpenProductPage("/come-iniziare/"); }
bool wMain::_mnuGuidaAiSistemi_Action() { return OpenProductPage("/sistemi/"); }
bool wMain::_mnuGuidaAgliAlgoritmi_Action() { return OpenProductPage("/algoritmi/"); }
bool wMain::_mnuGuidaVerificaSistema_Action() { return OpenProductPage("/verifica-sistema/"); }
bool wMain::_mnuGuidaGiocaOnLine_Action() { return OpenProductPage("/gioca-online/"); }
bool wMain::_mnuGuidaSettingStampante_Action() { return OpenProductPage("/impostazioni-stampante/"); }
bool wMain::_mnuGuidaStatistiche_Action() { return OpenProductPage("/statistiche/"); }
bool wMain::_mnuSitoWeb_Action() { return OpenProductPage(QString()); }
// The about window arrives with the main window's full form.
bool wMain::_mnuInfoSu_Action() { return true; }
