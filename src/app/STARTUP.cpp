#include "STARTUP.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "App.h"
#include "Log.h"
#include "Motivi.h"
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

QByteArray Nativo(const QString& percorso) { return QFile::encodeName(percorso); }

// The bytes of `in`, from where it stands, into `out`: 0, or the system's
// reason of the failure, `dallaSorgente` telling whether it was the reading.
int CopiaByte(int in, int out, bool* dallaSorgente) {
#ifdef Q_OS_LINUX
  // The system copies the bytes itself, with no trip through a buffer of
  // ours: a fifth of the time, and less work beside the start's other
  // threads. Where it cannot (another file system, an older kernel), or
  // stops short, the buffer below goes on from where it stopped.
  for (;;) {
    const ssize_t sent = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (sent > 0) continue;
    if (sent == 0) break;
    if (errno == EINTR) continue;
    // A refusal of the disk is the copy's end, not a reason to try the
    // other way.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO) return errno;
    break;
  }
#endif
  // One small buffer, used over and over: a new megabyte for every block
  // would be mapped and unmapped each time, which stalls the start's other
  // threads.
  std::array<char, 64 * 1024> block;
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *dallaSorgente = true;
      return errno;
    }
    if (got == 0) return 0;
    for (ssize_t scritti = 0; scritti < got;) {
      const ssize_t n = ::write(out, block.data() + scritti, static_cast<size_t>(got - scritti));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return ENOSPC;
      scritti += n;
    }
  }
}

// Whether the two files hold the same bytes (read only where a copy could
// not be made).
bool Uguali(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  while (!fa.atEnd()) {
    const QByteArray pezzo = fa.read(1 << 16);
    if (pezzo.isEmpty() || pezzo != fb.read(pezzo.size())) return false;
  }
  return fb.atEnd();
}

// Why a copy to `dest` failed, for the log.
QString Perche(int errore, const QString& dest) {
  return errore ? motivo::DelSistema(errore, dest) : QStringLiteral("motivo sconosciuto");
}

}  // namespace

bool STARTUP::CopyThroughTemporary(const QString& source, const QString& destination, Durata durata, int* errore,
                                   bool* dallaSorgente) {
  int e = 0;
  bool sorgente = false;
  auto esito = [&](bool fatto) {
    if (errore) *errore = fatto ? 0 : e;
    if (dallaSorgente) *dallaSorgente = !fatto && sorgente;
    return fatto;
  };
  // Only a file is ever replaced: a folder standing at the destination is
  // not moved out of the way here.
  if (QFileInfo(destination).isDir()) {
    e = EISDIR;
    return esito(false);
  }
  const QString temp = destination + ".part";
  QFile::remove(temp);
  const int in = ::open(Nativo(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    e = errno;
    sorgente = true;
    return esito(false);
  }
  // Shipped files may be read-only; the working copy must be writable.
  const int out = ::open(Nativo(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    e = errno;
    ::close(in);
    return esito(false);
  }
  ::fchmod(out, 0644);
  e = CopiaByte(in, out, &sorgente);
  // Durable: the new file's data is on the disk before it takes the name (a
  // file system that says only now that it has no room is heard). A copy
  // made anew at every start need not wait for the disk.
  if (e == 0 && durata == Durata::Durevole && ::fsync(out) != 0 && errno != EINVAL && errno != ENOTSUP) e = errno;
  if (::close(out) != 0 && e == 0 && errno != EINTR) e = errno;
  ::close(in);
  // The new file takes the name in one step: the destination is either the
  // whole new file or what was there before.
  if (e == 0 && ::rename(Nativo(temp).constData(), Nativo(destination).constData()) != 0) e = errno;
  if (e != 0) {
    QFile::remove(temp);
    return esito(false);
  }
  return esito(true);
}

int STARTUP::CreaCartella(const QString& cartella) {
  const QString pulita = QDir::cleanPath(QFileInfo(cartella).absoluteFilePath());
  if (QFileInfo(pulita).isDir()) return 0;
  // The missing folders, from the top down.
  QStringList mancanti;
  for (QString p = pulita; !QFileInfo::exists(p) && !QFileInfo(p).isSymLink();) {
    mancanti.prepend(p);
    const QString su = QFileInfo(p).path();
    if (su == p) break;
    p = su;
  }
  for (const QString& m : mancanti)
    if (::mkdir(Nativo(m).constData(), 0777) != 0 && errno != EEXIST) return errno;
  return QFileInfo(pulita).isDir() ? 0 : ENOTDIR;
}

QStringList STARTUP::ShippedFiles() {
  return {"Quintora.s3db", "Quintora_ini.s3db", "UserData.s3db", "QNT_128.png"};
}

void STARTUP::CreaCartelleProgramma() {
  Log::Write("##### COPIA FILES INI #####");
  nonCopiati_.clear();
  erroreCartella_ = 0;

  const QString appData = pathAppData();
  if (!QFileInfo::exists(appData)) erroreCartella_ = CreaCartella(appData);

  const QStringList files = ShippedFiles();

  const QString source = pathContIni();
  if (!QFileInfo(source).isDir()) {
    mFunz::ShowDialog("Quintora", "3. itmOrig.Exists = False", QString(), false);
    return;
  }
  const QString sourcePrefix = WithSlash(QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()));

  const QString dataFolder = pathAppIni();
  if (erroreCartella_ == 0 && !QFileInfo::exists(dataFolder)) erroreCartella_ = CreaCartella(dataFolder);
  const QString destPrefix = WithSlash(QDir::toNativeSeparators(QFileInfo(dataFolder).absoluteFilePath()));
  if (erroreCartella_ != 0)
    Log::Write("itmDest: " + destPrefix + " -> Cartella non creata: " +
               motivo::DelSistema(erroreCartella_, dataFolder));

  for (const QString& name : files) {
    Log::Write("File...: " + name);
    const QString orig = sourcePrefix + name;
    const QString dest = destPrefix + name;
    Log::Write("itmOrig: " + orig);
    Log::Write("itmDest: " + dest);
    const qint64 dimensione = QFileInfo(orig).size();

    if (erroreCartella_ != 0) {
      // No folder, no copy: each file is said missing for the folder's reason.
      nonCopiati_.append({name, erroreCartella_, false, dimensione, false, orig});
      continue;
    }
    const bool alwaysFresh = name == "Quintora_ini.s3db" || name == "QNT_128.png";
    if (alwaysFresh && QFileInfo(dest).isFile()) {
      // Replaced only by a whole copy: the new file takes the name in one
      // step, and on any failure (a full disk) the old one stays. An install
      // that lacks the file has none to give: the one there stays too.
      if (!QFileInfo::exists(orig)) {
        Log::Write("itmDest: " + dest + " -> Non rinnovato: il programma installato non ha " + orig +
                   "; resta il file di prima");
        nonCopiati_.append({name, ENOENT, true, 0, true, orig});
        continue;
      }
      int errore = 0;
      bool dallaSorgente = false;
      if (CopyThroughTemporary(orig, dest, Durata::RifattaAdOgniAvvio, &errore, &dallaSorgente)) {
        Log::Write("itmDest: " + dest + " -> Cancellato!");
        Log::Write("itmDest: " + dest + " -> Copiato!");
      } else if (!dallaSorgente && Uguali(orig, dest)) {
        // (No room for a second copy beside it, say, of a file that is
        // already the program's own: nothing is missing.)
        Log::Write("itmDest: " + dest + " -> Copia non riuscita (" + Perche(errore, dest) +
                   "), ma il file che c'è è già uguale a quello del programma");
      } else {
        Log::Write("itmDest: " + dest + " -> Copia non riuscita: " + Perche(errore, dest) +
                   (dallaSorgente ? " (nel leggere " + orig + ")" : QString()) + "; resta il file di prima");
        nonCopiati_.append({name, errore, dallaSorgente, dimensione, true, orig});
      }
      continue;
    }
    if (alwaysFresh && QFileInfo::exists(dest)) {
      QFile old(dest);
      if (old.remove()) {
        Log::Write("itmDest: " + dest + " -> Cancellato!");
      } else {
        // The old copy stays, and no new one is copied over it.
        Log::Write("itmDest: " + dest + " -> Cancellazione non riuscita: " + motivo::DelSistema(old.errorString()));
      }
    }
    if (!QFileInfo::exists(dest)) {
      if (!QFileInfo::exists(orig)) {
        Log::Write("itmDest: " + dest + " -> Copia non riuscita: il programma installato non ha " + orig);
        nonCopiati_.append({name, ENOENT, true, 0, false, orig});
        continue;
      }
      int errore = 0;
      bool dallaSorgente = false;
      if (CopyThroughTemporary(orig, dest, alwaysFresh ? Durata::RifattaAdOgniAvvio : Durata::Durevole, &errore,
                               &dallaSorgente)) {
        Log::Write("itmDest: " + dest + " -> Copiato!");
      } else {
        Log::Write("itmDest: " + dest + " -> Copia non riuscita: " + Perche(errore, dest) +
                   (dallaSorgente ? " (nel leggere " + orig + ")" : QString()));
        nonCopiati_.append({name, errore, dallaSorgente, dimensione, false, orig});
      }
    }
  }

  Log::Write("##### COPIA FILES END #####");
}
