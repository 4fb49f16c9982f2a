#pragma once
// The mixer's panels on the controller alone (controller_rig.h): a
// project of named loudspeakers, slider gestures made of synthetic mouse
// events, typing into a slider's value box, and a stand-in for the mixer
// pane that refreshes a panel on the change types the pane answers.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "CALDelegateInternals.h"
#include "controller_rig.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "widgets/kestrova_look_and_feel.h"

namespace mixertest {

// The changes a mixer edit announces, in order.
inline const std::vector<int> announced = {CALDelegate::analysisChanged, CALDelegate::mixerChanged};

inline juce::Point<float> pointOf(juce::Slider& slider, double value) {
  return {static_cast<float>(slider.getPositionOfValue(value)), slider.getHeight() / 2.0f};
}

// Presses the thumb at the first value, drags through the others and
// releases at the last; afterStep runs after the press and each drag step.
inline void dragSlider(juce::Slider& slider, const std::vector<double>& values,
                       const std::function<void()>& afterStep = {}) {
  const auto down = pointOf(slider, values.front());
  slider.mouseDown(widgettest::mouseAt(slider, down, down));
  if (afterStep) afterStep();
  for (size_t i = 1; i < values.size(); ++i) {
    slider.mouseDrag(widgettest::mouseAt(slider, pointOf(slider, values[i]), down));
    if (afterStep) afterStep();
  }
  slider.mouseUp(widgettest::mouseAt(slider, pointOf(slider, values.back()), down));
}

inline juce::Label& valueBox(juce::Slider& slider) {
  for (auto* child : slider.getChildren())
    if (auto* box = dynamic_cast<juce::Label*>(child)) return *box;
  throw std::runtime_error("slider without a value box");
}

inline void typeInto(juce::Slider& slider, const juce::String& text) {
  widgettest::typeInto(valueBox(slider), text);
}

inline juce::String shown(juce::Slider& slider) { return valueBox(slider).getText(); }

// A picture of the panel in the program's look, in a window of its own size.
inline std::string saveSnapshot(juce::Component& panel, const std::string& name) {
  KESTROVALookAndFeel lookAndFeel;
  juce::Component window;
  window.setLookAndFeel(&lookAndFeel);
  window.setSize(panel.getWidth(), panel.getHeight());
  window.addAndMakeVisible(panel);
  const std::string path = testsupport::saveSnapshot(window, name);
  window.removeChildComponent(&panel);
  window.setLookAndFeel(nullptr);
  return path;
}

// What the mixer pane does for a panel: refresh on the mixer record and on
// equaliser cells.
struct PaneStandIn final : CALDelegate::Listener {
  std::function<void()> refresh;
  void delegateChanged(int changeType) override {
    if (refresh && (changeType == CALDelegate::mixerChanged || changeType == CALDelegate::eqCellChanged))
      refresh();
  }
};

}  // namespace mixertest

// The controller's project with these loudspeakers (live and working), as
// the fixture takes it; channel 4 is the subwoofer when there is one.
class MixerPanelRig : public ControllerRig {
 protected:
  MixerPanelRig() { recordChanges = true; }
  ~MixerPanelRig() override { delegate->removeListener(&pane); }

  void useLoudspeakers(const std::vector<const char*>& names) {
    MeasurementSettings& m = live().measurement;
    m.nchan_spk = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) std::strncpy(m.names_spk[i], names[i], PROJECT_NAME_SIZE - 1);
    m.subs = names.size() > subwoofer ? uint64_t{1} << subwoofer : 0;
    live().main.spk_include = (uint64_t{1} << names.size()) - 1;
    internals(*delegate).workingState = live();
  }

  // Link preset `preset` (from 0) active with this row of groups, in both
  // copies.
  void useLinkPreset(int preset, const std::vector<int32_t>& row) {
    MainSettings& main = live().main;
    main.spk_auto_link_on = preset + 1;
    for (size_t i = 0; i < row.size(); ++i) main.spk_auto_link[preset][i] = row[i];
    internals(*delegate).workingState.main = main;
  }

  // Eight loudspeakers of the small project with the shown link preset
  // "Pairs" active: groups 1, 1, 0, 2, 0, 3, 3, 4.
  void useEightLinkedLoudspeakers() {
    takeProject();
    useLoudspeakers({"FL", "FR", "FC", "LFE", "SUB", "SR", "BL", "BR"});
    std::strcpy(live().main.spk_auto_link_name[0], "Pairs");
    live().main.spk_auto_link_show[0] = 1;
    internals(*delegate).workingState.main = live().main;
    useLinkPreset(0, {1, 1, 0, 2, 0, 3, 3, 4});
  }

  DspParams& working() { return internals(*delegate).workingState.dsp; }

  // Registers the pane's stand-in (after the fixture's change recorder).
  void refreshOnMixerChanges(std::function<void()> refresh) {
    pane.refresh = std::move(refresh);
    delegate->addListener(&pane);
  }

  mixertest::PaneStandIn pane;
};
