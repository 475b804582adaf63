// The player's writes while another program reads the user database in a
// transaction begun while the program runs (SQLite's shell: "begin; select
// count(*) from sqlite_master;"), with a third program reading the file in a
// loop, each reading waiting for no lock. A write begun beside that reading
// would wait to end, and while it waited the third program's readings would
// be refused. So the write looks at the file first: it waits for the
// release, its page says so, nothing of the file changes meanwhile and no
// reading of the third program is refused; once the other program lets go,
// it is written (a name it asks for is asked then, answered with keys).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "AltroProgramma.h"
#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "DialogAnswer.h"
#include "DiscoPiccolo.h"
#include "FileUtente.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "MessaggiAperti.h"
#include "Log.h"
#include "SavedSystemSupport.h"
#include "TerzoLettore.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

using testsupport::AltroProgramma;
using testsupport::Fotografa;
using testsupport::TerzoLettore;

// A name prompt answered as a player does: the name typed over the one
// proposed, then Enter.
template <class D>
std::unique_ptr<guitest::NamingAnswer<D>> NomeConITasti(const QString& nome, bool* aperto = nullptr,
                                                        std::function<void()> prima = {}) {
  return std::make_unique<guitest::NamingAnswer<D>>([nome, aperto, prima](D& d) {
    if (aperto) *aperto = true;
    if (prima) prima();
    d.txtNome->setFocus();
    d.txtNome->selectAll();
    QTest::keyClicks(d.txtNome, nome);
    QTest::keyClick(d.txtNome, Qt::Key_Return);
  });
}

// Waits for `quante` more of the watch's looks at the held file (once a
// second each): that long, nothing was written.
bool SguardiAlFileTenuto(int quante) {
  const quint64 prima = avvio::FileUtente::SguardiRisposti();
  return guitest::WaitUntil([&] { return avvio::FileUtente::SguardiRisposti() >= prima + quante; }, 60000);
}

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

class WritesWhileHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    w = guitest::StartProgram().isEmpty() ? nullptr : wMain::Instance();
    ASSERT_NE(w, nullptr);
    file = userDB::uDB()->DatabaseFile;
    DbSQLite& db = *userDB::uDB();
    db.SQLExecute("delete from SS02_COLONNE; delete from SS01_SISTEMI; delete from AL02_REGOLE;"
                  " delete from AL01_ALGORITMI;");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    testsupport::SalvaSistemaDiProva("Alfa", {1, 2, 3, 4, 5, 6, 7},
                                     {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}},
                                     QDate(2024, 5, 1));
    ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Ritardatari", QDate(2024, 3, 5), {{1, 10}, {1, 20}}), 0);
    w->cntSistSalvati()->RefreshData(0);
    w->cntAlgoritmi()->RefreshData();
  }

  // The builder holds a system of its own run, to be saved.
  void SistemaElaborato() {
    w->cmdCreaSistema_Action();
    contCreaSistema* b = w->cntCreaSist();
    if (b->SistemaDisponibile()) return;
    guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
    b->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
    guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
    ASSERT_TRUE(guitest::WaitUntil([b] { return !b->ElaborazioneInCorso(); }, 60000));
    ASSERT_TRUE(b->SistemaDisponibile());
  }

  ListGrid* Algoritmi() const { return guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi"); }
  ListGrid* Sistemi() const { return guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi"); }

  wMain* w = nullptr;
  QString file;
};

// "Nuovo algoritmo", "Salva sistema" and the print settings' "Salva" under a
// reading of another program's begun while the program runs.
TEST_F(WritesWhileHeld, AWriteUnderAnotherProgramsReadingWaitsForItsEndAndKeepsNoOneFromReading) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;  // before the hold
    std::function<void()> premi;    // the command, as the player gives it while the file is held
    std::function<QString()> detto;  // what the page says meanwhile
    QString attesa;                   // ... which holds this
    std::function<bool()> scritto;  // written, read back from the file and the page
  };
  bool promptAperto = false, rilasciato = false, apertoDuranteLaPresa = false;
  std::unique_ptr<guitest::NamingAnswer<wNomeAlgoritmo>> nomeAlgoritmo;
  std::unique_ptr<guitest::NamingAnswer<wNomeSistema>> nomeSistema;
  auto* zoom = guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX");
  auto* riga = guitest::Controllo<QLabel>(w->cntImpStampa(), "lblLog");
  const Caso casi[] = {
      {"Nuovo algoritmo", [this] { w->cmdAlgoritmi_Action(); },
       [&, this] {
         // The name is asked once the file is free, not before.
         nomeAlgoritmo = NomeConITasti<wNomeAlgoritmo>(QStringLiteral("Dopo la lettura"), &promptAperto,
                                                       [&] { apertoDuranteLaPresa = !rilasciato; });
         guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
       },
       [this] { return Algoritmi()->Avviso(); },
       "In attesa: un nuovo algoritmo. Allora il programma chiederà il nome del nuovo algoritmo.",
       [this] {
         return Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Dopo la lettura'") == 1 &&
                Algoritmi()->ListCount() == 2 && Algoritmi()->Avviso().isEmpty();
       }},
      {"Salva sistema", [this] { SistemaElaborato(); },
       [&, this] {
         // The builder asks the name first, then waits to write.
         nomeSistema = NomeConITasti<wNomeSistema>(QStringLiteral("Dopo la lettura"), &promptAperto);
         guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
         EXPECT_TRUE(guitest::WaitUntil([&] { return promptAperto; }, 30000));
         EXPECT_FALSE(w->cntCreaSist()->SalvataggioInCorso()) << "nothing is begun while the file is held";
       },
       [this] { return guitest::Controllo<QLabel>(w->cntCreaSist(), "lblStatoRisultato")->text(); },
       "Il sistema \"Dopo la lettura\" sarà salvato appena il " + userDB::NomeFile() + " è disponibile.",
       [this] {
         return !w->cntCreaSist()->SalvataggioInCorso() &&
                Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Dopo la lettura'") == 1 &&
                Sistemi()->ListCount() == 2;
       }},
      {"Salva impostazioni di stampa",
       [this, zoom] {
         w->cmdTestStampa_Action();
         zoom->setFocus();
         zoom->selectAll();
         QTest::keyClicks(zoom, QStringLiteral("1,25"));
       },
       [this] { guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push(); },
       [riga] { return riga->text(); },
       "Le impostazioni di stampa saranno salvate appena il " + userDB::NomeFile() + " è disponibile.",
       [this, riga] {
         return Numero(file, "select count(*) from IM01_IMP_STAMPANTE where IM01_ID = 1 and IM01_ZOOMX = 1.25") == 1 &&
                riga->text().endsWith(" - Impostazioni salvate correttamente.");
       }},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    promptAperto = rilasciato = apertoDuranteLaPresa = false;
    c.prepara();
    QApplication::processEvents();
    Log::Capture debug;
    guitest::DialogCapture dialoghi;
    auto altro = std::make_unique<AltroProgramma>(file, QStringLiteral("begin"));
    const testsupport::FileSulDisco prima = Fotografa(file);
    TerzoLettore lettore(file);
    c.premi();
    // The page says it waits; then a few of the watch's looks at the held file.
    EXPECT_TRUE(guitest::WaitUntil([&] { return c.detto().contains(c.attesa); }, 30000)) << c.detto().toStdString();
    ASSERT_TRUE(SguardiAlFileTenuto(2));
    guitest::SaveArtifact(w, "systems", QStringLiteral("write_waits_for_a_reading_%1.png").arg(QString::fromLatin1(c.nome).replace(u' ', u'_')));
    EXPECT_EQ(Fotografa(file), prima) << "nothing written while the other program reads";
    EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
    const TerzoLettore::Conto conto = lettore.Ferma();
    EXPECT_GT(conto.letture, 100) << "the third program read all along";
    EXPECT_EQ(conto.rifiutate, 0) << "none of its readings refused while the write waits";
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
    if (QString::fromLatin1(c.nome) == "Nuovo algoritmo") EXPECT_FALSE(promptAperto) << "no name asked yet";

    rilasciato = true;
    altro.reset();
    ASSERT_TRUE(guitest::WaitUntil(c.scritto, 30000)) << c.detto().toStdString();
    EXPECT_FALSE(apertoDuranteLaPresa);
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_FALSE(c.detto().contains(c.attesa)) << "the page no longer says it waits";
    EXPECT_FALSE(debug.Lines().join("\n").contains("database is locked")) << debug.Lines().join("\n").toStdString();
    EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0);
    guitest::SaveArtifact(w, "systems", QStringLiteral("write_done_after_the_reading_%1.png").arg(QString::fromLatin1(c.nome).replace(u' ', u'_')));
  }
  w->cmdStorico_Action();
}

// Another program takes the file while the name is asked (after the
// command looked at it): the write does not wait inside SQLite beside that
// reading, nor fail; it goes back to waiting for the release, the page says
// so, and it is written once the other program lets go.
TEST_F(WritesWhileHeld, AHoldTakenWhileTheNameIsAskedSendsTheWriteBackToWaiting) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::function<void(std::function<void()>)> premi;  // the command; the hold is taken at its prompt
    std::function<QString()> detto;
    QString attesa;
    std::function<bool()> scritto;
  };
  std::unique_ptr<guitest::NamingAnswer<wNomeAlgoritmo>> nomeAlgoritmo;
  std::unique_ptr<guitest::NamingAnswer<wNomeSistema>> nomeSistema;
  const Caso casi[] = {
      {"Nuovo algoritmo", [this] { w->cmdAlgoritmi_Action(); },
       [&, this](std::function<void()> prendi) {
         nomeAlgoritmo = NomeConITasti<wNomeAlgoritmo>(QStringLiteral("Preso al nome"), nullptr, prendi);
         guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
         // (Given while the program's own work on the file ends, it runs
         // from the queue of commands, a moment later.)
         EXPECT_TRUE(guitest::WaitUntil([&] { return nomeAlgoritmo->opened; }, 30000));
       },
       [this] { return Algoritmi()->Avviso(); }, "In attesa: il nuovo algoritmo \"Preso al nome\".",
       [this] {
         return Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Preso al nome'") == 1 &&
                Algoritmi()->ListCount() == 2;
       }},
      {"Salva sistema", [this] { SistemaElaborato(); },
       [&, this](std::function<void()> prendi) {
         nomeSistema = NomeConITasti<wNomeSistema>(QStringLiteral("Preso al nome"), nullptr, prendi);
         guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
         EXPECT_TRUE(guitest::WaitUntil([&] { return nomeSistema->opened; }, 30000));
       },
       [this] { return guitest::Controllo<QLabel>(w->cntCreaSist(), "lblStatoRisultato")->text(); },
       "Il sistema \"Preso al nome\" sarà salvato appena il " + userDB::NomeFile() + " è disponibile.",
       [this] {
         return !w->cntCreaSist()->SalvataggioInCorso() &&
                Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Preso al nome'") == 1 &&
                Sistemi()->ListCount() == 2;
       }},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    QApplication::processEvents();
    guitest::DialogCapture dialoghi;
    std::unique_ptr<AltroProgramma> altro;
    testsupport::FileSulDisco prima;
    c.premi([&] {
      altro = std::make_unique<AltroProgramma>(file, QStringLiteral("begin"));
      prima = Fotografa(file);
    });
    ASSERT_TRUE(altro);
    ASSERT_TRUE(guitest::WaitUntil([&] { return c.detto().contains(c.attesa); }, 30000)) << c.detto().toStdString();
    // A few of the watch's looks at the held file.
    ASSERT_TRUE(SguardiAlFileTenuto(2));
    EXPECT_EQ(Fotografa(file), prima) << "nothing written while the other program reads";
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
    altro.reset();
    ASSERT_TRUE(guitest::WaitUntil(c.scritto, 30000)) << c.detto().toStdString();
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  w->cmdStorico_Action();
}

// "Salva sistema" and then "Rinomina sistema" on a system that is not the
// newest, given while another program reads the file: once it is free the
// system is saved and the rename's name asked and written, and the list then
// shows the renamed system chosen, the player's last command (not the
// newest, which the save has just added).
TEST_F(WritesWhileHeld, ARenameDoneAtTheReleaseLeavesTheRenamedSystemChosen) {
  ASSERT_NO_FATAL_FAILURE(SistemaElaborato());
  testsupport::SalvaSistemaDiProva("Beta", {1, 2, 3, 4, 5, 6, 8}, {ClsColonna{1, 1, 2, 3, 4, 5, 8}},
                                   QDate(2024, 6, 1));
  w->cmdSistemiSalvati_Action();
  w->cntSistSalvati()->RefreshData(0);
  ASSERT_TRUE(guitest::WaitUntil([this] { return Sistemi()->ListCount() == 2; }, 10000));
  ASSERT_EQ(Sistemi()->Cell(0, 2), "Beta") << "the newest first";
  Sistemi()->SetListIndex(1);
  ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
  const qint64 alfa = Sistemi()->RowTag(1).Field("SS01_ID").IntegerValue();
  guitest::DialogCapture dialoghi;
  auto altro = std::make_unique<AltroProgramma>(file, QStringLiteral("begin"));
  // The builder's save, named now, waits for the file.
  w->cmdCreaSistema_Action();
  auto nomeSalvato = NomeConITasti<wNomeSistema>(QStringLiteral("Delta"));
  guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return nomeSalvato->opened; }, 30000));
  // The rename of Alfa waits too; its name is asked once the file is free.
  w->cmdSistemiSalvati_Action();
  ASSERT_EQ(Sistemi()->RowTag(Sistemi()->ListIndex()).Field("SS01_ID").IntegerValue(), alfa);
  guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdRinominaSistema")->Push();
  const QString chiedera = QStringLiteral("Allora il programma chiederà il nuovo nome del sistema.");
  ASSERT_TRUE(guitest::WaitUntil([&] { return Sistemi()->Avviso().contains(chiedera); }, 30000))
      << Sistemi()->Avviso().toStdString();
  ASSERT_TRUE(SguardiAlFileTenuto(1));
  EXPECT_EQ(guitest::Visibile<wNomeSistema>(), nullptr) << "the name is asked once the file is free";
  altro.reset();
  // The save ends, choosing the system it added, while the player reads the
  // rename's prompt; then they type the name.
  wNomeSistema* prompt = nullptr;
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        prompt = guitest::Visibile<wNomeSistema>();
        return prompt && !w->cntCreaSist()->SalvataggioInCorso() && Sistemi()->ListCount() == 3;
      },
      60000));
  ASSERT_EQ(Sistemi()->Cell(Sistemi()->ListIndex(), 2), "Delta");
  prompt->txtNome->setFocus();
  prompt->txtNome->selectAll();
  QTest::keyClicks(prompt->txtNome, QStringLiteral("Gamma"));
  QTest::keyClick(prompt->txtNome, Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        return Numero(file, QStringLiteral("select count(*) from SS01_SISTEMI where SS01_ID = %1 and SS01_NOME = "
                                           "'Gamma'")
                                .arg(alfa)) == 1 &&
               Sistemi()->Avviso().isEmpty();
      },
      30000))
      << Sistemi()->Avviso().toStdString() << " | " << dialoghi.Messages().join(" | ").toStdString();
  ASSERT_GE(Sistemi()->ListIndex(), 0);
  EXPECT_EQ(Sistemi()->RowTag(Sistemi()->ListIndex()).Field("SS01_ID").IntegerValue(), alfa)
      << "chosen: " << Sistemi()->Cell(Sistemi()->ListIndex(), 2).toStdString();
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  guitest::SaveArtifact(w, "systems", "rename_done_at_the_release.png");
  w->cmdStorico_Action();
}

}  // namespace
