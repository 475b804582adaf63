#include "VoceQt.h"

#include <QLocale>
#include <QTextToSpeech>

#include "Log.h"
#include "VoceSeparata.h"

namespace simulazione {

namespace {

// How much longer than the window's time-out (TempoMassimoVoce) a text may
// keep the engine waiting when it never reports its end (speech-dispatcher
// without audio stays "speaking" for ever): the window has given the text up
// and said so by then.
constexpr int kGuardiaOltreMs = 5000;

FabbricaVoce& Fabbrica() {
  static FabbricaVoce f;
  return f;
}

// Lets an engine go without closing it. Closing speech-dispatcher's engine
// cancels what it says: that waits for a server that does not answer, and
// when the server has gone it connects again, which starts a new server
// (libspeechd starts one for a client that finds none). The engine is left to
// the end of the process, which closes its connection; other engines close.
void Lascia(QTextToSpeech* t) {
  if (!t) return;
  if (t->engine() != QLatin1String("speechd")) {
    delete t;
    return;
  }
  t->disconnect();
  t->setParent(nullptr);
}

}  // namespace

MotoreQtVoce::MotoreQtVoce(QObject* parent) : QObject(parent) {
  // speech-dispatcher first: with espeak-ng it speaks Italian; flite only
  // English. The first engine stands in when none has an Italian voice.
  QStringList motori = QTextToSpeech::availableEngines();
  if (motori.removeAll(QStringLiteral("speechd")) > 0) motori.prepend(QStringLiteral("speechd"));
  QTextToSpeech* primo = nullptr;
  for (const QString& nome : motori) {
    auto* t = new QTextToSpeech(nome, this);
    for (const QLocale& l : t->availableLocales()) {
      if (l.language() == QLocale::Italian) {
        t->setLocale(l);
        tts_ = t;
        break;
      }
    }
    if (tts_) break;
    if (!primo) primo = t;
    else Lascia(t);
  }
  if (!tts_) tts_ = primo ? primo : new QTextToSpeech(this);
  else Lascia(primo);
  Log::Write(QStringLiteral("Voce - motore: ") + NomeMotore() + QStringLiteral(" - lingua: ") + Lingua());
  guardia_.setSingleShot(true);
  // The window has logged the silence at its own time-out: the queue of
  // this thread just moves on, the voice still silent.
  connect(&guardia_, &QTimer::timeout, this, [this] {
    if (!inCorso_) return;
    Silente(true);
    Fatto();
  });
  connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
    if (!inCorso_) return;
    if (s == QTextToSpeech::Speaking) {
      parlando_ = true;
    } else if (s == QTextToSpeech::Error) {
      ErroreDelMotore();
      Fatto();
    } else if (s == QTextToSpeech::Ready && parlando_) {
      Silente(false);  // a text spoken to its end: the voice is back
      Fatto();
    }
  });
}

MotoreQtVoce::~MotoreQtVoce() {
  Finito = nullptr;
  Silenzio = nullptr;
  Lascia(tts_);
  tts_ = nullptr;
}

QString MotoreQtVoce::NomeMotore() const { return tts_ ? tts_->engine() : QString(); }

QString MotoreQtVoce::Lingua() const { return tts_ ? tts_->locale().name() : QString(); }

void MotoreQtVoce::Di(const QString& testo) {
  inCorso_ = true;
  parlando_ = false;
  guardia_.start(TempoMassimoVoce() + kGuardiaOltreMs);
  if (tts_->state() == QTextToSpeech::Error) {
    // An engine in error reports no new state: the text is skipped, after
    // this call has returned, so the queue moves on.
    ErroreDelMotore();
    QTimer::singleShot(0, this, [this] { Fatto(); });
    return;
  }
  tts_->say(testo);
}

void MotoreQtVoce::ErroreDelMotore() {
  Silente(true);
  if (erroreScritto_) return;
  erroreScritto_ = true;
  Log::Write(QStringLiteral("Voce - errore del motore: la simulazione prosegue senza voce"));
}

void MotoreQtVoce::Silente(bool silente) {
  // Said at every text that goes unspoken, so that a window that speaks
  // through the engine later hears it too, and once when one is spoken again.
  if (!silente && !silente_) return;
  silente_ = silente;
  if (Silenzio) Silenzio(silente);
}

void MotoreQtVoce::Fatto() {
  if (!inCorso_) return;
  inCorso_ = false;
  parlando_ = false;
  guardia_.stop();
  if (Finito) Finito();
}

std::unique_ptr<Voce> CreaVoce() {
  if (Fabbrica()) return Fabbrica()();
  return std::make_unique<CodaVoce>(std::make_unique<MotoreSeparato>());
}

FabbricaVoce SetFabbricaVoce(FabbricaVoce fabbrica) {
  FabbricaVoce old = std::move(Fabbrica());
  Fabbrica() = std::move(fabbrica);
  return old;
}

}  // namespace simulazione
