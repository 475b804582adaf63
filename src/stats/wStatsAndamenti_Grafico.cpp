/*
 * Turns months, output counts and delays into canvas pixels and draws the background and the data
 * lines. Each geometry fixes its plot size once, from the canvas size and the width of the axis
 * caption, and its coordinate methods derive from that.
 */
#include "wStatsAndamenti_Grafico.h"

#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

namespace spiaGemelliTrend {

int Tronca(double v) { return static_cast<int>(std::trunc(v)); }

QFont FontGrafico(bool bold) { return ctlpaint::MakeFont(QString(), 12, bold, false); }

void SfondoGrafico(QPainter& g, int W, int H, const ColoriGrafico& c) {
  ctlpaint::FillRect(g, 0, 0, W, H, c.ColorGrafBack);
  ctlpaint::FrameRect(g, 0, 0, W, H, 1, 1, c.ColorGrafBorder);
}

void LineaDati(QPainter& g, int x1, int y1, int x2, int y2, const QColor& c) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  g.restore();
}

GeometriaMesi::GeometriaMesi(int W_, int H_, double wMesi) : W(W_), H(H_) {
  // On a 610-pixel canvas with a caption 30 wide, PW is 530 and a month step about 40.8. Month 12
  // falls at x 519, one step short of the axis end, because the plot is split into 13.
  PW = Tronca(W - wMesi - L - 20);
  PH = H - 30 - T;
  SX = PW / 13.0;
  SY = PH / 7.0;
}

int GeometriaMesi::XMese(int i) const { return Tronca(L + i * SX); }

int GeometriaMesi::YValore(qint64 v) const { return Tronca((T + PH) - static_cast<double>(v) * SY); }

int GeometriaMesi::YLinea(int j) const { return Tronca(T + j * SY); }

GeometriaRitardi::GeometriaRitardi(int W_, int H_, double e) : W(W_), H(H_) {
  P = Tronca(W - e - 30 - 20);
  Q = H - 60;
}

int GeometriaRitardi::XVertice(qint64 j, qint64 k) const {
  // Dividing by k + 1 keeps the last vertex short of the plot's end and the divisor above zero
  // when k is 0.
  return Tronca(30 + static_cast<double>(j) * P / static_cast<double>(k + 1));
}

int GeometriaRitardi::YValore(qint64 v) const { return Tronca(30 + Q - static_cast<double>(v) * Q / 151.0); }

int GeometriaRitardi::YGriglia(int j) const { return Tronca(30 + j * Q / 151.0); }

}  // namespace spiaGemelliTrend
