#pragma once
// The download window: brings the archive up to date from the results site.
//
// The update itself is the widget-free chain of download steps (SyncChain):
// the window holds its form, starts and stops the chain with its buttons,
// shows its rows in the log list and its progress in the two labels, and
// follows what it stores (the archive page's lists, the banner, the
// operators' dictionary and the new-version notice). Closing the window
// drops the chain: no reply in flight outlives it.
//
// The draw replay and the system-win simulation share the window; their
// handlers live in wSyncSimulazione.cpp.
//
// Every read of the archive on the window's thread waits at most
// mDB::kAttesaBreveMs for another program's lock (the window's handle's own
// wait): a held archive is said in the log or in the message, never waited
// for.

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "Compito.h"
#include "GridPalette.h"
#include "data/archive/mDB.h"
#include "data/user/ClsColonna.h"
#include "data/user/ColonneCompatte.h"
#include "data/user/LetturaColonne.h"
#include "simulation/Simulazione.h"
#include "simulation/Voce.h"

class CustButton;
class QComboBox;
class QLabel;
class QPainter;
class QProgressBar;
class QTableView;
class QTimer;
class QWidget;
class contStorico;
class wMain;
class SyncChain;

// The log list takes its colours from GridPalette.
class wSync : public QDialog, public GridPalette {
  Q_OBJECT
 public:
  explicit wSync(QWidget* parent = nullptr);
  ~wSync() override;

  // ---- Set by the opener -----------------------------------------------------
  // The main window, set by the opener before the window is shown.
  wMain* ParentWindow = nullptr;
  // Set by the opener (false) and by the update command (true): when true,
  // closing the window refreshes the archive page.
  bool bAggiornaStorico = false;
  // Background colour of the window (the opener gives the main window's).
  QColor BackColor{0x00, 0x80, 0x00};

  // Prepares the window (Prepara) and shows it modally; returns once it has closed.
  void ShowModal();
  // The preparation of ShowModal without the modal show: four new clients,
  // the synchronisation pointer read (or made) and the two labels.
  void Prepara();

  // ---- Update ---------------------------------------------------------------------
  // The chain of download steps, owned by the window.
  SyncChain* sync = nullptr;
  // True from "Aggiorna estrazioni" until the update ends, fails or is stopped.
  bool AggiornamentoInCorso() const;

  // ---- Form, in creation order -----------------------------------------------------
  QWidget* picReal = nullptr;
  CustButton* cmdSync = nullptr;
  CustButton* cmdFerma = nullptr;
  QProgressBar* prgSync = nullptr;
  QLabel* lblLastSync = nullptr;
  QLabel* lblNewSync = nullptr;
  QLabel* lblLog = nullptr;
  CustButton* cmdClose = nullptr;
  CustButton* cmdSimulaSistema = nullptr;
  QTimer* tmrSimulaEstraz = nullptr;
  CustButton* cmdSimulaEstrazione = nullptr;
  QTimer* tmrSimulaVerSist = nullptr;
  QComboBox* cboSistemi = nullptr;
  CustButton* cmdPausaEstraz = nullptr;
  CustButton* cmdPausaVerSist = nullptr;
  QTableView* lstInfo = nullptr;
  // Shown with a replay's canvas while the replay's voice is silent.
  QLabel* lblVoce = nullptr;
  static QString kSenzaVoce();

  // The log rows: time stamp and message.
  int LogCount() const;
  QString LogStamp(int row) const;
  QString LogMessage(int row) const;
  QStringList LogMessages() const;

  // ---- Buttons and window events --------------------------------------------------
  void cmdSync_Action();
  void cmdFerma_Action();
  void cmdClose_Action();
  void Event_Open() {}
  void Event_Close();
  // Whether the window refuses a close: never, a replay included (the close
  // stops it, Event_Close).
  bool Event_CancelClose();

  // ---- Log and buttons ------------------------------------------------------------------
  // Positions of a number in the archive page's lists, each refilled first; 0
  // without the page or when the list does not hold the number.
  qint64 GetPosRitardo(qint64 number);
  qint64 GetPosFrequenza(qint64 number);
  void AddLogInfo(const QString& message);
  void AbilitaPulsantiPerSync(bool b);

  // ---- Draw replay and system-win simulation (wSyncSimulazione.cpp) --------------------
  // Thin adapters over the simulator's model (simulation/Simulazione.h): each
  // replay has its own counter, values and announcements; the timers tick
  // it, the canvas paints its frames, the speech queue says its announcements.
  void picReal_Paint(QPainter& g);
  void cmdSimulaEstrazione_Action();
  void tmrSimulaEstraz_Action();
  void cmdSimulaSistema_Action();
  void tmrSimulaVerSist_Action();
  void cboSistemi_Open();
  // The list of saved systems read into cboSistemi (or why not, in the log).
  // A list that a user database held by another program kept from being
  // read is read by itself once the file is free (looked at every
  // userDB::kRiprovaMs), the window staying open.
  void RiempiSistemi();
  // The list waits for the file to be free.
  bool SistemiInAttesa() const;
  void cmdPausaEstraz_Action();
  void cmdPausaVerSist_Action();
  // Loads the newest stored draw and starts the draw replay; with no stored
  // draw it says so and starts nothing (false).
  bool SimulaEstrazioneReale();
  // The chosen system's columns as read, and its wins against the draw.
  struct SistemaLetto {
    userDB::ColonneLette lette;
    simulazione::Vincite vincite;
  };
  // Every system is read and scored on a worker, the window free meanwhile;
  // one of more columns than this takes a moment, and the log says so.
  static constexpr qint64 kColonneSubito = 50000;
  // Ridotte and LastVincite from a reading of `previste` columns: the
  // system replay starts, or the player is told why not.
  void FineLetturaSistema(SistemaLetto s, qint64 previste);
  // Starts the system replay on LastVincite.
  void SimulaVerificaSistema();
  void AbilitaPulsantiEstrazione(bool b);
  void AbilitaPulsantiVerSist(bool b);
  // Whether cboSistemi lists a saved system: only then are "Simula vincite
  // sistema" and "Pausa/Riprendi Verifica" enabled with the other buttons.
  bool SistemiInElenco() const;

  // Seconds per phase of the system replay and length of both replays.
  qint64 iPausaSec = 5;
  // The replay on the canvas: 0 draw, 1 system.
  qint64 iTipoSimulazione = 0;
  simulazione::Replay simEstrazione{simulazione::Replay::Estrazione, iPausaSec};
  simulazione::Replay simSistema{simulazione::Replay::VerificaSistema, iPausaSec};
  // The draw both replays were started on, and the chosen system's result.
  simulazione::DatiEstrazione LastEstrazione;
  simulazione::Vincite LastVincite;
  std::shared_ptr<const ColonneCompatte> Ridotte;
  // The reading and scoring of a large system, going on.
  std::unique_ptr<Compito> letturaSistema_;
  // The announcements' voice, made at the first announcement.
  std::unique_ptr<simulazione::Voce> voce;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Layout();
  // Shows the canvas with the picture of a replay (0 draw, 1 system).
  void MostraReplay(qint64 tipo);
  // Makes the voice and has its engine start before the first announcement.
  void PreparaVoce();
  // The window's voice, made at first need; it tells VoceSilenziosa when it
  // falls silent and when it speaks again.
  simulazione::Voce& VoceFinestra();
  void VoceSilenziosa(bool silenziosa);
  void Annuncia(const QStringList& testi);
  // Connects the chain's signals to the form.
  void SeguiCatena();
  // The log list in place of the replay's canvas.
  void MostraLog();
  // After a stored draw: the archive page's rankings and the banner follow the archive.
  void DopoEstrazione();
  wMain* MainWindow() const;
  contStorico* PaginaArchivio() const;

  bool bChiusa = false;
  class LogModel* log_ = nullptr;
  // The list of saved systems waits for the held user database to be free
  // (userDB::QuandoLibero); the log has said so once (elencoNonLetto_).
  bool sistemiInAttesa_ = false;
  bool elencoNonLetto_ = false;
  // The replay's voice is silent (its engine did not answer in time, or is in error).
  bool senzaVoce_ = false;
};
