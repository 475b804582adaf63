#include "StatsFreqForm.h"

#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

#include "App.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "ui/main/wMain.h"

namespace statsfreq {

const QString kSystemFont = QStringLiteral("Open Sans");

void SetupWindow(QDialog* w, const QString& title, int width, int height) {
  w->setWindowTitle(title);
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  w->setFixedSize(width, height);
  w->setSizeGripEnabled(false);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ctlpaint::Rgb(0x4E9F43));
  w->setPalette(p);
  w->setAutoFillBackground(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(width / 2, height / 2));
  }
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int size) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(geometry);
  // Open Sans runs wider than the system font the forms were laid out with: a
  // text that would not fit its box is set a little smaller instead of cut.
  QFont font = ctlpaint::MakeFont(kSystemFont, size, false, false);
  for (int smaller = size - 1; smaller >= size - 2 && ctlpaint::TextHeight(font, text, geometry.width()) >
                                                        geometry.height();
       --smaller) {
    font = ctlpaint::MakeFont(kSystemFont, smaller, false, false);
  }
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, ctlpaint::Rgb(0xFFFEFE));
  l->setPalette(p);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

CustButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
  auto* b = new CustButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  b->SetCaption(caption);
  b->TextFont = QStringLiteral("Open Sans");
  b->TextSize = 14;
  b->TextBold = false;
  b->TextUnderline = false;
  b->Radius = 6;
  b->ColorBack = ctlpaint::Rgb(0xFDC300);
  b->ColorBorder = ctlpaint::Rgb(0xFDC300);
  b->ColorText = ctlpaint::Rgb(0x333333);
  b->ColorBackOver = ctlpaint::Rgb(0xFFD953);
  b->ColorBorderOver = ctlpaint::Rgb(0xFDC300);
  b->ColorTextOver = ctlpaint::Rgb(0x333333);
  b->ColorBackDown = ctlpaint::Rgb(0xD7A700);
  b->ColorBorderDown = ctlpaint::Rgb(0xFDC300);
  b->ColorTextDown = ctlpaint::Rgb(0x333333);
  b->ColorBackDisable = ctlpaint::Rgb(0xC0C0C0);
  b->ColorBorderDisable = ctlpaint::Rgb(0x808080);
  b->ColorTextDisable = ctlpaint::Rgb(0x808080);
  return b;
}

CustButton* MakeBlueButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
  CustButton* b = MakeButton(parent, name, caption, geometry);
  b->ColorBack = ctlpaint::Rgb(0x0F7FFE);
  b->ColorBorder = ctlpaint::Rgb(0x0F7FFE);
  b->ColorText = ctlpaint::Rgb(0xFFFEFE);
  b->ColorBackOver = ctlpaint::Rgb(0x2BA5FE);
  b->ColorBorderOver = ctlpaint::Rgb(0x0F7FFE);
  b->ColorTextOver = ctlpaint::Rgb(0xFFFEFE);
  b->ColorBackDown = ctlpaint::Rgb(0x0D6FDF);
  b->ColorBorderDown = ctlpaint::Rgb(0x0F7FFE);
  b->ColorTextDown = ctlpaint::Rgb(0xFFFEFE);
  return b;
}

QPushButton* MakeHiddenCloseButton(QWidget* parent) {
  auto* b = new QPushButton(QStringLiteral("Chiudi"), parent);
  b->setObjectName(QStringLiteral("pushChiudi"));
  b->setGeometry(-150, -100, 80, 22);
  b->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

qint64 LeadingNumber(const QString& text) {
  static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
  const QRegularExpressionMatch m = leading.match(text);
  if (!m.hasMatch()) return 0;
  bool ok = false;
  const qint64 v = m.captured(1).toLongLong(&ok);
  return ok ? v : 0;
}

void ImportaNelSistema(const QList<qint64>& numbers) {
  contCreaSistema* builder = wMain::Instance()->cntCreaSist;
  if (!builder) return;
  for (qint64 n : numbers) {
    if (Numbers90::IsNumero(n)) builder->oNumeri->SelezionaNumero(n);
  }
  builder->AggiornaLabel();
  builder->bSistemaDaRiElaborare = true;
}

void ApriGuida(const QString& path) {
  const QString url = App::ProductSiteUrl() + path;
  if (url.isEmpty()) return;
  QDesktopServices::openUrl(QUrl(url));
}

}  // namespace statsfreq
