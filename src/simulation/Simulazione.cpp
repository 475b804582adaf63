/*
 * Scores a system's columns against a draw and plays the result back over time. A draw or its win
 * counts are flattened into a list of values, which Avvia loads into a Replay; each Tick then
 * advances a counter that settles the slots one after another and returns the lines to speak.
 * Fotogramma reads the same counter and thresholds without changing them, so picture and speech
 * agree on when a slot settles. The order of the values, of the slot tables and of the painter's
 * boxes is one shared convention.
 */
#include "Simulazione.h"

#include <algorithm>

#include "mFunz.h"

namespace simulazione {

namespace {

struct Slot {
  const char* Annuncio;   // the number follows it directly
  const char* Etichetta;  // caption under the ball (draw only)
};

// Draw replay: six numbers, Jolly, SuperStar; a ball settles every 50 ticks.
constexpr std::array<Slot, 8> kSlotEstrazione{{
    {"Primo estratto: ", "N.1"},
    {"Secondo estratto: ", "N.2"},
    {"Terzo estratto: ", "N.3"},
    {"Quarto estratto: ", "N.4"},
    {"Quinto estratto: ", "N.5"},
    {"Sesto estratto: ", "N.6"},
    {"Numero Jolly: ", "Jolly"},
    {"Super Star: ", "S.Star"},
}};
constexpr qint64 kTickPallina = 50;
// Top of the range a ball's number rolls through before it settles.
constexpr qint64 kMaxPallina = 90;

// System replay: winning numbers, then the columns per score.
constexpr std::array<Slot, 7> kSlotVincite{{
    {"Numeri vincenti: ", ""},
    {"Punteggio 2, vincite: ", ""},
    {"Punteggio 3, vincite: ", ""},
    {"Punteggio 4, vincite: ", ""},
    {"Punteggio 5, vincite: ", ""},
    {"Punteggio 5+1, vincite: ", ""},
    {"Punteggio 6, vincite: ", ""},
}};
constexpr qint64 kMaxConteggio = 99999;

// Does no range check: the index must already lie within the table of that type, as Annuncio and
// Etichetta make sure.
const Slot& SlotDi(Replay::Tipo tipo, int casella) {
  return tipo == Replay::Estrazione ? kSlotEstrazione[static_cast<size_t>(casella)]
                                    : kSlotVincite[static_cast<size_t>(casella)];
}

}  // namespace

// ---- draw and scoring -------------------------------------------------------------

std::optional<DatiEstrazione> UltimaEstrazione(DbRef ref) {
  // A failed read and an empty result both come back as nullopt, so the caller cannot tell them
  // apart. Only the first row is used.
  const std::optional<RecordSet> rs = mDB::GetRs_ESXX(1, ref);
  if (!rs || rs->RecordCount() == 0) return std::nullopt;
  DatiEstrazione e;
  for (int i = 0; i < 6; ++i)
    e.Num[static_cast<size_t>(i)] = rs->Field(0, QStringLiteral("ES01_NUM%1").arg(i + 1)).IntegerValue();
  e.NumJ = rs->Field(0, QStringLiteral("ES01_NUMJ")).IntegerValue();
  e.NumSS = rs->Field(0, QStringLiteral("ES01_NUMSS")).IntegerValue();
  return e;
}

int Punteggio(const ClsColonna& c, const DatiEstrazione& e) {
  const std::array<qint64, 6> numeri{c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
  int punti = 0;
  // Walks the drawn numbers, not the column's, so a number repeated inside a column scores once.
  for (qint64 estratto : e.Num)
    if (std::find(numeri.begin(), numeri.end(), estratto) != numeri.end()) ++punti;
  return punti;
}

namespace {

// The counts of `n` columns, column i given by colonna(i).
template <typename Colonna>
Vincite Conta(const DatiEstrazione& e, const QString& numeriSistema, qint64 n, Colonna colonna) {
  Vincite v;
  // Numbers are compared as text: an item "7" matches a drawn 7, but "07" or " 7" does not. An
  // item listed twice counts twice.
  if (!numeriSistema.isEmpty()) {
    QStringList estratti;
    for (qint64 n : e.Num) estratti << QString::number(n);
    for (const QString& item : numeriSistema.split(u','))
      if (estratti.contains(item)) ++v.PuntiTotali;
  }
  for (qint64 i = 0; i < n; ++i) {
    const ClsColonna c = colonna(i);
    // Each column lands in one counter at most; scores of 0 and 1 are dropped.
    switch (Punteggio(c, e)) {
      case 2: ++v.Punti2; break;
      case 3: ++v.Punti3; break;
      case 4: ++v.Punti4; break;
      case 5: {
        // With five numbers matched, the Jolly can only be the column's remaining one. Such a
        // column counts as 5+1 and not also as 5. The SuperStar plays no part here.
        const bool jolly = c.Num1 == e.NumJ || c.Num2 == e.NumJ || c.Num3 == e.NumJ || c.Num4 == e.NumJ ||
                           c.Num5 == e.NumJ || c.Num6 == e.NumJ;
        ++(jolly ? v.Punti5p : v.Punti5);
        break;
      }
      case 6: ++v.Punti6; break;
      default: break;
    }
  }
  return v;
}

}  // namespace

Vincite ContaVincite(const DatiEstrazione& e, const QString& numeriSistema, const std::vector<ClsColonna>& colonne) {
  return Conta(e, numeriSistema, static_cast<qint64>(colonne.size()),
               [&colonne](qint64 i) { return colonne[static_cast<size_t>(i)]; });
}

Vincite ContaVincite(const DatiEstrazione& e, const QString& numeriSistema, const ColonneCompatte& colonne) {
  // Unpacks one column at a time, so the compact block is never expanded as a whole.
  return Conta(e, numeriSistema, colonne.Count(), [&colonne](qint64 i) { return colonne.ToClsColonna(i); });
}

QString TestoSistema(const RecordSet& rs, int row) {
  // Reads the field as an integer. The finished line looks like "<date> - <name> - [N.20] - [G.3]
  // - [C.150]".
  auto numero = [&](const char* col) { return QString::number(rs.Field(row, QString::fromLatin1(col)).IntegerValue()); };
  return mDB::ItalianLongDate(rs.Field(row, QStringLiteral("SS01_DATA"))).trimmed() + QStringLiteral(" - ") +
         rs.Field(row, QStringLiteral("SS01_NOME")).StringValue().trimmed() + QStringLiteral(" - [N.") +
         numero("SS01_TOT_NUMERI") + QStringLiteral("]") + QStringLiteral(" - [G.") + numero("SS01_GARANZIA_DEL") +
         QStringLiteral("]") + QStringLiteral(" - [C.") + numero("SS01_TOT_COLONNE") + QStringLiteral("]");
}

// The order must follow kSlotEstrazione: the six numbers, then Jolly, then SuperStar.
std::vector<qint64> ValoriEstrazione(const DatiEstrazione& e) {
  std::vector<qint64> v(e.Num.begin(), e.Num.end());
  v.push_back(e.NumJ);
  v.push_back(e.NumSS);
  return v;
}

std::vector<qint64> ValoriVincite(const Vincite& v) {
  // Follows kSlotVincite, with 5+1 between 5 and 6; swapping two entries would announce a count
  // under the wrong score.
  return {v.PuntiTotali, v.Punti2, v.Punti3, v.Punti4, v.Punti5, v.Punti5p, v.Punti6};
}

// ---- replay -------------------------------------------------------------------------

Replay::Replay(Tipo tipo, qint64 pausaSec) : tipo_(tipo), pausaSec_(pausaSec) {
  // Both vectors get one entry per slot of the type and keep that size, which the range checks
  // below rely on.
  valori_.assign(static_cast<size_t>(NumeroCaselle()), 0);
  parlato_.assign(static_cast<size_t>(NumeroCaselle()), false);
}

int Replay::NumeroCaselle() const {
  return tipo_ == Estrazione ? static_cast<int>(kSlotEstrazione.size()) : static_cast<int>(kSlotVincite.size());
}

// The end must come after the last threshold, or the last slots never settle. A system replay with
// a pause of 3 settles its seventh slot past tick 210 and ends at 240. A draw's last threshold is
// 400 whatever the pause, so it takes a pause of at least 5, which ends it at 450.
qint64 Replay::Fine() const { return pausaSec_ * 10 * (tipo_ == Estrazione ? 9 : 8); }

// The last tick at which the slot still rolls, since callers test with a strict greater-than: the
// first ball rolls through tick 50 and settles at 51.
qint64 Replay::Soglia(int casella) const {
  const qint64 k = casella + 1;
  return tipo_ == Estrazione ? kTickPallina * k : 10 * k * pausaSec_;
}

qint64 Replay::Valore(int casella) const {
  return casella >= 0 && casella < NumeroCaselle() ? valori_[static_cast<size_t>(casella)] : 0;
}

bool Replay::Parlato(int casella) const {
  return casella >= 0 && casella < NumeroCaselle() && parlato_[static_cast<size_t>(casella)];
}

// Can be called in any state and restarts from tick zero. Missing values become 0 and surplus ones
// are ignored.
void Replay::Avvia(const std::vector<qint64>& valori) {
  for (int k = 0; k < NumeroCaselle(); ++k) {
    valori_[static_cast<size_t>(k)] = static_cast<size_t>(k) < valori.size() ? valori[static_cast<size_t>(k)] : 0;
    parlato_[static_cast<size_t>(k)] = false;
  }
  iSimula_ = 0;
  avviato_ = true;
  inCorso_ = true;
  finito_ = false;
}

Replay::Passo Replay::Tick() {
  Passo p;
  // Paused, finished or not yet started: the counter stands still and the empty step asks for
  // nothing.
  if (!inCorso_) return p;
  ++iSimula_;
  for (int k = 0; k < NumeroCaselle(); ++k) {
    // The flag makes each slot speak once per run. Several slots can pass in one tick, as with a
    // pause of 0 in a system replay, and are then queued in slot order.
    if (iSimula_ > Soglia(k) && !parlato_[static_cast<size_t>(k)]) {
      parlato_[static_cast<size_t>(k)] = true;
      p.DaDire << Annuncio(k);
    }
  }
  // Checked after the announcements, so lines that fall due on the last tick still go out with it.
  if (iSimula_ >= Fine()) {
    inCorso_ = false;
    finito_ = true;
    p.Finito = true;
  }
  return p;
}

bool Replay::PausaRiprendi() {
  // Before a start or after the end there is nothing to toggle; false tells the caller that the
  // state is unchanged.
  if (!avviato_ || finito_) return false;
  inCorso_ = !inCorso_;
  return true;
}

std::vector<Replay::Casella> Replay::Fotogramma(const Casuale& casuale) const {
  const qint64 massimo = tipo_ == Estrazione ? kMaxPallina : kMaxConteggio;
  std::vector<Casella> out;
  out.reserve(static_cast<size_t>(NumeroCaselle()));
  for (int k = 0; k < NumeroCaselle(); ++k) {
    Casella c;
    c.Ferma = iSimula_ > Soglia(k);
    // A rolling slot takes a new random number on every call, so two frames of the same tick can
    // differ. A settled one shows the value its announcement speaks.
    c.Testo = QString::number(c.Ferma ? valori_[static_cast<size_t>(k)] : casuale(1, massimo));
    c.Etichetta = Etichetta(k);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Replay::Casella> Replay::Fotogramma() const { return Fotogramma(&mFunz::RandomNumber); }

QString Replay::Annuncio(int casella) const {
  if (casella < 0 || casella >= NumeroCaselle()) return QString();
  // Uses the stored value even while the slot still rolls; Tick holds the line back until the
  // threshold has passed.
  return QString::fromUtf8(SlotDi(tipo_, casella).Annuncio) + QString::number(valori_[static_cast<size_t>(casella)]);
}

QString Replay::Etichetta(int casella) const {
  if (casella < 0 || casella >= NumeroCaselle()) return QString();
  return QString::fromUtf8(SlotDi(tipo_, casella).Etichetta);
}

}  // namespace simulazione
