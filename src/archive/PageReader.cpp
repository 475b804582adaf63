// Reading the detail and year pages of the results site.
#include "PageReader.h"

#include <QRegularExpression>
#include <QStringView>

namespace mPageReader {

namespace {

const QString kLinkMarker = QStringLiteral("href=\"/estrazioni/");

// The text operations of the page reading, on views of the page, with a
// record of the markers that were not found.
class Reader {
 public:
  explicit Reader(QStringList* missing) : missing_(missing) {}

  // Position (from 1) of the marker's first occurrence, 0 when absent.
  qsizetype Find(QStringView text, QStringView marker) {
    const qsizetype p = text.indexOf(marker, 0, Qt::CaseInsensitive) + 1;
    if (p == 0) Missing(marker);
    return p;
  }
  void Missing(QStringView marker) {
    if (missing_ && !missing_->contains(marker)) missing_->append(marker.toString());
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
  QStringList* missing_;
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
                                                    qint64 iConcorso, QStringList* mancanti) {
  if (mancanti) mancanti->clear();
  Reader r(mancanti);
  mDrawStoring::DetailDictionary d;
  d.reserve(int(mDrawStoring::kDetailKeys.size()));
  auto set = [&d](const QString& key, QStringView value) { d.insert(key, value.toString()); };
  auto setAmount = [&d](const QString& key, QStringView value) { d.insert(key, Clean(value)); };
  const QStringView page(sPagina);

  // 1. Date, year and number.
  set(QStringLiteral("data"), sDettaglio.mid(6, 4) + u'-' + sDettaglio.mid(3, 2) + u'-' + sDettaglio.mid(0, 2));
  set(QStringLiteral("anno"), sDettaglio.mid(6, 4));
  set(QStringLiteral("concorso"), QString::number(iConcorso));

  // 2. The six numbers, each after the previous ball's marker.
  QStringView rest = page;
  for (int i = 1; i <= 6; ++i) {
    rest = r.After(rest, u"class=\"ball\"");
    set(QStringLiteral("num_%1").arg(i), r.Value(rest));
  }
  // 3. Jolly and SuperStar, after the sixth ball.
  rest = r.After(rest, u"class=\"jolly\"");
  set(QStringLiteral("num_j"), r.Value(rest));
  rest = r.After(rest, u"class=\"superstar\"");
  set(QStringLiteral("num_ss"), r.Value(rest));

  const QStringView elem2 = u"elem2";
  const QStringView jackpotAmount = u"jackpot-amount";

  // 4. Winners.
  QStringView t = r.At(r.At(page, u"total-winners"), elem2);
  setAmount(QStringLiteral("numerototalevincite"), r.Value(t));
  // 5. Total won: the second jackpot-amount block.
  t = r.At(r.At(r.At(r.At(page, jackpotAmount), elem2), jackpotAmount), elem2);
  setAmount(QStringLiteral("importototalevincite"), r.Value(t));
  // 6. Video reference.
  set(QStringLiteral("yt"), QStringView());
  // 7. Prize pool: after the second ">" that follows "righty".
  t = r.At(r.At(page, u"Montepremi totale"), u"righty");
  t = Reader::From(t, r.Find(t, u">") + 1);
  setAmount(QStringLiteral("montepremi"), r.Value(t));
  // 8. Jackpot: the first jackpot-amount block.
  t = r.At(r.At(page, jackpotAmount), elem2);
  setAmount(QStringLiteral("jackpot"), r.Value(t));

  // 9. Categories 2 to 6; the row of 5 at the second "5 punti".
  for (int c = 2; c <= 6; ++c) {
    const QString label = QStringLiteral("%1 punti").arg(c);
    t = r.After(page, label);
    if (c == 5) t = r.After(t, label);
    const auto [quota, vincitori] = r.Cells(t);
    setAmount(QStringLiteral("vincitori_%1").arg(c), vincitori);
    setAmount(QStringLiteral("quota_%1").arg(c), quota);
  }
  // 10. Five numbers plus the Jolly.
  {
    const auto [quota, vincitori] = r.Cells(r.At(page, u"5 punti + Jolly"));
    setAmount(QStringLiteral("vincitori_5p"), vincitori);
    setAmount(QStringLiteral("quota_5p"), quota);
  }
  // 11. SuperStar categories 0 to 5.
  for (int c = 0; c <= 5; ++c) {
    const auto [quota, vincitori] = r.Cells(r.At(page, QStringLiteral("%1 punti + SuperStar").arg(c)));
    setAmount(QStringLiteral("vincitori_%1ss").arg(c), vincitori);
    setAmount(QStringLiteral("quota_%1ss").arg(c), quota);
  }
  return d;
}

namespace {

// The text of the element whose start tag holds the position `at`, up to its
// closing tag (at most some hundreds of characters): tags taken away,
// character references decoded, blanks made single.
QString ElementText(QStringView page, qsizetype at) {
  const qsizetype open = page.lastIndexOf(u'<', at);
  if (open < 0) return {};
  qsizetype nameEnd = open + 1;
  while (nameEnd < page.size() && page.at(nameEnd).isLetterOrNumber()) ++nameEnd;
  const QStringView name = page.mid(open + 1, nameEnd - open - 1);
  const qsizetype tagEnd = page.indexOf(u'>', at);
  if (name.isEmpty() || tagEnd < 0) return {};
  constexpr qsizetype kMost = 600;
  qsizetype end = page.indexOf(QStringLiteral("</") + name.toString(), tagEnd, Qt::CaseInsensitive);
  if (end < 0 || end - tagEnd > kMost) end = std::min(page.size(), tagEnd + 1 + kMost);
  const QStringView inside = page.mid(tagEnd + 1, end - tagEnd - 1);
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

// The whole number written right after `name` = (quotes optional), or -1.
qint64 AttributeNumber(QStringView page, QStringView name) {
  const qsizetype at = page.indexOf(name, 0, Qt::CaseInsensitive);
  if (at < 0) return -1;
  qsizetype i = at + name.size();
  auto skipBlanks = [&] {
    while (i < page.size() && page.at(i).isSpace()) ++i;
  };
  skipBlanks();
  if (i >= page.size() || page.at(i) != u'=') return -1;
  ++i;
  skipBlanks();
  if (i < page.size() && (page.at(i) == u'"' || page.at(i) == u'\'')) ++i;
  const qsizetype start = i;
  while (i < page.size() && i - start < 5 && page.at(i).isDigit()) ++i;
  if (i == start || i - start > 4) return -1;
  return page.mid(start, i - start).toLongLong();
}

// The first day the text states, written dd/mm/yyyy or the Italian way.
QDate FirstDay(const QString& text) {
  const QRegularExpression numeric(QStringLiteral("(?<![\\d/])(\\d{1,2})/(\\d{1,2})/(\\d{4})(?![\\d/])"));
  const QRegularExpression words(
      QStringLiteral("(?<!\\d)(\\d{1,2})\\s*[°º]?\\s+(gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|"
                     "settembre|ottobre|novembre|dicembre)\\s+(\\d{4})(?!\\d)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QStringList months{"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                  "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
  const auto n = numeric.match(text);
  const auto w = words.match(text);
  if (n.hasMatch() && (!w.hasMatch() || n.capturedStart() < w.capturedStart()))
    return QDate(n.capturedView(3).toInt(), n.capturedView(2).toInt(), n.capturedView(1).toInt());
  if (w.hasMatch())
    return QDate(w.capturedView(3).toInt(), int(months.indexOf(w.captured(2).toLower())) + 1,
                 w.capturedView(1).toInt());
  return {};
}

// The draw number, and the year with it, that the text states; `bare` also
// takes "63/26" and a number alone, as the element of class "concorso" writes them.
void ReadDraw(const QString& text, bool bare, IdentitaPagina* out) {
  auto year = [out](QStringView y) {
    if (y.isEmpty()) return;
    if (y.size() == 4) out->anni << y.toInt();
    else out->anni2 << y.toInt();
  };
  const QRegularExpression named(
      QStringLiteral("\\bconcorso\\s*(?:n(?:umero|r)?\\s*[.°º]?\\s*)?(\\d{1,4})(?![\\d/])|"
                     "\\bconcorso\\s*(?:n(?:umero|r)?\\s*[.°º]?\\s*)?(\\d{1,4})\\s*/\\s*(\\d{4}|\\d{2})(?![\\d/])"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression ofYear(QStringLiteral("^\\s+(?:del(?:l'anno)?|anno)\\s+(\\d{4})(?!\\d)"),
                                  QRegularExpression::CaseInsensitiveOption);
  if (const auto m = named.match(text); m.hasMatch()) {
    if (m.capturedLength(1) > 0) {
      out->concorsi << m.capturedView(1).toLongLong();
      if (const auto y = ofYear.match(QStringView(text).mid(m.capturedEnd())); y.hasMatch()) year(y.capturedView(1));
    } else {
      out->concorsi << m.capturedView(2).toLongLong();
      year(m.capturedView(3));
    }
    return;
  }
  if (!bare) return;
  const QRegularExpression slash(QStringLiteral("(?<![\\d/])(\\d{1,4})\\s*/\\s*(\\d{4}|\\d{2})(?![\\d/])"));
  const QRegularExpression alone(QStringLiteral("^(?:n(?:umero|r)?\\s*[.°º]?\\s*)?(\\d{1,4})(?:\\s+del\\s+(\\d{4}))?$"),
                                 QRegularExpression::CaseInsensitiveOption);
  if (const auto m = slash.match(text); m.hasMatch()) {
    out->concorsi << m.capturedView(1).toLongLong();
    year(m.capturedView(2));
  } else if (const auto a = alone.match(text.trimmed()); a.hasMatch()) {
    out->concorsi << a.capturedView(1).toLongLong();
    year(a.capturedView(2));
  }
}

}  // namespace

IdentitaPagina LeggiIdentitaPagina(const QString& pagina) {
  IdentitaPagina out;
  const QStringView page(pagina);
  auto day = [&out](const QString& text) {
    const QDate d = FirstDay(text);
    if (d.isValid()) out.date << d;
  };
  // The element of class "concorso".
  if (const qsizetype at = page.indexOf(u"class=\"concorso\"", 0, Qt::CaseInsensitive); at >= 0) {
    const QString text = ElementText(page, at);
    ReadDraw(text, true, &out);
    day(text);
  }
  // The first heading.
  for (qsizetype at = page.indexOf(u"<h1", 0, Qt::CaseInsensitive); at >= 0;
       at = page.indexOf(u"<h1", at + 3, Qt::CaseInsensitive)) {
    const QChar next = at + 3 < page.size() ? page.at(at + 3) : QChar();
    if (next != u'>' && !next.isSpace()) continue;
    const QString text = ElementText(page, at);
    ReadDraw(text, false, &out);
    day(text);
    break;
  }
  // The attributes.
  if (const qint64 n = AttributeNumber(page, u"data-concorso"); n >= 0) out.concorsi << n;
  if (const qint64 y = AttributeNumber(page, u"data-anno"); y >= 1000) out.anni << int(y);
  return out;
}

std::optional<QString> Contraddizione(const IdentitaPagina& pagina, qint64 concorso, const QDate& giorno) {
  // For each part, the first statement that differs, else the first one.
  auto pick = [](const auto& values, const auto& expected) {
    for (const auto& v : values)
      if (v != expected) return std::make_pair(true, v);
    return std::make_pair(false, values.isEmpty() ? decltype(values.value(0))() : values.value(0));
  };
  const auto [otherDraw, draw] = pick(pagina.concorsi, concorso);
  const auto [otherYear, year] = pick(pagina.anni, giorno.year());
  const auto [otherYear2, year2] = pick(pagina.anni2, giorno.year() % 100);
  const auto [otherDay, day] = pick(pagina.date, giorno);
  if (!otherDraw && !otherYear && !otherYear2 && !otherDay) return std::nullopt;
  QString says;
  // The year shown: the one that differs, written as the page wrote it.
  const bool fourDigits = !pagina.anni.isEmpty() && (otherYear || !otherYear2);
  const bool hasYear = !pagina.anni.isEmpty() || !pagina.anni2.isEmpty();
  if (!pagina.concorsi.isEmpty()) {
    says = QStringLiteral("dell'estrazione n.%1").arg(draw);
    if (hasYear) says += QStringLiteral("/%1").arg(fourDigits ? year % 100 : year2, 2, 10, QLatin1Char('0'));
  } else if (!pagina.anni.isEmpty() && pagina.date.isEmpty()) {
    says = QStringLiteral("dell'anno %1").arg(year);
  }
  if (!pagina.date.isEmpty()) {
    if (!says.isEmpty()) says += u' ';
    says += QStringLiteral("del ") + day.toString(QStringLiteral("dd/MM/yyyy"));
  }
  return says;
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

bool HaLinkEstrazioni(const QString& pagina) { return pagina.contains(kLinkMarker, Qt::CaseInsensitive); }

std::optional<QDate> DataDaSlug(const QString& slug) {
  const QRegularExpression form(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4})$"));
  const auto m = form.match(slug);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace mPageReader
