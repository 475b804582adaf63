/*
 * Square variant of the shared box: SetValue itself announces each write, and DisabledLook hands
 * paintEvent the greyed colours.
 */
#include "contCheckBox.h"

contCheckBox::contCheckBox(QWidget* parent)
    : contOnOffBox(parent, false, QColor(0x00, 0x80, 0xFF), QColor(0x00, 0x00, 0x00)) {}

void contCheckBox::SetValue(bool value) {
  StoreValue(value);
  emit Action();
}

bool contCheckBox::DisabledLook(QColor* inside, QColor* caption) const {
  *inside = ColorDisabled;
  *caption = ColorDisabled;
  return true;
}
