#pragma once
// The program's speech: CodaVoce over MotoreSeparato, whose engine on the
// speech thread is MotoreQtVoce (QTextToSpeech), Italian where an Italian
// voice is installed.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "Voce.h"

class QTextToSpeech;

namespace simulazione {

// QTextToSpeech as a MotoreVoce. Its calls may block (speech-dispatcher
// without a sound server does), so the program makes and drives it only on
// the speech thread (VoceSeparata.h).
class MotoreQtVoce : public QObject, public MotoreVoce {
  Q_OBJECT
 public:
  // Picks an engine with an Italian voice (speech-dispatcher with espeak-ng),
  // else the default engine, and logs the choice.
  explicit MotoreQtVoce(QObject* parent = nullptr);
  ~MotoreQtVoce() override;

  void Di(const QString& testo) override;
  // The engine's name and the voice's language ("" when there is no engine).
  QString NomeMotore() const;
  QString Lingua() const;

 private:
  void Fatto();
  // Logs, once, that the engine is in error and texts go unspoken.
  void ErroreDelMotore();
  // Tells Silenzio when texts stop being spoken (the engine in error, or a
  // text that never ended) and when one is spoken to its end again.
  void Silente(bool silente);

  QTextToSpeech* tts_ = nullptr;
  QTimer guardia_;
  bool inCorso_ = false;
  bool parlando_ = false;
  bool erroreScritto_ = false;
  bool silente_ = false;
};

// A new Voce for a window: the test's fake when one is installed, otherwise
// CodaVoce over MotoreSeparato.
std::unique_ptr<Voce> CreaVoce();
using FabbricaVoce = std::function<std::unique_ptr<Voce>()>;
// Installs the maker of CreaVoce (an empty one restores the program's);
// returns the previous one.
FabbricaVoce SetFabbricaVoce(FabbricaVoce fabbrica);

}  // namespace simulazione
