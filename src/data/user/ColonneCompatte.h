#pragma once
// The columns of a system kept compactly, to be handed from one window to
// another and shared: six bytes a column for its six numbers, in the order
// they were given; the column numbers only when they are not simply the
// place + 1 (a saved system with gaps in its stored numbers); and, apart, any
// column whose numbers do not fit in a byte (a damaged or foreign user
// database), kept whole so that every column reads back as it was given.
// A block is made once and never changes, so several owners may read it at
// once; it goes when its last owner lets it go. A block read from the user
// database is filled one column at a time (Aggiungi) before it is shared.

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "data/user/ClsColonna.h"

class ColonneCompatte {
 public:
  ColonneCompatte() = default;
  explicit ColonneCompatte(const std::vector<ClsColonna>& colonne);

  // A block of these columns to share.
  static std::shared_ptr<const ColonneCompatte> Condividi(const std::vector<ClsColonna>& colonne);

  // Filling a block that is not shared yet: room for n columns, then each
  // column after the last one added; Stringi lets go of the room not used.
  void Riserva(qint64 n);
  void Aggiungi(const ClsColonna& c);
  void Stringi();

  qint64 Count() const { return static_cast<qint64>(count_); }
  bool Empty() const { return count_ == 0; }
  // The column at 0-based `indice` (0 <= indice < Count()), as it was given.
  ClsColonna At(qint64 indice) const;
  // Its column number alone.
  qint64 Id(qint64 indice) const {
    return ids_.empty() ? indice + 1 : ids_[static_cast<size_t>(indice)];
  }
  // Bytes the block holds (capacity, not only size).
  qint64 BytesHeld() const;

  // The six numbers of every column as kept, one byte each, from column 0;
  // those of a column that does not fit in bytes are not its numbers (At()
  // gives them): Interi() tells whether every column fits.
  using Sei = std::array<quint8, 6>;
  const Sei* Numeri() const { return numeri_.get(); }
  bool Interi() const { return fuoriScala_.empty(); }

 private:
  void Rialloca(size_t capacita);

  size_t count_ = 0;
  size_t capacita_ = 0;
  std::unique_ptr<Sei[]> numeri_;
  std::vector<qint64> ids_;  // empty: each number is its place + 1
  // Columns with a number outside 0..255, by place (ascending).
  std::vector<std::pair<qint64, ClsColonna>> fuoriScala_;
};

// A shared block read like a vector of columns: each element is made when it
// is read. Empty when it holds no block.
class ColonneCondivise {
 public:
  ColonneCondivise() = default;
  ColonneCondivise(std::shared_ptr<const ColonneCompatte> blocco) : blocco_(std::move(blocco)) {}

  size_t size() const { return blocco_ ? static_cast<size_t>(blocco_->Count()) : 0; }
  bool empty() const { return size() == 0; }
  ClsColonna operator[](size_t i) const { return blocco_->At(static_cast<qint64>(i)); }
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
    ClsColonna operator*() const { return b_->At(i_); }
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
