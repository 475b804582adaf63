// The graphic signature of a year's draws: where a draw and a number land, the
// colours of the marks, an empty year, the highlight band under the pointer
// (repainted without reading the archive again), the year picker, and the
// signature of the real archive.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEnterEvent>
#include <QMouseEvent>
#include <set>

#include "GuiTestSupport.h"
#include "StatsChronoTestUtil.h"
#include "stats/StatsChronoFrame.h"
#include "stats/wStatsFirmaGrafica.h"

namespace {

using chronotest::Grab;
using chronotest::Px;
using chronotest::ScratchArchive;

constexpr QRgb kWhite = 0xFFFFFF, kGrid = 0xEEEEEE, kFrame = 0x333333, kBlack = 0x000000, kRed = 0xFF0000,
               kBlue = 0x0080FF, kYellow = 0xFFFF00;

bool OnFrame(int x, int y) { return x == 0 || y == 0 || x == 479 || y == 269; }

// Every pixel of the mark of number n in the k-th draw has the colour (the
// frame, drawn last, keeps the outermost ring).
void ExpectMark(const QImage& board, qint64 k, qint64 n, QRgb colour) {
  const QRect r = firmagrafica::RettangoloSegno(k, n);
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (!OnFrame(x, y)) {
        EXPECT_EQ(Px(board, x, y), colour) << "draw " << k << " number " << n << " at " << x << "," << y;
      }
}

// The colours found in the k-th draw's column (x = 3k .. 3k + 2), frame left out.
std::set<QRgb> ColumnColours(const QImage& board, qint64 k) {
  std::set<QRgb> colours;
  for (int y = 0; y < 270; ++y)
    for (int x = int(3 * k); x < 3 * k + 3; ++x)
      if (!OnFrame(x, y)) colours.insert(Px(board, x, y));
  return colours;
}

void MoveOver(QWidget* canvas, QPoint p) {
  const QPointF local(p);
  QEnterEvent enter(local, local, canvas->mapToGlobal(local));
  QCoreApplication::sendEvent(canvas, &enter);
  QMouseEvent move(QEvent::MouseMove, local, canvas->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &move);
}

void Leave(QWidget* canvas) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(canvas, &leave);
}

void SelectYear(wStatsFirmaGrafica& w, int year) {
  const int row = w.cboAnno->findText(QString::number(year));
  ASSERT_GE(row, 0) << year;
  w.cboAnno->setCurrentIndex(row);
}

TEST(FirmaGeometry, DrawsAreColumnsFromTheSecondAndNumbersAreRows) {
  const struct {
    qint64 draw, number;
    QRect mark;
  } cases[] = {{1, 1, {3, 0, 3, 3}}, {1, 90, {3, 267, 3, 3}}, {2, 10, {6, 27, 3, 3}}, {159, 45, {477, 132, 3, 3}}};
  for (const auto& c : cases)
    EXPECT_EQ(firmagrafica::RettangoloSegno(c.draw, c.number), c.mark) << c.draw << "/" << c.number;

  const struct { qint64 x, band; } bands[] = {{0, 0}, {2, 0}, {3, 3}, {10, 9}, {479, 477}};
  for (const auto& b : bands) EXPECT_EQ(firmagrafica::InizioBanda(b.x), b.band) << "x " << b.x;
}

// A year of more draws than 3-pixel columns hold gets narrower columns; its
// last draw still lies inside the 480-pixel board, and the band is one column.
TEST(FirmaGeometry, AYearOfMoreDrawsGetsNarrowerColumnsAndKeepsEveryDraw) {
  const struct {
    qint64 draws;
    int width;
  } widths[] = {{0, 3}, {156, 3}, {159, 3}, {160, 2}, {208, 2}, {239, 2}, {240, 1}, {479, 1}};
  for (const auto& w : widths) {
    const int width = firmagrafica::LarghezzaColonna(w.draws);
    EXPECT_EQ(width, w.width) << w.draws << " draws";
    if (w.draws > 0) EXPECT_LE(firmagrafica::RettangoloSegno(w.draws, 90, width).right(), 479) << w.draws << " draws";
  }
  EXPECT_EQ(firmagrafica::RettangoloSegno(1, 1, 2), QRect(2, 0, 2, 3));
  EXPECT_EQ(firmagrafica::RettangoloSegno(208, 90, 2), QRect(416, 267, 2, 3));
  const struct { qint64 x, band; } bands[] = {{0, 0}, {1, 0}, {2, 2}, {417, 416}, {479, 478}};
  for (const auto& b : bands) EXPECT_EQ(firmagrafica::InizioBanda(b.x, 2), b.band) << "x " << b.x;
}

TEST(FirmaYearPicker, OffersTheCurrentYearDownTo1997AndStartsOnIt) {
  const QStringList anni = firmagrafica::AnniSelezionabili(2026);
  ASSERT_EQ(anni.size(), 30);
  EXPECT_EQ(anni.first(), "2026");
  EXPECT_EQ(anni.last(), "1997");

  ScratchArchive archive;
  wStatsFirmaGrafica w;
  const int year = QDate::currentDate().year();
  EXPECT_EQ(w.cboAnno->count(), year - 1997 + 1);
  EXPECT_EQ(w.cboAnno->currentIndex(), 0);
  EXPECT_EQ(w.AnnoSelezionato(), year);
  EXPECT_EQ(w.picRis->geometry(), QRect(70, 172, 480, 270));
  EXPECT_EQ(w.cboAnno->geometry(), QRect(68, 140, 70, 20));
  EXPECT_EQ(w.size(), QSize(620, 520));
  EXPECT_EQ(w.windowTitle(), "Firma Grafica Estrazioni");
}

class FirmaBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archive_.Ok());
    // Stored out of order: the board orders by draw number.
    ASSERT_TRUE(mDB::Insert_ES01(2015, 3, QDate(2015, 1, 8), 10, 20, 30, 40, 80, 89, 0, 44));
    ASSERT_TRUE(mDB::Insert_ES01(2015, 1, QDate(2015, 1, 3), 4, 15, 23, 42, 67, 90, 30, 15));
    ASSERT_TRUE(mDB::Insert_ES01(2015, 2, QDate(2015, 1, 6), 1, 2, 3, 50, 60, 70, 2, 0));
    ASSERT_TRUE(mDB::Insert_ES01(2016, 1, QDate(2016, 1, 2), 7, 8, 9, 11, 12, 13, 14, 16));
  }
  ScratchArchive archive_;
};

TEST_F(FirmaBoard, MarksLandOnTheirDrawColumnAndNumberRowInTheirColours) {
  wStatsFirmaGrafica w;
  SelectYear(w, 2015);
  const QImage board = Grab(w.picRis);
  ASSERT_EQ(board.size(), QSize(480, 270));

  EXPECT_EQ(ColumnColours(board, 0), (std::set<QRgb>{kWhite, kGrid})) << "the first column holds no draw";
  // Draw 1: its numbers black, the Jolly red, the SuperStar (also one of its numbers) blue.
  for (qint64 n : {4, 23, 42, 67, 90}) ExpectMark(board, 1, n, kBlack);
  ExpectMark(board, 1, 30, kRed);
  ExpectMark(board, 1, 15, kBlue);
  // Draw 2: a Jolly equal to a drawn number shows red; SuperStar 0 draws nothing.
  for (qint64 n : {1, 3, 50, 60, 70}) ExpectMark(board, 2, n, kBlack);
  ExpectMark(board, 2, 2, kRed);
  EXPECT_EQ(ColumnColours(board, 2).count(kBlue), 0u);
  // Draw 3: Jolly 0 draws nothing; SuperStar blue.
  for (qint64 n : {10, 20, 30, 40, 80, 89}) ExpectMark(board, 3, n, kBlack);
  ExpectMark(board, 3, 44, kBlue);
  EXPECT_EQ(ColumnColours(board, 3).count(kRed), 0u);
  EXPECT_EQ(ColumnColours(board, 4), (std::set<QRgb>{kWhite, kGrid})) << "after the last draw";
  // The grid between the marks, and the frame.
  EXPECT_EQ(Px(board, 100, 3), kGrid);
  EXPECT_EQ(Px(board, 102, 4), kGrid);
  EXPECT_EQ(Px(board, 100, 4), kWhite);
  EXPECT_EQ(Px(board, 0, 100), kFrame);
  EXPECT_EQ(Px(board, 479, 100), kFrame);
  EXPECT_EQ(Px(board, 200, 269), kFrame);
  guitest::SaveArtifact(&w, "stats", "firma_grafica_fixture.png");
}

TEST_F(FirmaBoard, AYearWithoutDrawsShowsOnlyGridAndFrame) {
  wStatsFirmaGrafica w;
  SelectYear(w, 2010);
  const QImage board = Grab(w.picRis);
  std::set<QRgb> colours;
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) colours.insert(Px(board, x, y));
  EXPECT_EQ(colours, (std::set<QRgb>{kWhite, kGrid, kFrame}));
}

TEST_F(FirmaBoard, TheBandFollowsThePointerWithoutReadingTheArchiveAgain) {
  wStatsFirmaGrafica w;
  w.show();
  SelectYear(w, 2015);
  Grab(w.picRis);  // first paint: the year's draws are read here

  {
    ScratchArchive empty;  // from now on the archive has no draw at all
    ASSERT_TRUE(empty.Ok());
    for (int x : {4, 10, 40, 10}) {
      MoveOver(w.picRis, QPoint(x, 150));
      EXPECT_TRUE(w.bOver);
      const QImage board = Grab(w.picRis);
      const int u = x - x % 3;
      EXPECT_EQ(Px(board, u, 148), kYellow) << "x " << x;
      EXPECT_EQ(Px(board, u + 2, 20), kYellow) << "x " << x;
      // The marks were kept: still painted, on top of the band.
      ExpectMark(board, 1, 42, kBlack);
      ExpectMark(board, 3, 44, kBlue);
    }
    EXPECT_EQ(w.yMouse, 150);
    Leave(w.picRis);
    EXPECT_FALSE(w.bOver);
    const QImage gone = Grab(w.picRis);
    EXPECT_EQ(Px(gone, 10, 148), kWhite) << "leaving removes the band";

    // Another year is read when chosen: here it finds nothing.
    SelectYear(w, 2016);
    EXPECT_EQ(ColumnColours(Grab(w.picRis), 1), (std::set<QRgb>{kWhite, kGrid}));
  }
  // Back on the archive with draws, choosing 2015 again reads it again.
  SelectYear(w, 2015);
  ExpectMark(Grab(w.picRis), 1, 42, kBlack);
}

// The years with more draws than 3-pixel columns: every draw is on the board,
// in its 2-pixel column, up to the year's last; the band under the pointer
// covers one such column.
TEST(FirmaRealArchive, EveryDrawOfALongYearIsOnTheBoard) {
  guitest::StartProgram();
  wStatsFirmaGrafica w;
  w.show();
  for (int year : {2023, 2024, 2025}) {
    SCOPED_TRACE(year);
    SelectYear(w, year);
    auto rs = mDB::GetRs_ESXX_Anno(year, false);
    ASSERT_TRUE(rs.has_value());
    const int draws = rs->RecordCount();
    ASSERT_GT(draws, 159);
    const int width = firmagrafica::LarghezzaColonna(draws);
    ASSERT_EQ(width, 2);
    const QImage board = Grab(w.picRis);
    for (int k = 1; k <= draws; ++k) {
      rs->SetCurrentRow(k - 1);
      for (int c = 1; c <= 6; ++c) {
        const qint64 n = rs->Field(QStringLiteral("ES01_NUM%1").arg(c)).IntegerValue();
        const qint64 ss = rs->Field("ES01_NUMSS").IntegerValue();
        const qint64 j = rs->Field("ES01_NUMJ").IntegerValue();
        const QRgb colour = ss == n ? kBlue : (j == n ? kRed : kBlack);
        const QRect r = firmagrafica::RettangoloSegno(k, n, width);
        for (int y = r.top(); y <= r.bottom(); ++y)
          for (int x = r.left(); x <= r.right(); ++x)
            if (!OnFrame(x, y)) ASSERT_EQ(Px(board, x, y), colour) << "draw " << k << " number " << n;
      }
    }
    // The columns after the last draw hold nothing.
    for (int y = 1; y < 269; ++y)
      for (int x = width * (draws + 1); x < 479; ++x) ASSERT_NE(Px(board, x, y), kBlack) << x << "," << y;

    // The band follows the pointer column by column, over the year's last draw too.
    const int last = width * draws;
    MoveOver(w.picRis, QPoint(last + 1, 100));
    const QImage banded = Grab(w.picRis);
    auto yellowIn = [&banded](int x) {
      int count = 0;
      for (int y = 1; y < 269; ++y) count += Px(banded, x, y) == kYellow;
      return count;
    };
    // The marks of the draw (up to eight cells of 3 rows) lie over the band.
    for (int x = last; x < last + width; ++x) EXPECT_GE(yellowIn(x), 268 - 8 * 3) << "x " << x;
    EXPECT_EQ(yellowIn(last - 1), 0);
    EXPECT_EQ(yellowIn(last + width), 0);
    guitest::SaveArtifact(&w, "stats", QStringLiteral("firma_grafica_%1.png").arg(year));
    Leave(w.picRis);
  }
}

TEST(FirmaRealArchive, EveryDrawOfTheYearHasItsColumn) {
  guitest::StartProgram();
  wStatsFirmaGrafica w;
  w.show();
  SelectYear(w, 2019);
  auto rs = mDB::GetRs_ESXX_Anno(2019, false);
  ASSERT_TRUE(rs.has_value());
  const int draws = rs->RecordCount();
  ASSERT_GT(draws, 100);
  ASSERT_LT(draws, 160);
  const QImage board = Grab(w.picRis);
  for (int k = 1; k <= draws; ++k) {
    rs->SetCurrentRow(k - 1);
    const qint64 n = rs->Field("ES01_NUM1").IntegerValue();
    ExpectMark(board, k, n, rs->Field("ES01_NUMSS").IntegerValue() == n ? kBlue : kBlack);
  }
  EXPECT_EQ(ColumnColours(board, draws + 1), (std::set<QRgb>{kWhite, kGrid}));
  MoveOver(w.picRis, QPoint(3 * 20 + 1, 100));
  guitest::SaveArtifact(&w, "stats", "firma_grafica.png");
  SelectYear(w, QDate::currentDate().year());
  guitest::SaveArtifact(&w, "stats", "firma_grafica_anno_corrente.png");
}

}  // namespace
