/*
 * Builds fonts, measures and fits text, and paints the rectangles, rounded boxes, ovals, lines and
 * captions that controls are made of. The text functions centre on TextWidth: FontThatFits and
 * CutShort call it for every trial size or length, and its per-thread cache keeps those repeated
 * trials cheap. Registering Open Sans through MakeFont raises a counter, which makes each thread
 * drop its cached widths at its next non-empty measurement. The painting functions share no state
 * and bracket their changes with save and restore, so the caller's pen, brush, font and render
 * hints survive each call.
 */
#include "ControlPaint.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace ctlpaint {

namespace {

// Counts the fonts registered by the program: a width measured before one
// was registered may no longer hold.
std::atomic<int> g_fontiRegistrati{0};

void EnsureOpenSans() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Returning here still completes the call_once, so the font database is searched a single time
    // per process.
    if (QFontDatabase::families().contains(QStringLiteral("Open Sans"))) return;
    const QDir dir(QStringLiteral("/usr/share/fonts/truetype/open-sans"));
    for (const QString& file : dir.entryList({QStringLiteral("OpenSans-*.ttf")}, QDir::Files))
      QFontDatabase::addApplicationFont(dir.filePath(file));
    // Raised only after the files are loaded. Raised earlier, another thread could clear its cache
    // and refill it with widths of a substitute font, then never clear it again.
    ++g_fontiRegistrati;
  });
}

}  // namespace

QFont MakeFont(const QString& family, qint64 pixelSize, bool bold, bool underline) {
  QFont f = QGuiApplication::font();
  const QString name = family.trimmed();
  if (!name.isEmpty() && name.compare(QStringLiteral("System"), Qt::CaseInsensitive) != 0) {
    // Registration has to come before the font is measured or drawn, otherwise Qt would resolve
    // the family to a substitute.
    if (name.compare(QStringLiteral("Open Sans"), Qt::CaseInsensitive) == 0) EnsureOpenSans();
    f.setFamilies({name});
  }
  // Clamped while still 64 bits wide, so a huge value cannot wrap in the cast: 0 becomes 1 and
  // 5000 becomes 2000. Qt accepts only pixel sizes above zero.
  f.setPixelSize(static_cast<int>(std::clamp<qint64>(pixelSize, 1, 2000)));
  f.setBold(bold);
  f.setUnderline(underline);
  f.setItalic(false);
  return f;
}

double TextWidth(const QFont& font, const QString& text) {
  if (text.isEmpty()) return 0.0;
  // The grids and captions measure the same few texts in the same few fonts
  // at every paint (and shrink a text step by step until it fits): each is
  // shaped once per thread and remembered.
  // Keyed by what the font asks for (not the font itself, which would keep
  // its glyph engines alive past the application).
  struct Measured {
    QStringList families;
    QString family;
    QString styleName;
    // Filled by position in the key below, which has exactly 16 entries. A font attribute that
    // affects the width must be added there and the size raised, or two different fonts would
    // share one cached width.
    std::array<double, 16> values;
    QString text;
    bool operator==(const Measured& o) const {
      return values == o.values && text == o.text && families == o.families && family == o.family &&
             styleName == o.styleName;
    }
  };
  struct Hash {
    size_t operator()(const Measured& m) const {
      size_t h = qHashMulti(0, m.text, m.family, m.styleName);
      for (const QString& f : m.families) h = qHashMulti(h, f);
      for (double v : m.values) h = qHashMulti(h, v);
      return h;
    }
  };
  thread_local std::unordered_map<Measured, double, Hash> widths;
  thread_local int registrati = 0;
  // Each thread compares the counter with the value it last saw and clears only its own map, so no
  // lock is needed.
  if (const int now = g_fontiRegistrati.load(); now != registrati) {
    widths.clear();
    registrati = now;
  }
  Measured key{font.families(),
               font.family(),
               font.styleName(),
               {double(font.pixelSize()), font.pointSizeF(), double(font.weight()), double(font.style()),
                double(font.stretch()), font.letterSpacing(), double(font.letterSpacingType()), font.wordSpacing(),
                double(font.capitalization()), double(font.underline()), double(font.strikeOut()),
                double(font.overline()), double(font.kerning()), double(font.styleStrategy()),
                double(font.hintingPreference()), double(font.fixedPitch())},
               text};
  if (const auto found = widths.find(key); found != widths.end()) return found->second;
  // Bounds the memory: at 8192 entries the whole map is dropped and refilled on demand, with no
  // tracking of which entries are old.
  if (widths.size() >= 8192) widths.clear();
  const double w = QFontMetricsF(font).horizontalAdvance(text);
  widths.emplace(std::move(key), w);
  return w;
}

QFont FontThatFits(QFont font, const QString& text, double width) {
  if (text.isEmpty() || TextWidth(font, text) <= width) return font;
  // A font set in points reports a pixel size of -1, so the resolved size is taken from QFontInfo
  // and the countdown starts from a real number. From 14 it tries 14, 13, 12 and so on. At 6 it
  // stops even if the text is still too wide, and a font already at 6 or less is not reduced.
  int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  font.setPixelSize(std::max(1, size));
  while (size > 6 && TextWidth(font, text) > width) font.setPixelSize(--size);
  return font;
}

QString CutShort(const QFont& font, const QString& text, double width) {
  if (TextWidth(font, text) <= width) return text;
  static const QString kDots = QStringLiteral("...");
  // The longest beginning that fits with the three dots after it.
  auto fits = [&](qsizetype n) { return TextWidth(font, text.left(n).trimmed() + kDots) <= width; };
  // Binary search over the prefix length, relying on longer prefixes not being narrower. Length 0
  // is assumed to fit without being tested, so when even the dots are too wide the result is just
  // the dots.
  qsizetype lo = 0, hi = text.size();
  while (lo < hi) {
    // Rounded up so that the range shrinks each time: with lo 3 and hi 4, rounding down would give
    // mid 3 and loop forever whenever 3 fits.
    const qsizetype mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  // Never half of a character written in two units.
  if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
  QString head = text.left(lo);
  while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
  return head + kDots;
}

double TextHeight(const QFont& font, const QString& text, double wrapWidth) {
  const QFontMetricsF fm(font);
  if (text.isEmpty()) return fm.height();
  // The rectangle is made so tall that only the width limits the layout, and a zero or negative
  // wrap width counts as 1.
  const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, wrapWidth), 1e6),
                                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  return std::max(r.height(), fm.height());
}

void FillRect(QPainter& g, double x, double y, double w, double h, const QColor& c) {
  if (w <= 0 || h <= 0) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  g.fillRect(QRectF(x, y, w, h), c);
  g.restore();
}

void FrameRect(QPainter& g, int x, int y, int w, int h, int penW, int penH, const QColor& c) {
  if (w <= 0 || h <= 0 || penW <= 0 || penH <= 0) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  // When the two opposite bars meet or overlap, the frame is a solid block: w 10 with penW 5
  // leaves no interior. Beyond that point the side bars below would get negative sizes.
  if (2 * penW >= w || 2 * penH >= h) {
    g.fillRect(QRect(x, y, w, h), c);
  } else {
    g.fillRect(QRect(x, y, w, penH), c);                        // top
    g.fillRect(QRect(x, y + h - penH, w, penH), c);             // bottom
    // The side bars leave out the rows already covered by top and bottom, so a translucent colour
    // is not blended twice in the corners.
    g.fillRect(QRect(x, y + penH, penW, h - 2 * penH), c);      // left
    g.fillRect(QRect(x + w - penW, y + penH, penW, h - 2 * penH), c);  // right
  }
  g.restore();
}

void FillRoundRect(QPainter& g, double x, double y, double w, double h, double arcW, double arcH,
                   const QColor& c) {
  if (w <= 0 || h <= 0) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(Qt::NoPen);
  g.setBrush(c);
  // Qt wants radii while the arcs are full ellipse sizes, so an arc of 6 gives a radius of 3,
  // limited to half the side.
  g.drawRoundedRect(QRectF(x, y, w, h), std::min(arcW / 2.0, w / 2.0), std::min(arcH / 2.0, h / 2.0));
  g.restore();
}

void FrameRoundRect(QPainter& g, double x, double y, double w, double h, double arcW, double arcH,
                    const QColor& c) {
  if (w <= 0 || h <= 0) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(c);
  pen.setWidthF(1.0);
  g.setPen(pen);
  g.setBrush(Qt::NoBrush);
  // The one-pixel pen runs along the centre of the outermost ring of pixels.
  const double rw = std::max(0.0, w - 1), rh = std::max(0.0, h - 1);
  g.drawRoundedRect(QRectF(x + 0.5, y + 0.5, rw, rh), std::min(arcW / 2.0, rw / 2.0),
                    std::min(arcH / 2.0, rh / 2.0));
  g.restore();
}

void FillOval(QPainter& g, double x, double y, double w, double h, const QColor& c) {
  if (w <= 0 || h <= 0) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(Qt::NoPen);
  g.setBrush(c);
  g.drawEllipse(QRectF(x, y, w, h));
  g.restore();
}

void FrameOval(QPainter& g, double x, double y, double w, double h, double pen, const QColor& c) {
  if (w <= 0 || h <= 0 || pen <= 0) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  QPen p(c);
  p.setWidthF(pen);
  g.setPen(p);
  g.setBrush(Qt::NoBrush);
  // The stroke is centred on the path, so the path is inset by half the pen: w 20 with pen 2 runs
  // from 1 to 19 and paints 0 to 20.
  g.drawEllipse(QRectF(x + pen / 2, y + pen / 2, std::max(0.0, w - pen), std::max(0.0, h - pen)));
  g.restore();
}

void Line(QPainter& g, double x1, double y1, double x2, double y2, const QColor& c) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  QPen p(c);
  p.setWidth(0);  // cosmetic one-pixel pen
  // A square cap covers the end point, which a flat cap would leave out.
  p.setCapStyle(Qt::SquareCap);
  g.setPen(p);
  // Aliased lines light the pixel whose top-left corner is the end point; whole pixel
  // coordinates keep the line on the pixels named by its end points.
  g.drawLine(QPointF(std::floor(x1), std::floor(y1)), QPointF(std::floor(x2), std::floor(y2)));
  g.restore();
}

void Text(QPainter& g, const QFont& font, const QColor& c, double x, double y, const QString& text) {
  if (text.isEmpty()) return;
  g.save();
  g.setRenderHint(QPainter::TextAntialiasing, true);
  g.setFont(font);
  g.setPen(c);
  g.drawText(QPointF(x, y), text);
  g.restore();
}

}  // namespace ctlpaint
