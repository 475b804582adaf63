// Reading the detail and year pages of the results site.
#include "PageReader.h"

#include <QRegularExpression>

namespace mSync {

namespace {

const QString kLinkMarker = QStringLiteral("href=\"/estrazioni/");

// The text operations of the page reading, with a record of the markers that
// were not found.
class Reader {
 public:
  explicit Reader(QStringList* missing) : missing_(missing) {}

  // Position (from 1) of the marker's first occurrence, 0 when absent.
  int Find(const QString& text, const QString& marker) {
    const int p = static_cast<int>(text.indexOf(marker, 0, Qt::CaseInsensitive)) + 1;
    if (p == 0 && missing_ && !missing_->contains(marker)) missing_->append(marker);
    return p;
  }
  // The text from position `pos`; a position below 1 gives the whole text.
  static QString From(const QString& text, qint64 pos) { return pos <= 1 ? text : text.mid(pos - 1); }
  // The first `count` characters; a negative count gives the empty text.
  static QString First(const QString& text, qint64 count) { return count <= 0 ? QString() : text.left(count); }

  // The text between the first ">" of t and the next "<".
  QString Value(const QString& t) {
    const QString rest = From(t, Find(t, QStringLiteral(">")) + 1);
    return First(rest, Find(rest, QStringLiteral("<")) - 1);
  }
  // The contents of the two cells that follow in t.
  std::pair<QString, QString> Cells(const QString& t) {
    const QString first = From(t, Find(t, QStringLiteral("<td>")) + 4);
    const QString cell1 = First(first, Find(first, QStringLiteral("</td>")) - 1);
    const QString second = From(first, Find(first, QStringLiteral("<td>")) + 4);
    const QString cell2 = First(second, Find(second, QStringLiteral("</td>")) - 1);
    return {cell1, cell2};
  }

 private:
  QStringList* missing_;
};

}  // namespace

QString PulisciImporto(const QString& testo) {
  QString t = testo;
  t.remove(QStringLiteral("€"), Qt::CaseInsensitive);
  t.remove(QStringLiteral("&euro;"), Qt::CaseInsensitive);
  t.remove(u'.');
  t.replace(u',', u'.');
  return t.trimmed();
}

mDrawStore::DetailDictionary LeggiPaginaDettaglio(const QString& sPagina, const QString& sDettaglio,
                                                  qint64 iConcorso, QStringList* mancanti) {
  if (mancanti) mancanti->clear();
  Reader r(mancanti);
  mDrawStore::DetailDictionary d;
  auto set = [&d](const QString& key, const QString& value) { d.insert(key, value); };

  // 1. Date, year and number.
  set(QStringLiteral("data"), sDettaglio.mid(6, 4) + u'-' + sDettaglio.mid(3, 2) + u'-' + sDettaglio.mid(0, 2));
  set(QStringLiteral("anno"), sDettaglio.mid(6, 4));
  set(QStringLiteral("concorso"), QString::number(iConcorso));

  // 2. The six numbers, each after the previous ball's marker.
  const QString ball = QStringLiteral("class=\"ball\"");
  QString rest = sPagina;
  for (int i = 1; i <= 6; ++i) {
    rest = Reader::From(rest, r.Find(rest, ball) + ball.size());
    set(QStringLiteral("num_%1").arg(i), r.Value(rest));
  }
  // 3. Jolly and SuperStar, after the sixth ball.
  const QString jolly = QStringLiteral("class=\"jolly\"");
  rest = Reader::From(rest, r.Find(rest, jolly) + jolly.size());
  set(QStringLiteral("num_j"), r.Value(rest));
  const QString superstar = QStringLiteral("class=\"superstar\"");
  rest = Reader::From(rest, r.Find(rest, superstar) + superstar.size());
  set(QStringLiteral("num_ss"), r.Value(rest));

  auto from = [&r](const QString& t, const QString& marker) { return Reader::From(t, r.Find(t, marker)); };
  const QString elem2 = QStringLiteral("elem2");
  const QString jackpotAmount = QStringLiteral("jackpot-amount");

  // 4. Winners.
  QString t = from(from(sPagina, QStringLiteral("total-winners")), elem2);
  set(QStringLiteral("numerototalevincite"), PulisciImporto(r.Value(t)));
  // 5. Total won: the second jackpot-amount block.
  t = from(from(from(from(sPagina, jackpotAmount), elem2), jackpotAmount), elem2);
  set(QStringLiteral("importototalevincite"), PulisciImporto(r.Value(t)));
  // 6. Video reference.
  set(QStringLiteral("yt"), QString());
  // 7. Prize pool: after the second ">" that follows "righty".
  t = from(from(sPagina, QStringLiteral("Montepremi totale")), QStringLiteral("righty"));
  t = Reader::From(t, r.Find(t, QStringLiteral(">")) + 1);
  set(QStringLiteral("montepremi"), PulisciImporto(r.Value(t)));
  // 8. Jackpot: the first jackpot-amount block.
  t = from(from(sPagina, jackpotAmount), elem2);
  set(QStringLiteral("jackpot"), PulisciImporto(r.Value(t)));

  // 9. Categories 2 to 6; the row of 5 at the second "5 punti".
  for (int c = 2; c <= 6; ++c) {
    const QString label = QStringLiteral("%1 punti").arg(c);
    t = Reader::From(sPagina, r.Find(sPagina, label) + label.size());
    if (c == 5) t = Reader::From(t, r.Find(t, label) + label.size());
    const auto [quota, vincitori] = r.Cells(t);
    set(QStringLiteral("vincitori_%1").arg(c), PulisciImporto(vincitori));
    set(QStringLiteral("quota_%1").arg(c), PulisciImporto(quota));
  }
  // 10. Five numbers plus the Jolly.
  {
    const auto [quota, vincitori] = r.Cells(from(sPagina, QStringLiteral("5 punti + Jolly")));
    set(QStringLiteral("vincitori_5p"), PulisciImporto(vincitori));
    set(QStringLiteral("quota_5p"), PulisciImporto(quota));
  }
  // 11. SuperStar categories 0 to 5.
  for (int c = 0; c <= 5; ++c) {
    const auto [quota, vincitori] = r.Cells(from(sPagina, QStringLiteral("%1 punti + SuperStar").arg(c)));
    set(QStringLiteral("vincitori_%1ss").arg(c), PulisciImporto(vincitori));
    set(QStringLiteral("quota_%1ss").arg(c), PulisciImporto(quota));
  }
  return d;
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
  static const QRegularExpression form(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4})$"));
  const auto m = form.match(slug);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace mSync
