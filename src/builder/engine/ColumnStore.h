#pragma once
// Compact storage of system columns: six numbers of one byte each per column,
// ascending, in one flat array. A column's ID is its 1-based place in the store,
// unless the columns came with numbers of their own (a saved system loaded
// back keeps its stored column numbers). ClsColonna is built only at the edges
// (result grid, saving, restore).

#include "data/user/ClsColonna.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace engine {

// One column: six numbers 1..90, ascending.
using Sestina = std::array<quint8, 6>;

// Six numbers as a ClsColonna with the given ID.
inline ClsColonna ComeClsColonna(qint64 id, const Sestina& s) {
  ClsColonna c;
  c.ID = id;
  c.Num1 = s[0];
  c.Num2 = s[1];
  c.Num3 = s[2];
  c.Num4 = s[3];
  c.Num5 = s[4];
  c.Num6 = s[5];
  return c;
}
static_assert(sizeof(Sestina) == 6, "a column takes six bytes");

// Sorts six values ascending (a fixed network of compare-exchanges).
inline void OrdinaSei(Sestina& s) {
  auto cx = [&s](int a, int b) {
    if (s[b] < s[a]) std::swap(s[a], s[b]);
  };
  cx(0, 5); cx(1, 3); cx(2, 4);
  cx(1, 2); cx(3, 4);
  cx(0, 3); cx(2, 5);
  cx(0, 1); cx(2, 3); cx(4, 5);
  cx(1, 2); cx(3, 4);
}

class ColumnStore {
 public:
  ColumnStore() = default;

  qint64 Count() const { return static_cast<qint64>(colonne_.size()); }
  bool Empty() const { return colonne_.empty(); }
  const Sestina& At(qint64 indice) const { return colonne_[static_cast<size_t>(indice)]; }
  const std::vector<Sestina>& Colonne() const { return colonne_; }
  // The number of the column at 0-based `indice`: its place + 1, or the
  // number it was loaded with.
  qint64 Id(qint64 indice) const { return ids_.empty() ? indice + 1 : ids_[static_cast<size_t>(indice)]; }

  // Appends a column whose numbers are already ascending (numbered on from the last).
  void Append(const Sestina& ordinata) {
    if (!ids_.empty()) ids_.push_back(ids_.back() + 1);
    colonne_.push_back(ordinata);
  }
  // Appends six numbers in any order; they are stored ascending.
  void AppendUnsorted(Sestina s) {
    OrdinaSei(s);
    Append(s);
  }
  void Reserve(qint64 n) { colonne_.reserve(static_cast<size_t>(n)); }
  void Clear() {
    colonne_.clear();
    colonne_.shrink_to_fit();
    ids_.clear();
    ids_.shrink_to_fit();
  }
  // Bytes held by the store (its capacity, not only its size).
  qint64 BytesHeld() const {
    return static_cast<qint64>(colonne_.capacity() * sizeof(Sestina) + ids_.capacity() * sizeof(qint64));
  }

  // The column at 0-based `indice` as a ClsColonna, with its number as ID.
  ClsColonna ToClsColonna(qint64 indice) const { return ComeClsColonna(Id(indice), At(indice)); }
  QList<ClsColonna> ToClsColonne() const {
    QList<ClsColonna> out;
    out.reserve(static_cast<qsizetype>(colonne_.size()));
    for (qint64 i = 0; i < Count(); ++i) out.append(ToClsColonna(i));
    return out;
  }

  // A column from a ClsColonna: the six numbers sorted ascending; false (and
  // nothing stored) when a number lies outside 1..90 or two numbers are equal.
  static bool FromClsColonna(const ClsColonna& c, Sestina& out) {
    const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
    Sestina s{};
    for (int i = 0; i < 6; ++i) {
      if (v[i] < 1 || v[i] > 90) return false;
      s[i] = static_cast<quint8>(v[i]);
    }
    OrdinaSei(s);
    for (int i = 1; i < 6; ++i)
      if (s[i] == s[i - 1]) return false;
    out = s;
    return true;
  }
  // A store from ClsColonna columns, in their order and with their IDs as
  // their numbers (gaps and all). Columns that are not six different numbers
  // of 1..90 are left out and counted in *scartate when given.
  static ColumnStore FromClsColonne(const QList<ClsColonna>& colonne, qint64* scartate = nullptr) {
    return FromColonne(colonne.size(), [&colonne](qint64 i) { return colonne[i]; }, scartate);
  }
  // The same for `n` columns given one at a time by colonna(i), i from 0.
  template <class F>
  static ColumnStore FromColonne(qint64 n, F&& colonna, qint64* scartate = nullptr) {
    ColumnStore out;
    out.Reserve(n);
    // The numbers are kept from the first one that is not its place + 1.
    std::vector<qint64>& ids = out.ids_;
    qint64 lasciate = 0;
    for (qint64 i = 0; i < n; ++i) {
      const ClsColonna c = colonna(i);
      Sestina s;
      if (!FromClsColonna(c, s)) {
        ++lasciate;
        continue;
      }
      const qint64 posto = static_cast<qint64>(out.colonne_.size()) + 1;
      if (!ids.empty()) {
        ids.push_back(c.ID);
      } else if (c.ID != posto) {
        ids.reserve(static_cast<size_t>(n));
        for (qint64 k = 1; k < posto; ++k) ids.push_back(k);
        ids.push_back(c.ID);
      }
      out.colonne_.push_back(s);
    }
    out.colonne_.shrink_to_fit();
    ids.shrink_to_fit();
    if (scartate) *scartate = lasciate;
    return out;
  }

  friend bool operator==(const ColumnStore& a, const ColumnStore& b) {
    if (a.colonne_ != b.colonne_) return false;
    for (qint64 i = 0; i < a.Count(); ++i)
      if (a.Id(i) != b.Id(i)) return false;
    return true;
  }

 private:
  std::vector<Sestina> colonne_;
  std::vector<qint64> ids_;  // empty: the numbers are the places + 1
};

}  // namespace engine
