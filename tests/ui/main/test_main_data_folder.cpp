// A data folder that cannot be created: the player is told first, in Italian,
// that the folder could not be created and where it should be; SQLite's own
// text comes only after it as a short detail, and whole in the log. A data
// folder the start cannot write (a first start on a small full disk, a disk
// mounted read-only): the player reads one message for the folder, with the
// true reason, the folder, what it does to the archive, the saved systems,
// the list of the writes not made and the lock file, and what to do; never
// that a file is missing. Once there is room, the next start says nothing.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/mount.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include "AppMain.h"
#include "CartellaDati.h"
#include "CopiaUnica.h"
#include "DamagedDataFolders.h"
#include "DiscoPiccolo.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "MessaggiAperti.h"
#include "RealProgram.h"
#include "STARTUP.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "wMain.h"

namespace {

TEST(DataFolder, AFolderThatCannotBeCreatedIsToldInItalianFirst) {
  const QString shipped = guitest::StartProgram();
  QTemporaryDir dir;
  // A file stands where the program's folder should be made.
  {
    QFile blocker(dir.filePath("occupato"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  STARTUP start;
  start.overrideContIni = testsupport::BinaryPath("share/quintora/IniFiles/");
  start.overrideAppData = dir.filePath("occupato/it.quintora.Quintora/");
  guitest::DialogCapture dialogs;
  Log::Capture log;
  start.CreaCartelleProgramma();
  const QString data = start.pathAppIni();
  ASSERT_FALSE(QFileInfo::exists(data));
  wMain::Instance()->OpenDatabases(data);

  const QString folder = QDir::toNativeSeparators(dir.filePath("occupato/it.quintora.Quintora/IniFiles"));
  const QStringList messages{"Impossibile aprire l'archivio delle estrazioni.", "Impossibile aprire il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa."};
  EXPECT_EQ(dialogs.Messages(), messages);
  const QStringList files{"Quintora.s3db", "UserData.s3db"};
  for (int i = 0; i < dialogs.shown.size() && i < files.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    const QString& e = dialogs.shown[i].explanation;
    const QStringList lines = e.split('\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(e);
    EXPECT_EQ(lines[0], "Non è stato possibile creare la cartella dei dati: " + folder);
    // SQLite's words never come first, and come in Italian.
    EXPECT_TRUE(lines[1].startsWith("(dettaglio: 14 - impossibile aprire il file del database: "))
        << qPrintable(lines[1]);
    EXPECT_TRUE(lines[1].endsWith(")"));
    EXPECT_FALSE(e.contains("does not exist"));
    EXPECT_TRUE(log.AnyEndsWith(files[i] + " does not exist")) << qPrintable(log.Lines().join('\n'));
  }

  // The program's own databases again, for whatever runs after.
  wMain::Instance()->OpenDatabases(shipped);
  EXPECT_TRUE(mDB::DB->IsConnected());
}

// Run by the tests below in a process of their own (disabled, so that only
// they start it): the program started on the application-data folder
// QUINTORA_TEST_DATI, its QUINTORA_TEST_QUANTI messages read, pictured and
// closed as a player would; what they said and whether the archive opened go
// to the file QUINTORA_TEST_ESITO.
TEST(DataFolderChild, DISABLED_Start) {
  const QString appData = qEnvironmentVariable("QUINTORA_TEST_DATI");
  if (appData.isEmpty()) GTEST_SKIP() << "started by the DataFolder tests";
  const int quanti = qEnvironmentVariableIntValue("QUINTORA_TEST_QUANTI");
  guitest::StartAnswered start(appData, "main", "avvio-" + qEnvironmentVariable("QUINTORA_TEST_CASO"),
                               qEnvironmentVariable("QUINTORA_TEST_SPEDITI"));
  ASSERT_TRUE(quanti == 0 || start.WaitFor(quanti));
  // Nothing more comes.
  guitest::Pausa(1500);
  QJsonArray detti;
  for (const guitest::ShownDialog& d : start.shown)
    detti.append(QJsonObject{{"titolo", d.title},
                             {"testo", d.message},
                             {"spiegazione", d.explanation},
                             {"sopraLaFinestra", d.overTheWindow}});
  QFile out(qEnvironmentVariable("QUINTORA_TEST_ESITO"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(QJsonObject{{"detti", detti}, {"archivio", mDB::DB && mDB::DB->IsConnected()}}).toJson());
}

struct Avvio {
  QList<guitest::ShownDialog> detti;
  bool archivio = false;
};

// The program started on `appData` in a process of its own, its `quanti`
// messages answered; `spediti`, when given, stands for the install's shipped
// files.
Avvio AvviaSu(const QString& appData, const QString& caso, int quanti, const QString& spediti = {}) {
  QTemporaryDir dir;
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("DataFolderChild.DISABLED_Start", &output,
                                       {{"QUINTORA_TEST_DATI", appData},
                                        {"QUINTORA_TEST_CASO", caso},
                                        {"QUINTORA_TEST_QUANTI", QString::number(quanti)},
                                        {"QUINTORA_TEST_SPEDITI", spediti},
                                        {"QUINTORA_TEST_ESITO", dir.filePath("esito.json")}}))
      << output.toStdString();
  Avvio a;
  QFile esito(dir.filePath("esito.json"));
  if (!esito.open(QIODevice::ReadOnly)) return a;
  const QJsonObject r = QJsonDocument::fromJson(esito.readAll()).object();
  for (const QJsonValue& d : r["detti"].toArray())
    a.detti.append({d["titolo"].toString(), d["testo"].toString(), d["spiegazione"].toString(), false,
                    d["sopraLaFinestra"].toBool()});
  a.archivio = r["archivio"].toBool();
  return a;
}

QStringList Testi(const Avvio& a) {
  QStringList out;
  for (const guitest::ShownDialog& d : a.detti) out << d.message;
  return out;
}

QByteArray Impronta(const QString& file) {
  return QCryptographicHash::hash(damagedfolders::Bytes(file), QCryptographicHash::Sha256);
}

// A first start on a small full disk: the archive and its reference copy do
// not fit. The player reads one message, over the window: the disk is full,
// the folder, what could not be copied and what it needs, that the archive
// is not there, and what to do; no word of a missing file. With room (the
// disk made larger), the next start copies them and says nothing.
TEST(DataFolder, AFirstStartOnAFullDiskSaysSoOnceNamingTheFolder) {
  testsupport::DiscoPiccolo disco(4);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString appData = disco.Cartella() + "data/";
  const QString cartella = QDir::toNativeSeparators(QDir::cleanPath(appData + "IniFiles"));
  const Avvio a = AvviaSu(appData, "disco-pieno", 1);
  // (The disk keeps the room the copies gave back: less than they need.)
  ASSERT_EQ(Testi(a), QStringList{"Sul disco della cartella dei dati non c'è abbastanza spazio."});
  const guitest::ShownDialog& m = a.detti[0];
  EXPECT_EQ(m.title, "Quintora");
  EXPECT_TRUE(m.overTheWindow);
  const QStringList righe = m.explanation.split('\n');
  ASSERT_GE(righe.size(), 3) << m.explanation.toStdString();
  EXPECT_EQ(righe[0], cartella);
  EXPECT_TRUE(righe[1].startsWith("Sul disco che la contiene restano liberi ")) << righe[1].toStdString();
  EXPECT_EQ(righe[2],
            "Non è stato possibile copiarvi l'archivio delle estrazioni (Quintora.s3db) e la copia di riferimento "
            "dell'archivio (Quintora_ini.s3db): servono 12,5 MB.");
  EXPECT_TRUE(m.explanation.contains("Per questo:\n- l'archivio delle estrazioni non c'è: le estrazioni, le "
                                     "statistiche e i premi restano vuoti."))
      << m.explanation.toStdString();
  EXPECT_TRUE(m.explanation.endsWith(
      "Libera spazio sul disco e riavvia il programma: i file che mancano vengono copiati da sé."))
      << m.explanation.toStdString();
  EXPECT_FALSE(m.explanation.contains("Il file ")) << "no file said missing";
  EXPECT_FALSE(a.archivio);

  // Room on the disk: the next start copies what was missing, and has
  // nothing to say.
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(disco.Cartella()).constData(), nullptr, MS_REMOUNT, "size=64m"), 0);
  const Avvio dopo = AvviaSu(appData, "disco-liberato", 0);
  EXPECT_EQ(Testi(dopo), QStringList());
  EXPECT_TRUE(dopo.archivio);
}

// A first start on a disk with room but no inode left (a tmpfs made with
// few of them, filled with small files): one message that says the disk can
// hold no more files, with the room it still has; never that there is no
// room, nor the room the files need. With inodes again, the next start copies
// everything and says nothing.
TEST(DataFolder, AFirstStartOnADiskWithNoInodeLeftSaysSoOnce) {
  testsupport::DiscoPiccolo disco(64, 64);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString appData = disco.Cartella() + "data/";
  ASSERT_TRUE(QDir().mkpath(appData + "IniFiles"));
  ASSERT_TRUE(disco.EsaurisciInode());
  const QString cartella = QDir::toNativeSeparators(QDir::cleanPath(appData + "IniFiles"));
  const Avvio a = AvviaSu(appData, "senza-inode", 1);
  ASSERT_EQ(Testi(a), QStringList{"Il disco della cartella dei dati non può contenere altri file."});
  const guitest::ShownDialog& m = a.detti[0];
  const QStringList righe = m.explanation.split('\n');
  ASSERT_GE(righe.size(), 3) << m.explanation.toStdString();
  EXPECT_EQ(righe[0], cartella);
  EXPECT_TRUE(righe[1].startsWith("Sul disco che la contiene non si possono creare altri file: ha esaurito gli inode, "
                                  "le voci con cui tiene conto dei file, anche se ha ancora "))
      << righe[1].toStdString();
  EXPECT_TRUE(righe[2].startsWith("Non è stato possibile copiarvi l'archivio delle estrazioni (Quintora.s3db)"))
      << righe[2].toStdString();
  for (const char* falso : {"abbastanza spazio", ": servono", "Libera spazio"})
    EXPECT_FALSE(m.explanation.contains(QLatin1String(falso))) << falso << "\n" << m.explanation.toStdString();
  EXPECT_TRUE(m.explanation.endsWith("Togli dal disco i file che non servono (conta il loro numero, non la loro "
                                     "dimensione) e riavvia il programma: i file che mancano vengono copiati da sé."))
      << m.explanation.toStdString();
  EXPECT_FALSE(a.archivio);

  ASSERT_TRUE(disco.RestituisciInode());
  const Avvio dopo = AvviaSu(appData, "inode-restituiti", 0);
  EXPECT_EQ(Testi(dopo), QStringList());
  EXPECT_TRUE(dopo.archivio);
}

// An install that lacks shipped files (its folder stripped of them): the
// data folder's own copies stay byte for byte and nothing is said, since the
// program goes on with them; a file missing from both is said once, with
// the install's folder and what to do, never as a fault of the data folder.
// With the install whole again, the next start copies it and says nothing.
TEST(DataFolder, AnInstallThatLacksFilesKeepsTheFoldersOwnAndSaysWhatIsMissing) {
  QTemporaryDir dir;
  const QString appData = dir.filePath("data/");
  const QString dati = appData + "IniFiles/";
  ASSERT_TRUE(AvviaSu(appData, "installazione-intera", 0).archivio);
  const QString shipped = testsupport::BinaryPath("share/quintora/IniFiles/");
  // The install as it would be without `manca`.
  auto senza = [&](const QStringList& manca) {
    const QString spediti = dir.filePath("spediti-" + manca.join('-') + "/");
    EXPECT_TRUE(QDir().mkpath(spediti));
    for (const QString& f : STARTUP::ShippedFiles()) {
      if (manca.contains(f)) continue;
      EXPECT_TRUE(QFile::copy(shipped + f, spediti + f)) << f.toStdString();
    }
    return spediti;
  };
  const testsupport::FileSulDisco riferimento = testsupport::Fotografa(dati + "Quintora_ini.s3db");
  const testsupport::FileSulDisco icona = testsupport::Fotografa(dati + "QNT_128.png");
  ASSERT_TRUE(riferimento.esiste && icona.esiste);

  // The files renewed at every start, missing from the install: the folder's stay.
  const Avvio rinnovati =
      AvviaSu(appData, "installazione-senza-rinnovati", 0, senza({"Quintora_ini.s3db", "QNT_128.png"}));
  EXPECT_EQ(Testi(rinnovati), QStringList());
  EXPECT_TRUE(rinnovati.archivio);
  EXPECT_EQ(testsupport::Fotografa(dati + "Quintora_ini.s3db"), riferimento);
  EXPECT_EQ(testsupport::Fotografa(dati + "QNT_128.png"), icona);

  // The archive missing from the install: the start makes it from the
  // folder's reference copy, and has nothing to say.
  ASSERT_TRUE(QFile::remove(dati + "Quintora.s3db"));
  const Avvio fatto = AvviaSu(appData, "installazione-senza-archivio", 0, senza({"Quintora.s3db"}));
  EXPECT_EQ(Testi(fatto), QStringList());
  EXPECT_TRUE(fatto.archivio);

  // The archive and its reference copy missing from both.
  for (const char* f : {"Quintora.s3db", "Quintora_ini.s3db"}) ASSERT_TRUE(QFile::remove(dati + f));
  const QString spediti = senza({"Quintora.s3db", "Quintora_ini.s3db"});
  const Avvio a = AvviaSu(appData, "installazione-senza-archivi", 1, spediti);
  ASSERT_EQ(Testi(a), QStringList{"Il programma installato è incompleto."});
  const guitest::ShownDialog& m = a.detti[0];
  EXPECT_TRUE(m.overTheWindow);
  EXPECT_EQ(m.explanation,
            QDir::toNativeSeparators(QDir::cleanPath(dati)) +
                "\nIl programma installato non ha l'archivio delle estrazioni (Quintora.s3db) e la copia di "
                "riferimento dell'archivio (Quintora_ini.s3db) nella sua cartella " +
                QDir::toNativeSeparators(QDir::cleanPath(spediti)) +
                ": non è stato possibile copiarli nella cartella dei dati.\n\nPer questo:\n- l'archivio delle "
                "estrazioni non c'è: le estrazioni, le statistiche e i premi restano vuoti;\n- la copia di "
                "riferimento dell'archivio non c'è: un archivio danneggiato o incompleto non si può rimettere a "
                "posto con essa.\n\nReinstalla il programma e riavvialo: i file che mancano vengono copiati da sé.");
  for (const char* falso : {"disco", "permesso", "Impossibile aprire"})
    EXPECT_FALSE(m.explanation.contains(QLatin1String(falso))) << falso;
  EXPECT_FALSE(a.archivio);
  EXPECT_EQ(testsupport::Fotografa(dati + "QNT_128.png"), icona);

  // The install whole again: the archive comes, nothing is said.
  const Avvio dopo = AvviaSu(appData, "installazione-di-nuovo-intera", 0);
  EXPECT_EQ(Testi(dopo), QStringList());
  EXPECT_TRUE(dopo.archivio);
}

// A data folder on a disk mounted read-only, after an earlier start that
// left a list of writes not made: one message for the folder, with the
// true reason (no word of permissions), what it does to the archive, the
// saved systems and the list, and what to do; the list is still said, on
// its own, without the folder. Every file keeps every byte.
TEST(DataFolder, AReadOnlyDataFolderIsSaidInOneMessage) {
  testsupport::DiscoPiccolo disco(64);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString appData = disco.Cartella() + "data/";
  const QString folder = damagedfolders::FirstStart(appData);
  {
    QFile elenco(folder + "SalvataggiNonFatti.txt");
    ASSERT_TRUE(elenco.open(QIODevice::WriteOnly));
    elenco.write("2026-10-09T21:30:00\til sistema \"Alfa\"\til disco era pieno\n");
  }
  std::map<QString, QByteArray> prima;
  for (const QString& f : QDir(folder).entryList(QDir::Files)) prima[f] = Impronta(folder + f);
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(disco.Cartella()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                    nullptr),
            0);
  const auto scrivibile = qScopeGuard(
      [&] { ::mount(nullptr, QFile::encodeName(disco.Cartella()).constData(), nullptr, MS_REMOUNT, nullptr); });

  const Avvio a = AvviaSu(appData, "cartella-sola-lettura", 2);
  ASSERT_EQ(Testi(a), (QStringList{"La cartella dei dati si può solo leggere.", "Un salvataggio non è stato fatto."}));
  const QString& spiegazione = a.detti[0].explanation;
  EXPECT_EQ(spiegazione,
            QDir::toNativeSeparators(QDir::cleanPath(folder)) +
                "\nIl disco che la contiene è montato in sola lettura: il programma non vi può scrivere nulla.\n\n"
                "Per questo:\n"
                "- l'archivio delle estrazioni si legge ma non si aggiorna: \"Aggiorna estrazioni\" non vi può "
                "aggiungere le nuove estrazioni;\n"
                "- i sistemi salvati si possono vedere, verificare, stampare ed esportare e gli algoritmi applicare, "
                "ma non si possono salvare, rinominare né eliminare sistemi, algoritmi e regole, né salvare le "
                "impostazioni di stampa;\n"
                "- l'elenco dei salvataggi non fatti non si può togliere dalla cartella: il suo messaggio tornerà al "
                "prossimo avvio.\n\n"
                "Chiudi il programma, rendi di nuovo scrivibile il disco (montalo in lettura e scrittura) e riavvia il "
                "programma.");
  EXPECT_FALSE(a.detti[1].explanation.contains("cartella dei dati")) << a.detti[1].explanation.toStdString();
  EXPECT_TRUE(a.detti[1].explanation.contains("- il sistema \"Alfa\"")) << a.detti[1].explanation.toStdString();
  EXPECT_TRUE(a.archivio) << "read as it is";
  for (const auto& [f, impronta] : prima) EXPECT_EQ(Impronta(folder + f), impronta) << f.toStdString();
}

// The program `programma`, started, says one start message, `testo`, once
// its window is up, having logged that it could not use the lock file (for
// what `blocco` begins with); it is then ended from outside.
void UnMessaggioColBlocco(guitest::RealProgram& programma, const QString& blocco, const QString& testo) {
  ASSERT_TRUE(programma.WaitFor("wMain - messaggio dell'avvio: ")) << programma.log.toStdString();
  ASSERT_TRUE(programma.WaitFor("wMain - Pagine pronte in ")) << programma.log.toStdString();
  guitest::Pausa(500);
  programma.Read();
  EXPECT_TRUE(programma.log.contains("App - file di blocco della cartella dei dati non usato (" + blocco))
      << programma.log.toStdString();
  const QStringList detti = programma.log.split('\n').filter(QStringLiteral("wMain - messaggio dell'avvio: "));
  EXPECT_EQ(detti, QStringList{"wMain - messaggio dell'avvio: " + testo}) << programma.log.toStdString();
  programma.Signal(SIGTERM);
  ASSERT_TRUE(programma.Ended()) << programma.log.toStdString();
}

// The program itself, on a disk mounted read-only. Without a lock file
// there, none can be made: the program holds the folder's own lock
// elsewhere, and that is a line of the folder's one message, not a message of
// its own. With the lock file an earlier start made, it is held all the same
// (a lock needs no writing), and the folder's message is all it says. Either
// way a later start is kept out: it brings this one's window forward.
TEST(DataFolder, TheProgramOnAReadOnlyDiskSaysOneMessageAndHoldsTheFolder) {
  for (const bool blocco : {false, true}) {
    SCOPED_TRACE(blocco ? "with the lock file" : "without the lock file");
    testsupport::DiscoPiccolo disco(64);
    if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
    const QString folder = damagedfolders::FirstStart(disco.Cartella() + "it.quintora.Quintora/");
    if (blocco) {
      QFile f(folder + "Quintora.lock");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disco.Cartella()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                      nullptr),
              0);
    const auto scrivibile = qScopeGuard(
        [&] { ::mount(nullptr, QFile::encodeName(disco.Cartella()).constData(), nullptr, MS_REMOUNT, nullptr); });
    guitest::RealProgram programma(disco.Cartella());
    ASSERT_TRUE(programma.WaitFor("wMain - messaggio dell'avvio: ")) << programma.log.toStdString();
    ASSERT_TRUE(programma.WaitFor("wMain - Pagine pronte in ")) << programma.log.toStdString();
    guitest::Pausa(500);
    programma.Read();
    EXPECT_EQ(programma.log.contains("App - file di blocco della cartella dei dati non usato (la cartella dei dati è "
                                     "su un disco montato in sola lettura): " +
                                     folder + "Quintora.lock; la cartella è tenuta con il blocco "),
              !blocco)
        << programma.log.toStdString();
    EXPECT_EQ(programma.log.split('\n').filter(QStringLiteral("wMain - messaggio dell'avvio: ")),
              QStringList{"wMain - messaggio dell'avvio: La cartella dei dati si può solo leggere."})
        << programma.log.toStdString();
    {
      guitest::RealProgram seconda(disco.Cartella());
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains("ha mostrato la sua finestra: questo avvio finisce"))
          << seconda.log.toStdString();
    }
    programma.Signal(SIGTERM);
    ASSERT_TRUE(programma.Ended()) << programma.log.toStdString();
  }
}

// The program itself, on a data folder that cannot be made (a file stands in
// its place; the folder above it may not be written): one message, that the
// folder cannot be made, the lock file one of its lines, never a message of
// its own with a reason that is not the true one. (Root writes any folder: it
// runs the program without the capabilities that let it.)
TEST(DataFolder, TheProgramOnAFolderThatCannotBeMadeSaysOneMessage) {
  const bool root = ::geteuid() == 0;
  if (root && QProcess::execute(QStringLiteral("setpriv"), {"--bounding-set=-dac_override", "true"}) != 0)
    GTEST_SKIP() << "root cannot be kept from writing a folder here (no setpriv)";
  const QStringList senzaPermessi =
      root ? QStringList{"setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner"} : QStringList();
  enum class Caso { FileAlPosto, SopraNonScrivibile };
  for (const Caso caso : {Caso::FileAlPosto, Caso::SopraNonScrivibile}) {
    SCOPED_TRACE(caso == Caso::FileAlPosto ? "a file in its place" : "a folder above it that cannot be written");
    QTemporaryDir home;
    const QString programma = home.filePath("it.quintora.Quintora");
    ASSERT_TRUE(QDir().mkpath(programma));
    if (caso == Caso::FileAlPosto) {
      QFile f(programma + "/IniFiles");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    } else {
      ASSERT_TRUE(QFile::setPermissions(programma, QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto scrivibile = qScopeGuard([&] {
      QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    guitest::RealProgram avvio(home.path(), senzaPermessi);
    UnMessaggioColBlocco(avvio, "non si può creare: la cartella dei dati non c'è)",
                         "La cartella dei dati non si può creare.");
    EXPECT_FALSE(QFileInfo(programma + "/IniFiles").isDir());
  }
}

// The folder's one message as the player reads it, with the lines of the
// archive, the saved systems and the lock file: in the program's own box,
// within the screen.
TEST(DataFolder, TheFolderMessageIsReadWithinTheScreen) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  avvio::GuastoCartella g;
  g.tipo = avvio::GuastoCartella::Tipo::SenzaPermesso;
  g.errore = EACCES;
  g.cartella = "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/";
  g.nonCopiati = {{"Quintora.s3db", EACCES, false, 6549504}, {"UserData.s3db", EACCES, false, 49152}};
  avvio::Messaggio archivio{"Quintora", "Impossibile aprire l'archivio delle estrazioni.", "..."};
  archivio.nellaCartella = "l'archivio delle estrazioni non c'è: le estrazioni, le statistiche e i premi restano vuoti";
  avvio::Messaggio utente{"Quintora", "Impossibile aprire il file dei sistemi salvati.", "..."};
  utente.nellaCartella = "il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa non c'è: non si "
                         "possono salvare sistemi, algoritmi né impostazioni di stampa";
  const avvio::Messaggio blocco =
      App::SenzaBlocco(g.cartella + CopiaUnica::kNomeBlocco,
                       "non si può creare: non c'è il permesso di scrivere nella cartella dei dati",
                       "Dai il permesso di scrivere nella cartella dei dati.", true, true);
  const QList<avvio::Messaggio> detti = avvio::UnMessaggioPerLaCartella(g, {archivio, utente, blocco});
  ASSERT_EQ(detti.size(), 1);
  EXPECT_TRUE(detti[0].spiegazione.contains(
      "\n- il file di blocco (Quintora.lock) non si può usare: un nuovo avvio porterà lo stesso in primo piano "
      "questa finestra.\n"))
      << detti[0].spiegazione.toStdString();
  mFunz::DiDaSolo(detti[0].titolo, detti[0].testo, detti[0].spiegazione);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  QMessageBox* box = guitest::Messaggio();
  EXPECT_EQ(box->text(), "La cartella dei dati si può solo leggere.");
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "data_folder_cannot_be_written.png");
  guitest::Premi(Qt::Key_Return);
  EXPECT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() == nullptr; }, 10000));
}

}  // namespace
