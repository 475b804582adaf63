#pragma once
// Speech that never holds up the user-interface thread.
//
// The speech engine (QTextToSpeech, whose speech-dispatcher back end can block
// for seconds, or for ever when no sound server answers) lives on a thread of
// its own, the speech thread, one for the whole program and made at the first
// text. MotoreSeparato is the engine a window's CodaVoce talks to: it hands
// each text to the speech thread through that thread's event queue and hears
// the end of it back through the window's event loop. A text the engine has
// not finished within the time-out counts as said: the queue moves on, the
// texts that come while the engine is still silent are skipped, the log
// says once that the replay goes on without voice, and the window is told
// (Silenzio) until the engine speaks again. Nothing on the
// user-interface thread ever waits for the speech thread, not even the end of
// a window; the end of the program gives it a short while to close its engine
// and then leaves it, stopped for good should its engine ever return.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "Voce.h"

namespace simulazione {

class MotoreSeparato : public QObject, public MotoreVoce {
  Q_OBJECT
 public:
  explicit MotoreSeparato(QObject* parent = nullptr);
  ~MotoreSeparato() override;

  // Hands the text to the speech thread and returns at once.
  void Di(const QString& testo) override;
  // Starts the speech thread and has it make its engine.
  void Prepara() override;
  // True from a time-out until the engine answers again.
  bool Muto() const { return scaduto_; }

 private:
  void Detto(quint64 id);
  void Scaduto();
  // The engine says its texts go unspoken (it is in error, or a text never
  // ended), or that it has spoken one again.
  void SilenzioDelMotore(bool muto);
  // Tells Silenzio when the voice falls silent (a time-out, or the engine's
  // own word) and when it speaks again.
  void AggiornaSilenzio();

  QTimer scadenza_;
  QMetaObject::Connection risposte_;
  QMetaObject::Connection silenzi_;
  bool motoreMuto_ = false;    // the engine said its texts go unspoken
  bool silenzioDetto_ = false;  // what Silenzio was last told
  quint64 generazione_ = 0;  // the speech thread risposte_ listens to
  quint64 inAttesa_ = 0;     // the text handed over and not yet answered; 0 none
  bool scaduto_ = false;     // that text passed its time-out (its end was already reported)
  bool avvisato_ = false;    // the silence has been logged
};

// Makes the engine on the speech thread; the program's is MotoreQtVoce.
using FabbricaMotore = std::function<std::unique_ptr<MotoreVoce>()>;
// Installs the maker of the speech thread's engine (an empty one restores the
// program's) and lets the running speech thread go, so that the next text
// starts a new one with the new engine; returns the previous maker.
FabbricaMotore SetFabbricaMotore(FabbricaMotore fabbrica);

// How long a text may keep the engine busy before the replay goes on without
// voice, in milliseconds (10 s: the first text also waits for the engine to
// start, which takes a few seconds with speech-dispatcher). Returns the
// previous value.
int TempoMassimoVoce();
int SetTempoMassimoVoce(int ms);

// Ends the speech thread: its engine is closed on it, and the caller waits at
// most attesaMs for that. True when the thread has ended (or there was none);
// false when it is still busy, in which case it is left to itself. Once the
// program's end has begun, a thread left to itself stops for good where it
// comes out of its engine and never comes back into Qt.
bool FermaVoce(int attesaMs);

// Waits at most attesaMs for every speech thread left to itself to end (its
// engine let go); true when none is left. For tests, before the application
// object goes.
bool AttendiVociLasciate(int attesaMs);

}  // namespace simulazione
