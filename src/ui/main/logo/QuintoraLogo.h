#pragma once
// The program's own pictures, painted in code: the 128 x 128 icon (shipped as
// QNT_128.png, shown by the about window and the desktop entry) and the banner
// logo of the main window. Painting needs a QGuiApplication (fonts).

#include <QImage>

class QPainter;

namespace QuintoraLogo {

// Paints the icon into the square (0, 0, 128, 128) of the painter.
void PaintIcon(QPainter& p);

// The icon as a fresh 128 x 128 picture with a transparent background.
QImage Icon128();

// The banner logo: the icon at 32 x 32 and the name "Quintora" beside it, on a
// transparent background, 32 points high. The icon is the one given when it
// is a 128 x 128 picture (the shipped QNT_128.png reads faster than the icon
// paints); otherwise it is painted.
QImage Banner(const QImage& icon = QImage());

}  // namespace QuintoraLogo
