#pragma once
// wGruppiNumeri: the modal picker of one user group of the builder: the group's
// numbers, chosen among the numbers selected on the builder's grid (the others
// are shown disabled), and its least and greatest presence, each 0..6.
//
// The caller fills the properties, calls ShowModalWithin and, when bDaSalvare
// is true afterwards, reads them back. "Salva" stores the fields and the grid
// into the properties; "Annulla" and Escape leave them as the caller gave them.

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class CustButton;
class Numbers90light;
class wMain;

class wGruppiNumeri : public QDialog {
  Q_OBJECT
 public:
  explicit wGruppiNumeri(QWidget* parent = nullptr);

  wMain* wParent = nullptr;
  bool bDaSalvare = false;
  QList<qint64> Nums;          // the group's numbers (plain list)
  qint64 PresenzaMinima = 0;
  qint64 PresenzaMassima = 1;
  QList<qint64> DisNums;       // numbers shown disabled (plain list)

  // Centres the picker on `w`, fills the fields and the grid from the
  // properties and shows it modally; returns when the picker hides itself.
  void ShowModalWithin(QWidget* w);
  void Salva();
  void AnnullaSalvataggio();

  void cmdSalva_Action() { Salva(); }
  void cmdClose_Action() { AnnullaSalvataggio(); }
  void pushChiudi_Action();
  void cmdAzzera_Action();
  void txtMin_TextChange();
  void txtMax_TextChange();
  void oNum_Open();

  QLabel* lblTitolo = nullptr;
  Numbers90light* oNum = nullptr;
  QLabel* lblMin = nullptr;
  QLineEdit* txtMin = nullptr;
  QLabel* lblMax = nullptr;
  QLineEdit* txtMax = nullptr;
  CustButton* cmdClose = nullptr;
  CustButton* cmdAzzera = nullptr;
  CustButton* cmdSalva = nullptr;
  QPushButton* pushChiudi = nullptr;

 protected:
  // Escape.
  void reject() override { pushChiudi_Action(); }
};
