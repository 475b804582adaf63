// The elements of a detail page and its text as the reader sees it.
#include "PageElements.h"

#include <QHash>
#include <QStringList>
#include <QStringMatcher>

#include <cstdint>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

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

// Whether the page's character is the marker's (ASCII, lower case), letters
// compared without regard to case as QString compares them (by case folding).
inline bool SameFolded(QChar c, char16_t m) {
  const char16_t u = c.unicode();
  if (u < 128) return (u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) == m;
  return c.toCaseFolded().unicode() == m;
}

}  // namespace

qsizetype IndexOfNoCase(QStringView text, QStringView marker, qsizetype from) {
  from = std::max<qsizetype>(from, 0);
  const qsizetype size = marker.size();
  // A long marker, or one with other characters than ASCII ones, is looked
  // for the usual way.
  std::array<char16_t, 64> folded{};
  // (Each such search is counted as the whole text from `from`.)
  auto plain = [&] {
    Lavoro(text.size() - from);
    return text.indexOf(marker, from, Qt::CaseInsensitive);
  };
  if (size > qsizetype(folded.size())) return plain();
  qsizetype anchor = -1;  // a character of the marker that has no case, if any
  for (qsizetype k = 0; k < size; ++k) {
    const char16_t u = marker.at(k).unicode();
    if (u >= 128) return plain();
    const bool upper = u >= u'A' && u <= u'Z';
    const bool letter = upper || (u >= u'a' && u <= u'z');
    folded[k] = upper ? char16_t(u + 32) : u;
    if (!letter && anchor < 0) anchor = k;
  }
  if (size == 0) return from <= text.size() ? from : -1;
  const char16_t* m = folded.data();
  const QChar* t = text.data();
  auto matchAt = [&](qsizetype at) {
    for (qsizetype k = 0; k < size; ++k)
      if (!SameFolded(t[at + k], m[k])) return false;
    return true;
  };
  const qsizetype lastStart = text.size() - size;
  // (A search stopped finds nothing: what the reading then gives is dropped.)
  Passi passi;
  if (anchor >= 0) {
    // Where the character without case stands (a search as fast as the
    // plain one), the rest of the marker around it.
    const QChar a(m[anchor]);
    qsizetype looked = from + anchor;
    for (qsizetype i = text.indexOf(a, from + anchor); i >= 0;) {
      if (passi.Fermata(i + size - looked)) return -1;
      looked = i + size;
      const qsizetype at = i - anchor;
      if (at > lastStart) return -1;
      if (matchAt(at)) return at;
      // The next one: among the next few characters by hand (a page may
      // write the character over and over), else by the search.
      const qsizetype near = std::min(text.size(), i + 33);
      for (++i; i < near && t[i] != a; ++i) {
      }
      if (i == near) i = near < text.size() ? text.indexOf(a, near) : -1;
    }
    passi.Fermata(text.size() - looked);
    return -1;
  }
  // Letters only: each character against the first, in either case.
  const char16_t first = m[0];
  for (qsizetype at = from; at <= lastStart; ++at) {
    if (passi.Fermata()) return -1;
    const char16_t u = t[at].unicode();
    if (u < 128 && (u | 0x20) != first) continue;
    if (matchAt(at)) return at;
  }
  return -1;
}

bool MarkerAt(QStringView text, qsizetype at, QStringView marker) {
  if (at < 0 || at > text.size() - marker.size()) return false;
  for (qsizetype k = 0; k < marker.size(); ++k)
    if (!SameFolded(text.at(at + k), marker.at(k).unicode())) return false;
  return true;
}

namespace {

// The elements whose content is never the page's markup: a browser runs it,
// styles with it, keeps it for later, titles its window with it or edits it.
const char* const kRawTextNames[] = {"script", "style", "template", "title", "textarea"};

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_'; }

// Whether a new element closes the innermost open one, as HTML does: a block
// closes a paragraph, an item an item, an option an option, a term or a
// definition either, a cell or a row a cell, a row a row, a heading a
// heading (one left open right before it: "<h3>Concorso n. 1 <h3>...").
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
    case K::H:
      return opening.kind == K::H;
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

// The names of tags the scan knows, each with what it knows of it: the names
// pages use most share one text each, so that a page of many elements does
// not make a text for each, and each has a number of its own.
struct Known {
  QString name;
  int id = 0;
  quint8 flags = 0;
  TagKind kind = TagKind::Other;
};

const QHash<QString, Known>& KnownNames() {
  static const QHash<QString, Known> known = [] {
    QHash<QString, Known> h;
    // (The elements' names are views of these texts, which live as long as
    // the program: an element copies its name without counting references.)
    static QStringList texts;
    auto add = [&h](const char* n, quint8 flags, TagKind kind = TagKind::Other) {
      const QString name = QString::fromLatin1(n);
      const bool added = !h.contains(name);
      Known& k = h[name];
      if (added) {
        k.id = int(h.size()) - 1;
        texts << name;
        k.name = QString::fromRawData(texts.last().constData(), texts.last().size());
      }
      k.flags |= flags;
      if (kind != TagKind::Other) k.kind = kind;
    };
    for (const char* n : {"a", "abbr", "b", "body", "button", "caption", "em", "head", "html", "i", "iframe", "label",
                          "math", "select", "small", "span", "strong", "svg", "tbody", "tfoot", "thead", "time", "u"})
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
    for (const char* n : {"h1", "h2", "h3", "h4", "h5", "h6"}) add(n, 0, TagKind::H);
    add("li", 0, TagKind::Li);
    add("option", 0, TagKind::Option);
    add("dt", 0, TagKind::Dt);
    add("dd", 0, TagKind::Dd);
    add("td", 0, TagKind::Td);
    add("th", 0, TagKind::Th);
    add("tr", 0, TagKind::Tr);
    return h;
  }();
  return known;
}

// The name of a tag in lower case (written into `buffer`), with what the
// scan knows of it, into `e` (a closing tag's only into `buffer`); its
// number among the known names, or -1.
int NameTag(QStringView raw, QString& buffer, Element* e, bool closing) {
  static const QHash<QString, Known>& known = KnownNames();
  buffer.resize(raw.size());
  for (qsizetype k = 0; k < raw.size(); ++k) buffer[k] = Lowered(raw.at(k));
  const auto it = known.constFind(buffer);
  if (closing) return it == known.cend() ? -1 : it->id;
  if (it == known.cend()) {
    e->name = QString(buffer.constData(), buffer.size());
    e->flags = 0;
    e->kind = TagKind::Other;
    return -1;
  }
  e->name = it->name;
  e->flags = it->flags;
  e->kind = it->kind;
  return it->id;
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

// The one walk over the tags of a page, for the elements and for what a
// browser does not show: comments, doctype and processing instructions, the
// start and closing tags (a "<" that starts no name is text; quoted attribute
// values are part of their tag), and the content of the raw-text elements,
// which is never markup. A raw-text element written as if it closed itself
// ("<script/>", "<title/>") opens all the same, as in a browser, and what
// follows is its content up to its closing tag; inside a drawing or a
// formula (<svg>, <math>: `visit.Foreign()`) such a tag closes itself.
// `visit` hears of each tag:
//   Start(e, known, name, opens): a start tag, its element in `e` (begin,
//     tagEnd, name and what is known of it; `end` set for those that open
//     nothing), `known` its name's number among the known names (-1: another
//     name), `name` its name in lower case; `opens`: the element holds what
//     follows, up to its closing tag;
//   End(known, name, at): a closing tag at `at`, its name in lower case;
//   Hidden(from, to): what a browser does not show as the page's text.
// The walk counts the characters it passes, and ends early when the reading
// is stopped.
template <typename Visitor>
void WalkTags(QStringView page, Visitor& visit) {
  QString buffer;
  Element e;
  Passi passi;
  qsizetype i = 0, passed = 0;
  while ((i = page.indexOf(u'<', i)) >= 0) {
    if (passi.Fermata(i - passed + 1)) return;
    passed = i;
    // A "<" that starts no tag, comment or declaration is text (told at once:
    // a page may write thousands of them in a row).
    if (const QChar next = i + 1 < page.size() ? page.at(i + 1) : QChar();
        !next.isLetter() && next != u'/' && next != u'!' && next != u'?') {
      ++i;
      continue;
    }
    const QStringView rest = page.mid(i);
    if (rest.startsWith(u"<!--")) {
      const qsizetype from = i;
      i = CommentEnd(page, i);
      visit.Hidden(from, i);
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
    const qsizetype tagEnd = TagEnd(page, i);
    if (closing) {
      const int known = NameTag(page.mid(nameStart, n - nameStart), buffer, &e, true);
      visit.End(known, buffer, i);
      i = tagEnd;
      continue;
    }
    const int known = NameTag(page.mid(nameStart, n - nameStart), buffer, &e, false);
    e.begin = i;
    e.tagEnd = tagEnd;
    e.end = -1;
    i = tagEnd;
    const bool selfClosing = tagEnd >= 2 && page.at(tagEnd - 2) == u'/' && page.at(tagEnd - 1) == u'>' &&
                             ((e.flags & kRawText) == 0 || visit.Foreign());
    if ((e.flags & kVoid) != 0 || selfClosing) {
      e.end = tagEnd;
      visit.Start(e, known, buffer, false);
      continue;
    }
    // Text that holds no tags: its element ends at its own closing tag, and
    // none of it is the page's text.
    if ((e.flags & kRawText) != 0) {
      e.end = RawTextEnd(page, e.name, tagEnd);
      i = e.end < page.size() ? TagEnd(page, e.end) : page.size();
      visit.Start(e, known, buffer, false);
      visit.Hidden(e.begin, i);
      continue;
    }
    visit.Start(e, known, buffer, true);
  }
}

// What the elements need of the walk: the elements open, innermost last,
// each with its name's number, and how many of each name are open, so that a
// closing tag that closes none is let go at once.
class Scan {
 public:
  Scan(QVector<Element>* out, Ranges* hidden) : out_(out), hidden_(hidden) {}

  // Whether a drawing or a formula is open (<svg>, <math>).
  bool Foreign() const {
    static const int svg = KnownNames().value(QStringLiteral("svg")).id;
    static const int math = KnownNames().value(QStringLiteral("math")).id;
    return (svg < count_.size() && count_.at(svg) > 0) || (math < count_.size() && count_.at(math) > 0);
  }

  void Start(const Element& e, int known, const QString& name, bool opens) {
    while (!open_.isEmpty() && ClosesOpen(e, out_->at(open_.last()))) Close(open_.size() - 1, e.begin);
    const int index = int(out_->size());
    out_->push_back(e);
    Element& added = out_->last();
    added.parent = open_.isEmpty() ? -1 : open_.last();
    if (added.parent < 0) {
      added.depth = 1;
      added.jump = -1;
    } else {
      // The further element around it: its parent's, two steps up, when the
      // two steps below are as long; else its parent.
      const Element& parent = out_->at(added.parent);
      added.depth = parent.depth + 1;
      const int j = parent.jump;
      const int jDepth = j < 0 ? 0 : out_->at(j).depth;
      const int jj = j < 0 ? -1 : out_->at(j).jump;
      const int jjDepth = jj < 0 ? 0 : out_->at(jj).depth;
      added.jump = j >= 0 && parent.depth - jDepth == jDepth - jjDepth ? jj : added.parent;
    }
    if (!opens) return;
    const int id = Id(name, known, true);
    open_.push_back(index);
    openIds_.push_back(id);
    ++count_[id];
  }

  void End(int known, const QString& name, qsizetype at) {
    const int id = Id(name, known, false);
    if (id < 0 || count_.at(id) == 0) return;
    qsizetype d = openIds_.size() - 1;
    while (openIds_.at(d) != id) --d;
    Close(d, at);
  }

  void Hidden(qsizetype from, qsizetype to) {
    if (hidden_) hidden_->push_back({from, to});
  }

 private:
  // Closes the open elements from the one at `depth` of the stack on.
  void Close(qsizetype depth, qsizetype at) {
    while (open_.size() > depth) {
      (*out_)[open_.last()].end = at;
      --count_[openIds_.last()];
      open_.removeLast();
      openIds_.removeLast();
    }
  }

  // The number of a name: a known name's own, another name's given the first
  // time an element opens with it; -1 for a name no open element has had.
  int Id(const QString& name, int known, bool add) {
    static const int kKnown = int(KnownNames().size());
    int id = known;
    if (id < 0) {
      const auto it = others_.constFind(name);
      if (it != others_.cend()) id = *it;
      else if (!add) return -1;
      else id = int(others_.insert(name, kKnown + int(others_.size())).value());
    }
    if (id >= count_.size()) count_.resize(std::max<qsizetype>(id + 1, kKnown), 0);
    return id;
  }

  QVector<Element>* out_;
  Ranges* hidden_;
  QVector<int> open_;
  QVector<int> openIds_;
  QVector<int> count_;
  QHash<QString, int> others_;
};

}  // namespace

void EnGrandiPagine(void* data, size_t bytes) {
#ifdef Q_OS_LINUX
  constexpr uintptr_t kGrande = uintptr_t(2) << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kGrande - 1) & ~(kGrande - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kGrande - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  Q_UNUSED(data);
  Q_UNUSED(bytes);
#endif
}

QVector<Element> ScanElements(QStringView page, Ranges* hidden) {
  QVector<Element> out;
  // Room for an element at each "<" but those of closing tags.
  qsizetype starts = 0;
  const char16_t* c = reinterpret_cast<const char16_t*>(page.data());
  for (qsizetype i = 0; i + 1 < page.size(); ++i) starts += qsizetype(c[i] == u'<') & qsizetype(c[i + 1] != u'/');
  if (Lavoro(page.size())) return out;
  out.reserve(starts);
  EnGrandiPagine(out.data(), size_t(out.capacity()) * sizeof(Element));
  Scan scan(&out, hidden);
  WalkTags(page, scan);
  if (hidden) *hidden = Merged(*hidden);
  return out;
}

Ranges HiddenRanges(QStringView page) {
  // (The elements tell whether a drawing is open, where "<script/>" closes itself.)
  Ranges out;
  ScanElements(page, &out);
  return out;
}

QString ElementText(QStringView page, const Element& e) {
  constexpr qsizetype kMost = 600;
  const qsizetype end = e.end < 0 ? page.size() : e.end;
  const QStringView inside = page.mid(e.tagEnd, std::min(kMost, std::max<qsizetype>(0, end - e.tagEnd)));
  QString text;
  text.reserve(inside.size());
  Lavoro(inside.size());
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

namespace {

constexpr qsizetype kMarkEvery = 32;

}  // namespace

QString ElementTexts::Of(const Element& e) {
  // A page of a few such elements is read element by element; the page
  // without its tags is made only for one of many.
  constexpr int kFew = 1000;
  if (marks_.isEmpty() && ++asked_ <= kFew) return ElementText(page_, e);
  if (marks_.isEmpty()) {
    // (The same walk as ElementText's, over the whole page: right after a
    // ">", where every element's text starts, it is out of a tag.)
    // (Written straight into its room: each character gives at most two.)
    shown_.resize(2 * page_.size());
    marks_.reserve(page_.size() / kMarkEvery + 2);
    char16_t* const room = reinterpret_cast<char16_t*>(shown_.data());
    const char16_t* const c = reinterpret_cast<const char16_t*>(page_.data());
    qsizetype n = 0;
    bool inTag = false;
    Passi passi;
    for (qsizetype i = 0; i < page_.size(); ++i) {
      if (i % kMarkEvery == 0) {
        // (A reading stopped makes do with the page so far: what it gives is dropped.)
        if (passi.Fermata(kMarkEvery)) break;
        marks_ << (quint64(n) << 1 | quint64(inTag));
      }
      if (c[i] == u'<') inTag = true;
      if (!inTag) room[n++] = c[i];
      if (c[i] == u'>') {
        inTag = false;
        room[n++] = u' ';
      }
    }
    shown_.truncate(n);
    marks_ << (quint64(n) << 1 | quint64(inTag));
  }
  constexpr qsizetype kMost = 600;
  const qsizetype end = e.end < 0 ? page_.size() : e.end;
  const qsizetype from = ShownBefore(e.tagEnd);
  const qsizetype to = ShownBefore(e.tagEnd + std::min(kMost, std::max<qsizetype>(0, end - e.tagEnd)));
  // (Blanks at the ends go, as they would after the references are decoded.)
  const QStringView text = QStringView(shown_).mid(from, to - from).trimmed();
  if (text.isEmpty()) return QString();
  return DecodeReferences(text).simplified();
}

qsizetype ElementTexts::ShownBefore(qsizetype at) const {
  at = std::clamp<qsizetype>(at, 0, page_.size());
  const qsizetype k = at / kMarkEvery;
  if (k >= marks_.size() - 1) return qsizetype(marks_.last() >> 1);
  qsizetype count = qsizetype(marks_.at(k) >> 1);
  bool inTag = (marks_.at(k) & 1) != 0;
  Lavoro(at - k * kMarkEvery);
  for (qsizetype i = k * kMarkEvery; i < at; ++i) {
    const QChar c = page_.at(i);
    if (c == u'<') inTag = true;
    if (!inTag) ++count;
    if (c == u'>') {
      inTag = false;
      ++count;
    }
  }
  return count;
}

int ElementAt(const QVector<Element>& elements, qsizetype at) {
  auto after = std::upper_bound(elements.cbegin(), elements.cend(), at,
                                [](qsizetype pos, const Element& e) { return pos < e.begin; });
  if (after == elements.cbegin()) return -1;
  const int e = int(std::prev(after) - elements.cbegin());
  return at < elements.at(e).tagEnd ? e : -1;
}

bool Within(const QVector<Element>& elements, int e, int ancestor) {
  // (What starts after an element's start and before its end lies inside it.)
  if (e < 0 || ancestor < 0) return false;
  const Element& a = elements.at(ancestor);
  const qsizetype at = elements.at(e).begin;
  return a.begin <= at && (a.end < 0 || at < a.end);
}

int Around(const QVector<Element>& elements, int a, int b) {
  if (b < 0) return -1;
  return Outwards(elements, a, [&](int p) { return Within(elements, b, p); });
}

int Innermost(const QVector<Element>& elements, qsizetype pageSize, qsizetype at) {
  auto after = std::upper_bound(elements.cbegin(), elements.cend(), at,
                                [](qsizetype pos, const Element& e) { return pos < e.begin; });
  if (after == elements.cbegin()) return -1;
  // The element whose start tag stands last before the position, or the
  // nearest around it that has not ended there.
  return Outwards(elements, int(std::prev(after) - elements.cbegin()), [&](int e) {
    const Element& el = elements.at(e);
    return at < (el.end < 0 ? pageSize : el.end);
  });
}

int Depth(const QVector<Element>& elements, int e) { return e < 0 ? 0 : elements.at(e).depth; }

int AtDepth(const QVector<Element>& elements, int e, int depth) {
  if (depth <= 0) return -1;
  return Outwards(elements, e, [&](int p) { return elements.at(p).depth <= depth; });
}

// ---- Text ----------------------------------------------------------------------------------------

namespace {

// The most characters after "&" that a reference the decoder reads has, its
// ";" included: a name or a number (leading zeros allowed).
constexpr qsizetype kLongestReference = 12;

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
  qsizetype i = text.indexOf(u'&');
  if (i < 0) {
    Lavoro(text.size());
    return text.toString();
  }
  QString out;
  out.reserve(text.size());
  Passi passi;
  // The text before `copied` is in `out`: what is no reference is copied a
  // stretch at a time, up to the next reference decoded.
  qsizetype copied = 0, looked = 0;
  while (i >= 0) {
    // (A decoding stopped gives what it has: the reading's values are dropped.)
    if (passi.Fermata(i - looked + 1)) return out;
    looked = i;
    // The ";" that ends a reference stands within the longest one the
    // decoder reads ("&" and 11 characters, numbers with leading zeros
    // included), and before any other "&": looked for no further, so that a
    // run of "&" costs its length.
    qsizetype end = -1;
    const qsizetype last = std::min(text.size(), i + 1 + kLongestReference);
    for (qsizetype k = i + 1; k < last && text.at(k) != u'&'; ++k)
      if (text.at(k) == u';') {
        end = k;
        break;
      }
    bool ok = false;
    char32_t code = 0;
    if (end >= 0) {
      const QStringView body = text.mid(i + 1, end - i - 1);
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
    }
    if (!ok) {
      i = text.indexOf(u'&', i + 1);
      continue;
    }
    out += text.mid(copied, i - copied);
    out += QString::fromUcs4(&code, 1);
    copied = end + 1;
    i = text.indexOf(u'&', copied);
  }
  out += text.mid(copied);
  passi.Fermata(text.size() - looked);
  return out;
}

QString Folded(QStringView text) {
  Lavoro(text.size());
  QString out(text.size(), Qt::Uninitialized);
  QChar* to = out.data();
  for (const QChar c : text) *to++ = Lowered(c);
  return out;
}

QVector<qsizetype> Positions(QStringView folded, QStringView marker, const Ranges* hidden) {
  const QString m = Folded(marker);
  // (One matcher for every search: a marker may stand a hundred thousand times.)
  const QStringMatcher matcher(m);
  QVector<qsizetype> out;
  const bool skip = hidden && !hidden->isEmpty();
  Passi passi;
  qsizetype looked = 0;
  for (qsizetype at = matcher.indexIn(folded); at >= 0; at = matcher.indexIn(folded, at + m.size())) {
    if (passi.Fermata(at + m.size() - looked)) return out;
    looked = at + m.size();
    if (!skip || !In(*hidden, at)) out << at;
  }
  passi.Fermata(folded.size() - looked);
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

// (A run of blanks is counted as work when it is long.)
constexpr qsizetype kRunCounted = 64;

qsizetype SkipBlanks(QStringView page, qsizetype i) {
  const qsizetype from = i;
  for (qsizetype n; (n = BlankAt(page, i)) > 0;) i += n;
  if (i - from > kRunCounted) Lavoro(i - from);
  return i;
}

qsizetype BlanksBefore(QStringView page, qsizetype i) {
  const qsizetype from = i;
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
    if (from - i > kRunCounted) Lavoro(from - i);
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
  Passi passi;
  for (qsizetype at = IndexOfNoCase(page, u"punti", from); at >= 0 && at < to && !passi.Fermata(8);
       at = IndexOfNoCase(page, u"punti", at + 5)) {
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
  Passi passi;
  for (const qsizetype at : Positions(page, u"punti", &hidden)) {
    if (passi.Fermata(16)) break;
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

qsizetype Reader::IndexOf(QStringView text, QStringView marker, qsizetype from) {
  if (!page_) return IndexOfNoCase(text, marker, from);
  const qsizetype offset = Offset(text), start = offset + from, end = offset + text.size();
  // (What a search found holds for any search from a place between where it
  // started and what it found; what it did not find, for any search inside
  // it. The markers are the reading rules' own texts: one is told by where
  // it is written.)
  int same = 0;
  for (const Search& s : searches_) {
    if (s.marker != marker.data() || s.size != marker.size()) continue;
    ++same;
    if (start >= s.from && s.found >= 0 && start <= s.found) return s.found + marker.size() <= end ? s.found - offset : -1;
    if (start >= s.from && s.found < 0 && end <= s.to) return -1;
  }
  const qsizetype at = IndexOfNoCase(text, marker, from);
  // Only a search that looked far is kept, a few of each marker, the oldest
  // giving way: a cut inside a block looks at a few characters.
  constexpr qsizetype kFar = 4096;
  constexpr int kKept = 4;
  if ((at < 0 ? text.size() : at) - from <= kFar) return at;
  const Search found{marker.data(), marker.size(), start, end, at < 0 ? -1 : offset + at, ++searched_};
  if (same < kKept) {
    searches_.push_back(found);
  } else {
    Search* oldest = nullptr;
    for (Search& s : searches_)
      if (s.marker == marker.data() && s.size == marker.size() && (!oldest || s.when < oldest->when)) oldest = &s;
    *oldest = found;
  }
  return at;
}

qsizetype Reader::Find(QStringView text, QStringView marker) {
  // A reading stopped looks for nothing more.
  if (LetturaFermata()) {
    Missing(marker);
    return 0;
  }
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = IndexOf(text, marker, from);
    if (at < 0 || Lavoro(1)) {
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
  if (LetturaFermata()) {
    Missing(u"Montepremi totale");
    return text;
  }
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = IndexOf(text, u"montepremi", from);
    if (at < 0 || Lavoro(16)) {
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
  qsizetype label = -1;
  const int kind = riga == Riga::Jolly ? kJollyRow : riga == Riga::SuperStar ? kSuperStarRow + digit : kPunti + digit - 2;
  if (labels_ && page_ && kind >= 0 && kind < kKinds) {
    // The first label of the row found in the page that stands in the text.
    const QVector<qsizetype>& at = labels_->at(kind);
    Passi passi;
    for (auto it = std::lower_bound(at.cbegin(), at.cend(), offset); it != at.cend() && label < 0; ++it) {
      if (passi.Fermata(16)) break;
      if (skip_ && In(*skip_, *it)) continue;
      const qsizetype end = LabelEnd(upToEnd, *it, riga);
      if (end < 0 || end > upToEnd.size()) break;
      label = *it;
    }
  } else {
    label = FindLabel(upToEnd, offset, upToEnd.size(), digit, riga, skip_);
  }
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
  // (The decoding counts the work of the whole cleaning.)
  QString t = DecodeReferences(text);
  t.remove(QStringLiteral("€"));
  // "n.d." is no number whose points part the thousands: kept as the page
  // writes it, so that a refusal quotes what the page shows.
  if (t.size() <= 16) {
    QString compatto = t.toLower();
    compatto.removeIf([](QChar c) { return c.isSpace(); });
    if (compatto == QLatin1String("n.d.") || compatto == QLatin1String("n.d")) return t.trimmed();
  }
  t.remove(u'.');
  t.replace(u',', u'.');
  return t.trimmed();
}

}  // namespace mPageReader::pagina
