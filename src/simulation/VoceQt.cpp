#include "VoceQt.h"

#include <QLocale>
#include <QTextToSpeech>

#include "Log.h"

namespace simulazione {

namespace {

// The longest an announcement may keep the queue waiting when the engine
// never reports its end.
constexpr int kGuardiaMs = 15000;

FabbricaVoce& Fabbrica() {
  static FabbricaVoce f;
  return f;
}

}  // namespace

MotoreQtVoce::MotoreQtVoce(QObject* parent) : QObject(parent) {
  tts_ = new QTextToSpeech(this);
  for (const QLocale& l : tts_->availableLocales()) {
    if (l.language() == QLocale::Italian) {
      tts_->setLocale(l);
      break;
    }
  }
  Log::Write(QStringLiteral("Voce - motore: ") + NomeMotore() + QStringLiteral(" - lingua: ") + Lingua());
  guardia_.setSingleShot(true);
  connect(&guardia_, &QTimer::timeout, this, [this] {
    Log::Write(QStringLiteral("Voce - nessuna risposta del motore: avanti"));
    Fatto();
  });
  connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
    if (!inCorso_) return;
    if (s == QTextToSpeech::Speaking) {
      parlando_ = true;
    } else if (s == QTextToSpeech::Error) {
      if (!erroreScritto_) Log::Write(QStringLiteral("Voce - errore del motore"));
      erroreScritto_ = true;
      Fatto();
    } else if (s == QTextToSpeech::Ready && parlando_) {
      Fatto();
    }
  });
}

MotoreQtVoce::~MotoreQtVoce() { Finito = nullptr; }

QString MotoreQtVoce::NomeMotore() const { return tts_ ? tts_->engine() : QString(); }

QString MotoreQtVoce::Lingua() const { return tts_ ? tts_->locale().name() : QString(); }

void MotoreQtVoce::Di(const QString& testo) {
  inCorso_ = true;
  parlando_ = false;
  guardia_.start(kGuardiaMs);
  if (tts_->state() == QTextToSpeech::Error) {
    // An engine in error reports no new state: the text is skipped, after
    // this call has returned, so the queue moves on.
    QTimer::singleShot(0, this, [this] { Fatto(); });
    return;
  }
  tts_->say(testo);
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
  return std::make_unique<CodaVoce>(std::make_unique<MotoreQtVoce>());
}

FabbricaVoce SetFabbricaVoce(FabbricaVoce fabbrica) {
  FabbricaVoce old = std::move(Fabbrica());
  Fabbrica() = std::move(fabbrica);
  return old;
}

}  // namespace simulazione
