// Event rules of the owner-drawn buttons, tabs, check boxes and option boxes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ControlsTestUtil.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "CustTabButton.h"
#include "contCheckBox.h"
#include "contOptionalBox.h"

using ctltest::Click;
using ctltest::Enter;

namespace {

// One scenario: builds a control, counts its Action signals while `drive` runs, and
// reports what the scenario wants checked besides the count.
struct EventCase {
  const char* name;
  std::function<int(QString* why)> run;  // returns the number of Actions; *why explains a failure
  // The count must match exactly, so an Action too many fails a case just as a missing one does.
  int expectedActions;
};

// Runs one scenario on a fresh 150 x 20 box: setup, then the counter, then drive, then the
// optional check. The returned count and the state check are separate results: a failed check only
// fills *why, and the number of Actions is still returned for the table to compare.
template <class Box>
int BoxScenario(QString* why, const std::function<void(Box&)>& setup,
                const std::function<void(Box&)>& drive, std::function<bool(Box&)> check = {}) {
  Box box;
  box.resize(150, 20);
  setup(box);
  int actions = 0;
  // Connected after setup, so an Action raised while the box is being prepared is not counted. A
  // slot that setup itself connected runs before this one, since Qt calls direct slots in
  // connection order.
  QObject::connect(&box, &Box::Action, [&] { ++actions; });
  drive(box);
  // A scenario without a check passes an empty std::function, which tests as false and is skipped.
  if (check && !check(box)) *why = QStringLiteral("state check failed");
  return actions;
}

// The events go straight to the widget, so Qt does not add the Enter a real pointer would cause;
// it is sent first to give the box the state of a pointer resting on it.
void ClickBox(QWidget& w) {
  Enter(&w, {5, 5});
  Click(&w, {5, 5});
}

// The table is built once, on the first call, and holds only lambdas. Each control is created
// inside its lambda when the case runs, so the cases share no widget and their order does not
// matter.
const std::vector<EventCase>& Cases() {
  static const std::vector<EventCase> cases = {
      {"check box: a click toggles and raises Action once, after the change",
       [](QString* why) {
         // Lives in the outer lambda because two callbacks use it by reference: the slot made in
         // setup writes it and the final check reads it, both before BoxScenario returns.
         bool seen = false;
         return BoxScenario<contCheckBox>(
             why,
             [&](contCheckBox& b) {
               // Records the value as a handler sees it during the signal. If the box raised
               // Action before changing its value, this would store false although the box ends up
               // on.
               QObject::connect(&b, &contCheckBox::Action, [&b, &seen] { seen = b.Value(); });
             },
             [](contCheckBox& b) { ClickBox(b); },
             [&](contCheckBox& b) { return b.Value() && seen; });
       },
       1},
      {"check box: writing the value it already has raises Action",
       [](QString* why) {
         // Relies on a new box being off: writing false changes nothing, yet the count must be 1.
         return BoxScenario<contCheckBox>(
             why, [](contCheckBox&) {}, [](contCheckBox& b) { b.SetValue(false); },
             [](contCheckBox& b) { return !b.Value(); });
       },
       1},
      {"check box: every write raises Action, also while disabled",
       [](QString* why) {
         return BoxScenario<contCheckBox>(
             why, [](contCheckBox& b) { b.setEnabled(false); },
             [](contCheckBox& b) {
               // The middle write repeats the value already set, so the three Actions show that
               // neither an unchanged value nor the disabled state holds the signal back.
               b.SetValue(true);
               b.SetValue(true);
               b.SetValue(false);
             });
       },
       3},
      {"check box: a BeforeAction veto stops the toggle",
       [](QString* why) {
         return BoxScenario<contCheckBox>(
             why,
             [](contCheckBox& b) {
               // The answer travels back through the pointer, so the slot has to run during the
               // emission, as a direct connection does.
               QObject::connect(&b, &contCheckBox::BeforeAction, [](bool* veto) { *veto = true; });
             },
             [](contCheckBox& b) {
               // Both ways to toggle are tried, the mouse and Push. Two toggles would bring the
               // value back to off, so it is the count of 0 that tells a veto from two changes.
               ClickBox(b);
               b.Push();
             },
             [](contCheckBox& b) { return !b.Value(); });
       },
       0},
      {"check box: the right and the middle button do nothing",
       [](QString* why) {
         return BoxScenario<contCheckBox>(
             why, [](contCheckBox&) {},
             [](contCheckBox& b) {
               // With the pointer already over the box, the button used is the one thing left that
               // can stop the click.
               Enter(&b);
               for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
                 ctltest::Mouse(&b, QEvent::MouseButtonPress, {5, 5}, button);
                 ctltest::Mouse(&b, QEvent::MouseButtonRelease, {5, 5}, button);
               }
             },
             [](contCheckBox& b) { return !b.Value(); });
       },
       0},
      {"option box: the right button selects nothing",
       [](QString* why) {
         return BoxScenario<contOptionalBox>(
             why, [](contOptionalBox&) {},
             [](contOptionalBox& b) {
               Enter(&b);
               ctltest::Mouse(&b, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
               ctltest::Mouse(&b, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton);
             },
             [](contOptionalBox& b) { return !b.Value(); });
       },
       0},
      {"check box: released after the pointer left it does nothing",
       [](QString* why) {
         return BoxScenario<contCheckBox>(
             why, [](contCheckBox&) {},
             [](contCheckBox& b) {
               // First way out: the release is at (5, 5), inside the box, but a Leave came in
               // between, so the position alone must not be enough.
               Enter(&b);
               ctltest::Mouse(&b, QEvent::MouseButtonPress, {5, 5});
               ctltest::Leave(&b);
               ctltest::Mouse(&b, QEvent::MouseButtonRelease, {5, 5});
               Enter(&b);  // Leave held back by the press: the position alone counts too
               // Second way out: no Leave is sent, and the release at x = 400 lies outside the
               // 150-pixel width.
               Click(&b, {5, 5}, {400, 5});
             },
             [](contCheckBox& b) { return !b.Value(); });
       },
       0},
      {"check box: a disabled box takes no click, Push still works",
       [](QString* why) {
         return BoxScenario<contCheckBox>(
             why, [](contCheckBox& b) { b.setEnabled(false); },
             [](contCheckBox& b) {
               // Were the click accepted too, there would be two Actions and the box would be off
               // again; one Action with the value on means that Push alone worked.
               ClickBox(b);
               b.Push();
             },
             [](contCheckBox& b) { return b.Value(); });
       },
       1},
      {"option box: writing Value raises nothing",
       [](QString* why) {
         return BoxScenario<contOptionalBox>(
             why, [](contOptionalBox&) {},
             [](contOptionalBox& b) {
               // A change on, a change off and a repeated write: none may signal, unlike the check
               // box, where each write does.
               b.SetValue(true);
               b.SetValue(false);
               b.SetValue(false);
             });
       },
       0},
      {"option box: a click toggles and raises Action once",
       [](QString* why) {
         return BoxScenario<contOptionalBox>(
             why, [](contOptionalBox&) {}, [](contOptionalBox& b) { ClickBox(b); },
             [](contOptionalBox& b) { return b.Value(); });
       },
       1},
      {"option box: a group vetoing the option that is on behaves as radio buttons",
       [](QString* why) {
         return BoxScenario<contOptionalBox>(
             why,
             [](contOptionalBox& b) {
               // The veto is the current value: false while the option is off, so the first click
               // goes through, and true once it is on, so the second is refused and the option
               // stays on.
               QObject::connect(&b, &contOptionalBox::BeforeAction,
                                [&b](bool* veto) { *veto = b.Value(); });
             },
             [](contOptionalBox& b) {
               ClickBox(b);  // turns on: one Action
               ClickBox(b);  // already on: vetoed
             },
             [](contOptionalBox& b) { return b.Value(); });
       },
       1},
      {"button: Push on a disabled button raises Action",
       [](QString*) {
         CustButton b;
         b.setEnabled(false);
         int n = 0;
         QObject::connect(&b, &CustButton::Action, [&] { ++n; });
         b.Push();
         return n;
       },
       1},
      {"button: a press released away from the button raises Action",
       [](QString* why) {
         CustButton b;
         b.resize(150, 30);
         int n = 0;
         QObject::connect(&b, &CustButton::Action, [&] { ++n; });
         // The release point is far outside the 150 x 30 button and still counts, which is where
         // buttons differ from the check box.
         Click(&b, {10, 10}, {900, 700});
         if (b.bIsDown) *why = QStringLiteral("bIsDown still set");
         return n;
       },
       1},
      {"button: a disabled button ignores the mouse",
       [](QString* why) {
         CustButton b;
         b.resize(150, 30);
         b.setEnabled(false);
         int n = 0;
         QObject::connect(&b, &CustButton::Action, [&] { ++n; });
         // QWidget drops mouse presses for a disabled widget but not Enter, so keeping bIsOver
         // false is up to the button.
         Enter(&b);
         Click(&b, {10, 10});
         if (b.bIsDown || b.bIsOver) *why = QStringLiteral("flags changed while disabled");
         return n;
       },
       0},
      {"image button: release anywhere and Push raise Action",
       [](QString*) {
         CustImageButton b;
         b.resize(60, 40);
         int n = 0;
         QObject::connect(&b, &CustImageButton::Action, [&] { ++n; });
         // One Action comes from the release at negative coordinates and one from Push after
         // disabling, which makes the expected 2.
         Click(&b, {5, 5}, {-50, -50});
         b.setEnabled(false);
         b.Push();
         return n;
       },
       2},
      {"tab: a click on the selected tab raises nothing",
       [](QString* why) {
         CustTabButton t;
         t.resize(150, 30);
         t.SetSelected(true);
         int n = 0;
         QObject::connect(&t, &CustTabButton::Action, [&] { ++n; });
         Click(&t, {20, 10});
         if (!t.Selected() || t.bIsDown) *why = QStringLiteral("tab state wrong");
         return n;
       },
       0},
      {"tab: a click on an unselected tab selects it before Action",
       [](QString* why) {
         CustTabButton t;
         t.resize(150, 30);
         int n = 0;
         // The slot runs inside Click, while the tab is still handling the release, so it sees the
         // state at the moment of the signal; a check after Click could not tell the order.
         QObject::connect(&t, &CustTabButton::Action, [&] {
           ++n;
           if (!t.Selected()) *why = QStringLiteral("handler saw Selected = false");
         });
         Click(&t, {20, 10}, {500, 500});
         return n;
       },
       1},
      {"tab: Push on the selected, disabled tab raises Action; writing Selected raises nothing",
       [](QString* why) {
         CustTabButton t;
         t.SetSelected(true);
         t.setEnabled(false);
         int n = 0;
         QObject::connect(&t, &CustTabButton::Action, [&] { ++n; });
         // The counter is already connected here, so these two writes must add nothing; the single
         // expected Action belongs to Push.
         t.SetSelected(false);
         t.SetSelected(true);
         t.Push();
         if (!t.Selected()) *why = QStringLiteral("not selected after Push");
         return n;
       },
       1},
  };
  return cases;
}

}  // namespace

// Both checks are EXPECTs, so a broken rule is reported with its case name and the remaining cases
// still run.
TEST(ControlEvents, RulesTable) {
  for (const EventCase& c : Cases()) {
    QString why;
    const int actions = c.run(&why);
    EXPECT_EQ(actions, c.expectedActions) << c.name;
    EXPECT_TRUE(why.isEmpty()) << c.name << ": " << why.toStdString();
  }
}

// Follows one button through changes of its enabled state: a flag set before disabling stays
// frozen, and it takes another event after enabling to clear it.
TEST(ControlEvents, ButtonFlagsFollowThePointerOnlyWhileEnabled) {
  CustButton b;
  b.resize(150, 30);
  Enter(&b);
  EXPECT_TRUE(b.bIsOver);
  b.setEnabled(false);
  ctltest::Leave(&b);
  EXPECT_TRUE(b.bIsOver) << "leaving a disabled button keeps the over flag";
  b.setEnabled(true);
  // Enabling does not bring back the Leave missed before, so a second one is sent to clear the
  // flag.
  ctltest::Leave(&b);
  EXPECT_FALSE(b.bIsOver);

  // Disabled between press and release: no Action, the pressed flag stays.
  int n = 0;
  QObject::connect(&b, &CustButton::Action, [&] { ++n; });
  ctltest::Mouse(&b, QEvent::MouseButtonPress, {5, 5});
  b.setEnabled(false);
  ctltest::Mouse(&b, QEvent::MouseButtonRelease, {5, 5});
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(b.bIsDown);
}
