// Start-up upgrade of user databases made by older versions of the program.

#include <map>

#include "App.h"
#include "Log.h"
#include "SavedSystemSupport.h"
#include "TestSupport.h"
#include "SistemaSalvato.h"
#include "UserDbFixture.h"

namespace {

const QStringList kFixed = {"SS01_FISSA1", "SS01_FISSA1_NUM", "SS01_FISSA2", "SS01_FISSA2_NUM"};
const QStringList kGroups = {"SS01_GRUPPO1", "SS01_GRUPPO1_MIN", "SS01_GRUPPO1_MAX", "SS01_GRUPPO1_NUMS",
                             "SS01_GRUPPO2", "SS01_GRUPPO2_MIN", "SS01_GRUPPO2_MAX", "SS01_GRUPPO2_NUMS",
                             "SS01_GRUPPO3", "SS01_GRUPPO3_MIN", "SS01_GRUPPO3_MAX", "SS01_GRUPPO3_NUMS"};

struct OldDb {
  const char* what;
  const char* version;  // nullptr: no version table at all
  QStringList missing;  // columns the old saved-systems table lacks
};

}  // namespace

class UpgradeTest : public UserDbTest {
 protected:
  // Turns the fresh database into one of an older program, holding one saved system.
  void MakeOld(const OldDb& old) {
    SS01_SISTEMI s;
    s.SS01_NOME = "vecchio";
    ClsColonna c;
    c.ID = 1;
    c.Num1 = 1, c.Num2 = 2, c.Num3 = 3, c.Num4 = 4, c.Num5 = 5, c.Num6 = 6;
    ASSERT_TRUE(userDB::SalvaSistema(s, {c}).ok);
    for (const QString& col : old.missing) Exec("ALTER TABLE SS01_SISTEMI DROP COLUMN " + col + ";");
    if (old.version) Exec(QString("UPDATE IM00_SETTINGS SET IM00_VERSION = '%1';").arg(old.version));
    else Exec("DROP TABLE IM00_SETTINGS;");
  }
  QStringList Ss01Columns() {
    auto rs = db_.SQLSelect("select * from SS01_SISTEMI limit 0");
    return rs ? rs->Columns() : QStringList();
  }
  QString Schema() { return Dump("sqlite_master"); }
};

TEST_F(UpgradeTest, OlderDatabasesGetTheMissingColumnsOnce) {
  const QStringList fresh = Ss01Columns();
  ASSERT_EQ(fresh.size(), 76);
  const OldDb cases[] = {
      {"no version table", nullptr, kFixed + kGroups},
      {"1.00", "1.00", kFixed + kGroups},
      {"2.13", "2.13", kGroups},
      {"2.20", "2.20", {}},
      {"2.48 that lost its group columns", "2.48", kGroups},
  };
  for (const OldDb& old : cases) {
    SCOPED_TRACE(old.what);
    TearDown();
    ASSERT_TRUE(QFile::remove(db_.DatabaseFile));
    SetUp();
    MakeOld(old);
    ASSERT_EQ(Ss01Columns().size(), 76 - old.missing.size());

    {
      Log::Capture log;
      EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
      EXPECT_TRUE(log.Lines().isEmpty()) << qPrintable(log.Lines().join("\n"));
    }
    EXPECT_EQ(Ss01Columns(), fresh);
    EXPECT_EQ(userDB::GetDatabaseVersion(&db_), App::VersioneMaxjMin());
    // The system saved before reads the defaults of the added columns.
    auto rs = userDB::GetRs_SS01(0);
    ASSERT_TRUE(rs.has_value());
    for (const QString& col : old.missing) {
      const DatabaseField f = rs->Field(0, col);
      if (col.endsWith("_NUMS")) EXPECT_TRUE(f.IsNull()) << qPrintable(col);
      else EXPECT_EQ(f.IntegerValue(), col.endsWith("_MAX") ? 1 : 0) << qPrintable(col);
    }

    // The next start finds nothing to do and writes nothing.
    const QString schema = Schema();
    const QString settings = Dump("IM00_SETTINGS");
    const int changes = sqlite3_total_changes(db_.Handle());
    Log::Capture log;
    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(sqlite3_total_changes(db_.Handle()), changes);
    EXPECT_EQ(Schema(), schema);
    EXPECT_EQ(Dump("IM00_SETTINGS"), settings);
    EXPECT_TRUE(log.Lines().isEmpty());
  }
}

// Every column the program writes into the saved systems' table is given back
// to a table that lacks it, whatever its version row says, declared as a new
// database declares it; a system saved before keeps its values, and a save
// writes every setting again.
TEST_F(UpgradeTest, EveryColumnTheProgramWritesIsAddedWhenMissing) {
  auto declarations = [this] {
    QStringList out;
    auto rs = db_.SQLSelect("pragma table_info(SS01_SISTEMI)");
    for (int r = 0; rs && r < rs->RecordCount(); ++r)
      out << rs->Field(r, "name").StringValue() + " " + rs->Field(r, "type").StringValue() + " " +
                 rs->Field(r, "notnull").StringValue() + " " + rs->Field(r, "dflt_value").StringValue() + " " +
                 rs->Field(r, "pk").StringValue();
    out.sort();
    return out;
  };
  const QStringList fresh = declarations();
  // The insert's table of columns and the schema agree: every column but the key.
  QStringList schemaColumns = Ss01Columns();
  schemaColumns.removeAll("SS01_ID");
  EXPECT_EQ(userDB::ColonneScritteSS01(), schemaColumns);

  const OldDb cases[] = {
      {"2.48 without the twins' maximum", "2.48", {"SS01_GEMELLI_MAX"}},
      {"2.48 without a sum, a range and a group column", "2.48",
       {"SS01_SOMMA_MAX_VAL", "SS01_GRP_46_90_MIN", "SS01_GRUPPO2_NUMS"}},
      {"2.20 without its name and date", "2.20", {"SS01_NOME", "SS01_DATA"}},
  };
  for (const OldDb& old : cases) {
    SCOPED_TRACE(old.what);
    TearDown();
    ASSERT_TRUE(QFile::remove(db_.DatabaseFile));
    SetUp();
    MakeOld(old);
    const QString before = Dump("SS02_COLONNE");
    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(declarations(), fresh);
    EXPECT_EQ(Dump("SS02_COLONNE"), before);

    // The saved system is still there, and a save writes every setting.
    SS01_SISTEMI s;
    s.SS01_NOME = "nuovo";
    s.SS01_SOMMA_MAX_VAL = 250;
    s.SS01_GEMELLI_MAX = 2;
    s.SS01_GRUPPO2_NUMS = "5-6";
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, {});
    ASSERT_TRUE(e.ok) << e.messaggio.toStdString();
    auto rs = userDB::GetRs_SS01(0);
    ASSERT_TRUE(rs.has_value());
    ASSERT_EQ(rs->RecordCount(), 2);
    for (int r = 0; r < 2; ++r) {
      const SS01_SISTEMI read = userDB::LeggiSS01(*rs, r);
      if (read.SS01_ID != e.id) {
        EXPECT_EQ(read.SS01_NOME, old.missing.contains("SS01_NOME") ? "" : "vecchio");
        continue;
      }
      EXPECT_EQ(read.SS01_NOME, "nuovo");
      EXPECT_EQ(read.SS01_SOMMA_MAX_VAL, 250);
      EXPECT_EQ(read.SS01_GEMELLI_MAX, 2);
      EXPECT_EQ(read.SS01_GRUPPO2_NUMS, "5-6");
    }
  }
}

// Every column the program reads in the other tables (columns, algorithms,
// rules, calibration) comes back when a table lacks it, declared as in a new
// database, in the same one transaction as the saved systems' columns; the
// rows kept read as before, the added column at its default.
TEST_F(UpgradeTest, EveryColumnTheProgramReadsInTheOtherTablesIsAddedWhenMissing) {
  auto declarations = [this](const QString& table) {
    QStringList out;
    auto rs = db_.SQLSelect("pragma table_info(" + table + ")");
    for (int r = 0; rs && r < rs->RecordCount(); ++r)
      out << rs->Field(r, "name").StringValue() + " " + rs->Field(r, "type").StringValue() + " " +
                 rs->Field(r, "notnull").StringValue() + " " + rs->Field(r, "dflt_value").StringValue() + " " +
                 rs->Field(r, "pk").StringValue();
    out.sort();
    return out;
  };
  struct Case {
    const char* what;
    QString drop;              // the statements that take the columns away
    QStringList tables;        // whose declarations must come back
  };
  const Case cases[] = {
      {"algorithms without a description", "alter table AL01_ALGORITMI drop column AL01_DESCR;", {"AL01_ALGORITMI"}},
      {"algorithms without a date nor a name",
       "alter table AL01_ALGORITMI drop column AL01_DATA; alter table AL01_ALGORITMI drop column AL01_NOME;",
       {"AL01_ALGORITMI"}},
      {"a calibration without a mark's distance", "alter table IM01_IMP_STAMPANTE drop column IM01_MARC_DIST_Y;",
       {"IM01_IMP_STAMPANTE"}},
      {"every table lacking one", "alter table SS01_SISTEMI drop column SS01_GEMELLI_MAX; "
                                  "alter table AL01_ALGORITMI drop column AL01_NOME; "
                                  "alter table IM01_IMP_STAMPANTE drop column IM01_ZOOMX;",
       {"SS01_SISTEMI", "AL01_ALGORITMI", "IM01_IMP_STAMPANTE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    ASSERT_TRUE(QFile::remove(db_.DatabaseFile));
    SetUp();
    std::map<QString, QStringList> fresh;
    for (const QString& t : c.tables) fresh[t] = declarations(t);
    // Something stored in each table.
    ClsColonna col;
    col.ID = 1, col.Num1 = 1, col.Num2 = 2, col.Num3 = 3, col.Num4 = 4, col.Num5 = 5, col.Num6 = 6;
    SS01_SISTEMI s;
    s.SS01_NOME = "vecchio";
    ASSERT_TRUE(userDB::SalvaSistema(s, {col}).ok);
    const qint64 alg = testsupport::SalvaAlgoritmoDiProva("Mio", QDate(), {{3, 9}}, "Descritto");
    ASSERT_GT(alg, 0);
    Exec(c.drop);
    // The version row says it is current: the columns are added all the same.
    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    for (const QString& t : c.tables) EXPECT_EQ(declarations(t), fresh[t]) << t.toStdString();
    EXPECT_EQ(db_.TransactionDepth(), 0);

    // Every reading works on the rows kept; the added columns at their defaults.
    const std::vector<ClsColonna> colonne = userDB::CaricaColonne(s.SS01_ID);
    ASSERT_EQ(colonne.size(), 1u);
    EXPECT_EQ(colonne[0].Num6, 6);
    auto algoritmi = userDB::GetRs_AL01(0);
    ASSERT_TRUE(algoritmi.has_value());
    EXPECT_EQ(algoritmi->RecordCount(), 1);
    AL01_ALGORITMI a;
    a.AL01_ID = alg;
    auto regole = userDB::GetRs_AL02(a);
    ASSERT_TRUE(regole.has_value());
    EXPECT_EQ(regole->RecordCount(), 1);
    EXPECT_EQ(userDB::ToAL02(*regole, 0).AL02_DAL, 3);
    const auto calibrazione = userDB::GetClass_IM01();
    ASSERT_TRUE(calibrazione.has_value());
    EXPECT_DOUBLE_EQ(calibrazione->IM01_ZOOMX, userDB::ImpostazioniDiFabbrica().IM01_ZOOMX);
    EXPECT_DOUBLE_EQ(calibrazione->IM01_MARC_DIST_Y, userDB::ImpostazioniDiFabbrica().IM01_MARC_DIST_Y);
    // And nothing is done at the next start.
    const QString schema = Schema();
    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(Schema(), schema);
  }
}

// A table of saved columns that lost a column of their numbers, their
// number or their system is never made whole with a value that would be read
// as theirs: the upgrade leaves it as it is, says which columns it lacks, and
// writes nothing to the file; the columns then cannot be read, and nothing
// can be saved beside them.
TEST_F(UpgradeTest, TheSavedColumnsTableIsNeverGivenAColumnOfZeros) {
  const struct {
    const char* what;
    QString drop;
    QStringList lacking;
  } cases[] = {
      {"without the sixth number", "alter table SS02_COLONNE drop column SS02_NUM6;", {"SS02_NUM6"}},
      {"without the first and the third number",
       "alter table SS02_COLONNE drop column SS02_NUM1; alter table SS02_COLONNE drop column SS02_NUM3;",
       {"SS02_NUM1", "SS02_NUM3"}},
      {"without the column's number",
       "drop index IX_SS02_ID_SS01; alter table SS02_COLONNE drop column SS02_NCOL;", {"SS02_NCOL"}},
      {"without the system it belongs to",
       "drop index IX_SS02_ID_SS01; alter table SS02_COLONNE drop column SS02_ID_SS01;", {"SS02_ID_SS01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    ASSERT_TRUE(QFile::remove(db_.DatabaseFile));
    SetUp();
    ClsColonna col;
    col.ID = 1, col.Num1 = 1, col.Num2 = 2, col.Num3 = 3, col.Num4 = 4, col.Num5 = 5, col.Num6 = 6;
    SS01_SISTEMI s;
    s.SS01_NOME = "vecchio";
    ASSERT_TRUE(userDB::SalvaSistema(s, {col}).ok);
    EXPECT_EQ(userDB::ColonneMancantiSS02(db_), QStringList());
    Exec(c.drop);
    // Another table lacking a column it can be given, in the same file.
    Exec("alter table AL01_ALGORITMI drop column AL01_DESCR;");
    const QString columns = Dump("SS02_COLONNE");
    auto schemaOf = [this] {
      auto rs = db_.SQLSelect("select sql from sqlite_master where name = 'SS02_COLONNE'");
      return rs ? rs->Field(0, 0).StringValue() : QString();
    };
    const QString before = schemaOf();

    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(schemaOf(), before) << "no column added";
    EXPECT_EQ(Dump("SS02_COLONNE"), columns);
    EXPECT_EQ(userDB::ColonneMancantiSS02(db_), c.lacking);
    EXPECT_EQ(Count("select count(AL01_DESCR) from AL01_ALGORITMI"), 0) << "the other tables are healed";

    // The columns are not read as if they were whole, and a save takes
    // nothing: neither the system nor its columns.
    EXPECT_TRUE(userDB::CaricaColonne(s.SS01_ID).empty());
    EXPECT_TRUE(userDB::UltimaLetturaFallita());
    const QString systems = Dump("SS01_SISTEMI");
    EXPECT_FALSE(userDB::SalvaSistema(s, {col}).ok);
    EXPECT_EQ(Dump("SS01_SISTEMI"), systems);
    EXPECT_EQ(db_.TransactionDepth(), 0);

    // Nothing more is done at the next start.
    const int changes = sqlite3_total_changes(db_.Handle());
    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(sqlite3_total_changes(db_.Handle()), changes);
  }
}

// A table of rules that lost a column of theirs (their source, command,
// range, position or algorithm), or algorithms that lost their key, are never
// made whole with a value that would be read as the rules' own: the upgrade
// leaves the rules as they are, says which columns lack, and writes nothing
// to them; the rules then cannot be read. The algorithms' other columns are
// still given back beside them.
TEST_F(UpgradeTest, TheRulesTableIsNeverGivenAColumn) {
  const struct {
    const char* what;
    QString drop;
    QStringList lacking;
  } cases[] = {
      {"without their source", "alter table AL02_REGOLE drop column AL02_TIPO;", {"AL02_TIPO"}},
      {"without their command", "alter table AL02_REGOLE drop column AL02_COMANDO;", {"AL02_COMANDO"}},
      {"without the start and the end of their range",
       "alter table AL02_REGOLE drop column AL02_DAL; alter table AL02_REGOLE drop column AL02_AL;",
       {"AL02_DAL", "AL02_AL"}},
      {"without their position", "drop index IX_AL02_ID_AL01; alter table AL02_REGOLE drop column AL02_POS;",
       {"AL02_POS"}},
      {"without their algorithm", "drop index IX_AL02_ID_AL01; alter table AL02_REGOLE drop column AL02_ID_AL01;",
       {"AL02_ID_AL01"}},
      {"algorithms without their key",
       "alter table AL01_ALGORITMI rename to VECCHI; create table AL01_ALGORITMI (AL01_DATA text, AL01_NOME text); "
       "insert into AL01_ALGORITMI select AL01_DATA, AL01_NOME from VECCHI; drop table VECCHI;",
       {"AL01_ID"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    ASSERT_TRUE(QFile::remove(db_.DatabaseFile));
    SetUp();
    const qint64 alg = testsupport::SalvaAlgoritmoDiProva("Mio", QDate(2024, 3, 5), {{10, 20}, {1, 30}}, "Descritto");
    ASSERT_GT(alg, 0);
    EXPECT_EQ(userDB::ColonneMancantiRegole(db_), QStringList());
    Exec(c.drop);
    // Another column that can be given, in the same file.
    if (!QString::fromLatin1(c.what).startsWith("algorithms")) Exec("alter table AL01_ALGORITMI drop column AL01_DESCR;");
    auto schemaOf = [this] {
      auto rs = db_.SQLSelect("select sql from sqlite_master where name = 'AL02_REGOLE'");
      return rs ? rs->Field(0, 0).StringValue() : QString();
    };
    const QString before = schemaOf();
    const QString rules = Dump("AL02_REGOLE");

    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(schemaOf(), before) << "no column added";
    EXPECT_EQ(Dump("AL02_REGOLE"), rules);
    EXPECT_EQ(userDB::ColonneMancantiRegole(db_), c.lacking);
    EXPECT_EQ(Count("select count(*) from AL01_ALGORITMI where AL01_DESCR = ''"), 1)
        << "the algorithms get their description, empty";

    // A rule is never read without a column of its own.
    AL01_ALGORITMI a;
    a.AL01_ID = alg;
    if (c.lacking.first().startsWith("AL02")) {
      EXPECT_FALSE(userDB::GetRs_AL02(a).has_value());
      EXPECT_TRUE(userDB::UltimaLetturaFallita());
    }

    // Nothing more is done at the next start.
    const int changes = sqlite3_total_changes(db_.Handle());
    EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
    EXPECT_EQ(sqlite3_total_changes(db_.Handle()), changes);
  }
}

namespace {
// Refuses every ALTER TABLE after the first few.
int g_altersAllowed = 0;
int DenyLateAlters(void*, int action, const char*, const char*, const char*, const char*) {
  if (action != SQLITE_ALTER_TABLE) return SQLITE_OK;
  return g_altersAllowed-- > 0 ? SQLITE_OK : SQLITE_DENY;
}
}  // namespace

TEST_F(UpgradeTest, UpgradeThatFailsHalfWayIsTriedAgain) {
  MakeOld({"1.00", "1.00", kFixed + kGroups});
  const QString schema = Schema();
  g_altersAllowed = 5;
  sqlite3_set_authorizer(db_.Handle(), DenyLateAlters, nullptr);
  {
    Log::Capture log;
    EXPECT_FALSE(userDB::UpgradeUserDatabase(db_));
    EXPECT_TRUE(log.AnyStartsWith("wMain.Open - ErrorCode: 23 - ErrorMessage: not authorized"))
        << qPrintable(log.Lines().join("\n"));
  }
  sqlite3_set_authorizer(db_.Handle(), nullptr, nullptr);
  EXPECT_EQ(Schema(), schema);  // no column half-added
  EXPECT_EQ(userDB::GetDatabaseVersion(&db_), "1.00");
  EXPECT_EQ(db_.TransactionDepth(), 0);

  EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
  EXPECT_EQ(Ss01Columns().size(), 76);
  EXPECT_EQ(userDB::GetDatabaseVersion(&db_), App::VersioneMaxjMin());

  // The added columns take a whole saved system.
  SS01_SISTEMI s;
  s.SS01_GRUPPO2 = 1;
  s.SS01_GRUPPO2_MAX = 4;
  s.SS01_GRUPPO2_NUMS = "5-6-7";
  s.SS01_FISSA2_NUM = 77;
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, {});
  ASSERT_TRUE(e.ok);
  auto rs = userDB::GetRs_SS01(0);
  SS01_SISTEMI r;
  for (int i = 0; i < rs->RecordCount(); ++i)
    if (rs->Field(i, "SS01_ID").IntegerValue() == e.id) r = salvataggio::ToSS01(*rs, i);
  EXPECT_EQ(r.SS01_GRUPPO2_MAX, 4);
  EXPECT_EQ(r.SS01_GRUPPO2_NUMS, "5-6-7");
  EXPECT_EQ(r.SS01_FISSA2_NUM, 77);
  EXPECT_TRUE(r.ConCondizioni);
}

TEST(UserDbVersion, VersionNumbers) {
  const std::pair<const char*, qint64> cases[] = {
      {"2.48", 248}, {"1.00", 100}, {"", 0}, {"1.2.3", 12}, {"2.13", 213}, {"abc", 0}, {"2.4x", 24},
      {" 2.48", 248}, {"-1.5", -15}, {"+3", 3}, {"1.5e2", 1500}, {"2.e", 2}, {"1.e+", 1}, {".", 0}, {"+", 0}, {"-.", 0}};
  for (auto [text, number] : cases) EXPECT_EQ(userDB::NumeroVersione(text), number) << text;
}

TEST_F(UpgradeTest, VersionRowReadersAndWriter) {
  EXPECT_TRUE(userDB::ChekIfTableExists("  IM00_SETTINGS ", &db_));
  EXPECT_FALSE(userDB::ChekIfTableExists("im00_settings", &db_));
  Exec("CREATE TABLE [O'Neil's] (x);");
  EXPECT_TRUE(userDB::ChekIfTableExists("O'Neil's", &db_));

  // A version table that lost its row gets it back from the upgrade.
  Exec("DELETE FROM IM00_SETTINGS;");
  EXPECT_TRUE(userDB::AggiornaVersioneDatabase("2.48", &db_));
  EXPECT_EQ(userDB::GetDatabaseVersion(&db_), "");
  EXPECT_TRUE(userDB::UpgradeUserDatabase(db_));
  EXPECT_EQ(userDB::GetDatabaseVersion(&db_), App::VersioneMaxjMin());

  EXPECT_TRUE(userDB::AggiornaVersioneDatabase(" 2.47 ", &db_));
  EXPECT_EQ(userDB::GetDatabaseVersion(&db_), "2.47");
  Exec("DROP TABLE IM00_SETTINGS;");
  Log::Capture log;
  EXPECT_FALSE(userDB::AggiornaVersioneDatabase("2.48", &db_));
  EXPECT_TRUE(log.AnyStartsWith("userDB.AggiornaVersioneDatabase - ErrorCode: 1 - ErrorMessage: no such table"));
  EXPECT_EQ(userDB::GetDatabaseVersion(&db_), "");
}

// The user database the build ships is a new one at the program's version.
TEST(ShippedUserDatabase, IsCurrentAndHoldsTheFactoryCalibration) {
  QTemporaryDir dir;
  const QString copy = dir.filePath("UserData.s3db");
  ASSERT_TRUE(QFile::copy(testsupport::BinaryPath("share/quintora/IniFiles/UserData.s3db"), copy));
  DbSQLite db(copy);
  ASSERT_TRUE(db.Connect());
  EXPECT_EQ(userDB::GetDatabaseVersion(&db), App::VersioneMaxjMin());
  auto rs = db.SQLSelect("select * from SS01_SISTEMI limit 0");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->FieldCount(), 76);
  auto p = userDB::GetClass_IM01(&db);
  ASSERT_TRUE(p.has_value());
  EXPECT_DOUBLE_EQ(p->IM01_MARC_DIST_X, 4.95);
  EXPECT_FALSE(userDB::GetRs_SS01(0, &db).has_value());
  const int changes = sqlite3_total_changes(db.Handle());
  EXPECT_TRUE(userDB::UpgradeUserDatabase(db));
  EXPECT_EQ(sqlite3_total_changes(db.Handle()), changes);
}
