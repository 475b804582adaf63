#include "wNomeSistema.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ControlPaint.h"
#include "CustButton.h"

namespace {

constexpr int kWidth = 410;
constexpr int kHeight = 145;
constexpr int kMaxName = 255;

QColor Rgb(quint32 rgb) { return ctlpaint::Rgb(rgb); }

CustButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left) {
  auto* b = new CustButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->SetCaption(caption);
  b->TextFont = QStringLiteral("Open Sans");
  b->TextSize = 14;
  b->TextBold = false;
  b->TextUnderline = false;
  b->Radius = 6;
  b->ColorBack = Rgb(0xFDC300);
  b->ColorBorder = Rgb(0xFDC300);
  b->ColorText = Rgb(0x333333);
  b->ColorBackOver = Rgb(0xFFD953);
  b->ColorBorderOver = Rgb(0xFDC300);
  b->ColorTextOver = Rgb(0x333333);
  b->ColorBackDown = Rgb(0xD7A700);
  b->ColorBorderDown = Rgb(0xFDC300);
  b->ColorTextDown = Rgb(0x333333);
  b->ColorBackDisable = Rgb(0xC0C0C0);
  b->ColorBorderDisable = Rgb(0x808080);
  b->ColorTextDisable = Rgb(0x808080);
  b->setFocusPolicy(Qt::NoFocus);
  b->setGeometry(left, 96, 150, 30);
  return b;
}

}  // namespace

wNomeSistema::wNomeSistema(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("wNomeSistema"));
  setWindowTitle(QStringLiteral("Nome sistema"));
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Rgb(0xFFFFFF));
  setPalette(p);

  lblNome = new QLabel(QStringLiteral("Nome Sistema"), this);
  lblNome->setObjectName(QStringLiteral("lblNome"));
  lblNome->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  QPalette lp = lblNome->palette();
  lp.setColor(QPalette::WindowText, Rgb(0x000000));
  lblNome->setPalette(lp);
  lblNome->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblNome->setTextInteractionFlags(Qt::NoTextInteraction);
  lblNome->setGeometry(20, 20, 370, 22);

  txtNome = new QLineEdit(QStringLiteral("Nome sistema"), this);
  txtNome->setObjectName(QStringLiteral("txtNome"));
  txtNome->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  txtNome->setMaxLength(kMaxName);
  txtNome->setFrame(true);
  QPalette tp = txtNome->palette();
  tp.setColor(QPalette::Text, Rgb(0x000000));
  tp.setColor(QPalette::Base, Rgb(0xFFFFFF));
  txtNome->setPalette(tp);
  txtNome->setGeometry(20, 54, 370, 30);
  txtNome->installEventFilter(this);

  cmdClose = MakeButton(this, "cmdClose", QStringLiteral("Annulla"), 20);
  cmdSalva = MakeButton(this, "cmdSalva", QStringLiteral("Salva"), 240);

  // The cancel button Esc activates; never the default, so Return does not
  // reach it.
  pushChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  pushChiudi->setObjectName(QStringLiteral("pushChiudi"));
  pushChiudi->setAutoDefault(false);
  pushChiudi->setDefault(false);
  pushChiudi->setFocusPolicy(Qt::NoFocus);
  pushChiudi->setGeometry(-130, -80, 80, 22);

  connect(cmdClose, &CustButton::Action, this, &wNomeSistema::cmdClose_Action);
  connect(cmdSalva, &CustButton::Action, this, &wNomeSistema::cmdSalva_Action);
  connect(pushChiudi, &QPushButton::clicked, this, &wNomeSistema::pushChiudi_Action);
}

wNomeSistema::~wNomeSistema() = default;

void wNomeSistema::ShowModalWithin(QWidget* owner) {
  if (owner) {
    const QRect o = owner->geometry();
    const int left = o.x() + static_cast<int>((o.width() - kWidth) / 2.0);
    const int top = o.y() + static_cast<int>((o.height() - kHeight) / 2.0);
    setParent(owner, windowFlags());
    move(left, top);
  }
  txtNome->selectAll();
  txtNome->setFocus();
  exec();
}

void wNomeSistema::cmdClose_Action() { AnnullaSalvataggio(); }

void wNomeSistema::txtNome_KeyUp(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) cmdSalva->Push();
}

void wNomeSistema::cmdSalva_Action() { SalvaSistema(); }

void wNomeSistema::pushChiudi_Action() { cmdClose->Push(); }

void wNomeSistema::AnnullaSalvataggio() {
  NomeSistema.clear();
  bDaSalvare = false;
  hide();
  done(QDialog::Rejected);
}

void wNomeSistema::SalvaSistema() {
  NomeSistema = txtNome->text().trimmed().left(kMaxName);
  bDaSalvare = true;
  hide();
  done(QDialog::Accepted);
}

void wNomeSistema::reject() { pushChiudi->click(); }

bool wNomeSistema::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtNome && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat()) txtNome_KeyUp(key->key());
  }
  return QDialog::eventFilter(watched, event);
}
