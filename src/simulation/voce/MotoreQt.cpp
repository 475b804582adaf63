#include "MotoreQt.h"

#include <QLocale>
#include <QStringList>
#include <QTextToSpeech>

namespace voce {

MotoreQt::MotoreQt(int guardiaMs, std::function<void(const QString&)> log) : log_(std::move(log)) {
  // speech-dispatcher first: with espeak-ng it speaks Italian; flite only
  // English. The first engine stands in when none has an Italian voice. An
  // engine that is not chosen is left as it is: closing speech-dispatcher's
  // waits for a server that may not answer, and this process ends without
  // closing anything.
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
  }
  if (!tts_) tts_ = primo ? primo : new QTextToSpeech(this);
  log_(QStringLiteral("Voce - motore: ") + tts_->engine() + QStringLiteral(" - lingua: ") + tts_->locale().name());

  guardia_.setSingleShot(true);
  guardia_.setInterval(guardiaMs);
  // A text the engine never ends (speech-dispatcher without a sound output
  // stays "speaking"): given up, so that the next one is tried.
  connect(&guardia_, &QTimer::timeout, this, [this] { Fatto(false); });
  connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
    if (!inCorso_) return;
    if (s == QTextToSpeech::Speaking) {
      parlando_ = true;
    } else if (s == QTextToSpeech::Error) {
      Fatto(false);
    } else if (s == QTextToSpeech::Ready && parlando_) {
      Fatto(true);
    }
  });
}

void MotoreQt::Di(const QString& testo) {
  coda_.push_back(testo);
  Avanti();
}

void MotoreQt::Avanti() {
  if (inCorso_ || coda_.empty()) return;
  const QString testo = coda_.front();
  coda_.pop_front();
  inCorso_ = true;
  parlando_ = false;
  guardia_.start();
  if (tts_->state() == QTextToSpeech::Error) {
    // An engine in error reports no new state: the text is skipped once
    // this call has returned.
    QTimer::singleShot(0, this, [this] { Fatto(false); });
    return;
  }
  tts_->say(testo);
}

void MotoreQt::Fatto(bool detto) {
  if (!inCorso_) return;
  inCorso_ = false;
  parlando_ = false;
  guardia_.stop();
  if (!detto && tts_->state() == QTextToSpeech::Error && !erroreScritto_) {
    erroreScritto_ = true;
    log_(QStringLiteral("Voce - errore del motore: la simulazione prosegue senza voce"));
  }
  if (Finito) Finito(detto);
  Avanti();
}

}  // namespace voce
