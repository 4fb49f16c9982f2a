/*
 * Exercises a combo box in which several items can be ticked at once. Most tests need no window:
 * they build the popup menu to inspect it, or hand an item id to popupMenuFinished as a closing
 * popup would. A choice changes ticks and text at once, while listeners are called later from the
 * message loop, one time for all changes gathered until then, so their calls are checked after a
 * pump. Two tests open a real popup on the desktop, and two delete the box at an awkward moment.
 */
#include "widgets/multiselect_combo_box.h"

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/gui.h"
#include "testsupport/widgets.h"

namespace {

using Variant = MultiselectComboBox::Variant;

// Writes its name into a shared list, which then shows both how often and in what order the
// listeners ran. It holds a reference, so the list has to outlive its use.
struct Recorder : MultiselectComboBox::Listener {
  explicit Recorder(std::vector<int>& calls, int name) : calls_(calls), name_(name) {}
  void selectionChanged(MultiselectComboBox*) override { calls_.push_back(name_); }
  std::vector<int>& calls_;
  int name_;
};

// The heading takes an index of its own: "Subwoofer 1" has id 16 but index 3, and the next item
// added gets index 4. Mixing up id and index therefore shows.
struct MultiselectComboBoxTest : ::testing::Test {
  MultiselectComboBoxTest() {
    box.setSize(200, 24);
    box.addItem("Left", 1);
    box.addItem("Right", 2);
    box.addSectionHeading("Subwoofers");
    box.addItem("Subwoofer 1", 16);
    // Registered before second, so calling the newest first leaves 2, 1 in calls.
    box.addListener(&first);
    box.addListener(&second);
  }
  MultiselectComboBox box{"speakers"};
  std::vector<int> calls;
  Recorder first{calls, 1};
  Recorder second{calls, 2};
};

// One popup entry as "id:text" with flags: - disabled, * ticked, # heading.
std::vector<std::string> entries(const juce::PopupMenu& menu) {
  std::vector<std::string> result;
  // next() has to run before the first getItem(), so the stepping is done in the loop's condition.
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    result.push_back(std::to_string(item.itemID) + ":" + item.text.toStdString() +
                     (item.isEnabled ? "" : "-") + (item.isTicked ? "*" : "") +
                     (item.isSectionHeader ? "#" : ""));
  }
  return result;
}

TEST_F(MultiselectComboBoxTest, PopupListsItemsHeadingsTicksAndDisabledItems) {
  box.setItemTicked(2, true);
  box.setItemEnabled(16, false);
  // The heading has id 0, the value of a dismissed popup, so it can't pass for a choice.
  EXPECT_EQ(entries(box.createPopupMenu()),
            (std::vector<std::string>{"1:Left", "2:Right*", "0:Subwoofers#", "16:Subwoofer 1-"}));
}

TEST(MultiselectComboBox, AnEmptyBoxOffersNoChoices) {
  MultiselectComboBox box;
  // Neither call adds an item. Id 0 could not be chosen anyway, as a popup gives 0 when it is
  // dismissed.
  box.addItem("", 3);
  box.addItem("Zero", 0);
  EXPECT_EQ(box.getNumItems(), 0);
  // The placeholder carries id 1 but is disabled, so it can't be picked.
  EXPECT_EQ(entries(box.createPopupMenu()), (std::vector<std::string>{"1:(no choices)-"}));
}

TEST_F(MultiselectComboBoxTest, APopupChoiceTogglesAndNotifiesOnceLaterNewestFirst) {
  box.popupMenuFinished(2);
  EXPECT_TRUE(box.isItemTicked(2));
  EXPECT_EQ(box.getText(), "Right");
  EXPECT_TRUE(calls.empty());  // not inside the popup's callback
  widgettest::pump();
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));

  // The same id again takes the tick away, and that is announced as well: one call for each of the
  // two listeners.
  calls.clear();
  box.popupMenuFinished(2);
  widgettest::pump();
  EXPECT_FALSE(box.isItemTicked(2));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(MultiselectComboBoxTest, SeveralChangesArriveAsOneNotification) {
  box.popupMenuFinished(1);
  box.popupMenuFinished(16);
  box.setItemTicked(2, true, true);
  widgettest::pump();
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
  // The text follows the order of the items, not the order 1, 16, 2 in which they were ticked.
  EXPECT_EQ(box.getText(), "Left, Right, Subwoofer 1");
}

TEST_F(MultiselectComboBoxTest, ProgramTicksAreSilentUnlessAnnounced) {
  // The third argument asks for a notification; left out, the tick is made silently.
  box.setItemTicked(1, true);
  box.setItemTicked(99, true, true);  // no such item: nothing at all
  widgettest::pump();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(box.isItemTicked(1));
  EXPECT_FALSE(box.isItemTicked(99));
  box.setItemTicked(1, false, true);
  widgettest::pump();
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(MultiselectComboBoxTest, DismissingOrAStaleResultChangesNothing) {
  box.setItemTicked(1, true);
  // 0 is a popup closed without a choice and 42 an id the box does not have.
  box.popupMenuFinished(0);
  box.popupMenuFinished(42);
  widgettest::pump();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(box.getText(), "Left");
}

TEST_F(MultiselectComboBoxTest, WithoutEmptySelectionTheLastTickStays) {
  box.allowEmptySelection = false;
  box.setItemTicked(1, true);
  // Item 1 holds the only tick, so the choice is refused, and with nothing changed no listener is
  // called.
  box.popupMenuFinished(1);
  widgettest::pump();
  EXPECT_TRUE(box.isItemTicked(1));
  EXPECT_TRUE(calls.empty());

  // Once 2 is ticked as well, 1 is no longer the last tick and can go.
  box.popupMenuFinished(2);
  box.popupMenuFinished(1);
  widgettest::pump();
  EXPECT_FALSE(box.isItemTicked(1));
  EXPECT_TRUE(box.isItemTicked(2));
}

TEST(MultiselectComboBox, EachProgramJoinsTheTicksItsOwnWay) {
  // Calibration cuts each 17-character name to 16 and sets a comma and a space between them.
  // Configuration shows 11 characters for each, the closing space included, so no further
  // separator is needed and the text ends in a space.
  const struct {
    Variant variant;
    const char* text;
  } cases[] = {
      {Variant::calibration, "Front Left Wide!, Rear Right Heigh"},
      {Variant::configuration, "Front Left Rear Right "},
  };
  for (const auto& c : cases) {
    MultiselectComboBox box({}, c.variant);
    box.addItem("Front Left Wide!!", 1);
    box.addItem("Centre", 2);
    box.addItem("Rear Right Height", 3);
    box.setItemTicked(1, true);
    box.setItemTicked(3, true);
    EXPECT_EQ(box.getText(), c.text);
    box.setItemTicked(1, false);
    box.setItemTicked(3, false);
    EXPECT_EQ(box.getText(), "");
  }
}

TEST_F(MultiselectComboBoxTest, LookupsByIdUseTheLastItemWithTheId) {
  box.addItem("Left again", 1);
  // The plain lookup finds the first item with the id, index 0, whereas ticking by id reaches the
  // last one, index 4.
  EXPECT_EQ(box.indexOfItemId(1), 0);
  EXPECT_EQ(box.indexOfItemId(7), -1);
  box.setItemTicked(1, true);
  EXPECT_FALSE(box.getItem(0).isTicked);
  EXPECT_TRUE(box.getItem(4).isTicked);
  EXPECT_EQ(box.getText(), "Left again");
}

TEST_F(MultiselectComboBoxTest, ClearEmptiesItemsAndText) {
  box.setItemTicked(1, true);
  box.clear();
  EXPECT_EQ(box.getNumItems(), 0);
  EXPECT_EQ(box.getText(), "");
  EXPECT_FALSE(box.isItemTicked(1));
}

TEST_F(MultiselectComboBoxTest, LeftClicksOpenThePopupRightClicksNever) {
  juce::Component parent;
  parent.setSize(300, 100);
  parent.addAndMakeVisible(box);
  // The popup opens as a window of its own, so the box is first put on the desktop and shown.
  parent.addToDesktop(0);
  parent.setVisible(true);

  const juce::Point<float> middle(100, 12);
  box.mouseDown(
      widgettest::mouseAt(box, middle, middle, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
  EXPECT_FALSE(box.isPopupActive());

  box.mouseDown(widgettest::mouseAt(box, middle, middle));
  EXPECT_TRUE(box.isPopupActive());
  box.mouseUp(widgettest::mouseAt(box, middle, middle));  // the popup stays the only one

  // The menu closes through the message loop, so isPopupActive() is waited for rather than checked
  // at once.
  juce::PopupMenu::dismissAllActiveMenus();
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return !box.isPopupActive(); }));
  widgettest::pump();
  EXPECT_TRUE(calls.empty());
  parent.removeFromDesktop();
}

TEST(MultiselectComboBox, DeletingTheBoxWithItsPopupOpenIsSafe) {
  juce::Component parent;
  parent.setSize(300, 100);
  parent.addToDesktop(0);
  parent.setVisible(true);
  auto box = std::make_unique<MultiselectComboBox>();
  box->setSize(200, 24);
  parent.addAndMakeVisible(*box);
  box->addItem("Left", 1);
  box->showPopup();
  EXPECT_TRUE(box->isPopupActive());
  box.reset();
  // Lets whatever the closing popup still delivers arrive now, when there is no box left to
  // receive it.
  widgettest::pump(50);
  parent.removeFromDesktop();
}

TEST(MultiselectComboBox, AListenerThatDeletesTheBoxStopsTheOthers) {
  auto box = std::make_unique<MultiselectComboBox>();
  std::vector<int> calls;
  Recorder later(calls, 1);
  // Deletes the box in the midst of the box's own round of calls. It goes through the test's
  // unique_ptr, so the deletion shows as box turning null.
  struct Deleter : MultiselectComboBox::Listener {
    std::unique_ptr<MultiselectComboBox>* owner;
    void selectionChanged(MultiselectComboBox*) override { owner->reset(); }
  } deleter;
  deleter.owner = &box;
  box->addItem("Left", 1);
  // Registered first and so called last: a round that went on after the deletion would leave a 1
  // in calls.
  box->addListener(&later);
  box->addListener(&deleter);  // newest: called first
  box->popupMenuFinished(1);
  widgettest::pump();
  EXPECT_EQ(box, nullptr);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
