#include "CopiaUnica.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

#include "Log.h"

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

sockaddr_un Indirizzo(const QByteArray& nome, socklen_t* lunghezza) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Abstract: the first byte of the path is 0, and the name follows.
  const size_t n = std::min<size_t>(static_cast<size_t>(nome.size()), sizeof(a.sun_path) - 1);
  std::memcpy(a.sun_path + 1, nome.constData(), n);
  *lunghezza = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

// The process at the other end of `fd` when it runs as this user; 0 otherwise.
qint64 StessoUtente(int fd) {
  ucred chi{};
  socklen_t n = sizeof chi;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &chi, &n) != 0 || chi.uid != ::geteuid()) return 0;
  return chi.pid;
}

bool ScriviTutto(int fd, const QByteArray& testo) {
  return ::send(fd, testo.constData(), static_cast<size_t>(testo.size()), MSG_NOSIGNAL) == testo.size();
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
class Collegamento : public QObject {
 public:
  Collegamento(int fd, qint64 processo, QObject* owner, std::function<bool(const CopiaUnica::Richiesta&)> mostra)
      : QObject(owner), fd_(fd), processo_(processo), mostra_(std::move(mostra)) {
    auto* n = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    QObject::connect(n, &QSocketNotifier::activated, this, [this] { Leggi(); });
    QTimer::singleShot(kAttesaRichiestaMs, this, [this] { Chiudi(); });
  }
  ~Collegamento() override { ::close(fd_); }

 private:
  void Leggi() {
    char pezzo[kLunghezzaRichiesta];
    const ssize_t letti = ::recv(fd_, pezzo, sizeof pezzo, MSG_DONTWAIT);
    if (letti < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (letti <= 0) return Chiudi();
    letto_.append(pezzo, letti);
    if (!letto_.contains('\n')) {
      if (letto_.size() >= kLunghezzaRichiesta) Chiudi();
      return;
    }
    const QList<QByteArray> campi = letto_.left(letto_.indexOf('\n')).split('\t');
    if (campi.size() == 3 && campi[0] + '\t' == kMostra) {
      // A start that has stopped waiting for the answer (it gave up while
      // this copy was stopped, and said so to its player) has closed its
      // end: its request is not obeyed now.
      char dopo = 0;
      if (::recv(fd_, &dopo, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        Log::Write(QStringLiteral("App - un altro avvio (processo %1) non attende più la risposta: finestra non "
                                  "portata in primo piano")
                       .arg(processo_));
        return Chiudi();
      }
      const CopiaUnica::Richiesta r{processo_, Gettone(campi[1]), Gettone(campi[2])};
      ScriviTutto(fd_, mostra_(r) ? kMostrata : kChiude);
    }
    Chiudi();
  }
  void Chiudi() {
    if (std::exchange(chiusa_, true)) return;
    deleteLater();
  }

  int fd_;
  qint64 processo_;
  std::function<bool(const CopiaUnica::Richiesta&)> mostra_;
  QByteArray letto_;
  bool chiusa_ = false;
};

// The process number a lock file holds: its first line, digits alone, read
// no further than CopiaUnica::kMassimoLetto bytes however large the file;
// 0 when it holds none.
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

// The name the system gives a process (its program's, cut at 15 bytes).
QByteArray NomeProcesso(const QByteArray& quale) {
  QFile f(QByteArrayLiteral("/proc/") + quale + QByteArrayLiteral("/comm"));
  return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
}

// Whether `processo` may be a copy of this program that runs: it exists, and
// runs this program (or cannot be told: then it may).
bool CopiaViva(qint64 processo) {
  if (processo <= 0 || processo == ::getpid()) return processo == ::getpid();
  if (::kill(static_cast<pid_t>(processo), 0) != 0 && errno != EPERM) return false;
  const QByteArray suo = NomeProcesso(QByteArray::number(processo));
  return suo.isEmpty() || suo == NomeProcesso("self");
}

}  // namespace

CopiaUnica::CopiaUnica(const QString& cartellaDati)
    : cartella_(QDir::cleanPath(QFileInfo(cartellaDati).absoluteFilePath()) + u'/') {}

CopiaUnica::~CopiaUnica() {
  delete notifier_.data();
  if (ascolto_ >= 0) ::close(ascolto_);
  if (fd_ >= 0) {
    // Ended as it should: no process number is left for the next start to
    // take for a copy that ended without a word. (Failed, it only says so
    // in the log at the next start.) The file stays; closing it lets the
    // system's lock go.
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

CopiaUnica::Prova CopiaUnica::ProvaBlocco() {
  const QByteArray percorso = QFile::encodeName(FileBlocco());
  auto impossibile = [this](const QString& motivo, const QString& rimedio = QString()) {
    motivo_ = motivo;
    rimedio_ = rimedio;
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
      switch (e) {
        case EISDIR:
          return impossibile(QStringLiteral("al suo posto c'è una cartella"),
                             QStringLiteral("Togli o rinomina quella cartella") + togli);
        case ELOOP:
          return impossibile(QStringLiteral("è un collegamento simbolico, che il programma non segue"),
                             QStringLiteral("Togli quel collegamento") + togli);
        case EACCES:
        case EPERM:
          if (QFileInfo::exists(FileBlocco()) || QFileInfo(FileBlocco()).isSymLink())
            return impossibile(QStringLiteral("non c'è il permesso di scriverlo"),
                               QStringLiteral("Togli quel file, o dai il permesso di scriverlo: al prossimo avvio il "
                                              "programma lo usa di nuovo."));
          return impossibile(QStringLiteral("non si può creare: non c'è il permesso di scrivere nella cartella dei "
                                            "dati"),
                             QStringLiteral("Dai il permesso di scrivere nella cartella dei dati."));
        case EROFS:
          return impossibile(QStringLiteral("la cartella dei dati si può solo leggere"));
        case ENOSPC:
        case EDQUOT:
          return impossibile(QStringLiteral("non si può creare: il disco è pieno"),
                             QStringLiteral("Libera spazio sul disco: al prossimo avvio il programma crea il file da "
                                            "sé."));
        default:
          return impossibile(QStringLiteral("non si apre (") + QString::fromLocal8Bit(std::strerror(e)) + u')');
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
    if (r != 0) {
      if (e == EWOULDBLOCK) nelFile_ = ProcessoNelFile(fd);
      ::close(fd);
      if (e == EWOULDBLOCK) return Prova::Tenuto;
      if (e == ENOLCK || e == EINVAL || e == EOPNOTSUPP)
        return impossibile(
            QStringLiteral("il sistema non offre blocchi dei file in quella cartella (una cartella di rete, forse)"),
            QStringLiteral("Un secondo avvio trova lo stesso questa copia, ma due avvii nello stesso momento non si "
                           "vedono: avvia il programma una volta sola."));
      return impossibile(QStringLiteral("non si può bloccare (") + QString::fromLocal8Bit(std::strerror(e)) + u')');
    }
    // Locked: still the file that has the name? (Another put in its place
    // between the opening and the lock is tried again.)
    struct stat nome {};
    if (::lstat(percorso.constData(), &nome) == 0 && nome.st_dev == suo.st_dev && nome.st_ino == suo.st_ino) {
      fd_ = fd;
      return Prova::Preso;
    }
    ::close(fd);
  }
  return impossibile(QStringLiteral("cambia di continuo"));
}

void CopiaUnica::Tieni() {
  const qint64 prima = ProcessoNelFile(fd_);
  if (prima > 0 && prima != ::getpid())
    Log::Write(QStringLiteral("App - blocco della cartella dei dati lasciato da una copia finita senza chiudersi "
                              "(processo %1): ripreso")
                   .arg(prima));
  // This copy's number, for the messages of a later start (its first line
  // is all that is read); the lock holds whether it is written or not. A
  // large file left there is cut only as this copy ends: freeing its space
  // would hold the start.
  const QByteArray testo = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  struct stat st {};
  const bool piccolo = ::fstat(fd_, &st) == 0 && st.st_size <= 4096;
  if (::pwrite(fd_, testo.constData(), static_cast<size_t>(testo.size()), 0) != testo.size() ||
      (piccolo && ::ftruncate(fd_, testo.size()) != 0))
    Log::Write(QStringLiteral("App - numero del processo non scritto nel file di blocco (") +
               QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("): ") + FileBlocco());
  esito_ = Esito::Prima;
  altroProcesso_ = 0;
  motivo_.clear();
  rimedio_.clear();
}

bool CopiaUnica::SenzaBlocco() {
  // Without the lock, the socket's name is the one thing that two starts
  // cannot both take: one that finds it taken (by a start of the same
  // moment) asks that copy, as it would the holder of the lock.
  Apri();
  if (ascolto_ < 0 && canaleOccupato_) {
    soloCanale_ = true;
    esito_ = Esito::AltraCopia;
    Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
               QStringLiteral("), ma un'altra copia ascolta su questa cartella: ") + cartella_);
    return false;
  }
  esito_ = Esito::SenzaBlocco;
  Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
             QStringLiteral("), il programma va avanti senza: ") + FileBlocco());
  return true;
}

CopiaUnica::Esito CopiaUnica::Prendi() {
  if (std::exchange(preso_, true)) return esito_;
  QDir().mkpath(cartella_);
  switch (ProvaBlocco()) {
    case Prova::Preso:
      Tieni();
      Apri();
      if (ascolto_ < 0 && canaleOccupato_) {
        // Another copy runs on this folder without the lock (it could not
        // use the file when it started: a folder in its place, say) and
        // listens: it holds the folder, and is the one to ask.
        socklen_t n = 0;
        const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0 &&
            (altroProcesso_ = StessoUtente(fd))) {
          ::close(fd);
          Lascia();
          soloCanale_ = true;
          esito_ = Esito::AltraCopia;
          Log::Write(QStringLiteral("App - un'altra copia (processo %1) è aperta su questa cartella senza il file di "
                                    "blocco: ")
                         .arg(altroProcesso_) +
                     cartella_);
          return esito_;
        }
        if (fd >= 0) ::close(fd);
      }
      return esito_;
    case Prova::Tenuto:
      esito_ = Esito::AltraCopia;
      altroProcesso_ = nelFile_;
      Log::Write(QStringLiteral("App - la cartella dei dati è tenuta da un altro processo (%1 nel file di blocco): ")
                     .arg(altroProcesso_) +
                 cartella_);
      return esito_;
    case Prova::Impossibile:
      break;
  }
  // No lock to be had: a copy that listens on the folder is still found;
  // none, this copy runs and listens in its turn.
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0 && (altroProcesso_ = StessoUtente(fd))) {
    ::close(fd);
    Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
               QStringLiteral("), ma un'altra copia (processo %1) ascolta su questa cartella: ").arg(altroProcesso_) +
               cartella_);
    soloCanale_ = true;
    esito_ = Esito::AltraCopia;
    return esito_;
  }
  if (fd >= 0) ::close(fd);
  SenzaBlocco();
  return esito_;
}

void CopiaUnica::Apri() {
  if (ascolto_ >= 0) return;
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
  ascolto_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (ascolto_ < 0) return;
  // Requests that come before Ascolta wait in the queue of the socket.
  if (::bind(ascolto_, reinterpret_cast<const sockaddr*>(&a), n) != 0 || ::listen(ascolto_, 16) != 0) {
    canaleOccupato_ = errno == EADDRINUSE;
    Log::Write(QStringLiteral("App - le altre copie del programma non potranno chiedere a questa di mostrarsi: ") +
               QString::fromLocal8Bit(std::strerror(errno)));
    ::close(ascolto_);
    ascolto_ = -1;
  }
}

bool CopiaUnica::Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
  if (ascolto_ < 0 || notifier_) return notifier_ != nullptr;
  notifier_ = new QSocketNotifier(ascolto_, QSocketNotifier::Read, owner);
  const int ascolto = ascolto_;
  QObject::connect(notifier_, &QSocketNotifier::activated, owner, [ascolto, owner, mostra] {
    for (;;) {
      const int fd = ::accept4(ascolto, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      // Only this user's starts are answered.
      if (const qint64 processo = StessoUtente(fd))
        new Collegamento(fd, processo, owner, mostra);
      else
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
  const QDeadlineTimer ascolto(kAttesaAscoltoMs);
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
  int fd = -1;
  for (;;) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Risposta::Nessuna;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0) break;
    ::close(fd);
    fd = -1;
    // Found on the socket alone, and gone meanwhile: this copy runs in
    // its place.
    if (soloCanale_ && Subentra()) return Risposta::Libera;
    // Not listening yet (it has only just taken the folder), or gone
    // meanwhile: then the folder is this copy's.
    if (esito_ == Esito::AltraCopia && PrendiSeLibero()) return Risposta::Libera;
    // A copy listens as soon as it holds the lock: a holder that does not
    // for a while, and that the file does not name as a running copy, is
    // another program. This copy runs without the lock.
    if (esito_ == Esito::AltraCopia && ascolto.hasExpired() && !CopiaViva(nelFile_)) {
      motivo_ = QStringLiteral("è tenuto da un altro programma, che non è Quintora");
      rimedio_ = QStringLiteral("Chiudi quel programma: al prossimo avvio Quintora userà di nuovo il file.");
      altroProcesso_ = 0;
      // (Another start of the same moment listens already: asked next.)
      if (SenzaBlocco()) return Risposta::NonUnaCopia;
    }
    if (scadenza.hasExpired()) return Risposta::Nessuna;
    if (Attendi(kPassoMs)) return Risposta::Interrotta;
  }
  // The copy that answers is the one the messages name.
  const qint64 suo = StessoUtente(fd);
  if (suo) altroProcesso_ = suo;
  const QByteArray richiesta = kMostra + Gettone(qgetenv("DESKTOP_STARTUP_ID")) + '\t' +
                               Gettone(qgetenv("XDG_ACTIVATION_TOKEN")) + '\n';
  if (!suo || !ScriviTutto(fd, richiesta)) {
    ::close(fd);
    fd = -1;
  }
  QByteArray letto;
  while (!scadenza.hasExpired()) {
    pollfd p[2] = {{fd, POLLIN, 0}, {interrompi_, POLLIN, 0}};
    const int pronto = ::poll(p, 2, static_cast<int>(std::min<qint64>(scadenza.remainingTime(), kPassoMs)));
    if (pronto < 0 && errno == EINTR) continue;
    if (pronto > 0 && (p[1].revents & POLLIN)) {
      interrotta_ = true;
      if (fd >= 0) ::close(fd);
      return Risposta::Interrotta;
    }
    if (pronto > 0 && fd >= 0 && p[0].revents) {
      char pezzo[kLunghezzaRichiesta];
      const ssize_t letti = ::recv(fd, pezzo, sizeof pezzo, MSG_DONTWAIT);
      if (letti < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (letti > 0) {
        letto.append(pezzo, letti);
        if (letto.contains('\n') || letto.size() >= kLunghezzaRichiesta) break;
        continue;
      }
      // Closed without an answer: the copy ended (killed while it was
      // stopped, say). The lock it held goes with it.
      ::close(fd);
      fd = -1;
      if (soloCanale_ && Subentra()) return Risposta::Libera;
    }
    // No answer yet: the copy may have ended meanwhile, its folder free.
    if (esito_ == Esito::AltraCopia && PrendiSeLibero()) {
      if (fd >= 0) ::close(fd);
      return Risposta::Libera;
    }
  }
  if (fd >= 0) ::close(fd);
  if (letto == kMostrata) return Risposta::Mostrata;
  if (letto == kChiude) return Risposta::InChiusura;
  // The last moment: ended just now, the folder is this copy's.
  if (esito_ == Esito::AltraCopia && PrendiSeLibero()) return Risposta::Libera;
  return Risposta::Nessuna;
}

bool CopiaUnica::AttendiEPrendi(int attesaMs) {
  if (esito_ != Esito::AltraCopia) return esito_ == Esito::Prima;
  const QDeadlineTimer scadenza(attesaMs);
  for (;;) {
    // A copy found on the socket alone has gone once nothing listens.
    if (soloCanale_) {
      socklen_t n = 0;
      const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool ascolta = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0;
      if (fd >= 0) ::close(fd);
      if (!ascolta && Subentra()) return true;
    } else if (PrendiSeLibero()) {
      return true;
    }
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

bool CopiaUnica::Subentra() {
  soloCanale_ = false;
  switch (ProvaBlocco()) {
    case Prova::Preso:
      Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"));
      Tieni();
      Apri();
      return true;
    case Prova::Impossibile:
      return SenzaBlocco();
    case Prova::Tenuto:
      // Another start took it meanwhile: that one is waited for now.
      motivo_.clear();
      rimedio_.clear();
      altroProcesso_ = nelFile_;
      return false;
  }
  return false;
}

bool CopiaUnica::PrendiSeLibero() {
  if (esito_ != Esito::AltraCopia || soloCanale_) return false;
  if (ProvaBlocco() != Prova::Preso) {
    // (A lock that cannot be had at all for a moment is tried again at the
    // next step.)
    motivo_.clear();
    rimedio_.clear();
    return false;
  }
  Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"));
  Tieni();
  Apri();
  return true;
}
