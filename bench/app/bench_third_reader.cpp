// A third program's readings of an older user database (a column of the
// saved systems dropped, its version row at 2.40) that another program holds
// for reading (SQLite's shell, a transaction that has read the file): first
// with Quintora closed, then with the real program (build/bin/quintora,
// offscreen) started on it, which waits for the file to be free to add the
// column. The third program is this bench: a connection of its own that reads
// the file in a loop, each reading waiting for no lock, as a shell in a loop
// does. Then the holder lets go.
//
// Counters:
//   letture_chiuso, rifiutate_chiuso: readings, and readings refused, with
//     Quintora closed;
//   letture_aperto, rifiutate_aperto: the same with Quintora started and
//     looking at the held file (goal: refused no more often than closed);
//   giornale_aperto: readings beside which a journal stood meanwhile (goal: 0);
//   scrittura_titolare: 1 when the holder's own write went through with
//     Quintora looking (goal: 1);
//   aggiornato_ms: from the holder's letting go to the column added;
//   aggiornamenti: how many times the program's debug log says it upgraded the
//     file (goal: 1).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace {

constexpr int kFaseMs = 5000;

struct Letture {
  qint64 fatte = 0, rifiutate = 0, conGiornale = 0;
};

// Reads `file` in a loop for `ms`, each reading on a connection opened for
// it and waiting for no lock, a millisecond apart.
Letture Leggi(const QString& file, int ms) {
  Letture l;
  const QByteArray f = QFile::encodeName(file);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "select count(*) from SS01_SISTEMI", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ++l.fatte;
    if (rc != SQLITE_OK) ++l.rifiutate;
    if (QFileInfo::exists(file + QStringLiteral("-journal"))) ++l.conGiornale;
    QThread::usleep(1000);
  }
  return l;
}

// The number a query gives (-1 when it fails), read waiting for locks.
int Conta(const QString& file, const char* sql) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

bool ConLaColonna(const QString& file) {
  return Conta(file, "select count(*) from pragma_table_info('SS01_SISTEMI') where name = 'SS01_GRUPPO3_NUMS'") == 1;
}

void BM_ThirdReaderOfAnOlderFileHeld(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString dati = dir.filePath(QStringLiteral("dati/it.quintora.Quintora/IniFiles/"));
    QDir().mkpath(dati);
    const QString file = dati + QStringLiteral("UserData.s3db");
    if (!QFile::copy(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/UserData.s3db"), file)) {
      state.SkipWithError("file dei sistemi salvati non copiato");
      return;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    {
      sqlite3* db = nullptr;
      sqlite3_open(QFile::encodeName(file).constData(), &db);
      const int rc = sqlite3_exec(db,
                                  "alter table SS01_SISTEMI drop column SS01_GRUPPO3_NUMS; "
                                  "update IM00_SETTINGS set IM00_VERSION = '2.40' where IM00_ID = 1;",
                                  nullptr, nullptr, nullptr);
      sqlite3_close(db);
      if (rc != SQLITE_OK) {
        state.SkipWithError("file non reso più vecchio");
        return;
      }
    }
    QProcess titolare;
    titolare.start(QStringLiteral("sqlite3"), {file});
    if (!titolare.waitForStarted(10000)) {
      state.SkipWithError("sqlite3 non avviato");
      return;
    }
    titolare.write("begin; select count(*) from sqlite_master;\n");
    titolare.waitForReadyRead(10000);

    const Letture chiuso = Leggi(file, kFaseMs);

    QProcess quintora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("dati")));
    env.insert(QStringLiteral("QUINTORA_LOG"), dir.filePath(QStringLiteral("quintora.log")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), "offscreen");
    quintora.setProcessEnvironment(env);
    quintora.start(QStringLiteral(QUINTORA_BINARY_DIR "/bin/quintora"), {});
    if (!quintora.waitForStarted(10000)) {
      state.SkipWithError("quintora non avviato");
      return;
    }
    // Once the program has met the hold.
    QElapsedTimer attesa;
    attesa.start();
    auto log = [&dir] {
      QFile f(dir.filePath(QStringLiteral("quintora.log")));
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    while (!log().contains(QStringLiteral("occupato da un altro programma")) && attesa.elapsed() < 60000)
      QThread::msleep(20);
    const Letture aperto = Leggi(file, kFaseMs);

    // The holder's own write, then its letting go: the row is there after.
    titolare.write("insert into AL01_ALGORITMI (AL01_NOME) values ('Del titolare'); commit;\n");
    titolare.closeWriteChannel();
    titolare.waitForFinished(10000);
    const bool scritto = Conta(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Del titolare'") == 1;
    QElapsedTimer rilascio;
    rilascio.start();
    while (!ConLaColonna(file) && rilascio.elapsed() < 60000) QThread::msleep(5);
    const qint64 aggiornatoMs = rilascio.elapsed();
    quintora.terminate();
    if (!quintora.waitForFinished(10000)) quintora.kill();

    state.counters["letture_chiuso"] = static_cast<double>(chiuso.fatte);
    state.counters["rifiutate_chiuso"] = static_cast<double>(chiuso.rifiutate);
    state.counters["letture_aperto"] = static_cast<double>(aperto.fatte);
    state.counters["rifiutate_aperto"] = static_cast<double>(aperto.rifiutate);
    state.counters["giornale_aperto"] = static_cast<double>(aperto.conGiornale);
    state.counters["scrittura_titolare"] = scritto ? 1 : 0;
    state.counters["aggiornato_ms"] = static_cast<double>(aggiornatoMs);
    state.counters["aggiornamenti"] =
        static_cast<double>(log().count(QStringLiteral("aggiornato alla versione del programma")));
  }
}
BENCHMARK(BM_ThirdReaderOfAnOlderFileHeld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
