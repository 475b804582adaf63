// The statistics windows while another program holds the archive exclusively
// (nothing of it can be read): each window opens, or shows the figures asked
// for, without keeping the window's thread waiting; it says in Italian, where
// the player looks, that another program uses the archive and to close it,
// shows no figure made up in place of the ones it could not read, and offers
// nothing to import. Once the archive is free the window reads it again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <cstdio>
#include <functional>
#include <memory>

#include "AltroProgramma.h"
#include "BoxNumber.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90light.h"
#include "StatsFreqFixture.h"
#include "stats/StatsWindows.h"

namespace {

using statsfreqtest::CloseNow;

// The first draws of the history, with every statistic the store keeps.
std::vector<statsfixture::Draw> SomeDraws() {
  const auto& all = statsfreqtest::HistoryDraws();
  return {all.begin(), all.begin() + 120};
}

QString Held(const char* what) {
  return QString::fromUtf8(what) + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".");
}

// One window: how it is opened and asked for its figures, the note that must
// say the archive is held, and its import buttons (none shown).
struct Case {
  const char* name;
  std::function<QDialog*()> open;
  std::function<QLabel*(QDialog*)> note;
  QString text;
  std::function<QList<QWidget*>(QDialog*)> imports = [](QDialog*) { return QList<QWidget*>(); };
};

template <class T>
T* Shown() {
  auto* w = new T;
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

template <class T>
T* As(QDialog* w) {
  return static_cast<T*>(w);
}

// The windows that read the archive on the window's thread.
std::vector<Case> WindowThreadCases() {
  return {
      {"Pronostico numeri in base ai ritardi", [] { return Shown<wStatsPronNumRit>(); },
       [](QDialog* w) { return As<wStatsPronNumRit>(w)->lblGrigliaVuota; }, Held("Calcolo non riuscito"),
       [](QDialog* w) {
         return QList<QWidget*>{As<wStatsPronNumRit>(w)->cmdImporta, As<wStatsPronNumRit>(w)->cmdImportaTutto};
       }},
      {"Pronostico numeri Spia e Simpatici", [] { return Shown<wStatsPronNumSpia>(); },
       [](QDialog* w) { return As<wStatsPronNumSpia>(w)->lblGrigliaVuota; }, Held("Estrazioni non lette"),
       [](QDialog* w) {
         return QList<QWidget*>{As<wStatsPronNumSpia>(w)->cmdImporta, As<wStatsPronNumSpia>(w)->cmdImportaTutto};
       }},
      {"Cronomia Frequenze", [] { return Shown<wStatsCronomiaFreq>(); },
       [](QDialog* w) { return As<wStatsCronomiaFreq>(w)->lblNonLetto; }, Held("Classifica non letta")},
      {"Cronomia Ritardi", [] { return Shown<wStatsCronomiaRit>(); },
       [](QDialog* w) { return As<wStatsCronomiaRit>(w)->lblNonLetto; }, Held("Classifica non letta")},
      {"Importi Medi per Vincita", [] { return Shown<wStatsImpMediVinc>(); },
       [](QDialog* w) { return As<wStatsImpMediVinc>(w)->lblNonLetto; }, Held("Importi medi non letti")},
      {"Firma Grafica Estrazioni", [] { return Shown<wStatsFirmaGrafica>(); },
       [](QDialog* w) { return As<wStatsFirmaGrafica>(w)->lblNonLetto; }, Held("Estrazioni dell'anno non lette")},
      {"Andamento dei numeri nel tempo",
       [] {
         auto* w = Shown<wStatsAndamentoNumeri>();
         w->cmdSelTutti->Push();
         return w;
       },
       [](QDialog* w) { return As<wStatsAndamentoNumeri>(w)->lblNonLetto; }, Held("Andamento non letto")},
      {"Andamento dei ritardi per numero",
       [] {
         auto* w = Shown<wStatsAndamentoRitardi>();
         w->oNum->SelezionaNumero(17);
         w->oNum_Action(17, 1);
         return w;
       },
       [](QDialog* w) { return As<wStatsAndamentoRitardi>(w)->lblNonLetto; }, Held("Ritardi non letti")},
  };
}

class HeldArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::StartProgram(); }
  void SetUp() override {
    ASSERT_TRUE(archive.Ok());
    ASSERT_TRUE(swap.Connected());
  }
  statsfreqtest::FixtureArchive archive{SomeDraws()};
  statsfreqtest::ArchiveSwap swap{archive.Path()};
};

}  // namespace

TEST_F(HeldArchive, EveryWindowSaysSoAtOnceAndOffersNothingToImport) {
  for (const Case& c : WindowThreadCases()) {
    SCOPED_TRACE(c.name);
    {
      testsupport::AltroProgramma hold(archive.Path());
      QElapsedTimer clock;
      clock.start();
      QDialog* w = c.open();
      EXPECT_LT(clock.elapsed(), 1000) << "the window's thread waited for the archive";
      QLabel* note = c.note(w);
      ASSERT_NE(note, nullptr);
      EXPECT_TRUE(note->isVisible());
      EXPECT_EQ(note->text(), c.text);
      for (QWidget* b : c.imports(w)) EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
      if (auto* trend = qobject_cast<wStatsAndamentoRitardi*>(w))
        for (BoxNumber* b : {trend->oMedio, trend->oMassimo, trend->oAttuale, trend->oNumUscite, trend->oPronostico})
          EXPECT_EQ(b->Valore, "-") << "no 0 made up";
      guitest::SaveArtifact(w, "stats", QStringLiteral("%1_archivio_tenuto.png").arg(w->metaObject()->className()));
      CloseNow(w);
    }
    // Free again: the same window reads the archive and says nothing of it.
    QDialog* w = c.open();
    EXPECT_FALSE(c.note(w)->isVisible()) << c.note(w)->text().toStdString();
    for (QWidget* b : c.imports(w)) EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    CloseNow(w);
  }
}

// The searches that run on a worker wait for the archive there, the window
// free meanwhile; one that could not read it says why in its lists and
// offers nothing to import.
TEST_F(HeldArchive, ASearchOnAWorkerSaysSoAndOffersNothingToImport) {
  testsupport::AltroProgramma hold(archive.Path());
  {
    SCOPED_TRACE("Frequenze Ambi");
    auto* w = Shown<wStatsFreqAmbi>();
    w->cmdElabora->Push();
    ASSERT_TRUE(guitest::WaitUntil([w] { return !w->RicercaInCorso(); }, 30000));
    EXPECT_TRUE(w->lblGrigliaVuota->isVisible());
    EXPECT_EQ(w->lblGrigliaVuota->text(), Held("Ricerca non riuscita"));
    for (QWidget* b : {static_cast<QWidget*>(w->cmdImporta), static_cast<QWidget*>(w->cmdImportaAll)})
      EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    guitest::SaveArtifact(w, "stats", "wStatsFreqAmbi_archivio_tenuto.png");
    CloseNow(w);
  }
  {
    SCOPED_TRACE("Frequenze Gemelli");
    auto* w = Shown<wStatsFreqGemelli>();
    w->cmdElabora->Push();
    ASSERT_TRUE(guitest::WaitUntil([w] { return !w->RicercaInCorso(); }, 30000));
    for (QLabel* note : w->lblGrigliaVuota) {
      EXPECT_TRUE(note->isVisible());
      EXPECT_EQ(note->text(), Held("Ricerca non riuscita"));
    }
    for (int part = 1; part <= 3; ++part) EXPECT_FALSE(w->PulsanteImporta(part)->isVisible()) << part;
    guitest::SaveArtifact(w, "stats", "wStatsFreqGemelli_archivio_tenuto.png");
    CloseNow(w);
  }
}

// Closed while its search waits on the held archive (Esc, the close button
// being disabled), a frequency window goes at once: its worker's wait, the
// opening's included, ends at the stop, the window's thread does not wait for
// SQLite's own wait, and no result reaches the closed window. How long the
// close takes is measured by the benchmark; here it only must not be the wait.
TEST_F(HeldArchive, AFrequencyWindowClosedDuringAHeldSearchGoesAtOnce) {
  struct Finestra {
    const char* name;
    std::function<QDialog*()> open;
    std::function<bool(QDialog*)> searching;
  };
  const Finestra finestre[] = {
      {"Frequenze Ambi",
       [] {
         auto* w = Shown<wStatsFreqAmbi>();
         w->cmdElabora->Push();
         return w;
       },
       [](QDialog* w) { return As<wStatsFreqAmbi>(w)->RicercaInCorso(); }},
      {"Frequenze Gemelli",
       [] {
         auto* w = Shown<wStatsFreqGemelli>();
         w->cmdElabora->Push();
         return w;
       },
       [](QDialog* w) { return As<wStatsFreqGemelli>(w)->RicercaInCorso(); }},
  };
  testsupport::AltroProgramma hold(archive.Path());
  for (const Finestra& f : finestre) {
    SCOPED_TRACE(f.name);
    QPointer<QDialog> w = f.open();
    ASSERT_TRUE(f.searching(w));
    QElapsedTimer clock;
    clock.start();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
    const qint64 ms = clock.elapsed();
    std::printf("%s closed during a held search in %lld ms\n", f.name, static_cast<long long>(ms));
    EXPECT_FALSE(w->isVisible());
    // SQLite would have waited 10 s for the lock.
    EXPECT_LT(ms, 5000) << "the close waited for the held archive";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
  }
}
