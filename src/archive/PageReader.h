#pragma once
// Reading the results site's pages: the detail page of one draw into its
// detail dictionary, the cleaning of an amount, what a detail page says of
// itself (its draw number and date), and the search of a year page for a
// draw's detail page. Pure text work: no window, database or network.
//
// The reader is three rooms besides this one: the elements of a page and its
// text as a browser shows it (PageElements), the words and statements a page
// says of its draws (PageStatements), and the choice of where the draw is read
// and whether the page leaves it in doubt (PageChoice).
//
// Text searches compare letters without regard to case; positions count from
// 1. The page is read through views of the one text received (no cut copies
// what follows it), its markers found in one pass each and its elements
// scanned once, so a page of some megabytes reads in tens of milliseconds,
// and every walk, cut, decoding and search costs what the page's size costs,
// whatever its shape.
// What a browser does not show as text (comments, scripts, styles,
// templates) is never read.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "DrawStoring.h"

namespace mPageReader {

// A reading can be stopped from another thread. While a FermoLettura lives
// on a thread, the reader counts the work it does on that thread (characters
// passed by its walks, scans, searches, decodings and cuts, turns of its
// walks over the elements and the words) and looks at the flag every few
// thousand of it, inside every one of those; once the flag is set, each ends
// at its next count: what the reading then returns is of no use, and the
// caller drops it (LetturaFermata() tells it).
class FermoLettura {
 public:
  explicit FermoLettura(const std::atomic<bool>& fermo);
  ~FermoLettura();
  FermoLettura(const FermoLettura&) = delete;
  FermoLettura& operator=(const FermoLettura&) = delete;
};
// Whether the reading under way on this thread has been stopped.
bool LetturaFermata();

// The detail dictionary of one detail page (its 40 keys always present, see
// mDrawStoring::DetailDictionary). The page is read by its fixed markers, in
// the fixed order: six `class="ball"`, then `class="jolly"` and
// `class="superstar"`, "total-winners" / "elem2", the two "jackpot-amount" /
// "elem2" blocks (jackpot, then total won), "Montepremi totale" / "righty",
// and the prize rows "<n> punti" (the second "5 punti" for category 5),
// "5 punti + Jolly" and "<n> punti + SuperStar", whose first cell is the
// prize per winner and the second the number of winners. Labels and words are
// read as a browser shows them: a run of blanks ("&nbsp;" included) is one
// blank. Amounts and counts go through PulisciImporto; the drawn numbers are
// kept as cut. "data" and "anno" come from the slug (dd-mm-yyyy), "concorso"
// is iConcorso.
// A marker that is missing makes the cuts go on from the start of the text
// (or give an empty value) as the page's order allows; every marker not found
// is listed in *mancanti (empty for a complete page), and the keys whose cut
// lacked one of them in *chiaviMancanti, in the reader's order.
// `parte` (what ScegliNumeri chose) is where the draw is read: its numbers
// from its group's first ball on, everything else inside its own part of the
// page at the markers the choice settled on, and nothing inside the boxes of
// other draws there; without one, the whole page.
struct ParteEstrazione;
mDrawStoring::DetailDictionary LeggiPaginaDettaglio(const QString& sPagina, const QString& sDettaglio,
                                                    qint64 iConcorso, QStringList* mancanti = nullptr,
                                                    QStringList* chiaviMancanti = nullptr,
                                                    const ParteEstrazione* parte = nullptr);

// Of the keys whose value a reading lacks (chiaviMancanti), those whose
// marker or label the page shows all the same, in some other form or in a
// place the draw is not read from: their value could not be read, rather than
// being missing. In the order given.
// (`identita`, when given, is the page's as LeggiIdentitaPagina read it.)
struct IdentitaPagina;
QStringList ChiaviIlleggibili(const QString& pagina, const QStringList& chiaviMancanti,
                              const IdentitaPagina* identita = nullptr);

// An amount or count of a page as a plain decimal text: the HTML character
// references decoded ("&euro;", "&#8364;", "&#x20AC;", "&nbsp;", ...), every
// "€" removed, every "." removed, "," turned into ".", blanks at the ends
// dropped: "&#8364;&nbsp;1.234.567,89" -> "1234567.89". A text that is not an
// amount stays recognisably not a number ("<b>12</b>", "1e308").
QString PulisciImporto(const QString& testo);

// What a detail page says of the draw whose numbers it shows, besides what
// the reading rules read: nothing of it is promised, so every part may be
// missing, and real pages speak of other draws all the time (a ticker or a
// box of the newest draws, a link to the previous one, a banner for the next,
// a year selector, a site header, another game of a portal). Each statement
// is kept whole as the page wrote it. A heading or title that names another
// game ("Lotto concorso n. 47") and not the SuperEnalotto, or that speaks of
// the next or the previous draw ("Prossimo concorso n. 161", "Estrazione
// precedente ..."), says nothing of the numbers shown. A statement names a
// draw number ("Concorso n. 63/26", "n. 162 del 2026", "Estrazione n. 162",
// "63/2026" or a number alone in a "concorso" element), a year, a day
// (dd/mm/yyyy or "sabato 9 ottobre 2026", "1° maggio 2026", and without the
// year "giovedì 8 ottobre", "8 ottobre", "giovedì 8"), or nothing.
struct Dichiarazione {
  enum class Fonte { Titolo, Intestazione, Concorso, Attributi, Didascalia };
  Fonte fonte = Fonte::Titolo;
  QString testo;                  // as the page wrote it (tags taken away, blanks made single)
  std::optional<qint64> concorso;  // the draw number
  std::optional<int> anno;         // a year written with four digits
  std::optional<int> anno2;        // a year given by its last two digits
  std::optional<QDate> giorno;     // the day
  // A day written without its year: its day of the month, and the month and
  // the day of the week (1: Monday) when it gives them (0: not given).
  struct SenzaAnno {
    int giorno = 0;
    int mese = 0;
    int settimana = 0;
  };
  std::optional<SenzaAnno> giornoSenzaAnno;
  // The element it is said of the numbers in: the element around them where
  // it stands (the carrier, for attributes); -1: the page.
  int elemento = -1;
  // How many of number, year and day it names.
  int Parti() const {
    return int(concorso.has_value()) + int(anno || anno2) + int(giorno.has_value() || giornoSenzaAnno.has_value());
  }
};

}  // namespace mPageReader

// (Lists of statements grow by moving their memory.)
Q_DECLARE_TYPEINFO(mPageReader::Dichiarazione, Q_RELOCATABLE_TYPE);

namespace mPageReader {

// One group of the reading rules' number markers: six `class="ball"` (and
// any further ball of the same box before its Jolly), then the
// `class="jolly"` and `class="superstar"` that follow them before the next
// group. A page shows one group for each draw it shows with its numbers:
// its own, and maybe a ticker of the newest draw or a box of latest results.
struct GruppoNumeri {
  qsizetype inizio = 0;  // its first ball marker (0-based)
  qsizetype fine = -1;   // where the next group's first ball marker stands; -1: the end of the page
  // Its nearest statements, heard by the rules of RegoleDellAscolto(): the
  // heading and the "concorso" element of the nearest element around the
  // numbers where someone speaks, and the data attributes of the nearest
  // element that carries them. Empty when nothing near says which draw it is.
  QVector<Dichiarazione> dichiarazioni;
};

// The elements of a page and where the markers of the reading rules stand in
// it, kept for ScegliNumeri.
struct StrutturaPagina;

struct IdentitaPagina {
  std::optional<Dichiarazione> titolo;  // the page's <title>, when it names something
  QVector<GruppoNumeri> gruppi;         // in page order
  std::shared_ptr<const StrutturaPagina> struttura;
  // The rules of RegoleDellAscolto() and of RegoleDelleDidascalie() that
  // kept something of this page from being heard, or from heading a box.
  QStringList ascolto;
  QStringList didascalie;
};
IdentitaPagina LeggiIdentitaPagina(const QString& pagina);

// The values the choice settles where to read, in the reader's order: the
// total winners, the jackpot, the total won, the prize pool, the rows "2
// punti" to "6 punti", "5 punti + Jolly", "0 punti + SuperStar" to "5 punti +
// SuperStar".
inline constexpr int kLetture = 16;

// Where a page shows one draw: its numbers, read from `numeriInizio` up to
// `numeriFine` (its group's stretch), and its own part of the page, from
// `inizio` to `fine` (-1: the end of the page), where its summary and prizes
// are read, each value at the marker `letture` gives (its position in the
// page; -1: the part has none) and inside the block that marker opens, up to
// `blocchi` (the block's end: a value is never cut from the next block); the
// boxes of other draws inside that part, and what a browser does not show
// (`escluse`, sorted ranges of the page that do not overlap), are never read.
struct ParteEstrazione {
  qsizetype numeriInizio = 0;
  qsizetype numeriFine = -1;
  qsizetype inizio = 0;
  qsizetype fine = -1;
  QVector<std::pair<qsizetype, qsizetype>> escluse;
  QVector<qsizetype> letture;  // empty, or kLetture positions
  QVector<qsizetype> blocchi;  // with letture: where each value's block ends
  bool nascoste = false;       // `escluse` holds what a browser does not show
  // The page's elements and markers as the choice read them (none: not read).
  std::shared_ptr<const StrutturaPagina> struttura;
};

// Which draw of the page is the draw looked for (its number, the year and
// the day of its slug), and where it stands.
struct SceltaNumeri {
  enum class Esito {
    Letta,            // `parte` is where it is read (`gruppo` -1: the page has no group, it is read whole)
    AltraEstrazione,  // the page is about another draw: `dichiarazione` shows it
    NumeriDiversi,    // another group says it is the draw looked for, with other numbers than the page's own
    Indistinte,       // two groups with prizes of their own and other numbers, and nothing says which is the draw
    Dubbio,           // two values of one kind differ in the draw's part, and nothing says which is the draw's
    NumeriAltrui,     // every group of numbers stands in a box of another draw (`dichiarazione`: its caption, quoted)
  };
  Esito esito = Esito::Letta;
  int gruppo = -1;
  ParteEstrazione parte;
  // What shows it, in words: `il titolo della pagina dice "Estrazione n. 162
  // del 09/10/2026"` or `i dati della pagina indicano il concorso 62 del
  // 2026` (AltraEstrazione); what the other group says, `dice "Ultima
  // estrazione: concorso n. 63 del 12/05/2026"` or `indica il concorso 63
  // del 2026` (NumeriDiversi); the values in doubt, `la pagina mostra due
  // riepiloghi diversi e nulla dice quale è dell'estrazione 63/2026`
  // (Dubbio). Headings, titles and texts are quoted as written, attributes
  // said in words.
  QString dichiarazione;
  // The rule of the choice that decided (one of RegoleDellaScelta()), the
  // rules that left boxes out of the draw's part or told its values (of
  // RegoleDeiRiquadri()), and the rules of the captions that kept a box in
  // (of RegoleDelleDidascalie()).
  QString regola;
  QStringList riquadri;
  QStringList didascalie;
};
// Every group has its own part: the innermost element around its numbers
// that holds every summary and prize marker the reading rules read, each as
// many times as they read it, or the whole page when none does, leaving out
// the boxes of other draws, each by one of RegoleDeiRiquadri(): an element
// that holds another group's numbers; one whose heading, caption, "concorso"
// element or data attributes name another draw; one headed by a short
// caption about the next, the previous or the latest draw (the latest but on
// the page of the site's newest draw, `ultimaDelSito`, where such a box is
// the draw's own), wherever it stands and whatever the draw's part holds,
// unless something in the box names the draw looked for or the box is the
// page's whole result: its group is never read either. Statements said
// around several results (numbers with a summary or prizes) name the draw
// only for the result standing right where they are said. A value is cut
// only from the block its marker opens (the element whose start tag holds
// the marker; for a label, the nearest element around it that holds more
// than the label): a block without its value gives none.
// The group read is then decided by the first of RegoleDellaScelta() that
// gives a verdict. In the part of the group read, every value of each kind
// (the group of numbers, the summary, the prize pool, each prize row) is
// gathered: values that are all equal are read; where they differ, only
// those of a box that names the draw looked for (or the numbers whose own
// statements name it, where the others' do not) are read, and when nothing
// tells which is the draw's the page is refused (Dubbio). Nearness never
// decides between two different values.
SceltaNumeri ScegliNumeri(const QString& pagina, const IdentitaPagina& identita, qint64 concorso,
                          const QDate& giorno, bool ultimaDelSito = false);

// The names of the rules of the choice, in the order they are tried; of the
// rules that leave boxes out of a draw's part; of the rules that decide which
// statements a group hears; and of the rules that decide which words head a
// box.
const QStringList& RegoleDellaScelta();
const QStringList& RegoleDeiRiquadri();
const QStringList& RegoleDellAscolto();
const QStringList& RegoleDelleDidascalie();

// What the search of a year page found.
struct PaginaAnno {
  enum class EsitoRicerca {
    Trovata,     // the draw is on the page: slug holds its detail page name
    NonTrovata,  // the draw is not on the page
    Malformata,  // the draw is on the page but its link cannot be read
  };
  EsitoRicerca esito = EsitoRicerca::NonTrovata;
  QString slug;
};

// The search key of a draw on a year page: ">" number "/" the year's last
// two digits "<" (draw 13 of 2024: ">13/24<").
QString ChiaveConcorso(qint64 concorso, qint64 anno);

// Searches the year page for the key of the draw; when found, the slug is
// the text after the first `href="/estrazioni/` that follows the key, up to
// the next double quote.
PaginaAnno CercaEstrazione(const QString& pagina, qint64 concorso, qint64 anno);

// What a year page links, by the rule of CercaEstrazione applied to every
// key of the year on it: the draws linked to the detail page `slug`, and the
// detail pages the draw `concorso` is linked to (in page order, repeats
// included).
struct CollegamentiAnno {
  QVector<qint64> concorsiDelloSlug;
  QStringList slugDelConcorso;
};
CollegamentiAnno Collegamenti(const QString& pagina, qint64 concorso, qint64 anno, const QString& slug);

// The newest draw a year page lists: the highest draw number of the year
// among its keys, with the detail page it is linked to by the rule of
// CercaEstrazione; none when the page lists no draw of the year with a link.
struct UltimaElencata {
  qint64 concorso = 0;
  QString slug;
};
std::optional<UltimaElencata> UltimaDellAnno(const QString& pagina, qint64 anno);

// True when the page holds at least one link to a detail page
// (`href="/estrazioni/` followed by a day written dd-mm-yyyy).
bool HaLinkEstrazioni(const QString& pagina);
// True when the page lists at least one draw in the form the search reads,
// ">" number "/" two digits "<", of any year.
bool HaChiaviEstrazioni(const QString& pagina);

// The date of a slug written dd-mm-yyyy (two, two and four digits), or
// nullopt when the slug has another form or names no real day.
std::optional<QDate> DataDaSlug(const QString& slug);

}  // namespace mPageReader
