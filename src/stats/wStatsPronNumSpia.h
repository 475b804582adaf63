#pragma once
// Statistics window "Pronostico numeri Spia e Simpatici".

#include <QDialog>

class wStatsPronNumSpia : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsPronNumSpia(QWidget* parent = nullptr);
  ~wStatsPronNumSpia() override;
};
