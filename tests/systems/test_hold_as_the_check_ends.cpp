// Another program holds the user database while SQLite's check of it runs
// (a file of more than 8 MB, opened only after the check, off the window's
// thread): the check, and the opening after it, find the file held.
//  - The commands given during the check (a new algorithm, whose name is
//    still to be asked, and a system's save) keep waiting through the hold,
//    each saying so, and run once the other program lets go: the name is
//    asked then, both are written, nothing is refused. "Esegui" of "Applica
//    algoritmo", which has no algorithm to offer yet, says so.
//  - A close while they wait names them, the name still to be given
//    included; "Sì", then the save fails on a full disk: the close is given
//    up, the window stays open and says so, the system is still in the
//    builder, and once there is room it is saved. So too when the new
//    algorithm is refused once the file opens (its rules cannot be read).
// The check is held back by the test (avvio::FileUtente::TrattieniAperture)
// until the commands that are to wait for it are given, whatever the
// machine's load: each case gives them while the check is under way, then
// lets it go and waits for the hold it meets.
// Each case starts the program in a process of its own (it starts once).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "AltroProgramma.h"
#include "BuilderSupport.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "DiscoPiccolo.h"
#include "FileUtente.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Log.h"
#include "SistemaIntegraleSql.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

using testsupport::AltroProgramma;

const QString kTenuto = "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un "
                        "altro programma.";

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

// The program on a data folder of its own, a system of `numeri` ready on the
// builder; then its user database becomes one of more than 8 MB, which
// another program holds (`altro`), and the opening, as the start does it,
// is left for after SQLite's check of the file, held back until the case
// lets it go (SiaFinitoIlControllo); `prima`, when given, is run on the file
// before the other program takes it. Returns the file.
QString AvviaConLaPresa(const QString& appData, const std::vector<qint64>& numeri,
                        std::unique_ptr<AltroProgramma>& altro, const QString& prima = QString()) {
  const QString folder = damagedfolders::FirstStart(appData);
  guitest::StartProgramIn(appData);
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri(numeri);
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  EXPECT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 120000));
  EXPECT_TRUE(p->SistemaDisponibile());
  const QString file = folder + "UserData.s3db";
  userDB::uDB()->Close();
  QString errore;
  EXPECT_GT(testsupport::SalvaIntegraleConSql(file, 26, "Integrale di 26 numeri", &errore), 0) << errore.toStdString();
  EXPECT_GT(QFile(file).size(), 8LL << 20);
  if (!prima.isEmpty()) {
    DbSQLite db(file);
    EXPECT_TRUE(db.Connect());
    db.SQLExecute(prima);
    EXPECT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }
  altro = std::make_unique<AltroProgramma>(file, QStringLiteral("begin exclusive"));
  avvio::FileUtente::TrattieniAperture(true);
  guitest::DialogCapture nessuno;
  w->OpenUserDatabase(folder);
  EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
  EXPECT_TRUE(userDB::InControllo());
  return file;
}

// "Nuovo algoritmo", the name given as `nome` whenever it is asked; the
// answer says whether it was asked and whether the file was open then.
struct NuovoAlgoritmo {
  explicit NuovoAlgoritmo(const QString& nome)
      : risposta([this, nome](wNomeAlgoritmo& d) {
          apertoAllaDomanda = !userDB::InAttesa();
          d.txtNome->setText(nome);
          d.cmdSalva->Push();
        }) {}
  bool apertoAllaDomanda = false;
  guitest::NamingAnswer<wNomeAlgoritmo> risposta;
};

// Every message and question from now on, kept in `detti`; each question
// answered "Sì". Returns the handler it replaces.
mFunz::DialogHandler AccettaTutto(QList<guitest::ShownDialog>& detti) {
  mFunz::DialogHandler gestore;
  gestore.showDialog = [&detti](const QString& t, const QString& m, const QString& e, bool q) {
    detti.append({t, m, e, q, true});
  };
  gestore.askYesNo = [&detti](const QString& t, const QString& m, const QString& e) {
    detti.append({t, m, e, true, true});
    return true;
  };
  gestore.closeDialog = [](const QString&) {};
  return mFunz::SetDialogHandler(std::move(gestore));
}

bool Detto(const QList<guitest::ShownDialog>& detti, const QString& messaggio) {
  return std::any_of(detti.cbegin(), detti.cend(), [&](const guitest::ShownDialog& d) { return d.message == messaggio; });
}

// The window says, beside its tabs, that its close was given up.
void DettaLaChiusuraAnnullata(wMain* w) {
  auto* detto = w->findChild<QLabel*>("lblChiusura");
  ASSERT_NE(detto, nullptr);
  EXPECT_TRUE(detto->isVisible());
  EXPECT_TRUE(detto->text().startsWith("Il programma non si è chiuso: un salvataggio in attesa non è riuscito."))
      << detto->text().toStdString();
}

using testsupport::SalvaSistema;
using testsupport::StatoRisultato;

// The check let go; until it has found the file held and the opening waits
// for the other program.
bool SiaFinitoIlControllo() {
  avvio::FileUtente::TrattieniAperture(false);
  return guitest::WaitUntil([] { return userDB::InAttesa() && !userDB::InControllo(); }, 60000);
}

TEST(HoldAsTheCheckEnds, TheCommandsThatWaitedRunOnceLetGo) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("HoldAsTheCheckEndsChild.DISABLED_ComandiInAttesa", &output))
      << output.toStdString();
}

TEST(HoldAsTheCheckEndsChild, DISABLED_ComandiInAttesa) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  std::unique_ptr<AltroProgramma> altro;
  const QString file = AvviaConLaPresa(dir.filePath("data/"), {3, 8, 15, 22, 41, 57, 70}, altro);
  wMain* w = wMain::Instance();
  guitest::DialogCapture dialoghi;

  // During the check: a new algorithm waits, its page says so; the save
  // waits, the builder says so and its "Ferma" is off (nothing runs that it
  // could stop).
  NuovoAlgoritmo nuovo(QStringLiteral("Dopo la presa"));
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  EXPECT_FALSE(nuovo.risposta.opened) << "the name is asked once the file is open";
  EXPECT_TRUE(guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi")
                  ->Avviso()
                  .endsWith(" In attesa: un nuovo algoritmo. Allora il programma chiederà il nome del nuovo algoritmo."))
      << guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi")->Avviso().toStdString();
  guitest::SaveArtifact(w, "systems", "hold_as_the_check_ends_algorithms.png");
  // "Esegui" of "Applica algoritmo" has nothing to run yet: it says why.
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdEseguiAlgoritmo")->Push();
  ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_EQ(dialoghi.shown[0].message, "Algoritmi non ancora letti");
  EXPECT_TRUE(dialoghi.shown[0].explanation.contains("gli algoritmi compaiono appena finisce"))
      << dialoghi.shown[0].explanation.toStdString();
  SalvaSistema(w, QStringLiteral("Dopo la presa"));
  EXPECT_EQ(StatoRisultato(w),
            "Il sistema \"Dopo la presa\" sarà salvato appena finisce il controllo del file dei sistemi salvati, degli "
            "algoritmi e delle impostazioni di stampa.");
  EXPECT_FALSE(guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdFerma")->isEnabled());
  guitest::SaveArtifact(w, "systems", "hold_as_the_check_ends_builder.png");

  // The check ends on the held file: said once, and the commands wait on,
  // a few looks at the file later too.
  ASSERT_TRUE(SiaFinitoIlControllo()) << log.Lines().join('\n').toStdString();
  ASSERT_TRUE(guitest::WaitUntil([&] { return dialoghi.shown.size() == 2; }, 10000))
      << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_EQ(dialoghi.shown[1].message, kTenuto);
  guitest::WaitUntil([] { return false; }, 2500);
  EXPECT_FALSE(nuovo.risposta.opened);
  EXPECT_EQ(dialoghi.shown.size(), 2) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_TRUE(StatoRisultato(w).startsWith("Il sistema \"Dopo la presa\" sarà salvato appena"));

  // Let go: the file opens, the hold's message closes, the name is asked,
  // and both are written, in their order; nothing is refused.
  altro.reset();
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        return !userDB::InAttesa() && nuovo.risposta.opened && !w->cntCreaSist()->SalvataggioInCorso() &&
               StatoRisultato(w).isEmpty();
      },
      60000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(nuovo.apertoAllaDomanda);
  ASSERT_TRUE(guitest::WaitUntil([&] { return dialoghi.closed.contains(kTenuto); }, 10000));
  EXPECT_EQ(dialoghi.shown.size(), 2) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Dopo la presa'"), 1);
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE where SS02_ID_SS01 = (select SS01_ID from SS01_SISTEMI "
                         "where SS01_NOME = 'Dopo la presa')"),
            7);
  guitest::SaveArtifact(w, "systems", "hold_as_the_check_ends_after.png");
}

TEST(HoldAsTheCheckEnds, AFailedSaveBehindYesKeepsTheWindowOpen) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("HoldAsTheCheckEndsChild.DISABLED_DiscoPieno", &output))
      << output.toStdString();
}

TEST(HoldAsTheCheckEndsChild, DISABLED_DiscoPieno) {
  testsupport::DiscoPiccolo disco(40);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  Log::Capture log;
  std::unique_ptr<AltroProgramma> altro;
  // An integral system of 22 numbers: 74,613 columns, some megabytes.
  std::vector<qint64> numeri;
  for (qint64 n = 1; n <= 22; ++n) numeri.push_back(n * 4);
  const QString file = AvviaConLaPresa(disco.Cartella() + "data/", numeri, altro);
  QPointer<wMain> w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  const QString titolo = w->windowTitle();

  NuovoAlgoritmo nuovo(QStringLiteral("Alla chiusura"));
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  SalvaSistema(w, QStringLiteral("Grande"));
  ASSERT_TRUE(SiaFinitoIlControllo()) << log.Lines().join('\n').toStdString();
  ASSERT_TRUE(disco.LasciaLiberi(1024 * 1024));

  QList<guitest::ShownDialog> detti;
  const mFunz::DialogHandler prima = AccettaTutto(detti);

  // The close names what waits, and what "Sì" asks first.
  w->close();
  ASSERT_EQ(detti.size(), 1) << "the question";
  EXPECT_EQ(detti[0].message, "In attesa di salvataggio: un nuovo algoritmo e il sistema \"Grande\".");
  EXPECT_TRUE(detti[0].explanation.contains(
      "«Sì»: il programma chiede il nome del nuovo algoritmo, salva e poi si chiude da solo"))
      << detti[0].explanation.toStdString();
  ASSERT_TRUE(!w.isNull() && w->isVisible());
  EXPECT_TRUE(w->windowTitle().endsWith(" - si chiude appena ha salvato"));

  // Let go: the name is asked, the algorithm written, the system's save
  // fails on the full disk. The close is given up: the window stays, says
  // so, and the system is still the builder's.
  altro.reset();
  ASSERT_TRUE(guitest::WaitUntil([&] { return Detto(detti, "Sistema non salvato") && !p->SalvataggioInCorso(); },
                                  120000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(nuovo.risposta.opened);
  guitest::WaitUntil([] { return false; }, 1500);
  ASSERT_TRUE(!w.isNull() && w->isVisible()) << log.Lines().join('\n').toStdString();
  EXPECT_EQ(w->windowTitle(), titolo);
  DettaLaChiusuraAnnullata(w);
  EXPECT_TRUE(log.Contains("wMain - chiusura annullata: un salvataggio in attesa non è riuscito"));
  bool pieno = false;
  for (const guitest::ShownDialog& d : detti)
    if (d.message == "Sistema non salvato") pieno = d.explanation.contains("pieno");
  EXPECT_TRUE(pieno) << "the message says why";
  guitest::SaveArtifact(w, "systems", "failed_save_behind_yes.png");
  EXPECT_TRUE(p->SistemaDisponibile()) << "nothing lost";
  EXPECT_EQ(Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Grande'"), 0);
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Alla chiusura'"), 1);
  EXPECT_FALSE(QFile(file + "-journal").size() > 0);

  // Room again: the same system is saved, and the window closes without a
  // question (nothing waits).
  ASSERT_TRUE(QFile::remove(disco.Cartella() + "riempimento.bin"));
  mFunz::SetDialogHandler(prima);
  SalvaSistema(w, QStringLiteral("Grande"));
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->SalvataggioInCorso(); }, 120000));
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE where SS02_ID_SS01 = (select SS01_ID from SS01_SISTEMI "
                         "where SS01_NOME = 'Grande')"),
            74613);
  guitest::DialogCapture nessuno;
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 10000));
  EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
}

TEST(HoldAsTheCheckEnds, ARefusedNewAlgorithmBehindYesKeepsTheWindowOpen) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("HoldAsTheCheckEndsChild.DISABLED_AlgoritmoRifiutato", &output))
      << output.toStdString();
}

TEST(HoldAsTheCheckEndsChild, DISABLED_AlgoritmoRifiutato) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  std::unique_ptr<AltroProgramma> altro;
  const QString file = AvviaConLaPresa(dir.filePath("data/"), {3, 8, 15, 22, 41, 57, 70}, altro,
                                       QStringLiteral("alter table AL02_REGOLE drop column AL02_DAL"));
  QPointer<wMain> w = wMain::Instance();
  const QString titolo = w->windowTitle();

  NuovoAlgoritmo nuovo(QStringLiteral("Mai creato"));
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  ASSERT_TRUE(SiaFinitoIlControllo()) << log.Lines().join('\n').toStdString();

  QList<guitest::ShownDialog> detti;
  const mFunz::DialogHandler prima = AccettaTutto(detti);

  w->close();
  ASSERT_EQ(detti.size(), 1) << "the question";
  EXPECT_EQ(detti[0].message, "In attesa di salvataggio: un nuovo algoritmo.");
  ASSERT_TRUE(!w.isNull() && w->isVisible());

  // Let go: the file opens, its rules cannot be read, the new algorithm is
  // refused before its name is asked. The close is given up and said.
  altro.reset();
  ASSERT_TRUE(guitest::WaitUntil([&] { return Detto(detti, "Algoritmo non salvato"); }, 60000))
      << log.Lines().join('\n').toStdString();
  guitest::WaitUntil([] { return false; }, 1500);
  EXPECT_FALSE(nuovo.risposta.opened);
  ASSERT_TRUE(!w.isNull() && w->isVisible()) << log.Lines().join('\n').toStdString();
  EXPECT_EQ(w->windowTitle(), titolo);
  DettaLaChiusuraAnnullata(w);
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Mai creato'"), 0);

  // Closed again, nothing waits: it closes without a question.
  mFunz::SetDialogHandler(prima);
  guitest::DialogCapture nessuno;
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 10000));
  EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
}

}  // namespace
