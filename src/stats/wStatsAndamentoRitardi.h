#pragma once
// Statistics window "Andamento dei ritardi per numero": the delay history of one
// chosen number as a line chart (one vertex per recorded delay, oldest first, on
// a fixed scale of 0 to 151 draws), with five value boxes (average, maximum,
// count of delays, break point, current delay) and a reference line at four of
// them.
//
// A number's delay history is read once, when it is chosen, and kept while the
// window is open: painting the chart reads no database. Values that cannot be
// read show as "-", with no line, and a note over the chart says why.

#include <QDialog>
#include <map>
#include <vector>

#include "wStatsAndamenti_Grafico.h"

class BoxNumber;
class CustButton;
class Numbers90light;
class QLabel;
class QPainter;
class QPushButton;
class StatsCanvas;

class wStatsAndamentoRitardi : public QDialog, public spiaGemelliTrend::ColoriGrafico {
  Q_OBJECT
 public:
  explicit wStatsAndamentoRitardi(QWidget* parent = nullptr);
  ~wStatsAndamentoRitardi() override;

  // Form.
  CustButton* cmdClose = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  CustButton* cmdGuida = nullptr;
  Numbers90light* oNum = nullptr;
  StatsCanvas* picRis = nullptr;
  BoxNumber* oMedio = nullptr;
  BoxNumber* oMassimo = nullptr;
  BoxNumber* oAttuale = nullptr;
  BoxNumber* oNumUscite = nullptr;
  BoxNumber* oPronostico = nullptr;
  QLabel* lblDescr1 = nullptr;
  QPushButton* pushChiudi = nullptr;
  // The note over the chart when the archive could not be read.
  QLabel* lblNonLetto = nullptr;

  // Events and methods.
  void oNum_Open();
  void oNum_Action(qint64 number, qint64 state);
  void RiDisegnaGrafico();
  void picRis_Paint(QPainter& g, int W, int H);
  void cmdClose_Action();
  void pushChiudi_Action();

  // The chosen number: the last selected number of the grid, 0 when none.
  qint64 NumeroScelto() const;
  // The delays of the number as read for the chart, oldest first (empty when
  // none was read).
  std::vector<qint64> Ritardi(qint64 numero) const;

 protected:
  void reject() override;

 private:
  std::map<qint64, std::vector<qint64>> ritardi_;
  // The values of the chosen number could not be read.
  bool nonLetto_ = false;
};
