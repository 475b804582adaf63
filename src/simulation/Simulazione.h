#pragma once
// The download window's simulator without widgets: the latest stored draw, the
// scoring of a saved system against it, the row texts of the list of saved
// systems, and the frame model of the two animated replays.
//
// A replay is a counter of 100 ms ticks and a row of slots. Each slot rolls
// (shows a fresh random number) until the counter passes its threshold, then
// settles on its real value and is announced once. The window's timer calls
// Tick(), which advances the counter and returns the announcements that have
// just become due, in slot order; the canvas asks for Fotogramma() and paints
// it. Nothing here depends on painting, so a replay that is not on screen still
// announces every slot and ends on time.
//
// Rules of a replay (each replay has a counter of its own):
// - Avvia() loads the slot values, sets the counter to 0, clears the
//   announcements and starts it;
// - it ends on the tick at which the counter reaches (or passes) its end;
// - PausaRiprendi() stops or resumes a replay that was started and has not
//   ended; before the start and after the end it changes nothing.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "RecordSet.h"
#include "data/archive/mDB.h"
#include "data/user/ClsColonna.h"
#include "data/user/ColonneCompatte.h"

namespace simulazione {

// The six drawn numbers in stored order, the Jolly and the SuperStar.
struct DatiEstrazione {
  std::array<qint64, 6> Num{};
  qint64 NumJ = 0;
  qint64 NumSS = 0;
};

// The newest stored draw; nullopt when the archive holds no draw or the
// query fails (the failure is in the debug log).
std::optional<DatiEstrazione> UltimaEstrazione(DbRef ref = {});

// How many of the six drawn numbers the column holds (0 to 6). The Jolly and
// the SuperStar never count.
int Punteggio(const ClsColonna& colonna, const DatiEstrazione& e);

// A system's result against a draw: how many of its numbers were drawn, and
// how many of its columns score 2, 3, 4, 5, 5+1 (five and the Jolly) and 6.
struct Vincite {
  qint64 PuntiTotali = 0;
  qint64 Punti2 = 0;
  qint64 Punti3 = 0;
  qint64 Punti4 = 0;
  qint64 Punti5 = 0;
  qint64 Punti5p = 0;
  qint64 Punti6 = 0;
};

// numeriSistema is the system's number list as saved ("5,12,23"): an item
// counts when its text is exactly the decimal text of a drawn number.
Vincite ContaVincite(const DatiEstrazione& e, const QString& numeriSistema, const std::vector<ClsColonna>& colonne);
// The same over a block of columns (a saved system as read from the file).
Vincite ContaVincite(const DatiEstrazione& e, const QString& numeriSistema, const ColonneCompatte& colonne);

// Text of one row of the list of saved systems (row `row` of a SS01_SISTEMI
// record set): "05/03/2019 - Prova - [N.10] - [G.3] - [C.30]".
QString TestoSistema(const RecordSet& rs, int row);

// A random whole number in an inclusive range.
using Casuale = std::function<qint64(qint64, qint64)>;

class Replay {
 public:
  enum Tipo { Estrazione = 0, VerificaSistema = 1 };

  // One slot of a frame: the text on show, whether it has settled, and the
  // caption under the ball (draw replay only).
  struct Casella {
    QString Testo;
    bool Ferma = false;
    QString Etichetta;
  };
  // What one tick did: the announcements that became due, in slot order, and
  // whether the replay ended at this tick.
  struct Passo {
    QStringList DaDire;
    bool Finito = false;
  };

  // pausaSec: seconds per phase of the system replay (its slots settle every
  // 10 x pausaSec ticks) and the length of both replays (draw: 90 x pausaSec
  // ticks, system: 80 x pausaSec). The draw's balls settle every 50 ticks.
  explicit Replay(Tipo tipo, qint64 pausaSec = 5);

  Tipo TipoReplay() const { return tipo_; }
  // 8 slots for the draw (six numbers, Jolly, SuperStar), 7 for the system
  // (winning numbers, scores 2, 3, 4, 5, 5+1, 6).
  int NumeroCaselle() const;

  // Loads the slot values (missing ones are 0, extra ones ignored), sets the
  // counter to 0, clears the announcements and starts the replay.
  void Avvia(const std::vector<qint64>& valori);
  // One tick of a running replay; a replay that is not running does not move.
  Passo Tick();
  // Pause or resume; false (and nothing changed) before the start and after the end.
  bool PausaRiprendi();

  bool Avviato() const { return avviato_; }
  bool InCorso() const { return inCorso_; }
  bool Finito() const { return finito_; }
  qint64 iSimula() const { return iSimula_; }
  qint64 iPausaSec() const { return pausaSec_; }
  // The counter value at which the replay ends.
  qint64 Fine() const;
  // The slot settles when the counter is greater than this (slot from 0).
  qint64 Soglia(int casella) const;
  qint64 Valore(int casella) const;
  bool Parlato(int casella) const;

  // The frame for the current counter: settled slots show their value, the
  // others a fresh random number (1 to 90 for balls, 1 to 99999 for counts).
  std::vector<Casella> Fotogramma(const Casuale& casuale) const;
  std::vector<Casella> Fotogramma() const;

  // Announcement of a settled slot: "Primo estratto: 12", "Punteggio 5+1, vincite: 0".
  QString Annuncio(int casella) const;
  // Caption under a ball of the draw ("N.1" ... "Jolly", "S.Star"); "" for the system replay.
  QString Etichetta(int casella) const;

 private:
  Tipo tipo_;
  qint64 pausaSec_;
  std::vector<qint64> valori_;
  std::vector<bool> parlato_;
  qint64 iSimula_ = 0;
  bool avviato_ = false;
  bool inCorso_ = false;
  bool finito_ = false;
};

// Slot values of the two replays, in slot order.
std::vector<qint64> ValoriEstrazione(const DatiEstrazione& e);
std::vector<qint64> ValoriVincite(const Vincite& v);

}  // namespace simulazione
