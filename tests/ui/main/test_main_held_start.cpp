// The program started while another program holds the archive exclusively
// (nothing of it can be read): the window comes without waiting for the
// file, says over itself that another program uses the archive, and every
// command that reads the archive says so in the one text that asks to close
// the other program. The archive is neither replaced nor written meanwhile,
// though a replacement by the newer reference copy is due; once the other
// program lets it go, the program does what a start does with it and the
// banner, the archive page, the saved-systems page's draws and the builder's
// pickers read it, without a restart. A process of its own: the program
// starts once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "AltroProgramma.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Log.h"
#include "Numbers90.h"
#include "SingleWindow.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "stats/StatsWindows.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wSync.h"

namespace {

QByteArray Hash(const QString& file) {
  return QCryptographicHash::hash(damagedfolders::Bytes(file), QCryptographicHash::Sha256).toHex();
}

QString Version(const QString& file) {
  DbSQLite db(file);
  return db.Connect() ? mDB::GetDatabaseVersionIni(db) : QStringLiteral("<chiuso>");
}

QString Held(const QString& what) { return what + QStringLiteral(" perché ") + mDB::MotivoOccupato() + "."; }

// The numbers selected on the builder's grid.
int Selected(contCreaSistema* builder) {
  int n = 0;
  Numbers90* grid = guitest::Controllo<Numbers90>(builder, "oNumeri");
  for (qint64 k = 1; k <= 90; ++k) n += grid->Numeri[static_cast<size_t>(k)] == 1 ? 1 : 0;
  return n;
}

// "Numeri più ritardatari" for the ten most delayed numbers, as the player
// asks for it on the builder.
void AskTheMostDelayed(contCreaSistema* builder) {
  guitest::Controllo<QComboBox>(builder, "cboRitardatari")->setCurrentIndex(0);  // "Seleziona"
  guitest::Controllo<QLineEdit>(builder, "txtRitardatari")->setText("10");
  guitest::Controllo<CustButton>(builder, "cmdRitardatari")->Push();
}

// A pair search, from its button to its end; the note the grid shows when it
// found nothing (empty when it found rows).
QString PairSearch() {
  auto* w = SingleInstance<wStatsFreqAmbi>();
  w->show();
  w->cmdElabora->Push();
  EXPECT_TRUE(guitest::WaitUntil([w] { return !w->RicercaInCorso(); }, 30000));
  const QString note = w->lblGrigliaVuota->isVisible() ? w->lblGrigliaVuota->text() : QString();
  const int rows = w->grdRis->ListCount();
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return note.isEmpty() && rows == 0 ? QStringLiteral("<vuota>") : note;
}

TEST(HeldArchiveStart, TheWindowComesSaysItAndReadsTheArchiveOnceFree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  // The files of an earlier start, the archive older than the reference
  // copy the program ships: a start replaces it.
  const QString archive = damagedfolders::FirstStart(appData) + "Quintora.s3db";
  {
    DbSQLite db(archive);
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("update IM01_SETTINGS set IM01_VERSION = '2.40' where IM01_ID = 1");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }
  const QByteArray before = Hash(archive);

  Log::Capture log;
  auto altro = std::make_unique<testsupport::AltroProgramma>(archive);
  QElapsedTimer t;
  t.start();
  guitest::StartProgramIn(appData);
  std::printf("Start with the archive held: %lld ms\n", static_cast<long long>(t.elapsed()));
  wMain* w = wMain::Instance();
  ASSERT_TRUE(w->isVisible());
  // The start went on without the file: its opening still waits.
  EXPECT_TRUE(mDB::InAttesa());
  ASSERT_EQ(guitest::StartDialogs(), QStringList{"L'archivio delle estrazioni è usato da un altro programma."});
  const guitest::ShownDialog said = guitest::StartDialogsShown().at(0);
  EXPECT_TRUE(said.overTheWindow);
  EXPECT_TRUE(said.explanation.contains("Le estrazioni saranno lette appena l'altro programma lascia libero il file"))
      << said.explanation.toStdString();
  EXPECT_FALSE(said.explanation.contains("riavvia")) << said.explanation.toStdString();
  auto* draws = guitest::Controllo<ListGrid>(w, "grdEstrazioni");
  EXPECT_EQ(draws->ListCount(), 0);
  EXPECT_EQ(w->Stato().dTotJackpot, 0);
  guitest::SaveArtifact(w, "main", "avvio_archivio_tenuto.png");

  // Every command that reads the archive says the one text, never that the
  // archive is not open.
  contCreaSistema* builder = w->cntCreaSist();
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  {
    guitest::DialogCapture dialogs;
    AskTheMostDelayed(builder);
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialogs.shown[0].message, "Numeri non scelti");
    EXPECT_TRUE(dialogs.shown[0].explanation.contains(QStringLiteral(" perché ") + mDB::MotivoOccupato() + "."))
        << dialogs.shown[0].explanation.toStdString();
    EXPECT_FALSE(dialogs.shown[0].explanation.contains("non è aperto")) << dialogs.shown[0].explanation.toStdString();
    EXPECT_EQ(Selected(builder), 0);
  }
  EXPECT_EQ(PairSearch(), Held("Ricerca non riuscita"));
  {
    guitest::DialogCapture dialogs;
    wSync* sync = SingleInstance<wSync>();
    sync->ParentWindow = w;
    sync->bAggiornaStorico = false;
    sync->Prepara();
    sync->show();
    ASSERT_TRUE(guitest::WaitUntil([sync] { return sync->LogCount() > 0; }, 10000));
    EXPECT_EQ(sync->LogMessages().value(0), Held("Ultima sincronizzazione non letta"));
    guitest::SaveArtifact(sync, "main", "avvio_archivio_tenuto_scarica.png");
    sync->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push();
  EXPECT_EQ(Hash(archive), before) << "the archive was written while held";
  EXPECT_FALSE(log.Contains("bSovrascriviDB: SI"));

  // The other program lets it go: the start's work on it is done, and the
  // window reads it, with no command given; the start's message on the
  // hold, said already, closes once the draws are read.
  guitest::DialogCapture chiusi;
  altro.reset();
  ASSERT_TRUE(guitest::WaitUntil([&] { return draws->ListCount() > 0 && w->Stato().dTotJackpot > 0; }, 30000))
      << log.Lines().join(u'\n').toStdString();
  EXPECT_EQ(chiusi.closed, QStringList{"L'archivio delle estrazioni è usato da un altro programma."});
  EXPECT_TRUE(chiusi.shown.isEmpty()) << chiusi.Messages().join(" | ").toStdString();
  EXPECT_FALSE(mDB::InAttesa());
  EXPECT_TRUE(log.Contains("bSovrascriviDB: SI")) << "the replacement due is made once the archive is free";
  EXPECT_EQ(Version(archive), "2.48");
  EXPECT_TRUE(log.Contains("wMain - archivio delle estrazioni aperto dopo l'avvio"));
  // The saved-systems page scores against the newest draw, its list read.
  EXPECT_EQ(w->cntSistSalvati()->Stato().scelta.concorso, w->cntStorico()->Stato().concorso);
  EXPECT_GT(w->cntSistSalvati()->Stato().scelta.concorso, 0);
  EXPECT_GT(guitest::Controllo<QComboBox>(w->cntSistSalvati(), "cboConcorso")->count(), 1);
  guitest::SaveArtifact(w, "main", "avvio_archivio_tenuto_poi_libero.png");

  // The commands read it, and say nothing.
  guitest::DialogCapture none;
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  AskTheMostDelayed(builder);
  EXPECT_EQ(Selected(builder), 10);
  EXPECT_EQ(PairSearch(), QString());
  EXPECT_TRUE(none.shown.isEmpty()) << none.Messages().join(" | ").toStdString();
  guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push();
}

}  // namespace
