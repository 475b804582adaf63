// The chronology boards of frequencies and of delays: the colour ramp, where
// each number sits, what each window ranks and writes in its cells, neutral
// cells where the ranking has no entry, Esc, and the boards on the real archive.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <numeric>
#include <vector>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "SingleWindow.h"
#include "StatsChronoTestUtil.h"
#include "stats/StatsChronoFrame.h"
#include "stats/wStatsCronomiaFreq.h"
#include "stats/wStatsCronomiaRit.h"

namespace {

using chronotest::Grab;
using chronotest::Px;
using chronotest::ScratchArchive;

QRgb Rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

// Dark enough to be part of a text in #222222 over a cell of the ramp (whose
// red and green add up to 255).
bool Ink(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 190; }

// Rightmost column (relative to the cell) holding text ink in the cell's lower
// band, where the small text is drawn; -1 when there is none.
int RightmostInkInLowerBand(const QImage& board, qint64 n) {
  const QRect c = cronomia::RettangoloCella(n);
  int right = -1;
  for (int y = c.y() + 27; y <= c.y() + 37; ++y)
    for (int x = c.x() + 1; x <= c.x() + 38; ++x)
      if (Ink(Px(board, x, y))) right = std::max(right, x - c.x());
  return right;
}

// The fill colour of a number's cell, read inside its top-left corner (clear of
// the outline and of both texts).
QRgb CellFill(const QImage& board, qint64 n) {
  const QRect c = cronomia::RettangoloCella(n);
  return Px(board, c.x() + 2, c.y() + 2);
}

TEST(CronomiaRamp, ColourFollowsTheRankingPositionAndStopsAtRedFrom85) {
  const struct {
    qint64 position;
    QRgb colour;
  } cases[] = {{1, 0x03FC00},  {10, 0x1EE100}, {42, 0x7E8100}, {43, 0x817E00}, {84, 0xFC0300},
               {85, 0xFF0000}, {86, 0xFF0000}, {89, 0xFF0000}, {90, 0xFF0000}};
  for (const auto& c : cases) {
    EXPECT_EQ(Rgb(cronomia::ColoreCella(c.position)), c.colour) << "position " << c.position;
  }
  // Neighbouring positions always differ by 3 red levels below the cap.
  for (qint64 p = 1; p < 85; ++p) EXPECT_EQ(cronomia::LivelloRosso(p + 1) - cronomia::LivelloRosso(p), 3);
}

TEST(CronomiaBoard, NumbersFillTheRowsFromTheTopLeft) {
  const struct {
    qint64 n;
    QRect cell;
  } cases[] = {{1, {0, 0, 40, 40}},      {10, {360, 0, 40, 40}}, {11, {0, 40, 40, 40}},
               {45, {160, 160, 40, 40}}, {81, {0, 320, 40, 40}}, {90, {360, 320, 40, 40}}};
  for (const auto& c : cases) EXPECT_EQ(cronomia::RettangoloCella(c.n), c.cell) << "number " << c.n;
}

// Times drawn chosen so that the ranking mixes the numbers up; 8 ties with 7.
qint64 FixtureCount(qint64 n) { return n == 8 ? (7 * 37) % 91 : (n * 37) % 91; }

TEST(CronomiaFreq, EachCellTakesTheColourOfItsFrequencyRankAndShowsItsCount) {
  ScratchArchive archive;
  ASSERT_TRUE(archive.Ok());
  for (qint64 n = 1; n <= 90; ++n) ASSERT_TRUE(archive.SetNumber(n, FixtureCount(n)));

  // The ranking worked out here: most drawn first, ties by the number.
  std::vector<qint64> order(90);
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](qint64 a, qint64 b) { return FixtureCount(a) > FixtureCount(b); });

  wStatsCronomiaFreq w;
  ASSERT_EQ(w.dicPos.size(), 90);
  ASSERT_EQ(w.dicNumeri.size(), 90);
  const QImage board = Grab(w.picNumeri);
  ASSERT_EQ(board.size(), QSize(400, 360));
  for (qint64 rank = 1; rank <= 90; ++rank) {
    const qint64 n = order[static_cast<size_t>(rank - 1)];
    const QString key = QString::number(n);
    EXPECT_EQ(w.dicPos.value(key), rank) << "number " << n;
    EXPECT_EQ(w.dicNumeri.value(key), FixtureCount(n)) << "number " << n;
    EXPECT_EQ(CellFill(board, n), Rgb(cronomia::ColoreCella(rank))) << "number " << n;
    const QRect c = cronomia::RettangoloCella(n);
    EXPECT_EQ(Px(board, c.x(), c.y() + 20), 0xCCCCCCu) << "outline of " << n;
  }
  // Equal counts still take consecutive positions, so their colours differ.
  EXPECT_EQ(w.dicPos.value("8"), w.dicPos.value("7") + 1);
  EXPECT_NE(CellFill(board, 7), CellFill(board, 8));

  // The count ends 4 pixels inside the cell's right side, whatever its digits.
  for (qint64 n : {qint64(1), qint64(13), qint64(90)}) {
    const int right = RightmostInkInLowerBand(board, n);
    EXPECT_GE(right, 31) << "number " << n;
    EXPECT_LE(right, 35) << "number " << n;
  }
  guitest::SaveArtifact(&w, "stats", "cronomia_frequenze_fixture.png");
}

TEST(CronomiaRit, CellsShowTheLastOutputDateAndTheDelayRankColour) {
  ScratchArchive archive;
  ASSERT_TRUE(archive.Ok());
  const std::vector<qint64> newest = {5, 18, 33, 60, 71, 88};  // the newest draw
  for (qint64 n = 1; n <= 90; ++n) {
    QString last = QDate(2001, 1, 1).addDays(10 * ((n * 37) % 91)).toString(Qt::ISODate);
    if (n == 3) last.clear();  // never drawn
    if (n == 47) last = "2019-03-05";
    if (std::find(newest.begin(), newest.end(), n) != newest.end()) last = "2024-05-04";
    ASSERT_TRUE(archive.SetNumber(n, 10, last));
  }

  wStatsCronomiaRit w;
  ASSERT_EQ(w.dicPos.size(), 90);
  const QImage board = Grab(w.picNumeri);

  EXPECT_EQ(w.dicNumeri.value("47"), "05/03/19");
  // A number never drawn comes first: green, and no date in its cell.
  EXPECT_EQ(w.dicPos.value("3"), 1);
  EXPECT_EQ(w.dicNumeri.value("3"), "");
  EXPECT_EQ(CellFill(board, 3), 0x03FC00u);
  EXPECT_EQ(RightmostInkInLowerBand(board, 3), -1);
  // The newest draw's six numbers share the newest date: positions 85 to 90, all red.
  for (qint64 n : newest) {
    EXPECT_GE(w.dicPos.value(QString::number(n)), 85) << "number " << n;
    EXPECT_EQ(CellFill(board, n), 0xFF0000u) << "number " << n;
    EXPECT_EQ(w.dicNumeri.value(QString::number(n)), "04/05/24");
  }
  // The date ends 2 pixels inside the cell's right side.
  for (qint64 n : {qint64(47), qint64(60)}) {
    const int right = RightmostInkInLowerBand(board, n);
    EXPECT_GE(right, 34) << "number " << n;
    EXPECT_LE(right, 37) << "number " << n;
  }
  guitest::SaveArtifact(&w, "stats", "cronomia_ritardi_fixture.png");
}

// A ranking with holes must not paint a made-up position: the literal reading
// of a missing entry is position 0, pure green, the look of the top-ranked number.
template <class Window>
void ExpectNeutralWhereEntriesAreMissing(const char* which) {
  SCOPED_TRACE(which);
  {
    ScratchArchive archive;
    ASSERT_TRUE(archive.Ok());
    for (qint64 n = 1; n <= 90; ++n) {
      if (n == 5 || n == 90) continue;
      ASSERT_TRUE(archive.SetNumber(n, 100 - n, "2020-01-01"));
    }
    Window w;
    EXPECT_EQ(w.dicPos.size(), 88);
    EXPECT_FALSE(w.lblNonLetto->isVisibleTo(&w)) << "read, with holes";
    const QImage board = Grab(w.picNumeri);
    EXPECT_EQ(CellFill(board, 5), Rgb(cronomia::kColoreSenzaDati));
    EXPECT_EQ(CellFill(board, 90), Rgb(cronomia::kColoreSenzaDati));
    EXPECT_EQ(RightmostInkInLowerBand(board, 5), -1) << "no second text without data";
    EXPECT_EQ(CellFill(board, 1), 0x03FC00u);  // the others keep their ranking colours
  }
  {
    ScratchArchive archive;  // the per-number table cannot be read
    ASSERT_TRUE(archive.Ok());
    ASSERT_TRUE(archive.Exec("drop table ST03_NUMBERS"));
    Window w;
    EXPECT_TRUE(w.dicPos.isEmpty());
    EXPECT_TRUE(w.dicNumeri.isEmpty());
    // Said over the board; under the note no cell shows a position.
    EXPECT_TRUE(w.lblNonLetto->isVisibleTo(&w));
    EXPECT_EQ(w.lblNonLetto->text(), "Classifica non letta: l'archivio non si può leggere.");
    guitest::SaveArtifact(w.picNumeri, "stats", QString("cronomia_%1_non_letta.png").arg(which));
    w.lblNonLetto->hide();
    const QImage board = Grab(w.picNumeri);
    for (qint64 n = 1; n <= 90; ++n) EXPECT_EQ(CellFill(board, n), Rgb(cronomia::kColoreSenzaDati)) << "number " << n;
    guitest::SaveArtifact(w.picNumeri, "stats", QString("cronomia_%1_senza_dati.png").arg(which));
  }
}

TEST(CronomiaBoards, NumbersWithoutARankingEntryPaintNeutral) {
  ExpectNeutralWhereEntriesAreMissing<wStatsCronomiaFreq>("frequenze");
  ExpectNeutralWhereEntriesAreMissing<wStatsCronomiaRit>("ritardi");
}

TEST(CronomiaBoards, EscClosesTheWindowThroughChiudiEvenWhileItIsDisabled) {
  ScratchArchive archive;
  auto* w = new wStatsCronomiaRit();
  w->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<wStatsCronomiaRit> alive(w);
  int chiudi = 0;
  QObject::connect(w->cmdClose, &CustButton::Action, [&] { ++chiudi; });
  w->show();
  w->cmdClose->setEnabled(false);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &esc);
  EXPECT_EQ(chiudi, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull()) << "the window is closed and gone";
}

TEST(CronomiaBoards, FrameAndBoardStandWhereTheFormPutsThem) {
  ScratchArchive archive;
  wStatsCronomiaFreq f;
  wStatsCronomiaRit r;
  for (StatsCronomiaBoard* w : {static_cast<StatsCronomiaBoard*>(&f), static_cast<StatsCronomiaBoard*>(&r)}) {
    EXPECT_EQ(w->size(), QSize(600, 600));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->picNumeri->geometry(), QRect(100, 155, 400, 360));
    EXPECT_EQ(w->cmdClose->geometry(), QRect(20, 548, 200, 32));
    EXPECT_EQ(w->cmdClose->Caption(), "Chiudi");
    EXPECT_EQ(w->cmdGuida->geometry(), QRect(490, 10, 100, 32));
    EXPECT_EQ(w->lblTitle->geometry(), QRect(20, 20, 350, 40));
    EXPECT_EQ(w->pushChiudi->geometry(), QRect(-150, -100, 80, 22));
  }
  EXPECT_EQ(f.windowTitle(), "Cronomia Frequenze");
  EXPECT_EQ(f.lblTitle->text(), "Tavola Cromatica Frequenze");
  EXPECT_EQ(r.windowTitle(), "Cronomia Ritardi");
  EXPECT_EQ(r.lblTitle->text(), "Tavola Cromatica Ritardi");
}

// The real archive: every number ranked once; the newest draw's numbers red.
TEST(CronomiaBoards, RealArchive) {
  guitest::StartProgram();
  {
    wStatsCronomiaFreq w;
    w.show();
    ASSERT_EQ(w.dicPos.size(), 90);
    std::vector<qint64> positions;
    for (qint64 p : w.dicPos) positions.push_back(p);
    std::sort(positions.begin(), positions.end());
    for (qint64 k = 1; k <= 90; ++k) EXPECT_EQ(positions[static_cast<size_t>(k - 1)], k);
    guitest::SaveArtifact(&w, "stats", "cronomia_frequenze.png");
  }
  {
    auto rs = mDB::GetRs_ESXX(1);
    ASSERT_TRUE(rs.has_value());
    wStatsCronomiaRit w;
    w.show();
    ASSERT_EQ(w.dicPos.size(), 90);
    const QImage board = Grab(w.picNumeri);
    const QString date = mDB::ItalianShortDate(rs->Field("ES01_DATA"));
    for (int k = 1; k <= 6; ++k) {
      const qint64 n = rs->Field(QString("ES01_NUM%1").arg(k)).IntegerValue();
      EXPECT_EQ(CellFill(board, n), 0xFF0000u) << "number " << n;
      EXPECT_EQ(w.dicNumeri.value(QString::number(n)), date);
    }
    guitest::SaveArtifact(&w, "stats", "cronomia_ritardi.png");
  }
}

}  // namespace
