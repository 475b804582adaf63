// The saved-systems page on a system of hundreds of thousands of columns
// stored straight into the user database: its columns read on a worker while
// the page stays usable, another selection stopping the reading, the CSV
// export on a worker with its progress and its stop; and columns that cannot
// be read (a damaged file, a table that lost a column) never shown as a
// result.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <cstdio>

#include "Controlli.h"
#include "CustButton.h"
#include "DamagedDataFolders.h"
#include "DiscoPiccolo.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Log.h"
#include "SavedSystemsFixture.h"
#include "VirtualGrid.h"
#include "VerificaColonne.h"
#include "data/user/ColonneCompatte.h"
#include "mStampa.h"

namespace {

using systemstest::Atteso;
using systemstest::SavedSystemsPage;
using testsupport::Col;

auto* const kArchive = ::testing::AddGlobalTestEnvironment(new systemstest::TestArchive);

// C(27,6) columns: far more than the page reads at once.
constexpr int kNumeriGrande = 27;

QString Riga(const ClsColonna& c) {
  return QString("%1°|%2|%3|%4|%5|%6|%7").arg(c.ID).arg(c.Num1).arg(c.Num2).arg(c.Num3).arg(c.Num4).arg(c.Num5).arg(c.Num6);
}

QString RigaGriglia(const VirtualListGrid* g, qint64 r) {
  QStringList celle;
  for (int c = 0; c < 7; ++c) celle << g->Cell(r, c);
  return celle.join('|');
}

class LargeSavedSystem : public SavedSystemsPage {
 protected:
  void SetUp() override {
    SavedSystemsPage::SetUp();
    grande = testsupport::Integrale(kNumeriGrande);
    std::vector<qint64> numeri;
    for (qint64 n = 1; n <= kNumeriGrande; ++n) numeri.push_back(n);
    idGrande = Save("Grande", numeri, grande, QDate(2024, 5, 1));
    piccolo = {Col(1, {1, 2, 3, 4, 5, 6}), Col(2, {7, 8, 9, 10, 11, 12})};
    idPiccolo = Save("Piccolo", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, piccolo, QDate(2024, 5, 2));
    ASSERT_GT(idGrande, 0);
    ASSERT_GT(idPiccolo, 0);
  }
  void TearDown() override {
    contSistemiSalvati::ScegliFileCsv() = salvato;
    SavedSystemsPage::TearDown();
  }
  VirtualListGrid* Griglia() const { return guitest::Controllo<VirtualListGrid>(page, "grdColonne"); }
  bool Lette() const {
    return guitest::WaitUntil([this] { return page->Stato().colonne != contSistemiSalvati::Colonne::InLettura; },
                              60000);
  }

  std::vector<ClsColonna> grande, piccolo;
  qint64 idGrande = -1, idPiccolo = -1;
  contSistemiSalvati::FileChooser salvato = contSistemiSalvati::ScegliFileCsv();
};

TEST_F(LargeSavedSystem, ColumnsAreReadOnAWorkerWhileThePageWorksOn) {
  page->RefreshData(idGrande);
  // The reading has started and the page is already back: it shows how far
  // the reading got, and answers the player.
  ASSERT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::InLettura);
  EXPECT_TRUE(guitest::Controllo<QLabel>(page, "lblColonne")->isVisibleTo(page.get()));
  EXPECT_TRUE(guitest::Controllo<QLabel>(page, "lblColonne")->text().startsWith("Lettura delle colonne del sistema"));
  EXPECT_TRUE(guitest::Controllo<QProgressBar>(page, "prgColonne")->isVisibleTo(page.get()));
  EXPECT_EQ(Griglia()->ListCount(), 0);
  guitest::SaveArtifact(page.get(), "systems", "large_system_being_read.png");
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
    ASSERT_EQ(dialoghi.shown.size(), 1);
    EXPECT_EQ(dialoghi.shown[0].message, "Colonne in lettura");
  }
  ScegliEstrazione(2024, 3);

  ASSERT_TRUE(Lette());
  ASSERT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
  EXPECT_FALSE(guitest::Controllo<QLabel>(page, "lblColonne")->isVisibleTo(page.get()));
  ASSERT_EQ(Griglia()->ListCount(), static_cast<qint64>(grande.size()));
  // They are scored on a worker too: meanwhile nothing of another draw is
  // shown as their score.
  if (page->VerificaInCorso()) {
    EXPECT_EQ(page->RisultatoColonna(0), "");
    EXPECT_TRUE(Totali().isEmpty());
  }
  ASSERT_TRUE(guitest::WaitUntil([this] { return !page->VerificaInCorso(); }, 60000));
  // The right columns at the first, middle and last row, scored against the
  // draw chosen meanwhile (5 12 23 34 56 78, Jolly 90).
  const std::set<qint64> sei = {5, 12, 23, 34, 56, 78};
  for (const size_t r : {size_t{0}, grande.size() / 2, grande.size() - 1}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(RigaGriglia(Griglia(), static_cast<qint64>(r)), Riga(grande[r]));
    EXPECT_EQ(page->RisultatoColonna(static_cast<int>(r)), Atteso(grande[r], sei, 90));
  }
  QStringList attesi;
  for (const ClsColonna& c : grande) attesi << Atteso(c, sei, 90);
  EXPECT_EQ(Totali(), TotaliAttesi(attesi));
  guitest::SaveArtifact(page.get(), "systems", "large_system_read.png");
}

TEST_F(LargeSavedSystem, AnotherSelectionOrTheEndOfThePageStopsTheReading) {
  page->RefreshData(idGrande);
  ASSERT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::InLettura);
  // The small system chosen while the large one is read: its columns, and
  // nothing of the large one however late its reading would have ended.
  page->RefreshData(idPiccolo);
  EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
  QTest::qWait(300);
  ASSERT_EQ(Griglia()->ListCount(), 2);
  EXPECT_EQ(RigaGriglia(Griglia(), 1), Riga(piccolo[1]));
  EXPECT_FALSE(guitest::Controllo<QLabel>(page, "lblColonne")->isVisibleTo(page.get()));

  // The page closed while a reading goes on: it is stopped and waited for.
  page->RefreshData(idGrande);
  ASSERT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::InLettura);
  page.reset();
  SUCCEED();
}

// A large system chosen while another program holds the user database: the
// page finds out before the system shown goes, keeps it whole (its columns,
// their scores, the totals) and says why; once the file is free, the large
// system is read.
TEST_F(LargeSavedSystem, ALargeSystemChosenWhileTheFileIsHeldLeavesTheSystemShownWhole) {
  db_.SetBusyTimeout(userDB::kAttesaBreveMs);  // as the program's start opens it
  page->RefreshData(idPiccolo);
  ScegliEstrazione(2024, 1);  // 1 2 3 4 5 6, Jolly 7
  ListGrid* sistemi = guitest::Controllo<ListGrid>(page, "grdSistemi");
  const int rigaPiccolo = sistemi->ListIndex();
  const int rigaGrande = 1 - rigaPiccolo;
  ASSERT_EQ(page->RisultatoColonna(0), "6");
  const QStringList totali = Totali();
  ASSERT_FALSE(totali.isEmpty());
  {
    DbSQLite altro(db_.DatabaseFile);
    ASSERT_TRUE(altro.Connect());
    altro.SQLExecute("begin exclusive");
    ASSERT_FALSE(altro.Error);
    guitest::DialogCapture dialoghi;
    QElapsedTimer t;
    t.start();
    sistemi->SetListIndex(rigaGrande);
    EXPECT_LT(t.elapsed(), 2000) << "a short wait, far from SQLite's 10 s";
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema non mostrato");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(userDB::MotivoOccupato()));
    EXPECT_EQ(sistemi->ListIndex(), rigaPiccolo);
    EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
    EXPECT_EQ(page->Stato().Ridotte.size(), piccolo.size());
    EXPECT_EQ(RigaGriglia(Griglia(), 1), Riga(piccolo[1]));
    EXPECT_EQ(page->RisultatoColonna(0), "6");
    EXPECT_EQ(Totali(), totali);
    altro.SQLExecute("rollback");
  }
  sistemi->SetListIndex(rigaGrande);
  EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::InLettura);
  ASSERT_TRUE(Lette());
  EXPECT_EQ(Griglia()->ListCount(), static_cast<qint64>(grande.size()));
}

TEST_F(LargeSavedSystem, TheExportRunsOnAWorkerAndAStopLeavesNoFile) {
  page->RefreshData(idGrande);
  ASSERT_TRUE(Lette());
  const QString path = dir_.filePath("grande.csv");
  contSistemiSalvati::ScegliFileCsv() = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };

  // A file of that name already there: a stopped export leaves it as it was.
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("vecchio\n");
  }
  const QStringList prima = QDir(dir_.path()).entryList(QDir::Files);
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
    ASSERT_TRUE(page->Stato().esportazione);
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->isVisibleTo(page.get()));
    EXPECT_TRUE(guitest::Controllo<QProgressBar>(page, "prgEsporta")->isVisibleTo(page.get()));
    EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdFermaEsporta")->isVisibleTo(page.get()));
    guitest::Controllo<CustButton>(page, "cmdFermaEsporta")->Push();
    // The worker stops within a moment.
    EXPECT_TRUE(guitest::WaitUntil([this] { return !page->Stato().esportazione; }, 2000));
    ASSERT_EQ(dialoghi.shown.size(), 1);
    EXPECT_EQ(dialoghi.shown[0].message, "Esportazione fermata");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(path));
  }
  EXPECT_EQ(damagedfolders::Bytes(path), QByteArray("vecchio\n"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), prima);
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->isVisibleTo(page.get()));

  // Written to its end: every column in its place, nothing else left behind.
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
    ASSERT_TRUE(page->Stato().esportazione);
    guitest::SaveArtifact(page.get(), "systems", "large_system_export.png");
    // The page answers meanwhile.
    ScegliEstrazione(2024, 1);
    ASSERT_TRUE(guitest::WaitUntil([this] { return !page->Stato().esportazione; }, 60000));
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(";").toStdString();
  }
  const QList<QByteArray> righe = damagedfolders::Bytes(path).split('\n');
  ASSERT_EQ(righe.size(), static_cast<qsizetype>(grande.size()) + 1);
  EXPECT_TRUE(righe.last().isEmpty());
  for (const size_t r : {size_t{0}, grande.size() / 2, grande.size() - 1}) {
    const ClsColonna& c = grande[r];
    EXPECT_EQ(righe[static_cast<qsizetype>(r)],
              QString("%1;%2;%3;%4;%5;%6").arg(c.Num1).arg(c.Num2).arg(c.Num3).arg(c.Num4).arg(c.Num5).arg(c.Num6).toUtf8())
        << r;
  }
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), prima);
}

// What the export says when it does not write its file: a file that had the
// name is said to be as it was only when there was one (and it is), and a
// disk that fills up is said to be perhaps full, in the PDF's words, with the
// system's own reason as the detail (never "Errore sconosciuto").
// A user database without the index of the columns by system: finding even
// a system's first column reads every row of the file, which is the worker's
// to do, not the window's. The selection shows the same columns, in their
// order, as with the index.
TEST_F(LargeSavedSystem, WithoutTheIndexTheSelectionLeavesTheReadingToTheWorker) {
  Exec("drop index IX_SS02_ID_SS01");
  Log::Capture debug;
  page->RefreshData(idGrande);
  EXPECT_TRUE(debug.AnyStartsWith(QStringLiteral("userDB.LeggiColonneSubito - sistema %1: ").arg(idGrande)))
      << debug.Lines().join(" | ").toStdString();
  ASSERT_TRUE(Lette());
  ASSERT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
  ASSERT_EQ(Griglia()->ListCount(), static_cast<qint64>(grande.size()));
  for (const size_t r : {size_t{0}, grande.size() / 2, grande.size() - 1})
    EXPECT_EQ(RigaGriglia(Griglia(), static_cast<qint64>(r)), Riga(grande[r])) << r;
  // The small one too, whichever way it is read.
  guitest::Controllo<ListGrid>(page, "grdSistemi")->SetListIndex(
      guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(0).Field("SS01_ID").IntegerValue() == idPiccolo ? 0 : 1);
  ASSERT_TRUE(Lette());
  ASSERT_EQ(Griglia()->ListCount(), static_cast<qint64>(piccolo.size()));
  EXPECT_EQ(RigaGriglia(Griglia(), 1), Riga(piccolo[1]));
}

TEST_F(LargeSavedSystem, TheExportsMessagesSpeakOfAnOlderFileOnlyWhenThereWasOne) {
  page->RefreshData(idGrande);
  ASSERT_TRUE(Lette());
  testsupport::DiscoPiccolo disco(8);
  const struct {
    const char* cosa;
    bool pieno;    // written on a small disk left nearly full, else stopped
    bool vecchio;  // a file of that name there before
  } casi[] = {{"stopped, no file before", false, false},
              {"stopped, a file before", false, true},
              {"a full disk, no file before", true, false},
              {"a full disk, a file before", true, true}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cosa);
    if (c.pieno && !disco.Montato()) {
      std::printf("skipped (%s): %s\n", c.cosa, qPrintable(disco.Perche()));
      continue;
    }
    const QString cartella = c.pieno ? disco.Cartella() : dir_.path() + "/";
    const QString path = cartella + "esportato.csv";
    QFile::remove(path);
    if (c.vecchio) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("vecchio\n");
    }
    if (c.pieno) ASSERT_TRUE(disco.LasciaLiberi(512 * 1024));
    contSistemiSalvati::ScegliFileCsv() = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
    if (!c.pieno) guitest::Controllo<CustButton>(page, "cmdFermaEsporta")->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !page->Stato().esportazione; }, 60000));
    ASSERT_EQ(dialoghi.shown.size(), 1);
    const QString& spiegazione = dialoghi.shown[0].explanation;
    EXPECT_EQ(dialoghi.shown[0].message, c.pieno ? "Esportazione non riuscita" : "Esportazione fermata");
    EXPECT_EQ(spiegazione.contains("c'era già"), c.vecchio) << spiegazione.toStdString();
    if (c.pieno) {
      EXPECT_TRUE(spiegazione.startsWith("Il file " + path + " non è stato scritto: forse il disco è pieno."))
          << spiegazione.toStdString();
      EXPECT_FALSE(spiegazione.contains("sconosciuto")) << spiegazione.toStdString();
      if (QString::fromUtf8(c.cosa) == "a full disk, a file before")
        guitest::SaveArtifact(page.get(), "systems", "export_full_disk.png");
    }
    EXPECT_EQ(QFile::exists(path), c.vecchio);
    if (c.vecchio) EXPECT_EQ(damagedfolders::Bytes(path), QByteArray("vecchio\n"));
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files).filter(".csv").size(), c.vecchio ? 1 : 0) << "nothing left behind";
    if (c.pieno) QFile::remove(disco.Cartella() + "riempimento.bin");
  }
}

TEST(CsvWriting, AStoppedOrFailedWriteLeavesNothingOfItsFile) {
  QTemporaryDir dir;
  auto blocco = ColonneCompatte::Condividi(testsupport::Integrale(12));
  const QString path = dir.filePath("sistema.csv");
  // Stopped before it starts.
  std::atomic<bool> ferma{true};
  const verifica::EsitoCsv fermata = verifica::ScriviCsv(*blocco, path, nullptr, &ferma);
  EXPECT_FALSE(fermata.ok);
  EXPECT_TRUE(fermata.fermata);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // A folder that does not exist: failed, with the file's error.
  const verifica::EsitoCsv fallita = verifica::ScriviCsv(*blocco, dir.filePath("manca/sistema.csv"));
  EXPECT_FALSE(fallita.ok);
  EXPECT_FALSE(fallita.fermata);
  EXPECT_NE(fallita.errore, QFileDevice::NoError);
  // Whole.
  std::atomic<qint64> scritte{0};
  ASSERT_TRUE(verifica::ScriviCsv(*blocco, path, &scritte).ok);
  EXPECT_EQ(scritte.load(), blocco->Count());
  EXPECT_EQ(damagedfolders::Bytes(path), verifica::TestoCsv(testsupport::Integrale(12)));
}

// Columns that cannot be read: the page says why, shows neither columns nor
// totals, and every command that needs them says why it cannot run.
struct CasoIlleggibile {
  const char* nome;
  bool grande;  // read on a worker
  std::function<void(LargeSavedSystem&, DbSQLite&, qint64 id)> guasta;
  const char* detto;
};

class UnreadableColumns : public LargeSavedSystem, public ::testing::WithParamInterface<int> {
 public:
  static const std::vector<CasoIlleggibile>& Casi() {
    static const std::vector<CasoIlleggibile> casi = {
        {"ColonnaMancante", false,
         [](LargeSavedSystem&, DbSQLite& db, qint64) {
           db.SQLExecute("alter table SS02_COLONNE drop column SS02_NUM6");
           ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
         },
         "SS02_NUM6"},
        {"PaginaDanneggiata", true,
         [](LargeSavedSystem&, DbSQLite& db, qint64) {
           auto rs = db.SQLSelect("pragma page_count");
           ASSERT_TRUE(rs.has_value());
           const qint64 pagine = rs->Field(0, 0).IntegerValue();
           auto ps = db.SQLSelect("pragma page_size");
           const int dimensione = static_cast<int>(ps->Field(0, 0).IntegerValue());
           const QString file = db.DatabaseFile;
           db.Close();
           damagedfolders::OverwritePage(file, pagine * 3 / 4, '\x5A', dimensione);
           ASSERT_TRUE(db.Connect());
         },
         "danneggiato"},
        {"DannoTrovatoAllAvvio", true, [](LargeSavedSystem&, DbSQLite&, qint64) { userDB::SegnaDanneggiato(true); },
         "danneggiato"},
        // Every column of the system gone (a table of columns made again,
        // empty): its row still counts them.
        {"ColonneAssenti", false,
         [](LargeSavedSystem&, DbSQLite& db, qint64 id) {
           db.SQLExecute("delete from SS02_COLONNE where SS02_ID_SS01 = ?", {id});
           ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
         },
         "mancano"},
        {"ColonneAssentiGrande", true,
         [](LargeSavedSystem&, DbSQLite& db, qint64 id) {
           db.SQLExecute("delete from SS02_COLONNE where SS02_ID_SS01 = ?", {id});
           ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
         },
         "mancano"},
    };
    return casi;
  }
};

TEST_P(UnreadableColumns, AreNeverShownAsAResult) {
  const CasoIlleggibile& caso = Casi()[static_cast<size_t>(GetParam())];
  const qint64 id = caso.grande ? idGrande : idPiccolo;
  caso.guasta(*this, db_, id);
  if (HasFatalFailure()) return;

  ScegliEstrazione(2024, 3);
  page->RefreshData(id);
  ASSERT_TRUE(Lette());
  EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Illeggibili);
  QLabel* avviso = guitest::Controllo<QLabel>(page, "lblColonne");
  EXPECT_TRUE(avviso->isVisibleTo(page.get()));
  EXPECT_TRUE(avviso->text().contains(caso.detto)) << avviso->text().toStdString();
  EXPECT_EQ(Griglia()->ListCount(), 0);
  EXPECT_TRUE(Totali().isEmpty()) << Totali().join(' ').toStdString();
  guitest::SaveArtifact(page.get(), "systems", QString("unreadable_columns_%1.png").arg(caso.nome));

  bool chiesto = false;
  contSistemiSalvati::ScegliFileCsv() = [&](QWidget*, const QString&, const QString&, const QString&) {
    chiesto = true;
    return dir_.filePath("x.csv");
  };
  mStampa::VirtualRidotte() = ColonneCompatte::Condividi({ClsColonna{}});
  for (const char* comando : {"cmdVerificaSistema", "cmdEsportaCSV", "cmdStampaSistema", "cmdGiocaOnline"}) {
    SCOPED_TRACE(comando);
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, comando)->Push();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(";").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Colonne non leggibili");
    EXPECT_EQ(dialoghi.shown[0].explanation, avviso->text());
  }
  EXPECT_FALSE(chiesto);
  EXPECT_EQ(mStampa::VirtualRidotte().size(), 1u);
  EXPECT_TRUE(Totali().isEmpty());
  userDB::SegnaDanneggiato(false);
}

INSTANTIATE_TEST_SUITE_P(Casi, UnreadableColumns, ::testing::Range(0, 5), [](const auto& info) {
  return std::string(UnreadableColumns::Casi()[static_cast<size_t>(info.param)].nome);
});

}  // namespace
