// The tabs and the mixer pane's form a project recorded come back at
// start-up.

#include <gtest/gtest.h>

#include "CALGuiState.h"
#include "CalibrateComponent.h"
#include "CalibrateLayoutComponent.h"
#include "SplitterBar.h"
#include "calibration_fixture.h"

namespace {

using TabRestore = CalibrationApp;

TEST_F(TabRestore, SelectsTheRecordedMainTab) {
  struct Case {
    int recorded;
    int shown;
  };
  start();
  auto& main = mainComponent();
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{-1, 0}, Case{3, 0}}) {
    SCOPED_TRACE(c.recorded);
    main.setCurrentTabIndex(0);
    GuiSettings gui{};
    gui.selected_tab_1 = c.recorded;
    restoreGuiState(delegate(), gui);
    EXPECT_EQ(main.getCurrentTabIndex(), c.shown);
  }
}

// The start-up read gives the project its start-up values, whatever the
// live copy held before: the pages start on the first tab with the full pane.
TEST_F(TabRestore, StartsOnTheTabAndPaneTheStartupProjectRecords) {
  programState().live.gui.selected_tab_1 = 2;
  programState().live.gui.eq_pane_minimized = 1;
  start();
  EXPECT_EQ(programState().live.gui.selected_tab_1, 0);
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), 0);
  auto& tuning = mainComponent().getTuningPage();
  EXPECT_FALSE(tuning.isMinimised());
  EXPECT_FALSE(tuning.getSplitter().getToggleState());
}

TEST_F(TabRestore, AnAnalysisViewBeyondTheViewsIsIgnored) {
  start();
  auto& analysis = mainComponent().getTuningPage().getAnalysis();
  const int before = analysis.getAnalysisTabIndex();
  GuiSettings gui{};
  gui.selected_tab_2 = analysis.getNumAnalysisTabs();
  restoreGuiState(delegate(), gui);
  EXPECT_EQ(analysis.getAnalysisTabIndex(), before);
}

}  // namespace
