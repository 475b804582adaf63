#pragma once
// A rating shown as five stars from the cell's left edge, in place of the
// cell's text: as many stars as the cell's mark filled and outlined, the
// others filled in the colour of a star not earned. Stripes, selection and
// dividers are those of the column's look on the grid's own delegate.

#include <QPointF>
#include <vector>

#include "GridDelegate.h"

class StarsDelegate : public GridDelegate {
  Q_OBJECT
 public:
  // `value` fills an earned star, `border` outlines it, `back` fills the others.
  StarsDelegate(const GridDelegate* shared, GridColour value, GridColour border, GridColour back,
                QObject* parent = nullptr);

  // The five stars in a cell of height H, raised by one pixel.
  static void Paint(QPainter& g, int H, int earned, const QColor& value, const QColor& border, const QColor& back);
  // The eleven points (the last closes the outline) of star k (1 to 5) in a
  // cell of height H.
  static std::vector<QPointF> Points(int H, int k);

 protected:
  void PaintPicture(QPainter& g, const QRect& cell, const GridCell& c, const GridColumn& look) const override;
  void AdjustText(GridText& t, const GridCell& c, const GridColumn& look) const override;

 private:
  GridColour value_, border_, back_;
};
