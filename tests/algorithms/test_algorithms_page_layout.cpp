// The algorithms page of the running program, with an algorithm and its
// rules selected, placed at the main window's minimum size, at a size
// between it and the default and above: every control stays usable (nothing
// overlaps, is cut or leaves the page).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>

#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "LongNameCheck.h"
#include "algorithms/contAlgoritmi.h"
#include "data/user/userDB.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

TEST(AlgorithmsPageLayout, EveryControlStaysUsableFromTheMinimumSizeUp) {
  guitest::StartProgram();
  wMain* main = wMain::Instance();
  contAlgoritmi* page = main->cntAlgoritmi();
  ASSERT_NE(page, nullptr);
  AL01_ALGORITMI a;
  a.AL01_NOME = QStringLiteral("Ritardatari d'autunno senza gemelli");
  a.AL01_DATA = QDate(2024, 10, 3);
  a.AL01_DESCR = QStringLiteral("I 20 più ritardatari senza i numeri usciti nelle ultime 2 estrazioni.");
  qint64 id = 0;
  ASSERT_TRUE(userDB::Insert_AL01(a, &id));
  for (int pos = 1; pos <= 4; ++pos) {
    AL02_REGOLE r;
    r.AL02_ID_AL01 = id;
    r.AL02_POS = pos;
    r.AL02_COMANDO = pos % 3;
    r.AL02_TIPO = pos;
    r.AL02_DAL = 1;
    r.AL02_AL = 30;
    ASSERT_TRUE(userDB::Insert_AL02(r));
  }
  page->RefreshData();
  guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->SetListIndex(0);
  guitest::Controllo<ListGrid>(page, "grdRegole")->SetListIndex(1);
  main->cmdAlgoritmi_Action();
  main->show();

  const struct {
    QSize client;
    const char* picture;
  } sizes[] = {{{1100, 686}, "algorithms_page_minimum.png"}, {{1180, 743}, "algorithms_page_middle.png"},
               {{1260, 800}, nullptr}, {{1500, 950}, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.client.width() << " x " << s.client.height());
    main->resize(s.client.width(), s.client.height() + main->menuBar()->height());
    QApplication::processEvents();
    ASSERT_EQ(page->size(), QSize(s.client.width(), s.client.height() - 81));
    const QStringList problems = guitest::LayoutProblems(page);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    if (s.picture) guitest::SaveArtifact(main, "algorithms", s.picture);
  }
  main->resize(1260, 800 + main->menuBar()->height());
}

// A name and a description far wider than their columns, at the window's
// minimum size: cut short with "..." in the list's own size, the whole text
// in their tooltip.
TEST(AlgorithmsPageLayout, ALongNameIsCutShortNotShrunk) {
  guitest::StartProgram();
  wMain* main = wMain::Instance();
  contAlgoritmi* page = main->cntAlgoritmi();
  ASSERT_NE(page, nullptr);
  QString lungo;
  while (lungo.size() < 200) lungo += QStringLiteral("Ritardatari lunghi ");
  lungo = lungo.left(200);
  for (const QString& nome : {lungo, QStringLiteral("Ritardatari lunghi"), QStringLiteral("Altro")}) {
    AL01_ALGORITMI a;
    a.AL01_NOME = nome;
    a.AL01_DATA = QDate(2024, 10, 3);
    a.AL01_DESCR = nome;
    qint64 id = 0;
    ASSERT_TRUE(userDB::Insert_AL01(a, &id));
  }
  page->RefreshData();
  ListGrid* algoritmi = guitest::Controllo<ListGrid>(page, "grdAlgoritmi");
  auto rowOf = [algoritmi](const QString& nome) {
    for (int r = 0; r < algoritmi->ListCount(); ++r)
      if (algoritmi->Cell(r, 2) == nome) return r;
    return -1;
  };
  algoritmi->SetListIndex(rowOf(QStringLiteral("Altro")));
  main->cmdAlgoritmi_Action();
  main->show();
  main->resize(1100, 686 + main->menuBar()->height());
  QApplication::processEvents();
  for (int column : {2, 3}) {
    SCOPED_TRACE(column);
    guitest::ExpectNameCutShort(algoritmi, rowOf(lungo), rowOf(QStringLiteral("Ritardatari lunghi")), column, lungo);
  }
  guitest::SaveArtifact(main, "algorithms", "algorithms_page_long_name.png");
  main->resize(1260, 800 + main->menuBar()->height());
}

}  // namespace
