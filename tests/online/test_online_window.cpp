// The online-play window in the running program: the address check of the web
// view, the operator buttons against the operators dictionary (pages served
// over TLS by a server on 127.0.0.1 that the test starts), the columns grid in
// blocks of five, opening, closing and resizing, the fill button and the key
// typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <map>

#include "PaginaWeb.h"
#include "App.h"
#include "AppMain.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "GuiTestSupport.h"
#include "NoBrowser.h"
#include "IntegralSystem.h"
#include "LayoutCheck.h"
#include "ListGrid.h"
#include "VirtualGrid.h"
#include "Log.h"
#include "online/wGiocaOnline.h"

namespace {

// A small HTTPS site on 127.0.0.1 with a certificate made for the tests.
class LocalTlsSite : public QObject {
 public:
  LocalTlsSite() {
    const QString dir = QStringLiteral(QUINTORA_SOURCE_DIR "/tests/online/fixtures/");
    QFile crt(dir + "localhost-test.crt"), key(dir + "localhost-test.key");
    if (!crt.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(crt.readAll()));
    conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(conf);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Serve(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }
  bool Ok() const { return server_.isListening(); }
  QString Url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  std::map<QString, QByteArray> pages;
  QStringList requested;

 private:
  void Serve(QTcpSocket* s) {
    QByteArray req = s->property("req").toByteArray() + s->readAll();
    if (!req.contains("\r\n\r\n")) {
      s->setProperty("req", req);
      return;
    }
    s->setProperty("req", QByteArray());
    const QString path = QString::fromLatin1(req.left(req.indexOf("\r\n")).split(' ').value(1));
    requested << path;
    auto it = pages.find(path);
    const QByteArray body = it != pages.end() ? it->second : QByteArray("<html><title>404</title></html>");
    const QByteArray status = it != pages.end() ? "200 OK" : "404 Not Found";
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }
  QSslServer server_;
};

QByteArray Page(const QString& title, const QString& body = QString()) {
  return ("<!doctype html><html><head><meta charset='utf-8'><title>" + title +
          "</title></head><body style='font-family:sans-serif;background:#eef5ff'><h1>" + title + "</h1>" + body +
          "</body></html>")
      .toUtf8();
}

TB01_GIOCAONLINE Operator(const QString& code, const QString& url) {
  TB01_GIOCAONLINE r;
  r.TB01_CODICE = code;
  r.TB01_URL = url;
  return r;
}

ClsColonna Col(qint64 id, qint64 base) {
  ClsColonna c;
  c.ID = id;
  c.Num1 = base;
  c.Num2 = base + 1;
  c.Num3 = base + 2;
  c.Num4 = base + 3;
  c.Num5 = base + 4;
  c.Num6 = base + 5;
  return c;
}

std::vector<ClsColonna> Columns(int n) {
  std::vector<ClsColonna> v;
  for (int i = 1; i <= n; ++i) v.push_back(Col(i, (i * 7) % 80 + 1));
  return v;
}

// A key-press object that only records what it was asked to send.
struct Stroke {
  qint64 charcode, keycode;
  bool operator==(const Stroke& o) const { return charcode == o.charcode && keycode == o.keycode; }
};
std::vector<Stroke>* gStrokes = nullptr;
struct RecordingKey : ClsPressKey {
  void Press() override { gStrokes->push_back({Charcode, Keycode}); }
};

class OnlineWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guitest::StartProgram();
    site = new LocalTlsSite();
  }
  static void TearDownTestSuite() {
    if (wGiocaOnline* w = wGiocaOnline::Current()) delete w;
    delete site;
  }

  void SetUp() override {
    savedDictionary = App::dicGiocaOnline();
    if (wGiocaOnline* w = wGiocaOnline::Current()) delete w;
  }
  void TearDown() override {
    if (wGiocaOnline* w = wGiocaOnline::Current()) delete w;
    App::dicGiocaOnline() = savedDictionary;
  }

  // Opens the window as the saved-systems page does.
  static wGiocaOnline* Open(const std::vector<ClsColonna>& cols) {
    wGiocaOnline* w = wGiocaOnline::Instance();
    w->Ridotte = ColonneCompatte::Condividi(cols);
    w->ColorCellDivider = QColor(0xC0, 0xC0, 0xC0);
    w->ColorRowBack = QColor(0xFF, 0xFE, 0xFE);
    w->ColorRowBackAlt = QColor(0xFF, 0xFB, 0xEC);
    w->CaricaColonneSistema();
    w->Show();
    return w;
  }

  // The web view's page, with the test certificate accepted for 127.0.0.1 only.
  static void TrustLocalSite(wGiocaOnline* w) {
    QObject::connect(w->oHTML->page(), &QWebEnginePage::certificateError, w,
                     [](const QWebEngineCertificateError& e) {
                       QWebEngineCertificateError err = e;
                       if (err.url().host() == QLatin1String("127.0.0.1")) err.acceptCertificate();
                     });
  }

  static bool WaitTitle(wGiocaOnline* w, const QString& title) {
    return guitest::WaitUntil([&] { return w->oHTML->title() == title; }, 20000);
  }

  // One cell painted alone; its colour sampled away from text and lines.
  static QColor CellColour(wGiocaOnline* w, int row, int column) {
    QImage img(60, 25, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter g(&img);
    w->grdColonne->PaintCell(g, QRect(0, 0, 60, 25), row, column);
    g.end();
    return img.pixelColor(58, 12);
  }
  static QColor TextColour(wGiocaOnline* w, int row, int column) { return w->grdColonne->TextOf(row, column).colour; }

  static inline LocalTlsSite* site = nullptr;
  QHash<QString, TB01_GIOCAONLINE> savedDictionary;
};

// ---- address check -----------------------------------------------------------------------------

TEST(OnlineAddressCheck, OnlyValidHttpsAddressesAreOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"https://www.operatore.example/superenalotto", true},
      {"HTTPS://Operatore.Example/Gioca?x=1", true},
      {"https://127.0.0.1:8443/", true},
      {"http://www.operatore.example/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://operatore.example/", false},
      {"qrc:/pagina.html", false},
      {"/home/utente/pagina.html", false},
      {"https:operatore.example", false},
      {"https://", false},
      {" https://operatore.example/", false},
      {"", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(wGiocaOnline::IndirizzoConsentito(QString::fromLatin1(url)), ok) << url;
}

// ---- operator buttons ----------------------------------------------------------------------------

TEST_F(OnlineWindow, EachButtonOpensItsOperatorsPageFromTheDictionary) {
  ASSERT_TRUE(site->Ok());
  const QStringList codes = wGiocaOnline::CodiciOperatori();
  ASSERT_EQ(codes.size(), 11);
  QHash<QString, TB01_GIOCAONLINE> dic;
  for (const QString& code : codes) {
    site->pages["/" + code.toLower()] = Page("Pagina " + code);
    dic.insert(code, Operator(code, site->Url("/" + code.toLower())));
  }
  App::dicGiocaOnline() = dic;
  Log::Capture log;
  wGiocaOnline* w = Open(Columns(3));
  TrustLocalSite(w);
  const auto buttons = w->PulsantiOperatori();
  ASSERT_EQ(buttons.size(), 11u);
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(codes[static_cast<int>(i)].toStdString());
    buttons[i]->Push();
    const QString url = site->Url("/" + codes[static_cast<int>(i)].toLower());
    EXPECT_EQ(w->sUrlSchedina, url);
    ASSERT_TRUE(WaitTitle(w, "Pagina " + codes[static_cast<int>(i)])) << w->oHTML->title().toStdString();
    EXPECT_EQ(w->oHTML->url().toString(), url);
    EXPECT_TRUE(guitest::WaitUntil([&] { return log.Contains("oHTML.DocumentComplete() - Url: " + url); }));
  }
  EXPECT_TRUE(w->Avviso().isEmpty());
  QTest::qWait(500);  // the web view shows its newest frame
  guitest::SaveArtifact(w, "online", "online_window_operator_page.png");

  // The next click reads the dictionary afresh: a rebuilt one is seen at once,
  // and the same button loads its page again.
  site->pages["/sisal-nuova"] = Page("Sisal nuova");
  App::dicGiocaOnline()["SISAL"] = Operator("SISAL", site->Url("/sisal-nuova"));
  const int before = static_cast<int>(site->requested.count("/sisal-nuova"));
  w->cmdGameSisal->Push();
  ASSERT_TRUE(WaitTitle(w, "Sisal nuova"));
  w->cmdGameSisal->Push();
  EXPECT_TRUE(guitest::WaitUntil([&] { return site->requested.count("/sisal-nuova") == before + 2; }));
}

TEST_F(OnlineWindow, AnOperatorMissingFromTheDictionaryGivesAMessage) {
  App::dicGiocaOnline().clear();
  App::dicGiocaOnline().insert("SISAL", Operator("SISAL", "https://127.0.0.1:9/non-usata"));
  wGiocaOnline* w = Open(Columns(2));
  w->sUrlSchedina = "prima";
  guitest::DialogCapture dialogs;
  w->cmdGameBetNow->Push();
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].title, "Gioca OnLine");
  EXPECT_EQ(dialogs.shown[0].message, "Operatore non disponibile");
  EXPECT_TRUE(dialogs.shown[0].explanation.contains("BETNOW"));
  EXPECT_EQ(w->sUrlSchedina, "prima");
  EXPECT_TRUE(w->oHTML->url().isEmpty());
}

TEST_F(OnlineWindow, RefusedAddressesAreNotLoadedAndTheWindowSaysSo) {
  Log::Capture log;
  wGiocaOnline* w = Open(Columns(2));
  const char* refused[] = {"http://127.0.0.1:9/pagina", "file:///etc/hostname", "javascript:alert(1)", ""};
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    App::dicGiocaOnline()["SNAI"] = Operator("SNAI", QString::fromLatin1(url));
    guitest::DialogCapture dialogs;
    w->cmdGameSnai->Push();
    EXPECT_EQ(w->sUrlSchedina, QString::fromLatin1(url));
    EXPECT_TRUE(w->lblAvviso->isVisible());
    EXPECT_TRUE(w->Avviso().startsWith("Pagina non aperta: l'indirizzo ")) << w->Avviso().toStdString();
    EXPECT_TRUE(w->Avviso().contains(*url ? QString::fromLatin1(url) : QStringLiteral("(vuoto)")));
    EXPECT_TRUE(w->oHTML->url().isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
  }
  EXPECT_TRUE(log.Contains("oHTML.CancelLoad() - Url: file:///etc/hostname"));
  guitest::SaveArtifact(w, "online", "online_window_refused_address.png");

  // A valid address afterwards hides the notice.
  ASSERT_TRUE(site->Ok());
  site->pages["/ok"] = Page("Pagina sicura");
  App::dicGiocaOnline()["SNAI"] = Operator("SNAI", site->Url("/ok"));
  TrustLocalSite(w);
  w->cmdGameSnai->Push();
  EXPECT_FALSE(w->lblAvviso->isVisible());
  EXPECT_TRUE(WaitTitle(w, "Pagina sicura"));
}

TEST_F(OnlineWindow, LinksInsideThePageToOtherSchemesAreRefusedAndNewWindowsDeclined) {
  ASSERT_TRUE(site->Ok());
  site->pages["/links"] =
      Page("Collegamenti", "<a id='http' href='http://127.0.0.1:9/x'>http</a> "
                           "<a id='file' href='file:///etc/hostname'>file</a> "
                           "<a id='https' href='" + site->Url("/dopo") + "'>https</a>");
  site->pages["/dopo"] = Page("Pagina dopo", "<h1>Titolo della pagina</h1>");
  App::dicGiocaOnline()["LOTTO"] = Operator("LOTTO", site->Url("/links"));
  Log::Capture log;
  wGiocaOnline* w = Open(Columns(2));
  TrustLocalSite(w);
  w->cmdGameLotto->Push();
  ASSERT_TRUE(WaitTitle(w, "Collegamenti"));
  const QUrl page = w->oHTML->url();

  w->oHTML->page()->runJavaScript("document.getElementById('http').click();");
  ASSERT_TRUE(guitest::WaitUntil([&] { return w->Avviso().contains("http://127.0.0.1:9/x"); }, 10000));
  EXPECT_TRUE(log.Contains("oHTML.CancelLoad() - Url: http://127.0.0.1:9/x"));
  QTest::qWait(300);
  EXPECT_EQ(w->oHTML->url(), page);
  EXPECT_EQ(w->oHTML->title(), "Collegamenti");

  w->oHTML->page()->runJavaScript("window.open('" + site->Url("/links") + "', '_blank');");
  EXPECT_TRUE(guitest::WaitUntil([&] { return log.Contains("oHTML.NewWindow()"); }, 10000));
  EXPECT_EQ(w->oHTML->url(), page);

  // The notice has a close button of its own.
  ASSERT_TRUE(w->lblAvviso->isVisible());
  guitest::SaveArtifact(w, "online", "online_window_refused_link.png");
  ASSERT_TRUE(w->cmdChiudiAvviso->isVisible());
  const QRect chiudi(w->cmdChiudiAvviso->mapTo(w, QPoint(0, 0)), w->cmdChiudiAvviso->size());
  EXPECT_TRUE(QRect(w->lblAvviso->mapTo(w, QPoint(0, 0)), w->lblAvviso->size()).contains(chiudi));
  QTest::mouseClick(w->cmdChiudiAvviso, Qt::LeftButton);
  EXPECT_FALSE(w->lblAvviso->isVisible());
  EXPECT_TRUE(w->Avviso().isEmpty());

  // Refused again, then a secure link of the page: the next page loads and
  // the notice of the refusal before it goes.
  w->oHTML->page()->runJavaScript("document.getElementById('http').click();");
  ASSERT_TRUE(guitest::WaitUntil([&] { return w->Avviso().contains("http://127.0.0.1:9/x"); }, 10000));
  w->oHTML->page()->runJavaScript("document.getElementById('https').click();");
  ASSERT_TRUE(WaitTitle(w, "Pagina dopo"));
  EXPECT_FALSE(w->lblAvviso->isVisible());
  EXPECT_TRUE(w->Avviso().isEmpty());
  QTest::qWait(500);  // the view draws the new page
  guitest::SaveArtifact(w, "online", "online_window_next_page.png");
}

// ---- columns grid ---------------------------------------------------------------------------------

TEST_F(OnlineWindow, ColumnsInBlocksOfFiveWithTheSelectedBlockHighlighted) {
  auto cols = Columns(12);
  cols[2].ID = 30;  // a gap in the stored numbers shows as it is
  wGiocaOnline* w = Open(cols);
  VirtualListGrid* g = w->grdColonne;
  ASSERT_EQ(g->ListCount(), 12);
  EXPECT_EQ(g->Cell(0, 0), QStringLiteral("1\u00B0"));
  EXPECT_EQ(g->Cell(2, 0), QStringLiteral("30\u00B0"));
  EXPECT_EQ(g->Cell(11, 0), QStringLiteral("12\u00B0"));
  EXPECT_EQ(g->Cell(0, 1), QString::number(cols[0].Num1));
  EXPECT_EQ(g->Cell(11, 6), QString::number(cols[11].Num6));
  for (int c = 0; c < 7; ++c) EXPECT_EQ(g->Heading(c), (QStringList{"Col.", "N.1", "N.2", "N.3", "N.4", "N.5", "N.6"})[c]);
  EXPECT_EQ(g->ListIndex(), 0);

  const QColor rowBack(0xFF, 0xFE, 0xFE), rowAlt(0xFF, 0xFB, 0xEC), sel(0x0F, 0x7F, 0xFE);
  const QColor sched(0xEE, 0xEE, 0xEE), schedAlt(0xDD, 0xDD, 0xDD), schedSel(0x80, 0x80, 0x80);
  // Row 0 selected: rows 0 to 4 highlighted, the others striped with the page's colours.
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(CellColour(w, r, 0), schedSel) << r;
    EXPECT_EQ(CellColour(w, r, 3), sel) << r;
    EXPECT_EQ(TextColour(w, r, 0), QColor(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(TextColour(w, r, 3), QColor(0xFF, 0xFF, 0xFF));
  }
  EXPECT_EQ(CellColour(w, 5, 3), rowAlt);
  EXPECT_EQ(CellColour(w, 6, 3), rowBack);
  EXPECT_EQ(CellColour(w, 6, 0), sched);
  EXPECT_EQ(CellColour(w, 7, 0), schedAlt);
  EXPECT_EQ(TextColour(w, 6, 0), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(TextColour(w, 6, 2), QColor(0x22, 0x22, 0x22));

  // Row 7 selected: the block moves to rows 5 to 9.
  g->SetListIndex(7);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(CellColour(w, r, 4) == sel, r >= 5 && r <= 9) << r;
  // Row 11: rows 10 to 14, with no columns in 12 to 14.
  g->SetListIndex(11);
  EXPECT_EQ(CellColour(w, 10, 1), sel);
  EXPECT_EQ(CellColour(w, 9, 1), rowAlt);

  // Dividers: the top of rows 5 and 10 across every column; a line down the
  // left of column 1 on every row.
  auto topLine = [&](int r, int c) {
    QImage img(60, 25, QImage::Format_RGB32);
    QPainter p(&img);
    g->PaintCell(p, QRect(0, 0, 60, 25), r, c);
    p.end();
    return img.pixelColor(30, 0) == QColor(0xC0, 0xC0, 0xC0) && img.pixelColor(30, 1) != QColor(0xC0, 0xC0, 0xC0);
  };
  for (int r = 0; r < 12; ++r)
    for (int c : {0, 3, 6}) EXPECT_EQ(topLine(r, c), r == 5 || r == 10) << r << "," << c;
  QImage img(60, 25, QImage::Format_RGB32);
  QPainter p(&img);
  g->PaintCell(p, QRect(0, 0, 60, 25), 3, 1);
  p.end();
  EXPECT_EQ(img.pixelColor(0, 12), QColor(0xC0, 0xC0, 0xC0));

  // A new fill starts over with row 0 selected; an empty system leaves no row.
  w->Ridotte = ColonneCompatte::Condividi(Columns(4));
  w->CaricaColonneSistema();
  EXPECT_EQ(g->ListCount(), 4);
  EXPECT_EQ(g->ListIndex(), 0);
  w->Ridotte = ColonneCompatte::Condividi({});
  w->CaricaColonneSistema();
  EXPECT_EQ(g->ListCount(), 0);
  EXPECT_EQ(g->ListIndex(), -1);
}

// A system of 5,245,786 columns (every six of 42 numbers): the window shares
// the compact block it is handed, makes each row as it is shown, shows the
// right numbers at the first, middle and last row, and lets the block go
// when it closes.
TEST_F(OnlineWindow, ALargeSystemIsShownRowByRowFromItsSharedBlock) {
  const std::vector<ClsColonna> cols = testsupport::Integrale(testsupport::DaUnoA(42));
  ASSERT_EQ(cols.size(), 5245786u);
  std::shared_ptr<const ColonneCompatte> block = ColonneCompatte::Condividi(cols);
  EXPECT_EQ(block->BytesHeld(), 6 * block->Count());

  wGiocaOnline* w = wGiocaOnline::Instance();
  w->Ridotte = block;
  w->CaricaColonneSistema();
  w->Show();
  EXPECT_EQ(w->Ridotte.get(), block.get());  // the block itself, not a copy
  VirtualListGrid* g = w->grdColonne;
  ASSERT_EQ(g->ListCount(), 5245786);
  EXPECT_EQ(g->ListIndex(), 0);
  for (const size_t r : {size_t{0}, cols.size() / 2, cols.size() - 1}) {
    SCOPED_TRACE(r);
    const ClsColonna& c = cols[r];
    const QStringList expected{QString::number(c.ID) + QStringLiteral("\u00B0"), QString::number(c.Num1),
                               QString::number(c.Num2), QString::number(c.Num3), QString::number(c.Num4),
                               QString::number(c.Num5), QString::number(c.Num6)};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(g->Cell(static_cast<int>(r), k), expected[k]) << k;
  }
  EXPECT_EQ(g->Cell(0, 1) + g->Cell(0, 6), "16");
  EXPECT_EQ(g->Cell(5245785, 0), QStringLiteral("5245786\u00B0"));
  EXPECT_EQ(g->Cell(5245785, 1), "37");
  EXPECT_EQ(g->Cell(5245785, 6), "42");

  // The last row, alone in its block of five, and painted as selected.
  g->SetListIndex(5245785);
  g->scrollToBottom();
  EXPECT_EQ(CellColour(w, 5245785, 3), QColor(0x0F, 0x7F, 0xFE));
  EXPECT_EQ(CellColour(w, 5245784, 3), QColor(0xFF, 0xFF, 0xFF));  // even, outside the block
  guitest::SaveArtifact(w, "online", "online_window_large_system_end.png");

  // Closed, the window lets the block go.
  const std::weak_ptr<const ColonneCompatte> held = block;
  block.reset();
  EXPECT_FALSE(held.expired());
  QPointer<wGiocaOnline> open = w;
  w->close();
  EXPECT_TRUE(guitest::WaitUntil([&] { return open.isNull(); }));
  EXPECT_TRUE(held.expired());
}

// ---- opening, closing, resizing ----------------------------------------------------------------------

TEST_F(OnlineWindow, OneWindowAtATimeReusedUntilClosed) {
  wGiocaOnline* w = Open(Columns(12));
  EXPECT_EQ(w->windowTitle(), "Gioca OnLine");
  EXPECT_EQ(w->size(), QSize(1160, 740));
  w->sUrlSchedina = "https://127.0.0.1:9/tenuta";
  w->giocaKeyCorrente = 4;
  w->grdColonne->SetListIndex(8);
  // Opened again with another system: same window, new columns, row 0 selected,
  // the rest of its state kept.
  EXPECT_EQ(Open(Columns(3)), w);
  EXPECT_EQ(w->grdColonne->ListCount(), 3);
  EXPECT_EQ(w->grdColonne->ListIndex(), 0);
  EXPECT_EQ(w->sUrlSchedina, "https://127.0.0.1:9/tenuta");
  EXPECT_EQ(w->giocaKeyCorrente, 4);

  // Escape closes it; the next opening builds a new window at its first state.
  QPointer<wGiocaOnline> old = w;
  w->activateWindow();
  w->pushChiudi->click();
  EXPECT_TRUE(guitest::WaitUntil([&] { return old.isNull(); }));
  wGiocaOnline* again = Open(Columns(1));
  EXPECT_TRUE(again->sUrlSchedina.isEmpty());
  EXPECT_EQ(again->giocaKeyCorrente, -1);
  EXPECT_TRUE(again->giocaKeys.isEmpty());
  EXPECT_TRUE(again->oHTML->url().isEmpty());

  // The Escape key itself.
  QPointer<wGiocaOnline> last = again;
  QApplication::setActiveWindow(again);
  QTest::keyClick(again, Qt::Key_Escape);
  EXPECT_TRUE(guitest::WaitUntil([&] { return last.isNull(); }));
}

TEST_F(OnlineWindow, ControlsFollowTheWindowWhenResized) {
  wGiocaOnline* w = Open(Columns(7));
  auto geometry = [&] {
    std::map<QString, QRect> g;
    for (QWidget* c : std::initializer_list<QWidget*>{w->oHTML, w->cmdGuida, w->grdColonne, w->cmdCompila,
                                                      w->cmdGameSisal, w->cmdGameBetNow})
      g[c->objectName()] = c->geometry();
    return g;
  };
  auto at = geometry();
  EXPECT_EQ(at["oHTML"], QRect(0, 50, 865, 685));
  EXPECT_EQ(at["cmdGuida"], QRect(875, 50, 280, 32));
  EXPECT_EQ(at["grdColonne"], QRect(875, 90, 280, 606));
  EXPECT_EQ(at["cmdCompila"], QRect(875, 705, 280, 30));
  EXPECT_EQ(at["cmdGameSisal"], QRect(5, 5, 100, 40));
  EXPECT_EQ(at["cmdGameBetNow"], QRect(1055, 5, 100, 40));
  EXPECT_EQ(w->pushChiudi->geometry(), QRect(-150, -100, 80, 22));

  w->resize(1360, 840);
  auto big = geometry();
  EXPECT_EQ(big["oHTML"], QRect(0, 50, 1065, 785));
  EXPECT_EQ(big["cmdGuida"], QRect(1075, 50, 280, 32));
  EXPECT_EQ(big["grdColonne"], QRect(1075, 90, 280, 706));
  EXPECT_EQ(big["cmdCompila"], QRect(1075, 805, 280, 30));
  EXPECT_EQ(big["cmdGameSisal"], at["cmdGameSisal"]);
  EXPECT_EQ(big["cmdGameBetNow"], at["cmdGameBetNow"]);
  guitest::SaveArtifact(w, "online", "online_window_enlarged.png");

  // Narrower, the operator buttons run on in a second row and the web view,
  // the help button and the grid move down by one row.
  w->resize(900, 740);
  auto narrow = geometry();
  EXPECT_EQ(narrow["cmdGameSisal"], at["cmdGameSisal"]);
  EXPECT_EQ(narrow["cmdGameBetNow"], QRect(5 + 105 * 2, 50, 100, 40));
  EXPECT_EQ(narrow["oHTML"], QRect(0, 95, 605, 640));
  EXPECT_EQ(narrow["cmdGuida"], QRect(615, 95, 280, 32));
  EXPECT_EQ(narrow["grdColonne"], QRect(615, 135, 280, 561));
  EXPECT_EQ(narrow["cmdCompila"], QRect(615, 705, 280, 30));
  w->resize(1160, 740);
  EXPECT_EQ(geometry(), at);
}

// From its minimum size up every control stays usable: nothing overlaps, is
// cut or leaves the window.
TEST_F(OnlineWindow, EveryControlStaysUsableFromTheMinimumSizeUp) {
  wGiocaOnline* w = Open(Columns(12));
  EXPECT_EQ(w->minimumSize(), QSize(700, 500));
  guitest::LayoutRules rules;
  rules.ignore = QStringList{"pushChiudi"};  // kept out of sight on purpose
  const struct {
    QSize size;
    const char* picture;
  } sizes[] = {{{700, 500}, "online_window_minimum.png"}, {{930, 620}, "online_window_middle.png"},
               {{1159, 739}, nullptr}, {{1160, 740}, nullptr}, {{1400, 900}, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.size.width() << " x " << s.size.height());
    w->resize(s.size);
    ASSERT_EQ(w->size(), s.size);
    const QStringList problems = guitest::LayoutProblems(w, rules);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    if (s.picture) guitest::SaveArtifact(w, "online", s.picture);
  }
  // The notice of a refused address lies over the top of the web view.
  w->resize(700, 500);
  w->lblAvviso->show();
  EXPECT_EQ(w->lblAvviso->geometry().top(), w->oHTML->geometry().top());
  EXPECT_EQ(w->lblAvviso->width(), w->oHTML->width());
  w->lblAvviso->hide();
  w->resize(1160, 740);
}

// ---- fill button and key typing --------------------------------------------------------------------------

TEST_F(OnlineWindow, FillButtonShowsTheSuspensionNoticeOnlyWithARowSelected) {
  wGiocaOnline* w = Open({});
  guitest::DialogCapture dialogs;
  w->cmdCompila->Push();
  EXPECT_TRUE(dialogs.shown.isEmpty());

  w->Ridotte = ColonneCompatte::Condividi(Columns(6));
  w->CaricaColonneSistema();
  w->grdColonne->SetListIndex(5);
  w->cmdCompila->Push();
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].title, "Gioca OnLine");
  EXPECT_EQ(dialogs.shown[0].message, "Gioca OnLine sospeso temporaneamente");
  EXPECT_EQ(dialogs.shown[0].explanation,
            "Non è possibile giocare OnLine dalla versione 3.27.\n\n"
            "Sisal ha disattivato le funzionalità di compilazione automatica. Appena Sisal risolverà il problema "
            "proponendoci altre soluzioni questa funzionalità sarà riattivata.\n\n"
            "Purtroppo non possiamo intervenire su servizi esterni al nostro software.\n\n"
            "Ci scusiamo per il disagio.");
  EXPECT_FALSE(dialogs.shown[0].question);
  EXPECT_EQ(w->grdColonne->ListIndex(), 5);
  EXPECT_TRUE(w->giocaKeys.isEmpty());
  EXPECT_FALSE(w->tmrGioca->isActive());
}

// "Guida" opens the product site's guide to online play in the browser;
// where no browser can be started, a message says so with the address to
// open by hand, and the window stays as it was.
TEST_F(OnlineWindow, GuidaOpensTheGuideOrSaysWhereToFindIt) {
  wGiocaOnline* w = Open(Columns(2));
  const QString guide = App::ProductSiteUrl() + "/gioca-online/";
  guitest::DialogCapture dialogs;
  {
    guitest::NoBrowser none;
    w->cmdGuida->Push();
  }
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].title, "Guida");
  EXPECT_EQ(dialogs.shown[0].message, "La pagina non si è aperta nel browser.");
  EXPECT_TRUE(dialogs.shown[0].explanation.endsWith("apri a mano questo indirizzo in un browser:\n\n" + guide))
      << dialogs.shown[0].explanation.toStdString();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->grdColonne->ListCount(), 2);

  testsupport::UrlRecorder urls;
  App::SetBrowser(urls.Browser());
  dialogs.shown.clear();
  w->cmdGuida->Push();
  App::SetBrowser(nullptr);
  EXPECT_TRUE(dialogs.shown.isEmpty());
  EXPECT_EQ(urls.urls, QStringList{guide});
}

TEST_F(OnlineWindow, KeyListIsTypedOneEntryPerTick) {
  wGiocaOnline* w = Open(Columns(1));
  std::vector<Stroke> strokes;
  gStrokes = &strokes;
  w->NuovoPressKey = [] { return std::make_unique<RecordingKey>(); };
  Log::Capture log;

  // One stroke per tick, never in a burst: the strokes are counted as each
  // tick ends (after the window's own handler), however many ticks a loaded
  // machine lets pass while the test waits.
  std::vector<size_t> afterTick;
  const QMetaObject::Connection counting =
      QObject::connect(w->tmrGioca, &QTimer::timeout, w, [&] { afterTick.push_back(strokes.size()); });
  w->giocaKeys = "1,2,TABS,3";
  w->giocaKeyCorrente = -1;
  w->tmrGioca->start();
  EXPECT_EQ(w->tmrGioca->interval(), 60);
  ASSERT_TRUE(guitest::WaitUntil([&] { return strokes.size() == 4 && !w->tmrGioca->isActive(); }));
  QObject::disconnect(counting);
  EXPECT_EQ(afterTick, (std::vector<size_t>{1, 2, 3, 4}));
  EXPECT_EQ(strokes, (std::vector<Stroke>{{49, 18}, {50, 19}, {9, 48}, {51, 20}}));
  EXPECT_EQ(w->giocaKeyCorrente, 3);
  QStringList typed;
  for (const QString& l : log.Lines())
    if (l.startsWith("sNum: ")) typed << l;
  EXPECT_EQ(typed, (QStringList{"sNum: 1", "sNum: 2", "sNum: TABS", "sNum: 3"}));

  // A second run without setting the position back types nothing and stops.
  w->tmrGioca->start();
  EXPECT_TRUE(guitest::WaitUntil([&] { return !w->tmrGioca->isActive(); }));
  EXPECT_EQ(strokes.size(), 4u);

  // One entry: one stroke, the timer not started again; "12" goes as its "1".
  w->giocaKeys = "12";
  w->giocaKeyCorrente = -1;
  w->tmrGioca->start();
  ASSERT_TRUE(guitest::WaitUntil([&] { return strokes.size() == 5; }));
  EXPECT_TRUE(strokes.back() == (Stroke{49, -1}));
  EXPECT_FALSE(w->tmrGioca->isActive());
  gStrokes = nullptr;

  const std::pair<const char*, qint64> codes[] = {{"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23},
                                                  {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25}, {"12", -1}, {"x", -1}};
  for (const auto& [entry, code] : codes) EXPECT_EQ(wGiocaOnline::GetKeyCode(entry), code) << entry;
}

// As far as it goes on this platform: the strokes reach a form on a page.
TEST_F(OnlineWindow, TypedKeysReachTheFieldsOfThePage) {
  ASSERT_TRUE(site->Ok());
  site->pages["/schedina"] = Page("Schedina", "<input id='a' autofocus> <input id='b'>");
  App::dicGiocaOnline()["SISAL"] = Operator("SISAL", site->Url("/schedina"));
  wGiocaOnline* w = Open(Columns(1));
  TrustLocalSite(w);
  w->cmdGameSisal->Push();
  ASSERT_TRUE(WaitTitle(w, "Schedina"));
  QApplication::setActiveWindow(w);
  w->oHTML->setFocus();
  // The keys go once the page has the focus and its first field has it: the
  // page's own process answers when it has.
  QString attivo;
  int chiesti = 0, risposti = 0;
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        if (risposti == chiesti) {
          ++chiesti;
          w->oHTML->page()->runJavaScript(
              "document.getElementById('a').focus(); "
              "(document.hasFocus() && document.activeElement ? document.activeElement.id : '')",
              [&](const QVariant& v) {
                attivo = v.toString();
                ++risposti;
              });
        }
        return risposti > 0 && attivo == "a";
      },
      60000));
  ASSERT_TRUE(guitest::WaitUntil([&] { return risposti == chiesti; }));
  w->giocaKeys = "1,2,TABS,3";
  w->giocaKeyCorrente = -1;
  w->tmrGioca->start();
  ASSERT_TRUE(guitest::WaitUntil([&] { return w->giocaKeyCorrente == 3 && !w->tmrGioca->isActive(); }));
  // The page's own process takes the keys and answers the script on separate
  // channels: the fields are read again until the last key has reached them.
  QString values;
  int asked = 0, answered = 0;
  guitest::WaitUntil([&] {
    if (answered == asked) {
      ++asked;
      w->oHTML->page()->runJavaScript(
          "document.getElementById('a').value + '|' + document.getElementById('b').value",
          [&](const QVariant& v) {
            values = v.toString();
            ++answered;
          });
    }
    return answered > 0 && values == "12|3";
  });
  ASSERT_TRUE(guitest::WaitUntil([&] { return answered == asked; }));
  EXPECT_EQ(values, "12|3");
}

}  // namespace
