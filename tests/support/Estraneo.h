#pragma once
// Another program of the same user in the way of the one-copy check, in a
// process of its own (Python's, so that it is no copy of whatever program
// the test runs): it holds a data folder's lock file with a lock of the
// system, having written a process number in it, or it holds the name of a
// folder's socket, answering every connection with a text or never taking
// one; or it plays a copy of an older build of the program, holding both.
// Ready once made; gone once destroyed.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include <signal.h>
#include <unistd.h>

#include <utility>

#include "TestSupport.h"

namespace testsupport {

class Estraneo {
  static constexpr const char* kPythonDiSistema = "/usr/bin/python3";

 public:
  // Holds `file` (made when missing) with flock, `numero` written in it
  // first when given; `altroUtente`: as another user (see Connessioni).
  static Estraneo Blocco(const QString& file, qint64 numero = 0, bool altroUtente = false) {
    return Estraneo({QStringLiteral("blocco"), file, numero > 0 ? QString::number(numero) : QString()}, altroUtente);
  }
  // Holds the folder `cartella` itself with flock (opened to be read).
  static Estraneo BloccoCartella(const QString& cartella) {
    return Estraneo({QStringLiteral("cartella"), cartella});
  }
  // Holds `file` with flock in a process it starts, then ends: the lock
  // stays with that process, while the system still names the one that
  // took it, which has gone.
  static Estraneo BloccoLasciatoAUnFiglio(const QString& file) {
    return Estraneo({QStringLiteral("orfano"), file});
  }
  // Holds the abstract socket name `nome` and listens: each connection gets
  // `risposta` and is closed; with no `risposta`, none is ever taken.
  static Estraneo Canale(const QByteArray& nome, const QByteArray& risposta = {}) {
    return Estraneo({QStringLiteral("canale"), QString::fromLatin1(nome), QString::fromLatin1(risposta)});
  }
  // A copy of an older build of the program on a data folder: it holds the
  // lock file `file` (its process number written in it) and the channel's
  // name `nome`, and closes every connection unanswered (as the builds that
  // answered only their own program did) or, `rispondeAiVecchi`, answers
  // "mostrata" to a request in the older form ("mostra", a tab, an id, a
  // tab, a token) and closes any other.
  static Estraneo VecchiaCopia(const QString& file, const QByteArray& nome, bool rispondeAiVecchi) {
    return Estraneo({QStringLiteral("vecchia"), file, QString::fromLatin1(nome),
                     rispondeAiVecchi ? QStringLiteral("1") : QString()});
  }
  // Opens `quante` connections to the abstract socket name `nome`, sends
  // `testo` on each and keeps them open.
  // `altroUtente`: run as another user (nobody's uid), which only root may
  // do (Possibile says whether this process may).
  static Estraneo Connessioni(const QByteArray& nome, int quante, const QByteArray& testo, bool altroUtente = false) {
    return Estraneo({QStringLiteral("connessioni"), QString::fromLatin1(nome), QString::number(quante),
                     QString::fromLatin1(testo)},
                    altroUtente);
  }
  // Fills the queue of whoever listens on the abstract socket name `nome`
  // with connections of its own, sending nothing, until one more is refused;
  // keeps them open.
  static Estraneo Riempi(const QByteArray& nome) {
    return Estraneo({QStringLiteral("riempi"), QString::fromLatin1(nome)});
  }
  static bool AltroUtentePossibile() { return ::geteuid() == 0 && QFileInfo(kPythonDiSistema).isExecutable(); }

  Estraneo(Estraneo&& altro) noexcept
      : p_(std::move(altro.p_)), processo_(altro.processo_), figlio_(std::exchange(altro.figlio_, 0)) {}
  ~Estraneo() {
    if (figlio_ > 0) {
      ::kill(static_cast<pid_t>(figlio_), SIGTERM);
      WaitUntil([this] { return ::kill(static_cast<pid_t>(figlio_), 0) != 0; }, 10000);
    }
    if (!p_) return;
    p_->closeWriteChannel();
    if (!p_->waitForFinished(5000)) p_->kill();
    p_->waitForFinished(5000);
  }

  qint64 Processo() const { return processo_; }
  // The program it runs, as the system names it.
  QString Programma() const {
    const QByteArray collegamento = "/proc/" + QByteArray::number(Processo()) + "/exe";
    char nome[4096];
    const ssize_t n = ::readlink(collegamento.constData(), nome, sizeof nome - 1);
    return n > 0 ? QFile::decodeName(QByteArray(nome, n)) : QString();
  }
  // What it has read on its connections (Connessioni: the answers; each one
  // still open and silent gives "<attesa>", one closed nothing).
  // (The event loop runs meanwhile: a program of the test's may answer.)
  QByteArray Letto() {
    p_->write("letto\n");
    QByteArray out;
    WaitUntil(
        [&] {
          out += p_->readAllStandardOutput();
          return out.endsWith("\nfine\n");
        },
        20000);
    out.chop(6);
    return out;
  }

 private:
  explicit Estraneo(const QStringList& argomenti, bool altroUtente = false) : p_(std::make_unique<QProcess>()) {
    static const char* const kProgramma = R"py(
import fcntl, os, socket, sys
modo, cosa = sys.argv[1], sys.argv[2]
if modo == 'blocco':
    f = open(cosa, 'a+')
    fcntl.flock(f, fcntl.LOCK_EX)
    if len(sys.argv) > 3 and sys.argv[3]:
        f.seek(0); f.truncate(); f.write(sys.argv[3] + '\n'); f.flush()
    print('pronto', flush=True)
    sys.stdin.read()
elif modo == 'cartella':
    d = os.open(cosa, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(d, fcntl.LOCK_EX)
    print('pronto', flush=True)
    sys.stdin.read()
elif modo == 'orfano':
    f = open(cosa, 'a+')
    fcntl.flock(f, fcntl.LOCK_EX)
    figlio = os.fork()
    if figlio == 0:
        import time
        time.sleep(600)
        os._exit(0)
    print('pronto', figlio, flush=True)
    os._exit(0)
elif modo == 'vecchia':
    f = open(cosa, 'a+')
    fcntl.flock(f, fcntl.LOCK_EX)
    f.seek(0); f.truncate(); f.write(str(os.getpid()) + '\n'); f.flush()
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind('\0' + sys.argv[3])
    s.listen(16)
    risponde = len(sys.argv) > 4 and sys.argv[4] == '1'
    print('pronto', flush=True)
    import threading
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    while True:
        c, _ = s.accept()
        if risponde:
            c.settimeout(2)
            try:
                riga = c.recv(1024)
                if riga.startswith(b'mostra\t') and riga.endswith(b'\n') and riga.count(b'\t') == 2:
                    c.sendall(b'mostrata\n')
            except OSError:
                pass
        c.close()
elif modo == 'riempi':
    aperte = []
    while len(aperte) < 4096:
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        c.setblocking(False)
        try:
            c.connect('\0' + cosa)
        except BlockingIOError:
            c.close()
            break
        aperte.append(c)
    print('pronto', flush=True)
    sys.stdin.read()
elif modo == 'canale':
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind('\0' + cosa)
    s.listen(16)
    risposta = sys.argv[3].encode() if len(sys.argv) > 3 else b''
    print('pronto', flush=True)
    if not risposta:
        sys.stdin.read()
        sys.exit(0)
    import threading
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    while True:
        c, _ = s.accept()
        try:
            c.sendall(risposta)
        except OSError:
            pass
        c.close()
else:
    quante, testo = int(sys.argv[3]), sys.argv[4].encode()
    aperte = []
    for _ in range(quante):
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            c.connect('\0' + cosa)
            c.sendall(testo)
        except OSError:
            pass  # closed already by whoever listens
        aperte.append(c)
    print('pronto', flush=True)
    for riga in sys.stdin:
        letto = b''
        for c in aperte:
            c.settimeout(0.2)
            try:
                letto += c.recv(1024)
            except socket.timeout:
                letto += b'<attesa>'
            except OSError:
                pass
        sys.stdout.write(letto.decode(errors='replace') + '\nfine\n')
        sys.stdout.flush()
)py";
    p_->setProcessChannelMode(QProcess::SeparateChannels);
    if (altroUtente) {
      // nobody's ids: another user than this process's, with the system's
      // Python (one in root's home cannot be run by another user).
      p_->setWorkingDirectory(QStringLiteral("/"));
      p_->setChildProcessModifier([] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(127);
      });
    }
    p_->start(altroUtente ? QString::fromLatin1(kPythonDiSistema) : QStringLiteral("python3"),
              QStringList{QStringLiteral("-c"), QString::fromUtf8(kProgramma)} + argomenti);
    EXPECT_TRUE(p_->waitForStarted(10000)) << p_->errorString().toStdString();
    // (Taken now: a program that ends as soon as it is ready has no process
    // number once its end is seen.)
    processo_ = p_->processId();
    // (The event loop runs meanwhile: a program of the test's may take its
    // connections.)
    QByteArray letto;
    WaitUntil(
        [&] {
          letto += p_->readAllStandardOutput();
          return letto.contains('\n') || p_->state() == QProcess::NotRunning;
        },
        20000);
    EXPECT_TRUE(letto.contains("pronto")) << p_->readAllStandardError().toStdString();
    // "pronto <process>": one it started, which outlives it.
    const qsizetype dopo = letto.indexOf("pronto ");
    if (dopo >= 0) figlio_ = letto.mid(dopo + 7).trimmed().toLongLong();
  }

  std::unique_ptr<QProcess> p_;
  qint64 processo_ = 0;
  qint64 figlio_ = 0;
};

}  // namespace testsupport
