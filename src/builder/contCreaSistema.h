#pragma once
// The system builder page (page 1 of the main window).

#include <QWidget>

class QComboBox;
class QLabel;
class CustButton;
class Numbers90;
class wMain;

class contCreaSistema : public QWidget {
  Q_OBJECT
 public:
  explicit contCreaSistema(QWidget* parent = nullptr);
  ~contCreaSistema() override;

  // The main window, set when the page opens.
  wMain* ParentWindow = nullptr;

  // True when the numbers or the conditions changed since the last complete run:
  // the next run rebuilds every stage.
  bool bSistemaDaRiElaborare = false;

  // True while a generation run is going on.
  bool ElaborazioneInCorso() const;

  // Recounts the grid and rewrites the three counters.
  void AggiornaLabel();
  // Puts every condition back to its default.
  void AzzeraCondizioni();
  void cmdAzzeraCondizioni_Action();

  Numbers90* oNumeri = nullptr;
  QLabel* lblNumSel = nullptr;
  QLabel* lblNumDesel = nullptr;
  QLabel* lblNumDis = nullptr;
  CustButton* cmdAzzeraCondizioni = nullptr;
  // Stored algorithms: row text the trimmed name, row data (Qt::UserRole) a
  // QVariantMap of the algorithm's columns keyed by column name.
  QComboBox* cboAlgoritmi = nullptr;
  // Guarantee, rows 0 (integral) to 4 (G2).
  QComboBox* cboRiduzione = nullptr;
};
