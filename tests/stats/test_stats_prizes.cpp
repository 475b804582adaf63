// The average prizes: averages that leave out the draws without winners, the
// Italian currency text, the row order, an empty and an unreadable prize table,
// the box's properties, and the window on the real archive.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QRegularExpression>
#include <array>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "StatsChronoTestUtil.h"
#include "stats/StatsChronoFrame.h"
#include "stats/contImpMediVinc.h"
#include "stats/wStatsImpMediVinc.h"

namespace {

using chronotest::Grab;
using chronotest::Px;
using chronotest::ScratchArchive;

// The six value labels from the top row down.
std::array<QLabel*, 6> ValuesTopDown(const contImpMediVinc& box) {
  // Here 5+1 comes before 6, unlike the order StorePrizes takes, so the two arrays must not be
  // matched by index.
  return {box.lblInfoMed2, box.lblInfoMed3, box.lblInfoMed4, box.lblInfoMed5, box.lblInfoMed5p, box.lblInfoMed6};
}

// Stores one prize row per entry; quote in the order 2, 3, 4, 5, 6, 5+1.
bool StorePrizes(const std::vector<std::array<double, 6>>& draws) {
  // Draws are numbered from 1 and dated a day apart from 2 January 2020. The first failed insert
  // stops the loop, and the rows before it stay stored.
  qint64 concorso = 0;
  for (const auto& q : draws) {
    mDB::Montepremi premi;
    for (size_t k = 0; k < 6; ++k) premi.Quota[k] = q[k];
    ++concorso;
    if (!mDB::Insert_ES02(2020, concorso, QDate(2020, 1, 1).addDays(concorso), premi)) return false;
  }
  return true;
}

// Zeros count as no winners and leave the divisor too: quota 2 is (100 + 200) / 2 = 150, not 300 /
// 3, and 5+1 is (3 + 4) / 2 = 3.50. Quota 6 has nothing but zeros and reads 0,00 €.
TEST(ImpMediVinc, AveragesLeaveOutDrawsWithoutWinnersAndReadAsItalianEuros) {
  ScratchArchive archive;
  ASSERT_TRUE(archive.Ok());
  //                 2      3        4     5       6  5+1
  ASSERT_TRUE(
      StorePrizes({{0, 1000000, 10.5, 1234.5, 0, 3}, {100, 1000000, 0, 1234.5, 0, 4}, {200, 0, 0, 1234.5, 0, 0}}));
  // The labels are checked without showing the window, so the prizes have to be stored before it
  // is constructed.
  wStatsImpMediVinc w;
  const contImpMediVinc& box = *w.cntRiep;
  // Rows run from the top down; caption is the index into the box's lbl array, 11 to 16.
  const struct {
    int caption;
    const char* captionText;
    const char* value;
  } rows[6] = {{11, "Media Quota 2:", "150,00 €"}, {12, "Media Quota 3:", "1.000.000,00 €"},
               {13, "Media Quota 4:", "10,50 €"},  {14, "Media Quota 5:", "1.234,50 €"},
               {15, "Media Quota 5+1:", "3,50 €"}, {16, "Media Quota 6:", "0,00 €"}};
  const auto values = ValuesTopDown(box);
  for (int i = 0; i < 6; ++i) {
    QLabel* caption = box.lbl[static_cast<size_t>(rows[i].caption)];
    SCOPED_TRACE(rows[i].captionText);
    EXPECT_EQ(caption->text(), QString::fromUtf8(rows[i].captionText));
    EXPECT_EQ(values[static_cast<size_t>(i)]->text(), QString::fromUtf8(rows[i].value));
    // Caption and value share the row; rows go down 34 pixels at a time.
    EXPECT_EQ(caption->geometry(), QRect(5, 5 + 34 * i, 110, 22));
    EXPECT_EQ(values[static_cast<size_t>(i)]->geometry(), QRect(135, 5 + 34 * i, 130, 22));
  }
  guitest::SaveArtifact(&w, "stats", "importi_medi_fixture.png");
}

// The euro sign tells the two cases apart: a query that finds no rows still writes a formatted
// zero, while a failed one leaves the bare 0,00. Each case has its own block, so the first window
// and archive are gone before the second archive is set up.
TEST(ImpMediVinc, EmptyPrizeTableShowsZeroEurosAndAnUnreadableOneKeepsTheInitialText) {
  {
    ScratchArchive archive;
    ASSERT_TRUE(archive.Ok());
    wStatsImpMediVinc w;
    for (QLabel* l : ValuesTopDown(*w.cntRiep))
      EXPECT_EQ(l->text(), QString::fromUtf8("0,00 €")) << l->objectName().toStdString();
  }
  {
    ScratchArchive archive;
    ASSERT_TRUE(archive.Ok());
    // The table must go before the window is built, or the labels would already hold formatted
    // values.
    ASSERT_TRUE(archive.Exec("drop table ES02_MONTEPREMI"));
    wStatsImpMediVinc w;
    for (QLabel* l : ValuesTopDown(*w.cntRiep)) EXPECT_EQ(l->text(), "0,00") << l->objectName().toStdString();
  }
}

// The box's properties and its controls start out different: ColorText reads D7A700 while the
// labels are painted in 191919, and the rectangle is white with a black border. Once the setters
// run, the labels and the painted pixels must follow.
TEST(ImpMediVincBox, DefaultsStayOffTheControlsUntilASetterRuns) {
  contImpMediVinc box;
  EXPECT_EQ(box.ColorBack(), QColor(0xFF, 0xFB, 0xEC));
  EXPECT_EQ(box.ColorBorder(), QColor(0xFD, 0xC3, 0x00));
  EXPECT_EQ(box.BorderWith(), 1);
  EXPECT_EQ(box.ColorText(), QColor(0xD7, 0xA7, 0x00));
  EXPECT_EQ(box.rctMedie->FillColor(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(box.rctMedie->BorderColorTopLeft(), QColor(0, 0, 0));
  EXPECT_EQ(box.lblInfoMed6->palette().color(QPalette::WindowText), QColor(0x19, 0x19, 0x19));

  const QColor text(0x12, 0x34, 0x56), border(0xAB, 0x00, 0xCD), fill(0xF0, 0xF0, 0xE0);
  box.SetColorText(text);
  box.SetColorBorder(border);
  box.SetColorBack(fill);
  box.SetBorderWith(2);
  // The captions must take the text colour as well as the values.
  for (int i = 11; i <= 16; ++i)
    EXPECT_EQ(box.lbl[static_cast<size_t>(i)]->palette().color(QPalette::WindowText), text);
  for (QLabel* l : ValuesTopDown(box)) EXPECT_EQ(l->palette().color(QPalette::WindowText), text);
  box.lblInfoMed2->hide();  // keep the labels off the sampled pixels
  const QImage img = Grab(&box);
  // The box is 270 x 202, so with a border of 2 the columns 0, 1, 268 and 269 carry the border
  // colour, as do the top and bottom rows. Column 2 is the first to show the fill.
  for (QPoint p :
       {QPoint(0, 100), QPoint(1, 100), QPoint(135, 0), QPoint(269, 100), QPoint(268, 100), QPoint(135, 201)})
    EXPECT_EQ(Px(img, p.x(), p.y()), border.rgb() & 0xFFFFFF) << p.x() << "," << p.y();
  EXPECT_EQ(Px(img, 2, 100), fill.rgb() & 0xFFFFFF);
}

TEST(ImpMediVinc, WindowLayout) {
  ScratchArchive archive;
  wStatsImpMediVinc w;
  EXPECT_EQ(w.size(), QSize(650, 300));
  EXPECT_EQ(w.windowTitle(), "Importi Medi per Vincita");
  EXPECT_EQ(w.cntRiep->geometry(), QRect(360, 62, 270, 202));
  // The window replaces the box's own default colours with white and dark grey.
  EXPECT_EQ(w.cntRiep->ColorBack(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(w.cntRiep->ColorBorder(), QColor(0x19, 0x19, 0x19));
  EXPECT_EQ(w.cntRiep->ColorText(), QColor(0x19, 0x19, 0x19));
  EXPECT_EQ(w.cmdClose->geometry(), QRect(20, 248, 200, 32));
  EXPECT_EQ(w.cmdGuida->geometry(), QRect(540, 10, 100, 32));
  EXPECT_EQ(w.lblDescr->geometry(), QRect(20, 70, 328, 164));
}

TEST(ImpMediVinc, RealArchive) {
  guitest::StartProgram();
  wStatsImpMediVinc w;
  w.show();
  // The expected 5+1 average comes straight from the archive; ifnull makes a missing quota count
  // as zero, so both are left out. The other five values are checked for their format alone.
  auto rs = mDB::DB->SQLSelect(
      "select round(avg(ES02_QUOTA_5P), 2) as M from ES02_MONTEPREMI where ifnull(ES02_QUOTA_5P, 0) <> 0");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(w.cntRiep->lblInfoMed5p->text(),
            mDB::FormatNumber(rs->Field("M").DoubleValue(), 2) + QString::fromUtf8(" €"));
  for (QLabel* l : ValuesTopDown(*w.cntRiep)) {
    // One to three digits, then groups of three after dots, then two decimals: 1.234,50 € matches.
    // The first digit cannot be 0, so an average below one euro fails.
    EXPECT_TRUE(
        QRegularExpression(QString::fromUtf8("^[1-9][0-9]{0,2}(\\.[0-9]{3})*,[0-9]{2} €$")).match(l->text()).hasMatch())
        << l->text().toStdString();
    EXPECT_NE(l->text(), QString::fromUtf8("0,00 €"));
  }
  guitest::SaveArtifact(&w, "stats", "importi_medi.png");
}

}  // namespace
