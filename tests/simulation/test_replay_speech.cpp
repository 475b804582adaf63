// The speech queue of the replays with a fake engine: announcements reach the
// engine one at a time, in the order given, none cut short and none lost;
// and the program's engine over QTextToSpeech drains its queue even where no
// audio output exists.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "Log.h"
#include "Simulazione.h"
#include "Voce.h"
#include "VoceQt.h"

using simulazione::CodaVoce;
using simulazione::MotoreVoce;

namespace {

// Records what it is asked to say; the test decides when each text ends.
struct FakeEngine : MotoreVoce {
  QStringList started;
  int speaking = 0;     // texts started and not yet finished
  int maxSpeaking = 0;  // never more than one, or one text cut another short
  bool finishAtOnce = false;
  void Di(const QString& testo) override {
    started << testo;
    ++speaking;
    maxSpeaking = std::max(maxSpeaking, speaking);
    if (finishAtOnce) End();
  }
  void End() {
    --speaking;
    Finito();
  }
};

TEST(ReplaySpeech, AnnouncementsOfOneReplayAreSpokenInSlotOrderNoneDropped) {
  auto engine = std::make_unique<FakeEngine>();
  FakeEngine* e = engine.get();
  CodaVoce voice(std::move(engine));

  // A whole draw replay hands its announcements over while the first is
  // still being spoken.
  simulazione::Replay r(simulazione::Replay::Estrazione);
  simulazione::DatiEstrazione d;
  d.Num = {4, 19, 26, 53, 68, 77};
  d.NumJ = 2;
  d.NumSS = 90;
  r.Avvia(simulazione::ValoriEstrazione(d));
  QStringList handed;
  while (!r.Finito())
    for (const QString& t : r.Tick().DaDire) {
      handed << t;
      voice.Annuncia(t);
    }
  ASSERT_EQ(handed.size(), 8);
  EXPECT_EQ(e->started, QStringList{handed.first()});
  EXPECT_EQ(voice.InAttesa(), handed.mid(1));

  // Each end of speech starts the next text, and only then.
  for (int i = 1; i < 8; ++i) {
    e->End();
    EXPECT_EQ(e->started, handed.mid(0, i + 1));
  }
  e->End();
  EXPECT_EQ(e->started, handed);
  EXPECT_EQ(e->maxSpeaking, 1);
  EXPECT_FALSE(voice.Occupata());

  // Texts given after the queue went idle start at once.
  voice.Annuncia("Numeri vincenti: 3");
  EXPECT_EQ(e->started.last(), "Numeri vincenti: 3");
  EXPECT_TRUE(voice.Occupata());
}

TEST(ReplaySpeech, AnEngineThatEndsInsideItsCallStillGetsEveryTextInOrder) {
  auto engine = std::make_unique<FakeEngine>();
  FakeEngine* e = engine.get();
  e->finishAtOnce = true;  // as an engine that fails at once does
  CodaVoce voice(std::move(engine));
  const QStringList texts{"Punteggio 2, vincite: 4", "Punteggio 3, vincite: 1", "Punteggio 4, vincite: 0"};
  for (const QString& t : texts) voice.Annuncia(t);
  EXPECT_EQ(e->started, texts);
  EXPECT_EQ(e->maxSpeaking, 1);
  EXPECT_TRUE(voice.InAttesa().isEmpty());
  EXPECT_FALSE(voice.Occupata());
}

// The real engine, on whatever audio this machine has (none in CI): every
// text is handed to the synthesiser in turn and the queue empties.
TEST(ReplaySpeech, TheProgramsEngineDrainsItsQueue) {
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  Log::Capture log;
  auto engine = std::make_unique<simulazione::MotoreQtVoce>();
  simulazione::MotoreQtVoce* e = engine.get();
  if (e->NomeMotore().isEmpty()) GTEST_SKIP() << "no speech engine installed";
  CodaVoce voice(std::move(engine));
  voice.Annuncia("Primo estratto: 1");
  voice.Annuncia("Secondo estratto: 2");
  voice.Annuncia("Terzo estratto: 3");
  QElapsedTimer t;
  t.start();
  while ((voice.Occupata() || !voice.InAttesa().isEmpty()) && t.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  EXPECT_FALSE(voice.Occupata());
  EXPECT_TRUE(voice.InAttesa().isEmpty());
  EXPECT_TRUE(log.AnyStartsWith("Voce - motore: ")) << log.Lines().join('\n').toStdString();
}

}  // namespace
