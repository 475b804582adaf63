/*
 * Small fixed-size dialog that asks for a name and hands the answer to the subclass through
 * ImpostaNome. Every way out ends in Conferma or AnnullaSalvataggio, which set the name and
 * bDaSalvare before calling done(). Chiedi shows the dialog either in a blocking loop or as an
 * open window with a callback, and the dialog then deletes itself, so it must be created with new
 * and not used after the answer.
 */
#include "wNomeBase.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "ControlPaint.h"
#include "CustButton.h"
#include "mFunz.h"

namespace {

constexpr int kWidth = 410;
constexpr int kHeight = 145;

}  // namespace

wNomeBase::wNomeBase(const QString& title, const QString& caption, const QString& proposta, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(title);
  setFixedSize(kWidth, kHeight);
  setSizeGripEnabled(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  const QFont font = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false);

  lblNome = new QLabel(caption, this);
  lblNome->setObjectName("lblNome");
  lblNome->setGeometry(20, 20, 370, 22);
  lblNome->setFont(font);
  QPalette lp = lblNome->palette();
  lp.setColor(QPalette::WindowText, Qt::black);
  lblNome->setPalette(lp);

  cmdClose = new CustButton(this, "cmdClose", QStringLiteral("Annulla"));
  cmdClose->setGeometry(20, 96, 150, 30);

  txtNome = new QLineEdit(proposta, this);
  txtNome->setObjectName("txtNome");
  txtNome->setGeometry(20, 54, 370, 30);
  txtNome->setFont(font);
  // A longer proposta is cut to kMaxNome here, since QLineEdit truncates the text it already
  // holds.
  txtNome->setMaxLength(kMaxNome);
  QPalette tp = txtNome->palette();
  tp.setColor(QPalette::Text, Qt::black);
  tp.setColor(QPalette::Base, Qt::white);
  txtNome->setPalette(tp);
  txtNome->installEventFilter(this);

  cmdSalva = new CustButton(this, "cmdSalva", QStringLiteral("Salva"));
  cmdSalva->setGeometry(240, 96, 150, 30);

  // Escape presses it; Return must never reach it.
  pushChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  pushChiudi->setObjectName("pushChiudi");
  pushChiudi->setGeometry(-130, -80, 80, 22);
  // Push buttons in a QDialog are auto-default, so Return in the text field could otherwise click
  // this one and cancel.
  pushChiudi->setAutoDefault(false);
  pushChiudi->setDefault(false);
  pushChiudi->setFocusPolicy(Qt::NoFocus);

  connect(cmdSalva, &CustButton::Action, this, &wNomeBase::cmdSalva_Action);
  connect(cmdClose, &CustButton::Action, this, &wNomeBase::cmdClose_Action);
  connect(pushChiudi, &QPushButton::clicked, this, &wNomeBase::pushChiudi_Action);
  txtNome->setFocus();
}

wNomeBase::~wNomeBase() = default;

// Centres the dialog on the owner, dropping fractions: an owner at y 50 and 700 high with a dialog
// 145 high gives 50 + 277.5, so 327.
QPoint wNomeBase::PosizioneSu(const QRect& owner, const QSize& dialog) {
  const double left = owner.left() + (owner.width() - dialog.width()) / 2.0;
  const double top = owner.top() + (owner.height() - dialog.height()) / 2.0;
  return {static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top))};
}

void wNomeBase::Prepara(QWidget* owner) {
  if (owner) {
    const QPoint at = PosizioneSu(owner->geometry(), size());
    setGeometry(at.x(), at.y(), width(), height());
  }
  txtNome->selectAll();
  txtNome->setFocus();
}

void wNomeBase::ShowModalWithin(QWidget* owner) {
  Prepara(owner);
  exec();
}

void wNomeBase::ApriSopra(QWidget* owner, std::function<void()> fatto) {
  Prepara(owner);
  // Open until it is answered, for whatever waits its turn.
  connect(this, &QDialog::finished, this,
          [this, aperto = mFunz::DialogoInCorso(), fatto = std::move(fatto)]() mutable {
            // The hold is released before fatto runs, so fatto no longer counts this dialog as
            // open. deleteLater waits for the event loop, so the dialog still exists while fatto
            // runs.
            aperto.reset();
            deleteLater();
            if (fatto) fatto();
          });
  open();
}

// Inside a queued command this returns at once and fatto runs later, on finished; otherwise it
// blocks until the answer and fatto has run by the time it returns. Callers must put what depends
// on the answer in fatto.
void wNomeBase::Chiedi(QWidget* owner, std::function<void()> fatto) {
  if (mFunz::InComandoInCoda()) {
    ApriSopra(owner, std::move(fatto));
    return;
  }
  ShowModalWithin(owner);
  if (fatto) fatto();
  deleteLater();
}

void wNomeBase::Conferma() {
  // Set before done(), which ends exec() or emits finished and so lets fatto run. An empty text is
  // accepted too: bDaSalvare, not the name, tells a save from a cancel.
  ImpostaNome(txtNome->text().trimmed().left(kMaxNome));
  bDaSalvare = true;
  done(QDialog::Accepted);
}

void wNomeBase::AnnullaSalvataggio() {
  ImpostaNome(QString());
  bDaSalvare = false;
  done(QDialog::Rejected);
}

void wNomeBase::cmdSalva_Action() { Conferma(); }
void wNomeBase::cmdClose_Action() { AnnullaSalvataggio(); }
void wNomeBase::pushChiudi_Action() { cmdClose->Push(); }

void wNomeBase::txtNome_KeyUp(const QString& key) {
  if (!key.isEmpty() && key.at(0).unicode() == 13) cmdSalva->Push();
}

// QDialog calls this on Escape. The click goes on to cmdClose, whose Action ends in done(), not in
// reject(), so it does not come back here.
void wNomeBase::reject() { pushChiudi->click(); }

bool wNomeBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtNome && event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Holding the key down sends repeated releases: only the real one counts.
    if (!k->isAutoRepeat()) {
      // Return and keypad Enter both become character 13, the one txtNome_KeyUp looks for.
      const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
      txtNome_KeyUp(enter ? QString(QChar(13)) : k->text());
    }
  }
  return QDialog::eventFilter(watched, event);
}
