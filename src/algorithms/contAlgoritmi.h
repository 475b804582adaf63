#pragma once
// The algorithms page (page 3 of the main window). The left half lists the
// stored algorithms and edits the name and description of the selected one;
// the right half lists that algorithm's rules in the order they apply and
// edits the selected rule. Every change is written at once; reloading the
// list of algorithms also refills the builder page's list of algorithms
// (contCreaSistema::ImpostaAlgoritmi).
//
// The page keeps no copy of what is stored beyond the row tags of its two
// grids: each row carries its stored record, read by column name, and the
// records an operation needs are built from the tag of the selected row. The
// builder's rows carry the same columns as a QVariantMap (Qt::UserRole).

#include <QMap>
#include <QWidget>
#include <optional>
#include <vector>

#include "AnchorLayout.h"
#include "GridPalette.h"
#include "ListGrid.h"
#include "algorithms/mRegole.h"
#include "data/user/AL01_ALGORITMI.h"
#include "data/user/AL02_REGOLE.h"
#include "data/user/userDB.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class CustButton;
class wMain;

// The two grids take their colours from GridPalette.
class contAlgoritmi : public QWidget, public GridPalette {
  Q_OBJECT
 public:
  explicit contAlgoritmi(QWidget* parent = nullptr);
  ~contAlgoritmi() override;

  // The main window, set when the page opens.
  wMain* ParentWindow = nullptr;

  // The page's state: the stored algorithm and rule selected in the two
  // grids (0 when none), kept by the grids' change handlers.
  struct StatoPagina {
    qint64 idAlgoritmo = 0;
    qint64 idRegola = 0;
  };
  const StatoPagina& Stato() const { return stato_; }

  // Most algorithms listed (in name order).
  static constexpr qint64 kMaxAlgoritmi = 3000;

  // Refills the list of algorithms and the builder page's cboAlgoritmi from
  // the user database and selects the first algorithm of each. A list that
  // cannot be read (the user database held by another program) stays as it
  // was, and is read again when the page is next shown.
  void RefreshData();
  // The page is shown: a list whose last reading failed is read again, and
  // the player is told when the file is still held.
  void PaginaMostrata();
  // A list whose last reading failed is read again, quietly; nothing
  // otherwise. A list another program's hold kept from being read is read
  // again by itself once the file is free (wMain::RileggiQuandoLibero).
  void RileggiLista();
  // Enables or disables the controls that edit the selected rule (the two
  // menus, the range fields, "Salva regola", "Elimina regola" and both moves).
  void AbilitaCampiRegole(bool b);
  // Places the divider between the two halves.
  void ResizeLine();
  // Asks for a name (wNomeAlgoritmo) and stores a new algorithm dated today.
  void NuovoAlgoritmo();
  // Enables or disables the name, the description, "Salva algoritmo" and
  // "Elimina algoritmo".
  void AbilitaCampiAlgoritmo(bool b);
  // After a confirmation (asked without a nested event loop: the method
  // returns at once), deletes the selected algorithm with its rules in one
  // transaction and says what happened.
  void EliminaAlgoritmo();
  void AzzeraCampiAlgoritmo();
  // Stores the typed name and description (trimmed) of the selected
  // algorithm, as the fields hold them now: at once, or once nothing keeps
  // it from the file (another program's hold, the file's check, the commands
  // given before it; the page names it meanwhile).
  void SalvaAlgoritmo();
  // Lists the rules of algoritmo (none: an empty list) and selects regola,
  // matched by AL02_ID, or the first rule when regola is none. Rules that
  // cannot be read now stay listed as they are.
  void RefreshDataRegole(const AL01_ALGORITMI* algoritmo, const AL02_REGOLE* regola);
  // Appends a rule (command 0, kind 0, range 1 to 30) after the last one of
  // the selected algorithm. This and the deletes and moves of a rule take
  // the page as it is now, and are written at once or once nothing of the
  // program's own keeps them from the file (named meanwhile); while another
  // program holds it they are refused.
  void NuovaRegola();
  // Stores the edited command, kind and range into the selected rule. The
  // range values the player gave (mRegole::ValoriDati) pass the rule check
  // first, and a refused rule is told and nothing is stored; the values the
  // rule was read with go back as they are, so a save that changes nothing
  // stores the rule unchanged. While anything keeps it from the file
  // (another program's hold, the file's check, the commands given before
  // it), the rule checked now is written once nothing does (the page says so).
  void SalvaRegola();
  // Moves the selected rule one place down or up: with the values of the
  // editing controls, unchecked, it exchanges positions with its neighbour in
  // one transaction.
  void SpostaRegolaGiu();
  void SpostaRegolaSu();
  // Deletes the selected rule at once; the others keep their positions.
  void EliminaRegola();

  // Records from row tags.
  static AL01_ALGORITMI AlgoritmoDaTag(const RowRecord& tag);
  static AL02_REGOLE RegolaDaTag(const RowRecord& tag);

  // Event handlers.
  void grdAlgoritmi_Open();
  // Selecting an algorithm whose rules cannot be read (the user database
  // held by another program) leaves the page on the algorithm shown before,
  // and the player is told.
  void grdAlgoritmi_Change();
  void grdRegole_Open();
  void grdRegole_Change();
  void cboComando_Open();
  void cboTipologia_Open();
  void cboTipologia_Change();
  void cmdNuovoAlgoritmo_Action();
  void cmdSalvaAgoritmo_Action();
  void cmdEliminaAlgoritmo_Action();
  void cmdNuovaRegola_Action();
  void cmdSalvaRegola_Action();
  void cmdEliminaRegola_Action();
  void cmdSu_Action();
  void cmdGiù_Action();

  // Size the coordinates of the controls are given for.
  static constexpr int kDesignWidth = 1370;
  static constexpr int kDesignHeight = 700;

 signals:
  // After a reload that listed at least one algorithm.
  void AfterRefreshData();
  // After a reload that listed at least one rule.
  void AfterRefreshDataRegole();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Controls (each named after its member; an element of lbl after the
  // member and its index, "lbl5"). lbl holds the labels 5, 6, 7, 8, 11 and 12.
  QMap<int, QLabel*> lbl;
  // The last reading of the list failed: it is read again when shown.
  bool listaNonLetta_ = false;
  // The rules read (or not) into grdRegole; `fallita`: the reading failed.
  void MostraRegole(const AL01_ALGORITMI* algoritmo, std::optional<RecordSet> letti, bool fallita,
                    const AL02_REGOLE* regola);
  ListGrid* grdAlgoritmi = nullptr;
  QLineEdit* txtNome = nullptr;
  QPlainTextEdit* txtDescrizione = nullptr;
  CustButton* cmdEliminaAlgoritmo = nullptr;
  CustButton* cmdSalvaAgoritmo = nullptr;
  CustButton* cmdNuovoAlgoritmo = nullptr;
  ListGrid* grdRegole = nullptr;
  QComboBox* cboComando = nullptr;
  QComboBox* cboTipologia = nullptr;
  QLabel* lblDal = nullptr;
  QLineEdit* txtDal = nullptr;
  QLabel* lblAl = nullptr;
  QLineEdit* txtAl = nullptr;
  CustButton* cmdEliminaRegola = nullptr;
  CustButton* cmdSu = nullptr;
  CustButton* cmdGiù = nullptr;
  CustButton* cmdSalvaRegola = nullptr;
  CustButton* cmdNuovaRegola = nullptr;
  QWidget* ln1 = nullptr;
  // Over the rules list, while the rules cannot be read (the file lacks a
  // column of theirs): why, and what is refused meanwhile.
  QLabel* lblRegole = nullptr;

  StatoPagina stato_;

  // The four columns of the algorithms list: headings, widths, alignments.
  void ColonneAlgoritmi();
  // Enables the two moves as the selected row allows.
  void AbilitaSpostamenti();
  // The selected algorithm's record; false when none is selected.
  bool AlgoritmoSelezionato(AL01_ALGORITMI& a) const;
  // The selected rule with the command, kind and range of the editing
  // controls; false when no rule is selected.
  bool RegolaDaControlli(AL02_REGOLE& r) const;
  // Which range values of the selected rule the player gave: the fields
  // typed into since the rule was shown, both when another kind is chosen.
  mRegole::ValoriDati ValoriDati(const AL02_REGOLE& r) const;
  void SpostaRegola(int verso);
  // Where the keyboard focus goes when a reload leaves its control disabled
  // or hidden: the list of the half of the page that control belongs to.
  QWidget* RiparoDelFuoco(const QWidget* w) const;
  // Keeps the three algorithm buttons apart under a narrow algorithms grid.
  void AdattaPulsantiAlgoritmo();
  // Shows lblRegole over the rules list while an algorithm is selected and
  // the rules cannot be read, and places it there.
  void AggiornaAvvisoRegole();
  // Why an algorithm or a rule cannot be written, known before anything is
  // asked or written (the file only read, damaged, not open, the rules'
  // table without a column, or the selected algorithm's rules holding values
  // that cannot be read, unless `delScelto` is false: a new algorithm has
  // nothing to do with them); empty when a write may be tried.
  QString MotivoSenzaScrittura(bool delScelto = true) const;
  // The same for the algorithm `idAlgoritmo`, shown or not (a write that
  // waited for the file may find another one shown).
  QString MotivoSenzaScritturaPer(qint64 idAlgoritmo) const;
  // The writes themselves, once nothing keeps them from the file: each one
  // whose begin meets another program's hold waits for the release
  // (userDB::AttendiRilascio) and is made then. `cosa` names it as the
  // page's notice and a close's question say it.
  void ScriviNuovoAlgoritmo(const AL01_ALGORITMI& a);
  // "Algoritmo non salvato" for `perche`, unless it is empty; true when said.
  bool RifiutoAlgoritmo(const QString& perche);
  void ScriviAlgoritmo(const AL01_ALGORITMI& a, const QString& cosa);
  void ScriviRegola(const AL01_ALGORITMI& a, const AL02_REGOLE& r, const QString& cosa);
  // The writes of NuovaRegola, EliminaRegola and SpostaRegola, for the
  // algorithm and the rules as they were when the player pressed the button:
  // refused while another program holds the file, each refusal counted as a
  // write not made (userDB::SegnaScritturaNonRiuscita). The rules are listed
  // again when the page still shows `a`.
  void AggiungiRegola(const AL01_ALGORITMI& a);
  void CancellaRegola(const AL01_ALGORITMI& a, const AL02_REGOLE& r);
  void ScambiaRegole(const AL01_ALGORITMI& a, AL02_REGOLE spostata, AL02_REGOLE vicina, int verso);
  // Whether the algorithms list holds the algorithm `idAlgoritmo`.
  bool Elencato(qint64 idAlgoritmo) const;
  // A delete that cannot be made now (the file takes no write, or another
  // program holds it) is said; true when it was.
  bool EliminazioneRifiutata();
  // The delete the player confirmed, of the algorithm the question was about.
  void EliminaAlgoritmoConfermato(const AL01_ALGORITMI& a);
  // The values that keep the selected algorithm's rules from being read
  // (userDB::LeggiRegole); empty while they can be.
  std::vector<userDB::ValoreIlleggibile> regoleIlleggibili_;

  AnchorLayout ancore_{QSize(kDesignWidth, kDesignHeight)};
};
