#pragma once
// The elements of a detail page and its text as the reader sees it: a
// tolerant scan of the tags (which element holds which), what a browser does
// not show as text (comments, scripts, styles, templates), blanks as a
// browser shows them, the labels of the prize rows, where the markers of the
// reading rules stand, and the cuts the reading rules make. Pure text work,
// for the page reader's own use.
//
// Text searches compare letters without regard to case; positions count from
// 0 here (the reading rules' cuts, in Reader, count from 1 as they do).

#include <QString>
#include <QStringView>
#include <QVector>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "PageReader.h"

namespace mPageReader::pagina {

// The work of the reading under way on this thread, counted in what was
// actually done: characters looked at by a scan, a search, a decoding or a
// cut, and turns of a walk over the elements or the words. Every walk, scan
// and cut over the page adds its work here as it goes, and the reading is
// looked at (LetturaFermata) every few thousand of it, so a reading stopped
// ends within that much work whatever the page's shape. True once the
// reading has been stopped: from then on every walk ends at its next count.
bool Lavoro(qsizetype fatto);

// The work of one walk, counted as it goes and handed to Lavoro every 4,096
// of it (and what is left when the walk ends): whether the reading under way
// has been stopped, once it is, at every count after.
class Passi {
 public:
  Passi() = default;
  Passi(const Passi&) = delete;
  Passi& operator=(const Passi&) = delete;
  ~Passi() {
    if (fatto_ > 0) Lavoro(fatto_);
  }
  // `fatto` more characters or steps done (one turn of a walk by default).
  bool Fermata(qsizetype fatto = 1) {
    if (fermata_) return true;
    fatto_ += fatto;
    if (fatto_ < kOgni) return false;
    fermata_ = Lavoro(fatto_);
    fatto_ = 0;
    return fermata_;
  }

 private:
  static constexpr qsizetype kOgni = 4096;
  qsizetype fatto_ = 0;
  bool fermata_ = false;
};

// Stretches of the page, [first, second), sorted and not overlapping.
using Ranges = QVector<std::pair<qsizetype, qsizetype>>;

// The ranges sorted and merged where they touch or overlap.
Ranges Merged(Ranges r);
// Whether a position stands in one of the ranges.
bool In(const Ranges& r, qsizetype pos);

// A character in lower case, as the reader compares words and names (the
// letters of plain text without a table lookup).
inline QChar Lowered(QChar c) {
  const char16_t u = c.unicode();
  return u < 128 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toLower();
}

// The first occurrence of the marker in the text from `from` on, letters
// compared without regard to case, or -1: what QStringView::indexOf finds,
// faster for the markers of the reading rules (ASCII, mostly with a
// character that has no case).
qsizetype IndexOfNoCase(QStringView text, QStringView marker, qsizetype from = 0);
// Whether the marker (ASCII, lower case) stands at `at` in the text, letters
// compared as IndexOfNoCase compares them.
bool MarkerAt(QStringView text, qsizetype at, QStringView marker);

// ---- The elements ------------------------------------------------------------------------------

// What the scan knows of a tag's name: the elements with no content (void),
// those that close an open paragraph (blocks), those whose content is not
// markup (raw text: scripts, styles, templates, the title, text areas), and
// the kinds that close one of their kind left open.
enum TagFlag : quint8 { kVoid = 1, kBlock = 2, kRawText = 4 };
enum class TagKind : quint8 { Other, P, Li, Option, Dt, Dd, Td, Th, Tr, H };

struct Element {
  // Its name in lower case (a name the reader knows: a view of a text that
  // lives as long as the program, copied without counting references).
  QString name;
  qsizetype begin = 0;      // the "<" of its start tag
  qsizetype tagEnd = 0;     // right after the ">" of its start tag
  qsizetype end = -1;       // the "<" of the tag that closed it; -1: open to the end of the page
  int parent = -1;
  // How many elements hold it, itself included (1: one the page holds
  // right). A further element around it, for the walks out from an element
  // to end in a number of steps that grows with the log of its depth.
  int depth = 1;
  int jump = -1;
  quint8 flags = 0;
  TagKind kind = TagKind::Other;
};

}  // namespace mPageReader::pagina

Q_DECLARE_TYPEINFO(mPageReader::pagina::Element, Q_RELOCATABLE_TYPE);

namespace mPageReader::pagina {

// Asks for memory pages of 2 MB (where the system has them) under the room
// reserved at `data` for `bytes`, before anything is written there: the
// tables of a page of very many tags or headings are then filled with some
// hundred times fewer faults of memory, which would otherwise cost as much as
// the reading itself. Nothing where the room is smaller.
void EnGrandiPagine(void* data, size_t bytes);

// The elements of the page, in the order their start tags stand. Comments,
// doctype and processing instructions are skipped, and so is the content of
// the raw-text elements; a closing tag closes the nearest open element of its
// name and whatever was left open inside it, and is ignored when none is
// open; void elements and "/>" open nothing, but for a raw-text element
// outside a drawing or a formula, which a browser opens all the same
// ("<script/>" hides what follows up to "</script>"); a paragraph, an item of
// a list, a cell, a row or an option closes the one of its kind that is open
// right before it, as HTML does. What a browser does not show as the page's
// text (comments, and whole raw-text elements) goes to `hidden`. Each tag
// costs the same however many elements are open.
QVector<Element> ScanElements(QStringView page, Ranges* hidden = nullptr);
// Only the ranges a browser does not show as the page's text: those of
// ScanElements (a "<script>" in an attribute's value is no element, and hides
// nothing).
Ranges HiddenRanges(QStringView page);

// The text of an element (at most some hundreds of characters of it): tags
// taken away, character references decoded, blanks made single.
QString ElementText(QStringView page, const Element& e);

// The texts of the elements of one page, as ElementText gives them: past the
// first thousand, from the page with its tags taken away, made once, so that
// each of thousands of elements nested in one another costs what its own
// text costs, not what the markup of the elements inside it costs.
class ElementTexts {
 public:
  explicit ElementTexts(QStringView page) : page_(page) {}
  QString Of(const Element& e);

 private:
  // How many characters of shown_ the page before `at` gives.
  qsizetype ShownBefore(qsizetype at) const;

  QStringView page_;
  // The page with what stands between "<" and ">" taken away and a blank
  // after each ">", made the first time a text is asked for; for every 32nd
  // position of the page, how many characters of it stand before it, and
  // whether it stands in a tag (the lowest bit).
  QString shown_;
  QVector<quint64> marks_;
  int asked_ = 0;
};

// The element whose start tag holds the position, or -1.
int ElementAt(const QVector<Element>& elements, qsizetype at);
// Whether `e` is `ancestor` or lies inside it.
bool Within(const QVector<Element>& elements, int e, int ancestor);
// The nearest element around both (-1: only the page holds both).
int Around(const QVector<Element>& elements, int a, int b);
// The innermost element whose text or start tag holds the position, or -1.
int Innermost(const QVector<Element>& elements, qsizetype pageSize, qsizetype at);
int Depth(const QVector<Element>& elements, int e);
// The element around `e` (or `e` itself) that holds `depth` elements, itself
// included; -1 for a depth of 0 (the page).
int AtDepth(const QVector<Element>& elements, int e, int depth);

// The nearest of `e` and the elements around it for which `test` holds, or
// -1 (the page) when none does; `test` must hold for an element whenever it
// holds for one inside it. A few steps for any depth.
template <typename Test>
int Outwards(const QVector<Element>& elements, int e, Test&& test) {
  while (e >= 0 && !test(e)) {
    const int j = elements.at(e).jump;
    e = j >= 0 && !test(j) ? j : elements.at(e).parent;
  }
  return e;
}

// ---- Text ----------------------------------------------------------------------------------------

// The text with its HTML character references decoded: named ones the pages
// use and numeric ones ("&#8364;", "&#x20AC;"); anything else stays as written.
QString DecodeReferences(QStringView text);
// The text with each letter in lower case, one character for one: the
// searches for markers run on the page so written as plain searches.
QString Folded(QStringView text);
// Every position of the marker in the page written by Folded, outside the
// hidden ranges.
QVector<qsizetype> Positions(QStringView folded, QStringView marker, const Ranges* hidden = nullptr);

// A blank as a browser shows it: a white space character (the non-breaking
// space included), or "&nbsp;", "&#160;" or "&#xA0;" written as references.
// The length of the blank at `i`, 0 when there is none.
qsizetype BlankAt(QStringView page, qsizetype i);
// Right after the blanks from `i` on (`i` itself when there are none).
qsizetype SkipBlanks(QStringView page, qsizetype i);
// Where the blanks that end right before `i` start (`i` itself when none do).
qsizetype BlanksBefore(QStringView page, qsizetype i);
// Whether an element's text ends at `i` (blanks aside): a tag follows, or the text ends.
bool TextEndsAt(QStringView page, qsizetype i);

// The end of the words `words` (lower case, one blank between words) when
// they stand at `at`, each blank any run of blanks as a browser shows them,
// letters compared without regard to case, the last word whole; -1 otherwise.
qsizetype WordsEnd(QStringView page, qsizetype at, QStringView words);

// ---- The labels of the prize rows ------------------------------------------------------------------
//
// A prize row is found by its label standing whole, as a browser shows it:
// the category's digit, blanks, "punti" and, for the rows of the Jolly and of
// the SuperStar, "+" and the word, with blanks or none around the "+"; a run
// of blanks ("6&nbsp;punti", "6  punti") is one blank. A label is the whole
// text of its element (blanks around it aside), so "5 punti" of "15 punti",
// of "5 punti + Jolly" or of a sentence "Con 5 punti si vince" is no label.
enum class Riga : quint8 { Punti, Jolly, SuperStar };
QString LabelText(int digit, Riga riga);
// Where the label of a row of `riga` whose digit stands at `at` ends, or -1
// when the text there is no such label whole.
qsizetype LabelEnd(QStringView page, qsizetype at, Riga riga);
// The first label of a row of `riga` of the category `digit` that stands whole
// in page[from, to) outside the ranges `skip`: the position of its digit, or -1.
qsizetype FindLabel(QStringView page, qsizetype from, qsizetype to, int digit, Riga riga, const Ranges* skip);

// ---- The markers of the summary and of the prizes ------------------------------------------------
//
// The markers the reading rules read the summary and the prizes by, each with
// how many of it they read: "total-winners", the two "jackpot-amount",
// "Montepremi totale", the rows "2 punti" to "6 punti", "5 punti + Jolly" and
// "0 punti + SuperStar" to "5 punti + SuperStar", each label standing whole.
constexpr int kTotalWinners = 0, kJackpot = 1, kMontepremi = 2;
constexpr int kPunti = 3;         // + 2..6 - 2: "2 punti" .. "6 punti"
constexpr int kJollyRow = 8;      // "5 punti + Jolly"
constexpr int kSuperStarRow = 9;  // + 0..5
constexpr int kKinds = 15;
constexpr int kTimes[kKinds] = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
using Markers = std::array<QVector<qsizetype>, kKinds>;

const QStringView kBall = u"class=\"ball\"";
const QStringView kJolly = u"class=\"jolly\"";
const QStringView kSuperStar = u"class=\"superstar\"";
const QStringView kMontepremiTotale = u"montepremi totale";

// Where each marker stands in the page (written by Folded), in page order,
// outside the hidden ranges; each row label where it stands whole.
Markers FindMarkers(QStringView folded, const Ranges& hidden);

// How many of the positions (in page order) stand in [from, to).
inline qsizetype CountIn(const QVector<qsizetype>& positions, qsizetype from, qsizetype to) {
  return std::lower_bound(positions.cbegin(), positions.cend(), to) -
         std::lower_bound(positions.cbegin(), positions.cend(), from);
}

// How many markers of each kind a stretch of the page holds, each counted up
// to 3 in two bits of its own: enough to tell whether it holds every marker
// as many times as the rules read it.
using Tally = quint32;
constexpr qsizetype kNowhere = std::numeric_limits<qsizetype>::max();
Tally Sum(Tally a, Tally b);
bool Complete(Tally t);

// ---- The cuts of the reading rules ----------------------------------------------------------------

// The text operations of the page reading, on views of the page, with a
// record of the markers that were not found. A marker that stands inside one
// of the ranges of the page left out (`skip`: sorted, not overlapping) is not
// found there: the search goes on after the range.
class Reader {
 public:
  Reader(QStringList* missing, QStringList* missingKeys, const QChar* page = nullptr, const Ranges* skip = nullptr)
      : missing_(missing), missingKeys_(missingKeys), page_(page), skip_(skip && !skip->isEmpty() ? skip : nullptr) {}
  // The labels of the prize rows where they stand in the page (FindMarkers),
  // when they are known: AfterLabel looks them up there rather than in the text.
  void Labels(const Markers* labels) { labels_ = labels; }
  // The key whose value the next cuts read.
  void Key(const QString& key) { key_ = key; }

  // Position (from 1) of the marker's first occurrence, 0 when absent.
  qsizetype Find(QStringView text, QStringView marker);
  void Missing(QStringView marker);
  // The text from position `pos`; a position below 1 gives the whole text.
  static QStringView From(QStringView text, qsizetype pos) {
    return pos <= 1 ? text : text.mid(std::min(pos - 1, text.size()));
  }
  // The first `count` characters; a negative count gives the empty text.
  static QStringView First(QStringView text, qsizetype count) { return count <= 0 ? QStringView() : text.left(count); }
  // The text from the marker's position (the marker included).
  QStringView At(QStringView text, QStringView marker) { return From(text, Find(text, marker)); }
  // The text right after the marker.
  QStringView After(QStringView text, QStringView marker) { return From(text, Find(text, marker) + marker.size()); }
  // The text from the words "Montepremi totale" (any blanks between them).
  QStringView AtPool(QStringView text);
  // The text right after the first label of a row of `riga` of the category
  // `digit` that stands whole in `text`; the whole text when there is none.
  QStringView AfterLabel(QStringView text, int digit, Riga riga);
  // The text between the first ">" of t and the next "<".
  QStringView Value(QStringView t);
  // The contents of the two cells that follow in t.
  std::pair<QStringView, QStringView> Cells(QStringView t);

  // The cuts inside one block of the page (a view from its marker to the
  // block's end), where a value the block lacks is never looked for further
  // on: empty, the marker it lacks recorded.
  // A summary block: between the first ">" after its "elem2" and the next "<".
  QStringView BlockValue(QStringView block);
  // The prize pool row: between the second ">" after its "righty" and the next "<".
  QStringView PoolValue(QStringView row);
  // A prize row, from right after its label: its two cells (each opened by
  // "<td>" and closed by "</td>").
  std::pair<QStringView, QStringView> RowCells(QStringView row);
  // Where `text` starts in the page (0 without a page).
  qsizetype Offset(QStringView text) const { return page_ ? text.data() - page_ : 0; }

 private:
  // Where (in `text`) the search goes on when the occurrence at `at` stands
  // in a range left out; -1 when it does not.
  qsizetype ResumeAfter(QStringView text, qsizetype at) const;
  // IndexOfNoCase, remembering for each marker the last searches made in
  // the page that looked far: the cuts of many missing values each look
  // again for the same marker from the same place, and a page of some
  // megabytes that lacks it would be looked through each time. (A marker is
  // told by where its text is written: the cuts' markers are texts written
  // in the program, that live as long as it.)
  qsizetype IndexOf(QStringView text, QStringView marker, qsizetype from);
  // A search of the page: `marker` looked for in [from, to), first found at
  // `found` (-1: not there).
  struct Search {
    const QChar* marker = nullptr;
    qsizetype size = 0;
    qsizetype from = 0, to = 0, found = -1;
    quint64 when = 0;
  };
  QVector<Search> searches_;
  quint64 searched_ = 0;

  QStringList* missing_;
  QStringList* missingKeys_;
  const QChar* page_;
  const Ranges* skip_;
  const Markers* labels_ = nullptr;
  QString key_;
};

// The text of the page from `from` to `to` (-1: its end), within the page.
QStringView Span(QStringView page, qsizetype from, qsizetype to);

// The six numbers, each after the previous ball's marker, then the Jolly
// after the sixth ball and the SuperStar after the Jolly, read in `text` from
// its start: set(key, value) for "num_1" .. "num_6", "num_j", "num_ss".
template <typename Set>
void ReadNumbers(Reader& r, QStringView text, Set&& set) {
  QStringView rest = text;
  for (int i = 1; i <= 6; ++i) {
    const QString key = QStringLiteral("num_%1").arg(i);
    r.Key(key);
    rest = r.After(rest, kBall);
    set(key, r.Value(rest));
  }
  r.Key(QStringLiteral("num_j"));
  rest = r.After(rest, kJolly);
  set(QStringLiteral("num_j"), r.Value(rest));
  r.Key(QStringLiteral("num_ss"));
  rest = r.After(rest, kSuperStar);
  set(QStringLiteral("num_ss"), r.Value(rest));
}

// An amount or count cut from the page as a plain decimal text (see PulisciImporto).
QString Clean(QStringView text);

}  // namespace mPageReader::pagina
