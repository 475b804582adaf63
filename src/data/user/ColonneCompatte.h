#pragma once
// The columns of a system kept compactly: six bytes a column for its six
// numbers (a ColonnaCompatta), in one flat array. The engine builds its
// systems in it (the numbers of each column ascending), the result grid and
// the save read them from it, and the saved-systems page hands a saved
// system's columns to the online window in it.
// A column's number (its ID) is its 1-based place, unless the columns came
// with numbers of their own (a saved system with gaps in its stored numbers):
// then those are kept. A store made from a saved system's columns keeps each
// column as it was given, in its order; a column with a number that does not
// fit in a byte (a damaged or foreign user database) is kept whole apart, so
// that it too reads back as it was given. Shared (Condividi), a store is made
// once and never changes, so several owners may read it at once; it goes when
// its last owner lets it go. ClsColonna is built only at the edges. A store
// read from the user database is filled one column at a time (Aggiungi)
// before it is shared.

#include <QList>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/user/ClsColonna.h"

// One column: six numbers of one byte each.
using ColonnaCompatta = std::array<quint8, 6>;
static_assert(sizeof(ColonnaCompatta) == 6, "a column takes six bytes");

// Six numbers as a ClsColonna with the given ID.
inline ClsColonna ComeClsColonna(qint64 id, const ColonnaCompatta& s) {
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

// Sorts six values ascending (a fixed network of compare-exchanges).
inline void OrdinaSei(ColonnaCompatta& s) {
  auto cx = [&s](int a, int b) {
    if (s[b] < s[a]) std::swap(s[a], s[b]);
  };
  cx(0, 5); cx(1, 3); cx(2, 4);
  cx(1, 2); cx(3, 4);
  cx(0, 3); cx(2, 5);
  cx(0, 1); cx(2, 3); cx(4, 5);
  cx(1, 2); cx(3, 4);
}

class ColonneCompatte {
  // Leaves new columns unset when the array grows by resize(): a large store
  // is written right after, and zeroing it first would touch its memory twice.
  template <class T>
  struct SenzaAzzerare : std::allocator<T> {
    SenzaAzzerare() = default;
    template <class U>
    SenzaAzzerare(const SenzaAzzerare<U>&) noexcept {}
    template <class U>
    struct rebind {
      using other = SenzaAzzerare<U>;
    };
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
  };

 public:
  ColonneCompatte() = default;
  // The columns as given, in their order (see the file comment).
  explicit ColonneCompatte(const std::vector<ClsColonna>& colonne);

  // A store of these columns, as given, to share.
  static std::shared_ptr<const ColonneCompatte> Condividi(const std::vector<ClsColonna>& colonne);

  // Filling a store that is not shared yet: room for n columns, then each
  // column after the last one added, as given; Stringi lets go of the room
  // not used.
  void Riserva(qint64 n) { Reserve(n); }
  void Aggiungi(const ClsColonna& c);
  void Stringi();

  qint64 Count() const { return static_cast<qint64>(colonne_.size()); }
  bool Empty() const { return colonne_.empty(); }
  // The numbers of the column at 0-based `indice` (0 <= indice < Count()); a
  // column kept apart reads here with each number cut to its low byte.
  const ColonnaCompatta& At(qint64 indice) const { return colonne_[static_cast<size_t>(indice)]; }
  std::span<const ColonnaCompatta> Colonne() const { return {colonne_.data(), colonne_.size()}; }
  // The number of the column at 0-based `indice`: its place + 1, or the
  // number it was given with.
  qint64 Id(qint64 indice) const { return ids_.empty() ? indice + 1 : ids_[static_cast<size_t>(indice)]; }

  // Appends a column whose numbers are already ascending (numbered on from the last).
  void Append(const ColonnaCompatta& ordinata) {
    if (!ids_.empty()) ids_.push_back(ids_.back() + 1);
    colonne_.push_back(ordinata);
  }
  // Appends six numbers in any order; they are stored ascending.
  void AppendUnsorted(ColonnaCompatta s) {
    OrdinaSei(s);
    Append(s);
  }
  void Reserve(qint64 n) { colonne_.reserve(static_cast<size_t>(n)); }
  void Clear();
  // Bytes held by the store (its capacity, not only its size).
  qint64 BytesHeld() const;

  // The column at 0-based `indice` as a ClsColonna with its number as ID:
  // exactly as it was given.
  ClsColonna ToClsColonna(qint64 indice) const;
  QList<ClsColonna> ToClsColonne() const;

  // A column from a ClsColonna: the six numbers sorted ascending; false (and
  // nothing stored) when a number lies outside 1..90 or two numbers are equal.
  static bool FromClsColonna(const ClsColonna& c, ColonnaCompatta& out);
  // A store from ClsColonna columns, in their order and with their IDs as
  // their numbers (gaps and all), each sorted ascending. Columns that are not
  // six different numbers of 1..90 are left out and counted in *scartate when
  // given.
  static ColonneCompatte FromClsColonne(const QList<ClsColonna>& colonne, qint64* scartate = nullptr);
  // The same for `n` columns given one at a time by colonna(i), i from 0.
  template <class F>
  static ColonneCompatte FromColonne(qint64 n, F&& colonna, qint64* scartate = nullptr);

  // The six numbers of every column as kept, one byte each, from column 0;
  // those of a column that does not fit in bytes are not its numbers
  // (ToClsColonna gives them): Interi() tells whether every column fits.
  using Sei = ColonnaCompatta;
  const Sei* Numeri() const { return colonne_.data(); }
  bool Interi() const { return fuoriScala_.empty(); }

  friend bool operator==(const ColonneCompatte& a, const ColonneCompatte& b);

 private:
  std::vector<ColonnaCompatta, SenzaAzzerare<ColonnaCompatta>> colonne_;
  std::vector<qint64> ids_;  // empty: the numbers are the places + 1
  // Columns with a number outside 0..255, by place (ascending).
  std::vector<std::pair<qint64, ClsColonna>> fuoriScala_;
};

template <class F>
ColonneCompatte ColonneCompatte::FromColonne(qint64 n, F&& colonna, qint64* scartate) {
  ColonneCompatte out;
  out.Reserve(n);
  // The numbers are kept from the first one that is not its place + 1.
  std::vector<qint64>& ids = out.ids_;
  qint64 lasciate = 0;
  for (qint64 i = 0; i < n; ++i) {
    const ClsColonna c = colonna(i);
    ColonnaCompatta s;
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

// A shared block read like a vector of columns: each element is made when it
// is read. Empty when it holds no block.
class ColonneCondivise {
 public:
  ColonneCondivise() = default;
  ColonneCondivise(std::shared_ptr<const ColonneCompatte> blocco) : blocco_(std::move(blocco)) {}

  size_t size() const { return blocco_ ? static_cast<size_t>(blocco_->Count()) : 0; }
  bool empty() const { return size() == 0; }
  ClsColonna operator[](size_t i) const { return blocco_->ToClsColonna(static_cast<qint64>(i)); }
  // The column number alone.
  qint64 Id(size_t i) const { return blocco_->Id(static_cast<qint64>(i)); }
  const std::shared_ptr<const ColonneCompatte>& Blocco() const { return blocco_; }
  // Every column in a vector of their own.
  std::vector<ClsColonna> Vettore() const;

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ClsColonna;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ClsColonna;
    const_iterator(const ColonneCompatte* b, qint64 i) : b_(b), i_(i) {}
    ClsColonna operator*() const { return b_->ToClsColonna(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const ColonneCompatte* b_;
    qint64 i_;
  };
  const_iterator begin() const { return {blocco_.get(), 0}; }
  const_iterator end() const { return {blocco_.get(), static_cast<qint64>(size())}; }

 private:
  std::shared_ptr<const ColonneCompatte> blocco_;
};
