// The archive store: draws, prizes, information and statistics rows, totals,
// per-number statistics, delay history, synchronisation pointer and operators.

#include <QSet>
#include <algorithm>

#include "Log.h"
#include "data/archive/mDB.h"

namespace mDB {

namespace {

// Lines 1 to 11 of the draw readers: every draw with its prize, information
// and statistics rows.
void AddDrawJoin(Sql::Text& sql) {
  sql << "select *"
      << "from ES01_ESTRAZIONI"
      << "Left outer Join ES02_MONTEPREMI"
      << "on ES02_ANNO = ES01_ANNO"
      << "And ES02_CONCORSO = ES01_CONCORSO"
      << "Left outer Join ES03_INFO"
      << "on ES03_ANNO = ES01_ANNO"
      << "And ES03_CONCORSO = ES01_CONCORSO"
      << "Left outer Join ES04_STATS"
      << "on ES04_ANNO = ES01_ANNO"
      << "And ES04_CONCORSO = ES01_CONCORSO";
}

// Runs a multi-statement write as one unit.
bool RunWriteAtomic(DbSQLite& db, const QString& sql, const QString& okLine) {
  // The transaction is opened before the write, so that statements which depend on each other are
  // kept or dropped together. Nothing is written when it cannot be opened.
  Transaction tx(db);  // logs its own failure
  if (!tx.Active()) return false;
  if (!Sql::Write(db, sql, {}, QString())) return false;  // rolled back by tx
  if (!tx.Commit()) return false;
  // The success line is held back until the commit has gone through. That is why Sql::Write above
  // gets an empty one: logged there, it would announce a change that a failed commit then takes
  // away.
  Log::Write(okLine);
  return true;
}

// The 23 running values of a draw, with their column suffixes.
struct RunningValue {
  const char* suffix;
  qint64 value;
};

// Pairs the first 23 entries of Valori() with column suffixes by position alone: nine bands of
// ten, six of fifteen, three of thirty, two of forty-five, then PARI, DISPARI and CONSECUTIVI (9 +
// 6 + 3 + 2 + 3 = 23). A change of order in Valori() has to be made here too, or counts are added
// to the wrong columns without an error.
std::vector<RunningValue> RunningValues(const StatisticheEstrazione& s) {
  static const char* const kSuffixes[23] = {"01_10", "11_20", "21_30", "31_40", "41_50", "51_60",
                                            "61_70", "71_80", "81_90", "01_15", "16_30", "31_45",
                                            "46_60", "61_75", "76_90", "01_30", "31_60", "61_90",
                                            "01_45", "46_90", "PARI",  "DISPARI", "CONSECUTIVI"};
  // The other 16 entries, from Somma on, are left out because they cannot be kept as running
  // counts. The sum and distance figures of the totals are worked out again from ES04_STATS by
  // Update_ST01_SOMME and Update_ST02_SOMME.
  const std::array<qint64, 39> v = s.Valori();
  std::vector<RunningValue> out;
  for (int i = 0; i < 23; ++i) out.push_back({kSuffixes[i], v[static_cast<size_t>(i)]});
  return out;
}

}  // namespace

// ---- draw readers -----------------------------------------------------------

std::optional<RecordSet> GetRs_ESXX(qint64 limit, DbRef ref) {
  Sql::Text sql;
  // The outer joins keep a draw that has no prize, information or statistics row yet; the columns
  // of the absent table are then NULL. The joined text ends after its last condition, so where,
  // order by and limit can follow it.
  AddDrawJoin(sql);
  sql << "order by ES01_ANNO desc, ES01_CONCORSO desc";
  // Zero stands for "every draw" and must leave the clause out, since "limit 0" in SQL returns no
  // rows. SQLite takes a negative limit as no limit as well.
  if (limit != 0) sql << "limit " + QString::number(limit) + ";";
  return Sql::Read(Resolve(ref), sql.Str());
}

// A narrower read than GetRs_ESXX, with the same order and the same meaning of limit. It does not
// join ES03_INFO and leaves out the SS prize categories, the bands of ten and the RIT_POS and
// FREQ_POS columns, so code that needs one of these has to add it to the list here or use
// GetRs_ESXX.
std::optional<RecordSet> GetRs_ESXX_Pagina(qint64 limit, DbRef ref) {
  Sql::Text sql;
  sql << "select ES01_ESTRAZIONI.*"
      << ", ES02_MONTEPREMIO, ES02_JACKPOT"
      << ", ES02_NUMWIN_2, ES02_QUOTA_2, ES02_NUMWIN_3, ES02_QUOTA_3, ES02_NUMWIN_4, ES02_QUOTA_4"
      << ", ES02_NUMWIN_5, ES02_QUOTA_5, ES02_NUMWIN_6, ES02_QUOTA_6, ES02_NUMWIN_5P, ES02_QUOTA_5P"
      << ", ES04_01_15, ES04_16_30, ES04_31_45, ES04_46_60, ES04_61_75, ES04_76_90"
      << ", ES04_01_30, ES04_31_60, ES04_61_90, ES04_01_45, ES04_46_90"
      << ", ES04_PARI, ES04_DISPARI, ES04_CONSECUTIVI, ES04_SOMMA, ES04_DIST_MIN, ES04_DIST_MAX, ES04_DIST_MED"
      << "from ES01_ESTRAZIONI"
      << "Left outer Join ES02_MONTEPREMI"
      << "on ES02_ANNO = ES01_ANNO"
      << "And ES02_CONCORSO = ES01_CONCORSO"
      << "Left outer Join ES04_STATS"
      << "on ES04_ANNO = ES01_ANNO"
      << "And ES04_CONCORSO = ES01_CONCORSO"
      << "order by ES01_ANNO desc, ES01_CONCORSO desc";
  if (limit != 0) sql << "limit " + QString::number(limit) + ";";
  return Sql::Read(Resolve(ref), sql.Str());
}

std::optional<RecordSet> GetRs_ESXX(qint64 anno, qint64 concorso, DbRef ref) {
  Sql::Text sql;
  AddDrawJoin(sql);
  // A draw is identified by year and number together, the same pair that the joins match on.
  sql << "where ES01_ANNO = " + SqlInteger(anno) << "and ES01_CONCORSO = " + SqlInteger(concorso) << "limit 1;";
  return Sql::Read(Resolve(ref), sql.Str());
}

std::optional<RecordSet> GetRs_ESXX_Anno(qint64 anno, bool descending, DbRef ref) {
  Sql::Text sql;
  AddDrawJoin(sql);
  // The year is fixed by the where clause, so the direction needs to sort on the draw number
  // alone.
  sql << "where ES01_ANNO = " + SqlInteger(anno)
      << (descending ? "order by ES01_CONCORSO desc" : "order by ES01_CONCORSO asc") << ";";
  return Sql::Read(Resolve(ref), sql.Str());
}

// Reads the draws table by itself, without the joined rows. The clause goes into the statement as
// it stands, so the caller supplies the keywords (where, order by, limit) and any values already
// in SQL form.
std::optional<RecordSet> GetRs_ES01(const QString& clause, DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from ES01_ESTRAZIONI" << clause;
  return Sql::Read(Resolve(ref), sql.Str(), {}, QStringLiteral("mDB.GetRs_ES01 - "));
}

// ---- draws and prizes -------------------------------------------------------

bool Insert_ES01(qint64 anno, qint64 concorso, const std::optional<QDate>& data, qint64 num1, qint64 num2,
                 qint64 num3, qint64 num4, qint64 num5, qint64 num6, qint64 numJ, qint64 numSS, DbRef ref) {
  // Sorting serves the two checks below and the storage: ES01_NUM1 to ES01_NUM6 hold the numbers
  // in ascending order, whatever order they were passed in. For example 45 3 90 12 7 61 is stored
  // as 3 7 12 45 61 90.
  std::array<qint64, 6> n = {num1, num2, num3, num4, num5, num6};
  std::sort(n.begin(), n.end());
  // In a sorted array the first and last elements bound all the others, so testing these two
  // covers the six.
  const bool inRange = n.front() >= 1 && n.back() <= 90;
  // Equal numbers are neighbours after the sort, so comparing neighbours finds every repeat: 5 12
  // 5 20 31 40 becomes 5 5 12 20 31 40 and is refused.
  const bool distinct = std::adjacent_find(n.begin(), n.end()) == n.end();
  if (!inRange || !distinct) {
    QStringList list;
    // The log shows the numbers in the order the caller passed them, not sorted, so that they can
    // be matched with their source.
    for (qint64 v : {num1, num2, num3, num4, num5, num6}) list << QString::number(v);
    Log::Write("mDB.Insert_ES01 - " + SqlInteger(anno) + "/" + SqlInteger(concorso) +
               " - numeri non validi: " + list.join(' '));
    return false;
  }
  Sql::Text sql;
  sql << "insert into ES01_ESTRAZIONI"
      << "(ES01_ANNO, ES01_CONCORSO, ES01_DATA"
      << ", ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5, ES01_NUM6"
      << ", ES01_NUMJ, ES01_NUMSS"
      << ") values ("
      << "  " + SqlInteger(anno) << ", " + SqlInteger(concorso) << ", " + SqlDateFormat(data);
  for (qint64 v : n) sql << ", " + SqlInteger(v);
  // The range and repeat checks cover the six drawn numbers only; numJ and numSS are written as
  // they were passed.
  sql << ", " + SqlInteger(numJ) << ", " + SqlInteger(numSS) << ");";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO ES01_ESTRAZIONI"));
}

bool Insert_ES02(qint64 anno, qint64 concorso, const std::optional<QDate>& data, const Montepremi& premi,
                 DbRef ref) {
  Sql::Text sql;
  sql << "insert into ES02_MONTEPREMI"
      << "(ES02_ANNO, ES02_CONCORSO, ES02_DATA"
      << ", ES02_MONTEPREMIO, ES02_JACKPOT"
      << ", ES02_NUMWIN_2, ES02_QUOTA_2, ES02_NUMWIN_3, ES02_QUOTA_3, ES02_NUMWIN_4, ES02_QUOTA_4"
      << ", ES02_NUMWIN_5, ES02_QUOTA_5, ES02_NUMWIN_6, ES02_QUOTA_6, ES02_NUMWIN_5P, ES02_QUOTA_5P"
      << ", ES02_NUMWIN_0SS, ES02_QUOTA_0SS, ES02_NUMWIN_1SS, ES02_QUOTA_1SS, ES02_NUMWIN_2SS, ES02_QUOTA_2SS"
      << ", ES02_NUMWIN_3SS, ES02_QUOTA_3SS, ES02_NUMWIN_4SS, ES02_QUOTA_4SS, ES02_NUMWIN_5SS, ES02_QUOTA_5SS"
      << ", ES02_NUMWIN_6SS, ES02_QUOTA_6SS, ES02_NUMWIN_5PSS, ES02_QUOTA_5PSS"
      << ") values ("
      << "  " + SqlInteger(anno) << ", " + SqlInteger(concorso) << ", " + SqlDateFormat(data)
      << ", " + SqlDecimal(premi.Montepremio, 2) << ", " + SqlDecimal(premi.Jackpot, 2);
  // The values follow the order of kCategorie while the column list above is written out by hand.
  // The two must agree: 2, 3, 4, 5, 6, 5P, then 0SS to 6SS and 5PSS, fourteen pairs of winners and
  // amount. A new or moved category needs a change in both places.
  for (size_t i = 0; i < kCategorie.size(); ++i)
    sql << ", " + SqlInteger(premi.NumWin[i]) << ", " + SqlDecimal(premi.Quota[i], 2);
  sql << ");";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO ES02_MONTEPREMI"));
}

// Overwrites the prizes of a draw that already has its row. The date is not used, so the stored
// ES02_DATA stays as it was. When no row matches year and draw number, SQL treats the update as a
// success that changes nothing, and no row is added.
bool Update_ES02(qint64 anno, qint64 concorso, const std::optional<QDate>& /*data*/, const Montepremi& premi,
                 DbRef ref) {
  Sql::Text sql;
  sql << "update ES02_MONTEPREMI"
      << "set ES02_MONTEPREMIO = " + SqlDecimal(premi.Montepremio, 2)
      << ", ES02_JACKPOT = " + SqlDecimal(premi.Jackpot, 2);
  for (size_t i = 0; i < kCategorie.size(); ++i) {
    // Here the column names are built from the category itself, "5P" giving ES02_NUMWIN_5P and
    // ES02_QUOTA_5P, so this statement does not depend on the order of kCategorie as the insert
    // does.
    const QString c = QString::fromLatin1(kCategorie[i]);
    sql << ", ES02_NUMWIN_" + c + " = " + SqlInteger(premi.NumWin[i])
        << ", ES02_QUOTA_" + c + " = " + SqlDecimal(premi.Quota[i], 2);
  }
  sql << "where ES02_ANNO = " + SqlInteger(anno) << "and ES02_CONCORSO = " + SqlInteger(concorso) << ";";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("UPDATE ES02_MONTEPREMI"));
}

// ---- draw information and per-draw statistics ------------------------------

bool Insert_ES03(qint64 anno, qint64 concorso, const std::optional<QDate>& data, qint64 numTotWin,
                 double impTotWin, const QString& youtube, DbRef ref) {
  Sql::Text sql;
  sql << "insert into ES03_INFO"
      << "(ES03_ANNO, ES03_CONCORSO, ES03_DATA"
      << ", ES03_NUMTOTWIN"
      << ", ES03_IMPTOTWIN"
      << ", ES03_YOUTUBE"
      << ") values ("
      << "  " + SqlInteger(anno) << ", " + SqlInteger(concorso) << ", " + SqlDateFormat(data)
      << ", " + SqlInteger(numTotWin) << ", " + SqlDecimal(impTotWin, 2) << ", " + SqlString(youtube) << ");";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO ES03_INFO"));
}

// Replaces all three values at once, so a caller that wants to change one must pass the current
// values of the other two. As in Update_ES02, the date is not used and a missing row is not
// created.
bool Update_ES03(qint64 anno, qint64 concorso, const std::optional<QDate>& /*data*/, qint64 numTotWin,
                 double impTotWin, const QString& youtube, DbRef ref) {
  Sql::Text sql;
  sql << "update ES03_INFO"
      << "set ES03_NUMTOTWIN = " + SqlInteger(numTotWin) << ", ES03_IMPTOTWIN = " + SqlDecimal(impTotWin, 2)
      << ", ES03_YOUTUBE = " + SqlString(youtube) << "where ES03_ANNO = " + SqlInteger(anno)
      << "and ES03_CONCORSO = " + SqlInteger(concorso) << ";";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("UPDATE ES03_INFO"));
}

// Flattens the statistics into the one order shared by RunningValues, which takes entries 0 to 22,
// and Insert_ES04, which writes all 39 against its column list. Bands fill 0 to 19, Pari, Dispari
// and Consecutivi 20 to 22, Somma 23, the three distances 24 to 26, and the positions 27 to 38.
std::array<qint64, 39> StatisticheEstrazione::Valori() const {
  std::array<qint64, 39> v{};
  size_t i = 0;
  for (qint64 x : Decine) v[i++] = x;
  for (qint64 x : Quindicine) v[i++] = x;
  for (qint64 x : Trentine) v[i++] = x;
  for (qint64 x : Meta) v[i++] = x;
  v[i++] = Pari;
  v[i++] = Dispari;
  v[i++] = Consecutivi;
  v[i++] = Somma;
  v[i++] = DistMin;
  v[i++] = DistMax;
  v[i++] = DistMed;
  // The two positions of a number are written side by side, as the columns are: entry 27 is
  // RitPos[0], 28 is FreqPos[0], and the last, 38, is FreqPos[5].
  for (size_t k = 0; k < 6; ++k) {
    v[i++] = RitPos[k];
    v[i++] = FreqPos[k];
  }
  return v;
}

// Derives the figures that depend on the six numbers alone; RitPos and FreqPos are not set here.
// For 3 14 15 47 62 88 the sum is 229, with three even and three odd numbers, and the gaps are 11,
// 1, 32, 15 and 26. That gives DistMin 1, DistMax 32, DistMed 16 and one consecutive pair.
StatisticheEstrazione CalcolaStatistiche(const std::array<qint64, 6>& numeri) {
  StatisticheEstrazione s;
  s.Numeri = numeri;
  // The gaps below are differences between neighbours, which are the distances on the number line
  // only when the numbers are in ascending order.
  std::sort(s.Numeri.begin(), s.Numeri.end());
  auto inRange = [](qint64 n, qint64 lo, qint64 hi) { return n >= lo && n <= hi; };
  for (qint64 n : s.Numeri) {
    // Bands start at 1, not 0, so a multiple of the width closes its band: 30 falls in 21-30 (k =
    // 2), in 16-30 and in 1-30. A number from 1 to 90 is counted once for each of the four widths.
    // One outside that range would enter no band but still count in parity and sum.
    for (size_t k = 0; k < 9; ++k)
      if (inRange(n, static_cast<qint64>(k) * 10 + 1, static_cast<qint64>(k) * 10 + 10)) ++s.Decine[k];
    for (size_t k = 0; k < 6; ++k)
      if (inRange(n, static_cast<qint64>(k) * 15 + 1, static_cast<qint64>(k) * 15 + 15)) ++s.Quindicine[k];
    for (size_t k = 0; k < 3; ++k)
      if (inRange(n, static_cast<qint64>(k) * 30 + 1, static_cast<qint64>(k) * 30 + 30)) ++s.Trentine[k];
    for (size_t k = 0; k < 2; ++k)
      if (inRange(n, static_cast<qint64>(k) * 45 + 1, static_cast<qint64>(k) * 45 + 45)) ++s.Meta[k];
    if (n % 2 == 0) ++s.Pari;
    else ++s.Dispari;
    s.Somma += n;
  }
  // 99 is above the widest gap possible between numbers from 1 to 90, which is 89, so the first
  // gap replaces it.
  qint64 distMin = 99;
  qint64 distMax = 0;
  for (size_t k = 1; k < 6; ++k) {
    const qint64 d = s.Numeri[k] - s.Numeri[k - 1];
    // Counts neighbouring pairs, not runs: 7 8 9 adds two.
    if (d == 1) ++s.Consecutivi;
    distMin = std::min(distMin, d);
    distMax = std::max(distMax, d);
  }
  s.DistMin = distMin;
  s.DistMax = distMax;
  // The midpoint between the smallest and largest gap, in whole numbers, not the mean of the five
  // gaps. With gaps 11, 1, 32, 15 and 26 it is (1 + 32) / 2 = 16, where the mean would be 17.
  s.DistMed = (distMin + distMax) / 2;
  return s;
}

bool Insert_ES04(qint64 anno, qint64 concorso, const std::optional<QDate>& data, const StatisticheEstrazione& stats,
                 DbRef ref) {
  return Insert_ES04(anno, concorso, data, stats.Valori(), ref);
}

// Takes the values already flattened. They are matched to the columns by place only and are all
// integers, so the database would accept them in a wrong order without complaint; the array has to
// be laid out as Valori() does it.
bool Insert_ES04(qint64 anno, qint64 concorso, const std::optional<QDate>& data,
                 const std::array<qint64, 39>& valori, DbRef ref) {
  Sql::Text sql;
  sql << "insert into ES04_STATS"
      << "("
      << "  ES04_ANNO, ES04_CONCORSO, ES04_DATA"
      << ", ES04_01_10, ES04_11_20, ES04_21_30, ES04_31_40, ES04_41_50, ES04_51_60, ES04_61_70, ES04_71_80, "
         "ES04_81_90"
      << ", ES04_01_15, ES04_16_30, ES04_31_45, ES04_46_60, ES04_61_75, ES04_76_90"
      << ", ES04_01_30, ES04_31_60, ES04_61_90"
      << ", ES04_01_45, ES04_46_90"
      << ", ES04_PARI, ES04_DISPARI, ES04_CONSECUTIVI, ES04_SOMMA"
      << ", ES04_DIST_MIN,  ES04_DIST_MAX, ES04_DIST_MED"
      << ", ES04_NUM1_RIT_POS, ES04_NUM1_FREQ_POS"
      << ", ES04_NUM2_RIT_POS, ES04_NUM2_FREQ_POS"
      << ", ES04_NUM3_RIT_POS, ES04_NUM3_FREQ_POS"
      << ", ES04_NUM4_RIT_POS, ES04_NUM4_FREQ_POS"
      << ", ES04_NUM5_RIT_POS, ES04_NUM5_FREQ_POS"
      << ", ES04_NUM6_RIT_POS, ES04_NUM6_FREQ_POS"
      << ") values ("
      << "  " + SqlInteger(anno) << ", " + SqlInteger(concorso) << ", " + SqlDateFormat(data);
  for (qint64 v : valori) sql << ", " + SqlInteger(v);
  sql << ");";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO ES04_STATS"));
}

// ---- total and yearly statistics --------------------------------------------

bool Insert_ST01(DbRef ref) {
  // The overall totals live in a single row with id 1, which the readers and updates of this table
  // name explicitly.
  Sql::Text sql;
  sql << "insert into ST01_TOTAL_STATS"
      << "(ST01_ID) values (1);";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO ST01_TOTAL_STATS"));
}

bool Insert_ST02(qint64 anno, DbRef ref) {
  Sql::Text sql;
  sql << "insert into ST02_YEAR_STATS"
      << "(ST02_ANNO) values ( " + SqlInteger(anno) + " );";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO ST02_YEAR_STATS"));
}

// Works the figures out again from all rows of ES04_STATS, so it can be repeated without harm, and
// a new draw counts only once its ES04 row is stored. It needs the row with id 1: without it
// nothing is updated and no error is raised.
bool Update_ST01_SOMME(DbRef ref) {
  Sql::Text sql;
  // The averages are rounded to whole numbers: sums of 229 and 240 average 234.5 and are stored as
  // 235. With no rows in ES04_STATS the aggregates are NULL, and NULL is stored.
  sql << "update ST01_TOTAL_STATS"
      << "set ST01_SOMMA_MIN = Round((Select Min(ES04_SOMMA) from ES04_STATS),0)"
      << ", ST01_SOMMA_MAX = Round((Select Max(ES04_SOMMA) from ES04_STATS),0)"
      << ", ST01_SOMMA_MED = Round((Select avg(ES04_SOMMA) from ES04_STATS),0)"
      << ", ST01_DIST_MIN_MED = Round((Select avg(ES04_DIST_MIN) from ES04_STATS),0)"
      << ", ST01_DIST_MAX_MED = Round((Select avg(ES04_DIST_MAX) from ES04_STATS),0)"
      << ", ST01_DIST_MED = Round((Select avg(ES04_DIST_MED) from ES04_STATS),0)"
      << "where ST01_ID = 1"
      << ";";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("UPDATE ST01_TOTAL_STATS"));
}

// The same calculation as Update_ST01_SOMME, limited to the draws of one year. The year appears in
// each subquery as well as in the final where: the first picks the draws to measure, the second
// the row to write.
bool Update_ST02_SOMME(qint64 anno, DbRef ref) {
  const QString y = SqlInteger(anno);
  Sql::Text sql;
  sql << "update ST02_YEAR_STATS"
      << "set ST02_SOMMA_MIN = Round((Select Min(ES04_SOMMA) from ES04_STATS where ES04_ANNO = " + y + "),0)"
      << ", ST02_SOMMA_MAX = Round((Select Max(ES04_SOMMA) from ES04_STATS where ES04_ANNO = " + y + "),0)"
      << ", ST02_SOMMA_MED = Round((Select avg(ES04_SOMMA) from ES04_STATS where ES04_ANNO = " + y + "),0)"
      << ", ST02_DIST_MIN_MED = Round((Select avg(ES04_DIST_MIN) from ES04_STATS where ES04_ANNO = " + y + "),0)"
      << ", ST02_DIST_MAX_MED = Round((Select avg(ES04_DIST_MAX) from ES04_STATS where ES04_ANNO = " + y + "),0)"
      << ", ST02_DIST_MED = Round((Select avg(ES04_DIST_MED) from ES04_STATS where ES04_ANNO = " + y + "),0)"
      << "where ST02_ANNO = " + y << ";";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("UPDATE ST02_YEAR_STATS"));
}

std::optional<RecordSet> GetRs_ST01(DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from ST01_TOTAL_STATS"
      << "where ST01_ID = 1"
      << "limit 1;";
  return Sql::Read(Resolve(ref), sql.Str());
}

std::optional<RecordSet> GetRs_ST02(qint64 anno, DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from ST02_YEAR_STATS"
      << "where ST02_ANNO = " + SqlInteger(anno) << "limit 1;";
  return Sql::Read(Resolve(ref), sql.Str());
}

// Adds the counts of one draw to the overall totals. Unlike Update_ST01_SOMME it builds on what is
// stored, so it must run once per draw: a second call with the same draw counts it twice.
bool Update_ST01_Totali(const StatisticheEstrazione& stats, DbRef ref) {
  Sql::Text sql;
  // Creates the totals row if it is missing and leaves an existing one alone, which relies on
  // ST01_ID being unique. The update after it then has a row to change; both go through
  // RunWriteAtomic so that an empty row is not left behind by a failed update.
  sql << "insert or ignore into ST01_TOTAL_STATS (ST01_ID) values (1);";
  sql << "update ST01_TOTAL_STATS";
  bool first = true;
  for (const RunningValue& r : RunningValues(stats)) {
    const QString col = QStringLiteral("ST01_") + QLatin1String(r.suffix);
    // Each value becomes one assignment, the first opened by "set" and the others by a comma, such
    // as ", ST01_11_20 = ifnull(ST01_11_20, 0) + 2". Without ifnull a counter that is still NULL
    // would stay NULL, because NULL plus a number is NULL in SQL.
    sql << QString(first ? "set " : ", ") + col + " = ifnull(" + col + ", 0) + " + SqlInteger(r.value);
    first = false;
  }
  sql << "where ST01_ID = 1"
      << ";";
  return RunWriteAtomic(Resolve(ref), sql.Str(), QStringLiteral("UPDATE ST01_TOTAL_STATS"));
}

bool Update_ST02_Totali(qint64 anno, const StatisticheEstrazione& stats, DbRef ref) {
  const QString y = SqlInteger(anno);
  Sql::Text sql;
  // The first draw of a new year finds no row yet, so one is made here. The conflict that "or
  // ignore" passes over depends on ST02_ANNO being unique. As with the overall totals, each draw
  // may be added only once.
  sql << "insert or ignore into ST02_YEAR_STATS (ST02_ANNO) values (" + y + ");";
  sql << "update ST02_YEAR_STATS";
  bool first = true;
  for (const RunningValue& r : RunningValues(stats)) {
    const QString col = QStringLiteral("ST02_") + QLatin1String(r.suffix);
    sql << QString(first ? "set " : ", ") + col + " = ifnull(" + col + ", 0) + " + SqlInteger(r.value);
    first = false;
  }
  sql << "where ST02_ANNO = " + y << ";";
  return RunWriteAtomic(Resolve(ref), sql.Str(), QStringLiteral("UPDATE ST02_YEAR_STATS"));
}

// ---- per-number statistics and delay history -------------------------------

bool Insert_ST03(qint64 numero, qint64 count, DbRef ref) {
  Sql::Text sql;
  sql << "insert into ST03_NUMBERS"
      << "(ST03_NUMBER, ST03_COUNT) values ( " + SqlInteger(numero) + ", " + SqlInteger(count) + " );";
  return Sql::Write(Resolve(ref), sql.Str(), {}, "INSERT INTO ST03_NUMBERS -> Num: " + SqlInteger(numero));
}

bool Insert_ST04(qint64 anno, qint64 numero, qint64 count, DbRef ref) {
  Sql::Text sql;
  sql << "insert into ST04_YEAR_NUMBERS"
      << "(ST04_ANNO, ST04_NUMBER, ST04_COUNT"
      << ") values ( "
      << "  " + SqlInteger(anno) << ", " + SqlInteger(numero) << ", " + SqlInteger(count) << " );";
  return Sql::Write(Resolve(ref), sql.Str(), {}, "INSERT INTO ST04_YEAR_NUMBERS -> Num: " + SqlInteger(numero));
}

std::optional<RecordSet> GetRs_ST03(qint64 numero, DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from ST03_NUMBERS"
      << "where ST03_NUMBER = " + SqlInteger(numero) << "limit 1;";
  return Sql::Read(Resolve(ref), sql.Str());
}

std::optional<RecordSet> GetRs_ST04(qint64 anno, qint64 numero, DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from ST04_YEAR_NUMBERS"
      << "where ST04_ANNO = " + SqlInteger(anno) << "and ST04_NUMBER = " + SqlInteger(numero) << "limit 1;";
  return Sql::Read(Resolve(ref), sql.Str());
}

// Records that a number came up in a draw: one more in its count, and that draw as its last. The
// last draw is overwritten without comparing dates, so draws have to be passed from oldest to
// newest, and each of them once.
bool Update_ST03_Uscita(qint64 numero, qint64 anno, qint64 concorso, const std::optional<QDate>& data,
                        DbRef ref) {
  const QString n = SqlInteger(numero);
  Sql::Text sql;
  // A number without a row starts from 0, not 1, because the update that follows adds the present
  // draw: the first appearance ends with a count of 1.
  sql << "insert or ignore into ST03_NUMBERS (ST03_NUMBER, ST03_COUNT) values (" + n + ", 0);"
      << "update ST03_NUMBERS"
      << "set ST03_COUNT = ifnull(ST03_COUNT, 0) + 1"
      << ", ST03_LAST = " + SqlDateFormat(data) << ", ST03_LAST_ANNO = " + SqlInteger(anno)
      << ", ST03_LAST_CONCORSO = " + SqlInteger(concorso) << "where ST03_NUMBER = " + n << ";";
  return RunWriteAtomic(Resolve(ref), sql.Str(), "UPDATE ST03_NUMBERS -> Num: " + n);
}

// The yearly counterpart of Update_ST03_Uscita, with a row for each pair of year and number. It
// touches ST04_YEAR_NUMBERS only, so the caller has to update the overall count separately.
// ST04_LAST_ANNO gets the same year as the key.
bool Update_ST04_Uscita(qint64 anno, qint64 numero, qint64 concorso, const std::optional<QDate>& data,
                        DbRef ref) {
  const QString n = SqlInteger(numero);
  const QString y = SqlInteger(anno);
  Sql::Text sql;
  sql << "insert or ignore into ST04_YEAR_NUMBERS (ST04_ANNO, ST04_NUMBER, ST04_COUNT) values (" + y + ", " + n +
             ", 0);"
      << "update ST04_YEAR_NUMBERS"
      << "set ST04_COUNT = ifnull(ST04_COUNT, 0) + 1"
      << ", ST04_LAST = " + SqlDateFormat(data) << ", ST04_LAST_ANNO = " + y
      << ", ST04_LAST_CONCORSO = " + SqlInteger(concorso) << "where ST04_ANNO = " + y
      << "and ST04_NUMBER = " + n << ";";
  return RunWriteAtomic(Resolve(ref), sql.Str(), "UPDATE ST04_YEAR_NUMBERS -> Num: " + n);
}

bool Insert_ST05(qint64 numero, qint64 ritardo, DbRef ref) {
  Sql::Text sql;
  sql << "insert into ST05_NUM_RITARDI"
      << "(ST05_NUMBER, ST05_RITARDO)"
      << "values"
      << "(" + SqlInteger(numero) + ", " + SqlInteger(ritardo) + ")";
  // The success line is empty, unlike in the other inserts of statistics.
  return Sql::Write(Resolve(ref), sql.Str(), {}, QString());
}

// ---- synchronisation pointer ------------------------------------------------

bool Insert_UP01(qint64 anno, qint64 concorso, DbRef ref) {
  Sql::Text sql;
  sql << "insert into UP01_SYNC"
      << "(UP01_LAST_ANNO, UP01_LAST_CONCORSO)"
      << "values ("
      << "  " + SqlInteger(anno) << ", " + SqlInteger(concorso) << ");";
  return Sql::Write(Resolve(ref), sql.Str(), {}, QStringLiteral("INSERT INTO UP01_SYNC"));
}

// The pointer is the highest pair of year and draw number, with the year compared first: 2024/3
// comes before 2023/150.
std::optional<RecordSet> GetRs_UP01(DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from UP01_SYNC"
      << "order by UP01_LAST_ANNO desc, UP01_LAST_CONCORSO desc"
      << "limit 1;";
  return Sql::Read(Resolve(ref), sql.Str());
}

bool Update_UP01(qint64 anno, qint64 concorso, DbRef ref) {
  const QString y = SqlInteger(anno);
  const QString c = SqlInteger(concorso);
  Sql::Text sql;
  // Exactly one of the two statements takes effect. With rows present, the update moves the one
  // GetRs_UP01 would return and the insert selects nothing. With an empty table the subquery gives
  // NULL, the update matches no row, and the insert adds the first. The new position is not
  // compared with the old one, so the pointer can also be moved back.
  sql << "update UP01_SYNC"
      << "set UP01_LAST_ANNO = " + y << ", UP01_LAST_CONCORSO = " + c
      << "where UP01_ID = (select UP01_ID from UP01_SYNC"
      << "  order by UP01_LAST_ANNO desc, UP01_LAST_CONCORSO desc limit 1);"
      << "insert into UP01_SYNC (UP01_LAST_ANNO, UP01_LAST_CONCORSO)"
      << "select " + y + ", " + c + " where not exists (select 1 from UP01_SYNC);";
  return RunWriteAtomic(Resolve(ref), sql.Str(), QStringLiteral("UPDATE UP01_SYNC"));
}

// ---- online-play operators --------------------------------------------------

bool InsertUpdate_TB01(const TB01_GIOCAONLINE& op, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  // The code is the row's key: compared and stored without blanks at its ends,
  // so a code sent with blanks finds its row instead of adding another.
  const QString codice = op.TB01_CODICE.trimmed();
  Sql::Text lookup;
  lookup << "select *"
         << "from TB01_GIOCAONLINE"
         << "where TB01_CODICE = " + SqlString(codice) << "limit 1;";
  std::optional<RecordSet> rs = db.SQLSelect(lookup.Str(), false);
  // The error is tested before the result is used: a failed lookup would otherwise look like a
  // code that is not there and lead to an insert.
  if (db.Error) {
    Log::Write(Sql::ErrorLine(db));
    return false;
  }
  Sql::Text sql;
  if (rs && rs->RecordCount() > 0) {
    // The row is found by its code, so TB01_ID and the registration date are ordinary values here
    // and are replaced by those in op. A caller that wants to keep them must pass the stored ones.
    sql << "update TB01_GIOCAONLINE"
        << "set TB01_ID = " + SqlInteger(op.TB01_ID) << ", TB01_DATAREG = " + SqlDateTimeFormat(op.TB01_DATAREG)
        << ", TB01_DATAMOD = " + SqlDateTimeFormat(op.TB01_DATAMOD) << ", TB01_CODICE = " + SqlString(codice)
        << ", TB01_URL = " + SqlString(op.TB01_URL)
        << QString(", TB01_HTMLFOCUS_WIN = ") + (op.TB01_HTMLFOCUS_WIN ? "1" : "0")
        << QString(", TB01_HTMLFOCUS_MAC = ") + (op.TB01_HTMLFOCUS_MAC ? "1" : "0")
        << ", TB01_INITIALTABS_WIN = " + SqlInteger(op.TB01_INITIALTABS_WIN)
        << ", TB01_INITIALTABS_MAC = " + SqlInteger(op.TB01_INITIALTABS_MAC)
        << "where TB01_CODICE = " + SqlString(codice) << ";";
  } else {
    // No row has this code yet. The flags are written as 1 or 0, the form that ReadTB01 tests for.
    sql << "insert into TB01_GIOCAONLINE"
        << "(TB01_ID, TB01_DATAREG, TB01_DATAMOD"
        << ", TB01_CODICE, TB01_URL"
        << ", TB01_HTMLFOCUS_WIN, TB01_HTMLFOCUS_MAC"
        << ", TB01_INITIALTABS_WIN, TB01_INITIALTABS_MAC"
        << ") values ("
        << "  " + SqlInteger(op.TB01_ID) << ", " + SqlDateTimeFormat(op.TB01_DATAREG)
        << ", " + SqlDateTimeFormat(op.TB01_DATAMOD) << ", " + SqlString(codice) << ", " + SqlString(op.TB01_URL)
        << QString(op.TB01_HTMLFOCUS_WIN ? ", 1" : ", 0") << QString(op.TB01_HTMLFOCUS_MAC ? ", 1" : ", 0")
        << ", " + SqlInteger(op.TB01_INITIALTABS_WIN) << ", " + SqlInteger(op.TB01_INITIALTABS_MAC) << ");";
  }
  return Sql::Write(db, sql.Str(), {}, QString());
}

std::optional<RecordSet> GetRs_TB01(DbRef ref) {
  Sql::Text sql;
  sql << "select *"
      << "from TB01_GIOCAONLINE"
      << "order by TB01_ID asc";
  return Sql::Read(Resolve(ref), sql.Str());
}

// Turns the current row of the record set into an operator. It neither checks that there is a row
// nor moves to the next, so both are left to the caller, as when looping over GetRs_TB01.
TB01_GIOCAONLINE ReadTB01(const RecordSet& rs) {
  TB01_GIOCAONLINE op;
  op.TB01_ID = rs.Field("TB01_ID").IntegerValue();
  // A flag is true only when the column holds exactly 1; any other number reads as false.
  op.TB01_HTMLFOCUS_WIN = rs.Field("TB01_HTMLFOCUS_WIN").IntegerValue() == 1;
  op.TB01_HTMLFOCUS_MAC = rs.Field("TB01_HTMLFOCUS_MAC").IntegerValue() == 1;
  op.TB01_INITIALTABS_WIN = rs.Field("TB01_INITIALTABS_WIN").IntegerValue();
  op.TB01_INITIALTABS_MAC = rs.Field("TB01_INITIALTABS_MAC").IntegerValue();
  op.TB01_DATAREG = rs.Field("TB01_DATAREG").DateTimeValue();
  op.TB01_DATAMOD = rs.Field("TB01_DATAMOD").DateTimeValue();
  op.TB01_CODICE = rs.Field("TB01_CODICE").StringValue();
  op.TB01_URL = rs.Field("TB01_URL").StringValue();
  op.TB01_TABAFTERDOUBLENUN_WIN = rs.Field("TB01_TABAFTERDOUBLENUN_WIN").IntegerValue() == 1;
  op.TB01_TABAFTERDOUBLENUN_MAC = rs.Field("TB01_TABAFTERDOUBLENUN_MAC").IntegerValue() == 1;
  op.TB01_TABFORSS_WIN = rs.Field("TB01_TABFORSS_WIN").IntegerValue() == 1;
  op.TB01_TABFORSS_MAC = rs.Field("TB01_TABFORSS_MAC").IntegerValue() == 1;
  op.TB01_TABAFTERSS_WIN = rs.Field("TB01_TABAFTERSS_WIN").IntegerValue();
  op.TB01_TABAFTERSS_MAC = rs.Field("TB01_TABAFTERSS_MAC").IntegerValue();
  return op;
}

}  // namespace mDB
