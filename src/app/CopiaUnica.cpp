#include "CopiaUnica.h"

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
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "Log.h"
#include "Motivi.h"

namespace {

// What a later start asks ("mostra", a tab, its launcher's startup id, a
// tab, its activation token, a line end), and what it is answered.
constexpr char kMostra[] = "mostra\t";
constexpr char kMostrata[] = "mostrata\n";
constexpr char kChiude[] = "chiude\n";
// A request longer than this, or slower than kAttesaRichiestaMs, is
// nobody's: dropped.
constexpr int kLunghezzaRichiesta = 1024;
// A launcher's id or token: printable ASCII, at most this long (else none).
constexpr int kLunghezzaGettone = 256;
constexpr int kAttesaRichiestaMs = 5000;
// Between two tries to reach the copy that holds the folder.
constexpr int kPassoMs = 50;
// At most this much of /proc/locks is read.
constexpr qint64 kMassimoBlocchi = 8 << 20;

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

// What the system says of a process: the effective user it runs as (-1
// when it cannot be told: gone, or not to be seen), and whether it is
// ending (a zombie: its files and its program already let go).
struct StatoProcesso {
  qint64 utente = -1;
  bool finendo = false;
};
StatoProcesso StatoDi(qint64 processo) {
  StatoProcesso s;
  const QByteArray stato = LeggiProc(Proc(processo, "status"), 64 * 1024);
  for (const QByteArray& riga : stato.split('\n')) {
    if (riga.startsWith("State:")) {
      const QByteArray quale = riga.mid(6).trimmed().left(1);
      s.finendo = quale == "Z" || quale == "X";
    } else if (riga.startsWith("Uid:")) {
      const QList<QByteArray> campi = riga.mid(4).simplified().split(' ');
      bool ok = false;
      const qint64 effettivo = campi.value(1).toLongLong(&ok);
      s.utente = ok ? effettivo : -1;
    }
  }
  return s;
}

// Whether a process is a copy of this program run by this user: it runs
// this very program's file (or, the program updated since it started, the
// file of the same name), as this user; another program, or another user's;
// or it cannot be told (gone, ending, not to be seen: a copy killed a moment
// ago looks so until it has gone). Never its name, which any program can
// take.
enum class Riconosciuto { Copia, Altro, Ignoto };
Riconosciuto Riconosci(qint64 processo) {
  if (processo <= 0) return Riconosciuto::Ignoto;
  if (processo == ::getpid()) return Riconosciuto::Copia;
  const StatoProcesso stato = StatoDi(processo);
  if (stato.utente < 0 || stato.finendo) return Riconosciuto::Ignoto;
  if (stato.utente != static_cast<qint64>(::geteuid())) return Riconosciuto::Altro;
  const QByteArray suo = Proc(processo, "exe");
  struct stat s {}, m {};
  if (::stat(suo.constData(), &s) == 0 && ::stat("/proc/self/exe", &m) == 0 && s.st_dev == m.st_dev &&
      s.st_ino == m.st_ino)
    return Riconosciuto::Copia;
  const QString nome = Eseguibile(suo);
  if (nome.isEmpty()) return Riconosciuto::Ignoto;
  return nome == Eseguibile(QByteArrayLiteral("/proc/self/exe")) ? Riconosciuto::Copia : Riconosciuto::Altro;
}

// Another process as the player reads it after "tenuto da ": the program it
// runs, when this user may see it.
QString Descrivi(qint64 processo) {
  if (processo <= 0) return QStringLiteral("un altro programma");
  const qint64 utente = StatoDi(processo).utente;
  if (utente >= 0 && utente != static_cast<qint64>(::geteuid()))
    return QStringLiteral("un programma di un altro utente (processo %1)").arg(processo);
  const QString programma = Eseguibile(Proc(processo, "exe"));
  if (programma.isEmpty()) return QStringLiteral("un altro programma (processo %1)").arg(processo);
  return QStringLiteral("un altro programma (processo %1: %2)").arg(processo).arg(QDir::toNativeSeparators(programma));
}

bool Vivo(qint64 processo) { return processo > 0 && (::kill(static_cast<pid_t>(processo), 0) == 0 || errno == EPERM); }

// The other end of a connection on the socket, as the system names it.
struct Altro {
  qint64 processo = 0;
  // Run by this user.
  bool utente = false;
  Riconosciuto chi = Riconosciuto::Ignoto;
  // A copy of this program run by this user.
  bool Copia() const { return chi == Riconosciuto::Copia; }
  // Surely not one.
  bool Estraneo() const { return chi == Riconosciuto::Altro; }
};
Altro Chi(int fd) {
  ucred c{};
  socklen_t n = sizeof c;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0) return {};
  const bool utente = c.uid == ::geteuid();
  return {c.pid, utente, utente ? Riconosci(c.pid) : Riconosciuto::Altro};
}

// A connection to the socket of `nome`, made without waiting: its socket,
// or -1 with errno (ECONNREFUSED: nothing listens; EAGAIN: whoever listens
// takes no more connections now).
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

// Who listens on the socket of `nome`; `raggiunto` false when nobody could
// be reached.
Altro ChiAscolta(const QByteArray& nome, bool* raggiunto) {
  const int fd = Collega(nome);
  *raggiunto = fd >= 0;
  if (fd < 0) return {};
  const Altro a = Chi(fd);
  ::close(fd);
  return a;
}

// The process that holds the lock of the system (flock) on the file `st`
// describes, as /proc/locks names it: 0 when none is listed, -1 when the
// list cannot be read.
qint64 TitolareDelBlocco(const struct stat& st) {
  const QByteArray elenco = LeggiProc(QByteArrayLiteral("/proc/locks"), kMassimoBlocchi);
  if (elenco.isEmpty()) return QFileInfo::exists(QStringLiteral("/proc/locks")) ? 0 : -1;
  // "1: FLOCK  ADVISORY  WRITE 4242 fe:01:1234567 0 EOF": the device's
  // major and minor numbers in hexadecimal, the inode in decimal. The
  // lines of those that wait for a lock ("1: -> FLOCK ...") do not count.
  for (const QByteArray& riga : elenco.split('\n')) {
    const QList<QByteArray> campi = riga.simplified().split(' ');
    if (campi.size() < 6 || campi[1] != "FLOCK") continue;
    const QList<QByteArray> file = campi[5].split(':');
    if (file.size() != 3) continue;
    bool ok1 = false, ok2 = false, ok3 = false;
    const unsigned maggiore = file[0].toUInt(&ok1, 16);
    const unsigned minore = file[1].toUInt(&ok2, 16);
    const qulonglong inode = file[2].toULongLong(&ok3, 10);
    if (!ok1 || !ok2 || !ok3 || maggiore != major(st.st_dev) || minore != minor(st.st_dev) || inode != st.st_ino)
      continue;
    bool ok = false;
    const qint64 processo = campi[4].toLongLong(&ok);
    return ok ? processo : 0;
  }
  return 0;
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

// One later start's request, read and answered on the window's thread
// without waiting for it: it closes once answered, or when it does not come.
// It is obeyed once at most, and only while the start still waits for the
// answer.
class Collegamento : public QObject {
 public:
  Collegamento(int fd, qint64 processo, QObject* owner, std::function<bool(const CopiaUnica::Richiesta&)> mostra,
               std::shared_ptr<int> aperti)
      : QObject(owner), fd_(fd), processo_(processo), mostra_(std::move(mostra)), aperti_(std::move(aperti)) {
    ++*aperti_;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { Leggi(); });
    QTimer::singleShot(kAttesaRichiestaMs, this, [this] { Chiudi(); });
  }
  ~Collegamento() override {
    --*aperti_;
    ::close(fd_);
  }

 private:
  void Leggi() {
    if (chiusa_) return;
    char pezzo[kLunghezzaRichiesta];
    const ssize_t letti = ::recv(fd_, pezzo, sizeof pezzo, MSG_DONTWAIT);
    if (letti < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (letti <= 0) return Chiudi();
    letto_.append(pezzo, letti);
    const qsizetype fine = letto_.indexOf('\n');
    if (fine < 0) {
      if (letto_.size() >= kLunghezzaRichiesta) Chiudi();
      return;
    }
    // One request, one line: anything after it is nobody's.
    const QList<QByteArray> campi = letto_.left(fine).split('\t');
    if (fine + 1 != letto_.size() || campi.size() != 3 || campi[0] + '\t' != kMostra) return Chiudi();
    // A start that has stopped waiting for the answer (it gave up while
    // this copy was stopped, and said so to its player) has closed its end:
    // its request is not obeyed now.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
      Log::Write(QStringLiteral("App - un altro avvio (processo %1) non attende più la risposta: finestra non "
                                "portata in primo piano")
                     .arg(processo_));
      return Chiudi();
    }
    // Closed before it is obeyed: a turn of the event loop within `mostra`
    // finds nothing more to do.
    Chiudi();
    const CopiaUnica::Richiesta r{processo_, Gettone(campi[1]), Gettone(campi[2])};
    ScriviTutto(fd_, mostra_(r) ? kMostrata : kChiude);
  }
  void Chiudi() {
    if (std::exchange(chiusa_, true)) return;
    notifier_->setEnabled(false);
    deleteLater();
  }

  int fd_;
  qint64 processo_;
  std::function<bool(const CopiaUnica::Richiesta&)> mostra_;
  std::shared_ptr<int> aperti_;
  QSocketNotifier* notifier_ = nullptr;
  QByteArray letto_;
  bool chiusa_ = false;
};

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

CopiaUnica::CopiaUnica(const QString& cartellaDati)
    : cartella_(QDir::cleanPath(QFileInfo(cartellaDati).absoluteFilePath()) + u'/') {}

CopiaUnica::~CopiaUnica() {
  delete notifier_.data();
  if (ascolto_ >= 0) ::close(ascolto_);
  if (fd_ >= 0) {
    // Ended as it should: no process number is left behind. The file
    // stays; closing it lets the system's lock go.
    [[maybe_unused]] const int vuotato = ::ftruncate(fd_, 0);
    ::close(fd_);
  }
}

QString CopiaUnica::FileBlocco() const { return cartella_ + QLatin1String(kNomeBlocco); }

QByteArray CopiaUnica::NomeCanale(const QString& cartellaDati) {
  QFileInfo info(cartellaDati);
  QString percorso = info.canonicalFilePath();
  if (percorso.isEmpty()) percorso = QDir::cleanPath(info.absoluteFilePath());
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArray::number(static_cast<qulonglong>(::geteuid())) + '\n');
  h.addData(QFile::encodeName(percorso));
  return QByteArrayLiteral("it.quintora.Quintora/") + h.result().toHex().left(40);
}

void CopiaUnica::Segna(Titolare chi) {
  // How long a holder has been one that cannot be told is counted from when
  // it became one.
  if (chi == Titolare::Ignoto && titolare_ != Titolare::Ignoto) ignotoDa_.start();
  titolare_ = chi;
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
  // Found held with no holder the system names, try after try.
  int senzaTitolare = 0;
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
        case EROFS:
          return impossibile(QStringLiteral("la cartella dei dati è su un disco montato in sola lettura"),
                             QStringLiteral("Rendi di nuovo scrivibile quel disco: al prossimo avvio il programma ") +
                                 (esiste ? QStringLiteral("usa di nuovo il file.")
                                         : QStringLiteral("crea il file da sé.")),
                             true);
        case ENOSPC:
        case EDQUOT:
          return impossibile(QStringLiteral("non si può creare: il disco è pieno"),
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
      const qint64 titolare = TitolareDelBlocco(suo);
      ::close(fd);
      // Let go in the meantime (or held by a process the system does not
      // show here): tried again.
      if (titolare == 0) {
        ++senzaTitolare;
        continue;
      }
      processoTitolare_ = titolare > 0 ? titolare : 0;
      Titolare chi = Titolare::Ignoto;
      if (titolare > 0) {
        switch (Riconosci(titolare)) {
          case Riconosciuto::Copia: chi = Titolare::Copia; break;
          case Riconosciuto::Altro: chi = Titolare::Altro; break;
          case Riconosciuto::Ignoto: break;
        }
      }
      Segna(chi);
      return Prova::Tenuto;
    }
    if (r != 0) {
      ::close(fd);
      if (e == ENOLCK || e == EINVAL || e == EOPNOTSUPP)
        return impossibile(
            QStringLiteral("il sistema non offre blocchi dei file in quella cartella (una cartella di rete, forse)"),
            QStringLiteral("Un secondo avvio trova lo stesso questa copia, ma due avvii nello stesso momento non si "
                           "vedono: avvia il programma una volta sola."));
      return impossibile(QStringLiteral("non si può bloccare (") + motivo::DelSistema(e) + u')');
    }
    // Locked: still the file that has the name? (Another put in its place
    // between the opening and the lock is tried again.)
    struct stat nome {};
    if (::lstat(percorso.constData(), &nome) == 0 && nome.st_dev == suo.st_dev && nome.st_ino == suo.st_ino) {
      fd_ = fd;
      Segna(Titolare::Nessuno);
      processoTitolare_ = 0;
      return Prova::Preso;
    }
    ::close(fd);
  }
  // Held by nobody the system names, try after try: a process it does not
  // show (in another namespace, say).
  if (senzaTitolare > 0) {
    Segna(Titolare::Ignoto);
    processoTitolare_ = 0;
    return Prova::Tenuto;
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

bool CopiaUnica::SenzaBlocco() {
  // Without the lock, the socket's name is the one thing that two starts
  // cannot both take: one that finds a copy of this user's there (a start
  // of the same moment) asks that copy, as it would the holder of the lock.
  Apri();
  if (ascolto_ < 0 && canaleDiUnaCopia_) {
    soloCanale_ = true;
    esito_ = Esito::AltraCopia;
    altroProcesso_ = processoCanale_;
    Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
               QStringLiteral("), ma un'altra copia (processo %1) ascolta su questa cartella: ").arg(processoCanale_) +
               cartella_);
    return false;
  }
  esito_ = Esito::SenzaBlocco;
  altroProcesso_ = 0;
  Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
             QStringLiteral("), il programma va avanti senza: ") + FileBlocco());
  return true;
}

bool CopiaUnica::TenutoDaAltri() {
  motivo_ = QStringLiteral("è tenuto da ") + Descrivi(processoTitolare_) + QStringLiteral(", che non è Quintora");
  rimedio_ = QStringLiteral("Chiudi quel programma: al prossimo avvio Quintora userà di nuovo il file.");
  perLaCartella_ = false;
  return SenzaBlocco();
}

CopiaUnica::Esito CopiaUnica::Prendi() {
  if (std::exchange(preso_, true)) return esito_;
  QDir().mkpath(cartella_);
  switch (ProvaBlocco()) {
    case Prova::Preso:
      Tieni();
      Apri();
      if (ascolto_ < 0 && canaleDiUnaCopia_) {
        // Another copy runs on this folder without the lock (it could not
        // use the file when it started: a folder in its place, say) and
        // listens: it holds the folder, and is the one to ask.
        Lascia();
        soloCanale_ = true;
        esito_ = Esito::AltraCopia;
        altroProcesso_ = processoCanale_;
        Log::Write(QStringLiteral("App - un'altra copia (processo %1) è aperta su questa cartella senza il file di "
                                  "blocco: ")
                       .arg(altroProcesso_) +
                   cartella_);
      }
      return esito_;
    case Prova::Tenuto:
      // Another program's hold is no copy: this one runs without the lock.
      if (titolare_ == Titolare::Altro) {
        TenutoDaAltri();
        return esito_;
      }
      esito_ = Esito::AltraCopia;
      altroProcesso_ = processoTitolare_;
      if (titolare_ == Titolare::Copia)
        Log::Write(QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del programma (processo %1): ")
                       .arg(altroProcesso_) +
                   cartella_);
      else
        Log::Write(QStringLiteral("App - la cartella dei dati è tenuta da un processo che non si può riconoscere "
                                  "(%1): ")
                           .arg(processoTitolare_ > 0 ? QStringLiteral("processo %1, finito o che sta finendo")
                                                                 .arg(processoTitolare_)
                                                      : QStringLiteral("il sistema non lo mostra")) +
                   cartella_);
      return esito_;
    case Prova::Impossibile:
      break;
  }
  // No lock to be had: a copy that listens on the folder is still found;
  // none, this copy runs and listens in its turn.
  SenzaBlocco();
  return esito_;
}

void CopiaUnica::Apri() {
  if (ascolto_ >= 0) return;
  canaleDiUnaCopia_ = false;
  processoCanale_ = 0;
  const QByteArray nome = NomeCanale(cartella_);
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(nome, &n);
  // A name taken by a socket that does not listen, or by a process that
  // cannot be told (a copy that is ending), is tried again for a moment.
  const QDeadlineTimer scadenza(kAttesaAscoltoMs / 2);
  for (;;) {
    ascolto_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (ascolto_ < 0) return;
    // Requests that come before Ascolta wait in the queue of the socket.
    if (::bind(ascolto_, reinterpret_cast<const sockaddr*>(&a), n) == 0 && ::listen(ascolto_, 16) == 0) {
      canaleAltrui_.clear();
      return;
    }
    const int e = errno;
    ::close(ascolto_);
    ascolto_ = -1;
    if (e != EADDRINUSE) {
      Log::Write(QStringLiteral("App - le altre copie del programma non potranno chiedere a questa di mostrarsi: ") +
                 motivo::DelSistema(e));
      return;
    }
    // Who has the name: a copy of this user's is asked; anyone else is
    // said as such.
    bool raggiunto = false;
    const Altro chi = ChiAscolta(nome, &raggiunto);
    processoCanale_ = chi.processo;
    if (raggiunto && chi.Copia()) {
      canaleDiUnaCopia_ = true;
      return;
    }
    if ((raggiunto && chi.Estraneo()) || scadenza.hasExpired()) break;
    ::poll(nullptr, 0, 20);
  }
  canaleAltrui_ = Descrivi(processoCanale_);
  Log::Write(QStringLiteral("App - il nome del canale di questa cartella (@") + QString::fromLatin1(nome) +
             QStringLiteral(") è di ") + canaleAltrui_ +
             QStringLiteral(", che non è Quintora: le altre copie non potranno chiedere a questa di mostrarsi"));
}

bool CopiaUnica::Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
  if (ascolto_ < 0 || notifier_) return notifier_ != nullptr;
  notifier_ = new QSocketNotifier(ascolto_, QSocketNotifier::Read, owner);
  const int ascolto = ascolto_;
  auto aperti = std::make_shared<int>(0);
  auto estraneiDetti = std::make_shared<bool>(false);
  QObject::connect(notifier_, &QSocketNotifier::activated, owner, [ascolto, owner, mostra, aperti, estraneiDetti] {
    // A few at a time: the window's thread goes back to its events, and the
    // socket, still ready, brings the others at its next turn.
    for (int k = 0; k < kAccettiPerVolta; ++k) {
      const int fd = ::accept4(ascolto, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      // Only a start of this program's, run by this user, is answered; and
      // only so many at once.
      const Altro chi = Chi(fd);
      if (chi.Copia() && *aperti < kRichiesteInsieme) {
        new Collegamento(fd, chi.processo, owner, mostra, aperti);
        continue;
      }
      // Gone already (a start that gave up while this copy was stopped,
      // say): whatever it asked, it waits for nothing.
      if (!chi.Copia() && chi.utente && !Vivo(chi.processo))
        Log::Write(QStringLiteral("App - chi ha chiesto sul canale (processo %1, dello stesso utente) non c'è più: "
                                  "finestra non portata in primo piano")
                       .arg(chi.processo));
      // (Said once: a program that knocks again and again fills no log.)
      else if (!chi.Copia() && !std::exchange(*estraneiDetti, true))
        Log::Write(QStringLiteral("App - richiesta sul canale da ") + Descrivi(chi.processo) +
                   QStringLiteral(", che non è un avvio di Quintora: chiusa senza risposta"));
      ::close(fd);
    }
  });
  return true;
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

CopiaUnica::Risposta CopiaUnica::ChiediDiMostrarsi(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  const QByteArray nome = NomeCanale(cartella_);
  const QByteArray richiesta = kMostra + Gettone(qgetenv("DESKTOP_STARTUP_ID")) + '\t' +
                               Gettone(qgetenv("XDG_ACTIVATION_TOKEN")) + '\n';
  auto nonUnaCopia = [this] {
    motivo_ = QStringLiteral("è tenuto da un processo che non si può riconoscere e che non risponde come una copia "
                             "di Quintora");
    rimedio_ = QStringLiteral("Chiudi il programma che lo tiene: al prossimo avvio Quintora userà di nuovo il file.");
    altroProcesso_ = 0;
  };
  // Not reached (or reached by a process that cannot be told yet): what
  // changed meanwhile ends the ask; nothing did, a moment's wait.
  // `forseLaCopia`: whoever listens may be the copy found on the socket
  // alone, busy.
  auto nonRaggiunta = [&](bool forseLaCopia) -> std::optional<Risposta> {
    // Found on the socket alone, and gone meanwhile: this copy runs in its
    // place.
    if (soloCanale_ && !forseLaCopia && Subentra()) return Risposta::Libera;
    // Not listening yet (it has only just taken the folder), or gone
    // meanwhile: then the folder is this copy's.
    if (esito_ == Esito::AltraCopia && PrendiSeLibero()) return Risposta::Libera;
    if (esito_ == Esito::SenzaBlocco) return Risposta::NonUnaCopia;
    if (esito_ == Esito::AltraCopia && !soloCanale_ && titolare_ == Titolare::Ignoto &&
        ignotoDa_.hasExpired(kAttesaAscoltoMs)) {
      nonUnaCopia();
      // (Another start of the same moment listens already: asked next.)
      if (SenzaBlocco()) return Risposta::NonUnaCopia;
    }
    if (scadenza.hasExpired()) return Risposta::Nessuna;
    if (Attendi(kPassoMs)) return Risposta::Interrotta;
    return std::nullopt;
  };
  for (;;) {
    // Reached, without waiting.
    const int fd = Collega(nome);
    if (fd < 0) {
      if (const std::optional<Risposta> r = nonRaggiunta(errno == EAGAIN)) return *r;
      continue;
    }
    // Only a copy of this user's is asked: anyone else who has the name is
    // said as such, and believed in nothing. One that cannot be told (a copy
    // ending) is asked nothing, and looked at again in a moment.
    const Altro chi = Chi(fd);
    if (chi.chi == Riconosciuto::Ignoto) {
      ::close(fd);
      if (const std::optional<Risposta> r = nonRaggiunta(false)) return *r;
      continue;
    }
    if (!chi.Copia()) {
      ::close(fd);
      canaleAltrui_ = Descrivi(chi.processo);
      Log::Write(QStringLiteral("App - sul canale di questa cartella risponde ") + canaleAltrui_ +
                 QStringLiteral(", che non è Quintora"));
      // The copy found there before has gone, and someone else took the name.
      if (soloCanale_ && Subentra()) return Risposta::Libera;
      if (esito_ == Esito::AltraCopia && PrendiSeLibero()) return Risposta::Libera;
      if (esito_ == Esito::SenzaBlocco) return Risposta::NonUnaCopia;
      if (titolare_ == Titolare::Copia) return Risposta::CanaleAltrui;
      // Neither the lock's holder nor the socket's is a copy to be seen.
      nonUnaCopia();
      if (SenzaBlocco()) return Risposta::NonUnaCopia;
      continue;
    }
    // The copy that answers is the one the messages name.
    altroProcesso_ = chi.processo;
    canaleAltrui_.clear();
    bool chiusa = !ScriviTutto(fd, richiesta);
    QByteArray letto;
    while (!chiusa && !scadenza.hasExpired()) {
      pollfd p[2] = {{fd, POLLIN, 0}, {interrompi_, POLLIN, 0}};
      const int pronto = ::poll(p, 2, static_cast<int>(std::min<qint64>(scadenza.remainingTime(), kPassoMs)));
      if (pronto < 0 && errno == EINTR) continue;
      if (pronto > 0 && (p[1].revents & POLLIN)) {
        interrotta_ = true;
        ::close(fd);
        return Risposta::Interrotta;
      }
      if (pronto > 0 && p[0].revents) {
        char pezzo[kLunghezzaRichiesta];
        const ssize_t letti = ::recv(fd, pezzo, sizeof pezzo, MSG_DONTWAIT);
        if (letti < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (letti > 0) {
          letto.append(pezzo, letti);
          if (letto.contains('\n') || letto.size() >= kLunghezzaRichiesta) break;
          continue;
        }
        // Closed without an answer: the copy ended (killed while it was
        // stopped, say), or had too many requests at once.
        chiusa = true;
        break;
      }
      // No answer yet: the copy may have ended meanwhile, its folder free.
      if (esito_ == Esito::AltraCopia && !soloCanale_ && PrendiSeLibero()) {
        ::close(fd);
        return Risposta::Libera;
      }
    }
    ::close(fd);
    if (letto == kMostrata) return Risposta::Mostrata;
    if (letto == kChiude) return Risposta::InChiusura;
    // Gone: the lock it held goes with it.
    if (soloCanale_ && Subentra()) return Risposta::Libera;
    if (esito_ == Esito::AltraCopia && PrendiSeLibero()) return Risposta::Libera;
    if (!chiusa || scadenza.hasExpired()) return Risposta::Nessuna;
    // Still there: asked again in a moment.
    if (Attendi(kPassoMs)) return Risposta::Interrotta;
  }
}

bool CopiaUnica::AttendiEPrendi(int attesaMs) {
  if (esito_ != Esito::AltraCopia) return esito_ == Esito::Prima;
  const QDeadlineTimer scadenza(attesaMs);
  const QByteArray nome = NomeCanale(cartella_);
  for (;;) {
    // A copy found on the socket alone has gone once no copy listens.
    if (soloCanale_) {
      bool raggiunto = false;
      const Altro chi = ChiAscolta(nome, &raggiunto);
      if (!(raggiunto && chi.Copia()) && Subentra()) return true;
    } else if (PrendiSeLibero()) {
      return true;
    }
    if (esito_ != Esito::AltraCopia) return esito_ == Esito::Prima || esito_ == Esito::SenzaBlocco;
    if (scadenza.hasExpired()) return false;
    if (Attendi(kPassoMs)) return false;
  }
}

void CopiaUnica::Lascia() {
  if (fd_ < 0) return;
  [[maybe_unused]] const int vuotato = ::ftruncate(fd_, 0);
  ::close(fd_);
  fd_ = -1;
}

void CopiaUnica::Subentrata() {
  Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"));
  Tieni();
  Apri();
}

bool CopiaUnica::Subentra() {
  soloCanale_ = false;
  switch (ProvaBlocco()) {
    case Prova::Preso:
      Subentrata();
      return true;
    case Prova::Impossibile:
      return SenzaBlocco();
    case Prova::Tenuto:
      if (titolare_ == Titolare::Altro) return TenutoDaAltri();
      // Another start took it meanwhile: that one is waited for now.
      motivo_.clear();
      rimedio_.clear();
      altroProcesso_ = processoTitolare_;
      return false;
  }
  return false;
}

bool CopiaUnica::PrendiSeLibero() {
  if (esito_ != Esito::AltraCopia || soloCanale_) return false;
  switch (ProvaBlocco()) {
    case Prova::Preso:
      Subentrata();
      return true;
    case Prova::Tenuto:
      // The copy has gone, and another program took the lock meanwhile:
      // this one runs without it.
      if (titolare_ == Titolare::Altro) return TenutoDaAltri();
      if (titolare_ == Titolare::Copia) altroProcesso_ = processoTitolare_;
      return false;
    case Prova::Impossibile:
      // (A lock that cannot be had at all for a moment is tried again at the
      // next step.)
      motivo_.clear();
      rimedio_.clear();
      perLaCartella_ = false;
      return false;
  }
  return false;
}
