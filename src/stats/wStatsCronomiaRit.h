#pragma once
// Statistics window "Cronomia Ritardi".

#include <QDialog>

class wStatsCronomiaRit : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsCronomiaRit(QWidget* parent = nullptr);
  ~wStatsCronomiaRit() override;
};
