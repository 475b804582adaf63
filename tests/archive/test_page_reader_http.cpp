// The HTTP client against the local site: only a 2xx reply with a body
// counts; every other outcome is an error with an Italian reason; the body is
// decoded by its charset; a cancelled request raises nothing.
#include <QStringEncoder>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "ClsHttp.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "ResultsSite.h"

namespace {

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
  void SetUp() override { ASSERT_TRUE(site.Listen()); }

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
      {"404 with a page", {404, "<html>Pagina non trovata</html>"}, false, "HTTP 404 Not Found"},
      {"500 with a page", {500, "<html>Errore</html>"}, false, "HTTP 500 Internal Server Error"},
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

  // A port where nothing listens.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closed = probe.serverPort();
  probe.close();
  http.CallHTTP(QStringLiteral("http://127.0.0.1:%1/estrazioni/2024").arg(closed), QStringLiteral("GET"));
  ASSERT_TRUE(guitest::WaitUntil([this] { return !http.InCorso(); }));
  EXPECT_EQ(http.Errore(), QStringLiteral("connessione rifiutata"));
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.SetReply(QStringLiteral("/euro"), {200, c.body, c.type});
    Get(QStringLiteral("/euro"));
    EXPECT_EQ(http.sData, text);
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
