// VOQControlsComponent: building, laying out and refreshing the Misc tab.

#include "VOQControlsComponent.h"

#include "VOQColours.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQInputFilters.h"
#include "VOQNameList.h"
#include "VOQSliderStyle.h"

namespace {

constexpr int rowHeight = 24;
constexpr int hardwareRevisionMK3 = 2;
constexpr uint8_t aesOutputFlag = 0x80;

// Info group: captions and values, top row and spacing.
constexpr int infoCaptionX = 764, infoCaptionWidth = 100;
constexpr int infoValueX = 872, infoValueWidth = 130;
constexpr int infoTop = 452, infoStep = 28;

void setUpLabel(juce::Label& label, const char* name, const juce::String& text, bool rightAligned,
                bool bold = false) {
  label.setName(name);
  label.setText(text, juce::dontSendNotification);
  label.setFont(juce::Font(15.0f, bold ? juce::Font::bold : juce::Font::plain)
                    .withTypefaceStyle(bold ? "Bold" : "Regular"));
  label.setJustificationType(rightAligned ? juce::Justification::centredRight
                                          : juce::Justification::centredLeft);
  label.setEditable(false, false, false);
}

void setUpCaption(juce::Label& label, const char* name, const char* text) {
  setUpLabel(label, name, TRANS(text), true);
}

void setUpCombo(juce::ComboBox& box, const char* name, juce::ComboBox::Listener* listener) {
  box.setName(name);
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
  box.addListener(listener);
}

void setUpSlider(juce::Slider& slider, const char* name, double minimum, double maximum, double step,
                 juce::Slider::Listener* listener, bool textBox = true) {
  slider.setName(name);
  voq_slider_style::setUp(slider, minimum, maximum, step, {});
  if (!textBox) slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
  slider.addListener(listener);
}

void setUpToggle(juce::ToggleButton& button, const char* name, const char* text,
                 juce::Button::Listener* listener) {
  button.setName(name);
  button.setButtonText(text ? TRANS(text) : juce::String());
  button.setClickingTogglesState(true);
  button.addListener(listener);
}

void setUpEditor(juce::TextEditor& editor, const char* name, juce::TextEditor::InputFilter* filter,
                 juce::TextEditor::Listener* listener) {
  editor.setName(name);
  editor.setMultiLine(false);
  editor.setReturnKeyStartsNewLine(false);
  editor.setReadOnly(false);
  editor.setCaretVisible(true);
  editor.setPopupMenuEnabled(true);
  editor.setText({}, false);
  editor.setInputFilter(filter, true);
  editor.addListener(listener);
}

// A value loaded from a record is also the slider's double-click value.
void loadSlider(juce::Slider& slider, double value) {
  slider.setValue(value, juce::dontSendNotification);
  slider.setDoubleClickReturnValue(true, value);
}

void placeRow(juce::Component& caption, juce::Component& control, int y) {
  caption.setTopLeftPosition(caption.getX(), y);
  control.setTopLeftPosition(control.getX(), y);
}

juce::String networkNamePlaceholder(int modelCode) {
  switch (modelCode) {
    case VOQ_MODEL_VOQ02A:
      return "VOQ 2";
    case VOQ_MODEL_VOQ04A:
      return "VOQ 4";
    case VOQ_MODEL_VOQ08A:
      return "VOQ 8";
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      return "VOQ 16";
    default:
      return {};
  }
}

int channelMapRows(int modelCode) {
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

VOQControlsComponent::VOQControlsComponent(VOQDelegate& owner) : delegate(&owner) {
  createChildren();
  placeChildren();
  addItems();
  hideForModel(voqState().modelCode());
  textEditorDLNAName.setTextToShowWhenEmpty(networkNamePlaceholder(voqState().modelCode()),
                                            textEditorDLNAName.findColour(juce::TextEditor::textColourId));
  textEditorRemoteID.setTextToShowWhenEmpty("0",
                                            textEditorRemoteID.findColour(juce::TextEditor::textColourId));
  setSize(600, 400);
  fill();
}

VOQControlsComponent::~VOQControlsComponent() = default;

// ==== Construction ====

void VOQControlsComponent::createChildren() {
  groupClarity.setName("Clarity Map");
  groupClarity.setText(TRANS("Clarity"));
  groupInfo.setName("groupInfo");
  groupInfo.setText(TRANS("Info"));
  groupSetup.setName("groupSetup");
  groupSetup.setText(TRANS("Setup"));
  groupControls.setName("groupControls");
  groupControls.setText(TRANS("Controls"));

  setUpCaption(labelPhonoType, "labelPhonoType", "Phono Type");
  setUpCaption(labelUSBAudioClass, "labelUSBAudioClass", "USB Audio Class");
  setUpCaption(labelOutputLineLevel, "labelOutputLineLevel", "Output Line Level");
  setUpCombo(comboBoxPhonoType, "comboBoxPhonoType", this);
  setUpCombo(comboBoxUSBAudioClass, "comboBoxUSBAudioClass", this);
  setUpCombo(comboBoxOutputLineLevel, "comboBoxOutputLineLevel", this);
  setUpCaption(labelCurrentInput, "labelCurrentInput", "Input");
  setUpCombo(comboBoxCurrentInput, "comboBoxCurrentInput", this);
  setUpCaption(labelDisplayBrightness, "labelDisplayBrightness", "Display Brightness");
  setUpCaption(labelDisplaySleep, "labelDisplaySleep", "Display Sleep");
  setUpCaption(labelRemoteID, "labelRemoteID", "Remote ID");
  setUpSlider(sliderBrightness, "sliderBrightness", 0.25, 1.0, 0.25, this, false);
  setUpCaption(labelRemotePairing, "labelRemotePairing", "Remote Pairing");
  setUpToggle(toggleButtonRemotePairing, "toggleButtonRemotePairing", nullptr, this);
  setUpToggle(toggleButtonDisplaySleep, "toggleButtonDisplaySleep", nullptr, this);
  setUpEditor(textEditorRemoteID, "textEditorRemoteID", new RemoteIDInputFilter, this);

  setUpCaption(labelVersionPIC, "labelVersionPIC", "PIC Version");
  setUpCaption(labelVersionDSP, "labelVersionDSP", "DSP Version");
  setUpCaption(labelModel, "labelModel", "Model");
  setUpCaption(labelVersionHDMI, "labelVersionHDMI", "HDMI Version");
  setUpCaption(labelVersionNMR, "labelVersionNMR", "NMR Version");
  setUpCaption(labelIPAddress, "labelIPAddress", "IP Address");
  setUpCaption(labelMacAddress, "labelMacAddress", "MAC Address");
  setUpLabel(textModel, "textModel", {}, false);
  setUpLabel(textVersionPIC, "textVersionPIC", {}, false);
  setUpLabel(textVersionDSP, "textVersionDSP", {}, false);
  setUpLabel(textVersionHDMI, "textVersionHDMI", {}, false);
  setUpLabel(textVersionNMR, "textVersionNMR", {}, false);
  setUpLabel(textIPAddress, "textIPAddress", {}, false);
  setUpLabel(textMACAddress, "textMACAddress", {}, false);

  setUpCaption(labelStandbyLED, "labelStandbyLED", "Standby LED Brightness");
  setUpSlider(sliderStandbyLED, "sliderStandbyLED", 0.025, 1.0, 0.025, this, false);
  setUpCaption(labelCurrentPreset, "labelCurrentPreset", "Preset");
  setUpCombo(comboBoxPreset, "comboBoxPreset", this);
  comboBoxPreset.setTooltip(TRANS("The current preset is associated to the current input."));
  setUpCaption(labelNetworkName, "labelNetworkName", "Network Name");
  setUpEditor(textEditorDLNAName, "textEditorDLNAName", new VOQTextInputFilter, this);
  setUpCaption(labelLockSettings, "labelLockSettings", "Lock Settings");
  setUpToggle(toggleButtonLockSettings, "toggleButtonLockSettings", nullptr, this);
  setUpCaption(labelAnalogFilter, "labelAnalogFilter", "Analog Input");
  setUpCombo(comboBoxAnalogFilter, "Analog Filter", this);

  groupChannelMap.setName("Channel Map");
  groupChannelMap.setText(TRANS("Channel Map"));
  channelMap.setName("channel map");
  setUpToggle(toggleClarityTuning, "clarity tuning on", "Clarity Tuning", this);
  static const char* const bandNames[VOQ_CLARITY_BANDS] = {"Bass", "Low", "Mid", "High"};
  for (int b = 0; b < VOQ_CLARITY_BANDS; ++b) {
    auto& band = bands[static_cast<size_t>(b)];
    const juce::String n(b + 1);
    setUpLabel(band.erCaption, ("label ER " + n).toRawUTF8(), TRANS("Early Reflections"), true);
    setUpLabel(band.reverbGainCaption, ("label reverb gain " + n).toRawUTF8(), TRANS("Reverb Gain"), true);
    setUpLabel(band.reverbTimeCaption, ("label reverb time " + n).toRawUTF8(), TRANS("RT60\n"), true);
    setUpSlider(band.er, ("slider ER " + n).toRawUTF8(), 10.0, 100.0, 5.0, this);
    setUpSlider(band.reverbGain, ("slider reverb gain " + n).toRawUTF8(), -20.0, 0.0, 0.1, this);
    setUpSlider(band.reverbTime, ("slider reverb time " + n).toRawUTF8(), 100.0, 2000.0, 50.0, this);
    setUpLabel(band.heading, ("label band " + n).toRawUTF8(), TRANS(bandNames[b]), false, true);
  }

  groupRooms.setName("group rooms");
  groupRooms.setText(TRANS("Rooms / Zones"));
  groupAdhoc.setName("group adhoc");
  groupAdhoc.setText(TRANS("Adhoc Settings"));
  setUpCaption(labelAdhocSub, "label adhoc sub", "Sub Gain\n");
  setUpSlider(sliderAdhocSub, "slider adhoc sub", -10.0, 10.0, 0.1, this);
  setUpCaption(labelAdhocBalance, "label adhoc balance", "L-R Balance");
  setUpSlider(sliderAdhocBalance, "slider adhoc balance", -10.0, 10.0, 1.0, this);
  for (int k = 0; k < VOQ_ROOMS; ++k) {
    auto& room = rooms[static_cast<size_t>(k)];
    setUpEditor(room.name, "textEditorRoom1", new VOQTextInputFilter, this);
    setUpCaption(room.gainCaption, "label room gain", "Gain");
    setUpSlider(room.gain, "slider room gain", -40.0, 0.0, 0.5, this);
    setUpToggle(room.mute, "room mute toggle button", "Mute", this);
    setUpLabel(room.caption, "label rom", TRANS("Room") + " " + juce::String(k + 1), false, true);
  }

  setUpLabel(labelVolume, "labelVolume", TRANS("Volume"), true);
  setUpToggle(toggleButtonMute, "toggleButtonMute", "Mute", this);
  setUpSlider(sliderVolume, "sliderVolume", -80.0, 10.0, 1.0, this);
  setUpToggle(toggleVolumeLock, "toggleButton", "Volume Lock", this);
  setUpCaption(labelForgetChanges, "label", "Forget Changes");
  setUpToggle(toggleForgetChanges, "toggleButton", nullptr, this);
  setUpCaption(labelOutputDigital, "label", "Output Digital");
  setUpCombo(comboBoxOutputDigital, "comboBox", this);

  for (auto* slider : {&sliderAdhocSub, &sliderVolume}) slider->setTextValueSuffix(" dB");
  sliderAdhocBalance.setTextValueSuffix(" deg");
  for (auto& room : rooms) room.gain.setTextValueSuffix(" dB");
  for (auto& band : bands) {
    band.er.setTextValueSuffix(" ms");
    band.reverbGain.setTextValueSuffix(" dB");
    band.reverbTime.setTextValueSuffix(" ms");
  }

  // In declaration order: the groups lie behind the controls they frame.
  for (juce::Component* child : std::initializer_list<juce::Component*>{&groupClarity,
                                                                        &groupInfo,
                                                                        &groupSetup,
                                                                        &groupControls,
                                                                        &labelPhonoType,
                                                                        &labelUSBAudioClass,
                                                                        &labelOutputLineLevel,
                                                                        &comboBoxPhonoType,
                                                                        &comboBoxUSBAudioClass,
                                                                        &comboBoxOutputLineLevel,
                                                                        &labelCurrentInput,
                                                                        &comboBoxCurrentInput,
                                                                        &labelDisplayBrightness,
                                                                        &labelDisplaySleep,
                                                                        &labelRemoteID,
                                                                        &sliderBrightness,
                                                                        &labelRemotePairing,
                                                                        &toggleButtonRemotePairing,
                                                                        &toggleButtonDisplaySleep,
                                                                        &textEditorRemoteID,
                                                                        &labelVersionPIC,
                                                                        &labelVersionDSP,
                                                                        &labelModel,
                                                                        &labelVersionHDMI,
                                                                        &labelVersionNMR,
                                                                        &labelIPAddress,
                                                                        &labelMacAddress,
                                                                        &textModel,
                                                                        &textVersionPIC,
                                                                        &textVersionDSP,
                                                                        &textVersionHDMI,
                                                                        &textVersionNMR,
                                                                        &textIPAddress,
                                                                        &textMACAddress,
                                                                        &labelStandbyLED,
                                                                        &sliderStandbyLED,
                                                                        &labelCurrentPreset,
                                                                        &comboBoxPreset,
                                                                        &labelNetworkName,
                                                                        &textEditorDLNAName,
                                                                        &labelLockSettings,
                                                                        &toggleButtonLockSettings,
                                                                        &labelAnalogFilter,
                                                                        &comboBoxAnalogFilter,
                                                                        &groupChannelMap,
                                                                        &channelMap,
                                                                        &toggleClarityTuning})
    addAndMakeVisible(child);
  for (auto& band : bands)
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &band.erCaption, &band.reverbGainCaption, &band.reverbTimeCaption, &band.er, &band.reverbGain,
             &band.reverbTime, &band.heading})
      addAndMakeVisible(child);
  for (juce::Component* child :
       std::initializer_list<juce::Component*>{&groupRooms, &groupAdhoc, &labelAdhocSub, &sliderAdhocSub,
                                               &labelAdhocBalance, &sliderAdhocBalance})
    addAndMakeVisible(child);
  for (auto& room : rooms)
    for (auto* child : room.children()) addAndMakeVisible(child);
  for (juce::Component* child : std::initializer_list<juce::Component*>{
           &labelVolume, &toggleButtonMute, &sliderVolume, &toggleVolumeLock, &labelForgetChanges,
           &toggleForgetChanges, &labelOutputDigital, &comboBoxOutputDigital})
    addAndMakeVisible(child);
}

void VOQControlsComponent::placeChildren() {
  groupControls.setBounds(8, 4, 364, 140);
  groupSetup.setBounds(8, 148, 364, 380);
  groupAdhoc.setBounds(8, 532, 364, 124);
  groupClarity.setBounds(380, 4, 372, 424);
  groupRooms.setBounds(380, 432, 372, 224);
  groupChannelMap.setBounds(760, 4, 260, 424);
  groupInfo.setBounds(760, 432, 260, 224);

  labelCurrentInput.setBounds(20, 24, 60, rowHeight);
  comboBoxCurrentInput.setBounds(84, 24, 276, rowHeight);
  labelCurrentPreset.setBounds(20, 52, 60, rowHeight);
  comboBoxPreset.setBounds(84, 52, 276, rowHeight);
  labelVolume.setBounds(24, 89, 60, rowHeight);
  sliderVolume.setBounds(84, 90, 276, rowHeight);
  toggleButtonMute.setBounds(84, 112, 60, rowHeight);
  toggleVolumeLock.setBounds(156, 112, 120, rowHeight);

  const std::pair<juce::Component*, juce::Component*> setupRows[] = {
      {&labelPhonoType, &comboBoxPhonoType},           {&labelAnalogFilter, &comboBoxAnalogFilter},
      {&labelUSBAudioClass, &comboBoxUSBAudioClass},   {&labelOutputLineLevel, &comboBoxOutputLineLevel},
      {&labelOutputDigital, &comboBoxOutputDigital},   {&labelNetworkName, &textEditorDLNAName},
      {&labelDisplaySleep, &toggleButtonDisplaySleep}, {&labelDisplayBrightness, &sliderBrightness},
      {&labelStandbyLED, &sliderStandbyLED},           {&labelRemotePairing, &toggleButtonRemotePairing},
      {&labelRemoteID, &textEditorRemoteID},           {&labelLockSettings, &toggleButtonLockSettings},
      {&labelForgetChanges, &toggleForgetChanges}};
  const int setupRowY[] = {165, 193, 221, 249, 277, 305, 334, 361, 389, 417, 445, 474, 499};
  for (size_t i = 0; i < std::size(setupRows); ++i) {
    setupRows[i].first->setBounds(20, setupRowY[i], 156, rowHeight);
    setupRows[i].second->setBounds(184, setupRowY[i], 176, rowHeight);
  }

  labelAdhocBalance.setBounds(24, 567, 120, rowHeight);
  sliderAdhocBalance.setBounds(148, 567, 212, rowHeight);
  labelAdhocSub.setBounds(24, 604, 120, rowHeight);
  sliderAdhocSub.setBounds(148, 604, 212, rowHeight);

  toggleClarityTuning.setBounds(400, 27, 176, rowHeight);
  for (int b = 0; b < VOQ_CLARITY_BANDS; ++b) {
    auto& band = bands[static_cast<size_t>(b)];
    const int top = 49 + 88 * b;
    band.heading.setBounds(400, top, 120, rowHeight);
    const std::pair<juce::Label*, juce::Slider*> rows[] = {{&band.erCaption, &band.er},
                                                           {&band.reverbGainCaption, &band.reverbGain},
                                                           {&band.reverbTimeCaption, &band.reverbTime}};
    for (int r = 0; r < 3; ++r) {
      rows[r].first->setBounds(392, top + 20 + 24 * r, 120, rowHeight);
      rows[r].second->setBounds(520, top + 20 + 24 * r, 212, rowHeight);
    }
  }

  for (int k = 0; k < VOQ_ROOMS; ++k) {
    auto& room = rooms[static_cast<size_t>(k)];
    const int y = 449 + 48 * k;
    room.caption.setBounds(396, y, 80, rowHeight);
    room.name.setBounds(512, y, 228, rowHeight);
    room.mute.setBounds(400, y + 23, 68, rowHeight);
    room.gainCaption.setBounds(464, y + 23, 40, rowHeight);
    room.gain.setBounds(508, y + 23, 232, rowHeight);
  }

  channelMap.setBounds(776, 24, 230, 392);
}

void VOQControlsComponent::addItems() {
  const bool mk3 = voqState().currentVersion.hardware_revision >= hardwareRevisionMK3;
  comboBoxPhonoType.addItem("MC", 1);
  comboBoxPhonoType.addItem("MM / MC HIGH OUTPUT", 2);
  if (mk3) {
    comboBoxPhonoType.addItem("MC CUSTOM", 3);
    comboBoxPhonoType.addItem("ANALOG LINE IN", 4);
  }
  comboBoxAnalogFilter.addItem("FLAT", 1);
  comboBoxAnalogFilter.addItem("RIAA DE-EMPHASIS", 2);
  comboBoxUSBAudioClass.addItem("CLASS 1", 1);
  comboBoxUSBAudioClass.addItem("CLASS 2", 2);
  comboBoxOutputLineLevel.addItem("NORMAL", 1);
  comboBoxOutputLineLevel.addItem("HIGH", 2);
  comboBoxOutputDigital.addItem("Off (Coax 2 = Input)", 1);
  comboBoxOutputDigital.addItem("On (Coax 2 = Output)", 2);
}

void VOQControlsComponent::hideForModel(int modelCode) {
  if (modelCode == VOQ_MODEL_VOQ02A) {
    groupRooms.setVisible(false);
    for (auto& room : rooms) setRoomVisible(room, false);
    labelAdhocSub.setVisible(false);
    sliderAdhocSub.setVisible(false);
  } else if (modelCode == VOQ_MODEL_VOQ04A) {
    setRoomVisible(rooms[2], false);
    setRoomVisible(rooms[3], false);
  }
}

void VOQControlsComponent::setRoomVisible(Room& room, bool visible) {
  for (auto* child : room.children()) child->setVisible(visible);
}

void VOQControlsComponent::setRoomEnabled(Room& room, bool enabled) {
  for (auto* child : room.children()) child->setEnabled(enabled);
}

void VOQControlsComponent::fill() {
  auto& state = voqState();
  const voq_setup setup = state.currentSetup;
  const voq_control control = state.currentControl;
  const voq_presets presets = state.currentPresets;
  const voq_version version = state.currentVersion;
  voq_inputs inputs;
  delegate->getInputs(inputs);

  voq_network_info network{};
  while (state.connected()) {
    if (voq_get_network_info(state.deviceHandle, &network) == VOQ_OK) break;
    network = voq_network_info{};
    delegate->handleCommunicationError();
  }

  updateControls(inputs, control, presets);
  updateSetup(setup);
  updateVersionInfo(version);
  showNetworkInfo(network);
  loadSlider(sliderAdhocBalance, state.currentAdhoc.balance);
  loadSlider(sliderAdhocSub, state.currentAdhoc.sub_gain_dB);
}

void VOQControlsComponent::showNetworkInfo(const voq_network_info& info) {
  const auto& ip = info.ipv4;
  const auto& mac = info.mac;
  textIPAddress.setText(juce::String::formatted("%u.%u.%u.%u", ip[3], ip[2], ip[1], ip[0]),
                        juce::dontSendNotification);
  textMACAddress.setText(juce::String::formatted("%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2],
                                                 mac[3], mac[4], mac[5]),
                         juce::dontSendNotification);
}

// ==== Layout ====

void VOQControlsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(voqBackgroundColour)); }

void VOQControlsComponent::resized() {
  juce::Label* const captions[] = {&labelModel,      &labelVersionPIC, &labelVersionDSP, &labelVersionHDMI,
                                   &labelVersionNMR, &labelIPAddress,  &labelMacAddress};
  juce::Label* const values[] = {&textModel,      &textVersionPIC, &textVersionDSP, &textVersionHDMI,
                                 &textVersionNMR, &textIPAddress,  &textMACAddress};
  for (int i = 0; i < 7; ++i) {
    captions[i]->setBounds(infoCaptionX, infoTop + infoStep * i, infoCaptionWidth, rowHeight);
    values[i]->setBounds(infoValueX, infoTop + infoStep * i, infoValueWidth, rowHeight);
  }

  const auto& version = voqState().currentVersion;
  if (version.model_code == VOQ_MODEL_VOQ02A) {
    groupChannelMap.setVisible(false);
    channelMap.setVisible(false);
  }

  if (version.model_code == VOQ_MODEL_ZUMATIC) {
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &toggleVolumeLock, &labelPhonoType, &comboBoxPhonoType, &labelAnalogFilter,
             &comboBoxAnalogFilter, &labelOutputDigital, &comboBoxOutputDigital, &labelUSBAudioClass,
             &comboBoxUSBAudioClass, &labelOutputLineLevel, &comboBoxOutputLineLevel, &labelNetworkName,
             &textEditorDLNAName, &labelVersionNMR, &textVersionNMR, &labelIPAddress, &textIPAddress,
             &labelMacAddress, &textMACAddress})
      child->setVisible(false);

    // The rows below the hidden ones move up into their places.
    const int step = labelAnalogFilter.getY() - labelPhonoType.getY();
    const std::pair<juce::Component*, juce::Component*> remaining[] = {
        {&labelDisplaySleep, &toggleButtonDisplaySleep}, {&labelDisplayBrightness, &sliderBrightness},
        {&labelStandbyLED, &sliderStandbyLED},           {&labelRemotePairing, &toggleButtonRemotePairing},
        {&labelRemoteID, &textEditorRemoteID},           {&labelLockSettings, &toggleButtonLockSettings},
        {&labelForgetChanges, &toggleForgetChanges}};
    int y = labelPhonoType.getY();
    for (const auto& row : remaining) {
      placeRow(*row.first, *row.second, y);
      y += step;
    }
    groupSetup.setBounds(8, 148, 364, 224);
    const int adhocY = labelForgetChanges.getY() + static_cast<int>(step * 1.6);
    groupAdhoc.setTopLeftPosition(groupAdhoc.getX(), adhocY);
    placeRow(labelAdhocBalance, sliderAdhocBalance, adhocY + 35);
    placeRow(labelAdhocSub, sliderAdhocSub, adhocY + 70);
    groupInfo.setBounds(760, 432, 260, 145);
    return;
  }

  if (version.hardware_revision < hardwareRevisionMK3) {
    labelOutputDigital.setVisible(false);
    comboBoxOutputDigital.setVisible(false);
    const int captionX = labelPhonoType.getX();
    const int controlX = comboBoxPhonoType.getX();
    const int phonoY = labelPhonoType.getY();
    const std::pair<juce::Component*, juce::Component*> rows[] = {
        {&labelAnalogFilter, &comboBoxAnalogFilter},
        {&labelUSBAudioClass, &comboBoxUSBAudioClass},
        {&labelOutputLineLevel, &comboBoxOutputLineLevel}};
    for (int i = 0; i < 3; ++i) {
      rows[i].first->setTopLeftPosition(captionX, phonoY + 35 * (i + 1));
      rows[i].second->setTopLeftPosition(controlX, phonoY + 35 * (i + 1));
    }
  }
}

// ==== Refresh ====

void VOQControlsComponent::updateControls(const voq_inputs& inputs, const voq_control& control,
                                          const voq_presets& presets) {
  fillNameList(comboBoxCurrentInput, inputs.inputs, inputs.num_inputs, static_cast<int>(control.input));
  // The preset of the current input, when that input exists.
  const int currentPreset = control.input < VOQ_MAX_INPUTS ? inputs.inputs[control.input].preset : -1;
  fillNameList(comboBoxPreset, presets.presets, presets.num_presets, currentPreset);

  loadSlider(sliderVolume, control.volume_dB);
  toggleButtonMute.setToggleState(control.mute != 0, juce::dontSendNotification);
  comboBoxPhonoType.setSelectedId(inputs.phono_type + 1, juce::dontSendNotification);
  comboBoxAnalogFilter.setSelectedId(inputs.analog_filter + 1, juce::dontSendNotification);
  comboBoxUSBAudioClass.setSelectedId(inputs.usb_audio_class + 1, juce::dontSendNotification);
  textEditorDLNAName.setText(nameText(inputs.dlna_name), false);
}

void VOQControlsComponent::updateSetup(const voq_setup& setup) {
  loadSlider(sliderBrightness, setup.display_brightness);
  loadSlider(sliderStandbyLED, setup.standby_led);
  toggleButtonRemotePairing.setToggleState(setup.remote_pairing != 0, juce::dontSendNotification);
  toggleButtonDisplaySleep.setToggleState(setup.display_sleep != 0, juce::dontSendNotification);
  toggleButtonLockSettings.setToggleState(setup.lock_settings != 0, juce::dontSendNotification);
  textEditorRemoteID.setText(juce::String(setup.remote_id), false);

  const int modelCode = voqState().modelCode();
  voq_speaker_format format = setup.speaker_format;
  voq_speaker_format_validate(&format, &format, modelCode);
  channelMap.show(modelCode, format, channelMapRows(modelCode));

  toggleClarityTuning.setToggleState(setup.clarity_tuning != 0, juce::dontSendNotification);
  for (size_t b = 0; b < bands.size(); ++b) {
    loadSlider(bands[b].er, setup.clarity_er_ms[b]);
    loadSlider(bands[b].reverbGain, setup.clarity_r_gain_dB[b]);
    loadSlider(bands[b].reverbTime, setup.clarity_rt60_ms[b]);
  }

  comboBoxOutputLineLevel.setSelectedId(setup.line_level + 1, juce::dontSendNotification);
  toggleVolumeLock.setToggleState(setup.volume_off != 0, juce::dontSendNotification);
  comboBoxOutputDigital.setSelectedId(setup.output_digital + 1, juce::dontSendNotification);

  for (size_t k = 0; k < rooms.size(); ++k) {
    rooms[k].name.setText(nameText(setup.room_name[k]), false);
    loadSlider(rooms[k].gain, setup.room_gain_dB[k]);
    rooms[k].mute.setToggleState(setup.room_mute[k] != 0, juce::dontSendNotification);
  }

  voq_rooms roomOutputs;
  voq_room_outputs(&roomOutputs, &format, modelCode);
  const int roomCount = roomOutputs.count;
  groupRooms.setEnabled(roomCount >= 2);
  for (size_t k = 0; k < rooms.size(); ++k)
    setRoomEnabled(rooms[k], roomCount >= std::max<int>(2, static_cast<int>(k) + 1));

  const bool sub = format.sub != 0;
  labelAdhocSub.setEnabled(sub);
  sliderAdhocSub.setEnabled(sub);

  toggleForgetChanges.setToggleState(setup.save_off != 0, juce::dontSendNotification);
}

void VOQControlsComponent::updateVersionInfo(const voq_version& version) {
  char model[32] = {};
  voq_model_name(model, sizeof model - 1, version.model_code);
  const bool aes = (version.hardware_flags & aesOutputFlag) != 0;
  juce::String modelText;
  switch (version.hardware_revision) {
    case 0:
      modelText = juce::String::formatted("%s prototype", model);
      break;
    case 1:
      modelText = juce::String::formatted(aes ? "%s MK2 AES OUT" : "%s MK2", model);
      break;
    default:
      modelText = juce::String::formatted(aes ? "%s MK3 AES OUT" : "%s MK3", model);
      break;
  }
  textModel.setText(modelText, juce::dontSendNotification);
  textVersionPIC.setText(juce::String::formatted("%u.%u.%u", version.firmware_major, version.firmware_minor,
                                                 version.firmware_patch),
                         juce::dontSendNotification);
  textVersionDSP.setText(juce::String::formatted("%u.%u", version.dsp_major, version.dsp_minor),
                         juce::dontSendNotification);
  textVersionHDMI.setText(juce::String::formatted("%02X-%02X-%02X", version.hdmi_hardware,
                                                  version.hdmi_firmware_major, version.hdmi_firmware_minor),
                          juce::dontSendNotification);
  textVersionNMR.setText(juce::String::formatted("%u.%u %03u %03u", version.nmr_major, version.nmr_minor,
                                                 version.nmr_build1, version.nmr_build2),
                         juce::dontSendNotification);
}
