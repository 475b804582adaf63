// The pages' writes and readings in the running program while another
// program holds the user database (SQLite's shell in a transaction): a write
// never waits beside the hold; it waits for its end, or is refused, and the
// page goes on showing what the database holds. The kinds of hold are met:
// an exclusive one, under which the program cannot even read, a reserved
// one, under which it can read but not write, and a reading.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include "AltroProgramma.h"
#include "AppMain.h"
#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "DamagedDataFolders.h"
#include "DialogAnswer.h"
#include "DiscoPiccolo.h"
#include "FileUtente.h"
#include "Log.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "SavedSystemSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

using testsupport::AltroProgramma;

class LockedUserDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    w = guitest::StartProgram().isEmpty() ? nullptr : wMain::Instance();
    ASSERT_NE(w, nullptr);
    DbSQLite& db = *userDB::uDB();
    db.SQLExecute("delete from SS02_COLONNE; delete from SS01_SISTEMI; delete from AL02_REGOLE;"
                  " delete from AL01_ALGORITMI;");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    testsupport::SalvaSistemaDiProva("Alfa", {1, 2, 3, 4, 5, 6, 7},
                                     {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}},
                                     QDate(2024, 5, 1));
    testsupport::SalvaSistemaDiProva("Beta", {10, 20, 30, 40, 50, 60}, {ClsColonna{1, 10, 20, 30, 40, 50, 60}},
                                     QDate(2024, 5, 2));
    ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Ritardatari", QDate(2024, 3, 5), {{1, 10}, {1, 20}},
                                                 "I più ritardatari"),
              0);
    w->cntSistSalvati()->RefreshData(0);
    ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
    w->cntAlgoritmi()->RefreshData();
    ASSERT_EQ(Sistemi()->ListCount(), 2);
  }

  // Every row the pages write, to show that nothing changed.
  static QString Contenuto() {
    QString out;
    for (const char* t : {"SS01_SISTEMI", "SS02_COLONNE", "AL01_ALGORITMI", "AL02_REGOLE", "IM01_IMP_STAMPANTE"}) {
      auto rs = userDB::uDB()->SQLSelect(QString("select * from %1 order by 1").arg(t));
      if (!rs) return "error";
      for (int r = 0; r < rs->RecordCount(); ++r) {
        for (int c = 0; c < rs->FieldCount(); ++c) out += rs->Field(r, c).StringValue() + "|";
        out += "\n";
      }
    }
    return out;
  }
  // What a page lists, one line per row.
  static QStringList Righe(ListGrid* g, int colonna) {
    QStringList out;
    for (int r = 0; r < g->ListCount(); ++r) out << g->Cell(r, colonna);
    return out;
  }
  ListGrid* Sistemi() const { return guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi"); }

  wMain* w = nullptr;
};

// Every write of the pages while another program holds the user database,
// whatever its hold: an exclusive one (nothing can be read), a write of its
// own under way (it can be read, not written) and a reading in a
// transaction (the same for a write: one begun beside it would wait to end,
// keeping a third program from the file). A write that carries what the
// player made waits for the release, its page saying so, and is written
// then; one that changes what the page shows (a delete, a move, a new rule)
// is refused at once in a message of its own that stays until the player
// closes it. None fails unsaid, none holds the window, and nothing of the
// file changes while the hold lasts.
TEST_F(LockedUserDatabase, EveryWriteOfThePagesUnderAHoldWaitsForItOrIsRefusedInWordsThatStay) {
  auto algoritmi = [](wMain* w) { return w->cntAlgoritmi(); };
  auto griglia = [algoritmi](wMain* w) { return guitest::Controllo<ListGrid>(algoritmi(w), "grdAlgoritmi"); };
  auto regole = [algoritmi](wMain* w) { return guitest::Controllo<ListGrid>(algoritmi(w), "grdRegole"); };
  // The algorithms page shown on the first algorithm stored (the one with
  // rules; those the waiting writes add come before it in the list).
  auto conRegole = [griglia](wMain* w) {
    w->cmdAlgoritmi_Action();
    int riga = 0;
    for (int r = 1; r < griglia(w)->ListCount(); ++r)
      if (griglia(w)->RowTag(r).Field("AL01_ID").IntegerValue() <
          griglia(w)->RowTag(riga).Field("AL01_ID").IntegerValue())
        riga = r;
    griglia(w)->SetListIndex(riga);
  };
  // The hold met, counted from 1: what a waiting write writes differs from
  // one hold to the next.
  int volta = 0;
  auto testo = [&volta](const char* base) { return QString::fromLatin1(base).arg(volta); };
  std::unique_ptr<guitest::NamingAnswer<wNomeSistema>> nomeSistema;
  std::unique_ptr<guitest::NamingAnswer<wNomeAlgoritmo>> nomeAlgoritmo;
  struct Caso {
    const char* cosa;
    std::function<void(wMain*)> prepara;  // before the hold: the page shown, a field typed
    std::function<void(wMain*)> premi;    // the command, as the user gives it
    // Refused: the message the user is told. Empty: the write waits.
    QString messaggio;
    // What the page says meanwhile (a write that waits), and what it holds.
    std::function<QString(wMain*)> detto = {};
    QString attesa = {};
  };
  const Caso casi[] = {
      {"Elimina sistema", [](wMain* w) { w->cmdSistemiSalvati_Action(); },
       [](wMain* w) { guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdEliminaSistema")->Push(); },
       "Eliminazione non riuscita"},
      {"Salva sistema",
       [](wMain* w) {
         // The builder holds a system of its own run, to be saved.
         w->cmdCreaSistema_Action();
         contCreaSistema* b = w->cntCreaSist();
         if (b->SistemaDisponibile()) return;
         guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
         b->ImportaNumeri({1, 2, 3, 4, 5, 6, 7});
         guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
         ASSERT_TRUE(guitest::WaitUntil([b] { return !b->ElaborazioneInCorso(); }, 60000));
         ASSERT_TRUE(b->SistemaDisponibile());
       },
       [&](wMain* w) {
         nomeSistema = std::make_unique<guitest::NamingAnswer<wNomeSistema>>([&](wNomeSistema& d) {
           d.txtNome->setText(testo("Delta %1"));
           d.cmdSalva->Push();
         });
         guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
         EXPECT_FALSE(w->cntCreaSist()->SalvataggioInCorso()) << "nothing begun while the file is held";
       },
       QString(), [](wMain* w) { return guitest::Controllo<QLabel>(w->cntCreaSist(), "lblStatoRisultato")->text(); },
       "sarà salvato appena il " + userDB::NomeFile() + " è disponibile."},
      {"Rinomina sistema", [](wMain* w) { w->cmdSistemiSalvati_Action(); },
       [&](wMain* w) {
         // The name is asked once the file is free.
         nomeSistema = std::make_unique<guitest::NamingAnswer<wNomeSistema>>([&](wNomeSistema& d) {
           d.txtNome->setText(testo("Gamma %1"));
           d.cmdSalva->Push();
         });
         guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdRinominaSistema")->Push();
       },
       QString(), [this](wMain*) { return Sistemi()->Avviso(); },
       "Allora il programma chiederà il nuovo nome del sistema."},
      {"Salva algoritmo",
       [&](wMain* w) {
         conRegole(w);
         guitest::Controllo<QLineEdit>(algoritmi(w), "txtNome")->setText(testo("Frequenti %1"));
       },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdSalvaAgoritmo")->Push(); },
       QString(), [griglia](wMain* w) { return griglia(w)->Avviso(); }, "In attesa: il nome \"Frequenti "},
      {"Nuovo algoritmo", [](wMain* w) { w->cmdAlgoritmi_Action(); },
       [&](wMain* w) {
         nomeAlgoritmo = std::make_unique<guitest::NamingAnswer<wNomeAlgoritmo>>([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
         guitest::Controllo<CustButton>(algoritmi(w), "cmdNuovoAlgoritmo")->Push();
       },
       QString(), [griglia](wMain* w) { return griglia(w)->Avviso(); }, "In attesa: un nuovo algoritmo."},
      {"Elimina algoritmo", conRegole,
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdEliminaAlgoritmo")->Push(); },
       "Eliminazione non riuscita"},
      {"Salva regola",
       [&](wMain* w) {
         conRegole(w);
         regole(w)->SetListIndex(0);
         // Typed, as the player does: a range value given.
         auto* al = guitest::Controllo<QLineEdit>(algoritmi(w), "txtAl");
         al->setFocus();
         al->selectAll();
         QTest::keyClicks(al, QString::number(30 + volta));
       },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdSalvaRegola")->Push(); },
       QString(), [griglia](wMain* w) { return griglia(w)->Avviso(); }, "In attesa: la regola in posizione"},
      {"Nuova regola", conRegole,
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdNuovaRegola")->Push(); },
       "Regola non aggiunta"},
      {"Elimina regola", conRegole,
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdEliminaRegola")->Push(); },
       "Regola non eliminata"},
      {"Sposta dopo",
       [regole, conRegole](wMain* w) {
         conRegole(w);
         regole(w)->SetListIndex(0);
       },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdGiù")->Push(); },
       "Regola non spostata"},
      {"Salva impostazioni di stampa",
       [&](wMain* w) {
         w->cmdTestStampa_Action();
         guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText(QString("1,2%1").arg(volta));
       },
       [](wMain* w) { guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push(); },
       QString(), [](wMain* w) { return guitest::Controllo<QLabel>(w->cntImpStampa(), "lblLog")->text(); },
       "Le impostazioni di stampa saranno salvate appena il " + userDB::NomeFile() + " è disponibile."},
  };
  const QString file = userDB::uDB()->DatabaseFile;
  qint64 attesaMassima = 0;
  QString doveMassima;
  for (const char* presa : {"begin exclusive", "begin immediate", "begin"}) {
    ++volta;
    for (const Caso& c : casi) {
      SCOPED_TRACE(std::string(c.cosa) + " (" + presa + ")");
      const bool attende = c.messaggio.isEmpty();
      c.prepara(w);
      QApplication::processEvents();
      const QString prima = Contenuto();
      guitest::DialogCapture dialoghi(true);
      {
        AltroProgramma altro(file, QString::fromLatin1(presa));
        const testsupport::FileSulDisco bytePrima = testsupport::Fotografa(file);
        QElapsedTimer t;
        t.start();
        c.premi(w);
        // Nothing waits for the other program inside the window's thread:
        // how short the press is, bench_locked_writes measures (a time is
        // no test's measure on a machine busy with other work).
        const qint64 ms = t.elapsed();
        if (ms > attesaMassima) {
          attesaMassima = ms;
          doveMassima = QString::fromLatin1(c.cosa) + " (" + presa + ")";
        }
        // The write waits, as its page says, and the watch looks at the held
        // file a time or two; or it is refused.
        if (attende) {
          EXPECT_TRUE(guitest::WaitUntil([&] { return c.detto(w).contains(c.attesa); }, 30000))
              << c.detto(w).toStdString();
          const quint64 sguardi = avvio::FileUtente::SguardiRisposti();
          EXPECT_TRUE(guitest::WaitUntil([&] { return avvio::FileUtente::SguardiRisposti() >= sguardi + 2; }, 60000));
        } else {
          EXPECT_TRUE(guitest::WaitUntil([&] { return dialoghi.Messages().contains(c.messaggio); }, 30000))
              << dialoghi.Messages().join(" | ").toStdString();
        }
        // (A reading of a page that meets an exclusive hold says so in the
        // hold's one message, which closes at its end: no refusal of a write.)
        if (attende) {
          EXPECT_TRUE(dialoghi.Messages().filter(QStringLiteral("non salvat")).isEmpty())
              << dialoghi.Messages().join(" | ").toStdString();
          EXPECT_TRUE(c.detto(w).contains(c.attesa)) << c.detto(w).toStdString();
          if (QString::fromLatin1(presa) == "begin")
            guitest::SaveArtifact(w, "systems", QString("write_waiting_under_a_hold_%1.png").arg(QString::fromLatin1(c.cosa).replace(u' ', u'_')));
        } else {
          ASSERT_EQ(dialoghi.Messages().count(c.messaggio), 1) << dialoghi.Messages().join(" | ").toStdString();
          const guitest::ShownDialog& detto =
              *std::find_if(dialoghi.shown.begin(), dialoghi.shown.end(),
                            [&c](const guitest::ShownDialog& d) { return d.message == c.messaggio; });
          EXPECT_EQ(detto.message, c.messaggio);
          // The one text that says another program holds the file, in Italian.
          EXPECT_TRUE(detto.explanation.contains(userDB::MotivoOccupato())) << detto.explanation.toStdString();
          EXPECT_FALSE(detto.explanation.contains("locked")) << detto.explanation.toStdString();
          EXPECT_FALSE(detto.question) << "refused before any question";
        }
        if (!attende) EXPECT_FALSE(dialoghi.closed.contains(c.messaggio)) << "the refusal does not close by itself";
        EXPECT_EQ(testsupport::Fotografa(file), bytePrima) << "nothing of the file changes while it is held";
        EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0);
      }
      if (attende) {
        // Written once the other program lets go, without a word.
        EXPECT_TRUE(guitest::WaitUntil([&] { return Contenuto() != prima && !c.detto(w).contains(c.attesa); }, 30000))
            << c.detto(w).toStdString();
        if (QString::fromLatin1(c.cosa) == "Salva sistema")
          EXPECT_TRUE(guitest::WaitUntil([w = w] { return !w->cntCreaSist()->SalvataggioInCorso(); }, 30000));
        // Nothing said but a hold's message, closed with it.
        guitest::WaitUntil([&] { return dialoghi.closed.size() >= dialoghi.shown.size(); }, 30000);
        for (const guitest::ShownDialog& d : dialoghi.shown)
          EXPECT_TRUE(dialoghi.closed.contains(d.message)) << d.message.toStdString() << ": "
                                                           << d.explanation.toStdString();
      } else {
        // The refusal stays until the player closes it, the hold over too;
        // nothing was written.
        guitest::WaitUntil([] { return false; }, 1200);
        EXPECT_FALSE(dialoghi.closed.contains(c.messaggio)) << dialoghi.closed.join(" | ").toStdString();
        EXPECT_EQ(Contenuto(), prima);
      }
    }
  }
  std::printf("Longest wait of the window: %lld ms (%s)\n", static_cast<long long>(attesaMassima),
              qPrintable(doveMassima));
  RecordProperty("attesa_massima_ms", static_cast<int>(attesaMassima));
  w->cmdStorico_Action();
}

// The pages' readings while another program holds the user database
// exclusively (it cannot even be read): each gives up after a short wait,
// says in Italian that another program holds the file, and leaves the page
// as it was; once the hold ends, the same command reads.
TEST_F(LockedUserDatabase, EveryReadingOfThePagesWaitsBrieflySaysWhyAndLeavesThePageAsItWas) {
  // A second algorithm, listed first.
  ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Frequenti", QDate(2024, 3, 6), {{5, 7}}), 0);
  w->cntAlgoritmi()->RefreshData();
  auto algoritmi = [this] { return guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi"); };
  auto regole = [this] { return guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdRegole"); };
  ASSERT_EQ(Righe(algoritmi(), 2), (QStringList{"Frequenti", "Ritardatari"}));
  auto numeri = [this] {
    QList<qint64> out;
    Numbers90* griglia = guitest::Controllo<Numbers90>(w->cntCreaSist(), "oNumeri");
    for (qint64 n = 1; n <= 90; ++n)
      if (griglia->Numeri[static_cast<size_t>(n)] == 1) out << n;
    return out;
  };
  // Clicks a row of a list as the player does.
  auto clicca = [](ListGrid* g, int riga) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(riga, 2)).center());
  };

  struct Caso {
    const char* cosa;
    std::function<void()> prepara;  // before the hold: the page shown as the player left it
    std::function<void()> premi;    // the command
    QString messaggio;              // what the player is told
    std::function<void()> comeEra;  // the page as it was
    std::function<void()> letto;    // the same command once the hold is over
  };
  const Caso casi[] = {
      {"selecting a saved system",
       [this] {
         w->cmdSistemiSalvati_Action();
         Sistemi()->SetListIndex(0);
         ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
         // A draw that Beta's column 10 20 30 40 50 60 meets twice.
         const char* numeri[] = {"10", "20", "1", "2", "3", "4"};
         for (int k = 0; k < 6; ++k)
           guitest::Controllo<QLineEdit>(w->cntSistSalvati(), QString("txtNum%1").arg(k + 1))->setText(numeri[k]);
         guitest::Controllo<QLineEdit>(w->cntSistSalvati(), "txtNumJ")->setText("90");
         QApplication::processEvents();
         ASSERT_EQ(w->cntSistSalvati()->RisultatoColonna(0), "2");
       },
       [this, clicca] { clicca(Sistemi(), 1); }, "Sistema non mostrato",
       [this] {
         // Beta stays whole: its numbers, its column and the column's score,
         // and the totals of the draw.
         contSistemiSalvati* p = w->cntSistSalvati();
         EXPECT_EQ(Sistemi()->ListIndex(), 0);
         EXPECT_EQ(p->Stato().Ridotte.size(), 1u) << "Beta's one column";
         EXPECT_EQ(guitest::Controllo<ListGrid>(p, "lstNumeri")->Cell(0, 0), "10");
         EXPECT_EQ(p->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
         EXPECT_EQ(p->RisultatoColonna(0), "2") << "the \"Ris.\" column keeps its score";
         ListGrid* totali = guitest::Controllo<ListGrid>(p, "grdRis");
         ASSERT_EQ(totali->ListCount(), 8);
         EXPECT_EQ(totali->Cell(2, 0), "2");
         EXPECT_EQ(totali->Cell(2, 1), "1");
       },
       [this, clicca] {
         clicca(Sistemi(), 1);
         EXPECT_EQ(Sistemi()->ListIndex(), 1);
         ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
         EXPECT_EQ(w->cntSistSalvati()->Stato().Ridotte.size(), 2u) << "Alfa's two columns";
       }},
      {"opening the print settings",
       [this] {
         w->cmdTestStampa_Action();
         guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText("1,2345");
       },
       [this] { w->cmdTestStampa_Action(); }, "Impostazioni non lette.",
       [this] {
         EXPECT_EQ(guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->text(), "1,2345");
         EXPECT_TRUE(guitest::Controllo<QLabel>(w->cntImpStampa(), "lblLog")->text().startsWith("Impossibile leggere"));
       },
       [this] {
         w->cmdTestStampa_Action();
         EXPECT_NE(guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->text(), "1,2345");
       }},
      {"selecting an algorithm",
       [this, algoritmi] {
         w->cmdAlgoritmi_Action();
         algoritmi()->SetListIndex(0);
       },
       [algoritmi, clicca] { clicca(algoritmi(), 1); }, "Algoritmo non mostrato",
       [this, algoritmi, regole] {
         EXPECT_EQ(algoritmi()->ListIndex(), 0);
         EXPECT_EQ(guitest::Controllo<QLineEdit>(w->cntAlgoritmi(), "txtNome")->text(), "Frequenti");
         EXPECT_EQ(Righe(regole(), 4), QStringList{"5"});
         EXPECT_EQ(w->cntAlgoritmi()->Stato().idAlgoritmo, algoritmi()->RowTag(0).Field("AL01_ID").IntegerValue());
       },
       [algoritmi, regole, clicca] {
         clicca(algoritmi(), 1);
         EXPECT_EQ(algoritmi()->ListIndex(), 1);
         EXPECT_EQ(Righe(regole(), 4), (QStringList{"1", "1"}));
       }},
      {"running an algorithm in the builder",
       [this] {
         w->cmdCreaSistema_Action();
         auto* menu = guitest::Controllo<QComboBox>(w->cntCreaSist(), "cboAlgoritmi");
         menu->setCurrentIndex(menu->findText("Frequenti"));
         Numbers90* griglia = guitest::Controllo<Numbers90>(w->cntCreaSist(), "oNumeri");
         for (qint64 n = 1; n <= 90; ++n) griglia->DeselezionaNumero(n);
         for (qint64 n : {40, 41, 42}) griglia->SelezionaNumero(n);
       },
       [this] { guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdEseguiAlgoritmo")->Push(); },
       "Algoritmo non eseguito", [numeri] { EXPECT_EQ(numeri(), (QList<qint64>{40, 41, 42})); },
       [this, numeri] {
         guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdEseguiAlgoritmo")->Push();
         EXPECT_NE(numeri(), (QList<qint64>{40, 41, 42})) << "the rule chose its numbers";
       }},
  };
  const QString file = userDB::uDB()->DatabaseFile;
  qint64 attesaMassima = 0;
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    c.prepara();
    QApplication::processEvents();
    {
      AltroProgramma altro(file, QStringLiteral("begin exclusive"));
      guitest::DialogCapture dialoghi(true);
      QElapsedTimer t;
      t.start();
      c.premi();
      const qint64 ms = t.elapsed();
      attesaMassima = std::max(attesaMassima, ms);
      // Nowhere near SQLite's 10 s, with room for a loaded machine.
      EXPECT_LT(ms, 2000);
      // (A selection's columns are read on a worker: its answer follows.)
      ASSERT_TRUE(guitest::WaitUntil([&] { return !dialoghi.shown.isEmpty(); }, 30000));
      ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
      EXPECT_EQ(dialoghi.shown[0].message, c.messaggio);
      EXPECT_TRUE(dialoghi.shown[0].explanation.contains(userDB::MotivoOccupato()))
          << dialoghi.shown[0].explanation.toStdString();
      c.comeEra();
      if (QString::fromLatin1(c.cosa) == "selecting a saved system")
        guitest::SaveArtifact(w, "systems", "selection_refused_while_locked.png");
    }
    guitest::DialogCapture nessuno;
    c.letto();
    EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
  }
  std::printf("Longest wait of the window on a held reading: %lld ms\n", static_cast<long long>(attesaMassima));
  w->cmdStorico_Action();
}

}  // namespace

namespace {

// A hold begun while the program runs, met on three pages one after the
// other (a saved system chosen, an algorithm chosen, the print settings
// opened): one message, which the other pages join; once the other program
// lets go, the message closes by itself and the print settings fill by
// themselves, the player staying on their page. A second hold is said again.
TEST_F(LockedUserDatabase, AHoldMetOnThreePagesIsSaidOnceAndEndsEverywhere) {
  ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Frequenti", QDate(2024, 3, 6), {{5, 7}}), 0);
  w->cntAlgoritmi()->RefreshData();
  auto algoritmi = [this] { return guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi"); };
  auto clicca = [](ListGrid* g, int riga) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(riga, 2)).center());
  };
  contImpStampante* stampa = w->cntImpStampa();
  auto* zoom = guitest::Controllo<QLineEdit>(stampa, "txtZoomX");
  auto* riga = guitest::Controllo<QLabel>(stampa, "lblLog");
  const QString file = userDB::uDB()->DatabaseFile;
  for (int volta = 1; volta <= 2; ++volta) {
    SCOPED_TRACE(volta);
    // The pages as the player left them: the first system and the first
    // algorithm shown; the print settings never read the first time, read
    // the second.
    w->cmdSistemiSalvati_Action();
    Sistemi()->SetListIndex(0);
    ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
    w->cmdAlgoritmi_Action();
    algoritmi()->SetListIndex(0);
    if (volta == 1) {
      for (QLineEdit* campo : stampa->findChildren<QLineEdit*>()) campo->clear();
    } else {
      w->cmdTestStampa_Action();
      ASSERT_FALSE(zoom->text().isEmpty());
    }
    w->cmdStorico_Action();
    QApplication::processEvents();

    guitest::DialogCapture dialoghi;
    auto altro = std::make_unique<AltroProgramma>(file, QStringLiteral("begin exclusive"));
    w->cmdSistemiSalvati_Action();
    clicca(Sistemi(), 1);
    // The columns are read on a worker, which answers once it gives up.
    ASSERT_TRUE(guitest::WaitUntil([&] { return !dialoghi.shown.isEmpty(); }, 30000));
    w->cmdAlgoritmi_Action();
    clicca(algoritmi(), 1);
    w->cmdTestStampa_Action();
    guitest::WaitUntil([] { return false; }, 300);
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Sistema non mostrato");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(userDB::MotivoOccupato()));
    EXPECT_TRUE(riga->isVisibleTo(stampa) && riga->text().startsWith("Impossibile leggere le impostazioni di stampa"))
        << riga->text().toStdString();
    EXPECT_EQ(algoritmi()->ListIndex(), 0) << "the algorithm shown stays";
    guitest::SaveArtifact(w, "systems", QStringLiteral("hold_on_three_pages_%1.png").arg(volta));

    // Let go: the message closes by itself, the print settings fill, on
    // the page the player stays on; nothing more is said.
    altro.reset();
    ASSERT_TRUE(guitest::WaitUntil(
        [&] {
          return dialoghi.closed.contains("Sistema non mostrato") && !zoom->text().isEmpty() &&
                 !(riga->isVisibleTo(stampa) && riga->text().startsWith("Impossibile leggere"));
        },
        10000))
        << dialoghi.closed.join(" | ").toStdString() << " / " << riga->text().toStdString();
    EXPECT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(w->Stato().iPagina, 4);
    EXPECT_NE(zoom->text(), "0");
    guitest::SaveArtifact(w, "systems", QStringLiteral("hold_on_three_pages_%1_let_go.png").arg(volta));
  }
  w->cmdStorico_Action();
}

}  // namespace

namespace {

// Columns another program kept from being read stay said on the page; once
// the hold ends, the next command that needs them reads them and works at
// once, without the system being chosen again: the export, the check against
// a draw, the online play.
TEST_F(LockedUserDatabase, ColumnsKeptFromBeingReadAreReadByTheNextCommandOnceFree) {
  contSistemiSalvati* p = w->cntSistSalvati();
  w->cmdSistemiSalvati_Action();
  Sistemi()->SetListIndex(1);  // Alfa, two columns
  ASSERT_TRUE(testsupport::AttendiColonne(p));
  const qint64 alfa = Sistemi()->RowTag(1).Field("SS01_ID").IntegerValue();
  const QString file = userDB::uDB()->DatabaseFile;
  const QTemporaryDir dir;
  const QString csv = dir.filePath("alfa.csv");
  contSistemiSalvati::ScegliFileCsv() = [&csv](QWidget*, const QString&, const QString&, const QString&) { return csv; };
  {
    AltroProgramma altro(file, QStringLiteral("begin exclusive"));
    guitest::DialogCapture dialoghi;
    p->CaricaColonneSistema(alfa);
    ASSERT_TRUE(testsupport::AttendiColonne(p));
    ASSERT_EQ(p->Stato().colonne, contSistemiSalvati::Colonne::Illeggibili);
    // Still held: the export reads them again, says why it cannot and writes
    // nothing.
    guitest::Controllo<CustButton>(p, "cmdEsportaCSV")->Push();
    ASSERT_TRUE(guitest::WaitUntil([&] { return !dialoghi.shown.isEmpty(); }, 30000));
    ASSERT_TRUE(testsupport::AttendiColonne(p));
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Colonne non leggibili");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(userDB::MotivoOccupato()));
    EXPECT_FALSE(QFile::exists(csv));
  }
  guitest::DialogCapture dialoghi;
  guitest::Controllo<CustButton>(p, "cmdEsportaCSV")->Push();
  // The columns are read on a worker, and the export follows by itself.
  ASSERT_TRUE(guitest::WaitUntil([&] { return QFile::exists(csv) || !dialoghi.shown.isEmpty(); }, 30000));
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_EQ(p->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
  EXPECT_EQ(p->Stato().Ridotte.size(), 2u);
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("1;2;3;4;5;6\n1;2;3;4;5;7\n"));
  EXPECT_EQ(Sistemi()->ListIndex(), 1);
}

}  // namespace

namespace {

// A list that a hold begun while the program runs kept from being read (the
// file open, read a moment before) fills by itself once the other program
// lets go: the player stays where they are, no page is opened, nothing is
// said. The saved systems; the algorithms, and the builder's menu of them.
TEST_F(LockedUserDatabase, AListAHoldKeptFromBeingReadFillsByItselfOnceFree) {
  auto algoritmi = [this] { return guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi"); };
  auto menu = [this] { return guitest::Controllo<QComboBox>(w->cntCreaSist(), "cboAlgoritmi"); };
  struct Caso {
    const char* cosa;
    std::function<void()> aggiungi;    // written to the file before the hold
    std::function<void()> leggi;       // the page's reading, refused by the hold
    std::function<QStringList()> elenco;  // the names the page lists (and offers)
    QStringList letto;                 // what it lists once it is read
  };
  const Caso casi[] = {
      {"the saved systems",
       [] {
         testsupport::SalvaSistemaDiProva("Gamma", {11, 12, 13, 14, 15, 16}, {ClsColonna{1, 11, 12, 13, 14, 15, 16}},
                                          QDate(2024, 5, 3));
       },
       [this] { w->cntSistSalvati()->RefreshData(0); }, [this] { return Righe(Sistemi(), 2); },
       {"Gamma", "Beta", "Alfa"}},
      {"the algorithms",
       [] { ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Frequenti", QDate(2024, 3, 6), {{5, 7}}), 0); },
       [this] { w->cntAlgoritmi()->RefreshData(); },
       [algoritmi, menu] {
         QStringList nomi = Righe(algoritmi(), 2);
         nomi << QStringLiteral("menu:");
         for (int i = 0; i < menu()->count(); ++i)
           if (!menu()->itemText(i).trimmed().isEmpty()) nomi << menu()->itemText(i);
         return nomi;
       },
       {"Frequenti", "Ritardatari", "menu:", "Frequenti", "Ritardatari"}},
  };
  const QString file = userDB::uDB()->DatabaseFile;
  w->cmdStorico_Action();
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    const QStringList prima = c.elenco();
    c.aggiungi();
    auto altro = std::make_unique<AltroProgramma>(file, QStringLiteral("begin exclusive"));
    guitest::DialogCapture dialoghi;
    c.leggi();
    QApplication::processEvents();
    EXPECT_EQ(c.elenco(), prima) << "what was listed stays";
    altro.reset();
    ASSERT_TRUE(guitest::WaitUntil([&c] { return c.elenco() == c.letto; }, 30000))
        << c.elenco().join(" | ").toStdString();
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(w->Stato().iPagina, 0) << "the player stays on the archive page";
  }
}

}  // namespace

namespace {

QByteArray Impronta(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result();
}

// Asked to end from outside (SIGTERM as the session ends) while "Salva
// sistema" waits for the file another program holds (for the release, not
// inside SQLite): the save is given up at once, said in the debug log and
// kept for the next start to say, the window closes, and the file keeps
// every byte. In a process of its own,
// since the request holds for the whole process.
TEST(LockedUserDatabaseEnd, ASignalWhileASaveWaitsEndsItAtOnceWritingNothing) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(QStringLiteral("LockedUserDatabaseEnd.DISABLED_SignalWhileASaveWaits"), &output))
      << output.toStdString();
}

TEST(LockedUserDatabaseEnd, DISABLED_SignalWhileASaveWaits) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  guitest::StartProgramIn(appData);
  App::AscoltaFineDallEsterno(qApp);
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  guitest::DialogCapture dialoghi;
  w->cmdCreaSistema_Action();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 60000));
  ASSERT_TRUE(p->SistemaDisponibile());
  const QByteArray prima = Impronta(file);
  ASSERT_FALSE(prima.isEmpty());

  AltroProgramma altro(file, QStringLiteral("begin exclusive"));
  Log::Capture debug;
  {
    guitest::NamingAnswer<wNomeSistema> nome([](wNomeSistema& d) {
      d.txtNome->setText(QStringLiteral("Mai scritto"));
      d.cmdSalva->Push();
    });
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(nome.opened);
  }
  // It waits for the release: nothing begun, not even on a worker.
  ASSERT_FALSE(p->SalvataggioInCorso());
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  // The window closes and goes, with its pages (the save's end waited for),
  // while the other program still holds the file.
  const QPointer<wMain> finestra(w);
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return finestra.isNull();
      },
      60000))
      << debug.Lines().join("\n").toStdString();
  EXPECT_TRUE(debug.Contains(QStringLiteral("FileUtente - non scritto il sistema \"Mai scritto\": il programma si "
                                            "chiude, chiesto dall'esterno (il file era usato da un altro programma)")))
      << "the save's wait was given up on the request\n"
      << debug.Lines().join("\n").toStdString();
  // ... and the next start says so.
  QFile elenco(avvio::FileUtente::FileNonSalvati(QFileInfo(file).absolutePath() + "/"));
  ASSERT_TRUE(elenco.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(elenco.readAll())
                  .contains("\til sistema \"Mai scritto\"\til file era usato da un altro programma\n"));
  EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
  EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0);
}

}  // namespace
