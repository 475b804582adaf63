#pragma once
// Statistics window "Frequenze Gemelli": how many draws held each twin number
// (11, 22, ... 88), each pair and each triple of twins, in three lists filled
// by one search on a worker thread; each list's button selects the twins of its
// selected row on the system builder's grid. A search that cannot read the
// archive says why in its lists and offers nothing to import.

#include <QDialog>
#include <array>

#include "StatsFreqRicerca.h"
#include "StatsGridPalette.h"

class CustButton;
class QLabel;
class QPushButton;
class QTimer;
class ListGrid;

// The three lists take their colours (read at every paint) from StatsGridPalette.
class wStatsFreqGemelli : public QDialog, public StatsGridPalette {
  Q_OBJECT
 public:
  explicit wStatsFreqGemelli(QWidget* parent = nullptr);
  ~wStatsFreqGemelli() override;

  // The queries the search runs (empty: the archive's three twin queries).
  StatsFreqRicerca::Query QueryRicerca;

  // Form.
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  CustButton* cmdElabora = nullptr;
  ListGrid* grdRis1 = nullptr;
  QTimer* TmrRicerca1 = nullptr;
  ListGrid* grdRis2 = nullptr;
  QTimer* TmrRicerca2 = nullptr;
  ListGrid* grdRis3 = nullptr;
  QTimer* TmrRicerca3 = nullptr;
  CustButton* cmdImporta1 = nullptr;
  CustButton* cmdImporta2 = nullptr;
  CustButton* cmdImporta3 = nullptr;
  CustButton* cmdGuida = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The notes of the three lists when a search could not read the archive.
  std::array<QLabel*, 3> lblGrigliaVuota{};

  // Events and methods.
  void SettaGriglia();
  void cmdElabora_Action();
  void TmrRicerca_Action(int part);
  void cmdImporta_Action(int part);
  void cmdClose_Action();
  void pushChiudi_Action();

  // True from "Ricerca Gemelli" until the three lists have been filled.
  bool RicercaInCorso() const { return inCorso_; }
  // The list, timer and import button of part 1, 2 or 3.
  ListGrid* Griglia(int part) const;
  QTimer* Timer(int part) const;
  CustButton* PulsanteImporta(int part) const;

  // A row of a list: position, the k twins of Assieme ("00" + piece, last two
  // characters; empty where Assieme has fewer pieces), the count.
  static QStringList RigaGemelli(int posizione, const QString& assieme, const QString& totVolte, int k);

 protected:
  // Esc and the title bar's close button end up in "Chiudi".
  void reject() override;
  // Closing stops and joins the search.
  void done(int r) override;

 private:
  void FineRicerca();

  StatsFreqRicerca ricerca_{QStringLiteral("wStatsFreqGemelli")};
  std::array<bool, 3> riempita_{};
  bool inCorso_ = false;
};
