// One copy of the program per data folder, whatever its build: the folder's
// lock decides. The built program started twice on one data folder opens no
// second program there, also when one of the two runs from another file (the
// program copied to another folder), in another network namespace (where the
// channel does not reach), or reaches the folder through a bind mount: the
// second start brings the first one's window forward and ends, or, when the
// first cannot be asked (stopped, its channel's queue full, out of the
// channel's reach), says that the folder is in use, naming the process that
// holds the lock as the system shows it and claiming nothing it cannot know;
// a request from outside ends that wait at once, and a first copy killed
// meanwhile leaves the folder to the waiting start. A lock held by another
// program, or where the start cannot see its holder, opens nothing: the start
// says so. A lock left by a copy killed with SIGKILL, or naming a process
// that is now another program, never blocks a start; a lock file that cannot
// be used (a folder in its place) keeps no start out either: the folder's own
// lock is held, and a later start meets it, even with the first copy stopped,
// and even when it starts in another environment (other runtime, state and
// home folders). Another program holding the first name of the folder's
// channel, whether it answers or not, keeps no start out: the start opens
// within a few seconds, and a later start finds it all the same. A start that
// ends copies nothing into the data folder. A copy on another data folder is
// not affected. The lock file is never deleted. Then the same, in this
// process: the answers a later start gets from the copy that holds the
// folder, the strangers on the channel, the lock files that cannot be used,
// every path to one folder, and the messages a start shows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
const QString kInUso = QStringLiteral("App - La cartella dei dati è già in uso.");
const QString kFuoriVista =
    QStringLiteral("App - La cartella dei dati è usata da un programma che da qui non si vede.");
const QString kSenzaBlocco =
    QStringLiteral("wMain - messaggio dell'avvio: Il file di blocco della cartella dei dati non si può usare.");
const QString kMessaggioAvvio = QStringLiteral("wMain - messaggio dell'avvio: ");
const QString kTenutaDaUnaCopia = QStringLiteral("App - la cartella dei dati è tenuta da un'altra copia del programma");
const QString kTenuta = QStringLiteral("App - la cartella dei dati è tenuta ");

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

// Whether this process may start a program with `unshare` and these
// options: in a process namespace of its own, where it cannot see the
// processes outside; in a network namespace of its own, where the channel's
// abstract names of the others do not reach (as sandboxes and services with a
// private network start programs).
bool UnshareSiPuo(const QStringList& opzioni) {
  QProcess p;
  p.start(QStringLiteral("unshare"), opzioni + QStringList{"true"});
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
const QStringList kSenzaVista{"unshare", "--pid", "--fork", "--kill-child", "--mount-proc"};
const QStringList kAltraRete{"unshare", "--net"};

// What a later start `seconda` is answered when it asks the copy that holds
// its folder to show its window, asked from a thread of its own as another
// process would (this thread's event loop answers).
CopiaUnica::Risposta Chiedi(CopiaUnica& seconda, int attesaMs = 20000) {
  auto risposta = std::async(std::launch::async, [&seconda, attesaMs] { return seconda.ChiediDiMostrarsi(attesaMs); });
  EXPECT_TRUE(guitest::WaitUntil(
      [&] { return risposta.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, attesaMs + 10000));
  return risposta.get();
}

// How the copy that started first stands when the second starts.
enum class Prima {
  Aperta,              // running, its window shown
  AltroFile,           // running from a copy of the program's file in another folder, its window shown
  AltraRete,           // running in a network namespace of its own, its window shown
  Uccisa,              // killed with SIGKILL, its lock left behind
  Ferma,               // stopped with SIGSTOP: it holds the folder and answers nothing
  // Stopped, and its channel's queues filled by another program's
  // connections: no start can even connect to it.
  FermaConCodaPiena,
  FermaPoiUccisa,      // stopped, then killed while the second start waits for it
  AltraCartella,       // running on another data folder
  BloccoRiusato,       // none: a lock naming a process that is now another program
  BloccoCartella,      // none: a folder named Quintora.lock in the data folder
  // Running with a folder named Quintora.lock in the data folder; then
  // stopped.
  BloccoCartellaAperta,
  BloccoCartellaFerma,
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
  // None: another program holds the lock file, and another the first name
  // of the folder's channel.
  EstraneiSuBloccoECanale,
  // A copy of an older build (played by another program) holds the folder,
  // listening on a name made from the folder's path: it understands no
  // request of this build's, and closes it unanswered; or it answers a
  // request in its own older form.
  VecchiaCopia,
  VecchiaCopiaCheRisponde,
  // Another program holds the lock file, where the second start cannot see
  // it (the second runs in a process namespace of its own).
  BloccoNonVisto,
};
// What the second start does.
enum class Seconda {
  SiApre,
  MostraLaPrimaEFinisce,
  // Says that the folder is in use, naming the process that holds the lock
  // as the system shows it, and ends once the message is read.
  DiceInUso,
  // Ended from outside while it waits for the first: at once.
  FinisceSuRichiesta,
  // Opens, holding the folder's own lock elsewhere, and says what keeps it
  // from the lock file, naming the file.
  SiApreEDiceIlBlocco,
  // Opens, holding the lock, and logs who holds the channel's first name:
  // it listens on another, where a later start finds it.
  SiApreEAscoltaAltrove,
  // Says that the folder is used by a program it cannot see, and ends.
  DiceFuoriVista,
  // Waits, opening nothing, for the stopped first, which is then continued:
  // brought forward, it ends.
  AttendeEMostraLaPrima,
};
// How the second start reaches the folder.
enum class Via {
  Stessa,
  AltroFile,  // from a copy of the program's file in another folder
  AltraRete,  // in a network namespace of its own
  Montaggio,  // through a bind mount of the folder's home, at another path
  // With runtime, state and home folders of its own (the data folder the
  // same): another session, or another environment, of the same user.
  AltroAmbiente,
};

struct Caso {
  const char* nome;
  Prima prima;
  Seconda seconda;
  Via via = Via::Stessa;
};

const Caso kCasi[] = {
    {"SameFolder", Prima::Aperta, Seconda::MostraLaPrimaEFinisce},
    {"SecondFromAnotherFileOfTheProgram", Prima::Aperta, Seconda::MostraLaPrimaEFinisce, Via::AltroFile},
    {"FirstFromAnotherFileOfTheProgram", Prima::AltroFile, Seconda::MostraLaPrimaEFinisce},
    {"SecondThroughABindMount", Prima::Aperta, Seconda::MostraLaPrimaEFinisce, Via::Montaggio},
    {"FirstInAnotherNetworkNamespace", Prima::AltraRete, Seconda::DiceInUso},
    {"SecondInAnotherNetworkNamespace", Prima::Aperta, Seconda::DiceInUso, Via::AltraRete},
    {"StrangersOnTheLockAndOnTheSocket", Prima::EstraneiSuBloccoECanale, Seconda::DiceInUso},
    {"ACopyOfAnOlderBuildThatDoesNotUnderstand", Prima::VecchiaCopia, Seconda::DiceInUso},
    {"ACopyOfAnOlderBuildThatAnswersItsOwnRequest", Prima::VecchiaCopiaCheRisponde, Seconda::MostraLaPrimaEFinisce},
    {"ALockHeldOutOfSight", Prima::BloccoNonVisto, Seconda::DiceFuoriVista},
    {"AfterAKill", Prima::Uccisa, Seconda::SiApre},
    {"FirstStopped", Prima::Ferma, Seconda::DiceInUso},
    {"FirstStoppedWithItsChannelFullThenContinued", Prima::FermaConCodaPiena, Seconda::AttendeEMostraLaPrima},
    {"FirstStoppedThenKilledWhileTheSecondWaits", Prima::FermaPoiUccisa, Seconda::SiApre},
    {"FirstStoppedSecondEndedFromOutside", Prima::Ferma, Seconda::FinisceSuRichiesta},
    {"AnotherFolder", Prima::AltraCartella, Seconda::SiApre},
    {"LockOfAProcessNowAnotherProgram", Prima::BloccoRiusato, Seconda::SiApre},
    {"AFolderNamedLikeTheLock", Prima::BloccoCartella, Seconda::SiApreEDiceIlBlocco},
    {"FirstWithAFolderInTheLocksPlaceStopped", Prima::BloccoCartellaFerma, Seconda::DiceInUso},
    {"FirstWithAFolderInTheLocksPlaceSecondInAnotherEnvironment", Prima::BloccoCartellaAperta,
     Seconda::MostraLaPrimaEFinisce, Via::AltroAmbiente},
    {"FirstWithAFolderInTheLocksPlaceStoppedSecondInAnotherEnvironment", Prima::BloccoCartellaFerma,
     Seconda::DiceInUso, Via::AltroAmbiente},
    {"LockHeldByAnotherProgram", Prima::BloccoDiUnAltro, Seconda::DiceInUso},
    {"LockHeldByAnotherProgramNamingACopyOnAnotherFolder", Prima::BloccoDiUnAltroConUnaCopia, Seconda::DiceInUso},
    {"AStrangerOnTheSocketAnsweringAsACopy", Prima::CanaleCheRispondeComeUnaCopia, Seconda::SiApreEAscoltaAltrove},
    {"AStrangerOnTheSocketAnsweringOk", Prima::CanaleCheRispondeOk, Seconda::SiApreEAscoltaAltrove},
    {"AStrangerOnTheSocketNeverAnswering", Prima::CanaleMuto, Seconda::SiApreEAscoltaAltrove},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class SecondStart : public ::testing::TestWithParam<Caso> {};

TEST_P(SecondStart, OpensOrBringsTheFirstForwardOrSaysSo) {
  const Caso& c = GetParam();
  if (c.prima == Prima::BloccoNonVisto && !UnshareSiPuo(kSenzaVista.mid(1)))
    GTEST_SKIP() << "no process namespace of its own can be had here (it needs root, or user namespaces)";
  if ((c.prima == Prima::AltraRete || c.via == Via::AltraRete) && !UnshareSiPuo(kAltraRete.mid(1)))
    GTEST_SKIP() << "no network namespace of its own can be had here (it needs root)";
  QTemporaryDir home, altra, altroFile, montato;
  ASSERT_TRUE(home.isValid() && altra.isValid() && altroFile.isValid() && montato.isValid());
  std::optional<QScopeGuard<std::function<void()>>> smonta;
  if (c.via == Via::Montaggio) {
    if (::mount(QFile::encodeName(home.path()).constData(), QFile::encodeName(montato.path()).constData(), nullptr,
                MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "no bind mount can be made here (it needs root)";
    smonta.emplace([&montato] { ::umount2(QFile::encodeName(montato.path()).constData(), MNT_DETACH); });
  }
  // The folder is there before its channel's names are asked for.
  ASSERT_TRUE(QDir().mkpath(Cartella(home)));
  const QString blocco = Cartella(home) + QLatin1String(CopiaUnica::kNomeBlocco);
  const QByteArray nome = CopiaUnica::NomeCanale(Cartella(home));
  std::optional<RealProgram> prima;
  std::optional<testsupport::Estraneo> estraneo, canaleEstraneo;
  std::vector<testsupport::Estraneo> riempimenti;
  qint64 processoUcciso = 0;
  const bool canale = c.seconda == Seconda::SiApreEAscoltaAltrove;
  const bool ferma = c.prima == Prima::Ferma || c.prima == Prima::FermaPoiUccisa ||
                     c.prima == Prima::FermaConCodaPiena || c.prima == Prima::BloccoCartellaFerma;
  const bool primaAvviata = c.prima == Prima::Aperta || c.prima == Prima::AltroFile || c.prima == Prima::AltraRete ||
                            c.prima == Prima::Uccisa || ferma || c.prima == Prima::AltraCartella ||
                            c.prima == Prima::BloccoCartellaAperta;
  if (c.prima == Prima::BloccoRiusato) {
    // As a copy killed long ago left it, its process number now another
    // program's (this test's own).
    QFile f(blocco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::getpid()) + "\nquintora\n" + QSysInfo::machineHostName().toUtf8() + "\n" +
            QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n");
  } else if (c.prima == Prima::BloccoCartella) {
    ASSERT_TRUE(QDir().mkpath(blocco));
  } else if (c.prima == Prima::BloccoDiUnAltro || c.prima == Prima::BloccoNonVisto) {
    estraneo.emplace(testsupport::Estraneo::Blocco(blocco));
  } else if (c.prima == Prima::BloccoDiUnAltroConUnaCopia) {
    // A copy runs on another folder; another program writes its number into
    // this folder's lock file and holds it.
    prima.emplace(altra.path());
    ASSERT_TRUE(prima->WaitFor(kPronta)) << prima->log.toStdString();
    estraneo.emplace(testsupport::Estraneo::Blocco(blocco, prima->program.processId()));
  } else if (c.prima == Prima::EstraneiSuBloccoECanale) {
    estraneo.emplace(testsupport::Estraneo::Blocco(blocco));
    canaleEstraneo.emplace(testsupport::Estraneo::Canale(nome));
  } else if (canale) {
    estraneo.emplace(c.prima == Prima::CanaleMuto ? testsupport::Estraneo::Canale(nome)
                     : c.prima == Prima::CanaleCheRispondeOk ? testsupport::Estraneo::Canale(nome, "ok\n")
                                                             : testsupport::Estraneo::Canale(nome, "mostrata\n"));
  } else if (c.prima == Prima::VecchiaCopia || c.prima == Prima::VecchiaCopiaCheRisponde) {
    estraneo.emplace(testsupport::Estraneo::VecchiaCopia(blocco, CopiaUnica::NomeCanaleStorico(Cartella(home)),
                                                         c.prima == Prima::VecchiaCopiaCheRisponde));
  } else {
    if (c.prima == Prima::BloccoCartellaFerma || c.prima == Prima::BloccoCartellaAperta)
      ASSERT_TRUE(QDir().mkpath(blocco));
    prima.emplace(c.prima == Prima::AltraCartella ? altra.path() : home.path(),
                  c.prima == Prima::AltraRete ? kAltraRete : QStringList(),
                  c.prima == Prima::AltroFile ? CopiaDelProgramma(altroFile) : QString());
    ASSERT_TRUE(prima->WaitFor(kPronta)) << prima->log.toStdString();
    if (c.prima == Prima::Uccisa) {
      processoUcciso = prima->program.processId();
      prima->Signal(SIGKILL);
      ASSERT_TRUE(prima->Ended());
      ASSERT_TRUE(QFile::exists(blocco)) << "the killed copy leaves its lock";
    }
    if (ferma) prima->Signal(SIGSTOP);
    if (c.prima == Prima::FermaConCodaPiena) {
      // Every name it listens on, filled: a connection more is refused.
      for (const QByteArray& n : {nome, CopiaUnica::NomeCanaleStorico(Cartella(home))})
        riempimenti.push_back(testsupport::Estraneo::Riempi(n));
    }
  }

  // What the data folder holds of the shipped files as the second start
  // begins: a start that is not the copy leaves it as it is.
  const QString riferimento = Cartella(home) + "Quintora_ini.s3db", icona = Cartella(home) + "QNT_128.png";
  const QString riferimentoPrima = ComeSta(riferimento), iconaPrima = ComeSta(icona);
  const qint64 titolare = estraneo ? estraneo->Processo() : prima ? prima->program.processId() : 0;

  QTemporaryDir altroAmbiente;
  QMap<QString, QString> ambiente;
  if (c.via == Via::AltroAmbiente) {
    for (const char* d : {"run", "state", "home"}) ASSERT_TRUE(QDir().mkpath(altroAmbiente.filePath(d)));
    ASSERT_TRUE(QFile::setPermissions(altroAmbiente.filePath("run"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ambiente.insert("XDG_RUNTIME_DIR", altroAmbiente.filePath("run"));
    ambiente.insert("XDG_STATE_HOME", altroAmbiente.filePath("state"));
    ambiente.insert("HOME", altroAmbiente.filePath("home"));
  }
  QElapsedTimer tempo;
  tempo.start();
  RealProgram seconda(c.via == Via::Montaggio ? montato.path() : home.path(),
                      c.prima == Prima::BloccoNonVisto ? kSenzaVista
                      : c.via == Via::AltraRete        ? kAltraRete
                                                       : QStringList(),
                      c.via == Via::AltroFile ? CopiaDelProgramma(altroFile) : QString(), ambiente);
  ASSERT_TRUE(seconda.program.waitForStarted());
  const qint64 processo = seconda.program.processId();
  switch (c.seconda) {
    case Seconda::SiApre:
      if (c.prima == Prima::FermaPoiUccisa) {
        // Waiting for the stopped copy's answer, the second start sees it
        // end (killed, its window gone with it), and opens.
        ASSERT_TRUE(seconda.WaitFor(kTenuta)) << seconda.log.toStdString();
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
      // Opens, with no word of a copy already open, holding the folder's own
      // lock elsewhere, and says what keeps it from the lock file, naming the
      // file: judged at once (within 3 s of its start).
      ASSERT_TRUE(seconda.WaitFor(QStringLiteral("App - file di blocco della cartella dei dati non usato (al suo posto "
                                                 "c'è una cartella): %1; la cartella è tenuta con il blocco ")
                                      .arg(blocco)))
          << seconda.log.toStdString();
      EXPECT_LT(tempo.elapsed(), 3000) << seconda.log.toStdString();
      ASSERT_TRUE(seconda.WaitFor(kSenzaBlocco)) << seconda.log.toStdString();
      ASSERT_TRUE(seconda.WaitFor(kPronta)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains(kGiaAperto)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains("è tenuta da un'altra copia")) << seconda.log.toStdString();
      // A later start meets it: it brings this one's window forward.
      {
        RealProgram terza(home.path());
        ASSERT_TRUE(terza.Ended()) << terza.log.toStdString();
        EXPECT_TRUE(terza.log.contains("ha mostrato la sua finestra: questo avvio finisce")) << terza.log.toStdString();
      }
      break;
    }
    case Seconda::SiApreEAscoltaAltrove: {
      // Holds the folder, at once, never believing what the other program
      // answers on the channel's first name, and logs who holds it; it
      // listens on another name, and has nothing to say of it.
      const QString chi = QStringLiteral("dal processo %1 (%2)").arg(estraneo->Processo()).arg(estraneo->Programma());
      ASSERT_TRUE(seconda.WaitFor(QStringLiteral(") è tenuto ") + chi +
                                  QStringLiteral(", che non risponde come Quintora: questa copia ascolta su un altro "
                                                 "nome")))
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
    case Seconda::DiceInUso: {
      // Said, naming the process that holds the lock as the system shows it
      // (a stopped copy once it has not answered for a while: it may be
      // starting), and nothing the start cannot know; the program ends once
      // the message goes (here on a request from outside, as the session
      // ends).
      ASSERT_TRUE(seconda.WaitFor(kInUso, 120000)) << seconda.log.toStdString();
      const QString tenuto = QStringLiteral(") è tenuto dal processo %1").arg(titolare);
      EXPECT_TRUE(seconda.log.contains(tenuto)) << tenuto.toStdString() << "\n" << seconda.log.toStdString();
      if (!ferma) EXPECT_LT(tempo.elapsed(), 5000) << seconda.log.toStdString();
      for (const char* falso : {"un'altra copia", "non è Quintora", "altro computer", "Quintora è già aperto"})
        EXPECT_FALSE(seconda.log.contains(QLatin1String(falso))) << falso << "\n" << seconda.log.toStdString();
      // A stopped copy is said as stopped (its window can do nothing).
      if (ferma) EXPECT_TRUE(seconda.log.contains(tenuto + QStringLiteral(" (")) &&
                             seconda.log.contains(QStringLiteral(", che è fermo: il sistema lo mostra sospeso")))
                     << seconda.log.toStdString();
      seconda.Signal(SIGTERM);
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      if (!ferma) break;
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
    case Seconda::AttendeEMostraLaPrima: {
      // Nothing can even connect to the stopped copy: the start waits,
      // opening nothing; continued, the copy brings its window forward.
      ASSERT_TRUE(seconda.WaitFor(kTenuta)) << seconda.log.toStdString();
      seconda.Read();
      ASSERT_EQ(seconda.program.state(), QProcess::Running) << seconda.log.toStdString();
      prima->Signal(SIGCONT);
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains("mostrato la sua finestra: questo avvio finisce")) << seconda.log.toStdString();
      EXPECT_TRUE(prima->WaitFor(
          QStringLiteral("App - finestra portata in primo piano, chiesto da un altro avvio (processo %1)")
              .arg(processo)))
          << prima->log.toStdString();
      break;
    }
    case Seconda::DiceFuoriVista: {
      // Held by nobody it can see, after a moment for a copy that may be
      // ending: said, naming the file, as a program of this computer (the
      // folder is on a disk of its own), and the start ends.
      ASSERT_TRUE(seconda.WaitFor(kFuoriVista + QStringLiteral(" Cartella dei dati: ") + Cartella(home)))
          << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains(QStringLiteral("App - il file di blocco della cartella dei dati (") + blocco +
                                       QStringLiteral(") è tenuto da un programma che da qui non si vede: la cartella "
                                                      "è su un disco di questo computer")))
          << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains("altro computer")) << seconda.log.toStdString();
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
      ASSERT_TRUE(seconda.WaitFor(kTenuta)) << seconda.log.toStdString();
      guitest::Pausa(500);
      QElapsedTimer fine;
      fine.start();
      seconda.Signal(SIGTERM);
      ASSERT_TRUE(seconda.Ended(5000)) << seconda.log.toStdString();
      EXPECT_LT(fine.elapsed(), 3000);
      EXPECT_TRUE(seconda.log.contains("App - richiesta di chiusura dall'esterno durante l'attesa dell'altra copia"))
          << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains(kGiaAperto)) << seconda.log.toStdString();
      EXPECT_FALSE(seconda.log.contains(kInUso)) << seconda.log.toStdString();
      prima->Signal(SIGCONT);
      break;
    }
    case Seconda::MostraLaPrimaEFinisce:
      ASSERT_TRUE(seconda.Ended()) << seconda.log.toStdString();
      EXPECT_TRUE(seconda.log.contains("mostrato la sua finestra: questo avvio finisce")) << seconda.log.toStdString();
      if (!prima) break;  // the older build's copy answered
      EXPECT_TRUE(seconda.log.contains(kTenutaDaUnaCopia)) << seconda.log.toStdString();
      // The first one's window came forward, asked by this start.
      EXPECT_TRUE(prima->WaitFor(
          QStringLiteral("App - finestra portata in primo piano, chiesto da un altro avvio (processo %1)")
              .arg(processo)))
          << prima->log.toStdString();
      EXPECT_EQ(prima->program.state(), QProcess::Running);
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
  riempimenti.clear();
  for (RealProgram* p : {prima ? &*prima : nullptr, &seconda}) {
    if (!p || p->program.state() == QProcess::NotRunning) continue;
    p->Signal(SIGCONT);
    p->Signal(SIGTERM);
    ASSERT_TRUE(p->Ended()) << p->log.toStdString();
    EXPECT_EQ(p->program.exitCode(), 0) << p->log.toStdString();
  }
  const QFileInfo resta(blocco);
  if (c.prima == Prima::BloccoCartella || c.prima == Prima::BloccoCartellaFerma ||
      c.prima == Prima::BloccoCartellaAperta) {
    EXPECT_TRUE(resta.isDir()) << "the folder is left as it was";
  } else {
    EXPECT_TRUE(resta.isFile());
    // (One another program made and held is as it made it.)
    if (primaAvviata || c.prima == Prima::BloccoRiusato || canale)
      EXPECT_EQ(resta.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                QFile::Permissions())
          << "readable by its owner alone";
    if (c.prima != Prima::BloccoDiUnAltroConUnaCopia && c.prima != Prima::VecchiaCopia &&
        c.prima != Prima::VecchiaCopiaCheRisponde) {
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
// programs holding every name of the channel still leave the copy a name as
// the builds before this one made it, where a later start, finding the
// folder held by that copy, finds it and is answered.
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
    ASSERT_TRUE(QDir().mkpath(cartella));
    std::vector<testsupport::Estraneo> estranei;
    for (int q = 0; q < (c.tutti ? CopiaUnica::kCanali : 1); ++q)
      estranei.push_back(testsupport::Estraneo::Canale(CopiaUnica::NomeCanale(cartella, q), c.risposta));
    QElapsedTimer tempo;
    tempo.start();
    CopiaUnica prima(cartella);
    EXPECT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
    EXPECT_LT(tempo.elapsed(), 3000);
    EXPECT_EQ(prima.CanaleAltrui(), QString()) << "a later start finds it all the same";
    EXPECT_TRUE(prima.Ascolta(QCoreApplication::instance(), [](const CopiaUnica::Richiesta&) { return true; }));
    tempo.restart();
    CopiaUnica seconda(cartella);
    EXPECT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
    EXPECT_EQ(Chiedi(seconda, 60000), CopiaUnica::Risposta::Mostrata);
    EXPECT_TRUE(seconda.AltraVerificata());
    EXPECT_EQ(seconda.AltroProcesso(), ::getpid()) << "the copy that holds the folder";
    EXPECT_LT(tempo.elapsed(), 5000);
  }
}

// A lock file that cannot be used, whatever the reason, is no running copy:
// the start holds the folder's own lock instead (Prima, SoloConLaCartella),
// says why, naming nothing that is not so, and leaves what stands
// there as it was (a link's target, a file it may not write); a later start
// meets that lock. A file it may only read is locked all the same. Where the
// folder is not there at all (it could not be made), no lock of it can be
// held: the program runs without one (SenzaBlocco). A fault of the data
// folder (one it may not write in, one that could not be made) is marked as
// such, to be said with the folder. Another program that holds the file
// keeps the start out (InUso), at once, named as the system shows it,
// whatever number it wrote there (here this very process's, a copy that
// runs).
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
    CopiaUnica::Esito esito;
    const char* motivo;  // %1: the other program's process, %2: its file
    bool perLaCartella;
  } casi[] = {
      {"a folder", Blocco::Cartella, CopiaUnica::Esito::Prima, "al suo posto c'è una cartella", false},
      {"a link", Blocco::Collegamento, CopiaUnica::Esito::Prima,
       "è un collegamento simbolico, che il programma non segue", false},
      {"a pipe", Blocco::Coda, CopiaUnica::Esito::Prima, "non è un file ordinario", false},
      {"a file the user cannot write", Blocco::NonScrivibile, CopiaUnica::Esito::Prima, "", false},
      {"a data folder the user cannot write", Blocco::CartellaNonScrivibile, CopiaUnica::Esito::Prima,
       "non si può creare: non c'è il permesso di scrivere nella cartella dei dati", true},
      {"a file where the data folder should be", Blocco::FileAlPostoDellaCartella, CopiaUnica::Esito::SenzaBlocco,
       "non si può creare: la cartella dei dati non c'è", true},
      {"a folder above the data folder the user cannot write", Blocco::SopraNonScrivibile,
       CopiaUnica::Esito::SenzaBlocco, "non si può creare: la cartella dei dati non c'è", true},
      {"held by another program", Blocco::DiUnAltro, CopiaUnica::Esito::InUso,
       "dal processo %1 (%2), che non si fa trovare sul canale con cui Quintora porta in primo piano la sua "
       "finestra",
       false},
      {"held by another program that wrote a running copy's number", Blocco::DiUnAltroConNumero,
       CopiaUnica::Esito::InUso,
       "dal processo %1 (%2), che non si fa trovare sul canale con cui Quintora porta in primo piano la sua "
       "finestra",
       false},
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
    auto copia = std::make_unique<CopiaUnica>(cartella);
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_EQ(copia->Prendi(), c.esito);
    EXPECT_LT(tempo.elapsed(), 1000) << "at once";
    QString motivo = QString::fromUtf8(c.motivo);
    if (altro) motivo = motivo.arg(altro->Processo()).arg(altro->Programma());
    EXPECT_EQ(copia->MotivoSenzaBlocco(), motivo);
    EXPECT_EQ(copia->PerLaCartella(), c.perLaCartella);
    EXPECT_EQ(copia->AltroProcesso(), altro ? altro->Processo() : 0);
    // The folder's own lock alone, where the file could not be used and the
    // folder is there.
    EXPECT_EQ(copia->SoloConLaCartella(), c.esito == CopiaUnica::Esito::Prima && !motivo.isEmpty());
    if (altro) {
      EXPECT_EQ(copia->FileTenuto(), file);
      EXPECT_FALSE(copia->FuoriVista());
    }
    // A later start is kept out while it holds the folder (and while the
    // other program does).
    {
      CopiaUnica seconda(cartella);
      EXPECT_EQ(seconda.Prendi(), c.esito == CopiaUnica::Esito::InUso ? CopiaUnica::Esito::InUso
                                                                       : CopiaUnica::Esito::AltraCopia);
    }
    copia.reset();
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
        EXPECT_EQ(dopo.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner), QFile::ReadOwner);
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
  }
}

// A lock left to a process that its taker started (the system's list of
// locks names the taker, which has ended) is known by the process that holds
// it: said at once, and the start ends.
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
  ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::InUso);
  EXPECT_LT(tempo.elapsed(), 1000) << "at once";
  EXPECT_TRUE(copia.MotivoSenzaBlocco().startsWith("dal processo ")) << copia.MotivoSenzaBlocco().toStdString();
  EXPECT_NE(copia.AltroProcesso(), orfano.Processo()) << "not the process that has ended";
  EXPECT_GT(copia.AltroProcesso(), 0);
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
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::InUso);
    EXPECT_EQ(copia.AltroProcesso(), altro.Processo());
    EXPECT_TRUE(copia.MotivoSenzaBlocco().startsWith(
        QStringLiteral("dal processo %1 (%2)").arg(altro.Processo()).arg(altro.Programma())))
        << copia.MotivoSenzaBlocco().toStdString();
  }
  CopiaUnica prima(cartella);
  ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
  CopiaUnica seconda(cartella);
  EXPECT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
  EXPECT_EQ(seconda.AltroProcesso(), ::getpid());
}

// Every path to one folder is one folder: reached through a link, or a bind
// mount at another path, it meets the same lock (whoever holds it, through
// whatever mount it opened the file) and the same channel, where the copy
// that holds it answers. (The bind mount only where this process may make
// one: root, as CI runs.)
TEST(OneCopyLock, EveryPathToOneFolderIsOneFolder) {
  QTemporaryDir dir, montato;
  const QString cartella = dir.path() + "/IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  ASSERT_TRUE(QFile::link(dir.path(), dir.path() + "-collegamento"));
  const auto togli = qScopeGuard([&] { QFile::remove(dir.path() + "-collegamento"); });
  QStringList altre{dir.path() + "-collegamento/IniFiles/"};
  const bool montaggio = ::mount(QFile::encodeName(dir.path()).constData(),
                                 QFile::encodeName(montato.path()).constData(), nullptr, MS_BIND, nullptr) == 0;
  const auto smonta = qScopeGuard([&] {
    if (montaggio) ::umount2(QFile::encodeName(montato.path()).constData(), MNT_DETACH);
  });
  if (montaggio) altre << montato.path() + "/IniFiles/";
  else std::cout << "(the bind mount not tried: only root can make one)\n";
  for (const QString& altra : altre) {
    SCOPED_TRACE(altra.toStdString());
    EXPECT_EQ(CopiaUnica::NomeCanale(altra), CopiaUnica::NomeCanale(cartella));
    {
      // Another program holds the lock through one path: seen through the
      // other as what it is, never as one out of sight.
      testsupport::Estraneo estraneo = testsupport::Estraneo::Blocco(cartella + CopiaUnica::kNomeBlocco);
      CopiaUnica copia(altra);
      ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::InUso);
      EXPECT_EQ(copia.AltroProcesso(), estraneo.Processo());
      EXPECT_FALSE(copia.FuoriVista());
    }
    CopiaUnica prima(cartella);
    ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
    ASSERT_TRUE(prima.Ascolta(QCoreApplication::instance(), [](const CopiaUnica::Richiesta&) { return true; }));
    CopiaUnica seconda(altra);
    ASSERT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
    EXPECT_TRUE(seconda.AltraVerificata());
    EXPECT_EQ(Chiedi(seconda), CopiaUnica::Risposta::Mostrata);
  }
}

// A start of the build before this one looks for the copy on the names it
// made from the folder's path: the copy listens there too, says who it is as
// that build checks it, and brings its window forward for it.
TEST(OneCopyAnswers, AStartOfTheBuildBeforeFindsTheCopyOnItsName) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  CopiaUnica prima(cartella);
  ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
  int obbedite = 0;
  ASSERT_TRUE(prima.Ascolta(QCoreApplication::instance(), [&](const CopiaUnica::Richiesta&) {
    ++obbedite;
    return true;
  }));
  const QByteArray storico = CopiaUnica::NomeCanaleStorico(cartella);
  ASSERT_NE(storico, CopiaUnica::NomeCanale(cartella));
  testsupport::Estraneo vecchio = testsupport::Estraneo::Connessioni(storico, 1, "mostra\t\t\n");
  QByteArray letto;
  EXPECT_TRUE(guitest::WaitUntil(
      [&] {
        letto = vecchio.Letto();
        return !letto.contains("<attesa>");
      },
      20000));
  EXPECT_EQ(letto, QByteArray("mostrata\n"));
  EXPECT_EQ(obbedite, 1);
}

// The lock file can be opened by its owner only: made so, and one an earlier
// build made for everyone to read is made so by the copy that holds it.
// Another user's process that holds it (it could open it before) keeps the
// start out all the same, named with its user. (Another user only where this
// process may start one: root, as CI runs.)
TEST(OneCopyLock, TheLockFileIsItsOwnersAloneAndAnotherUsersHoldKeepsTheStartOut) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
  const QFile::Permissions soloSuo = QFile::ReadOwner | QFile::WriteOwner;
  auto modo = [&file] {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
  };
  {
    CopiaUnica copia(cartella);
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::Prima);
    EXPECT_EQ(modo(), 0600u);
  }
  ASSERT_TRUE(QFile::setPermissions(file, soloSuo | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_EQ(modo(), 0644u);
  {
    CopiaUnica copia(cartella);
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::Prima);
    EXPECT_EQ(modo(), 0600u);
  }
  if (!testsupport::Estraneo::AltroUtentePossibile()) {
    std::cout << "(another user's lock not tried: only root can start a program as another user)\n";
    return;
  }
  // Another user who could reach and open the file (an earlier build's, for
  // everyone to write).
  for (const QString& d : {dir.path(), cartella})
    ASSERT_TRUE(QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ExeGroup | QFile::ExeOther));
  ASSERT_TRUE(QFile::setPermissions(file, soloSuo | QFile::ReadOther | QFile::WriteOther));
  testsupport::Estraneo altro = testsupport::Estraneo::Blocco(file, 0, true);
  CopiaUnica copia(cartella);
  ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::InUso);
  EXPECT_EQ(copia.AltroProcesso(), altro.Processo());
  EXPECT_TRUE(
      copia.MotivoSenzaBlocco().startsWith(QStringLiteral("dal processo %1 dell'utente ").arg(altro.Processo())))
      << copia.MotivoSenzaBlocco().toStdString();
}

// The copy's thread that answers on the channel does not spin while the
// process has no descriptor left for a new connection: the connection waits
// (its processor time over a second stays small), and is answered once
// descriptors are there again.
TEST(OneCopyAnswers, TheAnsweringThreadDoesNotSpinWithoutDescriptors) {
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  CopiaUnica prima(cartella);
  ASSERT_EQ(prima.Prendi(), CopiaUnica::Esito::Prima);
  ASSERT_TRUE(prima.Ascolta(QCoreApplication::instance(), [](const CopiaUnica::Richiesta&) { return true; }));
  // A connection that waits in the queue, from a process of its own.
  const QByteArray nome = CopiaUnica::NomeCanale(cartella);
  rlimit prima_limite{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &prima_limite), 0);
  // No descriptor left: the limit at the highest one open now.
  int aperti = 0;
  for (const QString& f : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
    aperti = std::max(aperti, f.toInt());
  const pid_t figlio = ::fork();
  ASSERT_GE(figlio, 0);
  if (figlio == 0) {
    ::usleep(300000);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, nome.constData(), static_cast<size_t>(nome.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&a),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nome.size()));
    ::pause();
    ::_exit(0);
  }
  const auto fine = qScopeGuard([&] {
    ::kill(figlio, SIGKILL);
    ::waitpid(figlio, nullptr, 0);
  });
  rlimit stretto = prima_limite;
  stretto.rlim_cur = static_cast<rlim_t>(aperti + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &stretto), 0);
  // (The free numbers below it taken too.)
  std::vector<int> riempiti;
  for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) riempiti.push_back(fd);
  rusage da{}, a{};
  ::getrusage(RUSAGE_SELF, &da);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  ::getrusage(RUSAGE_SELF, &a);
  for (int fd : riempiti) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &prima_limite), 0);
  auto ms = [](const timeval& t) { return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
  const qint64 usato = ms(a.ru_utime) + ms(a.ru_stime) - ms(da.ru_utime) - ms(da.ru_stime);
  EXPECT_LT(usato, 300) << "processor time over 1.3 s without descriptors, ms";
  // Descriptors again: the copy still answers a later start.
  CopiaUnica seconda(cartella);
  ASSERT_EQ(seconda.Prendi(), CopiaUnica::Esito::AltraCopia);
  EXPECT_EQ(Chiedi(seconda), CopiaUnica::Risposta::Mostrata);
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

// Each lock a start meets names its own holder: the folder's own lock, the
// lock file, the lock the build before kept of the folder in the state
// folder, and two of them held by two programs at once (the first the start
// meets is named, with the one that holds it: closed, the other is named).
// A stopped holder is said as stopped, with what to do with it. Once the
// folder is free, the copy takes away the locks the build before left
// behind that nobody holds (another folder's held one stays).
TEST(OneCopyLock, EachLockNamesItsOwnHolder) {
  QTemporaryDir dir, stato;
  const QByteArray statoPrima = qgetenv("XDG_STATE_HOME"), runtimePrima = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_STATE_HOME", QFile::encodeName(stato.path()));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(stato.path() + "/nessuno"));
  const auto ripristina = qScopeGuard([&] {
    for (const auto& [n, v] : {std::pair{"XDG_STATE_HOME", statoPrima}, std::pair{"XDG_RUNTIME_DIR", runtimePrima}})
      v.isNull() ? qunsetenv(n) : qputenv(n, v);
  });
  const QString cartella = dir.path() + "/IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  ASSERT_TRUE(QDir().mkpath(stato.path() + "/it.quintora.Quintora"));
  const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
  const QStringList vecchie = CopiaUnica::FileVecchiaRiserva(cartella);
  ASSERT_FALSE(vecchie.isEmpty());
  const QString vecchia = vecchie.last();
  ASSERT_TRUE(vecchia.startsWith(stato.path() + "/it.quintora.Quintora/cartella-")) << vecchia.toStdString();
  enum class Chi { Cartella, File, Vecchia };
  auto percorso = [&](Chi c) { return c == Chi::Cartella ? cartella : c == Chi::File ? file : vecchia; };
  auto tieni = [&](Chi c) {
    return c == Chi::Cartella ? testsupport::Estraneo::BloccoCartella(cartella)
                              : testsupport::Estraneo::Blocco(percorso(c));
  };
  const struct {
    const char* nome;
    std::vector<Chi> tenuti;
    bool fermo;
  } casi[] = {
      {"the folder's own lock", {Chi::Cartella}, false},
      {"the lock file", {Chi::File}, false},
      {"the build before's lock in the state folder", {Chi::Vecchia}, false},
      {"the folder and the file, by two programs", {Chi::Cartella, Chi::File}, false},
      {"the file and the build before's lock, by two programs", {Chi::Vecchia, Chi::File}, false},
      {"the folder, by a stopped program", {Chi::Cartella}, true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    std::vector<std::optional<testsupport::Estraneo>> titolari;
    for (Chi t : c.tenuti) titolari.emplace_back(tieni(t));
    if (c.fermo) ::kill(static_cast<pid_t>(titolari.front()->Processo()), SIGSTOP);
    for (size_t i = 0; i < c.tenuti.size(); ++i) {
      SCOPED_TRACE(i);
      const qint64 titolare = titolari[i]->Processo();
      CopiaUnica copia(cartella);
      ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::InUso);
      EXPECT_EQ(QDir::cleanPath(copia.FileTenuto()), QDir::cleanPath(percorso(c.tenuti[i])));
      EXPECT_EQ(copia.CartellaTenuta(), c.tenuti[i] == Chi::Cartella);
      EXPECT_EQ(copia.AltroProcesso(), titolare);
      EXPECT_TRUE(copia.MotivoSenzaBlocco().startsWith(
          QStringLiteral("dal processo %1 (%2)").arg(titolare).arg(titolari[i]->Programma())))
          << copia.MotivoSenzaBlocco().toStdString();
      EXPECT_EQ(copia.AltroFermo(), c.fermo);
      if (c.fermo) {
        EXPECT_TRUE(copia.MotivoSenzaBlocco().endsWith(", che è fermo: il sistema lo mostra sospeso, e finché è "
                                                       "sospeso non risponde"))
            << copia.MotivoSenzaBlocco().toStdString();
        EXPECT_EQ(copia.Rimedio(), QStringLiteral("Fai continuare quel processo (con fg nel terminale in cui è stato "
                                                  "sospeso, o con kill -CONT %1), oppure chiudilo (kill %1). Poi avvia "
                                                  "di nuovo Quintora.")
                                       .arg(titolare));
        ::kill(static_cast<pid_t>(titolare), SIGCONT);
      } else {
        EXPECT_FALSE(copia.Rimedio().contains("kill")) << copia.Rimedio().toStdString();
      }
      // Closed: the next holder is met.
      titolari[i].reset();
    }
  }
  // A copy of the build before started in another environment (its lock of
  // the folder in another state folder), on the channel answering nothing
  // this build understands: the folder is its, named with that lock.
  {
    QTemporaryDir altroStato;
    const QString suo = altroStato.path() + "/it.quintora.Quintora/" + QFileInfo(vecchia).fileName();
    ASSERT_TRUE(QDir().mkpath(altroStato.path() + "/it.quintora.Quintora"));
    testsupport::Estraneo vecchiaCopia =
        testsupport::Estraneo::VecchiaCopia(suo, CopiaUnica::NomeCanale(cartella), false);
    CopiaUnica copia(cartella);
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::AltraCopia);
    EXPECT_EQ(copia.AltroProcesso(), vecchiaCopia.Processo());
    EXPECT_EQ(copia.ChiediDiMostrarsi(5000), CopiaUnica::Risposta::NonCapisce);
    EXPECT_EQ(copia.FileTenuto(), suo);
  }
  // Free: the copy takes away the build before's locks nobody holds, its
  // own folder's and another's, and leaves the one another copy holds.
  const QString altra = stato.path() + "/it.quintora.Quintora/cartella-1.2-3.lock";
  const QString tenuta = stato.path() + "/it.quintora.Quintora/cartella-4.5-6.lock";
  for (const QString& f : {vecchia, altra}) {
    QFile v(f);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
  }
  testsupport::Estraneo altraCopia = testsupport::Estraneo::Blocco(tenuta);
  {
    CopiaUnica copia(cartella);
    ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::Prima);
  }
  EXPECT_FALSE(QFile::exists(vecchia));
  EXPECT_FALSE(QFile::exists(altra));
  EXPECT_TRUE(QFile::exists(tenuta));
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

// What a start says when whatever holds its folder's lock cannot be asked:
// a process it sees, named as the system shows it (that did not understand
// the request, that cannot be found on the channel), or a program it cannot
// see, on a disk of this computer or on a network disk; each with the file,
// the folder and what to do, never claiming what the start cannot know. In
// Italian, in the program's own box, within the screen; once closed, the
// start ends.
TEST(OneCopyAnswers, AFolderInUseIsSaidNamingWhatHoldsItAsTheSystemShowsIt) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  const QString cartella = "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/";
  const QString file = cartella + "Quintora.lock";
  const struct {
    const char* nome;
    QString chi, rimedio;
    bool fuoriVista;
    QString testo, immagine;
    bool laCartella = false;  // the lock found held is the folder's own
  } casi[] = {
      {"a stopped process holding the folder",
       "dal processo 4242 (/usr/bin/quintora), che è fermo: il sistema lo mostra sospeso, e finché è sospeso non "
       "risponde",
       "Fai continuare quel processo (con fg nel terminale in cui è stato sospeso, o con kill -CONT 4242), oppure "
       "chiudilo (kill 4242). Poi avvia di nuovo Quintora.",
       false, "La cartella dei dati è già in uso.", "folder_in_use_by_a_stopped_process.png", true},
      {"a process that did not understand",
       "dal processo 4242 (/opt/quintora-2.47/bin/quintora), che sul canale di Quintora non ha capito la richiesta di "
       "mostrare la sua finestra",
       "Se quel programma è Quintora, passa alla sua finestra o chiudila; altrimenti chiudi quel programma. Poi avvia "
       "di nuovo Quintora.",
       false, "La cartella dei dati è già in uso.", "folder_in_use_by_a_process.png"},
      {"a process out of sight on a disk of this computer",
       "da un programma che da qui non si vede: la cartella è su un disco di questo computer, quindi è un programma "
       "di questo computer, avviato in un ambiente separato da questo (un contenitore, o un altro spazio dei "
       "processi)",
       "Chiudi quel programma nell'ambiente in cui è aperto (Quintora, forse) e avvia di nuovo Quintora.", true,
       "La cartella dei dati è usata da un programma che da qui non si vede.", "folder_in_use_out_of_sight.png"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    bool letto = false;
    App::InUso(cartella, c.laCartella ? cartella : file, c.chi, c.rimedio, c.fuoriVista, [&] { letto = true; });
    ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
    QMessageBox* box = guitest::Messaggio();
    EXPECT_EQ(box->windowTitle(), "Quintora");
    EXPECT_EQ(box->text(), c.testo);
    const QString tenuto =
        c.laCartella ? "Quintora tiene un blocco della cartella dei dati\n" + cartella +
                           "\nper evitare che due programmi lavorino sugli stessi file, e quel blocco è tenuto "
                     : "Quintora tiene il file\n" + file +
                           "\nper evitare che due programmi lavorino sugli stessi file, e quel file è tenuto ";
    EXPECT_EQ(box->informativeText(),
              tenuto + c.chi +
                  ".\nQuesto avvio finisce, per non aprire i file della cartella\n" + cartella +
                  "\nmentre un altro programma li usa.\n\n" + c.rimedio);
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
    guitest::SaveArtifact(box, "main", c.immagine);
    EXPECT_FALSE(letto);
    guitest::Premi(Qt::Key_Return);
    EXPECT_TRUE(guitest::WaitUntil([&] { return letto; }, 10000)) << "the start ends once it is read";
  }
}

// What a copy says of another program that holds the name of the folder's
// socket, when it could listen on no name at all: it opens, says who has the
// name and what that means. In the program's own box, within the screen.
TEST(OneCopyAnswers, AStrangerOnTheSocketIsSaidNamingIt) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  const QString cartella = "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/";
  const QString chi = "dal processo 4343 (/usr/bin/python3.11)";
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
                "canale è occupato dal processo 4343 (/usr/bin/python3.11).\n\n"
                "Il programma si è aperto lo stesso, e tiene i suoi file: finché quel programma occupa il canale, un "
                "nuovo avvio di Quintora su questa cartella dirà che la cartella è già in uso, senza poter portare "
                "in primo piano questa finestra.\n\nChiudi quel programma: al prossimo avvio Quintora userà di nuovo "
                "il canale.");
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "socket_name_held_by_another_program.png");
  guitest::Premi(Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() == nullptr; }, 10000));
}

// The message of a start whose lock file could not be used: what is in the
// way, naming the file, that the program has opened holding the folder's own
// lock, and what to do; within the screen.
TEST(OneCopyAnswers, TheStartWithoutTheLockSaysWhatIsInTheWayNamingTheFile) {
  App::InstallGuiDialogs();
  const auto ripristina = qScopeGuard([] { mFunz::SetDialogHandler({}); });
  QTemporaryDir dir;
  const QString cartella = dir.path() + "/IniFiles/";
  const QString file = cartella + QLatin1String(CopiaUnica::kNomeBlocco);
  ASSERT_TRUE(QDir().mkpath(file));
  CopiaUnica copia(cartella);
  ASSERT_EQ(copia.Prendi(), CopiaUnica::Esito::Prima);
  ASSERT_TRUE(copia.SoloConLaCartella());
  const avvio::Messaggio m =
      App::SenzaBlocco(copia.FileBlocco(), copia.MotivoSenzaBlocco(), copia.Rimedio(), true, copia.PerLaCartella(),
                       copia.CanaleAltrui(), copia.SoloConLaCartella());
  mFunz::DiDaSolo(m.titolo, m.testo, m.spiegazione);
  ASSERT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() != nullptr; }, 10000));
  QMessageBox* box = guitest::Messaggio();
  EXPECT_EQ(box->windowTitle(), "Quintora");
  EXPECT_EQ(box->text(), "Il file di blocco della cartella dei dati non si può usare.");
  EXPECT_EQ(box->informativeText(),
            "Quintora tiene il file\n" + file +
                "\nper evitare che due copie del programma lavorino sugli stessi file, ma questa volta non ha potuto: "
                "al suo posto c'è una cartella.\n\nIl programma si è aperto tenendo al suo posto un blocco della "
                "cartella dei dati stessa, e un nuovo avvio su questo computer porterà in primo piano questa "
                "finestra.\n\nTogli o rinomina quella cartella: al prossimo avvio il programma crea il file da sé.");
  EXPECT_FALSE(box->informativeText().contains("già aperto"));
  EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
  guitest::SaveArtifact(box, "main", "lock_file_cannot_be_used.png");
  guitest::Premi(Qt::Key_Return);
  EXPECT_TRUE(guitest::WaitUntil([] { return guitest::Messaggio() == nullptr; }, 10000));
}

}  // namespace
