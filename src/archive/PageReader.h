#pragma once
// Reading the results site's pages: the detail page of one draw into its
// detail dictionary, the cleaning of an amount, what a detail page says of
// itself (its draw number and date), and the search of a year page for a
// draw's detail page. Pure text work: no window, database or network.
//
// Text searches compare letters without regard to case; positions count from
// 1. The page is read through views of the one text received: no cut copies
// what follows it, so a page of some megabytes reads in a few milliseconds.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "DrawStoring.h"

namespace mPageReader {

// The detail dictionary of one detail page (its 40 keys always present, see
// mDrawStoring::DetailDictionary). The page is read by its fixed markers, in
// the fixed order: six `class="ball"`, then `class="jolly"` and
// `class="superstar"`, "total-winners" / "elem2", the two "jackpot-amount" /
// "elem2" blocks (jackpot, then total won), "Montepremi totale" / "righty",
// and the prize rows "<n> punti" (the second "5 punti" for category 5),
// "5 punti + Jolly" and "<n> punti + SuperStar", whose first cell is the
// prize per winner and the second the number of winners. Amounts and counts
// go through PulisciImporto; the drawn numbers are kept as cut. "data" and
// "anno" come from the slug (dd-mm-yyyy), "concorso" is iConcorso.
// A marker that is missing makes the cuts go on from the start of the text
// (or give an empty value) as the page's order allows; every marker not found
// is listed in *mancanti (empty for a complete page), and the keys whose cut
// lacked one of them in *chiaviMancanti, in the reader's order.
mDrawStoring::DetailDictionary LeggiPaginaDettaglio(const QString& sPagina, const QString& sDettaglio,
                                                    qint64 iConcorso, QStringList* mancanti = nullptr,
                                                    QStringList* chiaviMancanti = nullptr);

// An amount or count of a page as a plain decimal text: the HTML character
// references decoded ("&euro;", "&#8364;", "&#x20AC;", "&nbsp;", ...), every
// "€" removed, every "." removed, "," turned into ".", blanks at the ends
// dropped: "&#8364;&nbsp;1.234.567,89" -> "1234567.89". A text that is not an
// amount stays recognisably not a number ("<b>12</b>", "1e308").
QString PulisciImporto(const QString& testo);

// What a detail page says of the draw whose numbers it shows, besides what
// the reading rules read: nothing of it is promised, so every part may be
// missing. Real pages mention other draws all the time (a box of the latest
// draws, a link to the previous one, a banner for the next, a year selector,
// a site header, another game of a portal): only the page's own statements
// are read, each kept whole as the page wrote it:
// - its <title>;
// - the part that holds the numbers: the innermost <article>, <section> or
//   <main> around the first `class="ball"` marker; without one, the nearest
//   element around the numbers that holds, as a child of its own, a heading
//   before them (a heading inside a site header does not count);
// - the first heading (h1 to h3) of that part, and its elements of class
//   "concorso", except those inside a box of their own (a table, a list, an
//   aside, a navigation bar, a form or a footer that does not hold the
//   numbers); without an <article>, <section> or <main>, only headings and
//   "concorso" elements that are children of an element around the numbers;
// - the attributes data-concorso and data-anno of the elements around the
//   numbers, up to the part.
// A heading or title that names another game ("Lotto concorso n. 47") and
// not the SuperEnalotto says nothing of this draw. A statement names a draw
// number ("Concorso n. 63/26", "n. 162 del 2026", "Estrazione n. 162",
// "63/2026" or a number alone in a "concorso" element), a year, a day
// (dd/mm/yyyy or "sabato 9 ottobre 2026", "1° maggio 2026"), or nothing.
struct Dichiarazione {
  enum class Fonte { Titolo, Intestazione, Concorso, Attributi };
  Fonte fonte = Fonte::Titolo;
  QString testo;                  // as the page wrote it (tags taken away, blanks made single)
  std::optional<qint64> concorso;  // the draw number
  std::optional<int> anno;         // a year written with four digits
  std::optional<int> anno2;        // a year given by its last two digits
  std::optional<QDate> giorno;     // the day
  // How many of number, year and day it names.
  int Parti() const { return int(concorso.has_value()) + int(anno || anno2) + int(giorno.has_value()); }
};
struct IdentitaPagina {
  QVector<Dichiarazione> dichiarazioni;  // only those that name something, in page order of their kind
  bool Vuota() const { return dichiarazioni.isEmpty(); }
};
IdentitaPagina LeggiIdentitaPagina(const QString& pagina);

// A page is about another draw than the one looked for (its number, the year
// and the day of its slug) when every one of its own statements contradicts
// it: what one of them says, quoted whole, as `il titolo della pagina dice
// "Estrazione n. 162 del 09/10/2026"` (the statement that names most, the
// title first). nullopt when the page states nothing, or when at least one
// statement agrees.
std::optional<QString> Contraddizione(const IdentitaPagina& pagina, qint64 concorso, const QDate& giorno);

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
