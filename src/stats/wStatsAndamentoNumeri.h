#pragma once
// Statistics window "Andamento dei numeri nel tempo".

#include <QDialog>

class wStatsAndamentoNumeri : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsAndamentoNumeri(QWidget* parent = nullptr);
  ~wStatsAndamentoNumeri() override;
};
