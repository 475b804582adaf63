#pragma once
// Statistics window "Cronomia Ritardi": the 90 numbers on the chronology board,
// coloured by their position in the delay ranking (green the number drawn
// longest ago, red the most recent), each cell with its last-output date.

#include <QHash>
#include <QString>

#include "StatsCronomiaBoard.h"

class wStatsCronomiaRit : public StatsCronomiaBoard {
  Q_OBJECT
 public:
  explicit wStatsCronomiaRit(QWidget* parent = nullptr);
  ~wStatsCronomiaRit() override;

  // Key: the number as decimal text; value: its last output as dd/mm/yy, ""
  // when it was never drawn.
  QHash<QString, QString> dicNumeri;

  void Event_Open();
  // Reads the delay ranking into dicNumeri and dicPos; both stay empty when the
  // query fails or finds nothing (a failure is said over the board).
  void SettaColori();

 protected:
  std::optional<QString> TestoPiccolo(const QString& key) const override;
};
