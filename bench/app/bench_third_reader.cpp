// A third program's readings of the user database while another program
// holds it for reading (SQLite's shell, a transaction that has read the
// file). The third program reads the file in a loop, each reading on a
// connection of its own that waits for no lock, as a shell in a loop does.
//
// BM_ThirdReaderOfAnOlderFileHeld: an older user database (a column of the
// saved systems dropped, its version row at 2.40), first with Quintora
// closed, then with the real program (build/bin/quintora, offscreen) started
// on it, which waits for the file to be free to add the column. Then the
// holder lets go. Counters:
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
//
// BM_PlayersWritesUnderAReadHold: the program in the bench's own process
// (offscreen), on a current user database held the same way, the third
// program in a process of its own (this bench, started with --lettore).
// First with the program not started, then "Nuovo algoritmo" and "Salva
// sistema" given while the file is held (each waits for the release), then
// the holder lets go and each is written (the names asked answered at once).
// Counters, for nuovo (the new algorithm) and salva (the save of a system of
// 210 columns):
//   letture_chiuso, rifiutate_chiuso: as above, the program not started;
//   letture_attesa_*, rifiutate_attesa_*: the readings while the command
//     waits (goal: refused no more often than closed);
//   giornale_attesa_*: readings beside which a journal stood meanwhile (goal: 0);
//   scritto_ms_*: from the holder's letting go (half-way between two of the
//     program's looks at the file, once a second) to the row written;
//   letture_rilascio_*, rifiutate_rilascio_*: the readings from the letting go
//     to half a second after the row is written (the write itself holds the
//     file for a moment);
//   messaggi: messages the program showed meanwhile (goal: 0).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

#include "AppMain.h"
#include "Controlli.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "ListGrid.h"
#include "Log.h"
#include "STARTUP.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "wMain.h"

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

// The third program as a process of its own: this bench started with
// --lettore <file>, reading until its input closes.
class Lettore {
 public:
  explicit Lettore(const QString& file) {
    p_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--lettore"), file});
    ok_ = p_.waitForStarted(10000) && p_.waitForReadyRead(10000);
  }
  ~Lettore() {
    if (p_.state() != QProcess::NotRunning) p_.kill();
    p_.waitForFinished(5000);
  }
  bool Ok() const { return ok_; }
  Letture Ferma() {
    p_.closeWriteChannel();
    p_.waitForFinished(10000);
    Letture l;
    const QByteArray out = p_.readAllStandardOutput();
    long long f = 0, r = 0, g = 0;
    const int i = out.indexOf("letture ");
    if (i >= 0 && std::sscanf(out.constData() + i, "letture %lld rifiutate %lld giornale %lld", &f, &r, &g) == 3) {
      l.fatte = f;
      l.rifiutate = r;
      l.conGiornale = g;
    }
    return l;
  }

 private:
  QProcess p_;
  bool ok_ = false;
};

// The reader's own loop (--lettore): Leggi until the input closes.
int Leggitore(const QString& file) {
  std::atomic<bool> fine{false};
  std::thread([&fine] {
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    fine = true;
  }).detach();
  Letture tot;
  bool detto = false;
  while (!fine) {
    const Letture l = Leggi(file, 1);
    tot.fatte += l.fatte;
    tot.rifiutate += l.rifiutate;
    tot.conGiornale += l.conGiornale;
    if (!detto) {
      std::printf("pronto\n");
      std::fflush(stdout);
      detto = true;
    }
  }
  std::printf("letture %lld rifiutate %lld giornale %lld\n", static_cast<long long>(tot.fatte),
              static_cast<long long>(tot.rifiutate), static_cast<long long>(tot.conGiornale));
  std::fflush(stdout);
  return 0;
}

// Runs the event loop for `ms`, or until `done`.
template <typename Done>
bool SpinUntil(Done done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

// Another program's reading of the file in a transaction (SQLite's shell),
// taken and let go at will.
class Titolare {
 public:
  explicit Titolare(const QString& file) : file_(file) { shell_.start(QStringLiteral("sqlite3"), {file}); }
  ~Titolare() {
    shell_.closeWriteChannel();
    if (!shell_.waitForFinished(10000)) shell_.kill();
  }
  bool Prendi() {
    shell_.write("begin; select count(*) from sqlite_master;\n");
    return SpinUntil([this] { return DbSQLite::PresaDiAltri(file_) == DbSQLite::Presa::Lettura; }, 10000);
  }
  bool Lascia() {
    shell_.write("rollback;\n");
    return SpinUntil([this] { return DbSQLite::PresaDiAltri(file_) == DbSQLite::Presa::Nessuna; }, 10000);
  }

 private:
  QString file_;
  QProcess shell_;
};

qint64 Righe(const QString& file, const char* sql) { return Conta(file, sql); }

void BM_PlayersWritesUnderAReadHold(benchmark::State& state) {
  int messaggi = 0;
  mFunz::SetDialogHandler({[&messaggi](const QString&, const QString& m, const QString& e, bool) {
                             ++messaggi;
                             std::fprintf(stderr, "messaggio: %s - %s\n", qPrintable(m), qPrintable(e));
                           },
                           [](const QString&, const QString&, const QString&) { return false; }, {}, {}});
  // The names asked, answered at once with the name proposed.
  QTimer nomi;
  QObject::connect(&nomi, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (auto* d = qobject_cast<wNomeAlgoritmo*>(w)) d->cmdSalva->Push();
      else if (auto* d = qobject_cast<wNomeSistema*>(w)) d->cmdSalva->Push();
    }
  });
  nomi.start(10);
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString dati = dir.filePath(QStringLiteral("dati/"));
    STARTUP primo;
    primo.overrideContIni = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
    primo.overrideAppData = dati;
    primo.CreaCartelleProgramma();
    const QString file = primo.pathAppIni() + QStringLiteral("UserData.s3db");
    Titolare titolare(file);
    if (!titolare.Prendi()) {
      state.SkipWithError("il file non è tenuto dall'altro programma");
      return;
    }
    {
      Lettore lettore(file);
      if (!lettore.Ok()) {
        state.SkipWithError("il terzo programma non legge");
        return;
      }
      QThread::msleep(kFaseMs);
      const Letture chiuso = lettore.Ferma();
      state.counters["letture_chiuso"] = static_cast<double>(chiuso.fatte);
      state.counters["rifiutate_chiuso"] = static_cast<double>(chiuso.rifiutate);
    }
    App::SetStartupOverrides(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"), dati);
    App::Event_Open();
    wMain* w = wMain::Instance();
    if (!SpinUntil([w] { return w->PagineCostruite(); }, 60000)) {
      state.SkipWithError("la finestra non è pronta");
      return;
    }
    // A system of the builder's own run, to be saved.
    w->cmdCreaSistema_Action();
    contCreaSistema* b = w->cntCreaSist();
    guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
    b->ImportaNumeri({3, 8, 15, 22, 41, 57, 70, 75, 81, 88});
    guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
    if (!SpinUntil([b] { return !b->ElaborazioneInCorso(); }, 60000) || !b->SistemaDisponibile()) {
      state.SkipWithError("sistema non elaborato");
      return;
    }
    // (The run's own end message is no message of the writes.)
    messaggi = 0;
    struct Comando {
      const char* nome;
      std::function<void()> premi;
      const char* conta;
    };
    const Comando comandi[] = {
        {"nuovo",
         [w] {
           w->cmdAlgoritmi_Action();
           guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
         },
         "select count(*) from AL01_ALGORITMI"},
        {"salva", [b] { guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push(); },
         "select count(*) from SS01_SISTEMI"},
    };
    for (const Comando& c : comandi) {
      const std::string n = c.nome;
      if (!titolare.Prendi()) {
        state.SkipWithError("il file non è tenuto dall'altro programma");
        return;
      }
      const qint64 prima = Righe(file, c.conta);
      {
        Lettore lettore(file);
        c.premi();
        SpinUntil([] { return false; }, kFaseMs);
        const Letture attesa = lettore.Ferma();
        state.counters["letture_attesa_" + n] = static_cast<double>(attesa.fatte);
        state.counters["rifiutate_attesa_" + n] = static_cast<double>(attesa.rifiutate);
        state.counters["giornale_attesa_" + n] = static_cast<double>(attesa.conGiornale);
      }
      if (Righe(file, c.conta) != prima) {
        state.SkipWithError("scritto mentre il file era tenuto");
        return;
      }
      // Let go half-way between two of the program's looks at the file
      // (once a second from the command on).
      SpinUntil([] { return false; }, 500);
      Lettore lettore(file);
      QElapsedTimer t;
      t.start();
      titolare.Lascia();
      const bool scritto = SpinUntil([&] { return Righe(file, c.conta) == prima + 1 && !b->SalvataggioInCorso(); },
                                     60000);
      state.counters["scritto_ms_" + n] = static_cast<double>(t.elapsed());
      SpinUntil([] { return false; }, 500);
      const Letture rilascio = lettore.Ferma();
      state.counters["letture_rilascio_" + n] = static_cast<double>(rilascio.fatte);
      state.counters["rifiutate_rilascio_" + n] = static_cast<double>(rilascio.rifiutate);
      if (!scritto) {
        state.SkipWithError("non scritto dopo il rilascio");
        return;
      }
    }
    state.counters["messaggi"] = messaggi;
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_PlayersWritesUnderAReadHold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--lettore") == 0) return Leggitore(QString::fromLocal8Bit(argv[2]));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("BENCH_DEBUG")) Log::SetSink([](const QString&) {});
  App::PreparaApplicazione();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
