#pragma once
// The conditions of a system: the plain values that the builder page copies from
// its controls when the conditions stage starts (the page keeps them in one
// Condizioni, the user groups' numbers and bounds with them), what of them
// shapes the columns, and the filter that applies them to a column.

#include "data/user/ColonneCompatte.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace engine {

struct Condizioni {
  // User groups (rules 3 to 5). The numbers and bounds come from the group picker.
  bool bGrpNum1 = false;
  bool bGrpNum2 = false;
  bool bGrpNum3 = false;
  QList<qint64> GrpNums1, GrpNums2, GrpNums3;
  qint64 GrpNum1Min = 0, GrpNum1Max = 1;
  qint64 GrpNum2Min = 0, GrpNum2Max = 1;
  qint64 GrpNum3Min = 0, GrpNum3Max = 1;

  // Fixed numbers (rules 1 and 2): on when the box is ticked and the field's
  // decimal value is above 0; the number is that value truncated.
  bool bUsaFissa1 = false;
  qint64 iFissaNum1 = 0;
  bool bUsaFissa2 = false;
  qint64 iFissaNum2 = 0;

  // Sum (rule 6).
  bool bUsaSomme = false;
  qint64 iSommaMin = 0, iSommaMax = 0;

  // Even/odd split (rule 7): first digit even numbers, second odd numbers.
  bool bUsaPariDispari = false;
  bool bUsaPariDisp06 = false, bUsaPariDisp15 = false, bUsaPariDisp24 = false, bUsaPariDisp33 = false,
       bUsaPariDisp42 = false, bUsaPariDisp51 = false, bUsaPariDisp60 = false;

  // Least and greatest gap between neighbouring numbers (rules 8 and 9).
  bool bUsaDistMin = false;
  bool bUsaDistMax = false;
  qint64 iDistanzaMin = 0, iDistanzaMax = 0;

  // Number ranges (rules 10 to 20).
  bool bGrp01_15 = false; qint64 iGrp01_15_Min = 0, iGrp01_15_Max = 0;
  bool bGrp16_30 = false; qint64 iGrp16_30_Min = 0, iGrp16_30_Max = 0;
  bool bGrp31_45 = false; qint64 iGrp31_45_Min = 0, iGrp31_45_Max = 0;
  bool bGrp46_60 = false; qint64 iGrp46_60_Min = 0, iGrp46_60_Max = 0;
  bool bGrp61_75 = false; qint64 iGrp61_75_Min = 0, iGrp61_75_Max = 0;
  bool bGrp76_90 = false; qint64 iGrp76_90_Min = 0, iGrp76_90_Max = 0;
  bool bGrp01_30 = false; qint64 iGrp01_30_Min = 0, iGrp01_30_Max = 0;
  bool bGrp31_60 = false; qint64 iGrp31_60_Min = 0, iGrp31_60_Max = 0;
  bool bGrp61_90 = false; qint64 iGrp61_90_Min = 0, iGrp61_90_Max = 0;
  bool bGrp01_45 = false; qint64 iGrp01_45_Min = 0, iGrp01_45_Max = 0;
  bool bGrp46_90 = false; qint64 iGrp46_90_Min = 0, iGrp46_90_Max = 0;

  // Twins 11, 22, ..., 88 (rule 21).
  bool bGemelli = false;
  qint64 iGemelliMin = 0, iGemelliMax = 0;

  // Whether the run uses conditions, which keeps the seed columns out of the
  // reduction. Every condition box counts, the three user groups included:
  // seed columns are not tested against the conditions, so a group condition
  // must keep them out as much as any other.
  bool IsCondizionato() const;

  // Whether any rule of the filter is on (with none, every column passes).
  bool ConRegole() const;

  // What of the conditions shapes the columns: every condition that is on,
  // with its values. What an unticked condition keeps (bounds, splits, a
  // group's numbers) goes back to its default, and a fixed number counts only
  // when it is on over a number above 0.
  Condizioni Essenziali() const;
  // Whether two sets of conditions let the same columns through.
  bool StesseColonne(const Condizioni& o) const { return Essenziali() == o.Essenziali(); }

  // Number range i (0 to 10, in the order of kIntervalli): on and bounds.
  struct RifIntervallo {
    bool& on;
    qint64& min;
    qint64& max;
  };
  RifIntervallo Intervallo(int i);

  // User group g (0 to 2): on, numbers and presence bounds.
  struct RifGruppo {
    bool& on;
    QList<qint64>& nums;
    qint64& min;
    qint64& max;
  };
  RifGruppo Gruppo(int g);
  // The three user groups back to their defaults: off, empty, bounds 0 and 1.
  void AzzeraGruppi();

  // When the settings cannot let any column of the chosen numbers through, the
  // reason in Italian ("il numero fisso 1 (91) non è tra i numeri scelti."); the
  // first such rule in the filter's order. `numeri` are the chosen numbers.
  std::optional<QString> MotivoNessunaColonna(const QList<qint64>& numeri) const;

  bool operator==(const Condizioni&) const = default;
};

// One number range of rules 10 to 20.
struct IntervalloNumeri {
  int da, a;            // inclusive bounds
  const char* nome;     // "01-15"
};
inline constexpr std::array<IntervalloNumeri, 11> kIntervalli{{
    {1, 15, "01-15"},  {16, 30, "16-30"}, {31, 45, "31-45"}, {46, 60, "46-60"},
    {61, 75, "61-75"}, {76, 90, "76-90"}, {1, 30, "01-30"},  {31, 60, "31-60"},
    {61, 90, "61-90"}, {1, 45, "01-45"},  {46, 90, "46-90"},
}};

// The conditions prepared for testing many columns: each enabled rule becomes a
// table lookup or a comparison, tested in the order 1 to 21, stopping at the
// first that fails.
class FiltroCondizioni {
 public:
  explicit FiltroCondizioni(const Condizioni& c);

  bool ConRegole() const { return nRegole_ > 0; }
  // Whether a column (six numbers 1..90, ascending) passes every enabled rule.
  bool Passa(const ColonnaCompatta& s) const;

 private:
  enum Tipo : quint8 { Fissa, Gruppo, Somma, PariDispari, DistMin, DistMax, Intervallo, Gemelli };
  struct Regola {
    Tipo tipo;
    int slot;  // the group (0..2), the range (0..10) or the fixed number
    qint64 min, max;
  };
  std::array<Regola, 21> regole_{};
  int nRegole_ = 0;
  // Per number: how many times it appears in each user group (a group's count of
  // a column is the number of equal pairs, duplicates included).
  std::array<std::array<quint8, 91>, 3> gruppo_{};
  // Per number: one 4-bit counter per range, so that adding six words gives
  // the eleven counts at once.
  std::array<quint64, 91> intervalli_{};
  std::array<bool, 7> pariAmmessi_{};
};

// The numeric value of a field's text (mFunz::ValDecimale): the decimal number
// at its start (an optional sign, digits, at most one decimal point), 0 when the
// text does not start with one. Blanks in front are skipped.
double ValoreDecimale(const QString& testo);
// The same truncated toward zero (mFunz::Val: "12.9" gives 12, "-3.5" gives -3, ".5" gives 0).
qint64 ValoreIntero(const QString& testo);
// A fixed-number condition from its box and field: on when the box is ticked
// and the field's decimal value is above 0; the number is the field's value
// truncated, whatever the box (".5" gives on with number 0, which no column holds).
void LeggiNumeroFisso(bool bSpuntata, const QString& testo, bool& bUsa, qint64& iNumero);

}  // namespace engine
