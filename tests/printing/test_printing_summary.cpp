// The A4 summary of a saved system: the header's lines, number boxes and
// condition texts; where each box of columns goes and where a new column of
// boxes and a new page begin; a system without columns and a page too small;
// and a three-page PDF of a system stored in a user database.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "UserDbFixture.h"
#include "GuiTestSupport.h"
#include "PrintRecorder.h"
#include "printing/ImmaginiStampa.h"
#include "printing/mStampa.h"

namespace {

const QColor kGreen(0x4E, 0x9F, 0x43);

QVariantMap BaseRecord(int numbers = 6) {
  QVariantMap r;
  r["SS01_ID"] = qint64(7);
  r["SS01_DATA"] = QString("2019-03-05");
  r["SS01_NOME"] = QString("  Sistema di prova  ");
  r["SS01_TOT_COLONNE"] = qint64(84);
  r["SS01_TOT_NUMERI"] = qint64(numbers);
  r["SS01_GARANZIA_DEL"] = qint64(4);
  r["SS01_GARANZIA_CON"] = qint64(6);
  QStringList nums;
  for (int i = 1; i <= numbers; ++i) nums << QString::number(i * 3 % 90 + 1);
  r["SS01_NUMERI"] = nums.join(",");
  return r;
}

// Switches a grid condition on with its value texts.
void On(QVariantMap& r, const QString& key) { r[key] = qint64(1); }

std::vector<ClsColonna> Columns(int count) {
  std::vector<ClsColonna> out;
  for (int c = 1; c <= count; ++c) {
    ClsColonna col;
    col.ID = c;
    col.Num1 = c % 90 + 1;
    col.Num2 = 10;
    col.Num3 = 25;
    col.Num4 = 40;
    col.Num5 = 5;
    col.Num6 = 90;
    out.push_back(col);
  }
  return out;
}

// The header lines are the two rules (from x 10 to W - 10) and the body's
// box separators; the rules are the lines that start at x 10.
std::vector<double> Rules(const PrintRecorder& rec, int page = 1) {
  std::vector<double> ys;
  for (const DrawOp& op : rec.Of(DrawOp::Kind::Line, page))
    if (op.x == 10 && op.w == rec.Width() - 10 && op.y == op.h) ys.push_back(op.y);
  return ys;
}

// Boxes of the body: 96 x 16 outlines, as (left, bottom) on each page.
std::vector<std::vector<std::pair<double, double>>> Boxes(const PrintRecorder& rec) {
  std::vector<std::vector<std::pair<double, double>>> pages(static_cast<size_t>(rec.pages));
  for (const DrawOp& op : rec.Of(DrawOp::Kind::Rect))
    if (op.w == 96 && op.h == 16) pages[static_cast<size_t>(op.page - 1)].push_back({op.x, op.y + 16});
  return pages;
}

// A record whose header ends at 260: one row of numbers, five rows of grid
// conditions (three a row at width 560) and the three user groups.
QVariantMap RecordWithBodyAt260() {
  QVariantMap r = BaseRecord();
  for (const char* k : {"SS01_SOMMA_MIN_MAX", "SS01_PARI_DISP", "SS01_DISTANZA_MIN", "SS01_DISTANZA_MAX",
                        "SS01_GRP_01_15", "SS01_GRP_16_30", "SS01_GRP_31_45", "SS01_GRP_46_60", "SS01_GRP_61_75",
                        "SS01_GRP_76_90", "SS01_GRP_01_30", "SS01_GRP_31_60", "SS01_GRP_61_90", "SS01_GRP_01_45",
                        "SS01_GRP_46_90", "SS01_GRUPPO1", "SS01_GRUPPO2", "SS01_GRUPPO3"})
    On(r, k);
  return r;
}

}  // namespace

TEST(SummaryHeader, FixedLinesFrameBandAndLogo) {
  PrintRecorder rec(560, 800);
  QVariantMap r = BaseRecord();
  const qint64 y = mStampa::StampaProspettoSuA4_Testata(rec, r, kGreen, 2);
  EXPECT_EQ(y, 135);  // no condition: first rule at 115, then 20

  const auto rects = rec.Of(DrawOp::Kind::Rect);
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects[0].color, kGreen);
  EXPECT_EQ(QRectF(rects[0].x, rects[0].y, rects[0].w, rects[0].h), QRectF(0, 0, 560, 800));
  const QSizeF logo = PrintSurface::PictureSize(immagini::ImgQuintora());
  const auto fills = rec.Of(DrawOp::Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, kGreen);
  // The white lines at baselines 17 and 36 lie on the band, the lowest
  // letters of the page line too (the recorder's text reaches 3 below its
  // baseline at size 12): the band follows the logo, and goes 2 below those
  // letters when the logo is shorter.
  const double band = std::max(logo.height() + 4, 36.0 + 3 + 2);
  EXPECT_EQ(QRectF(fills[0].x, fills[0].y, fills[0].w, fills[0].h), QRectF(0, 0, 560, band));
  EXPECT_GE(fills[0].h, 36 + 3);
  const auto pics = rec.Of(DrawOp::Kind::Picture);
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_EQ(QPointF(pics[0].x, pics[0].y), QPointF(560 - logo.width() - 4, 2));

  const QColor white(0xFF, 0xFF, 0xFF), black(0, 0, 0);
  const struct {
    const char* text;
    double x, baseline;
    QColor color;
  } lines[] = {
      {"Data: 05/03/2019", 10, 17, white},
      {"Pagina: 2", 10, 36, white},
      {"Nome sistema: Sistema di prova", 10, 60, black},
      // Right-aligned at W - 10; a text is 6 wide a character at size 12.
      {"Totale colonne: 84", 550 - 6 * 18, 60, black},
      {"Totale Numeri: 6", 10, 80, black},
      {"Garanzia del: 4 con 6 numeri esatti.", 550 - 6 * 36, 80, black},
      {"Numeri scelti: ", 10, 105, black},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.text);
    const DrawOp* op = rec.Text(QString::fromUtf8(l.text));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->text, QString::fromUtf8(l.text));
    EXPECT_DOUBLE_EQ(op->x, l.x);
    EXPECT_DOUBLE_EQ(op->y, l.baseline);
    EXPECT_EQ(op->color, l.color);
    EXPECT_EQ(op->textSize, 12);
  }
  EXPECT_EQ(Rules(rec), std::vector<double>{115});
}

TEST(SummaryHeader, ChosenNumbersWrapAtThePrintableWidth) {
  PrintRecorder rec(560, 800);
  QVariantMap r = BaseRecord();
  QStringList nums;
  for (int i = 1; i <= 30; ++i) nums << QString::number(i);
  r["SS01_NUMERI"] = nums.join(",");
  const qint64 y = mStampa::StampaProspettoSuA4_Testata(rec, r, kGreen, 1);
  std::vector<std::pair<double, double>> boxes;  // (left, bottom)
  for (const DrawOp& op : rec.Of(DrawOp::Kind::Rect))
    if (op.w == 20 && op.h == 20) boxes.push_back({op.x, op.y + 20});
  ASSERT_EQ(boxes.size(), 30u);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(boxes[static_cast<size_t>(i)], std::make_pair(90.0 + 20 * i, 110.0)) << i;
  for (int i = 23; i < 30; ++i)
    EXPECT_EQ(boxes[static_cast<size_t>(i)], std::make_pair(90.0 + 20 * (i - 23), 134.0)) << i;
  EXPECT_EQ(Rules(rec), std::vector<double>{139});
  EXPECT_EQ(y, 159);
  // "7" in the box 210..230 above bottom 110: 6 wide and 15 high at size 12.
  const std::vector<DrawOp> textOps = rec.Of(DrawOp::Kind::Text);
  const DrawOp* seven = nullptr;
  for (const DrawOp& op : textOps)
    if (op.text == "7") seven = &op;
  ASSERT_NE(seven, nullptr);
  EXPECT_DOUBLE_EQ(seven->x, 210 + (20 - 6) / 2.0);
  EXPECT_DOUBLE_EQ(seven->y, (110 - 3) - (20 - 15) / 2.0);
}

TEST(SummaryHeader, ConditionTextsFillRowsAndTheClosingRuleFollowsThem) {
  const struct {
    const char* name;
    std::vector<const char*> on;
    std::vector<std::tuple<const char*, double, double>> texts;  // prefix, x, baseline
    std::vector<double> rules;
    qint64 result;
  } cases[] = {
      {"none", {}, {}, {115}, 135},
      {"sum and first fixed number, row left open",
       {"SS01_SOMMA_MIN_MAX", "SS01_FISSA1"},
       {{"Somma: 100 - 200", 10, 130}, {"Fissa 1: 33", 190, 130}},
       {115, 135},
       155},
      {"three grid texts close the row",
       {"SS01_SOMMA_MIN_MAX", "SS01_DISTANZA_MIN", "SS01_FISSA1"},
       {{"Somma: ", 10, 130}, {"Distanza Minima: 3", 190, 130}, {"Fissa 1: ", 370, 130}},
       {115, 135},
       155},
      {"a user group after an open row goes to the next row",
       {"SS01_FISSA1", "SS01_GRUPPO1"},
       {{"Fissa 1: 33", 10, 130}, {"Gruppo 1 [1,2,3]: 1 - 2", 10, 145}},
       {115, 150},
       170},
      {"groups of numbers",
       {"SS01_GRP_01_15", "SS01_GRP_46_90", "SS01_GEMELLI"},
       {{"Gruppo (01-15): 0 - 2", 10, 130}, {"Gruppo (46-90): 1 - 4", 190, 130}, {"Gemelli: 0 - 1", 370, 130}},
       {115, 135},
       155},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantMap r = BaseRecord();
    r["SS01_SOMMA_MIN_VAL"] = qint64(100);
    r["SS01_SOMMA_MAX_VAL"] = qint64(200);
    r["SS01_DISTANZA_MIN_VAL"] = qint64(3);
    r["SS01_FISSA1_NUM"] = qint64(33);
    r["SS01_GRUPPO1_NUMS"] = QString(" 1,2,3 ");
    r["SS01_GRUPPO1_MIN"] = qint64(1);
    r["SS01_GRUPPO1_MAX"] = qint64(2);
    r["SS01_GRP_01_15_MIN"] = qint64(0);
    r["SS01_GRP_01_15_MAX"] = qint64(2);
    r["SS01_GRP_46_90_MIN"] = qint64(1);
    r["SS01_GRP_46_90_MAX"] = qint64(4);
    r["SS01_GEMELLI_MIN"] = qint64(0);
    r["SS01_GEMELLI_MAX"] = qint64(1);
    for (const char* k : c.on) On(r, k);
    PrintRecorder rec(560, 800);
    EXPECT_EQ(mStampa::StampaProspettoSuA4_Testata(rec, r, kGreen, 1), c.result);
    EXPECT_EQ(Rules(rec), c.rules);
    // Condition texts are every text below the first rule.
    int count = 0;
    for (const DrawOp& op : rec.Of(DrawOp::Kind::Text))
      if (op.y > 115) ++count;
    EXPECT_EQ(count, static_cast<int>(c.texts.size()));
    for (const auto& [prefix, x, y] : c.texts) {
      const DrawOp* op = rec.Text(QString::fromUtf8(prefix));
      ASSERT_NE(op, nullptr) << prefix;
      EXPECT_DOUBLE_EQ(op->x, x) << prefix;
      EXPECT_DOUBLE_EQ(op->y, y) << prefix;
      EXPECT_EQ(op->color, QColor(0, 0, 0));
    }
  }
}

TEST(SummaryHeader, GridTextsPerRowFollowTheWidth) {
  const struct {
    int width;
    std::vector<double> firstRow;
  } cases[] = {{370, {10, 190}}, {549, {10, 190}},      {550, {10, 190, 370}},
               {729, {10, 190, 370}}, {730, {10, 190, 370, 550}}, {909, {10, 190, 370, 550}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    QVariantMap r = BaseRecord();
    for (const char* k : {"SS01_GRP_01_15", "SS01_GRP_16_30", "SS01_GRP_31_45", "SS01_GRP_46_60", "SS01_GRP_61_75"})
      On(r, k);
    PrintRecorder rec(c.width, 800);
    mStampa::StampaProspettoSuA4_Testata(rec, r, kGreen, 1);
    std::vector<double> xs;
    for (const DrawOp& op : rec.Of(DrawOp::Kind::Text))
      if (op.y == 130) xs.push_back(op.x);
    EXPECT_EQ(xs, c.firstRow);
  }
}

TEST(SummaryHeader, EvenOddSplitsAndSwitchesThatAreNotOne) {
  const struct {
    std::vector<std::pair<const char*, QVariant>> set;
    const char* expected;  // nullptr: no even/odd text
  } cases[] = {
      {{{"SS01_PARI_DISP", qint64(1)}, {"SS01_PARI_DISP_06", qint64(1)}, {"SS01_PARI_DISP_33", qint64(1)}},
       "Pari/Disp.: 06,33"},
      {{{"SS01_PARI_DISP", qint64(1)}}, "Pari/Disp.:"},
      {{{"SS01_PARI_DISP", qint64(1)}, {"SS01_PARI_DISP_60", QString("1")}, {"SS01_PARI_DISP_15", qint64(2)}},
       "Pari/Disp.: 60"},
      {{{"SS01_PARI_DISP", qint64(0)}, {"SS01_PARI_DISP_06", qint64(1)}}, nullptr},
      {{{"SS01_PARI_DISP", qint64(-1)}}, nullptr},
      {{{"SS01_PARI_DISP", qint64(2)}}, nullptr},
      {{{"SS01_PARI_DISP", QVariant()}}, nullptr},
  };
  for (const auto& c : cases) {
    QVariantMap r = BaseRecord();
    for (const auto& [k, v] : c.set) r[k] = v;
    PrintRecorder rec(560, 800);
    mStampa::StampaProspettoSuA4_Testata(rec, r, kGreen, 1);
    const DrawOp* op = rec.Text("Pari/Disp.");
    if (!c.expected) {
      EXPECT_EQ(op, nullptr);
    } else {
      ASSERT_NE(op, nullptr) << c.expected;
      EXPECT_EQ(op->text, QString::fromUtf8(c.expected));
    }
  }
}

TEST(SummaryBody, BoxesFillColumnsThenPagesAndEveryPageHasItsHeader) {
  const QVariantMap r = RecordWithBodyAt260();
  {
    PrintRecorder probe(560, 800);
    ASSERT_EQ(mStampa::InizioCorpoProspetto(probe, r), 260);
    EXPECT_TRUE(probe.ops.empty());  // measuring draws nothing
  }
  const struct {
    int columns;
    int pages;
  } cases[] = {{1, 1}, {135, 1}, {136, 2}, {270, 2}, {271, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    PrintRecorder rec(560, 800);
    mStampa::DisegnaProspetto(rec, r, kGreen, Columns(c.columns));
    EXPECT_EQ(rec.pages, c.pages);
    const auto pages = Boxes(rec);
    size_t total = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
      total += pages[p].size();
      ASSERT_FALSE(pages[p].empty());
      EXPECT_EQ(pages[p].front(), std::make_pair(10.0, 260.0));
      const DrawOp* page = rec.Text("Pagina: ", static_cast<int>(p + 1));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->text, "Pagina: " + QString::number(p + 1));
    }
    EXPECT_EQ(total, static_cast<size_t>(c.columns));
  }
  // A full page: five columns of boxes at 10, 122, 234, 346 and 458, each of
  // 27 boxes with bottoms 260 to 780.
  PrintRecorder rec(560, 800);
  mStampa::DisegnaProspetto(rec, r, kGreen, Columns(136));
  const auto pages = Boxes(rec);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 135u);
  for (size_t i = 0; i < 135; ++i)
    EXPECT_EQ(pages[0][i], std::make_pair(10.0 + 112 * static_cast<double>(i / 27), 260.0 + 20 * (i % 27))) << i;
  EXPECT_EQ(pages[1], (std::vector<std::pair<double, double>>{{10, 260}}));
}

TEST(SummaryBody, NumbersAreCentredInTheirCellsAsStored) {
  PrintRecorder rec(560, 800);
  ClsColonna col;
  col.Num1 = 5;
  col.Num2 = 12;
  col.Num3 = 33;
  col.Num4 = 47;
  col.Num5 = 80;
  col.Num6 = 90;
  const QVariantMap r = BaseRecord();
  mStampa::DisegnaProspetto(rec, r, kGreen, {col});
  // Box at (10, 135): outline, five separators from y - 1 up to y - 16.
  const auto boxes = Boxes(rec);
  ASSERT_EQ(boxes[0], (std::vector<std::pair<double, double>>{{10, 135}}));
  std::vector<double> separators;
  for (const DrawOp& op : rec.Of(DrawOp::Kind::Line))
    if (op.x == op.w && op.y == 134 && op.h == 119) separators.push_back(op.x);
  EXPECT_EQ(separators, (std::vector<double>{26, 42, 58, 74, 90}));
  const std::vector<DrawOp> textOps = rec.Of(DrawOp::Kind::Text);
  std::vector<const DrawOp*> texts;
  for (const DrawOp& op : textOps)
    if (op.textSize == 9) texts.push_back(&op);
  ASSERT_EQ(texts.size(), 6u);
  const char* expected[] = {"5", "12", "33", "47", "80", "90"};
  for (size_t j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(texts[j]->text, expected[j]);
    const double w = 4.5 * texts[j]->text.size();  // 0.5 x 9 a character
    EXPECT_DOUBLE_EQ(texts[j]->x, 10 + 16.0 * static_cast<double>(j) + (16 - w) / 2);
    EXPECT_DOUBLE_EQ(texts[j]->y, (135 - 2) - (16 - 12) / 2.0);
    EXPECT_EQ(texts[j]->color, QColor(0, 0, 0));
  }
}

// The pages a summary will make, said before it is drawn (the question of a
// large print), are the pages it makes: full pages, a last page exactly
// full, a header that fills the page, narrow and wide sheets.
TEST(SummaryBody, PagesCountedBeforeDrawingAreThePagesDrawn) {
  const QVariantMap r = RecordWithBodyAt260();
  const struct {
    int width, height, columns;
  } cases[] = {{560, 800, 1},   {560, 800, 135}, {560, 800, 136}, {560, 800, 270}, {560, 800, 271},
               {560, 261, 10},  {560, 260, 7},   {560, 100, 3},   {107, 800, 28},  {106, 800, 28},
               {538, 785, 300}, {812, 535, 999}, {2000, 3000, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.columns << " columns");
    PrintRecorder rec(c.width, c.height);
    mStampa::DisegnaProspetto(rec, r, kGreen, Columns(c.columns));
    EXPECT_EQ(mStampa::PagineProspetto(rec, mStampa::InizioCorpoProspetto(rec, r), c.columns), rec.pages);
  }
}

// A page where not even one box fits under the header, or one too narrow for
// a box, is refused before anything is drawn.
TEST(SummaryBody, RoomForOneBoxUnderTheHeader) {
  const QVariantMap r = RecordWithBodyAt260();
  const struct {
    int width, height;
    bool fits;
  } cases[] = {{560, 261, true}, {560, 260, false}, {560, 100, false}, {107, 800, true}, {106, 800, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    PrintRecorder rec(c.width, c.height);
    const qint64 top = mStampa::InizioCorpoProspetto(rec, r);
    EXPECT_EQ(mStampa::ProspettoCiSta(rec, top), c.fits);
  }
}

using SummaryJobTest = UserDbTest;

namespace {

// Saves a system of `count` columns and gives its row as the saved-systems
// page hands it over.
QVariantMap SaveSystem(int count, const QString& name) {
  SS01_SISTEMI s;
  s.SS01_NOME = name;
  s.SS01_DATA = QDate(2024, 5, 17);
  s.SS01_TOT_NUMERI = 12;
  s.SS01_NUMERI = "3,8,15,22,31,40,47,56,63,71,84,90";
  s.SS01_GARANZIA_DEL = 4;
  s.SS01_GARANZIA_CON = 6;
  s.SS01_TOT_COLONNE = count;
  s.SS01_SOMMA_MIN_MAX = 1;
  s.SS01_SOMMA_MIN_VAL = 120;
  s.SS01_SOMMA_MAX_VAL = 360;
  s.SS01_PARI_DISP = 1;
  s.SS01_PARI_DISP_24 = 1;
  s.SS01_PARI_DISP_33 = 1;
  s.SS01_PARI_DISP_42 = 1;
  s.SS01_FISSA1 = 1;
  s.SS01_FISSA1_NUM = 22;
  s.SS01_GRUPPO1 = 1;
  s.SS01_GRUPPO1_NUMS = "3,8,15,22";
  s.SS01_GRUPPO1_MIN = 1;
  s.SS01_GRUPPO1_MAX = 3;
  std::vector<ClsColonna> cols = Columns(count);
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, cols);
  EXPECT_TRUE(e.ok) << qPrintable(e.messaggio);
  auto rs = userDB::GetRs_SS01(0);
  EXPECT_TRUE(rs.has_value());
  QVariantMap row;
  if (!rs) return row;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    if (rs->Field(r, "SS01_ID").IntegerValue() != e.id) continue;
    for (int c = 0; c < rs->FieldCount(); ++c) row[rs->ColumnName(c)] = rs->Field(r, c).Value();
  }
  return row;
}

}  // namespace

TEST_F(SummaryJobTest, ASystemWithoutColumnsIsToldAndNothingIsPrinted) {
  QVariantMap row = SaveSystem(3, "Con colonne");
  Exec("delete from SS02_COLONNE");
  RecordingBackend backend(538, 785);
  guitest::DialogCapture dialogs;
  mStampa::StampaProspettoSuA4(row, kGreen);
  ASSERT_TRUE(ProspettoControllato());
  row.remove("SS01_ID");
  mStampa::StampaProspettoSuA4(row, kGreen);
  ASSERT_TRUE(ProspettoControllato());
  EXPECT_TRUE(backend.jobs.empty());
  EXPECT_EQ(dialogs.Messages(),
            QStringList({"Il sistema non ha colonne da stampare.", "Il sistema non ha colonne da stampare."}));
}

TEST_F(SummaryJobTest, APageTooSmallIsToldAndNothingIsDrawn) {
  const QVariantMap row = SaveSystem(3, "Piccolo");
  RecordingBackend backend(300, 150);
  guitest::DialogCapture dialogs;
  mStampa::StampaProspettoSuA4(row, kGreen);
  ASSERT_TRUE(ProspettoControllato());
  ASSERT_EQ(backend.recorders.size(), 1u);
  EXPECT_TRUE(backend.recorders[0]->ops.empty());
  EXPECT_EQ(dialogs.Messages(), QStringList{"La pagina scelta è troppo piccola per il prospetto."});
}

TEST_F(SummaryJobTest, CancelledDialogsPrintNothingAndSayNothing) {
  const QVariantMap row = SaveSystem(3, "Annullato");
  RecordingBackend backend(538, 785);
  backend.cancel = true;
  guitest::DialogCapture dialogs;
  QWidget owner;
  mStampa::wVirtualPrint() = &owner;
  mStampa::StampaProspettoSuA4(row, kGreen);
  ASSERT_TRUE(ProspettoControllato());
  ASSERT_EQ(backend.jobs.size(), 1u);
  EXPECT_EQ(backend.jobs[0].proprietarioImpostaPagina, &owner);
  EXPECT_EQ(backend.jobs[0].proprietarioStampa, &owner);
  EXPECT_FALSE(backend.jobs[0].paginaIntera);
  EXPECT_TRUE(backend.jobs[0].carta.isEquivalentTo(QPageSize(QPageSize::A4)));
  EXPECT_TRUE(dialogs.shown.isEmpty());
  mStampa::wVirtualPrint() = nullptr;
}

// The stored system, read back as the saved-systems page hands it over,
// prints every one of its columns in order under a header with its data.
TEST_F(SummaryJobTest, AStoredSystemPrintsAllItsColumnsOnA4AndAsPdf) {
  const QVariantMap row = SaveSystem(300, "Sistema 12 numeri garanzia 4");
  {
    RecordingBackend backend(538, 785);
    guitest::DialogCapture dialogs;
    mStampa::StampaProspettoSuA4(row, kGreen);
    ASSERT_TRUE(FineStampa());
    ASSERT_EQ(backend.recorders.size(), 1u);
    const PrintRecorder& rec = *backend.recorders[0];
    EXPECT_EQ(rec.pages, 3);
    size_t boxes = 0;
    for (const auto& p : Boxes(rec)) boxes += p.size();
    EXPECT_EQ(boxes, 300u);
    ASSERT_NE(rec.Text("Data: "), nullptr);
    EXPECT_EQ(rec.Text("Data: ")->text, "Data: 17/05/2024");
    ASSERT_NE(rec.Text("Nome sistema: "), nullptr);
    EXPECT_EQ(rec.Text("Nome sistema: ")->text, "Nome sistema: Sistema 12 numeri garanzia 4");
    ASSERT_NE(rec.Text("Pari/Disp.: "), nullptr);
    EXPECT_EQ(rec.Text("Pari/Disp.: ")->text, "Pari/Disp.: 24,33,42");
    ASSERT_NE(rec.Text("Gruppo 1 ["), nullptr);
    EXPECT_EQ(rec.Text("Gruppo 1 [")->text, "Gruppo 1 [3,8,15,22]: 1 - 3");
    // The first number of each column, in column order, on the boxes.
    std::vector<QString> numbers;
    for (const DrawOp& op : rec.Of(DrawOp::Kind::Text))
      if (op.textSize == 9) numbers.push_back(op.text);
    ASSERT_EQ(numbers.size(), 6u * 300u);
    std::vector<QString> firsts;
    for (size_t i = 0; i < numbers.size(); i += 6) firsts.push_back(numbers[i]);
    ASSERT_EQ(firsts.size(), 300u);
    for (int c = 1; c <= 300; ++c) EXPECT_EQ(firsts[static_cast<size_t>(c - 1)], QString::number(c % 90 + 1));
    EXPECT_TRUE(dialogs.shown.isEmpty());
  }

  // The same job as a PDF of A4 with 10 mm margins.
  const QString path = guitest::ArtifactPath("printing", "prospetto_a4.pdf");
  const mStampa::PrintBackend previous = mStampa::SetPrintBackend([&path](const mStampa::PrintJob& job) {
    return PainterSurface::ForPdf(path, job.carta, job.paginaIntera);
  });
  mStampa::StampaProspettoSuA4(row, kGreen);
  ASSERT_TRUE(FineStampa());
  mStampa::SetPrintBackend(previous);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page\r"), 3);
}
