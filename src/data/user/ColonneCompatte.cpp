#include "ColonneCompatte.h"

#include <algorithm>

namespace {

bool InUnByte(qint64 v) { return v >= 0 && v <= 255; }

}  // namespace

ColonneCompatte::ColonneCompatte(const std::vector<ClsColonna>& colonne) {
  const size_t n = colonne.size();
  numeri_.resize(n);
  bool posti = true;  // every column number is its place + 1: nothing to keep
  for (size_t i = 0; i < n; ++i) {
    const ClsColonna& c = colonne[i];
    const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
    Sei& s = numeri_[i];
    bool entra = true;
    for (int k = 0; k < 6; ++k) {
      entra = entra && InUnByte(v[k]);
      s[static_cast<size_t>(k)] = static_cast<quint8>(v[k]);
    }
    if (!entra) fuoriScala_.emplace_back(static_cast<qint64>(i), c);
    if (posti && c.ID != static_cast<qint64>(i) + 1) {
      posti = false;
      ids_.reserve(n);
      for (size_t j = 0; j < i; ++j) ids_.push_back(static_cast<qint64>(j) + 1);
    }
    if (!posti) ids_.push_back(c.ID);
  }
}

std::shared_ptr<const ColonneCompatte> ColonneCompatte::Condividi(const std::vector<ClsColonna>& colonne) {
  return std::make_shared<const ColonneCompatte>(colonne);
}

ClsColonna ColonneCompatte::At(qint64 indice) const {
  if (!fuoriScala_.empty()) {
    auto it = std::lower_bound(fuoriScala_.begin(), fuoriScala_.end(), indice,
                               [](const std::pair<qint64, ClsColonna>& e, qint64 i) { return e.first < i; });
    if (it != fuoriScala_.end() && it->first == indice) return it->second;
  }
  const Sei& s = numeri_[static_cast<size_t>(indice)];
  ClsColonna c;
  c.ID = Id(indice);
  c.Num1 = s[0];
  c.Num2 = s[1];
  c.Num3 = s[2];
  c.Num4 = s[3];
  c.Num5 = s[4];
  c.Num6 = s[5];
  return c;
}

qint64 ColonneCompatte::BytesHeld() const {
  return static_cast<qint64>(numeri_.capacity() * sizeof(Sei) + ids_.capacity() * sizeof(qint64) +
                             fuoriScala_.capacity() * sizeof(std::pair<qint64, ClsColonna>));
}
