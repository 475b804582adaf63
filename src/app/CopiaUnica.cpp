#include "CopiaUnica.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "Log.h"
#include "Motivi.h"

namespace {

// What is said on the channel, a line each, fields apart by tabs. A start
// asks who listens ("chi", its challenge) or asks the copy to show its
// window ("mostra", its launcher's startup id, its activation token, its
// challenge; the older builds send the first three fields alone). The copy's
// thread answers who it is at once ("quintora", the proof of the challenge,
// "avvio" while it is still deciding whether it is the copy, "aperta" once it
// is), or that it is too busy for now ("occupata"); the window's thread then
// answers the request to show ("mostrata", or "chiude" when the program is
// ending).
constexpr char kChi[] = "chi";
constexpr char kMostra[] = "mostra";
constexpr char kSono[] = "quintora";
constexpr char kInAvvio[] = "avvio";
constexpr char kAperta[] = "aperta";
constexpr char kMostrata[] = "mostrata\n";
constexpr char kChiude[] = "chiude\n";
constexpr char kOccupata[] = "occupata\n";
// A request longer than this, or slower than kAttesaRichiestaMs, is
// nobody's: dropped.
constexpr int kLunghezzaRichiesta = 1024;
// A launcher's id or token: printable ASCII, at most this long (else none).
constexpr int kLunghezzaGettone = 256;
constexpr int kAttesaRichiestaMs = 5000;
// How long the copy leaves new connections waiting when it has no
// descriptor left for them.
constexpr int kPausaSenzaDescrittoriMs = 100;
// Between two tries to reach the copy that holds the folder.
constexpr int kPassoMs = 50;
// At most this much of /proc/locks, and of a file of /proc/<pid>/fdinfo, is
// read.
constexpr qint64 kMassimoBlocchi = 8 << 20;
constexpr qint64 kMassimoFdinfo = 64 * 1024;

sockaddr_un Indirizzo(const QByteArray& nome, socklen_t* lunghezza) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Abstract: the first byte of the path is 0, and the name follows.
  const size_t n = std::min<size_t>(static_cast<size_t>(nome.size()), sizeof(a.sun_path) - 1);
  std::memcpy(a.sun_path + 1, nome.constData(), n);
  *lunghezza = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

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

// The effective user a process runs as: -1 when it cannot be told (gone, or
// not to be seen).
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

bool Vivo(qint64 processo) { return processo > 0 && (::kill(static_cast<pid_t>(processo), 0) == 0 || errno == EPERM); }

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

// Another process as the system shows it, as the player reads it after
// "da": "dal processo 4242 (/usr/bin/python3)", "dal processo 4242
// dell'utente mario"; nothing is said of it that the system does not say.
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

// Whether the folder `cartella` is on a disk other computers may share (a
// network file system, or one served by a program, as sshfs): a lock there
// may be held from elsewhere.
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

// The other end of a connection on the channel, as the system names it.
struct Capo {
  qint64 processo = 0;
  bool utente = false;  // run by this user
};
Capo Chi(int fd) {
  ucred c{};
  socklen_t n = sizeof c;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0) return {};
  return {c.pid, c.uid == ::geteuid()};
}

// A connection to the channel's name `nome`, made without waiting: its
// socket, or -1 with errno (ECONNREFUSED: nothing listens; EAGAIN: whoever
// listens takes no more connections now).
int Collega(const QByteArray& nome) {
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(nome, &n);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0) return fd;
  const int e = errno;
  ::close(fd);
  errno = e;
  return -1;
}

bool ScriviTutto(int fd, const QByteArray& testo) {
  return ::send(fd, testo.constData(), static_cast<size_t>(testo.size()), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         testo.size();
}

// A launcher's id or token as the other side may use it: empty when it is
// anything but printable ASCII of a sane length.
QByteArray Gettone(const QByteArray& testo) {
  if (testo.size() > kLunghezzaGettone) return {};
  for (char c : testo)
    if (c < 0x21 || c > 0x7e) return {};
  return testo;
}

// A challenge: random, in hexadecimal.
QByteArray Sfida() {
  quint32 n[4];
  QRandomGenerator::system()->fillRange(n);
  return QByteArray(reinterpret_cast<const char*>(n), sizeof n).toHex();
}
bool SfidaValida(const QByteArray& sfida) {
  if (sfida.size() < 16 || sfida.size() > 128) return false;
  for (char c : sfida)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// What only Quintora on this folder answers to `sfida`: the challenge
// signed with the channel's first name (the folder and the user).
QByteArray ProvaDi(const QByteArray& canale, const QByteArray& sfida) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArrayLiteral("Quintora: una copia per cartella dei dati\n"));
  h.addData(canale + '\n');
  h.addData(sfida);
  return h.result().toHex();
}

// Who the copy says it is, as its thread answers `sfida`: "quintora", the
// proof, its state.
QByteArray Identita(const QByteArray& canale, const QByteArray& sfida, bool aperta) {
  return QByteArray(kSono) + '\t' + ProvaDi(canale, sfida) + '\t' + (aperta ? kAperta : kInAvvio) + '\n';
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

// The process that holds the lock of the system (flock) on the file open as
// `fd` (described by `st`), as this computer sees it: first the one the
// system lists for it in /proc/locks, then any process whose open file holds
// it (a file system that /proc/locks names with other device numbers, a lock
// left to a process its taker started, a holder that opened it through
// another mount); `primo` is looked at first (the holder found the last
// time). 0 when no process this one can see is found holding it: it is held
// from another computer (a network folder), or by a process of another
// process namespace.
qint64 TitolareDelBlocco(int fd, const struct stat& st, qint64 primo) {
  QByteArray dispositivo = DispositivoDi(fd);
  if (primo > 0 && TieneIlBlocco(primo, st, dispositivo) == Tiene::Si) return primo;
  const auto [esatti, perInode] = NellElencoDeiBlocchi(st);
  for (const QList<qint64>* elenco : {&esatti, &perInode}) {
    for (qint64 p : *elenco) {
      const Tiene t = TieneIlBlocco(p, st, dispositivo);
      // One whose files cannot be seen (another user's) is believed on the
      // system's word, while it lives.
      if (t == Tiene::Si || (t == Tiene::NonSiSa && Vivo(p))) return p;
    }
  }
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

// The holder of the lock on a file this process cannot open (another
// user's, readable by its owner only), as /proc/locks lists it on the file's
// very device: 0 when none is listed.
qint64 TitolareNellElenco(const struct stat& st) {
  for (qint64 p : NellElencoDeiBlocchi(st).first)
    if (Vivo(p)) return p;
  return 0;
}

// The process number a lock file holds: its first line, digits alone, read
// no further than CopiaUnica::kMassimoLetto bytes however large the file;
// 0 when it holds none. Only for the log: who holds the lock is asked of
// the system.
qint64 ProcessoNelFile(int fd) {
  char testo[CopiaUnica::kMassimoLetto];
  ssize_t letti = -1;
  do letti = ::pread(fd, testo, sizeof testo, 0);
  while (letti < 0 && errno == EINTR);
  if (letti <= 0) return 0;
  qint64 processo = 0;
  for (ssize_t i = 0; i < letti; ++i) {
    if (testo[i] == '\n') return processo;
    if (testo[i] < '0' || testo[i] > '9' || processo > 99999999) return 0;
    processo = processo * 10 + (testo[i] - '0');
  }
  return letti < static_cast<ssize_t>(sizeof testo) ? processo : 0;
}

}  // namespace

// ---- the copy's side: who it is, at once; its window, from the window's thread ----

// Listens on the channel's names the copy took, on a thread of its own:
// every start that asks is told at once who listens (so that a copy whose
// window is busy, or still being made, is known all the same), and a request
// to show the window is handed to the window's thread (Ascolta), which
// answers it. Only this user's starts are answered (the peer's credentials
// are the gate); a text that is no request is closed without an answer.
class CopiaUnica::Ascoltatore {
 public:
  // A socket listening on a name, and the name its answers are proved with
  // (the first of its kind).
  struct Ascolto {
    int fd;
    QByteArray chiave;
  };
  explicit Ascoltatore(std::vector<Ascolto> ascolti) : ascolti_(std::move(ascolti)) {
    if (::pipe2(ferma_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(sveglia_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    try {
      thread_ = std::thread([this] { Giro(); });
    } catch (const std::system_error&) {
      Log::Write(QStringLiteral("App - il canale di questa cartella non ha un thread: le altre copie non potranno "
                                "chiedere a questa di mostrarsi"));
    }
  }
  ~Ascoltatore() {
    delete notifier_.data();
    if (thread_.joinable()) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t scritti = ::write(ferma_[1], &byte, 1);
      thread_.join();
    }
    for (const Pendente& p : coda_) ::close(p.fd);
    for (const Ascolto& a : ascolti_) ::close(a.fd);
    for (int fd : {ferma_[0], ferma_[1], sveglia_[0], sveglia_[1]})
      if (fd >= 0) ::close(fd);
  }
  Ascoltatore(const Ascoltatore&) = delete;
  Ascoltatore& operator=(const Ascoltatore&) = delete;

  bool Attivo() const { return thread_.joinable(); }
  // This copy holds the folder now: said so to whoever asks.
  void Aperta() { aperta_ = true; }

  bool Consegna(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
    if (!Attivo() || notifier_) return notifier_ != nullptr;
    mostra_ = std::move(mostra);
    notifier_ = new QSocketNotifier(sveglia_[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier_, &QSocketNotifier::activated, owner, [this] { Servi(); });
    return true;
  }

 private:
  struct Collegamento {
    int fd;
    qint64 processo;
    QByteArray letto;
    QDeadlineTimer scadenza;
    const QByteArray* chiave;
  };
  struct Pendente {
    int fd;
    Richiesta richiesta;
  };

  void Giro() {
    std::vector<Collegamento> aperti;
    bool estraneiDetti = false;
    auto estraneo = [&estraneiDetti](qint64 processo, const QString& cosa) {
      // (Said once: a program that knocks again and again fills no log.)
      if (std::exchange(estraneiDetti, true)) return;
      Log::Write(QStringLiteral("App - connessione sul canale ") + DaProcesso(processo) + QStringLiteral(" ") + cosa +
                 QStringLiteral(": chiusa senza risposta"));
    };
    // While the process has no descriptor left for a new connection, the
    // waiting ones are left where they are for a moment: a socket that
    // stays readable is not looked at again and again.
    QDeadlineTimer pausa(0);
    const size_t primi = 1 + ascolti_.size();
    for (;;) {
      const bool accetta = pausa.hasExpired();
      std::vector<pollfd> p{{ferma_[0], POLLIN, 0}};
      for (const Ascolto& a : ascolti_) p.push_back({accetta ? a.fd : -1, POLLIN, 0});
      qint64 attesa = accetta ? -1 : std::max<qint64>(pausa.remainingTime(), 0);
      for (const Collegamento& c : aperti) {
        p.push_back({c.fd, POLLIN, 0});
        const qint64 resta = std::max<qint64>(c.scadenza.remainingTime(), 0);
        attesa = attesa < 0 ? resta : std::min(attesa, resta);
      }
      const int pronto = ::poll(p.data(), p.size(), static_cast<int>(attesa));
      if (pronto < 0 && errno != EINTR) break;
      if (p[0].revents) break;
      // The connections first, then the new ones.
      std::vector<Collegamento> restano;
      for (size_t i = 0; i < aperti.size(); ++i) {
        Collegamento& c = aperti[i];
        const bool leggibile = pronto > 0 && p[i + primi].revents;
        if (leggibile ? Leggi(c, estraneo) : !c.scadenza.hasExpired()) {
          restano.push_back(c);
        } else if (c.fd >= 0) {
          ::close(c.fd);
        }
      }
      aperti = std::move(restano);
      if (pronto <= 0) continue;
      for (size_t a = 0; a < ascolti_.size(); ++a) {
        if (!p[a + 1].revents) continue;
        for (int k = 0; k < 64; ++k) {
          const int fd = ::accept4(ascolti_[a].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
          if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
              pausa = QDeadlineTimer(kPausaSenzaDescrittoriMs);
            break;
          }
          const Capo chi = Chi(fd);
          if (!chi.utente) {
            estraneo(chi.processo, QStringLiteral("di un altro utente"));
            ::close(fd);
            continue;
          }
          // What came with the connection is read at once: only one whose
          // request is still to come waits, so many at a time.
          Collegamento c{fd, chi.processo, {}, QDeadlineTimer(kAttesaRichiestaMs), &ascolti_[a].chiave};
          if (!Leggi(c, estraneo)) {
            if (c.fd >= 0) ::close(c.fd);
          } else if (aperti.size() >= static_cast<size_t>(kRichiesteInsieme)) {
            ScriviTutto(fd, kOccupata);
            ::close(fd);
          } else {
            aperti.push_back(c);
          }
        }
      }
    }
    for (const Collegamento& c : aperti) ::close(c.fd);
  }

  // What has come on a connection: false once it is done with (closed, or
  // handed to the window's thread).
  template <typename Estraneo>
  bool Leggi(Collegamento& c, Estraneo& estraneo) {
    char pezzo[kLunghezzaRichiesta];
    const ssize_t letti = ::recv(c.fd, pezzo, sizeof pezzo, MSG_DONTWAIT);
    if (letti < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (letti <= 0) return false;
    c.letto.append(pezzo, letti);
    const qsizetype fine = c.letto.indexOf('\n');
    if (fine < 0) return c.letto.size() < kLunghezzaRichiesta;
    const QList<QByteArray> campi = c.letto.left(fine).split('\t');
    // One request, one line: anything after it is nobody's.
    const bool sola = fine + 1 == c.letto.size();
    if (sola && campi.size() == 2 && campi[0] == kChi && SfidaValida(campi[1])) {
      ScriviTutto(c.fd, Identita(*c.chiave, campi[1], aperta_));
      return false;
    }
    if (sola && campi[0] == kMostra && (campi.size() == 3 || (campi.size() == 4 && SfidaValida(campi[3])))) {
      std::unique_lock<std::mutex> l(m_);
      if (coda_.size() >= static_cast<size_t>(kRichiesteInCoda)) {
        l.unlock();
        ScriviTutto(c.fd, kOccupata);
        return false;
      }
      // This build's request is told who answers it; an older build's
      // knows only the answer.
      if (campi.size() == 4) ScriviTutto(c.fd, Identita(*c.chiave, campi[3], aperta_));
      coda_.push_back({c.fd, {c.processo, Gettone(campi[1]), Gettone(campi[2])}});
      c.fd = -1;
      l.unlock();
      const char byte = 1;
      [[maybe_unused]] const ssize_t scritti = ::write(sveglia_[1], &byte, 1);
      return false;
    }
    estraneo(c.processo, QStringLiteral("con un testo che non è una richiesta di Quintora"));
    return false;
  }

  // On the window's thread: the requests to show the window, each answered
  // once, and only while its start still waits for the answer.
  void Servi() {
    char letti[64];
    while (::read(sveglia_[0], letti, sizeof letti) > 0) {
    }
    for (;;) {
      Pendente p;
      {
        std::lock_guard<std::mutex> l(m_);
        if (coda_.empty()) return;
        p = coda_.front();
        coda_.pop_front();
      }
      // A start that has stopped waiting for the answer (it gave up while
      // this copy was stopped, and said so to its player) has closed its
      // end: its request is not obeyed now.
      pollfd q{p.fd, POLLIN | POLLRDHUP, 0};
      if (::poll(&q, 1, 0) < 0 || (q.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
        if (!Vivo(p.richiesta.processo))
          Log::Write(QStringLiteral("App - chi ha chiesto sul canale (processo %1, dello stesso utente) non c'è più: "
                                    "finestra non portata in primo piano")
                         .arg(p.richiesta.processo));
        else
          Log::Write(QStringLiteral("App - un altro avvio (processo %1) non attende più la risposta: finestra non "
                                    "portata in primo piano")
                         .arg(p.richiesta.processo));
        ::close(p.fd);
        continue;
      }
      const bool mostrata = mostra_ && mostra_(p.richiesta);
      ScriviTutto(p.fd, mostrata ? kMostrata : kChiude);
      ::close(p.fd);
    }
  }

  std::vector<Ascolto> ascolti_;
  int ferma_[2] = {-1, -1};
  int sveglia_[2] = {-1, -1};
  std::atomic<bool> aperta_{false};
  std::mutex m_;
  std::deque<Pendente> coda_;
  std::thread thread_;
  QPointer<QSocketNotifier> notifier_;
  std::function<bool(const Richiesta&)> mostra_;
};

// ---- a start's side --------------------------------------------------------------------

// What listens on one name of the channel, as it says who it is.
struct CopiaUnica::Voce {
  enum class Tipo {
    Libero,      // nobody
    Copia,       // Quintora on this folder, of this build or a later one
    Estraneo,    // answered as no copy of this build would, or closed
    Muto,        // said nothing in time
    AltroUtente  // another user's
  };
  Tipo tipo = Tipo::Libero;
  qint64 processo = 0;
  // The copy has decided it holds the folder (not a start still deciding).
  bool aperta = false;
};

CopiaUnica::CopiaUnica(const QString& cartellaDati)
    : cartella_(QDir::cleanPath(QFileInfo(cartellaDati).absoluteFilePath()) + u'/') {}

CopiaUnica::~CopiaUnica() {
  // The lock first: a start that waits for this copy to end never finds the
  // lock held with nobody on the channel (which is what another program
  // holding it looks like).
  Lascia();
  Chiudi();
}

QString CopiaUnica::FileBlocco() const { return cartella_ + QLatin1String(kNomeBlocco); }

QString CopiaUnica::ProgrammaAltro() const {
  return altroProcesso_ > 0 ? QDir::toNativeSeparators(Eseguibile(Proc(altroProcesso_, "exe"))) : QString();
}

namespace {

// What names a data folder for one user, whatever path leads to it: its
// device and inode, once it is there; its path while it is not.
// A folder's identity, the same through every path that leads to it (a
// link, a bind mount, another mount namespace): its device and inode, and
// its birth time where the file system keeps one (a folder made anew where
// another was deleted may get its inode). Empty when it is not a folder.
QByteArray Identita(const QString& cartella) {
  struct statx st {};
  if (::statx(AT_FDCWD, QFile::encodeName(cartella).constData(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 ||
      !S_ISDIR(st.stx_mode))
    return {};
  QByteArray id = QByteArray::number(st.stx_dev_major) + '.' + QByteArray::number(st.stx_dev_minor) + '-' +
                  QByteArray::number(static_cast<qulonglong>(st.stx_ino));
  if (st.stx_mask & STATX_BTIME)
    id += '-' + QByteArray::number(static_cast<qlonglong>(st.stx_btime.tv_sec)) + '.' +
          QByteArray::number(st.stx_btime.tv_nsec);
  return id;
}

// A folder's path with its links followed (as written, made absolute, while
// it is not there).
QString Percorso(const QString& cartella) {
  QFileInfo info(cartella);
  const QString percorso = info.canonicalFilePath();
  return percorso.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : percorso;
}

// What names a data folder for one user, whatever path leads to it: its
// identity, once it is there; its path while it is not.
QByteArray IdentitaCartella(const QString& cartellaDati) {
  const QString percorso = Percorso(cartellaDati);
  const QByteArray id = Identita(percorso);
  return id.isEmpty() ? QFile::encodeName(percorso) : QByteArrayLiteral("cartella ") + id;
}

QByteArray Nome(const QByteArray& identita, int quale) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArray::number(static_cast<qulonglong>(::geteuid())) + '\n');
  h.addData(identita);
  QByteArray nome = QByteArrayLiteral("it.quintora.Quintora/") + h.result().toHex().left(40);
  if (quale > 0) nome += '/' + QByteArray::number(quale);
  return nome;
}

// A folder for the folder's own locks: this user's, and nobody else may
// write in it (made when missing).
bool CartellaDeiBlocchi(const QString& cartella) {
  const QByteArray nativa = QFile::encodeName(QDir::cleanPath(cartella));
  if (::mkdir(nativa.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat s {};
  return ::lstat(nativa.constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == ::geteuid() &&
         (s.st_mode & 022) == 0;
}

}  // namespace

QByteArray CopiaUnica::NomeCanale(const QString& cartellaDati, int quale) {
  return Nome(IdentitaCartella(cartellaDati), quale);
}

QByteArray CopiaUnica::NomeCanaleStorico(const QString& cartellaDati, int quale) {
  return Nome(QFile::encodeName(Percorso(cartellaDati)), quale);
}

QStringList CopiaUnica::FileRiserva(const QString& cartellaDati) {
  const QByteArray id = Identita(cartellaDati);
  if (id.isEmpty()) return {};
  const QString nome = QStringLiteral("cartella-") + QString::fromLatin1(id) + QStringLiteral(".lock");
  // The runtime folder (a disk in memory, never full nor read-only), and
  // the state folder, which a start without a session (no runtime folder)
  // has too.
  const QString utente = QString::number(static_cast<qulonglong>(::geteuid()));
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) runtime = QStringLiteral("/run/user/") + utente;
  const QString stato = qEnvironmentVariable("XDG_STATE_HOME");
  // (The runtime folder is the session's: never made here.)
  const std::pair<QString, bool> basi[] = {
      {runtime, false}, {stato.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : stato, true}};
  QStringList file;
  for (const auto& [base, crea] : basi) {
    if (base.isEmpty() || (!QFileInfo(base).isDir() && !(crea && QDir().mkpath(base)))) continue;
    const QString cartella = QDir::cleanPath(base) + QStringLiteral("/it.quintora.Quintora");
    if (!CartellaDeiBlocchi(cartella)) continue;
    const QString f = cartella + u'/' + nome;
    if (!file.contains(f)) file << f;
  }
  return file;
}

bool CopiaUnica::Attendi(int ms) {
  if (interrotta_) return true;
  if (interrompi_ < 0) {
    if (ms > 0) ::poll(nullptr, 0, ms);
    return false;
  }
  pollfd p{interrompi_, POLLIN, 0};
  const int pronto = ::poll(&p, 1, std::max(ms, 0));
  interrotta_ = pronto > 0 && (p.revents & POLLIN);
  return interrotta_;
}

std::vector<CopiaUnica::Voce> CopiaUnica::Sonda(const std::vector<QByteArray>& nomi, const std::vector<int>& quali,
                                                bool finoAllaCopia) {
  std::vector<Voce> voci(nomi.size());
  const QByteArray primo = nomi.front();
  struct Domanda {
    int quale = 0;
    int fd = -1;
    QByteArray sfida, letto;
    // When to connect again (a copy too busy for now, a full queue).
    QDeadlineTimer riprova{QDeadlineTimer::Forever};
  };
  std::vector<Domanda> domande;
  for (int q : quali) {
    Domanda d;
    d.quale = q;
    domande.push_back(d);
  }
  const QDeadlineTimer scadenza(kAttesaIdentitaMs);
  auto chiudi = [](Domanda& d) {
    if (d.fd >= 0) ::close(d.fd);
    d.fd = -1;
  };
  auto connetti = [&](Domanda& d) {
    d.riprova = QDeadlineTimer(QDeadlineTimer::Forever);
    d.letto.clear();
    const int fd = Collega(nomi[d.quale]);
    Voce& v = voci[d.quale];
    if (fd < 0) {
      if (errno == EAGAIN) {
        // Someone listens, and takes no connection now: who is not known.
        v.tipo = Voce::Tipo::Muto;
        v.processo = 0;
        d.riprova = QDeadlineTimer(20);
      } else {
        v.tipo = Voce::Tipo::Libero;
      }
      return;
    }
    const Capo chi = Chi(fd);
    v.processo = chi.processo;
    if (!chi.utente) {
      v.tipo = Voce::Tipo::AltroUtente;
      ::close(fd);
      return;
    }
    d.sfida = Sfida();
    v.tipo = ScriviTutto(fd, QByteArray(kChi) + '\t' + d.sfida + '\n') ? Voce::Tipo::Muto : Voce::Tipo::Estraneo;
    if (v.tipo == Voce::Tipo::Muto) d.fd = fd;
    else ::close(fd);
  };
  for (Domanda& d : domande) connetti(d);
  auto trovata = [&] {
    return finoAllaCopia &&
           std::any_of(voci.begin(), voci.end(), [](const Voce& v) { return v.tipo == Voce::Tipo::Copia; });
  };
  for (;;) {
    std::vector<pollfd> p;
    std::vector<Domanda*> chi;
    qint64 attesa = scadenza.remainingTime();
    for (Domanda& d : domande) {
      if (d.fd >= 0) {
        p.push_back({d.fd, POLLIN, 0});
        chi.push_back(&d);
      } else if (!d.riprova.isForever()) {
        attesa = std::min(attesa, d.riprova.remainingTime());
      }
    }
    const bool inAttesa = !p.empty() || std::any_of(domande.begin(), domande.end(),
                                                    [](const Domanda& d) { return !d.riprova.isForever(); });
    if (!inAttesa || trovata() || scadenza.hasExpired()) break;
    p.push_back({interrompi_, POLLIN, 0});
    const int pronto = ::poll(p.data(), p.size(), static_cast<int>(std::max<qint64>(attesa, 0)));
    if (pronto < 0 && errno != EINTR) break;
    if (pronto > 0 && interrompi_ >= 0 && (p.back().revents & POLLIN)) {
      interrotta_ = true;
      break;
    }
    for (size_t i = 0; pronto > 0 && i < chi.size(); ++i) {
      if (!p[i].revents) continue;
      Domanda& d = *chi[i];
      Voce& v = voci[d.quale];
      char pezzo[kLunghezzaRichiesta];
      const ssize_t letti = ::recv(d.fd, pezzo, sizeof pezzo, MSG_DONTWAIT);
      if (letti < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (letti > 0) d.letto.append(pezzo, letti);
      const qsizetype fine = d.letto.indexOf('\n');
      if (fine < 0 && letti > 0 && d.letto.size() < kLunghezzaRichiesta) continue;
      // Answered (or closed): who it is.
      const QList<QByteArray> campi = d.letto.left(std::max<qsizetype>(fine, 0)).split('\t');
      chiudi(d);
      if (fine >= 0 && d.letto.left(fine + 1) == kOccupata) {
        v.tipo = Voce::Tipo::Muto;
        d.riprova = QDeadlineTimer(20);
      } else if (fine >= 0 && campi.size() == 3 && campi[0] == kSono && campi[1] == ProvaDi(primo, d.sfida)) {
        v.tipo = Voce::Tipo::Copia;
        v.aperta = campi[2] == kAperta;
      } else {
        v.tipo = Voce::Tipo::Estraneo;
      }
    }
    for (Domanda& d : domande)
      if (d.fd < 0 && !d.riprova.isForever() && d.riprova.hasExpired()) connetti(d);
  }
  for (Domanda& d : domande) chiudi(d);
  return voci;
}

void CopiaUnica::Trovata(const Voce& v, const QByteArray& nome, const QByteArray& chiave, bool verificata) {
  esito_ = Esito::AltraCopia;
  const bool nuova = altroProcesso_ != v.processo || verificata_ != verificata;
  altroProcesso_ = v.processo;
  nomeAltro_ = nome;
  chiaveAltro_ = chiave;
  verificata_ = verificata;
  altraVecchia_ = v.tipo == Voce::Tipo::Estraneo;
  if (!nuova) return;
  if (verificata)
    Log::Write(QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del programma (processo %1): ")
                   .arg(altroProcesso_) +
               cartella_);
  else
    Log::Write(QStringLiteral("App - la cartella dei dati è tenuta ") + DaProcesso(altroProcesso_) +
               QStringLiteral(", che ascolta sul canale di Quintora senza dire chi è: gli si chiede di mostrare la "
                              "sua finestra: ") +
               cartella_);
}

void CopiaUnica::Chiudi() {
  ascoltatore_.reset();
  canale_ = -1;
}

bool CopiaUnica::Occupa(const std::vector<Voce>& trovate) {
  std::vector<Voce> voci = trovate;
  std::vector<Ascoltatore::Ascolto> ascolti;
  auto ascolta = [](const QByteArray& nome, int* errore) {
    socklen_t n = 0;
    const sockaddr_un a = Indirizzo(nome, &n);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      *errore = errno;
      return -1;
    }
    // Requests that come before the window's thread answers wait for it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0 && ::listen(fd, 64) == 0) return fd;
    *errore = errno;
    ::close(fd);
    return -1;
  };
  for (int q = 0; q < kCanali && canale_ < 0; ++q) {
    if (voci[q].tipo != Voce::Tipo::Libero) continue;
    int e = 0;
    if (const int fd = ascolta(nomi_[q], &e); fd >= 0) {
      ascolti.push_back({fd, nomi_[0]});
      canale_ = q;
      break;
    }
    if (e != EADDRINUSE) {
      Log::Write(QStringLiteral("App - le altre copie del programma non potranno chiedere a questa di mostrarsi: ") +
                 motivo::DelSistema(e));
      break;
    }
    // Taken since it was looked at: by a start of the same moment, which is
    // then the copy (it looked first), or by another program.
    const Voce v = Sonda(nomi_, {q}, true)[q];
    if (v.tipo == Voce::Tipo::Copia) {
      for (const Ascoltatore::Ascolto& a : ascolti) ::close(a.fd);
      Trovata(v, nomi_[q], nomi_[0], true);
      return false;
    }
    voci[q] = v;
  }
  // A name as the builds before this one named the channel, where a start
  // of such a build finds this copy.
  for (int q = 0; q < kCanali; ++q) {
    int e = 0;
    if (const int fd = ascolta(storici_[q], &e); fd >= 0) {
      ascolti.push_back({fd, storici_[0]});
      break;
    }
    if (e != EADDRINUSE) break;
  }
  if (!ascolti.empty()) {
    ascoltatore_ = std::make_unique<Ascoltatore>(std::move(ascolti));
    if (!ascoltatore_->Attivo()) {
      ascoltatore_.reset();
      canale_ = -1;
    }
  }
  // The names before this copy's, held by other programs when they were
  // looked at: one that another process holds now may be a start of the same
  // moment that found it free, which is then the copy.
  for (int q = 0; q < canale_; ++q) {
    const int fd = Collega(nomi_[q]);
    const qint64 ora = fd >= 0 ? Chi(fd).processo : 0;
    if (fd >= 0) ::close(fd);
    if (fd < 0 || ora == voci[q].processo) continue;
    const Voce v = Sonda(nomi_, {q}, true)[q];
    if (v.tipo == Voce::Tipo::Copia) {
      Chiudi();
      Trovata(v, nomi_[q], nomi_[0], true);
      return false;
    }
  }
  // What other programs hold, said once this copy knows it is the copy.
  for (int q = 0; q < kCanali; ++q) {
    const Voce& v = voci[q];
    if (v.tipo == Voce::Tipo::Libero || v.tipo == Voce::Tipo::Copia) continue;
    if (q == 0 && !ascoltatore_) canaleAltrui_ = DaProcesso(v.processo);
    estranei_.push_back({q, v.processo});
  }
  return true;
}

void CopiaUnica::DiciEstranei() {
  for (const auto& [q, processo] : std::exchange(estranei_, {}))
    Log::Write(QStringLiteral("App - il nome del canale di questa cartella (@") + QString::fromLatin1(nomi_[q]) +
               QStringLiteral(") è tenuto ") + DaProcesso(processo) +
               (ascoltatore_ ? QStringLiteral(", che non risponde come Quintora: questa copia ascolta su un altro nome")
                             : QStringLiteral(", che non risponde come Quintora: le altre copie non potranno chiedere "
                                              "a questa di mostrarsi")));
}

CopiaUnica::Prova CopiaUnica::ProvaFile(const QString& file, QString* motivo, QString* rimedio, bool* cartella,
                                        bool riserva) {
  const QByteArray percorso = QFile::encodeName(file);
  auto impossibile = [&](const QString& m, const QString& r = QString(), bool c = false) {
    *motivo = m;
    *rimedio = r;
    *cartella = c;
    return Prova::Impossibile;
  };
  const QString togli = QStringLiteral(": al prossimo avvio il programma crea il file da sé.");
  // The file's name may lead elsewhere meanwhile (a file put in its place):
  // the lock counts only on the file that has the name.
  for (int prova = 0; prova < 10; ++prova) {
    // Never a link followed, never a device or a pipe waited on; never left
    // open in a program this copy starts (its lock would outlive the copy).
    // Readable by its owner only: nobody else can open it to hold it.
    constexpr int kModo = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(percorso.constData(), O_RDWR | O_CREAT | kModo, 0600);
    bool scrivibile = fd >= 0;
    int e = errno;
    if (fd < 0 && (e == EACCES || e == EPERM || e == EROFS)) {
      // A file that can only be read (a read-only disk, no permission to
      // write it) is locked all the same: a lock needs no writing.
      fd = ::open(percorso.constData(), O_RDONLY | kModo);
      if (fd < 0 && errno != ENOENT) e = errno;
    }
    if (fd < 0) {
      struct stat st {};
      const bool esiste = ::lstat(percorso.constData(), &st) == 0;
      // One that cannot even be read (another user's): who holds it, as the
      // system lists it.
      if (esiste && S_ISREG(st.st_mode) && (e == EACCES || e == EPERM)) {
        if (const qint64 p = TitolareNellElenco(st); p > 0) {
          processoTitolare_ = p;
          return Prova::Tenuto;
        }
      }
      switch (e) {
        case EISDIR:
          return impossibile(QStringLiteral("al suo posto c'è una cartella"),
                             QStringLiteral("Togli o rinomina quella cartella") + togli);
        case ELOOP:
          return impossibile(QStringLiteral("è un collegamento simbolico, che il programma non segue"),
                             QStringLiteral("Togli quel collegamento") + togli);
        case EACCES:
        case EPERM:
          if (esiste)
            return impossibile(QStringLiteral("non c'è il permesso di leggerlo"),
                               QStringLiteral("Togli quel file, o dai il permesso di leggerlo: al prossimo avvio il "
                                              "programma lo usa di nuovo."));
          return impossibile(QStringLiteral("non si può creare: non c'è il permesso di scrivere nella cartella dei "
                                            "dati"),
                             QStringLiteral("Dai il permesso di scrivere nella cartella dei dati."), true);
        case ENOENT:
        case ENOTDIR:
          // The data folder is not there (it could not be made): said with
          // it.
          return impossibile(QStringLiteral("non si può creare: la cartella dei dati non c'è"),
                             QStringLiteral("Fai in modo che la cartella dei dati si possa creare: al prossimo avvio "
                                            "il programma crea il file da sé."),
                             true);
        case EROFS:
          return impossibile(QStringLiteral("la cartella dei dati è su un disco montato in sola lettura"),
                             QStringLiteral("Rendi di nuovo scrivibile quel disco: al prossimo avvio il programma ") +
                                 (esiste ? QStringLiteral("usa di nuovo il file.")
                                         : QStringLiteral("crea il file da sé.")),
                             true);
        case ENOSPC:
        case EDQUOT:
          return impossibile(QStringLiteral("non si può creare: ") +
                                 (e == ENOSPC ? motivo::SpazioEsaurito(file) : motivo::DelSistema(e)),
                             motivo::SenzaInode(file)
                                 ? QStringLiteral("Togli dal disco i file che non servono: al prossimo avvio il "
                                                  "programma crea il file da sé.")
                                 : QStringLiteral("Libera spazio sul disco: al prossimo avvio il programma crea il "
                                                  "file da sé."),
                             true);
        default:
          return impossibile(QStringLiteral("non si apre (") + motivo::DelSistema(e) + u')');
      }
    }
    struct stat suo {};
    if (::fstat(fd, &suo) != 0 || !S_ISREG(suo.st_mode)) {
      ::close(fd);
      return impossibile(QStringLiteral("non è un file ordinario"), QStringLiteral("Togli quel file") + togli);
    }
    int r = -1;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    e = errno;
    if (r != 0 && e == EWOULDBLOCK) {
      // Who holds it, as the system says: never the number in the file.
      processoTitolare_ = TitolareDelBlocco(fd, suo, titolarePrecedente_);
      if (processoTitolare_ > 0) titolarePrecedente_ = processoTitolare_;
      ::close(fd);
      return Prova::Tenuto;
    }
    if (r != 0) {
      ::close(fd);
      if (e == ENOLCK || e == EINVAL || e == EOPNOTSUPP)
        return impossibile(
            QStringLiteral("il sistema non offre blocchi dei file in quella cartella (una cartella di rete, forse)"),
            QStringLiteral("Un nuovo avvio su questo computer trova lo stesso questa copia: non c'è nulla da fare."));
      return impossibile(QStringLiteral("non si può bloccare (") + motivo::DelSistema(e) + u')');
    }
    // Locked: still the file that has the name? (Another put in its place
    // between the opening and the lock is tried again.)
    struct stat nome {};
    if (::lstat(percorso.constData(), &nome) == 0 && nome.st_dev == suo.st_dev && nome.st_ino == suo.st_ino) {
      blocchi_.push_back({fd, scrivibile, riserva ? percorso : QByteArray()});
      return Prova::Preso;
    }
    ::close(fd);
  }
  return impossibile(QStringLiteral("cambia di continuo"));
}

CopiaUnica::Prova CopiaUnica::ProvaBlocchi() {
  Lascia();
  perLaCartella_ = false;
  motivo_.clear();
  rimedio_.clear();
  riserva_.clear();
  fileTenuto_.clear();
  processoTitolare_ = 0;
  // The folder's own locks elsewhere first: a start that finds one held
  // has touched nothing in the data folder.
  const QStringList riserve = FileRiserva(cartella_);
  QStringList prese;
  for (const QString& f : riserve) {
    QString m, r;
    bool c = false;
    switch (ProvaFile(f, &m, &r, &c, true)) {
      case Prova::Preso:
        prese << f;
        break;
      case Prova::Tenuto: {
        Lascia();
        fileTenuto_ = f;
        // The player knows the folder's own file: named when it is held
        // too (looked at without making it, nor writing it).
        const int fd = ::open(QFile::encodeName(FileBlocco()).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
          if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) fileTenuto_ = FileBlocco();
        }
        if (fd >= 0) ::close(fd);
        return Prova::Tenuto;
      }
      case Prova::Impossibile:
        Log::Write(QStringLiteral("App - blocco della cartella dei dati in ") + f + QStringLiteral(" non usato (") + m +
                   u')');
        break;
    }
  }
  switch (ProvaFile(FileBlocco(), &motivo_, &rimedio_, &perLaCartella_)) {
    case Prova::Preso:
      return Prova::Preso;
    case Prova::Tenuto:
      Lascia();
      fileTenuto_ = FileBlocco();
      return Prova::Tenuto;
    case Prova::Impossibile:
      break;
  }
  if (prese.isEmpty()) return Prova::Impossibile;
  riserva_ = prese.first();
  return Prova::Preso;
}

void CopiaUnica::Tieni() {
  const QByteArray testo = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  for (const Bloccato& b : blocchi_) {
    struct stat st {};
    const bool visto = ::fstat(b.fd, &st) == 0;
    // A lock file an earlier build made for everyone to read: now its
    // owner's alone.
    if (visto && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(b.fd, st.st_mode & 0700);
    if (!b.scrivibile) continue;
    const qint64 prima = ProcessoNelFile(b.fd);
    if (prima > 0 && prima != ::getpid()) {
      // What the file says is only what whoever wrote it wrote: the lock was
      // free, whatever it names.
      if (Vivo(prima))
        Log::Write(QStringLiteral("App - blocco della cartella dei dati libero, ripreso; il file nominava il "
                                  "processo %1, che è in vita ma non lo teneva")
                       .arg(prima));
      else
        Log::Write(QStringLiteral("App - blocco della cartella dei dati lasciato da una copia finita senza chiudersi "
                                  "(processo %1, non più in vita): ripreso")
                       .arg(prima));
    }
    // This copy's number, for whoever looks at the file; the lock holds
    // whether it is written or not. A large file left there is cut only as
    // this copy ends: freeing its space would hold the start.
    const bool piccolo = visto && st.st_size <= 4096;
    if (::pwrite(b.fd, testo.constData(), static_cast<size_t>(testo.size()), 0) != testo.size() ||
        (piccolo && ::ftruncate(b.fd, testo.size()) != 0))
      Log::Write(QStringLiteral("App - numero del processo non scritto nel file di blocco (") +
                 motivo::DelSistema(errno) + QStringLiteral(")"));
  }
  esito_ = Esito::Prima;
  altroProcesso_ = 0;
  verificata_ = false;
  if (!riserva_.isEmpty())
    Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
               QStringLiteral("): ") + FileBlocco() + QStringLiteral("; la cartella è tenuta con il blocco ") +
               riserva_);
}

void CopiaUnica::Lascia() {
  for (const Bloccato& b : std::exchange(blocchi_, {})) {
    if (!b.riserva.isEmpty()) {
      // The folder's own lock elsewhere goes with its holder: taken away
      // while it is still held, and only while its name is still this file
      // (a start that opened it meanwhile finds, once it has the lock, that
      // the name is no longer its file, and tries again).
      struct stat suo {}, nome {};
      if (::fstat(b.fd, &suo) == 0 && ::lstat(b.riserva.constData(), &nome) == 0 && suo.st_dev == nome.st_dev &&
          suo.st_ino == nome.st_ino)
        ::unlink(b.riserva.constData());
    } else if (b.scrivibile) {
      [[maybe_unused]] const int vuotato = ::ftruncate(b.fd, 0);
    }
    ::close(b.fd);
  }
}

void CopiaUnica::SenzaBlocco() {
  esito_ = Esito::SenzaBlocco;
  altroProcesso_ = 0;
  verificata_ = false;
  Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
             QStringLiteral("), e nessun altro blocco della cartella si può tenere: il programma va avanti senza: ") +
             FileBlocco());
}

void CopiaUnica::InUsoDa(qint64 processo, const QString& stato) {
  esito_ = Esito::InUso;
  altroProcesso_ = processo;
  perLaCartella_ = false;
  fuoriVista_ = processo <= 0;
  if (fileTenuto_.isEmpty()) fileTenuto_ = FileBlocco();
  if (processo > 0) {
    motivo_ = DaProcesso(processo) + stato;
    rimedio_ = QStringLiteral("Se quel programma è Quintora, passa alla sua finestra o chiudila; altrimenti chiudi "
                              "quel programma. Poi avvia di nuovo Quintora.");
  } else if (DiscoCondiviso(cartella_)) {
    motivo_ = QStringLiteral("da un programma che da qui non si vede: la cartella è su un disco in rete, e può "
                             "essere un programma di un altro computer che la usa, o di questo, avviato in un "
                             "ambiente separato da questo");
    rimedio_ = QStringLiteral("Chiudi quel programma dove è aperto (Quintora, forse, su un altro computer che usa "
                              "questa cartella) e avvia di nuovo Quintora. Se il computer che lo teneva si è spento "
                              "senza chiuderlo, il disco in rete lascia il file da sé dopo qualche minuto.");
  } else {
    motivo_ = QStringLiteral("da un programma che da qui non si vede: la cartella è su un disco di questo computer, "
                             "quindi è un programma di questo computer, avviato in un ambiente separato da questo "
                             "(un contenitore, o un altro spazio dei processi)");
    rimedio_ = QStringLiteral("Chiudi quel programma nell'ambiente in cui è aperto (Quintora, forse) e avvia di nuovo "
                              "Quintora.");
  }
  Log::Write(QStringLiteral("App - il file di blocco della cartella dei dati (") + fileTenuto_ +
             QStringLiteral(") è tenuto ") + motivo_ + QStringLiteral(": questo avvio finisce"));
}

CopiaUnica::Esito CopiaUnica::Prendi() {
  if (std::exchange(preso_, true)) return esito_;
  QDir().mkpath(cartella_);
  nomi_.clear();
  storici_.clear();
  for (int q = 0; q < kCanali; ++q) {
    nomi_.push_back(NomeCanale(cartella_, q));
    storici_.push_back(NomeCanaleStorico(cartella_, q));
  }
  return Decidi();
}

CopiaUnica::Esito CopiaUnica::Decidi() {
  const bool eraAltra = esito_ == Esito::AltraCopia;
  Chiudi();
  Lascia();
  canaleAltrui_.clear();
  estranei_.clear();
  motivo_.clear();
  rimedio_.clear();
  riserva_.clear();
  fileTenuto_.clear();
  perLaCartella_ = false;
  fuoriVista_ = false;
  std::vector<int> tutti(kCanali);
  for (int q = 0; q < kCanali; ++q) tutti[q] = q;
  // The copy, wherever it listens, says who it is: it is asked.
  std::vector<Voce> voci = Sonda(nomi_, tutti, true);
  for (int q = 0; q < kCanali; ++q) {
    if (voci[q].tipo != Voce::Tipo::Copia) continue;
    Trovata(voci[q], nomi_[q], nomi_[0], true);
    return esito_;
  }
  if (interrotta_) {
    esito_ = Esito::AltraCopia;
    return esito_;
  }
  // None: this start takes a name of the channel (the first free one), then
  // the lock.
  if (!Occupa(voci)) return esito_;
  auto diventa = [this, eraAltra](Esito e) {
    esito_ = e;
    if (eraAltra && (e == Esito::Prima || e == Esito::SenzaBlocco))
      Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"));
    if (e == Esito::Prima || e == Esito::SenzaBlocco) {
      if (ascoltatore_) ascoltatore_->Aperta();
      DiciEstranei();
    }
    return e;
  };
  const QDeadlineTimer scadenza(kAttesaAscoltoMs);
  for (;;) {
    switch (ProvaBlocchi()) {
      case Prova::Preso:
        Tieni();
        return diventa(Esito::Prima);
      case Prova::Impossibile:
        SenzaBlocco();
        return diventa(Esito::SenzaBlocco);
      case Prova::Tenuto:
        break;
    }
    const qint64 p = processoTitolare_;
    if (p > 0) {
      // The holder, on the channel, not answering as a copy of this build
      // does (an older build, a copy stopped): asked all the same.
      for (int q = 0; q < kCanali; ++q) {
        if (voci[q].processo != p || (voci[q].tipo != Voce::Tipo::Estraneo && voci[q].tipo != Voce::Tipo::Muto))
          continue;
        Chiudi();
        Trovata(voci[q], nomi_[q], nomi_[0], false);
        return esito_;
      }
      // A copy of this build listens before it takes the lock: one that took
      // it since the channel was looked at is there now.
      std::vector<int> liberi;
      for (int q = 0; q < kCanali; ++q)
        if (voci[q].tipo == Voce::Tipo::Libero && q != canale_) liberi.push_back(q);
      const std::vector<Voce> ora = Sonda(nomi_, liberi, true);
      for (int q : liberi) {
        if (ora[q].tipo == Voce::Tipo::Libero || ora[q].processo != p) continue;
        Chiudi();
        Trovata(ora[q], nomi_[q], nomi_[0], ora[q].tipo == Voce::Tipo::Copia);
        return esito_;
      }
      // A copy of a build before this one, on the channel's names as those
      // builds made them from the folder's path (not where this start
      // listens: it would answer itself).
      Chiudi();
      const std::vector<Voce> vecchie = Sonda(storici_, tutti, true);
      for (int q = 0; q < kCanali; ++q) {
        if (vecchie[q].processo != p || vecchie[q].tipo == Voce::Tipo::Libero ||
            vecchie[q].tipo == Voce::Tipo::AltroUtente)
          continue;
        Trovata(vecchie[q], storici_[q], storici_[0], vecchie[q].tipo == Voce::Tipo::Copia);
        return esito_;
      }
      // A name that takes no connection now (a copy stopped, its queue
      // full): it may be the holder's.
      for (int q = 0; q < kCanali; ++q) {
        if (voci[q].tipo != Voce::Tipo::Muto || voci[q].processo != 0) continue;
        Voce v = voci[q];
        v.processo = p;
        Trovata(v, nomi_[q], nomi_[0], false);
        return esito_;
      }
      // Nowhere on the channel (in another network namespace, another
      // user's, one that could take no name of it): the folder is in use
      // all the same.
      InUsoDa(p, !canaleAltrui_.isEmpty()
                     ? QStringLiteral(", a cui non si è potuto chiedere chi è: il canale con cui Quintora porta in "
                                      "primo piano la sua finestra è occupato ") +
                           canaleAltrui_
                     : QStringLiteral(", che non si fa trovare sul canale con cui Quintora porta in primo piano la "
                                      "sua finestra"));
      return diventa(Esito::InUso);
    }
    // Held by no process this one sees: one ending (a copy killed a moment
    // ago lets it go as it ends), or one out of sight. (Looking costs a look
    // at every process's files: a few times a second.)
    if (scadenza.hasExpired()) break;
    if (Attendi(4 * kPassoMs)) {
      Chiudi();
      esito_ = Esito::AltraCopia;
      return esito_;
    }
  }
  Chiudi();
  InUsoDa(0, QString());
  return diventa(Esito::InUso);
}

bool CopiaUnica::Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
  if (!ascoltatore_ || esito_ == Esito::AltraCopia || esito_ == Esito::InUso) return false;
  return ascoltatore_->Consegna(owner, std::move(mostra));
}

CopiaUnica::Risposta CopiaUnica::ChiediDiMostrarsi(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  const QByteArray lanciatore =
      Gettone(qgetenv("DESKTOP_STARTUP_ID")) + '\t' + Gettone(qgetenv("XDG_ACTIVATION_TOKEN"));
  // What the process asked has become: the folder this start's (it has
  // gone), or held by something that cannot be asked.
  auto altrimenti = [this]() -> std::optional<Risposta> {
    if (interrotta_) return Risposta::Interrotta;
    switch (esito_) {
      case Esito::Prima: return Risposta::Libera;
      case Esito::SenzaBlocco: return Risposta::NonUnaCopia;
      case Esito::InUso: return Risposta::InUso;
      case Esito::AltraCopia: return std::nullopt;
    }
    return std::nullopt;
  };
  // No answer: the holder said as it is.
  auto nessuna = [this] {
    if (!verificata_)
      InUsoDa(altroProcesso_, QStringLiteral(", che non ha risposto alla richiesta di mostrare la sua finestra"));
    return Risposta::Nessuna;
  };
  for (;;) {
    if (const std::optional<Risposta> r = altrimenti()) return *r;
    const int fd = Collega(nomeAltro_);
    const Capo chi = fd >= 0 ? Chi(fd) : Capo{};
    if (fd < 0 || !chi.utente || chi.processo != altroProcesso_) {
      // Gone from where it listened: who holds the folder now.
      if (fd >= 0) ::close(fd);
      if (scadenza.hasExpired()) return nessuna();
      if (Attendi(kPassoMs)) return Risposta::Interrotta;
      Decidi();
      continue;
    }
    const QByteArray sfida = Sfida();
    const QByteArray richiesta = QByteArray(kMostra) + '\t' + lanciatore +
                                 (altraVecchia_ ? QByteArray("\n") : '\t' + sfida + '\n');
    bool chiusa = !ScriviTutto(fd, richiesta);
    // Told to ask again in a moment (too many starts at once).
    bool occupata = false;
    // It said who it is (this build's request), or is asked as an older
    // build asks (its answer alone).
    bool identita = false;
    bool conosciuta = altraVecchia_;
    QByteArray letto;
    std::optional<Risposta> risposta;
    while (!chiusa && !risposta && !scadenza.hasExpired()) {
      pollfd p[2] = {{fd, POLLIN, 0}, {interrompi_, POLLIN, 0}};
      const int pronto = ::poll(p, 2, static_cast<int>(std::min<qint64>(scadenza.remainingTime(), kPassoMs)));
      if (pronto < 0 && errno == EINTR) continue;
      if (pronto > 0 && (p[1].revents & POLLIN)) {
        interrotta_ = true;
        risposta = Risposta::Interrotta;
        break;
      }
      if (pronto <= 0 || !p[0].revents) {
        // No answer yet: the process may have ended meanwhile (stopped,
        // then killed), its folder free.
        if (altroProcesso_ > 0 && !Vivo(altroProcesso_)) chiusa = true;
        continue;
      }
      char pezzo[kLunghezzaRichiesta];
      const ssize_t letti = ::recv(fd, pezzo, sizeof pezzo, MSG_DONTWAIT);
      if (letti < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (letti <= 0) {
        chiusa = true;
        break;
      }
      letto.append(pezzo, letti);
      for (qsizetype fine = letto.indexOf('\n'); fine >= 0 && !risposta; fine = letto.indexOf('\n')) {
        const QByteArray riga = letto.left(fine + 1);
        letto.remove(0, fine + 1);
        const QList<QByteArray> campi = riga.chopped(1).split('\t');
        if (!conosciuta && campi.size() == 3 && campi[0] == kSono && campi[1] == ProvaDi(chiaveAltro_, sfida)) {
          conosciuta = identita = true;
          if (!verificata_) {
            verificata_ = true;
            Log::Write(QStringLiteral("App - il processo %1, che tiene la cartella dei dati, è un'altra copia del "
                                      "programma")
                           .arg(altroProcesso_));
          }
        } else if (riga == kOccupata) {
          chiusa = occupata = true;
        } else if (conosciuta && riga == kMostrata) {
          risposta = Risposta::Mostrata;
        } else if (conosciuta && riga == kChiude) {
          risposta = Risposta::InChiusura;
        } else {
          // Not what a copy of this build answers.
          chiusa = true;
          identita = false;
          break;
        }
      }
      if (letto.size() >= kLunghezzaRichiesta) chiusa = true;
    }
    ::close(fd);
    if (risposta) return *risposta;
    if (!chiusa) return nessuna();
    // Closed without its answer. The process that holds the folder, still
    // there, and not understanding this build's request: asked as an older
    // build asks; not understanding that either, it cannot be asked.
    const bool viva = altroProcesso_ <= 0 || Vivo(altroProcesso_);
    if (!identita && !occupata && viva) {
      if (!altraVecchia_) {
        altraVecchia_ = true;
        continue;
      }
      InUsoDa(altroProcesso_,
              QStringLiteral(", che sul canale di Quintora non ha capito la richiesta di mostrare la sua finestra"));
      return Risposta::NonCapisce;
    }
    // Ended, or too busy for now: asked again in a moment, once it is seen
    // who holds the folder.
    if (Attendi(kPassoMs)) return Risposta::Interrotta;
    if (scadenza.hasExpired()) return nessuna();
    if (!viva) Decidi();
  }
}

bool CopiaUnica::AttendiEPrendi(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  while (esito_ == Esito::AltraCopia) {
    if (scadenza.hasExpired() || Attendi(kPassoMs)) return false;
    Decidi();
  }
  return esito_ == Esito::Prima || esito_ == Esito::SenzaBlocco;
}
