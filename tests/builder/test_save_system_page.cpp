// "Salva sistema" on the builder page: every control of the page reaches its
// field, the fixed numbers are tidied first, the columns are those of the last
// run; a cancelled name writes nothing; a failed write is told and leaves the
// user database as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

#include <functional>
#include <memory>

#include "../data/user/UserDbFixture.h"
#include "CustButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "wNomeSistema.h"

namespace {

// Answers the naming dialog when it opens.
using RispostaNome = guitest::NamingAnswer<wNomeSistema>;

class SavePage : public UserDbTest {
 protected:
  void SetUp() override {
    UserDbTest::SetUp();
    p_ = std::make_unique<contCreaSistema>();
    p_->resize(1260, 719);
    p_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    p_.reset();
    UserDbTest::TearDown();
  }

  // Chooses the numbers and runs the page to the end.
  void Elabora(const QList<qint64>& numeri) {
    p_->cmdAzzera->Push();
    for (qint64 n : numeri) p_->oNumeri->SelezionaNumero(n);
    p_->AggiornaLabel();
    p_->bSistemaDaRiElaborare = true;
    p_->cmdElabora->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !p_->ElaborazioneInCorso(); }, 60000));
    ASSERT_TRUE(p_->SistemaDisponibile());
  }

  std::unique_ptr<contCreaSistema> p_;
};

TEST_F(SavePage, EveryControlReachesItsFieldWithTheColumnsOfTheRun) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  // The conditions are set after the run: the controls as they stand are saved.
  Elabora({2, 9, 14, 23, 37, 41, 58, 62, 77, 85});
  const qint64 n = p.Ridotte().Count();
  ASSERT_EQ(n, 210);

  p.cboRiduzione->setCurrentIndex(3);
  p.chkSomme->SetValue(true);
  p.txtSommaMin->setText("123");
  p.txtSommaMax->setText("321");
  p.chkPariDispari->SetValue(true);
  const QList<contCheckBox*> split = {p.chkPariDisp06, p.chkPariDisp15, p.chkPariDisp24, p.chkPariDisp33,
                                      p.chkPariDisp42, p.chkPariDisp51, p.chkPariDisp60};
  const bool splitVal[7] = {true, false, false, true, true, false, true};
  for (int i = 0; i < 7; ++i) split[i]->SetValue(splitVal[i]);
  p.chkDistanzaMin->SetValue(false);
  p.sldDistanzaMin->setValue(7);
  p.chkDistanzaMax->SetValue(true);
  p.sldDistanzaMax->setValue(55);
  const struct {
    contCheckBox* box;
    QLineEdit* minimo;
    QLineEdit* massimo;
  } intervalli[11] = {
      {p.chkGrp_01_15, p.txtGrp01_15_Min, p.txtGrp01_15_Max}, {p.chkGrp_16_30, p.txtGrp16_30_Min, p.txtGrp16_30_Max},
      {p.chkGrp_31_45, p.txtGrp31_45_Min, p.txtGrp31_45_Max}, {p.chkGrp_46_60, p.txtGrp46_60_Min, p.txtGrp46_60_Max},
      {p.chkGrp_61_75, p.txtGrp61_75_Min, p.txtGrp61_75_Max}, {p.chkGrp_76_90, p.txtGrp76_90_Min, p.txtGrp76_90_Max},
      {p.chkGrp_01_30, p.txtGrp01_30_Min, p.txtGrp01_30_Max}, {p.chkGrp_31_60, p.txtGrp31_60_Min, p.txtGrp31_60_Max},
      {p.chkGrp_61_90, p.txtGrp61_90_Min, p.txtGrp61_90_Max}, {p.chkGrp_01_45, p.txtGrp01_45_Min, p.txtGrp01_45_Max},
      {p.chkGrp_46_90, p.txtGrp46_90_Min, p.txtGrp46_90_Max},
  };
  // Range i: ticked when i is even, minimum i % 4, maximum 6 - i % 3.
  for (int i = 0; i < 11; ++i) {
    intervalli[i].box->SetValue(i % 2 == 0);
    intervalli[i].minimo->setText(QString::number(i % 4));
    intervalli[i].massimo->setText(QString::number(6 - i % 3));
  }
  p.chkGemelli->SetValue(true);
  p.txtGemelliMin->setText("1");
  p.txtGemelliMax->setText("5");
  p.txtFissa1->setText("37");
  p.chkFissa1->SetValue(true);
  p.txtFissa2->setText("0");
  p.chkFissa2->SetValue(true);  // over "0": switched off by the save
  p.GrpNums1 = {2, 9, 14};
  p.GrpNum1Min = 1;
  p.GrpNum1Max = 2;
  p.chkGrpNum1->SetValue(false);
  p.GrpNums2 = {};
  p.GrpNums3 = {41, 58, 62, 85};
  p.GrpNum3Min = 2;
  p.GrpNum3Max = 4;
  p.chkGrpNum3->SetValue(true);

  RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
  dialoghi.shown.clear();
  p.cmdSalvaSistema->Push();
  ASSERT_TRUE(nome.opened);
  EXPECT_EQ(nome.proposed, "10N - G3 - C210 - Condizionato");
  EXPECT_TRUE(dialoghi.shown.isEmpty());
  EXPECT_EQ(p.txtFissa2->text(), "0");
  EXPECT_FALSE(p.chkFissa2->Value());

  auto rs = userDB::GetRs_SS01(0);
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 1);
  const SS01_SISTEMI s = userDB::ToSS01(*rs, 0);
  EXPECT_EQ(s.SS01_DATA, QDate::currentDate());
  EXPECT_EQ(s.SS01_NOME, "10N - G3 - C210 - Condizionato");
  EXPECT_EQ(s.SS01_TOT_NUMERI, 10);
  EXPECT_EQ(s.SS01_NUMERI, "2,9,14,23,37,41,58,62,77,85");
  EXPECT_EQ(std::tuple(s.SS01_IDX_GARANZIA, s.SS01_GARANZIA_DEL, s.SS01_GARANZIA_CON), std::tuple(3, 3, 6));
  EXPECT_EQ(s.SS01_TOT_COLONNE, 210);
  EXPECT_EQ(std::tuple(s.SS01_SOMMA_MIN_MAX, s.SS01_SOMMA_MIN_VAL, s.SS01_SOMMA_MAX_VAL), std::tuple(1, 123, 321));
  EXPECT_EQ(s.SS01_PARI_DISP, 1);
  const qint64 splitSalvati[7] = {s.SS01_PARI_DISP_06, s.SS01_PARI_DISP_15, s.SS01_PARI_DISP_24, s.SS01_PARI_DISP_33,
                                  s.SS01_PARI_DISP_42, s.SS01_PARI_DISP_51, s.SS01_PARI_DISP_60};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(splitSalvati[i], splitVal[i] ? 1 : 0) << "split " << i;
  EXPECT_EQ(std::tuple(s.SS01_DISTANZA_MIN, s.SS01_DISTANZA_MIN_VAL), std::tuple(0, 7));
  EXPECT_EQ(std::tuple(s.SS01_DISTANZA_MAX, s.SS01_DISTANZA_MAX_VAL), std::tuple(1, 55));
  const std::tuple<qint64, qint64, qint64> salvati[11] = {
      {s.SS01_GRP_01_15, s.SS01_GRP_01_15_MIN, s.SS01_GRP_01_15_MAX},
      {s.SS01_GRP_16_30, s.SS01_GRP_16_30_MIN, s.SS01_GRP_16_30_MAX},
      {s.SS01_GRP_31_45, s.SS01_GRP_31_45_MIN, s.SS01_GRP_31_45_MAX},
      {s.SS01_GRP_46_60, s.SS01_GRP_46_60_MIN, s.SS01_GRP_46_60_MAX},
      {s.SS01_GRP_61_75, s.SS01_GRP_61_75_MIN, s.SS01_GRP_61_75_MAX},
      {s.SS01_GRP_76_90, s.SS01_GRP_76_90_MIN, s.SS01_GRP_76_90_MAX},
      {s.SS01_GRP_01_30, s.SS01_GRP_01_30_MIN, s.SS01_GRP_01_30_MAX},
      {s.SS01_GRP_31_60, s.SS01_GRP_31_60_MIN, s.SS01_GRP_31_60_MAX},
      {s.SS01_GRP_61_90, s.SS01_GRP_61_90_MIN, s.SS01_GRP_61_90_MAX},
      {s.SS01_GRP_01_45, s.SS01_GRP_01_45_MIN, s.SS01_GRP_01_45_MAX},
      {s.SS01_GRP_46_90, s.SS01_GRP_46_90_MIN, s.SS01_GRP_46_90_MAX},
  };
  for (int i = 0; i < 11; ++i) {
    const std::tuple<qint64, qint64, qint64> atteso{i % 2 == 0 ? 1 : 0, i % 4, 6 - i % 3};
    EXPECT_EQ(salvati[i], atteso) << "range " << i;
  }
  EXPECT_EQ(std::tuple(s.SS01_GEMELLI, s.SS01_GEMELLI_MIN, s.SS01_GEMELLI_MAX), std::tuple(1, 1, 5));
  EXPECT_EQ(std::tuple(s.SS01_FISSA1, s.SS01_FISSA1_NUM), std::tuple(1, 37));
  EXPECT_EQ(std::tuple(s.SS01_FISSA2, s.SS01_FISSA2_NUM), std::tuple(0, 0));
  EXPECT_EQ(std::tuple(s.SS01_GRUPPO1, s.SS01_GRUPPO1_MIN, s.SS01_GRUPPO1_MAX, s.SS01_GRUPPO1_NUMS),
            std::tuple(0, 1, 2, QString("2-9-14")));
  EXPECT_EQ(std::tuple(s.SS01_GRUPPO2, s.SS01_GRUPPO2_NUMS), std::tuple(0, QString("")));
  EXPECT_EQ(std::tuple(s.SS01_GRUPPO3, s.SS01_GRUPPO3_MIN, s.SS01_GRUPPO3_MAX, s.SS01_GRUPPO3_NUMS),
            std::tuple(1, 2, 4, QString("41-58-62-85")));

  // The columns are those of the run, in order.
  const std::vector<ClsColonna> colonne = userDB::CaricaColonne(s.SS01_ID);
  ASSERT_EQ(static_cast<qint64>(colonne.size()), n);
  for (qint64 i = 0; i < n; ++i) {
    const ClsColonna a = p.Ridotte().ToClsColonna(i);
    const ClsColonna& b = colonne[static_cast<size_t>(i)];
    ASSERT_EQ(std::tuple(b.ID, b.Num1, b.Num2, b.Num3, b.Num4, b.Num5, b.Num6),
              std::tuple(a.ID, a.Num1, a.Num2, a.Num3, a.Num4, a.Num5, a.Num6));
  }
}

TEST_F(SavePage, CancelWritesNothingAndAFailureIsToldAndWritesNothing) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  Elabora({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // A system already there stays as it is.
  {
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    p.cmdSalvaSistema->Push();
    ASSERT_TRUE(nome.opened);
  }
  const QString ss01 = Dump("SS01_SISTEMI"), ss02 = Dump("SS02_COLONNE");
  dialoghi.shown.clear();

  // Escape and "Annulla" cancel: nothing is written, nothing is said.
  const std::function<void(wNomeSistema&)> annulla[] = {
      [](wNomeSistema& d) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d.txtNome, &e);
      },
      [](wNomeSistema& d) {
        d.txtNome->setText("Da non salvare");
        d.cmdClose->Push();
      },
  };
  for (const auto& azione : annulla) {
    RispostaNome nome(azione);
    p.cmdSalvaSistema->Push();
    EXPECT_TRUE(nome.opened);
    EXPECT_EQ(nome.proposed, "9N - G6 - C84");
  }
  EXPECT_TRUE(dialoghi.shown.isEmpty());
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
  EXPECT_EQ(Dump("SS02_COLONNE"), ss02);

  // A write that fails on the 50th column: told, and nothing of it stays.
  Exec("CREATE TRIGGER fail_save BEFORE INSERT ON SS02_COLONNE WHEN NEW.SS02_NCOL = 50 "
       "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END;");
  {
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    p.cmdSalvaSistema->Push();
    EXPECT_TRUE(nome.opened);
  }
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].title, "Salva sistema");
  EXPECT_EQ(dialoghi.shown[0].message, "Sistema non salvato");
  EXPECT_EQ(dialoghi.shown[0].explanation,
            "Il sistema non è stato scritto nel database utente, che è rimasto com'era. Causa: i dati non rispettano "
            "un vincolo del database\n(dettaglio: 19 - disco pieno)");
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
  EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
  EXPECT_EQ(db_.TransactionDepth(), 0);

  // Once the fault is gone the same system saves whole.
  Exec("DROP TRIGGER fail_save;");
  {
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    p.cmdSalvaSistema->Push();
  }
  EXPECT_EQ(Count("select count(*) from SS01_SISTEMI"), 2);
  EXPECT_EQ(Count("select count(*) from SS02_COLONNE"), 2 * 84);
}

}  // namespace
