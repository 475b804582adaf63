/*
 * Runs the online-play window: a row of operator buttons, a web view and a grid of played columns.
 * A button leads to ApriOperatore, which looks up the operator's address, checks it with
 * IndirizzoConsentito and loads it; navigation inside the page goes through the same check in
 * PaginaOperatore, and a refused main page puts up the notice. Instance keeps a single window at a
 * time, and Ridotte has to be set before CaricaColonneSistema fills the grid. A timer chain,
 * tmrGioca_Action to InviaKeys to ClsPressKey, types the entries of giocaKeys one by one into
 * whatever has the focus.
 */
#include "wGiocaOnline.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "AnchorLayout.h"
#include "App.h"
#include "AppMain.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "VirtualGrid.h"
#include "Log.h"
#include "LogoOperatori.h"
#include "PaginaWeb.h"
#include "mFunz.h"

namespace {

constexpr int L = AnchorLayout::L, T = AnchorLayout::T, R = AnchorLayout::R, B = AnchorLayout::B;

// A QPointer turns null by itself when the window is destroyed, as happens after a close, so
// Instance and Current never hand out a dead pointer.
QPointer<wGiocaOnline>& Aperta() {
  static QPointer<wGiocaOnline> window;
  return window;
}

// The web engine reads these settings when the first web view starts it.
// Its renderer refuses to start as root unless its sandbox is off. Chromium,
// inside it, writes its own diagnostics straight to standard error, from this
// process and from the engine's own processes, which take the setting with
// them: only a fatal error is written. (What Qt WebEngine says goes through
// Qt's messages, to the program's log.) Flags the user gave come after and so
// win, a --log-level of theirs too.
void PreparaMotoreWeb() {
  static bool fatto = false;
  // Only the first call does anything. A second one would read back the flags written below as if
  // they were the user's and add to them again.
  if (std::exchange(fatto, true)) return;
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Trimmed, so that a variable holding only blanks counts as empty and adds nothing after the
  // program's own flag.
  const QByteArray utente = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray("--log-level=3") + (utente.isEmpty() ? "" : " " + utente));
}

// The page of oHTML: its loads go through the window's gate, and its requests
// for new windows are declined.
class PaginaOperatore : public QWebEnginePage {
 public:
  // The owner is not owned here. It must outlive the page, which is why the window's destructor
  // deletes the page first.
  PaginaOperatore(wGiocaOnline* owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // The answer is turned round: oHTML_CancelLoad returns true to stop a load, the engine wants
    // true to go on. It also shows the notice, so a refused main page is explained to the user.
    if (isMainFrame) return !owner_->oHTML_CancelLoad(url.toString());
    // Frames inside an operator's page may also hold blank or inline documents.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
      return true;
    // A refused frame is dropped without a notice or a log line; the page around it stays as it
    // is.
    if (!wGiocaOnline::IndirizzoConsentito(url.toString())) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override {
    // The null that oHTML_NewWindow returns is passed on, and the engine then drops the request,
    // so a link meant for a new window opens nothing.
    QWebEngineView* view = owner_->oHTML_NewWindow();
    return view ? view->page() : nullptr;
  }

 private:
  wGiocaOnline* owner_;
};

// One row per operator ties together the member that holds the button, its handler, its code, its
// picture and its object name. The constructor, PosizionaOperatori and CodiciOperatori all run
// over this table, so its order is the order on screen, and a new operator needs a row here plus
// the member and the handler.
struct Operatore {
  CustImageButton* wGiocaOnline::*pulsante;
  void (wGiocaOnline::*azione)();
  const char* codice;
  const char* logo;
  const char* nome;
};

const Operatore kOperatori[] = {
    {&wGiocaOnline::cmdGameSisal, &wGiocaOnline::cmdGameSisal_Action, "SISAL", "game_sisal", "cmdGameSisal"},
    {&wGiocaOnline::cmdGameSnai, &wGiocaOnline::cmdGameSnai_Action, "SNAI", "game_snai", "cmdGameSnai"},
    {&wGiocaOnline::cmdGameLotto, &wGiocaOnline::cmdGameLotto_Action, "LOTTO", "game_lotto", "cmdGameLotto"},
    {&wGiocaOnline::cmdGameBetPoint, &wGiocaOnline::cmdGameBetPoint_Action, "BETPOINT", "game_betpoint",
     "cmdGameBetPoint"},
    {&wGiocaOnline::cmdGameGiochi24, &wGiocaOnline::cmdGameGiochi24_Action, "GIOCHI24", "game_giochi24",
     "cmdGameGiochi24"},
    {&wGiocaOnline::cmdGameReplatz, &wGiocaOnline::cmdGameReplatz_Action, "REPLATZ", "game_replatz", "cmdGameReplatz"},
    {&wGiocaOnline::cmdGameAdmiral, &wGiocaOnline::cmdGameAdmiral_Action, "ADMIRAL", "game_admiral", "cmdGameAdmiral"},
    {&wGiocaOnline::cmdGameBetItaly, &wGiocaOnline::cmdGameBetItaly_Action, "BETITALY", "game_betitaly",
     "cmdGameBetItaly"},
    {&wGiocaOnline::cmdGameVinciTu, &wGiocaOnline::cmdGameVinciTu_Action, "VINCITU", "game_vincitu", "cmdGameVinciTu"},
    {&wGiocaOnline::cmdGameFiveBet, &wGiocaOnline::cmdGameFiveBet_Action, "FIVEBET", "game_fivebet", "cmdGameFiveBet"},
    {&wGiocaOnline::cmdGameBetNow, &wGiocaOnline::cmdGameBetNow_Action, "BETNOW", "game_betnow", "cmdGameBetNow"},
};

QColor Colore(quint32 rgb) { return ctlpaint::Rgb(rgb); }

}  // namespace

// ---- key strokes -----------------------------------------------------------------------

void ClsPressKey::Press() {
  // The stroke goes to the object that has the focus in this program at this moment, so the focus
  // must be in place before typing starts; without one the stroke is lost.
  QObject* target = QGuiApplication::focusObject();
  if (!target) return;
  int key = 0;
  QString text;
  if (Charcode == 9) {
    key = Qt::Key_Tab;
    text = QStringLiteral("\t");
  } else if (Charcode > 0 && Charcode <= 0xFFFF) {
    // The text keeps the character as given while the key code takes its capital: for 97 the text
    // is "a" and the key is 65, the value of Qt::Key_A.
    const QChar ch(static_cast<char16_t>(Charcode));
    text = QString(ch);
    key = ch.toUpper().unicode();
  } else {
    // Zero, which InviaKeys sets for an empty entry, a negative value or one beyond 16 bits sends
    // nothing.
    return;
  }
  // GetKeyCode gives -1 when it has no code; cast directly, that would become a huge unsigned
  // number, so 0 is sent instead.
  const quint32 native = Keycode >= 0 ? static_cast<quint32>(Keycode) : 0;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0, native, 0, text);
  // sendEvent delivers at once and does not take the event over, so both events can live on the
  // stack and the press is handled before the release.
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, 0, native, 0, text);
  QCoreApplication::sendEvent(target, &release);
}

// ---- window ------------------------------------------------------------------------------

wGiocaOnline::wGiocaOnline(QWidget* parent) : QWidget(parent, Qt::Window) {
  App::PreparaContestoWeb();  // the OpenGL context the web view shares, made on first use
  // Closing destroys the window, so a pointer to it must not be kept past a close; ask Current
  // again instead.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("wGiocaOnline"));
  setWindowTitle(QStringLiteral("Gioca OnLine"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  // Small enough for a small screen, large enough to keep a usable web view
  // beside the columns with the operator buttons in two rows.
  setMinimumSize(kMinimoLarghezza, kMinimoAltezza);
  setMaximumSize(32000, 32000);
  resize(kFormWidth, kFormHeight);
  // Kept as a function object so that the strokes can come from another maker; tmrGioca_Action
  // falls back to a plain ClsPressKey if it is empty.
  NuovoPressKey = [] { return std::make_unique<ClsPressKey>(); };

  // The positions given to Place below are those of a window at the design size; resizeEvent has
  // them applied to the real size.
  anchors_ = std::make_unique<AnchorLayout>(QSize(kFormWidth, kFormHeight));

  for (size_t n = 0; n < std::size(kOperatori); ++n) {
    const Operatore& op = kOperatori[n];
    auto* b = new CustImageButton(this);
    b->setObjectName(QString::fromLatin1(op.nome));
    b->Icon = LogoOperatore(QString::fromLatin1(op.logo));
    this->*op.pulsante = b;
    // Steps of 105 for buttons 100 wide leave gaps of 5: the first stands at x = 5, the eleventh
    // at 5 + 105 * 10 = 1055 and ends at 1155.
    anchors_->Place(b, 5 + 105 * static_cast<int>(n), 5, 100, 40, L | T);
    connect(b, &CustImageButton::Action, this, op.azione);
  }

  // Has to come before the first web view is made on the next line, because the engine takes its
  // settings from the environment when it starts.
  PreparaMotoreWeb();
  oHTML = new QWebEngineView(this);
  oHTML->setObjectName(QStringLiteral("oHTML"));
  // The page is set before the connections below, which are made to oHTML->page() and would
  // otherwise belong to a default page.
  oHTML->setPage(new PaginaOperatore(this, oHTML));
  anchors_->Place(oHTML, 0, 50, 865, 685, L | T | R | B);
  // Success and failure are passed on to their handlers; a load that is merely stopped is reported
  // to neither.
  connect(oHTML->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // A page of its own starts loading: a refusal met before it is past.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && IndirizzoConsentito(info.url().toString()))
      NascondiAvviso();
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
      oHTML_DocumentComplete(info.url().toString());
    else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      oHTML_Error(info.errorCode(), info.errorString());
  });
  connect(oHTML->page(), &QWebEnginePage::titleChanged, this, &wGiocaOnline::oHTML_TitleChanged);
  connect(oHTML->page(), &QWebEnginePage::linkHovered, this, &wGiocaOnline::oHTML_StatusChanged);

  // The refusal of an address, over the top of the web view.
  lblAvviso = new QLabel(this);
  lblAvviso->setObjectName(QStringLiteral("lblAvviso"));
  lblAvviso->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, true, false));
  lblAvviso->setWordWrap(true);
  lblAvviso->setContentsMargins(10, 0, 10, 0);
  // A label paints no background of its own by default, and the web page would show through the
  // text.
  lblAvviso->setAutoFillBackground(true);
  {
    QPalette p = lblAvviso->palette();
    p.setColor(QPalette::Window, Colore(0xFDECEA));
    p.setColor(QPalette::WindowText, Colore(0xB3261E));
    lblAvviso->setPalette(p);
  }
  anchors_->Place(lblAvviso, 0, 50, 865, 48, L | T | R);
  lblAvviso->setContentsMargins(10, 0, 46, 0);  // room for the close button
  // A child of the label, so it appears and disappears with the notice. Its place is set in
  // resizeEvent, since it depends on the label's width.
  cmdChiudiAvviso = new QPushButton(QString(QChar(0x00D7)), lblAvviso);
  cmdChiudiAvviso->setObjectName(QStringLiteral("cmdChiudiAvviso"));
  cmdChiudiAvviso->setToolTip(QStringLiteral("Chiudi l'avviso"));
  cmdChiudiAvviso->setFlat(true);
  // A click on it leaves the keyboard focus where it was, for instance in the web page.
  cmdChiudiAvviso->setFocusPolicy(Qt::NoFocus);
  cmdChiudiAvviso->setCursor(Qt::PointingHandCursor);
  cmdChiudiAvviso->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 22, true, false));
  {
    QPalette p = cmdChiudiAvviso->palette();
    p.setColor(QPalette::ButtonText, Colore(0xB3261E));
    cmdChiudiAvviso->setPalette(p);
  }
  cmdChiudiAvviso->resize(32, 32);
  connect(cmdChiudiAvviso, &QPushButton::clicked, this, &wGiocaOnline::cmdChiudiAvviso_Action);
  lblAvviso->hide();

  cmdGuida = new CustButton(this, "cmdGuida", QStringLiteral("Guida"));
  cmdGuida->SetHelpColours();
  anchors_->Place(cmdGuida, 875, 50, 280, 32, T | R);
  connect(cmdGuida, &CustButton::Action, this, &wGiocaOnline::cmdGuida_Action);

  grdColonne = new VirtualListGrid(7, this);
  grdColonne->setObjectName(QStringLiteral("grdColonne"));
  anchors_->Place(grdColonne, 875, 90, 280, 606, T | R | B);
  // Set-up: no rows, widths, headings, every column centred but the first.
  grdColonne->DeleteAllRows();
  grdColonne->SetGridFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  grdColonne->SetRowHeight(25);
  grdColonne->SetColumnWidths(QStringLiteral("46,35,35,35,35,35,35"));
  const QStringList headings{"Col.", "N.1", "N.2", "N.3", "N.4", "N.5", "N.6"};
  for (int c = 0; c < 7; ++c) {
    grdColonne->SetHeading(c, headings[c]);
    grdColonne->SetColumnAlignment(c, Qt::AlignHCenter);
  }
  grdColonne->SetColumnAlignment(0, Qt::AlignRight);
  // The column number, then its six numbers behind a divider; a line above
  // every fifth row, and the whole slip of five columns the selected one is
  // on shown selected.
  grdColonne->SetColumn(0, GridColumn::Sched(*this).SetPixelSize(12));
  for (int c = 1; c <= 6; ++c) grdColonne->SetColumn(c, GridColumn::Row(*this).SetPixelSize(14).SetLines(c == 1));
  grdColonne->Delegate()->SetRowGroup(5);
  grdColonne->SetSelectedBlock(5);
  connect(grdColonne, &VirtualListGrid::Change, this, &wGiocaOnline::grdColonne_Change);

  cmdCompila = new CustButton(this, "cmdCompila", QStringLiteral("Compila Schedina"));
  anchors_->Place(cmdCompila, 875, 705, 280, 30, R | B);
  connect(cmdCompila, &CustButton::Action, this, &wGiocaOnline::cmdCompila_Action);

  // The Escape key's button, outside the visible area.
  pushChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  pushChiudi->setObjectName(QStringLiteral("pushChiudi"));
  pushChiudi->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  pushChiudi->setFocusPolicy(Qt::NoFocus);
  // At x = -150 and 80 wide it ends at -70, and the left and top anchors keep it outside at any
  // window size.
  anchors_->Place(pushChiudi, -150, -100, 80, 22, L | T);
  connect(pushChiudi, &QPushButton::clicked, this, &wGiocaOnline::pushChiudi_Action);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  esc->setContext(Qt::WindowShortcut);
  // Escape goes through the button's click(), which does nothing on a disabled button, so
  // disabling pushChiudi would switch Escape off as well.
  connect(esc, &QShortcut::activated, pushChiudi, &QPushButton::click);

  tmrGioca = new QTimer(this);
  tmrGioca->setObjectName(QStringLiteral("tmrGioca"));
  tmrGioca->setInterval(60);
  // Fires once per start; tmrGioca_Action starts it again after each entry but the last, so a slow
  // stroke cannot let ticks pile up.
  tmrGioca->setSingleShot(true);
  connect(tmrGioca, &QTimer::timeout, this, &wGiocaOnline::tmrGioca_Action);

  // The grid comes before the web view in the focus order.
  setTabOrder(grdColonne, oHTML);

  // Quitting with the window open: its web view goes while the engine is
  // still there.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
}

// The page still calls back into this window through its owner pointer, so it is deleted while the
// window is whole; the view follows later with the other children.
wGiocaOnline::~wGiocaOnline() {
  tmrGioca->stop();
  // The page goes before its view and before the window's children.
  if (oHTML) delete oHTML->page();
}

wGiocaOnline* wGiocaOnline::Instance() {
  QPointer<wGiocaOnline>& w = Aperta();
  // Null both before the first opening and after a close; an open window is returned as it stands,
  // without being moved.
  if (!w) {
    w = new wGiocaOnline();
    // Centred on the main screen.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      // The available area can start away from 0,0 when a panel takes the left or top edge, so its
      // origin is added to the centring offset.
      const QRect a = s->availableGeometry();
      w->move(a.x() + (a.width() - kFormWidth) / 2, a.y() + (a.height() - kFormHeight) / 2);
    }
  }
  return w;
}

// Never creates a window: the result is null when none is open.
wGiocaOnline* wGiocaOnline::Current() { return Aperta(); }

void wGiocaOnline::Show() {
  // For a window that is already open show() changes nothing, so raise() and activateWindow()
  // bring it to the front.
  show();
  raise();
  activateWindow();
}

void wGiocaOnline::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!anchors_) return;
  // The order matters. Apply first puts everything back to its anchored place, and
  // PosizionaOperatori then shifts from there; without Apply each resize would add another shift
  // to the last one.
  anchors_->Apply(size());
  PosizionaOperatori();
  if (cmdChiudiAvviso)
    cmdChiudiAvviso->move(lblAvviso->width() - cmdChiudiAvviso->width() - 8,
                        (lblAvviso->height() - cmdChiudiAvviso->height()) / 2);
}

// Below the design width the operator buttons no longer fit in one row: they
// run on in further rows, and what stands below them moves down as many rows.
void wGiocaOnline::PosizionaOperatori() {
  constexpr int kPasso = 105, kRiga = 45;
  // At least 1, so that a very narrow window cannot cause a division by zero. At width 1160 it is
  // 1155 / 105 = 11, one full row; at 800 it is 795 / 105 = 7.
  const int perRiga = std::max(1, (width() - 5) / kPasso);
  const int n = static_cast<int>(std::size(kOperatori));
  for (int i = 0; i < n; ++i)
    (this->*kOperatori[i].pulsante)->move(5 + kPasso * (i % perRiga), 5 + kRiga * (i / perRiga));
  // The rows are rounded up and the first one is free. With 11 buttons and 7 per row, (11 + 6) / 7
  // = 2 rows, so everything below moves down 45; with 11 per row the result is 0.
  const int giu = kRiga * ((n + perRiga - 1) / perRiga - 1);
  if (giu == 0) return;
  // These two keep their height and just move. The web view and the grid below lose height
  // instead: only their top edge goes down, so they still end where the anchors put them, and the
  // grid stays clear of cmdCompila.
  for (QWidget* w : {static_cast<QWidget*>(lblAvviso), static_cast<QWidget*>(cmdGuida)}) w->move(w->x(), w->y() + giu);
  for (QWidget* w : {static_cast<QWidget*>(oHTML), static_cast<QWidget*>(grdColonne)})
    w->setGeometry(w->geometry().adjusted(0, giu, 0, 0));
}

const QStringList& wGiocaOnline::CodiciOperatori() {
  static const QStringList codes = [] {
    QStringList c;
    for (const Operatore& op : kOperatori) c << QString::fromLatin1(op.codice);
    return c;
  }();
  return codes;
}

// The pointers stay owned by the window and are valid only as long as it is; they come in table
// order.
std::vector<CustImageButton*> wGiocaOnline::PulsantiOperatori() const {
  std::vector<CustImageButton*> out;
  for (const Operatore& op : kOperatori) out.push_back(this->*op.pulsante);
  return out;
}

// ---- columns grid ---------------------------------------------------------------------------

void wGiocaOnline::CaricaColonneSistema() {
  // Emptied first, so that a null or empty Ridotte leaves a blank grid and not the rows of the
  // system shown before.
  grdColonne->DeleteAllRows();
  if (Ridotte && !Ridotte->Empty()) {
    // The grid keeps the block for as long as it shows its rows.
    grdColonne->SetRowSource(Ridotte->Count(), [colonne = Ridotte](qint64 row, int column) -> QString {
      if (row < 0 || row >= colonne->Count()) return QString();
      // Cells are worked out when the grid asks for them, so nothing is copied up front however
      // many columns the system has.
      const ClsColonna c = colonne->ToClsColonna(row);
      switch (column) {
        case 0: return QString::number(c.ID) + QStringLiteral("\u00B0");
        case 1: return QString::number(c.Num1);
        case 2: return QString::number(c.Num2);
        case 3: return QString::number(c.Num3);
        case 4: return QString::number(c.Num4);
        case 5: return QString::number(c.Num5);
        case 6: return QString::number(c.Num6);
        default: return QString();
      }
    });
  }
  // A filled grid starts with its first row selected; cmdCompila_Action does nothing without a
  // selection.
  if (grdColonne->ListCount() > 0) {
    grdColonne->SetListIndex(0);
    grdColonne->scrollToTop();
  }
  grdColonne->viewport()->update();
}

// The whole view is repainted because the selection covers a block of five rows, not just the row
// that changed.
void wGiocaOnline::grdColonne_Change() { grdColonne->viewport()->update(); }

// ---- operator pages ---------------------------------------------------------------------------

void wGiocaOnline::cmdGameSisal_Action() { ApriOperatore(QStringLiteral("SISAL")); }
void wGiocaOnline::cmdGameSnai_Action() { ApriOperatore(QStringLiteral("SNAI")); }
void wGiocaOnline::cmdGameLotto_Action() { ApriOperatore(QStringLiteral("LOTTO")); }
void wGiocaOnline::cmdGameBetPoint_Action() { ApriOperatore(QStringLiteral("BETPOINT")); }
void wGiocaOnline::cmdGameGiochi24_Action() { ApriOperatore(QStringLiteral("GIOCHI24")); }
void wGiocaOnline::cmdGameReplatz_Action() { ApriOperatore(QStringLiteral("REPLATZ")); }
void wGiocaOnline::cmdGameAdmiral_Action() { ApriOperatore(QStringLiteral("ADMIRAL")); }
void wGiocaOnline::cmdGameBetItaly_Action() { ApriOperatore(QStringLiteral("BETITALY")); }
void wGiocaOnline::cmdGameVinciTu_Action() { ApriOperatore(QStringLiteral("VINCITU")); }
void wGiocaOnline::cmdGameFiveBet_Action() { ApriOperatore(QStringLiteral("FIVEBET")); }
void wGiocaOnline::cmdGameBetNow_Action() { ApriOperatore(QStringLiteral("BETNOW")); }

// The code must be a key of App::dicGiocaOnline. If it is missing, the user gets a dialog and the
// page already open stays.
void wGiocaOnline::ApriOperatore(const QString& codice) {
  const QHash<QString, TB01_GIOCAONLINE>& dic = App::dicGiocaOnline();
  auto it = dic.constFind(codice);
  if (it == dic.constEnd()) {
    Log::Write(QStringLiteral("wGiocaOnline.ApriOperatore - operatore assente: ") + codice);
    mFunz::ShowDialog(QStringLiteral("Gioca OnLine"), QStringLiteral("Operatore non disponibile"),
                      QStringLiteral("L'operatore %1 non è nell'elenco degli operatori. "
                                     "Aggiorna le estrazioni per scaricare l'elenco aggiornato.")
                          .arg(codice),
                      false);
    return;
  }
  sUrlSchedina = it->TB01_URL;
  // Checked before a QUrl is made of it: a malformed text would give an invalid QUrl whose string
  // is empty, and the notice could no longer show the address as stored.
  if (!IndirizzoConsentito(sUrlSchedina)) {
    // The result is not needed, since the check has already failed; the call is made for its log
    // line and notice.
    oHTML_CancelLoad(sUrlSchedina);
    return;
  }
  NascondiAvviso();
  oHTML->load(QUrl(sUrlSchedina, QUrl::StrictMode));
}

bool wGiocaOnline::IndirizzoConsentito(const QString& url) {
  // Strict mode rejects malformed text where the tolerant mode would try to repair it.
  const QUrl u(url, QUrl::StrictMode);
  // All conditions must hold. QUrl lower-cases the scheme and the prefix test ignores case, so
  // capitals in the scheme pass; plain http, a relative address, one without a host and empty text
  // fail. Which host it is plays no part.
  return u.isValid() && !u.isRelative() && u.scheme() == QLatin1String("https") && !u.host().isEmpty() &&
         url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString wGiocaOnline::AvvisoIndirizzo(const QString& url) {
  // Cut to 200 characters so that a very long address cannot swamp the notice; a blank one is
  // shown as "(vuoto)".
  const QString shown = url.trimmed().isEmpty() ? QStringLiteral("(vuoto)") : url.left(200);
  return QStringLiteral("Pagina non aperta: l'indirizzo %1 non è un indirizzo https:// valido. "
                        "Si aprono solo pagine sicure (https://).")
      .arg(shown);
}

// isVisible() is also false while the window itself is hidden, so the answer is then empty even if
// a notice is set.
QString wGiocaOnline::Avviso() const { return lblAvviso->isVisible() ? lblAvviso->text() : QString(); }

void wGiocaOnline::MostraAvviso(const QString& testo) {
  lblAvviso->setText(testo);
  lblAvviso->show();
  // The label and the web view are siblings that overlap, so the label has to be put on top to be
  // seen.
  lblAvviso->raise();
}

void wGiocaOnline::NascondiAvviso() {
  lblAvviso->hide();
  lblAvviso->clear();
}

void wGiocaOnline::cmdChiudiAvviso_Action() { NascondiAvviso(); }

void wGiocaOnline::oHTML_DocumentComplete(const QString& url) {
  Log::Write(QStringLiteral("oHTML.DocumentComplete() - Url: ") + url);
}

// A failed load is only logged; the notice is kept for refused addresses.
void wGiocaOnline::oHTML_Error(qint64 code, const QString& message) {
  Log::Write(QStringLiteral("oHTML.Error() - ") + QString::number(code) + QStringLiteral(" - ") + message);
}

bool wGiocaOnline::oHTML_CancelLoad(const QString& url) {
  // An allowed address returns at once with no side effect. A refused one is logged, shown in the
  // notice and answered with true, which means cancel.
  if (IndirizzoConsentito(url)) return false;
  Log::Write(QStringLiteral("oHTML.CancelLoad() - Url: ") + url);
  MostraAvviso(AvvisoIndirizzo(url));
  return true;
}

void wGiocaOnline::oHTML_TitleChanged(const QString& /*title*/) {}

void wGiocaOnline::oHTML_StatusChanged(const QString& /*text*/) {}

QWebEngineView* wGiocaOnline::oHTML_NewWindow() {
  Log::Write(QStringLiteral("oHTML.NewWindow()"));
  return nullptr;
}

// ---- buttons and key typing ------------------------------------------------------------------------

void wGiocaOnline::cmdGuida_Action() {
  App::ApriPaginaWeb(App::ProductSiteUrl() + QStringLiteral("/gioca-online/"), QStringLiteral("Guida"));
}

void wGiocaOnline::pushChiudi_Action() { close(); }

void wGiocaOnline::cmdCompila_Action() {
  // With no row selected, as after loading an empty system, the click is ignored without a
  // message.
  if (grdColonne->ListIndex() == -1) return;
  mFunz::ShowDialog(QStringLiteral("Gioca OnLine"), QStringLiteral("Gioca OnLine sospeso temporaneamente"),
                    QStringLiteral("Non è possibile giocare OnLine dalla versione 3.27.\n\n"
                                   "Sisal ha disattivato le funzionalità di compilazione automatica. Appena Sisal "
                                   "risolverà il problema proponendoci altre soluzioni questa funzionalità sarà "
                                   "riattivata.\n\n"
                                   "Purtroppo non possiamo intervenire su servizi esterni al nostro software.\n\n"
                                   "Ci scusiamo per il disagio."),
                    false);
}

void wGiocaOnline::tmrGioca_Action() {
  tmrGioca->stop();
  // Moves on before typing, so a run has to start from -1: with "5,TABS,7" the first tick goes to
  // 0 and types "5".
  ++giocaKeyCorrente;
  // Splitting an empty string still gives one empty entry, so position 0 is in range then, and
  // Press sends nothing for it.
  const QStringList entries = giocaKeys.split(u',');
  if (giocaKeyCorrente < 0 || giocaKeyCorrente >= entries.size()) {
    // A run started without setting the position back to -1: nothing to type.
    Log::Write(QStringLiteral("tmrGioca.Action() - nessun tasto alla posizione ") + QString::number(giocaKeyCorrente));
    return;
  }
  std::unique_ptr<ClsPressKey> key = NuovoPressKey ? NuovoPressKey() : std::make_unique<ClsPressKey>();
  InviaKeys(*key, entries[static_cast<int>(giocaKeyCorrente)]);
  // With three entries the timer starts again after positions 0 and 1 and rests after 2, which
  // ends the run.
  if (giocaKeyCorrente < entries.size() - 1) tmrGioca->start();
}

void wGiocaOnline::InviaKeys(ClsPressKey& key, const QString& entry) {
  Log::Write(QStringLiteral("sNum: ") + entry);
  if (entry == QLatin1String("TABS")) {
    key.Charcode = 9;
    key.Keycode = 48;
  } else {
    // Only the first character is typed. For "7" Charcode is 55 and GetKeyCode gives 26; for an
    // entry that is not a number Keycode is -1, and Press sends 0 in its place.
    key.Charcode = entry.isEmpty() ? 0 : entry.at(0).unicode();
    key.Keycode = GetKeyCode(entry);
  }
  key.Press();
}

qint64 wGiocaOnline::GetKeyCode(const QString& entry) {
  bool ok = false;
  // Read as a number and compared by value, so "7" and "7.0" both give 26, while "7.5", "12" and
  // "A" give -1.
  const double value = entry.toDouble(&ok);
  if (!ok) return -1;
  // The position is the digit itself: 0 gives 29, 5 gives 23 and 6 gives 22. The values do not
  // rise in step, so they cannot be replaced by a sum.
  static constexpr qint64 kCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
  for (int d = 0; d <= 9; ++d)
    if (value == d) return kCodes[d];
  return -1;
}
