// Builds the reference archive shipped with the program from the draw
// history file: quintora_archive_builder <history.csv> <out.s3db>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "HistoryFile.h"
#include "Log.h"
#include "MessaggiQt.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "uso: quintora_archive_builder <storico.csv> <archivio.s3db>\n");
    return 2;
  }
  // The trace of the storing code (the archive made, every write, every
  // draw) is not the build's output: QUINTORA_LOG sends it to the terminal
  // ("terminale") or to a file, as it does the program's; otherwise it goes
  // nowhere, but for the lines that are neither a write nor a draw's
  // progress (an error's own words), the last of which are shown if the
  // build fails.
  static QStringList kept;
  if (!qEnvironmentVariableIsEmpty("QUINTORA_LOG")) {
    Log::Apri(QString());
  } else {
    Log::SetSink([](const QString& line) {
      for (const char* quiet : {"INSERT INTO ", "UPDATE ", "Sincronizzo estrazione"})
        if (line.startsWith(QLatin1String(quiet))) return;
      kept << line;
      if (kept.size() > 100) kept.removeFirst();
    });
  }
  Log::RaccogliMessaggiQt();
  QElapsedTimer t;
  t.start();
  QString error;
  int stored = 0;
  const QString csv = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  if (!mHistory::BuildReferenceArchive(csv, out, &error, &stored)) {
    std::fprintf(stderr, "quintora_archive_builder: %s\n", qPrintable(error));
    for (const QString& line : std::as_const(kept)) std::fprintf(stderr, "  %s\n", qPrintable(line));
    return 1;
  }
  std::printf("quintora_archive_builder: %d estrazioni in %s (%.1f s)\n", stored, qPrintable(out),
              static_cast<double>(t.elapsed()) / 1000.0);
  return 0;
}
