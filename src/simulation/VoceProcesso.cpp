#include "VoceProcesso.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Log.h"
#include "ProtocolloVoce.h"

extern char** environ;

namespace simulazione {

namespace {

namespace protocollo = simulazione::protocollo;

// How much longer than the window's time-out the speech process keeps a text
// that its engine never ends before it gives the text up by itself.
constexpr int kGuardiaOltreMs = 5000;
// How long the end gives the killed process to be reaped; a process that
// takes longer is left to the system, which reaps it once the program has
// ended.
constexpr int kRaccoltaMs = 200;

FabbricaVoce& Fabbrica() {
  static FabbricaVoce f;
  return f;
}

// The speech process as the program sees it; everything here is used on the
// user-interface thread only.
class Servizio {
 public:
  static Servizio& Uno() {
    static Servizio s;
    return s;
  }

  // Starts the process when it is not running; false when it cannot be (or
  // could not be, or has ended, earlier in this run: said once then).
  bool Avvia();
  // Sends a text, whose answer goes to `chi`.
  void Manda(MotoreProcesso* chi, const QString& testo);
  // Kills the process and lets it go; the next need starts a new one.
  void Ferma();
  // The end of the application object.
  static void AllaFine();
  qint64 Pid() const { return pid_; }

  QString programma;
  QStringList argomenti;
  int tempoMassimoMs = 10000;

 private:
  QString Programma() const;
  void Leggi();
  // What the socket holds, added to letto_; the end when it has come (its
  // reason, empty for the process's own close).
  std::optional<QString> Ricevi();
  // The whole lines read: logged, or answers handed to whose text they end.
  void Righe();
  void Scrivi();
  // The process ended by itself (or its socket failed): the texts waiting
  // for it go unspoken, and no new process starts until FermaVoce.
  void Terminato(const QString& come);
  void Chiudi();
  // Reaps the ended process `pid`, waiting at most `attesaMs` for its end;
  // true, with its status, once reaped.
  static bool Raccogli(pid_t pid, int attesaMs, int* stato = nullptr);

  pid_t pid_ = 0;
  int fd_ = -1;
  QSocketNotifier* lettura_ = nullptr;
  QSocketNotifier* scrittura_ = nullptr;
  QByteArray letto_;
  QByteArray daScrivere_;
  // Whose texts the process has not answered yet, oldest first: it answers
  // them in the order they came.
  std::deque<QPointer<MotoreProcesso>> attese_;
  bool spento_ = false;
  bool fineRegistrata_ = false;
};

QString Servizio::Programma() const {
  if (!programma.isEmpty()) return programma;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quintora-voce"));
}

bool Servizio::Avvia() {
  if (pid_ > 0) return true;
  if (spento_) return false;
  if (!fineRegistrata_ && QCoreApplication::instance()) {
    // The end of this application object ends the process.
    qAddPostRoutine(AllaFine);
    fineRegistrata_ = true;
  }
  const QString file = Programma();
  const QByteArray percorso = QFile::encodeName(file);
  std::vector<QByteArray> args{percorso};
  for (const QString& a : argomenti) args.push_back(a.toLocal8Bit());
  args.push_back("--genitore");
  args.push_back(QByteArray::number(static_cast<qint64>(::getpid())));
  args.push_back("--guardia-ms");
  args.push_back(QByteArray::number(tempoMassimoMs + kGuardiaOltreMs));
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int coppia[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, coppia) != 0) {
    spento_ = true;
    Log::Write(QStringLiteral("Voce - il processo della voce non si avvia (%1): la simulazione prosegue senza voce")
                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  // The process gets its end of the socket as standard input and output, and
  // no other descriptor of the program (the data folder's locks above all):
  // everything from 3 up is closed in it before it runs. Signals the
  // program ignores or blocks are its own again. It is started from the
  // window's thread, whose end is the program's: the process ends with the
  // thread that started it (quintora-voce asks the system so).
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_adddup2(&azioni, coppia[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&azioni, coppia[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&azioni, 3);
  posix_spawnattr_t attributi;
  posix_spawnattr_init(&attributi);
  sigset_t nessuno, tutti;
  sigemptyset(&nessuno);
  sigemptyset(&tutti);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&tutti, s);
  posix_spawnattr_setsigmask(&attributi, &nessuno);
  posix_spawnattr_setsigdefault(&attributi, &tutti);
  posix_spawnattr_setflags(&attributi, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int errore = ::posix_spawn(&pid, percorso.constData(), &azioni, &attributi, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  posix_spawnattr_destroy(&attributi);
  ::close(coppia[1]);
  if (errore != 0) {
    ::close(coppia[0]);
    spento_ = true;
    Log::Write(QStringLiteral("Voce - il processo della voce non si avvia (%1: %2): la simulazione prosegue senza voce")
                   .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(errore))));
    return false;
  }
  pid_ = pid;
  fd_ = coppia[0];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  lettura_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
  QObject::connect(lettura_, &QSocketNotifier::activated, lettura_, [this] { Leggi(); });
  scrittura_ = new QSocketNotifier(fd_, QSocketNotifier::Write);
  scrittura_->setEnabled(false);
  QObject::connect(scrittura_, &QSocketNotifier::activated, scrittura_, [this] { Scrivi(); });
  return true;
}

void Servizio::Manda(MotoreProcesso* chi, const QString& testo) {
  attese_.emplace_back(chi);
  daScrivere_ += protocollo::Riga(protocollo::kDi, testo);
  Scrivi();
}

void Servizio::Scrivi() {
  while (fd_ >= 0 && !daScrivere_.isEmpty()) {
    const ssize_t n = ::send(fd_, daScrivere_.constData(), static_cast<size_t>(daScrivere_.size()),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      daScrivere_.remove(0, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the rest goes when the socket has room again
    } else {
      Terminato(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
  }
  if (scrittura_) scrittura_->setEnabled(!daScrivere_.isEmpty());
}

std::optional<QString> Servizio::Ricevi() {
  char buf[4096];
  while (fd_ >= 0) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      letto_.append(buf, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return n == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
  }
  return std::nullopt;
}

void Servizio::Righe() {
  qsizetype fine;
  while (fd_ >= 0 && (fine = letto_.indexOf('\n')) >= 0) {
    const QByteArray riga = letto_.left(fine);
    letto_.remove(0, fine + 1);
    if (riga.startsWith(protocollo::kLog)) {
      Log::Write(protocollo::Testo(riga, protocollo::kLog));
    } else if ((riga == protocollo::kDetto || riga == protocollo::kMuto) && !attese_.empty()) {
      const QPointer<MotoreProcesso> chi = attese_.front();
      attese_.pop_front();
      if (chi) chi->Risposta(riga == protocollo::kDetto);
    }
  }
}

void Servizio::Leggi() {
  const auto finito = Ricevi();
  Righe();
  if (finito && fd_ >= 0) Terminato(*finito);
}

void Servizio::Terminato(const QString& come) {
  // What the process wrote before its end (a last answer, a last log line)
  // is taken first, whichever side found the end.
  Ricevi();
  Righe();
  if (fd_ < 0) return;  // ended meanwhile, and said
  const pid_t pid = pid_;
  Chiudi();
  spento_ = true;
  // Its exit status: the process has closed its socket, so it is ending.
  QString stato = come;
  int st = 0;
  if (Raccogli(pid, kRaccoltaMs, &st))
    stato = WIFSIGNALED(st) ? QStringLiteral("segnale %1").arg(WTERMSIG(st))
                            : QStringLiteral("codice %1").arg(WEXITSTATUS(st));
  Log::Write(QStringLiteral("Voce - il processo della voce è finito%1: la simulazione prosegue senza voce")
                 .arg(stato.isEmpty() ? QString() : QStringLiteral(" (") + stato + u')'));
  for (const QPointer<MotoreProcesso>& chi : std::exchange(attese_, {}))
    if (chi) chi->Risposta(false);
}

void Servizio::Chiudi() {
  // The notifiers leave the event loop before their socket closes; they go
  // later, since one of them may be the caller.
  for (QSocketNotifier* n : {lettura_, scrittura_}) {
    if (!n) continue;
    n->setEnabled(false);
    n->deleteLater();
  }
  lettura_ = scrittura_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pid_ = 0;
  letto_.clear();
  daScrivere_.clear();
}

bool Servizio::Raccogli(pid_t pid, int attesaMs, int* stato) {
  const auto fine = std::chrono::steady_clock::now() + std::chrono::milliseconds(attesaMs);
  for (;;) {
    const pid_t r = ::waitpid(pid, stato, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= fine) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Servizio::Ferma() {
  const pid_t pid = pid_;
  if (pid > 0) ::kill(pid, SIGKILL);
  Chiudi();
  if (pid > 0) Raccogli(pid, kRaccoltaMs);
  // The texts still waiting get no answer: their time-outs move them on.
  attese_.clear();
  spento_ = false;
}

void Servizio::AllaFine() {
  Uno().Ferma();
  Uno().fineRegistrata_ = false;
}

}  // namespace

MotoreProcesso::MotoreProcesso(QObject* parent) : QObject(parent) {
  scadenza_.setSingleShot(true);
  connect(&scadenza_, &QTimer::timeout, this, &MotoreProcesso::Scaduto);
}

MotoreProcesso::~MotoreProcesso() {
  Finito = nullptr;
  Silenzio = nullptr;
}

void MotoreProcesso::Di(const QString& testo) {
  if (inAttesa_) {
    // The engine is still silent on a text that timed out: this one is
    // skipped, so the announcements never pile up behind it.
    if (Finito) Finito();
    return;
  }
  Servizio& s = Servizio::Uno();
  if (!s.Avvia()) {
    motoreMuto_ = true;
    AggiornaSilenzio();
    if (Finito) Finito();
    return;
  }
  inAttesa_ = true;
  scaduto_ = false;
  scadenza_.start(s.tempoMassimoMs);
  s.Manda(this, testo);
}

void MotoreProcesso::Prepara() { Servizio::Uno().Avvia(); }

void MotoreProcesso::Risposta(bool detto) {
  if (!inAttesa_) return;
  inAttesa_ = false;
  scadenza_.stop();
  motoreMuto_ = !detto;
  if (scaduto_) {
    // Its end was reported at the time-out; the next text is spoken again.
    scaduto_ = false;
    AggiornaSilenzio();
    return;
  }
  AggiornaSilenzio();
  if (Finito) Finito();
}

void MotoreProcesso::Scaduto() {
  if (!inAttesa_) return;
  scaduto_ = true;
  if (!avvisato_) {
    avvisato_ = true;
    Log::Write(QStringLiteral("Voce - il motore non ha risposto entro %1 s: la simulazione prosegue senza voce")
                   .arg(QString::number(Servizio::Uno().tempoMassimoMs / 1000.0)));
  }
  AggiornaSilenzio();
  if (Finito) Finito();
}

void MotoreProcesso::AggiornaSilenzio() {
  const bool muto = scaduto_ || motoreMuto_;
  if (muto == silenzioDetto_) return;
  silenzioDetto_ = muto;
  if (Silenzio) Silenzio(muto);
}

std::unique_ptr<Voce> CreaVoce() {
  if (Fabbrica()) return Fabbrica()();
  return std::make_unique<CodaVoce>(std::make_unique<MotoreProcesso>());
}

FabbricaVoce SetFabbricaVoce(FabbricaVoce fabbrica) {
  FabbricaVoce old = std::move(Fabbrica());
  Fabbrica() = std::move(fabbrica);
  return old;
}

int TempoMassimoVoce() { return Servizio::Uno().tempoMassimoMs; }

int SetTempoMassimoVoce(int ms) { return std::exchange(Servizio::Uno().tempoMassimoMs, ms); }

QString SetProgrammaVoce(const QString& programma, const QStringList& argomenti) {
  Servizio& s = Servizio::Uno();
  s.Ferma();
  QString old = std::exchange(s.programma, programma);
  s.argomenti = argomenti;
  return old;
}

void FermaVoce() { Servizio::Uno().Ferma(); }

qint64 ProcessoVoce() { return Servizio::Uno().Pid(); }

}  // namespace simulazione
