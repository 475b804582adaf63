// The dialog that names a system: its form, its place over the owner and what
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
#include "wNomeSistema.h"

namespace {

using namingtest::Key;
using namingtest::Outcome;

// The caller's protocol, within an owner at 100, 50 of 1261 by 720.
Outcome RunDialog(const QString& proposed, const std::function<void(wNomeSistema&)>& action) {
  // The owner's rectangle is fixed here, and FormAndPlace expects the position 525, 337 that
  // follows from it: change one and the other must change too.
  return namingtest::RunDialog<wNomeSistema>(proposed, QRect(100, 50, 1261, 720), &wNomeSistema::NomeSistema, action);
}

TEST(SystemNamingDialog, FormAndPlace) {
  // Nothing shows or runs d before these checks, so form, texts and flags must all be in place
  // once the constructor returns.
  wNomeSistema d;
  EXPECT_EQ(d.windowTitle(), "Nome sistema");
  EXPECT_EQ(d.size(), QSize(410, 145));
  // Equal minimum and maximum sizes keep the user from resizing the dialog, so the fixed
  // geometries below stay valid.
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  // False until a save is chosen, so that a dialog left in another way reads as cancelled.
  EXPECT_FALSE(d.bDaSalvare);
  EXPECT_EQ(d.lblNome->text(), "Nome Sistema");
  EXPECT_EQ(d.lblNome->geometry(), QRect(20, 20, 370, 22));
  EXPECT_EQ(d.txtNome->text(), "Nome sistema");
  EXPECT_EQ(d.txtNome->geometry(), QRect(20, 54, 370, 30));
  EXPECT_EQ(d.cmdClose->Caption(), "Annulla");
  EXPECT_EQ(d.cmdClose->geometry(), QRect(20, 96, 150, 30));
  EXPECT_EQ(d.cmdSalva->Caption(), "Salva");
  // The right edge falls at 240 + 150 = 390, the same as the label and the field (20 + 370), which
  // leaves a margin of 20 in the width of 410.
  EXPECT_EQ(d.cmdSalva->geometry(), QRect(240, 96, 150, 30));
  EXPECT_EQ(d.cmdSalva->ColorBack, QColor(0xFDC300));
  EXPECT_EQ(d.palette().color(QPalette::Window), QColor(Qt::white));
  // A right edge below 0 puts the whole button left of the dialog: it exists but cannot be seen.
  EXPECT_LT(d.pushChiudi->geometry().right(), 0);
  // Qt clicks a dialog's default button on the press of Return, while here the press alone must do
  // nothing.
  EXPECT_FALSE(d.pushChiudi->isDefault());

  // Centred over the owner, halves cut: an owner at 100, 50 of 1261 by 720.
  EXPECT_EQ(wNomeSistema::PosizioneSu(QRect(100, 50, 1261, 720), d.size()), QPoint(525, 337));
  const Outcome o = RunDialog("10N - G6 - C210", [](wNomeSistema& w) { w.cmdSalva->Push(); });
  // x is 100 + (1261 - 410) / 2 = 100 + 425 and y is 50 + (720 - 145) / 2 = 50 + 287; the dialog
  // actually opened must land where PosizioneSu puts it.
  EXPECT_EQ(o.at, QPoint(525, 337));
  EXPECT_EQ(o.selectedAtOpen, "10N - G6 - C210") << "typing replaces the proposal";

  d.txtNome->setText("12N - G4 - C35 - Condizionato");
  guitest::SaveArtifact(&d, "builder", "naming_dialog.png");

  // Typing and pasting stop at 255 characters.
  d.txtNome->clear();
  d.txtNome->insert(QString(300, QLatin1Char('a')));
  EXPECT_EQ(d.txtNome->text().size(), 255);
  // The field is full, so the key must be refused; comparing the whole text also shows that no "a"
  // was displaced.
  Key(d.txtNome, QEvent::KeyPress, Qt::Key_B, "b");
  EXPECT_EQ(d.txtNome->text(), QString(255, QLatin1Char('a')));
}

TEST(SystemNamingDialog, EveryWayOutHandsBackWhatItShould) {
  const QString longName = QString(300, QLatin1Char('s'));
  const struct Case {
    const char* what;
    QString typed;
    std::function<void(wNomeSistema&)> leave;
    bool saved;
    // Empty for a cancel but also for a save of blanks, so only the saved flag tells the two
    // apart.
    QString name;
  } cases[] = {
      {"Salva trims the ends only", "  Ambo  secco \t", [](wNomeSistema& d) { d.cmdSalva->Push(); }, true,
       "Ambo  secco"},
      {"Return released", "Sistema estate",
       [](wNomeSistema& d) {
         Key(d.txtNome, QEvent::KeyPress, Qt::Key_Return, "\r");
         // Checked between the two events, since after the release the dialog could no longer show
         // which of them closed it.
         EXPECT_TRUE(d.isVisible()) << "the press alone does nothing";
         Key(d.txtNome, QEvent::KeyRelease, Qt::Key_Return, "\r");
       },
       true, "Sistema estate"},
      {"blanks only give an empty name", "   ", [](wNomeSistema& d) { d.cmdSalva->Push(); }, true, ""},
      {"a long proposal keeps 255 characters", longName, [](wNomeSistema& d) { d.cmdSalva->Push(); }, true,
       longName.left(255)},
      {"Annulla", "Modificato", [](wNomeSistema& d) { d.cmdClose->Push(); }, false, ""},
      {"Escape", "Modificato", [](wNomeSistema& d) { Key(d.txtNome, QEvent::KeyPress, Qt::Key_Escape); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = RunDialog("10N - G6 - C210", [&](wNomeSistema& d) {
      // Replaces the proposal, so the cancel cases also prove that an edited text is not handed
      // back.
      d.txtNome->setText(c.typed);
      c.leave(d);
    });
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.bDaSalvare, c.saved);
    EXPECT_EQ(o.nome, c.name);
    EXPECT_LE(o.nome.size(), 255);
  }
}

}  // namespace
