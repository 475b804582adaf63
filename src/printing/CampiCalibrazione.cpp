/*
 * Describes the calibration values in one table and converts and checks them through it. Text
 * typed by the user becomes a number in LeggiNumero, and TestoCampo turns a number back into text.
 * Rifiuto judges a value after rounding it to the decimals the database keeps, and
 * PrimoCampoNonValido applies that same check to a whole record in table order.
 */
#include "CampiCalibrazione.h"

#include <QRegularExpression>
#include <cmath>

namespace calibrazione {

const std::array<Campo, 17>& Campi() {
  using P = IM01_IMP_STAMPANTE;
  // The array size must match the rows: with fewer, the last entries would hold null pointers, and
  // PrimoCampoNonValido would read through a null member pointer. Rows that leave out the last
  // value have Foglio false.
  static const std::array<Campo, 17> campi{{
      {"txtZoomX", "Zoom in larghezza (%)", &P::IM01_ZOOMX, 4, true, 0},
      {"txtZoomY", "Zoom in altezza (%)", &P::IM01_ZOOMY, 4, true, 0},
      {"txtOffsetX", "Offset dal lato sinistro (mm)", &P::IM01_OFFSET_LEFT, 2, false, 13},
      {"txtOffsetY", "Offset dall'alto (mm)", &P::IM01_OFFSET_TOP, 2, false, 14},
      {"txtSchedLarg", "Larghezza schedina (mm)", &P::IM01_SCHED_LARGHEZZA, 1, true, 1, true},
      {"txtSchedAlt", "Altezza schedina (mm)", &P::IM01_SCHED_ALTEZZA, 1, true, 2, true},
      {"txtColLarg", "Larghezza colonna (mm)", &P::IM01_COL_LARGHEZZA, 1, true, 3},
      {"txtColAlt", "Altezza colonna (mm)", &P::IM01_COL_ALTEZZA, 1, true, 4},
      {"txtColIniX", "Distanza colonna lato sinistro (mm)", &P::IM01_COL_INI_X, 1, false, 5},
      {"txtColIniY", "Distanza colonna dall'alto (mm)", &P::IM01_COL_INI_Y, 1, false, 6},
      {"txtColDistY", "Distanza tra le colonne (mm)", &P::IM01_COL_DIST_Y, 1, true, 7},
      {"txtMarcLarg", "Larghezza marcatore (mm)", &P::IM01_MARC_LARGHEZZA, 2, true, 8},
      {"txtMarcAlt", "Altezza marcatore (mm)", &P::IM01_MARC_ALTEZZA, 2, true, 9},
      {"txtMarcIniX", "Inizio marcatore lato sinistro (mm)", &P::IM01_MARC_INI_X, 2, false, 10},
      {"txtMarcIniY", "Inizio marcatore dall'alto (mm)", &P::IM01_MARC_INI_Y, 2, false, 10},
      {"txtMarcDistX", "Distanza marcatori orizzontale (mm)", &P::IM01_MARC_DIST_X, 2, true, 11},
      {"txtMarcDistY", "Distanza marcatori verticale (mm)", &P::IM01_MARC_DIST_Y, 2, true, 12},
  }};
  return campi;
}

// At two decimals, -0.004 gives "0.00" and -0.5 gives "-0.50".
QString TestoCampo(double value, int decimals) {
  // QString::number never follows the locale.
  QString s = QString::number(Arrotondato(value, decimals), 'f', decimals);
  // A value that rounds to zero reads without a sign.
  if (s.startsWith('-') && s.mid(1).toDouble() == 0.0) s.remove(0, 1);
  return s;
}

std::optional<double> LeggiNumero(const QString& text) {
  // At least one digit is required, so "5," and ",5" pass while "", "." and "1.234,5" do not.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
  QString t = text.trimmed();
  if (!number.match(t).hasMatch()) return std::nullopt;
  t.replace(',', '.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rounds by way of decimal text, so the result is the double nearest to the written digits.
// Infinities and NaN come back unchanged for Rifiuto to refuse.
double Arrotondato(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  return QString::number(value, 'f', decimals).toDouble();
}

int DecimaliSalvati(const Campo& campo) {
  // The match is on the record member, not on a name; a member without an entry counts as kept
  // without decimals.
  for (const ColonnaIM01& c : kColonneIM01)
    if (c.campo == campo.Valore) return c.decimali;
  return 0;
}

QString Rifiuto(const Campo& campo, double value) {
  const double kept = Arrotondato(value, DecimaliSalvati(campo));
  if (!std::isfinite(kept)) return QStringLiteral("non è un numero valido");
  // Both limits are accepted. This test precedes the one for zero, so a paper size of 0 is
  // answered with the range.
  if (campo.Foglio && (kept < kMinimoFoglioMm || kept > kMassimoFoglioMm))
    return QStringLiteral("deve essere tra %1 e %2 mm").arg(kMinimoFoglioMm).arg(kMassimoFoglioMm);
  if (campo.Positivo && kept <= 0.0) return QStringLiteral("deve essere maggiore di zero");
  return {};
}

QString SpiegazioneRifiuto(const Campo& campo) {
  return campo.Foglio ? QStringLiteral("Le stampanti non prendono fogli più piccoli o più grandi.") : QString();
}

// The result points into the static table, so it stays valid after the record is gone.
const Campo* PrimoCampoNonValido(const IM01_IMP_STAMPANTE& p) {
  for (const Campo& c : Campi()) {
    if (!Rifiuto(c, p.*(c.Valore)).isEmpty()) return &c;
  }
  return nullptr;
}

}  // namespace calibrazione
