// The result grid on the builder page: shown only on request with the columns
// of the last complete run, marks that follow the page's boxes at once, and no
// showing or saving of a system that is stopped, empty, refused or missing.
// Last, the real program: a system built, shown, saved and listed, with a
// picture of the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>

#include <functional>
#include <memory>

#include "CustButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "Numbers90.h"
#include "RidottoModel.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wNomeSistema.h"
#include "Controlli.h"

namespace {

// Drives the builder page through its own buttons and fields, then reads the outcome from grid
// cells, from pixels of single painted cells and from the dialogs DialogCapture has recorded. The
// usual order is a visible page, chosen numbers, a run waited to its end, and then a push of
// cmdVisualRidotto, since a finished run does not fill the grid by itself. Runs and saves go on
// after the push returns, so WaitUntil stands between starting one and reading its result. The
// last test takes the same path in the running program and compares the saved system with the user
// database.
std::unique_ptr<contCreaSistema> NuovaPagina() {
  auto p = std::make_unique<contCreaSistema>();
  p->resize(1260, 719);
  p->show();
  QApplication::processEvents();
  return p;
}

void Seleziona(contCreaSistema& p, const QList<qint64>& numeri) {
  p.ImportaNumeri(std::vector<qint64>(numeri.begin(), numeri.end()));
}

// True means only that the page went idle within 60 seconds, not that the run gave columns: a
// refused run leaves nothing in progress and returns true as well, which the "refused run" case
// relies on.
bool Elabora(contCreaSistema& p) {
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  return guitest::WaitUntil([&p] { return !p.ElaborazioneInCorso(); }, 60000);
}

GrigliaRidotto* Griglia(contCreaSistema& p) { return guitest::Controllo<GrigliaRidotto>(p, "grdSistema"); }

// One cell painted as the page's grid paints it.
QImage Cella(contCreaSistema& p, qint64 row, int column) {
  // The image has exactly the size of the cell, so pixel positions in the tests count from the
  // cell's own top left corner, wherever the row lies in the grid.
  const QSize size(guitest::Controllo<GrigliaRidotto>(p, "grdSistema")->columnWidth(column), GrigliaRidotto::kAltezzaRiga);
  QImage img(size, QImage::Format_RGB32);
  QPainter g(&img);
  Griglia(p)->PaintCell(g, QRect(QPoint(0, 0), size), row, column);
  return img;
}

// Where a number sits in the shown rows (row, column), or (-1, -1).
std::pair<qint64, int> Trova(contCreaSistema& p, qint64 n) {
  // Only columns 1 to 6 are searched. Column 7 holds the sum, and 1 2 3 4 5 7 adds up to 22, so a
  // wider search could take a sum for a number.
  for (qint64 r = 0; r < Griglia(p)->ListCount(); ++r)
    for (int c = 1; c <= 6; ++c)
      if (Griglia(p)->Cell(r, c) == QString::number(n)) return {r, c};
  // Row -1 is no valid row, so callers check it before they paint the cell.
  return {-1, -1};
}

// Answers the naming dialog when it opens.
using RispostaNome = guitest::NamingAnswer<wNomeSistema>;

TEST(ResultViewPage, ShownOnRequestWithMarksThatFollowTheBoxes) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  Seleziona(*p, {3, 5, 11, 17, 22, 25, 40, 44, 57, 66, 71, 88});
  ASSERT_TRUE(Elabora(*p));
  const qint64 n = p->Ridotte().Count();
  // With no condition ticked, the run keeps every six of the 12 numbers: 12! / (6! * 6!) = 924.
  ASSERT_EQ(n, 924);
  EXPECT_EQ(Griglia(*p)->ListCount(), 0) << "filled only on request";
  ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());

  dialoghi.shown.clear();
  // The second push must replace the rows: if it added to them, the count would be 1848.
  for (int volta = 0; volta < 2; ++volta) {
    guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
    ASSERT_EQ(Griglia(*p)->ListCount(), n);
  }
  EXPECT_TRUE(dialoghi.shown.isEmpty());
  // The first row, one near the middle and the last. At counts from 0 and the grid's label from 1,
  // so row 457 reads 458 with the degree sign.
  for (qint64 r : {qint64(0), qint64(457), n - 1}) {
    const ColonnaCompatta& s = p->Ridotte().At(r);
    // The expected texts follow the grid's columns 0 to 7: row label, six numbers, sum. A column 3
    // 5 11 17 22 25 at row 0 would read 1°, the six numbers and 83.
    QStringList attese = {QString::number(r + 1) + QChar(0x00B0)};
    qint64 somma = 0;
    for (quint8 x : s) {
      attese << QString::number(x);
      somma += x;
    }
    attese << QString::number(somma);
    QStringList lette;
    for (int c = 0; c <= 7; ++c) lette << Griglia(*p)->Cell(r, c);
    EXPECT_EQ(lette, attese) << "row " << r;
  }

  // Marks: ticking a box repaints with the new state at once.
  const auto [r22, c22] = Trova(*p, 22);
  // Every combination is kept, so 22 must turn up; without a valid cell the pixel checks below
  // would mean nothing.
  ASSERT_GE(r22, 0);
  const QColor divisore(0xC0C0C0);
  // Each of these lambdas paints the cell again when called, so it sees the page's state at that
  // moment. The points lie on the twin mark (7, 5), on the left side of the frame halfway down the
  // row (6, 12) and on the bar of group 1, four pixels up from the bottom.
  auto gemello = [&] { return QColor(Cella(*p, r22, c22).pixel(7, 5)) == divisore; };
  auto cornice = [&] { return QColor(Cella(*p, r22, c22).pixel(6, 12)) == divisore; };
  auto barra1 = [&] { return QColor(Cella(*p, r22, c22).pixel(10, GrigliaRidotto::kAltezzaRiga - 4)); };
  EXPECT_FALSE(gemello());
  guitest::Controllo<contCheckBox>(p, "chkGemelli")->SetValue(true);
  EXPECT_TRUE(gemello());
  guitest::Controllo<contCheckBox>(p, "chkGemelli")->SetValue(false);
  EXPECT_FALSE(gemello());

  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("22");
  guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
  EXPECT_TRUE(cornice());
  // The box stays ticked and only the text changes, so losing the frame on 22 shows that the field
  // itself is read at each paint.
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("23");
  EXPECT_FALSE(cornice()) << "the frame follows the field";
  guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(false);

  // The group's current minimum and maximum are handed back as they are, so that only its numbers
  // change. 22 is among them, which puts the bar on the cell under test.
  p->ImpostaGruppo(1, QList<qint64>{11, 22}, p->Stato().oCondizioni.GrpNum1Min, p->Stato().oCondizioni.GrpNum1Max);
  guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->SetValue(true);
  // The expected colour is taken from the box, which ties the bar in the grid to the colour the
  // user sees beside the condition.
  EXPECT_EQ(barra1(), guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->ColorCheck);
  guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->SetValue(false);
  EXPECT_NE(barra1(), guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->ColorCheck);

  // The page's sort handler refuses every column.
  for (qint64 c = 0; c < 24; ++c) EXPECT_TRUE(p->grdSistema_SortColumn(c));

  // A new run empties the grid as it starts.
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  // Read before any waiting, so the old rows must go when the run starts. The same check after the
  // wait shows that the finished run did not bring rows back.
  EXPECT_EQ(Griglia(*p)->ListCount(), 0);
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p->ElaborazioneInCorso(); }, 60000));
  EXPECT_EQ(Griglia(*p)->ListCount(), 0);
}

// Without a complete system both commands stay disabled; pushed from code
// they say why, show nothing, ask no name and write nothing.
TEST(ResultViewPage, NoCompleteSystemIsShownOrSaved) {
  // Each case gives a step that leaves the page without a complete system, and the opening words
  // both dialogs must then use to explain it.
  const struct Caso {
    const char* cosa;
    std::function<void(contCreaSistema&, guitest::DialogCapture&)> prepara;
    QString motivo;  // the start of the explanation
  } casi[] = {
      {"before any run", [](contCreaSistema&, guitest::DialogCapture&) {}, "Non c'è un sistema elaborato con colonne"},
      {"no column passes the conditions",
       [](contCreaSistema& p, guitest::DialogCapture&) {
         // The largest sum here is 3+4+5+6+7+8 = 33, far under the minimum of 400, so the run ends
         // normally with no columns.
         Seleziona(p, {1, 2, 3, 4, 5, 6, 7, 8});
         guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
         guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText("400");
         guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("500");
         ASSERT_TRUE(Elabora(p));
       },
       "L'ultima elaborazione non ha prodotto colonne"},
      {"refused run",
       [](contCreaSistema& p, guitest::DialogCapture&) {
         // Five numbers are one short of a single column, so the page refuses the run.
         Seleziona(p, {1, 2, 3, 4, 5});
         ASSERT_TRUE(Elabora(p));
       },
       "Per elaborare un sistema servono almeno 6 numeri"},
      {"stopped run",
       [](contCreaSistema& p, guitest::DialogCapture& dialoghi) {
         // This run has to be long enough to be caught in progress: it must still be going after
         // iCurrCond has passed a million.
         guitest::Controllo<CustButton>(p, "cmdSelTutti")->Push();
         guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
         guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("110");
         guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(1);
         guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
         ASSERT_TRUE(p.ElaborazioneInCorso());
         // Reached while the run goes on.
         dialoghi.shown.clear();
         // Both commands are tried while the run is in progress, where the reason given differs
         // from the one expected after the stop. Each push must record one dialog.
         guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
         guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
         ASSERT_EQ(dialoghi.shown.size(), 2);
         for (const guitest::ShownDialog& d : dialoghi.shown)
           EXPECT_TRUE(d.explanation.startsWith("È in corso un'elaborazione")) << qPrintable(d.explanation);
         // The counter is atomic because the run advances it while the test reads it. Waiting for
         // a million makes the stop land in the middle of the work instead of before it has begun.
         ASSERT_TRUE(guitest::WaitUntil([&p] { return p.oMotore.iCurrCond.load() > 1'000'000; }, 30000));
         ASSERT_TRUE(p.ElaborazioneInCorso());
         // The stop is a request: the run may end a little later, and is given five seconds to do
         // so.
         guitest::Controllo<CustButton>(p, "cmdFerma")->Push();
         ASSERT_TRUE(guitest::WaitUntil([&p] { return !p.ElaborazioneInCorso(); }, 5000));
       },
       "L'ultima elaborazione è stata fermata prima della fine"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    guitest::DialogCapture dialoghi;
    auto p = NuovaPagina();
    // A complete system shown first, which the case must not leave behind.
    if (std::string(c.cosa) != "before any run") {
      // Seven numbers give seven columns, one for each number left out. The case "before any run"
      // skips this, as it needs a page that has never run.
      Seleziona(*p, {10, 20, 30, 40, 50, 60, 70});
      ASSERT_TRUE(Elabora(*p));
      guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
      ASSERT_EQ(Griglia(*p)->ListCount(), 7);
      guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
    }
    // An ASSERT that fails inside prepara returns from the lambda only, so the checks below still
    // run and may fail as a consequence.
    c.prepara(*p, dialoghi);
    EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
    EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
    EXPECT_EQ(Griglia(*p)->ListCount(), 0);

    // A ticked fixed number of 0 is something a command could alter on its way. The refused
    // commands must leave the box ticked.
    guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("0");
    guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
    dialoghi.shown.clear();
    // An answer is kept ready although no naming dialog is expected: if one opened, it would be
    // confirmed and nome.opened would tell.
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    QApplication::processEvents();
    EXPECT_FALSE(nome.opened);
    EXPECT_EQ(Griglia(*p)->ListCount(), 0);
    EXPECT_TRUE(guitest::Controllo<contCheckBox>(p, "chkFissa1")->Value()) << "the fixed numbers are left alone";
    // One dialog for each push, in the order of the pushes: first the showing, then the saving.
    ASSERT_EQ(dialoghi.shown.size(), 2);
    EXPECT_EQ(dialoghi.shown[0].title, "Visualizza sistema elaborato");
    EXPECT_EQ(dialoghi.shown[0].message, "Nessun sistema da visualizzare");
    EXPECT_EQ(dialoghi.shown[1].title, "Salva sistema");
    EXPECT_EQ(dialoghi.shown[1].message, "Nessun sistema da salvare");
    for (const guitest::ShownDialog& d : dialoghi.shown) {
      EXPECT_FALSE(d.explanation.isEmpty());
      EXPECT_TRUE(d.explanation.startsWith(c.motivo)) << qPrintable(d.explanation);
    }
  }
}

// The real program: a system built on the page, shown, saved, and the
// saved-systems page reloaded on it.
TEST(ResultViewProgram, BuildShowSaveAndList) {
  guitest::StartProgram();
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  ASSERT_NE(p, nullptr);
  w->cmdCreaSistema_Action();
  guitest::DialogCapture dialoghi;

  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  Seleziona(*p, {3, 5, 11, 17, 22, 25, 40, 44, 57, 66, 71, 88});
  // Index 2 is the reduction that appears as G4 in the proposed name below.
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(2);
  guitest::Controllo<contCheckBox>(p, "chkGemelli")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtGemelliMin")->setText("0");
  guitest::Controllo<QLineEdit>(p, "txtGemelliMax")->setText("3");
  p->ImpostaGruppo(1, QList<qint64>{3, 17, 40}, 0, 2);
  guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->SetValue(true);
  // Group 3 has just two numbers, so bounds of 0 to 2 leave the columns free; it is there for its
  // marks in the picture. 40 is in group 1 too and gets both bars.
  p->ImpostaGruppo(3, QList<qint64>{40, 71}, 0, 2);
  guitest::Controllo<contCheckBox>(p, "chkGrpNum3")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("57");
  guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
  ASSERT_TRUE(Elabora(*p));
  const qint64 n = p->Ridotte().Count();
  // The size of a reduced system is not fixed here; the later checks compare with n instead.
  ASSERT_GT(n, 0);
  guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
  ASSERT_EQ(Griglia(*p)->ListCount(), n);
  Griglia(*p)->SetListIndex(2);
  guitest::SaveArtifact(w, "builder", "builder_page_result.png");

  // The newest id before the save. A larger one afterwards proves that a new system was written.
  const qint64 prima = userDB::GetRs_LastSS01();
  int ricariche = 0;
  // The lambda holds a reference to a local counter, while the page that sends the signal outlives
  // this test. The connection must therefore be cut before the function ends.
  const QMetaObject::Connection conta =
      QObject::connect(w->cntSistSalvati(), &contSistemiSalvati::AfterRefreshData, [&ricariche] { ++ricariche; });
  // The spaces around the name are typed on purpose: the stored name must come back without them.
  RispostaNome nome([](wNomeSistema& d) {
    d.txtNome->setText("  Prova dal programma  ");
    d.cmdSalva->Push();
  });
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
  // The save goes on a worker, with its progress bar in place of the button.
  EXPECT_TRUE(p->SalvataggioInCorso());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isVisible());
  EXPECT_TRUE(guitest::Controllo<QProgressBar>(p, "prgSalva")->isVisible());
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->SalvataggioInCorso(); }, 60000));
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isVisible());
  EXPECT_FALSE(guitest::Controllo<QProgressBar>(p, "prgSalva")->isVisible());
  EXPECT_TRUE(nome.opened);
  EXPECT_EQ(nome.proposed, "12N - G4 - C" + QString::number(n) + " - Condizionato");
  // The whole proposal is selected, so typing replaces it.
  EXPECT_EQ(nome.selected, nome.proposed);
  EXPECT_TRUE(dialoghi.shown.isEmpty());
  // One save must reload the saved-systems page exactly once.
  EXPECT_EQ(ricariche, 1);
  QObject::disconnect(conta);

  const qint64 id = userDB::GetRs_LastSS01();
  ASSERT_GT(id, prima);
  const auto rs = userDB::GetRs_SS01(0);
  ASSERT_TRUE(rs.has_value());
  int riga = -1;
  // The row is looked up by id, so the order of the records does not matter.
  for (int r = 0; r < rs->RecordCount(); ++r)
    if (rs->Field(r, "SS01_ID").IntegerValue() == id) riga = r;
  ASSERT_GE(riga, 0);
  const SS01_SISTEMI s = salvataggio::ToSS01(*rs, riga);
  EXPECT_EQ(s.SS01_NOME, "Prova dal programma");
  // The chosen numbers are joined with commas, those of a user group with hyphens.
  EXPECT_EQ(s.SS01_NUMERI, "3,5,11,17,22,25,40,44,57,66,71,88");
  EXPECT_EQ(s.SS01_TOT_COLONNE, n);
  EXPECT_EQ(s.SS01_GRUPPO1_NUMS, "3-17-40");
  EXPECT_EQ(s.SS01_FISSA1, 1);
  EXPECT_EQ(s.SS01_FISSA1_NUM, 57);
  EXPECT_EQ(static_cast<qint64>(userDB::CaricaColonne(id).size()), n);

  // The saved-systems page lists it, selected, with its columns loaded.
  contSistemiSalvati* salvati = w->cntSistSalvati();
  // RowTag needs a valid row, so the selection is checked first.
  ASSERT_GE(guitest::Controllo<ListGrid>(salvati, "grdSistemi")->ListIndex(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(salvati, "grdSistemi")->RowTag(guitest::Controllo<ListGrid>(salvati, "grdSistemi")->ListIndex()).Field("SS01_ID").IntegerValue(), id);
  // The columns are already loaded here, before the program is switched to that page.
  EXPECT_EQ(static_cast<qint64>(salvati->Stato().Ridotte.size()), n);
  w->cmdSistemiSalvati_Action();
  guitest::SaveArtifact(w, "builder", "saved_systems_after_save.png");
}

}  // namespace
