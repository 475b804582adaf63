#pragma once
// Mouse and rendering helpers for the control tests.

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace ctltest {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent ev(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

inline void Enter(QWidget* w, QPoint p = {2, 2}) {
  const QPointF local(p);
  QEnterEvent ev(local, local, w->mapToGlobal(local));
  QApplication::sendEvent(w, &ev);
}

inline void Leave(QWidget* w) {
  QEvent ev(QEvent::Leave);
  QApplication::sendEvent(w, &ev);
}

// Press at `down`, release at `up` (both in the widget's coordinates).
inline void Click(QWidget* w, QPoint down, QPoint up) {
  Mouse(w, QEvent::MouseButtonPress, down);
  Mouse(w, QEvent::MouseButtonRelease, up);
}
inline void Click(QWidget* w, QPoint p) { Click(w, p, p); }

// The widget painted over a plain backdrop (its own background is not drawn).
inline QImage Render(QWidget* w, QRgb backdrop = 0xFFEEEEEE) {
  QImage img(w->size(), QImage::Format_RGB32);
  img.fill(backdrop);
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

inline QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

}  // namespace ctltest
