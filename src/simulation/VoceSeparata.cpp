#include "VoceSeparata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Log.h"
#include "VoceQt.h"

namespace simulazione {

namespace {

// The end of the program as the speech threads see it. Once the end has
// begun (the application object is going), a speech thread that comes out
// of a call of its engine, or hears from its engine, stops there for good
// and never comes back into Qt; the end waits, a short while, for every
// speech thread that is outside its engine to end or to stop. The gate is
// never destroyed: a thread stopped at it outlives every static object.
struct Porta {
  std::mutex m;
  bool fine = false;
};

Porta& P() {
  static Porta* p = new Porta;
  return *p;
}

// What a speech thread does, as FermaVoce and the end see it; written under
// the gate's lock.
struct StatoThread {
  // Inside a call of its engine (making it, handing it a text, closing it),
  // which may not return for a long while.
  std::atomic<bool> occupato{false};
  std::atomic<bool> fermo{false};  // stopped for good at the end
};

[[noreturn]] void FermatiPerSempre(std::unique_lock<std::mutex>& l, StatoThread& s) {
  s.fermo = true;
  l.unlock();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Where the speech thread comes back from its engine: it goes no further
// once the end has begun.
void Rientra(StatoThread& s) {
  std::unique_lock l(P().m);
  if (P().fine) FermatiPerSempre(l, s);
}

// A call of the engine on the speech thread, from its start to its return.
class NelMotore {
 public:
  explicit NelMotore(StatoThread& s) : s_(s) {
    std::unique_lock l(P().m);
    if (P().fine) FermatiPerSempre(l, s_);
    s_.occupato = true;
  }
  ~NelMotore() {
    std::unique_lock l(P().m);
    s_.occupato = false;
    if (P().fine) FermatiPerSempre(l, s_);
  }
  NelMotore(const NelMotore&) = delete;
  NelMotore& operator=(const NelMotore&) = delete;

 private:
  StatoThread& s_;
};

// The speech thread's engine as the queue of that thread sees it: hands each
// text on and, when the engine is done with it (or there is no engine), tells
// the worker before the queue moves on.
class MotoreRiferito : public MotoreVoce {
 public:
  MotoreRiferito(std::unique_ptr<MotoreVoce> motore, std::function<void()> detto, std::shared_ptr<StatoThread> stato)
      : motore_(std::move(motore)), detto_(std::move(detto)), stato_(std::move(stato)) {
    if (!motore_) return;
    motore_->Finito = [this] {
      Rientra(*stato_);
      Fatto();
    };
    motore_->Silenzio = [this](bool muto) {
      Rientra(*stato_);
      if (Silenzio) Silenzio(muto);
    };
  }
  ~MotoreRiferito() override {
    if (!motore_) return;
    motore_->Finito = nullptr;
    motore_->Silenzio = nullptr;
    const NelMotore chiamata(*stato_);
    motore_.reset();
  }

  void Di(const QString& testo) override {
    inCorso_ = true;
    if (motore_) {
      {
        const NelMotore chiamata(*stato_);
        motore_->Di(testo);
      }
    } else {
      Fatto();
    }
  }

 private:
  void Fatto() {
    if (!inCorso_) return;  // one end per text
    inCorso_ = false;
    detto_();
    if (Finito) Finito();
  }

  std::unique_ptr<MotoreVoce> motore_;
  std::function<void()> detto_;
  std::shared_ptr<StatoThread> stato_;
  bool inCorso_ = false;
};

// Lives on the speech thread: a CodaVoce over the engine, both made at the
// first text; reports the end of each text by its id.
class LavoratoreVoce : public QObject {
  Q_OBJECT
 public:
  LavoratoreVoce(FabbricaMotore fabbrica, std::shared_ptr<StatoThread> stato)
      : fabbrica_(std::move(fabbrica)), stato_(std::move(stato)) {}

  void Di(quint64 id, const QString& testo) {
    Prepara();
    ids_.push_back(id);
    coda_->Annuncia(testo);
  }

  void Prepara() {
    if (coda_) return;
    std::unique_ptr<MotoreVoce> motore;
    {
      const NelMotore chiamata(*stato_);
      motore = fabbrica_ ? fabbrica_() : std::make_unique<MotoreQtVoce>();
    }
    // The queue gives the texts in the order they came, one at a time: the
    // one that ends is the oldest id.
    coda_ = std::make_unique<CodaVoce>(std::make_unique<MotoreRiferito>(std::move(motore), [this] {
      const quint64 id = ids_.front();
      ids_.pop_front();
      emit Detto(id);
    }, stato_));
    coda_->SenzaVoce = [this](bool muto) { emit Silenzio(muto); };
  }

 signals:
  void Detto(quint64 id);
  // The engine fell silent (an error of its own) or speaks again.
  void Silenzio(bool muto);

 private:
  FabbricaMotore fabbrica_;
  std::shared_ptr<StatoThread> stato_;
  std::deque<quint64> ids_;
  std::unique_ptr<CodaVoce> coda_;
};

// A speech thread; its worker goes with the thread's end, on that thread.
struct Servizio {
  QThread* thread = nullptr;
  LavoratoreVoce* lavoratore = nullptr;
  std::shared_ptr<StatoThread> stato = std::make_shared<StatoThread>();
};

// Everything here is used on the user-interface thread only, but the
// time-out, which the speech thread's engine reads too.
struct Stato {
  FabbricaMotore fabbrica;
  Servizio* corrente = nullptr;
  quint64 generazione = 0;  // grows at every new speech thread
  quint64 ultimoId = 0;
  std::atomic<int> tempoMassimoMs{10000};
  bool fineRegistrata = false;
  // The speech threads left to themselves, stuck in their engine, until
  // they are seen to have ended.
  std::vector<Servizio*> lasciati;
};

Stato& S() {
  static Stato s;
  return s;
}

// The program's end gives the speech thread a short while to close its
// engine, never more.
constexpr int kAttesaFineMs = 500;

// Forgets the speech threads left to themselves that have ended since.
void Raccogli() {
  auto& lasciati = S().lasciati;
  for (auto it = lasciati.begin(); it != lasciati.end();) {
    if ((*it)->thread->wait(QDeadlineTimer(0))) {
      delete (*it)->thread;
      delete *it;
      it = lasciati.erase(it);
    } else {
      ++it;
    }
  }
}

void AllaFine() {
  Stato& s = S();
  s.fineRegistrata = false;
  FermaVoce(kAttesaFineMs);
  // From here on a speech thread stops as soon as it comes out of its
  // engine; one that is outside it now is in Qt's code (ending, or between
  // two calls) and is waited for until it ends or stops, never long.
  {
    const std::lock_guard l(P().m);
    P().fine = true;
  }
  QElapsedTimer t;
  t.start();
  for (Servizio* sv : s.lasciati) {
    for (;;) {
      if (sv->thread->wait(QDeadlineTimer(5))) break;
      {
        const std::lock_guard l(P().m);
        if (sv->stato->occupato || sv->stato->fermo) break;
      }
      if (t.elapsed() > kAttesaFineMs) {
        Log::Write(QStringLiteral("Voce - un thread della voce non si è fermato entro %1 ms dalla fine")
                       .arg(kAttesaFineMs));
        return;
      }
    }
  }
}

Servizio* Avvia() {
  Stato& s = S();
  if (s.corrente) return s.corrente;
  Raccogli();
  if (!s.fineRegistrata && QCoreApplication::instance()) {
    // A new application object: its end is still to come.
    {
      const std::lock_guard l(P().m);
      P().fine = false;
    }
    qAddPostRoutine(AllaFine);
    s.fineRegistrata = true;
  }
  auto* sv = new Servizio;
  sv->thread = new QThread;
  sv->thread->setObjectName(QStringLiteral("Voce"));
  sv->lavoratore = new LavoratoreVoce(s.fabbrica, sv->stato);
  sv->lavoratore->moveToThread(sv->thread);
  // The engine is closed on its own thread when the thread's loop ends.
  QObject::connect(sv->thread, &QThread::finished, sv->lavoratore, &QObject::deleteLater);
  sv->thread->start();
  s.corrente = sv;
  ++s.generazione;
  return sv;
}

}  // namespace

MotoreSeparato::MotoreSeparato(QObject* parent) : QObject(parent) {
  scadenza_.setSingleShot(true);
  connect(&scadenza_, &QTimer::timeout, this, &MotoreSeparato::Scaduto);
}

MotoreSeparato::~MotoreSeparato() {
  disconnect(risposte_);
  disconnect(silenzi_);
  Finito = nullptr;
  Silenzio = nullptr;
}

void MotoreSeparato::Di(const QString& testo) {
  if (inAttesa_ != 0) {
    // The engine is still silent on a text that timed out: this one is
    // skipped, so the announcements never pile up behind it.
    if (Finito) Finito();
    return;
  }
  Stato& s = S();
  Servizio* sv = Avvia();
  if (generazione_ != s.generazione) {
    disconnect(risposte_);
    disconnect(silenzi_);
    risposte_ = connect(sv->lavoratore, &LavoratoreVoce::Detto, this, &MotoreSeparato::Detto, Qt::QueuedConnection);
    silenzi_ = connect(sv->lavoratore, &LavoratoreVoce::Silenzio, this, &MotoreSeparato::SilenzioDelMotore,
                       Qt::QueuedConnection);
    generazione_ = s.generazione;
  }
  const quint64 id = ++s.ultimoId;
  inAttesa_ = id;
  scaduto_ = false;
  scadenza_.start(s.tempoMassimoMs);
  LavoratoreVoce* l = sv->lavoratore;
  QMetaObject::invokeMethod(l, [l, id, testo] { l->Di(id, testo); }, Qt::QueuedConnection);
}

void MotoreSeparato::Prepara() {
  LavoratoreVoce* l = Avvia()->lavoratore;
  QMetaObject::invokeMethod(l, [l] { l->Prepara(); }, Qt::QueuedConnection);
}

void MotoreSeparato::Detto(quint64 id) {
  if (id != inAttesa_) return;
  inAttesa_ = 0;
  scadenza_.stop();
  if (scaduto_) {
    // Its end was reported at the time-out; the next text is spoken again.
    scaduto_ = false;
    AggiornaSilenzio();
    return;
  }
  if (Finito) Finito();
}

void MotoreSeparato::Scaduto() {
  if (inAttesa_ == 0) return;
  scaduto_ = true;
  if (!avvisato_) {
    avvisato_ = true;
    Log::Write(QStringLiteral("Voce - il motore non ha risposto entro %1 s: la simulazione prosegue senza voce")
                   .arg(QString::number(S().tempoMassimoMs.load() / 1000.0)));
  }
  AggiornaSilenzio();
  if (Finito) Finito();
}

void MotoreSeparato::SilenzioDelMotore(bool muto) {
  motoreMuto_ = muto;
  AggiornaSilenzio();
}

void MotoreSeparato::AggiornaSilenzio() {
  const bool muto = scaduto_ || motoreMuto_;
  if (muto == silenzioDetto_) return;
  silenzioDetto_ = muto;
  if (Silenzio) Silenzio(muto);
}

FabbricaMotore SetFabbricaMotore(FabbricaMotore fabbrica) {
  FermaVoce(kAttesaFineMs);
  FabbricaMotore old = std::move(S().fabbrica);
  S().fabbrica = std::move(fabbrica);
  return old;
}

int TempoMassimoVoce() { return S().tempoMassimoMs.load(); }

int SetTempoMassimoVoce(int ms) { return S().tempoMassimoMs.exchange(ms); }

bool FermaVoce(int attesaMs) {
  Stato& s = S();
  Servizio* sv = s.corrente;
  if (!sv) return true;
  s.corrente = nullptr;
  sv->thread->quit();
  // A thread inside a call of its engine is not waited for: that call may
  // not return for a long while (a silent speech-dispatcher).
  const bool occupato = sv->stato->occupato.load();
  if (sv->thread->wait(QDeadlineTimer(occupato ? 0 : attesaMs))) {
    delete sv->thread;
    delete sv;
    return true;
  }
  // Stuck in the engine: the thread keeps its objects and is left to itself;
  // its thread object goes once it is seen to have ended.
  Log::Write(occupato ? QStringLiteral("Voce - il motore è fermo in una chiamata: lasciato al suo thread")
                      : QStringLiteral("Voce - il motore non si è chiuso entro %1 ms: lasciato al suo thread")
                            .arg(attesaMs));
  s.lasciati.push_back(sv);
  return false;
}

bool AttendiVociLasciate(int attesaMs) {
  const QDeadlineTimer scadenza(attesaMs);
  for (Servizio* sv : S().lasciati)
    if (!sv->thread->wait(scadenza)) return false;
  Raccogli();
  return true;
}

}  // namespace simulazione

#include "VoceSeparata.moc"
