// The speech queue of the replays with a fake engine: announcements reach the
// engine one at a time, in the order given, none cut short and none lost. The
// engine runs on the speech thread: a slow or stuck engine never holds up the
// interface thread, a text it does not finish in time is given up once with a
// single log line, and the program's real engine ends by itself, sound or no
// sound; ending the program after the speech broke starts nothing and waits
// for nothing, and the speech-dispatcher started for a test ends with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Log.h"
#include "Simulazione.h"
#include "Voce.h"
#include "VoceQt.h"
#include "VoceSeparata.h"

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

// ---- the speech thread ----------------------------------------------------------------

// What the engines on the speech thread did, read by the test on its own thread.
struct EngineLog {
  QMutex mutex;
  QStringList started;
  QList<QThread*> threads;  // the thread of each call
  int made = 0;

  QStringList Started() {
    QMutexLocker l(&mutex);
    return started;
  }
  int Made() {
    QMutexLocker l(&mutex);
    return made;
  }
  bool AnyOn(QThread* t) {
    QMutexLocker l(&mutex);
    return threads.contains(t);
  }
};

// An engine on the speech thread: ends each text after endMs, on that
// thread's event loop; the calls listed in `blocked` (0 the first) first wait
// for `release`, at most a minute, as a speech-dispatcher without a sound
// server does.
struct ThreadEngine : MotoreVoce {
  ThreadEngine(std::shared_ptr<EngineLog> log, int endMs, QSet<int> blocked, std::shared_ptr<QSemaphore> release)
      : log_(std::move(log)), endMs_(endMs), blocked_(std::move(blocked)), release_(std::move(release)) {
    QMutexLocker l(&log_->mutex);
    ++log_->made;
  }
  void Di(const QString& testo) override {
    int call;
    {
      QMutexLocker l(&log_->mutex);
      call = static_cast<int>(log_->started.size());
      log_->started << testo;
      log_->threads << QThread::currentThread();
    }
    if (blocked_.contains(call)) release_->tryAcquire(1, 60000);
    QTimer::singleShot(endMs_, [this] { Finito(); });
  }
  std::shared_ptr<EngineLog> log_;
  int endMs_;
  QSet<int> blocked_;
  std::shared_ptr<QSemaphore> release_;
};

class SpeechThread : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_replay_speech";
    static char* argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    // The engines were let go at each test's end: the threads left in them
    // end before the application object goes.
    EXPECT_TRUE(simulazione::AttendiVociLasciate(60000)) << "a speech thread left to itself has not ended";
    delete app;
    app = nullptr;
  }
  void SetUp() override { oldLimit = simulazione::SetTempoMassimoVoce(400); }
  void TearDown() override {
    release->release(100);  // no engine stays blocked past its test
    simulazione::SetFabbricaMotore(nullptr);
    simulazione::SetTempoMassimoVoce(oldLimit);
  }

  // The program's voice over the speech thread, with ThreadEngines.
  std::unique_ptr<CodaVoce> Voice(int endMs, QSet<int> blocked = {}) {
    simulazione::SetFabbricaMotore([l = engines, endMs, blocked, r = release] {
      return std::make_unique<ThreadEngine>(l, endMs, blocked, r);
    });
    return std::make_unique<CodaVoce>(std::make_unique<simulazione::MotoreSeparato>());
  }

  // Runs the event loop until `done` or `limitMs`; returns the longest time
  // the interface thread was away from its loop.
  static qint64 RunUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer total, step;
    total.start();
    step.start();
    qint64 longest = 0;
    while (!done() && total.elapsed() < limitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      longest = std::max(longest, step.restart());
      QThread::msleep(2);
    }
    return longest;
  }
  static bool Idle(const CodaVoce& v) { return !v.Occupata() && v.InAttesa().isEmpty(); }

  static inline QCoreApplication* app = nullptr;
  std::shared_ptr<EngineLog> engines = std::make_shared<EngineLog>();
  std::shared_ptr<QSemaphore> release = std::make_shared<QSemaphore>(0);
  int oldLimit = 0;
};

TEST_F(SpeechThread, TextsAreSpokenInOrderOnTheSpeechThreadNeverOnTheInterfaceThread) {
  Log::Capture log;
  // The engine holds the first text until it is let go.
  auto voice = Voice(30, {0});
  voice->Prepara();  // the engine is made before the first text, once
  ASSERT_TRUE((RunUntil([&] { return engines->Made() == 1; }, 5000), engines->Made() == 1));
  const QStringList texts{"Primo estratto: 4", "Secondo estratto: 19", "Terzo estratto: 26", "Numero Jolly: 2"};
  // Handing texts over never waits for the engine: all four are handed over
  // while it still holds the first.
  for (const QString& s : texts) voice->Annuncia(s);
  EXPECT_LE(engines->Started().size(), 1) << "handing texts over never waits for the engine";
  release->release(1);
  RunUntil([&] { return Idle(*voice); }, 30000);
  EXPECT_TRUE(Idle(*voice));
  EXPECT_EQ(engines->Started(), texts);
  EXPECT_EQ(engines->Made(), 1);
  EXPECT_FALSE(engines->AnyOn(QThread::currentThread()));
  EXPECT_FALSE(log.AnyStartsWith("Voce - il motore non ha risposto")) << log.Lines().join('\n').toStdString();
}

// Two replay windows at once share the one speech thread: the texts take
// turns on its engine and each window's queue hears the end of its own.
TEST_F(SpeechThread, TwoWindowsShareTheEngineAndEachHearsTheEndOfItsOwnTexts) {
  auto a = Voice(20);
  auto b = std::make_unique<CodaVoce>(std::make_unique<simulazione::MotoreSeparato>());
  a->Annuncia("Primo estratto: 4");
  b->Annuncia("Numeri vincenti: 3");
  a->Annuncia("Secondo estratto: 19");
  b->Annuncia("Punteggio 2, vincite: 4");
  RunUntil([&] { return Idle(*a) && Idle(*b); }, 5000);
  EXPECT_TRUE(Idle(*a));
  EXPECT_TRUE(Idle(*b));
  EXPECT_EQ(engines->Started(), (QStringList{"Primo estratto: 4", "Numeri vincenti: 3", "Secondo estratto: 19",
                                             "Punteggio 2, vincite: 4"}));
  EXPECT_EQ(engines->Made(), 1);
}

TEST_F(SpeechThread, AStuckEngineIsGivenUpOnceAndTheInterfaceThreadStaysFree) {
  Log::Capture log;
  // The first text blocks the engine for up to a minute; so does the third.
  auto voice = Voice(10, {0, 2});
  const auto silence = [&] {
    int n = 0;
    for (const QString& l : log.Lines())
      if (l.startsWith("Voce - il motore non ha risposto entro 0.4 s: la simulazione prosegue senza voce")) ++n;
    return n;
  };
  QElapsedTimer t;
  t.start();
  for (const char* s : {"Numeri vincenti: 3", "Punteggio 2, vincite: 4", "Punteggio 3, vincite: 1"})
    voice->Annuncia(s);
  // The interface thread turns its loop while the engine holds the first
  // text and the voice has not given it up yet: it never waits for either.
  bool turnedWhileHeld = false;
  RunUntil(
      [&] {
        if (!engines->Started().isEmpty() && silence() == 0) turnedWhileHeld = true;
        return Idle(*voice);
      },
      30000);
  EXPECT_TRUE(Idle(*voice)) << "the queue moves on after the time-out";
  EXPECT_GE(t.elapsed(), 350) << "the engine is given its time first";
  EXPECT_TRUE(turnedWhileHeld) << "the interface thread waited for the engine";
  EXPECT_EQ(engines->Started(), QStringList{"Numeri vincenti: 3"}) << "texts given while it is stuck are skipped";
  EXPECT_EQ(silence(), 1);

  // Once the engine answers, the next texts are spoken again.
  release->release();
  RunUntil([&] { return false; }, 200);
  voice->Annuncia("Punteggio 4, vincite: 0");
  voice->Annuncia("Punteggio 5, vincite: 0");
  // The second of them blocks the engine again: given up, but not logged again.
  RunUntil([&] { return Idle(*voice); }, 30000);
  EXPECT_TRUE(Idle(*voice));
  EXPECT_EQ(engines->Started(),
            (QStringList{"Numeri vincenti: 3", "Punteggio 4, vincite: 0", "Punteggio 5, vincite: 0"}));
  EXPECT_EQ(silence(), 1) << log.Lines().join('\n').toStdString();

  // Dropping the voice and ending the speech thread never wait for the stuck
  // engine, which holds its call for a minute: a wait for it would show as
  // tens of seconds, a wait for the end's own limit as the log's line.
  t.restart();
  voice.reset();
  EXPECT_FALSE(simulazione::FermaVoce(200));
  EXPECT_LT(t.elapsed(), 20000);
  EXPECT_TRUE(log.AnyStartsWith("Voce - il motore è fermo in una chiamata")) << log.Lines().join('\n').toStdString();
}

// An engine on the speech thread that is in error: it says so, and each text
// goes unspoken at once.
struct BrokenEngine : MotoreVoce {
  void Di(const QString&) override {
    if (Silenzio) Silenzio(true);
    Finito();
  }
};

// An engine that gives its first text up by itself once the test lets it go
// (as the program's does with a text that never ends), saying it went
// unspoken; it speaks the next ones.
struct GivingUpEngine : MotoreVoce {
  explicit GivingUpEngine(std::shared_ptr<QSemaphore> release) : release_(std::move(release)) {}
  void Di(const QString&) override {
    const bool first = calls_++ == 0;
    if (first) release_->tryAcquire(1, 60000);
    QTimer::singleShot(0, [this, first] {
      if (Silenzio) Silenzio(first);
      Finito();
    });
  }
  std::shared_ptr<QSemaphore> release_;
  int calls_ = 0;
};

// What the window hears of its voice: silent from a time-out until the engine
// answers again, silent for good once the engine says it is in error; told
// once at each change, on the interface thread.
TEST_F(SpeechThread, TheWindowIsToldWhenTheVoiceFallsSilentAndWhenItSpeaksAgain) {
  QList<bool> told;
  bool elsewhere = false;
  auto listen = [&](CodaVoce& v) {
    v.SenzaVoce = [&](bool muto) {
      told << muto;
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) elsewhere = true;
    };
  };
  {
    SCOPED_TRACE("an engine stuck in its first text");
    auto voice = Voice(10, {0});
    listen(*voice);
    voice->Annuncia("Numeri vincenti: 3");
    voice->Annuncia("Punteggio 2, vincite: 4");
    RunUntil([&] { return !told.isEmpty() && Idle(*voice); }, 60000);
    EXPECT_EQ(told, QList<bool>{true});
    release->release();
    RunUntil([&] { return told.size() >= 2; }, 60000);
    EXPECT_EQ(told, (QList<bool>{true, false}));
    voice->Annuncia("Punteggio 3, vincite: 1");
    RunUntil([&] { return Idle(*voice) && engines->Started().size() == 2; }, 60000);
    EXPECT_EQ(engines->Started(), (QStringList{"Numeri vincenti: 3", "Punteggio 3, vincite: 1"}));
    EXPECT_EQ(told, (QList<bool>{true, false}));
  }
  told.clear();
  {
    SCOPED_TRACE("an engine that gives its stuck text up by itself");
    simulazione::SetFabbricaMotore([r = release] { return std::make_unique<GivingUpEngine>(r); });
    auto engine = std::make_unique<simulazione::MotoreSeparato>();
    const simulazione::MotoreSeparato* separate = engine.get();
    CodaVoce voice(std::move(engine));
    listen(voice);
    voice.Annuncia("Numeri vincenti: 3");
    RunUntil([&] { return !told.isEmpty() && Idle(voice); }, 60000);
    EXPECT_EQ(told, QList<bool>{true});
    // It answers at last, saying the text went unspoken: still silent.
    release->release();
    RunUntil([&] { return !separate->Muto(); }, 60000);
    EXPECT_FALSE(separate->Muto());
    EXPECT_EQ(told, QList<bool>{true});
    voice.Annuncia("Punteggio 3, vincite: 1");
    RunUntil([&] { return told.size() >= 2 && Idle(voice); }, 60000);
    EXPECT_EQ(told, (QList<bool>{true, false})) << "silent until a text is spoken again";
  }
  told.clear();
  {
    SCOPED_TRACE("an engine in error");
    simulazione::SetFabbricaMotore([] { return std::make_unique<BrokenEngine>(); });
    CodaVoce voice(std::make_unique<simulazione::MotoreSeparato>());
    listen(voice);
    for (const char* s : {"Primo estratto: 4", "Secondo estratto: 19", "Terzo estratto: 26"}) voice.Annuncia(s);
    RunUntil([&] { return !told.isEmpty() && Idle(voice); }, 60000);
    EXPECT_TRUE(Idle(voice));
    EXPECT_EQ(told, QList<bool>{true});
  }
  EXPECT_FALSE(elsewhere) << "told on the speech thread";
}

// ---- the program's engine ---------------------------------------------------------------

// A home of its own for a child process that speaks with the real engine: the
// speech-dispatcher that libspeechd starts for it listens in that home, apart
// from the user's, and every process started for the child carries the home's
// marker in its environment, whoever its parent is by then (speech-dispatcher
// and its modules leave their parent). Whatever is left of them is ended when
// the home goes: speech-dispatcher does not end by itself while its sound
// output is stuck, and ignores SIGTERM then.
class CasaVoce {
 public:
  CasaVoce() {
    QDir(dir_.path()).mkpath("casa");
    QDir(dir_.path()).mkpath("run");
    QFile::setPermissions(dir_.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  ~CasaVoce() { Termina(); }

  // A file of the home's folder.
  QString Percorso(const QString& name) const { return dir_.filePath(name); }

  QProcessEnvironment Ambiente() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "SPEECHD_ADDRESS", "SPEECHD_CMD"})
      env.remove(QString::fromLatin1(v));
    env.insert("HOME", dir_.filePath("casa"));
    env.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    env.insert("QUINTORA_TEST_CASA_VOCE", dir_.path());
    return env;
  }

  // The processes started for the child, by id: those whose environment
  // holds the marker (the child itself once it has ended excepted).
  QList<qint64> Processi() const {
    const QByteArray marker = "QUINTORA_TEST_CASA_VOCE=" + QFile::encodeName(dir_.path());
    QList<qint64> out;
    for (const QString& d : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool ok = false;
      const qint64 pid = d.toLongLong(&ok);
      if (!ok || pid == QCoreApplication::applicationPid()) continue;
      QFile f("/proc/" + d + "/environ");
      if (f.open(QIODevice::ReadOnly) && f.readAll().split('\0').contains(marker)) out << pid;
    }
    return out;
  }

  // Ends them, by id: SIGTERM, then SIGKILL for those still there a second
  // later. True when none is left.
  bool Termina() const {
    for (int sig : {SIGTERM, SIGKILL}) {
      const QList<qint64> left = Processi();
      if (left.isEmpty()) return true;
      for (qint64 pid : left) kill(static_cast<pid_t>(pid), sig);
      QElapsedTimer t;
      t.start();
      while (!Processi().isEmpty() && t.elapsed() < 1000) QThread::msleep(20);
    }
    return Processi().isEmpty();
  }

 private:
  QTemporaryDir dir_;
};

// Runs the child entry `filter` of this program in the home `casa`; its output.
QString Figlio(const CasaVoce& casa, const QString& filter, int* exitCode,
              const QList<std::pair<QString, QString>>& extra = {}) {
  QProcess child;
  QProcessEnvironment env = casa.Ambiente();
  for (const auto& [name, value] : extra) env.insert(name, value);
  env.insert(QStringLiteral("QUINTORA_TEST_VOCE_REALE"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"), "--gtest_filter=" + filter});
  if (!child.waitForStarted()) return QStringLiteral("the child did not start");
  const bool ended = child.waitForFinished(90000);
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  *exitCode = ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  return QString::fromLocal8Bit(child.readAll());
}

// Run by TheRealEngineEndsByItself in a process of its own (disabled, so that
// only that test starts it): three announcements through the program's voice
// on whatever engine and sound this machine has.
TEST(ReplaySpeechChild, DISABLED_RealEngine) {
  if (qEnvironmentVariableIsEmpty("QUINTORA_TEST_VOCE_REALE")) GTEST_SKIP() << "started by TheRealEngineEndsByItself";
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  if (QTextToSpeech::availableEngines().isEmpty()) GTEST_SKIP() << "no speech engine installed";
  Log::Capture log;
  simulazione::SetTempoMassimoVoce(2000);
  auto engine = std::make_unique<simulazione::MotoreSeparato>();
  const simulazione::MotoreSeparato* separato = engine.get();
  CodaVoce voice(std::move(engine));
  voice.Prepara();
  voice.Annuncia("Primo estratto: 1");
  voice.Annuncia("Secondo estratto: 2");
  voice.Annuncia("Terzo estratto: 3");
  QElapsedTimer total, step;
  total.start();
  step.start();
  qint64 longest = 0;
  // Until the texts are spoken or given up, and the engine has answered
  // again (a silent one on the speech thread's own time-out).
  while ((voice.Occupata() || !voice.InAttesa().isEmpty() || separato->Muto()) && total.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    longest = std::max(longest, step.restart());
    QThread::msleep(5);
  }
  for (const QString& l : log.Lines()) std::printf("log: %s\n", qPrintable(l));
  EXPECT_FALSE(voice.Occupata());
  EXPECT_TRUE(voice.InAttesa().isEmpty());
  EXPECT_LT(longest, 1000) << "the interface thread waited for the engine";
  // A silence is said once, in one way.
  int silence = 0;
  for (const QString& l : log.Lines())
    if (l.startsWith("Voce - il motore non ha risposto")) ++silence;
  EXPECT_LE(silence, 1) << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(log.AnyStartsWith("Voce - nessuna risposta")) << log.Lines().join('\n').toStdString();
  // Spoken (the engine's choice is logged) or given up after the time-out.
  EXPECT_TRUE(log.AnyStartsWith("Voce - motore: ") || log.AnyStartsWith("Voce - il motore non ha risposto"))
      << log.Lines().join('\n').toStdString();
}

// The real engine, on whatever audio this machine has (none in CI, where
// speech-dispatcher may never answer): the announcements end, spoken or given
// up, and the program ends by itself, however stuck the engine is.
TEST(ReplaySpeech, TheRealEngineEndsByItself) {
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  CasaVoce casa;
  int code = 0;
  const QString out = Figlio(casa, QStringLiteral("ReplaySpeechChild.DISABLED_RealEngine"), &code);
  ASSERT_EQ(code, 0) << "the program with the real speech engine did not end by itself, or failed\n"
                     << out.toStdString();
  // What was started for it (speech-dispatcher) is ended, and nothing is left.
  EXPECT_TRUE(casa.Termina()) << "processes left: " << casa.Processi().size();
  if (out.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << out.toStdString();
  std::printf("%s", qPrintable(out));
}

// Run by TheEndAfterBrokenSpeechStartsNothingAndWaitsForNothing in a process of
// its own, where speech-dispatcher cannot start: the program's voice is asked
// for a replay's texts, which go unspoken; then the program ends, and says how
// many times speech-dispatcher was started before its end and how long the
// end took.
TEST(ReplaySpeechChild, DISABLED_BrokenSpeechThenTheEnd) {
  const QString home = qEnvironmentVariable("QUINTORA_TEST_CASA_VOCE");
  if (home.isEmpty()) GTEST_SKIP() << "started by its test";
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  auto* app = new QCoreApplication(argc, argv);
  if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"))) GTEST_SKIP() << "no speechd engine";
  const auto starts = [&home] {
    QFile f(home + "/avvii");
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
  };
  Log::Capture log;
  {
    CodaVoce voice(std::make_unique<simulazione::MotoreSeparato>());
    voice.Prepara();
    for (const char* text : {"Primo estratto: 1", "Secondo estratto: 2", "Terzo estratto: 3"}) voice.Annuncia(text);
    QElapsedTimer t;
    t.start();
    while ((voice.Occupata() || !voice.InAttesa().isEmpty()) && t.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    EXPECT_FALSE(voice.Occupata());
  }
  EXPECT_GE(starts(), 1) << "speech-dispatcher was never asked for";
  std::printf("starts before the end: %d\n", starts());
  QElapsedTimer end;
  end.start();
  delete app;  // the end of the program: the speech thread goes
  std::printf("end of the program: %lld ms\n", static_cast<long long>(end.elapsed()));
  for (const QString& l : log.Lines()) std::printf("log: %s\n", qPrintable(l));
}

// The program's end after its speech broke (speech-dispatcher cannot start):
// it starts no speech-dispatcher again on the way out and waits for nothing,
// and nothing is left running once it has gone.
TEST(ReplaySpeech, TheEndAfterBrokenSpeechStartsNothingAndWaitsForNothing) {
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  CasaVoce casa;
  // libspeechd starts the program named by SPEECHD_CMD in place of
  // speech-dispatcher: this one notes each start and fails, as a
  // speech-dispatcher that cannot start does.
  const QString fake = casa.Percorso("speech-dispatcher-rotto");
  {
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho \"$*\" >> \"$QUINTORA_TEST_CASA_VOCE/avvii\"\necho 'no sound' >&2\nexit 1\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  int code = 0;
  const QString out = Figlio(casa, QStringLiteral("ReplaySpeechChild.DISABLED_BrokenSpeechThenTheEnd"), &code,
                             {{QStringLiteral("SPEECHD_CMD"), fake}});
  std::printf("%s", qPrintable(out));
  ASSERT_EQ(code, 0) << out.toStdString();
  if (out.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << out.toStdString();
  QFile starts(casa.Percorso("avvii"));
  ASSERT_TRUE(starts.open(QIODevice::ReadOnly));
  const int all = static_cast<int>(starts.readAll().count('\n'));
  const QRegularExpression before(QStringLiteral("starts before the end: (\\d+)"));
  const QRegularExpression end(QStringLiteral("end of the program: (\\d+) ms"));
  ASSERT_TRUE(before.match(out).hasMatch() && end.match(out).hasMatch()) << out.toStdString();
  EXPECT_EQ(all, before.match(out).captured(1).toInt()) << "speech-dispatcher was started on the way out";
  // The end gives a speech thread that is closing 500 ms at most: it needs
  // none here, and never uses them up.
  EXPECT_FALSE(out.contains(QStringLiteral("Voce - il motore non si è chiuso entro"))) << out.toStdString();
  EXPECT_LT(end.match(out).captured(1).toInt(), 20000) << "the end waited for the speech engine";
  EXPECT_TRUE(casa.Processi().isEmpty()) << "processes started for the program are still running";
  EXPECT_TRUE(casa.Termina());
}

// Run by ALeftThreadNeverComesBackIntoQtOnceTheEndHasBegun in a process of
// its own: the program ends while its engine is stuck in a text, and the
// engine is let go only once the application object has gone. The engine
// notes how far its thread went: 1 in its call, 2 let go, 3 past its end of
// the text (told inside the call when QUINTORA_TEST_FINE_VOCE is "dentro"),
// 4 closed; and how many speech threads are still there, stopped.
TEST(ReplaySpeechChild, DISABLED_StuckEngineAtTheEnd) {
  const QString come = qEnvironmentVariable("QUINTORA_TEST_FINE_VOCE");
  if (come.isEmpty()) GTEST_SKIP() << "started by its test";
  static std::atomic<bool> lasciato{false};
  static std::atomic<int> fase{0};
  struct Bloccato : MotoreVoce {
    explicit Bloccato(bool dentro) : dentro_(dentro) {}
    ~Bloccato() override { fase = 4; }
    void Di(const QString&) override {
      fase = 1;
      while (!lasciato) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      fase = 2;
      if (dentro_) Finito();
      fase = 3;
    }
    bool dentro_;
  };
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  auto* app = new QCoreApplication(argc, argv);
  const bool dentro = come == QLatin1String("dentro");
  simulazione::SetFabbricaMotore([dentro] { return std::make_unique<Bloccato>(dentro); });
  {
    CodaVoce voice(std::make_unique<simulazione::MotoreSeparato>());
    voice.Annuncia("Primo estratto: 1");
    QElapsedTimer t;
    t.start();
    while (fase < 1 && t.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    ASSERT_EQ(fase.load(), 1);
  }
  QElapsedTimer end;
  end.start();
  delete app;
  const qint64 endMs = end.elapsed();
  lasciato = true;
  for (int i = 0; i < 5000 && fase < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The threads named after the speech thread, read without Qt.
  int voci = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string nome;
    if (std::getline(comm, nome) && nome == "Voce") ++voci;
  }
  std::printf("end of the program: %lld ms, engine at %d, speech threads %d\n", static_cast<long long>(endMs),
              fase.load(), voci);
  std::fflush(stdout);
}

// A speech thread left to itself in its engine at the program's end never
// comes back into Qt: let go after the application object has gone, it
// stops where it comes out of the engine, whether the engine ends its text
// inside its call or returns; and the end never waited for it.
TEST(ReplaySpeech, ALeftThreadNeverComesBackIntoQtOnceTheEndHasBegun) {
  int argc = 1;
  char name[] = "test_replay_speech";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const struct {
    const char* come;
    int fase;  // where the engine's thread stays
  } casi[] = {{"dentro", 2}, {"ritorno", 3}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.come);
    CasaVoce casa;
    int code = 0;
    const QString out = Figlio(casa, QStringLiteral("ReplaySpeechChild.DISABLED_StuckEngineAtTheEnd"), &code,
                               {{QStringLiteral("QUINTORA_TEST_FINE_VOCE"), QString::fromLatin1(c.come)}});
    ASSERT_EQ(code, 0) << out.toStdString();
    const QRegularExpression riga(
        QStringLiteral("end of the program: (\\d+) ms, engine at (\\d), speech threads (\\d+)"));
    const QRegularExpressionMatch m = riga.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(2).toInt(), c.fase) << "the speech thread went on past its engine after the end";
    EXPECT_EQ(m.captured(3).toInt(), 1) << "the speech thread ended through Qt's code after the end";
    EXPECT_LT(m.captured(1).toInt(), 20000) << "the end waited for the stuck engine";
  }
}

}  // namespace
