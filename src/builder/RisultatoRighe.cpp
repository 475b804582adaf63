/*
 * Computes the 24 values of a result row and supplies the heading, width, alignment and text of
 * each cell. Both Valori overloads bring their six numbers into one array for Calcola, so either
 * source gets the same statistics. No state is kept between calls.
 */
#include "RisultatoRighe.h"

namespace risultato {

namespace {

struct Formato {
  const char16_t* intestazione;
  int larghezza;
};
// "∑" U+2211, "Ⅱ" U+2161, arrows U+2193 and U+2191, ranges with U+00B7.
constexpr Formato kFormato[kColonne] = {
    {u"Col.", 50},   {u"N.1", 36},    {u"N.2", 36},    {u"N.3", 36},    {u"N.4", 36},    {u"N.5", 36},
    {u"N.6", 36},    {u"\u2211", 37}, {u"Par.", 36},   {u"Dis.", 36},   {u"\u2161", 30}, {u"\u2193", 29},
    {u"\u2191", 29}, {u"1\u00b715", 43},  {u"16\u00b730", 45}, {u"31\u00b745", 45}, {u"46\u00b760", 47},
    {u"61\u00b775", 45}, {u"76\u00b790", 47}, {u"1\u00b730", 43},  {u"31\u00b760", 45}, {u"61\u00b790", 45},
    {u"1\u00b745", 43},  {u"46\u00b790", 47},
};

// Worked example: 3, 11, 22, 40, 41, 90 give sum 207, three even and three odd, two multiples of
// 11, and gaps 8, 11, 18, 1, 49, hence smallest 1 and largest 49.
ValoriRiga Calcola(qint64 numeroColonna, const std::array<qint64, 6>& n) {
  ValoriRiga v{};
  v[kCol] = numeroColonna;
  qint64 somma = 0, pari = 0, gemelli = 0;
  for (int i = 0; i < 6; ++i) {
    v[kNum1 + i] = n[i];
    somma += n[i];
    if (n[i] % 2 == 0) ++pari;
    if (n[i] % 11 == 0) ++gemelli;
  }
  v[kSomma] = somma;
  v[kPari] = pari;
  v[kDispari] = 6 - pari;
  v[kGemelli] = gemelli;
  // Gaps between neighbours, in order; the smallest starts from 99, the largest from 0.
  qint64 minimo = 99, massimo = 0;
  for (int i = 1; i < 6; ++i) {
    // The difference is signed, so the numbers must arrive in ascending order for it to be a gap.
    const qint64 d = n[i] - n[i - 1];
    if (d < minimo) minimo = d;
    if (d > massimo) massimo = d;
  }
  v[kDistMin] = minimo;
  v[kDistMax] = massimo;
  for (size_t r = 0; r < kIntervalli.size(); ++r) {
    qint64 dentro = 0;
    // The ranges overlap, so one number counts in several cells: 20 falls in 16..30, 1..30 and
    // 1..45.
    for (qint64 x : n)
      if (x >= kIntervalli[r].da && x <= kIntervalli[r].a) ++dentro;
    v[kPrimoIntervallo + static_cast<int>(r)] = dentro;
  }
  return v;
}

}  // namespace

QString Intestazione(int colonna) {
  // An index outside the table gives an empty heading instead of a read past kFormato.
  if (colonna < 0 || colonna >= kColonne) return {};
  return QString::fromUtf16(kFormato[colonna].intestazione);
}

int Larghezza(int colonna) { return colonna >= 0 && colonna < kColonne ? kFormato[colonna].larghezza : 0; }

QString Larghezze() {
  QString out;
  for (int c = 0; c < kColonne; ++c) {
    if (c > 0) out += u',';
    out += QString::number(kFormato[c].larghezza);
  }
  return out;
}

Qt::Alignment Allineamento(int colonna) { return colonna == kCol ? Qt::AlignRight : Qt::AlignHCenter; }

ValoriRiga Valori(qint64 numeroColonna, const ColonnaCompatta& numeri) {
  return Calcola(numeroColonna, {numeri[0], numeri[1], numeri[2], numeri[3], numeri[4], numeri[5]});
}

ValoriRiga Valori(const ClsColonna& c) { return Calcola(c.ID, {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6}); }

QString Testo(const ValoriRiga& riga, int colonna) {
  if (colonna < 0 || colonna >= kColonne) return {};
  QString t = QString::number(riga[static_cast<size_t>(colonna)]);
  if (colonna == kCol) t += QChar(0x00B0);
  return t;
}

}  // namespace risultato
