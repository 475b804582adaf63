#pragma once
// contOptionalBox: painted option box (round box, filled dot).
//
// SetValue(v) stores v and requests a repaint; it raises no event, so owners can clear
// the other options of a group from their Action handler. A click (Push) that is not
// vetoed inverts the value and then emits Action() once. A BeforeAction handler that
// vetoes while the option is on makes a group of options behave as radio buttons.
// While disabled the box keeps ColorBackCheck and ColorText; the dot takes ColorBorder.
// Events and mouse rules: see contOnOffBox.h.

#include "contOnOffBox.h"

class contOptionalBox : public contOnOffBox {
  Q_OBJECT
 public:
  explicit contOptionalBox(QWidget* parent = nullptr);

  void SetValue(bool value) override { StoreValue(value); }

 protected:
  void AfterToggle() override { emit Action(); }
  bool DisabledLook(QColor*, QColor*) const override { return false; }
};
