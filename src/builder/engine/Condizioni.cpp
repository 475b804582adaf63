/*
 * Turns a set of conditions into a yes/no test on columns, and explains settings that can pass
 * none. Two tables of member pointers let the same loops serve the eleven ranges and the three
 * user groups when conditions are compared, reset, diagnosed or filtered. The FiltroCondizioni
 * constructor translates the enabled conditions once into a rule list and per-number tables. Passa
 * reads only those, so a later change to the Condizioni does not reach a filter already built.
 */
#include "Condizioni.h"

#include "mFunz.h"

namespace engine {
namespace {

struct RangeRef {
  bool Condizioni::*on;
  qint64 Condizioni::*min;
  qint64 Condizioni::*max;
};
// Entry i must stand for the same range as kIntervalli[i]: the switch and the wanted counts come
// from here, the range's limits and name from there, joined only by the index.
constexpr std::array<RangeRef, 11> kRangeRefs{{
    {&Condizioni::bGrp01_15, &Condizioni::iGrp01_15_Min, &Condizioni::iGrp01_15_Max},
    {&Condizioni::bGrp16_30, &Condizioni::iGrp16_30_Min, &Condizioni::iGrp16_30_Max},
    {&Condizioni::bGrp31_45, &Condizioni::iGrp31_45_Min, &Condizioni::iGrp31_45_Max},
    {&Condizioni::bGrp46_60, &Condizioni::iGrp46_60_Min, &Condizioni::iGrp46_60_Max},
    {&Condizioni::bGrp61_75, &Condizioni::iGrp61_75_Min, &Condizioni::iGrp61_75_Max},
    {&Condizioni::bGrp76_90, &Condizioni::iGrp76_90_Min, &Condizioni::iGrp76_90_Max},
    {&Condizioni::bGrp01_30, &Condizioni::iGrp01_30_Min, &Condizioni::iGrp01_30_Max},
    {&Condizioni::bGrp31_60, &Condizioni::iGrp31_60_Min, &Condizioni::iGrp31_60_Max},
    {&Condizioni::bGrp61_90, &Condizioni::iGrp61_90_Min, &Condizioni::iGrp61_90_Max},
    {&Condizioni::bGrp01_45, &Condizioni::iGrp01_45_Min, &Condizioni::iGrp01_45_Max},
    {&Condizioni::bGrp46_90, &Condizioni::iGrp46_90_Min, &Condizioni::iGrp46_90_Max},
}};

struct GroupRef {
  bool Condizioni::*on;
  QList<qint64> Condizioni::*nums;
  qint64 Condizioni::*min;
  qint64 Condizioni::*max;
};
constexpr std::array<GroupRef, 3> kGroupRefs{{
    {&Condizioni::bGrpNum1, &Condizioni::GrpNums1, &Condizioni::GrpNum1Min, &Condizioni::GrpNum1Max},
    {&Condizioni::bGrpNum2, &Condizioni::GrpNums2, &Condizioni::GrpNum2Min, &Condizioni::GrpNum2Max},
    {&Condizioni::bGrpNum3, &Condizioni::GrpNums3, &Condizioni::GrpNum3Min, &Condizioni::GrpNum3Max},
}};

bool IsTwin(int n) { return n >= 11 && n <= 88 && n % 11 == 0; }

QString MinSopraMax(const QString& cosa, qint64 min, qint64 max) {
  return QStringLiteral("%1 il minimo (%2) è maggiore del massimo (%3).").arg(cosa).arg(min).arg(max);
}

}  // namespace

bool Condizioni::IsCondizionato() const {
  if (bUsaFissa1 || bUsaFissa2 || bUsaSomme || bUsaPariDispari || bUsaDistMin || bUsaDistMax || bGemelli)
    return true;
  for (const RangeRef& r : kRangeRefs)
    if (this->*r.on) return true;
  return bGrpNum1 || bGrpNum2 || bGrpNum3;
}

bool Condizioni::ConRegole() const { return IsCondizionato(); }

// Gives the form that StesseColonne compares. Without this reset, a bound left behind under an
// unticked box would make two equivalent settings look different: with the sum off, iSommaMin =
// 100 and iSommaMin = 0 must compare equal.
Condizioni Condizioni::Essenziali() const {
  const Condizioni d;
  Condizioni e = *this;
  if (!bUsaSomme) e.iSommaMin = d.iSommaMin, e.iSommaMax = d.iSommaMax;
  if (!bUsaPariDispari)
    e.bUsaPariDisp06 = e.bUsaPariDisp15 = e.bUsaPariDisp24 = e.bUsaPariDisp33 = e.bUsaPariDisp42 =
        e.bUsaPariDisp51 = e.bUsaPariDisp60 = false;
  if (!bUsaDistMin) e.iDistanzaMin = d.iDistanzaMin;
  if (!bUsaDistMax) e.iDistanzaMax = d.iDistanzaMax;
  for (const RangeRef& r : kRangeRefs)
    if (!(this->*r.on)) e.*r.min = d.*r.min, e.*r.max = d.*r.max;
  if (!bGemelli) e.iGemelliMin = d.iGemelliMin, e.iGemelliMax = d.iGemelliMax;
  if (!(bUsaFissa1 && iFissaNum1 > 0)) e.bUsaFissa1 = d.bUsaFissa1, e.iFissaNum1 = d.iFissaNum1;
  if (!(bUsaFissa2 && iFissaNum2 > 0)) e.bUsaFissa2 = d.bUsaFissa2, e.iFissaNum2 = d.iFissaNum2;
  for (const GroupRef& r : kGroupRefs)
    if (!(this->*r.on)) e.*r.nums = d.*r.nums, e.*r.min = d.*r.min, e.*r.max = d.*r.max;
  return e;
}

// The result holds references into this object, so writing through it changes the conditions, and
// it must not outlive them. i is used as an index unchecked.
Condizioni::RifIntervallo Condizioni::Intervallo(int i) {
  const RangeRef& r = kRangeRefs[static_cast<size_t>(i)];
  return {this->*r.on, this->*r.min, this->*r.max};
}

Condizioni::RifGruppo Condizioni::Gruppo(int g) {
  const GroupRef& r = kGroupRefs[static_cast<size_t>(g)];
  return {this->*r.on, this->*r.nums, this->*r.min, this->*r.max};
}

void Condizioni::AzzeraGruppi() {
  const Condizioni d;
  for (const GroupRef& r : kGroupRefs) {
    this->*r.on = d.*r.on;
    this->*r.nums = d.*r.nums;
    this->*r.min = d.*r.min;
    this->*r.max = d.*r.max;
  }
}

// Each rule is examined on its own, apart from the two distances, which are compared with each
// other. A nullopt therefore means that none of these checks failed, not that some column will
// pass all the rules together.
std::optional<QString> Condizioni::MotivoNessunaColonna(const QList<qint64>& numeri) const {
  auto fissa = [&numeri](int quale, qint64 n) -> std::optional<QString> {
    if (n < 1 || n > 90)
      return QStringLiteral("il numero fisso %1 vale %2: scrivi un numero da 1 a 90.").arg(quale).arg(n);
    if (!numeri.contains(n))
      return QStringLiteral("il numero fisso %1 (%2) non è tra i numeri scelti.").arg(quale).arg(n);
    return std::nullopt;
  };
  if (bUsaFissa1)
    if (auto m = fissa(1, iFissaNum1)) return m;
  if (bUsaFissa2)
    if (auto m = fissa(2, iFissaNum2)) return m;
  for (int g = 0; g < 3; ++g) {
    const GroupRef& r = kGroupRefs[g];
    // Equal bounds are valid and ask for an exact count: 2 and 2 means exactly two numbers of the
    // group.
    if (this->*r.on && this->*r.min > this->*r.max)
      return QStringLiteral("nel %1° gruppo di numeri la presenza minima (%2) è maggiore della massima (%3).")
          .arg(g + 1)
          .arg(this->*r.min)
          .arg(this->*r.max);
  }
  if (bUsaSomme && iSommaMin > iSommaMax)
    return QStringLiteral("la somma minima (%1) è maggiore della massima (%2).").arg(iSommaMin).arg(iSommaMax);
  if (bUsaPariDispari && !(bUsaPariDisp06 || bUsaPariDisp15 || bUsaPariDisp24 || bUsaPariDisp33 ||
                           bUsaPariDisp42 || bUsaPariDisp51 || bUsaPariDisp60))
    return QStringLiteral("la condizione Pari/Dispari è attiva ma nessuna combinazione Pari/Dispari è scelta.");
  if (bUsaDistMin && bUsaDistMax && iDistanzaMin > iDistanzaMax)
    return QStringLiteral("la distanza minima (%1) è maggiore della distanza massima (%2).")
        .arg(iDistanzaMin)
        .arg(iDistanzaMax);
  for (size_t i = 0; i < kRangeRefs.size(); ++i) {
    const RangeRef& r = kRangeRefs[i];
    if (this->*r.on && this->*r.min > this->*r.max)
      return MinSopraMax(QStringLiteral("nei numeri %1").arg(QLatin1String(kIntervalli[i].nome)), this->*r.min,
                         this->*r.max);
  }
  if (bGemelli && iGemelliMin > iGemelliMax) return MinSopraMax(QStringLiteral("per i gemelli"), iGemelliMin, iGemelliMax);
  return std::nullopt;
}

FiltroCondizioni::FiltroCondizioni(const Condizioni& c) {
  // Appends without a bounds check. regole_ has exactly the room needed with everything on: 2
  // fixed, 3 groups, sum, split, 2 distances, 11 ranges and twins make 21. A new kind of rule
  // needs a larger array. The order of the calls is the order of testing.
  auto add = [this](Tipo t, int slot, qint64 min, qint64 max) { regole_[nRegole_++] = Regola{t, slot, min, max}; };
  // A fixed number travels in the rule's min field, where Passa looks for it; max is unused.
  if (c.bUsaFissa1) add(Fissa, 0, c.iFissaNum1, 0);
  if (c.bUsaFissa2) add(Fissa, 0, c.iFissaNum2, 0);
  for (int g = 0; g < 3; ++g) {
    const GroupRef& r = kGroupRefs[g];
    if (!(c.*r.on)) continue;
    // Repeats add up: a group of 5, 5, 7 stores 2 for 5 and 1 for 7, so a column holding both
    // scores 3 against the bounds.
    for (qint64 n : c.*r.nums)
      if (n >= 1 && n <= 90) ++gruppo_[g][n];  // other values never equal a column's number
    add(Gruppo, g, c.*r.min, c.*r.max);
  }
  if (c.bUsaSomme) add(Somma, 0, c.iSommaMin, c.iSommaMax);
  if (c.bUsaPariDispari) {
    // Indexed by the count of even numbers, 0 to 6, so this order must stay as it is for the
    // lookup in Passa.
    pariAmmessi_ = {c.bUsaPariDisp06, c.bUsaPariDisp15, c.bUsaPariDisp24, c.bUsaPariDisp33,
                    c.bUsaPariDisp42, c.bUsaPariDisp51, c.bUsaPariDisp60};
    add(PariDispari, 0, 0, 0);
  }
  if (c.bUsaDistMin) add(DistMin, 0, c.iDistanzaMin, 0);
  if (c.bUsaDistMax) add(DistMax, 0, 0, c.iDistanzaMax);
  for (int i = 0; i < 11; ++i) {
    const RangeRef& r = kRangeRefs[i];
    if (c.*r.on) add(Intervallo, i, c.*r.min, c.*r.max);
  }
  // Range i owns bits 4i to 4i+3. A column adds at most 6 to a counter, which fits in four bits,
  // so no carry spills into the next range. Number 20 lies in ranges 1, 6 and 9 and sets bits 4,
  // 24 and 36.
  for (int n = 1; n <= 90; ++n)
    for (int i = 0; i < 11; ++i)
      if (n >= kIntervalli[i].da && n <= kIntervalli[i].a) intervalli_[n] |= quint64{1} << (4 * i);
  if (c.bGemelli) add(Gemelli, 0, c.iGemelliMin, c.iGemelliMax);
}

bool FiltroCondizioni::Passa(const ColonnaCompatta& s) const {
  quint64 conteggiIntervalli = 0;
  bool intervalliContati = false;
  // Rules that count something leave their total in v and break to the bounds test below the
  // switch. The others decide by themselves and use continue, because their min and max are not
  // bounds on v.
  for (int r = 0; r < nRegole_; ++r) {
    const Regola& g = regole_[r];
    qint64 v = 0;
    switch (g.tipo) {
      case Fissa: {
        bool trovato = false;
        for (quint8 n : s) trovato |= (n == g.min);
        if (!trovato) return false;
        continue;
      }
      case Gruppo: {
        const auto& t = gruppo_[g.slot];
        for (quint8 n : s) v += t[n];
        break;
      }
      case Somma:
        for (quint8 n : s) v += n;
        break;
      case PariDispari: {
        int dispari = 0;
        for (quint8 n : s) dispari += n & 1;
        // Six less the odd numbers is the even count: two odd numbers give index 4, the 4-2 split.
        if (!pariAmmessi_[6 - dispari]) return false;
        continue;
      }
      // Neighbours are compared by plain subtraction, which relies on the column being ascending.
      // With a minimum of 3, the column 3 10 12 20 31 40 fails at 12 - 10 = 2.
      case DistMin:
        for (int i = 1; i < 6; ++i)
          if (s[i] - s[i - 1] < g.min) return false;
        continue;
      case DistMax:
        for (int i = 1; i < 6; ++i)
          if (s[i] - s[i - 1] > g.max) return false;
        continue;
      case Intervallo:
        // The first range rule reached adds up the counters for all eleven ranges, and later ones
        // only shift out their own four bits. A column rejected earlier never pays for the sum.
        if (!intervalliContati) {
          for (quint8 n : s) conteggiIntervalli += intervalli_[n];
          intervalliContati = true;
        }
        v = static_cast<qint64>((conteggiIntervalli >> (4 * g.slot)) & 0xF);
        break;
      case Gemelli:
        for (quint8 n : s) v += IsTwin(n) ? 1 : 0;
        break;
    }
    if (v < g.min || v > g.max) return false;
  }
  return true;
}

double ValoreDecimale(const QString& testo) { return mFunz::ValDecimale(testo); }

qint64 ValoreIntero(const QString& testo) { return mFunz::Val(testo); }

// The decimal value decides on or off while the truncated one becomes the number, so the two can
// disagree: ".5" switches the condition on with number 0, which MotivoNessunaColonna then reports
// as outside 1 to 90.
void LeggiNumeroFisso(bool bSpuntata, const QString& testo, bool& bUsa, qint64& iNumero) {
  bUsa = bSpuntata && ValoreDecimale(testo) > 0;
  iNumero = ValoreIntero(testo);
}

}  // namespace engine
