// Writes the program's 128 x 128 icon (painted by QuintoraLogo) as a PNG.
// Run at build time: quintora_icon_painter <out.png>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "QuintoraLogo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: quintora_icon_painter <file.png>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (!QuintoraLogo::Icon128().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "impossibile scrivere %s\n", argv[1]);
    return 1;
  }
  return 0;
}
