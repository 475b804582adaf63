#include "contSistemiSalvati.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <utility>

#include "Compito.h"
#include "ControlPaint.h"
#include "DbSQLite.h"
#include "CustButton.h"
#include "Log.h"
#include "Motivi.h"
#include "Sql.h"
#include "VerificaColonne.h"
#include "VirtualGrid.h"
#include "builder/wNomeSistema.h"
#include "data/archive/mDB.h"
#include "data/user/LetturaColonne.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ModuloGiocaOnline.h"
#include "printing/StampaInCorso.h"
#include "printing/mStampa.h"
#include "ui/main/wMain.h"

namespace {

using A = AnchorLayout;

QColor Rgb(quint32 rgb) { return ctlpaint::Rgb(rgb); }

constexpr int kDesignWidth = 1260;
constexpr int kDesignHeight = 719;
// The strip of numbers has a column for each number a system can hold.
constexpr int kStripColumns = 90;

// A transparent canvas painted by its owner.
class Canvas : public QWidget {
 public:
  explicit Canvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
  }
  std::function<void(QPainter&)> onPaint;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    if (onPaint) onPaint(g);
  }
};

// The texts of the numbers 0 to 90, shared by every cell that shows one.
const QString& NumberText(qint64 n) {
  static const std::vector<QString> texts = [] {
    std::vector<QString> t;
    for (int i = 0; i <= 90; ++i) t.push_back(QString::number(i));
    return t;
  }();
  static thread_local QString other;
  if (n >= 0 && n <= 90) return texts[static_cast<size_t>(n)];
  other = QString::number(n);
  return other;
}

// The draw numbers of a year, newest first: the draws the year's list offers.
// Only the numbers are read (the list is filled at every start and at every
// change of the archive, and the draws' whole rows would cost far more).
std::optional<RecordSet> ConcorsiDellAnno(qint64 year) {
  Sql::Text sql;
  sql << "select ES01_CONCORSO"
      << "from ES01_ESTRAZIONI"
      << "where ES01_ANNO = " + mDB::SqlInteger(year) << "order by ES01_CONCORSO desc;";
  return Sql::Read(mDB::Resolve(), sql.Str(), {}, QStringLiteral("contSistemiSalvati.RiempiConcorsi - "));
}

// A number of the chosen draw as the header box writes it ("" for none).
QString TestoNumero(qint64 n) { return n > 0 ? QString::number(n) : QString(); }

// Whether n is one of the six drawn numbers of the draw.
bool Estratto(const contSistemiSalvati::Estrazione& e, qint64 n) {
  return n > 0 && std::find(e.numeri.begin(), e.numeri.end(), n) != e.numeri.end();
}

struct Badge {
  quint32 fill, outline;
};

// The results as marks of a cell: "1" to "5" are 1 to 5, "5+1" is 6, "6" is
// 7; anything else is unmarked (0).
int BadgeMark(const QString& label) {
  static const QString kLabels[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("5+1"),
                                    QStringLiteral("6")};
  for (int k = 0; k < 7; ++k)
    if (label == kLabels[k]) return k + 1;
  return 0;
}

// Pills of the results 2 to 6 and "5+1" (row of the totals table 2 to 7), and
// the grey one of "1" in the totals table, by mark.
Badge BadgeOf(int mark) {
  switch (mark) {
    case 1: return {0xE9E9E9, 0xCCCCCC};
    case 2: return {0x0F7FFE, 0x0E6EED};
    case 3: return {0x4E9F43, 0x3D8E42};
    case 4: return {0xFDC300, 0xECB200};
    case 5: case 6: return {0xFC8008, 0xEB7007};
    default: return {0xE63338, 0xD52227};
  }
}

// A result's pill inside the cell less `inset`, its text light and bold.
GridMark BadgePill(int mark, const QMargins& inset) {
  const Badge b = BadgeOf(mark);
  return GridMark::Pill(inset, 6, Rgb(b.fill), Rgb(b.outline)).SetText(Rgb(0xE9E9E9), true);
}

// The columns of the list of saved systems: widths, headings, alignments.
void ColonneSistemi(ListGrid* g) {
  g->SetColumnWidths(QStringLiteral("0,80,*,100,100,100,100"));
  const char* const headings[] = {"ID", "Data", "Nome", "Tot.Numeri", "Garanzia del", "con X numeri", "Tot.Colonne"};
  for (int c = 0; c < 7; ++c) g->SetHeading(c, QString::fromLatin1(headings[c]));
  for (int c = 0; c < g->ColumnCount(); ++c) g->SetColumnAlignment(c, Qt::AlignHCenter);
  g->SetColumnAlignment(0, Qt::AlignRight);
  g->SetColumnAlignment(2, Qt::AlignLeft);
}

}  // namespace

contSistemiSalvati::FileChooser& contSistemiSalvati::ScegliFileCsv() {
  static FileChooser chooser = [](QWidget* owner, const QString& title, const QString& prompt, const QString& name) {
    QFileDialog dlg(owner, title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setLabelText(QFileDialog::Accept, prompt);
    dlg.setNameFilter(QStringLiteral("File CSV (*.csv)"));
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dlg.setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    dlg.selectFile(name);
    if (dlg.exec() != QDialog::Accepted) return QString();
    return dlg.selectedFiles().value(0);
  };
  return chooser;
}

contSistemiSalvati::contSistemiSalvati(QWidget* parent)
    : QWidget(parent), anchors_(QSize(kDesignWidth, kDesignHeight)) {
  setObjectName(QStringLiteral("contSistemiSalvati"));
  setAutoFillBackground(false);  // the main window's colour shows through
  ColorRowBack = Rgb(0xFEFEFE);
  ColorCellTextSel = Rgb(0xFEFEFE);
  ColorRisBackSel = Rgb(0xAAAAAA);
  resize(kDesignWidth, kDesignHeight);
  CreateControls();
  Event_Open();
}

// Nothing goes on after the page: the work on workers, its last members, ends
// first. A delete stops (and writes nothing, also while it waits for another
// program's lock), the reading, the scoring and the export stop (no file is
// left of an export), a restore's preparation is waited for.
contSistemiSalvati::~contSistemiSalvati() = default;

// ---- Form ----------------------------------------------------------------------

void contSistemiSalvati::CreateControls() {
  const QFont openSans14 = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false);
  const QFont system14 = ctlpaint::MakeFont(QStringLiteral("System"), 14, false, false);

  auto caption = [this](int index, const QString& text, int left, int top, int width, int height, bool bold,
                        quint32 colour) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QStringLiteral("lbl%1").arg(index));
    l->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, bold, false));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Rgb(colour));
    l->setPalette(p);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(false);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    anchors_.Place(l, left, top, width, height, A::L | (index == 0 ? A::T : A::B));
    lbl[static_cast<size_t>(index)] = l;
  };
  auto grid = [this](const char* name, int columns, const QFont& font, int rowHeight, int left, int top, int width,
                     int height, int anchors) {
    auto* g = new ListGrid(columns, this);
    g->setObjectName(QString::fromLatin1(name));
    g->SetGridFont(font);
    g->SetRowHeight(rowHeight);
    anchors_.Place(g, left, top, width, height, anchors);
    return g;
  };
  auto button = [this](const char* name, const QString& text, int left, int top, int width, int height,
                       int anchors) {
    auto* b = new CustButton(this, name, text);
    anchors_.Place(b, left, top, width, height, anchors);
    return b;
  };
  auto field = [this, &openSans14](const char* name, int left, int top, quint32 textColour) {
    auto* t = new QLineEdit(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setFont(openSans14);
    t->setAlignment(Qt::AlignCenter);
    t->setMaxLength(3);
    t->setFrame(true);
    QPalette p = t->palette();
    p.setColor(QPalette::Text, Rgb(textColour));
    p.setColor(QPalette::Base, Rgb(0xFFFEFE));
    t->setPalette(p);
    anchors_.Place(t, left, top, 70, 30, A::L | A::B);
    return t;
  };

  caption(0, QStringLiteral("Sistemi salvati"), 5, 0, 250, 24, true, 0xFFFFFF);
  grdSistemi = grid("grdSistemi", 7, openSans14, 22, 5, 25, 910, 300, A::L | A::T | A::R | A::B);
  // The columns of a system may be millions: a grid painted from the rows in view.
  grdColonne = new VirtualListGrid(8, this);
  grdColonne->setObjectName(QStringLiteral("grdColonne"));
  grdColonne->SetGridFont(system14);
  grdColonne->SetRowHeight(25);
  anchors_.Place(grdColonne, 925, 25, 330, 609, A::T | A::R | A::B);
  cmdStampaSistema = button("cmdStampaSistema", QStringLiteral("Stampa schedine"), 1093, 684, 162, 30, A::R | A::B);
  cmdStampaProspetto =
      button("cmdStampaProspetto", QStringLiteral("Stampa prospetto"), 925, 684, 162, 30, A::R | A::B);
  cmdVerificaSistema =
      button("cmdVerificaSistema", QStringLiteral("Verifica sistema"), 317, 684, 200, 30, A::L | A::B);
  caption(6, QStringLiteral("Anno"), 5, 462, 70, 22, false, 0xFFFFFF);
  caption(7, QStringLiteral("Concorso"), 81, 462, 70, 22, false, 0xFFFFFF);
  txtNum1 = field("txtNum1", 5, 534, 0x191919);
  caption(8, QStringLiteral("N.1"), 5, 512, 70, 22, false, 0xFFFFFF);
  txtNum2 = field("txtNum2", 85, 534, 0x191919);
  caption(9, QStringLiteral("N.2"), 85, 512, 70, 22, false, 0xFFFFFF);
  txtNum3 = field("txtNum3", 5, 584, 0x191919);
  caption(10, QStringLiteral("N.3"), 5, 562, 70, 22, false, 0xFFFFFF);
  txtNum4 = field("txtNum4", 85, 584, 0x191919);
  caption(11, QStringLiteral("N.4"), 85, 562, 70, 22, false, 0xFFFFFF);
  txtNum5 = field("txtNum5", 5, 634, 0x191919);
  caption(12, QStringLiteral("N.5"), 5, 612, 70, 22, false, 0xFFFFFF);
  txtNum6 = field("txtNum6", 85, 634, 0x191919);
  caption(13, QStringLiteral("N.6"), 85, 612, 70, 22, false, 0xFFFFFF);
  txtNumJ = field("txtNumJ", 5, 684, 0xFC6665);
  caption(14, QStringLiteral("Jolly"), 5, 662, 70, 22, false, 0xFFFEFE);
  txtNumSS = field("txtNumSS", 85, 684, 0x0F7FFE);
  caption(15, QStringLiteral("S.Star"), 85, 662, 70, 22, false, 0xFFFEFE);
  caption(16, QStringLiteral("Numeri giocati:"), 5, 337, 110, 22, false, 0xFFFFFF);
  cmdCaricaSistema =
      button("cmdCaricaSistema", QStringLiteral("Crea sistema da qui..."), 5, 382, 200, 30, A::L | A::B);
  lstNumeri = grid("lstNumeri", kStripColumns, openSans14, 21, 125, 330, 790, 40, A::L | A::R | A::B);
  grdRis = grid("grdRis", 2, system14, 25, 165, 484, 140, 230, A::L | A::B);
  cmdEliminaSistema =
      button("cmdEliminaSistema", QStringLiteral("Elimina sistema"), 217, 382, 200, 30, A::L | A::B);
  cmdEsportaCSV = button("cmdEsportaCSV", QStringLiteral("Esporta in CSV"), 925, 644, 162, 30, A::R | A::B);
  cmdGiocaOnline = button("cmdGiocaOnline", QStringLiteral("Gioca OnLine"), 1093, 644, 162, 30, A::R | A::B);
  caption(18, QStringLiteral("Verifica sistema"), 5, 435, 250, 24, true, 0xFFFFFF);

  LnSisSalv = new QFrame(this);
  LnSisSalv->setObjectName(QStringLiteral("LnSisSalv"));
  LnSisSalv->setFrameShape(QFrame::NoFrame);
  LnSisSalv->setAutoFillBackground(true);
  {
    QPalette p = LnSisSalv->palette();
    p.setColor(QPalette::Window, Rgb(0xFDC300));
    LnSisSalv->setPalette(p);
  }
  LnSisSalv->setGeometry(5, 430, 906, 1);

  cboConcorso = new QComboBox(this);
  cboConcorso->setObjectName(QStringLiteral("cboConcorso"));
  anchors_.Place(cboConcorso, 87, 490, 66, 20, A::L | A::B);
  cboAnno = new QComboBox(this);
  cboAnno->setObjectName(QStringLiteral("cboAnno"));
  anchors_.Place(cboAnno, 5, 490, 68, 20, A::L | A::B);
  auto* canvas = new Canvas(this);
  canvas->setObjectName(QStringLiteral("cnvVerifica"));
  canvas->onPaint = [this](QPainter& g) { cnvVerifica_Paint(g); };
  cnvVerifica = canvas;
  anchors_.Place(cnvVerifica, 317, 484, 598, 196, A::L | A::R | A::B);
  cmdRinominaSistema =
      button("cmdRinominaSistema", QStringLiteral("Rinomina sistema"), 429, 382, 200, 30, A::L | A::B);

  // Over the column grid: the reading of a large system, or why the columns
  // cannot be read (PosizionaAvvisi places them).
  lblColonne = new QLabel(this);
  lblColonne->setObjectName(QStringLiteral("lblColonne"));
  lblColonne->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  lblColonne->setWordWrap(true);
  lblColonne->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblColonne->setMargin(8);
  lblColonne->setAutoFillBackground(true);
  lblColonne->setFrameShape(QFrame::Box);
  {
    QPalette p = lblColonne->palette();
    p.setColor(QPalette::Window, Rgb(0xFFFEFE));
    p.setColor(QPalette::WindowText, Rgb(0x191919));
    lblColonne->setPalette(p);
  }
  lblColonne->hide();
  prgColonne = new QProgressBar(this);
  prgColonne->setObjectName(QStringLiteral("prgColonne"));
  prgColonne->setRange(0, 1000);
  prgColonne->setTextVisible(false);
  prgColonne->hide();
  // In place of "Esporta in CSV" while an export is written.
  prgEsporta = new QProgressBar(this);
  prgEsporta->setObjectName(QStringLiteral("prgEsporta"));
  prgEsporta->setRange(0, 1000);
  prgEsporta->setFormat(QStringLiteral("CSV %p%"));
  prgEsporta->hide();
  cmdFermaEsporta = new CustButton(this, "cmdFermaEsporta", QStringLiteral("Ferma"));
  cmdFermaEsporta->hide();
  // In place of the print buttons while a print goes on.
  prgStampa = new QProgressBar(this);
  prgStampa->setObjectName(QStringLiteral("prgStampa"));
  prgStampa->setRange(0, 1000);
  prgStampa->hide();
  cmdFermaStampa = new CustButton(this, "cmdFermaStampa", QStringLiteral("Ferma"));
  cmdFermaStampa->hide();
  connect(cmdFermaStampa, &CustButton::Action, this, &contSistemiSalvati::cmdFermaStampa_Action);
  tmrLavori = new QTimer(this);
  tmrLavori->setObjectName(QStringLiteral("tmrLavori"));
  tmrLavori->setInterval(40);
  connect(tmrLavori, &QTimer::timeout, this, &contSistemiSalvati::tmrLavori_Action);
  connect(cmdFermaEsporta, &CustButton::Action, this, &contSistemiSalvati::cmdFermaEsporta_Action);
  // The program's end stops what runs on workers before the databases close.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    eliminazione_.reset();
    FermaLettura();
    verifica_.reset();
    esportazione_.reset();
  });

  // Keyboard focus runs through the eight fields, left to right, then down.
  QWidget* order[] = {txtNum1, txtNum2, txtNum3, txtNum4, txtNum5, txtNum6, txtNumJ, txtNumSS};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Grids: the looks of their columns and their marks, headings, no sorting
  // (ListGrid never sorts).
  // The row of a system being deleted is greyed, selected or not.
  const GridMark inEliminazione =
      GridMark::Pill(QMargins(), 0, Rgb(0xDDDDDD), Rgb(0xDDDDDD)).SetText(Rgb(0x8A8A8A), false);
  for (int c = 0; c < grdSistemi->ColumnCount(); ++c) {
    GridColumn look = GridColumn::Row(*this);
    if (c == 2) look.SetKind(GridColumn::Kind::Name);
    look.SetMark(1, inEliminazione);
    grdSistemi->SetColumn(c, look);
  }
  grdSistemi->SetMarks([this](int row, int) {
    return idInEliminazione_ >= 0 && IdDellaRiga(row) == idInEliminazione_ ? 1 : 0;
  });
  // The columns: number, six numbers (the drawn ones in a grey pill, red),
  // result (a pill by result, but for 1), in groups of five rows.
  const GridMark drawn =
      GridMark::Pill(QMargins(2, 2, 6, 1), 4, Rgb(0xE9E9E9), Rgb(0xCCCCCC)).SetText(Rgb(0xE63338), false);
  grdColonne->SetColumn(0, GridColumn::Sched(*this).SetPixelSize(12));
  for (int c = 1; c <= 6; ++c)
    grdColonne->SetColumn(c, GridColumn::Row(*this).SetPixelSize(14).SetMark(1, drawn).SetLines(c == 1));
  GridColumn result =
      GridColumn::Ris(*this).SetText(&ColorTextPos, &ColorTextPosSel).SetPixelSize(14).SetLines(true, true);
  for (int mark = 2; mark <= 7; ++mark) result.SetMark(mark, BadgePill(mark, QMargins(0, 2, 4, 1)));
  grdColonne->SetColumn(7, result);
  grdColonne->Delegate()->SetRowGroup(5);
  grdColonne->SetMarks([this](int row, int column) {
    if (column == 7) return BadgeMark(grdColonne->Cell(row, 7).trimmed());
    return column >= 1 && column <= 6 && Estratto(stato_.estrazione, grdColonne->CellNumber(row, column)) ? 1 : 0;
  });
  // The totals: the result's pill ("1" grey with dark text), then how many
  // columns scored it, dark and bold where there are any.
  GridColumn punti = GridColumn::Row(*this);
  for (int mark = 1; mark <= 7; ++mark) punti.SetMark(mark, BadgePill(mark, QMargins(2, 1, 6, 1)));
  punti.marks[1].SetText(Rgb(0x333333), false);
  grdRis->SetColumn(0, punti);
  grdRis->SetColumn(1, GridColumn::Row(*this)
                           .SetMark(1, GridMark::Text(Rgb(0x333333), false))
                           .SetMark(2, GridMark::Text(Rgb(0x333333), true)));
  grdRis->SetMarks([this](int row, int column) {
    const QString label = grdRis->Cell(row, 0).trimmed();
    if (column == 0) return BadgeMark(label);
    if (label == u"0" || label == u"1") return 0;
    return verifica::LeggiNumero(grdRis->Cell(row, 1).trimmed()) > 0 ? 2 : 1;
  });
  // The system's numbers on white, the drawn ones in a yellow pill, bold.
  const GridMark yellow = GridMark::Pill(QMargins(), 5, Rgb(0xFDC300), Rgb(0xECB200)).SetText({}, true);
  for (int c = 0; c < kStripColumns; ++c)
    lstNumeri->SetColumn(
        c, GridColumn().SetFlat(Rgb(0xFFFFFF)).SetText(Rgb(0x333333)).SetBaseline(15).SetMark(1, yellow));
  lstNumeri->SetMarks([this](int row, int column) {
    return Estratto(stato_.estrazione, verifica::LeggiNumero(lstNumeri->Cell(row, column))) ? 1 : 0;
  });

  // grdSistemi's columns stand from the start: also while the list waits for
  // its first reading (the file still being checked, or held).
  ColonneSistemi(grdSistemi);

  // grdColonne opening: widths, headings, alignments.
  grdColonne->DeleteAllRows();
  grdColonne->SetColumnWidths(QStringLiteral("50,35,35,35,35,35,35,40"));
  const char* const headings[] = {"Col.", "N.1", "N.2", "N.3", "N.4", "N.5", "N.6", "Ris."};
  for (int c = 0; c < 8; ++c) grdColonne->SetHeading(c, QString::fromLatin1(headings[c]));
  for (int c = 0; c < grdColonne->ColumnCount(); ++c) grdColonne->SetColumnAlignment(c, Qt::AlignHCenter);
  grdColonne->SetColumnAlignment(0, Qt::AlignRight);

  // grdRis opening.
  grdRis->DeleteAllRows();
  grdRis->SetColumnWidths(QStringLiteral("50,*"));
  grdRis->SetHeading(0, QStringLiteral("Punti"));
  grdRis->SetHeading(1, QStringLiteral("Vincite"));
  grdRis->SetColumnAlignment(0, Qt::AlignHCenter);
  grdRis->SetColumnAlignment(1, Qt::AlignHCenter);

  // The strip: one row, no heading, scrolls sideways.
  lstNumeri->horizontalHeader()->hide();
  lstNumeri->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lstNumeri->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstNumeri->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  lstNumeri->setSelectionMode(QAbstractItemView::NoSelection);
  lstNumeri->SetColumnWidths(QString());

  connect(grdSistemi, &ListGrid::Change, this, &contSistemiSalvati::grdSistemi_Change);
  connect(cboConcorso, &QComboBox::currentIndexChanged, this, &contSistemiSalvati::cboConcorso_Change);
  connect(cboAnno, &QComboBox::currentIndexChanged, this, &contSistemiSalvati::cboAnno_Change);
  connect(cmdVerificaSistema, &CustButton::Action, this, &contSistemiSalvati::cmdVerificaSistema_Action);
  connect(cmdEliminaSistema, &CustButton::Action, this, &contSistemiSalvati::cmdEliminaSistema_Action);
  connect(cmdRinominaSistema, &CustButton::Action, this, &contSistemiSalvati::cmdRinominaSistema_Action);
  connect(cmdEsportaCSV, &CustButton::Action, this, &contSistemiSalvati::cmdEsportaCSV_Action);
  connect(cmdStampaSistema, &CustButton::Action, this, &contSistemiSalvati::cmdStampaSistema_Action);
  connect(cmdStampaProspetto, &CustButton::Action, this, &contSistemiSalvati::cmdStampaProspetto_Action);
  connect(cmdCaricaSistema, &CustButton::Action, this, &contSistemiSalvati::cmdCaricaSistema_Action);
  connect(cmdGiocaOnline, &CustButton::Action, this, &contSistemiSalvati::cmdGiocaOnline_Action);
  for (QLineEdit* f : {txtNum1, txtNum2, txtNum3, txtNum4, txtNum5, txtNum6, txtNumJ})
    connect(f, &QLineEdit::textChanged, this, [this, f] { CampoNumero_Cambiato(f); });
  // The SuperStar is only shown in the header box.
  connect(txtNumSS, &QLineEdit::textChanged, this, [this] {
    LeggiCampi();
    cnvVerifica->update();
  });

  cboAnno_Open();
}

void contSistemiSalvati::Event_Open() {
  if (grdSistemi->ListIndex() == -1) {
    grdColonne->DeleteAllRows();
    AbilitaComandi(false);
    return;
  }
  AbilitaComandi(true);
  emit Open();
}

void contSistemiSalvati::AbilitaComandi(bool enabled) {
  // The system being deleted is gone already for the player.
  if (idInEliminazione_ >= 0 && IdDellaRiga(grdSistemi->ListIndex()) == idInEliminazione_) enabled = false;
  for (CustButton* b : {cmdCaricaSistema, cmdEliminaSistema, cmdRinominaSistema, cmdVerificaSistema, cmdEsportaCSV,
                        cmdGiocaOnline, cmdStampaProspetto, cmdStampaSistema})
    b->setEnabled(enabled);
  // A print going on keeps every system as it is.
  if (stato_.stampa)
    for (CustButton* b : {cmdEliminaSistema, cmdRinominaSistema}) b->setEnabled(false);
}

void contSistemiSalvati::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply(event->size());
  PosizionaSeparatore();
  PosizionaAvvisi();
}

void contSistemiSalvati::PosizionaSeparatore() {
  const int pageTop = parentWidget() ? mapTo(window(), QPoint(0, 0)).y() : 0;
  const int iTop = pageTop + lbl[18]->y() - 5;
  Log::Write(QStringLiteral("iTop: %1").arg(iTop));
  // Kept in the page's own coordinates: 5 points above the heading, from the
  // left edge of the list to its right edge.
  LnSisSalv->setGeometry(5, lbl[18]->y() - 5, grdSistemi->width() + 1, 1);
}

std::array<QLineEdit*, 6> contSistemiSalvati::CampiNumeri() const {
  return {txtNum1, txtNum2, txtNum3, txtNum4, txtNum5, txtNum6};
}

RowRecord contSistemiSalvati::SistemaSelezionato() const {
  const int row = grdSistemi->ListIndex();
  return row < 0 ? RowRecord() : grdSistemi->RowTag(row);
}

qint64 contSistemiSalvati::IdDellaRiga(int row) const {
  if (row < 0 || row >= grdSistemi->ListCount()) return -1;
  const RowRecord tag = grdSistemi->RowTag(row);
  return tag.IsValid() ? tag.Field(QStringLiteral("SS01_ID")).IntegerValue() : -1;
}

// ---- List of saved systems ----------------------------------------------------------

void contSistemiSalvati::RefreshData(qint64 id) {
  // While the file's opening waits (another program held it at the start),
  // there is nothing to read yet: the opening reads the list.
  const bool inAttesa = !userDB::Resolve().IsConnected() && userDB::InAttesa();
  std::optional<RecordSet> result = inAttesa ? std::nullopt : userDB::GetRs_SS01(3000);
  // A list that cannot be read (the user database kept busy by another
  // program, say) is left as it is: nothing shown vanishes while it is stored.
  listaNonLetta_ = inAttesa || (!result && userDB::UltimaLetturaFallita());
  if (listaNonLetta_ && userDB::Occupato() && ParentWindow) ParentWindow->RileggiQuandoLibero();
  if (listaNonLetta_ && grdSistemi->ListCount() > 0) return;
  grdSistemi->DeleteAllRows();
  ColonneSistemi(grdSistemi);

  if (!result || result->RecordCount() == 0) return;
  auto rs = std::make_shared<const RecordSet>(std::move(*result));

  auto integer = [&rs](int row, const char* column) {
    return NumberText(rs->Field(row, QString::fromLatin1(column)).IntegerValue());
  };
  // The count of columns with the thousands separators, as the builder shows it.
  const QLocale colonne(QLocale::Italian, QLocale::Italy);
  const int n = rs->RecordCount();
  std::vector<QStringList> rows;
  std::vector<RowRecord> tags;
  rows.reserve(static_cast<size_t>(n));
  tags.reserve(static_cast<size_t>(n));
  int selezione = 0;
  for (int r = 0; r < n; ++r) {
    const qint64 rowId = rs->Field(r, QStringLiteral("SS01_ID")).IntegerValue();
    rows.push_back({QString::number(rowId), mDB::ItalianLongDate(rs->Field(r, QStringLiteral("SS01_DATA"))),
                    rs->Field(r, QStringLiteral("SS01_NOME")).StringValue(), integer(r, "SS01_TOT_NUMERI"),
                    integer(r, "SS01_GARANZIA_DEL"), integer(r, "SS01_GARANZIA_CON"),
                    colonne.toString(rs->Field(r, QStringLiteral("SS01_TOT_COLONNE")).IntegerValue())});
    tags.emplace_back(rs, r);
    if (rowId == id) selezione = r;
  }
  grdSistemi->AddRows(rows, std::move(tags));
  grdSistemi->SetListIndex(selezione);
  emit AfterRefreshData();
}

void contSistemiSalvati::PaginaMostrata() {
  // A draw list the archive could not give is read again, quietly: the
  // draw shown is kept when it is still there.
  if (concorsiDaRileggere_) ArchivioCambiato();
  if (!listaNonLetta_) return;
  RileggiLista();
  // A hold is said once for all the pages (the start's message, or the
  // first page's), and that message goes once the list is read.
  if (listaNonLetta_ && userDB::Occupato())
    userDB::DiPresa(QStringLiteral("Sistemi salvati"), QStringLiteral("Sistemi salvati non letti"),
                    QStringLiteral("L'elenco dei sistemi salvati non è stato letto perché ") +
                        userDB::MotivoOccupato() + QStringLiteral("."));
}

void contSistemiSalvati::RileggiLista() {
  if (listaNonLetta_) {
    Rileggi();
    return;
  }
  // The columns of the system shown, which the hold kept from being read,
  // are read now (a reading already under way answers for itself).
  if (stato_.colonne == Colonne::Illeggibili && colonneOccupate_ && !lettura_ && grdSistemi->ListIndex() >= 0 &&
      IdDellaRiga(grdSistemi->ListIndex()) == idCaricato_)
    AggiornaVisualizzazione(false);
}

void contSistemiSalvati::Rileggi() {
  const qint64 scelto = IdDellaRiga(grdSistemi->ListIndex());
  RefreshData(scelto >= 0 ? scelto : 0);
}

// ---- Selected system -------------------------------------------------------------------

void contSistemiSalvati::grdSistemi_Change() {
  if (grdSistemi->ListIndex() == -1) {
    // No system: a reading of its columns has nothing more to do.
    FermaLettura();
    if (stato_.colonne == Colonne::InLettura) stato_.colonne = Colonne::Nessuna;
    grdColonne->DeleteAllRows();
    AggiornaAvvisoColonne();
    AbilitaComandi(false);
    return;
  }
  AbilitaComandi(true);
  AggiornaVisualizzazione(true);
}

void contSistemiSalvati::TornaAlSistemaMostrato(const QString& motivo) {
  const QString perche =
      QStringLiteral("Le colonne del sistema scelto non sono state lette perché ") + motivo + QStringLiteral(".");
  int riga = -1;
  for (int r = 0; idCaricato_ >= 0 && r < grdSistemi->ListCount() && riga < 0; ++r)
    if (IdDellaRiga(r) == idCaricato_) riga = r;
  if (riga < 0 || riga == grdSistemi->ListIndex()) {
    // No system shown before to go back to: this one is shown without its
    // columns, and they are read again at the next chance.
    SvuotaColonne(IdDellaRiga(grdSistemi->ListIndex()));
    colonneOccupate_ = true;
    ColonneIlleggibili(perche + QStringLiteral(" Sceglilo di nuovo per riprovare."));
    MostraNumeri();
    // Read by themselves once the file is free.
    if (ParentWindow) ParentWindow->RileggiQuandoLibero();
    return;
  }
  {
    const QSignalBlocker quiet(grdSistemi);
    grdSistemi->SetListIndex(riga);
  }
  // The grid lost its rows with a refill of the list: they come back, with
  // the scores they had (the draw, the marks and the totals did not change).
  if (stato_.colonne == Colonne::Pronte && grdColonne->ListCount() != static_cast<qint64>(stato_.Ridotte.size()))
    MostraRighe();
  // A scoring put off meanwhile (another draw written into the fields) is
  // done now, for the system shown.
  if (std::exchange(verificaRimandata_, false)) Verifica(false);
  // The system shown was still being read, and that reading stopped for the
  // one chosen: it is read again.
  if (stato_.colonne == Colonne::InLettura) CaricaColonne(idCaricato_, false);
  AggiornaAvvisoColonne();
  AbilitaComandi(true);
  grdSistemi->viewport()->update();
  // One hold, one message, closed once the hold ends (on every page).
  userDB::DiPresa(QStringLiteral("Sistemi salvati"), QStringLiteral("Sistema non mostrato"),
                  perche + QStringLiteral(" La pagina mostra ancora il sistema di prima."));
}

void contSistemiSalvati::cboConcorso_Change() {
  if (cboConcorso->currentIndex() < 0) return;  // the list was emptied
  // The fields always take the chosen draw, also while no system is
  // selected: the header never names a draw other than the one scored.
  if (!CompilaCampiDaEstrazione()) return;
  if (grdSistemi->ListIndex() >= 0) AggiornaVisualizzazione(false);
}

void contSistemiSalvati::AggiornaVisualizzazione(bool ricaricaColonne) {
  const RowRecord tag = SistemaSelezionato();
  const qint64 id = tag.Field(QStringLiteral("SS01_ID")).IntegerValue();
  // This very system's columns are being read: the reading's end shows
  // them, scored against the draw the fields hold then.
  if (lettura_ && idLettura_ == id) return;
  if (ricaricaColonne || id != idCaricato_ || stato_.colonne == Colonne::Nessuna || colonneOccupate_) {
    // Columns that were held are tried again; still held, they stay unread
    // and the rest is shown. Another system's, held, leave the one shown.
    CaricaColonne(id, ricaricaColonne || id != idCaricato_);
    return;
  }
  verifica_.reset();
  stato_.risultati.clear();
  grdColonne->ColumnChanged(7);
  MostraNumeri();
}

void contSistemiSalvati::MostraNumeri() {
  const QString numeri = SistemaSelezionato().Field(QStringLiteral("SS01_NUMERI")).StringValue();
  QStringList testi = numeri.isEmpty() ? QStringList() : numeri.split(u',');
  if (testi.size() > kStripColumns) testi = testi.mid(0, kStripColumns);
  QStringList widths;
  for (int i = 0; i < kStripColumns; ++i) widths << (i < testi.size() ? QStringLiteral("25") : QStringLiteral("0"));
  lstNumeri->SetColumnWidths(widths.join(u','));
  for (int i = 0; i < kStripColumns; ++i) lstNumeri->SetColumnAlignment(i, Qt::AlignHCenter);
  lstNumeri->DeleteAllRows();
  if (!testi.isEmpty()) lstNumeri->AddRow(testi);
  cnvVerifica->update();
  Verifica(false);
}

void contSistemiSalvati::SistemaAggiunto(qint64 idSistema, std::shared_ptr<const ColonneCompatte> colonne) {
  idPronte_ = colonne ? idSistema : -1;
  pronte_ = std::move(colonne);
  RefreshData(idSistema);
}

void contSistemiSalvati::SistemaAggiunto(qint64 idSistema, const std::vector<ClsColonna>& colonne) {
  SistemaAggiunto(idSistema, ColonneCompatte::Condividi(colonne));
}

void contSistemiSalvati::CaricaColonneSistema(qint64 idSistema) { CaricaColonne(idSistema, false); }

void contSistemiSalvati::SvuotaColonne(qint64 idSistema) {
  verifica_.reset();
  stato_.Ridotte = {};
  stato_.risultati.clear();
  stato_.motivoColonne.clear();
  stato_.colonne = Colonne::Nessuna;
  colonneOccupate_ = false;
  grdColonne->DeleteAllRows();
  idCaricato_ = idSistema;
}

void contSistemiSalvati::CaricaColonne(qint64 idSistema, bool tornaSeOccupato) {
  // Another reading (of another system, or of this one) has nothing more to do.
  FermaLettura();
  if (idSistema == idPronte_ && pronte_) {
    SvuotaColonne(idSistema);
    // The columns the builder has just saved, handed over whole.
    stato_.Ridotte = ColonneCondivise(std::move(pronte_));
    idPronte_ = -1;
    MostraColonne();
    MostraNumeri();
    return;
  }
  idPronte_ = -1;
  pronte_.reset();
  if (userDB::Danneggiato()) {
    // Rows read from a damaged file may be missing or cut short.
    SvuotaColonne(idSistema);
    ColonneIlleggibili(
        "Il " + userDB::NomeFile() +
        QStringLiteral(" è danneggiato: le colonne dei sistemi salvati non vengono mostrate, perché potrebbero mancare "
                       "o essere incomplete. Chiudi il programma e rimetti al suo posto una copia di sicurezza del "
                       "file ") +
        QDir::toNativeSeparators(userDB::Resolve().DatabaseFile) + QStringLiteral("."));
    MostraNumeri();
    return;
  }
  // How many columns the system's row says it has (the room made for them).
  const RowRecord tag = SistemaSelezionato();
  const qint64 previste = tag.Field(QStringLiteral("SS01_ID")).IntegerValue() == idSistema
                              ? tag.Field(QStringLiteral("SS01_TOT_COLONNE")).IntegerValue()
                              : 0;
  LeggiColonne(idSistema, previste, tornaSeOccupato);
}

namespace {

// How long the reading of a system's columns waits for another connection's
// lock (a save being committed, another program's write), on its worker: the
// window goes on meanwhile, and the system shown stays until the reading
// answers. The reading's stop (another selection, the page's end) ends the
// wait.
constexpr int kAttesaLetturaMs = 500;

}  // namespace

void contSistemiSalvati::LeggiColonne(qint64 id, qint64 previste, bool tornaSeOccupato) {
  const DbSQLite& db = userDB::Resolve();
  precedente_ = {stato_.colonne, stato_.motivoColonne, colonneOccupate_};
  idLettura_ = id;
  tornaSeOccupato_ = tornaSeOccupato;
  previsteLettura_ = std::max<qint64>(previste, 0);
  letturaNascosta_ = true;
  stato_.colonne = Colonne::InLettura;
  if (!db.IsConnected()) {
    // No file to read (the start's opening waits for the file another program
    // held): the answer a worker would give, at once.
    FineLetturaColonne(userDB::NonAperte());
    return;
  }
  auto aperta = std::make_shared<std::atomic<bool>>(false);
  letturaAperta_ = aperta;
  lettura_ = Compito::Avvia<userDB::ColonneLette>(
      this,
      [file = db.DatabaseFile, id, previste = previsteLettura_, aperta](Compito::Controllo& c) {
        return userDB::LeggiColonneDalFile(file, id, previste, kAttesaLetturaMs, c.Contatore(), c.Bandiera(), 0,
                                           aperta.get());
      },
      [this](userDB::ColonneLette esito) {
        lettura_.reset();
        FineLetturaColonne(esito);
      });
  AggiornaAvvisoColonne();
  tmrLavori->start();
}

void contSistemiSalvati::FermaLettura() {
  lettura_.reset();
  letturaAperta_.reset();
  idLettura_ = -1;
  dopoLettura_.reset();
  // Unseen, the reading changed nothing the page shows but its state.
  if (std::exchange(letturaNascosta_, false)) {
    stato_.colonne = precedente_.colonne;
    stato_.motivoColonne = precedente_.motivo;
    colonneOccupate_ = precedente_.occupate;
  }
}

void contSistemiSalvati::MostraLettura() {
  letturaNascosta_ = false;
  // The system before goes: the one being read takes its place, with its
  // numbers and how far the reading got.
  SvuotaColonne(idLettura_);
  stato_.colonne = Colonne::InLettura;
  MostraNumeri();
  AggiornaAvvisoColonne();
}

void contSistemiSalvati::FineLetturaColonne(const userDB::ColonneLette& e) {
  const qint64 id = std::exchange(idLettura_, -1);
  const bool nascosta = std::exchange(letturaNascosta_, false);
  letturaAperta_.reset();
  const std::optional<ComandoInAttesa> comando = std::exchange(dopoLettura_, std::nullopt);
  const bool tornaIndietro = e.stato == userDB::ColonneLette::Errore && e.occupato && tornaSeOccupato_;
  if (nascosta && (e.stato == userDB::ColonneLette::Fermata || tornaIndietro)) {
    // The page still shows the system before, as it was.
    stato_.colonne = precedente_.colonne;
    stato_.motivoColonne = precedente_.motivo;
    colonneOccupate_ = precedente_.occupate;
    if (tornaIndietro) TornaAlSistemaMostrato(e.motivo);
    return;
  }
  if (e.stato == userDB::ColonneLette::Fermata) return;
  if (nascosta) SvuotaColonne(id);
  FineLettura(e);
  // Its numbers, and its columns scored against the draw the fields hold.
  MostraNumeri();
  if (!comando) return;
  if (stato_.colonne == Colonne::Pronte) {
    if (comando->comando) comando->comando();
  } else if (stato_.colonne == Colonne::Illeggibili) {
    // Said when the reading ends, by itself: in the queue of messages.
    mFunz::DiDaSolo(comando->titolo, QStringLiteral("Colonne non leggibili"), stato_.motivoColonne);
  }
}

void contSistemiSalvati::FineLettura(const userDB::ColonneLette& e) {
  switch (e.stato) {
    case userDB::ColonneLette::Lette: {
      // The file could be read: a hold met before has ended.
      userDB::SegnaLetto();
      // A system whose columns are all missing (a user database that lost
      // its table of columns) is said so, not shown as an empty grid with no
      // wins.
      const RowRecord tag = SistemaSelezionato();
      const qint64 dichiarate = tag.Field(QStringLiteral("SS01_ID")).IntegerValue() == idCaricato_
                                    ? tag.Field(QStringLiteral("SS01_TOT_COLONNE")).IntegerValue()
                                    : 0;
      if ((!e.colonne || e.colonne->Count() == 0) && dichiarate > 0) {
        Log::Write(QStringLiteral("contSistemiSalvati.CaricaColonneSistema - nessuna colonna per il sistema %1 "
                                  "(ne dichiara %2)")
                       .arg(idCaricato_)
                       .arg(dichiarate));
        ColonneIlleggibili(
            (QStringLiteral("Le colonne di questo sistema mancano nel ") + userDB::NomeFile() +
             QStringLiteral(" (%1 secondo il sistema): non si può verificare, stampare né esportare. Una copia di "
                            "sicurezza del file "))
                .arg(QLocale(QLocale::Italian, QLocale::Italy).toString(dichiarate)) +
            QDir::toNativeSeparators(userDB::Resolve().DatabaseFile) + QStringLiteral(" può riportarle."));
        return;
      }
      stato_.Ridotte = ColonneCondivise(e.colonne);
      MostraColonne();
      return;
    }
    case userDB::ColonneLette::Errore: {
      QString testo;
      if (e.occupato) {
        // On the worker, the file stayed held: read again at the next chance,
        // and by themselves once the file is free.
        colonneOccupate_ = true;
        ColonneIlleggibili(QStringLiteral("Le colonne di questo sistema non sono state lette perché ") + e.motivo +
                           QStringLiteral(". Sceglilo di nuovo per riprovare."));
        if (ParentWindow) ParentWindow->RileggiQuandoLibero();
        return;
      }
      if (e.danno)
        testo = QStringLiteral("Le colonne di questo sistema non si possono leggere: il ") + userDB::NomeFile() +
                QStringLiteral(" è danneggiato. Chiudi il programma e rimetti al suo posto una copia di sicurezza del "
                               "file ") +
                QDir::toNativeSeparators(userDB::Resolve().DatabaseFile) + QStringLiteral(".");
      else
        testo = QStringLiteral("Le colonne di questo sistema non si possono leggere dal ") + userDB::NomeFile() +
                ": " + e.motivo + QStringLiteral(".");
      Log::Write(QStringLiteral("contSistemiSalvati.CaricaColonneSistema - ") + e.dettaglio);
      ColonneIlleggibili(motivo::ConDettaglio(testo, e.dettaglio));
      return;
    }
    case userDB::ColonneLette::Fermata:
    case userDB::ColonneLette::Troppe:
      return;
  }
}

void contSistemiSalvati::MostraColonne() {
  stato_.colonne = Colonne::Pronte;
  stato_.motivoColonne.clear();
  verifica_.reset();
  stato_.risultati.clear();
  MostraRighe();
  AggiornaAvvisoColonne();
}

void contSistemiSalvati::MostraRighe() {
  // The grid makes each row's texts from the block as it shows the row: a
  // system of millions of columns takes no more memory than its block.
  grdColonne->SetRowSource(static_cast<qint64>(stato_.Ridotte.size()), [this](qint64 row, int column) -> QString {
    const ColonneCondivise& colonne = stato_.Ridotte;
    if (row < 0 || static_cast<size_t>(row) >= colonne.size()) return QString();
    const size_t k = static_cast<size_t>(row);
    if (column == 0) return QString::number(colonne.Id(k)) + QStringLiteral("°");
    if (column <= 6) {
      const ClsColonna c = colonne[k];
      const qint64 n[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
      return NumberText(n[column - 1]);
    }
    return k < stato_.risultati.size() ? verifica::TestoRisultato(stato_.risultati[k]) : QString();
  });
}

void contSistemiSalvati::ColonneIlleggibili(const QString& motivo) {
  stato_.colonne = Colonne::Illeggibili;
  stato_.motivoColonne = motivo;
  verifica_.reset();
  stato_.Ridotte = {};
  stato_.risultati.clear();
  grdColonne->DeleteAllRows();
  grdRis->DeleteAllRows();
  AggiornaAvvisoColonne();
}

void contSistemiSalvati::AggiornaAvvisoColonne() {
  const QLocale it(QLocale::Italian, QLocale::Italy);
  // A reading not shown yet leaves what the page showed.
  switch (letturaNascosta_ ? precedente_.colonne : stato_.colonne) {
    case Colonne::InLettura: {
      const qint64 lette = lettura_ ? lettura_->Fatto() : 0;
      const qint64 previste = lettura_ ? std::max(previsteLettura_, lette) : 0;
      lblColonne->setText(previste > 0 ? QStringLiteral("Lettura delle colonne del sistema: %1 di %2.")
                                             .arg(it.toString(lette), it.toString(previste))
                                       : QStringLiteral("Lettura delle colonne del sistema: %1.").arg(it.toString(lette)));
      prgColonne->setValue(previste > 0 ? static_cast<int>(lette * 1000 / previste) : 0);
      lblColonne->show();
      prgColonne->show();
      break;
    }
    case Colonne::Illeggibili:
      lblColonne->setText(letturaNascosta_ ? precedente_.motivo : stato_.motivoColonne);
      lblColonne->show();
      prgColonne->hide();
      break;
    default:
      lblColonne->hide();
      prgColonne->hide();
      break;
  }
  PosizionaAvvisi();
}

void contSistemiSalvati::PosizionaAvvisi() {
  if (!lblColonne) return;
  // Below the grid's heading row, as wide as the grid less a margin.
  const QRect g = grdColonne->geometry();
  const int w = std::max(40, g.width() - 16);
  const int progresso = prgColonne->isVisible() ? 30 : 0;
  const int h = std::min(lblColonne->heightForWidth(w), std::max(40, g.height() - 40 - progresso));
  lblColonne->setGeometry(g.x() + 8, g.y() + grdColonne->RowHeight() + 8, w, h);
  prgColonne->setGeometry(g.x() + 8, lblColonne->geometry().bottom() + 6, w, 20);
  lblColonne->raise();
  prgColonne->raise();
  // The export's bar and its stop take the place of "Esporta in CSV".
  const QRect e = cmdEsportaCSV->geometry();
  const int stop = std::min(64, e.width() / 2);
  prgEsporta->setGeometry(e.x(), e.y(), e.width() - stop - 4, e.height());
  cmdFermaEsporta->setGeometry(e.right() + 1 - stop, e.y(), stop, e.height());
  prgEsporta->raise();
  cmdFermaEsporta->raise();
  // The print's bar and its stop take the place of the two print buttons.
  const QRect p = cmdStampaProspetto->geometry().united(cmdStampaSistema->geometry());
  const int fermaStampa = 64;
  prgStampa->setGeometry(p.x(), p.y(), p.width() - fermaStampa - 4, p.height());
  cmdFermaStampa->setGeometry(p.right() + 1 - fermaStampa, p.y(), fermaStampa, p.height());
  prgStampa->raise();
  cmdFermaStampa->raise();
}

bool contSistemiSalvati::ColonneDisponibili(const QString& titolo, std::function<void()> comando) {
  // Columns another program kept from being read are read again now: a
  // command does not refuse for a hold that has ended. It runs once they
  // are read (or says why they were not).
  if (stato_.colonne == Colonne::Illeggibili && colonneOccupate_ && !lettura_ && grdSistemi->ListIndex() >= 0 &&
      IdDellaRiga(grdSistemi->ListIndex()) == idCaricato_) {
    AggiornaVisualizzazione(false);
    if (lettura_) {
      dopoLettura_ = ComandoInAttesa{titolo, std::move(comando)};
      return false;
    }
  }
  switch (stato_.colonne) {
    case Colonne::InLettura:
      mFunz::ShowDialog(titolo, QStringLiteral("Colonne in lettura"),
                        QStringLiteral("Le colonne del sistema sono ancora in lettura dal ") + userDB::NomeFile() +
                            QStringLiteral(": attendi che la lettura finisca, poi riprova."),
                        false);
      return false;
    case Colonne::Illeggibili:
      mFunz::ShowDialog(titolo, QStringLiteral("Colonne non leggibili"), stato_.motivoColonne, false);
      return false;
    default:
      return true;
  }
}

void contSistemiSalvati::tmrLavori_Action() {
  // A reading that has the file and goes on past a moment (a large system,
  // a file without the index of the columns by system) shows itself.
  if (lettura_ && letturaNascosta_ && letturaAperta_ && letturaAperta_->load()) MostraLettura();
  if (lettura_) AggiornaAvvisoColonne();
  if (esportazione_) {
    const qint64 totale = esportazione_->Totale();
    prgEsporta->setValue(totale > 0 ? static_cast<int>(std::min(esportazione_->Fatto(), totale) * 1000 / totale) : 0);
  }
  if (!lettura_ && !esportazione_) tmrLavori->stop();
}

QString contSistemiSalvati::RisultatoColonna(int row) const {
  if (row < 0 || row >= grdColonne->ListCount() || static_cast<size_t>(row) >= stato_.risultati.size()) return QString();
  return verifica::TestoRisultato(stato_.risultati[static_cast<size_t>(row)]);
}

void contSistemiSalvati::cnvVerifica_Paint(QPainter& g) {
  const int w = cnvVerifica->width(), h = cnvVerifica->height();
  ctlpaint::FrameRect(g, 0, 0, w, h, 1, 1, Rgb(0xFDC300));
  ctlpaint::Line(g, 0, 40, w - 1, 40, Rgb(0xFDC300));
  const QFont font = ctlpaint::MakeFont(QStringLiteral("System"), 20, false, false);
  // Every line from the draw that is scored.
  const Estrazione& e = stato_.estrazione;
  QStringList estratti;
  for (qint64 n : e.numeri) estratti << TestoNumero(n);
  const QString lines[] = {TitoloEstrazione(),
                           QStringLiteral("Numeri vincenti: ") + QString::number(stato_.iNumeriVincenti),
                           QStringLiteral("Numeri estratti: ") + estratti.join(QStringLiteral(" - ")),
                           QStringLiteral("Numeri Jolly: ") + TestoNumero(e.jolly),
                           QStringLiteral("Numeri Super Star: ") + TestoNumero(e.superstar)};
  const int baselines[] = {28, 70, 105, 140, 175};
  for (int i = 0; i < 5; ++i) ctlpaint::Text(g, font, Rgb(0xFFFEFE), 10, baselines[i], lines[i]);
}

// ---- Draw picker -------------------------------------------------------------------------

void contSistemiSalvati::cboAnno_Open() {
  const int year = QDate::currentDate().year();
  {
    const QSignalBlocker quiet(cboAnno);
    cboAnno->clear();
    for (int n = year; n >= 1997; --n) cboAnno->addItem(QString::number(n));
    cboAnno->setCurrentIndex(0);
  }
  // Not the player's choice: an archive that cannot be read now is read
  // again when the page is shown.
  SceltaAnno(false);
}

contSistemiSalvati::Lettura contSistemiSalvati::RiempiConcorsi() {
  const qint64 year = verifica::LeggiNumero(cboAnno->currentText());
  std::optional<RecordSet> rs = ConcorsiDellAnno(year);
  // An archive that cannot be read leaves the list as it was.
  if (!rs && mDB::Resolve().Error) return Lettura::Fallita;
  const QSignalBlocker quiet(cboConcorso);
  cboConcorso->clear();
  annoConcorsi_ = year;
  concorsiDaRileggere_ = false;
  if (!rs || rs->RecordCount() == 0) return Lettura::Nessuna;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext())
    cboConcorso->addItem(mDB::StringValueUTF8(rs->Field(QStringLiteral("ES01_CONCORSO"))));
  cboConcorso->setCurrentIndex(-1);
  return Lettura::Fatta;
}

void contSistemiSalvati::cboAnno_Change() { SceltaAnno(true); }

void contSistemiSalvati::SceltaAnno(bool segnala) {
  if (!mDB::DB || !mDB::DB->IsConnected()) return;
  const qint64 year = verifica::LeggiNumero(cboAnno->currentText());
  Log::Write(QStringLiteral("contSistemiSalvati.cboAnno.Change - %1").arg(year));
  switch (RiempiConcorsi()) {
    case Lettura::Fallita:
      TornaAllaSceltaMostrata();
      concorsiDaRileggere_ = true;
      if (segnala) EstrazioniNonLette(QStringLiteral("Le estrazioni del %1 non sono state lette").arg(year));
      return;
    case Lettura::Nessuna:
      // No draw of that year: nothing of another draw stays on the page.
      NessunaEstrazioneScelta();
      return;
    case Lettura::Fatta: cboConcorso->setCurrentIndex(0); return;
  }
}

void contSistemiSalvati::TornaAllaSceltaMostrata() {
  const QSignalBlocker quietYear(cboAnno);
  const QSignalBlocker quietDraw(cboConcorso);
  // With no list read yet, the year stays: its draws are read when the page is shown.
  if (annoConcorsi_ > 0) ScegliVoce(cboAnno, annoConcorsi_);
  const Estrazione& shown = stato_.scelta;
  const int i = shown.concorso > 0 && shown.anno == annoConcorsi_
                    ? cboConcorso->findText(QString::number(shown.concorso))
                    : -1;
  cboConcorso->setCurrentIndex(i);
}

void contSistemiSalvati::EstrazioniNonLette(const QString& cosa) {
  const DbSQLite& db = mDB::Resolve();
  const bool occupato = mDB::Occupato();
  Log::Write(QStringLiteral("contSistemiSalvati - ") + cosa + QStringLiteral(" - ") + Sql::ErrorLine(db));
  mFunz::ShowDialog(QStringLiteral("Sistemi salvati"), QStringLiteral("Estrazione non letta"),
                    motivo::ConDettaglio(cosa + QStringLiteral(" perché ") +
                                             (occupato ? mDB::MotivoOccupato()
                                                       : motivo::Database(db.ErrorCode, db.ErrorMessage)) +
                                             QStringLiteral(". L'estrazione mostrata non è cambiata."),
                                         occupato ? QString() : Sql::ErrorLine(db)),
                    false);
}

void contSistemiSalvati::ScegliVoce(QComboBox* cbo, qint64 valore) {
  const QString testo = QString::number(valore);
  const QSignalBlocker quiet(cbo);
  int i = cbo->findText(testo);
  if (i < 0) {
    // The items are in descending order: the new one goes before the first smaller one.
    i = 0;
    while (i < cbo->count() && verifica::LeggiNumero(cbo->itemText(i)) > valore) ++i;
    cbo->insertItem(i, testo);
  }
  cbo->setCurrentIndex(i);
}

void contSistemiSalvati::ScegliEstrazione(const Estrazione& estrazione) {
  const bool altroAnno = verifica::LeggiNumero(cboAnno->currentText()) != estrazione.anno;
  ScegliVoce(cboAnno, estrazione.anno);
  // The draw list holds the year's draws as the archive has them now; a draw
  // it still lacks (one stored since) is added all the same.
  if (altroAnno || cboConcorso->findText(QString::number(estrazione.concorso)) < 0) {
    if (RiempiConcorsi() == Lettura::Fallita) {
      // The draw itself is known: the list holds it (alone, when it is of
      // another year than the list) until the archive can be read again.
      if (annoConcorsi_ != estrazione.anno) {
        const QSignalBlocker quiet(cboConcorso);
        cboConcorso->clear();
        annoConcorsi_ = estrazione.anno;
      }
      concorsiDaRileggere_ = true;
    }
  }
  ScegliVoce(cboConcorso, estrazione.concorso);
  ScriviEstrazione(estrazione);
}

void contSistemiSalvati::ArchivioCambiato() {
  if (!mDB::DB || !mDB::DB->IsConnected() || cboAnno->currentIndex() < 0) return;
  const QString scelto = cboConcorso->currentText();
  switch (RiempiConcorsi()) {
    case Lettura::Fallita:
      // What the page shows stays; the list is read again when it is shown.
      concorsiDaRileggere_ = true;
      Log::Write(QStringLiteral("contSistemiSalvati.ArchivioCambiato - estrazioni non rilette - ") +
                 Sql::ErrorLine(mDB::Resolve()));
      return;
    case Lettura::Nessuna:
      NessunaEstrazioneScelta();
      return;
    case Lettura::Fatta: break;
  }
  const int i = scelto.isEmpty() ? -1 : cboConcorso->findText(scelto);
  if (i >= 0) {
    const QSignalBlocker quiet(cboConcorso);
    cboConcorso->setCurrentIndex(i);
    return;
  }
  // The chosen draw is gone (or none was chosen): the newest of the year.
  cboConcorso->setCurrentIndex(0);
}

bool contSistemiSalvati::CompilaCampiDaEstrazione() {
  const qint64 year = verifica::LeggiNumero(cboAnno->currentText());
  const qint64 draw = verifica::LeggiNumero(cboConcorso->currentText());
  std::optional<RecordSet> rs = mDB::GetRs_ESXX(year, draw);
  if (!rs && mDB::Resolve().Error) {
    // Not read, which says nothing of whether it is stored: the page keeps
    // the draw it showed, and the pop-ups name it again.
    TornaAllaSceltaMostrata();
    EstrazioniNonLette(QStringLiteral("L'estrazione %1/%2 non è stata letta").arg(draw).arg(year));
    return false;
  }
  if (!rs || rs->RecordCount() == 0) {
    stato_.scelta = {};
    SvuotaEstrazione();
    return true;
  }
  Estrazione e;
  e.anno = year;
  e.concorso = draw;
  for (int k = 0; k < 6; ++k)
    e.numeri[static_cast<size_t>(k)] = rs->Field(QStringLiteral("ES01_NUM%1").arg(k + 1)).IntegerValue();
  e.jolly = rs->Field(QStringLiteral("ES01_NUMJ")).IntegerValue();
  e.superstar = rs->Field(QStringLiteral("ES01_NUMSS")).IntegerValue();
  stato_.scelta = e;
  const std::pair<QLineEdit*, qint64> fields[] = {
      {txtNum1, e.numeri[0]}, {txtNum2, e.numeri[1]}, {txtNum3, e.numeri[2]}, {txtNum4, e.numeri[3]},
      {txtNum5, e.numeri[4]}, {txtNum6, e.numeri[5]}, {txtNumJ, e.jolly},      {txtNumSS, e.superstar}};
  for (const auto& [field, n] : fields) field->setText(QString::number(n));
  return true;
}

void contSistemiSalvati::ScriviEstrazione(const Estrazione& e) {
  stato_.scelta = e;
  const std::pair<QLineEdit*, qint64> fields[] = {
      {txtNum1, e.numeri[0]}, {txtNum2, e.numeri[1]}, {txtNum3, e.numeri[2]}, {txtNum4, e.numeri[3]},
      {txtNum5, e.numeri[4]}, {txtNum6, e.numeri[5]}, {txtNumJ, e.jolly},      {txtNumSS, e.superstar}};
  for (const auto& [field, n] : fields) field->setText(QString::number(n));
  // The selected system is scored against the draw at once.
  if (grdSistemi->ListIndex() >= 0) AggiornaVisualizzazione(false);
}

void contSistemiSalvati::NessunaEstrazioneScelta() {
  stato_.scelta = {};
  SvuotaEstrazione();
  SvuotaRisultati();
}

void contSistemiSalvati::SvuotaEstrazione() {
  for (QLineEdit* f : {txtNum1, txtNum2, txtNum3, txtNum4, txtNum5, txtNum6, txtNumJ, txtNumSS}) f->clear();
}

void contSistemiSalvati::LeggiCampi() {
  Estrazione e;
  const auto campi = CampiNumeri();
  for (size_t i = 0; i < campi.size(); ++i) e.numeri[i] = verifica::LeggiNumero(campi[i]->text());
  e.jolly = verifica::LeggiNumero(txtNumJ->text());
  e.superstar = verifica::LeggiNumero(txtNumSS->text());
  // The fields hold the chosen archived draw only while they hold all of its numbers.
  Estrazione scelta = stato_.scelta;
  if (scelta.concorso > 0) {
    e.anno = scelta.anno;
    e.concorso = scelta.concorso;
    if (!(e == scelta)) e.anno = e.concorso = 0;
  }
  stato_.estrazione = e;
}

QString contSistemiSalvati::TitoloEstrazione() const {
  const Estrazione& e = stato_.estrazione;
  if (e.concorso > 0)
    return QStringLiteral("Concorso numero %1 anno %2").arg(e.concorso).arg(e.anno);
  const bool vuota = std::all_of(e.numeri.begin(), e.numeri.end(), [](qint64 n) { return n == 0; }) &&
                     e.jolly == 0 && e.superstar == 0;
  return vuota ? QStringLiteral("Nessuna estrazione scelta") : QStringLiteral("Numeri inseriti a mano");
}

void contSistemiSalvati::CampoNumero_Cambiato(QLineEdit*) {
  // Whatever shows the draw follows the fields at once, and the columns are
  // scored again once the writing is over (a draw written by code, or a
  // number typed), so the marks and the results never belong to two draws.
  // A draw that cannot be read yet leaves no result; "Verifica sistema" says why.
  LeggiCampi();
  // A scoring on its worker is of the draw before.
  verifica_.reset();
  RidisegnaEstrazione();
  if (verificaInAttesa_) return;
  verificaInAttesa_ = true;
  QTimer::singleShot(0, this, [this] {
    if (verificaInAttesa_ && grdSistemi->ListIndex() >= 0) Verifica(false);
    verificaInAttesa_ = false;
  });
}

// ---- Verification -------------------------------------------------------------------------

void contSistemiSalvati::cmdVerificaSistema_Action() { VerificaSistema(); }

void contSistemiSalvati::VerificaSistema() { Verifica(true); }

void contSistemiSalvati::Verifica(bool segnala) {
  verificaInAttesa_ = false;
  // Another system's columns are being read, the system before still shown:
  // the reading's end scores them, or the scoring of the system shown is
  // done when the page goes back to it.
  if (letturaNascosta_ && idLettura_ != idCaricato_) {
    verificaRimandata_ = true;
    if (segnala) ColonneDisponibili(QStringLiteral("Verifica sistema"));
    return;
  }
  verificaRimandata_ = false;
  std::array<QString, 6> testi;
  const auto campi = CampiNumeri();
  for (size_t i = 0; i < campi.size(); ++i) testi[i] = campi[i]->text();
  const verifica::LetturaEstrazione lettura = verifica::LeggiEstrazione(testi, txtNumJ->text());
  if (!lettura.Draw) {
    SvuotaRisultati();
    if (segnala)
      mFunz::ShowDialog(QStringLiteral("Verifica sistema"), QStringLiteral("Numeri estratti non validi"),
                        lettura.Errore, false);
    return;
  }
  // The system's own numbers that were drawn, whatever its columns.
  const RowRecord tag = SistemaSelezionato();
  stato_.iNumeriVincenti = verifica::ContaNumeriVincenti(
      verifica::NumeriSistema(tag.Field(QStringLiteral("SS01_NUMERI")).StringValue()), *lettura.Draw);
  // Whatever is being scored on a worker is of another draw or system.
  verifica_.reset();
  // Columns still being read, or that cannot be read, are not scored.
  if (stato_.colonne != Colonne::Pronte) {
    stato_.risultati.clear();
    grdRis->DeleteAllRows();
    RidisegnaEstrazione();
    if (segnala) ColonneDisponibili(QStringLiteral("Verifica sistema"));
    return;
  }
  const std::shared_ptr<const ColonneCompatte> blocco = stato_.Ridotte.Blocco();
  if (blocco && blocco->Count() > kColonneSubito) {
    // Millions of columns are scored on a worker: meanwhile no score nor
    // total of the draw before is shown.
    stato_.risultati.clear();
    grdColonne->ColumnChanged(7);
    grdRis->DeleteAllRows();
    RidisegnaEstrazione();
    verifica_ = Compito::Avvia<verifica::EsitoVerifica>(
        this,
        [blocco, draw = *lettura.Draw](Compito::Controllo& c) {
          return verifica::VerificaColonne(*blocco, draw, c.Bandiera());
        },
        [this](verifica::EsitoVerifica esito) {
          verifica_.reset();
          MostraVerifica(std::move(esito));
        });
    return;
  }
  MostraVerifica(blocco ? verifica::VerificaColonne(*blocco, *lettura.Draw) : verifica::EsitoVerifica());
}

void contSistemiSalvati::MostraVerifica(verifica::EsitoVerifica esito) {
  stato_.risultati = std::move(esito.risultati);
  grdColonne->ColumnChanged(7);
  RidisegnaEstrazione();

  grdRis->DeleteAllRows();
  // The counts with the thousands separators, as "Tot.Colonne" shows them.
  const QLocale it(QLocale::Italian, QLocale::Italy);
  std::vector<QStringList> rows;
  for (int r = 0; r < verifica::kRigheTotali; ++r)
    rows.push_back({verifica::EtichetteTotali()[r], it.toString(esito.totali[static_cast<size_t>(r)])});
  grdRis->AddRows(rows);
  cnvVerifica->update();
}

void contSistemiSalvati::SvuotaRisultati() {
  verifica_.reset();
  stato_.risultati.clear();
  grdRis->DeleteAllRows();
  stato_.iNumeriVincenti = 0;
  grdColonne->ColumnChanged(7);
  RidisegnaEstrazione();
}

void contSistemiSalvati::RidisegnaEstrazione() {
  // Every cell of the six number columns marks the drawn numbers, not only
  // the results: the whole visible grid is painted again.
  grdColonne->viewport()->update();
  lstNumeri->viewport()->update();
  cnvVerifica->update();
}

// ---- Delete, rename, export --------------------------------------------------------------

void contSistemiSalvati::cmdEliminaSistema_Action() {
  if (!StampaAttiva(QStringLiteral("Elimina Sistema"))) EliminaSistema();
}
void contSistemiSalvati::cmdRinominaSistema_Action() {
  if (!StampaAttiva(QStringLiteral("Rinomina sistema"))) RinominaSistema();
}
void contSistemiSalvati::cmdEsportaCSV_Action() { EsportaInCSV(); }

void contSistemiSalvati::EliminaSistema() {
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  if (EliminazioneRifiutata()) return;
  const QString spiegazione = QStringLiteral("Stai per eliminare questo sistema.\n\nSe prosegui non potrai più "
                                             "recuperarlo.\n\nSicuro di voler cancellare?");
  // Asked in the queue of questions, without a nested event loop (also from
  // the queue of commands that waited for the file): the answer deletes the
  // system it was asked about, once.
  const qint64 id = tag.Field(QStringLiteral("SS01_ID")).IntegerValue();
  mFunz::ShowQuestionYesNo(QStringLiteral("Elimina Sistema"), QStringLiteral("Eliminazione sistema"), spiegazione,
                           this, [this, id](bool si) {
                             if (si) EliminaSistemaConfermato(id);
                           });
}

bool contSistemiSalvati::EliminazioneRifiutata() {
  const QString titolo = QStringLiteral("Elimina Sistema");
  if (eliminazione_) {
    mFunz::ShowDialog(titolo, QStringLiteral("Eliminazione in corso"),
                      QStringLiteral("Un altro sistema è in eliminazione: attendi che finisca, poi riprova."), false);
    return true;
  }
  // A file that is only read (damaged, or not to be written) or not open:
  // nothing to ask.
  if (const QString perche = userDB::MotivoNonScrivibile(); !perche.isEmpty()) {
    mFunz::ShowDialog(titolo, QStringLiteral("Eliminazione non riuscita"),
                      QStringLiteral("Il sistema non è stato eliminato perché ") + perche + QStringLiteral("."),
                      false);
    return true;
  }
  // Nor while another program holds the file, even for reading: a delete
  // begun beside it would wait at its end, keeping a third program from the
  // file. It changes what the page shows, so it does not wait: refused
  // before the question, in a message that stays.
  if (userDB::TenutoDaUnAltro()) {
    mFunz::ShowDialog(titolo, QStringLiteral("Eliminazione non riuscita"),
                      QStringLiteral("Il sistema non è stato eliminato perché ") + userDB::MotivoOccupato() +
                          QStringLiteral("."),
                      false);
    return true;
  }
  return false;
}

void contSistemiSalvati::EliminaSistemaConfermato(qint64 id) {
  const QString titolo = QStringLiteral("Elimina Sistema");
  // What may have changed while the question was open (another program took
  // the file, another delete began) is said again, and nothing is deleted.
  if (EliminazioneRifiutata()) return;
  const DbSQLite& db = userDB::Resolve();
  if (!db.IsConnected()) {
    mFunz::ShowDialog(titolo, QStringLiteral("Eliminazione non riuscita"),
                      QStringLiteral("Il sistema non è stato eliminato perché ") + userDB::MotivoNonAperto() +
                          QStringLiteral("."),
                      false);
    return;
  }
  // The columns and the row go in one transaction on a connection of the
  // worker's own: millions of rows take seconds, and another program's lock
  // is waited for there, not on the window.
  idInEliminazione_ = id;
  AbilitaComandi(true);
  grdSistemi->viewport()->update();
  eliminazione_ = Compito::Avvia<userDB::EsitoScrittura>(
      this,
      [file = db.DatabaseFile, id](Compito::Controllo& c) {
        const std::unique_ptr<DbSQLite> conn = userDB::ConnessioneDelLavoro(file, userDB::kAttesaLavoroMs, c.Bandiera());
        if (!conn->IsConnected()) {
          userDB::EsitoScrittura e;
          e.id = id;
          Log::Write(QStringLiteral("contSistemiSalvati.EliminaSistema - ") + Sql::ErrorLine(*conn));
          e.messaggio = QStringLiteral("Sistema non eliminato: ") + userDB::MotivoConDettaglio(*conn);
          return e;
        }
        return userDB::EliminaSistema(id, conn.get());
      },
      [this](userDB::EsitoScrittura e) { FineEliminazione(e); });
}

void contSistemiSalvati::FineEliminazione(const userDB::EsitoScrittura& esito) {
  eliminazione_.reset();
  const qint64 id = idInEliminazione_;
  idInEliminazione_ = -1;
  grdSistemi->viewport()->update();
  AbilitaComandi(grdSistemi->ListIndex() >= 0);
  if (!esito.ok) {
    // Refused: nothing was deleted, and the list stays as it was.
    mFunz::DiDaSolo(QStringLiteral("Elimina Sistema"), QStringLiteral("Eliminazione non riuscita"),
                    esito.messaggio);
    return;
  }
  if (esito.testate > 0) {
    mFunz::DiDaSolo(QStringLiteral("Sistema Eliminato"), QStringLiteral("Eliminazione terminata"),
                    QStringLiteral("Il sistema è stato eliminato."));
  } else {
    mFunz::DiDaSolo(QStringLiteral("Elimina Sistema"), QStringLiteral("Eliminazione terminata"), esito.messaggio);
  }
  // The list shows what the database holds; another system chosen meanwhile
  // stays chosen.
  const qint64 scelto = IdDellaRiga(grdSistemi->ListIndex());
  RefreshData(scelto >= 0 && scelto != id ? scelto : 0);
}

void contSistemiSalvati::RinominaSistema() {
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  const QString titolo = QStringLiteral("Rinomina sistema");
  if (const QString perche = userDB::MotivoNonScrivibile(); !perche.isEmpty()) {
    mFunz::ShowDialog(titolo, QStringLiteral("Nome non salvato"),
                      QStringLiteral("Il sistema non è stato rinominato perché ") + perche + QStringLiteral("."),
                      false);
    return;
  }
  const QString nome = tag.Field(QStringLiteral("SS01_NOME")).StringValue().trimmed();
  const qint64 id = tag.Field(QStringLiteral("SS01_ID")).IntegerValue();
  // While another program holds the file (even for reading), the rename
  // waits for it to let go, as the page says: the name is asked then.
  userDB::ConDatabaseAperto(
      this, [this, id, nome] { ChiediNuovoNome(id, nome); },
      QStringLiteral("il nuovo nome del sistema \"%1\"").arg(nome), QStringLiteral("il nuovo nome del sistema"));
}

void contSistemiSalvati::ChiediNuovoNome(qint64 id, const QString& nome) {
  // Asked without a nested event loop when the rename waited and comes from
  // its queue: the name is written once the prompt is closed. Meanwhile the
  // command counts as a write under way, so that the program's own readings
  // and a close that waits for the writes come after it.
  QWidget* owner = ParentWindow ? static_cast<QWidget*>(ParentWindow) : window();
  auto* dlg = new wNomeSistema(owner);
  dlg->txtNome->setText(nome);
  dlg->bDaSalvare = false;
  // Until it is answered, a program ended from outside names it among the
  // writes not made.
  dlg->Chiedi(owner, [pagina = QPointer<contSistemiSalvati>(this), dlg, id, nome,
                      lavoro = userDB::LavoroDiScrittura(),
                      risposta = userDB::RispostaAttesa(QStringLiteral("il nuovo nome del sistema \"%1\"").arg(nome),
                                                        [d = QPointer<wNomeSistema>(dlg)] {
                                                          return d ? d->txtNome->text() : QString();
                                                        })] {
    if (!dlg->bDaSalvare) {
      // A close that waited for it says it was given up.
      userDB::SegnaRinuncia(QStringLiteral("il nuovo nome del sistema \"%1\"").arg(nome));
      return;
    }
    // The page went with its window meanwhile: nothing is stored for it.
    if (pagina) pagina->ScriviNuovoNome(id, nome, dlg->NomeSistema);
  });
}

void contSistemiSalvati::ScriviNuovoNome(qint64 id, const QString& prima, const QString& nuovo) {
  const QString titolo = QStringLiteral("Rinomina sistema");
  // A database busy elsewhere is waited for only briefly, then told.
  const bool salvato = [id, &nuovo] {
    userDB::AttesaBreve attesa;
    return userDB::Update_SS01(id, nuovo);
  }();
  if (!salvato) {
    // Another program took the file while the name was asked: written once
    // it lets go, as the page says meanwhile.
    if (userDB::NonIniziataPerPresa()) {
      userDB::AttendiRilascio(this, [this, id, prima, nuovo] { ScriviNuovoNome(id, prima, nuovo); },
                              QStringLiteral("il nome \"%1\" del sistema \"%2\"").arg(nuovo, prima));
      return;
    }
    // A refusal of its own, which stays until the player closes it.
    mFunz::ShowDialog(titolo, QStringLiteral("Nome non salvato"),
                      motivo::ConDettaglio(QStringLiteral("Il nuovo nome non è stato salvato perché ") +
                                               userDB::Motivo() +
                                               QStringLiteral(": il sistema mantiene il nome di prima.") +
                                               motivo::RimedioSpazio(userDB::Motivo()),
                                           userDB::Dettaglio()),
                      false);
    return;
  }
  // The list shows it, chosen: the rename is the player's last word on it,
  // also when it waited for the file and something else (a system saved
  // meanwhile, which chose itself) came before it.
  userDB::AttesaBreve attesa;
  RefreshData(id);
}

void contSistemiSalvati::EsportaInCSV() {
  const QString titolo = QStringLiteral("Esporta sistema in CSV");
  if (!ColonneDisponibili(titolo, [this] { EsportaInCSV(); })) return;
  if (stato_.Ridotte.empty()) return;
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  if (esportazione_) {
    mFunz::ShowDialog(titolo, QStringLiteral("Esportazione in corso"),
                      QStringLiteral("Un'esportazione in CSV è già in corso: attendi che finisca o fermala."), false);
    return;
  }
  const QString nome = verifica::NomeFileSuggerito(tag.Field(QStringLiteral("SS01_NOME")).StringValue());
  const QString path = ScegliFileCsv()(ParentWindow ? static_cast<QWidget*>(ParentWindow) : window(), titolo,
                                       QStringLiteral("Esporta in CSV"), nome);
  if (path.isEmpty()) return;
  const std::shared_ptr<const ColonneCompatte> blocco = stato_.Ridotte.Blocco();
  // The file is written whole into a temporary file of its folder and only
  // then put in its place: a stopped or failed export leaves nothing of it,
  // and a file that had the name keeps its bytes.
  percorsoEsportazione_ = path;
  cEraGiaEsportazione_ = QFileInfo::exists(path);
  if (blocco->Count() <= kColonneSubito) {
    const verifica::EsitoCsv esito = verifica::ScriviCsv(*blocco, path);
    if (!esito.ok) DiEsportazioneNonRiuscita(esito);
    return;
  }
  esportazione_ = Compito::Avvia<verifica::EsitoCsv>(
      this,
      [blocco, path](Compito::Controllo& c) {
        c.Totale(blocco->Count());
        return verifica::ScriviCsv(*blocco, path, c.Contatore(), c.Bandiera());
      },
      [this](verifica::EsitoCsv esito) { FineEsportazione(esito); });
  stato_.esportazione = true;
  MostraEsportazione(true);
  tmrLavori->start();
}

void contSistemiSalvati::MostraEsportazione(bool inCorso) {
  prgEsporta->setValue(0);
  cmdEsportaCSV->setVisible(!inCorso);
  prgEsporta->setVisible(inCorso);
  cmdFermaEsporta->setVisible(inCorso);
  PosizionaAvvisi();
}

void contSistemiSalvati::cmdFermaEsporta_Action() { FermaEsportazione(); }

void contSistemiSalvati::FermaEsportazione() {
  // The worker stops within a moment, and its end says so.
  if (esportazione_) esportazione_->Ferma();
}

void contSistemiSalvati::FineEsportazione(const verifica::EsitoCsv& esito) {
  const QString path = percorsoEsportazione_;
  esportazione_.reset();
  stato_.esportazione = false;
  MostraEsportazione(false);
  const QString titolo = QStringLiteral("Esporta sistema in CSV");
  if (esito.ok) return;
  if (esito.fermata) {
    Log::Write(QStringLiteral("contSistemiSalvati.EsportaInCSV - fermata - ") + path);
    mFunz::DiDaSolo(titolo, QStringLiteral("Esportazione fermata"),
                    QStringLiteral("L'esportazione è stata fermata: il file ") + path +
                        (cEraGiaEsportazione_
                             ? QStringLiteral(" non è stato scritto (il file che c'era già con quel nome è rimasto "
                                              "com'era).")
                             : QStringLiteral(" non è stato scritto.")));
    return;
  }
  DiEsportazioneNonRiuscita(esito);
}

void contSistemiSalvati::DiEsportazioneNonRiuscita(const verifica::EsitoCsv& esito) {
  const QString path = percorsoEsportazione_;
  // A write the disk refused (all or part of it) is most likely a full disk.
  const bool spazio = esito.errore == QFileDevice::ResourceError || esito.errore == QFileDevice::WriteError;
  const QString reason = spazio ? QStringLiteral("forse il disco è pieno") : motivo::File(esito.errore, path);
  Log::Write(QStringLiteral("contSistemiSalvati.EsportaInCSV - ") + path + QStringLiteral(" - ") + esito.testoErrore);
  mFunz::DiDaSolo(QStringLiteral("Esporta sistema in CSV"), QStringLiteral("Esportazione non riuscita"),
                  motivo::ConDettaglio(QStringLiteral("Il file ") + path + QStringLiteral(" non è stato scritto: ") +
                                           reason + QStringLiteral(".") +
                                           (cEraGiaEsportazione_
                                                ? QStringLiteral(" Il file che c'era già con quel nome è rimasto "
                                                                 "com'era.")
                                                : QString()),
                                       esito.testoErrore));
}

// ---- Print, restore and online play ----------------------------------------------------

void contSistemiSalvati::cmdStampaSistema_Action() {
  if (StampaAttiva(QStringLiteral("Stampa schedine"))) return;
  if (!ColonneDisponibili(QStringLiteral("Stampa schedine"), [this] { cmdStampaSistema_Action(); })) return;
  // The print shares the block of columns: it goes on with them whatever is
  // selected meanwhile.
  mStampa::VirtualRidotte() = stato_.Ridotte;
  mStampa::VirtualNomeSistema() = SistemaSelezionato().Field(QStringLiteral("SS01_NOME")).StringValue();
  mStampa::wVirtualPrint() = ParentWindow;
  // The page follows the job once it goes on (a large one is asked about
  // first).
  mStampa::StampaSchedine(1, true, [pagina = QPointer<contSistemiSalvati>(this)] {
    if (pagina) pagina->SeguiStampa();
  });
}

void contSistemiSalvati::cmdStampaProspetto_Action() {
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  if (StampaAttiva(QStringLiteral("Stampa prospetto"))) return;
  // The summary reads the columns from the user database itself: not those
  // that cannot be read.
  if (stato_.colonne == Colonne::Illeggibili &&
      !ColonneDisponibili(QStringLiteral("Stampa prospetto"), [this] { cmdStampaProspetto_Action(); }))
    return;
  QVariantMap record;
  for (const QString& column : tag.Columns()) record.insert(column, tag.Field(column).Value());
  mStampa::wVirtualPrint() = ParentWindow;
  const QColor colour = ParentWindow ? ParentWindow->Stato().cColorBackground : Rgb(0x4E9F43);
  // The page follows the job once it goes on (the dialogs come after a check
  // on a worker).
  mStampa::StampaProspettoSuA4(record, colour, [pagina = QPointer<contSistemiSalvati>(this)] {
    if (pagina) pagina->SeguiStampa();
  });
}

bool contSistemiSalvati::StampaAttiva(const QString& titolo) {
  if (!mStampa::InCorso()) return false;
  mFunz::ShowDialog(titolo, QStringLiteral("Stampa in corso"),
                    QStringLiteral("Una stampa è in corso: attendi che finisca o fermala con \"Ferma\"."), false);
  return true;
}

void contSistemiSalvati::SeguiStampa() {
  mStampa::StampaInCorso* s = mStampa::InCorso();
  if (!s || stato_.stampa) return;
  auto cambia = [this](bool inCorso) {
    stato_.stampa = inCorso;
    cmdStampaProspetto->setVisible(!inCorso);
    cmdStampaSistema->setVisible(!inCorso);
    prgStampa->setVisible(inCorso);
    cmdFermaStampa->setVisible(inCorso);
    AbilitaComandi(grdSistemi->ListIndex() >= 0);
    PosizionaAvvisi();
    MostraStampa();
  };
  connect(s, &mStampa::StampaInCorso::Avanzata, this, &contSistemiSalvati::MostraStampa);
  connect(s, &mStampa::StampaInCorso::Finita, this, [cambia] { cambia(false); });
  cambia(true);
}

void contSistemiSalvati::MostraStampa() {
  const mStampa::StampaInCorso* s = stato_.stampa ? mStampa::InCorso() : nullptr;
  if (!s) return;
  const qint64 totale = s->Totale();
  prgStampa->setValue(totale > 0 ? static_cast<int>(std::min(s->Fatte(), totale) * 1000 / totale) : 0);
  prgStampa->setFormat(s->Testo());
}

void contSistemiSalvati::cmdFermaStampa_Action() {
  if (mStampa::StampaInCorso* s = mStampa::InCorso()) s->Ferma();
}

void contSistemiSalvati::cmdCaricaSistema_Action() { CaricaSistemaInCreaSistemi(); }

void contSistemiSalvati::cmdGiocaOnline_Action() {
  // The window gets the columns as one compact block it shares, not a copy of
  // every column; its module is loaded at the first opening.
  if (!ColonneDisponibili(QStringLiteral("Gioca OnLine"), [this] { cmdGiocaOnline_Action(); })) return;
  giocaonline::Consegna c;
  c.Ridotte = stato_.Ridotte.Blocco() ? stato_.Ridotte.Blocco() : std::make_shared<const ColonneCompatte>();
  c.ParentWindow = ParentWindow;
  c.ColorCellDivider = ColorCellDivider;
  c.ColorRowBack = ColorRowBack;
  c.ColorRowBackAlt = ColorRowBackAlt;
  giocaonline::Apri(c);
}
