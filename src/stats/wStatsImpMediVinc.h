#pragma once
// Statistics window "Importi Medi per Vincita": the average prize paid to one
// winner of each of the six main categories over every archived draw, leaving
// out the draws in which the category paid nothing, shown in the box cntRiep.

#include <QDialog>

class CustButton;
class QLabel;
class QPushButton;
class contImpMediVinc;

class wStatsImpMediVinc : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsImpMediVinc(QWidget* parent = nullptr);
  ~wStatsImpMediVinc() override;

  // Form, in creation order.
  QLabel* lblTitle = nullptr;
  CustButton* cmdGuida = nullptr;
  QLabel* lblDescr = nullptr;
  contImpMediVinc* cntRiep = nullptr;
  CustButton* cmdClose = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The note over the box when the archive could not be read.
  QLabel* lblNonLetto = nullptr;

  // Fills the six values ("1.234,50 €"); when the query gives no row they keep
  // their "0,00"; when it fails the note over the box says why.
  void Event_Open();
  void cmdClose_Action();
};
