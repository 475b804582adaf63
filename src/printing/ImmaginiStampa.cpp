/*
 * Paints the play slip with QPainter at fixed pixel coordinates and hands out shared pictures.
 * Each accessor builds its image on the first call and returns a reference to that same image
 * afterwards. The slip contains text, so a QGuiApplication must exist before it is first
 * requested.
 */
#include "ImmaginiStampa.h"

#include <QPainter>
#include <QPainterPath>

#include "ControlPaint.h"
#include "QuintoraLogo.h"

namespace immagini {

namespace {

const QColor kPaper{0xFF, 0xFC, 0xF2};
const QColor kInk{0xD2, 0x3C, 0x3C};       // the slip's red print
const QColor kInkLight{0xF6, 0xD5, 0xD0};  // tinted areas

QImage DrawSlip() {
  QImage img(300, 660, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing, true);

  // Sheet and outline.
  QPainterPath sheet;
  // The half-pixel inset keeps the one-pixel outline wholly inside the 300 by 660 image; the
  // corners outside the curve stay transparent.
  sheet.addRoundedRect(QRectF(0.5, 0.5, 299, 659), 8, 8);
  g.fillPath(sheet, kPaper);
  g.setPen(QPen(kInk, 1));
  g.drawPath(sheet);

  // Heading band.
  g.fillRect(QRectF(8, 8, 284, 52), kInkLight);
  g.setPen(kInk);
  g.setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 18, true, false));
  g.drawText(QRectF(8, 10, 284, 28), Qt::AlignCenter, QStringLiteral("SCHEDINA"));
  g.setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 10, false, false));
  g.drawText(QRectF(8, 36, 284, 20), Qt::AlignCenter, QStringLiteral("5 colonne - 6 numeri per colonna"));

  // Column panels with their marks.
  for (int k = 0; k < 5; ++k) {
    // Panel tops run from 85 to 377, so the last frame ends at 437, above the bottom part that
    // starts at 460.
    const double top = 85 + 73.0 * k;
    // Smoothing is off for the straight frame and back on for the marks, whose positions are
    // fractional.
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(kInk, 1));
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRectF(27, top - 1, 222, 61));
    g.setRenderHint(QPainter::Antialiasing, true);
    // Panel number in the margin.
    g.setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, true, false));
    g.drawText(QRectF(2, top + 18, 22, 24), Qt::AlignCenter, QString::number(k + 1));
    for (int r = 0; r < 6; ++r) {
      for (int p = 0; p < 15; ++p) {
        // The last mark starts at x 240.8 and ends at 248.8, just inside the frame's right edge at
        // 249.
        const QRectF mark(28 + 15.2 * p, top + 1 + 10.5 * r, 8, 6);
        g.fillRect(mark, kInkLight);
        g.setPen(QPen(kInk, 0.8));
        // Inset by half the pen width, so the stroke does not spill beyond the 8 by 6 mark.
        g.drawRect(mark.adjusted(0.4, 0.4, -0.4, -0.4));
      }
    }
  }

  // Bottom part: the amount and the operator's area.
  g.setRenderHint(QPainter::Antialiasing, false);
  // The marks leave a 0.8 pen behind, so the full-width one is set again.
  g.setPen(QPen(kInk, 1));
  g.setBrush(Qt::NoBrush);
  g.drawRect(QRectF(27, 460, 222, 40));
  g.setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 10, false, false));
  g.drawText(QRectF(32, 460, 212, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Numero concorsi"));
  // The five boxes start at x 150, 169, 188, 207 and 226.
  for (int i = 0; i < 5; ++i) g.drawRect(QRectF(150 + 19.0 * i, 472, 14, 16));
  g.fillRect(QRectF(27, 520, 222, 110), kInkLight);
  g.drawRect(QRectF(27, 520, 222, 110));
  g.drawText(QRectF(27, 520, 222, 24), Qt::AlignCenter, QStringLiteral("Spazio riservato"));
  for (int i = 0; i < 40; ++i) {
    const double x = 45 + 4.6 * i;
    // Every third bar, from the first, is twice as wide; the last starts at 224.4 and ends at
    // 226.8, within the tinted area.
    g.fillRect(QRectF(x, 560, (i % 3 == 0) ? 2.4 : 1.2, 50), kInk);
  }
  return img;
}

}  // namespace

const QImage& ImgSchedina() {
  static const QImage picture = DrawSlip();
  return picture;
}

const QImage& ImgQuintora() {
  static const QImage picture = QuintoraLogo::Banner();
  return picture;
}

}  // namespace immagini
