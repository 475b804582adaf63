// Reading one detail page as the download does, on its worker thread: what
// the page says of its draws, the choice of the draw's own part, the reading
// of its 40 values, and, when some are missing, which of them the page shows
// in a form the rules do not read. The local site's ordinary page, then pages
// of the size the HTTP client takes at most (4 MB): the ordinary page padded
// after the draw with a table of every draw of the history (a "concorso" cell
// and a link each), written again and again; the page with every box of other
// draws the site can write, padded the same way; a page that shows 5,000
// other draws (about 2 MB) before the draw's own, each with its heading, its
// numbers and its summary, as an archive page of results would; the ordinary
// page after 4 MB of comment; the ordinary page after 4 MB of rows whose every
// cell speaks of the previous or the next draw ("Estrazione precedente n.
// ...", "prossima"), each a word the reader looks at (the page of words).
// Goal: under 100 ms for every page (the update reads one page per draw, on a
// worker thread).
//
// Then pages of 3.9 MB made to be slow, each within 3 times the page of
// words: summary markers with no value after them before the draw's summary;
// 10,000 elements left open and then closing tags that close none of them;
// headings deep in nesting before the draw's numbers, in its article; rows
// "2 punti" with prizes that all differ in the draw's prize table; groups of
// numbers alone under 10,000 elements left open, before the draw's own;
// headings left open, one after the other, before the draw's numbers; a
// <title> of "&" that end no character reference; the same run as the
// draw's total winners; start tags each writing "data-concorso=" and 20,000
// blanks, around the draw; groups of numbers each at a level of its own
// under the one before, each level with a heading in a table of its own;
// rows "5 punti" and the words "Montepremi totale" with nothing after them;
// runs of "<" that start no tag, then a comment, a tag and a quote never
// closed; 200,000 elements left open; a <title> of words that name no draw
// ("concorso", "maggio", "sabato"); boxes each captioned about the next draw
// and headed by another draw's number; start tags each with one long
// attribute value, or "class=" written again and again; a "concorso" element
// and a heading in every row of a table under the draw's numbers; 20,000
// levels each with a summary marker, over groups of numbers alone; the page
// without its row "5 punti + Jolly", its SuperStar table or both, and runs of
// a "5" (or "5 punti") and 4,000 U+180E (a blank a browser's text keeps and a
// pattern takes) or every other blank in turn, as characters and as
// references; read as the page of the site's newest draw, boxes captioned
// about the latest draws, each inside the one before, each with an <aside>
// and a table of two draws whose rows carry a jackpot block. What the
// reader makes of these (read or refused) is not the point: how long it
// takes. Each of them, its reading stopped 50 ms in, ends within 500 ms of
// the stop (BM_StopDetailPage).
#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <iterator>
#include <chrono>
#include <thread>
#include <benchmark/benchmark.h>

#include "HistoryFile.h"
#include "Log.h"
#include "PageReader.h"
#include "ResultsSite.h"

namespace {

constexpr qsizetype kCap = 4 * 1024 * 1024;
constexpr qsizetype kSlow = 3'900'000;
// The kinds of page: the ordinary ones, then those made to be slow.
constexpr int kOrdinary = 6;
constexpr int kKinds = 28;
// The kinds read as the page of the site's newest draw.
constexpr int kNewest = 27;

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

// The ordinary page with `filler(i)`, i = 0, 1, ..., inserted after `at`
// (right before it, with `ahead`) until the page reaches kSlow characters,
// `before` and `after` around the fill.
template <typename Filler>
QString Filled(const QString& at, const QString& before, Filler filler, const QString& after, bool ahead = false) {
  QString page = QString::fromUtf8(ResultsSite::DetailPageOf(History().at(History().size() - 2).detail));
  QString fill = before;
  for (int i = 0; page.size() + fill.size() + after.size() < kSlow; ++i) fill += filler(i);
  page.insert(page.indexOf(at) + (ahead ? 0 : at.size()), fill + after);
  return page;
}

QString SlowPage(int kind) {
  const QString article = QStringLiteral("<article class=\"estrazione\">\n");
  switch (kind) {
    case 6:
      // Blocks of the summary without their values, before the draw's own.
      return Filled(
          article, QString(),
          [](int) {
            return QStringLiteral("<div class=\"total-winners\"><span class=\"elem1\">Vincitori</span></div>"
                                  "<div class=\"jackpot-amount\"></div><div class=\"jackpot-amount\"></div>"
                                  "<p>Montepremi totale</p>\n");
          },
          QString());
    case 7:
      // 10,000 elements left open, then closing tags of elements none of them is.
      return Filled(
          QStringLiteral("<body>\n"), QStringLiteral("<div>").repeated(10'000),
          [](int i) {
            static const QString names[] = {"span", "b", "i", "em", "a", "li", "td", "p"};
            return QStringLiteral("</") + names[i % 8] + u'>';
          },
          QString());
    case 8:
      // Headings naming draws, 10,000 elements deep, in the draw's article before its numbers.
      return Filled(
          article, QStringLiteral("<div>").repeated(10'000),
          [](int i) {
            const auto& d = History().at(i % History().size()).detail;
            return QStringLiteral("<h3>Concorso n. %1 del %2</h3>\n")
                .arg(d.value(QStringLiteral("concorso")), d.value(QStringLiteral("data")));
          },
          QStringLiteral("</div>").repeated(10'000));
    case 11:
      // Headings naming draws, each another and left open, before the draw's numbers in its article.
      return Filled(
          article, QString(),
          [](int i) { return QStringLiteral("<h3>Concorso n. %1 del %2\n").arg(i % 9000 + 1).arg(1998 + i / 9000); },
          QString());
    case 10:
      // Groups of numbers alone, each in a box of its own, under 10,000 elements left open.
      return Filled(
          QStringLiteral("<body>\n"), QStringLiteral("<div>").repeated(10'000),
          [](int i) {
            QString g = QStringLiteral("<div class=\"numeri\">");
            for (int n = 1; n <= 6; ++n) g += QStringLiteral("<span class=\"ball\">%1</span>").arg(n + i % 80);
            return g + QStringLiteral("<span class=\"jolly\">89</span><span class=\"superstar\">90</span></div>\n");
          },
          QString());
    case 12:
      // A title of "&" with no ";" after them.
      return Filled(QStringLiteral("<title>"), QString(), [](int) { return QString(1000, u'&'); }, QString());
    case 13:
      // The same run as the draw's total winners.
      return Filled(QStringLiteral("<span class=\"elem1\">Vincitori</span> <span class=\"elem2\">"), QString(),
                    [](int) { return QString(1000, u'&'); }, QString());
    case 14:
      // Start tags that each write "data-concorso=" and 20,000 blanks, around the draw.
      return Filled(
          QStringLiteral("<body>\n"), QString(),
          [](int) { return QStringLiteral("<div data-concorso=") + QString(20'000, u' ') + QStringLiteral(">\n"); },
          QString());
    case 15:
      // Groups of numbers, each at a level of its own under the previous
      // one's, each level with a heading in a table of its own.
      return Filled(
          QStringLiteral("<body>\n"), QString(),
          [](int i) {
            QString g = QStringLiteral("<div><table><tr><td><h3>Concorso n. %1 del 2025</h3></td></tr></table>"
                                       "<div class=\"numeri\">")
                            .arg(i % 160 + 1);
            for (int n = 1; n <= 6; ++n) g += QStringLiteral("<span class=\"ball\">%1</span>").arg(n + i % 80);
            return g + QStringLiteral("<span class=\"jolly\">89</span><span class=\"superstar\">90</span></div>\n");
          },
          QString());
    case 16:
      // Rows "5 punti" and the words "Montepremi totale" with nothing after
      // them, before the draw's summary.
      return Filled(
          article, QString(),
          [](int) { return QStringLiteral("<p>5 punti</p><p>5 punti + Jolly</p><p>Montepremi totale</p>\n"); },
          QString());
    case 17:
      // Runs of "<" that start no tag before the draw, and after it a comment,
      // a tag and a quote that are never closed.
      return Filled(
          QStringLiteral("<body>\n"), QString(), [](int) { return QString(1000, u'<') + u' '; },
          QStringLiteral("<!-- <div title=\"") + QString(1000, u'<'));
    case 18:
      // 200,000 elements left open before the draw's numbers.
      return Filled(
          article, QString(), [](int i) { return i < 200'000 ? QStringLiteral("<b>") : QStringLiteral("<i></i>"); },
          QString());
    case 19:
      // A title of words that name no draw.
      return Filled(
          QStringLiteral("<title>"), QString(),
          [](int) { return QStringLiteral("concorso estrazione n. maggio sabato 1/ 12 maggio "); }, QString());
    case 20:
      // Boxes each captioned about the next draw and headed by another
      // draw's number, each with a summary marker.
      return Filled(
          article, QString(),
          [](int i) {
            return QStringLiteral("<div><p>Prossima estrazione</p><h4>Concorso n. %1</h4>"
                                  "<span class=\"total-winners\"></span></div>\n")
                .arg(i % 900 + 1);
          },
          QString());
    case 21:
      // Start tags each with one long attribute value, and a class written again and again.
      return Filled(
          article, QString(),
          [](int i) {
            return i % 2 == 0 ? QStringLiteral("<p class=\"concorso\" title=\"") + QString(20'000, u'x') +
                                    QStringLiteral("\">1</p>\n")
                              : QStringLiteral("<p ") + QStringLiteral("class=").repeated(3'000) +
                                    QStringLiteral(" concorso>2</p>\n");
          },
          QString());
    case 22:
      // A "concorso" element and a heading in every cell of a table of the
      // draws, under the draw's numbers in its own article.
      return Filled(
          QStringLiteral("<div class=\"total-winners\">"), QStringLiteral("<table>\n"),
          [](int i) {
            return QStringLiteral("<tr><td class=\"concorso\">%1/25</td><td><h5>sabato %2 maggio</h5></td></tr>\n")
                .arg(i % 900 + 1)
                .arg(i % 28 + 1);
          },
          QStringLiteral("</table>\n"), true);
    case 23:
      // 20,000 levels, each an element with a summary marker, then groups of
      // numbers alone under them all, before the draw's own.
      return Filled(
          QStringLiteral("<body>\n"), QString(),
          [](int i) {
            if (i < 20'000) return QStringLiteral("<div><span class=\"total-winners\"></span>\n");
            QString g = QStringLiteral("<div class=\"numeri\">");
            for (int n = 1; n <= 6; ++n) g += QStringLiteral("<span class=\"ball\">%1</span>").arg(n + i % 80);
            return g + QStringLiteral("<span class=\"jolly\">89</span><span class=\"superstar\">90</span></div>\n");
          },
          QString());
    case 24:
    case 25:
    case 26: {
      // The page without its row "5 punti + Jolly" (24), or without its
      // SuperStar table (25), or without both (26), then runs of a "5" (and
      // of "5 punti" in 26) and thousands of blanks a pattern takes for
      // blanks: U+180E, which a browser's text keeps as it is; in 26 every
      // blank of the kind in turn, written as characters and as references.
      QString page = QString::fromUtf8(ResultsSite::DetailPageOf(History().at(History().size() - 2).detail));
      if (kind != 25) page.remove(QRegularExpression(QStringLiteral("<tr><th>5 punti \\+ Jolly</th>.*</tr>\n")));
      if (kind != 24) page.remove(QRegularExpression(QStringLiteral("<table class=\"quote-superstar\">.*?</table>\n"),
                                                     QRegularExpression::DotMatchesEverythingOption));
      static const char16_t kBlanks[] = {u'\u180E', u'\u00A0', u'\u1680', u'\u2000', u'\u2003', u'\u200A', u'\u2028',
                                         u'\u2029', u'\u202F', u'\u205F', u'\u3000', u'\u0085', u'\t'};
      QString fill = QStringLiteral("<p>");
      for (int i = 0; page.size() + fill.size() < kSlow - 4'020; ++i) {
        fill += kind == 26 && i % 2 ? QStringLiteral("5 punti") : QStringLiteral("5");
        const QChar blank = kind == 26 ? QChar(kBlanks[i % std::size(kBlanks)]) : QChar(u'\u180E');
        fill += i % 4 == 3 && kind == 26 ? QStringLiteral("&#x%1;").arg(blank.unicode(), 0, 16).repeated(400)
                                          : QString(4'000, blank);
      }
      page.insert(page.indexOf(QStringLiteral("</body>")), fill + QStringLiteral("</p>\n"));
      return page;
    }
    case kNewest:
      // Read as the page of the site's newest draw: boxes captioned about the
      // latest draws, each inside the one before, each with an <aside> and
      // two groups of numbers that differ, rows of a table of draws naming
      // them, and a jackpot block in every row.
      return Filled(
          article, QString(),
          [](int i) {
            QString g = QStringLiteral("<div><p>Ultimi concorsi</p><aside><table>");
            for (int r = 0; r < 2; ++r) {
              g += QStringLiteral("<tr><td>%1/25</td><td><div>").arg(i % 900 + 1 + r);
              for (int n = 1; n <= 6; ++n) g += QStringLiteral("<span class=\"ball\">%1</span>").arg(n + (i + r) % 80);
              g += QStringLiteral("<span class=\"jolly\">89</span><span class=\"superstar\">90</span></div></td>"
                                  "<td><div class=\"jackpot-amount\"><span class=\"elem2\">1</span></div></td></tr>");
            }
            return g + QStringLiteral("</table></aside>\n");
          },
          QString());
    default:
      // Rows "2 punti" whose prizes all differ, in the draw's prize table.
      return Filled(
          QStringLiteral("<th>Vincitori</th></tr>\n"), QString(),
          [](int i) {
            return QStringLiteral("<tr><th>2 punti</th><td>\u20AC %1,%2</td><td>%3</td></tr>\n")
                .arg(i / 100)
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(i);
          },
          QString());
  }
}

// What the download makes of a page (SyncChain::LeggiDettaglio), for the
// draw the pages show: its values, the choice's verdict, whether none is
// missing.
struct Lettura {
  mDrawStoring::DetailDictionary d;
  mPageReader::SceltaNumeri::Esito esito = mPageReader::SceltaNumeri::Esito::Letta;
  bool completa = false;
};
Lettura ReadAsTheDownload(const QString& page, bool newest = false) {
  const auto& draw = History().at(History().size() - 2).detail;
  const qint64 concorso = draw.value(QStringLiteral("concorso")).toLongLong();
  const QDate day = QDate::fromString(draw.value(QStringLiteral("data")), Qt::ISODate);
  const auto identity = mPageReader::LeggiIdentitaPagina(page);
  const auto chosen = mPageReader::ScegliNumeri(page, identity, concorso, day, newest);
  QStringList missing, missingKeys;
  Lettura out;
  out.d = mPageReader::LeggiPaginaDettaglio(page, Slug(draw), concorso, &missing, &missingKeys, &chosen.parte);
  if (!missing.isEmpty()) benchmark::DoNotOptimize(mPageReader::ChiaviIlleggibili(page, missingKeys, &identity));
  out.esito = chosen.esito;
  out.completa = missing.isEmpty();
  return out;
}

void BM_ReadDetailPage(benchmark::State& state) {
  const int kind = int(state.range(0));
  const QString page = kind < kOrdinary ? PageOfKind(kind) : SlowPage(kind);
  const auto& draw = History().at(History().size() - 2).detail;
  bool read = true;
  for (auto _ : state) {
    const Lettura r = ReadAsTheDownload(page, kind == kNewest);
    read = read && r.completa && r.esito == mPageReader::SceltaNumeri::Esito::Letta &&
           r.d.value(QStringLiteral("num_1")) == draw.value(QStringLiteral("num_1")) &&
           r.d.value(QStringLiteral("quota_5")) == draw.value(QStringLiteral("quota_5"));
    benchmark::DoNotOptimize(r);
  }
  // The ordinary pages are read as their draw; a page made to be slow may be refused.
  if (!read && kind < kOrdinary) state.SkipWithError("the page was not read as its draw");
  state.counters["caratteri"] = double(page.size());
  state.counters["letta"] = read ? 1 : 0;
}
BENCHMARK(BM_ReadDetailPage)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);

// The reading of a page made to be slow, stopped from another thread 50 ms
// in, as "Ferma" stops it: the time reported is from the flag to the end of
// the reading (what the window waits for).
void BM_StopDetailPage(benchmark::State& state) {
  const QString page = SlowPage(int(state.range(0)));
  bool stopped = true;
  for (auto _ : state) {
    QElapsedTimer clock;
    std::atomic<bool> flag{false};
    std::atomic<qint64> setAt{0};
    auto stop = [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      setAt = clock.nsecsElapsed();
      flag = true;
    };
    clock.start();
    std::thread stopper(stop);
    {
      // Under the stop of its update, as the download reads it.
      const mPageReader::FermoLettura fermo(flag);
      benchmark::DoNotOptimize(ReadAsTheDownload(page, state.range(0) == kNewest));
      stopped = stopped && mPageReader::LetturaFermata();
    }
    state.SetIterationTime(double(std::max<qint64>(0, clock.nsecsElapsed() - setAt)) / 1e9);
    stopper.join();
  }
  // (A reading that ends before the flag has nothing to stop.)
  state.counters["fermata"] = stopped ? 1 : 0;
}
BENCHMARK(BM_StopDetailPage)->DenseRange(kOrdinary, kKinds - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
