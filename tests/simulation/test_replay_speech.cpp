// The speech of the replays: the queue hands the engine one announcement at
// a time, in the order given, none cut short and none lost. The engine runs
// in a process of its own (here a fake one, voce_finta, that answers as each
// test says): a slow or stuck engine never holds up the interface thread, a
// text it does not finish in time is given up once with a single log line,
// a process that is missing or dies leaves the replay without voice, said
// once, and the end kills the process without waiting for it. The program's
// own speech process (quintora-voce) holds none of the program's
// descriptors, ends with its program whatever its engine does and at the end
// of its input, and the program's real engine ends by itself, sound or no
// sound, leaving nothing running.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <functional>

#include "Log.h"
#include "Processi.h"
#include "Simulazione.h"
#include "SpeechdMuto.h"
#include "TestSupport.h"
#include "Voce.h"
#include "VoceProcesso.h"

using simulazione::CodaVoce;
using simulazione::MotoreProcesso;
using simulazione::MotoreVoce;

namespace {

using testsupport::ProcessoFinito;

// Runs the event loop until `done` or `limitMs`; returns the longest time
// the interface thread was away from its loop.
qint64 RunUntil(const std::function<bool()>& done, int limitMs) {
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

bool Idle(const CodaVoce& v) { return !v.Occupata() && v.InAttesa().isEmpty(); }

// The application object of this test program (one at a time).
std::unique_ptr<QCoreApplication> Applicazione() {
  static int argc = 1;
  static char name[] = "test_replay_speech";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QCoreApplication>(argc, argv);
}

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

// ---- the speech process, with a fake one ------------------------------------------------

class SpeechProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app = Applicazione(); }
  static void TearDownTestSuite() {
    app.reset();  // its end ends the speech process
  }
  void SetUp() override { oldLimit = simulazione::SetTempoMassimoVoce(400); }
  void TearDown() override {
    simulazione::SetProgrammaVoce({});
    simulazione::SetTempoMassimoVoce(oldLimit);
  }

  // The program's voice over the fake speech process, started with `args`
  // (or over `programma` in its place).
  std::unique_ptr<CodaVoce> Voice(const QStringList& args, MotoreProcesso** engine = nullptr,
                                  const QString& programma = {}) {
    simulazione::SetProgrammaVoce(programma.isEmpty() ? testsupport::BinaryPath("tests/voce_finta") : programma,
                                  args + QStringList{"--libera", Libera()});
    auto e = std::make_unique<MotoreProcesso>();
    if (engine) *engine = e.get();
    return std::make_unique<CodaVoce>(std::move(e));
  }
  QString Libera() const { return dir.filePath("libera"); }
  // Lets one text the fake process keeps (-1) go.
  void Release() {
    QFile f(Libera());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("x");
  }
  // The texts the fake process got, in order; how many times it started.
  QStringList Heard() const {
    QStringList out;
    for (const QString& l : log.Lines())
      if (l.startsWith("finta: ") && !l.startsWith("finta: avviata")) out << l.mid(7);
    return out;
  }
  int Started() const { return Lines("finta: avviata"); }
  int Lines(const QString& prefix) const {
    int n = 0;
    for (const QString& l : log.Lines()) n += l.startsWith(prefix) ? 1 : 0;
    return n;
  }
  std::string All() const { return log.Lines().join('\n').toStdString(); }

  static inline std::unique_ptr<QCoreApplication> app;
  QTemporaryDir dir;
  Log::Capture log;
  int oldLimit = 0;
};

TEST_F(SpeechProcess, TextsAreSpokenInOrderByOneProcessAndHandingThemOverNeverWaits) {
  simulazione::SetTempoMassimoVoce(60000);
  // The process keeps the first text until it is let go.
  auto voice = Voice({"--ritardi", "-1,20"});
  voice->Prepara();  // the process starts ahead of the first text
  ASSERT_TRUE((RunUntil([&] { return Started() == 1; }, 20000), Started() == 1)) << All();
  const QStringList texts{"Primo estratto: 4", "Secondo estratto: 19", "Terzo estratto: 26", "Numero Jolly: 2"};
  for (const QString& s : texts) voice->Annuncia(s);
  // Handed over at once: the first to the process, the others wait in the
  // queue until it is done with it.
  EXPECT_EQ(voice->InAttesa(), texts.mid(1));
  RunUntil([&] { return !Heard().isEmpty(); }, 20000);
  const qint64 longest = RunUntil([] { return false; }, 300);
  EXPECT_EQ(Heard(), texts.mid(0, 1));
  EXPECT_EQ(voice->InAttesa(), texts.mid(1));
  EXPECT_LT(longest, 250) << "the interface thread waited for the engine";
  Release();
  RunUntil([&] { return Idle(*voice); }, 30000);
  EXPECT_TRUE(Idle(*voice));
  EXPECT_EQ(Heard(), texts);
  EXPECT_EQ(Started(), 1);
  EXPECT_EQ(Lines("Voce - il motore non ha risposto"), 0) << All();
}

// Two replay windows at once share the one process: the texts take turns on
// its engine and each window's queue hears the end of its own.
TEST_F(SpeechProcess, TwoWindowsShareTheProcessAndEachHearsTheEndOfItsOwnTexts) {
  auto a = Voice({"--ritardi", "20"});
  auto b = std::make_unique<CodaVoce>(std::make_unique<MotoreProcesso>());
  a->Annuncia("Primo estratto: 4");
  b->Annuncia("Numeri vincenti: 3");
  a->Annuncia("Secondo estratto: 19");
  b->Annuncia("Punteggio 2, vincite: 4");
  RunUntil([&] { return Idle(*a) && Idle(*b); }, 20000);
  EXPECT_TRUE(Idle(*a));
  EXPECT_TRUE(Idle(*b));
  EXPECT_EQ(Heard(), (QStringList{"Primo estratto: 4", "Numeri vincenti: 3", "Secondo estratto: 19",
                                  "Punteggio 2, vincite: 4"}));
  EXPECT_EQ(Started(), 1);
}

TEST_F(SpeechProcess, AStuckEngineIsGivenUpOnceAndNeitherTheInterfaceNorTheEndWaitsForIt) {
  // The first text holds the process, which reads nothing meanwhile, until
  // the test lets it go; so does the third.
  MotoreProcesso* engine = nullptr;
  auto voice = Voice({"--ritardi", "-1,10,-1", "--sorda"}, &engine);
  const QString silence = "Voce - il motore non ha risposto entro 0.4 s: la simulazione prosegue senza voce";
  QElapsedTimer t;
  t.start();
  for (const char* s : {"Numeri vincenti: 3", "Punteggio 2, vincite: 4", "Punteggio 3, vincite: 1"})
    voice->Annuncia(s);
  // The interface thread turns its loop while the process holds the first
  // text and the voice has not given it up yet: it never waits for either.
  bool turnedWhileHeld = false;
  RunUntil(
      [&] {
        if (!Heard().isEmpty() && Lines(silence) == 0) turnedWhileHeld = true;
        return Idle(*voice);
      },
      30000);
  EXPECT_TRUE(Idle(*voice)) << "the queue moves on after the time-out";
  EXPECT_GE(t.elapsed(), 350) << "the engine is given its time first";
  EXPECT_TRUE(turnedWhileHeld) << "the interface thread waited for the engine";
  EXPECT_EQ(Heard(), QStringList{"Numeri vincenti: 3"}) << "texts given while it is stuck are skipped";
  EXPECT_EQ(Lines(silence), 1) << All();

  // Once the engine answers, the next texts are spoken again.
  Release();
  RunUntil([&] { return !engine->Muto(); }, 30000);
  ASSERT_FALSE(engine->Muto());
  voice->Annuncia("Punteggio 4, vincite: 0");
  voice->Annuncia("Punteggio 5, vincite: 0");
  // The second of them holds the process again: given up, but not logged again.
  RunUntil([&] { return Idle(*voice) && Heard().size() == 3; }, 30000);
  EXPECT_TRUE(Idle(*voice));
  EXPECT_EQ(Heard(), (QStringList{"Numeri vincenti: 3", "Punteggio 4, vincite: 0", "Punteggio 5, vincite: 0"}));
  EXPECT_EQ(Lines(silence), 1) << All();

  // Dropping the voice and ending the process never wait for the stuck
  // engine, which would hold its text for ever: the process is killed and
  // gone at once.
  const qint64 pid = simulazione::ProcessoVoce();
  ASSERT_GT(pid, 0);
  t.restart();
  voice.reset();
  simulazione::FermaVoce();
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(simulazione::ProcessoVoce(), 0);
  EXPECT_TRUE(ProcessoFinito(pid));
}

// What the window hears of its voice: silent from a time-out until the engine
// answers again, silent as long as the engine says its texts go unspoken;
// told once at each change.
TEST_F(SpeechProcess, TheWindowIsToldWhenTheVoiceFallsSilentAndWhenItSpeaksAgain) {
  QList<bool> told;
  auto listen = [&](CodaVoce& v) { v.SenzaVoce = [&](bool muto) { told << muto; }; };
  {
    SCOPED_TRACE("an engine stuck in its first text");
    auto voice = Voice({"--ritardi", "-1,0"});
    listen(*voice);
    voice->Annuncia("Numeri vincenti: 3");
    voice->Annuncia("Punteggio 2, vincite: 4");
    RunUntil([&] { return !told.isEmpty() && Idle(*voice); }, 30000);
    EXPECT_EQ(told, QList<bool>{true});
    Release();
    RunUntil([&] { return told.size() >= 2; }, 30000);
    EXPECT_EQ(told, (QList<bool>{true, false}));
    voice->Annuncia("Punteggio 3, vincite: 1");
    RunUntil([&] { return Idle(*voice) && Heard().size() == 2; }, 30000);
    EXPECT_EQ(Heard(), (QStringList{"Numeri vincenti: 3", "Punteggio 3, vincite: 1"}));
    EXPECT_EQ(told, (QList<bool>{true, false}));
  }
  told.clear();
  log.Clear();
  {
    SCOPED_TRACE("an engine that gives its stuck text up by itself");
    MotoreProcesso* engine = nullptr;
    auto voice = Voice({"--ritardi", "-1,0", "--muti", "1"}, &engine);
    listen(*voice);
    voice->Annuncia("Numeri vincenti: 3");
    RunUntil([&] { return !told.isEmpty() && Idle(*voice); }, 30000);
    EXPECT_EQ(told, QList<bool>{true});
    // It answers at last, saying the text went unspoken: still silent.
    Release();
    RunUntil([&] { return !engine->Muto(); }, 30000);
    EXPECT_FALSE(engine->Muto());
    EXPECT_EQ(told, QList<bool>{true});
    voice->Annuncia("Punteggio 3, vincite: 1");
    RunUntil([&] { return told.size() >= 2 && Idle(*voice); }, 30000);
    EXPECT_EQ(told, (QList<bool>{true, false})) << "silent until a text is spoken again";
  }
  told.clear();
  {
    SCOPED_TRACE("an engine in error");
    auto voice = Voice({"--muti", "1000"});
    listen(*voice);
    for (const char* s : {"Primo estratto: 4", "Secondo estratto: 19", "Terzo estratto: 26"}) voice->Annuncia(s);
    RunUntil([&] { return !told.isEmpty() && Idle(*voice); }, 30000);
    EXPECT_TRUE(Idle(*voice));
    EXPECT_EQ(told, QList<bool>{true});
  }
}

// A speech process that cannot start, or that ends under a replay, leaves the
// replays without voice: the window is told, the log says it once, the
// texts go on unspoken at once, and no new process is started for them.
// What a process said before its end, in the same read as its end, is
// taken first.
TEST_F(SpeechProcess, AProcessThatIsMissingOrEndsLeavesTheReplaysWithoutVoiceSaidOnce) {
  enum class Come { Manca, Muore, Ucciso, Finisce };
  const struct {
    const char* name;
    Come come;
    QStringList args;
    QString said;
  } cases[] = {
      {"missing", Come::Manca, {}, "Voce - il processo della voce non si avvia ("},
      {"ends at its second text", Come::Muore, {"--muore-a", "2"},
       "Voce - il processo della voce è finito (codice 3): la simulazione prosegue senza voce"},
      {"killed while it holds a text", Come::Ucciso, {"--ritardi", "-1"},
       "Voce - il processo della voce è finito (segnale 9): la simulazione prosegue senza voce"},
      {"ends right after its answer to the first", Come::Finisce, {"--finisce-dopo", "1"},
       "Voce - il processo della voce è finito (codice 0): la simulazione prosegue senza voce"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simulazione::SetTempoMassimoVoce(60000);  // no time-out: the end is said at once
    log.Clear();
    QList<bool> told;
    auto voice = Voice(c.args, nullptr, c.come == Come::Manca ? dir.filePath("nessuna-voce") : QString());
    voice->SenzaVoce = [&](bool muto) { told << muto; };
    voice->Annuncia("Primo estratto: 4");
    if (c.come == Come::Ucciso) {
      RunUntil([&] { return !Heard().isEmpty(); }, 20000);
      ASSERT_EQ(Heard().size(), 1);
      ::kill(static_cast<pid_t>(simulazione::ProcessoVoce()), SIGKILL);
    }
    voice->Annuncia("Secondo estratto: 19");
    voice->Annuncia("Terzo estratto: 26");
    RunUntil([&] { return Idle(*voice) && !told.isEmpty(); }, 20000);
    EXPECT_TRUE(Idle(*voice));
    EXPECT_EQ(told, QList<bool>{true});
    // Another window's replay meanwhile: unspoken at once, said no more.
    CodaVoce other(std::make_unique<MotoreProcesso>());
    QElapsedTimer t;
    t.start();
    other.Annuncia("Numeri vincenti: 3");
    other.Annuncia("Punteggio 2, vincite: 4");
    EXPECT_TRUE(Idle(other));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(Lines(c.said), 1) << All();
    EXPECT_EQ(Lines("Voce - il processo della voce"), 1) << All();
    if (c.come == Come::Finisce) {
      EXPECT_EQ(Lines("finta: ultima"), 1) << All();
    }
    EXPECT_LE(Started(), 1) << "a new process was started for the texts after the failure";
    EXPECT_EQ(simulazione::ProcessoVoce(), 0);
  }
}

// The speech process gets its socket as standard input and output and
// nothing else of the program: a lock the program holds, on a descriptor
// that would be inherited, stays the program's alone.
TEST_F(SpeechProcess, TheProcessHoldsNoDescriptorOfTheProgram) {
  const QByteArray lockFile = QFile::encodeName(dir.filePath("Quintora.lock"));
  const int held = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);  // not closed on exec
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  auto voice = Voice({});
  voice->Prepara();
  RunUntil([&] { return Started() == 1; }, 20000);
  ASSERT_EQ(Started(), 1) << All();
  EXPECT_EQ(Lines("finta: avviata, descrittori 0 1 2"), 1) << All();
  // The program lets its lock go: the next taker gets it while the speech
  // process still runs.
  ::close(held);
  ASSERT_GT(simulazione::ProcessoVoce(), 0);
  const int next = ::open(lockFile.constData(), O_RDWR);
  ASSERT_GE(next, 0);
  EXPECT_EQ(::flock(next, LOCK_EX | LOCK_NB), 0) << "the lock is still held: " << std::strerror(errno);
  ::close(next);
}

// The end of the application object kills the speech process, stuck as it
// is, and waits for nothing.
TEST(SpeechProcessEnd, TheEndOfTheProgramKillsTheProcessAndWaitsForNothing) {
  auto app = Applicazione();
  QTemporaryDir dir;
  Log::Capture log;
  simulazione::SetProgrammaVoce(testsupport::BinaryPath("tests/voce_finta"),
                                {"--ritardi", "-1", "--sorda", "--libera", dir.filePath("libera")});
  qint64 pid = 0;
  {
    CodaVoce voice(std::make_unique<MotoreProcesso>());
    voice.Annuncia("Primo estratto: 1");
    RunUntil([&] { return log.AnyStartsWith("finta: Primo estratto: 1"); }, 20000);
    ASSERT_TRUE(log.AnyStartsWith("finta: Primo estratto: 1"));
    pid = simulazione::ProcessoVoce();
  }
  ASSERT_FALSE(ProcessoFinito(pid));
  QElapsedTimer t;
  t.start();
  app.reset();
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_TRUE(ProcessoFinito(pid)) << "the speech process outlived the program's end";
  simulazione::SetProgrammaVoce({});
}

// ---- the program's speech process, quintora-voce ------------------------------------------

// Run by TheSpeechProcessEndsWithItsProgramWhateverItsEngineDoes in a process
// of its own: the program's speech process is started, its engine reaching
// the speech-dispatcher of SPEECHD_ADDRESS, which never answers; the child
// says the process's id and stays until it is killed.
TEST(ReplaySpeechChild, DISABLED_VoceBloccata) {
  if (qEnvironmentVariableIsEmpty("QUINTORA_TEST_VOCE_BLOCCATA")) GTEST_SKIP() << "started by its test";
  const auto app = Applicazione();
  simulazione::SetProgrammaVoce(testsupport::BinaryPath("bin/quintora-voce"));
  CodaVoce voice(std::make_unique<MotoreProcesso>());
  voice.Prepara();
  std::printf("processo della voce: %lld\n", static_cast<long long>(simulazione::ProcessoVoce()));
  std::fflush(stdout);
  RunUntil([] { return false; }, 600000);
}

// Its program killed while its engine hangs in a call (speech-dispatcher
// without a sound server: the engine waits for a reply that never comes, and
// reads nothing else), the speech process ends with it.
TEST(ReplaySpeech, TheSpeechProcessEndsWithItsProgramWhateverItsEngineDoes) {
  const auto app = Applicazione();
  if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"))) GTEST_SKIP() << "no speechd engine";
  testsupport::SpeechdMuto speechd;
  ASSERT_TRUE(speechd.Ascolta());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SPEECHD_ADDRESS", speechd.Indirizzo());
  env.insert("QUINTORA_TEST_VOCE_BLOCCATA", "1");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=ReplaySpeechChild.DISABLED_VoceBloccata"});
  ASSERT_TRUE(child.waitForStarted());
  QString out;
  const QRegularExpression riga(QStringLiteral("processo della voce: (\\d+)"));
  RunUntil(
      [&] {
        out += QString::fromLocal8Bit(child.readAllStandardOutput());
        return riga.match(out).hasMatch() && speechd.Clienti() > 0;
      },
      30000);
  ASSERT_TRUE(riga.match(out).hasMatch()) << out.toStdString();
  ASSERT_GT(speechd.Clienti(), 0) << "the engine never reached speech-dispatcher";
  const qint64 pid = riga.match(out).captured(1).toLongLong();
  ASSERT_FALSE(ProcessoFinito(pid));
  child.kill();
  child.waitForFinished(10000);
  RunUntil([&] { return ProcessoFinito(pid); }, 10000);
  EXPECT_TRUE(ProcessoFinito(pid)) << "the speech process outlived its program";
}

// ---- the program's real engine ---------------------------------------------------------------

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

// The program's speech process, at the end of its input, ends by itself,
// whatever engine and sound this machine has (an answer comes first: the
// text spoken, or given up).
TEST(ReplaySpeech, TheSpeechProcessEndsAtTheEndOfItsInput) {
  const auto app = Applicazione();
  CasaVoce casa;
  QProcess voce;
  voce.setProcessEnvironment(casa.Ambiente());
  voce.start(testsupport::BinaryPath("bin/quintora-voce"), {"--guardia-ms", "5000"});
  ASSERT_TRUE(voce.waitForStarted()) << voce.errorString().toStdString();
  voce.write("DI Primo estratto: 1\n");
  QByteArray out;
  RunUntil(
      [&] {
        out += voce.readAllStandardOutput();
        return out.contains("DETTO\n") || out.contains("MUTO\n") || voce.state() == QProcess::NotRunning;
      },
      60000);
  EXPECT_TRUE(out.contains("LOG Voce - motore: ")) << out.toStdString();
  ASSERT_TRUE(out.contains("DETTO\n") || out.contains("MUTO\n")) << out.toStdString();
  voce.closeWriteChannel();
  EXPECT_TRUE(voce.waitForFinished(10000)) << "the speech process did not end at the end of its input";
  EXPECT_EQ(voce.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(casa.Termina());
}

// Run by TheRealEngineEndsByItself in a process of its own (disabled, so that
// only that test starts it): three announcements through the program's voice
// on whatever engine and sound this machine has.
TEST(ReplaySpeechChild, DISABLED_RealEngine) {
  if (qEnvironmentVariableIsEmpty("QUINTORA_TEST_VOCE_REALE")) GTEST_SKIP() << "started by TheRealEngineEndsByItself";
  const auto app = Applicazione();
  if (QTextToSpeech::availableEngines().isEmpty()) GTEST_SKIP() << "no speech engine installed";
  Log::Capture log;
  simulazione::SetTempoMassimoVoce(2000);
  simulazione::SetProgrammaVoce(testsupport::BinaryPath("bin/quintora-voce"));
  auto engine = std::make_unique<MotoreProcesso>();
  const MotoreProcesso* processo = engine.get();
  CodaVoce voice(std::move(engine));
  voice.Prepara();
  voice.Annuncia("Primo estratto: 1");
  voice.Annuncia("Secondo estratto: 2");
  voice.Annuncia("Terzo estratto: 3");
  // Until the texts are spoken or given up, and the engine has answered
  // again (a silent one when the speech process gives its text up).
  const qint64 longest =
      RunUntil([&] { return Idle(voice) && !processo->Muto(); }, 60000);
  for (const QString& l : log.Lines()) std::printf("log: %s\n", qPrintable(l));
  EXPECT_TRUE(Idle(voice));
  EXPECT_LT(longest, 1000) << "the interface thread waited for the engine";
  // A silence is said once, in one way.
  int silence = 0;
  for (const QString& l : log.Lines())
    if (l.startsWith("Voce - il motore non ha risposto")) ++silence;
  EXPECT_LE(silence, 1) << log.Lines().join('\n').toStdString();
  // Spoken (the engine's choice is logged) or given up after the time-out.
  EXPECT_TRUE(log.AnyStartsWith("Voce - motore: ") || log.AnyStartsWith("Voce - il motore non ha risposto"))
      << log.Lines().join('\n').toStdString();
}

// The real engine, on whatever audio this machine has (none in CI, where
// speech-dispatcher may never answer): the announcements end, spoken or given
// up, and the program ends by itself, however stuck the engine is.
TEST(ReplaySpeech, TheRealEngineEndsByItself) {
  const auto app = Applicazione();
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
  auto app = Applicazione();
  if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"))) GTEST_SKIP() << "no speechd engine";
  const auto starts = [&home] {
    QFile f(home + "/avvii");
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
  };
  Log::Capture log;
  simulazione::SetProgrammaVoce(testsupport::BinaryPath("bin/quintora-voce"));
  {
    CodaVoce voice(std::make_unique<MotoreProcesso>());
    voice.Prepara();
    for (const char* text : {"Primo estratto: 1", "Secondo estratto: 2", "Terzo estratto: 3"}) voice.Annuncia(text);
    RunUntil([&] { return Idle(voice) && starts() >= 1; }, 20000);
    EXPECT_FALSE(voice.Occupata());
  }
  EXPECT_GE(starts(), 1) << "speech-dispatcher was never asked for";
  std::printf("starts before the end: %d\n", starts());
  QElapsedTimer end;
  end.start();
  app.reset();  // the end of the program: the speech process goes
  std::printf("end of the program: %lld ms\n", static_cast<long long>(end.elapsed()));
  for (const QString& l : log.Lines()) std::printf("log: %s\n", qPrintable(l));
}

// The program's end after its speech broke (speech-dispatcher cannot start):
// it starts no speech-dispatcher again on the way out and waits for nothing,
// and nothing is left running once it has gone.
TEST(ReplaySpeech, TheEndAfterBrokenSpeechStartsNothingAndWaitsForNothing) {
  const auto app = Applicazione();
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
  EXPECT_LT(end.match(out).captured(1).toInt(), 1000) << "the end waited for the speech process";
  EXPECT_TRUE(casa.Processi().isEmpty()) << "processes started for the program are still running";
  EXPECT_TRUE(casa.Termina());
}

}  // namespace
