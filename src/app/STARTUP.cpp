#include "STARTUP.h"

#include <array>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "App.h"
#include "Log.h"
#include "mFunz.h"

namespace {

QString WithSlash(QString path) {
  if (!path.endsWith('/')) path += '/';
  return path;
}

}  // namespace

QString STARTUP::pathContents() const {
  QString exeDir = QCoreApplication::applicationDirPath();
  if (exeDir.isEmpty()) exeDir = QDir::currentPath();
  QDir dir(exeDir);
  dir.cdUp();
  return WithSlash(QDir::toNativeSeparators(dir.absolutePath()));
}

QString STARTUP::pathContIni() const {
  if (!overrideContIni.isEmpty()) return WithSlash(overrideContIni);
  const QString env = qEnvironmentVariable("QUINTORA_SHIPPED_DIR");
  if (!env.isEmpty()) return WithSlash(env);
  return pathContents() + "share/quintora/IniFiles/";
}

QString STARTUP::pathAppData() const {
  if (!overrideAppData.isEmpty()) return WithSlash(overrideAppData);
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return WithSlash(QDir::toNativeSeparators(base)) + App::BundleIdentifier + "/";
}

QString STARTUP::pathAppIni() const { return pathAppData() + "IniFiles/"; }

namespace {

// The bytes of one file into a new one, left to the system to write out when
// it will (QFile::copy waits for the disk).
bool CopiaSenzaAttendereIlDisco(const QString& source, const QString& destination) {
  QFile in(source);
  QFile out(destination);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
#ifdef Q_OS_LINUX
  // The system copies the bytes itself, with no trip through a buffer of
  // ours: a fifth of the time, and less work beside the start's other
  // threads. Where it cannot (another file system, an older kernel), the
  // buffer below does the copy from where it stopped.
  for (;;) {
    const ssize_t sent = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 1 << 30, 0);
    if (sent > 0) continue;
    if (sent == 0) return out.size() == in.size();
    break;
  }
  if (!in.seek(out.size()) || !out.seek(out.size())) return false;
#endif
  // One small buffer, used over and over: a new megabyte for every block
  // would be mapped and unmapped each time, which stalls the start's other
  // threads.
  std::array<char, 64 * 1024> block;
  for (;;) {
    const qint64 got = in.read(block.data(), static_cast<qint64>(block.size()));
    if (got < 0) return false;
    if (got == 0) break;
    if (out.write(block.data(), got) != got) return false;
  }
  return in.error() == QFileDevice::NoError && out.flush();
}

}  // namespace

bool STARTUP::CopyThroughTemporary(const QString& source, const QString& destination, Durata durata) {
  // Only a file is ever replaced: a folder standing at the destination is
  // not moved out of the way here.
  if (QFileInfo(destination).isDir()) return false;
  const QString temp = destination + ".part";
  QFile::remove(temp);
  const bool copiato = durata == Durata::Durevole ? QFile::copy(source, temp) : CopiaSenzaAttendereIlDisco(source, temp);
  if (!copiato) {
    QFile::remove(temp);
    return false;
  }
  // Shipped files may be read-only; the working copy must be writable.
  QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  const QString old = destination + ".old";
  QFile::remove(old);
  if (QFileInfo::exists(destination) && !QFile::rename(destination, old)) {
    QFile::remove(temp);
    return false;
  }
  if (!QFile::rename(temp, destination)) {
    QFile::rename(old, destination);
    QFile::remove(temp);
    return false;
  }
  QFile::remove(old);
  return true;
}

QStringList STARTUP::ShippedFiles() {
  return {"Quintora.s3db", "Quintora_ini.s3db", "UserData.s3db", "QNT_128.png"};
}

void STARTUP::CreaCartelleProgramma() const {
  Log::Write("##### COPIA FILES INI #####");

  const QString appData = pathAppData();
  if (!QFileInfo::exists(appData)) QDir().mkpath(appData);

  const QStringList files = ShippedFiles();

  const QString source = pathContIni();
  if (!QFileInfo(source).isDir()) {
    mFunz::ShowDialog("Quintora", "3. itmOrig.Exists = False", QString(), false);
    return;
  }
  const QString sourcePrefix = WithSlash(QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()));

  const QString dataFolder = pathAppIni();
  if (!QFileInfo::exists(dataFolder)) QDir().mkpath(dataFolder);
  const QString destPrefix = WithSlash(QDir::toNativeSeparators(QFileInfo(dataFolder).absoluteFilePath()));

  for (const QString& name : files) {
    Log::Write("File...: " + name);
    const QString orig = sourcePrefix + name;
    const QString dest = destPrefix + name;
    Log::Write("itmOrig: " + orig);
    Log::Write("itmDest: " + dest);

    const bool alwaysFresh = name == "Quintora_ini.s3db" || name == "QNT_128.png";
    if (alwaysFresh && QFileInfo::exists(dest)) {
      QFile old(dest);
      if (old.remove()) {
        Log::Write("itmDest: " + dest + " -> Cancellato!");
      } else {
        // The old copy stays, and no new one is copied over it.
        Log::Write("itmDest: " + dest + " -> Cancellazione non riuscita: " + old.errorString());
      }
    }
    if (!QFileInfo::exists(dest)) {
      if (!QFileInfo::exists(orig)) {
        Log::Write("itmDest: " + dest + " -> Copia non riuscita: manca " + orig);
        continue;
      }
      if (CopyThroughTemporary(orig, dest, alwaysFresh ? Durata::RifattaAdOgniAvvio : Durata::Durevole)) {
        Log::Write("itmDest: " + dest + " -> Copiato!");
      } else {
        Log::Write("itmDest: " + dest + " -> Copia non riuscita!");
      }
    }
  }

  Log::Write("##### COPIA FILES END #####");
}
