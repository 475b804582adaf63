#pragma once
// Drawing helpers shared by the owner-drawn controls.
//
// Geometry follows the pixel model the controls are designed in: a rectangle
// (x, y, w, h) covers exactly w x h pixels, and a frame drawn with a pen p pixels
// wide lies inside that rectangle (its outer edge on the rectangle's edge).
// Text sizes are pixel sizes (one point = one pixel at the 72 dpi the layouts were
// drawn for), so the controls look the same on every screen density.

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

namespace ctlpaint {

// Opaque colour from a 0xRRGGBB value.
inline QColor Rgb(quint32 rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Font of the given family ("System" or empty: the application's font), pixel size,
// bold and underline. Open Sans is registered from the system's font files the first
// time it is asked for, when the font database does not list it yet.
QFont MakeFont(const QString& family, qint64 pixelSize, bool bold, bool underline);

// Width of a text drawn on one line.
double TextWidth(const QFont& font, const QString& text);
// Height of a text wrapped at the given width (at least one line).
double TextHeight(const QFont& font, const QString& text, double wrapWidth);
// The font itself when the text fits the width on one line; otherwise the
// same font made smaller, step by step, until it fits (or reaches 6 pixels):
// a figure or caption whose width is fixed is shrunk, never cut.
QFont FontThatFits(QFont font, const QString& text, double width);

void FillRect(QPainter& g, double x, double y, double w, double h, const QColor& c);
// Frame of w x h pixels with a pen penW wide (left/right) and penH high (top/bottom).
void FrameRect(QPainter& g, int x, int y, int w, int h, int penW, int penH, const QColor& c);
// Rounded rectangle; arcW and arcH are the width and height of the corner ellipse.
void FillRoundRect(QPainter& g, double x, double y, double w, double h, double arcW, double arcH,
                   const QColor& c);
void FrameRoundRect(QPainter& g, double x, double y, double w, double h, double arcW, double arcH,
                    const QColor& c);
void FillOval(QPainter& g, double x, double y, double w, double h, const QColor& c);
void FrameOval(QPainter& g, double x, double y, double w, double h, double pen, const QColor& c);
// One-pixel line through the pixels of both end points.
void Line(QPainter& g, double x1, double y1, double x2, double y2, const QColor& c);
// Text on one line with its left end at x and its baseline at y.
void Text(QPainter& g, const QFont& font, const QColor& c, double x, double y, const QString& text);

}  // namespace ctlpaint
