// Saving a generated system: the header made from the page's settings, the
// proposed name, and the save itself (all or nothing, nothing on a cancel).
#include <gtest/gtest.h>

#include <QDate>

#include "UserDbFixture.h"
#include "data/user/ColonneCompatte.h"
#include "IntegralSystem.h"
#include "Log.h"
#include "SistemaSalvato.h"

namespace {

using salvataggio::ImpostazioniSistema;

// Follows a system from the page's settings to the user database. RecordSistema turns the
// settings, a column count and a date into a header; Salva then asks for a name, writes the header
// with its columns and reports an outcome. Conditioned supplies the settings, Fields turns a
// header into text so that two can be compared whole, and Confirm takes the place of the naming
// dialog. The header tests need no database, while the SaveSystem tests read the tables back, and
// for a cancelled or failed save compare them with a dump taken beforehand.
constexpr auto Integral = &testsupport::IntegraleIn<ColonneCompatte>;

// A conditioned system whose every setting has a value of its own.
ImpostazioniSistema Conditioned() {
  ImpostazioniSistema imp;
  // The leading 0 is not a chosen number: the header made from this list counts 7 numbers and
  // begins with 3.
  imp.numeriSelezionati = {0, 3, 5, 17, 25, 44, 61, 90};
  // An index, not the guarantee itself: 0 stands for 6, 2 for 4, 3 for 3 and 4 for 2, as the
  // proposed names show. Here the header gets 4 out of 6.
  imp.idxGaranzia = 2;
  engine::Condizioni& c = imp.condizioni;
  c.bUsaSomme = true;
  c.iSommaMin = 120;
  c.iSommaMax = 310;
  c.bUsaPariDispari = true;
  // Four of the seven splits are ticked. The others keep their default and must reach the header
  // as 0.
  c.bUsaPariDisp15 = c.bUsaPariDisp24 = c.bUsaPariDisp33 = c.bUsaPariDisp60 = true;
  // Switched off but with a value of its own: the header must store both the 0 and the 3. The
  // second fixed number below is set up the same way.
  c.bUsaDistMin = false;
  c.iDistanzaMin = 3;
  c.bUsaDistMax = true;
  c.iDistanzaMax = 41;
  // Range i: ticked when i % 3 == 0, minimum i % 2, maximum 2 + i % 4.
  for (int i = 0; i < 11; ++i) {
    // The members of r refer to the fields of c, so writing to them changes the settings even
    // though r itself is const.
    const engine::Condizioni::RifIntervallo r = c.Intervallo(i);
    // Range 3 gets ticked, 1 and 5; range 10 gets unticked, 0 and 4. The three remainders together
    // repeat only after 12 steps, so no two of the 11 ranges share the same values and a mix-up
    // between ranges shows.
    r.on = i % 3 == 0;
    r.min = i % 2;
    r.max = 2 + i % 4;
  }
  c.bGemelli = true;
  c.iGemelliMin = 0;
  c.iGemelliMax = 2;
  c.bUsaFissa1 = true;
  c.iFissaNum1 = 17;
  c.bUsaFissa2 = false;
  c.iFissaNum2 = 7;
  // Groups 1 and 3 are set and group 2 is left alone, so its defaults (off, 0, 1, no numbers) are
  // checked too.
  c.bGrpNum1 = true;
  c.GrpNum1Min = 1;
  c.GrpNum1Max = 2;
  c.GrpNums1 = {5, 12, 33};
  c.bGrpNum3 = true;
  c.GrpNum3Min = 2;
  c.GrpNum3Max = 3;
  c.GrpNums3 = {40, 41, 60, 88};
  return imp;
}

// Every field of a header read back, by name.
QMap<QString, QString> Fields(const SS01_SISTEMI& s) {
  // SS01_ID and ConCondizioni are not in the map, so tests that care about them compare them
  // separately.
  QMap<QString, QString> f;
// The key is the member's own name turned into text, so key and field cannot drift apart. QVariant
// gives numbers and strings the same text form. The date is optional and is added by hand after
// the list, empty when it is not set.
#define QNT_F(x) f[#x] = QVariant(s.x).toString();
  QNT_F(SS01_NOME) QNT_F(SS01_TOT_NUMERI) QNT_F(SS01_NUMERI) QNT_F(SS01_IDX_GARANZIA) QNT_F(SS01_GARANZIA_DEL)
  QNT_F(SS01_GARANZIA_CON) QNT_F(SS01_TOT_COLONNE) QNT_F(SS01_SOMMA_MIN_MAX) QNT_F(SS01_SOMMA_MIN_VAL)
  QNT_F(SS01_SOMMA_MAX_VAL) QNT_F(SS01_PARI_DISP) QNT_F(SS01_PARI_DISP_06) QNT_F(SS01_PARI_DISP_15)
  QNT_F(SS01_PARI_DISP_24) QNT_F(SS01_PARI_DISP_33) QNT_F(SS01_PARI_DISP_42) QNT_F(SS01_PARI_DISP_51)
  QNT_F(SS01_PARI_DISP_60) QNT_F(SS01_DISTANZA_MIN) QNT_F(SS01_DISTANZA_MIN_VAL) QNT_F(SS01_DISTANZA_MAX)
  QNT_F(SS01_DISTANZA_MAX_VAL) QNT_F(SS01_GRP_01_15) QNT_F(SS01_GRP_01_15_MIN) QNT_F(SS01_GRP_01_15_MAX)
  QNT_F(SS01_GRP_16_30) QNT_F(SS01_GRP_16_30_MIN) QNT_F(SS01_GRP_16_30_MAX) QNT_F(SS01_GRP_31_45)
  QNT_F(SS01_GRP_31_45_MIN) QNT_F(SS01_GRP_31_45_MAX) QNT_F(SS01_GRP_46_60) QNT_F(SS01_GRP_46_60_MIN)
  QNT_F(SS01_GRP_46_60_MAX) QNT_F(SS01_GRP_61_75) QNT_F(SS01_GRP_61_75_MIN) QNT_F(SS01_GRP_61_75_MAX)
  QNT_F(SS01_GRP_76_90) QNT_F(SS01_GRP_76_90_MIN) QNT_F(SS01_GRP_76_90_MAX) QNT_F(SS01_GRP_01_30)
  QNT_F(SS01_GRP_01_30_MIN) QNT_F(SS01_GRP_01_30_MAX) QNT_F(SS01_GRP_31_60) QNT_F(SS01_GRP_31_60_MIN)
  QNT_F(SS01_GRP_31_60_MAX) QNT_F(SS01_GRP_61_90) QNT_F(SS01_GRP_61_90_MIN) QNT_F(SS01_GRP_61_90_MAX)
  QNT_F(SS01_GRP_01_45) QNT_F(SS01_GRP_01_45_MIN) QNT_F(SS01_GRP_01_45_MAX) QNT_F(SS01_GRP_46_90)
  QNT_F(SS01_GRP_46_90_MIN) QNT_F(SS01_GRP_46_90_MAX) QNT_F(SS01_GEMELLI) QNT_F(SS01_GEMELLI_MIN)
  QNT_F(SS01_GEMELLI_MAX) QNT_F(SS01_FISSA1) QNT_F(SS01_FISSA1_NUM) QNT_F(SS01_FISSA2) QNT_F(SS01_FISSA2_NUM)
  QNT_F(SS01_GRUPPO1) QNT_F(SS01_GRUPPO1_MIN) QNT_F(SS01_GRUPPO1_MAX) QNT_F(SS01_GRUPPO1_NUMS)
  QNT_F(SS01_GRUPPO2) QNT_F(SS01_GRUPPO2_MIN) QNT_F(SS01_GRUPPO2_MAX) QNT_F(SS01_GRUPPO2_NUMS)
  QNT_F(SS01_GRUPPO3) QNT_F(SS01_GRUPPO3_MIN) QNT_F(SS01_GRUPPO3_MAX) QNT_F(SS01_GRUPPO3_NUMS)
#undef QNT_F
  f["SS01_DATA"] = s.SS01_DATA ? s.SS01_DATA->toString(Qt::ISODate) : "";
  return f;
}

// A naming step that confirms `name` and remembers the proposal.
salvataggio::ChiediNome Confirm(const QString& name, QString* proposed = nullptr) {
  // The name is copied into the lambda, but the proposal is written through a pointer, so the
  // caller's string must live until the save has asked. Returning a value confirms; an empty
  // optional would cancel.
  return [name, proposed](const QString& p) -> std::optional<QString> {
    if (proposed) *proposed = p;
    return name;
  };
}

TEST(SaveSystemRecord, EverySettingGoesToItsField) {
  // The date is passed in, so the result does not depend on the day of the test. 35 is not worked
  // out from the settings; it goes straight into SS01_TOT_COLONNE.
  const SS01_SISTEMI s = salvataggio::RecordSistema(Conditioned(), 35, QDate(2025, 6, 14));
  const QMap<QString, QString> f = Fields(s);
  const QMap<QString, QString> expected = {
      {"SS01_DATA", "2025-06-14"}, {"SS01_NOME", ""}, {"SS01_TOT_NUMERI", "7"},
      {"SS01_NUMERI", "3,5,17,25,44,61,90"}, {"SS01_IDX_GARANZIA", "2"}, {"SS01_GARANZIA_DEL", "4"},
      {"SS01_GARANZIA_CON", "6"}, {"SS01_TOT_COLONNE", "35"}, {"SS01_SOMMA_MIN_MAX", "1"},
      {"SS01_SOMMA_MIN_VAL", "120"}, {"SS01_SOMMA_MAX_VAL", "310"}, {"SS01_PARI_DISP", "1"},
      {"SS01_PARI_DISP_06", "0"}, {"SS01_PARI_DISP_15", "1"}, {"SS01_PARI_DISP_24", "1"},
      {"SS01_PARI_DISP_33", "1"}, {"SS01_PARI_DISP_42", "0"}, {"SS01_PARI_DISP_51", "0"},
      {"SS01_PARI_DISP_60", "1"}, {"SS01_DISTANZA_MIN", "0"}, {"SS01_DISTANZA_MIN_VAL", "3"},
      {"SS01_DISTANZA_MAX", "1"}, {"SS01_DISTANZA_MAX_VAL", "41"},
      // Range i: ticked when i % 3 == 0, minimum i % 2, maximum 2 + i % 4.
      {"SS01_GRP_01_15", "1"}, {"SS01_GRP_01_15_MIN", "0"}, {"SS01_GRP_01_15_MAX", "2"},
      {"SS01_GRP_16_30", "0"}, {"SS01_GRP_16_30_MIN", "1"}, {"SS01_GRP_16_30_MAX", "3"},
      {"SS01_GRP_31_45", "0"}, {"SS01_GRP_31_45_MIN", "0"}, {"SS01_GRP_31_45_MAX", "4"},
      {"SS01_GRP_46_60", "1"}, {"SS01_GRP_46_60_MIN", "1"}, {"SS01_GRP_46_60_MAX", "5"},
      {"SS01_GRP_61_75", "0"}, {"SS01_GRP_61_75_MIN", "0"}, {"SS01_GRP_61_75_MAX", "2"},
      {"SS01_GRP_76_90", "0"}, {"SS01_GRP_76_90_MIN", "1"}, {"SS01_GRP_76_90_MAX", "3"},
      {"SS01_GRP_01_30", "1"}, {"SS01_GRP_01_30_MIN", "0"}, {"SS01_GRP_01_30_MAX", "4"},
      {"SS01_GRP_31_60", "0"}, {"SS01_GRP_31_60_MIN", "1"}, {"SS01_GRP_31_60_MAX", "5"},
      {"SS01_GRP_61_90", "0"}, {"SS01_GRP_61_90_MIN", "0"}, {"SS01_GRP_61_90_MAX", "2"},
      {"SS01_GRP_01_45", "1"}, {"SS01_GRP_01_45_MIN", "1"}, {"SS01_GRP_01_45_MAX", "3"},
      {"SS01_GRP_46_90", "0"}, {"SS01_GRP_46_90_MIN", "0"}, {"SS01_GRP_46_90_MAX", "4"},
      {"SS01_GEMELLI", "1"}, {"SS01_GEMELLI_MIN", "0"}, {"SS01_GEMELLI_MAX", "2"},
      {"SS01_FISSA1", "1"}, {"SS01_FISSA1_NUM", "17"}, {"SS01_FISSA2", "0"}, {"SS01_FISSA2_NUM", "7"},
      {"SS01_GRUPPO1", "1"}, {"SS01_GRUPPO1_MIN", "1"}, {"SS01_GRUPPO1_MAX", "2"},
      {"SS01_GRUPPO1_NUMS", "5-12-33"}, {"SS01_GRUPPO2", "0"}, {"SS01_GRUPPO2_MIN", "0"},
      {"SS01_GRUPPO2_MAX", "1"}, {"SS01_GRUPPO2_NUMS", ""}, {"SS01_GRUPPO3", "1"}, {"SS01_GRUPPO3_MIN", "2"},
      {"SS01_GRUPPO3_MAX", "3"}, {"SS01_GRUPPO3_NUMS", "40-41-60-88"},
  };
  // QMap::value returns an empty string for a missing key, which would pass for fields expected to
  // be empty. Comparing the sizes first guards against a field left out of one of the lists.
  ASSERT_EQ(f.size(), expected.size());
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) EXPECT_EQ(f.value(it.key()), it.value()) << qPrintable(it.key());
  EXPECT_TRUE(s.ConCondizioni);
}

// A name is made of the count of numbers, the guarantee, the count of columns and, when a
// condition is on, the word Condizionato. The column count is the one given in the case: 12
// numbers, index 2 and 35 columns with a sum condition give "12N - G4 - C35 - Condizionato".
TEST(SaveSystemRecord, ProposedNames) {
  const struct Case {
    const char* what;
    std::function<void(ImpostazioniSistema&)> set;
    qint64 columns;
    QString name;
  } cases[] = {
      {"integral of 10", [](ImpostazioniSistema& i) { i.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }, 210,
       "10N - G6 - C210"},
      {"12 numbers, G4, sum condition",
       [](ImpostazioniSistema& i) {
         i.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
         i.idxGaranzia = 2;
         i.condizioni.bUsaSomme = true;
       },
       35, "12N - G4 - C35 - Condizionato"},
      {"G3", [](ImpostazioniSistema& i) { i.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6, 7}; i.idxGaranzia = 3; }, 4,
       "7N - G3 - C4"},
      {"G2 with a large count", [](ImpostazioniSistema& i) { i.numeriSelezionati = {0, 9, 19, 29, 39, 49, 59}; i.idxGaranzia = 4; },
       38760, "6N - G2 - C38760"},
      {"a split alone is no condition",
       [](ImpostazioniSistema& i) {
         i.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6};
         // The split is ticked, but bUsaPariDispari, the switch over all splits, stays off, so the
         // system does not count as conditioned.
         i.condizioni.bUsaPariDisp24 = true;
       },
       1, "6N - G6 - C1"},
      {"a user group alone is a condition",
       [](ImpostazioniSistema& i) {
         i.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6};
         // The switch alone decides: group 2 has no numbers here and still makes the system
         // conditioned.
         i.condizioni.bGrpNum2 = true;
       },
       1, "6N - G6 - C1 - Condizionato"},
      {"an unticked condition keeps its bounds but is no condition",
       [](ImpostazioniSistema& i) {
         i.numeriSelezionati = {0, 1, 2, 3, 4, 5, 6};
         // Bounds and a fixed number are filled in with their switches off, so the name must not
         // gain the suffix.
         i.condizioni.iSommaMin = 100;
         i.condizioni.iSommaMax = 400;
         i.condizioni.iFissaNum1 = 7;
       },
       1, "6N - G6 - C1"},
      {"no number chosen", [](ImpostazioniSistema&) {}, 0, "0N - G6 - C0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh default settings, so nothing set by an earlier one carries over.
    ImpostazioniSistema imp;
    c.set(imp);
    const SS01_SISTEMI s = salvataggio::RecordSistema(imp, c.columns, QDate(2025, 1, 2));
    EXPECT_EQ(salvataggio::NomeProposto(s), c.name);
  }
  // The fields behind two of the names.
  ImpostazioniSistema imp;
  // Combines the split and the unticked bounds from the cases above, this time to see the stored
  // fields: the switches read 0 while the values beneath them are kept. No numbers are chosen,
  // hence the empty list and the total of 0.
  imp.condizioni.bUsaPariDisp24 = true;
  imp.condizioni.iSommaMin = 100;
  imp.condizioni.iSommaMax = 400;
  imp.condizioni.iFissaNum1 = 7;
  const SS01_SISTEMI s = salvataggio::RecordSistema(imp, 0, QDate(2025, 1, 2));
  EXPECT_EQ(s.SS01_PARI_DISP, 0);
  EXPECT_EQ(s.SS01_PARI_DISP_24, 1);
  EXPECT_EQ(s.SS01_SOMMA_MIN_MAX, 0);
  EXPECT_EQ(s.SS01_SOMMA_MIN_VAL, 100);
  EXPECT_EQ(s.SS01_SOMMA_MAX_VAL, 400);
  EXPECT_EQ(s.SS01_FISSA1, 0);
  EXPECT_EQ(s.SS01_FISSA1_NUM, 7);
  EXPECT_EQ(s.SS01_NUMERI, "");
  EXPECT_EQ(s.SS01_TOT_NUMERI, 0);
}

using SaveSystem = UserDbTest;

TEST_F(SaveSystem, ConditionedSystemComesBackWhole) {
  // Every six of nine numbers: 9! / (6! * 3!) = 84.
  const ColonneCompatte cols = Integral(9);  // 84 columns
  SS01_SISTEMI rec = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 14));
  QString proposed;
  // The quotes would end an SQL text if they were pasted in as they are, and the double space must
  // not be shortened to one.
  const salvataggio::EsitoSalvataggio e = salvataggio::Salva(rec, cols, Confirm("Estate  'ventiquattro'", &proposed));
  ASSERT_EQ(e.stato, salvataggio::EsitoSalvataggio::Salvato) << qPrintable(e.messaggio);
  EXPECT_EQ(proposed, "7N - G4 - C84 - Condizionato");
  // Salva fills in the caller's header too: after a success it carries the new id and the
  // confirmed name, so it can be compared with the stored row below.
  EXPECT_EQ(rec.SS01_ID, e.id);
  EXPECT_EQ(rec.SS01_NOME, "Estate  'ventiquattro'");

  auto rs = userDB::GetRs_SS01(0);
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 1);
  const SS01_SISTEMI back = salvataggio::ToSS01(*rs, 0);
  EXPECT_EQ(back.SS01_ID, e.id);
  EXPECT_EQ(Fields(back), Fields(rec));
  EXPECT_TRUE(back.ConCondizioni);

  const std::vector<ClsColonna> stored = userDB::CaricaColonne(e.id);
  ASSERT_EQ(static_cast<qint64>(stored.size()), cols.Count());
  // Position, number and content must all match, so the columns have to come back in the order
  // they were saved. ASSERT stops at the first difference instead of reporting up to 84.
  for (qint64 i = 0; i < cols.Count(); ++i) {
    const ClsColonna want = cols.ToClsColonna(i);
    const ClsColonna& got = stored[static_cast<size_t>(i)];
    ASSERT_EQ(std::tuple(got.ID, got.Num1, got.Num2, got.Num3, got.Num4, got.Num5, got.Num6),
              std::tuple(want.ID, want.Num1, want.Num2, want.Num3, want.Num4, want.Num5, want.Num6))
        << "column " << i + 1;
  }

  // Saving the same system again makes a second system of its own.
  SS01_SISTEMI again = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 14));
  const salvataggio::EsitoSalvataggio e2 = salvataggio::Salva(again, cols, Confirm(""));
  ASSERT_EQ(e2.stato, salvataggio::EsitoSalvataggio::Salvato);
  EXPECT_NE(e2.id, e.id);
  // Both systems hold the same columns, so loading by id must give each its own 84 and never the
  // two sets together.
  EXPECT_EQ(userDB::CaricaColonne(e2.id).size(), stored.size());
  EXPECT_EQ(userDB::CaricaColonne(e.id).size(), stored.size());
  // An empty name is a confirmed name, unlike an empty optional, which cancels the save.
  EXPECT_EQ(Count("select count(*) from SS01_SISTEMI where SS01_NOME = ''"), 1) << "an empty name is kept";
}

TEST_F(SaveSystem, CancelledNamingWritesNothing) {
  const ColonneCompatte cols = Integral(7);
  // A system is stored first so that the tables are not empty: the comparison of the dumps then
  // also shows a row that was changed or deleted, not only one that was added.
  SS01_SISTEMI first = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 14));
  ASSERT_EQ(salvataggio::Salva(first, cols, Confirm("primo")).stato, salvataggio::EsitoSalvataggio::Salvato);
  const QString ss01 = Dump("SS01_SISTEMI"), ss02 = Dump("SS02_COLONNE");

  SS01_SISTEMI rec = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 15));
  // A copy taken before the save, to show that a cancel leaves the caller's header untouched.
  const SS01_SISTEMI before = rec;
  int asked = 0;
  // The user is asked once, and the empty optional ends the save before anything is written.
  const salvataggio::EsitoSalvataggio e = salvataggio::Salva(rec, cols, [&asked](const QString&) -> std::optional<QString> {
    ++asked;
    return std::nullopt;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(e.stato, salvataggio::EsitoSalvataggio::Annullato);
  EXPECT_EQ(e.id, -1);
  EXPECT_EQ(Fields(rec), Fields(before));
  EXPECT_EQ(rec.SS01_ID, before.SS01_ID);
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
  EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
}

// A save that fails anywhere (its header, a column in the middle, the last
// column, the commit) leaves the user database as it was.
TEST_F(SaveSystem, FailureHalfWayLeavesTheDatabaseUnchanged) {
  const ColonneCompatte cols = Integral(8);  // 28 columns
  SS01_SISTEMI first = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 14));
  ASSERT_EQ(salvataggio::Salva(first, cols, Confirm("primo")).stato, salvataggio::EsitoSalvataggio::Salvato);

  // Each trigger makes the save fail at a later point. At column 14 the header and 13 columns are
  // already inserted, at column 28 all but one, so they have to be rolled back. In the last case
  // every insert succeeds: the added row refers to a system -5 that does not exist, and since the
  // foreign key is deferred, SQLite reports it only at the commit.
  const struct Case {
    const char* what;
    const char* trigger;
  } cases[] = {
      {"header", "CREATE TRIGGER fail_save BEFORE INSERT ON SS01_SISTEMI BEGIN SELECT RAISE(ABORT, 'no'); END;"},
      {"column 14", "CREATE TRIGGER fail_save BEFORE INSERT ON SS02_COLONNE WHEN NEW.SS02_NCOL = 14 "
                    "BEGIN SELECT RAISE(ABORT, 'no'); END;"},
      {"last column", "CREATE TRIGGER fail_save BEFORE INSERT ON SS02_COLONNE WHEN NEW.SS02_NCOL = 28 "
                      "BEGIN SELECT RAISE(ABORT, 'no'); END;"},
      // A constraint checked only at the commit.
      {"commit", "PRAGMA foreign_keys = ON; CREATE TABLE fail_save_t (x INTEGER REFERENCES SS01_SISTEMI(SS01_ID) "
                 "DEFERRABLE INITIALLY DEFERRED); CREATE TRIGGER fail_save AFTER INSERT ON SS01_SISTEMI "
                 "BEGIN INSERT INTO fail_save_t VALUES (-5); END;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trigger is created outside any transaction. This matters for the commit case, as SQLite
    // ignores a change of foreign_keys while a transaction is open.
    Exec(c.trigger);
    const QString ss01 = Dump("SS01_SISTEMI"), ss02 = Dump("SS02_COLONNE");
    Log::Capture log;
    SS01_SISTEMI rec = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 15));
    const salvataggio::EsitoSalvataggio e = salvataggio::Salva(rec, cols, Confirm("secondo"));
    // The four cases share one message, because SQLite reports both a trigger's ABORT and a broken
    // foreign key as a constraint error, code 19.
    EXPECT_EQ(e.stato, salvataggio::EsitoSalvataggio::NonSalvato);
    EXPECT_EQ(e.id, -1);
    EXPECT_TRUE(e.messaggio.startsWith("Il sistema non è stato scritto nel file dei sistemi salvati, degli algoritmi "
                                       "e delle impostazioni di stampa, che è rimasto com'era. "
                                       "Causa: i dati non rispettano un vincolo del database.\n(dettaglio: 19 - "))
        << qPrintable(e.messaggio);
    // The name was confirmed as "secondo" and, in the later cases, the header row was already
    // inserted. The caller's header must still come back with neither id nor name.
    EXPECT_EQ(rec.SS01_ID, 0);
    EXPECT_EQ(rec.SS01_NOME, "");
    EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
    EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
    // A transaction left open would swallow the next save, whose rows would then depend on an
    // outer commit.
    EXPECT_EQ(db_.TransactionDepth(), 0);
    // A failed save must not put the text of the header's INSERT into the log.
    EXPECT_FALSE(log.Contains("INSERT INTO SS01_SISTEMI"));
    // The next case creates a trigger of the same name, so this one has to go first. If it stayed,
    // the save after the loop would fail too.
    Exec("DROP TRIGGER fail_save;");
    // Only the commit case creates this table; IF EXISTS lets the same cleanup run after every
    // case. Turning the foreign keys off again keeps the setting from reaching the cases that
    // follow.
    db_.SQLExecute("DROP TABLE IF EXISTS fail_save_t; PRAGMA foreign_keys = OFF;");
  }
  // The system saved before the failures still has all its 28 columns.
  EXPECT_EQ(userDB::CaricaColonne(first.SS01_ID).size(), 28u);

  // Afterwards a save goes through whole.
  SS01_SISTEMI rec = salvataggio::RecordSistema(Conditioned(), cols.Count(), QDate(2025, 6, 15));
  // The same connection and the same columns work again once the triggers are gone, so the four
  // failures left nothing behind that blocks a save.
  const salvataggio::EsitoSalvataggio e = salvataggio::Salva(rec, cols, Confirm("terzo"));
  ASSERT_EQ(e.stato, salvataggio::EsitoSalvataggio::Salvato);
  EXPECT_EQ(userDB::CaricaColonne(e.id).size(), 28u);
}

}  // namespace
