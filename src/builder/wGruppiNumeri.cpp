/*
 * Lets the user pick a group of numbers from 1 to 90 with a minimum and a maximum presence, in a
 * modal dialog of fixed size. The caller fills Nums, DisNums and the two presence fields, then
 * calls ShowModalWithin, which copies them into the controls and blocks until the dialog closes.
 * Salva copies the controls back into the fields, while AnnullaSalvataggio leaves the fields
 * alone; bDaSalvare tells the caller which of the two happened.
 */
#include "wGruppiNumeri.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <cmath>

#include "CustButton.h"
#include "Numbers90light.h"
#include "contCreaSistemaStile.h"
#include "mFunz.h"

using creastile::Rgb;

wGruppiNumeri::wGruppiNumeri(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("wGruppiNumeri"));
  setWindowTitle(QStringLiteral("Seleziona i numeri"));
  setModal(true);
  setFixedSize(340, 430);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Rgb(0xFFFFFF));
  setPalette(pal);
  setAutoFillBackground(true);

  const QColor nero = Rgb(0x000000);
  lblTitolo = creastile::Etichetta(this, "lblTitolo", QStringLiteral("Seleziona i numeri per il 1° Gruppo"),
                                   {20, 10, 300, 22}, 14, false, Qt::AlignLeft | Qt::AlignVCenter, nero);
  oNum = new Numbers90light(this);
  oNum->setObjectName(QStringLiteral("oNum"));
  oNum->ColorBack = Rgb(0xFFFFFF);
  oNum->ColorBackSel = Rgb(0xFDC300);
  oNum->ColorBackDisable = Rgb(0xC0C0C0);
  oNum->ColorBorder = oNum->ColorBorderSel = oNum->ColorBorderDisable = Rgb(0xFDC300);
  oNum->ColorText = Rgb(0x333333);
  oNum->ColorTextSel = Rgb(0x333333);
  oNum->ColorTextDisable = Rgb(0xFFFFFF);
  oNum->TextBold = false;
  oNum->TextFont = QStringLiteral("Open Sans");
  oNum->TextSize = 14;
  oNum->setGeometry(20, 40, 300, 270);
  lblMin = creastile::Etichetta(this, "lblMin", QStringLiteral("Presenza minima"), {40, 315, 120, 22}, 14, false,
                                Qt::AlignLeft | Qt::AlignVCenter, nero);
  txtMin = creastile::Campo(this, "txtMin", QStringLiteral("0"), {40, 340, 120, 30}, 2, nero, Rgb(0xFFFFFF));
  lblMax = creastile::Etichetta(this, "lblMax", QStringLiteral("Presenza massima"), {180, 315, 120, 22}, 14, false,
                                Qt::AlignLeft | Qt::AlignVCenter, nero);
  txtMax = creastile::Campo(this, "txtMax", QStringLiteral("1"), {180, 340, 120, 30}, 2, nero, Rgb(0xFFFFFF));
  cmdClose = creastile::Pulsante(this, "cmdClose", QStringLiteral("Annulla"), {20, 380, 90, 30});
  cmdAzzera = creastile::Pulsante(this, "cmdAzzera", QStringLiteral("Azzera"), {122, 380, 90, 30});
  cmdSalva = creastile::Pulsante(this, "cmdSalva", QStringLiteral("Salva"), {230, 380, 90, 30});
  pushChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  pushChiudi->setObjectName(QStringLiteral("pushChiudi"));
  // Placed outside the visible area, so it is not seen; its click is forwarded to cmdClose.
  pushChiudi->setGeometry(-150, -100, 80, 22);
  pushChiudi->setAutoDefault(false);
  pushChiudi->setDefault(false);
  setTabOrder(txtMin, txtMax);

  connect(oNum, &Numbers90light::Open, this, &wGruppiNumeri::oNum_Open);
  connect(txtMin, &QLineEdit::textChanged, this, &wGruppiNumeri::txtMin_TextChange);
  connect(txtMax, &QLineEdit::textChanged, this, &wGruppiNumeri::txtMax_TextChange);
  connect(cmdSalva, &CustButton::Action, this, &wGruppiNumeri::cmdSalva_Action);
  connect(cmdClose, &CustButton::Action, this, &wGruppiNumeri::cmdClose_Action);
  connect(cmdAzzera, &CustButton::Action, this, &wGruppiNumeri::cmdAzzera_Action);
  connect(pushChiudi, &QPushButton::clicked, this, &wGruppiNumeri::pushChiudi_Action);
}

void wGruppiNumeri::ShowModalWithin(QWidget* w) {
  if (w) {
    const QRect g = w->geometry();
    // Centres the dialog on w: for a w 800 wide at x = 100, the left edge is (800 - 340) / 2 + 100
    // = 330.
    move(static_cast<int>(std::trunc((g.width() - width()) / 2.0 + g.x())),
         static_cast<int>(std::trunc((g.height() - height()) / 2.0 + g.y())));
  }
  // A text that differs from the current one emits textChanged, so these values also go through
  // the limits set in the TextChange handlers.
  txtMin->setText(QString::number(PresenzaMinima));
  txtMax->setText(QString::number(PresenzaMassima));
  for (qint64 n : Nums) oNum->SelezionaNumero(n);
  for (qint64 n : DisNums) oNum->DisabilitaNumero(n);
  oNum->update();
  exec();
}

void wGruppiNumeri::Salva() {
  PresenzaMinima = mFunz::Val(txtMin->text());
  PresenzaMassima = mFunz::Val(txtMax->text());
  // Rebuilt from the grid, where state 1 marks a selected number, so the list comes out ascending
  // and without repeats.
  Nums.clear();
  for (qint64 n = 1; n <= 90; ++n)
    if (oNum->Numeri[static_cast<size_t>(n)] == 1) Nums.append(n);
  // Set before done(), so it is ready when exec() returns in ShowModalWithin.
  bDaSalvare = true;
  done(QDialog::Accepted);
}

void wGruppiNumeri::AnnullaSalvataggio() {
  bDaSalvare = false;
  done(QDialog::Rejected);
}

void wGruppiNumeri::pushChiudi_Action() { cmdClose->Push(); }

void wGruppiNumeri::cmdAzzera_Action() {
  // Only selected numbers are touched, so numbers in another state, such as disabled ones, keep
  // it. The fields change only if Salva follows.
  for (qint64 n = 1; n <= 90; ++n)
    if (oNum->Numeri[static_cast<size_t>(n)] == 1) oNum->DeselezionaNumero(n);
  txtMin->setText(QStringLiteral("0"));
  txtMax->setText(QStringLiteral("1"));
}

void wGruppiNumeri::oNum_Open() {
  // Entry 0 is left alone, as numbers index the array directly from 1. The colour is the one
  // cmdClose has when Open arrives.
  for (int n = 1; n <= 90; ++n) oNum->ColorBackNumeri[static_cast<size_t>(n)] = cmdClose->ColorBack;
}

// The limits are 0 and 6 because a column holds six numbers.
void wGruppiNumeri::txtMin_TextChange() { creastile::LimitaCampo(txtMin, 0, 6); }

void wGruppiNumeri::txtMax_TextChange() { creastile::LimitaCampo(txtMax, 0, 6); }
