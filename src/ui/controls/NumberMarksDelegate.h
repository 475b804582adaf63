#pragma once
// Marks on the numbers of a system's columns, from the bits of the cell's
// mark: a twin number (two short strokes at the top left, in the column's
// divider colour), a number of up to three user groups (a bar at the bottom
// for each, in the group's colour; a later group drawn over an earlier one),
// a fixed number (a ring in the divider colour) and a number that reads zero
// (its text bold, in the colour given). Stripes, selection and dividers are
// those of the column's look on the grid's own delegate.

#include <array>

#include "GridDelegate.h"

class NumberMarksDelegate : public GridDelegate {
  Q_OBJECT
 public:
  enum Segno : int { kTwin = 1, kGroup1 = 2, kGroup2 = 4, kGroup3 = 8, kFixed = 16, kZero = 32 };

  NumberMarksDelegate(const GridDelegate* shared, std::array<GridColour, 3> groups, GridColour zero,
                      QObject* parent = nullptr);

 protected:
  void PaintPicture(QPainter& g, const QRect& cell, const GridCell& c, const GridColumn& look) const override;
  void AdjustText(GridText& t, const GridCell& c, const GridColumn& look) const override;

 private:
  std::array<GridColour, 3> groups_;
  GridColour zero_;
};
