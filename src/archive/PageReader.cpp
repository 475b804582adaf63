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
  } names[] = {{u"euro", u'€'}, {u"nbsp", u'\u00A0'}, {u"amp", u'&'}, {u"lt", u'<'},
               {u"gt", u'>'},   {u"quot", u'"'},      {u"apos", u'\''}};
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

std::optional<IdentitaPagina> LeggiIdentitaPagina(const QString& pagina, QStringList* mancanti) {
  if (mancanti) mancanti->clear();
  Reader r(mancanti);
  const QStringView page(pagina);
  IdentitaPagina out;
  bool ok = true;

  const QStringView concorsoMarker = u"class=\"concorso\"";
  const qsizetype at = r.Find(page, concorsoMarker);
  // Patterns made at each call: the reader also runs on worker threads.
  const QRegularExpression number(QStringLiteral("(\\d{1,4})\\s*/\\s*(\\d{2})(?!\\d)"));
  const auto n = at > 0 ? number.match(r.Value(Reader::From(page, at)).toString()) : QRegularExpressionMatch();
  if (n.hasMatch()) {
    out.concorso = n.capturedView(1).toLongLong();
    out.anno2 = n.capturedView(2).toInt();
  } else {
    if (at > 0) r.Missing(concorsoMarker);
    ok = false;
  }

  const QStringView headingMarker = u"<h1";
  const qsizetype h = r.Find(page, headingMarker);
  const QRegularExpression day(QStringLiteral("(?<!\\d)(\\d{1,2})/(\\d{1,2})/(\\d{4})(?!\\d)"));
  const auto d = h > 0 ? day.match(r.Value(Reader::From(page, h)).toString()) : QRegularExpressionMatch();
  if (d.hasMatch())
    out.data = QDate(d.capturedView(3).toInt(), d.capturedView(2).toInt(), d.capturedView(1).toInt());
  if (!out.data.isValid()) {
    if (h > 0) r.Missing(headingMarker);
    ok = false;
  }
  if (!ok) return std::nullopt;
  return out;
}

QString ChiaveConcorso(qint64 concorso, qint64 anno) {
  return u'>' + QString::number(concorso) + u'/' + QString::number(anno).right(2) + u'<';
}

PaginaAnno CercaEstrazione(const QString& pagina, qint64 concorso, qint64 anno) {
  PaginaAnno out;
  const qsizetype key = pagina.indexOf(ChiaveConcorso(concorso, anno), 0, Qt::CaseInsensitive);
  if (key < 0) return out;
  out.esito = PaginaAnno::Esito::Malformata;
  const qsizetype link = pagina.indexOf(kLinkMarker, key, Qt::CaseInsensitive);
  if (link < 0) return out;
  const qsizetype start = link + kLinkMarker.size();
  const qsizetype quote = pagina.indexOf(u'"', start);
  if (quote < 0) return out;
  out.esito = PaginaAnno::Esito::Trovata;
  out.slug = pagina.mid(start, quote - start);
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
