#pragma once
// The main window: the program's one default window.

#include <QMainWindow>
#include <QString>

class QCloseEvent;
class WinUserNotificationCenter;
struct UserNotification;

class wMain : public QMainWindow {
  Q_OBJECT
 public:
  // The single instance, created (and opened) at the first call.
  static wMain* Instance();
  // True once the instance exists (does not create it).
  static bool HasInstance();

  void Show();

  // Opens the archive and the user database of the data folder: a newer
  // shipped reference copy replaces the archive, and both are brought up to
  // the program's version.
  void OpenDatabases(const QString& dataFolder);

  // Rebuilds App's operators dictionary from the operators table.
  void RefreshDicGiocaOnline();

  // New-version notice through the desktop notification centre.
  void VisualizzaPopupNuovaVersione(const QString& version);
  void ShowMessagePopup(const QString& title, const QString& subtitle, const QString& text);

  // Statistiche menu.
  bool _mnuStatsFreqAmbi_Action();
  bool _mnuStatsFreqTerni_Action();
  bool _mnuStatsFreqGemelli_Action();
  bool _mnuStatsCronomiaFreq_Action();
  bool _mnuStatsCronomiaRit_Action();
  bool _mnuStatsAndamentoNumeri_Action();
  bool _mnuStatsNumeriInUscitaRit_Action();
  bool _mnuStatsPronNumRit_Action();
  bool _mnuStatsPronNumSpia_Action();
  bool _mnuStatsFirmaGrafica_Action();
  bool _mnuStatsMediaVincite_Action();
  // Help menu.
  bool _mnuVideoTutorial_Action();
  bool _mnuGuidaAiSistemi_Action();
  bool _mnuGuidaAgliAlgoritmi_Action();
  bool _mnuGuidaVerificaSistema_Action();
  bool _mnuGuidaGiocaOnLine_Action();
  bool _mnuGuidaSettingStampante_Action();
  bool _mnuGuidaStatistiche_Action();
  bool _mnuSitoWeb_Action();
  bool _mnuInfoSu_Action();

  // Toast notifications of the Windows form; nothing sets them here.
  WinUserNotificationCenter* WinCenterNotif = nullptr;
  UserNotification* WinCurrentNotification = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  wMain();
  ~wMain() override;
  void Layout();
  void Event_Open();
  void Event_Close();
  void BindMenuHandlers();
  static bool OpenProductPage(const QString& path);
};
