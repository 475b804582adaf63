#pragma once
// Processes as the system shows them (/proc), for the tests and benches of
// what a program leaves running.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace testsupport {

// True once the process `pid` has ended: gone, or ended and not reaped yet.
inline bool ProcessoFinito(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  const qsizetype chiusa = s.lastIndexOf(')');
  return chiusa < 0 || chiusa + 2 >= s.size() || s[chiusa + 2] == 'Z' || s[chiusa + 2] == 'X';
}

// The running child of `padre` whose program is named `nome` (as the
// system shows it, at most 15 characters); 0 when there is none.
inline qint64 FiglioDi(qint64 padre, const QByteArray& nome) {
  for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(QStringLiteral("/proc/") + d + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    // pid (name) state ppid ...
    const QByteArray s = f.readAll();
    const qsizetype aperta = s.indexOf('('), chiusa = s.lastIndexOf(')');
    if (aperta < 0 || chiusa < aperta) continue;
    const QList<QByteArray> campi = s.mid(chiusa + 2).split(' ');
    if (campi.size() > 1 && s.mid(aperta + 1, chiusa - aperta - 1) == nome && campi[1].toLongLong() == padre &&
        campi[0] != "Z")
      return d.toLongLong();
  }
  return 0;
}

}  // namespace testsupport
