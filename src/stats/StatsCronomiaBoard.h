#pragma once
// The chronology board that "Cronomia Frequenze" and "Cronomia Ritardi" share:
// the 90 numbers in 9 rows of 10 cells of 40 x 40 pixels, each cell coloured
// from green to red by the number's position in the window's ranking, with the
// number and a small second text (the window's own). The window frame, the
// white band behind the board and the board's painting live here; each window
// fills the ranking and tells the small text of a cell.

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QRect>
#include <QString>
#include <optional>

class CustButton;
class QLabel;
class QPainter;
class QPushButton;
class StatsCanvas;
class StatsRectShape;

namespace cronomia {

inline constexpr int kCella = 40;
inline constexpr int kColonne = 10;
inline constexpr int kRighe = 9;

// Red level of a ranking position: 3 x position, capped at 255 (0 below 1).
int LivelloRosso(qint64 posizione);
// RGB(H, 255 - H, 0) with H the red level: 1 gives #03FC00, 85 and over #FF0000.
QColor ColoreCella(qint64 posizione);
// Cell of number n on the board: column (n - 1) mod 10, row (n - 1) div 10.
QRect RettangoloCella(qint64 numero);
// Fill of a cell whose number has no ranking entry (query failed, table empty
// or the number missing from it): no position is made up for it.
inline const QColor kColoreSenzaDati{0xEE, 0xEE, 0xEE};

}  // namespace cronomia

class StatsCronomiaBoard : public QDialog {
  Q_OBJECT
 public:
  ~StatsCronomiaBoard() override;

  QColor ColorBorder{0xCC, 0xCC, 0xCC};
  QColor ColorTextNum{0x22, 0x22, 0x22};
  // Key: the number as decimal text ("1" to "90"); value: its 1-based ranking position.
  QHash<QString, qint64> dicPos;

  // Form, in creation order (back to front).
  StatsRectShape* Rectangle1 = nullptr;
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  StatsCanvas* picNumeri = nullptr;
  CustButton* cmdGuida = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The note over the board when the ranking could not be read.
  QLabel* lblNonLetto = nullptr;

  // Paints the whole board on a 400 x 360 context.
  void picNumeri_Paint(QPainter& g) const;
  void cmdClose_Action();

 protected:
  struct Testi {
    QString titoloFinestra;  // window title
    QString intestazione;    // lblTitle
    QString descrizione;     // lblDescr
    QString percorsoGuida;   // help page path
  };
  // Small text of a cell: pixel size and gap between its right end and the cell's right side.
  StatsCronomiaBoard(QWidget* parent, const Testi& testi, int dimTestoPiccolo, int margineTestoPiccolo);

  // The small text of a number's cell, or nullopt when the number has no entry.
  virtual std::optional<QString> TestoPiccolo(const QString& key) const = 0;
  // After the ranking was read: a failed reading is said over the board (the
  // cells stay grey, no position is made up).
  void DopoLettura(bool fallita);

 private:
  int dimTestoPiccolo_;
  int margineTestoPiccolo_;
};
