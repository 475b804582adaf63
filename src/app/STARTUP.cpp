#include "STARTUP.h"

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
      QFile::remove(dest);
      Log::Write("itmDest: " + dest + " -> Cancellato!");
    }
    if (!QFileInfo::exists(dest)) {
      if (!QFileInfo::exists(orig)) {
        Log::Write("itmDest: " + dest + " -> Copia non riuscita: manca " + orig);
        continue;
      }
      // Copy through a temporary name so a failed copy never leaves half a file.
      const QString temp = dest + ".part";
      QFile::remove(temp);
      bool ok = QFile::copy(orig, temp);
      if (ok) {
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        ok = QFile::rename(temp, dest);
      }
      if (ok) {
        Log::Write("itmDest: " + dest + " -> Copiato!");
      } else {
        QFile::remove(temp);
        Log::Write("itmDest: " + dest + " -> Copia non riuscita!");
      }
    }
  }

  Log::Write("##### COPIA FILES END #####");
}
