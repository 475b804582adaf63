#pragma once
// The printer calibration for five-column play slips, as row IM01_ID = 1 of
// IM01_IMP_STAMPANTE. Zooms are factors (1 leaves the scale unchanged); the
// other measures are millimetres. A record made here holds the factory
// calibration, and the table below is the one description of the columns: the
// user database makes the table and its row from it, reads and writes the row
// through it, and the calibration page keeps what it says of the decimals.

#include <QtGlobal>

#include <array>

class IM01_IMP_STAMPANTE {
 public:
  qint64 IM01_ID = 1;
  double IM01_ZOOMX = 1.0111;
  double IM01_ZOOMY = 1.0011;
  double IM01_SCHED_LARGHEZZA = 99;
  double IM01_SCHED_ALTEZZA = 220;
  double IM01_OFFSET_LEFT = 1.6;
  double IM01_OFFSET_TOP = 1.3;
  double IM01_COL_LARGHEZZA = 75;
  double IM01_COL_ALTEZZA = 22.5;
  double IM01_COL_INI_X = 10;
  double IM01_COL_INI_Y = 30;
  double IM01_COL_DIST_Y = 24.5;
  double IM01_MARC_LARGHEZZA = 2.9;
  double IM01_MARC_ALTEZZA = 1.7;
  double IM01_MARC_INI_X = 1.4;
  double IM01_MARC_INI_Y = 1.6;
  double IM01_MARC_DIST_X = 4.95;
  double IM01_MARC_DIST_Y = 3.5;
};

// One value column of IM01_IMP_STAMPANTE: its name, its field and the decimals
// the database keeps of it.
struct ColonnaIM01 {
  const char* nome;
  double IM01_IMP_STAMPANTE::*campo;
  int decimali;
};

// The value columns in the order of the table (and of its update).
inline constexpr std::array<ColonnaIM01, 17> kColonneIM01{{
    {"IM01_ZOOMX", &IM01_IMP_STAMPANTE::IM01_ZOOMX, 4},
    {"IM01_ZOOMY", &IM01_IMP_STAMPANTE::IM01_ZOOMY, 4},
    {"IM01_SCHED_LARGHEZZA", &IM01_IMP_STAMPANTE::IM01_SCHED_LARGHEZZA, 2},
    {"IM01_SCHED_ALTEZZA", &IM01_IMP_STAMPANTE::IM01_SCHED_ALTEZZA, 2},
    {"IM01_OFFSET_LEFT", &IM01_IMP_STAMPANTE::IM01_OFFSET_LEFT, 2},
    {"IM01_OFFSET_TOP", &IM01_IMP_STAMPANTE::IM01_OFFSET_TOP, 2},
    {"IM01_COL_LARGHEZZA", &IM01_IMP_STAMPANTE::IM01_COL_LARGHEZZA, 1},
    {"IM01_COL_ALTEZZA", &IM01_IMP_STAMPANTE::IM01_COL_ALTEZZA, 1},
    {"IM01_COL_INI_X", &IM01_IMP_STAMPANTE::IM01_COL_INI_X, 1},
    {"IM01_COL_INI_Y", &IM01_IMP_STAMPANTE::IM01_COL_INI_Y, 1},
    {"IM01_COL_DIST_Y", &IM01_IMP_STAMPANTE::IM01_COL_DIST_Y, 1},
    {"IM01_MARC_LARGHEZZA", &IM01_IMP_STAMPANTE::IM01_MARC_LARGHEZZA, 2},
    {"IM01_MARC_ALTEZZA", &IM01_IMP_STAMPANTE::IM01_MARC_ALTEZZA, 2},
    {"IM01_MARC_INI_X", &IM01_IMP_STAMPANTE::IM01_MARC_INI_X, 2},
    {"IM01_MARC_INI_Y", &IM01_IMP_STAMPANTE::IM01_MARC_INI_Y, 2},
    {"IM01_MARC_DIST_X", &IM01_IMP_STAMPANTE::IM01_MARC_DIST_X, 2},
    {"IM01_MARC_DIST_Y", &IM01_IMP_STAMPANTE::IM01_MARC_DIST_Y, 2},
}};
