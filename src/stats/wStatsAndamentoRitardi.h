#pragma once
// Statistics window "Andamento dei ritardi per numero".

#include <QDialog>

class wStatsAndamentoRitardi : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsAndamentoRitardi(QWidget* parent = nullptr);
  ~wStatsAndamentoRitardi() override;
};
