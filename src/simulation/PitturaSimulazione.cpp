/*
 * Paints one frame of a replay from slots whose text is already worked out. DisegnaReplay clears
 * the area, then hands the slots to one of two painters: a row of balls, or a total with six
 * boxes. Nothing is kept between calls, so numbers seem to roll only because successive frames
 * bring different text. Both painters pair slots with their colour tables by position, so slot
 * order and table order must change together.
 */
#include "PitturaSimulazione.h"

#include <QPainter>

#include "ControlPaint.h"

namespace simulazione {

namespace {

using ctlpaint::Rgb;

const QString kFont = QStringLiteral("Open Sans");

// ---- draw replay ----------------------------------------------------------------------

struct Pallina {
  quint32 riempimento, contorno;
};
// Indexed by slot: 0 to 5 are the drawn numbers, 6 and 7 the two extra balls.
constexpr Pallina kPalline[8] = {
    {0xFDC300, 0xECB200}, {0xFDC300, 0xECB200}, {0xFDC300, 0xECB200}, {0xFDC300, 0xECB200},
    {0xFDC300, 0xECB200}, {0xFDC300, 0xECB200}, {0xE63338, 0xD52227}, {0x0F7FFE, 0x0E6EED},
};
constexpr double kPrimaX = 25, kPasso = 90, kLato = 80, kSalita = 55;

void DisegnaEstrazione(QPainter& g, QSize area, const std::vector<Replay::Casella>& caselle) {
  const QFont numero = ctlpaint::MakeFont(kFont, 44, true, false);
  const QFont etichetta = ctlpaint::MakeFont(kFont, 22, true, false);
  const QColor testo = Rgb(0x191919);
  // The number's baseline anchors the whole picture. In an area 200 high it is 100, so the ball
  // spans 45 to 125 and the caption's baseline falls at about 153.
  const double base = area.height() - 100;
  const double alto = base - kSalita;
  double x = kPrimaX;
  // A shorter frame draws fewer balls; slots past the eighth are ignored, which keeps the table
  // index in range.
  for (int k = 0; k < 8 && k < static_cast<int>(caselle.size()); ++k) {
    const QString& t = caselle[static_cast<size_t>(k)].Testo;
    ctlpaint::FillOval(g, x, alto, kLato, kLato, Rgb(kPalline[k].riempimento));
    ctlpaint::FrameOval(g, x, alto, kLato, kLato, 1, Rgb(kPalline[k].contorno));
    ctlpaint::Text(g, numero, testo, x + (kLato - ctlpaint::TextWidth(numero, t)) / 2, base, t);
    const QString& cap = caselle[static_cast<size_t>(k)].Etichetta;
    ctlpaint::Text(g, etichetta, testo, x + (kLato - ctlpaint::TextWidth(etichetta, cap)) / 2, base + kLato * 2 / 3,
                   cap);
    // Left edges run from 25 to 475 for the first six balls; the extra 45 then puts the seventh at
    // 610 and the eighth at 745.
    x += kPasso;
    // The Jolly and the SuperStar stand half a step apart from the ball before them.
    if (k == 5 || k == 6) x = static_cast<int>(x + kPasso / 2);
  }
}

// ---- system replay ----------------------------------------------------------------------

struct Riquadro {
  int sinistra, alto;
  quint32 riempimento, contorno;
  const char* etichetta;
};
// Entry i shows slot i + 1, because slot 0 holds the total. The order runs down each pair of
// boxes, then across.
constexpr Riquadro kRiquadri[6] = {
    {220, 10, 0x0F7FFE, 0x0E6EED, "2"},   {220, 100, 0x82C778, 0x71B667, "3"}, {440, 10, 0xFDC300, 0xECB200, "4"},
    {440, 100, 0xFC8008, 0xEB7007, "5"}, {660, 10, 0xFC8008, 0xEB7007, "5+1"}, {660, 100, 0xE63338, 0xD52227, "6"},
};

void DisegnaVincite(QPainter& g, const std::vector<Replay::Casella>& caselle) {
  const QColor bianco = Rgb(0xFFFFFF);
  const QFont didascalia = ctlpaint::MakeFont(kFont, 22, true, false);
  ctlpaint::Text(g, didascalia, Rgb(0xFFFEFE), 0, 60, QStringLiteral("Numeri vincenti: "));
  // The caption stands even for an empty frame; the code below reads slot 0.
  if (caselle.empty()) return;
  const QFont grande = ctlpaint::MakeFont(kFont, 50, true, false);
  const QString& totale = caselle[0].Testo;
  ctlpaint::Text(g, grande, bianco, 30 + (140 - ctlpaint::TextWidth(grande, totale)) / 2, 130, totale);
  const QFont font = ctlpaint::MakeFont(kFont, 30, true, false);
  for (int i = 0; i < 6 && i + 1 < static_cast<int>(caselle.size()); ++i) {
    const Riquadro& r = kRiquadri[i];
    ctlpaint::FillRoundRect(g, r.sinistra, r.alto, 80, 60, 10, 10, Rgb(r.riempimento));
    ctlpaint::FrameRoundRect(g, r.sinistra, r.alto, 80, 60, 10, 10, Rgb(r.contorno));
    const QString lab = QString::fromLatin1(r.etichetta);
    const double base = r.alto + 41;
    // Insets are fixed, not measured: 16 for the three-character "5+1", 31 for a single digit.
    ctlpaint::Text(g, font, bianco, r.sinistra + (lab.size() == 3 ? 16 : 31), base, lab);
    const QString& valore = caselle[static_cast<size_t>(i + 1)].Testo;
    // The value is centred in the 140 pixels right of the box: 300 to 440 for the first pair,
    // ending where the next pair starts.
    ctlpaint::Text(g, font, bianco, r.sinistra + 80 + (140 - ctlpaint::TextWidth(font, valore)) / 2, base, valore);
  }
}

}  // namespace

void DisegnaReplay(QPainter& g, QSize area, const QColor& sfondo, int tipo, const std::vector<Replay::Casella>& caselle) {
  // Keeps the render hints set below from outlasting the call on the caller's painter.
  g.save();
  g.fillRect(QRect(QPoint(0, 0), area), sfondo);
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setRenderHint(QPainter::TextAntialiasing, true);
  if (tipo == Replay::Estrazione)
    DisegnaEstrazione(g, area, caselle);
  else if (tipo == Replay::VerificaSistema)
    DisegnaVincite(g, caselle);
  g.restore();
}

}  // namespace simulazione
