#include "contSistemiSalvati.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>

#include "ControlPaint.h"
#include "DbSQLite.h"
#include "CustButton.h"
#include "Log.h"
#include "Motivi.h"
#include "Sql.h"
#include "VerificaColonne.h"
#include "builder/wNomeSistema.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "mPaint.h"
#include "ModuloGiocaOnline.h"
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

// The cell a text painter draws into (the grid clips the painter to it).
QRect CellOf(const QPainter& g) { return g.clipBoundingRect().toAlignedRect(); }

struct Badge {
  quint32 fill, outline;
};

// Pills of the results 2 to 6 and "5+1" (row of the totals table 2 to 7), and
// the grey one of "1" in the totals table.
std::optional<Badge> BadgeOf(const QString& label) {
  if (label == u"1") return Badge{0xE9E9E9, 0xCCCCCC};
  if (label == u"2") return Badge{0x0F7FFE, 0x0E6EED};
  if (label == u"3") return Badge{0x4E9F43, 0x3D8E42};
  if (label == u"4") return Badge{0xFDC300, 0xECB200};
  if (label == u"5" || label == u"5+1") return Badge{0xFC8008, 0xEB7007};
  if (label == u"6") return Badge{0xE63338, 0xD52227};
  return std::nullopt;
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
  grdColonne = grid("grdColonne", 8, system14, 25, 925, 25, 330, 609, A::T | A::R | A::B);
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

  // Keyboard focus runs through the eight fields, left to right, then down.
  QWidget* order[] = {txtNum1, txtNum2, txtNum3, txtNum4, txtNum5, txtNum6, txtNumJ, txtNumSS};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Grids: painting, headings, no sorting (ListGrid never sorts).
  grdSistemi->CellBackgroundPaint = [this](QPainter& g, const QRect& cell, qint64 r, qint64 c) {
    return grdSistemi_CellBackgroundPaint(g, cell, r, c);
  };
  grdSistemi->CellTextPaint = [this](QPainter& g, qint64 r, qint64 c) { return grdSistemi_CellTextPaint(g, r, c); };
  grdColonne->CellBackgroundPaint = [this](QPainter& g, const QRect& cell, qint64 r, qint64 c) {
    return grdColonne_CellBackgroundPaint(g, cell, r, c);
  };
  grdColonne->CellTextPaint = [this](QPainter& g, qint64 r, qint64 c) {
    return grdColonne_CellTextPaint(g, CellOf(g), r, c);
  };
  grdRis->CellBackgroundPaint = [this](QPainter& g, const QRect& cell, qint64 r, qint64 c) {
    return grdRis_CellBackgroundPaint(g, cell, r, c);
  };
  grdRis->CellTextPaint = [this](QPainter& g, qint64 r, qint64 c) { return grdRis_CellTextPaint(g, CellOf(g), r, c); };
  lstNumeri->CellBackgroundPaint = [this](QPainter& g, const QRect& cell, qint64 r, qint64 c) {
    return lstNumeri_CellBackgroundPaint(g, cell, r, c);
  };
  lstNumeri->CellTextPaint = [this](QPainter& g, qint64 r, qint64 c) {
    return lstNumeri_CellTextPaint(g, CellOf(g), r, c);
  };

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
  for (CustButton* b : {cmdCaricaSistema, cmdEliminaSistema, cmdRinominaSistema, cmdVerificaSistema, cmdEsportaCSV,
                        cmdGiocaOnline, cmdStampaProspetto, cmdStampaSistema})
    b->setEnabled(enabled);
}

void contSistemiSalvati::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply(event->size());
  PosizionaSeparatore();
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

// ---- List of saved systems ----------------------------------------------------------

void contSistemiSalvati::RefreshData(qint64 id) {
  std::optional<RecordSet> result = userDB::GetRs_SS01(3000);
  // A list that cannot be read (the user database kept busy by another
  // program, say) is left as it is: nothing shown vanishes while it is stored.
  if (!result && userDB::UltimaLetturaFallita() && grdSistemi->ListCount() > 0) return;
  grdSistemi->DeleteAllRows();
  grdSistemi->SetColumnWidths(QStringLiteral("0,80,*,100,100,100,100"));
  const char* const headings[] = {"ID", "Data", "Nome", "Tot.Numeri", "Garanzia del", "con X numeri", "Tot.Colonne"};
  for (int c = 0; c < 7; ++c) grdSistemi->SetHeading(c, QString::fromLatin1(headings[c]));
  for (int c = 0; c < grdSistemi->ColumnCount(); ++c) grdSistemi->SetColumnAlignment(c, Qt::AlignHCenter);
  grdSistemi->SetColumnAlignment(0, Qt::AlignRight);
  grdSistemi->SetColumnAlignment(2, Qt::AlignLeft);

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

bool contSistemiSalvati::grdSistemi_CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  if (row == grdSistemi->ListIndex())
    mPaint::DrawBackCell(g, cell, row, column, ColorRowBackSel, ColorRowBackSel);
  else
    mPaint::DrawBackCell(g, cell, row, column, ColorRowBack, ColorRowBackAlt);
  return true;
}

bool contSistemiSalvati::grdSistemi_CellTextPaint(QPainter& g, qint64 row, qint64) {
  g.setPen(row == grdSistemi->ListIndex() ? ColorCellTextSel : ColorCellText);
  return false;
}

// ---- Selected system -------------------------------------------------------------------

void contSistemiSalvati::grdSistemi_Change() {
  if (grdSistemi->ListIndex() == -1) {
    grdColonne->DeleteAllRows();
    AbilitaComandi(false);
    return;
  }
  AbilitaComandi(true);
  AggiornaVisualizzazione(true);
}

void contSistemiSalvati::cboConcorso_Change() {
  if (cboConcorso->currentIndex() < 0) return;  // the list was emptied
  // The fields always take the chosen draw, also while no system is
  // selected: the header never names a draw other than the one scored.
  CompilaCampiDaEstrazione();
  if (grdSistemi->ListIndex() >= 0) AggiornaVisualizzazione(false);
}

void contSistemiSalvati::AggiornaVisualizzazione(bool ricaricaColonne) {
  const RowRecord tag = SistemaSelezionato();
  const qint64 id = tag.Field(QStringLiteral("SS01_ID")).IntegerValue();
  if (ricaricaColonne || id != idCaricato_ || grdColonne->ListCount() != static_cast<int>(stato_.Ridotte.size())) {
    CaricaColonneSistema(id);
  } else {
    stato_.risultati.assign(stato_.Ridotte.size(), verifica::Nessuno);
    grdColonne->Model()->ColumnChanged(7);
  }

  const QString numeri = tag.Field(QStringLiteral("SS01_NUMERI")).StringValue();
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

void contSistemiSalvati::SistemaAggiunto(qint64 idSistema, std::vector<ClsColonna> colonne) {
  idPronte_ = idSistema;
  pronte_ = std::move(colonne);
  RefreshData(idSistema);
}

void contSistemiSalvati::CaricaColonneSistema(qint64 idSistema) {
  if (idSistema == idPronte_) {
    stato_.Ridotte = std::move(pronte_);
  } else {
    stato_.Ridotte = userDB::CaricaColonne(idSistema);
  }
  idPronte_ = -1;
  pronte_ = {};
  idCaricato_ = idSistema;
  stato_.risultati.assign(stato_.Ridotte.size(), verifica::Nessuno);
  // The grid reads its rows from stato_.Ridotte: a system of millions of columns
  // takes no more memory than its columns.
  grdColonne->SetRowSource(static_cast<int>(stato_.Ridotte.size()), [this](int row, int column) -> QString {
    if (row < 0 || static_cast<size_t>(row) >= stato_.Ridotte.size()) return QString();
    const ClsColonna& c = stato_.Ridotte[static_cast<size_t>(row)];
    switch (column) {
      case 0: return QString::number(c.ID) + QStringLiteral("°");
      case 1: return NumberText(c.Num1);
      case 2: return NumberText(c.Num2);
      case 3: return NumberText(c.Num3);
      case 4: return NumberText(c.Num4);
      case 5: return NumberText(c.Num5);
      case 6: return NumberText(c.Num6);
      default:
        return static_cast<size_t>(row) < stato_.risultati.size() ? verifica::TestoRisultato(stato_.risultati[static_cast<size_t>(row)])
                                                            : QString();
    }
  });
}

QString contSistemiSalvati::RisultatoColonna(int row) const {
  if (row < 0 || row >= grdColonne->ListCount() || static_cast<size_t>(row) >= stato_.risultati.size()) return QString();
  return verifica::TestoRisultato(stato_.risultati[static_cast<size_t>(row)]);
}

bool contSistemiSalvati::lstNumeri_CellBackgroundPaint(QPainter& g, const QRect& cell, qint64, qint64) {
  g.fillRect(cell, Rgb(0xFFFFFF));
  return true;
}

bool contSistemiSalvati::lstNumeri_CellTextPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  if (row >= lstNumeri->ListCount()) return false;
  const QString t = lstNumeri->Cell(static_cast<int>(row), static_cast<int>(column));
  const bool marked = Estratto(stato_.estrazione, verifica::LeggiNumero(t));
  QFont font = lstNumeri->GridFont();
  if (marked) {
    ctlpaint::FillRoundRect(g, 0, 0, cell.width(), cell.height(), 5, 5, Rgb(0xFDC300));
    ctlpaint::FrameRoundRect(g, 0, 0, cell.width(), cell.height(), 5, 5, Rgb(0xECB200));
    font.setBold(true);
  }
  const double x = (cell.width() - ctlpaint::TextWidth(font, t)) / 2.0;
  ctlpaint::Text(g, font, Rgb(0x333333), x, 15, t);
  return true;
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

// ---- Column grid painting ------------------------------------------------------------------

bool contSistemiSalvati::grdColonne_CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  const bool selected = row == grdColonne->ListIndex();
  QColor even = ColorRowBack, odd = ColorRowBackAlt, sel = ColorRowBackSel;
  if (column == 0) {
    even = ColorSchedBack;
    odd = ColorSchedBackAlt;
    sel = ColorSchedBackSel;
  } else if (column == 7) {
    even = ColorRisBack;
    odd = ColorRisBackAlt;
    sel = ColorRisBackSel;
  }
  if (selected) even = odd = sel;
  mPaint::DrawBackCell(g, cell, row, column, even, odd);
  mPaint::DrawCellForColonneSistema(g, cell, row, column, ColorCellDivider);
  return true;
}

bool contSistemiSalvati::grdColonne_CellTextPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  if (row >= grdColonne->ListCount()) return false;
  const bool selected = row == grdColonne->ListIndex();
  const int w = cell.width(), h = cell.height();
  QFont font = grdColonne->GridFont();
  font.setPixelSize(column == 0 ? 12 : 14);
  g.setFont(font);
  if (column == 0) {
    g.setPen(selected ? ColorTextPosSel : ColorTextPos);
    return false;
  }
  if (column <= 6) {
    const qint64 n = grdColonne->CellNumber(static_cast<int>(row), static_cast<int>(column));
    if (Estratto(stato_.estrazione, n)) {
      ctlpaint::FillRoundRect(g, 2, 2, w - 8, h - 3, 4, 4, Rgb(0xE9E9E9));
      ctlpaint::FrameRoundRect(g, 2, 2, w - 8, h - 3, 4, 4, Rgb(0xCCCCCC));
      g.setPen(Rgb(0xE63338));
    } else {
      g.setPen(selected ? ColorCellTextSel : ColorCellText);
    }
    return false;
  }
  // "Ris.": the result of the column on this row.
  const QString res = grdColonne->Cell(static_cast<int>(row), 7).trimmed();
  g.setPen(selected ? ColorTextPosSel : ColorTextPos);
  if (res != u"1") {
    if (const std::optional<Badge> b = BadgeOf(res)) {
      ctlpaint::FillRoundRect(g, 0, 2, w - 4, h - 3, 6, 6, Rgb(b->fill));
      ctlpaint::FrameRoundRect(g, 0, 2, w - 4, h - 3, 6, 6, Rgb(b->outline));
      g.setPen(Rgb(0xE9E9E9));
      font.setBold(true);
      g.setFont(font);
    }
  }
  return false;
}

// ---- Draw picker -------------------------------------------------------------------------

void contSistemiSalvati::cboAnno_Open() {
  const int year = QDate::currentDate().year();
  {
    const QSignalBlocker quiet(cboAnno);
    cboAnno->clear();
    for (int n = year; n >= 1997; --n) cboAnno->addItem(QString::number(n));
    cboAnno->setCurrentIndex(-1);
  }
  cboAnno->setCurrentIndex(0);
}

bool contSistemiSalvati::RiempiConcorsi() {
  const qint64 year = verifica::LeggiNumero(cboAnno->currentText());
  std::optional<RecordSet> rs = ConcorsiDellAnno(year);
  const QSignalBlocker quiet(cboConcorso);
  cboConcorso->clear();
  if (!rs || rs->RecordCount() == 0) return false;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext())
    cboConcorso->addItem(mDB::StringValueUTF8(rs->Field(QStringLiteral("ES01_CONCORSO"))));
  cboConcorso->setCurrentIndex(-1);
  return true;
}

void contSistemiSalvati::cboAnno_Change() {
  if (!mDB::DB || !mDB::DB->IsConnected()) return;
  const qint64 year = verifica::LeggiNumero(cboAnno->currentText());
  Log::Write(QStringLiteral("contSistemiSalvati.cboAnno.Change - %1").arg(year));
  if (!RiempiConcorsi()) {
    // No draw of that year: nothing of another draw stays on the page.
    stato_.scelta = {};
    SvuotaEstrazione();
    SvuotaRisultati();
    return;
  }
  cboConcorso->setCurrentIndex(0);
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
  if (altroAnno || cboConcorso->findText(QString::number(estrazione.concorso)) < 0) RiempiConcorsi();
  ScegliVoce(cboConcorso, estrazione.concorso);
  ScriviEstrazione(estrazione);
}

void contSistemiSalvati::ArchivioCambiato() {
  if (!mDB::DB || !mDB::DB->IsConnected() || cboAnno->currentIndex() < 0) return;
  const QString scelto = cboConcorso->currentText();
  if (!RiempiConcorsi()) {
    stato_.scelta = {};
    SvuotaEstrazione();
    SvuotaRisultati();
    return;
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

void contSistemiSalvati::CompilaCampiDaEstrazione() {
  const qint64 year = verifica::LeggiNumero(cboAnno->currentText());
  const qint64 draw = verifica::LeggiNumero(cboConcorso->currentText());
  std::optional<RecordSet> rs = mDB::GetRs_ESXX(year, draw);
  if (!rs || rs->RecordCount() == 0) {
    stato_.scelta = {};
    SvuotaEstrazione();
    return;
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
  const verifica::EsitoVerifica esito = verifica::VerificaColonne(stato_.Ridotte, *lettura.Draw);
  stato_.risultati = esito.Risultati;
  grdColonne->Model()->ColumnChanged(7);
  RidisegnaEstrazione();

  grdRis->DeleteAllRows();
  std::vector<QStringList> rows;
  for (int r = 0; r < verifica::kRigheTotali; ++r)
    rows.push_back({verifica::EtichetteTotali()[r], QString::number(esito.Totali[static_cast<size_t>(r)])});
  grdRis->AddRows(rows);

  const RowRecord tag = SistemaSelezionato();
  stato_.iNumeriVincenti = verifica::ContaNumeriVincenti(
      verifica::NumeriSistema(tag.Field(QStringLiteral("SS01_NUMERI")).StringValue()), *lettura.Draw);
  cnvVerifica->update();
}

void contSistemiSalvati::SvuotaRisultati() {
  stato_.risultati.assign(stato_.Ridotte.size(), verifica::Nessuno);
  grdRis->DeleteAllRows();
  stato_.iNumeriVincenti = 0;
  grdColonne->Model()->ColumnChanged(7);
  RidisegnaEstrazione();
}

void contSistemiSalvati::RidisegnaEstrazione() {
  // Every cell of the six number columns marks the drawn numbers, not only
  // the results: the whole visible grid is painted again.
  grdColonne->viewport()->update();
  lstNumeri->viewport()->update();
  cnvVerifica->update();
}

bool contSistemiSalvati::grdRis_CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  if (row == grdRis->ListIndex())
    mPaint::DrawBackCell(g, cell, row, column, ColorRowBackSel, ColorRowBackSel);
  else
    mPaint::DrawBackCell(g, cell, row, column, ColorRowBack, ColorRowBackAlt);
  return true;
}

bool contSistemiSalvati::grdRis_CellTextPaint(QPainter& g, const QRect& cell, qint64 row, qint64 column) {
  if (row >= grdRis->ListCount()) return false;
  g.setPen(row == grdRis->ListIndex() ? ColorCellTextSel : ColorCellText);
  const QString label = grdRis->Cell(static_cast<int>(row), 0).trimmed();
  QFont font = grdRis->GridFont();
  if (column == 0) {
    if (const std::optional<Badge> b = BadgeOf(label)) {
      ctlpaint::FillRoundRect(g, 2, 1, cell.width() - 8, cell.height() - 2, 6, 6, Rgb(b->fill));
      ctlpaint::FrameRoundRect(g, 2, 1, cell.width() - 8, cell.height() - 2, 6, 6, Rgb(b->outline));
      if (label == u"1") {
        g.setPen(Rgb(0x333333));
      } else {
        g.setPen(Rgb(0xE9E9E9));
        font.setBold(true);
      }
    }
  } else if (label != u"0" && label != u"1") {
    g.setPen(Rgb(0x333333));
    font.setBold(verifica::LeggiNumero(grdRis->Cell(static_cast<int>(row), 1).trimmed()) > 0);
  }
  g.setFont(font);
  return false;
}

// ---- Delete, rename, export --------------------------------------------------------------

void contSistemiSalvati::cmdEliminaSistema_Action() { EliminaSistema(); }
void contSistemiSalvati::cmdRinominaSistema_Action() { RinominaSistema(); }
void contSistemiSalvati::cmdEsportaCSV_Action() { EsportaInCSV(); }

void contSistemiSalvati::EliminaSistema() {
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  const QString spiegazione = QStringLiteral("Stai per eliminare questo sistema.\n\nSe prosegui non potrai più "
                                             "recuperarlo.\n\nSicuro di voler cancellare?");
  if (!mFunz::ShowQuestionYesNo(QStringLiteral("Elimina Sistema"), QStringLiteral("Eliminazione sistema"),
                                spiegazione))
    return;
  const qint64 id = tag.Field(QStringLiteral("SS01_ID")).IntegerValue();
  // A database busy elsewhere is waited for only briefly, then told.
  const userDB::Esito esito = [id] {
    userDB::AttesaBreve attesa;
    return userDB::EliminaSistema(id);
  }();
  if (esito.Ok && esito.Testate > 0) {
    mFunz::ShowDialog(QStringLiteral("Sistema Eliminato"), QStringLiteral("Eliminazione terminata"),
                      QStringLiteral("Il sistema è stato eliminato."), false);
  } else if (esito.Ok) {
    mFunz::ShowDialog(QStringLiteral("Elimina Sistema"), QStringLiteral("Eliminazione terminata"), esito.Messaggio,
                      false);
  } else {
    mFunz::ShowDialog(QStringLiteral("Elimina Sistema"), QStringLiteral("Eliminazione non riuscita"),
                      esito.Messaggio, false);
  }
  // After a failure the same system stays selected; the list shows what the
  // database holds (or stays as it was when it cannot be read now).
  userDB::AttesaBreve attesa;
  RefreshData(esito.Ok ? 0 : id);
}

void contSistemiSalvati::RinominaSistema() {
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  const QString nome = tag.Field(QStringLiteral("SS01_NOME")).StringValue().trimmed();
  const qint64 id = tag.Field(QStringLiteral("SS01_ID")).IntegerValue();
  wNomeSistema dlg;
  dlg.txtNome->setText(nome);
  dlg.bDaSalvare = false;
  dlg.ShowModalWithin(ParentWindow ? static_cast<QWidget*>(ParentWindow) : window());
  if (!dlg.bDaSalvare) return;
  // A database busy elsewhere is waited for only briefly, then told.
  const bool salvato = [id, &dlg] {
    userDB::AttesaBreve attesa;
    return userDB::Update_SS01(id, dlg.NomeSistema);
  }();
  if (!salvato) {
    const DbSQLite& db = userDB::Resolve();
    QString reason = motivo::Database(db.ErrorCode, db.ErrorMessage);
    if (reason.isEmpty()) reason = QStringLiteral("errore del database");
    mFunz::ShowDialog(QStringLiteral("Rinomina sistema"), QStringLiteral("Nome non salvato"),
                      motivo::ConDettaglio(QStringLiteral("Il nuovo nome non è stato salvato perché ") + reason +
                                               QStringLiteral(": il sistema mantiene il nome di prima."),
                                           Sql::ErrorLine(db)),
                      false);
  }
  userDB::AttesaBreve attesa;
  RefreshData(id);
}

void contSistemiSalvati::EsportaInCSV() {
  if (stato_.Ridotte.empty()) return;
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  const QString nome = verifica::NomeFileSuggerito(tag.Field(QStringLiteral("SS01_NOME")).StringValue());
  const QString path = ScegliFileCsv()(ParentWindow ? static_cast<QWidget*>(ParentWindow) : window(),
                                       QStringLiteral("Esporta sistema in CSV"), QStringLiteral("Esporta in CSV"),
                                       nome);
  if (path.isEmpty()) return;
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) ok = file.write(verifica::TestoCsv(stato_.Ridotte)) >= 0;
  if (ok) ok = file.commit();
  if (!ok) {
    const QString why = file.errorString();
    const QString reason = motivo::File(file.error(), path);
    file.cancelWriting();
    Log::Write(QStringLiteral("contSistemiSalvati.EsportaInCSV - ") + path + QStringLiteral(" - ") + why);
    mFunz::ShowDialog(QStringLiteral("Esporta sistema in CSV"), QStringLiteral("Esportazione non riuscita"),
                      motivo::ConDettaglio(QStringLiteral("Il file ") + path + QStringLiteral(" non è stato scritto: ") +
                                               reason + QStringLiteral("."),
                                           why),
                      false);
  }
}

// ---- Print, restore and online play ----------------------------------------------------

void contSistemiSalvati::cmdStampaSistema_Action() {
  mStampa::VirtualRidotte() = stato_.Ridotte;
  mStampa::wVirtualPrint() = ParentWindow;
  mStampa::StampaSchedine(1, true);
}

void contSistemiSalvati::cmdStampaProspetto_Action() {
  const RowRecord tag = SistemaSelezionato();
  if (!tag.IsValid()) return;
  QVariantMap record;
  for (const QString& column : tag.Columns()) record.insert(column, tag.Field(column).Value());
  mStampa::wVirtualPrint() = ParentWindow;
  const QColor colour = ParentWindow ? ParentWindow->Stato().cColorBackground : Rgb(0x4E9F43);
  mStampa::StampaProspettoSuA4(record, colour);
}

void contSistemiSalvati::cmdCaricaSistema_Action() { CaricaSistemaInCreaSistemi(); }

void contSistemiSalvati::cmdGiocaOnline_Action() {
  // The window gets the columns as one compact block it shares, not a copy of
  // every column; its module is loaded at the first opening.
  giocaonline::Consegna c;
  c.Ridotte = ColonneCompatte::Condividi(stato_.Ridotte);
  c.ParentWindow = ParentWindow;
  c.ColorCellDivider = ColorCellDivider;
  c.ColorRowBack = ColorRowBack;
  c.ColorRowBackAlt = ColorRowBackAlt;
  giocaonline::Apri(c);
}
