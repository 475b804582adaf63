#pragma once
// Statistics window "Pronostico numeri in base ai ritardi": the numbers with
// their times drawn, longest, average and current delay, break point and star
// rating, in the order and with the filter chosen in two groups of option
// boxes, and the import of the selected or of every listed number into the
// system builder.
//
// The list is computed when the window opens (filter "Ritardo attuale >= Punto
// di Rottura", order "Numero Uscite") and again at every click on an option
// box that is off; a click on the box already on changes nothing.

#include <QDialog>
#include <QString>

#include "ListGrid.h"
#include "StatsGridPalette.h"

class CustButton;
class QLabel;
class QPushButton;
class StatsRectShape;
class contOptionalBox;

// The grid takes its colours from StatsGridPalette.
class wStatsPronNumRit : public QDialog, public StatsGridPalette {
  Q_OBJECT
 public:
  explicit wStatsPronNumRit(QWidget* parent = nullptr);
  ~wStatsPronNumRit() override;

  // Clauses of the latest computation.
  QString QueryFiltro;
  QString QueryOrder;

  // Controls.
  QLabel* lblTitle = nullptr;
  QLabel* lblDescr = nullptr;
  StatsRectShape* rct1 = nullptr;
  StatsRectShape* rct2 = nullptr;
  QLabel* lblFiltro = nullptr;
  QLabel* lblOrdina = nullptr;
  contOptionalBox* optFiltroNessuno = nullptr;
  contOptionalBox* optFiltroRottura = nullptr;
  contOptionalBox* optFiltroMedio = nullptr;
  contOptionalBox* optFiltroMassimo = nullptr;
  contOptionalBox* optOrdinaNumero = nullptr;
  contOptionalBox* optOrdinaRitMedio = nullptr;
  contOptionalBox* optOrdinaNumUscite = nullptr;
  contOptionalBox* optOrdinaRitAttuale = nullptr;
  contOptionalBox* optOrdinaRitMassimo = nullptr;
  CustButton* cmdGuida = nullptr;
  CustButton* cmdClose = nullptr;
  CustButton* cmdImportaTutto = nullptr;
  CustButton* cmdImporta = nullptr;
  QPushButton* pushChiudi = nullptr;
  ListGrid* grdRis = nullptr;
  // The note the grid shows when no number is listed.
  QLabel* lblGrigliaVuota = nullptr;

  void SettaGriglia();
  // Makes the box the only one on in its group; raises no event.
  void SelezionaOptFiltro(contOptionalBox* box);
  void SelezionaOptOrdina(contOptionalBox* box);
  // Recomputes the list with the clauses of the boxes that are on.
  void Elabora();

  // Names the selected number on the import button.
  void grdRis_Change();
  void cmdClose_Action();
  void cmdImporta_Action();
  void cmdImportaTutto_Action();
  // A box's veto: the box already on takes no click.
  bool opt_BeforeAction(contOptionalBox* box);
  void optFiltro_Action(contOptionalBox* box);
  void optOrdina_Action(contOptionalBox* box);

  // The number of a row (its "Numero" cell).
  qint64 NumeroRiga(int row) const;

 private:
  void Event_Open();
  StatsRectShape* MakeGroupRect(const char* name, const QRect& geometry);
  contOptionalBox* MakeOption(const char* name, const QString& caption, const QRect& geometry, bool value,
                              bool filtro);
};
