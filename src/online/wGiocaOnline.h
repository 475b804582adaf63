#pragma once
// The online-play window: a saved system's columns beside an operator's page.
//
// Along the top, one logo button per betting operator; a click looks the
// operator up in App::dicGiocaOnline() (afresh at every click) and opens its
// TB01_URL in the web view oHTML. Only valid https:// addresses are opened:
// any other address (http, file, javascript, a blank or broken one), from a
// button or from a link inside the page, is refused and the refusal is shown
// in lblAvviso over the web view, until the user closes it (its "×") or a
// page of its own starts loading. On the right: the help button, the grid of
// the system's columns in blocks of five (one play slip each; the block of the
// selected row is highlighted) and "Compila Schedina".
//
// Opening (by the saved-systems page, through giocaonline::Apri, which loads
// this module the first time): Instance(), then Ridotte, ParentWindow and the
// three grid colours, CaricaColonneSistema(), Show(). One window at a time;
// closing it deletes it with the columns it was handed, and the next opening
// builds a new one.
//
// The columns come as a shared compact block (six bytes a column) and the
// grid, painted from the rows in view (VirtualListGrid: nothing kept per
// row), makes each row's texts when it is shown, so a system of millions of
// columns opens at once and costs little more than its block.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "GridPalette.h"
#include "data/user/ColonneCompatte.h"

class AnchorLayout;
class CustButton;
class CustImageButton;
class VirtualListGrid;
class QLabel;
class QPainter;
class QPushButton;
class QTimer;
class QWebEngineView;
class wMain;

// One key stroke posted to the control that has the keyboard focus: the
// character code and the key code are set, then Press() sends it.
class ClsPressKey {
 public:
  virtual ~ClsPressKey() = default;
  qint64 Charcode = 0;
  qint64 Keycode = 0;
  virtual void Press();
};

// The columns grid takes its colours from GridPalette.
class wGiocaOnline : public QWidget, public GridPalette {
  Q_OBJECT
 public:
  explicit wGiocaOnline(QWidget* parent = nullptr);
  ~wGiocaOnline() override;

  // The one open window, built when none is open.
  static wGiocaOnline* Instance();
  // The open window, or nullptr (builds nothing).
  static wGiocaOnline* Current();

  // Size of the content area at creation.
  static constexpr int kFormWidth = 1160;
  static constexpr int kFormHeight = 740;
  static constexpr int kMinimoLarghezza = 700;
  static constexpr int kMinimoAltezza = 500;

  // ---- Properties ----------------------------------------------------------------
  wMain* ParentWindow = nullptr;
  // The system's columns, shared with whoever handed them (none: no columns).
  std::shared_ptr<const ColonneCompatte> Ridotte;
  // The address the operator buttons asked for last.
  QString sUrlSchedina;
  // Key typing: the entries ("TABS" or a digit) separated by ",", and the
  // index of the entry typed last (-1 before the first).
  qint64 giocaKeyCorrente = -1;
  QString giocaKeys;
  // Makes the key-press object of each typed entry (tests install a recorder).
  std::function<std::unique_ptr<ClsPressKey>()> NuovoPressKey;

  // ---- Methods ---------------------------------------------------------------------
  // The key code of an entry: 29, 18, 19, 20, 21, 23, 22, 26, 28, 25 for the
  // values 0 to 9, -1 for anything else.
  static qint64 GetKeyCode(const QString& entry);
  // Empties the grid and fills it from Ridotte (its rows are made as they
  // are shown); selects row 0 when there is one.
  void CaricaColonneSistema();
  // Types one entry through the given key-press object.
  void InviaKeys(ClsPressKey& key, const QString& entry);
  // Shows the window or brings it to the front; returns at once.
  void Show();

  // True when the address may be opened in the web view: a valid https://
  // address with a host. Everything else (other schemes, local files, blank
  // or broken text) is refused.
  static bool IndirizzoConsentito(const QString& url);
  // The refusal shown in the window for an address.
  static QString AvvisoIndirizzo(const QString& url);
  // The text of the refusal on show ("" when none is shown).
  QString Avviso() const;

  // ---- Form --------------------------------------------------------------------------
  CustImageButton* cmdGameSisal = nullptr;
  CustImageButton* cmdGameSnai = nullptr;
  CustImageButton* cmdGameLotto = nullptr;
  CustImageButton* cmdGameBetPoint = nullptr;
  CustImageButton* cmdGameGiochi24 = nullptr;
  CustImageButton* cmdGameReplatz = nullptr;
  CustImageButton* cmdGameAdmiral = nullptr;
  CustImageButton* cmdGameBetItaly = nullptr;
  CustImageButton* cmdGameVinciTu = nullptr;
  CustImageButton* cmdGameFiveBet = nullptr;
  CustImageButton* cmdGameBetNow = nullptr;
  QWebEngineView* oHTML = nullptr;
  QLabel* lblAvviso = nullptr;
  // Closes lblAvviso (a child of it, on its right).
  QPushButton* cmdChiudiAvviso = nullptr;
  CustButton* cmdGuida = nullptr;
  VirtualListGrid* grdColonne = nullptr;
  CustButton* cmdCompila = nullptr;
  QPushButton* pushChiudi = nullptr;
  QTimer* tmrGioca = nullptr;

  // The operator buttons from left to right and their operator codes.
  std::vector<CustImageButton*> PulsantiOperatori() const;
  static const QStringList& CodiciOperatori();

  // ---- Event handlers ------------------------------------------------------------------
  void cmdGameSisal_Action();
  void cmdGameSnai_Action();
  void cmdGameLotto_Action();
  void cmdGameBetPoint_Action();
  void cmdGameGiochi24_Action();
  void cmdGameReplatz_Action();
  void cmdGameAdmiral_Action();
  void cmdGameBetItaly_Action();
  void cmdGameVinciTu_Action();
  void cmdGameFiveBet_Action();
  void cmdGameBetNow_Action();
  // What every operator button does, with its code.
  void ApriOperatore(const QString& codice);

  void oHTML_DocumentComplete(const QString& url);
  void oHTML_Error(qint64 code, const QString& message);
  // True cancels the load: every address IndirizzoConsentito refuses.
  bool oHTML_CancelLoad(const QString& url);
  void oHTML_TitleChanged(const QString& title);
  void oHTML_StatusChanged(const QString& text);
  // A page's request for a new window: declined (no view given).
  QWebEngineView* oHTML_NewWindow();

  void cmdCompila_Action();
  void tmrGioca_Action();
  void cmdGuida_Action();
  void pushChiudi_Action();
  void cmdChiudiAvviso_Action();

  void grdColonne_Change();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MostraAvviso(const QString& testo);
  void NascondiAvviso();
  void PosizionaOperatori();

  std::unique_ptr<AnchorLayout> anchors_;
};
