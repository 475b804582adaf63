// After a download the saved-systems page scores the newest draw and names
// it: the program on an archive a few draws behind, the real download window
// against the local results site catching up draws of the current year, then
// the saved-systems page's draw list, header, marks and scores.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <set>

#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "ListGrid.h"
#include "VirtualGrid.h"
#include "ResultsSite.h"
#include "SavedSystemSupport.h"
#include "SingleWindow.h"
#include "SyncTestSupport.h"
#include "archive/contStorico.h"
#include "systems/contSistemiSalvati.h"
#include "wMain.h"
#include "wSync.h"

namespace {

// One draw of the history as numbers: year, number, the six ascending, Jolly.
struct Estratta {
  qint64 anno = 0, concorso = 0;
  std::set<qint64> sei;
  qint64 jolly = 0;
};

Estratta DellaStoria(int indice) {
  const mDrawStoring::DetailDictionary& d = synctest::History().at(indice).detail;
  Estratta e;
  e.anno = d.value("anno").toLongLong();
  e.concorso = d.value("concorso").toLongLong();
  for (int k = 1; k <= 6; ++k) e.sei.insert(d.value(QStringLiteral("num_%1").arg(k)).toLongLong());
  e.jolly = d.value("num_j").toLongLong();
  return e;
}

// The result a column must show against the draw, counted here.
QString Atteso(const ClsColonna& c, const Estratta& e) {
  const std::set<qint64> col = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
  int hits = 0;
  for (qint64 n : e.sei) hits += col.count(n) ? 1 : 0;
  if (hits == 5 && col.count(e.jolly)) return "5+1";
  return QString::number(hits);
}

class DownloadThenSavedSystems : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::StartProgram(); }

  void SetUp() override {
    synctest::WithoutProxy();
    QString error;
    ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
    ASSERT_TRUE(site.Listen());
    qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
    qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
    main = wMain::Instance();
    page = main->cntSistSalvati();
  }

  void TearDown() override {
    if (w) w->close();
    guitest::WaitUntil([this] { return w.isNull(); }, 5000);
  }

  // The program as it starts on an archive that lacks the history's last
  // `mancanti` draws: the saved-systems page opens on it, then the archive
  // page reads it and selects its newest draw.
  void AvviaSuArchivioIndietro(int mancanti) {
    synctest::UseArchive(
        synctest::Copy(synctest::ArchiveWithout(mancanti), QStringLiteral("indietro-%1.s3db").arg(mancanti)));
    page->cboAnno_Open();
    main->cntStorico()->RefreshData();
  }

  // "Scarica estrazioni", "Aggiorna estrazioni" until the end, and the window closed.
  void Scarica() {
    w = SingleInstance<wSync>();
    w->ParentWindow = main;
    w->BackColor = main->Stato().cColorBackground;
    w->bAggiornaStorico = false;
    w->Prepara();
    w->show();
    guitest::Controllo<CustButton>(w.data(), "cmdSync")->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !w->AggiornamentoInCorso(); }, 180000));
    // Closing the window has the archive page read the archive again in the
    // background; the saved-systems page follows once it is filled.
    int riletture = 0;
    QObject contesto;
    QObject::connect(main->cntStorico(), &contStorico::AfterRefreshData, &contesto, [&riletture] { ++riletture; });
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }, 5000));
    ASSERT_TRUE(guitest::WaitUntil([&riletture] { return riletture > 0; }, 30000));
  }

  QStringList Voci(const char* cbo) const {
    QStringList out;
    QComboBox* c = guitest::Controllo<QComboBox>(page, cbo);
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  QStringList Campi() const {
    QStringList out;
    for (const char* f : {"txtNum1", "txtNum2", "txtNum3", "txtNum4", "txtNum5", "txtNum6", "txtNumJ"})
      out << guitest::Controllo<QLineEdit>(page, f)->text();
    return out;
  }
  static QStringList CampiDi(const Estratta& e) {
    QStringList out;
    for (qint64 n : e.sei) out << QString::number(n);
    return out << QString::number(e.jolly);
  }
  QStringList Risultati() const {
    QStringList out;
    const int righe = guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount();
    for (int r = 0; r < righe; ++r) out << page->RisultatoColonna(r);
    return out;
  }
  QStringList Totali() const {
    ListGrid* g = guitest::Controllo<ListGrid>(page, "grdRis");
    QStringList out;
    for (int r = 0; r < g->ListCount(); ++r) out << g->Cell(r, 0) + "=" + g->Cell(r, 1);
    return out;
  }
  // The page scores `e` and says so: fields, header, every column and the totals.
  void AttesoSu(const Estratta& e, const std::vector<ClsColonna>& colonne) {
    EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboAnno")->currentText(), QString::number(e.anno));
    EXPECT_EQ(guitest::Controllo<QComboBox>(page, "cboConcorso")->currentText(), QString::number(e.concorso));
    EXPECT_EQ(Campi(), CampiDi(e));
    EXPECT_EQ(page->TitoloEstrazione(), QStringLiteral("Concorso numero %1 anno %2").arg(e.concorso).arg(e.anno));
    QStringList attesi;
    for (const ClsColonna& c : colonne) attesi << Atteso(c, e);
    EXPECT_EQ(Risultati(), attesi);
    QStringList totali;
    for (const char* l : {"0", "1", "2", "3", "4", "5", "5+1", "6"})
      totali << QString(l) + "=" + QString::number(attesi.count(QString(l)));
    EXPECT_EQ(Totali(), totali);
  }

  ResultsSite site;
  wMain* main = nullptr;
  contSistemiSalvati* page = nullptr;
  QPointer<wSync> w;
  guitest::DialogCapture dialogs;
};

}  // namespace

// Three draws of the year behind, and a site that has published all of them
// or only the first: the page scores the newest draw the archive now holds,
// names it, and lists every draw of the year for choosing.
TEST_F(DownloadThenSavedSystems, ThePageScoresTheNewestDrawAndNamesIt) {
  const int totale = int(synctest::History().size());
  struct Caso {
    const char* cosa;
    int pubblicate;  // draws of the history the site has published
  };
  for (const Caso& caso : {Caso{"all three published", totale}, Caso{"only the first published", totale - 2}}) {
    SCOPED_TRACE(caso.cosa);
    site.LimitDraws(caso.pubblicate);
    const Estratta prima = DellaStoria(totale - 4);
    const Estratta ultima = DellaStoria(caso.pubblicate - 1);
    ASSERT_EQ(prima.anno, ultima.anno) << "the draws caught up are of the same year";

    // A system of eight numbers: five of the newest draw, its Jolly and two
    // others, so that its columns make every kind of result.
    std::vector<qint64> numeri(ultima.sei.begin(), std::next(ultima.sei.begin(), 5));
    numeri.push_back(ultima.jolly);
    for (qint64 n = 1; numeri.size() < 8; ++n)
      if (!ultima.sei.count(n) && n != ultima.jolly) numeri.push_back(n);
    std::sort(numeri.begin(), numeri.end());
    const std::vector<ClsColonna> colonne = testsupport::Integrale(numeri);
    const qint64 id =
        testsupport::SalvaSistemaDiProva(QStringLiteral("Dopo l'aggiornamento"), numeri, colonne, QDate(2026, 10, 1));
    page->RefreshData(id);
    ASSERT_TRUE(testsupport::AttendiColonne(page));

    AvviaSuArchivioIndietro(3);
    main->cmdSistemiSalvati_Action();
    AttesoSu(prima, colonne);
    ASSERT_EQ(Voci("cboConcorso").value(0), QString::number(prima.concorso));

    Scarica();
    main->cmdSistemiSalvati_Action();
    AttesoSu(ultima, colonne);
    // Every draw of the year can be chosen, the new ones first.
    QStringList nuove;
    for (qint64 c = ultima.concorso; c >= prima.concorso; --c) nuove << QString::number(c);
    EXPECT_EQ(Voci("cboConcorso").mid(0, nuove.size()), nuove);
    if (caso.pubblicate == totale)
      guitest::SaveArtifact(main, "systems", "sistemi_salvati_dopo_aggiornamento.png");

    // A draw caught up that is not the newest, chosen as a player does.
    QComboBox* concorsi = guitest::Controllo<QComboBox>(page, "cboConcorso");
    concorsi->setCurrentIndex(concorsi->findText(QString::number(prima.concorso + 1)));
    AttesoSu(DellaStoria(totale - 3), colonne);
    main->cmdStorico_Action();
  }
}
