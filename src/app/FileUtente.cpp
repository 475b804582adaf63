#include "FileUtente.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "Log.h"
#include "data/user/userDB.h"
#include "mFunz.h"

namespace avvio {

namespace {

// How often the window's thread looks at what it waits for: the check's
// verdict, the end of the program's own reading or writing.
constexpr int kPassoMs = 50;
// How long a page's command, or a page shown, waits for the watch's answer
// on a held file, and then for a small file's check, before it leaves them
// to come on their own.
constexpr int kAttesaSubitoMs = 50;
// How long the end waits for the watch's thread: what it may be doing past
// that (the rollback of a journal another program left) runs out on its own.
constexpr int kAttesaFineMs = 200;

}  // namespace

// The watch: on a thread of its own, looks at the held file every
// userDB::kRiprovaMs (or at once when asked), and hands its answer to the
// window's thread. Its state is shared with the thread, which may outlive the
// FileUtente when the end leaves it to run out.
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
    if (!stato_->attiva) {
      stato_->attiva = true;
      stato_->subito = true;
    }
    stato_->cv.notify_all();
  }
  void Sospendi() {
    std::lock_guard<std::mutex> lock(stato_->m);
    stato_->attiva = false;
  }
  bool Attiva() const {
    std::lock_guard<std::mutex> lock(stato_->m);
    return stato_->attiva;
  }
  // Asks for a look now; the number of the request.
  quint64 Subito() {
    std::lock_guard<std::mutex> lock(stato_->m);
    stato_->subito = true;
    stato_->cv.notify_all();
    return ++stato_->richiesta;
  }
  // The answer to request `n`, waiting at most `attesaMs`: whether the file
  // is held, and the number of the look that found it.
  std::optional<std::pair<bool, quint64>> Attendi(quint64 n, int attesaMs) {
    std::unique_lock<std::mutex> lock(stato_->m);
    if (!stato_->cv.wait_for(lock, std::chrono::milliseconds(attesaMs), [&] { return stato_->risposta >= n; }))
      return std::nullopt;
    return std::make_pair(stato_->tenuto, stato_->sguardi);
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
    bool subito = false;
    bool fine = false;
    bool finita = false;
    // Looks asked for now (Subito), and the last of them answered; looks
    // made, each answer carrying its number.
    quint64 richiesta = 0;
    quint64 risposta = 0;
    quint64 sguardi = 0;
    bool tenuto = true;
    std::atomic<bool> ferma{false};
  };

  static void Giro(std::shared_ptr<Condiviso> s) {
    std::unique_lock<std::mutex> lock(s->m);
    for (;;) {
      if (s->attiva && !s->subito)
        s->cv.wait_for(lock, std::chrono::milliseconds(userDB::kRiprovaMs), [&] { return s->fine || s->subito; });
      else if (!s->attiva)
        s->cv.wait(lock, [&] { return s->fine || (s->attiva && s->subito) || (s->subito && s->richiesta > s->risposta); });
      if (s->fine) break;
      if (!s->attiva && !(s->subito && s->richiesta > s->risposta)) continue;
      const quint64 n = s->richiesta;
      const QString file = s->file;
      const bool perScrittura = s->perScrittura;
      s->subito = false;
      lock.unlock();
      const bool tenuto = !file.isEmpty() && userDB::TenutoDaAltri(file, perScrittura, &s->ferma);
      lock.lock();
      if (s->fine) break;
      s->tenuto = tenuto;
      s->risposta = n;
      const quint64 sguardo = ++s->sguardi;
      s->cv.notify_all();
      // Posted under the lock: the end, which takes it, cannot come between.
      if (FileUtente* p = s->proprietario)
        QMetaObject::invokeMethod(p, [p, tenuto, sguardo] { p->Risposta(tenuto, sguardo); }, Qt::QueuedConnection);
    }
    s->finita = true;
    s->cv.notify_all();
  }

  std::shared_ptr<Condiviso> stato_;
};

FileUtente::FileUtente(QObject* parent) : QObject(parent) {
  tmr_ = new QTimer(this);
  tmr_->setInterval(kPassoMs);
  connect(tmr_, &QTimer::timeout, this, &FileUtente::Tick);
  sentinella_ = std::make_shared<Sentinella>(this);
  userDB::Coordinamento c;
  c.conDatabase = [this](QObject* contesto, std::function<void()> comando, const QString& scrittura) {
    return Esegui(contesto, std::move(comando), scrittura);
  };
  c.quandoLibero = [this](QObject* contesto, std::function<void()> comando) {
    QuandoLibero(contesto, std::move(comando));
  };
  c.diPresa = [this](const QString& t, const QString& m, const QString& s) { DiPresa(t, m, s); };
  userDB::ImpostaCoordinamento(std::move(c));
}

FileUtente::~FileUtente() {
  Ferma();
  userDB::ImpostaCoordinamento({});
}

QList<Messaggio> FileUtente::Apri(const QString& cartellaDati, const QString& cartellaSpedita) {
  // Whatever an opening before this one waited for is over.
  sentinella_->Sospendi();
  tmr_->stop();
  if (controlloIniziato_) DimenticaControlloUtente();
  controlloIniziato_ = letturePendenti_ = listeDaRileggere_ = presaDetta_ = false;
  messaggioPresa_.clear();
  stato_ = Stato::Aperto;
  cartellaDati_ = cartellaDati;
  cartellaSpedita_ = cartellaSpedita;
  percorso_ = cartellaDati + QStringLiteral("UserData.s3db");
  dallApertura_.start();
  userDB::SegnaGiornaleBloccato(QString());
  if (RimandaDatabaseUtente(cartellaDati)) {
    // A journal the program may not roll back is said at once: no check
    // would read the file.
    if (const std::optional<Messaggio> m = GiornaleBloccato(percorso_, QString())) {
      Blocca(*m, false);
      return {*m};
    }
    stato_ = Stato::InControllo;
    tmr_->start();
    return {};
  }
  const EsitoUtente e = ApriDatabaseUtente(cartellaDati, cartellaSpedita);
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
  if (stato_ == Stato::InControllo && !controlloIniziato_) Tick();
}

void FileUtente::Tick() {
  if (fermato_) return;
  if (stato_ == Stato::InControllo) {
    if (!controlloIniziato_) {
      // Nothing of the file is read while the window is made.
      if (!finestraDipinta_ && !dallApertura_.hasExpired(kAttesaFinestraMs)) return;
      AvviaControllo();
      if (stato_ != Stato::InControllo) return;
    }
    if (!ControlloUtentePronto(0)) return;
    FinisciApertura();
    return;
  }
  Avanza();
}

bool FileUtente::AvviaControllo() {
  controlloIniziato_ = true;
  if (const std::optional<Messaggio> m = GiornaleBloccato(percorso_, QString())) {
    Blocca(*m, true);
    return false;
  }
  const bool iniziato = AvviaControlloUtente(percorso_);
  if (!tmr_->isActive()) tmr_->start();
  return iniziato;
}

void FileUtente::FinisciApertura() {
  // A journal the check could not roll back: said once, the file left as it is.
  if (const QString errore = GiornaleNonAnnullato(); !errore.isEmpty()) {
    DimenticaControlloUtente();
    if (const std::optional<Messaggio> m = GiornaleBloccato(percorso_, errore)) {
      Blocca(*m, true);
      return;
    }
  }
  const bool daDire = !presaDetta_;
  const EsitoUtente e = ApriDatabaseUtente(cartellaDati_, cartellaSpedita_, tenutoPrima_);
  tenutoPrima_ = e.occupato;
  controlloIniziato_ = false;
  if (!e.occupato) DimenticaControlloUtente();
  if (e.occupato) {
    // Held again meanwhile: waited for again, and said once for the hold.
    Tieni(e.perScrittura);
    emit StatoCambiato();
    if (daDire && !e.messaggi.isEmpty()) {
      presaDetta_ = true;
      messaggioPresa_ = e.messaggi.value(0).testo;
      emit DaDire(e.messaggi);
    }
    // The commands that waited say so.
    EseguiCoda();
    return;
  }
  stato_ = Stato::Aperto;
  sentinella_->Sospendi();
  Log::Write(QStringLiteral("wMain - archivio dei sistemi salvati aperto dopo l'avvio"));
  // The pages read then (Aperto), whatever they could not read before.
  letturePendenti_ = true;
  listeDaRileggere_ = false;
  emit StatoCambiato();
  FinePresa();
  if (!e.messaggi.isEmpty()) emit DaDire(e.messaggi);
  EseguiCoda();
}

void FileUtente::Blocca(const Messaggio& messaggio, bool dire) {
  stato_ = Stato::GiornaleBloccato;
  controlloIniziato_ = false;
  sentinella_->Sospendi();
  userDB::SegnaInAttesa(false);
  userDB::SegnaInControllo(false);
  if (DbSQLite* h = userDB::uDB()) h->Close();
  emit StatoCambiato();
  FinePresa();
  if (dire) emit DaDire({messaggio});
  // The commands that waited say why they cannot work.
  EseguiCoda();
}

void FileUtente::Tieni(bool perScrittura) {
  stato_ = Stato::Tenuto;
  sentinella_->Guarda(percorso_, perScrittura);
}

void FileUtente::Riapri() {
  sentinella_->Sospendi();
  stato_ = Stato::InControllo;
  userDB::SegnaInAttesa(true);
  userDB::SegnaInControllo(true);
  // The pages say it only when a check begins: the verdict on the very file,
  // unchanged since it was found held, is taken at once.
  if (AvviaControllo()) emit StatoCambiato();
}

void FileUtente::Risposta(bool tenuto, quint64 sguardo) {
  if (fermato_ || sguardo <= ultimaGestita_) return;
  ultimaGestita_ = sguardo;
  GestisciRisposta(tenuto);
}

void FileUtente::GestisciRisposta(bool tenuto) {
  if (tenuto) {
    // Commands given while held say so, now.
    if (stato_ == Stato::Tenuto && !coda_.isEmpty()) EseguiCoda();
    return;
  }
  switch (stato_) {
    case Stato::Tenuto:
      // The opening follows the check; the hold's message goes once it is done.
      Riapri();
      break;
    case Stato::Aperto:
      sentinella_->Sospendi();
      FinePresa();
      if (std::exchange(listeDaRileggere_, false)) emit Libero();
      break;
    default:
      return;
  }
  for (const Comando& c : std::exchange(quandoLibero_, {}))
    if (c.contesto) c.comando();
}

void FileUtente::SondaOra(int attesaMs) {
  if (!sentinella_) return;
  const quint64 n = sentinella_->Subito();
  const auto risposta = sentinella_->Attendi(n, attesaMs);
  if (!risposta) return;  // handled when it comes
  ultimaGestita_ = std::max(ultimaGestita_, risposta->second);
  GestisciRisposta(risposta->first);
}

bool FileUtente::Guarda() {
  if (fermato_) return false;
  if (stato_ == Stato::Tenuto) {
    SondaOra(kAttesaSubitoMs);
    // Free: a small file's check takes a moment, which is waited for.
    if (stato_ == Stato::InControllo && ControlloUtentePronto(kAttesaSubitoMs)) FinisciApertura();
  }
  return InApertura();
}

bool FileUtente::Esegui(QObject* contesto, std::function<void()> comando, const QString& scrittura) {
  if (fermato_) return false;  // the program ends
  const quint64 id = ++ultimoComando_;
  coda_.append({QPointer<QObject>(contesto), std::move(comando), scrittura, id});
  switch (stato_) {
    case Stato::Aperto:
    case Stato::GiornaleBloccato:
      EseguiCoda();
      break;
    case Stato::InControllo:
      break;
    case Stato::Tenuto:
      // Looked at now: still held, the command says so; free, it follows
      // the opening (at once for a small file).
      SondaOra(kAttesaSubitoMs);
      if (stato_ == Stato::InControllo && ControlloUtentePronto(kAttesaSubitoMs)) FinisciApertura();
      break;
  }
  return std::none_of(coda_.cbegin(), coda_.cend(), [id](const Comando& c) { return c.id == id; });
}

void FileUtente::EseguiCoda() {
  if (eseguendo_ || trattenuto_) return;
  eseguendo_ = true;
  while (!coda_.isEmpty()) {
    // The program's own reading of the file (a system's columns) ends first.
    if (stato_ == Stato::Aperto && userDB::LettureProprie()) break;
    const Comando c = coda_.takeFirst();
    if (c.contesto) c.comando();
  }
  eseguendo_ = false;
  DopoComandi();
}

void FileUtente::DopoComandi() {
  if (!coda_.isEmpty() || userDB::LavoriDiScrittura()) {
    if (!tmr_->isActive()) tmr_->start();
    return;
  }
  if (std::exchange(letturePendenti_, false)) emit Aperto();
  emit ComandiFiniti();
}

void FileUtente::Avanza() {
  if (!coda_.isEmpty() && stato_ != Stato::InControllo && stato_ != Stato::Tenuto) EseguiCoda();
  else if (coda_.isEmpty()) DopoComandi();
  if (coda_.isEmpty() && !userDB::LavoriDiScrittura() && !letturePendenti_) tmr_->stop();
}

void FileUtente::RileggiQuandoLibero() {
  if (fermato_) return;
  listeDaRileggere_ = true;
  if (stato_ == Stato::Aperto) sentinella_->Guarda(percorso_.isEmpty() ? userDB::Resolve().DatabaseFile : percorso_, false);
}

void FileUtente::QuandoLibero(QObject* contesto, std::function<void()> comando) {
  if (fermato_) return;
  quandoLibero_.append({QPointer<QObject>(contesto), std::move(comando), QString()});
  if (stato_ == Stato::Aperto) sentinella_->Guarda(percorso_.isEmpty() ? userDB::Resolve().DatabaseFile : percorso_, false);
}

void FileUtente::DiPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione) {
  // One hold, one message: the start's, or the first page's.
  if (presaDetta_) return;
  presaDetta_ = true;
  messaggioPresa_ = messaggio;
  mFunz::ShowDialog(titolo, messaggio, spiegazione, false);
}

void FileUtente::FinePresa() {
  if (!std::exchange(presaDetta_, false)) return;
  const QString messaggio = std::exchange(messaggioPresa_, QString());
  mFunz::ChiudiDialogo(messaggio);
  emit PresaFinita(messaggio);
}

QStringList FileUtente::ScrittureInAttesa() const {
  QStringList out;
  for (const Comando& c : coda_)
    if (c.contesto && !c.scrittura.isEmpty()) out << c.scrittura;
  return out;
}

void FileUtente::AbbandonaComandi(const QString& perche) {
  for (const Comando& c : std::exchange(coda_, {}))
    if (c.contesto && !c.scrittura.isEmpty())
      Log::Write(QStringLiteral("FileUtente - non scritto ") + c.scrittura + QStringLiteral(": ") + perche);
}

void FileUtente::Trattieni(bool trattieni) {
  trattenuto_ = trattieni;
  if (!trattieni && !coda_.isEmpty() && (stato_ == Stato::Aperto || stato_ == Stato::GiornaleBloccato)) EseguiCoda();
}

bool FileUtente::ComandiInCorso() const { return !coda_.isEmpty() || eseguendo_ || userDB::LavoriDiScrittura(); }

void FileUtente::Ferma() {
  if (std::exchange(fermato_, true)) return;
  tmr_->stop();
  coda_.clear();
  quandoLibero_.clear();
  if (sentinella_) {
    sentinella_->Fine();
    sentinella_.reset();
  }
  if (stato_ == Stato::InControllo && controlloIniziato_) {
    Log::Write(QStringLiteral("FileUtente - controllo del file interrotto dalla chiusura: ") + percorso_);
    FermaControlloUtente();
  }
}

}  // namespace avvio
