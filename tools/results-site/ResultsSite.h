#pragma once
// A local results site and product site for trying and testing the download:
// year pages "/estrazioni/<yyyy>" and detail pages "/estrazioni/<dd-mm-yyyy>"
// generated from the draw history file, in the shape the page reader reads,
// and the product site's "/get-program-data/" JSON (operators and newest
// version). A small HTTP/1.1 server on 127.0.0.1; every reply closes its
// connection.
//
// Pages: a year page lists the year's draws newest first, one table row each
// (">n/yy<" then the link to the detail page); the year after the last draw's
// has a page without draws; other years answer 404. A detail page carries the
// six balls, Jolly, SuperStar (empty before it existed), total winners, the
// jackpot and total won blocks, the prize pool, the prize table (6, 5+Jolly,
// 5, 4, 3, 2) and the SuperStar table (5 down to 0); amounts of draws before
// 10 December 2000 in lire, the others in euros.
//
// Fault switches (Faults) make it misbehave the way real servers do: the
// euro sign as a character reference, a charset label that lies, a reply cut
// short of its Content-Length, a chunked reply with a chunk-size line that is
// no number, a reply without Content-Length whose connection is reset, a year
// page that links a draw to the next draw's page, a page of many megabytes
// (sent in pieces), a redirect, and a limit on the requests a second (429
// with Retry-After beyond it). Page switches take away what the page
// reader's rules do not name (the heading with the date, the paragraph with
// the draw number, or everything but the markers the rules read), write a
// prize nobody won as "-" or the like, or state the draw in another form;
// others make pages speak of other draws as real pages do (boxes of the
// newest draws, links, banners, selectors, site headers, another game),
// serve another draw's page at a slug, write year pages in forms the search
// does not read, or write a missing SuperStar as "-"; others put the newest
// draw's prizes or summary in boxes of their own before the draw, another
// draw's whole article next to it, a box naming another draw between its
// heading and its numbers (with that draw's number in a "concorso" element),
// the previous draw whole in a section of the draw's own article, the next
// draw's jackpot in a box captioned by a paragraph, or the prize rows
// ascending.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "DrawStoring.h"

class QTcpServer;
class QTcpSocket;

class ResultsSite : public QObject {
  Q_OBJECT
 public:
  explicit ResultsSite(QObject* parent = nullptr);
  ~ResultsSite() override;

  // Reads the draws of the history file; false with an Italian *error.
  bool LoadHistory(const QString& csvPath, QString* error);
  // Publishes only the first `count` draws of the history (a site that has
  // not published the later ones yet).
  void LimitDraws(int count);
  // Listens on 127.0.0.1 (port 0: a free one); false when it cannot.
  bool Listen(quint16 port = 0);
  quint16 Port() const;
  // "http://127.0.0.1:<port>", for QUINTORA_RESULTS_URL and QUINTORA_SITE_URL.
  QString BaseUrl() const;

  // The version the program data announce ("2.48": none newer).
  QString Versione = QStringLiteral("2.48");

  // Faults of the site; all off by default.
  struct Faults {
    // How a detail page says which draw it is, besides the markers the page
    // reader reads: a heading "Estrazione SuperEnalotto del dd/mm/yyyy" and a
    // paragraph of class "concorso" "Concorso n. N/yy"; a heading with the
    // long Italian date ("sabato 9 maggio 2026") and "Concorso n. N del yyyy";
    // or the attributes data-concorso and data-anno on the numbers' block.
    enum class Identity { Short, Long, Attributes };
    Identity identity = Identity::Short;
    // Detail pages without the heading that states the date.
    bool noHeading = false;
    // Detail pages without the paragraph that states the draw number.
    bool noDrawParagraph = false;
    // Detail pages that write only what the page reader's rules read: the
    // balls, Jolly, SuperStar, total winners, the two jackpot-amount blocks,
    // the prize pool and the prize rows; no title, heading, paragraph,
    // attribute, caption or header row.
    bool contractOnly = false;
    // The prize of a category nobody won written as this text ("-", "n.d.",
    // "" ...) in place of "€ 0,00"; none: as an amount.
    std::optional<QString> unwonPrize;
    // How detail pages write the euro sign: "€", "&euro;&nbsp;" or "&#8364;".
    enum class Euro { Sign, NamedEntity, NumericEntity };
    Euro euro = Euro::Sign;
    // How HTML pages are encoded and labelled: UTF-8 labelled as such, UTF-8
    // labelled ISO-8859-1, or Windows-1252 labelled UTF-8.
    enum class Charset { Utf8, Utf8LabelledLatin1, Cp1252LabelledUtf8 };
    Charset charset = Charset::Utf8;
    // The reply of this path closes after `cutAfter` bytes of its body, while
    // its Content-Length announces the whole body.
    QString cutPath;
    qint64 cutAfter = 0;
    // The reply of this path is chunked, and the chunk-size line after
    // `badChunkAfter` bytes of its body is no number.
    QString badChunkPath;
    qint64 badChunkAfter = 0;
    // The reply of this path has no Content-Length and its connection is
    // reset (not closed) after `resetAfter` bytes of its body.
    QString resetPath;
    qint64 resetAfter = 0;
    // Year pages link this draw number (of any year) to the next draw's page.
    int swappedDraw = 0;
    // The page of this path carries `hugeBytes` bytes of filler (an HTML
    // comment) before its content, sent in pieces as the client reads.
    QString hugePath;
    qint64 hugeBytes = 0;
    // This path answers "302 Found" with this address as its Location.
    QString redirectPath;
    QString redirectTo;

    // What detail pages say besides their own draw, as real pages do (the
    // draw's own content stands in an <article> of the page):
    // a box of the site's three newest draws but the page's own, cells of class "concorso"
    // written "162/26" before or after the article, or rows carrying
    // data-concorso and data-anno after it;
    enum class NewestBox { None, CellsBefore, CellsAfter, RowsAfter };
    NewestBox newestBox = NewestBox::None;
    // a link to the previous draw before the article ("Estrazione precedente:
    // concorso n. 62/26 del 06/05/2026");
    bool previousLink = false;
    // a banner for the next draw before the article, with its data-concorso
    // and data-anno;
    bool nextBanner = false;
    // a year selector, its options carrying data-anno;
    bool yearSelector = false;
    // a site header whose <h1> names the day of the next draw;
    bool siteHeader = false;
    // a portal's first <h1>, about another game: "Lotto concorso n. 47 del ...";
    bool portalHeading = false;
    // the draw's content straight in the page's body, without the <article>.
    bool noArticle = false;
    // a ticker of the site's newest draw before the page's content, written
    // with the reading rules' own markers (six balls, Jolly, SuperStar), with
    // a heading "Ultima estrazione: concorso n. 162 del 09/10/2026" or bare;
    enum class Ticker { None, WithHeading, Bare };
    Ticker ticker = Ticker::None;
    // where the draw's own content stands: in an <article>; straight in a
    // <main> that first holds a box headed "Ultima estrazione: concorso n.
    // 162 del 09/10/2026" (a link, no numbers); in an <article> carrying
    // data-concorso and data-anno whose numbers and prizes stand in a
    // <section>; or straight in a <main> alone;
    enum class Layout { Article, MainWithBox, Section, Main };
    Layout layout = Layout::Article;
    // a heading "Prossimo concorso n. 64" first in the draw's content;
    bool nextHeadingFirst = false;
    // boxes of the site's newest draw before the draw's own content (inside
    // its <main>, when it stands in one), written with the reading rules' own
    // markers: its prize table (an <aside> headed "Quote dell'ultimo concorso
    // n. 162 del 09/10/2026", rows "2 punti" to "6 punti" and "5 punti +
    // Jolly" of <td> cells) and its summary (a "riquadro total-winners" block
    // headed "Ultimo concorso n. 162 del 09/10/2026", its winners in "elem2"
    // and a "Montepremi totale" row with its "righty" cell);
    bool latestPrizes = false;
    bool latestSummary = false;
    // the previous draw's whole article (heading, paragraph, numbers, summary
    // and prizes) in the same <main> as the draw's own, before or after it;
    enum class OtherArticle { None, Before, After };
    OtherArticle otherArticle = OtherArticle::None;
    // a box naming the site's newest draw between the draw's heading and its
    // numbers, "Concorso n. 162 del 09/10/2026: jackpot € 60.000.000,00" in
    // an <h3>, as a <div>, a <section> or an <aside>;
    enum class Promo { None, Div, Section, Aside };
    Promo promo = Promo::None;
    // the site's newest draw whole (its numbers, summary and prizes, with
    // its heading unless the page is the markers only) in a column beside
    // the draw's own content;
    bool latestAlongside = false;
    // the draw's heading and paragraph in a <header> of its article;
    bool headingInHeader = false;
    // the title of detail pages: the draw's own, a generic "Risultati
    // SuperEnalotto", or one that names another draw ("Prossima estrazione:
    // concorso n. 999 del 2026").
    enum class Title { Own, Generic, Other };
    Title title = Title::Own;
    // The page of this draw number (of any year) is the wrong page: by
    // default the page of the site's newest draw, with its title, heading,
    // paragraph and data attributes, and inside its article a table of the
    // draws before it that names the draw looked for; or the previous draw's
    // page under the title of the draw looked for; or the next draw's page;
    // or every value the previous draw's under the title, heading, paragraph
    // and data attributes of the draw looked for.
    int wrongPageFor = 0;
    enum class WrongPage { Newest, PreviousUnderItsTitle, Next, PreviousUnderOwnHeading, NextNumbers, NextPrizes,
                           NextSummary, NewestNumbersInstead, NewestPrizesInstead, NewestSummaryInstead,
                           NewestAfterSelfClosing };
    // (NextNumbers, NextPrizes, NextSummary: the page of the draw looked
    // for, its own but for the next draw's numbers (balls, Jolly and
    // SuperStar), its prize tables (winners and prizes of every category), or
    // its summary (jackpot, total winners, total won and prize pool) in place
    // of the draw's own; the newest draw's page, which has no next draw, is
    // its own. NewestNumbersInstead, NewestPrizesInstead and
    // NewestSummaryInstead: the page of the draw looked for without its own
    // numbers, prize tables or summary, and the site's newest draw's in a
    // bare box at the top of its <main>, before its article. The last: the
    // page without its own numbers, and the newest draw's whole result
    // hidden after a raw-text element written self-closing.)
    WrongPage wrongPage = WrongPage::Newest;
    // How year pages write their draws: ">63/26<" as the search reads them,
    // or in forms it does not read, "63/2026" or "> 63/26 <".
    enum class YearForm { Readable, FullYear, Spaced };
    YearForm yearForm = YearForm::Readable;
    // The text a detail page writes for a SuperStar of 0 (the draws before
    // it existed): nothing, or this ("-", "n.d." ...).
    std::optional<QString> noSuperStar;
    // The previous draw whole (its numbers, summary, prize pool and prize
    // tables) in a section of the draw's own content: headed "Concorso
    // precedente n. N del dd/mm/yyyy" between the draw's numbers and its
    // summary, or headed "Estrazione precedente" after the draw's prizes;
    enum class PreviousSection { None, BeforeSummary, AfterPrizes };
    PreviousSection previousSection = PreviousSection::None;
    // the draw's summary and prizes in a <section> never closed;
    bool summaryLeftOpen = false;
    // the next draw's jackpot first in the draw's content, in a box captioned
    // by a <p> "Prossima estrazione" (on a page without an article with the
    // Main layout);
    bool nextJackpot = false;
    // the prize rows ascending: "2 punti" up to "6 punti", then "5 punti +
    // Jolly", and "0 punti + SuperStar" up to "5 punti + SuperStar";
    bool ascendingPrizes = false;
    // the box naming the newest draw between the heading and the numbers
    // (promo) holding also that draw's number in a "concorso" element, "162/26".
    bool promoConcorso = false;
    // the next draw's summary alone (its total winners, jackpot and total won
    // blocks and its prize pool row, no numbers) in a <div> just before the
    // draw's own summary, and its prize table alone just before the draw's
    // own: captioned ("Ultimo concorso", "Quote ultimo concorso"), or not;
    enum class NextBox { None, Captioned, Bare };
    NextBox nextSummary = NextBox::None;
    NextBox nextPrizes = NextBox::None;
    // numbers alone (balls, Jolly, SuperStar) in a <div> between the draw's
    // own numbers and its summary: the next draw's captioned "Ultimo
    // concorso", captioned by its day without the year ("Estrazione di
    // giovedì 8 ottobre") or bare; or the previous draw's captioned by its day
    // without the year;
    enum class OtherNumbers { None, NextLatest, NextDay, NextBare, PreviousDay };
    OtherNumbers otherNumbers = OtherNumbers::None;
    // the boxes of the newest draw's prizes and summary (latestPrizes,
    // latestSummary) captioned "Quote dell'ultimo concorso" and "Ultimo
    // concorso", without its number and day;
    bool latestUnnamed = false;
    // a copy of the draw's summary with another prize pool in a <template>
    // and in a string of a <script>, before the draw's content;
    bool hiddenCopies = false;
    // the blank between a prize label's digit and "punti": one, "&nbsp;", or
    // two (a blank and a line break), as a browser shows them all alike.
    enum class LabelBlank { One, Nbsp, Two };
    LabelBlank labelBlank = LabelBlank::One;
    // No prize pool row in the draw's own content, and the newest draw's
    // alone at the top of the <main> in a box captioned "Quote dell'ultimo
    // concorso";
    bool poolInLatestBox = false;
    // the draw's own jackpot block without its class ("jackpot", not
    // "jackpot-amount"), and the newest draw's jackpot block at the top of the
    // <main> in a box captioned "Ultima estrazione";
    bool jackpotInLatestBox = false;
    // the total winners block writing its count in a <div class="valore
    // conteggio">, with no "elem2";
    bool winnersWithoutElem2 = false;
    // the draw's own prize tables, or its summary, prize pool and prize
    // tables, after its article in the same <main>.
    enum class AfterArticle { None, Prizes, All };
    AfterArticle afterArticle = AfterArticle::None;
    // (Set by the site for one page: what its content leaves out, which a
    // box of the newest draw holds instead.)
    enum class Instead { None, Numbers, Prizes, Summary };
    Instead instead = Instead::None;
    // For the wrong pages whose values a bare box of the newest draw holds
    // (NewestNumbersInstead ...): the box of the draw `insteadLater` draws
    // after the page's own in its place (0: the newest; a page cached while
    // that draw was the site's newest), at the top of the <main> or in an
    // <aside> after the article; and the wrong page only in the year
    // `wrongPageYear` (0: in any year).
    int insteadLater = 0;
    bool insteadInAside = false;
    int wrongPageYear = 0;
    // The boxes of poolInLatestBox and jackpotInLatestBox without their captions.
    bool latestBoxesBare = false;
    // A table of the site's five newest draws at the top of the <main>, each
    // row its number "162/26", its day and its numbers (the rules' own
    // markers): captioned "Ultimi 5 concorsi", or "Archivio recente".
    enum class LastFive { None, Captioned, Uncaptioned };
    LastFive lastFive = LastFive::None;
    // Each row of that table also carrying its draw's jackpot, in a
    // "jackpot-amount" block of its own.
    bool lastFiveJackpot = false;
    // The draw's summary in a box that also holds, in an <aside>, a second
    // "Montepremi totale" row with its "righty" cell, another amount.
    bool poolAside = false;
    // For the wrong page NewestAfterSelfClosing: the raw-text element written
    // self-closing ("<script/>", "<textarea/>", "<title/>") after which the
    // newest draw's whole result stands, up to the element's closing tag.
    enum class SelfClosing { Script, Textarea, Title };
    SelfClosing selfClosing = SelfClosing::Script;
    // (Set by the site for that page.)
    bool hiddenResult = false;
    // The page of this draw number (in the year `wrongOnceYear`, or in any
    // with 0) wrong for a while, as a site mends a page it published wrong:
    // every number (balls, Jolly and SuperStar) one higher (90 becomes 1),
    // or, with `wrongOncePrizes`, every category's winners one more and
    // every prize one euro more. Wrong to its first request only; or, with
    // `wrongOnceCached`, to every request that does not ask that no cache
    // answer it ("Cache-Control: no-cache" and "Pragma: no-cache"), as a
    // cache in front of the site keeps the wrong page it took once.
    // With `wrongOnceRequest` at K, the page is right but to its K-th
    // request (a site whose page changed for a moment); with `wrongAlways`,
    // wrong to every request, as a site publishes a draw wrong and corrects
    // it later (the test takes the fault away).
    int wrongOnceFor = 0;
    int wrongOnceYear = 0;
    bool wrongOncePrizes = false;
    bool wrongOnceCached = false;
    int wrongOnceRequest = 1;
    bool wrongAlways = false;
    // The requests of this path answered with the error status `errorStatus`
    // (an error page), as a cache or a server in trouble answers for a
    // moment: its first `errorTimes` requests, or every one with 0.
    // (Status 0: the connection is closed at once, with no reply at all.)
    QString errorPath;
    int errorTimes = 0;
    int errorStatus = 500;
    // The value of a Retry-After header on those error replies (none when
    // empty): "1", "600", an HTTP-date.
    QByteArray errorRetryAfter;
    // A site that limits its requests: beyond `rateLimit` requests in any
    // one second (those it refused counted too), a request is answered 429
    // with "Retry-After: <rateRetryAfter>" (seconds), or with no Retry-After
    // when `rateRetryAfter` is below 0, and nothing is served. 0: no limit.
    int rateLimit = 0;
    int rateRetryAfter = 1;
    // The time the limit counts its requests over, in ms: a second, or a
    // minute for a site that allows so many a minute.
    int rateWindowMs = 1000;
    // A site that refuses every request (429, no Retry-After) for
    // `burstRefuseMs` of every `burstPeriodMs`, counted from the site's
    // start (or from RestartBursts()), or with `burstsFromFirstDetail` from
    // the first request of a draw's page after that (the windows begin as
    // the draws' pages are asked for), and serves whatever comes the rest of
    // the time. 0: never. (Its refusals are no request of the limit's count.)
    int burstRefuseMs = 0;
    int burstPeriodMs = 0;
    bool burstsFromFirstDetail = false;
    // The page of this draw number (in the year `emptyCategoriesYear`, or in
    // any with 0) shows the prize categories `emptyCategories` ("2", "3",
    // ..., "5p", "0ss", ... "5ss") empty, € 0,00 with 0 winners, as a site
    // that publishes the prize table in stages; its other values as they
    // are; at every request.
    int emptyCategoriesFor = 0;
    int emptyCategoriesYear = 0;
    QStringList emptyCategories;
    // The pages of the draws before the euro label their prize pool
    // "Montepremi totale (lire)".
    bool poolLabelInLire = false;
    // The page of this draw number (in the year `emptySuperStarYear`, or in
    // any with 0) shows its SuperStar cell with this text in place of the
    // number ("" : an empty cell, "0"), as a site that publishes the six
    // numbers before the SuperStar: at every request.
    int emptySuperStarFor = 0;
    int emptySuperStarYear = 0;
    QString emptySuperStarText;
    // The page of this draw number (in the year `zeroYear`, or in any with 0)
    // shows the value `zeroKey` of its detail dictionary ("quota_5",
    // "vincitori_4", "numerototalevincite", "importototalevincite" ...) as 0,
    // whatever its other values say, at every request: a page that
    // contradicts itself.
    int zeroFor = 0;
    int zeroYear = 0;
    QString zeroKey;
    // The page of this draw number (in the year `noPrizesYear`, or in any
    // with 0) shows no prizes yet, as a site does minutes after a draw: every
    // category € 0,00 with 0 winners and the totals 0, its numbers, jackpot
    // and prize pool as they are; at every request.
    int noPrizesFor = 0;
    int noPrizesYear = 0;
  };
  Faults faults;

  // A fixed answer for one path, in place of the generated one.
  struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    bool never = false;  // the request is read and never answered
    int delayMs = 0;     // the answer comes after this delay
    int trickleMs = 0;   // the body goes out 64 bytes at a time, one piece every trickleMs
    QByteArray headers;  // more header lines, each ending "\r\n" ("Retry-After: 1\r\n")
  };
  void SetReply(const QString& path, const Reply& reply);
  // Drops the fixed answers, and what the fault wrongOnceFor has served wrong.
  void ClearReplies();
  // Every path requested, in order (those refused by the limit included).
  QStringList Requests() const { return requests_; }
  // How many requests the limit (rateLimit, or the bursts) refused.
  int Refused() const { return refused_; }
  // The bursts of refusals (burstRefuseMs) counted from now: one begins (with
  // burstsFromFirstDetail, at the next request of a draw's page).
  void RestartBursts() {
    burstsFrom_ = clock_.elapsed();
    burstsStarted_ = !faults.burstsFromFirstDetail;
  }
  // The paths of the requests that asked that no cache answer them (both
  // "Cache-Control: no-cache" and "Pragma: no-cache"), in order.
  QStringList UncachedRequests() const { return uncached_; }
  // The draw's page as the fault wrongOnceFor makes it wrong (empty when the
  // slug names no draw).
  QByteArray WrongOncePage(const QString& slug) const;
  // Called with each path as its request arrives (before the answer).
  std::function<void(const QString& path)> onRequest;

  // The generated answers.
  const QVector<mDrawStoring::DetailDictionary>& Draws() const { return draws_; }
  // The detail page of the draw named by the slug (with the page faults), or
  // empty when none.
  QByteArray DetailPage(const QString& slug) const;
  // The year page (with the swapped-draw fault), or empty for a year without a page.
  QByteArray YearPage(int year) const;
  QByteArray ProgramData() const;

  // The page of one draw of the history (static: tests use it on their own),
  // written as the page switches of `page` ask (euro sign, identity, what is
  // taken away, prizes nobody won, what it says of other draws: here there
  // are none to name but the next one).
  static QByteArray DetailPageOf(const mDrawStoring::DetailDictionary& draw, const Faults& page);
  static QByteArray DetailPageOf(const mDrawStoring::DetailDictionary& draw) { return DetailPageOf(draw, Faults()); }
  // Italian form of an amount: "." between thousands, "," before the decimals.
  static QString Italian(double value, int decimals);

 private:
  // The other draws a detail page names, when its switches ask for them.
  struct Mentions {
    QVector<mDrawStoring::DetailDictionary> newest;          // the site's newest draws but the page's own
    std::optional<mDrawStoring::DetailDictionary> previous;  // the draw before the page's
    QVector<mDrawStoring::DetailDictionary> earlier;         // a table of draws inside the article
    bool attributes = false;                                 // the numbers' block names its draw
    std::optional<mDrawStoring::DetailDictionary> latest;    // the site's newest draw (the page's own, maybe)
    std::optional<mDrawStoring::DetailDictionary> titled;    // the draw the title names, when not the page's
    std::optional<mDrawStoring::DetailDictionary> headed;    // the draw heading, paragraph and attributes name, when not the page's
    std::optional<mDrawStoring::DetailDictionary> next;      // the draw after the page's
    std::optional<mDrawStoring::DetailDictionary> later;     // the draw whose box stands in place of the page's values
    QVector<mDrawStoring::DetailDictionary> lastFive;        // the site's five newest draws, newest first
  };
  static QByteArray Page(const mDrawStoring::DetailDictionary& draw, const Faults& page, const Mentions& mentions);
  // What the page of the draw at `shown` says of the others (the site's
  // newest draws, the draws before and after it, ...), added to `mentions`.
  void Others(int shown, Mentions& mentions) const;
  // The draw's own content (statements, numbers, summary and prizes), not yet
  // in its article or <main>.
  static QString Content(const mDrawStoring::DetailDictionary& draw, const Faults& page, const Mentions& mentions);
  // A draw's summary blocks, prize pool and prize tables (in a section left
  // open when `open`).
  static QString SummaryAndPrizes(const mDrawStoring::DetailDictionary& draw, const Faults& page, bool open);
  // A draw's summary blocks and prize pool row; its prize tables (the main
  // one alone when `superstar` is false).
  static QString Summary(const mDrawStoring::DetailDictionary& draw, const Faults& page);
  static QString Prizes(const mDrawStoring::DetailDictionary& draw, const Faults& page, bool superstar = true);
  // The six balls, the Jolly and the SuperStar of a draw, in the box `open` starts.
  static QString Numbers(const mDrawStoring::DetailDictionary& draw, const Faults& page, const QString& open);
  void OnConnection();
  void OnReadable(QTcpSocket* socket);
  void Index();
  void Answer(QTcpSocket* socket, const QString& path, bool uncached);
  // Whether the request that just arrived is one too many for the limit
  // (rateLimit), or comes in a burst of refusals: then it is answered 429.
  bool OverTheLimit(QTcpSocket* socket, const QString& path);
  // Whether the fault wrongOnceFor serves the wrong page to this request.
  bool ServesWrongOnce(const QString& path, bool uncached);
  // Writes the reply and closes the connection once it is sent; with `cutAfter`
  // at 0 or more only that many bytes of the body go out.
  static void Send(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                   const QByteArray& extraHeaders = {}, qint64 cutAfter = -1);
  // The page with `filler` bytes of comment after its "<body>", written as the
  // socket drains.
  static void SendHuge(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& page, qint64 filler);
  // The reply chunked, the size line of the chunk after `badAfter` bytes not a number.
  static void SendBadChunk(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& body, qint64 badAfter);
  // The reply with its Content-Length, its body 64 bytes every `everyMs`.
  static void SendTrickle(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& body, int everyMs);
  // The reply without Content-Length, the connection reset after `after` bytes of its body.
  static void SendReset(QTcpSocket* socket, const QByteArray& contentType, const QByteArray& body, qint64 after);
  // An HTML page as the charset fault encodes and labels it.
  std::pair<QByteArray, QByteArray> Encoded(const QByteArray& utf8Page) const;

  QTcpServer* server_;
  QVector<mDrawStoring::DetailDictionary> draws_;
  QHash<QString, int> bySlug_;          // dd-mm-yyyy -> index in draws_
  QMap<int, QVector<int>> byYear_;      // year -> indexes, oldest first
  QHash<QString, Reply> replies_;
  QStringList requests_;
  QStringList uncached_;
  QSet<QString> servedWrongOnce_;  // the pages the fault wrongOnceFor has served wrong
  QHash<QString, int> askedWrongOnce_;  // the requests of the fault's page, by path
  int askedError_ = 0;  // the requests of the fault errorPath
  QElapsedTimer clock_;       // for the limit: since the site was made
  QVector<qint64> recent_;    // the requests of the limit's time, on clock_
  int refused_ = 0;
  qint64 burstsFrom_ = 0;     // on clock_
  bool burstsStarted_ = true;  // the count of the bursts has begun
};
