#include "VoceSeparata.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>

#include "Log.h"
#include "VoceQt.h"

namespace simulazione {

namespace {

// The speech thread's engine as the queue of that thread sees it: hands each
// text on and, when the engine is done with it (or there is no engine), tells
// the worker before the queue moves on.
class MotoreRiferito : public MotoreVoce {
 public:
  MotoreRiferito(std::unique_ptr<MotoreVoce> motore, std::function<void()> detto)
      : motore_(std::move(motore)), detto_(std::move(detto)) {
    if (motore_) motore_->Finito = [this] { Fatto(); };
  }
  ~MotoreRiferito() override {
    if (motore_) motore_->Finito = nullptr;
  }

  void Di(const QString& testo) override {
    inCorso_ = true;
    if (motore_) motore_->Di(testo);
    else Fatto();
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
  bool inCorso_ = false;
};

// Lives on the speech thread: a CodaVoce over the engine, both made at the
// first text; reports the end of each text by its id.
class LavoratoreVoce : public QObject {
  Q_OBJECT
 public:
  explicit LavoratoreVoce(FabbricaMotore fabbrica) : fabbrica_(std::move(fabbrica)) {}

  void Di(quint64 id, const QString& testo) {
    Prepara();
    ids_.push_back(id);
    coda_->Annuncia(testo);
  }

  void Prepara() {
    if (coda_) return;
    std::unique_ptr<MotoreVoce> motore = fabbrica_ ? fabbrica_() : std::make_unique<MotoreQtVoce>();
    // The queue gives the texts in the order they came, one at a time: the
    // one that ends is the oldest id.
    coda_ = std::make_unique<CodaVoce>(std::make_unique<MotoreRiferito>(std::move(motore), [this] {
      const quint64 id = ids_.front();
      ids_.pop_front();
      emit Detto(id);
    }));
  }

 signals:
  void Detto(quint64 id);

 private:
  FabbricaMotore fabbrica_;
  std::deque<quint64> ids_;
  std::unique_ptr<CodaVoce> coda_;
};

struct Servizio {
  QThread* thread = nullptr;
  LavoratoreVoce* lavoratore = nullptr;
};

// Everything here is used on the user-interface thread only.
struct Stato {
  FabbricaMotore fabbrica;
  Servizio* corrente = nullptr;
  quint64 generazione = 0;  // grows at every new speech thread
  quint64 ultimoId = 0;
  int tempoMassimoMs = 10000;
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
  sv->lavoratore = new LavoratoreVoce(s.fabbrica);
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
  Finito = nullptr;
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
    risposte_ = connect(sv->lavoratore, &LavoratoreVoce::Detto, this, &MotoreSeparato::Detto, Qt::QueuedConnection);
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
                   .arg(QString::number(S().tempoMassimoMs / 1000.0)));
  }
  if (Finito) Finito();
}

FabbricaMotore SetFabbricaMotore(FabbricaMotore fabbrica) {
  FermaVoce(kAttesaFineMs);
  FabbricaMotore old = std::move(S().fabbrica);
  S().fabbrica = std::move(fabbrica);
  return old;
}

int TempoMassimoVoce() { return S().tempoMassimoMs; }

int SetTempoMassimoVoce(int ms) {
  const int old = S().tempoMassimoMs;
  S().tempoMassimoMs = ms;
  return old;
}

bool FermaVoce(int attesaMs) {
  Stato& s = S();
  Servizio* sv = s.corrente;
  if (!sv) return true;
  s.corrente = nullptr;
  sv->thread->quit();
  if (sv->thread->wait(QDeadlineTimer(attesaMs))) {
    delete sv->thread;
    delete sv;
    return true;
  }
  // Stuck in the engine: the thread keeps its objects and is left to itself;
  // should it ever end, its thread object goes too.
  Log::Write(QStringLiteral("Voce - il motore non si è chiuso entro %1 ms: lasciato al suo thread").arg(attesaMs));
  QObject::connect(sv->thread, &QThread::finished, sv->thread, &QObject::deleteLater);
  delete sv;
  return false;
}

}  // namespace simulazione

#include "VoceSeparata.moc"
