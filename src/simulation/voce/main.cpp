// quintora-voce: the replays' speech engine, in a process of its own that
// the program starts beside itself and ends when it likes, so that nothing
// the engine does (speech-dispatcher that does not answer, a sound output
// that hangs) ever holds the program up. It reads the texts to say on its
// standard input and answers on its standard output (ProtocolloVoce.h).
//
//   quintora-voce --genitore <pid> --guardia-ms <ms>
//
// It ends with the program: at the end of its standard input, and, whatever
// it is doing, when the program (process <pid>) ends.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "MotoreQt.h"
#include "ProtocolloVoce.h"

namespace {

namespace protocollo = simulazione::protocollo;

// One line to the program; a program that has gone ends this process.
void Manda(const QByteArray& riga) {
  const char* p = riga.constData();
  qsizetype resta = riga.size();
  while (resta > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<size_t>(resta));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    p += n;
    resta -= n;
  }
}

void Registra(const QString& riga) { Manda(protocollo::Riga(protocollo::kLog, riga)); }

// Qt's messages (the engine plugins' among them) go to the program's log.
void MessaggioQt(QtMsgType tipo, const QMessageLogContext& contesto, const QString& messaggio) {
  const char* genere = tipo == QtDebugMsg      ? "debug"
                       : tipo == QtInfoMsg     ? "informazione"
                       : tipo == QtWarningMsg  ? "avviso"
                       : tipo == QtCriticalMsg ? "errore"
                                               : "errore fatale";
  QString riga = QStringLiteral("Voce - Qt - ") + QLatin1String(genere);
  if (contesto.category && std::strcmp(contesto.category, "default") != 0)
    riga += QLatin1Char(' ') + QString::fromLatin1(contesto.category);
  Registra(riga + QStringLiteral(": ") + messaggio.trimmed());
}

long Argomento(int argc, char** argv, const char* nome, long predefinito) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], nome) == 0) return std::strtol(argv[i + 1], nullptr, 10);
  return predefinito;
}

}  // namespace

int main(int argc, char** argv) {
  // Ended with the program, even while the engine holds this process in a
  // call that never returns; a program already gone before this line ends
  // it here.
  const long genitore = Argomento(argc, argv, "--genitore", 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (genitore > 0 && ::getppid() != genitore) return 0;
  // A program that is gone is a failed write, never a signal to catch.
  ::signal(SIGPIPE, SIG_DFL);

  QCoreApplication app(argc, argv);
  qInstallMessageHandler(MessaggioQt);
  const int guardiaMs = static_cast<int>(Argomento(argc, argv, "--guardia-ms", 15000));

  voce::MotoreQt motore(guardiaMs, Registra);
  motore.Finito = [](bool detto) { Manda(protocollo::Riga(detto ? protocollo::kDetto : protocollo::kMuto)); };

  QByteArray letto;
  QSocketNotifier ingresso(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&ingresso, &QSocketNotifier::activated, &app, [&] {
    // One read a wake-up: the input is ready, so it does not wait.
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) ::_exit(0);  // the program closed its end, or has gone
    letto.append(buf, n);
    qsizetype fine;
    while ((fine = letto.indexOf('\n')) >= 0) {
      const QByteArray riga = letto.left(fine);
      letto.remove(0, fine + 1);
      if (riga.startsWith(protocollo::kDi)) motore.Di(protocollo::Testo(riga, protocollo::kDi));
    }
  });
  app.exec();
  // Whatever the engine holds is let go with the process, never closed.
  ::_exit(0);
}
