// "Salva sistema" on the builder page: every control of the page reaches its
// field, the fixed numbers are tidied first, the columns are those of the last
// run; a cancelled name writes nothing; a failed write is told and leaves the
// user database as it was; once the numbers, the guarantee or a condition
// change after a run, the result is no longer the page's and can be neither
// shown nor saved until the next run, so a saved record always describes the
// columns saved with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>
#include <functional>
#include <memory>

#include "UserDbFixture.h"
#include "CustButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "Numbers90.h"
#include "RidottoModel.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "wNomeSistema.h"
#include "Controlli.h"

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
    guitest::Controllo<CustButton>(p_, "cmdAzzera")->Push();
    p_->ImportaNumeri(std::vector<qint64>(numeri.begin(), numeri.end()));
    guitest::Controllo<CustButton>(p_, "cmdElabora")->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !p_->ElaborazioneInCorso(); }, 60000));
    ASSERT_TRUE(p_->SistemaDisponibile());
  }

  // Pushes "Salva sistema" as a user would and waits until the save is over.
  void Salva() {
    guitest::Controllo<CustButton>(p_, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !p_->SalvataggioInCorso(); }, 60000));
  }

  std::unique_ptr<contCreaSistema> p_;
};

TEST_F(SavePage, EveryControlReachesItsFieldWithTheColumnsOfTheRun) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  // Every condition set (some ticked, some not), then the run: the settings
  // the columns were made with are saved.
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(3);
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText("123");
  guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("321");
  guitest::Controllo<contCheckBox>(p, "chkPariDispari")->SetValue(true);
  const QList<contCheckBox*> split = {guitest::Controllo<contCheckBox>(p, "chkPariDisp06"), guitest::Controllo<contCheckBox>(p, "chkPariDisp15"), guitest::Controllo<contCheckBox>(p, "chkPariDisp24"), guitest::Controllo<contCheckBox>(p, "chkPariDisp33"),
                                      guitest::Controllo<contCheckBox>(p, "chkPariDisp42"), guitest::Controllo<contCheckBox>(p, "chkPariDisp51"), guitest::Controllo<contCheckBox>(p, "chkPariDisp60")};
  const bool splitVal[7] = {true, false, false, true, true, false, true};
  for (int i = 0; i < 7; ++i) split[i]->SetValue(splitVal[i]);
  guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->SetValue(false);
  guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(7);
  guitest::Controllo<contCheckBox>(p, "chkDistanzaMax")->SetValue(true);
  guitest::Controllo<QSlider>(p, "sldDistanzaMax")->setValue(55);
  const struct {
    contCheckBox* box;
    QLineEdit* minimo;
    QLineEdit* massimo;
  } intervalli[11] = {
      {guitest::Controllo<contCheckBox>(p, "chkGrp_01_15"), guitest::Controllo<QLineEdit>(p, "txtGrp01_15_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp01_15_Max")}, {guitest::Controllo<contCheckBox>(p, "chkGrp_16_30"), guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Max")},
      {guitest::Controllo<contCheckBox>(p, "chkGrp_31_45"), guitest::Controllo<QLineEdit>(p, "txtGrp31_45_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp31_45_Max")}, {guitest::Controllo<contCheckBox>(p, "chkGrp_46_60"), guitest::Controllo<QLineEdit>(p, "txtGrp46_60_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp46_60_Max")},
      {guitest::Controllo<contCheckBox>(p, "chkGrp_61_75"), guitest::Controllo<QLineEdit>(p, "txtGrp61_75_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp61_75_Max")}, {guitest::Controllo<contCheckBox>(p, "chkGrp_76_90"), guitest::Controllo<QLineEdit>(p, "txtGrp76_90_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp76_90_Max")},
      {guitest::Controllo<contCheckBox>(p, "chkGrp_01_30"), guitest::Controllo<QLineEdit>(p, "txtGrp01_30_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp01_30_Max")}, {guitest::Controllo<contCheckBox>(p, "chkGrp_31_60"), guitest::Controllo<QLineEdit>(p, "txtGrp31_60_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp31_60_Max")},
      {guitest::Controllo<contCheckBox>(p, "chkGrp_61_90"), guitest::Controllo<QLineEdit>(p, "txtGrp61_90_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp61_90_Max")}, {guitest::Controllo<contCheckBox>(p, "chkGrp_01_45"), guitest::Controllo<QLineEdit>(p, "txtGrp01_45_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp01_45_Max")},
      {guitest::Controllo<contCheckBox>(p, "chkGrp_46_90"), guitest::Controllo<QLineEdit>(p, "txtGrp46_90_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp46_90_Max")},
  };
  // Range i: ticked when i is even, minimum i % 4, maximum 6 - i % 3.
  for (int i = 0; i < 11; ++i) {
    intervalli[i].box->SetValue(i % 2 == 0);
    intervalli[i].minimo->setText(QString::number(i % 4));
    intervalli[i].massimo->setText(QString::number(6 - i % 3));
  }
  guitest::Controllo<contCheckBox>(p, "chkGemelli")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtGemelliMin")->setText("1");
  guitest::Controllo<QLineEdit>(p, "txtGemelliMax")->setText("5");
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("37");
  guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtFissa2")->setText("0");
  guitest::Controllo<contCheckBox>(p, "chkFissa2")->SetValue(true);  // over "0": switched off by the save
  p.ImpostaGruppo(1, QList<qint64>{2, 9, 14}, 1, 2);
  guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->SetValue(false);
  p.ImpostaGruppo(2, QList<qint64>{}, p.Stato().oCondizioni.GrpNum2Min, p.Stato().oCondizioni.GrpNum2Max);
  p.ImpostaGruppo(3, QList<qint64>{41, 58, 62, 85}, 2, 4);
  guitest::Controllo<contCheckBox>(p, "chkGrpNum3")->SetValue(true);
  Elabora({2, 9, 14, 23, 37, 41, 58, 62, 77, 85});
  const qint64 n = p.Ridotte().Count();
  ASSERT_GT(n, 0);

  RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
  dialoghi.shown.clear();
  ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  Salva();
  ASSERT_TRUE(nome.opened);
  const QString proposto = "10N - G3 - C" + QString::number(n) + " - Condizionato";
  EXPECT_EQ(nome.proposed, proposto);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtFissa2")->text(), "0");
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkFissa2")->Value());

  auto rs = userDB::GetRs_SS01(0);
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 1);
  const SS01_SISTEMI s = salvataggio::ToSS01(*rs, 0);
  EXPECT_EQ(s.SS01_DATA, QDate::currentDate());
  EXPECT_EQ(s.SS01_NOME, proposto);
  EXPECT_EQ(s.SS01_TOT_NUMERI, 10);
  EXPECT_EQ(s.SS01_NUMERI, "2,9,14,23,37,41,58,62,77,85");
  EXPECT_EQ(std::tuple(s.SS01_IDX_GARANZIA, s.SS01_GARANZIA_DEL, s.SS01_GARANZIA_CON), std::tuple(3, 3, 6));
  EXPECT_EQ(s.SS01_TOT_COLONNE, n);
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

// A sum typed with a separator (the program runs in Italian, where "." groups
// thousands and "," marks decimals) is saved as the run read it, so that the
// record and a restore of it hold the bound its columns were filtered with.
TEST_F(SavePage, ASumWithASeparatorIsSavedAsTheRunReadIt) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  const struct {
    const char* testo;
    qint64 letto;
  } casi[] = {{"9.9", 9}, {"4,5", 4}, {"30", 30}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.testo);
    Exec("DELETE FROM SS02_COLONNE");
    Exec("DELETE FROM SS01_SISTEMI");
    guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
    guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText(QString::fromLatin1(c.testo));
    Elabora({1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(p.Stato().oCondizioni.iSommaMin, c.letto);
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
    dialoghi.shown.clear();
    Salva();
    ASSERT_TRUE(nome.opened);
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
    auto rs = userDB::GetRs_SS01(0);
    ASSERT_TRUE(rs.has_value());
    ASSERT_EQ(rs->RecordCount(), 1);
    const SS01_SISTEMI s = salvataggio::ToSS01(*rs, 0);
    EXPECT_EQ(std::tuple(s.SS01_SOMMA_MIN_MAX, s.SS01_SOMMA_MIN_VAL, s.SS01_SOMMA_MAX_VAL),
              std::tuple(1, c.letto, 400));
  }
}

TEST_F(SavePage, CancelWritesNothingAndAFailureIsToldAndWritesNothing) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  Elabora({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // A system already there stays as it is.
  {
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    Salva();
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
    Salva();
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
    Salva();
    EXPECT_TRUE(nome.opened);
  }
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].title, "Salva sistema");
  EXPECT_EQ(dialoghi.shown[0].message, "Sistema non salvato");
  EXPECT_EQ(dialoghi.shown[0].explanation,
            "Il sistema non è stato scritto nel file dei sistemi salvati, degli algoritmi e delle impostazioni di "
            "stampa, che è rimasto com'era. Causa: i dati non rispettano "
            "un vincolo del database.\n(dettaglio: 19 - disco pieno)");
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
  EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
  EXPECT_EQ(db_.TransactionDepth(), 0);

  // Once the fault is gone the same system saves whole.
  Exec("DROP TRIGGER fail_save;");
  {
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    Salva();
  }
  EXPECT_EQ(Count("select count(*) from SS01_SISTEMI"), 2);
  EXPECT_EQ(Count("select count(*) from SS02_COLONNE"), 2 * 84);
}

// After a run, every change of what makes the system turns "Visualizza sistema
// elaborato" and "Salva sistema" off; pushed from code they say why, ask no
// name and write nothing. A change that makes no difference to the columns
// (the bounds of an unticked condition) leaves them on, and undoing a change
// brings them back. The next run is saved with what made it: the record
// describes its columns.
TEST_F(SavePage, AResultThatIsNoLongerThePagesIsNeitherShownNorSaved) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  guitest::Controllo<contCheckBox>(p, "chkPariDispari")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->SetValue(true);
  guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(2);
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  Elabora({2, 9, 14, 23, 37, 41, 58, 62, 77, 85});
  ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
  ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());

  const struct Caso {
    const char* cosa;
    std::function<void(contCreaSistema&)> cambia, annulla;
  } casi[] = {
      {"another number",
       [](contCreaSistema& p) {
         guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(1);
         p.AggiornaLabel();
       },
       [](contCreaSistema& p) {
         guitest::Controllo<Numbers90>(p, "oNumeri")->AbilitaNumero(1);
         p.AggiornaLabel();
       }},
      {"the guarantee", [](contCreaSistema& p) { guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(2); },
       [](contCreaSistema& p) { guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(0); }},
      {"a fixed number",
       [](contCreaSistema& p) {
         guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("37");
         guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
       },
       [](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(false); }},
      {"a bound of the sum", [](contCreaSistema& p) { guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("399"); },
       [](contCreaSistema& p) { guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("400"); }},
      {"an even/odd split", [](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->SetValue(true); },
       [](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->SetValue(false); }},
      {"the minimum distance", [](contCreaSistema& p) { guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(3); },
       [](contCreaSistema& p) { guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(2); }},
      {"a number range", [](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, "chkGrp_46_60")->SetValue(true); },
       [](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, "chkGrp_46_60")->SetValue(false); }},
      {"a user group",
       [](contCreaSistema& p) {
         p.ImpostaGruppo(2, QList<qint64>{2, 9}, p.Stato().oCondizioni.GrpNum2Min, p.Stato().oCondizioni.GrpNum2Max);
         guitest::Controllo<contCheckBox>(p, "chkGrpNum2")->SetValue(true);
       },
       [](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, "chkGrpNum2")->SetValue(false); }},
      {"every condition reset", [](contCreaSistema& p) { guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni")->Push(); },
       [](contCreaSistema& p) {
         guitest::Controllo<contCheckBox>(p, "chkPariDispari")->SetValue(true);
         guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->SetValue(true);
         guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(2);
         guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
       }},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    c.cambia(p);
    EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
    EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    dialoghi.shown.clear();
    guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
    Salva();
    QApplication::processEvents();
    EXPECT_FALSE(nome.opened);
    ASSERT_EQ(dialoghi.shown.size(), 2);
    for (const guitest::ShownDialog& d : dialoghi.shown) {
      EXPECT_EQ(d.message, "Impostazioni cambiate");
      EXPECT_TRUE(d.explanation.contains("Elabora sistema")) << qPrintable(d.explanation);
    }
    EXPECT_EQ(Count("select count(*) from SS01_SISTEMI"), 0);
    c.annulla(p);
    EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
    EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  }

  // What an unticked condition keeps makes no system of its own.
  guitest::Controllo<QLineEdit>(p, "txtGemelliMin")->setText("0");
  guitest::Controllo<QLineEdit>(p, "txtGrp01_15_Max")->setText("5");
  p.ImpostaGruppo(3, QList<qint64>{77}, p.Stato().oCondizioni.GrpNum3Min, p.Stato().oCondizioni.GrpNum3Max);
  p.AggiornaLabel();
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());

  // The change of the faulty save: numbers 1 and 2 added and "Fissa 1" on 1.
  // Only a new run can be saved, and its record describes its columns.
  guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(1);
  guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(2);
  p.AggiornaLabel();
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("1");
  guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p.ElaborazioneInCorso(); }, 60000));
  ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
  dialoghi.shown.clear();
  Salva();
  ASSERT_TRUE(nome.opened);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  auto rs = userDB::GetRs_SS01(0);
  ASSERT_TRUE(rs && rs->RecordCount() == 1);
  const SS01_SISTEMI s = salvataggio::ToSS01(*rs, 0);
  EXPECT_EQ(s.SS01_NUMERI, "1,2,9,14,23,37,41,58,62,77,85");
  EXPECT_EQ(s.SS01_TOT_NUMERI, 11);
  EXPECT_EQ(std::tuple(s.SS01_FISSA1, s.SS01_FISSA1_NUM), std::tuple(1, 1));
  EXPECT_EQ(std::tuple(s.SS01_DISTANZA_MIN, s.SS01_DISTANZA_MIN_VAL), std::tuple(1, 2));
  const std::vector<ClsColonna> colonne = userDB::CaricaColonne(s.SS01_ID);
  ASSERT_EQ(static_cast<qint64>(colonne.size()), s.SS01_TOT_COLONNE);
  ASSERT_FALSE(colonne.empty());
  const QStringList numeri = s.SS01_NUMERI.split(',');
  for (const ClsColonna& c : colonne) {
    const qint64 v[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
    EXPECT_TRUE(std::count(v, v + 6, s.SS01_FISSA1_NUM) == 1) << "column " << c.ID;
    qint64 somma = 0;
    for (int i = 0; i < 6; ++i) {
      somma += v[i];
      EXPECT_TRUE(numeri.contains(QString::number(v[i]))) << "column " << c.ID;
      if (i > 0) EXPECT_GE(v[i] - v[i - 1], s.SS01_DISTANZA_MIN_VAL) << "column " << c.ID;
    }
    EXPECT_TRUE(somma >= s.SS01_SOMMA_MIN_VAL && somma <= s.SS01_SOMMA_MAX_VAL) << "column " << c.ID;
  }
}

// A large system is saved on a worker: meanwhile the page answers, shows the
// columns written in a progress bar in place of the button, keeps everything
// that could change the system disabled, and "Ferma" stops the save, which
// then writes nothing. Saved again, it is written whole.
// A change after the run withdraws the rows shown: a veil covers them (their
// marks still follow the boxes) and a notice over the grid says which
// settings changed; undoing it lifts the veil and says the system is the
// page's again. Before the rows are shown, the notice sends to "Visualizza
// sistema elaborato". The same for a system loaded from the saved ones.
// Pictures of both faces.
TEST_F(SavePage, AWithdrawnResultSaysWhyAndSaysWhenItIsBack) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  auto* stato = guitest::Controllo<QLabel>(p, "lblStatoRisultato");
  auto* velo = guitest::Controllo<QWidget>(p, "rctRisultatoRitirato");
  auto* griglia = guitest::Controllo<GrigliaRidotto>(p, "grdSistema");
  auto numero = [](int n) {
    return [n](contCreaSistema& p) {
      guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(n);
      p.AggiornaLabel();
    };
  };
  auto togliNumero = [](int n) {
    return [n](contCreaSistema& p) {
      guitest::Controllo<Numbers90>(p, "oNumeri")->AbilitaNumero(n);
      p.AggiornaLabel();
    };
  };
  auto garanzia = [](int i) {
    return [i](contCreaSistema& p) { guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(i); };
  };
  auto casella = [](const char* nome, bool v) {
    return [nome, v](contCreaSistema& p) { guitest::Controllo<contCheckBox>(p, nome)->SetValue(v); };
  };
  auto insieme = [](std::function<void(contCreaSistema&)> a, std::function<void(contCreaSistema&)> b) {
    return [a, b](contCreaSistema& p) {
      a(p);
      b(p);
    };
  };
  const struct Caso {
    const char* cosa;
    std::function<void(contCreaSistema&)> cambia, annulla;
    QString detto;
  } casi[] = {
      {"a number", numero(1), togliNumero(1), "Numeri cambiati dopo l'elaborazione: premi Elabora sistema"},
      {"the guarantee", garanzia(2), garanzia(0), "Garanzia cambiata dopo l'elaborazione: premi Elabora sistema"},
      {"a condition", casella("chkGemelli", true), casella("chkGemelli", false),
       "Condizioni cambiate dopo l'elaborazione: premi Elabora sistema"},
      {"a sum bound", [](contCreaSistema& p) { guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("399"); },
       [](contCreaSistema& p) { guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("400"); },
       "Condizioni cambiate dopo l'elaborazione: premi Elabora sistema"},
      {"guarantee and condition", insieme(garanzia(3), casella("chkGrp_46_60", true)),
       insieme(garanzia(0), casella("chkGrp_46_60", false)),
       "Garanzia e condizioni cambiate dopo l'elaborazione: premi Elabora sistema"},
      {"all three", insieme(numero(2), insieme(garanzia(1), casella("chkGrp_01_15", true))),
       insieme(togliNumero(2), insieme(garanzia(0), casella("chkGrp_01_15", false))),
       "Numeri, garanzia e condizioni cambiati dopo l'elaborazione: premi Elabora sistema"},
  };
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  Elabora({5, 12, 23, 34, 45, 56, 67, 78, 89});
  const qint64 righe = p.Ridotte().Count();
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
    ASSERT_EQ(griglia->ListCount(), righe);
    EXPECT_FALSE(stato->isVisible());
    c.cambia(p);
    // The old rows are not shown as the page's result.
    EXPECT_TRUE(velo->isVisible());
    EXPECT_EQ(velo->geometry(), griglia->viewport()->geometry());
    EXPECT_TRUE(stato->isVisible());
    EXPECT_EQ(stato->text(), c.detto);
    EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
    if (std::string(c.cosa) == "a condition") guitest::SaveArtifact(&p, "builder", "builder_result_withdrawn.png");
    c.annulla(p);
    EXPECT_FALSE(velo->isVisible());
    EXPECT_TRUE(stato->isVisible());
    EXPECT_EQ(stato->text(),
              "Impostazioni di nuovo come all'elaborazione: il sistema mostrato è di nuovo quello della pagina");
    EXPECT_EQ(griglia->ListCount(), righe);
    EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
    if (std::string(c.cosa) == "a condition") guitest::SaveArtifact(&p, "builder", "builder_result_offered_again.png");
  }
  // A notice over rows that are the page's again goes by itself.
  EXPECT_TRUE(guitest::WaitUntil([stato] { return !stato->isVisible(); }, 10000));
  // Shown again, the notice goes; a new run says nothing of the old result.
  guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
  EXPECT_EQ(griglia->ListCount(), righe);
  EXPECT_FALSE(stato->isVisible());
  numero(3)(p);
  EXPECT_TRUE(stato->isVisible());
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  EXPECT_FALSE(stato->isVisible());
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p.ElaborazioneInCorso(); }, 60000));
  EXPECT_FALSE(stato->isVisible());
  dialoghi.shown.clear();
  // Rows not shown yet: the notice stays and says where they are.
  garanzia(4)(p);
  EXPECT_EQ(stato->text(), "Garanzia cambiata dopo l'elaborazione: premi Elabora sistema");
  garanzia(0)(p);
  EXPECT_EQ(stato->text(),
            "Impostazioni di nuovo come all'elaborazione: il sistema è di nuovo disponibile, premi Visualizza sistema "
            "elaborato");
  EXPECT_FALSE(velo->isVisible());
  guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
  EXPECT_FALSE(stato->isVisible());

  // A system loaded from the saved ones speaks of its loading.
  salvataggio::ImpostazioniSistema imp;
  imp.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(p.CaricaSistema(imp, {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}}, {}));
  EXPECT_EQ(griglia->ListCount(), 2);
  EXPECT_FALSE(stato->isVisible());
  casella("chkGemelli", true)(p);
  EXPECT_TRUE(velo->isVisible());
  EXPECT_EQ(stato->text(), "Condizioni cambiate dopo il caricamento del sistema salvato: premi Elabora sistema");
  casella("chkGemelli", false)(p);
  EXPECT_TRUE(stato->text().startsWith("Impostazioni di nuovo come al caricamento del sistema salvato"));
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
}

TEST_F(SavePage, ALargeSaveShowsItsProgressAndCanBeStopped) {
  guitest::DialogCapture dialoghi;
  contCreaSistema& p = *p_;
  QList<qint64> numeri;
  for (qint64 n = 1; n <= 32; ++n) numeri << n;
  Elabora(numeri);
  const qint64 n = p.Ridotte().Count();
  ASSERT_EQ(n, 906192);

  // The first save is stopped as soon as it has written something.
  {
    RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(nome.opened);
  }
  ASSERT_TRUE(p.SalvataggioInCorso());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isVisible());
  EXPECT_TRUE(guitest::Controllo<QProgressBar>(p, "prgSalva")->isVisible());
  for (QWidget* w : std::initializer_list<QWidget*>{guitest::Controllo<CustButton>(p, "cmdElabora"), guitest::Controllo<CustButton>(p, "cmdSalvaSistema"), guitest::Controllo<CustButton>(p, "cmdVisualRidotto"), guitest::Controllo<Numbers90>(p, "oNumeri"),
                                                    guitest::Controllo<contCheckBox>(p, "chkSomme"), guitest::Controllo<QComboBox>(p, "cboRiduzione"), guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni")})
    EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
  // Reached from code meanwhile, the commands say why and start nothing.
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->Push();
  EXPECT_FALSE(p.ElaborazioneInCorso());
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_TRUE(dialoghi.shown[0].explanation.startsWith("È in corso il salvataggio")) << qPrintable(dialoghi.shown[0].explanation);
  EXPECT_EQ(p.CaricaRidotte({ClsColonna{1, 1, 2, 3, 4, 5, 6}}), -1);
  ASSERT_TRUE(guitest::WaitUntil([&p] { return guitest::Controllo<QProgressBar>(p, "prgSalva")->value() > 0 || !p.SalvataggioInCorso(); }, 30000));
  ASSERT_TRUE(p.SalvataggioInCorso()) << "the save ended before it could be stopped";
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(p, "cmdFerma")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p.SalvataggioInCorso(); }, 30000));
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "Salvataggio fermato");
  EXPECT_EQ(Count("select count(*) from SS01_SISTEMI"), 0);
  EXPECT_EQ(Count("select count(*) from SS02_COLONNE"), 0);
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isVisible());
  EXPECT_FALSE(guitest::Controllo<QProgressBar>(p, "prgSalva")->isVisible());
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdElabora")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());

  // Saved again, whole; the page took no turn of more than a moment meanwhile.
  RispostaNome nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
  int giri = 0;
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        ++giri;
        return !p.SalvataggioInCorso();
      },
      60000));
  EXPECT_GT(giri, 1) << "the event loop turned while the columns were written";
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  EXPECT_EQ(Count("select count(*) from SS01_SISTEMI"), 1);
  EXPECT_EQ(Count("select count(*) from SS02_COLONNE"), n);
  EXPECT_EQ(Count("select max(SS02_NCOL) from SS02_COLONNE"), n);
  EXPECT_EQ(Count("select SS01_TOT_COLONNE from SS01_SISTEMI"), n);
}

}  // namespace
