// The printer calibration row.

#include "Log.h"
#include "UserDbFixture.h"

namespace {

// Compares against literal numbers rather than ImpostazioniDiFabbrica(), so a changed default
// shows up here instead of being compared with itself. EXPECT checks let one run report each field
// that differs.
void ExpectFactory(const IM01_IMP_STAMPANTE& p) {
  EXPECT_EQ(p.IM01_ID, 1);
  EXPECT_DOUBLE_EQ(p.IM01_ZOOMX, 1.0111);
  EXPECT_DOUBLE_EQ(p.IM01_ZOOMY, 1.0011);
  EXPECT_DOUBLE_EQ(p.IM01_SCHED_LARGHEZZA, 99);
  EXPECT_DOUBLE_EQ(p.IM01_SCHED_ALTEZZA, 220);
  EXPECT_DOUBLE_EQ(p.IM01_OFFSET_LEFT, 1.6);
  EXPECT_DOUBLE_EQ(p.IM01_OFFSET_TOP, 1.3);
  EXPECT_DOUBLE_EQ(p.IM01_COL_LARGHEZZA, 75);
  EXPECT_DOUBLE_EQ(p.IM01_COL_ALTEZZA, 22.5);
  EXPECT_DOUBLE_EQ(p.IM01_COL_INI_X, 10);
  EXPECT_DOUBLE_EQ(p.IM01_COL_INI_Y, 30);
  EXPECT_DOUBLE_EQ(p.IM01_COL_DIST_Y, 24.5);
  EXPECT_DOUBLE_EQ(p.IM01_MARC_LARGHEZZA, 2.9);
  EXPECT_DOUBLE_EQ(p.IM01_MARC_ALTEZZA, 1.7);
  EXPECT_DOUBLE_EQ(p.IM01_MARC_INI_X, 1.4);
  EXPECT_DOUBLE_EQ(p.IM01_MARC_INI_Y, 1.6);
  EXPECT_DOUBLE_EQ(p.IM01_MARC_DIST_X, 4.95);
  EXPECT_DOUBLE_EQ(p.IM01_MARC_DIST_Y, 3.5);
}

}  // namespace

using CalibrationTest = UserDbTest;

TEST_F(CalibrationTest, NewDatabaseHoldsTheFactoryCalibration) {
  auto p = userDB::GetClass_IM01();
  ASSERT_TRUE(p.has_value());
  ExpectFactory(*p);
}

// The factory calibration is one set of values: the record a caller makes, the
// defaults of the table's columns (a row written with its id alone) and the
// row of a new database all hold it.
TEST_F(CalibrationTest, FactoryValuesAreTheSameEverywhere) {
  ExpectFactory(IM01_IMP_STAMPANTE{});
  ExpectFactory(userDB::ImpostazioniDiFabbrica());
  Exec("DELETE FROM IM01_IMP_STAMPANTE; INSERT INTO IM01_IMP_STAMPANTE (IM01_ID) VALUES (1);");
  // A missing row also reads as the factory values, so without this count a failed insert would go
  // unnoticed and the column defaults would not be tested.
  ASSERT_EQ(Count("select count(*) from IM01_IMP_STAMPANTE"), 1);
  auto p = userDB::GetClass_IM01();
  ASSERT_TRUE(p.has_value());
  ExpectFactory(*p);
}

TEST_F(CalibrationTest, SaveRoundsEachMeasureAndReadsBack) {
  IM01_IMP_STAMPANTE p = userDB::ImpostazioniDiFabbrica();
  // Rounding gives 1.0112. Cutting the digits off would give 1.0111, which is also the factory
  // value and would look like a save that never happened.
  p.IM01_ZOOMX = 1.01116;       // 4 decimals
  p.IM01_OFFSET_LEFT = -0.5;    // 2 decimals
  p.IM01_MARC_LARGHEZZA = 2.946;
  // Rounds to 22.5, the same as the factory value, so this field proves the rounding but not the
  // write; the other changed measures prove that.
  p.IM01_COL_ALTEZZA = 22.54;   // 1 decimal
  p.IM01_SCHED_LARGHEZZA = 99;
  bool ok = false;
  Log::Capture log;
  const QString status = userDB::Update_IM01(p, &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(status.endsWith(" - Impostazioni salvate correttamente.")) << qPrintable(status);
  EXPECT_TRUE(status.startsWith(QDate::currentDate().toString("dd/MM/yyyy") + " - ")) << qPrintable(status);
  EXPECT_TRUE(log.Contains("UPDATE IM01_IMP_STAMPANTE"));

  auto r = userDB::GetClass_IM01();
  ASSERT_TRUE(r.has_value());
  EXPECT_DOUBLE_EQ(r->IM01_ZOOMX, 1.0112);
  EXPECT_DOUBLE_EQ(r->IM01_OFFSET_LEFT, -0.5);
  EXPECT_DOUBLE_EQ(r->IM01_MARC_LARGHEZZA, 2.95);
  EXPECT_DOUBLE_EQ(r->IM01_COL_ALTEZZA, 22.5);
  EXPECT_DOUBLE_EQ(r->IM01_SCHED_LARGHEZZA, 99);
  EXPECT_DOUBLE_EQ(r->IM01_ZOOMY, 1.0011);
}

TEST_F(CalibrationTest, MissingRowReadsFactoryAndSaveCreatesIt) {
  Exec("DELETE FROM IM01_IMP_STAMPANTE;");
  auto p = userDB::GetClass_IM01();
  ASSERT_TRUE(p.has_value());
  ExpectFactory(*p);

  // Differs from the factory 1.3, so the final read can't be satisfied by the fallback for a
  // missing row. It has just two decimals, so rounding leaves it alone.
  p->IM01_OFFSET_TOP = 2.25;
  bool ok = false;
  userDB::Update_IM01(*p, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Count("select count(*) from IM01_IMP_STAMPANTE where IM01_ID = 1"), 1);
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_TOP, 2.25);
}

// RAISE(IGNORE) skips the row without raising an error, so the UPDATE succeeds with zero rows
// changed. Success therefore has to depend on the rows written, not on the absence of an error.
TEST_F(CalibrationTest, SaveThatWritesNoRowIsNoSuccess) {
  // The update is swallowed, and the row exists, so it cannot be inserted either.
  Exec("CREATE TRIGGER swallow BEFORE UPDATE ON IM01_IMP_STAMPANTE BEGIN SELECT RAISE(IGNORE); END;");
  IM01_IMP_STAMPANTE p = userDB::ImpostazioniDiFabbrica();
  p.IM01_ZOOMX = 2;
  // Starts as true so that the false below can only have been set by the save.
  bool ok = true;
  const QString status = userDB::Update_IM01(p, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(status.contains("Impostazioni salvate correttamente.")) << qPrintable(status);
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_ZOOMX, 1.0111);
}

// Only the calibration row is ever created: a record for another id that
// matches no row writes nothing and says so.
TEST_F(CalibrationTest, SaveForAnotherIdCreatesNoRow) {
  const QString before = Dump("IM01_IMP_STAMPANTE");
  for (qint64 id : {0, 2, -1}) {
    SCOPED_TRACE(id);
    IM01_IMP_STAMPANTE p = userDB::ImpostazioniDiFabbrica();
    p.IM01_ID = id;
    p.IM01_ZOOMX = 2;
    bool ok = true;
    Log::Capture log;
    const QString status = userDB::Update_IM01(p, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(status, "Impostazioni non salvate: nessuna riga è stata scritta.");
    // The unchanged table alone would not rule out an insert that was tried and left no row.
    EXPECT_FALSE(log.Contains("INSERT INTO IM01_IMP_STAMPANTE"));
    EXPECT_EQ(Dump("IM01_IMP_STAMPANTE"), before);
  }
}

TEST_F(CalibrationTest, MissingTableIsAnError) {
  Exec("DROP TABLE IM01_IMP_STAMPANTE;");
  Log::Capture log;
  // Unlike a missing row, which reads as the factory values, a missing table gives no record at
  // all, so a caller can tell the two apart.
  EXPECT_FALSE(userDB::GetClass_IM01().has_value());
  bool ok = true;
  const QString status = userDB::Update_IM01(userDB::ImpostazioniDiFabbrica(), &ok);
  EXPECT_FALSE(ok);
  // The leading 1 is SQLite's generic error code, followed by its own message.
  EXPECT_TRUE(status.startsWith("1 - no such table")) << qPrintable(status);
  // One read and one save account for both lines; a save that went on to a failing insert after
  // its failed update would log more.
  EXPECT_EQ(log.Lines().size(), 2);
}
