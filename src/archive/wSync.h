#pragma once
// The download window: brings the archive up to date from the results site.

#include <QColor>
#include <QDialog>

class wMain;

class wSync : public QDialog {
  Q_OBJECT
 public:
  explicit wSync(QWidget* parent = nullptr);
  ~wSync() override;

  // The main window, set by the opener before the window is shown.
  wMain* ParentWindow = nullptr;
  // Set by the opener (false) and by the update command (true): when true,
  // closing the window refreshes the archive page.
  bool bAggiornaStorico = false;
  QColor BackColor{0x4E, 0x9F, 0x43};

  // Prepares the window and shows it modally; returns once it has closed.
  void ShowModal();
};
