#include "ColonneCompatte.h"

#include <algorithm>
#include <thread>

namespace {

bool InUnByte(qint64 v) { return v >= 0 && v <= 255; }

// Systems this large are made compact by several threads at once, each on
// its own stretch of the columns (the memory of a large block is written for
// the first time as it is filled, which costs more than the copy itself).
constexpr size_t kColonnePerThread = 1 << 20;

}  // namespace

ColonneCompatte::ColonneCompatte(const std::vector<ClsColonna>& colonne)
    : count_(colonne.size()), capacita_(colonne.size()) {
  const size_t n = colonne.size();
  // Left unset: every column is written below.
  numeri_.reset(n > 0 ? new Sei[n] : nullptr);

  // Each stretch [from, to) writes its numbers and notes its columns that do
  // not fit in a byte and whether its column numbers are their places + 1.
  struct Tratto {
    size_t from = 0, to = 0;
    bool posti = true;
    std::vector<std::pair<qint64, ClsColonna>> fuoriScala;
  };
  const size_t threads =
      std::clamp<size_t>(n / kColonnePerThread, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  std::vector<Tratto> tratti(threads);
  for (size_t t = 0; t < threads; ++t) {
    tratti[t].from = n * t / threads;
    tratti[t].to = n * (t + 1) / threads;
  }
  const auto scrivi = [&](Tratto& tr) {
    for (size_t i = tr.from; i < tr.to; ++i) {
      const ClsColonna& c = colonne[i];
      const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
      Sei& s = numeri_[i];
      bool entra = true;
      for (int k = 0; k < 6; ++k) {
        entra = entra && InUnByte(v[k]);
        s[static_cast<size_t>(k)] = static_cast<quint8>(v[k]);
      }
      if (!entra) tr.fuoriScala.emplace_back(static_cast<qint64>(i), c);
      tr.posti = tr.posti && c.ID == static_cast<qint64>(i) + 1;
    }
  };
  std::vector<std::thread> altri;
  for (size_t t = 1; t < threads; ++t) altri.emplace_back(scrivi, std::ref(tratti[t]));
  scrivi(tratti[0]);
  for (std::thread& th : altri) th.join();

  bool posti = true;
  for (Tratto& tr : tratti) {
    posti = posti && tr.posti;
    fuoriScala_.insert(fuoriScala_.end(), tr.fuoriScala.begin(), tr.fuoriScala.end());
  }
  fuoriScala_.shrink_to_fit();
  // The column numbers are kept only when they are not the places + 1.
  if (!posti) {
    ids_.reserve(n);
    for (const ClsColonna& c : colonne) ids_.push_back(c.ID);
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

void ColonneCompatte::Rialloca(size_t capacita) {
  std::unique_ptr<Sei[]> nuovi(capacita > 0 ? new Sei[capacita] : nullptr);
  if (count_ > 0) std::copy(numeri_.get(), numeri_.get() + count_, nuovi.get());
  numeri_ = std::move(nuovi);
  capacita_ = capacita;
}

void ColonneCompatte::Riserva(qint64 n) {
  if (n > 0 && static_cast<size_t>(n) > capacita_) Rialloca(static_cast<size_t>(n));
}

void ColonneCompatte::Aggiungi(const ClsColonna& c) {
  if (count_ == capacita_) Rialloca(std::max<size_t>(capacita_ * 2, 1024));
  const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
  Sei& s = numeri_[count_];
  bool entra = true;
  for (int k = 0; k < 6; ++k) {
    entra = entra && InUnByte(v[k]);
    s[static_cast<size_t>(k)] = static_cast<quint8>(v[k]);
  }
  if (!entra) fuoriScala_.emplace_back(static_cast<qint64>(count_), c);
  // The column numbers are kept from the first one that is not its place + 1.
  if (!ids_.empty()) {
    ids_.push_back(c.ID);
  } else if (c.ID != static_cast<qint64>(count_) + 1) {
    ids_.reserve(capacita_);
    for (size_t i = 0; i < count_; ++i) ids_.push_back(static_cast<qint64>(i) + 1);
    ids_.push_back(c.ID);
  }
  ++count_;
}

void ColonneCompatte::Stringi() {
  if (capacita_ > count_) Rialloca(count_);
  ids_.shrink_to_fit();
  fuoriScala_.shrink_to_fit();
}

std::vector<ClsColonna> ColonneCondivise::Vettore() const {
  std::vector<ClsColonna> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

qint64 ColonneCompatte::BytesHeld() const {
  return static_cast<qint64>(capacita_ * sizeof(Sei) + ids_.capacity() * sizeof(qint64) +
                             fuoriScala_.capacity() * sizeof(std::pair<qint64, ClsColonna>));
}
