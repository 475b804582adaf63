// Draws that cannot come from a real draw are refused before anything is
// stored: each refusal names the value in Italian and leaves every table of
// the archive as it was.
#include <QFile>

#include <functional>

#include "ArchiveDetailFixture.h"

using archivetest::ArchiveTest;
using archivetest::Detail;
using mDrawStoring::Outcome;

namespace {

class DrawRefusals : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    // A small archive: the last draw of a year and the first two of the next.
    for (const auto& d : {Detail(QStringLiteral("2023-12-30"), 160, {5, 17, 33, 48, 61, 82}, 9, 40),
                          Detail(QStringLiteral("2024-01-02"), 1, {3, 17, 26, 48, 70, 89}, 1, 2),
                          Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3)}) {
      const auto r = Store(d);
      ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
    }
  }

  // The next draw, as a page would give it: a blank before a number, the
  // SuperStar equal to a drawn number, a jackpot at the largest amount read.
  static mDrawStoring::DetailDictionary Next() {
    auto d = Detail(QStringLiteral("2024-01-06"), 3, {19, 4, 27, 55, 68, 90}, 12, 19,
                    {{"montepremi", QStringLiteral("5123456.78")},
                     {"jackpot", QStringLiteral("1000000000000000")},
                     {"vincitori_3", QStringLiteral("1234")},
                     {"quota_3", QStringLiteral("25.10")}});
    d.insert(QStringLiteral("num_2"), QStringLiteral(" 4"));
    return d;
  }
  static mDrawStoring::DetailDictionary With(std::initializer_list<std::pair<const char*, QString>> changes) {
    auto d = Next();
    for (const auto& [k, v] : changes) d.insert(QString::fromLatin1(k), v);
    return d;
  }
};

}  // namespace

TEST_F(DrawRefusals, EachRefusalNamesTheValueAndChangesNothing) {
  const QString megabyte(1 << 20, u'x');
  const QString withNul = QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("def");
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    const char* message;
  } cases[] = {
      {"older date, new number", With({{"data", QStringLiteral("2024-01-03")}}),
       "Data dell'estrazione non valida: 03/01/2024 non è successiva al 04/01/2024 dell'ultima in archivio (2/2024)"},
      {"same date as the newest", With({{"data", QStringLiteral("2024-01-04")}}), "non è successiva al 04/01/2024"},
      {"year other than the date's", With({{"anno", QStringLiteral("2023")}}),
       "Anno dell'estrazione non valido: 2023 (data 06/01/2024)"},
      {"year 9999", With({{"data", QStringLiteral("9999-01-06")}, {"anno", QStringLiteral("9999")}}),
       "Anno dell'estrazione non valido: 9999 (l'ultima in archivio è del 2024)"},
      {"year before the first draws", With({{"data", QStringLiteral("1996-01-06")}, {"anno", QStringLiteral("1996")}}),
       "Anno dell'estrazione non valido: 1996 (il primo è il 1997)"},
      {"Jolly among the six", With({{"num_j", QStringLiteral("27")}}),
       "Numero Jolly non valido: 27 è già tra i sei numeri estratti"},
      {"Jolly 0", With({{"num_j", QStringLiteral("0")}}), "Numero Jolly non valido: \"0\""},
      {"SuperStar 91", With({{"num_ss", QStringLiteral("91")}}), "Numero SuperStar non valido: \"91\""},
      {"7abc as a number", With({{"num_3", QStringLiteral("7abc")}}), "3° numero estratto non valido: \"7abc\""},
      {"90.5 as a number", With({{"num_6", QStringLiteral("90.5")}}), "6° numero estratto non valido: \"90.5\""},
      {"163abc as the draw number", With({{"concorso", QStringLiteral("163abc")}}),
       "Numero del concorso non valido: \"163abc\""},
      {"negative count", With({{"vincitori_4", QStringLiteral("-3")}}),
       "Numero di vincitori non valido (vincitori dei 4 punti = \"-3\")"},
      {"NaN amount", With({{"quota_3", QStringLiteral("NaN")}}), "Importo non valido (quota dei 3 punti = \"NaN\")"},
      {"infinite amount", With({{"importototalevincite", QStringLiteral("inf")}}),
       "Importo non valido (importo totale delle vincite = \"inf\")"},
      {"amount beyond 10^15", With({{"montepremi", QStringLiteral("1000000000000001")}}),
       "Importo non valido (montepremi = \"1000000000000001\")"},
      {"count of 25 digits", With({{"vincitori_2", QStringLiteral("9999999999999999999999999")}}),
       "Numero di vincitori non valido (vincitori dei 2 punti = \"9999999999999999999999999\")"},
      {"count of 40 digits, shown cut",
       With({{"vincitori_2", QStringLiteral("1234567890123456789012345678901234567890")}}),
       "Numero di vincitori non valido (vincitori dei 2 punti = \"123456789012345678901234567890...\")"},
      {"1 MB field", With({{"yt", megabyte}}), "Valore troppo lungo (riferimento del video: 1048576 caratteri)"},
      {"1 MB number", With({{"num_1", megabyte}}), "Valore troppo lungo (1° numero estratto: 1048576 caratteri)"},
      {"NUL inside a text field", With({{"yt", withNul}}), "Riferimento del video non valido: contiene caratteri di controllo"},
      {"dated after today", With({{"data", QStringLiteral("2024-01-09")}}),
       "Estrazione 3/2024 non salvata: data del 09/01/2024 successiva a oggi"},
      // A value the page does not show yet (blank, a dash, "n.d."), where
      // the draw has one: the page is read again by the next update.
      {"a dash where 1234 won", With({{"quota_3", QStringLiteral("-")}}),
       "La pagina non mostra ancora la quota dei 3 punti (\"-\"): un prossimo aggiornamento la rilegge."},
      {"n.d. where one won the 5+1", With({{"vincitori_5p", QStringLiteral("1")}, {"quota_5p", QStringLiteral("n.d.")}}),
       "La pagina non mostra ancora la quota del 5+1 (\"n.d.\"): un prossimo aggiornamento la rilegge."},
      {"a dash for the jackpot", With({{"jackpot", QStringLiteral("-")}}),
       "La pagina non mostra ancora il jackpot (\"-\"): un prossimo aggiornamento la rilegge."},
      {"a dash for the prize pool", With({{"montepremi", QStringLiteral("\u2013")}}),
       "La pagina non mostra ancora il montepremi (\"\u2013\"): un prossimo aggiornamento la rilegge."},
      {"nothing for the total won", With({{"importototalevincite", QStringLiteral("")}}),
       "La pagina non mostra ancora l'importo totale delle vincite: un prossimo aggiornamento la rilegge."},
      {"a dash for winners", With({{"vincitori_1ss", QStringLiteral("-")}, {"quota_1ss", QStringLiteral("-")}}),
       "La pagina non mostra ancora i vincitori di 1 punto + SuperStar (\"-\"): un prossimo aggiornamento la rilegge."},
      {"an empty drawn number", With({{"num_6", QStringLiteral("")}}),
       "La pagina non mostra ancora il 6° numero estratto: un prossimo aggiornamento la rilegge."},
      {"a dash for the Jolly", With({{"num_j", QStringLiteral("-")}}),
       "La pagina non mostra ancora il numero Jolly (\"-\"): un prossimo aggiornamento la rilegge."},
      // A draw of 2024 has a SuperStar: a dash would store 0 for a number drawn.
      {"a dash for the SuperStar", With({{"num_ss", QStringLiteral("-")}}),
       "La pagina non mostra ancora il numero SuperStar (\"-\"; si estrae dal 28/03/2006): un prossimo aggiornamento "
       "la rilegge."},
      // Nor is nothing, or 0, a SuperStar of a draw of its time.
      {"no SuperStar", With({{"num_ss", QStringLiteral(" ")}}),
       "La pagina non mostra ancora il numero SuperStar (si estrae dal 28/03/2006): un prossimo aggiornamento la "
       "rilegge."},
      {"a SuperStar of 0", With({{"num_ss", QStringLiteral("0")}}),
       "Numero SuperStar non valido: \"0\" (il SuperStar si estrae dal 28/03/2006); un prossimo aggiornamento rilegge "
       "la pagina."},
      // Prizes the page's own other values contradict: the values that
      // disagree are named, in the currency of the page.
      {"a prize of 0 where 1234 won", With({{"quota_3", QStringLiteral("0.00")}}),
       "La pagina si contraddice: la quota dei 3 punti è € 0,00 con 1.234 vincitori. Un prossimo aggiornamento la "
       "rilegge."},
      {"winners 0 with a prize", With({{"vincitori_4", QStringLiteral("0")}, {"quota_4", QStringLiteral("28421.35")}}),
       "La pagina si contraddice: i vincitori dei 4 punti sono 0 con una quota di € 28.421,35. Un prossimo "
       "aggiornamento la rilegge."},
      {"a total of winners of 0", With({{"numerototalevincite", QStringLiteral("0")}}),
       "La pagina si contraddice: il numero totale dei vincitori è 0, ma le categorie ne contano 1.234."},
      {"a total of winners \"Nil\"", With({{"numerototalevincite", QStringLiteral("Nil")}}),
       "il numero totale dei vincitori è 0, ma le categorie ne contano 1.234"},
      {"a total won of 0", With({{"importototalevincite", QStringLiteral("0")}}),
       "La pagina si contraddice: l'importo totale delle vincite è € 0,00, ma le categorie contano 1.234 vincitori."},
      {"every prize of 0 where each category was won",
       With({{"quota_3", QStringLiteral("0")}, {"vincitori_2", QStringLiteral("9")}, {"quota_2", QStringLiteral("0")},
             {"vincitori_4", QStringLiteral("8")}, {"quota_4", QStringLiteral("0")}, {"vincitori_5", QStringLiteral("7")},
             {"quota_5", QStringLiteral("0")}, {"vincitori_6", QStringLiteral("1")}, {"quota_6", QStringLiteral("0")}}),
       "La pagina si contraddice: la quota dei 2 punti è € 0,00 con 9 vincitori, la quota dei 3 punti è € 0,00 con "
       "1.234 vincitori, la quota dei 4 punti è € 0,00 con 8 vincitori e altri 2 valori. Un prossimo aggiornamento la "
       "rilegge."},
  };
  const QString before = Dump();
  mDrawStoring::Options today;
  today.oggi = QDate(2024, 1, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Store(c.detail, today);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
    // Every refusal names its draw, by the number and year it was looked for
    // with, whenever they are numbers.
    const auto concorso = mDrawStoring::PlainWholeNumber(c.detail.value(QStringLiteral("concorso")));
    const auto anno = mDrawStoring::PlainWholeNumber(c.detail.value(QStringLiteral("anno")));
    EXPECT_TRUE(r.message.startsWith(concorso && anno ? QStringLiteral("Estrazione %1/%2 non salvata").arg(*concorso).arg(*anno)
                                                      : QStringLiteral("Estrazione non salvata")))
        << r.message.toStdString();
    // The message is the log row after the start row, and no end row follows.
    EXPECT_EQ(r.log, QStringList({QStringLiteral("Sincronizzo estrazione - INI..."), r.message}));
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(db.TransactionDepth(), 0);
  }

  // The draw itself is fine: stored, SuperStar equal to one of the six, on
  // the day it is dated, its prizes nobody won written in every way a page
  // may write them.
  today.oggi = QDate(2024, 1, 6);
  auto next = Next();
  const char* unwon[][2] = {{"quota_6", "-"},     {"quota_5p", "\u2013"}, {"quota_5", "\u2014"},
                            {"quota_4", "n.d."},  {"quota_2", "N.D."},     {"quota_5ss", ""},
                            {"quota_4ss", "nd"},  {"quota_0ss", "  -  "}};
  for (const auto& [key, text] : unwon) next.insert(QString::fromLatin1(key), QString::fromUtf8(text));
  const auto r = Store(next, today);
  ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
  RecordSet row = Select(QStringLiteral("select * from ES01_ESTRAZIONI join ES02_MONTEPREMI on ES02_ANNO = ES01_ANNO "
                                        "and ES02_CONCORSO = ES01_CONCORSO where ES01_ANNO = 2024 and ES01_CONCORSO = 3"));
  ASSERT_EQ(row.RecordCount(), 1);
  QStringList numbers;
  for (const char* c : {"ES01_NUM1", "ES01_NUM2", "ES01_NUM3", "ES01_NUM4", "ES01_NUM5", "ES01_NUM6", "ES01_NUMJ",
                        "ES01_NUMSS"})
    numbers << row.Field(0, QString::fromLatin1(c)).StringValue();
  EXPECT_EQ(numbers.join(u','), QStringLiteral("4,19,27,55,68,90,12,19"));
  EXPECT_DOUBLE_EQ(row.Field(0, QStringLiteral("ES02_JACKPOT")).DoubleValue(), 1e15);
  EXPECT_EQ(row.Field(0, QStringLiteral("ES02_NUMWIN_3")).IntegerValue(), 1234);
  for (const char* q : {"ES02_QUOTA_6", "ES02_QUOTA_5P", "ES02_QUOTA_5", "ES02_QUOTA_4", "ES02_QUOTA_2",
                        "ES02_QUOTA_5SS", "ES02_QUOTA_4SS", "ES02_QUOTA_0SS"})
    EXPECT_EQ(row.Field(0, QString::fromLatin1(q)).DoubleValue(), 0.0) << q;
  EXPECT_DOUBLE_EQ(row.Field(0, QStringLiteral("ES02_QUOTA_3")).DoubleValue(), 25.10);
}

// A page that shows the values of a draw already stored, as the draw looked
// for, is that draw's page whatever it says: its six numbers with the Jolly
// (and the SuperStar, where both have one), or its winners of every
// category, refuse the draw, naming the stored one, and change nothing. The
// draws stored earlier in the same run count as much as those read from the
// archive.
TEST_F(DrawRefusals, AnotherStoredDrawsValuesAreRefusedNamingIt) {
  // Winners of every category of 2/2024, stored anew with them.
  const std::initializer_list<std::pair<const char*, QString>> winners2 = {
      {"vincitori_2", QStringLiteral("253874")}, {"vincitori_3", QStringLiteral("15584")},
      {"vincitori_4", QStringLiteral("425")},    {"vincitori_5", QStringLiteral("3")},
      {"vincitori_5p", QStringLiteral("1")},     {"vincitori_0ss", QStringLiteral("22242")},
      {"vincitori_1ss", QStringLiteral("8950")}, {"vincitori_2ss", QStringLiteral("1280")},
      {"vincitori_3ss", QStringLiteral("69")},   {"vincitori_4ss", QStringLiteral("2")}};
  ASSERT_EQ(mDrawStoring::UpdatePrizes(Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3, winners2),
                                       2024, 2, db)
                .outcome,
            Outcome::Stored);
  const QString before = Dump();
  auto next = [](std::array<int, 6> numbers, int jolly, int superstar,
                 std::initializer_list<std::pair<const char*, QString>> more = {}) {
    return Detail(QStringLiteral("2024-01-06"), 3, numbers, jolly, superstar, more);
  };
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    const char* message;  // "" when the draw is stored
  } cases[] = {
      {"the numbers, Jolly and SuperStar of 2/2024, in another order", next({61, 8, 75, 11, 44, 33}, 20, 3),
       "Estrazione 3/2024 non salvata: la pagina mostra i numeri dell'estrazione 2/2024, già in archivio."},
      {"those of the year before", next({5, 17, 33, 48, 61, 82}, 9, 40),
       "Estrazione 3/2024 non salvata: la pagina mostra i numeri dell'estrazione 160/2023, già in archivio."},
      {"the winners of every category of 2/2024", next({1, 2, 3, 4, 5, 6}, 7, 8, winners2),
       "Estrazione 3/2024 non salvata: la pagina mostra i vincitori dell'estrazione 2/2024, già in archivio."},
      // Another draw: one value apart is enough.
      {"the six numbers of 2/2024 with another Jolly", next({8, 11, 33, 44, 61, 75}, 21, 3), ""},
      {"the six numbers and Jolly of 2/2024 with another SuperStar", next({8, 11, 33, 44, 61, 75}, 20, 4), ""},
      {"the winners of 2/2024 but one category",
       [&] {
         auto d = next({1, 2, 3, 4, 5, 6}, 7, 8, winners2);
         d.insert(QStringLiteral("vincitori_4ss"), QStringLiteral("3"));
         // (Its totals count the winner more, as a page's do.)
         d.insert(QStringLiteral("numerototalevincite"), QStringLiteral("302431"));
         d.insert(QStringLiteral("importototalevincite"), QStringLiteral("302431.00"));
         return d;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // A draw stored is taken back after.
      Transaction undo(db);
      const auto r = Store(c.detail);
      if (*c.message) {
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.log, QStringList({QStringLiteral("Sincronizzo estrazione - INI..."), r.message}));
        EXPECT_EQ(Dump(), before);
      } else {
        EXPECT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
      }
    }
    EXPECT_EQ(Dump(), before);
  }

  // A run's draws: the second page shows the first one's numbers.
  mDrawStoring::KnownDraws known;
  mDrawStoring::Options run;
  run.known = &known;
  run.oggi = QDate(2024, 1, 31);
  ASSERT_EQ(Store(next({1, 2, 3, 4, 5, 6}, 7, 8), run).outcome, Outcome::Stored);
  const QString afterThird = Dump();
  const auto r = Store(Detail(QStringLiteral("2024-01-09"), 4, {6, 5, 4, 3, 2, 1}, 7, 8), run);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.message, QStringLiteral("Estrazione 4/2024 non salvata: la pagina mostra i numeri dell'estrazione "
                                      "3/2024, già in archivio."));
  EXPECT_EQ(Dump(), afterThird);
}

// A page that shows the values of a stored draw names that draw: as one the
// archive holds when the program shipped it alike (the reference copy beside
// the working archive holds it with the same values of that kind, or there is
// no reference copy to read), as the one in doubt when an earlier update
// stored it, or changed it since: the page may then be right.
TEST_F(DrawRefusals, AStoredDrawAnUpdateWroteIsNamedAsTheOneInDoubt) {
  const QString reference = dir.filePath(QStringLiteral("Quintora_ini.s3db"));
  // Draw 3/2024, stored by an update after the reference copy was made.
  ASSERT_EQ(Store(Detail(QStringLiteral("2024-01-06"), 3, {1, 2, 3, 4, 5, 6}, 7, 8)).outcome, Outcome::Stored);
  auto page = [](std::array<int, 6> numbers, int jolly, int superstar) {
    return Detail(QStringLiteral("2024-01-09"), 4, numbers, jolly, superstar);
  };
  const QString shipped = QStringLiteral("Estrazione 4/2024 non salvata: la pagina mostra i numeri dell'estrazione %1, "
                                         "già in archivio.");
  const QString inDoubt = QStringLiteral("Estrazione 4/2024 non salvata: la pagina mostra i numeri dell'estrazione %1, "
                                         "salvata da un aggiornamento precedente: in dubbio è l'estrazione %1 in "
                                         "archivio.");
  const struct {
    const char* name;
    std::function<void()> reference;  // makes the reference copy
    mDrawStoring::DetailDictionary detail;
    QString message;
  } cases[] = {
      {"no reference copy", [] {}, page({1, 2, 3, 4, 5, 6}, 7, 8), shipped.arg("3/2024")},
      {"a draw the reference copy holds alike", [&] { QFile::copy(db.DatabaseFile, reference); },
       page({8, 11, 33, 44, 61, 75}, 20, 3), shipped.arg("2/2024")},
      {"a draw the reference copy lacks", [&] {
         QFile::copy(db.DatabaseFile, reference);
         DbSQLite ref(reference);
         ASSERT_TRUE(ref.Connect());
         ref.SQLExecute(QStringLiteral("delete from ES01_ESTRAZIONI where ES01_ANNO = 2024 and ES01_CONCORSO = 3;"));
       },
       page({1, 2, 3, 4, 5, 6}, 7, 8), inDoubt.arg("3/2024")},
      {"a draw the reference copy holds with other numbers", [&] {
         QFile::copy(db.DatabaseFile, reference);
         DbSQLite ref(reference);
         ASSERT_TRUE(ref.Connect());
         ref.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUMJ = 9 where ES01_ANNO = 2024 and "
                                       "ES01_CONCORSO = 2;"));
       },
       page({8, 11, 33, 44, 61, 75}, 20, 3), inDoubt.arg("2/2024")},
  };
  const QString before = Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(reference);
    c.reference();
    const auto r = Store(c.detail);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(Dump(), before);
  }
}

// The summary of a page (jackpot, total winners and total won together) is
// checked against the stored draws' as the numbers and the winners are: the
// draw, or the rewrite of the prizes, is refused naming the stored draw. One
// value apart is another summary, and a summary of zeros (prizes not out
// yet) is never compared.
TEST_F(DrawRefusals, AStoredDrawsSummaryIsRefusedNamingIt) {
  // (With the winners of a category: a page without any shows no prizes yet.)
  const std::initializer_list<std::pair<const char*, QString>> summary2 = {
      {"jackpot", QStringLiteral("45300000")},
      {"numerototalevincite", QStringLiteral("318281")},
      {"importototalevincite", QStringLiteral("2514880.35")},
      {"montepremi", QStringLiteral("4100000")},
      {"vincitori_2", QStringLiteral("318281")},
      {"quota_2", QStringLiteral("7.90")}};
  ASSERT_EQ(mDrawStoring::UpdatePrizes(Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3, summary2),
                                       2024, 2, db)
                .outcome,
            Outcome::Stored);
  const QString before = Dump();
  auto next = [](std::initializer_list<std::pair<const char*, QString>> more) {
    return Detail(QStringLiteral("2024-01-06"), 3, {1, 2, 3, 4, 5, 6}, 7, 8, more);
  };
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    const char* message;  // "" when the draw is stored
  } cases[] = {
      {"the summary of 2/2024, another prize pool", next({{"jackpot", QStringLiteral("45300000")},
                                                          {"numerototalevincite", QStringLiteral("318281")},
                                                          {"importototalevincite", QStringLiteral("2514880.35")},
                                                          {"montepremi", QStringLiteral("5000000")}}),
       "Estrazione 3/2024 non salvata: la pagina mostra il riepilogo (jackpot, vincitori e totale vinto) "
       "dell'estrazione 2/2024, già in archivio."},
      {"the same with another total won", next({{"jackpot", QStringLiteral("45300000")},
                                                {"numerototalevincite", QStringLiteral("318281")},
                                                {"importototalevincite", QStringLiteral("2514880.36")}}),
       ""},
      {"the same with another jackpot", next({{"jackpot", QStringLiteral("45400000")},
                                              {"numerototalevincite", QStringLiteral("318281")},
                                              {"importototalevincite", QStringLiteral("2514880.35")}}),
       ""},
      // The three stored draws before 2/2024 have a summary of zeros, as this page.
      {"a summary of zeros", next({}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Transaction undo(db);
      const auto r = Store(c.detail);
      if (*c.message) {
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_FALSE(r.contradicted);
      } else {
        EXPECT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
      }
    }
    EXPECT_EQ(Dump(), before);
  }
  // The summary of 2/2024 on the page of 1/2024, under its own numbers (its winners split otherwise).
  const auto r = mDrawStoring::UpdatePrizes(Detail(QStringLiteral("2024-01-02"), 1, {3, 17, 26, 48, 70, 89}, 1, 2,
                                                   {{"jackpot", QStringLiteral("45300000")},
                                                    {"numerototalevincite", QStringLiteral("318281")},
                                                    {"importototalevincite", QStringLiteral("2514880.35")},
                                                    {"vincitori_2", QStringLiteral("318280")},
                                                    {"quota_2", QStringLiteral("7.90")},
                                                    {"vincitori_3", QStringLiteral("1")},
                                                    {"quota_3", QStringLiteral("50.00")}}),
                                            2024, 1, db);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.message, QStringLiteral("Premi dell'estrazione 1/2024 non aggiornati: la pagina mostra il riepilogo "
                                      "(jackpot, vincitori e totale vinto) dell'estrazione 2/2024, già in archivio; "
                                      "restano quelli in archivio."));
  EXPECT_EQ(Dump(), before);
}

// What a catch-up checks its pages against is what the archive stores: once
// the prizes of a draw are written again, its new winners and summary refuse
// another draw's page, its old ones no more, as a fresh reading of the
// archive says.
TEST_F(DrawRefusals, AfterAPrizeRewriteTheCheckKnowsTheNewPrizes) {
  // The page of 2/2024, its own numbers, with these prizes (its totals count
  // its categories, as the stored ones always do).
  auto page2 = [](const char* winners2, const char* jackpot, const char* totalWinners, const char* totalWon) {
    return Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3,
                  {{"vincitori_2", QString::fromLatin1(winners2)},
                   {"quota_2", QStringLiteral("5.10")},
                   {"vincitori_3", QStringLiteral("15584")},
                   {"quota_3", QStringLiteral("25.10")},
                   {"jackpot", QString::fromLatin1(jackpot)},
                   {"numerototalevincite", QString::fromLatin1(totalWinners)},
                   {"importototalevincite", QString::fromLatin1(totalWon)}});
  };
  mDrawStoring::KnownDraws known;
  for (const auto& given : {page2("253874", "45300000", "269458", "1685915.80"),
                            page2("253875", "45400000", "269459", "1685920.90")}) {
    const auto r = mDrawStoring::UpdatePrizes(given, 2024, 2, db, &known);
    ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
  }
  mDrawStoring::KnownDraws fresh;
  ASSERT_TRUE(fresh.Read(db));
  auto page = [](std::initializer_list<std::pair<const char*, QString>> more) {
    return Detail(QStringLiteral("2024-01-06"), 3, {1, 2, 3, 4, 5, 6}, 7, 8, more);
  };
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    const char* message;  // "" when the draw would be stored
  } cases[] = {
      {"the old winners", page({{"vincitori_2", QStringLiteral("253874")}, {"vincitori_3", QStringLiteral("15584")}}), ""},
      {"the old summary", page({{"jackpot", QStringLiteral("45300000")},
                                {"numerototalevincite", QStringLiteral("269458")},
                                {"importototalevincite", QStringLiteral("1685915.80")}}),
       ""},
      {"the new winners", page({{"vincitori_2", QStringLiteral("253875")}, {"vincitori_3", QStringLiteral("15584")}}),
       "Estrazione 3/2024 non salvata: la pagina mostra i vincitori dell'estrazione 2/2024, già in archivio."},
      {"the new summary", page({{"jackpot", QStringLiteral("45400000")},
                                {"numerototalevincite", QStringLiteral("269459")},
                                {"importototalevincite", QStringLiteral("1685920.90")}}),
       "Estrazione 3/2024 non salvata: la pagina mostra il riepilogo (jackpot, vincitori e totale vinto) "
       "dell'estrazione 2/2024, già in archivio."},
      // The numbers are not rewritten: they still name the draw.
      {"the numbers of 2/2024", Detail(QStringLiteral("2024-01-06"), 3, {8, 11, 33, 44, 61, 75}, 20, 3),
       "Estrazione 3/2024 non salvata: la pagina mostra i numeri dell'estrazione 2/2024, già in archivio."},
  };
  const QString before = Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (mDrawStoring::KnownDraws* draws : {&known, &fresh}) {
      mDrawStoring::Options options;
      options.known = draws;
      options.oggi = QDate(2024, 1, 31);
      const auto r = mDrawStoring::CheckDraw(c.detail, options, db);
      if (*c.message) {
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
      } else {
        EXPECT_EQ(r.outcome, Outcome::Accepted) << r.message.toStdString();
      }
      // A check writes nothing and says neither start nor end.
      EXPECT_FALSE(r.log.contains(QStringLiteral("Sincronizzo estrazione - INI...")));
      EXPECT_EQ(Dump(), before);
    }
  }
}

// A page whose numbers with the Jolly (the SuperStar where both have one),
// winners of every category or summary are those another page of the same
// catch-up gives its own draw: the draw is not stored, nor the prizes
// written again, the result says the two pages contradict each other, and
// the row names both draws. The archive's own check comes first; a page is
// not compared with itself, and winners or summaries of zeros never are.
TEST_F(DrawRefusals, ThePagesOfOneCatchUpMayNotGiveTwoDrawsTheSameValues) {
  const std::initializer_list<std::pair<const char*, QString>> ahead = {
      {"vincitori_2", QStringLiteral("253874")},      {"vincitori_3", QStringLiteral("15584")},
      {"jackpot", QStringLiteral("45300000")},        {"numerototalevincite", QStringLiteral("269458")},
      {"importototalevincite", QStringLiteral("2514880.35")}};
  mDrawStoring::KnownDraws pages;  // what the pages of the catch-up gave their draws
  for (const auto& d : {Detail(QStringLiteral("2024-01-09"), 4, {10, 20, 30, 40, 50, 60}, 70, 80, ahead),
                        Detail(QStringLiteral("2024-01-11"), 5, {11, 21, 31, 41, 51, 61}, 71, 81),
                        Detail(QStringLiteral("2024-01-06"), 3, {12, 22, 32, 42, 52, 62}, 72, 82,
                               {{"vincitori_2", QStringLiteral("253999")}, {"jackpot", QStringLiteral("46000000")}})}) {
    QString why;
    const auto v = mDrawStoring::ReadDetail(d, mDrawStoring::Amounts::AsPublished, &why);
    ASSERT_TRUE(v) << why.toStdString();
    pages.Add(*v);
  }
  auto page = [](std::array<int, 6> numbers, int jolly, int superstar,
                 std::initializer_list<std::pair<const char*, QString>> more = {}) {
    return Detail(QStringLiteral("2024-01-06"), 3, numbers, jolly, superstar, more);
  };
  const QString sameAs4 = QStringLiteral("Estrazione 3/2024 non salvata: la pagina mostra %1 della pagina "
                                         "dell'estrazione 4/2024.");
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    QString message;  // "" when the draw is stored
    bool contradicted;
  } cases[] = {
      {"the numbers of page 4, in another order", page({60, 50, 40, 30, 20, 10}, 70, 80),
       sameAs4.arg(QStringLiteral("gli stessi numeri")), true},
      // (A draw of 2024 has a SuperStar: a page without it is refused for that first.)
      {"the numbers and Jolly of page 4 without a SuperStar", page({10, 20, 30, 40, 50, 60}, 70, 0),
       QStringLiteral("Estrazione 3/2024 non salvata. Numero SuperStar non valido: \"0\" (il SuperStar si estrae dal "
                      "28/03/2006); un prossimo aggiornamento rilegge la pagina."),
       false},
      {"the winners of page 4", page({1, 2, 3, 4, 5, 6}, 7, 8, {{"vincitori_2", QStringLiteral("253874")},
                                                                 {"vincitori_3", QStringLiteral("15584")}}),
       sameAs4.arg(QStringLiteral("gli stessi vincitori")), true},
      {"the summary of page 4", page({1, 2, 3, 4, 5, 6}, 7, 8, {{"jackpot", QStringLiteral("45300000")},
                                                                 {"numerototalevincite", QStringLiteral("269458")},
                                                                 {"importototalevincite", QStringLiteral("2514880.35")}}),
       sameAs4.arg(QStringLiteral("lo stesso riepilogo (jackpot, vincitori e totale vinto)")), true},
      // The archive says it first.
      {"the numbers of 2/2024, stored, and of no page", page({8, 11, 33, 44, 61, 75}, 20, 3),
       "Estrazione 3/2024 non salvata: la pagina mostra i numeri dell'estrazione 2/2024, già in archivio.", false},
      // Other draws.
      {"the numbers and Jolly of page 4 with another SuperStar", page({10, 20, 30, 40, 50, 60}, 70, 81), {}, false},
      {"the page of draw 3 itself, as the catch-up read it",
       page({12, 22, 32, 42, 52, 62}, 72, 82, {{"vincitori_2", QStringLiteral("253999")}, {"jackpot", QStringLiteral("46000000")}}),
       {}, false},
      {"winners and summary of zeros, as page 5's", page({1, 2, 3, 4, 5, 6}, 7, 8), {}, false},
  };
  const QString before = Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mDrawStoring::Options options;
    options.pages = &pages;
    options.oggi = QDate(2024, 1, 31);
    {
      Transaction undo(db);
      const auto r = Store(c.detail, options);
      if (!c.message.isEmpty()) {
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.log, QStringList({QStringLiteral("Sincronizzo estrazione - INI..."), r.message}));
      } else {
        EXPECT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
      }
      EXPECT_EQ(r.contradicted, c.contradicted);
    }
    EXPECT_EQ(Dump(), before);
  }

  // The refresh of 2/2024 from a page with the winners page 4 gives its draw.
  const auto r = mDrawStoring::UpdatePrizes(
      Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3,
             {{"vincitori_2", QStringLiteral("253874")}, {"vincitori_3", QStringLiteral("15584")}}),
      2024, 2, db, nullptr, &pages);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_TRUE(r.contradicted);
  EXPECT_EQ(r.message, QStringLiteral("Premi dell'estrazione 2/2024 non aggiornati: la pagina mostra gli stessi "
                                      "vincitori della pagina dell'estrazione 4/2024; restano quelli in archivio."));
  EXPECT_EQ(Dump(), before);
}

// The prizes of the newest stored draw are written again only from a page
// that shows its own numbers, Jolly and SuperStar: another draw's page (with
// its numbers, or only with its winners) keeps them, and the row says why.
TEST_F(DrawRefusals, PrizesAreWrittenAgainOnlyUnderTheDrawsOwnNumbers) {
  const QString before = Dump();
  const std::initializer_list<std::pair<const char*, QString>> prizes = {{"vincitori_2", QStringLiteral("250000")},
                                                                          {"quota_2", QStringLiteral("5.10")}};
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    const char* message;  // "" when written
  } cases[] = {
      {"the numbers of 1/2024", Detail(QStringLiteral("2024-01-04"), 2, {3, 17, 26, 48, 70, 89}, 1, 2, prizes),
       "Premi dell'estrazione 2/2024 non aggiornati: la pagina mostra i numeri dell'estrazione 1/2024, già in "
       "archivio; restano quelli in archivio."},
      {"numbers of no stored draw", Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 76}, 20, 3, prizes),
       "Premi dell'estrazione 2/2024 non aggiornati: la pagina mostra i numeri 8 11 33 44 61 76, Jolly 20, SuperStar 3, "
       "ma in archivio l'estrazione ha 8 11 33 44 61 75, Jolly 20, SuperStar 3; restano i premi in archivio."},
      {"another SuperStar", Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 4, prizes),
       "Premi dell'estrazione 2/2024 non aggiornati: la pagina mostra i numeri 8 11 33 44 61 75, Jolly 20, SuperStar 4, "
       "ma in archivio l'estrazione ha 8 11 33 44 61 75, Jolly 20, SuperStar 3; restano i premi in archivio."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = mDrawStoring::UpdatePrizes(c.detail, 2024, 2, db);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    EXPECT_EQ(Dump(), before);
  }
  // The winners of 1/2024 under the numbers of 2/2024: 1/2024's page with 2/2024's numbers.
  ASSERT_EQ(mDrawStoring::UpdatePrizes(Detail(QStringLiteral("2024-01-02"), 1, {3, 17, 26, 48, 70, 89}, 1, 2, prizes),
                                       2024, 1, db)
                .outcome,
            Outcome::Stored);
  const QString withPrizes = Dump();
  const auto r = mDrawStoring::UpdatePrizes(Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3, prizes),
                                            2024, 2, db);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.message, QStringLiteral("Premi dell'estrazione 2/2024 non aggiornati: la pagina mostra i vincitori "
                                      "dell'estrazione 1/2024, già in archivio; restano quelli in archivio."));
  EXPECT_EQ(Dump(), withPrizes);
  // Its own numbers, in the order drawn, and its own winners: written.
  const auto own = mDrawStoring::UpdatePrizes(
      Detail(QStringLiteral("2024-01-04"), 2, {61, 8, 11, 75, 33, 44}, 20, 3,
             {{"vincitori_2", QStringLiteral("250001")}, {"quota_2", QStringLiteral("5.10")}}),
      2024, 2, db);
  EXPECT_EQ(own.outcome, Outcome::Stored) << own.message.toStdString();
}

// A draw before the SuperStar existed has none: a page may leave it blank or
// write a dash or "n.d." as for a prize nobody won, or 0, and it reads 0.
// From the first draw with a SuperStar on, only a number from 1 to 90 is read:
// nothing, 0 or a dash there is a SuperStar the page does not show.
TEST(DrawValues, NoSuperStarBeforeItExisted) {
  const struct {
    const char* data;
    const char* superstar;
    std::optional<qint64> read;  // nullopt: refused
  } cases[] = {
      {"1998-06-03", "-", 0},     {"2005-12-31", "\u2013", 0}, {"2006-03-25", "n.d.", 0}, {"2006-03-25", " \u2014 ", 0},
      {"2006-03-25", "", 0},      {"2006-03-25", "0", 0},       {"2006-03-28", "68", 68},  {"2006-03-28", "-", std::nullopt},
      {"2026-05-12", "nd", std::nullopt}, {"1998-06-03", "x", std::nullopt}, {"1998-06-03", "--", std::nullopt},
      {"2006-03-28", "", std::nullopt},   {"2026-10-08", " ", std::nullopt}, {"2026-10-08", "0", std::nullopt},
      {"2026-10-08", "00", std::nullopt}, {"2026-10-08", "91", std::nullopt}, {"2026-10-08", "90", 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " " + c.superstar);
    const auto d = archivetest::Detail(QString::fromLatin1(c.data), 7, {3, 15, 16, 44, 45, 90}, 11, 0,
                                       {{"num_ss", QString::fromUtf8(c.superstar)}});
    QString why;
    const auto v = mDrawStoring::ReadDetail(d, mDrawStoring::Amounts::InEuro, &why);
    ASSERT_EQ(v.has_value(), c.read.has_value()) << why.toStdString();
    if (v) EXPECT_EQ(v->superstar, *c.read);
    else EXPECT_TRUE(why.startsWith(QStringLiteral("Numero SuperStar non valido")) ||
                     why.startsWith(QStringLiteral("La pagina non mostra ancora il numero SuperStar")))
        << why.toStdString();
  }
}

// The prize rewrite of the newest stored draw refuses a page of bad values or
// of another draw just as storing does.
TEST_F(DrawRefusals, PrizeRewriteRefusesLikeStoring) {
  const QString before = Dump();
  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    const char* message;
  } refused[] = {
      {"negative prize", Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3,
                                {{"quota_5", QStringLiteral("-1")}}),
       "Importo non valido (quota dei 5 punti = \"-1\")"},
      {"page of another day", Detail(QStringLiteral("2024-01-05"), 2, {8, 11, 33, 44, 61, 75}, 20, 3),
       "non è quella dell'estrazione 2/2024 del 04/01/2024"},
      {"a page of zeros", Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3),
       "Premi dell'estrazione 2/2024 non aggiornati: la sua pagina non mostra ancora i premi"},
      // Minutes after a draw: its numbers, jackpot and pool out, its prizes not.
      {"a page without prizes yet", Detail(QStringLiteral("2024-01-04"), 2, {8, 11, 33, 44, 61, 75}, 20, 3,
                                            {{"montepremi", QStringLiteral("9876543.21")},
                                             {"jackpot", QStringLiteral("45600000")}}),
       "Premi dell'estrazione 2/2024 non aggiornati: la sua pagina non mostra ancora i premi"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto r = mDrawStoring::UpdatePrizes(c.detail, 2024, 2, db);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
    EXPECT_EQ(Dump(), before);
  }

}

// A draw of 9 December 2000 published in lire: the rewrite stores euros, as
// storing the draw did.
TEST_F(ArchiveTest, PrizeRewriteConvertsLire) {
  ASSERT_TRUE(Store(Detail(QStringLiteral("2000-12-09"), 99, {3, 7, 20, 44, 60, 61}, 90, 0,
                           {{"montepremi", QStringLiteral("1936.27")}}))
                  .stored());
  const auto r = mDrawStoring::UpdatePrizes(
      Detail(QStringLiteral("2000-12-09"), 99, {3, 7, 20, 44, 60, 61}, 90, 0,
             {{"montepremi", QStringLiteral("3872.54")},
              {"quota_2", QStringLiteral("19362.70")},
              {"vincitori_2", QStringLiteral("77")},
              {"importototalevincite", QStringLiteral("1490927.90")},
              {"numerototalevincite", QStringLiteral("77")}}),
      2000, 99, db);
  ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
  RecordSet es02 = Select(QStringLiteral("select * from ES02_MONTEPREMI join ES03_INFO on ES03_ANNO = ES02_ANNO and "
                                         "ES03_CONCORSO = ES02_CONCORSO"));
  EXPECT_DOUBLE_EQ(es02.Field(0, QStringLiteral("ES02_MONTEPREMIO")).DoubleValue(), 2.0);
  EXPECT_DOUBLE_EQ(es02.Field(0, QStringLiteral("ES02_QUOTA_2")).DoubleValue(), 10.0);
  EXPECT_EQ(es02.Field(0, QStringLiteral("ES02_NUMWIN_2")).IntegerValue(), 77);
  EXPECT_DOUBLE_EQ(es02.Field(0, QStringLiteral("ES03_IMPTOTWIN")).DoubleValue(), 770.0);
  EXPECT_EQ(es02.Field(0, QStringLiteral("ES03_NUMTOTWIN")).IntegerValue(), 77);
}
