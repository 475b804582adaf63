#pragma once
// The small modal dialog that asks for a name (of a system, of an algorithm).
// The caller creates it, writes the proposed name into txtNome, sets
// bDaSalvare to false, calls ShowModalWithin and then reads bDaSalvare and the
// name its subclass hands back (or ApriSopra, and reads them in what it runs
// once the dialog is closed). It stores nothing itself.
//
// "Salva" (the button, or releasing Return in the name field) confirms the
// name trimmed and cut to 255 characters; "Annulla" (the button, Escape or
// closing the window) gives an empty name and bDaSalvare false.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class CustButton;

class wNomeBase : public QDialog {
  Q_OBJECT
 public:
  ~wNomeBase() override;

  // Longest name the dialog hands back.
  static constexpr int kMaxNome = 255;

  bool bDaSalvare = false;

  // Centres the dialog over owner's content area, selects the proposed name
  // and runs the dialog modally; returns once it has hidden itself.
  void ShowModalWithin(QWidget* owner);
  // The same without waiting for it: shown with open() (modal to its owner,
  // no event loop of its own), it returns at once; `fatto` runs once the
  // dialog has hidden itself, bDaSalvare and the name set, and the dialog
  // then deletes itself. For a dialog made with `new`.
  void ApriSopra(QWidget* owner, std::function<void()> fatto);
  // Asks for the name as its command comes: for one that waited and runs
  // from its queue (mFunz::ComandoInCoda), as ApriSopra does, with no
  // nested event loop; for a direct answer to what the player has just
  // done, as ShowModalWithin does, `fatto` run before it returns. Either
  // way the dialog then deletes itself. For a dialog made with `new`.
  void Chiedi(QWidget* owner, std::function<void()> fatto);
  // Where the dialog's content area goes over an owner's content area: the
  // centred place, each coordinate truncated toward zero.
  static QPoint PosizioneSu(const QRect& owner, const QSize& dialog);

  void AnnullaSalvataggio();

  void cmdSalva_Action();
  void cmdClose_Action();
  void pushChiudi_Action();
  // A key released in the name field; Return confirms.
  void txtNome_KeyUp(const QString& key);

  QLabel* lblNome = nullptr;
  QLineEdit* txtNome = nullptr;
  CustButton* cmdClose = nullptr;
  CustButton* cmdSalva = nullptr;
  // The cancel button that Escape presses; it lies outside the visible area.
  QPushButton* pushChiudi = nullptr;

 public slots:
  // Escape and the window's close: the same as "Annulla".
  void reject() override;

 protected:
  // title: the window's title; caption: the label over the field; proposta:
  // the field's text at creation.
  wNomeBase(const QString& title, const QString& caption, const QString& proposta, QWidget* parent);

  // Confirms: the field's text trimmed and cut goes to ImpostaNome, then the
  // dialog hides itself.
  void Conferma();
  // Receives the name handed back: the confirmed one, or "" on a cancel.
  virtual void ImpostaNome(const QString& nome) = 0;

 private:
  // Placed over owner's content area, the proposed name selected.
  void Prepara(QWidget* owner);

  bool eventFilter(QObject* watched, QEvent* event) override;
};
