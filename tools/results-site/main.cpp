// The local results site, for trying the download by hand:
//   quintora-results-site [--porta N] [--storico file.csv] [--versione X.YY]
// then start the program with QUINTORA_RESULTS_URL and QUINTORA_SITE_URL set
// to the address it prints.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "Log.h"
#include "ResultsSite.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quintora-results-site"));
  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("Sito locale dei risultati e del prodotto per provare il download."));
  cli.addHelpOption();
  const QCommandLineOption port(QStringLiteral("porta"), QStringLiteral("Porta su 127.0.0.1 (0: una libera)."),
                                QStringLiteral("N"), QStringLiteral("8765"));
  const QCommandLineOption history(QStringLiteral("storico"), QStringLiteral("File dello storico delle estrazioni."),
                                   QStringLiteral("file"), QStringLiteral(QUINTORA_HISTORY_FILE));
  const QCommandLineOption version(QStringLiteral("versione"),
                                   QStringLiteral("Versione annunciata dai dati del programma."),
                                   QStringLiteral("X.YY"), QStringLiteral("2.48"));
  cli.addOptions({port, history, version});
  cli.process(app);
  Log::SetSink([](const QString&) {});

  ResultsSite site;
  QString error;
  if (!site.LoadHistory(cli.value(history), &error)) {
    std::fprintf(stderr, "quintora-results-site: %s\n", qPrintable(error));
    return 1;
  }
  site.Versione = cli.value(version);
  bool ok = false;
  const int p = cli.value(port).toInt(&ok);
  if (!ok || p < 0 || p > 65535 || !site.Listen(static_cast<quint16>(p))) {
    std::fprintf(stderr, "quintora-results-site: impossibile ascoltare su 127.0.0.1:%s\n",
                 qPrintable(cli.value(port)));
    return 1;
  }
  site.onRequest = [](const QString& path) {
    std::printf("GET %s\n", qPrintable(path));
    std::fflush(stdout);
  };
  std::printf("Sito dei risultati su %s (%lld estrazioni, versione %s)\n", qPrintable(site.BaseUrl()),
              static_cast<long long>(site.Draws().size()), qPrintable(site.Versione));
  std::printf("Avvia il programma con:\n  QUINTORA_RESULTS_URL=%s QUINTORA_SITE_URL=%s build/bin/quintora\n",
              qPrintable(site.BaseUrl()), qPrintable(site.BaseUrl()));
  std::fflush(stdout);
  return app.exec();
}
