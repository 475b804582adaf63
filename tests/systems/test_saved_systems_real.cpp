// The saved-systems page in the running program on the real shipped archive:
// the draw chosen at start-up, a saved system verified against real draws
// (chosen on the archive page and on the page itself) and compared with a
// count made here, and a picture of the page in the main window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <set>

#include "ColonneMostrate.h"
#include "VirtualGrid.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "SavedSystemSupport.h"
#include "archive/contStorico.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

struct Draw {
  qint64 anno = 0, concorso = 0;
  std::set<qint64> sei;
  qint64 jolly = 0;
  std::vector<qint64> ordine;  // the six as stored
};

class SavedSystemsReal : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::StartProgram();
    main = wMain::Instance();
    page = main->cntSistSalvati();
    archive = main->cntStorico();
  }

  static Draw DrawOf(const RecordSet& rs, int r) {
    Draw d;
    d.anno = rs.Field(r, "ES01_ANNO").IntegerValue();
    d.concorso = rs.Field(r, "ES01_CONCORSO").IntegerValue();
    for (int k = 1; k <= 6; ++k) {
      const qint64 n = rs.Field(r, QString("ES01_NUM%1").arg(k)).IntegerValue();
      d.sei.insert(n);
      d.ordine.push_back(n);
    }
    d.jolly = rs.Field(r, "ES01_NUMJ").IntegerValue();
    return d;
  }
  // Every draw of the archive, newest first.
  static std::vector<Draw> Draws() {
    std::optional<RecordSet> rs = mDB::DB->SQLSelect(
        "select * from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc");
    std::vector<Draw> out;
    if (!rs) return out;
    for (int r = 0; r < rs->RecordCount(); ++r) out.push_back(DrawOf(*rs, r));
    return out;
  }

  // Saves the integral system of the numbers; returns its id.
  static qint64 SaveIntegral(const QString& nome, std::vector<qint64> numeri) {
    std::sort(numeri.begin(), numeri.end());
    const std::vector<ClsColonna> cols = testsupport::Integrale(numeri);
    return testsupport::SalvaSistemaDiProva(nome, numeri, cols, QDate::currentDate());
  }

  // The page's results, totals and count against a draw counted here.
  void ExpectVerifiedAgainst(const Draw& d, const std::vector<qint64>& numeri) {
    const QString where = QString("draw %1/%2").arg(d.concorso).arg(d.anno);
    QStringList attesi;
    std::map<QString, int> totali;
    for (const ClsColonna& c : page->Stato().Ridotte) {
      const std::set<qint64> col = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
      int hits = 0;
      for (qint64 n : d.sei) hits += col.count(n) ? 1 : 0;
      const QString r = hits == 5 && col.count(d.jolly) ? QString("5+1") : QString::number(hits);
      attesi << r;
      ++totali[r];
    }
    QStringList risultati, righe;
    for (int r = 0; r < guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(); ++r) risultati << page->RisultatoColonna(r);
    EXPECT_EQ(risultati, attesi) << where.toStdString();
    for (int r = 0; r < guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(); ++r)
      righe << guitest::Controllo<ListGrid>(page, "grdRis")->Cell(r, 0) + "=" + guitest::Controllo<ListGrid>(page, "grdRis")->Cell(r, 1);
    QStringList righeAttese;
    for (const char* l : {"0", "1", "2", "3", "4", "5", "5+1", "6"})
      righeAttese << QString(l) + "=" + QString::number(totali[l]);
    EXPECT_EQ(righe, righeAttese) << where.toStdString();
    int vincenti = 0;
    for (qint64 n : numeri) vincenti += d.sei.count(n) ? 1 : 0;
    EXPECT_EQ(page->Stato().iNumeriVincenti, vincenti) << where.toStdString();
    EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboAnno")->currentText(), QString::number(d.anno)) << where.toStdString();
    EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->currentText(), QString::number(d.concorso)) << where.toStdString();
    EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNum1")->text(), QString::number(d.ordine[0])) << where.toStdString();
    EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNumJ")->text(), QString::number(d.jolly)) << where.toStdString();
  }

  int ArchiveRow(const Draw& d) const {
    const ListGrid* g = guitest::Controllo<ListGrid>(archive, "grdEstrazioni");
    for (int r = 0; r < g->ListCount(); ++r) {
      const RowRecord t = g->RowTag(r);
      if (t.Field("ES01_ANNO").IntegerValue() == d.anno && t.Field("ES01_CONCORSO").IntegerValue() == d.concorso)
        return r;
    }
    return -1;
  }

  wMain* main = nullptr;
  contSistemiSalvati* page = nullptr;
  contStorico* archive = nullptr;
};

TEST_F(SavedSystemsReal, StartsOnTheNewestDrawOfTheArchive) {
  const std::vector<Draw> draws = Draws();
  ASSERT_GT(draws.size(), 4000u);
  const Draw& newest = draws.front();
  // The newest draw is of the year the pop-up starts on or of an earlier one:
  // either way its draw list is there and the newest draw chosen.
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboAnno")->currentText(), QString::number(newest.anno));
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->currentText(), QString::number(newest.concorso));
  EXPECT_GT(guitest::Controllo<QComboBox>(page, "cboConcorso")->count(), 0);
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNum6")->text(), QString::number(newest.ordine[5]));
}

TEST_F(SavedSystemsReal, VerifiesASavedSystemAgainstRealDrawsLikeACountByHand) {
  const std::vector<Draw> draws = Draws();
  ASSERT_GT(draws.size(), 4000u);
  const Draw& newest = draws.front();
  // The newest draw's six numbers, its Jolly and two more: 84 columns, among
  // them a "6", "5+1" columns and "5" columns for that draw.
  std::vector<qint64> numeri(newest.sei.begin(), newest.sei.end());
  numeri.push_back(newest.jolly);
  for (qint64 n = 1; numeri.size() < 9; ++n)
    if (std::find(numeri.begin(), numeri.end(), n) == numeri.end()) numeri.push_back(n);
  const qint64 id = SaveIntegral("Nove numeri dell'ultima estrazione", numeri);
  page->RefreshData(id);
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  ASSERT_EQ(page->Stato().Ridotte.size(), 84u);

  // Chosen on the archive page: the newest draw, one in the middle, the oldest.
  for (size_t k : {size_t(0), size_t(1), draws.size() / 2, draws.size() - 1}) {
    const int row = ArchiveRow(draws[k]);
    ASSERT_GE(row, 0);
    guitest::Controllo<ListGrid>(archive, "grdEstrazioni")->SetListIndex(row);
    QCoreApplication::processEvents();  // a field written last is verified once written
    ExpectVerifiedAgainst(draws[k], numeri);
    if (k == 0) {
      EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->Cell(7, 1), "1");  // "6"
      EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->Cell(6, 1), "6");  // "5+1": five of the six with the Jolly
      EXPECT_EQ(page->Stato().iNumeriVincenti, 6);
    }
  }

  // Chosen on the page: a draw of every fourth year.
  for (const Draw& d : draws) {
    if (d.anno % 4 != 1 || d.concorso != 10) continue;
    guitest::Controllo<QComboBox>(page, "cboAnno")->setCurrentIndex(guitest::Controllo<QComboBox>(page, "cboAnno")->findText(QString::number(d.anno)));
    guitest::Controllo<QComboBox>(page, "cboConcorso")->setCurrentIndex(guitest::Controllo<QComboBox>(page, "cboConcorso")->findText(QString::number(d.concorso)));
    ExpectVerifiedAgainst(d, numeri);
  }

  // Back to the newest draw for the picture, the page shown by its tab.
  guitest::Controllo<ListGrid>(archive, "grdEstrazioni")->SetListIndex(0);
  guitest::Controllo<CustTabButton>(main, "cmdSistemiSalvati")->Push();
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(main, "tbPage")->currentIndex(), 2);
  EXPECT_EQ(page->ParentWindow, main);
  guitest::Controllo<VirtualListGrid>(page, "grdColonne")->SetListIndex(0);
  guitest::SaveArtifact(main, "systems", "saved_systems_real.png");
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

}  // namespace
