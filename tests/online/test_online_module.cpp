// The online-play window as the program has it: a module of its own that the
// program loads when the window is first opened. The program does not bring
// Qt WebEngine with it at start; this test program is linked as the program is
// (its symbols exported, the window's code left out), starts the program's
// start-up, and opens the window from the saved-systems page: the module and
// the web engine come in then, the window shows the system's columns, and a
// module that is missing or broken is told to the player in Italian while the
// rest goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "AppMain.h"
#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "Log.h"
#include "MessaggiQt.h"
#include "ListGrid.h"
#include "VirtualGrid.h"
#include "ModuloGiocaOnline.h"
#include "SavedSystemSupport.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

// The shared objects mapped into this process whose file name contains `part`.
QStringList Mapped(const QString& part) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString path = QString::fromLocal8Bit(line).section(u' ', -1);
    if (path.contains(part) && !out.contains(path)) out << path;
  }
  return out;
}

QWidget* OnlineWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("wGiocaOnline") && w->isVisible()) return w;
  return nullptr;
}

QString BuiltProgram() { return testsupport::BinaryPath("bin/quintora"); }

class OnlineModule : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::StartProgram();
    page = wMain::Instance()->cntSistSalvati();
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // Closed, the window goes with its web page before the program ends.
    if (QPointer<QWidget> w = OnlineWindow()) {
      w->close();
      guitest::WaitUntil([&] { return w.isNull(); });
    }
    giocaonline::ImpostaCartelleModulo({});
  }

  // A saved system of the integral of 1..7 (seven columns), selected on the page.
  void SelezionaSistema() {
    colonne = testsupport::Integrale(testsupport::DaUnoA(7));
    const qint64 id = testsupport::SalvaSistemaDiProva("Sette numeri", testsupport::DaUnoA(7), colonne,
                                                       QDate(2025, 3, 1));
    page->RefreshData(id);
    EXPECT_TRUE(testsupport::AttendiColonne(page));
  }
  void PremiGiocaOnline() {
    if (CustButton* b = guitest::Controllo<CustButton>(page, "cmdGiocaOnline")) b->Push();
  }

  contSistemiSalvati* page = nullptr;
  std::vector<ClsColonna> colonne;
};

// The program on disk: neither it nor any library it needs is Qt WebEngine
// or libcurl, which come with the online window and the first download (the
// dynamic loader's own list of what it loads at start).
TEST(OnlineModuleProgram, TheProgramDoesNotLoadTheWebEngineAtStart) {
  QProcess ldd;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
  ldd.setProcessEnvironment(env);
  ldd.start(BuiltProgram(), {});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const QString loaded = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Widgets"))) << loaded.toStdString();
  for (const char* late : {"WebEngine", "libcurl"})
    EXPECT_FALSE(loaded.contains(QLatin1String(late), Qt::CaseInsensitive)) << late << "\n" << loaded.toStdString();
  EXPECT_FALSE(loaded.contains(giocaonline::NomeModulo())) << loaded.toStdString();
  // The module lies where the program looks for it.
  EXPECT_TRUE(QFile::exists(testsupport::BinaryPath("lib/quintora/") + giocaonline::NomeModulo()));
}

// A module that is not there, or is no library: the player is told in
// Italian, no window opens, the web engine is not loaded, and the page goes
// on; once the module is in its place the window opens.
TEST_F(OnlineModule, AModuleThatCannotBeLoadedIsToldAndNothingElseBreaks) {
  if (giocaonline::Disponibile()) GTEST_SKIP() << "the module was loaded by an earlier case of this process";
  SelezionaSistema();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* caso;
    QByteArray contenuto;  // empty: no file
    const char* spiegazione;
  } casi[] = {
      {"assente", {}, "Manca la libreria libquintora_online.so"},
      {"non una libreria", "non sono una libreria\n", "non si carica"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    const QString folder = dir.filePath(QString::fromLatin1(c.caso));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (!c.contenuto.isEmpty()) {
      QFile f(QDir(folder).filePath(giocaonline::NomeModulo()));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.contenuto);
    }
    giocaonline::ImpostaCartelleModulo({folder});
    guitest::DialogCapture dialogs;
    PremiGiocaOnline();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Gioca OnLine");
    EXPECT_EQ(dialogs.shown[0].message, "Impossibile aprire la finestra Gioca OnLine.");
    EXPECT_TRUE(dialogs.shown[0].explanation.contains(QString::fromLatin1(c.spiegazione)))
        << dialogs.shown[0].explanation.toStdString();
    EXPECT_FALSE(dialogs.shown[0].question);
    EXPECT_EQ(OnlineWindow(), nullptr);
    EXPECT_FALSE(giocaonline::Disponibile());
    EXPECT_TRUE(Mapped(QStringLiteral("WebEngine")).isEmpty());
    // The page is as it was: its system still selected, its commands on.
    EXPECT_EQ(page->Stato().Ridotte.size(), colonne.size());
    CustButton* b = guitest::Controllo<CustButton>(page, "cmdGiocaOnline");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled());
  }

  giocaonline::ImpostaCartelleModulo({});
  guitest::DialogCapture dialogs;
  PremiGiocaOnline();
  EXPECT_TRUE(dialogs.shown.isEmpty());
  EXPECT_NE(OnlineWindow(), nullptr);
}


TEST_F(OnlineModule, OpeningTheWindowLoadsTheModuleAndTheWebEngine) {
  // Started, with the main window up, and nothing of the web engine yet
  // (CTest runs each case in a process of its own).
  if (giocaonline::Disponibile()) GTEST_SKIP() << "the module was loaded by an earlier case of this process";
  EXPECT_TRUE(Mapped(QStringLiteral("WebEngine")).isEmpty()) << Mapped("WebEngine").join(' ').toStdString();
  EXPECT_TRUE(Mapped(giocaonline::NomeModulo()).isEmpty());

  SelezionaSistema();
  PremiGiocaOnline();
  QWidget* w = OnlineWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(giocaonline::Disponibile());
  EXPECT_EQ(Mapped(giocaonline::NomeModulo()).size(), 1);
  EXPECT_FALSE(Mapped(QStringLiteral("libQt6WebEngineCore")).isEmpty());

  // The window runs on the program's own state: the grid holds the system.
  VirtualListGrid* grid = guitest::Controllo<VirtualListGrid>(w, "grdColonne");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->ListCount(), 7);
  EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("1\u00B0"));
  EXPECT_EQ(grid->Cell(6, 1), QString::number(colonne[6].Num1));
  EXPECT_EQ(grid->Cell(6, 6), QString::number(colonne[6].Num6));
  guitest::SaveArtifact(w, "online", "online_window_from_module.png");

  // The module reads the program's own operators dictionary and shows its
  // dialogs through the program's own handler, not copies of its own.
  TB01_GIOCAONLINE snai;
  snai.TB01_CODICE = "SNAI";
  snai.TB01_URL = "http://127.0.0.1:9/snai";
  App::dicGiocaOnline().clear();
  App::dicGiocaOnline().insert("SNAI", snai);
  if (CustImageButton* b = guitest::Controllo<CustImageButton>(w, "cmdGameSnai")) b->Push();
  QLabel* avviso = guitest::Controllo<QLabel>(w, "lblAvviso");
  ASSERT_NE(avviso, nullptr);
  EXPECT_TRUE(avviso->isVisible());
  EXPECT_TRUE(avviso->text().contains("http://127.0.0.1:9/snai")) << avviso->text().toStdString();
  {
    guitest::DialogCapture dialogs;
    if (CustImageButton* b = guitest::Controllo<CustImageButton>(w, "cmdGameSisal")) b->Push();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, "Operatore non disponibile");
  }

  // Pressed again: the same window, the module loaded once.
  PremiGiocaOnline();
  EXPECT_EQ(OnlineWindow(), w);
  EXPECT_EQ(Mapped(giocaonline::NomeModulo()).size(), 1);
}

// The first opening starts Qt WebEngine, and with it Chromium's processes:
// what they and Qt say goes to the program's log, none of it to the
// terminal, not even once the page of an operator that cannot be reached has
// been shown in the web view.
TEST_F(OnlineModule, TheFirstOpeningSaysNothingOnTheTerminal) {
  if (giocaonline::Disponibile()) GTEST_SKIP() << "the module was loaded by an earlier case of this process";
  SelezionaSistema();
  Log::Capture log;
  Log::RaccogliMessaggiQt();  // as the program does once its log is open
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString terminal = dir.filePath("terminale.txt");
  const int file = ::open(QFile::encodeName(terminal).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  std::fflush(stderr);
  const int kept = ::dup(STDERR_FILENO);
  ASSERT_GE(kept, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);

  PremiGiocaOnline();
  QWidget* w = OnlineWindow();
  bool loaded = false;
  if (w) {
    TB01_GIOCAONLINE snai;
    snai.TB01_CODICE = "SNAI";
    snai.TB01_URL = "https://127.0.0.1:9/snai";  // nobody listens there: the engine shows its error page
    App::dicGiocaOnline().clear();
    App::dicGiocaOnline().insert("SNAI", snai);
    if (CustImageButton* b = guitest::Controllo<CustImageButton>(w, "cmdGameSnai")) b->Push();
    loaded = guitest::WaitUntil(
        [&] { return log.AnyStartsWith("oHTML.Error() - ") || log.AnyStartsWith("oHTML.DocumentComplete() - "); },
        120000);
  }
  std::fflush(stderr);
  ::dup2(kept, STDERR_FILENO);
  ::close(kept);

  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(loaded) << log.Lines().join('\n').toStdString();
  QFile written(terminal);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), "") << "written to the terminal";
  if (::geteuid() == 0)
    EXPECT_TRUE(log.Contains("Qt - info: Sandboxing disabled by user.")) << log.Lines().join('\n').toStdString();
  // Chromium is asked for its fatal errors only, ahead of the user's own flags.
  EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").startsWith("--log-level=3"));
}

}  // namespace

// The application object made as the program makes it.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App::PreparaApplicazione();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
