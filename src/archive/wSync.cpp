// The download window: form, log list, buttons, dispatcher and the four
// download steps.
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
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "App.h"
#include "ClsHttp.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "DrawStoring.h"
#include "Log.h"
#include "PageReader.h"
#include "ProgramData.h"
#include "contStorico.h"
#include "mFunz.h"
#include "mPaint.h"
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

// Paints the log cells through the window's two paint handlers.
class LogDelegate : public QStyledItemDelegate {
 public:
  LogDelegate(wSync* owner) : QStyledItemDelegate(owner), owner_(owner) {}
  void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    g->save();
    owner_->lstInfo_CellBackgroundPaint(*g, option.rect, index.row(), index.column());
    const int x = option.rect.left() + 4;
    const int y = option.rect.top();
    if (!owner_->lstInfo_CellTextPaint(*g, index.row(), index.column(), x, y)) {
      g->setFont(option.font);
      const QRect text = option.rect.adjusted(4, 0, -3, 0);
      const QString shown =
          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
      g->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    g->restore();
  }

 private:
  wSync* owner_;
};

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

CustButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y) {
  auto* b = new CustButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, 190, 30);
  b->SetCaption(caption);
  b->Radius = 6;
  b->TextFont = QStringLiteral("Open Sans");
  b->TextSize = 14;
  b->TextBold = false;
  b->TextUnderline = false;
  b->SetColours(QColor(0xFD, 0xC3, 0x00), QColor(0xFF, 0xD9, 0x53), QColor(0xD7, 0xA7, 0x00), QColor(0x33, 0x33, 0x33));
  b->setFocusPolicy(Qt::NoFocus);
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
  Event_Open();
}

wSync::~wSync() { FermaCatena(); }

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
  tmrSync4_Anno = MakeTimer(this, "tmrSync4_Anno", 1000);
  cmdSimulaSistema = MakeButton(this, "cmdSimulaSistema", QStringLiteral("Simula vincite sistema"), 677, 96);
  tmrSimulaEstraz = MakeTimer(this, "tmrSimulaEstraz", 100);
  cmdSimulaEstrazione = MakeButton(this, "cmdSimulaEstrazione", QStringLiteral("Simula estrazione reale"), 677, 20);
  tmrSimulaVerSist = MakeTimer(this, "tmrSimulaVerSist", 100);
  cboSistemi = new QComboBox(this);
  cboSistemi->setObjectName(QStringLiteral("cboSistemi"));
  cboSistemi->setGeometry(475, 62, 394, 30);
  cboSistemi->addItem(QStringLiteral("Elenco sistemi"));
  cboSistemi->setCurrentIndex(0);
  cmdPausaEstraz = MakeButton(this, "cmdPausaEstraz", QStringLiteral("Pausa/Riprendi Estrazione"), 475, 20);
  cmdPausaVerSist = MakeButton(this, "cmdPausaVerSist", QStringLiteral("Pausa/Riprendi Verifica"), 475, 96);
  tmrSync5_Dett = MakeTimer(this, "tmrSync5_Dett", 1000);
  tmrSync3_UpdLastDett = MakeTimer(this, "tmrSync3_UpdLastDett", 1000);
  tmrSync1_ProgramData = MakeTimer(this, "tmrSync1_ProgramData", 1000);

  lstInfo = new QTableView(this);
  lstInfo->setObjectName(QStringLiteral("lstInfo"));
  lstInfo->setGeometry(20, 163, 840, 174);
  log_ = new LogModel(this);
  lstInfo->setModel(log_);
  lstInfo->setItemDelegate(new LogDelegate(this));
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
  connect(tmrSync1_ProgramData, &QTimer::timeout, this, &wSync::tmrSync1_ProgramData_Action);
  connect(tmrSync3_UpdLastDett, &QTimer::timeout, this, &wSync::tmrSync3_UpdLastDett_Action);
  connect(tmrSync4_Anno, &QTimer::timeout, this, &wSync::tmrSync4_Anno_Action);
  connect(tmrSync5_Dett, &QTimer::timeout, this, &wSync::tmrSync5_Dett_Action);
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

void wSync::CreaClient() {
  FermaCatena();
  for (ClsHttp** c : {&cHttpAnno, &cHttpDett, &cHttpLastDett, &cHttpProgramData}) {
    delete *c;
    *c = new ClsHttp(this);
  }
  // A step handles its reply as soon as it arrives, not only at its next poll.
  const struct {
    ClsHttp* client;
    QTimer* timer;
    void (wSync::*action)();
  } steps[] = {{cHttpProgramData, tmrSync1_ProgramData, &wSync::tmrSync1_ProgramData_Action},
               {cHttpLastDett, tmrSync3_UpdLastDett, &wSync::tmrSync3_UpdLastDett_Action},
               {cHttpAnno, tmrSync4_Anno, &wSync::tmrSync4_Anno_Action},
               {cHttpDett, tmrSync5_Dett, &wSync::tmrSync5_Dett_Action}};
  for (const auto& step : steps) {
    auto poke = [this, timer = step.timer, action = step.action] {
      QMetaObject::invokeMethod(
          this,
          [this, timer, action] {
            if (timer->isActive()) (this->*action)();
          },
          Qt::QueuedConnection);
    };
    connect(step.client, &ClsHttp::ContentReceived, this, poke);
    connect(step.client, &ClsHttp::ErrorReceived, this, poke);
  }
}

void wSync::Prepara() {
  tmrSync4_Anno->stop();
  CreaClient();
  LeggiPuntatore();
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO + 1;
  ScriviEtichette(false);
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

bool wSync::Event_CancelClose() { return tmrSimulaEstraz->isActive() || tmrSimulaVerSist->isActive(); }

void wSync::Event_Close() {
  tmrSimulaEstraz->stop();
  tmrSimulaVerSist->stop();
  if (bAggiornaStorico)
    if (contStorico* page = PaginaArchivio()) page->RefreshData();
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
    FermaCatena();
    Event_Close();
  }
  QDialog::reject();
}

void wSync::cmdClose_Action() { close(); }

// ---- Buttons -----------------------------------------------------------------------------

void wSync::cmdSync_Action() {
  // One chain at a time: a press while the program data are on their way does nothing.
  if (bCatenaInCorso) return;
  lstInfo->show();
  picReal->hide();
  bAggiornaStorico = true;
  FERMA = false;
  AddLogInfo(QStringLiteral("Inizio Aggiornamento..."));
  AbilitaPulsantiPerSync(true);
  bolAvviaProcessoSync = true;
  bCatenaInCorso = true;
  Avvia1_SyncDatiProgramma(true);
}

void wSync::cmdFerma_Action() {
  Log::Write(QStringLiteral("FERMA"));
  FERMA = true;
  FermaCatena();
  AbilitaPulsantiPerSync(true);
}

void wSync::AbilitaPulsantiPerSync(bool b) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSimulaEstrazione, cmdPausaEstraz, cmdSimulaSistema,
                                                    cmdPausaVerSist, cboSistemi, cmdClose, cmdSync})
    w->setEnabled(b);
  cmdFerma->setEnabled(!b);
}

// ---- Log ------------------------------------------------------------------------------------

void wSync::AddLogInfo(const QString& message) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = mFunz::LongEuropeanDate(now.date(), QStringLiteral("/")) + QStringLiteral(" - ") +
                        QLocale().toString(now.time(), QStringLiteral("HH:mm:ss"));
  log_->Append(stamp, message);
  const QModelIndex last = log_->index(LogCount() - 1, 0);
  lstInfo->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lstInfo->scrollTo(last);
}

bool wSync::lstInfo_CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  const bool selected = lstInfo->selectionModel()->currentIndex().row() == row;
  if (column == 0) {
    if (selected) mPaint::DrawBackCell(g, cell, row, column, ColorSchedBackSel, ColorSchedBackSel);
    else mPaint::DrawBackCell(g, cell, row, column, ColorSchedBack, ColorSchedBackAlt);
  } else {
    if (selected) mPaint::DrawBackCell(g, cell, row, column, ColorRowBackSel, ColorRowBackSel);
    else mPaint::DrawBackCell(g, cell, row, column, ColorRowBack, ColorRowBackAlt);
  }
  if (column <= 2) {
    g.setPen(ColorCellDivider);
    g.drawLine(cell.left(), cell.top(), cell.left(), cell.bottom());
  }
  return true;
}

bool wSync::lstInfo_CellTextPaint(QPainter& g, qint64 row, qint64 /*column*/, int /*x*/, int /*y*/) {
  const bool selected = lstInfo->selectionModel()->currentIndex().row() == row;
  g.setPen(selected ? QColor(0xE9, 0xE9, 0xE9) : QColor(0x33, 0x33, 0x33));
  return false;
}

// ---- Dispatcher ---------------------------------------------------------------------------------

wMain* wSync::MainWindow() const {
  if (ParentWindow) return ParentWindow;
  return wMain::HasInstance() ? wMain::Instance() : nullptr;
}

contStorico* wSync::PaginaArchivio() const { return ParentWindow ? ParentWindow->cntStorico : nullptr; }

void wSync::LeggiPuntatore() {
  if (auto rs = mDB::GetRs_UP01()) {
    UP01_LAST_ANNO = rs->Field(QStringLiteral("UP01_LAST_ANNO")).IntegerValue();
    UP01_LAST_CONCORSO = rs->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue();
  }
  if (UP01_LAST_ANNO != 0 || UP01_LAST_CONCORSO != 0) return;
  // No pointer yet: the update goes on from the newest stored draw.
  if (auto newest = mDB::GetRs_ES01(QStringLiteral("order by ES01_ANNO desc, ES01_CONCORSO desc\nlimit 1"))) {
    UP01_LAST_ANNO = newest->Field(QStringLiteral("ES01_ANNO")).IntegerValue();
    UP01_LAST_CONCORSO = newest->Field(QStringLiteral("ES01_CONCORSO")).IntegerValue();
  } else {
    UP01_LAST_ANNO = 2011;
    UP01_LAST_CONCORSO = 0;
  }
  mDB::Insert_UP01(UP01_LAST_ANNO, UP01_LAST_CONCORSO);
}

void wSync::ScriviEtichette(bool withDate) {
  QString last = QStringLiteral("Ultima sincronizzazione: %1 - %2").arg(UP01_LAST_CONCORSO).arg(UP01_LAST_ANNO);
  if (withDate) last += QStringLiteral(" - ") + mFunz::LongEuropeanDate(UP01_LAST_DATE, QStringLiteral("/"));
  lblLastSync->setText(last);
  lblNewSync->setText(
      QStringLiteral("Sincronizzazione corrente: %1 - %2").arg(UP01_CURR_CONCORSO).arg(UP01_CURR_ANNO));
}

void wSync::Avvia1_SyncDatiProgramma(bool) {
  AddLogInfo(QStringLiteral("Aggiorno dati programma - INI..."));
  AvviaPasso(tmrSync1_ProgramData, &wSync::thrSync1_ProgramData_Run);
}

void wSync::Avvia2_ProcessoSync(bool first) {
  Log::Write(QStringLiteral("------------ AvviaProcessoSync() ---------"));
  lblLog->show();
  picReal->setEnabled(false);
  picReal->hide();
  if (FERMA) {
    AbilitaPulsantiPerSync(true);
    if (cHttpAnno) cHttpAnno->sData.clear();
    FermaCatena();
    return;
  }
  AbilitaPulsantiPerSync(false);
  LeggiPuntatore();
  UP01_LAST_DATE = QDateTime::currentDateTime();
  bool stored = false;
  if (auto rs = mDB::GetRs_ESXX(UP01_LAST_ANNO, UP01_LAST_CONCORSO)) {
    const QDate d =
        QDate::fromString(rs->Field(QStringLiteral("ES01_DATA")).StringValue().left(10), Qt::ISODate);
    if (d.isValid()) {
      UP01_LAST_DATE = QDateTime(d, QTime(0, 0));
      UP01_LAST_DETTAGLIO = mFunz::LongEuropeanDate(d, QStringLiteral("-"));
      stored = true;
    }
  }
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO + 1;
  ScriviEtichette(first && stored);
  if (first && stored) {
    AvviaPasso(tmrSync3_UpdLastDett, &wSync::thrSync3_UpdLastDett_Run);
    return;
  }
  if (first)
    AddLogInfo(QStringLiteral("Ultima estrazione sincronizzata (n.%1 - Anno %2) non presente in archivio: "
                              "premi non aggiornati.")
                   .arg(UP01_LAST_CONCORSO)
                   .arg(UP01_LAST_ANNO));
  AvviaPasso(tmrSync4_Anno, &wSync::thrSync4_Anno_Run);
}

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

// ---- Step plumbing ----------------------------------------------------------------------------------

void wSync::AvviaPasso(QTimer* timer, void (wSync::*run)()) {
  timer->start();
  (this->*run)();
}

void wSync::Richiedi(ClsHttp* client, qint64 timeout, const QString& url) {
  client->TimeOutSeconds = timeout;
  client->sData.clear();
  client->CallHTTP(url, QStringLiteral("GET"));
}

wSync::Risposta wSync::Prendi(ClsHttp* client, QTimer* timer, QString* page) {
  if (!client || !timer->isActive()) return Risposta::Attesa;
  if (!client->sData.trimmed().isEmpty()) {
    *page = client->sData;
    client->sData.clear();
    timer->stop();
    return Risposta::Pagina;
  }
  if (client->StatoRichiesta() == ClsHttp::Stato::Errore) {
    timer->stop();
    return Risposta::Errore;
  }
  return Risposta::Attesa;
}

void wSync::FermaCatena() {
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett})
    if (t) t->stop();
  for (ClsHttp* c : {cHttpProgramData, cHttpLastDett, cHttpAnno, cHttpDett})
    if (c) c->CancelHttp();
  bCatenaInCorso = false;
}

void wSync::Interrompi(const QString& message) {
  if (!message.isEmpty()) AddLogInfo(message);
  AddLogInfo(QStringLiteral("Aggiornamento interrotto."));
  FermaCatena();
  AbilitaPulsantiPerSync(true);
}

void wSync::FineAggiornamento() {
  AddLogInfo(QStringLiteral("Fine aggiornamento."));
  AbilitaPulsantiPerSync(true);
  if (cHttpAnno) cHttpAnno->sData.clear();
  FermaCatena();
}

QString wSync::PaginaNonValida(const QString& what, const QStringList& missing) const {
  // The markers a person can recognise first; the tag ends only when nothing else is missing.
  static const QStringList tags{QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<td>"),
                                QStringLiteral("</td>")};
  QStringList named;
  for (const QString& m : missing)
    if (!tags.contains(m)) named << m;
  if (named.isEmpty()) named = missing;
  QStringList shown = named.mid(0, 3);
  if (named.size() > 3) shown << QStringLiteral("...");
  return QStringLiteral("%1 non valida (mancano: %2).").arg(what, shown.join(QStringLiteral(", ")));
}

// ---- Program data ------------------------------------------------------------------------------------

void wSync::thrSync1_ProgramData_Run() {
  Richiedi(cHttpProgramData, iTimeOutDatiProgramma, App::ProductSiteUrl() + QStringLiteral("/get-program-data/"));
}

void wSync::tmrSync1_ProgramData_Action() {
  QString page;
  switch (Prendi(cHttpProgramData, tmrSync1_ProgramData, &page)) {
    case Risposta::Attesa:
      return;
    case Risposta::Errore:
      // The operators are not needed to bring the draws up to date: the update goes on.
      AddLogInfo(QStringLiteral("Dati del programma non scaricati (%1): operatori non aggiornati.")
                     .arg(cHttpProgramData->Errore()));
      break;
    case Risposta::Pagina:
      SalvaDatiProgramma(page);
      break;
  }
  Avvia2_ProcessoSync(bolAvviaProcessoSync);
}

void wSync::SalvaDatiProgramma(const QString& json) {
  QVector<TB01_GIOCAONLINE> rows;
  QString why;
  if (!mSync::LeggiDatiProgramma(json, &rows, &why)) {
    AddLogInfo(QStringLiteral("Dati del programma non validi (%1): operatori non aggiornati.").arg(why));
    return;
  }
  const mSync::EsitoDatiProgramma done = mSync::SalvaDatiProgramma(rows);
  if (!done.ok) {
    AddLogInfo(QStringLiteral("Errore del database: operatori non aggiornati."));
    return;
  }
  for (const QString& code : done.scartati)
    AddLogInfo(QStringLiteral("Operatore %1 non salvato: il suo indirizzo non è https.").arg(mDrawStore::ShownValue(code)));
  wMain* main = MainWindow();
  for (const QString& version : done.versioni)
    if (App::NonReleaseVersion < mSync::NumeroVersionePubblicata(version) && main)
      main->VisualizzaPopupNuovaVersione(version);
  if (main) main->RefreshDicGiocaOnline();
  AddLogInfo(QStringLiteral("Aggiorno dati programma - END."));
}

// ---- Latest stored draw ----------------------------------------------------------------------------------

void wSync::thrSync3_UpdLastDett_Run() {
  Richiedi(cHttpLastDett, iTimeOutRisultati,
           App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + UP01_LAST_DETTAGLIO);
}

void wSync::tmrSync3_UpdLastDett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpLastDett, tmrSync3_UpdLastDett, &page);
  if (got == Risposta::Attesa) return;
  const QString what = QStringLiteral("Pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3)")
                           .arg(UP01_LAST_CONCORSO)
                           .arg(UP01_LAST_ANNO)
                           .arg(UP01_LAST_DETTAGLIO);
  if (got == Risposta::Errore) {
    Interrompi(what + QStringLiteral(" non scaricata: %1.").arg(cHttpLastDett->Errore()));
    return;
  }
  QStringList missing;
  const auto detail = mSync::LeggiPaginaDettaglio(page, UP01_LAST_DETTAGLIO, UP01_LAST_CONCORSO, &missing);
  if (!missing.isEmpty()) {
    Interrompi(PaginaNonValida(what, missing));
    return;
  }
  const mDrawStore::Result r = mDrawStore::UpdatePrizes(detail, UP01_LAST_ANNO, UP01_LAST_CONCORSO);
  for (const QString& line : r.log) AddLogInfo(line);
  if (!r.stored()) {
    Interrompi(QString());
    return;
  }
  if (wMain* main = MainWindow()) main->RefreshMontepremio();
  Avvia2_ProcessoSync(false);
}

// ---- Year page ----------------------------------------------------------------------------------------------

void wSync::thrSync4_Anno_Run() {
  Richiedi(cHttpAnno, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/%1").arg(UP01_CURR_ANNO));
}

void wSync::tmrSync4_Anno_Action() {
  QString page;
  const Risposta got = Prendi(cHttpAnno, tmrSync4_Anno, &page);
  if (got == Risposta::Attesa) return;
  const QString what = QStringLiteral("Pagina delle estrazioni del %1").arg(UP01_CURR_ANNO);
  if (got == Risposta::Errore) {
    // The year after the last stored draw's may have no page yet: no further draw.
    if (cHttpAnno->StatusHttp() == 404 && UP01_LAST_ANNO < UP01_CURR_ANNO) {
      FineAggiornamento();
      return;
    }
    Interrompi(what + QStringLiteral(" non scaricata: %1.").arg(cHttpAnno->Errore()));
    return;
  }
  const mSync::PaginaAnno found = mSync::CercaEstrazione(page, UP01_CURR_CONCORSO, UP01_CURR_ANNO);
  switch (found.esito) {
    case mSync::PaginaAnno::Esito::Trovata: {
      const auto date = mSync::DataDaSlug(found.slug);
      if (!date || date->year() != UP01_CURR_ANNO) {
        Interrompi(what + QStringLiteral(" non valida: il collegamento dell'estrazione n.%1 porta a \"%2\", che non è "
                                         "una data gg-mm-aaaa del %3.")
                              .arg(UP01_CURR_CONCORSO)
                              .arg(mDrawStore::ShownValue(found.slug))
                              .arg(UP01_CURR_ANNO));
        return;
      }
      UP01_LAST_DETTAGLIO = UP01_CURR_DETTAGLIO;
      UP01_CURR_DETTAGLIO = found.slug;
      AddLogInfo(QStringLiteral("Sincronizzo estrazione n.%1 - Anno %2 - Data %3")
                     .arg(UP01_CURR_CONCORSO)
                     .arg(UP01_CURR_ANNO)
                     .arg(found.slug.trimmed()));
      AvviaPasso(tmrSync5_Dett, &wSync::thrSync5_Dett_Run);
      return;
    }
    case mSync::PaginaAnno::Esito::Malformata:
      Interrompi(what + QStringLiteral(" non valida: manca il collegamento dell'estrazione n.%1.").arg(UP01_CURR_CONCORSO));
      return;
    case mSync::PaginaAnno::Esito::NonTrovata:
      break;
  }
  if (UP01_LAST_ANNO < UP01_CURR_ANNO) {
    FineAggiornamento();
    return;
  }
  // The page of the last stored draw's year lists that draw: a page without
  // any draw is not a year page.
  if (UP01_LAST_CONCORSO > 0 && !mSync::HaLinkEstrazioni(page)) {
    Interrompi(what + QStringLiteral(" non valida: nessuna estrazione elencata."));
    return;
  }
  UP01_CURR_ANNO += 1;
  UP01_CURR_CONCORSO = 1;
  ScriviEtichette(false);
  AvviaPasso(tmrSync4_Anno, &wSync::thrSync4_Anno_Run);
}

// ---- New draw -------------------------------------------------------------------------------------------------

void wSync::thrSync5_Dett_Run() {
  Richiedi(cHttpDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + UP01_CURR_DETTAGLIO);
}

void wSync::tmrSync5_Dett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpDett, tmrSync5_Dett, &page);
  if (got == Risposta::Attesa) return;
  const QString what = QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3")
                           .arg(UP01_CURR_CONCORSO)
                           .arg(UP01_CURR_ANNO)
                           .arg(UP01_CURR_DETTAGLIO);
  if (got == Risposta::Errore) {
    Interrompi(what + QStringLiteral(" non scaricata: %1. Estrazione non salvata.").arg(cHttpDett->Errore()));
    return;
  }
  QStringList missing;
  const auto detail = mSync::LeggiPaginaDettaglio(page, UP01_CURR_DETTAGLIO, UP01_CURR_CONCORSO, &missing);
  if (!missing.isEmpty()) {
    Interrompi(PaginaNonValida(what, missing) + QStringLiteral(" Estrazione non salvata."));
    return;
  }
  mDrawStore::Options options;
  options.amounts = mDrawStore::Amounts::AsPublished;
  options.syncAnno = UP01_CURR_ANNO;
  options.syncConcorso = UP01_CURR_CONCORSO;
  const mDrawStore::Result r = mDrawStore::StoreDraw(detail, options);
  for (const QString& line : r.log) AddLogInfo(line);
  if (r.outcome == mDrawStore::Outcome::AlreadyStored) {
    // The archive is ahead of its pointer: the pointer catches up, nothing else changes.
    mDB::Update_UP01(UP01_CURR_ANNO, UP01_CURR_CONCORSO);
  } else if (!r.stored()) {
    Interrompi(QString());
    return;
  }
  DopoEstrazione();
  Avvia2_ProcessoSync(false);
}

void wSync::DopoEstrazione() {
  // The archive page's rankings and the banner follow the archive.
  if (contStorico* page = PaginaArchivio()) {
    page->RefreshRitardatari();
    page->RefreshFrequenti();
  }
  if (wMain* main = MainWindow()) main->RefreshMontepremio();
}
