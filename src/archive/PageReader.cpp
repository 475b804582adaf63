// Reading the detail and year pages of the results site.
#include "PageReader.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <tuple>

namespace mPageReader {

namespace {

const QString kLinkMarker = QStringLiteral("href=\"/estrazioni/");

// ---- The labels of the prize rows ------------------------------------------------------------
//
// A prize row is found by its label standing whole: "5 punti" is the row
// labelled exactly so, never the start of "5 punti + Jolly" or of "5 punti +
// SuperStar", wherever each stands on the page (the rows may come in any
// order: 6 down to 2 then 5 + Jolly, or 2 up to 6 and 5 + Jolly last). A
// label is the whole text of its element (blanks around it aside): the
// category's digit, " punti" and, for the rows of the Jolly and of the
// SuperStar, "+" and the word, with blanks around the "+". So "5 punti" of
// "15 punti", of "5 punti + Jolly" or of a sentence "Con 5 punti si vince" is
// no label.
enum class Riga : quint8 { Punti, Jolly, SuperStar };

QString LabelText(int digit, Riga riga) {
  switch (riga) {
    case Riga::Punti:
      return QStringLiteral("%1 punti").arg(digit);
    case Riga::Jolly:
      return QStringLiteral("%1 punti + Jolly").arg(digit);
    case Riga::SuperStar:
      break;
  }
  return QStringLiteral("%1 punti + SuperStar").arg(digit);
}

// Blanks, and the non-breaking space written as a reference, from `i` on.
qsizetype SkipBlanks(QStringView page, qsizetype i) {
  for (;;) {
    if (i < page.size() && page.at(i).isSpace()) {
      ++i;
    } else if (page.mid(i).startsWith(u"&nbsp;", Qt::CaseInsensitive) || page.mid(i).startsWith(u"&#160;")) {
      i += 6;
    } else {
      return i;
    }
  }
}

// Whether an element's text ends at `i` (blanks aside): a tag follows, or
// the text ends.
bool TextEndsAt(QStringView page, qsizetype i) {
  i = SkipBlanks(page, i);
  return i >= page.size() || page.at(i) == u'<';
}

// Where the label of a row of `riga` that starts at `at` (its digit, followed
// by " punti") ends, or -1 when the text there is no such label whole.
qsizetype LabelEnd(QStringView page, qsizetype at, Riga riga) {
  qsizetype before = at;
  while (before > 0 && page.at(before - 1).isSpace()) --before;
  if (before > 0 && page.at(before - 1) != u'>' && page.at(before - 1) != u';') return -1;
  if (before > 0 && page.at(before - 1) == u';' && !page.left(before).endsWith(u"&nbsp;", Qt::CaseInsensitive))
    return -1;
  const qsizetype afterPunti = at + 7;
  if (afterPunti > page.size()) return -1;
  if (riga == Riga::Punti) return TextEndsAt(page, afterPunti) ? afterPunti : -1;
  qsizetype j = SkipBlanks(page, afterPunti);
  if (j >= page.size() || page.at(j) != u'+') return -1;
  j = SkipBlanks(page, j + 1);
  const QStringView word = riga == Riga::Jolly ? QStringView(u"jolly") : QStringView(u"superstar");
  if (!page.mid(j).startsWith(word, Qt::CaseInsensitive)) return -1;
  j += word.size();
  return TextEndsAt(page, j) ? j : -1;
}

// The text operations of the page reading, on views of the page, with a
// record of the markers that were not found. A marker that stands inside one
// of the ranges of the page left out (`skip`: sorted, not overlapping) is not
// found there: the search goes on after the range.
class Reader {
 public:
  Reader(QStringList* missing, QStringList* missingKeys, const QChar* page = nullptr,
         const QVector<std::pair<qsizetype, qsizetype>>* skip = nullptr)
      : missing_(missing), missingKeys_(missingKeys), page_(page), skip_(skip && !skip->isEmpty() ? skip : nullptr) {}
  // The key whose value the next cuts read.
  void Key(const QString& key) { key_ = key; }

  // Position (from 1) of the marker's first occurrence, 0 when absent.
  qsizetype Find(QStringView text, QStringView marker) {
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = text.indexOf(marker, from, Qt::CaseInsensitive);
      if (at < 0) {
        Missing(marker);
        return 0;
      }
      const qsizetype resume = skip_ ? ResumeAfter(text, at) : -1;
      if (resume < 0) return at + 1;
      from = resume;
    }
  }
  void Missing(QStringView marker) {
    if (missing_ && !missing_->contains(marker)) missing_->append(marker.toString());
    if (missingKeys_ && !key_.isEmpty() && !missingKeys_->contains(key_)) missingKeys_->append(key_);
  }
  // The text from position `pos`; a position below 1 gives the whole text.
  static QStringView From(QStringView text, qsizetype pos) {
    return pos <= 1 ? text : text.mid(std::min(pos - 1, text.size()));
  }
  // The first `count` characters; a negative count gives the empty text.
  static QStringView First(QStringView text, qsizetype count) {
    return count <= 0 ? QStringView() : text.left(count);
  }
  // The text from the marker's position (the marker included).
  QStringView At(QStringView text, QStringView marker) { return From(text, Find(text, marker)); }
  // The text right after the marker.
  QStringView After(QStringView text, QStringView marker) { return From(text, Find(text, marker) + marker.size()); }

  // The text right after the first label of a row of `riga` of the category
  // `digit` that stands whole in `text` (see LabelEnd); the whole text when
  // there is none.
  QStringView AfterLabel(QStringView text, int digit, Riga riga) {
    const QString head = QString::number(digit) + QStringLiteral(" punti");
    // The page up to the end of the text: what stands before a label tells
    // whether it is one.
    const qsizetype offset = page_ ? text.data() - page_ : 0;
    const QStringView upToEnd = page_ ? QStringView(page_, offset + text.size()) : text;
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = text.indexOf(head, from, Qt::CaseInsensitive);
      if (at < 0) {
        Missing(LabelText(digit, riga));
        return text;
      }
      const qsizetype resume = skip_ ? ResumeAfter(text, at) : -1;
      if (resume >= 0) {
        from = resume;
        continue;
      }
      const qsizetype end = LabelEnd(upToEnd, offset + at, riga);
      if (end >= 0) return text.mid(end - offset);
      from = at + 1;
    }
  }

  // The text between the first ">" of t and the next "<".
  QStringView Value(QStringView t) {
    const QStringView rest = From(t, Find(t, u">") + 1);
    return First(rest, Find(rest, u"<") - 1);
  }
  // The contents of the two cells that follow in t.
  std::pair<QStringView, QStringView> Cells(QStringView t) {
    const QStringView first = From(t, Find(t, u"<td>") + 4);
    const QStringView cell1 = First(first, Find(first, u"</td>") - 1);
    const QStringView second = From(first, Find(first, u"<td>") + 4);
    const QStringView cell2 = First(second, Find(second, u"</td>") - 1);
    return {cell1, cell2};
  }

 private:
  // Where (in `text`) the search goes on when the occurrence at `at` stands
  // in a range left out; -1 when it does not.
  qsizetype ResumeAfter(QStringView text, qsizetype at) const {
    const qsizetype offset = text.data() - page_;
    const qsizetype pos = offset + at;
    auto it = std::upper_bound(skip_->cbegin(), skip_->cend(), pos,
                               [](qsizetype p, const std::pair<qsizetype, qsizetype>& r) { return p < r.first; });
    if (it == skip_->cbegin()) return -1;
    --it;
    return pos < it->second ? it->second - offset : -1;
  }

  QStringList* missing_;
  QStringList* missingKeys_;
  const QChar* page_;
  const QVector<std::pair<qsizetype, qsizetype>>* skip_;
  QString key_;
};

// The character a named reference stands for, or none for a name the pages
// have no use for.
std::optional<char16_t> NamedCharacter(QStringView name) {
  static const struct {
    const char16_t* name;
    char16_t ch;
  } names[] = {{u"euro", u'€'},       {u"nbsp", u'\u00A0'},  {u"amp", u'&'},        {u"lt", u'<'},
               {u"gt", u'>'},         {u"quot", u'"'},        {u"apos", u'\''},      {u"ndash", u'\u2013'},
               {u"mdash", u'\u2014'}, {u"igrave", u'\u00EC'}, {u"ograve", u'\u00F2'}, {u"deg", u'\u00B0'},
               {u"ordm", u'\u00BA'}};
  for (const auto& n : names)
    if (name.compare(QStringView(n.name), Qt::CaseInsensitive) == 0) return n.ch;
  return std::nullopt;
}

// The text with its HTML character references decoded: named ones the pages
// use and numeric ones ("&#8364;", "&#x20AC;"); anything else stays as written.
QString DecodeReferences(QStringView text) {
  if (!text.contains(u'&')) return text.toString();
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    const qsizetype end = c == u'&' ? text.indexOf(u';', i + 1) : -1;
    if (end < 0 || end - i > 12) {
      out += c;
      ++i;
      continue;
    }
    const QStringView body = text.mid(i + 1, end - i - 1);
    bool ok = false;
    char32_t code = 0;
    if (body.startsWith(u'#')) {
      const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
      const QStringView digits = body.mid(hex ? 2 : 1);
      const uint v = digits.isEmpty() ? 0 : digits.toUInt(&ok, hex ? 16 : 10);
      ok = ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
      code = v;
    } else if (const auto named = NamedCharacter(body)) {
      ok = true;
      code = *named;
    }
    if (!ok) {
      out += c;
      ++i;
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = end + 1;
  }
  return out;
}

const QStringView kBall = u"class=\"ball\"";
const QStringView kJolly = u"class=\"jolly\"";
const QStringView kSuperStar = u"class=\"superstar\"";

// The stretch of the page in which a group's numbers are read.
QStringView Stretch(QStringView page, const GruppoNumeri& g) {
  const qsizetype from = std::clamp<qsizetype>(g.inizio, 0, page.size());
  const qsizetype to = g.fine < 0 ? page.size() : std::clamp<qsizetype>(g.fine, from, page.size());
  return page.mid(from, to - from);
}

// The text of the page from `from` to `to` (-1: its end), within the page.
QStringView Span(QStringView page, qsizetype from, qsizetype to) {
  const qsizetype a = std::clamp<qsizetype>(from, 0, page.size());
  const qsizetype b = to < 0 ? page.size() : std::clamp<qsizetype>(to, a, page.size());
  return page.mid(a, b - a);
}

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

QString Clean(QStringView text) {
  QString t = DecodeReferences(text);
  t.remove(QStringLiteral("€"));
  t.remove(u'.');
  t.replace(u',', u'.');
  return t.trimmed();
}

}  // namespace

QString PulisciImporto(const QString& testo) { return Clean(testo); }

mDrawStoring::DetailDictionary LeggiPaginaDettaglio(const QString& sPagina, const QString& sDettaglio,
                                                    qint64 iConcorso, QStringList* mancanti,
                                                    QStringList* chiaviMancanti, const ParteEstrazione* parte) {
  if (mancanti) mancanti->clear();
  if (chiaviMancanti) chiaviMancanti->clear();
  const QStringView whole(sPagina);
  Reader r(mancanti, chiaviMancanti, whole.data(), parte ? &parte->escluse : nullptr);
  mDrawStoring::DetailDictionary d;
  d.reserve(int(mDrawStoring::kDetailKeys.size()));
  auto set = [&d](const QString& key, QStringView value) { d.insert(key, value.toString()); };
  auto setAmount = [&d](const QString& key, QStringView value) { d.insert(key, Clean(value)); };
  // The draw's own part of the page: every search below starts in it.
  const QStringView page = parte ? Span(whole, parte->inizio, parte->fine) : whole;

  // 1. Date, year and number.
  set(QStringLiteral("data"), sDettaglio.mid(6, 4) + u'-' + sDettaglio.mid(3, 2) + u'-' + sDettaglio.mid(0, 2));
  set(QStringLiteral("anno"), sDettaglio.mid(6, 4));
  set(QStringLiteral("concorso"), QString::number(iConcorso));

  // 2 and 3. The six numbers, the Jolly and the SuperStar, in the group read.
  ReadNumbers(r, parte ? Span(whole, parte->numeriInizio, parte->numeriFine) : whole, set);

  const QStringView elem2 = u"elem2";
  const QStringView jackpotAmount = u"jackpot-amount";

  // 4. Winners.
  r.Key(QStringLiteral("numerototalevincite"));
  QStringView t = r.At(r.At(page, u"total-winners"), elem2);
  setAmount(QStringLiteral("numerototalevincite"), r.Value(t));
  // 5. Total won: the second jackpot-amount block.
  r.Key(QStringLiteral("importototalevincite"));
  t = r.At(r.At(r.At(r.At(page, jackpotAmount), elem2), jackpotAmount), elem2);
  setAmount(QStringLiteral("importototalevincite"), r.Value(t));
  // 6. Video reference.
  set(QStringLiteral("yt"), QStringView());
  // 7. Prize pool: after the second ">" that follows "righty".
  r.Key(QStringLiteral("montepremi"));
  t = r.At(r.At(page, u"Montepremi totale"), u"righty");
  t = Reader::From(t, r.Find(t, u">") + 1);
  setAmount(QStringLiteral("montepremi"), r.Value(t));
  // 8. Jackpot: the first jackpot-amount block.
  r.Key(QStringLiteral("jackpot"));
  t = r.At(r.At(page, jackpotAmount), elem2);
  setAmount(QStringLiteral("jackpot"), r.Value(t));

  // 9. Categories 2 to 6, each at its row labelled exactly so (the row "5
  // punti", never "5 punti + Jolly": on a page that lists 6, 5 + Jolly, 5,
  // 4, 3, 2 it is the second "5 punti" of the page).
  for (int c = 2; c <= 6; ++c) {
    r.Key(QStringLiteral("vincitori_%1").arg(c));
    const auto [quota, vincitori] = r.Cells(r.AfterLabel(page, c, Riga::Punti));
    setAmount(QStringLiteral("vincitori_%1").arg(c), vincitori);
    setAmount(QStringLiteral("quota_%1").arg(c), quota);
  }
  // 10. Five numbers plus the Jolly.
  {
    r.Key(QStringLiteral("vincitori_5p"));
    const auto [quota, vincitori] = r.Cells(r.AfterLabel(page, 5, Riga::Jolly));
    setAmount(QStringLiteral("vincitori_5p"), vincitori);
    setAmount(QStringLiteral("quota_5p"), quota);
  }
  // 11. SuperStar categories 0 to 5.
  for (int c = 0; c <= 5; ++c) {
    r.Key(QStringLiteral("vincitori_%1ss").arg(c));
    const auto [quota, vincitori] = r.Cells(r.AfterLabel(page, c, Riga::SuperStar));
    setAmount(QStringLiteral("vincitori_%1ss").arg(c), vincitori);
    setAmount(QStringLiteral("quota_%1ss").arg(c), quota);
  }
  return d;
}

namespace {

// ---- The elements of a page ---------------------------------------------------------------
//
// A tolerant scan of the page's tags, enough to tell which elements hold which
// (pages are not always well formed): comments, doctype and processing
// instructions are skipped, the text of scripts and styles too; a closing tag
// closes the nearest open element of its name and whatever was left open
// inside it, and is ignored when none is open; void elements and "/>" open
// nothing; a paragraph, an item of a list, a cell, a row or an option closes
// the one of its kind that is open right before it, as HTML does.

// What the scan knows of a tag's name: the elements with no content (void),
// those that close an open paragraph (blocks), those whose content is text
// with no tags, and the kinds that close one of their kind left open.
enum TagFlag : quint8 { kVoid = 1, kBlock = 2, kRawText = 4 };
enum class TagKind : quint8 { Other, P, Li, Option, Dt, Dd, Td, Th, Tr };

struct Element {
  QString name;             // lower case
  qsizetype begin = 0;      // the "<" of its start tag
  qsizetype tagEnd = 0;     // right after the ">" of its start tag
  qsizetype end = -1;       // the "<" of the tag that closed it; -1: open to the end of the page
  int parent = -1;
  quint8 flags = 0;
  TagKind kind = TagKind::Other;
};

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_'; }

// Whether a new element closes the innermost open one, as HTML does: a block
// closes a paragraph, an item an item, an option an option, a term or a
// definition either, a cell or a row a cell, a row a row.
bool ClosesOpen(const Element& opening, const Element& open) {
  using K = TagKind;
  switch (open.kind) {
    case K::P:
      return (opening.flags & kBlock) != 0;
    case K::Li:
    case K::Option:
    case K::Tr:
      return opening.kind == open.kind;
    case K::Dt:
    case K::Dd:
      return opening.kind == K::Dt || opening.kind == K::Dd;
    case K::Td:
    case K::Th:
      return opening.kind == K::Td || opening.kind == K::Th || opening.kind == K::Tr;
    case K::Other:
      break;
  }
  return false;
}

// Where the tag that starts at `at` (its "<") ends: right after its ">",
// quoted attribute values skipped; the end of the page when it has none.
qsizetype TagEnd(QStringView page, qsizetype at) {
  QChar quote;
  for (qsizetype i = at + 1; i < page.size(); ++i) {
    const QChar c = page.at(i);
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      // A quote opens a value only after "=" (blanks between allowed).
      qsizetype j = i - 1;
      while (j > at && page.at(j).isSpace()) --j;
      if (page.at(j) == u'=') quote = c;
    } else if (c == u'>') {
      return i + 1;
    }
  }
  return page.size();
}

// The name of a tag in lower case (written into `buffer`), with what the
// scan knows of it, into `e`. The names pages use most share one text each,
// so that a page of many elements does not make a text for each.
void NameTag(QStringView raw, QString& buffer, Element* e) {
  struct Known {
    QString name;
    quint8 flags;
    TagKind kind;
  };
  static const QHash<QString, Known> known = [] {
    QHash<QString, Known> h;
    auto add = [&h](const char* n, quint8 flags, TagKind kind = TagKind::Other) {
      const QString name = QString::fromLatin1(n);
      Known& k = h[name];
      k.name = name;
      k.flags |= flags;
      if (kind != TagKind::Other) k.kind = kind;
    };
    for (const char* n : {"a", "abbr", "b", "body", "button", "caption", "em", "head", "html", "i", "iframe", "label",
                          "select", "small", "span", "strong", "svg", "tbody", "tfoot", "thead", "time", "u"})
      add(n, 0);
    for (const char* n : {"address", "article", "aside", "blockquote", "div", "dl", "fieldset", "figure", "footer",
                          "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "main", "nav", "ol", "p", "pre",
                          "section", "table", "ul"})
      add(n, kBlock);
    for (const char* n : {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                          "track", "wbr"})
      add(n, kVoid);
    for (const char* n : {"script", "style", "title", "textarea"}) add(n, kRawText);
    add("p", 0, TagKind::P);
    add("li", 0, TagKind::Li);
    add("option", 0, TagKind::Option);
    add("dt", 0, TagKind::Dt);
    add("dd", 0, TagKind::Dd);
    add("td", 0, TagKind::Td);
    add("th", 0, TagKind::Th);
    add("tr", 0, TagKind::Tr);
    return h;
  }();
  buffer.resize(raw.size());
  for (qsizetype k = 0; k < raw.size(); ++k) {
    const char16_t u = raw.at(k).unicode();
    buffer[k] = u < 128 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : raw.at(k).toLower();
  }
  const auto it = known.constFind(buffer);
  if (it == known.cend()) {
    e->name = QString(buffer.constData(), buffer.size());
    e->flags = 0;
    e->kind = TagKind::Other;
    return;
  }
  e->name = it->name;
  e->flags = it->flags;
  e->kind = it->kind;
}

// The elements of the page, in the order their start tags stand; the ranges
// of its comments go to `comments` (in page order).
QVector<Element> ScanElements(QStringView page, QVector<std::pair<qsizetype, qsizetype>>* comments = nullptr) {
  QVector<Element> out;
  out.reserve(page.count(u'<'));
  QString buffer;
  QVector<int> open;  // indexes into out, innermost last
  auto close = [&](int depth, qsizetype at) {
    while (open.size() > depth) {
      out[open.last()].end = at;
      open.removeLast();
    }
  };
  qsizetype i = 0;
  while ((i = page.indexOf(u'<', i)) >= 0) {
    const QStringView rest = page.mid(i);
    if (rest.startsWith(u"<!--")) {
      const qsizetype end = page.indexOf(u"-->", i + 4);
      const qsizetype from = i;
      i = end < 0 ? page.size() : end + 3;
      if (comments) comments->push_back({from, i});
      continue;
    }
    if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
      i = TagEnd(page, i);
      continue;
    }
    const bool closing = rest.startsWith(u"</");
    qsizetype n = i + (closing ? 2 : 1);
    const qsizetype nameStart = n;
    while (n < page.size() && IsNameChar(page.at(n))) ++n;
    if (n == nameStart || !page.at(nameStart).isLetter()) {
      ++i;  // a "<" of the text
      continue;
    }
    Element e;
    NameTag(page.mid(nameStart, n - nameStart), buffer, &e);
    const qsizetype tagEnd = TagEnd(page, i);
    if (closing) {
      for (qsizetype d = open.size() - 1; d >= 0; --d) {
        const QString& name = out.at(open.at(d)).name;
        if (name.constData() == e.name.constData() || name == e.name) {
          close(int(d), i);
          break;
        }
      }
      i = tagEnd;
      continue;
    }
    while (!open.isEmpty() && ClosesOpen(e, out.at(open.last()))) close(int(open.size()) - 1, i);
    e.begin = i;
    e.tagEnd = tagEnd;
    e.parent = open.isEmpty() ? -1 : open.last();
    const bool selfClosing = tagEnd >= 2 && page.at(tagEnd - 2) == u'/' && page.at(tagEnd - 1) == u'>';
    out.push_back(e);
    i = tagEnd;
    if ((e.flags & kVoid) != 0 || selfClosing) {
      out.last().end = tagEnd;
      continue;
    }
    // Text that holds no tags: its element ends at its own closing tag.
    if ((e.flags & kRawText) != 0) {
      const qsizetype end = page.indexOf(QStringLiteral("</") + e.name, tagEnd, Qt::CaseInsensitive);
      out.last().end = end < 0 ? page.size() : end;
      i = end < 0 ? page.size() : TagEnd(page, end);
      continue;
    }
    open.push_back(int(out.size()) - 1);
  }
  return out;
}

// The text of an element (at most some hundreds of characters of it): tags
// taken away, character references decoded, blanks made single.
QString ElementText(QStringView page, const Element& e) {
  constexpr qsizetype kMost = 600;
  const qsizetype end = e.end < 0 ? page.size() : e.end;
  const QStringView inside = page.mid(e.tagEnd, std::min(kMost, std::max<qsizetype>(0, end - e.tagEnd)));
  QString text;
  text.reserve(inside.size());
  bool inTag = false;
  for (const QChar c : inside) {
    if (c == u'<') inTag = true;
    if (!inTag) text += c;
    if (c == u'>') {
      inTag = false;
      text += u' ';
    }
  }
  return DecodeReferences(text).simplified();
}

// ---- The special words ------------------------------------------------------------------------
//
// Every word that means something to the reader, besides the markers of the
// reading rules and the labels of the prize rows, in one table with what it
// means. Letters compare without regard to case; a blank in a word stands for
// any blanks, none included ("10eLotto", "MillionDay").
enum class Senso : quint8 {
  // The draw after or before the one a page is about. A short caption with
  // one of these words heads a box of another draw ("Prossima estrazione",
  // "Prossimo concorso n. 163", "Estrazione precedente", "Concorso precedente
  // n. 61 del 07/05/2026"), whose blocks are not read; and a heading, a title
  // or a "concorso" element with one of them says nothing of the numbers
  // around it (no draw of those has its numbers there).
  AltraEstrazione,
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
  // The months of a day written the Italian way: "sabato 9 maggio 2026".
  Mese,
};

struct Parola {
  const char* testo;
  Senso senso;
};

const Parola kParole[] = {
    {"prossimo", Senso::AltraEstrazione},    {"prossima", Senso::AltraEstrazione},
    {"prossimi", Senso::AltraEstrazione},    {"prossime", Senso::AltraEstrazione},
    {"precedente", Senso::AltraEstrazione},  {"precedenti", Senso::AltraEstrazione},
    {"successivo", Senso::AltraEstrazione},  {"successiva", Senso::AltraEstrazione},
    {"successivi", Senso::AltraEstrazione},  {"successive", Senso::AltraEstrazione},
    {"lotto", Senso::AltroGioco},            {"10 e lotto", Senso::AltroGioco},
    {"million day", Senso::AltroGioco},      {"euro jackpot", Senso::AltroGioco},
    {"win for life", Senso::AltroGioco},     {"si vince tutto", Senso::AltroGioco},
    {"superenalotto", Senso::Gioco},
    {"concorso", Senso::Concorso},           {"estrazione", Senso::Estrazione},
    {"numero", Senso::Numero},               {"nr", Senso::Numero},
    {"n", Senso::Numero},
    {"dell'anno", Senso::Anno},              {"del", Senso::Anno},
    {"anno", Senso::Anno},
    {"gennaio", Senso::Mese},   {"febbraio", Senso::Mese}, {"marzo", Senso::Mese},     {"aprile", Senso::Mese},
    {"maggio", Senso::Mese},    {"giugno", Senso::Mese},   {"luglio", Senso::Mese},    {"agosto", Senso::Mese},
    {"settembre", Senso::Mese}, {"ottobre", Senso::Mese},  {"novembre", Senso::Mese},  {"dicembre", Senso::Mese},
};

// The words of one sense, in the table's order.
QStringList Parole(Senso senso) {
  QStringList out;
  for (const Parola& p : kParole)
    if (p.senso == senso) out << QString::fromUtf8(p.testo);
  return out;
}

// The words of one sense as the alternatives of a pattern, the longest first
// (so "numero" is tried before "n"), a blank as any blanks.
QString Alternative(Senso senso) {
  QStringList words = Parole(senso);
  std::stable_sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (QString& w : words) w = QRegularExpression::escape(w).replace(QStringLiteral("\\ "), QStringLiteral("\\s*"));
  return QStringLiteral("(?:") + words.join(u'|') + u')';
}

// ---- What a statement names ------------------------------------------------------------------

// The first day the text states, written dd/mm/yyyy (or with "-" or ".") or the Italian way.
std::optional<QDate> FirstDay(const QString& text) {
  static const QRegularExpression numeric(
      QStringLiteral("(?<![\\d/.-])(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})(?![\\d/.-]?\\d)"));
  static const QRegularExpression words(
      QStringLiteral("(?<!\\d)(\\d{1,2})\\s*[°º]?\\s+(") + Alternative(Senso::Mese) + QStringLiteral(")\\s+(\\d{4})(?!\\d)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QStringList months = Parole(Senso::Mese);
  const auto n = numeric.match(text);
  const auto w = words.match(text);
  QDate d;
  if (n.hasMatch() && (!w.hasMatch() || n.capturedStart() < w.capturedStart()))
    d = QDate(n.capturedView(4).toInt(), n.capturedView(3).toInt(), n.capturedView(1).toInt());
  else if (w.hasMatch())
    d = QDate(w.capturedView(3).toInt(), int(months.indexOf(w.captured(2).toLower())) + 1, w.capturedView(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

void SetYear(QStringView y, Dichiarazione* out) {
  if (y.isEmpty()) return;
  if (y.size() == 4) out->anno = y.toInt();
  else out->anno2 = y.toInt();
}

// The draw number, and the year with it, that the text states; `bare` also
// takes "63/26" and a number alone, as an element of class "concorso" writes them.
void ReadDraw(const QString& text, bool bare, Dichiarazione* out) {
  // "concorso 63", "Concorso n. 63/26", "concorso nr. 162 del 2026", "Estrazione n. 162",
  // "estrazione SuperEnalotto numero 162".
  static const QString numero = Alternative(Senso::Numero) + QStringLiteral("\\s*[.°º]?\\s*");
  static const QRegularExpression named(
      QStringLiteral("(?:\\b") + Alternative(Senso::Concorso) + QStringLiteral("\\s*(?:") + numero +
          QStringLiteral(")?|\\b") + Alternative(Senso::Estrazione) + QStringLiteral("(?:\\s+") +
          Alternative(Senso::Gioco) + QStringLiteral(")?\\s*") + numero +
          QStringLiteral(")(\\d{1,4})(?:\\s*/\\s*(\\d{4}|\\d{2}))?(?![\\d/])"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression ofYear(
      QStringLiteral("^\\s+") + Alternative(Senso::Anno) + QStringLiteral("\\s+(\\d{4})(?![\\d/.-])"),
      QRegularExpression::CaseInsensitiveOption);
  if (const auto m = named.match(text); m.hasMatch()) {
    out->concorso = m.capturedView(1).toLongLong();
    if (m.capturedLength(2) > 0) SetYear(m.capturedView(2), out);
    else if (const auto y = ofYear.match(QStringView(text).mid(m.capturedEnd())); y.hasMatch())
      SetYear(y.capturedView(1), out);
    return;
  }
  if (!bare) return;
  static const QRegularExpression slash(QStringLiteral("(?<![\\d/])(\\d{1,4})\\s*/\\s*(\\d{4}|\\d{2})(?![\\d/])"));
  static const QRegularExpression alone(
      QStringLiteral("^(?:") + numero + QStringLiteral(")?(\\d{1,4})(?:\\s+") + Alternative(Senso::Anno) +
          QStringLiteral("\\s+(\\d{4}))?$"),
      QRegularExpression::CaseInsensitiveOption);
  if (const auto m = slash.match(text); m.hasMatch()) {
    out->concorso = m.capturedView(1).toLongLong();
    SetYear(m.capturedView(2), out);
  } else if (const auto a = alone.match(text.trimmed()); a.hasMatch()) {
    out->concorso = a.capturedView(1).toLongLong();
    SetYear(a.capturedView(2), out);
  }
}

// A text about another game of a portal, not about the SuperEnalotto.
bool AnotherGame(const QString& text) {
  static const QRegularExpression other(QStringLiteral("\\b") + Alternative(Senso::AltroGioco) + QStringLiteral("\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression game(Alternative(Senso::Gioco), QRegularExpression::CaseInsensitiveOption);
  return other.match(text).hasMatch() && !game.match(text).hasMatch();
}

// The pattern of a word about the draw before or after the one shown.
const QRegularExpression& AnotherDrawWord() {
  static const QRegularExpression words(QStringLiteral("\\b") + Alternative(Senso::AltraEstrazione) +
                                            QStringLiteral("\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  return words;
}

// A text about the draw before or after the one shown ("Prossimo concorso n.
// 161", "Estrazione precedente: ..."): no draw of those has its numbers there.
bool AboutAnotherDraw(const QString& text) { return AnotherDrawWord().match(text).hasMatch(); }

// The statement of a text: its number, year and day; nothing for a text
// about another game or about the draw before or after.
Dichiarazione Statement(Dichiarazione::Fonte fonte, const QString& text, bool bare) {
  Dichiarazione d;
  d.fonte = fonte;
  d.testo = text;
  if (AnotherGame(text) || AboutAnotherDraw(text)) return d;
  ReadDraw(text, bare, &d);
  d.giorno = FirstDay(text);
  return d;
}

// The statement of the attributes data-concorso and data-anno of a start tag.
std::optional<Dichiarazione> AttributeStatement(QStringView startTag) {
  static const QRegularExpression attribute(
      QStringLiteral("(?<![\\w-])data-(concorso|anno)\\s*=\\s*([\"']?)\\s*(\\d{1,4})\\s*\\2(?![\\w])"),
      QRegularExpression::CaseInsensitiveOption);
  Dichiarazione d;
  d.fonte = Dichiarazione::Fonte::Attributi;
  QStringList written;
  for (auto it = attribute.globalMatch(startTag); it.hasNext();) {
    const auto m = it.next();
    const bool concorso = m.capturedView(1).compare(u"concorso", Qt::CaseInsensitive) == 0;
    if (concorso && !d.concorso) d.concorso = m.capturedView(3).toLongLong();
    else if (!concorso && !d.anno && !d.anno2) SetYear(m.capturedView(3), &d);
    else continue;
    written << m.captured(0);
  }
  if (written.isEmpty()) return std::nullopt;
  d.testo = written.join(u' ');
  return d;
}

bool IsHeading(const QString& name) {
  return name.size() == 2 && name.at(0) == u'h' && name.at(1) >= u'1' && name.at(1) <= u'6';
}

// A box of its own: what it holds is not said of the numbers outside it.
bool IsBox(const QString& name) {
  static const QStringList names{"aside", "nav", "footer", "table", "ul", "ol", "dl", "select", "form", "iframe"};
  return names.contains(name);
}

bool HasClassConcorso(QStringView startTag) {
  if (!startTag.contains(u"concorso", Qt::CaseInsensitive)) return false;
  static const QRegularExpression cls(QStringLiteral("\\bclass\\s*=\\s*([\"']?)([^\"'>]*)\\1"),
                                      QRegularExpression::CaseInsensitiveOption);
  for (auto it = cls.globalMatch(startTag); it.hasNext();) {
    const auto m = it.next();
    for (const QStringView c : m.capturedView(2).split(u' ', Qt::SkipEmptyParts))
      if (c.compare(u"concorso", Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// ---- The groups of numbers and what is said of each ---------------------------------------

// The element whose start tag holds the position, or -1 (a marker in a
// comment, a script or the text).
int ElementAt(const QVector<Element>& elements, qsizetype at) {
  auto after = std::upper_bound(elements.cbegin(), elements.cend(), at,
                                [](qsizetype pos, const Element& e) { return pos < e.begin; });
  if (after == elements.cbegin()) return -1;
  const int e = int(std::prev(after) - elements.cbegin());
  return at < elements.at(e).tagEnd ? e : -1;
}

bool Within(const QVector<Element>& elements, int e, int ancestor) {
  for (int p = e; p >= 0; p = elements.at(p).parent)
    if (p == ancestor) return true;
  return false;
}

// The nearest element around both (-1: only the page holds both).
int Around(const QVector<Element>& elements, int a, int b) {
  for (int p = a; p >= 0; p = elements.at(p).parent)
    if (Within(elements, b, p)) return p;
  return -1;
}

// The text with each letter in lower case, one character for one: the
// searches for markers, which compare letters without regard to case, run
// on the page so written as plain searches, several times faster.
QString Folded(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  QChar* to = out.data();
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    *to++ = u < 128 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toLower();
  }
  return out;
}

// Every position of the marker in the page written by Folded.
QVector<qsizetype> Positions(QStringView folded, QStringView marker) {
  const QString m = Folded(marker);
  QVector<qsizetype> out;
  for (qsizetype at = folded.indexOf(m); at >= 0; at = folded.indexOf(m, at + m.size())) out << at;
  return out;
}

// The groups of ball markers, in page order, each as the indexes of its balls
// (into `balls`; `folded`: the page written by Folded). A group takes six balls, then the balls that follow in the
// same box with no Jolly or SuperStar marker before them (a seventh ball
// before the Jolly belongs to the group it follows); the next ball starts the
// next group.
QVector<QVector<int>> GroupBalls(QStringView folded, const QVector<Element>& elements,
                                 const QVector<qsizetype>& balls) {
  const QVector<qsizetype> closers = [&] {
    QVector<qsizetype> c = Positions(folded, kJolly) + Positions(folded, kSuperStar);
    std::sort(c.begin(), c.end());
    return c;
  }();
  auto closerBetween = [&closers](qsizetype from, qsizetype to) {
    const auto it = std::upper_bound(closers.cbegin(), closers.cend(), from);
    return it != closers.cend() && *it < to;
  };
  QVector<QVector<int>> groups;
  int i = 0;
  while (i < balls.size()) {
    QVector<int> g;
    const int six = std::min<int>(i + 6, int(balls.size()));
    int box = ElementAt(elements, balls.at(i));
    bool known = box >= 0;
    for (int k = i; k < six; ++k) {
      g << k;
      const int e = ElementAt(elements, balls.at(k));
      if (e < 0) known = false;
      else if (known) box = Around(elements, box, e);
    }
    int k = six;
    while (k < balls.size() && !closerBetween(balls.at(k - 1), balls.at(k))) {
      const int e = ElementAt(elements, balls.at(k));
      if (known && (e < 0 || box < 0 || !Within(elements, e, box))) break;
      g << k++;
    }
    groups << g;
    i = k;
  }
  return groups;
}

// The innermost element whose text or start tag holds the position, or -1.
int Innermost(const QVector<Element>& elements, qsizetype pageSize, qsizetype at) {
  auto after = std::upper_bound(elements.cbegin(), elements.cend(), at,
                                [](qsizetype pos, const Element& e) { return pos < e.begin; });
  if (after == elements.cbegin()) return -1;
  for (int e = int(std::prev(after) - elements.cbegin()); e >= 0; e = elements.at(e).parent) {
    const Element& el = elements.at(e);
    if (at < (el.end < 0 ? pageSize : el.end)) return e;
  }
  return -1;
}

int Depth(const QVector<Element>& elements, int e) {
  int d = 0;
  for (int p = e; p >= 0; p = elements.at(p).parent) ++d;
  return d;
}

// ---- The markers of the summary and of the prizes ---------------------------------------------

// The markers the reading rules read the summary and the prizes by, each with
// how many of it they read: "total-winners", the two "jackpot-amount",
// "Montepremi totale", the rows "2 punti" to "6 punti", "5 punti + Jolly" and
// "0 punti + SuperStar" to "5 punti + SuperStar", each label standing whole.
constexpr int kTotalWinners = 0, kJackpot = 1, kMontepremi = 2;
constexpr int kPunti = 3;       // + 2..6 - 2: "2 punti" .. "6 punti"
constexpr int kJollyRow = 8;     // "5 punti + Jolly"
constexpr int kSuperStarRow = 9;  // + 0..5
constexpr int kKinds = 15;
constexpr int kTimes[kKinds] = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
using Markers = std::array<QVector<qsizetype>, kKinds>;

// Where each marker stands in the page (written by Folded), in page order;
// each row label where it stands whole (LabelEnd).
Markers FindMarkers(QStringView page) {
  Markers m;
  m[kTotalWinners] = Positions(page, u"total-winners");
  m[kJackpot] = Positions(page, u"jackpot-amount");
  m[kMontepremi] = Positions(page, u"Montepremi totale");
  for (const qsizetype at : Positions(page, u" punti")) {
    if (at == 0) continue;
    const QChar digit = page.at(at - 1);
    if (digit < u'0' || digit > u'6') continue;
    const int n = digit.unicode() - u'0';
    const qsizetype label = at - 1;
    if (n >= 2 && LabelEnd(page, label, Riga::Punti) >= 0) m[kPunti + n - 2] << label;
    if (n == 5 && LabelEnd(page, label, Riga::Jolly) >= 0) m[kJollyRow] << label;
    if (n <= 5 && LabelEnd(page, label, Riga::SuperStar) >= 0) m[kSuperStarRow + n] << label;
  }
  return m;
}

using Ranges = QVector<std::pair<qsizetype, qsizetype>>;

// How many of the positions (in page order) stand in [from, to).
qsizetype CountIn(const QVector<qsizetype>& positions, qsizetype from, qsizetype to) {
  return std::lower_bound(positions.cbegin(), positions.cend(), to) -
         std::lower_bound(positions.cbegin(), positions.cend(), from);
}

// How many markers of each kind a stretch of the page holds, each counted up
// to 3 in two bits of its own: enough to tell whether it holds every marker
// as many times as the rules read it.
using Tally = quint32;
constexpr qsizetype kNowhere = std::numeric_limits<qsizetype>::max();

Tally Sum(Tally a, Tally b) {
  if (a == 0 || b == 0) return a | b;
  Tally out = 0;
  for (int k = 0; k < kKinds; ++k)
    out |= std::min<Tally>(3, ((a >> (2 * k)) & 3) + ((b >> (2 * k)) & 3)) << (2 * k);
  return out;
}

bool Complete(Tally t) {
  for (int k = 0; k < kKinds; ++k)
    if (int((t >> (2 * k)) & 3) < kTimes[k]) return false;
  return true;
}

}  // namespace

// What LeggiIdentitaPagina learned of the page's elements and markers, for
// the choice of the draw's group and part.
struct StrutturaPagina {
  QVector<Element> elements;
  qsizetype size = 0;
  QVector<int> groupElement;  // the innermost element around each group's first ball, or -1
  Markers markers;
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
  // A short caption with words about the next or the previous draw, in any
  // element that carries them but a link, a button or a form's, and the box
  // it heads: the nearest element around it that holds a marker, the caption
  // standing before the box's markers (or being the box's own text).
  struct Didascalia {
    int element = -1;
    int box = -1;
    QString testo;
  };
  QVector<Didascalia> didascalie;
  // For each element, and last for the page around them, the markers that
  // stand right in it (not inside an element of its own): how many of each
  // kind, and the first of them (kNowhere: none).
  QVector<Tally> direct;
  QVector<qsizetype> firstDirect;
  QVector<qsizetype> starts;  // each group's first ball, in page order

  qsizetype End(int e) const { return elements.at(e).end < 0 ? size : elements.at(e).end; }
  bool Holds(int e, qsizetype pos) const { return e >= 0 && elements.at(e).begin <= pos && pos < End(e); }
  bool HoldsMarker(int e) const { return CountIn(anyMarker, elements.at(e).begin, End(e)) > 0; }
};

namespace {

// The elements whose words are the page's own navigation (links, buttons,
// forms and their choices), never a caption of a box: "« Estrazione
// precedente" is a link to another page.
bool IsNavigation(const QString& name) {
  static const QStringList names{"a", "nav", "button", "select", "option", "form"};
  return names.contains(name);
}

// The most words a caption has: a heading, not a paragraph of prose ("La
// prossima estrazione si terrà sabato ..." says nothing of the box it is in).
constexpr qsizetype kParoleDidascalia = 12;

}  // namespace

IdentitaPagina LeggiIdentitaPagina(const QString& pagina) {
  IdentitaPagina out;
  const QStringView page(pagina);
  auto structure = std::make_shared<StrutturaPagina>();
  QVector<std::pair<qsizetype, qsizetype>> comments;
  structure->elements = ScanElements(page, &comments);
  structure->size = page.size();
  const QVector<Element>& elements = structure->elements;

  // The title of the page (not one of a drawing).
  for (int e = 0; e < elements.size(); ++e) {
    if (elements.at(e).name != QLatin1String("title")) continue;
    bool inDrawing = false;
    for (int p = elements.at(e).parent; p >= 0 && !inDrawing; p = elements.at(p).parent)
      inDrawing = elements.at(p).name == QLatin1String("svg");
    if (inDrawing) continue;
    const Dichiarazione d = Statement(Dichiarazione::Fonte::Titolo, ElementText(page, elements.at(e)), false);
    if (d.Parti() > 0) out.titolo = d;
    break;
  }

  const QString folded = Folded(page);
  const QVector<qsizetype> balls = Positions(folded, kBall);
  if (balls.isEmpty()) return out;
  const QVector<QVector<int>> groups = GroupBalls(folded, elements, balls);

  // The markers of the summary and the prizes.
  structure->markers = FindMarkers(folded);
  for (const auto& kind : structure->markers) structure->anyMarker += kind;
  structure->anyMarker += balls;
  std::sort(structure->anyMarker.begin(), structure->anyMarker.end());
  structure->direct.fill(0, elements.size() + 1);
  structure->firstDirect.fill(kNowhere, elements.size() + 1);
  for (int k = 0; k < kKinds; ++k)
    for (const qsizetype at : structure->markers.at(k)) {
      const int e = Innermost(elements, page.size(), at);
      const int slot = e < 0 ? int(elements.size()) : e;
      structure->direct[slot] = Sum(structure->direct.at(slot), Tally(1) << (2 * k));
      structure->firstDirect[slot] = std::min(structure->firstDirect.at(slot), at);
    }
  for (const auto& g : groups) structure->starts << balls.at(g.first());

  // Whether an element holds balls of another group than g.
  auto holdsOthers = [&](int e, int g) {
    const qsizetype from = elements.at(e).begin, to = structure->End(e);
    const auto first = balls.cbegin() + groups.at(g).first(), last = balls.cbegin() + groups.at(g).last() + 1;
    const qsizetype own = std::lower_bound(first, last, to) - std::lower_bound(first, last, from);
    return CountIn(balls, from, to) > own;
  };

  // The headings and the elements of class "concorso" of the page, with what
  // each says; and every heading, caption, "concorso" element and carrier of
  // data attributes that names a draw, with the box it heads.
  struct Speaker {
    int element;
    Dichiarazione said;
    int box;  // the nearest element around it that holds a marker, -1: none
  };
  QVector<Speaker> speakers;
  // Only what can speak of some group's numbers, or head a box apart from
  // some group, is read: a page may hold thousands of such elements after its
  // numbers (a table of every draw), each a box of the whole page.
  const qsizetype firstStart = balls.at(groups.first().first());
  const qsizetype lastStart = balls.at(groups.last().first());
  auto apart = [&](int box) {
    return box >= 0 && !(structure->Holds(box, firstStart) && structure->Holds(box, lastStart));
  };
  // The start tags that write "concorso" or "data-" (one search of the page each).
  QVector<quint8> writes(elements.size(), 0);
  for (const qsizetype at : Positions(folded, u"concorso"))
    if (const int e = ElementAt(elements, at); e >= 0) writes[e] |= 1;
  for (const qsizetype at : Positions(folded, u"data-"))
    if (const int e = ElementAt(elements, at); e >= 0) writes[e] |= 2;
  for (int e = 0; e < elements.size(); ++e) {
    const Element& el = elements.at(e);
    const bool isHeading = IsHeading(el.name);
    const bool isCaption = el.name == QLatin1String("caption");
    if (!isHeading && !isCaption && writes.at(e) == 0) continue;
    const QStringView startTag = page.mid(el.begin, el.tagEnd - el.begin);
    if (isHeading || isCaption || (writes.at(e) & 1) != 0) {
      int box = e;
      while (box >= 0 && !structure->HoldsMarker(box)) box = elements.at(box).parent;
      const bool heads = apart(box);
      const bool speaks = !isCaption && el.begin < lastStart;
      const bool isConcorso = (heads || speaks) && !isHeading && !isCaption && HasClassConcorso(startTag);
      if (isHeading || isCaption || isConcorso) {
        const QString text = ElementText(page, el);
        const auto fonte = isConcorso ? Dichiarazione::Fonte::Concorso : Dichiarazione::Fonte::Intestazione;
        const Dichiarazione d = Statement(fonte, text, isConcorso);
        if (speaks) speakers.push_back({e, d, box});
        if (heads && d.Parti() > 0) structure->testate.push_back({d, box});
      }
    }
    if ((writes.at(e) & 2) != 0 && apart(e) && structure->HoldsMarker(e))
      if (auto d = AttributeStatement(startTag)) {
        d->elemento = e;
        structure->testate.push_back({*d, e});
      }
  }

  // The captions about the next or the previous draw: each word looked for by
  // its stem ("prossim", "precedent", "successiv") and taken whole (one of
  // the stem's endings, then no letter or digit), in the text of the page
  // (not in a tag, a comment, a script or a style). A page may hold the words
  // thousands of times: each costs a few lookups, and the box of each element
  // is found once.
  {
    QVector<std::pair<QString, QString>> endings;  // each stem, with the last letters of its words
    for (const QString& word : Parole(Senso::AltraEstrazione)) {
      if (endings.isEmpty() || endings.last().first != word.chopped(1)) endings.push_back({word.chopped(1), {}});
      endings.last().second += word.back();
    }

    // The nearest element around each element (itself included) that holds a
    // marker: -1 none, -2 not known yet.
    QVector<int> boxOf(elements.size(), -2);
    auto boxFor = [&](int e) {
      QVector<int> path;
      int box = e;
      while (box >= 0 && boxOf.at(box) == -2 && !structure->HoldsMarker(box)) {
        path << box;
        box = elements.at(box).parent;
      }
      if (box >= 0 && boxOf.at(box) != -2) box = boxOf.at(box);
      else if (box >= 0) boxOf[box] = box;
      for (const int p : path) boxOf[p] = box;
      return box;
    };
    QVector<bool> headed(elements.size(), false);
    for (const auto& [stem, last] : endings) {
      const qsizetype length = stem.size();
      // The words come in page order: the element whose start tag stands last
      // before each, and the comment, are found by walking on.
      int started = -1;
      qsizetype comment = 0;
      for (const qsizetype at : Positions(folded, stem)) {
        if (at > 0 && folded.at(at - 1).isLetterOrNumber()) continue;
        if (at + length >= folded.size() || !last.contains(folded.at(at + length))) continue;
        if (at + length + 1 < folded.size() && folded.at(at + length + 1).isLetterOrNumber()) continue;
        while (started + 1 < elements.size() && elements.at(started + 1).begin <= at) ++started;
        while (comment < comments.size() && comments.at(comment).second <= at) ++comment;
        if (comment < comments.size() && comments.at(comment).first <= at) continue;  // in a comment
        if (started < 0 || at < elements.at(started).tagEnd) continue;                // in a tag, or before any
        int caption = started;
        while (caption >= 0 && at >= structure->End(caption)) caption = elements.at(caption).parent;
        if (caption < 0 || (elements.at(caption).flags & kRawText) != 0) continue;
        const int box = boxFor(caption);
        if (box < 0 || headed.at(box)) continue;
        bool navigation = false;
        for (int p = caption; p >= 0 && !navigation; p = elements.at(p).parent)
          navigation = IsNavigation(elements.at(p).name);
        if (navigation) continue;
        // A caption heads what follows it: words after a box's first marker
        // say nothing of the box.
        if (box != caption) {
          const auto first = std::lower_bound(structure->anyMarker.cbegin(), structure->anyMarker.cend(),
                                              elements.at(box).begin);
          if (first != structure->anyMarker.cend() && *first < elements.at(caption).begin) continue;
        }
        const QString text = ElementText(page, elements.at(caption));
        if (text.count(u' ') + 1 > kParoleDidascalia) continue;
        headed[box] = true;
        structure->didascalie.push_back({caption, box, text});
      }
    }
  }

  structure->groupElement.resize(groups.size());
  QVector<int> level(elements.size(), -1);
  for (int g = 0; g < groups.size(); ++g) {
    GruppoNumeri gruppo;
    gruppo.inizio = balls.at(groups.at(g).first());
    gruppo.fine = g + 1 < groups.size() ? balls.at(groups.at(g + 1).first()) : -1;
    structure->groupElement[g] = Innermost(elements, page.size(), gruppo.inizio);
    const int marker = ElementAt(elements, gruppo.inizio);
    if (marker >= 0) {
      // The elements around the numbers, innermost first, each a level; the
      // page itself is the last.
      QVector<int> chain;
      for (int p = marker; p >= 0; p = elements.at(p).parent) chain << p;
      for (int k = 0; k < chain.size(); ++k) level[chain.at(k)] = k;
      // Walking out, level by level, the heading (of the highest rank, then
      // the nearest) and the nearest "concorso" element before the numbers,
      // of the first level where one of them speaks. The speakers of a level
      // are those inside its element and not inside the one it encloses (that
      // one included).
      for (int k = 1; k <= chain.size() && gruppo.dichiarazioni.isEmpty(); ++k) {
        const int levelElement = k < chain.size() ? chain.at(k) : -1;
        const qsizetype after = k < chain.size() ? elements.at(chain.at(k)).begin : -1;
        const qsizetype upTo = elements.at(chain.at(k - 1)).begin;
        auto byStart = [&elements](const Speaker& sp, qsizetype at) { return elements.at(sp.element).begin < at; };
        auto it = std::lower_bound(speakers.cbegin(), speakers.cend(), after + 1, byStart);
        // The speakers of the level that speak of these numbers, each with
        // the element of the level it stands in (itself, when it stands right
        // in the level).
        QVector<std::pair<const Speaker*, int>> heard;
        for (; it != speakers.cend() && elements.at(it->element).begin <= upTo; ++it) {
          const Speaker& sp = *it;
          const int e = sp.element;
          // On the way to the level, a box of its own or one of another group hides it.
          bool hidden = false;
          int block = e;
          for (int p = elements.at(e).parent; p >= 0 && level.at(p) < 0; p = elements.at(p).parent) {
            if (IsBox(elements.at(p).name) || holdsOthers(p, g)) hidden = true;
            block = p;
          }
          // The heading of a box of numbers or prizes that are not these is not said of them either.
          if (sp.box >= 0 && !structure->Holds(sp.box, gruppo.inizio)) hidden = true;
          if (hidden || holdsOthers(e, g) || sp.said.Parti() == 0) continue;
          heard.push_back({&sp, block});
        }
        // The heading: a higher rank decides, then the later one, which is nearer.
        const std::pair<const Speaker*, int>* heading = nullptr;
        int rank = 7;
        for (const auto& h : heard) {
          if (!IsHeading(elements.at(h.first->element).name)) continue;
          const int r = elements.at(h.first->element).name.at(1).unicode() - u'0';
          if (r <= rank) {
            heading = &h;
            rank = r;
          }
        }
        // The "concorso" element, the later one (nearer): one standing right
        // in the level, or beside the heading that speaks; one inside a box of
        // its own, a box between the draw's heading and its numbers, speaks
        // only for that box, as the box's heading does.
        const std::pair<const Speaker*, int>* concorso = nullptr;
        for (const auto& h : heard)
          if (!IsHeading(elements.at(h.first->element).name) &&
              (h.second == h.first->element || (heading && h.second == heading->second)))
            concorso = &h;
        for (const auto* said : {heading, concorso}) {
          if (!said) continue;
          Dichiarazione d = said->first->said;
          d.elemento = levelElement;
          gruppo.dichiarazioni << d;
        }
      }
      // The attributes of the nearest element that carries them.
      for (const int e : chain) {
        const Element& el = elements.at(e);
        if ((writes.at(e) & 2) == 0) continue;
        if (auto d = AttributeStatement(page.mid(el.begin, el.tagEnd - el.begin))) {
          d->elemento = e;
          gruppo.dichiarazioni << *d;
          break;
        }
      }
      for (const int p : chain) level[p] = -1;
    }
    out.gruppi << gruppo;
  }
  out.struttura = std::move(structure);
  return out;
}

namespace {

// Whether a statement names something other than the draw looked for.
bool Contradicts(const Dichiarazione& d, qint64 concorso, const QDate& giorno) {
  return (d.concorso && *d.concorso != concorso) || (d.anno && *d.anno != giorno.year()) ||
         (d.anno2 && *d.anno2 != giorno.year() % 100) || (d.giorno && *d.giorno != giorno);
}

// A statement quoted as the page wrote it (a long one cut).
QString Quoted(const QString& text) {
  constexpr qsizetype kMost = 100;
  QString t = text;
  for (QChar& c : t)
    if (c.category() == QChar::Other_Control) c = u'?';
  return u'"' + (t.size() > kMost ? t.left(kMost) + QStringLiteral("...") : t) + u'"';
}

// The draw that data attributes name, in words: "il concorso 62 del 2026",
// "il concorso 62/26", "il concorso 62", "l'anno 2025".
QString InWords(const Dichiarazione& d) {
  const QString year = d.anno ? QString::number(*d.anno) : d.anno2 ? QString::number(*d.anno2) : QString();
  if (!d.concorso) return QStringLiteral("l'anno %1").arg(year);
  if (d.anno) return QStringLiteral("il concorso %1 del %2").arg(*d.concorso).arg(year);
  if (d.anno2) return QStringLiteral("il concorso %1/%2").arg(*d.concorso).arg(*d.anno2, 2, 10, QLatin1Char('0'));
  return QStringLiteral("il concorso %1").arg(*d.concorso);
}

// What a statement says, for the log: `il titolo della pagina dice "..."`.
QString Said(const Dichiarazione& d) {
  switch (d.fonte) {
    case Dichiarazione::Fonte::Titolo:
      return QStringLiteral("il titolo della pagina dice %1").arg(Quoted(d.testo));
    case Dichiarazione::Fonte::Intestazione:
      return QStringLiteral("l'intestazione dell'estrazione dice %1").arg(Quoted(d.testo));
    case Dichiarazione::Fonte::Concorso:
      return QStringLiteral("la pagina indica il concorso %1").arg(Quoted(d.testo));
    case Dichiarazione::Fonte::Attributi:
      return QStringLiteral("i dati della pagina indicano %1").arg(InWords(d));
  }
  return QString();
}

// What a box says, after "un riquadro": `dice "..."`, `indica il concorso 63 del 2026`.
QString SaysOfItself(const Dichiarazione& d) {
  return d.fonte == Dichiarazione::Fonte::Attributi ? QStringLiteral("indica ") + InWords(d)
                                                     : QStringLiteral("dice ") + Quoted(d.testo);
}

// Of the statements, the one that contradicts the draw and names most (of
// those, the heading before the "concorso" element before the attributes),
// or none.
const Dichiarazione* Contradiction(const QVector<Dichiarazione>& said, qint64 concorso, const QDate& giorno) {
  const Dichiarazione* shown = nullptr;
  for (const Dichiarazione& d : said)
    if (Contradicts(d, concorso, giorno) &&
        (!shown || d.Parti() > shown->Parti() || (d.Parti() == shown->Parti() && d.fonte < shown->fonte)))
      shown = &d;
  return shown;
}

// The numbers of a group as the rules read them, blanks dropped.
QStringList NumbersOf(QStringView page, const GruppoNumeri& g) {
  Reader r(nullptr, nullptr);
  QStringList out;
  ReadNumbers(r, Stretch(page, g), [&out](const QString&, QStringView v) { out << v.trimmed().toString(); });
  return out;
}

// ---- The parts of the page ---------------------------------------------------------------------
//
// The markers outside the boxes left out, element by element, for every group
// at once: a box is left out when it holds a group's first ball (for any
// other group, the largest element around that ball that does not hold the
// group's own), or when it is one of the boxes `leftOut` names and does not
// hold the group's numbers. For each element (and last for the page): the
// markers of its children that hold no group's first ball (those inside the
// boxes `leftOut` names are not seen), outside the boxes named in them; and
// the first of those.
struct Tallies {
  QVector<bool> leftOut;  // the boxes named
  QVector<Tally> children;
  QVector<qsizetype> firstInChildren;
};

Tallies Tallied(const StrutturaPagina& s, QVector<bool> leftOut) {
  const int count = int(s.elements.size());
  Tallies t;
  t.leftOut = std::move(leftOut);
  t.children.fill(0, count + 1);
  t.firstInChildren.fill(kNowhere, count + 1);
  QVector<Tally> inside(count + 1, 0);  // in its descendants, outside the boxes named in them
  QVector<qsizetype> firstInside(count + 1, kNowhere);
  // The groups' first balls in each element's descendants, outside the boxes named.
  QVector<int> starts(count + 1, 0);
  for (const qsizetype at : s.starts) {
    const int e = Innermost(s.elements, s.size, at);
    ++starts[e < 0 ? count : e];
  }
  // Children come after their parents: from the last element back, each is
  // complete before it is added to its parent.
  for (int e = count - 1; e >= 0; --e) {
    const bool out = t.leftOut.at(e);
    const Tally here = out ? 0 : Sum(s.direct.at(e), inside.at(e));
    const qsizetype first = out ? kNowhere : std::min(s.firstDirect.at(e), firstInside.at(e));
    const int parent = s.elements.at(e).parent < 0 ? count : s.elements.at(e).parent;
    inside[parent] = Sum(inside.at(parent), here);
    firstInside[parent] = std::min(firstInside.at(parent), first);
    const int seen = out ? 0 : starts.at(e);
    starts[parent] += seen;
    if (seen == 0) {
      t.children[parent] = Sum(t.children.at(parent), here);
      t.firstInChildren[parent] = std::min(t.firstInChildren.at(parent), first);
    }
  }
  return t;
}

// One group as the draw looked for: its own part of the page, and where its
// prizes start there.
struct Candidato {
  const Tallies* tallies = nullptr;  // the boxes left out
  int part = -1;                     // the element of its part; -1: the whole page
  qsizetype prizes = -1;             // its first summary or prize marker in its part; -1: none
  // How near it stands to its prizes: the depth of its part, then of the
  // element around both its numbers and its first prize marker, then the
  // distance between them in the page.
  std::tuple<int, int, qsizetype> near{0, 0, std::numeric_limits<qsizetype>::min()};
};

// The group's part with the boxes of `t` left out: the innermost element
// around its numbers that holds every marker, else the whole page; false
// when not even the whole page does.
bool PartOf(const StrutturaPagina& s, int g, const Tallies& t, Candidato* c) {
  const int page = int(s.elements.size());
  Tally held = 0;
  qsizetype first = kNowhere;
  c->tallies = &t;
  c->part = -1;
  bool complete = false;
  for (int p = s.groupElement.at(g);; p = s.elements.at(p).parent) {
    const int slot = p < 0 ? page : p;
    held = Sum(Sum(held, s.direct.at(slot)), t.children.at(slot));
    first = std::min({first, s.firstDirect.at(slot), t.firstInChildren.at(slot)});
    complete = Complete(held);
    if (complete || p < 0) {
      c->part = complete ? p : -1;
      break;
    }
  }
  c->prizes = first == kNowhere ? -1 : first;
  return complete;
}

Candidato Evaluate(const StrutturaPagina& s, int g, const Tallies& others, const Tallies& headed) {
  Candidato c;
  // The boxes of this draw apart from its numbers are left out too when its
  // part holds every marker without them.
  if (&headed == &others || !PartOf(s, g, headed, &c)) PartOf(s, g, others, &c);
  if (c.prizes >= 0) {
    const int around = s.groupElement.at(g);
    const int shared = around < 0 ? -1 : Around(s.elements, around, Innermost(s.elements, s.size, c.prizes));
    c.near = {Depth(s.elements, c.part), Depth(s.elements, shared), -std::abs(c.prizes - s.starts.at(g))};
  }
  return c;
}

// ---- The rules that leave boxes out of the draw's part -----------------------------------------
//
// A box is left out of the part where the draw's summary and prizes are read
// (and its blocks are never read as the draw's) by the first of these rules
// that takes it, each needed by the page shape its comment names.
enum Riquadro : quint8 {
  // The box of another group's numbers: the largest element around them that
  // does not hold the draw's own. A ticker or a column of the site's newest
  // draw, the previous draw's whole article in the same <main>.
  kAltriNumeri = 1,
  // A box whose heading, caption, "concorso" element or data attributes name
  // another draw. An <aside> "Quote dell'ultimo concorso n. 162" with its
  // prize table, a "total-winners" box "Ultimo concorso n. 162", a sidebar
  // with data-concorso="162", a table captioned with another draw.
  kAltraNominata = 2,
  // A box headed by a short caption about the next or the previous draw
  // ("Prossima estrazione", "Concorso precedente n. 61", "Estrazione
  // precedente"), whatever element carries the words, when the rest of the
  // page still holds every marker the rules read and nothing in the box says
  // it is the draw looked for. A section about the previous draw with its
  // numbers, summary and prizes inside the draw's own article; the next
  // draw's jackpot box captioned by a <p> at the top of a <main>.
  kProssimaOPrecedente = 4,
  // A box headed by the draw itself apart from its numbers, left out when the
  // part holds every marker without it. A box of the draw's own prize table,
  // its rows in an order of its own, before the draw on the page of the
  // newest draw.
  kStessaAParte = 8,
};

const struct {
  Riquadro riquadro;
  const char* nome;
} kRiquadri[] = {
    {kAltriNumeri, "riquadro di altri numeri"},
    {kAltraNominata, "riquadro di un'altra estrazione"},
    {kProssimaOPrecedente, "riquadro della prossima o della precedente"},
    {kStessaAParte, "riquadro della stessa estrazione a parte"},
};

// The ranges of the page left out for the group (the boxes of the other
// groups' numbers, each up to a box `t` names, and the boxes `t` names that do
// not hold its own), with
// the rules that left them out (`perche`, per element) into `regole`.
Ranges BoxesOf(const StrutturaPagina& s, int g, const Tallies& t, const QVector<quint8>& perche, quint8* regole) {
  const qsizetype start = s.starts.at(g);
  Ranges boxes;
  for (int h = 0; h < s.starts.size(); ++h) {
    int box = s.groupElement.at(h);
    if (h == g || box < 0 || s.Holds(box, start)) continue;
    // (Up to a box `t` names, which is left out whole below: what stands
    // around it is not the other group's.)
    while (!t.leftOut.at(box) && s.elements.at(box).parent >= 0 && !s.Holds(s.elements.at(box).parent, start))
      box = s.elements.at(box).parent;
    boxes << std::make_pair(s.elements.at(box).begin, s.End(box));
    *regole |= kAltriNumeri;
  }
  for (int e = 0; e < s.elements.size(); ++e)
    if (t.leftOut.at(e) && !s.Holds(e, start)) {
      boxes << std::make_pair(s.elements.at(e).begin, s.End(e));
      *regole |= perche.at(e);
    }
  std::sort(boxes.begin(), boxes.end());
  Ranges merged;
  for (const auto& r : boxes) {
    if (!merged.isEmpty() && r.first <= merged.last().second)
      merged.last().second = std::max(merged.last().second, r.second);
    else
      merged << r;
  }
  return merged;
}

// ---- The choice of the draw's group ------------------------------------------------------------

// What a rule decides: the group read, or the page refused and why.
struct Verdetto {
  SceltaNumeri::Esito esito = SceltaNumeri::Esito::Letta;
  int gruppo = -1;  // the group read; -1: the page read whole
  QString detto;    // what shows it, in words
};

constexpr int kNessunRisultato = -2;

// What the rules of the choice know of the page and of the draw looked for.
class Contesto {
 public:
  Contesto(const QString& pagina, const IdentitaPagina& identita, qint64 concorso, const QDate& giorno);
  Contesto(const Contesto&) = delete;
  Contesto& operator=(const Contesto&) = delete;

  const QString& pagina;
  const IdentitaPagina& identita;
  const qint64 concorso;
  const QDate giorno;
  const StrutturaPagina* s = nullptr;  // none: the page shows no numbers
  QVector<quint8> perche;              // per element: the rule that leaves it out of another draw's part
  Tallies altrui, intestati;           // the boxes of other draws left out; and those of any draw
  bool stessi = true;                  // no box is headed by the draw itself
  QVector<Candidato> candidati;
  // The groups in a box about the next or the previous draw: never read, nor
  // heard (rule of the box kProssimaOPrecedente).
  QVector<bool> fuori;
  // Each group's result: the innermost element around its numbers that holds
  // a summary or prize marker outside the other groups' boxes (-1: the page;
  // kNessunRisultato: none, numbers alone).
  QVector<int> risultato;
  // The groups whose statements name the draw only because they are said
  // around several results of which this is not the one standing right there
  // (the article's heading over a box or a carousel of results inside it).
  QVector<bool> ereditata;
  QVector<int> conPremi;  // the groups that may be the draw: those whose part holds prizes (all, when none does)

  const QVector<Dichiarazione>& Detto(int g) const { return identita.gruppi.at(g).dichiarazioni; }
  const Dichiarazione* Contraddizione(int g) const { return Contradiction(Detto(g), concorso, giorno); }
  bool Nomina(int g) const { return !Detto(g).isEmpty() && !Contraddizione(g) && !ereditata.at(g); }
  bool Muta(int g) const { return Detto(g).isEmpty(); }
  bool TitoloNomina() const { return identita.titolo && !Contradicts(*identita.titolo, concorso, giorno); }
  bool TitoloContraddice() const { return identita.titolo && Contradicts(*identita.titolo, concorso, giorno); }
  QStringList Numeri(int g) const { return NumbersOf(pagina, identita.gruppi.at(g)); }
  // Of the groups that may be the draw and pass `which`, the nearest to its prizes; -1: none.
  template <typename Which>
  int PiuVicina(Which which) const {
    int best = -1;
    for (const int g : conPremi)
      if (which(g) && (best < 0 || candidati.at(g).near > candidati.at(best).near)) best = g;
    return best;
  }
  // The group whose statements name the draw looked for, nearest to its prizes.
  int Nominata() const { return PiuVicina([this](int g) { return Nomina(g); }); }
  // The groups that say nothing and have prizes of their own.
  QVector<int> Mute() const {
    QVector<int> out;
    for (const int g : conPremi)
      if (candidati.at(g).prizes >= 0 && Muta(g)) out << g;
    return out;
  }
  // The page's own group when none names the draw: the nearest to its prizes;
  // when that one names another draw while the title names the draw looked
  // for, the one group that says nothing and has prizes of its own.
  int Propria() const {
    const int own = PiuVicina([](int) { return true; });
    if (own >= 0 && Contraddizione(own) && TitoloNomina() && Mute().size() == 1) return Mute().first();
    return own;
  }

 private:
  // Whether the rest of the page, without the element, still holds every
  // marker the rules read and some group's numbers.
  bool CompletaSenza(int e) const;
  // Whether a heading, "concorso" element or attributes heading the element say it is the draw looked for.
  bool NominataDa(int e) const;
};

Contesto::Contesto(const QString& pagina_, const IdentitaPagina& identita_, qint64 concorso_, const QDate& giorno_)
    : pagina(pagina_), identita(identita_), concorso(concorso_), giorno(giorno_) {
  if (identita.gruppi.isEmpty() || !identita.struttura) return;
  s = identita.struttura.get();
  const int elementi = int(s->elements.size());
  const int gruppi = int(identita.gruppi.size());
  perche.fill(0, elementi);
  QVector<bool> byOthers(elementi, false), byAny(elementi, false);
  for (const auto& t : s->testate) {
    if (t.box < 0) continue;
    byAny[t.box] = true;
    if (Contradicts(t.detto, concorso, giorno)) {
      byOthers[t.box] = true;
      perche[t.box] |= kAltraNominata;
    }
  }
  // The boxes captioned about the next or the previous draw, and the groups in them.
  fuori.fill(false, gruppi);
  QVector<int> captioned;
  for (const auto& d : s->didascalie)
    if (!NominataDa(d.box) && CompletaSenza(d.box)) captioned << d.box;
  for (const int box : captioned)
    for (int g = 0; g < gruppi; ++g)
      if (s->Holds(box, s->starts.at(g))) fuori[g] = true;
  // Boxes that would take every group away are not believed: the page shows
  // its draw somewhere.
  if (std::all_of(fuori.cbegin(), fuori.cend(), [](bool f) { return f; })) {
    captioned.clear();
    fuori.fill(false);
  }
  for (const int box : captioned) {
    byOthers[box] = byAny[box] = true;
    perche[box] |= kProssimaOPrecedente;
  }
  for (int e = 0; e < elementi; ++e) {
    if (byAny.at(e) && !byOthers.at(e)) perche[e] |= kStessaAParte;
    stessi = stessi && byAny.at(e) == byOthers.at(e);
  }
  altrui = Tallied(*s, byOthers);
  if (!stessi) intestati = Tallied(*s, byAny);
  candidati.reserve(gruppi);
  for (int g = 0; g < gruppi; ++g) candidati << Evaluate(*s, g, altrui, stessi ? altrui : intestati);

  // The results, and how many of those that say nothing else of themselves
  // stand in each element.
  risultato.fill(kNessunRisultato, gruppi);
  for (int g = 0; g < gruppi; ++g) {
    Tally held = 0;
    for (int p = s->groupElement.at(g);; p = s->elements.at(p).parent) {
      const int slot = p < 0 ? elementi : p;
      held = Sum(Sum(held, s->direct.at(slot)), altrui.children.at(slot));
      if (held != 0) {
        risultato[g] = p;
        break;
      }
      if (p < 0) break;
    }
  }
  QHash<int, int> risultati;  // element -> results in it
  int risultatiPagina = 0;
  for (int g = 0; g < gruppi; ++g) {
    if (risultato.at(g) == kNessunRisultato || fuori.at(g) || Contraddizione(g)) continue;
    ++risultatiPagina;
    for (int p = risultato.at(g); p >= 0; p = s->elements.at(p).parent) ++risultati[p];
  }
  ereditata.fill(false, gruppi);
  for (int g = 0; g < gruppi; ++g) {
    if (Detto(g).isEmpty() || Contraddizione(g)) continue;
    ereditata[g] = std::all_of(Detto(g).cbegin(), Detto(g).cend(), [&](const Dichiarazione& d) {
      const int around = d.elemento < 0 ? risultatiPagina : risultati.value(d.elemento);
      return around >= 2 && risultato.at(g) != d.elemento;
    });
  }

  for (int g = 0; g < gruppi; ++g)
    if (!fuori.at(g) && candidati.at(g).prizes >= 0) conPremi << g;
  if (conPremi.isEmpty())
    for (int g = 0; g < gruppi; ++g)
      if (!fuori.at(g)) conPremi << g;
}

bool Contesto::CompletaSenza(int e) const {
  const qsizetype from = s->elements.at(e).begin, to = s->End(e);
  for (int k = 0; k < kKinds; ++k)
    if (s->markers.at(k).size() - CountIn(s->markers.at(k), from, to) < kTimes[k]) return false;
  return s->starts.size() - CountIn(s->starts, from, to) > 0;
}

bool Contesto::NominataDa(int e) const {
  return std::any_of(s->testate.cbegin(), s->testate.cend(), [&](const StrutturaPagina::Testata& t) {
    return t.box == e && !Contradicts(t.detto, concorso, giorno);
  });
}

// ---- The rules of the choice -------------------------------------------------------------------
//
// Tried in order; the first that gives a verdict decides. Each comment names
// the page shape that needs the rule.

using Regola = std::optional<Verdetto> (*)(const Contesto&);

Verdetto Leggi(int g) { return {SceltaNumeri::Esito::Letta, g, {}}; }
Verdetto Altra(const Dichiarazione& d) { return {SceltaNumeri::Esito::AltraEstrazione, -1, Said(d)}; }

// No ball markers at all (an error page, another layout): the page is read
// whole, so that the reading names what it lacks, unless its title already
// names another draw.
std::optional<Verdetto> NessunNumero(const Contesto& c) {
  if (c.s) return std::nullopt;
  if (c.TitoloContraddice()) return Altra(*c.identita.titolo);
  return Leggi(-1);
}

// A group names the draw, and another that reads the same prizes, at least as
// near to them, names another draw: the page's numbers are another draw's. The
// wrong page at a draw's address, holding a box of earlier draws that names
// the draw looked for.
std::optional<Verdetto> AltraAltrettantoVicina(const Contesto& c) {
  const int named = c.Nominata();
  if (named < 0 || c.candidati.at(named).prizes < 0) return std::nullopt;
  const Candidato& chosen = c.candidati.at(named);
  for (const int h : c.conPremi) {
    const Candidato& other = c.candidati.at(h);
    if (h == named || other.prizes != chosen.prizes || other.near < chosen.near) continue;
    if (const Dichiarazione* d = c.Contraddizione(h)) return Altra(*d);
  }
  return std::nullopt;
}

// A group names the draw, and another that reads the same prizes, at least as
// near to them, says nothing and shows other numbers: which are the draw's?
// A ticker naming the draw looked for on a page whose own numbers say nothing.
std::optional<Verdetto> MutaAltrettantoVicina(const Contesto& c) {
  const int named = c.Nominata();
  if (named < 0 || c.candidati.at(named).prizes < 0) return std::nullopt;
  const Candidato& chosen = c.candidati.at(named);
  for (const int h : c.conPremi) {
    const Candidato& other = c.candidati.at(h);
    if (h == named || other.prizes != chosen.prizes || other.near < chosen.near || !c.Muta(h)) continue;
    if (c.Numeri(h) != c.Numeri(named))
      return Verdetto{SceltaNumeri::Esito::NumeriDiversi, -1, SaysOfItself(c.Detto(named).first())};
  }
  return std::nullopt;
}

// The group whose nearest statements name the draw looked for is read. The
// local site's own page; a ticker or a box of another draw beside it.
std::optional<Verdetto> LaNomina(const Contesto& c) {
  const int named = c.Nominata();
  if (named < 0) return std::nullopt;
  return Leggi(named);
}

// Only statements said around several results name the draw, and none of
// those results stands right where they are said: nothing tells which is the
// draw's. An article whose heading names the draw over a carousel of results.
std::optional<Verdetto> PiuRisultatiSottoUnNome(const Contesto& c) {
  for (const int g : c.conPremi)
    if (c.ereditata.at(g)) return Verdetto{SceltaNumeri::Esito::Indistinte, -1, {}};
  return std::nullopt;
}

// Two groups that say nothing, each with prizes in a part of its own and
// other numbers, are two draws the page does not tell apart (side by side, or
// a box of the latest results as whole as the draw's own part): nearness to
// the prizes cannot tell which is the draw looked for.
std::optional<Verdetto> DueMute(const Contesto& c) {
  const QVector<int> silent = c.Mute();
  for (int i = 0; i < silent.size(); ++i) {
    for (int j = i + 1; j < silent.size(); ++j) {
      const Candidato& a = c.candidati.at(silent.at(i));
      const Candidato& b = c.candidati.at(silent.at(j));
      if (a.part == b.part || a.prizes == b.prizes) continue;
      if (c.Numeri(silent.at(i)) == c.Numeri(silent.at(j))) continue;
      return Verdetto{SceltaNumeri::Esito::Indistinte, -1, {}};
    }
  }
  return std::nullopt;
}

// The group nearest to the prizes names another draw: the page is about that
// draw, whatever its title says. The next draw's page at the address of the
// draw looked for. (When the title names the draw looked for and one group
// alone says nothing and has prizes of its own, that one is the draw's and
// the other a box of another draw.)
std::optional<Verdetto> LaPiuVicinaEAltra(const Contesto& c) {
  const int own = c.Propria();
  if (own < 0) return std::nullopt;
  if (const Dichiarazione* d = c.Contraddizione(own)) return Altra(*d);
  return std::nullopt;
}

// Nothing near the page's own numbers names their draw, and the title names
// another: the page is about that draw. A page of the markers only under the
// title of another draw.
std::optional<Verdetto> TitoloDiUnAltra(const Contesto& c) {
  if (c.TitoloContraddice()) return Altra(*c.identita.titolo);
  return std::nullopt;
}

// Nothing near the page's own numbers names their draw, and another group
// says it is the draw looked for with other numbers: which are the draw's?
// A box naming the draw looked for, with other numbers and no prizes.
std::optional<Verdetto> UnAltroLaNomina(const Contesto& c) {
  const int own = c.Propria();
  const QStringList numbers = c.Numeri(own);
  for (int g = 0; g < c.identita.gruppi.size(); ++g) {
    if (g == own || c.fuori.at(g) || !c.Nomina(g) || c.Numeri(g) == numbers) continue;
    return Verdetto{SceltaNumeri::Esito::NumeriDiversi, -1, SaysOfItself(c.Detto(g).first())};
  }
  return std::nullopt;
}

// The group nearest to its prizes is the page's own. A page of the markers
// only; a ticker of the newest draw's numbers alone before it.
std::optional<Verdetto> LaPiuVicina(const Contesto& c) { return Leggi(c.Propria()); }

const struct {
  const char* nome;
  Regola regola;
} kRegole[] = {
    {"nessun numero", NessunNumero},
    {"un'altra estrazione altrettanto vicina ai premi", AltraAltrettantoVicina},
    {"numeri muti altrettanto vicini ai premi", MutaAltrettantoVicina},
    {"il gruppo che nomina l'estrazione", LaNomina},
    {"più risultati sotto un solo nome", PiuRisultatiSottoUnNome},
    {"due estrazioni che non dicono quale sono", DueMute},
    {"la più vicina ai premi è un'altra estrazione", LaPiuVicinaEAltra},
    {"il titolo nomina un'altra estrazione", TitoloDiUnAltra},
    {"un riquadro la nomina con altri numeri", UnAltroLaNomina},
    {"la più vicina ai premi", LaPiuVicina},
};

}  // namespace

namespace {

// The names of a table of rules, in its order.
template <typename Table>
QStringList Nomi(const Table& table) {
  QStringList n;
  for (const auto& r : table) n << QString::fromUtf8(r.nome);
  return n;
}

}  // namespace

const QStringList& RegoleDellaScelta() {
  static const QStringList names = Nomi(kRegole);
  return names;
}

const QStringList& RegoleDeiRiquadri() {
  static const QStringList names = Nomi(kRiquadri);
  return names;
}

SceltaNumeri ScegliNumeri(const QString& pagina, const IdentitaPagina& identita, qint64 concorso,
                          const QDate& giorno) {
  const Contesto c(pagina, identita, concorso, giorno);
  SceltaNumeri out;
  for (const auto& r : kRegole) {
    const std::optional<Verdetto> v = r.regola(c);
    if (!v) continue;
    out.regola = QString::fromUtf8(r.nome);
    out.esito = v->esito;
    out.dichiarazione = v->detto;
    if (v->esito != SceltaNumeri::Esito::Letta || v->gruppo < 0) return out;
    // The group read, in its own part of the page.
    const int g = v->gruppo;
    const Candidato& cand = c.candidati.at(g);
    const GruppoNumeri& group = identita.gruppi.at(g);
    out.gruppo = g;
    out.parte.inizio = cand.part < 0 ? 0 : c.s->elements.at(cand.part).begin;
    out.parte.fine = cand.part < 0 ? -1 : c.s->End(cand.part);
    out.parte.numeriInizio = group.inizio;
    out.parte.numeriFine = out.parte.fine < 0 ? group.fine
                           : group.fine < 0   ? out.parte.fine
                                              : std::min(group.fine, out.parte.fine);
    quint8 regole = 0;
    out.parte.escluse = BoxesOf(*c.s, g, *cand.tallies, c.perche, &regole);
    for (const auto& r2 : kRiquadri)
      if ((regole & r2.riquadro) != 0) out.riquadri << QString::fromUtf8(r2.nome);
    return out;
  }
  return out;
}

QString ChiaveConcorso(qint64 concorso, qint64 anno) {
  return u'>' + QString::number(concorso) + u'/' + QString::number(anno).right(2) + u'<';
}

PaginaAnno CercaEstrazione(const QString& pagina, qint64 concorso, qint64 anno) {
  PaginaAnno out;
  const qsizetype key = pagina.indexOf(ChiaveConcorso(concorso, anno), 0, Qt::CaseInsensitive);
  if (key < 0) return out;
  out.esito = PaginaAnno::EsitoRicerca::Malformata;
  const qsizetype link = pagina.indexOf(kLinkMarker, key, Qt::CaseInsensitive);
  if (link < 0) return out;
  const qsizetype start = link + kLinkMarker.size();
  const qsizetype quote = pagina.indexOf(u'"', start);
  if (quote < 0) return out;
  out.esito = PaginaAnno::EsitoRicerca::Trovata;
  out.slug = pagina.mid(start, quote - start);
  return out;
}

CollegamentiAnno Collegamenti(const QString& pagina, qint64 concorso, qint64 anno, const QString& slug) {
  CollegamentiAnno out;
  // Every key of the year: ">" digits "/" the year's two digits "<".
  const QString tail = u'/' + QString::number(anno).right(2) + u'<';
  for (qsizetype at = pagina.indexOf(tail); at >= 0; at = pagina.indexOf(tail, at + tail.size())) {
    qsizetype first = at;
    while (first > 0 && pagina.at(first - 1).isDigit() && at - first < 6) --first;
    if (first == at || first == 0 || pagina.at(first - 1) != u'>') continue;
    const qint64 number = QStringView(pagina).mid(first, at - first).toLongLong();
    const qsizetype link = pagina.indexOf(kLinkMarker, at, Qt::CaseInsensitive);
    if (link < 0) break;  // no key further on has a link either
    const qsizetype start = link + kLinkMarker.size();
    const qsizetype quote = pagina.indexOf(u'"', start);
    if (quote < 0) break;
    const QString linked = pagina.mid(start, quote - start);
    if (linked == slug) out.concorsiDelloSlug << number;
    if (number == concorso) out.slugDelConcorso << linked;
  }
  return out;
}

bool HaLinkEstrazioni(const QString& pagina) {
  static const QRegularExpression link(QStringLiteral("href=\"/estrazioni/\\d{2}-\\d{2}-\\d{4}\""),
                                       QRegularExpression::CaseInsensitiveOption);
  return link.match(pagina).hasMatch();
}

bool HaChiaviEstrazioni(const QString& pagina) {
  static const QRegularExpression key(QStringLiteral(">\\d{1,4}/\\d{2}<"));
  return key.match(pagina).hasMatch();
}

std::optional<QDate> DataDaSlug(const QString& slug) {
  const QRegularExpression form(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4})$"));
  const auto m = form.match(slug);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace mPageReader
