// Algorithms and their ordered rules.

#include <QDate>

#include "Log.h"
#include "UserDbFixture.h"

namespace {

struct Rules {
  // Positions of the algorithm's rules, in reading order.
  static std::vector<double> Positions(const AL01_ALGORITMI& a) {
    std::vector<double> out;
    auto rs = userDB::GetRs_AL02(a);
    if (!rs) return out;
    for (int r = 0; r < rs->RecordCount(); ++r) out.push_back(userDB::ToAL02(*rs, r).AL02_POS);
    return out;
  }
};

// Adds a rule the way the algorithms page does: after the last position.
AL02_REGOLE NewRule(const AL01_ALGORITMI& a, qint64 dal) {
  AL02_REGOLE r;
  r.AL02_ID_AL01 = a.AL01_ID;
  r.AL02_POS = static_cast<qint64>(userDB::GetRs_LastPosAL02(a.AL01_ID)) + 1;
  r.AL02_DAL = dal;
  r.AL02_AL = 30;
  qint64 id = 0;
  EXPECT_TRUE(userDB::Insert_AL02(r, &id));
  EXPECT_EQ(userDB::GetRs_LastAL02(), id);
  r.AL02_ID = id;
  return r;
}

AL01_ALGORITMI NewAlgorithm(const QString& name) {
  AL01_ALGORITMI a;
  a.AL01_DATA = QDate(2023, 11, 2);
  a.AL01_NOME = name;
  a.AL01_DESCR = "Descrizione dell'algoritmo";
  EXPECT_TRUE(userDB::Insert_AL01(a, &a.AL01_ID));
  return a;
}

}  // namespace

using AlgorithmsTest = UserDbTest;

TEST_F(AlgorithmsTest, AlgorithmsStoreNamesAndDatesAsGiven) {
  EXPECT_FALSE(userDB::GetRs_AL01(3000).has_value());
  EXPECT_EQ(userDB::GetRs_LastAL01(), -1);

  AL01_ALGORITMI b = NewAlgorithm("L'algoritmo dell'estate");
  AL01_ALGORITMI a = NewAlgorithm("Alfa");
  EXPECT_EQ(userDB::GetRs_LastAL01(), a.AL01_ID);
  AL01_ALGORITMI undated;
  undated.AL01_NOME = "Zeta";
  ASSERT_TRUE(userDB::Insert_AL01(undated, &undated.AL01_ID));

  auto rs = userDB::GetRs_AL01(0);
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Field(0, "AL01_NOME").StringValue(), "Alfa");
  const AL01_ALGORITMI read = userDB::ToAL01(*rs, 1);
  EXPECT_EQ(read.AL01_ID, b.AL01_ID);
  EXPECT_EQ(read.AL01_NOME, "L'algoritmo dell'estate");
  EXPECT_EQ(read.AL01_DESCR, "Descrizione dell'algoritmo");
  EXPECT_EQ(read.AL01_DATA, QDate(2023, 11, 2));
  EXPECT_TRUE(rs->Field(2, "AL01_DATA").IsNull());

  b.AL01_NOME = "Un'altra sera";
  ASSERT_TRUE(userDB::Update_AL01(b));
  rs = userDB::GetRs_AL01(3000);
  EXPECT_EQ(rs->Field(1, "AL01_NOME").StringValue(), "Un'altra sera");
  EXPECT_EQ(rs->Field(1, "AL01_DATA").StringValue(), "2023-11-02");

  // Saving an algorithm that has no date keeps it without one.
  undated.AL01_NOME = "Zeta d'inverno";
  ASSERT_TRUE(userDB::Update_AL01(undated));
  EXPECT_EQ(Count(QString("select count(*) from AL01_ALGORITMI where AL01_ID = %1 and AL01_DATA is null"
                          " and AL01_NOME = 'Zeta d''inverno'")
                      .arg(undated.AL01_ID)),
            1);
}

TEST_F(AlgorithmsTest, RulesKeepTheirOrderThroughDeleteAndMove) {
  const AL01_ALGORITMI a = NewAlgorithm("A");
  const AL01_ALGORITMI other = NewAlgorithm("B");
  EXPECT_EQ(userDB::GetRs_LastPosAL02(a.AL01_ID), 0.0);
  AL02_REGOLE r1 = NewRule(a, 1);
  AL02_REGOLE r2 = NewRule(a, 2);
  AL02_REGOLE r3 = NewRule(a, 3);
  NewRule(other, 9);
  EXPECT_EQ(Rules::Positions(a), (std::vector<double>{1, 2, 3}));

  // Deleting renumbers nothing; the next rule goes after the last.
  ASSERT_TRUE(userDB::Delete_AL02(r2));
  EXPECT_EQ(Rules::Positions(a), (std::vector<double>{1, 3}));
  AL02_REGOLE r4 = NewRule(a, 4);
  EXPECT_EQ(r4.AL02_POS, 4.0);

  // Moving the rule at 3 up exchanges its position with the rule at 1.
  r3.AL02_COMANDO = 2;  // edited on the page before the move
  Log::Capture log;
  ASSERT_TRUE(userDB::SpostaRegola(r3, r1));
  EXPECT_EQ(r3.AL02_POS, 1.0);
  EXPECT_EQ(r1.AL02_POS, 3.0);
  auto rs = userDB::GetRs_AL02(a);
  ASSERT_TRUE(rs.has_value());
  std::vector<qint64> order;
  for (int r = 0; r < rs->RecordCount(); ++r) order.push_back(rs->Field(r, "AL02_ID").IntegerValue());
  EXPECT_EQ(order, (std::vector<qint64>{r3.AL02_ID, r1.AL02_ID, r4.AL02_ID}));
  EXPECT_EQ(userDB::ToAL02(*rs, 0).AL02_COMANDO, 2);

  // A move whose second write fails writes neither and gives the records their positions back.
  Exec(QString("CREATE TRIGGER no_move BEFORE UPDATE ON AL02_REGOLE WHEN OLD.AL02_ID = %1 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
           .arg(r4.AL02_ID));
  const QString before = Dump("AL02_REGOLE");
  EXPECT_FALSE(userDB::SpostaRegola(r1, r4));
  EXPECT_EQ(r1.AL02_POS, 3.0);
  EXPECT_EQ(r4.AL02_POS, 4.0);
  EXPECT_EQ(Dump("AL02_REGOLE"), before);
}

TEST_F(AlgorithmsTest, DeletingAnAlgorithmTakesItsRulesInOneStep) {
  const AL01_ALGORITMI a = NewAlgorithm("A");
  const AL01_ALGORITMI b = NewAlgorithm("B");
  NewRule(a, 1);
  NewRule(a, 2);
  NewRule(b, 3);

  Exec("CREATE TRIGGER keep BEFORE DELETE ON AL01_ALGORITMI BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  const QString rules = Dump("AL02_REGOLE");
  const QString algorithms = Dump("AL01_ALGORITMI");
  userDB::EsitoScrittura e = userDB::EliminaAlgoritmo(a);
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.messaggio, "Algoritmo non eliminato: i dati non rispettano un vincolo del database.\n(dettaglio: 19 - kept)");
  EXPECT_EQ(Dump("AL02_REGOLE"), rules);
  EXPECT_EQ(Dump("AL01_ALGORITMI"), algorithms);
  Exec("DROP TRIGGER keep;");

  e = userDB::EliminaAlgoritmo(a);
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(e.testate, 1);
  EXPECT_EQ(e.righe, 2);
  EXPECT_EQ(e.messaggio, "Algoritmo eliminato con 2 regole.");
  EXPECT_FALSE(userDB::GetRs_AL02(a).has_value());
  EXPECT_EQ(Rules::Positions(b), (std::vector<double>{1}));
  e = userDB::EliminaAlgoritmo(a);
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(e.testate, 0);
  EXPECT_EQ(e.messaggio, "L'algoritmo non esiste più: nulla da eliminare.");
}
