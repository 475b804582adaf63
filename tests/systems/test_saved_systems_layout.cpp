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

#include "ColonneMostrate.h"
#include "VirtualGrid.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "LayoutCheck.h"
#include "LongNameCheck.h"
#include "PageLayoutTest.h"
#include "SavedSystemSupport.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

class SavedSystemsLayout : public guitest::PageLayoutTest<contSistemiSalvati> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenPage(&wMain::cntSistSalvati));
    // Ten numbers, all their sextets.
    const std::vector<qint64> numbers = {3, 9, 18, 27, 35, 44, 56, 61, 76, 82};
    const qint64 id = testsupport::SalvaSistemaDiProva(QStringLiteral("Dieci numeri - integrale di prova con un nome lungo"),
                                                       numbers, testsupport::Integrale(numbers), QDate(2026, 10, 1));
    ASSERT_GT(id, 0);
    page->RefreshData(id);
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    main->cmdSistemiSalvati_Action();
    main->show();
    ASSERT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 210);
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

// A name far wider than its column, at the window's minimum size: cut short
// with "..." in the list's own size, the whole name in its tooltip.
TEST_F(SavedSystemsLayout, ALongNameIsCutShortNotShrunk) {
  QString lungo;
  while (lungo.size() < 200) lungo += QStringLiteral("Sistema lungo ");
  lungo = lungo.left(200);
  const std::vector<qint64> numbers = {1, 2, 3, 4, 5, 6, 7};
  for (const QString& nome : {lungo, QStringLiteral("Sistema lungo")})
    ASSERT_GT(testsupport::SalvaSistemaDiProva(nome, numbers, testsupport::Integrale(numbers), QDate(2026, 10, 2)), 0);
  page->RefreshData(0);
  ListGrid* sistemi = guitest::Controllo<ListGrid>(page, "grdSistemi");
  auto rowOf = [sistemi](const QString& nome) {
    for (int r = 0; r < sistemi->ListCount(); ++r)
      if (sistemi->Cell(r, 2) == nome) return r;
    return -1;
  };
  sistemi->SetListIndex(rowOf(QStringLiteral("Dieci numeri - integrale di prova con un nome lungo")));
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  Client(1100, 686);
  guitest::ExpectNameCutShort(sistemi, rowOf(lungo), rowOf(QStringLiteral("Sistema lungo")), 2, lungo);
  guitest::SaveArtifact(main, "systems", "saved_systems_long_name.png");
}

// At the default size every control is where the page was designed to put it.
TEST_F(SavedSystemsLayout, DefaultSizeKeepsTheDesignedPlaces) {
  Client(1100, 686);
  Client(1260, 800);
  const std::pair<QWidget*, QRect> places[] = {
      {guitest::Controllo<ListGrid>(page, "grdSistemi"), {5, 25, 910, 300}},           {guitest::Controllo<VirtualListGrid>(page, "grdColonne"), {925, 25, 330, 609}},
      {guitest::Controllo<ListGrid>(page, "lstNumeri"), {125, 330, 790, 40}},          {guitest::Controllo<CustButton>(page, "cmdCaricaSistema"), {5, 382, 200, 30}},
      {guitest::Controllo<CustButton>(page, "cmdRinominaSistema"), {429, 382, 200, 30}}, {guitest::Controllo<QComboBox>(page, "cboAnno"), {5, 490, 68, 20}},
      {guitest::Controllo<ListGrid>(page, "grdRis"), {165, 484, 140, 230}},            {guitest::Controllo<QWidget>(page, "cnvVerifica"), {317, 484, 598, 196}},
      {guitest::Controllo<CustButton>(page, "cmdVerificaSistema"), {317, 684, 200, 30}}, {guitest::Controllo<CustButton>(page, "cmdEsportaCSV"), {925, 644, 162, 30}},
      {guitest::Controllo<CustButton>(page, "cmdStampaSistema"), {1093, 684, 162, 30}},  {guitest::Controllo<QLineEdit>(page, "txtNumSS"), {85, 684, 70, 30}},
  };
  for (const auto& [w, r] : places) EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString();
  const QStringList problems = guitest::LayoutProblems(page);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
