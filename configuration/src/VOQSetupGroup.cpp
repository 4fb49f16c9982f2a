/*
 * Lays out the setup rows and moves values between their controls and two separate records. Phono
 * type, analog filter, USB audio class and network name belong to the inputs record, which is
 * fetched with getInputs and written with setInputsCommon; the other rows belong to the setup
 * record, written with setSetupNoSpkFmt. An edit changes one field in a fresh copy of its record
 * and sends the whole copy. The Row enum ties captions, y positions and controls together, so
 * their tables must keep the same order.
 */
#include "VOQSetupGroup.h"

#include "VOQDelegate.h"
#include "VOQInputFilters.h"
#include "VOQSliderStyle.h"
#include "ui/text.h"

using namespace voq_misc;

namespace {

// Captions at x 12, 156 wide; controls at x 176, 176 wide (group coordinates).
constexpr int captionX = 12, captionWidth = 156, controlX = 176, controlWidth = 176;
// The rows' y in the full form; the compact form stacks its rows from the
// first row's y one rowStep apart, and before hardware revision 2 the three
// rows below Phono Type stand 35 pixels apart.
constexpr int rowY[VOQSetupGroup::rowCount] = {17, 45, 73, 101, 129, 157, 186, 213, 241, 269, 297, 326, 351};
// Used by the compact form only; the full form takes its positions from rowY.
constexpr int rowStep = 28;
constexpr int olderRevisionStep = 35;

// Indexed by Row: a row added to or moved in the enum needs the same change here, in rowY and in
// the table inside control().
const char* const captionTexts[VOQSetupGroup::rowCount] = {
    "Phono Type",   "Analog Input",  "USB Audio Class",    "Output Line Level",      "Output Digital",
    "Network Name", "Display Sleep", "Display Brightness", "Standby LED Brightness", "Remote Pairing",
    "Remote ID",    "Lock Settings", "Forget Changes"};

// The name shown while the network name is empty; a model code not listed gives an empty
// placeholder.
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

// The leading decimal digits of a text as a remote identifier (an empty
// text is 0); the editor's filter keeps them below 256.
uint8_t remoteIdOf(const juce::String& text) {
  int value = 0;
  for (auto c : text) {
    if (!juce::CharacterFunctions::isDigit(c)) break;
    // Clamping at each digit keeps the result within a byte and the int from overflowing, however
    // long the text is: "2559" goes 2, 25, 255 and stays at 255. "12a4" stops at the letter and
    // gives 12.
    value = std::min(255, value * 10 + static_cast<int>(c - '0'));
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

VOQSetupGroup::VOQSetupGroup(VOQDelegate& owner, const Form& form, int modelCode) : delegate(owner) {
  setText(TRANS("Setup"));
  for (int row = 0; row < rowCount; ++row) {
    setUpLabel(captions[static_cast<size_t>(row)], TRANS(captionTexts[row]), true);
    addAndMakeVisible(captions[static_cast<size_t>(row)]);
  }
  for (auto* list :
       {&phonoTypeList, &analogFilterList, &usbAudioClassList, &lineLevelList, &outputDigitalList})
    setUpCombo(*list, this);
  // Item ids are the record's value plus 1, because a combo box reserves id 0 for no selection.
  // The update methods add that 1 when they select an item, so the ids must stay consecutive and
  // in the order of the record's values.
  phonoTypeList.addItem("MC", 1);
  phonoTypeList.addItem("MM / MC HIGH OUTPUT", 2);
  if (form.revisionMK3) {
    phonoTypeList.addItem("MC CUSTOM", 3);
    phonoTypeList.addItem("ANALOG LINE IN", 4);
  }
  analogFilterList.addItem("FLAT", 1);
  analogFilterList.addItem("RIAA DE-EMPHASIS", 2);
  usbAudioClassList.addItem("CLASS 1", 1);
  usbAudioClassList.addItem("CLASS 2", 2);
  lineLevelList.addItem("NORMAL", 1);
  lineLevelList.addItem("HIGH", 2);
  outputDigitalList.addItem("Off (Coax 2 = Input)", 1);
  outputDigitalList.addItem("On (Coax 2 = Output)", 2);

  setUpEditor(networkNameEditor, new VOQTextInputFilter, nullptr);
  // This editor is given the group as its listener while the network name editor gets none, so
  // textEditorTextChanged can commit remoteIdEditor without checking its argument.
  setUpEditor(remoteIdEditor, new RemoteIDInputFilter, this);
  networkNameEditor.onCommit = [this](const juce::String& typed) { return commitNetworkName(typed); };
  remoteIdEditor.onCommit = [this](const juce::String& typed) { return commitRemoteId(typed); };
  // The placeholder takes the normal text colour, so the model's name looks like an entered value
  // rather than a dimmed hint.
  networkNameEditor.setTextToShowWhenEmpty(networkNamePlaceholder(modelCode),
                                           networkNameEditor.findColour(juce::TextEditor::textColourId));
  // Zero is also what remoteIdOf returns for an empty text, so the placeholder matches the value
  // stored.
  remoteIdEditor.setTextToShowWhenEmpty("0", remoteIdEditor.findColour(juce::TextEditor::textColourId));
  for (auto* button : {&displaySleepSwitch, &remotePairingSwitch, &lockSettingsSwitch, &forgetChangesSwitch})
    setUpToggle(*button, {}, this);
  setUpSlider(brightnessSlider, 0.25, 1.0, 0.25, {}, this, false);
  setUpSlider(standbyLedSlider, 0.025, 1.0, 0.025, {}, this, false);
  // Makes every control visible, so placeRows has to come afterwards to hide the rows the form
  // leaves out.
  for (int row = 0; row < rowCount; ++row) addAndMakeVisible(control(static_cast<Row>(row)));
  placeRows(form);
}

VOQSetupGroup::~VOQSetupGroup() = default;

juce::Component& VOQSetupGroup::control(Row row) {
  // In Row order. The row indexes this table unchecked and must be below rowCount.
  juce::Component* const controls[rowCount] = {
      &phonoTypeList,     &analogFilterList,   &usbAudioClassList,  &lineLevelList,    &outputDigitalList,
      &networkNameEditor, &displaySleepSwitch, &brightnessSlider,   &standbyLedSlider, &remotePairingSwitch,
      &remoteIdEditor,    &lockSettingsSwitch, &forgetChangesSwitch};
  return *controls[row];
}

// Gives every row its full-form place first, then hides or moves the rows that differ in the other
// forms. It never shows a hidden row again, so it suits a single call from the constructor.
void VOQSetupGroup::placeRows(const Form& form) {
  auto place = [this](Row row, int y) {
    caption(row).setBounds(captionX, y, captionWidth, rowHeight);
    control(row).setBounds(controlX, y, controlWidth, rowHeight);
  };
  auto hide = [this](Row row) {
    caption(row).setVisible(false);
    control(row).setVisible(false);
  };
  for (int row = 0; row < rowCount; ++row) place(static_cast<Row>(row), rowY[row]);
  if (form.compact) {
    for (Row row : {phonoType, analogFilter, usbAudioClass, lineLevel, outputDigital, networkName}) hide(row);
    // Display Sleep moves up to y 17, Display Brightness to 45, and Forget Changes, six rows on,
    // ends at 185.
    for (int row = displaySleep; row < rowCount; ++row)
      place(static_cast<Row>(row), rowY[phonoType] + rowStep * (row - displaySleep));
    return;
  }
  // Analog Input, USB Audio Class and Output Line Level go to y 52, 87 and 122. The next step of
  // 35 meets Network Name at its unchanged 157, so the hidden Output Digital row leaves no gap.
  if (!form.revisionMK3) {
    hide(outputDigital);
    for (Row row : {analogFilter, usbAudioClass, lineLevel})
      place(row, rowY[phonoType] + olderRevisionStep * (row - phonoType));
  }
}

// ==== Refresh ====

void VOQSetupGroup::updateInputs(const voq_inputs& inputs) {
  phonoTypeList.setSelectedId(inputs.phono_type + 1, juce::dontSendNotification);
  analogFilterList.setSelectedId(inputs.analog_filter + 1, juce::dontSendNotification);
  usbAudioClassList.setSelectedId(inputs.usb_audio_class + 1, juce::dontSendNotification);
  networkNameEditor.show(ui::textFromField(inputs.dlna_name));
}

void VOQSetupGroup::updateSetup(const voq_setup& setup) {
  // Besides showing the value, load makes it the slider's double-click return value, so each
  // refresh moves that point to the record's latest value.
  voq_slider_style::load(brightnessSlider, setup.display_brightness);
  voq_slider_style::load(standbyLedSlider, setup.standby_led);
  remotePairingSwitch.setToggleState(setup.remote_pairing != 0, juce::dontSendNotification);
  displaySleepSwitch.setToggleState(setup.display_sleep != 0, juce::dontSendNotification);
  lockSettingsSwitch.setToggleState(setup.lock_settings != 0, juce::dontSendNotification);
  remoteIdEditor.show(juce::String(setup.remote_id));
  lineLevelList.setSelectedId(setup.line_level + 1, juce::dontSendNotification);
  outputDigitalList.setSelectedId(setup.output_digital + 1, juce::dontSendNotification);
  forgetChangesSwitch.setToggleState(setup.save_off != 0, juce::dontSendNotification);
}

// ==== Edits ====

// A remote identifier is stored at every change of the text; Return and
// leaving the field send it without waiting for typing to pause.
void VOQSetupGroup::textEditorTextChanged(juce::TextEditor&) { remoteIdEditor.commit(); }

// The text was already committed when it last changed, so what remains is to send the write that
// was waiting for a pause.
void VOQSetupGroup::textEditorReturnKeyPressed(juce::TextEditor&) { delegate.flushPendingWrites(); }

void VOQSetupGroup::textEditorFocusLost(juce::TextEditor&) { delegate.flushPendingWrites(); }

juce::String VOQSetupGroup::commitNetworkName(const juce::String& typed) {
  voq_inputs inputs;
  // Comes before the edit because setInputsCommon receives the whole struct, including the input
  // settings this group does not show.
  delegate.getInputs(inputs);
  copySanitizedName(typed, inputs.dlna_name);
  delegate.setInputsCommon(inputs);
  return ui::textFromField(inputs.dlna_name);
}

juce::String VOQSetupGroup::commitRemoteId(const juce::String& typed) {
  voq_setup setup = delegate.records().currentSetup;
  const uint8_t id = remoteIdOf(typed);
  // Texts that mean the same number cause no write: "07" when the identifier is 7, or an emptied
  // field when it is 0.
  if (id != setup.remote_id) {
    setup.remote_id = id;
    delegate.setSetupNoSpkFmt(setup, VOQDelegate::Send::whenTypingPauses);
  }
  // Read from the delegate's record again, not from the local copy, so the box gets the identifier
  // the delegate now holds.
  return juce::String(delegate.records().currentSetup.remote_id);
}

void VOQSetupGroup::comboBoxChanged(juce::ComboBox* box) {
  // These two lists are fields of the setup record; the remaining three belong to the inputs
  // record handled below.
  if (box == &lineLevelList || box == &outputDigitalList) {
    voq_setup setup = delegate.records().currentSetup;
    (box == &lineLevelList ? setup.line_level : setup.output_digital) = selectedValue(*box);
    delegate.setSetupNoSpkFmt(setup);
    return;
  }
  voq_inputs inputs;
  delegate.getInputs(inputs);
  if (box == &phonoTypeList) inputs.phono_type = selectedValue(*box);
  if (box == &analogFilterList) inputs.analog_filter = selectedValue(*box);
  if (box == &usbAudioClassList) inputs.usb_audio_class = selectedValue(*box);
  delegate.setInputsCommon(inputs);
}

// The sliders send when a drag ends or a value was typed.
void VOQSetupGroup::sliderDragEnded(juce::Slider* slider) {
  // Any slider other than brightness is taken to be the standby light, so a third slider needs its
  // own case here.
  voq_setup setup = delegate.records().currentSetup;
  (slider == &brightnessSlider ? setup.display_brightness : setup.standby_led) =
      static_cast<float>(slider->getValue());
  delegate.setSetupNoSpkFmt(setup);
}

void VOQSetupGroup::buttonClicked(juce::Button* button) {
  voq_setup setup = delegate.records().currentSetup;
  // The reference points into the local copy, so the copy must be sent after the assignment. A
  // button not named here falls through to save_off, which makes that the case to watch when
  // adding a switch.
  int32_t& field = button == &displaySleepSwitch    ? setup.display_sleep
                   : button == &remotePairingSwitch ? setup.remote_pairing
                   : button == &lockSettingsSwitch  ? setup.lock_settings
                                                    : setup.save_off;
  field = switchValue(*button);
  delegate.setSetupNoSpkFmt(setup);
}
