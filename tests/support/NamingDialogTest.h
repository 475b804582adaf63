#pragma once
// Shared by the tests of the dialogs that ask for a name (wNomeBase and its
// subclasses): key events, and a run of a dialog the way its callers run it.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace namingtest {

inline void Key(QWidget* w, QEvent::Type type, int key, const QString& text = {}, bool autoRepeat = false) {
  QKeyEvent e(type, key, Qt::NoModifier, text, autoRepeat);
  QCoreApplication::sendEvent(w, &e);
}

// What a run of a dialog handed back.
struct Outcome {
  bool ended = false;  // the action ended the dialog (a guard closed it otherwise)
  bool bDaSalvare = false;
  QString nome;            // the name the dialog handed back
  QString selectedAtOpen;  // the field's selected text once the dialog was up
  QPoint at;               // the dialog's place once it was up
};

// The callers' protocol: a new dialog, the proposed name, the flag cleared,
// shown modally within an owner placed at `owner`; `action` runs once the
// dialog is up, and the run returns once the dialog has ended. `nome` is the
// dialog's member that holds the name handed back.
template <class Dialog>
Outcome RunDialog(const QString& proposed, const QRect& owner, QString Dialog::*nome,
                  const std::function<void(Dialog&)>& action) {
  Dialog d;
  d.txtNome->setText(proposed);
  d.bDaSalvare = false;
  Outcome out;
  bool guarded = false;
  QTimer::singleShot(0, &d, [&] {
    out.selectedAtOpen = d.txtNome->selectedText();
    out.at = d.geometry().topLeft();
    action(d);
  });
  QTimer::singleShot(3000, &d, [&] {
    if (d.isVisible()) {
      guarded = true;
      d.AnnullaSalvataggio();
    }
  });
  QWidget ownerWindow;
  ownerWindow.setGeometry(owner);
  d.ShowModalWithin(&ownerWindow);
  out.ended = !guarded;
  out.bDaSalvare = d.bDaSalvare;
  out.nome = d.*nome;
  return out;
}

}  // namespace namingtest
