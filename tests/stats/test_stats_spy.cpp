// The spy-number window on the real archive: the draw list and its cap, the
// sympathetic grid of the selected draw, the hit marks in the draw that came
// next, the star rating and the import into the system builder; and on
// hand-made archives: fewer draws than the cap, and no draw at all.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <set>

#include "StatsArchiveFixture.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "StarsDelegate.h"
#include "TestSupport.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "stats/wStatsPronNumSpia.h"
#include "stats/wStatsSpiaGemelliAndamenti.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

const std::vector<statsfixture::Draw>& History() {
  static const auto* draws = new std::vector<statsfixture::Draw>(
      statsfixture::ReadHistoryCsv(testsupport::SourcePath("resources/superenalotto-history.csv")));
  return *draws;
}

QStringList RowText(ListGrid* l, int row) {
  QStringList out;
  for (int c = 0; c < l->ColumnCount(); ++c) out << l->Cell(row, c);
  return out;
}

// A cell of the draw list as the window paints it, in a 40 x 25 cell.
QImage CellBackground(wStatsPronNumSpia* w, int row, int column) {
  QImage img(40, 25, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter g(&img);
  w->grdEstr->PaintCell(g, img.rect(), row, column);
  return img;
}

// A hit mark is a rounded outline 6 pixels in from the cell's sides.
bool HasMark(wStatsPronNumSpia* w, int row, int column) {
  const QImage img = CellBackground(w, row, column);
  return (img.pixel(6, 12) & 0xFFFFFF) == 0xC0C0C0 && (img.pixel(33, 12) & 0xFFFFFF) == 0xC0C0C0;
}

// Every sympathetic number shown in the grid.
std::set<qint64> ShownSympathetic(wStatsPronNumSpia* w) {
  std::set<qint64> s;
  for (int r = 0; r < w->grdSimp->ListCount(); ++r)
    for (int c = 2; c <= 6; ++c) s.insert(w->grdSimp->Cell(r, c).toLongLong());
  return s;
}

class BuilderGrid {
 public:
  BuilderGrid() : page(wMain::Instance()->cntCreaSist()) {
    for (qint64 n = 1; n <= 90; ++n) guitest::Controllo<Numbers90>(page, "oNumeri")->DeselezionaNumero(n);
    page->AggiornaLabel();
    changes = page->Stato().iModifiche;
  }
  ~BuilderGrid() {
    for (qint64 n = 1; n <= 90; ++n) guitest::Controllo<Numbers90>(page, "oNumeri")->DeselezionaNumero(n);
    page->AggiornaLabel();
  }
  // Whether the builder has taken a change (its next run rebuilds) since this grid was cleared.
  bool Changed() const { return page->Stato().iModifiche > changes && page->Stato().bSistemaDaRiElaborare; }
  std::set<qint64> Selected() const {
    std::set<qint64> s;
    for (qint64 n = 1; n <= 90; ++n)
      if (guitest::Controllo<Numbers90>(page, "oNumeri")->Numeri[static_cast<size_t>(n)] == 1) s.insert(n);
    return s;
  }
  contCreaSistema* page;
  qint64 changes = 0;
};

class SpyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::StartProgram();
    w = new wStatsPronNumSpia;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
  void TearDown() override {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QPointer<wStatsPronNumSpia> w;
};

TEST_F(SpyWindow, ListsTheNewest3000DrawsAndOpensOnTheNewest) {
  const auto& draws = History();
  ASSERT_GT(draws.size(), 3000u) << "the cap needs an archive with more draws";
  ASSERT_EQ(w->grdEstr->ListCount(), wStatsPronNumSpia::kMaxEstrazioni);

  // Row 0 is the newest draw, row 2999 the 3000th newest; numbers as stored.
  struct Case {
    int row;
    size_t draw;
  };
  for (const Case c : {Case{0, draws.size() - 1}, Case{1, draws.size() - 2}, Case{2999, draws.size() - 3000}}) {
    const auto& d = draws[c.draw];
    QStringList expected = {d.data.toString("dd/MM/yyyy")};
    for (qint64 n : d.nums) expected << QString::number(n);
    EXPECT_EQ(RowText(w->grdEstr, c.row).mid(0, 7), expected) << c.row;
  }
  EXPECT_EQ(w->grdEstr->ListIndex(), 0);

  // The newest draw's six numbers, each with its sympathetic numbers and total.
  ASSERT_EQ(w->grdSimp->ListCount(), 6);
  for (int r = 0; r < 6; ++r) {
    const qint64 n = w->grdEstr->Cell(0, r + 1).toLongLong();
    const mDB::NumberList s = mDB::GetNumeriSimpatici(n);
    QStringList expected = {"N." + QString::number(r + 1), QString::number(n)};
    for (size_t e = 1; e <= 6; ++e) expected << QString::number(s[e]);
    EXPECT_EQ(RowText(w->grdSimp, r), expected) << r;
  }
  EXPECT_EQ(w->grdSimp->ListIndex(), 0);
  EXPECT_FALSE(w->SimpaticiCaricati) << "the newest draw has no following draw";
  EXPECT_TRUE(w->cmdImporta->isEnabled());
  EXPECT_TRUE(w->cmdImportaTutto->isEnabled());
  QStringList first;
  for (int c = 2; c <= 6; ++c) first << w->grdSimp->Cell(0, c);
  EXPECT_EQ(w->cmdImporta->Caption(), "Importa [" + first.join('-') + "] nel sistema");
  for (int c = 1; c <= 8; ++c) EXPECT_FALSE(HasMark(w, 0, c));

  guitest::SaveArtifact(w, "stats", "wStatsPronNumSpia.png");
}

TEST_F(SpyWindow, HitMarksOnlyInTheRowAboveTheSelectionAndOnlyOnTheSixNumbers) {
  // A draw whose following draw holds one of its sympathetic numbers, and one
  // where the following draw's Jolly is a sympathetic number.
  int withHit = -1, withJolly = -1;
  for (int r = 1; r < 400 && (withHit < 0 || withJolly < 0); ++r) {
    w->grdEstr->SetListIndex(r);
    const std::set<qint64> s = ShownSympathetic(w);
    bool hit = false;
    for (int c = 1; c <= 6; ++c) hit = hit || s.count(w->grdEstr->Cell(r - 1, c).toLongLong());
    if (hit && withHit < 0) withHit = r;
    if (s.count(w->grdEstr->Cell(r - 1, 7).toLongLong()) && withJolly < 0) withJolly = r;
  }
  ASSERT_GT(withHit, 0);
  ASSERT_GT(withJolly, 0);

  for (int r : {withHit, withJolly}) {
    w->grdEstr->SetListIndex(r);
    EXPECT_TRUE(w->SimpaticiCaricati);
    const std::set<qint64> s = ShownSympathetic(w);
    for (int c = 1; c <= 6; ++c) {
      const bool expected = s.count(w->grdEstr->Cell(r - 1, c).toLongLong()) > 0;
      EXPECT_EQ(HasMark(w, r - 1, c), expected) << "row " << r - 1 << " column " << c;
    }
    for (int c : {0, 7, 8}) EXPECT_FALSE(HasMark(w, r - 1, c)) << "column " << c;
    for (int other : {r - 2, r, r + 1}) {
      for (int c = 1; c <= 6; ++c) EXPECT_FALSE(HasMark(w, other, c)) << "row " << other << " column " << c;
    }
  }
  w->grdEstr->SetListIndex(withHit);
  guitest::SaveArtifact(w, "stats", "wStatsPronNumSpia_segni.png");

  // Without a selected draw, or with the grid holding other than six rows, no marks.
  w->grdSimp->DeleteAllRows();
  for (int c = 1; c <= 6; ++c) EXPECT_FALSE(HasMark(w, withHit - 1, c));
  w->grdEstr->SetListIndex(0);
  EXPECT_FALSE(w->SimpaticiCaricati);
  w->grdEstr->SetListIndex(-1);
  EXPECT_EQ(w->grdSimp->ListCount(), 6) << "removing the selection leaves the grid as it was";
  for (int r = 0; r < 3; ++r)
    for (int c = 1; c <= 6; ++c) EXPECT_FALSE(HasMark(w, r, c));
}

TEST_F(SpyWindow, StarsRateTheTotal) {
  struct Case {
    qint64 total;
    int stars;
  };
  for (const Case c : {Case{0, 0}, Case{89, 0}, Case{90, 1}, Case{99, 1}, Case{100, 2}, Case{109, 2}, Case{110, 3},
                       Case{129, 4}, Case{130, 5}, Case{250, 5}, Case{-5, 0}}) {
    EXPECT_EQ(wStatsPronNumSpia::Stelle(c.total), c.stars) << c.total;
  }
  // The star of a 25-pixel row: top tip of stars 1 and 2, a lower tip.
  const auto s1 = StarsDelegate::Points(25, 1);
  const auto s2 = StarsDelegate::Points(25, 2);
  ASSERT_EQ(s1.size(), 11u);
  EXPECT_NEAR(s1[0].x(), 12.75, 1e-3);
  EXPECT_NEAR(s1[0].y(), 1.083, 1e-3);
  EXPECT_NEAR(s2[0].x(), 37.75, 1e-3);
  EXPECT_NEAR(s1[4].y(), 21.371, 1e-3);
  EXPECT_EQ(s1[10], s1[0]);

  // Painted: three earned stars gold, then grey; the score itself is no text.
  w->grdSimp->DeleteAllRows();
  w->grdSimp->AddRow({"N.1", "5", "1", "2", "3", "4", "6", "115"});
  QImage img(150, 25, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter g(&img);
  w->grdSimp->PaintCell(g, img.rect(), 0, 7);
  EXPECT_FALSE(w->grdSimp->TextOf(0, 7).shown);
  g.end();
  EXPECT_EQ(img.pixel(12, 12) & 0xFFFFFF, 0xFFC301u);             // centre of star 1
  EXPECT_EQ(img.pixel(2 * 25 + 12, 12) & 0xFFFFFF, 0xFFC301u);    // star 3
  EXPECT_EQ(img.pixel(3 * 25 + 12, 12) & 0xFFFFFF, 0xDDDDDDu);    // star 4
}

TEST_F(SpyWindow, ImportsTheSelectedRowOrEveryRowIntoTheBuilder) {
  BuilderGrid builder;
  w->grdEstr->SetListIndex(3);
  w->grdSimp->SetListIndex(2);
  std::set<qint64> row2;
  for (int c = 2; c <= 6; ++c) row2.insert(w->grdSimp->Cell(2, c).toLongLong());
  row2.erase(0);
  const qint64 spy = w->grdSimp->Cell(2, 1).toLongLong();

  // A number the user disabled on the builder becomes selected too.
  const qint64 disabled = *row2.begin();
  guitest::Controllo<Numbers90>(builder.page, "oNumeri")->DisabilitaNumero(disabled);
  w->cmdImporta->Push();
  EXPECT_EQ(builder.Selected(), row2);
  if (!row2.count(spy)) EXPECT_NE(guitest::Controllo<Numbers90>(builder.page, "oNumeri")->Numeri[static_cast<size_t>(spy)], 1);
  EXPECT_EQ(guitest::Controllo<QLabel>(builder.page, "lblNumSel")->text(), "Numeri selezionati: " + QString::number(row2.size()));
  EXPECT_EQ(guitest::Controllo<QLabel>(builder.page, "lblNumDis")->text(), "Numeri disabilitati: 0");
  EXPECT_TRUE(builder.Changed());
  EXPECT_TRUE(w->isVisible()) << "the window stays open";

  // Every row: all distinct sympathetic numbers, nothing deselected.
  std::set<qint64> all = ShownSympathetic(w);
  all.erase(0);
  w->cmdImportaTutto->Push();
  EXPECT_EQ(builder.Selected(), all);
  EXPECT_EQ(w->grdSimp->ListIndex(), 2) << "the selection stays";

  // No row selected: both buttons do nothing, also while enabled.
  BuilderGrid empty;
  w->grdSimp->SetListIndex(-1);
  EXPECT_EQ(w->cmdImporta->Caption(), "Importa simpatici nel sistema");
  w->cmdImporta->Push();
  w->cmdImportaTutto->Push();
  EXPECT_TRUE(empty.Selected().empty());
  EXPECT_FALSE(empty.Changed());
}

TEST_F(SpyWindow, CaptionReadsTheFiveCellsAsTheyStand) {
  w->grdSimp->DeleteAllRows();
  w->grdSimp->AddRows({{"N.1", "8", "5", "17", "23", "64", "90", "120"}, {"N.2", "9", "12", "0", "0", "0", "0", "3"}});
  struct Case {
    int row;
    const char* caption;
  };
  for (const Case c : {Case{0, "Importa [5-17-23-64-90] nel sistema"}, Case{1, "Importa [12-0-0-0-0] nel sistema"}}) {
    w->grdSimp->SetListIndex(c.row);
    EXPECT_EQ(w->cmdImporta->Caption(), c.caption);
  }
  BuilderGrid builder;
  w->cmdImporta->Push();
  EXPECT_EQ(builder.Selected(), std::set<qint64>{12});
}

TEST_F(SpyWindow, EscClosesTheWindow) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &esc);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

// The window on an archive of its own, put in place of the program's archive.
class OwnArchive {
 public:
  explicit OwnArchive(int draws) {
    db = std::make_unique<DbSQLite>(dir.filePath("Quintora.s3db"));
    EXPECT_TRUE(db->CreateDatabaseFile());
    EXPECT_TRUE(mDB::CreateArchive(*db));
    for (int i = 0; i < draws; ++i) {
      const qint64 a = 1 + i % 80;
      EXPECT_TRUE(mDB::Insert_ES01(2020 + i / 100, 1 + i % 100, QDate(2020 + i / 100, 1, 1).addDays(i % 100 * 3), a,
                                   a + 1, a + 3, a + 5, a + 8, a + 10, 90, 1, *db));
    }
    std::swap(db, mDB::DB);
  }
  ~OwnArchive() { std::swap(db, mDB::DB); }
  QTemporaryDir dir;
  std::unique_ptr<DbSQLite> db;
};

TEST(SpyWindowOwnArchive, FewerDrawsThanTheCapAndNoDrawAtAll) {
  guitest::StartProgram();
  {
    OwnArchive archive(12);
    wStatsPronNumSpia w;
    EXPECT_EQ(w.grdEstr->ListCount(), 12);
    EXPECT_EQ(w.grdEstr->Cell(0, 0), "03/02/2020");  // 2020/12, the newest
    EXPECT_EQ(w.grdEstr->Cell(0, 7), "90");
    EXPECT_EQ(w.grdEstr->Cell(11, 1), "1");
    // 1 is only in the oldest draw: 2020/2 (2 3 5 7 10 12) follows it.
    w.grdEstr->SetListIndex(11);
    EXPECT_EQ(RowText(w.grdSimp, 0), (QStringList{"N.1", "1", "2", "3", "5", "7", "10", "5"}));
  }
  {
    OwnArchive archive(0);
    guitest::DialogCapture capture;
    wStatsPronNumSpia w;
    EXPECT_EQ(w.grdEstr->ListCount(), 0);
    EXPECT_EQ(w.grdSimp->ListCount(), 0);
    EXPECT_EQ(w.grdEstr->ListIndex(), -1);
    EXPECT_FALSE(w.cmdImporta->isEnabled());
    EXPECT_FALSE(w.cmdImportaTutto->isEnabled());
    EXPECT_EQ(w.cmdImporta->Caption(), "Importa il [0] nel sistema");
    EXPECT_TRUE(capture.shown.isEmpty());
  }
}

}  // namespace
