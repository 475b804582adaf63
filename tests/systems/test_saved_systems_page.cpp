// The saved-systems page on a small archive and user database of its own:
// the list, the selected system with its columns and verification, the draw
// picker (a year without draws, a draw not found), typed numbers, the result
// of each column on its own row, the layout at its minimum size and a picture.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "VirtualGrid.h"
#include "Controlli.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "SavedSystemsFixture.h"
#include "Controlli.h"

namespace {

using systemstest::Atteso;
using systemstest::Col;
using systemstest::Integrale;
using systemstest::SavedSystemsPage;

auto* const kArchive = ::testing::AddGlobalTestEnvironment(new systemstest::TestArchive);

template <class Grid>
QStringList Row(const Grid* g, int row) {
  QStringList cells;
  for (int c = 0; c < g->ColumnCount(); ++c) cells << g->Cell(row, c);
  return cells;
}

TEST_F(SavedSystemsPage, ListsNewestDayFirstWithEachRowsWholeRecord) {
  // Nothing saved: an empty list with its headings, every command disabled.
  Aggiorna(0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), -1);
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(ComandiAbilitati(false));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->Heading(5), "con X numeri");

  const qint64 a = Save("Primo", {1, 2, 3, 4, 5, 6, 7}, Integrale({1, 2, 3, 4, 5, 6, 7}), QDate(2024, 5, 2));
  const qint64 b = Save("Secondo", {1, 2, 3, 4, 5, 6}, {Col(1, {1, 2, 3, 4, 5, 6})}, QDate(2024, 5, 1));
  const qint64 c = Save("L'ultimo", {10, 20, 30, 40, 50, 60}, {Col(1, {10, 20, 30, 40, 50, 60})}, QDate(2024, 5, 2));
  Exec(QString("update SS01_SISTEMI set SS01_GARANZIA_CON = null where SS01_ID = %1").arg(c));

  Aggiorna(0);
  EXPECT_EQ(refreshes, 1);
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 3);
  // Saved on the same day: by id; the day before: after them.
  EXPECT_EQ(Row(guitest::Controllo<ListGrid>(page, "grdSistemi"), 0), QStringList({QString::number(a), "02/05/2024", "Primo", "7", "6", "6", "7"}));
  EXPECT_EQ(Row(guitest::Controllo<ListGrid>(page, "grdSistemi"), 1),
            QStringList({QString::number(c), "02/05/2024", "L'ultimo", "6", "6", "0", "1"}));
  EXPECT_EQ(Row(guitest::Controllo<ListGrid>(page, "grdSistemi"), 2), QStringList({QString::number(b), "01/05/2024", "Secondo", "6", "6", "6", "1"}));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->columnWidth(0), 0);
  // The first row is selected and its system shown, every command enabled.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), 0);
  EXPECT_EQ(page->Stato().Ridotte.size(), 7u);
  EXPECT_TRUE(ComandiAbilitati(true));
  // Each row carries its whole record.
  const RowRecord tag = guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(2);
  EXPECT_EQ(tag.Field("SS01_NUMERI").StringValue(), "1,2,3,4,5,6");
  EXPECT_EQ(tag.Field("SS01_IDX_GARANZIA").IntegerValue(), 0);
  EXPECT_TRUE(tag.Columns().contains("SS01_GRUPPO3_NUMS"));

  // A given id is selected again after the fill; an unknown one gives the first row.
  Aggiorna(b);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), 2);
  EXPECT_EQ(page->Stato().Ridotte.size(), 1u);
  Aggiorna(9999);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), 0);
  EXPECT_EQ(refreshes, 3);

  // Losing the selection empties the column grid and disables the commands.
  Scegli(-1);
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 0);
  EXPECT_TRUE(ComandiAbilitati(false));

  // A large system's count of columns is written with the thousands
  // separators, as the builder writes it.
  Exec(QString("update SS01_SISTEMI set SS01_TOT_COLONNE = 1234567 where SS01_ID = %1").arg(b));
  Aggiorna(b);
  const ListGrid* sistemi = guitest::Controllo<ListGrid>(page.get(), "grdSistemi");
  ASSERT_NE(sistemi, nullptr);
  EXPECT_EQ(sistemi->Cell(2, 6), "1.234.567");
}

TEST_F(SavedSystemsPage, VerifiesEveryColumnAgainstTheChosenDrawOnItsOwnRow) {
  // Columns stored with a gap in their numbering (1, 2, 4, 5): each result
  // belongs to its own row all the same.
  const std::vector<ClsColonna> cols = {Col(1, {5, 12, 23, 34, 56, 78}), Col(2, {5, 12, 23, 34, 56, 90}),
                                        Col(4, {1, 2, 3, 4, 5, 6}), Col(5, {5, 12, 23, 34, 89, 90})};
  Save("Con un buco", {1, 2, 3, 4, 5, 6, 12, 23, 34, 56, 78, 89, 90}, cols);
  Aggiorna(0);
  ScegliEstrazione(2024, 3);
  EXPECT_EQ(Campi(), QStringList({"5", "12", "23", "34", "56", "78", "90", "1"}));
  const std::set<qint64> sei = {5, 12, 23, 34, 56, 78};
  QStringList attesi;
  for (const ClsColonna& c : cols) attesi << Atteso(c, sei, 90);
  EXPECT_EQ(attesi, QStringList({"6", "5+1", "1", "4"}));
  EXPECT_EQ(Risultati(), attesi);
  EXPECT_EQ(Totali(), TotaliAttesi(attesi));
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->Cell(2, 0), "4°");
  // 5, 12, 23, 34, 56 and 78 are among the system's numbers.
  EXPECT_EQ(page->Stato().iNumeriVincenti, 6);

  // Another draw of the year: the same columns, scored again.
  ScegliEstrazione(2024, 1);
  attesi.clear();
  for (const ClsColonna& c : cols) attesi << Atteso(c, {1, 2, 3, 4, 5, 6}, 7);
  EXPECT_EQ(Risultati(), attesi);
  EXPECT_EQ(Totali(), TotaliAttesi(attesi));
  EXPECT_EQ(page->Stato().iNumeriVincenti, 6);
}

TEST_F(SavedSystemsPage, StripShowsTheSystemsNumbersAndCountsTheDrawnOnes) {
  Save("Sette numeri", {5, 12, 33, 47, 61, 80, 88}, Integrale({5, 12, 33, 47, 61, 80, 88}));
  Aggiorna(0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "lstNumeri")->ListCount(), 1);
  QStringList strip;
  for (int c = 0; c < 7; ++c) strip << guitest::Controllo<ListGrid>(page, "lstNumeri")->Cell(0, c);
  EXPECT_EQ(strip, QStringList({"5", "12", "33", "47", "61", "80", "88"}));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "lstNumeri")->columnWidth(0), 25);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "lstNumeri")->columnWidth(6), 25);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "lstNumeri")->columnWidth(7), 0);

  // 12, 33 and 80 drawn; 5 only as the Jolly.
  Scrivi({"12", "20", "33", "45", "80", "90"}, "5");
  guitest::Controllo<CustButton>(page, "cmdVerificaSistema")->Push();
  EXPECT_EQ(page->Stato().iNumeriVincenti, 3);
  // "07"-like texts are numbers: "012" is 12 (the field takes three characters).
  Scrivi({"012", "20", "033", "45", "80", "90"}, "5");
  guitest::Controllo<CustButton>(page, "cmdVerificaSistema")->Push();
  EXPECT_EQ(page->Stato().iNumeriVincenti, 3);
  QStringList attesi;
  for (const ClsColonna& c : page->Stato().Ridotte) attesi << Atteso(c, {12, 20, 33, 45, 80, 90}, 5);
  EXPECT_EQ(Risultati(), attesi);
}

TEST_F(SavedSystemsPage, TypedNumbersAreCheckedBeforeVerifying) {
  Save("Sistema", {5, 7, 12, 23, 34, 56, 78}, Integrale({5, 7, 12, 23, 34, 56, 78}));
  Aggiorna(0);
  ScegliEstrazione(2024, 3);
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 8);

  struct Case {
    std::array<QString, 6> sei;
    QString jolly;
    QString spiegazione;  // "" when the verification runs
  };
  const Case cases[] = {
      {{"5", "12", "23", "34", "56", "91"}, "1", "Il N.6 deve essere un numero da 1 a 90."},
      {{"5", "12", "12", "34", "56", "78"}, "1", "Il numero 12 è scritto due volte tra i numeri estratti."},
      {{"5", "12", "23", "34", "56", "abc"}, "", "Il N.6 deve essere un numero da 1 a 90."},
      {{"5", "12", "23", "34", "56", "78"}, "78", "Il Jolly non può essere uno dei sei numeri estratti."},
      {{"", "", "", "", "", ""}, "", "Scrivi i sei numeri estratti, da 1 a 90."},
      {{"07", "12", "23", "34", "56", "78"}, "", ""},
  };
  for (const Case& k : cases) {
    guitest::DialogCapture capture;
    Scrivi(k.sei, k.jolly, "99");
    guitest::Controllo<CustButton>(page, "cmdVerificaSistema")->Push();
    const QString what = k.sei.front() + "... " + k.sei.back() + " J " + k.jolly;
    if (!k.spiegazione.isEmpty()) {
      ASSERT_EQ(capture.shown.size(), 1) << what.toStdString();
      EXPECT_EQ(capture.shown[0].title, "Verifica sistema");
      EXPECT_EQ(capture.shown[0].message, "Numeri estratti non validi");
      EXPECT_EQ(capture.shown[0].explanation, k.spiegazione);
      // Nothing of the draw verified before stays on the page.
      EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 0) << what.toStdString();
      EXPECT_EQ(page->RisultatoColonna(0), "");
      EXPECT_EQ(page->Stato().iNumeriVincenti, 0);
      continue;
    }
    ASSERT_EQ(capture.shown.size(), 0) << what.toStdString() << ": " << capture.Messages().join(";").toStdString();
    std::set<qint64> sei;
    for (const QString& t : k.sei) sei.insert(t.toLongLong());
    QStringList attesi;
    for (const ClsColonna& c : page->Stato().Ridotte) attesi << Atteso(c, sei, k.jolly.toLongLong());
    EXPECT_EQ(Risultati(), attesi) << what.toStdString();
    EXPECT_EQ(Totali(), TotaliAttesi(attesi)) << what.toStdString();
    // 7 typed as "07" is the system's 7: six of its numbers were drawn.
    EXPECT_EQ(page->Stato().iNumeriVincenti, 6) << what.toStdString();
  }
}

TEST_F(SavedSystemsPage, AYearWithoutDrawsOrADrawNotFoundLeavesNothingOfAnotherDraw) {
  Save("Sistema", {1, 2, 3, 4, 5, 6, 7}, Integrale({1, 2, 3, 4, 5, 6, 7}));
  Aggiorna(0);
  ScegliEstrazione(2024, 2);
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->count(), 3);
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->itemText(0), "3");  // highest first
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 8);

  Log::Capture log;
  ASSERT_TRUE(Seleziona(guitest::Controllo<QComboBox>(page, "cboAnno"), "2023"));
  EXPECT_TRUE(log.Contains("contSistemiSalvati.cboAnno.Change - 2023"));
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->count(), 0);
  EXPECT_EQ(Campi(), QStringList({"", "", "", "", "", "", "", ""}));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 0);
  EXPECT_EQ(Risultati(), QStringList(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), ""));
  EXPECT_EQ(page->Stato().iNumeriVincenti, 0);

  // Back to a year with draws: its newest draw is chosen and verified.
  ASSERT_TRUE(Seleziona(guitest::Controllo<QComboBox>(page, "cboAnno"), "2025"));
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->currentText(), "1");
  EXPECT_EQ(Campi(), QStringList({"7", "14", "21", "28", "35", "42", "49", "56"}));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 8);

  // A draw number the archive does not hold for the year.
  guitest::Controllo<QComboBox>(page, "cboConcorso")->addItem("99");
  ASSERT_TRUE(Seleziona(guitest::Controllo<QComboBox>(page, "cboConcorso"), "99"));
  EXPECT_EQ(Campi(), QStringList({"", "", "", "", "", "", "", ""}));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 0);
  EXPECT_EQ(page->RisultatoColonna(0), "");
}

// A draw written into the fields, by the user or by code, is scored once the
// writing is over, so the results always belong to the numbers shown.
TEST_F(SavedSystemsPage, ADrawWrittenIntoTheFieldsIsVerifiedOnceWritten) {
  Save("Sistema", {5, 12, 23, 34, 56, 78, 90}, Integrale({5, 12, 23, 34, 56, 78, 90}));
  Aggiorna(0);
  ScegliEstrazione(2024, 3);
  const QStringList draw3 = Risultati();

  // The user types another number: the results follow it.
  guitest::Controllo<QLineEdit>(page, "txtNum1")->selectAll();
  guitest::Controllo<QLineEdit>(page, "txtNum1")->insert("1");
  EXPECT_TRUE(guitest::Controllo<QLineEdit>(page, "txtNum1")->isModified());
  QStringList attesi;
  for (const ClsColonna& c : page->Stato().Ridotte) attesi << Atteso(c, {1, 12, 23, 34, 56, 78}, 90);
  ASSERT_TRUE(guitest::WaitUntil([&] { return Risultati() == attesi; }, 2000));
  EXPECT_EQ(page->Stato().iNumeriVincenti, 5);
  // Half typed (a number twice), no result is left from another draw.
  guitest::Controllo<QLineEdit>(page, "txtNum1")->selectAll();
  guitest::Controllo<QLineEdit>(page, "txtNum1")->insert("12");
  ASSERT_TRUE(guitest::WaitUntil([&] { return guitest::Controllo<ListGrid>(page, "grdRis")->ListCount() == 0; }, 2000));
  EXPECT_EQ(Risultati(), QStringList(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), ""));

  // The archive page selects the draw already chosen here: the pop-ups do not
  // change, the fields are written, and the verification follows.
  Scrivi({"5", "12", "23", "34", "56", "78"}, "90", "1");
  ASSERT_TRUE(guitest::WaitUntil([&] { return Risultati() == draw3; }, 2000));
  EXPECT_EQ(page->Stato().iNumeriVincenti, 6);
}

TEST_F(SavedSystemsPage, ColumnsWithoutStoredRowsAndASecondSystemReplaceEverything) {
  const qint64 a = Save("Grande", {1, 2, 3, 4, 5, 6, 7, 8}, Integrale({1, 2, 3, 4, 5, 6, 7, 8}));
  const qint64 b = Save("Vuoto", {1, 2, 3, 4, 5, 6}, {});
  Aggiorna(a);
  EXPECT_EQ(page->Stato().Ridotte.size(), 28u);
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 28);
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->Cell(27, 0), "28°");
  EXPECT_EQ(Row(guitest::Controllo<VirtualListGrid>(page, "grdColonne"), 0), QStringList({"1°", "1", "2", "3", "4", "5", "6", ""}));
  Aggiorna(b);
  EXPECT_TRUE(page->Stato().Ridotte.empty());
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 0);
}

TEST_F(SavedSystemsPage, ControlsKeepTheirPlacesAtTheMinimumSize) {
  page->show();
  Log::Capture log;
  page->resize(1100, 605);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->geometry(), QRect(5, 25, 750, 186));
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->geometry(), QRect(765, 25, 330, 495));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "lstNumeri")->width(), 630);
  EXPECT_EQ(guitest::Controllo<QWidget>(page, "cnvVerifica")->width(), 438);
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->x(), 765);
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdStampaSistema")->x(), 933);
  EXPECT_EQ(guitest::Controllo<QLabel>(page, "lbl18")->y(), 321);
  EXPECT_EQ(guitest::Controllo<QFrame>(page, "LnSisSalv")->geometry(), QRect(5, 316, 751, 1));
  EXPECT_TRUE(log.Contains("iTop: 316"));
  page->resize(1260, 719);
  EXPECT_EQ(guitest::Controllo<QFrame>(page, "LnSisSalv")->geometry(), QRect(5, 430, 911, 1));
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdVerificaSistema")->geometry(), QRect(317, 684, 200, 30));
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboAnno")->geometry(), QRect(5, 490, 68, 20));

  // Years from this one down to 1997.
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboAnno")->count(), QDate::currentDate().year() - 1996);
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboAnno")->itemText(guitest::Controllo<QComboBox>(page, "cboAnno")->count() - 1), "1997");

  // Tab runs through the eight fields.
  QWidget* order[] = {guitest::Controllo<QLineEdit>(page, "txtNum1"), guitest::Controllo<QLineEdit>(page, "txtNum2"), guitest::Controllo<QLineEdit>(page, "txtNum3"), guitest::Controllo<QLineEdit>(page, "txtNum4"),
                      guitest::Controllo<QLineEdit>(page, "txtNum5"), guitest::Controllo<QLineEdit>(page, "txtNum6"), guitest::Controllo<QLineEdit>(page, "txtNumJ"), guitest::Controllo<QLineEdit>(page, "txtNumSS")};
  auto nextTab = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  for (int i = 0; i + 1 < 8; ++i) EXPECT_EQ(nextTab(order[i]), order[i + 1]) << i;
}

TEST_F(SavedSystemsPage, PictureOfAVerifiedSystem) {
  std::vector<ClsColonna> cols = Integrale({5, 12, 23, 34, 56, 78, 90, 3});
  Save("Otto numeri - G6 - C28", {3, 5, 12, 23, 34, 56, 78, 90}, cols);
  Save("Un altro sistema", {1, 2, 3, 4, 5, 6}, {Col(1, {1, 2, 3, 4, 5, 6})}, QDate(2024, 4, 30));
  Aggiorna(0);
  ScegliEstrazione(2024, 3);
  guitest::Controllo<VirtualListGrid>(page, "grdColonne")->SetListIndex(1);
  QPalette p = page->palette();
  p.setColor(QPalette::Window, QColor(0x4E, 0x9F, 0x43));
  page->setPalette(p);
  page->setAutoFillBackground(true);
  page->show();
  const QImage image = guitest::SaveArtifact(page.get(), "systems", "saved_systems_fixture.png");
  EXPECT_EQ(image.size(), QSize(1260, 719));
  // The pills of the "Ris." column: red for "6", orange for "5+1".
  for (const auto& [text, colour] : {std::pair<QString, QColor>{"6", QColor(0xE6, 0x33, 0x38)},
                                     std::pair<QString, QColor>{"5+1", QColor(0xFC, 0x80, 0x08)}}) {
    int row = 0;
    while (row < guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount() && page->RisultatoColonna(row) != text) ++row;
    ASSERT_LT(row, 23) << text.toStdString();  // on the screen
    const QRect ris = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->visualRect(row, 7);
    const QPoint at = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->viewport()->mapTo(page.get(), ris.topLeft() + QPoint(4, ris.height() / 2));
    EXPECT_EQ(image.pixelColor(at), colour) << text.toStdString();
  }

  // A system whose columns all fit, with no scroll bar: the heading's strip
  // ends where the columns end, and right of it the grid shows what its rows'
  // area shows there, not the page's green.
  Scegli(1);
  auto* g = guitest::Controllo<VirtualListGrid>(page, "grdColonne");
  ASSERT_EQ(g->ListCount(), 1);
  QApplication::processEvents();
  ASSERT_FALSE(g->verticalScrollBar()->isVisible());
  const QImage poche = guitest::SaveArtifact(page.get(), "systems", "saved_systems_few_columns.png");
  int fine = 0;
  for (int c = 0; c < 8; ++c) fine += g->columnWidth(c);
  ASSERT_LT(fine + 10, g->viewport()->width());
  auto punto = [&](int x, int y) { return poche.pixelColor(g->viewport()->mapTo(page.get(), QPoint(x, y))); };
  const int testata = -g->RowHeight() / 2;
  const QColor vuoto = punto(fine + 10, 3 * g->RowHeight() + 12);
  EXPECT_NE(vuoto, QColor(0x4E, 0x9F, 0x43));
  for (int x : {fine + 2, fine + 10, g->viewport()->width() - 3}) EXPECT_EQ(punto(x, testata), vuoto) << x;
  EXPECT_NE(punto(fine - 3, testata), vuoto) << "the heading of \"Ris.\"";
}

// Stored column numbers of any size are drawn whole in "Col.", at the grid's
// size when they fit and smaller when they do not (a cut one keeps its size).
TEST_F(SavedSystemsPage, ColumnNumbersOfAnySizeAreWhole) {
  Save("Numeri lunghi", {1, 2, 3, 4, 5, 6, 7},
       {Col(7, {1, 2, 3, 4, 5, 6}), Col(100000, {1, 2, 3, 4, 5, 7}), Col(15890700, {1, 2, 3, 4, 6, 7})});
  Aggiorna(0);
  ASSERT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 3);
  ASSERT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->columnWidth(0), 50);
  auto cella = [this](int r, int larghezza) {
    QImage img(larghezza, 25, QImage::Format_RGB32);
    QPainter g(&img);
    guitest::Controllo<VirtualListGrid>(page, "grdColonne")->PaintCell(g, img.rect(), r, 0);
    g.end();
    return guitest::Inchiostro(img, img.rect());
  };
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->Cell(r, 0).toStdString());
    const QRect ink = cella(r, 50), intero = cella(r, 500);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 2);
    EXPECT_GE(ink.height(), 6);
    if (intero.width() <= 50 - 4)
      EXPECT_EQ(ink.height(), intero.height());
    else
      EXPECT_LT(ink.height(), intero.height());
  }
}

// What the page really shows: the window as the screen has it, not a fresh
// painting of the widget (which would hide a cell left unpainted).
QImage Schermo(QWidget* w) {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return w->screen()->grabWindow(w->window()->winId()).toImage();
}

// Whether the grid's cell shows the grey pill of a drawn number.
bool Pillola(const QImage& schermo, const contSistemiSalvati& page, int row, int column) {
  const QRect r = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->visualRect(row, column);
  const QPoint at = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->viewport()->mapTo(page.window(), QPoint(r.left() + 4, r.center().y()));
  return schermo.pixelColor(at) == QColor(0xE9, 0xE9, 0xE9);
}

// The drawn numbers the grid marks, read off the screen row by row.
QSet<qint64> Segnati(const QImage& schermo, const contSistemiSalvati& page) {
  QSet<qint64> out;
  const int visibili = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->viewport()->height() / guitest::Controllo<VirtualListGrid>(page, "grdColonne")->rowHeight(0);
  const int primo = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->rowAt(0);
  for (int r = primo; r < std::min<qint64>(primo + visibili, guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount()); ++r)
    for (int c = 1; c <= 6; ++c)
      if (Pillola(schermo, page, r, c)) out.insert(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->CellNumber(r, c));
  return out;
}

// Choosing another draw (draw number, year) or typing one on the shown page
// repaints every cell that depends on it: the marks of N.1 to N.6 follow the
// draw the "Ris." column was scored on, also on rows scrolled into view.
TEST_F(SavedSystemsPage, ChangingTheDrawRepaintsEveryCellThatDependsOnIt) {
  const std::vector<qint64> numeri = {1, 2, 3, 5, 12, 23, 34, 40};
  Save("Otto numeri", numeri, Integrale(numeri));
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  Aggiorna(0);
  const QSet<qint64> sistema(numeri.begin(), numeri.end());
  auto drawn = [&sistema](std::initializer_list<qint64> estratti) {
    QSet<qint64> out;
    for (qint64 n : estratti)
      if (sistema.contains(n)) out.insert(n);
    return out;
  };

  ScegliEstrazione(2024, 1);  // 1 2 3 4 5 6
  EXPECT_EQ(Segnati(Schermo(page.get()), *page), drawn({1, 2, 3, 4, 5, 6}));
  ScegliEstrazione(2024, 3);  // 5 12 23 34 56 78: another draw number
  EXPECT_EQ(Segnati(Schermo(page.get()), *page), drawn({5, 12, 23, 34, 56, 78}));
  guitest::SaveArtifact(page.get(), "systems", "saved_systems_draw_changed.png");
  ScegliEstrazione(2025, 1);  // 7 14 21 28 35 42: another year, none of the system's
  EXPECT_EQ(Segnati(Schermo(page.get()), *page), QSet<qint64>());

  // Typed, key by key, over the draw shown.
  const char* tasti[] = {"40", "2", "3", "12", "60", "70"};
  QLineEdit* campi[] = {guitest::Controllo<QLineEdit>(page, "txtNum1"), guitest::Controllo<QLineEdit>(page, "txtNum2"), guitest::Controllo<QLineEdit>(page, "txtNum3"), guitest::Controllo<QLineEdit>(page, "txtNum4"), guitest::Controllo<QLineEdit>(page, "txtNum5"), guitest::Controllo<QLineEdit>(page, "txtNum6")};
  for (int i = 0; i < 6; ++i) {
    campi[i]->selectAll();
    QTest::keyClicks(campi[i], tasti[i]);
  }
  QImage schermo = Schermo(page.get());
  EXPECT_EQ(Segnati(schermo, *page), drawn({40, 2, 3, 12, 60, 70}));
  // The results on the screen are those of the typed draw.
  QStringList attesi;
  for (const ClsColonna& c : page->Stato().Ridotte) attesi << Atteso(c, {40, 2, 3, 12, 60, 70}, 49);
  EXPECT_EQ(Risultati(), attesi);

  // Scrolled to the end: the rows brought into view carry the same marks.
  guitest::Controllo<VirtualListGrid>(page, "grdColonne")->scrollToBottom();
  schermo = Schermo(page.get());
  EXPECT_EQ(Segnati(schermo, *page), drawn({40, 2, 3, 12, 60, 70}));
  guitest::SaveArtifact(page.get(), "systems", "saved_systems_draw_typed.png");
}

}  // namespace

// Another page hands over a draw: its year and number are chosen (and added
// to the pop-ups when they lack them, in their descending place), its numbers
// written, the system scored against it and the header names it.
TEST_F(SavedSystemsPage, ADrawHandedOverIsChosenEvenWhenThePopUpsLackIt) {
  const std::vector<ClsColonna> cols = Integrale({5, 12, 23, 34, 56, 78, 90});
  Save("Sistema", {5, 12, 23, 34, 56, 78, 90}, cols);
  Aggiorna(0);
  using E = contSistemiSalvati::Estrazione;
  struct Caso {
    const char* cosa;
    E estrazione;
    QStringList anni;       // the first items of cboAnno afterwards
    QStringList concorsi;   // the items of cboConcorso afterwards
  };
  const int annoCorrente = QDate::currentDate().year();
  const Caso casi[] = {
      {"a stored draw of another year", {2024, 3, {5, 12, 23, 34, 56, 78}, 90, 1}, {}, {"3", "2", "1"}},
      {"a draw the year's list lacks", {2025, 7, {5, 12, 23, 34, 56, 89}, 90, 4}, {}, {"7", "1"}},
      {"a year after those listed",
       {annoCorrente + 1, 2, {1, 5, 12, 23, 34, 56}, 78, 9},
       {QString::number(annoCorrente + 1), QString::number(annoCorrente)},
       {"2"}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    page->ScegliEstrazione(c.estrazione);
    QComboBox* anni = guitest::Controllo<QComboBox>(page, "cboAnno");
    QComboBox* concorsi = guitest::Controllo<QComboBox>(page, "cboConcorso");
    EXPECT_EQ(anni->currentText(), QString::number(c.estrazione.anno));
    EXPECT_EQ(concorsi->currentText(), QString::number(c.estrazione.concorso));
    for (int i = 0; i < c.anni.size(); ++i) EXPECT_EQ(anni->itemText(i), c.anni[i]);
    QStringList voci;
    for (int i = 0; i < concorsi->count(); ++i) voci << concorsi->itemText(i);
    EXPECT_EQ(voci, c.concorsi);
    QStringList campi;
    for (qint64 n : c.estrazione.numeri) campi << QString::number(n);
    campi << QString::number(c.estrazione.jolly) << QString::number(c.estrazione.superstar);
    EXPECT_EQ(Campi(), campi);
    EXPECT_EQ(page->Stato().estrazione, c.estrazione);
    EXPECT_EQ(page->TitoloEstrazione(),
              QStringLiteral("Concorso numero %1 anno %2").arg(c.estrazione.concorso).arg(c.estrazione.anno));
    const std::set<qint64> sei(c.estrazione.numeri.begin(), c.estrazione.numeri.end());
    QStringList attesi;
    for (const ClsColonna& col : cols) attesi << Atteso(col, sei, c.estrazione.jolly);
    EXPECT_EQ(Risultati(), attesi);
    EXPECT_EQ(Totali(), TotaliAttesi(attesi));
  }
}

// The header names the archived draw only while the fields hold its numbers;
// a draw typed by hand is called so, and no draw at all too. Choosing a draw
// fills the fields also while no system is selected, so that the next system
// selected is scored against the draw the header names.
TEST_F(SavedSystemsPage, TheHeaderNamesTheDrawTheFieldsHold) {
  Aggiorna(0);
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), -1);
  ScegliEstrazione(2024, 3);
  EXPECT_EQ(Campi(), QStringList({"5", "12", "23", "34", "56", "78", "90", "1"}));
  struct Caso {
    const char* cosa;
    std::function<void()> fai;
    QString titolo;
  };
  const Caso casi[] = {
      {"the draw chosen", [] {}, "Concorso numero 3 anno 2024"},
      {"a number typed over it", [this] { guitest::Controllo<QLineEdit>(page, "txtNum6")->setText("79"); },
       "Numeri inseriti a mano"},
      {"the number typed back", [this] { guitest::Controllo<QLineEdit>(page, "txtNum6")->setText("78"); },
       "Concorso numero 3 anno 2024"},
      {"another SuperStar", [this] { guitest::Controllo<QLineEdit>(page, "txtNumSS")->setText("2"); },
       "Numeri inseriti a mano"},
      {"every field emptied", [this] { Scrivi({"", "", "", "", "", ""}, "", ""); }, "Nessuna estrazione scelta"},
      {"another draw chosen", [this] { ScegliEstrazione(2024, 1); }, "Concorso numero 1 anno 2024"},
  };
  for (const Caso& c : casi) {
    c.fai();
    EXPECT_EQ(page->TitoloEstrazione(), c.titolo) << c.cosa;
  }
  EXPECT_EQ(Campi(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));

  // A system saved and selected afterwards is scored against that draw.
  const std::vector<ClsColonna> cols = Integrale({1, 2, 3, 4, 5, 6, 7});
  Save("Sette numeri", {1, 2, 3, 4, 5, 6, 7}, cols);
  Aggiorna(0);
  QStringList attesi;
  for (const ClsColonna& col : cols) attesi << Atteso(col, {1, 2, 3, 4, 5, 6}, 7);
  EXPECT_EQ(Risultati(), attesi);
  EXPECT_EQ(page->TitoloEstrazione(), "Concorso numero 1 anno 2024");
}

// The archive changes under the page (a download stored new draws): the
// chosen year's list takes them, the chosen draw stays chosen.
TEST_F(SavedSystemsPage, ANewDrawOfTheArchiveJoinsTheList) {
  Save("Sistema", {1, 2, 3, 4, 5, 6, 7}, Integrale({1, 2, 3, 4, 5, 6, 7}));
  Aggiorna(0);
  ScegliEstrazione(2025, 1);
  // A copy of the archive with the next draw of 2025, in its place.
  QTemporaryDir dir;
  const QString copia = dir.filePath("archivio.s3db");
  ASSERT_TRUE(QFile::copy(mDB::DB->DatabaseFile, copia));
  auto db = std::make_unique<DbSQLite>(copia);
  ASSERT_TRUE(db->Connect());
  const mDrawStoring::Result r =
      mDrawStoring::StoreDraw(archivetest::Detail("2025-01-05", 2, {9, 18, 27, 36, 45, 54}, 63, 2), {}, *db);
  ASSERT_TRUE(r.stored()) << r.message.toStdString();
  testsupport::ArchivioDelModulo archivio(std::move(db));

  page->ArchivioCambiato();
  QComboBox* concorsi = guitest::Controllo<QComboBox>(page, "cboConcorso");
  QStringList voci;
  for (int i = 0; i < concorsi->count(); ++i) voci << concorsi->itemText(i);
  EXPECT_EQ(voci, QStringList({"2", "1"}));
  EXPECT_EQ(concorsi->currentText(), "1");
  EXPECT_EQ(Campi(), QStringList({"7", "14", "21", "28", "35", "42", "49", "56"}));
  EXPECT_EQ(page->TitoloEstrazione(), "Concorso numero 1 anno 2025");
  ASSERT_TRUE(Seleziona(concorsi, "2"));
  EXPECT_EQ(Campi(), QStringList({"9", "18", "27", "36", "45", "54", "63", "2"}));
  EXPECT_EQ(page->TitoloEstrazione(), "Concorso numero 2 anno 2025");
}

// Totals of thousands of columns read as "Tot.Colonne" reads its count,
// grouped by thousands, and fit their cells.
TEST_F(SavedSystemsPage, TotalsOfThousandsAreGroupedAsTheColumnCount) {
  // Every six of 1 to 14 (3,003 columns) against 2024 n.2, of which only 10
  // is among them: 1,287 columns hold it, 1,716 do not.
  Save("Quattordici numeri", testsupport::DaUnoA(14), Integrale(14));
  Aggiorna(0);
  ScegliEstrazione(2024, 2);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->Cell(0, 6), "3.003");
  EXPECT_EQ(Totali(), QStringList({"0=1.716", "1=1.287", "2=0", "3=0", "4=0", "5=0", "5+1=0", "6=0"}));
  ListGrid* totali = guitest::Controllo<ListGrid>(page, "grdRis");
  const QFontMetrics fm(totali->GridFont());
  EXPECT_LT(fm.horizontalAdvance("1.716"), totali->columnWidth(1) - 4);
  page->show();
  guitest::SaveArtifact(page.get(), "systems", "totals_grouped.png");
}
