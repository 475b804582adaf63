#include "contImpStampante.h"

#include "ListGrid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "CampiCalibrazione.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "ListGrid.h"
#include "ImmaginiStampa.h"
#include "Motivi.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "mStampa.h"

namespace {

constexpr int kFormWidth = 1260;
const QString kTitolo = QStringLiteral("Impostazioni di stampa");

// Lines separated by carriage returns, as the help text is kept.
const char* const kHelp =
    "Creare un nuovo formato di stampa per la stampante con le dimensioni della schedina.\r"
    "\r"
    "Selezionare il nuovo formato creato prima di stampare le schedine.\r"
    "\r"
    "In genere le dimensioni della schedina del SuperEnalotto da 5 colonne sono:\r"
    "- Larghezza: 99 mm\r"
    "- Altezza: 220 mm\r"
    "- Margine sinistro: 0 mm\r"
    "- Margine destro: 0 mm\r"
    "- Margine in alto: 0 mm\r"
    "- Margine in basso: 0 mm\r\r\r";

// Where each field stands on the page (its caption 28 pixels above it): the
// frame that holds it, the caption label's index and the field's left and top.
struct Posto {
  int frame;
  int caption;
  int left;
  int top;
};
// In the order of calibrazione::Campi().
constexpr std::array<Posto, 17> kPosti{{
    {0, 6, 15, 53},   {0, 7, 275, 53},  {0, 10, 15, 114}, {0, 11, 275, 114}, {1, 8, 15, 193},  {1, 9, 275, 193},
    {2, 12, 15, 273}, {2, 13, 275, 273}, {2, 14, 15, 334}, {2, 15, 275, 334}, {2, 16, 15, 395}, {3, 17, 15, 473},
    {3, 18, 275, 473}, {3, 19, 15, 534}, {3, 20, 275, 534}, {3, 21, 15, 595}, {3, 22, 275, 595},
}};
// Frames as the form places them: left, top, width, height.
constexpr std::array<std::array<int, 4>, 4> kFrames{{{5, 25, 690, 130}, {5, 165, 690, 70}, {5, 245, 690, 190},
                                                     {5, 445, 690, 190}}};

// The narrowest the frames get: 10 points right of the second column of fields.
constexpr int kFramesLeast = 530;
// The slip picture, the help text and the log line as the form places them.
constexpr QRect kSlip(707, 20, 300, 660);
constexpr QRect kHelp23(1019, 20, 221, 411);
constexpr QRect kLog(5, 679, 689, 28);
// The top of the column of buttons on a page too low or too narrow for their
// row, at the latest.
constexpr int kColonnaPulsanti = 485;
// How often the end of the program's own work on the user database is
// looked for, when it kept a save from being written.
constexpr int kAttesaLavoroMs = 200;

// Focus order, by index into calibrazione::Campi(): reading order, frame by frame.
constexpr std::array<int, 17> kOrdineFocus{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void Colora(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(role, c);
  w->setPalette(p);
}

QFont OpenSans(int size, bool bold = false) { return ctlpaint::MakeFont(QStringLiteral("Open Sans"), size, bold, false); }

// The slip picture: its owner paints it.
class SlipCanvas : public QWidget {
 public:
  SlipCanvas(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), paint_(std::move(paint)) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    paint_(g);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

// A line of a square pen of size p whose top-left corner moves from (x1, y1)
// to (x2, y2): the area that square sweeps. A point draws one p x p dot.
void PenLine(QPainter& g, double x1, double y1, double x2, double y2, double p) {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 == x2 || y1 == y2) {
    g.fillRect(QRectF(x1, std::min(y1, y2), x2 - x1 + p, std::abs(y2 - y1) + p), Qt::black);
    return;
  }
  QPolygonF hull;
  if (y2 > y1) {
    hull << QPointF(x1, y1) << QPointF(x1 + p, y1) << QPointF(x2 + p, y2) << QPointF(x2 + p, y2 + p)
         << QPointF(x2, y2 + p) << QPointF(x1, y1 + p);
  } else {
    hull << QPointF(x1, y1) << QPointF(x2, y2) << QPointF(x2 + p, y2) << QPointF(x2 + p, y2 + p)
         << QPointF(x1 + p, y1 + p) << QPointF(x1, y1 + p);
  }
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::black);
  g.drawPolygon(hull);
}

}  // namespace

// ---- frame ----------------------------------------------------------------------------

contImpStampanteFrame::contImpStampanteFrame(QWidget* parent) : QWidget(parent) {}

void contImpStampanteFrame::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int w = width();
  const int h = height();
  g.fillRect(0, 0, w, h, FillColor);
  g.fillRect(0, 0, w, 1, BorderColorTopLeft);
  g.fillRect(0, 0, 1, h, BorderColorTopLeft);
  g.fillRect(0, h - 1, w, 1, BorderColorBottomRight);
  g.fillRect(w - 1, 0, 1, h, BorderColorBottomRight);
}

// ---- page -------------------------------------------------------------------------------

contImpStampante::contImpStampante(QWidget* parent) : QWidget(parent) {
  resize(kFormWidth, 719);
  setFocusPolicy(Qt::NoFocus);

  auto makeLabel = [this](int index, QWidget* parent, const QRect& r, const QString& text, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lbl%1").arg(index));
    l->setGeometry(r);
    l->setFont(OpenSans(14, bold));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    Colora(l, QPalette::WindowText, Qt::white);
    l->installEventFilter(this);
    lbl[index] = l;
    return l;
  };

  makeLabel(5, this, QRect(5, 0, 400, 20), QStringLiteral("Impostazioni di stampa per schedine a 5 colonne"), true);

  for (size_t i = 0; i < rct.size(); ++i) {
    rct[i] = new contImpStampanteFrame(this);
    rct[i]->setObjectName(QStringLiteral("rct%1").arg(i));
    const auto& f = kFrames[i];
    rct[i]->setGeometry(f[0], f[1], f[2], f[3]);
  }

  QLineEdit** fields[17] = {&txtZoomX,   &txtZoomY,   &txtOffsetX,  &txtOffsetY,   &txtSchedLarg, &txtSchedAlt,
                            &txtColLarg, &txtColAlt,  &txtColIniX,  &txtColIniY,   &txtColDistY,  &txtMarcLarg,
                            &txtMarcAlt, &txtMarcIniX, &txtMarcIniY, &txtMarcDistX, &txtMarcDistY};
  const auto& campi = calibrazione::Campi();
  for (size_t i = 0; i < campi.size(); ++i) {
    const Posto& at = kPosti[i];
    contImpStampanteFrame* frame = rct[static_cast<size_t>(at.frame)];
    const QPoint origin = frame->pos();
    makeLabel(at.caption, frame, QRect(at.left - origin.x(), at.top - 28 - origin.y(), 250, 28),
              QString::fromUtf8(campi[i].Didascalia), false);
    auto* t = new QLineEdit(QStringLiteral("0"), frame);
    t->setObjectName(QString::fromLatin1(campi[i].Nome));
    t->setGeometry(at.left - origin.x(), at.top - origin.y(), 250, 28);
    t->setFont(OpenSans(14));
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setFocusPolicy(Qt::StrongFocus);
    QPalette p = t->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      p.setColor(g, QPalette::Text, QColor(0x19, 0x19, 0x19));
      p.setColor(g, QPalette::Base, QColor(0xFF, 0xFE, 0xFE));
    }
    t->setPalette(p);
    t->installEventFilter(this);
    *fields[i] = t;
  }
  const auto all = Campi();
  for (size_t i = 1; i < kOrdineFocus.size(); ++i)
    QWidget::setTabOrder(all[static_cast<size_t>(kOrdineFocus[i - 1])], all[static_cast<size_t>(kOrdineFocus[i])]);

  auto makeButton = [this](const char* name, const QRect& r, const QString& caption) {
    auto* b = new CustButton(this, name, caption);
    b->setGeometry(r);
    return b;
  };
  cmdSalvaImpStampa = makeButton("cmdSalvaImpStampa", QRect(5, 650, 225, 30), QStringLiteral("Salva impostazioni di stampa"));
  cmdStampaDiProva = makeButton("cmdStampaDiProva", QRect(242, 650, 220, 30), QStringLiteral("Prova di stampa schedina"));
  cmdResetDefault = makeButton("cmdResetDefault", QRect(474, 650, 220, 30), QStringLiteral("Reset parametri di default"));
  connect(cmdSalvaImpStampa, &CustButton::Action, this, &contImpStampante::cmdSalvaImpStampa_Action);
  connect(cmdStampaDiProva, &CustButton::Action, this, &contImpStampante::cmdStampaDiProva_Action);
  connect(cmdResetDefault, &CustButton::Action, this, &contImpStampante::cmdResetDefault_Action);

  lblLog = new QLabel(QStringLiteral("........"), this);
  lblLog->setObjectName(QStringLiteral("lblLog"));
  lblLog->setGeometry(kLog);
  lblLog->setFont(OpenSans(12));
  lblLog->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Colora(lblLog, QPalette::WindowText, Qt::white);
  lblLog->installEventFilter(this);
  lblLog->hide();

  cnvSchedina = new SlipCanvas(this, [this](QPainter& g) { cnvSchedina_Paint(g); });
  cnvSchedina->setObjectName(QStringLiteral("cnvSchedina"));
  cnvSchedina->setGeometry(kSlip);

  QLabel* help = makeLabel(23, this, kHelp23, QString::fromUtf8(kHelp).replace('\r', '\n'), false);
  help->setWordWrap(true);
  help->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  RefreshColor();
}

contImpStampante::~contImpStampante() = default;

std::array<QLineEdit*, 17> contImpStampante::Campi() const {
  return {txtZoomX,   txtZoomY,   txtOffsetX,  txtOffsetY,  txtSchedLarg, txtSchedAlt,  txtColLarg,  txtColAlt,  txtColIniX,
          txtColIniY, txtColDistY, txtMarcLarg, txtMarcAlt, txtMarcIniX,  txtMarcIniY, txtMarcDistX, txtMarcDistY};
}

void contImpStampante::ImpostaColori(const QColor& sfondo, const QColor& bordo) {
  stato_.BackColor = sfondo;
  stato_.BorderColor = bordo;
  RefreshColor();
}

void contImpStampante::MettiFuocoSulPrimoCampo() {
  // A message box closed before the page showed (the calibration that could
  // not be read) gives the focus back to no window when no window manager
  // does it: the field would show no cursor and the picture no mark.
  QWidget* finestra = window();
  if (finestra->isVisible() && !finestra->isActiveWindow()) finestra->activateWindow();
  txtZoomX->setFocus(Qt::OtherFocusReason);
  // The mark does not wait for the focus to arrive.
  stato_.iCurrfocus = calibrazione::Campi()[0].IndiceFocus;
  cnvSchedina->update();
}

void contImpStampante::RefreshColor() {
  for (contImpStampanteFrame* f : rct) {
    f->FillColor = stato_.BackColor;
    f->BorderColorBottomRight = stato_.BorderColor;
    f->BorderColorTopLeft = stato_.BorderColor;
    f->update();
  }
}

void contImpStampante::MostraLog(const QString& text) {
  lblLog->setText(text);
  lblLog->show();
  AdattaLog();
}

void contImpStampante::AdattaLog() {
  // One line when the text fits it; otherwise the text wraps onto the room
  // below, in a smaller font when that is not enough: it is never cut.
  const QRect r = rigaLog_.isValid() ? rigaLog_ : kLog;
  const QRect spazio = spazioLog_.isValid() ? spazioLog_ : r;
  const int room = spazio.height();
  QFont f = OpenSans(12);
  lblLog->setFont(f);
  if (QFontMetrics(f).horizontalAdvance(lblLog->text()) <= r.width()) {
    lblLog->setWordWrap(false);
    lblLog->setGeometry(r);
    return;
  }
  lblLog->setWordWrap(true);
  int need = lblLog->heightForWidth(spazio.width());
  for (int px = 11; need > room && px >= 8; --px) {
    f = OpenSans(px);
    lblLog->setFont(f);
    need = lblLog->heightForWidth(spazio.width());
  }
  lblLog->setGeometry(spazio.x(), spazio.y(), spazio.width(), std::clamp(need, std::min(r.height(), room), room));
}

bool contImpStampante::LeggiCampi() {
  // While the file's opening waits (another program held it at the start),
  // there is nothing to read yet: why is said as for any reading.
  if (!userDB::Resolve().IsConnected() && userDB::InAttesa()) {
    nonLette_ = userDB::MotivoNonAperto();
    return false;
  }
  const auto p = userDB::GetClass_IM01();
  if (!p) {
    nonLette_ = userDB::Motivo();
    return false;
  }
  const auto fields = Campi();
  const auto& campi = calibrazione::Campi();
  for (size_t i = 0; i < campi.size(); ++i)
    fields[i]->setText(calibrazione::TestoCampo((*p).*(campi[i].Valore), campi[i].DecimaliMostrati));
  letti_ = true;
  nonLette_.clear();
  // The line of a failed reading goes; the last save's, if any, comes back.
  if (logDiLettura_) {
    logDiLettura_ = false;
    if (logSalvataggio_.isEmpty()) {
      lblLog->hide();
    } else {
      MostraLog(logSalvataggio_);
    }
  }
  return true;
}

void contImpStampante::LoadSettings() {
  if (LeggiCampi()) return;
  // Fields that never showed the stored calibration stay empty, not "0"; the
  // others keep what they showed.
  if (!letti_)
    for (QLineEdit* f : Campi()) f->clear();
  DiNonLette(true);
}

void contImpStampante::DiNonLette(bool nuovaBase) {
  MostraLog(QStringLiteral("Impossibile leggere le impostazioni di stampa: ") + nonLette_ + QStringLiteral("."));
  logDiLettura_ = true;
  // What the fields show now, for what the player types from now on to be
  // told apart (a base kept while fields typed into still wait).
  if (nuovaBase) {
    campiNonLetti_.clear();
    for (QLineEdit* f : Campi()) campiNonLetti_ << f->text();
  }
  // A hold is said once for all the pages (the start's message, or the
  // first page's); the line above stays.
  if (userDB::Occupato()) {
    userDB::DiPresa(kTitolo, QStringLiteral("Impostazioni non lette."),
                    QStringLiteral("Le impostazioni di stampa non sono state lette perché ") + nonLette_ +
                        (letti_ ? QStringLiteral(". I campi mostrano i valori di prima.")
                                : QStringLiteral(". I campi restano vuoti finché non si possono leggere.")));
  }
}

void contImpStampante::LeggiTenendoIlDigitato() {
  const auto fields = Campi();
  // The fields the player typed into since the reading failed keep what was
  // typed; the others get the stored calibration.
  QList<int> scritti;
  QStringList ora;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    ora << fields[i]->text();
    if (logDiLettura_ && fields[i]->text() != campiNonLetti_.value(i)) scritti << i;
  }
  if (scritti.isEmpty()) {
    LoadSettings();
    return;
  }
  if (!LeggiCampi()) {
    DiNonLette(false);
    return;
  }
  for (int i : scritti) fields[i]->setText(ora[i]);
  // The line says what the fields show: nothing of the hold any more.
  MostraLog(scritti.size() == 1
                ? QStringLiteral("Impostazioni di stampa lette: il campo scritto nel frattempo mostra ciò che è "
                                 "stato scritto, non ancora salvato.")
                : QStringLiteral("Impostazioni di stampa lette: i campi scritti nel frattempo mostrano ciò che è "
                                 "stato scritto, non ancora salvato."));
}

void contImpStampante::ImpostaAvviso(const QString& avviso) {
  if (avviso == avviso_) return;
  avviso_ = avviso;
  const bool spento = !avviso.isEmpty();
  if (!lblAvviso) lblAvviso = ListGrid::NuovoAvviso(this, QStringLiteral("lblAvviso"));
  // No value stands in the fields while none could be read: never the
  // form's 0 that a save would store. What the player typed stays.
  for (QLineEdit* f : Campi()) {
    if (spento && !letti_ && f->text() == QLatin1String("0")) f->clear();
    f->setEnabled(!spento);
  }
  for (CustButton* b : {cmdSalvaImpStampa, cmdStampaDiProva, cmdResetDefault}) b->setEnabled(!spento);
  lblAvviso->setText(avviso);
  lblAvviso->setVisible(spento);
  // The notice stands under the buttons, where the log line does, which it
  // replaces meanwhile; the line comes back with it when it has something to
  // say. The buttons make room for it (ResizeObjects).
  if (spento) lblLog->hide();
  else if (!lblLog->text().isEmpty() && (logDiLettura_ || !logSalvataggio_.isEmpty())) lblLog->show();
  ResizeObjects();
}

void contImpStampante::PosizionaAvviso() {
  if (!lblAvviso) return;
  // Under the buttons, whole, in the page's type: the buttons stand where
  // there is room for it (ResizeObjects).
  lblAvviso->setGeometry(spazioAvviso_.x(), spazioAvviso_.y(), spazioAvviso_.width(),
                         std::min(AltezzaAvviso(spazioAvviso_.width()), spazioAvviso_.height()));
  lblAvviso->raise();
}

int contImpStampante::AltezzaAvviso(int larghezza) const {
  if (!lblAvviso) return 0;
  lblAvviso->setWordWrap(true);
  lblAvviso->setMargin(3);
  lblAvviso->setFont(OpenSans(12));
  return std::max(kLog.height(), lblAvviso->heightForWidth(larghezza));
}

void contImpStampante::RileggiSeNonLette() {
  if (!logDiLettura_ || nonLette_.isEmpty()) return;
  LeggiTenendoIlDigitato();
}

void contImpStampante::LeggiSeVuoti() {
  if (letti_) return;
  const auto fields = Campi();
  if (std::all_of(fields.begin(), fields.end(), [](QLineEdit* f) { return f->text().trimmed().isEmpty(); }))
    LoadSettings();
}

bool contImpStampante::SaveSettings() {
  const auto fields = Campi();
  const auto& campi = calibrazione::Campi();
  // Fields left empty because the calibration could not be read get it now;
  // what was typed into the others is kept.
  if (!letti_ && std::any_of(fields.begin(), fields.end(), [](QLineEdit* f) { return f->text().trimmed().isEmpty(); })) {
    std::array<QString, 17> scritti;
    for (size_t i = 0; i < fields.size(); ++i) scritti[i] = fields[i]->text();
    if (!LeggiCampi()) {
      mFunz::ShowDialog(kTitolo, QStringLiteral("Impostazioni non salvate: i campi sono vuoti."),
                        QStringLiteral("Le impostazioni di stampa non sono state lette perché ") + nonLette_ +
                            QStringLiteral(". Nulla è stato salvato."),
                        false);
      return false;
    }
    for (size_t i = 0; i < fields.size(); ++i)
      if (!scritti[i].trimmed().isEmpty()) fields[i]->setText(scritti[i]);
  }
  IM01_IMP_STAMPANTE rec;
  rec.IM01_ID = 1;
  for (size_t i = 0; i < campi.size(); ++i) {
    const QString caption = QString::fromUtf8(campi[i].Didascalia);
    const auto value = calibrazione::LeggiNumero(fields[i]->text());
    const QString why = value ? calibrazione::Rifiuto(campi[i], *value) : QStringLiteral("non contiene un numero");
    if (!why.isEmpty()) {
      QString explanation = value ? calibrazione::SpiegazioneRifiuto(campi[i])
                                  : QStringLiteral("Scrivere un numero, ad esempio 1,5.");
      explanation += QString(explanation.isEmpty() ? "" : " ") + QStringLiteral("Nulla è stato salvato.");
      mFunz::ShowDialog(kTitolo, "\"" + caption + "\" " + why + ".", explanation, false);
      fields[i]->setFocus();
      fields[i]->selectAll();
      return false;
    }
    rec.*(campi[i].Valore) = *value;
  }
  // A file not yet given the program's layout at its opening (a full disk)
  // is given it first; while it cannot be, nothing is tried, and the page
  // says why.
  if (!userDB::AggiornamentoMancato().isEmpty()) {
    if (const QString perche = userDB::MotivoNonScrivibile(); !perche.isEmpty()) {
      logDiLettura_ = false;
      logSalvataggio_ = QStringLiteral("Impostazioni non salvate: ") + perche + QStringLiteral(".");
      MostraLog(logSalvataggio_);
      mFunz::ShowDialog(kTitolo, QStringLiteral("Impostazioni non salvate."),
                        QStringLiteral("Le impostazioni di stampa non sono state salvate perché ") + perche +
                            QStringLiteral(". I campi mostrano ancora ciò che è stato scritto."),
                        false);
      return false;
    }
  }
  bool saved = false;
  // A database kept busy by another program is waited for only briefly, then
  // told; the fields keep what was typed.
  const QString status = [&rec, &saved] {
    const userDB::AttesaBreve attesa;
    return userDB::Update_IM01(rec, &saved).trimmed();
  }();
  logDiLettura_ = false;
  if (saved) {
    logSalvataggio_ = status;
    MostraLog(status);
    return true;
  }
  // What went wrong, in Italian, on the page and in the message (SQLite's
  // words only as an Italian detail); the fields keep what was typed.
  if (!userDB::UltimaLetturaFallita()) {
    logSalvataggio_ = status;
    MostraLog(status);
    mFunz::ShowDialog(kTitolo, QStringLiteral("Impostazioni non salvate."), motivo::DaTesto(status), false);
    return false;
  }
  // Another program took the file since the command looked: nothing was
  // begun nor said; the caller waits for it to let go (SalvaQuandoLibero).
  if (userDB::NonIniziataPerPresa()) return false;
  const QString perche = userDB::Motivo();
  logSalvataggio_ = QStringLiteral("Impostazioni non salvate: ") + perche + QStringLiteral(".");
  MostraLog(logSalvataggio_);
  if (userDB::Occupato()) AttendiFinePresa(logSalvataggio_);
  // A refusal of its own, which stays until the player closes it.
  mFunz::ShowDialog(kTitolo, QStringLiteral("Impostazioni non salvate."),
                    motivo::ConDettaglio(QStringLiteral("Le impostazioni di stampa non sono state salvate perché ") +
                                             perche + QStringLiteral(". I campi mostrano ancora ciò che è stato scritto.") +
                                             (userDB::RipristinoNonFinito().isEmpty()
                                                  ? motivo::RimedioSpazio(perche)
                                                  : QStringLiteral(" ") + userDB::RipristinoNonFinito()),
                                         userDB::Dettaglio()),
                    false);
  return false;
}

void contImpStampante::AttendiFinePresa(const QString& riga) {
  // Held by the program's own work (a system's save, a reading of its
  // columns): looked at again in a moment, until it ends.
  if (userDB::ScritturaInCorso() || userDB::LettureProprie()) {
    QTimer::singleShot(kAttesaLavoroMs, this, [this, riga] {
      if (userDB::ScritturaInCorso() || userDB::LettureProprie()) AttendiFinePresa(riga);
      else FinePresaSulLog(riga);
    });
    return;
  }
  // Held by another program: the main window watches the file, and says
  // when it can be read again.
  userDB::QuandoLibero(this, [this, riga] { FinePresaSulLog(riga); });
}

void contImpStampante::FinePresaSulLog(const QString& riga) {
  // A later save, or reading, has said something else meanwhile.
  if (logSalvataggio_ != riga) return;
  // A file that can be read may still be held for a reading of another
  // program's, which keeps a write from ending: the line stays while any
  // hold does, looked at again from SQLite's locks (a look that takes none).
  switch (DbSQLite::PresaDiAltri(userDB::Resolve().DatabaseFile)) {
    case DbSQLite::Presa::Lettura:
    case DbSQLite::Presa::Scrittura:
    case DbSQLite::Presa::Esclusiva:
      QTimer::singleShot(userDB::kRiprovaMs, this, [this, riga] { FinePresaSulLog(riga); });
      return;
    case DbSQLite::Presa::Nessuna:
    case DbSQLite::Presa::Sconosciuta:
      break;
  }
  logSalvataggio_ = QStringLiteral("Impostazioni non ancora salvate: il ") + userDB::NomeFile() +
                    QStringLiteral(" ora è libero, i campi mostrano ciò che è stato scritto.");
  if (lblLog->text() != riga) return;
  // Under a notice the line waits for the notice to go (ImpostaAvviso).
  if (avviso_.isEmpty()) {
    MostraLog(logSalvataggio_);
  } else {
    lblLog->setText(logSalvataggio_);
    AdattaLog();
  }
}

void contImpStampante::ResetDefaultSettings() {
  const IM01_IMP_STAMPANTE factory = userDB::ImpostazioniDiFabbrica();
  const auto fields = Campi();
  const auto& campi = calibrazione::Campi();
  for (size_t i = 0; i < campi.size(); ++i)
    fields[i]->setText(calibrazione::TestoCampo(factory.*(campi[i].Valore), campi[i].DecimaliMostrati));
}

void contImpStampante::ResizeObjects() {
  const int h = height();
  // Below the design width the frames give up their empty right-hand part
  // (down to 10 points right of the fields), and the picture, the help text
  // and the column of buttons move left by as much.
  const int shift = std::clamp(kFormWidth - width(), 0, kFrames[0][2] - kFramesLeast);
  for (contImpStampanteFrame* f : rct) f->resize(kFrames[0][2] - shift, f->height());
  // Below the height it was drawn for, the slip picture shrinks to stay whole.
  const int slipHeight = std::min(kSlip.height(), std::max(1, h - kSlip.top()));
  const int slipWidth = static_cast<int>(std::lround(double(kSlip.width()) * slipHeight / kSlip.height()));
  cnvSchedina->setGeometry(kSlip.left() - shift, kSlip.top(), slipWidth, slipHeight);
  // The help text and the log line keep their distance from the right edge.
  const int helpLeft = cnvSchedina->geometry().right() + 1 + (kHelp23.left() - kSlip.right() - 1);
  lbl[23]->setGeometry(helpLeft, kHelp23.top(), std::max(0, width() - helpLeft - (kFormWidth - kHelp23.right() - 1)),
                       lbl[23]->height());

  const bool full = h >= 681;
  if (full) {
    static constexpr std::array<int, 4> kHeights{130, 70, 190, 190};
    for (size_t i = 0; i < 4; ++i) rct[i]->resize(rct[i]->width(), kHeights[i]);
    rct[1]->move(rct[1]->x(), 165);
    rct[2]->move(rct[2]->x(), 245);
    rct[3]->move(rct[3]->x(), 445);
  } else {
    static constexpr std::array<int, 4> kHeights{125, 65, 185, 185};
    for (size_t i = 0; i < 4; ++i) rct[i]->resize(rct[i]->width(), kHeights[i]);
    for (size_t k = 1; k < 4; ++k) rct[k]->move(rct[k]->x(), rct[k - 1]->y() + rct[k - 1]->height() + 5);
  }
  // The row of buttons under the frames needs their design width and the
  // room of the log line under it, and the room of the notice, when there is
  // one, across the page; otherwise the buttons stand in a column under the
  // help text: from 20 points under its last line (at 485 at the latest), so
  // that the log line and the notice under them have room for their text in
  // the page's type at any height, the smallest window's included.
  const int sottoRiga = 650 + cmdSalvaImpStampa->height();
  const QRect avvisoSottoRiga(kLog.left(), sottoRiga, std::max(0, width() - kLog.left() - (kFormWidth - kHelp23.right() - 1)),
                              h - sottoRiga);
  const bool inRiga = full && shift == 0 && h >= kLog.bottom() + 1 &&
                      (avviso_.isEmpty() || AltezzaAvviso(avvisoSottoRiga.width()) <= avvisoSottoRiga.height());
  if (inRiga) {
    lbl[23]->resize(lbl[23]->width(), kHelp23.height());
    lbl[23]->show();
    cmdSalvaImpStampa->setGeometry(5, 650, 225, cmdSalvaImpStampa->height());
    cmdStampaDiProva->setGeometry(242, cmdSalvaImpStampa->y(), 220, cmdStampaDiProva->height());
    cmdResetDefault->setGeometry(474, cmdSalvaImpStampa->y(), 220, cmdResetDefault->height());
  } else {
    // The help text as high as its lines: the column stands under them. A
    // notice too long for the room under them takes the help text's room
    // while it stands (the page can do nothing meanwhile); the help text
    // comes back with it.
    const int testo = std::clamp(lbl[23]->heightForWidth(lbl[23]->width()), 0, kHelp23.height());
    const int colonna = 3 * cmdSalvaImpStampa->height() + 2 * 10;
    const bool senzaAiuto =
        !avviso_.isEmpty() && kHelp23.top() + testo + 20 + colonna + 10 + AltezzaAvviso(lbl[23]->width()) > h;
    lbl[23]->resize(lbl[23]->width(), testo);
    lbl[23]->setVisible(!senzaAiuto);
    const int sopra = senzaAiuto ? kHelp23.top() : std::min(kColonnaPulsanti, kHelp23.top() + testo + 20);
    cmdSalvaImpStampa->setGeometry(helpLeft, sopra, 210, cmdSalvaImpStampa->height());
    const QRect s = cmdSalvaImpStampa->geometry();
    cmdStampaDiProva->setGeometry(s.x(), s.y() + s.height() + 10, s.width(), cmdStampaDiProva->height());
    const QRect p = cmdStampaDiProva->geometry();
    cmdResetDefault->setGeometry(s.x(), p.y() + p.height() + 10, s.width(), cmdResetDefault->height());
  }
  // The log line stands under the buttons: under the row where the form puts
  // it, or under the column, as wide as the help text. A wrapped text takes
  // the room from there to the page's bottom. The notice stands there too:
  // under the row, across the page.
  if (inRiga) {
    rigaLog_ = QRect(kLog.left(), kLog.top(), std::max(0, width() - kLog.left() - (kFormWidth - kLog.right() - 1)),
                     kLog.height());
    const int sopra = std::max(kLog.top(), sottoRiga);
    spazioLog_ = QRect(rigaLog_.left(), sopra, rigaLog_.width(), std::max(kLog.height(), h - sopra));
    spazioAvviso_ = avvisoSottoRiga;
  } else {
    const int sotto = cmdResetDefault->geometry().bottom() + 1 + 10;
    rigaLog_ = QRect(helpLeft, sotto, lbl[23]->width(), kLog.height());
    spazioLog_ = QRect(helpLeft, sotto, lbl[23]->width(), std::max(kLog.height(), h - sotto));
    spazioAvviso_ = spazioLog_;
  }
  AdattaLog();
  PosizionaAvviso();
}

void contImpStampante::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeObjects();
}

// The commands open first a user database the start left waiting for
// another program, when that program has let it go, and wait for one that
// another program holds (userDB::ConDatabaseAperto).
void contImpStampante::cmdSalvaImpStampa_Action() { SalvaQuandoLibero(false, false); }

void contImpStampante::cmdStampaDiProva_Action() {
  // One print at a time: while another goes on, nothing is saved either.
  if (mStampa::StampaGiaInCorso(QStringLiteral("Prova di stampa schedina"))) return;
  SalvaQuandoLibero(true, false);
}

void contImpStampante::SalvaQuandoLibero(bool prova, bool rilascio) {
  // The fields are read when the save runs: what was typed meanwhile is
  // saved too. A save that waited and then could not be made is one the
  // player asked for that did not happen (a close that waited for it stays).
  auto comando = [this, prova] {
    salvataggioInAttesa_ = false;
    if (SaveSettings()) {
      // A save that waited runs from the queue of commands: the print
      // dialogs open from the event loop, not inside it.
      if (prova && mFunz::InComandoInCoda()) QTimer::singleShot(0, this, [] { mStampa::AvviaTestDiStampa(); });
      else if (prova) mStampa::AvviaTestDiStampa();
      return;
    }
    // Another program took the file since the command looked: the save
    // waits for it to let go.
    if (userDB::NonIniziataPerPresa()) {
      SalvaQuandoLibero(prova, true);
      return;
    }
    userDB::SegnaScritturaNonRiuscita();
  };
  const QString cosa = QStringLiteral("le impostazioni di stampa");
  bool subito = false;
  if (rilascio) userDB::AttendiRilascio(this, comando, cosa);
  else subito = userDB::ConDatabaseAperto(this, comando, cosa);
  if (subito) return;
  salvataggioInAttesa_ = true;
  provaInAttesa_ = prova;
  MostraAttesaSalvataggio("il " + userDB::NomeFile() + QStringLiteral(" è disponibile"));
}

void contImpStampante::MostraAttesaSalvataggio(const QString& attesa) {
  if (!salvataggioInAttesa_ || attesa.isEmpty()) return;
  MostraLog((provaInAttesa_ ? QStringLiteral("Le impostazioni di stampa saranno salvate, e la prova stampata, appena ")
                            : QStringLiteral("Le impostazioni di stampa saranno salvate appena ")) +
            attesa + QStringLiteral("."));
}

void contImpStampante::cmdResetDefault_Action() { ResetDefaultSettings(); }

bool contImpStampante::lbl_MouseDown(int, int, int) { return false; }

bool contImpStampante::lblLog_MouseDown(int, int) { return false; }

bool contImpStampante::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const auto fields = Campi();
    const auto& campi = calibrazione::Campi();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i] == watched) {
        stato_.iCurrfocus = campi[i].IndiceFocus;
        cnvSchedina->update();
        break;
      }
    }
  } else if (event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (watched == lblLog) return lblLog_MouseDown(at.x(), at.y());
    for (auto it = lbl.cbegin(); it != lbl.cend(); ++it) {
      if (it.value() == watched) return lbl_MouseDown(it.key(), at.x(), at.y());
    }
  }
  return QWidget::eventFilter(watched, event);
}

void contImpStampante::cnvSchedina_Paint(QPainter& g) {
  // On a short page the canvas is smaller than the picture: both the picture
  // and the mark are drawn to its scale.
  const QImage& slip = immagini::ImgSchedina();
  if (cnvSchedina->size() != slip.size()) {
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    g.scale(double(cnvSchedina->width()) / slip.width(), double(cnvSchedina->height()) / slip.height());
  }
  g.drawImage(QPoint(0, 0), slip);
  DisegnaSegno(g, stato_.iCurrfocus, slip.width(), slip.height());
}

void contImpStampante::DisegnaSegno(QPainter& g, qint64 index, int w, int h) {
  if (index < 0 || index > 14) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  const double W = w;
  const double H = h;
  struct L {
    double x1, y1, x2, y2;
  };
  auto draw = [&g](double pen, std::initializer_list<L> lines) {
    for (const L& l : lines) PenLine(g, l.x1, l.y1, l.x2, l.y2, pen);
  };
  switch (index) {
    case 0:
      draw(6, {{0, 0, W - 6, H - 6},
               {0, 0, 20, 0},
               {0, 0, 0, 20},
               {W - 6, 0, W - 26, 0},
               {W - 6, 0, W - 6, 20},
               {W - 6, 0, 0, H - 6},
               {0, H - 6, 0, H - 26},
               {0, H - 6, 20, H - 6},
               {W - 6, H - 6, W - 26, H - 6},
               {W - 6, H - 6, W - 6, H - 26}});
      break;
    case 1:
      draw(6, {{0, 30, W - 6, 30}, {0, 25, 0, 35}, {W - 6, 25, W - 6, 35}});
      break;
    case 2:
      draw(6, {{W - 30, 0, W - 30, H - 6}, {W - 35, 0, W - 25, 0}, {W - 35, H - 6, W - 25, H - 6}});
      break;
    case 3:
      draw(6, {{28, 75, W - 51, 75}, {28, 70, 28, 80}, {W - 51, 70, W - 51, 80}});
      break;
    case 4:
      draw(6, {{W - 40, 85, W - 40, 145}, {W - 45, 85, W - 35, 85}, {W - 45, 145, W - 35, 145}});
      break;
    case 5:
      draw(6, {{0, 90, 22, 90}, {0, 85, 0, 95}, {22, 85, 22, 95}});
      break;
    case 6:
      draw(6, {{40, 0, 40, 80}, {35, 0, 45, 0}, {35, 80, 45, 80}});
      break;
    case 7:
      draw(3, {{20, 84, 20, 157},
               {15, 84, 25, 84},
               {15, 157, 25, 157},
               {W - 45, 84, W - 45, 157},
               {W - 50, 84, W - 40, 84},
               {W - 50, 157, W - 40, 157}});
      break;
    case 8:
      draw(4, {{28, 86, 36, 86}});
      break;
    case 9:
      draw(4, {{37, 86, 37, 92}});
      break;
    case 10:
      draw(4, {{27, 84, 27, 84}});
      break;
    case 11: {
      double x = 40;
      for (int i = 0; i < 14; ++i) {
        PenLine(g, x, 89, x, 89, 4);
        x += 15.2;
      }
      break;
    }
    case 12: {
      double y = 95;
      for (int i = 0; i < 5; ++i) {
        PenLine(g, 33, y, 33, y, 4);
        y += 10.5;
      }
      break;
    }
    case 13:
      draw(6, {{0, 0, 0, H - 6}});
      break;
    case 14:
      draw(6, {{0, 0, W - 6, 0}});
      break;
  }
  g.restore();
}
