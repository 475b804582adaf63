/*
 * Draws a year's extractions as a grid of small coloured marks. Choosing a year makes
 * EstrazioniAnno read its draws into estrazioni_, and painting goes through the same method, which
 * answers from memory while the year is unchanged. The number of draws sets the column width,
 * which the grid, the highlight band and the marks must share to stay aligned. Pointer events just
 * record their state and request a repaint.
 */
#include "wStatsFirmaGrafica.h"

#include <algorithm>

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ControlPaint.h"
#include "CustButton.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "data/archive/mDB.h"
#include "mFunz.h"

namespace firmagrafica {

QStringList AnniSelezionabili(int annoCorrente) {
  QStringList anni;
  // Runs backwards to kPrimoAnno inclusive: 2000 gives 2000, 1999, 1998, 1997. An earlier current
  // year gives an empty list.
  for (int anno = annoCorrente; anno >= kPrimoAnno; --anno) anni << QString::number(anno);
  return anni;
}

int LarghezzaColonna(qint64 estrazioni) {
  if (estrazioni <= kEstrazioniInColonnePiene) return kCella;
  // The added 1 is the empty column 0: 160 draws give 480 / 161 = 2 pixels, 240 give 480 / 241 =
  // 1. From 480 draws on the division gives 0, and the minimum of 1 keeps the grid loop advancing
  // and the remainder in InizioBanda defined.
  return static_cast<int>(std::max<qint64>(1, kLarghezza / (estrazioni + 1)));
}

QRect RettangoloSegno(qint64 estrazione, qint64 numero, int larghezza) {
  // Draw 1 of number 90 at the full width of 3 gives x = 3 and y = 267, so its mark fills the last
  // row of the 270-pixel board.
  return QRect(static_cast<int>(larghezza * estrazione), static_cast<int>(kCella * numero - kCella), larghezza, kCella);
}

// With columns 3 wide, x = 10 gives 10 - 1 = 9, the left edge of the fourth column.
qint64 InizioBanda(qint64 x, int larghezza) { return x - x % larghezza; }

}  // namespace firmagrafica

using namespace firmagrafica;

wStatsFirmaGrafica::wStatsFirmaGrafica(QWidget* parent) : QDialog(parent) {
  statsframe::SetupWindow(this, 620, 520, QStringLiteral("Firma Grafica Estrazioni"));

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", QRect(20, 468, 200, 32), QStringLiteral("Chiudi"));
  connect(cmdClose, &CustButton::Action, this, &wStatsFirmaGrafica::cmdClose_Action);

  lblTitle = statsframe::MakeLabel(this, "lblTitle", QRect(20, 20, 350, 40), QStringLiteral("Firma Grafica Estrazioni"),
                                   24, true);
  lblDescr = statsframe::MakeLabel(
      this, "lblDescr", QRect(20, 70, 580, 60),
      QStringLiteral("La Firma Grafica Estrazioni è una rappresentazione rettangolare delle estrazioni di un anno.\n"
                     "Selezionando l'anno di competenza, verrà visualizzata una tavola grafica dove in orizzontale "
                     "vengono rappresentate le estrazioni e in verticale i numeri estratti."),
      13, true);  // at 14 pixels Open Sans needs a fourth line, which the 60-pixel box cuts off
  cmdGuida = statsframe::MakeHelpButton(this, QRect(510, 10, 100, 32), QStringLiteral("/firma-grafica-estrazioni/"));

  lblAnno = statsframe::MakeLabel(this, "lblAnno", QRect(20, 140, 50, 22), QStringLiteral("Anno:"), 14, false);
  cboAnno = new QComboBox(this);
  cboAnno->setObjectName("cboAnno");
  cboAnno->setGeometry(68, 140, 70, 20);
  // Filled before the signal is connected. Otherwise the change could trigger a reading before
  // lblNonLetto exists, and as the outcome is kept, a failure would never show its note for that
  // year.
  cboAnno_Open();
  connect(cboAnno, &QComboBox::currentIndexChanged, this, [this] { cboAnno_Change(); });

  picRis = new StatsCanvas(this);
  picRis->setObjectName("picRis");
  picRis->setGeometry(70, 172, kLarghezza, kAltezza);
  picRis->onPaint = [this](QPainter& g) { picRis_Paint(g); };
  picRis->onMouseEnter = [this] { picRis_MouseEnter(); };
  picRis->onMouseExit = [this] { picRis_MouseExit(); };
  picRis->onMouseMove = [this](int x, int y) { picRis_MouseMove(x, y); };
  lblNonLetto = statsframe::MakeNote(picRis);

  pushChiudi = statsframe::MakeEscButton(this, cmdClose);
  // Comes last because the reading needs the picker for the year and the label for the note.
  Event_Open();
}

wStatsFirmaGrafica::~wStatsFirmaGrafica() = default;

void wStatsFirmaGrafica::cboAnno_Open() {
  cboAnno->clear();
  cboAnno->addItems(AnniSelezionabili(QDate::currentDate().year()));
  cboAnno->setCurrentIndex(0);
}

void wStatsFirmaGrafica::Event_Open() { EstrazioniAnno(AnnoSelezionato()); }

void wStatsFirmaGrafica::cboAnno_Change() {
  // Read here, not while the board paints.
  EstrazioniAnno(AnnoSelezionato());
  RiDisegnaGrafico();
}

void wStatsFirmaGrafica::RiDisegnaGrafico() {
  if (picRis) picRis->update();
}

void wStatsFirmaGrafica::picRis_MouseEnter() {
  bOver = true;
  RiDisegnaGrafico();
}

void wStatsFirmaGrafica::picRis_MouseExit() {
  bOver = false;
  RiDisegnaGrafico();
}

void wStatsFirmaGrafica::picRis_MouseMove(qint64 x, qint64 y) {
  xMouse = x;
  yMouse = y;
  RiDisegnaGrafico();
}

void wStatsFirmaGrafica::cmdClose_Action() { close(); }

qint64 wStatsFirmaGrafica::AnnoSelezionato() const {
  // Only a text that is a number as a whole names a year.
  const QString text = cboAnno->currentText().trimmed();
  bool ok = false;
  text.toDouble(&ok);
  // The result 0 is passed on like any other year, so EstrazioniAnno must be able to tell it from
  // "nothing read yet".
  return ok ? mFunz::Val(text) : 0;
}

const std::vector<Estrazione>& wStatsFirmaGrafica::EstrazioniAnno(qint64 anno) {
  // letto_ is needed besides the year, since annoLetto_ starts at 0, a value AnnoSelezionato can
  // return.
  if (letto_ && annoLetto_ == anno) return estrazioni_;
  estrazioni_.clear();
  // The year is marked as read before the query, so a failure is kept too and pointer moves do not
  // repeat it. Since a single year is held, choosing another one and coming back reads again. The
  // returned reference shows the new draws after such a change.
  annoLetto_ = anno;
  letto_ = true;
  std::optional<RecordSet> rs = mDB::GetRs_ESXX_Anno(anno, false);
  const bool fallito = !rs && mDB::Resolve().Error;
  // An empty text is set after a successful reading, which removes the note left by an earlier
  // failed year.
  if (lblNonLetto)
    statsfreq::SetEmptyNote(lblNonLetto, fallito ? statsframe::TestoNonLetto(QStringLiteral("Estrazioni dell'anno non lette"),
                                                                             mDB::Occupato())
                                                 : QString());
  if (!rs || rs->RecordCount() <= 0) return estrazioni_;
  estrazioni_.reserve(static_cast<size_t>(rs->RecordCount()));
  static const char* const kColonne[6] = {"ES01_NUM1", "ES01_NUM2", "ES01_NUM3", "ES01_NUM4", "ES01_NUM5", "ES01_NUM6"};
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    Estrazione e;
    for (size_t k = 0; k < 6; ++k) e.numeri[k] = rs->Field(kColonne[k]).IntegerValue();
    e.jolly = rs->Field("ES01_NUMJ").IntegerValue();
    e.superstar = rs->Field("ES01_NUMSS").IntegerValue();
    estrazioni_.push_back(e);
  }
  return estrazioni_;
}

void wStatsFirmaGrafica::picRis_Paint(QPainter& g) {
  const int w = picRis->width(), h = picRis->height();
  ctlpaint::FillRect(g, 0, 0, w, h, ColorBack);
  ctlpaint::FrameRect(g, 0, 0, w, h, 1, 1, ColorBorder);
  const qint64 anno = AnnoSelezionato();

  // Normally answered from memory, because the year was read when it was chosen.
  const std::vector<Estrazione>& estrazioni = EstrazioniAnno(anno);
  const int colonna = LarghezzaColonna(static_cast<qint64>(estrazioni.size()));

  for (int y = 0; y <= kAltezza; y += kCella) ctlpaint::Line(g, 0, y, w, y, ColorLinee);
  for (int x = 0; x <= kLarghezza; x += colonna) ctlpaint::Line(g, x, 0, x, h, ColorLinee);

  // The band goes over the grid but under the marks, so the numbers of the highlighted draw stay
  // visible.
  if (bOver) ctlpaint::FillRect(g, static_cast<double>(InizioBanda(xMouse, colonna)), 0, colonna, h, ColorOver);

  auto segno = [&g, colonna](qint64 k, qint64 n, const QColor& c) {
    if (n < 1 || n > 90) return;  // its row lies outside the board: nothing would show
    const QRect r = RettangoloSegno(k, n, colonna);
    ctlpaint::FillRect(g, r.x(), r.y(), r.width(), r.height(), c);
  };
  qint64 k = 0;
  for (const Estrazione& e : estrazioni) {
    // Incremented before use, so the first draw lands in column 1 and column 0 stays empty.
    ++k;
    for (qint64 n : e.numeri) segno(k, n, ColorPoint);
    if (e.jolly > 0) segno(k, e.jolly, ColorJolly);
    // Painted last, so a SuperStar equal to one of the six numbers covers that black mark with its
    // own colour.
    if (e.superstar > 0) segno(k, e.superstar, ColorSuperStar);
  }

  // The border is drawn again because grid lines, band and marks may have covered it along the
  // edges.
  ctlpaint::FrameRect(g, 0, 0, w, h, 1, 1, ColorBorder);
}
