/*
 * Builds the pages and the tabs that show them, and keeps the preset combo in step with the
 * controller's working copy. A choice in the combo goes to the delegate; changes announced by the
 * delegate come back through delegateChanged and refill the combo without notification, so a
 * refill does not select a preset again. A tab change recolours the tabs, refreshes a page and
 * announces a changed analysis.
 */
#include "MainComponent.h"

#include <cstring>

#include "AudioComponent.h"
#include "CALLogo.h"
#include "CALProgramState.h"
#include "CalibrateLayoutComponent.h"
#include "DemoComponent.h"
#include "MeasurementComponent.h"
#include "NORVComponent.h"
#include "ui/text.h"

namespace {

constexpr juce::uint32 background = 0xff222222;
constexpr juce::uint32 pageTabColour = 0xffffffff;

void setUpHiddenLabel(juce::Label& label, juce::Justification justification) {
  label.setFont(juce::Font(15.0f, juce::Font::plain));
  label.setJustificationType(justification);
  label.setEditable(false, false, false);
  label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
  label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

}  // namespace

MainComponent::MainComponent(CALDelegate& controller)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), delegate(controller) {
  setUpHiddenLabel(confidentialLabel, juce::Justification::centred);
  confidentialLabel.setColour(juce::Label::textColourId, juce::Colours::white);
  addAndMakeVisible(confidentialLabel);
  setUpHiddenLabel(volumeLabel, juce::Justification::centredRight);
  addAndMakeVisible(volumeLabel);
  volumeSlider.setSliderStyle(juce::Slider::LinearHorizontal);
  volumeSlider.setRange(-80.0, 10.0, 1.0);
  volumeSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 55, 20);
  volumeSlider.addListener(this);
  addAndMakeVisible(volumeSlider);

  presetCombo.setTooltip("Presets");
  presetCombo.setEditableText(false);
  presetCombo.setJustificationType(juce::Justification::centredLeft);
  presetCombo.setTextWhenNothingSelected({});
  presetCombo.setTextWhenNoChoicesAvailable("(no choices)");
  presetCombo.addListener(this);
  addAndMakeVisible(presetCombo);

  sendButton.setButtonText("Send to NORV DSP PC Application");
  sendButton.addListener(this);
  addAndMakeVisible(sendButton);

  logo = createCALLogo();

  // The pages must exist before the first addTab: that call makes the tab current and so runs
  // currentTabChanged, which uses the measurement page at once.
  measurementPage = std::make_unique<MeasurementComponent>(delegate);
  tuningPage = std::make_unique<CalibrateLayoutComponent>(delegate);
  testingPage = std::make_unique<AudioComponent>(delegate);
  demoPage = std::make_unique<DemoComponent>(delegate);
  inCarPage = std::make_unique<NORVComponent>(delegate);

  setTabBarDepth(tabBarDepth);
  // The first tab added becomes the current one, which fills the combo.
  addTab("Measurement", juce::Colour(pageTabColour), measurementPage.get(), false);
  addTab("Tuning", juce::Colour(pageTabColour), tuningPage.get(), false);
  addTab("Testing", juce::Colour(pageTabColour), testingPage.get(), false);
  setCurrentTabIndex(0);
  setOutline(0);

  for (juce::Component* hidden :
       std::initializer_list<juce::Component*>{&confidentialLabel, &volumeLabel, &volumeSlider, &sendButton})
    hidden->setVisible(false);
  volumeSlider.setTextValueSuffix(" dB");

  // The main window fits itself to this size when it takes the component as its content.
  setSize(1024, 720);
  delegate.registerComponent(this);
  // Listening starts last, so the analysisChanged announced while the first tab was added does not
  // come back to a half-built component.
  delegate.addListener(this);
}

MainComponent::~MainComponent() {
  delegate.removeListener(this);
  // Cleared only if it still points here; a component registered since then keeps its place.
  if (delegate.mainComponent == this) delegate.mainComponent = nullptr;
  // The tabs only show the pages; they go with their members.
  clearTabs();
}

void MainComponent::paint(juce::Graphics& g) {
  g.fillAll(juce::Colour(background));
  TabbedComponent::paint(g);
}

// Drawn after the children because the tab bar is a child and would otherwise cover the logo.
void MainComponent::paintOverChildren(juce::Graphics& g) {
  if (logo == nullptr) return;
  // With a tab bar 30 deep the area is 160 by 21 pixels, 4 from the top and 8 from the right edge.
  const juce::Rectangle<float> area(static_cast<float>(getWidth() - 168), 4.0f, 160.0f,
                                    static_cast<float>(getTabBarDepth() - 9));
  logo->drawWithin(g, area, juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid, 1.0f);
}

void MainComponent::resized() {
  // Positions count from the right edge, so the controls move with it. At a width of 1024 the
  // combo spans 279 to 519.
  const int w = getWidth();
  confidentialLabel.setBounds(w - 970, 4, 220, 24);
  volumeLabel.setBounds(w - 489, 4, 58, 24);
  volumeSlider.setBounds(w - 427, 5, 290, 24);
  presetCombo.setBounds(w - 745, 3, 240, 24);
  sendButton.setBounds(w - 970, 3, 220, 24);
  TabbedComponent::resized();
}

void MainComponent::currentTabChanged(int newIndex, const juce::String&) {
  for (int i = 0; i < getNumTabs(); ++i)
    setTabBackgroundColour(i, juce::Colour(i == newIndex ? selectedTabColour : pageTabColour));
  presetCombo.setVisible(true);
  updatePresetCombo();
  switch (newIndex) {
    case 0:
      delegate.stopNoise(false);
      measurementPage->updateGUI();
      break;
    case 1:
      measurementPage->updateGUI();
      break;
    case 2:
      testingPage->updateGUI();
      break;
    default:
      break;
  }
  // These run whichever tab was chosen, and before the announcement, so the names are parsed by
  // the time it goes out.
  measurementPage->parseLoudspeakerNames();
  measurementPage->parseMicrophoneNames();
  delegate.notifyListeners(CALDelegate::analysisChanged);
}

// An opened project and the mixer commands announce the mixer record (3):
// the presets it offers may have changed with it.
void MainComponent::delegateChanged(int changeType) {
  if (changeType == 1 || changeType == CALDelegate::mixerChanged) updatePresetCombo();
}

void MainComponent::updatePresetCombo() {
  const MainSettings& main = delegate.working().main;
  presetCombo.clear(juce::dontSendNotification);
  presetCombo.addItem("Default DSP Config", mainConfigurationItem);
  // Presets that are off are left out, but the others keep their ids: with only presets 0 and 3
  // on, the list holds ids 1, 2, 5, 12 and 13.
  for (int n = 0; n < PROJECT_PRESETS; ++n)
    if (main.preset_on[n] != 0)
      presetCombo.addItem(ui::textFromField(main.preset_name[n]), firstPresetItem + n);
  presetCombo.addItem("Edit Presets...", editPresetsItem);
  presetCombo.addItem("Copy Presets...", copyPresetsItem);
  // A preset of -1 gives id 1, the main configuration. If the current preset is off, its id is not
  // in the list and the combo shows no text.
  presetCombo.setSelectedId(main.preset + firstPresetItem, juce::dontSendNotification);
  // Disabled only while comparing with the lock at zero.
  presetCombo.setEnabled(!delegate.comparing() || main.lock != 0);
  volumeSlider.setValue(delegate.working().noise.volume_dB, juce::dontSendNotification);
}

void MainComponent::sliderValueChanged(juce::Slider* slider) {
  if (slider != &volumeSlider) return;
  delegate.setPlaybackVolume(static_cast<float>(volumeSlider.getValue()));
}

void MainComponent::comboBoxChanged(juce::ComboBox* combo) {
  if (combo == &presetCombo) choosePreset(presetCombo.getSelectedId());
}

void MainComponent::choosePreset(int itemId) {
  // The dialog ids must be tested first, since they also exceed mainConfigurationItem: id 12 would
  // otherwise be taken as preset 10. Id 0, nothing selected, matches no branch.
  if (itemId == editPresetsItem) {
    delegate.editPresets(mixerPresets);
    // The combo now shows the dialog's entry; the refill puts the current preset back and picks up
    // changed names.
    updatePresetCombo();
  } else if (itemId == copyPresetsItem) {
    delegate.showCopyPresetsDialog();
    updatePresetCombo();
  } else if (itemId >= mainConfigurationItem) {
    // Reverses the mapping of updatePresetCombo: id 5 is preset 3, and id 1 gives -1 for the main
    // configuration.
    const int preset = itemId - firstPresetItem;
    delegate.selectPreset(preset);
  }
}

void MainComponent::buttonClicked(juce::Button* button) {
  if (button != &sendButton) return;
  // The in-car page is in no tab, so a tab change does not refresh it; it is brought up to date
  // just before it sends.
  inCarPage->updateGUI();
  inCarPage->sendDspParams();
}
