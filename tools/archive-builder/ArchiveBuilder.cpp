// Builds the reference archive shipped with the program from the draw
// history file: quintora_archive_builder <history.csv> <out.s3db>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "HistoryFile.h"
#include "Log.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "uso: quintora_archive_builder <storico.csv> <archivio.s3db>\n");
    return 2;
  }
  // The success line of every write and the per-draw progress lines would be
  // noise in the build output: only the other lines (errors) are shown.
  Log::SetSink([](const QString& line) {
    for (const char* quiet : {"INSERT INTO ", "UPDATE ", "Sincronizzo estrazione"})
      if (line.startsWith(QLatin1String(quiet))) return;
    std::fprintf(stderr, "%s\n", qPrintable(line));
  });
  QElapsedTimer t;
  t.start();
  QString error;
  int stored = 0;
  const QString csv = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  if (!mHistory::BuildReferenceArchive(csv, out, &error, &stored)) {
    std::fprintf(stderr, "quintora_archive_builder: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("quintora_archive_builder: %d estrazioni in %s (%.1f s)\n", stored, qPrintable(out),
              static_cast<double>(t.elapsed()) / 1000.0);
  return 0;
}
