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

// A value stored in a rule that is not what its column holds, or that the
// editor could not show and store again unchanged (a range longer than its
// field of two characters, a position that is not a whole number a move can
// exchange), makes that algorithm's rules unreadable, naming rule and value;
// the other algorithm's rules are read as ever. Each case spoils one value
// of the second rule.
TEST_F(AlgorithmsTest, ARuleValueThatIsNotWhatItsColumnHoldsMakesTheRulesUnreadable) {
  const QString dal = " al posto di un numero intero da -9 a 99 (quanto sta nel campo \"Dal\")";
  const QString al = " al posto di un numero intero da -9 a 99 (quanto sta nel campo \"Al\")";
  const QString pos = " al posto di un numero intero di al più 15 cifre";
  const struct {
    const char* colonna;
    const char* valore;  // as SQL
    QString detto;       // what the reason says of it
  } casi[] = {
      {"AL02_TIPO", "NULL", "AL02_TIPO vuoto (NULL) al posto di una tipologia (da 0 a 7)"},
      {"AL02_DAL", "'abc'", "AL02_DAL con il testo \"abc\"" + dal},
      {"AL02_COMANDO", "4", "AL02_COMANDO 4 al posto di un comando (da 0 a 3)"},
      {"AL02_COMANDO", "-1", "AL02_COMANDO -1 al posto di un comando (da 0 a 3)"},
      {"AL02_TIPO", "8", "AL02_TIPO 8 al posto di una tipologia (da 0 a 7)"},
      {"AL02_AL", "2.5", "AL02_AL 2.5" + al},
      {"AL02_AL", "x'00ff'", "AL02_AL con dati binari" + al},
      {"AL02_POS", "'dopo'", "AL02_POS con il testo \"dopo\"" + pos},
      // Shown as "90" in its field, and so stored by the next move.
      {"AL02_AL", "9000000000000000000", "AL02_AL 9000000000000000000" + al},
      {"AL02_DAL", "100", "AL02_DAL 100" + dal},
      {"AL02_AL", "-10", "AL02_AL -10" + al},
      // A move would exchange nothing; a new rule would go first.
      {"AL02_POS", "1.5", "AL02_POS 1.5" + pos},
      {"AL02_POS", "1e19", "AL02_POS 1e+19" + pos},
      {"AL02_POS", "-1e16", "AL02_POS -1e+16" + pos},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.colonna + std::string(" = ") + c.valore);
    Exec("delete from AL02_REGOLE; delete from AL01_ALGORITMI;");
    const AL01_ALGORITMI a = NewAlgorithm("A");
    const AL01_ALGORITMI b = NewAlgorithm("B");
    NewRule(a, 1);
    const AL02_REGOLE guasta = NewRule(a, 2);
    NewRule(b, 3);
    Exec(QString("update AL02_REGOLE set %1 = %2 where AL02_ID = %3").arg(c.colonna, c.valore).arg(guasta.AL02_ID));

    const userDB::RegoleLette lette = userDB::LeggiRegole(a);
    EXPECT_FALSE(lette.fallita);
    EXPECT_FALSE(lette.regole.has_value()) << "never used";
    ASSERT_EQ(lette.illeggibili.size(), 1u);
    EXPECT_EQ(lette.illeggibili[0].colonna, c.colonna);
    const QString regola = QString(c.colonna) == "AL02_POS"
                               ? QString("la regola AL02_ID %1").arg(guasta.AL02_ID)
                               : QString("la regola in posizione 2 (AL02_ID %1)").arg(guasta.AL02_ID);
    EXPECT_EQ(lette.MotivoIlleggibili(),
              "le regole di questo algoritmo non si possono leggere: nel file dei sistemi salvati, degli algoritmi e "
              "delle impostazioni di stampa " +
                  regola + " ha " + c.detto + " (va rimessa al suo posto una copia di sicurezza del file)")
        << lette.MotivoIlleggibili().toStdString();

    const userDB::RegoleLette altre = userDB::LeggiRegole(b);
    EXPECT_TRUE(altre.illeggibili.empty());
    ASSERT_TRUE(altre.regole.has_value());
    EXPECT_EQ(altre.regole->RecordCount(), 1);
    EXPECT_TRUE(altre.MotivoIlleggibili().isEmpty());

    // The start finds it among every algorithm's rules, with the name.
    const auto tutte = userDB::ValoriIlleggibiliRegole(db_);
    ASSERT_TRUE(tutte.has_value());
    ASSERT_EQ(tutte->size(), 1u);
    EXPECT_EQ((*tutte)[0].idAlgoritmo, a.AL01_ID);
    EXPECT_EQ((*tutte)[0].algoritmo, "A");
  }
}

// Values the editor shows and stores again as they are read: ranges of two
// characters at most, whole positions of up to 15 digits, negative ones too.
TEST_F(AlgorithmsTest, RuleValuesTheEditorHoldsUnchangedAreReadable) {
  const AL01_ALGORITMI a = NewAlgorithm("A");
  const AL02_REGOLE r1 = NewRule(a, 1);
  const AL02_REGOLE r2 = NewRule(a, 2);
  const AL02_REGOLE r3 = NewRule(a, 3);
  Exec(QString("update AL02_REGOLE set AL02_DAL = -9, AL02_AL = 99, AL02_POS = -999999999999999 where AL02_ID = %1")
           .arg(r1.AL02_ID));
  Exec(QString("update AL02_REGOLE set AL02_DAL = 0, AL02_AL = 10, AL02_POS = 0 where AL02_ID = %1").arg(r2.AL02_ID));
  Exec(QString("update AL02_REGOLE set AL02_POS = 999999999999999.0 where AL02_ID = %1").arg(r3.AL02_ID));
  const userDB::RegoleLette lette = userDB::LeggiRegole(a);
  EXPECT_TRUE(lette.illeggibili.empty()) << userDB::ElencoValoriIlleggibili(lette.illeggibili).toStdString();
  ASSERT_TRUE(lette.regole.has_value());
  EXPECT_EQ(Rules::Positions(a), (std::vector<double>{-999999999999999.0, 0, 999999999999999.0}));
}

// Several values: each named, a rule's values after its name once; a rule
// of no algorithm is never read and not told; a value of an algorithm
// stored without a name names it by its identifier.
TEST_F(AlgorithmsTest, EveryUnreadableValueIsToldWithItsRuleAndAlgorithm) {
  const AL01_ALGORITMI a = NewAlgorithm("");
  const AL02_REGOLE r1 = NewRule(a, 1);
  const AL02_REGOLE r2 = NewRule(a, 2);
  Exec(QString("update AL02_REGOLE set AL02_DAL = NULL, AL02_AL = 'x' where AL02_ID = %1").arg(r1.AL02_ID));
  Exec(QString("update AL02_REGOLE set AL02_COMANDO = 7 where AL02_ID = %1").arg(r2.AL02_ID));
  Exec("insert into AL02_REGOLE (AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL) "
       "values (999, 1, NULL, NULL, 1, 2)");
  EXPECT_EQ(userDB::ElencoValoriIlleggibili(userDB::LeggiRegole(a).illeggibili),
            QString("la regola in posizione 1 (AL02_ID %1) ha AL02_DAL vuoto (NULL) al posto di un numero intero da "
                    "-9 a 99 (quanto sta nel campo \"Dal\") e AL02_AL con il testo \"x\" al posto di un numero "
                    "intero da -9 a 99 (quanto sta nel campo \"Al\"); la regola in posizione 2 (AL02_ID %2) "
                    "ha AL02_COMANDO 7 al posto di un comando (da 0 a 3)")
                .arg(r1.AL02_ID)
                .arg(r2.AL02_ID));
  const auto tutte = userDB::ValoriIlleggibiliRegole(db_);
  ASSERT_TRUE(tutte.has_value());
  ASSERT_EQ(tutte->size(), 3u) << "the rule of no algorithm is not read";
  const auto [messaggio, spiegazione] = userDB::AvvisoValoriIlleggibili(*tutte, "/dati/UserData.s3db");
  const QString nome = QString("(senza nome, ID %1)").arg(a.AL01_ID);
  EXPECT_EQ(messaggio, "Nel file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa le regole "
                       "dell'algoritmo \"" + nome + "\" hanno valori non leggibili.");
  EXPECT_TRUE(spiegazione.startsWith("/dati/UserData.s3db\nAlgoritmo \"" + nome + QString("\" (AL01_ID %1): la regola ")
                                                                                      .arg(a.AL01_ID)))
      << qPrintable(spiegazione);
  EXPECT_TRUE(spiegazione.contains("Gli altri algoritmi si possono applicare, modificare ed eliminare come sempre"));

  // More than five values: the first five, and how many more.
  for (int i = 0; i < 4; ++i) NewRule(a, 10 + i);
  Exec(QString("update AL02_REGOLE set AL02_TIPO = 99 where AL02_ID_AL01 = %1").arg(a.AL01_ID));
  EXPECT_TRUE(userDB::ElencoValoriIlleggibili(userDB::LeggiRegole(a).illeggibili).endsWith(", e altri 4 valori"));
}

// The start names five algorithms and counts the others, one in the singular.
TEST_F(AlgorithmsTest, TheStartCountsTheAlgorithmsItDoesNotName) {
  const struct {
    int algorithms;
    const char* tail;  // the line after the fifth algorithm's, or nullptr for none
  } cases[] = {{5, nullptr}, {6, "E un altro algoritmo."}, {7, "E altri 2 algoritmi."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.algorithms);
    std::vector<userDB::ValoreIlleggibile> values;
    for (int i = 1; i <= c.algorithms; ++i) {
      userDB::ValoreIlleggibile v;
      v.idAlgoritmo = i;
      v.algoritmo = QString("Alg %1").arg(i);
      v.regola = "la regola in posizione 1 (AL02_ID 1)";
      v.colonna = "AL02_TIPO";
      v.valore = "12";
      v.atteso = "una tipologia (da 0 a 7)";
      values.push_back(v);
    }
    const QStringList lines = userDB::AvvisoValoriIlleggibili(values, "/dati/UserData.s3db").second.split('\n');
    ASSERT_EQ(lines.size(), c.tail ? 8 : 7) << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines[5].startsWith("Algoritmo \"Alg 5\" (AL01_ID 5): ")) << lines[5].toStdString();
    if (c.tail) {
      EXPECT_EQ(lines[6], c.tail);
    }
    EXPECT_TRUE(lines.last().startsWith("Le regole di questi algoritmi non si possono mostrare"));
  }
}

// Rules that share a position are read in the order they were added, and a
// move gives every rule of the algorithm its own place in one step, so that
// it takes effect; a move among distinct positions exchanges two, as ever.
TEST_F(AlgorithmsTest, RulesSharingAPositionAreOrderedAndAMoveSeparatesThem) {
  const AL01_ALGORITMI a = NewAlgorithm("A");
  const AL01_ALGORITMI other = NewAlgorithm("B");
  AL02_REGOLE r1 = NewRule(a, 1);
  AL02_REGOLE r2 = NewRule(a, 2);
  AL02_REGOLE r3 = NewRule(a, 3);
  AL02_REGOLE r4 = NewRule(a, 4);
  const AL02_REGOLE altra = NewRule(other, 9);
  Exec(QString("update AL02_REGOLE set AL02_POS = 2 where AL02_ID in (%1, %2, %3)")
           .arg(r2.AL02_ID)
           .arg(r3.AL02_ID)
           .arg(r4.AL02_ID));
  // Added as 3 and 4 first, then the other: the identifiers decide.
  Exec(QString("update AL02_REGOLE set AL02_POS = 7 where AL02_ID = %1").arg(r1.AL02_ID));
  auto ordine = [&] {
    std::vector<std::pair<qint64, double>> out;
    auto rs = userDB::GetRs_AL02(a);
    for (int r = 0; rs && r < rs->RecordCount(); ++r)
      out.emplace_back(rs->Field(r, "AL02_ID").IntegerValue(), rs->Field(r, "AL02_POS").DoubleValue());
    return out;
  };
  using V = std::vector<std::pair<qint64, double>>;
  EXPECT_EQ(ordine(), (V{{r2.AL02_ID, 2}, {r3.AL02_ID, 2}, {r4.AL02_ID, 2}, {r1.AL02_ID, 7}}));

  // r3 moved up over r2, which shares its place.
  r2.AL02_POS = r3.AL02_POS = r4.AL02_POS = 2;
  r3.AL02_COMANDO = 1;  // edited on the page before the move
  {
    const QString prima = Dump("AL02_REGOLE");
    Exec(QString("CREATE TRIGGER no_move BEFORE UPDATE ON AL02_REGOLE WHEN OLD.AL02_ID = %1 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
             .arg(r1.AL02_ID));
    EXPECT_FALSE(userDB::SpostaRegola(r3, r2)) << "all of it or nothing";
    EXPECT_EQ(Dump("AL02_REGOLE"), prima);
    EXPECT_EQ(r3.AL02_POS, 2.0);
    EXPECT_EQ(r2.AL02_POS, 2.0);
    Exec("DROP TRIGGER no_move;");
  }
  Log::Capture log;
  ASSERT_TRUE(userDB::SpostaRegola(r3, r2));
  EXPECT_EQ(ordine(), (V{{r3.AL02_ID, 1}, {r2.AL02_ID, 2}, {r4.AL02_ID, 3}, {r1.AL02_ID, 4}}));
  EXPECT_EQ(r3.AL02_POS, 1.0);
  EXPECT_EQ(r2.AL02_POS, 2.0);
  EXPECT_EQ(Count(QString("select AL02_COMANDO from AL02_REGOLE where AL02_ID = %1").arg(r3.AL02_ID)), 1);
  EXPECT_EQ(Count(QString("select AL02_POS from AL02_REGOLE where AL02_ID = %1").arg(altra.AL02_ID)), 1)
      << "another algorithm's rules are not touched";

  // Now distinct: a move exchanges two positions and writes no other rule.
  Exec(QString("update AL02_REGOLE set AL02_POS = 9 where AL02_ID = %1").arg(r1.AL02_ID));
  r4.AL02_POS = 3;
  r1.AL02_POS = 9;
  ASSERT_TRUE(userDB::SpostaRegola(r4, r1));
  EXPECT_EQ(ordine(), (V{{r3.AL02_ID, 1}, {r2.AL02_ID, 2}, {r1.AL02_ID, 3}, {r4.AL02_ID, 9}}));
}
