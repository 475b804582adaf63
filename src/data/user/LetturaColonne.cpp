#include "LetturaColonne.h"

#include <sqlite3.h>

#include <algorithm>

#include "Log.h"
#include "Motivi.h"
#include "data/user/userDB.h"
#include "data/user/userDB_Internal.h"

namespace userDB {

namespace {

// The room made at first is never more than this many columns (a count the
// system's row gives wrong, in a damaged database, makes no huge block): more
// is made as the rows come.
constexpr qint64 kRiservaMassima = 16 * 1024 * 1024;

ColonneLette Fallita(DbSQLite& h) {
  ColonneLette e;
  e.stato = ColonneLette::Errore;
  e.occupato = Occupato(h);
  e.motivo = e.occupato ? MotivoOccupato() : motivo::Database(h.ErrorCode, h.ErrorMessage);
  if (e.motivo.isEmpty()) e.motivo = QStringLiteral("errore del database");
  e.dettaglio = Sql::ErrorLine(h);
  e.danno = h.ErrorIsDamage();
  Log::Write(QStringLiteral("userDB.LeggiColonne - ") + e.dettaglio);
  return e;
}

}  // namespace

ColonneLette LeggiColonne(qint64 idSistema, qint64 previste, DbRef ref, std::atomic<qint64>* lette,
                          const std::atomic<bool>* ferma, qint64 massimo) {
  DbSQLite& h = Resolve(ref);
  if (!h.IsConnected()) return NonAperte(h);
  auto blocco = std::make_shared<ColonneCompatte>();
  blocco->Riserva(std::clamp<qint64>(massimo > 0 ? std::min(previste, massimo + 1) : previste, 0, kRiservaMassima));
  // A stop also ends a step SQLite is inside of (a sort, a long search).
  if (ferma) h.SetStopFlag(ferma);
  qint64 n = 0;
  bool fermata = false, troppe = false;
  {
    DbSQLite::Statement st(h, interno::SelectColonneSql());
    if (st.Bind(1, idSistema)) {
      while (st.Next()) {
        if (massimo > 0 && n >= massimo) {
          troppe = true;
          break;
        }
        blocco->Aggiungi(interno::ColonnaDellaRiga(st));
        ++n;
        if ((n & 0xFFF) == 0) {
          if (lette) lette->store(n, std::memory_order_relaxed);
          if (ferma && ferma->load(std::memory_order_relaxed)) {
            fermata = true;
            break;
          }
        }
      }
    }
  }
  if (ferma) {
    h.SetStopFlag(nullptr);
    fermata = fermata || ferma->load();
  }
  if (lette) lette->store(n, std::memory_order_relaxed);

  ColonneLette e;
  if (fermata) {
    e.stato = ColonneLette::Fermata;
    return e;
  }
  if (troppe) {
    e.stato = ColonneLette::Troppe;
    return e;
  }
  if (h.Error) return Fallita(h);
  blocco->Stringi();
  e.stato = ColonneLette::Lette;
  e.colonne = std::move(blocco);
  return e;
}

ColonneLette NonAperte(DbRef ref) {
  ColonneLette e;
  e.occupato = Occupato(ref);
  e.motivo = MotivoNonAperto(ref);
  return e;
}

ColonneLette LeggiColonneDalFile(const QString& fileDatabase, qint64 idSistema, qint64 previste, int attesaMs,
                                 std::atomic<qint64>* lette, const std::atomic<bool>* ferma, qint64 massimo,
                                 std::atomic<bool>* aperta) {
  // A command of the window waits for it, and a write that meets it says so.
  const LetturaPropria propria;
  const std::unique_ptr<DbSQLite> db = ConnessioneDelLavoro(fileDatabase, attesaMs, ferma);
  if (!db->IsConnected()) {
    if (ferma && ferma->load()) {
      ColonneLette e;
      e.stato = ColonneLette::Fermata;
      return e;
    }
    return Fallita(*db);
  }
  if (aperta) aperta->store(true);
  return LeggiColonne(idSistema, previste, db.get(), lette, ferma, massimo);
}

}  // namespace userDB
