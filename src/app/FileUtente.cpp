#include "FileUtente.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>


#include "Log.h"
#include "Motivi.h"
#include "data/user/userDB.h"
#include "mFunz.h"

namespace avvio {

namespace {

// How often the window's thread looks at what it waits for: the window's
// first paint, the end of the program's own reading or writing.
constexpr int kPassoMs = 50;
// How long the end waits for the threads of the watch and of the opening:
// what they may be doing past that (the rollback of a journal another
// program left) runs out on its own.
constexpr int kAttesaFineMs = 200;

// A thread's work whose result goes to an object of the window's thread by a
// queued call, and which may outlive that object: the end clears `owner`
// under the lock, so that nothing is posted to an object gone.
struct Consegna {
  std::mutex m;
  std::condition_variable cv;
  QObject* owner = nullptr;
  bool finita = false;
  std::atomic<bool> ferma{false};
};

// Waits at most kAttesaFineMs for the thread of `c` to end, its owner
// cleared and its work stopped; one still busy is left to run out.
void FinisciConsegna(const std::shared_ptr<Consegna>& c, const QString& riga) {
  std::unique_lock<std::mutex> lock(c->m);
  c->owner = nullptr;
  c->ferma.store(true);
  DbSQLite::Interrompi(&c->ferma);
  if (c->cv.wait_for(lock, std::chrono::milliseconds(kAttesaFineMs), [&] { return c->finita; })) return;
  if (!riga.isEmpty()) Log::Write(riga);
  LasciaAllaFine([c] {
    std::lock_guard<std::mutex> l(c->m);
    return !c->finita;
  });
}

// The openings held back (FileUtente::TrattieniAperture).
struct Trattenute {
  std::mutex m;
  std::condition_variable cv;
  bool si = false;
};
Trattenute& LeTrattenute() {
  static auto* t = new Trattenute;  // never destroyed: a thread left at the end may wait on it
  return *t;
}

// An opening held back waits here, before it reads anything, until it is
// let go or stopped.
void AttendiSeTrattenute(const std::atomic<bool>& ferma) {
  Trattenute& t = LeTrattenute();
  std::unique_lock<std::mutex> lock(t.m);
  while (t.si && !ferma.load()) t.cv.wait_for(lock, std::chrono::milliseconds(10));
}

}  // namespace

namespace {
std::atomic<quint64> g_sguardiRisposti{0};
}  // namespace

quint64 FileUtente::SguardiRisposti() { return g_sguardiRisposti.load(); }

void FileUtente::TrattieniAperture(bool trattieni) {
  Trattenute& t = LeTrattenute();
  std::lock_guard<std::mutex> lock(t.m);
  t.si = trattieni;
  t.cv.notify_all();
}

// The watch: on a thread of its own, looks at the held file once every
// userDB::kRiprovaMs, never more often however often it is asked (a second
// after the last look began, at the soonest), and hands its answer to the
// window's thread. A look takes no lock on the file (userDB::TenutoDaAltri).
// Its state is shared with the thread, which may outlive the FileUtente when
// the end leaves it to run out.
class FileUtente::Sentinella {
 public:
  explicit Sentinella(FileUtente* proprietario) {
    stato_ = std::make_shared<Condiviso>();
    stato_->proprietario = proprietario;
    std::thread(&Sentinella::Giro, stato_).detach();
  }

  // Looks at `file` from now on (`perScrittura`: whether it can be written).
  void Guarda(const QString& file, bool perScrittura) {
    std::lock_guard<std::mutex> lock(stato_->m);
    stato_->file = file;
    stato_->perScrittura = perScrittura;
    stato_->attiva = true;
    stato_->cv.notify_all();
  }
  void Sospendi() {
    std::lock_guard<std::mutex> lock(stato_->m);
    stato_->attiva = false;
    stato_->cv.notify_all();
  }
  // The looks begun so far: an answer carries the number of its own.
  quint64 Avviati() const {
    std::lock_guard<std::mutex> lock(stato_->m);
    return stato_->avviati;
  }
  // The end: the thread stops (its look interrupted) and is waited for a
  // moment; one still busy is left to run out.
  void Fine() {
    std::unique_lock<std::mutex> lock(stato_->m);
    stato_->fine = true;
    stato_->proprietario = nullptr;
    stato_->ferma.store(true);
    DbSQLite::Interrompi(&stato_->ferma);
    stato_->cv.notify_all();
    if (!stato_->cv.wait_for(lock, std::chrono::milliseconds(kAttesaFineMs), [&] { return stato_->finita; })) {
      Log::Write(QStringLiteral("FileUtente - sguardo sul file non finito alla chiusura, lasciato al sistema"));
      LasciaAllaFine([s = stato_] {
        std::lock_guard<std::mutex> l(s->m);
        return !s->finita;
      });
    }
  }

 private:
  struct Condiviso {
    mutable std::mutex m;
    std::condition_variable cv;
    FileUtente* proprietario = nullptr;
    QString file;
    bool perScrittura = false;
    bool attiva = false;
    bool fine = false;
    bool finita = false;
    quint64 sguardi = 0;
    quint64 avviati = 0;
    std::atomic<bool> ferma{false};
  };

  static void Giro(std::shared_ptr<Condiviso> s) {
    using Orologio = std::chrono::steady_clock;
    std::optional<Orologio::time_point> ultimo;
    std::unique_lock<std::mutex> lock(s->m);
    for (;;) {
      s->cv.wait(lock, [&] { return s->fine || s->attiva; });
      if (s->fine) break;
      if (ultimo) {
        const auto quando = *ultimo + std::chrono::milliseconds(userDB::kRiprovaMs);
        if (Orologio::now() < quando) {
          s->cv.wait_until(lock, quando, [&] { return s->fine || !s->attiva; });
          continue;
        }
      }
      ultimo = Orologio::now();
      const QString file = s->file;
      const bool perScrittura = s->perScrittura;
      const quint64 avvio = ++s->avviati;
      lock.unlock();
      // A journal left beside the file by a write that did not end is
      // rolled back by the look's reading, once no one holds the file: the
      // player is told.
      const bool giornale = !file.isEmpty() && GiornaleAccanto(file);
      const bool tenuto = !file.isEmpty() && userDB::TenutoDaAltri(file, perScrittura, &s->ferma);
      const bool annullato = giornale && !tenuto && !GiornaleAccanto(file);
      lock.lock();
      if (s->fine) break;
      const quint64 sguardo = ++s->sguardi;
      // Posted under the lock: the end, which takes it, cannot come between.
      if (FileUtente* p = s->proprietario)
        QMetaObject::invokeMethod(
            p, [p, tenuto, sguardo, avvio, annullato] { p->Risposta(tenuto, sguardo, avvio, annullato); },
            Qt::QueuedConnection);
    }
    s->finita = true;
    s->cv.notify_all();
  }

  std::shared_ptr<Condiviso> stato_;
};

// What an opening off the window's thread gives back.
struct FileUtente::EsitoApertura {
  // A journal that cannot be rolled back: nothing else was done.
  std::optional<GiornaleNonAnnullabile> giornale;
  EsitoUtente esito;
  VerdettoUtente verdetto;
  // The connection the opening made and read the file on, for the module
  // handle to take over (none when the file was not opened).
  std::unique_ptr<DbSQLite> connessione;
};

// The opening off the window's thread: SQLite's check of the file, unless
// its verdict on the very file, unchanged, is given, then the opening with
// that verdict on a connection of its own. Its result is posted to the
// FileUtente; the end stops it (its wait for a lock and its reading end at
// once) and leaves what no stop ends to run out.
class FileUtente::Apertura {
 public:
  struct Richiesta {
    QString cartellaDati, cartellaSpedita, percorso;
    bool ancoraTenuto = false;
    bool giornaleAnnullato = false;
    std::optional<VerdettoUtente> verdetto;
  };

  Apertura(FileUtente* proprietario, Richiesta r) : c_(std::make_shared<Consegna>()) {
    c_->owner = proprietario;
    std::thread(&Apertura::Lavoro, c_, std::move(r)).detach();
  }
  // Its result names it: one of an opening gone is dropped.
  const void* Id() const { return c_.get(); }
  // A later opening takes its place: this one's result is dropped, its work
  // stopped and left to end by itself.
  ~Apertura() {
    std::lock_guard<std::mutex> lock(c_->m);
    c_->owner = nullptr;
    c_->ferma.store(true);
    DbSQLite::Interrompi(&c_->ferma);
  }
  // At the end: stopped, and waited for a moment.
  void Fine(const QString& percorso) {
    Log::Write(QStringLiteral("FileUtente - controllo del file interrotto dalla chiusura: ") + percorso);
    FinisciConsegna(c_, QStringLiteral("FileUtente - controllo del file non finito alla chiusura, lasciato al "
                                       "sistema: ") +
                            percorso);
  }

 private:
  static void Lavoro(std::shared_ptr<Consegna> c, Richiesta r) {
    auto esito = std::make_shared<EsitoApertura>();
    Svolgi(*c, r, *esito);
    std::lock_guard<std::mutex> lock(c->m);
    c->finita = true;
    c->cv.notify_all();
    if (QObject* owner = c->owner) {
      auto* p = static_cast<FileUtente*>(owner);
      const void* id = c.get();
      QMetaObject::invokeMethod(p, [p, id, esito] { p->FinisciApertura(id, esito); }, Qt::QueuedConnection);
    }
  }

  static void Svolgi(Consegna& c, const Richiesta& r, EsitoApertura& out) {
    // A journal the program may not roll back is known from the permissions,
    // before any reading.
    if ((out.giornale = GiornaleBloccato(r.percorso, QString()))) return;
    const bool valido = r.verdetto && r.verdetto->percorso == r.percorso &&
                        r.verdetto->integrita != DbSQLite::Integrity::Unknown &&
                        ImprontaDi(r.percorso) == r.verdetto->dopo;
    if (valido) {
      AttendiSeTrattenute(c.ferma);
      out.verdetto = *r.verdetto;
    } else {
      Log::Write(QStringLiteral("wMain.Open - controllo del file dei sistemi salvati iniziato: ") + r.percorso);
      AttendiSeTrattenute(c.ferma);
      out.verdetto = ControllaFileUtente(r.percorso, &c.ferma);
    }
    if (c.ferma.load()) {
      out.esito.occupato = true;
      return;
    }
    if (!out.verdetto.giornaleBloccato.isEmpty() &&
        (out.giornale = GiornaleBloccato(r.percorso, out.verdetto.giornaleBloccato)))
      return;
    if (r.giornaleAnnullato) out.verdetto.giornaleAnnullato = true;
    auto conn = std::make_unique<DbSQLite>();
    conn->SetBusyTimeout(userDB::kAttesaBreveMs);
    conn->SetStopFlag(&c.ferma);
    out.esito = ApriDatabaseUtenteSu(*conn, r.cartellaDati, r.cartellaSpedita, r.ancoraTenuto, &out.verdetto);
    conn->SetStopFlag(nullptr);
    if (c.ferma.load()) {
      out.esito = {};
      out.esito.occupato = true;
      return;
    }
    if (conn->IsConnected() && !out.esito.occupato) out.connessione = std::move(conn);
  }

  std::shared_ptr<Consegna> c_;
};

FileUtente::FileUtente(QObject* parent) : QObject(parent) {
  tmrAggiornamento_ = new QTimer(this);
  tmrAggiornamento_->setInterval(userDB::kRiprovaMs);
  connect(tmrAggiornamento_, &QTimer::timeout, this, [this] {
    // Tried again once the disk has more room than at the last try, or a
    // while after it: never a write a second on a disk that stays full.
    if (SpazioLibero() > spazioAllaProva_ || dallaProva_.hasExpired(kRiprovaAggiornamentoMs)) RiprovaAggiornamento();
  });
  tmr_ = new QTimer(this);
  tmr_->setInterval(kPassoMs);
  connect(tmr_, &QTimer::timeout, this, &FileUtente::Tick);
  sentinella_ = std::make_shared<Sentinella>(this);
  userDB::Coordinamento c;
  c.conDatabase = [this](QObject* contesto, std::function<void()> comando, const QString& scrittura,
                         const QString& chiede, bool senzaAttesa) {
    return Esegui(contesto, std::move(comando), scrittura, chiede, senzaAttesa);
  };
  c.quandoLibero = [this](QObject* contesto, std::function<void()> comando) {
    QuandoLibero(contesto, std::move(comando));
  };
  c.attendiRilascio = [this](QObject* contesto, std::function<void()> comando, const QString& scrittura) {
    AttendiRilascio(contesto, std::move(comando), scrittura);
  };
  c.diPresa = [this](const QString& t, const QString& m, const QString& s) { DiPresa(t, m, s); };
  c.rifiutoPerPresa = [this](const QString& t, const QString& m, const QString& s) { RifiutoPerPresa(t, m, s); };
  c.stato = [this] { return StatoPerIModuli(); };
  c.riprovaAggiornamento = [this] { return RiprovaAggiornamento(); };
  userDB::ImpostaCoordinamento(std::move(c));
}

FileUtente::~FileUtente() {
  Ferma();
  userDB::ImpostaCoordinamento({});
}

userDB::StatoApertura FileUtente::StatoPerIModuli() const {
  userDB::StatoApertura s;
  s.inAttesa = stato_ == Stato::InControllo || stato_ == Stato::Tenuto;
  s.inControllo = stato_ == Stato::InControllo;
  if (stato_ == Stato::GiornaleBloccato) s.giornaleBloccato = giornaleBloccato_;
  return s;
}

QString FileUtente::File() const { return percorso_.isEmpty() ? userDB::Resolve().DatabaseFile : percorso_; }

QList<Messaggio> FileUtente::Apri(const QString& cartellaDati, const QString& cartellaSpedita) {
  // Whatever an opening before this one waited for is over.
  sentinella_->Sospendi();
  tmr_->stop();
  tmrAggiornamento_->stop();
  apertura_.reset();
  verdetto_.reset();
  giornaleAnnullato_ = letturePendenti_ = listeDaRileggere_ = presaDetta_ = presaInScrittura_ = false;
  messaggioPresa_.clear();
  presaDaDire_.reset();
  giornaleBloccato_.clear();
  stato_ = Stato::Aperto;
  cartellaDati_ = cartellaDati;
  cartellaSpedita_ = cartellaSpedita;
  percorso_ = cartellaDati + QStringLiteral("UserData.s3db");
  dallApertura_.start();
  if (RimandaDatabaseUtente(cartellaDati)) {
    // A journal the program may not roll back is said at once: no check
    // would read the file.
    if (const std::optional<GiornaleNonAnnullabile> g = GiornaleBloccato(percorso_, QString())) {
      Blocca(*g, false);
      return {g->messaggio};
    }
    stato_ = Stato::InControllo;
    tmr_->start();
    return {};
  }
  const EsitoUtente e = ApriDatabaseUtente(cartellaDati, cartellaSpedita);
  AttendiAggiornamento();
  tenutoPrima_ = e.occupato;
  if (e.occupato) {
    Tieni(e.perScrittura);
    // Said with the start's messages: the pages say it no more.
    presaDetta_ = true;
    messaggioPresa_ = e.messaggi.value(0).testo;
  }
  return e.messaggi;
}

void FileUtente::FinestraDipinta() {
  finestraDipinta_ = true;
  if (stato_ == Stato::InControllo && !apertura_) Tick();
}

void FileUtente::Tick() {
  if (fermato_) return;
  if (stato_ == Stato::InControllo && !apertura_) {
    // Nothing of the file is read while the window is made.
    if (!finestraDipinta_ && !dallApertura_.hasExpired(kAttesaFinestraMs)) return;
    AvviaApertura();
  }
  Avanza();
}

bool FileUtente::VerdettoValido() const {
  return verdetto_ && verdetto_->percorso == percorso_ && verdetto_->integrita != DbSQLite::Integrity::Unknown &&
         ImprontaDi(percorso_) == verdetto_->dopo;
}

void FileUtente::AvviaApertura() {
  Apertura::Richiesta r;
  r.cartellaDati = cartellaDati_;
  r.cartellaSpedita = cartellaSpedita_;
  r.percorso = percorso_;
  r.ancoraTenuto = tenutoPrima_;
  r.giornaleAnnullato = giornaleAnnullato_;
  r.verdetto = verdetto_;
  apertura_ = std::make_shared<Apertura>(this, std::move(r));
  if (!tmr_->isActive()) tmr_->start();
}

void FileUtente::FinisciApertura(const void* id, std::shared_ptr<EsitoApertura> esito) {
  if (fermato_ || !apertura_ || apertura_->Id() != id) return;
  apertura_.reset();
  verdetto_ = esito->verdetto;
  if (esito->giornale) {
    Blocca(*esito->giornale, true);
    return;
  }
  const EsitoUtente& e = esito->esito;
  tenutoPrima_ = e.occupato;
  if (e.occupato) {
    // Held meanwhile: waited for again, and said once for the hold. The
    // commands that waited for the check wait for the hold too.
    Tieni(e.perScrittura);
    emit StatoCambiato();
    if (!presaDetta_ && !e.messaggi.isEmpty()) {
      presaDetta_ = true;
      messaggioPresa_ = e.messaggi.value(0).testo;
      emit DaDire(e.messaggi);
    }
    return;
  }
  // The module handle takes the connection the opening read the file on:
  // nothing of the file is read again on the window's thread.
  DbSQLite& h = userDB::EnsureUDB();
  h.Close();
  h.pathDbUser = percorso_;
  h.DatabaseFile = percorso_;
  h.SetBusyTimeout(userDB::kAttesaBreveMs);
  if (esito->connessione) h.Adotta(*esito->connessione);
  SegnaEsitoUtente(e);
  AttendiAggiornamento();
  stato_ = Stato::Aperto;
  sentinella_->Sospendi();
  // Said by this opening's messages.
  giornaleAnnullato_ = false;
  if (verdetto_) verdetto_->giornaleAnnullato = false;
  Log::Write(QStringLiteral("wMain - archivio dei sistemi salvati aperto dopo l'avvio"));
  // The pages read then (Aperto), whatever they could not read before.
  letturePendenti_ = true;
  listeDaRileggere_ = false;
  emit StatoCambiato();
  FinePresa();
  if (!e.messaggi.isEmpty()) emit DaDire(e.messaggi);
  PostaCoda();
}

void FileUtente::Blocca(const GiornaleNonAnnullabile& giornale, bool dire) {
  stato_ = Stato::GiornaleBloccato;
  giornaleBloccato_ = giornale.motivo;
  apertura_.reset();
  sentinella_->Sospendi();
  if (DbSQLite* h = userDB::uDB()) h->Close();
  emit StatoCambiato();
  FinePresa();
  if (dire) emit DaDire({giornale.messaggio});
  // The commands that waited say why they cannot work.
  PostaCoda();
}

void FileUtente::Tieni(bool perScrittura) {
  stato_ = Stato::Tenuto;
  sentinella_->Guarda(percorso_, perScrittura);
}

void FileUtente::Riapri() {
  sentinella_->Sospendi();
  stato_ = Stato::InControllo;
  // The pages say it only when a check begins: the verdict on the very file,
  // unchanged since it was found held, is taken at once.
  const bool controllo = !VerdettoValido();
  AvviaApertura();
  if (controllo) emit StatoCambiato();
}

void FileUtente::Risposta(bool tenuto, quint64 sguardo, quint64 avvio, bool annullato) {
  if (fermato_ || sguardo <= ultimaGestita_) return;
  ultimaGestita_ = sguardo;
  g_sguardiRisposti.fetch_add(1);
  // A look begun before the hold said now was met, or before the writes
  // that wait for it began to, tells nothing of it: the next look tells.
  if (!tenuto && stato_ == Stato::Aperto &&
      ((presaDetta_ && avvio <= avviatiAllaPresa_) || (presaInScrittura_ && avvio <= avviatiAllaScrittura_)))
    return;
  if (annullato) {
    // The file changed under the check's verdict.
    verdetto_.reset();
    if (stato_ == Stato::Aperto) emit DaDire({RiportatoComEra(File())});
    else giornaleAnnullato_ = true;
  }
  if (tenuto) return;
  switch (stato_) {
    case Stato::Tenuto:
      // The opening follows, off the window's thread; the hold's message
      // goes once it is done.
      Riapri();
      break;
    case Stato::Aperto:
      sentinella_->Sospendi();
      FinePresa();
      listeDaRileggere_ = false;
      FinePresaInScrittura();
      emit Libero();
      break;
    default:
      return;
  }
  for (const Comando& c : std::exchange(quandoLibero_, {}))
    if (c.contesto) QTimer::singleShot(0, c.contesto, c.comando);
}

bool FileUtente::Guarda() {
  if (fermato_) return false;
  // Held, the watch looks at it (once a second): free, it is opened, and
  // the pages read then.
  return InApertura();
}

bool FileUtente::AltroTiene() const {
  // (A reading of a moment, a third program's in a loop, is no hold.)
  return DbSQLite::TenutoDurevolmenteDaAltri(File());
}

void FileUtente::GuardaAperto() { sentinella_->Guarda(File(), presaInScrittura_); }

void FileUtente::AttendiRilascio(QObject* contesto, std::function<void()> comando, const QString& scrittura,
                                 const QString& chiede) {
  if (fermato_) return;
  if (!std::exchange(presaInScrittura_, true)) {
    avviatiAllaScrittura_ = sentinella_->Avviati();
    Log::Write(QStringLiteral("FileUtente - scrittura in attesa del file usato da un altro programma: ") + scrittura);
  }
  // One taken from the line and run, which met the hold, goes back to its
  // head: those given after it stay after it.
  Comando c{QPointer<QObject>(contesto), std::move(comando), scrittura, chiede};
  if (eseguendo_) coda_.prepend(std::move(c));
  else coda_.append(std::move(c));
  // Looked at once a second, without a lock, until no other program holds
  // the file at all.
  if (stato_ == Stato::Aperto) GuardaAperto();
  if (!tmr_->isActive()) tmr_->start();
  emit CodaCambiata();
  emit StatoCambiato();
}

void FileUtente::FinePresaInScrittura() {
  if (!std::exchange(presaInScrittura_, false)) return;
  Log::Write(QStringLiteral("FileUtente - file lasciato libero dall'altro programma: le scritture in attesa "
                            "procedono"));
  emit StatoCambiato();
  PostaCoda();
}

bool FileUtente::Esegui(QObject* contesto, std::function<void()> comando, const QString& scrittura,
                        const QString& chiede, bool senzaAttesa) {
  if (fermato_) return false;  // the program ends
  // The file open, a write the player made looks at it first: while
  // another program holds it, even for reading, it waits for the release
  // (a write begun beside a reading would wait at its end, keeping a third
  // program from the file). Any other command given while writes wait runs
  // now while the hold lasts (a write of it refused for the hold, a named
  // one that does not wait too), or, the hold over before the watch has
  // seen it, after them.
  const bool attende = !scrittura.isEmpty() && !senzaAttesa;
  if (stato_ == Stato::Aperto && (presaInScrittura_ || attende)) {
    const bool tenuto = AltroTiene();
    if (attende && tenuto) {
      AttendiRilascio(contesto, std::move(comando), scrittura, chiede);
      return false;
    }
    if (tenuto) {
      comando();
      return true;
    }
    FinePresaInScrittura();
  }
  // Another program holds the file: a write the player made waits for it
  // to let go (its page says so, and a close asks first); any other command
  // runs now, and is refused for the hold, which is said once for all.
  const bool tenutoERifiutato = stato_ == Stato::Tenuto && !attende;
  const bool subito = tenutoERifiutato ||
                      ((stato_ == Stato::Aperto || stato_ == Stato::GiornaleBloccato) && coda_.isEmpty() &&
                       !eseguendo_ && !trattenuto_ && !(stato_ == Stato::Aperto && userDB::LettureProprie()));
  if (subito) {
    comando();
    return true;
  }
  coda_.append({QPointer<QObject>(contesto), std::move(comando), scrittura, chiede, senzaAttesa});
  emit CodaCambiata();
  if (stato_ == Stato::Aperto || stato_ == Stato::GiornaleBloccato) PostaCoda();
  if (!tmr_->isActive()) tmr_->start();
  return false;
}

void FileUtente::PostaCoda() {
  if (fermato_ || codaPostata_) return;
  codaPostata_ = true;
  QTimer::singleShot(0, this, [this] {
    codaPostata_ = false;
    EseguiCoda();
  });
}

bool FileUtente::FilePronto() const {
  if (stato_ == Stato::InControllo || stato_ == Stato::Tenuto) return false;
  if (stato_ == Stato::Aperto && userDB::LettureProprie()) return false;
  return !presaInScrittura_;
}

void FileUtente::EseguiCoda() {
  if (fermato_ || eseguendo_ || trattenuto_) return;
  // Over a dialog the player has still to answer, nothing runs: it would
  // open its own question beneath it. It takes its turn among what is said
  // and asked.
  if (!coda_.isEmpty() && FilePronto() && mFunz::DialogoApertoSopra(coda_.first().contesto)) {
    AttendiTurno();
    return;
  }
  eseguendo_ = true;
  bool cambiata = !std::exchange(dialogoAtteso_, QString()).isEmpty();
  while (!coda_.isEmpty() && !fermato_ && !trattenuto_) {
    // They wait for the opening, through a hold too.
    if (stato_ == Stato::InControllo || stato_ == Stato::Tenuto) break;
    // The program's own reading of the file (a system's columns) ends first.
    if (stato_ == Stato::Aperto && userDB::LettureProprie()) break;
    // So does another program's hold that a write met.
    if (presaInScrittura_) break;
    const Comando c = coda_.takeFirst();
    cambiata = true;
    if (c.contesto) {
      // What it says goes to the queue of messages: no nested event loop.
      mFunz::ComandoInCoda inCoda;
      c.comando();
    }
    // One that opened a dialog of its own (a name prompt) is under way: the
    // next waits until the player has closed it. (A window's own command,
    // its list say, does not wait for that window.)
    if (!coda_.isEmpty() && mFunz::DialogoApertoSopra(coda_.first().contesto)) break;
  }
  eseguendo_ = false;
  if (cambiata && !fermato_) emit CodaCambiata();
  if (!coda_.isEmpty() && !fermato_ && !trattenuto_ && FilePronto() &&
      mFunz::DialogoApertoSopra(coda_.first().contesto))
    AttendiTurno();
  DopoComandi();
}

void FileUtente::AttendiTurno() {
  // What the player reads the commands wait for: the dialog on top, kept
  // while none shows (the moment between one closing and the turn).
  const QString che = mFunz::CheCosaTiene(coda_.first().contesto);
  const bool cambiato = !che.isEmpty() && che != dialogoAtteso_;
  if (!che.isEmpty()) dialogoAtteso_ = che;
  // Looked at every moment meanwhile, for the pages to follow the dialog.
  if (!tmr_->isActive()) tmr_->start();
  if (!turnoChiesto_) {
    turnoChiesto_ = true;
    if (cambiato) emit CodaCambiata();
    // In the queue of what is said and asked, in the order things came
    // due: after a message said before, before a close asked after.
    mFunz::QuandoNessunDialogo(
        this,
        [this] {
          turnoChiesto_ = false;
          EseguiCoda();
        },
        coda_.first().contesto.data());
    return;
  }
  if (cambiato) emit CodaCambiata();
}

FileUtente::Attende FileUtente::PerCosaAttende() const {
  if (coda_.isEmpty()) return Attende::Niente;
  if (stato_ == Stato::InControllo) return Attende::Controllo;
  if (stato_ == Stato::Tenuto || (stato_ == Stato::Aperto && presaInScrittura_)) return Attende::AltroProgramma;
  if (stato_ == Stato::Aperto && userDB::LettureProprie()) return Attende::LetturaPropria;
  if (turnoChiesto_ || mFunz::DialogoApertoSopra(coda_.first().contesto)) return Attende::Dialogo;
  return Attende::Niente;
}

QString FileUtente::Attesa() const {
  switch (PerCosaAttende()) {
    case Attende::Controllo:
      return "finisce il controllo del " + userDB::NomeFile();
    case Attende::AltroProgramma:
      return "il " + userDB::NomeFile() + QStringLiteral(" è disponibile");
    case Attende::LetturaPropria:
      return QStringLiteral("finisce la lettura in corso delle colonne di un sistema");
    case Attende::Dialogo: {
      QString che = dialogoAtteso_;
      if (che.isEmpty()) che = mFunz::CheCosaTiene(coda_.first().contesto);
      return QStringLiteral("chiudi ") + (che.isEmpty() ? QStringLiteral("la finestra aperta") : che);
    }
    case Attende::Niente:
      break;
  }
  return QString();
}

bool FileUtente::EseguiPronti() {
  if (fermato_ || eseguendo_ || trattenuto_ || coda_.isEmpty() || !FilePronto()) return false;
  if (mFunz::DialogoApertoSopra(coda_.first().contesto)) return false;
  EseguiCoda();
  return true;
}

void FileUtente::DopoComandi() {
  // (A command still running, under its own question, is not done: the
  // program's own readings come after it.)
  if (fermato_ || eseguendo_) return;
  if (!coda_.isEmpty() || userDB::LavoriDiScrittura()) {
    if (!tmr_->isActive()) tmr_->start();
    return;
  }
  if (std::exchange(letturePendenti_, false)) emit Aperto();
  emit ComandiFiniti();
}

void FileUtente::Avanza() {
  if (!coda_.isEmpty() && stato_ != Stato::InControllo) EseguiCoda();
  else if (coda_.isEmpty()) DopoComandi();
  if (coda_.isEmpty() && !userDB::LavoriDiScrittura() && !letturePendenti_ && stato_ != Stato::InControllo)
    tmr_->stop();
}

void FileUtente::RileggiQuandoLibero() {
  if (fermato_) return;
  listeDaRileggere_ = true;
  if (stato_ == Stato::Aperto) GuardaAperto();
}

void FileUtente::QuandoLibero(QObject* contesto, std::function<void()> comando) {
  if (fermato_) return;
  quandoLibero_.append({QPointer<QObject>(contesto), std::move(comando), QString(), QString()});
  if (stato_ == Stato::Aperto) GuardaAperto();
}

bool FileUtente::NuovaPresa(const QString& messaggio) {
  // The end of the hold is looked for, whatever becomes of the message.
  if (stato_ == Stato::Aperto) GuardaAperto();
  avviatiAllaPresa_ = sentinella_->Avviati();
  // The file was read since the hold was said: that hold is over, whether
  // the watch has seen it yet or not, and this is another.
  const qint64 riusciti = userDB::LettureRiuscite();
  if (presaDetta_ && stato_ == Stato::Aperto && riusciti != riuscitiAllaPresa_) FinePresa();
  riuscitiAllaPresa_ = riusciti;
  // One hold, one message: the start's, or the first page's; the others
  // join it.
  if (presaDetta_) return false;
  presaDetta_ = true;
  messaggioPresa_ = messaggio;
  return true;
}

void FileUtente::DiPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione) {
  if (fermato_ || !NuovaPresa(messaggio)) return;
  presaDaDire_ = Messaggio{titolo, messaggio, spiegazione};
  // Said from the event loop, not inside the page's handler.
  QTimer::singleShot(0, this, &FileUtente::DiciPresa);
}

void FileUtente::RifiutoPerPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione) {
  if (fermato_) return;
  if (!NuovaPresa(messaggio)) {
    // The hold is said already: its one message stands for this refusal too.
    Log::Write(QStringLiteral("FileUtente - rifiutato, il file è usato da un altro programma (già detto): ") +
               titolo + QStringLiteral(" - ") + messaggio);
    return;
  }
  // The player's command is answered now, as the hold's one message: closed
  // once the hold ends.
  mFunz::ShowDialog(titolo, messaggio, spiegazione, false);
}

void FileUtente::DiciPresa() {
  if (fermato_ || !presaDaDire_) return;
  // Messages do not stack: said in the queue of messages, once the one open
  // is closed; dropped unsaid if the hold has ended by then (FinePresa).
  const Messaggio m = *std::exchange(presaDaDire_, std::nullopt);
  mFunz::DiDaSolo(m.titolo, m.testo, m.spiegazione);
}

void FileUtente::FinePresa() {
  if (!std::exchange(presaDetta_, false)) return;
  presaDaDire_.reset();
  const QString messaggio = std::exchange(messaggioPresa_, QString());
  mFunz::ChiudiDialogo(messaggio);
  emit PresaFinita(messaggio);
}

QList<FileUtente::Scrittura> FileUtente::ScrittureInAttesa(const QObject* contesto) const {
  QList<Scrittura> out;
  for (const Comando& c : coda_)
    if (c.contesto && !c.scrittura.isEmpty() && (!contesto || c.contesto == contesto)) out.append({c.scrittura, c.chiede});
  return out;
}

QString FileUtente::FileNonSalvati(const QString& cartellaDati) { return nonsalvati::File(cartellaDati); }

void FileUtente::AllaFineDallEsterno() {
  if (fermato_ || std::exchange(fineDallEsterno_, true)) return;
  trattenuto_ = false;
  const QString perche = QStringLiteral("il programma si chiude, chiesto dall'esterno");
  // Free: open, held by no other program (looked at now: the watch's last
  // answer may be a second old), read by no reading of the program's own.
  const bool libero = stato_ == Stato::Aperto && !userDB::LettureProprie() && !AltroTiene();
  if (libero) presaInScrittura_ = false;
  QString causa;
  if (stato_ == Stato::InControllo) causa = "il controllo del " + userDB::NomeFile() + QStringLiteral(" era in corso");
  else if (stato_ == Stato::GiornaleBloccato) causa = QStringLiteral("il file non si poteva scrivere");
  else if (stato_ != Stato::Aperto || !libero)
    causa = userDB::LettureProprie() ? QStringLiteral("era in corso la lettura delle colonne di un sistema")
                                     : QStringLiteral("il file era usato da un altro programma");
  // A save or a delete of the program's own, on its worker, holds the file:
  // a write made beside it would meet it, and is not tried.
  const QString occupato = QStringLiteral("il file era occupato da un salvataggio o da un'eliminazione in corso");
  QList<std::pair<QString, QString>> nonFatti;
  auto nonFatto = [&](const QString& cosa, const QString& motivo) {
    nonFatti.append({cosa, motivo});
    Log::Write(QStringLiteral("FileUtente - non scritto ") + cosa + QStringLiteral(": ") + perche + " (" + motivo +
               ")");
  };
  // A name still to be asked, for a command that waited and asks it now,
  // with the name typed so far.
  for (const userDB::RispostaInAttesa& r : userDB::RisposteAttese()) {
    nonFatto(r.cosa, r.scritto.isEmpty()
                         ? QStringLiteral("la risposta non era stata data")
                         : QStringLiteral("il nome \"%1\" era scritto ma non confermato").arg(r.scritto));
  }
  for (const Comando& c : std::exchange(coda_, {})) {
    // A command that writes nothing the player made (a list to read), or
    // whose page has gone, is dropped.
    if (!c.contesto || c.scrittura.isEmpty()) continue;
    if (!causa.isEmpty()) {
      nonFatto(c.scrittura, causa);
      continue;
    }
    if (!c.chiede.isEmpty()) {
      nonFatto(c.scrittura, QStringLiteral("mancava ancora ") + c.chiede);
      continue;
    }
    if (userDB::ScritturaInCorso()) {
      nonFatto(c.scrittura, occupato);
      continue;
    }
    // Made now, saying nothing to the player (what it says goes to the
    // debug log: the window is going).
    const qint64 fallitePrima = userDB::ScrittureNonRiuscite();
    eseguendo_ = true;
    {
      mFunz::ComandoInCoda inCoda;
      c.comando();
    }
    eseguendo_ = false;
    // Sent back to waiting (another program took the file meanwhile), or
    // failed: not made.
    const QList<Comando> tornati = std::exchange(coda_, {});
    if (!tornati.isEmpty()) {
      for (const Comando& t : tornati)
        if (!t.scrittura.isEmpty()) nonFatto(t.scrittura, QStringLiteral("il file era usato da un altro programma"));
    } else if (userDB::ScrittureNonRiuscite() != fallitePrima) {
      nonFatto(c.scrittura, userDB::ScritturaInCorso() ? occupato : QStringLiteral("la scrittura non è riuscita"));
    } else {
      Log::Write(QStringLiteral("FileUtente - scritto alla chiusura chiesta dall'esterno: ") + c.scrittura);
    }
  }
  if (!nonFatti.isEmpty()) RegistraNonSalvati(nonFatti);
  emit CodaCambiata();
}

void FileUtente::RegistraNonSalvati(const QList<std::pair<QString, QString>>& cose) {
  const QString cartella = cartellaDati_.isEmpty() ? QFileInfo(File()).absolutePath() + u'/' : cartellaDati_;
  QString errore;
  const QDateTime adesso = QDateTime::currentDateTime();
  if (!nonsalvati::Aggiungi(cartella, cose, adesso, &errore)) {
    // Kept where there is room, to be said all the same.
    QString altrove;
    const QString dove = nonsalvati::AggiungiAltrove(cartella, cose, adesso, &altrove);
    if (!dove.isEmpty()) {
      Log::Write(QStringLiteral("FileUtente - elenco dei salvataggi non fatti non scritto nella cartella dei dati (") +
                 errore + QStringLiteral("): tenuto in ") + dove + QStringLiteral(", detto al prossimo avvio"));
      return;
    }
    Log::Write(QStringLiteral("FileUtente - elenco dei salvataggi non fatti non scritto: ") +
               nonsalvati::File(cartella) + " - " + errore + QStringLiteral("; altrove: ") + altrove);
    return;
  }
  Log::Write(QStringLiteral("FileUtente - salvataggi non fatti, detti al prossimo avvio: ") +
             nonsalvati::File(cartella));
}

std::optional<Messaggio> FileUtente::NonSalvatiDaDire() {
  nonSalvatiLetti_.reset();
  if (cartellaDati_.isEmpty()) return std::nullopt;
  // What an end kept elsewhere goes back into the folder's list first.
  nonsalvati::Riprendi(cartellaDati_);
  nonSalvatiLetti_ = nonsalvati::Leggi(cartellaDati_);
  if (!nonSalvatiLetti_) return std::nullopt;
  return nonSalvatiLetti_->messaggio;
}

void FileUtente::NonSalvatiDetti() {
  if (const std::optional<nonsalvati::Lettura> letta = std::exchange(nonSalvatiLetti_, std::nullopt))
    nonsalvati::Detta(*letta);
}

void FileUtente::AbbandonaComandi(const QString& perche) {
  for (const Comando& c : std::exchange(coda_, {}))
    if (c.contesto && !c.scrittura.isEmpty())
      Log::Write(QStringLiteral("FileUtente - non scritto ") + c.scrittura + QStringLiteral(": ") + perche);
  emit CodaCambiata();
}

void FileUtente::Trattieni(bool trattieni) {
  trattenuto_ = trattieni;
  if (!trattieni && !coda_.isEmpty()) PostaCoda();
}

bool FileUtente::ComandiInCorso() const { return !coda_.isEmpty() || eseguendo_ || userDB::LavoriDiScrittura(); }

void FileUtente::AttendiAggiornamento() {
  if (userDB::AggiornamentoMancato().isEmpty()) {
    tmrAggiornamento_->stop();
    return;
  }
  spazioAllaProva_ = SpazioLibero();
  dallaProva_.start();
  tmrAggiornamento_->start();
}

qint64 FileUtente::SpazioLibero() const { return motivo::SpazioLibero(percorso_); }

bool FileUtente::RiprovaAggiornamento() {
  if (userDB::AggiornamentoMancato().isEmpty()) {
    tmrAggiornamento_->stop();
    return true;
  }
  if (fermato_ || stato_ != Stato::Aperto) return false;
  spazioAllaProva_ = SpazioLibero();
  dallaProva_.start();
  if (!CompletaDatabaseUtente(percorso_)) return false;
  userDB::SegnaAggiornamentoMancato(QString());
  tmrAggiornamento_->stop();
  Log::Write(QStringLiteral("wMain - archivio dei sistemi salvati aggiornato alla versione del programma: ") +
             percorso_);
  return true;
}

void FileUtente::Ferma() {
  if (std::exchange(fermato_, true)) return;
  tmr_->stop();
  tmrAggiornamento_->stop();
  coda_.clear();
  quandoLibero_.clear();
  presaDaDire_.reset();
  if (sentinella_) {
    sentinella_->Fine();
    sentinella_.reset();
  }
  if (auto a = std::exchange(apertura_, nullptr)) a->Fine(percorso_);
}

}  // namespace avvio
