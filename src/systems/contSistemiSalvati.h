#pragma once
// The saved-systems page (page 2 of the main window): the list of saved
// systems, the numbers and the columns of the selected one, the choice of an
// archived draw (or six typed numbers) and the verification of every column
// against it, and the commands on the selected system: delete, rename, CSV
// export, the two prints, the restore into the builder and online play.
//
// The draw the columns are scored against is the page's state, as numbers
// (StatoPagina::estrazione): the fields' handlers keep it, and the marks, the
// results and the header box all read it, so they always belong to one draw.
// The header names the archived draw only while the fields hold its numbers.
// Other pages choose a draw through ScegliEstrazione, which makes sure the
// draw and its year are in the pop-ups.
//
// The selected system's columns are one shared compact block (six bytes a
// column) that the grid shows row by row as it paints them, and that the
// verification, the export, the prints, the online window and the restore
// read. Every system's columns are read on a worker with a connection of its
// own, whatever their count and the file's indexes: the page stays usable,
// shows the system it showed until the reading answers (a small system's a
// moment later) or, when the reading goes on, how far it got; another
// selection or the page's end stops it. A large system is scored on a worker
// too (its "Ris." cells and totals stay empty the moment it takes); its CSV
// export runs on a worker, with a progress bar and "Ferma", and so do the
// restore's preparation of its columns and the delete of a system (its row
// greyed meanwhile). A system whose columns a user database held by another
// program does not give is not shown in place of the one shown, and the
// player is told. Columns that cannot be
// read (a damaged user database, a query that fails) are never shown as a
// result: the page says why, shows no scores nor totals, and the commands
// that need the columns say why they cannot run.

#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AnchorLayout.h"
#include "GridPalette.h"
#include "ListGrid.h"
#include "data/user/ClsColonna.h"
#include "data/user/ColonneCompatte.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QProgressBar;
class QTimer;
class Compito;
class CustButton;
class VirtualListGrid;
class wMain;
namespace userDB {
struct ColonneLette;
struct EsitoScrittura;
}
namespace verifica {
struct EsitoCsv;
struct EsitoVerifica;
}

// The grids take their colours from GridPalette, with a near-white number
// background and selected text and a darker selected statistic (set by the
// constructor); the main window's form sets four of them again.
class contSistemiSalvati : public QWidget, public GridPalette {
  Q_OBJECT
 public:
  explicit contSistemiSalvati(QWidget* parent = nullptr);
  ~contSistemiSalvati() override;

  // The main window, set when the page opens and each time its tab is chosen.
  wMain* ParentWindow = nullptr;

  // A draw as the page scores against it: the six numbers, the Jolly and the
  // SuperStar (0 where there is none, or a field holds no number), and the
  // year and number of the archived draw they are (0 when they are none).
  struct Estrazione {
    qint64 anno = 0;
    qint64 concorso = 0;
    std::array<qint64, 6> numeri{};
    qint64 jolly = 0;
    qint64 superstar = 0;
    bool operator==(const Estrazione&) const = default;
  };

  // Where the selected system's columns stand: no system, being read (on a
  // worker), read, or unreadable (motivoColonne says why: a damaged file,
  // columns missing, the file held by another program).
  enum class Colonne { Nessuna, InLettura, Pronte, Illeggibili };

  // The page's state.
  struct StatoPagina {
    // The columns of the system loaded last, element k on row k of grdColonne.
    ColonneCondivise Ridotte;
    // Result of each column of Ridotte in the last verification; empty while
    // none belongs to the draw the fields hold (a large system being scored).
    std::vector<qint8> risultati;
    // How many of the selected system's numbers are among the six drawn ones.
    qint64 iNumeriVincenti = 0;
    // The draw the fields hold, as numbers: what is marked, scored and shown
    // in the header box. Its year and number are those of the archived draw
    // chosen last while the fields hold that draw's numbers, 0 otherwise.
    Estrazione estrazione;
    // The archived draw chosen last (pop-ups or another page).
    Estrazione scelta;
    Colonne colonne = Colonne::Nessuna;
    QString motivoColonne;
    // A CSV export is being written (on a worker).
    bool esportazione = false;
    // A restore into the builder is getting its columns ready (on a worker).
    bool ripristino = false;
    // A print started here goes on (on a worker).
    bool stampa = false;
  };
  const StatoPagina& Stato() const { return stato_; }

  // The first line of the header box: the archived draw that is scored
  // ("Concorso numero 162 anno 2026"), or what the fields hold instead.
  QString TitoloEstrazione() const;

  // Refills the list of saved systems (at most 3000, newest first) and
  // selects the system with that id, or the first row when none has it. A
  // list that cannot be read (the user database held by another program)
  // stays as it was, and is read again when the page is next shown.
  void RefreshData(qint64 id);
  // The page is shown: a list whose last reading failed is read again, and
  // the player is told when the file is still held.
  void PaginaMostrata();
  // A list whose last reading failed is read again, quietly, the system
  // shown kept selected; nothing otherwise; and so are the columns of the
  // system shown that a hold kept from being read. A list another program's
  // hold kept from being read is read again by itself once the file is free
  // (wMain::RileggiQuandoLibero).
  void RileggiLista();
  // The list read anew, whatever its last reading gave, the system shown
  // kept selected (the file opened after the start).
  void Rileggi();
  // The system being deleted (on a worker), -1 when none.
  qint64 SistemaInEliminazione() const { return idInEliminazione_; }
  // A large system's columns are being scored (on a worker): their "Ris."
  // cells and the totals are empty meanwhile.
  bool VerificaInCorso() const { return verifica_ != nullptr; }
  // Loads a system's columns into Ridotte and grdColonne, results emptied:
  // read on a worker (Colonne::InLettura until it answers). Columns that the
  // user database, held by another program, does not give are said in place
  // of the grid.
  void CaricaColonneSistema(qint64 idSistema);
  // The selected system's columns are being read on a worker (shown or not
  // yet: until the reading has the file, the page shows what it showed).
  bool LetturaColonneInCorso() const { return lettura_ != nullptr; }
  // A system the builder has just saved, with its columns as saved: the list
  // is reloaded on it, and its columns need not be read back (millions of
  // rows).
  void SistemaAggiunto(qint64 idSistema, std::shared_ptr<const ColonneCompatte> colonne);
  void SistemaAggiunto(qint64 idSistema, const std::vector<ClsColonna>& colonne);
  // Systems of up to this many columns are scored, exported and made ready
  // for the builder at once; larger ones on a worker.
  static constexpr qint64 kColonneSubito = 50000;
  // Stops the CSV export going on: no file is left of it and the player is told.
  void FermaEsportazione();
  // Makes an archived draw the one the columns are scored against, as the
  // archive page does when a draw is selected there: its year and number are
  // chosen in the pop-ups (the draw list refilled, and the year or the draw
  // added, when they lack it), its numbers written into the eight fields,
  // and the selected system scored against it.
  void ScegliEstrazione(const Estrazione& estrazione);
  // The archive has changed (a download, a replaced archive): the draw list
  // of the chosen year is read again, the chosen draw kept when it is still
  // there.
  void ArchivioCambiato();
  // Writes the draw chosen in cboAnno / cboConcorso into the eight fields.
  // A draw the archive cannot give now (another program holding it) leaves
  // the page on the draw it showed, the pop-ups naming it again, and the
  // player is told: false.
  bool CompilaCampiDaEstrazione();
  // Scores every column against the six fields and the Jolly; refuses, with
  // a message, fields that are not six different numbers of 1 to 90.
  void VerificaSistema();
  // Loads the selected system into the builder page and shows that page.
  void CaricaSistemaInCreaSistemi();
  // Deletes the selected system after the player's yes (asked without a
  // nested event loop: the method returns at once), on a worker with a
  // connection of its own: its row is greyed and its commands disabled until
  // the delete ends; then the list is read again, or, when the delete was
  // refused (the file held, damaged), stays as it was and the player is told
  // why. One delete at a time; a damaged file, and one another program holds
  // (even for reading), are refused at once, before the question, and again
  // after the yes when they came meanwhile.
  void EliminaSistema();
  void EsportaInCSV();
  // A damaged user database is refused at once, with the reason. While
  // another program holds the file (even for reading), the rename waits for
  // it to let go, as the page says, and asks the name then.
  void RinominaSistema();

  // The result shown on a row of grdColonne: "0" to "6", "5+1", or "".
  QString RisultatoColonna(int row) const;

  // Handlers.
  void grdSistemi_Change();
  void cboAnno_Open();
  void cboAnno_Change();
  void cboConcorso_Change();
  void cmdVerificaSistema_Action();
  void cmdEliminaSistema_Action();
  void cmdRinominaSistema_Action();
  void cmdEsportaCSV_Action();
  void cmdStampaSistema_Action();
  void cmdStampaProspetto_Action();
  void cmdCaricaSistema_Action();
  void cmdGiocaOnline_Action();
  void cmdFermaEsporta_Action();
  void cmdFermaStampa_Action();
  // Follows how far the work on the workers got: the reading and the export.
  void tmrLavori_Action();

  // The save dialog of the CSV export: given the owner, title, prompt and
  // suggested file name, the chosen path or "" when cancelled. Tests answer
  // it in place of the user.
  using FileChooser =
      std::function<QString(QWidget* owner, const QString& title, const QString& prompt, const QString& name)>;
  static FileChooser& ScegliFileCsv();

 signals:
  void Open();
  void AfterRefreshData();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Controls, each named after its member (an element of lbl after the member
  // and its index, "lbl18"). Captions are told apart by index (0, 6 to 16 and
  // 18; the other slots are empty).
  std::array<QLabel*, 19> lbl{};
  ListGrid* grdSistemi = nullptr;
  VirtualListGrid* grdColonne = nullptr;
  CustButton* cmdStampaSistema = nullptr;
  CustButton* cmdStampaProspetto = nullptr;
  CustButton* cmdVerificaSistema = nullptr;
  QLineEdit* txtNum1 = nullptr;
  QLineEdit* txtNum2 = nullptr;
  QLineEdit* txtNum3 = nullptr;
  QLineEdit* txtNum4 = nullptr;
  QLineEdit* txtNum5 = nullptr;
  QLineEdit* txtNum6 = nullptr;
  QLineEdit* txtNumJ = nullptr;
  QLineEdit* txtNumSS = nullptr;
  CustButton* cmdCaricaSistema = nullptr;
  ListGrid* lstNumeri = nullptr;
  ListGrid* grdRis = nullptr;
  CustButton* cmdEliminaSistema = nullptr;
  CustButton* cmdEsportaCSV = nullptr;
  CustButton* cmdGiocaOnline = nullptr;
  QFrame* LnSisSalv = nullptr;
  // Selecting an item of either pop-up, from code too, runs its change handler.
  QComboBox* cboConcorso = nullptr;
  QComboBox* cboAnno = nullptr;
  QWidget* cnvVerifica = nullptr;
  CustButton* cmdRinominaSistema = nullptr;
  // Over grdColonne: what stands in for the columns while they are read, or
  // why they cannot be; in place of "Esporta in CSV": the export's progress
  // and its stop.
  QLabel* lblColonne = nullptr;
  QProgressBar* prgColonne = nullptr;
  QProgressBar* prgEsporta = nullptr;
  CustButton* cmdFermaEsporta = nullptr;
  // In place of the two print buttons while a print goes on.
  QProgressBar* prgStampa = nullptr;
  CustButton* cmdFermaStampa = nullptr;
  QTimer* tmrLavori = nullptr;

  StatoPagina stato_;

  void CreateControls();
  void Event_Open();
  void PosizionaSeparatore();
  // The eight commands on the selected system; never on the one being deleted.
  void AbilitaComandi(bool enabled);
  // Shows the selected system: its numbers, its columns and their
  // verification. A saved system's columns never change, so choosing another
  // draw reloads them only when they are not the ones shown. Columns read on
  // the worker are shown when it answers; when the user database is held, the
  // system shown before stays (TornaAlSistemaMostrato).
  void AggiornaVisualizzazione(bool ricaricaColonne);
  // The selected system's numbers in the strip, and its columns scored.
  void MostraNumeri();
  // Loads a system's columns, with its numbers and their scores: at once
  // when there is nothing to read (the columns the builder handed over, a
  // damaged file), else on a worker (LeggiColonne). With `tornaSeOccupato`
  // (another system chosen), a user database held by another program leaves
  // the system shown before; otherwise the columns are said unreadable.
  void CaricaColonne(qint64 idSistema, bool tornaSeOccupato);
  // Empties what the page shows of the columns, for system idSistema.
  void SvuotaColonne(qint64 idSistema);
  // The selection goes back to the system whose columns are shown (the
  // columns of the one chosen could not be read now, `motivo`), and the
  // player is told.
  void TornaAlSistemaMostrato(const QString& motivo);
  // Scores the columns; with `segnala` a draw that cannot be read is told to
  // the user, without it the results are only emptied.
  void Verifica(bool segnala);
  void SvuotaRisultati();
  void SvuotaEstrazione();
  // No draw chosen: the draw and its results are emptied (a year without draws).
  void NessunaEstrazioneScelta();
  // Repaints whatever shows the drawn numbers: the number cells and results
  // of grdColonne, the strip and the header box.
  void RidisegnaEstrazione();
  // Fills cboConcorso with the draws of the selected year: Nessuna when the
  // year has none (the list is then empty), Fallita when the archive could
  // not be read (the list is left as it was; the handle says why).
  enum class Lettura { Fatta, Nessuna, Fallita };
  Lettura RiempiConcorsi();
  // A year chosen in cboAnno: its draws listed and the newest chosen. One
  // that cannot be read puts the pop-ups back on the draw shown, and, with
  // `segnala`, the player is told.
  void SceltaAnno(bool segnala);
  // The pop-ups name again the year of the list and the draw the fields hold.
  void TornaAllaSceltaMostrata();
  // Tells the player that `cosa` ("L'estrazione 62/2026 non è stata letta")
  // because of the archive handle's last failure, and that the draw shown
  // did not change.
  static void EstrazioniNonLette(const QString& cosa);
  void CampoNumero_Cambiato(QLineEdit* field);
  // The draw into the eight fields (and so into the state), chosen in the
  // pop-ups or on another page.
  void ScriviEstrazione(const Estrazione& e);
  // The fields read again into estrazione, its year and number kept only
  // while they hold the chosen draw's numbers.
  void LeggiCampi();
  // Chooses the item of `valore` in a pop-up without running its handler;
  // the item is added, in its descending place, when the pop-up lacks it.
  static void ScegliVoce(QComboBox* cbo, qint64 valore);
  std::array<QLineEdit*, 6> CampiNumeri() const;
  // The record of the selected row of grdSistemi (invalid when none).
  RowRecord SistemaSelezionato() const;

  void cnvVerifica_Paint(QPainter& g);

  AnchorLayout anchors_;
  // A field was written by code since the last verification.
  bool verificaInAttesa_ = false;
  // The last reading of the list failed: it is read again when shown.
  bool listaNonLetta_ = false;
  // The year whose draws cboConcorso lists (0: none yet), and whether that
  // list could not be read from the archive (read again when shown).
  qint64 annoConcorsi_ = 0;
  bool concorsiDaRileggere_ = false;
  // The columns shown as unreadable because the file was held: read again
  // at the next chance.
  bool colonneOccupate_ = false;
  // The system being deleted (on a worker).
  qint64 idInEliminazione_ = -1;
  void FineEliminazione(const userDB::EsitoScrittura& esito);
  // A delete that cannot be made now (another one under way, the file
  // damaged, only read or held by another program) is said; true when it was.
  bool EliminazioneRifiutata();
  // The delete the player confirmed, of the system the question was about.
  void EliminaSistemaConfermato(qint64 id);
  // The rename once the file is free: the name asked, then written (a hold
  // taken meanwhile: written once it ends).
  void ChiediNuovoNome(qint64 id, const QString& nome);
  void ScriviNuovoNome(qint64 id, const QString& prima, const QString& nuovo);
  // The id of a row of grdSistemi (-1 for none).
  qint64 IdDellaRiga(int row) const;
  // The system whose columns are in Ridotte and grdColonne (-1: none).
  qint64 idCaricato_ = -1;
  // Columns handed over for the next load of system idPronte_ (-1: none).
  qint64 idPronte_ = -1;
  std::shared_ptr<const ColonneCompatte> pronte_;

  // Reads the columns of system `id`, `previste` of them by its row, on a
  // worker. Until the worker has the file and has been at it a moment, the
  // page shows what it showed (nothing flickers for a small system, and a
  // held file leaves the system shown as it was); then it shows how far the
  // reading got.
  void LeggiColonne(qint64 id, qint64 previste, bool tornaSeOccupato);
  // The reading on the worker has answered.
  void FineLetturaColonne(const userDB::ColonneLette& esito);
  // The page shows the reading going on in place of the system before.
  void MostraLettura();
  void FineLettura(const userDB::ColonneLette& esito);
  // The columns the reading on its worker expects (its row's count), the
  // system it reads, and whether a held file sends the page back to the
  // system shown before.
  qint64 previsteLettura_ = 0;
  qint64 idLettura_ = -1;
  bool tornaSeOccupato_ = false;
  // The reading goes on unseen: the page still shows the system before, as
  // it was (precedente_: its columns' state), until the reading answers or
  // shows itself (MostraLettura).
  bool letturaNascosta_ = false;
  struct Precedente {
    Colonne colonne = Colonne::Nessuna;
    QString motivo;
    bool occupate = false;
  };
  Precedente precedente_;
  // Set by the worker once it has opened the file.
  std::shared_ptr<std::atomic<bool>> letturaAperta_;
  // A scoring put off while the reading goes on unseen: done when the page
  // goes back to the system before.
  bool verificaRimandata_ = false;
  // A command that waits for the columns it asked to be read again (a hold
  // that has ended): it runs once they are read, or says why they were not.
  struct ComandoInAttesa {
    QString titolo;
    std::function<void()> comando;
  };
  std::optional<ComandoInAttesa> dopoLettura_;
  // The scores of the columns against the draw of the fields, the totals
  // and the header box, as the verification (here or on its worker) made
  // them.
  void MostraVerifica(verifica::EsitoVerifica esito);
  // The file the export on its worker writes.
  QString percorsoEsportazione_;
  // Whether a file had the export's name when it began.
  bool cEraGiaEsportazione_ = false;
  // The columns are in stato_.Ridotte: the grid shows them, not scored yet.
  void MostraColonne();
  // The grid's rows from stato_.Ridotte, its scores as they stand.
  void MostraRighe();
  // The columns cannot be read: the page says why and shows none.
  void ColonneIlleggibili(const QString& motivo);
  void FermaLettura();
  // Places lblColonne and prgColonne over grdColonne, prgEsporta and
  // cmdFermaEsporta over cmdEsportaCSV.
  void PosizionaAvvisi();
  void AggiornaAvvisoColonne();
  // True when the selected system's columns are there to work on; otherwise
  // tells the user why not, under the command's title. Columns another
  // program kept from being read are read again first, and `comando` (the
  // command itself) runs once they are (false meanwhile).
  bool ColonneDisponibili(const QString& titolo, std::function<void()> comando = {});
  void FineEsportazione(const verifica::EsitoCsv& esito);
  // "Esportazione non riuscita", with why.
  void DiEsportazioneNonRiuscita(const verifica::EsitoCsv& esito);
  void MostraEsportazione(bool inCorso);
  // Follows the print just started, if one is going on (mStampa::InCorso).
  void SeguiStampa();
  void MostraStampa();
  // True, after telling the user, when a print goes on (the command `titolo`
  // waits for it).
  bool StampaAttiva(const QString& titolo);

  // The work on workers, last so that it ends first when the page goes: the
  // delete, the reading of a large system's columns, their scoring, the CSV
  // export and the restore's preparation of the columns (handed to the
  // builder once done).
  std::unique_ptr<Compito> eliminazione_;
  std::unique_ptr<Compito> lettura_;
  std::unique_ptr<Compito> verifica_;
  std::unique_ptr<Compito> esportazione_;
  std::unique_ptr<Compito> ripristino_;
};
