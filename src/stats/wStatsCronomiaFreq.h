#pragma once
// Statistics window "Cronomia Frequenze": the 90 numbers on the chronology
// board, coloured by their position in the ranking of times drawn (green the
// most frequent, red the least), each cell with its count.

#include <QHash>
#include <QString>

#include "StatsCronomiaBoard.h"

class wStatsCronomiaFreq : public StatsCronomiaBoard {
  Q_OBJECT
 public:
  explicit wStatsCronomiaFreq(QWidget* parent = nullptr);
  ~wStatsCronomiaFreq() override;

  // Key: the number as decimal text; value: times drawn.
  QHash<QString, qint64> dicNumeri;

  void Event_Open();
  // Reads the frequency ranking into dicNumeri and dicPos; both stay empty when
  // the query fails or finds nothing (a failure is said over the board).
  void SettaColori();

 protected:
  std::optional<QString> TestoPiccolo(const QString& key) const override;
};
