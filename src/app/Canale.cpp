#include "Canale.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "Log.h"
#include "Titolare.h"

namespace canale {

namespace {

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
// Between two looks at a connection that has not answered yet.
constexpr int kPassoMs = 50;

sockaddr_un Astratto(const QByteArray& nome, socklen_t* lunghezza) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Abstract: the first byte of the path is 0, and the name follows.
  const size_t n = std::min<size_t>(static_cast<size_t>(nome.size()), sizeof(a.sun_path) - 1);
  std::memcpy(a.sun_path + 1, nome.constData(), n);
  *lunghezza = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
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
QByteArray Presentazione(const QByteArray& canale, const QByteArray& sfida, bool aperta) {
  return QByteArray(kSono) + '\t' + ProvaDi(canale, sfida) + '\t' + (aperta ? kAperta : kInAvvio) + '\n';
}

// A folder's path with its links followed (as written, made absolute, while
// it is not there).
QString Percorso(const QString& cartella) {
  QFileInfo info(cartella);
  const QString percorso = info.canonicalFilePath();
  return percorso.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : percorso;
}

QByteArray NomeDi(const QByteArray& cartella, int quale) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArray::number(static_cast<qulonglong>(::geteuid())) + '\n');
  h.addData(cartella);
  QByteArray nome = QByteArrayLiteral("it.quintora.Quintora/") + h.result().toHex().left(40);
  if (quale > 0) nome += '/' + QByteArray::number(quale);
  return nome;
}

}  // namespace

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

QByteArray Nome(const QString& cartellaDati, int quale) {
  // The folder's identity once it is there; its path while it is not.
  const QString percorso = Percorso(cartellaDati);
  const QByteArray id = Identita(percorso);
  return NomeDi(id.isEmpty() ? QFile::encodeName(percorso) : QByteArrayLiteral("cartella ") + id, quale);
}

QByteArray NomeStorico(const QString& cartellaDati, int quale) {
  return NomeDi(QFile::encodeName(Percorso(cartellaDati)), quale);
}

Capo Chi(int fd) {
  ucred c{};
  socklen_t n = sizeof c;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0) return {};
  return {c.pid, c.uid == ::geteuid()};
}

int Collega(const QByteArray& nome) {
  socklen_t n = 0;
  const sockaddr_un a = Astratto(nome, &n);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), n) == 0) return fd;
  const int e = errno;
  ::close(fd);
  errno = e;
  return -1;
}

int Ascolta(const QByteArray& nome, int* errore) {
  socklen_t n = 0;
  const sockaddr_un a = Astratto(nome, &n);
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
}

// ---- the copy's side: who it is, at once; its window, from the window's thread ----

class Ascoltatore::Giro {
 public:
  explicit Giro(std::vector<Ascolto> ascolti) : ascolti_(std::move(ascolti)) {
    if (::pipe2(ferma_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(sveglia_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    try {
      thread_ = std::thread([this] { Gira(); });
    } catch (const std::system_error&) {
      Log::Write(QStringLiteral("App - il canale di questa cartella non ha un thread: le altre copie non potranno "
                                "chiedere a questa di mostrarsi"));
    }
  }
  ~Giro() {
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
  Giro(const Giro&) = delete;
  Giro& operator=(const Giro&) = delete;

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

  void Gira() {
    std::vector<Collegamento> aperti;
    bool estraneiDetti = false;
    auto estraneo = [&estraneiDetti](qint64 processo, const QString& cosa) {
      // (Said once: a program that knocks again and again fills no log.)
      if (std::exchange(estraneiDetti, true)) return;
      Log::Write(QStringLiteral("App - connessione sul canale ") + titolare::DaProcesso(processo) + QStringLiteral(" ") + cosa +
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
      ScriviTutto(c.fd, Presentazione(*c.chiave, campi[1], aperta_));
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
      if (campi.size() == 4) ScriviTutto(c.fd, Presentazione(*c.chiave, campi[3], aperta_));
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
        if (!titolare::Vivo(p.richiesta.processo))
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

std::vector<Voce> Sonda(const std::vector<Indirizzo>& nomi, int interrompi, bool* interrotta) {
  std::vector<Voce> voci(nomi.size());
  struct Domanda {
    size_t quale = 0;
    int fd = -1;
    QByteArray sfida, letto;
    // When to connect again (a copy too busy for now, a full queue).
    QDeadlineTimer riprova{QDeadlineTimer::Forever};
  };
  std::vector<Domanda> domande;
  for (size_t q = 0; q < nomi.size(); ++q) {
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
    const int fd = Collega(nomi[d.quale].nome);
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
    return std::any_of(voci.begin(), voci.end(), [](const Voce& v) { return v.tipo == Voce::Tipo::Copia; });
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
    p.push_back({interrompi, POLLIN, 0});
    const int pronto = ::poll(p.data(), p.size(), static_cast<int>(std::max<qint64>(attesa, 0)));
    if (pronto < 0 && errno != EINTR) break;
    if (pronto > 0 && interrompi >= 0 && (p.back().revents & POLLIN)) {
      if (interrotta) *interrotta = true;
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
      } else if (fine >= 0 && campi.size() == 3 && campi[0] == kSono && campi[1] == ProvaDi(nomi[d.quale].chiave, d.sfida)) {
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

Scambio ChiediDiMostrarsi(int fd, const QByteArray& chiave, bool comeVecchia, const QDeadlineTimer& scadenza,
                          qint64 processo, int interrompi) {
  const QByteArray sfida = Sfida();
  const QByteArray lanciatore =
      Gettone(qgetenv("DESKTOP_STARTUP_ID")) + '\t' + Gettone(qgetenv("XDG_ACTIVATION_TOKEN"));
  Scambio s;
  if (!ScriviTutto(fd, QByteArray(kMostra) + '\t' + lanciatore + (comeVecchia ? QByteArray("\n") : '\t' + sfida + '\n'))) {
    s.esito = Scambio::Esito::Chiusa;
    return s;
  }
  // An older build's answer is believed as it comes; this build's comes
  // after the copy has said who it is.
  bool conosciuta = comeVecchia;
  QByteArray letto;
  while (!scadenza.hasExpired()) {
    pollfd p[2] = {{fd, POLLIN, 0}, {interrompi, POLLIN, 0}};
    const int pronto = ::poll(p, 2, static_cast<int>(std::min<qint64>(scadenza.remainingTime(), kPassoMs)));
    if (pronto < 0 && errno == EINTR) continue;
    if (pronto > 0 && (p[1].revents & POLLIN)) {
      s.esito = Scambio::Esito::Interrotta;
      return s;
    }
    if (pronto <= 0 || !p[0].revents) {
      // No answer yet: the process may have ended meanwhile (stopped, then
      // killed), its folder free.
      if (processo > 0 && !titolare::Vivo(processo)) break;
      continue;
    }
    char pezzo[kLunghezzaRichiesta];
    const ssize_t letti = ::recv(fd, pezzo, sizeof pezzo, MSG_DONTWAIT);
    if (letti < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (letti <= 0) break;
    letto.append(pezzo, letti);
    for (qsizetype fine = letto.indexOf('\n'); fine >= 0; fine = letto.indexOf('\n')) {
      const QByteArray riga = letto.left(fine + 1);
      letto.remove(0, fine + 1);
      const QList<QByteArray> campi = riga.chopped(1).split('\t');
      if (!conosciuta && campi.size() == 3 && campi[0] == kSono && campi[1] == ProvaDi(chiave, sfida)) {
        conosciuta = s.identita = true;
        continue;
      }
      if (riga == kOccupata) s.esito = Scambio::Esito::Occupata;
      else if (conosciuta && riga == kMostrata) s.esito = Scambio::Esito::Mostrata;
      else if (conosciuta && riga == kChiude) s.esito = Scambio::Esito::InChiusura;
      else s.esito = Scambio::Esito::Chiusa, s.identita = false;  // not what a copy of this build answers
      return s;
    }
    if (letto.size() >= kLunghezzaRichiesta) break;
  }
  s.esito = scadenza.hasExpired() ? Scambio::Esito::Scaduta : Scambio::Esito::Chiusa;
  return s;
}

Ascoltatore::Ascoltatore(std::vector<Ascolto> ascolti) : giro_(std::make_unique<Giro>(std::move(ascolti))) {}
Ascoltatore::~Ascoltatore() = default;
bool Ascoltatore::Attivo() const { return giro_->Attivo(); }
void Ascoltatore::Aperta() { giro_->Aperta(); }
bool Ascoltatore::Consegna(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
  return giro_->Consegna(owner, std::move(mostra));
}

}  // namespace canale
