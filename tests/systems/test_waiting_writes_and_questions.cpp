// A write that waits for the user database is said until it is written,
// whatever it waits for, and is never lost without a word; every question
// goes through the queue of questions, opened without a nested event loop.
// On the real window, with the program's own message boxes answered with
// keys, each case in a process of its own:
//  - The algorithm's new name typed, another program's write hold taken,
//    "Salva algoritmo" (it waits), "Elimina algoritmo" (refused: the refusal
//    is left open), the hold let go: the page says that the name waits for
//    the message to be closed, nothing is written until it is, and then the
//    name is. A request from outside to end while the refusal is open writes
//    it before the program ends; one while the hold lasts, or while a save
//    of the program's own writes the file, leaves it unwritten, and the next
//    start says so, naming it (by the name typed) with its true reason, once.
//  - A name asked once the file is free, typed and not confirmed when a
//    request from outside ends the program: the next start names the write
//    with the name typed.
//  - The algorithm's name, a rule's range, a rule's delete and a new rule
//    given while the file's check runs wait in the queue of commands, named
//    from the press on (the page says each). A request from outside to end
//    during the check leaves them all unwritten, and the next start names
//    each; one while they wait behind a delete confirmation left open, the
//    file free, writes each as the fields were at the press.
//  - A delete clicked while the file's check runs waits in the queue of
//    commands: its confirmation then opens without a nested event loop, and
//    the answer is obeyed once ("No" keeps the algorithm, "Sì" deletes it
//    and says so once); so does the saved-systems page's confirmation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <future>
#include <thread>
#include <memory>
#include <ostream>

#include <unistd.h>

#include "AltroProgramma.h"
#include "AppMain.h"
#include "BuilderSupport.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DialogAnswer.h"
#include "DiscoPiccolo.h"
#include "DbSQLite.h"
#include "FileUtente.h"
#include "ElencoNonSalvati.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "mFunz.h"
#include "Log.h"
#include "MessaggiAperti.h"
#include "SavedSystemSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "data/user/userDB_Internal.h"
#include "systems/contSistemiSalvati.h"
#include "ui/controls/wNomeBase.h"
#include "ui/main/wMain.h"

namespace {

using guitest::Messaggi;
using guitest::Messaggio;
using guitest::Pausa;
using guitest::Premi;

// The application-data folder a case's child starts the program on, and the
// next start's child after it.
const char* const kCartella = "QUINTORA_TEST_CARTELLA_DATI";
// What the next start's child is to find said, one a line: what was not
// written, a tab, why.
const char* const kNonSalvati = "QUINTORA_TEST_NON_SALVATI";

QString Testo(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return QStringLiteral("(non aperto)");
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).StringValue() : QString();
}

bool Esegui(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return false;
  db.SQLExecute(sql);
  return !db.Error;
}

ListGrid* Algoritmi(wMain* w) { return guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi"); }

// Runs the child case `filtro` in a process of its own, the program started
// on a new application-data folder within `dir`; returns that folder.
QString InUnProcessoSuo(const QTemporaryDir& dir, const QString& filtro) {
  const QString appData = dir.filePath("data/");
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(filtro, &output, {{kCartella, appData}})) << output.toStdString();
  return appData;
}

// A case's name in the test's name.
template <class Caso>
std::string NomeDelCaso(const ::testing::TestParamInfo<Caso>& i) {
  return i.param.nome;
}

// The program started on `appData` with the algorithm 7 `nome` and its two
// rules (positions 1 and 2, ranges ending at 10 and 20), in a user database
// whose check runs once the window has painted, off its thread (larger than
// what the start checks before it); the algorithms page shown with them.
// `cartella`: the data folder.
void AvviaConDueRegole(const QString& appData, const QString& nome, QString* cartella) {
  *cartella = damagedfolders::FirstStart(appData);
  const QString file = *cartella + "UserData.s3db";
  ASSERT_TRUE(Esegui(file, QStringLiteral("insert into AL01_ALGORITMI (AL01_ID, AL01_DATA, AL01_NOME, AL01_DESCR) "
                                          "values (7, '2024-03-05', '%1', ''); insert into AL02_REGOLE (AL02_ID_AL01, "
                                          "AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL) values (7, 1, 0, 0, 1, "
                                          "10), (7, 2, 0, 0, 1, 20);")
                               .arg(nome)));
  ASSERT_TRUE(Esegui(file, "create table Riempitivo (x blob); insert into Riempitivo values (zeroblob(9000000));"));
  guitest::StartProgramOn(appData);
  wMain* w = wMain::Instance();
  ASSERT_TRUE(guitest::WaitUntil([] { return !userDB::InControllo() && !mFunz::DialogoAperto(); }, 60000));
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  auto* regole = guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdRegole");
  ASSERT_TRUE(guitest::WaitUntil([&] { return Algoritmi(w)->ListCount() == 1 && regole->ListCount() == 2; }, 10000));
}

// A child case's program, on the application-data folder its parent gave
// (AvviaConDueRegole, the algorithm "Ritardatari"), ended from outside as
// the program is.
void AvviaIlFiglio(QString* cartella) {
  ASSERT_NO_FATAL_FAILURE(AvviaConDueRegole(qEnvironmentVariable(kCartella), "Ritardatari", cartella));
  App::AscoltaFineDallEsterno(qApp);
}

// The user database checked again, its check held back by the test: what
// is given meanwhile waits for its verdict.
void ControlloTrattenuto(wMain* w, const QString& cartella) {
  userDB::uDB()->Close();
  avvio::FileUtente::TrattieniAperture(true);
  w->OpenUserDatabase(cartella);
  ASSERT_TRUE(userDB::InControllo());
}

// The writes not made that the program listed in the data folder are said
// at the next start, in a process of its own, naming each as `nonSalvati`
// does (what, why), once.
// (`ambiente`: more of the start's environment.)
void DettiAlProssimoAvvio(const QString& appData, const QList<std::pair<QString, QString>>& nonSalvati,
                          QMap<QString, QString> ambiente = {}) {
  const QString elenco = avvio::FileUtente::FileNonSalvati(appData + "IniFiles/");
  QStringList righe;
  for (const auto& [cosa, motivo] : nonSalvati) righe << cosa + u'\t' + motivo;
  ambiente.insert(kCartella, appData);
  ambiente.insert(kNonSalvati, righe.join(u'\n'));
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("ProssimoAvvio.DISABLED_DiceINonSalvati", &output, ambiente))
      << output.toStdString();
  EXPECT_FALSE(QFile::exists(elenco)) << "said once";
}

// A save of the program's own on a worker, as a system's save is: its
// thread writes the user database in a transaction of its connection until
// the object goes.
class SalvataggioProprio {
 public:
  explicit SalvataggioProprio(const QString& file) {
    std::promise<void> iniziato;
    auto inizio = iniziato.get_future();
    thread_ = std::thread([this, file, iniziato = std::move(iniziato)]() mutable {
      userDB::interno::ScritturaPropria scrittura;
      DbSQLite db(file);
      const bool aperto = db.Connect();
      if (aperto) db.SQLExecute("begin immediate; update AL01_ALGORITMI set AL01_DESCR = AL01_DESCR;");
      iniziato.set_value();
      fine_.get_future().wait();
      if (aperto) db.SQLExecute("rollback;");
    });
    inizio.wait();
  }
  ~SalvataggioProprio() {
    fine_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> fine_;
  std::thread thread_;
};

// Every message box that comes, each once, with the event loop's nesting
// level it was first seen from (0: the test's own loop, no nested one).
class Spia {
 public:
  Spia() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QMessageBox* box : Messaggi()) {
        if (visti_.contains(box)) continue;
        visti_ << box;
        testi << box->text();
        livelli << QThread::currentThread()->loopLevel();
      }
    });
    timer_.start(5);
  }
  QStringList testi;
  QList<int> livelli;

 private:
  QTimer timer_;
  QSet<QMessageBox*> visti_;
};

// ---- a save behind a refusal left open ------------------------------------------------

struct FineDelCaso {
  const char* nome;
  // The other program lets the file go while the refusal is open.
  bool rilascia;
  // Then: the player closes the refusal (false: a request from outside ends
  // the program while it is open).
  bool chiudeIlGiocatore;
  // The new name is in the file at the end.
  bool scritto;
  // Not written: why, as the list says it.
  const char* motivo = "";
  // A save of the program's own writes the file on a worker at the end.
  bool salvataggioProprio = false;
};

const FineDelCaso kFini[] = {
    {"ChiusoDalGiocatore", true, true, true},
    {"FineDallEsternoColFileLibero", true, false, true},
    {"FineDallEsternoColFileTenuto", false, false, false, "il file era usato da un altro programma"},
    {"FineDallEsternoDuranteUnSalvataggioProprio", true, false, false,
     "il file era occupato da un salvataggio o da un'eliminazione in corso", true},
};

void PrintTo(const FineDelCaso& c, std::ostream* os) { *os << c.nome; }

class SalvataggioDietroUnMessaggio : public ::testing::TestWithParam<FineDelCaso> {};
class SalvataggioDietroUnMessaggioChild : public ::testing::TestWithParam<FineDelCaso> {};

TEST_P(SalvataggioDietroUnMessaggio, IsSaidWrittenOrSaidAtTheNextStart) {
  const FineDelCaso& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = InUnProcessoSuo(
      dir, QStringLiteral("Fini/SalvataggioDietroUnMessaggioChild.DISABLED_Run/") + QString::fromLatin1(c.nome));
  if (c.scritto) return;
  // What was not written is said at the next start, naming it by the name
  // typed, with its true reason, once.
  DettiAlProssimoAvvio(appData, {{"il nome \"Nome nuovo\" e la descrizione dell'algoritmo \"Ritardatari\"",
                                  QString::fromUtf8(c.motivo)}});
}

TEST_P(SalvataggioDietroUnMessaggioChild, DISABLED_Run) {
  const FineDelCaso& c = GetParam();
  const QString appData = qEnvironmentVariable(kCartella);
  if (appData.isEmpty()) GTEST_SKIP() << "started by SalvataggioDietroUnMessaggio";
  Log::Capture log;
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  ASSERT_TRUE(Esegui(file,
                     "insert into AL01_ALGORITMI (AL01_DATA, AL01_NOME, AL01_DESCR) values ('2024-03-05', "
                     "'Ritardatari', 'I più ritardatari')"));
  guitest::StartProgramOn(appData);
  App::AscoltaFineDallEsterno(qApp);
  QPointer<wMain> w = wMain::Instance();
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return Algoritmi(w)->ListCount() == 1; }, 10000));
  contAlgoritmi* pagina = w->cntAlgoritmi();

  // The new name typed, the file held by another program's write.
  auto* nome = guitest::Controllo<QLineEdit>(pagina, "txtNome");
  nome->setFocus();
  nome->selectAll();
  QTest::keyClicks(nome, QStringLiteral("Nome nuovo"));
  auto altro = std::make_unique<testsupport::AltroProgramma>(file, QStringLiteral("begin immediate"));
  guitest::Controllo<CustButton>(pagina, "cmdSalvaAgoritmo")->Push();
  const QString inAttesa =
      QStringLiteral("In attesa: il nome \"Nome nuovo\" e la descrizione dell'algoritmo \"Ritardatari\".");
  ASSERT_TRUE(guitest::WaitUntil([&w, &inAttesa] { return Algoritmi(w)->Avviso().contains(inAttesa); }, 10000))
      << Algoritmi(w)->Avviso().toStdString();
  // The delete is refused for the hold, in a message that stays.
  guitest::Controllo<CustButton>(pagina, "cmdEliminaAlgoritmo")->Push();
  ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 10000));
  EXPECT_EQ(Messaggio()->text(), "Eliminazione non riuscita");

  if (c.rilascia) {
    altro.reset();
    // The file is free; the name waits for the refusal, and the page says so.
    const QString dietro = QStringLiteral("Ciò che è in attesa viene salvato appena chiudi questo messaggio. ") + inAttesa;
    ASSERT_TRUE(guitest::WaitUntil([&w, &dietro] { return Algoritmi(w)->Avviso() == dietro; }, 30000))
        << Algoritmi(w)->Avviso().toStdString();
    Pausa(2000);
    EXPECT_EQ(Algoritmi(w)->Avviso(), dietro) << "the notice stays while the save waits";
    EXPECT_EQ(Testo(file, "select AL01_NOME from AL01_ALGORITMI"), "Ritardatari") << "written over the message";
    ASSERT_NE(Messaggio(), nullptr);
    EXPECT_EQ(nome->text(), "Nome nuovo");
    guitest::SaveArtifact(w, "systems", "save_waits_for_a_refusal.png");
    guitest::SaveArtifact(Messaggio(), "systems", "save_waits_for_a_refusal_message.png");
  } else {
    guitest::SaveArtifact(w, "systems", "save_waits_for_a_hold_at_the_end.png");
  }

  if (c.chiudeIlGiocatore) {
    Premi(Qt::Key_Return);
    ASSERT_TRUE(guitest::WaitUntil(
        [&file] { return Testo(file, "select AL01_NOME from AL01_ALGORITMI") == "Nome nuovo"; }, 30000));
    ASSERT_TRUE(guitest::WaitUntil([&w] { return Algoritmi(w)->Avviso().isEmpty(); }, 10000))
        << Algoritmi(w)->Avviso().toStdString();
    EXPECT_TRUE(Messaggi().isEmpty());
    guitest::SaveArtifact(w, "systems", "save_done_once_the_refusal_closed.png");
    return;
  }
  // A save of the program's own writes the file on a worker meanwhile (in
  // its transaction), as a system's save does.
  std::unique_ptr<SalvataggioProprio> salvataggio;
  if (c.salvataggioProprio) salvataggio = std::make_unique<SalvataggioProprio>(file);
  // Asked from outside to end (a logout, a shutdown) with the refusal open.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  salvataggio.reset();
  altro.reset();
  const QString cosa = QStringLiteral("il nome \"Nome nuovo\" e la descrizione dell'algoritmo \"Ritardatari\"");
  const QString elenco = avvio::FileUtente::FileNonSalvati(QFileInfo(file).absolutePath() + "/");
  if (c.scritto) {
    EXPECT_EQ(Testo(file, "select AL01_NOME from AL01_ALGORITMI"), "Nome nuovo");
    EXPECT_TRUE(log.Contains("FileUtente - scritto alla chiusura chiesta dall'esterno: " + cosa))
        << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(elenco));
  } else {
    const QString motivo = QString::fromUtf8(c.motivo);
    EXPECT_EQ(Testo(file, "select AL01_NOME from AL01_ALGORITMI"), "Ritardatari");
    EXPECT_TRUE(log.Contains("FileUtente - non scritto " + cosa + ": il programma si chiude, chiesto dall'esterno (" +
                             motivo + ")"))
        << log.Lines().join('\n').toStdString();
    QFile f(elenco);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(cosa + "\t" + motivo + "\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Fini, SalvataggioDietroUnMessaggio, ::testing::ValuesIn(kFini), NomeDelCaso<FineDelCaso>);
INSTANTIATE_TEST_SUITE_P(Fini, SalvataggioDietroUnMessaggioChild, ::testing::ValuesIn(kFini), NomeDelCaso<FineDelCaso>);

TEST(ProssimoAvvio, DISABLED_DiceINonSalvati) {
  const QString appData = qEnvironmentVariable(kCartella);
  if (appData.isEmpty()) GTEST_SKIP() << "started by DettiAlProssimoAvvio";
  const QStringList attesi = qEnvironmentVariable(kNonSalvati).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(attesi.isEmpty());
  guitest::StartAnswered avvio(appData, "systems", "writes_not_made_said_at_the_start");
  ASSERT_TRUE(avvio.WaitFor(1));
  Pausa(500);
  ASSERT_EQ(avvio.shown.size(), 1);
  const guitest::ShownDialog& detto = avvio.shown[0];
  EXPECT_TRUE(detto.overTheWindow);
  EXPECT_EQ(detto.message, attesi.size() == 1 ? QStringLiteral("Un salvataggio non è stato fatto.")
                                              : QStringLiteral("Alcuni salvataggi non sono stati fatti."));
  EXPECT_TRUE(detto.explanation.startsWith("Il programma è stato chiuso dall'esterno")) << detto.explanation.toStdString();
  // One line for each, in the order they were given, with the moment and why.
  const QStringList righe = detto.explanation.split(u'\n').filter(QRegularExpression("^- "));
  ASSERT_EQ(righe.size(), attesi.size()) << detto.explanation.toStdString();
  for (int i = 0; i < attesi.size(); ++i) {
    const QStringList campi = attesi[i].split(u'\t');
    EXPECT_TRUE(righe[i].startsWith("- " + campi.value(0) + " (chiusura del ")) << righe[i].toStdString();
    EXPECT_TRUE(righe[i].endsWith("): " + campi.value(1) + ".")) << righe[i].toStdString();
  }
  EXPECT_TRUE(guitest::WaitUntil(
      [&] { return !QFile::exists(avvio::FileUtente::FileNonSalvati(avvio.dataFolder)); }, 10000))
      << "the list goes once read";
}

// ---- a name typed and not confirmed at the end ---------------------------------------------

// A name prompt open (of a write that waited for the file and asks its name
// once the file is free, or the builder's "Salva sistema", which asks it
// first); the player has typed a name and not confirmed it yet when a
// request from outside ends the program: the next start names the write,
// with the name typed.
enum class ComandoConNome { NuovoAlgoritmo, RinominaSistema, SalvaSistema };
struct NomeAllaFine {
  const char* nome;
  ComandoConNome comando;
  const char* cosa;  // how the list names the write
  const char* scritto;
};

const NomeAllaFine kNomi[] = {
    {"NuovoAlgoritmo", ComandoConNome::NuovoAlgoritmo, "un nuovo algoritmo", "Frequenti di marzo"},
    {"RinominaSistema", ComandoConNome::RinominaSistema, "il nuovo nome del sistema \"Alfa\"", "Beta"},
    {"SalvaSistema", ComandoConNome::SalvaSistema, "un nuovo sistema", "Beta scritto"},
};

void PrintTo(const NomeAllaFine& c, std::ostream* os) { *os << c.nome; }

QString MotivoNonConfermato(const NomeAllaFine& c) {
  return QStringLiteral("il nome \"%1\" era scritto ma non confermato").arg(QString::fromUtf8(c.scritto));
}

class NomeNonConfermato : public ::testing::TestWithParam<NomeAllaFine> {};
class NomeNonConfermatoChild : public ::testing::TestWithParam<NomeAllaFine> {};

TEST_P(NomeNonConfermato, IsSaidAtTheNextStartWithTheNameTyped) {
  const NomeAllaFine& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = InUnProcessoSuo(
      dir, QStringLiteral("Nomi/NomeNonConfermatoChild.DISABLED_Run/") + QString::fromLatin1(c.nome));
  DettiAlProssimoAvvio(appData, {{QString::fromUtf8(c.cosa), MotivoNonConfermato(c)}});
}

// A command given while another program holds the file, its name asked
// once the file is free, typed and not confirmed when a request from outside
// ends the program.
void NomeInAttesa(const NomeAllaFine& c, wMain* w, const QString& file) {
  QWidget* pagina = w->cntAlgoritmi();
  ListGrid* lista = Algoritmi(w);
  const char* comando = "cmdNuovoAlgoritmo";
  if (c.comando == ComandoConNome::RinominaSistema) {
    testsupport::SalvaSistemaDiProva("Alfa", {1, 2, 3, 4, 5, 6, 7}, {ClsColonna{1, 1, 2, 3, 4, 5, 6}},
                                     QDate(2024, 5, 1));
    guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
    w->cntSistSalvati()->RefreshData(0);
    pagina = w->cntSistSalvati();
    lista = guitest::Controllo<ListGrid>(pagina, "grdSistemi");
    ASSERT_TRUE(guitest::WaitUntil([lista] { return lista->ListCount() == 1; }, 10000));
    lista->SetListIndex(0);
    comando = "cmdRinominaSistema";
  }
  // Given while another program holds the file: it waits, and asks the name
  // once the file is free.
  auto altro = std::make_unique<testsupport::AltroProgramma>(file, QStringLiteral("begin immediate"));
  guitest::Controllo<CustButton>(pagina, comando)->Push();
  ASSERT_TRUE(guitest::WaitUntil([lista] { return lista->Avviso().contains("Allora il programma chiederà"); }, 30000))
      << lista->Avviso().toStdString();
  altro.reset();
  wNomeBase* prompt = nullptr;
  ASSERT_TRUE(guitest::WaitUntil([&] { return (prompt = guitest::Visibile<wNomeBase>()) != nullptr; }, 30000));
  prompt->txtNome->setFocus();
  prompt->txtNome->selectAll();
  QTest::keyClicks(prompt->txtNome, QString::fromUtf8(c.scritto));
  guitest::SaveArtifact(prompt, "systems",
                        QStringLiteral("name_typed_at_the_end_%1.png").arg(QString::fromLatin1(c.nome)));

  // Asked from outside to end (a logout, a shutdown) before the name is confirmed.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
}

TEST_P(NomeNonConfermatoChild, DISABLED_Run) {
  const NomeAllaFine& c = GetParam();
  if (qEnvironmentVariable(kCartella).isEmpty()) GTEST_SKIP() << "started by NomeNonConfermato";
  Log::Capture log;
  QString folder;
  ASSERT_NO_FATAL_FAILURE(AvviaIlFiglio(&folder));
  const QString file = folder + "UserData.s3db";
  QPointer<wMain> w = wMain::Instance();
  if (c.comando == ComandoConNome::SalvaSistema) {
    // A system of seven numbers made, and "Salva sistema": its prompt opens
    // with a loop of its own, from which the name is typed and the request
    // to end comes.
    ASSERT_TRUE(testsupport::ElaboraSistema(w, {1, 2, 3, 4, 5, 6, 7}));
    contCreaSistema* p = w->cntCreaSist();
    guitest::NamingAnswer<wNomeSistema> prompt([&c](wNomeSistema& d) {
      d.txtNome->setFocus();
      d.txtNome->selectAll();
      QTest::keyClicks(d.txtNome, QString::fromUtf8(c.scritto));
      guitest::SaveArtifact(&d, "systems",
                            QStringLiteral("name_typed_at_the_end_%1.png").arg(QString::fromLatin1(c.nome)));
      ::kill(::getpid(), SIGTERM);
    });
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(prompt.opened);
  } else {
    ASSERT_NO_FATAL_FAILURE(NomeInAttesa(c, w, file));
  }
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Contains("FileUtente - non scritto " + QString::fromUtf8(c.cosa) +
                           ": il programma si chiude, chiesto dall'esterno (" + MotivoNonConfermato(c) + ")"))
      << log.Lines().join('\n').toStdString();
  EXPECT_EQ(Testo(file, "select count(*) from SS01_SISTEMI where SS01_NOME like 'Beta%'"), "0");
}

INSTANTIATE_TEST_SUITE_P(Nomi, NomeNonConfermato, ::testing::ValuesIn(kNomi), NomeDelCaso<NomeAllaFine>);
INSTANTIATE_TEST_SUITE_P(Nomi, NomeNonConfermatoChild, ::testing::ValuesIn(kNomi), NomeDelCaso<NomeAllaFine>);

// ---- a full disk at an end from outside -----------------------------------------------------

// The data folder on a small disk of its own, with the list of three writes
// an earlier end could not make (said by this start, the message left
// open); a new algorithm waits for another program's hold; the disk fills
// up, and a request from outside ends the program. The list cannot take the
// new line: it keeps every line it had, the new line is kept where there is
// room (the user's state folder), the debug log says where, and the next
// start, with room again, says the four and leaves nothing elsewhere.
const QByteArray kTreNonSalvati =
    "2026-10-09T21:30:00\til sistema \"Uno\"\til file era usato da un altro programma\n"
    "2026-10-09T21:30:00\til sistema \"Due\"\til file era usato da un altro programma\n"
    "2026-10-09T21:30:00\tun nuovo algoritmo\til nome \"Tre\" era scritto ma non confermato\n";

QByteArray Contenuto(const QString& percorso) {
  QFile f(percorso);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

TEST(DiscoPienoAllaFine, TheListKeepsEveryLineAndWhatItCannotTakeIsKeptElsewhere) {
  testsupport::DiscoPiccolo disco(24);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString appData = disco.Cartella() + "data/";
  QTemporaryDir stato;
  const QMap<QString, QString> ambiente{{"XDG_STATE_HOME", stato.path()}};
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("DiscoPienoAllaFineChild.DISABLED_Run", &output,
                                       {{kCartella, appData}, {"XDG_STATE_HOME", stato.path()}}))
      << output.toStdString();
  const QString elenco = avvio::FileUtente::FileNonSalvati(appData + "IniFiles/");
  EXPECT_EQ(Contenuto(elenco), kTreNonSalvati) << "every line still there";
  const QString altrove =
      stato.path() + "/it.quintora.Quintora/" + avvio::nonsalvati::FileAltrove(appData + "IniFiles/");
  EXPECT_TRUE(Contenuto(altrove).endsWith("\tun nuovo algoritmo\til file era usato da un altro programma\n"))
      << Contenuto(altrove).toStdString();
  // Room again: the next start says them all.
  ASSERT_TRUE(QFile::remove(disco.Cartella() + "riempimento.bin"));
  DettiAlProssimoAvvio(appData,
                       {{"il sistema \"Uno\"", "il file era usato da un altro programma"},
                        {"il sistema \"Due\"", "il file era usato da un altro programma"},
                        {"un nuovo algoritmo", "il nome \"Tre\" era scritto ma non confermato"},
                        {"un nuovo algoritmo", "il file era usato da un altro programma"}},
                       ambiente);
  EXPECT_FALSE(QFile::exists(altrove)) << "brought back, and gone from there";
}

TEST(DiscoPienoAllaFineChild, DISABLED_Run) {
  const QString appData = qEnvironmentVariable(kCartella);
  if (appData.isEmpty()) GTEST_SKIP() << "started by DiscoPienoAllaFine";
  Log::Capture log;
  const QString cartella = damagedfolders::FirstStart(appData);
  const QString file = cartella + "UserData.s3db";
  {
    QFile f(avvio::FileUtente::FileNonSalvati(cartella));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(kTreNonSalvati) == kTreNonSalvati.size());
  }
  guitest::StartProgramOn(appData);
  App::AscoltaFineDallEsterno(qApp);
  QPointer<wMain> w = wMain::Instance();
  // The start says the list; the message stays open.
  ASSERT_TRUE(guitest::WaitUntil(
      [] { return Messaggio() && Messaggio()->text() == "Alcuni salvataggi non sono stati fatti."; }, 30000));
  // A new algorithm waits for another program's write hold.
  testsupport::AltroProgramma altro(file, QStringLiteral("begin immediate"));
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return Algoritmi(w)->Avviso().contains("In attesa: un nuovo algoritmo."); },
                                 30000))
      << Algoritmi(w)->Avviso().toStdString();
  // The disk fills up.
  {
    QFile riempimento(QFileInfo(QDir::cleanPath(appData)).absolutePath() + "/riempimento.bin");
    ASSERT_TRUE(riempimento.open(QIODevice::WriteOnly));
    const QByteArray blocco(64 * 1024, 'x');
    while (riempimento.write(blocco) == blocco.size() && riempimento.flush()) {
    }
  }
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Contains("FileUtente - non scritto un nuovo algoritmo: il programma si chiude, chiesto "
                           "dall'esterno (il file era usato da un altro programma)"))
      << log.Lines().join('\n').toStdString();
  const QString altrove = qEnvironmentVariable("XDG_STATE_HOME") + "/it.quintora.Quintora/" +
                          avvio::nonsalvati::FileAltrove(cartella);
  EXPECT_TRUE(log.AnyStartsWith("FileUtente - elenco dei salvataggi non fatti non scritto nella cartella dei dati ("))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.AnyEndsWith("): tenuto in " + altrove + ", detto al prossimo avvio"))
      << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(log.Contains("FileUtente - salvataggi non fatti, detti al prossimo avvio"))
      << log.Lines().join('\n').toStdString();
  EXPECT_EQ(Contenuto(avvio::FileUtente::FileNonSalvati(cartella)), kTreNonSalvati);
}

// ---- writes given behind the file's check or another command ----------------------------

struct CodaAllaFine {
  const char* nome;
  // A delete clicked first: its confirmation, once the check has its
  // verdict, keeps the others waiting (the file free); otherwise the end
  // comes while the check still runs.
  bool dietroUnaDomanda;
};

const CodaAllaFine kCode[] = {
    {"DuranteIlControllo", false},
    {"DietroUnaConferma", true},
};

void PrintTo(const CodaAllaFine& c, std::ostream* os) { *os << c.nome; }

class ScrittureInCoda : public ::testing::TestWithParam<CodaAllaFine> {};
class ScrittureInCodaChild : public ::testing::TestWithParam<CodaAllaFine> {};

// The writes the child gives, as the page names them.
const QStringList kInCoda = {
    "il nome \"Nome nuovo\" e la descrizione dell'algoritmo \"Ritardatari\"",
    "la regola in posizione 1 dell'algoritmo \"Ritardatari\"",
    "l'eliminazione della regola in posizione 2 dell'algoritmo \"Ritardatari\"",
    "una nuova regola dell'algoritmo \"Ritardatari\"",
};

// The algorithm's name, and its rules as position:range end, by position.
QString Nome(const QString& file) { return Testo(file, "select AL01_NOME from AL01_ALGORITMI where AL01_ID = 7"); }
QString Regole(const QString& file) {
  return Testo(file,
               "select group_concat(r, ' ') from (select cast(AL02_POS as integer) || ':' || AL02_AL as r from "
               "AL02_REGOLE where AL02_ID_AL01 = 7 order by AL02_POS)");
}

TEST_P(ScrittureInCoda, AreWrittenAtAnEndFromOutsideOrSaidAtTheNextStart) {
  const CodaAllaFine& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData =
      InUnProcessoSuo(dir, QStringLiteral("Code/ScrittureInCodaChild.DISABLED_Run/") + QString::fromLatin1(c.nome));
  if (c.dietroUnaDomanda) return;
  const QString motivo = "il controllo del " + userDB::NomeFile() + " era in corso";
  QList<std::pair<QString, QString>> nonSalvati;
  for (const QString& cosa : kInCoda) nonSalvati.append({cosa, motivo});
  DettiAlProssimoAvvio(appData, nonSalvati);
}

TEST_P(ScrittureInCodaChild, DISABLED_Run) {
  const CodaAllaFine& c = GetParam();
  if (qEnvironmentVariable(kCartella).isEmpty()) GTEST_SKIP() << "started by ScrittureInCoda";
  Log::Capture log;
  QString folder;
  ASSERT_NO_FATAL_FAILURE(AvviaIlFiglio(&folder));
  const QString file = folder + "UserData.s3db";
  QPointer<wMain> w = wMain::Instance();
  contAlgoritmi* pagina = w->cntAlgoritmi();
  auto* regole = guitest::Controllo<ListGrid>(pagina, "grdRegole");

  // What is given now waits for the check.
  ASSERT_NO_FATAL_FAILURE(ControlloTrattenuto(w, folder));
  if (c.dietroUnaDomanda) guitest::Controllo<CustButton>(pagina, "cmdEliminaAlgoritmo")->Push();
  auto scrivi = [](QLineEdit* campo, const QString& testo) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, testo);
  };
  scrivi(guitest::Controllo<QLineEdit>(pagina, "txtNome"), "Nome nuovo");
  guitest::Controllo<CustButton>(pagina, "cmdSalvaAgoritmo")->Push();
  regole->SetListIndex(0);
  scrivi(guitest::Controllo<QLineEdit>(pagina, "txtAl"), "25");
  guitest::Controllo<CustButton>(pagina, "cmdSalvaRegola")->Push();
  regole->SetListIndex(1);
  guitest::Controllo<CustButton>(pagina, "cmdEliminaRegola")->Push();
  guitest::Controllo<CustButton>(pagina, "cmdNuovaRegola")->Push();
  // Each named on the page, in the order given.
  const QString inAttesa = " In attesa: " + kInCoda.mid(0, 3).join(", ") + " e " + kInCoda.last() + ".";
  ASSERT_TRUE(guitest::WaitUntil([&w, &inAttesa] { return Algoritmi(w)->Avviso().endsWith(inAttesa); }, 10000))
      << Algoritmi(w)->Avviso().toStdString();
  // The fields changed after the press change nothing of what waits.
  scrivi(guitest::Controllo<QLineEdit>(pagina, "txtNome"), "Scritto dopo");

  if (c.dietroUnaDomanda) {
    // The verdict: the delete asks, and the others wait for its answer.
    avvio::FileUtente::TrattieniAperture(false);
    ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() && Messaggio()->text() == "Eliminazione Algoritmo"; },
                                   60000));
    const QString dietro = QStringLiteral("Ciò che è in attesa viene salvato appena chiudi questa domanda.") + inAttesa;
    ASSERT_TRUE(guitest::WaitUntil([&w, &dietro] { return Algoritmi(w)->Avviso() == dietro; }, 30000))
        << Algoritmi(w)->Avviso().toStdString();
    guitest::SaveArtifact(w, "systems", "writes_given_behind_a_confirmation.png");
  } else {
    guitest::SaveArtifact(w, "systems", "writes_given_during_the_check.png");
  }
  EXPECT_EQ(Nome(file), "Ritardatari") << "written before its turn";
  EXPECT_EQ(Regole(file), "1:10 2:20") << "written before its turn";

  // Asked from outside to end (a logout, a shutdown).
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  const QString elenco = avvio::FileUtente::FileNonSalvati(folder);
  if (c.dietroUnaDomanda) {
    // Each as it was given; the delete that was not confirmed is not made.
    EXPECT_EQ(Nome(file), "Nome nuovo");
    EXPECT_EQ(Regole(file), "1:25 2:30");
    EXPECT_EQ(Testo(file, "select count(*) from AL01_ALGORITMI").toLongLong(), 1);
    for (const QString& cosa : kInCoda)
      EXPECT_TRUE(log.Contains("FileUtente - scritto alla chiusura chiesta dall'esterno: " + cosa))
          << cosa.toStdString() << "\n" << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(elenco));
    return;
  }
  EXPECT_EQ(Nome(file), "Ritardatari");
  EXPECT_EQ(Regole(file), "1:10 2:20");
  for (const QString& cosa : kInCoda)
    EXPECT_TRUE(log.Contains("FileUtente - non scritto " + cosa + ": il programma si chiude, chiesto dall'esterno (il "
                             "controllo del " + userDB::NomeFile() + " era in corso)"))
        << cosa.toStdString() << "\n" << log.Lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Code, ScrittureInCoda, ::testing::ValuesIn(kCode), NomeDelCaso<CodaAllaFine>);
INSTANTIATE_TEST_SUITE_P(Code, ScrittureInCodaChild, ::testing::ValuesIn(kCode), NomeDelCaso<CodaAllaFine>);

// ---- two moves given behind the file's check --------------------------------------------

// "Sposta prima" pressed twice on the last of three rules while the file's
// check runs: once the check has its verdict the rule has moved two places,
// each move from where the one before left it.
TEST(SpostamentiInCoda, EachMovesTheRuleOnePlaceFurther) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  InUnProcessoSuo(dir, "SpostamentiInCodaChild.DISABLED_Run");
}

TEST(SpostamentiInCodaChild, DISABLED_Run) {
  const QString appData = qEnvironmentVariable(kCartella);
  if (appData.isEmpty()) GTEST_SKIP() << "started by SpostamentiInCoda";
  QString folder;
  ASSERT_NO_FATAL_FAILURE(AvviaConDueRegole(appData, "Ritardatari", &folder));
  const QString file = folder + "UserData.s3db";
  QPointer<wMain> w = wMain::Instance();
  contAlgoritmi* pagina = w->cntAlgoritmi();
  auto* regole = guitest::Controllo<ListGrid>(pagina, "grdRegole");
  ASSERT_TRUE(Esegui(file, "insert into AL02_REGOLE (AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL) "
                           "values (7, 3, 0, 0, 1, 30);"));
  AL01_ALGORITMI algoritmo;
  algoritmo.AL01_ID = 7;
  pagina->RefreshDataRegole(&algoritmo, nullptr);
  ASSERT_TRUE(guitest::WaitUntil([regole] { return regole->ListCount() == 3; }, 10000));
  ASSERT_EQ(Regole(file), "1:10 2:20 3:30");

  ASSERT_NO_FATAL_FAILURE(ControlloTrattenuto(w, folder));
  regole->SetListIndex(2);
  guitest::Controllo<CustButton>(pagina, "cmdSu")->Push();
  guitest::Controllo<CustButton>(pagina, "cmdSu")->Push();
  EXPECT_EQ(Regole(file), "1:10 2:20 3:30") << "moved before its turn";
  avvio::FileUtente::TrattieniAperture(false);
  ASSERT_TRUE(guitest::WaitUntil([&file] { return Regole(file) == "1:30 2:10 3:20"; }, 60000)) << Regole(file).toStdString();
  Pausa(1000);  // no third move comes
  EXPECT_EQ(Regole(file), "1:30 2:10 3:20");
}

// ---- a delete from the queue of commands -------------------------------------------------

TEST(ConfermaDallaCoda, TheDeleteConfirmationOpensWithoutANestedLoopAndIsObeyedOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  InUnProcessoSuo(dir, "ConfermaDallaCodaChild.DISABLED_Elimina");
}

TEST(ConfermaDallaCodaChild, DISABLED_Elimina) {
  const QString appData = qEnvironmentVariable(kCartella);
  if (appData.isEmpty()) GTEST_SKIP() << "started by ConfermaDallaCoda";
  QString folder;
  ASSERT_NO_FATAL_FAILURE(AvviaConDueRegole(appData, "Da eliminare", &folder));
  const QString file = folder + "UserData.s3db";
  QPointer<wMain> w = wMain::Instance();
  contAlgoritmi* pagina = w->cntAlgoritmi();

  struct Risposta {
    Qt::Key tasto;
    const char* risposta;
    qint64 algoritmi, regole;
    QStringList messaggi;
  };
  const Risposta risposte[] = {
      {Qt::Key_Escape, "No", 1, 2, {"Eliminazione Algoritmo"}},
      {Qt::Key_Return, "Sì", 0, 0, {"Eliminazione Algoritmo", "Eliminazione terminata"}},
  };
  for (const Risposta& r : risposte) {
    SCOPED_TRACE(r.risposta);
    // The delete clicked now waits for the check's verdict in the queue of
    // commands.
    ASSERT_NO_FATAL_FAILURE(ControlloTrattenuto(w, folder));
    Spia spia;
    guitest::Controllo<CustButton>(pagina, "cmdEliminaAlgoritmo")->Push();
    Pausa(300);
    EXPECT_TRUE(spia.testi.isEmpty()) << "asked before the verdict";
    avvio::FileUtente::TrattieniAperture(false);
    ASSERT_TRUE(guitest::WaitUntil([&spia] { return !spia.testi.isEmpty() && Messaggio(); }, 60000));
    EXPECT_EQ(Messaggio()->text(), "Eliminazione Algoritmo");
    EXPECT_EQ(spia.livelli.value(0, -1), 0) << "the confirmation runs a nested event loop";
    if (r.tasto == Qt::Key_Return) guitest::SaveArtifact(Messaggio(), "systems", "delete_confirmation_from_the_queue.png");
    Premi(r.tasto);
    // What follows the answer, once.
    for (int i = 1; i < r.messaggi.size(); ++i) {
      ASSERT_TRUE(guitest::WaitUntil([&spia, i] { return spia.testi.size() > i && Messaggio(); }, 30000));
      Premi(Qt::Key_Return);
    }
    Pausa(1500);
    EXPECT_EQ(spia.testi, r.messaggi);
    EXPECT_TRUE(Messaggi().isEmpty());
    EXPECT_EQ(Testo(file, "select count(*) from AL01_ALGORITMI").toLongLong(), r.algoritmi);
    EXPECT_EQ(Testo(file, "select count(*) from AL02_REGOLE").toLongLong(), r.regole);
  }

  // The saved-systems page's confirmation, clicked by the player: the same.
  testsupport::SalvaSistemaDiProva("Alfa", {1, 2, 3, 4, 5, 6, 7},
                                   {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}},
                                   QDate(2024, 5, 1));
  guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
  contSistemiSalvati* sistemi = w->cntSistSalvati();
  sistemi->RefreshData(0);
  ASSERT_TRUE(guitest::WaitUntil(
      [sistemi] { return guitest::Controllo<ListGrid>(sistemi, "grdSistemi")->ListCount() == 1; }, 10000));
  Spia spia;
  guitest::Controllo<CustButton>(sistemi, "cmdEliminaSistema")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&spia] { return !spia.testi.isEmpty() && Messaggio(); }, 10000));
  EXPECT_EQ(Messaggio()->text(), "Eliminazione sistema");
  EXPECT_EQ(spia.livelli.value(0, -1), 0) << "the confirmation runs a nested event loop";
  Premi(Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil([&spia] { return spia.testi.size() == 2 && Messaggio(); }, 30000))
      << spia.testi.join(" | ").toStdString();
  Premi(Qt::Key_Return);
  Pausa(1000);
  EXPECT_EQ(spia.testi, (QStringList{"Eliminazione sistema", "Eliminazione terminata"}));
  EXPECT_EQ(Testo(file, "select count(*) from SS01_SISTEMI").toLongLong(), 0);
  EXPECT_EQ(Testo(file, "select count(*) from SS02_COLONNE").toLongLong(), 0);
}

}  // namespace
