// The program started on a user database it may not write: the file without
// write permission, or the data folder that holds it. The start says so once,
// with what the player can still do; the systems and the algorithms are read
// and used; every command that would write the file, given through the real
// pages, is refused at once with that reason, before any name or
// confirmation is asked; and the file keeps every byte. Each start runs in a
// process of its own whose permissions bind it also when the tests run as
// root.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>

#include "Controlli.h"
#include "CustButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "SavedSystemSupport.h"
#include "TestSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

const QString kFile = "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa si può solo leggere: "
                      "i sistemi salvati e gli algoritmi non si possono modificare.";
// A data folder that cannot be written is said in one message of its own,
// with what that does to the saved systems and the algorithms.
const QString kCartella = "La cartella dei dati si può solo leggere.";

// Run by ReadOnlyUserDatabase.IsSaidOnceAndEveryWriteIsRefusedBeforeAnyQuestion
// in a process of its own (disabled, so that only that test starts it): the
// program started on the application-data folder QUINTORA_TEST_DATI, whose
// user database (QUINTORA_TEST_COSA "file") or data folder ("cartella") has
// no write permission.
TEST(ReadOnlyUserDatabaseChild, DISABLED_Start) {
  const QString appData = qEnvironmentVariable("QUINTORA_TEST_DATI");
  if (appData.isEmpty()) GTEST_SKIP() << "started by ReadOnlyUserDatabase.IsSaidOnceAndEveryWriteIsRefusedBeforeAnyQuestion";
  const bool cartella = qEnvironmentVariable("QUINTORA_TEST_COSA") == "cartella";
  // Root, whom permissions do not stop, is bound by them as a player is.
  testsupport::PermissionsBind bound;
  // The start's boxes read and answered as a player does, and pictured.
  guitest::StartAnswered start(appData, "systems", cartella ? "avvio-cartella-sola-lettura" : "avvio-file-sola-lettura");
  const QString folder = start.dataFolder;
  const QString file = folder + "UserData.s3db";
  wMain* w = wMain::Instance();

  // Said once, over the window, with what can still be done.
  ASSERT_TRUE(start.WaitFor(1));
  const QList<guitest::ShownDialog> detti = start.shown;
  ASSERT_EQ(detti.size(), 1) << detti.value(1).message.toStdString();
  EXPECT_EQ(detti[0].title, "Quintora");
  EXPECT_EQ(detti[0].message, cartella ? kCartella : kFile);
  const QString& spiegazione = detti[0].explanation;
  EXPECT_TRUE(spiegazione.startsWith(QDir::toNativeSeparators(cartella ? QDir::cleanPath(folder) : file)))
      << spiegazione.toStdString();
  EXPECT_TRUE(spiegazione.contains(cartella ? "i sistemi salvati si possono vedere, verificare, stampare ed "
                                              "esportare e gli algoritmi applicare"
                                            : "Si possono vedere, verificare, stampare ed esportare i sistemi "
                                              "salvati e applicare gli algoritmi"))
      << spiegazione.toStdString();
  if (cartella)
    EXPECT_TRUE(spiegazione.contains("Il programma non ha il permesso di scrivere in questa cartella."))
        << spiegazione.toStdString();
  EXPECT_TRUE(spiegazione.contains(cartella ? "permesso di scrittura alla cartella" : "permesso di scrittura al file"))
      << spiegazione.toStdString();
  EXPECT_TRUE(detti[0].overTheWindow);
  EXPECT_EQ(userDB::InSolaLettura(), cartella ? userDB::SolaLettura::Cartella : userDB::SolaLettura::File);
  EXPECT_FALSE(userDB::Danneggiato());

  // What can still be done: the system with its columns, the algorithm run.
  w->cmdSistemiSalvati_Action();
  contSistemiSalvati* sistemi = w->cntSistSalvati();
  ASSERT_EQ(guitest::Controllo<ListGrid>(sistemi, "grdSistemi")->ListCount(), 1);
  ASSERT_TRUE(guitest::WaitUntil(
      [sistemi] { return sistemi->Stato().colonne != contSistemiSalvati::Colonne::InLettura; }, 30000));
  EXPECT_EQ(sistemi->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
  EXPECT_EQ(sistemi->Stato().Ridotte.size(), 7u);
  contCreaSistema* b = w->cntCreaSist();
  w->cmdCreaSistema_Action();
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  guitest::Controllo<QComboBox>(b, "cboAlgoritmi")->setCurrentIndex(0);
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(b, "cmdEseguiAlgoritmo")->Push();
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  std::set<qint64> scelti;
  for (qint64 n = 1; n <= 90; ++n)
    if (guitest::Controllo<Numbers90>(b, "oNumeri")->Numeri[static_cast<size_t>(n)] == 1) scelti.insert(n);
  EXPECT_EQ(scelti, (std::set<qint64>{5, 6, 7, 8, 9, 10, 11}));
  // A system of the builder's own run, for "Salva sistema".
  guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([b] { return !b->ElaborazioneInCorso(); }, 60000));
  ASSERT_TRUE(b->SistemaDisponibile());

  // Every write refused at once: no name asked, no confirmation.
  guitest::NamingAnswer<wNomeSistema> nomeSistema([](wNomeSistema& d) { d.cmdSalva->Push(); });
  guitest::NamingAnswer<wNomeAlgoritmo> nomeAlgoritmo([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
  contAlgoritmi* algoritmi = w->cntAlgoritmi();
  const struct {
    const char* cosa;
    std::function<void()> premi;
    const char* messaggio;
  } casi[] = {
      {"Salva sistema",
       [b] {
         guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push();
         EXPECT_FALSE(b->SalvataggioInCorso());
       },
       "Sistema non salvato"},
      {"Rinomina sistema",
       [w, sistemi] {
         w->cmdSistemiSalvati_Action();
         guitest::Controllo<CustButton>(sistemi, "cmdRinominaSistema")->Push();
       },
       "Nome non salvato"},
      {"Elimina sistema", [sistemi] { guitest::Controllo<CustButton>(sistemi, "cmdEliminaSistema")->Push(); },
       "Eliminazione non riuscita"},
      {"Nuovo algoritmo",
       [w, algoritmi] {
         w->cmdAlgoritmi_Action();
         guitest::Controllo<CustButton>(algoritmi, "cmdNuovoAlgoritmo")->Push();
       },
       "Algoritmo non salvato"},
      {"Salva algoritmo",
       [algoritmi] {
         guitest::Controllo<QLineEdit>(algoritmi, "txtNome")->setText("Altro nome");
         guitest::Controllo<CustButton>(algoritmi, "cmdSalvaAgoritmo")->Push();
       },
       "Algoritmo non salvato"},
      {"Elimina algoritmo", [algoritmi] { guitest::Controllo<CustButton>(algoritmi, "cmdEliminaAlgoritmo")->Push(); },
       "Eliminazione non riuscita"},
      {"Nuova regola", [algoritmi] { guitest::Controllo<CustButton>(algoritmi, "cmdNuovaRegola")->Push(); },
       "Regola non aggiunta"},
      {"Salva regola",
       [algoritmi] {
         guitest::Controllo<QLineEdit>(algoritmi, "txtAl")->setText("25");
         guitest::Controllo<CustButton>(algoritmi, "cmdSalvaRegola")->Push();
       },
       "Regola non salvata"},
      {"Salva impostazioni di stampa",
       [w] {
         w->cmdTestStampa_Action();
         guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText("1,2");
         guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push();
       },
       "Impostazioni non salvate."},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cosa);
    guitest::DialogCapture dialoghi(true);
    c.premi();
    QApplication::processEvents();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_FALSE(dialoghi.shown[0].question) << "refused before any question";
    EXPECT_EQ(dialoghi.shown[0].message, QString::fromUtf8(c.messaggio));
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(userDB::MotivoSolaLettura()))
        << dialoghi.shown[0].explanation.toStdString();
    EXPECT_FALSE(dialoghi.shown[0].explanation.contains("di nuovo")) << dialoghi.shown[0].explanation.toStdString();
  }
  EXPECT_FALSE(nomeSistema.opened) << "no name asked for a system";
  EXPECT_FALSE(nomeAlgoritmo.opened) << "no name asked for an algorithm";
  EXPECT_EQ(guitest::Controllo<ListGrid>(sistemi, "grdSistemi")->ListCount(), 1);
  EXPECT_EQ(guitest::Controllo<ListGrid>(algoritmi, "grdAlgoritmi")->Cell(0, 2), "Ritardatari");
  EXPECT_EQ(start.shown.size(), 1) << "said once";
  w->cmdStorico_Action();
}

QByteArray Impronta(const QString& path) {
  return QCryptographicHash::hash(damagedfolders::Bytes(path), QCryptographicHash::Sha256);
}

TEST(ReadOnlyUserDatabase, IsSaidOnceAndEveryWriteIsRefusedBeforeAnyQuestion) {
  for (const char* cosa : {"file", "cartella"}) {
    SCOPED_TRACE(cosa);
    const bool cartella = QString::fromLatin1(cosa) == "cartella";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appData = dir.filePath("data/");
    const QString folder = damagedfolders::FirstStart(appData);
    const QString file = folder + "UserData.s3db";
    {
      DbSQLite user(file);
      ASSERT_TRUE(user.Connect());
      ASSERT_TRUE(damagedfolders::SaveSystem("Mio", &user));
      // "Numeri esatti" 5 to 11 selected.
      damagedfolders::Exec(user,
                           "insert into AL01_ALGORITMI (AL01_DATA, AL01_NOME, AL01_DESCR) values "
                           "('2024-03-05', 'Ritardatari', ''); insert into AL02_REGOLE (AL02_ID_AL01, AL02_POS, "
                           "AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL) values (1, 1, 0, 4, 5, 11);");
    }
    const QByteArray prima = Impronta(file);
    const QString protetto = cartella ? folder.chopped(1) : file;
    const QFileDevice::Permissions permessi = QFile::permissions(protetto);
    ASSERT_TRUE(QFile::setPermissions(protetto, permessi & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                              QFileDevice::WriteGroup | QFileDevice::WriteOther)));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUINTORA_TEST_DATI", appData);
    env.insert("QUINTORA_TEST_COSA", cosa);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ReadOnlyUserDatabaseChild.DISABLED_Start"});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = guitest::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 300000);
    QFile::setPermissions(protetto, permessi);
    ASSERT_TRUE(ended);
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
    EXPECT_FALSE(QFile::exists(file + "-journal"));
  }
}

}  // namespace
