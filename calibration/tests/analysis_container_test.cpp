// The analysis views' container: its tabs, which change types refresh the
// current view, what a tab change does, and its registration with the
// controller (also the Tuning page's).

#include <gtest/gtest.h>

#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "CalibrateComponent.h"
#include "DisplayComponent.h"
#include "widgets/kestrova_look_and_feel.h"

namespace {

// Containers and pages are built here on a real controller and watched from outside. A spy on the
// controller's listener list records the announced change types, and each tab's refresh counter
// tells how often its view was redrawn. The fixture resets the program state before and after each
// test and owns the controller, so it outlives the displays and pages the tests create.
struct Spy : CALDelegate::Listener {
  std::vector<int> seen;
  void delegateChanged(int changeType) override { seen.push_back(changeType); }
};

class AnalysisContainer : public testing::Test {
 protected:
  void SetUp() override { resetProgramState(); }
  void TearDown() override { resetProgramState(); }

  // Counting over the whole bar shows that the previous tab lost its colour, which a look at the
  // new tab alone would miss.
  static int blueTabs(DisplayComponent& display) {
    int blue = 0;
    for (int tab = 0; tab < display.getNumTabs(); ++tab)
      if (display.getTabBackgroundColour(tab) == juce::Colour(KESTROVALookAndFeel::accentBlue)) ++blue;
    return blue;
  }

  CALDelegate delegate;
};

TEST_F(AnalysisContainer, SixTabsWithTheFirstCurrentRefreshedAndBlue) {
  DisplayComponent display(delegate);
  const juce::StringArray names{"Overview", "Detail", "Decay", "Time Domain", "Clarity", "Distortion"};
  EXPECT_EQ(display.getTabbedButtonBar().getTabNames(), names);
  EXPECT_EQ(display.getCurrentTabIndex(), 0);
  EXPECT_EQ(display.getTabBarDepth(), 30);
  // Written as a number here, so a changed accent colour in the look and feel fails this test.
  EXPECT_EQ(display.getTabBackgroundColour(0), juce::Colour(0xff63a8ffu));
  for (int tab = 1; tab < 6; ++tab)
    EXPECT_EQ(display.getTabBackgroundColour(tab), juce::Colours::white) << tab;
  EXPECT_GE(display.refreshCount(0), 1);
  for (int tab = 0; tab < 6; ++tab)
    EXPECT_EQ(display.getTabContentComponent(tab),
              &display.view(static_cast<AnalysisView::Tab>(tab)).component());
}

TEST_F(AnalysisContainer, OnlyTypesTwoFourEightAndNineRefreshTheCurrentView) {
  DisplayComponent display(delegate);
  display.setCurrentTabIndex(4);
  for (int type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    // Tab 4 was already refreshed when it was selected, so only the difference made by this one
    // call counts.
    const int before = display.refreshCount(4);
    display.delegateChanged(type);
    const bool refreshes = type == 2 || type == 4 || type == 8 || type == 9;
    EXPECT_EQ(display.refreshCount(4) - before, refreshes ? 1 : 0) << type;
    // Tab 0 keeps the single refresh from the construction, and the tabs not yet shown stay at
    // zero.
    for (int other : {0, 1, 2, 3, 5}) EXPECT_EQ(display.refreshCount(other), other == 0 ? 1 : 0);
  }
}

TEST_F(AnalysisContainer, ATabChangeRecoloursRefreshesAndAnnouncesTwo) {
  DisplayComponent display(delegate);
  Spy spy;
  delegate.addListener(&spy);
  // Starting from tab 0, no step selects the tab that is already current, so each one is a real
  // change.
  for (int tab : {3, 5, 0, 1}) {
    spy.seen.clear();
    const int before = display.refreshCount(tab);
    display.setCurrentTabIndex(tab);
    EXPECT_EQ(blueTabs(display), 1);
    EXPECT_EQ(display.getTabBackgroundColour(tab), juce::Colour(KESTROVALookAndFeel::accentBlue));
    EXPECT_EQ(spy.seen, std::vector<int>{2});
    // Once for the change, once more for its own type 2.
    EXPECT_EQ(display.refreshCount(tab) - before, 2) << tab;
  }
  // The spy is a local and the controller outlives it, so it must leave the list before the test
  // returns.
  delegate.removeListener(&spy);
}

TEST_F(AnalysisContainer, ContainerAndPageRegisterOnceAndLeaveWhenDestroyed) {
  {
    CalibrateComponent page(delegate);
    EXPECT_EQ(internals(delegate).listeners.size(), 2);
    EXPECT_TRUE(internals(delegate).listeners.contains(&page));
    EXPECT_TRUE(internals(delegate).listeners.contains(page.display.get()));
    EXPECT_EQ(delegate.calibrateComponent, &page);
  }
  EXPECT_TRUE(internals(delegate).listeners.isEmpty());
  EXPECT_EQ(delegate.calibrateComponent, nullptr);
  // A listener left in the list would be called here after its destruction; the calls only have to
  // return.
  for (int type : {2, 4, 7, 8}) delegate.notifyListeners(type);
}

}  // namespace
