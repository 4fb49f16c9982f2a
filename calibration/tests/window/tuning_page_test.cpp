// The Tuning page's controls: their table, layout and per-tab visibility,
// the lists with groups and auto-link, the windows and other sliders, the
// buttons, the selection menu, the legend and the "Max IR length" edit.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "CalibrateComponent.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"

namespace {

// Drives a real CalibrateComponent through its widgets and callbacks and checks what reaches the
// project. A test first edits live(), then calls build(), which copies that state into the
// delegate's workingState and constructs the page on it. From then on the two copies play
// different parts: the page refreshes from working(), so a later change there needs updateGUI() or
// delegateChanged() to show, while the user's edits are looked for in live(). Edits that travel
// through the message queue are waited for with pumpMessagesUntil before they are checked.
class TuningPage : public testing::Test {
 protected:
  void SetUp() override {
    resetProgramState();
    ProjectState& s = live();
    s.measurement.nchan_spk = 12;
    s.measurement.nchan_mic = 12;
    s.measurement.sfreq_Hz = 48000.0f;
    // Names go into the whole array, not just the 12 channels in use, because
    // ListsShowNamesThenGroupsByCount raises the counts later and reads the names back. The 25
    // bounds the write, terminator included.
    for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i)
      std::snprintf(s.measurement.names_spk[i], 25, "S%d", i + 1);
    for (int i = 0; i < PROJECT_MAX_MICS; ++i) std::snprintf(s.measurement.names_mic[i], 25, "M%d", i + 1);
    // Include masks hold one bit per channel, lowest bit first: 0x3 is S1 and S2, 0x1 is M1 alone.
    s.main.spk_include = 0x3;
    s.main.mic_include = 0x1;
    s.main.ir_len_max_ms = 300.0f;
    s.main.ir_start_ms = -20.0f;
    s.main.ir_stop_ms = 250.0f;
    s.main.f_min_Hz = 20.0f;
    s.main.f_max_Hz = 20000.0f;
    s.main.max_dB = 10.0f;
    s.main.range_dB = 40.0f;
    // Stored counting from zero, while the combo box IDs count from one, so this 2 shows as
    // selected ID 3.
    s.main.smoothing = 2;
    s.time_domain.ir_start_ms = 0.0f;
    s.time_domain.ir_stop_ms = 200.0f;
    s.time_domain.ir_lio_start_ms = 0.0f;
    s.time_domain.ir_lio_stop_ms = 500.0f;
    s.time_domain.ir_y_range_dB = -60.0f;
    // This stop and the waterfall's 260 lie above the 250 ms that MaxIrLengthHoldsTheOtherStops
    // types, and the time domain's 200 lies below it, so that test sees both a stop pulled in and
    // one left alone.
    s.clarity.ir_stop_ms = 400.0f;
    s.waterfall.ds_stop_ms = 260.0f;
    s.distortion.f_min_Hz = 50.0f;
    s.distortion.f_max_Hz = 10000.0f;
  }
  void TearDown() override {
    // The page goes first because it was built on the delegate and the program state; resetting
    // the state under a living page would change the data it works on.
    page.reset();
    resetProgramState();
  }

  static ProjectState& live() { return programState().live; }
  ProjectState& working() { return internals(delegate).workingState; }

  // May be called repeatedly in one test: the new page is constructed before the assignment
  // destroys the old one, and references from the earlier call dangle afterwards. Changes made to
  // live() before the call are picked up here; changes made to working() before it are
  // overwritten.
  CalibrateComponent& build() {
    internals(delegate).workingState = live();
    page = std::make_unique<CalibrateComponent>(delegate);
    page->setSize(1000, 700);
    return *page;
  }

  // Keeps list order, so a comparison checks position, text and ID together.
  static std::vector<std::pair<juce::String, int>> itemsOf(const MultiselectComboBox& list) {
    std::vector<std::pair<juce::String, int>> items;
    for (int i = 0; i < list.getNumItems(); ++i)
      items.emplace_back(list.getItem(i).text, list.getItem(i).itemId);
    return items;
  }

  // Declared before the page so that it is destroyed after it; members go in reverse order.
  CALDelegate delegate;
  std::unique_ptr<CalibrateComponent> page;
};

TEST_F(TuningPage, ThirtyOneControlsInRowOrderWithTheirIdsAndTexts) {
  CalibrateComponent& p = build();
  const auto controls = p.controlsInRowOrder();
  // Must stop the test on a mismatch, since the loop below indexes the 31 entries of ids by the
  // number of controls.
  ASSERT_EQ(controls.size(), 31u);
  // IDs are not unique: "Time Domain IR" stands in rows 1 and 4, "dB range slider" in rows 2 and
  // 15, and "distortion position y range slider" in rows 21 and 29. The row is therefore what
  // identifies a control, and reordering the table breaks this check.
  const char* const ids[] = {"Time Domain IR",
                             "dB range slider",
                             "IR start stop",
                             "Time Domain IR",
                             "Distortion Min/Max Freq",
                             "Min/Max Freq",
                             "distortion dB range slider",
                             "loudspeakers label",
                             "microphones label",
                             "display component",
                             "loudspeaker select combo box",
                             "microphone select combo box",
                             "test show toggle button",
                             "smoothing combo box",
                             "dB range slider",
                             "IR length max label",
                             "y range slider",
                             "Max IR length",
                             "dB max slider",
                             "distortion dB max slider",
                             "distortion position y range slider",
                             "legend combo box",
                             "save graph button",
                             "adjust scale slider",
                             "normalize slider",
                             "amplitude scale label",
                             "waterfall dB max slider",
                             "apply bm crossovers toggle button",
                             "distortion position y range slider",
                             "clarity time range slider",
                             ""};
  for (size_t row = 0; row < controls.size(); ++row) {
    EXPECT_EQ(controls[row]->getComponentID(), ids[row]) << "row " << row + 1;
    EXPECT_EQ(controls[row]->getParentComponent(), &p) << "row " << row + 1;
  }
  EXPECT_EQ(p.speakersLabel->getText(), "Loudspeakers");
  EXPECT_EQ(p.micsLabel->getText(), "Microphones");
  EXPECT_EQ(p.maxIrLabel->getText(), "Max IR Length");
  EXPECT_EQ(p.normalizeLabel->getText(), "Normalize");
  EXPECT_EQ(p.showVerificationToggle->getButtonText(), "Show Verification");
  EXPECT_EQ(p.saveGraphButton->getButtonText(), "Save Graph");
  EXPECT_EQ(p.applyXoToggle->getButtonText(), "Apply XO");
  EXPECT_EQ(p.applyXoToggle->getTooltip(), "Apply bass management crossovers in plots");
  EXPECT_EQ(p.normalizeSlider->getTooltip(), "Normalize level");
  EXPECT_EQ(p.selectionsButton->getButtonText(), "Spk-Mic Selections...");
  EXPECT_EQ(p.maxIrValue->getText(), "300 ms");

  const struct {
    juce::Slider* slider;
    double minimum, maximum, interval;
    juce::Slider::SliderStyle style;
    bool skewed;
  } sliders[] = {
      {p.decayRangeSlider.get(), 10, 80, 1, juce::Slider::LinearVertical, true},
      {p.distortionRangeSlider.get(), 10, 120, 1, juce::Slider::LinearVertical, true},
      {p.rangeSlider.get(), 10, 50, 1, juce::Slider::LinearVertical, true},
      {p.yRangeSlider.get(), -100, 6, 1, juce::Slider::LinearVertical, false},
      {p.maxSlider.get(), -40, 20, 1, juce::Slider::LinearVertical, true},
      {p.distortionMaxSlider.get(), -80, 40, 1, juce::Slider::LinearVertical, true},
      {p.lioYRangeSlider.get(), -100, 6, 1, juce::Slider::LinearVertical, false},
      {p.adjustScaleSlider.get(), -10, 10, 1, juce::Slider::LinearHorizontal, false},
      {p.normalizeSlider.get(), -10, 30, 1, juce::Slider::LinearHorizontal, false},
      {p.decayMaxSlider.get(), -80, 40, 1, juce::Slider::LinearVertical, true},
      {p.clarityYRangeSlider.get(), -80, -10, 1, juce::Slider::LinearVertical, false},
      {p.clarityTimeSlider.get(), 80, 300, 10, juce::Slider::LinearHorizontal, false},
  };
  for (const auto& s : sliders) {
    SCOPED_TRACE(s.slider->getComponentID().toStdString());
    EXPECT_EQ(s.slider->getMinimum(), s.minimum);
    EXPECT_EQ(s.slider->getMaximum(), s.maximum);
    EXPECT_EQ(s.slider->getInterval(), s.interval);
    EXPECT_EQ(s.slider->getSliderStyle(), s.style);
    // With a skew of 0.5 the lower values get more of the travel: halfway along the 10 to 50 range
    // slider is 10 + 40 * 0.25 = 20, not 30.
    EXPECT_EQ(s.slider->getSkewFactor(), s.skewed ? 0.5 : 1.0);
    EXPECT_EQ(s.slider->getTextBoxWidth(), 55);
    EXPECT_TRUE(s.slider->isTextBoxEditable());
  }
  const juce::StringArray smoothings{"1 Oct", "1/3 Oct", "1/6 Oct", "1/12 Oct", "1/18 Oct", "Max Res"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.smoothingBox->getItemText(i), smoothings[i]);
  EXPECT_EQ(p.smoothingBox->getSelectedId(), 3);
  // An ID is the stored legend value plus one, as LegendFollowsTheTabAndWritesItsBlock shows with
  // 17 and 18. The offset keeps ID 0 free, which a JUCE combo box uses for no selection.
  const int legendIds[] = {10, 18, 34, 11, 19, 35, 13, 21, 37};
  ASSERT_EQ(p.legendBox->getNumItems(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.legendBox->getItemId(i), legendIds[i]);
  EXPECT_EQ(p.legendBox->getItemText(0), "Legend Up L");
  EXPECT_EQ(p.legendBox->getItemText(8), "Legend Down C");
}

TEST_F(TuningPage, LayoutAtWidthOneThousand) {
  CalibrateComponent& p = build();
  // These four share one rectangle, as do the two frequency ranges below. That works because the
  // visibility table shows at most one of each set on a tab; showing two at once would stack them.
  for (juce::Component* time : std::vector<juce::Component*>{
           p.lioWindow.get(), p.irWindow.get(), p.timeDomainWindow.get(), p.clarityTimeSlider.get()})
    EXPECT_EQ(time->getBounds(), juce::Rectangle<int>(525, 676, 330, 24));
  for (juce::Component* range : std::vector<juce::Component*>{p.freqRange.get(), p.distortionFreqRange.get()})
    EXPECT_EQ(range->getBounds(), juce::Rectangle<int>(100, 676, 330, 24));
  EXPECT_EQ(p.display->getBounds(), juce::Rectangle<int>(0, 99, 956, 574));
  // The bottom row fills the width exactly: the time controls end at 525 + 330 = 855, and after a
  // gap of 5 the legend runs from 860 to 1000. The row's 676 + 24 reaches the page height of 700.
  EXPECT_EQ(p.legendBox->getBounds(), juce::Rectangle<int>(860, 676, 140, 24));
  EXPECT_EQ(p.maxSlider->getBounds(), juce::Rectangle<int>(955, 322, 45, 172));
  EXPECT_EQ(p.rangeSlider->getBounds(), juce::Rectangle<int>(955, 500, 45, 172));
  EXPECT_EQ(p.speakerList->getBounds(), juce::Rectangle<int>(108, 8, 684, 24));
  EXPECT_EQ(p.applyXoToggle->getBounds(), juce::Rectangle<int>(589, 63, 130, 24));
}

TEST_F(TuningPage, VisibilityPerTabAndTheLargeOffsetSwap) {
  CalibrateComponent& p = build();
  // The order is tied to the strings below by index, so a control added or moved here needs the
  // same change in each string.
  const std::vector<juce::Component*> controls = {p.freqRange.get(),
                                                  p.distortionFreqRange.get(),
                                                  p.irWindow.get(),
                                                  p.smoothingBox.get(),
                                                  p.maxSlider.get(),
                                                  p.rangeSlider.get(),
                                                  p.decayMaxSlider.get(),
                                                  p.decayRangeSlider.get(),
                                                  p.distortionMaxSlider.get(),
                                                  p.distortionRangeSlider.get(),
                                                  p.timeDomainWindow.get(),
                                                  p.yRangeSlider.get(),
                                                  p.lioWindow.get(),
                                                  p.lioYRangeSlider.get(),
                                                  p.clarityTimeSlider.get(),
                                                  p.clarityYRangeSlider.get(),
                                                  p.showVerificationToggle.get(),
                                                  p.adjustScaleSlider.get()};
  // One string per tab (-1 first): 1 shown, 0 hidden, in the order above;
  // large offset off.
  const struct {
    int tab;
    // Example: tab 3 has ones at indexes 10, 11, 16 and 17, which are timeDomainWindow,
    // yRangeSlider, showVerificationToggle and adjustScaleSlider. Tab -1 shows the same set as tab
    // 1.
    const char* shown;
  } rows[] = {{-1, "101111000000000000"}, {0, "101111000000000011"}, {1, "101111000000000000"},
              {2, "100100110000000000"},  {3, "000000000011000011"}, {4, "000000000000001100"},
              {5, "010100001100000000"}};
  for (const auto& row : rows) {
    p.setAnalysisTabIndex(row.tab);
    // The notification is delivered by a direct call, so visibility can be checked at once without
    // pumping messages.
    p.delegateChanged(CALDelegate::tabControlsChanged);
    for (size_t i = 0; i < controls.size(); ++i)
      EXPECT_EQ(controls[i]->isVisible(), row.shown[i] == '1') << "tab " << row.tab << " control " << i;
  }
  p.setAnalysisTabIndex(3);
  // The flag swaps the window and the y range as a pair, leaving one of each visible. It is set in
  // the working copy, since that is what the page reads on a refresh.
  working().time_domain.large_ir_offset = 1;
  p.delegateChanged(CALDelegate::tabControlsChanged);
  EXPECT_TRUE(p.lioWindow->isVisible());
  EXPECT_TRUE(p.lioYRangeSlider->isVisible());
  EXPECT_FALSE(p.timeDomainWindow->isVisible());
  EXPECT_FALSE(p.yRangeSlider->isVisible());
  working().time_domain.large_ir_offset = 0;
  p.delegateChanged(CALDelegate::tabControlsChanged);
  EXPECT_FALSE(p.lioWindow->isVisible());
  EXPECT_TRUE(p.timeDomainWindow->isVisible());
}

TEST_F(TuningPage, RefreshSetsRangesAndValuesFromTheWorkingCopy) {
  CalibrateComponent& p = build();
  EXPECT_EQ(p.clarityTimeSlider->getMinimum(), 80.0);
  EXPECT_EQ(p.clarityTimeSlider->getMaximum(), 300.0);
  EXPECT_EQ(p.clarityTimeSlider->getInterval(), 10.0);
  EXPECT_EQ(p.irWindow->slider->getMinimum(), -20.0);
  // The upper end is the project's ir_len_max_ms, not the window's own stop, which is 250 and
  // appears as the slider's upper value.
  EXPECT_EQ(p.irWindow->slider->getMaximum(), 300.0);
  EXPECT_EQ(p.irWindow->slider->getMinValue(), -20.0);
  EXPECT_EQ(p.irWindow->slider->getMaxValue(), 250.0);
  EXPECT_EQ(p.irWindow->maxLabel->getText(), "250.0 ms");
  EXPECT_EQ(p.freqRange->maxLabel->getText(), "20.0 kHz");
  EXPECT_EQ(p.distortionFreqRange->slider->getMinValue(), 50.0);
  EXPECT_EQ(p.timeDomainWindow->slider->getMaxValue(), 200.0);
  EXPECT_EQ(p.yRangeSlider->getValue(), -60.0);
  EXPECT_EQ(p.maxSlider->getValue(), 10.0);
}

// A window the working copy holds as no number leaves the slider where it
// was: the slider's painting gets numbers only.
TEST_F(TuningPage, AWindowThatIsNoNumberLeavesTheSliderOnNumbers) {
  CalibrateComponent& p = build();
  // One end is NaN and the other infinite because they fail differently: NaN compares false with
  // everything, while infinity passes ordinary comparisons and would be clamped to the end of the
  // range.
  working().main.ir_start_ms = std::numeric_limits<float>::quiet_NaN();
  working().main.ir_stop_ms = std::numeric_limits<float>::infinity();
  p.updateGUI();
  EXPECT_EQ(p.irWindow->slider->getMinValue(), -20.0);
  EXPECT_EQ(p.irWindow->slider->getMaxValue(), 250.0);
  // Taking a snapshot runs the paint code of the page and its children without a window on screen,
  // so bad slider values would reach the drawing here.
  EXPECT_FALSE(p.createComponentSnapshot(p.getLocalBounds()).isNull());
}

// IDs are derived from the channel count. Names take 1 to count, group g takes count + g + 1, and
// the edit entry takes count + 29. With 12 speakers, groups 0 and 2 get 13 and 15, leaving a gap
// at 14 for the group that is off, and editing gets 41.
TEST_F(TuningPage, ListsShowNamesThenGroupsByCount) {
  live().main.spk_group_on[0] = live().main.spk_group_on[2] = 1;
  std::strcpy(live().main.spk_group_name[0], "Fronts");
  std::strcpy(live().main.spk_group_name[2], "Rears");
  live().main.mic_group_on[1] = 1;
  std::strcpy(live().main.mic_group_name[1], "Row 2");
  for (int count : {3, 12, 24}) {
    SCOPED_TRACE(count);
    // Speakers stop at 16 while microphones go on to 24, so the last pass checks the microphone
    // list alone.
    live().measurement.nchan_spk = count > 16 ? 16 : count;
    live().measurement.nchan_mic = count;
    CalibrateComponent& p = build();
    const auto speakers = itemsOf(*p.speakerList);
    const auto mics = itemsOf(*p.micList);
    // With three channels the list holds names only: neither the groups switched on above nor the
    // edit entry appears.
    if (count == 3) {
      ASSERT_EQ(speakers.size(), 3u);
      EXPECT_EQ(speakers[2], std::make_pair(juce::String("S3"), 3));
      EXPECT_EQ(mics.size(), 3u);
      continue;
    }
    if (count == 12) {
      ASSERT_EQ(speakers.size(), 15u);
      EXPECT_EQ(speakers[0], std::make_pair(juce::String("S1"), 1));
      EXPECT_EQ(speakers[12], std::make_pair(juce::String("-- Select Fronts --"), 13));
      EXPECT_EQ(speakers[13], std::make_pair(juce::String("-- Select Rears --"), 15));
      EXPECT_EQ(speakers[14], std::make_pair(juce::String("Edit Loudspeaker Groups..."), 41));
      EXPECT_TRUE(p.speakerList->isItemTicked(1) && p.speakerList->isItemTicked(2));
      EXPECT_FALSE(p.speakerList->isItemTicked(3));
    }
    if (count == 24) {
      // At 24 positions the order turns round, with groups and the edit entry ahead of the names:
      // 1 + 1 + 24 = 26 entries. The IDs follow the same sums as before, 24 + 1 + 1 = 26 and 24 +
      // 29 = 53.
      ASSERT_EQ(mics.size(), 26u);
      EXPECT_EQ(mics[0], std::make_pair(juce::String("-- Select Row 2 --"), 26));
      EXPECT_EQ(mics[1], std::make_pair(juce::String("Edit Mic Positions Groups..."), 53));
      EXPECT_EQ(mics[2], std::make_pair(juce::String("M1"), 1));
    }
  }
}

TEST_F(TuningPage, AutoLinkAndGroupEntriesThroughTheList) {
  // Setting 2 goes with row 1 of spk_auto_link. Speakers 1 and 3 carry the same value there, 5,
  // which links them; speaker 2 has a different one and stays independent.
  live().main.spk_auto_link_on = 2;
  live().main.spk_auto_link[1][0] = live().main.spk_auto_link[1][2] = 5;
  live().main.spk_include = 0x2;
  live().main.spk_group_on[1] = 1;
  live().main.spk_group[1] = 0x30;
  CalibrateComponent& p = build();

  p.speakerList->setItemTicked(1, true, true);
  // Waits for any change from the old mask instead of the expected mask, so a wrong result fails
  // in the next check, with its value printed, rather than as a timeout.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return live().main.spk_include != 0x2; }));
  EXPECT_EQ(live().main.spk_include, 0x7u) << "ticking 1 ticks 3";
  EXPECT_TRUE(p.speakerList->isItemTicked(3));

  p.speakerList->setItemTicked(3, false, true);
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return live().main.spk_include != 0x7; }));
  EXPECT_EQ(live().main.spk_include, 0x2u) << "unticking 3 unticks 1";

  // A group entry acts as a command: its mask replaces the selection instead of adding to it.
  // Group index 1 has ID 12 + 1 + 1 = 14 and mask 0x30, so S5 and S6 remain and S2 goes.
  p.speakerList->setItemTicked(14, true, true);  // "-- Select" group 2
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return live().main.spk_include != 0x2; }));
  EXPECT_EQ(live().main.spk_include, 0x30u);
  EXPECT_FALSE(p.speakerList->isItemTicked(14)) << "the list is rebuilt";

  live().main.mic_group_on[0] = 1;
  live().main.mic_group[0] = 0xc;
  // Both copies need the new group: the refresh builds the list from the working copy, while the
  // tick is applied to the live project. Until updateGUI() runs, the list has no entry 13.
  internals(delegate).workingState.main = live().main;
  p.updateGUI();
  p.micList->setItemTicked(13, true, true);
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return live().main.mic_include != 0x1; }));
  EXPECT_EQ(live().main.mic_include, 0xcu);
}

TEST_F(TuningPage, EditEntriesOpenTheGroupEditors) {
  testsupport::ScriptedUiForTest ui;
  live().main.mic_include = 0x3;
  CalibrateComponent& p = build();
  ui->expectAlert("Edit Mic Positions Groups", "", "Cancel");
  // This untick sends no notification, so the project still holds 0x3 when the editor opens. The
  // 0x2 checked below shows that the list's ticks are applied even though the editor is answered
  // with Cancel.
  p.micList->setItemTicked(1, false);
  p.micList->setItemTicked(41, true, true);
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; }));
  EXPECT_EQ(live().main.mic_include, 0x2u) << "the list's positions applied after the editor";
  ui->expectAlert("Edit Loudspeaker Groups", "", "OK");
  p.speakerList->setItemTicked(41, true, true);
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; }));
  // The alert being answered does not mean its caller has finished, so the queue is run once more
  // before looking at the rebuilt list.
  widgettest::pump();
  EXPECT_FALSE(p.speakerList->isItemTicked(41)) << "the list is rebuilt";
}

TEST_F(TuningPage, TimeWindowsKeepTheirLimitsWhenADragEnds) {
  CalibrateComponent& p = build();
  // Imitates the release of a drag: the values are set silently, then the page's drag handler is
  // called once. It compares them with the project's earlier window to see which end moved.
  auto drag = [&](DoubleSlider& window, double start, double stop) {
    window.slider->setMinAndMaxValues(start, stop, juce::dontSendNotification);
    p.sliderDragEnded(window.slider.get());
  };
  // The window may be at most ir_len_max_ms long, 300 here, and the end that was not dragged gives
  // way. The stop moved from 250 to 300, so the start becomes 300 - 300 = 0. In the next drag the
  // start moves to -10, so the stop becomes -10 + 300 = 290.
  drag(*p.irWindow, -20, 300);
  EXPECT_EQ(live().main.ir_start_ms, 0.0f);
  EXPECT_EQ(live().main.ir_stop_ms, 300.0f);
  drag(*p.irWindow, -10, 300);
  EXPECT_EQ(live().main.ir_start_ms, -10.0f);
  EXPECT_EQ(live().main.ir_stop_ms, 290.0f);

  // The longest large-offset window depends on the sample rate: 4000 ms at 48 kHz and 2000 ms at
  // 96 kHz both come to 192000 samples. Just the length is compared, because which end gives way
  // depends on which one moved.
  for (const float rate : {48000.0f, 96000.0f}) {
    working().measurement.sfreq_Hz = rate;
    live().main.ir_len_max_ms = working().main.ir_len_max_ms = 4000.0f;
    p.updateGUI();
    drag(*p.lioWindow, 0, 4000);
    drag(*p.lioWindow, 0, 4000);  // the stop moved
    EXPECT_EQ(live().time_domain.ir_lio_stop_ms - live().time_domain.ir_lio_start_ms,
              rate == 48000.0f ? 4000.0f : 2000.0f);
  }
}

TEST_F(TuningPage, RangeSlidersActWhenADragEndsOrAnEndLabelIsTyped) {
  CalibrateComponent& p = build();
  juce::Slider& inner = *p.freqRange->slider;
  p.resized();
  const float y = inner.getHeight() / 2.0f;
  // Turns a frequency into a pixel position, so the gesture follows the slider's own scale and
  // size; the layout must be done before this is used.
  const auto at = [&](double value) { return juce::Point<float>(inner.getPositionOfValue(value), y); };
  inner.mouseDown(widgettest::mouseAt(inner, at(20000), at(20000)));
  inner.mouseDrag(widgettest::mouseAt(inner, at(12000), at(20000)));
  // Bounds are used instead of 12000 because a mouse position falls on whole steps of the slider
  // and need not hit the value exactly.
  EXPECT_LT(inner.getMaxValue(), 19000.0);
  EXPECT_EQ(live().main.f_max_Hz, 20000.0f) << "nothing while dragging";
  inner.mouseUp(widgettest::mouseAt(inner, at(12000), at(20000)));
  EXPECT_LT(live().main.f_max_Hz, 19000.0f);

  widgettest::pump();
  // From -5 to 250 is 255 ms, within the 300 ms limit, so the typed start stands and the stop need
  // not move.
  widgettest::typeInto(*p.irWindow->minLabel, "-5");
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return live().main.ir_start_ms == -5.0f; }));
}

TEST_F(TuningPage, ShowVerificationNeedsVerificationCurves) {
  CalibrateComponent& p = build();
  EXPECT_FALSE(p.showVerificationToggle->isEnabled());
  EXPECT_FALSE(p.adjustScaleSlider->isEnabled());
  // Notes showsVerification() at the moment of each notification. Reading it after the click would
  // be too late, since the refresh has switched it off by then.
  struct Recorder : CALDelegate::Listener {
    CALDelegate* d = nullptr;
    std::vector<std::pair<int, bool>> seen;
    void delegateChanged(int type) override { seen.emplace_back(type, d->showsVerification()); }
  } recorder;
  // Must be set before the listener is added, because delegateChanged() uses the pointer without
  // checking it.
  recorder.d = &delegate;
  delegate.addListener(&recorder);
  p.showVerificationToggle->setToggleState(true, juce::sendNotificationSync);
  EXPECT_FALSE(delegate.showsVerification());
  EXPECT_TRUE(recorder.seen.empty());

  internals(delegate).verificationCurveCount = 3;
  // Cleared so that the dirty flags found set below can be put down to the toggle.
  internals(delegate).overviewDirty = internals(delegate).clarityDirty = false;
  // JUCE ignores a toggle state equal to the current one, so the button is first put back
  // silently; otherwise the click that follows might notify nobody.
  p.showVerificationToggle->setToggleState(false, juce::dontSendNotification);
  p.showVerificationToggle->setToggleState(true, juce::sendNotificationSync);
  ASSERT_GE(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0], std::make_pair(3, true));
  EXPECT_EQ(recorder.seen[1].first, 2);
  EXPECT_TRUE(delegate.analysisViewDirty(AnalysisTabs::overview) &&
              delegate.analysisViewDirty(AnalysisTabs::clarity));
  // Without a measurement the refresh that follows switches it off again.
  EXPECT_FALSE(delegate.showsVerification());
  EXPECT_TRUE(p.showVerificationToggle->isEnabled());
  // The recorder is local and dies before the fixture's delegate, which must not keep a pointer to
  // it.
  delegate.removeListener(&recorder);
}

TEST_F(TuningPage, SelectionMenuListsActiveSelectionsAndAppliesOne) {
  MainSettings& m = live().main;
  // Gives group g the single speaker g % 12, so the resulting include mask shows directly which
  // groups were applied.
  for (int g = 0; g < PROJECT_GROUPS; ++g) m.spk_group[g] = uint64_t{1} << (g % 12);
  m.gui_preset_on[1] = m.gui_preset_on[4] = 1;
  std::strcpy(m.gui_preset_name[1], "Fronts at 2");
  std::strcpy(m.gui_preset_name[4], "All rear");
  // Bits 0 to 9 name ten groups, but the mask expected after applying is 0xff: the first eight
  // count, and groups 8 and 9 add nothing.
  m.gui_preset_spk_groups[1] = 0x3ff;  // ten groups
  m.mic_group[3] = 0x6;
  m.gui_preset_mic_group[1] = 3;
  m.gui_preset_ref[1] = 2;
  m.gui_preset_mean[1] = 0;
  m.gui_preset_spk_groups[4] = 0x1;
  m.gui_preset_mic_group[4] = -1;
  m.gui_preset_ref[4] = -1;
  m.gui_preset_mean[4] = 1;
  live().overview.mic = 0;
  live().time_domain.mic = 0;
  CalibrateComponent& p = build();

  std::vector<std::pair<int, juce::String>> items;
  const juce::PopupMenu menu = p.selectionMenu();
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    items.emplace_back(it.getItem().itemID, it.getItem().text);
  // A selection's menu ID is its index plus one, so indexes 1 and 4 appear as 2 and 5; inactive
  // selections leave no entry.
  const std::vector<std::pair<int, juce::String>> expected = {
      {2, "Fronts at 2"}, {5, "All rear"}, {15, "Edit Selections..."}, {16, "Cancel"}};
  EXPECT_EQ(items, expected);

  // Stands in for the popup and returns the chosen ID at once, so no menu waits for a user.
  p.showMenu = [](const juce::PopupMenu&) { return 2; };
  p.selectionsButton->triggerClick();
  ASSERT_TRUE(testsupport::pumpMessagesUntil([] { return live().main.spk_include == 0xff; }));
  EXPECT_EQ(live().main.mic_include, 0x6u);
  // The reference position counts from zero: 2 is M3, which is bit 2 of the selected mask 0x6.
  EXPECT_EQ(live().time_domain.mic, 2);
  EXPECT_EQ(live().overview.mic, 2);

  p.selectionMenuChosen(5);
  EXPECT_EQ(live().main.spk_include, 0x1u);
  EXPECT_EQ(live().main.mic_include, 0x6u) << "no microphone-position group keeps the positions";
  // The mean is stored as the index just past the last position, 12 with twelve microphones. The
  // time domain has no change from this selection and keeps 2.
  EXPECT_EQ(live().overview.mic, 12) << "the mean";
  EXPECT_EQ(live().time_domain.mic, 2);

  const MainSettings before = live().main;
  // 0 is what a JUCE menu returns when dismissed without a choice, and 16 is the Cancel entry. The
  // byte comparison covers the whole settings block, not just the masks.
  for (int dismissed : {0, 16}) {
    p.selectionMenuChosen(dismissed);
    EXPECT_EQ(std::memcmp(&live().main, &before, sizeof before), 0);
  }
}

// A selection without a reference position leaves the views' positions to
// the include check: the Overview moves off a position the selection drops.
TEST_F(TuningPage, ASelectionThatDropsTheOverviewsPositionMovesItToAnIncludedOne) {
  MainSettings& m = live().main;
  m.gui_preset_on[2] = 1;
  m.gui_preset_spk_groups[2] = 0x1;
  m.spk_group[0] = 0x3;
  m.mic_group[1] = 0x6;
  m.gui_preset_mic_group[2] = 1;
  m.gui_preset_ref[2] = -1;
  m.gui_preset_mean[2] = 0;
  live().overview.mic = 0;
  CalibrateComponent& p = build();

  // Menu ID 3 is selection index 2. Its positions, 0x6, leave out index 0 where the Overview
  // stood, and the lowest bit set is 1.
  p.selectionMenuChosen(3);
  EXPECT_EQ(live().main.mic_include, 0x6u);
  EXPECT_EQ(live().overview.mic, 1) << "the first included position";
  EXPECT_EQ(delegate.working().overview.mic, 1);
}

TEST_F(TuningPage, LegendFollowsTheTabAndWritesItsBlock) {
  live().overview.legend = 17;
  live().time_domain.legend = 9;
  CalibrateComponent& p = build();
  EXPECT_EQ(p.legendBox->getSelectedId(), 18);
  p.setAnalysisTabIndex(3);
  EXPECT_EQ(p.legendBox->getSelectedId(), 10);
  p.legendBox->setSelectedId(37, juce::sendNotificationSync);
  EXPECT_EQ(live().time_domain.legend, 36);
  p.setAnalysisTabIndex(1);
  // A stored 0 is not turned into ID 1, which the list does not have; it leaves the box empty.
  EXPECT_EQ(p.legendBox->getSelectedId(), 0) << "legend 0 selects nothing";
  internals(delegate).detailDirty = false;
  p.legendBox->setSelectedId(11, juce::sendNotificationSync);
  EXPECT_EQ(live().detail.legend, 10);
  EXPECT_TRUE(delegate.analysisViewDirty(AnalysisTabs::detail));
  EXPECT_TRUE(p.legendBox->isVisible());
  EXPECT_TRUE(p.saveGraphButton->isVisible());
}

TEST_F(TuningPage, MaxIrLengthHoldsTheOtherStops) {
  CalibrateComponent& p = build();
  widgettest::typeInto(*p.maxIrValue, "250");
  EXPECT_EQ(live().main.ir_len_max_ms, 250.0f);
  EXPECT_EQ(live().main.ir_stop_ms, 250.0f);
  // The start stays although -20 to 250 is 270 ms, longer than the new 250. This edit limits the
  // stops; the length rule belongs to the end of a drag.
  EXPECT_EQ(live().main.ir_start_ms, -20.0f);
  EXPECT_EQ(live().clarity.ir_stop_ms, 250.0f);
  // Already below the new length, so it is kept; the edit lowers stops and does not raise them.
  EXPECT_EQ(live().time_domain.ir_stop_ms, 200.0f);
  EXPECT_EQ(live().waterfall.ds_stop_ms, 250.0f);
  EXPECT_EQ(p.clarityTimeSlider->getMaximum(), 250.0);
}

TEST_F(TuningPage, ApplyXoVisibilityAndEnableRule) {
  live().measurement.nchan_spk = 4;
  // Bit 3 is the fourth and last of the four speakers set above.
  live().measurement.subs = 0x8;
  live().main.apply_bm_xo = 1;
  CalibrateComponent& p = build();
  EXPECT_TRUE(p.applyXoToggle->isVisible());
  EXPECT_FALSE(p.applyXoToggle->isEnabled()) << "all Large, no copies";
  EXPECT_TRUE(p.applyXoToggle->getToggleState());
  // One speaker with a size other than 0 is enough to enable the toggle. Until then it keeps
  // showing the stored state, ticked, although it cannot be used.
  working().dsp.spk_size[1] = 1;
  p.updateGUI();
  EXPECT_TRUE(p.applyXoToggle->isEnabled());
  p.applyXoToggle->setToggleState(false, juce::sendNotificationSync);
  EXPECT_EQ(live().main.apply_bm_xo, 0);
  working().format.software_type = 2000;
  p.updateGUI();
  EXPECT_FALSE(p.applyXoToggle->isVisible());
}

TEST_F(TuningPage, LockDisablesTheListsAndTheNormalizeControls) {
  live().main.lock = 1;
  CalibrateComponent& p = build();
  for (juce::Component* c :
       std::vector<juce::Component*>{p.speakerList.get(), p.micList.get(), p.normalizeSlider.get(),
                                     p.normalizeLabel.get(), p.speakersLabel.get(), p.micsLabel.get()})
    EXPECT_FALSE(c->isEnabled()) << c->getComponentID();
  EXPECT_TRUE(p.smoothingBox->isEnabled());
  // Clearing the lock in the working copy is enough, since enabling is worked out anew at each
  // refresh.
  working().main.lock = 0;
  p.updateGUI();
  EXPECT_TRUE(p.speakerList->isEnabled());
}

TEST_F(TuningPage, SlidersAndSmoothingWriteTheirBlocks) {
  CalibrateComponent& p = build();
  // Values are whole numbers on the slider's step, so they survive the conversion to float exactly
  // and can be compared for equality. Each must also differ from the field's starting value, or
  // the check before the drag ends would fail.
  const struct {
    juce::Slider* slider;
    double value;
    const float* field;
  } rows[] = {{p.maxSlider.get(), -7, &live().main.max_dB},
              {p.rangeSlider.get(), 33, &live().main.range_dB},
              {p.normalizeSlider.get(), 12, &live().main.normalize_dB},
              {p.distortionMaxSlider.get(), 5, &live().distortion.max_dB},
              {p.distortionRangeSlider.get(), 70, &live().distortion.range_dB},
              {p.decayMaxSlider.get(), -3, &live().waterfall.max_dB},
              {p.decayRangeSlider.get(), 44, &live().waterfall.range_dB},
              {p.yRangeSlider.get(), -45, &live().time_domain.ir_y_range_dB},
              {p.lioYRangeSlider.get(), -33, &live().time_domain.ir_lio_y_range_dB},
              {p.clarityYRangeSlider.get(), -22, &live().clarity.ir_y_range_dB},
              {p.clarityTimeSlider.get(), 180, &live().clarity.ir_stop_ms},
              {p.adjustScaleSlider.get(), 4, &internals(delegate).verificationOffsetDb}};
  for (const auto& row : rows) {
    row.slider->setValue(row.value, juce::sendNotificationSync);
    EXPECT_NE(*row.field, static_cast<float>(row.value)) << "not before the drag ends";
    p.sliderDragEnded(row.slider);
    EXPECT_EQ(*row.field, static_cast<float>(row.value)) << row.slider->getComponentID();
  }
  // A list choice has no drag to wait for, so it is written at once, as the ID less one.
  p.smoothingBox->setSelectedId(6, juce::sendNotificationSync);
  EXPECT_EQ(live().main.smoothing, 5);
}

}  // namespace
