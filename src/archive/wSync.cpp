// The download window: form, log list and buttons over the chain of download
// steps.
#include "wSync.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include "AppMain.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "Log.h"
#include "SyncChain.h"
#include "contStorico.h"
#include "mFunz.h"
#include "GridDelegate.h"
#include "wMain.h"

// ---- Log list ------------------------------------------------------------------

class LogModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  struct Row {
    QString stamp, message;
  };
  QVector<Row> rows;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Row& r = rows.at(index.row());
    if (role == Qt::DisplayRole) return index.column() == 0 ? r.stamp : r.message;
    if (role == Qt::ToolTipRole && index.column() == 1) return r.message;  // a long row in full
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Data - Ora") : QStringLiteral("Log");
  }
  void Append(const QString& stamp, const QString& message) {
    beginInsertRows({}, int(rows.size()), int(rows.size()));
    rows.push_back({stamp, message});
    endInsertRows();
  }
};

namespace {

// The simulation's canvas: painted by the window.
class Canvas : public QWidget {
 public:
  Canvas(wSync* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    owner_->picReal_Paint(g);
  }

 private:
  wSync* owner_;
};

// The window's buttons are all 190 x 30.
CustButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y) {
  auto* b = new CustButton(parent, name, caption);
  b->setGeometry(x, y, 190, 30);
  return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int y) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(20, y, 392, 22);
  l->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

QTimer* MakeTimer(QObject* parent, const char* name, int ms) {
  auto* t = new QTimer(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setInterval(ms);
  return t;
}

}  // namespace

// ---- Form ---------------------------------------------------------------------------

wSync::wSync(QWidget* parent) : QDialog(parent) {
  Layout();
  SeguiCatena();
  Event_Open();
}

wSync::~wSync() = default;

void wSync::Layout() {
  setObjectName(QStringLiteral("wSync"));
  setWindowTitle(QStringLiteral("Aggiorna estrazioni"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(880, 400);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, BackColor);
  setPalette(pal);

  // Creation order decides stacking: later controls lie above earlier ones.
  picReal = new Canvas(this);
  picReal->setObjectName(QStringLiteral("picReal"));
  picReal->setGeometry(13, 163, 854, 182);
  cmdSync = MakeButton(this, "cmdSync", QStringLiteral("Aggiorna estrazioni"), 20, 20);
  cmdFerma = MakeButton(this, "cmdFerma", QStringLiteral("Ferma aggiornamento"), 222, 20);
  cmdFerma->setEnabled(false);
  prgSync = new QProgressBar(this);
  prgSync->setObjectName(QStringLiteral("prgSync"));
  prgSync->setGeometry(13, 357, 642, 30);
  prgSync->setRange(0, 0);
  prgSync->setValue(0);
  prgSync->setEnabled(false);
  prgSync->hide();
  lblLastSync = MakeLabel(this, "lblLastSync", QStringLiteral("Ultima sincronizzazione:"), 62);
  lblNewSync = MakeLabel(this, "lblNewSync", QStringLiteral("Sincronizzazione corrente:"), 96);
  lblLog = MakeLabel(this, "lblLog", QStringLiteral("Log di sincronizzazione:"), 135);
  cmdClose = MakeButton(this, "cmdClose", QStringLiteral("Chiudi"), 677, 357);
  cmdSimulaSistema = MakeButton(this, "cmdSimulaSistema", QStringLiteral("Simula vincite sistema"), 677, 96);
  tmrSimulaEstraz = MakeTimer(this, "tmrSimulaEstraz", 100);
  cmdSimulaEstrazione = MakeButton(this, "cmdSimulaEstrazione", QStringLiteral("Simula estrazione reale"), 677, 20);
  tmrSimulaVerSist = MakeTimer(this, "tmrSimulaVerSist", 100);
  cboSistemi = new QComboBox(this);
  cboSistemi->setObjectName(QStringLiteral("cboSistemi"));
  cboSistemi->setGeometry(475, 62, 394, 30);
  cboSistemi->addItem(QStringLiteral("Elenco sistemi"));
  cboSistemi->setCurrentIndex(0);
  // The list is filled with the saved systems as the window opens, the
  // form's item "Elenco sistemi" taken away; while it lists none (none is
  // saved, or the list is still to be read) it shows those words all the
  // same, written as its items are.
  cboSistemi->setPlaceholderText(QStringLiteral("Elenco sistemi"));
  {
    QPalette p = cboSistemi->palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      p.setBrush(g, QPalette::PlaceholderText, p.brush(g, QPalette::ButtonText));
    cboSistemi->setPalette(p);
  }
  cmdPausaEstraz = MakeButton(this, "cmdPausaEstraz", QStringLiteral("Pausa/Riprendi Estrazione"), 475, 20);
  cmdPausaVerSist = MakeButton(this, "cmdPausaVerSist", QStringLiteral("Pausa/Riprendi Verifica"), 475, 96);

  // Over the replay's canvas, in the place of the log's label, while the
  // replay goes on without its voice.
  lblVoce = MakeLabel(this, "lblVoce", kSenzaVoce(), 135);
  lblVoce->setGeometry(20, 135, 847, 22);
  lblVoce->hide();

  lstInfo = new QTableView(this);
  lstInfo->setObjectName(QStringLiteral("lstInfo"));
  lstInfo->setGeometry(20, 163, 840, 174);
  log_ = new LogModel(this);
  lstInfo->setModel(log_);
  // Time stamps in the position set, messages in the number set, each behind
  // a divider; a message longer than its cell goes on over the lines its row
  // was given.
  auto* celle = new GridDelegate(lstInfo);
  for (int c = 0; c < 2; ++c) {
    celle->SetColumn(c, (c == 0 ? GridColumn::Sched(*this) : GridColumn::Row(*this))
                            .SetKind(GridColumn::Kind::Message)
                            .SetText(QColor(0x33, 0x33, 0x33), QColor(0xE9, 0xE9, 0xE9))
                            .SetLines(true));
  }
  celle->SetTextMargins(4, 3);
  lstInfo->setItemDelegate(celle);
  lstInfo->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  lstInfo->setShowGrid(false);
  lstInfo->setWordWrap(false);
  lstInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstInfo->setSelectionMode(QAbstractItemView::SingleSelection);
  lstInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstInfo->setDragEnabled(false);
  lstInfo->setFocusPolicy(Qt::NoFocus);
  lstInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lstInfo->setSortingEnabled(false);
  lstInfo->verticalHeader()->hide();
  lstInfo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lstInfo->verticalHeader()->setMinimumSectionSize(1);
  lstInfo->verticalHeader()->setDefaultSectionSize(20);
  QHeaderView* head = lstInfo->horizontalHeader();
  head->setSectionsClickable(false);
  head->setHighlightSections(false);
  head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  head->setSectionResizeMode(0, QHeaderView::Fixed);
  head->resizeSection(0, 170);
  head->setStretchLastSection(true);
  connect(lstInfo->selectionModel(), &QItemSelectionModel::currentRowChanged, lstInfo->viewport(),
          qOverload<>(&QWidget::update));

  connect(cmdSync, &CustButton::Action, this, &wSync::cmdSync_Action);
  connect(cmdFerma, &CustButton::Action, this, &wSync::cmdFerma_Action);
  connect(cmdClose, &CustButton::Action, this, &wSync::cmdClose_Action);
  connect(cmdSimulaSistema, &CustButton::Action, this, &wSync::cmdSimulaSistema_Action);
  connect(cmdSimulaEstrazione, &CustButton::Action, this, &wSync::cmdSimulaEstrazione_Action);
  connect(cmdPausaEstraz, &CustButton::Action, this, &wSync::cmdPausaEstraz_Action);
  connect(cmdPausaVerSist, &CustButton::Action, this, &wSync::cmdPausaVerSist_Action);
  connect(tmrSimulaEstraz, &QTimer::timeout, this, &wSync::tmrSimulaEstraz_Action);
  connect(tmrSimulaVerSist, &QTimer::timeout, this, &wSync::tmrSimulaVerSist_Action);
  cboSistemi_Open();
}

int wSync::LogCount() const { return int(log_->rows.size()); }
QString wSync::LogStamp(int row) const { return log_->rows.value(row).stamp; }
QString wSync::LogMessage(int row) const { return log_->rows.value(row).message; }
QStringList wSync::LogMessages() const {
  QStringList out;
  for (const auto& r : log_->rows) out << r.message;
  return out;
}

// ---- Opening and closing --------------------------------------------------------------

void wSync::SeguiCatena() {
  sync = new SyncChain(this);
  connect(sync, &SyncChain::RigaLog, this, &wSync::AddLogInfo);
  connect(sync, &SyncChain::Etichette, this, [this](const QString& ultima, const QString& corrente) {
    lblLastSync->setText(ultima);
    lblNewSync->setText(corrente);
  });
  connect(sync, &SyncChain::PassoAvviato, this, [this] {
    MostraLog();
    AbilitaPulsantiPerSync(false);
  });
  connect(sync, &SyncChain::Fine, this, [this] {
    // A replay started after "Ferma aggiornamento", while the draw in flight
    // was being stored, keeps its canvas and its buttons.
    if (tmrSimulaEstraz->isActive() || tmrSimulaVerSist->isActive()) return;
    MostraLog();
    AbilitaPulsantiPerSync(true);
  });
  connect(sync, &SyncChain::DatiProgrammaSalvati, this, [this](const QStringList& nuove) {
    wMain* main = MainWindow();
    if (!main) return;
    for (const QString& version : nuove) main->VisualizzaPopupNuovaVersione(version);
    main->RefreshDicGiocaOnline();
  });
  connect(sync, &SyncChain::PremiAggiornati, this, [this] {
    if (wMain* main = MainWindow()) main->RefreshMontepremio();
  });
  connect(sync, &SyncChain::EstrazioneSalvata, this, &wSync::DopoEstrazione);
  // The archive built again (a draw put right): the pages that show it follow it.
  connect(sync, &SyncChain::ArchivioRicostruito, this, &wSync::DopoEstrazione);
}

bool wSync::AggiornamentoInCorso() const { return sync && sync->InCorso(); }

void wSync::MostraLog() {
  lblVoce->hide();
  lblLog->show();
  picReal->setEnabled(false);
  picReal->hide();
}

void wSync::Prepara() {
  sync->Prepara();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, BackColor);
  setPalette(pal);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void wSync::ShowModal() {
  Prepara();
  setWindowModality(Qt::ApplicationModal);
  exec();
}

bool wSync::Event_CancelClose() {
  // A replay never keeps the window open: closing it stops the replays
  // (Event_Close) and lets their voice go, whether the player or a request
  // from outside closes it.
  return false;
}

void wSync::Event_Close() {
  tmrSimulaEstraz->stop();
  tmrSimulaVerSist->stop();
  // A system still being read for its replay is stopped and waited for.
  letturaSistema_.reset();
  // The archive page is read again on a worker: the window goes at once.
  if (bAggiornaStorico)
    if (contStorico* page = PaginaArchivio()) page->RefreshDataInBackground();
}

void wSync::closeEvent(QCloseEvent* event) {
  if (Event_CancelClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void wSync::reject() {
  if (Event_CancelClose()) return;
  if (!bChiusa) {
    bChiusa = true;
    // Nothing of an update outlives the window: no late reply, no tick.
    sync->Chiudi();
    Event_Close();
  }
  QDialog::reject();
}

void wSync::cmdClose_Action() { close(); }

// ---- Buttons -----------------------------------------------------------------------------

void wSync::cmdSync_Action() {
  // One chain at a time: a press while the program data are on their way does nothing.
  if (sync->InCorso()) return;
  lstInfo->show();
  picReal->hide();
  lblVoce->hide();
  bAggiornaStorico = true;
  AbilitaPulsantiPerSync(true);
  sync->Avvia();
}

void wSync::cmdFerma_Action() {
  sync->Ferma();
  AbilitaPulsantiPerSync(true);
  // A page on its way is dropped at once; a draw being written is stored
  // whole first. A new update can start once the chain has stopped.
  cmdSync->setEnabled(!sync->InCorso());
}

void wSync::AbilitaPulsantiPerSync(bool b) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSimulaEstrazione, cmdPausaEstraz, cboSistemi, cmdClose, cmdSync})
    w->setEnabled(b);
  for (QWidget* w : {cmdSimulaSistema, cmdPausaVerSist}) w->setEnabled(b && SistemiInElenco());
  cmdFerma->setEnabled(!b);
}

// ---- Log ------------------------------------------------------------------------------------

void wSync::AddLogInfo(const QString& message) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = mFunz::LongEuropeanDate(now.date(), QStringLiteral("/")) + QStringLiteral(" - ") +
                        QLocale().toString(now.time(), QStringLiteral("HH:mm:ss"));
  log_->Append(stamp, message);
  // A row whose message does not fit the list's width is as tall as its lines:
  // the reason of a failure is read in full.
  const QFontMetrics metrics(lstInfo->font());
  const int width = lstInfo->width() - 2 * lstInfo->frameWidth() - lstInfo->columnWidth(0) -
                    lstInfo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 7;
  if (metrics.horizontalAdvance(message) > width) {
    const int lines = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, message).height();
    lstInfo->setRowHeight(LogCount() - 1, std::max(20, lines + 4));
  }
  const QModelIndex last = log_->index(LogCount() - 1, 0);
  lstInfo->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lstInfo->scrollTo(last);
}

// ---- Archive page and main window ---------------------------------------------------------------------------------

wMain* wSync::MainWindow() const {
  if (ParentWindow) return ParentWindow;
  return wMain::HasInstance() ? wMain::Instance() : nullptr;
}

contStorico* wSync::PaginaArchivio() const { return ParentWindow ? ParentWindow->cntStorico() : nullptr; }

qint64 wSync::GetPosRitardo(qint64 number) {
  contStorico* page = PaginaArchivio();
  if (!page) return 0;
  page->RefreshRitardatari();
  return page->GetPosRitardo(number);
}

qint64 wSync::GetPosFrequenza(qint64 number) {
  contStorico* page = PaginaArchivio();
  if (!page) return 0;
  page->RefreshFrequenti();
  return page->GetPosFrequenza(number);
}

void wSync::DopoEstrazione() {
  // The archive page's rankings and the banner follow the archive.
  if (contStorico* page = PaginaArchivio()) {
    page->RefreshRitardatari();
    page->RefreshFrequenti();
  }
  if (wMain* main = MainWindow()) main->RefreshMontepremio();
}
