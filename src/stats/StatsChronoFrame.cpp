/*
 * Builds the common parts of the statistics windows: dialog setup, labels, buttons, a bevelled
 * rectangle and a drawing surface. The helpers give each widget a parent, so Qt's object tree owns
 * it and callers keep plain pointers. Closing by Esc runs through a chain: a filter on the window
 * clicks an off-view button, which pushes the visible close button. The drawing surface holds no
 * content of its own and passes painting and mouse events to callbacks set by its user.
 */
#include "StatsChronoFrame.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "App.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "PaginaWeb.h"
#include "data/archive/mDB.h"

namespace statsframe {

// Centres on the primary screen's available area, whose origin must be added because a panel can
// shift it. With an area starting at x 64 and 1856 wide, an 800 wide window goes to 64 + 528 =
// 592. Without a screen the position is left to the system.
void SetupWindow(QDialog* window, int width, int height, const QString& title) {
  window->setWindowTitle(title);
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window->setFixedSize(width, height);
  window->setAutoFillBackground(true);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, kColorBackground);
  window->setPalette(pal);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
  }
}

QString TestoNonLetto(const QString& cosa, bool occupato) {
  if (occupato) return cosa + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".");
  return cosa + QStringLiteral(": l'archivio non si può leggere.");
}

// The note is sized once from the current rectangle of `over`, 4 pixels in on each side, so `over`
// must already have its final geometry. It starts hidden and the caller shows it.
QLabel* MakeNote(QWidget* over) {
  auto* note = new QLabel(over);
  note->setObjectName(QStringLiteral("lblNonLetto"));
  note->setGeometry(over->rect().adjusted(4, 4, -4, -4));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setMargin(12);
  note->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, true, false));
  note->setAutoFillBackground(true);
  note->setFrameShape(QFrame::Box);
  QPalette p = note->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, ctlpaint::Rgb(0x333333));
  note->setPalette(p);
  note->hide();
  return note;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text, int pixelSize,
                  bool multiLine, const QColor& color) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), pixelSize, false, false));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(multiLine);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  return label;
}

CustButton* MakeCommandButton(QWidget* parent, const char* name, const QRect& geometry, const QString& caption) {
  auto* b = new CustButton(parent, name, caption);
  b->setGeometry(geometry);
  return b;
}

CustButton* MakeHelpButton(QWidget* parent, const QRect& geometry, const QString& helpPath) {
  CustButton* b = MakeCommandButton(parent, "cmdGuida", geometry, QStringLiteral("Guida"));
  b->SetHelpColours();
  // The path is captured by value because the click comes long after this call has returned; the
  // address is put together at that moment.
  QObject::connect(b, &CustButton::Action, b, [helpPath] {
    App::ApriPaginaWeb(HelpUrl(helpPath), QStringLiteral("Guida"));
  });
  return b;
}

namespace {

// Esc pressed anywhere in the window (the focused control ignoring it) presses
// the hidden cancel button instead of the dialog's own reject.
class EscPresses : public QObject {
 public:
  EscPresses(QPushButton* button, QObject* parent) : QObject(parent), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      button_->click();
      // Consuming the key keeps it from QDialog, whose own Esc handling would reject the dialog
      // without going through the close button.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPushButton* button_;
};

}  // namespace

// `parent` must already be inside its final window, since the filter is installed on the window
// found here and does not follow a later reparenting.
QPushButton* MakeEscButton(QWidget* parent, CustButton* close) {
  auto* push = new QPushButton(QStringLiteral("Chiudi"), parent);
  push->setObjectName("pushChiudi");
  push->setGeometry(-150, -100, 80, 22);
  // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
  // this one unseen.
  push->setAutoDefault(false);
  push->setDefault(false);
  push->setFocusPolicy(Qt::NoFocus);
  QObject::connect(push, &QPushButton::clicked, close, [close] { close->Push(); });
  QWidget* window = parent->window();
  window->installEventFilter(new EscPresses(push, window));
  return push;
}

QString HelpUrl(const QString& helpPath) { return App::ProductSiteUrl() + helpPath; }

}  // namespace statsframe

// ---- StatsRectShape ----------------------------------------------------------

StatsRectShape::StatsRectShape(QWidget* parent) : QWidget(parent) {}

void StatsRectShape::SetFillColor(const QColor& c) {
  mFill = c;
  update();
}

void StatsRectShape::SetBorderColorTopLeft(const QColor& c) {
  mTopLeft = c;
  update();
}

void StatsRectShape::SetBorderColorBottomRight(const QColor& c) {
  mBottomRight = c;
  update();
}

void StatsRectShape::SetBorderWidth(int width) {
  // A negative width counts as 0, which paints the fill alone.
  mBorderWidth = width < 0 ? 0 : width;
  update();
}

void StatsRectShape::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int w = width(), h = height(), b = mBorderWidth;
  ctlpaint::FillRect(g, 0, 0, w, h, mFill);
  if (b <= 0) return;
  // The order settles the shared corners: top and left are painted last, so their colour wins at
  // top right and bottom left. At 100 by 20 with a border of 2, the right strip starts at x 98 and
  // its first two rows are then covered by the top strip.
  ctlpaint::FillRect(g, 0, h - b, w, b, mBottomRight);  // bottom
  ctlpaint::FillRect(g, w - b, 0, b, h, mBottomRight);  // right
  ctlpaint::FillRect(g, 0, 0, w, b, mTopLeft);          // top
  ctlpaint::FillRect(g, 0, 0, b, h, mTopLeft);          // left
}

// ---- StatsCanvas ---------------------------------------------------------------

StatsCanvas::StatsCanvas(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and onMouseMove would miss
  // plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void StatsCanvas::paintEvent(QPaintEvent*) {
  if (!onPaint) return;
  QPainter g(this);
  onPaint(g);
}

void StatsCanvas::enterEvent(QEnterEvent*) {
  if (onMouseEnter) onMouseEnter();
}

void StatsCanvas::leaveEvent(QEvent*) {
  if (onMouseExit) onMouseExit();
}

void StatsCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (onMouseMove) onMouseMove(p.x(), p.y());
}
