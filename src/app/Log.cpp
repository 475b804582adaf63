#include "Log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace Log {
namespace {

QMutex& SinkMutex() {
  static QMutex m;
  return m;
}

Sink& CurrentSink() {
  static Sink s;
  return s;
}

}  // namespace

void Write(const QString& line) {
  QMutexLocker lock(&SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(line);
  } else {
    qDebug().noquote() << line;
  }
}

Sink SetSink(Sink sink) {
  QMutexLocker lock(&SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

namespace {

// A log file grown past this is kept as "<file>.1" when the program starts.
constexpr qint64 kDimensioneMassima = 4 * 1024 * 1024;

// Writes the whole of `bytes` to `fd`, through interruptions; what cannot be
// written (a full disk, a closed terminal) is dropped.
void ScriviTutto(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype resto = bytes.size();
  while (resto > 0) {
    const ssize_t scritti = ::write(fd, p, static_cast<size_t>(resto));
    if (scritti < 0 && errno == EINTR) continue;
    if (scritti <= 0) return;
    p += scritti;
    resto -= scritti;
  }
}

struct Descrittore {
  int fd = -1;
  ~Descrittore() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

QString Apri(const QString& filePredefinito) {
  const QString scelta = qEnvironmentVariable("QUINTORA_LOG").trimmed();
  if (scelta == QLatin1String("terminale")) {
    SetSink([](const QString& line) { ScriviTutto(STDERR_FILENO, (line + QLatin1Char('\n')).toUtf8()); });
    return scelta;
  }
  const QString percorso = QFileInfo(scelta.isEmpty() ? filePredefinito : scelta).absoluteFilePath();
  QDir().mkpath(QFileInfo(percorso).absolutePath());
  if (QFileInfo(percorso).size() > kDimensioneMassima) {
    QFile::remove(percorso + QStringLiteral(".1"));
    QFile::rename(percorso, percorso + QStringLiteral(".1"));
  }
  auto file = std::make_shared<Descrittore>();
  // Appended to: two programs started together each add whole lines.
  file->fd = ::open(QFile::encodeName(percorso).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file->fd < 0) {
    const int errore = errno;
    ScriviTutto(STDERR_FILENO, QStringLiteral("Quintora: il registro %1 non si può scrivere (%2): le sue righe "
                                              "vanno perse.\n")
                                   .arg(QDir::toNativeSeparators(percorso), QString::fromLocal8Bit(std::strerror(errore)))
                                   .toUtf8());
    SetSink([](const QString&) {});
    return QString();
  }
  SetSink([file](const QString& line) {
    const QString ora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "));
    ScriviTutto(file->fd, (ora + line + QLatin1Char('\n')).toUtf8());
  });
  return percorso;
}

struct Capture::State {
  QStringList lines;
};

Capture::Capture() : d(new State) {
  State* state = d;
  previous_ = SetSink([state](const QString& line) { state->lines.append(line); });
}

Capture::~Capture() {
  SetSink(std::move(previous_));
  delete d;
}

QStringList Capture::Lines() const {
  QMutexLocker lock(&SinkMutex());
  return d->lines;
}

bool Capture::Contains(const QString& line) const { return Lines().contains(line); }

bool Capture::AnyStartsWith(const QString& prefix) const {
  for (const QString& l : Lines())
    if (l.startsWith(prefix)) return true;
  return false;
}

bool Capture::AnyEndsWith(const QString& suffix) const {
  for (const QString& l : Lines())
    if (l.endsWith(suffix)) return true;
  return false;
}

void Capture::Clear() {
  QMutexLocker lock(&SinkMutex());
  d->lines.clear();
}

}  // namespace Log
