#pragma once
// The about window: logo and name, version with the build date, the versions
// stored in the archive and in the user database, and the maker's notice. A
// fixed-size modal dialog, reached through SingleInstance<wInfo>() and shown
// by the Help menu's "Informazioni su..."; closing it destroys it, so every
// opening reads its values afresh.

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class CustButton;
class CustImageButton;

class wInfo : public QDialog {
  Q_OBJECT
 public:
  explicit wInfo(QWidget* parent = nullptr);
  ~wInfo() override;

  static constexpr int kWidth = 580;
  static constexpr int kHeight = 350;

  QColor cColorBackground{0x4E, 0x9F, 0x43};

  // Localizable texts, Italian by default.
  static QString kDel();
  static QString kChiudi();

  // The maker's notice; "YYYY" stands where the current year goes.
  static QString CopyrightTemplate();

  // The review site's button picture (120 x 60 button).
  static QImage ReviewLogo();

  QWidget* IMG_LOGO = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lblVersion = nullptr;
  CustImageButton* cmdGameSisal = nullptr;
  CustButton* cmdClose = nullptr;
  QLabel* lblCopyright = nullptr;
  QLabel* lblVersDB = nullptr;
  QPushButton* pushChiudi = nullptr;

  void cmdClose_Action();
  void pushChiudi_Action();
  void cmdGameSisal_Action();

 protected:
  // Escape: the hidden cancel button, as a click on it.
  void reject() override;

 private:
  void Layout();
  void Event_Open();
  // The versions stored in the two databases, "n.d." for one that cannot be
  // read now (read again every second until both are).
  void LeggiVersioniDB();
  QTimer* tmrVersioni_ = nullptr;
  bool closing_ = false;
};
