#pragma once
// A system stored in the user database the way the tests need one: a full
// guarantee (6 with 6), no conditions, its numbers and columns as given; and
// an algorithm with its rules.

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <utility>
#include <vector>

#include "data/user/AL01_ALGORITMI.h"
#include "data/user/AL02_REGOLE.h"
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

// Saves an algorithm dated `giorno` with one rule for each (from, to) pair,
// in their order, through the module's handle; returns its id (the failure
// is reported on the current test).
inline qint64 SalvaAlgoritmoDiProva(const QString& nome, QDate giorno, const std::vector<std::pair<int, int>>& regole,
                                    const QString& descrizione = QString()) {
  AL01_ALGORITMI a;
  a.AL01_NOME = nome;
  a.AL01_DATA = giorno;
  a.AL01_DESCR = descrizione;
  qint64 id = -1;
  EXPECT_TRUE(userDB::Insert_AL01(a, &id));
  int pos = 0;
  for (const auto& [dal, al] : regole) {
    AL02_REGOLE r;
    r.AL02_ID_AL01 = id;
    r.AL02_POS = ++pos;
    r.AL02_DAL = dal;
    r.AL02_AL = al;
    EXPECT_TRUE(userDB::Insert_AL02(r));
  }
  return id;
}

}  // namespace testsupport
