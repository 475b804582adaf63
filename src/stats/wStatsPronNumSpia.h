#pragma once
// Statistics window "Pronostico numeri Spia e Simpatici": the latest 3000 draws,
// newest first; for each number of the selected draw its five sympathetic
// numbers (the numbers drawn most often in the draw that follows a draw holding
// it) rated with stars; in the draw that came next (the row above the selected
// one) the numbers that were sympathetic are ringed; the sympathetic numbers go
// into the system builder's grid. An archive that cannot be read leaves both
// lists empty, says why over the draw list and offers nothing to import.

#include <QDialog>
#include <QString>
#include <array>

#include "StatsGridPalette.h"
#include "data/archive/mDB_Stats.h"

class CustButton;
class QLabel;
class QPushButton;
class ListGrid;

// The two lists take their colours (read at every paint) from StatsGridPalette.
class wStatsPronNumSpia : public QDialog, public StatsGridPalette {
  Q_OBJECT
 public:
  explicit wStatsPronNumSpia(QWidget* parent = nullptr);
  ~wStatsPronNumSpia() override;

  // How many draws the list shows at most.
  static constexpr int kMaxEstrazioni = 3000;

  QString QueryFiltro;
  QString QueryOrder;
  // True while grdSimp holds the sympathetic numbers of the selected draw and
  // that draw has a following draw in the list (it is not row 0).
  bool SimpaticiCaricati = false;

  // Form.
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  ListGrid* grdEstr = nullptr;
  CustButton* cmdGuida = nullptr;
  CustButton* cmdImporta = nullptr;
  CustButton* cmdImportaTutto = nullptr;
  QPushButton* pushChiudi = nullptr;
  ListGrid* grdSimp = nullptr;
  QLabel* lblDescrSimp = nullptr;
  // The note the draw list shows when the archive could not be read.
  QLabel* lblGrigliaVuota = nullptr;

  // Events and methods.
  void cmdClose_Action();
  void grdEstr_Change();
  void cmdImporta_Action();
  void cmdImportaTutto_Action();
  void pushChiudi_Action();
  void grdSimp_Change();
  void SettaGriglie();
  void Elabora();
  void ElaboraSimpatici();

  // The sympathetic list of a number (seven elements, as mDB::GetNumeriSimpatici
  // gives it), from the tallies read when the draw list was loaded.
  mDB::NumberList Simpatici(qint64 numero) const;
  // Stars of a total: below 90 none, then one more for every 10 up to five at 130.
  static int Stelle(qint64 totale);
  // Whether a cell of the draw list is ringed: a number of the draw after the
  // selected one that is among the sympathetic numbers shown (each
  // comparison written to the debug log, up to the first match).
  bool Segnato(int row, int column) const;

 protected:
  // Esc and the title bar's close button end up in "Chiudi".
  void reject() override;

 private:
  void Event_Open();

  // Row n: the sympathetic list of n, for n = 1..90 (row 0: seven zeros).
  std::array<mDB::NumberList, 91> simpatici_;
};
