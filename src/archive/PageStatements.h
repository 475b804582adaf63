#pragma once
// The words and statements of a detail page: the words that mean something
// to the reader, read by one matcher; what a heading, a caption, a "concorso"
// element, a title or data attributes say of a draw; which of them each group
// of numbers hears; and which short captions head a box. For the page
// reader's own use.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVector>

#include <optional>
#include <utility>

#include "PageElements.h"
#include "PageReader.h"

namespace mPageReader {

namespace pagina {

// ---- The words ----------------------------------------------------------------------------------
//
// Every word that means something to the reader, besides the markers of the
// reading rules and the labels of the prize rows, in one table with what it
// means (kParole in PageStatements.cpp), and one matcher that reads them
// wherever they are looked for: letters compare without regard to case; a
// blank in a word stands for any blanks, none included ("10eLotto",
// "MillionDay"); an apostrophe is either apostrophe; a word stands whole (no
// letter or digit right before or after it).
enum class Senso : quint8 {
  // The draw after or before the one a page is about. A short caption with
  // one of these words heads a box of another draw ("Prossima estrazione",
  // "Prossimo concorso n. 163", "Estrazione precedente", "Concorso precedente
  // n. 61 del 07/05/2026"), whose blocks are not read; and a heading, a title
  // or a "concorso" element with one of them says nothing of the numbers
  // around it (no draw of those has its numbers there).
  AltraEstrazione,
  // The latest draw ("Ultimo concorso", "Quote dell'ultimo concorso"): a
  // short caption with one of these words and no draw number or day heads a
  // box of the site's newest draw, which is not the draw looked for but on
  // the page of the newest draw, where it holds the draw's own values.
  Ultima,
  // Another game of a portal ("Lotto concorso n. 47 del ..."): a heading or a
  // title that names one, and not the SuperEnalotto, says nothing of the
  // numbers shown.
  AltroGioco,
  // The game itself: a text that names it is about it, whatever other game it names.
  Gioco,
  // Before a draw's number: "concorso 63", "Concorso n. 63/26", "concorso
  // numero 162".
  Concorso,
  // Before a draw's number only with "n.", "nr." or "numero" after it
  // ("Estrazione n. 162", "Estrazione SuperEnalotto numero 162"): "Estrazione
  // del 12/05/2026" names a day.
  Estrazione,
  // "numero" and its short forms, before a draw's number.
  Numero,
  // Before the year after a draw's number: "n. 162 del 2026", "dell'anno 2026".
  Anno,
  // The months of a day written the Italian way: "sabato 9 maggio 2026", "9 maggio".
  Mese,
  // The days of the week, before the day of the month: "giovedì 8 ottobre", "giovedì 8".
  Settimana,
};

// A word of one sense found in a text: where it starts and ends, and its
// value (the month, 1 to 12, or the day of the week, 1: Monday; 0 for the
// other senses).
struct Parola {
  qsizetype inizio = -1;
  qsizetype fine = -1;
  int valore = 0;
  Senso senso = Senso::Gioco;
  bool Trovata() const { return inizio >= 0; }
};

// The word of `senso` that stands whole at `at`, or none.
Parola ParolaAlla(QStringView text, qsizetype at, Senso senso);
// The first word of `senso` that stands whole at or after `from`, or none.
Parola CercaParola(QStringView text, Senso senso, qsizetype from = 0);
// Every word of the senses that stands whole in the text (written by Folded),
// in text order; with `testo`, outside the tags of a page (words in a tag are
// no text).
QVector<Parola> TutteLeParole(QStringView folded, std::initializer_list<Senso> sensi, bool testo = false);
// The words of one sense, in the table's order.
QStringList Parole(Senso senso);

// ---- Statements ---------------------------------------------------------------------------------

// The statement of a text: its number, year and day; nothing for a text
// about another game or about the draw before or after. `bare` also takes
// "63/26" and a number alone, as an element of class "concorso" writes them.
Dichiarazione Statement(Dichiarazione::Fonte fonte, const QString& text, bool bare);
// A text about the draw before or after the one shown ("Prossimo concorso n.
// 161", "Estrazione precedente: ..."): no draw of those has its numbers there.
bool AboutAnotherDraw(const QString& text);

// Whether a statement names something other than the draw looked for.
bool Contradicts(const Dichiarazione& d, qint64 concorso, const QDate& giorno);
// What a statement says, for the log: `il titolo della pagina dice "..."`.
QString Said(const Dichiarazione& d);
// What a box says, after "un riquadro": `dice "..."`, `indica il concorso 63 del 2026`.
QString SaysOfItself(const Dichiarazione& d);
// Of the statements, the one that contradicts the draw and names most (of
// those, the heading before the "concorso" element before the attributes),
// or none.
const Dichiarazione* Contradiction(const QVector<Dichiarazione>& said, qint64 concorso, const QDate& giorno);

// ---- The rules of hearing and of captions --------------------------------------------------------
//
// Which statements a group of numbers hears (its nearest statements), and
// which short texts head a box, are each decided by named rules, so that the
// reader's table of shapes holds a page for each.
enum Ascolto : quint16 {
  // Walking out from the numbers, level by level (the innermost element
  // around them, then each element that encloses it, the page last), the
  // statements of the first level where someone speaks: those further out
  // are not heard. A ticker's numbers in a box of their own do not hear the
  // article's heading after it.
  kLivelloPiuVicino = 1,
  // A speaker inside a box of its own (a table, a list, an aside, a
  // navigation bar, a form, a footer) on the way to the level is not heard.
  // A table of the newest draws before the draw.
  kRiquadroProprio = 2,
  // A speaker inside the box of another group's numbers is not heard. The
  // previous draw's whole article before the draw's own.
  kAltriNumeri = 4,
  // The heading of a box of numbers or prizes that do not hold these numbers
  // is not heard. A box of another draw's prizes headed by its number.
  kIntestazioneAltrui = 8,
  // A "concorso" element inside a block of the level speaks only beside the
  // heading that speaks: a box between the draw's heading and its numbers
  // speaks for itself.
  kConcorsoAccanto = 16,
  // Of the headings heard at a level, the one of the highest rank, then the
  // nearest: a site's <h1> over the draw's <h2>.
  kRangoPiuAlto = 32,
  // The data attributes of the nearest element around the numbers that
  // carries them: the numbers' block over the article's.
  kDatiPiuVicini = 64,
};

enum Didascalia : quint16 {
  // Words inside a link, a button, a navigation bar or a form are the page's
  // own navigation, never a caption: "« Estrazione precedente".
  kNavigazione = 1,
  // A caption heads what follows it: words after a box's first marker say
  // nothing of the box.
  kDopoIMarcatori = 2,
  // A caption is short (at most twelve words): a sentence of prose about the
  // next draw says nothing of the box it is in.
  kFrase = 4,
  // A box has one caption, its first.
  kPrimaDidascalia = 8,
  // Words a browser does not show (in a comment, a script, a style or a
  // template) are no caption.
  kNascoste = 16,
  // A box captioned about another draw that a heading, caption, "concorso"
  // element or data attributes say is the draw looked for is not left out.
  kNominaLaCercata = 32,
  // A captioned box is left out wherever it stands, unless it is the page's
  // whole result: the rest of the page shows no summary or prize, and holds
  // nothing at all or the box holds every marker the rules read (a heading
  // about the next draw first in the draw's own article, a banner over the
  // whole content beside a ticker of numbers alone).
  kRestoIncompleto = 64,
  // Boxes of numbers that would take every group of numbers away are not
  // believed: the page shows its draw somewhere.
  kTuttiIGruppi = 128,
  // On the page of the site's newest draw, a box captioned about the latest
  // draw is the draw's own: its values are gathered with the others of the
  // draw's part (none of them wins where they differ).
  kUltimaSullaSuaPagina = 256,
};

QStringList NomiAscolto(quint16 regole);

// A box of its own (an aside, a navigation bar, a footer, a table, a list, a
// form, a choice, a frame): what it holds is not said of what stands outside it.
bool IsBox(QStringView name);
QStringList NomiDidascalie(quint16 regole);

}  // namespace pagina

// What LeggiIdentitaPagina learned of the page's elements and markers, for
// the choice of the draw's group and part.
struct StrutturaPagina {
  QVector<pagina::Element> elements;
  pagina::Ranges hidden;  // what a browser does not show as text
  qsizetype size = 0;
  QVector<int> groupElement;  // the innermost element around each group's first ball, or -1
  pagina::Markers markers;
  QVector<qsizetype> anyMarker;  // those and the balls, in page order
  // A heading, caption, "concorso" element or carrier of data attributes that
  // names a draw, and the box it heads: the nearest element around it that
  // holds a marker (the carrier itself for the attributes); -1: none, only the
  // page.
  struct Testata {
    Dichiarazione detto;
    int box = -1;
  };
  QVector<Testata> testate;
  // A short caption with words about the next, the previous or the latest
  // draw, and the box it heads: the nearest element around it that holds a
  // marker, the caption standing before the box's markers (or being the
  // box's own text).
  struct Didascalia {
    enum class Di { ProssimaOPrecedente, Ultima };
    Di di = Di::ProssimaOPrecedente;
    int element = -1;
    int box = -1;
    QString testo;
  };
  QVector<Didascalia> didascalie;
  // Every heading, caption, "concorso" element and carrier of data
  // attributes that names a draw, wherever it stands, in page order: the
  // element that says it (the carrier, for attributes) and the box it heads,
  // as for `testate`. Where the page says which part of it is the draw's own.
  struct Detta {
    Dichiarazione detto;  // its words left out
    int element = -1;
    int box = -1;
  };
  QVector<Detta> dette;
  // For each element, and last for the page around them, the markers that
  // stand right in it (not inside an element of its own): how many of each
  // kind, and the first of them (kNowhere: none).
  QVector<pagina::Tally> direct;
  QVector<qsizetype> firstDirect;
  QVector<qsizetype> starts;  // each group's first ball, in page order

  qsizetype End(int e) const { return elements.at(e).end < 0 ? size : elements.at(e).end; }
  bool Holds(int e, qsizetype pos) const { return e >= 0 && elements.at(e).begin <= pos && pos < End(e); }
  bool HoldsMarker(int e) const { return pagina::CountIn(anyMarker, elements.at(e).begin, End(e)) > 0; }
};

}  // namespace mPageReader

// (A page may name a draw in a hundred thousand headings: the lists of them
// grow by moving their memory, not by copying each statement.)
Q_DECLARE_TYPEINFO(mPageReader::StrutturaPagina::Testata, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(mPageReader::StrutturaPagina::Detta, Q_RELOCATABLE_TYPE);
