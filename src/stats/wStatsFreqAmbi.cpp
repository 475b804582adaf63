/*
 * Supplies the pair-specific half of a frequency window whose common behaviour sits in
 * StatsFreqWindow. FormAmbi packs texts, layout, column widths and the archive query into a Form,
 * which the constructor hands to the base before adding two import buttons of its own. Each extra
 * button passes a test on the draw count to ImportaPerUscite, so the two handlers differ in
 * nothing but that test.
 */
#include "wStatsFreqAmbi.h"

#include "CustButton.h"
#include "StatsChronoFrame.h"
#include "data/archive/mDB_Stats.h"

namespace {

StatsFreqWindow::Form FormAmbi() {
  StatsFreqWindow::Form f;
  f.nome = QStringLiteral("wStatsFreqAmbi");
  f.numeri = 2;
  f.titolo = QStringLiteral("Frequenze Ambi");
  f.descrizione = QStringLiteral(
      "La Frequenza Ambi è il numero di volte che un ambo è uscito in tutte le estrazioni.\n"
      "Verranno ricercate tutte le combinazioni di Ambi possibili e confrontate con tutte le estrazioni "
      "dall'inizio ad oggi.");
  f.maxRis = QStringLiteral("Ambi più frequenti da mostrare:");
  f.ricerca = QStringLiteral("Ricerca Ambi");
  f.importa = QStringLiteral("Importa la coppia di numeri nel sistema");
  f.importaAll = QStringLiteral("Importa tutte le coppie di numeri nel sistema");
  f.guida = QStringLiteral("/frequenze-ambi/");
  f.rTitle = QRect(20, 20, 500, 40);
  f.rDescr = QRect(20, 70, 710, 70);
  f.rMaxRis = QRect(20, 140, 210, 22);
  f.rCboMaxRis = QRect(242, 140, 110, 20);
  f.rGrid = QRect(20, 175, 380, 360);
  f.rElabora = QRect(412, 175, 318, 32);
  f.rImporta = QRect(412, 270, 318, 32);
  f.rImportaAll = QRect(412, 402, 318, 32);
  f.rClose = QRect(412, 503, 318, 32);
  // Two more widths than numeri, so 4 for a pair; they add up to 340 of the 380 pixels of rGrid.
  f.larghezze = {90, 80, 80, 90};
  f.query = &mDB::GetRs_StatsFreqAmbi;
  return f;
}

}  // namespace

wStatsFreqAmbi::wStatsFreqAmbi(QWidget* parent) : StatsFreqWindow(FormAmbi(), parent) {
  cmdImporta25 = statsframe::MakeCommandButton(this, "cmdImporta25", QRect(412, 314, 318, 32), QStringLiteral("Importa le coppie con più di 25 uscite"));
  cmdImporta5 = statsframe::MakeCommandButton(this, "cmdImporta5", QRect(412, 358, 318, 32), QStringLiteral("Importa le coppie con meno di 5 uscite"));
  cmdImporta25->setEnabled(false);
  cmdImporta5->setEnabled(false);
  connect(cmdImporta25, &CustButton::Action, this, &wStatsFreqAmbi::cmdImporta25_Action);
  connect(cmdImporta5, &CustButton::Action, this, &wStatsFreqAmbi::cmdImporta5_Action);
  // Listed from top to bottom as placed, at y 270, 314, 358 and 402.
  ImportButtons = {cmdImporta, cmdImporta25, cmdImporta5, cmdImportaAll};
}

wStatsFreqAmbi::~wStatsFreqAmbi() = default;

void wStatsFreqAmbi::cmdImporta25_Action() {
  // Strictly more: 26 passes, 25 does not.
  ImportaPerUscite([](qint64 uscite) { return uscite > 25; });
}

void wStatsFreqAmbi::cmdImporta5_Action() {
  // Strictly fewer: 4 passes, 5 does not, so counts from 5 to 25 match neither threshold button.
  ImportaPerUscite([](qint64 uscite) { return uscite < 5; });
}
