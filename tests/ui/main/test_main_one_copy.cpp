// One copy of the program per data folder, whatever its build. The built
// program started twice on one data folder opens no second program there,
// also when one of the two runs from another file (the program copied to
// another folder): the second start brings the first one's window forward and
// ends, or, when the first does not answer (stopped), says that Quintora is
// already open on those files; a copy of an older build, which does not
// understand the request, is said as such, naming its program; a request
// from outside ends that wait at once, and a first copy killed meanwhile
// leaves the folder to the waiting start. A lock held where the start cannot
// see its holder opens nothing: the start says so. A lock left by a copy
// killed with SIGKILL, or naming a process that is now another program,
// never blocks a start; nor does a lock file that cannot be used (a folder in
// its place, another program holding it, even one that wrote there the
// number of a copy running on another folder), nor another program holding
// the first name of the folder's channel, whether it answers or not: the
// start opens within a few seconds and says what is in the way, and a later
// start finds it all the same, also when other programs hold both the lock
// and the channel's first name. A start that ends copies nothing into the
// data folder. A copy on another data folder is not affected. The lock file
// is never deleted. Then the same, in this process: the answers a later start
// gets from the copy that holds the folder, the strangers on the channel,
// the lock files that cannot be used, and the messages a start shows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "AppMain.h"
#include "CopiaUnica.h"
#include "Estraneo.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "MessaggiAperti.h"
#include "RealProgram.h"
#include "STARTUP.h"
#include "TestSupport.h"
#include "mFunz.h"

namespace {

using guitest::RealProgram;

const QString kPronta = QStringLiteral("wMain - Pagine pronte in ");
const QString kGiaAperto = QStringLiteral("App - Quintora è già aperto su questi file.");
const QString kSenzaBlocco =
    QStringLiteral("wMain - messaggio dell'avvio: Il file di blocco della cartella dei dati non si può usare.");
const QString kCanaleAltrui = QStringLiteral(
    "wMain - messaggio dell'avvio: Un altro programma occupa il canale di Quintora per questa cartella dei dati.");
const QString kMessaggioAvvio = QStringLiteral("wMain - messaggio dell'avvio: ");
const QString kTenutaDaUnaCopia = QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del programma");

QString Cartella(const QTemporaryDir& home) { return home.filePath("it.quintora.Quintora/IniFiles/"); }

// The built program's file copied into a folder of its own, with the
// shipped files and the modules beside it as an install has them: another
// file of the same program.
QString CopiaDelProgramma(const QTemporaryDir& dove) {
  const QString programma = dove.filePath("bin/quintora");
  EXPECT_TRUE(QDir().mkpath(dove.filePath("bin")));
  EXPECT_TRUE(QFile::copy(testsupport::BinaryPath("bin/quintora"), programma));
  EXPECT_TRUE(QFile::link(testsupport::BinaryPath("share"), dove.filePath("share")));
  EXPECT_TRUE(QFile::link(testsupport::BinaryPath("lib"), dove.filePath("lib")));
  return programma;
}

// A file of the data folder as it lies: its inode and its last change (a
// file deleted and copied again is another file).
QString ComeSta(const QString& file) {
  struct stat s {};
  if (::stat(QFile::encodeName(file).constData(), &s) != 0) return QStringLiteral("<assente>");
  return QStringLiteral("%1:%2.%3").arg(s.st_ino).arg(s.st_mtim.tv_sec).arg(s.st_mtim.tv_nsec);
}

// Whether this process may start a program in a process namespace of its
// own, where it cannot see the processes outside (as a program cannot see
// those of another computer).
bool SenzaVistaPossibile() {
  QProcess p;
  p.start(QStringLiteral("unshare"), {"--pid", "--fork", "--kill-child", "--mount-proc", "true"});
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// How the copy that started first stands when the second starts.
enum class Prima {
  Aperta,              // running, its window shown
  AltroFile,           // running from a copy of the program's file in another folder, its window shown
  Uccisa,              // killed with SIGKILL, its lock left behind
  Ferma,               // stopped with SIGSTOP: it holds the folder and answers nothing
  FermaPoiUccisa,      // stopped, then killed while the second start waits for it
  AltraCartella,       // running on another data folder
  BloccoRiusato,       // none: a lock naming a process that is now another program
  BloccoCartella,      // none: a folder named Quintora.lock in the data folder
  BloccoDiUnAltro,     // none: another program holds the lock file
  // Another program holds the lock file, having written in it the number of
  // a copy that runs on another data folder.
  BloccoDiUnAltroConUnaCopia,
  // None: another program holds the name of the folder's socket and answers
  // every connection as a copy would ("mostrata"), or with "ok", or never
  // takes one.
  CanaleCheRispondeComeUnaCopia,
  CanaleCheRispondeOk,
  CanaleMuto,
  // Running, while another program holds the lock file, and another the
  // first name of the folder's channel: both there before it started.
  EstraneiSuBloccoECanale,
  // A copy of an older build (played by another program) holds the folder:
  // it understands no request of this build's, and closes it unanswered; or
  // it answers a request in its own older form.
  VecchiaCopia,
  VecchiaCopiaCheRisponde,
  // Another program holds the lock file, where the second start cannot see
  // it (the second runs in a process namespace of its own, as a program on
  // another computer would).
  BloccoNonVisto,
};
// What the second start does.
enum class Seconda {
  SiApre,
  MostraLaPrimaEFinisce,
  DiceGiaAperto,
  // Ended from outside while it waits for the first: at once.
  FinisceSuRichiesta,
  // Opens, and says what keeps it from the lock, naming the file.
  SiApreEDiceIlBlocco,
  // Opens, holding the lock, and logs who holds the channel's first name:
  // it listens on another, where a later start finds it.
  SiApreEAscoltaAltrove,
  // Says that Quintora is already open, naming the program of the copy that
  // did not understand the request, and ends once the message is read.
  DiceGiaApertoDaUnAltraVersione,
  // Says that the folder is used by a program it cannot see, and ends.
  DiceTenutaAltrove,
};

struct Caso {
  const char* nome;
  Prima prima;
  Seconda seconda;
  // The second start runs from a copy of the program's file in another
  // folder.
  bool secondaDaAltroFile = false;
};

const Caso kCasi[] = {
    {"SameFolder", Prima::Aperta, Seconda::MostraLaPrimaEFinisce},
    {"SecondFromAnotherFileOfTheProgram", Prima::Aperta, Seconda::MostraLaPrimaEFinisce, true},
    {"FirstFromAnotherFileOfTheProgram", Prima::AltroFile, Seconda::MostraLaPrimaEFinisce},
    {"AStrangerOnTheLockAndAnotherOnTheSocket", Prima::EstraneiSuBloccoECanale, Seconda::MostraLaPrimaEFinisce},
    {"ACopyOfAnOlderBuildThatDoesNotUnderstand", Prima::VecchiaCopia, Seconda::DiceGiaApertoDaUnAltraVersione},
    {"ACopyOfAnOlderBuildThatAnswersItsOwnRequest", Prima::VecchiaCopiaCheRisponde, Seconda::MostraLaPrimaEFinisce},
    {"ALockHeldOutOfSight", Prima::BloccoNonVisto, Seconda::DiceTenutaAltrove},
    {"AfterAKill", Prima::Uccisa, Seconda::SiApre},
    {"FirstStopped", Prima::Ferma, Seconda::DiceGiaAperto},
    {"FirstStoppedThenKilledWhileTheSecondWaits", Prima::FermaPoiUccisa, Seconda::SiApre},
    {"FirstStoppedSecondEndedFromOutside", Prima::Ferma, Seconda::FinisceSuRichiesta},
    {"AnotherFolder", Prima::AltraCartella, Seconda::SiApre},
    {"LockOfAProcessNowAnotherProgram", Prima::BloccoRiusato, Seconda::SiApre},
    {"AFolderNamedLikeTheLock", Prima::BloccoCartella, Seconda::SiApreEDiceIlBlocco},
    {"LockHeldByAnotherProgram", Prima::BloccoDiUnAltro, Seconda::SiApreEDiceIlBlocco},
    {"LockHeldByAnotherProgramNamingACopyOnAnotherFolder", Prima::BloccoDiUnAltroConUnaCopia,
     Seconda::SiApreEDiceIlBlocco},
    {"AStrangerOnTheSocketAnsweringAsACopy", Prima::CanaleCheRispondeComeUnaCopia, Seconda::SiApreEAscoltaAltrove},
    {"AStrangerOnTheSocketAnsweringOk", Prima::CanaleCheRispondeOk, Seconda::SiApreEAscoltaAltrove},
    {"AStrangerOnTheSocketNeverAnswering", Prima::CanaleMuto, Seconda::SiApreEAscoltaAltrove},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class SecondStart : public ::testing::TestWithParam<Caso> {};

TEST_P(SecondStart, OpensOrBringsTheFirstForwardOrSaysSo) {
  const Caso& c = GetParam();
  if (c.prima == Prima::BloccoNonVisto && !SenzaVistaPossibile())
    GTEST_SKIP() << "no process namespace of its own can be had here (it needs root, or user namespaces)";
  QTemporaryDir home, altra, altroFile;
  ASSERT_TRUE(home.isValid() && altra.isValid() && altroFile.isValid());
  const QString blocco = Cartella(home) + QLatin1String(CopiaUnica::kNomeBlocco);
  const QByteArray nome = CopiaUnica::NomeCanale(Cartella(home));
  std::optional<RealProgram> prima;
  std::optional<testsupport::Estraneo> estraneo, canaleEstraneo;
  qint64 processoUcciso = 0;
  const bool canale = c.seconda == Seconda::SiApreEAscoltaAltrove;
  const bool primaAvviata = c.prima == Prima::Aperta || c.prima == Prima::AltroFile || c.prima == Prima::Uccisa ||
                            c.prima == Prima::Ferma || c.prima == Prima::FermaPoiUccisa ||
                            c.prima == Prima::AltraCartella || c.prima == Prima::EstraneiSuBloccoECanale;
  if (c.prima == Prima::BloccoRiusato) {
    // As a copy killed long ago left it, its process number now another
    // program's (this test's own).
    ASSERT_TRUE(QDir().mkpath(Cartella(home)));
    QFile f(blocco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::getpid()) + "\nquintora\n" + QSysInfo::machineHostName().toUtf8() + "\n" +
            QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n");
  } else if (c.prima == Prima::BloccoCartella) {
    ASSERT_TRUE(QDir().mkpath(blocco));
  } else if (c.prima == Prima::BloccoDiUnAltro) {
    ASSERT_TRUE(QDir().mkpath(Cartella(home)));
    estraneo.emplace(testsupport::Estraneo::Blocco(blocco));
  } else if (c.prima == Prima::BloccoDiUnAltroConUnaCopia) {
    // A copy runs on another folder; another program writes its number into
    // this folder's lock file and holds it.
    prima.emplace(altra.path());
    ASSERT_TRUE(prima->WaitFor(kPronta)) << prima->log.toStdString();
    ASSERT_TRUE(QDir().mkpath(Cartella(home)));
    estraneo.emplace(testsupport::Estraneo::Blocco(blocco, prima->program.processId()));
  } else if (canale) {
    estraneo.emplace(c.prima == Prima::CanaleMuto ? testsupport::Estraneo::Canale(nome)
                     : c.prima == Prima::CanaleCheRispondeOk ? testsupport::Estraneo::Canale(nome, "ok\n")
                                                             : testsupport::Estraneo::Canale(nome, "mostrata\n"));
  } else if (c.prima == Prima::VecchiaCopia || c.prima == Prima::VecchiaCopiaCheRisponde) {
    ASSERT_TRUE(QDir().mkpath(Cartella(home)));
    estraneo.emplace(testsupport::Estraneo::VecchiaCopia(blocco, nome, c.prima == Prima::VecchiaCopiaCheRisponde));
  } else if (c.prima == Prima::BloccoNonVisto) {
    ASSERT_TRUE(QDir().mkpath(Cartella(home)));
    estraneo.emplace(testsupport::Estraneo::Blocco(blocco));
  } else {
    if (c.prima == Prima::EstraneiSuBloccoECanale) {
      ASSERT_TRUE(QDir().mkpath(Cartella(home)));
      estraneo.emplace(testsupport::Estraneo::Blocco(blocco));
      canaleEstraneo.emplace(testsupport::Estraneo::Canale(nome));
    }
    prima.emplace(c.prima == Prima::AltraCartella ? altra.path() : home.path(), QStringList(),
                  c.prima == Prima::AltroFile ? CopiaDelProgramma(altroFile) : QString());
    ASSERT_TRUE(prima->WaitFor(kPronta)) << prima->log.toStdString();
    if (c.prima == Prima::Uccisa) {
      processoUcciso = prima->program.processId();
      prima->Signal(SIGKILL);
      ASSERT_TRUE(prima->Ended());
      ASSERT_TRUE(QFile::exists(blocco)) << "the killed copy leaves its lock";
    }
    if (c.prima == Prima::Ferma || c.prima == Prima::FermaPoiUccisa) prima->Signal(SIGSTOP);
  }

  // What the data folder holds of the shipped files as the second start
  // begins: a start that is not the copy leaves it as it is.
  const QString riferimento = Cartella(home) + "Quintora_ini.s3db", icona = Cartella(home) + "QNT_128.png";
  const QString riferimentoPrima = ComeSta(riferimento), iconaPrima = ComeSta(icona);

  QElapsedTimer tempo;
  tempo.start();
  RealProgram seconda(home.path(),
                      c.prima == Prima::BloccoNonVisto
                          ? QStringList{"unshare", "--pid", "--fork", "--kill-child", "--mount-proc"}
                          : QStringList(),
                      c.secondaDaAltroFile ? CopiaDelProgramma(altroFile) : QString());
  ASSERT_TRUE(seconda.program.waitForStarted());
  const qint64 processo = seconda.program.processId();
  switch (c.seconda) {
    case Seconda::SiApre:
      if (c.prima == Prima::FermaPoiUccisa) {
        // Waiting for the stopped copy's answer, the second start sees it
        // end (killed, its window gone with it), and opens.
        ASSERT_TRUE(seconda.WaitFor(kTenutaDaUnaCopia)) << seconda.log.toStdString();
        guitest::Pausa(1000);
        prima->Signal(SIGKILL);
        ASSERT_TRUE(prima->Ended());
        ASSERT_TRUE(seconda.WaitFor(kPronta)) << seconda.log.toStdString();
        EXPECT_TRUE(seconda.log.contains("App - la copia che teneva la cartella dei dati è finita: la cartella è di "
                                         "questa"))
            << seconda.log.toStdString();
        EXPECT_FALSE(seconda.log.contains(kGiaAperto)) << seconda.log.toStdString();
        break;
      }
      ASSERT_TRUE(seconda.WaitFor(kPronta)) << seconda.log.toStdString();
      // What the file named is only logged, as what it is.
      if (c.prima == Prima::Uccisa) {
        EXPECT_TRUE(seconda.log.contains(QStringLiteral("App - blocco della cartella dei dati lasciato da una copia "
                                                        "finita senza chiudersi (processo %1, non più in vita)")
                                             .arg(processoUcciso)))
            << seconda.log.toStdString();
      }
      if (c.prima == Prima::BloccoRiusato) {
        EXPECT_TRUE(seconda.log.contains(QStringLiteral("App - blocco della cartella dei dati libero, ripreso; il file "
                                                        "nominava il processo %1, che è in vita ma non lo teneva")
                                             .arg(::getpid())))
            << seconda.log.toStdString();
      }
      // Both run, each on its folder.
      if (c.prima == Prima::AltraCartella) {
        prima->Read();
        EXPECT_EQ(prima->program.state(), QProcess::Running) << prima->log.toStdString();
      }
      break;
    case Seconda::SiApreEDiceIlBlocco: {
      // Opens, with no word of a copy already open, and says what keeps it
      // from the lock, naming the file: judged at once from who holds it
      // (within 3 s of its start), whatever number the file holds.
      const QString motivo =
          c.prima == Prima::BloccoCartella
              ? QStringLiteral("al suo posto c'è una cartella")
              : QStringLiteral("è tenuto da un altro programma (processo %1: %2), che non è Quintora")
                    .arg(estraneo->Processo())
                    .arg(estraneo->Programma());
      ASSERT_TRUE(seconda.WaitFor(QStringLiteral("App - file di blocco della cartella dei dati non usato (%1), il "
                                                 "programma va avanti senza: %2")
                                      .arg(motivo, blocco)))
          << seconda.log.toStdString();
      EXPECT_LT(tempo.elapsed(), 3000) << seconda.log.toStdString();
      ASSERT_TRUE(seconda.WaitFor(kSenzaBlocco)) << seconda.log.toStdString();
      ASSERT_TRUE(seconda.WaitFor(kPronta)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains(kGiaAperto)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains("è tenuta da un'altra copia")) << seconda.log.toStdString();
      // Without the lock, a later start still finds it, through the
      // socket: it brings this one's window forward.
      {
        RealProgram terza(home.path());
        ASSERT_TRUE(terza.Ended()) << terza.log.toStdString();
        EXPECT_TRUE(terza.log.contains("ha mostrato la sua finestra: questo avvio finisce")) << terza.log.toStdString();
      }
      // The copy on the other folder was never asked for anything.
      if (prima) {
        prima->Read();
        EXPECT_FALSE(prima->log.contains("App - finestra portata in primo piano")) << prima->log.toStdString();
      }
      break;
    }
    case Seconda::SiApreEAscoltaAltrove: {
      // Holds the folder, at once, never believing what the other program
      // answers on the channel's first name, and logs who holds it; it
      // listens on another name, and has nothing to say of it.
      const QString chi = QStringLiteral("un altro programma (processo %1: %2)")
                              .arg(estraneo->Processo())
                              .arg(estraneo->Programma());
      ASSERT_TRUE(seconda.WaitFor(QStringLiteral(") è di ") + chi +
                                  QStringLiteral(", che non è Quintora: questa copia ascolta su un altro nome")))
          << seconda.log.toStdString();
      EXPECT_LT(tempo.elapsed(), 3000) << seconda.log.toStdString();
      ASSERT_TRUE(seconda.WaitFor(kPronta)) << seconda.log.toStdString();
      guitest::Pausa(500);
      seconda.Read();
      EXPECT_FALSE(seconda.log.contains(kMessaggioAvvio)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains(kGiaAperto)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains("ha mostrato la sua finestra")) << seconda.log.toStdString();
      // A later start finds that copy there all the same: it brings its
      // window forward, and ends.
      {
        QElapsedTimer attesa;
        attesa.start();
        RealProgram terza(home.path());
        ASSERT_TRUE(terza.program.waitForStarted());
        const qint64 processoTerza = terza.program.processId();
        ASSERT_TRUE(terza.Ended()) << terza.log.toStdString();
        EXPECT_LT(attesa.elapsed(), 5000) << terza.log.toStdString();
        EXPECT_TRUE(terza.log.contains("ha mostrato la sua finestra: questo avvio finisce")) << terza.log.toStdString();
        for (const char* riga : {"##### COPIA FILES INI #####", "wMain - "})
          EXPECT_FALSE(terza.log.contains(QLatin1String(riga))) << riga << "\n" << terza.log.toStdString();
        EXPECT_TRUE(seconda.WaitFor(QStringLiteral("App - finestra portata in primo piano, chiesto da un altro avvio "
                                                   "(processo %1)")
                                        .arg(processoTerza)))
            << seconda.log.toStdString();
      }
      break;
    }
    case Seconda::DiceGiaApertoDaUnAltraVersione: {
      // At once: the copy that holds the lock and listens on the channel
      // closed the request unanswered, and did not understand the older
      // form either. Said, naming its program; the start ends once the
      // message is read (here at a request from outside).
      ASSERT_TRUE(seconda.WaitFor(kGiaAperto)) << seconda.log.toStdString();
      EXPECT_LT(tempo.elapsed(), 5000) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains(QStringLiteral("App - la copia aperta sulla cartella dei dati (processo %1: %2) "
                                                      "non capisce la richiesta di mostrare la sua finestra")
                                           .arg(estraneo->Processo())
                                           .arg(estraneo->Programma())))
          << seconda.log.toStdString();
      seconda.Signal(SIGTERM);
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      break;
    }
    case Seconda::DiceTenutaAltrove: {
      // Held by nobody it can see, after a moment for a copy that may be
      // ending: said, naming the file, and the start ends.
      ASSERT_TRUE(seconda.WaitFor(QStringLiteral("App - La cartella dei dati è usata da un programma che da qui non si "
                                                 "vede. Cartella dei dati: ") +
                                  Cartella(home)))
          << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains(QStringLiteral("App - il file di blocco della cartella dei dati è tenuto da un "
                                                      "programma che da questo computer non si vede: questo avvio "
                                                      "finisce: ") +
                                       blocco))
          << seconda.log.toStdString();
      EXPECT_LT(tempo.elapsed(), 10000) << seconda.log.toStdString();
      // The program is the child of `unshare`, which leaves a request to end
      // to it.
      const QByteArray figli = QByteArrayLiteral("/proc/") + QByteArray::number(processo) + "/task/" +
                               QByteArray::number(processo) + "/children";
      QFile f(QString::fromLatin1(figli));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const qint64 programma = f.readAll().trimmed().toLongLong();
      ASSERT_GT(programma, 0);
      ::kill(static_cast<pid_t>(programma), SIGTERM);
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      break;
    }
    case Seconda::FinisceSuRichiesta: {
      // While it waits for the stopped copy's answer, a request from
      // outside ends it at once, as ever with status 0.
      ASSERT_TRUE(seconda.WaitFor(kTenutaDaUnaCopia)) << seconda.log.toStdString();
      guitest::Pausa(500);
      QElapsedTimer fine;
      fine.start();
      seconda.Signal(SIGTERM);
      ASSERT_TRUE(seconda.Ended(5000)) << seconda.log.toStdString();
      EXPECT_LT(fine.elapsed(), 3000);
      EXPECT_TRUE(seconda.log.contains("App - richiesta di chiusura dall'esterno durante l'attesa dell'altra copia"))
          << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains(kGiaAperto)) << seconda.log.toStdString();
      prima->Signal(SIGCONT);
      break;
    }
    case Seconda::MostraLaPrimaEFinisce:
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains("ha mostrato la sua finestra: questo avvio finisce"))
          << seconda.log.toStdString();
      if (!prima) break;  // the older build's copy answered
      // The first one's window came forward, asked by this start.
      EXPECT_TRUE(prima->WaitFor(
          QStringLiteral("App - finestra portata in primo piano, chiesto da un altro avvio (processo %1)")
              .arg(processo)))
          << prima->log.toStdString();
      EXPECT_EQ(prima->program.state(), QProcess::Running);
      break;
    case Seconda::DiceGiaAperto:
      // Once the first has not answered for a while (it may be starting),
      // said; the program ends once the message goes (here on a request
      // from outside, as the session ends).
      ASSERT_TRUE(seconda.WaitFor(kGiaAperto, 120000)) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains(QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del "
                                                      "programma (processo %1)")
                                           .arg(prima->program.processId())))
          << seconda.log.toStdString();
      seconda.Signal(SIGTERM);
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      // Resumed, the first copy finds the request of a start that has given
      // up (and ended): its window stays where it is.
      prima->Signal(SIGCONT);
      EXPECT_TRUE(prima->WaitFor(QStringLiteral("App - chi ha chiesto sul canale (processo %1, dello stesso utente) "
                                                "non c'è più")
                                     .arg(processo)))
          << prima->log.toStdString();
      EXPECT_FALSE(prima->log.contains("App - finestra portata in primo piano")) << prima->log.toStdString();
      break;
  }
  if (c.seconda != Seconda::SiApre && c.seconda != Seconda::SiApreEDiceIlBlocco && !canale) {
    EXPECT_EQ(seconda.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(seconda.program.exitCode(), 0);
    // No second program on the folder: no window, nothing copied or opened.
    for (const char* riga : {"##### COPIA FILES INI #####", "wMain - ", "archivio"})
      EXPECT_FALSE(seconda.log.contains(QLatin1String(riga))) << riga << "\n" << seconda.log.toStdString();
    // The shipped files the first copy put there are as it left them.
    EXPECT_EQ(ComeSta(riferimento), riferimentoPrima);
    EXPECT_EQ(ComeSta(icona), iconaPrima);
  }

  // Each ends as ever. The lock file stays, emptied by the copy that ended
  // holding it: the next start finds no copy that ended without a word.
  for (RealProgram* p : {prima ? &*prima : nullptr, &seconda}) {
    if (!p || p->program.state() == QProcess::NotRunning) continue;
    p->Signal(SIGTERM);
    ASSERT_TRUE(p->Ended()) << p->log.toStdString();
    EXPECT_EQ(p->program.exitCode(), 0) << p->log.toStdString();
  }
  const QFileInfo resta(blocco);
  if (c.prima == Prima::BloccoCartella) {
    EXPECT_TRUE(resta.isDir()) << "the folder is left as it was";
  } else {
    EXPECT_TRUE(resta.isFile());
    if (c.prima != Prima::BloccoDiUnAltro && c.prima != Prima::BloccoDiUnAltroConUnaCopia &&
        c.prima != Prima::VecchiaCopia && c.prima != Prima::VecchiaCopiaCheRisponde) {
      EXPECT_EQ(resta.size(), 0);
    }
  }
  if (primaAvviata || c.prima == Prima::BloccoRiusato) {
    RealProgram dopo(home.path());
    ASSERT_TRUE(dopo.WaitFor(kPronta)) << dopo.log.toStdString();
    EXPECT_FALSE(dopo.log.contains("lasciato da una copia finita senza chiudersi")) << dopo.log.toStdString();
    dopo.Signal(SIGTERM);
    ASSERT_TRUE(dopo.Ended()) << dopo.log.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(OneCopyPerDataFolder, SecondStart, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// ---- in this process --------------------------------------------------------------------

// What a later start on a folder is answered by the copy that holds it: its
// window shown; that it is closing; nothing (it does not answer: not
// listening yet, or stuck), or, the copy gone before or while it waits, the
// folder is the later start's; a request from outside to end ends the wait
// at once. A copy on another folder holds that folder.
TEST(OneCopyAnswers, ALaterStartIsAnsweredByTheCopyThatHoldsTheFolder) {
  enum class Prima { Mostra, Chiude, Tace, FinitaPrima, FinitaDurante, TaceInterrotta };
  const struct {
    const char* nome;
    Prima prima;
    CopiaUnica::Risposta risposta;
  } casi[] = {
      {"shown", Prima::Mostra, CopiaUnica::Risposta::Mostrata},
      {"closing", Prima::Chiude, CopiaUnica::Risposta::InChiusura},
      {"no answer", Prima::Tace, CopiaUnica::Risposta::Nessuna},
      {"gone", Prima::FinitaPrima, CopiaUnica::Risposta::Libera},
      {"gone while the later start waits", Prima::FinitaDurante, CopiaUnica::Risposta::Libera},
      {"ended from outside while it waits", Prima::TaceInterrotta, CopiaUnica::Risposta::Interrotta},
  };
  // As a launcher starts the later copy.
  qputenv("DESKTOP_STARTUP_ID", "Quintora-4242-sessione_TIME123456");
  qputenv("XDG_ACTIVATION_TOKEN", "due parole\t");
  const auto ripristina = qScopeGuard([] {
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
  });
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const bool ascolta = c.prima == Prima::Mostra || c.prima == Prima::Chiude || c.prima == Prima::FinitaPrima;
    QTemporaryDir dir;
    const QString cartella = dir.path() + "/IniFiles/";
    auto prima = std::make_unique<CopiaUnica>(cartella);
    ASSERT_EQ(prima->Prendi(), CopiaUnica::Esito::Prima);
    CopiaUnica::Richiesta chiesto;
    if (ascolta) {
      ASSERT_TRUE(prima->Ascolta(QCoreApplication::instance(), [&](const CopiaUnica::Richiesta& r) {
        chiesto = r;
        return c.prima != Prima::Chiude;
      }));
    }
    CopiaUnica seconda(dir.path() + "/IniFiles/../IniFiles");
    int fine[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fine, O_CLOEXEC), 0);
    const auto chiudi = qScopeGuard([&fine] {
      ::close(fine[0]);
      ::close(fine[1]);
    });
    seconda.InterrompiCon(fine[0]);
    ASSERT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
    EXPECT_EQ(seconda.AltroProcesso(), ::getpid()) << "the process the lock file names";
    CopiaUnica altrove(dir.path() + "/Altrove/");
    EXPECT_EQ(altrove.Prendi(), CopiaUnica::Esito::Prima);
    if (c.prima == Prima::FinitaPrima) prima.reset();
    // Asked from a thread of its own, as another process would: this
    // thread's event loop answers.
    // (Not answering is known only by waiting: a second and a half; an
    // answer ends the wait when it comes.)
    const int attesa = ascolta ? 60000 : (c.prima == Prima::Tace ? 1500 : 30000);
    auto risposta = std::async(std::launch::async, [&seconda, attesa] { return seconda.ChiediDiMostrarsi(attesa); });
    if (c.prima == Prima::FinitaDurante || c.prima == Prima::TaceInterrotta) {
      // Asked, and waiting for an answer that does not come.
      guitest::Pausa(500);
      ASSERT_NE(risposta.wait_for(std::chrono::seconds(0)), std::future_status::ready);
      if (c.prima == Prima::FinitaDurante) prima.reset();
      else ASSERT_EQ(::write(fine[1], "x", 1), 1);
    }
    QElapsedTimer tempo;
    tempo.start();
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return risposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(risposta.get(), c.risposta);
    if (c.prima == Prima::FinitaDurante || c.prima == Prima::TaceInterrotta)
      EXPECT_LT(tempo.elapsed(), 5000) << "at once, not at the end of the wait";
    EXPECT_EQ(seconda.Interrotta(), c.prima == Prima::TaceInterrotta);
    EXPECT_EQ(chiesto.processo, ascolta && prima ? ::getpid() : 0);
    // What the launcher gave the later start goes with its request, when it
    // is a launcher's id or token (printable, one word).
    if (chiesto.processo) {
      EXPECT_EQ(chiesto.idAvvio, "Quintora-4242-sessione_TIME123456");
      EXPECT_EQ(chiesto.gettone, "") << "not one word: dropped";
    }
    EXPECT_EQ(seconda.Stato(), c.risposta == CopiaUnica::Risposta::Libera ? CopiaUnica::Esito::Prima
                                                                          : CopiaUnica::Esito::AltraCopia);
  }
}

// A later start told that the copy holding the folder is closing waits for
// it, and takes the folder once it has ended: holding the lock itself, never
// taking the closing copy for another program.
TEST(OneCopyAnswers, AStartWaitsForTheCopyThatIsClosingThenHoldsTheFolder) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  auto prima = std::make_unique<CopiaUnica>(cartella);
  ASSERT_EQ(prima->Prendi(), CopiaUnica::Esito::Prima);
  ASSERT_TRUE(prima->Ascolta(QCoreApplication::instance(), [](const CopiaUnica::Richiesta&) { return false; }));
  CopiaUnica seconda(cartella);
  ASSERT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
  Log::Capture log;
  auto risposta = std::async(std::launch::async, [&seconda] {
    const CopiaUnica::Risposta r = seconda.ChiediDiMostrarsi(20000);
    return r == CopiaUnica::Risposta::InChiusura && seconda.AttendiEPrendi(30000);
  });
  // Asked (this thread's event loop answers that it is closing), and
  // waiting.
  guitest::Pausa(500);
  ASSERT_NE(risposta.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  prima.reset();
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return risposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 40000));
  EXPECT_TRUE(risposta.get());
  EXPECT_EQ(seconda.Stato(), CopiaUnica::Esito::Prima);
  EXPECT_TRUE(log.Contains("App - la copia che teneva la cartella dei dati è finita: la cartella è di questa"))
      << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(log.AnyStartsWith("App - file di blocco della cartella dei dati non usato"))
      << log.Lines().join('\n').toStdString();
}

// A start that gave up waiting (the copy that holds the folder was stopped)
// has closed its end: its request, found later, is not obeyed.
TEST(OneCopyAnswers, ARequestWhoseStartGaveUpIsNotObeyed) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  CopiaUnica prima(cartella);
  ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
  int chiesto = 0;
  ASSERT_TRUE(prima.Ascolta(QCoreApplication::instance(), [&](const CopiaUnica::Richiesta&) {
    ++chiesto;
    return true;
  }));
  // As a later start sends it, and gives up before it is read.
  const QByteArray nome = CopiaUnica::NomeCanale(cartella);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, nome.constData(), static_cast<size_t>(nome.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nome.size())),
            0);
  ASSERT_EQ(::write(fd, "mostra\t\t\n", 9), 9);
  ::close(fd);
  guitest::Pausa(500);
  EXPECT_EQ(chiesto, 0);
}

// A raw connection to the socket of `cartella`, as a later start makes it
// (-1 when it cannot be made).
int Connetti(const QString& cartella) {
  const QByteArray nome = CopiaUnica::NomeCanale(cartella);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, nome.constData(), static_cast<size_t>(nome.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nome.size())) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The copy that holds the folder answers a start of any build run by its
// own user (a request in an older build's form from another program file
// too), once, and only while that start still waits for the answer: a text
// that is no request, another user's request, two requests on one
// connection, one whose start has stopped sending (half-closed) are not
// obeyed; a flood of another program's connections keeps no start from its
// answer; a request is obeyed once, also when bringing the window forward
// turns the event loop.
TEST(OneCopyAnswers, AStartOfAnyBuildIsAnsweredOnceWhileItWaits) {
  enum class Chi { AltroFile, Estraneo, AltroUtente, DueRichieste, MezzaChiusa, Inondazione, UnaVolta };
  const struct {
    const char* nome;
    Chi chi;
    int obbedite;
  } casi[] = {
      {"an older build's request, from another program file", Chi::AltroFile, 1},
      {"a text that is no request", Chi::Estraneo, 0},
      {"another user's request", Chi::AltroUtente, 0},
      {"two requests on one connection", Chi::DueRichieste, 0},
      {"a start that stopped sending after its request", Chi::MezzaChiusa, 0},
      {"a start among a flood of another program's connections", Chi::Inondazione, 1},
      {"a start whose request turns the event loop", Chi::UnaVolta, 1},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    if (c.chi == Chi::AltroUtente && !testsupport::Estraneo::AltroUtentePossibile()) {
      std::cout << "(another user's request not tried: only root can start a program as another user)\n";
      continue;
    }
    QTemporaryDir dir;
    const QString cartella = dir.path() + "/IniFiles/";
    const QByteArray nome = CopiaUnica::NomeCanale(cartella);
    CopiaUnica prima(cartella);
    ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
    int obbedite = 0;
    ASSERT_TRUE(prima.Ascolta(QCoreApplication::instance(), [&](const CopiaUnica::Richiesta&) {
      ++obbedite;
      // Bringing the window forward may turn the event loop.
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      return true;
    }));
    switch (c.chi) {
      case Chi::AltroFile:
      case Chi::Estraneo:
      case Chi::AltroUtente: {
        testsupport::Estraneo estraneo = testsupport::Estraneo::Connessioni(
            nome, 1, c.chi == Chi::Estraneo ? "ciao\n" : "mostra\t\t\n", c.chi == Chi::AltroUtente);
        QByteArray letto;
        EXPECT_TRUE(guitest::WaitUntil(
            [&] {
              letto = estraneo.Letto();
              return !letto.contains("<attesa>");
            },
            20000));
        EXPECT_EQ(letto, c.chi == Chi::AltroFile ? QByteArray("mostrata\n") : QByteArray())
            << "answered, or closed without an answer";
        break;
      }
      case Chi::DueRichieste:
      case Chi::MezzaChiusa: {
        const int fd = Connetti(cartella);
        ASSERT_GE(fd, 0);
        const QByteArray testo = c.chi == Chi::DueRichieste ? "mostra\t\t\nmostra\t\t\n" : "mostra\t\t\n";
        ASSERT_EQ(::write(fd, testo.constData(), static_cast<size_t>(testo.size())), testo.size());
        if (c.chi == Chi::MezzaChiusa) ::shutdown(fd, SHUT_WR);
        char risposta[64];
        ssize_t letti = -1;
        EXPECT_TRUE(guitest::WaitUntil(
            [&] {
              letti = ::recv(fd, risposta, sizeof risposta, MSG_DONTWAIT);
              return letti >= 0;
            },
            10000));
        EXPECT_EQ(letti, 0) << "closed without an answer";
        ::close(fd);
        break;
      }
      case Chi::Inondazione:
      case Chi::UnaVolta: {
        std::optional<testsupport::Estraneo> inondazione;
        if (c.chi == Chi::Inondazione) inondazione.emplace(testsupport::Estraneo::Connessioni(nome, 200, "ciao\n"));
        // A later start, from a thread of its own as another process would.
        CopiaUnica seconda(cartella);
        ASSERT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
        auto risposta = std::async(std::launch::async, [&seconda] { return seconda.ChiediDiMostrarsi(20000); });
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return risposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
        EXPECT_EQ(risposta.get(), CopiaUnica::Risposta::Mostrata);
        if (inondazione) {
          QByteArray letto;
          EXPECT_TRUE(guitest::WaitUntil(
              [&] {
                letto = inondazione->Letto();
                return !letto.contains("<attesa>");
              },
              30000));
          EXPECT_EQ(letto, QByteArray()) << "every one of its connections closed without an answer";
        }
        break;
      }
    }
    guitest::Pausa(300);
    EXPECT_EQ(obbedite, c.obbedite);
  }
}

// Another program that holds the first name of the folder's channel,
// whatever it does there (answering as a copy would, answering "ok", never
// taking a connection), is believed in nothing and waited for only a
// moment: the copy that starts first holds the folder and listens on the
// channel's next name, where a later start finds it and is answered. Other
// programs holding every name of the channel leave the copy unable to
// listen: it knows who holds the first, and a later start, finding the
// folder held by that copy, cannot ask it and says so at once.
TEST(OneCopyAnswers, AStrangerOnTheChannelIsNeitherBelievedNorWaitedFor) {
  const struct {
    const char* nome;
    QByteArray risposta;
    bool tutti;  // every name of the channel held
  } casi[] = {
      {"answering as a copy would", "mostrata\n", false},
      {"answering as this build's copy would, without its proof", "quintora\t0000\taperta\n", false},
      {"answering ok", "ok\n", false},
      {"never answering", {}, false},
      {"on every name of the channel", "ok\n", true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir dir;
    const QString cartella = dir.path() + "/IniFiles/";
    std::vector<testsupport::Estraneo> estranei;
    for (int q = 0; q < (c.tutti ? CopiaUnica::kCanali : 1); ++q)
      estranei.push_back(testsupport::Estraneo::Canale(CopiaUnica::NomeCanale(cartella, q), c.risposta));
    const QString chi = QStringLiteral("un altro programma (processo %1: %2)")
                            .arg(estranei[0].Processo())
                            .arg(estranei[0].Programma());
    QElapsedTimer tempo;
    tempo.start();
    CopiaUnica prima(cartella);
    EXPECT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
    EXPECT_LT(tempo.elapsed(), 3000);
    EXPECT_EQ(prima.CanaleAltrui(), c.tutti ? chi : QString());
    EXPECT_EQ(prima.Ascolta(QCoreApplication::instance(), [](const CopiaUnica::Richiesta&) { return true; }),
              !c.tutti);
    tempo.restart();
    CopiaUnica seconda(cartella);
    EXPECT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
    // Asked from a thread of its own, as another process would: this
    // thread's event loop answers.
    auto risposta = std::async(std::launch::async, [&seconda] { return seconda.ChiediDiMostrarsi(60000); });
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return risposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(risposta.get(), c.tutti ? CopiaUnica::Risposta::CanaleAltrui : CopiaUnica::Risposta::Mostrata);
    EXPECT_EQ(seconda.CanaleAltrui(), c.tutti ? chi : QString());
    EXPECT_EQ(seconda.AltroProcesso(), ::getpid()) << "the copy that holds the folder";
    EXPECT_LT(tempo.elapsed(), 3000);
  }
}

// A lock file that cannot be used, whatever the reason, is no running copy:
// the start goes on without it (SenzaBlocco), says why, naming nothing that
// is not so, and leaves what stands there as it was (a link's target, a
// file it may not write). Another program that holds the file is known as
// such at once, from the system's word on who holds it, whatever number it
// wrote there (here this very process's, a copy that runs). A fault of the
// data folder (one it may not write in, one that could not be made) is
// marked as such, to be said with the folder.
TEST(OneCopyLock, ALockFileThatCannotBeUsedIsSaidAsWhatItIs) {
  enum class Blocco {
    Cartella,
    Collegamento,
    Coda,
    NonScrivibile,
    CartellaNonScrivibile,
    FileAlPostoDellaCartella,
    SopraNonScrivibile,
    DiUnAltro,
    DiUnAltroConNumero
  };
  const struct {
    const char* nome;
    Blocco blocco;
    const char* motivo;  // %1: the other program's process, %2: its file
    bool perLaCartella;
  } casi[] = {
      {"a folder", Blocco::Cartella, "al suo posto c'è una cartella", false},
      {"a link", Blocco::Collegamento, "è un collegamento simbolico, che il programma non segue", false},
      {"a pipe", Blocco::Coda, "non è un file ordinario", false},
      {"a file the user cannot write", Blocco::NonScrivibile, "non c'è il permesso di scriverlo", false},
      {"a data folder the user cannot write", Blocco::CartellaNonScrivibile,
       "non si può creare: non c'è il permesso di scrivere nella cartella dei dati", true},
      {"a file where the data folder should be", Blocco::FileAlPostoDellaCartella,
       "non si può creare: la cartella dei dati non c'è", true},
      {"a folder above the data folder the user cannot write", Blocco::SopraNonScrivibile,
       "non si può creare: la cartella dei dati non c'è", true},
      {"held by another program", Blocco::DiUnAltro,
       "è tenuto da un altro programma (processo %1: %2), che non è Quintora", false},
      {"held by another program that wrote a running copy's number", Blocco::DiUnAltroConNumero,
       "è tenuto da un altro programma (processo %1: %2), che non è Quintora", false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir dir;
    const QString cartella = dir.path() + "/IniFiles/";
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
    const QString bersaglio = dir.path() + "/altrove.txt";
    std::optional<testsupport::Estraneo> altro;
    std::optional<testsupport::PermissionsBind> permessi;
    switch (c.blocco) {
      case Blocco::Cartella:
        ASSERT_TRUE(QDir().mkpath(file));
        break;
      case Blocco::Collegamento: {
        QFile t(bersaglio);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly) && t.write("non toccare\n") == 12);
        t.close();
        ASSERT_TRUE(QFile::link(bersaglio, file));
        break;
      }
      case Blocco::Coda:
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        break;
      case Blocco::NonScrivibile: {
        QFile t(file);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly) && t.write("4242\n") == 5);
        t.close();
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
        permessi.emplace();
        break;
      }
      case Blocco::CartellaNonScrivibile:
        ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
        permessi.emplace();
        break;
      case Blocco::FileAlPostoDellaCartella: {
        ASSERT_TRUE(QDir(cartella).removeRecursively());
        QFile t(dir.path() + "/IniFiles");
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        break;
      }
      case Blocco::SopraNonScrivibile:
        ASSERT_TRUE(QDir(cartella).removeRecursively());
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        permessi.emplace();
        break;
      case Blocco::DiUnAltro:
        altro.emplace(testsupport::Estraneo::Blocco(file));
        break;
      case Blocco::DiUnAltroConNumero:
        altro.emplace(testsupport::Estraneo::Blocco(file, ::getpid()));
        break;
    }
    CopiaUnica copia(cartella);
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_EQ(copia.Prendi(), CopiaUnica::Esito::SenzaBlocco);
    EXPECT_LT(tempo.elapsed(), 1000) << "at once";
    EXPECT_EQ(copia.Stato(), CopiaUnica::Esito::SenzaBlocco);
    QString motivo = QString::fromUtf8(c.motivo);
    if (altro) motivo = motivo.arg(altro->Processo()).arg(altro->Programma());
    EXPECT_EQ(copia.MotivoSenzaBlocco(), motivo);
    EXPECT_EQ(copia.PerLaCartella(), c.perLaCartella);
    EXPECT_EQ(copia.AltroProcesso(), 0);
    permessi.reset();
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (c.blocco != Blocco::FileAlPostoDellaCartella && c.blocco != Blocco::SopraNonScrivibile)
      ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // What stands there is as it was.
    const QFileInfo dopo(file);
    switch (c.blocco) {
      case Blocco::Cartella:
        EXPECT_TRUE(dopo.isDir());
        break;
      case Blocco::Collegamento: {
        EXPECT_TRUE(dopo.isSymLink());
        QFile t(bersaglio);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), "non toccare\n");
        break;
      }
      case Blocco::NonScrivibile: {
        QFile t(file);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), "4242\n");
        break;
      }
      case Blocco::CartellaNonScrivibile:
      case Blocco::SopraNonScrivibile:
        EXPECT_FALSE(dopo.exists());
        break;
      case Blocco::FileAlPostoDellaCartella:
        EXPECT_TRUE(QFileInfo(dir.path() + "/IniFiles").isFile());
        break;
      default:
        break;
    }
    // Without the lock, it still listens: a later start finds it there.
    CopiaUnica seconda(cartella);
    EXPECT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
  }
}

// A lock left to a process that its taker started (the system's list of
// locks names the taker, which has ended) is known by the process that holds
// it: another program, said at once, and the start goes on without the
// lock.
TEST(OneCopyLock, ALockLeftToAProcessItsTakerStartedIsKnownByThatProcess) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  testsupport::Estraneo orfano =
      testsupport::Estraneo::BloccoLasciatoAUnFiglio(cartella + QLatin1String(CopiaUnica::kNomeBlocco));
  // Gone, and reaped: the system names a process that is no more.
  ASSERT_TRUE(guitest::WaitUntil([&] { return ::kill(static_cast<pid_t>(orfano.Processo()), 0) != 0; }, 10000));
  QElapsedTimer tempo;
  tempo.start();
  CopiaUnica copia(cartella);
  ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::SenzaBlocco);
  EXPECT_LT(tempo.elapsed(), 1000) << "at once";
  EXPECT_TRUE(copia.MotivoSenzaBlocco().startsWith("è tenuto da un altro programma (processo "))
      << copia.MotivoSenzaBlocco().toStdString();
  EXPECT_FALSE(copia.MotivoSenzaBlocco().contains(QStringLiteral("processo %1").arg(orfano.Processo())))
      << "not the process that has ended";
}

// A lock file on a file system whose device numbers the system's list of
// locks writes otherwise than the file's own (overlayfs, here with its upper
// layer on another file system): its holder is found all the same, among
// the open files of the processes, and said as what it is; a copy of the
// program holding it is found there too. Only a process that may mount one
// (root, as CI runs) tries it.
TEST(OneCopyLock, TheHolderIsFoundOnAnOverlay) {
  QTemporaryDir dir;
  const QString basso = dir.path() + "/basso", alto = dir.path() + "/alto", unito = dir.path() + "/unito";
  for (const QString& d : {basso, alto, unito}) ASSERT_TRUE(QDir().mkpath(d));
  if (::mount("tmpfs", QFile::encodeName(alto).constData(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "no file system can be mounted here (it needs root)";
  const auto smonta = qScopeGuard([&] {
    ::umount2(QFile::encodeName(unito).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(alto).constData(), MNT_DETACH);
  });
  ASSERT_TRUE(QDir().mkpath(alto + "/upper") && QDir().mkpath(alto + "/work"));
  const QByteArray opzioni = "lowerdir=" + QFile::encodeName(basso) + ",upperdir=" + QFile::encodeName(alto) +
                             "/upper,workdir=" + QFile::encodeName(alto) + "/work";
  if (::mount("overlay", QFile::encodeName(unito).constData(), "overlay", 0, opzioni.constData()) != 0)
    GTEST_SKIP() << "no overlay file system can be mounted here";
  const QString cartella = unito + "/IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
  {
    testsupport::Estraneo altro = testsupport::Estraneo::Blocco(file);
    CopiaUnica copia(cartella);
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::SenzaBlocco);
    EXPECT_EQ(copia.MotivoSenzaBlocco(), QStringLiteral("è tenuto da un altro programma (processo %1: %2), che non è "
                                                        "Quintora")
                                             .arg(altro.Processo())
                                             .arg(altro.Programma()));
  }
  CopiaUnica prima(cartella);
  ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
  CopiaUnica seconda(cartella);
  EXPECT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
  EXPECT_EQ(seconda.AltroProcesso(), ::getpid());
}

// The lock file is never deleted: the copy that holds it writes its process
// number in it (whatever it held before: a huge file is read no further
// than its first bytes) and empties it as it ends; the next copy takes it
// at once, and a number left in it is that of a copy that ended without a
// word.
TEST(OneCopyLock, TheLockFileStaysAndSaysWhoHoldsIt) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
  {
    // Left by something else: 300 MB (a hole, here), with no number.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(300LL * 1024 * 1024));
  }
  auto leggi = [&file] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(1024) : QByteArray("<assente>");
  };
  {
    CopiaUnica copia(cartella);
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::Prima);
    EXPECT_TRUE(leggi().startsWith(QByteArray::number(::getpid()) + '\n'));
    CopiaUnica seconda(cartella);
    EXPECT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
    EXPECT_EQ(seconda.AltroProcesso(), ::getpid());
  }
  EXPECT_TRUE(QFileInfo(file).isFile());
  EXPECT_EQ(leggi(), QByteArray());
  CopiaUnica dopo(cartella);
  EXPECT_EQ(dopo.Prendi(), CopiaUnica::Esito::Prima);
}

// The message of a start that found the folder held and not answering: in
// Italian, naming the folder and the process, in the program's own message
// box; once it is closed, the start ends.
TEST(OneCopyAnswers, TheStartThatCannotReachTheFirstSaysSoNamingTheFolder) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  bool letto = false;
  App::DiGiaAperto("/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/", 4242, [&] { letto = true; });
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  QMessageBox* box = guitest::Messaggio();
  EXPECT_EQ(box->windowTitle(), "Quintora");
  EXPECT_EQ(box->text(), "Quintora è già aperto su questi file.");
  EXPECT_EQ(box->informativeText(),
            "Un'altra copia del programma (processo 4242) usa i file della cartella\n"
            "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/\n"
            "e non ha mostrato la sua finestra: forse si sta ancora avviando, o è bloccata. Due copie del programma "
            "non lavorano sugli stessi file: passa alla finestra di quella copia, oppure chiudila e avvia di nuovo "
            "Quintora.");
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "already_open_on_these_files.png");
  EXPECT_FALSE(letto);
  guitest::Premi(Qt::Key_Return);
  EXPECT_TRUE(guitest::WaitUntil([&] { return letto; }, 10000)) << "the start ends once it is read";
}

// What a start says when the copy that holds its folder is of another build
// and did not understand the request (naming that copy's program), and when
// the lock is held by a program it cannot see (naming the file, the folder
// and what to do): in Italian, in the program's own box, within the screen;
// once closed, the start ends.
TEST(OneCopyAnswers, ACopyOfAnotherBuildAndALockOutOfSightAreSaidNamingWhatTheyAre) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  const QString cartella = "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/";
  const struct {
    const char* nome;
    std::function<void(std::function<void()>)> di;
    QString testo, spiegazione, immagine;
  } casi[] = {
      {"another build",
       [&](std::function<void()> letto) {
         App::DiGiaAperto(cartella, 4242, std::move(letto), {}, "/opt/quintora-2.47/bin/quintora");
       },
       "Quintora è già aperto su questi file.",
       "Un'altra copia del programma (processo 4242: /opt/quintora-2.47/bin/quintora) usa i file della cartella\n" +
           cartella +
           "\nma non ha capito la richiesta di mostrare la sua finestra: è una versione di Quintora diversa da questa. "
           "Due copie del programma non lavorano sugli stessi file: passa alla finestra di quella copia, oppure "
           "chiudila e avvia di nuovo Quintora.",
       "already_open_another_build.png"},
      {"a lock out of sight",
       [&](std::function<void()> letto) {
         App::TenutaAltrove(cartella, cartella + "Quintora.lock",
                            "è tenuto da un programma che da questo computer non si vede",
                            "Se Quintora è aperto su un altro computer che usa questa cartella in rete, chiudilo lì e "
                            "avvia di nuovo il programma.",
                            std::move(letto));
       },
       "La cartella dei dati è usata da un programma che da qui non si vede.",
       "Quintora tiene il file\n" + cartella +
           "Quintora.lock\nper evitare che due copie del programma lavorino sugli stessi file, e quel file è tenuto "
           "da un programma che da questo computer non si vede: forse è un'altra copia di Quintora, aperta su un altro "
           "computer che usa la stessa cartella\n" +
           cartella +
           "\nin rete. Questo avvio finisce, per non aprire una seconda copia sugli stessi file.\n\nSe Quintora è "
           "aperto su un altro computer che usa questa cartella in rete, chiudilo lì e avvia di nuovo il programma.",
       "lock_held_out_of_sight.png"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    bool letto = false;
    c.di([&] { letto = true; });
    ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
    QMessageBox* box = guitest::Messaggio();
    EXPECT_EQ(box->windowTitle(), "Quintora");
    EXPECT_EQ(box->text(), c.testo);
    EXPECT_EQ(box->informativeText(), c.spiegazione);
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
    guitest::SaveArtifact(box, "main", c.immagine);
    EXPECT_FALSE(letto);
    guitest::Premi(Qt::Key_Return);
    EXPECT_TRUE(guitest::WaitUntil([&] { return letto; }, 10000)) << "the start ends once it is read";
  }
}

// What a start says of another program that holds the name of the folder's
// socket: the copy that holds the folder opens and says who has the name and
// what that means; a later start says that Quintora is already open, why it
// cannot bring that copy forward, and who has the name. In the program's own
// boxes, within the screen.
TEST(OneCopyAnswers, AStrangerOnTheSocketIsSaidNamingIt) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  const QString cartella = "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/";
  const QString chi = "un altro programma (processo 4343: /usr/bin/python3.11)";
  const avvio::Messaggio m = App::CanaleDiAltri(cartella, chi);
  mFunz::DiDaSolo(m.titolo, m.testo, m.spiegazione);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  QMessageBox* box = guitest::Messaggio();
  EXPECT_EQ(box->windowTitle(), "Quintora");
  EXPECT_EQ(box->text(), "Un altro programma occupa il canale di Quintora per questa cartella dei dati.");
  EXPECT_EQ(box->informativeText(),
            "Quintora si fa trovare dai nuovi avvii sulla cartella\n" + cartella +
                "\nattraverso un canale locale (il socket @" + QString::fromLatin1(CopiaUnica::NomeCanale(cartella)) +
                "), per portare in primo piano la sua finestra invece di aprire una seconda copia. Questa volta quel "
                "canale è occupato da un altro programma (processo 4343: /usr/bin/python3.11), che non è Quintora.\n\n"
                "Il programma si è aperto lo stesso, e tiene i suoi file: finché quel programma occupa il canale, un "
                "nuovo avvio di Quintora su questa cartella dirà che il programma è già aperto, senza poter portare "
                "in primo piano questa finestra.\n\nChiudi quel programma: al prossimo avvio Quintora userà di nuovo "
                "il canale.");
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "socket_name_held_by_another_program.png");
  guitest::Premi(Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() == nullptr; }, 10000));

  bool letto = false;
  App::DiGiaAperto(cartella, 4242, [&] { letto = true; }, chi);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  box = guitest::Messaggio();
  EXPECT_EQ(box->text(), "Quintora è già aperto su questi file.");
  EXPECT_EQ(box->informativeText(),
            "Un'altra copia del programma (processo 4242) usa i file della cartella\n" + cartella +
                "\nma non le si può chiedere di mostrare la sua finestra: il canale con cui le copie di Quintora si "
                "parlano è occupato da un altro programma (processo 4343: /usr/bin/python3.11), che non è Quintora. "
                "Due copie del programma non lavorano sugli stessi file: passa alla finestra di quella copia, oppure "
                "chiudila e avvia di nuovo Quintora.");
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "already_open_socket_name_held_by_another_program.png");
  guitest::Premi(Qt::Key_Return);
  EXPECT_TRUE(guitest::WaitUntil([&] { return letto; }, 10000)) << "the start ends once it is read";
}

// The message of a start whose lock file could not be used: what is in the
// way, naming the file, that the program has opened all the same, and what
// to do; within the screen.
TEST(OneCopyAnswers, TheStartWithoutTheLockSaysWhatIsInTheWayNamingTheFile) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
  ASSERT_TRUE(QDir().mkpath(file));
  CopiaUnica copia(cartella);
  ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::SenzaBlocco);
  const avvio::Messaggio m = App::SenzaBlocco(copia.FileBlocco(), copia.MotivoSenzaBlocco(), copia.Rimedio(), true);
  mFunz::DiDaSolo(m.titolo, m.testo, m.spiegazione);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  QMessageBox* box = guitest::Messaggio();
  EXPECT_EQ(box->windowTitle(), "Quintora");
  EXPECT_EQ(box->text(), "Il file di blocco della cartella dei dati non si può usare.");
  EXPECT_EQ(box->informativeText(),
            "Quintora tiene il file\n" + file +
                "\nper evitare che due copie del programma lavorino sugli stessi file, ma questa volta non ha potuto: "
                "al suo posto c'è una cartella.\n\nIl programma si è aperto lo stesso, e un nuovo avvio porterà in "
                "primo piano questa finestra.\n\nTogli o rinomina quella cartella: al prossimo avvio il programma crea "
                "il file da sé.");
  EXPECT_FALSE(box->informativeText().contains("già aperto"));
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "lock_file_cannot_be_used.png");
  guitest::Premi(Qt::Key_Return);
  EXPECT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() == nullptr; }, 10000));
}

}  // namespace
