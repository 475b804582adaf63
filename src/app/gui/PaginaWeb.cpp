#include "PaginaWeb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <unistd.h>
#include <utility>

#include "Log.h"
#include "Motivi.h"
#include "mFunz.h"

namespace App {

namespace {

Browser& Sostituto() {
  static Browser b;
  return b;
}

// The program that hands an address to the user's browser, as the desktop
// toolkits look for it: the desktop's own opener, the browser the
// environment names, a browser by its usual name. Empty when there is none.
QString Apritore() {
  QStringList nomi{QStringLiteral("xdg-open")};
  const QString variabile = qEnvironmentVariableIsEmpty("DEFAULT_BROWSER") ? qEnvironmentVariable("BROWSER")
                                                                          : qEnvironmentVariable("DEFAULT_BROWSER");
  if (!variabile.isEmpty()) nomi << variabile;
  nomi << QStringLiteral("x-www-browser") << QStringLiteral("google-chrome") << QStringLiteral("firefox")
       << QStringLiteral("mozilla") << QStringLiteral("opera");
  for (const QString& nome : nomi) {
    const QString percorso = QStandardPaths::findExecutable(nome);
    if (!percorso.isEmpty()) return percorso;
  }
  return QString();
}

const QString kApriAMano = QStringLiteral("Per leggerla, apri a mano questo indirizzo in un browser:\n\n");

void NonAperta(const QString& titolo, const QString& perche, const QString& indirizzo) {
  mFunz::ShowDialog(titolo, QStringLiteral("La pagina non si è aperta nel browser."), perche + " " + kApriAMano + indirizzo,
                    false);
}

// An opener that fails later than this has had a browser in its place all
// along (the opener waits for a browser it started): its end is not the
// page's.
constexpr qint64 kFallimentoTardivoMs = 30000;

}  // namespace

Browser SetBrowser(Browser browser) { return std::exchange(Sostituto(), std::move(browser)); }

bool ApriPaginaWeb(const QString& indirizzo, const QString& titolo) {
  if (indirizzo.isEmpty()) return false;
  const QUrl url(indirizzo);
  if (Sostituto()) {
    Sostituto()(url);
    return true;
  }
  const QString apritore = Apritore();
  if (apritore.isEmpty()) {
    Log::Write(QStringLiteral("App.ApriPaginaWeb - nessun browser ha aperto ") + indirizzo);
    NonAperta(titolo, QStringLiteral("Non è stato trovato un browser web con cui aprirla."), indirizzo);
    return false;
  }
  // Never a child of a window, and never ended with the program: a browser
  // the opener waits for outlives the program, as it would started from a
  // menu of the desktop. Nothing it writes reaches the terminal.
  auto* p = new QProcess;
  p->setProgram(apritore);
  p->setArguments({QString::fromUtf8(url.toEncoded())});
  p->setStandardInputFile(QProcess::nullDevice());
  p->setStandardOutputFile(QProcess::nullDevice());
  p->setStandardErrorFile(QProcess::nullDevice());
  p->setChildProcessModifier([] { ::setsid(); });
  const QString nome = QFileInfo(apritore).fileName();
  auto tempo = std::make_shared<QElapsedTimer>();
  tempo->start();
  QObject* contesto = QCoreApplication::instance();
  QObject::connect(p, &QProcess::errorOccurred, contesto, [p, nome, indirizzo, titolo](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    Log::Write(QStringLiteral("App.ApriPaginaWeb - %1 non si è avviato per aprire %2: %3")
                   .arg(nome, indirizzo, motivo::DelSistema(p->errorString())));
    p->deleteLater();
    NonAperta(titolo, QStringLiteral("Il programma che la passa al browser (%1) non si è avviato.").arg(nome),
              indirizzo);
  });
  QObject::connect(
      p, &QProcess::finished, contesto,
      [p, nome, indirizzo, titolo, tempo](int codice, QProcess::ExitStatus stato) {
        p->deleteLater();
        if (stato == QProcess::NormalExit && codice == 0) return;
        const QString fine = stato == QProcess::NormalExit ? QStringLiteral("uscita %1").arg(codice)
                                                            : QStringLiteral("terminato da un segnale");
        Log::Write(QStringLiteral("App.ApriPaginaWeb - %1 non ha aperto %2 (%3)").arg(nome, indirizzo, fine));
        if (tempo->elapsed() > kFallimentoTardivoMs) return;
        NonAperta(titolo,
                  QStringLiteral("Il programma che la passa al browser (%1) non è riuscito ad aprirla: forse non c'è "
                                 "un browser web da usare.")
                      .arg(nome),
                  indirizzo);
      });
  p->start();
  return true;
}

}  // namespace App
