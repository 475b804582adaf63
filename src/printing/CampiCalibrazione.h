#pragma once
// The seventeen values of the printer calibration as the print-settings page
// shows them and the print routines check them: caption, record field,
// decimals shown, and whether the value must be above zero (the decimals kept
// are the user database's, kColonneIM01).
// Numbers are shown with a decimal point whatever the system's language;
// both the point and the comma are read as the decimal separator.

#include <QString>
#include <array>
#include <optional>

#include "data/user/IM01_IMP_STAMPANTE.h"

namespace calibrazione {

struct Campo {
  const char* Nome;        // name of the page's text field
  const char* Didascalia;  // its caption
  double IM01_IMP_STAMPANTE::*Valore;
  int DecimaliMostrati;  // decimals written into the field
  bool Positivo;         // sizes, zooms and pitches: must be above zero
  int IndiceFocus;       // mark of the slip picture while the field has the focus
  // The sizes of the slip's paper: what a printer can take (kMinimoFoglioMm
  // to kMassimoFoglioMm); fields without it have no such range.
  bool Foglio = false;
};

// The sheets printers take, in millimetres on each side: from a small card
// or label up to a one-metre roll. A slip's paper outside this range would
// not be printed on that size (Qt and the printers fall back to A4).
constexpr double kMinimoFoglioMm = 20;
constexpr double kMassimoFoglioMm = 1000;

// In the order in which the page loads, saves and resets them.
const std::array<Campo, 17>& Campi();

// The value rounded to `decimals` and written with exactly that many digits
// after a point, whatever the system's language, no grouping: 1.0111 ->
// "1.0111", 99 -> "99.0", -0.5 -> "-0.50".
QString TestoCampo(double value, int decimals);

// The number a field holds: blanks around it allowed, an optional sign, digits
// with at most one decimal separator ("," or "."). Anything else, grouping
// included, is no number.
std::optional<double> LeggiNumero(const QString& text);

// The decimals the user database keeps of a field's value.
int DecimaliSalvati(const Campo& campo);

// The value as the user database keeps it (rounded to `decimals`).
double Arrotondato(double value, int decimals);

// Why a value cannot be a field's calibration, to follow the field's caption
// ("deve essere maggiore di zero"): empty when it can. The check is made on
// the value as it will be kept.
QString Rifiuto(const Campo& campo, double value);

// What the user is told after the reason: why the range, for the slip's
// paper; empty otherwise.
QString SpiegazioneRifiuto(const Campo& campo);

// The first field of the record that cannot be used for printing (a size,
// zoom or pitch that is not above zero, a slip no printer takes), or nullptr.
const Campo* PrimoCampoNonValido(const IM01_IMP_STAMPANTE& p);

}  // namespace calibrazione
