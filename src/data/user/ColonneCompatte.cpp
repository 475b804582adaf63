/*
 * Holds columns of six numbers in one byte per number, with two side lists for what that form
 * cannot express. fuoriScala_ keeps whole columns having a number outside 0 to 255, in order of
 * index, and ids_ keeps the column numbers once they differ from place + 1. The constructor packs
 * a whole block, Aggiungi appends one column, and ToClsColonna consults the side list before the
 * bytes. FromClsColonna is stricter: it takes only six different numbers from 1 to 90 and sorts
 * them.
 */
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

ColonneCompatte::ColonneCompatte(const std::vector<ClsColonna>& colonne) {
  const size_t n = colonne.size();
  // Left unset: every column is written below.
  colonne_.resize(n);

  // Each stretch [from, to) writes its numbers and notes its columns that do
  // not fit in a byte and whether its column numbers are their places + 1.
  struct Tratto {
    size_t from = 0, to = 0;
    bool posti = true;
    std::vector<std::pair<qint64, ClsColonna>> fuoriScala;
  };
  // One thread per full 1,048,576 columns, at least one and at most eight: 3,500,000 columns get
  // three. The inner max is needed because hardware_concurrency may return 0, and clamp requires
  // an upper bound not below the lower.
  const size_t threads =
      std::clamp<size_t>(n / kColonnePerThread, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  std::vector<Tratto> tratti(threads);
  for (size_t t = 0; t < threads; ++t) {
    // Each stretch ends where the next begins, so no column is missed or written twice: 10 columns
    // over 3 threads give 0-3, 3-6 and 6-10. This is also why the threads need no lock.
    tratti[t].from = n * t / threads;
    tratti[t].to = n * (t + 1) / threads;
  }
  const auto scrivi = [&](Tratto& tr) {
    for (size_t i = tr.from; i < tr.to; ++i) {
      const ClsColonna& c = colonne[i];
      const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
      ColonnaCompatta& s = colonne_[i];
      bool entra = true;
      for (int k = 0; k < 6; ++k) {
        entra = entra && InUnByte(v[k]);
        // The cast keeps only the low byte, so 300 is stored as 44; the full column is then saved
        // in fuoriScala.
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
  // Merging in stretch order leaves fuoriScala_ sorted by index, which the binary search in
  // ToClsColonna relies on.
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

ClsColonna ColonneCompatte::ToClsColonna(qint64 indice) const {
  if (!fuoriScala_.empty()) {
    auto it = std::lower_bound(fuoriScala_.begin(), fuoriScala_.end(), indice,
                               [](const std::pair<qint64, ClsColonna>& e, qint64 i) { return e.first < i; });
    if (it != fuoriScala_.end() && it->first == indice) return it->second;
  }
  return ComeClsColonna(Id(indice), At(indice));
}

QList<ClsColonna> ColonneCompatte::ToClsColonne() const {
  QList<ClsColonna> out;
  out.reserve(static_cast<qsizetype>(Count()));
  for (qint64 i = 0; i < Count(); ++i) out.append(ToClsColonna(i));
  return out;
}

bool ColonneCompatte::FromClsColonna(const ClsColonna& c, ColonnaCompatta& out) {
  const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
  ColonnaCompatta s{};
  for (int i = 0; i < 6; ++i) {
    if (v[i] < 1 || v[i] > 90) return false;
    s[static_cast<size_t>(i)] = static_cast<quint8>(v[i]);
  }
  // Sorting puts equal numbers side by side for the check below. out is written only after all
  // checks, so a refused column leaves it unchanged.
  OrdinaSei(s);
  for (size_t i = 1; i < 6; ++i)
    if (s[i] == s[i - 1]) return false;
  out = s;
  return true;
}

ColonneCompatte ColonneCompatte::FromClsColonne(const QList<ClsColonna>& colonne, qint64* scartate) {
  return FromColonne(colonne.size(), [&colonne](qint64 i) { return colonne[i]; }, scartate);
}

void ColonneCompatte::Clear() {
  colonne_.clear();
  colonne_.shrink_to_fit();
  ids_.clear();
  ids_.shrink_to_fit();
  fuoriScala_.clear();
  fuoriScala_.shrink_to_fit();
}

bool operator==(const ColonneCompatte& a, const ColonneCompatte& b) {
  if (a.Count() != b.Count() || a.fuoriScala_.size() != b.fuoriScala_.size()) return false;
  if (!std::equal(a.colonne_.begin(), a.colonne_.end(), b.colonne_.begin())) return false;
  for (qint64 i = 0; i < a.Count(); ++i)
    if (a.Id(i) != b.Id(i)) return false;
  // Equal bytes do not prove equal columns here, as 300 and 44 share one, so the full numbers are
  // compared too.
  for (size_t i = 0; i < a.fuoriScala_.size(); ++i) {
    const ClsColonna& x = a.fuoriScala_[i].second;
    const ClsColonna& y = b.fuoriScala_[i].second;
    if (a.fuoriScala_[i].first != b.fuoriScala_[i].first || x.Num1 != y.Num1 || x.Num2 != y.Num2 ||
        x.Num3 != y.Num3 || x.Num4 != y.Num4 || x.Num5 != y.Num5 || x.Num6 != y.Num6)
      return false;
  }
  return true;
}

void ColonneCompatte::Aggiungi(const ClsColonna& c) {
  const size_t n = colonne_.size();
  const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
  ColonnaCompatta s;
  bool entra = true;
  for (int k = 0; k < 6; ++k) {
    entra = entra && InUnByte(v[k]);
    s[static_cast<size_t>(k)] = static_cast<quint8>(v[k]);
  }
  colonne_.push_back(s);
  if (!entra) fuoriScala_.emplace_back(static_cast<qint64>(n), c);
  // The column numbers are kept from the first one that is not its place + 1.
  if (!ids_.empty()) {
    ids_.push_back(c.ID);
  } else if (c.ID != static_cast<qint64>(n) + 1) {
    // The n columns before this one had their place + 1 as number, so those are filled in first to
    // keep ids_ in step with colonne_: numbers 1, 2, 7 produce nothing until the third call, which
    // writes all three.
    ids_.reserve(colonne_.capacity());
    for (size_t i = 0; i < n; ++i) ids_.push_back(static_cast<qint64>(i) + 1);
    ids_.push_back(c.ID);
  }
}

void ColonneCompatte::Stringi() {
  colonne_.shrink_to_fit();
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
  // Counts capacity, not size, so spare room left by Aggiungi is included until Stringi gives it
  // up.
  return static_cast<qint64>(colonne_.capacity() * sizeof(ColonnaCompatta) + ids_.capacity() * sizeof(qint64) +
                             fuoriScala_.capacity() * sizeof(std::pair<qint64, ClsColonna>));
}
