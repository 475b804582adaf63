#pragma once
// NumbersGridBase: state, methods and events shared by the two 90-number grids
// (Numbers90 and Numbers90light).
//
// Numeri[n] is the state of number n: 0 free, 1 selected, -1 disabled; index 0 is no
// number (never shown, counted or listed). Owners read Numeri directly and change it
// through the four state methods. The state methods take numbers 1 to 90; any other
// number (0, negative, above 90: they can come from files, typed rules or the web) is
// ignored. They raise no event, leave the counters alone and request one repaint.
//
// Events are Qt signals:
//   Open()               - emitted once, the first time the grid is shown; every state
//                          has been 0 since construction, and what the owner writes in
//                          its handler stays in force.
//   Action(number, state) - emitted by mouse clicks only, after the change, with the
//                          number's new state (-1 for a click on a disabled number).
// Everything runs on the GUI thread; a worker takes GetNumeriSelezionati() on the GUI
// thread before it starts.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class QPainter;

class NumbersGridBase : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxNumero = 90;

  QColor ColorTextSel{0x33, 0x33, 0x33};
  QColor ColorBack{0xFF, 0xFF, 0xFF};
  QColor ColorBackSel{0xFD, 0xC3, 0x00};
  QColor ColorBackDisable{0xC0, 0xC0, 0xC0};
  QColor ColorBorder{0xFD, 0xC3, 0x00};
  QColor ColorBorderSel{0xFD, 0xC3, 0x00};
  QColor ColorBorderDisable{0xFD, 0xC3, 0x00};
  QColor ColorText{0x33, 0x33, 0x33};
  QColor ColorTextDisable{0xFF, 0xFF, 0xFF};
  bool TextBold = false;
  QString TextFont = QStringLiteral("Open Sans");
  qint64 TextSize = 14;
  bool TextUnderline = false;
  std::array<qint64, kMaxNumero + 1> Numeri{};
  qint64 TotNumDisabilitati = 0;
  qint64 TotNumNonSelezionati = 0;
  qint64 TotNumSelezionati = 0;

  void AbilitaNumero(qint64 n) { SetState(n, 0); }
  void DeselezionaNumero(qint64 n) { SetState(n, 0); }
  void DisabilitaNumero(qint64 n) { SetState(n, -1); }
  void SelezionaNumero(qint64 n) { SetState(n, 1); }

  // Recounts numbers 1..90 into the three counters and returns
  // "<selected>|<free>|<disabled>".
  QString GetNumeriStats();
  // A new list: element 0 is the placeholder 0, then every selected number, ascending.
  QList<qint64> GetNumeriSelezionati() const;

  static bool IsNumero(qint64 n) { return n >= 1 && n <= kMaxNumero; }

 signals:
  void Open();
  void Action(qint64 number, qint64 state);

 protected:
  explicit NumbersGridBase(QWidget* parent);

  void SetState(qint64 n, qint64 state);
  // Click on number n: free -> selected, selected -> free, disabled unchanged; then
  // Action with the new state.
  void ToggleByClick(qint64 n);
  // Fill, frame and number text of one cell, coloured by the state of n.
  void PaintNumberCell(QPainter& g, int x, int y, int cw, int ch, qint64 n,
                       const QColor& selectedFill);

  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  bool mOpened = false;
};
