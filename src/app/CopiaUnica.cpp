#include "CopiaUnica.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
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

}  // namespace

CopiaUnica::CopiaUnica(const QString& cartellaDati)
    : cartella_(QDir::cleanPath(QFileInfo(cartellaDati).absoluteFilePath()) + u'/') {}

CopiaUnica::~CopiaUnica() {
  delete notifier_.data();
  if (ascolto_ >= 0) ::close(ascolto_);
  // (QLockFile lets its file go as it is destroyed.)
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

CopiaUnica::Esito CopiaUnica::Prendi() {
  if (std::exchange(preso_, true)) return esito_;
  QDir().mkpath(cartella_);
  blocco_ = std::make_unique<QLockFile>(FileBlocco());
  // Held as long as the program runs: never taken for its age, only for its
  // process being gone.
  blocco_->setStaleLockTime(0);
  // A lock there already is an earlier copy's: running, or ended without
  // a word.
  qint64 prima = 0;
  const bool lasciato = blocco_->getLockInfo(&prima, nullptr, nullptr);
  bool tenuto = blocco_->tryLock(0);
  // Its process number taken since by another copy (on another folder, say),
  // a lock whose holder has gone is still known: no one keeps the file lock
  // on it any more.
  if (!tenuto && blocco_->error() == QLockFile::LockFailedError)
    tenuto = blocco_->removeStaleLockFile() && blocco_->tryLock(0);
  if (tenuto) {
    if (lasciato)
      Log::Write(QStringLiteral("App - blocco della cartella dei dati lasciato da una copia finita senza chiudersi "
                                "(processo %1): ripreso")
                     .arg(prima));
    esito_ = Esito::Prima;
    Apri();
    return esito_;
  }
  if (blocco_->error() == QLockFile::LockFailedError) {
    esito_ = Esito::AltraCopia;
    blocco_->getLockInfo(&altroProcesso_, nullptr, nullptr);
    Log::Write(QStringLiteral("App - la cartella dei dati è già aperta da un'altra copia del programma (processo "
                              "%1): ")
                   .arg(altroProcesso_) +
               cartella_);
    return esito_;
  }
  // No lock here (a folder that cannot be written, a full disk): a copy
  // that listens on the folder is still found; none, this copy runs and
  // listens in its turn.
  Log::Write(QStringLiteral("App - blocco della cartella dei dati non creato, il programma va avanti senza: ") +
             FileBlocco());
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0 && (altroProcesso_ = StessoUtente(fd))) {
    ::close(fd);
    esito_ = Esito::AltraCopia;
    return esito_;
  }
  if (fd >= 0) ::close(fd);
  esito_ = Esito::SenzaBlocco;
  Apri();
  return esito_;
}

void CopiaUnica::Apri() {
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
  ascolto_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (ascolto_ < 0) return;
  // Requests that come before Ascolta wait in the queue of the socket.
  if (::bind(ascolto_, reinterpret_cast<const sockaddr*>(&a), n) != 0 || ::listen(ascolto_, 16) != 0) {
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

CopiaUnica::Risposta CopiaUnica::ChiediDiMostrarsi(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  socklen_t n = 0;
  const sockaddr_un a = Indirizzo(NomeCanale(cartella_), &n);
  int fd = -1;
  for (;;) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Risposta::Nessuna;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0) break;
    ::close(fd);
    fd = -1;
    // Not listening yet (it has only just taken the folder), or gone
    // meanwhile: then the folder is this copy's.
    if (esito_ == Esito::AltraCopia && PrendiSeLibero()) return Risposta::Libera;
    if (scadenza.hasExpired()) return Risposta::Nessuna;
    QThread::msleep(kPassoMs);
  }
  Risposta r = Risposta::Nessuna;
  const QByteArray richiesta = kMostra + Gettone(qgetenv("DESKTOP_STARTUP_ID")) + '\t' +
                               Gettone(qgetenv("XDG_ACTIVATION_TOKEN")) + '\n';
  if (StessoUtente(fd) && ScriviTutto(fd, richiesta)) {
    QByteArray letto;
    while (!letto.contains('\n') && letto.size() < kLunghezzaRichiesta && !scadenza.hasExpired()) {
      pollfd p{fd, POLLIN, 0};
      const int pronto = ::poll(&p, 1, static_cast<int>(std::min<qint64>(scadenza.remainingTime(), 1000)));
      if (pronto < 0 && errno == EINTR) continue;
      if (pronto <= 0) continue;
      char pezzo[kLunghezzaRichiesta];
      const ssize_t letti = ::recv(fd, pezzo, sizeof pezzo, 0);
      if (letti <= 0) break;
      letto.append(pezzo, letti);
    }
    if (letto == kMostrata)
      r = Risposta::Mostrata;
    else if (letto == kChiude)
      r = Risposta::InChiusura;
  }
  ::close(fd);
  return r;
}

bool CopiaUnica::AttendiEPrendi(int attesaMs) {
  if (!blocco_ || esito_ != Esito::AltraCopia) return esito_ == Esito::Prima;
  const QDeadlineTimer scadenza(attesaMs);
  while (!PrendiSeLibero()) {
    if (scadenza.hasExpired()) return false;
    QThread::msleep(kPassoMs);
  }
  return true;
}

bool CopiaUnica::PrendiSeLibero() {
  if (!blocco_ || !(blocco_->tryLock(0) || (blocco_->removeStaleLockFile() && blocco_->tryLock(0)))) return false;
  Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"));
  esito_ = Esito::Prima;
  altroProcesso_ = 0;
  Apri();
  return true;
}
