// Reading one detail page as the download does, on its worker thread: what
// the page says of its draws, the choice of the draw's own part, the reading
// of its 40 values. The local site's ordinary page, then pages of the size
// the HTTP client takes at most (4 MB): the ordinary page padded after the
// draw with a table of every draw of the history (a "concorso" cell and a
// link each), written again and again; the page with every box of other
// draws the site can write, padded the same way; a page that shows 5,000
// other draws (about 2 MB) before the draw's own, each with its heading, its
// numbers and its summary, as an archive page of results would; the
// ordinary page after 4 MB of comment; the ordinary page after 4 MB of rows
// whose every cell speaks of the previous or the next draw ("Estrazione
// precedente n. ...", "prossima"), each a word the reader looks at. Goal:
// under 100 ms for every page (the update reads one page per draw, on a
// worker thread).
#include <QDate>
#include <benchmark/benchmark.h>

#include "HistoryFile.h"
#include "Log.h"
#include "PageReader.h"
#include "ResultsSite.h"

namespace {

constexpr qsizetype kCap = 4 * 1024 * 1024;

const QVector<mHistory::Draw>& History() {
  static const QVector<mHistory::Draw> draws = [] {
    Log::SetSink([](const QString&) {});
    QString error;
    return mHistory::ReadHistoryFile(QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv"), &error)
        .value_or(QVector<mHistory::Draw>());
  }();
  return draws;
}

QString Slug(const mDrawStoring::DetailDictionary& d) {
  const QString data = d.value(QStringLiteral("data"));
  return data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
}

// The page with `filler` repeated before "</body>" up to the cap.
QString Padded(QString page, const QString& filler) {
  QString pad;
  while (page.size() + pad.size() + filler.size() < kCap) pad += filler;
  page.insert(page.lastIndexOf(QStringLiteral("</body>")), pad);
  return page;
}

QString Table() {
  QString t = QStringLiteral("<table class=\"archivio\">\n");
  for (const auto& h : History())
    t += QStringLiteral("<tr><td class=\"concorso\">%1/%2</td><td><a href=\"/estrazioni/%3\">%3</a></td></tr>\n")
             .arg(h.detail.value(QStringLiteral("concorso")), h.detail.value(QStringLiteral("anno")).right(2),
                  Slug(h.detail));
  return t + QStringLiteral("</table>\n");
}

QString PageOfKind(int kind) {
  const auto& draw = History().at(History().size() - 2).detail;
  ResultsSite::Faults f;
  switch (kind) {
    case 0:
      return QString::fromUtf8(ResultsSite::DetailPageOf(draw));
    case 1:
      return Padded(QString::fromUtf8(ResultsSite::DetailPageOf(draw)), Table());
    case 2: {
      f.latestPrizes = f.latestSummary = true;
      f.otherArticle = ResultsSite::Faults::OtherArticle::Before;
      f.promo = ResultsSite::Faults::Promo::Div;
      f.ticker = ResultsSite::Faults::Ticker::WithHeading;
      f.newestBox = ResultsSite::Faults::NewestBox::CellsBefore;
      ResultsSite site;
      QString error;
      site.LoadHistory(QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv"), &error);
      site.faults = f;
      return Padded(QString::fromUtf8(site.DetailPage(Slug(draw))), Table());
    }
    case 4: {
      QString page = QString::fromUtf8(ResultsSite::DetailPageOf(draw));
      page.insert(page.indexOf(QStringLiteral("<body>")) + 6,
                  QStringLiteral("<!--") + QString(kCap - page.size() - 7, u'x') + QStringLiteral("-->"));
      return page;
    }
    case 5: {
      QString page = QString::fromUtf8(ResultsSite::DetailPageOf(draw));
      QString rows = QStringLiteral("<table>\n");
      for (int i = 0; rows.size() + page.size() + 100 < kCap; ++i)
        rows += QStringLiteral("<tr><td>Estrazione precedente n. %1</td><td><span>prossima</span></td></tr>\n").arg(i);
      page.insert(page.indexOf(QStringLiteral("<body>")) + 6, rows + QStringLiteral("</table>\n"));
      return page;
    }
    default: {
      // 5,000 other draws with their numbers, each in a box of its own, then the draw's own page.
      QString others;
      for (int i = 0; i < 5000; ++i) {
        const auto& d = History().at(i % History().size()).detail;
        others += QStringLiteral("<div class=\"risultato\"><h3>Concorso n. %1 del %2</h3><div class=\"numeri\">")
                      .arg(d.value(QStringLiteral("concorso")), d.value(QStringLiteral("data")));
        for (int n = 1; n <= 6; ++n)
          others += QStringLiteral("<span class=\"ball\">%1</span>").arg(d.value(QStringLiteral("num_%1").arg(n)));
        others += QStringLiteral("<span class=\"jolly\">%1</span><span class=\"superstar\">%2</span></div>"
                                 "<div class=\"total-winners\"><span class=\"elem2\">%3</span></div></div>\n")
                      .arg(d.value(QStringLiteral("num_j")), d.value(QStringLiteral("num_ss")),
                           d.value(QStringLiteral("numerototalevincite")));
      }
      QString page = QString::fromUtf8(ResultsSite::DetailPageOf(draw));
      page.insert(page.indexOf(QStringLiteral("<body>")) + 6, others.left(kCap - page.size()));
      return page;
    }
  }
}

void BM_ReadDetailPage(benchmark::State& state) {
  const QString page = PageOfKind(int(state.range(0)));
  const auto& draw = History().at(History().size() - 2).detail;
  const QString slug = Slug(draw);
  const qint64 concorso = draw.value(QStringLiteral("concorso")).toLongLong();
  const QDate day = QDate::fromString(draw.value(QStringLiteral("data")), Qt::ISODate);
  bool read = true;
  for (auto _ : state) {
    const auto identity = mPageReader::LeggiIdentitaPagina(page);
    const auto chosen = mPageReader::ScegliNumeri(page, identity, concorso, day);
    QStringList missing;
    const auto d = mPageReader::LeggiPaginaDettaglio(page, slug, concorso, &missing, nullptr, &chosen.parte);
    read = read && missing.isEmpty() && chosen.esito == mPageReader::SceltaNumeri::Esito::Letta &&
           d.value(QStringLiteral("num_1")) == draw.value(QStringLiteral("num_1")) &&
           d.value(QStringLiteral("quota_5")) == draw.value(QStringLiteral("quota_5"));
    benchmark::DoNotOptimize(d);
  }
  if (!read) state.SkipWithError("the page was not read as its draw");
  state.counters["caratteri"] = double(page.size());
}
BENCHMARK(BM_ReadDetailPage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
