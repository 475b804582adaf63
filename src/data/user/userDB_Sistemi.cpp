// Saved systems (SS01_SISTEMI) and their columns (SS02_COLONNE).

#include <algorithm>

#include "Log.h"
#include "Motivi.h"
#include "data/user/userDB.h"
#include "data/user/userDB_Internal.h"

namespace userDB {

using interno::DateParam;
using interno::kEol;

namespace {

// ---- SS01_SISTEMI columns, in the order of the insert ------------------------

struct Ss01Col {
  const char* name;
  qint64 SS01_SISTEMI::*i;
  QString SS01_SISTEMI::*t;
};
#define QNT_I(f) {#f, &SS01_SISTEMI::f, nullptr}
#define QNT_T(f) {#f, nullptr, &SS01_SISTEMI::f}
#define QNT_RANGE(r) QNT_I(SS01_GRP_##r), QNT_I(SS01_GRP_##r##_MIN), QNT_I(SS01_GRP_##r##_MAX)
// Every column after SS01_DATA.
const Ss01Col kSs01Cols[] = {
    QNT_T(SS01_NOME),
    QNT_I(SS01_TOT_NUMERI), QNT_T(SS01_NUMERI),
    QNT_I(SS01_IDX_GARANZIA), QNT_I(SS01_GARANZIA_DEL), QNT_I(SS01_GARANZIA_CON),
    QNT_I(SS01_TOT_COLONNE),
    QNT_I(SS01_SOMMA_MIN_MAX), QNT_I(SS01_SOMMA_MIN_VAL), QNT_I(SS01_SOMMA_MAX_VAL),
    QNT_I(SS01_PARI_DISP), QNT_I(SS01_PARI_DISP_06), QNT_I(SS01_PARI_DISP_15),
    QNT_I(SS01_PARI_DISP_24), QNT_I(SS01_PARI_DISP_33), QNT_I(SS01_PARI_DISP_42),
    QNT_I(SS01_PARI_DISP_51), QNT_I(SS01_PARI_DISP_60),
    QNT_I(SS01_DISTANZA_MIN), QNT_I(SS01_DISTANZA_MIN_VAL), QNT_I(SS01_DISTANZA_MAX), QNT_I(SS01_DISTANZA_MAX_VAL),
    QNT_RANGE(01_15), QNT_RANGE(16_30), QNT_RANGE(31_45), QNT_RANGE(46_60), QNT_RANGE(61_75), QNT_RANGE(76_90),
    QNT_RANGE(01_30), QNT_RANGE(31_60), QNT_RANGE(61_90), QNT_RANGE(01_45), QNT_RANGE(46_90),
    QNT_I(SS01_GEMELLI), QNT_I(SS01_GEMELLI_MIN), QNT_I(SS01_GEMELLI_MAX),
    QNT_I(SS01_FISSA1), QNT_I(SS01_FISSA1_NUM),
    QNT_I(SS01_FISSA2), QNT_I(SS01_FISSA2_NUM),
    QNT_I(SS01_GRUPPO1), QNT_I(SS01_GRUPPO1_MIN), QNT_I(SS01_GRUPPO1_MAX), QNT_T(SS01_GRUPPO1_NUMS),
    QNT_I(SS01_GRUPPO2), QNT_I(SS01_GRUPPO2_MIN), QNT_I(SS01_GRUPPO2_MAX), QNT_T(SS01_GRUPPO2_NUMS),
    QNT_I(SS01_GRUPPO3), QNT_I(SS01_GRUPPO3_MIN), QNT_I(SS01_GRUPPO3_MAX), QNT_T(SS01_GRUPPO3_NUMS),
};
#undef QNT_RANGE
#undef QNT_I
#undef QNT_T
static_assert(sizeof(kSs01Cols) / sizeof(kSs01Cols[0]) == 74, "SS01_SISTEMI has 75 written columns");

// "insert into SS01_SISTEMI (SS01_DATA, <every column above>) values (?, ...)".
const QString& InsertSs01Sql() {
  static const QString sql = [] {
    QString colonne = QStringLiteral("(SS01_DATA");
    QString valori = QStringLiteral("  ?");
    for (const Ss01Col& c : kSs01Cols) {
      colonne += kEol + ", " + QString::fromLatin1(c.name);
      valori += kEol + ", ?";
    }
    return "insert into SS01_SISTEMI" + kEol + colonne + kEol + ") values (" + kEol + valori + kEol + ");" + kEol;
  }();
  return sql;
}

QVariantList Ss01Params(const SS01_SISTEMI& s) {
  QVariantList p;
  p.reserve(75);
  p << DateParam(s.SS01_DATA);
  for (const auto& c : kSs01Cols) {
    if (c.i) p << QVariant(s.*(c.i));
    else p << QVariant(s.*(c.t));
  }
  return p;
}

// Rows of SS02_COLONNE written by one statement of a save: the system's id,
// bound once as ?1 for every row, and 7 values a row.
constexpr int kRigheBlocco = 256;
constexpr int kValoriRiga = 7;

// The insert of `righe` columns at once, all of the system ?1: the values of
// row r are ?(2 + 7r) to ?(8 + 7r).
QByteArray Ss02InsertSql(int righe) {
  QByteArray sql =
      "insert into SS02_COLONNE\n(SS02_ID_SS01\n, SS02_NCOL\n, SS02_NUM1\n, SS02_NUM2\n, SS02_NUM3\n"
      ", SS02_NUM4\n, SS02_NUM5\n, SS02_NUM6\n) values\n";
  for (int r = 0; r < righe; ++r) sql += r == 0 ? "  (?1, ?, ?, ?, ?, ?, ?, ?)\n" : ", (?1, ?, ?, ?, ?, ?, ?, ?)\n";
  sql += ";\n";
  return sql;
}

}  // namespace

// ---- saved systems ----------------------------------------------------------------

const QStringList& ColonneScritteSS01() {
  static const QStringList nomi = [] {
    QStringList out{QStringLiteral("SS01_DATA")};
    for (const Ss01Col& c : kSs01Cols) out << QString::fromLatin1(c.name);
    return out;
  }();
  return nomi;
}

std::optional<RecordSet> GetRs_SS01(qint64 n, DbRef ref) {
  return interno::LeggiAlPiu(
      ref, "select *" + kEol + "from SS01_SISTEMI" + kEol + "order by SS01_DATA desc, SS01_ID asc" + kEol, {}, n);
}

bool Insert_SS01(const SS01_SISTEMI& s, qint64* nuovoId, DbRef ref) {
  return interno::Scrivi(Resolve(ref), InsertSs01Sql(), Ss01Params(s), QStringLiteral("INSERT INTO SS01_SISTEMI"),
                    nuovoId);
}

qint64 GetRs_LastSS01(DbRef ref) {
  const QString sql =
      "select SS01_ID" + kEol + "from SS01_SISTEMI" + kEol + "order by SS01_ID desc" + kEol + "limit 1;" + kEol;
  return Sql::ReadInteger(Resolve(ref), sql, {}, QStringLiteral("SS01_ID"), -1);
}

bool Delete_SS01(qint64 id, DbRef ref) {
  const QString sql = "delete from SS01_SISTEMI" + kEol + "where SS01_ID = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {id}, QStringLiteral("DELETE SS01_SISTEMI"));
}

bool Update_SS01(qint64 id, const QString& nome, DbRef ref) {
  const QString sql =
      "update SS01_SISTEMI" + kEol + "set SS01_NOME = ?" + kEol + "where SS01_ID = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {nome.isNull() ? QString("") : nome, id},
                    QStringLiteral("UPDATE SS01_SISTEMI"));
}

SS01_SISTEMI LeggiSS01(const RecordSet& rs, int row) {
  SS01_SISTEMI s;
  s.SS01_ID = rs.Field(row, "SS01_ID").IntegerValue();
  s.SS01_DATA = rs.Field(row, "SS01_DATA").DateValue();
  for (const auto& c : kSs01Cols) {
    const DatabaseField f = rs.Field(row, QString::fromLatin1(c.name));
    if (c.i) s.*(c.i) = f.IntegerValue();
    else s.*(c.t) = f.StringValue();
  }
  return s;
}

EsitoScrittura SalvaSistema(SS01_SISTEMI& s, const std::vector<ClsColonna>& colonne, DbRef ref) {
  return SalvaSistema(
      s, static_cast<qint64>(colonne.size()), [&colonne](qint64 i) { return colonne[static_cast<size_t>(i)]; }, ref);
}

EsitoScrittura SalvaSistema(SS01_SISTEMI& s, qint64 conteggio, const std::function<ClsColonna(qint64)>& colonna, DbRef ref,
                            Avanzamento* avanzamento) {
  EsitoScrittura e;
  DbSQLite& h = Resolve(ref);
  auto fermato = [&]() {
    e = EsitoScrittura();
    e.fermato = true;
    e.messaggio = QStringLiteral("Sistema non salvato: il salvataggio è stato fermato.");
    Log::Write(QStringLiteral("userDB.SalvaSistema - fermato"));
    return e;
  };
  if (!h.IsConnected()) {
    // A worker's connection whose opening was stopped, or failed (its error
    // state says why: another program's lock, a damaged file).
    if (avanzamento && avanzamento->ferma.load()) return fermato();
    e.messaggio = QStringLiteral("Sistema non salvato: ") +
                  (h.Error ? MotivoConDettaglio(h) : MotivoNonAperto(h) + QStringLiteral("."));
    return e;
  }
  const interno::ScritturaPropria propria;
  // The failure is in the handle's error state (and logged): nothing is kept.
  // A stop that ended a statement (or the wait for a lock) is a stop.
  // The transaction is rolled back before the failure is told, so that the
  // file is as it was when the message says so (or the message says it is
  // not yet).
  std::optional<Transaction> tx;
  auto fallito = [&]() {
    if (tx) tx->Rollback();
    if (avanzamento && avanzamento->ferma.load() && !h.RipristinoIncompleto()) return fermato();
    e = EsitoScrittura();
    e.ripristinoIncompleto = h.RipristinoIncompleto();
    e.presa = h.NonIniziataPerPresa();
    e.messaggio = "Sistema non salvato: " + MotivoConDettaglio(h);
    return e;
  };
  auto fallitoQui = [&]() {
    Log::Write(Sql::ErrorLine(h));
    return fallito();
  };
  // Millions of columns take seconds: the window and other programs go on
  // reading meanwhile, and the end never waits beside another program's
  // reading that lasts.
  tx.emplace(h, QString(), Transaction::Inizio::SenzaAttesaLettureLibere);
  if (!tx->Active()) return fallito();
  h.SQLExecute(InsertSs01Sql(), Ss01Params(s));
  if (h.Error) return fallitoQui();
  const qint64 id = h.LastRowID();

  // The columns go in blocks of kRigheBlocco rows per statement (a few per
  // block cost far less than one statement each), the rest one at a time.
  {
    DbSQLite::Statement blocco(h, Ss02InsertSql(kRigheBlocco));
    if (!blocco.Ok() || !blocco.Bind(1, id)) return fallitoQui();
    DbSQLite::Statement singola(h, Ss02InsertSql(1));
    if (!singola.Ok() || !singola.Bind(1, id)) return fallitoQui();
    qint64 valori[kRigheBlocco * kValoriRiga];
    qint64 i = 0;
    while (i < conteggio) {
      if (avanzamento && avanzamento->ferma.load(std::memory_order_relaxed)) {
        tx->Rollback();
        return fermato();
      }
      const bool interoBlocco = conteggio - i >= kRigheBlocco;
      DbSQLite::Statement& st = interoBlocco ? blocco : singola;
      const int righe = interoBlocco ? kRigheBlocco : 1;
      for (int r = 0; r < righe; ++r, ++i) {
        const ClsColonna c = colonna(i);
        qint64* v = valori + r * kValoriRiga;
        v[0] = c.ID;
        v[1] = c.Num1;
        v[2] = c.Num2;
        v[3] = c.Num3;
        v[4] = c.Num4;
        v[5] = c.Num5;
        v[6] = c.Num6;
      }
      if (!st.BindIntegers(2, valori, righe * kValoriRiga) || !st.Execute()) return fallitoQui();
      if (avanzamento) avanzamento->colonneScritte.store(i, std::memory_order_relaxed);
    }
  }
  if (!tx->Commit()) return fallito();
  Log::Write(QStringLiteral("INSERT INTO SS01_SISTEMI"));
  if (conteggio > 0) Log::Write(QStringLiteral("INSERT INTO SS02_COLONNE"));
  s.SS01_ID = id;
  e.ok = true;
  e.id = id;
  e.testate = 1;
  e.righe = std::max<qint64>(conteggio, 0);
  e.messaggio = "Sistema salvato con " + QString::number(e.righe) + (e.righe == 1 ? " colonna." : " colonne.");
  return e;
}

std::unique_ptr<DbSQLite> ConnessioneDelLavoro(const QString& file, int attesaMs, const std::atomic<bool>* ferma) {
  auto c = std::make_unique<DbSQLite>(file);
  // The handle keeps its wait and its stop through the opening, whose first
  // read may meet another connection's lock.
  c->SetBusyTimeout(attesaMs);
  if (ferma) c->SetStopFlag(ferma);
  // Used by the worker alone: no lock around each of its millions of calls.
  c->ConnectForWorker(SoloLettura(file));
  return c;
}

EsitoScrittura EliminaSistema(qint64 id, DbRef ref) {
  static constexpr interno::Eliminazione kSistema{"SS02_COLONNE", "SS02_ID_SS01", "SS01_SISTEMI", "SS01_ID",
                                                 "DELETE SS02_COLONNE", "DELETE SS01_SISTEMI", "Sistema",
                                                 "Il sistema", "colonna", "colonne"};
  return interno::Elimina(kSistema, id, ref);
}

// ---- system columns ------------------------------------------------------------------

bool Insert_SS02(const SS02_COLONNE& c, DbRef ref) {
  return interno::Scrivi(Resolve(ref), QString::fromLatin1(Ss02InsertSql(1)),
                    {c.SS02_ID_SS01, c.SS02_NCOL, c.SS02_NUM1, c.SS02_NUM2, c.SS02_NUM3, c.SS02_NUM4, c.SS02_NUM5,
                     c.SS02_NUM6},
                    QStringLiteral("INSERT INTO SS02_COLONNE"));
}

std::optional<RecordSet> GetRs_SS02(qint64 idSistema, qint64 n, DbRef ref) {
  return interno::LeggiAlPiu(ref,
                             "select *" + kEol + "from SS02_COLONNE" + kEol + "where SS02_ID_SS01 = ?" + kEol +
                                 "order by SS02_NCOL asc" + kEol,
                             {idSistema}, n);
}

bool Delete_SS02(qint64 idSistema, DbRef ref) {
  const QString sql = "delete from SS02_COLONNE" + kEol + "where SS02_ID_SS01 = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {idSistema}, QStringLiteral("DELETE SS02_COLONNE"));
}

std::vector<ClsColonna> CaricaColonne(qint64 idSistema, DbRef ref) {
  std::vector<ClsColonna> out;
  DbSQLite& h = Resolve(ref);
  if (!h.IsConnected()) return out;
  {
    DbSQLite::Statement conta(h, QStringLiteral("select count(*) from SS02_COLONNE where SS02_ID_SS01 = ?"));
    if (conta.Bind(1, idSistema) && conta.Next()) out.reserve(static_cast<size_t>(conta.Integer(0)));
  }
  DbSQLite::Statement st(h, interno::SelectColonneSql());
  if (st.Bind(1, idSistema)) {
    while (st.Next()) out.push_back(interno::ColonnaDellaRiga(st));
  }
  if (h.Error) {
    Log::Write(Sql::ErrorLine(h));
    out.clear();
  }
  return out;
}

}  // namespace userDB
