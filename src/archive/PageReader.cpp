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

QVector<Element> ScanElements(QStringView page) {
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
      i = end < 0 ? page.size() : end + 3;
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

// ---- What a statement names ------------------------------------------------------------------

// The first day the text states, written dd/mm/yyyy (or with "-" or ".") or the Italian way.
std::optional<QDate> FirstDay(const QString& text) {
  static const QRegularExpression numeric(
      QStringLiteral("(?<![\\d/.-])(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})(?![\\d/.-]?\\d)"));
  static const QRegularExpression words(
      QStringLiteral("(?<!\\d)(\\d{1,2})\\s*[°º]?\\s+(gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|"
                     "settembre|ottobre|novembre|dicembre)\\s+(\\d{4})(?!\\d)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QStringList months{"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                  "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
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
  static const QRegularExpression named(
      QStringLiteral("(?:\\bconcorso\\s*(?:n(?:umero|r)?\\s*[.°º]?\\s*)?|"
                     "\\bestrazione(?:\\s+superenalotto)?\\s*n(?:umero|r)?\\s*[.°º]?\\s*)"
                     "(\\d{1,4})(?:\\s*/\\s*(\\d{4}|\\d{2}))?(?![\\d/])"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression ofYear(QStringLiteral("^\\s+(?:del(?:l'anno)?|anno)\\s+(\\d{4})(?![\\d/.-])"),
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
      QStringLiteral("^(?:n(?:umero|r)?\\s*[.°º]?\\s*)?(\\d{1,4})(?:\\s+del\\s+(\\d{4}))?$"),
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
  static const QRegularExpression other(
      QStringLiteral("\\b(?:lotto|10\\s*e\\s*lotto|million\\s*day|euro\\s*jackpot|win\\s*for\\s*life|"
                     "si\\s*vince\\s*tutto)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return other.match(text).hasMatch() && !text.contains(QLatin1String("superenalotto"), Qt::CaseInsensitive);
}

// A text about the draw before or after the one shown ("Prossimo concorso n.
// 161", "Estrazione precedente: ..."): no draw of those has its numbers there.
bool AboutAnotherDraw(const QString& text) {
  static const QRegularExpression words(QStringLiteral("\\b(?:prossim[oaie]|precedent[ei]|successiv[oaie])\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  return words.match(text).hasMatch();
}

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
// the choice of the draw's part.
struct StrutturaPagina {
  QVector<Element> elements;
  qsizetype size = 0;
  QVector<int> groupElement;  // the innermost element around each group's first ball, or -1
  Markers markers;
  QVector<qsizetype> anyMarker;  // those and the balls, in page order
  // A heading, caption, "concorso" element or carrier of data attributes that
  // names a draw, or speaks of the next or the previous one, and the box it
  // heads: the nearest element around it that holds a marker (the carrier
  // itself for the attributes); -1: none, only the page.
  struct Testata {
    Dichiarazione detto;
    bool altra = false;  // about the next or the previous draw
    int box = -1;
  };
  QVector<Testata> testate;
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

IdentitaPagina LeggiIdentitaPagina(const QString& pagina) {
  IdentitaPagina out;
  const QStringView page(pagina);
  auto structure = std::make_shared<StrutturaPagina>();
  structure->elements = ScanElements(page);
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
  // data attributes that names a draw or speaks of the next or the previous,
  // with the box it heads.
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
        const bool other = !AnotherGame(text) && AboutAnotherDraw(text);
        if (heads && (d.Parti() > 0 || other)) structure->testate.push_back({d, other, box});
      }
    }
    if ((writes.at(e) & 2) != 0 && apart(e) && structure->HoldsMarker(e))
      if (const auto d = AttributeStatement(startTag)) structure->testate.push_back({*d, false, e});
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
        const qsizetype after = k < chain.size() ? elements.at(chain.at(k)).begin : -1;
        const qsizetype upTo = elements.at(chain.at(k - 1)).begin;
        auto byStart = [&elements](const Speaker& sp, qsizetype at) { return elements.at(sp.element).begin < at; };
        auto it = std::lower_bound(speakers.cbegin(), speakers.cend(), after + 1, byStart);
        std::optional<Dichiarazione> heading, concorso;
        int rank = 7;
        for (; it != speakers.cend() && elements.at(it->element).begin <= upTo; ++it) {
          const Speaker& sp = *it;
          const int e = sp.element;
          // On the way to the level, a box of its own or one of another group hides it.
          bool hidden = false;
          for (int p = elements.at(e).parent; p >= 0 && level.at(p) < 0; p = elements.at(p).parent)
            if (IsBox(elements.at(p).name) || holdsOthers(p, g)) hidden = true;
          // The heading of a box of numbers or prizes that are not these is not said of them either.
          if (sp.box >= 0 && !structure->Holds(sp.box, gruppo.inizio)) hidden = true;
          if (hidden || holdsOthers(e, g) || sp.said.Parti() == 0) continue;
          if (IsHeading(elements.at(e).name)) {
            const int r = elements.at(e).name.at(1).unicode() - u'0';
            if (r <= rank) {  // a higher rank decides, then the later one, which is nearer
              heading = sp.said;
              rank = r;
            }
          } else {
            concorso = sp.said;  // the later one is nearer
          }
        }
        if (heading) gruppo.dichiarazioni << *heading;
        if (concorso) gruppo.dichiarazioni << *concorso;
      }
      // The attributes of the nearest element that carries them.
      for (const int e : chain) {
        const Element& el = elements.at(e);
        if ((writes.at(e) & 2) == 0) continue;
        if (const auto d = AttributeStatement(page.mid(el.begin, el.tagEnd - el.begin))) {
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

// The markers outside the boxes left out, element by element, for every
// group at once: a box is left out when it holds a group's first ball (for
// any other group, the largest element around that ball that does not hold
// the group's own), or when it is one of the headed boxes `leftOut` names
// and does not hold the group's numbers. For each element (and last for the
// page): the markers of its children that hold no group's first ball,
// outside the headed boxes in them; and the first of those.
struct Tallies {
  QVector<bool> leftOut;  // the headed boxes left out
  QVector<Tally> children;
  QVector<qsizetype> firstInChildren;
};

Tallies Tallied(const StrutturaPagina& s, QVector<bool> leftOut) {
  const int count = int(s.elements.size());
  Tallies t;
  t.leftOut = std::move(leftOut);
  t.children.fill(0, count + 1);
  t.firstInChildren.fill(kNowhere, count + 1);
  QVector<Tally> inside(count + 1, 0);  // in its descendants, outside the headed boxes in them
  QVector<qsizetype> firstInside(count + 1, kNowhere);
  // Children come after their parents: from the last element back, each is
  // complete before it is added to its parent.
  for (int e = count - 1; e >= 0; --e) {
    const bool out = t.leftOut.at(e);
    const Tally here = out ? 0 : Sum(s.direct.at(e), inside.at(e));
    const qsizetype first = out ? kNowhere : std::min(s.firstDirect.at(e), firstInside.at(e));
    const int parent = s.elements.at(e).parent < 0 ? count : s.elements.at(e).parent;
    inside[parent] = Sum(inside.at(parent), here);
    firstInside[parent] = std::min(firstInside.at(parent), first);
    if (CountIn(s.starts, s.elements.at(e).begin, s.End(e)) == 0) {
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

// The ranges of the page left out for the group: the boxes of the other
// groups' numbers and the headed boxes that do not hold its own.
Ranges BoxesOf(const StrutturaPagina& s, int g, const Tallies& t) {
  const qsizetype start = s.starts.at(g);
  Ranges boxes;
  for (int h = 0; h < s.starts.size(); ++h) {
    int box = s.groupElement.at(h);
    if (h == g || box < 0 || s.Holds(box, start)) continue;
    while (s.elements.at(box).parent >= 0 && !s.Holds(s.elements.at(box).parent, start))
      box = s.elements.at(box).parent;
    boxes << std::make_pair(s.elements.at(box).begin, s.End(box));
  }
  for (int e = 0; e < s.elements.size(); ++e)
    if (t.leftOut.at(e) && !s.Holds(e, start)) boxes << std::make_pair(s.elements.at(e).begin, s.End(e));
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

}  // namespace

SceltaNumeri ScegliNumeri(const QString& pagina, const IdentitaPagina& identita, qint64 concorso,
                          const QDate& giorno) {
  SceltaNumeri out;
  const auto& title = identita.titolo;
  if (identita.gruppi.isEmpty() || !identita.struttura) {
    // No numbers at all: the reading says what is missing, unless the title
    // already shows another draw.
    if (title && Contradicts(*title, concorso, giorno)) {
      out.esito = SceltaNumeri::Esito::AltraEstrazione;
      out.dichiarazione = Said(*title);
    }
    return out;
  }
  const StrutturaPagina& structure = *identita.struttura;
  const int count = int(identita.gruppi.size());
  // The boxes headed by another draw (or by the next or the previous one),
  // and those headed by any draw.
  QVector<bool> byOthers(structure.elements.size(), false), byAny(structure.elements.size(), false);
  bool same = true;
  for (const auto& t : structure.testate) {
    if (t.box < 0) continue;
    byAny[t.box] = true;
    if (t.altra || Contradicts(t.detto, concorso, giorno)) byOthers[t.box] = true;
  }
  for (int e = 0; e < byAny.size() && same; ++e) same = byAny.at(e) == byOthers.at(e);
  const Tallies others = Tallied(structure, byOthers);
  const Tallies headed = same ? Tallies() : Tallied(structure, byAny);
  QVector<Candidato> candidates;
  candidates.reserve(count);
  for (int g = 0; g < count; ++g) candidates << Evaluate(structure, g, others, same ? others : headed);
  auto said = [&](int g) -> const QVector<Dichiarazione>& { return identita.gruppi.at(g).dichiarazioni; };
  auto contradiction = [&](int g) { return Contradiction(said(g), concorso, giorno); };
  auto names = [&](int g) { return !said(g).isEmpty() && !contradiction(g); };
  // The groups that may be the draw: those whose part holds prizes (all, when none does).
  QVector<int> withPrizes;
  for (int g = 0; g < count; ++g)
    if (candidates.at(g).prizes >= 0) withPrizes << g;
  if (withPrizes.isEmpty())
    for (int g = 0; g < count; ++g) withPrizes << g;
  auto nearest = [&](const std::function<bool(int)>& which) {
    int best = -1;
    for (const int g : withPrizes)
      if (which(g) && (best < 0 || candidates.at(g).near > candidates.at(best).near)) best = g;
    return best;
  };
  auto read = [&](int g) {
    const Candidato& c = candidates.at(g);
    const GruppoNumeri& group = identita.gruppi.at(g);
    out.gruppo = g;
    out.parte.inizio = c.part < 0 ? 0 : structure.elements.at(c.part).begin;
    out.parte.fine = c.part < 0 ? -1 : structure.End(c.part);
    out.parte.numeriInizio = group.inizio;
    out.parte.numeriFine = out.parte.fine < 0 ? group.fine
                           : group.fine < 0   ? out.parte.fine
                                              : std::min(group.fine, out.parte.fine);
    out.parte.escluse = BoxesOf(structure, g, *c.tallies);
    return out;
  };

  // The group whose nearest statements name the draw looked for, unless
  // another that reads the same prizes stands at least as near to them and
  // names another draw, or says nothing and shows other numbers.
  const int named = nearest(names);
  if (named >= 0) {
    const Candidato& chosen = candidates.at(named);
    for (const int h : withPrizes) {
      const Candidato& other = candidates.at(h);
      if (h == named || chosen.prizes < 0 || other.prizes != chosen.prizes || other.near < chosen.near) continue;
      if (const Dichiarazione* d = contradiction(h)) {
        out.esito = SceltaNumeri::Esito::AltraEstrazione;
        out.dichiarazione = Said(*d);
        return out;
      }
      if (said(h).isEmpty() &&
          NumbersOf(pagina, identita.gruppi.at(h)) != NumbersOf(pagina, identita.gruppi.at(named))) {
        out.esito = SceltaNumeri::Esito::NumeriDiversi;
        out.dichiarazione = SaysOfItself(said(named).first());
        return out;
      }
    }
    return read(named);
  }
  // None names it. Two groups that say nothing, each with prizes in a part
  // of its own and other numbers, are two draws the page does not tell apart
  // (side by side, or a box of the latest results as whole as the draw's own
  // part): nearness to the prizes cannot tell which is the draw looked for.
  QVector<int> silent;
  for (const int g : withPrizes)
    if (candidates.at(g).prizes >= 0 && said(g).isEmpty()) silent << g;
  for (int i = 0; i < silent.size(); ++i) {
    for (int j = i + 1; j < silent.size(); ++j) {
      const Candidato& a = candidates.at(silent.at(i));
      const Candidato& b = candidates.at(silent.at(j));
      if (a.part == b.part || a.prizes == b.prizes) continue;
      if (NumbersOf(pagina, identita.gruppi.at(silent.at(i))) == NumbersOf(pagina, identita.gruppi.at(silent.at(j))))
        continue;
      out.esito = SceltaNumeri::Esito::Indistinte;
      return out;
    }
  }
  // The group nearest to the prizes is the page's own. When it names another
  // draw while the title names the one looked for, and one group alone says
  // nothing and has prizes of its own, that one is the draw's and the other a
  // box of another draw.
  int own = nearest([](int) { return true; });
  if (const Dichiarazione* d = contradiction(own)) {
    const bool titleNames = title && !Contradicts(*title, concorso, giorno);
    if (!titleNames || silent.size() != 1) {
      out.esito = SceltaNumeri::Esito::AltraEstrazione;
      out.dichiarazione = Said(*d);
      return out;
    }
    own = silent.first();
  }
  // Its statements say nothing: the title decides.
  if (title && Contradicts(*title, concorso, giorno)) {
    out.esito = SceltaNumeri::Esito::AltraEstrazione;
    out.dichiarazione = Said(*title);
    return out;
  }
  // Nothing near the page's own numbers names their draw: another group that
  // says it is the draw looked for must show the same numbers.
  const QStringList numbers = NumbersOf(pagina, identita.gruppi.at(own));
  for (int g = 0; g < count; ++g) {
    if (g == own || !names(g) || NumbersOf(pagina, identita.gruppi.at(g)) == numbers) continue;
    out.esito = SceltaNumeri::Esito::NumeriDiversi;
    out.dichiarazione = SaysOfItself(said(g).first());
    return out;
  }
  return read(own);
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
