// "Aggiorna estrazioni" after a first start on a full disk, where the start
// could not put the archive in the data folder: the rows name the archive
// that could not be made and why (its copy at the start did not succeed, for
// the full disk), and what to do; never that the database "non è aperto". A
// process of its own: the program starts once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>

#include "CustButton.h"
#include "DiscoPiccolo.h"
#include "GuiTestSupport.h"
#include "ResultsSite.h"
#include "SingleWindow.h"
#include "SyncTestSupport.h"
#include "ui/main/wMain.h"
#include "wSync.h"

namespace {

TEST(DownloadFirstStartFullDisk, TheRowsSayTheArchiveCouldNotBeMade) {
  testsupport::DiscoPiccolo disco(2);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString dati = guitest::StartProgramOnAFullDisk(disco);
  ASSERT_FALSE(dati.isEmpty());
  ASSERT_FALSE(QFile::exists(dati + "Quintora.s3db")) << "no room for it";

  synctest::WithoutProxy();
  ResultsSite site;
  QString error;
  ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
  ASSERT_TRUE(site.Listen());
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());

  QPointer<wSync> w = SingleInstance<wSync>();
  w->ParentWindow = wMain::Instance();
  w->BackColor = wMain::Instance()->Stato().cColorBackground;
  w->bAggiornaStorico = false;
  w->Prepara();
  w->show();
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return !w->AggiornamentoInCorso(); }, 60000));
  const QStringList log = w->LogMessages();
  const QString perche = QStringLiteral(
      "l'archivio delle estrazioni non c'è: la sua copia nella cartella dei dati, all'avvio, non è riuscita perché "
      "il disco è pieno: libera spazio sul disco e riavvia il programma.");
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& r) { return r.endsWith(perche); }))
      << log.join(u'\n').toStdString();
  for (const QString& r : log)
    EXPECT_FALSE(r.contains(QStringLiteral("non è aperto"))) << log.join(u'\n').toStdString();
  EXPECT_EQ(log.last(), QStringLiteral("Aggiornamento interrotto.")) << log.join(u'\n').toStdString();
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_archivio_non_creato_disco_pieno.png"));
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull(); }, 10000));
  EXPECT_FALSE(QFile::exists(dati + "Quintora.s3db"));
}

}  // namespace
