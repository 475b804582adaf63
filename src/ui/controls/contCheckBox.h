#pragma once
// contCheckBox: painted check box (square box, filled square mark).
//
// SetValue(v) stores v, requests a repaint and emits Action() on every write, from a
// click or from code, also when the value does not change and also while disabled;
// it never raises BeforeAction. A click (Push) that is not vetoed writes the inverted
// value through SetValue, so it raises Action() exactly once, after the change.
// While disabled the inside of the box and the caption take ColorDisabled and the
// mark takes ColorBorder. Events and mouse rules: see contOnOffBox.h.

#include "contOnOffBox.h"

class contCheckBox : public contOnOffBox {
  Q_OBJECT
 public:
  explicit contCheckBox(QWidget* parent = nullptr);

  QColor ColorDisabled{0x99, 0x99, 0x99};

  void SetValue(bool value) override;

 protected:
  void AfterToggle() override {}
  bool DisabledLook(QColor* inside, QColor* caption) const override;
};
