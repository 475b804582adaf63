#pragma once
// Statistics window "Andamento dei numeri nel tempo": for a chosen year, how many
// times each chosen number was drawn in each month, as one line per number in the
// number's own colour (its colour on the grid, which is the chart's legend).
//
// The monthly counts are read once per year and number, when the choice or the
// year changes, and kept while the window is open: painting the chart reads no
// database. Counts that cannot be read are not drawn as zeros: a note over the
// chart says why, and they are read again at the next change.

#include <QDialog>
#include <array>
#include <map>
#include <utility>

#include "wStatsAndamenti_Grafico.h"

class CustButton;
class Numbers90light;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class StatsCanvas;

class wStatsAndamentoNumeri : public QDialog, public spiaGemelliTrend::ColoriGrafico {
  Q_OBJECT
 public:
  explicit wStatsAndamentoNumeri(QWidget* parent = nullptr);
  ~wStatsAndamentoNumeri() override;

  // Form.
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  CustButton* cmdGuida = nullptr;
  Numbers90light* oNum = nullptr;
  QLabel* lblAnno = nullptr;
  QComboBox* cboAnno = nullptr;
  StatsCanvas* picRis = nullptr;
  CustButton* cmdAzzera = nullptr;
  CustButton* cmdSelTutti = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The note over the chart when the archive could not be read.
  QLabel* lblNonLetto = nullptr;

  // Events and methods.
  void RiDisegnaGrafico();
  void oNum_Action(qint64 number, qint64 state);
  void cboAnno_Open();
  void cboAnno_Change();
  void cmdAzzera_Action();
  void cmdSelTutti_Action();
  void picRis_Paint(QPainter& g, int W, int H);
  void cmdClose_Action();
  void pushChiudi_Action();

  // The year the picker shows.
  qint64 Anno() const;
  // Outputs of the number in each month of the year (index 1..12; 0 unused), as
  // read for the chart; zeros for what has not been read.
  std::array<qint64, 13> SerieMensile(qint64 anno, qint64 numero) const;

 protected:
  void reject() override;

 private:
  // Reads the months of every chosen number of the year shown that are not known yet.
  void CaricaSerie();

  std::map<std::pair<qint64, qint64>, std::array<qint64, 13>> serie_;
};
