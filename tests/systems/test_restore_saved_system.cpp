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

#include "CustButton.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "Numbers90.h"
#include "RidottoModel.h"
#include "SavedSystemSupport.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wNomeSistema.h"

namespace {

QString Elenco(const QList<qint64>& v) {
  QStringList t;
  for (qint64 n : v) t << QString::number(n);
  return t.join('-');
}

qint64 Val(const QLineEdit* f) { return static_cast<qint64>(f->text().toDouble()); }

class RestoreSavedSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::StartProgram();
    main = wMain::Instance();
    b = main->cntCreaSist;
    page = main->cntSistSalvati;
    main->cmdStorico->Push();
  }

  // Gives the program back its own user database (`file`), after a test lent
  // the module's handle to a database of its own, and shows its systems again.
  void RiapriDatabaseDelProgramma(const QString& file, const QString& pathDbUser) {
    userDB::SetUDB(nullptr);
    DbSQLite& program = userDB::EnsureUDB();
    program.DatabaseFile = file;
    program.pathDbUser = pathDbUser;
    ASSERT_TRUE(program.Connect());
    page->RefreshData(0);
    main->cmdStorico->Push();
  }

  // The conditions' range controls, in the order the builder resets them.
  std::vector<std::tuple<QString, contCheckBox*, QLineEdit*, QLineEdit*>> Intervalli() const {
    return {{"01_15", b->chkGrp_01_15, b->txtGrp01_15_Min, b->txtGrp01_15_Max},
            {"16_30", b->chkGrp_16_30, b->txtGrp16_30_Min, b->txtGrp16_30_Max},
            {"31_45", b->chkGrp_31_45, b->txtGrp31_45_Min, b->txtGrp31_45_Max},
            {"46_60", b->chkGrp_46_60, b->txtGrp46_60_Min, b->txtGrp46_60_Max},
            {"61_75", b->chkGrp_61_75, b->txtGrp61_75_Min, b->txtGrp61_75_Max},
            {"76_90", b->chkGrp_76_90, b->txtGrp76_90_Min, b->txtGrp76_90_Max},
            {"01_30", b->chkGrp_01_30, b->txtGrp01_30_Min, b->txtGrp01_30_Max},
            {"31_60", b->chkGrp_31_60, b->txtGrp31_60_Min, b->txtGrp31_60_Max},
            {"61_90", b->chkGrp_61_90, b->txtGrp61_90_Min, b->txtGrp61_90_Max},
            {"01_45", b->chkGrp_01_45, b->txtGrp01_45_Min, b->txtGrp01_45_Max},
            {"46_90", b->chkGrp_46_90, b->txtGrp46_90_Min, b->txtGrp46_90_Max}};
  }
  std::vector<std::pair<QString, contCheckBox*>> Pari() const {
    return {{"06", b->chkPariDisp06}, {"15", b->chkPariDisp15}, {"24", b->chkPariDisp24}, {"33", b->chkPariDisp33},
            {"42", b->chkPariDisp42}, {"51", b->chkPariDisp51}, {"60", b->chkPariDisp60}};
  }

  // Saves what the builder page holds now, as its save command stores it:
  // every flag from its box, every value from its control whatever the flag,
  // the groups from the page's properties, and the reduced columns.
  qint64 SalvaDalCostruttore(const QString& nome) {
    SS01_SISTEMI s;
    s.SS01_DATA = QDate::currentDate();
    s.SS01_NOME = nome;
    QList<qint64> numeri = b->oNumeri->GetNumeriSelezionati();
    numeri.removeFirst();
    QStringList t;
    for (qint64 n : numeri) t << QString::number(n);
    s.SS01_NUMERI = t.join(',');
    s.SS01_TOT_NUMERI = numeri.size();
    s.SS01_IDX_GARANZIA = b->cboRiduzione->currentIndex();
    s.SS01_GARANZIA_DEL = 6 - (s.SS01_IDX_GARANZIA == 0 ? 0 : s.SS01_IDX_GARANZIA);
    s.SS01_GARANZIA_CON = 6;
    s.SS01_SOMMA_MIN_MAX = b->chkSomme->Value();
    s.SS01_SOMMA_MIN_VAL = Val(b->txtSommaMin);
    s.SS01_SOMMA_MAX_VAL = Val(b->txtSommaMax);
    s.SS01_PARI_DISP = b->chkPariDispari->Value();
    s.SS01_PARI_DISP_06 = b->chkPariDisp06->Value();
    s.SS01_PARI_DISP_15 = b->chkPariDisp15->Value();
    s.SS01_PARI_DISP_24 = b->chkPariDisp24->Value();
    s.SS01_PARI_DISP_33 = b->chkPariDisp33->Value();
    s.SS01_PARI_DISP_42 = b->chkPariDisp42->Value();
    s.SS01_PARI_DISP_51 = b->chkPariDisp51->Value();
    s.SS01_PARI_DISP_60 = b->chkPariDisp60->Value();
    s.SS01_DISTANZA_MIN = b->chkDistanzaMin->Value();
    s.SS01_DISTANZA_MIN_VAL = b->sldDistanzaMin->value();
    s.SS01_DISTANZA_MAX = b->chkDistanzaMax->Value();
    s.SS01_DISTANZA_MAX_VAL = b->sldDistanzaMax->value();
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
    const auto intervalli = Intervalli();
    for (size_t i = 0; i < intervalli.size(); ++i) {
      *ranges[i][0] = std::get<1>(intervalli[i])->Value();
      *ranges[i][1] = Val(std::get<2>(intervalli[i]));
      *ranges[i][2] = Val(std::get<3>(intervalli[i]));
    }
    s.SS01_GEMELLI = b->chkGemelli->Value();
    s.SS01_GEMELLI_MIN = Val(b->txtGemelliMin);
    s.SS01_GEMELLI_MAX = Val(b->txtGemelliMax);
    s.SS01_FISSA1 = b->chkFissa1->Value();
    s.SS01_FISSA1_NUM = Val(b->txtFissa1);
    s.SS01_FISSA2 = b->chkFissa2->Value();
    s.SS01_FISSA2_NUM = Val(b->txtFissa2);
    s.SS01_GRUPPO1 = b->chkGrpNum1->Value();
    s.SS01_GRUPPO1_MIN = b->oCondizioni.GrpNum1Min;
    s.SS01_GRUPPO1_MAX = b->oCondizioni.GrpNum1Max;
    s.SS01_GRUPPO1_NUMS = Elenco(b->oCondizioni.GrpNums1);
    s.SS01_GRUPPO2 = b->chkGrpNum2->Value();
    s.SS01_GRUPPO2_MIN = b->oCondizioni.GrpNum2Min;
    s.SS01_GRUPPO2_MAX = b->oCondizioni.GrpNum2Max;
    s.SS01_GRUPPO2_NUMS = Elenco(b->oCondizioni.GrpNums2);
    s.SS01_GRUPPO3 = b->chkGrpNum3->Value();
    s.SS01_GRUPPO3_MIN = b->oCondizioni.GrpNum3Min;
    s.SS01_GRUPPO3_MAX = b->oCondizioni.GrpNum3Max;
    s.SS01_GRUPPO3_NUMS = Elenco(b->oCondizioni.GrpNums3);
    const QList<ClsColonna> cols = b->Ridotte().ToClsColonne();
    s.SS01_TOT_COLONNE = cols.size();
    const userDB::Esito e = userDB::SalvaSistema(s, std::vector<ClsColonna>(cols.begin(), cols.end()));
    EXPECT_TRUE(e.Ok) << e.Messaggio.toStdString();
    return e.ID;
  }

  // Everything of the builder page a restore writes, one line per control.
  QStringList Stato() const {
    QStringList out;
    b->oNumeri->GetNumeriStats();
    QList<qint64> numeri = b->oNumeri->GetNumeriSelezionati();
    out << "numeri=" + Elenco(numeri) << QString("contatori=%1|%2|%3")
                                             .arg(b->oNumeri->TotNumSelezionati)
                                             .arg(b->oNumeri->TotNumNonSelezionati)
                                             .arg(b->oNumeri->TotNumDisabilitati);
    out << "lblNumSel=" + b->lblNumSel->text() << "garanzia=" + b->cboRiduzione->currentText();
    auto box = [&out](const QString& n, const contCheckBox* c) {
      out << n + "=" + (c->Value() ? "on" : "off") + (c->isEnabled() ? "" : " (disabilitato)");
    };
    auto field = [&out](const QString& n, const QLineEdit* f) {
      out << n + "=" + f->text() + (f->isEnabled() ? "" : " (disabilitato)");
    };
    box("chkSomme", b->chkSomme);
    field("txtSommaMin", b->txtSommaMin);
    field("txtSommaMax", b->txtSommaMax);
    box("chkPariDispari", b->chkPariDispari);
    for (const auto& [n, c] : Pari()) box("chkPariDisp" + n, c);
    box("chkDistanzaMin", b->chkDistanzaMin);
    out << QString("sldDistanzaMin=%1 %2").arg(b->sldDistanzaMin->value()).arg(b->sldDistanzaMin->isEnabled());
    out << "chkDistanzaMin.caption=" + b->chkDistanzaMin->Caption() << "lblDistanzaEsemp=" + b->lblDistanzaEsemp->text();
    box("chkDistanzaMax", b->chkDistanzaMax);
    out << QString("sldDistanzaMax=%1 %2").arg(b->sldDistanzaMax->value()).arg(b->sldDistanzaMax->isEnabled());
    for (const auto& [n, c, min, max] : Intervalli()) {
      box("chkGrp_" + n, c);
      field("txtGrp" + n + "_Min", min);
      field("txtGrp" + n + "_Max", max);
    }
    box("chkGemelli", b->chkGemelli);
    field("txtGemelliMin", b->txtGemelliMin);
    field("txtGemelliMax", b->txtGemelliMax);
    out << QString("bGemelli=%1 bUsaFissa1=%2 bUsaFissa2=%3").arg(b->oCondizioni.bGemelli).arg(b->oCondizioni.bUsaFissa1).arg(b->oCondizioni.bUsaFissa2);
    box("chkFissa1", b->chkFissa1);
    field("txtFissa1", b->txtFissa1);
    box("chkFissa2", b->chkFissa2);
    field("txtFissa2", b->txtFissa2);
    const std::tuple<int, contCheckBox*, CustButton*, bool, qint64, qint64, QList<qint64>> gruppi[] = {
        {1, b->chkGrpNum1, b->cmdGrpNum1, b->oCondizioni.bGrpNum1, b->oCondizioni.GrpNum1Min, b->oCondizioni.GrpNum1Max, b->oCondizioni.GrpNums1},
        {2, b->chkGrpNum2, b->cmdGrpNum2, b->oCondizioni.bGrpNum2, b->oCondizioni.GrpNum2Min, b->oCondizioni.GrpNum2Max, b->oCondizioni.GrpNums2},
        {3, b->chkGrpNum3, b->cmdGrpNum3, b->oCondizioni.bGrpNum3, b->oCondizioni.GrpNum3Min, b->oCondizioni.GrpNum3Max, b->oCondizioni.GrpNums3}};
    for (const auto& [g, c, cmd, on, min, max, nums] : gruppi) {
      box(QString("chkGrpNum%1").arg(g), c);
      out << QString("gruppo%1=%2 %3..%4 [%5] picker %6").arg(g).arg(on).arg(min).arg(max).arg(Elenco(nums)).arg(cmd->isEnabled());
    }
    QStringList colonne;
    for (const ClsColonna& c : b->Ridotte().ToClsColonne())
      colonne << QString("%1:%2 %3 %4 %5 %6 %7").arg(c.ID).arg(c.Num1).arg(c.Num2).arg(c.Num3).arg(c.Num4).arg(c.Num5).arg(c.Num6);
    out << "colonne=" + colonne.join(", ") << "lblColRidottoNum=" + b->lblColRidottoNum->text();
    return out;
  }

  // Selects the saved system and pushes "Crea sistema da qui...".
  void Ripristina(qint64 id) {
    page->RefreshData(id);
    ASSERT_EQ(page->grdSistemi->RowTag(page->grdSistemi->ListIndex()).Field("SS01_ID").IntegerValue(), id);
    page->cmdCaricaSistema->Push();
  }

  void Aggiorna(qint64 id, const QString& set) {
    userDB::uDB()->SQLExecute(QString("update SS01_SISTEMI set %1 where SS01_ID = %2").arg(set).arg(id));
    ASSERT_FALSE(userDB::uDB()->Error) << userDB::uDB()->ErrorMessage.toStdString();
  }

  wMain* main = nullptr;
  contCreaSistema* b = nullptr;
  contSistemiSalvati* page = nullptr;
};

TEST_F(RestoreSavedSystem, ASystemSavedWithConditionsComesBackControlByControl) {
  guitest::DialogCapture dialoghi;
  b->cmdAzzera->Push();
  b->cmdAzzeraCondizioni->Push();
  for (qint64 n : {3, 8, 12, 17, 21, 26, 33, 39, 45, 51}) b->oNumeri->SelezionaNumero(n);
  b->AggiornaLabel();
  b->cboRiduzione->setCurrentIndex(2);
  b->chkSomme->SetValue(true);
  b->txtSommaMin->setText("80");
  b->txtSommaMax->setText("220");
  b->chkPariDispari->SetValue(true);
  for (const auto& [n, c] : Pari()) c->SetValue(n == "24" || n == "33" || n == "42");
  b->chkDistanzaMin->SetValue(true);
  b->sldDistanzaMin->setValue(2);
  b->chkGrp_16_30->SetValue(true);
  b->txtGrp16_30_Min->setText("1");
  b->txtGrp16_30_Max->setText("2");
  b->chkGrp_01_45->SetValue(true);
  b->txtGrp01_45_Min->setText("2");
  b->txtGrp01_45_Max->setText("5");
  b->chkGemelli->SetValue(true);
  b->txtGemelliMin->setText("0");
  b->txtGemelliMax->setText("2");
  b->chkFissa1->SetValue(true);
  b->txtFissa1->setText("12");
  b->chkGrpNum1->SetValue(true);
  b->oCondizioni.GrpNum1Min = 1;
  b->oCondizioni.GrpNum1Max = 3;
  b->oCondizioni.GrpNums1 = {3, 12, 33};
  b->chkGrpNum3->SetValue(true);
  b->oCondizioni.GrpNum3Min = 0;
  b->oCondizioni.GrpNum3Max = 2;
  b->oCondizioni.GrpNums3 = {45, 8, 8};
  b->cmdElabora->Push();
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->ElaborazioneInCorso(); }, 60000));
  ASSERT_GT(b->Ridotte().Count(), 0);
  const QStringList salvato = Stato();
  const qint64 id = SalvaDalCostruttore("Dieci numeri con condizioni");

  // Everything changed: other numbers (one disabled), guarantee, every box,
  // field and slider, the groups and the columns.
  b->cmdAzzera->Push();
  for (qint64 n = 60; n <= 70; ++n) b->oNumeri->SelezionaNumero(n);
  b->oNumeri->DisabilitaNumero(3);
  b->AggiornaLabel();
  b->cboRiduzione->setCurrentIndex(0);
  for (contCheckBox* c : b->CaselleCondizioni()) c->SetValue(!c->Value());
  for (const auto& [n, c] : Pari()) c->SetValue(!c->Value());
  b->sldDistanzaMin->setValue(9);
  b->sldDistanzaMax->setValue(50);
  for (const auto& [n, c, min, max] : Intervalli()) {
    min->setText("3");
    max->setText("4");
  }
  b->txtSommaMin->setText("10");
  b->txtGemelliMin->setText("5");
  b->txtFissa1->setText("88");
  b->txtFissa2->setText("7");
  b->oCondizioni.GrpNum1Min = 2;
  b->oCondizioni.GrpNums1 = {90};
  b->oCondizioni.GrpNums2 = {1, 2};
  b->oCondizioni.GrpNum3Max = 6;
  b->CaricaRidotte({ClsColonna{1, 1, 2, 3, 4, 5, 6}});
  ASSERT_NE(Stato(), salvato);

  dialoghi.shown.clear();
  Ripristina(id);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  const QStringList ripristinato = Stato();
  ASSERT_EQ(ripristinato.size(), salvato.size());
  for (int i = 0; i < salvato.size(); ++i) EXPECT_EQ(ripristinato[i], salvato[i]);
  EXPECT_TRUE(b->bSistemaDaRiElaborare);
  EXPECT_EQ(main->tbPage->currentIndex(), 1);
  EXPECT_TRUE(main->cmdCreaSistema->Selected());
  EXPECT_FALSE(main->cmdSistemiSalvati->Selected());
  // The saved-systems page keeps its selection.
  EXPECT_EQ(page->grdSistemi->RowTag(page->grdSistemi->ListIndex()).Field("SS01_ID").IntegerValue(), id);
  guitest::SaveArtifact(main, "systems", "restored_into_builder.png");
  main->cmdStorico->Push();
}

TEST_F(RestoreSavedSystem, OddStoredValuesAreBroughtIntoRangeOrLeftOut) {
  guitest::DialogCapture dialoghi;
  b->cmdAzzera->Push();
  b->cmdAzzeraCondizioni->Push();
  for (qint64 n : {1, 2, 3, 4, 5, 6}) b->oNumeri->SelezionaNumero(n);
  b->cboRiduzione->setCurrentIndex(3);
  b->CaricaRidotte({});
  const qint64 id = SalvaDalCostruttore("Valori strani");
  Aggiorna(id,
           "SS01_NUMERI = '3,17,45,17,95,0', SS01_IDX_GARANZIA = 7, SS01_SOMMA_MIN_MAX = 2, SS01_PARI_DISP = -1, "
           "SS01_DISTANZA_MAX = null, SS01_GRP_16_30 = 1, SS01_GRP_16_30_MIN = 9, SS01_GRP_16_30_MAX = -3, "
           "SS01_GRP_01_45 = 0, SS01_GRP_01_45_MIN = 2, SS01_GRP_01_45_MAX = 3, "
           "SS01_GEMELLI = 1, SS01_GEMELLI_MIN = -1, SS01_GEMELLI_MAX = 9, SS01_FISSA1 = 1, SS01_FISSA1_NUM = 95, "
           "SS01_FISSA2 = 1, SS01_FISSA2_NUM = -3, SS01_GRUPPO1 = 1, SS01_GRUPPO1_MIN = 3, SS01_GRUPPO1_MAX = 1, "
           "SS01_GRUPPO1_NUMS = '33-5-5', SS01_GRUPPO2 = 1, SS01_GRUPPO2_NUMS = '5--12-91', "
           "SS01_GRUPPO3 = 0, SS01_GRUPPO3_MIN = 1, SS01_GRUPPO3_NUMS = '7-8'");
  userDB::uDB()->SQLExecute(QString("insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL, SS02_NUM1, SS02_NUM2, "
                                    "SS02_NUM3, SS02_NUM4, SS02_NUM5, SS02_NUM6) values (%1, 1, 3, 17, 20, 45, 50, "
                                    "60), (%1, 2, 1, 2, 3, 4, 5, 95)")
                                .arg(id));
  b->cboRiduzione->setCurrentIndex(1);
  Ripristina(id);

  const QStringList s = Stato();
  auto has = [&s](const QString& line) { return s.contains(line); };
  EXPECT_TRUE(has("numeri=0-3-17-45")) << s.join('\n').toStdString();
  EXPECT_TRUE(has("garanzia=" + b->cboRiduzione->itemText(1)));  // 7 is no guarantee: left as it was
  EXPECT_TRUE(has("chkSomme=off"));
  EXPECT_TRUE(has("chkPariDispari=off"));
  EXPECT_TRUE(has("chkDistanzaMax=off"));
  EXPECT_TRUE(has("txtGrp16_30_Min=6"));
  EXPECT_TRUE(has("txtGrp16_30_Max=0"));
  EXPECT_TRUE(has("chkGrp_01_45=off"));
  EXPECT_TRUE(has("txtGrp01_45_Min=1 (disabilitato)"));
  EXPECT_TRUE(has("txtGrp01_45_Max=4 (disabilitato)"));
  EXPECT_TRUE(has("txtGemelliMin=0"));
  EXPECT_TRUE(has("txtGemelliMax=8"));
  EXPECT_TRUE(has("chkFissa1=on"));
  EXPECT_TRUE(has("txtFissa1=90"));
  EXPECT_TRUE(has("chkFissa2=off"));
  EXPECT_TRUE(has("txtFissa2=0 (disabilitato)"));
  EXPECT_TRUE(has("gruppo1=1 3..1 [33-5-5] picker 1"));
  EXPECT_TRUE(has("gruppo2=1 0..1 [5-12] picker 1"));  // "" and 91 left out
  EXPECT_TRUE(has("gruppo3=0 0..1 [] picker 0"));
  // The column holding 95 is left out; the valid one comes back.
  EXPECT_EQ(b->Ridotte().Count(), 1);
  EXPECT_TRUE(b->bSistemaDaRiElaborare);
  // What was left out is told.
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("4 numeri fuori da 1..90")) << dialoghi.shown[0].explanation.toStdString();
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("la garanzia (7)"));
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("1 colonna non valida"));
  main->cmdStorico->Push();
}

TEST_F(RestoreSavedSystem, AnOlderUserDatabaseRestoresWhatItHas) {
  // A user database from before the fixed numbers and the user groups.
  QTemporaryDir dir;
  DbSQLite old(dir.filePath("UserData.s3db"));
  ASSERT_TRUE(old.CreateDatabaseFile());
  ASSERT_TRUE(userDB::CreateUserDatabase(old));
  for (const userDB::ColonnaAggiunta& c : userDB::ColonneAggiunteSS01()) {
    old.SQLExecute(QString("alter table SS01_SISTEMI drop column %1").arg(c.Nome));
    ASSERT_FALSE(old.Error) << old.ErrorMessage.toStdString();
  }
  old.SQLExecute("insert into SS01_SISTEMI (SS01_DATA, SS01_NOME, SS01_NUMERI, SS01_TOT_NUMERI, SS01_IDX_GARANZIA, "
                 "SS01_GARANZIA_DEL, SS01_GARANZIA_CON, SS01_TOT_COLONNE, SS01_SOMMA_MIN_MAX, SS01_SOMMA_MIN_VAL, "
                 "SS01_SOMMA_MAX_VAL) values ('2020-01-01', 'Vecchio', '1,2,3,4,5,6,7', 7, 0, 6, 6, 1, 1, 120, 300);"
                 "insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL, SS02_NUM1, SS02_NUM2, SS02_NUM3, SS02_NUM4, "
                 "SS02_NUM5, SS02_NUM6) values (1, 1, 1, 2, 3, 4, 5, 6);");
  ASSERT_FALSE(old.Error) << old.ErrorMessage.toStdString();
  // The program's handle is let go (its file stays) and opened again at the end.
  const QString file = userDB::uDB()->DatabaseFile, pathDbUser = userDB::uDB()->pathDbUser;
  userDB::SetUDB(&old);
  page->RefreshData(0);
  ASSERT_EQ(page->grdSistemi->ListCount(), 1);

  guitest::DialogCapture dialoghi;
  b->chkFissa1->SetValue(true);
  b->chkGrpNum2->SetValue(true);
  page->cmdCaricaSistema->Push();
  const QStringList s = Stato();
  EXPECT_TRUE(s.contains("numeri=0-1-2-3-4-5-6-7")) << s.join('\n').toStdString();
  EXPECT_TRUE(s.contains("txtSommaMin=120"));
  EXPECT_TRUE(s.contains("txtSommaMax=300"));
  EXPECT_TRUE(s.contains("chkFissa1=off"));
  EXPECT_TRUE(s.contains("gruppo2=0 0..1 [] picker 0"));
  EXPECT_EQ(b->Ridotte().Count(), 1);
  EXPECT_TRUE(dialoghi.shown.isEmpty());

  RiapriDatabaseDelProgramma(file, pathDbUser);
}

TEST_F(RestoreSavedSystem, WithoutASelectedSystemOnlyTheBuilderIsCleared) {
  b->cmdAzzera->Push();
  for (qint64 n : {10, 20, 30}) b->oNumeri->SelezionaNumero(n);
  b->oNumeri->DisabilitaNumero(40);
  b->chkGemelli->SetValue(true);
  b->cboRiduzione->setCurrentIndex(4);
  page->grdSistemi->SetListIndex(-1);
  page->CaricaSistemaInCreaSistemi();
  const QStringList s = Stato();
  EXPECT_TRUE(s.contains("contatori=0|90|0")) << s.join('\n').toStdString();
  EXPECT_TRUE(s.contains("chkGemelli=off"));
  EXPECT_EQ(b->cboRiduzione->currentIndex(), 4);
  EXPECT_EQ(main->tbPage->currentIndex(), 0);
  page->RefreshData(0);
}

// While the builder runs or saves, a restore would change the system under
// its worker: it is refused and told, and nothing changes.
TEST_F(RestoreSavedSystem, ARestoreWhileTheBuilderRunsOrSavesIsRefused) {
  guitest::DialogCapture dialoghi;
  b->cmdAzzera->Push();
  b->cmdAzzeraCondizioni->Push();
  b->cmdSelTutti->Push();
  b->cboRiduzione->setCurrentIndex(1);
  b->CaricaRidotte({});
  const qint64 id = SalvaDalCostruttore("Da non caricare ora");
  page->RefreshData(id);

  // A run.
  b->cmdElabora->Push();
  ASSERT_TRUE(b->ElaborazioneInCorso());
  QStringList prima = Stato();
  dialoghi.shown.clear();
  page->cmdCaricaSistema->Push();
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Elaborazione in corso");
  EXPECT_EQ(Stato(), prima);
  EXPECT_EQ(main->tbPage->currentIndex(), 0);
  b->cmdFerma->Push();
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->ElaborazioneInCorso(); }, 10000));

  // A save: the integral system of 32 numbers is written meanwhile.
  b->cmdAzzera->Push();
  b->cboRiduzione->setCurrentIndex(0);
  for (qint64 n = 1; n <= 32; ++n) b->oNumeri->SelezionaNumero(n);
  b->AggiornaLabel();
  b->cmdElabora->Push();
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->ElaborazioneInCorso(); }, 60000));
  QTimer::singleShot(20, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<wNomeSistema*>(w); d && d->isVisible()) d->cmdSalva->Push();
  });
  b->cmdSalvaSistema->Push();
  ASSERT_TRUE(b->SalvataggioInCorso());
  prima = Stato();
  dialoghi.shown.clear();
  page->cmdCaricaSistema->Push();
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Salvataggio in corso");
  EXPECT_EQ(Stato(), prima);
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->SalvataggioInCorso(); }, 60000));
  EXPECT_EQ(userDB::CaricaColonne(userDB::GetRs_LastSS01()).size(), 906192u);
  main->cmdStorico->Push();
}

// The builder shows a restored system with its stored column numbers, and a
// save of it from the builder keeps them.
TEST_F(RestoreSavedSystem, StoredColumnNumbersComeBackAsStored) {
  guitest::DialogCapture dialoghi;
  std::vector<ClsColonna> colonne;
  for (qint64 k = 1; k <= 3; ++k) colonne.push_back(ClsColonna{10 * k, 1, 2, 3, 4, 5, 5 + k});
  const qint64 id = testsupport::SalvaSistemaDiProva("Colonne numerate a decine", {1, 2, 3, 4, 5, 6, 7, 8}, colonne,
                                                     QDate::currentDate());
  ASSERT_GT(id, 0);

  Ripristina(id);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << (dialoghi.shown.isEmpty() ? "" : qPrintable(dialoghi.shown[0].explanation));
  auto* griglia = static_cast<GrigliaRidotto*>(b->grdSistema);
  ASSERT_EQ(griglia->ListCount(), 3);
  QStringList numeri;
  for (int r = 0; r < 3; ++r) numeri << griglia->Cell(r, 0);
  EXPECT_EQ(numeri, (QStringList{"10°", "20°", "30°"}));
  EXPECT_EQ(b->lblColRidottoNum->text(), "3");
  guitest::SaveArtifact(main, "systems", "restored_column_numbers.png");

  // Saved again from the builder, the numbers stay.
  ASSERT_TRUE(b->cmdSalvaSistema->isEnabled());
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<wNomeSistema*>(w); d && d->isVisible()) d->cmdSalva->Push();
  });
  b->cmdSalvaSistema->Push();
  ASSERT_TRUE(guitest::WaitUntil([this] { return !b->SalvataggioInCorso(); }, 30000));
  const qint64 nuovo = userDB::GetRs_LastSS01();
  ASSERT_GT(nuovo, id);
  std::vector<qint64> ncol;
  for (const ClsColonna& c : userDB::CaricaColonne(nuovo)) ncol.push_back(c.ID);
  EXPECT_EQ(ncol, (std::vector<qint64>{10, 20, 30}));
  main->cmdStorico->Push();
}

// A condition that is on but misses one of its values (its column is not in
// the user database, or holds nothing) is not run with an empty bound: it is
// put back to its default and told with the others that could not be loaded.
// The columns are shown, but the system cannot be saved again as it is.
TEST_F(RestoreSavedSystem, AConditionMissingOneOfItsValuesIsResetAndTold) {
  const struct Caso {
    const char* cosa;
    QString accendi;  // SET of the flag (and of the values) before the fault
    QString guasto;   // the fault: a column dropped or emptied
    std::function<bool(contCreaSistema*)> attiva;
    QString detto;
  } casi[] = {
      {"sum bound dropped", "SS01_SOMMA_MIN_MAX = 1, SS01_SOMMA_MIN_VAL = 50",
       "alter table SS01_SISTEMI drop column SS01_SOMMA_MAX_VAL",
       [](contCreaSistema* b) { return b->chkSomme->Value(); },
       "la condizione sulla somma (manca SS01_SOMMA_MAX_VAL)"},
      {"twins bound empty", "SS01_GEMELLI = 1, SS01_GEMELLI_MIN = 0",
       "update SS01_SISTEMI set SS01_GEMELLI_MAX = null",
       [](contCreaSistema* b) { return b->chkGemelli->Value(); },
       "la condizione sui gemelli (SS01_GEMELLI_MAX vuota)"},
      {"range bound dropped", "SS01_GRP_46_60 = 1, SS01_GRP_46_60_MAX = 2",
       "alter table SS01_SISTEMI drop column SS01_GRP_46_60_MIN",
       [](contCreaSistema* b) { return b->chkGrp_46_60->Value(); },
       "l'intervallo 46-60 (manca SS01_GRP_46_60_MIN)"},
      {"distance empty", "SS01_DISTANZA_MIN = 1", "update SS01_SISTEMI set SS01_DISTANZA_MIN_VAL = null",
       [](contCreaSistema* b) { return b->chkDistanzaMin->Value(); },
       "la distanza minima (SS01_DISTANZA_MIN_VAL vuota)"},
      {"split dropped", "SS01_PARI_DISP = 1", "alter table SS01_SISTEMI drop column SS01_PARI_DISP_33",
       [](contCreaSistema* b) { return b->chkPariDispari->Value(); },
       "la condizione pari/dispari (manca SS01_PARI_DISP_33)"},
      {"group numbers dropped", "SS01_GRUPPO2 = 1, SS01_GRUPPO2_MIN = 0, SS01_GRUPPO2_MAX = 2",
       "alter table SS01_SISTEMI drop column SS01_GRUPPO2_NUMS",
       [](contCreaSistema* b) { return b->chkGrpNum2->Value() || b->oCondizioni.bGrpNum2; },
       "il 2° gruppo di numeri (manca SS01_GRUPPO2_NUMS)"},
      {"a flag of every version dropped", "SS01_GEMELLI_MIN = 0", "alter table SS01_SISTEMI drop column SS01_GEMELLI",
       [](contCreaSistema* b) { return b->chkGemelli->Value(); }, "la condizione sui gemelli (manca SS01_GEMELLI)"},
  };
  const QString file = userDB::uDB()->DatabaseFile, pathDbUser = userDB::uDB()->pathDbUser;
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    QTemporaryDir dir;
    DbSQLite db(dir.filePath("UserData.s3db"));
    ASSERT_TRUE(db.CreateDatabaseFile());
    ASSERT_TRUE(userDB::CreateUserDatabase(db));
    SS01_SISTEMI s = testsupport::IntestazioneSistema(c.cosa, {1, 2, 3, 4, 5, 6, 7}, 2, QDate::currentDate());
    ASSERT_TRUE(userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}}, &db).Ok);
    db.SQLExecute("update SS01_SISTEMI set " + c.accendi);
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    db.SQLExecute(c.guasto);
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    userDB::SetUDB(&db);
    page->RefreshData(0);
    ASSERT_EQ(page->grdSistemi->ListCount(), 1);

    guitest::DialogCapture dialoghi;
    page->cmdCaricaSistema->Push();
    EXPECT_FALSE(c.attiva(b)) << "the condition is reset";
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(";").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(c.detto)) << qPrintable(dialoghi.shown[0].explanation);
    // The columns are there to look at, not to be saved again as they are.
    EXPECT_EQ(static_cast<GrigliaRidotto*>(b->grdSistema)->ListCount(), 2);
    EXPECT_TRUE(b->cmdVisualRidotto->isEnabled());
    EXPECT_FALSE(b->cmdSalvaSistema->isEnabled());
    dialoghi.shown.clear();
    b->cmdSalvaSistema->Push();
    ASSERT_EQ(dialoghi.shown.size(), 1);
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema caricato in parte");
    EXPECT_FALSE(b->SalvataggioInCorso());

    userDB::SetUDB(nullptr);
    db.Close();
  }
  RiapriDatabaseDelProgramma(file, pathDbUser);
}

}  // namespace
