#pragma once
// The history file without its last draws, as the tests and the benchmarks
// make an archive that a download has to bring up to date.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>

namespace testsupport {

// Writes to `csv` the history file `history` (heading, then one draw a line)
// without its `missing` latest draws by date, oldest first; false when a file
// cannot be read or written.
inline bool WriteTrimmedHistory(const QString& history, int missing, const QString& csv) {
  QFile in(history);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream text(&in);
  const QString header = text.readLine();
  QStringList lines;
  while (!text.atEnd()) {
    const QString line = text.readLine();
    if (!line.trimmed().isEmpty()) lines << line;
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const QString& a, const QString& b) { return a.section(u',', 1, 1) < b.section(u',', 1, 1); });
  lines = lines.mid(0, lines.size() - missing);
  QFile out(csv);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  return out.write((header + u'\n' + lines.join(u'\n') + u'\n').toUtf8()) >= 0;
}

}  // namespace testsupport
