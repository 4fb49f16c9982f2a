/*
 * Runs one loudspeaker's row of mixer controls and its link menu. refresh() shows the working
 * project without notification. The size, polarity, gain and delay callbacks each change a fresh
 * copy of the working mixer record and send it through applyMixer(), which announces it. A click
 * on the strip instead edits a copy of the live main settings; the polarity, gain and delay
 * helpers are given the working main settings along with the channel. Delay takes an extra step,
 * in which a gesture object reshapes the slider's value before it is stored.
 */
#include "VOQCompactChannelComponent.h"

#include "ControlValues.h"
#include "MixerPanel.h"
#include "ui/text.h"

namespace {

void setUpChannelSlider(juce::Slider& slider, double minimum, double maximum, double step,
                        const juce::String& suffix) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
  slider.setRange(minimum, maximum, step);
  slider.setTextValueSuffix(suffix);
  // Velocity mode stays off; command, control or option swap it in.
  slider.setVelocityModeParameters(0.3, 1, 0.05, true);
}

}  // namespace

VOQCompactChannelComponent::VOQCompactChannelComponent(CALDelegate& controller_, const juce::String& name,
                                                       int channel_, int state_)
    : controller(controller_), channel(channel_), state(state_) {
  addAndMakeVisible(sizeCombo);
  sizeCombo.setExplicitFocusOrder(1);
  sizeCombo.setEditableText(false);
  sizeCombo.setJustificationType(juce::Justification::centredLeft);
  sizeCombo.setTextWhenNothingSelected({});
  sizeCombo.setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
  // Item ids are one above the stored sizes, since JUCE uses id 0 for no selection: Large has id 1
  // and is stored as 0. With a state above 0 the list stays empty.
  if (state <= 0) {
    sizeCombo.addItem(TRANS("Large"), 1);
    sizeCombo.addItem(TRANS("Small 1"), 2);
    sizeCombo.addItem(TRANS("Small 2"), 3);
  }
  sizeCombo.addListener(this);

  addAndMakeVisible(nameLabel);
  nameLabel.setText(name, juce::dontSendNotification);
  nameLabel.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  nameLabel.setJustificationType(juce::Justification::centred);
  nameLabel.setEditable(false, false, false);
  nameLabel.setColour(juce::Label::backgroundColourId, juce::Colour(0xffffffff));
  nameLabel.setColour(juce::Label::textColourId, juce::Colour(0xff000000));
  nameLabel.setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
  nameLabel.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
  // Clicks pass through the label to the strip, whose mouseUp() handles them.
  nameLabel.setInterceptsMouseClicks(false, false);

  addAndMakeVisible(polarityButton);
  polarityButton.setButtonText("INV");
  polarityButton.setClickingTogglesState(true);
  polarityButton.setExplicitFocusOrder(2);
  polarityButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff5d5d5d));
  polarityButton.setColour(juce::TextButton::textColourOnId, juce::Colour(0xffff0000));
  polarityButton.addListener(this);

  addAndMakeVisible(gainSlider);
  gainSlider.setExplicitFocusOrder(3);
  // The minimum of -20.1 is one step below -20.0 and reads "Mute"; applyGain() passes on that
  // number itself.
  setUpChannelSlider(gainSlider, -20.1, 20.0, 0.1, " dB");
  gainSlider.setMinValueText(TRANS("Mute"));
  gainSlider.addListener(this);

  addAndMakeVisible(delaySlider);
  delaySlider.setExplicitFocusOrder(4);
  setUpChannelSlider(delaySlider, -50.0, 50.0, 0.01, " ms");
  delaySlider.addListener(this);

  // Showing the menu is modal, so the chosen id, or 0 after a dismissal, comes back to mouseUp()
  // as the result. The menu is copied because JUCE's showMenu() is not const.
  showMenu = [this](const juce::PopupMenu& menu) {
    juce::PopupMenu shown(menu);
    return shown.showMenu(juce::PopupMenu::Options().withTargetComponent(&nameLabel));
  };
  setSize(stripWidth, stripHeight);
}

VOQCompactChannelComponent::~VOQCompactChannelComponent() = default;

void VOQCompactChannelComponent::resized() {
  // The polarity button takes the combo's place at x 52 and both sliders grow from 180 to 218
  // pixels; either layout ends at x 528.
  if (state == -1) {  // two outputs: no size choice
    polarityButton.setBounds(52, 2, 32, 20);
    gainSlider.setBounds(92, 2, 218, 24);
    delaySlider.setBounds(310, 2, 218, 24);
  } else {
    polarityButton.setBounds(128, 2, 32, 20);
    gainSlider.setBounds(168, 0, 180, 24);
    delaySlider.setBounds(348, 0, 180, 24);
  }
  // With two outputs these bounds overlap the polarity button, so the combo must be hidden there,
  // as refresh() does for that program.
  sizeCombo.setBounds(52, 2, 68, 20);
  nameLabel.setBounds(0, 2, 44, 20);
}

void VOQCompactChannelComponent::refresh() {
  const ProjectState& working = controller.working();
  const DspParams& dsp = working.dsp;
  sizeCombo.setSelectedId(itemIdOf(dsp.spk_size[channel]), juce::dontSendNotification);
  // The mask holds one bit per channel: with subs = 8, only channel 3 counts as a subwoofer.
  const bool subwoofer = ((working.measurement.subs >> channel) & 1) != 0;
  const bool sizeChoice = !isCopiedChannel(working.measurement, channel) && !subwoofer &&
                          working.format.software_type != MixerPanel::twoOutputSoftwareType;
  sizeCombo.setVisible(sizeChoice);
  sizeCombo.setEnabled(sizeChoice);

  // The slider's present value is the fallback, so a trim that is not finite leaves the thumb
  // where it is.
  gainSlider.setValue(finiteOr(dsp.gain_trim[channel], gainSlider.getValue()), juce::dontSendNotification);
  delaySlider.setValue(finiteOr(dsp.delay_trim[channel], delaySlider.getValue()), juce::dontSendNotification);
  polarityButton.setToggleState(dsp.polarity[channel] != 0, juce::dontSendNotification);
  nameLabel.setColour(juce::Label::backgroundColourId, juce::Colour(stripLabelColour(working.main, channel)));
}

juce::PopupMenu VOQCompactChannelComponent::buildLinkMenu(const LinkMenu& model,
                                                          const ProjectState& project) {
  juce::PopupMenu menu;
  for (int i = 0; i < model.channels; ++i) {
    const LinkMenuItem& item = model.channel[i];
    menu.addItem(item.id, ui::textFromField(project.measurement.names_spk[i]), item.enabled, item.ticked);
  }
  menu.addSeparator();
  menu.addItem(LINK_MENU_UNLINK_GROUP, TRANS("Unlink Group"), model.unlinkGroup);
  menu.addItem(LINK_MENU_UNLINK_ALL, TRANS("Unlink All"), model.unlinkAll);
  menu.addItem(LINK_MENU_LINK_UNLINKED, TRANS("Link All Unlinked Channels"), model.linkUnlinked);
  menu.addItem(LINK_MENU_LINK_ALL, TRANS("Link All Channels"), model.linkAll);
  menu.addSeparator();
  menu.addItem(LINK_MENU_CANCEL, TRANS("Cancel"));
  return menu;
}

// The position is not examined, so a click on a part of the strip that its controls leave
// uncovered also counts as a name click. The menu opens only if applyNameClick() calls back, and 0
// is the answer when no menu function is set. Since main is a copy, a false result leaves the
// settings untouched.
void VOQCompactChannelComponent::mouseUp(const juce::MouseEvent&) {
  const ProjectState& live = controller.liveState();
  MainSettings main = live.main;
  const bool clicked = applyNameClick(main, live.measurement.nchan_spk, channel, [&](const LinkMenu& model) {
    return showMenu ? showMenu(buildLinkMenu(model, live)) : 0;
  });
  if (!clicked) return;
  controller.setMainSettings(main);
}

void VOQCompactChannelComponent::applyMixer(const DspParams& dsp) { controller.setMixerSettings(dsp, true); }

void VOQCompactChannelComponent::comboBoxChanged(juce::ComboBox* box) {
  if (box != &sizeCombo) return;
  DspParams dsp = controller.working().dsp;
  dsp.spk_size[channel] = sizeCombo.getSelectedId() - 1;
  applyMixer(dsp);
}

void VOQCompactChannelComponent::buttonClicked(juce::Button* button) {
  if (button != &polarityButton) return;
  const ProjectState& working = controller.working();
  DspParams dsp = working.dsp;
  applyStripPolarity(dsp, working.main, working.measurement.nchan_spk, channel,
                     polarityButton.getToggleState());
  applyMixer(dsp);
}

void VOQCompactChannelComponent::applyGain() {
  const ProjectState& working = controller.working();
  DspParams dsp = working.dsp;
  applyStripGain(dsp, working.main, working.measurement.nchan_spk, channel,
                 static_cast<float>(gainSlider.getValue()));
  applyMixer(dsp);
}

// The slider is set silently, since a notification would re-enter sliderValueChanged() and shape
// the value a second time. The slider snaps to 0.01 ms, while applyStripDelay() gets delayMs as
// given.
void VOQCompactChannelComponent::storeDelay(DspParams& dsp, float delayMs) {
  delaySlider.setValue(delayMs, juce::dontSendNotification);
  const ProjectState& working = controller.working();
  applyStripDelay(dsp, working.main, working.measurement.nchan_spk, channel, delayMs);
}

void VOQCompactChannelComponent::sliderValueChanged(juce::Slider* slider) {
  if (slider == &gainSlider) {
    applyGain();
  } else if (slider == &delaySlider) {
    // The gesture's arguments are evaluated before storeDelay() runs, so it sees the trim from
    // before this change beside the raw slider value.
    DspParams dsp = controller.working().dsp;
    // The thumb shows the curved value.
    storeDelay(
        dsp, delayGesture.valueChanged(dsp.delay_trim[channel], static_cast<float>(delaySlider.getValue())));
    applyMixer(dsp);
  }
}

void VOQCompactChannelComponent::sliderDragEnded(juce::Slider* slider) {
  if (slider == &gainSlider) {
    applyGain();
  } else if (slider == &delaySlider) {
    DspParams dsp = controller.working().dsp;
    // An empty result leaves the delay as it was, yet the record is still applied and announced
    // below.
    if (const auto delay = delayGesture.ended(static_cast<float>(delaySlider.getValue())))
      storeDelay(dsp, *delay);
    applyMixer(dsp);
  }
}
