#include "CopiaUnica.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "DecisioneCopia.h"
#include "Log.h"
#include "Motivi.h"
#include "Titolare.h"

namespace {

// Between two tries to reach the copy that holds the folder.
constexpr int kPassoMs = 50;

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

// flock without waiting: 0, or errno.
int Blocca(int fd) {
  int r = -1;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

bool SenzaBlocchiNelSistema(int e) { return e == ENOLCK || e == EINVAL || e == EOPNOTSUPP || e == EBADF; }

// The folders where the build just before this one kept a lock of each data
// folder for this user: the runtime folder and the state folder, as the
// environment names them. Looked at, never made.
QStringList CartelleVecchieRiserve() {
  const QString utente = QString::number(static_cast<qulonglong>(::geteuid()));
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) runtime = QStringLiteral("/run/user/") + utente;
  QString stato = qEnvironmentVariable("XDG_STATE_HOME");
  if (stato.isEmpty()) stato = QDir::homePath() + QStringLiteral("/.local/state");
  QStringList cartelle;
  for (const QString& base : {runtime, stato}) {
    const QString c = QDir::cleanPath(base) + QStringLiteral("/it.quintora.Quintora/");
    if (!cartelle.contains(c)) cartelle << c;
  }
  return cartelle;
}

// The name of the data folder's lock that the build before kept there:
// "cartella-<device>-<inode>[-<birth>].lock"; empty when the folder is not
// there.
QString NomeVecchiaRiserva(const QString& cartella) {
  const QByteArray id = canale::Identita(cartella);
  return id.isEmpty() ? QString() : QStringLiteral("cartella-") + QString::fromLatin1(id) + QStringLiteral(".lock");
}

// Opens an existing lock file to be locked, never following a link nor
// waiting on a device; -1 when it cannot be opened.
int ApriEsistente(const QByteArray& percorso) {
  return ::open(percorso.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

// Whether the name `percorso` still leads to the open file `fd`.
bool AncoraSuo(int fd, const QByteArray& percorso) {
  struct stat suo {}, nome {};
  return ::fstat(fd, &suo) == 0 && ::lstat(percorso.constData(), &nome) == 0 && suo.st_dev == nome.st_dev &&
         suo.st_ino == nome.st_ino;
}

// The locks the build before kept of data folders, held by nobody (their
// copies ended without taking them away: killed, say): taken away, each
// while it is held here and its name still leads to it (a start of that
// build that opened it meanwhile finds, once it has the lock, that the name
// leads elsewhere, and tries again).
void TogliVecchieRiserve() {
  for (const QString& c : CartelleVecchieRiserve()) {
    const QByteArray cartella = QFile::encodeName(c);
    DIR* d = ::opendir(cartella.constData());
    if (!d) continue;
    while (const dirent* e = ::readdir(d)) {
      const QByteArray nome(e->d_name);
      if (!nome.startsWith("cartella-") || !nome.endsWith(".lock")) continue;
      const QByteArray percorso = cartella + nome;
      const int fd = ApriEsistente(percorso);
      if (fd < 0) continue;
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && Blocca(fd) == 0 &&
          AncoraSuo(fd, percorso))
        ::unlink(percorso.constData());
      ::close(fd);
    }
    ::closedir(d);
  }
}

}  // namespace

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

QString CopiaUnica::ProgrammaAltro() const { return QDir::toNativeSeparators(titolare::Programma(altroProcesso_)); }

QStringList CopiaUnica::FileVecchiaRiserva(const QString& cartellaDati) {
  const QString nome = NomeVecchiaRiserva(cartellaDati);
  QStringList file;
  if (nome.isEmpty()) return file;
  for (const QString& c : CartelleVecchieRiserve()) file << c + nome;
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

// ---- the locks ----------------------------------------------------------------------------

CopiaUnica::Prova CopiaUnica::ProvaCartella(QString* motivo) {
  // Opened to be read, as a folder (never a device waited on); never left
  // open in a program this copy starts (its lock would outlive the copy).
  const int fd = ::open(QFile::encodeName(cartella_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *motivo = motivo::DelSistema(errno);
    return Prova::Impossibile;
  }
  const int e = Blocca(fd);
  if (e == 0) {
    blocchi_.push_back({fd, false, false});
    return Prova::Preso;
  }
  if (e == EWOULDBLOCK) {
    struct stat st {};
    titolare_ = ::fstat(fd, &st) == 0 ? titolare::Cerca(st, fd, titolarePrecedente_) : 0;
    ::close(fd);
    return Prova::Tenuto;
  }
  ::close(fd);
  *motivo = SenzaBlocchiNelSistema(e) ? QStringLiteral("il sistema non offre blocchi in quella cartella")
                                      : motivo::DelSistema(e);
  return Prova::Impossibile;
}

CopiaUnica::Prova CopiaUnica::ProvaVecchiaRiserva() {
  for (const QString& f : FileVecchiaRiserva(cartella_)) {
    const QByteArray percorso = QFile::encodeName(f);
    const int fd = ApriEsistente(percorso);
    if (fd < 0) continue;
    struct stat st {};
    const bool tenuto = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Blocca(fd) == EWOULDBLOCK;
    if (tenuto) {
      titolare_ = titolare::Cerca(st, fd, titolarePrecedente_);
      fileTenuto_ = f;
    }
    ::close(fd);
    if (tenuto) return Prova::Tenuto;
  }
  return Prova::Preso;
}

CopiaUnica::Prova CopiaUnica::ProvaFile(const QString& file, QString* motivo, QString* rimedio, bool* cartella) {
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
        if (const qint64 p = titolare::Cerca(st, -1); p > 0) {
          titolare_ = p;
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
          return impossibile(QStringLiteral("non si può creare: ") + motivo::DelSistema(e, file),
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
    e = Blocca(fd);
    if (e == EWOULDBLOCK) {
      // Who holds it, as the system says: never the number in the file.
      titolare_ = titolare::Cerca(suo, fd, titolarePrecedente_);
      ::close(fd);
      return Prova::Tenuto;
    }
    if (e != 0) {
      ::close(fd);
      if (SenzaBlocchiNelSistema(e))
        return impossibile(
            QStringLiteral("il sistema non offre blocchi dei file in quella cartella (una cartella di rete, forse)"),
            QStringLiteral("Un nuovo avvio su questo computer trova lo stesso questa copia: non c'è nulla da fare."));
      return impossibile(QStringLiteral("non si può bloccare (") + motivo::DelSistema(e) + u')');
    }
    // Locked: still the file that has the name? (Another put in its place
    // between the opening and the lock is tried again.)
    if (AncoraSuo(fd, percorso)) {
      blocchi_.push_back({fd, true, scrivibile});
      return Prova::Preso;
    }
    ::close(fd);
  }
  return impossibile(QStringLiteral("cambia di continuo"));
}

decisione::Blocchi CopiaUnica::ProvaBlocchi() {
  using Stato = decisione::Blocchi::Stato;
  Lascia();
  perLaCartella_ = false;
  motivo_.clear();
  rimedio_.clear();
  motivoCartella_.clear();
  fileTenuto_.clear();
  titolare_ = 0;
  auto tenuti = [this](const QString& file, bool primo) {
    Lascia();
    if (fileTenuto_.isEmpty()) fileTenuto_ = file;
    if (titolare_ > 0) titolarePrecedente_ = titolare_;
    return decisione::Blocchi{Stato::Tenuti, titolare_, primo};
  };
  // The folder's own lock first, then the one the build before kept of it
  // elsewhere, then Quintora.lock: the order in which the builds that know
  // them take them, so that two starts of different builds never each hold
  // one while waiting on the other's.
  if (ProvaCartella(&motivoCartella_) == Prova::Tenuto) return tenuti(cartella_, true);
  if (ProvaVecchiaRiserva() == Prova::Tenuto) return tenuti(fileTenuto_, false);
  switch (ProvaFile(FileBlocco(), &motivo_, &rimedio_, &perLaCartella_)) {
    case Prova::Tenuto:
      return tenuti(FileBlocco(), blocchi_.empty());
    case Prova::Preso:
      break;
    case Prova::Impossibile:
      if (!blocchi_.empty()) break;
      return {Stato::Nessuno, 0, false};
  }
  soloCartella_ = std::none_of(blocchi_.begin(), blocchi_.end(), [](const Bloccato& b) { return b.file; });
  return {Stato::Presi, 0, false};
}

void CopiaUnica::Tieni() {
  const QByteArray testo = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  for (const Bloccato& b : blocchi_) {
    if (!b.file) continue;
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
      if (titolare::Vivo(prima))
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
  if (soloCartella_)
    Log::Write(QStringLiteral("App - file di blocco della cartella dei dati non usato (") + motivo_ +
               QStringLiteral("): ") + FileBlocco() +
               QStringLiteral("; la cartella è tenuta con il blocco della cartella stessa"));
  else if (!motivoCartella_.isEmpty())
    Log::Write(QStringLiteral("App - blocco della cartella dei dati stessa non usato (") + motivoCartella_ +
               QStringLiteral("): la cartella è tenuta con il file di blocco ") + FileBlocco());
  TogliVecchieRiserve();
}

void CopiaUnica::Lascia() {
  for (const Bloccato& b : std::exchange(blocchi_, {})) {
    if (b.scrivibile) {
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
             QStringLiteral("), e nemmeno il blocco della cartella stessa (") + motivoCartella_ +
             QStringLiteral("): il programma va avanti senza: ") + FileBlocco());
}

void CopiaUnica::InUsoDa(qint64 processo, const QString& stato) {
  esito_ = Esito::InUso;
  altroProcesso_ = processo;
  perLaCartella_ = false;
  fuoriVista_ = processo <= 0;
  fermo_ = titolare::Fermo(processo);
  if (fileTenuto_.isEmpty()) fileTenuto_ = FileBlocco();
  if (fermo_) {
    motivo_ = titolare::DaProcesso(processo) +
              QStringLiteral(", che è fermo: il sistema lo mostra sospeso, e finché è sospeso non risponde");
    rimedio_ = QStringLiteral("Fai continuare quel processo (con fg nel terminale in cui è stato sospeso, o con kill "
                              "-CONT %1), oppure chiudilo (kill %1). Poi avvia di nuovo Quintora.")
                   .arg(processo);
  } else if (processo > 0) {
    motivo_ = titolare::DaProcesso(processo) + stato;
    rimedio_ = QStringLiteral("Se quel programma è Quintora, passa alla sua finestra o chiudila; altrimenti chiudi "
                              "quel programma. Poi avvia di nuovo Quintora.");
  } else if (titolare::DiscoCondiviso(cartella_)) {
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
  Log::Write((CartellaTenuta() ? QStringLiteral("App - il blocco della cartella dei dati (")
                               : QStringLiteral("App - il file di blocco della cartella dei dati (")) +
             fileTenuto_ + QStringLiteral(") è tenuto ") + motivo_ + QStringLiteral(": questo avvio finisce"));
}

// ---- the channel ----------------------------------------------------------------------------

void CopiaUnica::Trovata(const canale::Voce& v, int quale) {
  esito_ = Esito::AltraCopia;
  const bool verificata = v.tipo == canale::Voce::Tipo::Copia;
  // A name that takes no connection (a copy stopped, its queue full) is
  // taken as the holder's.
  const qint64 processo = v.processo > 0 ? v.processo : titolare_;
  const bool nuova = altroProcesso_ != processo || verificata_ != verificata;
  altroProcesso_ = processo;
  nomeAltro_ = nomi_[quale].nome;
  chiaveAltro_ = nomi_[quale].chiave;
  verificata_ = verificata;
  altraVecchia_ = v.tipo == canale::Voce::Tipo::Estraneo;
  if (!nuova) return;
  if (verificata)
    Log::Write(QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del programma (processo %1): ")
                   .arg(altroProcesso_) +
               cartella_);
  else
    Log::Write(QStringLiteral("App - la cartella dei dati è tenuta ") + titolare::DaProcesso(altroProcesso_) +
               QStringLiteral(", che ascolta sul canale di Quintora senza dire chi è: gli si chiede di mostrare la "
                              "sua finestra: ") +
               cartella_);
}

void CopiaUnica::Chiudi() {
  ascoltatore_.reset();
  canale_ = -1;
}

bool CopiaUnica::Occupa(const std::vector<canale::Voce>& voci, bool senzaBlocco) {
  std::vector<canale::Ascoltatore::Ascolto> ascolti;
  std::vector<canale::Voce> viste = voci;
  for (int q = 0; q < kCanali && canale_ < 0; ++q) {
    if (viste[q].tipo != canale::Voce::Tipo::Libero) continue;
    int e = 0;
    if (const int fd = canale::Ascolta(nomi_[q].nome, &e); fd >= 0) {
      ascolti.push_back({fd, nomi_[0].chiave});
      canale_ = q;
    } else if (e != EADDRINUSE) {
      Log::Write(QStringLiteral("App - le altre copie del programma non potranno chiedere a questa di mostrarsi: ") +
                 motivo::DelSistema(e));
      break;
    } else {
      // Taken since it was looked at: by another program, or, where no
      // lock can be had, by a start of the same moment, which is then the
      // copy (it looked first).
      viste[q] = canale::Sonda({nomi_[q]}, interrompi_, &interrotta_).front();
      if (senzaBlocco && viste[q].tipo == canale::Voce::Tipo::Copia) {
        Trovata(viste[q], q);
        return false;
      }
    }
  }
  // A name as the builds before the folder's identity named the channel,
  // where a start of such a build finds this copy.
  for (int q = kCanali; q < static_cast<int>(nomi_.size()); ++q) {
    int e = 0;
    if (const int fd = canale::Ascolta(nomi_[q].nome, &e); fd >= 0) {
      ascolti.push_back({fd, nomi_[kCanali].chiave});
      break;
    } else if (e != EADDRINUSE) {
      break;
    }
  }
  if (!ascolti.empty()) {
    ascoltatore_ = std::make_unique<canale::Ascoltatore>(std::move(ascolti));
    if (ascoltatore_->Attivo()) {
      ascoltatore_->Aperta();
    } else {
      ascoltatore_.reset();
      canale_ = -1;
    }
  }
  // What other programs hold of the channel, said now that this copy knows
  // it is the copy.
  for (int q = 0; q < kCanali; ++q) {
    const canale::Voce& v = viste[q];
    if (v.tipo == canale::Voce::Tipo::Libero || v.tipo == canale::Voce::Tipo::Copia) continue;
    if (q == 0 && !ascoltatore_) canaleAltrui_ = titolare::DaProcesso(v.processo);
    Log::Write(QStringLiteral("App - il nome del canale di questa cartella (@") + QString::fromLatin1(nomi_[q].nome) +
               QStringLiteral(") è tenuto ") + titolare::DaProcesso(v.processo) +
               (ascoltatore_ ? QStringLiteral(", che non risponde come Quintora: questa copia ascolta su un altro nome")
                             : QStringLiteral(", che non risponde come Quintora: le altre copie non potranno chiedere "
                                              "a questa di mostrarsi")));
  }
  return true;
}

// ---- the decision -----------------------------------------------------------------------------

CopiaUnica::Esito CopiaUnica::Prendi() {
  if (std::exchange(preso_, true)) return esito_;
  QDir().mkpath(cartella_);
  nomi_.clear();
  for (int q = 0; q < kCanali; ++q) nomi_.push_back({NomeCanale(cartella_, q), NomeCanale(cartella_)});
  for (int q = 0; q < kCanali; ++q) nomi_.push_back({NomeCanaleStorico(cartella_, q), NomeCanaleStorico(cartella_)});
  return Decidi(kAttesaAscoltoMs);
}

CopiaUnica::Esito CopiaUnica::Decidi(int attesaMs) {
  using Cosa = decisione::Decisione::Cosa;
  const bool eraAltra = esito_ == Esito::AltraCopia;
  Chiudi();
  Lascia();
  canaleAltrui_.clear();
  soloCartella_ = fuoriVista_ = fermo_ = false;
  const QDeadlineTimer scadenza(attesaMs);
  for (;;) {
    // The lock first, then the channel.
    decisione::Blocchi blocchi = ProvaBlocchi();
    const std::vector<canale::Voce> voci = canale::Sonda(nomi_, interrompi_, &interrotta_);
    if (interrotta_) {
      Lascia();
      esito_ = Esito::AltraCopia;
      return esito_;
    }
    // A copy of the build before, started in another environment (its lock
    // of the folder elsewhere) and silent on the channel (stopped): it holds
    // the folder all the same.
    if (blocchi.stato == decisione::Blocchi::Stato::Presi) {
      const QString nome = NomeVecchiaRiserva(cartella_);
      for (const canale::Voce& v : voci) {
        if (v.tipo != canale::Voce::Tipo::Muto && v.tipo != canale::Voce::Tipo::Estraneo) continue;
        if (const QString f = titolare::FileTenutoDi(v.processo, nome); !f.isEmpty()) {
          Lascia();
          fileTenuto_ = f;
          titolare_ = v.processo;
          blocchi = {decisione::Blocchi::Stato::Tenuti, v.processo, false};
          break;
        }
      }
    }
    const decisione::Decisione d = decisione::Decidi(blocchi, voci, scadenza.hasExpired());
    switch (d.cosa) {
      case Cosa::Tieni: {
        const bool senzaBlocco = blocchi.stato == decisione::Blocchi::Stato::Nessuno;
        if (!Occupa(voci, senzaBlocco)) return esito_;
        if (senzaBlocco) SenzaBlocco();
        else Tieni();
        if (eraAltra)
          Log::Write(QStringLiteral("App - la copia che teneva la cartella dei dati è finita: la cartella è di "
                                    "questa"));
        return esito_;
      }
      case Cosa::Chiedi:
        Lascia();
        Trovata(voci[d.voce], d.voce);
        return esito_;
      case Cosa::InUso: {
        // Nowhere on the channel (in another network namespace, another
        // user's, one that could take no name of it): the folder is in use
        // all the same.
        const canale::Voce& primo = voci.front();
        const bool occupato = primo.tipo != canale::Voce::Tipo::Libero && primo.processo != blocchi.titolare;
        InUsoDa(blocchi.titolare,
                occupato ? QStringLiteral(", a cui non si è potuto chiedere chi è: il canale con cui Quintora porta in "
                                          "primo piano la sua finestra è occupato ") +
                               titolare::DaProcesso(primo.processo)
                         : QStringLiteral(", che non si fa trovare sul canale con cui Quintora porta in primo piano "
                                          "la sua finestra"));
        return esito_;
      }
      case Cosa::Riguarda:
        // (Looking costs a look at every process's files: a few times a
        // second.)
        Lascia();
        if (Attendi(4 * kPassoMs)) {
          esito_ = Esito::AltraCopia;
          return esito_;
        }
        break;
    }
  }
}

bool CopiaUnica::Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra) {
  if (!ascoltatore_ || esito_ == Esito::AltraCopia || esito_ == Esito::InUso) return false;
  return ascoltatore_->Consegna(owner, std::move(mostra));
}

CopiaUnica::Risposta CopiaUnica::ChiediDiMostrarsi(int attesaMs) {
  using Scambio = canale::Scambio::Esito;
  const QDeadlineTimer scadenza(attesaMs);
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
  // No answer: the holder said as it is (a copy that proved it is one is
  // said as a copy: fermo_ tells whether it is stopped).
  auto nessuna = [this] {
    fermo_ = titolare::Fermo(altroProcesso_);
    if (!verificata_ || fermo_)
      InUsoDa(altroProcesso_, QStringLiteral(", che non ha risposto alla richiesta di mostrare la sua finestra"));
    return Risposta::Nessuna;
  };
  // Who holds the folder now, looked at again.
  auto diNuovo = [&] { Decidi(static_cast<int>(std::min<qint64>(scadenza.remainingTime(), kAttesaAscoltoMs))); };
  for (;;) {
    if (const std::optional<Risposta> r = altrimenti()) return *r;
    const int fd = canale::Collega(nomeAltro_);
    const int errore = errno;
    const canale::Capo chi = fd >= 0 ? canale::Chi(fd) : canale::Capo{};
    if (fd < 0 || !chi.utente || chi.processo != altroProcesso_) {
      if (fd >= 0) ::close(fd);
      if (scadenza.hasExpired()) return nessuna();
      if (Attendi(kPassoMs)) return Risposta::Interrotta;
      // Its queue still full, and the process still there: asked again.
      // Otherwise gone from where it listened.
      if (!(fd < 0 && errore == EAGAIN && titolare::Vivo(altroProcesso_))) diNuovo();
      continue;
    }
    const canale::Scambio s =
        canale::ChiediDiMostrarsi(fd, chiaveAltro_, altraVecchia_, scadenza, altroProcesso_, interrompi_);
    ::close(fd);
    if (s.identita && !verificata_) {
      verificata_ = true;
      Log::Write(QStringLiteral("App - il processo %1, che tiene la cartella dei dati, è un'altra copia del programma")
                     .arg(altroProcesso_));
    }
    switch (s.esito) {
      case Scambio::Mostrata: return Risposta::Mostrata;
      case Scambio::InChiusura: return Risposta::InChiusura;
      case Scambio::Interrotta: interrotta_ = true; return Risposta::Interrotta;
      case Scambio::Scaduta: return nessuna();
      case Scambio::Occupata: break;  // too many starts at once: asked again in a moment
      case Scambio::Chiusa: {
        // Closed without its answer. Ended: who holds the folder now. Still
        // there, and not understanding this build's request: asked as an
        // older build asks; not understanding that either, it cannot be
        // asked.
        if (!titolare::Vivo(altroProcesso_)) {
          diNuovo();
          continue;
        }
        if (s.identita) break;
        if (!std::exchange(altraVecchia_, true)) continue;
        InUsoDa(altroProcesso_,
                QStringLiteral(", che sul canale di Quintora non ha capito la richiesta di mostrare la sua finestra"));
        return Risposta::NonCapisce;
      }
    }
    if (Attendi(kPassoMs)) return Risposta::Interrotta;
    if (scadenza.hasExpired()) return nessuna();
  }
}

bool CopiaUnica::AttendiEPrendi(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  while (esito_ == Esito::AltraCopia) {
    if (scadenza.hasExpired() || Attendi(kPassoMs)) return false;
    Decidi(static_cast<int>(std::min<qint64>(scadenza.remainingTime(), kAttesaAscoltoMs)));
  }
  return esito_ == Esito::Prima || esito_ == Esito::SenzaBlocco;
}
