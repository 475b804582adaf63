// The built program under X, on a data folder of its own, in a draw replay
// whose speech engine never answers: its speech-dispatcher (SPEECHD_ADDRESS)
// takes the engine's connection and never replies, as one without a sound
// server does. Asked to end from outside, the program ends at once, with the
// speech engine stuck in its call or after the replay went on without voice,
// leaves no speech process behind and lets its data folder go: the next
// start opens. The player's close (the download window's close box while
// the replay runs, or "Chiudi" once it is paused, then the main window's
// close) closes at once too. The player's clicks are the
// mouse's, through the display's XTEST extension.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

#include "GuiTestSupport.h"
#include "Processi.h"
#include "RealProgram.h"
#include "SchermoX.h"
#include "SpeechdMuto.h"

namespace {

using guitest::RealProgram;
using guitest::SchermoX;

// Where the player clicks. "Scarica estrazioni" on the archive page is
// anchored to the main window's bottom-right corner: its centre lies this
// far left of and above that corner at any window size.
constexpr QPoint kScaricaDalBasso(71, 30);
// The centres of the download window's buttons (the window is 880 by 400
// and keeps its size).
constexpr QPoint kSimulaEstrazione(677 + 95, 20 + 15);
constexpr QPoint kPausaEstrazione(475 + 95, 20 + 15);
constexpr QPoint kChiudi(677 + 95, 357 + 15);
const QString kFinestraPrincipale = QStringLiteral("Quintora - Ver.");
const QString kFinestraScarica = QStringLiteral("Aggiorna estrazioni");

class ReplayEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Pronto()) << x.Errore().toStdString();
    ASSERT_TRUE(speechd.Ascolta());
    ambiente = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}, {"SPEECHD_ADDRESS", speechd.Indirizzo()}};
  }

  // Starts the program and, as the player does, opens the download window
  // and starts the draw replay; once its speech engine is stuck in its call
  // to speech-dispatcher, `voce` is the speech process.
  void AvviaReplay(RealProgram& p, qint64* voce) {
    ASSERT_TRUE(p.program.waitForStarted());
    ASSERT_TRUE(p.WaitFor("wMain - Pagine pronte in ")) << p.log.toStdString();
    const auto principale = x.Attendi(kFinestraPrincipale);
    ASSERT_TRUE(principale) << p.log.toStdString();
    ASSERT_TRUE(x.Clicca(principale->geometria.bottomRight() + QPoint(1, 1) - kScaricaDalBasso));
    const auto scarica = x.Attendi(kFinestraScarica);
    ASSERT_TRUE(scarica) << "the download window did not open\n" << p.log.toStdString();
    ASSERT_TRUE(x.Clicca(scarica->geometria.topLeft() + kSimulaEstrazione));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] {
          p.Read();
          *voce = testsupport::FiglioDi(p.program.processId(), "quintora-voce");
          return *voce > 0 && speechd.Clienti() > 0;
        },
        30000))
        << "the replay's speech engine did not reach speech-dispatcher\n"
        << p.log.toStdString();
    x.Cattura().save(guitest::ArtifactPath("main", "replay_speech_engine_stuck.png"));
  }

  SchermoX x;
  testsupport::SpeechdMuto speechd;
  QTemporaryDir home;
  QMap<QString, QString> ambiente;
};

TEST_F(ReplayEnd, AnEndFromOutsideEndsAtOnceAndTheNextStartOpens) {
  const struct {
    const char* name;
    const char* dopo;  // the log line the request waits for, if any
  } cases[] = {
      {"the engine stuck in its first text", nullptr},
      {"the replay gone on without voice", "Voce - il motore non ha risposto entro 10 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qint64 voce = 0;
    {
      RealProgram p(home.path(), {}, {}, ambiente);
      AvviaReplay(p, &voce);
      if (HasFatalFailure()) return;
      if (c.dopo) {
        ASSERT_TRUE(p.WaitFor(QString::fromUtf8(c.dopo), 60000)) << p.log.toStdString();
        // The window says so over the replay.
        guitest::WaitUntil([] { return false; }, 500);
        x.Cattura().save(guitest::ArtifactPath("main", "replay_speech_engine_silent.png"));
      }
      ASSERT_FALSE(testsupport::ProcessoFinito(voce));
      QElapsedTimer t;
      t.start();
      p.Signal(SIGTERM);
      ASSERT_TRUE(p.Ended(60000)) << "the program did not end\n" << p.log.toStdString();
      const qint64 ms = t.elapsed();
      std::printf("end from outside during the replay (%s): %lld ms\n", c.name, static_cast<long long>(ms));
      EXPECT_LT(ms, 10000) << p.log.toStdString();
      EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit) << p.log.toStdString();
      EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
      EXPECT_TRUE(p.log.contains("wMain - finestra chiusa, chiesto dall'esterno")) << p.log.toStdString();
      EXPECT_TRUE(guitest::WaitUntil([&] { return testsupport::ProcessoFinito(voce); }, 10000)) << "the speech process was left running";
    }
    // The folder was let go: the next start opens its main window.
    RealProgram q(home.path(), {}, {}, ambiente);
    ASSERT_TRUE(q.WaitFor("wMain - Pagine pronte in ")) << q.log.toStdString();
    EXPECT_TRUE(x.Attendi(kFinestraPrincipale)) << q.log.toStdString();
    EXPECT_FALSE(q.log.contains("già aperto") || q.log.contains("già in uso")) << q.log.toStdString();
    q.Signal(SIGTERM);
    EXPECT_TRUE(q.Ended()) << q.log.toStdString();
  }
}

// The player's close closes at once, the speech engine still stuck: the
// download window's close box while the replay runs ("Chiudi" is disabled
// then), or "Chiudi" once it is paused; then the main window's close ends
// the program at once.
TEST_F(ReplayEnd, ThePlayersCloseClosesAtOnce) {
  const struct {
    const char* name;
    bool pausa;  // paused, then "Chiudi"; else the close box while it runs
  } cases[] = {
      {"the close box while the replay runs", false},
      {"Chiudi with the replay paused", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RealProgram p(home.path(), {}, {}, ambiente);
    qint64 voce = 0;
    AvviaReplay(p, &voce);
    if (HasFatalFailure()) return;
    const auto scarica = x.Attendi(kFinestraScarica);
    ASSERT_TRUE(scarica);
    if (c.pausa) {
      ASSERT_TRUE(x.Clicca(scarica->geometria.topLeft() + kPausaEstrazione));
    }
    QElapsedTimer t;
    t.start();
    if (c.pausa) {
      ASSERT_TRUE(x.Clicca(scarica->geometria.topLeft() + kChiudi));
    } else {
      ASSERT_TRUE(guitest::ChiediChiusuraComeIlGestore(scarica->id, x.Display()));
    }
    ASSERT_TRUE(x.AttendiChiusa(kFinestraScarica)) << p.log.toStdString();
    const qint64 chiusa = t.elapsed();
    const auto principale = x.Attendi(kFinestraPrincipale);
    ASSERT_TRUE(principale);
    t.restart();
    ASSERT_TRUE(guitest::ChiediChiusuraComeIlGestore(principale->id, x.Display()));
    ASSERT_TRUE(p.Ended(60000)) << "the program did not end\n" << p.log.toStdString();
    const qint64 fine = t.elapsed();
    std::printf("player's close during the replay (%s): download window %lld ms, program %lld ms\n", c.name,
                static_cast<long long>(chiusa), static_cast<long long>(fine));
    EXPECT_LT(chiusa, 5000);
    EXPECT_LT(fine, 10000);
    EXPECT_TRUE(p.log.contains("wMain - finestra chiusa, chiesto dal giocatore")) << p.log.toStdString();
    EXPECT_TRUE(guitest::WaitUntil([&] { return testsupport::ProcessoFinito(voce); }, 10000))
        << "the speech process was left running";
  }
}

}  // namespace
