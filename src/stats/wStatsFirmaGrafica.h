#pragma once
// Statistics window "Firma Grafica Estrazioni": the draws of a chosen year as a
// board of 3-pixel cells, one column per draw (the year's first draw in the
// second column) and one row per number (1 at the top). Drawn numbers are black
// squares, the Jolly red and the SuperStar blue; while the pointer is over the
// board the column under it is highlighted.
//
// The year's draws are read once per year shown and kept, so the repaints that
// every pointer move asks for run no query. A year that cannot be read is not
// shown as a year without draws: a note over the board says why.

#include <QColor>
#include <QDialog>
#include <QRect>
#include <QStringList>
#include <array>
#include <vector>

class CustButton;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class StatsCanvas;

namespace firmagrafica {

// Cell size: grid spacing, size of a mark and of the highlight band, step from
// one draw's column to the next and from one number's row to the next.
inline constexpr int kCella = 3;
inline constexpr int kLarghezza = 480;  // 160 columns
inline constexpr int kAltezza = 270;    // 90 rows
inline constexpr int kPrimoAnno = 1997;
// Draws of a year that fit in columns kCella wide (column 0 stays empty).
inline constexpr qint64 kEstrazioniInColonnePiene = kLarghezza / kCella - 1;

// The years the picker offers: the current one down to 1997, newest first.
QStringList AnniSelezionabili(int annoCorrente);
// Width of a draw's column for a year of that many draws: kCella while they
// fit, narrower beyond kEstrazioniInColonnePiene so that every draw has its
// column (2 pixels up to 239 draws, 1 pixel up to 479).
int LarghezzaColonna(qint64 estrazioni);
// The mark of number n in the draw-th draw of the year (1-based), in columns
// `larghezza` wide: x from larghezza x draw, y from 3 x n - 3, larghezza x 3
// pixels.
QRect RettangoloSegno(qint64 estrazione, qint64 numero, int larghezza = kCella);
// Left edge of the highlight band under the pointer: the largest multiple of
// the column width not above x.
qint64 InizioBanda(qint64 x, int larghezza = kCella);

// One draw as the board shows it.
struct Estrazione {
  std::array<qint64, 6> numeri{};
  qint64 jolly = 0;
  qint64 superstar = 0;
};

}  // namespace firmagrafica

class wStatsFirmaGrafica : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsFirmaGrafica(QWidget* parent = nullptr);
  ~wStatsFirmaGrafica() override;

  QColor ColorBack{0xFF, 0xFF, 0xFF};
  QColor ColorBorder{0x33, 0x33, 0x33};
  QColor ColorPoint{0x00, 0x00, 0x00};
  QColor ColorLinee{0xEE, 0xEE, 0xEE};
  QColor ColorJolly{0xFF, 0x00, 0x00};
  QColor ColorSuperStar{0x00, 0x80, 0xFF};
  bool bOver = false;
  qint64 xMouse = 0;
  qint64 yMouse = 0;
  QColor ColorOver{0xFF, 0xFF, 0x00};

  // Form, in creation order (back to front).
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  CustButton* cmdGuida = nullptr;
  QLabel* lblAnno = nullptr;
  QComboBox* cboAnno = nullptr;
  StatsCanvas* picRis = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The note over the board when the year's draws could not be read.
  QLabel* lblNonLetto = nullptr;

  // Reads the year shown.
  void Event_Open();
  void cboAnno_Open();
  void cboAnno_Change();
  // Asks the board to repaint in full.
  void RiDisegnaGrafico();
  // Paints the whole board on a context of the canvas's size.
  void picRis_Paint(QPainter& g);
  void picRis_MouseEnter();
  void picRis_MouseExit();
  void picRis_MouseMove(qint64 x, qint64 y);
  void cmdClose_Action();

  // The year the picker shows (0 when its text is not a number).
  qint64 AnnoSelezionato() const;
  // The draws of the year, by draw number; read from the archive only when the
  // year differs from the one kept (a year without draws, or a failed read,
  // gives none and is kept as well; a failed read shows the note).
  const std::vector<firmagrafica::Estrazione>& EstrazioniAnno(qint64 anno);

 private:
  qint64 annoLetto_ = 0;
  bool letto_ = false;
  std::vector<firmagrafica::Estrazione> estrazioni_;
};
