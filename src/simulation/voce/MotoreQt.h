#pragma once
// The speech engine of the speech process: QTextToSpeech, Italian where an
// Italian voice is installed, saying its texts one after another.

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QTextToSpeech;

namespace voce {

class MotoreQt : public QObject {
 public:
  // Picks an engine with an Italian voice (speech-dispatcher with espeak-ng),
  // else the first engine there is, and logs the choice. A text the engine
  // keeps longer than `guardiaMs` without ending it counts as unspoken.
  MotoreQt(int guardiaMs, std::function<void(const QString&)> log);

  // Queues a text after those handed over before.
  void Di(const QString& testo);

  // Told once per text, in order: true when it was spoken to its end, false
  // when it went unspoken.
  std::function<void(bool detto)> Finito;

 private:
  void Avanti();
  void Fatto(bool detto);

  QTextToSpeech* tts_ = nullptr;
  std::function<void(const QString&)> log_;
  QTimer guardia_;
  std::deque<QString> coda_;
  bool inCorso_ = false;
  bool parlando_ = false;
  bool erroreScritto_ = false;
};

}  // namespace voce
