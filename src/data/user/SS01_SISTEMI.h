#pragma once
// The header of one saved system: the day it was saved, its name, the chosen
// numbers, the guarantee and every condition setting of the system builder.
// Each field carries the column of the same name of SS01_SISTEMI, except
// ConCondizioni, which is never stored.

#include <QDate>
#include <QString>
#include <optional>

class SS01_SISTEMI {
 public:
  qint64 SS01_ID = 0;
  std::optional<QDate> SS01_DATA;  // the day of saving; none writes NULL
  qint64 SS01_SOMMA_MIN_MAX = 0;
  qint64 SS01_PARI_DISP_06 = 0;
  qint64 SS01_PARI_DISP_15 = 0;
  qint64 SS01_PARI_DISP_33 = 0;
  qint64 SS01_PARI_DISP_24 = 0;
  qint64 SS01_PARI_DISP_42 = 0;
  qint64 SS01_PARI_DISP = 0;
  qint64 SS01_SOMMA_MAX_VAL = 0;
  QString SS01_NOME;
  QString SS01_NUMERI;
  qint64 SS01_TOT_NUMERI = 0;
  qint64 SS01_IDX_GARANZIA = -1;  // no guarantee chosen
  qint64 SS01_GARANZIA_DEL = 0;
  qint64 SS01_TOT_COLONNE = 0;
  qint64 SS01_GARANZIA_CON = 0;
  qint64 SS01_SOMMA_MIN_VAL = 0;
  qint64 SS01_DISTANZA_MIN = 0;
  qint64 SS01_DISTANZA_MIN_VAL = 0;
  qint64 SS01_DISTANZA_MAX_VAL = 0;
  qint64 SS01_DISTANZA_MAX = 0;
  qint64 SS01_PARI_DISP_60 = 0;
  qint64 SS01_PARI_DISP_51 = 0;
  bool ConCondizioni = false;  // some condition is ticked; no column
  qint64 SS01_GRP_01_15 = 0;
  qint64 SS01_GRP_01_15_MIN = 0;
  qint64 SS01_GRP_31_45_MAX = 0;
  qint64 SS01_GRP_31_60_MAX = 0;
  qint64 SS01_GRP_01_45 = 0;
  qint64 SS01_GRP_61_90_MIN = 0;
  qint64 SS01_GRP_61_90_MAX = 0;
  qint64 SS01_GRP_46_90_MAX = 0;
  qint64 SS01_GRP_01_45_MAX = 0;
  qint64 SS01_GEMELLI_MAX = 0;
  qint64 SS01_GRP_01_15_MAX = 0;
  qint64 SS01_GRP_16_30 = 0;
  qint64 SS01_GRP_16_30_MIN = 0;
  qint64 SS01_GRP_16_30_MAX = 0;
  qint64 SS01_GRP_31_45 = 0;
  qint64 SS01_GRP_01_30 = 0;
  qint64 SS01_GRP_61_75 = 0;
  qint64 SS01_GRP_76_90 = 0;
  qint64 SS01_GRP_61_75_MIN = 0;
  qint64 SS01_GRP_31_45_MIN = 0;
  qint64 SS01_GRP_46_60 = 0;
  qint64 SS01_GRP_61_75_MAX = 0;
  qint64 SS01_GRP_46_60_MIN = 0;
  qint64 SS01_GRP_46_60_MAX = 0;
  qint64 SS01_GRP_76_90_MAX = 0;
  qint64 SS01_GRP_76_90_MIN = 0;
  qint64 SS01_GRP_31_60 = 0;
  qint64 SS01_GRP_01_30_MIN = 0;
  qint64 SS01_GRP_01_30_MAX = 0;
  qint64 SS01_GRP_31_60_MIN = 0;
  qint64 SS01_GRP_61_90 = 0;
  qint64 SS01_GRP_01_45_MIN = 0;
  qint64 SS01_GRP_46_90 = 0;
  qint64 SS01_GRP_46_90_MIN = 0;
  qint64 SS01_GEMELLI = 0;
  qint64 SS01_GEMELLI_MIN = 0;
  qint64 SS01_FISSA1 = 0;
  qint64 SS01_FISSA2 = 0;
  qint64 SS01_FISSA1_NUM = 0;
  qint64 SS01_FISSA2_NUM = 0;
  qint64 SS01_GRUPPO1 = 0;
  qint64 SS01_GRUPPO2 = 0;
  qint64 SS01_GRUPPO3 = 0;
  qint64 SS01_GRUPPO1_MIN = 0;
  qint64 SS01_GRUPPO1_MAX = 0;
  qint64 SS01_GRUPPO2_MIN = 0;
  qint64 SS01_GRUPPO2_MAX = 0;
  qint64 SS01_GRUPPO3_MIN = 0;
  qint64 SS01_GRUPPO3_MAX = 0;
  QString SS01_GRUPPO1_NUMS;
  QString SS01_GRUPPO3_NUMS;
  QString SS01_GRUPPO2_NUMS;
};
