/*
 * Shows one number's delays as five summary boxes and a line chart. Choosing a number on the grid
 * clears the other choices, then RiDisegnaGrafico queries the archive, fills the boxes, stores the
 * delay history in ritardi_ and asks the canvas to update. Painting happens later, in
 * picRis_Paint, which works from that stored state: the chosen number on the grid, the box texts,
 * the history and nonLetto_. The box texts are therefore also data for the chart, and must be set
 * before the repaint is requested.
 */
#include "wStatsAndamentoRitardi.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <functional>

#include "BoxNumber.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "Numbers90light.h"
#include "data/archive/mDB.h"
#include "mFunz.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "wStatsSpiaGemelliAndamenti.h"

using namespace spiaGemelliTrend;

namespace {

// Builds a value box that starts at "0". The colour c goes to both the border and the label
// background, and picRis_Paint takes the label background as the colour of the box's reference
// line, so changing it here recolours the line too.
BoxNumber* Box(QWidget* parent, const char* name, const QRect& r, const QString& etichetta, const QColor& c) {
  auto* b = new BoxNumber(parent);
  b->setObjectName(name);
  b->setGeometry(r);
  b->Valore = QStringLiteral("0");
  b->Etichetta = etichetta;
  b->Arco = 8;
  b->ColorValoreBack = QColor(0xFF, 0xFE, 0xFE);
  b->ColorValoreText = QColor(0x33, 0x33, 0x33);
  b->TextSizeValore = 66;
  b->TextBoldValore = true;
  b->ColorEtichettaText = QColor(0xFF, 0xFE, 0xFE);
  b->TextSizeEtichetta = 20;
  b->TextBoldEtichetta = false;
  b->ColorBorder = c;
  b->ColorEtichettaBack = c;
  return b;
}

}  // namespace

wStatsAndamentoRitardi::wStatsAndamentoRitardi(QWidget* parent) : QDialog(parent) {
  setObjectName("wStatsAndamentoRitardi");
  statsframe::SetupWindow(this, 980, 700, "Andamento dei ritardi per numero");

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", {20, 648, 200, 32}, "Chiudi");
  lblTitle = statsframe::MakeLabel(this, "lblTitle", {20, 20, 620, 40}, "Andamento dei ritardi per numero", 24, true);
  lblDescr = statsframe::MakeLabel(
      this, "lblDescr", {20, 70, 940, 80},
      "Questa funzione permette di visualizzare per ciascun numero l'andamento dei ritardi.\nPer ogni numero "
      "abbiamo lo storico completo e sappiamo ogni quante estrazioni il numero è uscito. Possiamo quindi: "
      "visualizzare tutti gli intervalli dei ritardi di ciascun numero dall'inizio ad oggi; conoscere il ritardo "
      "attuale; conoscere il ritardo massimo; avere una media dei ritardi; pronosticare un punto di rottura per il "
      "prossimo ritardo.",
      14, true);
  cmdGuida = statsframe::MakeHelpButton(this, {870, 10, 100, 32}, "/andamento-ritardi/");

  oNum = NuovaGrigliaNumeri(this, {20, 155, 300, 270});

  picRis = new StatsCanvas(this);
  picRis->setObjectName("picRis");
  picRis->setGeometry(20, 432, 940, 204);
  // The canvas hands its painting to this window. The note label is made from picRis, so the
  // canvas has to exist before it.
  picRis->onPaint = [this](QPainter& g) { picRis_Paint(g, picRis->width(), picRis->height()); };
  lblNonLetto = statsframe::MakeNote(picRis);

  oMedio = Box(this, "oMedio", {544, 155, 200, 125}, "Ritardo Medio", QColor(0x0F, 0x7F, 0xFE));
  oMassimo = Box(this, "oMassimo", {332, 155, 200, 125}, "Ritardo Massimo", QColor(0xCC, 0x66, 0xFE));
  oAttuale = Box(this, "oAttuale", {544, 292, 200, 125}, "Ritardo Attuale", QColor(0x74, 0xB2, 0x43));
  oNumUscite = Box(this, "oNumUscite", {332, 292, 200, 125}, "Numero Uscite", QColor(0x33, 0x33, 0x33));
  oPronostico = Box(this, "oPronostico", {756, 155, 200, 125}, "Punto di Rottura", QColor(0xFC, 0x66, 0x65));
  // The explanation beside the boxes: 13 pixels, so that all of it fits above the chart.
  lblDescr1 = statsframe::MakeLabel(this, "lblDescr1", {756, 290, 210, 140},
                        "Il punto di rottura è una media ottenuta escludendo tutti i valori inferiori alla media "
                        "dei ritardi.\n\nSe il ritardo attuale è superiore al punto di rottura la probabilità che "
                        "il numero esca è molto alta.",
                        13, true);
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);

  connect(cmdClose, &CustButton::Action, this, &wStatsAndamentoRitardi::cmdClose_Action);
  connect(oNum, &Numbers90light::Open, this, &wStatsAndamentoRitardi::oNum_Open);
  connect(oNum, &Numbers90light::Action, this, &wStatsAndamentoRitardi::oNum_Action);
}

wStatsAndamentoRitardi::~wStatsAndamentoRitardi() = default;

// A rejected dialog, as with the Esc key, is routed through the close button, so both ways of
// closing end in cmdClose_Action.
void wStatsAndamentoRitardi::reject() { pushChiudi_Action(); }

// The qualified call is essential: a plain reject() would reach the override above, which pushes
// this same button again.
void wStatsAndamentoRitardi::cmdClose_Action() { QDialog::reject(); }

void wStatsAndamentoRitardi::pushChiudi_Action() { cmdClose->Push(); }

void wStatsAndamentoRitardi::oNum_Open() {
  // Gives the grid numbers the close button's colour. The chart line is later drawn with the
  // colour stored here for the chosen number. Index 0 is unused.
  for (size_t i = 1; i <= 90; ++i) oNum->ColorBackNumeri[i] = cmdClose->ColorBack;
}

void wStatsAndamentoRitardi::oNum_Action(qint64 number, qint64) {
  // One number at a time: every other one goes back to free.
  for (qint64 i = 1; i <= 90; ++i) {
    // The clicked number's own state is left alone, so if the click freed it, no number remains
    // chosen and NumeroScelto returns 0.
    if (i != number) oNum->Numeri[static_cast<size_t>(i)] = 0;
  }
  RiDisegnaGrafico();
}

qint64 wStatsAndamentoRitardi::NumeroScelto() const {
  qint64 n = 0;
  // There is no early exit, so with several selected numbers the highest wins: with 5 and 40 both
  // at 1, the result is 40.
  for (qint64 i = 1; i <= 90; ++i)
    if (oNum->Numeri[static_cast<size_t>(i)] == 1) n = i;
  return n;
}

std::vector<qint64> wStatsAndamentoRitardi::Ritardi(qint64 numero) const {
  const auto it = ritardi_.find(numero);
  // Looks the number up without operator[], which would insert an empty history and make
  // RiDisegnaGrafico believe that the number had already been read.
  return it == ritardi_.end() ? std::vector<qint64>{} : it->second;
}

void wStatsAndamentoRitardi::RiDisegnaGrafico() {
  const qint64 n = NumeroScelto();
  // Each value read, while the archive answers: one that cannot be read is no 0.
  bool fallito = false;
  // Runs a query and turns its result into box text. After the first failure the remaining queries
  // are skipped and give "-". The error state is checked right after each query, before another
  // one can change it.
  auto leggi = [&fallito](const std::function<qint64()>& query) -> QString {
    if (fallito) return QStringLiteral("-");
    const qint64 v = query();
    fallito = mDB::Resolve().Error;
    return fallito ? QStringLiteral("-") : QString::number(v);
  };
  oMedio->Valore = leggi([n] { return mDB::GetRs_ST05_ValoreMedio(n, 0); });
  oMassimo->Valore = leggi([n] { return mDB::GetRs_ST05_MaxValore(n); });
  oNumUscite->Valore = leggi([n] { return mDB::GetRs_ST05_TotUscite(n); });
  // The break point needs the average as its second argument, so oMedio must be filled first. The
  // value is taken back from the box text; if that is "-", fallito is already set and the next
  // query does not run.
  const qint64 m = mFunz::Val(oMedio->Valore);
  oPronostico->Valore = leggi([n, m] { return mDB::GetRs_ST05_ValoreMedio(n, m); });
  oAttuale->Valore = leggi([n] { return mDB::GetRs_ST05_RitardoAttuale(n); });

  // The delay history the chart draws, read once per number.
  if (!fallito && n != 0 && !ritardi_.count(n)) {
    std::vector<qint64> d;
    // Ascending ST05_ID gives the order in which the chart joins the delays from left to right.
    std::optional<RecordSet> rs = mDB::GetRs_ST05("where ST05_NUMBER = " + mDB::SqlInteger(n) + " order by ST05_ID asc");
    if (!rs && mDB::Resolve().Error) {
      // A failed read stores nothing in ritardi_, so choosing the number again retries it. A
      // successful read without rows does store an empty history and is not repeated.
      fallito = true;
    } else {
      if (rs && rs->RecordCount() > 0) {
        for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) d.push_back(rs->Field("ST05_RITARDO").IntegerValue());
      }
      ritardi_[n] = std::move(d);
    }
  }
  // One failure blanks all five boxes, including those already read, so that values from an
  // incomplete reading are not shown together.
  if (fallito)
    for (BoxNumber* box : {oMedio, oMassimo, oNumUscite, oPronostico, oAttuale}) box->Valore = QStringLiteral("-");
  for (BoxNumber* box : {oMedio, oMassimo, oNumUscite, oPronostico, oAttuale}) box->RefreshPaint();
  // Must be set before update(), because picRis_Paint uses it to decide whether to draw any data.
  nonLetto_ = fallito;
  statsfreq::SetEmptyNote(lblNonLetto, fallito ? statsframe::TestoNonLetto(QStringLiteral("Ritardi non letti"),
                                                                           mDB::Occupato())
                                               : QString());
  picRis->update();
}

void wStatsAndamentoRitardi::picRis_Paint(QPainter& g, int W, int H) {
  const qint64 n = NumeroScelto();
  const QFont font = FontGrafico(false);
  // The width of "Estrazioni" enters the geometry because that word stands to the right of the
  // horizontal axis, which ends at 30 + geo.P.
  const GeometriaRitardi geo(W, H, ctlpaint::TextWidth(font, "Estrazioni"));

  SfondoGrafico(g, W, H, *this);
  ctlpaint::Text(g, font, ColorGrafTextAnno, 30 - ctlpaint::TextWidth(font, "Ritardo") / 2, 25, "Ritardo");
  ctlpaint::Text(g, font, ColorGrafTextAnno, 35 + geo.P, H - 25, "Estrazioni");
  ctlpaint::Line(g, 30, 30, 30, H - 30, ColorGrafLinee);
  ctlpaint::Line(g, 30, H - 30, 30 + geo.P, H - 30, ColorGrafLinee);

  for (int j = 1; j <= 150; ++j) {
    // Row j stands for the value 151 - j, so values fall as j grows. Only multiples of 20 get a
    // line and a label: j = 11 gives 140, j = 31 gives 120, and the last one, j = 131, gives 20.
    const int v = 151 - j;
    if (v % 20 != 0) continue;
    const int y = geo.YGriglia(j);
    ctlpaint::Line(g, 28, y, 30 + geo.P, y, ColorGrafLineeLight);
    const QString label = QString::number(v);
    ctlpaint::Text(g, font, ColorGrafTextAnno, 27 - ctlpaint::TextWidth(font, label), y + 3, label);
  }

  // Placed after the axes and scale, so a failed read still shows an empty chart under the note,
  // and the "-" texts are never converted into lines.
  if (nonLetto_) return;
  for (BoxNumber* box : {oAttuale, oMedio, oPronostico, oMassimo}) {
    const int y = geo.YValore(mFunz::Val(box->Valore));
    LineaDati(g, 30, y, 30 + geo.P, y, box->ColorEtichettaBack);
  }

  // One vertex per delay really read: the count comes from the rows themselves.
  const std::vector<qint64> d = Ritardi(n);
  const qint64 k = static_cast<qint64>(d.size());
  // Also protects the colour lookup below, whose valid indexes here are 1 to 90.
  if (n < 1 || n > 90 || k == 0) return;
  const QColor c = oNum->ColorBackNumeri[static_cast<size_t>(n)];
  // The line starts on the axis at x = 30, before the first delay, so k delays give k segments:
  // with 3 delays, one from the axis to the first vertex and two between vertices.
  int x = 30, y = geo.YAsse();
  for (qint64 j = 1; j <= k; ++j) {
    const int x2 = geo.XVertice(j, k);
    const int y2 = geo.YValore(d[static_cast<size_t>(j - 1)]);
    LineaDati(g, x, y, x2, y2, c);
    x = x2;
    y = y2;
  }
}
