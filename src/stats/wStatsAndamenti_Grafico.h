#pragma once
// What the two trend windows ("Andamento dei numeri nel tempo" and "Andamento dei
// ritardi per numero") share: the chart colours and text font, and
// the geometry of each chart. Coordinates are pixels of the canvas, origin at its
// top-left corner; every computed coordinate is truncated toward zero.

#include <QColor>
#include <QFont>

class QPainter;

namespace spiaGemelliTrend {

// Truncation toward zero, as the charts place every point.
int Tronca(double v);

// The charts' texts: the default font at size 12.
QFont FontGrafico(bool bold);

// The chart colours both windows declare.
struct ColoriGrafico {
  QColor ColorGrafBack{0xFF, 0xFF, 0xFF};
  QColor ColorGrafBorder{0xFD, 0xC3, 0x00};
  QColor ColorGrafTextAnno{0x33, 0x33, 0x33};
  QColor ColorGrafLinee{0x88, 0x88, 0x88};
  QColor ColorGrafLineeLight{0xDD, 0xDD, 0xDD};
};

// Fills the canvas with the background colour and outlines it with the border colour.
void SfondoGrafico(QPainter& g, int W, int H, const ColoriGrafico& c);
// A data line two pixels wide.
void LineaDati(QPainter& g, int x1, int y1, int x2, int y2, const QColor& c);

// Monthly outputs of a year: twelve months across, outputs 0 to 7 up.
struct GeometriaMesi {
  // wMesi: the width of the caption "Mesi".
  GeometriaMesi(int W, int H, double wMesi);
  static constexpr int L = 30;
  static constexpr int T = 30;
  int W, H;
  int PW;     // plot width
  int PH;     // plot height, H - 60
  double SX;  // month step, PW / 13
  double SY;  // value step, PH / 7
  // x of month i (1..12).
  int XMese(int i) const;
  // y of the value v (0 on the axis, 7 at the top of the plot).
  int YValore(qint64 v) const;
  // y of value line j (1..6, from the top; labelled 7 - j).
  int YLinea(int j) const;
  int YAsse() const { return T + PH; }
  int XFineAsse() const { return L + PW; }
};

// Delay history of a number: one vertex per recorded delay, delays 0 to 151 up.
struct GeometriaRitardi {
  // e: the width of the caption "Estrazioni".
  GeometriaRitardi(int W, int H, double e);
  int W, H;
  int P;  // plot width
  int Q;  // plot height, H - 60
  // x of vertex j (1..k) of k vertices.
  int XVertice(qint64 j, qint64 k) const;
  // y of the value v.
  int YValore(qint64 v) const;
  // y of grid line j (value 151 - j).
  int YGriglia(int j) const;
  int YAsse() const { return 30 + Q; }
};

}  // namespace spiaGemelliTrend
