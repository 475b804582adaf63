// One copy of the program per data folder. The built program started twice
// on one data folder opens no second program there: the second start brings
// the first one's window forward and ends, or, when the first does not answer
// (stopped), says that Quintora is already open on those files. A lock left
// by a copy killed with SIGKILL, or naming a process that is now another
// program, never blocks a start; a copy on another data folder is not
// affected. Then the same, in this process: the answers a later start gets
// from the copy that holds the folder, and the message it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>

#include "AppMain.h"
#include "CopiaUnica.h"
#include "GuiTestSupport.h"
#include "MessaggiAperti.h"
#include "RealProgram.h"
#include "STARTUP.h"
#include "mFunz.h"

namespace {

using guitest::RealProgram;

const QString kPronta = QStringLiteral("wMain - Pagine pronte in ");
const QString kGiaAperto = QStringLiteral("App - Quintora è già aperto su questi file.");

QString Cartella(const QTemporaryDir& home) { return home.filePath("it.quintora.Quintora/IniFiles/"); }

// How the copy that started first stands when the second starts.
enum class Prima {
  Aperta,         // running, its window shown
  Uccisa,         // killed with SIGKILL, its lock left behind
  Ferma,          // stopped with SIGSTOP: it holds the folder and answers nothing
  AltraCartella,  // running on another data folder
  BloccoRiusato,  // none: a lock naming a process that is now another program
};
// What the second start does.
enum class Seconda { SiApre, MostraLaPrimaEFinisce, DiceGiaAperto };

struct Caso {
  const char* nome;
  Prima prima;
  Seconda seconda;
};

const Caso kCasi[] = {
    {"SameFolder", Prima::Aperta, Seconda::MostraLaPrimaEFinisce},
    {"AfterAKill", Prima::Uccisa, Seconda::SiApre},
    {"FirstStopped", Prima::Ferma, Seconda::DiceGiaAperto},
    {"AnotherFolder", Prima::AltraCartella, Seconda::SiApre},
    {"LockOfAProcessNowAnotherProgram", Prima::BloccoRiusato, Seconda::SiApre},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class SecondStart : public ::testing::TestWithParam<Caso> {};

TEST_P(SecondStart, OpensOrBringsTheFirstForwardOrSaysSo) {
  const Caso& c = GetParam();
  QTemporaryDir home, altra;
  ASSERT_TRUE(home.isValid() && altra.isValid());
  const QString blocco = Cartella(home) + QLatin1String(CopiaUnica::kNomeBlocco);
  std::optional<RealProgram> prima;
  if (c.prima == Prima::BloccoRiusato) {
    // As a copy killed long ago left it, its process number now another
    // program's (this test's own).
    ASSERT_TRUE(QDir().mkpath(Cartella(home)));
    QFile f(blocco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::getpid()) + "\nquintora\n" + QSysInfo::machineHostName().toUtf8() + "\n" +
            QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n");
  } else {
    prima.emplace(c.prima == Prima::AltraCartella ? altra.path() : home.path());
    ASSERT_TRUE(prima->WaitFor(kPronta)) << prima->log.toStdString();
    if (c.prima == Prima::Uccisa) {
      prima->Signal(SIGKILL);
      ASSERT_TRUE(prima->Ended());
      ASSERT_TRUE(QFile::exists(blocco)) << "the killed copy leaves its lock";
    }
    if (c.prima == Prima::Ferma) prima->Signal(SIGSTOP);
  }

  RealProgram seconda(home.path());
  ASSERT_TRUE(seconda.program.waitForStarted());
  const qint64 processo = seconda.program.processId();
  switch (c.seconda) {
    case Seconda::SiApre:
      ASSERT_TRUE(seconda.WaitFor(kPronta)) << seconda.log.toStdString();
      if (c.prima == Prima::Uccisa || c.prima == Prima::BloccoRiusato) {
        EXPECT_TRUE(
            seconda.log.contains("App - blocco della cartella dei dati lasciato da una copia finita senza "
                                 "chiudersi"))
            << seconda.log.toStdString();
      }
      // Both run, each on its folder.
      if (c.prima == Prima::AltraCartella) {
        prima->Read();
        EXPECT_EQ(prima->program.state(), QProcess::Running) << prima->log.toStdString();
      }
      break;
    case Seconda::MostraLaPrimaEFinisce:
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains("ha mostrato la sua finestra: questo avvio finisce"))
          << seconda.log.toStdString();
      // The first one's window came forward, asked by this start.
      EXPECT_TRUE(prima->WaitFor(
          QStringLiteral("App - finestra portata in primo piano, chiesto da un altro avvio (processo %1)")
              .arg(processo)))
          << prima->log.toStdString();
      EXPECT_EQ(prima->program.state(), QProcess::Running);
      break;
    case Seconda::DiceGiaAperto:
      // Once the first has not answered for a while (it may be starting),
      // said; the program ends once the message goes (here on a request
      // from outside, as the session ends).
      ASSERT_TRUE(seconda.WaitFor(kGiaAperto, 120000)) << seconda.log.toStdString();
      seconda.Signal(SIGTERM);
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      prima->Signal(SIGCONT);
      break;
  }
  if (c.seconda != Seconda::SiApre) {
    EXPECT_EQ(seconda.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(seconda.program.exitCode(), 0);
    // No second program on the folder: no window, nothing copied or opened.
    for (const char* riga : {"##### COPIA FILES INI #####", "wMain - ", "archivio"})
      EXPECT_FALSE(seconda.log.contains(QLatin1String(riga))) << riga << "\n" << seconda.log.toStdString();
  }

  // Each ends as ever, and its lock goes with it.
  for (RealProgram* p : {prima ? &*prima : nullptr, &seconda}) {
    if (!p || p->program.state() == QProcess::NotRunning) continue;
    p->Signal(SIGTERM);
    ASSERT_TRUE(p->Ended()) << p->log.toStdString();
    EXPECT_EQ(p->program.exitCode(), 0) << p->log.toStdString();
  }
  EXPECT_FALSE(QFile::exists(blocco));
}

INSTANTIATE_TEST_SUITE_P(OneCopyPerDataFolder, SecondStart, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// ---- in this process --------------------------------------------------------------------

// What a later start on a folder is answered by the copy that holds it: its
// window shown; that it is closing; nothing (it does not answer: not
// listening yet, or stuck), or, the copy gone meanwhile, the folder is the
// later start's. A copy on another folder holds that folder.
TEST(OneCopyAnswers, ALaterStartIsAnsweredByTheCopyThatHoldsTheFolder) {
  const struct {
    const char* nome;
    bool ascolta;   // the first copy answers
    bool mostrata;  // ... that its window is shown (false: that it is closing)
    bool finita;    // the first copy ends before it is asked
    CopiaUnica::Risposta risposta;
  } casi[] = {
      {"shown", true, true, false, CopiaUnica::Risposta::Mostrata},
      {"closing", true, false, false, CopiaUnica::Risposta::InChiusura},
      {"no answer", false, false, false, CopiaUnica::Risposta::Nessuna},
      {"gone", true, true, true, CopiaUnica::Risposta::Libera},
  };
  // As a launcher starts the later copy.
  qputenv("DESKTOP_STARTUP_ID", "Quintora-4242-sessione_TIME123456");
  qputenv("XDG_ACTIVATION_TOKEN", "due parole\t");
  const auto ripristina = qScopeGuard([] {
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
  });
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir dir;
    const QString cartella = dir.path() + "/IniFiles/";
    auto prima = std::make_unique<CopiaUnica>(cartella);
    ASSERT_EQ(prima->Prendi(), CopiaUnica::Esito::Prima);
    CopiaUnica::Richiesta chiesto;
    if (c.ascolta) {
      ASSERT_TRUE(prima->Ascolta(QCoreApplication::instance(), [&](const CopiaUnica::Richiesta& r) {
        chiesto = r;
        return c.mostrata;
      }));
    }
    CopiaUnica seconda(dir.path() + "/IniFiles/../IniFiles");
    ASSERT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
    EXPECT_EQ(seconda.AltroProcesso(), ::getpid());
    CopiaUnica altrove(dir.path() + "/Altrove/");
    EXPECT_EQ(altrove.Prendi(), CopiaUnica::Esito::Prima);
    if (c.finita) prima.reset();
    // Asked from a thread of its own, as another process would: this
    // thread's event loop answers.
    // (Not answering is known only by waiting: a second and a half; an
    // answer ends the wait when it comes.)
    const int attesa = c.ascolta ? 60000 : 1500;
    auto risposta = std::async(std::launch::async, [&seconda, attesa] { return seconda.ChiediDiMostrarsi(attesa); });
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return risposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(risposta.get(), c.risposta);
    EXPECT_EQ(chiesto.processo, c.ascolta && !c.finita ? ::getpid() : 0);
    // What the launcher gave the later start goes with its request, when it
    // is a launcher's id or token (printable, one word).
    if (chiesto.processo) {
      EXPECT_EQ(chiesto.idAvvio, "Quintora-4242-sessione_TIME123456");
      EXPECT_EQ(chiesto.gettone, "") << "not one word: dropped";
    }
    EXPECT_EQ(seconda.Stato(), c.finita ? CopiaUnica::Esito::Prima : CopiaUnica::Esito::AltraCopia);
  }
}

// The message of a start that found the folder held and not answering: in
// Italian, naming the folder and the process, in the program's own message
// box; once it is closed, the start ends.
TEST(OneCopyAnswers, TheStartThatCannotReachTheFirstSaysSoNamingTheFolder) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  bool letto = false;
  App::DiGiaAperto("/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/", 4242, [&] { letto = true; });
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  QMessageBox* box = guitest::Messaggio();
  EXPECT_EQ(box->windowTitle(), "Quintora");
  EXPECT_EQ(box->text(), "Quintora è già aperto su questi file.");
  EXPECT_EQ(box->informativeText(),
            "Un'altra copia del programma (processo 4242) usa i file della cartella\n"
            "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/\n"
            "e non ha mostrato la sua finestra: forse si sta ancora avviando, o è bloccata. Due copie del programma "
            "non lavorano sugli stessi file: passa alla finestra di quella copia, oppure chiudila e avvia di nuovo "
            "Quintora.");
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "already_open_on_these_files.png");
  EXPECT_FALSE(letto);
  guitest::Premi(Qt::Key_Return);
  EXPECT_TRUE(guitest::WaitUntil([&] { return letto; }, 10000)) << "the start ends once it is read";
}

}  // namespace
