// The pair and triple frequency windows: the search on the real archive against
// a count of the history file, searches that find nothing or fail, closing
// during a search, the grid's painting and the imports into the builder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "SingleWindow.h"
#include "StatsFreqFixture.h"
#include "stats/wStatsFreqAmbi.h"
#include "stats/wStatsFreqTerni.h"
#include "Controlli.h"

namespace {

using statsfreqtest::Builder;

// Draws counted per combination of k numbers ("a-b", "a-b-c").
QHash<QString, int> CountCombinations(const std::vector<statsfixture::Draw>& draws, int k) {
  // Keys keep the order the numbers have in the draw, so a combination is gathered under one key
  // only if each draw holds its numbers in ascending order, the order RowKey must find in the
  // window's row too.
  QHash<QString, int> out;
  for (const auto& d : draws) {
    const auto& x = d.nums;
    for (int a = 0; a < 6; ++a)
      for (int b = a + 1; b < 6; ++b) {
        // A draw of six numbers gives 15 pairs or 20 triples. For pairs the innermost loop must be
        // skipped, or each pair would be counted again as part of triples.
        if (k == 2) {
          ++out[QString("%1-%2").arg(x[a]).arg(x[b])];
          continue;
        }
        // A key met for the first time starts from 0, so the table holds only combinations drawn
        // at least once.
        for (int c = b + 1; c < 6; ++c) ++out[QString("%1-%2-%3").arg(x[a]).arg(x[b]).arg(x[c])];
      }
  }
  return out;
}

// Builds the key from the row's numbers, not from its cell texts: the cells pad to two characters,
// while the key for 8 and 9 is "8-9", the form CountCombinations uses.
QString RowKey(const StatsFreqWindow* w, int row) {
  QStringList parts;
  for (qint64 n : w->NumeriRiga(row)) parts << QString::number(n);
  return parts.join('-');
}

// Presses the search button and waits for the grid to be filled.
bool Search(StatsFreqWindow* w, int limitIndex = 0) {
  // The limit has to be chosen before the press, because a search takes the limit in force when it
  // starts. Index 0 lists 100 rows and index 3 up to 5000.
  w->cboMaxRis->setCurrentIndex(limitIndex);
  w->cmdElabora->Push();
  // True means only that the search ended within 30 seconds, not that it found or read anything;
  // callers check the grid for that.
  return guitest::WaitUntil([w] { return !w->RicercaInCorso(); }, 30000);
}

// What must hold after a search has ended in any way, with results, with none or with a failure.
void ExpectIdle(const StatsFreqWindow* w) {
  EXPECT_FALSE(w->RicercaInCorso());
  EXPECT_FALSE(w->TmrRicerca->isActive()) << "no timer goes on polling";
  EXPECT_FALSE(w->ThrRicerca.Running()) << "the worker has been waited for";
  EXPECT_TRUE(w->cmdElabora->isEnabled());
  EXPECT_TRUE(w->cmdClose->isEnabled());
}

// Lets one test body run on both windows. Column 0 is the rank, columns 1 to k the numbers and
// lastColumn, which is k + 1, the count.
struct WindowKind {
  const char* name;
  int k;
  std::function<StatsFreqWindow*()> open;
  int lastColumn;
};

// The windows are opened by the stored functions, so listing the kinds creates none.
std::vector<WindowKind> Kinds() {
  return {{"pairs", 2, [] { return SingleInstance<wStatsFreqAmbi>(); }, 3},
          {"triples", 3, [] { return SingleInstance<wStatsFreqTerni>(); }, 4}};
}

using statsfreqtest::CloseNow;

// Combinations with equal counts may come in any order, so the test doesn't fix which one stands
// in a row. It checks that the row's count is the one due at that rank, and that the count belongs
// to the combination shown.
TEST(StatsFreq, RealArchiveTopsEqualACountOfTheHistoryFile) {
  guitest::StartProgram();
  for (const WindowKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const QHash<QString, int> counts = CountCombinations(statsfreqtest::HistoryDraws(), kind.k);
    // Iterating a QHash yields its values, so this copies the counts alone, without their keys.
    std::vector<int> top(counts.begin(), counts.end());
    std::sort(top.begin(), top.end(), std::greater<>());

    StatsFreqWindow* w = kind.open();
    w->show();
    EXPECT_EQ(w->grdRis->ListCount(), 0);
    for (QWidget* b : {static_cast<QWidget*>(w->cmdImporta), static_cast<QWidget*>(w->cmdImportaAll)})
      EXPECT_FALSE(b->isEnabled());

    ASSERT_TRUE(Search(w));
    ExpectIdle(w);
    ASSERT_EQ(w->grdRis->ListCount(), 100) << "the default limit";
    EXPECT_EQ(w->grdRis->ListIndex(), 0);
    EXPECT_TRUE(w->cmdImporta->isEnabled());
    EXPECT_TRUE(w->cmdImportaAll->isEnabled());
    for (int row = 0; row < 100; ++row) {
      EXPECT_EQ(w->grdRis->Cell(row, 0), QString::number(row + 1) + "°");
      // One-digit numbers are padded too, so each number cell is two characters wide.
      for (int c = 1; c <= kind.k; ++c) EXPECT_EQ(w->grdRis->Cell(row, c).size(), 2) << row;
      const int shown = w->grdRis->Cell(row, kind.lastColumn).toInt();
      EXPECT_EQ(shown, top[static_cast<size_t>(row)]) << "row " << row << " is not among the most frequent";
      EXPECT_EQ(shown, counts.value(RowKey(w, row))) << RowKey(w, row).toStdString();
    }
    guitest::SaveArtifact(w, "stats", QString("freq_%1_100.png").arg(kind.name));

    // The largest limit: every pair, or the first 5000 triples.
    ASSERT_TRUE(Search(w, 3));
    // Ninety numbers make at most 4005 pairs, so the 5000 cap can cut only the triples. Pairs
    // never drawn are missing from counts and must be missing from the grid as well.
    const int expected = std::min<int>(5000, static_cast<int>(counts.size()));
    ASSERT_EQ(w->grdRis->ListCount(), expected);
    EXPECT_EQ(w->grdRis->Cell(999, 0), "1000°") << "no thousands separator";
    EXPECT_EQ(w->grdRis->Cell(expected - 1, 0), QString::number(expected) + "°");
    // The last row shows that the ranking holds down to the cut.
    EXPECT_EQ(w->grdRis->Cell(expected - 1, kind.lastColumn).toInt(), top[static_cast<size_t>(expected - 1)]);

    // A new limit applies only to the next search.
    w->cboMaxRis->setCurrentIndex(1);
    EXPECT_EQ(w->grdRis->ListCount(), expected);
    CloseNow(w);
  }
}

// A search that finds nothing, or cannot read the archive, ends: the grid says
// so, the import buttons a previous search enabled are disabled again.
TEST(StatsFreq, SearchThatFindsNothingOrFailsEnds) {
  guitest::StartProgram();
  // Two archives that leave the grid empty for different reasons: the first can be read but has no
  // draws, the second has no tables, so the search itself fails.
  statsfreqtest::FixtureArchive noDraws({});
  ASSERT_TRUE(noDraws.Ok());
  statsfreqtest::FixtureArchive notAnArchive({}, false);
  ASSERT_TRUE(notAnArchive.Ok());
  struct Case {
    const char* name;
    QString file;
    bool failure;
  };
  for (const WindowKind& kind : Kinds()) {
    for (const Case& c : {Case{"no draws", noDraws.Path(), false}, Case{"no tables", notAnArchive.Path(), true}}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      StatsFreqWindow* w = kind.open();
      w->show();
      // A first search on the usual archive fills the grid and enables the imports, so the checks
      // below show that the next search really clears them.
      ASSERT_TRUE(Search(w));
      ASSERT_GT(w->grdRis->ListCount(), 0);
      {
        // The swap lasts only for this block. The search must end inside it, and leaving it brings
        // back the readable archive for the last search.
        statsfreqtest::ArchiveSwap swap(c.file);
        ASSERT_TRUE(Search(w));
      }
      ExpectIdle(w);
      EXPECT_EQ(w->grdRis->ListCount(), 0);
      EXPECT_EQ(w->grdRis->ListIndex(), -1);
      EXPECT_EQ(w->lblGrigliaVuota->text(),
                c.failure ? StatsFreqWindow::TestoRicercaNonRiuscita() : w->TestoNessunRisultato());
      EXPECT_TRUE(w->lblGrigliaVuota->isVisible());
      EXPECT_FALSE(w->cmdImporta->isEnabled());
      EXPECT_FALSE(w->cmdImportaAll->isEnabled());
      // The name is turned into a string because comparing two char pointers would compare
      // addresses, not text.
      if (std::string(c.name) == "no draws") guitest::SaveArtifact(w, "stats", QString("freq_%1_empty.png").arg(kind.name));

      // The next search on a readable archive fills the grid again.
      ASSERT_TRUE(Search(w));
      EXPECT_GT(w->grdRis->ListCount(), 0);
      EXPECT_FALSE(w->lblGrigliaVuota->isVisible());
      CloseNow(w);
    }
  }
}

// Escape while a search runs (its close button is disabled) closes the window:
// the worker is stopped and waited for, and no result reaches a later window.
TEST(StatsFreq, ClosingDuringASearchStopsItsWorker) {
  guitest::StartProgram();
  wStatsFreqTerni* w = SingleInstance<wStatsFreqTerni>();
  w->show();
  // Pressed directly rather than through Search, which would wait until the worker had finished.
  w->cmdElabora->Push();
  ASSERT_TRUE(w->RicercaInCorso());
  EXPECT_FALSE(w->cmdClose->isEnabled());
  // sendEvent returns only after the window has handled the key, so the checks that follow see the
  // result of the close. They must come before the deferred deletes are run, since w may not be
  // used after that.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &esc);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->ThrRicerca.Running()) << "closing waits for the worker";
  EXPECT_FALSE(w->TmrRicerca->isActive());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenSingleInstance<wStatsFreqTerni>(), nullptr);

  wStatsFreqTerni* again = SingleInstance<wStatsFreqTerni>();
  again->show();
  // The condition is never true, so this just runs the event loop for 600 ms, time for a late
  // result of the closed window's search to turn up in the new one.
  guitest::WaitUntil([] { return false; }, 600);
  EXPECT_EQ(again->grdRis->ListCount(), 0);
  EXPECT_EQ(again->cboMaxRis->currentText(), "100");
  EXPECT_FALSE(again->cmdImporta->isEnabled());
  EXPECT_TRUE(again->cmdClose->isEnabled());
  CloseNow(again);
}

// Samples two pixels in from the cell's top left corner, to read the background rather than the
// text or the edge.
QColor Pixel(const QImage& image, const QRect& cell) { return image.pixelColor(cell.x() + 2, cell.y() + 2); }

TEST(StatsFreq, GridPaintsColumnGroupsStripesAndSelection) {
  guitest::StartProgram();
  wStatsFreqAmbi* w = SingleInstance<wStatsFreqAmbi>();
  w->show();
  // Before any search: the empty grid is striped by row.
  {
    // Grabbing the viewport, not the whole grid, makes image coordinates agree with
    // columnViewportPosition and visualRect. With no rows there is no cell to ask for, so the
    // second stripe is found from the row height.
    const QImage empty = w->grdRis->viewport()->grab().toImage();
    const int h = w->grdRis->RowHeight();
    const int x0 = w->grdRis->columnViewportPosition(0), x3 = w->grdRis->columnViewportPosition(3);
    EXPECT_EQ(empty.pixelColor(x0 + 2, 2), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(empty.pixelColor(x0 + 2, h + 2), QColor(0xDD, 0xDD, 0xDD));
    EXPECT_EQ(empty.pixelColor(x3 + 2, h + 2), QColor(0xED, 0xED, 0xED));
  }
  ASSERT_TRUE(Search(w));
  const QImage image = w->grdRis->viewport()->grab().toImage();
  struct Case {
    int row, column;
    QColor colour;
  };
  // Row 0 is the selected one after a search, row 1 an odd stripe and row 2 an even one. In each,
  // the rank, number and count columns have their own colours; the rank column's stripes match
  // those of the empty grid.
  const Case cases[] = {
      {0, 0, QColor(0x80, 0x80, 0x80)}, {0, 1, QColor(0x0F, 0x7F, 0xFE)}, {0, 3, QColor(0xCC, 0xCC, 0xCC)},
      {1, 0, QColor(0xDD, 0xDD, 0xDD)}, {1, 2, QColor(0xFF, 0xFB, 0xEC)}, {1, 3, QColor(0xED, 0xED, 0xED)},
      {2, 0, QColor(0xEE, 0xEE, 0xEE)}, {2, 1, QColor(0xFF, 0xFF, 0xFF)}, {2, 3, QColor(0xFE, 0xFE, 0xFE)},
  };
  for (const Case& c : cases) {
    const QRect cell = w->grdRis->visualRect(w->grdRis->Model()->index(c.row, c.column));
    EXPECT_EQ(Pixel(image, cell), c.colour) << "row " << c.row << " column " << c.column;
  }
  // The count is bold and green on every row, the selected one included.
  EXPECT_TRUE(w->grdRis->TextOf(0, 3).font.bold());
  EXPECT_EQ(w->grdRis->TextOf(0, 3).colour, QColor(0x10, 0x7F, 0x01));
  EXPECT_FALSE(w->grdRis->TextOf(1, 2).font.bold());
  EXPECT_EQ(w->grdRis->TextOf(1, 2).colour, QColor(0x22, 0x22, 0x22));
  CloseNow(w);
}

// A small archive whose pairs and triples have chosen counts:
// 1..6 five times, 7..12 four times, 13..18 26 times, 19..24 25 times,
// 25..30 six times, 31..36 five times.
std::vector<statsfixture::Draw> CountedDraws() {
  // The blocks share no number, so each gives 15 pairs and 20 triples that all have the block's
  // own count: 90 pairs and 120 triples in all. The counts sit on both sides of the import limits:
  // 26 and 25 for "over 25", 4 and 5 for "under 5", 6 and 5 for "over 5".
  std::vector<statsfixture::Draw> draws;
  auto add = [&](int times, qint64 first) {
    for (int t = 0; t < times; ++t)
      draws.push_back(statsfreqtest::MakeDraw(static_cast<int>(draws.size()),
                                              {first, first + 1, first + 2, first + 3, first + 4, first + 5}));
  };
  add(5, 1);
  add(4, 7);
  add(26, 13);
  add(25, 19);
  add(6, 25);
  add(5, 31);
  return draws;
}

// Takes an unpadded key such as "8-9" and returns -1 if the combination is not listed, which
// includes one cut off by the limit.
int FindRow(const StatsFreqWindow* w, const QString& key) {
  for (int row = 0; row < w->grdRis->ListCount(); ++row)
    if (RowKey(w, row) == key) return row;
  return -1;
}

TEST(StatsFreq, ImportsSelectTheRowsNumbersInTheBuilder) {
  guitest::StartProgram();
  statsfreqtest::FixtureArchive archive(CountedDraws());
  ASSERT_TRUE(archive.Ok());
  statsfreqtest::ArchiveSwap swap(archive.Path());
  ASSERT_TRUE(swap.Connected());

  struct Case {
    const char* name;
    bool triples;
    QString row;  // the row selected before the press ("" keeps row 0)
    std::function<CustButton*(StatsFreqWindow*)> button;
    QSet<qint64> selected;
  };
  // These casts are unchecked, so a case may use pairs only with triples false, and triples only
  // with it true.
  auto pairs = [](StatsFreqWindow* w) { return static_cast<wStatsFreqAmbi*>(w); };
  auto triples = [](StatsFreqWindow* w) { return static_cast<wStatsFreqTerni*>(w); };
  // Each set follows from the counts in CountedDraws. Pairs over 25 leave out 19 to 24, drawn
  // exactly 25 times, and triples over 5 leave out the blocks drawn exactly five times. In the
  // last case the counts 26, 25, 6, 5 and 5 fill the 100 rows with 20 triples each.
  const Case cases[] = {
      {"selected pair 08 09", false, "8-9", [](StatsFreqWindow* w) { return w->cmdImporta; }, {8, 9}},
      {"pairs over 25", false, "", [&](StatsFreqWindow* w) { return pairs(w)->cmdImporta25; },
       statsfreqtest::Range(13, 18)},
      {"pairs under 5", false, "", [&](StatsFreqWindow* w) { return pairs(w)->cmdImporta5; },
       statsfreqtest::Range(7, 12)},
      {"every pair", false, "", [](StatsFreqWindow* w) { return w->cmdImportaAll; }, statsfreqtest::Range(1, 36)},
      {"selected triple", true, "31-33-35", [](StatsFreqWindow* w) { return w->cmdImporta; }, {31, 33, 35}},
      {"triples over 5", true, "", [&](StatsFreqWindow* w) { return triples(w)->cmdImportaMag5; },
       statsfreqtest::Range(13, 30)},
      // 120 triples, 100 listed: the four-times triples of 7..12 are past the cap.
      {"every listed triple", true, "", [](StatsFreqWindow* w) { return w->cmdImportaAll; },
       statsfreqtest::Range(1, 6) + statsfreqtest::Range(13, 36)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatsFreqWindow* w = c.triples ? static_cast<StatsFreqWindow*>(SingleInstance<wStatsFreqTerni>())
                                   : static_cast<StatsFreqWindow*>(SingleInstance<wStatsFreqAmbi>());
    w->show();
    ASSERT_TRUE(Search(w));
    EXPECT_EQ(w->grdRis->ListCount(), c.triples ? 100 : 90);
    if (!c.row.isEmpty()) {
      const int row = FindRow(w, c.row);
      ASSERT_GE(row, 0);
      w->grdRis->SetListIndex(row);
    }
    // Reset after the search and just before the press, so the numbers and the changed flag can
    // come only from this import.
    statsfreqtest::ResetBuilder();
    c.button(w)->Push();
    EXPECT_EQ(statsfreqtest::NumbersInState(1), c.selected);
    EXPECT_EQ(guitest::Controllo<QLabel>(Builder(), "lblNumSel")->text(), QString("Numeri selezionati: %1").arg(c.selected.size()));
    EXPECT_TRUE(statsfreqtest::BuilderChanged());
    EXPECT_EQ(w->grdRis->ListCount(), c.triples ? 100 : 90) << "the window keeps its list";
    CloseNow(w);
  }
}

TEST(StatsFreq, ImportSelectsDisabledNumbersAndNeedsARow) {
  guitest::StartProgram();
  statsfreqtest::FixtureArchive archive(CountedDraws());
  ASSERT_TRUE(archive.Ok());
  statsfreqtest::ArchiveSwap swap(archive.Path());

  wStatsFreqAmbi* w = SingleInstance<wStatsFreqAmbi>();
  w->show();
  // No search yet: no row, nothing to import.
  statsfreqtest::ResetBuilder();
  // Kept for comparison, as an import without rows must leave the counters as they were.
  const QStringList before = statsfreqtest::CounterTexts();
  w->cmdImportaAll->Push();
  w->cmdImporta25->Push();
  EXPECT_FALSE(statsfreqtest::BuilderChanged());
  EXPECT_EQ(statsfreqtest::CounterTexts(), before);

  ASSERT_TRUE(Search(w));
  const int row = FindRow(w, "13-14");
  ASSERT_GE(row, 0);
  w->grdRis->SetListIndex(row);
  // One number of the pair starts disabled and the other already selected: the import has to
  // enable 13 and must not switch 14 off.
  guitest::Controllo<Numbers90>(Builder(), "oNumeri")->DisabilitaNumero(13);
  guitest::Controllo<Numbers90>(Builder(), "oNumeri")->SelezionaNumero(14);
  Builder()->AggiornaLabel();
  // Clears the flag the preparation may have raised, so that it then tells of the import alone.
  statsfreqtest::MarkBuilderUnchanged();
  w->cmdImporta->Push();
  EXPECT_EQ(statsfreqtest::NumbersInState(1), QSet<qint64>({13, 14}));
  // The three counters add up to the 90 numbers: 2 + 88 + 0, with 13 no longer among the disabled.
  EXPECT_EQ(statsfreqtest::CounterTexts(),
            QStringList({"Numeri selezionati: 2", "Numeri liberi: 88", "Numeri disabilitati: 0"}));
  EXPECT_TRUE(statsfreqtest::BuilderChanged());

  // The same row again changes nothing but the flag.
  statsfreqtest::MarkBuilderUnchanged();
  w->cmdImporta->Push();
  // An import that toggled the numbers would have emptied the selection here.
  EXPECT_EQ(statsfreqtest::NumbersInState(1), QSet<qint64>({13, 14}));
  EXPECT_TRUE(statsfreqtest::BuilderChanged());

  // No row selected: nothing happens.
  statsfreqtest::ResetBuilder();
  // The list is still full and only the selection is gone, so this shows that the single import
  // depends on the selected row and doesn't fall back on the first.
  w->grdRis->SetListIndex(-1);
  w->cmdImporta->Push();
  EXPECT_TRUE(statsfreqtest::NumbersInState(1).isEmpty());
  EXPECT_FALSE(statsfreqtest::BuilderChanged());
  CloseNow(w);
}

}  // namespace
