#pragma once
// Answers the modal windows a print job opens, one step for each window in
// the order they come up, the way a user does: keys to the control that has
// the focus. Windows are told apart by their type and their controls' object
// names, never by captions, which follow the language.
//
// Each window is answered once, however often it becomes the active modal
// window again while it is shown (the print dialog comes back for a moment
// when its question whether to replace the file closes, and for good when the
// printer properties it opened close): a window hidden and shown again is a
// new one. A step runs once its window is the active window, whatever the
// time that takes; its keys go in from the event loop, so a step that opens
// a further window (the printer properties) goes on while that window is
// answered by the next step. A window for which no step is left is cancelled
// and counted as unexpected.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "GuiTestSupport.h"

class DialogDriver {
 public:
  using Step = std::function<void(QWidget* window)>;

  explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)), hidden_(this) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(30);
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // The class names of the windows met, in order (unexpected ones too).
  QStringList met;
  // Windows for which no step was left.
  QStringList unexpected;
  bool Done() const { return next_ == steps_.size(); }

  // ---- what a user does in a window ----

  // A key to the control that has the focus in `window`.
  static void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != window && !window->isAncestorOf(target))) target = window->focusWidget();
    if (!target) target = window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
  }

  // OK: Return to the focused control (it goes on to the default button).
  static Step Ok() {
    return [](QWidget* w) { Press(w, Qt::Key_Return); };
  }
  static Step Cancel() {
    return [](QWidget* w) { Press(w, Qt::Key_Escape); };
  }
  // Focus on the control named `name`, then the keys of `text` typed into it,
  // as when choosing a paper by typing the start of its name in the list.
  static void Type(QWidget* window, const char* name, const QString& text) {
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (!control) {
      ADD_FAILURE() << "no control " << name;
      return;
    }
    control->setFocus(Qt::TabFocusReason);
    if (qobject_cast<QLineEdit*>(control)) QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control, text);
    QCoreApplication::processEvents();
    // A completion list that opened while typing closes with Esc.
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
  }
  // Space on the button named `name`, which must be a button.
  static void Push(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
      ADD_FAILURE() << "no button " << name;
      return;
    }
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
  }

  // The print dialog: with a path, "Print to File (PDF)" (the last printer
  // of the list, End in it) and the path typed in as its output file; without
  // one, the printer it proposes.
  static void ChoosePrinter(QWidget* w, const QString& path) {
    auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
    if (printers) printers->setFocus(Qt::TabFocusReason);
    if (path.isEmpty()) return;
    if (printers) QTest::keyClick(printers, Qt::Key_End);
    Type(w, "filename", path);
  }
  // The printer chosen (see ChoosePrinter), then Return from the file field or
  // the printer list (on the properties button, where the focus stays after
  // the properties, Return would open them again).
  static Step PrintTo(const QString& path) {
    return [path](QWidget* w) {
      ChoosePrinter(w, path);
      Press(w, Qt::Key_Return);
    };
  }
  // A paper chosen by the start of its name in the page-setup list, then OK.
  static Step Paper(const QString& name) {
    return [name](QWidget* w) {
      Type(w, "pageSizeCombo", name);
      Press(w, Qt::Key_Return);
    };
  }
  // In the printer properties: the paper chosen by the start of its name
  // (none: left as shown) and "Pagine per foglio" by its number (none: left
  // as shown), the window kept as `picture` among the artifacts when one is
  // named, then OK.
  static Step Properties(const QString& paper, const QString& pagesPerSheet, const QString& picture = {}) {
    return [paper, pagesPerSheet, picture](QWidget* w) {
      if (!paper.isEmpty()) Type(w, "pageSizeCombo", paper);
      if (!pagesPerSheet.isEmpty()) Type(w, "pagesPerSheetCombo", pagesPerSheet);
      if (!picture.isEmpty()) guitest::SaveArtifact(w, QStringLiteral("printing"), picture);
      Press(w, Qt::Key_Return);
    };
  }
  // The sheet turned sideways, then OK.
  static Step Landscape() {
    return [](QWidget* w) {
      Push(w, "landscape");
      Press(w, Qt::Key_Return);
    };
  }
  // "Sì" in a question of Qt's own (the print dialog's, whether the file
  // chosen may be replaced), whose default answer is "No".
  static Step Yes() {
    return [](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QAbstractButton* yes = box ? box->button(QMessageBox::Yes) : nullptr;
      if (!yes) {
        ADD_FAILURE() << "no question with \"Sì\"";
        return;
      }
      yes->setFocus(Qt::TabFocusReason);
      QTest::keyClick(yes, Qt::Key_Space);
    };
  }
  // The window kept as a picture among the artifacts, then `then`.
  static Step Grabbed(const QString& picture, Step then) {
    return [picture, then](QWidget* w) {
      guitest::SaveArtifact(w, QStringLiteral("printing"), picture);
      then(w);
    };
  }
  // `first` in the window; then, when that opened a further window (answered
  // by the next step) and the window is the active one again once it is
  // closed, `then` in it. A window is answered once: what is done in it after
  // a window it opened goes here.
  static Step Then(Step first, Step then) {
    return [first, then](QWidget* w) {
      QPointer<QWidget> window(w);
      first(w);
      // A window opened by `first` is modal: back here once it is closed, or,
      // were it not, as soon as it is.
      guitest::WaitUntil([window] { return !window || !window->isVisible() || QApplication::activeModalWidget() == window; },
                         60000);
      if (then && window && window->isVisible()) then(window);
    };
  }
  // The printer chosen (see ChoosePrinter; choosing another printer throws
  // its properties away), then its properties opened, which the next step
  // answers; once they are closed, `then` in the print dialog (none: nothing
  // more).
  static Step OpenProperties(const QString& path = {}, Step then = {}) {
    return Then(
        [path](QWidget* w) {
          ChoosePrinter(w, path);
          Push(w, "properties");
        },
        then);
  }

 private:
  // Forgets a window once it is hidden: shown again, it is a new one.
  class Nascosti : public QObject {
   public:
    explicit Nascosti(DialogDriver* driver) : driver_(driver) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Hide) driver_->Hidden(watched);
      return false;
    }

   private:
    DialogDriver* driver_;
  };

  void Hidden(QObject* window) {
    answered_.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
    if (pending_ == window) pending_ = nullptr;
  }

  void Poll() {
    // A step waits for its window to be the active one.
    if (pending_ && (QApplication::activeWindow() == pending_ || pending_->isActiveWindow())) {
      QPointer<QWidget> window = pending_;
      pending_ = nullptr;
      QTimer::singleShot(0, [window, step = pendingStep_] {
        if (window && window->isVisible()) step(window);
      });
    }
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == pending_) return;
    for (const QPointer<QWidget>& a : answered_)
      if (a == w) return;
    answered_ << QPointer<QWidget>(w);
    w->installEventFilter(&hidden_);
    met << QString::fromLatin1(w->metaObject()->className());
    if (next_ == steps_.size()) {
      unexpected << met.back();
      QPointer<QWidget> window(w);
      QTimer::singleShot(0, [window] {
        if (window) Press(window, Qt::Key_Escape);
      });
      return;
    }
    pending_ = w;
    pendingStep_ = steps_[next_++];
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  // The windows answered (or cancelled) while they are shown.
  QList<QPointer<QWidget>> answered_;
  // The window whose step waits for it to be active, and that step.
  QPointer<QWidget> pending_;
  Step pendingStep_;
  Nascosti hidden_;
  QTimer timer_;
};
