/*
 * Builds a dialog that shows six average prizes and fills it while it is being constructed. The
 * constructor creates the labels, the box and the buttons, then calls Event_Open, which runs one
 * archive query and copies columns of its first row into the labels of cntRiep. A query that
 * yields no row leaves those labels untouched, and a read failure also puts a note over the box.
 */
#include "wStatsImpMediVinc.h"

#include <QLabel>
#include <QPushButton>

#include "CustButton.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "contImpMediVinc.h"
#include "data/archive/mDB.h"

wStatsImpMediVinc::wStatsImpMediVinc(QWidget* parent) : QDialog(parent) {
  statsframe::SetupWindow(this, 650, 300, QStringLiteral("Importi Medi per Vincita"));

  lblTitle = statsframe::MakeLabel(this, "lblTitle", QRect(20, 20, 285, 40), QStringLiteral("Importi Medi per Vincita"),
                                   24, true);
  cmdGuida = statsframe::MakeHelpButton(this, QRect(540, 10, 100, 32), QStringLiteral("/importi-medi/"));
  lblDescr = statsframe::MakeLabel(
      this, "lblDescr", QRect(20, 70, 328, 164),
      QStringLiteral("Questi sono gli Importi Medi per Vincita e fanno riferimento a tutte le estrazioni del "
                     "SuperEnalotto fino all'ultima estrazione sincronizzata.\n\n"
                     "Per ogni punteggio viene ricalcolata la media ad ogni estrazione. Quando un punteggio non ha "
                     "vincenti, come a volte accade per il 5+1, il valore zero non viene considerato nella media."
                     "\n\n"),
      14, true);

  cntRiep = new contImpMediVinc(this);
  cntRiep->setObjectName("cntRiep");
  cntRiep->setGeometry(360, 62, 270, 202);
  cntRiep->SetBorderWith(1);
  cntRiep->SetColorBack(QColor(0xFF, 0xFF, 0xFF));
  cntRiep->SetColorBorder(QColor(0x19, 0x19, 0x19));
  cntRiep->SetColorText(QColor(0x19, 0x19, 0x19));

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", QRect(20, 248, 200, 32), QStringLiteral("Chiudi"));
  connect(cmdClose, &CustButton::Action, this, &wStatsImpMediVinc::cmdClose_Action);
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);
  lblNonLetto = statsframe::MakeNote(cntRiep);

  // Has to come last: it writes to lblNonLetto and to the labels of cntRiep, which are null until
  // created above.
  Event_Open();
}

wStatsImpMediVinc::~wStatsImpMediVinc() = default;

void wStatsImpMediVinc::Event_Open() {
  std::optional<RecordSet> rs = mDB::GetRs_MediaVincite();
  // A missing record set counts as a failure only together with the error flag; without that flag
  // the note stays empty.
  const bool fallito = !rs && mDB::Resolve().Error;
  statsfreq::SetEmptyNote(lblNonLetto, fallito ? statsframe::TestoNonLetto(QStringLiteral("Importi medi non letti"),
                                                                           mDB::Occupato())
                                               : QString());
  // The note is set before this return, so a failed read is still explained.
  if (!rs || rs->RecordCount() <= 0) return;
  rs->MoveFirst();
  // Pairs each column with its label, so the loop below needs no case per category; a further
  // category needs a row here and a larger array size.
  const struct {
    const char* colonna;
    QLabel* etichetta;
  } righe[6] = {{"MEDIA_QUOTA_2", cntRiep->lblInfoMed2},   {"MEDIA_QUOTA_3", cntRiep->lblInfoMed3},
                {"MEDIA_QUOTA_4", cntRiep->lblInfoMed4},   {"MEDIA_QUOTA_5", cntRiep->lblInfoMed5},
                {"MEDIA_QUOTA_5P", cntRiep->lblInfoMed5p}, {"MEDIA_QUOTA_6", cntRiep->lblInfoMed6}};
  for (const auto& r : righe) {
    r.etichetta->setText(mDB::FormatNumber(rs->Field(r.colonna).DoubleValue(), 2) + QStringLiteral(" €"));
  }
}

void wStatsImpMediVinc::cmdClose_Action() { close(); }
