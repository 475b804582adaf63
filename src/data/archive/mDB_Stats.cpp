#include "mDB_Stats.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

#include "Log.h"

namespace mDB {
namespace {

// Numbers enter statements as plain decimal text.
QString Int(qint64 v) { return SqlInteger(v); }

qint64 SaturatingSub(qint64 x, qint64 y) {
  qint64 r = 0;
  if (__builtin_sub_overflow(x, y, &r)) return y < 0 ? std::numeric_limits<qint64>::max()
                                                     : std::numeric_limits<qint64>::min();
  return r;
}

qint64 SaturatingAdd(qint64 x, qint64 y) {
  qint64 r = 0;
  if (__builtin_add_overflow(x, y, &r)) return y > 0 ? std::numeric_limits<qint64>::max()
                                                     : std::numeric_limits<qint64>::min();
  return r;
}

// "limit <da - 1>, <a - da + 1> ;": positions da..a of an ordered result. SQLite
// takes a negative offset as 0 and a negative count as "no upper bound".
QString PositionLimit(qint64 da, qint64 a) {
  const qint64 offset = SaturatingSub(da, 1);
  const qint64 count = SaturatingAdd(SaturatingSub(a, da), 1);
  return "limit " + Int(offset) + ", " + Int(count) + " ;";
}

bool IsLotteryNumber(qint64 n) { return n >= 1 && n <= 90; }

// Ranking orders. Equal keys are always broken by the number, so the same
// archive gives the same positions (the download stores them with each draw).
const QString kOrderRitardo = QStringLiteral("order by ST03_LAST Asc, ST03_NUMBER Asc");
const QString kOrderFrequenza = QStringLiteral("order by ST03_COUNT desc, ST03_NUMBER Asc");

std::optional<RecordSet> Ranking(DbSQLite& db, const QString& columns, const QString& order, qint64 n) {
  Sql::Text sql;
  sql << "select " + columns;
  sql << "from ST03_NUMBERS";
  sql << order;
  sql << (n > 0 ? "limit " + Int(n) + ";" : QStringLiteral(";"));
  return Sql::Read(db, sql.Str());
}

NumberList RankingRange(DbSQLite& db, const QString& order, qint64 da, qint64 a) {
  NumberList result;
  Sql::Text sql;
  sql << "select ST03_NUMBER as NUMERO";
  sql << "from ST03_NUMBERS";
  sql << order;
  sql << PositionLimit(da, a);
  std::optional<RecordSet> rs = Sql::Read(db, sql.Str());
  if (!rs) return result;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) result.push_back(rs->Field("NUMERO").IntegerValue());
  return result;
}

// Numbers of the current ranking whose positions were recorded in the statistics
// rows of the draws at positions da..a; each once, in ranking order.
NumberList PositionSource(DbSQLite& db, const QString& prefix, bool byDelay, qint64 da, qint64 a) {
  NumberList result;
  Sql::Text sql;
  sql << "select *";
  sql << "from ES04_STATS";
  sql << "order by ES04_ANNO desc, ES04_CONCORSO desc";
  sql << PositionLimit(da, a);
  std::optional<RecordSet> draws = Sql::Read(db, sql.Str());
  if (!draws) return result;

  std::vector<qint64> positions;
  for (draws->MoveFirst(); !draws->AfterLastRow(); draws->MoveNext()) {
    for (int k = 1; k <= 6; ++k) positions.push_back(draws->Field("ES04_NUM" + Int(k) + prefix).IntegerValue());
  }

  std::optional<RecordSet> ranking = byDelay ? GetRs_ST03_Ritardatari(0, db) : GetRs_ST03_Frequenti(0, db);
  if (!ranking) return result;
  qint64 row = 1;
  for (ranking->MoveFirst(); !ranking->AfterLastRow(); ranking->MoveNext(), ++row) {
    if (std::find(positions.begin(), positions.end(), row) == positions.end()) continue;
    const qint64 number = ranking->Field("ST03_NUMBER").IntegerValue();
    if (std::find(result.begin(), result.end(), number) == result.end()) result.push_back(number);
  }
  return result;
}

// Distribution of the range counts: one row per combination, with VOLTE.
std::optional<RecordSet> GroupDistribution(DbSQLite& db, const QString& columns) {
  Sql::Text sql;
  sql << "select";
  sql << columns + ", count(ES04_ANNO) As VOLTE";
  sql << "from ES01_ESTRAZIONI";
  sql << "inner Join ES04_STATS";
  sql << "on ES04_ANNO = ES01_ANNO";
  sql << "and ES04_CONCORSO = ES01_CONCORSO";
  sql << "group by " + columns;
  sql << "order by count(ES04_ANNO) desc, " + columns;
  sql << ";";
  return Sql::Read(db, sql.Str());
}

std::optional<RecordSet> GroupTotal(DbSQLite& db, const QStringList& selectLines) {
  Sql::Text sql;
  sql << "select";
  for (const QString& line : selectLines) sql << line;
  sql << "from ES01_ESTRAZIONI";
  sql << "inner Join ES04_STATS";
  sql << "on ES04_ANNO = ES01_ANNO";
  sql << "and ES04_CONCORSO = ES01_CONCORSO";
  return Sql::Read(db, sql.Str());
}

// Position combinations (1-based, ascending) of size k among the six numbers.
std::vector<std::vector<int>> PositionCombinations(int k) {
  std::vector<std::vector<int>> out;
  std::vector<int> cur;
  auto rec = [&](auto&& self, int from) -> void {
    if (static_cast<int>(cur.size()) == k) {
      out.push_back(cur);
      return;
    }
    for (int p = from; p <= 6; ++p) {
      cur.push_back(p);
      self(self, p + 1);
      cur.pop_back();
    }
  };
  rec(rec, 1);
  return out;
}

// How many draws hold each pair or triple of the lookup table, most frequent
// first. A lookup text counts for a draw when it equals the draw's numbers at
// some positions i < j (< k) joined by hyphens, in position order; once per
// draw however many positions give it. The draws' numbers at every choice of
// positions are counted as integers first (distinct draws per combination),
// and only then written as text and matched with the lookup's unique index:
// one probe per combination found instead of 15 (or 20) per draw.
std::optional<RecordSet> CombinationFrequency(DbSQLite& db, const QString& table, const QString& column, int k,
                                              const QString& routine) {
  static const QStringList kNames = {"A", "B", "C"};
  const QStringList names = kNames.mid(0, k);
  QStringList keys, order = {"2 desc"};
  for (const QString& n : names) {
    keys << "G." + n;
    order << "G." + n + " asc";
  }
  order << "T." + column + " asc";
  Sql::Text sql;
  sql << "select T." + column + " as Assieme, G.N as TotVolte";
  sql << "from (select " + names.join(", ") + ", count(distinct R) as N from (";
  bool first = true;
  for (const auto& combo : PositionCombinations(k)) {
    QStringList cols = {"rowid as R"};
    for (int i = 0; i < k; ++i) cols << "ES01_NUM" + Int(combo[static_cast<size_t>(i)]) + " as " + names[i];
    if (!first) sql << "union all";
    sql << "select " + cols.join(", ") + " from ES01_ESTRAZIONI";
    first = false;
  }
  sql << ") group by " + names.join(", ") + ") as G";
  sql << "inner join " + table + " as T on T." + column + " = " + keys.join(" || '-' || ");
  // Equal counts: by the first number, then the second (and the third).
  sql << "order by " + order.join(", ");
  return Sql::Read(db, sql.Str(), {}, routine + " - ");
}

// How many draws hold each pair or triple of twins of the lookup table, most
// frequent first. The lookup texts list their twins ascending ("11-22"), so a
// draw counts when each of them is among its six numbers, which is the match on
// the draw's numbers in ascending order whatever order they were stored in.
std::optional<RecordSet> TwinFrequency(DbSQLite& db, const QString& table, const QString& column, int k,
                                       const QString& routine) {
  const QString numbers = "(ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5, ES01_NUM6)";
  // The pieces of the lookup text: first twin, then the text after each hyphen.
  QStringList pieces = {column};
  for (int p = 1; p < k; ++p) pieces << "substr(" + pieces.back() + ", instr(" + pieces.back() + ", '-') + 1)";
  Sql::Text sql;
  sql << "select " + column + " as Assieme, count(" + column + ") as TotVolte";
  sql << "from ES01_ESTRAZIONI";
  sql << "inner join " + table;
  for (int p = 0; p < k; ++p)
    sql << QString(p == 0 ? "where " : "and ") + "cast(" + pieces[p] + " as integer) in " + numbers;
  sql << "group by " + column;
  QStringList order = {"2 desc"};
  for (const QString& piece : pieces) order << "cast(" + piece + " as integer) asc";
  order << column + " asc";
  sql << "order by " + order.join(", ");
  return Sql::Read(db, sql.Str(), {}, routine + " - ");
}

// The current delay of the ST03_NUMBERS row of the alias t: the stored draws
// newer than its last output (every draw when it never came out).
QString CurrentDelayExpression(const QString& t) {
  return "(Select count(*) from ES01_ESTRAZIONI As TD where (TD.ES01_ANNO, TD.ES01_CONCORSO) > (ifnull(" + t +
         ".ST03_LAST_ANNO, 0), ifnull(" + t + ".ST03_LAST_CONCORSO, 0))) As RIT_ATTUALE";
}

}  // namespace

// ---- Rankings ----

std::optional<RecordSet> GetRs_ST03_Ritardatari(qint64 n, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return Ranking(db, "ST03_NUMBER, ST03_LAST", kOrderRitardo, n);
}

std::optional<RecordSet> GetRs_ST03_Frequenti(qint64 n, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return Ranking(db, "ST03_NUMBER, ST03_COUNT", kOrderFrequenza, n);
}

NumberList GetRs_ST03_RitardatariDaA(qint64 da, qint64 a, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return RankingRange(db, kOrderRitardo, da, a);
}

NumberList GetRs_ST03_FrequentiDaA(qint64 da, qint64 a, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return RankingRange(db, kOrderFrequenza, da, a);
}

// ---- Number sources from recent draws ----

NumberList GetRs_UltimeEstrazioniDaA(qint64 da, qint64 a, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  NumberList result;
  Sql::Text sql;
  sql << "select *";
  sql << "from ES01_ESTRAZIONI";
  sql << "order by ES01_ANNO desc, ES01_CONCORSO desc";
  sql << PositionLimit(da, a);
  std::optional<RecordSet> rs = Sql::Read(db, sql.Str());
  if (!rs) return result;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    for (int k = 1; k <= 6; ++k) {
      // Only real numbers reach the caller, which applies each one to its grid.
      const qint64 n = rs->Field("ES01_NUM" + Int(k)).IntegerValue();
      if (IsLotteryNumber(n)) result.push_back(n);
    }
  }
  return result;
}

NumberList GetRs_UltimeEstrazioniPosRitardoDaA(qint64 da, qint64 a, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return PositionSource(db, "_RIT_POS", true, da, a);
}

NumberList GetRs_UltimeEstrazioniPosFrequenzaDaA(qint64 da, qint64 a, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return PositionSource(db, "_FREQ_POS", false, da, a);
}

// ---- Group distributions ----

std::optional<RecordSet> GetRs_Gruppi15(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return GroupDistribution(db, "ES04_01_15, ES04_16_30, ES04_31_45, ES04_46_60, ES04_61_75, ES04_76_90");
}

std::optional<RecordSet> GetRs_Gruppi30(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return GroupDistribution(db, "ES04_01_30, ES04_31_60, ES04_61_90");
}

std::optional<RecordSet> GetRs_Gruppi45(DbRef ref) {
  return GroupDistribution(Resolve(ref), "ES04_01_45, ES04_46_90");
}

std::optional<RecordSet> GetRs_Gruppi15Tot(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return GroupTotal(db, {"sum(ES04_01_15) As GRP1, sum(ES04_16_30) As GRP2, sum(ES04_31_45) As GRP3",
                         ", sum(ES04_46_60) As GRP4, sum(ES04_61_75) As GRP5, sum(ES04_76_90) As GRP6"});
}

std::optional<RecordSet> GetRs_Gruppi30Tot(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return GroupTotal(db, {"sum(ES04_01_30) as GRP1, sum(ES04_31_60) as GRP2, sum(ES04_61_90) as GRP3"});
}

std::optional<RecordSet> GetRs_Gruppi45Tot(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return GroupTotal(db, {"sum(ES04_01_45) as GRP1, sum(ES04_46_90) as GRP2"});
}

// ---- Archive summaries ----
// The rows come sorted by label, as the archive page lists them.

std::optional<RecordSet> GetRs_MediaSomme(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select cast('Min.' as char(20)) as TIPO, ST01_SOMMA_MIN as VALORE";
  sql << "from ST01_TOTAL_STATS";
  sql << "union";
  sql << "Select cast('Max' as char(20)) as TIPO, ST01_SOMMA_MAX as VALORE";
  sql << "from ST01_TOTAL_STATS";
  sql << "union";
  sql << "Select cast('Media' as char(20)) as TIPO, ST01_SOMMA_MED as VALORE";
  sql << "from ST01_TOTAL_STATS";
  sql << "order by 1";
  return Sql::Read(db, sql.Str());
}

std::optional<RecordSet> GetRs_PariDispari(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  for (const QString& kind : {QStringLiteral("Pari"), QStringLiteral("Dispari")}) {
    const bool even = kind == "Pari";
    if (!even) sql << "union";
    sql << QString(even ? "select" : "Select") + " cast('" + kind + "' as char(20)) as tipo,";
    const QString test = even ? " % 2 = 0" : " % 2 <> 0";
    for (int k = 1; k <= 6; ++k) {
      sql << QString(k == 1 ? "avg( " : "+ ") + "Case when ES01_NUM" + Int(k) + test + " Then 1 Else 0 End";
    }
    sql << ") As VALORE";
    sql << "from ES01_ESTRAZIONI";
  }
  sql << "order by 1";
  return Sql::Read(db, sql.Str(), {}, "GetRs_PariDispari(): ");
}

std::optional<RecordSet> GetRs_Distanze(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "Select cast('Min.' as char(20)) as TIPO";
  sql << ", Round(avg(ST01_DIST_MIN_MED),0) As VALORE";
  sql << "from ST01_TOTAL_STATS";
  sql << "union";
  sql << "Select cast('Max' as char(20)) as TIPO";
  sql << ", Round(avg(ST01_DIST_MAX_MED),0) As VALORE";
  sql << "from ST01_TOTAL_STATS";
  sql << "union";
  sql << "Select cast('Media' as char(20)) as TIPO";
  sql << ", Round(avg(ST01_DIST_MED),0) As VALORE";
  sql << "from ST01_TOTAL_STATS";
  sql << "order by 1";
  return Sql::Read(db, sql.Str());
}

// ---- Average prizes ----

std::optional<RecordSet> GetRs_MediaVincite(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  const QStringList categories = {"2", "3", "4", "5", "6", "5P"};
  Sql::Text sql;
  sql << "select round(sum(T1.MEDIA_QUOTA_2),2) as MEDIA_QUOTA_2";
  for (int i = 1; i < categories.size(); ++i) {
    sql << ", Round(sum(T1.MEDIA_QUOTA_" + categories[i] + "),2) As MEDIA_QUOTA_" + categories[i];
  }
  sql << "from";
  sql << "(";
  sql << "Select 0 As MEDIA_QUOTA_2, 0 As MEDIA_QUOTA_3, 0 As MEDIA_QUOTA_4, 0 As MEDIA_QUOTA_5, 0 As MEDIA_QUOTA_6, "
         "0 As MEDIA_QUOTA_5P";
  for (int i = 0; i < categories.size(); ++i) {
    QStringList values;
    for (int j = 0; j < categories.size(); ++j) values << (i == j ? "avg(ES02_QUOTA_" + categories[j] + ")" : "0");
    sql << "union ";
    sql << "Select " + values.join(", ");
    sql << "from ES02_MONTEPREMI";
    sql << "where ifnull(ES02_QUOTA_" + categories[i] + ",0) <> 0";
  }
  sql << ") As T1";
  sql << "limit 1;";
  return Sql::Read(db, sql.Str());
}

// ---- Pair, triple and twin frequencies ----

std::optional<RecordSet> GetRs_StatsFreqAmbi(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return CombinationFrequency(db, "TB02_STATS_DOPPIE", "TB02_NUMS", 2, "mDB.GetRs_StatsFreqAmbi");
}

std::optional<RecordSet> GetRs_StatsFreqTerni(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return CombinationFrequency(db, "TB03_STATS_TRIPLE", "TB03_NUMS", 3, "mDB.GetRs_StatsFreqTerni");
}

std::optional<RecordSet> GetRs_StatsFreqGemelli1(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select TB06_NUMS as Assieme, count(TB06_NUMS) as TotVolte";
  sql << "";
  sql << "from ES01_ESTRAZIONI";
  sql << "";
  sql << "inner join TB06_STATS_GEMELLI_1";
  sql << "";
  sql << "where ES01_NUM1 = TB06_NUMS";
  for (int k = 2; k <= 6; ++k) sql << "or ES01_NUM" + Int(k) + " = TB06_NUMS";
  sql << "";
  sql << "group by TB06_NUMS";
  sql << "";
  sql << "order by 2 desc, cast(TB06_NUMS as integer) asc, TB06_NUMS asc";
  return Sql::Read(db, sql.Str(), {}, "mDB.GetRs_StatsFreqGemelli1 - ");
}

std::optional<RecordSet> GetRs_StatsFreqGemelli2(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return TwinFrequency(db, "TB07_STATS_GEMELLI_2", "TB07_NUMS", 2, "mDB.GetRs_StatsFreqGemelli2");
}

std::optional<RecordSet> GetRs_StatsFreqGemelli3(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  return TwinFrequency(db, "TB08_STATS_GEMELLI_3", "TB08_NUMS", 3, "mDB.GetRs_StatsFreqGemelli3");
}

// ---- Monthly outputs ----

std::optional<RecordSet> GetRs_ESXX_SumAnnoMesi(qint64 anno, qint64 numero, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  const QString n = Int(numero);
  Sql::Text sql;
  sql << "select ES01_ANNO as ANNO, strftime('%m', ES01_DATA) as MESE, count(0) as TOTALI";
  sql << "from ES01_ESTRAZIONI";
  sql << "where ES01_ANNO = " + Int(anno);
  sql << "and (ES01_NUM1 = " + n + " or ES01_NUM2 = " + n + " or ES01_NUM3 = " + n + " or ES01_NUM4 = " + n +
             " or ES01_NUM5 = " + n + " or ES01_NUM6 = " + n + ")";
  sql << "group by ES01_ANNO, strftime('%m', ES01_DATA)";
  sql << "order by strftime('%m', ES01_DATA) asc";
  sql << ";";
  return Sql::Read(db, sql.Str());
}

// ---- Delay history ----

std::optional<RecordSet> GetRs_ST05(const QString& clause, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select *";
  sql << "from ST05_NUM_RITARDI";
  sql << clause;
  return Sql::Read(db, sql.Str());
}

qint64 GetRs_ST05_TotUscite(qint64 numero, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select count(ST05_NUMBER) as TOTUSCITE";
  sql << "from ST05_NUM_RITARDI";
  sql << "where ST05_NUMBER = " + Int(numero);
  return Sql::ReadInteger(db, sql.Str(), {}, "TOTUSCITE", 0);
}

qint64 GetRs_ST05_MaxValore(qint64 numero, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select ST05_RITARDO";
  sql << "from ST05_NUM_RITARDI";
  sql << "where ST05_NUMBER = " + Int(numero);
  sql << "order by ST05_RITARDO desc";
  sql << "limit 1;";
  return Sql::ReadInteger(db, sql.Str(), {}, "ST05_RITARDO", 0);
}

qint64 GetRs_ST05_ValoreMedio(qint64 numero, qint64 minimo, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select avg(ST05_RITARDO) as VALMEDIO";
  sql << "from ST05_NUM_RITARDI";
  sql << "where ST05_NUMBER = " + Int(numero);
  sql << "and ST05_RITARDO >= " + Int(minimo);
  sql << "group by ST05_NUMBER;";
  return Sql::ReadInteger(db, sql.Str(), {}, "VALMEDIO", 0);
}

// ---- Current delay and forecast ----

qint64 GetRs_ST05_RitardoAttuale(qint64 numero, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "";
  sql << "Select ST03_NUMBER As NUMERO,";
  sql << CurrentDelayExpression("ST03_NUMBERS");
  sql << "from ST03_NUMBERS";
  sql << "where ST03_NUMBER = " + Int(numero);
  sql << ";";
  return Sql::ReadInteger(db, sql.Str(), {}, "RIT_ATTUALE", 0);
}

std::optional<RecordSet> GetRsPronosticoRitardi(const QString& whereClause, const QString& orderClause, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  Sql::Text sql;
  sql << "select TMAIN.ST03_NUMBER as NUMERO";
  sql << ", TMAIN.ST03_COUNT As NUM_USCITE";
  sql << ", TR.MAX_RIT As RIT_MASSIMO";
  sql << ", TR.MED_RIT As RIT_MEDIO";
  sql << ", 0 As ROTTURA";
  sql << ", " + CurrentDelayExpression("TMAIN");
  sql << "from ST03_NUMBERS As TMAIN";
  // The whole delay history in one grouped pass instead of two lookups per number.
  sql << "left join (Select ST05_NUMBER As NUM_RIT, max(ST05_RITARDO) As MAX_RIT"
         ", cast(avg(ST05_RITARDO) As Integer) As MED_RIT"
         " from ST05_NUM_RITARDI group by ST05_NUMBER) As TR";
  sql << "on TR.NUM_RIT = TMAIN.ST03_NUMBER";
  if (!whereClause.isEmpty()) sql << whereClause;
  if (!orderClause.isEmpty()) {
    // Numbers that tie on the chosen column come in number order.
    static const QRegularExpression plainOrder(QStringLiteral("^\\s*order\\s+by\\s[^;]*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression limit(QStringLiteral("\\blimit\\b"), QRegularExpression::CaseInsensitiveOption);
    if (plainOrder.match(orderClause).hasMatch() && !limit.match(orderClause).hasMatch()) {
      sql << orderClause + ", NUMERO asc";
    } else {
      sql << orderClause;
    }
  }
  return Sql::Read(db, sql.Str());
}

// ---- Sympathetic numbers ----

NumberList GetNumeriSimpatici(qint64 numero, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  const QString n = Int(numero);
  Sql::Text sql;
  sql << "";
  sql << "select";
  sql << "TMAIN.NEXT_NUM1 as NUM1, TMAIN.NEXT_NUM2 as NUM2, TMAIN.NEXT_NUM3 as NUM3"
         ", TMAIN.NEXT_NUM4 as NUM4, TMAIN.NEXT_NUM5 as NUM5, TMAIN.NEXT_NUM6 as NUM6";
  // Each draw beside the numbers of the draw that follows it in draw order
  // (NULL for the newest draw).
  sql << "from (";
  sql << "select ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5, ES01_NUM6";
  for (int k = 1; k <= 6; ++k) sql << ", lead(ES01_NUM" + Int(k) + ") over W as NEXT_NUM" + Int(k);
  sql << "from ES01_ESTRAZIONI";
  sql << "window W as (order by ES01_ANNO, ES01_CONCORSO)";
  sql << ") as TMAIN";
  sql << "where TMAIN.ES01_NUM1 = " + n;
  for (int k = 2; k <= 6; ++k) sql << "or TMAIN.ES01_NUM" + Int(k) + " = " + n;

  // No log line and no error test here: a failed select gives no record set,
  // and so seven zeros, the same as a number without sympathetic numbers.
  std::array<qint64, 91> tally{};
  std::optional<RecordSet> rs = db.SQLSelect(sql.Str());
  if (rs) {
    for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
      for (int k = 1; k <= 6; ++k) {
        const DatabaseField f = rs->Field("NUM" + Int(k));
        // No following draw (NULL) and values that are no lottery number count nowhere.
        if (f.IsNull()) continue;
        const qint64 v = f.IntegerValue();
        if (IsLotteryNumber(v)) ++tally[static_cast<size_t>(v)];
      }
    }
  }
  return NumeriSimpaticiDaConteggi(tally);
}

TabellaSimpatici GetTabellaSimpatici(DbRef ref) {
  DbSQLite& db = Resolve(ref);
  TabellaSimpatici t;
  Sql::Text sql;
  sql << "select ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5, ES01_NUM6";
  sql << "from ES01_ESTRAZIONI";
  sql << "order by ES01_ANNO, ES01_CONCORSO";
  std::optional<RecordSet> rs = db.SQLSelect(sql.Str());
  if (!rs) return t;
  const size_t columns = static_cast<size_t>(rs->FieldCount());
  // Reads a stored number: 0 for NULL or anything outside 1..90.
  auto number = [](const QVariant& v) -> qint64 {
    if (!v.isValid() || v.isNull()) return 0;
    const qint64 n = v.toLongLong();
    return IsLotteryNumber(n) ? n : 0;
  };
  for (int r = 0; r + 1 < rs->RecordCount(); ++r) {
    std::array<bool, 91> holds{};
    for (size_t c = 0; c < 6 && c < columns; ++c)
      holds[static_cast<size_t>(number(rs->Field(r, static_cast<int>(c)).Value()))] = true;
    holds[0] = false;
    for (size_t a = 1; a <= 90; ++a) {
      if (!holds[a]) continue;
      for (size_t c = 0; c < 6 && c < columns; ++c) {
        const qint64 k = number(rs->Field(r + 1, static_cast<int>(c)).Value());
        if (k != 0) ++t.Conteggi[a][static_cast<size_t>(k)];
      }
    }
  }
  return t;
}

NumberList NumeriSimpaticiDaConteggi(const std::array<qint64, 91>& conteggi) {
  NumberList result(7, 0);
  for (int pass = 1; pass <= 5; ++pass) {
    qint64 best = 0;
    qint64 choice = 0;
    for (qint64 k = 1; k <= 90; ++k) {
      if (conteggi[static_cast<size_t>(k)] <= best) continue;
      if (std::find(result.begin() + 1, result.begin() + pass, k) != result.begin() + pass) continue;
      best = conteggi[static_cast<size_t>(k)];
      choice = k;
    }
    result[static_cast<size_t>(pass)] = choice;
    if (choice != 0) result[6] += conteggi[static_cast<size_t>(choice)];
  }
  return result;
}

}  // namespace mDB
