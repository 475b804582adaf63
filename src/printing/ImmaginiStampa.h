#pragma once
// The two pictures of printing, drawn by the program the first time they are
// needed and kept for the life of the process.

#include <QImage>

namespace immagini {

// The front of a five-column play slip, 300 by 660 pixels: column panel 1
// spans x 28 to 249 and y 85 to 145, each next panel 73 pixels lower; the
// first mark of a panel has its top-left corner at (28, 86), 8 by 6 pixels,
// and the marks stand in 6 rows of 15, 15.2 pixels apart across and 10.5 down.
const QImage& ImgSchedina();

// The program's logo for the band of the A4 summary: the main window's
// banner picture.
const QImage& ImgQuintora();

}  // namespace immagini
