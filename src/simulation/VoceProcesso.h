#pragma once
// The program's speech: the engine runs in a process of its own, the speech
// process (quintora-voce, beside the program's own file), one for the whole
// program, started at the first need and shared by the windows. The program
// talks to it over a socket it never waits on (ProtocolloVoce.h), and at its
// end kills it without waiting for anything, so no end waits for the engine;
// the process ends by itself should the program end otherwise.
//
// MotoreProcesso is the engine a window's CodaVoce talks to. A text the
// process has not answered within the time-out counts as said: the queue
// moves on, the texts that come while the engine is still silent are
// skipped, the log says once that the replay goes on without voice, and the
// window is told (Silenzio) until the engine speaks again. A speech process
// that cannot start, or that ends, leaves the replays without voice until
// the program's end, said once in the log.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "Voce.h"

namespace simulazione {

class MotoreProcesso : public QObject, public MotoreVoce {
 public:
  explicit MotoreProcesso(QObject* parent = nullptr);
  ~MotoreProcesso() override;

  // Hands the text to the speech process and returns at once.
  void Di(const QString& testo) override;
  // Starts the speech process, which makes its engine ahead of the first text.
  void Prepara() override;
  // True from a time-out until the process answers that text.
  bool Muto() const { return scaduto_; }

  // The speech process's answer to this engine's text (Servizio).
  void Risposta(bool detto);

 private:
  void Scaduto();
  // Tells Silenzio when the voice falls silent (a time-out, or the text
  // unspoken) and when it speaks again.
  void AggiornaSilenzio();

  QTimer scadenza_;
  bool inAttesa_ = false;        // a text handed over and not yet answered
  bool scaduto_ = false;         // that text passed its time-out (its end was already reported)
  bool motoreMuto_ = false;      // the last answer was a text unspoken
  bool silenzioDetto_ = false;   // what Silenzio was last told
  bool avvisato_ = false;        // the time-out has been logged
};

// A new Voce for a window: the test's fake when one is installed, otherwise
// CodaVoce over MotoreProcesso.
std::unique_ptr<Voce> CreaVoce();
using FabbricaVoce = std::function<std::unique_ptr<Voce>()>;
// Installs the maker of CreaVoce (an empty one restores the program's);
// returns the previous one.
FabbricaVoce SetFabbricaVoce(FabbricaVoce fabbrica);

// How long a text may keep the engine busy before the replay goes on without
// voice, in milliseconds (10 s: the first text also waits for the engine to
// start, which takes a few seconds with speech-dispatcher). Returns the
// previous value. The speech process gives a text up by itself 5 s after it.
int TempoMassimoVoce();
int SetTempoMassimoVoce(int ms);

// The speech process's program file and its first arguments: by default
// quintora-voce in the folder of the program's own file, with none. An
// empty `programma` restores the default. Ends the running speech process,
// so that the next need starts the new one; returns the previous program.
QString SetProgrammaVoce(const QString& programma, const QStringList& argomenti = {});

// Ends the speech process at once (SIGKILL), waiting for nothing but a short
// reaping; the next need starts a new one, even after a failure. The end of
// the application object does it by itself.
void FermaVoce();

// The running speech process's id; 0 when there is none.
qint64 ProcessoVoce();

}  // namespace simulazione
