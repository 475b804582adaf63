#include "Titolare.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <cerrno>
#include <optional>

namespace titolare {

namespace {

// At most this much of /proc/locks, of a process's mountinfo, and of a file
// of /proc/<pid>/fdinfo, is read.
constexpr qint64 kMassimoBlocchi = 8 << 20;
constexpr qint64 kMassimoFdinfo = 64 * 1024;

QByteArray Proc(qint64 processo, const char* cosa) {
  return QByteArrayLiteral("/proc/") + QByteArray::number(processo) + '/' + cosa;
}

// The whole of a file of /proc (whose size says nothing), up to `massimo`
// bytes; empty when it cannot be read.
QByteArray LeggiProc(const QByteArray& percorso, qint64 massimo) {
  const int fd = ::open(percorso.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray testo;
  char pezzo[4096];
  while (testo.size() < massimo) {
    const ssize_t letti = ::read(fd, pezzo, sizeof pezzo);
    if (letti < 0 && errno == EINTR) continue;
    if (letti <= 0) break;
    testo.append(pezzo, letti);
  }
  ::close(fd);
  return testo;
}

// The file a process runs (as it was named when it started: a file
// replaced since is named all the same); empty when it cannot be told (the
// process of another user, or gone).
QString Eseguibile(const QByteArray& collegamento) {
  char nome[PATH_MAX];
  const ssize_t n = ::readlink(collegamento.constData(), nome, sizeof nome - 1);
  if (n <= 0) return {};
  QByteArray p(nome, n);
  if (p.endsWith(" (deleted)")) p.chop(10);
  return QFile::decodeName(p);
}

// A user's name, as the system knows it (its number when it has none).
QString NomeUtente(qint64 utente) {
  passwd voce {};
  passwd* trovata = nullptr;
  char spazio[4096];
  if (::getpwuid_r(static_cast<uid_t>(utente), &voce, spazio, sizeof spazio, &trovata) == 0 && trovata &&
      trovata->pw_name)
    return QString::fromLocal8Bit(trovata->pw_name);
  return QString::number(utente);
}

// The device of the file system that the mount `montaggio` of a process
// shows ("major:minor", as /proc/<pid>/mountinfo writes it; `processo` 0:
// this one's): the same for every mount of one file system, a bind mount or
// a mount of another mount namespace included, and for an overlay its own.
// Empty when the system does not say.
QByteArray DispositivoDelMontaggio(qint64 processo, qint64 montaggio) {
  if (montaggio < 0) return {};
  const QByteArray elenco = LeggiProc(
      processo > 0 ? Proc(processo, "mountinfo") : QByteArrayLiteral("/proc/self/mountinfo"), kMassimoBlocchi);
  const QByteArray cercato = QByteArray::number(montaggio) + ' ';
  for (const QByteArray& riga : elenco.split('\n')) {
    if (!riga.startsWith(cercato)) continue;
    // "36 35 98:0 /mnt1 /mnt2 ...": the mount, its parent, the device.
    const QList<QByteArray> campi = riga.split(' ');
    return campi.size() > 2 ? campi[2] : QByteArray();
  }
  return {};
}

// Whether a process holds the lock of the system on the file that `st`
// describes (`dispositivo`: its file system's device as the mount this
// process opened it through shows it, DispositivoDelMontaggio): one of its
// open files is that file (the same inode on the same file system, through
// whatever mount, of whatever mount namespace, it was opened), and the system
// lists the lock among that open file's. Never the device numbers of
// /proc/locks, which overlayfs and btrfs write otherwise than fstat says.
// Nothing is asked of the file's own disk (a network folder that does not
// answer would hold the start). Unknown when its files cannot be seen
// (another user's, say).
enum class Tiene { Si, No, NonSiSa };
QByteArray CampoFdinfo(const QByteArray& fdinfo, const char* campo) {
  const QByteArray chiave = QByteArray(campo) + ':';
  for (const QByteArray& riga : fdinfo.split('\n'))
    if (riga.startsWith(chiave)) return riga.mid(chiave.size()).trimmed();
  return {};
}
bool BloccoNellFdinfo(const QByteArray& fdinfo) {
  // "lock:\t1: FLOCK  ADVISORY  WRITE 4242 00:2b:1234 0 EOF": held (those
  // that wait for it have "->").
  for (const QByteArray& riga : fdinfo.split('\n'))
    if (riga.startsWith("lock:") && riga.contains("FLOCK") && !riga.contains("->")) return true;
  return false;
}
Tiene TieneIlBlocco(qint64 processo, const struct stat& st, const QByteArray& dispositivo) {
  const QByteArray fd = Proc(processo, "fd");
  DIR* d = ::opendir(fd.constData());
  if (!d) return errno == EACCES || errno == EPERM ? Tiene::NonSiSa : Tiene::No;
  Tiene esito = Tiene::No;
  // The process's mounts, read once it has an open file of that inode.
  std::optional<QHash<qint64, QByteArray>> suoi;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char dove[64];
    const ssize_t n = ::readlink((fd + '/' + e->d_name).constData(), dove, sizeof dove - 1);
    // Sockets, pipes and the like are no file.
    if (n > 0 && dove[0] != '/') continue;
    const QByteArray info = LeggiProc(Proc(processo, "fdinfo") + '/' + e->d_name, kMassimoFdinfo);
    if (!BloccoNellFdinfo(info)) continue;
    bool ok1 = false, ok2 = false;
    const qulonglong inode = CampoFdinfo(info, "ino").toULongLong(&ok1);
    const qint64 mnt = CampoFdinfo(info, "mnt_id").toLongLong(&ok2);
    bool stesso = false;
    if (ok1 && ok2 && !dispositivo.isEmpty()) {
      if (inode == st.st_ino) {
        if (!suoi) suoi.emplace();
        auto it = suoi->find(mnt);
        if (it == suoi->end()) it = suoi->insert(mnt, DispositivoDelMontaggio(processo, mnt));
        stesso = *it == dispositivo;
      }
    } else {
      // An older system, without the inode in fdinfo: the file itself.
      struct stat suo {};
      stesso = ::stat((fd + '/' + e->d_name).constData(), &suo) == 0 && suo.st_dev == st.st_dev &&
               suo.st_ino == st.st_ino;
    }
    if (stesso) {
      esito = Tiene::Si;
      break;
    }
  }
  ::closedir(d);
  return esito;
}

// The device of the file system this process's open file `fd` lies on, as
// DispositivoDelMontaggio says it (empty when the system does not say).
QByteArray DispositivoDi(int fd) {
  bool ok = false;
  const qint64 m =
      CampoFdinfo(LeggiProc(QByteArrayLiteral("/proc/self/fdinfo/") + QByteArray::number(fd), kMassimoFdinfo),
                  "mnt_id")
          .toLongLong(&ok);
  return ok ? DispositivoDelMontaggio(0, m) : QByteArray();
}

// The processes the system lists in /proc/locks as holding a lock (flock) on
// the inode `st` describes: first those on its very device, then the others
// with that inode (a file system whose device numbers the list writes
// otherwise).
std::pair<QList<qint64>, QList<qint64>> NellElencoDeiBlocchi(const struct stat& st) {
  const QByteArray elenco = LeggiProc(QByteArrayLiteral("/proc/locks"), kMassimoBlocchi);
  // "1: FLOCK  ADVISORY  WRITE 4242 fe:01:1234567 0 EOF": the device's major
  // and minor numbers in hexadecimal, the inode in decimal. The lines of
  // those that wait for a lock ("1: -> FLOCK ...") do not count.
  QList<qint64> esatti, perInode;
  for (const QByteArray& riga : elenco.split('\n')) {
    const QList<QByteArray> campi = riga.simplified().split(' ');
    if (campi.size() < 6 || campi[1] != "FLOCK") continue;
    const QList<QByteArray> file = campi[5].split(':');
    if (file.size() != 3) continue;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const unsigned maggiore = file[0].toUInt(&ok1, 16);
    const unsigned minore = file[1].toUInt(&ok2, 16);
    const qulonglong inode = file[2].toULongLong(&ok3, 10);
    const qint64 processo = campi[4].toLongLong(&ok4);
    if (!ok1 || !ok2 || !ok3 || !ok4 || processo <= 0 || inode != st.st_ino) continue;
    (maggiore == major(st.st_dev) && minore == minor(st.st_dev) ? esatti : perInode) << processo;
  }
  return {esatti, perInode};
}


}  // namespace

qint64 Cerca(const struct stat& st, int fd, qint64 primo) {
  const QByteArray dispositivo = fd >= 0 ? DispositivoDi(fd) : QByteArray();
  // One whose files cannot be seen (another user's) is believed on the
  // system's word while it lives; so is every process /proc/locks lists on
  // the file's very device when the file cannot be opened here.
  auto tiene = [&](qint64 p, bool esatto) {
    const Tiene t = TieneIlBlocco(p, st, dispositivo);
    return t == Tiene::Si || ((t == Tiene::NonSiSa || (fd < 0 && esatto)) && Vivo(p));
  };
  if (primo > 0 && TieneIlBlocco(primo, st, dispositivo) == Tiene::Si) return primo;
  const auto [esatti, perInode] = NellElencoDeiBlocchi(st);
  for (qint64 p : esatti)
    if (tiene(p, true)) return p;
  if (fd < 0) return 0;
  for (qint64 p : perInode)
    if (tiene(p, false)) return p;
  // Every process this one may see.
  DIR* d = ::opendir("/proc");
  if (!d) return 0;
  qint64 trovato = 0;
  while (const dirent* e = ::readdir(d)) {
    bool ok = false;
    const qint64 p = QByteArray(e->d_name).toLongLong(&ok);
    if (!ok || p <= 0 || esatti.contains(p) || perInode.contains(p)) continue;
    if (TieneIlBlocco(p, st, dispositivo) == Tiene::Si) {
      trovato = p;
      break;
    }
  }
  ::closedir(d);
  return trovato;
}

QString FileTenutoDi(qint64 processo, const QString& nome) {
  if (processo <= 0 || nome.isEmpty()) return {};
  const QByteArray fine = '/' + QFile::encodeName(nome);
  const QByteArray fd = Proc(processo, "fd");
  DIR* d = ::opendir(fd.constData());
  if (!d) return {};
  QString trovato;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char dove[PATH_MAX];
    const ssize_t n = ::readlink((fd + '/' + e->d_name).constData(), dove, sizeof dove - 1);
    if (n <= 0 || !QByteArray(dove, n).endsWith(fine)) continue;
    if (BloccoNellFdinfo(LeggiProc(Proc(processo, "fdinfo") + '/' + e->d_name, kMassimoFdinfo))) {
      trovato = QFile::decodeName(QByteArray(dove, n));
      break;
    }
  }
  ::closedir(d);
  return trovato;
}

bool Vivo(qint64 processo) { return processo > 0 && (::kill(static_cast<pid_t>(processo), 0) == 0 || errno == EPERM); }

qint64 UtenteDi(qint64 processo) {
  const QByteArray stato = LeggiProc(Proc(processo, "status"), 64 * 1024);
  for (const QByteArray& riga : stato.split('\n')) {
    if (!riga.startsWith("Uid:")) continue;
    const QList<QByteArray> campi = riga.mid(4).simplified().split(' ');
    bool ok = false;
    const qint64 effettivo = campi.value(1).toLongLong(&ok);
    return ok ? effettivo : -1;
  }
  return -1;
}

QString DaProcesso(qint64 processo) {
  if (processo <= 0) return QStringLiteral("da un altro programma");
  QString detto = QStringLiteral("dal processo %1").arg(processo);
  const qint64 utente = UtenteDi(processo);
  if (utente >= 0 && utente != static_cast<qint64>(::geteuid()))
    detto += QStringLiteral(" dell'utente ") + NomeUtente(utente);
  const QString programma = Eseguibile(Proc(processo, "exe"));
  if (!programma.isEmpty()) detto += QStringLiteral(" (") + QDir::toNativeSeparators(programma) + u')';
  return detto;
}

bool DiscoCondiviso(const QString& cartella) {
  struct statfs fs {};
  if (::statfs(QFile::encodeName(cartella).constData(), &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs, ...)
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x6B414653UL:  // kAFS
    case 0x01021997UL:  // 9P
    case 0x73757245UL:  // Coda
    case 0x564CUL:      // NCP
    case 0x01161970UL:  // GFS2
    case 0x7461636FUL:  // OCFS2
    case 0x0BD00BD0UL:  // Lustre
      return true;
    default:
      return false;
  }
}


bool Fermo(qint64 processo) {
  if (processo <= 0) return false;
  // "4242 (nome (con) spazi) T 1 ...": the state follows the last ')'.
  const QByteArray stato = LeggiProc(Proc(processo, "stat"), 4096);
  const qsizetype chiusa = stato.lastIndexOf(')');
  if (chiusa < 0 || chiusa + 2 >= stato.size()) return false;
  const char s = stato.at(chiusa + 2);
  return s == 'T' || s == 't';
}

QString Programma(qint64 processo) { return processo > 0 ? Eseguibile(Proc(processo, "exe")) : QString(); }

}  // namespace titolare
