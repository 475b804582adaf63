// The two 90-number grids: clicks, quick-selection ring, lists and counters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QList>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "ControlsTestUtil.h"
#include "Numbers90.h"
#include "Numbers90light.h"

namespace {

using Report = std::vector<std::pair<qint64, qint64>>;

// The builder page's grid: 384 x 352, cells of 31 x 31.
struct BuilderGrid {
  // The pointer position gives the cell by division: column x / 31, row y / 31, with column 0, row
  // 0, column 11 and row 10 forming the ring of buttons. So (200, 100) is column 6, row 3, which
  // is number 2 * 10 + 6 = 26. Twelve columns take 372 pixels and eleven rows 341, which leaves a
  // blank strip at the right and at the bottom.
  Numbers90 grid;
  Report actions;
  BuilderGrid() {
    grid.resize(384, 352);
    QObject::connect(&grid, &Numbers90::Action,
                     [this](qint64 n, qint64 s) { actions.emplace_back(n, s); });
  }
  // Forgets the earlier reports first, so the result holds just what this click raised, in order.
  // The states of the grid carry over from click to click.
  Report ClickAt(int x, int y) {
    actions.clear();
    ctltest::Click(&grid, {x, y});
    return actions;
  }
};

// Keeps the order and the repeats of the reports, which the frame checks rely on.
std::vector<qint64> Numbers(const Report& r) {
  std::vector<qint64> out;
  for (const auto& [n, s] : r) out.push_back(n);
  return out;
}

// Both ends are included when the step lands on them: Seq(1, 81, 10) is 1, 11, ... 81, nine
// numbers. The step must be positive, or the loop does not end.
std::vector<qint64> Seq(qint64 from, qint64 to, qint64 step) {
  std::vector<qint64> out;
  for (qint64 n = from; n <= to; n += step) out.push_back(n);
  return out;
}

// Concentric frame of number n, counted from 1 (outermost) to 5 (45 and 46).
int FrameOf(qint64 n) {
  // Number 45 is row 4, column 4 counted from 0: the nearest edge is min(4, 4, 4, 5) = 4 steps
  // away, so frame 5. Number 12 is row 1, column 1, so frame 2.
  const int r = static_cast<int>((n - 1) / 10), c = static_cast<int>((n - 1) % 10);
  return std::min({r, 8 - r, c, 9 - c}) + 1;
}

}  // namespace

TEST(Numbers90Grid, ClicksToggleNumbersAndReportTheNewState) {
  BuilderGrid g;
  EXPECT_EQ(g.ClickAt(45, 45), (Report{{1, 1}}));
  EXPECT_EQ(g.grid.Numeri[1], 1);
  EXPECT_EQ(g.ClickAt(45, 45), (Report{{1, 0}}));
  EXPECT_EQ(g.grid.Numeri[1], 0);

  // A disabled number still reports its click, with state -1, and stays disabled.
  g.grid.DisabilitaNumero(26);
  EXPECT_EQ(g.ClickAt(200, 100), (Report{{26, -1}}));
  EXPECT_EQ(g.grid.Numeri[26], -1);

  // Number 90 is the cell (310, 279); right of and below the painted grid nothing happens.
  EXPECT_EQ(g.ClickAt(320, 290), (Report{{90, 1}}));
  // x = 380 lies past the 372 painted pixels and, below, y = 345 past the 341, though both points
  // are inside the control.
  EXPECT_TRUE(g.ClickAt(380, 100).empty());
  EXPECT_TRUE(g.ClickAt(100, 345).empty());
  // Press inside, release outside the control: nothing.
  g.actions.clear();
  ctltest::Click(&g.grid, {45, 45}, {500, 45});
  EXPECT_TRUE(g.actions.empty());
  // The three figures are selected, free and disabled: 90 is selected, 26 disabled, and 1 was
  // switched on and off again, so 88 are free.
  EXPECT_EQ(g.grid.GetNumeriStats(), QStringLiteral("1|88|1"));
}

TEST(Numbers90Grid, EachRingButtonSelectsItsSet) {
  struct RingCase {
    const char* name;
    QPoint at;
    // The numbers in the order they are reported, repeats included.
    std::vector<qint64> walk;
  };
  std::vector<RingCase> cases = {
      {"left button of row 5: decade 41-50", {15, 170}, Seq(41, 50, 1)},
      {"left button of row 1", {15, 45}, Seq(1, 10, 1)},
      {"left button of row 9", {15, 295}, Seq(81, 90, 1)},
      {"top button of column 1", {45, 15}, Seq(1, 81, 10)},
      {"bottom button of column 1", {45, 325}, Seq(1, 81, 10)},
      {"top button of column 10", {325, 15}, Seq(10, 90, 10)},
      {"top-left diagonal", {15, 15}, Seq(1, 89, 11)},
      {"bottom-left diagonal", {15, 325}, Seq(9, 81, 9)},
      {"top-right diagonal", {356, 15}, Seq(10, 82, 9)},
      {"bottom-right diagonal", {356, 325}, Seq(2, 90, 11)},
      {"frame 5 from row 5", {356, 170}, {45, 46, 45, 46, 45, 46}},
  };
  for (const RingCase& c : cases) {
    // A new grid for each button, since a selection left by the previous case would spoil the
    // comparison with the whole list of selected numbers.
    BuilderGrid g;
    const Report r = g.ClickAt(c.at.x(), c.at.y());
    EXPECT_EQ(Numbers(r), c.walk) << c.name;
    EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](auto& a) { return a.second == 1; })) << c.name;
    const std::set<qint64> want(c.walk.begin(), c.walk.end());
    const QList<qint64> sel = g.grid.GetNumeriSelezionati();
    // The list starts with a placeholder 0, which is skipped here.
    EXPECT_EQ(std::set<qint64>(sel.begin() + 1, sel.end()), want) << c.name;
  }

  // The five frames, each from both of its buttons (rows k and 10 - k).
  const int sizes[] = {0, 34, 26, 18, 10, 2};
  // Frame k is a rectangle of 11 - 2k rows by 12 - 2k columns. Frame 2 is 7 by 8, so its border
  // has 2 * (7 + 8) - 4 = 26 numbers, as in the table above. For k = 5 both buttons are the same
  // one, in row 5.
  for (int k = 1; k <= 5; ++k) {
    for (int row : {k, 10 - k}) {
      BuilderGrid g;
      const Report r = g.ClickAt(356, 31 * row + 15);
      std::set<qint64> want;
      for (qint64 n = 1; n <= 90; ++n)
        if (FrameOf(n) == k) want.insert(n);
      // Checks FrameOf itself against the known sizes, so that a mistake in the helper is not
      // taken for one in the grid.
      ASSERT_EQ(static_cast<int>(want.size()), sizes[k]);
      const std::vector<qint64> walked = Numbers(r);
      EXPECT_EQ(std::set<qint64>(walked.begin(), walked.end()), want) << "frame " << k << " row " << row;
      // Corners are met twice (frame 5: both numbers three times).
      EXPECT_EQ(walked.size(), k == 5 ? 6u : want.size() + 4) << "frame " << k;
      const QList<qint64> sel = g.grid.GetNumeriSelezionati();
      EXPECT_EQ(std::set<qint64>(sel.begin() + 1, sel.end()), want) << "frame " << k;
    }
  }
}

TEST(Numbers90Grid, RingSkipsDisabledNumbersAndNeverFreesOne) {
  BuilderGrid g;
  g.grid.DisabilitaNumero(45);
  // One number of the decade is selected beforehand: the ring must report it along with the others
  // and leave it selected, where a click on its own cell would free it.
  g.grid.SelezionaNumero(43);
  std::vector<qint64> want = Seq(41, 50, 1);
  want.erase(std::find(want.begin(), want.end(), 45));
  EXPECT_EQ(Numbers(g.ClickAt(15, 170)), want);
  EXPECT_EQ(g.grid.Numeri[45], -1);
  EXPECT_EQ(g.grid.Numeri[43], 1);
  // Everything already selected: nothing changes, every enabled number is reported again.
  EXPECT_EQ(Numbers(g.ClickAt(15, 170)), want);
  EXPECT_EQ(g.grid.GetNumeriStats(), QStringLiteral("9|80|1"));
}

TEST(Numbers90Grid, ListsCountersAndMethods) {
  Numbers90 grid;
  EXPECT_EQ(grid.GetNumeriStats(), QStringLiteral("0|90|0"));
  EXPECT_EQ(grid.GetNumeriSelezionati(), (QList<qint64>{0}));

  int actions = 0;
  QObject::connect(&grid, &Numbers90::Action, [&](qint64, qint64) { ++actions; });
  grid.SelezionaNumero(90);
  grid.SelezionaNumero(5);
  grid.SelezionaNumero(12);
  grid.DisabilitaNumero(7);
  // The public totals are a snapshot, still 0 after three selections; the call on the next line is
  // what brings them up to date.
  EXPECT_EQ(grid.TotNumSelezionati, 0) << "counters move only with GetNumeriStats";
  EXPECT_EQ(grid.GetNumeriStats(), QStringLiteral("3|86|1"));
  EXPECT_EQ(grid.TotNumSelezionati, 3);
  EXPECT_EQ(grid.TotNumNonSelezionati, 86);
  EXPECT_EQ(grid.TotNumDisabilitati, 1);
  EXPECT_EQ(grid.GetNumeriSelezionati(), (QList<qint64>{0, 5, 12, 90}));

  // The methods set a state whatever the previous one was. From 5, 12 and 90 selected and 7
  // disabled, these three calls leave 5 and 7 selected. The list shows it at once, with no call to
  // GetNumeriStats in between.
  grid.SelezionaNumero(7);    // selects a disabled number
  grid.AbilitaNumero(90);     // frees a selected one
  grid.DisabilitaNumero(12);  // disables a selected one
  EXPECT_EQ(grid.GetNumeriSelezionati(), (QList<qint64>{0, 5, 7}));
  EXPECT_EQ(actions, 0) << "the methods raise no Action";
}

TEST(NumberGrids, NumbersOutsideOneToNinetyAreIgnored) {
  const qint64 bad[] = {0, -1, 91, 1000, std::numeric_limits<qint64>::max(),
                        std::numeric_limits<qint64>::min()};
  Numbers90 big;
  Numbers90light light;
  // The two pointers have different types, so a braced list can be looped over only once both are
  // cast to their common base.
  for (NumbersGridBase* grid : {static_cast<NumbersGridBase*>(&big), static_cast<NumbersGridBase*>(&light)}) {
    grid->SelezionaNumero(3);
    for (qint64 n : bad) {
      grid->SelezionaNumero(n);
      grid->DisabilitaNumero(n);
      grid->DeselezionaNumero(n);
      grid->AbilitaNumero(n);
      // Selecting comes last again because the two calls before it set a number back to free: a
      // wrong write to slot 0 by the first call could be wiped by them and go unseen below.
      grid->SelezionaNumero(n);
    }
    EXPECT_EQ(grid->Numeri[0], 0) << "the placeholder stays 0";
    EXPECT_EQ(grid->GetNumeriStats(), QStringLiteral("1|89|0"));
    EXPECT_EQ(grid->GetNumeriSelezionati(), (QList<qint64>{0, 3}));
  }
}

TEST(Numbers90Grid, ManyChangesRepaintOnce) {
  Numbers90 grid;
  grid.resize(384, 352);
  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Counts the paint and returns false, so the event still reaches the grid.
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  bool opened = false;
  QObject::connect(&grid, &Numbers90::Open, [&] {
    opened = true;
    grid.SelezionaNumero(77);  // states set by the owner's Open handler stay in force
  });
  grid.show();
  QApplication::processEvents();
  EXPECT_TRUE(opened);
  EXPECT_EQ(grid.Numeri[77], 1);
  // Installed after the window is up, so that the paints of the first showing are not counted.
  grid.installEventFilter(&counter);
  // Qt merges update requests until events are processed, so twenty changes in a row must end in
  // one paint. A repaint made at once in each call would give twenty.
  for (qint64 n = 1; n <= 20; ++n) grid.SelezionaNumero(n);
  QApplication::processEvents();
  EXPECT_EQ(paints, 1);
}

TEST(Numbers90LightGrid, ClicksHitTheFirstCellOfTheScan) {
  Numbers90light grid;
  grid.resize(300, 270);
  Report actions;
  QObject::connect(&grid, &Numbers90light::Action,
                   [&](qint64 n, qint64 s) { actions.emplace_back(n, s); });
  struct HitCase {
    QPoint at;
    qint64 number;  // 0: no cell
  };
  // The borders lie at multiples of 29 and belong to the cells: x = 290 still hits number 10 and y
  // = 261 number 81, while 291 and 262 hit nothing. On x = 29, where numbers 1 and 2 meet, the
  // first one wins. Each number is hit once, so each hit selects, and the selections pile up for
  // the checks after the loop.
  const HitCase hits[] = {{{29, 10}, 1}, {{290, 10}, 10}, {{10, 261}, 81},
                          {{291, 10}, 0}, {{10, 262}, 0}, {{280, 250}, 90}};
  for (const HitCase& h : hits) {
    actions.clear();
    ctltest::Click(&grid, h.at);
    if (h.number == 0) {
      EXPECT_TRUE(actions.empty()) << h.at.x() << "," << h.at.y();
    } else {
      EXPECT_EQ(actions, (Report{{h.number, 1}})) << h.at.x() << "," << h.at.y();
    }
  }
  actions.clear();
  ctltest::Click(&grid, {10, 10});
  EXPECT_EQ(actions, (Report{{1, 0}}));
  grid.DisabilitaNumero(2);
  actions.clear();
  ctltest::Click(&grid, {40, 10});
  EXPECT_EQ(actions, (Report{{2, -1}}));
  // The loop selected 1, 10, 81 and 90; then 1 was freed and 2 disabled, which leaves three
  // selected, 86 free and one disabled.
  EXPECT_EQ(grid.GetNumeriStats(), QStringLiteral("3|86|1"));
  EXPECT_EQ(grid.GetNumeriSelezionati(), (QList<qint64>{0, 10, 81, 90}));
}
