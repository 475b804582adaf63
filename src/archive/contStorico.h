#pragma once
// The archive page (page 0 of the main window).

#include <QWidget>

class wMain;

class contStorico : public QWidget {
  Q_OBJECT
 public:
  explicit contStorico(QWidget* parent = nullptr);
  ~contStorico() override;

  // The main window, set when the page opens.
  wMain* ParentWindow = nullptr;

  // Reloads every grid and list of the page from the archive, then raises
  // AfterRefreshData.
  void RefreshData();
  // The most delayed and the most frequent lists.
  void RefreshRitardatari();
  void RefreshFrequenti();
  // 1-based position of a number in either list, 0 when it is not listed.
  qint64 GetPosRitardo(qint64 number) const;
  qint64 GetPosFrequenza(qint64 number) const;

 signals:
  void AfterRefreshData();
};
