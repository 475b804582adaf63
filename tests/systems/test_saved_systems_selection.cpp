// A saved system clicked on "Sistemi salvati" in the running program, as the
// player clicks it: its columns are read on a worker, whatever their number
// and whatever indexes the user database has, so the click is back before
// anything is read and the window answers meanwhile; the page shows the
// system before until they come, then the right columns; of two quick
// clicks the newer one is the system shown, never the older one's columns.
// (A click while another program holds the file: test_locked_user_database.)
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "ListGrid.h"
#include "SavedSystemSupport.h"
#include "VirtualGrid.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

// C(27,6) columns: a reading that takes a while.
constexpr int kNumeriGrande = 27;

QString Riga(const ClsColonna& c) {
  return QString("%1°|%2|%3|%4|%5|%6|%7").arg(c.ID).arg(c.Num1).arg(c.Num2).arg(c.Num3).arg(c.Num4).arg(c.Num5).arg(c.Num6);
}

class SavedSystemSelection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guitest::StartProgram();
    DbSQLite& db = *userDB::uDB();
    db.SQLExecute("delete from SS02_COLONNE; delete from SS01_SISTEMI;");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    Grande() = testsupport::Integrale(kNumeriGrande);
    Alfa() = testsupport::Integrale(7);
    Beta() = {ClsColonna{1, 10, 20, 30, 40, 50, 60}};
    ASSERT_GT(testsupport::SalvaSistemaDiProva("Grande", testsupport::DaUnoA(kNumeriGrande), Grande(),
                                               QDate(2024, 5, 3)),
              0);
    ASSERT_GT(testsupport::SalvaSistemaDiProva("Alfa", testsupport::DaUnoA(7), Alfa(), QDate(2024, 5, 2)), 0);
    ASSERT_GT(testsupport::SalvaSistemaDiProva("Beta", {10, 20, 30, 40, 50, 60}, Beta(), QDate(2024, 5, 1)), 0);
  }
  static std::vector<ClsColonna>& Grande() {
    static std::vector<ClsColonna> c;
    return c;
  }
  static std::vector<ClsColonna>& Alfa() {
    static std::vector<ClsColonna> c;
    return c;
  }
  static std::vector<ClsColonna>& Beta() {
    static std::vector<ClsColonna> c;
    return c;
  }

  void SetUp() override {
    w = wMain::Instance();
    w->cmdSistemiSalvati_Action();
    page = w->cntSistSalvati();
    page->RefreshData(0);
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    ASSERT_EQ(Sistemi()->ListCount(), 3);
  }
  void TearDown() override {
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    w->cmdStorico_Action();
  }

  ListGrid* Sistemi() const { return guitest::Controllo<ListGrid>(page, "grdSistemi"); }
  VirtualListGrid* Griglia() const { return guitest::Controllo<VirtualListGrid>(page, "grdColonne"); }
  int RigaDi(const QString& nome) const {
    for (int r = 0; r < Sistemi()->ListCount(); ++r)
      if (Sistemi()->Cell(r, 2) == nome) return r;
    return -1;
  }
  // Clicks the system's row as the player does.
  void Clicca(const QString& nome) {
    const int r = RigaDi(nome);
    ASSERT_GE(r, 0) << nome.toStdString();
    QTest::mouseClick(Sistemi()->viewport(), Qt::LeftButton, {},
                      Sistemi()->visualRect(Sistemi()->model()->index(r, 2)).center());
  }
  QString RigaGriglia(qint64 r) const {
    QStringList celle;
    for (int c = 0; c < 7; ++c) celle << Griglia()->Cell(r, c);
    return celle.join('|');
  }
  // The page shows system `nome` with exactly these columns, in order.
  void Mostra(const QString& nome, const std::vector<ClsColonna>& colonne) {
    EXPECT_EQ(Sistemi()->ListIndex(), RigaDi(nome));
    EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
    ASSERT_EQ(page->Stato().Ridotte.size(), colonne.size());
    ASSERT_EQ(Griglia()->ListCount(), static_cast<qint64>(colonne.size()));
    for (const size_t r : {size_t{0}, colonne.size() / 2, colonne.size() - 1}) {
      SCOPED_TRACE(r);
      EXPECT_EQ(RigaGriglia(static_cast<qint64>(r)), Riga(colonne[r]));
      const ClsColonna c = page->Stato().Ridotte[r];
      EXPECT_EQ(Riga(c), Riga(colonne[r]));
    }
    EXPECT_FALSE(guitest::Controllo<QLabel>(page, "lblColonne")->isVisibleTo(page));
  }

  wMain* w = nullptr;
  contSistemiSalvati* page = nullptr;
};

// Without the index of the columns by system, finding even one system's
// columns reads every column of the file: the click is back at once, the
// page shows the system before and answers (a command says the columns are
// being read), the window's events go on, and then the right columns come.
TEST_F(SavedSystemSelection, WithoutTheIndexTheClickIsBackAtOnceAndTheRightColumnsCome) {
  Clicca("Beta");
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  Mostra("Beta", Beta());
  DbSQLite& db = *userDB::uDB();
  db.SQLExecute("drop index IX_SS02_ID_SS01");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  const struct {
    const char* nome;
    const std::vector<ClsColonna>& colonne;
  } casi[] = {{"Alfa", Alfa()}, {"Grande", Grande()}, {"Beta", Beta()}};
  QString prima = "Beta";
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const qint64 righePrima = Griglia()->ListCount();
    Clicca(c.nome);
    // Back before a single column was read: its answer can only come
    // through the window's events.
    ASSERT_TRUE(page->LetturaColonneInCorso());
    EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::InLettura);
    // Meanwhile the page shows what it showed, and answers.
    EXPECT_EQ(Griglia()->ListCount(), righePrima) << "the columns of " << prima.toStdString();
    {
      guitest::DialogCapture dialoghi;
      guitest::Controllo<CustButton>(page, "cmdVerificaSistema")->Push();
      ASSERT_EQ(dialoghi.shown.size(), 1);
      EXPECT_EQ(dialoghi.shown[0].message, "Colonne in lettura");
    }
    QTimer battito;
    int battiti = 0;
    QObject::connect(&battito, &QTimer::timeout, [&battiti] { ++battiti; });
    battito.start(1);
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    battito.stop();
    EXPECT_GT(battiti, 0) << "the window's events stood still while the columns were read";
    Mostra(c.nome, c.colonne);
    if (QString::fromLatin1(c.nome) == "Grande")
      guitest::SaveArtifact(w, "systems", "selection_without_index.png");
    prima = c.nome;
  }
  db.SQLExecute("create index if not exists IX_SS02_ID_SS01 on SS02_COLONNE (SS02_ID_SS01, SS02_NCOL)");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
}

// Two or three clicks in a row, each before the columns of the one before
// have come (whatever their size, with the index or without): the page ends
// on the last one clicked, with its columns, and nothing of the others
// comes later.
TEST_F(SavedSystemSelection, OfQuickClicksTheNewestOneIsShown) {
  const struct {
    const char* cosa;
    std::vector<const char*> clic;
    bool senzaIndice;
  } casi[] = {
      {"large, then small", {"Grande", "Alfa"}, false},
      {"small, then large", {"Alfa", "Grande"}, false},
      {"small, large, small", {"Beta", "Grande", "Alfa"}, false},
      {"without the index, large then small", {"Grande", "Beta"}, true},
      {"without the index, small then large", {"Beta", "Grande"}, true},
  };
  DbSQLite& db = *userDB::uDB();
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cosa);
    if (c.senzaIndice) db.SQLExecute("drop index if exists IX_SS02_ID_SS01");
    for (const char* nome : c.clic) Clicca(nome);
    ASSERT_TRUE(testsupport::AttendiColonne(page));
    const QString ultimo = c.clic.back();
    Mostra(ultimo, ultimo == "Grande" ? Grande() : ultimo == "Alfa" ? Alfa() : Beta());
    // Nothing of an older click comes afterwards: the window's events run
    // until a timer posted now has fired, and the page still shows the last.
    bool scattato = false;
    QTimer::singleShot(0, [&scattato] { scattato = true; });
    ASSERT_TRUE(guitest::WaitUntil([&] { return scattato; }, 5000));
    Mostra(ultimo, ultimo == "Grande" ? Grande() : ultimo == "Alfa" ? Alfa() : Beta());
    if (c.senzaIndice)
      db.SQLExecute("create index if not exists IX_SS02_ID_SS01 on SS02_COLONNE (SS02_ID_SS01, SS02_NCOL)");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }

  // A click while a large system's reading shows how far it got: the page
  // goes on to the system clicked, its reading's progress gone.
  Clicca("Grande");
  QLabel* avviso = guitest::Controllo<QLabel>(page, "lblColonne");
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return avviso->isVisibleTo(page) || !page->LetturaColonneInCorso(); }, 60000));
  if (avviso->isVisibleTo(page)) guitest::SaveArtifact(w, "systems", "selection_large_being_read.png");
  Clicca("Beta");
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  Mostra("Beta", Beta());
}

}  // namespace
