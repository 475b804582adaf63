// The end of the built program during a draw replay whose speech engine
// never answers: under X (a display of its own, Xvfb), on a data folder of
// its own, its speech-dispatcher (SPEECHD_ADDRESS) a socket that takes the
// engine's connection and never replies, as one without a sound server
// does. One start an iteration; the player's clicks are the mouse's.
//
// Counters, in ms, over the iterations (min, median, max):
//   BM_FineDallEsterno: from SIGTERM, sent while the engine hangs in its
//     first call, to the program's end (goal: a few seconds at most);
//   BM_ChiusuraDelGiocatore: the replay paused, from the press of "Chiudi"
//     to the download window's going (finestra_*), and from the window
//     manager's close of the main window to the program's end (fine_*).
// Run it with busy loops on every core to see it under load.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "Processi.h"
#include "SchermoX.h"
#include "SpeechdMuto.h"

namespace {

using guitest::SchermoX;

// As in the tests (tests/ui/main/test_main_replay_end.cpp): "Scarica
// estrazioni" from the main window's bottom-right corner, and the download
// window's buttons from its top-left corner.
constexpr QPoint kScaricaDalBasso(71, 30);
constexpr QPoint kSimulaEstrazione(677 + 95, 20 + 15);
constexpr QPoint kPausaEstrazione(475 + 95, 20 + 15);
constexpr QPoint kChiudi(677 + 95, 357 + 15);

struct Misure {
  std::vector<double> ms;
  void Aggiungi(double v) { ms.push_back(v); }
  void Riporta(benchmark::State& state, const std::string& nome) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters[nome + "_min_ms"] = ms.front();
    state.counters[nome + "_mediana_ms"] = ms[ms.size() / 2];
    state.counters[nome + "_max_ms"] = ms.back();
  }
};

// The program started on its own folder, in a replay whose engine hangs.
class InSimulazione {
 public:
  InSimulazione(const SchermoX& x, const testsupport::SpeechdMuto& speechd) : x_(x) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home_.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.Display());
    env.insert("SPEECHD_ADDRESS", speechd.Indirizzo());
    env.insert("QUINTORA_LOG", "terminale");
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(QUINTORA_BINARY_DIR "/bin/quintora"), {});
    const int clienti = speechd.Clienti();
    QByteArray log;
    pronto_ = guitest::x::Attendi(
        [&] {
          log += p.readAllStandardError();
          return log.contains("wMain - Pagine pronte in ");
        },
        60000);
    const auto principale = pronto_ ? x.Attendi(QStringLiteral("Quintora - Ver.")) : std::nullopt;
    pronto_ = principale && x.Clicca(principale->geometria.bottomRight() + QPoint(1, 1) - kScaricaDalBasso);
    scarica_ = pronto_ ? x.Attendi(QStringLiteral("Aggiorna estrazioni")) : std::nullopt;
    pronto_ = scarica_ && x.Clicca(scarica_->geometria.topLeft() + kSimulaEstrazione) &&
              guitest::x::Attendi(
                  [&] {
                    voce_ = testsupport::FiglioDi(p.processId(), "quintora-voce");
                    return voce_ > 0 && speechd.Clienti() > clienti;
                  },
                  60000);
  }
  ~InSimulazione() {
    if (p.state() != QProcess::NotRunning) p.kill();
    p.waitForFinished(5000);
  }
  bool Pronto() const { return pronto_; }
  bool Clicca(QPoint nellaFinestra) const { return x_.Clicca(scarica_->geometria.topLeft() + nellaFinestra); }
  // Waits for the program's end; its time in ms, or -1 when it does not end.
  double Fine(const QElapsedTimer& t) {
    const bool finito = guitest::x::Attendi([&] { return p.state() == QProcess::NotRunning; }, 60000);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return finito && testsupport::ProcessoFinito(voce_) ? ms : -1;
  }

  QProcess p;

 private:
  const SchermoX& x_;
  QTemporaryDir home_;
  std::optional<SchermoX::Finestra> scarica_;
  qint64 voce_ = 0;
  bool pronto_ = false;
};

void BM_FineDallEsterno(benchmark::State& state) {
  SchermoX x;
  testsupport::SpeechdMuto speechd;
  if (!x.Pronto() || !speechd.Ascolta()) return state.SkipWithError("Xvfb, or the speech-dispatcher socket, missing");
  Misure fine;
  for (auto _ : state) {
    InSimulazione s(x, speechd);
    if (!s.Pronto()) return state.SkipWithError("the replay did not start");
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(s.p.processId()), SIGTERM);
    const double ms = s.Fine(t);
    if (ms < 0) return state.SkipWithError("the program, or its speech process, did not end");
    state.SetIterationTime(ms / 1000.0);
    fine.Aggiungi(ms);
  }
  fine.Riporta(state, "fine");
}
BENCHMARK(BM_FineDallEsterno)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChiusuraDelGiocatore(benchmark::State& state) {
  SchermoX x;
  testsupport::SpeechdMuto speechd;
  if (!x.Pronto() || !speechd.Ascolta()) return state.SkipWithError("Xvfb, or the speech-dispatcher socket, missing");
  Misure finestra, fine;
  for (auto _ : state) {
    InSimulazione s(x, speechd);
    if (!s.Pronto() || !s.Clicca(kPausaEstrazione)) return state.SkipWithError("the replay did not start");
    QElapsedTimer t;
    t.start();
    if (!s.Clicca(kChiudi) || !x.AttendiChiusa(QStringLiteral("Aggiorna estrazioni"), 60000))
      return state.SkipWithError("the download window did not close");
    finestra.Aggiungi(static_cast<double>(t.nsecsElapsed()) / 1e6);
    const auto principale = x.Attendi(QStringLiteral("Quintora - Ver."));
    t.restart();
    if (!principale || !guitest::ChiediChiusuraComeIlGestore(principale->id, x.Display()))
      return state.SkipWithError("the main window's close was not sent");
    const double ms = s.Fine(t);
    if (ms < 0) return state.SkipWithError("the program, or its speech process, did not end");
    state.SetIterationTime(ms / 1000.0);
    fine.Aggiungi(ms);
  }
  finestra.Riporta(state, "finestra");
  fine.Riporta(state, "fine");
}
BENCHMARK(BM_ChiusuraDelGiocatore)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
