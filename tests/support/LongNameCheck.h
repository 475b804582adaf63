#pragma once
// A name wider than its column in a list grid of a page: painted in the
// grid's own size and cut short with "...", its whole text in the cell's
// tooltip, both from the model and under the pointer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QToolTip>

#include "GuiTestSupport.h"
#include "ListGrid.h"

namespace guitest {

// `row` holds the long name `whole` in `column`; `reference` holds a short
// name written with the same letters. Neither row is the selected one.
inline void ExpectNameCutShort(ListGrid* grid, int row, int reference, int column, const QString& whole) {
  SCOPED_TRACE(grid->objectName().toStdString());
  ASSERT_NE(grid->ListIndex(), row);
  ASSERT_NE(grid->ListIndex(), reference);
  ASSERT_EQ(grid->Cell(row, column), whole);

  const GridText t = grid->TextOf(row, column);
  EXPECT_TRUE(t.cut);
  EXPECT_TRUE(t.text.endsWith(QStringLiteral("..."))) << t.text.toStdString();
  EXPECT_GT(t.text.size(), 3) << "some of the name is shown";
  EXPECT_TRUE(whole.startsWith(t.text.chopped(3)));
  EXPECT_EQ(t.font.pixelSize(), grid->GridFont().pixelSize());

  // As painted: as high as the short name, and inside the cell.
  const QSize size(grid->columnWidth(column), grid->RowHeight());
  auto ink = [&](int r) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    grid->PaintCell(p, img.rect(), r, column);
    p.end();
    return Inchiostro(img, img.rect().adjusted(1, 1, -1, -1));
  };
  const QRect lungo = ink(row), breve = ink(reference);
  ASSERT_FALSE(lungo.isEmpty());
  ASSERT_FALSE(breve.isEmpty());
  EXPECT_EQ(lungo.height(), breve.height()) << "the long name is drawn in the grid's size";
  EXPECT_GE(lungo.height(), grid->GridFont().pixelSize() * 2 / 3);
  EXPECT_LT(lungo.right(), size.width() - 1);

  // The whole name: the model's tooltip, and under the pointer.
  const QModelIndex index = grid->Model()->index(row, column);
  EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), whole);
  grid->scrollTo(index);
  const QPoint at = grid->visualRect(index).center();
  QHelpEvent e(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid->viewport(), &e);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();
}

}  // namespace guitest
