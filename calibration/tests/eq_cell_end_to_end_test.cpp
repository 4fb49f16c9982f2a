// A bell made in the mixer's cell menu and tuned by a drag, on the fixture
// project against the simulated box: the box holds the cell as sent for the
// device and the Overview's equaliser overlay shows it after the release.

#include <cmath>
#include <memory>

#include "CALDelegateInternals.h"
#include "EQPanel.h"
#include "OverviewComponent.h"
#include "eq_types.h"
#include "mixer_panel_rig.h"
#include "project_rig.h"
#include "voq_calibration_access.h"

namespace {

// Follows one equaliser cell from the mixer panel through the live state to the simulated box and
// back into the Overview's plot. Order matters: the cell must exist and be selected before the
// panel enables its gain slider, and the drag must end before the box and overlay are read.
class EqCellEndToEnd : public ProjectRig {};

TEST_F(EqCellEndToEnd, ABellFromTheMenuDraggedToMinusSixDecibels) {
  connectProgram();
  openFixture();
  ProjectState& live = programState().live;
  live.overview.eq_show = 1;
  live.main.spk_select = 0;
  live.main.eq_select = -1;
  internals(*delegate).workingState = live;
  const int output = live.measurement.chmap_spk[0];

  EQPanel panel(*delegate);
  panel.setSize(560, 112);
  panel.refreshFromDelegate();
  panel.showMenu = [](const juce::PopupMenu&) { return 5; };  // "New" > "Bell"
  panel.getEqButton().triggerClick();
  // triggerClick() only posts the click, so the message loop has to run before the menu is
  // answered and the cell made.
  juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
  const int cell = live.main.eq_select;
  ASSERT_GE(cell, 0);
  panel.refreshFromDelegate();
  ASSERT_TRUE(panel.getGainSlider().isEnabled());

  OverviewComponent overview(*delegate);
  // Cleared here so that the mark checked after the drag can only come from the drag.
  internals(*delegate).overviewDirty = false;
  mixertest::dragSlider(panel.getGainSlider(), {0.0, -3.0, -6.0});
  EXPECT_FLOAT_EQ(live.dsp.eq_cells[0][cell].gain, -6.0f);
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::overview)) << "the release marks the views";

  voq_eq_cell onBox{};
  // The box addresses cells by output channel, the live state by loudspeaker index, hence the
  // mapped output here and 0 above.
  ASSERT_EQ(voq_get_eq_cell(programState().deviceHandle, &onBox, static_cast<unsigned>(output),
                            static_cast<unsigned>(cell)),
            VOQ_OK);
  EXPECT_EQ(onBox.type, deviceEqType(5));
  EXPECT_NEAR(onBox.freq_Hz, 2000.0f, 1.0f);
  EXPECT_NEAR(onBox.gain_dB, -6.0f, 0.05f);
  EXPECT_FALSE(box.value(6, 0, {static_cast<uint8_t>(output), static_cast<uint8_t>(cell)}).empty());

  overview.refreshFromDelegate();
  const GraphCurve* overlay = nullptr;
  for (const GraphCurve* curve : overview.plot().curves)
    if (curve->name == "EQ " + juce::String(live.measurement.names_spk[0])) overlay = curve;
  ASSERT_NE(overlay, nullptr);
  // The curve's x values are in kHz, so 2.0 is the bell's 2000 Hz centre, where its full gain
  // applies.
  int nearest = 0;
  for (int i = 1; i < overlay->count; ++i)
    if (std::fabs(overlay->x[i] - 2.0f) < std::fabs(overlay->x[nearest] - 2.0f)) nearest = i;
  const float offset = delegate->viewLevelOffset(overviewEqView);
  // The overlay is drawn shifted by the view's level offset: an offset of 10 dB, say, would put
  // the -6 dB point at 4.
  EXPECT_NEAR(overlay->y[nearest], -6.0f + offset, 0.5f);
}

}  // namespace
