// The local results site and product site.
#include "ResultsSite.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include <sys/socket.h>

#include "App.h"
#include "HistoryFile.h"

namespace {

QString Get(const mDrawStoring::DetailDictionary& d, const QString& key) { return d.value(key); }
QString Get(const mDrawStoring::DetailDictionary& d, const char* key) { return d.value(QString::fromLatin1(key)); }

// Gives 9 October 2026 as "09-10-2026". The same form is the key of bySlug_, the end of the links
// the pages write and what OverTheLimit's pattern expects, so the three must change together.
QString Slug(const QDate& d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// Title and body go in as markup, without escaping, which is why callers can write entities such
// as &euro; in them. The result is UTF-8; Encoded may change its bytes later.
QByteArray Html(const QString& title, const QString& body) {
  return (QStringLiteral("<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n<title>") + title +
          QStringLiteral("</title>\n</head>\n<body>\n") + body + QStringLiteral("</body>\n</html>\n"))
      .toUtf8();
}

// Clients go by the number, so a status with no case here, such as the 400 of OnReadable, goes out
// with the plain word "Status".
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 429: return "Too Many Requests";
    case 502: return "Bad Gateway";
    case 504: return "Gateway Timeout";
    case 403: return "Forbidden";
    default: return "Status";
  }
}

}  // namespace

// Nothing is served until Listen. From then on a request passes from OnConnection to OnReadable,
// which logs it, then to OverTheLimit, which may refuse it, then to Answer, which chooses the page
// and one of the Send methods. The public faults alter the steps on the way. The clock started
// here gives the times that the request limits compare.
ResultsSite::ResultsSite(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &ResultsSite::OnConnection);
  clock_.start();
}

ResultsSite::~ResultsSite() = default;

// The file is read whole before the present draws are dropped, so an unreadable file leaves them
// in place. Every date must be a valid ISO one, because the slugs and the years come from it. The
// file's order is kept, and the rest of the class takes the last draw as the newest, so the file
// has to run from oldest to newest.
bool ResultsSite::LoadHistory(const QString& csvPath, QString* error) {
  const auto draws = mHistory::ReadHistoryFile(csvPath, error);
  if (!draws) return false;
  draws_.clear();
  for (const auto& d : *draws) {
    if (!QDate::fromString(Get(d.detail, "data"), Qt::ISODate).isValid()) {
      if (error) *error = QStringLiteral("Riga %1 del file dello storico: data non valida.").arg(d.line);
      return false;
    }
    draws_.push_back(d.detail);
  }
  Index();
  return true;
}

void ResultsSite::LimitDraws(int count) {
  // Cuts from the end, so the newest draws go: with ten draws and a count of 7, positions 0 to 6
  // remain. A negative count, or one not below the present size, changes nothing.
  if (count >= 0 && count < draws_.size()) draws_.resize(count);
  Index();
}

// Both indexes hold positions in draws_, not copies, so they must be rebuilt after any change to
// the list; a stale position could point past its end. The positions of a year stay in draw order,
// which YearPage relies on when it walks them backwards.
void ResultsSite::Index() {
  bySlug_.clear();
  byYear_.clear();
  for (int i = 0; i < draws_.size(); ++i) {
    const QDate date = QDate::fromString(Get(draws_.at(i), "data"), Qt::ISODate);
    bySlug_.insert(Slug(date), i);
    byYear_[date.year()].push_back(i);
  }
}

// Accepts connections from this machine alone. Port 0 lets the system pick a free port, which Port
// and BaseUrl then report, so ask for them after this call.
bool ResultsSite::Listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 ResultsSite::Port() const { return server_->serverPort(); }

QString ResultsSite::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

// Puts a fixed answer in place of the page built for the path. Answer looks at the redirect and
// the error switches first, so those still win over it.
void ResultsSite::SetReply(const QString& path, const Reply& reply) { replies_.insert(path, reply); }

// Also restarts the counts behind "wrong once" and "fail the first times", so those switches begin
// afresh. The faults themselves, the log of requests and the state of the limits are not touched.
void ResultsSite::ClearReplies() {
  replies_.clear();
  servedWrongOnce_.clear();
  askedWrongOnce_.clear();
  askedError_ = 0;
}

QString ResultsSite::Italian(double value, int decimals) {
  const QString plain = QString::number(std::abs(value), 'f', decimals);
  const qsizetype point = plain.indexOf(u'.');
  QString whole = point < 0 ? plain : plain.left(point);
  for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u'.');
  QString out = (value < 0 ? QStringLiteral("-") : QString()) + whole;
  if (point >= 0) out += u',' + plain.mid(point + 1);
  return out;
}

// Builds a page with no other draws to mention: the parts that need a previous or next draw are
// left out, and those about the newest draw use d itself.
QByteArray ResultsSite::DetailPageOf(const mDrawStoring::DetailDictionary& d, const Faults& page) {
  return Page(d, page, Mentions());
}

namespace {

QDate DateOf(const mDrawStoring::DetailDictionary& d) { return QDate::fromString(Get(d, "data"), Qt::ISODate); }

// "162/26"
QString DrawKey(const mDrawStoring::DetailDictionary& d) {
  return Get(d, "concorso").trimmed() + u'/' + Get(d, "anno").trimmed().right(2);
}

QString Day(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

QString LongDay(const QDate& date) {
  // The locale is named outright, so the words do not follow the machine's settings: 9 October
  // 2026 is "venerdì 9 ottobre 2026" everywhere.
  return QLocale(QLocale::Italian, QLocale::Italy).toString(date, QStringLiteral("dddd d MMMM yyyy"));
}

// A table of draws as boxes of other draws write them: number, day, link.
QString DrawTable(const char* cls, const QVector<mDrawStoring::DetailDictionary>& draws, bool rows) {
  QString t = QStringLiteral("<table class=\"%1\">\n").arg(QString::fromLatin1(cls));
  for (const auto& d : draws) {
    const QDate date = DateOf(d);
    // With rows the draw's number stands in attributes of the <tr> alone and both cells show the
    // day. Otherwise the first cell shows the number as text, with the same class "concorso" that
    // the draw's own paragraph has in Content.
    if (rows)
      t += QStringLiteral("<tr data-concorso=\"%1\" data-anno=\"%2\"><td>%3</td><td><a href=\"/estrazioni/%4\">%3</a></td>"
                          "</tr>\n")
               .arg(Get(d, "concorso").trimmed(), Get(d, "anno").trimmed(), Day(date), Slug(date));
    else
      t += QStringLiteral("<tr><td class=\"concorso\">%1</td><td><a href=\"/estrazioni/%2\">%3</a></td></tr>\n")
               .arg(DrawKey(d), Slug(date), Day(date));
  }
  return t + QStringLiteral("</table>\n");
}

}  // namespace

// Writes the opening markup it is given, then eight cells: six numbers, the jolly and the
// superstar. It closes one <div>, so `open` must leave exactly one open, whatever else it holds,
// such as a caption paragraph.
QString ResultsSite::Numbers(const mDrawStoring::DetailDictionary& d, const Faults& page, const QString& open) {
  QString superstar = Get(d, "num_ss").trimmed();
  // A stored 0 stands for no number, so it is shown as the page switch says, or as an empty cell,
  // and not as a ball numbered 0.
  if (superstar == QLatin1String("0")) superstar = page.noSuperStar.value_or(QString());  // before the SuperStar existed
  // A page published before its SuperStar: the cell there, empty (or "0").
  const bool withoutSuperStar = page.emptySuperStarFor > 0 &&
                                Get(d, "concorso").trimmed().toInt() == page.emptySuperStarFor &&
                                (page.emptySuperStarYear == 0 || Get(d, "anno").trimmed().toInt() == page.emptySuperStarYear);
  // Replaces even a number that is in the data, for the one draw the switches name. A year of 0 in
  // the switch matches that draw number in any year; the other pairs of number and year in the
  // faults work alike.
  if (withoutSuperStar) superstar = page.emptySuperStarText;
  QString b = open;
  for (int i = 1; i <= 6; ++i)
    b += QStringLiteral("  <span class=\"ball\">%1</span>\n").arg(Get(d, QStringLiteral("num_%1").arg(i)));
  b += QStringLiteral("  <span class=\"jolly\">%1</span>\n").arg(Get(d, "num_j"));
  b += withoutSuperStar ? QStringLiteral("  <span class=\"superstar\" title=\"Numero SuperStar\">%1</span>\n").arg(superstar)
                        : QStringLiteral("  <span class=\"superstar\">%1</span>\n").arg(superstar);
  return b + QStringLiteral("</div>\n");
}

namespace {

// Amounts as the site publishes them: lire (whole) before the euro, else
// euros with the sign the page switches ask for.
QString AmountOf(const mDrawStoring::DetailDictionary& d, const char* key, const ResultsSite::Faults& page,
                 bool entity = false) {
  // The data hold euros for all draws. Before the last day of the lira the amount is turned into
  // lire, rounded to a whole number and written with no sign; from that day on it has two
  // decimals, as in "€ 1.234,50".
  const double euro = mDrawStoring::NumericValue(Get(d, key));
  if (DateOf(d) < App::DataFineLire().date()) return ResultsSite::Italian(std::round(euro * App::LirePerEuro), 0);
  // `entity` changes only the default way of writing the sign. The page's own switch comes after
  // it and overrides it, so all amounts of such a page are written alike.
  QString sign = entity ? QStringLiteral("&euro; ") : QStringLiteral("€ ");
  if (page.euro == ResultsSite::Faults::Euro::NamedEntity) sign = QStringLiteral("&euro;&nbsp;");
  if (page.euro == ResultsSite::Faults::Euro::NumericEntity) sign = QStringLiteral("&#8364; ");
  return sign + ResultsSite::Italian(euro, 2);
}

// Counts get the same dots as amounts and no decimals: 12345 becomes "12.345".
QString CountOf(const mDrawStoring::DetailDictionary& d, const char* key) {
  return ResultsSite::Italian(static_cast<double>(mDrawStoring::IntegerValue(Get(d, key))), 0);
}

// "concorso n. 162 del 09/10/2026"
QString DrawSaid(const mDrawStoring::DetailDictionary& d) {
  return QStringLiteral("concorso n. %1 del %2").arg(Get(d, "concorso").trimmed(), Day(DateOf(d)));
}

// The boxes of another draw's prizes and summary, as a page of the newest
// draws shows them beside the draw's own.
QString PrizeBox(const mDrawStoring::DetailDictionary& d, const ResultsSite::Faults& page) {
  // Unnamed, the heading reads "Quote dell'ultimo concorso" with neither number nor day, so
  // nothing in the box tells which draw its prizes belong to.
  const QString said = page.latestUnnamed ? QStringLiteral("concorso") : DrawSaid(d);
  QString t = QStringLiteral("<aside class=\"quote-ultimo\"><h3>Quote dell'ultimo %1</h3>\n<table>\n").arg(said);
  const struct {
    const char* label;
    const char* key;
  } rows[] = {{"2 punti", "2"}, {"3 punti", "3"}, {"4 punti", "4"}, {"5 punti", "5"}, {"6 punti", "6"}, {"5 punti + Jolly", "5p"}};
  // The key completes two field names: "5p" reads quota_5p and vincitori_5p. The joined names are
  // temporaries that live until the end of the whole statement, so the pointers taken from them
  // stay valid during the calls.
  for (const auto& r : rows)
    t += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>\n")
             .arg(QString::fromLatin1(r.label), AmountOf(d, ("quota_" + QByteArray(r.key)).constData(), page),
                  CountOf(d, ("vincitori_" + QByteArray(r.key)).constData()));
  return t + QStringLiteral("</table></aside>\n");
}

QString SummaryBox(const mDrawStoring::DetailDictionary& d, const ResultsSite::Faults& page) {
  // The unnamed box is an <aside> and the named one a <div>. Both keep the class "total-winners"
  // of the draw's own summary, so the class alone does not tell them apart.
  const QString tag = page.latestUnnamed ? QStringLiteral("aside") : QStringLiteral("div");
  return QStringLiteral("<%4 class=\"riquadro total-winners\"><h3>Ultimo %1</h3>\n"
                        "<span class=\"elem1\">Vincitori</span> <span class=\"elem2\">%2</span>\n"
                        "<table><tr><td>Montepremi totale</td><td class=\"righty\"><strong>%3</strong></td></tr>"
                        "</table></%4>\n")
      .arg(page.latestUnnamed ? QStringLiteral("concorso") : DrawSaid(d), CountOf(d, "numerototalevincite"),
           AmountOf(d, "montepremi", page), tag);
}

}  // namespace

// Writes the winners, the jackpot, the total won and the prize pool, in that order. The
// markers-only page loses the captions but keeps the classes of the blocks. Jackpot and total won
// normally share one class, so without captions their order is what distinguishes them.
QString ResultsSite::Summary(const mDrawStoring::DetailDictionary& d, const Faults& page) {
  const bool bare = page.contractOnly;
  auto amount = [&](const char* key, bool entity = false) { return AmountOf(d, key, page, entity); };
  // A block of the page: its caption (none in a page of the markers only) and its value.
  auto block = [&](const char* cls, const char* caption, const QString& value) {
    const QString head = bare ? QString() : QStringLiteral("<span class=\"elem1\">%1</span> ").arg(QString::fromUtf8(caption));
    return QStringLiteral("<div class=\"%1\">%2<span class=\"elem2\">%3</span></div>\n")
        .arg(QString::fromLatin1(cls), head, value);
  };
  QString b;
  if (page.winnersWithoutElem2)
    b += QStringLiteral("<div class=\"total-winners\"><span class=\"elem1\">Vincitori totali</span> "
                        "<div class=\"valore conteggio\">%1</div></div>\n")
             .arg(CountOf(d, "numerototalevincite"));
  else
    b += block("total-winners", "Vincitori", CountOf(d, "numerototalevincite"));
  // When Page puts the newest draw's jackpot in a box of class "jackpot-amount", the draw's own
  // moves to the class "jackpot". The total won below keeps "jackpot-amount".
  b += block(page.jackpotInLatestBox ? "jackpot" : "jackpot-amount", "Jackpot", amount("jackpot"));
  b += block("jackpot-amount", "Totale vinto", amount("importototalevincite", true));
  // (The pool of a draw before the euro, labelled with its currency when the page switch asks.)
  const bool inLire = page.poolLabelInLire && DateOf(d) < App::DataFineLire().date();
  // With this switch the draw's own pool is left out here, and Page writes the newest draw's in a
  // box instead.
  if (!page.poolInLatestBox)
    b += QStringLiteral("<table%1>\n<tr><td>%3</td>"
                        "<td class=\"righty\"><strong>%2</strong></td></tr>\n</table>\n")
             .arg(bare ? QString() : QStringLiteral(" class=\"riepilogo\""), amount("montepremi"),
                  inLire ? QStringLiteral("Montepremi totale (lire)") : QStringLiteral("Montepremi totale"));
  return b;
}

QString ResultsSite::Prizes(const mDrawStoring::DetailDictionary& d, const Faults& page, bool superstar) {
  const bool bare = page.contractOnly;
  auto row = [&](const QString& label, const char* key) {
    const QByteArray winners = "vincitori_" + QByteArray(key);
    QString prize = AmountOf(d, ("quota_" + QByteArray(key)).constData(), page);
    // Applies where nobody won the category. The text is put in as it stands, without a currency
    // sign or any formatting.
    if (page.unwonPrize && mDrawStoring::IntegerValue(Get(d, winners.constData())) == 0) prize = *page.unwonPrize;
    // The blank between the digit and "punti", written as the page switch asks.
    QString written = label;
    // Position 1 is the blank because all the labels begin with a single digit: "5 punti + Jolly"
    // becomes "5&nbsp;punti + Jolly". A label with two digits would need another way to find it.
    if (page.labelBlank == Faults::LabelBlank::Nbsp) written.replace(1, 1, QStringLiteral("&nbsp;"));
    else if (page.labelBlank == Faults::LabelBlank::Two) written.replace(1, 1, QStringLiteral(" \n"));
    return QStringLiteral("<tr><th>%1</th><td>%2</td><td>%3</td></tr>\n").arg(written, prize, CountOf(d, winners.constData()));
  };
  auto table = [&](const char* cls) {
    return bare ? QStringLiteral("<table>\n")
                : QStringLiteral("<table class=\"%1\">\n<tr><th>Categoria</th><th>Quota</th><th>Vincitori</th></tr>\n")
                      .arg(QString::fromLatin1(cls));
  };
  // The rows 6, 5 + Jolly, 5, 4, 3, 2 and 5 down to 0 + SuperStar, or
  // ascending: 2 up to 6, then 5 + Jolly, and 0 up to 5 + SuperStar.
  const QStringList prizes = page.ascendingPrizes ? QStringList{"2", "3", "4", "5", "6", "5p"}
                                                  : QStringList{"6", "5p", "5", "4", "3", "2"};
  QString b = table("quote");
  for (const QString& k : prizes)
    b += row(k == QLatin1String("5p") ? QStringLiteral("5 punti + Jolly") : k + QStringLiteral(" punti"),
             k.toLatin1().constData());
  b += QStringLiteral("</table>\n");
  // Used for the next draw's box, which holds the first table alone.
  if (!superstar) return b;
  b += table("quote-superstar");
  for (int i = 0; i <= 5; ++i) {
    // Going down, i from 0 to 5 gives c from 5 to 0. The key follows c, so i = 0 reads quota_5ss
    // and vincitori_5ss.
    const int c = page.ascendingPrizes ? i : 5 - i;
    b += row(QStringLiteral("%1 punti + SuperStar").arg(c), (QByteArray::number(c) + "ss").constData());
  }
  b += QStringLiteral("</table>\n");
  return b;
}

QString ResultsSite::SummaryAndPrizes(const mDrawStoring::DetailDictionary& d, const Faults& page, bool open) {
  // The draw's summary and prizes in a section of their own, left open.
  return (open ? QStringLiteral("<section class=\"riepilogo\">\n") : QString()) + Summary(d, page) + Prizes(d, page);
}

namespace {

// "giovedì 8 ottobre": a day without its year.
QString DayWithoutYear(const QDate& date) {
  return QLocale(QLocale::Italian, QLocale::Italy).toString(date, QStringLiteral("dddd d MMMM"));
}

}  // namespace

// Appends the parts in the order a reader meets them. `d` supplies the values, `mentions` the
// other draws, and a part whose draw is not there is skipped or made up from `d`. Page also calls
// this for a second draw on the same page, with empty mentions, so that it speaks of itself alone.
QString ResultsSite::Content(const mDrawStoring::DetailDictionary& d, const Faults& page, const Mentions& mentions) {
  const QDate date = DateOf(d);
  const bool lire = date < App::DataFineLire().date();
  const bool bare = page.contractOnly;
  const QString concorso = Get(d, "concorso").trimmed();
  const QString anno = Get(d, "anno").trimmed();
  const QString yy = anno.right(2);
  const QString day = Day(date);
  const QString longDay = LongDay(date);
  const QString inLire = lire ? QStringLiteral(" - importi in lire") : QString();
  // The draw the page is about, as it says of itself: its own, or the one
  // whose heading stands over another draw's values.
  const auto& named = mentions.headed ? *mentions.headed : d;
  const QString namedConcorso = Get(named, "concorso").trimmed();
  const QString namedAnno = Get(named, "anno").trimmed();

  QString b;
  using Identity = Faults::Identity;
  // Stands before the draw's own heading and names the following number: on the page of draw 162
  // it says 163.
  if (!bare && page.nextHeadingFirst) b += QStringLiteral("<h2>Prossimo concorso n. %1</h2>\n").arg(concorso.toInt() + 1);
  // The next draw's jackpot in a box captioned by a paragraph, first.
  if (page.nextJackpot) {
    // With no next draw, a different figure is made from the draw's own by turning ",00" into
    // ",50": "€ 1.000,00" becomes "€ 1.000,50". An amount in lire, or one that does not end in
    // whole euros, stays as it is.
    const QString jackpot = mentions.next ? AmountOf(*mentions.next, "jackpot", page)
                                          : AmountOf(d, "jackpot", page).replace(QStringLiteral(",00"), QStringLiteral(",50"));
    b += QStringLiteral("<div class=\"prossimo\"><p>Prossima estrazione</p><div class=\"riquadro jackpot-amount\">"
                        "<span class=\"elem1\">Jackpot</span> <span class=\"elem2\">%1</span></div></div>\n")
             .arg(jackpot);
  }
  QString heading;
  if (!bare && !page.noHeading) {
    const QDate namedDate = DateOf(named);
    // The short form spreads the identity over a heading with the day and a paragraph with
    // "162/26"; the long form writes day and year in full. With any other identity the heading
    // names no draw and there is no paragraph, and for Attributes the opening <div> of the numbers
    // carries number and year.
    if (page.identity == Identity::Short)
      heading += QStringLiteral("<h1>Estrazione SuperEnalotto del %1</h1>\n").arg(Day(namedDate));
    else if (page.identity == Identity::Long)
      heading += QStringLiteral("<h1>Estrazione SuperEnalotto di %1</h1>\n").arg(LongDay(namedDate));
    else
      heading += QStringLiteral("<h1>Estrazione SuperEnalotto</h1>\n");
  }
  if (!bare && !page.noDrawParagraph) {
    if (page.identity == Identity::Short)
      heading += QStringLiteral("<p class=\"concorso\">Concorso n. %1/%2%3</p>\n").arg(namedConcorso, namedAnno.right(2), inLire);
    else if (page.identity == Identity::Long)
      heading += QStringLiteral("<p class=\"concorso\">Concorso n. %1 del %2%3</p>\n").arg(namedConcorso, namedAnno, inLire);
  }
  if (!bare && page.headingInHeader) heading = QStringLiteral("<header>\n") + heading + QStringLiteral("</header>\n");
  b += heading;
  // A box of the newest draw between the heading and the numbers.
  if (!bare && page.promo != Faults::Promo::None && mentions.latest) {
    const char* tag = page.promo == Faults::Promo::Div ? "div" : page.promo == Faults::Promo::Section ? "section" : "aside";
    const auto& latest = *mentions.latest;
    // Adds an element of the same class as the draw's own paragraph, so a search by class meets
    // two draw numbers on the page.
    const QString itsNumber = page.promoConcorso ? QStringLiteral("<span class=\"concorso\">%1</span>").arg(DrawKey(latest))
                                                 : QString();
    b += QStringLiteral("<%1 class=\"box-promo\"><h3>Concorso n. %2 del %3: jackpot %4</h3>%6"
                        "<a href=\"/estrazioni/%5\">Gioca ora</a></%1>\n")
             .arg(QString::fromLatin1(tag), Get(latest, "concorso").trimmed(), Day(DateOf(latest)),
                  AmountOf(latest, "jackpot", page), Slug(DateOf(latest)), itsNumber);
  }
  QString open = QStringLiteral("<div class=\"numeri\">\n");
  if (bare) open = QStringLiteral("<div>\n");
  else if (page.identity == Identity::Attributes || mentions.attributes)
    open = QStringLiteral("<div class=\"numeri\" data-concorso=\"%1\" data-anno=\"%2\">\n").arg(namedConcorso, namedAnno);
  const bool section = !bare && page.layout == Faults::Layout::Section;
  // A copy of the draw's summary with another prize pool, where a browser
  // does not show it.
  if (page.hiddenCopies) {
    // The copy differs from the real summary by its pool alone: 1000000.00 becomes 2234567.00. It
    // is written once in a <template> and once in a script string, where line ends become blanks
    // and quotes are escaped because a quoted JavaScript string must stay on one line.
    auto other = d;
    other.insert(QStringLiteral("montepremi"),
                 QString::number(mDrawStoring::NumericValue(Get(d, "montepremi")) + 1234567.0, 'f', 2));
    const QString copy = Summary(other, page);
    b += QStringLiteral("<template id=\"riepilogo\">\n") + copy + QStringLiteral("</template>\n");
    b += QStringLiteral("<script>var riepilogo = '") + QString(copy).replace(u'\n', u' ').replace(u'\'', QStringLiteral("\\'")) +
         QStringLiteral("';</script>\n");
  }
  if (section) b += QStringLiteral("<section class=\"risultati\">\n");
  if (page.instead != Faults::Instead::Numbers) b += Numbers(d, page, open);
  // Another draw's numbers alone between the draw's own and its summary.
  using Other = Faults::OtherNumbers;
  // Refers to a value that may be absent; the test just below must come before any use of *alone.
  // Both kinds of next draw share mentions.next and differ in their caption.
  const auto& alone = page.otherNumbers == Other::PreviousDay ? mentions.previous : mentions.next;
  if (page.otherNumbers != Other::None && alone) {
    QString caption;
    if (!bare && page.otherNumbers == Other::NextLatest) caption = QStringLiteral("Ultimo concorso");
    if (!bare && (page.otherNumbers == Other::NextDay || page.otherNumbers == Other::PreviousDay))
      caption = QStringLiteral("Estrazione di ") + DayWithoutYear(DateOf(*alone));
    b += Numbers(*alone, page,
                 QStringLiteral("<div class=\"altra-estrazione\">\n") +
                     (caption.isEmpty() ? QString() : QStringLiteral("<p>%1</p>\n").arg(caption)));
  }
  // The previous draw whole (numbers, summary and prizes) in a section of
  // the draw's own content, before its summary or after its prizes.
  QString previous;
  // Built once here and inserted at one of two places below, before the summary or after the
  // prizes. It uses the same page switches as the draw itself, so its amounts and labels are
  // written in the same way.
  if (page.previousSection != Faults::PreviousSection::None && mentions.previous) {
    const auto& p = *mentions.previous;
    const Faults& plain = page;
    const QString caption = page.previousSection == Faults::PreviousSection::BeforeSummary
                                ? QStringLiteral("Concorso precedente n. %1 del %2").arg(Get(p, "concorso").trimmed(), Day(DateOf(p)))
                                : QStringLiteral("Estrazione precedente");
    previous = QStringLiteral("<section class=\"precedente\">\n<h2>%1</h2>\n").arg(caption) +
               Numbers(p, plain, bare ? QStringLiteral("<div>\n") : QStringLiteral("<div class=\"numeri\">\n")) +
               SummaryAndPrizes(p, plain, false) + QStringLiteral("</section>\n");
  }
  if (page.previousSection == Faults::PreviousSection::BeforeSummary) b += previous;
  // The next draw's summary alone, and its prize table alone, each just
  // before the draw's own.
  const bool captioned = !bare;
  QString nextSummary, nextPrizes;
  // The caption appears only on a page that is not markers only and whose switch asks for it.
  // Otherwise the box holds the same blocks as the draw's own summary with nothing but its class
  // to tell it apart.
  if (page.nextSummary != Faults::NextBox::None && mentions.next)
    nextSummary = QStringLiteral("<div class=\"riquadro-ultimo\">\n") +
                  (captioned && page.nextSummary == Faults::NextBox::Captioned ? QStringLiteral("<p>Ultimo concorso</p>\n")
                                                                               : QString()) +
                  Summary(*mentions.next, page) + QStringLiteral("</div>\n");
  if (page.nextPrizes != Faults::NextBox::None && mentions.next)
    nextPrizes = QStringLiteral("<div class=\"quote-ultimo\">\n") +
                 (captioned && page.nextPrizes == Faults::NextBox::Captioned ? QStringLiteral("<h4>Quote ultimo concorso</h4>\n")
                                                                             : QString()) +
                 Prizes(*mentions.next, page, false) + QStringLiteral("</div>\n");
  // No closing tag is written for this section in particular; the parser has to decide where it
  // ends.
  if (page.summaryLeftOpen) b += QStringLiteral("<section class=\"riepilogo\">\n");
  // (After the article, the page puts what stands there.)
  using After = Faults::AfterArticle;
  // The summary is left out when another draw's stands in its place, or when Page writes it after
  // the article. AfterArticle::Prizes moves the prizes alone: summaryHere stays true and
  // prizesHere becomes false.
  const bool summaryHere = page.instead != Faults::Instead::Summary && page.afterArticle != After::All;
  const bool prizesHere = page.instead != Faults::Instead::Prizes && page.afterArticle == After::None;
  QString summary = summaryHere ? Summary(d, page) : QString();
  // The summary's box with a second prize pool, another amount, in an <aside>.
  if (page.poolAside && summaryHere) {
    // The second pool is again 1234567 more than the real one. It stands after the real pool, in
    // an <aside> inside the same <div>, so the two can be told apart by that element and their
    // order. Without the summary here there is nothing to set it beside, and it is skipped.
    auto other = d;
    other.insert(QStringLiteral("montepremi"),
                 QString::number(mDrawStoring::NumericValue(Get(d, "montepremi")) + 1234567.0, 'f', 2));
    summary = (bare ? QStringLiteral("<div>\n") : QStringLiteral("<div class=\"riepilogo\">\n")) + summary +
              QStringLiteral("<aside class=\"nota\"><table><tr><td>Montepremi totale</td><td class=\"righty\">"
                             "<strong>%1</strong></td></tr></table></aside>\n</div>\n")
                  .arg(AmountOf(other, "montepremi", page));
  }
  b += nextSummary + summary + nextPrizes + (prizesHere ? Prizes(d, page) : QString());
  if (page.previousSection == Faults::PreviousSection::AfterPrizes) b += previous;
  if (section) b += QStringLiteral("</section>\n");
  if (!mentions.earlier.isEmpty())
    b += QStringLiteral("<h3>Estrazioni precedenti</h3>\n") + DrawTable("precedenti", mentions.earlier, false);
  return b;
}

// Gathers the page in pieces: `before` and `after` around everything, `boxes` ahead of the draw's
// content, `tail` behind it. Content makes the middle, then the layout switches decide what wraps
// them. `d` is whose values are shown; the mentions may make the heading or the title name another
// draw.
QByteArray ResultsSite::Page(const mDrawStoring::DetailDictionary& d, const Faults& page, const Mentions& mentions) {
  const QDate date = DateOf(d);
  const bool bare = page.contractOnly;
  const QString concorso = Get(d, "concorso").trimmed();
  const QString anno = Get(d, "anno").trimmed();
  const QString day = Day(date);

  // What the page says of other draws before its own: the portal's heading,
  // the site header, the year selector, the next draw's banner, the newest
  // draws and the link to the previous one.
  QString before;
  const auto& latest = mentions.latest ? *mentions.latest : d;
  const QString latestSaid = QStringLiteral("Ultima estrazione: concorso n. %1 del %2")
                                 .arg(Get(latest, "concorso").trimmed(), Day(DateOf(latest)));
  if (page.ticker != Faults::Ticker::None) {
    before += QStringLiteral("<div class=\"ultima-estrazione\">\n");
    if (page.ticker == Faults::Ticker::WithHeading) before += QStringLiteral("<h3>%1</h3>\n").arg(latestSaid);
    before += Numbers(latest, page, QStringLiteral("<div class=\"palline\">\n")) + QStringLiteral("</div>\n");
  }
  // The next draw: after the newest of the site (the page's own draw or those it names).
  const auto& newest = mentions.newest.isEmpty() || DateOf(mentions.newest.first()) < date ? d : mentions.newest.first();
  // The next draw is a made-up one, two days later and numbered one higher: after n. 162 of
  // 09/10/2026 comes n. 163 of 11/10/2026. It starts from the newest draw, not from the one shown,
  // unless that is the newest.
  const QDate nextDay = DateOf(newest).addDays(2);
  const QString nextNumber = QString::number(Get(newest, "concorso").trimmed().toInt() + 1);
  if (page.portalHeading)
    before += QStringLiteral("<h1>Lotto concorso n. 47 del %1</h1>\n<p>Tutte le estrazioni di oggi.</p>\n").arg(day);
  if (page.siteHeader)
    before += QStringLiteral("<header class=\"sito\"><h1>SuperEnalotto: prossima estrazione %1</h1></header>\n")
                  .arg(LongDay(nextDay));
  if (page.yearSelector) {
    before += QStringLiteral("<form class=\"archivio\"><select name=\"anno\">\n");
    // Offers four years, the one after the newest draw first: for 2026 they are 2027, 2026, 2025
    // and 2024. The draw's own year is marked selected if it is among them, so the page of an
    // older draw has no selected option.
    for (int y = DateOf(newest).year() + 1; y >= DateOf(newest).year() - 2; --y)
      before += QStringLiteral("<option data-anno=\"%1\"%2>%1</option>\n")
                    .arg(y)
                    .arg(y == date.year() ? QStringLiteral(" selected") : QString());
    before += QStringLiteral("</select></form>\n");
  }
  if (page.nextBanner)
    before += QStringLiteral("<div class=\"prossima\" data-concorso=\"%1\" data-anno=\"%2\">Prossima estrazione: "
                             "concorso n. %1 di %3</div>\n")
                  .arg(nextNumber)
                  .arg(nextDay.year())
                  .arg(LongDay(nextDay));
  if (page.newestBox == Faults::NewestBox::CellsBefore)
    before += QStringLiteral("<h2>Ultime estrazioni</h2>\n") + DrawTable("ultime", mentions.newest, false);
  if (page.previousLink && mentions.previous)
    before += QStringLiteral("<p><a class=\"precedente\" href=\"/estrazioni/%1\">Estrazione precedente: concorso n. "
                             "%2 del %3</a></p>\n")
                  .arg(Slug(DateOf(*mentions.previous)), DrawKey(*mentions.previous), Day(DateOf(*mentions.previous)));
  QString after;
  if (page.newestBox == Faults::NewestBox::CellsAfter || page.newestBox == Faults::NewestBox::RowsAfter)
    after += QStringLiteral("<div class=\"laterale\"><h2>Ultime estrazioni</h2>\n") +
             DrawTable("ultime", mentions.newest, page.newestBox == Faults::NewestBox::RowsAfter) +
             QStringLiteral("</div>\n");
  // The newest draw's prizes and summary in boxes of their own.
  QString boxes;
  if (!bare && page.latestPrizes) boxes += PrizeBox(latest, page);
  if (!bare && page.latestSummary) boxes += SummaryBox(latest, page);

  // Boxes of the newest draw at the top of the <main>: a bare one with what
  // the draw's own content leaves out, its prize pool captioned "Quote
  // dell'ultimo concorso", its jackpot captioned "Ultima estrazione".
  using Instead = Faults::Instead;
  // (The draw a page cached while it was the site's newest shows in place of its own values.)
  const auto& instead = mentions.later ? *mentions.later : latest;
  QString insteadBoxes;
  if (page.instead == Instead::Numbers && !page.hiddenResult)
    insteadBoxes += Numbers(instead, page, QStringLiteral("<div class=\"riquadro\">\n"));
  if (page.instead == Instead::Prizes)
    insteadBoxes += QStringLiteral("<div class=\"riquadro\">\n") + Prizes(instead, page) + QStringLiteral("</div>\n");
  if (page.instead == Instead::Summary) {
    // These three switches are turned off for the box. Otherwise the other draw's summary would
    // lose its pool, or have its jackpot and winners marked differently, and would no longer look
    // like the part it stands in for.
    Faults plain = page;
    plain.poolInLatestBox = plain.jackpotInLatestBox = plain.winnersWithoutElem2 = false;
    insteadBoxes += QStringLiteral("<div class=\"riquadro\">\n") + Summary(instead, plain) + QStringLiteral("</div>\n");
  }
  QString asideAfter;
  // The box goes either into an <aside> after the content, through `tail`, or among the boxes
  // ahead of it.
  if (page.insteadInAside && !insteadBoxes.isEmpty())
    asideAfter = QStringLiteral("<aside class=\"laterale\">\n") + insteadBoxes + QStringLiteral("</aside>\n");
  else boxes += insteadBoxes;
  // The newest draw's whole result where a browser does not show it: after
  // a raw-text element written self-closing, up to its closing tag.
  if (page.hiddenResult) {
    // HTML ignores the slash in <script/>, <textarea/> and <title/>: the element stays open and
    // what follows is plain text up to its closing tag. A reader that takes the slash for an end
    // would see the balls and prizes inside as part of the page.
    const char* raw = page.selfClosing == Faults::SelfClosing::Script     ? "script"
                      : page.selfClosing == Faults::SelfClosing::Textarea ? "textarea"
                                                                          : "title";
    Faults plain = page;
    plain.instead = Instead::None;
    plain.hiddenResult = false;
    boxes += QStringLiteral("<%1/>\n<div class=\"riquadro\">\n").arg(QLatin1String(raw)) +
             Numbers(instead, plain, QStringLiteral("<div>\n")) + Summary(instead, plain) + Prizes(instead, plain) +
             QStringLiteral("</div>\n</%1>\n").arg(QLatin1String(raw));
  }
  // Without these captions the boxes of the pool and the jackpot are told apart from the draw's
  // own values by their classes alone.
  const QString poolCaption = page.latestBoxesBare ? QString() : QStringLiteral("<h3>Quote dell'ultimo concorso</h3>\n");
  const QString jackpotCaption = page.latestBoxesBare ? QString() : QStringLiteral("<h3>Ultima estrazione</h3>\n");
  if (page.poolInLatestBox)
    boxes += QStringLiteral("<div class=\"quote-ultimo\">%2<table><tr><td>Montepremi "
                            "totale</td><td class=\"righty\"><strong>%1</strong></td></tr></table></div>\n")
                 .arg(AmountOf(latest, "montepremi", page), poolCaption);
  if (page.jackpotInLatestBox)
    boxes += QStringLiteral("<div class=\"ultima-estrazione\">%2<div class=\"riquadro "
                            "jackpot-amount\"><span class=\"elem1\">Jackpot</span> <span class=\"elem2\">%1</span>"
                            "</div></div>\n")
                 .arg(AmountOf(latest, "jackpot", page), jackpotCaption);
  // A table of the site's five newest draws, at the top of the <main>.
  if (page.lastFive != Faults::LastFive::None && !mentions.lastFive.isEmpty()) {
    QString t = QStringLiteral("<div class=\"ultimi\">\n<h2>%1</h2>\n<table class=\"ultimi\">\n")
                    .arg(page.lastFive == Faults::LastFive::Captioned ? QStringLiteral("Ultimi 5 concorsi")
                                                                      : QStringLiteral("Archivio recente"));
    for (const auto& row : mentions.lastFive) {
      t += QStringLiteral("<tr><td>%1</td><td>%2</td><td>").arg(DrawKey(row), Day(DateOf(row))) +
           Numbers(row, page, QStringLiteral("<div class=\"palline\">\n")) + QStringLiteral("</td>");
      if (page.lastFiveJackpot)
        t += QStringLiteral("<td><div class=\"riquadro jackpot-amount\"><span class=\"elem1\">Jackpot</span> "
                            "<span class=\"elem2\">%1</span></div></td>")
                 .arg(AmountOf(row, "jackpot", page));
      t += QStringLiteral("</tr>\n");
    }
    // The table goes ahead of the boxes gathered so far, so it is the first thing among them.
    boxes = t + QStringLiteral("</table>\n</div>\n") + boxes;
  }
  // The draw's own summary and prizes after its article.
  QString tail;
  // Counterpart of summaryHere and prizesHere in Content: what is written here is what Content
  // held back. Change the two together, or a part appears twice or not at all.
  if (page.afterArticle == Faults::AfterArticle::All) tail = Summary(d, page) + Prizes(d, page);
  else if (page.afterArticle == Faults::AfterArticle::Prizes) tail = Prizes(d, page);
  tail += asideAfter;
  // Any of these puts something beside the article that belongs to the main content, so a <main>
  // is needed to hold both. The layouts that already write their own <main> do not consult it.
  const bool ownMain = page.instead != Instead::None || page.poolInLatestBox || page.jackpotInLatestBox ||
                       page.lastFive != Faults::LastFive::None || page.hiddenResult || !tail.isEmpty();

  QString b = Content(d, page, mentions);
  // The draw's own content in an article, or in a <main> (after a box of the
  // newest draw), unless the page is the markers only; the boxes of the
  // newest draw before it, in the <main> when there is one; another draw's
  // whole article next to it, in one <main> with it.
  const bool inMain = page.layout == Faults::Layout::MainWithBox || page.layout == Faults::Layout::Main;
  // The branches are in order of precedence: a markers-only page, or one without an article, gets
  // no wrapper whatever its layout says.
  if (bare || page.noArticle) {
    b = boxes + b + tail;
  } else if (inMain) {
    if (page.layout == Faults::Layout::MainWithBox)
      b = QStringLiteral("<div class=\"ultima\"><h2>%1</h2><a href=\"/estrazioni/%2\">I numeri</a></div>\n")
              .arg(latestSaid, Slug(DateOf(latest))) +
          b;
    b = QStringLiteral("<main>\n") + boxes + b + tail + QStringLiteral("</main>\n");
  } else {
    if (page.layout == Faults::Layout::Section) {
      // The attributes of the article follow the borrowed heading if there is one, like those on
      // the numbers.
      const auto& named = mentions.headed ? *mentions.headed : d;
      b = QStringLiteral("<article class=\"estrazione\" data-concorso=\"%1\" data-anno=\"%2\">\n")
              .arg(Get(named, "concorso").trimmed(), Get(named, "anno").trimmed()) +
          b + QStringLiteral("</article>\n");
    }
    else
      b = QStringLiteral("<article class=\"estrazione\">\n") + b + QStringLiteral("</article>\n");
    if (page.otherArticle != Faults::OtherArticle::None && mentions.previous) {
      // The promo box and the heading of the next draw are turned off for the second article, and
      // its mentions are empty, so apart from its own values it speaks of no other real draw.
      Faults plain = page;
      plain.promo = Faults::Promo::None;
      plain.nextHeadingFirst = false;
      const QString other = QStringLiteral("<article class=\"estrazione\">\n") + Content(*mentions.previous, plain, Mentions()) +
                            QStringLiteral("</article>\n");
      // The article for the previous draw may come first, so the page's own draw is not always the
      // first article.
      b = page.otherArticle == Faults::OtherArticle::Before ? other + b : b + other;
      b = QStringLiteral("<main>\n") + boxes + b + tail + QStringLiteral("</main>\n");
    } else if (ownMain) {
      b = QStringLiteral("<main>\n") + boxes + b + tail + QStringLiteral("</main>\n");
    } else {
      b = boxes + b;
    }
  }
  // Wraps what has been built so far, boxes and tail included, in one column and sets the newest
  // draw's content in a second. It comes after the layouts, so it works with all of them.
  if (page.latestAlongside) {
    Faults plain = page;
    plain.promo = Faults::Promo::None;
    plain.nextHeadingFirst = false;
    b = QStringLiteral("<div class=\"colonne\">\n<div class=\"colonna\">\n") + b + QStringLiteral("</div>\n<div class=\"colonna\">\n") +
        Content(latest, plain, Mentions()) + QStringLiteral("</div>\n</div>\n");
  }
  const auto& titled = mentions.titled ? *mentions.titled : d;
  QString title = QStringLiteral("SuperEnalotto - estrazione n. %1 del %2")
                      .arg(Get(titled, "concorso").trimmed(), Day(DateOf(titled)));
  // The markers-only page wins over the title switch. With neither, the title names
  // mentions.titled if it is set, which need not be the draw whose values are shown.
  if (bare) title = QStringLiteral("SuperEnalotto");
  else if (page.title == Faults::Title::Generic) title = QStringLiteral("Risultati SuperEnalotto");
  else if (page.title == Faults::Title::Other) title = QStringLiteral("Prossima estrazione: concorso n. 999 del %1").arg(anno);
  return Html(title, before + b + after);
}

// Fills in the draws around position `shown` and leaves alone what the caller has set, such as
// titled, headed and earlier. The list must not be empty. `newest` skips the shown draw: with ten
// draws and shown 9 it holds 8, 7, 6, and with shown 3 it holds 9, 8, 7. `lastFive` skips nothing.
void ResultsSite::Others(int shown, Mentions& mentions) const {
  for (int i = int(draws_.size()) - 1; i >= 0 && mentions.newest.size() < 3; --i)
    if (i != shown) mentions.newest << draws_.at(i);
  if (shown > 0) mentions.previous = draws_.at(shown - 1);
  if (shown + 1 < draws_.size()) mentions.next = draws_.at(shown + 1);
  mentions.latest = draws_.last();
  // Held to the last draw, so a distance reaching past the end means the newest.
  if (faults.insteadLater > 0) mentions.later = draws_.at(std::min<int>(int(draws_.size()) - 1, shown + faults.insteadLater));
  for (int i = int(draws_.size()) - 1; i >= 0 && mentions.lastFive.size() < 5; --i) mentions.lastFive << draws_.at(i);
}

// An unknown day gives an empty page, which Answer turns into a 404. The switches are tried in
// order, wrong page, zeroed value, prizes not out, categories not out, and the first that matches
// this draw decides; they do not combine. Altered values are made on a copy, so draws_ stays as
// loaded.
QByteArray ResultsSite::DetailPage(const QString& slug) const {
  const auto it = bySlug_.constFind(slug);
  if (it == bySlug_.constEnd()) return {};
  const int index = *it;
  // The page of the draw at `shown`, with what it says of the others.
  auto pageOf = [&](int shown, Mentions mentions, const mDrawStoring::DetailDictionary* values = nullptr,
                    const Faults* written = nullptr) {
    Others(shown, mentions);
    return Page(values ? *values : draws_.at(shown), written ? *written : faults, mentions);
  };
  const int newest = int(draws_.size()) - 1;
  if (faults.wrongPageFor > 0 && Get(draws_.at(index), "concorso").trimmed().toInt() == faults.wrongPageFor &&
      (faults.wrongPageYear == 0 || Get(draws_.at(index), "anno").trimmed().toInt() == faults.wrongPageYear)) {
    Mentions mentions;
    switch (faults.wrongPage) {
      case Faults::WrongPage::Newest:
        // The newest draw's, naming the one looked for among those before it.
        mentions.attributes = true;
        // Lists the neighbours from newer to older without the newest draw, which is the page
        // itself. With newest 9, index 5 gives 6, 5, 4 and index 8 gives 8, 7.
        for (int i = std::min(index + 1, newest - 1); i >= std::max(0, index - 1); --i) mentions.earlier << draws_.at(i);
        return pageOf(newest, mentions);
      case Faults::WrongPage::PreviousUnderItsTitle:
        mentions.titled = draws_.at(index);
        // Values and heading are the previous draw's; the title alone is the requested one's. The
        // first draw has no previous, so it shows itself.
        return pageOf(std::max(0, index - 1), mentions);
      case Faults::WrongPage::Next:
        return pageOf(std::min(newest, index + 1), mentions);
      case Faults::WrongPage::PreviousUnderOwnHeading:
        // Every value the previous draw's, every statement the page's own.
        mentions.titled = mentions.headed = draws_.at(index);
        mentions.attributes = true;
        return pageOf(std::max(0, index - 1), mentions);
      case Faults::WrongPage::NewestNumbersInstead:
      case Faults::WrongPage::NewestPrizesInstead:
      case Faults::WrongPage::NewestSummaryInstead: {
        // The draw's own page lacking one of its values, the newest draw's in a box instead.
        Faults lacking = faults;
        lacking.instead = faults.wrongPage == Faults::WrongPage::NewestNumbersInstead  ? Faults::Instead::Numbers
                          : faults.wrongPage == Faults::WrongPage::NewestPrizesInstead ? Faults::Instead::Prizes
                                                                                       : Faults::Instead::Summary;
        return pageOf(index, mentions, nullptr, &lacking);
      }
      case Faults::WrongPage::NewestAfterSelfClosing: {
        Faults lacking = faults;
        lacking.instead = Faults::Instead::Numbers;
        lacking.hiddenResult = true;
        return pageOf(index, mentions, nullptr, &lacking);
      }
      case Faults::WrongPage::NextNumbers:
      case Faults::WrongPage::NextPrizes:
      case Faults::WrongPage::NextSummary: {
        // The newest draw has no next one to borrow from. The break leaves the switch, and the
        // other switches below are tried before the ordinary page is served.
        if (index >= newest) break;
        // The draw's own page but for some of the next draw's values.
        QStringList keys;
        if (faults.wrongPage == Faults::WrongPage::NextNumbers) {
          keys = {QStringLiteral("num_j"), QStringLiteral("num_ss")};
          for (int i = 1; i <= 6; ++i) keys << QStringLiteral("num_%1").arg(i);
        } else if (faults.wrongPage == Faults::WrongPage::NextPrizes) {
          for (const char* c : {"2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss"})
            keys << QStringLiteral("vincitori_") + QLatin1String(c) << QStringLiteral("quota_") + QLatin1String(c);
        } else {
          keys = {QStringLiteral("jackpot"), QStringLiteral("numerototalevincite"),
                  QStringLiteral("importototalevincite"), QStringLiteral("montepremi")};
        }
        mDrawStoring::DetailDictionary mixed = draws_.at(index);
        // The other fields stay the draw's own, so number, day and the groups not chosen still
        // belong to the page.
        for (const QString& key : keys) mixed.insert(key, draws_.at(index + 1).value(key));
        return pageOf(index, mentions, &mixed);
      }
    }
  }
  if (faults.zeroFor > 0 && !faults.zeroKey.isEmpty() &&
      Get(draws_.at(index), "concorso").trimmed().toInt() == faults.zeroFor &&
      (faults.zeroYear == 0 || Get(draws_.at(index), "anno").trimmed().toInt() == faults.zeroYear)) {
    // One value 0 that the page's others contradict.
    mDrawStoring::DetailDictionary zeroed = draws_.at(index);
    // The key is any field name of the data, such as a count or an amount. Totals and related
    // fields keep their values, which is where the contradiction comes from.
    zeroed.insert(faults.zeroKey, QStringLiteral("0"));
    return pageOf(index, Mentions(), &zeroed);
  }
  if (faults.noPrizesFor > 0 && Get(draws_.at(index), "concorso").trimmed().toInt() == faults.noPrizesFor &&
      (faults.noPrizesYear == 0 || Get(draws_.at(index), "anno").trimmed().toInt() == faults.noPrizesYear)) {
    // The prizes not out yet: the numbers, the jackpot and the pool are.
    mDrawStoring::DetailDictionary bare = draws_.at(index);
    // (The categories a page shows: all but the last two.)
    for (size_t c = 0; c + 2 < mDrawStoring::kCategoryKeys.size(); ++c) {
      bare.insert(QStringLiteral("vincitori_") + QLatin1String(mDrawStoring::kCategoryKeys[c]), QStringLiteral("0"));
      bare.insert(QStringLiteral("quota_") + QLatin1String(mDrawStoring::kCategoryKeys[c]), QStringLiteral("0"));
    }
    // The totals go to 0 as well, so the page agrees with itself: no winners in any shown category
    // and none in total.
    bare.insert(QStringLiteral("numerototalevincite"), QStringLiteral("0"));
    bare.insert(QStringLiteral("importototalevincite"), QStringLiteral("0"));
    return pageOf(index, Mentions(), &bare);
  }
  if (faults.emptyCategoriesFor > 0 &&
      Get(draws_.at(index), "concorso").trimmed().toInt() == faults.emptyCategoriesFor &&
      (faults.emptyCategoriesYear == 0 || Get(draws_.at(index), "anno").trimmed().toInt() == faults.emptyCategoriesYear)) {
    // Some categories not out yet: shown with nobody winning and no prize.
    mDrawStoring::DetailDictionary staged = draws_.at(index);
    // The totals are left alone here, unlike in the case above, so they still count the categories
    // shown as empty.
    for (const QString& c : faults.emptyCategories) {
      staged.insert(QStringLiteral("vincitori_") + c, QStringLiteral("0"));
      staged.insert(QStringLiteral("quota_") + c, QStringLiteral("0"));
    }
    return pageOf(index, Mentions(), &staged);
  }
  return pageOf(index, Mentions());
}

// A year before the first draw, or more than one after the last, gives an empty result and so a
// 404. The year just after the last, or a gap between, gives a real page saying there are no
// draws.
QByteArray ResultsSite::YearPage(int year) const {
  if (byYear_.isEmpty()) return {};
  const int last = byYear_.lastKey();
  if (year < byYear_.firstKey() || year > last + 1) return {};
  QString b = QStringLiteral("<h1>Estrazioni SuperEnalotto del %1</h1>\n").arg(year);
  const QVector<int> rows = byYear_.value(year);
  if (rows.isEmpty()) {
    b += QStringLiteral("<p>Nessuna estrazione.</p>\n");
  } else {
    b += QStringLiteral("<table class=\"archivio\">\n<tr><th>Concorso</th><th>Data</th><th>Numeri</th></tr>\n");
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
      const auto& d = draws_.at(*it);
      QDate date = QDate::fromString(Get(d, "data"), Qt::ISODate);
      // The faulty page links the swapped draw to the page of the draw after it.
      if (faults.swappedDraw > 0 && Get(d, "concorso").trimmed().toInt() == faults.swappedDraw && *it + 1 < draws_.size())
        date = QDate::fromString(Get(draws_.at(*it + 1), "data"), Qt::ISODate);
      QStringList numbers;
      for (int i = 1; i <= 6; ++i) numbers << Get(d, QStringLiteral("num_%1").arg(i));
      // The draw as the search reads it, or in a form it does not read.
      QString key = Get(d, "concorso").trimmed() + u'/' + QString::number(year).right(2);
      // Draw 162 of 2026 is normally "162/26"; the two other forms are "162/2026" and " 162/26 "
      // with a blank at each end.
      if (faults.yearForm == Faults::YearForm::FullYear) key = Get(d, "concorso").trimmed() + u'/' + QString::number(year);
      if (faults.yearForm == Faults::YearForm::Spaced) key = u' ' + key + u' ';
      b += QStringLiteral("<tr><td class=\"concorso\">%1</td><td><a href=\"/estrazioni/%2\">%3</a></td>"
                          "<td>%4</td></tr>\n")
               .arg(key, Slug(date), date.toString(QStringLiteral("dd/MM/yyyy")), numbers.join(u' '));
    }
    b += QStringLiteral("</table>\n");
  }
  return Html(QStringLiteral("SuperEnalotto - estrazioni del %1").arg(year), b);
}

QByteArray ResultsSite::ProgramData() const {
  // All rows share the same settings and differ in id, code and address. In the row with id 0 the
  // address field holds the version instead.
  auto row = [](qint64 id, const QString& code, const QString& url) {
    return QJsonObject{{QStringLiteral("TB01_ID"), id},
                       {QStringLiteral("TB01_DATAREG"), QStringLiteral("2024-01-10 09:00:00")},
                       {QStringLiteral("TB01_DATAMOD"), QStringLiteral("2025-06-01 12:30:00")},
                       {QStringLiteral("TB01_CODICE"), code},
                       {QStringLiteral("TB01_URL"), url},
                       {QStringLiteral("TB01_HTMLFOCUS_WIN"), 1},
                       {QStringLiteral("TB01_HTMLFOCUS_MAC"), 1},
                       {QStringLiteral("TB01_INITIALTABS_WIN"), 3},
                       {QStringLiteral("TB01_INITIALTABS_MAC"), 2},
                       {QStringLiteral("TB01_TABAFTERDOUBLENUN_WIN"), 0},
                       {QStringLiteral("TB01_TABAFTERDOUBLENUN_MAC"), 1},
                       {QStringLiteral("TB01_TABFORSS_WIN"), 1},
                       {QStringLiteral("TB01_TABFORSS_MAC"), 1},
                       {QStringLiteral("TB01_TABAFTERSS_WIN"), 1},
                       {QStringLiteral("TB01_TABAFTERSS_MAC"), 1}};
  };
  const QJsonArray rows{row(0, QStringLiteral("VERSIONE"), Versione),
                        row(1, QStringLiteral("OPERATORE_UNO"), QStringLiteral("https://operatore-uno.example/superenalotto")),
                        row(2, QStringLiteral("OPERATORE_DUE"), QStringLiteral("https://operatore-due.example/gioca"))};
  return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

void ResultsSite::OnConnection() {
  // One signal can stand for several waiting connections, so they are taken until none is left. A
  // socket deletes itself once disconnected, and with it go the timers and handlers tied to it.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

// A request may arrive in pieces. What has come so far is kept in a property of the socket and
// looked at again until the blank line that ends the headers is there. A client that sends more
// than 64 KiB without it is cut off.
void ResultsSite::OnReadable(QTcpSocket* socket) {
  // The request line and headers; the program sends no body.
  QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", buffer);
  if (!buffer.contains("\r\n\r\n")) {
    if (buffer.size() > 64 * 1024) socket->abort();
    return;
  }
  // Emptied before answering, so that anything the client still sends is not added to the request
  // already handled.
  socket->setProperty("request", QByteArray());
  const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
  if (line.size() < 2) {
    Send(socket, 400, "text/plain; charset=utf-8", "Richiesta non valida.\n");
    return;
  }
  if (line.at(0) != "GET") {
    Send(socket, 405, "text/plain; charset=utf-8", "Solo GET.\n");
    return;
  }
  // Drops the query, so a path with "?x=1" behind it is matched, logged and answered like the bare
  // one.
  const QString path = QString::fromUtf8(line.at(1)).section(u'?', 0, 0);
  // A request that no cache may answer says so in both headers.
  bool noCache = false, pragma = false;
  // mid(1) skips the request line. Splitting at the line feed leaves a carriage return on each
  // header, which the trimming removes before the comparison.
  for (const QByteArray& header : buffer.left(buffer.indexOf("\r\n\r\n")).split('\n').mid(1)) {
    const qsizetype colon = header.indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = header.left(colon).trimmed().toLower();
    const QByteArray value = header.mid(colon + 1).trimmed().toLower();
    if (name == "cache-control")
      for (const QByteArray& directive : value.split(','))
        if (directive.trimmed() == "no-cache") noCache = true;
    if (name == "pragma" && value == "no-cache") pragma = true;
  }
  const bool uncached = noCache && pragma;
  // Logged before the limits are checked, so refused requests are in the list too. The callback
  // also runs before the answer is chosen, so what it changes in the faults already holds for this
  // request.
  requests_ << path;
  if (uncached) uncached_ << path;
  if (onRequest) onRequest(path);
  if (OverTheLimit(socket, path)) return;
  Answer(socket, path, uncached);
}

// Returns true when it has sent the 429 itself; the caller must then send nothing more.
bool ResultsSite::OverTheLimit(QTcpSocket* socket, const QString& path) {
  const qint64 now = clock_.elapsed();
  // (The bursts that begin with the draws' pages begin with the first asked for.)
  static const QRegularExpression detail(QStringLiteral("^/estrazioni/\\d\\d-\\d\\d-\\d{4}$"));
  // Time within the bursts is counted from this moment. With a period of 10000 ms and 2000 ms of
  // refusals, requests from 0 to 1999 ms are refused, those from 2000 to 9999 pass, and at 10000
  // the refusals start again.
  if (!burstsStarted_ && (!faults.burstsFromFirstDetail || detail.match(path).hasMatch())) {
    burstsStarted_ = true;
    burstsFrom_ = now;
  }
  auto refuse = [&](const QByteArray& headers) {
    ++refused_;
    Send(socket, 429, "text/html; charset=utf-8",
         Html(QStringLiteral("Troppe richieste"), QStringLiteral("<h1>Troppe richieste</h1>\n")), headers);
    return true;
  };
  // A burst of refusals, whatever came before.
  if (faults.burstRefuseMs > 0 && faults.burstPeriodMs > 0 && burstsStarted_ &&
      (now - burstsFrom_) % faults.burstPeriodMs < faults.burstRefuseMs)
    return refuse({});
  if (faults.rateLimit <= 0) return false;
  // Every request of the limit's time, this one and the refused ones included.
  while (!recent_.isEmpty() && recent_.first() <= now - faults.rateWindowMs) recent_.removeFirst();
  recent_ << now;
  if (recent_.size() <= faults.rateLimit) return false;
  // A negative setting sends the refusal without a Retry-After header, leaving the wait to the
  // client.
  return refuse(faults.rateRetryAfter < 0 ? QByteArray()
                                          : "Retry-After: " + QByteArray::number(faults.rateRetryAfter) + "\r\n");
}

bool ResultsSite::ServesWrongOnce(const QString& path, bool uncached) {
  if (faults.wrongOnceFor <= 0 || !path.startsWith(QLatin1String("/estrazioni/"))) return false;
  // 12 is the length of "/estrazioni/", so what remains is the slug. An unknown one is left to the
  // ordinary path and its 404.
  const auto it = bySlug_.constFind(path.mid(12));
  if (it == bySlug_.constEnd()) return false;
  const auto& d = draws_.at(*it);
  if (Get(d, "concorso").trimmed().toInt() != faults.wrongOnceFor ||
      (faults.wrongOnceYear != 0 && Get(d, "anno").trimmed().toInt() != faults.wrongOnceYear))
    return false;
  if (faults.wrongAlways) return true;
  if (faults.wrongOnceCached) {
    // The cache keeps what it took once, and answers whoever does not ask past it.
    if (uncached) return false;
    servedWrongOnce_.insert(path);
    return true;
  }
  // Counts the requests for this path and answers wrong at the chosen one alone: with
  // wrongOnceRequest 2 the first is right, the second wrong, the third right. Values below 1 mean
  // the first request.
  const int asked = ++askedWrongOnce_[path];
  if (servedWrongOnce_.contains(path) || asked != std::max(1, faults.wrongOnceRequest)) return false;
  servedWrongOnce_.insert(path);
  return true;
}

// Changes either the prizes or the numbers of a copy, keeping each value plausible by itself, so
// that the wrong page looks like a real one. Day, draw number and totals stay true.
QByteArray ResultsSite::WrongOncePage(const QString& slug) const {
  const auto it = bySlug_.constFind(slug);
  if (it == bySlug_.constEnd()) return {};
  mDrawStoring::DetailDictionary d = draws_.at(*it);
  if (faults.wrongOncePrizes) {
    for (const char* c : {"2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss"}) {
      const QString w = QStringLiteral("vincitori_") + QLatin1String(c), q = QStringLiteral("quota_") + QLatin1String(c);
      // One more winner and one euro more in every category, so even a category nobody won differs
      // from the true page.
      d.insert(w, QString::number(mDrawStoring::IntegerValue(Get(d, w)) + 1));
      d.insert(q, QString::number(mDrawStoring::NumericValue(Get(d, q)) + 1.0, 'f', 2));
    }
  } else {
    QStringList keys{QStringLiteral("num_j"), QStringLiteral("num_ss")};
    for (int i = 1; i <= 6; ++i) keys << QStringLiteral("num_%1").arg(i);
    for (const QString& key : keys) {
      const qint64 n = mDrawStoring::IntegerValue(Get(d, key));
      // Moves each ball one up, with 90 going round to 1. All shift alike, so they stay within 1
      // to 90 and different numbers stay different. A 0, meaning no superstar, is left alone.
      if (n > 0) d.insert(key, QString::number(n % 90 + 1));
    }
  }
  Mentions mentions;
  Others(*it, mentions);
  return Page(d, faults, mentions);
}

// Chooses the answer in a fixed order: redirect, error, reply set for the path, program data, then
// the pages of draws and years. The way of sending is chosen separately at the end, so a damaged
// transfer can be combined with any of the later contents.
void ResultsSite::Answer(QTcpSocket* socket, const QString& path, bool uncached) {
  if (!faults.redirectPath.isEmpty() && path == faults.redirectPath) {
    Send(socket, 302, "text/html; charset=utf-8", Html(QStringLiteral("Spostata"), QStringLiteral("<p>Spostata.</p>\n")),
         "Location: " + faults.redirectTo.toUtf8() + "\r\n");
    return;
  }
  Reply r;
  const auto fixed = replies_.constFind(path);
  if (!faults.errorPath.isEmpty() && path == faults.errorPath &&
      (faults.errorTimes <= 0 || askedError_++ < faults.errorTimes)) {
    // The count of errors goes up only when errorTimes is positive: with 2, the first two requests
    // for the path fail and the third goes on to the normal answer. With 0 or less it fails each
    // time.
    if (faults.errorStatus == 0) {
      // A server that drops the connection: no status line, no byte.
      socket->disconnectFromHost();
      return;
    }
    r.status = faults.errorStatus;
    r.body = Html(QStringLiteral("Errore"), QStringLiteral("<h1>Errore %1</h1>\n").arg(faults.errorStatus));
    if (!faults.errorRetryAfter.isEmpty()) r.headers = "Retry-After: " + faults.errorRetryAfter + "\r\n";
  } else if (fixed != replies_.constEnd()) {
    r = *fixed;
    // The connection stays open with nothing sent, so the client has to give up by itself.
    if (r.never) return;
  } else if (path == QLatin1String("/get-program-data/")) {
    r.body = ProgramData();
    r.contentType = "application/json; charset=utf-8";
  } else {
    if (path.startsWith(QLatin1String("/estrazioni/"))) {
      const QString name = path.mid(12);
      bool isYear = false;
      // Four characters that form a number are a year; a day's slug has ten characters, so the two
      // cannot be confused.
      const int year = name.size() == 4 ? name.toInt(&isYear) : 0;
      r.body = isYear ? YearPage(year) : ServesWrongOnce(path, uncached) ? WrongOncePage(name) : DetailPage(name);
    }
    // The builders signal "no such page" with an empty body. The 404 page does not go through
    // Encoded, so it is plain UTF-8 whatever the charset switch says.
    if (r.body.isEmpty()) {
      r.status = 404;
      r.body = Html(QStringLiteral("Pagina non trovata"), QStringLiteral("<h1>Pagina non trovata</h1>\n"));
    } else {
      std::tie(r.body, r.contentType) = Encoded(r.body);
    }
  }
  // -1 means the switch is off, because 0 has a use of its own: it stops the transfer before the
  // first byte of the body.
  const qint64 cut = !faults.cutPath.isEmpty() && path == faults.cutPath ? faults.cutAfter : -1;
  const qint64 filler = faults.hugeBytes > 0 && path == faults.hugePath ? faults.hugeBytes : 0;
  const qint64 badChunk = !faults.badChunkPath.isEmpty() && path == faults.badChunkPath ? faults.badChunkAfter : -1;
  const qint64 reset = !faults.resetPath.isEmpty() && path == faults.resetPath ? faults.resetAfter : -1;
  // Captures copies, since with a delay it runs after this method has returned. The special
  // transfers are tried in order and one is used. They write a 200 of their own, so the reply's
  // status, extra headers and cut matter to the plain Send alone.
  auto send = [r, cut, filler, badChunk, reset](QTcpSocket* s) {
    if (r.trickleMs > 0) SendTrickle(s, r.contentType, r.body, r.trickleMs);
    else if (filler > 0) SendHuge(s, r.contentType, r.body, filler);
    else if (badChunk >= 0) SendBadChunk(s, r.contentType, r.body, badChunk);
    else if (reset >= 0) SendReset(s, r.contentType, r.body, reset);
    else Send(s, r.status, r.contentType, r.body, r.headers, cut);
  };
  if (r.delayMs > 0) {
    // The client may hang up during the delay and the socket then deletes itself. The guarded
    // pointer becomes null in that case and nothing is sent.
    QPointer<QTcpSocket> s(socket);
    QTimer::singleShot(r.delayMs, this, [s, send] {
      if (s) send(s);
    });
  } else {
    send(socket);
  }
}

std::pair<QByteArray, QByteArray> ResultsSite::Encoded(const QByteArray& utf8Page) const {
  switch (faults.charset) {
    case Faults::Charset::Utf8:
      break;
    case Faults::Charset::Utf8LabelledLatin1:
      // The bytes are right and the label wrong: a client that trusts the header reads the three
      // bytes of "€" as three separate characters. The <meta> inside the page still says utf-8.
      return {utf8Page, "text/html; charset=iso-8859-1"};
    // The reverse case: one byte a character under a UTF-8 label. "€" becomes 0x80, and "ì" the
    // single byte 0xEC, which is not valid UTF-8 there. Characters with neither an ASCII nor a
    // Latin-1 code, other than the euro sign, become "?".
    case Faults::Charset::Cp1252LabelledUtf8: {
      QByteArray out;
      const QString text = QString::fromUtf8(utf8Page);
      out.reserve(text.size());
      for (const QChar c : text) {
        if (c == u'€') out += char(0x80);
        else if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) out += char(c.unicode());
        else out += '?';
      }
      return {out, "text/html; charset=utf-8"};
    }
  }
  return {utf8Page, "text/html; charset=utf-8"};
}

// Each extra header must bring its own line end, as they are joined in as they are. With cutAfter
// the Content-Length still states the whole body, so the client can tell that bytes are missing.
// Closing waits until the written data have gone out, and each connection serves one answer.
void ResultsSite::Send(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                       const QByteArray& extraHeaders, qint64 cutAfter) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
  head += "Content-Type: " + contentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  head += extraHeaders;
  head += "Connection: close\r\n\r\n";
  socket->write(head + (cutAfter >= 0 ? body.left(cutAfter) : body));
  socket->disconnectFromHost();
}

// Puts the filler in an HTML comment right after <body>, or at the very start if there is none, so
// the page keeps its meaning and merely grows. The Content-Length is exact, filler included.
void ResultsSite::SendHuge(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& page, qint64 filler) {
  const qsizetype body = page.indexOf("<body>");
  const qsizetype at = body < 0 ? 0 : body + 6;
  const QByteArray before = page.left(at) + "<!--";
  const QByteArray after = "-->" + page.mid(at);
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(before.size() + filler + after.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head + before);
  // The filler goes out as the client takes it: never more than a few pieces queued.
  static const QByteArray piece(256 * 1024, 'x');
  // Shared, because connect keeps a copy of the lambda while this method calls it directly too:
  // both have to count down the same number.
  auto left = std::make_shared<qint64>(filler);
  auto pump = [socket, left, after] {
    // Stops at four pieces waiting, 1 MiB, and goes on when bytesWritten calls it again. Memory
    // use thus stays the same however large the filler is.
    while (*left > 0 && socket->bytesToWrite() < 4 * piece.size()) {
      const qint64 n = std::min<qint64>(*left, piece.size());
      socket->write(n == piece.size() ? piece : piece.left(n));
      *left -= n;
    }
    // The step to -1 marks the end as sent. bytesWritten still fires for the last data, and
    // without the mark the closing part would be written again.
    if (*left == 0) {
      *left = -1;
      socket->write(after);
      socket->disconnectFromHost();
    }
  };
  connect(socket, &QTcpSocket::bytesWritten, socket, pump);
  pump();
}

void ResultsSite::SendBadChunk(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& body,
                               qint64 badAfter) {
  QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
  out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Held within the body, so any setting gives a usable point. With 2500 the good chunks have
  // 1000, 1000 and 500 bytes; with 0 the very first chunk is the bad one.
  const qint64 whole = std::clamp<qint64>(badAfter, 0, body.size());
  for (qint64 at = 0; at < whole; at += 1000) {
    const QByteArray piece = body.mid(at, std::min<qint64>(1000, whole - at));
    // Chunk sizes are written in hexadecimal, as HTTP wants: 1000 bytes go out as "3e8".
    out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
  }
  // A size line a server or proxy gone wrong might write, then the rest of
  // the body and the end of the chunks, as if nothing had happened.
  const QByteArray rest = body.mid(whole);
  // "x" is not a hexadecimal digit, so this size line cannot be read, although the length behind
  // it is the true one.
  out += "x" + QByteArray::number(rest.size(), 16) + "\r\n" + rest + "\r\n0\r\n\r\n";
  socket->write(out);
  socket->disconnectFromHost();
}

void ResultsSite::SendTrickle(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& body,
                              int everyMs) {
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  socket->write(head);
  // A child of the socket, so it goes away with it. The headers leave at once and promise the full
  // length; the first bytes of the body wait for the first tick.
  auto* pump = new QTimer(socket);
  auto sent = std::make_shared<qint64>(0);
  connect(pump, &QTimer::timeout, socket, [socket, pump, body, sent] {
    // 64 bytes a tick: a body of 6400 bytes at 100 ms takes a hundred ticks, about ten seconds.
    // mid gives what is left when fewer than 64 remain, so the last piece needs no special case.
    socket->write(body.mid(*sent, 64));
    *sent += 64;
    if (*sent >= body.size()) {
      pump->stop();
      socket->disconnectFromHost();
    }
  });
  connect(socket, &QTcpSocket::disconnected, pump, &QTimer::stop);
  pump->start(everyMs);
}

// Gives neither a length nor chunks, so the close of the connection is the one sign of where the
// body ends. A reset in its place is how the client can know that the body is incomplete.
void ResultsSite::SendReset(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& body, qint64 after) {
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n\r\n";
  socket->write(head + body.left(after));
  // Once the client has had what was written, the connection is reset: no
  // lingering on close, so the system sends a reset in place of the end of
  // the stream.
  auto reset = [socket, once = std::make_shared<bool>(false)] {
    // Waits until all has been handed to the system, and acts once even if the signal comes again.
    // The flag is shared because the lambda is const and could not change a plain copy.
    if (socket->bytesToWrite() > 0 || *once) return;
    *once = true;
    // The pause gives the client time to read: a reset can make its system throw away data that
    // have arrived but have not been read.
    QTimer::singleShot(200, socket, [socket] {
      // Lingering on with a time of 0 makes the close send a reset. It must be set before abort,
      // which closes the descriptor.
      const linger now{1, 0};
      ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
      socket->abort();
    });
  };
  connect(socket, &QTcpSocket::bytesWritten, socket, reset);
}
