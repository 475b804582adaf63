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
// is listed in *mancanti (empty for a complete page).
mDrawStoring::DetailDictionary LeggiPaginaDettaglio(const QString& sPagina, const QString& sDettaglio,
                                                    qint64 iConcorso, QStringList* mancanti = nullptr);

// An amount or count of a page as a plain decimal text: the HTML character
// references decoded ("&euro;", "&#8364;", "&#x20AC;", "&nbsp;", ...), every
// "€" removed, every "." removed, "," turned into ".", blanks at the ends
// dropped: "&#8364;&nbsp;1.234.567,89" -> "1234567.89". A text that is not an
// amount stays recognisably not a number ("<b>12</b>", "1e308").
QString PulisciImporto(const QString& testo);

// What a detail page says of itself, besides what the reading rules read:
// nothing of it is promised, so every part may be missing. Read only where a
// page speaks of its own draw, in forms the reader knows:
// - the element of class "concorso": "Concorso n. 63/26", "n. 162 del 2026",
//   "63/2026", "162", or a date as in the heading;
// - the first "<h1" heading: a day written dd/mm/yyyy or the Italian way
//   ("sabato 9 ottobre 2026", "1° maggio 2026"), "concorso n. 162 del 2026";
// - the attributes data-concorso="162" and data-anno="2026".
// A page may state a thing more than once; every statement is kept.
struct IdentitaPagina {
  QVector<qint64> concorsi;  // draw numbers
  QVector<int> anni;         // years written with four digits
  QVector<int> anni2;        // years given by their last two digits
  QVector<QDate> date;       // days
  bool Vuota() const { return concorsi.isEmpty() && anni.isEmpty() && anni2.isEmpty() && date.isEmpty(); }
};
IdentitaPagina LeggiIdentitaPagina(const QString& pagina);

// When what the page says of itself contradicts the draw looked for (its
// number, the year and the day of its slug): what the page says instead, as
// "dell'estrazione n.64/26 del 12/05/2026" (only the parts the page states);
// nullopt when nothing it states contradicts.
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

// True when the page holds at least one link to a detail page.
bool HaLinkEstrazioni(const QString& pagina);

// The date of a slug written dd-mm-yyyy (two, two and four digits), or
// nullopt when the slug has another form or names no real day.
std::optional<QDate> DataDaSlug(const QString& slug);

}  // namespace mPageReader
