/*
 * Paints the 400 x 360 board of numbers from what a derived window supplies. The constructor
 * creates and places the widgets and routes the canvas's painting to picNumeri_Paint, which looks
 * each number up in dicPos and asks TestoPiccolo for its small text. The painter keeps no copy of
 * either, so a change to the ranking shows at the next paint. DopoLettura is the step after the
 * reading: it raises or clears the note over the board.
 */
#include "StatsCronomiaBoard.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "ControlPaint.h"
#include "CustButton.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "data/archive/mDB.h"

namespace cronomia {

int LivelloRosso(qint64 posizione) {
  // Clamping before the multiplication keeps a huge position from overflowing; position 84 gives
  // 252, 85 gives 255, and 86 gives 258, which the second cap brings back to 255.
  const qint64 h = 3 * std::clamp<qint64>(posizione, 0, 255);
  return static_cast<int>(std::min<qint64>(h, 255));
}

QColor ColoreCella(qint64 posizione) {
  // Red and green always add up to 255: position 40 gives (120, 135, 0).
  const int h = LivelloRosso(posizione);
  return QColor(h, 255 - h, 0);
}

QRect RettangoloCella(qint64 numero) {
  // The cell index is 0-based: number 57 has index 56, so column 6 and row 5, at (240, 200).
  const qint64 i = numero - 1;
  return QRect(static_cast<int>(kCella * (i % kColonne)), static_cast<int>(kCella * (i / kColonne)), kCella, kCella);
}

}  // namespace cronomia

StatsCronomiaBoard::StatsCronomiaBoard(QWidget* parent, const Testi& testi, int dimTestoPiccolo,
                                       int margineTestoPiccolo)
    : QDialog(parent), dimTestoPiccolo_(dimTestoPiccolo), margineTestoPiccolo_(margineTestoPiccolo) {
  statsframe::SetupWindow(this, 600, 600, testi.titoloFinestra);

  // Created before the canvas, because later siblings lie on top and the band would otherwise
  // cover the numbers.
  Rectangle1 = new StatsRectShape(this);
  Rectangle1->setObjectName("Rectangle1");
  Rectangle1->setGeometry(0, 140, 600, 390);
  Rectangle1->SetFillColor(QColor(0xFF, 0xFF, 0xFF));
  Rectangle1->SetBorderColorTopLeft(statsframe::kColorTextLight);
  Rectangle1->SetBorderColorBottomRight(statsframe::kColorTextLight);
  Rectangle1->SetBorderWidth(1);

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", QRect(20, 548, 200, 32), QStringLiteral("Chiudi"));
  connect(cmdClose, &CustButton::Action, this, &StatsCronomiaBoard::cmdClose_Action);

  lblTitle = statsframe::MakeLabel(this, "lblTitle", QRect(20, 20, 350, 40), testi.intestazione, 24, true);
  lblDescr = statsframe::MakeLabel(this, "lblDescr", QRect(20, 70, 560, 70), testi.descrizione, 14, true);

  picNumeri = new StatsCanvas(this);
  picNumeri->setObjectName("picNumeri");
  picNumeri->setGeometry(100, 155, cronomia::kCella * cronomia::kColonne, cronomia::kCella * cronomia::kRighe);
  picNumeri->onPaint = [this](QPainter& g) { picNumeri_Paint(g); };

  cmdGuida = statsframe::MakeHelpButton(this, QRect(490, 10, 100, 32), testi.percorsoGuida);
  // Needs cmdClose to exist already, since the hidden button pushes it.
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);
  lblNonLetto = statsframe::MakeNote(picNumeri);
}

void StatsCronomiaBoard::DopoLettura(bool fallita) {
  // The empty text after a good reading also removes the note left by an earlier failure.
  statsfreq::SetEmptyNote(lblNonLetto, fallita ? statsframe::TestoNonLetto(QStringLiteral("Classifica non letta"),
                                                                            mDB::Occupato())
                                               : QString());
}

StatsCronomiaBoard::~StatsCronomiaBoard() = default;

void StatsCronomiaBoard::cmdClose_Action() { close(); }

void StatsCronomiaBoard::picNumeri_Paint(QPainter& g) const {
  using namespace cronomia;
  const QFont fontNumero = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 20, false, false);
  const QFont fontPiccolo = ctlpaint::MakeFont(QStringLiteral("Open Sans"), dimTestoPiccolo_, false, false);
  for (qint64 n = 1; n <= kRighe * kColonne; ++n) {
    const QRect cella = RettangoloCella(n);
    const int x = cella.x(), y = cella.y();
    const QString key = QString::number(n);
    const auto pos = dicPos.constFind(key);
    const std::optional<QString> piccolo = TestoPiccolo(key);
    // Both the position and the small text are needed. With either one absent the cell turns grey
    // and shows its number alone, and pos, which may be the end iterator, is not read.
    const bool conDati = pos != dicPos.constEnd() && piccolo.has_value();

    ctlpaint::FillRect(g, x, y, kCella, kCella, conDati ? ColoreCella(pos.value()) : kColoreSenzaDati);
    ctlpaint::FrameRect(g, x, y, kCella, kCella, 1, 1, ColorBorder);

    const QString t = QString::number(n);
    const double w = ctlpaint::TextWidth(fontNumero, t);
    const double h = ctlpaint::TextHeight(fontNumero, t, kCella);
    // The last 10 pixels lift the number above the middle, leaving room for the small text below.
    ctlpaint::Text(g, fontNumero, ColorTextNum, x + (kCella - w) / 2, y + kCella - (kCella - h) / 2 - 10, t);

    if (!conDati) continue;
    const QString t2 = piccolo->trimmed();
    const double w2 = ctlpaint::TextWidth(fontPiccolo, t2);
    // Right-aligned on the trimmed text: a width of 20 and a margin of 3 start it at x + 17.
    ctlpaint::Text(g, fontPiccolo, ColorTextNum, x + kCella - w2 - margineTestoPiccolo_, y + 36, t2);
  }
}
