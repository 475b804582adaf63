// The saved-systems page of the running program, with a saved system
// verified against the newest draw, placed at the main window's minimum size,
// at sizes between it and the default and above: every control stays usable
// (nothing overlaps, is cut or leaves the page), and the default size keeps
// the designed places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "PageLayoutTest.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

class SavedSystemsLayout : public guitest::PageLayoutTest<contSistemiSalvati> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenPage(&wMain::cntSistSalvati));
    // Ten numbers, all their sextets.
    const std::vector<qint64> numbers = {3, 9, 18, 27, 35, 44, 56, 61, 76, 82};
    std::vector<ClsColonna> columns;
    for (int a = 0; a < 10; ++a)
      for (int b = a + 1; b < 10; ++b)
        for (int c = b + 1; c < 10; ++c)
          for (int d = c + 1; d < 10; ++d)
            for (int e = d + 1; e < 10; ++e)
              for (int f = e + 1; f < 10; ++f) {
                ClsColonna col;
                col.ID = static_cast<qint64>(columns.size()) + 1;
                col.Num1 = numbers[a], col.Num2 = numbers[b], col.Num3 = numbers[c];
                col.Num4 = numbers[d], col.Num5 = numbers[e], col.Num6 = numbers[f];
                columns.push_back(col);
              }
    SS01_SISTEMI s;
    s.SS01_DATA = QDate(2026, 10, 1);
    s.SS01_NOME = QStringLiteral("Dieci numeri - integrale di prova con un nome lungo");
    s.SS01_NUMERI = QStringLiteral("3,9,18,27,35,44,56,61,76,82");
    s.SS01_TOT_NUMERI = 10;
    s.SS01_GARANZIA_DEL = 6;
    s.SS01_GARANZIA_CON = 6;
    s.SS01_TOT_COLONNE = static_cast<qint64>(columns.size());
    const userDB::Esito saved = userDB::SalvaSistema(s, columns);
    ASSERT_TRUE(saved.Ok) << saved.Messaggio.toStdString();
    page->RefreshData(saved.ID);
    main->cmdSistemiSalvati_Action();
    main->show();
    ASSERT_EQ(page->grdColonne->ListCount(), 210);
  }
};

TEST_F(SavedSystemsLayout, EveryControlStaysUsableFromTheMinimumSizeUp) {
  const struct {
    QSize client;
    const char* picture;
  } sizes[] = {{{1100, 686}, "saved_systems_minimum.png"}, {{1180, 743}, "saved_systems_middle.png"},
               {{1260, 800}, nullptr}, {{1500, 950}, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.client.width() << " x " << s.client.height());
    Client(s.client.width(), s.client.height());
    const QStringList problems = guitest::LayoutProblems(page);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    if (s.picture) guitest::SaveArtifact(main, "systems", s.picture);
  }
}

// At the default size every control is where the page was designed to put it.
TEST_F(SavedSystemsLayout, DefaultSizeKeepsTheDesignedPlaces) {
  Client(1100, 686);
  Client(1260, 800);
  const std::pair<QWidget*, QRect> places[] = {
      {page->grdSistemi, {5, 25, 910, 300}},           {page->grdColonne, {925, 25, 330, 609}},
      {page->lstNumeri, {125, 330, 790, 40}},          {page->cmdCaricaSistema, {5, 382, 200, 30}},
      {page->cmdRinominaSistema, {429, 382, 200, 30}}, {page->cboAnno, {5, 490, 68, 20}},
      {page->grdRis, {165, 484, 140, 230}},            {page->cnvVerifica, {317, 484, 598, 196}},
      {page->cmdVerificaSistema, {317, 684, 200, 30}}, {page->cmdEsportaCSV, {925, 644, 162, 30}},
      {page->cmdStampaSistema, {1093, 684, 162, 30}},  {page->txtNumSS, {85, 684, 70, 30}},
  };
  for (const auto& [w, r] : places) EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString();
  const QStringList problems = guitest::LayoutProblems(page);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
