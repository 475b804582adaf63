// A user database holding a system of 5,245,786 columns (some 210 MB), whose
// opening follows SQLite's check of the file, off the window's thread: what
// the player does while the check runs.
//  - A system's save and a new algorithm given during the check wait for its
//    verdict and land after it, before any reading of the program's own
//    (never refused as "usato da un altro programma"); a print-settings save
//    given while the program reads that system's columns waits for the
//    reading and lands after it.
//  - The print-settings page shows the check's notice, its fields empty and
//    closed and its commands off, until the verdict; then the stored values.
//  - A close while a save waits asks first: the save done and then the close,
//    the save given up and the close at once, or given up later by closing
//    again; never dropped without a word. A signal asks nothing: the save is
//    given up, the check interrupted, and the debug log says so.
// Each case starts the program in a process of its own (the program starts
// once, and a close ends it); the large file is made once by the parent. The
// check is held back by the test (avvio::FileUtente::TrattieniAperture)
// until the case lets it give its verdict, whatever the machine's load.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <csignal>
#include <unistd.h>
#include <memory>
#include <ostream>
#include <vector>

#include "BuilderSupport.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "AppMain.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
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
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

const char* const kGrande = "QUINTORA_TEST_UTENTE_GRANDE";

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

// The large user database, made once in this process and named to the
// children (kGrande).
void PreparaFileGrande() {
  static QTemporaryDir dir;
  if (qEnvironmentVariableIsSet(kGrande)) return;
  const QString file = dir.filePath("UserData.s3db");
  ASSERT_TRUE(QFile::copy(testsupport::BinaryPath("share/quintora/IniFiles/UserData.s3db"), file));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  QString errore;
  ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 42, "Integrale di 42 numeri", &errore), 0) << errore.toStdString();
  qputenv(kGrande, QFile::encodeName(file));
}

// The program started on a data folder of its own, a system of seven numbers
// ready on the builder; then its user database becomes the large one, and
// the opening, as the start does it, waits for SQLite's check of it, held
// back until the case lets it go (Verdetto). Returns the file.
QString AvviaConIlControlloInCorso(const QString& appData) {
  const QString folder = damagedfolders::FirstStart(appData);
  guitest::StartProgramIn(appData);
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  EXPECT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 60000));
  EXPECT_TRUE(p->SistemaDisponibile());
  const QString file = folder + "UserData.s3db";
  userDB::uDB()->Close();
  QFile::remove(file);
  EXPECT_TRUE(QFile::copy(qEnvironmentVariable(kGrande), file));
  avvio::FileUtente::TrattieniAperture(true);
  guitest::DialogCapture nessuno;
  w->OpenUserDatabase(folder);
  EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
  EXPECT_TRUE(userDB::InControllo());
  return file;
}

// The check let go: it gives its verdict as soon as it has read the file.
void Verdetto() { avvio::FileUtente::TrattieniAperture(false); }

using testsupport::SalvaSistema;
using testsupport::StatoRisultato;

TEST(CommandsDuringTheCheck, LandAfterTheVerdictAndBeforeTheProgramsOwnReading) {
  PreparaFileGrande();
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("CommandsDuringTheCheckChild.DISABLED_Comandi", &output)) << output.toStdString();
}

TEST(CommandsDuringTheCheckChild, DISABLED_Comandi) {
  if (!qEnvironmentVariableIsSet(kGrande)) GTEST_SKIP() << "started by CommandsDuringTheCheck";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  const QString file = AvviaConIlControlloInCorso(dir.filePath("data/"));
  wMain* w = wMain::Instance();
  guitest::DialogCapture dialoghi;

  // During the check (its thread begins at the window's next turn, and
  // reads 210 MB): the print settings show the check's notice, no value in
  // the fields (no 0 a save would store), nothing to push.
  guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  contImpStampante* stampa = w->cntImpStampa();
  EXPECT_EQ(stampa->Avviso(),
            "Controllo del file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa in corso: le "
            "impostazioni di stampa compaiono appena finisce.");
  auto* zoom = guitest::Controllo<QLineEdit>(stampa, "txtZoomX");
  auto* marcatura = guitest::Controllo<QLineEdit>(stampa, "txtMarcDistY");
  for (QLineEdit* campo : {zoom, marcatura}) {
    EXPECT_EQ(campo->text(), QString());
    EXPECT_FALSE(campo->isEnabled());
  }
  for (const char* comando : {"cmdSalvaImpStampa", "cmdStampaDiProva", "cmdResetDefault"})
    EXPECT_FALSE(guitest::Controllo<CustButton>(stampa, comando)->isEnabled()) << comando;
  EXPECT_TRUE(guitest::Controllo<QLabel>(stampa, "lblAvviso")->isVisible());
  guitest::SaveArtifact(w, "systems", "check_print_settings_page.png");
  // A new algorithm: its name is asked once the verdict is there.
  bool nomeDuranteIlControllo = true;
  guitest::NamingAnswer<wNomeAlgoritmo> nomeAlgoritmo([&nomeDuranteIlControllo](wNomeAlgoritmo& d) {
    nomeDuranteIlControllo = userDB::InControllo();
    d.txtNome->setText(QStringLiteral("Dopo il controllo"));
    d.cmdSalva->Push();
  });
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  EXPECT_FALSE(nomeAlgoritmo.opened);
  // The save waits, and the page says so.
  SalvaSistema(w, QStringLiteral("Durante il controllo"));
  EXPECT_EQ(StatoRisultato(w),
            "Il sistema \"Durante il controllo\" sarà salvato appena finisce il controllo del file dei sistemi "
            "salvati, degli algoritmi e delle impostazioni di stampa.");
  // Still during the check, as the test means it.
  ASSERT_TRUE(userDB::InControllo());

  // The verdict: both land, in their order, and nothing is refused.
  Verdetto();
  auto* sistemi = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
  auto* algoritmi = guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi");
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return !userDB::InControllo() && sistemi->ListCount() == 2 && algoritmi->ListCount() == 1; }, 180000))
      << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(nomeDuranteIlControllo);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_EQ(Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Durante il controllo'"), 1);
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE where SS02_ID_SS01 = (select SS01_ID from SS01_SISTEMI "
                         "where SS01_NOME = 'Durante il controllo')"),
            7);
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Dopo il controllo'"), 1);
  EXPECT_EQ(StatoRisultato(w), QString());
  for (const QString& riga : log.Lines()) EXPECT_FALSE(riga.contains("database is locked")) << riga.toStdString();
  // The print settings, when their page is shown again, are the stored
  // ones, and can be changed again.
  guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !zoom->text().isEmpty(); }, 10000));
  EXPECT_EQ(stampa->Avviso(), QString());
  EXPECT_TRUE(zoom->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(stampa, "cmdSalvaImpStampa")->isEnabled());
  EXPECT_NE(zoom->text(), "0");
  guitest::SaveArtifact(w, "systems", "check_print_settings_page_after.png");

  // The large system chosen: its columns are read on a worker, seconds long.
  // A print-settings save given meanwhile waits for the reading and lands.
  guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
  int grande = -1;
  for (int r = 0; r < sistemi->ListCount(); ++r)
    if (sistemi->Cell(r, 2) == "Integrale di 42 numeri") grande = r;
  ASSERT_GE(grande, 0);
  sistemi->SetListIndex(grande);
  ASSERT_TRUE(guitest::WaitUntil([] { return userDB::LettureProprie(); }, 10000));
  guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  zoom->setText(QStringLiteral("1,25"));
  guitest::Controllo<CustButton>(stampa, "cmdSalvaImpStampa")->Push();
  auto* riga = guitest::Controllo<QLabel>(stampa, "lblLog");
  ASSERT_TRUE(guitest::WaitUntil([riga] { return riga->text().contains("salvate correttamente"); }, 60000))
      << riga->text().toStdString();
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  DbSQLite db(file);
  ASSERT_TRUE(db.Connect());
  const auto impostazioni = userDB::GetClass_IM01(&db);
  ASSERT_TRUE(impostazioni);
  EXPECT_DOUBLE_EQ(impostazioni->IM01_ZOOMX, 1.25);
}

// A save given up by a request from outside to end, during the check: the
// debug log's line, and the list of writes not made that the next start
// says (naming `cosa`).
const QString kNonScrittaAllaFine = QStringLiteral(
    "FileUtente - non scritto il sistema \"Alla chiusura\": il programma si chiude, chiesto dall'esterno (il controllo "
    "del file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa era in corso)");
bool DettoAlProssimoAvvio(const QString& file, const QString& cosa) {
  QFile elenco(avvio::FileUtente::FileNonSalvati(QFileInfo(file).absolutePath() + "/"));
  return elenco.open(QIODevice::ReadOnly) && QString::fromUtf8(elenco.readAll()).contains("\t" + cosa + "\t");
}

// The close while a save waits for the check: what the player answers, and
// what the file holds after.
struct Chiusura {
  const char* nome;
  // Asked to end from outside (SIGTERM) rather than by the player: nothing
  // is asked, the save is given up, the debug log says so and the next
  // start will.
  bool segnale;
  // The answers to the questions the closes ask, in order.
  std::vector<bool> risposte;
  // Whether the window stays open after the first close.
  bool restaAperta;
  // Whether the system is in the file at the end.
  bool salvato;
  // The request from outside comes while the question is open (and closes
  // it): the save is given up, said as the request's, not the player's.
  bool segnaleNellaDomanda = false;
};
const Chiusura kChiusure[] = {
    {"SalvaPrimaDiChiudere", false, {true}, true, true},
    {"ChiudiSenzaSalvare", false, {false}, false, false},
    {"SalvaPrimaPoiRinuncia", false, {true, true}, true, false},
    {"Segnale", true, {}, false, false},
    {"SegnaleNellaDomanda", false, {false}, false, false, true},
};
void PrintTo(const Chiusura& c, std::ostream* os) { *os << c.nome; }

class CloseWhileASaveWaits : public ::testing::TestWithParam<Chiusura> {};
class CloseWhileASaveWaitsChild : public ::testing::TestWithParam<Chiusura> {};

TEST_P(CloseWhileASaveWaits, AsksAndNeverDropsItUnsaid) {
  PreparaFileGrande();
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(
      QStringLiteral("Chiusure/CloseWhileASaveWaitsChild.DISABLED_Run/") + QString::fromLatin1(GetParam().nome), &output))
      << output.toStdString();
}

TEST_P(CloseWhileASaveWaitsChild, DISABLED_Run) {
  if (!qEnvironmentVariableIsSet(kGrande)) GTEST_SKIP() << "started by CloseWhileASaveWaits";
  const Chiusura& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  const QString file = AvviaConIlControlloInCorso(dir.filePath("data/"));
  QPointer<wMain> w = wMain::Instance();
  SalvaSistema(w, QStringLiteral("Alla chiusura"));

  // The player closes the window: asked what to do with the save.
  QList<guitest::ShownDialog> domande;
  size_t risposta = 0;
  mFunz::DialogHandler gestore;
  gestore.showDialog = [&domande](const QString& t, const QString& m, const QString& e, bool q) {
    domande.append({t, m, e, q, true});
  };
  gestore.askYesNo = [&](const QString& t, const QString& m, const QString& e) {
    domande.append({t, m, e, true, true});
    if (c.segnaleNellaDomanda) {
      // The request is read while the question waits for its answer, which
      // the closing of every window then gives as "No".
      ::kill(::getpid(), SIGTERM);
      guitest::WaitUntil([] { return App::FineRichiesta(); }, 10000);
    }
    return risposta < c.risposte.size() && c.risposte[risposta++];
  };
  mFunz::SetDialogHandler(std::move(gestore));
  if (c.segnaleNellaDomanda) App::AscoltaFineDallEsterno(qApp);
  if (c.segnale) {
    App::AscoltaFineDallEsterno(qApp);
    // Once the check has begun (the window's next moments begin it).
    ASSERT_TRUE(guitest::WaitUntil(
        [&log] { return log.AnyStartsWith("wMain.Open - controllo del file dei sistemi salvati iniziato: "); }, 10000));
    ASSERT_TRUE(userDB::InControllo());
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 60000));
    EXPECT_TRUE(domande.isEmpty()) << "nothing asked";
    EXPECT_EQ(Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Alla chiusura'"), 0);
    EXPECT_TRUE(log.Contains(kNonScrittaAllaFine)) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(DettoAlProssimoAvvio(file, "il sistema \"Alla chiusura\""));
    EXPECT_TRUE(log.AnyStartsWith("FileUtente - controllo del file interrotto dalla chiusura: "))
        << log.Lines().join('\n').toStdString();
    mFunz::SetDialogHandler({});
    return;
  }
  w->close();
  ASSERT_EQ(domande.size(), 1);
  EXPECT_EQ(domande[0].message, "In attesa di salvataggio: il sistema \"Alla chiusura\".");
  EXPECT_TRUE(domande[0].explanation.startsWith(
      "Il salvataggio avverrà appena finisce il controllo del file dei sistemi salvati, degli algoritmi e delle "
      "impostazioni di stampa, che è in corso."))
      << domande[0].explanation.toStdString();
  EXPECT_TRUE(domande[0].explanation.contains("chiudendo di nuovo la finestra si può rinunciare"));
  ASSERT_EQ(!w.isNull() && w->isVisible(), c.restaAperta);
  if (c.restaAperta) {
    EXPECT_TRUE(w->windowTitle().endsWith(" - si chiude appena ha salvato")) << w->windowTitle().toStdString();
    auto* detto = w->findChild<QLabel*>("lblChiusura");
    ASSERT_NE(detto, nullptr);
    EXPECT_TRUE(detto->isVisible());
    EXPECT_EQ(detto->text(), "Il programma si chiude appena ha salvato. Per chiuderlo subito, senza salvare, chiudi "
                             "di nuovo la finestra.");
    guitest::SaveArtifact(w, "systems", QStringLiteral("close_while_a_save_waits_%1.png").arg(c.nome));
    EXPECT_TRUE(userDB::InControllo()) << "still during the check";
  }
  if (c.risposte.size() > 1) {
    // Closed again: asked whether to give the save up, and it closes now.
    w->close();
    ASSERT_EQ(domande.size(), 2);
    EXPECT_EQ(domande[1].message, "Chiudere subito senza salvare?");
    EXPECT_TRUE(domande[1].explanation.startsWith("In attesa di salvataggio: il sistema \"Alla chiusura\"."))
        << domande[1].explanation.toStdString();
  }
  // The window goes: at once, or by itself once the save is done.
  Verdetto();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 180000))
      << log.Lines().join('\n').toStdString();
  EXPECT_EQ(Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Alla chiusura'"), c.salvato ? 1 : 0);
  if (c.segnaleNellaDomanda) {
    EXPECT_TRUE(log.Contains(kNonScrittaAllaFine)) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(DettoAlProssimoAvvio(file, "il sistema \"Alla chiusura\""));
    EXPECT_FALSE(log.AnyStartsWith("FileUtente - non scritto il sistema \"Alla chiusura\": chiusura senza salvare"))
        << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(log.Contains("wMain - finestra chiusa, chiesto dall'esterno")) << log.Lines().join('\n').toStdString();
  } else if (!c.salvato) {
    EXPECT_TRUE(log.Contains(
        "FileUtente - non scritto il sistema \"Alla chiusura\": chiusura senza salvare, scelta dal giocatore"))
        << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(log.Contains("wMain - finestra chiusa, chiesto dal giocatore")) << log.Lines().join('\n').toStdString();
  } else {
    EXPECT_TRUE(log.Contains("wMain - finestra chiusa, da sola dopo i salvataggi in attesa"))
        << log.Lines().join('\n').toStdString();
  }
  EXPECT_EQ(domande.size(), c.risposte.size()) << "no message but the questions";
  mFunz::SetDialogHandler({});
}

INSTANTIATE_TEST_SUITE_P(Chiusure, CloseWhileASaveWaits, ::testing::ValuesIn(kChiusure),
                         [](const ::testing::TestParamInfo<Chiusura>& i) { return std::string(i.param.nome); });
INSTANTIATE_TEST_SUITE_P(Chiusure, CloseWhileASaveWaitsChild, ::testing::ValuesIn(kChiusure),
                         [](const ::testing::TestParamInfo<Chiusura>& i) { return std::string(i.param.nome); });

}  // namespace
