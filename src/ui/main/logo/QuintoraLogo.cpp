/*
 * Paints the program's icon and banner at fixed coordinates. PaintIcon lays the tile, the balls
 * and the central ring in that order, later shapes over earlier ones, and restores the painter's
 * state at the end. Icon128 gives it a transparent picture to paint on, and Banner scales such a
 * picture down beside the name.
 */
#include "QuintoraLogo.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace QuintoraLogo {
namespace {

// The pen, brush and font set here stay on the painter, so the caller sets its own again before
// drawing anything else.
void DrawBall(QPainter& p, QPointF centre, qreal radius, const QString& text, QColor colour) {
  QRadialGradient g(centre - QPointF(radius / 3, radius / 3), radius * 1.3);
  g.setColorAt(0.0, colour.lighter(170));
  g.setColorAt(1.0, colour);
  p.setPen(QPen(colour.darker(150), 1.2));
  p.setBrush(g);
  p.drawEllipse(centre, radius, radius);
  QFont f(QStringLiteral("Sans"));
  f.setPixelSize(static_cast<int>(radius * 1.05));
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x19, 0x19, 0x19));
  p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter, text);
}

}  // namespace

void PaintIcon(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // Tile in the main window's green.
  QLinearGradient bg(0, 0, 0, 128);
  bg.setColorAt(0.0, QColor(0x6F, 0xC0, 0x63));
  bg.setColorAt(1.0, QColor(0x4E, 0x9F, 0x43).darker(120));
  QPainterPath tile;
  tile.addRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
  p.fillPath(tile, bg);
  p.setPen(QPen(QColor(0x2F, 0x6B, 0x28), 2));
  p.drawPath(tile);

  // Six balls on a ring.
  const QPointF c(64, 64);
  const int numbers[6] = {7, 18, 33, 45, 62, 90};
  for (int i = 0; i < 6; ++i) {
    const qreal a = qDegreesToRadians(-90.0 + 60.0 * i);
    // The ring starts at the top and runs clockwise, as y grows downwards: i = 1 is -30 degrees,
    // about (98.6, 44). Neighbouring centres are 40 apart, leaving 12 between balls of radius 14.
    const QPointF at(c.x() + 40 * qCos(a), c.y() + 40 * qSin(a));
    DrawBall(p, at, 14, QString::number(numbers[i]), QColor(0xFF, 0xFB, 0xEC));
  }

  // The "Q" in the middle.
  p.setPen(QPen(QColor(0xFF, 0xC8, 0x2E), 6, Qt::SolidLine, Qt::RoundCap));
  // The last ball's gradient is still the brush; without this the circle would be filled.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 15, 15);
  p.drawLine(c + QPointF(6, 6), c + QPointF(17, 17));
  p.restore();
}

QImage Icon128() {
  QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  PaintIcon(p);
  p.end();
  return img;
}

QImage Banner(const QImage& icon) {
  constexpr int kHeight = 32;
  constexpr int kGap = 7;
  QFont name(QStringLiteral("Open Sans"));
  name.setPixelSize(24);
  name.setBold(true);
  const QString text = QStringLiteral("Quintora");
  const int textWidth = QFontMetrics(name).horizontalAdvance(text);

  QImage img(kHeight + kGap + textWidth + 2, kHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The default argument is a 0 x 0 picture, so it takes the painted branch.
  p.drawImage(QRect(0, 0, kHeight, kHeight), icon.size() == QSize(128, 128) ? icon : Icon128());
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(name);
  p.setPen(QColor(0xFF, 0xFF, 0xFF));
  const QFontMetrics fm(name);
  // Centres the font's ascent plus descent in the height: 22 and 6 give 24, so the text spans 2 to
  // 30.
  const int baseline = (kHeight + fm.ascent() - fm.descent()) / 2;
  p.drawText(QPoint(kHeight + kGap, baseline), text);
  p.end();
  return img;
}

}  // namespace QuintoraLogo
