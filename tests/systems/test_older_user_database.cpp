// An older user database (a column of the saved systems missing, its version
// row behind the program's) at the start:
//  - another program holds it for reading (a transaction that has read it)
//    while a third one reads it in a loop, both processes of their own: the
//    program waits for the file, looking at it at most once a second, and
//    its looks take no lock, so the third program's readings are never
//    refused, no journal stands beside the file and the holder's own write
//    goes through; once the holder lets go, the columns are added, once.
//  - the disk is full: the upgrade cannot be written, and the player is told
//    once, with the file and what to do; a save is refused saying why; once
//    there is room, a save works, without a restart.
// Each case starts the program in a process of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "BuilderSupport.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DiscoPiccolo.h"
#include "FileUtente.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Log.h"
#include "algorithms/contAlgoritmi.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "ui/main/wMain.h"

namespace {

const QString kNonAggiornato =
    "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa non è stato aggiornato alla versione "
    "del programma.";
const QString kAggiornato = "archivio dei sistemi salvati aggiornato alla versione del programma";

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

bool ConLaColonna(const QString& file) {
  return Numero(file, "select count(*) from pragma_table_info('SS01_SISTEMI') where name = 'SS01_GRUPPO3_NUMS'") == 1;
}

// The user database of a first start made older: a column of the saved
// systems dropped, its version row at 2.40.
QString FileVecchio(const QString& appData) {
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  DbSQLite db(file);
  EXPECT_TRUE(db.Connect());
  db.SQLExecute(QStringLiteral("alter table SS01_SISTEMI drop column SS01_GRUPPO3_NUMS; "
                               "update IM00_SETTINGS set IM00_VERSION = '2.40' where IM00_ID = 1;"));
  EXPECT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  return file;
}

// Another program: SQLite's own shell on the file, in a process of its own,
// fed on a pipe.
class Shell {
 public:
  explicit Shell(const QString& file) {
    p_.start(QStringLiteral("sqlite3"), {file});
    EXPECT_TRUE(p_.waitForStarted(10000)) << p_.errorString().toStdString();
  }
  ~Shell() {
    p_.closeWriteChannel();
    if (!p_.waitForFinished(10000)) p_.kill();
    p_.waitForFinished(5000);
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void Manda(const QString& sql) {
    p_.write((sql + QLatin1Char('\n')).toUtf8());
    p_.waitForBytesWritten(10000);
  }
  // What it has printed so far, and its errors ("database is locked").
  QString Uscita() {
    uscita_ += QString::fromUtf8(p_.readAllStandardOutput());
    return uscita_;
  }
  QString Errori() {
    errori_ += QString::fromUtf8(p_.readAllStandardError());
    return errori_;
  }
  // Ends its input and waits for it to end.
  void Chiudi() {
    p_.closeWriteChannel();
    if (!p_.waitForFinished(120000)) ADD_FAILURE() << "sqlite3 did not end";
    Uscita();
    Errori();
  }

 private:
  QProcess p_;
  QString uscita_, errori_;
};

// The third program: reads the file in a loop, a statement at a time, each
// a reading of its own that waits for no lock; counts what it read, what was
// refused, and whether a journal ever stood beside the file.
class Lettore {
 public:
  explicit Lettore(const QString& file) : file_(file), shell_(file) {
    QObject::connect(&giro_, &QTimer::timeout, [this] {
      for (int i = 0; i < 20; ++i) shell_.Manda(QStringLiteral("select count(*) from SS01_SISTEMI;"));
      if (QFileInfo::exists(file_ + QStringLiteral("-journal"))) giornale_ = true;
    });
    giro_.start(5);
  }
  // Stops and counts.
  void Ferma() {
    giro_.stop();
    shell_.Chiudi();
  }
  qint64 Lette() { return shell_.Uscita().count(QLatin1Char('\n')); }
  qint64 Rifiutate() { return shell_.Errori().count(QStringLiteral("database is locked")); }
  bool GiornaleVisto() const { return giornale_; }

 private:
  QString file_;
  Shell shell_;
  QTimer giro_;
  bool giornale_ = false;
};

TEST(OlderUserDatabase, HeldForReadingWhileAThirdProgramReads) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OlderUserDatabaseChild.DISABLED_TenutoInLettura", &output))
      << output.toStdString();
}

TEST(OlderUserDatabaseChild, DISABLED_TenutoInLettura) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  const QString file = FileVecchio(appData);
  Log::Capture log;

  // The holder has read the file in a transaction it keeps open; its own
  // writes wait a while for the others' readings, as a program's do.
  Shell titolare(file);
  titolare.Manda(QStringLiteral(".timeout 10000"));
  titolare.Manda(QStringLiteral("begin; select count(*) from sqlite_master;"));
  ASSERT_TRUE(guitest::WaitUntil([&] { return DbSQLite::PresaDiAltri(file) == DbSQLite::Presa::Lettura; }, 30000));
  auto lettore = std::make_unique<Lettore>(file);

  guitest::StartProgramIn(appData);
  EXPECT_EQ(guitest::StartDialogs(), QStringList{damagedfolders::kUserHeld});
  wMain* w = wMain::Instance();
  ASSERT_TRUE(userDB::InAttesa());

  // Some looks at the held file: at most one a second.
  const quint64 prima = avvio::FileUtente::SguardiRisposti();
  QElapsedTimer tempo;
  tempo.start();
  ASSERT_TRUE(guitest::WaitUntil([&] { return avvio::FileUtente::SguardiRisposti() >= prima + 3; }, 60000));
  const quint64 sguardi = avvio::FileUtente::SguardiRisposti() - prima;
  EXPECT_LE(sguardi, static_cast<quint64>(tempo.elapsed() / userDB::kRiprovaMs + 1));
  EXPECT_TRUE(userDB::InAttesa());
  EXPECT_FALSE(ConLaColonna(file)) << "nothing written while held";

  lettore->Ferma();
  EXPECT_GT(lettore->Lette(), 0);
  EXPECT_EQ(lettore->Rifiutate(), 0) << "the third program's readings are never refused";
  EXPECT_FALSE(lettore->GiornaleVisto()) << "no journal beside the file while it is looked at";

  // The holder's own write goes through, and its commit lets the file go.
  titolare.Manda(QStringLiteral("insert into AL01_ALGORITMI (AL01_NOME) values ('Del titolare'); commit;"));
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Del titolare'") == 1; },
      30000))
      << titolare.Errori().toStdString();
  EXPECT_FALSE(titolare.Errori().contains("locked")) << titolare.Errori().toStdString();

  // Let go: the columns are added, once, and the pages fill.
  titolare.Chiudi();
  auto* algoritmi = guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi");
  ASSERT_TRUE(guitest::WaitUntil([&] { return !userDB::InAttesa() && algoritmi->ListCount() == 1; }, 60000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(ConLaColonna(file));
  EXPECT_EQ(userDB::GetDatabaseVersion(), QStringLiteral("2.48"));
  EXPECT_EQ(log.Lines().filter(kAggiornato).size(), 1) << log.Lines().join('\n').toStdString();
  guitest::SaveArtifact(w, "systems", "older_file_held_for_reading_released.png");
}

TEST(OlderUserDatabase, AFullDiskDuringTheUpgradeIsSaidAndASaveWorksOnceThereIsRoom) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OlderUserDatabaseChild.DISABLED_DiscoPieno", &output)) << output.toStdString();
}

TEST(OlderUserDatabaseChild, DISABLED_DiscoPieno) {
  testsupport::DiscoPiccolo disco(40);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString appData = disco.Cartella() + "data/";
  const QString file = FileVecchio(appData);
  ASSERT_TRUE(disco.LasciaLiberi(0));
  Log::Capture log;

  // Said once, with the file and what to do.
  guitest::StartProgramIn(appData);
  const QList<guitest::ShownDialog> detti = guitest::StartDialogsShown();
  ASSERT_EQ(detti.size(), 1) << guitest::StartDialogs().join(" | ").toStdString();
  EXPECT_EQ(detti[0].message, kNonAggiornato);
  EXPECT_TRUE(detti[0].explanation.contains(QDir::toNativeSeparators(file))) << detti[0].explanation.toStdString();
  EXPECT_TRUE(detti[0].explanation.contains("il disco è pieno")) << detti[0].explanation.toStdString();
  EXPECT_TRUE(detti[0].explanation.contains("Libera spazio sul disco: il programma riprova da solo"))
      << detti[0].explanation.toStdString();
  EXPECT_FALSE(ConLaColonna(file));
  EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0);

  // A system made; its save is refused before its name is asked, saying
  // why: not a column, but the disk.
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 120000));
  ASSERT_TRUE(p->SistemaDisponibile());
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema non salvato");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains("non è ancora aggiornato alla versione del programma perché il "
                                                       "disco è pieno: libera spazio sul disco e riprova"))
        << dialoghi.shown[0].explanation.toStdString();
    EXPECT_FALSE(dialoghi.shown[0].explanation.contains("colonna")) << dialoghi.shown[0].explanation.toStdString();
  }

  // Room again: the same system is saved at once, without a restart.
  ASSERT_TRUE(QFile::remove(disco.Cartella() + "riempimento.bin"));
  guitest::DialogCapture dialoghi;
  testsupport::SalvaSistema(w, QStringLiteral("Dopo lo spazio"));
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->SalvataggioInCorso(); }, 120000));
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_TRUE(ConLaColonna(file));
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE where SS02_ID_SS01 = (select SS01_ID from SS01_SISTEMI "
                         "where SS01_NOME = 'Dopo lo spazio')"),
            7);
  EXPECT_EQ(log.Lines().filter(kAggiornato).size(), 1) << log.Lines().join('\n').toStdString();
  guitest::SaveArtifact(w, "systems", "older_file_full_disk_saved_after_room.png");
}

}  // namespace
