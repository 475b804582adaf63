/*
 * Round variant of the shared box, with its own default colours.
 */
#include "contOptionalBox.h"

contOptionalBox::contOptionalBox(QWidget* parent)
    : contOnOffBox(parent, true, QColor(0xFD, 0xC3, 0x00), QColor(0xFE, 0xFE, 0xFE)) {}
