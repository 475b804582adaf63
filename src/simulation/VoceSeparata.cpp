#include "VoceSeparata.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>

#include "Log.h"
#include "VoceQt.h"

namespace simulazione {

namespace {

// The speech thread's engine as the queue of that thread sees it: hands each
// text on and, when the engine is done with it (or there is no engine), tells
// the worker before the queue moves on.
class MotoreRiferito : public MotoreVoce {
 public:
  MotoreRiferito(std::unique_ptr<MotoreVoce> motore, std::function<void()> detto,
                 std::shared_ptr<std::atomic<bool>> occupato)
      : motore_(std::move(motore)), detto_(std::move(detto)), occupato_(std::move(occupato)) {
    if (!motore_) return;
    motore_->Finito = [this] { Fatto(); };
    motore_->Silenzio = [this](bool muto) {
      if (Silenzio) Silenzio(muto);
    };
  }
  ~MotoreRiferito() override {
    if (!motore_) return;
    motore_->Finito = nullptr;
    motore_->Silenzio = nullptr;
  }

  void Di(const QString& testo) override {
    inCorso_ = true;
    if (motore_) {
      occupato_->store(true);
      motore_->Di(testo);
      occupato_->store(false);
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
  std::shared_ptr<std::atomic<bool>> occupato_;
  bool inCorso_ = false;
};

// Lives on the speech thread: a CodaVoce over the engine, both made at the
// first text; reports the end of each text by its id.
class LavoratoreVoce : public QObject {
  Q_OBJECT
 public:
  LavoratoreVoce(FabbricaMotore fabbrica, std::shared_ptr<std::atomic<bool>> occupato)
      : fabbrica_(std::move(fabbrica)), occupato_(std::move(occupato)) {}

  void Di(quint64 id, const QString& testo) {
    Prepara();
    ids_.push_back(id);
    coda_->Annuncia(testo);
  }

  void Prepara() {
    if (coda_) return;
    occupato_->store(true);
    std::unique_ptr<MotoreVoce> motore = fabbrica_ ? fabbrica_() : std::make_unique<MotoreQtVoce>();
    occupato_->store(false);
    // The queue gives the texts in the order they came, one at a time: the
    // one that ends is the oldest id.
    coda_ = std::make_unique<CodaVoce>(std::make_unique<MotoreRiferito>(std::move(motore), [this] {
      const quint64 id = ids_.front();
      ids_.pop_front();
      emit Detto(id);
    }, occupato_));
    coda_->SenzaVoce = [this](bool muto) { emit Silenzio(muto); };
  }

 signals:
  void Detto(quint64 id);
  // The engine fell silent (an error of its own) or speaks again.
  void Silenzio(bool muto);

 private:
  FabbricaMotore fabbrica_;
  std::shared_ptr<std::atomic<bool>> occupato_;
  std::deque<quint64> ids_;
  std::unique_ptr<CodaVoce> coda_;
};

struct Servizio {
  QThread* thread = nullptr;
  LavoratoreVoce* lavoratore = nullptr;
  // True while the speech thread is inside a call of its engine (making it,
  // handing it a text), which may not return for a long while.
  std::shared_ptr<std::atomic<bool>> occupato = std::make_shared<std::atomic<bool>>(false);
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
};

Stato& S() {
  static Stato s;
  return s;
}

// The program's end gives the speech thread a short while to close its
// engine, never more.
constexpr int kAttesaFineMs = 500;

void AllaFine() {
  S().fineRegistrata = false;
  FermaVoce(kAttesaFineMs);
}

Servizio* Avvia() {
  Stato& s = S();
  if (s.corrente) return s.corrente;
  auto* sv = new Servizio;
  sv->thread = new QThread;
  sv->thread->setObjectName(QStringLiteral("Voce"));
  sv->lavoratore = new LavoratoreVoce(s.fabbrica, sv->occupato);
  sv->lavoratore->moveToThread(sv->thread);
  // The engine is closed on its own thread when the thread's loop ends.
  QObject::connect(sv->thread, &QThread::finished, sv->lavoratore, &QObject::deleteLater);
  sv->thread->start();
  s.corrente = sv;
  ++s.generazione;
  if (!s.fineRegistrata && QCoreApplication::instance()) {
    qAddPostRoutine(AllaFine);
    s.fineRegistrata = true;
  }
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
  const bool occupato = sv->occupato->load();
  if (sv->thread->wait(QDeadlineTimer(occupato ? 0 : attesaMs))) {
    delete sv->thread;
    delete sv;
    return true;
  }
  // Stuck in the engine: the thread keeps its objects and is left to itself;
  // should it ever end, its thread object goes too.
  Log::Write(occupato ? QStringLiteral("Voce - il motore è fermo in una chiamata: lasciato al suo thread")
                      : QStringLiteral("Voce - il motore non si è chiuso entro %1 ms: lasciato al suo thread")
                            .arg(attesaMs));
  QObject::connect(sv->thread, &QThread::finished, sv->thread, &QObject::deleteLater);
  delete sv;
  return false;
}

}  // namespace simulazione

#include "VoceSeparata.moc"
