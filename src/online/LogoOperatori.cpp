/*
 * Draws a name plate for each known picture name and keeps it, so a repeated request gets the
 * stored pixmap. LogoOperatore looks in its cache first, then in the table, and only on a match
 * has Disegna paint a new plate. The cache has no lock, so calls belong on the GUI thread, where
 * QPixmap is used.
 */
#include "LogoOperatori.h"

#include <QHash>
#include <QPainter>

#include "ControlPaint.h"

namespace {

struct Disegno {
  const char* nome;
  const char* testo;
  quint32 piastra, scritta;
};

constexpr Disegno kLoghi[] = {
    {"game_sisal", "Sisal", 0x0B6E3B, 0xFFFFFF},      {"game_snai", "SNAI", 0x004A99, 0xFFD200},
    {"game_lotto", "Lotto", 0x1D5FA8, 0xFFFFFF},      {"game_betpoint", "BetPoint", 0x222222, 0x7FD13B},
    {"game_giochi24", "Giochi24", 0xC8102E, 0xFFFFFF}, {"game_replatz", "Replatz", 0x3B2A6B, 0xF6C343},
    {"game_admiral", "Admiral", 0x0F2D52, 0xFFFFFF},  {"game_betitaly", "BetItaly", 0x008C45, 0xFFFFFF},
    {"game_vincitu", "VinciTu", 0xE35205, 0xFFFFFF},  {"game_fivebet", "FiveBet", 0x111111, 0xF2A900},
    {"game_betnow", "BetNow", 0x6A1B9A, 0xFFFFFF},
};

QPixmap Disegna(const Disegno& d) {
  // 90 x 30 fits the 100 x 40 button with its rounded border around it.
  QPixmap p(90, 30);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing, true);
  ctlpaint::FillRoundRect(g, 0, 0, 90, 30, 8, 8, ctlpaint::Rgb(d.piastra));
  const QString testo = QString::fromLatin1(d.testo);
  // Shrinks one step at a time until the name is at most 82 wide, 4 free on each side; at 9 it
  // stops, fitting or not.
  int size = 17;
  QFont f = ctlpaint::MakeFont(QStringLiteral("Open Sans"), size, true, false);
  while (size > 9 && ctlpaint::TextWidth(f, testo) > 82) f = ctlpaint::MakeFont(QStringLiteral("Open Sans"), --size, true, false);
  const double w = ctlpaint::TextWidth(f, testo);
  ctlpaint::Text(g, f, ctlpaint::Rgb(d.scritta), (90 - w) / 2, 15 + size * 0.36, testo);
  return p;
}

}  // namespace

const QPixmap& LogoOperatore(const QString& nome) {
  static QHash<QString, QPixmap> cache;
  static const QPixmap nessuno;
  auto it = cache.constFind(nome);
  if (it != cache.constEnd()) return *it;
  for (const Disegno& d : kLoghi)
    if (nome == QLatin1String(d.nome)) return *cache.insert(nome, Disegna(d));
  // An unknown name is not cached, so the table is searched again next time.
  return nessuno;
}
