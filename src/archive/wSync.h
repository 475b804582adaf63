#pragma once
// The download window: brings the archive up to date from the results site.
//
// An update is a chain of steps, each one request of one of the four HTTP
// clients and a 1000 ms poll timer that handles the reply on the user-interface
// thread (and is also run as soon as the reply arrives):
//   program data (product site) -> dispatcher -> refresh of the latest stored
//   draw's prizes -> dispatcher -> year page search <-> new draw (stored by
//   mDrawStore::StoreDraw, one transaction) -> dispatcher -> ... until the
//   year page has no further draw ("Fine aggiornamento.").
// The requests are asynchronous replies: nothing of a step runs on another
// thread and no reply touches a widget. A bad reply (an error status, a
// blank body, a time-out, a page without its markers, a bad link or value)
// stores nothing, writes a row in lstInfo and ends the update with the
// buttons idle. "Ferma aggiornamento" and closing the window abort the
// pending reply and stop the step timers at once.
//
// The draw replay and the system-win simulation share the window; their
// handlers live in wSyncSimulazione.cpp.

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "data/user/ClsColonna.h"
#include "simulation/Simulazione.h"
#include "simulation/Voce.h"

class ClsHttp;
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

namespace mDrawStore {
struct Result;
}

class wSync : public QDialog {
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

  // ---- Update state ------------------------------------------------------------
  bool FERMA = false;
  bool bolAvviaProcessoSync = false;
  qint64 UP01_LAST_ANNO = 0;
  qint64 UP01_LAST_CONCORSO = 0;
  qint64 UP01_CURR_ANNO = 0;
  qint64 UP01_CURR_CONCORSO = 0;
  QString UP01_LAST_DETTAGLIO;
  QString UP01_CURR_DETTAGLIO;
  QDateTime UP01_LAST_DATE;
  ClsHttp* cHttpAnno = nullptr;
  ClsHttp* cHttpDett = nullptr;
  ClsHttp* cHttpLastDett = nullptr;
  ClsHttp* cHttpProgramData = nullptr;
  // Time-outs of the requests, in seconds.
  qint64 iTimeOutDatiProgramma = 31;
  qint64 iTimeOutRisultati = 30;
  // True from "Aggiorna estrazioni" until the update ends, fails or is stopped.
  bool AggiornamentoInCorso() const { return bCatenaInCorso; }

  // ---- Log list colours ----------------------------------------------------------
  QColor ColorSchedBack{0xEE, 0xEE, 0xEE};
  QColor ColorSchedBackAlt{0xDD, 0xDD, 0xDD};
  QColor ColorSchedBackSel{0x80, 0x80, 0x80};
  QColor ColorRowBack{0xFF, 0xFF, 0xFF};
  QColor ColorRowBackAlt{0xFF, 0xFB, 0xEC};
  QColor ColorRowBackSel{0x0F, 0x7F, 0xFE};
  QColor ColorCellDivider{0xC0, 0xC0, 0xC0};

  // ---- Form, in creation order -----------------------------------------------------
  QWidget* picReal = nullptr;
  CustButton* cmdSync = nullptr;
  CustButton* cmdFerma = nullptr;
  QProgressBar* prgSync = nullptr;
  QLabel* lblLastSync = nullptr;
  QLabel* lblNewSync = nullptr;
  QLabel* lblLog = nullptr;
  CustButton* cmdClose = nullptr;
  QTimer* tmrSync4_Anno = nullptr;
  CustButton* cmdSimulaSistema = nullptr;
  QTimer* tmrSimulaEstraz = nullptr;
  CustButton* cmdSimulaEstrazione = nullptr;
  QTimer* tmrSimulaVerSist = nullptr;
  QComboBox* cboSistemi = nullptr;
  CustButton* cmdPausaEstraz = nullptr;
  CustButton* cmdPausaVerSist = nullptr;
  QTimer* tmrSync5_Dett = nullptr;
  QTimer* tmrSync3_UpdLastDett = nullptr;
  QTimer* tmrSync1_ProgramData = nullptr;
  QTableView* lstInfo = nullptr;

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
  bool Event_CancelClose();

  // ---- Dispatcher, log and buttons ---------------------------------------------------
  void Avvia1_SyncDatiProgramma(bool unused);
  void Avvia2_ProcessoSync(bool first);
  // Positions of a number in the archive page's lists, each refilled first; 0
  // without the page or when the list does not hold the number.
  qint64 GetPosRitardo(qint64 number);
  qint64 GetPosFrequenza(qint64 number);
  void AddLogInfo(const QString& message);
  void AbilitaPulsantiPerSync(bool b);

  // Painting of the log list: the cell's background and divider (returns
  // true), and the text colour set on g (returns false: the list draws the text).
  bool lstInfo_CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column);
  bool lstInfo_CellTextPaint(QPainter& g, qint64 row, qint64 column, int x, int y);

  // ---- Steps: the request, then the handling of its reply ------------------------------
  void thrSync1_ProgramData_Run();
  void tmrSync1_ProgramData_Action();
  void thrSync3_UpdLastDett_Run();
  void tmrSync3_UpdLastDett_Action();
  void thrSync4_Anno_Run();
  void tmrSync4_Anno_Action();
  void thrSync5_Dett_Run();
  void tmrSync5_Dett_Action();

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
  void cmdPausaEstraz_Action();
  void cmdPausaVerSist_Action();
  // Loads the newest stored draw and starts the draw replay; with no stored
  // draw it says so and starts nothing (false).
  bool SimulaEstrazioneReale();
  // Scores Ridotte and the chosen system's numbers against LastEstrazione and
  // starts the system replay.
  void SimulaVerificaSistema();
  // Ridotte = the columns of the saved system with that id.
  void CaricaColonneSistema(qint64 id);
  void AbilitaPulsantiEstrazione(bool b);
  void AbilitaPulsantiVerSist(bool b);

  // Seconds per phase of the system replay and length of both replays.
  qint64 iPausaSec = 5;
  // The replay on the canvas: 0 draw, 1 system.
  qint64 iTipoSimulazione = 0;
  simulazione::Replay simEstrazione{simulazione::Replay::Estrazione, iPausaSec};
  simulazione::Replay simSistema{simulazione::Replay::VerificaSistema, iPausaSec};
  // The draw both replays were started on, and the chosen system's result.
  simulazione::DatiEstrazione LastEstrazione;
  simulazione::Vincite LastVincite;
  QVector<ClsColonna> Ridotte;
  // The announcements' voice, made at the first announcement.
  std::unique_ptr<simulazione::Voce> voce;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Risposta { Attesa, Pagina, Errore };
  void Layout();
  // Shows the canvas with the picture of a replay (0 draw, 1 system).
  void MostraReplay(qint64 tipo);
  // Makes the voice and has its engine start before the first announcement.
  void PreparaVoce();
  void Annuncia(const QStringList& testi);
  void CreaClient();
  // Takes the reply of a step's client: the page (timer stopped), an error
  // (timer stopped) or nothing yet.
  Risposta Prendi(ClsHttp* client, QTimer* timer, QString* page);
  void AvviaPasso(QTimer* timer, void (wSync::*run)());
  void Richiedi(ClsHttp* client, qint64 timeout, const QString& url);
  // Reads the newest synchronisation row into UP01_LAST_*; an empty table
  // (or a row at 0, 0) starts from the newest stored draw, stored as the row.
  void LeggiPuntatore();
  void ScriviEtichette(bool withDate);
  void SalvaDatiProgramma(const QString& json);
  void DopoEstrazione();
  // Ends the update: the message (when given) and "Aggiornamento interrotto.".
  void Interrompi(const QString& message);
  void FineAggiornamento();
  // Aborts every pending reply and stops the step timers.
  void FermaCatena();
  QString PaginaNonValida(const QString& what, const QStringList& missing) const;
  wMain* MainWindow() const;
  contStorico* PaginaArchivio() const;

  bool bCatenaInCorso = false;
  bool bChiusa = false;
  class LogModel* log_ = nullptr;
};
