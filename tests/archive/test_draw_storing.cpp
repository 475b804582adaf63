// Storing draws: every derived value of a small hand-made sequence, the
// all-or-nothing transaction, refusals, and the single-query lookups against
// a literal re-computation.
#include <QRandomGenerator>
#include <random>
#include <algorithm>
#include <map>
#include <set>

#include "ArchiveDetailFixture.h"
#include "Log.h"

using archivetest::ArchiveTest;
using archivetest::Detail;
using mDrawStoring::Outcome;

namespace {

// Four draws: two in lire (the first read in a shuffled page order, with
// "Nil" winners), one on the day the euro amounts start, one in a new year.
struct Sequence {
  static mDrawStoring::DetailDictionary D1() {
    return Detail(QStringLiteral("2000-12-06"), 98, {90, 45, 44, 16, 15, 3}, 11, 0,
                  {{"montepremi", QStringLiteral("1936270000")},
                   {"jackpot", QStringLiteral("3872.54")},
                   {"vincitori_3", QStringLiteral("5")},
                   {"quota_3", QStringLiteral("19362.70")},
                   {"numerototalevincite", QStringLiteral("5")},
                   {"importototalevincite", QStringLiteral("96813.50")}});
  }
  static mDrawStoring::DetailDictionary D2() {
    return Detail(QStringLiteral("2000-12-09"), 99, {3, 7, 20, 44, 60, 61}, 90, 0,
                  {{"montepremi", QStringLiteral("1936.27")},
                   {"vincitori_4", QStringLiteral("12")},
                   {"quota_4", QStringLiteral("1936.27")},
                   {"numerototalevincite", QStringLiteral(" 12 ")},
                   {"importototalevincite", QStringLiteral("23235.24")}});
  }
  static mDrawStoring::DetailDictionary D3() {
    return Detail(QStringLiteral("2000-12-10"), 100, {1, 2, 3, 15, 70, 88}, 4, 5,
                  {{"montepremi", QStringLiteral("1936.27")},
                   {"quota_5p", QStringLiteral("1234567.89")},
                   {"vincitori_5p", QStringLiteral("2")},
                   {"importototalevincite", QStringLiteral("2469135.78")}});
  }
  static mDrawStoring::DetailDictionary D4() {
    // (Nobody won anything yet: a total of winners "Nil" is 0.)
    return Detail(QStringLiteral("2001-01-03"), 1, {89, 7, 8, 15, 44, 45}, 16, 7,
                  {{"numerototalevincite", QStringLiteral("Nil")}});
  }
};

QString Row(const RecordSet& rs, int r, std::initializer_list<const char*> cols) {
  QStringList out;
  for (const char* c : cols) out << rs.Field(r, QString::fromLatin1(c)).StringValue();
  return out.join(u',');
}

}  // namespace

TEST_F(ArchiveTest, SequenceStoresEveryDerivedValue) {
  ASSERT_TRUE(mDB::Insert_UP01(2000, 97, db));
  Log::Capture logCapture;
  std::vector<mDrawStoring::Result> res;
  for (const auto& d : {Sequence::D1(), Sequence::D2(), Sequence::D3(), Sequence::D4()}) {
    res.push_back(Store(d));
    ASSERT_EQ(res.back().outcome, Outcome::Stored) << res.back().message.toStdString();
    EXPECT_EQ(res.back().log,
              QStringList({QStringLiteral("Sincronizzo estrazione - INI..."),
                           QStringLiteral("Sincronizzo estrazione - END.")}));
    // The synchronisation row moves with every draw and is never duplicated.
    EXPECT_EQ(Int(QStringLiteral("select count(*) from UP01_SYNC")), 1);
  }
  EXPECT_TRUE(logCapture.Contains(QStringLiteral("Sincronizzo estrazione - END.")));

  // Draw rows: numbers ascending, Jolly and SuperStar apart.
  RecordSet es01 = Select(QStringLiteral("select * from ES01_ESTRAZIONI order by ES01_ANNO, ES01_CONCORSO"));
  ASSERT_EQ(es01.RecordCount(), 4);
  EXPECT_EQ(Row(es01, 0, {"ES01_ANNO", "ES01_CONCORSO", "ES01_DATA", "ES01_NUM1", "ES01_NUM2", "ES01_NUM3",
                          "ES01_NUM4", "ES01_NUM5", "ES01_NUM6", "ES01_NUMJ", "ES01_NUMSS"}),
            QStringLiteral("2000,98,2000-12-06,3,15,16,44,45,90,11,0"));
  EXPECT_EQ(Row(es01, 3, {"ES01_NUM1", "ES01_NUM2", "ES01_NUM3", "ES01_NUM4", "ES01_NUM5", "ES01_NUM6", "ES01_NUMJ",
                          "ES01_NUMSS"}),
            QStringLiteral("7,8,15,44,45,89,16,7"));

  // Amounts: lire before 10 December 2000 divided, counts never.
  RecordSet es02 = Select(QStringLiteral("select * from ES02_MONTEPREMI order by ES02_ANNO, ES02_CONCORSO"));
  ASSERT_EQ(es02.RecordCount(), 4);
  EXPECT_DOUBLE_EQ(es02.Field(0, QStringLiteral("ES02_MONTEPREMIO")).DoubleValue(), 1000000.0);
  EXPECT_DOUBLE_EQ(es02.Field(0, QStringLiteral("ES02_JACKPOT")).DoubleValue(), 2.0);
  EXPECT_EQ(es02.Field(0, QStringLiteral("ES02_NUMWIN_3")).IntegerValue(), 5);
  EXPECT_DOUBLE_EQ(es02.Field(0, QStringLiteral("ES02_QUOTA_3")).DoubleValue(), 10.0);
  EXPECT_DOUBLE_EQ(es02.Field(1, QStringLiteral("ES02_MONTEPREMIO")).DoubleValue(), 1.0);
  EXPECT_DOUBLE_EQ(es02.Field(2, QStringLiteral("ES02_MONTEPREMIO")).DoubleValue(), 1936.27);
  EXPECT_EQ(es02.Field(2, QStringLiteral("ES02_NUMWIN_5P")).IntegerValue(), 2);
  EXPECT_DOUBLE_EQ(es02.Field(2, QStringLiteral("ES02_QUOTA_5P")).DoubleValue(), 1234567.89);
  for (int r = 0; r < 4; ++r)
    for (const char* c : {"ES02_NUMWIN_6SS", "ES02_QUOTA_6SS", "ES02_NUMWIN_5PSS", "ES02_QUOTA_5PSS"})
      EXPECT_EQ(es02.Field(r, QString::fromLatin1(c)).DoubleValue(), 0.0) << c;
  RecordSet es03 = Select(QStringLiteral("select * from ES03_INFO order by ES03_ANNO, ES03_CONCORSO"));
  EXPECT_EQ(Row(es03, 0, {"ES03_NUMTOTWIN"}), QStringLiteral("5"));
  EXPECT_EQ(Row(es03, 3, {"ES03_NUMTOTWIN"}), QStringLiteral("0"));  // "Nil"
  EXPECT_DOUBLE_EQ(es03.Field(0, QStringLiteral("ES03_IMPTOTWIN")).DoubleValue(), 50.0);
  EXPECT_EQ(Row(es03, 1, {"ES03_NUMTOTWIN"}), QStringLiteral("12"));
  EXPECT_DOUBLE_EQ(es03.Field(2, QStringLiteral("ES03_IMPTOTWIN")).DoubleValue(), 2469135.78);

  // Per-draw statistics and ranking positions (before each draw; equal keys by
  // number ascending; 0 for a number never drawn before).
  struct Es04 {
    const char* groups;
    const char* sums;
    const char* rit;
    const char* freq;
  };
  const Es04 expected[4] = {
      {"1,2,0,0,2,0,0,0,1,2,1,2,0,0,1,3,2,1,5,1,3,3,2", "213,1,45,23", "0,0,0,0,0,0", "0,0,0,0,0,0"},
      {"2,1,0,0,1,1,1,0,0,2,1,1,1,1,0,3,2,1,4,2,3,3,1", "195,1,24,12", "1,0,0,4,0,0", "1,0,0,4,0,0"},
      {"3,1,0,0,0,0,1,0,1,4,0,0,0,1,1,4,0,2,4,2,3,3,2", "179,1,55,28", "0,0,5,1,0,0", "0,0,1,4,0,0"},
      {"2,1,0,0,2,0,0,0,1,3,0,2,0,0,1,3,2,1,5,1,2,4,2", "208,1,44,22", "4,0,12,6,2,0", "6,0,2,3,9,0"},
  };
  RecordSet es04 = Select(QStringLiteral("select * from ES04_STATS order by ES04_ANNO, ES04_CONCORSO"));
  ASSERT_EQ(es04.RecordCount(), 4);
  for (int r = 0; r < 4; ++r) {
    QStringList groups, rit, freq;
    for (int c = 3; c < 3 + 23; ++c) groups << es04.Field(r, c).StringValue();
    for (int k = 1; k <= 6; ++k) {
      rit << es04.Field(r, QStringLiteral("ES04_NUM%1_RIT_POS").arg(k)).StringValue();
      freq << es04.Field(r, QStringLiteral("ES04_NUM%1_FREQ_POS").arg(k)).StringValue();
    }
    SCOPED_TRACE(r);
    EXPECT_EQ(groups.join(u','), QString::fromLatin1(expected[r].groups));
    EXPECT_EQ(Row(es04, r, {"ES04_SOMMA", "ES04_DIST_MIN", "ES04_DIST_MAX", "ES04_DIST_MED"}),
              QString::fromLatin1(expected[r].sums));
    EXPECT_EQ(rit.join(u','), QString::fromLatin1(expected[r].rit));
    EXPECT_EQ(freq.join(u','), QString::fromLatin1(expected[r].freq));
  }

  // Running totals: all draws, then each year with its own sums and distances.
  auto totals = [this](const QString& sql) {
    RecordSet rs = Select(sql);
    QStringList v;
    for (int c = 1; c < rs.FieldCount(); ++c) v << rs.Field(0, c).StringValue();
    return v.join(u',');
  };
  EXPECT_EQ(totals(QStringLiteral("select * from ST01_TOTAL_STATS where ST01_ID = 1")),
            QStringLiteral("8,5,0,0,5,1,2,0,3,11,2,5,1,2,3,13,6,5,18,6,11,13,7,179,213,199,1,42,21"));
  EXPECT_EQ(totals(QStringLiteral("select * from ST02_YEAR_STATS where ST02_ANNO = 2000")),
            QStringLiteral("6,4,0,0,3,1,2,0,2,8,2,3,1,2,2,10,4,4,13,5,9,9,5,179,213,196,1,41,21"));
  EXPECT_EQ(totals(QStringLiteral("select * from ST02_YEAR_STATS where ST02_ANNO = 2001")),
            QStringLiteral("2,1,0,0,2,0,0,0,1,3,0,2,0,0,1,3,2,1,5,1,2,4,2,208,208,208,1,44,22"));
  EXPECT_EQ(Int(QStringLiteral("select count(*) from ST01_TOTAL_STATS")), 1);

  // Per-number rows over all years: count and last output.
  const std::map<int, QString> st03 = {
      {1, "1,2000-12-10,2000,100"},  {2, "1,2000-12-10,2000,100"}, {3, "3,2000-12-10,2000,100"},
      {7, "2,2001-01-03,2001,1"},    {8, "1,2001-01-03,2001,1"},   {15, "3,2001-01-03,2001,1"},
      {16, "1,2000-12-06,2000,98"},  {20, "1,2000-12-09,2000,99"}, {44, "3,2001-01-03,2001,1"},
      {45, "2,2001-01-03,2001,1"},   {60, "1,2000-12-09,2000,99"}, {61, "1,2000-12-09,2000,99"},
      {70, "1,2000-12-10,2000,100"}, {88, "1,2000-12-10,2000,100"}, {89, "1,2001-01-03,2001,1"},
      {90, "1,2000-12-06,2000,98"}};
  RecordSet rs3 = Select(QStringLiteral("select * from ST03_NUMBERS order by ST03_NUMBER"));
  std::map<int, QString> got3;
  for (int r = 0; r < rs3.RecordCount(); ++r)
    got3[int(rs3.Field(r, QStringLiteral("ST03_NUMBER")).IntegerValue())] =
        Row(rs3, r, {"ST03_COUNT", "ST03_LAST", "ST03_LAST_ANNO", "ST03_LAST_CONCORSO"});
  EXPECT_EQ(got3, st03);

  // Per-number rows within each year.
  const std::map<QString, QString> st04 = {
      {"2000/1", "1,100"},  {"2000/2", "1,100"},  {"2000/3", "3,100"},  {"2000/7", "1,99"},   {"2000/15", "2,100"},
      {"2000/16", "1,98"},  {"2000/20", "1,99"},  {"2000/44", "2,99"},  {"2000/45", "1,98"},  {"2000/60", "1,99"},
      {"2000/61", "1,99"},  {"2000/70", "1,100"}, {"2000/88", "1,100"}, {"2000/90", "1,98"},  {"2001/7", "1,1"},
      {"2001/8", "1,1"},    {"2001/15", "1,1"},   {"2001/44", "1,1"},   {"2001/45", "1,1"},   {"2001/89", "1,1"}};
  RecordSet rs4 = Select(QStringLiteral("select * from ST04_YEAR_NUMBERS"));
  std::map<QString, QString> got4;
  for (int r = 0; r < rs4.RecordCount(); ++r) {
    got4[Row(rs4, r, {"ST04_ANNO"}) + u'/' + Row(rs4, r, {"ST04_NUMBER"})] =
        Row(rs4, r, {"ST04_COUNT", "ST04_LAST_CONCORSO"});
    EXPECT_EQ(rs4.Field(r, QStringLiteral("ST04_LAST_ANNO")).IntegerValue(),
              rs4.Field(r, QStringLiteral("ST04_ANNO")).IntegerValue());
  }
  EXPECT_EQ(got4, st04);

  // Delay history, in insertion order: six rows per draw by number ascending,
  // a first output counting every draw before it.
  RecordSet rs5 = Select(QStringLiteral("select ST05_NUMBER, ST05_RITARDO from ST05_NUM_RITARDI order by ST05_ID"));
  QStringList delays;
  for (int r = 0; r < rs5.RecordCount(); ++r) delays << Row(rs5, r, {"ST05_NUMBER", "ST05_RITARDO"});
  EXPECT_EQ(delays.join(u' '), QStringLiteral("3,0 15,0 16,0 44,0 45,0 90,0 "
                                              "3,0 7,1 20,1 44,0 60,1 61,1 "
                                              "1,2 2,2 3,0 15,1 70,2 88,2 "
                                              "7,1 8,3 15,0 44,1 45,2 89,3"));
  EXPECT_EQ(res[3].delays, (QVector<mDrawStoring::DelayRow>{{7, 1}, {8, 3}, {15, 0}, {44, 1}, {45, 2}, {89, 3}}));

  // The synchronisation row names the last draw.
  EXPECT_EQ(Row(Select(QStringLiteral("select * from UP01_SYNC")), 0, {"UP01_LAST_ANNO", "UP01_LAST_CONCORSO"}),
            QStringLiteral("2001,1"));
}

TEST_F(ArchiveTest, SyncRowTakesTheYearAndNumberTheDownloadAskedFor) {
  ASSERT_TRUE(mDB::Insert_UP01(2000, 97, db));
  mDrawStoring::Options o;
  o.syncAnno = 2000;
  o.syncConcorso = 98;
  ASSERT_TRUE(Store(Sequence::D1(), o).stored());
  EXPECT_EQ(Row(Select(QStringLiteral("select * from UP01_SYNC")), 0, {"UP01_LAST_ANNO", "UP01_LAST_CONCORSO"}),
            QStringLiteral("2000,98"));
}

// A failure at any point of storing a draw leaves the archive exactly as it
// was, and the same draw can then be stored normally.
TEST_F(ArchiveTest, FailureAnywhereLeavesTheArchiveUnchanged) {
  const struct {
    const char* where;
    const char* trigger;
  } cases[] = {
      {"ES02 insert", "before insert on ES02_MONTEPREMI"},
      {"ES03 insert", "before insert on ES03_INFO"},
      {"ES04 insert", "before insert on ES04_STATS"},
      {"ST01 totals", "before update on ST01_TOTAL_STATS"},
      {"ST02 new year", "before insert on ST02_YEAR_STATS"},
      {"ST03 row of 15", "before update on ST03_NUMBERS when new.ST03_NUMBER = 15"},
      {"ST04 new row", "before insert on ST04_YEAR_NUMBERS when new.ST04_NUMBER = 89"},
      {"ST05 second row", "before insert on ST05_NUM_RITARDI when new.ST05_NUMBER = 44"},
      {"UP01 move", "before update on UP01_SYNC"},
  };
  ASSERT_TRUE(mDB::Insert_UP01(2000, 97, db));
  for (const auto& d : {Sequence::D1(), Sequence::D2(), Sequence::D3()}) ASSERT_TRUE(Store(d).stored());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    db.SQLExecute(QStringLiteral("create trigger guasto %1 begin select raise(abort, 'guasto simulato'); end;")
                      .arg(QString::fromLatin1(c.trigger)));
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    const QString before = Dump();
    Log::Capture debugLog;
    const auto r = Store(Sequence::D4());
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(debugLog.AnyStartsWith(QStringLiteral("wSync.tmrSync5.Dett.Action - Error: ")));
    EXPECT_TRUE(debugLog.AnyEndsWith(QStringLiteral("guasto simulato")));
    EXPECT_TRUE(r.message.contains(QStringLiteral("archivio non modificato"))) << r.message.toStdString();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(db.TransactionDepth(), 0);
    db.SQLExecute(QStringLiteral("drop trigger guasto;"));
  }
  const auto r = Store(Sequence::D4());
  ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
  EXPECT_EQ(Int(QStringLiteral("select count(*) from ST05_NUM_RITARDI")), 24);
}

// A draw stored from a page that did not show it whole is remembered in the
// same transaction: a failure at the remembering, or after it, leaves
// neither the draw nor the remembering; stored, it is remembered until a
// page that shows it whole writes its prizes, which takes the table away
// with its last row. Its totals count its categories as stored.
TEST_F(ArchiveTest, ADrawFromAPageNotWholeIsRememberedWithIt) {
  ASSERT_TRUE(mDB::Insert_UP01(2000, 97, db));
  for (const auto& d : {Sequence::D1(), Sequence::D2(), Sequence::D3()}) ASSERT_TRUE(Store(d).stored());
  // (The table there already, for the trigger.)
  ASSERT_TRUE(mDrawStoring::SegnaIncompleta(1999, 1, db));
  mDrawStoring::Options incompleta;
  incompleta.incompleta = true;
  // Its totals count two winners of the 3 points its page does not show.
  mDrawStoring::DetailDictionary d = Sequence::D4();
  d.insert(QStringLiteral("vincitori_4"), QStringLiteral("3"));
  d.insert(QStringLiteral("quota_4"), QStringLiteral("100.00"));
  d.insert(QStringLiteral("numerototalevincite"), QStringLiteral("5"));
  d.insert(QStringLiteral("importototalevincite"), QStringLiteral("320.00"));
  for (const char* trigger : {"before insert on UP03_INCOMPLETE", "before update on UP01_SYNC"}) {
    SCOPED_TRACE(trigger);
    db.SQLExecute(QStringLiteral("create trigger guasto %1 begin select raise(abort, 'guasto simulato'); end;")
                      .arg(QString::fromLatin1(trigger)));
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    const QString before = Dump();
    EXPECT_EQ(Store(d, incompleta).outcome, Outcome::Failed);
    EXPECT_EQ(Dump(), before);
    db.SQLExecute(QStringLiteral("drop trigger guasto;"));
  }
  ASSERT_EQ(Store(d, incompleta).outcome, Outcome::Stored);
  using Chiavi = QSet<std::pair<qint64, qint64>>;
  EXPECT_EQ(mDrawStoring::Incomplete(db), Chiavi({{1999, 1}, {2001, 1}}));
  EXPECT_EQ(Int(QStringLiteral("select ES03_NUMTOTWIN from ES03_INFO where ES03_ANNO = 2001")), 3);
  EXPECT_DOUBLE_EQ(Select(QStringLiteral("select ES03_IMPTOTWIN from ES03_INFO where ES03_ANNO = 2001"))
                       .Field(0, 0)
                       .DoubleValue(),
                   300.0);

  // A page that is whole: its prizes written, the draw waits no more (a
  // failure at forgetting it writes nothing); with the last one the table goes.
  d.insert(QStringLiteral("vincitori_3"), QStringLiteral("2"));
  d.insert(QStringLiteral("quota_3"), QStringLiteral("10.00"));
  db.SQLExecute(QStringLiteral("create trigger guasto before delete on UP03_INCOMPLETE begin select raise(abort, "
                               "'guasto simulato'); end;"));
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  const QString before = Dump();
  EXPECT_EQ(mDrawStoring::UpdatePrizes(d, 2001, 1, db, nullptr, nullptr, true).outcome, Outcome::Failed);
  EXPECT_EQ(Dump(), before);
  db.SQLExecute(QStringLiteral("drop trigger guasto;"));
  const auto r = mDrawStoring::UpdatePrizes(d, 2001, 1, db, nullptr, nullptr, true);
  ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();
  EXPECT_EQ(mDrawStoring::Incomplete(db), Chiavi({{1999, 1}}));
  EXPECT_EQ(Int(QStringLiteral("select ES03_NUMTOTWIN from ES03_INFO where ES03_ANNO = 2001")), 5);
  ASSERT_TRUE(mDrawStoring::TogliIncompleta(1999, 1, db));
  EXPECT_EQ(Int(QStringLiteral("select count(*) from sqlite_master where name = 'UP03_INCOMPLETE'")), 0);
  EXPECT_EQ(mDrawStoring::Incomplete(db), Chiavi());
}

// The delay history written anew from the stored draws is the one that
// storing them wrote; a history that lacks rows is found incomplete, and a
// rewrite that fails changes nothing.
TEST_F(ArchiveTest, DelayHistoryRewrittenFromTheDrawsEqualsTheStoredOne) {
  for (const auto& d : {Sequence::D1(), Sequence::D2(), Sequence::D3(), Sequence::D4()}) ASSERT_TRUE(Store(d).stored());
  const QString stored = Dump();
  EXPECT_EQ(mDrawStoring::DelayHistoryComplete(db), std::optional<bool>(true));

  db.SQLExecute(QStringLiteral("delete from ST05_NUM_RITARDI where ST05_RITARDO = 0 and ST05_NUMBER = 3;"));
  EXPECT_EQ(mDrawStoring::DelayHistoryComplete(db), std::optional<bool>(false));
  db.SQLExecute(QStringLiteral("create trigger guasto before insert on ST05_NUM_RITARDI when new.ST05_NUMBER = 89 "
                               "begin select raise(abort, 'guasto simulato'); end;"));
  const QString damaged = Dump();
  EXPECT_FALSE(mDrawStoring::RebuildDelayHistory(db));
  EXPECT_EQ(Dump(), damaged);
  db.SQLExecute(QStringLiteral("drop trigger guasto;"));

  ASSERT_TRUE(mDrawStoring::RebuildDelayHistory(db));
  EXPECT_EQ(Dump(), stored);
  EXPECT_EQ(mDrawStoring::DelayHistoryComplete(db), std::optional<bool>(true));
}

// A draw that is already stored, older than the newest one, or unreadable is
// refused with a message and changes nothing.
TEST_F(ArchiveTest, RefusedDrawsChangeNothing) {
  ASSERT_TRUE(Store(Sequence::D1()).stored());
  ASSERT_TRUE(Store(Sequence::D3()).stored());
  auto missing = Sequence::D4();
  for (int i = 1; i <= 6; ++i) missing.insert(QStringLiteral("num_%1").arg(i), QString());  // a page without markers
  auto twice = Sequence::D4();
  twice.insert(QStringLiteral("num_2"), QStringLiteral("89"));
  auto outside = Sequence::D4();
  outside.insert(QStringLiteral("num_6"), QStringLiteral("91"));
  auto badDate = Sequence::D4();
  badDate.insert(QStringLiteral("data"), QStringLiteral("2001-02-30"));

  const struct {
    const char* name;
    mDrawStoring::DetailDictionary detail;
    Outcome outcome;
    const char* message;
  } cases[] = {
      {"same draw again", Sequence::D3(), Outcome::AlreadyStored, "Estrazione 100/2000 già presente in archivio"},
      {"same draw, other page order", Detail(QStringLiteral("2000-12-10"), 100, {88, 70, 15, 3, 2, 1}),
       Outcome::AlreadyStored, "già presente"},
      {"first draw again", Sequence::D1(), Outcome::AlreadyStored, "Estrazione 98/2000 già presente"},
      {"older than the newest", Sequence::D2(), Outcome::Refused, "precedente all'ultima in archivio (100/2000)"},
      {"numbers missing", missing, Outcome::Refused, "La pagina non mostra ancora il 1° numero estratto"},
      {"number repeated", twice, Outcome::Refused, "Numero estratto ripetuto: 89"},
      {"number out of range", outside, Outcome::Refused, "6° numero estratto non valido: \"91\""},
      {"impossible date", badDate, Outcome::Refused, "Data dell'estrazione non valida"},
  };
  const QString before = Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Store(c.detail);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
    EXPECT_EQ(r.log.value(1), r.message);
    EXPECT_FALSE(r.log.contains(QStringLiteral("Sincronizzo estrazione - END.")));
    EXPECT_EQ(Dump(), before);
  }
}

// The ranking positions and the delay history come from one query each; a
// literal re-computation (refill both rankings before each draw; rescan every
// stored draw, newest first, for each drawn number) gives the same values.
TEST_F(ArchiveTest, SingleQueryLookupsMatchTheLiteralComputation) {
  QRandomGenerator rng(20001210);
  QDate day(2010, 1, 2);
  int concorso = 0;
  for (int k = 0; k < 60; ++k) {
    // A few draws repeat numbers of the draw before, to get delays of 0.
    std::set<int> pick;
    if (k > 0 && k % 4 == 0) {
      RecordSet last = Select(QStringLiteral("select * from ES01_ESTRAZIONI order by ES01_ANNO desc, "
                                             "ES01_CONCORSO desc limit 1"));
      pick.insert(int(last.Field(0, QStringLiteral("ES01_NUM2")).IntegerValue()));
    }
    while (pick.size() < 6) pick.insert(int(rng.bounded(1, 31)));  // 30 numbers: many ties and repeats
    std::array<int, 6> nums{};
    std::copy(pick.begin(), pick.end(), nums.begin());
    std::shuffle(nums.begin(), nums.end(), std::mt19937(k));
    day = day.addDays(3);
    concorso = day.year() == day.addDays(-3).year() ? concorso + 1 : 1;

    // Literal rankings from the per-number rows before the draw.
    RecordSet st03 = Select(QStringLiteral("select * from ST03_NUMBERS"));
    struct N {
      qint64 n, count;
      QString last;
    };
    std::vector<N> rows;
    for (int r = 0; r < st03.RecordCount(); ++r)
      rows.push_back({st03.Field(r, QStringLiteral("ST03_NUMBER")).IntegerValue(),
                      st03.Field(r, QStringLiteral("ST03_COUNT")).IntegerValue(),
                      st03.Field(r, QStringLiteral("ST03_LAST")).StringValue()});
    auto byDelay = rows, byFreq = rows;
    std::sort(byDelay.begin(), byDelay.end(),
              [](const N& a, const N& b) { return a.last != b.last ? a.last < b.last : a.n < b.n; });
    std::sort(byFreq.begin(), byFreq.end(),
              [](const N& a, const N& b) { return a.count != b.count ? a.count > b.count : a.n < b.n; });
    auto position = [](const std::vector<N>& list, qint64 n) -> qint64 {
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].n == n) return qint64(i) + 1;
      return 0;
    };
    const qint64 maxId = Int(QStringLiteral("select coalesce(max(ST05_ID), 0) from ST05_NUM_RITARDI"));

    const auto r = Store(Detail(day.toString(Qt::ISODate), concorso, nums));
    ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();

    std::array<int, 6> sorted = nums;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(r.stats.RitPos[i], position(byDelay, sorted[i])) << "draw " << k << " number " << sorted[i];
      EXPECT_EQ(r.stats.FreqPos[i], position(byFreq, sorted[i])) << "draw " << k << " number " << sorted[i];
    }

    // Literal delay history: every stored draw, newest first, skip the new one,
    // count until the number's previous appearance, or to the oldest draw.
    RecordSet all = Select(QStringLiteral("select * from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc"));
    QStringList literal;
    for (int n = 1; n <= 90; ++n) {
      if (std::find(nums.begin(), nums.end(), n) == nums.end()) continue;
      qint64 delay = 0;
      for (int row = 1; row < all.RecordCount(); ++row) {
        bool found = false;
        for (int c = 1; c <= 6; ++c)
          found = found || all.Field(row, QStringLiteral("ES01_NUM%1").arg(c)).IntegerValue() == n;
        if (found) break;
        ++delay;
      }
      literal << QStringLiteral("%1,%2").arg(n).arg(delay);
    }
    RecordSet added = Select(QStringLiteral("select ST05_NUMBER, ST05_RITARDO from ST05_NUM_RITARDI where ST05_ID > %1 "
                                            "order by ST05_ID")
                                 .arg(maxId));
    QStringList stored;
    for (int row = 0; row < added.RecordCount(); ++row)
      stored << QStringLiteral("%1,%2").arg(added.Field(row, 0).IntegerValue()).arg(added.Field(row, 1).IntegerValue());
    EXPECT_EQ(stored, literal) << "draw " << k;
  }
}

// Texts of the detail dictionary become numbers by the number at their start.
TEST(DetailValues, TextToNumber) {
  const struct {
    const char* text;
    double value;
    qint64 integer;
  } cases[] = {
      {"1234567.89", 1234567.89, 1234567}, {" 12", 12, 12},   {"12<br>", 12, 12}, {"7.9", 7.9, 7},
      {"-3.5", -3.5, -3},                  {"", 0, 0},        {"Nil", 0, 0},      {"abc12", 0, 0},
      {".5", 0.5, 0},                      {"1.2.3", 1.2, 1}, {"+4", 4, 4},       {"99999999999999999999999", 1e23, 9000000000000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(mDrawStoring::NumericValue(QString::fromLatin1(c.text)), c.value);
    EXPECT_EQ(mDrawStoring::IntegerValue(QString::fromLatin1(c.text)), c.integer);
  }
}

// An amount or a count is read only when its whole text is a number: a text
// that is not understood is refused, never read as 0 or as its first digits.
TEST(DetailValues, AmountsAreReadOnlyWhenTheWholeTextIsANumber) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1234567.89", 1234567.89}, {" 12 ", 12},  {"0", 0},          {"007.50", 7.5},   {"12.7", 12.7},
      {"1000000000000000", 1e15}, {"", {}},      {"Nil", {}},       {"-3", {}},        {"+4", {}},
      {".5", {}},                 {"5.", {}},    {"1.2.3", {}},     {"12<br>", {}},    {"<b>12</b>", {}},
      {"1e308", {}},              {"0x1F", {}},  {"NaN", {}},       {"inf", {}},       {"271179' or '1'='1", {}},
      {"\u20ac 5.00", {}},        {"12 34", {}}, {"1000000000000001", {}},             {"99999999999999999999", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mDrawStoring::AmountValue(QString::fromUtf8(c.text)), c.value);
  }
}

// The positions stored with each draw are the positions its numbers had, just
// before the draw, in the two lists the archive page shows (the rankings of
// mDB::GetRs_ST03_Ritardatari and mDB::GetRs_ST03_Frequenti): the first row
// holding the number, counted from 1, or 0 when no row holds it. A number with
// a row but no output yet (no last date, count 0) is part of both lists.
TEST_F(ArchiveTest, StoredPositionsAreThoseOfTheArchivePageLists) {
  ASSERT_TRUE(mDB::Insert_ST03(77, 0, db));
  auto position = [](const std::optional<RecordSet>& list, qint64 n) -> qint64 {
    if (!list) return 0;
    for (int r = 0; r < list->RecordCount(); ++r)
      if (list->Field(r, QStringLiteral("ST03_NUMBER")).IntegerValue() == n) return r + 1;
    return 0;
  };
  QRandomGenerator rng(770);
  QDate day(2019, 11, 30);
  int concorso = 140;
  int ranked = 0;
  for (int k = 0; k < 50; ++k) {
    // Few numbers, so that equal last dates and equal counts are common; 77
    // and numbers never drawn come up now and then.
    std::set<int> pick;
    if (k % 7 == 3) pick.insert(77);
    if (k % 9 == 5) pick.insert(int(rng.bounded(50, 77)));
    while (pick.size() < 6) pick.insert(int(rng.bounded(1, 19)));
    std::array<int, 6> nums{};
    std::copy(pick.begin(), pick.end(), nums.begin());
    std::shuffle(nums.begin(), nums.end(), std::mt19937(k));
    const QDate next = day.addDays(4);
    concorso = next.year() == day.year() ? concorso + 1 : 1;
    day = next;

    const auto ritardatari = mDB::GetRs_ST03_Ritardatari(0, db);
    const auto frequenti = mDB::GetRs_ST03_Frequenti(0, db);
    const auto r = Store(Detail(day.toString(Qt::ISODate), concorso, nums));
    ASSERT_EQ(r.outcome, Outcome::Stored) << r.message.toStdString();

    RecordSet row = Select(QStringLiteral("select * from ES01_ESTRAZIONI join ES04_STATS on ES04_ANNO = ES01_ANNO "
                                          "and ES04_CONCORSO = ES01_CONCORSO where ES01_ANNO = %1 and "
                                          "ES01_CONCORSO = %2")
                               .arg(day.year())
                               .arg(concorso));
    ASSERT_EQ(row.RecordCount(), 1);
    for (int i = 1; i <= 6; ++i) {
      const qint64 n = row.Field(0, QStringLiteral("ES01_NUM%1").arg(i)).IntegerValue();
      const qint64 rit = row.Field(0, QStringLiteral("ES04_NUM%1_RIT_POS").arg(i)).IntegerValue();
      const qint64 freq = row.Field(0, QStringLiteral("ES04_NUM%1_FREQ_POS").arg(i)).IntegerValue();
      EXPECT_EQ(rit, position(ritardatari, n)) << "draw " << k << " number " << n;
      EXPECT_EQ(freq, position(frequenti, n)) << "draw " << k << " number " << n;
      ranked += rit > 0;
    }
  }
  EXPECT_GT(ranked, 200);  // most positions were real ones, not the 0 of an unlisted number
}
