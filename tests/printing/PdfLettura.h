#pragma once
// A printed PDF read back the way a person looks at it: the size of each page
// (pdfinfo) and each page as a picture (pdftoppm), with the dark areas on it
// (marks, outlines, letters) measured in millimetres from the page's top-left
// corner. Marks are told apart from each other by the white between them.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace pdflettura {

struct Pagina {
  QSizeF mm;     // the page's size
  QImage image;  // the page at the reading's resolution
};

struct Lettura {
  QString errore;  // empty when the file could be read
  std::vector<Pagina> pagine;
  int dpi = 0;
};

inline QString Esegui(const QString& program, const QStringList& args, QString* out) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return program + " " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
  if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
  return {};
}

// Reads the PDF at `path`; the page pictures are kept as PNG files named
// `picturePrefix`-N.png (N from 1) for a person to look at.
inline Lettura Leggi(const QString& path, const QString& picturePrefix, int dpi = 300) {
  Lettura r;
  r.dpi = dpi;
  QString info;
  r.errore = Esegui("pdfinfo", {"-f", "1", "-l", "9999", path}, &info);
  if (!r.errore.isEmpty()) return r;
  static const QRegularExpression sizeLine(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
  std::vector<QSizeF> sizes;
  for (auto it = sizeLine.globalMatch(info); it.hasNext();) {
    const auto m = it.next();
    sizes.push_back(QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble()) * (25.4 / 72.0));
  }
  if (sizes.empty()) {
    r.errore = "pdfinfo gave no page size: " + info;
    return r;
  }
  // pdftoppm numbers its files with as many digits as the last page needs.
  const QFileInfo prefix(picturePrefix);
  QDir dir = prefix.dir();
  for (const QString& old : dir.entryList({prefix.fileName() + "-*.png"}, QDir::Files)) dir.remove(old);
  r.errore = Esegui("pdftoppm", {"-r", QString::number(dpi), "-png", path, picturePrefix}, nullptr);
  if (!r.errore.isEmpty()) return r;
  std::map<int, QString> files;
  static const QRegularExpression number(R"(-(\d+)\.png$)");
  for (const QString& f : dir.entryList({prefix.fileName() + "-*.png"}, QDir::Files)) {
    const auto m = number.match(f);
    if (m.hasMatch()) files[m.captured(1).toInt()] = dir.filePath(f);
  }
  if (files.size() != sizes.size()) {
    r.errore = QString("%1 pictures for %2 pages").arg(files.size()).arg(sizes.size());
    return r;
  }
  size_t i = 0;
  for (const auto& [n, file] : files) r.pagine.push_back({sizes[i++], QImage(file)});
  return r;
}

// The bounding boxes, in millimetres, of the dark areas of a page picture
// (pixels darker than mid-grey, joined when they touch).
inline std::vector<QRectF> Macchie(const QImage& page, int dpi) {
  const QImage img = page.convertToFormat(QImage::Format_Grayscale8);
  const int w = img.width(), h = img.height();
  std::vector<unsigned char> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  auto dark = [&img](int x, int y) { return img.constScanLine(y)[x] < 128; };
  std::vector<QRectF> out;
  std::vector<std::pair<int, int>> stack;
  const double mmPerPixel = 25.4 / dpi;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      if (seen[at] || !dark(x, y)) continue;
      int x0 = x, x1 = x, y0 = y, y1 = y;
      stack.assign(1, {x, y});
      seen[at] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
          if (seen[n] || !dark(nx, ny)) continue;
          seen[n] = 1;
          stack.push_back({nx, ny});
        }
      }
      out.push_back(QRectF(x0 * mmPerPixel, y0 * mmPerPixel, (x1 + 1 - x0) * mmPerPixel, (y1 + 1 - y0) * mmPerPixel));
    }
  }
  return out;
}

// The dark area whose every edge lies within `tolerance` mm of `expected`'s,
// or nullptr.
inline const QRectF* Trova(const std::vector<QRectF>& areas, const QRectF& expected, double tolerance) {
  for (const QRectF& a : areas) {
    if (std::abs(a.left() - expected.left()) <= tolerance && std::abs(a.top() - expected.top()) <= tolerance &&
        std::abs(a.right() - expected.right()) <= tolerance && std::abs(a.bottom() - expected.bottom()) <= tolerance)
      return &a;
  }
  return nullptr;
}

}  // namespace pdflettura
