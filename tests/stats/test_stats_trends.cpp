// The two trend windows: the chart geometry at its documented values, the lines
// painted where they belong on the real archive (a number drawn twice in March,
// a number's delays, the four reference lines), a repaint that reads no
// database, the year picker, and the single choice of the delay window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QPointer>
#include <map>
#include <numeric>
#include <sqlite3.h>

#include "StatsArchiveFixture.h"
#include "../ui/controls/ControlsTestUtil.h"
#include "BoxNumber.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "StatsChronoFrame.h"
#include "GuiTestSupport.h"
#include "Numbers90light.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "stats/wStatsAndamentoNumeri.h"
#include "stats/wStatsAndamentoRitardi.h"
#include "stats/wStatsAndamenti_Grafico.h"

namespace {

using spiaGemelliTrend::GeometriaMesi;
using spiaGemelliTrend::GeometriaRitardi;

const std::vector<statsfixture::Draw>& History() {
  static const auto* draws = new std::vector<statsfixture::Draw>(
      statsfixture::ReadHistoryCsv(testsupport::SourcePath("resources/superenalotto-history.csv")));
  return *draws;
}

// Counts the statements run on the program's archive while it lives.
class StatementCounter {
 public:
  StatementCounter() { sqlite3_trace_v2(mDB::DB->Handle(), SQLITE_TRACE_STMT, &Count, &count); }
  ~StatementCounter() { sqlite3_trace_v2(mDB::DB->Handle(), 0, nullptr, nullptr); }
  int count = 0;

 private:
  static int Count(unsigned, void* ctx, void*, void*) {
    ++*static_cast<int*>(ctx);
    return 0;
  }
};

QImage Chart(QWidget* canvas) { return canvas->grab().toImage(); }

bool Near(QRgb a, QColor b, int tolerance = 60) {
  return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The topmost pixel of column x in colour c (-1 when none).
int TopOf(const QImage& img, int x, QColor c) {
  for (int y = 0; y < img.height(); ++y)
    if (Near(img.pixel(x, y), c)) return y;
  return -1;
}

// The centre of number n's cell on a 300 x 270 light grid.
QPoint CellOf(qint64 n) { return {29 * static_cast<int>((n - 1) % 10) + 14, 29 * static_cast<int>((n - 1) / 10) + 14}; }

template <class T>
class Window {
 public:
  Window() {
    guitest::StartProgram();
    w = new T;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QCoreApplication::processEvents();
  }
  ~Window() {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  T* operator->() { return w; }
  QPointer<T> w;
};

// ---- Geometry ----

TEST(TrendGeometry, MonthlyChartOfTheLaidOutCanvas) {
  const GeometriaMesi g(610, 230, 26);
  EXPECT_EQ(g.PH, 170);
  EXPECT_EQ(g.PW, 534);
  EXPECT_EQ(g.YAsse(), 200);
  EXPECT_EQ(g.XFineAsse(), 564);
  const int lines[] = {54, 78, 102, 127, 151, 175};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(g.YLinea(j), lines[j - 1]) << j;
  const int values[] = {200, 175, 151, 127, 102, 78, 54, 30, 5, -18};
  for (int v = 0; v <= 9; ++v) EXPECT_EQ(g.YValore(v), values[v]) << v;
  const int months[] = {71, 112, 153, 194, 235, 276, 317, 358, 399, 440, 481, 522};
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(g.XMese(i), months[i - 1]) << i;
}

TEST(TrendGeometry, DelayChartOfTheLaidOutCanvas) {
  const GeometriaRitardi g(940, 204, 60);
  EXPECT_EQ(g.Q, 144);
  EXPECT_EQ(g.P, 830);
  struct V {
    qint64 v;
    int y;
  };
  for (const V c : {V{0, 174}, V{100, 78}, V{150, 30}, V{151, 30}, V{40, 135}}) EXPECT_EQ(g.YValore(c.v), c.y) << c.v;
  // Grid lines of 140, 120, ... 20 from the top.
  const int grid[] = {40, 59, 78, 97, 116, 135, 154};
  int i = 0;
  for (int j = 1; j <= 150; ++j)
    if ((151 - j) % 20 == 0) EXPECT_EQ(g.YGriglia(j), grid[i++]) << 151 - j;
  EXPECT_EQ(i, 7);
  // One delay: in the middle; four delays: at 1/5 to 4/5 of the plot width.
  EXPECT_EQ(g.XVertice(1, 1), 30 + 830 / 2);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(g.XVertice(j, 4), static_cast<int>(30 + j * 830.0 / 5)) << j;
}

// ---- Number trend ----

TEST(NumberTrend, YearPickerFromThisYearDownTo1997) {
  Window<wStatsAndamentoNumeri> w;
  const int year = QDate::currentDate().year();
  ASSERT_EQ(w->cboAnno->count(), year - 1997 + 1);
  EXPECT_EQ(w->cboAnno->itemText(0), QString::number(year));
  EXPECT_EQ(w->cboAnno->itemText(w->cboAnno->count() - 1), "1997");
  EXPECT_EQ(w->cboAnno->currentIndex(), 0);
  EXPECT_EQ(w->Anno(), year);
}

TEST(NumberTrend, ANumberDrawnTwiceInMarchRisesToTwoAtMarch) {
  // A year and a number drawn twice in March and neither in February nor in April.
  std::map<std::pair<int, qint64>, std::array<int, 13>> months;
  for (const auto& d : History())
    for (qint64 n : d.nums) ++months[{d.anno, n}][static_cast<size_t>(d.data.month())];
  int year = 0;
  qint64 number = 0;
  std::array<int, 13> expected{};
  for (const auto& [key, m] : months) {
    if (m[3] == 2 && m[2] == 0 && m[4] == 0 && m[1] == 0 && m[5] == 0) {
      year = key.first;
      number = key.second;
      expected = m;
      break;
    }
  }
  ASSERT_NE(number, 0);

  Window<wStatsAndamentoNumeri> w;
  const QColor colour(0xFF, 0x00, 0xFF);
  w->oNum->ColorBackNumeri[static_cast<size_t>(number)] = colour;
  w->cboAnno->setCurrentIndex(w->cboAnno->findText(QString::number(year)));
  ASSERT_EQ(w->Anno(), year);
  // With no number chosen: the axes and the value lines where they belong.
  const QImage empty = Chart(w->picRis);
  EXPECT_EQ(empty.pixel(35, 200) & 0xFFFFFF, 0x888888u);
  EXPECT_EQ(empty.pixel(30, 100) & 0xFFFFFF, 0x888888u);
  for (int y : {54, 78, 102, 127, 151, 175}) {
    EXPECT_EQ(empty.pixel(35, y) & 0xFFFFFF, 0xDDDDDDu) << y;
    EXPECT_EQ(empty.pixel(35, y + 2) & 0xFFFFFF, 0xFFFFFFu) << y;
  }

  ctltest::Click(w->oNum, CellOf(number));
  ASSERT_EQ(w->oNum->Numeri[static_cast<size_t>(number)], 1);

  const std::array<qint64, 13> serie = w->SerieMensile(year, number);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(serie[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << i;

  const QImage img = Chart(w->picRis);
  const GeometriaMesi g(img.width(), img.height(), ctlpaint::TextWidth(spiaGemelliTrend::FontGrafico(false), "Mesi"));
  EXPECT_NEAR(TopOf(img, g.XMese(3), colour), 151 - 1, 1) << "value 2 at March";
  EXPECT_EQ(TopOf(img, g.XMese(3), colour) > 127, true) << "not as high as 3";
  for (int i : {1, 2, 4}) EXPECT_GE(TopOf(img, g.XMese(i), colour), 197) << "on the axis at month " << i;
  EXPECT_GE(TopOf(img, (30 + g.XMese(1)) / 2, colour), 198) << "from the origin along the axis";
  guitest::SaveArtifact(w.w, "stats", "wStatsAndamentoNumeri.png");

  // Another year with the same choice and colour.
  w->cboAnno->setCurrentIndex(w->cboAnno->findText(QString::number(year + 1)));
  EXPECT_EQ(w->oNum->ColorBackNumeri[static_cast<size_t>(number)], colour);
}

TEST(NumberTrend, RepaintsReadNoDatabase) {
  Window<wStatsAndamentoNumeri> w;
  w->cboAnno->setCurrentIndex(w->cboAnno->findText("2025"));
  {
    StatementCounter counter;
    w->cmdSelTutti->Push();
    EXPECT_EQ(counter.count, 90) << "one read per number of the year";
  }
  {
    StatementCounter counter;
    for (int i = 0; i < 3; ++i) Chart(w->picRis);
    w->cmdAzzera->Push();
    w->cmdSelTutti->Push();  // known already
    Chart(w->picRis);
    EXPECT_EQ(counter.count, 0);
  }
  for (qint64 n = 1; n <= 90; ++n) EXPECT_EQ(w->oNum->Numeri[static_cast<size_t>(n)], 1);
  guitest::SaveArtifact(w.w, "stats", "wStatsAndamentoNumeri_tutti.png");
  w->cmdAzzera->Push();
  for (qint64 n = 1; n <= 90; ++n) EXPECT_EQ(w->oNum->Numeri[static_cast<size_t>(n)], 0);
}

// ---- Delay trend ----

struct Delays {
  std::vector<qint64> d;
  qint64 current = 0;
};

Delays DelaysFromHistory(qint64 n) {
  Delays out;
  qint64 last = -1;
  const auto& draws = History();
  for (size_t i = 0; i < draws.size(); ++i) {
    const auto& x = draws[i].nums;
    if (std::find(x.begin(), x.end(), n) == x.end()) continue;
    // The first output waited through every draw before it (last is -1).
    out.d.push_back(static_cast<qint64>(i) - last - 1);
    last = static_cast<qint64>(i);
  }
  out.current = static_cast<qint64>(draws.size()) - 1 - last;
  return out;
}

TEST(DelayTrend, OpensWithEveryReferenceLineOnTheAxis) {
  Window<wStatsAndamentoRitardi> w;
  for (BoxNumber* b : {w->oMedio, w->oMassimo, w->oAttuale, w->oNumUscite, w->oPronostico}) EXPECT_EQ(b->Valore, "0");
  EXPECT_EQ(w->NumeroScelto(), 0);
  const QImage img = Chart(w->picRis);
  // The four lines lie on the axis; "Ritardo Massimo", drawn last, on top.
  EXPECT_EQ(img.pixel(200, 173) & 0xFFFFFF, 0xCC66FEu);
  for (int y : {40, 59, 78, 97, 116, 135, 154}) EXPECT_EQ(img.pixel(200, y) & 0xFFFFFF, 0xDDDDDDu) << y;
  EXPECT_EQ(img.pixel(30, 100) & 0xFFFFFF, 0x888888u);
  // Every number's colour on the grid is the yellow of "Chiudi".
  for (size_t n = 1; n <= 90; ++n) EXPECT_EQ(w->oNum->ColorBackNumeri[n], w->cmdClose->ColorBack);
}

TEST(DelayTrend, OneNumberAtATimeWithItsValuesAndDelays) {
  Window<wStatsAndamentoRitardi> w;
  ctltest::Click(w->oNum, CellOf(17));
  ctltest::Click(w->oNum, CellOf(45));
  EXPECT_EQ(w->NumeroScelto(), 45);
  EXPECT_EQ(w->oNum->Numeri[17], 0);

  const Delays h = DelaysFromHistory(45);
  ASSERT_GT(h.d.size(), 10u);
  const qint64 sum = std::accumulate(h.d.begin(), h.d.end(), qint64{0});
  const qint64 medio = sum / static_cast<qint64>(h.d.size());
  qint64 sumUp = 0, countUp = 0;
  for (qint64 v : h.d)
    if (v >= medio) sumUp += v, ++countUp;
  EXPECT_EQ(w->oNumUscite->Valore, QString::number(h.d.size()));
  EXPECT_EQ(w->oMassimo->Valore, QString::number(*std::max_element(h.d.begin(), h.d.end())));
  EXPECT_EQ(w->oMedio->Valore, QString::number(medio));
  EXPECT_EQ(w->oPronostico->Valore, QString::number(sumUp / countUp));
  EXPECT_EQ(w->oAttuale->Valore, QString::number(h.current));
  EXPECT_EQ(w->Ritardi(45), h.d);

  // The line: one vertex per delay, the last one at its place.
  const QColor colour(0x00, 0xFF, 0x00);
  w->oNum->ColorBackNumeri[45] = colour;
  const QImage img = Chart(w->picRis);
  const GeometriaRitardi g(img.width(), img.height(),
                           ctlpaint::TextWidth(spiaGemelliTrend::FontGrafico(false), "Estrazioni"));
  const qint64 k = static_cast<qint64>(h.d.size());
  const int x = g.XVertice(k, k);
  const int top = TopOf(img, x, colour);
  EXPECT_GE(top, std::min(g.YValore(h.d.back()), g.YValore(h.d[h.d.size() - 2])) - 2);
  EXPECT_LE(top, g.YValore(h.d.back()) + 1);
  EXPECT_EQ(TopOf(img, g.XVertice(k, k) + 3, colour), -1) << "nothing after the last delay";
  guitest::SaveArtifact(w.w, "stats", "wStatsAndamentoRitardi.png");

  // Clicking the chosen number again leaves none and every box at 0.
  ctltest::Click(w->oNum, CellOf(45));
  EXPECT_EQ(w->NumeroScelto(), 0);
  for (BoxNumber* b : {w->oMedio, w->oMassimo, w->oAttuale, w->oNumUscite, w->oPronostico}) EXPECT_EQ(b->Valore, "0");
}

// The window counts every output, as the other windows do: number 1 came out
// 302 times, and number 54 waited 67 draws for its first output, its longest
// delay (both counted by hand from the history file).
TEST(DelayTrend, AgreesWithTheOutputCountsOfTheOtherWindows) {
  Window<wStatsAndamentoRitardi> w;
  const struct {
    qint64 number;
    const char* outputs;
    const char* longest;
  } cases[] = {{1, "302", nullptr}, {54, nullptr, "67"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ctltest::Click(w->oNum, CellOf(c.number));
    ASSERT_EQ(w->NumeroScelto(), c.number);
    auto st03 = mDB::GetRs_ST03(c.number);
    ASSERT_TRUE(st03.has_value());
    EXPECT_EQ(w->oNumUscite->Valore, st03->Field("ST03_COUNT").StringValue()) << "as the archive page counts";
    if (c.outputs) EXPECT_EQ(w->oNumUscite->Valore, c.outputs);
    if (c.longest) EXPECT_EQ(w->oMassimo->Valore, c.longest);
    ctltest::Click(w->oNum, CellOf(c.number));
  }
}

TEST(DelayTrend, RepaintsReadNoDatabase) {
  Window<wStatsAndamentoRitardi> w;
  {
    StatementCounter counter;
    ctltest::Click(w->oNum, CellOf(8));
    EXPECT_GT(counter.count, 0);
  }
  StatementCounter counter;
  for (int i = 0; i < 3; ++i) Chart(w->picRis);
  EXPECT_EQ(counter.count, 0);
}

}  // namespace
