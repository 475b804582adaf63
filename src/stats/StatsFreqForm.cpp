/*
 * Builds the result grid and its empty note, and shrinks label texts that overflow their boxes.
 * The widgets belong to the parent they are given.
 */
#include "StatsFreqForm.h"

#include <QHeaderView>
#include <QLabel>

#include "ControlPaint.h"
#include "ListGrid.h"

namespace statsfreq {

ListGrid* MakeGrid(QWidget* parent, const char* name, int columns, const QRect& geometry) {
  auto* grid = new ListGrid(columns, parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setGeometry(geometry);
  grid->SetGridFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  grid->SetRowHeight(25);
  QPalette white = grid->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  grid->setPalette(white);
  return grid;
}

void FitLabelText(QLabel* label) {
  QFont font = label->font();
  const int size = font.pixelSize();
  const QRect box = label->geometry();
  // Each pass measures the size now set and steps down if it is too tall: 14 goes to 13, then 12,
  // and 12 is kept without measuring. The label's font must be sized in pixels, as pixelSize() is
  // -1 otherwise.
  for (int smaller = size - 1;
       smaller >= size - 2 && ctlpaint::TextHeight(font, label->text(), box.width()) > box.height(); --smaller) {
    font.setPixelSize(smaller);
  }
  label->setFont(font);
}

QLabel* MakeEmptyNote(ListGrid* grid) {
  auto* note = new QLabel(grid);
  note->setObjectName(QStringLiteral("lblGrigliaVuota"));
  // Measured once, so the grid needs its final size and row height first; a row height of 25 and a
  // frame of 1 start the note at 26.
  const int top = grid->RowHeight() + grid->frameWidth();
  note->setGeometry(grid->frameWidth(), top, grid->width() - 2 * grid->frameWidth(),
                    grid->height() - top - grid->frameWidth());
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, true, false));
  QPalette p = note->palette();
  p.setColor(QPalette::WindowText, ctlpaint::Rgb(0x333333));
  note->setPalette(p);
  note->setAttribute(Qt::WA_TransparentForMouseEvents);
  note->hide();
  return note;
}

void SetEmptyNote(QLabel* note, const QString& text) {
  note->setText(text);
  note->setVisible(!text.isEmpty());
}

}  // namespace statsfreq
