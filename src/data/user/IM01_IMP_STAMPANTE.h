#pragma once
// The printer calibration for five-column play slips, as row IM01_ID = 1 of
// IM01_IMP_STAMPANTE. Zooms are factors (1 leaves the scale unchanged); the
// other measures are millimetres.

#include <QtGlobal>

class IM01_IMP_STAMPANTE {
 public:
  qint64 IM01_ID = 0;
  double IM01_ZOOMY = 0.0;
  double IM01_SCHED_LARGHEZZA = 0.0;
  double IM01_MARC_INI_Y = 0.0;
  double IM01_MARC_INI_X = 0.0;
  double IM01_SCHED_ALTEZZA = 0.0;
  double IM01_OFFSET_LEFT = 0.0;
  double IM01_OFFSET_TOP = 0.0;
  double IM01_COL_LARGHEZZA = 0.0;
  double IM01_COL_ALTEZZA = 0.0;
  double IM01_COL_INI_Y = 0.0;
  double IM01_COL_INI_X = 0.0;
  double IM01_COL_DIST_Y = 0.0;
  double IM01_MARC_LARGHEZZA = 0.0;
  double IM01_MARC_DIST_X = 0.0;
  double IM01_MARC_DIST_Y = 0.0;
  double IM01_MARC_ALTEZZA = 0.0;
  double IM01_ZOOMX = 0.0;
};
