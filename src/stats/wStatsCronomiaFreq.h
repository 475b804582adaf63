#pragma once
// Statistics window "Cronomia Frequenze".

#include <QDialog>

class wStatsCronomiaFreq : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsCronomiaFreq(QWidget* parent = nullptr);
  ~wStatsCronomiaFreq() override;
};
