// Reading the results site's pages: the detail page reader with its cutting
// rules, the amount cleaner, the year page search, the slug, the product
// site's program data, and the local site's pages read back into the values
// of the history file they were made from.
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ArchiveDetailFixture.h"
#include "HistoryFile.h"
#include "PageReader.h"
#include "PageStatements.h"
#include "ProgramData.h"
#include "ResultsSite.h"
#include "TestSupport.h"

using archivetest::ArchiveTest;

namespace {

// A detail page written by hand: the "5 punti + Jolly" row before "5 punti",
// a blank before the second number, a seventh ball before the Jolly, both
// euro signs, and prize rows whose first cell is the prize per winner.
const char* const kDetailPage = R"(<html><body>
<div class="estratti">
 <span class="ball">3</span><span class="ball"> 15</span><span class="ball">16</span>
 <span class="ball">44</span><span class="ball">45</span><span class="ball">90</span>
 <span class="ball">77</span>
 <span class="JOLLY">11</span> <span class="superstar">4</span>
</div>
<div class="total-winners"><b class="elem1">Vincite</b><b class="elem2">1.234.567</b></div>
<div class="jackpot-amount"><i class="elem2">&euro; 36.600.000,00</i></div>
<div class="jackpot-amount"><i class="elem2">€ 12.345.678,90</i></div>
<table><tr><td>Montepremi totale</td><td class="righty"><b>€ 7.654.321,09</b></td></tr></table>
<table>
<tr><th>6 punti</th><td>€ 0,00</td><td>0</td></tr>
<tr><th>5 punti + Jolly</th><td>€ 518.173,27</td><td>1</td></tr>
<tr><th>5 punti</th><td>€ 55.803,28</td><td>3</td></tr>
<tr><th>4 punti</th><td>€ 402,88</td><td>425</td></tr>
<tr><th>3 punti</th><td>€ 32,98</td><td>15.584</td></tr>
<tr><th>2 punti</th><td>€ 6,28</td><td>253.874</td></tr>
</table>
<table>
<tr><th>5 punti + SuperStar</th><td>€ 0,00</td><td>0</td></tr>
<tr><th>4 punti + SuperStar</th><td>€ 40.288,00</td><td>2</td></tr>
<tr><th>3 punti + SuperStar</th><td>€ 3.298,00</td><td>69</td></tr>
<tr><th>2 punti + SuperStar</th><td>€ 100,00</td><td>1.280</td></tr>
<tr><th>1 punti + SuperStar</th><td>€ 10,00</td><td>8.950</td></tr>
<tr><th>0 punti + SuperStar</th><td>€ 5,00</td><td>22.242</td></tr>
</table></body></html>)";

}  // namespace

TEST(PageReader, DetailPageGivesEveryKey) {
  QStringList missing;
  const auto d = mPageReader::LeggiPaginaDettaglio(QString::fromUtf8(kDetailPage), QStringLiteral("08-10-2026"), 161, &missing);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
  const std::map<QString, QString> expected = {
      {"data", "2026-10-08"},           {"anno", "2026"},
      {"concorso", "161"},              {"num_1", "3"},
      {"num_2", " 15"},                 {"num_3", "16"},
      {"num_4", "44"},                  {"num_5", "45"},
      {"num_6", "90"},                  {"num_j", "11"},
      {"num_ss", "4"},                  {"numerototalevincite", "1234567"},
      {"importototalevincite", "12345678.90"}, {"yt", ""},
      {"montepremi", "7654321.09"},     {"jackpot", "36600000.00"},
      {"vincitori_2", "253874"},        {"quota_2", "6.28"},
      {"vincitori_3", "15584"},         {"quota_3", "32.98"},
      {"vincitori_4", "425"},           {"quota_4", "402.88"},
      {"vincitori_5", "3"},             {"quota_5", "55803.28"},
      {"vincitori_6", "0"},             {"quota_6", "0.00"},
      {"vincitori_5p", "1"},            {"quota_5p", "518173.27"},
      {"vincitori_0ss", "22242"},       {"quota_0ss", "5.00"},
      {"vincitori_1ss", "8950"},        {"quota_1ss", "10.00"},
      {"vincitori_2ss", "1280"},        {"quota_2ss", "100.00"},
      {"vincitori_3ss", "69"},          {"quota_3ss", "3298.00"},
      {"vincitori_4ss", "2"},           {"quota_4ss", "40288.00"},
      {"vincitori_5ss", "0"},           {"quota_5ss", "0.00"},
  };
  EXPECT_EQ(d.size(), 40);
  for (const auto& [k, v] : expected) EXPECT_EQ(d.value(k), v) << k.toStdString();
  for (const char* k : mDrawStoring::kDetailKeys) EXPECT_TRUE(d.contains(QString::fromLatin1(k))) << k;
}

// A page that is not a detail page, or one cut short, still gives every key,
// and the markers it lacks are named.
TEST(PageReader, MissingMarkersAreNamed) {
  const QStringList superstarRows{"vincitori_5ss", "vincitori_4ss", "vincitori_3ss",
                                  "vincitori_2ss", "vincitori_1ss", "vincitori_0ss"};
  const struct {
    const char* name;
    QString page;
    QStringList lacking;
    QStringList keys;  // every value whose cut lacked a marker
    bool readable;     // whether the values cut pass as a draw
  } cases[] = {
      {"error page", QStringLiteral("<html><body><h1>Servizio non disponibile</h1></body></html>"),
       {QStringLiteral("class=\"ball\""), QStringLiteral("total-winners"), QStringLiteral("5 punti + Jolly"),
        QStringLiteral("0 punti + SuperStar")},
       {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss", "numerototalevincite",
        "importototalevincite", "montepremi", "jackpot", "vincitori_2", "vincitori_3", "vincitori_4", "vincitori_5",
        "vincitori_6", "vincitori_5p", "vincitori_0ss", "vincitori_1ss", "vincitori_2ss", "vincitori_3ss",
        "vincitori_4ss", "vincitori_5ss"},
       false},
      {"cut before the SuperStar table",
       QString::fromUtf8(kDetailPage).left(QString::fromUtf8(kDetailPage).indexOf(QStringLiteral("5 punti + SuperStar"))),
       {QStringLiteral("4 punti + SuperStar"), QStringLiteral("0 punti + SuperStar")},
       {"vincitori_0ss", "vincitori_1ss", "vincitori_2ss", "vincitori_3ss", "vincitori_4ss", "vincitori_5ss"},
       false},
      {"cut inside the last cell",
       QString::fromUtf8(kDetailPage).left(QString::fromUtf8(kDetailPage).lastIndexOf(QStringLiteral("</td>"))),
       {QStringLiteral("</td>")},
       {"vincitori_0ss"},
       false},
      {"empty text", QString(), {QStringLiteral("class=\"superstar\""), QStringLiteral("righty")}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList missing, keys;
    const auto d = mPageReader::LeggiPaginaDettaglio(c.page, QStringLiteral("05-01-2019"), 3, &missing, &keys);
    if (!c.keys.isEmpty()) {
      QStringList sorted = keys, expected = c.keys;
      sorted.sort();
      expected.sort();
      EXPECT_EQ(sorted, expected);
    }
    EXPECT_EQ(d.size(), 40);
    EXPECT_EQ(d.value("data"), QStringLiteral("2019-01-05"));
    EXPECT_EQ(d.value("concorso"), QStringLiteral("3"));
    for (const QString& m : c.lacking) EXPECT_TRUE(missing.contains(m)) << m.toStdString() << " in " << missing.join(u'|').toStdString();
    // The cuts that go on from the wrong place give texts that are not
    // numbers, so even a page cut late does not pass as a draw.
    QString why;
    EXPECT_EQ(mDrawStoring::ReadDetail(d, mDrawStoring::Amounts::AsPublished, &why).has_value(), c.readable);
  }
}

// Of the values a page lacks, those it shows in a form the reading rules do
// not read are told apart from those it does not show at all: prize rows
// labelled "Punti 6", "sei numeri", "5+1", "5 stella" or listed in a second
// table after the word "SuperStar", the summary under its own words.
TEST(PageReader, ValuesShownInAnotherFormAreNotMissing) {
  const QStringList main{"vincitori_6", "vincitori_4"}, jolly{"vincitori_5p"},
      superstar{"vincitori_5ss", "vincitori_0ss"}, summary{"numerototalevincite", "jackpot", "importototalevincite"};
  const QStringList all = main + jolly + superstar + summary;
  auto table = [](const QStringList& labels) {
    QString t = QStringLiteral("<table>");
    for (const QString& l : labels) t += QStringLiteral("<tr><td>%1</td><td>€ 1,00</td><td>2</td></tr>").arg(l);
    return t + QStringLiteral("</table>");
  };
  const struct {
    const char* name;
    QString page;
    QStringList unreadable;
  } cases[] = {
      {"nothing of them", QStringLiteral("<p>Risultati non disponibili.</p>"), {}},
      {"rows labelled with the word first and the Jolly's as 5+1",
       table({"Punti 6", "Punti 4", "5+1", "Punti 5 SuperStar", "Punti 0 SuperStar"}), all.mid(0, 5)},
      {"rows labelled in words, the SuperStar's as stella", table({"Sei numeri", "Quattro numeri", "5 + Jolly", "5 stella", "0 stella"}),
       all.mid(0, 5)},
      {"a second table after the word SuperStar",
       table({"6 punti", "4 punti", "5 punti e Jolly"}) + "<h3>Quote SuperStar</h3>" + table({"5 punti", "0 punti"}),
       all.mid(0, 5)},
      {"the summary in its own words", QStringLiteral("<p>Vincitori totali: 12</p><p>Jackpot: € 1</p><p>Totale vinto: € 2</p>"),
       summary},
      {"a sentence about 16 punti and a row of 5 punti + Jolly alone", QStringLiteral("<p>16 punti</p>") + table({"5 punti + Jolly"}),
       jolly},
      // Any blank a browser or a pattern takes for one, between the words.
      {"rows labelled with other blanks between their words",
       table({"Punti\u180E6", "Punti&#x180E;&#x180E;4", "5\u180E+\u30001", "5\u2003punti\u180E+\u00A0stella", "0\u2028stella"}),
       all.mid(0, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mPageReader::ChiaviIlleggibili("<html><body>" + c.page + "</body></html>", all), c.unreadable);
  }
}

TEST(PageReader, AmountCleaner) {
  const struct {
    const char* text;
    const char* clean;
  } cases[] = {
      {"€ 1.234.567,89", "1234567.89"}, {"&euro; 5,00", "5.00"}, {"1.234", "1234"}, {"12.50", "1250"},
      {"  3,5 ", "3.5"},                {"&EURO;7,10", "7.10"}, {"", ""},         {"Nil", "Nil"},
      // Character references of the euro sign and of the blanks around it.
      {"&#8364; 1.234,56", "1234.56"},  {"&#x20AC;&nbsp;3,00", "3.00"},           {"€\u00a09,99", "9.99"},
      // Texts that are no amount stay recognisably not a number.
      {"<b>12</b>", "<b>12</b>"},       {"1e308", "1e308"},     {"0x1F", "0x1F"}, {"&amp;5", "&5"},
      {"&#0;7", "&#0;7"},               {"&bogus;4", "&bogus;4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mPageReader::PulisciImporto(QString::fromUtf8(c.text)), QString::fromUtf8(c.clean)) << c.text;
}

TEST(PageReader, YearPageSearch) {
  const QString row13 =
      QStringLiteral("<tr><td>13/24</td><td><a href=\"/estrazioni/30-01-2024\">30/01/2024</a></td></tr>");
  const QString row113 =
      QStringLiteral("<tr><td>113/24</td><td><a href=\"/estrazioni/19-09-2024\">19/09/2024</a></td></tr>");
  const QString row14 =
      QStringLiteral("<tr><td>14/24</td><td><a href=\"/estrazioni/01-02-2024\">01/02/2024</a></td></tr>");
  using E = mPageReader::PaginaAnno::EsitoRicerca;
  const struct {
    const char* name;
    QString page;
    E esito;
    const char* slug;
  } cases[] = {
      {"found", row14 + row13, E::Trovata, "30-01-2024"},
      {"only 113 of the year", row113, E::NonTrovata, ""},
      {"13 of another year", QStringLiteral("<td>13/23</td><a href=\"/estrazioni/28-01-2023\">"), E::NonTrovata, ""},
      {"link before the key is not taken", QStringLiteral("<a href=\"/estrazioni/01-01-2024\"><td>13/24</td>"),
       E::Malformata, ""},
      {"no closing quote", QStringLiteral("<td>13/24</td><a href=\"/estrazioni/30-01-2024"), E::Malformata, ""},
  };
  EXPECT_EQ(mPageReader::ChiaveConcorso(13, 2024), QStringLiteral(">13/24<"));
  EXPECT_EQ(mPageReader::ChiaveConcorso(1, 2007), QStringLiteral(">1/07<"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = mPageReader::CercaEstrazione(c.page, 13, 2024);
    EXPECT_EQ(r.esito, c.esito);
    EXPECT_EQ(r.slug, QString::fromLatin1(c.slug));
  }
  EXPECT_TRUE(mPageReader::HaLinkEstrazioni(row113));
  EXPECT_FALSE(mPageReader::HaLinkEstrazioni(QStringLiteral("<p>Nessuna estrazione.</p>")));
  // A link to another year's page is no link to a draw.
  EXPECT_FALSE(mPageReader::HaLinkEstrazioni(QStringLiteral("<a href=\"/estrazioni/2025\">2025</a>")));
  // Draws listed in the form the search reads, of any year, or in another form.
  EXPECT_TRUE(mPageReader::HaChiaviEstrazioni(row113));
  EXPECT_TRUE(mPageReader::HaChiaviEstrazioni(QStringLiteral("<td>162/25</td>")));
  EXPECT_FALSE(mPageReader::HaChiaviEstrazioni(QStringLiteral("<td>63/2026</td>")));
  EXPECT_FALSE(mPageReader::HaChiaviEstrazioni(QStringLiteral("<td> 63/26 </td>")));
}

TEST(PageReader, SlugIsADayWrittenDdMmYyyy) {
  const struct {
    const char* slug;
    bool ok;
  } cases[] = {{"05-01-2019", true}, {"29-02-2024", true}, {"29-02-2023", false}, {"5-1-2019", false},
               {"2019-01-05", false}, {"05-01-2019x", false}, {"05/01/2019", false}, {"", false},
               {"../../etc", false}};
  for (const auto& c : cases) EXPECT_EQ(mPageReader::DataDaSlug(QString::fromLatin1(c.slug)).has_value(), c.ok) << c.slug;
}

namespace {

// A page as real sites write them: its title, what stands before the draw,
// the draw's own content (around the ball markers), what stands after.
QString PageOf(const QString& title, const QString& before, const QString& own, const QString& after = {}) {
  return QStringLiteral("<html><head><title>%1</title></head><body>\n%2%3%4</body></html>")
      .arg(title, before, own, after);
}
// The six balls, the Jolly and the SuperStar of a draw whose first number
// is `first`, in a box of their own.
QString Numbers(int first, const QString& open = QStringLiteral("<div class=\"numeri\">")) {
  QString n = open;
  for (int i = 0; i < 6; ++i) n += QStringLiteral("<span class=\"ball\">%1</span>").arg(first + i);
  return n + QStringLiteral("<span class=\"jolly\">80</span><span class=\"superstar\">81</span></div>\n");
}
// The start of the prizes of the page's own draw.
const QString kPrizes = QStringLiteral("<div class=\"total-winners\"><span class=\"elem2\">12</span></div>\n");
// A ticker of the site's newest draw, written with the reading rules' own markers.
QString Ticker(const QString& heading) {
  return QStringLiteral("<div class=\"ticker\">") + heading + Numbers(40) + QStringLiteral("</div>\n");
}
const QString kTickerHeading = QStringLiteral("<h3>Ultima estrazione: concorso n. 162 del 09/10/2026</h3>");

}  // namespace

// The numbers read are those of the page's own draw, the group of markers that
// stands with its prizes, and only when the statements nearest to them (found
// walking out from the numbers: the attributes, heading and "concorso" element
// of the innermost element around them that says anything) name the draw
// looked for, or say nothing while the title names it or says nothing. Then
// what stands apart from the numbers (boxes of other draws, tickers, links,
// banners, selectors, a site header, another game, the next draw) is not read;
// when the nearest statements name another draw, the page is refused
// whatever its title says, and the statement is quoted whole.
TEST(PageReader, TheNumbersOfThePagesOwnDrawAreRead) {
  const QDate may12(2026, 5, 12);
  const QString box162 = QStringLiteral("<table class=\"ultime\"><tr><td class=\"concorso\">162/26</td><td>09/10/2026</td>"
                                        "</tr><tr><td class=\"concorso\">161/26</td><td>07/10/2026</td></tr></table>\n");
  const QString own63 = QStringLiteral("<h1>Estrazione SuperEnalotto del 12/05/2026</h1>\n<p class=\"concorso\">Concorso n. 63/26</p>\n");
  const QString own62 = QStringLiteral("<h1>Estrazione SuperEnalotto del 09/05/2026</h1>\n<p class=\"concorso\">Concorso n. 62/26</p>\n");
  const QString own64 = QStringLiteral("<h1>Estrazione SuperEnalotto del 14/05/2026</h1>\n<p class=\"concorso\">Concorso n. 64/26</p>\n");
  const QString title63 = QStringLiteral("SuperEnalotto - estrazione n. 63 del 12/05/2026");
  const QString generic = QStringLiteral("Risultati SuperEnalotto");
  // The draw's content: its statements, its numbers (first number 1) and prizes.
  auto article = [&](const QString& inside, const QString& numbers = Numbers(1)) {
    return QStringLiteral("<article>\n") + inside + numbers + kPrizes + QStringLiteral("</article>\n");
  };
  using E = mPageReader::SceltaNumeri::Esito;
  const struct {
    const char* name;
    QString page;
    qint64 concorso;  // the draw looked for
    QDate day;        // and its day
    QString said;     // what the refusal quotes; "" when the page is read
    E esito = E::Letta;
    QString first = QStringLiteral("1");  // the first number read, when read
  } cases[] = {
      {"the local site's form", PageOf(title63, "", article(own63)), 63, may12, ""},
      {"only the markers of the reading rules", PageOf("SuperEnalotto", "", Numbers(1) + kPrizes), 63, may12, ""},
      {"lire, one-digit day, no article, no html",
       "<H1 class=\"t\">Estrazione del 9/12/2000</H1><p CLASS=\"concorso\">Concorso n. 148 / 00 - importi in lire</p>" +
           Numbers(1),
       148, QDate(2000, 12, 9), ""},
      {"the attributes",
       PageOf("", "", Numbers(1, "<div class=\"numeri\" data-concorso=\"63\" data-anno=\"2026\">")), 63, may12, ""},
      {"a heading without a date", PageOf("", "", article("<h1>SuperEnalotto</h1><p class=\"concorso\">Concorso del giorno</p>")),
       63, may12, ""},
      {"the draw's own day without the year", PageOf("", "", article("<h1>Estrazione di martedì 12 maggio</h1>")), 63,
       may12, ""},
      {"the draw's own day of the week and of the month", PageOf("", "", article("<h1>Estrazione di martedì 12</h1>")), 63,
       may12, ""},
      {"a day that does not exist", PageOf("", "", article("<h1>Estrazione del 31/02/2026</h1>")), 63, may12, ""},
      // Other draws around the draw's own content.
      {"a box of the newest draws before the article",
       PageOf("SuperEnalotto - estrazione del 12/05/2026", "<h2>Ultime estrazioni</h2>" + box162,
              article("<h1>Estrazione del 12/05/2026</h1>")),
       63, may12, ""},
      {"the same box on a page of the markers only", PageOf("SuperEnalotto", box162, Numbers(1) + kPrizes), 63, may12,
       ""},
      {"a box after the article, rows with attributes",
       PageOf("", "", article("<p class=\"concorso\">63/26</p>"),
              "<table><tr data-concorso=\"162\" data-anno=\"2026\"><td>09/10/2026</td></tr></table>"),
       63, may12, ""},
      {"a banner for the next draw",
       PageOf("", "<div class=\"prossima\" data-concorso=\"163\" data-anno=\"2026\">Prossima: concorso n. 163</div>\n",
              Numbers(1)),
       63, may12, ""},
      {"a link to the previous draw",
       PageOf("", "<p><a href=\"/estrazioni/09-05-2026\">Estrazione precedente: concorso n. 62/26 del 09/05/2026</a></p>\n",
              article("")),
       63, may12, ""},
      {"a year selector",
       PageOf("", "<select><option data-anno=\"2027\">2027</option><option data-anno=\"2026\">2026</option></select>\n",
              Numbers(1)),
       63, may12, ""},
      {"a site header naming the next draw's day, no article",
       PageOf("", "<header><h1>SuperEnalotto: prossima estrazione giovedì 14 maggio 2026</h1></header>\n",
              "<h1>Estrazione del 12/05/2026</h1>\n" + Numbers(1)),
       63, may12, ""},
      {"a site header in a plain block, a page of the markers only",
       PageOf("", "<div class=\"testata\"><h1>Prossima estrazione: giovedì 14/05/2026</h1></div>\n", Numbers(1)), 63,
       may12, ""},
      {"a portal's first heading about another game",
       PageOf("Lotto concorso n. 47", "<h1>Lotto concorso n. 47 del 12/05/2026</h1>\n", Numbers(1)), 63, may12, ""},
      {"a heading inside an aside of the article",
       PageOf("", "", article("<aside><h2>Estrazione del 14/05/2026</h2></aside>")), 63, may12, ""},
      {"a title inside a drawing",
       PageOf("", "<svg><title>Concorso n. 64 del 14/05/2026</title></svg>\n", Numbers(1)), 63, may12, ""},
      // Other draws shown with their numbers.
      {"a ticker of the newest draw with its heading",
       PageOf(title63, Ticker(kTickerHeading), "<main>" + article(own63) + "</main>"), 63, may12, ""},
      {"a ticker of the newest draw without a heading",
       PageOf(title63, Ticker(""), "<main>" + article(own63) + "</main>"), 63, may12, ""},
      // A ticker's numbers alone beside the draw's on a page of the markers
      // only: nothing but where they stand tells which are the draw's.
      {"a ticker on a page of the markers only", PageOf("", Ticker(""), Numbers(1) + kPrizes), 63, may12,
       "la pagina mostra due gruppi di numeri diversi e nulla dice quale è dell'estrazione 63/2026", E::Dubbio},
      {"a ticker with its heading on a page of the markers only", PageOf("", Ticker(kTickerHeading), Numbers(1) + kPrizes),
       63, may12, ""},
      {"a ticker of the draw looked for itself",
       PageOf(title63, Ticker("<h3>Ultima estrazione: concorso n. 63 del 12/05/2026</h3>"),
              article(own63, Numbers(40))),
       63, may12, "", E::Letta, "40"},
      {"a box of latest results with numbers after the article",
       PageOf(title63, "", article(own63), "<aside>" + kTickerHeading + Numbers(40) + "</aside>"), 63, may12, ""},
      {"a ticker, the prizes before the numbers",
       PageOf(title63, Ticker(kTickerHeading), "<article>" + own63 + kPrizes + Numbers(1) + "</article>"), 63, may12, ""},
      {"a ticker in the footer, each ball in an item of a list",
       PageOf(title63, "",
              "<article>" + own63 + Numbers(1, "<ul class=\"numeri\">").replace("<span", "<li><span").replace("</div>", "</ul>") +
                  kPrizes + "</article>",
              "<footer>" + kTickerHeading + Numbers(40) + "</footer>"),
       63, may12, ""},
      {"a ticker of the newest draw in a script before the page",
       PageOf(title63, "<script>var t = '" + Numbers(40).trimmed() + "';</script>", article(own63)), 63, may12, ""},
      {"a <main> with a headed box of the newest draw before the draw's heading",
       PageOf(generic, "", "<main><div class=\"box\"><h2>Ultima estrazione: concorso n. 162 del 09/10/2026</h2>"
                           "<a href=\"/estrazioni/09-10-2026\">Vedi</a></div>\n<h1>Estrazione SuperEnalotto del 12/05/2026</h1>\n" +
                               Numbers(1) + kPrizes + "</main>"),
       63, may12, ""},
      {"a next-draw heading first in the article",
       PageOf(title63, "", article("<h2>Prossimo concorso n. 64</h2>\n" + own63)), 63, may12, ""},
      {"the numbers in a section of the article, a generic title",
       PageOf(generic, "", "<article data-concorso=\"63\">" + own63 + "<section>" + Numbers(1) + kPrizes + "</section></article>"),
       63, may12, ""},
      {"the right draw in a section, a title naming another",
       PageOf("Prossima estrazione: concorso n. 999 del 2026", "",
              "<article data-concorso=\"63\">" + own63 + "<section>" + Numbers(1) + kPrizes + "</section></article>"),
       63, may12, ""},
      {"the right draw, a title naming another draw outright",
       PageOf("Estrazione n. 999 del 2026", "", article(own63)), 63, may12, ""},
      // Pages about another draw: the statements nearest their numbers name it.
      {"the page of the next draw", PageOf("", "", article(own64)), 63, may12,
       "la pagina indica il concorso \"Concorso n. 64/26\"", E::AltraEstrazione},
      {"the next draw's page in a section, a generic title",
       PageOf(generic, "", "<article data-concorso=\"64\">" + own64 + "<section>" + Numbers(1) + kPrizes + "</section></article>"),
       63, may12, "la pagina indica il concorso \"Concorso n. 64/26\"", E::AltraEstrazione},
      {"the previous draw's page under the title of the draw looked for", PageOf(title63, "", article(own62)), 63, may12,
       "la pagina indica il concorso \"Concorso n. 62/26\"", E::AltraEstrazione},
      {"one statement of the title agrees, the heading does not",
       PageOf(title63, "", article("<h1>Estrazione del 14/05/2026</h1>")), 63, may12,
       "l'intestazione dell'estrazione dice \"Estrazione del 14/05/2026\"", E::AltraEstrazione},
      {"a ticker of the draw looked for on the page of another",
       PageOf(title63, Ticker("<h3>Ultima estrazione: concorso n. 63 del 12/05/2026</h3>"), article(own62)), 63, may12,
       "la pagina indica il concorso \"Concorso n. 62/26\"", E::AltraEstrazione},
      {"the wrong page at the slug, a box inside naming the draw looked for",
       PageOf("SuperEnalotto - estrazione n. 162 del 09/10/2026", box162,
              "<article><h1>Estrazione SuperEnalotto del 09/10/2026</h1><p class=\"concorso\">Concorso n. 162/26</p>\n" +
                  Numbers(1, "<div class=\"numeri\" data-concorso=\"162\" data-anno=\"2026\">") + kPrizes +
                  "<h3>Estrazioni precedenti</h3><table><tr><td class=\"concorso\">63/26</td><td>12/05/2026</td></tr></table>"
                  "</article>\n"),
       63, may12, "la pagina indica il concorso \"Concorso n. 162/26\"", E::AltraEstrazione},
      {"a long date of another day, in markup",
       PageOf("", "", article("<h1 class=\"titolo\"><span>Estrazione</span> di sabato 9&nbsp;maggio 2026</h1>")), 63,
       may12, "l'intestazione dell'estrazione dice \"Estrazione di sabato 9 maggio 2026\"", E::AltraEstrazione},
      {"the first of the month", PageOf("", "", article("<header><h1>Estrazione del 1&deg; maggio 2026</h1></header>")),
       63, may12, "l'intestazione dell'estrazione dice \"Estrazione del 1° maggio 2026\"", E::AltraEstrazione},
      // A day without its year: its day and month, or its day of the week with the day of the month.
      {"another day without the year", PageOf("", "", article("<h1>Estrazione di giovedì 14 maggio</h1>")), 63, may12,
       "l'intestazione dell'estrazione dice \"Estrazione di giovedì 14 maggio\"", E::AltraEstrazione},
      {"the draw's day of the month under another day of the week", PageOf("", "", article("<h2>Estrazione di mercoledì 12</h2>")),
       63, may12, "l'intestazione dell'estrazione dice \"Estrazione di mercoledì 12\"", E::AltraEstrazione},
      {"a day and a month alone in a \"concorso\" element",
       PageOf("", "", article("<p class=\"concorso\">Concorso del 14 maggio</p>")), 63, may12,
       "la pagina indica il concorso \"Concorso del 14 maggio\"", E::AltraEstrazione},
      {"number and year in words", PageOf("", "", article("<p class=\"concorso\">Concorso n. 162 del 2026</p>")), 63,
       may12, "la pagina indica il concorso \"Concorso n. 162 del 2026\"", E::AltraEstrazione},
      {"the year in the heading", PageOf("", "", article("<h1>Concorso n. 63 del 2025</h1>")), 63, may12,
       "l'intestazione dell'estrazione dice \"Concorso n. 63 del 2025\"", E::AltraEstrazione},
      {"attributes of another draw",
       PageOf("", "", Numbers(1, "<div data-concorso='64' data-anno='2026'>")), 63, may12,
       "i dati della pagina indicano il concorso 64 del 2026", E::AltraEstrazione},
      {"attributes of another year",
       PageOf("", "", "<section data-anno=\"2025\"><div>" + Numbers(1) + "</div></section>"), 63, may12,
       "i dati della pagina indicano l'anno 2025", E::AltraEstrazione},
      {"a paragraph left open before the numbers",
       PageOf("", "", "<p class=\"concorso\">Concorso n. 64/26\n" + Numbers(1)), 63, may12,
       "la pagina indica il concorso \"Concorso n. 64/26\"", E::AltraEstrazione},
      {"only the title, of another draw", PageOf("Estrazione n. 162 del 09/10/2026", "", Numbers(1)), 63, may12,
       "il titolo della pagina dice \"Estrazione n. 162 del 09/10/2026\"", E::AltraEstrazione},
      // The page's own numbers say nothing, and another group says it is the
      // draw looked for with other numbers: which are the draw's?
      {"a ticker naming the draw looked for, other numbers on the page",
       PageOf("", Ticker("<h3>Ultima estrazione: concorso n. 63 del 12/05/2026</h3>"), Numbers(1) + kPrizes), 63, may12,
       "dice \"Ultima estrazione: concorso n. 63 del 12/05/2026\"", E::NumeriDiversi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto identity = mPageReader::LeggiIdentitaPagina(c.page);
    const auto chosen = mPageReader::ScegliNumeri(c.page, identity, c.concorso, c.day);
    EXPECT_EQ(chosen.esito, c.esito);
    EXPECT_EQ(chosen.dichiarazione, c.said);
    if (c.esito != E::Letta) continue;
    const auto read = mPageReader::LeggiPaginaDettaglio(c.page, QStringLiteral("12-05-2026"), c.concorso, nullptr,
                                                        nullptr, &chosen.parte);
    EXPECT_EQ(read.value(QStringLiteral("num_1")), c.first);
  }
}

// The groups of markers of a page: six balls and what follows them in the
// same box up to the Jolly and the SuperStar, then the next group.
TEST(PageReader, GroupsOfNumbers) {
  const struct {
    const char* name;
    QString page;
    int groups;
  } cases[] = {
      {"one draw", Numbers(1), 1},
      {"a seventh ball before the Jolly, in the same box", QString::fromUtf8(kDetailPage), 1},
      {"a ticker and the draw", Ticker("") + Numbers(1), 2},
      {"a ticker of six balls alone, then the draw",
       "<div class=\"ticker\"><span class=\"ball\">1</span><span class=\"ball\">2</span><span class=\"ball\">3</span>"
       "<span class=\"ball\">4</span><span class=\"ball\">5</span><span class=\"ball\">6</span></div>" + Numbers(10),
       2},
      {"three draws in a box of latest results", "<aside>" + Numbers(1) + Numbers(10) + Numbers(20) + "</aside>", 3},
      {"balls written without elements", "class=\"ball\">1< class=\"ball\">2< class=\"jolly\">3<", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mPageReader::LeggiIdentitaPagina(c.page).gruppi.size(), c.groups);
  }
  // A ticker of six balls alone does not lend its numbers to the draw after
  // it (whose heading tells it from the ticker).
  const QString ticker = cases[3].page.left(cases[3].page.indexOf(Numbers(10)));
  const QString page = ticker + "<div><h2>Concorso n. 63/26</h2>" + Numbers(10) + kPrizes + "</div>";
  const auto identity = mPageReader::LeggiIdentitaPagina(page);
  const auto chosen = mPageReader::ScegliNumeri(page, identity, 63, QDate(2026, 5, 12));
  ASSERT_EQ(chosen.gruppo, 1);
  const auto read = mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, nullptr, nullptr,
                                                      &chosen.parte);
  EXPECT_EQ(read.value(QStringLiteral("num_1")), QStringLiteral("10"));
  EXPECT_EQ(read.value(QStringLiteral("num_j")), QStringLiteral("80"));
}

namespace {

// A draw as a page shows it, every value told apart from those of any other
// draw made with another seed: its numbers (`seed` to `seed` + 5, the Jolly
// and the SuperStar after them), its summary blocks, its prize tables, and
// what the reader gives for each key.
struct DrawOnPage {
  QString numbers, summary, prizes;
  std::map<QString, QString> values;
};
DrawOnPage DrawOf(int seed, const QString& open = QStringLiteral("<div class=\"numeri\">")) {
  DrawOnPage d;
  d.numbers = open;
  for (int i = 1; i <= 6; ++i) {
    d.numbers += QStringLiteral("<span class=\"ball\">%1</span>").arg(seed + i - 1);
    d.values[QStringLiteral("num_%1").arg(i)] = QString::number(seed + i - 1);
  }
  d.numbers += QStringLiteral("<span class=\"jolly\">%1</span><span class=\"superstar\">%2</span></div>\n")
                   .arg(seed + 10)
                   .arg(seed + 20);
  d.values["num_j"] = QString::number(seed + 10);
  d.values["num_ss"] = QString::number(seed + 20);
  auto amount = [&](const char* key, double v) {
    d.values[QString::fromLatin1(key)] = QString::number(v, 'f', 2);
    return QStringLiteral("€ ") + ResultsSite::Italian(v, 2);
  };
  auto count = [&](const char* key, qint64 v) {
    d.values[QString::fromLatin1(key)] = QString::number(v);
    return ResultsSite::Italian(double(v), 0);
  };
  d.summary = QStringLiteral("<div class=\"total-winners\"><span class=\"elem1\">Vincitori</span><span class=\"elem2\">%1</span></div>\n"
                             "<div class=\"jackpot-amount\"><span class=\"elem2\">%2</span></div>\n"
                             "<div class=\"jackpot-amount\"><span class=\"elem2\">%3</span></div>\n"
                             "<table><tr><td>Montepremi totale</td><td class=\"righty\"><b>%4</b></td></tr></table>\n")
                  .arg(count("numerototalevincite", seed * 1000 + 7), amount("jackpot", seed * 1e6 + 0.11),
                       amount("importototalevincite", seed * 1e4 + 0.22), amount("montepremi", seed * 1e5 + 0.33));
  const struct {
    const char* label;
    const char* key;
  } rows[] = {{"6 punti", "6"}, {"5 punti + Jolly", "5p"}, {"5 punti", "5"}, {"4 punti", "4"}, {"3 punti", "3"},
              {"2 punti", "2"}, {"5 punti + SuperStar", "5ss"}, {"4 punti + SuperStar", "4ss"},
              {"3 punti + SuperStar", "3ss"}, {"2 punti + SuperStar", "2ss"}, {"1 punti + SuperStar", "1ss"},
              {"0 punti + SuperStar", "0ss"}};
  int k = 0;
  d.prizes = QStringLiteral("<table class=\"quote\">\n");
  for (const auto& r : rows) {
    if (k == 6) d.prizes += QStringLiteral("</table>\n<table class=\"quote-superstar\">\n");
    const QByteArray key(r.key);
    d.prizes += QStringLiteral("<tr><th>%1</th><td>%2</td><td>%3</td></tr>\n")
                    .arg(QString::fromLatin1(r.label), amount(("quota_" + key).constData(), seed * 100 + k + 0.5),
                         count(("vincitori_" + key).constData(), seed * 10 + k));
    ++k;
  }
  d.prizes += QStringLiteral("</table>\n");
  d.values["data"] = "2026-05-12";
  d.values["anno"] = "2026";
  d.values["concorso"] = "63";
  d.values["yt"] = "";
  return d;
}

}  // namespace

// A prize row is its label standing whole, in any order of the rows and
// whatever else the table holds: "5 punti" is never read from the row "5
// punti + Jolly" nor from a sentence, and a page without the row itself lacks
// its prizes.
TEST(PageReader, PrizeRowsAreFoundByTheirExactLabel) {
  const DrawOnPage own = DrawOf(1);
  // The prize rows of the draw in the order given, each label written by `label`.
  auto rows = [&](const QStringList& keys, const std::function<QString(const QString&)>& label) {
    QString t = QStringLiteral("<table class=\"quote\">\n");
    for (const QString& k : keys) {
      const QString text = k.endsWith("ss") ? k.left(1) + " punti + SuperStar"
                           : k == "5p"      ? QStringLiteral("5 punti + Jolly")
                                            : k + " punti";
      t += QStringLiteral("<tr><th>%1</th><td>€ %2</td><td>%3</td></tr>\n")
               .arg(label(text), ResultsSite::Italian(own.values.at("quota_" + k).toDouble(), 2),
                    ResultsSite::Italian(own.values.at("vincitori_" + k).toDouble(), 0));
    }
    return t + QStringLiteral("</table>\n");
  };
  const auto plain = [](const QString& l) { return l; };
  const QStringList partOrder{"6", "5p", "5", "4", "3", "2", "5ss", "4ss", "3ss", "2ss", "1ss", "0ss"};
  const QStringList ascending{"2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss"};
  const QStringList jollyFirst{"5p", "5ss", "5", "6", "2", "4", "3", "0ss", "4ss", "1ss", "3ss", "2ss"};
  const struct {
    const char* name;
    QString prizes;
    QStringList lacking;  // the keys whose row the page lacks
  } cases[] = {
      {"the rows in the order the site writes them", rows(partOrder, plain), {}},
      {"the rows ascending, 5 + Jolly last", rows(ascending, plain), {}},
      {"the rows of the Jolly and of the SuperStar first", rows(jollyFirst, plain), {}},
      {"labels in markup, blanks and a non-breaking space around the +",
       rows(ascending, [](const QString& l) {
         return "<strong> " + QString(l).replace(" + ", "&nbsp;+ ") + "\n</strong>";
       }),
       {}},
      {"rows of totals and headings, a sentence naming 5 punti, a row of 15 punti before the table",
       "<p>Con 5 punti si vince la cinquina.</p><table><tr><td>15 punti</td><td>€ 9,99</td><td>99</td></tr>"
       "<tr><th>Jackpot</th><td>€ 1,00</td><td>1</td></tr><tr><th>Quote SuperStar</th><td>-</td><td>-</td></tr>"
       "</table>\n" +
           rows(ascending, plain).replace("</table>", "<tr><th>Totale</th><td>€ 2,00</td><td>2</td></tr></table>"),
       {}},
      {"no row of 5 punti, only 5 punti + Jolly", rows(QStringList(ascending).replaceInStrings(QRegularExpression("^5$"), "4"), plain),
       {"vincitori_5"}},
      // Blanks as a browser shows them: a non-breaking space, or a run of
      // blanks, is one blank.
      {"labels written \"6&nbsp;punti\" and \"5&#160;punti&nbsp;+&#xA0;Jolly\"",
       rows(partOrder, [](const QString& l) { return QString(l).replace(1, 1, "&nbsp;").replace(" + ", "&nbsp;+&#xA0;"); }),
       {}},
      {"labels with two blanks and a line break", rows(jollyFirst, [](const QString& l) {
         return QString(l).replace(1, 1, "  \n").replace(" + ", " \n +  ");
       }),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString page = PageOf("", "", own.numbers + own.summary + c.prizes);
    QStringList missing, keys;
    const auto read = mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, &missing, &keys);
    EXPECT_EQ(keys, c.lacking);
    for (const auto& [key, value] : own.values) {
      if (!c.lacking.contains(key) && key != "quota_5") {
        EXPECT_EQ(read.value(key), value) << key.toStdString();
      }
    }
    if (c.lacking.isEmpty()) {
      EXPECT_EQ(read.value("quota_5"), own.values.at("quota_5"));
    }
  }
  // The words "Montepremi totale" the same way.
  const QString page = PageOf("", "", own.numbers + QString(own.summary).replace("Montepremi totale", "Montepremi&nbsp;\n totale") +
                                          rows(partOrder, plain));
  QStringList missing;
  const auto read = mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, &missing);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'|').toStdString();
  EXPECT_EQ(read.value("montepremi"), own.values.at("montepremi"));
}

// Every value of the draw looked for comes from its own part of the page: the
// element around its numbers that holds its summary and prizes (its article,
// section or <main>, the whole page when nothing closer does), never from a
// box of another draw (one that holds another draw's numbers, or whose
// heading, caption or data attributes name another draw or the next one),
// wherever that box stands. The group of numbers read is the one whose
// statements name the draw looked for, wherever the other draws' prizes
// stand; a box naming another draw between the draw's heading and its
// numbers leaves the heading to speak. A value its part lacks is missing,
// never taken from a box of another draw.
TEST(PageReader, EveryValueComesFromTheDrawsOwnPart) {
  const DrawOnPage own = DrawOf(1);
  const DrawOnPage other = DrawOf(40);
  const QString h63 = QStringLiteral("<h1>Estrazione SuperEnalotto del 12/05/2026</h1>\n<p class=\"concorso\">Concorso n. 63/26</p>\n");
  const QString h62 = QStringLiteral("<h1>Estrazione SuperEnalotto del 09/05/2026</h1>\n<p class=\"concorso\">Concorso n. 62/26</p>\n");
  const QString said162 = QStringLiteral("concorso n. 162 del 09/10/2026");
  const QString title63 = QStringLiteral("SuperEnalotto - estrazione n. 63 del 12/05/2026");
  const QString whole = own.numbers + own.summary + own.prizes;
  auto article = [&](const QString& inside) { return QStringLiteral("<article>\n") + inside + QStringLiteral("</article>\n"); };
  // The other draw's prize table and summary in boxes of their own, as pages of the newest draws show them.
  const QString prizeBox = "<aside class=\"quote-ultimo\"><h3>Quote dell'ultimo " + said162 + "</h3>\n" + other.prizes + "</aside>\n";
  const QString summaryBox = "<div class=\"riquadro total-winners\"><h3>Ultimo " + said162 +
                             "</h3>\n<span class=\"elem1\">Vincitori</span> <span class=\"elem2\">40.007</span>\n"
                             "<table><tr><td>Montepremi totale</td><td class=\"righty\"><b>€ 4.000.000,33</b></td></tr>"
                             "</table></div>\n";
  // The draw's summary without its prize pool row, and boxes of the latest
  // draw at the top of a <main>: its pool, and its jackpot.
  const QString withoutPool = QString(own.summary).remove(QRegularExpression("<table><tr><td>Montepremi.*</table>\n"));
  auto poolBoxOf = [](const QString& amount) {
    return "<div class=\"quote-ultimo\"><h3>Quote dell'ultimo concorso</h3><table><tr><td>Montepremi totale</td>"
           "<td class=\"righty\"><b>" + amount + "</b></td></tr></table></div>\n";
  };
  const QString poolBox = poolBoxOf("€ 7.654.321,00");
  const QString ownPoolBox = poolBoxOf("€ " + ResultsSite::Italian(own.values.at("montepremi").toDouble(), 2));
  const QString jackpotBox = "<div class=\"ultima-estrazione\"><h3>Ultima estrazione</h3><div class=\"jackpot-amount\">"
                             "<span class=\"elem2\">€ 98.765.432,10</span></div></div>\n";
  // The draw's first jackpot-amount block (its jackpot) without its class.
  const QString jackpotWithoutClass = QString(own.summary).replace(own.summary.indexOf("jackpot-amount"), 14, "jackpot");
  // A box of another draw with a jackpot block, between the heading and the numbers.
  auto promo = [&](const char* tag) {
    return QStringLiteral("<%1 class=\"box-promo\"><h3>Concorso n. 162 del 09/10/2026: jackpot € 60.000.000,00</h3>"
                          "<div class=\"jackpot-amount\"><span class=\"elem2\">€ 60.000.000,00</span></div></%1>\n")
        .arg(QString::fromLatin1(tag));
  };
  const QString otherWhole = other.numbers + other.summary + other.prizes;
  // The rows of a table of the five newest draws: number, day and numbers,
  // the draw's own (63) the third.
  QString lastFive;
  for (const int n : {65, 64, 63, 62, 61}) {
    const QString numbers = n == 63 ? own.numbers : DrawOf(100 + n).numbers;
    lastFive += QStringLiteral("<tr><td>%1/26</td><td>%2/05/2026</td><td>").arg(n).arg(n - 51) + numbers + "</td></tr>\n";
  }
  // ... each row with its draw's jackpot block too, the draw's own row first
  // (the page of the site's newest draw).
  QString lastFiveJackpots;
  for (const int n : {63, 62, 61, 60, 59}) {
    const DrawOnPage row = n == 63 ? own : DrawOf(100 + n);
    lastFiveJackpots += QStringLiteral("<tr><td>%1/26</td><td>%2/05/2026</td><td>").arg(n).arg(n - 51) + row.numbers +
                        "</td><td><div class=\"jackpot-amount\"><span class=\"elem1\">Jackpot</span> <span "
                        "class=\"elem2\">€ " + ResultsSite::Italian(row.values.at("jackpot").toDouble(), 2) +
                        "</span></div></td></tr>\n";
  }
  // The draw's summary in a box that holds, in an <aside>, another prize pool.
  const QString otherPoolRow = "<table><tr><td>Montepremi totale</td><td class=\"righty\"><b>€ 9.999.999,00</b></td></tr></table>";
  const QString poolAside = "<div class=\"riepilogo\">" + own.summary + "<aside>" + otherPoolRow + "</aside></div>\n";
  // ... only those of the two draws after it (which no archive holds yet).
  QString nextTwo;
  for (const int n : {65, 64})
    nextTwo += QStringLiteral("<tr><td>%1/26</td><td>%2/05/2026</td><td>").arg(n).arg(n - 51) + DrawOf(100 + n).numbers +
               "</td></tr>\n";
  using E = mPageReader::SceltaNumeri::Esito;
  const struct {
    const char* name;
    QString page;
    E esito = E::Letta;
    QString said;        // what a refusal says
    QStringList lacking;  // the keys the draw's part lacks
    bool ultima = false;  // the draw looked for is the site's newest
  } cases[] = {
      {"the draw alone", PageOf(title63, "", article(h63 + whole))},
      // A box captioned about the latest draw is another draw's, wherever it
      // stands and whatever the draw's part lacks; on the page of the site's
      // newest draw it is the draw's own.
      {"the prize pool only in a box \"Quote dell'ultimo concorso\" at the top of <main>",
       PageOf(title63, "", "<main>" + poolBox + article(h63 + own.numbers + withoutPool + own.prizes) + "</main>"), E::Letta,
       {}, {"montepremi"}},
      {"... on the newest draw's own page, the box holding its pool",
       PageOf(title63, "", "<main>" + ownPoolBox + article(h63 + own.numbers + withoutPool + own.prizes) + "</main>"),
       E::Letta, {}, {}, true},
      {"the jackpot only in a box \"Ultima estrazione\", the draw's own block without its class",
       PageOf(title63, "", "<main>" + jackpotBox +
                               article(h63 + own.numbers + jackpotWithoutClass + own.prizes) +
                               "</main>"),
       E::Letta, {}, {"importototalevincite", "jackpot"}},
      {"the newest draw's numbers in a box \"Ultima estrazione\", none of the draw's own",
       PageOf(title63, "", "<main><div class=\"ultima\"><h3>Ultima estrazione</h3>" + other.numbers + "</div>" +
                               article(h63 + own.summary + own.prizes) + "</main>"),
       E::NumeriAltrui, "\"Ultima estrazione\""},
      {"... on the newest draw's own page, the box holding its numbers",
       PageOf(title63, "", "<main><div class=\"ultima\"><h3>Ultima estrazione</h3>" + own.numbers + "</div>" +
                               article(h63 + own.summary + own.prizes) + "</main>"),
       E::Letta, {}, {}, true},
      // A value comes from the block its marker opens, never from the next one.
      {"the winners count outside an elem2, the jackpot's elem2 after it",
       PageOf(title63, "", article(h63 + own.numbers +
                                   QString(own.summary).replace(QRegularExpression("<span class=\"elem2\">([0-9.]+)</span></div>"),
                                                                "<div class=\"valore conteggio\">\\1</div></div>") +
                                   own.prizes)),
       E::Letta, {}, {"numerototalevincite"}},
      {"the pool row without its righty cell, another table's after it",
       PageOf(title63, "", article(h63 + own.numbers + QString(own.summary).replace(" class=\"righty\"", "") +
                                   "<table><tr><td>Fonte</td><td class=\"righty\"><b>SISAL</b></td></tr></table>\n" +
                                   own.prizes)),
       E::Letta, {}, {"montepremi"}},
      {"a prize row without its cells, the next row's after it",
       PageOf(title63, "", article(h63 + own.numbers + own.summary +
                                   QString(own.prizes).replace(QRegularExpression("<th>4 punti</th><td>[^<]*</td><td>[^<]*</td>"),
                                                               "<th>4 punti</th>"))),
       E::Letta, {}, {"vincitori_4"}},
      // The draw's own values after its article, in the same content: read.
      {"the draw's prize tables after its article in the same <main>",
       PageOf(title63, "", "<main>" + article(h63 + own.numbers + own.summary) + own.prizes + "</main>")},
      {"its summary, pool and prizes after its article", PageOf(title63, "", "<main>" + article(h63 + own.numbers) +
                                                                                 own.summary + own.prizes + "</main>")},
      {"only the markers of the reading rules", PageOf("SuperEnalotto", "", whole)},
      // Another draw's prizes and summary in boxes of their own before the draw.
      {"the newest draw's prize table in an aside before the article", PageOf(title63, prizeBox, article(h63 + whole))},
      {"the newest draw's summary in a box before the article", PageOf(title63, summaryBox, article(h63 + whole))},
      {"both boxes inside <main>, no article", PageOf(title63, "", "<main>\n" + prizeBox + summaryBox + h63 + whole + "</main>\n")},
      {"both boxes, no article, no <main>", PageOf(title63, prizeBox + summaryBox, h63 + whole)},
      {"both boxes after the draw, no article", PageOf(title63, "", h63 + whole, prizeBox + summaryBox)},
      // A box before the article that says nothing of its draw is not the article's.
      {"another draw's summary and prizes in a box saying nothing, before the article",
       PageOf(title63, "<div class=\"laterale\">" + other.summary + other.prizes + "</div>\n", article(h63 + whole))},
      {"the same in a <main> with the article", PageOf(title63, "", "<main><div>" + other.summary + other.prizes + "</div>\n" +
                                                                        article(h63 + whole) + "</main>")},
      // A box of the draw's own prize table, in an order of its own (the row
      // of 5 before the row of 5 + Jolly), on the page of the newest draw.
      {"a box of the draw's own prizes, rows in their own order, in <main> before it",
       PageOf(title63, "", "<main>\n" + [&] {
         QString box = "<aside><h3>Quote dell'ultimo concorso n. 63 del 12/05/2026</h3><table>\n";
         for (const char* k : {"2", "3", "4", "5", "6", "5p"})
           box += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                      .arg(QString::fromLatin1(k) == "5p" ? QStringLiteral("5 punti + Jolly")
                                                          : QString::fromLatin1(k) + " punti")
                      .arg("€ " + ResultsSite::Italian(own.values.at("quota_" + QString::fromLatin1(k)).toDouble(), 2))
                      .arg(own.values.at("vincitori_" + QString::fromLatin1(k)));
         return box + "</table></aside>\n";
       }() + h63 + whole + "</main>\n")},
      // Another draw's whole article in the same <main>.
      {"the previous draw's whole article first",
       PageOf(title63, "", "<main>\n" + article(h62 + other.numbers + other.summary + other.prizes) + article(h63 + whole) + "</main>\n")},
      {"the previous draw's whole article last",
       PageOf(title63, "", "<main>\n" + article(h63 + whole) + article(h62 + other.numbers + other.summary + other.prizes) + "</main>\n")},
      {"the previous draw's whole article first, a generic title",
       PageOf("Risultati SuperEnalotto", "", "<main>\n" + article(h62 + other.numbers + other.summary + other.prizes) +
                                                 article(h63 + whole) + "</main>\n")},
      // A box naming another draw between the draw's heading and its numbers, with a jackpot of its own.
      {"a box naming another draw before the numbers, as a div", PageOf(title63, "", article(h63 + promo("div") + whole))},
      {"... as a section", PageOf(title63, "", article(h63 + promo("section") + whole))},
      {"... as an aside", PageOf(title63, "", article(h63 + promo("aside") + whole))},
      {"... and no article", PageOf(title63, "", h63 + promo("div") + whole)},
      {"the draw's heading in a <header>, a box naming another draw after it",
       PageOf(title63, "", article("<header>" + h63 + "</header>\n" + promo("div") + whole))},
      {"the heading in a <header> of the article, the boxes of the newest draw before it",
       PageOf(title63, prizeBox + summaryBox, article("<header><h1>Estrazione del 12/05/2026</h1></header>\n" + whole))},
      // Shapes of our own: the summary in a <dl>; the draw's article next to a
      // sidebar with another draw's numbers, summary and prizes, its heading
      // in a title block; a table of another draw captioned with its number;
      // the next draw's jackpot in a block of the draw's own article.
      {"the summary in a <dl>, another draw's in a <dl> before it",
       [&] {
         auto dl = [](const DrawOnPage& d) {
           QString t = d.summary;
           t.replace("<div class=\"total-winners\">", "<dl><dt>Vincitori</dt><dd class=\"total-winners\">")
               .replace("<div class=\"jackpot-amount\">", "<dt>Jackpot</dt><dd class=\"jackpot-amount\">")
               .replace("</div>", "</dd>")
               .replace("<table><tr><td>Montepremi totale</td><td class=\"righty\">",
                        "<dt>Montepremi totale</dt><dd class=\"righty\">")
               .replace("</td></tr></table>", "</dd></dl>");
           return t;
         };
         return PageOf(title63, "<aside><h2>Concorso n. 162/26</h2>" + dl(other) + "</aside>\n",
                       article(h63 + own.numbers + dl(own) + own.prizes));
       }()},
      {"the article in a container after a sidebar of another draw",
       PageOf(title63, "",
              "<div class=\"container\"><div class=\"sidebar\"><div class=\"titolo\"><h4>Ultima estrazione</h4>"
              "<span class=\"concorso\">162/26</span></div>" +
                  other.numbers + other.summary + other.prizes + "</div>\n" + article(h63 + whole) + "</div>\n")},
      {"the container with the sidebar after the article, markers only in the article",
       PageOf("", "", "<div class=\"container\">" + article(whole) + "<div class=\"sidebar\" data-concorso=\"162\">" +
                          other.summary + other.prizes + "</div>\n</div>\n")},
      {"a table of another draw's prizes captioned with its number, no article",
       PageOf(title63,
              QString(other.prizes)
                  .replace("</table>\n<table class=\"quote-superstar\">", "")
                  .replace("<table class=\"quote\">", "<table><caption>Quote del " + said162 + "</caption>"),
              h63 + whole)},
      {"the next draw's jackpot in a box of the article",
       PageOf(title63, "", article(h63 + "<div class=\"prossimo\"><h2>Jackpot del prossimo concorso</h2>"
                                          "<div class=\"jackpot-amount\"><span class=\"elem2\">€ 60.000.000,00</span></div></div>\n" +
                                   whole))},
      // Two draws side by side, each with its numbers, summary and prizes, and
      // nothing but the title saying which is which: neither is read,
      // whichever comes first. Once the other says which draw it is, the
      // draw that says nothing is the one the title names.
      {"two columns, the draw first, nothing saying which",
       PageOf(title63, "", "<div class=\"row\"><div class=\"col\">" + whole + "</div><div class=\"col\">" + other.numbers +
                               other.summary + other.prizes + "</div></div>\n"),
       E::Indistinte},
      {"... the draw second",
       PageOf(title63, "", "<div class=\"row\"><div class=\"col\">" + other.numbers + other.summary + other.prizes +
                               "</div><div class=\"col\">" + whole + "</div></div>\n"),
       E::Indistinte},
      {"the draw, then a box of the latest draw as whole, saying nothing",
       PageOf(title63, "", "<div>" + whole + "</div>", "<div class=\"ultima\">" + other.numbers + other.summary + other.prizes + "</div>\n"),
       E::Indistinte},
      {"two columns, the other one headed by its draw",
       PageOf(title63, "", "<div class=\"row\"><div class=\"col\">" + whole + "</div><div class=\"col\"><h2>Estrazione n. 162 del 09/10/2026</h2>" +
                               other.numbers + other.summary + other.prizes + "</div></div>\n")},
      {"... the other one first",
       PageOf(title63, "", "<div class=\"row\"><div class=\"col\"><h2>Estrazione n. 162 del 09/10/2026</h2>" + other.numbers +
                               other.summary + other.prizes + "</div><div class=\"col\">" + whole + "</div></div>\n")},
      {"a ticker of numbers alone before the draw, nothing saying which",
       PageOf(title63, "<div class=\"ticker\">" + other.numbers + "</div>\n", "<div>" + whole + "</div>")},
      {"a box of another draw's prizes headed as the previous one's, inside the article",
       PageOf(title63, "", article(h63 + own.numbers + "<div class=\"box\"><h3>Quote del concorso precedente</h3>" +
                                   other.summary + other.prizes + "</div>\n" + own.summary + own.prizes))},
      {"another draw's whole article nested at the end of the draw's own",
       PageOf(title63, "", article(h63 + whole + "<div class=\"correlate\">" +
                                   article("<h2>Estrazione n. 60 del 06/05/2026</h2>" + other.numbers + other.summary + other.prizes) +
                                   "</div>\n"))},
      // What a browser does not show is never read: a copy of another
      // draw's summary in a template, a script's string or a comment.
      {"copies of another summary in a <template>, a <script> and a comment, before the draw's own",
       PageOf(title63, "<script>var riepilogo = '" + QString(other.summary).replace(u'\n', u' ') + "';</script>\n",
              article(h63 + own.numbers + "<template>" + other.summary + "</template><!-- " + other.summary + " -->" +
                      own.summary + own.prizes))},
      {"... on a page of the markers only",
       PageOf("", "<template>" + other.numbers + other.summary + other.prizes + "</template>", whole)},
      // Nor is a ball in a comment among the draw's numbers: they are the
      // same as their copy further on in the article.
      {"a ball in a comment among the draw's numbers, a copy of them after its prizes",
       PageOf(title63, "",
              article(h63 +
                      QString(own.numbers)
                          .replace("</span><span class=\"ball\">",
                                   "</span><!-- <span class=\"ball\">77</span> --><span class=\"ball\">") +
                      own.summary + own.prizes + "<div class=\"ripetuti\">" + own.numbers + "</div>\n"))},
      // Pages about another draw: nothing is read.
      {"the previous draw's article alone, a box of the draw looked for's prizes",
       PageOf(title63, "<aside><h3>Quote del concorso n. 63 del 12/05/2026</h3>" + own.prizes + "</aside>",
              article(h62 + other.numbers + other.summary + other.prizes)),
       E::AltraEstrazione, "la pagina indica il concorso \"Concorso n. 62/26\""},
      {"the previous draw's article in a section with data attributes",
       PageOf(title63, "", "<section data-concorso=\"62\" data-anno=\"2026\">" + whole + "</section>"), E::AltraEstrazione,
       "i dati della pagina indicano il concorso 62 del 2026"},
      {"a box naming the draw looked for with other numbers, the page's numbers saying nothing",
       PageOf("", "<div><h3>Concorso n. 63 del 12/05/2026</h3>" + other.numbers + "</div>", whole), E::NumeriDiversi,
       "dice \"Concorso n. 63 del 12/05/2026\""},
      {"... in data attributes",
       PageOf("", "<div data-concorso=\"63\" data-anno=\"2026\">" + other.numbers + "</div>", whole), E::NumeriDiversi,
       "indica il concorso 63 del 2026"},
      // What the draw's part lacks is missing, whatever the other boxes hold.
      {"the winners and the prize pool only in the box of another draw",
       PageOf(title63, summaryBox,
              article(h63 + own.numbers +
                      own.summary.mid(own.summary.indexOf("<div class=\"jackpot-amount\">"))
                          .replace("Montepremi totale", "Montepremi") +
                      own.prizes)),
       E::Letta, {}, {"numerototalevincite", "montepremi"}},
      // (Nor are the rows "2 punti" to "4 punti" taken from the starts of the
      // labels "2 punti + SuperStar" ... of the SuperStar table.)
      {"the prize table only in the box of another draw",
       PageOf(title63, prizeBox, article(h63 + own.numbers + own.summary + own.prizes.mid(own.prizes.indexOf("</table>") + 9))),
       E::Letta, {}, {"vincitori_2", "vincitori_3", "vincitori_4", "vincitori_5", "vincitori_6", "vincitori_5p"}},
      // The draw's own part is where the page names it: what it lacks is
      // never taken from before its heading, from an <aside> or from a box of
      // another draw, captioned or bare; what follows it in the same content
      // gives only what it lacks, up to anything about another draw.
      {"the draw's numbers missing, another draw's in a bare box at the top of <main>",
       PageOf(title63, "", "<main><div class=\"riquadro\">" + other.numbers + "</div>" +
                               article(h63 + own.summary + own.prizes) + "</main>"),
       E::Letta, {}, {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"}},
      {"... in an <aside> after the article",
       PageOf(title63, "", "<main>" + article(h63 + own.summary + own.prizes) + "<aside>" + other.numbers + "</aside></main>"),
       E::Letta, {}, {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"}},
      {"... in a bare box after the article, with its summary and prizes",
       PageOf(title63, "", "<main>" + article(h63 + own.summary + own.prizes) + "<div>" + otherWhole + "</div></main>"),
       E::Letta, {}, {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"}},
      {"the draw's jackpot and prize pool missing, another draw's in bare boxes before the article",
       PageOf(title63, "", "<main><div class=\"jackpot-amount\"><span class=\"elem2\">€ 98.765.432,10</span></div>"
                           "<table><tr><td>Montepremi totale</td><td class=\"righty\"><b>€ 7.654.321,00</b></td></tr></table>" +
                               article(h63 + own.numbers + QString(jackpotWithoutClass).remove(
                                                               QRegularExpression("<table><tr><td>Montepremi.*</table>\n")) +
                                       own.prizes) +
                               "</main>"),
       E::Letta, {}, {"importototalevincite", "montepremi", "jackpot"}},
      {"... the draw's own summary before its heading, outside any box",
       PageOf(title63, "", "<main>" + own.summary + "<h1>Estrazione SuperEnalotto del 12/05/2026</h1>" + own.numbers +
                               own.prizes + "</main>"),
       E::Letta, {}, {"numerototalevincite", "importototalevincite", "montepremi", "jackpot"}},
      {"the draw's prize tables after its article, then the next draw's under its heading",
       PageOf(title63, "", "<main>" + article(h63 + own.numbers + own.summary) + own.prizes +
                               "<h2>Concorso n. 64 del 14/05/2026</h2>" + other.prizes + "</main>")},
      {"... the next draw's first",
       PageOf(title63, "", "<main>" + article(h63 + own.numbers + own.summary) + "<h2>Concorso n. 64 del 14/05/2026</h2>" +
                               other.prizes + own.prizes + "</main>"),
       E::Letta, {}, {"vincitori_2", "vincitori_3", "vincitori_4", "vincitori_5", "vincitori_6", "vincitori_5p",
                      "vincitori_0ss", "vincitori_1ss", "vincitori_2ss", "vincitori_3ss", "vincitori_4ss", "vincitori_5ss"}},
      // A table of the latest draws, each row naming its draw, the draw's own
      // among them: the other rows are set aside, the draw's row agrees.
      {"a table of the last five draws at the top of <main>, on the newest draw's page",
       PageOf(title63, "", "<main><div><h2>Ultimi 5 concorsi</h2><table>" + lastFive + "</table></div>" +
                               article(h63 + whole) + "</main>"),
       E::Letta, {}, {}, true},
      {"... captioned \"Archivio recente\", on another page",
       PageOf(title63, "", "<main><div><h2>Archivio recente</h2><table>" + lastFive + "</table></div>" +
                               article(h63 + whole) + "</main>")},
      {"... on a page of the markers only", PageOf("", "<table>" + lastFive + "</table>", whole)},
      // Rows that also show their draw's jackpot: a row lists a draw, its
      // values are none of the draw's own (its own row included).
      {"a table of the last five draws, each row with its jackpot, on the newest draw's page",
       PageOf(title63, "", "<main><div><h2>Ultimi 5 concorsi</h2><table>" + lastFiveJackpots + "</table></div>" +
                               article(h63 + whole) + "</main>"),
       E::Letta, {}, {}, true},
      {"... captioned \"Archivio recente\", on a page of the markers only",
       PageOf("", "<div><h2>Archivio recente</h2><table>" + lastFiveJackpots + "</table></div>", whole), E::Letta, {}, {},
       true},
      {"... uncaptioned, after the draw, on a page of the markers only",
       PageOf("", "", whole, "<table>" + lastFiveJackpots + "</table>")},
      // What an <aside> holds gives no value where it does not name the
      // draw: it casts no doubt on the draw's own, and never stands for it.
      {"the summary's box holding another prize pool in an <aside>",
       PageOf(title63, "", article(h63 + own.numbers + poolAside + own.prizes))},
      {"... on a page of the markers only", PageOf("", "", own.numbers + poolAside + own.prizes)},
      {"another draw's summary and prizes in an <aside> of the article saying nothing",
       PageOf(title63, "", article(h63 + own.numbers + "<aside>" + other.summary + other.prizes + "</aside>" + own.summary +
                                   own.prizes))},
      {"the prize pool only in an <aside> of the summary's box",
       PageOf(title63, "", article(h63 + own.numbers + "<div>" + withoutPool + "<aside>" + otherPoolRow + "</aside></div>" +
                                   own.prizes)),
       E::Letta, {}, {"montepremi"}},
      // Rows of other draws alone are never the draw's numbers, whatever else
      // the page says or does not say of itself.
      {"the rows of the two next draws only, on a page of the markers only without the draw's numbers",
       PageOf("", "<table>" + nextTwo + "</table>", own.summary + own.prizes), E::Letta, {},
       {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"}},
      {"... under the draw's heading, which both hear", PageOf(title63, "", article(h63 + "<table>" + nextTwo + "</table>" + own.summary + own.prizes)),
       E::Dubbio, "la pagina mostra due gruppi di numeri diversi e nulla dice quale è dell'estrazione 63/2026"},
      // What a browser hides after a raw-text element written self-closing,
      // up to its closing tag, is never read: another draw's results there.
      {"the prizes only after a <script/>, up to </script>",
       PageOf(title63, "", article(h63 + own.numbers + own.summary + "<script/>" + other.prizes + "</script>")), E::Letta,
       {},
       {"vincitori_2", "vincitori_3", "vincitori_4", "vincitori_5", "vincitori_6", "vincitori_5p", "vincitori_0ss",
        "vincitori_1ss", "vincitori_2ss", "vincitori_3ss", "vincitori_4ss", "vincitori_5ss"}},
      {"the numbers and the summary only after a <textarea/> and a <title/>",
       PageOf(title63, "",
              article(h63 + "<textarea/>" + other.numbers + "</textarea><title/>" + other.summary + "</title>" +
                      own.prizes)),
       E::Letta, {},
       {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss", "numerototalevincite",
        "importototalevincite", "montepremi", "jackpot"}},
      {"... not in a drawing, where a <script/> closes itself", PageOf(title63, "", article(h63 + "<svg><script/></svg>" + whole))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto identity = mPageReader::LeggiIdentitaPagina(c.page);
    const auto chosen = mPageReader::ScegliNumeri(c.page, identity, 63, QDate(2026, 5, 12), c.ultima);
    EXPECT_EQ(chosen.esito, c.esito);
    EXPECT_EQ(chosen.dichiarazione, c.said);
    if (c.esito != E::Letta) continue;
    QStringList missing, keys;
    const auto read = mPageReader::LeggiPaginaDettaglio(c.page, QStringLiteral("12-05-2026"), 63, &missing, &keys, &chosen.parte);
    EXPECT_EQ(keys, c.lacking);
    EXPECT_EQ(read.size(), 40);
    if (!c.lacking.isEmpty()) continue;
    for (const auto& [key, value] : own.values) EXPECT_EQ(read.value(key), value) << key.toStdString();
  }
}

// The reader's table of shapes: every rule of the choice of the draw's group
// (and the last step that gathers the values of its part), every rule that
// leaves a box out of the draw's part, every rule of which statements a
// group hears and every rule of which words head a box, each with the page
// shape that needs it (and the shapes that must not set it off), read as the
// rule says or refused as it says. A rule without a row here fails the test.
TEST(PageReader, EveryRuleOfTheChoiceHasItsShape) {
  const DrawOnPage own = DrawOf(1);
  const DrawOnPage other = DrawOf(40);
  const QString whole = own.numbers + own.summary + own.prizes;
  const QString otherWhole = other.numbers + other.summary + other.prizes;
  const QString h63 = QStringLiteral("<h1>Estrazione SuperEnalotto del 12/05/2026</h1>\n<p class=\"concorso\">Concorso n. 63/26</p>\n");
  const QString h62 = QStringLiteral("<h1>Estrazione SuperEnalotto del 09/05/2026</h1>\n<p class=\"concorso\">Concorso n. 62/26</p>\n");
  const QString h64 = QStringLiteral("<h1>Estrazione SuperEnalotto del 14/05/2026</h1>\n<p class=\"concorso\">Concorso n. 64/26</p>\n");
  const QString title63 = QStringLiteral("SuperEnalotto - estrazione n. 63 del 12/05/2026");
  auto article = [](const QString& inside, const QString& attributes = {}) {
    return "<article" + attributes + ">\n" + inside + "</article>\n";
  };
  const QString attributes63 = QStringLiteral(" data-concorso=\"63\" data-anno=\"2026\"");
  // The next draw's jackpot in a box captioned by a paragraph.
  const QString nextJackpot = QStringLiteral(
      "<div class=\"prossimo\"><p>Prossima estrazione</p><div class=\"riquadro jackpot-amount\"><span class=\"elem1\">"
      "Jackpot</span> <span class=\"elem2\">€ 61.500.000,00</span></div></div>\n");
  // A box naming the site's newest draw between the draw's heading and its numbers.
  auto promo = [](const char* tag) {
    return QStringLiteral("<%1 class=\"box-promo\"><h3>Concorso n. 162 del 09/10/2026: jackpot € 60.000.000,00</h3>"
                          "<span class=\"concorso\">162/26</span><a href=\"/estrazioni/09-10-2026\">Gioca ora</a></%1>\n")
        .arg(QString::fromLatin1(tag));
  };
  // The draw's own values apart in the draw's article: its numbers, the
  // boxes of another value between them and the summary, its summary and prizes.
  auto apart = [&](const QString& between, const QString& beforePrizes = {}) {
    return article(h63 + own.numbers + between + own.summary + beforePrizes + own.prizes);
  };
  auto doubt = [](const char* what) {
    return QStringLiteral("la pagina mostra %1 e nulla dice quale è dell'estrazione 63/2026").arg(QString::fromUtf8(what));
  };
  using E = mPageReader::SceltaNumeri::Esito;
  const QString kAltriNumeri = "riquadro di altri numeri", kAltra = "riquadro di un'altra estrazione",
                kProssima = "riquadro della prossima o della precedente",
                kStessa = "riquadro della stessa estrazione a parte", kUltima = "riquadro dell'ultima estrazione";
  const struct {
    const char* regola;  // the rule of the choice that decides
    const char* name;
    QString page;
    E esito = E::Letta;
    QString said;         // what a refusal says
    QString riquadro;     // a rule that leaves a box out of the draw's part
    QString ascolto;      // a rule of what the numbers hear that the page needs
    QString didascalia;   // a rule of the captions that the page needs
    bool ultima = false;  // the draw looked for is the site's newest
  } cases[] = {
      {"nessun numero", "an error page", PageOf("Errore", "", "<h1>Servizio non disponibile</h1>")},
      {"numeri solo nei riquadri di altre estrazioni", "the newest draw's numbers in a box captioned \"Ultima "
       "estrazione\", none of the draw's own",
       PageOf(title63, "", "<main><div class=\"ultima\"><h3>Ultima estrazione</h3>" + other.numbers + "</div>" +
                               article(h63 + own.summary + own.prizes) + "</main>"),
       E::NumeriAltrui, "\"Ultima estrazione\""},
      {"nessun numero nella parte dell'estrazione", "the draw's article without its numbers, another draw's in a bare box "
       "before it",
       PageOf(title63, "", "<main><div class=\"riquadro\">" + other.numbers + "</div>" + article(h63 + own.summary + own.prizes) +
                               "</main>")},
      {"nessun numero", "an error page titled with another draw", PageOf("Estrazione n. 162 del 09/10/2026", "", "<p>-</p>"),
       E::AltraEstrazione, "il titolo della pagina dice \"Estrazione n. 162 del 09/10/2026\""},
      {"un'altra estrazione altrettanto vicina ai premi", "a ticker naming the draw looked for on the page of another, no article",
       PageOf(title63, Ticker("<h3>Ultima estrazione: concorso n. 63 del 12/05/2026</h3>"), h62 + whole),
       E::AltraEstrazione, "la pagina indica il concorso \"Concorso n. 62/26\""},
      {"numeri muti altrettanto vicini ai premi", "a ticker naming the draw looked for, the page's numbers saying nothing",
       PageOf("", Ticker("<h3>Ultima estrazione: concorso n. 63 del 12/05/2026</h3>"), whole), E::NumeriDiversi,
       "dice \"Ultima estrazione: concorso n. 63 del 12/05/2026\""},
      // Two groups that the statements around them both name the draw looked for.
      {"due gruppi la nominano con numeri diversi", "two columns, each headed by the draw looked for",
       PageOf(title63, "", "<div class=\"col\"><h2>Concorso n. 63 del 12/05/2026</h2>" + whole +
                               "</div><div class=\"col\"><h2>Concorso n. 63 del 12/05/2026</h2>" + otherWhole + "</div>"),
       E::Dubbio, doubt("due gruppi di numeri diversi")},
      {"due gruppi la nominano con numeri diversi", "the next draw's numbers alone, uncaptioned, between the draw's and its summary",
       PageOf(title63, "", apart(other.numbers)), E::Dubbio, doubt("due gruppi di numeri diversi")},
      {"il gruppo che nomina l'estrazione", "the local site's page", PageOf(title63, "", article(h63 + whole))},
      {"il gruppo che nomina l'estrazione", "a box of another draw with a \"concorso\" element before the numbers, a <div>",
       PageOf(title63, "", article(h63 + promo("div") + whole)), E::Letta, {}, {}, "il concorso accanto all'intestazione"},
      {"il gruppo che nomina l'estrazione", "... a <section>", PageOf(title63, "", article(h63 + promo("section") + whole)),
       E::Letta, {}, {}, "l'intestazione di rango più alto"},
      {"il gruppo che nomina l'estrazione", "... no article", PageOf(title63, "", "<main>" + h63 + promo("section") + whole + "</main>")},
      {"il gruppo che nomina l'estrazione", "a box of another draw's whole result naming nothing, inside the article, first",
       PageOf(title63, "", article(h63 + "<div class=\"ultima\">" + otherWhole + "</div>\n" + whole, attributes63))},
      {"più risultati sotto un solo nome", "the article's heading and attributes over a carousel of two results",
       PageOf(title63, "", article(h63 + "<div class=\"slide\">" + whole + "</div><div class=\"slide\">" + otherWhole + "</div>",
                                   attributes63)),
       E::Indistinte},
      {"due estrazioni che non dicono quale sono", "two columns of the markers only",
       PageOf("", "", "<div class=\"col\">" + whole + "</div><div class=\"col\">" + otherWhole + "</div>"), E::Indistinte},
      {"la più vicina ai premi è un'altra estrazione", "the next draw's page", PageOf("", "", article(h64 + whole)),
       E::AltraEstrazione, "la pagina indica il concorso \"Concorso n. 64/26\""},
      {"il titolo nomina un'altra estrazione", "the markers only under another draw's title",
       PageOf("Estrazione n. 162 del 09/10/2026", "", whole), E::AltraEstrazione,
       "il titolo della pagina dice \"Estrazione n. 162 del 09/10/2026\""},
      {"un riquadro la nomina con altri numeri", "a box of numbers alone naming the draw looked for",
       PageOf("", "<div><h3>Concorso n. 63 del 12/05/2026</h3>" + other.numbers + "</div>", "<div>" + whole + "</div>"),
       E::NumeriDiversi, "dice \"Concorso n. 63 del 12/05/2026\""},
      {"la più vicina ai premi", "the markers only", PageOf("SuperEnalotto", "", whole)},
      // In the part of the group read, two values of one kind that differ,
      // and nothing telling which is the draw's.
      {"valori diversi nella parte dell'estrazione", "a ticker's numbers alone on a page of the markers only",
       PageOf("", Ticker(""), whole), E::Dubbio, doubt("due gruppi di numeri diversi")},
      {"valori diversi nella parte dell'estrazione", "the next draw's summary alone, uncaptioned, before the draw's own",
       PageOf(title63, "", apart("<div class=\"riquadro\">" + other.summary + "</div>\n")), E::Dubbio,
       doubt("due riepiloghi diversi")},
      {"valori diversi nella parte dell'estrazione", "another draw's prize tables, uncaptioned, before the draw's own",
       PageOf(title63, "", apart({}, "<div class=\"quote\">" + other.prizes + "</div>\n")), E::Dubbio,
       doubt("due tabelle dei premi diverse")},
      {"valori diversi nella parte dell'estrazione", "a second prize pool row",
       PageOf(title63, "", apart({}, "<table><tr><td>Montepremi totale</td><td class=\"righty\"><b>€ 9,99</b></td></tr></table>\n")),
       E::Dubbio, doubt("due montepremi diversi")},
      {"valori diversi nella parte dell'estrazione", "one prize row twice, with another prize",
       PageOf(title63, "", article(h63 + whole + "<table><tr><th>4 punti</th><td>€ 1,00</td><td>1</td></tr></table>\n")),
       E::Dubbio, doubt("due righe dei 4 punti diverse")},
      // The boxes left out of the draw's part, or telling its values.
      {"il gruppo che nomina l'estrazione", "a bare ticker of another draw's numbers in the article, before its heading",
       PageOf(title63, "", article(Ticker("") + h63 + whole))},
      {"il gruppo che nomina l'estrazione", "numbers under a heading that names only the draw's number, after its own",
       PageOf(title63, "", apart("<div class=\"altra\"><h4>Concorso n. 63</h4>" + other.numbers + "</div>\n")), E::Letta,
       {}, kAltriNumeri},
      {"il gruppo che nomina l'estrazione", "another draw's prize table in an aside naming it, after the draw, no article",
       PageOf(title63, "", h63 + whole + "<aside><h3>Quote dell'ultimo concorso n. 162 del 09/10/2026</h3>" + other.prizes +
                               "</aside>"),
       E::Letta, {}, kAltra},
      {"il gruppo che nomina l'estrazione", "the next draw's numbers alone captioned by its day without the year",
       PageOf(title63, "", apart("<div class=\"altra\"><p>Estrazione di giovedì 14 maggio</p>" + other.numbers + "</div>\n")),
       E::Letta, {}, kAltra},
      {"il gruppo che nomina l'estrazione", "a section about the previous draw between the numbers and the summary",
       PageOf(title63, "", article(h63 + own.numbers + "<section class=\"precedente\"><h2>Concorso precedente n. 62 del "
                                   "09/05/2026</h2>" + otherWhole + "</section>\n" + own.summary + own.prizes,
                                   attributes63)),
       E::Letta, {}, kProssima},
      {"il gruppo che nomina l'estrazione", "a section headed \"Estrazione precedente\" after the prizes",
       PageOf(title63, "", article(h63 + whole + "<section><h2>Estrazione precedente</h2>" + otherWhole + "</section>\n",
                                   attributes63)),
       E::Letta, {}, kProssima},
      {"il gruppo che nomina l'estrazione", "... the draw's summary section left open before it",
       PageOf(title63, "", article(h63 + own.numbers + "<section class=\"riepilogo\">" + own.summary + own.prizes +
                                   "<section class=\"precedente\"><h2>Estrazione precedente</h2>" + otherWhole + "</section>\n",
                                   attributes63)),
       E::Letta, {}, kProssima},
      {"la più vicina ai premi", "the previous draw's section on a page of the markers only, headed by a <span>",
       PageOf("", "", "<div>" + whole + "<div class=\"altra\"><span>Estrazione precedente</span>" + otherWhole + "</div></div>"),
       E::Letta, {}, kProssima},
      {"il gruppo che nomina l'estrazione", "the next draw's jackpot box captioned by a <p>, no article",
       PageOf(title63, "", "<main>" + h63 + nextJackpot + whole + "</main>"), E::Letta, {}, kProssima},
      {"la più vicina ai premi", "... on a page of the markers only", PageOf("", "", "<main>" + nextJackpot + whole + "</main>"),
       E::Letta, {}, kProssima},
      {"il gruppo che nomina l'estrazione", "a box of the draw's own prizes, rows in their own order, before it in <main>",
       PageOf(title63, "", "<main>\n<aside><h3>Quote del concorso n. 63 del 12/05/2026</h3>" +
                               QString(own.prizes).replace("<table class=\"quote\">", "<table><tr><td>ordine proprio</td></tr>") +
                               "</aside>\n" + h63 + whole + "</main>\n"),
       E::Letta, {}, kStessa},
      {"il gruppo che nomina l'estrazione", "a box naming the draw holds its prizes, another prize table in the part",
       PageOf(title63, "", "<main><aside><h3>Quote del concorso n. 63 del 12/05/2026</h3>" + own.prizes + "</aside>\n" + h63 +
                               own.numbers + own.summary + "<div class=\"quote\">" + other.prizes + "</div></main>\n"),
       E::Letta, {}, kStessa},
      {"il gruppo che nomina l'estrazione", "the next draw's summary alone captioned \"Ultimo concorso\"",
       PageOf(title63, "", apart("<div class=\"riquadro\"><p>Ultimo concorso</p>" + other.summary + "</div>\n")), E::Letta,
       {}, kUltima},
      // Words about the next or the previous draw that head nothing: read.
      {"il gruppo che nomina l'estrazione", "a heading of the next draw first in the article",
       PageOf(title63, "", article("<h2>Prossimo concorso n. 64</h2>\n" + h63 + whole)), E::Letta, {}, {}, {},
       "il resto della pagina non basta"},
      {"la più vicina ai premi", "links to the previous and the next draw first in the draw's box, markers only",
       PageOf("", "", "<div class=\"contenuto\"><p><a href=\"/estrazioni/09-05-2026\">« Estrazione precedente</a> | "
                      "<a href=\"/estrazioni/14-05-2026\">Estrazione successiva »</a></p>" + whole + "</div>"),
       E::Letta, {}, {}, {}, "parole di navigazione"},
      {"la più vicina ai premi", "a sentence about the next draw first in the draw's box, markers only",
       PageOf("", "", "<div class=\"contenuto\"><p>La prossima estrazione si terrà sabato alle 20, con un jackpot stimato "
                      "di 61,5 milioni di euro.</p>" + whole + "</div>"),
       E::Letta, {}, {}, {}, "una frase, non una didascalia"},
      {"la più vicina ai premi", "a banner of the next draw before the markers only",
       PageOf("", "<div class=\"prossima\">Prossima estrazione: giovedì 14 maggio 2026</div>", whole)},
      {"la più vicina ai premi", "a caption about the next draw after the draw's markers, in its box",
       PageOf("", "", "<div class=\"contenuto\">" + whole + "<p>Prossima estrazione sabato</p></div>"), E::Letta, {}, {}, {},
       "parole dopo i marcatori del riquadro"},
      {"il gruppo che nomina l'estrazione", "a section with two captions, the previous draw's",
       PageOf(title63, "", article(h63 + whole + "<section><h2>Estrazione precedente</h2><p>Concorso n. 62 del 09/05/2026</p>" +
                                   otherWhole + "</section>\n", attributes63)),
       E::Letta, {}, kProssima, {}, "la prima didascalia del riquadro"},
      {"il gruppo che nomina l'estrazione", "words about the next draw in a script",
       PageOf(title63, "<script>var t = 'Prossima estrazione';</script>", article(h63 + whole)), E::Letta, {}, {}, {},
       "parole nascoste"},
      {"il gruppo che nomina l'estrazione", "a box captioned about the next draw that its attributes name the draw looked for",
       PageOf(title63, Ticker(""), "<div" + attributes63 + "><p>Prossima estrazione</p>" + whole + "</div>"), E::Letta, {}, {},
       {}, "il riquadro nomina l'estrazione cercata"},
      {"due estrazioni che non dicono quale sono", "two results, each captioned about the previous or the next draw",
       PageOf("", "", "<div><p>Estrazione precedente</p>" + whole + "</div><div><p>Prossima estrazione</p>" + otherWhole +
                          "</div>"),
       E::Indistinte, {}, {}, {}, "tutti i gruppi di numeri"},
      {"numeri solo nei riquadri di altre estrazioni", "two results, one captioned about the latest draw",
       PageOf("", "", "<div><p>Ultimo concorso</p>" + whole + "</div><div><p>Prossima estrazione</p>" + otherWhole + "</div>"),
       E::NumeriAltrui, "\"Ultimo concorso\""},
      // On the page of the site's newest draw, a box about the latest draw is the draw's own.
      {"il gruppo che nomina l'estrazione", "the newest draw's own summary alone in a box captioned \"Ultimo concorso\"",
       PageOf(title63, "", "<main><div class=\"riquadro\"><p>Ultimo concorso</p>" + own.summary + "</div>\n" +
                               article(h63 + own.numbers + own.prizes) + "</main>"),
       E::Letta, {}, {}, {}, "l'ultima estrazione sulla sua pagina", true},
      // What the numbers hear.
      {"il gruppo che nomina l'estrazione", "a site heading naming another day over the draw's article",
       PageOf(title63, "<h1>Risultati del 09/10/2026</h1>", article(h63 + whole)), E::Letta, {}, {},
       "il livello più vicino che parla"},
      {"la più vicina ai premi", "a table of the newest draws before the markers only",
       PageOf("SuperEnalotto", "<table class=\"ultime\"><tr><td class=\"concorso\">162/26</td><td>09/10/2026</td></tr></table>",
              whole),
       E::Letta, {}, {}, "chi parla in un riquadro suo"},
      // (Before the draw's own heading: never the draw's part, whatever the box says.)
      {"il gruppo che nomina l'estrazione", "the previous draw's whole result in a box before the draw's heading",
       PageOf(title63, "", "<div>" + h62 + otherWhole + "</div>" + h63 + whole), E::Letta, {}, {},
       "chi parla tra altri numeri"},
      {"il gruppo che nomina l'estrazione", "a box of another draw's prizes headed by its number, in a plain <div>",
       PageOf(title63, "", "<div><h3>Quote del concorso n. 162</h3>" + other.prizes + "</div>" + h63 + whole), E::Letta, {},
       {}, "l'intestazione di un altro riquadro"},
      {"il gruppo che nomina l'estrazione", "the numbers' block and the article both carry data attributes",
       PageOf(title63, "",
              article(h63 + DrawOf(1, "<div class=\"numeri\"" + attributes63 + ">").numbers + own.summary + own.prizes,
                      attributes63)),
       E::Letta, {}, {}, "i dati dell'elemento più vicino"},
  };
  QSet<QString> rules, boxes, heard, captions;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto identity = mPageReader::LeggiIdentitaPagina(c.page);
    const auto chosen = mPageReader::ScegliNumeri(c.page, identity, 63, QDate(2026, 5, 12), c.ultima);
    EXPECT_EQ(chosen.regola, QString::fromUtf8(c.regola));
    EXPECT_EQ(chosen.esito, c.esito);
    EXPECT_EQ(chosen.dichiarazione, c.said);
    rules << chosen.regola;
    if (!c.riquadro.isEmpty()) {
      EXPECT_TRUE(chosen.riquadri.contains(c.riquadro)) << chosen.riquadri.join(u'|').toStdString();
    }
    if (!c.ascolto.isEmpty()) {
      EXPECT_TRUE(identity.ascolto.contains(c.ascolto)) << identity.ascolto.join(u'|').toStdString();
    }
    if (!c.didascalia.isEmpty()) {
      EXPECT_TRUE(chosen.didascalie.contains(c.didascalia)) << chosen.didascalie.join(u'|').toStdString();
    }
    for (const QString& r : chosen.riquadri) boxes << r;
    if (!c.ascolto.isEmpty()) heard << c.ascolto;
    if (!c.didascalia.isEmpty()) captions << c.didascalia;
    if (c.esito != E::Letta || chosen.gruppo < 0) continue;
    QStringList missing;
    const auto read = mPageReader::LeggiPaginaDettaglio(c.page, QStringLiteral("12-05-2026"), 63, &missing, nullptr,
                                                        &chosen.parte);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'|').toStdString();
    for (const auto& [key, value] : own.values) EXPECT_EQ(read.value(key), value) << key.toStdString();
  }
  for (const QString& rule : mPageReader::RegoleDellaScelta()) EXPECT_TRUE(rules.contains(rule)) << rule.toStdString();
  for (const QString& box : mPageReader::RegoleDeiRiquadri()) EXPECT_TRUE(boxes.contains(box)) << box.toStdString();
  for (const QString& rule : mPageReader::RegoleDellAscolto()) EXPECT_TRUE(heard.contains(rule)) << rule.toStdString();
  for (const QString& rule : mPageReader::RegoleDelleDidascalie())
    EXPECT_TRUE(captions.contains(rule)) << rule.toStdString();
}

// The words that mean something to the reader are read by one matcher,
// wherever they are looked for: in a statement and in the walk of a whole
// page alike, whatever their letter case, with any blanks (a non-breaking
// space, none, several) where a word has one, and never inside another word.
TEST(PageReader, EveryWordIsReadByOneMatcher) {
  using namespace mPageReader::pagina;
  for (const Senso senso : {Senso::AltraEstrazione, Senso::Ultima, Senso::AltroGioco, Senso::Gioco, Senso::Concorso,
                            Senso::Estrazione, Senso::Numero, Senso::Anno, Senso::Mese, Senso::Settimana}) {
    for (const QString& word : Parole(senso)) {
      for (const QString& written : {word, word.toUpper(), QString(word).replace(u' ', "&nbsp;"),
                                     QString(word).remove(u' '), QString(word).replace(u' ', "  ")}) {
        SCOPED_TRACE(written.toStdString());
        const QString text = "xx " + written + " yy";
        const Parola found = CercaParola(text, senso);
        const QVector<Parola> walked = TutteLeParole(Folded(text), {senso});
        ASSERT_TRUE(found.Trovata());
        ASSERT_EQ(walked.size(), 1);
        EXPECT_EQ(walked.first().inizio, found.inizio);
        EXPECT_EQ(walked.first().fine, found.fine);
        EXPECT_EQ(ParolaAlla(text, found.inizio, senso).fine, found.fine);
        EXPECT_EQ(found.fine - found.inizio, written.size());
        // Inside another word it is no word of the table.
        const QString glued = "xx" + written + "yy";
        EXPECT_FALSE(CercaParola(glued, senso).Trovata());
        EXPECT_TRUE(TutteLeParole(Folded(glued), {senso}).isEmpty());
      }
    }
  }
}

namespace {

QString OperatorJson(const QString& code, const QString& url, qint64 id = 7, const QString& extra = {}) {
  return QStringLiteral(
             "{\"TB01_TABAFTERSS_MAC\": 4, \"TB01_ID\": %1, \"TB01_DATAREG\": \"2024-01-10 09:00:00\", "
             "\"TB01_DATAMOD\": null, \"TB01_CODICE\": \"%2\", \"TB01_URL\": \"%3\", \"TB01_HTMLFOCUS_WIN\": 1, "
             "\"TB01_HTMLFOCUS_MAC\": 2, \"TB01_INITIALTABS_WIN\": \"3\", \"TB01_INITIALTABS_MAC\": 0, "
             "\"TB01_TABAFTERDOUBLENUN_WIN\": -1, \"TB01_TABAFTERDOUBLENUN_MAC\": 1, \"TB01_TABFORSS_WIN\": 0, "
             "\"TB01_TABFORSS_MAC\": 1, \"TB01_TABAFTERSS_WIN\": 2%4}")
      .arg(id)
      .arg(code, url, extra);
}

}  // namespace

TEST(ProgramData, RowsAreReadWholeOrNotAtAll) {
  QVector<TB01_GIOCAONLINE> rows;
  QString why;
  ASSERT_TRUE(mProgramData::LeggiDatiProgramma(
      u'[' + OperatorJson(QStringLiteral("UNO"), QStringLiteral("https://uno.example/gioca")) + u',' +
          OperatorJson(QStringLiteral("VERSIONE"), QStringLiteral(" 2.49 "), 0, QStringLiteral(", \"ALTRO\": true")) +
          u']',
      &rows, &why))
      << why.toStdString();
  ASSERT_EQ(rows.size(), 2);
  const TB01_GIOCAONLINE& r = rows.at(0);
  EXPECT_EQ(r.TB01_ID, 7);
  EXPECT_EQ(r.TB01_CODICE, QStringLiteral("UNO"));
  EXPECT_EQ(r.TB01_DATAREG, QDateTime(QDate(2024, 1, 10), QTime(9, 0)));
  EXPECT_FALSE(r.TB01_DATAMOD.has_value());
  EXPECT_TRUE(r.TB01_HTMLFOCUS_WIN);
  EXPECT_FALSE(r.TB01_HTMLFOCUS_MAC);           // 2 is not 1
  EXPECT_FALSE(r.TB01_TABAFTERDOUBLENUN_WIN);   // nor is -1
  EXPECT_EQ(r.TB01_INITIALTABS_WIN, 3);         // a digit text
  EXPECT_EQ(r.TB01_TABAFTERSS_MAC, 4);

  const struct {
    const char* name;
    QString json;
    const char* error;
  } bad[] = {
      {"not JSON", QStringLiteral("<html>Errore interno</html>"), "non è JSON valido"},
      {"an object", OperatorJson(QStringLiteral("UNO"), QStringLiteral("https://uno.example")),
       "non è un elenco di operatori"},
      {"a row that is a number", QStringLiteral("[1]"), "riga 1 non è un oggetto"},
      {"a key missing", u'[' + OperatorJson(QStringLiteral("UNO"), QStringLiteral("https://uno.example")) + u',' +
                            OperatorJson(QStringLiteral("DUE"), QStringLiteral("https://due.example"))
                                .replace(QStringLiteral("\"TB01_URL\""), QStringLiteral("\"URL\"")) +
                            u']',
       "riga 2: manca TB01_URL"},
      {"a flag that is text", QStringLiteral("[") + OperatorJson(QStringLiteral("UNO"), QStringLiteral("https://u.example"))
                                                        .replace(QStringLiteral("\"TB01_HTMLFOCUS_WIN\": 1"),
                                                                 QStringLiteral("\"TB01_HTMLFOCUS_WIN\": \"sì\"")) +
                                  u']',
       "TB01_HTMLFOCUS_WIN non è un numero intero"},
      {"a date that is not one", QStringLiteral("[") + OperatorJson(QStringLiteral("UNO"), QStringLiteral("https://u.example"))
                                                           .replace(QStringLiteral("\"2024-01-10 09:00:00\""),
                                                                    QStringLiteral("\"ieri\"")) +
                                     u']',
       "TB01_DATAREG non è una data"},
      {"a code holding a NUL", QStringLiteral("[") + OperatorJson(QStringLiteral("UNO\\u0000DUE"), QStringLiteral("https://u.example")) +
                                   u']',
       "riga 1: TB01_CODICE non valido"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    rows.clear();
    EXPECT_FALSE(mProgramData::LeggiDatiProgramma(c.json, &rows, &why));
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.error))) << why.toStdString();
    EXPECT_TRUE(rows.isEmpty());
  }

  const struct {
    const char* text;
    qint64 number;
  } versions[] = {{"2.49", 249}, {" 3.00 ", 300}, {"2.5", 25}, {"2.48", 248}, {"beta", 0}, {"1.2.3", 123}};
  for (const auto& v : versions)
    EXPECT_EQ(mProgramData::NumeroVersionePubblicata(QString::fromLatin1(v.text)), v.number) << v.text;
}

// Operators whose address is not https are not stored; the others are, under
// their codes, and the version rows are reported.
TEST_F(ArchiveTest, ProgramDataStoresOnlyHttpsOperators) {
  QVector<TB01_GIOCAONLINE> rows;
  QString why;
  const QString json = u'[' +
                       QStringList{OperatorJson(QStringLiteral("SICURO"), QStringLiteral("https://sicuro.example/gioca")),
                                   OperatorJson(QStringLiteral("CHIARO"), QStringLiteral("http://chiaro.example/gioca")),
                                   OperatorJson(QStringLiteral("SCRIPT"), QStringLiteral("javascript:alert(1)")),
                                   OperatorJson(QStringLiteral("FILE"), QStringLiteral("file:///etc/passwd")),
                                   OperatorJson(QStringLiteral("VERSIONE"), QStringLiteral("2.49"), 0)}
                           .join(u',') +
                       u']';
  ASSERT_TRUE(mProgramData::LeggiDatiProgramma(json, &rows, &why)) << why.toStdString();
  const auto done = mProgramData::SalvaDatiProgramma(rows, db);
  EXPECT_TRUE(done.ok);
  EXPECT_EQ(done.salvati, 2);
  EXPECT_EQ(done.scartati, QStringList({"CHIARO", "SCRIPT", "FILE"}));
  EXPECT_EQ(done.versioni, QStringList({"2.49"}));
  RecordSet stored = Select(QStringLiteral("select TB01_CODICE, TB01_URL from TB01_GIOCAONLINE order by TB01_ID"));
  ASSERT_EQ(stored.RecordCount(), 2);
  EXPECT_EQ(stored.Field(0, 0).StringValue(), QStringLiteral("VERSIONE"));
  EXPECT_EQ(stored.Field(1, 1).StringValue(), QStringLiteral("https://sicuro.example/gioca"));
}

// Every draw of the history, published by the local site (lire before
// 10 December 2000, euros after) and read back by the page reader, gives the
// values of the history file, in each way the site can write its pages (the
// draws take them in turn): as it is, with only the markers of the reading
// rules, with the long Italian date, with attributes; the prizes nobody won
// written as amounts, "-", "n.d." or "—".
TEST(ResultsSitePages, EveryDrawReadsBackAsTheHistory) {
  QString error;
  const auto draws = mHistory::ReadHistoryFile(testsupport::SourcePath("resources/superenalotto-history.csv"), &error);
  ASSERT_TRUE(draws) << error.toStdString();
  using F = ResultsSite::Faults;
  F plain, bare, wordy, attributes;
  bare.contractOnly = true;
  bare.unwonPrize = QStringLiteral("-");
  wordy.identity = F::Identity::Long;
  wordy.unwonPrize = QStringLiteral("n.d.");
  wordy.poolLabelInLire = true;
  attributes.identity = F::Identity::Attributes;
  attributes.unwonPrize = QStringLiteral("\u2014");
  const F* ways[] = {&plain, &bare, &wordy, &attributes};
  int lire = 0, turn = 0;
  for (const auto& h : *draws) {
    const QString data = h.detail.value(QStringLiteral("data"));
    const QString slug = data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
    const F& way = *ways[turn++ % 4];
    const QString page = QString::fromUtf8(ResultsSite::DetailPageOf(h.detail, way));
    QStringList missing;
    const auto read = mPageReader::LeggiPaginaDettaglio(page, slug, h.detail.value(QStringLiteral("concorso")).toLongLong(), &missing);
    ASSERT_TRUE(missing.isEmpty()) << data.toStdString() << ": " << missing.join(u' ').toStdString();
    const auto self = mPageReader::LeggiIdentitaPagina(page);
    QString why;
    const auto got = mDrawStoring::ReadDetail(read, mDrawStoring::Amounts::AsPublished, &why);
    ASSERT_TRUE(got) << data.toStdString() << ": " << why.toStdString();
    const auto want = mDrawStoring::ReadDetail(h.detail, mDrawStoring::Amounts::InEuro, &why);
    ASSERT_TRUE(want) << data.toStdString() << ": " << why.toStdString();
    lire += got->amountsConverted;
    SCOPED_TRACE(data.toStdString());
    EXPECT_EQ(got->anno, want->anno);
    EXPECT_EQ(got->concorso, want->concorso);
    EXPECT_EQ(got->data, want->data);
    // What the page says of itself: the title (number and day), the heading
    // (the day, but in the page of attributes) and the paragraph (number and
    // year) or the attributes; each statement agrees with the draw.
    QVector<mPageReader::Dichiarazione> said;
    if (self.titolo) said << *self.titolo;
    ASSERT_EQ(self.gruppi.size(), 1);
    said += self.gruppi.first().dichiarazioni;
    EXPECT_EQ(said.size(), &way == &bare ? 0 : &way == &attributes ? 2 : 3);
    for (const auto& d : said) {
      EXPECT_EQ(d.concorso.value_or(want->concorso), want->concorso) << d.testo.toStdString();
      EXPECT_EQ(d.anno.value_or(want->data.year()), want->data.year()) << d.testo.toStdString();
      EXPECT_EQ(d.anno2.value_or(want->data.year() % 100), want->data.year() % 100) << d.testo.toStdString();
      EXPECT_EQ(d.giorno.value_or(want->data), want->data) << d.testo.toStdString();
      EXPECT_GE(d.Parti(), 1);
    }
    EXPECT_EQ(mPageReader::ScegliNumeri(page, self, want->concorso, want->data).esito,
              mPageReader::SceltaNumeri::Esito::Letta);
    EXPECT_EQ(got->numbers, want->numbers);
    EXPECT_EQ(got->jolly, want->jolly);
    EXPECT_EQ(got->superstar, want->superstar);
    EXPECT_EQ(got->winners, want->winners);
    EXPECT_EQ(got->totalWinners, want->totalWinners);
    // Amounts reach the archive with two decimals.
    auto cents = [](double v) { return mDB::SqlDecimal(v, 2); };
    EXPECT_EQ(cents(got->montepremi), cents(want->montepremi));
    EXPECT_EQ(cents(got->jackpot), cents(want->jackpot));
    EXPECT_EQ(cents(got->totalWon), cents(want->totalWon));
    for (size_t c = 0; c < got->quotas.size(); ++c) EXPECT_EQ(cents(got->quotas[c]), cents(want->quotas[c])) << c;
  }
  EXPECT_GT(lire, 300);  // the draws in lire were read back from lire
}

// ---- One walk over the tags, at any depth, and a reading that can be stopped ----------------------

// What a browser does not show is decided by the walk that finds the
// elements: a "<script>" or a "<!--" inside an attribute's value, quoted, is
// part of its tag, hides nothing and leaves the markers after it to be read.
TEST(PageReader, ElementsAndHiddenMarkupAreFoundByOneWalk) {
  using namespace mPageReader::pagina;
  const struct {
    const char* name;
    QString page;
    Ranges hidden;  // as pairs of (start, end) of what is hidden
  } cases[] = {
      {"a script tag in an attribute", R"(<div title="<script>">x</div><p>y</p>)", {}},
      {"a script tag in a single-quoted attribute", R"(<div data-x='<style>'>x</div>)", {}},
      {"a comment opened in an attribute", R"(<a title="<!-- x">y</a> -->z)", {}},
      {"a doctype naming a script", R"(<!DOCTYPE html "<script>"><p>x</p>)", {}},
      {"a script", R"(<p>x</p><script>var a = "<div>";</script>y)", {{8, 41}}},
      {"a script written in capitals", R"(<SCRIPT>a</SCRIPT>b)", {{0, 18}}},
      {"a comment holding a script tag", R"(<!-- <script> -->x<style>p{}</style>)", {{0, 17}, {18, 36}}},
      {"a text area and a template", R"(<textarea><b>x</b></textarea><template><p>y</p></template>)", {{0, 58}}},
      {"a script never closed", R"(<p>x</p><script>var a;)", {{8, 22}}},
      // A raw-text element written as if it closed itself opens all the same,
      // as in a browser; in a drawing or a formula it closes itself.
      {"a script written self-closing", R"(<p>x</p><script/><p>y</p></script>z)", {{8, 34}}},
      {"a title, a text area and a template written self-closing",
       R"(<title/>a</title><textarea />b</textarea><template/>c</template>d)", {{0, 64}}},
      {"a style written self-closing, never closed", R"(<style/><p>x</p>)", {{0, 16}}},
      {"a script written self-closing in a drawing", R"(<svg><script/></svg><p>x</p>)", {}},
      {"a style written self-closing in a formula", R"(<math><style/><p>x</p></math>)", {}},
      {"a script written self-closing after a drawing", R"(<svg></svg><script/>x</script>)", {{11, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ranges scanned;
    ScanElements(c.page, &scanned);
    EXPECT_EQ(HiddenRanges(c.page), c.hidden);
    EXPECT_EQ(scanned, c.hidden);
  }
  // A page read whole (without the choice's part) and through the choice
  // reads the markers that stand after such an attribute.
  const DrawOnPage own = DrawOf(1);
  const QString page = PageOf("", R"(<div class="x" title="<script>"></div>)", own.numbers + own.summary + own.prizes);
  QStringList missing;
  const auto whole = mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, &missing);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'|').toStdString();
  const auto identity = mPageReader::LeggiIdentitaPagina(page);
  const auto chosen = mPageReader::ScegliNumeri(page, identity, 63, QDate(2026, 5, 12));
  ASSERT_EQ(chosen.esito, mPageReader::SceltaNumeri::Esito::Letta);
  const auto read =
      mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, &missing, nullptr, &chosen.parte);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'|').toStdString();
  for (const auto& [key, value] : own.values) {
    EXPECT_EQ(whole.value(key), value) << key.toStdString();
    EXPECT_EQ(read.value(key), value) << key.toStdString();
  }
}

// A closing tag closes the nearest open element of its name and whatever is
// open inside it, however many elements are open, and one that closes none
// is let go; what holds what is then known at any depth as walking out
// element by element finds it.
TEST(PageReader, ElementsHoldWhatTheirTagsSay) {
  using namespace mPageReader::pagina;
  {
    const QString page = R"(<div><span><b>x</span>y</i><div>z</div></div><p>w)";
    const QVector<Element> e = ScanElements(page);
    ASSERT_EQ(e.size(), 5);
    EXPECT_EQ(e.at(2).name, "b");
    EXPECT_EQ(e.at(2).end, page.indexOf("</span>"));  // closed with its span
    EXPECT_EQ(e.at(1).end, page.indexOf("</span>"));
    EXPECT_EQ(e.at(3).parent, 0);                      // "</i>" closed nothing
    EXPECT_EQ(e.at(3).end, page.indexOf("</div>"));
    EXPECT_EQ(e.at(0).end, page.lastIndexOf("</div>"));
    EXPECT_EQ(e.at(4).end, -1);
  }
  {
    // A heading left open is closed by the next one (the one right before it
    // only), as a browser closes it.
    const QString page = R"(<h3>Concorso n. 1 <h3>Concorso n. 2 <h2><b>x<h4>y</h4></b></h2>)";
    const QVector<Element> e = ScanElements(page);
    ASSERT_EQ(e.size(), 5);
    EXPECT_EQ(e.at(0).end, page.indexOf("<h3>", 1));
    EXPECT_EQ(e.at(1).end, page.indexOf("<h2>"));
    EXPECT_EQ(e.at(1).parent, -1);
    EXPECT_EQ(e.at(4).parent, 3);  // inside the <b>: the <h2> is not the one right before it
  }
  // 1,000 elements left open, closing tags of other names, then elements
  // that close some of them.
  QString page = QStringLiteral("<div>").repeated(1000) + QStringLiteral("</span></li></td></p></b>").repeated(200) +
                 "<section><p>a<p>b</section><ul><li>c<li>d</ul>" + QStringLiteral("</div>").repeated(10) + "<i>e</i>";
  // A tree of every shape: elements opened and closed at random, some left
  // open, some closed by an element of another name further out.
  quint32 seed = 7;
  auto next = [&seed](quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const char* names[] = {"div", "span", "section", "p", "li", "td", "tr", "table", "b"};
  QStringList open;
  for (int i = 0; i < 4000; ++i) {
    const quint32 r = next(10);
    if (r < 5 || open.isEmpty()) {
      open << QString::fromLatin1(names[next(9)]);
      page += "<" + open.last() + ">t";
    } else if (r < 9) {
      page += "</" + open.takeLast() + ">u";
    } else {
      const int k = int(next(quint32(open.size())));
      page += "</" + open.at(k) + ">v";
      open = open.mid(0, k);
    }
  }
  const QVector<Element> e = ScanElements(page);
  ASSERT_GT(e.size(), 3000);
  EXPECT_EQ(e.at(999).end, page.indexOf("</div>"));
  EXPECT_EQ(e.at(990).end, page.indexOf("</div>") + 9 * 6);
  // Walking out element by element, as a browser's tree is walked.
  auto depth = [&](int x) {
    int d = 0;
    for (int p = x; p >= 0; p = e.at(p).parent) ++d;
    return d;
  };
  auto within = [&](int x, int ancestor) {
    for (int p = x; p >= 0; p = e.at(p).parent)
      if (p == ancestor) return true;
    return false;
  };
  auto around = [&](int a, int b) {
    for (int p = a; p >= 0; p = e.at(p).parent)
      if (within(b, p)) return p;
    return -1;
  };
  auto innermost = [&](qsizetype at) {
    int x = -1;
    for (int k = 0; k < e.size() && e.at(k).begin <= at; ++k) x = k;
    for (; x >= 0; x = e.at(x).parent)
      if (at < (e.at(x).end < 0 ? page.size() : e.at(x).end)) return x;
    return -1;
  };
  for (int k = 0; k < 300; ++k) {
    const int a = 900 + int(next(quint32(e.size() - 900)));
    const int b = 900 + int(next(quint32(e.size() - 900)));
    const qsizetype at = e.at(900).begin + qsizetype(next(quint32(page.size() - e.at(900).begin)));
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(at).toStdString());
    EXPECT_EQ(Depth(e, a), depth(a));
    EXPECT_EQ(Within(e, a, b), within(a, b));
    EXPECT_EQ(Within(e, b, a), within(b, a));
    EXPECT_EQ(Around(e, a, b), around(a, b));
    EXPECT_EQ(Innermost(e, page.size(), at), innermost(at));
    const int d = 1 + int(next(quint32(depth(a))));
    int up = a;
    while (depth(up) > d) up = e.at(up).parent;
    EXPECT_EQ(AtDepth(e, a, d), up);
  }
  // The texts of the elements, cut from the page made once, are those cut
  // element by element: with the text's own "<" and ">", quoted ">" in
  // attributes, references, elements left open, a page cut in a tag.
  const QString texts[] = {
      page,
      R"(<h1 title="a>b">Concorso&nbsp;n. 63 <b>del</b> 12 > 11 < 13</h1><h2> x <i>y</h2>&euro; 5<p)",
      QStringLiteral("<h3>Concorso n. 1 ").repeated(200) + "<h3",
  };
  for (const QString& t : texts) {
    const QVector<Element> elements = ScanElements(t);
    ElementTexts cut(t);
    // (Past the first thousand, from the page made once.)
    for (int round = 0; round < 2; ++round)
      for (const Element& x : elements) EXPECT_EQ(cut.Of(x), ElementText(t, x)) << x.begin;
    for (int k = 0; k < 1000; ++k) cut.Of(elements.first());
    for (const Element& x : elements) EXPECT_EQ(cut.Of(x), ElementText(t, x)) << x.begin;
  }
}

// The markers are found where a search of the text without regard to case
// finds them, whatever characters stand around them.
TEST(PageReader, MarkersAreFoundWhereASearchWithoutCaseFindsThem) {
  using mPageReader::pagina::IndexOfNoCase;
  const QString texts[] = {
      "<div class=\"Total-Winners\"><span class=\"ELEM2\">12</span></div>",
      "elem elem2 ELEM2 eLeM2",
      QStringLiteral("\u212Aelvin \u017Funti PUNTI p\u00FAnti punti\U0001F600punti \u0130"),
      QStringLiteral("Montepremi\u00A0totale MONTEPREMI totale, montepremi \u00E8"),
      "<td>x</TD><TD>y</td>",
      "",
  };
  const char* markers[] = {"total-winners", "elem2", "punti", "montepremi", "<td>", "</td>", ">", "<", "kelvin",
                           "class=\"ball\"", "sunti", "e"};
  for (const QString& text : texts)
    for (const char* m : markers)
      for (qsizetype from = 0; from <= text.size(); from += 3) {
        const QString marker = QString::fromLatin1(m);
        EXPECT_EQ(IndexOfNoCase(text, marker, from), QStringView(text).indexOf(marker, from, Qt::CaseInsensitive))
            << text.toStdString() << " / " << m << " from " << from;
        EXPECT_EQ(IndexOfNoCase(text, marker.toUpper(), from),
                  QStringView(text).indexOf(marker.toUpper(), from, Qt::CaseInsensitive))
            << text.toStdString() << " / " << m << " from " << from;
      }
}

// A page reads the same however deep its content stands: wrapped in
// thousands of elements left open, after closing tags that close none of
// them, every page shape gives the same statements, the same choice and the
// same values.
TEST(PageReader, ThePageReadsTheSameAtAnyDepth) {
  QString error;
  ResultsSite site;
  ASSERT_TRUE(site.LoadHistory(testsupport::SourcePath("resources/superenalotto-history.csv"), &error))
      << error.toStdString();
  const auto draws = mHistory::ReadHistoryFile(testsupport::SourcePath("resources/superenalotto-history.csv"), &error);
  ASSERT_TRUE(draws);
  const auto& draw = draws->at(draws->size() - 2).detail;
  const QString data = draw.value(QStringLiteral("data"));
  const QString slug = data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
  const qint64 concorso = draw.value(QStringLiteral("concorso")).toLongLong();
  const QDate day = QDate::fromString(data, Qt::ISODate);
  using F = ResultsSite::Faults;
  QVector<F> shapes(10);
  shapes[1].latestPrizes = shapes[1].latestSummary = true;
  shapes[1].otherArticle = F::OtherArticle::Before;
  shapes[1].promo = F::Promo::Div;
  shapes[1].ticker = F::Ticker::WithHeading;
  shapes[1].newestBox = F::NewestBox::CellsBefore;
  shapes[2].identity = F::Identity::Attributes;
  shapes[2].layout = F::Layout::Section;
  shapes[2].nextBanner = shapes[2].yearSelector = shapes[2].siteHeader = true;
  shapes[3].contractOnly = true;
  shapes[3].latestAlongside = true;
  shapes[4].layout = F::Layout::MainWithBox;
  shapes[4].previousSection = F::PreviousSection::BeforeSummary;
  shapes[4].nextJackpot = true;
  shapes[5].otherNumbers = F::OtherNumbers::NextDay;
  shapes[5].nextSummary = F::NextBox::Captioned;
  shapes[5].headingInHeader = true;
  shapes[6].wrongPageFor = int(concorso);
  shapes[7].ticker = F::Ticker::Bare;
  shapes[7].promo = F::Promo::Aside;
  shapes[7].promoConcorso = true;
  shapes[8].nextSummary = F::NextBox::Bare;
  shapes[9].portalHeading = shapes[9].previousLink = true;
  shapes[9].newestBox = F::NewestBox::RowsAfter;
  shapes[9].title = F::Title::Other;
  QStringList pages;
  for (const F& f : shapes) {
    site.faults = f;
    pages << QString::fromUtf8(site.DetailPage(slug));
  }
  // Shapes of what the numbers hear, by hand.
  const DrawOnPage own = DrawOf(1), other = DrawOf(40);
  const QString whole = own.numbers + own.summary + own.prizes;
  const QString otherWhole = other.numbers + other.summary + other.prizes;
  const QString h63 =
      QStringLiteral("<h1>Estrazione SuperEnalotto del 12/05/2026</h1>\n<p class=\"concorso\">Concorso n. 63/26</p>\n");
  const QString h62 = QStringLiteral("<h1>Estrazione SuperEnalotto del 09/05/2026</h1>\n");
  pages << PageOf("", "<h1>Risultati del 09/10/2026</h1>", "<article>" + h63 + whole + "</article>")
        << PageOf("", "<table><tr><td class=\"concorso\">162/26</td></tr></table>", whole)
        << PageOf("", "", "<div>" + h62 + otherWhole + "</div>" + h63 + whole)
        << PageOf("", "", "<div><h3>Quote del concorso n. 162</h3>" + other.prizes + "</div>" + h63 + whole)
        << PageOf("", "",
                  "<article data-concorso=\"63\">" + h63 + "<div data-concorso=\"63\" data-anno=\"2026\">" + whole +
                      "</div></article>")
        << PageOf("", "",
                  "<div><h2>Concorso n. 63</h2><ul><li><h3>Concorso n. 64</h3></li></ul><section><h3>n. 162 del "
                  "2026</h3><div>" + whole + "</div></section></div>");
  const QString depth =
      QStringLiteral("<div>").repeated(3000) + QStringLiteral("</span></td></li></b></p>").repeated(100);
  for (int i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const QString& page = pages.at(i);
    const QString deep = QString(page).insert(page.indexOf("<body>") + 6, depth);
    const qint64 number = i < shapes.size() ? concorso : 63;
    const QDate when = i < shapes.size() ? day : QDate(2026, 5, 12);
    const QString itsSlug = i < shapes.size() ? slug : QStringLiteral("12-05-2026");
    struct Reading {
      QStringList said, ascolto, didascalie, riquadri, missing;
      QString regola, dichiarazione;
      mPageReader::SceltaNumeri::Esito esito;
      mDrawStoring::DetailDictionary values;
    };
    auto readingOf = [&](const QString& p) {
      Reading r;
      const auto identity = mPageReader::LeggiIdentitaPagina(p);
      for (const auto& g : identity.gruppi)
        for (const auto& d : g.dichiarazioni) r.said << QString::number(int(d.fonte)) + u':' + d.testo;
      r.said << QStringLiteral("|%1 groups").arg(identity.gruppi.size());
      r.ascolto = identity.ascolto;
      const auto chosen = mPageReader::ScegliNumeri(p, identity, number, when);
      r.didascalie = chosen.didascalie;
      r.riquadri = chosen.riquadri;
      r.regola = chosen.regola;
      r.dichiarazione = chosen.dichiarazione;
      r.esito = chosen.esito;
      r.values = mPageReader::LeggiPaginaDettaglio(p, itsSlug, number, &r.missing, nullptr, &chosen.parte);
      return r;
    };
    const Reading shallow = readingOf(page), wrapped = readingOf(deep);
    EXPECT_EQ(wrapped.said, shallow.said);
    EXPECT_EQ(wrapped.ascolto, shallow.ascolto);
    EXPECT_EQ(wrapped.didascalie, shallow.didascalie);
    EXPECT_EQ(wrapped.riquadri, shallow.riquadri);
    EXPECT_EQ(wrapped.regola, shallow.regola);
    EXPECT_EQ(wrapped.dichiarazione, shallow.dichiarazione);
    EXPECT_EQ(wrapped.esito, shallow.esito);
    EXPECT_EQ(wrapped.missing, shallow.missing);
    EXPECT_EQ(wrapped.values, shallow.values);
  }
}

// What the numbers hear, walking out from them level by level: the first
// level where someone speaks, each speaker at the level of the nearest
// element around both it and the numbers (a speaker around the numbers at
// the level around it), and the same however deep the page is.
TEST(PageReader, TheNumbersHearTheNearestLevelThatSpeaks) {
  const DrawOnPage own = DrawOf(1);
  const QString rest = own.summary + own.prizes;
  const struct {
    const char* name;
    QString page;
    QVector<qint64> heard;  // the draw numbers the statements heard name, in order
    const char* rule;       // a rule of hearing the page sets off
  } cases[] = {
      {"the article's heading and paragraph, a site heading further out",
       PageOf("", "<h1>Concorso n. 70</h1>", "<article><h1>Concorso n. 63</h1><p class=\"concorso\">63/26</p>" +
                                                   own.numbers + rest + "</article>"),
       {63, 63}, "il livello più vicino che parla"},
      {"a \"concorso\" element around the numbers, beside the article's heading",
       PageOf("", "", "<article><h2>Concorso n. 63</h2><div class=\"concorso\">62/26 " + own.numbers + "</div>" + rest +
                          "</article>"),
       {63, 62}, nullptr},
      {"a heading in a list of its own before the numbers",
       PageOf("", "", "<div><ul><li><h3>Concorso n. 64</h3></li></ul>" + own.numbers + rest + "</div>"), {},
       "chi parla in un riquadro suo"},
      {"the attributes of the numbers' block before the article's",
       PageOf("", "", "<article data-concorso=\"61\">" + DrawOf(1, "<div data-concorso=\"63\">").numbers + rest +
                          "</article>"),
       {63}, "i dati dell'elemento più vicino"},
  };
  for (const auto& c : cases) {
    for (const int depth : {0, 2000}) {
      SCOPED_TRACE(QStringLiteral("%1, %2 deep").arg(QString::fromUtf8(c.name)).arg(depth).toStdString());
      const QString page =
          QString(c.page).insert(c.page.indexOf("<body>") + 6, QStringLiteral("<div>").repeated(depth));
      const auto identity = mPageReader::LeggiIdentitaPagina(page);
      ASSERT_EQ(identity.gruppi.size(), 1);
      QVector<qint64> heard;
      for (const auto& d : identity.gruppi.first().dichiarazioni) heard << d.concorso.value_or(-1);
      EXPECT_EQ(heard, c.heard);
      if (c.rule) {
        EXPECT_TRUE(identity.ascolto.contains(QString::fromUtf8(c.rule))) << identity.ascolto.join(u'|').toStdString();
      }
    }
  }
}

namespace {

// A page of 4 MB that costs the reader most: headings naming draws, deep in
// elements left open, before the draw's own.
QString SlowPage() {
  const DrawOnPage own = DrawOf(1);
  QString before = QStringLiteral("<div>").repeated(10000);
  for (int i = 0; before.size() < 4'000'000; ++i)
    before += QStringLiteral("<h3>Concorso n. %1 del 12/05/2026</h3>\n").arg(i % 200);
  return PageOf("", before + QStringLiteral("</div>").repeated(10000), own.numbers + own.summary + own.prizes);
}

// Pages of 4 MB made to hold the reader, each in a step of its own: a title
// of "&" that end no character reference (its decoding); the same run as
// the draw's total winners (its cleaning); start tags each writing
// "data-concorso=" and 20,000 blanks around the draw (its attributes);
// groups of numbers under many levels, each level with a heading in a table
// of its own (what each group hears); rows "5 punti" with nothing after them
// and runs of "<" that start no tag (the markers, the cuts of a page read
// whole); a page without a prize row and with runs of a "5" and thousands of
// U+180E (the look for its row in another form).
QVector<std::pair<const char*, QString>> HostilePages() {
  constexpr qsizetype kSize = 4'000'000;
  const DrawOnPage own = DrawOf(1);
  const QString whole = own.numbers + own.summary + own.prizes;
  QVector<std::pair<const char*, QString>> pages;
  pages.push_back({"a title of \"&\"", PageOf(QString(kSize, u'&'), "", whole)});
  QString summary = own.summary;
  summary.insert(summary.indexOf("<span class=\"elem2\">") + 20, QString(kSize, u'&'));
  pages.push_back({"a run of \"&\" as the total winners", PageOf("", "", own.numbers + summary + own.prizes)});
  const QString blanks = QStringLiteral("<div data-concorso=") + QString(20'000, u' ') + u'>';
  pages.push_back({"\"data-concorso=\" and 20,000 blanks in every tag", PageOf("", blanks.repeated(200), whole)});
  QString levels;
  for (int i = 0; levels.size() < kSize; ++i)
    levels += QStringLiteral("<div><table><tr><td><h3>Concorso n. %1 del 2025</h3></td></tr></table>").arg(i % 160 + 1) +
              Numbers(1 + i % 80);
  pages.push_back({"groups under many levels, each headed in a table of its own", PageOf("", levels, whole)});
  pages.push_back({"rows \"5 punti\" and runs of \"<\"",
                   PageOf("", QStringLiteral("<p>5 punti</p>") + QString(1000, u'<').repeated(kSize / 1000), "")});
  // No row "5 punti + Jolly", and runs of a "5" and of 60,000 U+180E, a blank the
  // text a browser shows keeps and a pattern's "\s" takes (the look for
  // the row in another form).
  QString prizes = own.prizes;
  prizes.remove(QRegularExpression(QStringLiteral("<tr><th>5 punti \\+ Jolly</th>.*</tr>\n")));
  pages.push_back({"no row \"5 punti + Jolly\", runs of \"5\" and of U+180E",
                   PageOf("", "", own.numbers + own.summary + prizes + QStringLiteral("<p>") +
                                      (u'5' + QString(60'000, u'\u180E')).repeated(kSize / 60'001) + QStringLiteral("</p>"))});
  return pages;
}

}  // namespace

// A reading can be stopped from another thread: once the flag of the
// FermoLettura living on the reading's thread is set, the reader's walks end
// at once, and what they give says nothing of the page (no numbers, every
// value missing). FermoLettura nest: the one made last holds while it lives.
TEST(PageReader, AReadingEndsSoonAfterItIsStopped) {
  std::atomic<bool> stop{true}, go{false};
  EXPECT_FALSE(mPageReader::LetturaFermata());
  {
    mPageReader::FermoLettura outer(stop);
    EXPECT_TRUE(mPageReader::LetturaFermata());
    {
      mPageReader::FermoLettura inner(go);
      EXPECT_FALSE(mPageReader::LetturaFermata());
    }
    EXPECT_TRUE(mPageReader::LetturaFermata());
  }
  EXPECT_FALSE(mPageReader::LetturaFermata());

  const QString page = SlowPage();
  {
    // Stopped before it starts: nothing is read.
    mPageReader::FermoLettura fermo(stop);
    const auto identity = mPageReader::LeggiIdentitaPagina(page);
    EXPECT_TRUE(identity.gruppi.isEmpty());
    EXPECT_EQ(identity.struttura, nullptr);
    const auto chosen = mPageReader::ScegliNumeri(page, identity, 63, QDate(2026, 5, 12));
    QStringList missing;
    mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, &missing, nullptr, &chosen.parte);
    EXPECT_GE(missing.size(), 10) << missing.join(u'|').toStdString();
  }
  // Stopped from another thread while it reads: it ends, however far it had
  // gone, and what it gives says nothing of the page. (How soon is
  // bench_page_reader's to tell: within half a second.)
  std::atomic<bool> fermo{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fermo = true;
  });
  {
    mPageReader::FermoLettura f(fermo);
    const auto identity = mPageReader::LeggiIdentitaPagina(page);
    const auto chosen = mPageReader::ScegliNumeri(page, identity, 63, QDate(2026, 5, 12));
    QStringList missing;
    mPageReader::LeggiPaginaDettaglio(page, QStringLiteral("12-05-2026"), 63, &missing, nullptr, &chosen.parte);
    // (A reading that ended before the flag was set had nothing to stop.)
    if (mPageReader::LetturaFermata()) EXPECT_GE(missing.size(), 10) << missing.join(u'|').toStdString();
  }
  stopper.join();

  // The same on the pages made to hold the reader, wherever the stop finds
  // it: inside a decoding, a cleaning, a scan of attributes or a walk.
  // `read` under a stop set `after` ms in: whether it was stopped.
  auto stopping = [](int after, const std::function<void()>& read) {
    std::atomic<bool> flag{false};
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(after));
      flag = true;
    });
    bool stopped = false;
    {
      mPageReader::FermoLettura f(flag);
      read();
      stopped = mPageReader::LetturaFermata();
    }
    setter.join();
    return stopped;
  };
  for (const auto& [name, hostile] : HostilePages()) {
    SCOPED_TRACE(name);
    bool caught = false;
    for (const int after : {20, 120}) {
      const bool stopped = stopping(after, [&hostile = hostile] {
        const auto identity = mPageReader::LeggiIdentitaPagina(hostile);
        const auto chosen = mPageReader::ScegliNumeri(hostile, identity, 63, QDate(2026, 5, 12));
        QStringList missing, keys;
        mPageReader::LeggiPaginaDettaglio(hostile, QStringLiteral("12-05-2026"), 63, &missing, &keys, &chosen.parte);
        if (!missing.isEmpty()) mPageReader::ChiaviIlleggibili(hostile, keys, &identity);
      });
      // (A reading that ended before the flag was set has nothing to stop.)
      caught = caught || stopped;
    }
    EXPECT_TRUE(caught);
    // The last step alone, the look for what the page lacks in another form,
    // stopped wherever it stands.
    const auto identity = mPageReader::LeggiIdentitaPagina(hostile);
    const auto chosen = mPageReader::ScegliNumeri(hostile, identity, 63, QDate(2026, 5, 12));
    QStringList missing, keys;
    mPageReader::LeggiPaginaDettaglio(hostile, QStringLiteral("12-05-2026"), 63, &missing, &keys, &chosen.parte);
    if (keys.isEmpty()) continue;
    // (It ends, stopped or not.)
    for (const int after : {20, 150, 400})
      stopping(after, [&hostile = hostile, &keys, &identity] { mPageReader::ChiaviIlleggibili(hostile, keys, &identity); });
  }
}

// The reading rules look for the words "Montepremi totale", wherever they
// stand in the prize pool's label: a site that labels a draw's pool in lire
// "Montepremi totale (lire)", "Il montepremi totale" or with the words in
// bold and the currency after them, is read as the download reads it (the
// draw's own part, the value in the label's row), and the pool is the draw's.
TEST(PageReader, ThePoolIsReadWhereverItsWordsStandInItsLabel) {
  QString error;
  const auto draws = mHistory::ReadHistoryFile(testsupport::SourcePath("resources/superenalotto-history.csv"), &error);
  ASSERT_TRUE(draws) << error.toStdString();
  // A draw of 2000, in lire.
  const auto it = std::find_if(draws->cbegin(), draws->cend(), [](const mHistory::Draw& d) {
    return d.detail.value(QStringLiteral("data")) == QLatin1String("2000-06-10");
  });
  ASSERT_NE(it, draws->cend());
  const mDrawStoring::DetailDictionary& draw = it->detail;
  ResultsSite::Faults lire;
  lire.poolLabelInLire = true;
  const QString page = QString::fromUtf8(ResultsSite::DetailPageOf(draw, lire));
  ASSERT_TRUE(page.contains(QStringLiteral("<td>Montepremi totale (lire)</td>")));
  const struct {
    const char* label;
  } labels[] = {{"Montepremi totale (lire)"}, {"Il montepremi totale"}, {"<b>Montepremi totale</b> (lire)"},
                {"Montepremi totale <small>in lire</small>:"}, {"Montepremi totale"}};
  const QString slug = QStringLiteral("10-06-2000");
  const qint64 concorso = draw.value(QStringLiteral("concorso")).toLongLong();
  QString why;
  const auto want = mDrawStoring::ReadDetail(draw, mDrawStoring::Amounts::InEuro, &why);
  ASSERT_TRUE(want) << why.toStdString();
  for (const auto& l : labels) {
    SCOPED_TRACE(l.label);
    QString labelled = page;
    labelled.replace(QStringLiteral("<td>Montepremi totale (lire)</td>"),
                     QStringLiteral("<td>%1</td>").arg(QString::fromUtf8(l.label)));
    const auto identity = mPageReader::LeggiIdentitaPagina(labelled);
    const auto chosen = mPageReader::ScegliNumeri(labelled, identity, concorso, QDate(2000, 6, 10));
    EXPECT_EQ(chosen.esito, mPageReader::SceltaNumeri::Esito::Letta);
    QStringList missing, missingKeys;
    const auto read = mPageReader::LeggiPaginaDettaglio(labelled, slug, concorso, &missing, &missingKeys, &chosen.parte);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
    const auto got = mDrawStoring::ReadDetail(read, mDrawStoring::Amounts::AsPublished, &why);
    EXPECT_TRUE(got) << why.toStdString();
    if (got) EXPECT_EQ(mDB::SqlDecimal(got->montepremi, 2), mDB::SqlDecimal(want->montepremi, 2));
  }
}
