#pragma once
// The saved-systems page standing alone on a small archive of its own (made
// once per test program) and a fresh user database per test, both made the
// modules' handles; helpers to save systems, choose draws, type numbers and
// count hits independently of the page.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "ColonneMostrate.h"
#include "VirtualGrid.h"
#include "ArchiveDetailFixture.h"
#include "UserDbFixture.h"
#include "ColumnSupport.h"
#include "CustButton.h"
#include "DrawStoring.h"
#include "IntegralSystem.h"
#include "ModuleHandles.h"
#include "SavedSystemSupport.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "Controlli.h"

namespace systemstest {

using testsupport::Col;
using testsupport::Integrale;

// The result a column must show, counted here without the program's code.
inline QString Atteso(const ClsColonna& c, const std::set<qint64>& sei, qint64 jolly) {
  const std::set<qint64> col = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
  int hits = 0;
  for (qint64 n : sei) hits += col.count(n) ? 1 : 0;
  if (hits == 5 && col.count(jolly)) return "5+1";
  return QString::number(hits);
}

// The archive of the tests, with the draws
//   2024 n.1   1  2  3  4  5  6  J 7  SS 8
//   2024 n.2  10 20 30 40 50 60  J 70 SS 80
//   2024 n.3   5 12 23 34 56 78  J 90 SS 1
//   2025 n.1   7 14 21 28 35 42  J 49 SS 56
// and none in 2023 or in the current year.
class TestArchive : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto db = std::make_unique<DbSQLite>(dir.filePath("archivio.s3db"));
    ASSERT_TRUE(db->CreateDatabaseFile());
    ASSERT_TRUE(mDB::CreateArchive(*db));
    using archivetest::Detail;
    for (const auto& d : {Detail("2024-01-02", 1, {1, 2, 3, 4, 5, 6}, 7, 8),
                          Detail("2024-01-04", 2, {10, 20, 30, 40, 50, 60}, 70, 80),
                          Detail("2024-01-06", 3, {5, 12, 23, 34, 56, 78}, 90, 1),
                          Detail("2025-01-03", 1, {7, 14, 21, 28, 35, 42}, 49, 56)}) {
      const mDrawStoring::Result r = mDrawStoring::StoreDraw(d, {}, *db);
      ASSERT_TRUE(r.stored()) << r.message.toStdString();
    }
    // The page reads the archive through the module's handle.
    modulo.emplace(std::move(db));
  }
  void TearDown() override { modulo.reset(); }
  QTemporaryDir dir;
  std::optional<testsupport::ArchivioDelModulo> modulo;
};

class SavedSystemsPage : public UserDbTest {
 protected:
  void SetUp() override {
    UserDbTest::SetUp();
    page = std::make_unique<contSistemiSalvati>();
    page->resize(1260, 719);
    QObject::connect(page.get(), &contSistemiSalvati::AfterRefreshData, [this] { ++refreshes; });
  }
  void TearDown() override {
    page.reset();
    UserDbTest::TearDown();
  }

  // Saves a system with its columns on a day; returns its id.
  qint64 Save(const QString& nome, const std::vector<qint64>& numeri, const std::vector<ClsColonna>& colonne,
              QDate day = QDate(2024, 5, 1)) {
    return testsupport::SalvaSistemaDiProva(nome, numeri, colonne, day);
  }

  static bool Seleziona(QComboBox* cbo, const QString& text) {
    const int i = cbo->findText(text);
    if (i < 0) return false;
    cbo->setCurrentIndex(i);
    return true;
  }
  // Chooses a draw on the page as a user does: year, then draw number.
  void ScegliEstrazione(int anno, int concorso) {
    ASSERT_TRUE(Seleziona(guitest::Controllo<QComboBox>(page, "cboAnno"), QString::number(anno)));
    ASSERT_TRUE(Seleziona(guitest::Controllo<QComboBox>(page, "cboConcorso"), QString::number(concorso)));
  }
  void Scrivi(std::array<QString, 6> sei, const QString& jolly, const QString& superstar = QString()) {
    QLineEdit* f[] = {guitest::Controllo<QLineEdit>(page, "txtNum1"), guitest::Controllo<QLineEdit>(page, "txtNum2"), guitest::Controllo<QLineEdit>(page, "txtNum3"), guitest::Controllo<QLineEdit>(page, "txtNum4"), guitest::Controllo<QLineEdit>(page, "txtNum5"), guitest::Controllo<QLineEdit>(page, "txtNum6")};
    for (int i = 0; i < 6; ++i) f[i]->setText(sei[static_cast<size_t>(i)]);
    guitest::Controllo<QLineEdit>(page, "txtNumJ")->setText(jolly);
    guitest::Controllo<QLineEdit>(page, "txtNumSS")->setText(superstar);
  }
  QStringList Campi() const {
    QStringList out;
    for (QLineEdit* f : {guitest::Controllo<QLineEdit>(page, "txtNum1"), guitest::Controllo<QLineEdit>(page, "txtNum2"), guitest::Controllo<QLineEdit>(page, "txtNum3"), guitest::Controllo<QLineEdit>(page, "txtNum4"), guitest::Controllo<QLineEdit>(page, "txtNum5"), guitest::Controllo<QLineEdit>(page, "txtNum6"),
                         guitest::Controllo<QLineEdit>(page, "txtNumJ"), guitest::Controllo<QLineEdit>(page, "txtNumSS")})
      out << f->text();
    return out;
  }
  // The rows of the totals grid as "label=count".
  QStringList Totali() const {
    QStringList out;
    for (int r = 0; r < guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(); ++r)
      out << guitest::Controllo<ListGrid>(page, "grdRis")->Cell(r, 0) + "=" + guitest::Controllo<ListGrid>(page, "grdRis")->Cell(r, 1);
    return out;
  }
  QStringList Risultati() const {
    QStringList out;
    for (int r = 0; r < guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(); ++r) out << page->RisultatoColonna(r);
    return out;
  }
  // What the totals grid must hold for these expected results.
  // The counts grouped by thousands, as "Tot.Colonne" ("134.596").
  static QStringList TotaliAttesi(const QStringList& risultati) {
    const QLocale it(QLocale::Italian, QLocale::Italy);
    QStringList out;
    for (const char* l : {"0", "1", "2", "3", "4", "5", "5+1", "6"})
      out << QString(l) + "=" + it.toString(risultati.count(QString(l)));
    return out;
  }
  std::vector<CustButton*> Comandi() const {
    return {guitest::Controllo<CustButton>(page, "cmdCaricaSistema"), guitest::Controllo<CustButton>(page, "cmdEliminaSistema"), guitest::Controllo<CustButton>(page, "cmdRinominaSistema"), guitest::Controllo<CustButton>(page, "cmdVerificaSistema"),
            guitest::Controllo<CustButton>(page, "cmdEsportaCSV"),    guitest::Controllo<CustButton>(page, "cmdGiocaOnline"),    guitest::Controllo<CustButton>(page, "cmdStampaProspetto"), guitest::Controllo<CustButton>(page, "cmdStampaSistema")};
  }
  bool ComandiAbilitati(bool enabled) const {
    for (CustButton* b : Comandi())
      if (b->isEnabled() != enabled) return false;
    return true;
  }

  // Until the columns being read on their worker have been shown (or said
  // unreadable); false when they have not within 60 s.
  bool AttendiColonne() { return testsupport::AttendiColonne(page.get()); }
  // The list read again with the system `id` selected (RefreshData), and
  // its columns shown.
  void Aggiorna(qint64 id) {
    page->RefreshData(id);
    EXPECT_TRUE(AttendiColonne());
  }
  // The system on row `riga` of the list selected, and its columns shown.
  void Scegli(int riga) {
    guitest::Controllo<ListGrid>(page, "grdSistemi")->SetListIndex(riga);
    EXPECT_TRUE(AttendiColonne());
  }

  // Until the delete going on (on its worker) has ended and the page has
  // said how; false when it has not within 30 s.
  // (The list read again then, the columns of the system it selects too.)
  bool AttendiEliminazione() {
    return testsupport::WaitUntil([this] { return page->SistemaInEliminazione() < 0; }, 30000) &&
           AttendiColonne();
  }

  std::unique_ptr<contSistemiSalvati> page;
  int refreshes = 0;
};

}  // namespace systemstest
