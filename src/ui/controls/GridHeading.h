#pragma once
// The heading row of the list grids: a heading wider than its column is drawn
// smaller, never cut.

#include <QHeaderView>

class GridHeading : public QHeaderView {
 public:
  explicit GridHeading(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
