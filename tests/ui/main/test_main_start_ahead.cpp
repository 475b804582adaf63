// The program's start reads the system's fonts and paints its logo on threads
// of their own while the window is built: what the window shows is what it
// shows when all of it is done on the spot. Each case runs in a process of
// its own (the work ahead starts once per process).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

#include "ControlPaint.h"
#include "Controlli.h"
#include "GuiTestSupport.h"
#include "QuintoraLogo.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "wMain.h"

namespace {

// The pictures painted ahead are those painted on the spot, pixel for pixel,
// however often they are asked for.
TEST(StartAhead, TheLogoPaintedAheadIsTheLogoPaintedOnTheSpot) {
  const QImage icon = QuintoraLogo::Icon128();
  const QImage banner = QuintoraLogo::Banner();
  ASSERT_EQ(icon.size(), QSize(128, 128));
  ASSERT_EQ(banner.height(), 32);

  QuintoraLogo::PreparaInAnticipo();
  QuintoraLogo::PreparaInAnticipo();  // a second call starts nothing more
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(QuintoraLogo::Icon128().convertToFormat(QImage::Format_ARGB32), icon.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(QuintoraLogo::Banner().convertToFormat(QImage::Format_ARGB32), banner.convertToFormat(QImage::Format_ARGB32));
  }
  QuintoraLogo::Banner().save(guitest::ArtifactPath("main", "logo_banner_ahead.png"));
}

// Fonts made while the font database is still being read are the fonts
// asked for once it is read, and their texts are measured in them.
TEST(StartAhead, FontsMadeWhileTheDatabaseIsReadAreThoseAskedFor) {
  ctlpaint::PreparaFontInAnticipo();
  const struct {
    int pixel;
    bool bold;
  } cases[] = {{12, false}, {12, true}, {14, false}, {14, true}, {22, true}};
  std::vector<QFont> fonts;
  for (const auto& c : cases) fonts.push_back(ctlpaint::MakeFont(QStringLiteral("Open Sans"), c.pixel, c.bold, false));
  ctlpaint::AttendiFont();
  ctlpaint::AttendiFont();  // once read, waiting again costs nothing
  for (size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(cases[i].pixel);
    const QFontInfo info(fonts[i]);
    EXPECT_EQ(info.family(), "Open Sans");
    EXPECT_EQ(info.pixelSize(), cases[i].pixel);
    EXPECT_EQ(info.bold(), cases[i].bold);
    const QString text = QStringLiteral("Ultime 3000 estrazioni");
    EXPECT_DOUBLE_EQ(ctlpaint::TextWidth(fonts[i], text), QFontMetricsF(fonts[i]).horizontalAdvance(text));
  }
}

// The main window started as the program starts it, with the fonts and the
// logo under way: its captions are in Open Sans and its banner shows the logo.
TEST(StartAhead, TheMainWindowStartedWithTheWorkAhead) {
  ctlpaint::PreparaFontInAnticipo();
  QuintoraLogo::PreparaInAnticipo();
  guitest::StartProgram();
  wMain* w = wMain::Instance();
  ASSERT_TRUE(w->isVisible());
  for (const char* name : {"lbl0", "lbl1"}) {
    SCOPED_TRACE(name);
    const QFontInfo info(guitest::Controllo<QLabel>(w->cntStorico, name)->font());
    EXPECT_EQ(info.family(), "Open Sans");
    EXPECT_TRUE(info.bold());
  }
  EXPECT_EQ(QFontInfo(guitest::Controllo<QLabel>(w->cntCreaSist, "lblRitardatari")->font()).family(), "Open Sans");

  const QImage shot = guitest::SaveArtifact(w, "main", "wMain_start_ahead.png");
  ASSERT_FALSE(shot.isNull());
  // The logo's tile (the icon's green) stands on the banner, left of the amounts.
  const QPoint corner = guitest::Controllo<QWidget>(w, "cnvTop")->mapTo(w, QPoint(5, 6));
  const QRgb background = w->centralWidget()->palette().color(QPalette::Window).rgb();
  int logo = 0;
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y)
      if ((shot.pixel(corner.x() + x, corner.y() + y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++logo;
  EXPECT_GT(logo, 32 * 32 / 2) << "the logo is painted on the banner";
}

}  // namespace
