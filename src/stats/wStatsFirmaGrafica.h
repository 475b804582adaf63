#pragma once
// Statistics window "Firma Grafica estrazioni".

#include <QDialog>

class wStatsFirmaGrafica : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsFirmaGrafica(QWidget* parent = nullptr);
  ~wStatsFirmaGrafica() override;
};
