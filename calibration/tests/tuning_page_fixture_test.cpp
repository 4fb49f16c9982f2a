// The Tuning page in the main window with the fixture project open: a
// hidden view catches up when its tab is selected, and pictures of the
// whole page for each view tab and after a speaker-microphone selection.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CALDelegateInternals.h"
#include "CalibrateComponent.h"
#include "calibration_fixture.h"
#include "fixture_project.h"
#include "registered_page.h"

namespace {

// Opens a copy of the fixture project through the delegate, brings up the Tuning page and drives
// it by tab index. The tests then compare the delegate's dirty flags, the display's refresh counts
// and the live state with what is expected. openFixture has to come first, because page() works on
// the component whose existence it asserts.
class TuningPageOnFixture : public CalibrationApp {
 protected:
  void openFixture() {
    start();
    const std::string project = fixture::copyProject(scratch.path("data"));
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(delegate().openMeasurementProject(juce::File(project)));
    mainComponent().setCurrentTabIndex(1);
    ASSERT_NE(delegate().calibrateComponent, nullptr);
  }
  CalibrateComponent& page() { return registeredPageIn<CalibrateComponent>(delegate().calibrateComponent); }
};

TEST_F(TuningPageOnFixture, AHiddenViewCatchesUpWhenItsTabIsSelected) {
  openFixture();
  // With tab 0 in front the Detail view stays hidden, so the notification below has to leave its
  // dirty flag set.
  page().setAnalysisTabIndex(0);
  internals(delegate()).detailDirty = true;
  delegate().notifyListeners(CALDelegate::analysisChanged);
  EXPECT_TRUE(delegate().analysisViewDirty(AnalysisTabs::detail)) << "the Detail view is hidden";
  // Counted after the notification, so only the tab selection can raise it.
  const int before = page().display->refreshCount(1);
  page().setAnalysisTabIndex(1);
  EXPECT_GT(page().display->refreshCount(1), before);
  EXPECT_FALSE(delegate().analysisViewDirty(AnalysisTabs::detail));
}

TEST_F(TuningPageOnFixture, PicturesOfEveryViewTabAndOfASelection) {
  openFixture();
  const char* const tabs[] = {"overview", "detail", "decay", "time-domain", "clarity", "distortion"};
  for (int tab = 0; tab < 6; ++tab) {
    page().setAnalysisTabIndex(tab);
    EXPECT_FALSE(testsupport::saveSnapshot(window(), std::string("calibration-tuning-") + tabs[tab]).empty());
  }

  ProjectState& w = internals(delegate()).workingState;
  w.main.spk_group_on[0] = 1;
  std::strcpy(w.main.spk_group_name[0], "First two");
  // The groups are bit masks: 0x3 is loudspeakers 0 and 1, and 0x2 is microphone 1 alone.
  w.main.spk_group[0] = 0x3;
  w.main.mic_group_on[0] = 1;
  std::strcpy(w.main.mic_group_name[0], "Second");
  w.main.mic_group[0] = 0x2;
  w.main.gui_preset_on[0] = 1;
  std::strcpy(w.main.gui_preset_name[0], "Pair at 2");
  // Loudspeaker groups are a mask, so 0x1 means group 0, while the microphone group below is a
  // plain index.
  w.main.gui_preset_spk_groups[0] = 0x1;
  w.main.gui_preset_mic_group[0] = 0;
  w.main.gui_preset_ref[0] = 1;
  w.main.gui_preset_mean[0] = 0;
  page().setAnalysisTabIndex(0);
  // The preset was written to the working state only; choosing it must bring its expanded masks
  // into the live state.
  page().selectionMenuChosen(1);
  EXPECT_EQ(programState().live.main.spk_include, 0x3u);
  EXPECT_EQ(programState().live.main.mic_include, 0x2u);
  EXPECT_EQ(programState().live.overview.mic, 1);
  EXPECT_FALSE(testsupport::saveSnapshot(window(), "calibration-tuning-selection").empty());
}

}  // namespace
