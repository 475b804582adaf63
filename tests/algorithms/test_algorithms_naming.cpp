// The dialog that names a new algorithm: its place over the owner, and what
// each way out of it hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "NamingDialogTest.h"
#include "algorithms/wNomeAlgoritmo.h"

namespace {

using namingtest::Key;
using namingtest::Outcome;

// The page's protocol, within an owner at 100, 50 of 1260 by 800.
Outcome RunDialog(const QString& proposed, const std::function<void(wNomeAlgoritmo&)>& action) {
  // The harness is shared by naming dialogs: the template argument picks the dialog, the member
  // pointer tells it where this one keeps the name.
  return namingtest::RunDialog<wNomeAlgoritmo>(proposed, QRect(100, 50, 1260, 800), &wNomeAlgoritmo::NomeAlgoritmo,
                                               action);
}

TEST(NamingDialog, SitsCentredOverItsOwner) {
  const struct {
    QRect owner;
    QPoint at;
  } cases[] = {
      {{100, 50, 1260, 800}, {525, 377}},  // 377.5 cut
      {{0, 0, 300, 100}, {-55, -22}},      // -22.5 cut toward zero
      {{10, 20, 410, 145}, {10, 20}},
  };
  // The dialog goes at the owner's corner plus half the difference in size. For the first owner
  // that is 100 + (1260 - 410) / 2 = 525 and 50 + (800 - 145) / 2 = 377.5, cut to 377. An owner
  // smaller than the dialog gives negative places and is not corrected.
  for (const auto& c : cases) EXPECT_EQ(wNomeAlgoritmo::PosizioneSu(c.owner, QSize(410, 145)), c.at);
}

TEST(NamingDialog, FormHasItsControlsInPlace) {
  wNomeAlgoritmo d;
  EXPECT_EQ(d.windowTitle(), "Nome algoritmo");
  EXPECT_EQ(d.size(), QSize(410, 145));
  // Equal smallest and largest sizes are what keep the player from resizing the dialog.
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(d.lblNome->geometry(), QRect(20, 20, 370, 22));
  EXPECT_EQ(d.lblNome->text(), "Nome algoritmo");
  EXPECT_EQ(d.txtNome->geometry(), QRect(20, 54, 370, 30));
  EXPECT_EQ(d.cmdClose->geometry(), QRect(20, 96, 150, 30));
  EXPECT_EQ(d.cmdClose->Caption(), "Annulla");
  EXPECT_EQ(d.cmdSalva->geometry(), QRect(240, 96, 150, 30));
  EXPECT_EQ(d.cmdSalva->Caption(), "Salva");
  // A default or autoDefault push button would answer the Return key in a Qt dialog, and this one
  // cancels; Return has to confirm instead.
  EXPECT_FALSE(d.pushChiudi->isDefault());
  EXPECT_FALSE(d.pushChiudi->autoDefault());
  EXPECT_LT(d.pushChiudi->geometry().right(), 0) << "the cancel button is never seen";
  d.txtNome->setText("Algoritmo n.4");
  guitest::SaveArtifact(&d, "algorithms", "naming_dialog.png");
}

TEST(NamingDialog, EveryWayOutHandsBackWhatItShould) {
  // Longer than the 255 characters a name may have, so the "too long" case shows the cut.
  const QString longName = QString(300, QLatin1Char('x'));
  const struct Case {
    const char* what;
    QString typed;
    std::function<void(wNomeAlgoritmo&)> leave;
    bool saved;
    QString name;
  } cases[] = {
      {"Salva", "  Ambo  secco  ", [](wNomeAlgoritmo& d) { d.cmdSalva->Push(); }, true, "Ambo  secco"},
      {"Return released", " L'estate ",
       [](wNomeAlgoritmo& d) {
         // The name is confirmed on the real release of Return. The press and the releases that
         // auto-repeat sends while the key is held must leave the dialog open.
         Key(d.txtNome, QEvent::KeyPress, Qt::Key_Return, "\r");
         EXPECT_TRUE(d.isVisible()) << "a press alone does not confirm";
         Key(d.txtNome, QEvent::KeyRelease, Qt::Key_Return, "\r", true);
         EXPECT_TRUE(d.isVisible()) << "nor does holding the key down";
         Key(d.txtNome, QEvent::KeyRelease, Qt::Key_Return, "\r");
       },
       true, "L'estate"},
      {"blanks only", "    ", [](wNomeAlgoritmo& d) { d.cmdSalva->Push(); }, true, ""},
      {"too long", longName, [](wNomeAlgoritmo& d) { d.cmdSalva->Push(); }, true, QString(255, QLatin1Char('x'))},
      {"Annulla", "Nome", [](wNomeAlgoritmo& d) { d.cmdClose->Push(); }, false, ""},
      {"Escape", "Nome", [](wNomeAlgoritmo& d) { Key(d.txtNome, QEvent::KeyPress, Qt::Key_Escape); }, false, ""},
      {"window closed", "Nome", [](wNomeAlgoritmo& d) { d.close(); }, false, ""},
      {"other key", "Nome",
       [](wNomeAlgoritmo& d) {
         Key(d.txtNome, QEvent::KeyRelease, Qt::Key_A, "a");
         EXPECT_TRUE(d.isVisible());
         d.cmdSalva->Push();
       },
       true, "Nome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The proposal differs from what each case types, so a name handed back unchanged would show.
    const Outcome o = RunDialog("Proposto", [&](wNomeAlgoritmo& d) {
      d.txtNome->setText(c.typed);
      c.leave(d);
    });
    EXPECT_TRUE(o.ended);
    // The flag, not the name, separates saving from cancelling: "blanks only" hands back an empty
    // name that is to be saved, "Annulla" an empty one that is not.
    EXPECT_EQ(o.bDaSalvare, c.saved);
    EXPECT_EQ(o.nome, c.name);
    EXPECT_LE(o.nome.size(), 255);
  }
}

TEST(NamingDialog, ProposedNameIsSelectedSoTypingReplacesIt) {
  const Outcome o = RunDialog("Algoritmo n.7", [](wNomeAlgoritmo& d) {
    // The key is sent without clearing the field first. Had the proposal not been selected, the
    // "Z" would have joined it instead of taking its place.
    Key(d.txtNome, QEvent::KeyPress, Qt::Key_Z, "Z");
    d.cmdSalva->Push();
  });
  EXPECT_EQ(o.selectedAtOpen, "Algoritmo n.7");
  EXPECT_TRUE(o.bDaSalvare);
  EXPECT_EQ(o.nome, "Z");
}

TEST(NamingDialog, TypingStopsAt255Characters) {
  wNomeAlgoritmo d;
  d.txtNome->clear();
  // insert() goes through the field's length limit as an edit does, so 255 of the 300 letters
  // stay.
  d.txtNome->insert(QString(300, QLatin1Char('a')));
  EXPECT_EQ(d.txtNome->text().size(), 255);
}

}  // namespace
