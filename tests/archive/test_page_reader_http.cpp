// The HTTP client against the local site: only a whole 2xx reply with a body
// counts; every other outcome (a transfer cut short, with or without a
// Content-Length, a reset connection, a bad chunk, a reply over the size cap,
// a redirect off the site or in a loop) is an error with its real reason in
// Italian, told as one that may pass when asked again (the statuses curl's
// --retry asks again, a connection that fails) or not, with the wait a 429 or
// a 503 asks for (Retry-After); a valid
// UTF-8 body is UTF-8 whatever its label, another one is decoded by its
// charset; a cancelled request raises nothing and ends its transfer at once;
// a certificate that cannot be
// trusted is said in Italian with either flavour of libcurl, and a missing
// libcurl in Italian alone.
#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ClsHttp.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "ResultsSite.h"

namespace {

// The text in Windows-1252: "€" is the byte 0x80, the accented vowels their
// Latin-1 bytes.
QByteArray Cp1252(const QString& text) {
  QByteArray out;
  for (const QChar c : text) out += c == u'€' ? char(0x80) : char(c.unicode());
  return out;
}

// Counts the client's two signals.
struct Signals {
  explicit Signals(ClsHttp& http) {
    QObject::connect(&http, &ClsHttp::ContentReceived, &context, [this](const QString&) { ++content; });
    QObject::connect(&http, &ClsHttp::ErrorReceived, &context, [this](int, const QString&) { ++error; });
  }
  QObject context;  // the connections end with the counter
  int content = 0;
  int error = 0;
};

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local site directly, whatever proxy the machine names.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(name);
    ASSERT_TRUE(site.Listen());
  }

  // Sends a GET for the path and waits for its outcome.
  void Get(const QString& path, qint64 timeout = 5) {
    http.TimeOutSeconds = timeout;
    http.CallHTTP(site.BaseUrl() + path, QStringLiteral("GET"));
    ASSERT_TRUE(guitest::WaitUntil([this] { return !http.InCorso(); }, 15000));
  }

  ResultsSite site;
  ClsHttp http;
};

}  // namespace

TEST_F(HttpClient, OnlyA2xxReplyWithABodyCounts) {
  const struct {
    const char* name;
    ResultsSite::Reply reply;
    bool good;
    const char* result;  // the body kept, or the reason of the error
  } cases[] = {
      {"200 with blanks around the page", {200, "  \n<html>pagina</html>\r\n\n"}, true, "<html>pagina</html>"},
      {"404 with a page", {404, "<html>Pagina non trovata</html>"}, false, "HTTP 404 (pagina non trovata)"},
      {"500 with a page", {500, "<html>Errore</html>"}, false, "HTTP 500 (errore interno del server)"},
      {"200 with a blank body", {200, " \r\n "}, false, "risposta vuota (HTTP 200)"},
      {"200 with no body", {200, ""}, false, "risposta vuota (HTTP 200)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.SetReply(QStringLiteral("/pagina"), c.reply);
    http.sData = QStringLiteral("prima");  // a caller's text is never cleared by the client
    Signals spy(http);
    Log::Capture debug;
    Get(QStringLiteral("/pagina"));
    EXPECT_EQ(http.StatusHttp(), c.reply.status);
    if (c.good) {
      EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Ricevuto);
      EXPECT_EQ(http.sData, QString::fromUtf8(c.result));
      EXPECT_EQ(spy.content, 1);
      EXPECT_EQ(spy.error, 0);
      EXPECT_TRUE(debug.Contains(QStringLiteral("ClsHttp.zContentReceivedMac - END")));
    } else {
      EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
      EXPECT_EQ(http.Errore(), QString::fromUtf8(c.result));
      EXPECT_EQ(http.sData, QStringLiteral("prima"));
      EXPECT_EQ(spy.content, 0);
      EXPECT_EQ(spy.error, 1);
      EXPECT_TRUE(debug.AnyStartsWith(QStringLiteral("ClsHttp.zErrorMac - Err: ")));
    }
  }
}

TEST_F(HttpClient, TimeOutAndRefusedConnectionAreErrors) {
  site.SetReply(QStringLiteral("/muto"), {200, "", "text/html", true});
  Get(QStringLiteral("/muto"), 1);
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
  EXPECT_EQ(http.Errore(), QStringLiteral("tempo scaduto dopo 1 s"));
  EXPECT_TRUE(http.sData.isEmpty());
  EXPECT_FALSE(http.Irraggiungibile());

  // A port where nothing listens: the site cannot be reached at all.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closed = probe.serverPort();
  probe.close();
  http.CallHTTP(QStringLiteral("http://127.0.0.1:%1/estrazioni/2024").arg(closed), QStringLiteral("GET"));
  ASSERT_TRUE(guitest::WaitUntil([this] { return !http.InCorso(); }));
  EXPECT_EQ(http.Errore(), QStringLiteral("connessione rifiutata"));
  EXPECT_TRUE(http.Irraggiungibile());
  // ... and one that answers again can.
  site.SetReply(QStringLiteral("/estrazioni/2024"), {200, "<html>ok</html>", "text/html"});
  Get(QStringLiteral("/estrazioni/2024"), 5);
  EXPECT_FALSE(http.Irraggiungibile());
}

// A failure that came quickly and may pass (the statuses curl's --retry asks
// again, a reply with nothing in it, a transfer reset or cut short) is told
// from one that would only come again or make the player wait: any other
// status, the time-out, a port where nothing listens, a page over the cap, a
// redirect off the site. A reply had is neither.
TEST_F(HttpClient, AQuickFailureThatMayPassIsToldFromOneThatWouldNot) {
  const QString path = QStringLiteral("/pagina");
  const QByteArray page = "<html>" + QByteArray(20000, 'a') + "</html>";
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closed = probe.serverPort();
  probe.close();
  struct Case {
    std::string name;
    ResultsSite::Reply reply;
    std::function<void(ResultsSite::Faults&)> fault;
    bool passing;
    QString url;  // another address than the site's path
  };
  std::vector<Case> cases = {
      {"a page", {200, page}, {}, false, {}},
      {"200 with nothing in it", {200, ""}, {}, true, {}},
      {"cut short", {200, page}, [&](auto& f) { f.cutPath = path, f.cutAfter = 100; }, true, {}},
      {"reset", {200, page}, [&](auto& f) { f.resetPath = path, f.resetAfter = 100; }, true, {}},
      {"a bad chunk", {200, page}, [&](auto& f) { f.badChunkPath = path, f.badChunkAfter = 100; }, true, {}},
      {"the time-out", {200, "", "text/html", true}, {}, false, {}},
      {"over the cap", {200, page}, [&](auto& f) { f.hugePath = path, f.hugeBytes = 5ll * 1024 * 1024; }, false, {}},
      {"a redirect off the site", {200, page},
       [&](auto& f) { f.redirectPath = path, f.redirectTo = QStringLiteral("http://example.invalid/"); }, false, {}},
      {"nothing listens", {}, {}, false, QStringLiteral("http://127.0.0.1:%1/pagina").arg(closed)},
  };
  // The statuses that may pass (a request the server did not wait for, one
  // too many, a server or a gateway in trouble for a moment), and some that
  // would only come again.
  for (const int status : {408, 429, 500, 502, 503, 504})
    cases.push_back({"HTTP " + std::to_string(status), {status, "<html>Errore</html>"}, {}, true, {}});
  for (const int status : {400, 401, 403, 404, 410, 501, 505})
    cases.push_back({"HTTP " + std::to_string(status), {status, "<html>Errore</html>"}, {}, false, {}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.faults = {};
    if (c.fault) c.fault(site.faults);
    site.SetReply(path, c.reply);
    http.TimeOutSeconds = 1;
    http.CallHTTP(c.url.isEmpty() ? site.BaseUrl() + path : c.url, QStringLiteral("GET"));
    ASSERT_TRUE(guitest::WaitUntil([this] { return !http.InCorso(); }, 15000));
    EXPECT_EQ(http.StatoRichiesta() == ClsHttp::Stato::Errore, c.name != "a page") << http.Errore().toStdString();
    EXPECT_EQ(http.Transitorio(), c.passing) << http.Errore().toStdString();
  }
}

// The wait a site asks for with a 429 or a 503 (Retry-After: a number of
// seconds, or an HTTP-date in any of its three forms, counted from the site's
// own clock when the reply gives it) is read; with another status, or
// written as no wait, there is none.
TEST_F(HttpClient, TheWaitASiteAsksForIsRead) {
  const QByteArray date = "Date: Wed, 21 Oct 2015 07:28:00 GMT\r\n";
  const struct {
    const char* name;
    int status;
    QByteArray headers;
    qint64 wait;  // seconds; -1: none
  } cases[] = {
      {"429, 1 s", 429, "Retry-After: 1\r\n", 1},
      {"503, 120 s", 503, "Retry-After: 120\r\n", 120},
      {"429, 0 s", 429, "Retry-After: 0\r\n", 0},
      {"429, a date 30 s after the site's clock", 429, date + "Retry-After: Wed, 21 Oct 2015 07:28:30 GMT\r\n", 30},
      {"503, a date in the form of RFC 850", 503, date + "Retry-After: Wednesday, 21-Oct-15 07:29:00 GMT\r\n", 60},
      {"503, a date in the form of asctime", 503, date + "Retry-After: Wed Oct 21 07:38:00 2015\r\n", 600},
      {"429, a date gone by", 429, date + "Retry-After: Wed, 21 Oct 2015 07:20:00 GMT\r\n", 0},
      {"429, more digits than any clock", 429, "Retry-After: 99999999999999999999\r\n", 366 * 24 * 3600},
      {"429, nothing said", 429, "", -1},
      {"429, words", 429, "Retry-After: presto\r\n", -1},
      {"429, a negative number", 429, "Retry-After: -5\r\n", -1},
      {"503, a date that is none", 503, "Retry-After: Wed, 31 Feb 2015 07:28:30 GMT\r\n", -1},
      {"500 with a wait", 500, "Retry-After: 5\r\n", -1},
      {"a page with a wait", 200, "Retry-After: 5\r\n", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResultsSite::Reply reply{c.status, "<html>Troppe richieste</html>"};
    reply.headers = c.headers;
    site.SetReply(QStringLiteral("/pagina"), reply);
    Get(QStringLiteral("/pagina"));
    EXPECT_EQ(http.AttesaChiesta(), c.wait);
  }
  // Without the site's clock, from the program's.
  const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc());
  EXPECT_EQ(ClsHttp::AttesaChiesta("Wed, 21 Oct 2015 07:28:45 GMT", {}, now), 45);
  EXPECT_EQ(ClsHttp::AttesaChiesta("Wed, 21 Oct 2015 07:28:45 GMT", "soon", now), 45);
}

// The euro sign survives whatever charset the reply names, so an amount never
// loses its number to a wrongly decoded sign.
TEST_F(HttpClient, BodyIsDecodedByItsCharset) {
  const QString text = QStringLiteral("<td>€ 1.234,56</td> àèìòù");
  QStringEncoder latin9("ISO-8859-15");
  const struct {
    const char* name;
    QByteArray body;
    QByteArray type;
  } cases[] = {
      {"utf-8 named", text.toUtf8(), "text/html; charset=utf-8"},
      {"no charset", text.toUtf8(), "text/html"},
      {"quoted charset", text.toUtf8(), "text/html; charset=\"UTF-8\""},
      {"latin-9 named", latin9.encode(text), "text/html; charset=ISO-8859-15"},
      {"unknown charset", text.toUtf8(), "text/html; charset=x-non-esiste"},
      // Labels that lie: the body's own bytes decide.
      {"utf-8 labelled iso-8859-1", text.toUtf8(), "text/html; charset=iso-8859-1"},
      {"utf-8 labelled windows-1252", text.toUtf8(), "text/html; charset=windows-1252"},
      {"windows-1252 labelled utf-8", Cp1252(text), "text/html; charset=utf-8"},
      {"windows-1252 labelled iso-8859-1", Cp1252(text), "text/html; charset=ISO-8859-1"},
      {"windows-1252 with no label", Cp1252(text), "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.SetReply(QStringLiteral("/euro"), {200, c.body, c.type});
    Get(QStringLiteral("/euro"));
    EXPECT_EQ(http.sData, text);
  }
}

// A body that is not UTF-8 and names no other charset is Windows-1252: its
// row 0x80 to 0x9F gives the euro sign and the typographic marks the pages
// use (the five bytes it leaves undefined keep their Latin-1 value); every
// other byte is its Latin-1 character.
TEST(HttpDecoding, Windows1252RowIsItsCharacters) {
  QByteArray high;
  for (int b = 0x80; b < 0xA0; ++b) high += char(b);
  const char16_t expected[] = u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152"
                              u"\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122"
                              u"\u0161\u203A\u0153\u009D\u017E\u0178";
  for (const char* type : {"text/html", "text/html; charset=utf-8", "text/html; charset=iso-8859-1"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(ClsHttp::Decodifica(high + "\xE0 \xA0\xFF", QString::fromLatin1(type)),
              QString::fromUtf16(expected) + QStringLiteral("\u00E0 \u00A0\u00FF"));
  }
}

TEST_F(HttpClient, CancelledRequestRaisesNothing) {
  site.SetReply(QStringLiteral("/lenta"), {200, "<html>tardi</html>", "text/html", false, 300});
  Signals spy(http);
  http.TimeOutSeconds = 5;
  http.CallHTTP(site.BaseUrl() + QStringLiteral("/lenta"), QStringLiteral("GET"));
  EXPECT_TRUE(http.InCorso());
  http.CancelHttp();
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Inattivo);
  guitest::WaitUntil([] { return false; }, 700);  // the late answer has come and gone
  EXPECT_EQ(spy.content, 0);
  EXPECT_EQ(spy.error, 0);
  EXPECT_TRUE(http.sData.isEmpty());

  // The client is usable again.
  site.SetReply(QStringLiteral("/lenta"), {200, "<html>subito</html>"});
  Get(QStringLiteral("/lenta"));
  EXPECT_EQ(http.sData, QStringLiteral("<html>subito</html>"));
}

// A request cancelled while its reply trickles in ends its transfer at once:
// the server sees the connection closed within a second, long before the
// reply or the time-out would have ended it.
TEST_F(HttpClient, CancelEndsATransferThatTrickles) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QElapsedTimer clock;
  qint64 closedAt = -1;
  int sent = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* s = server.nextPendingConnection();
    QObject::connect(s, &QTcpSocket::disconnected, [&] {
      if (clock.isValid()) closedAt = clock.elapsed();
    });
    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n");
    auto* pump = new QTimer(s);
    QObject::connect(pump, &QTimer::timeout, s, [s, &sent] {
      s->write(QByteArray(16, 'x'));
      sent += 16;
    });
    QObject::connect(s, &QTcpSocket::disconnected, pump, &QTimer::stop);
    pump->start(20);
  });
  Signals spy(http);
  http.TimeOutSeconds = 30;
  http.CallHTTP(QStringLiteral("http://127.0.0.1:%1/lenta").arg(server.serverPort()), QStringLiteral("GET"));
  ASSERT_TRUE(guitest::WaitUntil([&] { return sent >= 16 * 20; }, 5000)) << "the reply is trickling in";
  clock.start();
  http.CancelHttp();
  ASSERT_TRUE(guitest::WaitUntil([&] { return closedAt >= 0; }, 5000));
  EXPECT_LT(closedAt, 1000);
  EXPECT_EQ(spy.content + spy.error, 0);
}

// A body shorter than its Content-Length is no page, however much of it came.
TEST_F(HttpClient, TransferCutShortIsAnError) {
  const QByteArray page = "<html>" + QByteArray(20000, 'a') + "</html>";
  for (const qint64 cut : {0ll, 1ll, 8000ll, qint64(page.size()) - 1}) {
    SCOPED_TRACE(cut);
    site.SetReply(QStringLiteral("/tagliata"), {200, page});
    site.faults.cutPath = QStringLiteral("/tagliata");
    site.faults.cutAfter = cut;
    http.sData = QStringLiteral("prima");
    Signals spy(http);
    Get(QStringLiteral("/tagliata"));
    EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
    EXPECT_EQ(http.Errore(), QStringLiteral("trasferimento incompleto (ricevuti %1 byte su %2)").arg(cut).arg(page.size()));
    EXPECT_EQ(http.sData, QStringLiteral("prima"));
    EXPECT_EQ(spy.error, 1);
    EXPECT_EQ(spy.content, 0);
  }
  // The whole body is a page.
  site.faults.cutAfter = page.size();
  Get(QStringLiteral("/tagliata"));
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Ricevuto);
  EXPECT_EQ(http.sData.size(), page.size());
}

// No reply is taken beyond MaxBytes: an announced length over it, or a body
// that keeps coming, ends the request with the reason; a body up to the cap
// is a page.
TEST_F(HttpClient, RepliesAreCappedAtMaxBytes) {
  const QString tooBig = QStringLiteral("pagina troppo grande (oltre 4 MB)");
  site.SetReply(QStringLiteral("/annunciata"), {200, QByteArray(ClsHttp::kMaxBytes + 1, 'x')});
  Get(QStringLiteral("/annunciata"));
  EXPECT_EQ(http.Errore(), tooBig);

  site.SetReply(QStringLiteral("/enorme"), {200, "<html><body><p>Pagina</p></body></html>"});
  site.faults.hugePath = QStringLiteral("/enorme");
  site.faults.hugeBytes = 100ll * 1024 * 1024;
  Get(QStringLiteral("/enorme"));
  EXPECT_EQ(http.Errore(), tooBig);
  EXPECT_TRUE(http.sData.isEmpty());

  // A page up to the cap arrives in many pieces: every byte in its place.
  site.faults = {};
  QByteArray filler;
  for (int i = 0; filler.size() < ClsHttp::kMaxBytes - 13; ++i) filler += QByteArray::number(i) + ' ';
  filler.truncate(ClsHttp::kMaxBytes - 13);
  const QByteArray full = "<html>" + filler + "</html>";
  ASSERT_EQ(full.size(), ClsHttp::kMaxBytes);
  site.SetReply(QStringLiteral("/piena"), {200, full});
  Get(QStringLiteral("/piena"));
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Ricevuto);
  EXPECT_TRUE(http.sData == QString::fromLatin1(full));
}

// Redirects stay on the site: the same host over https, or the request's own
// scheme and port; never another host, never down to plain http.
TEST_F(HttpClient, RedirectsStayOnTheSite) {
  const struct {
    const char* from;
    const char* to;
    bool followed;
  } rules[] = {
      {"https://www.superenalotto.net/estrazioni/2026", "https://www.superenalotto.net/archivio/2026", true},
      {"https://www.superenalotto.net/estrazioni/2026", "https://WWW.SuperEnalotto.net:443/x", true},
      {"http://www.superenalotto.net/estrazioni/2026", "https://www.superenalotto.net/estrazioni/2026", true},
      {"http://127.0.0.1:8765/estrazioni/2026", "http://127.0.0.1:8765/copia/2026", true},
      {"https://www.superenalotto.net/estrazioni/2026", "http://www.superenalotto.net/estrazioni/2026", false},
      {"https://www.superenalotto.net/estrazioni/2026", "https://superenalotto.net/estrazioni/2026", false},
      {"https://www.superenalotto.net/estrazioni/2026", "https://www.superenalotto.net.example/x", false},
      {"https://www.superenalotto.net/estrazioni/2026", "https://www.superenalotto.net:8443/x", false},
      {"http://127.0.0.1:8765/estrazioni/2026", "http://127.0.0.1:9999/estrazioni/2026", false},
      {"http://127.0.0.1:8765/estrazioni/2026", "http://localhost:8765/estrazioni/2026", false},
      {"http://127.0.0.1:8765/estrazioni/2026", "ftp://127.0.0.1:8765/x", false},
      {"https://www.superenalotto.net/estrazioni/2026", "file:///etc/passwd", false},
  };
  for (const auto& r : rules)
    EXPECT_EQ(ClsHttp::RedirectAmmesso(QUrl(QString::fromLatin1(r.from)), QUrl(QString::fromLatin1(r.to))), r.followed)
        << r.from << " -> " << r.to;

  // Within the site the page is fetched where it moved; off the site it is not.
  site.SetReply(QStringLiteral("/nuova"), {200, "<html>spostata qui</html>"});
  site.faults.redirectPath = QStringLiteral("/vecchia");
  site.faults.redirectTo = site.BaseUrl() + QStringLiteral("/nuova");
  Get(QStringLiteral("/vecchia"));
  EXPECT_EQ(http.sData, QStringLiteral("<html>spostata qui</html>"));

  http.sData.clear();
  site.faults.redirectTo = QStringLiteral("http://localhost:%1/nuova").arg(site.Port());
  const int asked = int(site.Requests().size());
  Get(QStringLiteral("/vecchia"));
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
  EXPECT_EQ(http.Errore(), QStringLiteral("reindirizzamento non ammesso verso ") + site.faults.redirectTo);
  EXPECT_TRUE(http.sData.isEmpty());
  EXPECT_EQ(site.Requests().mid(asked), QStringList({QStringLiteral("/vecchia")}));  // /nuova never asked for
}

// A redirect that fails says why, never the status of the redirect itself: a
// loop is too many redirects (five followed, then none); a redirect the site
// may make, to its https port where nothing answers, is the refused connection.
TEST_F(HttpClient, AFailedRedirectSaysTheRealReason) {
  site.faults.redirectPath = QStringLiteral("/giro");
  site.faults.redirectTo = site.BaseUrl() + QStringLiteral("/giro");
  const int asked = int(site.Requests().size());
  Get(QStringLiteral("/giro"));
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
  EXPECT_EQ(http.Errore(), QStringLiteral("troppi reindirizzamenti"));
  EXPECT_EQ(site.Requests().size() - asked, 6);

  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, 443);
  if (probe.waitForConnected(1000)) GTEST_SKIP() << "something answers on 127.0.0.1:443";
  site.faults.redirectPath = QStringLiteral("/sicura");
  site.faults.redirectTo = QStringLiteral("https://127.0.0.1/sicura");
  Get(QStringLiteral("/sicura"));
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
  EXPECT_EQ(http.Errore(), QStringLiteral("connessione rifiutata"));
}

// A reply whose end is not its body's end is no page, also without a
// Content-Length: a chunk whose size line is no number, a connection reset
// before the body was whole.
TEST_F(HttpClient, CutRepliesWithoutALengthAreErrors) {
  const QByteArray page = "<html>" + QByteArray(20000, 'a') + "</html>";
  for (const qint64 at : {0ll, 1500ll, 8000ll}) {
    for (const bool chunk : {true, false}) {
      SCOPED_TRACE(std::string(chunk ? "chunk " : "reset ") + std::to_string(at));
      site.faults = {};
      site.SetReply(QStringLiteral("/tagliata"), {200, page});
      (chunk ? site.faults.badChunkPath : site.faults.resetPath) = QStringLiteral("/tagliata");
      (chunk ? site.faults.badChunkAfter : site.faults.resetAfter) = at;
      http.sData = QStringLiteral("prima");
      Signals spy(http);
      Get(QStringLiteral("/tagliata"));
      EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
      EXPECT_EQ(http.Errore(), chunk ? QStringLiteral("trasferimento interrotto: risposta a blocchi non valida")
                                     : QStringLiteral("trasferimento interrotto: connessione interrotta bruscamente dal server"));
      EXPECT_EQ(http.sData, QStringLiteral("prima"));
      EXPECT_EQ(spy.error, 1);
      EXPECT_EQ(spy.content, 0);
    }
  }
}

// Why a certificate is not trusted, from what either flavour of libcurl
// reports (OpenSSL's verification code, GnuTLS's status bits and a
// certificate that names itself as its issuer, libcurl's own check of the
// name), in Italian.
TEST(HttpCertificates, TheReasonInItalian) {
  using T = ClsHttp::Tls;
  const QString hostOpenSsl = QStringLiteral("SSL: certificate subject name '127.0.0.1' does not match target host name 'localhost'");
  const QString hostGnuTls = QStringLiteral("SSL: certificate subject name (127.0.0.1) does not match target host name 'localhost'");
  const QString failed = QStringLiteral("server certificate verification failed. CAfile: none CRLfile: none");
  const struct {
    T tls;
    long verify;
    QString detail;
    bool selfSigned;
    const char* reason;  // after "certificato del sito non attendibile"
  } cases[] = {
      {T::OpenSsl, 18, "SSL certificate problem: self-signed certificate", false, ": autofirmato"},
      {T::OpenSsl, 19, "SSL certificate problem: self-signed certificate in certificate chain", false, ": autofirmato"},
      {T::OpenSsl, 20, "SSL certificate problem: unable to get local issuer certificate", false,
       ": emesso da un'autorità non riconosciuta"},
      {T::OpenSsl, 10, "SSL certificate problem: certificate has expired", false, ": scaduto"},
      {T::OpenSsl, 9, "SSL certificate problem: certificate is not yet valid", false, ": non ancora valido"},
      {T::OpenSsl, 23, "SSL certificate problem: certificate revoked", false, ": revocato"},
      {T::OpenSsl, 1, hostOpenSsl, false, ": rilasciato per un altro sito"},
      {T::OpenSsl, 0, hostOpenSsl, false, ": rilasciato per un altro sito"},
      {T::OpenSsl, 50, "SSL certificate problem: application verification failure", false, ""},
      {T::GnuTls, 0x42, failed, true, ": autofirmato"},
      {T::GnuTls, 0x42, failed, false, ": emesso da un'autorità non riconosciuta"},
      {T::GnuTls, 0x402, failed, false, ": scaduto"},
      {T::GnuTls, 0x202, failed, false, ": non ancora valido"},
      {T::GnuTls, 0x22, failed, false, ": revocato"},
      {T::GnuTls, 0, hostGnuTls, false, ": rilasciato per un altro sito"},
      {T::GnuTls, 0x2, failed, false, ""},
      {T::Altra, -8172, "Peer's certificate issuer has been marked as not trusted by the user.", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail.toStdString());
    EXPECT_EQ(ClsHttp::MotivoCertificato(c.tls, c.verify, c.detail, c.selfSigned),
              QStringLiteral("certificato del sito non attendibile") + QString::fromUtf8(c.reason));
  }
}

namespace {

// An https server of a certificate signed by itself: openssl's s_server.
class SelfSignedServer {
 public:
  // False (with the reason) when openssl cannot be run here.
  bool Start(QString* why) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
      *why = QStringLiteral("openssl non installato");
      return false;
    }
    const QString key = dir_.filePath(QStringLiteral("chiave.pem")), cert = dir_.filePath(QStringLiteral("cert.pem"));
    QProcess req;
    req.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                        "-subj", "/CN=127.0.0.1"});
    if (!req.waitForFinished(60000) || req.exitCode() != 0) {
      *why = QStringLiteral("certificato non creato: ") + QString::fromLocal8Bit(req.readAllStandardError());
      return false;
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return false;
    port_ = probe.serverPort();
    probe.close();
    server_.start(openssl, {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port_), "-cert", cert, "-key",
                            key, "-www", "-quiet"});
    if (!server_.waitForStarted(10000)) return false;
    // Ready once it accepts a connection.
    for (int i = 0; i < 200; ++i) {
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, port_);
      if (s.waitForConnected(100)) return true;
      guitest::WaitUntil([] { return false; }, 50);
    }
    *why = QStringLiteral("s_server non risponde");
    return false;
  }
  ~SelfSignedServer() {
    server_.kill();
    server_.waitForFinished(5000);
  }
  QString Url() const { return QStringLiteral("https://127.0.0.1:%1/").arg(port_); }

 private:
  QTemporaryDir dir_;
  QProcess server_;
  quint16 port_ = 0;
};

// Runs HttpChild.DISABLED_Flavour in a process of its own, with this libcurl.
int RunChild(const QString& libcurl, const QString& tlsUrl, const QString& expected, QString* output) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUINTORA_LIBCURL"), libcurl);
  env.insert(QStringLiteral("QUINTORA_TEST_TLS"), tlsUrl);
  env.insert(QStringLiteral("QUINTORA_TEST_ATTESO"), expected);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=HttpChild.DISABLED_Flavour")});
  if (!child.waitForFinished(120000)) child.kill();
  *output = QString::fromLocal8Bit(child.readAll());
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

}  // namespace

// Run by ACertificateSignedByItselfIsSaid in a process of its own (disabled,
// so that only that test starts it), with the libcurl QUINTORA_LIBCURL names:
// the https address QUINTORA_TEST_TLS fails with the reason
// QUINTORA_TEST_ATTESO, and the local site answers unless libcurl is missing.
TEST(HttpChild, DISABLED_Flavour) {
  const QString tls = qEnvironmentVariable("QUINTORA_TEST_TLS");
  if (tls.isEmpty()) GTEST_SKIP() << "started by HttpClient.ACertificateSignedByItselfIsSaid";
  const QString expected = qEnvironmentVariable("QUINTORA_TEST_ATTESO");
  Log::Capture debug;
  ClsHttp http;
  http.CallHTTP(tls, QStringLiteral("GET"));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !http.InCorso(); }, 30000));
  EXPECT_EQ(http.Errore(), expected);
  ResultsSite site;
  site.SetReply(QStringLiteral("/pagina"), {200, "<html>pagina</html>"});
  ASSERT_TRUE(site.Listen());
  http.CallHTTP(site.BaseUrl() + QStringLiteral("/pagina"), QStringLiteral("GET"));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !http.InCorso(); }, 30000));
  if (expected.startsWith(QLatin1String("libreria"))) {
    EXPECT_EQ(http.Errore(), expected);
  } else {
    EXPECT_EQ(http.sData, QStringLiteral("<html>pagina</html>"));
    EXPECT_TRUE(debug.AnyStartsWith(QStringLiteral("ClsHttp - ") + qEnvironmentVariable("QUINTORA_LIBCURL")));
  }
}

// A site whose certificate is signed by itself: the request fails with the
// reason in Italian, with the OpenSSL flavour of libcurl (the one loaded
// first), with the GnuTLS one, and a libcurl that is missing says so in
// Italian alone.
TEST_F(HttpClient, ACertificateSignedByItselfIsSaid) {
  SelfSignedServer server;
  QString why;
  if (!server.Start(&why)) GTEST_SKIP() << why.toStdString();
  const QString selfSigned = QStringLiteral("certificato del sito non attendibile: autofirmato");
  http.CallHTTP(server.Url(), QStringLiteral("GET"));
  ASSERT_TRUE(guitest::WaitUntil([this] { return !http.InCorso(); }, 30000));
  EXPECT_EQ(http.StatoRichiesta(), ClsHttp::Stato::Errore);
  EXPECT_EQ(http.Errore(), selfSigned);

  QString output;
  const QString gnutls = QStringLiteral("libcurl-gnutls.so.4");
  QLibrary probe(gnutls);
  const bool hasGnuTls = probe.load();
  if (hasGnuTls) probe.unload();
  if (hasGnuTls) {
    EXPECT_EQ(RunChild(gnutls, server.Url(), selfSigned, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
  }
  EXPECT_EQ(RunChild(QStringLiteral("libcurl-mancante.so.4"), server.Url(),
                     QStringLiteral("libreria di rete (libcurl) non disponibile"), &output),
            0)
      << output.toStdString();
  EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}
