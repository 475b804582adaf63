/*
 * Builds the about window, fills in its values and closes it. The constructor runs Layout, which
 * creates the controls, and then Event_Open, which writes into them, so the order matters. The
 * database versions are read at once and, while either is missing, again on a timer owned by the
 * window. Escape, the close button and the review button all end in cmdClose_Action, the one place
 * that finishes the dialog.
 */
#include "wInfo.h"

#include <QCoreApplication>
#include <QDate>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QtMath>

#include "App.h"
#include "BuildInfo.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "PaginaWeb.h"
#include "QuintoraLogo.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"

namespace {

// Sized in pixels, like the fixed geometry of the labels that use it.
QFont SystemFont(int pixelSize) {
  QFont f(QStringLiteral("Open Sans"));
  f.setPixelSize(pixelSize);
  return f;
}

// The label belongs to parent, which deletes it. Only the horizontal alignment is the caller's:
// vertical centring is added here.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect where, int size, Qt::Alignment align) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setGeometry(where);
  l->setFont(SystemFont(size));
  l->setAlignment(align | Qt::AlignVCenter);
  l->setWordWrap(false);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(0xFF, 0xFE, 0xFE));
  l->setPalette(pal);
  return l;
}

// A canvas that shows a picture at its own size from its top-left corner.
class PictureCanvas : public QWidget {
 public:
  PictureCanvas(QImage picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.drawImage(QPoint(0, 0), picture_);
  }

 private:
  QImage picture_;
};

// Qt's translate hands back the key itself when it finds no translation; that is how a missing one
// is recognised and the Italian text used instead.
QString Localized(const char* key, const char* italian) {
  const QString translated = QCoreApplication::translate("wInfo", key);
  return translated == QString::fromLatin1(key) ? QString::fromUtf8(italian) : translated;
}

}  // namespace

QString wInfo::kDel() { return Localized("wInfo.kDel", "del"); }
QString wInfo::kChiudi() { return Localized("wInfo.kChiudi", "Chiudi"); }

QString wInfo::CopyrightTemplate() {
  return QStringLiteral("© YYYY Quintora · Dati: SuperEnalottoOggi.com (CC BY 4.0)");
}

QImage wInfo::ReviewLogo() {
  // Five green stars over "Recensioni", drawn for this button.
  QImage img(104, 46, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The star is built once around the origin: ten points 36 degrees apart, outer radius 9 and
  // inner 3.8 in turn, the first pointing up.
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    const qreal r = (i % 2 == 0) ? 9.0 : 3.8;
    const qreal a = qDegreesToRadians(-90.0 + 36.0 * i);
    const QPointF pt(r * qCos(a), r * qSin(a));
    if (i == 0) star.moveTo(pt);
    else star.lineTo(pt);
  }
  star.closeSubpath();
  for (int i = 0; i < 5; ++i) {
    p.save();
    // Centres fall at x = 12, 32, 52, 72 and 92, so the stars span 3 to 101 of the 104 pixels. The
    // save and restore around each keep the shifts from adding up.
    p.translate(12 + 20 * i, 11);
    p.setPen(QPen(QColor(0x2F, 0x6B, 0x28), 1));
    p.setBrush(QColor(0x4E, 0x9F, 0x43));
    p.drawPath(star);
    p.restore();
  }
  QFont f = SystemFont(15);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x33, 0x33, 0x33));
  p.drawText(QRect(0, 22, 104, 24), Qt::AlignCenter, QStringLiteral("Recensioni"));
  p.end();
  return img;
}

wInfo::wInfo(QWidget* parent) : QDialog(parent) {
  Layout();
  Event_Open();
}

wInfo::~wInfo() = default;

void wInfo::Layout() {
  setObjectName("wInfo");
  // A modal dialog with a bare title bar: no close, minimise or maximise button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QString());
  setFixedSize(kWidth, kHeight);
  setModal(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x4E, 0x9F, 0x43));
  setPalette(pal);

  IMG_LOGO = new PictureCanvas(QuintoraLogo::Icon128(), this);
  IMG_LOGO->setObjectName("IMG_LOGO");
  IMG_LOGO->setGeometry(10, 10, 128, 128);

  Label1 = MakeLabel(this, "Label1", QRect(160, 10, 200, 40), 32, Qt::AlignLeft);
  Label1->setText("Quintora");
  lblVersion = MakeLabel(this, "lblVersion", QRect(165, 55, 280, 25), 20, Qt::AlignLeft);

  cmdGameSisal = new CustImageButton(this);
  cmdGameSisal->setObjectName("cmdGameSisal");
  cmdGameSisal->setGeometry(450, 10, 120, 60);
  cmdGameSisal->Icon = QPixmap::fromImage(ReviewLogo());

  cmdClose = new CustButton(this, "cmdClose", "Chiudi");
  cmdClose->setGeometry(10, 292, 170, 30);

  lblCopyright = MakeLabel(this, "lblCopyright", QRect(10, 325, 450, 20), 14, Qt::AlignLeft);
  lblCopyright->setText(CopyrightTemplate());
  lblVersDB = MakeLabel(this, "lblVersDB", QRect(480, 325, 90, 20), 14, Qt::AlignRight);

  // Escape presses it; Return presses nothing (no default button).
  pushChiudi = new QPushButton("Chiudi", this);
  pushChiudi->setObjectName("pushChiudi");
  pushChiudi->setGeometry(-150, -100, 80, 22);
  // Qt makes a push button inside a dialog auto-default, and Return would then press it.
  pushChiudi->setAutoDefault(false);
  pushChiudi->setDefault(false);
  pushChiudi->setFocusPolicy(Qt::NoFocus);

  connect(cmdClose, &CustButton::Action, this, &wInfo::cmdClose_Action);
  connect(pushChiudi, &QPushButton::clicked, this, &wInfo::pushChiudi_Action);
  connect(cmdGameSisal, &CustImageButton::Action, this, &wInfo::cmdGameSisal_Action);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The fixed size is set by now, so the centre is right: an available area of 1920 x 1040 at
    // the origin puts the corner at (670, 345).
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void wInfo::Event_Open() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, cColorBackground);
  setPalette(pal);

  QString notice = lblCopyright->text();
  notice.replace("YYYY", QString::number(QDate::currentDate().year()));
  lblCopyright->setText(notice);

  lblVersion->setText(BuildInfo::VersionLine(kDel()));

  LeggiVersioniDB();
}

// Both versions are read again on each pass, also the one already found, and the polling stops
// only when a single pass gets both.
void wInfo::LeggiVersioniDB() {
  // A database that cannot be read now (another program holds it, its check
  // goes on) says "n.d." for its version, not nothing, and is read again
  // every moment while the window is open.
  const QString archive = mDB::GetDatabaseVersion().trimmed();
  const QString user = userDB::GetDatabaseVersion().trimmed();
  const QString nd = QStringLiteral("n.d.");
  // With no archive version and "3" for the user database this reads "(n.d.-3)".
  lblVersDB->setText("(" + (archive.isEmpty() ? nd : archive) + "-" + (user.isEmpty() ? nd : user) + ")");
  // Collects what is missing for the tooltip, joined by " e " when it is both; an empty list
  // clears a tooltip left by an earlier pass.
  QStringList mancanti;
  if (archive.isEmpty()) mancanti << QStringLiteral("dell'archivio delle estrazioni");
  if (user.isEmpty()) mancanti << "del " + userDB::NomeFile();
  lblVersDB->setToolTip(mancanti.isEmpty() ? QString()
                                           : QStringLiteral("Versione ") + mancanti.join(QStringLiteral(" e ")) +
                                                 QStringLiteral(" non disponibile ora: il file non si può leggere."));
  if (mancanti.isEmpty()) {
    if (tmrVersioni_) tmrVersioni_->stop();
    return;
  }
  // Created at the first failed read and kept for the later ones. Its timeout calls this same
  // method, and as a child of the window it goes with it.
  if (!tmrVersioni_) {
    tmrVersioni_ = new QTimer(this);
    tmrVersioni_->setInterval(1000);
    connect(tmrVersioni_, &QTimer::timeout, this, &wInfo::LeggiVersioniDB);
  }
  // Starting a running timer would restart its interval, so a pass that came from the timer leaves
  // it alone.
  if (!tmrVersioni_->isActive()) tmrVersioni_->start();
}

// A second request while the first is being carried out does nothing. The flag is not set back, as
// a closed window is not shown again.
void wInfo::cmdClose_Action() {
  if (closing_) return;
  closing_ = true;
  done(QDialog::Rejected);  // closes the window, which destroys it
}

// Passes the click on to the visible button, so that both take the same path to cmdClose_Action.
void wInfo::pushChiudi_Action() { cmdClose->Push(); }

// The window closes once the page has been asked for, without looking at whether it opened.
void wInfo::cmdGameSisal_Action() {
  App::ApriPaginaWeb(App::ReviewPageUrl(), QStringLiteral("Informazioni su..."));
  cmdClose->Push();
}

// Replaces QDialog's own reject without calling it: the dialog ends through the button chain and
// its closing_ guard. Qt also calls this when the window system closes a visible dialog, so that
// takes the same way.
void wInfo::reject() { pushChiudi->click(); }
