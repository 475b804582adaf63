// Reading the detail and year pages of the results site: the reading rules.
#include "PageReader.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <vector>

#include "PageElements.h"
#include "PageStatements.h"

namespace mPageReader {

using namespace pagina;

namespace {

const QString kLinkMarker = QStringLiteral("href=\"/estrazioni/");

}  // namespace

QString PulisciImporto(const QString& testo) { return Clean(testo); }

mDrawStoring::DetailDictionary LeggiPaginaDettaglio(const QString& sPagina, const QString& sDettaglio,
                                                    qint64 iConcorso, QStringList* mancanti,
                                                    QStringList* chiaviMancanti, const ParteEstrazione* parte) {
  if (mancanti) mancanti->clear();
  if (chiaviMancanti) chiaviMancanti->clear();
  const QStringView whole(sPagina);
  // Where the choice settled each value (and where its block ends), or the
  // first of each in the part.
  const bool chosen = parte && parte->letture.size() == kLetture && parte->blocchi.size() == kLetture;
  // Never read: the boxes of other draws, and what a browser does not show.
  const Ranges skip = chosen || (parte && parte->nascoste)
                          ? Ranges(parte->escluse)
                          : Merged((parte ? Ranges(parte->escluse) : Ranges()) + HiddenRanges(whole));
  Reader r(mancanti, chiaviMancanti, whole.data(), &skip);
  if (parte && parte->struttura) r.Labels(&parte->struttura->markers);
  mDrawStoring::DetailDictionary d;
  d.reserve(int(mDrawStoring::kDetailKeys.size()));
  auto set = [&d](const QString& key, QStringView value) { d.insert(key, value.toString()); };
  auto setAmount = [&d](const QString& key, QStringView value) { d.insert(key, Clean(value)); };
  // The draw's own part of the page: every search below starts in it.
  const QStringView page = parte ? Span(whole, parte->inizio, parte->fine) : whole;
  // The block of value `k`, from where the choice settled it to the block's
  // end; empty, with the marker missing, when the part has none.
  auto settled = [&](int k, QStringView marker) {
    const qsizetype at = parte->letture.at(k);
    if (at < 0) {
      r.Missing(marker);
      return QStringView();
    }
    return Span(whole, at, parte->blocchi.at(k));
  };

  // 1. Date, year and number.
  set(QStringLiteral("data"), sDettaglio.mid(6, 4) + u'-' + sDettaglio.mid(3, 2) + u'-' + sDettaglio.mid(0, 2));
  set(QStringLiteral("anno"), sDettaglio.mid(6, 4));
  set(QStringLiteral("concorso"), QString::number(iConcorso));

  // 2 and 3. The six numbers, the Jolly and the SuperStar, in the group read.
  ReadNumbers(r, parte ? Span(whole, parte->numeriInizio, parte->numeriFine) : whole, set);

  const QStringView elem2 = u"elem2";
  const QStringView jackpotAmount = u"jackpot-amount";
  // The value of a block: after the first "elem2" from the block's marker on.
  auto block = [&](QStringView from) { return from.isEmpty() ? QStringView() : r.Value(r.At(from, elem2)); };

  // A block as the choice settled it: its value, inside it alone.
  auto own = [&](int k, QStringView marker) {
    const QStringView t = settled(k, marker);
    return t.isEmpty() ? QStringView() : r.BlockValue(t);
  };

  // 4. Winners.
  r.Key(QStringLiteral("numerototalevincite"));
  setAmount(QStringLiteral("numerototalevincite"),
            chosen ? own(0, u"total-winners") : block(r.At(page, u"total-winners")));
  // 5. Total won: the second jackpot-amount block.
  r.Key(QStringLiteral("importototalevincite"));
  setAmount(QStringLiteral("importototalevincite"),
            chosen ? own(2, jackpotAmount) : block(r.At(r.At(r.At(page, jackpotAmount), elem2), jackpotAmount)));
  // 6. Video reference.
  set(QStringLiteral("yt"), QStringView());
  // 7. Prize pool: after the second ">" that follows "righty".
  r.Key(QStringLiteral("montepremi"));
  if (chosen) {
    const QStringView row = settled(3, u"Montepremi totale");
    setAmount(QStringLiteral("montepremi"), row.isEmpty() ? QStringView() : r.PoolValue(row));
  } else {
    QStringView t = r.At(r.AtPool(page), u"righty");
    t = Reader::From(t, r.Find(t, u">") + 1);
    setAmount(QStringLiteral("montepremi"), r.Value(t));
  }
  // 8. Jackpot: the first jackpot-amount block. (A block alone in the
  // draw's part cannot say whether it is the jackpot or the total won:
  // neither is read.)
  r.Key(QStringLiteral("jackpot"));
  if (chosen && parte->letture.at(1) >= 0 && parte->letture.at(2) < 0) {
    r.Missing(jackpotAmount);
    setAmount(QStringLiteral("jackpot"), {});
  } else {
    setAmount(QStringLiteral("jackpot"), chosen ? own(1, jackpotAmount) : block(r.At(page, jackpotAmount)));
  }

  // 9 to 11. The prize rows, each at its row labelled exactly so (the row "5
  // punti", never "5 punti + Jolly": on a page that lists 6, 5 + Jolly, 5,
  // 4, 3, 2 it is the second "5 punti" of the page): categories 2 to 6, five
  // numbers plus the Jolly, SuperStar categories 0 to 5.
  auto row = [&](int k, int digit, Riga riga, const QString& suffix) {
    r.Key(QStringLiteral("vincitori_") + suffix);
    std::pair<QStringView, QStringView> cells;
    if (!chosen) {
      cells = r.Cells(r.AfterLabel(page, digit, riga));
    } else if (const QStringView t = settled(k, LabelText(digit, riga)); !t.isEmpty()) {
      const qsizetype label = LabelEnd(whole, t.data() - whole.data(), riga);
      if (label >= 0) cells = r.RowCells(Span(whole, label, parte->blocchi.at(k)));
    }
    setAmount(QStringLiteral("vincitori_") + suffix, cells.second);
    setAmount(QStringLiteral("quota_") + suffix, cells.first);
  };
  for (int c = 2; c <= 6; ++c) row(4 + c - 2, c, Riga::Punti, QString::number(c));
  row(9, 5, Riga::Jolly, QStringLiteral("5p"));
  for (int c = 0; c <= 5; ++c) row(10 + c, c, Riga::SuperStar, QString::number(c) + QStringLiteral("ss"));
  return d;
}

namespace {

// How a page may write the category of a prize row besides the labels the
// reading rules read: its digit or its name, before or after "punti",
// "numeri" ("6 punti", "Punti 6", "sei numeri"), "5+1" and "5 + Jolly" for
// the Jolly's row, "+ SuperStar", "stella" or "★" for the SuperStar's.
QString CategoriaInParole(int digit) {
  static const char* const names[] = {"zero", "uno", "due", "tre", "quattro", "cinque", "sei"};
  return QStringLiteral("(?:%1|%2)").arg(digit).arg(QString::fromLatin1(names[digit]));
}
const QString kPunti = QStringLiteral("(?:punti|punto|numeri|pt\\.?)");
const QString kPiu = QStringLiteral("(?:\\+|e|più|con|&)");
const QString kStella = QStringLiteral("(?:superstar|super star|stella|★|ss)");

// (The blanks between the words: each run taken whole, never given back,
// and an optional word with the blanks after it, never the blanks before it,
// so that no two parts of a pattern can take the same blanks: a run of
// thousands costs its length once, however many of the parts around it are
// missing. The words never start with a blank.)
QString RigaPrincipale(int digit) {
  const QString w = CategoriaInParole(digit);
  // Not the Jolly's row nor a SuperStar's.
  const QString notExtra = QStringLiteral("(?!\\s*+(?:%1\\s*+)?(?:il\\s*+)?(?:jolly|%2))").arg(kPiu, kStella);
  return QStringLiteral("(?:(?<![\\w+])%1\\s*+%2(?!\\w)%3|(?<!\\w)%2\\s*+%1(?![\\w+])%3)").arg(w, kPunti, notExtra);
}
QString RigaJolly() {
  return QStringLiteral("(?<![\\w+])(?:5|cinque)\\s*+(?:%1\\s*+)?%2\\s*+(?:il\\s*+)?(?:jolly|1)(?!\\w)").arg(kPunti, kPiu);
}
QString RigaSuperStar(int digit) {
  const QString w = CategoriaInParole(digit);
  return QStringLiteral("(?:(?<![\\w+])%1\\s*+(?:%2\\s*+)?(?:%3\\s*+)?%4(?!\\w)|(?<!\\w)%4\\s*+%1(?!\\w))")
      .arg(w, kPunti, kPiu, kStella);
}

// Whether a pattern's "\\s" takes the character, as the patterns over a
// page are compiled (with Unicode properties): for the characters of the
// first plane, asked of the pattern engine itself once (it takes some that
// QChar::isSpace() does not, U+180E among them); beyond it, where the
// engine takes the separators alone, as QChar::isSpace() says. So the text
// the patterns run over holds no blank they take but a plain space.
bool SpazioDeiModelli(char32_t c) {
  static const std::vector<bool> bmp = [] {
    std::vector<bool> t(0x10000, false);
    const QRegularExpression blank(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    QString all(0x10000, Qt::Uninitialized);
    for (char32_t u = 0; u < 0x10000; ++u) all[qsizetype(u)] = QChar(char16_t(u >= 0xD800 && u <= 0xDFFF ? 0 : u));
    for (auto it = blank.globalMatch(all); it.hasNext();) t[all.at(it.next().capturedStart()).unicode()] = true;
    return t;
  }();
  return c < 0x10000 ? bmp[c] : QChar::isSpace(c);
}

// The text with every run of blanks (those QChar::isSpace() sees and those
// the patterns' "\\s" takes) one plain space, and none at its ends.
QString SpaziSemplici(QStringView text) {
  // The length of the blank at `i`, 0 when there is none.
  auto blankAt = [&text](qsizetype i) -> qsizetype {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
      return SpazioDeiModelli(QChar::surrogateToUcs4(c, text.at(i + 1))) ? 2 : 0;
    return c.isSpace() || SpazioDeiModelli(c.unicode()) ? 1 : 0;
  };
  QString out;
  out.reserve(text.size());
  Passi passi;
  qsizetype i = 0;
  while (i < text.size()) {
    // A run of blanks, then the words up to the next one, copied at once.
    const qsizetype run = i;
    for (qsizetype n; i < text.size() && (n = blankAt(i)) > 0;) i += n;
    if (i == text.size()) break;
    if (i > run && !out.isEmpty()) out += u' ';
    const qsizetype words = i;
    while (i < text.size() && blankAt(i) == 0) ++i;
    out += text.mid(words, i - words);
    if (passi.Fermata(i - run)) break;
  }
  return out;
}

}  // namespace

QStringList ChiaviIlleggibili(const QString& pagina, const QStringList& chiaviMancanti, const IdentitaPagina* identita) {
  if (chiaviMancanti.isEmpty() || LetturaFermata()) return {};
  // The page as a browser shows it, tags taken away, in lower case: where the
  // labels and words are looked for; and its markup without what is not shown.
  const Ranges hidden = identita && identita->struttura ? identita->struttura->hidden : HiddenRanges(pagina);
  QString markup;
  qsizetype from = 0;
  for (const auto& [a, b] : hidden) {
    markup += QStringView(pagina).mid(from, a - from);
    from = b;
  }
  markup += QStringView(pagina).mid(from);
  markup = Folded(markup);
  // Each tag a blank, in one pass.
  QString text;
  text.reserve(markup.size());
  Passi passi;
  for (qsizetype i = 0; i < markup.size();) {
    const qsizetype open = markup.indexOf(u'<', i);
    text += QStringView(markup).mid(i, (open < 0 ? markup.size() : open) - i);
    if (open < 0) break;
    text += u' ';
    const qsizetype close = markup.indexOf(u'>', open);
    if (close < 0 || passi.Fermata(close + 1 - i)) break;
    i = close + 1;
  }
  const QString shown = SpaziSemplici(DecodeReferences(text));
  if (LetturaFermata()) return {};
  // A pattern is looked for a stretch of the text at a time, the reading
  // looked at between stretches. What a pattern matches holds a few words
  // and the blanks between them (one each, the text made single-spaced,
  // every blank a pattern takes a plain space): each stretch is searched
  // with what follows it up to kOverlap characters that are no blank, and
  // only a match that starts in it counts.
  auto inShown = [&shown](const QString& pattern, qsizetype from = 0) {
    constexpr qsizetype kStretch = 1 << 16, kOverlap = 256;
    const QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
    auto blank = [](QChar c) { return c == u' '; };
    for (qsizetype at = std::max<qsizetype>(from, 0); at < shown.size(); at += kStretch) {
      qsizetype end = std::min(shown.size(), at + kStretch);
      for (qsizetype words = 0; end < shown.size() && words < kOverlap; ++end) words += !blank(shown.at(end));
      if (Lavoro(end - at)) return false;
      const QRegularExpressionMatch m = re.match(QStringView(shown).left(end), at);
      if (m.hasMatch() && m.capturedStart() < at + kStretch) return true;
    }
    return false;
  };
  // A second table of rows labelled like the main ones after the word
  // "SuperStar" is the SuperStar's (looked for once, when needed).
  std::optional<qsizetype> superstarAt;
  auto superstar = [&] {
    if (!superstarAt) {
      qsizetype first = -1;
      for (const QStringView word : {QStringView(u"superstar"), QStringView(u"super star"), QStringView(u"stella")})
        if (const qsizetype at = shown.indexOf(word); at >= 0 && (first < 0 || at < first)) first = at;
      superstarAt = first;
    }
    return *superstarAt;
  };
  QStringList out;
  for (const QString& key : chiaviMancanti) {
    if (LetturaFermata()) return {};
    bool present = false;
    if (key.startsWith(QLatin1String("num_"))) {
      const QString cls = key == QLatin1String("num_j")    ? QStringLiteral("jolly")
                          : key == QLatin1String("num_ss") ? QStringLiteral("superstar")
                                                           : QStringLiteral("ball");
      present = markup.contains(QStringLiteral("class=\"") + cls + u'"');
    } else if (key == QLatin1String("numerototalevincite")) {
      present = markup.contains(QStringLiteral("total-winners")) ||
                inShown(QStringLiteral("vincitori totali|totale (?:dei )?vincitori|vincitori in totale"));
    } else if (key == QLatin1String("jackpot")) {
      present = markup.contains(QStringLiteral("jackpot-amount")) || inShown(QStringLiteral("\\bjackpot\\b"));
    } else if (key == QLatin1String("importototalevincite")) {
      present = markup.contains(QStringLiteral("jackpot-amount")) ||
                inShown(QStringLiteral("totale vinto|totale (?:delle )?vincite|vincite totali|importo totale"));
    } else if (key == QLatin1String("montepremi")) {
      present = shown.contains(QStringLiteral("montepremi"));
    } else if (key.startsWith(QLatin1String("vincitori_")) || key.startsWith(QLatin1String("quota_"))) {
      const QString category = key.section(u'_', 1);
      const int digit = category.left(1).toInt();
      if (category == QLatin1String("5p")) present = inShown(RigaJolly());
      else if (category.endsWith(QLatin1String("ss")))
        present = inShown(RigaSuperStar(digit)) || (superstar() >= 0 && inShown(RigaPrincipale(digit), superstar()));
      else present = inShown(RigaPrincipale(digit));
    }
    if (present) out << key;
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

namespace {

// Every key of the year on a year page (">" digits "/" the year's two digits
// "<") with the detail page it is linked to by the rule of CercaEstrazione:
// each(number, slug), in page order, until a key has no link after it (no
// key further on has one either).
template <typename Each>
void OgniChiave(const QString& pagina, qint64 anno, Each&& each) {
  const QString tail = u'/' + QString::number(anno).right(2) + u'<';
  // The link after a key is the first one at or after it: found again only
  // for a key past it (thousands of keys may stand before one far link).
  qsizetype link = -1, start = -1, quote = -1;
  for (qsizetype at = pagina.indexOf(tail); at >= 0; at = pagina.indexOf(tail, at + tail.size())) {
    qsizetype first = at;
    while (first > 0 && pagina.at(first - 1).isDigit() && at - first < 6) --first;
    if (first == at || first == 0 || pagina.at(first - 1) != u'>') continue;
    const qint64 number = QStringView(pagina).mid(first, at - first).toLongLong();
    if (link < at) {
      link = pagina.indexOf(kLinkMarker, at, Qt::CaseInsensitive);
      if (link < 0) break;
      start = link + kLinkMarker.size();
      quote = pagina.indexOf(u'"', start);
    }
    if (quote < 0) break;
    each(number, QStringView(pagina).mid(start, quote - start));
  }
}

}  // namespace

CollegamentiAnno Collegamenti(const QString& pagina, qint64 concorso, qint64 anno, const QString& slug) {
  CollegamentiAnno out;
  OgniChiave(pagina, anno, [&](qint64 number, QStringView linked) {
    if (linked == slug) out.concorsiDelloSlug << number;
    if (number == concorso) out.slugDelConcorso << linked.toString();
  });
  return out;
}

std::optional<UltimaElencata> UltimaDellAnno(const QString& pagina, qint64 anno) {
  std::optional<UltimaElencata> out;
  OgniChiave(pagina, anno, [&](qint64 number, QStringView linked) {
    if (number > 0 && (!out || number > out->concorso)) out = UltimaElencata{number, linked.toString()};
  });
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
