/*
 * Builds a system of six-number columns in stages: combinations of positions, the same
 * combinations turned into shuffled numbers, the columns that pass the conditions, and the reduced
 * set. The stages are free functions that hand their result on by value, and the mapping and the
 * reduction must be given the same shuffled list. Slot 0 of that list is a filler, because
 * positions count from 1. Order and IDs matter as much as content, since the reduction keeps
 * whichever candidate comes first.
 */
#pragma once
// A word-for-word implementation of the builder's stages, slow and plain, used
// to check the fast engine: nested loops for the matrix, one object per column,
// every rule tested as written, the seed columns from their tables and the
// quadratic greedy scan of the reduction.

#include "Condizioni.h"
#include "data/user/ClsColonna.h"

#include <QList>

#include <algorithm>
#include <array>
#include <vector>

namespace literal {

using Col = std::array<qint64, 6>;

// Each loop stops early enough to leave room for the larger positions, so columns are strictly
// ascending and in lexicographic order. With n = 7 the first is 1 to 6 with ID 0, the next 1, 2,
// 3, 4, 5, 7 with ID 1, seven in total; below 6 the result is empty.
inline std::vector<ClsColonna> Matrice(qint64 n) {
  std::vector<ClsColonna> m;
  qint64 id = 0;
  for (qint64 a = 1; a <= n - 5; ++a)
    for (qint64 b = a + 1; b <= n - 4; ++b)
      for (qint64 c = b + 1; c <= n - 3; ++c)
        for (qint64 d = c + 1; d <= n - 2; ++d)
          for (qint64 e = d + 1; e <= n - 1; ++e)
            for (qint64 f = e + 1; f <= n; ++f) {
              ClsColonna col;
              col.ID = id++;
              col.Num1 = a; col.Num2 = b; col.Num3 = c; col.Num4 = d; col.Num5 = e; col.Num6 = f;
              m.push_back(col);
            }
  return m;
}

// The array is taken by value, so sorting leaves the caller's copy alone. The gap rules in Passa
// rely on this ascending order.
inline ClsColonna Colonna(qint64 id, Col v) {
  std::sort(v.begin(), v.end());
  ClsColonna c;
  c.ID = id;
  c.Num1 = v[0]; c.Num2 = v[1]; c.Num3 = v[2]; c.Num4 = v[3]; c.Num5 = v[4]; c.Num6 = v[5];
  return c;
}

inline Col Numeri(const ClsColonna& c) { return {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6}; }

// Reads each matrix entry as a position in the shuffled list, so the list needs at least n + 1
// entries. IDs restart from 1 here, one above the matrix ID.
inline std::vector<ClsColonna> Integrali(const std::vector<ClsColonna>& matrice, const QList<qint64>& mescolati) {
  std::vector<ClsColonna> out;
  qint64 id = 0;
  for (const ClsColonna& m : matrice) {
    ++id;
    out.push_back(Colonna(id, {mescolati[m.Num1], mescolati[m.Num2], mescolati[m.Num3], mescolati[m.Num4],
                               mescolati[m.Num5], mescolati[m.Num6]}));
  }
  return out;
}

// The 21 rules in their order, as written.
inline bool Passa(const engine::Condizioni& c, const ClsColonna& col) {
  const Col n = Numeri(col);
  auto contiene = [&n](qint64 v) { return std::find(n.begin(), n.end(), v) != n.end(); };
  // Counts matching pairs, not distinct numbers. An empty group gives 0, which passes just when 0
  // lies within its bounds.
  auto gruppo = [&n](const QList<qint64>& g) {
    qint64 k = 0;
    for (qint64 x : g)
      for (qint64 y : n)
        if (x == y) ++k;
    return k;
  };
  auto dentro = [&n](qint64 lo, qint64 hi) {
    qint64 k = 0;
    for (qint64 y : n)
      if (lo <= y && y <= hi) ++k;
    return k;
  };
  if (c.bUsaFissa1 && !contiene(c.iFissaNum1)) return false;
  if (c.bUsaFissa2 && !contiene(c.iFissaNum2)) return false;
  if (c.bGrpNum1) { qint64 k = gruppo(c.GrpNums1); if (k < c.GrpNum1Min || k > c.GrpNum1Max) return false; }
  if (c.bGrpNum2) { qint64 k = gruppo(c.GrpNums2); if (k < c.GrpNum2Min || k > c.GrpNum2Max) return false; }
  if (c.bGrpNum3) { qint64 k = gruppo(c.GrpNums3); if (k < c.GrpNum3Min || k > c.GrpNum3Max) return false; }
  if (c.bUsaSomme) {
    const qint64 s = n[0] + n[1] + n[2] + n[3] + n[4] + n[5];
    if (s < c.iSommaMin || s > c.iSommaMax) return false;
  }
  if (c.bUsaPariDispari) {
    qint64 dispari = 0;
    for (qint64 y : n) dispari += y % 2;
    // The flags are indexed by the count of even numbers: the column 1 to 6 has three odd, so e =
    // 3 and the 33 flag decides.
    const qint64 e = 6 - dispari;
    const bool ok[7] = {c.bUsaPariDisp06, c.bUsaPariDisp15, c.bUsaPariDisp24, c.bUsaPariDisp33,
                        c.bUsaPariDisp42, c.bUsaPariDisp51, c.bUsaPariDisp60};
    if (!ok[e]) return false;
  }
  if (c.bUsaDistMin)
    for (int i = 1; i < 6; ++i)
      if (n[i] - n[i - 1] < c.iDistanzaMin) return false;
  if (c.bUsaDistMax)
    for (int i = 1; i < 6; ++i)
      if (n[i] - n[i - 1] > c.iDistanzaMax) return false;
  struct R { bool on; qint64 lo, hi, mn, mx; };
  // The ranges overlap and are judged one by one: a 15 counts in 1-15, 1-30 and 1-45 when those
  // are switched on.
  const R ranges[11] = {
      {c.bGrp01_15, 1, 15, c.iGrp01_15_Min, c.iGrp01_15_Max}, {c.bGrp16_30, 16, 30, c.iGrp16_30_Min, c.iGrp16_30_Max},
      {c.bGrp31_45, 31, 45, c.iGrp31_45_Min, c.iGrp31_45_Max}, {c.bGrp46_60, 46, 60, c.iGrp46_60_Min, c.iGrp46_60_Max},
      {c.bGrp61_75, 61, 75, c.iGrp61_75_Min, c.iGrp61_75_Max}, {c.bGrp76_90, 76, 90, c.iGrp76_90_Min, c.iGrp76_90_Max},
      {c.bGrp01_30, 1, 30, c.iGrp01_30_Min, c.iGrp01_30_Max}, {c.bGrp31_60, 31, 60, c.iGrp31_60_Min, c.iGrp31_60_Max},
      {c.bGrp61_90, 61, 90, c.iGrp61_90_Min, c.iGrp61_90_Max}, {c.bGrp01_45, 1, 45, c.iGrp01_45_Min, c.iGrp01_45_Max},
      {c.bGrp46_90, 46, 90, c.iGrp46_90_Min, c.iGrp46_90_Max},
  };
  for (const R& r : ranges) {
    if (!r.on) continue;
    const qint64 k = dentro(r.lo, r.hi);
    if (k < r.mn || k > r.mx) return false;
  }
  if (c.bGemelli) {
    qint64 k = 0;
    for (qint64 y : n)
      if (y == 11 || y == 22 || y == 33 || y == 44 || y == 55 || y == 66 || y == 77 || y == 88) ++k;
    if (k < c.iGemelliMin || k > c.iGemelliMax) return false;
  }
  return true;
}

inline std::vector<ClsColonna> Condizionate(const std::vector<ClsColonna>& integrali, const engine::Condizioni& c) {
  std::vector<ClsColonna> out;
  qint64 id = 0;
  for (const ClsColonna& col : integrali)
    if (Passa(c, col)) {
      ClsColonna k = col;
      // Survivors are renumbered without gaps, on a copy, so the input keeps its own IDs.
      k.ID = ++id;
      out.push_back(k);
    }
  return out;
}

// The G3 cross columns and the G2 group 1, as tabulated.
inline const std::vector<Col>& IncrociG3() {
  static const std::vector<Col> t = {
      {1, 2, 7, 8, 13, 14}, {3, 4, 9, 10, 15, 16}, {5, 6, 11, 12, 17, 18},
      {1, 2, 9, 10, 17, 18}, {3, 4, 11, 12, 13, 14}, {5, 6, 7, 8, 15, 16},
      {1, 2, 11, 12, 15, 16}, {3, 4, 7, 8, 17, 18}, {5, 6, 9, 10, 13, 14},
  };
  return t;
}
// Each column takes one position from each of the six blocks 1-6, 7-12 and so on up to 31-36, so
// it shares a single position with each plain block.
inline const std::vector<Col>& GruppoG2() {
  static const std::vector<Col> t = {
      {1, 7, 13, 19, 25, 31},  {2, 8, 14, 20, 26, 32},  {3, 9, 15, 21, 27, 33},  {4, 10, 16, 22, 28, 34},
      {5, 11, 17, 23, 29, 35}, {6, 12, 18, 24, 30, 36}, {1, 8, 15, 22, 29, 36},  {2, 9, 16, 23, 30, 31},
      {3, 10, 17, 24, 25, 32}, {4, 11, 18, 19, 26, 33}, {5, 12, 13, 20, 27, 34}, {6, 7, 14, 21, 28, 35},
      {1, 12, 17, 22, 27, 32}, {2, 7, 18, 23, 28, 33}, {3, 8, 13, 24, 29, 34},  {4, 9, 14, 19, 30, 35},
      {5, 10, 15, 20, 25, 36}, {6, 11, 16, 21, 26, 31},
  };
  return t;
}

// Seed positions, following the sequence step by step.
inline std::vector<Col> SemiPosizioni(qint64 g, qint64 n) {
  std::vector<Col> out;
  if (g < 1 || g > 4) return out;
  auto blocco = [](qint64 j) { return Col{6 * j - 5, 6 * j - 4, 6 * j - 3, 6 * j - 2, 6 * j - 1, 6 * j}; };
  auto coda = [n]() { return Col{n - 5, n - 4, n - 3, n - 2, n - 1, n}; };
  auto gruppo = [&out](qint64 base) {
    // A copy of each column is shifted, so the shared table stays unchanged: base 18 turns 1, 7,
    // 13 into 19, 25, 31.
    for (Col c : GruppoG2()) {
      for (qint64& v : c) v += base;
      out.push_back(c);
    }
  };
  // Added without a test, so a guarantee of 1 to 4 needs n of at least 6. The order of the lines
  // below fixes the order of the seeds and so their IDs.
  out.push_back(blocco(1));
  if (n >= 12) { out.push_back(blocco(2)); if (g == 3 && 15 <= n && n <= 17) out.push_back(coda()); }
  if (n >= 18) {
    out.push_back(blocco(3));
    if (g == 3) for (const Col& c : IncrociG3()) out.push_back(c);
    if (g == 3 && 21 <= n && n <= 23) out.push_back(coda());
  }
  if (n >= 24) { out.push_back(blocco(4)); if (g == 3 && 27 <= n && n <= 29) out.push_back(coda()); }
  if (n >= 30) out.push_back(blocco(5));
  if (n >= 36) { out.push_back(blocco(6)); if (g == 4) gruppo(0); }
  if (n >= 42) out.push_back(blocco(7));
  if (n >= 48) out.push_back(blocco(8));
  if (n >= 54) { out.push_back(blocco(9)); if (g == 4) gruppo(18); }
  if (n >= 60) out.push_back(blocco(10));
  if (n >= 66) out.push_back(blocco(11));
  if (n >= 72) { out.push_back(blocco(12)); if (g == 4) gruppo(36); }
  return out;
}

// The reduction: seed columns (when the run has no conditions), then one greedy
// pass comparing each candidate with every column kept so far.
inline std::vector<ClsColonna> Ridotte(const std::vector<ClsColonna>& condizionate, qint64 iGaranzia,
                                       bool condizionato, const QList<qint64>& mescolati) {
  // How many shared numbers make one column cover another: 5 for guarantee 1, down to 2 for
  // guarantee 4. Guarantee 0 gives 6, where the scan is skipped and the candidates are copied
  // through.
  const qint64 k = 6 - iGaranzia;
  std::vector<ClsColonna> r;
  qint64 tot = 0;
  auto aggiungi = [&r, &tot](Col v) { r.push_back(Colonna(++tot, v)); };
  if (!condizionato && k < 6)
    for (const Col& p : SemiPosizioni(iGaranzia, static_cast<qint64>(mescolati.size()) - 1))
      aggiungi({mescolati[p[0]], mescolati[p[1]], mescolati[p[2]], mescolati[p[3]], mescolati[p[4]], mescolati[p[5]]});
  for (const ClsColonna& cand : condizionate) {
    bool coperta = false;
    if (k < 6) {
      const Col cn = Numeri(cand);
      for (size_t i = 0; i < r.size() && !coperta; ++i) {
        const Col rn = Numeri(r[i]);
        qint64 comuni = 0;
        for (qint64 x : rn)
          for (qint64 y : cn)
            if (x == y) {
              ++comuni;
              break;
            }
        if (comuni >= k) coperta = true;
      }
    }
    // The scan is greedy, so order decides: a kept candidate shuts out later ones that share k
    // numbers with it.
    if (!coperta) aggiungi(Numeri(cand));
  }
  return r;
}

}  // namespace literal
