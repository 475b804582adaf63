#include "CopiaUnica.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Another process as the player reads it after "tenuto da ": the program it
// runs, when this user may see it.
QString Descrivi(qint64 processo) {
  if (processo <= 0) return QStringLiteral("un altro programma");
  const qint64 utente = UtenteDi(processo);
  if (utente >= 0 && utente != static_cast<qint64>(::geteuid()))
    return QStringLiteral("un programma di un altro utente (processo %1)").arg(processo);
  const QString programma = Eseguibile(Proc(processo, "exe"));
  if (programma.isEmpty()) return QStringLiteral("un altro programma (processo %1)").arg(processo);
  return QStringLiteral("un altro programma (processo %1: %2)").arg(processo).arg(QDir::toNativeSeparators(programma));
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

// Whether a process holds the lock of the system on the file that `st`
// describes (`montaggio`: the mount the file was opened through, as
// /proc/<pid>/fdinfo names it; -1 unknown): one of its open files is that
// file, and the system lists the lock among that open file's. Never the
// device numbers of /proc/locks, which overlayfs and btrfs write otherwise
// than fstat says. Nothing is asked of the file's own disk (a network folder
// that does not answer would hold the start). Unknown when its files cannot
// be seen (another user's, say).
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
Tiene TieneIlBlocco(qint64 processo, const struct stat& st, qint64 montaggio) {
  const QByteArray fd = Proc(processo, "fd");
  DIR* d = ::opendir(fd.constData());
  if (!d) return errno == EACCES || errno == EPERM ? Tiene::NonSiSa : Tiene::No;
  Tiene esito = Tiene::No;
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
    if (ok1 && ok2 && montaggio >= 0) {
      stesso = inode == st.st_ino && mnt == montaggio;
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

// The mount that this process's open file `fd` was opened through (-1 when
// the system does not say).
qint64 MontaggioDi(int fd) {
  bool ok = false;
  const qint64 m =
      CampoFdinfo(LeggiProc(QByteArrayLiteral("/proc/self/fdinfo/") + QByteArray::number(fd), kMassimoFdinfo),
                  "mnt_id")
          .toLongLong(&ok);
  return ok ? m : -1;
}

// The process that holds the lock of the system (flock) on the file open as
// `fd` (described by `st`), as this computer sees it: first the one the
// system lists for it in /proc/locks, then any process whose open file holds
// it (a file system that /proc/locks names with other device numbers, a lock
// left to a process its taker started); `primo` is looked at first (the
// holder found the last time). 0 when no process of this computer is seen
// holding it: it is held from another computer (a network folder), or by a
// process this one cannot see.
qint64 TitolareDelBlocco(int fd, const struct stat& st, qint64 primo) {
  const qint64 montaggio = MontaggioDi(fd);
  if (primo > 0 && TieneIlBlocco(primo, st, montaggio) == Tiene::Si) return primo;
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
  for (qint64 p : esatti) {
    const Tiene t = TieneIlBlocco(p, st, montaggio);
    // One whose files cannot be seen (another user's) is believed on the
    // system's word, while it lives.
    if (t == Tiene::Si || (t == Tiene::NonSiSa && Vivo(p))) return p;
  }
  for (qint64 p : perInode) {
    const Tiene t = TieneIlBlocco(p, st, montaggio);
    if (t == Tiene::Si || (t == Tiene::NonSiSa && Vivo(p))) return p;
  }
  // Every process this one may see.
  DIR* d = ::opendir("/proc");
  if (!d) return 0;
  qint64 trovato = 0;
  while (const dirent* e = ::readdir(d)) {
    bool ok = false;
    const qint64 p = QByteArray(e->d_name).toLongLong(&ok);
    if (!ok || p <= 0 || esatti.contains(p) || perInode.contains(p)) continue;
    if (TieneIlBlocco(p, st, montaggio) == Tiene::Si) {
      trovato = p;
      break;
    }
  }
  ::closedir(d);
  return trovato;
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

// Listens on the channel's name the copy took, on a thread of its own: every
// start that asks is told at once who listens (so that a copy whose window
// is busy, or still being made, is known all the same), and a request to
// show the window is handed to the window's thread (Ascolta), which answers
// it. Only this user's starts are answered; a text that is no request is
// closed without an answer.
class CopiaUnica::Ascoltatore {
 public:
  Ascoltatore(int ascolto, QByteArray canale) : ascolto_(ascolto), canale_(std::move(canale)) {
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
    for (int fd : {ascolto_, ferma_[0], ferma_[1], sveglia_[0], sveglia_[1]})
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
      Log::Write(QStringLiteral("App - richiesta sul canale da ") + Descrivi(processo) + QStringLiteral(", ") + cosa +
                 QStringLiteral(": chiusa senza risposta"));
    };
    for (;;) {
      std::vector<pollfd> p{{ferma_[0], POLLIN, 0}, {ascolto_, POLLIN, 0}};
      qint64 attesa = -1;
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
        const bool leggibile = pronto > 0 && p[i + 2].revents;
        if (leggibile ? Leggi(c, estraneo) : !c.scadenza.hasExpired()) {
          restano.push_back(c);
        } else if (c.fd >= 0) {
          ::close(c.fd);
        }
      }
      aperti = std::move(restano);
      if (pronto <= 0 || !p[1].revents) continue;
      for (int k = 0; k < 64; ++k) {
        const int fd = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        const Capo chi = Chi(fd);
        if (!chi.utente) {
          estraneo(chi.processo, QStringLiteral("che non è di questo utente"));
          ::close(fd);
          continue;
        }
        // What came with the connection is read at once: only one whose
        // request is still to come waits, so many at a time.
        Collegamento c{fd, chi.processo, {}, QDeadlineTimer(kAttesaRichiestaMs)};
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
      ScriviTutto(c.fd, Identita(canale_, campi[1], aperta_));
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
      if (campi.size() == 4) ScriviTutto(c.fd, Identita(canale_, campi[3], aperta_));
      coda_.push_back({c.fd, {c.processo, Gettone(campi[1]), Gettone(campi[2])}});
      c.fd = -1;
      l.unlock();
      const char byte = 1;
      [[maybe_unused]] const ssize_t scritti = ::write(sveglia_[1], &byte, 1);
      return false;
    }
    estraneo(c.processo, QStringLiteral("che non è un avvio di Quintora"));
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

  int ascolto_;
  QByteArray canale_;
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

QByteArray CopiaUnica::NomeCanale(const QString& cartellaDati, int quale) {
  QFileInfo info(cartellaDati);
  QString percorso = info.canonicalFilePath();
  if (percorso.isEmpty()) percorso = QDir::cleanPath(info.absoluteFilePath());
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArray::number(static_cast<qulonglong>(::geteuid())) + '\n');
  h.addData(QFile::encodeName(percorso));
  QByteArray nome = QByteArrayLiteral("it.quintora.Quintora/") + h.result().toHex().left(40);
  if (quale > 0) nome += '/' + QByteArray::number(quale);
  return nome;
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

std::vector<CopiaUnica::Voce> CopiaUnica::Sonda(const std::vector<int>& quali, bool finoAllaCopia) {
  std::vector<Voce> voci(kCanali);
  const QByteArray primo = NomeCanale(cartella_);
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
    const int fd = Collega(NomeCanale(cartella_, d.quale));
    Voce& v = voci[d.quale];
    if (fd < 0) {
      if (errno == EAGAIN) {
        v.tipo = Voce::Tipo::Muto;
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

void CopiaUnica::Trovata(const Voce& v, int quale) {
  esito_ = Esito::AltraCopia;
  const bool nuova = altroProcesso_ != v.processo;
  altroProcesso_ = v.processo;
  canaleAltro_ = quale;
  altraVecchia_ = v.tipo == Voce::Tipo::Estraneo;
  if (nuova)
    Log::Write(QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del programma (processo %1): ")
                   .arg(altroProcesso_) +
               cartella_);
}

void CopiaUnica::Chiudi() {
  ascoltatore_.reset();
  canale_ = -1;
}

bool CopiaUnica::Occupa(const std::vector<Voce>& trovate) {
  std::vector<Voce> voci = trovate;
  for (int q = 0; q < kCanali && canale_ < 0; ++q) {
    if (voci[q].tipo != Voce::Tipo::Libero) continue;
    const QByteArray nome = NomeCanale(cartella_, q);
    socklen_t n = 0;
    const sockaddr_un a = Indirizzo(nome, &n);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    // Requests that come before the window's thread answers wait for it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0 && ::listen(fd, 64) == 0) {
      ascoltatore_ = std::make_unique<Ascoltatore>(fd, NomeCanale(cartella_));
      if (!ascoltatore_->Attivo()) {
        ascoltatore_.reset();
        break;
      }
      canale_ = q;
      break;
    }
    const int e = errno;
    ::close(fd);
    if (e != EADDRINUSE) {
      Log::Write(QStringLiteral("App - le altre copie del programma non potranno chiedere a questa di mostrarsi: ") +
                 motivo::DelSistema(e));
      break;
    }
    // Taken since it was looked at: by a start of the same moment, which is
    // then the copy (it looked first), or by another program.
    const Voce v = Sonda({q}, true)[q];
    if (v.tipo == Voce::Tipo::Copia) {
      Trovata(v, q);
      return false;
    }
    voci[q] = v;
  }
  // The names before this copy's, held by other programs when they were
  // looked at: one that another process holds now may be a start of the same
  // moment that found it free, which is then the copy.
  for (int q = 0; q < canale_; ++q) {
    const int fd = Collega(NomeCanale(cartella_, q));
    const qint64 ora = fd >= 0 ? Chi(fd).processo : 0;
    if (fd >= 0) ::close(fd);
    if (fd < 0 || ora == voci[q].processo) continue;
    const Voce v = Sonda({q}, true)[q];
    if (v.tipo == Voce::Tipo::Copia) {
      Chiudi();
      Trovata(v, q);
      return false;
    }
  }
  // What other programs hold, said once this copy knows it is the copy.
  for (int q = 0; q < kCanali; ++q) {
    const Voce& v = voci[q];
    if (v.tipo == Voce::Tipo::Libero || v.tipo == Voce::Tipo::Copia) continue;
    if (q == 0 && canale_ < 0) canaleAltrui_ = Descrivi(v.processo);
    estranei_.push_back({q, v.processo});
  }
  return true;
}

void CopiaUnica::DiciEstranei() {
  for (const auto& [q, processo] : std::exchange(estranei_, {}))
    Log::Write(QStringLiteral("App - il nome del canale di questa cartella (@") +
               QString::fromLatin1(NomeCanale(cartella_, q)) + QStringLiteral(") è di ") + Descrivi(processo) +
               (canale_ >= 0 ? QStringLiteral(", che non è Quintora: questa copia ascolta su un altro nome")
                             : QStringLiteral(", che non è Quintora: le altre copie non potranno chiedere a questa "
                                              "di mostrarsi")));
}

CopiaUnica::Prova CopiaUnica::ProvaBlocco() {
  const QByteArray percorso = QFile::encodeName(FileBlocco());
  perLaCartella_ = false;
  auto impossibile = [this](const QString& motivo, const QString& rimedio = QString(), bool cartella = false) {
    motivo_ = motivo;
    rimedio_ = rimedio;
    perLaCartella_ = cartella;
    return Prova::Impossibile;
  };
  const QString togli = QStringLiteral(": al prossimo avvio il programma crea il file da sé.");
  // The file's name may lead elsewhere meanwhile (a file put in its place):
  // the lock counts only on the file that has the name.
  for (int prova = 0; prova < 10; ++prova) {
    // Never a link followed, never a device or a pipe waited on; never left
    // open in a program this copy starts (its lock would outlive the copy).
    const int fd = ::open(percorso.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                          0644);
    if (fd < 0) {
      const int e = errno;
      const bool esiste = QFileInfo::exists(FileBlocco()) || QFileInfo(FileBlocco()).isSymLink();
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
            return impossibile(QStringLiteral("non c'è il permesso di scriverlo"),
                               QStringLiteral("Togli quel file, o dai il permesso di scriverlo: al prossimo avvio il "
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
                                 (e == ENOSPC ? motivo::SpazioEsaurito(FileBlocco()) : motivo::DelSistema(e)),
                             QStringLiteral("Libera spazio sul disco: al prossimo avvio il programma crea il file da "
                                            "sé."),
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
    const int e = errno;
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
            QStringLiteral("Un nuovo avvio trova lo stesso questa copia, attraverso il suo canale: non c'è nulla da "
                           "fare."));
      return impossibile(QStringLiteral("non si può bloccare (") + motivo::DelSistema(e) + u')');
    }
    // Locked: still the file that has the name? (Another put in its place
    // between the opening and the lock is tried again.)
    struct stat nome {};
    if (::lstat(percorso.constData(), &nome) == 0 && nome.st_dev == suo.st_dev && nome.st_ino == suo.st_ino) {
      fd_ = fd;
      processoTitolare_ = 0;
      return Prova::Preso;
    }
    ::close(fd);
  }
  return impossibile(QStringLiteral("cambia di continuo"));
}

void CopiaUnica::Tieni() {
  const qint64 prima = ProcessoNelFile(fd_);
  if (prima > 0 && prima != ::getpid()) {
    // What the file says is only what whoever wrote it wrote: the lock was
    // free, whatever it names.
    if (Vivo(prima))
      Log::Write(QStringLiteral("App - blocco della cartella dei dati libero, ripreso; il file nominava il processo "
                                "%1, che è in vita ma non lo teneva")
                     .arg(prima));
    else
      Log::Write(QStringLiteral("App - blocco della cartella dei dati lasciato da una copia finita senza chiudersi "
                                "(processo %1, non più in vita): ripreso")
                     .arg(prima));
  }
  // This copy's number, for whoever looks at the file; the lock holds
  // whether it is written or not. A large file left there is cut only as
  // this copy ends: freeing its space would hold the start.
  const QByteArray testo = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  struct stat st {};
  const bool piccolo = ::fstat(fd_, &st) == 0 && st.st_size <= 4096;
  if (::pwrite(fd_, testo.constData(), static_cast<size_t>(testo.size()), 0) != testo.size() ||
      (piccolo && ::ftruncate(fd_, testo.size()) != 0))
    Log::Write(QStringLiteral("App - numero del processo non scritto nel file di blocco (") +
               motivo::DelSistema(errno) + QStringLiteral("): ") + FileBlocco());
  esito_ = Esito::Prima;
  altroProcesso_ = 0;
  motivo_.clear();
  rimedio_.clear();
  perLaCartella_ = false;
}

void CopiaUnica::Lascia() {
  if (fd_ < 0) return;
  [[maybe_unused]] const int vuotato = ::ftruncate(fd_, 0);
  ::close(fd_);
  fd_ = -1;
}

void CopiaUnica::SenzaBlocco() {
  esito_ = Esito::SenzaBlocco;
  altroProcesso_ = 0;
  Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
             QStringLiteral("), il programma va avanti senza: ") + FileBlocco());
}

CopiaUnica::Esito CopiaUnica::Prendi() {
  if (std::exchange(preso_, true)) return esito_;
  QDir().mkpath(cartella_);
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
  perLaCartella_ = false;
  std::vector<int> tutti(kCanali);
  for (int q = 0; q < kCanali; ++q) tutti[q] = q;
  // The copy, wherever it listens, says who it is: it is asked.
  std::vector<Voce> voci = Sonda(tutti, true);
  auto copia = [&voci]() -> int {
    for (int q = 0; q < kCanali; ++q)
      if (voci[q].tipo == Voce::Tipo::Copia) return q;
    return -1;
  };
  if (const int q = copia(); q >= 0 || interrotta_) {
    if (q >= 0) Trovata(voci[q], q);
    esito_ = Esito::AltraCopia;
    return esito_;
  }
  // None: this start takes a name of the channel (the first free one), then
  // the lock.
  if (!Occupa(voci)) return esito_;
  auto diventa = [this, eraAltra](Esito e) {
    esito_ = e;
    if (eraAltra && e != Esito::AltraCopia)
      Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"));
    if (e == Esito::Prima || e == Esito::SenzaBlocco) {
      if (ascoltatore_) ascoltatore_->Aperta();
      DiciEstranei();
    }
    return e;
  };
  const QDeadlineTimer scadenza(kAttesaAscoltoMs);
  for (;;) {
    switch (ProvaBlocco()) {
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
      // The holder, on the channel: a copy that does not answer as this
      // build does (an older build, or one stopped).
      for (int q = 0; q < kCanali; ++q) {
        if (voci[q].processo != p || (voci[q].tipo != Voce::Tipo::Estraneo && voci[q].tipo != Voce::Tipo::Muto))
          continue;
        Chiudi();
        Trovata(voci[q], q);
        return esito_;
      }
      // A copy of this build listens before it takes the lock: one that took
      // it since the channel was looked at is there now.
      std::vector<int> liberi;
      for (int q = 0; q < kCanali; ++q)
        if (voci[q].tipo == Voce::Tipo::Libero && q != canale_) liberi.push_back(q);
      const std::vector<Voce> ora = Sonda(liberi, true);
      for (int q : liberi) {
        if (ora[q].tipo == Voce::Tipo::Libero || ora[q].processo != p) continue;
        Chiudi();
        Trovata(ora[q], q);
        return esito_;
      }
      // Nowhere on the channel while other programs hold all of it: a copy
      // that could not listen, perhaps, and cannot be asked.
      if (canale_ < 0 && UtenteDi(p) == static_cast<qint64>(::geteuid())) {
        esito_ = Esito::AltraCopia;
        altroProcesso_ = p;
        canaleAltro_ = -1;
        Log::Write(QStringLiteral("App - la cartella dei dati è tenuta dal processo %1, che non ascolta sul canale: "
                                  "un'altra copia che non ha potuto prenderne un nome, forse: ")
                       .arg(p) +
                   cartella_);
        return esito_;
      }
      // Another program: this copy runs without the lock.
      motivo_ = QStringLiteral("è tenuto da ") + Descrivi(p) + QStringLiteral(", che non è Quintora");
      rimedio_ = QStringLiteral("Chiudi quel programma: al prossimo avvio Quintora userà di nuovo il file.");
      SenzaBlocco();
      return diventa(Esito::SenzaBlocco);
    }
    // Held by no process this computer sees: one ending (a copy killed a
    // moment ago lets it go as it ends), or one elsewhere. (Looking costs a
    // look at every process's files: a few times a second.)
    if (scadenza.hasExpired()) break;
    if (Attendi(4 * kPassoMs)) {
      Chiudi();
      esito_ = Esito::AltraCopia;
      return esito_;
    }
  }
  Chiudi();
  motivo_ = QStringLiteral("è tenuto da un programma che da questo computer non si vede");
  rimedio_ = QStringLiteral(
      "Se Quintora è aperto su un altro computer che usa questa cartella in rete, chiudilo lì e avvia di nuovo il "
      "programma. Se non è aperto da nessuna parte, il blocco è rimasto al computer che tiene la cartella: lo lascia "
      "da sé dopo qualche minuto, poi il programma si avvia.");
  Log::Write(QStringLiteral("App - il file di blocco della cartella dei dati ") + motivo_ +
             QStringLiteral(": questo avvio finisce: ") + FileBlocco());
  return diventa(Esito::TenutaAltrove);
}

bool CopiaUnica::Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
  if (!ascoltatore_ || esito_ == Esito::AltraCopia || esito_ == Esito::TenutaAltrove) return false;
  return ascoltatore_->Consegna(owner, std::move(mostra));
}

CopiaUnica::Risposta CopiaUnica::ChiediDiMostrarsi(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  const QByteArray primo = NomeCanale(cartella_);
  const QByteArray lanciatore =
      Gettone(qgetenv("DESKTOP_STARTUP_ID")) + '\t' + Gettone(qgetenv("XDG_ACTIVATION_TOKEN"));
  // What the copy asked has become: the folder this start's (it has gone),
  // or held from elsewhere.
  auto altrimenti = [this]() -> std::optional<Risposta> {
    if (interrotta_) return Risposta::Interrotta;
    switch (esito_) {
      case Esito::Prima: return Risposta::Libera;
      case Esito::SenzaBlocco: return Risposta::NonUnaCopia;
      case Esito::TenutaAltrove: return Risposta::Altrove;
      case Esito::AltraCopia: return std::nullopt;
    }
    return std::nullopt;
  };
  for (;;) {
    if (const std::optional<Risposta> r = altrimenti()) return *r;
    if (canaleAltro_ < 0) return Risposta::CanaleAltrui;
    const int fd = Collega(NomeCanale(cartella_, canaleAltro_));
    const Capo chi = fd >= 0 ? Chi(fd) : Capo{};
    if (fd < 0 || !chi.utente || chi.processo != altroProcesso_) {
      // Gone from where it listened: who holds the folder now.
      if (fd >= 0) ::close(fd);
      if (scadenza.hasExpired()) return Risposta::Nessuna;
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
        // No answer yet: the copy may have ended meanwhile (stopped, then
        // killed), its folder free.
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
        if (!conosciuta && campi.size() == 3 && campi[0] == kSono && campi[1] == ProvaDi(primo, sfida)) {
          conosciuta = identita = true;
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
    if (!chiusa) return Risposta::Nessuna;
    // Closed without its answer. The copy that holds the folder, still
    // there, and not understanding this build's request: asked as an older
    // build asks; not understanding that either, it cannot be asked.
    const bool viva = altroProcesso_ <= 0 || Vivo(altroProcesso_);
    if (!identita && !occupata && viva) {
      if (!altraVecchia_) {
        altraVecchia_ = true;
        continue;
      }
      Log::Write(QStringLiteral("App - la copia aperta sulla cartella dei dati (processo %1: %2) non capisce la "
                                "richiesta di mostrare la sua finestra: è di un'altra versione del programma")
                     .arg(altroProcesso_)
                     .arg(ProgrammaAltro()));
      return Risposta::NonCapisce;
    }
    // Ended, or too busy for now: asked again in a moment, once it is seen
    // who holds the folder.
    if (Attendi(kPassoMs)) return Risposta::Interrotta;
    if (scadenza.hasExpired()) return Risposta::Nessuna;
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
