#pragma once
// A small disk of the test's own: a tmpfs of a few megabytes mounted on a
// temporary folder for the test's life, which a write fills as a full disk
// does (or, made with few inodes, files fill as a disk of many small files
// is filled, with room left). Only a process that may mount one (root, as
// CI runs) gets it; the test skips elsewhere and says why.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testsupport {

class DiscoPiccolo {
 public:
  // `inode`: how many files (and folders) it can hold; 0 leaves tmpfs's own
  // number.
  explicit DiscoPiccolo(int megabyte, int inode = 0) {
    if (!dir_.isValid()) {
      perche_ = QStringLiteral("no temporary folder");
      return;
    }
    QByteArray opzioni = "size=" + QByteArray::number(megabyte) + "m";
    if (inode > 0) opzioni += ",nr_inodes=" + QByteArray::number(inode);
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, opzioni.constData()) != 0) {
      perche_ = QStringLiteral("a small disk cannot be mounted here (") + QString::fromLocal8Bit(std::strerror(errno)) +
                QStringLiteral("): it needs root");
      return;
    }
    montato_ = true;
  }
  ~DiscoPiccolo() {
    if (montato_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  DiscoPiccolo(const DiscoPiccolo&) = delete;
  DiscoPiccolo& operator=(const DiscoPiccolo&) = delete;

  bool Montato() const { return montato_; }
  QString Perche() const { return perche_; }
  // The disk's folder ("/" at the end).
  QString Cartella() const { return dir_.path() + QLatin1Char('/'); }
  // Bytes free on it.
  qint64 Libero() const {
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(dir_.path()).constData(), &s) != 0) return -1;
    return static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize);
  }
  // Uses up the disk's inodes with empty files of its own (in a folder
  // "inode/"), whatever room is left: true once no file more can be made.
  bool EsaurisciInode() {
    const QString cartella = Cartella() + QStringLiteral("inode/");
    if (!QDir().mkpath(cartella)) return errno == ENOSPC;
    for (int i = 0; i < 1000000; ++i) {
      QFile f(cartella + QString::number(i));
      if (!f.open(QIODevice::WriteOnly)) return f.error() == QFileDevice::OpenError && DiscoSenzaInode();
    }
    return false;
  }
  // Gives back the inodes EsaurisciInode took.
  bool RestituisciInode() { return QDir(Cartella() + QStringLiteral("inode/")).removeRecursively(); }
  bool DiscoSenzaInode() const {
    struct statvfs s {};
    return ::statvfs(QFile::encodeName(dir_.path()).constData(), &s) == 0 && s.f_favail == 0;
  }
  // Fills the disk with a file of its own until about `byte` are left free.
  bool LasciaLiberi(qint64 byte) {
    QFile riempimento(Cartella() + QStringLiteral("riempimento.bin"));
    if (!riempimento.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const qint64 da = Libero() - byte;
    if (da <= 0) return true;
    const QByteArray blocco(64 * 1024, 'x');
    for (qint64 scritti = 0; scritti < da;) {
      const qint64 n = std::min<qint64>(blocco.size(), da - scritti);
      if (riempimento.write(blocco.constData(), n) != n) return false;
      scritti += n;
    }
    return riempimento.flush();
  }

 private:
  QTemporaryDir dir_;
  bool montato_ = false;
  QString perche_;
};

// A file as it lies on disk: its bytes' hash and its size, to be compared.
struct FileSulDisco {
  bool esiste = false;
  qint64 dimensione = -1;
  QByteArray hash;
  bool operator==(const FileSulDisco&) const = default;
};
inline FileSulDisco Fotografa(const QString& percorso) {
  FileSulDisco f;
  QFile file(percorso);
  if (!file.open(QIODevice::ReadOnly)) return f;
  f.esiste = true;
  f.dimensione = file.size();
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&file);
  f.hash = h.result().toHex();
  return f;
}

}  // namespace testsupport
