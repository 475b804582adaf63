#pragma once
// What the pair window (wStatsFreqAmbi) and the triple window (wStatsFreqTerni)
// share: the form, the search on a worker thread with its polling timer, the
// owner-painted result grid and the imports into the system builder.
//
// A search ("Ricerca ...") empties the grid, disables the search and close
// buttons and starts ThrRicerca, which runs the frequency query on its own
// connection to the archive. TmrRicerca (300 ms, and once more as soon as the
// worker ends) takes the result on the user-interface thread: at most the
// number of rows chosen in cboMaxRis, most frequent first, row 0 selected and
// the import buttons enabled. A search that finds nothing or fails ends the
// same way with an empty grid that says so, the import buttons disabled (and
// hidden when the archive could not be read: nothing to import) and the
// search and close buttons enabled again. Closing the window stops the
// worker and waits for it, so no late result reaches a closed window.

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ListGrid.h"
#include "RecordSet.h"
#include "StatsFreqRicerca.h"
#include "StatsGridPalette.h"
#include "data/archive/mDB.h"

class CustButton;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The result grid takes its colours from StatsGridPalette.
class StatsFreqWindow : public QDialog, public StatsGridPalette {
  Q_OBJECT
 public:
  // What tells the two windows apart: texts, places, grid columns and query.
  struct Form {
    int numeri = 2;  // numbers per row
    QString titolo, descrizione, maxRis, ricerca, importa, importaAll, guida, nome;
    QRect rTitle, rDescr, rMaxRis, rCboMaxRis, rGrid, rElabora, rImporta, rImportaAll, rClose;
    QList<int> larghezze;
    std::optional<RecordSet> (*query)(DbRef) = nullptr;
  };

  ~StatsFreqWindow() override;

  std::optional<RecordSet> rsRic;

  // Controls.
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  CustButton* cmdElabora = nullptr;
  ListGrid* grdRis = nullptr;
  QLabel* lblMaxRis = nullptr;
  QComboBox* cboMaxRis = nullptr;
  QTimer* TmrRicerca = nullptr;
  StatsFreqRicerca ThrRicerca;
  CustButton* cmdImporta = nullptr;
  CustButton* cmdImportaAll = nullptr;
  CustButton* cmdGuida = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The note the grid shows when a search left it empty.
  QLabel* lblGrigliaVuota = nullptr;

  void cmdClose_Action();
  void cmdElabora_Action();
  void TmrRicerca_Action();
  // Numbers of the selected row.
  void cmdImporta_Action();
  // Numbers of every row.
  void cmdImportaAll_Action();
  void SettaGriglia();

  // From the search button until the result is in the grid.
  bool RicercaInCorso() const { return bRicercaInCorso; }
  // Rows shown for the item index of cboMaxRis: 100, 500, 1000, 5000.
  static qint64 LimiteRighe(int index);
  // Numbers of a row (columns 1..), and its count (last column).
  std::vector<qint64> NumeriRiga(int row) const;
  qint64 UsciteRiga(int row) const;

  // Texts the empty grid shows after a search; one that could not read the
  // archive says whether another program held it.
  QString TestoNessunRisultato() const;
  static QString TestoRicercaNonRiuscita(bool occupato = false);

  // Every way of closing ends here: the worker is stopped and waited for.
  void done(int result) override;

 protected:
  StatsFreqWindow(const Form& form, QWidget* parent);

  // Import of the numbers of every row whose count passes the test; the
  // counters are refreshed and the flag set whenever the grid has rows.
  void ImportaPerUscite(const std::function<bool(qint64)>& passa);

  // Import buttons, in the order the end of a search sets them.
  QList<CustButton*> ImportButtons;

 private:
  void Event_Open();
  void FermaRicerca();

  const Form form_;
  bool bRicercaInCorso = false;
};
