#include "contAlgoritmi.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ControlPaint.h"
#include "CustButton.h"
#include "RecordSet.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "Motivi.h"
#include "mFunz.h"
#include "mRegole.h"
#include "ui/main/wMain.h"
#include "wNomeAlgoritmo.h"

namespace {

constexpr int L = AnchorLayout::L, T = AnchorLayout::T, R = AnchorLayout::R, B = AnchorLayout::B;

// Every column of one row of a record set, by column name.
QVariantMap Dizionario(const RecordSet& rs, int row) {
  QVariantMap d;
  for (int c = 0; c < rs.FieldCount(); ++c) d.insert(rs.ColumnName(c), rs.Field(row, c).Value());
  return d;
}

// A grid of the page: its columns' headings, widths and alignments.
void Colonne(ListGrid* g, const QStringList& headings, const QString& widths, const QList<Qt::Alignment>& align) {
  for (int c = 0; c < headings.size(); ++c) {
    g->SetHeading(c, headings[c]);
    g->SetColumnAlignment(c, align.value(c, Qt::AlignLeft));
  }
  g->SetColumnWidths(widths);
}

QFont OpenSans(bool bold = false) { return ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, bold, false); }

void Colori(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(role, c);
  w->setPalette(p);
}

// A text field's colours; a disabled one is greyed so that it does not look editable.
void ColoriCampo(QWidget* w, const QColor& text, const QColor& base) {
  QPalette p = w->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Text, text);
    p.setColor(g, QPalette::Base, base);
  }
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
  w->setPalette(p);
}

// Keeps the keyboard focus where the user was while a list is reloaded. A
// focused control that the reload disables, even for a moment, hands the
// focus on along the tab order (from the rule's fields to the algorithm's
// name, its text selected), and the next key typed would overwrite what it
// lands on. The focus goes back to that control once the reload is over, or,
// when it stays disabled or hidden, to the list of its half of the page.
class FuocoTrattenuto {
 public:
  FuocoTrattenuto(const QWidget* pagina, const std::function<QWidget*(QWidget*)>& riparo) {
    QWidget* f = QApplication::focusWidget();
    if (!f || !pagina->isAncestorOf(f)) return;
    prima_ = f;
    riparo_ = riparo(f);
  }
  ~FuocoTrattenuto() {
    if (!prima_) return;
    QWidget* dove = prima_->isEnabled() && prima_->isVisible() ? prima_.data() : riparo_.data();
    if (dove && QApplication::focusWidget() != dove) dove->setFocus(Qt::OtherFocusReason);
  }
  FuocoTrattenuto(const FuocoTrattenuto&) = delete;
  FuocoTrattenuto& operator=(const FuocoTrattenuto&) = delete;

 private:
  QPointer<QWidget> prima_;
  QPointer<QWidget> riparo_;
};

// What the user is told when a write of the page did not reach the user
// database: what was not done, and why, in a message of its own that stays
// until the player closes it (never one that the end of a hold closes).
void NonScritto(const QString& titolo, const QString& messaggio, const QString& cosa, const QString& poi = {}) {
  mFunz::ShowDialog(titolo, messaggio,
                    cosa + QStringLiteral(" perché ") + userDB::MotivoConDettaglio() +
                        (poi.isEmpty() ? QString() : QStringLiteral("\n\n") + poi),
                    false);
}

// A write that cannot wait for another program's hold (it changes what the
// page shows: a delete, a move, a new rule) is refused while one lasts,
// before anything is asked, in a message that stays; true when it was.
bool RifiutataSeTenuto(const QString& titolo, const QString& messaggio, const QString& cosa) {
  if (!userDB::TenutoDaUnAltro()) return false;
  mFunz::ShowDialog(titolo, messaggio, cosa + QStringLiteral(" perché ") + userDB::MotivoOccupato() + QStringLiteral("."),
                    false);
  return true;
}

// How a write that waits for the file names what it writes.
QString NomeAlgoritmo(const AL01_ALGORITMI& a) {
  return QStringLiteral("\"") + userDB::NomeDaMostrare(a.AL01_ID, a.AL01_NOME) + QStringLiteral("\"");
}

// The same for the save of an algorithm's name and description: the name
// the player typed, when it is another than the stored one, and the
// algorithm by its stored name (the one its list shows until it is saved).
QString NomeEDescrizione(const AL01_ALGORITMI& salvato, const QString& nomeNuovo) {
  QString nome;
  if (nomeNuovo == salvato.AL01_NOME.trimmed()) nome = QStringLiteral("il nome");
  else if (nomeNuovo.isEmpty()) nome = QStringLiteral("il nome vuoto");
  else nome = QStringLiteral("il nome \"") + nomeNuovo + QStringLiteral("\"");
  return nome + QStringLiteral(" e la descrizione dell'algoritmo ") + NomeAlgoritmo(salvato);
}

// Runs a reading or a writing of the user database with a short wait for a
// lock another program holds (userDB::AttesaBreve): the window is never held
// for long, and a refusal is told.
template <class F>
auto Breve(F&& lavoro) {
  const userDB::AttesaBreve attesa;
  return lavoro();
}

}  // namespace

contAlgoritmi::contAlgoritmi(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  resize(kDesignWidth, kDesignHeight);

  auto label = [this](const QString& text, bool bold) {
    auto* l = new QLabel(text, this);
    l->setFont(OpenSans(bold));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    Colori(l, QPalette::WindowText, Qt::white);
    return l;
  };
  auto rangeField = [this](const char* name, const QString& text) {
    auto* t = new QLineEdit(text, this);
    t->setObjectName(name);
    t->setFont(OpenSans());
    t->setAlignment(Qt::AlignCenter);
    t->setMaxLength(2);
    ColoriCampo(t, QColor(0x19, 0x19, 0x19), QColor(0xFF, 0xFE, 0xFE));
    t->setEnabled(false);
    return t;
  };

  // Left half: the algorithms.
  lbl[5] = label(QStringLiteral("Algoritmi salvati"), true);
  ancore_.Place(lbl[5], 5, 0, 400, 24, L | T);
  grdAlgoritmi = new ListGrid(4, this);
  grdAlgoritmi->SetGridFont(OpenSans());
  grdAlgoritmi->setObjectName("grdAlgoritmi");
  ancore_.Place(grdAlgoritmi, 5, 25, 700, 450, L | T | R | B);
  lbl[11] = label(QStringLiteral("Nome"), false);
  ancore_.Place(lbl[11], 5, 477, 700, 28, L | R | B);
  txtNome = new QLineEdit(this);
  txtNome->setObjectName("txtNome");
  txtNome->setFont(OpenSans());
  ColoriCampo(txtNome, Qt::black, Qt::white);
  txtNome->setEnabled(false);
  ancore_.Place(txtNome, 5, 502, 700, 28, L | R | B);
  lbl[12] = label(QStringLiteral("Descrizione"), false);
  ancore_.Place(lbl[12], 5, 532, 700, 28, L | R | B);
  txtDescrizione = new QPlainTextEdit(this);
  txtDescrizione->setObjectName("txtDescrizione");
  txtDescrizione->setFont(OpenSans());
  txtDescrizione->setFrameShape(QFrame::NoFrame);
  txtDescrizione->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtDescrizione->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  txtDescrizione->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  txtDescrizione->setTabChangesFocus(true);
  ColoriCampo(txtDescrizione, QColor(0x19, 0x19, 0x19), QColor(0xFF, 0xFE, 0xFE));
  ancore_.Place(txtDescrizione, 5, 557, 700, 100, L | R | B);
  cmdEliminaAlgoritmo = new CustButton(this, "cmdEliminaAlgoritmo", QStringLiteral("Elimina algoritmo"));
  ancore_.Place(cmdEliminaAlgoritmo, 5, 665, 150, 30, L | B);
  cmdSalvaAgoritmo = new CustButton(this, "cmdSalvaAgoritmo", QStringLiteral("Salva algoritmo"));
  ancore_.Place(cmdSalvaAgoritmo, 393, 665, 150, 30, R | B);
  cmdNuovoAlgoritmo = new CustButton(this, "cmdNuovoAlgoritmo", QStringLiteral("Nuovo algoritmo"));
  ancore_.Place(cmdNuovoAlgoritmo, 555, 665, 150, 30, R | B);

  // Right half: the rules of the selected algorithm.
  lbl[6] = label(QStringLiteral("Regole dell'algoritmo"), true);
  ancore_.Place(lbl[6], 728, 0, 320, 24, T | R);
  grdRegole = new ListGrid(6, this);
  grdRegole->SetGridFont(OpenSans());
  grdRegole->setObjectName("grdRegole");
  ancore_.Place(grdRegole, 728, 25, 637, 580, T | R | B);
  lbl[7] = label(QStringLiteral("Comando"), false);
  ancore_.Place(lbl[7], 728, 604, 180, 28, R | B);
  cboComando = new QComboBox(this);
  cboComando->setObjectName("cboComando");
  ancore_.Place(cboComando, 728, 633, 180, 20, R | B);
  lbl[8] = label(QStringLiteral("Tipologia"), false);
  ancore_.Place(lbl[8], 920, 604, 180, 28, R | B);
  cboTipologia = new QComboBox(this);
  cboTipologia->setObjectName("cboTipologia");
  ancore_.Place(cboTipologia, 920, 633, 180, 20, R | B);
  lblDal = label(QStringLiteral("Dal"), false);
  lblDal->setObjectName("lblDal");
  ancore_.Place(lblDal, 1112, 604, 120, 28, R | B);
  txtDal = rangeField("txtDal", QStringLiteral("1"));
  ancore_.Place(txtDal, 1112, 629, 120, 28, R | B);
  lblAl = label(QStringLiteral("Al"), false);
  lblAl->setObjectName("lblAl");
  ancore_.Place(lblAl, 1244, 604, 120, 28, R | B);
  txtAl = rangeField("txtAl", QStringLiteral("30"));
  ancore_.Place(txtAl, 1244, 629, 120, 28, R | B);
  cmdEliminaRegola = new CustButton(this, "cmdEliminaRegola", QStringLiteral("Elimina regola"));
  ancore_.Place(cmdEliminaRegola, 728, 665, 150, 30, R | B);
  cmdSu = new CustButton(this, "cmdSu", QStringLiteral("Sposta prima"));
  ancore_.Place(cmdSu, 890, 665, 100, 30, R | B);
  cmdGiù = new CustButton(this, "cmdGiù", QStringLiteral("Sposta dopo"));
  ancore_.Place(cmdGiù, 1000, 665, 100, 30, R | B);
  cmdSalvaRegola = new CustButton(this, "cmdSalvaRegola", QStringLiteral("Salva regola"));
  ancore_.Place(cmdSalvaRegola, 1112, 665, 120, 30, R | B);
  cmdNuovaRegola = new CustButton(this, "cmdNuovaRegola", QStringLiteral("Nuova regola"));
  ancore_.Place(cmdNuovaRegola, 1244, 665, 120, 30, R | B);
  for (const int i : lbl.keys()) lbl[i]->setObjectName(QStringLiteral("lbl%1").arg(i));

  // The divider; ResizeLine places and colours it.
  ln1 = new QWidget(this);
  ln1->setObjectName("ln1");
  ln1->setAutoFillBackground(true);

  setTabOrder(grdAlgoritmi, grdRegole);
  setTabOrder(grdRegole, cboComando);
  setTabOrder(cboComando, cboTipologia);
  setTabOrder(cboTipologia, txtDal);
  setTabOrder(txtDal, txtAl);
  setTabOrder(txtAl, txtNome);
  setTabOrder(txtNome, txtDescrizione);

  // Both grids in the number set; the algorithms' names and descriptions are
  // cut short where they do not fit, the whole text in their tooltip.
  for (int c = 0; c < grdAlgoritmi->ColumnCount(); ++c) {
    GridColumn look = GridColumn::Row(*this);
    if (c >= 2) look.SetKind(GridColumn::Kind::Name);
    grdAlgoritmi->SetColumn(c, look);
  }
  for (int c = 0; c < grdRegole->ColumnCount(); ++c) grdRegole->SetColumn(c, GridColumn::Row(*this));
  connect(grdAlgoritmi, &ListGrid::Change, this, &contAlgoritmi::grdAlgoritmi_Change);
  connect(grdRegole, &ListGrid::Change, this, &contAlgoritmi::grdRegole_Change);
  connect(cboTipologia, &QComboBox::currentIndexChanged, this, &contAlgoritmi::cboTipologia_Change);
  connect(cmdNuovoAlgoritmo, &CustButton::Action, this, &contAlgoritmi::cmdNuovoAlgoritmo_Action);
  connect(cmdSalvaAgoritmo, &CustButton::Action, this, &contAlgoritmi::cmdSalvaAgoritmo_Action);
  connect(cmdEliminaAlgoritmo, &CustButton::Action, this, &contAlgoritmi::cmdEliminaAlgoritmo_Action);
  connect(cmdNuovaRegola, &CustButton::Action, this, &contAlgoritmi::cmdNuovaRegola_Action);
  connect(cmdSalvaRegola, &CustButton::Action, this, &contAlgoritmi::cmdSalvaRegola_Action);
  connect(cmdEliminaRegola, &CustButton::Action, this, &contAlgoritmi::cmdEliminaRegola_Action);
  connect(cmdSu, &CustButton::Action, this, &contAlgoritmi::cmdSu_Action);
  connect(cmdGiù, &CustButton::Action, this, &contAlgoritmi::cmdGiù_Action);

  lblRegole = ListGrid::NuovoAvviso(this, QStringLiteral("lblRegole"));

  // Open: every control's own opening first, then the page's.
  cboComando_Open();
  cboTipologia_Open();
  grdRegole_Open();
  grdAlgoritmi_Open();
  AbilitaCampiRegole(false);
  ancore_.Apply(size());
  AdattaPulsantiAlgoritmo();
  ResizeLine();
}

contAlgoritmi::~contAlgoritmi() = default;

// ---- layout ----------------------------------------------------------------------------

void contAlgoritmi::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ancore_.Apply(size());
  AdattaPulsantiAlgoritmo();
  ResizeLine();
  AggiornaAvvisoRegole();
}

void contAlgoritmi::AggiornaAvvisoRegole() {
  if (!lblRegole) return;
  const bool colonne = !userDB::MotivoRegoleNonLeggibili().isEmpty();
  if ((!colonne && regoleIlleggibili_.empty()) || grdAlgoritmi->ListIndex() < 0) {
    lblRegole->hide();
    return;
  }
  const QString copia = QStringLiteral("finché non si rimette al suo posto una copia di sicurezza del file ") +
                        QDir::toNativeSeparators(userDB::Resolve().DatabaseFile) + QStringLiteral(".");
  if (colonne) {
    lblRegole->setText(QStringLiteral("Regole non leggibili: nel ") + userDB::NomeFile() + " " +
                       userDB::ElencoColonneMancanti(userDB::RegoleNonLeggibili()) +
                       QStringLiteral(".\n\nLe regole degli algoritmi non si possono mostrare, applicare né "
                                      "modificare, e nessun algoritmo si può creare, salvare né eliminare, ") +
                       copia);
  } else {
    // Only this algorithm's rules: the others are used as ever.
    lblRegole->setText(QStringLiteral("Regole non leggibili: nel ") + userDB::NomeFile() + " " +
                       userDB::ElencoValoriIlleggibili(regoleIlleggibili_) +
                       QStringLiteral(".\n\nLe regole di questo algoritmo non si possono mostrare, applicare né "
                                      "modificare, e l'algoritmo non si può salvare né eliminare, ") +
                       copia + QStringLiteral(" Gli altri algoritmi si possono usare come sempre."));
  }
  // Over the rules list, where a list's own notice stands.
  lblRegole->setGeometry(grdRegole->PostoAvviso(lblRegole).translated(grdRegole->pos()));
  lblRegole->show();
  lblRegole->raise();
}

QString contAlgoritmi::MotivoSenzaScrittura(bool delScelto) const {
  if (QString perche = userDB::MotivoNonScrivibile(); !perche.isEmpty()) return perche;
  if (QString perche = userDB::MotivoRegoleNonLeggibili(); !perche.isEmpty()) return perche;
  if (!delScelto) return QString();
  return userDB::RegoleLette{std::nullopt, false, regoleIlleggibili_}.MotivoIlleggibili();
}

void contAlgoritmi::AdattaPulsantiAlgoritmo() {
  // Anchored as they are, "Salva algoritmo" would slide over "Elimina
  // algoritmo" on a page narrower than 1132 pixels. Under the grid there is
  // room for three buttons 150 wide, 12 apart, down to a grid 474 wide; below
  // that the three share the grid's width, still 12 apart, at its edges.
  constexpr int kLarghezza = 150, kSpazio = 12;
  const QRect g = grdAlgoritmi->geometry();
  const int w = std::min(kLarghezza, (g.width() - 2 * kSpazio) / 3);
  if (w >= kLarghezza) return;  // the anchors' places
  const int top = cmdEliminaAlgoritmo->y(), h = cmdEliminaAlgoritmo->height();
  cmdEliminaAlgoritmo->setGeometry(g.left(), top, w, h);
  cmdNuovoAlgoritmo->setGeometry(g.right() + 1 - w, top, w, h);
  cmdSalvaAgoritmo->setGeometry(g.right() + 1 - w - kSpazio - w, top, w, h);
}

void contAlgoritmi::ResizeLine() {
  // 10 pixels right of the algorithms grid, from 34 pixels below the page's
  // top to 11 pixels above its bottom, in the colour of the rule buttons.
  const int x = grdAlgoritmi->x() + grdAlgoritmi->width() + 10;
  const int y1 = 34;
  const int y2 = height() - 11;
  ln1->setGeometry(x, y1, 1, std::max(0, y2 - y1 + 1));
  Colori(ln1, QPalette::Window, cmdEliminaRegola->ColorBack);
}

// ---- enabling ----------------------------------------------------------------------------

void contAlgoritmi::AbilitaCampiAlgoritmo(bool b) {
  txtNome->setEnabled(b);
  txtDescrizione->setEnabled(b);
  cmdSalvaAgoritmo->setEnabled(b);
  cmdEliminaAlgoritmo->setEnabled(b);
}

void contAlgoritmi::AzzeraCampiAlgoritmo() {
  txtNome->clear();
  txtDescrizione->clear();
}

void contAlgoritmi::AbilitaCampiRegole(bool b) {
  cboComando->setEnabled(b);
  cboTipologia->setEnabled(b);
  txtDal->setEnabled(b);
  txtAl->setEnabled(b);
  cmdSalvaRegola->setEnabled(b);
  cmdEliminaRegola->setEnabled(b);
  cmdSu->setEnabled(b);
  cmdGiù->setEnabled(b);
}

void contAlgoritmi::AbilitaSpostamenti() {
  const int i = grdRegole->ListIndex();
  cmdSu->setEnabled(i > 0);
  cmdGiù->setEnabled(i >= 0 && i < grdRegole->ListCount() - 1);
}

// ---- records from tags ----------------------------------------------------------------------

AL01_ALGORITMI contAlgoritmi::AlgoritmoDaTag(const RowRecord& tag) {
  AL01_ALGORITMI a;
  a.AL01_ID = tag.Field("AL01_ID").IntegerValue();
  a.AL01_DATA = tag.Field("AL01_DATA").DateValue();
  a.AL01_NOME = tag.Field("AL01_NOME").StringValue();
  a.AL01_DESCR = tag.Field("AL01_DESCR").StringValue();
  return a;
}

AL02_REGOLE contAlgoritmi::RegolaDaTag(const RowRecord& tag) {
  AL02_REGOLE r;
  r.AL02_ID = tag.Field("AL02_ID").IntegerValue();
  r.AL02_ID_AL01 = tag.Field("AL02_ID_AL01").IntegerValue();
  r.AL02_POS = tag.Field("AL02_POS").DoubleValue();
  r.AL02_COMANDO = tag.Field("AL02_COMANDO").IntegerValue();
  r.AL02_TIPO = tag.Field("AL02_TIPO").IntegerValue();
  r.AL02_DAL = tag.Field("AL02_DAL").IntegerValue();
  r.AL02_AL = tag.Field("AL02_AL").IntegerValue();
  return r;
}

bool contAlgoritmi::AlgoritmoSelezionato(AL01_ALGORITMI& a) const {
  const int i = grdAlgoritmi->ListIndex();
  if (i < 0) return false;
  a = AlgoritmoDaTag(grdAlgoritmi->RowTag(i));
  return true;
}

bool contAlgoritmi::RegolaDaControlli(AL02_REGOLE& r) const {
  const int i = grdRegole->ListIndex();
  if (i < 0) return false;
  r = RegolaDaTag(grdRegole->RowTag(i));
  r.AL02_COMANDO = cboComando->currentIndex();
  r.AL02_TIPO = cboTipologia->currentIndex();
  // A field the player did not type into holds the stored value, which
  // goes back as it was read.
  if (txtDal->isModified()) r.AL02_DAL = mFunz::Val(txtDal->text());
  if (txtAl->isModified()) r.AL02_AL = mFunz::Val(txtAl->text());
  return true;
}

mRegole::ValoriDati contAlgoritmi::ValoriDati(const AL02_REGOLE& r) const {
  // Showing a rule sets both fields' texts, which clears their modified
  // flags: the flags say what was typed since.
  const int i = grdRegole->ListIndex();
  const bool altraTipologia = i < 0 || r.AL02_TIPO != RegolaDaTag(grdRegole->RowTag(i)).AL02_TIPO;
  return {txtDal->isModified() || altraTipologia, txtAl->isModified() || altraTipologia};
}

QWidget* contAlgoritmi::RiparoDelFuoco(const QWidget* w) const {
  const bool regola = w == grdRegole || w == cboComando || w == cboTipologia || w == txtDal || w == txtAl;
  return regola ? static_cast<QWidget*>(grdRegole) : static_cast<QWidget*>(grdAlgoritmi);
}

// ---- algorithms list --------------------------------------------------------------------------

void contAlgoritmi::grdAlgoritmi_Open() {
  // The headings stand from the start: also while the user database is
  // still being checked or held, and the list waits for its first reading.
  ColonneAlgoritmi();
  AbilitaCampiAlgoritmo(false);
  cmdNuovaRegola->setEnabled(false);
}

void contAlgoritmi::ColonneAlgoritmi() {
  Colonne(grdAlgoritmi,
          {QStringLiteral("ID"), QStringLiteral("Data"), QStringLiteral("Nome"), QStringLiteral("Descrizione")},
          QStringLiteral("0,80,200,*"), {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft});
}

void contAlgoritmi::RefreshData() {
  const FuocoTrattenuto fuoco(this, [this](QWidget* w) { return RiparoDelFuoco(w); });
  contCreaSistema* builder = ParentWindow ? ParentWindow->cntCreaSist() : nullptr;
  QList<contCreaSistema::VoceAlgoritmo> voci;
  std::optional<RecordSet> letti = userDB::GetRs_AL01(kMaxAlgoritmi);
  // A list that cannot be read now (the database kept busy by another
  // program, say) stays as it is, and so does the builder's.
  listaNonLetta_ = !letti && userDB::UltimaLetturaFallita();
  if (listaNonLetta_ && userDB::Occupato() && ParentWindow) ParentWindow->RileggiQuandoLibero();
  if (listaNonLetta_ && grdAlgoritmi->ListCount() > 0) return;
  grdAlgoritmi->DeleteAllRows();
  ColonneAlgoritmi();
  if (!letti || letti->RecordCount() < 1) {
    // The builder offers no algorithm either.
    if (builder) builder->ImpostaAlgoritmi(voci);
    return;
  }
  const auto rs = std::make_shared<const RecordSet>(std::move(*letti));
  std::vector<QStringList> righe;
  std::vector<RowRecord> tags;
  for (int row = 0; row < rs->RecordCount(); ++row) {
    // One line per cell: line breaks of a description show as blanks.
    QString descr = rs->Field(row, "AL01_DESCR").StringValue();
    descr.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // An algorithm stored without a name is told apart by its identifier.
    const qint64 id = rs->Field(row, "AL01_ID").IntegerValue();
    const QString nome = userDB::NomeDaMostrare(id, rs->Field(row, "AL01_NOME").StringValue());
    righe.push_back({QString::number(id), mDB::ItalianLongDate(rs->Field(row, "AL01_DATA")), nome, descr});
    tags.emplace_back(rs, row);
    voci.append({nome.trimmed(), Dizionario(*rs, row)});
  }
  grdAlgoritmi->AddRows(righe, std::move(tags));
  grdAlgoritmi->SetListIndex(0);
  if (builder) builder->ImpostaAlgoritmi(voci);
  emit AfterRefreshData();
}

void contAlgoritmi::RileggiLista() {
  if (listaNonLetta_) RefreshData();
}

void contAlgoritmi::PaginaMostrata() {
  if (!listaNonLetta_) return;
  RefreshData();
  // A hold is said once for all the pages (the start's message, or the
  // first page's), and that message goes once the list is read.
  if (listaNonLetta_ && userDB::Occupato())
    userDB::DiPresa(QStringLiteral("Algoritmi"), QStringLiteral("Algoritmi non letti"),
                    QStringLiteral("L'elenco degli algoritmi non è stato letto perché ") + userDB::MotivoOccupato() +
                        QStringLiteral("."));
}

void contAlgoritmi::grdAlgoritmi_Change() {
  const int i = grdAlgoritmi->ListIndex();
  const qint64 prima = stato_.idAlgoritmo;
  if (i < 0) {
    stato_.idAlgoritmo = 0;
    regoleIlleggibili_.clear();
    grdRegole->DeleteAllRows();
    AbilitaCampiAlgoritmo(false);
    AzzeraCampiAlgoritmo();
    cmdNuovaRegola->setEnabled(false);
    AggiornaAvvisoRegole();
    return;
  }
  const RowRecord tag = grdAlgoritmi->RowTag(i);
  const AL01_ALGORITMI a = AlgoritmoDaTag(tag);
  // The rules are read first: when the user database is held, the page
  // stays on the algorithm it shows, name, description and rules.
  userDB::RegoleLette regole = userDB::LeggiRegole(a);
  if (regole.fallita && userDB::Occupato()) {
    const QString perche = QStringLiteral("Le regole dell'algoritmo scelto non sono state lette perché ") +
                           userDB::MotivoOccupato() + QStringLiteral(".");
    int riga = -1;
    for (int r = 0; prima > 0 && r < grdAlgoritmi->ListCount() && riga < 0; ++r)
      if (grdAlgoritmi->RowTag(r).Field("AL01_ID").IntegerValue() == prima && r != i) riga = r;
    if (riga >= 0) {
      {
        const QSignalBlocker quiet(grdAlgoritmi);
        grdAlgoritmi->SetListIndex(riga);
      }
      grdAlgoritmi->viewport()->update();
      // One hold, one message, closed once the hold ends (on every page).
      userDB::DiPresa(QStringLiteral("Algoritmi"), QStringLiteral("Algoritmo non mostrato"),
                      perche + QStringLiteral(" La pagina mostra ancora l'algoritmo di prima."));
      return;
    }
    userDB::DiPresa(QStringLiteral("Algoritmi"), QStringLiteral("Regole non lette"),
                    perche + QStringLiteral(" Sceglilo di nuovo per riprovare."));
  }
  stato_.idAlgoritmo = a.AL01_ID;
  cmdNuovaRegola->setEnabled(true);
  txtNome->setText(tag.Field("AL01_NOME").StringValue());
  txtDescrizione->setPlainText(tag.Field("AL01_DESCR").StringValue());
  AbilitaCampiAlgoritmo(true);
  // Another algorithm's rules never stay listed beside this one; rules
  // whose values cannot be read are not listed, and the note says why.
  regoleIlleggibili_ = std::move(regole.illeggibili);
  MostraRegole(&a, std::move(regole.regole), false, nullptr);
  AggiornaAvvisoRegole();
}

// ---- algorithms stored ---------------------------------------------------------------------------

void contAlgoritmi::NuovoAlgoritmo() {
  const QString titolo = QStringLiteral("Nuovo algoritmo");
  const QString nonSalvato = QStringLiteral("Algoritmo non salvato");
  const QString nonCreato = QStringLiteral("L'algoritmo non è stato creato");
  // A file that is only read (damaged, or not to be written) takes no
  // algorithm, nor does one whose rules cannot be read, one that another
  // program holds or one that cannot be read: said at once, before a name is
  // asked. Rules of another algorithm that cannot be read are no reason.
  // (Each refusal is a save that did not happen: a close that waited for it
  // is given up.)
  if (const QString perche = MotivoSenzaScrittura(false); !perche.isEmpty()) {
    userDB::SegnaScritturaNonRiuscita();
    mFunz::ShowDialog(titolo, nonSalvato, nonCreato + QStringLiteral(" perché ") + perche + ".", false);
    return;
  }
  const QDate oggi = QDate::currentDate();
  AL01_ALGORITMI a;
  a.AL01_DATA = oggi;
  const qint64 ultimo = Breve([] { return userDB::GetRs_LastAL01(); });
  if (userDB::UltimaLetturaFallita()) {
    userDB::SegnaScritturaNonRiuscita();
    NonScritto(titolo, nonSalvato, nonCreato);
    return;
  }
  a.AL01_NOME = QStringLiteral("Algoritmo n.") + QString::number(ultimo + 1);
  a.AL01_DESCR = QStringLiteral("Algoritmo salvato in data ") + QLocale().toString(oggi, QLocale::LongFormat);

  // The name is asked, without a nested event loop for a command that
  // waited and comes from its queue: the algorithm is stored once the prompt
  // is closed. Meanwhile the command counts as a write under way, so that
  // the program's own readings and a close that waits for the writes come
  // after it.
  QWidget* owner = ParentWindow ? static_cast<QWidget*>(ParentWindow) : window();
  auto* dlg = new wNomeAlgoritmo(owner);
  dlg->txtNome->setText(a.AL01_NOME);
  dlg->bDaSalvare = false;
  // Until it is answered, a program ended from outside names it among the
  // writes not made.
  dlg->Chiedi(owner, [pagina = QPointer<contAlgoritmi>(this), dlg, a, lavoro = userDB::LavoroDiScrittura(),
                      risposta = userDB::RispostaAttesa(QStringLiteral("un nuovo algoritmo"),
                                                        [d = QPointer<wNomeAlgoritmo>(dlg)] {
                                                          return d ? d->txtNome->text() : QString();
                                                        })]() mutable {
    if (!dlg->bDaSalvare) {
      // No name, no algorithm: a close that waited for it says it was given up.
      userDB::SegnaRinuncia(QStringLiteral("un nuovo algoritmo"));
      return;
    }
    // The page went with its window meanwhile: nothing is stored for it.
    if (!pagina) return;
    a.AL01_NOME = dlg->NomeAlgoritmo;
    pagina->ScriviNuovoAlgoritmo(a);
  });
}

void contAlgoritmi::ScriviNuovoAlgoritmo(const AL01_ALGORITMI& a) {
  if (!Breve([&a] { return userDB::Insert_AL01(a); })) {
    // Another program took the file while the name was asked: written once
    // it lets go, as the page says meanwhile.
    if (userDB::NonIniziataPerPresa()) {
      userDB::AttendiRilascio(this, [this, a] { ScriviNuovoAlgoritmo(a); },
                              QStringLiteral("il nuovo algoritmo ") + NomeAlgoritmo(a));
      return;
    }
    NonScritto(QStringLiteral("Nuovo algoritmo"), QStringLiteral("Algoritmo non salvato"),
               QStringLiteral("L'algoritmo non è stato creato"));
    return;
  }
  Breve([this] { RefreshData(); });
}

void contAlgoritmi::SalvaAlgoritmo() {
  AL01_ALGORITMI a;
  if (!AlgoritmoSelezionato(a)) return;
  // The stored date goes back as it is; a row without one keeps none (NULL).
  // What the fields hold as the player presses the button is what is
  // written, also when the write waits for the file, behind the file's
  // check or the commands given before it (the page may show another
  // algorithm by then). Named from now on: a close, and an end from outside,
  // know it.
  const QString nome = txtNome->text().trimmed();
  const QString cosa = NomeEDescrizione(a, nome);
  a.AL01_NOME = nome;
  a.AL01_DESCR = txtDescrizione->toPlainText().trimmed();
  // A refusal known now comes now, before any wait (none while the file's
  // check runs: the write looks again once it has its verdict).
  if (!RifiutoAlgoritmo(MotivoSenzaScrittura()))
    userDB::ConDatabaseAperto(this, [this, a, cosa] { ScriviAlgoritmo(a, cosa); }, cosa);
}

bool contAlgoritmi::RifiutoAlgoritmo(const QString& perche) {
  if (perche.isEmpty()) return false;
  // (A save the player asked for that did not happen: a close that waited
  // for it stays.)
  userDB::SegnaScritturaNonRiuscita();
  mFunz::ShowDialog(QStringLiteral("Salva algoritmo"), QStringLiteral("Algoritmo non salvato"),
                    QStringLiteral("Il nome e la descrizione non sono stati salvati perché ") + perche +
                        QStringLiteral(".\n\nRestano nei campi come scritti."),
                    false);
  return true;
}

QString contAlgoritmi::MotivoSenzaScritturaPer(qint64 idAlgoritmo) const {
  if (idAlgoritmo == stato_.idAlgoritmo) return MotivoSenzaScrittura(true);
  if (QString perche = MotivoSenzaScrittura(false); !perche.isEmpty()) return perche;
  // Another algorithm is shown by now: its own rules tell.
  AL01_ALGORITMI a;
  a.AL01_ID = idAlgoritmo;
  const userDB::RegoleLette lette = Breve([&a] { return userDB::LeggiRegole(a); });
  return lette.MotivoIlleggibili();
}

void contAlgoritmi::ScriviAlgoritmo(const AL01_ALGORITMI& a, const QString& cosa) {
  if (RifiutoAlgoritmo(MotivoSenzaScritturaPer(a.AL01_ID))) return;
  if (!Breve([&a] { return userDB::Update_AL01(a); })) {
    // Another program took the file since the command looked: written once
    // it lets go.
    if (userDB::NonIniziataPerPresa()) {
      userDB::AttendiRilascio(this, [this, a, cosa] { ScriviAlgoritmo(a, cosa); }, cosa);
      return;
    }
    // What was typed stays in the fields, to be saved again (not on a
    // damaged file, which takes nothing).
    NonScritto(QStringLiteral("Salva algoritmo"), QStringLiteral("Algoritmo non salvato"),
               QStringLiteral("Il nome e la descrizione non sono stati salvati"),
               userDB::Danneggiato() ? QStringLiteral("Restano nei campi come scritti.")
                                     : QStringLiteral("Restano nei campi come scritti: si possono salvare di nuovo."));
    return;
  }
  Breve([this] { RefreshData(); });
}

void contAlgoritmi::EliminaAlgoritmo() {
  AL01_ALGORITMI a;
  if (!AlgoritmoSelezionato(a)) return;
  if (EliminazioneRifiutata()) return;
  // Asked in the queue of questions, without a nested event loop (also from
  // the queue of commands that waited for the file): the answer deletes the
  // algorithm it was asked about, once.
  mFunz::ShowQuestionYesNo(QStringLiteral("Elimina Algoritmo"), QStringLiteral("Eliminazione Algoritmo"),
                           QStringLiteral("Stai per eliminare questo algoritmo.\n\n"
                                          "Se prosegui non potrai più recuperarlo.\n\n"
                                          "Sicuro di voler cancellare?"),
                           this, [this, a](bool si) {
                             if (si) EliminaAlgoritmoConfermato(a);
                           });
}

bool contAlgoritmi::EliminazioneRifiutata() {
  // A file that takes no write is said before the question, as are rules
  // that cannot be read: the start said that the file keeps them as they are.
  if (const QString perche = MotivoSenzaScrittura(); !perche.isEmpty()) {
    mFunz::ShowDialog(QStringLiteral("Algoritmo non eliminato"), QStringLiteral("Eliminazione non riuscita"),
                      QStringLiteral("L'algoritmo e le sue regole sono rimasti come erano perché ") + perche +
                          QStringLiteral("."),
                      false);
    return true;
  }
  return RifiutataSeTenuto(QStringLiteral("Algoritmo non eliminato"), QStringLiteral("Eliminazione non riuscita"),
                           QStringLiteral("L'algoritmo e le sue regole sono rimasti come erano"));
}

void contAlgoritmi::EliminaAlgoritmoConfermato(const AL01_ALGORITMI& a) {
  // What may have changed while the question was open (another program took
  // the file, say) is said again, and nothing is deleted.
  if (EliminazioneRifiutata()) return;
  // The rules and the algorithm go together, or neither does.
  const userDB::EsitoScrittura e = Breve([&a] { return userDB::EliminaAlgoritmo(a); });
  if (e.ok && e.testate > 0) {
    mFunz::ShowDialog(QStringLiteral("Algoritmo Eliminato"), QStringLiteral("Eliminazione terminata"),
                      QStringLiteral("L'algoritmo è stato eliminato."), false);
  } else if (e.ok) {
    mFunz::ShowDialog(QStringLiteral("Algoritmo non trovato"), QStringLiteral("Eliminazione terminata"),
                      e.messaggio, false);
  } else {
    mFunz::ShowDialog(QStringLiteral("Algoritmo non eliminato"), QStringLiteral("Eliminazione non riuscita"),
                      QStringLiteral("L'algoritmo e le sue regole sono rimasti come erano.\n\n") + e.messaggio,
                      false);
    // Nothing changed: the list shows it already.
    return;
  }
  Breve([this] { RefreshData(); });
}

// Each command opens first a user database the start left waiting for
// another program, when that program has let it go (userDB::ConDatabaseAperto).
void contAlgoritmi::cmdNuovoAlgoritmo_Action() {
  userDB::ConDatabaseAperto(this, [this] { NuovoAlgoritmo(); }, QStringLiteral("un nuovo algoritmo"),
                            QStringLiteral("il nome del nuovo algoritmo"));
}
void contAlgoritmi::cmdSalvaAgoritmo_Action() {
  // (A write named for the player from the press on: it waits for a file
  // another program holds, SalvaAlgoritmo.)
  SalvaAlgoritmo();
}
void contAlgoritmi::cmdEliminaAlgoritmo_Action() {
  userDB::ConDatabaseAperto(this, [this] { EliminaAlgoritmo(); });
}

// ---- rules list ------------------------------------------------------------------------------------

void contAlgoritmi::cboComando_Open() {
  for (const QString& c : mRegole::Comandi()) cboComando->addItem(c, c);
  cboComando->setCurrentIndex(0);
}

void contAlgoritmi::cboTipologia_Open() {
  for (const QString& t : mRegole::Tipologie()) cboTipologia->addItem(t, t);
  cboTipologia->setCurrentIndex(0);
  cboTipologia_Change();
}

void contAlgoritmi::cboTipologia_Change() {
  const bool conIntervallo = mRegole::ConIntervallo(cboTipologia->currentIndex());
  lblDal->setVisible(conIntervallo);
  lblAl->setVisible(conIntervallo);
  txtDal->setVisible(conIntervallo);
  txtAl->setVisible(conIntervallo);
}

void contAlgoritmi::grdRegole_Open() { RefreshDataRegole(nullptr, nullptr); }

void contAlgoritmi::RefreshDataRegole(const AL01_ALGORITMI* algoritmo, const AL02_REGOLE* regola) {
  userDB::RegoleLette letti;
  if (algoritmo) letti = userDB::LeggiRegole(*algoritmo);
  if (!letti.fallita) {
    regoleIlleggibili_ = std::move(letti.illeggibili);
    AggiornaAvvisoRegole();
  }
  MostraRegole(algoritmo, std::move(letti.regole), letti.fallita, regola);
}

void contAlgoritmi::MostraRegole(const AL01_ALGORITMI* algoritmo, std::optional<RecordSet> letti, bool fallita,
                                 const AL02_REGOLE* regola) {
  const FuocoTrattenuto fuoco(this, [this](QWidget* w) { return RiparoDelFuoco(w); });
  // Rules that cannot be read now stay listed as they are.
  if (fallita && grdRegole->ListCount() > 0) return;
  grdRegole->DeleteAllRows();
  Colonne(grdRegole,
          {QStringLiteral("ID"), QStringLiteral("Pos."), QStringLiteral("Comando"), QStringLiteral("Tipologia"),
           QStringLiteral("Da"), QStringLiteral("A")},
          QStringLiteral("0,0,200,*,60,60"),
          {Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter});
  if (!algoritmo) return;
  if (!letti || letti->RecordCount() < 1) return;
  const auto rs = std::make_shared<const RecordSet>(std::move(*letti));
  // Captions come from the menus' entries; a code they lack shows none.
  auto caption = [](const QComboBox* cbo, qint64 code) {
    return code >= 0 && code < cbo->count() ? cbo->itemData(static_cast<int>(code)).toString() : QString();
  };
  int daSelezionare = -1;
  std::vector<QStringList> righe;
  std::vector<RowRecord> tags;
  for (int row = 0; row < rs->RecordCount(); ++row) {
    const AL02_REGOLE r = userDB::ToAL02(*rs, row);
    QStringList texts = {QString::number(r.AL02_ID), QString::number(r.AL02_POS, 'f', 0),
                         caption(cboComando, r.AL02_COMANDO), caption(cboTipologia, r.AL02_TIPO)};
    if (mRegole::ConIntervallo(r.AL02_TIPO)) texts << QString::number(r.AL02_DAL) << QString::number(r.AL02_AL);
    righe.push_back(texts);
    tags.emplace_back(rs, row);
    if (regola && regola->AL02_ID == r.AL02_ID) daSelezionare = row;
  }
  grdRegole->AddRows(righe, std::move(tags));
  if (!regola) daSelezionare = 0;
  if (daSelezionare >= 0) grdRegole->SetListIndex(daSelezionare);
  AbilitaSpostamenti();
  emit AfterRefreshDataRegole();
}

void contAlgoritmi::grdRegole_Change() {
  const int i = grdRegole->ListIndex();
  stato_.idRegola = i < 0 ? 0 : grdRegole->RowTag(i).Field("AL02_ID").IntegerValue();
  if (i < 0) {
    AbilitaCampiRegole(false);
    return;
  }
  const AL02_REGOLE r = RegolaDaTag(grdRegole->RowTag(i));
  auto indice = [](const QComboBox* cbo, qint64 code) {
    return code >= 0 && code < cbo->count() ? static_cast<int>(code) : -1;
  };
  cboComando->setCurrentIndex(indice(cboComando, r.AL02_COMANDO));
  cboTipologia->setCurrentIndex(indice(cboTipologia, r.AL02_TIPO));
  txtDal->setText(QString::number(r.AL02_DAL));
  txtAl->setText(QString::number(r.AL02_AL));
  AbilitaCampiRegole(true);
  AbilitaSpostamenti();
}

// ---- rules edited ------------------------------------------------------------------------------------

void contAlgoritmi::NuovaRegola() {
  AL01_ALGORITMI a;
  if (!AlgoritmoSelezionato(a)) return;
  // Added to the algorithm shown as the player presses the button, also when
  // it waits behind the file's check or the commands given before it; named
  // from now on, it does not wait for another program's hold (AggiungiRegola
  // refuses it then).
  const QString cosa = QStringLiteral("una nuova regola dell'algoritmo ") + NomeAlgoritmo(a);
  userDB::ScritturaSenzaAttesaDelRilascio(this, [this, a] { AggiungiRegola(a); }, cosa);
}

bool contAlgoritmi::Elencato(qint64 idAlgoritmo) const {
  for (int i = 0; i < grdAlgoritmi->ListCount(); ++i)
    if (grdAlgoritmi->RowTag(i).Field("AL01_ID").IntegerValue() == idAlgoritmo) return true;
  return false;
}

void contAlgoritmi::AggiungiRegola(const AL01_ALGORITMI& a) {
  const QString titolo = QStringLiteral("Nuova regola"), messaggio = QStringLiteral("Regola non aggiunta"),
                nonAggiunta = QStringLiteral("La regola non è stata aggiunta");
  // (Each refusal is a write the player asked for that did not happen: a
  // close that waited for it stays.)
  if (const QString perche = MotivoSenzaScritturaPer(a.AL01_ID); !perche.isEmpty()) {
    userDB::SegnaScritturaNonRiuscita();
    mFunz::ShowDialog(titolo, messaggio, nonAggiunta + QStringLiteral(" perché ") + perche + QStringLiteral("."),
                      false);
    return;
  }
  // Deleted meanwhile (a delete confirmed while this waited): a rule of its
  // own would belong to no algorithm.
  if (!Elencato(a.AL01_ID)) {
    userDB::SegnaScritturaNonRiuscita();
    mFunz::ShowDialog(titolo, messaggio,
                      nonAggiunta + QStringLiteral(" perché l'algoritmo ") + NomeAlgoritmo(a) +
                          QStringLiteral(" è stato eliminato."),
                      false);
    return;
  }
  if (RifiutataSeTenuto(titolo, messaggio, nonAggiunta)) {
    userDB::SegnaScritturaNonRiuscita();
    return;
  }
  AL02_REGOLE r;
  r.AL02_ID_AL01 = a.AL01_ID;
  const userDB::AttesaBreve attesa;
  const double ultima = userDB::GetRs_LastPosAL02(a.AL01_ID);
  // Without the last position the new rule would take the place of another.
  if (userDB::UltimaLetturaFallita()) {
    userDB::SegnaScritturaNonRiuscita();
    NonScritto(titolo, messaggio, nonAggiunta);
    return;
  }
  // The last place there is taken: one more could not be read again.
  if (ultima >= static_cast<double>(userDB::kPosizioneMassimaRegola)) {
    userDB::SegnaScritturaNonRiuscita();
    mFunz::ShowDialog(titolo, messaggio,
                      QStringLiteral("La regola non è stata aggiunta perché l'ultima regola dell'algoritmo è già "
                                     "nell'ultima posizione possibile (%1).")
                          .arg(userDB::kPosizioneMassimaRegola),
                      false);
    return;
  }
  r.AL02_POS = static_cast<double>(static_cast<qint64>(ultima) + 1);
  r.AL02_COMANDO = mRegole::kSeleziona;
  r.AL02_TIPO = mRegole::kRitardatari;
  r.AL02_DAL = 1;
  r.AL02_AL = 30;
  // The id of the row just written; none when the insert failed.
  qint64 nuovoId = 0;
  if (!userDB::Insert_AL02(r, &nuovoId)) {
    userDB::SegnaScritturaNonRiuscita();
    NonScritto(titolo, messaggio, nonAggiunta);
    return;
  }
  r.AL02_ID = nuovoId;
  // The rules are listed again when the page still shows that algorithm.
  if (stato_.idAlgoritmo == a.AL01_ID) RefreshDataRegole(&a, &r);
}

void contAlgoritmi::SalvaRegola() {
  AL01_ALGORITMI a;
  AL02_REGOLE r;
  if (!AlgoritmoSelezionato(a) || grdRegole->ListIndex() < 0) return;
  if (const QString perche = MotivoSenzaScrittura(); !perche.isEmpty()) {
    mFunz::ShowDialog(QStringLiteral("Salva regola"), QStringLiteral("Regola non salvata"),
                      QStringLiteral("La regola non è stata salvata perché ") + perche +
                          QStringLiteral(".\n\nI valori scelti restano nei campi."),
                      false);
    return;
  }
  if (!RegolaDaControlli(r)) return;
  // The values the player gave are checked; those the rule was read with
  // (a range start of 0, say, or numbers up to 99) are the rule as it runs,
  // and go back unchanged.
  if (const QString errore = mRegole::ErroreRegola(r, ValoriDati(r)); !errore.isEmpty()) {
    mFunz::ShowDialog(QStringLiteral("Regola non salvata"), QStringLiteral("Regola non valida"), errore, false);
    return;
  }
  // The rule as the fields hold it as the player presses the button is what
  // is written, also when the write waits for the file: for another
  // program's hold, the file's check, or the commands given before it.
  const QString cosa = QStringLiteral("la regola in posizione ") + QString::number(r.AL02_POS, 'f', 0) +
                       QStringLiteral(" dell'algoritmo ") + NomeAlgoritmo(a);
  userDB::ConDatabaseAperto(this, [this, a, r, cosa] { ScriviRegola(a, r, cosa); }, cosa);
}

void contAlgoritmi::ScriviRegola(const AL01_ALGORITMI& a, const AL02_REGOLE& r, const QString& cosa) {
  if (const QString perche = MotivoSenzaScritturaPer(a.AL01_ID); !perche.isEmpty()) {
    userDB::SegnaScritturaNonRiuscita();
    mFunz::ShowDialog(QStringLiteral("Salva regola"), QStringLiteral("Regola non salvata"),
                      QStringLiteral("La regola non è stata salvata perché ") + perche + QStringLiteral("."), false);
    return;
  }
  if (!Breve([&r] { return userDB::Update_AL02(r); })) {
    // Another program took the file since the command looked: written once
    // it lets go.
    if (userDB::NonIniziataPerPresa()) {
      userDB::AttendiRilascio(this, [this, a, r, cosa] { ScriviRegola(a, r, cosa); }, cosa);
      return;
    }
    // The edited values stay in the controls, to be saved again (not on a
    // damaged file).
    NonScritto(QStringLiteral("Salva regola"), QStringLiteral("Regola non salvata"),
               QStringLiteral("La regola non è stata salvata"),
               userDB::Danneggiato() ? QStringLiteral("I valori scelti restano nei campi.")
                                     : QStringLiteral("I valori scelti restano nei campi: si possono salvare di nuovo."));
    return;
  }
  // The rules are listed again when the page still shows that algorithm.
  if (stato_.idAlgoritmo == a.AL01_ID) Breve([&] { RefreshDataRegole(&a, &r); });
}

void contAlgoritmi::EliminaRegola() {
  AL01_ALGORITMI a;
  const int i = grdRegole->ListIndex();
  if (!AlgoritmoSelezionato(a) || i < 0) return;
  // The rule selected as the player presses the button is the one deleted,
  // also when the delete waits behind the file's check or the commands given
  // before it; named from now on, it does not wait for another program's
  // hold (CancellaRegola refuses it then).
  const AL02_REGOLE r = RegolaDaTag(grdRegole->RowTag(i));
  const QString cosa = QStringLiteral("l'eliminazione della regola in posizione ") +
                       QString::number(r.AL02_POS, 'f', 0) + QStringLiteral(" dell'algoritmo ") + NomeAlgoritmo(a);
  userDB::ScritturaSenzaAttesaDelRilascio(this, [this, a, r] { CancellaRegola(a, r); }, cosa);
}

void contAlgoritmi::CancellaRegola(const AL01_ALGORITMI& a, const AL02_REGOLE& r) {
  if (RifiutataSeTenuto(QStringLiteral("Elimina regola"), QStringLiteral("Regola non eliminata"),
                        QStringLiteral("La regola non è stata eliminata"))) {
    userDB::SegnaScritturaNonRiuscita();
    return;
  }
  if (!Breve([&r] { return userDB::Delete_AL02(r); })) {
    userDB::SegnaScritturaNonRiuscita();
    NonScritto(QStringLiteral("Elimina regola"), QStringLiteral("Regola non eliminata"),
               QStringLiteral("La regola non è stata eliminata"));
    return;
  }
  if (stato_.idAlgoritmo == a.AL01_ID) Breve([&] { RefreshDataRegole(&a, nullptr); });
}

void contAlgoritmi::SpostaRegola(int verso) {
  AL01_ALGORITMI a;
  const int i = grdRegole->ListIndex();
  const int j = i + verso;
  if (!AlgoritmoSelezionato(a) || i < 0 || j < 0 || j >= grdRegole->ListCount()) return;
  // The rule moves with what its controls hold as the player presses the
  // button, unsaved edits included, and no value of it is checked; its
  // neighbour is the one listed then. So also when the move waits behind
  // the file's check or the commands given before it; named from now on, it
  // does not wait for another program's hold (ScambiaRegole refuses it then).
  AL02_REGOLE spostata;
  if (!RegolaDaControlli(spostata)) return;
  const AL02_REGOLE vicina = RegolaDaTag(grdRegole->RowTag(j));
  const QString cosa = QStringLiteral("lo spostamento della regola in posizione ") +
                       QString::number(spostata.AL02_POS, 'f', 0) + QStringLiteral(" dell'algoritmo ") +
                       NomeAlgoritmo(a);
  userDB::ScritturaSenzaAttesaDelRilascio(
      this, [this, a, spostata, vicina, verso] { ScambiaRegole(a, spostata, vicina, verso); }, cosa);
}

void contAlgoritmi::ScambiaRegole(const AL01_ALGORITMI& a, AL02_REGOLE spostata, AL02_REGOLE vicina, int verso) {
  const QString titolo = verso > 0 ? QStringLiteral("Sposta dopo") : QStringLiteral("Sposta prima");
  if (RifiutataSeTenuto(titolo, QStringLiteral("Regola non spostata"),
                        QStringLiteral("Le regole sono rimaste al loro posto"))) {
    userDB::SegnaScritturaNonRiuscita();
    return;
  }
  // Moves that waited together each move the rule one place further: its
  // place and its neighbour as the list shows them now, read again after
  // each move, when the list shows its algorithm. At the end of the list
  // there is nothing more to move.
  if (stato_.idAlgoritmo == a.AL01_ID) {
    for (int k = 0; k < grdRegole->ListCount(); ++k) {
      if (RegolaDaTag(grdRegole->RowTag(k)).AL02_ID != spostata.AL02_ID) continue;
      const int j = k + verso;
      if (j < 0 || j >= grdRegole->ListCount()) return;
      spostata.AL02_POS = RegolaDaTag(grdRegole->RowTag(k)).AL02_POS;
      vicina = RegolaDaTag(grdRegole->RowTag(j));
      break;
    }
  }
  // Both rows are written in one transaction: never two rules at one place.
  if (!Breve([&] { return userDB::SpostaRegola(spostata, vicina); })) {
    userDB::SegnaScritturaNonRiuscita();
    NonScritto(titolo, QStringLiteral("Regola non spostata"), QStringLiteral("Le regole sono rimaste al loro posto"));
    return;
  }
  if (stato_.idAlgoritmo == a.AL01_ID) Breve([&] { RefreshDataRegole(&a, &spostata); });
}

void contAlgoritmi::SpostaRegolaGiu() { SpostaRegola(+1); }
void contAlgoritmi::SpostaRegolaSu() { SpostaRegola(-1); }

// The rule commands read the page as the player presses them, and give
// their writes to userDB (SalvaRegola, NuovaRegola, ...).
void contAlgoritmi::cmdNuovaRegola_Action() { NuovaRegola(); }
void contAlgoritmi::cmdSalvaRegola_Action() {
  // (A write named for the player from the press on: it waits for a file
  // another program holds, SalvaRegola.)
  SalvaRegola();
}
void contAlgoritmi::cmdEliminaRegola_Action() { EliminaRegola(); }
void contAlgoritmi::cmdSu_Action() { SpostaRegolaSu(); }
void contAlgoritmi::cmdGiù_Action() { SpostaRegolaGiu(); }
