#pragma once
// mDB: the archive database module ("Quintora.s3db").
//
// Sections:
//   1. Handle, explicit connections and transactions
//   2. Creating an archive (schema and lookup tables)
//   3. SQL literals and display text
//   4. Store: draw readers, draws and prizes, information and per-draw
//      statistics, totals, per-number statistics, delay history,
//      synchronisation pointer, operators, version row
//   5. Statistics queries (mDB_Stats*.cpp, added separately)
//
// Conventions of every data-access function:
// - It runs on the module handle mDB::DB, or on the handle given as its last
//   argument (a worker thread passes its own connection).
// - Readers return std::nullopt on a database error (after one debug-log line
//   "code - message") and also when no row results: a returned RecordSet
//   always has at least one row and stands on its first row.
// - Writers return false on a database error (after the log line) and change
//   nothing; otherwise they commit and write their success line. Inside a
//   transaction opened by the caller (Transaction, Sql.h) the commit is left
//   to the caller.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "DbSQLite.h"
#include "RecordSet.h"
#include "Sql.h"
#include "data/archive/TB01_GIOCAONLINE.h"

namespace mDB {

// ===========================================================================
// 1. Handle, explicit connections and transactions
// ===========================================================================

// The one handle on the working archive. The main window creates, connects
// and closes it; the module never does.
extern std::unique_ptr<DbSQLite> DB;

// The handle a DbRef (Sql.h) stands for: the one given, else mDB::DB. With
// neither, an unconnected stand-in whose every statement fails ("database
// not connected"). Several writes go together through a Transaction (Sql.h)
// on it.
DbSQLite& Resolve(DbRef ref = {});

// How long a statement on the window's handle mDB::DB waits for another
// program's lock on the archive, from the end of the start's opening on
// (avvio::ApriArchivio): with the window's own work, no read or write of the
// archive on the window's thread holds the window more than 100 ms. The
// start's own work and the workers, on connections of their own, wait longer.
inline constexpr int kAttesaBreveMs = 80;

// The start's opening of the archive left for later: another program held
// the file when the program started (avvio::ApriArchivio). While it waits the
// window's handle is closed and no worker opens the file (ConnessioneDelLavoro),
// so nothing reads or writes the archive before the opening has checked it
// (and, when due, replaced it); every reading meanwhile is told as the hold
// (Occupato). `file`: the archive's path; empty when none waits. Set on the
// window's thread; read from any.
bool InAttesa();
void SegnaInAttesa(const QString& file);

// Whether the handle's last failure was a lock another connection holds; also
// true for a handle on the archive whose opening waits (InAttesa) that is not
// connected: the window's, or a worker's refused.
bool Occupato(DbRef ref = {});
// The one text that says the archive is held by another program, for every
// message and log row that meets the lock. Lower case, no full stop: it
// follows "perché".
QString MotivoOccupato();

// Why the start could not put the archive `file` in the data folder (a full
// disk, ...), as the player reads it after ": " (lower case, no full stop);
// empty: it could, or nothing is known.
void SegnaNonCreato(const QString& file, const QString& perche);
// Why a connection `db` to the archive failed, for the player: while the
// archive the start could not make is not there, that reason (SegnaNonCreato);
// else the database's own.
QString MotivoNonAperto(const DbSQLite& db);

// How long a worker's reading of the archive waits for another program's
// lock before it gives up and says why: the window goes on meanwhile, and the
// job's stop ends the wait at once.
inline constexpr int kAttesaLavoroMs = 10000;

// The connection of a worker to the archive `file`, opened on the worker
// itself and used by that thread alone. Before the opening reads the file:
// another connection's lock is waited for at most `attesaMs` a statement (the
// opening's included), with `budgetMs` (when not negative) at most that in all
// (DbSQLite::SetBusyBudget), and `ferma` (the job's stop, when given) ends
// that wait and any statement at once. Never null: one that could not open is
// not connected, its error state says why (logged), and one on the archive
// whose opening waits (InAttesa) is not opened at all (Occupato).
std::unique_ptr<DbSQLite> ConnessioneDelLavoro(const QString& file, int attesaMs,
                                               const std::atomic<bool>* ferma = nullptr, int budgetMs = -1);
// The archive file a worker opens: the window's handle's, when it is
// connected or its opening waits (the worker then meets the wait as a hold);
// empty otherwise, so that the worker's connection stays unconnected too.
QString FileDelLavoro();

// ===========================================================================
// 2. Creating an archive
// ===========================================================================

// The text of schema.sql.
QString SchemaSql();

// Turns an empty, connected database into an empty archive at version 2.48:
// every table and index of schema.sql, the five lookup tables filled and the
// version row. All or nothing. False (with a log line) on failure.
bool CreateArchive(DbSQLite& db);

// The tables of schema.sql, in its order, each with its columns in their
// order, as SQLite reads that file: what the program reads and writes in an
// archive (the draws and their prizes, information and statistics, the
// totals, the per-number rows, the delay history, the synchronisation
// pointer, the operators, the five lookup tables and the version row), every
// table and column of which an archive must hold. Its indexes, and any table
// or column of its own, are not asked for.
struct TabellaArchivio {
  QString nome;
  QStringList colonne;
};
const std::vector<TabellaArchivio>& SchemaArchivio();
// The names of those tables, in that order.
const QStringList& TabelleArchivio();
// What a connected database lacks of them: whole tables, in that order, and
// the columns of the tables it has, as "TABELLA.COLONNA".
struct Mancanze {
  QStringList tabelle;
  QStringList colonne;
  bool Nessuna() const { return tabelle.isEmpty() && colonne.isEmpty(); }
  bool operator==(const Mancanze&) const = default;
};
// nullopt when its tables and columns cannot be read.
std::optional<Mancanze> MancanzeArchivio(DbSQLite& db);

// The archive's tables that live only while they hold rows (the draws whose
// pages are read again): whether `table` is there (none on a database
// error), and the table dropped once it holds no row (false on a database
// error, said in the debug log after `who`).
std::optional<bool> HasTable(const QString& table, DbSQLite& db);
bool DropIfEmpty(const QString& table, DbSQLite& db, const QString& who);

// Fills the five lookup tables (4005 pairs, 117480 triples, 8, 28 and 56 twin
// rows), replacing what they held, in one transaction.
bool FillLookupTables(DbSQLite& db);

// ===========================================================================
// 3. SQL literals and display text
// ===========================================================================

// Decimal digits, "-" when negative: -5, 0, 2019.
QString SqlInteger(qint64 value);
// Fixed decimals (0 to 37), "." as separator, no grouping, whatever the locale.
QString SqlDecimal(double value, qint64 decimals);
// 'text' with every single quote doubled: 'O''Neil'.
QString SqlString(const QString& text);
// '2019-03-05', or NULL for no date.
QString SqlDateFormat(const std::optional<QDate>& date);
QString SqlDateFormat(const std::optional<QDateTime>& date);
inline QString SqlDateFormat(std::nullopt_t) { return QStringLiteral("NULL"); }
// '2019-03-05 14:07:09', or NULL for no date.
QString SqlDateTimeFormat(const std::optional<QDateTime>& date);
inline QString SqlDateTimeFormat(std::nullopt_t) { return QStringLiteral("NULL"); }

// Display text with the user's (default QLocale's) grouping and decimal
// separators: 1.234.567,89 in Italian, 1,234,567.89 in English.
QString FormatNumber(double value, qint64 decimals);
// dd/mm/yyyy of a date field; "" for a missing field or no date.
QString ItalianLongDate(const DatabaseField& field);
// dd/mm/yy of a date field; "" for a missing field or no date.
QString ItalianShortDate(const DatabaseField& field);
// The field's text without white space at its ends.
QString StringValueUTF8(const DatabaseField& field);

// ===========================================================================
// 4. Store
// ===========================================================================

// ---- Draw readers -----------------------------------------------------------

// Draws joined with their prize, information and statistics rows, newest first;
// at most `limit` rows when limit is not 0 (0 or negative: every draw).
std::optional<RecordSet> GetRs_ESXX(qint64 limit, DbRef ref = {});
// The one draw of that year and draw number, joined as above.
std::optional<RecordSet> GetRs_ESXX(qint64 anno, qint64 concorso, DbRef ref = {});
// The newest `limit` draws (0: all) as the archive page lists them: the draw
// row, the per-draw statistics and the prize pool, jackpot, winners and prizes
// of the categories 2 to 6 and 5+1; the same order and column names as
// GetRs_ESXX, without the columns the page does not read.
std::optional<RecordSet> GetRs_ESXX_Pagina(qint64 limit, DbRef ref = {});
// The draws of a year, joined as above, by draw number (highest first when descending).
std::optional<RecordSet> GetRs_ESXX_Anno(qint64 anno, bool descending, DbRef ref = {});
// "select * from ES01_ESTRAZIONI" followed by the caller's clause (program text,
// never outside input). Log line "mDB.GetRs_ES01 - code - message".
std::optional<RecordSet> GetRs_ES01(const QString& clause, DbRef ref = {});

// ---- Draws and prizes -------------------------------------------------------

// Prize categories in column order: ES02_NUMWIN_<c>, ES02_QUOTA_<c>.
inline constexpr std::array<const char*, 14> kCategorie = {"2",   "3",   "4",   "5",   "6",   "5P",  "0SS",
                                                          "1SS", "2SS", "3SS", "4SS", "5SS", "6SS", "5PSS"};

// The prize data of a draw: pool, jackpot, then winners and prize per category
// in the order of kCategorie. Amounts in euros.
struct Montepremi {
  double Montepremio = 0;
  double Jackpot = 0;
  std::array<qint64, 14> NumWin{};
  std::array<double, 14> Quota{};
};

// Stores a draw. The six numbers are stored in ascending order; they must be
// six different numbers from 1 to 90. A draw already stored is refused (false).
bool Insert_ES01(qint64 anno, qint64 concorso, const std::optional<QDate>& data, qint64 num1, qint64 num2,
                 qint64 num3, qint64 num4, qint64 num5, qint64 num6, qint64 numJ, qint64 numSS, DbRef ref = {});
bool Insert_ES02(qint64 anno, qint64 concorso, const std::optional<QDate>& data, const Montepremi& premi,
                 DbRef ref = {});
// Overwrites the prize data of a stored draw (the date is not written). A key
// that matches no row changes nothing and succeeds.
bool Update_ES02(qint64 anno, qint64 concorso, const std::optional<QDate>& data, const Montepremi& premi,
                 DbRef ref = {});

// ---- Draw information and per-draw statistics ------------------------------

bool Insert_ES03(qint64 anno, qint64 concorso, const std::optional<QDate>& data, qint64 numTotWin,
                 double impTotWin, const QString& youtube, DbRef ref = {});
bool Update_ES03(qint64 anno, qint64 concorso, const std::optional<QDate>& data, qint64 numTotWin,
                 double impTotWin, const QString& youtube, DbRef ref = {});

// The statistics row of a draw (ES04_STATS after the date, in column order).
struct StatisticheEstrazione {
  std::array<qint64, 6> Numeri{};      // the six numbers, ascending
  std::array<qint64, 9> Decine{};      // 01_10 .. 81_90
  std::array<qint64, 6> Quindicine{};  // 01_15 .. 76_90
  std::array<qint64, 3> Trentine{};    // 01_30, 31_60, 61_90
  std::array<qint64, 2> Meta{};        // 01_45, 46_90
  qint64 Pari = 0;
  qint64 Dispari = 0;
  qint64 Consecutivi = 0;  // neighbouring pairs that differ by 1
  qint64 Somma = 0;
  qint64 DistMin = 0;  // smallest gap between neighbours
  qint64 DistMax = 0;  // largest gap
  qint64 DistMed = 0;  // (DistMin + DistMax) / 2, truncated
  // Delay and frequency ranking positions of Numeri[k] just before the draw
  // (1 = first; 0 = not ranked). Filled by the caller.
  std::array<qint64, 6> RitPos{};
  std::array<qint64, 6> FreqPos{};

  // The 39 values in the column order of ES04_STATS (ES04_01_10 .. ES04_NUM6_FREQ_POS).
  std::array<qint64, 39> Valori() const;
};

// The 27 derived statistics of six numbers, taken in ascending order whatever
// the order given. Ranking positions are left 0.
StatisticheEstrazione CalcolaStatistiche(const std::array<qint64, 6>& numeri);

// Stores the statistics row of a draw.
bool Insert_ES04(qint64 anno, qint64 concorso, const std::optional<QDate>& data, const StatisticheEstrazione& stats,
                 DbRef ref = {});
bool Insert_ES04(qint64 anno, qint64 concorso, const std::optional<QDate>& data,
                 const std::array<qint64, 39>& valori, DbRef ref = {});

// ---- Total and yearly statistics --------------------------------------------

bool Insert_ST01(DbRef ref = {});
bool Insert_ST02(qint64 anno, DbRef ref = {});
// Recompute min/max/average sum and average distances from ES04_STATS.
bool Update_ST01_SOMME(DbRef ref = {});
bool Update_ST02_SOMME(qint64 anno, DbRef ref = {});
std::optional<RecordSet> GetRs_ST01(DbRef ref = {});
std::optional<RecordSet> GetRs_ST02(qint64 anno, DbRef ref = {});
// Adds a draw's 23 running values (ranges, even, odd, consecutive) to row 1 of
// ST01_TOTAL_STATS / to the year's row of ST02_YEAR_STATS, creating the row
// when it is missing. (In place of editing the record set of GetRs_ST01/02.)
bool Update_ST01_Totali(const StatisticheEstrazione& stats, DbRef ref = {});
bool Update_ST02_Totali(qint64 anno, const StatisticheEstrazione& stats, DbRef ref = {});

// ---- Per-number statistics and delay history -------------------------------

bool Insert_ST03(qint64 numero, qint64 count, DbRef ref = {});
bool Insert_ST04(qint64 anno, qint64 numero, qint64 count, DbRef ref = {});
std::optional<RecordSet> GetRs_ST03(qint64 numero, DbRef ref = {});
std::optional<RecordSet> GetRs_ST04(qint64 anno, qint64 numero, DbRef ref = {});
// Counts one more output of the number in the draw (anno, concorso, data):
// count + 1 and last appearance, creating the row when missing.
bool Update_ST03_Uscita(qint64 numero, qint64 anno, qint64 concorso, const std::optional<QDate>& data,
                        DbRef ref = {});
bool Update_ST04_Uscita(qint64 anno, qint64 numero, qint64 concorso, const std::optional<QDate>& data,
                        DbRef ref = {});
// Appends one row to the delay history ST05_NUM_RITARDI.
bool Insert_ST05(qint64 numero, qint64 ritardo, DbRef ref = {});

// ---- Synchronisation pointer ------------------------------------------------

bool Insert_UP01(qint64 anno, qint64 concorso, DbRef ref = {});
// The newest row (year, then draw number, descending).
std::optional<RecordSet> GetRs_UP01(DbRef ref = {});
// Moves the newest row to (anno, concorso); inserts it when the table is empty.
bool Update_UP01(qint64 anno, qint64 concorso, DbRef ref = {});

// ---- Online-play operators --------------------------------------------------

// Inserts the operator, or updates the row of its code (compared and written
// without blanks at its ends). The six typing columns of an existing row are kept.
bool InsertUpdate_TB01(const TB01_GIOCAONLINE& op, DbRef ref = {});
// Every operator, by TB01_ID ascending.
std::optional<RecordSet> GetRs_TB01(DbRef ref = {});
// The record of the current row of a GetRs_TB01 record set.
TB01_GIOCAONLINE ReadTB01(const RecordSet& rs);

// ---- Database version row ---------------------------------------------------

// IM01_VERSION of row 1, unchanged; "" when there is none (nothing logged).
QString GetDatabaseVersion(DbRef ref = {});
QString GetDatabaseVersionIni(DbSQLite& db);
// Writes the version text (trimmed) into row 1.
bool AggiornaVersioneDatabase(const QString& version, DbRef ref = {});

}  // namespace mDB

// ===========================================================================
// 5. Statistics queries: declared in mDB_Stats.h, in the same namespace.
// ===========================================================================
#if __has_include("data/archive/mDB_Stats.h")
#include "data/archive/mDB_Stats.h"
#endif
