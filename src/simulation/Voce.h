#pragma once
// Spoken announcements of the replays.
//
// Voce is what the download window talks to: Annuncia() hands over a text and
// returns at once. CodaVoce is the Voce of the program: it keeps the texts in
// order and gives the engine the next one only when the one before has been
// spoken (or has failed), so no announcement cuts another short and none is
// lost. The engine (MotoreVoce) is the speech synthesis itself; the program's
// hands the texts to QTextToSpeech in a process of its own (VoceProcesso.h),
// tests give a fake one.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace simulazione {

class Voce {
 public:
  virtual ~Voce() = default;
  // Queues a text to be spoken after those already handed over.
  virtual void Annuncia(const QString& testo) = 0;
  // Gets the voice ready for announcements soon to come (an engine may take
  // seconds to start); returns at once.
  virtual void Prepara() {}
  // Told true when the voice falls silent (its engine did not answer in
  // time: the announcements go on unspoken) and false when it speaks again.
  std::function<void(bool)> SenzaVoce;
};

class MotoreVoce {
 public:
  virtual ~MotoreVoce() = default;
  // Starts speaking and returns without waiting. When the text has been
  // spoken, or could not be, the engine calls Finito once (possibly before
  // Di returns).
  virtual void Di(const QString& testo) = 0;
  // Starts the engine ahead of the first text, without waiting for it.
  virtual void Prepara() {}
  std::function<void()> Finito;
  // Called with true when the engine stops answering (the texts go unspoken
  // meanwhile) and with false when it answers again.
  std::function<void(bool)> Silenzio;
};

class CodaVoce : public Voce {
 public:
  explicit CodaVoce(std::unique_ptr<MotoreVoce> motore);
  ~CodaVoce() override;
  CodaVoce(const CodaVoce&) = delete;
  CodaVoce& operator=(const CodaVoce&) = delete;

  void Annuncia(const QString& testo) override;
  void Prepara() override;
  // Texts waiting for the engine (the one being spoken excluded).
  QStringList InAttesa() const;
  // True while the engine speaks a text of this queue.
  bool Occupata() const { return occupata_; }

 private:
  void Avanti();
  void Finito();

  std::unique_ptr<MotoreVoce> motore_;
  std::deque<QString> coda_;
  bool occupata_ = false;
  bool avanzando_ = false;
};

}  // namespace simulazione
