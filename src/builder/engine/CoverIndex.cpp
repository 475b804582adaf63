#include "CoverIndex.h"

#include <bit>
#include <stdexcept>

namespace engine {

CoverIndex::CoverIndex(int k, int n) : k_(k) {
  if (k < 2 || k > 5 || n < 6 || n > kMaxNumeri) throw std::invalid_argument("CoverIndex: k or n out of range");
  const qint64 ranghi = Binomiale(n, k);
  bits_.assign(static_cast<size_t>((ranghi + 63) / 64), 0);
  for (int m = 0; m < 64; ++m) {
    if (std::popcount(static_cast<unsigned>(m)) != k) continue;
    std::array<quint8, 5> posti{};
    int j = 0;
    for (int i = 0; i < 6; ++i)
      if (m & (1 << i)) posti[j++] = static_cast<quint8>(i);
    sottoinsiemi_.push_back(posti);
  }
}

// Rank of each k-subset of p: the sum over its members of C(position - 1, place
// in the subset), which numbers the k-subsets of 0..n-1 from 0 to C(n, k) - 1.
int CoverIndex::Ranghi(const Posizioni& p, quint32* out) const {
  // c[i][j] = C(p[i] - 1, j + 1)
  quint32 c[6][5];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < k_; ++j) c[i][j] = static_cast<quint32>(detail::kBinomial.v[p[i] - 1][j + 1]);
  int quanti = 0;
  for (const auto& posti : sottoinsiemi_) {
    quint32 r = 0;
    for (int j = 0; j < k_; ++j) r += c[posti[j]][j];
    out[quanti++] = r;
  }
  return quanti;
}

bool CoverIndex::Coperta(const Posizioni& p) const {
  quint32 r[20];
  const int q = Ranghi(p, r);
  for (int i = 0; i < q; ++i)
    if (bits_[r[i] >> 6] & (quint64{1} << (r[i] & 63))) return true;
  return false;
}

void CoverIndex::Aggiungi(const Posizioni& p) {
  quint32 r[20];
  const int q = Ranghi(p, r);
  for (int i = 0; i < q; ++i) bits_[r[i] >> 6] |= quint64{1} << (r[i] & 63);
}

bool CoverIndex::CopertaOppureAggiungi(const Posizioni& p) {
  quint32 r[20];
  const int q = Ranghi(p, r);
  for (int i = 0; i < q; ++i)
    if (bits_[r[i] >> 6] & (quint64{1} << (r[i] & 63))) return true;
  for (int i = 0; i < q; ++i) bits_[r[i] >> 6] |= quint64{1} << (r[i] & 63);
  return false;
}

}  // namespace engine
