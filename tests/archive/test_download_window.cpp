// The download window against the local results site: a stale archive
// catches up draw by draw and then equals the archive built from the whole
// history; every bad reply stores nothing, says why in the log and leaves the
// buttons idle; "Ferma aggiornamento" and closing abort the pending reply; a
// process killed in the middle of a catch-up leaves a consistent archive that
// catches up afterwards.
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QTableView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "App.h"
#include "AppMain.h"
#include "ClsHttp.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "mFunz.h"
#include "PageReader.h"
#include "ResultsSite.h"
#include "SingleWindow.h"
#include "SyncTestSupport.h"
#include "contStorico.h"
#include "wMain.h"
#include "wSync.h"

namespace {

const QStringList kNoOperators{QStringLiteral("TB01_GIOCAONLINE")};

QString SlugOf(const mHistory::Draw& d) {
  const QString data = d.detail.value(QStringLiteral("data"));
  return data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
}

class DownloadWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::StartProgram(); }

  void SetUp() override {
    QString error;
    ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
    ASSERT_TRUE(site.Listen());
    qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
    qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
    total = int(synctest::History().size());
  }

  void TearDown() override {
    if (w) w->close();
    guitest::WaitUntil([this] { return w.isNull(); }, 5000);
  }

  // Opens the window on the archive file as the archive page's button does.
  void Open(const QString& archive) {
    synctest::UseArchive(archive);
    w = SingleInstance<wSync>();
    w->ParentWindow = wMain::Instance();
    w->BackColor = wMain::Instance()->cColorBackground;
    w->bAggiornaStorico = false;
    w->Prepara();
    w->show();
  }

  // Presses "Aggiorna estrazioni" and waits for the update to end.
  void RunUpdate(int timeoutMs = 180000) {
    w->cmdSync->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !w->AggiornamentoInCorso(); }, timeoutMs));
  }

  void ExpectIdle() {
    EXPECT_TRUE(w->cmdSync->isEnabled());
    EXPECT_TRUE(w->cmdClose->isEnabled());
    EXPECT_FALSE(w->cmdFerma->isEnabled());
    for (QTimer* t : {w->tmrSync1_ProgramData, w->tmrSync3_UpdLastDett, w->tmrSync4_Anno, w->tmrSync5_Dett})
      EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    for (ClsHttp* c : {w->cHttpProgramData, w->cHttpLastDett, w->cHttpAnno, w->cHttpDett})
      EXPECT_FALSE(c->InCorso());
  }

  const mHistory::Draw& Draw(int index) const { return synctest::History().at(index); }

  ResultsSite site;
  QPointer<wSync> w;
  guitest::DialogCapture dialogs;
  int total = 0;
};

}  // namespace

TEST_F(DownloadWindow, CatchUpEqualsTheArchiveOfTheWholeHistory) {
  const int base = total - 100;
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("aggiornato.s3db"));
  Open(archive);
  const mHistory::Draw& last = Draw(base - 1);
  const QString lastConcorso = last.detail.value(QStringLiteral("concorso"));
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: %1 - 2026").arg(lastConcorso));
  EXPECT_EQ(w->lblNewSync->text(),
            QStringLiteral("Sincronizzazione corrente: %1 - 2026").arg(lastConcorso.toInt() + 1));
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_apertura.png"));

  // The first label while the latest stored draw's prizes are read again.
  QString labelAtRefresh;
  site.onRequest = [&](const QString& path) {
    if (path == QStringLiteral("/estrazioni/") + SlugOf(last)) labelAtRefresh = w->lblLastSync->text();
  };
  int refreshed = 0;
  QObject::connect(wMain::Instance()->cntStorico, &contStorico::AfterRefreshData, w, [&] { ++refreshed; });

  RunUpdate();
  ExpectIdle();

  QStringList expected{QStringLiteral("Inizio Aggiornamento..."), QStringLiteral("Aggiorno dati programma - INI..."),
                       QStringLiteral("Aggiorno dati programma - END."),
                       QStringLiteral("Aggiorno ultima estrazione - INI..."),
                       QStringLiteral("Aggiorno ultima estrazione - END.")};
  for (int i = base; i < total; ++i)
    expected << QStringLiteral("Sincronizzo estrazione n.%1 - Anno 2026 - Data %2")
                    .arg(Draw(i).detail.value(QStringLiteral("concorso")), SlugOf(Draw(i)))
             << QStringLiteral("Sincronizzo estrazione - INI...") << QStringLiteral("Sincronizzo estrazione - END.");
  expected << QStringLiteral("Fine aggiornamento.");
  EXPECT_EQ(w->LogMessages(), expected);
  const QRegularExpression stamp(QStringLiteral("^\\d{2}/\\d{2}/\\d{4} - \\d{2}:\\d{2}:\\d{2}$"));
  for (int r = 0; r < w->LogCount(); ++r) EXPECT_TRUE(stamp.match(w->LogStamp(r)).hasMatch()) << w->LogStamp(r).toStdString();
  EXPECT_EQ(labelAtRefresh, QStringLiteral("Ultima sincronizzazione: %1 - 2026 - %2")
                                .arg(lastConcorso, mFunz::LongEuropeanDate(
                                                       QDate::fromString(last.detail.value("data"), Qt::ISODate),
                                                       QStringLiteral("/"))));
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: 162 - 2026"));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: 1 - 2027"));
  const QStringList requests = site.Requests();
  ASSERT_GE(requests.size(), 3);
  EXPECT_EQ(requests.mid(0, 3), QStringList({QStringLiteral("/get-program-data/"),
                                              QStringLiteral("/estrazioni/") + SlugOf(last),
                                              QStringLiteral("/estrazioni/2026")}));
  EXPECT_EQ(requests.last(), QStringLiteral("/estrazioni/2027"));
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_dopo_aggiornamento.png"));

  // Table by table the archive of the whole history (the operators come from
  // the product site, not from the history).
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));
  auto ops = mDB::GetRs_TB01();
  ASSERT_TRUE(ops);
  QStringList codes;
  for (int r = 0; r < ops->RecordCount(); ++r) codes << ops->Field(r, QStringLiteral("TB01_CODICE")).StringValue();
  EXPECT_EQ(codes, QStringList({"VERSIONE", "OPERATORE_UNO", "OPERATORE_DUE"}));
  EXPECT_EQ(App::dicGiocaOnline().size(), 3);
  EXPECT_DOUBLE_EQ(wMain::Instance()->dTotJackpot, 37900000.0);

  // Again on the archive now up to date: nothing more to store.
  RunUpdate();
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));

  // Closing after an update reloads the archive page once.
  w->close();
  EXPECT_EQ(refreshed, 1);
}

// Log rows in call order, the newest selected; the cell colours of even, odd
// and selected rows; the two button states.
TEST_F(DownloadWindow, LogListAndButtonStates) {
  Open(synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("log.s3db")));
  w->AddLogInfo(QStringLiteral("uno"));
  w->AddLogInfo(QStringLiteral("due"));
  w->AddLogInfo(QString());
  EXPECT_EQ(w->LogMessages(), QStringList({"uno", "due", ""}));
  EXPECT_EQ(w->lstInfo->selectionModel()->currentIndex().row(), 2);
  EXPECT_TRUE(w->LogStamp(0).startsWith(mFunz::LongEuropeanDate(QDate::currentDate(), QStringLiteral("/")) + " - "));
  const QImage cells = w->lstInfo->viewport()->grab().toImage();
  auto at = [&](int x, int row) { return QColor(cells.pixel(x, row * 20 + 3)).rgb() & 0xFFFFFF; };
  EXPECT_EQ(at(166, 0), 0xEEEEEEu);
  EXPECT_EQ(at(800, 0), 0xFFFFFFu);
  EXPECT_EQ(at(166, 1), 0xDDDDDDu);
  EXPECT_EQ(at(800, 1), 0xFFFBECu);
  EXPECT_EQ(at(166, 2), 0x808080u);
  EXPECT_EQ(at(800, 2), 0x0F7FFEu);
  EXPECT_EQ(at(170, 0), 0xC0C0C0u);  // the divider at the left edge of the message cell
  EXPECT_EQ(at(0, 1), 0xC0C0C0u);

  const QList<QWidget*> seven{w->cmdSimulaEstrazione, w->cmdPausaEstraz, w->cmdSimulaSistema, w->cmdPausaVerSist,
                              w->cboSistemi,          w->cmdClose,       w->cmdSync};
  for (bool idle : {false, true}) {
    w->AbilitaPulsantiPerSync(idle);
    for (QWidget* c : seven) EXPECT_EQ(c->isEnabled(), idle) << c->objectName().toStdString();
    EXPECT_EQ(w->cmdFerma->isEnabled(), !idle);
  }
}

// Each bad reply stores nothing, ends the update with a clear row and leaves
// the window idle.
TEST_F(DownloadWindow, BadRepliesStoreNothing) {
  const int base = total - 100;
  const QString slug63 = SlugOf(Draw(base));
  const QString slugLast = SlugOf(Draw(base - 1));
  const QString what63 = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data ") + slug63;
  auto pageWith = [&](const char* key, const QString& value) {
    auto d = Draw(base).detail;
    d.insert(QString::fromLatin1(key), value);
    return ResultsSite::DetailPageOf(d);
  };
  const QByteArray fullPage = ResultsSite::DetailPageOf(Draw(base).detail);
  QByteArray yearPage = site.YearPage(2026);
  yearPage.replace(("/estrazioni/" + slug63).toUtf8(), "/estrazioni/2026-05-12");

  const struct {
    const char* name;
    QString path;
    ResultsSite::Reply reply;
    QString row;  // the row before "Aggiornamento interrotto."
  } cases[] = {
      {"404 for the new draw's page", "/estrazioni/" + slug63, {404, "<html>Non trovata</html>"},
       what63 + " non scaricata: HTTP 404 Not Found. Estrazione non salvata."},
      {"error page with status 200", "/estrazioni/" + slug63, {200, "<html><h1>Errore del server</h1></html>"},
       what63 + " non valida (mancano: class=\"ball\", class=\"jolly\", class=\"superstar\", ...). "
                 "Estrazione non salvata."},
      {"truncated detail page", "/estrazioni/" + slug63, {200, fullPage.left(fullPage.indexOf("3 punti"))},
       what63 + " non valida (mancano: 2 punti, 3 punti, 0 punti + SuperStar, ...). Estrazione non salvata."},
      {"time-out", "/estrazioni/" + slug63, {200, "", "text/html", true},
       what63 + " non scaricata: tempo scaduto dopo 1 s. Estrazione non salvata."},
      {"bad slug on the year page", "/estrazioni/2026", {200, yearPage},
       "Pagina delle estrazioni del 2026 non valida: il collegamento dell'estrazione n.63 porta a \"2026-05-12\", che "
       "non è una data gg-mm-aaaa del 2026."},
      {"year page lost", "/estrazioni/2026", {500, "<html>Errore</html>"},
       "Pagina delle estrazioni del 2026 non scaricata: HTTP 500 Internal Server Error."},
      {"year page without draws", "/estrazioni/2026", {200, "<html><p>Manutenzione in corso</p></html>"},
       "Pagina delle estrazioni del 2026 non valida: nessuna estrazione elencata."},
      {"latest draw's page lost", "/estrazioni/" + slugLast, {404, "<html>Non trovata</html>"},
       QStringLiteral("Pagina dell'ultima estrazione (n.62 - Anno 2026 - Data %1) non scaricata: HTTP 404 Not Found.")
           .arg(slugLast)},
      {"Jolly among the six", "/estrazioni/" + slug63, {200, pageWith("num_j", Draw(base).detail.value("num_4"))},
       QStringLiteral("Estrazione non salvata. Numero Jolly non valido: %1 è già tra i sei numeri estratti.")
           .arg(Draw(base).detail.value("num_4"))},
      {"a negative prize", "/estrazioni/" + slug63, {200, pageWith("quota_4", "-402.88")},
       "Estrazione non salvata. Importo non valido (quota_4 = \"-402.88\")."},
  };
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("risposte.s3db"));
    site.ClearReplies();
    site.SetReply(c.path, c.reply);
    Open(archive);
    w->iTimeOutRisultati = 1;
    RunUpdate(30000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), QStringLiteral("Aggiornamento interrotto."));
    EXPECT_EQ(log.at(log.size() - 2), c.row);
    EXPECT_FALSE(log.contains(QStringLiteral("Sincronizzo estrazione - END.")));
    if (QString::fromLatin1(c.name) == QLatin1String("truncated detail page"))
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_pagina_troncata.png"));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }
}

// The product site's data: a body that is not the operators' JSON changes no
// operator and the update goes on; an operator without https is not stored;
// a newer version posts the notice.
TEST_F(DownloadWindow, ProgramData) {
  const struct {
    const char* name;
    ResultsSite::Reply reply;
    const char* version;
    QString row;  // the row after "Aggiorno dati programma - INI..."
    QStringList operators;
    bool notice;
  } cases[] = {
      {"the site's own data", {}, "2.48", "Aggiorno dati programma - END.", {"VERSIONE", "OPERATORE_UNO", "OPERATORE_DUE"},
       false},
      {"a newer version", {}, "2.49", "Aggiorno dati programma - END.", {"VERSIONE", "OPERATORE_UNO", "OPERATORE_DUE"},
       true},
      {"an error page", {200, "<html>Errore interno</html>"}, "2.48",
       "Dati del programma non validi (il testo ricevuto non è JSON valido): operatori non aggiornati.", {}, false},
      {"a row without its fields",
       {200, R"([{"TB01_ID": 1, "TB01_CODICE": "UNO"}])", "application/json"}, "2.48",
       "Dati del programma non validi (riga 1: manca TB01_DATAREG): operatori non aggiornati.", {}, false},
      {"the site down", {503, "<html>Fuori servizio</html>"}, "2.48",
       "Dati del programma non scaricati (HTTP 503 Service Unavailable): operatori non aggiornati.", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    if (!c.reply.body.isEmpty()) site.SetReply(QStringLiteral("/get-program-data/"), c.reply);
    site.Versione = QString::fromLatin1(c.version);
    const QString archive = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("programma.s3db"));
    Open(archive);
    Log::Capture debug;
    RunUpdate(30000);
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.at(2), c.row);
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));  // the draws are looked for all the same
    auto ops = mDB::GetRs_TB01();
    QStringList codes;
    for (int r = 0; ops && r < ops->RecordCount(); ++r) codes << ops->Field(r, QStringLiteral("TB01_CODICE")).StringValue();
    EXPECT_EQ(codes, c.operators);
    EXPECT_EQ(debug.Contains(QStringLiteral("wMain.ShowMessagePopup")), c.notice);
    w->close();
    guitest::WaitUntil([this] { return w.isNull(); });
  }
}

// No synchronisation row: the window starts from the newest stored draw; a
// pointer to a draw that is not stored skips the prize refresh.
TEST_F(DownloadWindow, PointerWithoutItsDraw) {
  const QString archive = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("puntatore.s3db"));
  {
    DbSQLite db(archive);
    ASSERT_TRUE(db.Connect());
    db.SQLExecute(QStringLiteral("delete from UP01_SYNC;"));
    ASSERT_FALSE(db.Error);
  }
  Open(archive);
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: 162 - 2026"));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: 163 - 2026"));
  auto up = mDB::GetRs_UP01();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Field(QStringLiteral("UP01_LAST_ANNO")).IntegerValue(), 2026);
  EXPECT_EQ(up->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue(), 162);
  w->close();
  guitest::WaitUntil([this] { return w.isNull(); });

  mDB::Update_UP01(2026, 170);
  const QString before = synctest::DumpFile(archive, {QStringLiteral("TB01_GIOCAONLINE")});
  Open(archive);
  RunUpdate(30000);
  const QStringList log = w->LogMessages();
  EXPECT_TRUE(log.contains(QStringLiteral(
      "Ultima estrazione sincronizzata (n.170 - Anno 2026) non presente in archivio: premi non aggiornati.")));
  EXPECT_FALSE(log.contains(QStringLiteral("Aggiorno ultima estrazione - INI...")));
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  w->close();
  guitest::WaitUntil([this] { return w.isNull(); });

  // A pointer behind the archive: the draws after it are found stored, the
  // pointer catches up, nothing else changes.
  mDB::Update_UP01(2026, 158);
  Open(archive);
  RunUpdate(30000);
  const QStringList again = w->LogMessages();
  for (int c = 159; c <= 162; ++c)
    EXPECT_TRUE(again.contains(QStringLiteral("Estrazione %1/2026 già presente in archivio: nessuna modifica.").arg(c)));
  EXPECT_EQ(again.last(), QStringLiteral("Fine aggiornamento."));
  // (The pointer row is the one the window made above, so it is compared by its values.)
  const QStringList skip{QStringLiteral("TB01_GIOCAONLINE"), QStringLiteral("UP01_SYNC"),
                         QStringLiteral("sqlite_sequence")};
  EXPECT_EQ(synctest::DumpFile(archive, skip), synctest::DumpFile(synctest::ReferenceArchive(), skip));
  auto pointer = mDB::GetRs_UP01();
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue(), 162);
}

// "Ferma aggiornamento" aborts the pending reply and stops the step timers at
// once: nothing comes of the reply, nothing is stored, and a new update
// starts cleanly. A second press of "Aggiorna estrazioni" while the first
// chain runs starts nothing.
TEST_F(DownloadWindow, StopAbortsThePendingReply) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString slug63 = SlugOf(Draw(base));
  site.SetReply(QStringLiteral("/estrazioni/") + slug63,
                {200, ResultsSite::DetailPageOf(Draw(base).detail), "text/html; charset=utf-8", false, 1500});
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("fermato.s3db"));
  Open(archive);
  int rowsAtStop = -1;
  site.onRequest = [&](const QString& path) {
    if (path == QStringLiteral("/estrazioni/") + slug63)
      QTimer::singleShot(0, w, [&] {
        w->cmdFerma->Push();
        rowsAtStop = w->LogCount();
      });
  };
  w->cmdSync->Push();
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return rowsAtStop >= 0; }, 30000));
  EXPECT_FALSE(w->AggiornamentoInCorso());
  EXPECT_TRUE(w->FERMA);
  ExpectIdle();
  guitest::WaitUntil([] { return false; }, 2000);  // the delayed page has come and gone
  EXPECT_EQ(w->LogCount(), rowsAtStop);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Sincronizzo estrazione n.63 - Anno 2026 - Data ") + slug63);
  EXPECT_EQ(site.Requests().count(QStringLiteral("/get-program-data/")), 1);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators));

  site.onRequest = nullptr;
  site.ClearReplies();
  RunUpdate(60000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, "tre_in_piu.s3db"),
                               kNoOperators));
}

// Closing the window while a page is on its way: no late reply or tick
// touches the closed window or the archive; the archive page is reloaded.
TEST_F(DownloadWindow, ClosingDuringAStep) {
  const int base = total - 100;
  const QString slug63 = SlugOf(Draw(base));
  site.SetReply(QStringLiteral("/estrazioni/") + slug63,
                {200, ResultsSite::DetailPageOf(Draw(base).detail), "text/html; charset=utf-8", false, 1000});
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("chiuso.s3db"));
  Open(archive);
  int refreshed = 0;
  QObject::connect(wMain::Instance()->cntStorico, &contStorico::AfterRefreshData, wMain::Instance(),
                   [&] { ++refreshed; });
  bool closed = false;
  site.onRequest = [&](const QString& path) {
    if (path == QStringLiteral("/estrazioni/") + slug63)
      QTimer::singleShot(0, w, [&] {
        w->close();  // the close box stays available while a step runs
        closed = true;
      });
  };
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return closed; }, 30000));
  ASSERT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }));
  guitest::WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators));
}

// Run by KillMidCatchUp in a process of its own (disabled, so that only that
// test starts it): the catch-up of the archive named by
// QUINTORA_TEST_ARCHIVIO_FIGLIO, with no main window.
TEST(DownloadChild, DISABLED_CatchUp) {
  const QByteArray archive = qgetenv("QUINTORA_TEST_ARCHIVIO_FIGLIO");
  if (archive.isEmpty()) GTEST_SKIP() << "started by DownloadWindow.KillMidCatchUp";
  Log::SetSink([](const QString&) {});
  synctest::UseArchive(QString::fromLocal8Bit(archive));
  QPointer<wSync> w = new wSync;
  w->Prepara();
  w->show();
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !w->AggiornamentoInCorso(); }, 300000));
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  delete w;
}

// A catch-up killed at several moments (waiting for a page, storing a draw)
// leaves each time the archive of the history's first draws, whatever their
// number, and catches up afterwards to the archive of the whole history.
TEST_F(DownloadWindow, KillMidCatchUpLeavesAConsistentArchive) {
  const QString base = synctest::ArchiveWithout(100);
  const QString archive = synctest::Copy(base, QStringLiteral("ucciso.s3db"));
  mDB::DB->Close();  // the children write it
  auto runChild = [&](int killAfterPage, int delayMs) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUINTORA_TEST_ARCHIVIO_FIGLIO"), archive);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    int pages = 0;
    site.onRequest = [&](const QString& path) {
      if (mSync::DataDaSlug(path.mid(12)) && ++pages == killAfterPage)
        QTimer::singleShot(delayMs, &child, [&child] { child.kill(); });
    };
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DownloadChild.DISABLED_CatchUp")});
    EXPECT_TRUE(child.waitForStarted());
    EXPECT_TRUE(guitest::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 240000));
    site.onRequest = nullptr;
    return std::make_pair(child.exitStatus(), child.exitCode());
  };
  auto storedDraws = [&] {
    DbSQLite db(archive);
    EXPECT_TRUE(db.Connect());
    auto rs = db.SQLSelect(QStringLiteral("select count(*) from ES01_ESTRAZIONI"));
    return rs ? int(rs->Field(0, 0).IntegerValue()) : -1;
  };

  int previous = total - 100;
  const struct {
    int page;
    int delayMs;
  } kills[] = {{3, 1}, {6, 2}, {10, 4}, {14, 6}, {18, 9}, {24, 13}};
  for (const auto& k : kills) {
    SCOPED_TRACE(k.page);
    const auto [status, code] = runChild(k.page, k.delayMs);
    EXPECT_EQ(status, QProcess::CrashExit);
    const int stored = storedDraws();  // the open rolls back what a kill left half done
    EXPECT_GE(stored, previous);
    EXPECT_LT(stored, total);
    previous = stored;
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
              synctest::DumpFile(synctest::ExtendTo(base, stored, QStringLiteral("prefisso.s3db")), kNoOperators))
        << stored << " draws";
  }
  EXPECT_GT(previous, total - 100);

  const auto [status, code] = runChild(-1, 0);
  EXPECT_EQ(status, QProcess::NormalExit);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));
}
