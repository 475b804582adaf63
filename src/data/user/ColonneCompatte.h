#pragma once
// The columns of a system kept compactly, to be handed from one window to
// another and shared: six bytes a column for its six numbers, in the order
// they were given; the column numbers only when they are not simply the
// place + 1 (a saved system with gaps in its stored numbers); and, apart, any
// column whose numbers do not fit in a byte (a damaged or foreign user
// database), kept whole so that every column reads back as it was given.
// A block is made once and never changes, so several owners may read it at
// once; it goes when its last owner lets it go.

#include <QtGlobal>

#include <array>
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

 private:
  using Sei = std::array<quint8, 6>;
  size_t count_ = 0;
  std::unique_ptr<Sei[]> numeri_;
  std::vector<qint64> ids_;  // empty: each number is its place + 1
  // Columns with a number outside 0..255, by place (ascending).
  std::vector<std::pair<qint64, ClsColonna>> fuoriScala_;
};
