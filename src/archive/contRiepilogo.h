#pragma once
// The prize box of the archive page: prize pool, jackpot and, for the
// categories 2, 3, 4, 5, 5+1 and 6, the prize per winner and the number of
// winners of the selected draw. The box holds no data: its owner writes the
// fourteen value labels. Four appearance properties recolour or resize its
// two framed areas and its 25 labels when they are set.

#include <QColor>
#include <QWidget>
#include <array>

class QLabel;

// A filled rectangle with a border whose top and left edges and whose bottom
// and right edges have colours of their own.
class contRiepilogoRect : public QWidget {
 public:
  explicit contRiepilogoRect(QWidget* parent = nullptr);
  QColor FillColor{0xFF, 0xFF, 0xFF};
  QColor BorderColorTopLeft{0x00, 0x00, 0x00};
  QColor BorderColorBottomRight{0x00, 0x00, 0x00};
  qint64 BorderWidth = 1;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class contRiepilogo : public QWidget {
  Q_OBJECT
 public:
  explicit contRiepilogo(QWidget* parent = nullptr);
  ~contRiepilogo() override;

  // Appearance. A getter returns the stored value; a setter stores the value
  // and applies it to the controls, every time.
  QColor ColorBack() const { return mColorBack; }
  void SetColorBack(const QColor& c);    // fill of both rectangles
  QColor ColorBorder() const { return mColorBorder; }
  void SetColorBorder(const QColor& c);  // both border colours of both rectangles
  qint64 BorderWith() const { return mBorderWith; }
  void SetBorderWith(qint64 w);          // border width of both rectangles
  QColor ColorText() const { return mColorText; }
  void SetColorText(const QColor& c);    // text of all 25 labels

  // Controls, in the order they are created.
  contRiepilogoRect* rctMontepremi = nullptr;
  contRiepilogoRect* rctVicite = nullptr;
  // Captions: 0 "Montepremi:", 1 "Jackpot:", 2..4 the headings, 5..10 the categories.
  std::array<QLabel*, 11> lbl{};
  QLabel* lblInfoMontepremi = nullptr;
  QLabel* lblInfoJackpot = nullptr;
  QLabel* lblInfoVinc2Imp = nullptr;
  QLabel* lblInfoVinc2Num = nullptr;
  QLabel* lblInfoVinc3Imp = nullptr;
  QLabel* lblInfoVinc3Num = nullptr;
  QLabel* lblInfoVinc4Imp = nullptr;
  QLabel* lblInfoVinc4Num = nullptr;
  QLabel* lblInfoVinc5Imp = nullptr;
  QLabel* lblInfoVinc5Num = nullptr;
  QLabel* lblInfoVinc5pImp = nullptr;
  QLabel* lblInfoVinc5pNum = nullptr;
  QLabel* lblInfoVinc6Imp = nullptr;
  QLabel* lblInfoVinc6Num = nullptr;

  // The box is designed 300 high. Made lower, down to this height, it keeps
  // every row by drawing them closer together.
  static constexpr int kDesignHeight = 300;
  static constexpr int kCompactHeight = 212;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the two areas and the rows for the box's height.
  void PlaceRows(int height);

  QColor mColorBack{0xFF, 0xFB, 0xEC};
  QColor mColorBorder{0xFD, 0xC3, 0x00};
  qint64 mBorderWith = 1;
  QColor mColorText{0xD7, 0xA7, 0x00};
};
