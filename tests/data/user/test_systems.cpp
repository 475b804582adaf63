// Saved systems and their columns: round trip, failed saves, delete, rename.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include "Log.h"
#include "UserDbFixture.h"

namespace {

// Every integer field of a saved system.
#define QNT_SS01_INT_FIELDS(X)                                                                                   \
  X(SS01_TOT_NUMERI) X(SS01_IDX_GARANZIA) X(SS01_GARANZIA_DEL) X(SS01_GARANZIA_CON) X(SS01_TOT_COLONNE)          \
  X(SS01_SOMMA_MIN_MAX) X(SS01_SOMMA_MIN_VAL) X(SS01_SOMMA_MAX_VAL) X(SS01_PARI_DISP) X(SS01_PARI_DISP_06)       \
  X(SS01_PARI_DISP_15) X(SS01_PARI_DISP_24) X(SS01_PARI_DISP_33) X(SS01_PARI_DISP_42) X(SS01_PARI_DISP_51)       \
  X(SS01_PARI_DISP_60) X(SS01_DISTANZA_MIN) X(SS01_DISTANZA_MIN_VAL) X(SS01_DISTANZA_MAX)                        \
  X(SS01_DISTANZA_MAX_VAL) X(SS01_GRP_01_15) X(SS01_GRP_01_15_MIN) X(SS01_GRP_01_15_MAX) X(SS01_GRP_16_30)       \
  X(SS01_GRP_16_30_MIN) X(SS01_GRP_16_30_MAX) X(SS01_GRP_31_45) X(SS01_GRP_31_45_MIN) X(SS01_GRP_31_45_MAX)      \
  X(SS01_GRP_46_60) X(SS01_GRP_46_60_MIN) X(SS01_GRP_46_60_MAX) X(SS01_GRP_61_75) X(SS01_GRP_61_75_MIN)          \
  X(SS01_GRP_61_75_MAX) X(SS01_GRP_76_90) X(SS01_GRP_76_90_MIN) X(SS01_GRP_76_90_MAX) X(SS01_GRP_01_30)          \
  X(SS01_GRP_01_30_MIN) X(SS01_GRP_01_30_MAX) X(SS01_GRP_31_60) X(SS01_GRP_31_60_MIN) X(SS01_GRP_31_60_MAX)      \
  X(SS01_GRP_61_90) X(SS01_GRP_61_90_MIN) X(SS01_GRP_61_90_MAX) X(SS01_GRP_01_45) X(SS01_GRP_01_45_MIN)          \
  X(SS01_GRP_01_45_MAX) X(SS01_GRP_46_90) X(SS01_GRP_46_90_MIN) X(SS01_GRP_46_90_MAX) X(SS01_GEMELLI)            \
  X(SS01_GEMELLI_MIN) X(SS01_GEMELLI_MAX) X(SS01_FISSA1) X(SS01_FISSA1_NUM) X(SS01_FISSA2) X(SS01_FISSA2_NUM)    \
  X(SS01_GRUPPO1) X(SS01_GRUPPO1_MIN) X(SS01_GRUPPO1_MAX) X(SS01_GRUPPO2) X(SS01_GRUPPO2_MIN)                    \
  X(SS01_GRUPPO2_MAX) X(SS01_GRUPPO3) X(SS01_GRUPPO3_MIN) X(SS01_GRUPPO3_MAX)

// A system whose every field holds a value of its own.
SS01_SISTEMI DistinctSystem(const QString& name) {
  SS01_SISTEMI s;
  qint64 v = 100;
#define QNT_SET(f) s.f = v++;
  QNT_SS01_INT_FIELDS(QNT_SET)
#undef QNT_SET
  s.SS01_DATA = QDate(2024, 3, 9);
  s.SS01_NOME = name;
  s.SS01_NUMERI = "3,17,45,88";
  s.SS01_GRUPPO1_NUMS = "1-2-3";
  s.SS01_GRUPPO2_NUMS = "40-41";
  s.SS01_GRUPPO3_NUMS = "";
  return s;
}

std::vector<ClsColonna> Columns(int n, qint64 first = 1) {
  std::vector<ClsColonna> out;
  for (int i = 1; i <= n; ++i) {
    ClsColonna c;
    c.ID = i;
    c.Num1 = first;
    c.Num2 = first + 1;
    c.Num3 = first + 2;
    c.Num4 = first + 3;
    c.Num5 = first + 4;
    c.Num6 = first + 4 + i;
    out.push_back(c);
  }
  return out;
}

bool SameColumns(const std::vector<ClsColonna>& a, const std::vector<ClsColonna>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].ID != b[i].ID || a[i].Num1 != b[i].Num1 || a[i].Num2 != b[i].Num2 || a[i].Num3 != b[i].Num3 ||
        a[i].Num4 != b[i].Num4 || a[i].Num5 != b[i].Num5 || a[i].Num6 != b[i].Num6)
      return false;
  }
  return true;
}

}  // namespace

using SystemsTest = UserDbTest;

TEST_F(SystemsTest, SaveAndReadBackEveryFieldAndColumn) {
  SS01_SISTEMI s = DistinctSystem("L'ambo dell'anno - 12N");
  s.ConCondizioni = true;
  const auto cols = Columns(7);
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, cols);
  ASSERT_TRUE(e.ok) << qPrintable(e.messaggio);
  EXPECT_EQ(s.SS01_ID, e.id);
  EXPECT_EQ(e.righe, 7);

  auto rs = userDB::GetRs_SS01(3000);
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->FieldCount(), 76);
  const SS01_SISTEMI r = userDB::LeggiSS01(*rs, 0);
  EXPECT_EQ(r.SS01_ID, e.id);
  EXPECT_EQ(r.SS01_DATA, QDate(2024, 3, 9));
  EXPECT_EQ(rs->Field(0, "SS01_DATA").StringValue(), "2024-03-09");
  EXPECT_EQ(r.SS01_NOME, "L'ambo dell'anno - 12N");
  EXPECT_EQ(r.SS01_NUMERI, "3,17,45,88");
  EXPECT_EQ(r.SS01_GRUPPO1_NUMS, "1-2-3");
  EXPECT_EQ(r.SS01_GRUPPO2_NUMS, "40-41");
  EXPECT_EQ(r.SS01_GRUPPO3_NUMS, "");
#define QNT_CHECK(f) EXPECT_EQ(r.f, s.f) << #f;
  QNT_SS01_INT_FIELDS(QNT_CHECK)
#undef QNT_CHECK

  // The columns come back in column order, whichever way they are read.
  EXPECT_TRUE(SameColumns(userDB::CaricaColonne(e.id), cols));
  auto rc = userDB::GetRs_SS02(e.id, 3);
  ASSERT_TRUE(rc.has_value());
  ASSERT_EQ(rc->RecordCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rc->Field(i, "SS02_NCOL").IntegerValue(), i + 1);
}

TEST_F(SystemsTest, DefaultRecordAndSingleInserts) {
  const SS01_SISTEMI s;
  EXPECT_EQ(s.SS01_IDX_GARANZIA, -1);
  EXPECT_FALSE(s.ConCondizioni);
  qint64 id = 0;
  ASSERT_TRUE(userDB::Insert_SS01(s, &id));
  EXPECT_EQ(userDB::GetRs_LastSS01(), id);
  auto rs = userDB::GetRs_SS01(0);
  ASSERT_TRUE(rs.has_value());
  EXPECT_TRUE(rs->Field(0, "SS01_DATA").IsNull());
  EXPECT_EQ(rs->Field(0, "SS01_IDX_GARANZIA").IntegerValue(), -1);
  EXPECT_EQ(rs->Field(0, "SS01_NOME").StringValue(), "");

  // Columns inserted out of order come back by their number, only for their system.
  for (qint64 n : {3, 1, 2}) {
    SS02_COLONNE c;
    c.SS02_ID_SS01 = id;
    c.SS02_NCOL = n;
    c.SS02_NUM1 = n * 10;
    ASSERT_TRUE(userDB::Insert_SS02(c));
  }
  SS02_COLONNE other;
  other.SS02_ID_SS01 = id + 1;
  ASSERT_TRUE(userDB::Insert_SS02(other));
  auto cols = userDB::CaricaColonne(id);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].ID, 1);
  EXPECT_EQ(cols[2].Num1, 30);
  EXPECT_FALSE(userDB::GetRs_SS02(id + 2, 0).has_value());  // none, not an empty set
}

TEST_F(SystemsTest, ListNewestDayFirstThenInSavingOrder) {
  for (auto [day, name] : {std::pair{QDate(2024, 1, 5), "a"}, std::pair{QDate(2024, 2, 1), "b"},
                           std::pair{QDate(2024, 1, 5), "c"}}) {
    SS01_SISTEMI s;
    s.SS01_DATA = day;
    s.SS01_NOME = name;
    ASSERT_TRUE(userDB::SalvaSistema(s, {}).ok);
  }
  auto rs = userDB::GetRs_SS01(3000);
  ASSERT_TRUE(rs.has_value());
  QStringList names;
  for (int r = 0; r < rs->RecordCount(); ++r) names << rs->Field(r, "SS01_NOME").StringValue();
  EXPECT_EQ(names, QStringList({"b", "a", "c"}));
  EXPECT_EQ(userDB::GetRs_SS01(2)->RecordCount(), 2);
  EXPECT_EQ(userDB::GetRs_SS01(-1)->RecordCount(), 3);
}

// A save that fails anywhere writes nothing, and never touches another system.
TEST_F(SystemsTest, FailedSaveLeavesDatabaseUnchanged) {
  SS01_SISTEMI first = DistinctSystem("primo");
  const auto firstCols = Columns(5);
  ASSERT_TRUE(userDB::SalvaSistema(first, firstCols).ok);

  struct Case {
    const char* what;
    const char* trigger;
  };
  const Case cases[] = {
      {"header insert",
       "CREATE TRIGGER fail_save BEFORE INSERT ON SS01_SISTEMI BEGIN SELECT RAISE(ABORT, 'header refused'); END;"},
      {"third column",
       "CREATE TRIGGER fail_save BEFORE INSERT ON SS02_COLONNE WHEN NEW.SS02_NCOL = 3 "
       "BEGIN SELECT RAISE(ABORT, 'column refused'); END;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec(c.trigger);
    const QString ss01 = Dump("SS01_SISTEMI");
    const QString ss02 = Dump("SS02_COLONNE");
    Log::Capture log;
    SS01_SISTEMI s = DistinctSystem("secondo");
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, Columns(6, 20));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.id, -1);
    // The reason in Italian first, SQLite's words only as the detail.
    EXPECT_TRUE(e.messaggio.startsWith("Sistema non salvato: i dati non rispettano un vincolo del database.\n"
                                       "(dettaglio: 19 - "))
        << qPrintable(e.messaggio);
    EXPECT_EQ(s.SS01_ID, 0);
    EXPECT_TRUE(log.AnyStartsWith("19 - "));
    EXPECT_FALSE(log.Contains("INSERT INTO SS01_SISTEMI"));
    EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
    EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
    EXPECT_TRUE(SameColumns(userDB::CaricaColonne(first.SS01_ID), firstCols));
    EXPECT_EQ(db_.TransactionDepth(), 0);
    Exec("DROP TRIGGER fail_save;");
  }

  // The next save gets an id of its own, never one used before.
  ASSERT_TRUE(userDB::EliminaSistema(first.SS01_ID).ok);
  SS01_SISTEMI again = DistinctSystem("terzo");
  const userDB::EsitoScrittura e = userDB::SalvaSistema(again, Columns(2));
  ASSERT_TRUE(e.ok);
  EXPECT_GT(e.id, first.SS01_ID);
  EXPECT_EQ(userDB::CaricaColonne(e.id).size(), 2u);
}

// Columns handed over one at a time are asked for once each, in order.
TEST_F(SystemsTest, SaveTakesColumnsOneAtATime) {
  const auto cols = Columns(9, 30);
  std::vector<qint64> asked;
  SS01_SISTEMI s = DistinctSystem("a richiesta");
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, static_cast<qint64>(cols.size()), [&](qint64 i) {
    asked.push_back(i);
    return cols[static_cast<size_t>(i)];
  });
  ASSERT_TRUE(e.ok) << qPrintable(e.messaggio);
  EXPECT_EQ(e.righe, 9);
  EXPECT_EQ(asked, std::vector<qint64>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(SameColumns(userDB::CaricaColonne(e.id), cols));
}

// A user database of an older layout, whose systems table lacks a column the
// program writes: the user reads why in Italian, SQLite's words after it in
// Italian too; the log keeps them as SQLite said them.
TEST_F(SystemsTest, ASaveIntoAnOlderTableSaysWhyInItalianFirst) {
  Exec("ALTER TABLE SS01_SISTEMI DROP COLUMN SS01_GRUPPO3_NUMS;");
  Log::Capture log;
  SS01_SISTEMI s = DistinctSystem("vecchio");
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, Columns(3));
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.messaggio,
            "Sistema non salvato: il database non ha la struttura attesa (manca una tabella o una colonna).\n"
            "(dettaglio: 1 - la tabella SS01_SISTEMI non ha la colonna SS01_GRUPPO3_NUMS)");
  EXPECT_TRUE(log.Contains("1 - table SS01_SISTEMI has no column named SS01_GRUPPO3_NUMS"))
      << qPrintable(log.Lines().join('\n'));
  EXPECT_EQ(Dump("SS02_COLONNE"), "");
}

// Columns go in blocks of many rows per statement and the rest one by one:
// every count comes back whole and in order, a fault in a block or in the
// rest leaves nothing, and a save stopped half-way writes nothing.
TEST_F(SystemsTest, EveryCountOfColumnsIsWrittenWholeOrNotAtAll) {
  for (int n : {0, 1, 127, 128, 129, 300}) {
    SCOPED_TRACE(n);
    const auto cols = Columns(n);
    SS01_SISTEMI s = DistinctSystem("blocchi");
    userDB::Avanzamento avanzamento;
    const userDB::EsitoScrittura e = userDB::SalvaSistema(
        s, n, [&cols](qint64 i) { return cols[static_cast<size_t>(i)]; }, nullptr, &avanzamento);
    ASSERT_TRUE(e.ok) << qPrintable(e.messaggio);
    EXPECT_EQ(e.righe, n);
    EXPECT_EQ(avanzamento.colonneScritte.load(), n);
    EXPECT_TRUE(SameColumns(userDB::CaricaColonne(e.id), cols));
  }

  const QString ss01 = Dump("SS01_SISTEMI"), ss02 = Dump("SS02_COLONNE");
  for (int guasta : {60, 290}) {  // inside the first block, in the rest after two blocks
    SCOPED_TRACE(guasta);
    Exec(QString("CREATE TRIGGER guasto BEFORE INSERT ON SS02_COLONNE WHEN NEW.SS02_NCOL = %1 "
                 "BEGIN SELECT RAISE(ABORT, 'colonna rifiutata'); END;")
             .arg(guasta));
    SS01_SISTEMI s = DistinctSystem("guasto");
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, Columns(300));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.messaggio.contains("colonna rifiutata")) << qPrintable(e.messaggio);
    EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
    EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
    Exec("DROP TRIGGER guasto;");
  }

  // Stopped after the first block: nothing written, and the result says so.
  const auto cols = Columns(300);
  userDB::Avanzamento avanzamento;
  SS01_SISTEMI s = DistinctSystem("fermato");
  const userDB::EsitoScrittura e = userDB::SalvaSistema(
      s, 300,
      [&](qint64 i) {
        if (i == 200) avanzamento.ferma = true;
        return cols[static_cast<size_t>(i)];
      },
      nullptr, &avanzamento);
  EXPECT_FALSE(e.ok);
  EXPECT_TRUE(e.fermato);
  EXPECT_LT(avanzamento.colonneScritte.load(), 300);
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
  EXPECT_EQ(Dump("SS02_COLONNE"), ss02);
  EXPECT_EQ(db_.TransactionDepth(), 0);
}

// A second connection for a worker's save: it writes while the program's own
// connection goes on reading, and what it wrote is there for both.
TEST_F(SystemsTest, AWorkersConnectionSavesWhileTheProgramReads) {
  SS01_SISTEMI a = DistinctSystem("prima");
  ASSERT_TRUE(userDB::SalvaSistema(a, Columns(3)).ok);
  std::unique_ptr<DbSQLite> c = userDB::ConnessioneDelLavoro(db_.DatabaseFile, userDB::kAttesaLavoroMs);
  ASSERT_TRUE(c->IsConnected());
  const auto cols = Columns(400);
  SS01_SISTEMI s = DistinctSystem("dal lavoratore");
  int letture = 0;
  const userDB::EsitoScrittura e = userDB::SalvaSistema(
      s, 400,
      [&](qint64 i) {
        // Halfway through, the program's connection still reads what it had.
        if (i == 250) {
          EXPECT_EQ(userDB::CaricaColonne(a.SS01_ID).size(), 3u);
          ++letture;
        }
        return cols[static_cast<size_t>(i)];
      },
      c.get());
  ASSERT_TRUE(e.ok) << qPrintable(e.messaggio);
  EXPECT_EQ(letture, 1);
  EXPECT_TRUE(SameColumns(userDB::CaricaColonne(e.id), cols));
  EXPECT_TRUE(SameColumns(userDB::CaricaColonne(e.id, c.get()), cols));
}

// The window's handle keeps its short wait through a worker's save (the save
// waits on its own connection), and while the save writes, a lock met on the
// window is told as the save's, not another program's.
TEST_F(SystemsTest, AWorkersSaveLeavesTheWindowsWaitAsItWasAndIsToldAsTheProgramsOwn) {
  db_.SetBusyTimeout(userDB::kAttesaBreveMs);
  std::unique_ptr<DbSQLite> c = userDB::ConnessioneDelLavoro(db_.DatabaseFile, userDB::kAttesaLavoroMs);
  ASSERT_TRUE(c->IsConnected());
  EXPECT_EQ(db_.BusyTimeout(), userDB::kAttesaBreveMs);
  EXPECT_GT(c->BusyTimeout(), 1000) << "the worker waits for the window's readings";
  EXPECT_FALSE(userDB::ScritturaInCorso());
  const QString altro = userDB::MotivoOccupato();
  EXPECT_TRUE(altro.contains("usato da un altro programma")) << altro.toStdString();
  const auto cols = Columns(10);
  SS01_SISTEMI s = DistinctSystem("dal lavoratore");
  bool inCorso = false;
  QString detto;
  const userDB::EsitoScrittura e = userDB::SalvaSistema(
      s, 10,
      [&](qint64 i) {
        // Asked from another thread, as the window asks while a worker saves.
        if (i == 5) std::thread([&] {
          inCorso = userDB::ScritturaInCorso();
          detto = userDB::MotivoOccupato();
        }).join();
        return cols[static_cast<size_t>(i)];
      },
      c.get());
  ASSERT_TRUE(e.ok) << qPrintable(e.messaggio);
  EXPECT_TRUE(inCorso);
  EXPECT_TRUE(detto.contains("salvataggio")) << detto.toStdString();
  c.reset();
  EXPECT_FALSE(userDB::ScritturaInCorso());
  EXPECT_EQ(userDB::MotivoOccupato(), altro);
  EXPECT_EQ(db_.BusyTimeout(), userDB::kAttesaBreveMs) << "never raised by the save";
}

// A worker's connection has its wait, its stop and, on a damaged file, its
// refusal of writes before it first reads the file: its opening meets
// another program's lock only as long as it was told (never SQLite's 10 s),
// a stop ends that wait, and a file marked damaged keeps every byte.
TEST_F(SystemsTest, AWorkersConnectionWaitsAsToldStopsAndOnlyReadsADamagedFile) {
  SS01_SISTEMI a = DistinctSystem("prima");
  ASSERT_TRUE(userDB::SalvaSistema(a, Columns(3)).ok);
  const QString file = db_.DatabaseFile;
  // Two columns saved as the builder's worker saves them, with its stop.
  const auto due = Columns(2);
  auto SalvaDue = [&due](SS01_SISTEMI& s, DbSQLite* c, userDB::Avanzamento* avanzamento) {
    return userDB::SalvaSistema(
        s, 2, [&due](qint64 i) { return due[static_cast<size_t>(i)]; }, c, avanzamento);
  };
  {
    DbSQLite altro(file);
    ASSERT_TRUE(altro.Connect());
    altro.SQLExecute("begin exclusive");
    ASSERT_FALSE(altro.Error);
    struct Caso {
      const char* cosa;
      int attesaMs;
      int fermaDopoMs;  // -1: never; 0: asked before the opening
      qint64 almeno, meno;
    };
    const Caso casi[] = {
        {"the wait it was told", 300, -1, 250, 3000},
        {"a stop during the wait", 30000, 150, 100, 3000},
        {"a stop asked before", 30000, 0, 0, 500},
    };
    for (const Caso& k : casi) {
      SCOPED_TRACE(k.cosa);
      std::atomic<bool> ferma{k.fermaDopoMs == 0};
      std::thread fermatore([&] {
        if (k.fermaDopoMs <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(k.fermaDopoMs));
        ferma = true;
      });
      QElapsedTimer t;
      t.start();
      const std::unique_ptr<DbSQLite> c = userDB::ConnessioneDelLavoro(file, k.attesaMs, &ferma);
      const qint64 ms = t.elapsed();
      fermatore.join();
      EXPECT_FALSE(c->IsConnected());
      EXPECT_GE(ms, k.almeno);
      EXPECT_LT(ms, k.meno);
      if (k.fermaDopoMs < 0) {
        EXPECT_TRUE(userDB::Occupato(*c));
        EXPECT_EQ(userDB::Motivo(*c), userDB::MotivoOccupato());
      }
      // A save handed that connection says why, and writes nothing.
      SS01_SISTEMI s = DistinctSystem("bloccato");
      userDB::Avanzamento avanzamento;
      avanzamento.ferma = ferma.load();
      const userDB::EsitoScrittura e = SalvaDue(s, c.get(), &avanzamento);
      EXPECT_FALSE(e.ok);
      EXPECT_EQ(e.fermato, k.fermaDopoMs >= 0);
      if (k.fermaDopoMs < 0) {
        EXPECT_TRUE(e.messaggio.contains(userDB::MotivoOccupato())) << e.messaggio.toStdString();
      }
    }
    altro.SQLExecute("rollback");
  }
  const QString ss01 = Dump("SS01_SISTEMI"), ss02 = Dump("SS02_COLONNE");

  // A save whose connection opened but whose writing waits for another
  // program's reserved lock: "Ferma" ends the wait, and nothing is written.
  {
    DbSQLite altro(file);
    ASSERT_TRUE(altro.Connect());
    altro.SQLExecute("begin immediate");
    ASSERT_FALSE(altro.Error);
    userDB::Avanzamento avanzamento;
    const std::unique_ptr<DbSQLite> c = userDB::ConnessioneDelLavoro(file, 30000, &avanzamento.ferma);
    ASSERT_TRUE(c->IsConnected()) << "the file can be read";
    std::thread fermatore([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      avanzamento.ferma = true;
    });
    QElapsedTimer t;
    t.start();
    SS01_SISTEMI s = DistinctSystem("fermato");
    const userDB::EsitoScrittura e = SalvaDue(s, c.get(), &avanzamento);
    fermatore.join();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.fermato) << e.messaggio.toStdString();
    altro.SQLExecute("rollback");
  }
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
  EXPECT_EQ(Dump("SS02_COLONNE"), ss02);

  // The file marked damaged: a worker's connection reads it but writes
  // nothing, a save and a delete say why, and the file keeps its bytes.
  auto bytes = [&file] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray prima = bytes();
  userDB::SegnaDanneggiato(true);
  {
    const std::unique_ptr<DbSQLite> c = userDB::ConnessioneDelLavoro(file, userDB::kAttesaLavoroMs);
    ASSERT_TRUE(c->IsConnected());
    EXPECT_EQ(c->SQLSelect("pragma query_only")->Field(0, 0).IntegerValue(), 1);
    EXPECT_EQ(userDB::CaricaColonne(a.SS01_ID, c.get()).size(), 3u);
    SS01_SISTEMI s = DistinctSystem("sul danneggiato");
    const userDB::EsitoScrittura salvato = userDB::SalvaSistema(s, Columns(2), c.get());
    EXPECT_FALSE(salvato.ok);
    EXPECT_TRUE(salvato.messaggio.contains(userDB::MotivoDanneggiato())) << salvato.messaggio.toStdString();
    const userDB::EsitoScrittura eliminato = userDB::EliminaSistema(a.SS01_ID, c.get());
    EXPECT_FALSE(eliminato.ok);
    EXPECT_TRUE(eliminato.messaggio.contains(userDB::MotivoDanneggiato())) << eliminato.messaggio.toStdString();
    // Another file is no business of the marking.
    const QString copia = dir_.filePath("Altro.s3db");
    ASSERT_TRUE(QFile::copy(file, copia));
    const std::unique_ptr<DbSQLite> altro = userDB::ConnessioneDelLavoro(copia, userDB::kAttesaLavoroMs);
    EXPECT_TRUE(userDB::EliminaSistema(a.SS01_ID, altro.get()).ok);
  }
  userDB::SegnaDanneggiato(false);
  EXPECT_EQ(bytes(), prima);
  EXPECT_FALSE(QFile::exists(file + "-journal"));
  EXPECT_EQ(Dump("SS01_SISTEMI"), ss01);
}

TEST_F(SystemsTest, DeleteReportsWhatHappened) {
  SS01_SISTEMI a = DistinctSystem("a");
  SS01_SISTEMI b = DistinctSystem("b");
  ASSERT_TRUE(userDB::SalvaSistema(a, Columns(4)).ok);
  ASSERT_TRUE(userDB::SalvaSistema(b, Columns(3)).ok);

  // A delete that fails half-way removes nothing.
  Exec("CREATE TRIGGER keep BEFORE DELETE ON SS01_SISTEMI BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  userDB::EsitoScrittura e = userDB::EliminaSistema(a.SS01_ID);
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.messaggio, "Sistema non eliminato: i dati non rispettano un vincolo del database.\n(dettaglio: 19 - kept)");
  EXPECT_EQ(userDB::CaricaColonne(a.SS01_ID).size(), 4u);
  Exec("DROP TRIGGER keep;");

  e = userDB::EliminaSistema(a.SS01_ID);
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(e.testate, 1);
  EXPECT_EQ(e.righe, 4);
  EXPECT_EQ(e.messaggio, "Sistema eliminato con 4 colonne.");
  EXPECT_TRUE(userDB::CaricaColonne(a.SS01_ID).empty());
  EXPECT_EQ(userDB::CaricaColonne(b.SS01_ID).size(), 3u);
  EXPECT_EQ(userDB::GetRs_SS01(0)->RecordCount(), 1);

  e = userDB::EliminaSistema(a.SS01_ID);
  EXPECT_TRUE(e.ok);
  EXPECT_EQ(e.testate, 0);
  EXPECT_EQ(e.messaggio, "Il sistema non esiste più: nulla da eliminare.");

  // Columns left without their system (an old or damaged database) go too,
  // counted in the singular or the plural.
  const std::pair<int, const char*> orphans[] = {
      {1, "Il sistema non esisteva più: eliminata 1 colonna rimasta."},
      {3, "Il sistema non esisteva più: eliminate 3 colonne rimaste."}};
  for (const auto& [rows, said] : orphans) {
    for (int c = 1; c <= rows; ++c)
      Exec(QString("insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL) values (%1, %2)").arg(a.SS01_ID).arg(c));
    e = userDB::EliminaSistema(a.SS01_ID);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.righe, rows);
    EXPECT_EQ(e.messaggio, QString::fromUtf8(said));
  }
}

TEST_F(SystemsTest, RenameChangesOnlyTheName) {
  SS01_SISTEMI a = DistinctSystem("a");
  SS01_SISTEMI b = DistinctSystem("b");
  ASSERT_TRUE(userDB::SalvaSistema(a, Columns(2)).ok);
  ASSERT_TRUE(userDB::SalvaSistema(b, Columns(2)).ok);
  const QString before = Dump("SS01_SISTEMI");
  const QString cols = Dump("SS02_COLONNE");

  for (const QString& name : {QString("L'ultimo d'agosto ''x'' --"), QString(""), QString("  spazi  ")}) {
    Log::Capture log;
    ASSERT_TRUE(userDB::Update_SS01(a.SS01_ID, name));
    EXPECT_TRUE(log.Contains("UPDATE SS01_SISTEMI"));
    auto rs = userDB::GetRs_SS01(0);
    EXPECT_EQ(rs->Field(0, "SS01_NOME").StringValue(), name);
  }
  ASSERT_TRUE(userDB::Update_SS01(a.SS01_ID, "a"));
  EXPECT_EQ(Dump("SS01_SISTEMI"), before);
  EXPECT_EQ(Dump("SS02_COLONNE"), cols);
}

TEST_F(SystemsTest, MissingTablesAreLoggedFailures) {
  Exec("DROP TABLE SS02_COLONNE; DROP TABLE SS01_SISTEMI;");
  Log::Capture log;
  EXPECT_FALSE(userDB::GetRs_SS01(0).has_value());
  EXPECT_EQ(userDB::GetRs_LastSS01(), -1);
  EXPECT_FALSE(userDB::Insert_SS02(SS02_COLONNE()));
  EXPECT_FALSE(userDB::Delete_SS01(1));
  EXPECT_EQ(log.Lines().size(), 4);
  EXPECT_TRUE(log.AnyStartsWith("1 - no such table"));
}
