// Every write of the user database looks at the file's locks before it
// begins: while another program holds the file in any way (a reading in a
// transaction too, SQLite's shell "begin; select count(*) from
// sqlite_master;"), it is not begun at all, at once, whatever the handle's
// wait for locks: it never waits beside the other program's lock (a write
// waiting to end beside a reading keeps a third program from the file). It
// says so (NonIniziataPerPresa, a lock held), writes nothing and leaves no
// journal; once the file is free the same write goes through.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include <functional>
#include <memory>

#include "AltroProgramma.h"
#include "DiscoPiccolo.h"
#include "UserDbFixture.h"

namespace {

class WritesHeld : public UserDbTest {
 protected:
  void SetUp() override {
    UserDbTest::SetUp();
    SS01_SISTEMI s;
    s.SS01_NOME = QStringLiteral("Alfa");
    s.SS01_DATA = QDate(2024, 5, 1);
    ASSERT_TRUE(userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}}).ok);
    sistema = s.SS01_ID;
    algoritmo.AL01_NOME = QStringLiteral("Ritardatari");
    ASSERT_TRUE(userDB::Insert_AL01(algoritmo, &algoritmo.AL01_ID));
    for (int pos = 1; pos <= 2; ++pos) {
      AL02_REGOLE r;
      r.AL02_ID_AL01 = algoritmo.AL01_ID;
      r.AL02_POS = pos;
      r.AL02_DAL = 1;
      r.AL02_AL = 10 * pos;
      ASSERT_TRUE(userDB::Insert_AL02(r, &r.AL02_ID));
      regole.push_back(r);
    }
    // The handle would wait 10 s for another connection's lock.
    db_.SetBusyTimeout(10000);
  }

 public:
  qint64 sistema = 0;
  AL01_ALGORITMI algoritmo;
  std::vector<AL02_REGOLE> regole;
};

TEST_F(WritesHeld, EveryWriteIsNotBegunWhileAnotherProgramHoldsTheFileAndGoesThroughOnceFree) {
  struct Scrittura {
    const char* nome;
    std::function<bool(WritesHeld&)> scrivi;  // true: written
  };
  const Scrittura scritture[] = {
      {"Insert_SS01",
       [](WritesHeld&) {
         SS01_SISTEMI s;
         s.SS01_NOME = QStringLiteral("Beta");
         return userDB::Insert_SS01(s);
       }},
      {"Update_SS01", [](WritesHeld& t) { return userDB::Update_SS01(t.sistema, QStringLiteral("Gamma")); }},
      {"SalvaSistema",
       [](WritesHeld&) {
         SS01_SISTEMI s;
         s.SS01_NOME = QStringLiteral("Delta");
         return userDB::SalvaSistema(s, {ClsColonna{1, 7, 8, 9, 10, 11, 12}}).ok;
       }},
      {"Insert_SS02",
       [](WritesHeld& t) {
         SS02_COLONNE c;
         c.SS02_ID_SS01 = t.sistema;
         c.SS02_NCOL = 2;
         c.SS02_NUM1 = 1, c.SS02_NUM2 = 2, c.SS02_NUM3 = 3, c.SS02_NUM4 = 4, c.SS02_NUM5 = 5, c.SS02_NUM6 = 7;
         return userDB::Insert_SS02(c);
       }},
      {"Insert_AL01",
       [](WritesHeld&) {
         AL01_ALGORITMI a;
         a.AL01_NOME = QStringLiteral("Nuovo");
         return userDB::Insert_AL01(a);
       }},
      {"Update_AL01",
       [](WritesHeld& t) {
         AL01_ALGORITMI a = t.algoritmo;
         a.AL01_NOME = QStringLiteral("Frequenti");
         return userDB::Update_AL01(a);
       }},
      {"Insert_AL02",
       [](WritesHeld& t) {
         AL02_REGOLE r;
         r.AL02_ID_AL01 = t.algoritmo.AL01_ID;
         r.AL02_POS = 3;
         return userDB::Insert_AL02(r);
       }},
      {"Update_AL02",
       [](WritesHeld& t) {
         AL02_REGOLE r = t.regole[0];
         r.AL02_AL = 25;
         return userDB::Update_AL02(r);
       }},
      {"SpostaRegola",
       [](WritesHeld& t) {
         AL02_REGOLE a = t.regole[0], b = t.regole[1];
         return userDB::SpostaRegola(a, b);
       }},
      {"Update_IM01",
       [](WritesHeld&) {
         IM01_IMP_STAMPANTE p = userDB::ImpostazioniDiFabbrica();
         p.IM01_ZOOMX = 1.25;
         bool salvato = false;
         userDB::Update_IM01(p, &salvato);
         return salvato;
       }},
      {"AggiornaVersioneDatabase", [](WritesHeld&) { return userDB::AggiornaVersioneDatabase("9.99"); }},
      {"Delete_AL02 (una regola)", [](WritesHeld& t) { return userDB::Delete_AL02(t.regole[1]); }},
      {"EliminaSistema", [](WritesHeld& t) { return userDB::EliminaSistema(t.sistema).ok; }},
      {"EliminaAlgoritmo", [](WritesHeld& t) { return userDB::EliminaAlgoritmo(t.algoritmo).ok; }},
  };
  const QString file = db_.DatabaseFile;
  for (const char* presa : {"begin", "begin immediate", "begin exclusive"}) {
    SCOPED_TRACE(presa);
    testsupport::AltroProgramma altro(file, QString::fromLatin1(presa));
    const testsupport::FileSulDisco prima = testsupport::Fotografa(file);
    for (const Scrittura& s : scritture) {
      SCOPED_TRACE(s.nome);
      const qint64 fallite = db_.ScrittureFallite();
      QElapsedTimer t;
      t.start();
      EXPECT_FALSE(s.scrivi(*this));
      // Not the handle's 10 s: no wait at all (room for a loaded machine).
      EXPECT_LT(t.elapsed(), 1000);
      EXPECT_TRUE(userDB::NonIniziataPerPresa()) << db_.ErrorMessage.toStdString();
      EXPECT_TRUE(userDB::Occupato());
      // Not begun is no failed write: it is to be made again once free.
      EXPECT_EQ(db_.ScrittureFallite(), fallite);
      EXPECT_EQ(db_.TransactionDepth(), 0);
      EXPECT_EQ(testsupport::Fotografa(file), prima) << "nothing of the file changed";
      EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
    }
  }
  // Free: every one of them goes through.
  for (const Scrittura& s : scritture) {
    SCOPED_TRACE(s.nome);
    EXPECT_TRUE(s.scrivi(*this)) << db_.ErrorMessage.toStdString();
    EXPECT_FALSE(userDB::NonIniziataPerPresa());
  }
}

// A save of seconds lets this program and others read the file while it
// writes; another program that begins a reading meanwhile, and keeps it, is
// not waited beside at the save's end: the save is given up at once, as not
// begun (NonIniziataPerPresa), and the file is as it was; once free, the
// same save goes through.
TEST_F(WritesHeld, ASaveThatMeetsAReadingBegunMeanwhileGivesUpAtItsEndWritingNothing) {
  const QString file = db_.DatabaseFile;
  const testsupport::FileSulDisco prima = testsupport::Fotografa(file);
  std::unique_ptr<testsupport::AltroProgramma> altro;
  constexpr qint64 kColonne = 20000;
  auto colonna = [&](qint64 i) {
    // Halfway, another program reads the file in a transaction it keeps
    // (made once it has read it: the save keeps no one from reading).
    if (i == kColonne / 2) altro = std::make_unique<testsupport::AltroProgramma>(file, QStringLiteral("begin"));
    return ClsColonna{i + 1, 1 + i % 80, 2 + i % 80, 3 + i % 80, 4 + i % 80, 5 + i % 80, 6 + i % 80};
  };
  SS01_SISTEMI s;
  s.SS01_NOME = QStringLiteral("Di secondi");
  QElapsedTimer t;
  t.start();
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, kColonne, colonna);
  ASSERT_TRUE(altro) << "the other program could not read while the save wrote";
  EXPECT_FALSE(e.ok);
  EXPECT_TRUE(e.presa) << e.messaggio.toStdString();
  EXPECT_LT(t.elapsed(), 5000) << "no wait of the handle's 10 s beside the reading";
  EXPECT_EQ(db_.TransactionDepth(), 0);
  EXPECT_EQ(testsupport::Fotografa(file), prima) << "nothing of the save in the file";
  EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0);
  altro.reset();
  s = SS01_SISTEMI();
  s.SS01_NOME = QStringLiteral("Di secondi");
  const userDB::EsitoScrittura dopo =
      userDB::SalvaSistema(s, kColonne, [](qint64 i) { return ClsColonna{i + 1, 1, 2, 3, 4, 5, 6}; });
  EXPECT_TRUE(dopo.ok) << dopo.messaggio.toStdString();
  EXPECT_EQ(Count("select count(*) from SS02_COLONNE where SS02_ID_SS01 = " + QString::number(dopo.id)), kColonne);
}

// A reading of this program's own (another connection of the process, which
// the look at the locks does not see) is waited for as before: the write
// begins once it ends, and is no refusal for another program.
TEST_F(WritesHeld, AReadingOfTheProgramsOwnIsWaitedForNotTakenForAnotherProgram) {
  DbSQLite propria(db_.DatabaseFile);
  ASSERT_TRUE(propria.Connect());
  propria.SQLExecute(QStringLiteral("begin; select count(*) from SS01_SISTEMI;"));
  ASSERT_FALSE(propria.Error);
  std::thread fine([&propria] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    propria.SQLExecute(QStringLiteral("commit"));
  });
  EXPECT_TRUE(userDB::Update_SS01(sistema, QStringLiteral("Dopo la lettura propria")))
      << db_.ErrorMessage.toStdString();
  fine.join();
  EXPECT_EQ(Count("select count(*) from SS01_SISTEMI where SS01_NOME = 'Dopo la lettura propria'"), 1);
}

}  // namespace
