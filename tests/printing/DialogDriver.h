#pragma once
// Answers the modal windows a print job opens, one step for each window in
// the order they come up, the way a user does: keys to the control that has
// the focus. Windows are told apart by their type and their controls' object
// names, never by captions, which follow the language.
//
// A step runs when a new modal window becomes the active one; its keys go in
// from the event loop a moment later, so a step that opens a further window
// (the printer properties) does not block the next step. A window for which
// no step is left is cancelled and counted as unexpected.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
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

  explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(30);
  }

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
  // The printer chosen (see ChoosePrinter; choosing another printer throws
  // its properties away), then its properties opened: the next step answers
  // them.
  static Step OpenProperties(const QString& path = {}) {
    return [path](QWidget* w) {
      ChoosePrinter(w, path);
      Push(w, "properties");
    };
  }

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == last_ || !w->isVisible()) return;
    last_ = w;
    met << QString::fromLatin1(w->metaObject()->className());
    if (next_ == steps_.size()) {
      unexpected << met.back();
      QPointer<QWidget> window(w);
      QTimer::singleShot(0, [window] {
        if (window) Press(window, Qt::Key_Escape);
      });
      return;
    }
    Step step = steps_[next_++];
    QPointer<QWidget> window(w);
    QTimer::singleShot(50, [window, step] {
      if (window) step(window);
    });
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  QPointer<QWidget> last_;
  QTimer timer_;
};
