// Loading a saved system back into the builder page of the running program:
// a system built and saved with conditions comes back control by control
// after everything was changed; stored column numbers come back as stored;
// odd stored values, a condition missing one of its values, an older user
// database without the newer columns, no selected system, and a restore
// refused while the builder is running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "ColonneMostrate.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "Numbers90.h"
#include "RidottoModel.h"
#include "SavedSystemSupport.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wNomeSistema.h"
#include "Controlli.h"
#include "BuilderSupport.h"

namespace {

// Joins with a dash, the form in which SS01_GRUPPO1_NUMS and its two siblings are stored: {3, 12,
// 33} gives "3-12-33". Order and duplicates are kept, and an empty list gives an empty string.
QString Elenco(const QList<qint64>& v) {
  QStringList t;
  for (qint64 n : v) t << QString::number(n);
  return t.join('-');
}

qint64 Val(const QLineEdit* f) { return static_cast<qint64>(f->text().toDouble()); }

// All tests here drive the same running program, so what one leaves in the builder page or in the
// user database is there for the next. The usual path is: set the builder up, store it with
// SalvaDalCostruttore or testsupport, spoil the record with Aggiorna, load it with Ripristina, and
// compare the lines of Stato. Each test therefore clears or overwrites what it depends on, and the
// tests that change page go back to the "cmdStorico" one.
class RestoreSavedSystem : public ::testing::Test {
 protected:
  // Brings the program to a known page only. Numbers, conditions and columns in the builder are
  // not reset here, which is why tests push "cmdAzzera" and "cmdAzzeraCondizioni" themselves.
  void SetUp() override {
    guitest::StartProgram();
    main = wMain::Instance();
    b = main->cntCreaSist();
    page = main->cntSistSalvati();
    guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
  }

  // Gives the program back its own user database (`file`), after a test lent
  // the module's handle to a database of its own, and shows its systems again.
  void RiapriDatabaseDelProgramma(const QString& file, const QString& pathDbUser) {
    // The module must stop pointing at the test's DbSQLite, a local object, before that object is
    // destroyed. Callers therefore run this helper while their own database is still alive.
    userDB::SetUDB(nullptr);
    DbSQLite& program = userDB::EnsureUDB();
    // The file and the path have to be set before Connect, which opens what the handle names. The
    // callers read both from the program's handle before lending the module another one.
    program.DatabaseFile = file;
    program.pathDbUser = pathDbUser;
    ASSERT_TRUE(program.Connect());
    // The list still shows the borrowed database until it is read again. Waiting for the columns
    // keeps a background read from running on into the next test.
    page->RefreshData(0);
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
  }

  // The conditions' range controls, in the order the builder resets them.
  std::vector<std::tuple<QString, contCheckBox*, QLineEdit*, QLineEdit*>> Intervalli() const {
    // The order matters beyond the builder's reset: SalvaDalCostruttore pairs entry i with row i
    // of its own table of record fields, so a range added or moved here must be added or moved
    // there too. The key, such as "01_15", is also the suffix from which Stato makes its line
    // names, "chkGrp_01_15" and "txtGrp01_15_Min".
    return {{"01_15", guitest::Controllo<contCheckBox>(b, "chkGrp_01_15"), guitest::Controllo<QLineEdit>(b, "txtGrp01_15_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp01_15_Max")},
            {"16_30", guitest::Controllo<contCheckBox>(b, "chkGrp_16_30"), guitest::Controllo<QLineEdit>(b, "txtGrp16_30_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp16_30_Max")},
            {"31_45", guitest::Controllo<contCheckBox>(b, "chkGrp_31_45"), guitest::Controllo<QLineEdit>(b, "txtGrp31_45_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp31_45_Max")},
            {"46_60", guitest::Controllo<contCheckBox>(b, "chkGrp_46_60"), guitest::Controllo<QLineEdit>(b, "txtGrp46_60_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp46_60_Max")},
            {"61_75", guitest::Controllo<contCheckBox>(b, "chkGrp_61_75"), guitest::Controllo<QLineEdit>(b, "txtGrp61_75_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp61_75_Max")},
            {"76_90", guitest::Controllo<contCheckBox>(b, "chkGrp_76_90"), guitest::Controllo<QLineEdit>(b, "txtGrp76_90_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp76_90_Max")},
            {"01_30", guitest::Controllo<contCheckBox>(b, "chkGrp_01_30"), guitest::Controllo<QLineEdit>(b, "txtGrp01_30_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp01_30_Max")},
            {"31_60", guitest::Controllo<contCheckBox>(b, "chkGrp_31_60"), guitest::Controllo<QLineEdit>(b, "txtGrp31_60_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp31_60_Max")},
            {"61_90", guitest::Controllo<contCheckBox>(b, "chkGrp_61_90"), guitest::Controllo<QLineEdit>(b, "txtGrp61_90_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp61_90_Max")},
            {"01_45", guitest::Controllo<contCheckBox>(b, "chkGrp_01_45"), guitest::Controllo<QLineEdit>(b, "txtGrp01_45_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp01_45_Max")},
            {"46_90", guitest::Controllo<contCheckBox>(b, "chkGrp_46_90"), guitest::Controllo<QLineEdit>(b, "txtGrp46_90_Min"), guitest::Controllo<QLineEdit>(b, "txtGrp46_90_Max")}};
  }
  // The key is the suffix of the check box name. Stato prints it, and the first test picks splits
  // by it, so a change of key changes the expected lines as well.
  std::vector<std::pair<QString, contCheckBox*>> Pari() const {
    return {{"06", guitest::Controllo<contCheckBox>(b, "chkPariDisp06")}, {"15", guitest::Controllo<contCheckBox>(b, "chkPariDisp15")}, {"24", guitest::Controllo<contCheckBox>(b, "chkPariDisp24")}, {"33", guitest::Controllo<contCheckBox>(b, "chkPariDisp33")},
            {"42", guitest::Controllo<contCheckBox>(b, "chkPariDisp42")}, {"51", guitest::Controllo<contCheckBox>(b, "chkPariDisp51")}, {"60", guitest::Controllo<contCheckBox>(b, "chkPariDisp60")}};
  }

  // Saves what the builder page holds now, as its save command stores it:
  // every flag from its box, every value from its control whatever the flag,
  // the groups from the page's properties, and the reduced columns.
  qint64 SalvaDalCostruttore(const QString& nome) {
    // Writes through userDB::SalvaSistema directly and not through the page's save button. No name
    // is asked and a builder without columns can be stored too, which some tests need as a base
    // for their own rows.
    SS01_SISTEMI s;
    s.SS01_DATA = QDate::currentDate();
    s.SS01_NOME = nome;
    QList<qint64> numeri = guitest::Controllo<Numbers90>(b, "oNumeri")->GetNumeriSelezionati();
    // GetNumeriSelezionati puts a 0 ahead of the selected numbers, even when none is selected
    // (Stato then shows "numeri=0"). Without this removal the 0 would be stored as a number of the
    // system and counted in SS01_TOT_NUMERI.
    numeri.removeFirst();
    QStringList t;
    for (qint64 n : numeri) t << QString::number(n);
    s.SS01_NUMERI = t.join(',');
    s.SS01_TOT_NUMERI = numeri.size();
    s.SS01_IDX_GARANZIA = guitest::Controllo<QComboBox>(b, "cboRiduzione")->currentIndex();
    // The menu index counts down from the full guarantee: index 0 stores 6, index 1 stores 5,
    // index 2 stores 4.
    s.SS01_GARANZIA_DEL = 6 - (s.SS01_IDX_GARANZIA == 0 ? 0 : s.SS01_IDX_GARANZIA);
    s.SS01_GARANZIA_CON = 6;
    s.SS01_SOMMA_MIN_MAX = guitest::Controllo<contCheckBox>(b, "chkSomme")->Value();
    s.SS01_SOMMA_MIN_VAL = Val(guitest::Controllo<QLineEdit>(b, "txtSommaMin"));
    s.SS01_SOMMA_MAX_VAL = Val(guitest::Controllo<QLineEdit>(b, "txtSommaMax"));
    s.SS01_PARI_DISP = guitest::Controllo<contCheckBox>(b, "chkPariDispari")->Value();
    s.SS01_PARI_DISP_06 = guitest::Controllo<contCheckBox>(b, "chkPariDisp06")->Value();
    s.SS01_PARI_DISP_15 = guitest::Controllo<contCheckBox>(b, "chkPariDisp15")->Value();
    s.SS01_PARI_DISP_24 = guitest::Controllo<contCheckBox>(b, "chkPariDisp24")->Value();
    s.SS01_PARI_DISP_33 = guitest::Controllo<contCheckBox>(b, "chkPariDisp33")->Value();
    s.SS01_PARI_DISP_42 = guitest::Controllo<contCheckBox>(b, "chkPariDisp42")->Value();
    s.SS01_PARI_DISP_51 = guitest::Controllo<contCheckBox>(b, "chkPariDisp51")->Value();
    s.SS01_PARI_DISP_60 = guitest::Controllo<contCheckBox>(b, "chkPariDisp60")->Value();
    s.SS01_DISTANZA_MIN = guitest::Controllo<contCheckBox>(b, "chkDistanzaMin")->Value();
    s.SS01_DISTANZA_MIN_VAL = guitest::Controllo<QSlider>(b, "sldDistanzaMin")->value();
    s.SS01_DISTANZA_MAX = guitest::Controllo<contCheckBox>(b, "chkDistanzaMax")->Value();
    s.SS01_DISTANZA_MAX_VAL = guitest::Controllo<QSlider>(b, "sldDistanzaMax")->value();
    // One row per range: flag, minimum, maximum. The pointers lead into the local record s, so the
    // loop below fills the record in place.
    qint64* ranges[][3] = {
        {&s.SS01_GRP_01_15, &s.SS01_GRP_01_15_MIN, &s.SS01_GRP_01_15_MAX},
        {&s.SS01_GRP_16_30, &s.SS01_GRP_16_30_MIN, &s.SS01_GRP_16_30_MAX},
        {&s.SS01_GRP_31_45, &s.SS01_GRP_31_45_MIN, &s.SS01_GRP_31_45_MAX},
        {&s.SS01_GRP_46_60, &s.SS01_GRP_46_60_MIN, &s.SS01_GRP_46_60_MAX},
        {&s.SS01_GRP_61_75, &s.SS01_GRP_61_75_MIN, &s.SS01_GRP_61_75_MAX},
        {&s.SS01_GRP_76_90, &s.SS01_GRP_76_90_MIN, &s.SS01_GRP_76_90_MAX},
        {&s.SS01_GRP_01_30, &s.SS01_GRP_01_30_MIN, &s.SS01_GRP_01_30_MAX},
        {&s.SS01_GRP_31_60, &s.SS01_GRP_31_60_MIN, &s.SS01_GRP_31_60_MAX},
        {&s.SS01_GRP_61_90, &s.SS01_GRP_61_90_MIN, &s.SS01_GRP_61_90_MAX},
        {&s.SS01_GRP_01_45, &s.SS01_GRP_01_45_MIN, &s.SS01_GRP_01_45_MAX},
        {&s.SS01_GRP_46_90, &s.SS01_GRP_46_90_MIN, &s.SS01_GRP_46_90_MAX}};
    // The loop runs over the size of this list while it indexes ranges, so the two must have the
    // same length and order. A mismatch in order would store one range's limits under another's
    // name.
    const auto intervalli = Intervalli();
    for (size_t i = 0; i < intervalli.size(); ++i) {
      *ranges[i][0] = std::get<1>(intervalli[i])->Value();
      *ranges[i][1] = Val(std::get<2>(intervalli[i]));
      *ranges[i][2] = Val(std::get<3>(intervalli[i]));
    }
    s.SS01_GEMELLI = guitest::Controllo<contCheckBox>(b, "chkGemelli")->Value();
    s.SS01_GEMELLI_MIN = Val(guitest::Controllo<QLineEdit>(b, "txtGemelliMin"));
    s.SS01_GEMELLI_MAX = Val(guitest::Controllo<QLineEdit>(b, "txtGemelliMax"));
    s.SS01_FISSA1 = guitest::Controllo<contCheckBox>(b, "chkFissa1")->Value();
    s.SS01_FISSA1_NUM = Val(guitest::Controllo<QLineEdit>(b, "txtFissa1"));
    s.SS01_FISSA2 = guitest::Controllo<contCheckBox>(b, "chkFissa2")->Value();
    s.SS01_FISSA2_NUM = Val(guitest::Controllo<QLineEdit>(b, "txtFissa2"));
    s.SS01_GRUPPO1 = guitest::Controllo<contCheckBox>(b, "chkGrpNum1")->Value();
    // The limits and numbers of a group are taken from the page's condition state, where
    // ImpostaGruppo puts them. Only the flag comes from a check box.
    s.SS01_GRUPPO1_MIN = b->Stato().oCondizioni.GrpNum1Min;
    s.SS01_GRUPPO1_MAX = b->Stato().oCondizioni.GrpNum1Max;
    s.SS01_GRUPPO1_NUMS = Elenco(b->Stato().oCondizioni.GrpNums1);
    s.SS01_GRUPPO2 = guitest::Controllo<contCheckBox>(b, "chkGrpNum2")->Value();
    s.SS01_GRUPPO2_MIN = b->Stato().oCondizioni.GrpNum2Min;
    s.SS01_GRUPPO2_MAX = b->Stato().oCondizioni.GrpNum2Max;
    s.SS01_GRUPPO2_NUMS = Elenco(b->Stato().oCondizioni.GrpNums2);
    s.SS01_GRUPPO3 = guitest::Controllo<contCheckBox>(b, "chkGrpNum3")->Value();
    s.SS01_GRUPPO3_MIN = b->Stato().oCondizioni.GrpNum3Min;
    s.SS01_GRUPPO3_MAX = b->Stato().oCondizioni.GrpNum3Max;
    s.SS01_GRUPPO3_NUMS = Elenco(b->Stato().oCondizioni.GrpNums3);
    // The header's column count and the rows written come from this one list, so they agree in
    // what is saved here. Column IDs are passed on unchanged.
    const QList<ClsColonna> cols = b->Ridotte().ToClsColonne();
    s.SS01_TOT_COLONNE = cols.size();
    // A failure is reported with EXPECT below, because gtest's ASSERT macros can only be used in
    // functions that return void and this one returns the new system's id.
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, std::vector<ClsColonna>(cols.begin(), cols.end()));
    EXPECT_TRUE(e.ok) << e.messaggio.toStdString();
    return e.id;
  }

  // Everything of the builder page a restore writes, one line per control.
  QStringList Stato() const {
    // The page is flattened into text so that two states can be compared line by line and a
    // failure names the control that differs. Tests also look for whole lines, so a change of
    // wording or spacing here breaks their expected strings.
    QStringList out;
    // Called for its effect, as the result is dropped: the three totals are read from the control
    // just after it.
    guitest::Controllo<Numbers90>(b, "oNumeri")->GetNumeriStats();
    QList<qint64> numeri = guitest::Controllo<Numbers90>(b, "oNumeri")->GetNumeriSelezionati();
    // The totals are selected, not selected and disabled, in that order: a cleared page gives
    // "contatori=0|90|0". They reveal a number left disabled, which the list of selected numbers
    // alone would not show.
    out << "numeri=" + Elenco(numeri) << QString("contatori=%1|%2|%3")
                                             .arg(guitest::Controllo<Numbers90>(b, "oNumeri")->TotNumSelezionati)
                                             .arg(guitest::Controllo<Numbers90>(b, "oNumeri")->TotNumNonSelezionati)
                                             .arg(guitest::Controllo<Numbers90>(b, "oNumeri")->TotNumDisabilitati);
    out << "lblNumSel=" + guitest::Controllo<QLabel>(b, "lblNumSel")->text() << "garanzia=" + guitest::Controllo<QComboBox>(b, "cboRiduzione")->currentText();
    // The enabled state is part of the line, so a box with the right value that wrongly stays
    // disabled still counts as a difference.
    auto box = [&out](const QString& n, const contCheckBox* c) {
      out << n + "=" + (c->Value() ? "on" : "off") + (c->isEnabled() ? "" : " (disabilitato)");
    };
    // Gives lines such as "txtGrp01_45_Min=1 (disabilitato)". The suffix lets a test tell a
    // default in a switched-off condition from a live value.
    auto field = [&out](const QString& n, const QLineEdit* f) {
      out << n + "=" + f->text() + (f->isEnabled() ? "" : " (disabilitato)");
    };
    box("chkSomme", guitest::Controllo<contCheckBox>(b, "chkSomme"));
    field("txtSommaMin", guitest::Controllo<QLineEdit>(b, "txtSommaMin"));
    field("txtSommaMax", guitest::Controllo<QLineEdit>(b, "txtSommaMax"));
    box("chkPariDispari", guitest::Controllo<contCheckBox>(b, "chkPariDispari"));
    for (const auto& [n, c] : Pari()) box("chkPariDisp" + n, c);
    box("chkDistanzaMin", guitest::Controllo<contCheckBox>(b, "chkDistanzaMin"));
    // The value comes first, then 1 or 0 for enabled: "sldDistanzaMin=16 1" is a slider at 16 that
    // can be moved.
    out << QString("sldDistanzaMin=%1 %2").arg(guitest::Controllo<QSlider>(b, "sldDistanzaMin")->value()).arg(guitest::Controllo<QSlider>(b, "sldDistanzaMin")->isEnabled());
    // The caption and the example label are texts about the distance beside the slider. Recording
    // them catches a restore that moves the slider but leaves the old text standing.
    out << "chkDistanzaMin.caption=" + guitest::Controllo<contCheckBox>(b, "chkDistanzaMin")->Caption() << "lblDistanzaEsemp=" + guitest::Controllo<QLabel>(b, "lblDistanzaEsemp")->text();
    box("chkDistanzaMax", guitest::Controllo<contCheckBox>(b, "chkDistanzaMax"));
    out << QString("sldDistanzaMax=%1 %2").arg(guitest::Controllo<QSlider>(b, "sldDistanzaMax")->value()).arg(guitest::Controllo<QSlider>(b, "sldDistanzaMax")->isEnabled());
    for (const auto& [n, c, min, max] : Intervalli()) {
      box("chkGrp_" + n, c);
      field("txtGrp" + n + "_Min", min);
      field("txtGrp" + n + "_Max", max);
    }
    box("chkGemelli", guitest::Controllo<contCheckBox>(b, "chkGemelli"));
    field("txtGemelliMin", guitest::Controllo<QLineEdit>(b, "txtGemelliMin"));
    field("txtGemelliMax", guitest::Controllo<QLineEdit>(b, "txtGemelliMax"));
    // These flags live in the page's condition state, apart from the check boxes. Recording both
    // shows a box that looks off while its condition is still on, or the reverse.
    out << QString("bGemelli=%1 bUsaFissa1=%2 bUsaFissa2=%3").arg(b->Stato().oCondizioni.bGemelli).arg(b->Stato().oCondizioni.bUsaFissa1).arg(b->Stato().oCondizioni.bUsaFissa2);
    box("chkFissa1", guitest::Controllo<contCheckBox>(b, "chkFissa1"));
    field("txtFissa1", guitest::Controllo<QLineEdit>(b, "txtFissa1"));
    box("chkFissa2", guitest::Controllo<contCheckBox>(b, "chkFissa2"));
    field("txtFissa2", guitest::Controllo<QLineEdit>(b, "txtFissa2"));
    // Each entry gathers what is shown (box and button) and what the page holds (flag, limits,
    // numbers) for one group, so the loop below can print the three alike.
    const std::tuple<int, contCheckBox*, CustButton*, bool, qint64, qint64, QList<qint64>> gruppi[] = {
        {1, guitest::Controllo<contCheckBox>(b, "chkGrpNum1"), guitest::Controllo<CustButton>(b, "cmdGrpNum1"), b->Stato().oCondizioni.bGrpNum1, b->Stato().oCondizioni.GrpNum1Min, b->Stato().oCondizioni.GrpNum1Max, b->Stato().oCondizioni.GrpNums1},
        {2, guitest::Controllo<contCheckBox>(b, "chkGrpNum2"), guitest::Controllo<CustButton>(b, "cmdGrpNum2"), b->Stato().oCondizioni.bGrpNum2, b->Stato().oCondizioni.GrpNum2Min, b->Stato().oCondizioni.GrpNum2Max, b->Stato().oCondizioni.GrpNums2},
        {3, guitest::Controllo<contCheckBox>(b, "chkGrpNum3"), guitest::Controllo<CustButton>(b, "cmdGrpNum3"), b->Stato().oCondizioni.bGrpNum3, b->Stato().oCondizioni.GrpNum3Min, b->Stato().oCondizioni.GrpNum3Max, b->Stato().oCondizioni.GrpNums3}};
    for (const auto& [g, c, cmd, on, min, max, nums] : gruppi) {
      box(QString("chkGrpNum%1").arg(g), c);
      // A line reads "gruppo1=1 3..1 [33-5-5] picker 1": condition on, minimum 3, maximum 1, the
      // numbers as held, and the button that opens the picker enabled. Bools print as 1 or 0.
      out << QString("gruppo%1=%2 %3..%4 [%5] picker %6").arg(g).arg(on).arg(min).arg(max).arg(Elenco(nums)).arg(cmd->isEnabled());
    }
    // Each column becomes its ID and six numbers, for example "1:1 2 3 4 5 6". With the ID in the
    // text, a renumbered column counts as a difference even if its numbers are right.
    QStringList colonne;
    for (const ClsColonna& c : b->Ridotte().ToClsColonne())
      colonne << QString("%1:%2 %3 %4 %5 %6 %7").arg(c.ID).arg(c.Num1).arg(c.Num2).arg(c.Num3).arg(c.Num4).arg(c.Num5).arg(c.Num6);
    out << "colonne=" + colonne.join(", ") << "lblColRidottoNum=" + guitest::Controllo<QLabel>(b, "lblColRidottoNum")->text();
    return out;
  }

  // Selects the saved system and pushes "Crea sistema da qui...".
  void Ripristina(qint64 id) {
    // An ASSERT that fails inside this helper ends only the helper, and the calling test goes on.
    // The first failure reported is then the one to read, as later ones may just follow from it.
    page->RefreshData(id);
    // The columns of the selected system are read in the background. The button is pushed only
    // once that read is over, so the restore starts from a settled page.
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    // Makes sure the selected row is the wanted system. Otherwise the button could load another
    // one, and the later comparisons would fail for a reason hard to trace.
    ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex()).Field("SS01_ID").IntegerValue(), id);
    guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
  }

  // The text goes into the statement as it is, so a test can store what the save would not, such
  // as 'abc' in a numeric field, which SQLite accepts. It must hold no percent place marker,
  // because the second arg call scans the text inserted by the first.
  void Aggiorna(qint64 id, const QString& set) {
    userDB::uDB()->SQLExecute(QString("update SS01_SISTEMI set %1 where SS01_ID = %2").arg(set).arg(id));
    ASSERT_FALSE(userDB::uDB()->Error) << userDB::uDB()->ErrorMessage.toStdString();
  }

  // These three are borrowed from the running program and filled by SetUp. The fixture neither
  // owns nor deletes them.
  wMain* main = nullptr;
  contCreaSistema* b = nullptr;
  contSistemiSalvati* page = nullptr;
};

// Takes a snapshot with Stato, stores the page, changes as much as it can, loads the record back
// and expects the same snapshot. A control missing from Stato would go unchecked, so new builder
// controls belong there too.
TEST_F(RestoreSavedSystem, ASystemSavedWithConditionsComesBackControlByControl) {
  guitest::DialogCapture dialoghi;
  // Numbers and conditions are cleared by separate commands. Both are needed, since an earlier
  // test may have left either behind.
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  guitest::Controllo<CustButton>(b, "cmdAzzeraCondizioni")->Push();
  for (qint64 n : {3, 8, 12, 17, 21, 26, 33, 39, 45, 51}) guitest::Controllo<Numbers90>(b, "oNumeri")->SelezionaNumero(n);
  // The numbers were picked on the control itself, so the page's label is refreshed by hand. Its
  // text is one of the lines compared later.
  b->AggiornaLabel();
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(2);
  guitest::Controllo<contCheckBox>(b, "chkSomme")->SetValue(true);
  guitest::Controllo<QLineEdit>(b, "txtSommaMin")->setText("80");
  guitest::Controllo<QLineEdit>(b, "txtSommaMax")->setText("220");
  guitest::Controllo<contCheckBox>(b, "chkPariDispari")->SetValue(true);
  // Every split gets an explicit value, so the four not named are off whatever they held before.
  for (const auto& [n, c] : Pari()) c->SetValue(n == "24" || n == "33" || n == "42");
  guitest::Controllo<contCheckBox>(b, "chkDistanzaMin")->SetValue(true);
  guitest::Controllo<QSlider>(b, "sldDistanzaMin")->setValue(2);
  guitest::Controllo<contCheckBox>(b, "chkGrp_16_30")->SetValue(true);
  guitest::Controllo<QLineEdit>(b, "txtGrp16_30_Min")->setText("1");
  guitest::Controllo<QLineEdit>(b, "txtGrp16_30_Max")->setText("2");
  guitest::Controllo<contCheckBox>(b, "chkGrp_01_45")->SetValue(true);
  guitest::Controllo<QLineEdit>(b, "txtGrp01_45_Min")->setText("2");
  guitest::Controllo<QLineEdit>(b, "txtGrp01_45_Max")->setText("5");
  guitest::Controllo<contCheckBox>(b, "chkGemelli")->SetValue(true);
  guitest::Controllo<QLineEdit>(b, "txtGemelliMin")->setText("0");
  guitest::Controllo<QLineEdit>(b, "txtGemelliMax")->setText("2");
  guitest::Controllo<contCheckBox>(b, "chkFissa1")->SetValue(true);
  guitest::Controllo<QLineEdit>(b, "txtFissa1")->setText("12");
  guitest::Controllo<contCheckBox>(b, "chkGrpNum1")->SetValue(true);
  // Group 1 is on with 3, 12 and 33, between one and three of them present. Group 2 is left off,
  // so the restore has to bring back both kinds.
  b->ImpostaGruppo(1, QList<qint64>{3, 12, 33}, 1, 3);
  guitest::Controllo<contCheckBox>(b, "chkGrpNum3")->SetValue(true);
  // The numbers are deliberately out of order and 8 appears twice. The group must come back as
  // "45-8-8", neither sorted nor reduced to distinct numbers.
  b->ImpostaGruppo(3, QList<qint64>{45, 8, 8}, 0, 2);
  guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
  // The run goes on after the push returns, so the columns can be read only when it has ended.
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->ElaborazioneInCorso(); }, 60000));
  // If the conditions left no column, the comparison of columns would hold without proving
  // anything.
  ASSERT_GT(b->Ridotte().Count(), 0);
  // Taken after the run, so the snapshot includes the columns and their count. It must also come
  // before the record is stored, so that both describe the same page.
  const QStringList salvato = Stato();
  const qint64 id = SalvaDalCostruttore("Dieci numeri con condizioni");

  // Everything changed: other numbers (one disabled), guarantee, every box,
  // field and slider, the groups and the columns.
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  for (qint64 n = 60; n <= 70; ++n) guitest::Controllo<Numbers90>(b, "oNumeri")->SelezionaNumero(n);
  // 3 belongs to the saved system. The restore must therefore make a disabled number selectable
  // again and not merely select the others.
  guitest::Controllo<Numbers90>(b, "oNumeri")->DisabilitaNumero(3);
  b->AggiornaLabel();
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(0);
  // Flipping instead of clearing also switches on the conditions that were saved off, so the
  // restore has to work in both directions.
  for (contCheckBox* c : testsupport::CaselleCondizioni(b)) c->SetValue(!c->Value());
  for (const auto& [n, c] : Pari()) c->SetValue(!c->Value());
  guitest::Controllo<QSlider>(b, "sldDistanzaMin")->setValue(9);
  guitest::Controllo<QSlider>(b, "sldDistanzaMax")->setValue(50);
  for (const auto& [n, c, min, max] : Intervalli()) {
    min->setText("3");
    max->setText("4");
  }
  guitest::Controllo<QLineEdit>(b, "txtSommaMin")->setText("10");
  guitest::Controllo<QLineEdit>(b, "txtGemelliMin")->setText("5");
  guitest::Controllo<QLineEdit>(b, "txtFissa1")->setText("88");
  guitest::Controllo<QLineEdit>(b, "txtFissa2")->setText("7");
  // ImpostaGruppo sets the whole group at once, so what should stay is passed back from the
  // current state. Here the numbers and the minimum change (1 to 2) while the maximum remains 3.
  b->ImpostaGruppo(1, QList<qint64>{90}, 2, b->Stato().oCondizioni.GrpNum1Max);
  b->ImpostaGruppo(2, QList<qint64>{1, 2}, b->Stato().oCondizioni.GrpNum2Min, b->Stato().oCondizioni.GrpNum2Max);
  // Only the maximum of this group changes, from 2 to 6, so the restore is tested on a limit whose
  // numbers already match.
  b->ImpostaGruppo(3, b->Stato().oCondizioni.GrpNums3, b->Stato().oCondizioni.GrpNum3Min, 6);
  b->CaricaRidotte({ClsColonna{1, 1, 2, 3, 4, 5, 6}});
  // Guards the test itself: if the changes had no effect, the comparison after the restore would
  // pass without any restoring.
  ASSERT_NE(Stato(), salvato);

  // Drops messages from the preparation, so the check after the restore concerns the restore
  // alone.
  dialoghi.shown.clear();
  Ripristina(id);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  const QStringList ripristinato = Stato();
  // The sizes are compared first because the loop reads both lists with the same index.
  ASSERT_EQ(ripristinato.size(), salvato.size());
  for (int i = 0; i < salvato.size(); ++i) EXPECT_EQ(ripristinato[i], salvato[i]);
  // The columns shown come from the record and not from a run of this page, so the builder keeps
  // the mark that the system is to be run again.
  EXPECT_TRUE(b->Stato().bSistemaDaRiElaborare);
  // Index 1 is the builder's page and 0 is the one SetUp opens, so a successful load also takes
  // the user to the builder.
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(main, "tbPage")->currentIndex(), 1);
  EXPECT_TRUE(guitest::Controllo<CustTabButton>(main, "cmdCreaSistema")->Selected());
  EXPECT_FALSE(guitest::Controllo<CustTabButton>(main, "cmdSistemiSalvati")->Selected());
  // The saved-systems page keeps its selection.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex()).Field("SS01_ID").IntegerValue(), id);
  guitest::SaveArtifact(main, "systems", "restored_into_builder.png");
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

// Stores a plain system, overwrites its fields with many odd values at once and follows each to
// its control. Combining them also shows that one bad value does not stop the others from loading,
// and that a single message covers them all.
TEST_F(RestoreSavedSystem, OddStoredValuesAreBroughtIntoRangeOrLeftOut) {
  guitest::DialogCapture dialoghi;
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  guitest::Controllo<CustButton>(b, "cmdAzzeraCondizioni")->Push();
  for (qint64 n : {1, 2, 3, 4, 5, 6}) guitest::Controllo<Numbers90>(b, "oNumeri")->SelezionaNumero(n);
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(3);
  // Saved without columns, so the two rows inserted below are the only ones. The header keeps a
  // count of 0, which means the column expected at the end can only come from the rows.
  b->CaricaRidotte({});
  const qint64 id = SalvaDalCostruttore("Valori strani");
  // The values cover the different treatments: numbers outside 1..90 and a repeated one, flags
  // that are neither 0 nor 1, limits too low or too high, a minimum above its maximum, and values
  // stored under a flag that is off.
  Aggiorna(id,
           "SS01_NUMERI = '3,17,45,17,95,0', SS01_IDX_GARANZIA = 7, SS01_SOMMA_MIN_MAX = 2, SS01_PARI_DISP = -1, "
           "SS01_DISTANZA_MAX = null, SS01_GRP_16_30 = 1, SS01_GRP_16_30_MIN = 9, SS01_GRP_16_30_MAX = -3, "
           "SS01_GRP_01_45 = 0, SS01_GRP_01_45_MIN = 2, SS01_GRP_01_45_MAX = 3, "
           "SS01_GEMELLI = 1, SS01_GEMELLI_MIN = -1, SS01_GEMELLI_MAX = 9, SS01_FISSA1 = 1, SS01_FISSA1_NUM = 95, "
           "SS01_FISSA2 = 1, SS01_FISSA2_NUM = -3, SS01_GRUPPO1 = 1, SS01_GRUPPO1_MIN = 3, SS01_GRUPPO1_MAX = 1, "
           "SS01_GRUPPO1_NUMS = '33-5-5', SS01_GRUPPO2 = 1, SS01_GRUPPO2_NUMS = '5--12-91', "
           "SS01_GRUPPO3 = 0, SS01_GRUPPO3_MIN = 1, SS01_GRUPPO3_NUMS = '7-8'");
  // Both rows take the same id, as each %1 is replaced by the one argument. The first row is
  // valid, while the second holds 95 and must be dropped on its own without taking the first with
  // it.
  userDB::uDB()->SQLExecute(QString("insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL, SS02_NUM1, SS02_NUM2, "
                                    "SS02_NUM3, SS02_NUM4, SS02_NUM5, SS02_NUM6) values (%1, 1, 3, 17, 20, 45, 50, "
                                    "60), (%1, 2, 1, 2, 3, 4, 5, 95)")
                                .arg(id));
  // Set to an entry that is neither the saved one nor the fallback. If the stored 7 were simply
  // ignored, index 1 would remain and the check of the guarantee would fail.
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(1);
  Ripristina(id);

  const QStringList s = Stato();
  auto has = [&s](const QString& line) { return s.contains(line); };
  // The leading 0 comes from the control and not from the record. From '3,17,45,17,95,0' remain 3,
  // 17 and 45: the second 17 adds nothing, and 95 and 0 are out of range.
  EXPECT_TRUE(has("numeri=0-3-17-45")) << s.join('\n').toStdString();
  // 7 is no guarantee: the integral one is shown, not the one the builder had.
  EXPECT_TRUE(has("garanzia=" + guitest::Controllo<QComboBox>(b, "cboRiduzione")->itemText(0)));
  // The three flags hold 2, -1 and null. Only a stored 1 switches a condition on.
  EXPECT_TRUE(has("chkSomme=off"));
  EXPECT_TRUE(has("chkPariDispari=off"));
  EXPECT_TRUE(has("chkDistanzaMax=off"));
  // Each limit is brought into 0..6 by itself: 9 becomes 6 and -3 becomes 0. The pair is not
  // reordered, so the minimum ends above the maximum.
  EXPECT_TRUE(has("txtGrp16_30_Min=6"));
  EXPECT_TRUE(has("txtGrp16_30_Max=0"));
  EXPECT_TRUE(has("chkGrp_01_45=off"));
  // The flag is off, so the stored 2 and 3 are not shown. The fields hold the defaults 1 and 4 and
  // are disabled.
  EXPECT_TRUE(has("txtGrp01_45_Min=1 (disabilitato)"));
  EXPECT_TRUE(has("txtGrp01_45_Max=4 (disabilitato)"));
  // The twins' limits go from 0 to 8, a different range from that of the number groups: -1 becomes
  // 0 and 9 becomes 8.
  EXPECT_TRUE(has("txtGemelliMin=0"));
  EXPECT_TRUE(has("txtGemelliMax=8"));
  EXPECT_TRUE(has("chkFissa1=on"));
  // A fixed number that is too high is lowered to 90 and stays on, whereas one of 0 or less, like
  // the -3 stored for the second, switches its condition off.
  EXPECT_TRUE(has("txtFissa1=90"));
  EXPECT_TRUE(has("chkFissa2=off"));
  EXPECT_TRUE(has("txtFissa2=0 (disabilitato)"));
  // A group's numbers keep their order and duplicates, and a minimum of 3 over a maximum of 1 is
  // shown as stored.
  EXPECT_TRUE(has("gruppo1=1 3..1 [33-5-5] picker 1"));
  EXPECT_TRUE(has("gruppo2=1 0..1 [5-12] picker 1"));  // "" and 91 left out
  // With the flag off neither the stored minimum 1 nor the numbers '7-8' is loaded. The group goes
  // back to its default 0..1 with an empty list.
  EXPECT_TRUE(has("gruppo3=0 0..1 [] picker 0"));
  // The column holding 95 is left out; the valid one comes back.
  EXPECT_EQ(b->Ridotte().Count(), 1);
  EXPECT_TRUE(b->Stato().bSistemaDaRiElaborare);
  // What was left out is told.
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
  // The numbers left out are counted together, while the guarantee and the columns have entries of
  // their own in the same explanation.
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("4 numeri fuori da 1..90")) << dialoghi.shown[0].explanation.toStdString();
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("la garanzia (7)"));
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("1 colonna non valida"));
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

// Every kind of stored value that the save never writes, one at a time, in a
// system otherwise whole: what the builder shows for it (brought into the
// range of its control, or its condition left off), the line that names it
// in the one "Sistema caricato in parte" message, and "Salva sistema" off.
TEST_F(RestoreSavedSystem, EveryOddStoredValueIsShownInRangeAndListed) {
  // mostrato must equal a whole line of Stato, because QStringList::contains compares complete
  // entries, while detto need only occur somewhere in the explanation. The texts hold accented
  // letters, so the const char* ones are read as UTF-8.
  const struct Caso {
    const char* valore;  // the SET that makes the record odd
    QString mostrato;    // a line of Stato() after the restore
    QString detto;       // part of the message's list
  } casi[] = {
      // Sums: 0..999, whole numbers.
      {"SS01_SOMMA_MIN_MAX = 1, SS01_SOMMA_MAX_VAL = 1200", "txtSommaMax=999",
       "la condizione sulla somma: SS01_SOMMA_MAX_VAL 1200 portato a 999"},
      {"SS01_SOMMA_MIN_MAX = 1, SS01_SOMMA_MIN_VAL = '250.7'", "txtSommaMin=250",
       "la condizione sulla somma: SS01_SOMMA_MIN_VAL 250.7 portato a 250"},
      {"SS01_SOMMA_MIN_MAX = 1, SS01_SOMMA_MIN_VAL = -5", "txtSommaMin=0",
       "la condizione sulla somma: SS01_SOMMA_MIN_VAL -5 portato a 0"},
      {"SS01_SOMMA_MIN_MAX = 1, SS01_SOMMA_MIN_VAL = 'abc'", "chkSomme=off",
       "la condizione sulla somma (SS01_SOMMA_MIN_VAL 'abc' non leggibile)"},
      // Flags: exactly 1 is on; anything but 0 and 1 is off, and said.
      {"SS01_SOMMA_MIN_MAX = 'x', SS01_SOMMA_MIN_VAL = 150", "chkSomme=off",
       "la condizione sulla somma: SS01_SOMMA_MIN_MAX 'x' letto come spenta"},
      {"SS01_GEMELLI = 2", "chkGemelli=off", "la condizione sui gemelli: SS01_GEMELLI 2 letto come spenta"},
      {"SS01_PARI_DISP = 1, SS01_PARI_DISP_33 = 'x'", "chkPariDisp33=off",
       "la condizione pari/dispari: SS01_PARI_DISP_33 'x' letto come 0"},
      // Distances: the sliders' ranges.
      {"SS01_DISTANZA_MIN = 1, SS01_DISTANZA_MIN_VAL = 40", "sldDistanzaMin=16 1",
       "la distanza minima: SS01_DISTANZA_MIN_VAL 40 portato a 16"},
      {"SS01_DISTANZA_MAX = 1, SS01_DISTANZA_MAX_VAL = 5", "sldDistanzaMax=16 1",
       "la distanza massima: SS01_DISTANZA_MAX_VAL 5 portato a 16"},
      // Number ranges: 0..6.
      {"SS01_GRP_16_30 = 1, SS01_GRP_16_30_MIN = 9", "txtGrp16_30_Min=6",
       "l'intervallo 16-30: SS01_GRP_16_30_MIN 9 portato a 6"},
      {"SS01_GRP_46_90 = 1, SS01_GRP_46_90_MAX = 'due'", "chkGrp_46_90=off",
       "l'intervallo 46-90 (SS01_GRP_46_90_MAX 'due' non leggibile)"},
      // Twins: 0..8.
      {"SS01_GEMELLI = 1, SS01_GEMELLI_MAX = 12", "txtGemelliMax=8",
       "la condizione sui gemelli: SS01_GEMELLI_MAX 12 portato a 8"},
      // Fixed numbers: 1..90, and 0 or less is none.
      {"SS01_FISSA1 = 1, SS01_FISSA1_NUM = 123", "txtFissa1=90", "il numero fisso 1: SS01_FISSA1_NUM 123 portato a 90"},
      {"SS01_FISSA2 = 1, SS01_FISSA2_NUM = 0", "chkFissa2=off", "il numero fisso 2: SS01_FISSA2_NUM 0 non è un numero"},
      {"SS01_FISSA2 = 1, SS01_FISSA2_NUM = 12.5", "txtFissa2=12", "il numero fisso 2: SS01_FISSA2_NUM 12.5 portato a 12"},
      // User groups: presence 0..6, numbers needed.
      {"SS01_GRUPPO1 = 1, SS01_GRUPPO1_NUMS = null", "gruppo1=0 0..1 [] picker 0",
       "il 1° gruppo di numeri (SS01_GRUPPO1_NUMS vuota)"},
      {"SS01_GRUPPO2 = 1, SS01_GRUPPO2_MAX = 9, SS01_GRUPPO2_NUMS = '5-12'", "gruppo2=1 0..6 [5-12] picker 1",
       "il 2° gruppo di numeri: SS01_GRUPPO2_MAX 9 portato a 6"},
      // The guarantee: one the menu lacks shows the integral one.
      {"SS01_IDX_GARANZIA = 'due'", "garanzia=Integrale - Garanzia del 6 con 6 numeri vincenti",
       "la garanzia ('due'): mostrata Integrale"},
      {"SS01_IDX_GARANZIA = 2.5", "garanzia=Integrale - Garanzia del 6 con 6 numeri vincenti",
       "la garanzia (2.5): mostrata Integrale"},
      // The numbers.
      {"SS01_NUMERI = null", "numeri=0", "i numeri del sistema (SS01_NUMERI vuota)"},
  };
  // Both columns are valid, so a message can only be due to the value under test, and the count of
  // 2 checked for every case shows that no column is lost with it.
  const std::vector<ClsColonna> colonne = {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}};
  {  // The system as saved loads whole, and can be saved again.
    // The unspoiled system is the control case: without it, a message or a disabled save button in
    // the loop might come from the base record and not from the odd value.
    guitest::DialogCapture dialoghi;
    Ripristina(testsupport::SalvaSistemaDiProva("Intero", {1, 2, 3, 4, 5, 6, 7}, colonne, QDate::currentDate()));
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
    EXPECT_TRUE(guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->isEnabled());
  }
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.valore);
    // A new record for each case, so no spoiled field carries over to the next. The SET text
    // serves as the system's name, which tells the cases apart in the list.
    const qint64 id = testsupport::SalvaSistemaDiProva(QString::fromUtf8(c.valore), {1, 2, 3, 4, 5, 6, 7}, colonne,
                                                       QDate::currentDate());
    Aggiorna(id, QString::fromUtf8(c.valore));
    // What the builder held before must not show through.
    guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(3);
    // A new capture per case makes the count of one message hold for this restore alone.
    guitest::DialogCapture dialoghi;
    Ripristina(id);
    const QStringList s = Stato();
    // For example, a stored maximum of 1200 with the sum condition on must give the line
    // "txtSommaMax=999", and the message must say that 1200 was brought to 999.
    EXPECT_TRUE(s.contains(c.mostrato)) << s.join('\n').toStdString();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(";").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(c.detto)) << dialoghi.shown[0].explanation.toStdString();
    // The columns are there to look at; the settings no longer describe them.
    EXPECT_EQ(b->Ridotte().Count(), 2);
    EXPECT_TRUE(guitest::Controllo<CustButton>(b, "cmdVisualRidotto")->isEnabled());
    EXPECT_FALSE(guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->isEnabled());
  }
  guitest::SaveArtifact(main, "systems", "restored_in_part.png");
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

// Columns that cannot be shown are told once, with the rest of what was left
// out: never a second message that there is nothing to show.
TEST_F(RestoreSavedSystem, ASystemWhoseColumnsAreAllInvalidIsToldOnce) {
  // One column is invalid through a number above the range (95) and the other through one below it
  // (0), so both ends are covered and none is left to show.
  const qint64 id = testsupport::SalvaSistemaDiProva(
      "Colonne fuori", {1, 2, 3, 4, 5, 6, 95},
      {ClsColonna{1, 1, 2, 3, 4, 5, 95}, ClsColonna{2, 0, 2, 3, 4, 5, 6}}, QDate::currentDate());
  guitest::DialogCapture dialoghi;
  Ripristina(id);
  ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(";").toStdString();
  EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("2 colonne non valide")) << dialoghi.shown[0].explanation.toStdString();
  // Even with no column to show, the restore goes through and opens the builder's page, so the
  // numbers and settings that could be read are not lost.
  EXPECT_EQ(b->Ridotte().Count(), 0);
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(main, "tbPage")->currentIndex(), 1);

  // A system saved without columns loads without a word.
  dialoghi.shown.clear();
  // Having no columns stored is a normal state and not a loss. Only rows that exist and cannot be
  // used are reported.
  Ripristina(testsupport::SalvaSistemaDiProva("Senza colonne", {1, 2, 3, 4, 5, 6}, {}, QDate::currentDate()));
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  EXPECT_EQ(guitest::Controllo<QLabel>(b, "lblColRidottoNum")->text(), "0");
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

// Lends the module a database of its own that lacks the newer columns, loads its single system,
// then gives the program its own file back.
TEST_F(RestoreSavedSystem, AnOlderUserDatabaseRestoresWhatItHas) {
  // A user database from before the fixed numbers and the user groups.
  QTemporaryDir dir;
  // A local handle that the module will point to, so it must stay alive until
  // RiapriDatabaseDelProgramma has run at the end of the test.
  DbSQLite old(dir.filePath("UserData.s3db"));
  ASSERT_TRUE(old.CreateDatabaseFile());
  ASSERT_TRUE(userDB::CreateUserDatabase(old));
  // The older layout is made from the current one by dropping what the program lists as added. A
  // column added to that list later is covered here without a change to the test.
  for (const userDB::ColonnaAggiunta& c : userDB::ColonneAggiunteSS01()) {
    old.SQLExecute(QString("alter table SS01_SISTEMI drop column %1").arg(c.Nome));
    ASSERT_FALSE(old.Error) << old.ErrorMessage.toStdString();
  }
  // The table is empty, so the first record gets id 1, and the column row relies on that by naming
  // 1 as its system.
  old.SQLExecute("insert into SS01_SISTEMI (SS01_DATA, SS01_NOME, SS01_NUMERI, SS01_TOT_NUMERI, SS01_IDX_GARANZIA, "
                 "SS01_GARANZIA_DEL, SS01_GARANZIA_CON, SS01_TOT_COLONNE, SS01_SOMMA_MIN_MAX, SS01_SOMMA_MIN_VAL, "
                 "SS01_SOMMA_MAX_VAL) values ('2020-01-01', 'Vecchio', '1,2,3,4,5,6,7', 7, 0, 6, 6, 1, 1, 120, 300);"
                 "insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL, SS02_NUM1, SS02_NUM2, SS02_NUM3, SS02_NUM4, "
                 "SS02_NUM5, SS02_NUM6) values (1, 1, 1, 2, 3, 4, 5, 6);");
  ASSERT_FALSE(old.Error) << old.ErrorMessage.toStdString();
  // The program's handle is let go (its file stays) and opened again at the end.
  const QString file = userDB::uDB()->DatabaseFile, pathDbUser = userDB::uDB()->pathDbUser;
  // From here the module and the page work on the test's file. The program's file name and path
  // had to be read before, from the handle this call replaces.
  userDB::SetUDB(&old);
  page->RefreshData(0);
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 1);

  guitest::DialogCapture dialoghi;
  // Both conditions belong to the columns the old file lacks. They are switched on first, so the
  // test tells a restore that resets them from one that just skips them.
  guitest::Controllo<contCheckBox>(b, "chkFissa1")->SetValue(true);
  guitest::Controllo<contCheckBox>(b, "chkGrpNum2")->SetValue(true);
  guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
  const QStringList s = Stato();
  EXPECT_TRUE(s.contains("numeri=0-1-2-3-4-5-6-7")) << s.join('\n').toStdString();
  EXPECT_TRUE(s.contains("txtSommaMin=120"));
  EXPECT_TRUE(s.contains("txtSommaMax=300"));
  // A missing newer column means that the condition did not exist when the system was saved. It is
  // switched off without a message, unlike a missing column that a switched-on condition needs.
  EXPECT_TRUE(s.contains("chkFissa1=off"));
  EXPECT_TRUE(s.contains("gruppo2=0 0..1 [] picker 0"));
  EXPECT_EQ(b->Ridotte().Count(), 1);
  EXPECT_TRUE(dialoghi.shown.isEmpty());

  // Must come before the end of the test, when the local database and its folder are destroyed.
  RiapriDatabaseDelProgramma(file, pathDbUser);
}

// With nothing to load, the command still empties the numbers and the conditions, but leaves the
// guarantee menu and the open page alone.
TEST_F(RestoreSavedSystem, WithoutASelectedSystemOnlyTheBuilderIsCleared) {
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  for (qint64 n : {10, 20, 30}) guitest::Controllo<Numbers90>(b, "oNumeri")->SelezionaNumero(n);
  guitest::Controllo<Numbers90>(b, "oNumeri")->DisabilitaNumero(40);
  guitest::Controllo<contCheckBox>(b, "chkGemelli")->SetValue(true);
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(4);
  guitest::Controllo<ListGrid>(page, "grdSistemi")->SetListIndex(-1);
  // Called directly and not through the button, so the check is on the command itself with an
  // empty selection.
  page->CaricaSistemaInCreaSistemi();
  const QStringList s = Stato();
  // None selected, 90 free and none disabled: 40, disabled above, is available again.
  EXPECT_TRUE(s.contains("contatori=0|90|0")) << s.join('\n').toStdString();
  EXPECT_TRUE(s.contains("chkGemelli=off"));
  // The guarantee is not among the things cleared, so the entry chosen before stays.
  EXPECT_EQ(guitest::Controllo<QComboBox>(b, "cboRiduzione")->currentIndex(), 4);
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(main, "tbPage")->currentIndex(), 0);
  // The test removed the selection, so the list is read again to leave the page in its usual state
  // for the tests that follow.
  page->RefreshData(0);
  ASSERT_TRUE(testsupport::AttendiColonne(page));
}

// While the builder runs or saves, a restore would change the system under
// its worker: it is refused and told, and nothing changes.
TEST_F(RestoreSavedSystem, ARestoreWhileTheBuilderRunsOrSavesIsRefused) {
  guitest::DialogCapture dialoghi;
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  guitest::Controllo<CustButton>(b, "cmdAzzeraCondizioni")->Push();
  // A large set of numbers, so that the run is still going when the restore is tried a few lines
  // below.
  guitest::Controllo<CustButton>(b, "cmdSelTutti")->Push();
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(1);
  b->CaricaRidotte({});
  const qint64 id = SalvaDalCostruttore("Da non caricare ora");
  // The system is selected before the run starts, so that afterwards only the push of the button
  // remains to be tested.
  page->RefreshData(id);
  ASSERT_TRUE(testsupport::AttendiColonne(page));

  // A run.
  guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
  // A precondition of the test: had the run already ended, the restore would be allowed and the
  // refusal never tried.
  ASSERT_TRUE(b->ElaborazioneInCorso());
  QStringList prima = Stato();
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Elaborazione in corso");
  // The refusal must come before any change, so the whole snapshot is compared and not just the
  // numbers.
  EXPECT_EQ(Stato(), prima);
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(main, "tbPage")->currentIndex(), 0);
  guitest::Controllo<CustButton>(b, "cmdFerma")->Push();
  // The worker may take a moment to notice the stop. The page must be idle before the second half
  // sets up a new system.
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->ElaborazioneInCorso(); }, 10000));

  // A save: the integral system of 32 numbers is written meanwhile.
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  guitest::Controllo<QComboBox>(b, "cboRiduzione")->setCurrentIndex(0);
  // 32 numbers taken six at a time make 32·31·30·29·28·27 / 720 = 906192 columns, enough for the
  // save to be still running when the restore is tried.
  for (qint64 n = 1; n <= 32; ++n) guitest::Controllo<Numbers90>(b, "oNumeri")->SelezionaNumero(n);
  b->AggiornaLabel();
  guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->ElaborazioneInCorso(); }, 60000));
  // The push below opens the naming dialog and returns only when it is answered. The timer has to
  // be started first: it fires inside the dialog's own event loop, finds the visible dialog and
  // pushes its save button.
  QTimer::singleShot(20, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<wNomeSistema*>(w); d && d->isVisible()) d->cmdSalva->Push();
  });
  guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push();
  // The push has returned but the writing goes on, which is the state this half of the test needs.
  ASSERT_TRUE(b->SalvataggioInCorso());
  prima = Stato();
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Salvataggio in corso");
  EXPECT_EQ(Stato(), prima);
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->SalvataggioInCorso(); }, 60000));
  // Read only after the save has ended. The full count shows that the refused restore took nothing
  // away from the system being written.
  EXPECT_EQ(userDB::CaricaColonne(userDB::GetRs_LastSS01()).size(), 906192u);
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

// The builder shows a restored system with its stored column numbers, and a
// save of it from the builder keeps them.
TEST_F(RestoreSavedSystem, StoredColumnNumbersComeBackAsStored) {
  guitest::DialogCapture dialoghi;
  std::vector<ClsColonna> colonne;
  // The IDs are 10, 20 and 30 and the sixth number is 6, 7 and 8, so k = 2 gives column 20 with 1
  // 2 3 4 5 7. Numbering by position would give 1, 2, 3 and be noticed.
  for (qint64 k = 1; k <= 3; ++k) colonne.push_back(ClsColonna{10 * k, 1, 2, 3, 4, 5, 5 + k});
  const qint64 id = testsupport::SalvaSistemaDiProva("Colonne numerate a decine", {1, 2, 3, 4, 5, 6, 7, 8}, colonne,
                                                     QDate::currentDate());
  ASSERT_GT(id, 0);

  Ripristina(id);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << (dialoghi.shown.isEmpty() ? "" : qPrintable(dialoghi.shown[0].explanation));
  auto* griglia = guitest::Controllo<GrigliaRidotto>(b, "grdSistema");
  // Stops here if rows are missing, since the loop below reads the cells of rows 0 to 2.
  ASSERT_EQ(griglia->ListCount(), 3);
  QStringList numeri;
  for (int r = 0; r < 3; ++r) numeri << griglia->Cell(r, 0);
  EXPECT_EQ(numeri, (QStringList{"10°", "20°", "30°"}));
  EXPECT_EQ(guitest::Controllo<QLabel>(b, "lblColRidottoNum")->text(), "3");
  guitest::SaveArtifact(main, "systems", "restored_column_numbers.png");

  // Saved again from the builder, the numbers stay.
  ASSERT_TRUE(guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->isEnabled());
  // As in the test of the refused restore, the answer to the naming dialog is prepared before the
  // push that opens it.
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<wNomeSistema*>(w); d && d->isVisible()) d->cmdSalva->Push();
  });
  guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push();
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->SalvataggioInCorso(); }, 30000));
  const qint64 nuovo = userDB::GetRs_LastSS01();
  // A higher id shows that the save made a new record, so the numbers read next are those just
  // written and not the ones of the original system.
  ASSERT_GT(nuovo, id);
  std::vector<qint64> ncol;
  for (const ClsColonna& c : userDB::CaricaColonne(nuovo)) ncol.push_back(c.ID);
  EXPECT_EQ(ncol, (std::vector<qint64>{10, 20, 30}));
  guitest::Controllo<CustTabButton>(main, "cmdStorico")->Push();
}

// A condition that is on but misses one of its values (its column is not in
// the user database, or holds nothing) is not run with an empty bound: it is
// put back to its default and told with the others that could not be loaded.
// The columns are shown, but the system cannot be saved again as it is.
TEST_F(RestoreSavedSystem, AConditionMissingOneOfItsValuesIsResetAndTold) {
  // The two statements run in order: accendi switches the condition on with sound values, then
  // guasto takes one away. attiva is asked after the restore and gets the page as a parameter,
  // because the lambdas capture nothing. The group case also checks the page's own flag, not only
  // the box.
  const struct Caso {
    const char* cosa;
    QString accendi;  // SET of the flag (and of the values) before the fault
    QString guasto;   // the fault: a column dropped or emptied
    std::function<bool(contCreaSistema*)> attiva;
    QString detto;
  } casi[] = {
      {"sum bound dropped", "SS01_SOMMA_MIN_MAX = 1, SS01_SOMMA_MIN_VAL = 50",
       "alter table SS01_SISTEMI drop column SS01_SOMMA_MAX_VAL",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkSomme")->Value(); },
       "la condizione sulla somma (manca SS01_SOMMA_MAX_VAL)"},
      {"twins bound empty", "SS01_GEMELLI = 1, SS01_GEMELLI_MIN = 0",
       "update SS01_SISTEMI set SS01_GEMELLI_MAX = null",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkGemelli")->Value(); },
       "la condizione sui gemelli (SS01_GEMELLI_MAX vuota)"},
      {"range bound dropped", "SS01_GRP_46_60 = 1, SS01_GRP_46_60_MAX = 2",
       "alter table SS01_SISTEMI drop column SS01_GRP_46_60_MIN",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkGrp_46_60")->Value(); },
       "l'intervallo 46-60 (manca SS01_GRP_46_60_MIN)"},
      {"distance empty", "SS01_DISTANZA_MIN = 1", "update SS01_SISTEMI set SS01_DISTANZA_MIN_VAL = null",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkDistanzaMin")->Value(); },
       "la distanza minima (SS01_DISTANZA_MIN_VAL vuota)"},
      {"split dropped", "SS01_PARI_DISP = 1", "alter table SS01_SISTEMI drop column SS01_PARI_DISP_33",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkPariDispari")->Value(); },
       "la condizione pari/dispari (manca SS01_PARI_DISP_33)"},
      {"group numbers dropped", "SS01_GRUPPO2 = 1, SS01_GRUPPO2_MIN = 0, SS01_GRUPPO2_MAX = 2",
       "alter table SS01_SISTEMI drop column SS01_GRUPPO2_NUMS",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkGrpNum2")->Value() || b->Stato().oCondizioni.bGrpNum2; },
       "il 2° gruppo di numeri (manca SS01_GRUPPO2_NUMS)"},
      {"a flag of every version dropped", "SS01_GEMELLI_MIN = 0", "alter table SS01_SISTEMI drop column SS01_GEMELLI",
       [](contCreaSistema* b) { return guitest::Controllo<contCheckBox>(b, "chkGemelli")->Value(); }, "la condizione sui gemelli (manca SS01_GEMELLI)"},
  };
  // Read before the loop, since the first SetUDB replaces the handle that holds them.
  const QString file = userDB::uDB()->DatabaseFile, pathDbUser = userDB::uDB()->pathDbUser;
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    // Declared before the database so that it is destroyed after it: the folder is removed once
    // the file is closed. Each case has its own file because a dropped column changes the layout
    // for every system in it.
    QTemporaryDir dir;
    DbSQLite db(dir.filePath("UserData.s3db"));
    ASSERT_TRUE(db.CreateDatabaseFile());
    ASSERT_TRUE(userDB::CreateUserDatabase(db));
    SS01_SISTEMI s = testsupport::IntestazioneSistema(c.cosa, {1, 2, 3, 4, 5, 6, 7}, 2, QDate::currentDate());
    // The handle is passed explicitly, as the module is not yet using this database. Otherwise the
    // system would land in the one the module has in hand.
    ASSERT_TRUE(userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}}, &db).ok);
    // No where clause is needed, because the file holds this one system.
    db.SQLExecute("update SS01_SISTEMI set " + c.accendi);
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    db.SQLExecute(c.guasto);
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    // Lent only after the fault is in place, so the page first reads the table in its damaged
    // form.
    userDB::SetUDB(&db);
    page->RefreshData(0);
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 1);

    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
    EXPECT_FALSE(c.attiva(b)) << "the condition is reset";
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(";").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(c.detto)) << qPrintable(dialoghi.shown[0].explanation);
    // The columns are there to look at, not to be saved again as they are.
    EXPECT_EQ(guitest::Controllo<GrigliaRidotto>(b, "grdSistema")->ListCount(), 2);
    EXPECT_TRUE(guitest::Controllo<CustButton>(b, "cmdVisualRidotto")->isEnabled());
    EXPECT_FALSE(guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->isEnabled());
    dialoghi.shown.clear();
    // The button is disabled, yet a push still answers with the reason. The test checks that this
    // push starts no save.
    guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push();
    ASSERT_EQ(dialoghi.shown.size(), 1);
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
    EXPECT_FALSE(b->SalvataggioInCorso());

    // The module lets go of the handle before it is closed and destroyed at the end of this round.
    userDB::SetUDB(nullptr);
    db.Close();
  }
  // Done once after the last case, as each round has already released its own database.
  RiapriDatabaseDelProgramma(file, pathDbUser);
}

// A system of hundreds of thousands of columns: its columns are made ready
// for the builder on a worker while the page answers, and the builder lists
// every one of them, as stored, once they are ready.
TEST_F(RestoreSavedSystem, ALargeSystemIsMadeReadyOnAWorkerAndComesBackWhole) {
  // 27 numbers have 296010 combinations of six. A system this large makes the restore outlast the
  // push, whereas the small ones in the other tests can be checked right after it.
  const std::vector<ClsColonna> colonne = testsupport::Integrale(27);
  std::vector<qint64> numeri;
  for (qint64 n = 1; n <= 27; ++n) numeri.push_back(n);
  const qint64 id = testsupport::SalvaSistemaDiProva("Grande", numeri, colonne, QDate::currentDate());
  ASSERT_GT(id, 0);
  page->RefreshData(id);
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  // The page's own reading of the columns must be complete first, so that the wait observed below
  // belongs to the restore and not to that reading.
  ASSERT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);

  guitest::DialogCapture dialoghi;
  guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
  // The push has returned while the restore is still under way, so the work is not blocking the
  // page.
  ASSERT_TRUE(page->Stato().ripristino);
  // Meanwhile the page answers, and a second push waits for the first.
  guitest::Controllo<CustButton>(page, "cmdCaricaSistema")->Push();
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Caricamento in corso");
  // Removes the expected refusal of the second push, so that any message found later comes from
  // the end of the first restore.
  dialoghi.shown.clear();

  ASSERT_TRUE(guitest::WaitUntil([this] { return !page->Stato().ripristino; }, 60000));
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  auto* griglia = guitest::Controllo<GrigliaRidotto>(b, "grdSistema");
  ASSERT_EQ(griglia->ListCount(), static_cast<qint64>(colonne.size()));
  ASSERT_EQ(b->Ridotte().Count(), static_cast<qint64>(colonne.size()));
  // The counts above cover the whole list. The contents are checked at the first, middle and last
  // row, where lost, shifted or cut-off rows would show, without comparing every column through
  // the grid.
  for (const size_t r : {size_t{0}, colonne.size() / 2, colonne.size() - 1}) {
    SCOPED_TRACE(r);
    const ClsColonna c = b->Ridotte().ToClsColonna(static_cast<qint64>(r));
    const ClsColonna& atteso = colonne[r];
    // The ID and the six numbers are compared as one list, so a failure prints the whole column on
    // both sides.
    EXPECT_EQ(QList<qint64>({c.ID, c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6}),
              QList<qint64>({atteso.ID, atteso.Num1, atteso.Num2, atteso.Num3, atteso.Num4, atteso.Num5, atteso.Num6}));
    EXPECT_EQ(griglia->Cell(static_cast<qint64>(r), 0), QString::number(atteso.ID) + "°");
  }
  EXPECT_TRUE(b->isVisible());
  guitest::SaveArtifact(main, "systems", "restored_large_system.png");
}

}  // namespace
