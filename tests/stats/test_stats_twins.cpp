// The twin-frequency window: the search on its worker against a count made
// here from the history file, the buttons' states through a search, searches
// whose queries give nothing, closing in the middle of a search, and the import
// of a list's selected row into the system builder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <map>
#include <set>

#include "StatsArchiveFixture.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "TestSupport.h"
#include "builder/contCreaSistema.h"
#include "stats/wStatsFreqGemelli.h"
#include "stats/wStatsSpiaGemelliAndamenti.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

// How many draws of the history file hold each single twin, pair and triple of
// twins ("11", "11-22", "11-22-33"), the draw's numbers taken in ascending order.
std::map<QString, qint64> TwinCountsFromHistory() {
  // A combination never drawn gets no key at all, so the map's size is the number of distinct
  // twins, pairs and triples that came out at least once.
  std::map<QString, qint64> counts;
  const auto draws = statsfixture::ReadHistoryCsv(testsupport::SourcePath("resources/superenalotto-history.csv"));
  // EXPECT rather than ASSERT, since a function returning a value cannot hold ASSERT; a history
  // file read short is reported here instead of showing up only as wrong counts.
  EXPECT_GT(draws.size(), 4000u);
  for (const auto& d : draws) {
    std::vector<qint64> twins;
    for (qint64 n : d.nums)
      if (n >= 11 && n <= 88 && n % 11 == 0) twins.push_back(n);
    // The keys depend on the order: unsorted, the same pair could be counted under both "11-22"
    // and "22-11".
    std::sort(twins.begin(), twins.end());
    const size_t t = twins.size();
    // With i < j < k each subset of one to three twins is counted once per draw. A draw holding
    // 11, 22, 33 and 44 adds 4 singles, 6 pairs and 4 triples; nothing longer is counted.
    for (size_t i = 0; i < t; ++i) {
      ++counts[QString::number(twins[i])];
      for (size_t j = i + 1; j < t; ++j) {
        ++counts[QString("%1-%2").arg(twins[i]).arg(twins[j])];
        for (size_t k = j + 1; k < t; ++k) ++counts[QString("%1-%2-%3").arg(twins[i]).arg(twins[j]).arg(twins[k])];
      }
    }
  }
  return counts;
}

// Gives each test its own shown window and makes sure it is destroyed before the next test starts.
// Tests may close the window themselves.
class TwinWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::StartProgram();
    w = new wStatsFreqGemelli;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
  void TearDown() override {
    // Null when the test has already closed the window and its deletion has run.
    if (w) w->close();
    // Closing only posts the deletion (WA_DeleteOnClose); it is delivered here by hand, so that
    // the window does not live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Starts a search and waits for its end. False means that the wait ran out with the search still
  // going, so callers assert on it before reading the lists.
  bool Search() {
    w->cmdElabora->Push();
    return guitest::WaitUntil([&] { return !w->RicercaInCorso(); }, 20000);
  }
  // Becomes null by itself when the window is deleted, which TearDown and the closing test rely
  // on.
  QPointer<wStatsFreqGemelli> w;
};

TEST_F(TwinWindow, OpensWithoutSearching) {
  const QStringList headings[3] = {{"Posizione", "Gemello", "N.Uscite"},
                                   {"Posizione", "Gemello 1", "Gemello 2", "N.Uscite"},
                                   {"Posizione", "Gemello 1", "Gemello 2", "Gemello 3", "N.Uscite"}};
  for (int part = 1; part <= 3; ++part) {
    ListGrid* l = w->Griglia(part);
    EXPECT_EQ(l->ListCount(), 0);
    QStringList h;
    for (int c = 0; c < l->ColumnCount(); ++c) h << l->Heading(c);
    EXPECT_EQ(h, headings[part - 1]);
    EXPECT_FALSE(w->PulsanteImporta(part)->isEnabled());
    EXPECT_FALSE(w->Timer(part)->isActive());
  }
  EXPECT_TRUE(w->cmdElabora->isEnabled());
  EXPECT_TRUE(w->cmdClose->isEnabled());
  EXPECT_EQ(w->windowTitle(), "Frequenze Gemelli");
}

TEST_F(TwinWindow, CountsEqualACountOfTheHistoryFile) {
  w->cmdElabora->Push();
  // Checked with no wait after the push: the buttons must change in the push itself, not when the
  // worker reports back.
  EXPECT_FALSE(w->cmdElabora->isEnabled());
  EXPECT_FALSE(w->cmdClose->isEnabled());
  EXPECT_FALSE(w->cmdImporta1->isEnabled()) << "the import buttons keep their state while searching";
  ASSERT_TRUE(guitest::WaitUntil([&] { return !w->RicercaInCorso(); }, 20000));

  const std::map<QString, qint64> expected = TwinCountsFromHistory();
  size_t listed = 0;
  for (int part = 1; part <= 3; ++part) {
    ListGrid* l = w->Griglia(part);
    ASSERT_GT(l->ListCount(), 0) << part;
    EXPECT_EQ(l->ListIndex(), 0) << part;
    // The highest value, so that the first row passes the order check whatever its count.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (int r = 0; r < l->ListCount(); ++r) {
      EXPECT_EQ(l->Cell(r, 0), QString::number(r + 1) + "°");
      QStringList twins;
      for (int c = 1; c <= part; ++c) twins << l->Cell(r, c);
      // Rebuilds the key in the form TwinCountsFromHistory uses: cells "11" and "22" give "11-22".
      // A twin listed out of ascending order would not be found.
      const QString key = twins.join('-');
      // The count follows the position and the twins: column 2 for singles, 4 for triples.
      const qint64 count = l->Cell(r, part + 1).toLongLong();
      // Must stop the test here, as at() below throws on a missing key.
      ASSERT_TRUE(expected.count(key)) << key.toStdString();
      EXPECT_EQ(count, expected.at(key)) << key.toStdString();
      EXPECT_LE(count, previous) << "most frequent first";
      previous = count;
      ++listed;
    }
  }
  // The loop shows that each listed row is expected; this total catches combinations left out of
  // the lists.
  EXPECT_EQ(listed, expected.size()) << "every twin, pair and triple drawn at least once, and nothing else";
  EXPECT_EQ(w->grdRis1->ListCount(), 8);
  for (int part = 1; part <= 3; ++part) {
    EXPECT_TRUE(w->PulsanteImporta(part)->isEnabled());
    EXPECT_FALSE(w->Timer(part)->isActive());
  }
  EXPECT_TRUE(w->cmdElabora->isEnabled());
  EXPECT_TRUE(w->cmdClose->isEnabled());
  guitest::SaveArtifact(w, "stats", "wStatsFreqGemelli.png");

  // A second search empties the lists at once and keeps the import buttons enabled.
  w->cmdElabora->Push();
  EXPECT_EQ(w->grdRis1->ListCount() + w->grdRis2->ListCount() + w->grdRis3->ListCount(), 0);
  EXPECT_TRUE(w->cmdImporta2->isEnabled());
  EXPECT_FALSE(w->cmdElabora->isEnabled());
  ASSERT_TRUE(guitest::WaitUntil([&] { return !w->RicercaInCorso(); }, 20000));
  EXPECT_EQ(w->grdRis3->Cell(0, 0), "1°");
}

TEST_F(TwinWindow, SearchEndsWhateverTheQueriesGive) {
  // All cases run in one window, so their order counts: the second leaves the import buttons
  // enabled, and the third then shows that a search without triples disables them again. In these
  // cases the buttons follow the third query alone.
  struct Case {
    std::array<bool, 3> withResult;
    bool importsEnabled;
  };
  const Case cases[] = {
      {{false, true, true}, true},    // no single twins: the list stays empty, the search ends
      {{false, false, true}, true},
      {{true, true, false}, false},   // no triples: nothing to import
      {{false, false, false}, false},
  };
  for (const Case& c : cases) {
    // The case is captured by copy because the window keeps this function after the loop pass that
    // set it.
    w->QueryRicerca = [c](int part, DbSQLite& db) -> std::optional<RecordSet> {
      if (!c.withResult[static_cast<size_t>(part - 1)]) return std::nullopt;
      return part == 1 ? mDB::GetRs_StatsFreqGemelli1(db)
                       : part == 2 ? mDB::GetRs_StatsFreqGemelli2(db) : mDB::GetRs_StatsFreqGemelli3(db);
    };
    ASSERT_TRUE(Search());
    for (int part = 1; part <= 3; ++part) {
      const bool filled = c.withResult[static_cast<size_t>(part - 1)];
      EXPECT_EQ(w->Griglia(part)->ListCount() > 0, filled) << part;
      EXPECT_EQ(w->Griglia(part)->ListIndex(), filled ? 0 : -1) << part;
      EXPECT_EQ(w->PulsanteImporta(part)->isEnabled(), c.importsEnabled) << part;
    }
    EXPECT_TRUE(w->cmdElabora->isEnabled());
    EXPECT_TRUE(w->cmdClose->isEnabled());
  }

  // A connection that cannot be opened ends the search too, with empty lists.
  std::unique_ptr<DbSQLite> none;
  // Takes the program's connection away for one search; `none` holds it meanwhile.
  std::swap(none, mDB::DB);
  w->QueryRicerca = {};
  const bool ended = Search();
  // Put back before the assertion: a failing ASSERT returns at once, and would leave the later
  // tests without a connection.
  std::swap(none, mDB::DB);
  ASSERT_TRUE(ended);
  EXPECT_EQ(w->grdRis1->ListCount() + w->grdRis2->ListCount() + w->grdRis3->ListCount(), 0);
}

TEST_F(TwinWindow, ClosingInTheMiddleOfASearchStopsItsQuery) {
  // A query that would run for hours unless it is interrupted.
  std::atomic<int> started{0};
  w->QueryRicerca = [&](int, DbSQLite& db) -> std::optional<RecordSet> {
    // Atomic, as the worker adds to it while the test thread reads it. Counted before the query
    // starts, since the query itself does not return in time.
    ++started;
    return db.SQLSelect(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100000000000) "
        "select count(*) from c");
  };
  w->cmdElabora->Push();
  // Closing must wait for the first part to begin, or there would be no running search to stop.
  ASSERT_TRUE(guitest::WaitUntil([&] { return started.load() == 1; }));
  EXPECT_FALSE(w->cmdClose->isEnabled());
  // Esc closes the window although "Chiudi" is disabled; the worker is stopped and joined.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &esc);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  // The same function serves each part, so a second part started after the interruption would make
  // this 2.
  EXPECT_EQ(started.load(), 1) << "no part runs after the stop";
}

TEST_F(TwinWindow, ImportsTheTwinsOfTheSelectedRow) {
  ASSERT_TRUE(Search());
  // The page belongs to the main window, not to this fixture, so its selection outlasts the test;
  // hence the resets, the last one included.
  contCreaSistema* page = wMain::Instance()->cntCreaSist();
  qint64 changes = 0;  // the builder's count of changes when last cleared
  auto reset = [&] {
    for (qint64 n = 1; n <= 90; ++n) guitest::Controllo<Numbers90>(page, "oNumeri")->DeselezionaNumero(n);
    page->AggiornaLabel();
    // Read last, so that changes made by the clearing itself are already in the baseline.
    changes = page->Stato().iModifiche;
  };
  // Needs the counter as well as the flag: right after a reset it is false even if the flag is
  // still set from before.
  auto changed = [&] { return page->Stato().iModifiche > changes && page->Stato().bSistemaDaRiElaborare; };
  auto selected = [&] {
    std::set<qint64> s;
    for (qint64 n = 1; n <= 90; ++n)
      if (guitest::Controllo<Numbers90>(page, "oNumeri")->Numeri[static_cast<size_t>(n)] == 1) s.insert(n);
    return s;
  };
  for (int part = 1; part <= 3; ++part) {
    reset();
    ListGrid* l = w->Griglia(part);
    // The third row, or the last of a shorter list. The search leaves row 0 selected, so another
    // row shows that the import follows the selection.
    const int row = std::min(2, l->ListCount() - 1);
    l->SetListIndex(row);
    std::set<qint64> twins;
    for (int c = 1; c <= part; ++c) twins.insert(l->Cell(row, c).toLongLong());
    // A disabled twin becomes selected as well.
    guitest::Controllo<Numbers90>(page, "oNumeri")->DisabilitaNumero(*twins.rbegin());
    w->PulsanteImporta(part)->Push();
    EXPECT_EQ(selected(), twins) << part;
    EXPECT_EQ(guitest::Controllo<QLabel>(page, "lblNumSel")->text(), "Numeri selezionati: " + QString::number(part));
    // The twin disabled above must have left the disabled numbers, not merely joined the selected
    // ones.
    EXPECT_EQ(guitest::Controllo<QLabel>(page, "lblNumDis")->text(), "Numeri disabilitati: 0");
    EXPECT_TRUE(changed());
  }
  // No selected row: nothing happens.
  reset();
  w->grdRis2->SetListIndex(-1);
  w->cmdImporta2->Push();
  EXPECT_TRUE(selected().empty());
  EXPECT_FALSE(changed());
  reset();
}

// A row always has k + 2 cells: position, k twins, count. With k = 2, "11" leaves the second twin
// empty and "11-22-33" loses its 33, so the count stays in its column.
TEST(TwinRows, CellsOfARow) {
  struct Case {
    int pos;
    const char* assieme;
    const char* volte;
    int k;
    QStringList row;
  };
  const Case cases[] = {
      {1, "11", " 540 ", 1, {"1°", "11", "540"}},
      {10, "11-22", "7", 2, {"10°", "11", "22", "7"}},
      {3, " 22-33-44 ", "2", 3, {"3°", "22", "33", "44", "2"}},
      {4, "5-33", "1", 2, {"4°", "05", "33", "1"}},   // one digit gets its leading zero
      {5, "11", "1", 2, {"5°", "11", "", "1"}},       // fewer pieces than twin columns
      {6, "11-22-33", "1", 2, {"6°", "11", "22", "1"}},  // more pieces: the first ones
  };
  for (const Case& c : cases)
    EXPECT_EQ(wStatsFreqGemelli::RigaGemelli(c.pos, c.assieme, c.volte, c.k), c.row) << c.assieme;
}

}  // namespace
