// The elements of a detail page and its text as the reader sees it.
#include "PageElements.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace mPageReader::pagina {

Ranges Merged(Ranges r) {
  std::sort(r.begin(), r.end());
  Ranges out;
  for (const auto& x : r) {
    if (x.second <= x.first) continue;
    if (!out.isEmpty() && x.first <= out.last().second) out.last().second = std::max(out.last().second, x.second);
    else out << x;
  }
  return out;
}

bool In(const Ranges& r, qsizetype pos) {
  auto it = std::upper_bound(r.cbegin(), r.cend(), pos,
                             [](qsizetype p, const std::pair<qsizetype, qsizetype>& x) { return p < x.first; });
  if (it == r.cbegin()) return false;
  --it;
  return pos < it->second;
}

namespace {

// The elements whose content is never the page's markup: a browser runs it,
// styles with it, keeps it for later, titles its window with it or edits it.
const char* const kRawTextNames[] = {"script", "style", "template", "title", "textarea"};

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
    for (const char* n : kRawTextNames) add(n, kRawText);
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

// Right after the comment that starts at `at` ("<!--" ... "-->"); the end of
// the page when it is never closed.
qsizetype CommentEnd(QStringView page, qsizetype at) {
  const qsizetype end = page.indexOf(u"-->", at + 4);
  return end < 0 ? page.size() : end + 3;
}

// Where the raw text of an element named `name` that starts after `tagEnd`
// ends: the "<" of its closing tag, or the end of the page.
qsizetype RawTextEnd(QStringView page, const QString& name, qsizetype tagEnd) {
  const qsizetype end = page.indexOf(QStringLiteral("</") + name, tagEnd, Qt::CaseInsensitive);
  return end < 0 ? page.size() : end;
}

}  // namespace

QVector<Element> ScanElements(QStringView page, Ranges* hidden) {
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
      const qsizetype from = i;
      i = CommentEnd(page, i);
      if (hidden) hidden->push_back({from, i});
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
    // Text that holds no tags: its element ends at its own closing tag, and
    // none of it is the page's text.
    if ((e.flags & kRawText) != 0) {
      const qsizetype end = RawTextEnd(page, e.name, tagEnd);
      out.last().end = end;
      i = end < page.size() ? TagEnd(page, end) : page.size();
      if (hidden) hidden->push_back({e.begin, i});
      continue;
    }
    open.push_back(int(out.size()) - 1);
  }
  if (hidden) *hidden = Merged(*hidden);
  return out;
}

Ranges HiddenRanges(QStringView page) {
  static const QStringList raw = [] {
    QStringList names;
    for (const char* n : kRawTextNames) names << QString::fromLatin1(n);
    return names;
  }();
  Ranges out;
  qsizetype i = 0;
  while ((i = page.indexOf(u'<', i)) >= 0) {
    const QStringView rest = page.mid(i);
    if (rest.startsWith(u"<!--")) {
      const qsizetype from = i;
      i = CommentEnd(page, i);
      out.push_back({from, i});
      continue;
    }
    const QString* found = nullptr;
    for (const QString& name : raw) {
      if (rest.size() > name.size() + 1 && rest.mid(1, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
          !IsNameChar(rest.at(name.size() + 1))) {
        found = &name;
        break;
      }
    }
    if (!found) {
      ++i;
      continue;
    }
    const qsizetype tagEnd = TagEnd(page, i);
    const qsizetype end = RawTextEnd(page, *found, tagEnd);
    const qsizetype from = i;
    i = end < page.size() ? TagEnd(page, end) : page.size();
    out.push_back({from, i});
  }
  return Merged(out);
}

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

int Around(const QVector<Element>& elements, int a, int b) {
  for (int p = a; p >= 0; p = elements.at(p).parent)
    if (Within(elements, b, p)) return p;
  return -1;
}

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

// ---- Text ----------------------------------------------------------------------------------------

namespace {

// The character a named reference stands for, or none for a name the pages
// have no use for.
std::optional<char16_t> NamedCharacter(QStringView name) {
  static const struct {
    const char16_t* name;
    char16_t ch;
  } names[] = {{u"euro", u'€'},       {u"nbsp", u'\u00A0'},  {u"amp", u'&'},        {u"lt", u'<'},
               {u"gt", u'>'},         {u"quot", u'"'},        {u"apos", u'\''},      {u"ndash", u'\u2013'},
               {u"mdash", u'\u2014'}, {u"igrave", u'\u00EC'}, {u"ograve", u'\u00F2'}, {u"deg", u'\u00B0'},
               {u"ordm", u'\u00BA'},  {u"rsquo", u'\u2019'}};
  for (const auto& n : names)
    if (name.compare(QStringView(n.name), Qt::CaseInsensitive) == 0) return n.ch;
  return std::nullopt;
}

}  // namespace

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

QString Folded(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  QChar* to = out.data();
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    *to++ = u < 128 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toLower();
  }
  return out;
}

QVector<qsizetype> Positions(QStringView folded, QStringView marker, const Ranges* hidden) {
  const QString m = Folded(marker);
  QVector<qsizetype> out;
  const bool skip = hidden && !hidden->isEmpty();
  for (qsizetype at = folded.indexOf(m); at >= 0; at = folded.indexOf(m, at + m.size()))
    if (!skip || !In(*hidden, at)) out << at;
  return out;
}

qsizetype BlankAt(QStringView page, qsizetype i) {
  if (i >= page.size()) return 0;
  const QChar c = page.at(i);
  if (c.isSpace()) return 1;
  if (c != u'&') return 0;
  for (const QStringView ref : {QStringView(u"&nbsp;"), QStringView(u"&#160;"), QStringView(u"&#xa0;")})
    if (page.mid(i, ref.size()).compare(ref, Qt::CaseInsensitive) == 0) return ref.size();
  return 0;
}

qsizetype SkipBlanks(QStringView page, qsizetype i) {
  for (qsizetype n; (n = BlankAt(page, i)) > 0;) i += n;
  return i;
}

qsizetype BlanksBefore(QStringView page, qsizetype i) {
  for (;;) {
    if (i > 0 && page.at(i - 1).isSpace()) {
      --i;
      continue;
    }
    if (i >= 6 && page.at(i - 1) == u';') {
      const qsizetype at = i - 6;
      if (BlankAt(page, at) == 6) {
        i = at;
        continue;
      }
    }
    return i;
  }
}

bool TextEndsAt(QStringView page, qsizetype i) {
  i = SkipBlanks(page, i);
  return i >= page.size() || page.at(i) == u'<';
}

qsizetype WordsEnd(QStringView page, qsizetype at, QStringView words) {
  qsizetype i = at;
  for (qsizetype k = 0; k < words.size(); ++k) {
    if (words.at(k) == u' ') {
      const qsizetype j = SkipBlanks(page, i);
      if (j == i) return -1;
      i = j;
      continue;
    }
    if (i >= page.size() || page.at(i).toLower() != words.at(k)) return -1;
    ++i;
  }
  if (i < page.size() && page.at(i).isLetterOrNumber()) return -1;
  return i;
}

// ---- The labels of the prize rows ------------------------------------------------------------------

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

qsizetype LabelEnd(QStringView page, qsizetype at, Riga riga) {
  if (at < 0 || at >= page.size() || !page.at(at).isDigit()) return -1;
  // The label is the whole text of its element: a tag, or the page's start, before it.
  const qsizetype before = BlanksBefore(page, at);
  if (before > 0 && page.at(before - 1) != u'>') return -1;
  const qsizetype afterDigit = SkipBlanks(page, at + 1);
  if (afterDigit == at + 1) return -1;
  if (page.mid(afterDigit, 5).compare(u"punti", Qt::CaseInsensitive) != 0) return -1;
  const qsizetype afterPunti = afterDigit + 5;
  if (riga == Riga::Punti) return TextEndsAt(page, afterPunti) ? afterPunti : -1;
  qsizetype j = SkipBlanks(page, afterPunti);
  if (j >= page.size() || page.at(j) != u'+') return -1;
  j = SkipBlanks(page, j + 1);
  const QStringView word = riga == Riga::Jolly ? QStringView(u"jolly") : QStringView(u"superstar");
  if (page.mid(j, word.size()).compare(word, Qt::CaseInsensitive) != 0) return -1;
  j += word.size();
  return TextEndsAt(page, j) ? j : -1;
}

qsizetype FindLabel(QStringView page, qsizetype from, qsizetype to, int digit, Riga riga, const Ranges* skip) {
  const QChar d = QChar(u'0' + digit);
  for (qsizetype at = page.indexOf(u"punti", from, Qt::CaseInsensitive); at >= 0 && at < to;
       at = page.indexOf(u"punti", at + 5, Qt::CaseInsensitive)) {
    const qsizetype blanks = BlanksBefore(page, at);
    if (blanks == at || blanks <= from || page.at(blanks - 1) != d) continue;
    const qsizetype label = blanks - 1;
    if (skip && In(*skip, label)) continue;
    const qsizetype end = LabelEnd(page, label, riga);
    if (end >= 0 && end <= to) return label;
  }
  return -1;
}

// ---- The markers of the summary and of the prizes ------------------------------------------------

Markers FindMarkers(QStringView page, const Ranges& hidden) {
  Markers m;
  m[kTotalWinners] = Positions(page, u"total-winners", &hidden);
  m[kJackpot] = Positions(page, u"jackpot-amount", &hidden);
  for (const qsizetype at : Positions(page, u"montepremi", &hidden))
    if (WordsEnd(page, at, kMontepremiTotale) >= 0) m[kMontepremi] << at;
  for (const qsizetype at : Positions(page, u"punti", &hidden)) {
    const qsizetype blanks = BlanksBefore(page, at);
    if (blanks == at || blanks == 0) continue;
    const QChar digit = page.at(blanks - 1);
    if (digit < u'0' || digit > u'6') continue;
    const int n = digit.unicode() - u'0';
    const qsizetype label = blanks - 1;
    if (n >= 2 && LabelEnd(page, label, Riga::Punti) >= 0) m[kPunti + n - 2] << label;
    if (n == 5 && LabelEnd(page, label, Riga::Jolly) >= 0) m[kJollyRow] << label;
    if (n <= 5 && LabelEnd(page, label, Riga::SuperStar) >= 0) m[kSuperStarRow + n] << label;
  }
  return m;
}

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

// ---- The cuts of the reading rules ----------------------------------------------------------------

qsizetype Reader::Find(QStringView text, QStringView marker) {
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

void Reader::Missing(QStringView marker) {
  if (missing_ && !missing_->contains(marker)) missing_->append(marker.toString());
  if (missingKeys_ && !key_.isEmpty() && !missingKeys_->contains(key_)) missingKeys_->append(key_);
}

QStringView Reader::AtPool(QStringView text) {
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(u"montepremi", from, Qt::CaseInsensitive);
    if (at < 0) {
      Missing(u"Montepremi totale");
      return text;
    }
    const qsizetype resume = skip_ ? ResumeAfter(text, at) : -1;
    if (resume >= 0) {
      from = resume;
      continue;
    }
    if (WordsEnd(text, at, kMontepremiTotale) >= 0) return text.mid(at);
    from = at + 1;
  }
}

QStringView Reader::AfterLabel(QStringView text, int digit, Riga riga) {
  // The page up to the end of the text: what stands before a label tells
  // whether it is one.
  const qsizetype offset = Offset(text);
  const QStringView upToEnd = page_ ? QStringView(page_, offset + text.size()) : text;
  const qsizetype label = FindLabel(upToEnd, offset, upToEnd.size(), digit, riga, skip_);
  if (label < 0) {
    Missing(LabelText(digit, riga));
    return text;
  }
  return text.mid(LabelEnd(upToEnd, label, riga) - offset);
}

QStringView Reader::Value(QStringView t) {
  const QStringView rest = From(t, Find(t, u">") + 1);
  return First(rest, Find(rest, u"<") - 1);
}

std::pair<QStringView, QStringView> Reader::Cells(QStringView t) {
  const QStringView first = From(t, Find(t, u"<td>") + 4);
  const QStringView cell1 = First(first, Find(first, u"</td>") - 1);
  const QStringView second = From(first, Find(first, u"<td>") + 4);
  const QStringView cell2 = First(second, Find(second, u"</td>") - 1);
  return {cell1, cell2};
}

QStringView Reader::BlockValue(QStringView block) {
  const qsizetype elem2 = Find(block, u"elem2");
  if (elem2 == 0) return {};
  const QStringView rest = From(block, elem2);
  const qsizetype open = Find(rest, u">");
  if (open == 0) return {};
  const QStringView value = From(rest, open + 1);
  return First(value, Find(value, u"<") - 1);
}

QStringView Reader::PoolValue(QStringView row) {
  const qsizetype righty = Find(row, u"righty");
  if (righty == 0) return {};
  QStringView rest = From(row, righty);
  for (int k = 0; k < 2; ++k) {
    const qsizetype open = Find(rest, u">");
    if (open == 0) return {};
    rest = From(rest, open + 1);
  }
  return First(rest, Find(rest, u"<") - 1);
}

std::pair<QStringView, QStringView> Reader::RowCells(QStringView row) {
  std::pair<QStringView, QStringView> cells;
  QStringView rest = row;
  for (QStringView* cell : {&cells.first, &cells.second}) {
    const qsizetype open = Find(rest, u"<td>");
    if (open == 0) break;
    rest = From(rest, open + 4);
    const qsizetype close = Find(rest, u"</td>");
    if (close == 0) break;
    *cell = First(rest, close - 1);
    rest = From(rest, close + 5);
  }
  return cells;
}

qsizetype Reader::ResumeAfter(QStringView text, qsizetype at) const {
  const qsizetype offset = text.data() - page_;
  const qsizetype pos = offset + at;
  auto it = std::upper_bound(skip_->cbegin(), skip_->cend(), pos,
                             [](qsizetype p, const std::pair<qsizetype, qsizetype>& r) { return p < r.first; });
  if (it == skip_->cbegin()) return -1;
  --it;
  return pos < it->second ? it->second - offset : -1;
}

QStringView Span(QStringView page, qsizetype from, qsizetype to) {
  const qsizetype a = std::clamp<qsizetype>(from, 0, page.size());
  const qsizetype b = to < 0 ? page.size() : std::clamp<qsizetype>(to, a, page.size());
  return page.mid(a, b - a);
}

QString Clean(QStringView text) {
  QString t = DecodeReferences(text);
  t.remove(QStringLiteral("€"));
  t.remove(u'.');
  t.replace(u',', u'.');
  return t.trimmed();
}

}  // namespace mPageReader::pagina
