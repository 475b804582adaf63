#pragma once
// Statistics read from the draw archive: rankings, number sources of the user
// algorithms, group distributions, summaries, average prizes, pair/triple/twin
// frequencies, monthly outputs, delay history, current delay and forecast,
// sympathetic numbers.
//
// Every function only reads. It runs on the module's archive handle unless the
// caller passes its own connection (worker threads open their own). On a
// database error it writes "<code> - <message>" to the debug log (some routines
// put their name in front) and returns its failure value: nullopt for a record
// set, an empty list for a number list, 0 for a single number. A query that
// finds no row gives the same failure value without a log line.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "DbSQLite.h"
#include "RecordSet.h"
#include "data/archive/mDB.h"

namespace mDB {

// A list of lottery numbers: element 0 is the first number, no placeholder.
using NumberList = std::vector<qint64>;

// ---- Rankings of the 90 numbers (ST03_NUMBERS) ----
// Delay ranking: ST03_NUMBER, ST03_LAST, oldest last output first.
// Frequency ranking: ST03_NUMBER, ST03_COUNT, most drawn first.
// Ties are broken by the number, ascending. n <= 0 means every row.
std::optional<RecordSet> GetRs_ST03_Ritardatari(qint64 n, DbRef ref = {});
std::optional<RecordSet> GetRs_ST03_Frequenti(qint64 n, DbRef ref = {});
// Numbers at ranking positions da..a (1-based, inclusive), in ranking order.
NumberList GetRs_ST03_RitardatariDaA(qint64 da, qint64 a, DbRef ref = {});
NumberList GetRs_ST03_FrequentiDaA(qint64 da, qint64 a, DbRef ref = {});

// ---- Number sources from the most recent draws (positions da..a, 1 = newest) ----
// The six numbers of each draw of the window, newest draw first.
NumberList GetRs_UltimeEstrazioniDaA(qint64 da, qint64 a, DbRef ref = {});
// The numbers standing, in today's delay/frequency ranking, at the positions
// recorded for the draws of the window; each once, in ranking order.
NumberList GetRs_UltimeEstrazioniPosRitardoDaA(qint64 da, qint64 a, DbRef ref = {});
NumberList GetRs_UltimeEstrazioniPosFrequenzaDaA(qint64 da, qint64 a, DbRef ref = {});

// ---- Distributions over groups of 15, 30 and 45 numbers ----
// One row per combination of range counts, with VOLTE, most frequent first.
std::optional<RecordSet> GetRs_Gruppi15(DbRef ref = {});
std::optional<RecordSet> GetRs_Gruppi30(DbRef ref = {});
std::optional<RecordSet> GetRs_Gruppi45(DbRef ref = {});
// One row GRP1.. with the total of drawn numbers per range.
std::optional<RecordSet> GetRs_Gruppi15Tot(DbRef ref = {});
std::optional<RecordSet> GetRs_Gruppi30Tot(DbRef ref = {});
std::optional<RecordSet> GetRs_Gruppi45Tot(DbRef ref = {});

// ---- Archive summaries (TIPO, VALORE) ----
std::optional<RecordSet> GetRs_MediaSomme(DbRef ref = {});
std::optional<RecordSet> GetRs_PariDispari(DbRef ref = {});
std::optional<RecordSet> GetRs_Distanze(DbRef ref = {});

// ---- Average prize per category: one row MEDIA_QUOTA_2 .. MEDIA_QUOTA_5P ----
std::optional<RecordSet> GetRs_MediaVincite(DbRef ref = {});

// ---- Pair, triple and twin frequencies (Assieme, TotVolte), most frequent first ----
std::optional<RecordSet> GetRs_StatsFreqAmbi(DbRef ref = {});
std::optional<RecordSet> GetRs_StatsFreqTerni(DbRef ref = {});
std::optional<RecordSet> GetRs_StatsFreqGemelli1(DbRef ref = {});
std::optional<RecordSet> GetRs_StatsFreqGemelli2(DbRef ref = {});
std::optional<RecordSet> GetRs_StatsFreqGemelli3(DbRef ref = {});

// ---- Outputs of a number per month of a year (ANNO, MESE, TOTALI) ----
std::optional<RecordSet> GetRs_ESXX_SumAnnoMesi(qint64 anno, qint64 numero, DbRef ref = {});

// ---- Delay history (ST05_NUM_RITARDI) ----
// Rows of the table; the clause (where/order) is the caller's own SQL text.
std::optional<RecordSet> GetRs_ST05(const QString& clause, DbRef ref = {});
qint64 GetRs_ST05_TotUscite(qint64 numero, DbRef ref = {});
qint64 GetRs_ST05_MaxValore(qint64 numero, DbRef ref = {});
// Average (fraction dropped) of the number's delays that are at least minimo.
qint64 GetRs_ST05_ValoreMedio(qint64 numero, qint64 minimo, DbRef ref = {});

// ---- Current delay and delay forecast ----
// Draws stored after the number's last output (0 when the newest draw holds it).
qint64 GetRs_ST05_RitardoAttuale(qint64 numero, DbRef ref = {});
// NUMERO, NUM_USCITE, RIT_MASSIMO, RIT_MEDIO, ROTTURA, RIT_ATTUALE per number;
// whereClause/orderClause are the caller's own texts (either may be empty).
std::optional<RecordSet> GetRsPronosticoRitardi(const QString& whereClause, const QString& orderClause,
                                                DbRef ref = {});

// ---- Sympathetic numbers ----
// The draw that follows a draw is the next one in (ES01_ANNO, ES01_CONCORSO)
// order, whatever the order the rows were stored in; the newest draw has none.
//
// Seven elements: 0, the five numbers most often drawn in the draw that follows
// each draw holding numero (0 where none), and the sum of their tallies.
// Unlike the other queries it writes no log line: a failed query gives seven zeros.
NumberList GetNumeriSimpatici(qint64 numero, DbRef ref = {});

// Tallies of the following draws: Conteggi[n][k] is how many times k (1..90) was
// drawn in the draw that follows a draw holding n (1..90). Row and column 0 stay 0.
struct TabellaSimpatici {
  std::array<std::array<qint64, 91>, 91> Conteggi{};
};
// The whole table in one read of the archive, in the same terms as
// GetNumeriSimpatici; every tally 0 when the archive cannot be read (no log line).
TabellaSimpatici GetTabellaSimpatici(DbRef ref = {});
// The seven-element list of GetNumeriSimpatici from one row of tallies: five
// passes, each taking the lowest of the numbers with the highest positive tally
// not taken yet (0 when none is left), then the sum of the taken tallies.
NumberList NumeriSimpaticiDaConteggi(const std::array<qint64, 91>& conteggi);

}  // namespace mDB
