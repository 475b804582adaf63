#pragma once
// The naming dialog of a system: a proposed name to edit, "Salva" (or the
// Return key) to confirm, "Annulla" (or Esc) to cancel. It stores nothing:
// the caller reads bDaSalvare and NomeSistema once ShowModalWithin returns.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class CustButton;

class wNomeSistema : public QDialog {
  Q_OBJECT
 public:
  explicit wNomeSistema(QWidget* parent = nullptr);
  ~wNomeSistema() override;

  // True after the user confirmed, false after a cancel.
  bool bDaSalvare = false;
  // The confirmed name: the field's text without white space at its ends, at
  // most 255 characters; empty after a cancel.
  QString NomeSistema;

  // Centres the dialog on the owner, selects the field's text and shows the
  // dialog modally; returns once it has been confirmed or cancelled.
  void ShowModalWithin(QWidget* owner);

  void cmdClose_Action();
  void txtNome_KeyUp(int key);
  void cmdSalva_Action();
  void pushChiudi_Action();
  void AnnullaSalvataggio();
  void SalvaSistema();

  QLabel* lblNome = nullptr;
  QLineEdit* txtNome = nullptr;
  CustButton* cmdClose = nullptr;
  CustButton* cmdSalva = nullptr;
  QPushButton* pushChiudi = nullptr;

 public slots:
  // Esc and the window's own closing cancel.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
