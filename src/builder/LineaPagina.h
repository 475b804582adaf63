#pragma once
// LineaPagina: a straight line of a page, one pixel wide, between two points of
// its parent (horizontal or vertical lines). It paints nothing else and lets the
// mouse through to what lies under it.

#include <QColor>
#include <QWidget>

class LineaPagina : public QWidget {
  Q_OBJECT
 public:
  explicit LineaPagina(QWidget* parent = nullptr);

  int X1() const { return x1_; }
  int Y1() const { return y1_; }
  int X2() const { return x2_; }
  int Y2() const { return y2_; }
  QColor BorderColor() const { return colore_; }

  // Places the line from (x1, y1) to (x2, y2) in the parent's coordinates.
  void SetPunti(int x1, int y1, int x2, int y2);
  void SetBorderColor(const QColor& c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  QColor colore_{0xFF, 0xFF, 0xFF};
};
