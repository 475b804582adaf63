// Putting stored draws right: the archive of the whole history, with
// operators, another version row, tables and columns of its own, a trigger
// and prizes that a refresh rewrote, and a draw stored wrong, beside a
// reference copy of the history without its last 165 draws. A rebuild that
// puts the draw right keeps every other draw as it was stored and ends equal
// to a fresh build of the whole history carrying the same additions, whether
// from the reference copy's rows or with every draw stored again; a draw of
// the reference copy is never changed; every failure, and a kill at any
// moment, leaves the old archive byte for byte, or the new one whole.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <csignal>

#include "AltroProgramma.h"
#include "ArchiveRebuild.h"
#include "Log.h"
#include "SyncTestSupport.h"

namespace {

using mArchiveRebuild::Outcome;
using mArchiveRebuild::Request;
using mArchiveRebuild::Step;

// The draws the reference copy of these tests lacks.
constexpr int kFuoriRiferimento = 165;

int Totale() { return int(synctest::History().size()); }

// The history's draw at `index` (from 0), as the archive keys it.
std::pair<qint64, qint64> Chiave(int index) {
  const auto& d = synctest::History().at(index).detail;
  return {d.value(QStringLiteral("anno")).toLongLong(), d.value(QStringLiteral("concorso")).toLongLong()};
}
QDate Data(int index) {
  return QDate::fromString(synctest::History().at(index).detail.value(QStringLiteral("data")), Qt::ISODate);
}

// The draws whose prizes a refresh rewrote: one of the reference copy's, two
// downloaded after it.
QList<int> PremiRiscritti() { return {10, Totale() - 140, Totale() - 10}; }

// What a player's archive holds besides the draws: operators, another
// version row, a table and a column of its own, a trigger on the draws, and
// prizes a refresh rewrote on the draws `premi`. Written the same way into
// the archive and into the fresh build it is compared with.
void Personalizza(const QString& file, const QList<int>& premi = PremiRiscritti()) {
  DbSQLite db(file);
  ASSERT_TRUE(db.Connect());
  db.SQLExecute(QStringLiteral(
      "insert into TB01_GIOCAONLINE (TB01_ID, TB01_CODICE, TB01_URL) values (7, 'LOTTOMATICA', "
      "'https://www.example.it/gioca');\n"
      "update IM01_SETTINGS set IM01_VERSION = '2.47' where IM01_ID = 1;\n"
      "create table NOTE_GIOCATORE (NOTA_ID integer primary key autoincrement, TESTO text not null);\n"
      "insert into NOTE_GIOCATORE (TESTO) values ('numeri fortunati: 7 21 45'), ('sistema del venerdì');\n"
      "create table CONTEGGIO (N integer not null);\n"
      "insert into CONTEGGIO values (0);\n"
      "create trigger CONTA_ESTRAZIONI after insert on ES01_ESTRAZIONI begin update CONTEGGIO set N = N + 1; end;\n"
      "alter table ES01_ESTRAZIONI add column NOTA text default '';"));
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  const int total = Totale();
  for (const int i : {5, total - 150, total - 20}) {
    const auto [anno, concorso] = Chiave(i);
    db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set NOTA = ? where ES01_ANNO = ? and ES01_CONCORSO = ?;"),
                  {QStringLiteral("nota %1").arg(i), anno, concorso});
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }
  for (const int i : premi) {
    const auto [anno, concorso] = Chiave(i);
    mDB::Montepremi premi;
    premi.Montepremio = 9876543.21 + i;
    premi.Jackpot = 12345678.9 + i;
    for (size_t c = 0; c < 12; ++c) {
      premi.NumWin[c] = qint64(c + 1) * 1000 + i;
      premi.Quota[c] = 0.1 * double(c + 1) + i;
    }
    ASSERT_TRUE(mDB::Update_ES02(anno, concorso, Data(i), premi, &db));
    ASSERT_TRUE(mDB::Update_ES03(anno, concorso, Data(i), 4321 + i, 98765.4321 + i, QStringLiteral("v%1").arg(i), &db));
  }
  db.Close();
}

// Every object of the file's schema (tables, indexes, triggers), as text.
QString Schema(const QString& file) {
  DbSQLite db(file);
  EXPECT_TRUE(db.Connect());
  auto rs = db.SQLSelect(QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by type, name;"));
  EXPECT_TRUE(rs.has_value());
  QString out;
  for (int r = 0; rs && r < rs->RecordCount(); ++r)
    for (int c = 0; c < 4; ++c) out += rs->Field(r, c).StringValue() + (c == 3 ? u'\n' : u'|');
  return out;
}

QByteArray Impronta(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The draw stored wrong in the archive of these tests, by default.
int Sbagliata() { return Totale() - 100; }

// The draw at `index` stored wrong, as an earlier update read it from a page
// that showed another draw's numbers: those of the draw 40 before it.
void Sbaglia(const QString& file, int index) {
  DbSQLite db(file);
  ASSERT_TRUE(db.Connect());
  const auto& altra = synctest::History().at(index - 40).detail;
  const auto [anno, concorso] = Chiave(index);
  QVariantList args;
  for (const char* k : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j"})
    args << altra.value(QLatin1String(k)).toLongLong();
  args << anno << concorso;
  db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUM1 = ?, ES01_NUM2 = ?, ES01_NUM3 = ?, ES01_NUM4 = ?, "
                               "ES01_NUM5 = ?, ES01_NUM6 = ?, ES01_NUMJ = ? where ES01_ANNO = ? and ES01_CONCORSO = ?;"),
                args);
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
}

// The history's draw at `index` with its right values, as its page gives them.
mDrawStoring::DrawValues Giusta(int index) {
  QString why;
  const auto v = mDrawStoring::ReadDetail(synctest::History().at(index).detail, mDrawStoring::Amounts::InEuro, &why);
  EXPECT_TRUE(v.has_value()) << why.toStdString();
  return v.value_or(mDrawStoring::DrawValues());
}

// A data folder: the working archive of the whole history with Personalizza
// and the draws `sbagliate` stored wrong, and the reference copy of the
// history without its last 165 draws.
struct Cartella {
  explicit Cartella(const QList<int>& sbagliate = {Sbagliata()}) {
    EXPECT_TRUE(dir.isValid());
    archivio = dir.filePath(QStringLiteral("Quintora.s3db"));
    riferimento = dir.filePath(QStringLiteral("Quintora_ini.s3db"));
    EXPECT_TRUE(QFile::copy(synctest::ReferenceArchive(), archivio));
    QFile::setPermissions(archivio, QFile::ReadOwner | QFile::WriteOwner);
    Personalizza(archivio);
    for (const int i : sbagliate) Sbaglia(archivio, i);
    EXPECT_TRUE(QFile::copy(synctest::ArchiveWithout(kFuoriRiferimento), riferimento));
    QFile::setPermissions(riferimento, QFile::ReadOwner | QFile::WriteOwner);
  }
  // What a rebuild leaves beside the archive: nothing of its own.
  QStringList Accanto() const {
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    names.removeAll(QStringLiteral("Quintora.s3db"));
    names.removeAll(QStringLiteral("Quintora_ini.s3db"));
    return names;
  }
  QTemporaryDir dir;
  QString archivio, riferimento;
};

// A fresh build of the whole history, with the same additions as the
// archive: what the archive is once its draws stored wrong are put right.
QString Atteso() {
  static const QString fresh = [] {
    const QString f = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("atteso.s3db"));
    Personalizza(f);
    return f;
  }();
  return fresh;
}

// The draws at `indexes` put right, with their right values.
Request Richiesta(const QString& archivio, const QList<int>& indexes = {Sbagliata()}) {
  Request r;
  r.archive = archivio;
  std::tie(r.anno, r.concorso) = Chiave(indexes.first());
  for (const int i : indexes) r.correzioni << Giusta(i);
  return r;
}

// Both steps, with what happens between them.
Outcome Ricostruisci(const Request& r, const std::function<void()>& traIPassi = {}) {
  mArchiveRebuild::Prepared p = mArchiveRebuild::Prepare(r);
  if (!p.Ready()) return p.outcome();
  if (traIPassi) traIPassi();
  return mArchiveRebuild::PutInPlace(p);
}

class ArchiveRebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink([](const QString&) {});
    if (mDB::DB) mDB::DB->Close();
  }
};

// A draw of the current year put right; the newest draw; two at once, the
// first the one after the reference copy's last; an archive in write-ahead
// mode (the new one in the journal mode of every archive, no log of the old
// one left beside it): from the reference copy's rows, the draws after it
// stored again; and with every draw stored again beside a reference copy
// whose draws are not the archive's. Every other draw stays as it was stored.
TEST_F(ArchiveRebuild, PutsADrawRightAndKeepsEveryOther) {
  enum class Rif { Presente, Diversa };
  const int total = Totale();
  const struct {
    const char* name;
    QList<int> sbagliate;
    Rif riferimento;
    bool wal;
  } cases[] = {
      {"a draw of the current year", {Sbagliata()}, Rif::Presente, false},
      {"the newest draw", {total - 1}, Rif::Presente, false},
      {"the draw after the reference copy's last, and one of the current year",
       {total - kFuoriRiferimento, total - 60}, Rif::Presente, false},
      {"an archive in write-ahead mode", {Sbagliata()}, Rif::Presente, true},
      {"a reference copy whose draws differ", {Sbagliata()}, Rif::Diversa, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cartella f(c.sbagliate);
    if (c.riferimento == Rif::Diversa) {
      DbSQLite db(f.riferimento);
      ASSERT_TRUE(db.Connect());
      db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUMJ = 90 - ES01_NUMJ where rowid = 50;"));
      ASSERT_FALSE(db.Error);
    }
    if (c.wal) {
      DbSQLite db(f.archivio);
      ASSERT_TRUE(db.Connect());
      db.SQLExecute(QStringLiteral("pragma journal_mode = wal;"));
      db.SQLExecute(QStringLiteral("update TB01_GIOCAONLINE set TB01_URL = TB01_URL where 0;"));
      ASSERT_FALSE(db.Error);
    }
    ASSERT_NE(synctest::DumpFile(f.archivio), synctest::DumpFile(Atteso()));
    const QByteArray riferimentoPrima = Impronta(f.riferimento);
    const Outcome o = Ricostruisci(Richiesta(f.archivio, c.sbagliate));
    ASSERT_TRUE(o.ok) << o.message.toStdString();

    EXPECT_EQ(o.kept, total);
    EXPECT_EQ(o.last.anno, Chiave(total - 1).first);
    EXPECT_EQ(o.last.concorso, Chiave(total - 1).second);
    EXPECT_EQ(o.last.data, Data(total - 1));
    const int ultimaGiusta = c.sbagliate.last();
    EXPECT_EQ(o.keptAfter, total - 1 - ultimaGiusta);
    if (o.keptAfter > 0) {
      EXPECT_EQ(o.firstAfter.concorso, Chiave(ultimaGiusta + 1).second);
    }
    const bool veloce = c.riferimento == Rif::Presente;
    EXPECT_EQ(o.fromReference, veloce);
    EXPECT_EQ(o.stored, veloce ? kFuoriRiferimento : total);

    EXPECT_EQ(synctest::DumpFile(f.archivio), synctest::DumpFile(Atteso()));
    EXPECT_EQ(Schema(f.archivio), Schema(Atteso()));
    EXPECT_EQ(f.Accanto(), QStringList());
    EXPECT_EQ(Impronta(f.riferimento), riferimentoPrima);
    DbSQLite db(f.archivio);
    ASSERT_TRUE(db.Connect());
    EXPECT_EQ(db.CheckIntegrity(), DbSQLite::Integrity::Intact);
    EXPECT_EQ(db.SQLSelect(QStringLiteral("pragma journal_mode;"))->Field(0, 0).StringValue(), QStringLiteral("delete"));
  }
}

// A draw the reference copy holds is never changed, nor is anything done
// where there is nothing to put right: the archive stays byte for byte.
TEST_F(ArchiveRebuild, RefusesWhatItMustNotChange) {
  Cartella f;
  const QByteArray prima = Impronta(f.archivio);
  const int total = Totale();
  const struct {
    const char* name;
    Request request;
    const char* said;
  } cases[] = {
      {"the reference copy's last draw", Richiesta(f.archivio, {total - kFuoriRiferimento - 1}),
       "la copia di riferimento del programma"},
      {"a draw of 1998", Richiesta(f.archivio, {40}), "la copia di riferimento del programma"},
      {"a draw after the last one", [&] {
         Request r = Richiesta(f.archivio, {total - 1});
         r.correzioni.first().concorso += 1;
         return r;
       }(), "non è in archivio"},
      {"nothing from a draw after the last one on", [&] {
         Request r;
         r.archive = f.archivio;
         std::tie(r.anno, r.concorso) = Chiave(total - 1);
         r.concorso += 1;
         return r;
       }(), "né estrazioni successive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Ricostruisci(c.request);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.said))) << o.message.toStdString();
    EXPECT_TRUE(o.message.contains(QStringLiteral("archivio non modificato"))) << o.message.toStdString();
    EXPECT_EQ(Impronta(f.archivio), prima);
    EXPECT_EQ(f.Accanto(), QStringList());
  }
}

// Each failure says why and leaves the archive as it was, with nothing
// beside it: another program holds the archive while it is read or at the
// swap; the folder cannot be written; the stop, before and during the
// build; an operator written between the build and the swap (kept, not lost);
// the window's handle left open. Afterwards a rebuild goes through.
TEST_F(ArchiveRebuild, AFailureLeavesTheArchiveAsItWas) {
  Cartella f;
  const QString atteso = synctest::DumpFile(Atteso());
  std::atomic<bool> stop{false};
  QByteArray prima;
  struct Caso {
    const char* name;
    std::function<Outcome(Request&)> run;
    const char* said;
  };
  const Caso cases[] = {
      {"held while it is read",
       [&](Request& r) {
         testsupport::AltroProgramma altro(f.archivio);
         return Ricostruisci(r);
       },
       "usato da un altro programma"},
      {"held at the swap",
       [&](Request& r) {
         std::optional<testsupport::AltroProgramma> altro;
         return Ricostruisci(r, [&] { altro.emplace(f.archivio, QStringLiteral("begin immediate")); });
       },
       "usato da un altro programma"},
      {"a folder it may not write",
       [&](Request& r) {
         testsupport::PermissionsBind bound;
         const auto pieni = QFile::permissions(f.dir.path());
         EXPECT_TRUE(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
         const Outcome o = Ricostruisci(r);
         QFile::setPermissions(f.dir.path(), pieni);
         return o;
       },
       "permesso di scrivere nella cartella"},
      {"stopped before it starts",
       [&](Request& r) {
         stop = true;
         return Ricostruisci(r);
       },
       "ricostruzione fermata"},
      {"stopped while draws are stored",
       [&](Request& r) {
         r.progress = [&](Step s, int n) {
           if (s == Step::Stored && n == 20) stop = true;
         };
         return Ricostruisci(r);
       },
       "ricostruzione fermata"},
      {"stopped before the swap", [&](Request& r) { return Ricostruisci(r, [&] { stop = true; }); },
       "ricostruzione fermata"},
      {"an operator written after the build",
       [&](Request& r) {
         return Ricostruisci(r, [&] {
           DbSQLite altro(f.archivio);
           EXPECT_TRUE(altro.Connect());
           altro.SQLExecute(QStringLiteral("insert into TB01_GIOCAONLINE (TB01_ID, TB01_CODICE, TB01_URL) values "
                                           "(8, 'NUOVO', 'https://www.example.it/nuovo');"));
           EXPECT_FALSE(altro.Error);
           altro.Close();
           prima = Impronta(f.archivio);
         });
       },
       "è cambiato"},
      {"the window's handle left open",
       [&](Request& r) {
         const Outcome o = Ricostruisci(r, [&] { synctest::UseArchive(f.archivio); });
         mArchiveRebuild::CloseWindowHandle();
         return o;
       },
       "ancora aperto in un'altra parte del programma"},
  };
  for (const Caso& c : cases) {
    SCOPED_TRACE(c.name);
    stop = false;
    prima = Impronta(f.archivio);
    Request r = Richiesta(f.archivio);
    r.stop = &stop;
    r.attesaMs = r.budgetMs = 300;
    const Outcome o = c.run(r);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.said))) << o.message.toStdString();
    EXPECT_EQ(Impronta(f.archivio), prima);
    EXPECT_EQ(f.Accanto(), QStringList());
  }
  DbSQLite db(f.archivio);
  ASSERT_TRUE(db.Connect());
  EXPECT_EQ(db.SQLSelect(QStringLiteral("select TB01_CODICE from TB01_GIOCAONLINE where TB01_ID = 8;"))
                ->Field(0, 0)
                .StringValue(),
            QStringLiteral("NUOVO"));
  db.SQLExecute(QStringLiteral("delete from TB01_GIOCAONLINE where TB01_ID = 8;"));
  db.Close();

  const Outcome o = Ricostruisci(Richiesta(f.archivio));
  ASSERT_TRUE(o.ok) << o.message.toStdString();
  EXPECT_EQ(synctest::DumpFile(f.archivio), atteso);
}

// The window's handle across the swap: closed, then open on the new archive.
// The program's looks at other programs' locks on the archive (taken at every
// start) are no handle that keeps the swap from happening.
TEST_F(ArchiveRebuild, TheWindowHandleReopensOnTheNewArchive) {
  Cartella f;
  synctest::UseArchive(f.archivio);
  ASSERT_EQ(DbSQLite::PresaDiAltri(f.archivio), DbSQLite::Presa::Nessuna);
  auto p = mArchiveRebuild::Prepare(Richiesta(f.archivio));
  ASSERT_TRUE(p.Ready()) << p.outcome().message.toStdString();
  mArchiveRebuild::CloseWindowHandle();
  const Outcome o = mArchiveRebuild::PutInPlace(p);
  ASSERT_TRUE(o.ok) << o.message.toStdString();
  ASSERT_TRUE(mArchiveRebuild::ReopenWindowHandle());
  {
    testsupport::AltroProgramma altro(f.archivio, QStringLiteral("begin immediate"));
    EXPECT_EQ(DbSQLite::PresaDiAltri(f.archivio), DbSQLite::Presa::Scrittura);
  }
  EXPECT_EQ(DbSQLite::PresaDiAltri(f.archivio), DbSQLite::Presa::Nessuna);
  const auto rs = mDB::GetRs_UP01();
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field(QStringLiteral("UP01_LAST_ANNO")).IntegerValue(), Chiave(Totale() - 1).first);
  EXPECT_EQ(rs->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue(), Chiave(Totale() - 1).second);
  auto giusta = mArchiveRebuild::InArchivio(*mDB::DB, Chiave(Sbagliata()).first, Chiave(Sbagliata()).second);
  ASSERT_TRUE(giusta.has_value());
  EXPECT_TRUE(mDrawStoring::TuttiUguali(*giusta, Giusta(Sbagliata())));
  mDB::DB->Close();
}

// Run by KillAtAnyMoment in a process of its own (disabled, so that only that
// test starts it): a rebuild of the archive QUINTORA_TEST_RICOSTRUZIONE names
// that puts its draw stored wrong right (or, with QUINTORA_TEST_DAL_RIFERIMENTO,
// to the reference copy's values from the draw at that index on), the
// process killing itself at the step QUINTORA_TEST_UCCIDI_AL_PASSO counts
// (none when 0).
TEST(RebuildChild, DISABLED_Rebuild) {
  const QString archivio = qEnvironmentVariable("QUINTORA_TEST_RICOSTRUZIONE");
  if (archivio.isEmpty()) GTEST_SKIP() << "started by ArchiveRebuild.KillAtAnyMoment";
  Log::SetSink([](const QString&) {});
  const int uccidi = qEnvironmentVariableIntValue("QUINTORA_TEST_UCCIDI_AL_PASSO");
  Request r = Richiesta(archivio);
  // (Or the reference copy's values put back from the draw at that index on.)
  if (const int dal = qEnvironmentVariableIntValue("QUINTORA_TEST_DAL_RIFERIMENTO"); dal > 0) {
    std::tie(r.anno, r.concorso) = Chiave(dal);
    r.valoriDelRiferimento = true;
  }
  int passi = 0;
  r.progress = [&](Step, int) {
    if (++passi == uccidi) std::raise(SIGKILL);
  };
  const Outcome o = Ricostruisci(r);
  EXPECT_TRUE(o.ok) << o.message.toStdString();
  std::printf("passi %d\n", passi);
}

// How a child rebuild ended, and what it printed.
struct Figlio {
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString output;
};

// A rebuild of `archivio`, put back to `vecchio` first, run in a child
// process killed at step `passo` (0: never) or after `uccidiDopoMs` ms (-1:
// never). `dalRiferimento` > 0 takes the reference copy's values back from
// that draw on.
Figlio RicostruzioneFiglia(const QString& archivio, const QString& vecchio, int passo, int uccidiDopoMs,
                           int dalRiferimento = 0) {
  QFile::remove(archivio);
  EXPECT_TRUE(QFile::copy(vecchio, archivio));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUINTORA_TEST_RICOSTRUZIONE"), archivio);
  if (dalRiferimento > 0) env.insert(QStringLiteral("QUINTORA_TEST_DAL_RIFERIMENTO"), QString::number(dalRiferimento));
  env.insert(QStringLiteral("QUINTORA_TEST_UCCIDI_AL_PASSO"), QString::number(passo));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=RebuildChild.DISABLED_Rebuild")});
  EXPECT_TRUE(child.waitForStarted());
  if (uccidiDopoMs >= 0 && !child.waitForFinished(uccidiDopoMs)) child.kill();
  EXPECT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(240000));
  return Figlio{child.exitStatus(), QString::fromUtf8(child.readAll())};
}

// A rebuild killed at each of its steps, and at random moments, leaves the
// old archive (until the rename) or the new one (from it on), never a mix,
// with no journal beside it; the next rebuild removes what the killed one
// left and ends with the new archive.
TEST_F(ArchiveRebuild, KillAtAnyMomentLeavesTheOldOrTheNewArchive) {
  Cartella f;
  const QString vecchio = f.dir.filePath(QStringLiteral("vecchio.s3db"));
  ASSERT_TRUE(QFile::copy(f.archivio, vecchio));
  const QString dumpVecchio = synctest::DumpFile(vecchio);
  const QString dumpNuovo = synctest::DumpFile(Atteso());
  const QString temp = mArchiveRebuild::TemporaryFile(f.archivio);

  auto figlio = [&](int passo, int uccidiDopoMs) {
    return RicostruzioneFiglia(f.archivio, vecchio, passo, uccidiDopoMs);
  };
  auto dopo = [&](const char* atteso) {
    const QString dump = synctest::DumpFile(f.archivio);
    EXPECT_TRUE(dump == dumpVecchio || dump == dumpNuovo) << "neither the old archive nor the new one";
    if (atteso) {
      EXPECT_EQ(dump, QString::fromUtf8(atteso) == "vecchio" ? dumpVecchio : dumpNuovo);
    }
    for (const char* s : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(f.archivio + s)) << s;
  };

  // A whole run tells how many steps a rebuild takes, and how long.
  QElapsedTimer clock;
  clock.start();
  const Figlio intero = figlio(0, -1);
  const qint64 durata = clock.elapsed();
  EXPECT_EQ(intero.status, QProcess::NormalExit);
  dopo("nuovo");
  const int passi = intero.output.section(QStringLiteral("passi "), 1).section(u'\n', 0, 0).toInt();
  // Copied, the 165 draws after the reference copy's, Built, OnDisk, Locked, Renamed.
  ASSERT_EQ(passi, 1 + 165 + 4) << intero.output.toStdString();

  const struct {
    int passo;
    const char* atteso;
  } kills[] = {{1, "vecchio"},  {2, "vecchio"},      {66, "vecchio"},       {166, "vecchio"}, {167, "vecchio"},
               {passi, "nuovo"}, {passi - 2, "vecchio"}, {passi - 1, "vecchio"}};
  for (const auto& k : kills) {
    SCOPED_TRACE(k.passo);
    EXPECT_EQ(figlio(k.passo, -1).status, QProcess::CrashExit);
    dopo(k.atteso);
  }
  for (int i = 0; i < 4; ++i) {
    const int ms = int(QRandomGenerator::global()->bounded(qint64(durata) + 1));
    SCOPED_TRACE(ms);
    figlio(0, ms);
    dopo(nullptr);
  }

  // The last kill left the whole new archive beside the old one, unused.
  figlio(passi - 1, -1);
  dopo("vecchio");
  EXPECT_TRUE(QFileInfo::exists(temp));
  const Outcome o = Ricostruisci(Richiesta(f.archivio));
  ASSERT_TRUE(o.ok) << o.message.toStdString();
  EXPECT_EQ(synctest::DumpFile(f.archivio), dumpNuovo);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

// The archive against the reference copy: the first draw of the copy's range
// that differs from the copy's in what the copy carries (its numbers, a
// draw it lacks or holds beside the copy's, the prizes a refresh rewrote, a
// prize pool where the copy has none being no difference), said in a row;
// put back by the rebuild asked with the copy's values, which ends equal to
// a fresh build of the copy's draws with the archive's additions and its
// prize pools, and leaves nothing to put back.
TEST_F(ArchiveRebuild, TheReferenceCopysValuesAreTakenBack) {
  const int total = Totale();
  const int inCopy = total - kFuoriRiferimento;
  const auto [annoPremi, concorsoPremi] = Chiave(10);
  const auto [anno3, concorso3] = Chiave(3);
  const auto name = [](std::pair<qint64, qint64> k) { return mDrawStoring::DrawName(k.second, k.first); };
  // The fresh build it ends equal to: the prize pool a refresh wrote to draw
  // 10 kept, the draws after the copy's last as they were, with the prizes a
  // refresh rewrote.
  const QString atteso = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("atteso-rif.s3db"));
  Personalizza(atteso, {total - 140, total - 10});
  {
    DbSQLite db(atteso);
    ASSERT_TRUE(db.Connect());
    db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set ES02_MONTEPREMIO = ? where ES02_ANNO = ? and "
                                 "ES02_CONCORSO = ?;"),
                  {9876543.21 + 10, annoPremi, concorsoPremi});
    ASSERT_FALSE(db.Error);
  }
  const QString dumpAtteso = synctest::DumpFile(atteso);
  const QString ha = QStringLiteral("Estrazione %1 in archivio diversa da quella della copia di riferimento del "
                                    "programma, che ha ");
  const struct {
    const char* name;
    QString sql;  // what is changed in the archive
    std::pair<qint64, qint64> draw;
    QString riga;
  } cases[] = {
      {"the prizes a refresh rewrote on draw 10", {}, Chiave(10),
       ha.arg(name(Chiave(10))) + QStringLiteral("il jackpot € 0,00 (in archivio: € 12.345.688,90), il numero totale "
                                                 "dei vincitori ")},
      {"draw 3 with another Jolly",
       QStringLiteral("update ES01_ESTRAZIONI set ES01_NUMJ = 90 - ES01_NUMJ where ES01_ANNO = %1 and ES01_CONCORSO = %2;")
           .arg(anno3)
           .arg(concorso3),
       Chiave(3), ha.arg(name(Chiave(3))) + QStringLiteral("i numeri ")},
      {"draw 3 missing",
       QStringLiteral("delete from ES01_ESTRAZIONI where ES01_ANNO = %1 and ES01_CONCORSO = %2;").arg(anno3).arg(concorso3),
       Chiave(3),
       QStringLiteral("Estrazione %1 della copia di riferimento del programma mancante in archivio").arg(name(Chiave(3)))},
      {"a draw the copy lacks",
       QStringLiteral("insert into ES01_ESTRAZIONI (ES01_ANNO, ES01_CONCORSO, ES01_DATA, ES01_NUM1, ES01_NUM2, ES01_NUM3, "
                      "ES01_NUM4, ES01_NUM5, ES01_NUM6, ES01_NUMJ, ES01_NUMSS) values (%1, 500, '%1-12-31', 1, 2, 3, 4, 5, "
                      "6, 7, 0);\n"
                      "update CONTEGGIO set N = 0;")  // (the archive's own trigger counted it)
           .arg(anno3),
       {anno3, 500}, QStringLiteral("Estrazione 500/%1 in archivio assente dalla copia di riferimento del programma").arg(anno3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cartella f(QList<int>{});
    if (!c.sql.isEmpty()) {
      DbSQLite db(f.archivio);
      ASSERT_TRUE(db.Connect());
      db.SQLExecute(c.sql);
      ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    }
    const QByteArray riferimentoPrima = Impronta(f.riferimento);
    DbSQLite db(f.archivio);
    ASSERT_TRUE(db.ConnectForWorker());
    const mArchiveRebuild::ConfrontoRiferimento trovato = mArchiveRebuild::ConfrontaConRiferimento(db);
    db.Close();
    ASSERT_TRUE(trovato.letto);
    ASSERT_TRUE(trovato.differenza.has_value());
    EXPECT_EQ(std::make_pair(trovato.differenza->draw.anno, trovato.differenza->draw.concorso), c.draw);
    EXPECT_TRUE(trovato.differenza->riga.startsWith(c.riga)) << trovato.differenza->riga.toStdString();

    Request r;
    r.archive = f.archivio;
    r.anno = c.draw.first;
    r.concorso = c.draw.second;
    r.valoriDelRiferimento = true;
    const Outcome o = Ricostruisci(r);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(o.fromReference);
    EXPECT_EQ(o.kept, total);
    EXPECT_EQ(o.stored, kFuoriRiferimento);
    EXPECT_EQ(std::make_pair(o.last.anno, o.last.concorso), Chiave(total - 1));
    EXPECT_EQ(std::make_pair(o.lastRight.anno, o.lastRight.concorso), Chiave(inCopy - 1));
    EXPECT_EQ(o.keptAfter, kFuoriRiferimento);
    EXPECT_EQ(std::make_pair(o.firstAfter.anno, o.firstAfter.concorso), Chiave(inCopy));
    EXPECT_EQ(synctest::DumpFile(f.archivio), dumpAtteso);
    EXPECT_EQ(f.Accanto(), QStringList());
    EXPECT_EQ(Impronta(f.riferimento), riferimentoPrima);
    ASSERT_TRUE(db.ConnectForWorker());
    const auto dopo = mArchiveRebuild::ConfrontaConRiferimento(db);
    EXPECT_TRUE(dopo.letto);
    EXPECT_FALSE(dopo.differenza.has_value()) << dopo.differenza->riga.toStdString();
  }
}

// The rebuild that puts back the reference copy's values (draw 10, whose
// prizes a refresh rewrote), killed at each of its steps and at random
// moments: the old archive until the rename, the new one from it on, never a
// mix, no journal beside it; the next one ends with the new archive.
TEST_F(ArchiveRebuild, AKillWhileTheCopysValuesAreTakenBackLeavesTheOldOrTheNewArchive) {
  Cartella f;
  const QString vecchio = f.dir.filePath(QStringLiteral("vecchio.s3db"));
  ASSERT_TRUE(QFile::copy(f.archivio, vecchio));
  const QString dumpVecchio = synctest::DumpFile(vecchio);
  // The new archive, as a whole run makes it.
  QString dumpNuovo;
  auto figlio = [&](int passo, int uccidiDopoMs) {
    return RicostruzioneFiglia(f.archivio, vecchio, passo, uccidiDopoMs, 10);
  };
  auto dopo = [&](const char* atteso) {
    const QString dump = synctest::DumpFile(f.archivio);
    EXPECT_TRUE(dump == dumpVecchio || dump == dumpNuovo) << "neither the old archive nor the new one";
    if (atteso) EXPECT_EQ(dump, QString::fromUtf8(atteso) == "vecchio" ? dumpVecchio : dumpNuovo);
    for (const char* s : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(QFileInfo::exists(f.archivio + s)) << s;
  };

  QElapsedTimer clock;
  clock.start();
  const auto intero = figlio(0, -1);
  const qint64 durata = clock.elapsed();
  ASSERT_EQ(intero.status, QProcess::NormalExit) << intero.output.toStdString();
  dumpNuovo = synctest::DumpFile(f.archivio);
  ASSERT_NE(dumpNuovo, dumpVecchio);
  const int passi = intero.output.section(QStringLiteral("passi "), 1).section(u'\n', 0, 0).toInt();
  // Copied, the 165 draws after the copy's last stored again, Built, OnDisk,
  // Locked, Renamed: the copy's rows are taken whole.
  ASSERT_EQ(passi, 5 + kFuoriRiferimento) << intero.output.toStdString();
  for (const int passo : {1, 2, 90, passi - 4, passi - 3, passi - 2, passi - 1, passi}) {
    SCOPED_TRACE(passo);
    EXPECT_EQ(figlio(passo, -1).status, QProcess::CrashExit);
    dopo(passo == passi ? "nuovo" : "vecchio");
  }
  for (int i = 0; i < 3; ++i) {
    const int ms = int(QRandomGenerator::global()->bounded(qint64(durata) + 1));
    SCOPED_TRACE(ms);
    figlio(0, ms);
    dopo(nullptr);
  }
  figlio(passi - 1, -1);
  dopo("vecchio");
  EXPECT_EQ(figlio(0, -1).status, QProcess::NormalExit);
  dopo("nuovo");
  EXPECT_FALSE(QFileInfo::exists(mArchiveRebuild::TemporaryFile(f.archivio)));
}

}  // namespace

// No draw of the history holds a value no draw of its time can have: the
// whole shipped archive lists none (its draw of 03/02/2009 without winners
// of the 3 points, its draws before 02/02/2016 without the 2 points and
// before the SuperStar without its categories included). A draw stored
// without its SuperStar, one an earlier build stored with another's prize
// table (its totals its own: they do not count its categories), one stored
// before its prizes were out (nobody won anything), one stored before its
// SuperStar prizes were out, and one with a prize of 0 beside its winners,
// are found (oldest first, each with what is wrong, or with the categories
// not out, which are no damage), and a rebuild keeps them as stored. A
// SuperStar left empty (NULL) is found as one of 0: the archive reads it so.
TEST(ValoriImpossibili, OnlyWhatAnEarlierBuildStoredWrongIsFound) {
  DbSQLite reference(synctest::ReferenceArchive());
  ASSERT_TRUE(reference.ConnectForWorker(true));
  const auto none = mArchiveRebuild::ConValoriImpossibili(reference);
  ASSERT_TRUE(none.has_value()) << reference.ErrorMessage.toStdString();
  EXPECT_TRUE(none->isEmpty());
  reference.Close();

  const QString file = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("impossibili.s3db"));
  const int total = Totale();
  const auto ss0 = Chiave(total - 32), ss = Chiave(total - 30), senzaPremi = Chiave(total - 16),
             senzaSuperStar = Chiave(total - 14), prize = Chiave(total - 12);
  const auto& winners5 = synctest::History().at(total - 12).detail.value(QStringLiteral("vincitori_5"));
  {
    DbSQLite db(file);
    ASSERT_TRUE(db.Connect());
    // (One without a SuperStar written 0, one with none at all: the archive reads both as 0.)
    db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUMSS = 0\n"
                                 "where ES01_ANNO = %1 and ES01_CONCORSO = %2;\n"
                                 "update ES01_ESTRAZIONI set ES01_NUMSS = NULL\n"
                                 "where ES01_ANNO = %3 and ES01_CONCORSO = %4;\n"
                                 "update ES02_MONTEPREMI set ES02_QUOTA_5 = 0\n"
                                 "where ES02_ANNO = %5 and ES02_CONCORSO = %6;")
                      .arg(ss0.first)
                      .arg(ss0.second)
                      .arg(ss.first)
                      .arg(ss.second)
                      .arg(prize.first)
                      .arg(prize.second));
    ASSERT_FALSE(db.Error);
    QStringList winners;
    // (With its prizes: another draw's prize table whole.)
    for (const char* c : mDB::kCategorie)
      winners << QStringLiteral("ES02_NUMWIN_%1 = p.ES02_NUMWIN_%1").arg(QLatin1String(c))
              << QStringLiteral("ES02_QUOTA_%1 = p.ES02_QUOTA_%1").arg(QLatin1String(c));
    const auto copied = Chiave(total - 21), copying = Chiave(total - 20);
    db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set (%1) = (select %2 from ES02_MONTEPREMI p where p.ES02_ANNO "
                                 "= %3 and p.ES02_CONCORSO = %4) where ES02_ANNO = %5 and ES02_CONCORSO = %6;")
                      .arg(QStringList(winners).replaceInStrings(QRegularExpression(QStringLiteral(" = .*")), QString())
                               .join(QStringLiteral(", ")),
                           QStringList(winners).replaceInStrings(QRegularExpression(QStringLiteral(".* = ")), QString())
                               .join(QStringLiteral(", ")))
                      .arg(copied.first)
                      .arg(copied.second)
                      .arg(copying.first)
                      .arg(copying.second));
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    // A draw stored before its prizes were out: nobody won anything, the
    // totals 0, its jackpot and pool as they are.
    synctest::SenzaPremi(db, senzaPremi.first, senzaPremi.second, senzaPremi.second);
    // One stored before its SuperStar prizes were out: those categories empty.
    QStringList superstar;
    for (const char* c : {"0SS", "1SS", "2SS", "3SS", "4SS", "5SS"})
      superstar << QStringLiteral("ES02_NUMWIN_%1 = 0, ES02_QUOTA_%1 = 0").arg(QLatin1String(c));
    db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set %1 where ES02_ANNO = %2 and ES02_CONCORSO = %3;")
                      .arg(superstar.join(QStringLiteral(", ")))
                      .arg(senzaSuperStar.first)
                      .arg(senzaSuperStar.second));
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    auto found = mArchiveRebuild::ConValoriImpossibili(db);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 6);
    EXPECT_EQ(std::pair(found->at(0).valori.anno, found->at(0).valori.concorso), ss0);
    EXPECT_EQ(found->at(0).cosa, QStringList({QStringLiteral("nessun numero SuperStar (il SuperStar si estrae dal "
                                                             "28/03/2006)")}));
    found->removeAt(0);
    EXPECT_EQ(std::pair(found->at(0).valori.anno, found->at(0).valori.concorso), ss);
    EXPECT_EQ(found->at(0).cosa, QStringList({QStringLiteral("nessun numero SuperStar (il SuperStar si estrae dal "
                                                             "28/03/2006)")}));
    EXPECT_TRUE(found->at(0).nonPubblicati.isEmpty());
    const mDrawStoring::DrawValues altra = found->at(1).valori;
    EXPECT_EQ(std::pair(altra.anno, altra.concorso), copying);
    qint64 contati = 0;
    double vinti = 0;
    for (size_t c = 0; c < size_t(mDrawStoring::kCategoryCount - 2); ++c) {
      contati += altra.winners[c];
      vinti += double(altra.winners[c]) * altra.quotas[c];
    }
    EXPECT_EQ(found->at(1).cosa,
              QStringList({QStringLiteral("i totali (%1 vincitori, %2) non contano le sue categorie (%3 vincitori, %4)")
                               .arg(mDrawStoring::ConteggioDetto(altra.totalWinners),
                                    mDrawStoring::ImportoDetto(altra.totalWon), mDrawStoring::ConteggioDetto(contati),
                                    mDrawStoring::ImportoDetto(vinti))}));
    found->removeAt(1);
    // (The 4, 3 and 2 points and the SuperStar's 0 to 3, by kCategoryKeys.)
    EXPECT_EQ(std::pair(found->at(1).valori.anno, found->at(1).valori.concorso), senzaPremi);
    EXPECT_TRUE(found->at(1).cosa.isEmpty());
    EXPECT_EQ(found->at(1).nonPubblicati, QVector<int>({0, 1, 2, 6, 7, 8, 9}));
    EXPECT_EQ(mDrawStoring::PremiDi(found->at(1).nonPubblicati),
              QStringLiteral("i premi di 4, 3 e 2 punti e i premi SuperStar di 3, 2, 1 e 0 punti"));
    EXPECT_EQ(std::pair(found->at(2).valori.anno, found->at(2).valori.concorso), senzaSuperStar);
    EXPECT_TRUE(found->at(2).cosa.isEmpty());
    EXPECT_EQ(found->at(2).nonPubblicati, QVector<int>({6, 7, 8, 9}));
    EXPECT_EQ(std::pair(found->at(3).valori.anno, found->at(3).valori.concorso), prize);
    EXPECT_EQ(found->at(3).cosa, QStringList({QStringLiteral("la quota dei 5 punti è € 0,00 con %1 vincitori").arg(winners5)}));
    EXPECT_TRUE(found->at(3).nonPubblicati.isEmpty());
    // Up to a draw before the last, only the first four.
    const auto before = mArchiveRebuild::ConValoriImpossibili(db, prize.first, prize.second - 1);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size(), 5);
    // (A rebuild stores a SuperStar left empty as the 0 it reads.)
    db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUMSS = 0\n"
                                 "where ES01_ANNO = %1 and ES01_CONCORSO = %2;")
                      .arg(ss.first)
                      .arg(ss.second));
    ASSERT_FALSE(db.Error);
  }
  // A rebuild from a draw before both keeps them as they are stored.
  const QString dump = synctest::DumpFile(file);
  Request request;
  request.archive = file;
  std::tie(request.anno, request.concorso) = Chiave(total - 40);
  auto prepared = mArchiveRebuild::Prepare(request);
  ASSERT_TRUE(prepared.Ready()) << prepared.outcome().message.toStdString();
  const Outcome done = mArchiveRebuild::PutInPlace(prepared);
  ASSERT_TRUE(done.ok) << done.message.toStdString();
  EXPECT_EQ(synctest::DumpFile(file), dump);
}

// The draws to read again an update chooses by turns: with more waiting than
// it reads, the newest first at first; then those never chosen, then those
// chosen least lately; an update that chooses again (after a put-back) keeps
// its choice; a draw no longer waiting is forgotten; every draw waiting is
// chosen within as many updates as there are `quanti` of them, and a draw
// stored now without its prizes at the next one. With no more waiting than
// it reads, all of them, and nothing written.
TEST(ValoriImpossibili, TheDrawsReadAgainAreChosenByTurns) {
  const QString file = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("a_turno.s3db"));
  DbSQLite db(file);
  ASSERT_TRUE(db.Connect());
  const int total = Totale();
  auto waiting = [&](int from, int count) {
    QVector<mArchiveRebuild::Impossibile> out;
    for (int i = from; i < from + count; ++i) {
      mArchiveRebuild::Impossibile d;
      std::tie(d.valori.anno, d.valori.concorso) = Chiave(i);
      d.nonPubblicati = {2};
      out << d;
    }
    return out;
  };
  auto keys = [](const mArchiveRebuild::Riletture& r) {
    QVector<std::pair<qint64, qint64>> out;
    for (const auto& d : r.scelte) out << std::pair(d.valori.anno, d.valori.concorso);
    return out;
  };
  auto range = [](int from, int to) {
    QVector<std::pair<qint64, qint64>> out;
    for (int i = from; i <= to; ++i) out << Chiave(i);
    return out;
  };
  const int first = total - 40;
  const auto tutte = waiting(first, 22);

  // As many as it reads: all, nothing written.
  const auto poche = mArchiveRebuild::DaRileggere(db, waiting(first, 20), 20, 0);
  ASSERT_TRUE(poche.has_value());
  EXPECT_EQ(poche->scelte.size(), 20);
  EXPECT_EQ(poche->altre, 0);
  const auto tabella = db.SQLSelect(QStringLiteral("select count(*) from sqlite_master where name = 'UP02_RILETTURE';"));
  ASSERT_TRUE(tabella.has_value());
  EXPECT_EQ(tabella->Field(0, 0).IntegerValue(), 0);

  // 22: the newest 20, the oldest first in the choice; chosen again in the same update, the same.
  const auto primo = mArchiveRebuild::DaRileggere(db, tutte, 20, 0);
  ASSERT_TRUE(primo.has_value()) << db.ErrorMessage.toStdString();
  EXPECT_EQ(keys(*primo), range(first + 2, first + 21));
  EXPECT_EQ(primo->altre, 2);
  const auto ancora = mArchiveRebuild::DaRileggere(db, tutte, 20, primo->giro);
  ASSERT_TRUE(ancora.has_value());
  EXPECT_EQ(keys(*ancora), keys(*primo));
  // The next update: the two left, then the 18 chosen least lately, the newest first.
  const auto secondo = mArchiveRebuild::DaRileggere(db, tutte, 20, 0);
  ASSERT_TRUE(secondo.has_value());
  EXPECT_GT(secondo->giro, primo->giro);
  EXPECT_EQ(keys(*secondo), range(first, first + 1) + range(first + 4, first + 21));
  // A draw stored now, waiting: chosen at the next update, before those chosen lately.
  auto conNuova = tutte;
  conNuova << waiting(total - 1, 1);
  const auto terzo = mArchiveRebuild::DaRileggere(db, conNuova, 20, 0);
  ASSERT_TRUE(terzo.has_value());
  EXPECT_TRUE(keys(*terzo).contains(Chiave(total - 1)));
  EXPECT_TRUE(keys(*terzo).contains(Chiave(first + 2)) && keys(*terzo).contains(Chiave(first + 3)));
  // Every draw of 45 waiting chosen within three updates.
  const auto molte = waiting(first - 23, 45);
  QSet<std::pair<qint64, qint64>> scelte;
  for (int volta = 0; volta < 3; ++volta) {
    const auto r = mArchiveRebuild::DaRileggere(db, molte, 20, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->altre, 25);
    for (const auto& k : keys(*r)) scelte.insert(k);
  }
  EXPECT_EQ(scelte.size(), 45);
  // A draw no longer waiting is forgotten.
  ASSERT_TRUE(mArchiveRebuild::DaRileggere(db, waiting(first, 21), 20, 0).has_value());
  const auto ricordate = db.SQLSelect(QStringLiteral("select count(*) from UP02_RILETTURE;"));
  ASSERT_TRUE(ricordate.has_value());
  EXPECT_LE(ricordate->Field(0, 0).IntegerValue(), 21);
  const auto fuori = db.SQLSelect(QStringLiteral("select count(*) from UP02_RILETTURE where UP02_ANNO = ? and "
                                                 "UP02_CONCORSO = ?;"),
                                  {QVariant::fromValue(Chiave(total - 1).first), QVariant::fromValue(Chiave(total - 1).second)});
  ASSERT_TRUE(fuori.has_value());
  EXPECT_EQ(fuori->Field(0, 0).IntegerValue(), 0);
  // Fewer waiting than an update reads: all of them, and the table keeps
  // only theirs; none waiting, no table.
  const auto due = mArchiveRebuild::DaRileggere(db, waiting(first, 2), 20, 0);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->scelte.size(), 2);
  const auto restano =
      db.SQLSelect(QStringLiteral("select count(*) from UP02_RILETTURE\n"
                                  "where (UP02_ANNO, UP02_CONCORSO) not in (values (?, ?), (?, ?));"),
                   {QVariant::fromValue(Chiave(first).first), QVariant::fromValue(Chiave(first).second),
                    QVariant::fromValue(Chiave(first + 1).first), QVariant::fromValue(Chiave(first + 1).second)});
  ASSERT_TRUE(restano.has_value()) << db.ErrorMessage.toStdString();
  EXPECT_EQ(restano->Field(0, 0).IntegerValue(), 0);
  ASSERT_TRUE(mArchiveRebuild::DaRileggere(db, {}, 20, 0).has_value());
  const auto senza = db.SQLSelect(QStringLiteral("select count(*) from sqlite_master where name = 'UP02_RILETTURE';"));
  ASSERT_TRUE(senza.has_value());
  EXPECT_EQ(senza->Field(0, 0).IntegerValue(), 0);
  // (Chosen again, for the rebuild below.)
  ASSERT_TRUE(mArchiveRebuild::DaRileggere(db, waiting(first, 21), 20, 0).has_value());
  db.Close();

  // A rebuild keeps what the archive remembers.
  const QString dump = synctest::DumpFile(file);
  ASSERT_TRUE(dump.contains(QStringLiteral("UP02_RILETTURE:\n")));
  Request request;
  request.archive = file;
  std::tie(request.anno, request.concorso) = Chiave(total - 5);
  auto prepared = mArchiveRebuild::Prepare(request);
  ASSERT_TRUE(prepared.Ready()) << prepared.outcome().message.toStdString();
  ASSERT_TRUE(mArchiveRebuild::PutInPlace(prepared).ok);
  EXPECT_EQ(synctest::DumpFile(file), dump);
}
