/*
 * Sends log lines from any thread to one replaceable sink, guarded by one mutex, and falls back to
 * Qt's debug output when none is set. Opening the log installs a sink that writes to the terminal
 * or appends to a file. Qt's own messages can be routed into the same sink through an installed
 * handler, which passes them to the earlier handler when the sink cannot take them. A capture
 * swaps in a sink that collects lines in memory and puts the former one back when it ends.
 */
#include "Log.h"
#include "MessaggiQt.h"
#include "Motivi.h"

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

namespace {
// True on a thread while it is inside the sink (the sink's lock held).
thread_local bool g_nelRegistro = false;
}  // namespace

// The sink runs with the mutex held, so lines from two threads do not mix, and a sink must not
// call Write or SetSink itself: the mutex is not recursive. The inner block ends before qDebug
// because MessaggioQt, if installed, takes the same mutex.
void Write(const QString& line) {
  {
    QMutexLocker lock(&SinkMutex());
    if (CurrentSink()) {
      g_nelRegistro = true;
      CurrentSink()(line);
      g_nelRegistro = false;
      return;
    }
  }
  qDebug().noquote() << line;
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
    // A partial write only advances `p`; a result of zero ends the loop, which would otherwise
    // spin.
    if (scritti < 0 && errno == EINTR) continue;
    if (scritti <= 0) return;
    p += scritti;
    resto -= scritti;
  }
}

// Shared by the copies of the file sink, so the descriptor is closed once, when the last copy
// goes.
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
    // QFile::rename does not overwrite, so the former ".1" must go first; one older log is kept.
    QFile::remove(percorso + QStringLiteral(".1"));
    QFile::rename(percorso, percorso + QStringLiteral(".1"));
  }
  auto file = std::make_shared<Descrittore>();
  // Appended to: two programs started together each add whole lines.
  file->fd = ::open(QFile::encodeName(percorso).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file->fd < 0) {
    // Saved at once, since the calls that build the message may change errno.
    const int errore = errno;
    ScriviTutto(STDERR_FILENO, QStringLiteral("Quintora: il registro %1 non si può scrivere (%2): le sue righe "
                                              "vanno perse.\n")
                                   .arg(QDir::toNativeSeparators(percorso), motivo::DelSistema(errore))
                                   .toUtf8());
    // A sink that does nothing, not an empty one: with an empty one Write would fall back to
    // qDebug.
    SetSink([](const QString&) {});
    return QString();
  }
  SetSink([file](const QString& line) {
    const QString ora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "));
    ScriviTutto(file->fd, (ora + line + QLatin1Char('\n')).toUtf8());
  });
  return percorso;
}

namespace {

QtMessageHandler& GestorePrecedente() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

QString Genere(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return QStringLiteral("debug");
    case QtInfoMsg: return QStringLiteral("info");
    case QtWarningMsg: return QStringLiteral("avviso");
    case QtCriticalMsg: return QStringLiteral("errore");
    case QtFatalMsg: return QStringLiteral("errore fatale");
  }
  return QStringLiteral("messaggio");
}

void MessaggioQt(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // A message Qt writes while a line is being written (by the sink itself,
  // its lock held), or while there is no sink, goes where it went before.
  bool libero = !g_nelRegistro;
  // The flag is tested before locking: this thread may already hold the mutex, and would wait for
  // itself.
  if (libero) {
    QMutexLocker lock(&SinkMutex());
    libero = static_cast<bool>(CurrentSink());
  }
  if (!libero) {
    if (QtMessageHandler previous = GestorePrecedente()) previous(type, context, message);
    return;
  }
  QString riga = QStringLiteral("Qt - ") + Genere(type);
  // A warning "x" gives "Qt - avviso: x"; under category "qt.sql" it gives "Qt - avviso qt.sql:
  // x".
  if (context.category && std::strcmp(context.category, "default") != 0)
    riga += QLatin1Char(' ') + QString::fromLatin1(context.category);
  riga += QStringLiteral(": ") + message.trimmed();
  Write(riga);
  if (type == QtFatalMsg) ScriviTutto(STDERR_FILENO, (riga + QLatin1Char('\n')).toUtf8());
}

}  // namespace

void RaccogliMessaggiQt() {
  QtMessageHandler previous = qInstallMessageHandler(MessaggioQt);
  // On a second call the previous handler is MessaggioQt itself; storing it would make it call
  // itself without end.
  if (previous != MessaggioQt) GestorePrecedente() = previous;
}

struct Capture::State {
  QStringList lines;
};

Capture::Capture() : d(new State) {
  State* state = d;
  previous_ = SetSink([state](const QString& line) { state->lines.append(line); });
}

// The sink is restored before the lines are freed: SetSink waits for a line being written. Nested
// captures must end in reverse order, or a sink pointing to freed lines comes back.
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
