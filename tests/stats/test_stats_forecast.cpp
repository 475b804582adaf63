// The delay forecast window: the break point and the filter on a small
// archive, every value on the real archive against the history file, the
// option groups, the star painting and the imports into the builder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "SingleWindow.h"
#include "StatsFreqFixture.h"
#include "contOptionalBox.h"
#include "stats/StatsPronNumRitCalc.h"
#include "stats/wStatsPronNumRit.h"
#include "Controlli.h"

namespace {

using statsfreqtest::Builder;

// Numbers 1 and 2 have the delays {0, 2, 5, 9, 20} and {1, 2, 5, 9, 20} (a
// first output counts the draws before it; average 7, break point 14 for
// both); 1 is now 14 draws late, 2 is 13 draws late. Number 3 came out once,
// in the first of the 55 draws (delay 0). Other numbers fill the draws.
std::vector<statsfixture::Draw> DelayDraws() {
  const std::vector<int> uno = {0, 3, 9, 19, 40}, due = {1, 4, 10, 20, 41};
  std::vector<statsfixture::Draw> draws;
  for (int i = 0; i < 55; ++i) {
    std::vector<qint64> nums;
    if (std::count(uno.begin(), uno.end(), i)) nums.push_back(1);
    if (std::count(due.begin(), due.end(), i)) nums.push_back(2);
    if (i == 0) nums.push_back(3);
    for (qint64 f = 10 + (i * 5) % 81; nums.size() < 6; f = f == 90 ? 10 : f + 1) nums.push_back(f);
    draws.push_back(statsfreqtest::MakeDraw(i, nums));
  }
  return draws;
}

int RowOf(const wStatsPronNumRit* w, qint64 number) {
  for (int row = 0; row < w->grdRis->ListCount(); ++row)
    if (w->NumeroRiga(row) == number) return row;
  return -1;
}

QStringList Cells(const wStatsPronNumRit* w, int row) {
  QStringList out;
  for (int c = 0; c < 7; ++c) out << w->grdRis->Cell(row, c);
  return out;
}

using statsfreqtest::CloseNow;

TEST(StatsForecast, BreakPointAndTheBreakPointFilter) {
  guitest::StartProgram();
  statsfreqtest::FixtureArchive archive(DelayDraws());
  ASSERT_TRUE(archive.Ok());
  statsfreqtest::ArchiveSwap swap(archive.Path());

  wStatsPronNumRit* w = SingleInstance<wStatsPronNumRit>();
  w->show();
  // Opens on "Ritardo attuale >= Punto di Rottura": 1 is listed, 2 is not.
  ASSERT_GE(RowOf(w, 1), 0);
  EXPECT_EQ(Cells(w, RowOf(w, 1)), QStringList({"1", "5", "20", "7", "14", "14", "5"}));
  EXPECT_EQ(RowOf(w, 2), -1) << "one draw below its break point";
  EXPECT_EQ(Cells(w, RowOf(w, 3)), QStringList({"3", "1", "0", "0", "0", "54", "0"}));
  for (int row = 0; row < w->grdRis->ListCount(); ++row)
    EXPECT_GE(w->grdRis->Cell(row, 5).toInt(), w->grdRis->Cell(row, 4).toInt()) << row;
  guitest::SaveArtifact(w, "stats", "pron_num_rit_fixture.png");

  w->optFiltroNessuno->Push();
  EXPECT_EQ(w->grdRis->ListCount(), 90);
  EXPECT_EQ(Cells(w, RowOf(w, 2)), QStringList({"2", "5", "20", "7", "14", "13", "5"}));

  CloseNow(w);
}

// An empty list (no number passes the filter, or the archive cannot be read):
// nothing selected, both import buttons disabled (hidden when the archive
// could not be read: nothing to import), and the grid says why.
TEST(StatsForecast, EmptyListDisablesTheImports) {
  guitest::StartProgram();
  statsfreqtest::FixtureArchive noDraws({});
  ASSERT_TRUE(noDraws.Ok());
  statsfreqtest::FixtureArchive notAnArchive({}, false);
  ASSERT_TRUE(notAnArchive.Ok());
  const struct {
    const char* name;
    QString file;
    bool averageFilter;
    QString text;
  } cases[] = {
      {"no delays yet", noDraws.Path(), true, "Nessun numero soddisfa il filtro scelto."},
      {"no tables", notAnArchive.Path(), false, "Calcolo non riuscito: l'archivio non si può leggere."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    statsfreqtest::ArchiveSwap swap(c.file);
    wStatsPronNumRit* w = SingleInstance<wStatsPronNumRit>();
    w->show();
    if (c.averageFilter) {
      EXPECT_EQ(w->grdRis->ListCount(), 90) << "no draw yet: every number is at its break point 0";
      w->optFiltroMedio->Push();
    }
    EXPECT_EQ(w->grdRis->ListCount(), 0);
    EXPECT_EQ(w->grdRis->ListIndex(), -1);
    EXPECT_FALSE(w->cmdImporta->isEnabled());
    EXPECT_FALSE(w->cmdImportaTutto->isEnabled());
    EXPECT_EQ(w->cmdImporta->Caption(), "Importa il numero [0] nel sistema");
    EXPECT_EQ(w->cmdImporta->isVisible(), c.averageFilter);
    EXPECT_EQ(w->cmdImportaTutto->isVisible(), c.averageFilter);
    EXPECT_EQ(w->lblGrigliaVuota->text(), c.text);
    CloseNow(w);
  }
}

// What the window shows for each number, worked out from the history file:
// times drawn, longest and average delay, break point, current delay, rating.
QHash<qint64, QStringList> ExpectedFromHistory() {
  const auto& draws = statsfreqtest::HistoryDraws();
  const qint64 total = static_cast<qint64>(draws.size());
  QHash<qint64, QStringList> out;
  for (qint64 n = 1; n <= 90; ++n) {
    std::vector<qint64> at;
    for (qint64 i = 0; i < total; ++i) {
      const auto& x = draws[static_cast<size_t>(i)].nums;
      if (std::find(x.begin(), x.end(), n) != x.end()) at.push_back(i);
    }
    std::vector<qint64> delays;
    // The first output waited through every draw before it.
    for (size_t k = 0; k < at.size(); ++k) delays.push_back(k == 0 ? at[0] : at[k] - at[k - 1] - 1);
    qint64 max = 0, sum = 0;
    for (qint64 d : delays) {
      max = std::max(max, d);
      sum += d;
    }
    const qint64 avg = delays.empty() ? 0 : sum / static_cast<qint64>(delays.size());
    qint64 sumOver = 0, countOver = 0;
    for (qint64 d : delays)
      if (d >= avg) {
      sumOver += d;
      ++countOver;
    }
    const qint64 bp = countOver ? sumOver / countOver : 0;
    const qint64 current = at.empty() ? total : total - 1 - at.back();
    out[n] = {QString::number(n),
              QString::number(at.size()),
              delays.empty() ? QString() : QString::number(max),
              delays.empty() ? QString() : QString::number(avg),
              QString::number(bp),
              QString::number(current),
              QString::number(pronrit::Valutazione(current - bp))};
  }
  return out;
}

TEST(StatsForecast, RealArchiveValuesEqualTheHistoryFile) {
  guitest::StartProgram();
  const QHash<qint64, QStringList> expected = ExpectedFromHistory();

  wStatsPronNumRit* w = SingleInstance<wStatsPronNumRit>();
  w->show();
  // As it opens: the break-point filter, most drawn first.
  EXPECT_TRUE(w->optFiltroRottura->Value());
  EXPECT_TRUE(w->optOrdinaNumUscite->Value());
  EXPECT_EQ(w->QueryFiltro, "where RIT_ATTUALE >= ROTTURA");
  EXPECT_EQ(w->QueryOrder, "order by NUM_USCITE desc");
  QSet<qint64> late;
  for (qint64 n = 1; n <= 90; ++n)
    if (expected[n][5].toInt() >= expected[n][4].toInt()) late.insert(n);
  QSet<qint64> listed;
  for (int row = 0; row < w->grdRis->ListCount(); ++row) {
    listed.insert(w->NumeroRiga(row));
    EXPECT_EQ(Cells(w, row), expected[w->NumeroRiga(row)]);
    if (row > 0) {
      EXPECT_GE(w->grdRis->Cell(row - 1, 1).toInt(), w->grdRis->Cell(row, 1).toInt());
    }
  }
  EXPECT_EQ(listed, late);
  ASSERT_GT(w->grdRis->ListCount(), 0);
  EXPECT_EQ(w->grdRis->ListIndex(), 0);
  EXPECT_EQ(w->cmdImporta->Caption(), QString("Importa il numero [%1] nel sistema").arg(w->NumeroRiga(0)));
  EXPECT_TRUE(w->cmdImporta->isEnabled());
  EXPECT_TRUE(w->cmdImportaTutto->isEnabled());
  guitest::SaveArtifact(w, "stats", "pron_num_rit.png");

  // Every number, by number: each row as the history file has it.
  Log::Capture log;
  w->optOrdinaNumero->Push();
  w->optFiltroNessuno->Push();
  EXPECT_EQ(log.Lines().count("wStatsPronNumRit.Elabora"), 2);
  ASSERT_EQ(w->grdRis->ListCount(), 90);
  for (int row = 0; row < 90; ++row) EXPECT_EQ(Cells(w, row), expected[row + 1]);
  EXPECT_EQ(w->QueryFiltro, "");
  EXPECT_EQ(w->QueryOrder, "order by NUMERO asc");
  guitest::SaveArtifact(w, "stats", "pron_num_rit_tutti.png");

  // A click on the box already on changes nothing and computes nothing.
  log.Clear();
  w->optFiltroNessuno->Push();
  w->optOrdinaNumero->Push();
  EXPECT_EQ(log.Lines().count("wStatsPronNumRit.Elabora"), 0);
  const QList<contOptionalBox*> boxes = {w->optFiltroNessuno,   w->optFiltroRottura,   w->optFiltroMedio,
                                         w->optFiltroMassimo,   w->optOrdinaNumero,    w->optOrdinaNumUscite,
                                         w->optOrdinaRitMassimo, w->optOrdinaRitMedio, w->optOrdinaRitAttuale};
  QList<bool> values;
  for (contOptionalBox* b : boxes) values << b->Value();
  EXPECT_EQ(values, QList<bool>({true, false, false, false, true, false, false, false, false}));

  // Another order: the filter group keeps its choice.
  w->optOrdinaRitAttuale->Push();
  EXPECT_TRUE(w->optFiltroNessuno->Value());
  EXPECT_FALSE(w->optOrdinaNumero->Value());
  ASSERT_EQ(w->grdRis->ListCount(), 90);
  for (int row = 1; row < 90; ++row)
    EXPECT_GE(w->grdRis->Cell(row - 1, 5).toInt(), w->grdRis->Cell(row, 5).toInt());
  CloseNow(w);

  // A new window starts again from the defaults.
  wStatsPronNumRit* again = SingleInstance<wStatsPronNumRit>();
  EXPECT_TRUE(again->optFiltroRottura->Value());
  EXPECT_TRUE(again->optOrdinaNumUscite->Value());
  EXPECT_FALSE(again->optOrdinaRitAttuale->Value());
  CloseNow(again);
}

// The centre of star k (1..5) of a cell, in the grid's viewport.
QColor StarCentre(const QImage& image, const QRect& cell, int k) {
  return image.pixelColor(cell.x() + (k - 1) * cell.height() + 12, cell.y() + 12);
}

TEST(StatsForecast, RatingShowsAsStarsAndDividersRunDownTheGrid) {
  guitest::StartProgram();
  wStatsPronNumRit* w = SingleInstance<wStatsPronNumRit>();
  w->show();
  w->optFiltroNessuno->Push();
  QSet<int> seen;
  for (int row = 0; row < w->grdRis->ListCount(); ++row) {
    const int stars = w->grdRis->Cell(row, 6).toInt();
    if (seen.contains(stars)) continue;
    seen.insert(stars);
    w->grdRis->scrollTo(w->grdRis->Model()->index(row, 0));
    const QImage image = w->grdRis->viewport()->grab().toImage();
    const QRect cell = w->grdRis->visualRect(w->grdRis->Model()->index(row, 6));
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(StarCentre(image, cell, k), k <= stars ? QColor(0xFF, 0xC3, 0x01) : QColor(0xDD, 0xDD, 0xDD))
          << "rating " << stars << ", star " << k;
    }
    const QRect uscite = w->grdRis->visualRect(w->grdRis->Model()->index(row, 1));
    EXPECT_EQ(image.pixelColor(uscite.x(), uscite.y() + 12), QColor(0xC0, 0xC0, 0xC0));
  }
  EXPECT_GE(seen.size(), 3) << "the real archive shows several ratings";
  CloseNow(w);

  // Below the last row: stripes and dividers, no stars (here no number passes
  // the filter, so the whole grid is that area).
  statsfreqtest::FixtureArchive noDraws({});
  statsfreqtest::ArchiveSwap swap(noDraws.Path());
  wStatsPronNumRit* none = SingleInstance<wStatsPronNumRit>();
  none->show();
  none->optFiltroMedio->Push();
  ASSERT_EQ(none->grdRis->ListCount(), 0);
  const QImage image = none->grdRis->viewport()->grab().toImage();
  const int h = none->grdRis->RowHeight();
  const int x6 = none->grdRis->columnViewportPosition(6), x1 = none->grdRis->columnViewportPosition(1);
  for (int row = 0; row < 3; ++row) {
    const QRect cell(x6, row * h, none->grdRis->columnWidth(6), h);
    EXPECT_EQ(StarCentre(image, cell, 1), row % 2 == 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFF, 0xFB, 0xEC));
    EXPECT_EQ(image.pixelColor(x6, row * h + 3), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(image.pixelColor(x1, row * h + 3), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(image.pixelColor(x1 + 3, row * h + 3), row % 2 == 0 ? QColor(0xFE, 0xFE, 0xFE) : QColor(0xED, 0xED, 0xED));
  }
  CloseNow(none);
}

TEST(StatsForecast, ImportSelectedOrEveryListedNumber) {
  guitest::StartProgram();
  wStatsPronNumRit* w = SingleInstance<wStatsPronNumRit>();
  w->show();
  ASSERT_GT(w->grdRis->ListCount(), 1);
  const qint64 first = w->NumeroRiga(0);

  // A disabled number becomes selected; the counters move by one.
  statsfreqtest::ResetBuilder();
  guitest::Controllo<Numbers90>(Builder(), "oNumeri")->DisabilitaNumero(first);
  Builder()->AggiornaLabel();
  w->cmdImporta->Push();
  EXPECT_EQ(statsfreqtest::NumbersInState(1), QSet<qint64>({first}));
  EXPECT_EQ(statsfreqtest::CounterTexts(),
            QStringList({"Numeri selezionati: 1", "Numeri liberi: 89", "Numeri disabilitati: 0"}));
  EXPECT_TRUE(statsfreqtest::BuilderChanged());

  // Another row: its own number, named on the button.
  w->grdRis->SetListIndex(1);
  EXPECT_EQ(w->cmdImporta->Caption(), QString("Importa il numero [%1] nel sistema").arg(w->NumeroRiga(1)));
  statsfreqtest::ResetBuilder();
  w->cmdImporta->Push();
  EXPECT_EQ(statsfreqtest::NumbersInState(1), QSet<qint64>({w->NumeroRiga(1)}));

  // No row selected: neither button does anything.
  w->grdRis->SetListIndex(-1);
  EXPECT_EQ(w->cmdImporta->Caption(), "Importa il numero [0] nel sistema");
  EXPECT_TRUE(w->cmdImporta->isEnabled());
  statsfreqtest::ResetBuilder();
  w->cmdImporta->Push();
  w->cmdImportaTutto->Push();
  EXPECT_TRUE(statsfreqtest::NumbersInState(1).isEmpty());
  EXPECT_FALSE(statsfreqtest::BuilderChanged());

  // Every number listed without a filter: the whole grid selected.
  w->optFiltroNessuno->Push();
  guitest::Controllo<Numbers90>(Builder(), "oNumeri")->DisabilitaNumero(45);
  Builder()->AggiornaLabel();
  w->cmdImportaTutto->Push();
  EXPECT_EQ(statsfreqtest::NumbersInState(1).size(), 90);
  EXPECT_EQ(statsfreqtest::CounterTexts(),
            QStringList({"Numeri selezionati: 90", "Numeri liberi: 0", "Numeri disabilitati: 0"}));
  EXPECT_TRUE(statsfreqtest::BuilderChanged());
  CloseNow(w);
}

}  // namespace
