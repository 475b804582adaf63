#pragma once
// Storing one downloaded draw in the archive with every statistic derived
// from it: the four draw rows (ES01..ES04), the running totals of all draws
// and of the year (ST01, ST02), the per-number rows over all years and within
// the year (ST03, ST04), the delays the draw completes (ST05) and the move of
// the synchronisation row (UP01).
//
// The whole draw is one transaction: it is stored completely or not at all.
// A draw already in the archive, or older than the newest stored draw, is
// refused and the archive is left as it was.
//
// GUI-free: the download window calls StoreDraw once per downloaded draw and
// shows Result::log in its log list; the reference-archive builder calls it
// once per row of the history file.

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

#include "data/archive/mDB.h"

namespace mDrawStoring {

// The detail dictionary of one draw as the detail page reader makes it: the
// keys "data" (yyyy-mm-dd), "anno", "concorso", "num_1".."num_6", "num_j",
// "num_ss", "numerototalevincite", "importototalevincite", "yt",
// "montepremi", "jackpot", "vincitori_<c>" and "quota_<c>" for c in
// 2, 3, 4, 5, 6, 5p, 0ss, 1ss, 2ss, 3ss, 4ss, 5ss. Every value is a text;
// amounts and counts are plain decimal texts ("1234567.89").
using DetailDictionary = QHash<QString, QString>;

// Prize categories in the archive's column order; the last two have no key in
// the dictionary and are always stored as 0 winners and a prize of 0.
inline constexpr int kCategoryCount = 14;
extern const std::array<const char*, kCategoryCount> kCategoryKeys;  // "2", "3", ..., "5p", "0ss", ..., "6ss", "5pss"

// The 40 keys of a detail dictionary, in the reader's order.
extern const std::array<const char*, 40> kDetailKeys;

// Limits of a readable draw: no page field is longer than kMaxValueLength
// characters, no amount or count is larger than kMaxAmount, and the first
// draw is of kFirstYear.
inline constexpr qsizetype kMaxValueLength = 200;
inline constexpr double kMaxAmount = 1e15;
inline constexpr qint64 kFirstYear = 1997;
// The first draw with a SuperStar.
inline QDate SuperStarStart() { return QDate(2006, 3, 28); }

// The numeric value of a text: the number written at its start as
// mFunz::ValDecimale reads it, after any blanks (line breaks too), "." as
// decimal point; 0 when the text does not start with one.
double NumericValue(const QString& text);
// The same cut toward zero to a 64-bit integer.
qint64 IntegerValue(const QString& text);
// A text made only of decimal digits (blanks around them allowed): "7" and
// " 07 " give 7; "7abc", "90.5", "+7" and "" give nullopt.
std::optional<qint64> PlainWholeNumber(const QString& text);
// An amount or a count whose whole text (blanks around it allowed) is a plain
// decimal number, digits with at most one "." before further digits, no larger
// than kMaxAmount; nullopt for anything else, so that a value never becomes 0
// (or another number) because its text was not understood: "", "-5", "NaN",
// "inf", "1e308", "0x1F", "<b>12</b>", "271179' or '1'='1" and a 20-digit
// number are all refused.
std::optional<double> AmountValue(const QString& text);
// A value as a message shows it: trimmed, control characters as "?", at most
// 30 characters followed by "...".
QString ShownValue(const QString& text);

// The values of a draw, converted and checked.
struct DrawValues {
  qint64 anno = 0;
  qint64 concorso = 0;
  QDate data;
  std::array<qint64, 6> numbers{};  // ascending
  qint64 jolly = 0;
  qint64 superstar = 0;
  double montepremi = 0;
  double jackpot = 0;
  std::array<qint64, kCategoryCount> winners{};
  std::array<double, kCategoryCount> quotas{};
  qint64 totalWinners = 0;
  double totalWon = 0;
  QString youtube;
  bool amountsConverted = false;  // true when lire amounts were divided
};

// How the amounts of the dictionary are to be read.
enum class Amounts {
  AsPublished,  // a draw dated before App::DataFineLire() carries lire: divide by App::LirePerEuro
  InEuro,       // every amount is already in euros (the history file)
};

// The name of a dictionary key as a player reads it: "quota dei 4 punti",
// "vincitori del 5+1", "numero Jolly", "3° numero estratto", ...
QString NomeValore(const QString& key);

// Reads and checks the dictionary. On bad data returns nullopt and sets
// *message to an Italian text that names the value refused as a player reads
// it (NomeValore): a value longer than kMaxValueLength, a date that is not a
// date, a year other than the date's or before kFirstYear, a draw number,
// drawn number or Jolly that is not a plain whole number (1..999, 1..90), six
// numbers that are not distinct, a Jolly among the six, a SuperStar outside
// 0..90 (0, nothing, a dash or "n.d.": none, for a draw dated before
// SuperStarStart(); refused for a later one, which has one from 1 to 90), a
// count or amount that AmountValue refuses, prizes that contradict each
// other (ValoriImpossibili), a control character in the video reference. The
// prize of a category whose winners are 0 may be written "-", "–", "—",
// "n.d." or left blank: it is 0. A value the page leaves blank or writes as a
// dash or "n.d." where the draw has one, and prizes that contradict each
// other, are refused as what the page does not show yet ("La pagina non
// mostra ancora la quota dei 3 punti ("-"): un prossimo aggiornamento la
// rilegge."), since the site may publish them later.
// With `impossibili`, the dictionary is a draw as the archive holds it: the
// values no draw of its time can have (ValoriImpossibili) are not refused but
// listed there, so that a draw an earlier build stored so is kept as stored.
std::optional<DrawValues> ReadDetail(const DetailDictionary& detail, Amounts amounts, QString* message,
                                     QStringList* impossibili = nullptr);

// The values of a draw that no draw of its time can have, each as a clause
// naming them: no SuperStar on a draw dated from SuperStarStart() on
// ("nessun numero SuperStar (il SuperStar si estrae dal 28/03/2006)"), a
// category with winners and no prize ("la quota dei 5 punti è € 0,00 con 6
// vincitori") or a prize and no winners, a total of winners or a total won
// of 0 while the categories show winners, totals that do not count its
// categories (TotaliContano). (True of no draw of the history.) Amounts in
// euros. A draw whose prizes are not all out yet (PremiNonAncoraPubblicati)
// has none of these: it is no damage. The one rule of them, in every era: a
// value the archive leaves empty (NULL) is 0, as the archive is read.
QStringList ValoriImpossibili(const DrawValues& v);
// Whether the totals of a draw count its categories: the total winners the
// sum of the categories' winners, the total won their winners times their
// prizes (to half a cent a winner, as the prizes are written), as in every
// draw of the history.
bool TotaliContano(const DrawValues& v);
// The totals as its categories count them, where they do not (the stored
// totals always count the stored categories).
void ContaTotali(DrawValues& v);
// How far the totals are from what the categories count, as a clause: "i suoi
// totali contano 4 vincitori (€ 702.745,45) più delle sue categorie";
// empty when they count them.
QString TotaliDetti(const DrawValues& v);
// Whether a page shows its draw whole: every category that has winners in
// every draw of its time shows winners (PremiNonAncoraPubblicati), and its
// totals count its categories (TotaliContano). On such a page a category
// shown empty is a value: nobody won it. `totali`: whether the site's totals
// tell (on some page of the update they count the categories); when they do
// not, only the categories of every draw of its time say it.
bool PaginaCompleta(const DrawValues& v, bool totali);

// Whether the category (an index of kCategoryKeys) shows nobody winning and no prize.
bool CategoriaVuota(const DrawValues& v, int categoria);
// Whether a draw's values show no prizes: every category nobody won, with no
// prize. A page shows its draw so minutes after the draw, before the prizes
// are out (its numbers, jackpot and prize pool already there, its totals
// whatever they are): never a value. Such a page stores a new draw (its
// prizes read again until they are out) but never changes stored prizes.
bool PremiNonPubblicati(const DrawValues& v);
// A prize category that has winners in every draw of its time, as the
// history shows it (4,281 draws, from 03/12/1997 to 09/10/2026): the 4
// points in every one; the 3 points in all but the draw of 03/02/2009,
// which the history shows with none (its row there shifted by a column);
// the 2 points in every draw since 02/02/2016, when the category began; the
// SuperStar's 0, 1, 2 and 3 points in every draw since the SuperStar's
// first, on 28/03/2006. (The 5 points had nobody winning 39 times, the
// other categories more often.)
struct SempreVinta {
  int categoria = 0;  // an index of kCategoryKeys
  QDate dal;          // the first draw of its time
  QDate tranne;       // the one draw of its time without winners (invalid: none)
};
const QVector<SempreVinta>& CategorieSempreVinte();
// The categories that have winners in every draw of their time that `v`
// shows empty, in kCategoryKeys's order: a page so shows a draw whose prizes
// are not all out yet (a site publishes the prize table in stages, the
// categories not yet out shown with nobody winning). Such a page stores a
// new draw as it shows it, and the draw is read again until two replies
// alike show them; every category empty (PremiNonPubblicati) included.
QVector<int> PremiNonAncoraPubblicati(const DrawValues& v);
// What a page does not show yet of what the archive holds of its draw: the
// categories it shows empty (nobody winning, no prize) where the archive has
// winners, unless the page is complete (`completa`, PaginaCompleta: then an
// empty category is a value, nobody won it), and the prize pool or the
// jackpot it shows as 0 where the archive has one (no draw has either of 0).
// Never a value that replaces the stored one.
struct NonMostrati {
  QVector<int> categorie;  // indexes of kCategoryKeys
  bool montepremi = false;
  bool jackpot = false;
  bool Vuoto() const { return categorie.isEmpty() && !montepremi && !jackpot; }
};
NonMostrati ValoriNonMostrati(const DrawValues& pagina, const DrawValues& archivio, bool completa = false);
// The values `tenuti` of `archivio` put in `pagina`, and the totals made to
// count the categories so put together (ContaTotali): a page that does not
// show them yet keeps what is stored.
void TieniNonMostrati(DrawValues& pagina, const DrawValues& archivio, const NonMostrati& tenuti);
// Points as a row says them: "4, 3 e 2 punti", "1 punto", highest first.
QString PuntiDetti(QList<int> punti);
// Categories as a row names them: "i premi di 6 e 5 punti, il premio del
// 5+1 e i premi SuperStar di 3, 2, 1 e 0 punti".
QString PremiDi(const QVector<int>& categorie);
// What a stored draw's page does not show yet, as a clause: what the
// archive keeps (`tenuti`: it has them) and the categories of every draw of
// its time the archive lacks too (`mancanti`), "la sua pagina non mostra
// ancora i premi di 5 punti (nessun vincitore né quota); restano quelli in
// archivio"; with neither, why its page is not whole (`totali`, TotaliDetti),
// "la sua pagina non la mostra ancora completa (i suoi totali contano ...), e
// l'archivio non ne ha di più: un prossimo aggiornamento la rilegge".
QString NonAncoraMostrati(const NonMostrati& tenuti, const QVector<int>& mancanti, const QString& totali = {});
// The row of a stored draw whose page shows no prizes yet: its prizes are
// not written, and (`inArchivio` false) the archive has none either, so
// that its page is read again.
QString SenzaPremi(qint64 concorso, qint64 anno, bool inArchivio);
// The row said at each update of a stored draw whose prizes were not all out
// when it was stored (PremiNonAncoraPubblicati: `mancanti`; `tutti`: none at
// all), before its page is read again.
QString NonAncoraInArchivio(qint64 concorso, qint64 anno, const QVector<int>& mancanti, bool tutti);

// A number's positions in the two rankings of ST03_NUMBERS: most delayed
// (ascending last output, never-drawn first) and most frequent (descending
// count), equal keys ordered by number ascending. 0 = not in the ranking.
struct RankPositions {
  qint64 ritardo = 0;
  qint64 frequenza = 0;
};
// The positions of the given numbers as ST03_NUMBERS stands now, one query.
// nullopt when the query fails.
std::optional<std::array<RankPositions, 6>> LookupRankPositions(const std::array<qint64, 6>& numbers,
                                                                DbRef ref = {});

// One row of the delay history.
struct DelayRow {
  qint64 number = 0;
  qint64 ritardo = 0;
  bool operator==(const DelayRow&) const = default;
};
// The delays that a new draw (anno, concorso) completes, one for each of its
// numbers, in ascending order of number: the count of stored draws since the
// number's previous output, or of every earlier draw when it never came out
// before. Read from ST03_NUMBERS before the draw is counted there, with one
// indexed count of the stored draws in between. nullopt when the query fails.
std::optional<QVector<DelayRow>> CompletedDelays(qint64 anno, qint64 concorso, const std::array<qint64, 6>& numbers,
                                                 DbRef ref = {});

// The delay history is complete when it holds one row for each of the six
// numbers of every stored draw. Archives written before a number's first
// output was counted lack one row per number ever drawn. nullopt when the
// count fails: the log says why, or `error` when given.
std::optional<bool> DelayHistoryComplete(DbRef ref = {}, QString* error = nullptr);
// Writes the delay history anew from the stored draws, as storing them one by
// one writes it: draw after draw, each draw's numbers in ascending order, a
// first output's delay being the count of the draws before it. One
// transaction: false, with the archive unchanged, when it fails.
bool RebuildDelayHistory(DbRef ref = {});

// The draws already in the archive, to tell a page that shows another draw's
// values in place of the draw looked for, whatever its markup: no two real
// draws share their six numbers with the Jolly (not even their six numbers:
// none of the 4281 draws of the history does), nor the winners of every prize
// category, nor their summary (jackpot, total winners and total won
// together). Read from the archive once (one query), then told of each draw
// stored after (and of each draw whose prizes are written again), so that a
// catch-up looks every page up in constant time however many draws the
// archive holds. A catch-up keeps one more of them for the pages it has read,
// stored or not: what each page gives its own draw.
class KnownDraws {
 public:
  struct Draw {
    qint64 anno = 0;
    qint64 concorso = 0;
  };
  // Reads every stored draw with its winners and summary; false when the
  // query fails (the handle tells why), and nothing is known then.
  bool Read(DbRef ref = {});
  bool IsRead() const { return read_; }
  // The draw, other than the draw of `v` itself, whose six numbers and
  // Jolly are those of `v`, and its SuperStar too where both have one.
  std::optional<Draw> SameNumbers(const DrawValues& v) const;
  // The draw, other than the draw of `v` itself, whose winners of every
  // category the page gives equal those of `v`; none when `v` has no winner
  // in any category (a page whose prizes are not out yet).
  std::optional<Draw> SameWinners(const DrawValues& v) const;
  // The draw, other than the draw of `v` itself, whose jackpot, total winners
  // and total won are all those of `v`; none when the three are 0.
  std::optional<Draw> SameSummary(const DrawValues& v) const;
  // One more draw.
  void Add(const DrawValues& v);
  // The draw of `v` known by the values of `v` alone, whatever was known of
  // it before (its prizes written again).
  void Replace(const DrawValues& v);

 private:
  struct Entry {
    Draw draw;
    qint64 superstar = 0;
  };
  // Where a draw stands in the three indexes.
  struct Keys {
    quint64 numbers = 0;
    QByteArray winners, summary;
  };
  void Remove(qint64 anno, qint64 concorso);
  QHash<quint64, QVector<Entry>> byNumbers_;
  QHash<QByteArray, QVector<Entry>> byWinners_;
  QHash<QByteArray, QVector<Entry>> bySummary_;
  QHash<quint64, Keys> keysOf_;  // by (year, number)
  bool read_ = false;
};

// "63/2026": a draw as the rows of the log name it.
QString DrawName(qint64 concorso, qint64 anno);
// A draw's six numbers, Jolly and SuperStar as the player reads them: "3 15
// 16 44 45 90, Jolly 11, SuperStar 4" (no SuperStar where it has none).
QString NumbersSaid(const DrawValues& v);
// The same beside another value of the same draw: ", senza SuperStar" added
// when `v` has none and `other` has one, so that a row that sets the two
// side by side shows every difference NumeriDiversi sees.
QString NumbersSaid(const DrawValues& v, const DrawValues& other);

// The values of a draw by which no two real draws are alike: its six numbers
// with the Jolly, its winners of every category, its summary (jackpot, total
// winners and total won together). A value two real draws can share (a
// jackpot, a prize pool) tells no draw from another.
enum class Genere { Numeri, Vincitori, Riepilogo };
// A draw whose values of one kind are those a page gives.
struct StessiValori {
  Genere genere = Genere::Numeri;
  KnownDraws::Draw draw;
};
// The draw of `draws`, other than the draw of `v` itself, whose numbers,
// winners or summary (looked at in this order; the numbers only with
// `numeri`) are those of `v`.
std::optional<StessiValori> StessiValoriDi(const KnownDraws& draws, const DrawValues& v, bool numeri = true);
// The values of a kind in a player's words: "i numeri", "i vincitori", "il
// riepilogo (jackpot, vincitori e totale vinto)".
QString ValoriDi(Genere genere);
// The same values of a kind, as a refusal names them: "gli stessi numeri",
// "lo stesso riepilogo (jackpot, vincitori e totale vinto)".
QString GliStessi(Genere genere);
// Whether the values of that kind `v` gives differ from those of `w`.
bool ValoriDiversi(Genere genere, const DrawValues& v, const DrawValues& w);
// Whether two values of one draw differ in its numbers: the six, the Jolly
// or the SuperStar (a SuperStar of 0, none, differs from any other). The one
// test of "other numbers" wherever a draw is compared with itself: two
// readings of its page, its page and the archive, the archive and the
// reference copy.
bool NumeriDiversi(const DrawValues& a, const DrawValues& b);
// Whether two readings of a draw's page give the same draw with every value
// alike: date, numbers, Jolly, SuperStar, prize pool, jackpot, the winners
// and prize of every category, the totals and the video reference (amounts
// to the cent, as the archive keeps them): the same draw, and Cambi says
// nothing.
bool TuttiUguali(const DrawValues& a, const DrawValues& b);
// Every value of a draw that `nuovi` gives otherwise than `vecchi`, each as
// a clause that says it from what to what, `dove` naming where the old value
// stands: "i numeri 3 15 16 44 45 90, Jolly 11, SuperStar 4 (in archivio:
// ...)", "la data 09/10/2026 (in archivio: ...)", "il montepremi € 1.234,00
// (in archivio: € 0,00)", "i vincitori dei 5 punti 3 (in archivio: 2)",
// "la quota del 5+1 € 56.789,12 (in archivio: ...)", in that order; without
// the prize pool when `montepremi` is false. Empty when they agree in
// everything TuttiUguali compares: the one comparison of a draw with another
// reading of itself, so that a row says every value a write changes.
QStringList Cambi(const DrawValues& nuovi, const DrawValues& vecchi, const QString& dove, bool montepremi = true);
// Clauses joined as a row says them: "a, b e c".
QString Elenco(QStringList parti);
// The same with the first `quanti` clauses alone, and how many more: "a, b,
// c e altri 5 valori".
QString ElencoBreve(const QStringList& parti, int quanti);
// An amount in euros as a row says it: "€ 1.234.567,89".
QString ImportoDetto(double euro);
// A count as a row says it: "1.606".
QString ConteggioDetto(qint64 n);

enum class Outcome {
  Stored,         // every row written and committed
  AlreadyStored,  // the draw is in the archive: nothing changed
  Refused,        // unreadable values, or a draw that does not come after the newest stored one
                  // (by year and number, and by date): nothing changed
  Failed,         // a database error: rolled back, nothing changed
  Accepted,       // CheckDraw, CheckPrizes: every check passed, nothing written
};

struct Options {
  Amounts amounts = Amounts::AsPublished;
  // The latest day a draw may be dated (a draw of the future is a page's
  // error); nullopt: no limit (the history file, whose dates do not depend on
  // the clock of the machine that builds from it).
  std::optional<QDate> oggi = QDate::currentDate();
  // Year and draw number written to the synchronisation row; 0 = the draw's own.
  qint64 syncAnno = 0;
  qint64 syncConcorso = 0;
  // The draws already stored, read on first use and told of the draw once it
  // is stored (a catch-up or a build keeps one for all its draws); none: they
  // are read for this draw alone.
  KnownDraws* known = nullptr;
  // The values the other pages of the same catch-up give their own draws
  // (the page read ahead included): a draw that shows those of another page
  // is refused, and the refusal names that page's draw. None: not looked at.
  const KnownDraws* pages = nullptr;
  // The draw this one comes right after, when the draws of a catch-up are
  // checked before any of them is stored: its order (by year and number, and
  // by date) is checked against it rather than against the newest stored
  // draw. None: against the newest stored draw.
  struct Precedente {
    qint64 anno = 0;
    qint64 concorso = 0;
    QDate data;
  };
  std::optional<Precedente> dopo;
  // The draw's page does not show it whole (PaginaCompleta): the draw is
  // remembered, in its transaction, as one whose page is read again
  // (SegnaIncompleta) until a page shows it whole.
  bool incompleta = false;
  // The draw is one the archive holds, stored again as it is (a rebuild):
  // the values no draw of its time can have (ValoriImpossibili) are kept and
  // listed here rather than refused, and so are a year or date out of order
  // and values another stored draw has (an earlier build may have stored
  // them so); only its place after the draw before it (by year and number)
  // is checked. None: a draw read from a page or a file.
  QStringList* impossibili = nullptr;
};

struct Result {
  Outcome outcome = Outcome::Failed;
  // The lines for the download window's log list, in order.
  QStringList log;
  // The Italian message when the draw was not stored; empty otherwise.
  QString message;
  // The draw's values as read and checked (set for Stored, Accepted and AlreadyStored).
  DrawValues values;
  mDB::StatisticheEstrazione stats;  // with the ranking positions
  QVector<DelayRow> delays;
  // Refused because another page of the same catch-up gives these values to
  // another draw: the two pages contradict each other.
  bool contradicted = false;
  // Refused because the page shows the values of a stored draw, or (a page
  // of prizes) because it shows its own draw with other numbers than the
  // archive holds: that draw and which of its values, and whether an earlier
  // update stored them (the reference copy beside the archive lacks the draw,
  // or holds other values of that kind): such a draw may be the one stored
  // wrong.
  struct InArchivio {
    StessiValori stessi;
    bool daAggiornamento = false;
  };
  std::optional<InArchivio> archivio;
  // CheckPrizes and UpdatePrizes, once every check passed: whether the write
  // changes any value stored (prize pool, jackpot, the winners and prize of
  // a category, the totals, the video reference); false when the page gives
  // what the archive holds.
  bool cambia = true;
  // ... what the page shows empty and the archive has (ValoriNonMostrati):
  // it is kept, with the totals when categories are among it.
  NonMostrati tenute;
  bool stored() const { return outcome == Outcome::Stored; }
};

// Stores one draw (see the file comment) on the archive handle mDB::DB or on
// the handle given. Its totals count its categories as stored (ContaTotali),
// but for a draw the archive holds, stored again as it is. The log lines are also written to the debug log. Inside a
// transaction of the caller the draw becomes a savepoint of it.
// Besides the checks of ReadDetail, the draw must come after the newest
// stored draw by (year, number) and by date, must not be dated after
// options.oggi, and its year may be at most the
// year after the newest stored draw's (the current year + 1 in an empty archive).
// Nor may its six numbers with the Jolly, its winners of every category or
// its summary be those of a stored draw (KnownDraws): the page showed another
// draw's values, and the refusal names that draw. Nor, last, those another
// page of the same catch-up gives its own draw (options.pages): the refusal
// names that draw too, and the result says the pages contradict each other.
Result StoreDraw(const DetailDictionary& detail, const Options& options = {}, DbRef ref = {});

// Every check of StoreDraw, in its order, without writing anything nor the
// start and end lines: Accepted when the draw would be stored (the values in
// Result::values), AlreadyStored, Refused or Failed as StoreDraw says them.
Result CheckDraw(const DetailDictionary& detail, const Options& options = {}, DbRef ref = {});

// Rewrites the prize data of the stored draw (anno, concorso) from the detail
// dictionary of its page: the prize row (ES02) and the totals of the
// information row (ES03), together, with the amounts of a draw dated before
// App::DataFineLire converted from lire as StoreDraw converts them. The
// dictionary must pass ReadDetail and name that draw's date. Nothing else of
// the archive is touched. Outcome Stored when rewritten; Refused (nothing
// changed) when the values are bad, when the draw is not stored, when the
// page's six numbers, Jolly and SuperStar are not the stored ones (the
// prizes are another draw's), when its winners of every category or its
// summary are those of another stored draw, when the page shows no prizes
// yet (PremiNonPubblicati: a page without its prizes never wipes the stored
// ones, whatever its jackpot and prize pool show; SenzaPremi says so), or,
// last, when its numbers, winners or summary are those another page of the same
// catch-up (`pages`) gives its own draw (Result::contradicted); Failed on a
// database error (rolled back). Log lines "Aggiorno ultima estrazione - INI..."
// and, when rewritten, "Aggiorno ultima estrazione - END.". `known`, when
// given, is the catch-up's KnownDraws (read on first use), which then knows
// the draw by its new winners and summary. A category the page shows with
// nobody winning where the archive has winners, unless the page is complete
// (`completa`, PaginaCompleta: there nobody won it), and a prize pool or a
// jackpot it shows as 0 where the archive has one, are not out yet on the
// page: they are written as stored (Result::tenute), the page's other values
// as it shows them, and the totals count the categories so written
// (ContaTotali). A complete page also ends the draw's wait for one
// (TogliIncompleta), in the same transaction.
Result UpdatePrizes(const DetailDictionary& detail, qint64 anno, qint64 concorso, DbRef ref = {},
                    KnownDraws* known = nullptr, const KnownDraws* pages = nullptr, bool completa = false);

// Every check of UpdatePrizes, in its order, without writing anything nor the
// start and end lines: Accepted when the prizes would be written (the page's
// values, named as the stored draw, in Result::values), else Refused or
// Failed as UpdatePrizes says them.
Result CheckPrizes(const DetailDictionary& detail, qint64 anno, qint64 concorso, DbRef ref = {},
                   KnownDraws* known = nullptr, const KnownDraws* pages = nullptr, bool completa = false);

// The draws stored from a page that did not show them whole
// (PaginaCompleta), whose pages are read again until one does: a table of
// their own (UP03_INCOMPLETE: year and number), made with the first of them
// and gone with the last. Inside a transaction of the caller, or each on its
// own; false on a database error (the handle says which).
bool SegnaIncompleta(qint64 anno, qint64 concorso, DbRef ref = {});
bool TogliIncompleta(qint64 anno, qint64 concorso, DbRef ref = {});
// The draws so remembered (year, number); none on a database error.
std::optional<QSet<std::pair<qint64, qint64>>> Incomplete(DbRef ref = {});

}  // namespace mDrawStoring
