/*
 * Configures the shared frequency window for triples. FormTerni gathers the texts, rectangles,
 * widths and query that StatsFreqWindow receives before this class's own constructor body runs;
 * the body then adds a single threshold import button. Its click handler delegates to
 * ImportaPerUscite with a test on the number of draws.
 */
#include "wStatsFreqTerni.h"

#include "CustButton.h"
#include "StatsChronoFrame.h"
#include "data/archive/mDB_Stats.h"

namespace {

StatsFreqWindow::Form FormTerni() {
  StatsFreqWindow::Form f;
  f.nome = QStringLiteral("wStatsFreqTerni");
  f.numeri = 3;
  f.titolo = QStringLiteral("Frequenze Terni");
  f.descrizione = QStringLiteral(
      "La Frequenza Terni è il numero di volte che un terno è uscito in tutte le estrazioni.\n"
      "Verranno ricercate tutte le combinazioni di Terni possibili e confrontate con tutte le estrazioni "
      "dall'inizio ad oggi.");
  f.maxRis = QStringLiteral("Terni più frequenti da mostrare:");
  f.ricerca = QStringLiteral("Ricerca Terni");
  f.importa = QStringLiteral("Importa la tripla nel sistema");
  f.importaAll = QStringLiteral("Importa tutte le triple nel sistema");
  f.guida = QStringLiteral("/frequenze-terni/");
  f.rTitle = QRect(20, 20, 608, 40);
  f.rDescr = QRect(20, 70, 710, 50);
  f.rMaxRis = QRect(20, 130, 210, 22);
  f.rCboMaxRis = QRect(232, 130, 110, 20);
  f.rGrid = QRect(20, 170, 450, 365);
  f.rElabora = QRect(480, 170, 250, 32);
  f.rImporta = QRect(480, 290, 250, 32);
  f.rImportaAll = QRect(480, 378, 250, 32);
  f.rClose = QRect(480, 503, 250, 32);
  // Five widths for numeri = 3, together 420 pixels in a grid 450 wide; a change of numeri needs
  // this list changed with it.
  f.larghezze = {90, 80, 80, 80, 90};
  f.query = &mDB::GetRs_StatsFreqTerni;
  return f;
}

}  // namespace

wStatsFreqTerni::wStatsFreqTerni(QWidget* parent) : StatsFreqWindow(FormTerni(), parent) {
  cmdImportaMag5 = statsframe::MakeCommandButton(this, "cmdImportaMag5", QRect(480, 334, 250, 32), QStringLiteral("Importa triple > 5 uscite"));
  cmdImportaMag5->setEnabled(false);
  connect(cmdImportaMag5, &CustButton::Action, this, &wStatsFreqTerni::cmdImportaMag5_Action);
  // Kept in screen order: the added button sits at y 334, between those at 290 and 378.
  ImportButtons = {cmdImporta, cmdImportaMag5, cmdImportaAll};
}

wStatsFreqTerni::~wStatsFreqTerni() = default;

void wStatsFreqTerni::cmdImportaMag5_Action() {
  // Strictly more: a triple drawn 6 times passes, one drawn 5 times does not.
  ImportaPerUscite([](qint64 uscite) { return uscite > 5; });
}
