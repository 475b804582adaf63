// The archive page of the running program on the real shipped archive: the
// newest draw first and selected, the two rankings and the positions a
// download stores, a click on a draw with its cascade, the download command,
// and pictures of the page at its design size, its minimum and larger.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <set>

#include "ArchiveDetailFixture.h"
#include "CustButton.h"
#include "DrawStoring.h"
#include "GuiTestSupport.h"
#include "SingleWindow.h"
#include "archive/contRiepilogo.h"
#include "archive/contStorico.h"
#include "archive/wSync.h"
#include "data/archive/mDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

class ArchivePageReal : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::StartProgram();
    main = wMain::Instance();
    page = main->cntStorico();
    ASSERT_NE(page, nullptr);
  }

  RecordSet Select(const QString& sql) {
    std::optional<RecordSet> rs = mDB::DB->SQLSelect(sql);
    EXPECT_TRUE(rs.has_value()) << mDB::DB->ErrorMessage.toStdString();
    return rs.value_or(RecordSet());
  }

  // A left click in the middle of a row of a grid.
  static void ClickRow(ListGrid* g, int row) {
    g->scrollTo(g->Model()->index(row, 0));
    const QPoint at(g->columnViewportPosition(3) + 5, g->rowViewportPosition(row) + 11);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(g->viewport(), &e);
    }
  }

  static void ClickRow(VirtualListGrid* g, qint64 row) {
    g->scrollTo(row);
    const QPoint at = g->visualRect(row, 1).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(g->viewport(), &e);
    }
  }

  wMain* main = nullptr;
  contStorico* page = nullptr;
};

TEST_F(ArchivePageReal, OpensOnTheNewestDrawWithItsPrizes) {
  const ListGrid* g = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  const qint64 total = Select("select count(*) as N from ES01_ESTRAZIONI").Field("N").IntegerValue();
  ASSERT_GT(total, 4000);
  EXPECT_EQ(g->ListCount(), std::min<qint64>(total, 5000));
  EXPECT_EQ(guitest::Controllo<QLabel>(page, "lbl0")->text(), "Ultime 3000 estrazioni");

  // Row 0 is the newest draw, and the rows run down by year and draw number.
  RecordSet newest = Select(
      "select * from ES01_ESTRAZIONI join ES02_MONTEPREMI on ES02_ANNO = ES01_ANNO and ES02_CONCORSO = ES01_CONCORSO "
      "order by ES01_ANNO desc, ES01_CONCORSO desc limit 1");
  ASSERT_EQ(newest.RecordCount(), 1);
  EXPECT_EQ(g->Cell(0, 0), mDB::ItalianLongDate(newest.Field("ES01_DATA")));
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(g->Cell(0, k), newest.Field(QString("ES01_NUM%1").arg(k)).StringValue());
  qint64 previous = std::numeric_limits<qint64>::max();
  for (int r = 0; r < g->ListCount(); ++r) {
    const RowRecord d = g->RowTag(r);
    const qint64 key = d.Field("ES01_ANNO").IntegerValue() * 1000 + d.Field("ES01_CONCORSO").IntegerValue();
    ASSERT_LT(key, previous) << "row " << r;
    previous = key;
  }
  EXPECT_EQ(g->ListIndex(), 0);

  // The prize box shows the newest draw, in Italian.
  const contRiepilogo* box = guitest::Controllo<contRiepilogo>(page, "cntRiep");
  EXPECT_EQ(box->lblInfoMontepremi->text(),
            mDB::FormatNumber(newest.Field("ES02_MONTEPREMIO").DoubleValue(), 2) + " €");
  EXPECT_EQ(box->lblInfoVinc3Num->text(), mDB::FormatNumber(newest.Field("ES02_NUMWIN_3").DoubleValue(), 0));
  const QRegularExpression amount("^\\d{1,3}(\\.\\d{3})*,\\d{2}( €)?$");
  const QRegularExpression count("^\\d{1,3}(\\.\\d{3})*$");
  for (const QLabel* l : {box->lblInfoMontepremi, box->lblInfoJackpot, box->lblInfoVinc2Imp, box->lblInfoVinc3Imp,
                          box->lblInfoVinc4Imp, box->lblInfoVinc5Imp, box->lblInfoVinc5pImp, box->lblInfoVinc6Imp})
    EXPECT_TRUE(amount.match(l->text()).hasMatch()) << l->text().toStdString();
  for (const QLabel* l : {box->lblInfoVinc2Num, box->lblInfoVinc3Num, box->lblInfoVinc4Num, box->lblInfoVinc5Num,
                          box->lblInfoVinc5pNum, box->lblInfoVinc6Num})
    EXPECT_TRUE(count.match(l->text()).hasMatch()) << l->text().toStdString();
  EXPECT_GT(box->lblInfoVinc2Num->text().size(), 3);  // thousands of winners with two numbers: grouped

  // The saved-systems page has the newest draw's numbers to verify against.
  const contSistemiSalvati* saved = main->cntSistSalvati();
  EXPECT_EQ(guitest::Controllo<QLineEdit>(saved, "txtNum1")->text(), g->Cell(0, 1));
  EXPECT_EQ(guitest::Controllo<QLineEdit>(saved, "txtNum6")->text(), g->Cell(0, 6));
  EXPECT_EQ(guitest::Controllo<QLineEdit>(saved, "txtNumJ")->text(), g->Cell(0, 7));
  EXPECT_EQ(guitest::Controllo<QLineEdit>(saved, "txtNumSS")->text(), g->Cell(0, 8));

  // Every summary and group grid is filled with its first row selected.
  for (const VirtualListGrid* x : {guitest::Controllo<VirtualListGrid>(page, "grdSomma"), guitest::Controllo<VirtualListGrid>(page, "grdPariDispari"), guitest::Controllo<VirtualListGrid>(page, "grdDistanze"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"),
                            guitest::Controllo<VirtualListGrid>(page, "grdGruppi30"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi45"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi30Tot"),
                            guitest::Controllo<VirtualListGrid>(page, "grdGruppi45Tot")}) {
    EXPECT_GT(x->ListCount(), 0) << x->objectName().toStdString();
    EXPECT_EQ(x->ListIndex(), 0) << x->objectName().toStdString();
  }
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdGruppi45")->ListCount(), 7);  // every way of splitting six numbers in two halves occurred
}

// At start the draws and the summaries are read ahead, on a thread with a
// connection of its own, while the window is built, the summaries mostly
// worked out from the draws: filled from them, the page shows what its own
// queries give, cell for cell.
TEST_F(ArchivePageReal, WhatTheStartReadsAheadIsWhatThePageQueries) {
  const ListGrid* draws = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  const std::vector<const VirtualListGrid*> summaries = {
      guitest::Controllo<VirtualListGrid>(page, "grdSomma"),       guitest::Controllo<VirtualListGrid>(page, "grdPariDispari"),
      guitest::Controllo<VirtualListGrid>(page, "grdDistanze"),    guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"),
      guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi30"),
      guitest::Controllo<VirtualListGrid>(page, "grdGruppi30Tot"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi45"),
      guitest::Controllo<VirtualListGrid>(page, "grdGruppi45Tot")};
  std::vector<const QWidget*> grids = {draws};
  grids.insert(grids.end(), summaries.begin(), summaries.end());
  auto cells = [&] {
    std::vector<QStringList> out;
    auto read = [&out](const auto* g) {
      QStringList t;
      const qint64 rows = std::min<qint64>(g->ListCount(), 40);
      for (qint64 r = 0; r < rows; ++r)
        for (int c = 0; c < g->ColumnCount(); ++c) t << g->Cell(r, c);
      t << QString::number(g->ListCount());
      out.push_back(t);
    };
    read(draws);
    for (const VirtualListGrid* g : summaries) read(g);
    return out;
  };
  // As the start left it: filled from what it read ahead.
  const std::vector<QStringList> atStart = cells();
  page->RefreshData();
  const std::vector<QStringList> queried = cells();
  for (size_t i = 0; i < grids.size(); ++i) {
    EXPECT_GT(atStart[i].size(), 1) << grids[i]->objectName().toStdString();
    EXPECT_EQ(atStart[i], queried[i]) << "at start: " << grids[i]->objectName().toStdString();
  }
  {
    DbSQLite own(mDB::DB->pathDb);
    ASSERT_TRUE(own.Connect());
    const std::optional<contStorico::DrawGridData> grid = contStorico::ReadDrawGrid(own);
    ASSERT_TRUE(grid.has_value());
    // The summaries of the real archive worked out from its draws are the
    // queries' results, value for value; the page gets the queries' own.
    contStorico::SummariesData worked;
    ASSERT_TRUE(contStorico::SummariesFromDraws(*grid->draws, worked));
    contStorico::SummariesData queried = contStorico::ReadSummaries(own);
    using S = contStorico::SummariesData;
    for (const auto& [part, name] : {std::pair{&S::pariDispari, "pariDispari"}, {&S::gruppi15, "gruppi15"},
                                     {&S::gruppi15Tot, "gruppi15Tot"}, {&S::gruppi30, "gruppi30"},
                                     {&S::gruppi30Tot, "gruppi30Tot"}, {&S::gruppi45, "gruppi45"},
                                     {&S::gruppi45Tot, "gruppi45Tot"}})
      archivetest::ExpectSameResult(worked.*part, queried.*part, name);
    page->UseDrawGridRead(grid);
    page->UseSummariesRead(std::move(queried));
  }
  page->RefreshData();
  const std::vector<QStringList> readAhead = cells();
  for (size_t i = 0; i < grids.size(); ++i) {
    EXPECT_GT(readAhead[i].size(), 1) << grids[i]->objectName().toStdString();
    EXPECT_EQ(readAhead[i], queried[i]) << grids[i]->objectName().toStdString();
  }
}

TEST_F(ArchivePageReal, ListsAreTheTwoRankingsOfTheNinetyNumbers) {
  struct Case {
    const VirtualListGrid* list;
    std::optional<RecordSet> ranking;
    qint64 (contStorico::*pos)(qint64) const;
  };
  const Case cases[] = {{guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), mDB::GetRs_ST03_Ritardatari(0), &contStorico::GetPosRitardo},
                        {guitest::Controllo<VirtualListGrid>(page, "grdFrequenti"), mDB::GetRs_ST03_Frequenti(0), &contStorico::GetPosFrequenza}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->objectName().toStdString());
    ASSERT_TRUE(c.ranking.has_value());
    ASSERT_EQ(c.list->ListCount(), 90);
    ASSERT_EQ(c.ranking->RecordCount(), 90);
    std::set<qint64> numbers, positions;
    for (int r = 0; r < 90; ++r) {
      const qint64 n = c.list->CellNumber(r, 1);
      EXPECT_EQ(n, c.ranking->Field(r, "ST03_NUMBER").IntegerValue()) << "row " << r;
      EXPECT_EQ(c.list->Cell(r, 0), QString::number(r + 1) + QString::fromUtf8("°"));
      numbers.insert(n);
      positions.insert((page->*c.pos)(n));
    }
    EXPECT_EQ(numbers.size(), 90u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 90);
    EXPECT_EQ(positions.size(), 90u);
    EXPECT_EQ(*positions.begin(), 1);
    EXPECT_EQ(*positions.rbegin(), 90);
    EXPECT_EQ(c.list->ListIndex(), 0);
  }
  // The newest draw's six numbers were drawn last: the bottom six of the delay list.
  std::set<qint64> bottom;
  for (int r = 84; r < 90; ++r) bottom.insert(guitest::Controllo<VirtualListGrid>(page, "grdRitardatari")->CellNumber(r, 1));
  std::set<qint64> six;
  for (int k = 1; k <= 6; ++k) six.insert(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->CellNumber(0, k));
  EXPECT_EQ(bottom, six);
}

// The download asks the page for each drawn number's positions just before it
// counts the draw: what the page answers now is what the next draw stores.
TEST_F(ArchivePageReal, PositionsAreWhatTheNextStoredDrawRecords) {
  page->RefreshRitardatari();
  page->RefreshFrequenti();
  std::array<int, 6> numbers{};
  const int rows[6] = {0, 16, 33, 50, 71, 89};
  for (int i = 0; i < 6; ++i) numbers[static_cast<size_t>(i)] = static_cast<int>(guitest::Controllo<VirtualListGrid>(page, "grdRitardatari")->CellNumber(rows[i], 1));
  std::map<qint64, std::pair<qint64, qint64>> asked;
  for (int n : numbers) asked[n] = {page->GetPosRitardo(n), page->GetPosFrequenza(n)};

  RecordSet newest = Select("select * from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1");
  const QDate next = newest.Field("ES01_DATA").DateValue().value_or(QDate(2026, 1, 1)).addDays(2);
  const qint64 concorso = next.year() == newest.Field("ES01_ANNO").IntegerValue()
                              ? newest.Field("ES01_CONCORSO").IntegerValue() + 1
                              : 1;
  const mDrawStoring::Result stored =
      mDrawStoring::StoreDraw(archivetest::Detail(next.toString(Qt::ISODate), concorso, numbers, 1, 2));
  ASSERT_TRUE(stored.stored()) << stored.message.toStdString();

  RecordSet es04 = Select(QString("select * from ES01_ESTRAZIONI join ES04_STATS on ES04_ANNO = ES01_ANNO and "
                                  "ES04_CONCORSO = ES01_CONCORSO where ES01_ANNO = %1 and ES01_CONCORSO = %2")
                              .arg(next.year())
                              .arg(concorso));
  ASSERT_EQ(es04.RecordCount(), 1);
  for (int k = 1; k <= 6; ++k) {
    const qint64 n = es04.Field(QString("ES01_NUM%1").arg(k)).IntegerValue();
    ASSERT_TRUE(asked.count(n)) << n;
    EXPECT_EQ(es04.Field(QString("ES04_NUM%1_RIT_POS").arg(k)).IntegerValue(), asked[n].first) << n;
    EXPECT_EQ(es04.Field(QString("ES04_NUM%1_FREQ_POS").arg(k)).IntegerValue(), asked[n].second) << n;
  }
  EXPECT_EQ(asked[numbers[0]].first, 1);
  EXPECT_EQ(asked[numbers[5]].first, 90);

  // After a refresh the stored draw is the newest row, selected.
  page->RefreshData();
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->RowTag(0).Field("ES01_CONCORSO").IntegerValue(), concorso);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListIndex(), 0);
}

TEST_F(ArchivePageReal, ClickingADrawOfAnEarlierYearSelectsItEverywhere) {
  main->show();
  ListGrid* g = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  // The first draw of the year before the newest one.
  const qint64 year = g->RowTag(0).Field("ES01_ANNO").IntegerValue() - 1;
  int row = -1;
  for (int r = 0; r < g->ListCount() && row < 0; ++r)
    if (g->RowTag(r).Field("ES01_ANNO").IntegerValue() == year) row = r;
  ASSERT_GE(row, 0);
  const RowRecord d = g->RowTag(row);
  const QString anno = QString::number(year), concorso = d.Field("ES01_CONCORSO").StringValue();

  contSistemiSalvati* saved = main->cntSistSalvati();

  // The saved-systems page chooses the same draw: its year, its number (the
  // year's draws listed), its numbers, and the header names it.
  ClickRow(g, row);
  ASSERT_EQ(g->ListIndex(), row);
  EXPECT_EQ(guitest::Controllo<QComboBox>(saved, "cboAnno")->currentText(), anno);
  EXPECT_EQ(guitest::Controllo<QComboBox>(saved, "cboConcorso")->currentText(), concorso);
  EXPECT_EQ(guitest::Controllo<QComboBox>(saved, "cboConcorso")->itemText(0),
            QString::number(mDB::GetRs_ESXX_Anno(year, true)->Field("ES01_CONCORSO").IntegerValue()));
  EXPECT_EQ(saved->TitoloEstrazione(), "Concorso numero " + concorso + " anno " + anno);
  EXPECT_EQ(page->Stato().concorso, concorso.toLongLong());
  EXPECT_EQ(page->Stato().numeri[0], g->CellNumber(row, 1));
  const std::pair<QLineEdit*, int> fields[] = {{guitest::Controllo<QLineEdit>(saved, "txtNum1"), 1}, {guitest::Controllo<QLineEdit>(saved, "txtNum2"), 2}, {guitest::Controllo<QLineEdit>(saved, "txtNum3"), 3},
                                               {guitest::Controllo<QLineEdit>(saved, "txtNum4"), 4}, {guitest::Controllo<QLineEdit>(saved, "txtNum5"), 5}, {guitest::Controllo<QLineEdit>(saved, "txtNum6"), 6},
                                               {guitest::Controllo<QLineEdit>(saved, "txtNumJ"), 7}, {guitest::Controllo<QLineEdit>(saved, "txtNumSS"), 8}};
  for (const auto& [field, column] : fields) EXPECT_EQ(field->text(), g->Cell(row, column)) << column;
  EXPECT_EQ(guitest::Controllo<contRiepilogo>(page, "cntRiep")->lblInfoMontepremi->text(),
            mDB::FormatNumber(d.Field("ES02_MONTEPREMIO").DoubleValue(), 2) + " €");
  EXPECT_EQ(guitest::Controllo<contRiepilogo>(page, "cntRiep")->lblInfoVinc4Imp->text(), mDB::FormatNumber(d.Field("ES02_QUOTA_4").DoubleValue(), 2));

  // Clicking a row of a list selects it there and leaves the draw selected.
  ClickRow(guitest::Controllo<VirtualListGrid>(page, "grdFrequenti"), 3);
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdFrequenti")->ListIndex(), 3);
  EXPECT_EQ(g->ListIndex(), row);
  guitest::SaveArtifact(main, "archive", "archive_page_earlier_draw.png");
}

TEST_F(ArchivePageReal, DownloadCommandOpensTheDownloadWindowForTheMainWindow) {
  struct Seen {
    bool opened = false;
    wMain* parent = nullptr;
    QColor back;
    bool aggiorna = true;
  } seen;
  // Reads the window while it is up (or right after, while the window does
  // nothing yet) and closes it.
  QTimer::singleShot(0, [&seen] {
    if (wSync* w = OpenSingleInstance<wSync>()) {
      seen = {true, w->ParentWindow, w->BackColor, w->bAggiornaStorico};
      w->close();
    }
  });
  ASSERT_EQ(main->Stato().cColorBackground, QColor(0x4E, 0x9F, 0x43));
  const int selected = guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListIndex();
  guitest::Controllo<CustButton>(page, "cmdAggiornaEstrazioni")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return seen.opened; }, 5000));
  EXPECT_EQ(seen.parent, main);
  EXPECT_EQ(seen.back, main->Stato().cColorBackground);
  EXPECT_FALSE(seen.aggiorna);
  // Closing without an update leaves the page as it was.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListIndex(), selected);
}

TEST_F(ArchivePageReal, PicturesAtDesignMinimumAndLargerSizes) {
  main->show();
  const struct {
    QSize client;
    const char* name;
  } sizes[] = {{{1260, 800}, "archive_page.png"}, {{1100, 686}, "archive_page_min.png"},
               {{1500, 900}, "archive_page_large.png"}};
  for (const auto& s : sizes) {
    main->resize(s.client.width(), s.client.height() + main->menuBar()->height());
    QApplication::processEvents();
    EXPECT_EQ(main->centralWidget()->size(), s.client) << s.name;
    // The draw grid and the prize box keep their right-hand distances.
    EXPECT_EQ(page->width() - guitest::Controllo<contRiepilogo>(page, "cntRiep")->geometry().right(), 1260 - (985 + 270) + 1) << s.name;
    EXPECT_EQ(page->width() - guitest::Controllo<ListGrid>(page, "grdEstrazioni")->geometry().right(), 1260 - (5 + 970) + 1) << s.name;
    guitest::SaveArtifact(main, "archive", s.name);
  }
  guitest::SaveArtifact(guitest::Controllo<contRiepilogo>(page, "cntRiep"), "archive", "prize_box.png");
}

}  // namespace
