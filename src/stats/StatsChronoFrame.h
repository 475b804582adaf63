#pragma once
// What the chronology boards, the graphic signature and the average-prize
// window share: the fixed modal frame of a statistics window with its frame
// controls (heading, description, "Chiudi", "Guida" and the hidden button that
// makes Esc work as "Chiudi"), a plain rectangle shape and a canvas whose
// painting and pointer events the owning window handles.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class CustButton;
class QDialog;
class QLabel;
class QPainter;
class QPushButton;

namespace statsframe {

// Background of every statistics window and the light text colour on it.
inline const QColor kColorBackground{0x4E, 0x9F, 0x43};
inline const QColor kColorTextLight{0xFF, 0xFE, 0xFE};

// Fixed size (not resizable, no minimise or maximise button, a close button in
// the title bar), the title, the green background, centred on the main screen.
// Its reads of the archive, on the window's handle, wait at most
// mDB::kAttesaBreveMs for another program's lock: a held archive is said in
// the window, never waited for.
void SetupWindow(QDialog* window, int width, int height, const QString& title);

// What a window says when it could not read the archive: `cosa` ("Calcolo
// non riuscito") and why, the archive held by another program said with the
// one text that asks to close it (mDB::MotivoOccupato).
QString TestoNonLetto(const QString& cosa, bool occupato);
// A note on a white panel over a chart, a board or a box (hidden; shown with
// statsfreq::SetEmptyNote): what the widget would show could not be read.
QLabel* MakeNote(QWidget* over);

// Left-aligned label in Open Sans ("System") at the pixel size, top-aligned;
// multiLine lets the text wrap over several lines.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text, int pixelSize,
                  bool multiLine, const QColor& color = kColorTextLight);

// Yellow command button ("Chiudi" and the like), corner radius 6, Open Sans 14.
CustButton* MakeCommandButton(QWidget* parent, const char* name, const QRect& geometry, const QString& caption);
// Blue "Guida" button whose Action opens the product site's page at helpPath.
CustButton* MakeHelpButton(QWidget* parent, const QRect& geometry, const QString& helpPath);
// The hidden cancel button at -150, -100: Esc presses it, and it pushes `close`
// (so Esc acts as "Chiudi" does, even while "Chiudi" is disabled).
QPushButton* MakeEscButton(QWidget* parent, CustButton* close);

// The product site's address followed by the help path.
QString HelpUrl(const QString& helpPath);

}  // namespace statsframe

// A rectangle shape: fill, a border of the given width whose top and left edges
// take one colour and bottom and right edges another. Setting a value repaints.
class StatsRectShape : public QWidget {
  Q_OBJECT
 public:
  explicit StatsRectShape(QWidget* parent = nullptr);

  QColor FillColor() const { return mFill; }
  QColor BorderColorTopLeft() const { return mTopLeft; }
  QColor BorderColorBottomRight() const { return mBottomRight; }
  int BorderWidth() const { return mBorderWidth; }
  void SetFillColor(const QColor& c);
  void SetBorderColorTopLeft(const QColor& c);
  void SetBorderColorBottomRight(const QColor& c);
  void SetBorderWidth(int width);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor mFill{0xFF, 0xFF, 0xFF};
  QColor mTopLeft{0x00, 0x00, 0x00};
  QColor mBottomRight{0x00, 0x00, 0x00};
  int mBorderWidth = 1;
};

// A canvas painted by its owner; pointer moves are reported without a button
// held. Every hook is optional.
class StatsCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit StatsCanvas(QWidget* parent = nullptr);

  std::function<void(QPainter&)> onPaint;
  std::function<void()> onMouseEnter;
  std::function<void()> onMouseExit;
  std::function<void(int x, int y)> onMouseMove;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
};
