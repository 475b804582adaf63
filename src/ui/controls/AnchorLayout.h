#pragma once
// AnchorLayout: the anchoring of a window's controls to its edges.

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

// Keeps controls at their design distance from the edges they are anchored to
// when their parent is resized from its design size.
class AnchorLayout {
 public:
  enum Edge { L = 1, T = 2, R = 4, B = 8 };
  explicit AnchorLayout(QSize design) : design_(design) {}
  // Places the control at its design rectangle and remembers its anchors.
  void Place(QWidget* w, int left, int top, int width, int height, int anchors);
  // Remembers the anchors of a control already at its design rectangle.
  void Keep(QWidget* w, int anchors);
  // Moves and stretches every control for the parent's new size.
  void Apply(QSize size) const;

 private:
  struct Item {
    QWidget* w;
    QRect design;
    int anchors;
  };
  QSize design_;
  std::vector<Item> items_;
};
