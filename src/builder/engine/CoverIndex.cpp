#include "CoverIndex.h"

#include <bit>
#include <stdexcept>

namespace engine {
namespace {

// kRango[p][j] = C(p - 1, j + 1): the share of position p (1..90) in the rank
// of a subset where it stands at place j (0-based). The rank of a k-subset
// p_0 < ... < p_{k-1} is the sum of its shares, which numbers the k-subsets of
// 1..n from 0 to C(n, k) - 1.
struct TabellaRango {
  quint32 v[kMaxNumeri + 1][5]{};
  constexpr TabellaRango() {
    for (int p = 1; p <= kMaxNumeri; ++p)
      for (int j = 0; j < 5; ++j) v[p][j] = static_cast<quint32>(Binomiale(p - 1, j + 1));
  }
};
constexpr TabellaRango kRango{};

// The C(6, K) subsets of the places 0..5, each as its K places ascending.
template <int K>
struct Sottoinsiemi {
  static constexpr int kConteggio = static_cast<int>(Binomiale(6, K));
  std::array<std::array<quint8, K>, kConteggio> v{};
  constexpr Sottoinsiemi() {
    int s = 0;
    for (int m = 0; m < 64; ++m) {
      if (std::popcount(static_cast<unsigned>(m)) != K) continue;
      int j = 0;
      for (int i = 0; i < 6; ++i)
        if (m & (1 << i)) v[s][j++] = static_cast<quint8>(i);
      ++s;
    }
  }
};
template <int K>
constexpr Sottoinsiemi<K> kSottoinsiemi{};

template <int K>
inline quint32 Rango(const Posizioni& p, const std::array<quint8, K>& posti) {
  quint32 r = 0;
  for (int j = 0; j < K; ++j) r += kRango.v[p[posti[j]]][j];
  return r;
}

}  // namespace

CoverIndex::CoverIndex(int k, int n) : k_(k) {
  if (k < 2 || k > 5 || n < 6 || n > kMaxNumeri) throw std::invalid_argument("CoverIndex: k or n out of range");
  bits_.assign(static_cast<size_t>((Binomiale(n, k) + 63) / 64), 0);
}

template <int K>
bool CoverIndex::CopertaK(const Posizioni& p) const {
  for (const auto& posti : kSottoinsiemi<K>.v)
    if (Acceso(Rango<K>(p, posti))) return true;
  return false;
}

template <int K>
void CoverIndex::AggiungiK(const Posizioni& p) {
  for (const auto& posti : kSottoinsiemi<K>.v) Accendi(Rango<K>(p, posti));
}

bool CoverIndex::Coperta(const Posizioni& p) const {
  switch (k_) {
    case 2: return CopertaK<2>(p);
    case 3: return CopertaK<3>(p);
    case 4: return CopertaK<4>(p);
    default: return CopertaK<5>(p);
  }
}

void CoverIndex::Aggiungi(const Posizioni& p) {
  switch (k_) {
    case 2: AggiungiK<2>(p); break;
    case 3: AggiungiK<3>(p); break;
    case 4: AggiungiK<4>(p); break;
    default: AggiungiK<5>(p); break;
  }
}

bool CoverIndex::CopertaOppureAggiungi(const Posizioni& p) {
  // Most candidates are covered: each subset is tested as soon as it is ranked.
  if (Coperta(p)) return true;
  Aggiungi(p);
  return false;
}

}  // namespace engine
