// "Salva sistema" after a first start on a full disk, where the start could
// not put the user database in the data folder: refused, and the refusal
// names the true cause (the file is not there: its copy at the start did not
// succeed, for the full disk) and what to do; never that the file "non è
// aperto", nor that a file that is not there "è rimasto com'era". A process
// of its own: the program starts once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <optional>

#include "BuilderSupport.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DialogAnswer.h"
#include "DiscoPiccolo.h"
#include "GuiTestSupport.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

TEST(SaveSystemFirstStartFullDisk, TheRefusalSaysTheUserDatabaseCouldNotBeMade) {
  testsupport::DiscoPiccolo disco(2);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString dati = guitest::StartProgramOnAFullDisk(disco);
  ASSERT_FALSE(dati.isEmpty());
  ASSERT_FALSE(QFile::exists(dati + "UserData.s3db")) << "no room for it";
  wMain* w = wMain::Instance();

  ASSERT_TRUE(testsupport::ElaboraSistema(w, {3, 14, 15, 26, 35, 58, 79}));
  contCreaSistema* p = w->cntCreaSist();

  std::optional<guitest::ShownDialog> detto;
  mFunz::DialogHandler h;
  h.showDialog = [&](const QString& t, const QString& m, const QString& e, bool) {
    if (!detto) detto = guitest::ShownDialog{t, m, e};
  };
  h.askYesNo = [](const QString&, const QString&, const QString&) { return true; };
  const mFunz::DialogHandler prima = mFunz::SetDialogHandler(h);
  {
    guitest::NamingAnswer<wNomeSistema> nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(guitest::WaitUntil([p, &detto] { return detto.has_value() && !p->SalvataggioInCorso(); }, 60000));
  }
  mFunz::SetDialogHandler(prima);
  EXPECT_EQ(detto->title, "Salva sistema");
  EXPECT_EQ(detto->message, "Sistema non salvato");
  EXPECT_EQ(detto->explanation,
            "Il sistema non è stato salvato. Causa: il file dei sistemi salvati, degli algoritmi e delle "
            "impostazioni di stampa non c'è: la sua copia nella cartella dei dati, all'avvio, non è riuscita perché "
            "il disco è pieno: libera spazio sul disco e riavvia il programma.");
  // No file, none that "stayed as it was".
  EXPECT_FALSE(detto->explanation.contains("com'era"));
  EXPECT_FALSE(detto->explanation.contains("non è aperto"));
  EXPECT_FALSE(QFile::exists(dati + "UserData.s3db"));
  w->cmdStorico_Action();
}

}  // namespace
