/*
 * Holds four settings pages as tabs and passes the delegate's records on to them. The constructor
 * creates the pages on one shared delegate, then registers them as tabs. The update methods read
 * the records afresh and call the pages' own updates; updatePresets and updateInputs both end in
 * updateControls, and none of the three touches the Outputs page.
 */
#include "VOQMainComponent.h"

#include "VOQColours.h"
#include "VOQControlsComponent.h"
#include "VOQDelegate.h"
#include "VOQInputsComponent.h"
#include "VOQLogo.h"
#include "VOQOutputsComponent.h"
#include "VOQSoundSettingsComponent.h"
#include "VOQTypedEdits.h"

namespace {
constexpr juce::uint32 selectedTabColour = 0xff63a8ff;
constexpr int logoWidth = 160;
constexpr int logoMargin = 4;
}  // namespace

VOQMainComponent::VOQMainComponent(VOQDelegate& owner, int width, int height)
    : TabbedComponent(juce::TabbedButtonBar::TabsAtTop), logo(createVOQLogo()), delegate(&owner) {
  soundSettingsTab = std::make_unique<VOQSoundSettingsComponent>(owner);
  inputsTab = std::make_unique<VOQInputsComponent>(owner);
  outputsTab = std::make_unique<VOQOutputsComponent>(owner, width, height);
  miscTab = std::make_unique<VOQControlsComponent>(owner);

  setTabBarDepth(tabBarDepth);
  const juce::Colour white(0xffffffff);
  // The last argument, false, leaves ownership with the unique_ptr members; with true the tab
  // component would delete the pages as well.
  addTab("Sound Settings", white, soundSettingsTab.get(), false);
  addTab("Inputs", white, inputsTab.get(), false);
  addTab("Outputs", white, outputsTab.get(), false);
  addTab("Misc", white, miscTab.get(), false);
  setCurrentTabIndex(soundSettingsIndex);
  setOutline(0);
  setSize(width, height);
}

VOQMainComponent::~VOQMainComponent() {
  // The tabs refer to the pages by plain pointer, so they are dropped before the pages are
  // destroyed.
  clearTabs();
  miscTab.reset();
  outputsTab.reset();
  inputsTab.reset();
  soundSettingsTab.reset();
  logo.reset();
}

void VOQMainComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(voqBackgroundColour)); }

// Drawn after the children because the tab bar is itself a child and would cover anything painted
// there earlier.
void VOQMainComponent::paintOverChildren(juce::Graphics& g) {
  if (!logo) return;
  // The strip is 160 by 21 pixels (30 - 2 * 4 - 1); the logo keeps its proportions in it and sits
  // against the right edge.
  const juce::Rectangle<float> area(static_cast<float>(getWidth() - logoWidth - logoMargin), logoMargin,
                                    logoWidth, tabBarDepth - 2 * logoMargin - 1);
  logo->drawWithin(g, area, juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid, 1.0f);
}

void VOQMainComponent::currentTabChanged(int newCurrentTabIndex, const juce::String&) {
  for (int i = 0; i < getNumTabs(); ++i)
    setTabBackgroundColour(i, juce::Colour(i == newCurrentTabIndex ? selectedTabColour : 0xffffffff));
}

void VOQMainComponent::updatePresets() {
  const auto& state = delegate->records();
  voq_inputs inputsCopy;
  delegate->getInputs(inputsCopy);
  soundSettingsTab->update(state.currentPresets);
  inputsTab->update(inputsCopy, state.currentPresets);
  updateControls(nullptr, nullptr, &state.currentPresets);
}

void VOQMainComponent::updateControls(const voq_inputs* inputs, const voq_control* control,
                                      const voq_presets* presets) {
  const auto& state = delegate->records();
  voq_inputs inputsCopy;
  delegate->getInputs(inputsCopy);
  const voq_control controlCopy = state.currentControl;
  const voq_presets presetsCopy = state.currentPresets;
  // A null argument falls back to the copy taken above: updatePresets passes presets only, and the
  // page still gets current inputs and control.
  miscTab->updateControls(inputs ? *inputs : inputsCopy, control ? *control : controlCopy,
                          presets ? *presets : presetsCopy);
}

void VOQMainComponent::updateInputs() {
  const auto& state = delegate->records();
  const voq_presets presetsCopy = state.currentPresets;
  inputsTab->update(state.currentInputs, presetsCopy);
  updateControls(&state.currentInputs, nullptr, nullptr);
}

void VOQMainComponent::commitTypedEdits() {
  // The list type is spelled out because the four pointers differ in type and none could be
  // deduced.
  for (juce::Component* tab : std::initializer_list<juce::Component*>{soundSettingsTab.get(), inputsTab.get(),
                                                                      outputsTab.get(), miscTab.get()})
    voq_typed::commitEdits(*tab);
}
