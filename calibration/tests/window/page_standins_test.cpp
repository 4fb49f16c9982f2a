// The pages and dialogs in their least form: each is built with the
// controller, offers what the controller and the shell call on it, and goes
// again.

#include <gtest/gtest.h>

#include <memory>

#include "AudioComponent.h"
#include "AuralizationDialog.h"
#include "CALDelegate.h"
#include "CalibrateComponent.h"
#include "CalibrateLayoutComponent.h"
#include "DemoComponent.h"
#include "EQPaneComponent.h"
#include "EQPaneComponentSmall.h"
#include "EditGroupsDialog.h"
#include "EditGroupsDialog2.h"
#include "MainComponent.h"
#include "MeasurementComponent.h"
#include "NORVComponent.h"
#include "NoiseComponent.h"
#include "SplitterBar.h"
#include "udp_ports.h"

namespace {

// Mostly a test that construction, the calls and destruction run through; few results are
// compared. The inner scope ends before the controller does, because the pages hold a reference to
// it and go in reverse order of their construction.
TEST(PageStandIns, BuildWithTheControllerAndOfferTheirOperations) {
  CALDelegate delegate;
  udpports::useFreeReceivePorts(delegate);
  {
    MainComponent main(delegate);
    main.setCurrentTabIndex(0);
    CalibrateLayoutComponent layout(delegate);
    layout.setMinimised(true);
    EXPECT_TRUE(layout.isMinimised());
    MeasurementComponent measurement(delegate);
    measurement.updateGUI();
    measurement.showPeakLevel(MeasurementComponent::subwooferMeter, 100.0f);
    CalibrateComponent tuning(delegate);
    tuning.updateGUI();
    // Tab 0 may be chosen only if there is one. The check after it also holds without tabs,
    // provided the index is then negative, as JUCE's -1 for no tab is.
    if (tuning.getNumAnalysisTabs() > 0) tuning.setAnalysisTabIndex(0);
    EXPECT_LT(tuning.getAnalysisTabIndex(), tuning.getNumAnalysisTabs());
    EQPaneComponent pane(delegate);
    pane.refreshFromDelegate();
    EXPECT_EQ(pane.getGainDelayWidths().scrollBarThickness, 10);
    EQPaneComponentSmall smallPane(delegate);
    smallPane.refreshToggles();
    SplitterBar splitter;
    EXPECT_TRUE(splitter.getClickingTogglesState());
    AudioComponent testing(delegate);
    testing.updateGUI();
    testing.showFirstTab();
    // The answer is dropped on purpose: the call has to work, but either result is accepted.
    static_cast<void>(testing.isFirstTabShown());
    NoiseComponent auralization(delegate);
    DemoComponent demo(delegate);
    // Asking for song 0 must leave -1, no song loaded, and updateGUI must not change that.
    demo.loadSong(0);
    demo.updateGUI();
    EXPECT_EQ(demo.loadedSong, -1);
    NORVComponent inCar(delegate);
    inCar.updateGUI();
  }
  // Both dialogs are temporaries, built and destroyed within their own line.
  EXPECT_EQ(AuralizationDialog(delegate, mixerPresets).getMode(), mixerPresets);
  EXPECT_EQ(EditGroupsDialog(delegate, 0).getKind(), 0);
  EditGroupsDialog2 selections(delegate);
}

}  // namespace
