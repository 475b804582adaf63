/*
 * Builds a fixed list of position columns from N and the guarantee index alone, without any
 * search. ColonneSeme adds one more block of six each time N reaches a multiple of six, up to 72,
 * and puts tail or cross columns in between for the two guarantees that use them. Positions above
 * 72 enter no column.
 */
#include "ColonneSeme.h"

namespace engine {
namespace {

// j counts from 1: Blocco(2) is 7..12.
Posizioni Blocco(int j) {
  Posizioni p{};
  for (int i = 0; i < 6; ++i) p[i] = static_cast<quint8>(6 * j - 5 + i);
  return p;
}

Posizioni Coda(int u) {
  Posizioni p{};
  for (int i = 0; i < 6; ++i) p[i] = static_cast<quint8>(u - 5 + i);
  return p;
}

// Guarantee 3: the nine columns that, with blocks 1-3, put any two of the nine
// pairs (1 2) ... (17 18) together exactly once.
void IncrociG3(std::vector<Posizioni>& out) {
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 3; ++i) {
      // The pair taken from each block. The shift s makes any two blocks meet in all nine
      // pairings: s = 1, i = 2 gives {2, 0, 1}, hence the column 5 6 7 8 15 16.
      const int coppie[3] = {i, (i + s) % 3, (i + 2 * s) % 3};
      Posizioni p{};
      for (int r = 0; r < 3; ++r) {
        p[2 * r] = static_cast<quint8>(6 * r + 2 * coppie[r] + 1);
        p[2 * r + 1] = static_cast<quint8>(6 * r + 2 * coppie[r] + 2);
      }
      out.push_back(p);
    }
  }
}

// Guarantee 2: the 36 positions b+1..b+36 as a 6x6 grid (row r = one block);
// its six columns, six diagonals and six counter-diagonals.
void IncrociG2(std::vector<Posizioni>& out, int base) {
  auto cella = [base](int r, int c) { return static_cast<quint8>(base + 6 * r + c + 1); };
  for (int c0 = 0; c0 < 6; ++c0) {
    Posizioni p{};
    for (int r = 0; r < 6; ++r) p[r] = cella(r, c0);
    out.push_back(p);
  }
  for (int d = 0; d < 6; ++d) {
    Posizioni p{};
    for (int r = 0; r < 6; ++r) p[r] = cella(r, (d + r) % 6);
    out.push_back(p);
  }
  for (int d = 0; d < 6; ++d) {
    Posizioni p{};
    // d - r can be negative and % keeps the sign, so 6 is added before the second %: d = 0, r = 1
    // gives -1, then 5.
    for (int r = 0; r < 6; ++r) p[r] = cella(r, ((d - r) % 6 + 6) % 6);
    out.push_back(p);
  }
}

}  // namespace

std::vector<Posizioni> ColonneSeme(qint64 iGaranzia, int n) {
  std::vector<Posizioni> out;
  if (iGaranzia < 1 || iGaranzia > 4 || n < 6) return out;
  const bool g3 = iGaranzia == 3;
  const bool g2 = iGaranzia == 4;
  const int u = n;  // the last position of the shuffled numbers

  out.push_back(Blocco(1));
  if (n >= 12) {
    out.push_back(Blocco(2));
    // Block 2 ends at 12, so the tail picks up the positions left over and overlaps the block: N =
    // 15 gives 10..15.
    if (g3 && n >= 15 && n <= 17) out.push_back(Coda(u));
  }
  if (n >= 18) {
    out.push_back(Blocco(3));
    if (g3) IncrociG3(out);
    if (g3 && n >= 21 && n <= 23) out.push_back(Coda(u));
  }
  if (n >= 24) {
    out.push_back(Blocco(4));
    if (g3 && n >= 27 && n <= 29) out.push_back(Coda(u));
  }
  if (n >= 30) out.push_back(Blocco(5));
  if (n >= 36) {
    out.push_back(Blocco(6));
    if (g2) IncrociG2(out, 0);
  }
  if (n >= 42) out.push_back(Blocco(7));
  if (n >= 48) out.push_back(Blocco(8));
  if (n >= 54) {
    out.push_back(Blocco(9));
    // Base 18 covers 19..54, so its first three rows are blocks 4 to 6 again, now crossed with 7
    // to 9.
    if (g2) IncrociG2(out, 18);
  }
  if (n >= 60) out.push_back(Blocco(10));
  if (n >= 66) out.push_back(Blocco(11));
  if (n >= 72) {
    out.push_back(Blocco(12));
    if (g2) IncrociG2(out, 36);
  }
  return out;
}

}  // namespace engine
