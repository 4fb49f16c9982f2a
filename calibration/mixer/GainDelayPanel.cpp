/*
 * Holds the gain and delay header controls above a scrolling list of channel strips.
 * rebuildChannelStrips creates the strips from the project's measurement data and is needed when
 * the channels change; updateGUI only brings the existing strips and header controls up to date.
 * The combo boxes store their item id less one, and refreshing adds the one back, because id 0
 * means no selection. Header edits go to the controller as whole changed copies of the mixer
 * record or main settings.
 */
#include "GainDelayPanel.h"

#include "ui/text.h"

namespace {

void setUpCombo(juce::ComboBox& combo) {
  combo.setEditableText(false);
  combo.setJustificationType(juce::Justification::centredLeft);
  combo.setTextWhenNothingSelected({});
  combo.setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
}

}  // namespace

GainDelayPanel::GainDelayPanel(CALDelegate& controller_) : MixerPanel(controller_) {
  addAndMakeVisible(group);
  addAndMakeVisible(viewport);
  viewport.setScrollBarThickness(10);

  addAndMakeVisible(applyToggle);
  applyToggle.setButtonText(TRANS("Gain/Delay"));
  applyToggle.addListener(this);
  applyToggle.setBounds(0, 0, 92, 24);

  addAndMakeVisible(delaySyncToggle);
  delaySyncToggle.setButtonText(TRANS("VOQ delay FR = FL"));
  delaySyncToggle.addListener(this);
  delaySyncToggle.setBounds(275, 0, 136, 24);

  addAndMakeVisible(linkCombo);
  setUpCombo(linkCombo);
  linkCombo.addListener(this);
  linkCombo.setBounds(110, 2, 140, 20);

  addAndMakeVisible(limiterCombo);
  setUpCombo(limiterCombo);
  limiterCombo.addItem(TRANS("Limiter Off"), 1);
  limiterCombo.addItem(TRANS("Limiter Sub"), 2);
  limiterCombo.addItem(TRANS("Limiter All"), 3);
  limiterCombo.addListener(this);
  limiterCombo.setBounds(430, 2, 110, 20);

  rebuildChannelStrips();
  // The false keeps the viewport from deleting the strip list, which is a member of this panel.
  viewport.setViewedComponent(&strips, false);
  setSize(600, 400);
}

GainDelayPanel::~GainDelayPanel() = default;

int GainDelayPanel::getStripHeight() const {
  // The first strip's height stands for the others, so the list's total height is right only while
  // the strips are equally high.
  return strips.getNumStrips() > 0 ? strips.getStrip(0).getHeight() : emptyStripsHeight;
}

void GainDelayPanel::rebuildChannelStrips() {
  const ProjectState& working = controller.working();
  // The stored channel count is clamped before it is used to index the names.
  const int channels = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), working.measurement.nchan_spk);
  channelNames.clear();
  for (int i = 0; i < channels; ++i) channelNames.add(ui::textFromField(working.measurement.names_spk[i]));

  strips.clearStrips();
  for (int i = 0; i < channelNames.size(); ++i) {
    // -1 marks the two-output program; otherwise the state is the channel's bit in subs. With subs
    // 8, channel 3 gets 1 and channels 0 to 2 get 0.
    const int state = twoOutputs() ? -1 : static_cast<int>((working.measurement.subs >> i) & 1);
    strips.addStrip(std::make_unique<VOQCompactChannelComponent>(controller, channelNames[i], i, state));
  }
  strips.updateColour();

  if (strips.getNumStrips() > 0)
    strips.setSize(strips.getStrip(0).getWidth(), strips.getNumStrips() * getStripHeight());
  else
    strips.setSize(emptyStripsWidth, emptyStripsHeight);
  // Called explicitly because setSize does nothing when the size is unchanged: a rebuild with the
  // same number of strips would otherwise leave the new ones without a layout.
  strips.resized();

  updateGUI();
  // One vertical scroll step moves the list by one strip.
  viewport.setSingleStepSizes(24, getStripHeight());
  resized();
}

void GainDelayPanel::updateGUI() {
  strips.updateColour();
  const ProjectState& working = controller.working();
  applyToggle.setToggleState(working.dsp.apply_trim != 0, juce::dontSendNotification);
  delaySyncToggle.setToggleState(working.dsp.ch2_uses_ch1_del != 0, juce::dontSendNotification);

  linkCombo.clear(juce::dontSendNotification);
  linkCombo.addItem(TRANS("Not Linked"), notLinkedItem);
  // Presets that aren't shown are skipped without renumbering the rest: preset j keeps id j + 2
  // and is stored as j + 1, so preset 0 is item 2 and setting 1.
  for (int j = 0; j < PROJECT_PRESETS; ++j)
    if (working.main.spk_auto_link_show[j] != 0)
      linkCombo.addItem(ui::textFromField(working.main.spk_auto_link_name[j]), j + 2);
  linkCombo.addItem(TRANS("Channels On/Off (click on labels)"), onOffItem);
  linkCombo.addItem(TRANS("Channels Solo (click on labels)"), soloItem);
  linkCombo.addItem(TRANS("Edit Presets..."), editPresetsItem);

  linkCombo.setSelectedId(working.main.spk_auto_link_on + 1, juce::dontSendNotification);
  limiterCombo.setSelectedId(working.dsp.limiter + 1, juce::dontSendNotification);
}

void GainDelayPanel::resized() {
  group.setBounds(0, 16, getWidth(), getHeight() - 16);
  // EQPaneComponent works out the header's height from the difference between the panel's and this
  // viewport's, so a change here also changes the pane's layout.
  viewport.setBounds(8, 32, getWidth() - 16, getHeight() - headerHeight);
  // Keys scroll the list while a vertical scroll bar takes room.
  viewport.setWantsKeyboardFocus(viewport.getMaximumVisibleWidth() < viewport.getWidth());
}

void GainDelayPanel::buttonClicked(juce::Button* button) {
  DspParams dsp = record();
  if (button == &applyToggle)
    dsp.apply_trim = applyToggle.getToggleState() ? 1 : 0;
  else if (button == &delaySyncToggle)
    dsp.ch2_uses_ch1_del = delaySyncToggle.getToggleState() ? 1 : 0;
  else
    return;
  applyRecord(dsp, true);
}

void GainDelayPanel::comboBoxChanged(juce::ComboBox* box) {
  if (box == &linkCombo) {
    const int id = linkCombo.getSelectedId();
    if (id == editPresetsItem) {
      // This item is an action, not a setting, so its id isn't stored. The rebuild ends in
      // updateGUI, which lists the edited presets and puts the box back on the stored link
      // setting.
      controller.editPresets(channelLinkSets);
      rebuildChannelStrips();
    } else if (id > 0) {
      MainSettings main = controller.working().main;
      main.spk_auto_link_on = id - 1;
      controller.setMainSettings(main);
    }
  } else if (box == &limiterCombo && limiterCombo.getSelectedId() > 0) {
    // Items 1, 2 and 3 become limiter values 0, 1 and 2; the check above keeps an empty selection
    // from storing -1.
    DspParams dsp = record();
    dsp.limiter = limiterCombo.getSelectedId() - 1;
    applyRecord(dsp, false);
  }
}
