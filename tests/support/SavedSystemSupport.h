#pragma once
// A system stored in the user database the way the tests need one: a full
// guarantee (6 with 6), no conditions, its numbers and columns as given.

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <vector>

#include "data/user/ClsColonna.h"
#include "data/user/SS01_SISTEMI.h"
#include "data/user/userDB.h"

namespace testsupport {

// The header of such a system, dated `giorno`, its numbers joined by ",".
inline SS01_SISTEMI IntestazioneSistema(const QString& nome, const std::vector<qint64>& numeri, qint64 colonne,
                                        QDate giorno) {
  SS01_SISTEMI s;
  s.SS01_DATA = giorno;
  s.SS01_NOME = nome;
  QStringList t;
  for (qint64 n : numeri) t << QString::number(n);
  s.SS01_NUMERI = t.join(u',');
  s.SS01_TOT_NUMERI = static_cast<qint64>(numeri.size());
  s.SS01_IDX_GARANZIA = 0;
  s.SS01_GARANZIA_DEL = 6;
  s.SS01_GARANZIA_CON = 6;
  s.SS01_TOT_COLONNE = colonne;
  return s;
}

// Saves the system with its columns through the module's handle; returns its
// id (the failure is reported on the current test).
inline qint64 SalvaSistemaDiProva(const QString& nome, const std::vector<qint64>& numeri,
                                  const std::vector<ClsColonna>& colonne, QDate giorno) {
  SS01_SISTEMI s = IntestazioneSistema(nome, numeri, static_cast<qint64>(colonne.size()), giorno);
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, colonne);
  EXPECT_TRUE(e.ok) << e.messaggio.toStdString();
  return e.id;
}

}  // namespace testsupport
