/*
 * Plots, for each selected number, how often it was drawn in each month of the chosen year. A
 * change of selection or year goes through RiDisegnaGrafico, which has CaricaSerie fill the cache
 * serie_ from the archive and then asks for a repaint. Painting makes no query: it takes the year,
 * the selection and the cached series, so it can be repeated at little cost.
 */
#include "wStatsAndamentoNumeri.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ControlPaint.h"
#include "CustButton.h"
#include "Numbers90light.h"
#include "data/archive/mDB.h"
#include "mFunz.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "wStatsFirmaGrafica.h"
#include "wStatsSpiaGemelliAndamenti.h"

using namespace spiaGemelliTrend;

wStatsAndamentoNumeri::wStatsAndamentoNumeri(QWidget* parent) : QDialog(parent) {
  setObjectName("wStatsAndamentoNumeri");
  statsframe::SetupWindow(this, 960, 480, "Andamento dei numeri nel tempo");

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", {20, 428, 200, 32}, "Chiudi");
  lblTitle = statsframe::MakeLabel(this, "lblTitle", {20, 20, 600, 40}, "Andamento dei numeri nel tempo", 24, true);
  lblDescr = statsframe::MakeLabel(this, "lblDescr", {20, 70, 920, 60},
                       "L'andamento dei numeri nel tempo è la statistica di quante volte un numero è uscito in un "
                       "determinato arco di tempo.\nSelezionando i numeri nel riquadro e l'anno di competenza, "
                       "verrà visualizzato un grafico che riporterà quante volte quel numero è uscito.",
                       14, true);
  cmdGuida = statsframe::MakeHelpButton(this, {850, 10, 100, 32}, "/andamento-numeri/");

  oNum = NuovaGrigliaNumeri(this, {20, 140, 300, 270});

  lblAnno = statsframe::MakeLabel(this, "lblAnno", {330, 140, 50, 22}, "Anno:", 14, true);
  cboAnno = new QComboBox(this);
  cboAnno->setObjectName("cboAnno");
  cboAnno->setGeometry(380, 140, 70, 20);
  cboAnno->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, false, false));
  // The list is filled before currentIndexChanged is connected; otherwise cboAnno_Change would
  // load and repaint while picRis and lblNonLetto do not exist yet.
  cboAnno_Open();

  picRis = new StatsCanvas(this);
  picRis->setObjectName("picRis");
  picRis->setGeometry(330, 175, 610, 230);
  picRis->onPaint = [this](QPainter& g) { picRis_Paint(g, picRis->width(), picRis->height()); };
  // The note is a child of the canvas, so it appears over the chart.
  lblNonLetto = statsframe::MakeNote(picRis);

  cmdAzzera = statsframe::MakeCommandButton(this, "cmdAzzera", {462, 140, 120, 25}, "Azzera");
  cmdSelTutti = statsframe::MakeCommandButton(this, "cmdSelTutti", {594, 140, 120, 25}, "Sel. tutti");
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);

  connect(cmdClose, &CustButton::Action, this, &wStatsAndamentoNumeri::cmdClose_Action);
  connect(cmdAzzera, &CustButton::Action, this, &wStatsAndamentoNumeri::cmdAzzera_Action);
  connect(cmdSelTutti, &CustButton::Action, this, &wStatsAndamentoNumeri::cmdSelTutti_Action);
  connect(oNum, &Numbers90light::Action, this, &wStatsAndamentoNumeri::oNum_Action);
  connect(cboAnno, &QComboBox::currentIndexChanged, this, &wStatsAndamentoNumeri::cboAnno_Change);
}

wStatsAndamentoNumeri::~wStatsAndamentoNumeri() = default;

// QDialog calls reject() for the Escape key; here it is turned into a push of the close button.
void wStatsAndamentoNumeri::reject() { pushChiudi_Action(); }

// Names the base class on purpose: a plain reject() would call the override above, which pushes
// the close button again.
void wStatsAndamentoNumeri::cmdClose_Action() { QDialog::reject(); }

void wStatsAndamentoNumeri::pushChiudi_Action() { cmdClose->Push(); }

void wStatsAndamentoNumeri::cboAnno_Open() {
  cboAnno->clear();
  cboAnno->addItems(firmagrafica::AnniSelezionabili(QDate::currentDate().year()));
  cboAnno->setCurrentIndex(0);
}

void wStatsAndamentoNumeri::cboAnno_Change() { RiDisegnaGrafico(); }

// The arguments are not needed, because the whole selection is read again from oNum->Numeri.
void wStatsAndamentoNumeri::oNum_Action(qint64, qint64) { RiDisegnaGrafico(); }

// One reload and repaint after the loop covers all 90 numbers.
void wStatsAndamentoNumeri::cmdAzzera_Action() {
  for (qint64 n = 1; n <= 90; ++n) oNum->DeselezionaNumero(n);
  RiDisegnaGrafico();
}

void wStatsAndamentoNumeri::cmdSelTutti_Action() {
  for (qint64 n = 1; n <= 90; ++n) oNum->SelezionaNumero(n);
  RiDisegnaGrafico();
}

// The series must be loaded before the repaint, since picRis_Paint draws what the cache holds.
// update() only schedules the painting.
void wStatsAndamentoNumeri::RiDisegnaGrafico() {
  CaricaSerie();
  picRis->update();
}

qint64 wStatsAndamentoNumeri::Anno() const { return mFunz::Val(cboAnno->currentText()); }

// Reads the series the cache lacks for the chosen year and the selected numbers, one query per
// number. It stops at the first failure; series read before that stay cached.
void wStatsAndamentoNumeri::CaricaSerie() {
  const qint64 anno = Anno();
  bool fallito = false, occupato = false;
  for (qint64 n = 1; n <= 90 && !fallito; ++n) {
    // The key is the pair of year and number: with 7 already shown for a year, adding 12 queries
    // only 12, and going back to a year seen before needs no query for the same numbers.
    if (oNum->Numeri[static_cast<size_t>(n)] != 1 || serie_.count({anno, n})) continue;
    // Thirteen entries let the month 1 to 12 be the index; entry 0 is unused. Months without a
    // record keep 0.
    std::array<qint64, 13> serie{};
    std::optional<RecordSet> rs = mDB::GetRs_ESXX_SumAnnoMesi(anno, n);
    if (!rs && mDB::Resolve().Error) {
      // Not kept: read again at the next change.
      fallito = true;
      occupato = mDB::Occupato();
      break;
    }
    if (rs && rs->RecordCount() > 0) {
      for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
        const qint64 mese = mFunz::Val(rs->Field("MESE").StringValue());
        // The month is parsed from text and used as an array index, so a value outside 1 to 12 is
        // dropped.
        if (mese >= 1 && mese <= 12) serie[static_cast<size_t>(mese)] = rs->Field("TOTALI").IntegerValue();
      }
    }
    // A number without records is stored too, as zeros, so it is not queried again.
    serie_[{anno, n}] = serie;
  }
  // Set after each load, whether it failed or not, so the text of an earlier failure is replaced.
  statsfreq::SetEmptyNote(lblNonLetto, fallito ? statsframe::TestoNonLetto(QStringLiteral("Andamento non letto"), occupato)
                                               : QString());
}

// A series that is not cached comes back as zeros, which the chart draws as a flat line on the
// axis.
std::array<qint64, 13> wStatsAndamentoNumeri::SerieMensile(qint64 anno, qint64 numero) const {
  const auto it = serie_.find({anno, numero});
  return it == serie_.end() ? std::array<qint64, 13>{} : it->second;
}

// Draws from back to front: background, captions, axes, grid lines and finally the data lines,
// which must come last to lie above the grid.
void wStatsAndamentoNumeri::picRis_Paint(QPainter& g, int W, int H) {
  const qint64 anno = Anno();
  const QString caption = "Anno: " + QString::number(anno);
  const QFont plain = FontGrafico(false);
  const QFont bold = FontGrafico(true);
  const GeometriaMesi geo(W, H, ctlpaint::TextWidth(plain, "Mesi"));
  const int L = GeometriaMesi::L, T = GeometriaMesi::T;

  SfondoGrafico(g, W, H, *this);
  ctlpaint::Text(g, bold, ColorGrafTextAnno, W - ctlpaint::TextWidth(bold, caption) - 10, 20, caption);
  ctlpaint::Text(g, plain, ColorGrafTextAnno, L - ctlpaint::TextWidth(plain, "Uscite") / 2, T - 5, "Uscite");
  ctlpaint::Text(g, plain, ColorGrafTextAnno, geo.XFineAsse() + 5, geo.YAsse() + 5, "Mesi");

  ctlpaint::Line(g, L, T, L, geo.YAsse(), ColorGrafLinee);
  ctlpaint::Line(g, L, geo.YAsse(), geo.XFineAsse(), geo.YAsse(), ColorGrafLinee);

  for (int i = 1; i <= 12; ++i) {
    const int x = geo.XMese(i);
    ctlpaint::Line(g, x, T, x, geo.YAsse(), ColorGrafLineeLight);
    const QString label = QString::number(i);
    const double h = ctlpaint::TextHeight(plain, label, 1000);
    ctlpaint::Text(g, plain, ColorGrafTextAnno, x - ctlpaint::TextWidth(plain, label) / 2, geo.YAsse() + h + 5,
                   label);
  }
  for (int j = 1; j <= 6; ++j) {
    const int y = geo.YLinea(j);
    ctlpaint::Line(g, L, y, geo.XFineAsse(), y, ColorGrafLineeLight);
    const QString label = QString::number(7 - j);
    ctlpaint::Text(g, plain, ColorGrafTextAnno, L - ctlpaint::TextWidth(plain, label) - 7, y + 3, label);
  }

  for (qint64 n = 1; n <= 90; ++n) {
    if (oNum->Numeri[static_cast<size_t>(n)] != 1) continue;
    const std::array<qint64, 13> serie = SerieMensile(anno, n);
    // The line takes the colour the number has in the selection grid, which is how the reader
    // tells the lines apart.
    const QColor c = oNum->ColorBackNumeri[static_cast<size_t>(n)];
    // Each line starts at the origin of the axes, so its first segment rises from there to month
    // 1; every later one starts where the last ended. Counts above 7 are not limited and go above
    // the plot.
    int x = L, y = geo.YAsse();
    for (int i = 1; i <= 12; ++i) {
      const int x2 = geo.XMese(i);
      const int y2 = geo.YValore(serie[static_cast<size_t>(i)]);
      LineaDati(g, x, y, x2, y2, c);
      x = x2;
      y = y2;
    }
  }
}
