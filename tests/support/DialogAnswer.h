#pragma once
// Answers a window of the program once it comes up, as a user would: every
// 10 ms the event loop looks for a shown top-level window of type D, and the
// first one found gets the answer, once; then the looking stops. The window is
// usually modal, so the answer runs inside the call that opened it. Keep the
// object alive until that call has returned.

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace guitest {

template <class D>
class DialogAnswer {
 public:
  explicit DialogAnswer(std::function<void(D&)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;

  // The window came up and was answered.
  bool opened = false;

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<D*>(w);
      if (!d || !d->isVisible()) continue;
      timer_.stop();
      opened = true;
      answer_(*d);
      return;
    }
  }

  std::function<void(D&)> answer_;
  QTimer timer_;
};

// A dialog that asks for a name (wNomeBase and its subclasses), answered once
// it comes up; keeps the name it proposed and the part of it that was selected
// at that moment.
template <class D>
class NamingAnswer : public DialogAnswer<D> {
 public:
  explicit NamingAnswer(std::function<void(D&)> answer)
      : DialogAnswer<D>([this, answer = std::move(answer)](D& d) {
          proposed = d.txtNome->text();
          selected = d.txtNome->selectedText();
          answer(d);
        }) {}

  QString proposed, selected;
};

}  // namespace guitest
