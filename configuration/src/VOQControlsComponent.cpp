/*
 * Places the groups of the tab on one fixed-size component inside a viewport and passes record
 * values down to them. The constructor positions everything and ends with fill(), which gathers
 * the records and runs the same update methods that later refreshes can call. A setup update
 * reaches furthest, because the speaker format also decides the channel map, the rooms and the sub
 * gain.
 */
#include "VOQControlsComponent.h"

#include "VOQColours.h"
#include "VOQDelegate.h"
#include "VOQModelInfo.h"

namespace {

// Rows of the channel map: one per output of the model.
int channelMapRows(int modelCode) {
  // A model code not listed here, an unknown one included, gets two rows.
  switch (modelCode) {
    case VOQ_MODEL_VOQ04A:
      return 4;
    case VOQ_MODEL_VOQ08A:
      return 8;
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      return 16;
    default:
      return 2;
  }
}

}  // namespace

VOQControlsComponent::VOQControlsComponent(VOQDelegate& owner)
    : delegate(owner),
      form(voq_misc::Form::of(owner.records().currentVersion)),
      controlsGroup(owner, form),
      setupGroup(owner, form, owner.records().modelCode()),
      adhocGroup(owner, form),
      clarityGroup(owner),
      roomsGroup(owner, form),
      infoGroup(form) {
  channelMapFrame.setText(TRANS("Channel Map"));
  for (juce::Component* group :
       std::initializer_list<juce::Component*>{&controlsGroup, &setupGroup, &adhocGroup, &clarityGroup,
                                               &roomsGroup, &channelMapFrame, &channelMapTable, &infoGroup})
    content.addAndMakeVisible(group);
  // Groups that the form does not show are hidden but still exist, so the update methods can fill
  // them without asking which form is in use.
  roomsGroup.setVisible(form.roomsShown > 0);
  channelMapFrame.setVisible(form.channelMap);
  channelMapTable.setVisible(form.channelMap);

  // The compact form's Setup group is shorter, the Adhoc Settings group
  // follows it and the Info group ends below the HDMI row.
  controlsGroup.setBounds(8, 4, 364, 140);
  // The compact group ends at 148 + 224 = 372, just above the Adhoc group at 377; the full one
  // ends at 148 + 380 = 528, with the Adhoc group at 532. Change a height here only together with
  // the next line.
  setupGroup.setBounds(8, 148, 364, form.compact ? 224 : 380);
  adhocGroup.setBounds(8, form.compact ? 377 : 532, 364, 124);
  clarityGroup.setBounds(380, 4, 372, 424);
  roomsGroup.setBounds(380, 432, 372, 224);
  channelMapFrame.setBounds(760, 4, 260, 424);
  channelMapTable.setBounds(776, 24, 230, 392);
  infoGroup.setBounds(760, 432, 260, form.compact ? 145 : 224);
  content.setSize(formWidth, formHeight);

  // With false the viewport does not own the content, which is a member of this class and must not
  // be deleted twice.
  viewport.setViewedComponent(&content, false);
  addAndMakeVisible(viewport);
  // Setting the size calls resized(), which gives the viewport its bounds.
  setSize(600, 400);
  fill();
}

VOQControlsComponent::~VOQControlsComponent() = default;

void VOQControlsComponent::fill() {
  const auto& records = delegate.records();
  // These are copies, so nothing that getInputs or readNetworkInfo does to the records below can
  // change them.
  const voq_setup setup = records.currentSetup;
  const voq_control control = records.currentControl;
  const voq_presets presets = records.currentPresets;
  const voq_version version = records.currentVersion;
  voq_inputs inputs;
  delegate.getInputs(inputs);
  const voq_network_info network = delegate.readNetworkInfo();

  updateControls(inputs, control, presets);
  updateSetup(setup);
  updateVersionInfo(version);
  infoGroup.showNetwork(network);
  adhocGroup.update(records.currentAdhoc);
}

void VOQControlsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(voqBackgroundColour)); }

void VOQControlsComponent::resized() { viewport.setBounds(getLocalBounds()); }

// ==== Refresh ====

void VOQControlsComponent::updateControls(const voq_inputs& inputs, const voq_control& control,
                                          const voq_presets& presets) {
  controlsGroup.update(inputs, control, presets);
  setupGroup.updateInputs(inputs);
}

void VOQControlsComponent::updateSetup(const voq_setup& setup) {
  setupGroup.updateSetup(setup);
  controlsGroup.updateSetup(setup);
  clarityGroup.update(setup);
  const int modelCode = delegate.records().modelCode();
  // The channel map, the room count and the sub gain all use the format normalised for the model,
  // so they agree with each other even if the stored format does not suit the model.
  const voq_speaker_format format = voq_model_info::normalised(setup.speaker_format, modelCode);
  channelMapTable.show(modelCode, format, channelMapRows(modelCode));
  roomsGroup.update(setup, voq_model_info::roomCount(format, modelCode));
  adhocGroup.setSubGainEnabled(format.sub != 0);
}

void VOQControlsComponent::updateVersionInfo(const voq_version& version) { infoGroup.showVersion(version); }
