#pragma once
// The average-prize box: a bordered rectangle with a column of six captions
// ("Media Quota 2:" .. "Media Quota 6:") and a column of six right-aligned
// values, rows 2, 3, 4, 5, 5+1, 6 from the top. Its four properties set the
// rectangle's fill, border colour and width and the colour of every label.
//
// A new box keeps its design look (white fill, black border of width 1, labels
// in #191919) until a setter runs, while the getters return the defaults.

#include <QColor>
#include <QWidget>
#include <array>

class QLabel;
class StatsRectShape;

class contImpMediVinc : public QWidget {
  Q_OBJECT
 public:
  explicit contImpMediVinc(QWidget* parent = nullptr);
  ~contImpMediVinc() override;

  QColor ColorBack() const { return mColorBack; }
  void SetColorBack(const QColor& value);
  QColor ColorBorder() const { return mColorBorder; }
  void SetColorBorder(const QColor& value);
  qint64 BorderWith() const { return mBorderWith; }
  void SetBorderWith(qint64 value);
  QColor ColorText() const { return mColorText; }
  void SetColorText(const QColor& value);

  // Form.
  StatsRectShape* rctMedie = nullptr;
  // Captions: indexes 11 to 16 are used (rows 2, 3, 4, 5, 5+1, 6).
  std::array<QLabel*, 17> lbl{};
  QLabel* lblInfoMed2 = nullptr;
  QLabel* lblInfoMed3 = nullptr;
  QLabel* lblInfoMed4 = nullptr;
  QLabel* lblInfoMed5 = nullptr;
  QLabel* lblInfoMed5p = nullptr;
  QLabel* lblInfoMed6 = nullptr;

 private:
  QColor mColorBack{0xFF, 0xFB, 0xEC};
  QColor mColorBorder{0xFD, 0xC3, 0x00};
  qint64 mBorderWith = 1;
  QColor mColorText{0xD7, 0xA7, 0x00};
};
