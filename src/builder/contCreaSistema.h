#pragma once
// The system builder page (page 1 of the main window, wMain::cntCreaSist()).
//
// Three columns: on the left the 90-number grid with the quick commands, the
// pickers of archive numbers and the algorithm runner; in the middle the
// conditions with the counters of selected, free and disabled numbers at their
// foot; on the right the guarantee, the run and stop buttons, one caption,
// counter and progress bar per stage, the result grid and the save button.
//
// The page keeps its state in one place (StatoPagina): the rebuild flag and the
// conditions whole (oCondizioni, written by each condition control's handler
// as it changes, the three user groups by the group picker), beside the result
// grid's colours. Its controls are its own; the other pages and windows use
// its named methods (ImportaNumeri, ImpostaAlgoritmi, CaricaSistema, ...).
// The generation itself is the engine `oMotore`
// (builder/engine): a run takes a snapshot of the chosen numbers, the conditions
// and the guarantee on this thread, runs its four stages on one worker thread
// and publishes its progress through atomics, which four 300 ms timers show.
// Whatever changes the grid while a run goes on (a statistics window, a restore)
// is kept: the run ignores it and the next run rebuilds.
//
// The system shown and saved belongs to the settings it was made (or loaded)
// with: once the numbers, the guarantee or a condition differ from them, it
// can be neither shown nor saved until the next run, and a save stores those
// settings, so a saved record always describes its columns. A save writes on
// a worker of its own, in the page's running face, with a progress bar.
//
// Source files: contCreaSistema.cpp (form, grid, counters, opening, resizing,
// enabling around a run), contCreaSistemaCondizioni.cpp (condition controls),
// contCreaSistemaSelezione.cpp (quick commands, pickers, algorithms, CSV import),
// contCreaSistemaElabora.cpp (run control), contCreaSistemaRisultato.cpp (result
// grid and saving).

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "AnchorLayout.h"
#include "GridPalette.h"
#include "MotoreSistema.h"
#include "SistemaSalvato.h"
#include "data/user/ColonneCompatte.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QProgressBar;
class QSlider;
class QTableView;
class GrigliaRidotto;
class QTimer;
class CustButton;
class LineaPagina;
class Numbers90;
class contCheckBox;
class wMain;
struct StatoPitturaRisultato;

// The result grid takes its colours from GridPalette.
class contCreaSistema : public QWidget, public GridPalette {
  Q_OBJECT
 public:
  explicit contCreaSistema(QWidget* parent = nullptr);
  // Stops a run that is still going and waits for its worker.
  ~contCreaSistema() override;

  // ==== State ===============================================================
  // The main window, set when the page opens.
  wMain* ParentWindow = nullptr;

  // What the page holds beside the values its controls show. Only the page's
  // own handlers and methods change it.
  struct StatoPagina {
    // True when the numbers or the conditions changed since the last complete
    // run: the next run rebuilds every stage. Set by every change, also during
    // a run; a run clears it at its end only when nothing changed meanwhile.
    bool bSistemaDaRiElaborare = false;
    // How many changes of the numbers, the guarantee or the conditions the
    // page has taken (each one sets bSistemaDaRiElaborare): a reader compares
    // two readings to tell whether something changed in between.
    qint64 iModifiche = 0;
    // The conditions, whole: each condition control's handler writes its value
    // here as it changes (boxes, fields, sliders, split boxes), the group
    // picker the three user groups' numbers and presence bounds. A run, a save
    // and the result grid's marks read them from here.
    engine::Condizioni oCondizioni;
    qint64 iGaranziaRidotto = 0;   // row of cboRiduzione taken when the run started
    bool bIsCondizionato = false;  // conditions in use when the run started
    double dbTimeElabIni = 0;      // start of the shown stage (microseconds, steady clock)
  };
  const StatoPagina& Stato() const { return stato_; }

  // True from the start of a run until its end or stop has been handled.
  bool ElaborazioneInCorso() const { return bInCorso_; }
  // True while a system is being written to the user database (on a worker:
  // the page stays responsive, in its running face, and "Ferma" stops it).
  bool SalvataggioInCorso() const { return bSalvataggio_; }

  // The generation engine: stages, stop flag (oMotore.bFerma), progress
  // counters and the columns of the last run.
  engine::MotoreSistema oMotore;
  // The reduced system of the last complete run (or of a restored system):
  // what the result grid shows and saving stores. Empty after a stop. The
  // worker fills it: read it only while no run is going on.
  const ColonneCompatte& Ridotte() const { return oMotore.Ridotte(); }
  // The chosen numbers of the last run in shuffled order (element 0 is 0).
  const QList<qint64>& NumeriMescolati() const { return oMotore.NumeriMescolati(); }
  // Whether a complete system is there to show and save.
  bool SistemaDisponibile() const;
  // The numbers, guarantee and conditions as the page holds them now, as a
  // save would store them.
  salvataggio::ImpostazioniSistema ImpostazioniCorrenti() const;
  // Why "Visualizza sistema elaborato" (or, with `salvare`, "Salva sistema")
  // has nothing to work on; empty when it has. The result belongs to the page
  // only while the numbers, the guarantee and the conditions are those it was
  // made (or loaded) with; a system loaded in part cannot be saved again.
  // *messaggio gets the short message of the box that says so.
  QString MotivoSenzaRisultato(bool salvare, QString* messaggio = nullptr) const;
  // The loaded system's settings do not all describe its columns (a restore
  // that left something out): it can be shown but not saved again.
  void SegnaRisultatoIncompleto(const QString& motivo);

  // ==== What the other pages and windows ask of the builder ====================
  // Selects each number on the grid, whatever its state (0 and numbers outside
  // 1..90 change nothing), then rewrites the counters once and marks the system
  // to be worked out again from the first stage. Numbers pushed in while a run
  // goes on are kept for the next run.
  void ImportaNumeri(const std::vector<qint64>& numeri);
  // The stored algorithms that "Applica algoritmo" offers, in their order: the
  // name shown, and the algorithm's columns keyed by column name (AL01_ID,
  // AL01_DATA, AL01_NOME, AL01_DESCR). The first one is chosen.
  struct VoceAlgoritmo {
    QString nome;
    QVariantMap dati;
  };
  void ImpostaAlgoritmi(const QList<VoceAlgoritmo>& voci);
  // Every number free and every condition at its default, as "Azzera" and
  // "Azzera condizioni" do.
  void Svuota();
  // User group 1, 2 or 3 takes numbers and presence bounds, as the group
  // picker gives them (its box is left as it is).
  void ImpostaGruppo(int gruppo, const QList<qint64>& numeri, qint64 minimo, qint64 massimo);
  // Loads a saved system into the page, as a user would set it: the page
  // cleared, the numbers selected (those outside 1..90 left out), the guarantee
  // chosen (a row the menu lacks leaves it as it is), the conditions put on
  // the controls (ImpostaCondizioni), the columns shown with their stored
  // numbers. `lasciati` names what the caller could not read; invalid columns
  // are added to it. A system loaded with anything left out can be shown but
  // not saved again. Returns what was left out (empty: loaded whole); nothing,
  // and the page unchanged, while a run or a save is going on.
  std::optional<QStringList> CaricaSistema(const salvataggio::ImpostazioniSistema& impostazioni,
                                           const QList<ClsColonna>& colonne, QStringList lasciati);
  // The same with the columns already made a store (ColonneCompatte::
  // FromColonne, on a worker for a large system), `scartate` of them left out
  // as invalid; `vista`, when given, is a copy of them made there too for the
  // result grid (else the grid's copy is made here).
  std::optional<QStringList> CaricaSistema(const salvataggio::ImpostazioniSistema& impostazioni,
                                           ColonneCompatte colonne, qint64 scartate, QStringList lasciati,
                                           std::optional<ColonneCompatte> vista = std::nullopt);

  // ==== Methods ==============================================================
  // Recounts the grid and rewrites the three counters.
  void AggiornaLabel();
  // Rewrites the example sextet of the least-distance condition.
  void CambiaEsempioDistanzaMin();
  // Places and colours the three separator lines for the page's height.
  void ResizeLine();
  // Rearranges the pickers, the conditions reset, the counters row and the two
  // condition frames for the page's height.
  void ResizeObjects();
  // Enables or disables the page's controls around a run.
  void AbilitaOggettiPerElaborazione(bool bAbilita);
  // Puts every condition back to its default (not the sums and the splits).
  void AzzeraCondizioni();
  // Whether the conditions (user groups included, as the engine counts them)
  // are in use.
  bool IsCondizionato() const;
  // Puts conditions on the controls, as a user would: each condition's box is
  // ticked or unticked (its handler runs), and the values of a condition that
  // is on go into its fields, slider or split boxes; those of a condition that
  // is off are left as they are. The user groups take their numbers and
  // bounds (a group that is off its defaults).
  void ImpostaCondizioni(const engine::Condizioni& c);
  // Elapsed time as hh:mm:ss (hours beyond 99 keep their last two digits).
  static QString HHMMSS(qint64 secondi);

  // Run control.
  void AvviaProcessoMatrice();
  void AvviaProcessoIntegrali();
  void AvviaProcessoCondizionate();
  void AvviaProcessoRidotte();
  void FineElaborazione();
  void FermaElaborazione();

  // Selects the numbers listed in the first line of a text file chosen in a
  // dialog (offered by the context menu of the number area).
  void ImportaNumeriCSV();
  // The same for a given file; false (with a message) when it cannot be read.
  bool ImportaNumeriDaFile(const QString& percorso);

  // The numbers a rule of a stored algorithm takes from its source, its range
  // first clamped to what the source can give (positions from 1, ranking
  // positions up to 90, numbers within 1..90; an empty range takes nothing);
  // nullopt when its source could not be read from the archive (the
  // handle's error state says why).
  static std::optional<QList<qint64>> NumeriDellaRegola(qint64 tipo, qint64 dal, qint64 al);

  // Result view and saving (contCreaSistemaRisultato.cpp).
  // `vista`: the columns of the result already copied for the grid.
  void VisualizzaRidotto(std::optional<ColonneCompatte> vista = std::nullopt);
  void SalvaSistema();
  // A save that waits for the user database says on the page what it waits
  // for now (`attesa`, as it follows "appena": "il file ... è disponibile",
  // "chiudi questo messaggio"); nothing when no save waits.
  void MostraAttesaSalvataggio(const QString& attesa);
  // Replaces the reduced system by saved columns (restore into the page), each
  // keeping its stored number; the page's settings as they stand become the
  // system's. Returns how many columns were left out as invalid, or -1
  // (nothing changed) while a run or a save is going on.
  qint64 CaricaRidotte(const QList<ClsColonna>& colonne);
  // The same for columns already made a store; false while a run or a save
  // is going on.
  bool ImpostaRidotte(ColonneCompatte colonne);
  // Enables the show and save buttons exactly when they have something to work
  // on (MotivoSenzaRisultato); every change of the numbers, the guarantee or a
  // condition calls it.
  void AbilitaComandiRisultato();

  // ==== Event handlers =======================================================
  void oNumeri_Open() {}
  void oNumeri_Action(qint64 number, qint64 state);
  void cmdAzzera_Action();
  void cmdSelTutti_Action();
  void cmdSelAbilitati_Action();
  void cmdDeselAbilitati_Action();
  void cmdInvertiSel_Action();
  void cmdAbilitaTutti_Action();
  void cmdDisabSel_Action();
  void cmdSelGemelli_Action();
  void cmdNumeriCasuali_Action();
  void cmdRitardatari_Action();
  void cmdFrequenti_Action();
  void cmdEstrazioni_Action();
  void cmdEseguiAlgoritmo_Action();
  void cmdElabora_Action();
  void cmdFerma_Action();
  void cmdVisualRidotto_Action();
  void cmdSalvaSistema_Action();
  // The result grid (a GrigliaRidotto, RidottoModel.h, painted from the
  // page's state, StatoGriglia): set-up and the refusal to sort.
  void grdSistema_Open();
  bool grdSistema_SortColumn(qint64 colonna);
  void cmdAzzeraCondizioni_Action();
  void cmdGrpNum1_Action() { ApriGruppo(1); }
  void cmdGrpNum2_Action() { ApriGruppo(2); }
  void cmdGrpNum3_Action() { ApriGruppo(3); }
  void chkSomme_Action();
  void chkPariDispari_Action();
  void chkDistanzaMin_Action();
  void chkDistanzaMax_Action();
  void chkGemelli_Action();
  void chkFissa1_Action();
  void chkFissa2_Action();
  void chkGrpNum1_Action();
  void chkGrpNum2_Action();
  void chkGrpNum3_Action();
  // The eleven range boxes and the seven split boxes.
  void chkGrp_Action(contCheckBox* box);
  void chkPariDisp_Action(contCheckBox* box);
  void txtSomma_TextChange(QLineEdit* campo);
  void txtGrp_TextChange(QLineEdit* campo);
  void txtGemelli_TextChange(QLineEdit* campo);
  void txtFissa_TextChange(QLineEdit* campo);
  void txtFissa_LostFocus(QLineEdit* campo);
  void sldDistanzaMin_ValueChanged();
  void sldDistanzaMax_ValueChanged();
  bool lblDistanzaEsemp_MouseDown();
  void tmrMatrice_Action();
  void tmrIntegrali_Action();
  void tmrCondizionate_Action();
  void tmrRidotte_Action();
  void tmrSalva_Action();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // False, after telling the player under `titolo`, when the user database
  // takes no system now: damaged, only to be read, its saved columns
  // unreadable, or not open (with `aperto`, also while the start's opening
  // waits for a file another program held). Asked before the name is, and
  // again, with `aperto`, after.
  bool PuoiSalvare(const QString& titolo, bool aperto);
  // ==== Form (the controls are the page's own; each is named after its member)
  // ==== Form: number area ====================================================
  // Label array: elements 0 and 4 to 8 exist (1 to 3 are not created).
  std::array<QLabel*, 9> lbl{};
  Numbers90* oNumeri = nullptr;
  CustButton* cmdAzzera = nullptr;
  CustButton* cmdSelTutti = nullptr;
  CustButton* cmdInvertiSel = nullptr;
  CustButton* cmdDeselAbilitati = nullptr;
  CustButton* cmdSelAbilitati = nullptr;
  CustButton* cmdAbilitaTutti = nullptr;
  CustButton* cmdSelGemelli = nullptr;
  CustButton* cmdNumeriCasuali = nullptr;
  CustButton* cmdDisabSel = nullptr;
  QLabel* lblRitardatari = nullptr;
  CustButton* cmdRitardatari = nullptr;
  QComboBox* cboRitardatari = nullptr;
  QLineEdit* txtRitardatari = nullptr;
  QLabel* lblFrequenti = nullptr;
  CustButton* cmdFrequenti = nullptr;
  QComboBox* cboFrequenti = nullptr;
  QLineEdit* txtFrequenti = nullptr;
  QLabel* lblEstrazioni = nullptr;
  CustButton* cmdEstrazioni = nullptr;
  QComboBox* cboEstrazioni = nullptr;
  QLineEdit* txtEstrazioni = nullptr;
  QLabel* lblAlgoritmi = nullptr;
  CustButton* cmdEseguiAlgoritmo = nullptr;
  // Stored algorithms: row text the trimmed name, row data (Qt::UserRole) a
  // QVariantMap of the algorithm's columns keyed by column name (AL01_ID,
  // AL01_DATA, AL01_NOME, AL01_DESCR); filled by the algorithms page.
  QComboBox* cboAlgoritmi = nullptr;

  // Counters.
  QLabel* lblNumSel = nullptr;
  QLabel* lblNumDesel = nullptr;
  QLabel* lblNumDis = nullptr;

  // ==== Form: run area ========================================================
  CustButton* cmdElabora = nullptr;
  CustButton* cmdFerma = nullptr;
  QLabel* lblRiduzione = nullptr;
  // Guarantee, rows 0 (integral) to 4 (G2).
  QComboBox* cboRiduzione = nullptr;
  QLabel* lblColSistMat = nullptr;
  QLabel* lblColMatriceNum = nullptr;
  QProgressBar* prgMat = nullptr;
  QLabel* lblColSistInt = nullptr;
  QLabel* lblColIntegraliNum = nullptr;
  QProgressBar* prgInt = nullptr;
  QLabel* lblColSistCond = nullptr;
  QLabel* lblColCondizionateNum = nullptr;
  QProgressBar* prgCond = nullptr;
  QLabel* lblColSistRid = nullptr;
  QLabel* lblColRidottoNum = nullptr;
  QProgressBar* prgRid = nullptr;
  CustButton* cmdVisualRidotto = nullptr;
  GrigliaRidotto* grdSistema = nullptr;
  // Over the result grid, while the system made (or loaded) before is
  // withdrawn: a veil over its rows, and a notice of which settings changed
  // since; once the change is undone the veil goes and the notice says the
  // system is the page's again (for a few seconds when its rows are shown).
  QWidget* rctRisultatoRitirato = nullptr;
  QLabel* lblStatoRisultato = nullptr;
  QTimer* tmrStatoRisultato = nullptr;
  CustButton* cmdSalvaSistema = nullptr;
  // In the place of cmdSalvaSistema while a save goes on: the columns written.
  QProgressBar* prgSalva = nullptr;
  QTimer* tmrSalva = nullptr;
  LineaPagina* ln1 = nullptr;
  LineaPagina* ln2 = nullptr;
  QTimer* tmrMatrice = nullptr;
  QTimer* tmrIntegrali = nullptr;
  QTimer* tmrCondizionate = nullptr;
  QTimer* tmrRidotte = nullptr;

  // ==== Form: condition area ===================================================
  contCheckBox* chkSomme = nullptr;
  QLineEdit* txtSommaMin = nullptr;
  QLineEdit* txtSommaMax = nullptr;
  contCheckBox* chkPariDispari = nullptr;
  contCheckBox* chkPariDisp06 = nullptr;
  contCheckBox* chkPariDisp15 = nullptr;
  contCheckBox* chkPariDisp24 = nullptr;
  contCheckBox* chkPariDisp33 = nullptr;
  contCheckBox* chkPariDisp42 = nullptr;
  contCheckBox* chkPariDisp51 = nullptr;
  contCheckBox* chkPariDisp60 = nullptr;
  contCheckBox* chkDistanzaMin = nullptr;
  QSlider* sldDistanzaMin = nullptr;
  QLabel* lblDistanzaEsemp = nullptr;
  contCheckBox* chkDistanzaMax = nullptr;
  QSlider* sldDistanzaMax = nullptr;
  // General frame: ranges, twins, fixed numbers (children of the frame).
  QWidget* rctCondGen = nullptr;
  contCheckBox* chkGrp_01_15 = nullptr;
  contCheckBox* chkGrp_16_30 = nullptr;
  contCheckBox* chkGrp_31_45 = nullptr;
  contCheckBox* chkGrp_46_60 = nullptr;
  contCheckBox* chkGrp_61_75 = nullptr;
  contCheckBox* chkGrp_76_90 = nullptr;
  contCheckBox* chkGrp_01_30 = nullptr;
  contCheckBox* chkGrp_31_60 = nullptr;
  contCheckBox* chkGrp_61_90 = nullptr;
  contCheckBox* chkGrp_01_45 = nullptr;
  contCheckBox* chkGrp_46_90 = nullptr;
  QLineEdit* txtGrp01_15_Min = nullptr;
  QLineEdit* txtGrp01_15_Max = nullptr;
  QLineEdit* txtGrp16_30_Min = nullptr;
  QLineEdit* txtGrp16_30_Max = nullptr;
  QLineEdit* txtGrp31_45_Min = nullptr;
  QLineEdit* txtGrp31_45_Max = nullptr;
  QLineEdit* txtGrp46_60_Min = nullptr;
  QLineEdit* txtGrp46_60_Max = nullptr;
  QLineEdit* txtGrp61_75_Min = nullptr;
  QLineEdit* txtGrp61_75_Max = nullptr;
  QLineEdit* txtGrp76_90_Min = nullptr;
  QLineEdit* txtGrp76_90_Max = nullptr;
  QLineEdit* txtGrp01_30_Min = nullptr;
  QLineEdit* txtGrp01_30_Max = nullptr;
  QLineEdit* txtGrp31_60_Min = nullptr;
  QLineEdit* txtGrp31_60_Max = nullptr;
  QLineEdit* txtGrp61_90_Min = nullptr;
  QLineEdit* txtGrp61_90_Max = nullptr;
  QLineEdit* txtGrp01_45_Min = nullptr;
  QLineEdit* txtGrp01_45_Max = nullptr;
  QLineEdit* txtGrp46_90_Min = nullptr;
  QLineEdit* txtGrp46_90_Max = nullptr;
  contCheckBox* chkGemelli = nullptr;
  QLineEdit* txtGemelliMin = nullptr;
  QLineEdit* txtGemelliMax = nullptr;
  contCheckBox* chkFissa1 = nullptr;
  QLineEdit* txtFissa1 = nullptr;
  contCheckBox* chkFissa2 = nullptr;
  QLineEdit* txtFissa2 = nullptr;
  // Groups frame: the three user groups (children of the frame).
  QWidget* rctCondGruppi = nullptr;
  contCheckBox* chkGrpNum1 = nullptr;
  contCheckBox* chkGrpNum2 = nullptr;
  contCheckBox* chkGrpNum3 = nullptr;
  CustButton* cmdGrpNum1 = nullptr;
  CustButton* cmdGrpNum2 = nullptr;
  CustButton* cmdGrpNum3 = nullptr;
  CustButton* cmdAzzeraCondizioni = nullptr;
  LineaPagina* ln3 = nullptr;

  // The 21 condition boxes in the order of the reset and of the enabling.
  QList<contCheckBox*> CaselleCondizioni() const;
  // The controls that a condition box enables (its fields, slider, split boxes or button).
  QList<QWidget*> DipendentiDi(const contCheckBox* box) const;
  // The controls of one of the 11 number ranges, from 01-15 to 46-90 in the
  // order of engine::kIntervalli.
  struct CampiIntervallo {
    contCheckBox* box;
    QLineEdit* minimo;
    QLineEdit* massimo;
  };
  std::array<CampiIntervallo, 11> CampiIntervalli() const;

  // The conditions as the controls and the user groups show them, read once
  // when the page is built; from then on the handlers keep oCondizioni.
  engine::Condizioni CondizioniDaiControlli() const;
  // The tables of the number ranges and of the even/odd splits: each one's
  // controls and its fields in the conditions (contCreaSistemaCondizioni.cpp).
  struct Intervallo;
  struct Ripartizione;
  static const std::array<Intervallo, 11>& Intervalli();
  static const std::array<Ripartizione, 7>& Ripartizioni();
  // The page's state.
  StatoPagina stato_;
  void CreaAreaNumeri();
  void CreaAreaElaborazione();
  void CreaAreaCondizioni();
  void CreaGrigliaRisultato();
  void CollegaAreaCondizioni();
  void AdattaColonnaElaborazione();
  void ApriGruppo(int gruppo);
  // Applies a command (0 select, 1 deselect, 2 disable, 3 invert the
  // selection, as "Inverti sel." does) to numbers.
  void ApplicaComando(qint64 comando, const QList<qint64>& numeri);
  // A selected number becomes free, a free one selected; a disabled one stays.
  void InvertiNumero(qint64 n);
  void EseguiSelettore(QComboBox* cbo, QLineEdit* txt, int sorgente);
  // Puts "0" into a fixed-number field whose value is 0 or less and unticks its box.
  void ControllaNumeriFissi();
  // A change of the numbers, the guarantee or a condition: the next run
  // rebuilds every stage.
  void SegnaModifica() {
    stato_.bSistemaDaRiElaborare = true;
    ++stato_.iModifiche;
  }
  // Fixed number 1 or 2 into the conditions, from its box and its field.
  void LeggiNumeroFisso(int quale);
  // What the result grid paints with: the page's colours and its marks.
  StatoPitturaRisultato StatoGriglia() const;
  // A condition box was ticked or unticked: the system is to be worked out
  // again and the box's controls follow it.
  void CondizioneCambiata(contCheckBox* box);
  // The same for a condition whose numbers the result grid marks: its flag
  // follows the box too, and the grid repaints.
  void CondizioneSegnata(contCheckBox* box, bool& attiva);
  // Run area back to its idle texts (counters "0", captions, bars).
  void AzzeraAreaElaborazione(bool didascalieFerma);
  void RichiediRidisegnoRisultato();

  // Worker thread and its hand-over to this thread.
  void LavoroElaborazione();
  void FineLavoro();
  // Writes a stage's counts, elapsed time (up to `ora`) and progress.
  void MostraStadio(int stadio, qint64 ora);
  // The shown stage has ended: its timer off, its bar back to 0 (never left busy).
  void ChiudiStadio(int stadio);
  void AggiornaStadio(int stadio);
  QTimer* TimerStadio(int stadio) const;
  qint64 InizioStadio(int stadio) const;
  // Empties the result grid.
  void RimuoviRigheRisultato();
  // Fills the result grid with the page's system when it has one to show,
  // without a word when it has none; true when it did.
  bool RiempiRisultato(std::optional<ColonneCompatte> vista = std::nullopt);
  // Whether the page's system is there and still its own (Offerto), there
  // but made for other settings (Ritirato), or not there at all. The rows of
  // a system withdrawn stay under a veil (their marks still follow the
  // boxes) and lblStatoRisultato says why; undoing the change offers it
  // again, and the notice says so.
  enum class StatoRisultato { Nessuno, Offerto, Ritirato };
  void AggiornaStatoRisultato();
  // The notice (none: hidden), and whether the veil covers the rows.
  void MostraStatoRisultato(const QString& testo, bool velo = false);
  void PosizionaStatoRisultato();
  // The save's worker has ended: the page back to its editing face, the
  // outcome told, the saved-systems page reloaded on the new system.
  void FineSalvataggio();
  // The save of `record` with the page's columns, on the worker, once the
  // name is given and the user database is open.
  void AvviaSalvataggio(SS01_SISTEMI record);
  // The save of `record` once nothing keeps it from the file (the check,
  // another program's hold, a reading of the program's own), the page saying
  // so meanwhile; `rilascio`: its begin met another program's hold, whose
  // end it waits for.
  void SalvaQuandoLibero(const SS01_SISTEMI& record, bool rilascio);
  // The record the worker saves (waited for again when its begin meets a
  // hold).
  SS01_SISTEMI recordSalva_;

  // The anchoring of the controls that follow the page's edges (design size 1260 x 719).
  AnchorLayout ancore_;
  QSize ultimaDimensione_;
  std::thread thrElabora_;
  bool bInCorso_ = false;
  // The settings the shown system was made or loaded with (none: no system),
  // and why it cannot be saved again when it was loaded in part.
  std::optional<salvataggio::ImpostazioniSistema> impRisultato_;
  QString risultatoIncompleto_;
  // Whether that system was loaded from the saved ones (not made by a run),
  // and what the status over the grid last said of it.
  bool risultatoCaricato_ = false;
  StatoRisultato statoRisultato_ = StatoRisultato::Nessuno;
  // The save on its worker.
  std::thread thrSalva_;
  // A save asked for while the user database's opening waits for its check:
  // it runs once the opening is done (attesaMostrata_: the page says so).
  bool salvataggioInAttesa_ = false;
  // Held from a save's start to its end seen (userDB::LavoroDiScrittura).
  std::shared_ptr<void> lavoroSalva_;
  bool attesaMostrata_ = false;
  // The name of the system whose save waits.
  QString nomeInAttesa_;
  bool bSalvataggio_ = false;
  userDB::Avanzamento avanzamento_;
  qint64 colonneDaSalvare_ = 0;
  salvataggio::EsitoSalvataggio esitoSalva_;
  // The columns as saved, made on the worker for the saved-systems page.
  std::shared_ptr<const ColonneCompatte> colonneSalvate_;
  bool bRicostruisciAllAvvio_ = false;
  QList<qint64> selezioneAllAvvio_;
  int stadioMostrato_ = -1;
  // Start and end of each stage, written by the worker (steady clock,
  // microseconds; 0 while not reached).
  std::array<std::atomic<qint64>, 4> inizioStadio_{};
  std::array<std::atomic<qint64>, 4> fineStadio_{};
};
