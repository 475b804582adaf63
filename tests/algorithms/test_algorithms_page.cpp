// The algorithms page in the running program: the list of algorithms and the
// builder's list that follows it, creating, saving and deleting algorithms,
// and the rules with their check, delete and moves, against the user
// database of a temporary data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <optional>

#include "ControlPaint.h"
#include "CustButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "data/user/userDB.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

// The tests share one running program, one main window and one user database, so each test starts
// by emptying the tables and reloading the page. Rows added through AddAlgorithm, AddRule or Exec
// go straight to the database: the page shows them only after RefreshData, which also selects the
// first algorithm. A test that resizes the window or creates temporary tables has to put things
// back itself.
class AlgorithmsPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::StartProgram(); }

  void SetUp() override {
    // Asking the window for the page builds the hidden pages not built yet, so the tests need not
    // wait for the window to build them in its own time.
    page = wMain::Instance()->cntAlgoritmi();
    ASSERT_NE(page, nullptr);
    // The trigger goes first: one left behind by a failed test would refuse the deletes that
    // follow.
    Exec("drop trigger if exists t_refuse;");
    // Clearing sqlite_sequence makes the automatic ids start at 1 again.
    // MovesExchangeTwoPositionsInOneStep counts on it when it names its rules by the ids 2 and 3.
    Exec("delete from AL02_REGOLE; delete from AL01_ALGORITMI;"
         " delete from sqlite_sequence where name in ('AL01_ALGORITMI', 'AL02_REGOLE');");
    page->RefreshData();
  }
  // Done here as well as in SetUp because a fatal assertion ends a test before its own drop, and
  // the database outlives the test.
  void TearDown() override { Exec("drop trigger if exists t_refuse;"); }

  static DbSQLite& Db() { return *userDB::uDB(); }
  static void Exec(const QString& sql) {
    Db().SQLExecute(sql);
    // A fatal assertion ends only the function it is in: after a failed statement the test is
    // marked as failed but goes on from the call to Exec.
    ASSERT_FALSE(Db().Error) << qPrintable(Db().ErrorMessage) << " in " << qPrintable(sql);
  }
  static QString Text(const QString& sql) {
    auto rs = Db().SQLSelect(sql);
    return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).StringValue() : QStringLiteral("<none>");
  }
  // Every row of a table as text, to show that nothing changed.
  static QString Dump(const QString& table) {
    // Sorting by the first column, the id, makes two dumps comparable as plain strings whatever
    // order the rows were written in.
    auto rs = Db().SQLSelect("select * from " + table + " order by 1");
    QString out;
    if (!rs) return "error";
    for (int r = 0; r < rs->RecordCount(); ++r) {
      for (int c = 0; c < rs->FieldCount(); ++c) out += rs->Field(r, c).StringValue() + "|";
      out += "\n";
    }
    return out;
  }
  // Stored rules of one algorithm as "pos:command/kind/dal-al", in list order.
  static QStringList Rules(qint64 alg) {
    // Positions are read as whole numbers here. A rule at position 1 with command 0, kind 0 and
    // range 1 to 30 gives "1:0/0/1-30", the form the expectations below use. A failed select gives
    // an empty list.
    auto rs = Db().SQLSelect(QString("select * from AL02_REGOLE where AL02_ID_AL01 = %1 order by AL02_POS").arg(alg));
    QStringList out;
    for (int r = 0; rs && r < rs->RecordCount(); ++r) {
      out << QString("%1:%2/%3/%4-%5")
                 .arg(rs->Field(r, "AL02_POS").IntegerValue())
                 .arg(rs->Field(r, "AL02_COMANDO").IntegerValue())
                 .arg(rs->Field(r, "AL02_TIPO").IntegerValue())
                 .arg(rs->Field(r, "AL02_DAL").IntegerValue())
                 .arg(rs->Field(r, "AL02_AL").IntegerValue());
    }
    return out;
  }

  // The row is written past the page and its checks, so a name can keep its outer blanks. An empty
  // date stores a row without one.
  static qint64 AddAlgorithm(const QString& name, std::optional<QDate> date = QDate(2024, 3, 5),
                             const QString& descr = "Descrizione") {
    AL01_ALGORITMI a;
    a.AL01_NOME = name;
    a.AL01_DATA = date;
    a.AL01_DESCR = descr;
    qint64 id = 0;
    EXPECT_TRUE(userDB::Insert_AL01(a, &id));
    return id;
  }
  // The defaults are those the page gives a new rule: command 0, kind 0, from 1 to 30. The
  // position is the caller's, which lets the tests leave gaps, and codes and ranges the editor
  // would refuse are written as given.
  static qint64 AddRule(qint64 alg, int pos, int cmd = 0, int kind = 0, int dal = 1, int al = 30) {
    AL02_REGOLE r;
    r.AL02_ID_AL01 = alg;
    r.AL02_POS = pos;
    r.AL02_COMANDO = cmd;
    r.AL02_TIPO = kind;
    r.AL02_DAL = dal;
    r.AL02_AL = al;
    qint64 id = 0;
    EXPECT_TRUE(userDB::Insert_AL02(r, &id));
    return id;
  }

  // The builder's menu is looked up at each call, through the window, since the fixture keeps a
  // pointer to the algorithms page only.
  static QComboBox* Builder() { return guitest::Controllo<QComboBox>(wMain::Instance()->cntCreaSist(), "cboAlgoritmi"); }
  static QStringList BuilderNames() {
    QStringList out;
    for (int i = 0; i < Builder()->count(); ++i) out << Builder()->itemText(i);
    return out;
  }
  QStringList Column(ListGrid* g, int column) {
    QStringList out;
    for (int r = 0; r < g->ListCount(); ++r) out << g->Cell(r, column);
    return out;
  }
  // Presses a button the way a click does: only while it is enabled.
  static void Click(CustButton* b) {
    ASSERT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    b->Push();
  }
  // Selects the algorithm named so and returns its id.
  void SelectAlgorithm(const QString& name) {
    // The name is compared with the text listed in column 2, blanks included, and the first match
    // is taken. Changing the list's index makes the page load that algorithm's fields and rules,
    // as a player's choice does.
    for (int r = 0; r < guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListCount(); ++r)
      if (guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->Cell(r, 2) == name) {
        guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->SetListIndex(r);
        return;
      }
    FAIL() << "no algorithm " << qPrintable(name);
  }
  // Types `text` over what a range field holds, key by key as the player does.
  void Type(const char* field, const QString& text) {
    // The text is sent as keys because QLineEdit signals textEdited for the player's typing but
    // not for setText, and the page treats typed values differently from those it has read.
    auto* f = guitest::Controllo<QLineEdit>(page, field);
    f->selectAll();
    // Typing an empty string sends no key at all and would leave the selected text in place, so
    // the field is emptied with Delete.
    if (text.isEmpty()) QTest::keyClick(f, Qt::Key_Delete);
    else QTest::keyClicks(f, text);
    // Confirms that the field took every character: the cases below rely on texts such as "7a" and
    // "-5" reaching the page's check.
    ASSERT_EQ(f->text(), text) << field;
  }
  // The index in each menu is the code that is stored: command 3 and kind 3 are read back as
  // "3/3". The kind is chosen before the texts are typed, so they are the last thing given before
  // the save.
  void SetRule(int command, int kind, const QString& dal, const QString& al) {
    guitest::Controllo<QComboBox>(page, "cboComando")->setCurrentIndex(command);
    guitest::Controllo<QComboBox>(page, "cboTipologia")->setCurrentIndex(kind);
    Type("txtDal", dal);
    Type("txtAl", al);
  }
  // One stored rule exactly as SQLite holds it: each value as a literal of its type.
  static QString RowBytes(qint64 id, bool withPosition = true) {
    // quote() writes a number and a text differently (5 and '5'), so a value that changed type
    // shows even when it reads the same. Without the position the string holds what a move must
    // leave alone, and can be compared before and after it.
    return Text(QString("select quote(AL02_ID) || '|' || quote(AL02_ID_AL01) || '|' || %1 quote(AL02_COMANDO) || '|' "
                        "|| quote(AL02_TIPO) || '|' || quote(AL02_DAL) || '|' || quote(AL02_AL) from AL02_REGOLE "
                        "where AL02_ID = %2")
                    .arg(withPosition ? "quote(AL02_POS) || '|' ||" : "")
                    .arg(id));
  }
  // True only when the six controls are all enabled; one of them disabled is enough for false.
  bool RuleControlsEnabled() const {
    return guitest::Controllo<QComboBox>(page, "cboComando")->isEnabled() && guitest::Controllo<QComboBox>(page, "cboTipologia")->isEnabled() && guitest::Controllo<QLineEdit>(page, "txtDal")->isEnabled() &&
           guitest::Controllo<QLineEdit>(page, "txtAl")->isEnabled() && guitest::Controllo<CustButton>(page, "cmdSalvaRegola")->isEnabled() && guitest::Controllo<CustButton>(page, "cmdEliminaRegola")->isEnabled();
  }

  // Owned by the main window, which keeps it for its whole life.
  contAlgoritmi* page = nullptr;
};

TEST_F(AlgorithmsPage, EmptyStoreLeavesEverythingEmptyAndDisabled) {
  // The signal tells listeners that there are algorithms to show: reloading an empty store must
  // not send it.
  int refreshed = 0;
  auto c = QObject::connect(page, &contAlgoritmi::AfterRefreshData, [&] { ++refreshed; });
  page->RefreshData();
  // The page outlives the test while the lambda writes to a local variable, so the connection has
  // to end here; a later reload would otherwise write to a variable that is gone.
  QObject::disconnect(c);
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListCount(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ColumnCount(), 4);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ColumnCount(), 6);
  EXPECT_EQ(Builder()->count(), 0);
  // A combo box without entries has the index -1, so the builder can have no algorithm chosen.
  EXPECT_EQ(Builder()->currentIndex(), -1);
  EXPECT_TRUE(guitest::Controllo<QLineEdit>(page, "txtNome")->text().isEmpty());
  EXPECT_TRUE(guitest::Controllo<QPlainTextEdit>(page, "txtDescrizione")->toPlainText().isEmpty());
  for (QWidget* w : std::initializer_list<QWidget*>{guitest::Controllo<QLineEdit>(page, "txtNome"), guitest::Controllo<QPlainTextEdit>(page, "txtDescrizione"), guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo"),
                                                    guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"), guitest::Controllo<CustButton>(page, "cmdNuovaRegola"),
                                                    guitest::Controllo<CustButton>(page, "cmdSu"), guitest::Controllo<CustButton>(page, "cmdGiù")})
    EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
  EXPECT_FALSE(guitest::Controllo<QComboBox>(page, "cboComando")->isEnabled());
  // With an empty store, creating an algorithm is the one way forward, so this button stays
  // enabled while the others are off.
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo")->isEnabled());
  guitest::Controllo<QStackedWidget>(wMain::Instance(), "tbPage")->setCurrentWidget(page);
  guitest::SaveArtifact(page, "algorithms", "algorithms_page_empty.png");
}

TEST_F(AlgorithmsPage, ListIsByNameAndTheBuilderOffersTheSameAlgorithms) {
  // Beta is stored first and so has the lower id: a list in id order would put it above Alfa.
  const qint64 beta = AddAlgorithm("Beta", QDate(2024, 3, 5), "Seconda");
  const qint64 alfa = AddAlgorithm(" Alfa ", QDate(2023, 12, 31), "Prima");
  AddAlgorithm("Gamma", std::nullopt, "Senza data");
  AddRule(alfa, 1, 2, 4, 5, 12);
  AddRule(beta, 1);
  int refreshed = 0;
  auto c = QObject::connect(page, &contAlgoritmi::AfterRefreshData, [&] { ++refreshed; });
  page->RefreshData();
  QObject::disconnect(c);
  // One reload sends one signal, however many algorithms are listed.
  EXPECT_EQ(refreshed, 1);

  ListGrid* g = guitest::Controllo<ListGrid>(page, "grdAlgoritmi");
  // The page lists the name as it is stored, blanks included, while the builder's menu shows it
  // trimmed. A missing date is an empty cell.
  EXPECT_EQ(Column(g, 2), (QStringList{" Alfa ", "Beta", "Gamma"}));
  EXPECT_EQ(Column(g, 1), (QStringList{"31/12/2023", "05/03/2024", ""}));
  EXPECT_EQ(BuilderNames(), (QStringList{"Alfa", "Beta", "Gamma"}));
  EXPECT_EQ(Builder()->currentIndex(), 0);
  for (int r = 0; r < 3; ++r) {
    // Each entry of the builder's menu carries its whole row as a map from column to value.
    // Comparing it with the page's row at the same index shows that the two lists agree in order
    // as well as in content.
    const QVariantMap tag = Builder()->itemData(r, Qt::UserRole).toMap();
    for (const QString& column : tag.keys())
      EXPECT_EQ(tag.value(column), g->RowTag(r).Field(column).Value()) << r << qPrintable(column);
    // QVariantMap keeps its keys sorted, hence the alphabetical order and not the table's. The
    // exact list also shows that no column is missing: the loop above checks only the keys it
    // finds.
    EXPECT_EQ(QStringList(tag.keys()), (QStringList{"AL01_DATA", "AL01_DESCR", "AL01_ID", "AL01_NOME"}));
  }
  EXPECT_EQ(Builder()->itemData(1, Qt::UserRole).toMap().value("AL01_ID").toLongLong(), beta);
  EXPECT_EQ(Builder()->itemData(1, Qt::UserRole).toMap().value("AL01_DATA").toDate(), QDate(2024, 3, 5));

  // The first algorithm is selected with its fields and rules.
  EXPECT_EQ(g->ListIndex(), 0);
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), " Alfa ");
  EXPECT_EQ(guitest::Controllo<QPlainTextEdit>(page, "txtDescrizione")->toPlainText(), "Prima");
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdNuovaRegola")->isEnabled());
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 1);
  // The codes 2 and 4 given to this rule are shown as captions, in the list and in the menus under
  // it.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(0, 2), "Disabilita");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(0, 3), "Numeri esatti");
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboComando")->currentText(), "Disabilita");
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboTipologia")->currentText(), "Numeri esatti");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtDal")->text(), "5");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtAl")->text(), "12");

  // Typed changes are dropped by another selection; a reload selects the first again.
  g->SetListIndex(1);
  guitest::Controllo<QLineEdit>(page, "txtNome")->setText("Cambiato");
  g->SetListIndex(2);
  // Gamma has no rules, so the rules list is emptied and its editor disabled; nothing of Beta's
  // rule may stay behind to be edited.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 0);
  EXPECT_FALSE(RuleControlsEnabled());
  EXPECT_EQ(page->Stato().idRegola, 0) << "no rule selected";
  g->SetListIndex(1);
  // The name comes from the row again: "Cambiato" was neither saved nor kept.
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), "Beta");
  EXPECT_EQ(page->Stato().idAlgoritmo, beta);
  page->RefreshData();
  // A reload doesn't remember the selection: Beta was selected, and the first row is selected
  // again. Tests that reload must select their algorithm anew.
  EXPECT_EQ(g->ListIndex(), 0);
}

TEST_F(AlgorithmsPage, AtMost3000AlgorithmsAreListed) {
  // The recursive select produces the numbers 1 to 3001, one more than the list takes. The numbers
  // are padded with zeros so that name order is number order.
  Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3001)"
       " insert into AL01_ALGORITMI (AL01_DATA, AL01_NOME, AL01_DESCR)"
       " select '2024-01-01', printf('Alg %05d', i), '' from n;");
  page->RefreshData();
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListCount(), 3000);
  EXPECT_EQ(Builder()->count(), 3000);
  // Index 2999 is the last of 3000 entries. It holds number 3000, so the one left out is the last
  // by name, 3001.
  EXPECT_EQ(Builder()->itemText(2999), "Alg 03000");
}

TEST_F(AlgorithmsPage, NewAlgorithmIsNamedInTheDialogAndStoredAsTyped) {
  using Answer = guitest::NamingAnswer<wNomeAlgoritmo>;
  // Empty store: the proposal ends in 0; cancelling stores nothing.
  {
    // Made before the click because the dialog is answered while Click is still running; its
    // fields are read afterwards.
    Answer cancel([](wNomeAlgoritmo& d) { d.cmdClose->Push(); });
    Click(guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo"));
    ASSERT_TRUE(cancel.opened);
    EXPECT_EQ(cancel.proposed, "Algoritmo n.0");
    // The whole proposal is selected when the dialog opens, so that the first key typed replaces
    // it.
    EXPECT_EQ(cancel.selected, cancel.proposed);
  }
  EXPECT_EQ(Dump("AL01_ALGORITMI"), "");

  // The proposal follows the highest id, not the count.
  Exec("insert into AL01_ALGORITMI (AL01_ID, AL01_DATA, AL01_NOME) values"
       " (1, '2024-01-01', 'Zeta'), (2, '2024-01-01', 'Zeta 2'), (5, '2024-01-01', 'Zeta 5');");
  page->RefreshData();
  guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->SetListIndex(1);
  // A text typed and not saved: it would be lost if cancelling the dialog reloaded the page.
  guitest::Controllo<QLineEdit>(page, "txtNome")->setText("digitato");
  {
    Answer cancel([](wNomeAlgoritmo& d) { d.cmdClose->Push(); });
    Click(guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo"));
    // The highest id is 5, so the proposal ends in 6. Counting the three rows would have given 4.
    EXPECT_EQ(cancel.proposed, "Algoritmo n.6");
  }
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListIndex(), 1) << "a cancel changes nothing on the page";
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), "digitato");

  {
    Answer save([](wNomeAlgoritmo& d) {
      // The outer blanks have to go and the apostrophes have to stay: put unescaped into an SQL
      // text, an apostrophe would end the string there.
      d.txtNome->setText("  L'ambo d'oro  ");
      d.cmdSalva->Push();
    });
    Click(guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo"));
  }
  const QDate today = QDate::currentDate();
  // The automatic id follows the highest one stored, 5, so the new row is number 6, the number
  // proposed in the dialog.
  EXPECT_EQ(Text("select AL01_NOME from AL01_ALGORITMI where AL01_ID = 6"), "L'ambo d'oro");
  EXPECT_EQ(Text("select AL01_DATA from AL01_ALGORITMI where AL01_ID = 6"), today.toString(Qt::ISODate));
  // The player is not asked for a description: the page writes one with today's date, in the long
  // form of the default locale.
  EXPECT_EQ(Text("select AL01_DESCR from AL01_ALGORITMI where AL01_ID = 6"),
            "Algoritmo salvato in data " + QLocale().toString(today, QLocale::LongFormat));
  EXPECT_EQ(BuilderNames(), (QStringList{"L'ambo d'oro", "Zeta", "Zeta 2", "Zeta 5"}));
  // The reload selects the first row, which here is the new algorithm because its name sorts
  // before "Zeta".
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListIndex(), 0);
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), "L'ambo d'oro");
}

TEST_F(AlgorithmsPage, SaveStoresTrimmedTextsAndKeepsTheDateOrItsAbsence) {
  const qint64 alfa = AddAlgorithm("Alfa", QDate(2024, 3, 5));
  const qint64 undated = AddAlgorithm("Beta", std::nullopt);
  page->RefreshData();

  SelectAlgorithm("Beta");
  guitest::Controllo<QLineEdit>(page, "txtNome")->setText("  Un'altra prova  ");
  // Blanks are cut at the two ends only; the line break inside the description has to survive.
  guitest::Controllo<QPlainTextEdit>(page, "txtDescrizione")->setPlainText("  Riga uno\nriga due  ");
  Click(guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo"));
  EXPECT_EQ(Text(QString("select AL01_NOME from AL01_ALGORITMI where AL01_ID = %1").arg(undated)),
            "Un'altra prova");
  EXPECT_EQ(Text(QString("select AL01_DESCR from AL01_ALGORITMI where AL01_ID = %1").arg(undated)),
            "Riga uno\nriga due");
  // typeof() tells a missing date from an empty text, which would look the same in the list.
  EXPECT_EQ(Text(QString("select typeof(AL01_DATA) from AL01_ALGORITMI where AL01_ID = %1").arg(undated)), "null")
      << "a row without a date keeps none";
  EXPECT_EQ(Column(guitest::Controllo<ListGrid>(page, "grdAlgoritmi"), 2), (QStringList{"Alfa", "Un'altra prova"}));
  // The algorithm saved is on the second row, yet the first is selected: saving reloads the page,
  // and the reload starts from the top. Hence the SelectAlgorithm calls before each save.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListIndex(), 0);

  // A dated algorithm keeps its creation date; an empty name is stored
  // empty, and listed here and in the builder by the algorithm's identifier.
  SelectAlgorithm("Alfa");
  guitest::Controllo<QLineEdit>(page, "txtNome")->setText("   ");
  Click(guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo"));
  EXPECT_EQ(Text(QString("select AL01_NOME from AL01_ALGORITMI where AL01_ID = %1").arg(alfa)), "");
  // The caption stands in for a name that is empty once trimmed. It carries the id so that two
  // algorithms without a name can be told apart.
  const QString senzaNome = QString("(senza nome, ID %1)").arg(alfa);
  EXPECT_EQ(Column(guitest::Controllo<ListGrid>(page, "grdAlgoritmi"), 2), (QStringList{senzaNome, "Un'altra prova"}));
  EXPECT_EQ(Column(guitest::Controllo<ListGrid>(page, "grdAlgoritmi"), 1), (QStringList{"05/03/2024", ""}));
  EXPECT_EQ(BuilderNames(), (QStringList{senzaNome, "Un'altra prova"}));
  // The caption must not get into the field, or the next save would store it as the algorithm's
  // name.
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), "") << "the name field shows what is stored";
}

TEST_F(AlgorithmsPage, DeleteAsksThenRemovesTheAlgorithmWithItsRulesOrNothing) {
  const qint64 alfa = AddAlgorithm("Alfa");
  const qint64 beta = AddAlgorithm("Beta");
  AddRule(alfa, 1);
  AddRule(alfa, 2);
  AddRule(beta, 1);
  page->RefreshData();
  // Both tables are copied as text, so that "nothing changed" covers every column of every row and
  // not only the row count.
  const QString algorithms = Dump("AL01_ALGORITMI");
  const QString rules = Dump("AL02_REGOLE");

  {  // "No": nothing changes and nothing more is shown.
    // The argument is the answer given to each question: false for "No". The dialogs are recorded
    // in the order they were shown.
    guitest::DialogCapture dialogs(false);
    Click(guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Elimina Algoritmo");
    EXPECT_EQ(dialogs.shown[0].message, "Eliminazione Algoritmo");
    EXPECT_EQ(dialogs.shown[0].explanation,
              "Stai per eliminare questo algoritmo.\n\nSe prosegui non potrai più recuperarlo.\n\n"
              "Sicuro di voler cancellare?");
    EXPECT_EQ(Dump("AL01_ALGORITMI"), algorithms);
    EXPECT_EQ(Dump("AL02_REGOLE"), rules);
  }
  {  // The algorithm's delete fails after its rules' delete: both tables stay as they were.
    // The trigger refuses only the second half of the job. The rules are deleted first, so they
    // can still be there afterwards only if both deletes are undone together.
    Exec("create trigger t_refuse before delete on AL01_ALGORITMI begin select raise(abort, 'bloccato'); end;");
    guitest::DialogCapture dialogs(true);
    Click(guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"));
    // The first dialog is the question, answered yes; the second says why it failed and carries
    // the text the database gave.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].title, "Algoritmo non eliminato");
    EXPECT_FALSE(dialogs.shown[1].question);
    EXPECT_TRUE(dialogs.shown[1].explanation.contains("bloccato")) << qPrintable(dialogs.shown[1].explanation);
    EXPECT_EQ(Dump("AL01_ALGORITMI"), algorithms);
    EXPECT_EQ(Dump("AL02_REGOLE"), rules);
    EXPECT_EQ(BuilderNames(), (QStringList{"Alfa", "Beta"}));
    // Dropped inside the test so that the same delete can succeed in the next step.
    Exec("drop trigger t_refuse;");
  }
  {  // "Yes": the algorithm and only its rules go.
    guitest::DialogCapture dialogs(true);
    Click(guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].title, "Algoritmo Eliminato");
    EXPECT_EQ(dialogs.shown[1].message, "Eliminazione terminata");
    EXPECT_EQ(dialogs.shown[1].explanation, "L'algoritmo è stato eliminato.");
    EXPECT_EQ(Rules(alfa), QStringList());
    // The delete of the rules is limited to the algorithm chosen: Beta's single rule has to be
    // left untouched.
    EXPECT_EQ(Rules(beta), (QStringList{"1:0/0/1-30"}));
    EXPECT_EQ(BuilderNames(), (QStringList{"Beta"}));
    // Beta moved up to the first row, and its fields are loaded without any further selection.
    EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), "Beta");
  }
  {  // The last one: the page and the builder's list are left empty.
    guitest::DialogCapture dialogs(true);
    Click(guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"));
    EXPECT_EQ(Dump("AL01_ALGORITMI"), "");
    EXPECT_EQ(Dump("AL02_REGOLE"), "");
    EXPECT_EQ(Builder()->count(), 0);
    // With no rows left, the selection is -1 and the buttons that need an algorithm go off, as on
    // a page opened on an empty store.
    EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListIndex(), -1);
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo")->isEnabled());
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdNuovaRegola")->isEnabled());
    EXPECT_TRUE(guitest::Controllo<QLineEdit>(page, "txtNome")->text().isEmpty());
  }
}

TEST_F(AlgorithmsPage, NewRuleGoesAfterTheLastWithTheDefaults) {
  const qint64 empty = AddAlgorithm("Alfa");
  const qint64 gaps = AddAlgorithm("Beta");
  // The positions 1, 3 and 4 leave a gap at 2, to tell three ways of choosing the next one: the
  // first free place would be 2, the count plus one would be 4, the highest plus one is 5.
  AddRule(gaps, 1);
  AddRule(gaps, 3);
  AddRule(gaps, 4, 1, 2, 1, 5);
  page->RefreshData();

  EXPECT_FALSE(RuleControlsEnabled());
  Click(guitest::Controllo<CustButton>(page, "cmdNuovaRegola"));
  // Without any rule to follow, the first one gets position 1.
  EXPECT_EQ(Rules(empty), (QStringList{"1:0/0/1-30"}));
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 1);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListIndex(), 0);
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboComando")->currentText(), "Seleziona");
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboTipologia")->currentText(), "Numeri più ritardatari");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtDal")->text(), "1");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtAl")->text(), "30");
  EXPECT_TRUE(RuleControlsEnabled());
  // A single rule is both the first and the last, so neither move is possible.
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdSu")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdGiù")->isEnabled());

  SelectAlgorithm("Beta");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListIndex(), 0);
  Click(guitest::Controllo<CustButton>(page, "cmdNuovaRegola"));
  // The new rule takes position 5, and the gap at 2 is not filled; the other rules keep their
  // values.
  EXPECT_EQ(Rules(gaps), (QStringList{"1:0/0/1-30", "3:0/0/1-30", "4:1/2/1-5", "5:0/0/1-30"}));
  // The rule just added is the one selected, ready to be edited. The algorithm stays selected too,
  // unlike after a save of the algorithm, which returns to the first row.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListIndex(), 3);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(3, 1), "5");
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdSu")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdGiù")->isEnabled());
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->ListIndex(), 1);

  // After a rule at the last position a rule can hold no other goes: its
  // place could not be read again. It is said, and nothing is written.
  Exec(QString("update AL02_REGOLE set AL02_POS = 999999999999999 where AL02_ID_AL01 = %1 and AL02_POS = 5").arg(gaps));
  page->RefreshData();
  SelectAlgorithm("Beta");
  // Four rows show that the highest position can still be read: what is refused is going past it.
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 4);
  const QString before = Dump("AL02_REGOLE");
  guitest::DialogCapture dialogs;
  Click(guitest::Controllo<CustButton>(page, "cmdNuovaRegola"));
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].message, "Regola non aggiunta");
  EXPECT_EQ(dialogs.shown[0].explanation, "La regola non è stata aggiunta perché l'ultima regola dell'algoritmo è già "
                                          "nell'ultima posizione possibile (999999999999999).");
  // The refusal comes before any write, so the table is the same down to the last value.
  EXPECT_EQ(Dump("AL02_REGOLE"), before);
}

// A rule written by a button reloads the rules list; the focus stays on the
// rule (on the control the user was in, or on the list when that control is
// gone), so keys typed next never reach the algorithm's name.
TEST_F(AlgorithmsPage, KeysTypedAfterARuleCommandNeverReachTheName) {
  // The focus tests need an active window: without one Qt gives no widget the keyboard focus.
  wMain* w = guitest::StartProgramActive();
  guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentWidget(page);
  const struct Caso {
    const char* fuoco;     // the control the user was in
    const char* comando;   // the button pressed
    int regole;            // rules of the algorithm before
    const char* poi;       // where the focus is to be afterwards
  } casi[] = {
      {"txtAl", "cmdSalvaRegola", 2, "txtAl"},
      {"txtDal", "cmdSalvaRegola", 2, "txtDal"},
      {"cboComando", "cmdSalvaRegola", 2, "cboComando"},
      {"cboTipologia", "cmdSalvaRegola", 2, "cboTipologia"},
      {"txtAl", "cmdNuovaRegola", 2, "txtAl"},
      {"cboComando", "cmdNuovaRegola", 1, "cboComando"},
      {"grdRegole", "cmdNuovaRegola", 0, "grdRegole"},
      {"txtDal", "cmdGiù", 2, "txtDal"},
      {"txtAl", "cmdEliminaRegola", 1, "grdRegole"},  // no rule left: the list
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.fuoco) + " + " + c.comando);
    Exec("delete from AL02_REGOLE; delete from AL01_ALGORITMI;");
    const qint64 alg = AddAlgorithm("Alfa");
    // Positions 1 to `regole`; with 0 the algorithm has no rules and the focus starts on the empty
    // list.
    for (int r = 1; r <= c.regole; ++r) AddRule(alg, r);
    page->RefreshData();
    // A control that is disabled while it has the focus loses it to another one in Qt. When the
    // last rule goes its fields are disabled, so the page has to send the focus to the list
    // itself.
    QWidget* fuoco = guitest::Controllo<QWidget>(page, c.fuoco);
    fuoco->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(guitest::WaitUntil([fuoco] { return fuoco->hasFocus(); }, 2000));
    // 7 keeps the rule valid in either field, 1 to 7 or 7 to 30, so the save goes through instead
    // of stopping at a refusal. A menu or the list is left as it is.
    if (auto* campo = qobject_cast<QLineEdit*>(fuoco)) campo->setText("7");
    Click(guitest::Controllo<CustButton>(page, c.comando));
    // Gives focus changes queued during the reload the chance to happen before the focus is looked
    // at.
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.poi));
    // The keys go wherever the focus really is. Had it slipped to the name field, "Zeta" would
    // show there in place of "Alfa" or beside it.
    QTest::keyClicks(QApplication::focusWidget(), "Zeta");
    EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->text(), "Alfa");
    EXPECT_EQ(Text(QString("select AL01_NOME from AL01_ALGORITMI where AL01_ID = %1").arg(alg)), "Alfa");
  }
}

TEST_F(AlgorithmsPage, SavedRuleRangesAreCheckedAndRefusedOnesStoreNothing) {
  const qint64 alg = AddAlgorithm("Alfa");
  const qint64 rule = AddRule(alg, 1);
  // A second rule with the range 1 to 30, to be compared with the first at the end, when the first
  // shows no range.
  AddRule(alg, 2);
  page->RefreshData();

  struct Case {
    int command, kind;
    const char* dal;
    const char* al;
    const char* stored;   // the stored rule after the save, or nullptr when refused
    const char* refusal;  // a part of the message
  };
  // The numbers are read from the start of each text: "7a" is 7, while "", "ab" and ".9" are 0.
  // The lower bound is looked at before the other limits, so "0" to "5" for exact numbers is
  // refused with "almeno 1" and not with "da 1 a 90". The upper limit of 90 is for kind 4 alone:
  // 99 is accepted for kind 2.
  const Case cases[] = {
      {1, 0, "1", "30", "1:1/0/1-30", nullptr},
      {0, 1, "7a", "9", "1:0/1/7-9", nullptr},        // the number a text begins with
      {2, 2, "1", "99", "1:2/2/1-99", nullptr},       // the last 99 draws
      {0, 4, "5", "12", "1:0/4/5-12", nullptr},
      {0, 4, "90", "90", "1:0/4/90-90", nullptr},
      {3, 3, "", "zz", "1:3/3/0-0", nullptr},         // twins read no range
      {0, 7, "5", "1", "1:0/7/5-1", nullptr},         // nor do the decades
      {0, 0, "", "30", nullptr, "almeno 1"},
      {0, 0, "ab", "xy", nullptr, "almeno 1"},
      {0, 2, "-5", "9", nullptr, "almeno 1"},
      {0, 0, ".9", "9", nullptr, "almeno 1"},
      {0, 1, "40", "10", nullptr, "non può superare"},
      {0, 4, "80", "99", nullptr, "da 1 a 90"},
      {0, 4, "0", "5", nullptr, "almeno 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2 [%3] [%4]").arg(c.command).arg(c.kind).arg(c.dal, c.al).toStdString());
    // Selecting the rule again loads its stored values, so the texts of a refused case don't carry
    // over into the next one. The accepted saves do add up: each case starts from the rule the
    // last one stored.
    guitest::Controllo<ListGrid>(page, "grdRegole")->SetListIndex(0);
    const QString before = Dump("AL02_REGOLE");
    SetRule(c.command, c.kind, c.dal, c.al);
    guitest::DialogCapture dialogs;
    Click(guitest::Controllo<CustButton>(page, "cmdSalvaRegola"));
    if (c.stored) {
      // An accepted save is silent; the player is told only when something was refused.
      EXPECT_TRUE(dialogs.shown.isEmpty());
      EXPECT_EQ(Rules(alg).value(0), c.stored);
      EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListIndex(), 0);
      // The same id shows that the row was updated in place and not deleted and written again.
      EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->RowTag(0).Field("AL02_ID").IntegerValue(), rule);
    } else {
      ASSERT_EQ(dialogs.shown.size(), 1);
      EXPECT_EQ(dialogs.shown[0].title, "Regola non salvata");
      EXPECT_TRUE(dialogs.shown[0].explanation.contains(c.refusal)) << qPrintable(dialogs.shown[0].explanation);
      // A refused rule must leave both rules alone, hence the whole table and not only the edited
      // row.
      EXPECT_EQ(Dump("AL02_REGOLE"), before);
    }
  }

  // The list shows captions, and no range for the kinds without one.
  SetRule(3, 3, "1", "30");
  Click(guitest::Controllo<CustButton>(page, "cmdSalvaRegola"));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(0, 2), "Inverti selezione");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(0, 3), "Gemelli");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(0, 4), "");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(0, 5), "");
  // The second rule is of kind 0, which reads a range, so its row still shows 1 and 30: the cells
  // are empty by kind, not for the whole column.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(1, 4), "1");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->Cell(1, 5), "30");
}

// Rules the program reads and runs, with values the editor's check would
// not let a player type: a start of -9 or 0, a start above the end, exact
// numbers up to 95. They move and are saved unchanged as they are; the check
// looks only at what the player gives them.
TEST_F(AlgorithmsPage, RulesAsReadAreMovedAndSavedUnchangedAndOnlyTypedValuesAreChecked) {
  // Each case is a rule stored past the editor, then one edit to be refused and one to be kept.
  // With -9 to 30, typing -9 again in "Dal" is refused though nothing changes, while typing 40 in
  // "Al" stores -9 to 40: the start was not touched, so it is not checked.
  const struct Case {
    const char* name;
    int command, kind, dal, al;
    // Typed into a field ("cboTipologia": that kind chosen), then saved:
    const char* refusedField;
    const char* refusedText;
    const char* refusal;  // the whole message
    const char* keptField;
    const char* keptText;
    const char* kept;  // the stored rule after that save
  } cases[] = {
      {"Dal -9", 0, 0, -9, 30, "txtDal", "-9", "Il valore \"Dal\" deve essere almeno 1.", "txtAl", "40", "0/0/-9-40"},
      {"Dal 0", 1, 2, 0, 5, "cboTipologia", "1", "Il valore \"Dal\" deve essere almeno 1.", "txtAl", "7", "1/2/0-7"},
      {"Dal sopra Al", 2, 1, 40, 10, "txtAl", "20", "Il valore \"Dal\" non può superare il valore \"Al\".",
       "cboComando", "0", "0/1/40-10"},
      {"Numeri esatti fino a 95", 0, 4, 80, 95, "txtAl", "95", "I numeri esatti vanno da 1 a 90.", "txtDal", "85",
       "0/4/85-95"},
      {"Al 0", 3, 0, 1, 0, "txtAl", "0", "Il valore \"Al\" deve essere almeno 1.", "cboComando", "1", "1/0/1-0"},
  };
  ListGrid* g = guitest::Controllo<ListGrid>(page, "grdRegole");
  // The table names both menus and text fields. For a menu the text is the index to choose, so "1"
  // for the kind means code 1; any other field is typed into.
  auto give = [&](const char* field, const char* text) {
    if (auto* menu = qobject_cast<QComboBox*>(guitest::Controllo<QWidget>(page, field)))
      menu->setCurrentIndex(QString(text).toInt());
    else
      Type(field, text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from AL02_REGOLE; delete from AL01_ALGORITMI;");
    const qint64 alg = AddAlgorithm("Alfa");
    const qint64 rule = AddRule(alg, 1, c.command, c.kind, c.dal, c.al);
    // A valid neighbour, there so that the first rule has somewhere to move.
    const qint64 other = AddRule(alg, 2, 1, 4, 5, 9);
    page->RefreshData();
    ASSERT_EQ(g->ListCount(), 2) << "listed";
    ASSERT_EQ(g->ListIndex(), 0);
    EXPECT_EQ(g->Cell(0, 4), QString::number(c.dal));
    EXPECT_EQ(g->Cell(0, 5), QString::number(c.al));
    const QString table = Dump("AL02_REGOLE");
    // The row as it stood before any command, compared byte for byte after the save, after the
    // moves and after the refusal.
    const QString row = RowBytes(rule);
    {
      guitest::DialogCapture dialogs;
      // Saved as shown: the row is written and keeps every byte.
      Exec("create temp table writes (id integer); create temp trigger count_writes after update on AL02_REGOLE"
           " begin insert into writes values (new.AL02_ID); end;");
      // The trigger notes the id of every row updated. A list holding just this id means one
      // write, to this row: the save was neither skipped nor spread to the other rule.
      Click(guitest::Controllo<CustButton>(page, "cmdSalvaRegola"));
      EXPECT_EQ(Text("select group_concat(id) from writes"), QString::number(rule));
      // Temporary objects last as long as the connection, so they go now: the next case creates
      // them again under the same names, and the moves below would be counted too.
      Exec("drop trigger count_writes; drop table writes;");
      EXPECT_EQ(RowBytes(rule), row);
      EXPECT_EQ(g->ListIndex(), 0);
      // Moved down and up again: the two exchange their places and nothing else.
      const QString otherRow = RowBytes(other);
      // Taken without the position, the one column a move may change.
      const QString ruleValues = RowBytes(rule, false), otherValues = RowBytes(other, false);
      Click(guitest::Controllo<CustButton>(page, "cmdGiù"));
      EXPECT_EQ(RowBytes(rule, false), ruleValues);
      EXPECT_EQ(RowBytes(other, false), otherValues);
      // The inner select sorts the rows before they are joined, so the string reads in list order.
      // Positions come out as 1.0 and 2.0 because the column holds them as reals.
      EXPECT_EQ(Text(QString("select group_concat(AL02_ID || '@' || AL02_POS, ' ') from (select * from AL02_REGOLE "
                             "where AL02_ID_AL01 = %1 order by AL02_POS)")
                         .arg(alg)),
                QString("%1@1.0 %2@2.0").arg(other).arg(rule));
      EXPECT_EQ(g->ListIndex(), 1);
      // The selection follows the rule and not the row: the moved rule is now on row 1 and still
      // selected, so the button pressed next moves the same one back.
      EXPECT_EQ(g->RowTag(1).Field("AL02_ID").IntegerValue(), rule);
      Click(guitest::Controllo<CustButton>(page, "cmdSu"));
      EXPECT_EQ(RowBytes(rule), row);
      EXPECT_EQ(RowBytes(other), otherRow);
      EXPECT_EQ(Dump("AL02_REGOLE"), table);
      EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join(" | ").toStdString();
    }
    // True for the starts -9 and 0 and for the end 95, so three of the five cases leave a picture.
    if (c.dal < 1 || c.al > 90) {
      wMain::Instance()->cmdAlgoritmi_Action();
      // Showing the page through its tab must leave the first rule selected, because the edits
      // below are meant for it.
      ASSERT_EQ(g->ListIndex(), 0);
      guitest::SaveArtifact(wMain::Instance(), "algorithms",
                            QString("regola_come_letta_%1_%2.png").arg(c.dal).arg(c.al));
    }
    // The same value given by the player is refused, with its reason, and
    // nothing is stored; the typed text stays in its field.
    {
      guitest::DialogCapture dialogs;
      // For the kind the value given is a new code, yet the refusal is about "Dal": choosing
      // another kind puts the stored range under the check as well.
      give(c.refusedField, c.refusedText);
      Click(guitest::Controllo<CustButton>(page, "cmdSalvaRegola"));
      ASSERT_EQ(dialogs.shown.size(), 1);
      EXPECT_EQ(dialogs.shown[0].title, "Regola non salvata");
      EXPECT_EQ(dialogs.shown[0].message, "Regola non valida");
      EXPECT_EQ(dialogs.shown[0].explanation, QString::fromUtf8(c.refusal));
      EXPECT_EQ(RowBytes(rule), row);
    }
    // Another value typed is checked alone: the rule's own values go with it.
    {
      guitest::DialogCapture dialogs;
      // Going to the other rule and back drops the refused text. Without this the next save would
      // be checked with both edits.
      g->SetListIndex(1);
      g->SetListIndex(0);
      give(c.keptField, c.keptText);
      Click(guitest::Controllo<CustButton>(page, "cmdSalvaRegola"));
      EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join(" | ").toStdString();
      EXPECT_EQ(Rules(alg).value(0), QString("1:") + c.kept);
      // What was typed has to be stored as a number; a text that looks the same would pass the
      // comparison above.
      EXPECT_EQ(Text(QString("select typeof(AL02_DAL) || typeof(AL02_AL) from AL02_REGOLE where AL02_ID = %1")
                         .arg(rule)),
                "integerinteger");
    }
  }
  // The window is shared with the tests that follow, so the archive page is put back in front.
  wMain::Instance()->cmdStorico_Action();
}

TEST_F(AlgorithmsPage, KindMenuShowsTheRangeOnlyForKindsThatReadOne) {
  const qint64 alg = AddAlgorithm("Alfa");
  AddRule(alg, 1, 0, 3, 1, 30);  // twins
  AddRule(alg, 2, 0, 4, 5, 12);
  page->RefreshData();
  auto rangeShown = [&] {
    // isHidden() tells whether the control itself was hidden, so the answer holds even when the
    // page is not the one on screen. Both lambdas ask for all four controls: a label left behind
    // without its field fails the one and the other.
    return !guitest::Controllo<QLineEdit>(page, "txtDal")->isHidden() && !guitest::Controllo<QLineEdit>(page, "txtAl")->isHidden() && !guitest::Controllo<QLabel>(page, "lblDal")->isHidden() &&
           !guitest::Controllo<QLabel>(page, "lblAl")->isHidden();
  };
  auto rangeHidden = [&] {
    return guitest::Controllo<QLineEdit>(page, "txtDal")->isHidden() && guitest::Controllo<QLineEdit>(page, "txtAl")->isHidden() && guitest::Controllo<QLabel>(page, "lblDal")->isHidden() &&
           guitest::Controllo<QLabel>(page, "lblAl")->isHidden();
  };
  EXPECT_TRUE(rangeHidden());
  // The hidden fields still hold the rule's values, so choosing a kind with a range shows 1 and 30
  // again instead of empty fields.
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtDal")->text(), "1");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtAl")->text(), "30");
  guitest::Controllo<QComboBox>(page, "cboTipologia")->setCurrentIndex(4);
  EXPECT_TRUE(rangeShown());
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtAl")->text(), "30");
  guitest::Controllo<QComboBox>(page, "cboTipologia")->setCurrentIndex(7);
  EXPECT_TRUE(rangeHidden());
  guitest::Controllo<QComboBox>(page, "cboTipologia")->setCurrentIndex(2);
  EXPECT_TRUE(rangeShown());
  EXPECT_EQ(Rules(alg), (QStringList{"1:0/3/1-30", "2:0/4/5-12"})) << "choosing stores nothing";
  // Selecting the other rule gives up the kind chosen for the first and loads the fields from the
  // stored row.
  guitest::Controllo<ListGrid>(page, "grdRegole")->SetListIndex(1);
  EXPECT_TRUE(rangeShown());
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtDal")->text(), "5");
}

// A code the menus do not have is no rule to show, edit or run: the
// algorithm's rules are not listed, the note over them names rule and
// value, and nothing of that algorithm is written. Another algorithm's rules
// are listed and edited as ever.
TEST_F(AlgorithmsPage, RuleWithAnUnknownCodeIsNotListedAndItsAlgorithmIsNotWritten) {
  const qint64 alg = AddAlgorithm("Alfa");
  // Both codes are beyond the menus' last ones, 3 and 7, so that the note has to name the two of
  // them.
  const qint64 regola = AddRule(alg, 1, 9, 12, 1, 30);
  const qint64 altro = AddAlgorithm("Beta");
  AddRule(altro, 1, 1, 4, 5, 9);
  page->RefreshData();
  SelectAlgorithm("Alfa");
  auto* avviso = guitest::Controllo<QLabel>(page, "lblRegole");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 0);
  EXPECT_FALSE(RuleControlsEnabled());
  // isVisibleTo() asks whether the label would show if the page did, so the test need not bring
  // the page to the front.
  ASSERT_TRUE(avviso->isVisibleTo(page));
  const QString detto = QString("la regola in posizione 1 (AL02_ID %1) ha AL02_COMANDO 9 al posto di un comando (da 0 "
                                "a 3) e AL02_TIPO 12 al posto di una tipologia (da 0 a 7)")
                            .arg(regola);
  EXPECT_TRUE(avviso->text().contains(detto)) << avviso->text().toStdString();
  for (const char* comando : {"cmdNuovaRegola", "cmdSalvaAgoritmo", "cmdEliminaAlgoritmo"}) {
    // Answers yes to any question: if the delete did ask, it would go on, and the check of the
    // rules after the loop would fail.
    guitest::DialogCapture dialogs(true);
    Click(guitest::Controllo<CustButton>(page, comando));
    ASSERT_EQ(dialogs.shown.size(), 1) << comando;
    EXPECT_FALSE(dialogs.shown[0].question) << comando;
    // The dialog gives the same reason as the note on the page, down to the position and the id,
    // so the player can find the rule.
    EXPECT_TRUE(dialogs.shown[0].explanation.contains(detto)) << comando;
  }
  EXPECT_EQ(Rules(alg), (QStringList{"1:9/12/1-30"}));
  EXPECT_EQ(Text(QString("select AL01_NOME from AL01_ALGORITMI where AL01_ID = %1").arg(alg)), "Alfa");

  SelectAlgorithm("Beta");
  EXPECT_FALSE(avviso->isVisibleTo(page));
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 1);
  guitest::Controllo<QComboBox>(page, "cboComando")->setCurrentIndex(2);
  Click(guitest::Controllo<CustButton>(page, "cmdSalvaRegola"));
  // Beta's rule is saved as usual: the block depends on the algorithm selected, not on the state
  // of the whole table.
  EXPECT_EQ(Rules(altro), (QStringList{"1:2/4/5-9"}));
}

TEST_F(AlgorithmsPage, DeletingARuleKeepsTheOthersWhereTheyAre) {
  const qint64 alg = AddAlgorithm("Alfa");
  AddRule(alg, 1, 0);
  AddRule(alg, 2, 1);
  AddRule(alg, 3, 2);
  page->RefreshData();
  guitest::DialogCapture dialogs;
  guitest::Controllo<ListGrid>(page, "grdRegole")->SetListIndex(1);
  Click(guitest::Controllo<CustButton>(page, "cmdEliminaRegola"));
  // The rule in the middle goes and the others are not renumbered, which leaves the positions 1
  // and 3. The order needs them to grow, not to be consecutive.
  EXPECT_EQ(Rules(alg), (QStringList{"1:0/0/1-30", "3:2/0/1-30"}));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListIndex(), 0);
  // No row is selected by the test between the clicks: Click demands an enabled button, so after
  // each delete the page must have selected a rule that is left.
  Click(guitest::Controllo<CustButton>(page, "cmdEliminaRegola"));
  Click(guitest::Controllo<CustButton>(page, "cmdEliminaRegola"));
  EXPECT_EQ(Rules(alg), QStringList());
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 0);
  EXPECT_FALSE(RuleControlsEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdSu")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdGiù")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdNuovaRegola")->isEnabled());
  EXPECT_TRUE(dialogs.shown.isEmpty()) << "a rule goes without a question";
}

TEST_F(AlgorithmsPage, MovesExchangeTwoPositionsInOneStep) {
  const qint64 alg = AddAlgorithm("Alfa");
  AddRule(alg, 1, 0);
  AddRule(alg, 4, 1);
  // The gaps between 1, 4 and 9 tell an exchange from a renumbering, which would give 1, 2 and 3.
  const qint64 third = AddRule(alg, 9, 2);
  page->RefreshData();
  ListGrid* g = guitest::Controllo<ListGrid>(page, "grdRegole");

  // Which moves each row allows.
  const struct {
    int row;
    bool up, down;
  } buttons[] = {{0, false, true}, {1, true, true}, {2, true, false}};
  // The first rule can't go up and the last can't go down; the one between can do both.
  for (const auto& b : buttons) {
    g->SetListIndex(b.row);
    EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdSu")->isEnabled(), b.up) << b.row;
    EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdGiù")->isEnabled(), b.down) << b.row;
  }

  // Up from the third place: positions 4 and 9 change hands, the first rule is not written.
  Exec("create temp table writes (id integer);"
       "create temp trigger count_writes after update on AL02_REGOLE begin insert into writes values (new.AL02_ID); end;");
  g->SetListIndex(2);
  Click(guitest::Controllo<CustButton>(page, "cmdSu"));
  // The rule with command 2 came from position 9 and now has 4, the one with command 1 went from 4
  // to 9. The set of positions is the same as before.
  EXPECT_EQ(Rules(alg), (QStringList{"1:0/0/1-30", "4:2/0/1-30", "9:1/0/1-30"}));
  EXPECT_EQ(Column(g, 1), (QStringList{"1", "4", "9"}));
  EXPECT_EQ(g->ListIndex(), 1);
  EXPECT_EQ(g->RowTag(1).Field("AL02_ID").IntegerValue(), third);
  // The ids 2 and 3 are the two rules exchanged, as SetUp makes the numbering start at 1. Any
  // other id here would be a rule written without need.
  EXPECT_EQ(Text("select count(*) from writes where id not in (2, 3)"), "0");
  Exec("drop trigger count_writes; drop table writes;");

  // Down again restores the order; an unsaved edit of the moved rule goes with it.
  guitest::Controllo<QComboBox>(page, "cboComando")->setCurrentIndex(3);
  // The command chosen just before has not been saved: the move writes the rule with what its
  // editor holds, so command 3 arrives at position 9 together with it.
  Click(guitest::Controllo<CustButton>(page, "cmdGiù"));
  EXPECT_EQ(Rules(alg), (QStringList{"1:0/0/1-30", "4:1/0/1-30", "9:3/0/1-30"}));
  EXPECT_EQ(g->ListIndex(), 2);
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdGiù")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdSu")->isEnabled());

  // A move checks nothing: typed texts go as the numbers they begin with, 7
  // from "7x" and 0 from an empty field, a start above its end.
  {
    guitest::DialogCapture dialogs;
    // The save command would refuse 7 to 0, because the end is below 1; the move takes it. The
    // player can thus reorder rules before putting their values right.
    Type("txtDal", "7x");
    Type("txtAl", "");
    Click(guitest::Controllo<CustButton>(page, "cmdSu"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join(" | ").toStdString();
    EXPECT_EQ(Rules(alg), (QStringList{"1:0/0/1-30", "4:3/0/7-0", "9:1/0/1-30"}));
    EXPECT_EQ(g->ListIndex(), 1);
  }
  const QString before = Dump("AL02_REGOLE");
  // The neighbour's write fails: neither rule moves, no two rules share a place.
  g->SetListIndex(0);
  // The trigger looks at the old position, so it stops the neighbour at 4 and lets the first
  // rule's own update through. Without undoing that one, two rules would share a position.
  Exec(QString("create trigger t_refuse before update on AL02_REGOLE when old.AL02_POS = 4"
               " begin select raise(abort, 'bloccato'); end;"));
  Click(guitest::Controllo<CustButton>(page, "cmdGiù"));
  EXPECT_EQ(Dump("AL02_REGOLE"), before);
  EXPECT_EQ(Text(QString("select count(distinct AL02_POS) from AL02_REGOLE where AL02_ID_AL01 = %1").arg(alg)), "3");
  // The selection stays with the rule that didn't move, so the list still shows what is stored.
  EXPECT_EQ(g->ListIndex(), 0);
}

TEST_F(AlgorithmsPage, RowsAreStripedAndTheSelectedOneIsBlue) {
  const qint64 alg = AddAlgorithm("Alfa");
  AddRule(alg, 1);
  AddRule(alg, 2);
  AddRule(alg, 3);
  page->RefreshData();
  guitest::Controllo<ListGrid>(page, "grdRegole")->SetListIndex(1);
  guitest::Controllo<QStackedWidget>(wMain::Instance(), "tbPage")->setCurrentWidget(page);
  const QImage img = guitest::SaveArtifact(guitest::Controllo<ListGrid>(page, "grdRegole"), "algorithms", "rules_grid.png");
  // The picture is of the whole grid, frame and header included, while the rows are counted from
  // the top of the viewport; this is the distance between the two.
  const QPoint origin = guitest::Controllo<ListGrid>(page, "grdRegole")->viewport()->mapTo(guitest::Controllo<ListGrid>(page, "grdRegole"), QPoint(0, 0));
  // Rows are 22 pixels high and each is sampled at half its height, 2 pixels from the left edge
  // and so clear of the text. Row 1 is read 22 + 11 = 33 pixels down.
  auto at = [&](int row) { return img.pixelColor(origin.x() + 2, origin.y() + row * 22 + 11); };
  EXPECT_EQ(at(0), QColor(0xFF, 0xFF, 0xFF));
  // Row 1 would be cream like the rows 3 and 5; the selection colour covers the stripe.
  EXPECT_EQ(at(1), QColor(0x0F, 0x7F, 0xFE));
  EXPECT_EQ(at(2), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(at(3), QColor(0xFF, 0xFB, 0xEC)) << "empty places below the rules are striped too";
  EXPECT_EQ(at(4), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(at(5), QColor(0xFF, 0xFB, 0xEC));
}

TEST_F(AlgorithmsPage, ControlsFollowTheirAnchorsAndTheDividerFollowsTheGrid) {
  wMain* w = wMain::Instance();
  const QSize original = w->size();
  guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentWidget(page);
  // The places below hold for a page of exactly this size, and the layout may reach it only after
  // some turns of the event loop.
  ASSERT_TRUE(guitest::WaitUntil([&] { return page->size() == QSize(1260, 719); }, 3000)) << page->width();
  struct Expect {
    QWidget* control;
    QRect atDefault;
  };
  const Expect table[] = {
      {guitest::Controllo<QLabel>(page, "lbl5"), {5, 0, 400, 24}},
      {guitest::Controllo<ListGrid>(page, "grdAlgoritmi"), {5, 25, 590, 469}},
      {guitest::Controllo<QLabel>(page, "lbl11"), {5, 496, 590, 28}},
      {guitest::Controllo<QLineEdit>(page, "txtNome"), {5, 521, 590, 28}},
      {guitest::Controllo<QPlainTextEdit>(page, "txtDescrizione"), {5, 576, 590, 100}},
      {guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"), {5, 684, 150, 30}},
      {guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo"), {283, 684, 150, 30}},
      {guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo"), {445, 684, 150, 30}},
      {guitest::Controllo<QLabel>(page, "lbl6"), {618, 0, 320, 24}},
      {guitest::Controllo<ListGrid>(page, "grdRegole"), {618, 25, 637, 599}},
      {guitest::Controllo<QComboBox>(page, "cboComando"), {618, 652, 180, 20}},
      {guitest::Controllo<QLineEdit>(page, "txtDal"), {1002, 648, 120, 28}},
      {guitest::Controllo<QLineEdit>(page, "txtAl"), {1134, 648, 120, 28}},
      {guitest::Controllo<CustButton>(page, "cmdGiù"), {890, 684, 100, 30}},
      {guitest::Controllo<CustButton>(page, "cmdNuovaRegola"), {1134, 684, 120, 30}},
      {guitest::Controllo<QWidget>(page, "ln1"), {605, 34, 1, 675}},
  };
  for (const Expect& e : table) EXPECT_EQ(e.control->geometry(), e.atDefault) << qPrintable(e.control->objectName());
  EXPECT_EQ(guitest::Controllo<QWidget>(page, "ln1")->palette().color(QPalette::Window), QColor(0xFD, 0xC3, 0x00));

  // 100 narrower and 50 taller.
  w->resize(original.width() - 100, original.height() + 50);
  // The window gives all of its change to the page: 1260 - 100 = 1160 wide and 719 + 50 = 769
  // high.
  ASSERT_TRUE(guitest::WaitUntil([&] { return page->size() == QSize(1160, 769); }, 3000));
  // The left grid takes the whole change, 590 to 490 wide and 469 to 519 high. The rules grid
  // keeps its width of 637 and moves left by the 100 pixels, growing only in height.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->geometry(), QRect(5, 25, 490, 519));
  EXPECT_EQ(guitest::Controllo<QLineEdit>(page, "txtNome")->geometry(), QRect(5, 571, 490, 28));
  EXPECT_EQ(guitest::Controllo<QLabel>(page, "lbl5")->geometry(), QRect(5, 0, 400, 24));
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo")->geometry(), QRect(5, 734, 150, 30));
  // This button keeps to the grid's right edge: 345 + 150 = 495, the same as 5 + 490. The delete
  // button keeps to the left edge and only moves down.
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo")->geometry(), QRect(345, 734, 150, 30));
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->geometry(), QRect(518, 25, 637, 649));
  EXPECT_EQ(guitest::Controllo<QLabel>(page, "lbl6")->geometry(), QRect(518, 0, 320, 24));
  // The divider stays 10 pixels to the right of the grid, whose edge went from 595 to 495, and
  // grows with the height.
  EXPECT_EQ(guitest::Controllo<QWidget>(page, "ln1")->geometry(), QRect(505, 34, 1, 725));
  w->resize(original);
  ASSERT_TRUE(guitest::WaitUntil([&] { return page->size() == QSize(1260, 719); }, 3000));
  // Back at the first size every control must be where it was: a layout that added up differences
  // with rounding would drift here.
  for (const Expect& e : table) EXPECT_EQ(e.control->geometry(), e.atDefault) << qPrintable(e.control->objectName());
}

TEST_F(AlgorithmsPage, AlgorithmButtonsStayApartDownToTheMinimumWidth) {
  wMain* w = wMain::Instance();
  const QSize original = w->size();
  // The part of the window's height that the page area doesn't get, such as the menu bar. Added to
  // 686 it makes the area exactly as low as the window allows.
  const int menu = w->size().height() - w->centralWidget()->height();
  guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentWidget(page);
  CustButton* buttons[] = {guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo"), guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo"), guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo")};
  // From the window's smallest width upward. At the default width the buttons have room to spare;
  // here the left grid is up to 160 pixels narrower.
  for (const int width : {1100, 1120, 1131, 1144, 1200}) {
    w->resize(width, 686 + menu);
    ASSERT_TRUE(guitest::WaitUntil([&] { return page->width() == width; }, 3000)) << width;
    const QRect grid = guitest::Controllo<ListGrid>(page, "grdAlgoritmi")->geometry();
    for (int i = 0; i < 3; ++i) {
      const CustButton* b = buttons[i];
      EXPECT_GE(b->x(), grid.left()) << width << " " << qPrintable(b->objectName());
      // right() is the last pixel inside a rectangle, so equal values mean that the button ends
      // flush with the grid.
      EXPECT_LE(b->geometry().right(), grid.right()) << width << " " << qPrintable(b->objectName());
      const QFont f = ctlpaint::MakeFont(b->TextFont, static_cast<int>(b->TextSize), b->TextBold, false);
      // Measured with the font made from the button's own text settings. The 8 pixels keep the
      // caption off the borders, so a button that shrinks may not cut its text.
      EXPECT_LT(QFontMetrics(f).horizontalAdvance(b->Caption()), b->width() - 8) << width << " " << qPrintable(b->objectName());
      // right() is one less than x plus width, hence the extra - 1 to get the free pixels between
      // two buttons. At the default width that is 445 - 432 - 1 = 12, the smallest gap allowed
      // here.
      if (i > 0) EXPECT_GE(b->x() - buttons[i - 1]->geometry().right() - 1, 12) << width << " " << qPrintable(b->objectName());
    }
  }
  w->resize(original);
  ASSERT_TRUE(guitest::WaitUntil([&] { return page->size() == QSize(1260, 719); }, 3000));
  // The middle button is the one whose place depends on both neighbours, so it is the one checked
  // after the window has its size back.
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo")->geometry(), QRect(283, 684, 150, 30));
}

TEST_F(AlgorithmsPage, PageWithAnAlgorithmAndItsRulesIsSavedAsPicture) {
  AddAlgorithm("Frequenti e gemelli", QDate(2025, 1, 14), "Prende i più frequenti, toglie i gemelli.");
  const qint64 alg = AddAlgorithm("Ritardatari d'autunno", QDate(2024, 10, 3),
                                  "I 20 più ritardatari senza i numeri usciti nelle ultime 2 estrazioni.");
  AddAlgorithm("Senza data", std::nullopt, "");
  // Together the five rules use all four commands, and kinds with a range as well as kinds
  // without, so the picture shows both filled and empty range cells.
  AddRule(alg, 1, 0, 0, 1, 20);
  AddRule(alg, 2, 1, 2, 1, 2);
  AddRule(alg, 3, 2, 3, 1, 30);
  AddRule(alg, 4, 0, 4, 45, 50);
  AddRule(alg, 5, 3, 7, 1, 30);
  page->RefreshData();
  SelectAlgorithm("Ritardatari d'autunno");
  // The fourth rule is of exact numbers, 45 to 50, so its range fields are in the picture.
  guitest::Controllo<ListGrid>(page, "grdRegole")->SetListIndex(3);
  wMain* w = wMain::Instance();
  guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentWidget(page);
  guitest::SaveArtifact(page, "algorithms", "algorithms_page.png");
  // The same page inside the window, with the banner and the tabs around it.
  guitest::SaveArtifact(w, "algorithms", "algorithms_main_window.png");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRegole")->ListCount(), 5);
  EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboTipologia")->currentText(), "Numeri esatti");
}

}  // namespace
