// The reference archive produced by the build, checked against values
// computed here, independently, from the history file; and the tool that
// makes it, which says only its result.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "DbSQLite.h"
#include "TestSupport.h"

namespace {

// One row of the history file. ReadCsv leaves the numbers in n in ascending order, and the
// distance, ranking-column and consecutive checks below depend on that.
struct CsvDraw {
  int anno = 0, concorso = 0;
  QString data;
  std::array<int, 6> n{};
};

// Rows keep the order of the file, so an index in the result is a draw's place in time, and delays
// are differences of indexes. A file that cannot be opened gives an empty vector, which SetUp
// turns into a failure.
std::vector<CsvDraw> ReadCsv() {
  std::vector<CsvDraw> out;
  QFile f(testsupport::SourcePath(QStringLiteral("resources/superenalotto-history.csv")));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  QTextStream in(&f);
  in.readLine();
  while (!in.atEnd()) {
    const QStringList c = in.readLine().split(u',');
    // The concorso, the date and six numbers make eight fields; a shorter line, such as a blank
    // one, is skipped, and further columns are ignored.
    if (c.size() < 8) continue;
    CsvDraw d;
    d.concorso = c[0].toInt();
    d.data = c[1];
    // The date starts with its year: "1997-12-06" gives 1997.
    d.anno = c[1].left(4).toInt();
    for (int i = 0; i < 6; ++i) d.n[size_t(i)] = c[2 + i].toInt();
    std::sort(d.n.begin(), d.n.end());
    out.push_back(d);
  }
  return out;
}

// The file and the archive are opened once and shared by the tests of the suite, which just read
// them; nothing a test does may change them for the next.
class ReferenceArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    csv = new std::vector<CsvDraw>(ReadCsv());
    db = new DbSQLite(testsupport::BinaryPath(QStringLiteral("share/quintora/IniFiles/Quintora_ini.s3db")));
    // The result is kept rather than checked here, so that SetUp can stop each test before its
    // body queries an archive that did not open.
    connected = db->Connect();
  }
  static void TearDownTestSuite() {
    delete db;
    delete csv;
  }
  void SetUp() override {
    // A missing or cut-off file has to fail here: the tests call csv->back(), which needs at least
    // one draw.
    ASSERT_GT(csv->size(), 4000u);
    ASSERT_TRUE(connected) << db->ErrorMessage.toStdString();
  }
  // A failed query is recorded with its SQL but does not stop the test, which goes on with an
  // empty RecordSet. Tests that walk rows by index therefore assert the record count first.
  static RecordSet Select(const QString& sql) {
    auto rs = db->SQLSelect(sql);
    EXPECT_TRUE(rs.has_value()) << sql.toStdString();
    return rs.value_or(RecordSet());
  }

  static inline std::vector<CsvDraw>* csv = nullptr;
  static inline DbSQLite* db = nullptr;
  static inline bool connected = false;
};

TEST_F(ReferenceArchive, EveryDrawIsStoredAndTheSyncRowNamesTheLast) {
  EXPECT_EQ(Select(QStringLiteral("select count(*) from ES01_ESTRAZIONI")).Field(0, 0).IntegerValue(),
            qint64(csv->size()));
  for (const char* t : {"ES02_MONTEPREMI", "ES03_INFO", "ES04_STATS"})
    EXPECT_EQ(Select(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))).Field(0, 0).IntegerValue(),
              qint64(csv->size()))
        << t;
  RecordSet up = Select(QStringLiteral("select * from UP01_SYNC order by UP01_LAST_ANNO desc, UP01_LAST_CONCORSO desc"));
  // More than one sync row is accepted; the descending order puts the newest in row 0, and that
  // one must name the last draw of the file.
  ASSERT_GE(up.RecordCount(), 1);
  EXPECT_EQ(up.Field(0, QStringLiteral("UP01_LAST_ANNO")).IntegerValue(), csv->back().anno);
  EXPECT_EQ(up.Field(0, QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue(), csv->back().concorso);
}

// Count, last output, current delay and the whole delay history of every number.
TEST_F(ReferenceArchive, PerNumberStatisticsMatchTheHistoryFile) {
  struct Expect {
    qint64 count = 0;
    int lastIdx = -1;
    std::vector<qint64> delays;
  };
  // Slots are indexed by the number itself, 1 to 90, so slot 0 stays unused.
  std::array<Expect, 91> e{};
  for (int i = 0; i < int(csv->size()); ++i)
    for (int n : (*csv)[size_t(i)].n) {
      // A number first drawn at index 67 gets 67 - (-1) - 1 = 67; drawn again at index 70 it gets
      // 70 - 67 - 1 = 2. The delay must be taken before lastIdx moves to the current draw.
      auto& x = e[size_t(n)];
      // A first output waited through every earlier draw (lastIdx is -1 then).
      x.delays.push_back(i - x.lastIdx - 1);
      ++x.count;
      x.lastIdx = i;
    }

  // The row values compare the year first and then the concorso, so (1998, 1) comes after (1997,
  // 88). The subquery thus counts the draws held after the number's last output.
  RecordSet st03 = Select(QStringLiteral(
      "select s.*, (select count(*) from ES01_ESTRAZIONI e where (e.ES01_ANNO, e.ES01_CONCORSO) > "
      "(s.ST03_LAST_ANNO, s.ST03_LAST_CONCORSO)) as RITARDO_ATTUALE from ST03_NUMBERS s order by ST03_NUMBER"));
  ASSERT_EQ(st03.RecordCount(), 90);
  std::map<qint64, std::vector<qint64>> history;
  // Ordering by ST05_ID matters: the delays are compared as a sequence, so the ids have to grow in
  // the order of the draws.
  RecordSet st05 = Select(QStringLiteral("select ST05_NUMBER, ST05_RITARDO from ST05_NUM_RITARDI order by ST05_ID"));
  for (int r = 0; r < st05.RecordCount(); ++r)
    history[st05.Field(r, 0).IntegerValue()].push_back(st05.Field(r, 1).IntegerValue());

  for (int r = 0; r < 90; ++r) {
    const qint64 n = st03.Field(r, QStringLiteral("ST03_NUMBER")).IntegerValue();
    // Fatal because n is the index into the expected values: row r must hold number r + 1, with no
    // gap or duplicate.
    ASSERT_EQ(n, r + 1);
    const auto& x = e[size_t(n)];
    const CsvDraw& last = (*csv)[size_t(x.lastIdx)];
    SCOPED_TRACE(n);
    EXPECT_EQ(st03.Field(r, QStringLiteral("ST03_COUNT")).IntegerValue(), x.count);
    EXPECT_EQ(st03.Field(r, QStringLiteral("ST03_LAST")).StringValue(), last.data);
    EXPECT_EQ(st03.Field(r, QStringLiteral("ST03_LAST_ANNO")).IntegerValue(), last.anno);
    EXPECT_EQ(st03.Field(r, QStringLiteral("ST03_LAST_CONCORSO")).IntegerValue(), last.concorso);
    // Draws after the last output: a number in the newest draw has a delay of 0, one last seen ten
    // draws from the end (lastIdx = size - 10) has 9.
    EXPECT_EQ(st03.Field(r, QStringLiteral("RITARDO_ATTUALE")).IntegerValue(), qint64(csv->size()) - 1 - x.lastIdx);
    EXPECT_EQ(history[n], x.delays);
  }
}

// Every output has its row in the delay history, so the delay figures agree
// with the output counts the other windows show. Two figures counted by hand
// from the history file anchor it: number 1 came out 302 times, and number 54
// waited 67 draws for its first output, its longest delay.
TEST_F(ReferenceArchive, DelayHistoryHasARowForEveryOutput) {
  EXPECT_EQ(Select(QStringLiteral("select count(*) from ST05_NUM_RITARDI")).Field(0, 0).IntegerValue(),
            6 * qint64(csv->size()));
  // Returns just the numbers whose two figures disagree, so an empty result is the success. A
  // number without delay rows counts as 0 and is still compared.
  RecordSet mismatched = Select(QStringLiteral(
      "select s.ST03_NUMBER from ST03_NUMBERS s\n"
      "where s.ST03_COUNT <> (select count(*) from ST05_NUM_RITARDI r where r.ST05_NUMBER = s.ST03_NUMBER)"));
  EXPECT_EQ(mismatched.RecordCount(), 0);

  // A figure of -1 is one that is not checked for that number.
  const struct {
    qint64 number, outputs, maxDelay;
  } anchors[] = {{1, 302, -1}, {54, -1, 67}};
  for (const auto& a : anchors) {
    const QString where = QStringLiteral(" from ST05_NUM_RITARDI where ST05_NUMBER = %1").arg(a.number);
    if (a.outputs >= 0)
      EXPECT_EQ(Select("select count(*)" + where).Field(0, 0).IntegerValue(), a.outputs) << a.number;
    if (a.maxDelay >= 0)
      EXPECT_EQ(Select("select max(ST05_RITARDO)" + where).Field(0, 0).IntegerValue(), a.maxDelay) << a.number;
  }
}

// Sum, even count, distances and the two ranking positions of sampled draws.
TEST_F(ReferenceArchive, SampledDrawsMatchTheHistoryFile) {
  const int total = int(csv->size());
  // The indexes must be ascending and distinct, because one pass over the draws meets them through
  // next. The early ones cover draws whose numbers may have no past yet.
  const std::vector<int> samples = {0, 1, 2, 9, 500, 1234, 2222, 3333, total - 2, total - 1};
  // At the top of each turn, count and last describe the draws before index i, which is the state
  // the ranking positions refer to.
  std::array<qint64, 91> count{};
  std::array<int, 91> last{};
  last.fill(-1);
  int next = 0;
  for (int i = 0; i < total && next < int(samples.size()); ++i) {
    const CsvDraw& d = (*csv)[size_t(i)];
    if (i == samples[size_t(next)]) {
      ++next;
      SCOPED_TRACE(d.data.toStdString());
      // The starting 99 is above the widest possible gap, 89. For 3, 10, 11, 40, 41, 90 the gaps
      // are 7, 1, 29, 1, 49: dmin is 1, dmax 49, sum 195 and even 3.
      qint64 sum = 0, even = 0, dmin = 99, dmax = 0;
      for (size_t k = 0; k < 6; ++k) {
        sum += d.n[k];
        even += d.n[k] % 2 == 0;
        if (k > 0) {
          dmin = std::min<qint64>(dmin, d.n[k] - d.n[k - 1]);
          dmax = std::max<qint64>(dmax, d.n[k] - d.n[k - 1]);
        }
      }
      RecordSet s = Select(QStringLiteral("select * from ES04_STATS where ES04_ANNO = %1 and ES04_CONCORSO = %2")
                               .arg(d.anno)
                               .arg(d.concorso));
      ASSERT_EQ(s.RecordCount(), 1);
      EXPECT_EQ(s.Field(0, QStringLiteral("ES04_SOMMA")).IntegerValue(), sum);
      EXPECT_EQ(s.Field(0, QStringLiteral("ES04_PARI")).IntegerValue(), even);
      EXPECT_EQ(s.Field(0, QStringLiteral("ES04_DISPARI")).IntegerValue(), 6 - even);
      EXPECT_EQ(s.Field(0, QStringLiteral("ES04_DIST_MIN")).IntegerValue(), dmin);
      EXPECT_EQ(s.Field(0, QStringLiteral("ES04_DIST_MAX")).IntegerValue(), dmax);
      // Rankings before the draw: drawn numbers only (the others have no row),
      // longest ago / most often first, equal keys by number.
      for (size_t k = 0; k < 6; ++k) {
        const int n = d.n[k];
        qint64 rit = 0, freq = 0;
        // A number that has not come out before this draw has no rank, and both positions stay 0.
        if (count[size_t(n)] > 0) {
          // Positions start at 1 and grow by one for each number ranked ahead: with two ahead, the
          // position is 3.
          rit = freq = 1;
          for (int m = 1; m <= 90; ++m) {
            if (m == n || count[size_t(m)] == 0) continue;
            // Equal last indexes are common, since the six numbers of a draw share one; the lower
            // number then goes first.
            if (last[size_t(m)] < last[size_t(n)] || (last[size_t(m)] == last[size_t(n)] && m < n)) ++rit;
            if (count[size_t(m)] > count[size_t(n)] || (count[size_t(m)] == count[size_t(n)] && m < n)) ++freq;
          }
        }
        EXPECT_EQ(s.Field(0, QStringLiteral("ES04_NUM%1_RIT_POS").arg(k + 1)).IntegerValue(), rit) << n;
        EXPECT_EQ(s.Field(0, QStringLiteral("ES04_NUM%1_FREQ_POS").arg(k + 1)).IntegerValue(), freq) << n;
      }
    }
    // This must follow the checks, or the draw would count in its own rankings.
    for (int n : d.n) {
      ++count[size_t(n)];
      last[size_t(n)] = i;
    }
  }
  // Shows that every sample was reached; an index out of order would otherwise leave the rest
  // silently unchecked.
  EXPECT_EQ(next, int(samples.size()));
}

// Running totals of all draws and of each year, and the per-year rows of the
// numbers, against counts made here from the file.
TEST_F(ReferenceArchive, TotalsAndYearRowsMatchTheHistoryFile) {
  // The 23 running values of a draw: decades, fifteens, thirties, halves,
  // even, odd, consecutive.
  auto running = [](const std::array<int, 6>& n) {
    // Slots 0-8 hold the decades, 9-14 the fifteens, 15-17 the thirties, 18-19 the halves, then 20
    // even, 21 odd, 22 consecutive. Subtracting 1 keeps 10 in the first decade; 90 falls in slots
    // 8, 14, 17 and 19.
    std::array<qint64, 23> v{};
    for (size_t k = 0; k < 6; ++k) {
      ++v[size_t((n[k] - 1) / 10)];
      ++v[size_t(9 + (n[k] - 1) / 15)];
      ++v[size_t(15 + (n[k] - 1) / 30)];
      ++v[size_t(18 + (n[k] - 1) / 45)];
      ++v[n[k] % 2 == 0 ? 20 : 21];
      // Counts adjacent pairs, not runs: 4, 5, 6 adds 2.
      if (k > 0 && n[k] - n[k - 1] == 1) ++v[22];
    }
    return v;
  };
  std::map<int, std::array<qint64, 23>> years;
  std::array<qint64, 23> all{};
  struct YearNumber {
    qint64 count = 0;
    int lastConcorso = 0;
  };
  // The map sorts its keys by year and then number, the same order as the ST04 query, so both can
  // be walked in step. A number not drawn in a year has no entry, and must have no row.
  std::map<std::pair<int, int>, YearNumber> yearNumbers;
  for (const CsvDraw& d : *csv) {
    const auto v = running(d.n);
    auto& y = years[d.anno];
    for (size_t i = 0; i < 23; ++i) {
      y[i] += v[i];
      all[i] += v[i];
    }
    for (int n : d.n) {
      auto& yn = yearNumbers[{d.anno, n}];
      ++yn.count;
      // Overwritten at each output, so the last one of the year in file order remains.
      yn.lastConcorso = d.concorso;
    }
  }
  auto columns = [](const RecordSet& rs, int row) {
    std::array<qint64, 23> v{};
    // Column 0 is the key, hence c + 1. The values are read by position, so the table's column
    // order must match the slots of running.
    for (int c = 0; c < 23; ++c) v[size_t(c)] = rs.Field(row, c + 1).IntegerValue();
    return v;
  };
  RecordSet st01 = Select(QStringLiteral("select * from ST01_TOTAL_STATS"));
  ASSERT_EQ(st01.RecordCount(), 1);
  EXPECT_EQ(st01.Field(0, QStringLiteral("ST01_ID")).IntegerValue(), 1);
  EXPECT_EQ(columns(st01, 0), all);
  RecordSet st02 = Select(QStringLiteral("select * from ST02_YEAR_STATS order by ST02_ANNO"));
  // The sizes must agree before the walk below, which pairs row r with the r-th year of the sorted
  // map.
  ASSERT_EQ(st02.RecordCount(), int(years.size()));
  int r = 0;
  for (const auto& [anno, totals] : years) {
    SCOPED_TRACE(anno);
    EXPECT_EQ(st02.Field(r, QStringLiteral("ST02_ANNO")).IntegerValue(), anno);
    EXPECT_EQ(columns(st02, r), totals);
    ++r;
  }
  RecordSet st04 = Select(QStringLiteral("select * from ST04_YEAR_NUMBERS order by ST04_ANNO, ST04_NUMBER"));
  ASSERT_EQ(st04.RecordCount(), int(yearNumbers.size()));
  r = 0;
  for (const auto& [key, yn] : yearNumbers) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(key.first).arg(key.second).toStdString());
    EXPECT_EQ(st04.Field(r, QStringLiteral("ST04_ANNO")).IntegerValue(), key.first);
    EXPECT_EQ(st04.Field(r, QStringLiteral("ST04_NUMBER")).IntegerValue(), key.second);
    EXPECT_EQ(st04.Field(r, QStringLiteral("ST04_COUNT")).IntegerValue(), yn.count);
    EXPECT_EQ(st04.Field(r, QStringLiteral("ST04_LAST_ANNO")).IntegerValue(), key.first);
    EXPECT_EQ(st04.Field(r, QStringLiteral("ST04_LAST_CONCORSO")).IntegerValue(), yn.lastConcorso);
    ++r;
  }
}

// The amounts of the file are in euros: an early draw keeps them as written.
TEST_F(ReferenceArchive, HistoryAmountsAreNotConvertedTwice) {
  // 1997-12-06: 6 five-winners at 65086.89 euros, 647 four-winners at 365.70.
  RecordSet p = Select(QStringLiteral("select * from ES02_MONTEPREMI where ES02_ANNO = 1997 and ES02_CONCORSO = 88"));
  ASSERT_EQ(p.RecordCount(), 1);
  EXPECT_EQ(p.Field(0, QStringLiteral("ES02_NUMWIN_5")).IntegerValue(), 6);
  EXPECT_DOUBLE_EQ(p.Field(0, QStringLiteral("ES02_QUOTA_5")).DoubleValue(), 65086.89);
  EXPECT_DOUBLE_EQ(p.Field(0, QStringLiteral("ES02_QUOTA_4")).DoubleValue(), 365.70);
  RecordSet i = Select(QStringLiteral("select * from ES03_INFO where ES03_ANNO = 1997 and ES03_CONCORSO = 88"));
  ASSERT_EQ(i.RecordCount(), 1);
  EXPECT_EQ(i.Field(0, QStringLiteral("ES03_NUMTOTWIN")).IntegerValue(), 6 + 647 + 23996);
  // The three categories add up to 390521.34 + 236607.90 + 238040.32 = 865169.56 euros; half a
  // cent of tolerance absorbs the rounding of the sum.
  EXPECT_NEAR(i.Field(0, QStringLiteral("ES03_IMPTOTWIN")).DoubleValue(), 6 * 65086.89 + 647 * 365.70 + 23996 * 9.92,
              0.005);
}

// The tool the build runs to make the reference archive says its result and
// nothing else: the storing code's trace (the archive made, every write)
// goes nowhere, or where QUINTORA_LOG sends it; a failure says why on
// standard error.
TEST(ArchiveBuilder, SaysOnlyItsResult) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString csv = dir.filePath("storico.csv");
  {
    // The inner scope closes the copy, and so flushes it, before the tool reads it.
    QFile in(testsupport::SourcePath(QStringLiteral("resources/superenalotto-history.csv")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (int line = 0; line <= 20 && !in.atEnd(); ++line) out.write(in.readLine());  // heading and 20 draws
  }
  const struct {
    const char* name;
    const char* logFile;  // QUINTORA_LOG under the folder; nullptr: not set
    bool exists;          // the archive is there already
  } cases[] = {
      {"a new archive", nullptr, false},
      {"its trace sent to a file", "traccia.log", false},
      {"an archive already there", nullptr, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own archive name, so a file made by an earlier case is not found as
    // already there.
    const QString archive = dir.filePath(QStringLiteral("archivio%1.s3db").arg(++n));
    if (c.exists) {
      // An empty file is enough to stand for an archive, and its size of 0 shows afterwards that
      // the tool wrote nothing to it.
      QFile f(archive);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable may be set where the tests run, and would then change the cases meant to run
    // without it.
    env.remove("QUINTORA_LOG");
    if (c.logFile) env.insert("QUINTORA_LOG", dir.filePath(c.logFile));
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(testsupport::BinaryPath("tools/archive-builder/quintora_archive_builder"), {csv, archive});
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    if (c.exists) {
      EXPECT_EQ(tool.exitCode(), 1);
      EXPECT_EQ(out.toStdString(), "");
      EXPECT_TRUE(err.startsWith("quintora_archive_builder: Il file \"" + archive + "\" esiste già.")) << err.toStdString();
      EXPECT_EQ(QFileInfo(archive).size(), 0) << "the file that was there is left as it was";
      continue;
    }
    EXPECT_EQ(tool.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.toStdString(), "");
    // The path is escaped because its dots would match any character; the elapsed time varies, so
    // just its form is checked.
    const QRegularExpression result("^quintora_archive_builder: 20 estrazioni in " +
                                    QRegularExpression::escape(archive) + " \\(\\d+\\.\\d s\\)\n$");
    EXPECT_TRUE(result.match(out).hasMatch()) << out.toStdString();
    // The trace is looked for in the file after standard output and standard error were held to
    // the same text as without it.
    if (c.logFile) {
      QFile trace(dir.filePath(c.logFile));
      ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
      EXPECT_TRUE(QString::fromUtf8(trace.readAll()).contains("mDB.CreateArchive - " + archive));
    }
  }
}

}  // namespace
