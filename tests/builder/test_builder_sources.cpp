// Where the builder page takes numbers from besides clicks: the pickers of the
// archive's numbers, the stored algorithms, the group picker and the import
// from a text file. The archive is a small one made for the rankings: no cut
// falls inside a tie.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <set>

#include "StatsArchiveFixture.h"
#include "CustButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "Numbers90.h"
#include "Numbers90light.h"
#include "builder/contCreaSistema.h"
#include "builder/wGruppiNumeri.h"
#include "contCheckBox.h"
#include "data/user/AL01_ALGORITMI.h"
#include "data/user/AL02_REGOLE.h"
#include "data/user/userDB.h"
#include "Controlli.h"

namespace {

using Insieme = std::set<qint64>;

Insieme Da(qint64 a, qint64 b) {
  Insieme s;
  for (qint64 n = a; n <= b; ++n) s.insert(n);
  return s;
}
Insieme Unione(Insieme a, const Insieme& b) {
  a.insert(b.begin(), b.end());
  return a;
}
Insieme Meno(Insieme a, const Insieme& b) {
  for (qint64 n : b) a.erase(n);
  return a;
}

class BuilderSources : public ::testing::Test {
 protected:
  // Twenty draws: draws 1 to 15 hold 1-6, 7-12, ..., 85-90 (every number once),
  // draws 16 to 20 hold 1-6 to 25-30 again. So the 30 most frequent numbers
  // are 1..30, the delay ranking runs 31..90 then 1..30 in blocks of six, and
  // the three newest draws hold 13..30.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto archivio = std::make_unique<DbSQLite>(dir_.filePath("Quintora.s3db"));
    ASSERT_TRUE(archivio->CreateDatabaseFile());
    statsfixture::ArchiveBuilder builder;
    ASSERT_TRUE(builder.Create(*archivio));
    std::vector<statsfixture::Draw> draws;
    for (int k = 0; k < 20; ++k) {
      statsfixture::Draw d;
      d.anno = 2020;
      d.concorso = k + 1;
      d.data = QDate(2020, 1, 2).addDays(3 * k);
      const qint64 primo = (k < 15 ? 6 * k : 6 * (k - 15)) + 1;
      for (int i = 0; i < 6; ++i) d.nums[static_cast<size_t>(i)] = primo + i;
      draws.push_back(d);
    }
    ASSERT_TRUE(builder.StoreAll(*archivio, draws));
    mDB::DB = std::move(archivio);

    utenti_.DatabaseFile = dir_.filePath("UserData.s3db");
    ASSERT_TRUE(utenti_.CreateDatabaseFile());
    ASSERT_TRUE(userDB::CreateUserDatabase(utenti_));
    userDB::SetUDB(&utenti_);

    p_ = std::make_unique<contCreaSistema>();
    p_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    p_.reset();
    userDB::SetUDB(nullptr);
    utenti_.Close();
    mDB::DB.reset();
  }

  Insieme Stato(qint64 stato) const {
    Insieme out;
    for (qint64 n = 1; n <= 90; ++n)
      if (guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri[static_cast<size_t>(n)] == stato) out.insert(n);
    return out;
  }

  struct Regola {
    qint64 comando, tipo, dal, al;
  };
  // Stores an algorithm with its rules and adds its row to cboAlgoritmi as the
  // algorithms page does (text the trimmed name, data the row's columns).
  void AggiungiAlgoritmo(const QString& nome, const QList<Regola>& regole) {
    AL01_ALGORITMI a;
    a.AL01_NOME = nome;
    a.AL01_DESCR = "prova";
    a.AL01_DATA = QDate(2024, 5, 1);
    qint64 id = 0;
    ASSERT_TRUE(userDB::Insert_AL01(a, &id));
    double pos = 1;
    for (const Regola& r : regole) {
      AL02_REGOLE x;
      x.AL02_ID_AL01 = id;
      x.AL02_POS = pos++;
      x.AL02_COMANDO = r.comando;
      x.AL02_TIPO = r.tipo;
      x.AL02_DAL = r.dal;
      x.AL02_AL = r.al;
      ASSERT_TRUE(userDB::Insert_AL02(x));
    }
    QVariantMap tag;
    tag["AL01_ID"] = id;
    tag["AL01_DATA"] = "2024-05-01";
    tag["AL01_NOME"] = "  " + nome + " ";
    tag["AL01_DESCR"] = "prova";
    guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->addItem(nome, tag);
  }

  void Esegui(const QString& nome) {
    guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->setCurrentIndex(guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->findText(nome));
    guitest::Controllo<CustButton>(p_, "cmdEseguiAlgoritmo")->Push();
  }

  QTemporaryDir dir_;
  DbSQLite utenti_;
  std::unique_ptr<contCreaSistema> p_;
};

}  // namespace

TEST_F(BuilderSources, PickersApplyTheirCommandToTheArchiveNumbers) {
  qint64 modifiche = 0;  // changes the page had taken at the last reading
  // The form's settings: disable the 30 most delayed, select the 30 most
  // frequent, disable the numbers of the 3 newest draws.
  guitest::Controllo<CustButton>(p_, "cmdRitardatari")->Push();
  EXPECT_EQ(Stato(-1), Da(31, 60));
  guitest::Controllo<CustButton>(p_, "cmdFrequenti")->Push();
  EXPECT_EQ(Stato(1), Da(1, 30));
  guitest::Controllo<CustButton>(p_, "cmdEstrazioni")->Push();
  EXPECT_EQ(Stato(-1), Unione(Da(31, 60), Da(13, 30)));
  EXPECT_EQ(Stato(1), Da(1, 12));
  EXPECT_EQ(guitest::Controllo<QLabel>(p_, "lblNumDis")->text(), "Numeri disabilitati: 48");

  // "Seleziona" also selects disabled numbers; "Deseleziona" frees them.
  guitest::Controllo<QComboBox>(p_, "cboRitardatari")->setCurrentIndex(0);
  guitest::Controllo<QLineEdit>(p_, "txtRitardatari")->setText("6");
  guitest::Controllo<CustButton>(p_, "cmdRitardatari")->Push();
  EXPECT_EQ(Stato(1), Unione(Da(1, 12), Da(31, 36)));
  guitest::Controllo<QComboBox>(p_, "cboEstrazioni")->setCurrentIndex(1);
  guitest::Controllo<CustButton>(p_, "cmdEstrazioni")->Push();
  EXPECT_EQ(Stato(-1), Da(37, 60));

  // The count as typed: no number, 0 or below takes every row; "7." takes 7.
  struct Caso {
    const char* testo;
    Insieme attesi;
  };
  const Caso casi[] = {{"", Da(1, 90)},  {"0", Da(1, 90)}, {"-5", Da(1, 90)}, {".5", Da(1, 90)},
                       {"x", Da(1, 90)}, {"99", Da(1, 90)}, {"7.", Unione(Da(79, 90), Da(1, 30))},
                       {"2", Da(19, 30)}};
  for (const Caso& c : casi) {
    guitest::Controllo<CustButton>(p_, "cmdAzzera")->Push();
    modifiche = p_->Stato().iModifiche;
    guitest::Controllo<QComboBox>(p_, "cboEstrazioni")->setCurrentIndex(0);
    guitest::Controllo<QLineEdit>(p_, "txtEstrazioni")->setText(c.testo);
    guitest::Controllo<CustButton>(p_, "cmdEstrazioni")->Push();
    EXPECT_EQ(Stato(1), c.attesi) << c.testo;
    EXPECT_GT(p_->Stato().iModifiche, modifiche) << c.testo;
  }
}

TEST_F(BuilderSources, AlgorithmsClearTheGridAndApplyTheirRulesInOrder) {
  qint64 modifiche = 0;  // changes the page had taken at the last reading
  AggiungiAlgoritmo("Esatti poi gemelli", {{0, 4, 1, 45}, {2, 3, 0, 0}});
  AggiungiAlgoritmo("Gemelli poi esatti", {{2, 3, 7, 7}, {0, 4, 1, 45}});
  AggiungiAlgoritmo("Senza regole", {});
  AggiungiAlgoritmo("Archivio", {{0, 1, 1, 30}, {2, 0, 1, 12}, {1, 2, 1, 1}, {3, 7, 0, 0}});
  const Insieme gemelli = {11, 22, 33, 44, 55, 66, 77, 88};

  guitest::Controllo<Numbers90>(p_, "oNumeri")->SelezionaNumero(80);
  guitest::Controllo<Numbers90>(p_, "oNumeri")->DisabilitaNumero(70);
  modifiche = p_->Stato().iModifiche;
  Esegui("Esatti poi gemelli");
  EXPECT_EQ(Stato(1), Meno(Da(1, 45), gemelli));
  EXPECT_EQ(Stato(-1), gemelli);
  EXPECT_GT(p_->Stato().iModifiche, modifiche);
  EXPECT_EQ(guitest::Controllo<QLabel>(p_, "lblNumSel")->text(), "Numeri selezionati: 41");
  const auto primaVolta = guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri;
  Esegui("Esatti poi gemelli");
  EXPECT_EQ(guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri, primaVolta);

  Esegui("Gemelli poi esatti");
  EXPECT_EQ(Stato(1), Da(1, 45));
  EXPECT_EQ(Stato(-1), (Insieme{55, 66, 77, 88}));

  Esegui("Senza regole");
  EXPECT_EQ(Stato(0), Da(1, 90));

  // Archive sources: the 30 most frequent selected, the 12 most delayed
  // disabled, the newest draw (25..30) freed; the last rule, "Inverti
  // selezione" on the decades, frees the selected ones (10, 20), selects the
  // free ones and leaves the disabled 40 alone.
  Esegui("Archivio");
  const Insieme selezionati = Unione(Meno(Da(1, 24), {10, 20}), {30, 50, 60, 70, 80, 90});
  EXPECT_EQ(Stato(1), selezionati);
  EXPECT_EQ(Stato(-1), Da(31, 42));
  EXPECT_EQ(Stato(0), Meno(Meno(Da(1, 90), selezionati), Da(31, 42)));

  // With no algorithm chosen nothing happens: the grid is not cleared.
  guitest::Controllo<Numbers90>(p_, "oNumeri")->SelezionaNumero(90);
  const auto prima = guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri;
  modifiche = p_->Stato().iModifiche;
  guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->setCurrentIndex(-1);
  guitest::Controllo<CustButton>(p_, "cmdEseguiAlgoritmo")->Push();
  EXPECT_EQ(guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri, prima);
  EXPECT_EQ(p_->Stato().iModifiche, modifiche);
  guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->clear();
  guitest::Controllo<CustButton>(p_, "cmdEseguiAlgoritmo")->Push();
  EXPECT_EQ(guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri, prima);
  guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->addItem("Senza dati");  // a row without its columns
  guitest::Controllo<QComboBox>(p_, "cboAlgoritmi")->setCurrentIndex(0);
  guitest::Controllo<CustButton>(p_, "cmdEseguiAlgoritmo")->Push();
  EXPECT_EQ(guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri, prima);
}

// "Inverti selezione" does to the numbers of its rule's list what "Inverti
// sel." does to the whole grid: selected ones become free, free ones
// selected, disabled ones stay. A number its list holds twice (drawn in two
// of the draws it reads) is inverted once, not back again. Each number of
// the grid is checked.
TEST_F(BuilderSources, InvertingASelectionTurnsEachNumberOfItsListOnce) {
  const struct {
    const char* nome;
    QList<Regola> regole;
    Insieme selezionati, disabilitati;
  } casi[] = {
      // 1-10 selected, 9-12 disabled, then 5-20 inverted.
      {"Esatti", {{0, 4, 1, 10}, {2, 4, 9, 12}, {3, 4, 5, 20}}, Unione(Da(1, 4), Da(13, 20)), Da(9, 12)},
      // The twenty draws hold 1-30 twice and 31-90 once.
      {"Estrazioni", {{0, 4, 1, 10}, {2, 4, 85, 90}, {3, 2, 1, 20}}, Da(11, 84), Da(85, 90)},
      // Twice over the twins gives the grid back.
      {"Due volte", {{0, 4, 1, 30}, {3, 3, 0, 0}, {3, 3, 0, 0}}, Da(1, 30), {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    AggiungiAlgoritmo(c.nome, c.regole);
    Esegui(c.nome);
    for (qint64 n = 1; n <= 90; ++n) {
      const qint64 atteso = c.selezionati.count(n) ? 1 : c.disabilitati.count(n) ? -1 : 0;
      EXPECT_EQ(guitest::Controllo<Numbers90>(p_, "oNumeri")->Numeri[static_cast<size_t>(n)], atteso) << n;
    }
    EXPECT_EQ(guitest::Controllo<QLabel>(p_, "lblNumSel")->text(),
              QString("Numeri selezionati: %1").arg(c.selezionati.size()));
  }
}

// A rule's range is clamped to what its source can give.
TEST_F(BuilderSources, RuleRangesAreClampedToTheirSource) {
  struct Caso {
    qint64 tipo, dal, al;
    Insieme attesi;
  };
  const Caso casi[] = {
      {4, -5, 95, Da(1, 90)},          {4, 20, 10, {}},                   {4, 88, 99, Da(88, 90)},
      {0, 0, 200, Da(1, 90)},          {0, 85, 99, Da(25, 30)},           {0, 20, 10, {}},
      {0, 1, 12, Da(31, 42)},          {1, 1, 30, Da(1, 30)},             {1, 95, 99, {}},
      {2, 0, 1, Da(25, 30)},           {2, 5, 3, {}},                     {2, 19, 200, Da(1, 12)},
      {2, -9, -1, {}},                 {5, 3, 1, {}},                     {6, 40, 50, {}},
      {3, -9, 99, {11, 22, 33, 44, 55, 66, 77, 88}}, {7, 50, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {8, 1, 90, {}},                  {-1, 1, 90, {}},
  };
  for (const Caso& c : casi) {
    const QList<qint64> v = contCreaSistema::NumeriDellaRegola(c.tipo, c.dal, c.al).value();
    EXPECT_EQ(Insieme(v.begin(), v.end()), c.attesi) << c.tipo << " " << c.dal << ".." << c.al;
    for (qint64 n : v) EXPECT_TRUE(n >= 1 && n <= 90) << n;
  }
}

TEST_F(BuilderSources, GroupPickerRoundTrip) {
  qint64 modifiche = 0;  // changes the page had taken at the last reading
  for (qint64 n = 1; n <= 10; ++n) guitest::Controllo<Numbers90>(p_, "oNumeri")->SelezionaNumero(n);
  guitest::Controllo<Numbers90>(p_, "oNumeri")->DisabilitaNumero(20);
  p_->AggiornaLabel();
  p_->ImpostaGruppo(1, QList<qint64>{3, 50}, 1, 8);  // 50 is no longer selected on the grid
  guitest::Controllo<contCheckBox>(p_, "chkGrpNum1")->SetValue(true);
  ASSERT_TRUE(guitest::Controllo<CustButton>(p_, "cmdGrpNum1")->isEnabled());
  ASSERT_FALSE(guitest::Controllo<CustButton>(p_, "cmdGrpNum2")->isEnabled());

  // Save: the dialog shows the group, the user picks 5 and sets 2..9.
  guitest::DialogAnswer<wGruppiNumeri> gruppo([](wGruppiNumeri& d) {
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.windowTitle(), "Seleziona i numeri");
    EXPECT_EQ(d.lblTitolo->text(), "Seleziona i numeri per il 1° Gruppo");
    EXPECT_EQ(d.oNum->Numeri[3], 1);
    EXPECT_EQ(d.oNum->Numeri[50], -1);
    EXPECT_EQ(d.oNum->Numeri[20], -1);
    EXPECT_EQ(d.oNum->Numeri[11], -1);
    EXPECT_EQ(d.oNum->Numeri[5], 0);
    EXPECT_EQ(d.txtMin->text(), "1");
    EXPECT_EQ(d.txtMax->text(), "6");  // a stored 8 shows as 6
    EXPECT_EQ(d.oNum->ColorBackNumeri[3], QColor(0xFD, 0xC3, 0x00));
    d.oNum->SelezionaNumero(5);
    d.txtMin->setText("2");
    d.txtMax->setText("9");
    EXPECT_EQ(d.txtMax->text(), "6");
    d.txtMax->setText("-3");
    EXPECT_EQ(d.txtMax->text(), "0");
    d.txtMax->setText("4");
    guitest::SaveArtifact(&d, "builder", "builder_group_picker.png");
    d.cmdSalva->Push();
  });
  modifiche = p_->Stato().iModifiche;
  guitest::Controllo<CustButton>(p_, "cmdGrpNum1")->Push();
  ASSERT_TRUE(gruppo.opened);
  EXPECT_EQ(p_->Stato().oCondizioni.GrpNums1, (QList<qint64>{3, 5}));
  EXPECT_EQ(p_->Stato().oCondizioni.GrpNum1Min, 2);
  EXPECT_EQ(p_->Stato().oCondizioni.GrpNum1Max, 4);
  EXPECT_GT(p_->Stato().iModifiche, modifiche);

  // "Annulla" and Escape keep the group as it was, and still mark a change.
  guitest::Controllo<contCheckBox>(p_, "chkGrpNum2")->SetValue(true);
  p_->ImpostaGruppo(2, QList<qint64>{7, 8}, p_->Stato().oCondizioni.GrpNum2Min, p_->Stato().oCondizioni.GrpNum2Max);
  for (bool esc : {false, true}) {
    guitest::DialogAnswer<wGruppiNumeri> annulla([esc](wGruppiNumeri& d) {
      EXPECT_EQ(d.lblTitolo->text(), "Seleziona i numeri per il 2° Gruppo");
      d.cmdAzzera_Action();
      EXPECT_EQ(d.oNum->Numeri[7], 0);
      EXPECT_EQ(d.txtMax->text(), "1");
      if (esc) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &k);
      } else {
        d.cmdClose->Push();
      }
    });
    modifiche = p_->Stato().iModifiche;
    guitest::Controllo<CustButton>(p_, "cmdGrpNum2")->Push();
    EXPECT_TRUE(annulla.opened) << esc;
    EXPECT_EQ(p_->Stato().oCondizioni.GrpNums2, (QList<qint64>{7, 8})) << esc;
    EXPECT_EQ(p_->Stato().oCondizioni.GrpNum2Max, 1);
    EXPECT_GT(p_->Stato().iModifiche, modifiche);
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BuilderSources, CsvImportSelectsTheNumbersOfTheFirstLine) {
  qint64 modifiche = 0;  // changes the page had taken at the last reading
  struct Caso {
    const char* contenuto;
    Insieme selezionati;
    QStringList righeLog;    // debug lines expected
    QStringList senzaRighe;  // debug lines not expected
  };
  const Caso casi[] = {
      {"1;2;3\n4;5", {1, 2, 3}, {"Numero: 1", "Numero: 3"}, {"Numero: 4"}},
      {"5;;x;0;7", {5, 7}, {"Numero: 5", "Numero: 7"}, {"Numero: x", "Numero: 0", "Numero: "}},
      {"7.9;-0.4;abc", {7}, {"Numero: 7.9", "Numero: -0.4"}, {"Numero: abc"}},
      {"95;-3;0.5;45;", {45}, {"Numero: 95", "Numero: -3", "Numero: 0.5"}, {}},
      {"\xEF\xBB\xBF" "90;1\r\n", {1, 90}, {"Numero: 90"}, {}},
      {"", {}, {}, {}},
  };
  int i = 0;
  for (const Caso& c : casi) {
    const QString percorso = dir_.filePath(QStringLiteral("numeri%1.csv").arg(i++));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.contenuto);
    f.close();
    guitest::Controllo<CustButton>(p_, "cmdAzzera")->Push();
    guitest::Controllo<Numbers90>(p_, "oNumeri")->DisabilitaNumero(7);  // a listed number that was disabled becomes selected
    modifiche = p_->Stato().iModifiche;
    Log::Capture log;
    EXPECT_TRUE(p_->ImportaNumeriDaFile(percorso));
    EXPECT_EQ(Stato(1), c.selezionati) << c.contenuto;
    EXPECT_EQ(Stato(-1), c.selezionati.count(7) ? Insieme{} : Insieme{7}) << c.contenuto;
    EXPECT_GT(p_->Stato().iModifiche, modifiche);
    EXPECT_EQ(guitest::Controllo<QLabel>(p_, "lblNumSel")->text(), "Numeri selezionati: " + QString::number(c.selezionati.size()));
    for (const QString& r : c.righeLog) EXPECT_TRUE(log.Contains(r)) << r.toStdString();
    for (const QString& r : c.senzaRighe) EXPECT_FALSE(log.Contains(r)) << r.toStdString();
  }
  // Numbers outside the grid are logged as skipped.
  Log::Capture log;
  QFile f(dir_.filePath("fuori.csv"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("91;-12;300");
  f.close();
  guitest::Controllo<CustButton>(p_, "cmdAzzera")->Push();
  EXPECT_TRUE(p_->ImportaNumeriDaFile(f.fileName()));
  EXPECT_EQ(Stato(0), Da(1, 90));
  EXPECT_TRUE(log.AnyEndsWith("saltato: 91"));
  EXPECT_TRUE(log.AnyEndsWith("saltato: 300"));

  // A file that cannot be read: a short message, nothing changes.
  guitest::DialogCapture dialoghi;
  guitest::Controllo<Numbers90>(p_, "oNumeri")->SelezionaNumero(12);
  modifiche = p_->Stato().iModifiche;
  EXPECT_FALSE(p_->ImportaNumeriDaFile(dir_.filePath("manca.csv")));
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].title, "Importa numeri da CSV");
  EXPECT_EQ(dialoghi.shown[0].message, "Impossibile leggere il file.");
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("manca.csv"));
  EXPECT_EQ(Stato(1), Insieme{12});
  EXPECT_EQ(p_->Stato().iModifiche, modifiche);
}
