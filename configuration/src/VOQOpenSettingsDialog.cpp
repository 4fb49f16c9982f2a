/*
 * Lays out a panel of five switches, each with a sentence beside it telling what its part brings.
 * Tables of field captions, chosen by the settings' source and the part, are the one origin of
 * both the sentences shown and the caption lists the static methods return. The constructor turns
 * them into text, wraps and measures it, and stacks the rows, so the panel's height follows from
 * the wording. Afterwards the switches alone carry the user's choice; the panel itself loads
 * nothing.
 */
#include "VOQOpenSettingsDialog.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Part = VOQOpenSettingsDialog::Part;

using From = VOQOpenSettingsDialog::From;

// A field of the Misc tab, and when a part brings it if not always.
struct MiscField {
  const char* caption;
  // Null means the part brings the field unconditionally; an entry written with a caption alone
  // gets that.
  const char* when = nullptr;
};
using MiscFields = std::vector<MiscField>;

// What a part brings: its tab (if any) and fields of the Misc tab, whose
// values live in the part's records.
struct Contents {
  // Null when the part has no tab of its own, as for Misc; sentenceOf then leaves that clause out.
  const char* tab;
  MiscFields onMiscTab;
};

// The Misc tab's fields of the setup record but its loudspeaker format.
const MiscFields& setupFields() {
  // Built once on first use and shared by contentsOf and fieldsWhateverIsTicked, so a field added
  // here appears for both sources.
  static const MiscFields fields{
      {"Volume Lock"},        {"Output Line Level"},      {"Output Digital"}, {"Display Sleep"},
      {"Display Brightness"}, {"Standby LED Brightness"}, {"Remote Pairing"}, {"Remote ID"},
      {"Lock Settings"},      {"Forget Changes"},         {"Clarity"},        {"Rooms / Zones"}};
  return fields;
}

// The first list comes by value and is extended as a copy, which leaves the shared setup list
// untouched.
MiscFields joined(MiscFields fields, const MiscFields& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// Misc is the control record, from a settings file with the setup but its
// loudspeaker format (the mute and mostly the volume stay); at start-up
// the whole control record, the volume raised by 1 dB at most.
Contents contentsOf(From from, Part part) {
  switch (part) {
    case Part::soundSettings:
      return {"the Sound Settings tab", {}};
    case Part::inputs:
      return {"the Inputs tab",
              {{"Preset"}, {"Phono Type"}, {"Analog Input"}, {"USB Audio Class"}, {"Network Name"}}};
    case Part::outputs:
      return {"the Outputs tab", {}};
    case Part::loudspeakerSetup:
      return {"VOQ > Loudspeaker Setup", {{"Channel Map"}}};
    case Part::misc:
      // Misc leaves the switch because its contents depend on the source, unlike those of the
      // other parts.
      break;
  }
  // The setup fields are left out here since fieldsWhateverIsTicked names them for this source.
  // The 14 fields listed for a file (2 + 12) thus become 3 here and 14 (12 + 2) under the
  // switches.
  if (from == From::startSettings)
    return {nullptr, {{"Input"}, {"Volume", "raised by 1 dB at most"}, {"Mute"}}};
  return {nullptr, joined({{"Input"}, {"Volume", "when the file has Volume Lock or Forget Changes on"}},
                          setupFields())};
}

// The fields that come back whatever is ticked: at start-up the setup but
// its loudspeaker format, and the ad-hoc values.
MiscFields fieldsWhateverIsTicked(From from) {
  if (from == From::settingsFile) return {};
  return joined(setupFields(), {{"L-R Balance"}, {"Sub Gain"}});
}

juce::StringArray listOf(const MiscFields& fields) {
  juce::StringArray texts;
  // Adds the condition in brackets, as in "Volume (raised by 1 dB at most)"; captionsOf gives the
  // bare captions for callers that need the names only.
  for (const auto& field : fields)
    texts.add(field.when == nullptr ? juce::String(field.caption)
                                    : juce::String(field.caption) + " (" + field.when + ")");
  return texts;
}

juce::StringArray captionsOf(const MiscFields& fields) {
  juce::StringArray captions;
  for (const auto& field : fields) captions.add(field.caption);
  return captions;
}

juce::String sentenceOf(const Contents& contents) {
  const auto fields = listOf(contents.onMiscTab);
  juce::StringArray clauses;
  if (contents.tab != nullptr) clauses.add(contents.tab);
  if (!fields.isEmpty()) clauses.add("on the Misc tab: " + fields.joinIntoString(", "));
  const auto sentence = clauses.joinIntoString("; ");
  // Only the first letter is raised, whichever clause comes first. Loudspeaker Setup gives "VOQ >
  // Loudspeaker Setup; on the Misc tab: Channel Map."
  return sentence.substring(0, 1).toUpperCase() + sentence.substring(1) + ".";
}

// What the window says under the switches.
juce::String sentenceUnderTheParts(From from) {
  // A file has no fields that come back regardless, so the list would be empty and a fixed
  // sentence stands in for it.
  if (from == From::settingsFile) return "Mute, L-R Balance and Sub Gain stay as they are.";
  return "Whatever is ticked, these go back to their values at start-up, on the Misc tab: " +
         listOf(fieldsWhateverIsTicked(from)).joinIntoString(", ") + ".";
}

// The text column starts at 24 + 168 + 8 = 200 and ends at 680, which with the right margin makes
// the panel 704 wide.
constexpr int margin = 24, switchWidth = 168, textX = margin + switchWidth + 8, textWidth = 480, lineGap = 4;

// The text with line breaks where it reaches the width, in the font.
juce::String wrapped(const juce::String& text, const juce::Font& font, int width) {
  juce::StringArray lines;
  juce::String line;
  for (const auto& word : juce::StringArray::fromTokens(text, " ", "")) {
    const auto longer = line.isEmpty() ? word : line + " " + word;
    // A word goes to the next line when adding it would exceed the width. The test for an empty
    // line lets a word wider than the column stand alone, unbroken, instead of adding a blank line
    // before it.
    if (line.isNotEmpty() && font.getStringWidthFloat(longer) > static_cast<float>(width)) {
      lines.add(line);
      line = word;
    } else {
      line = longer;
    }
  }
  // The loop stores a line only when the next one begins, so the last is still pending here.
  lines.add(line);
  return lines.joinIntoString("\n");
}

// A label of text that wraps within the width, as tall as its lines; its
// top edge at y. Returns the label's height.
int placeText(juce::Component& panel, juce::Label& label, const juce::String& text, int x, int y, int width) {
  const juce::Font font(14.0f);
  const auto border = label.getBorderSize();
  // The label draws inside its border, so the text is wrapped to what remains of the width.
  const auto lines = wrapped(text, font, width - border.getLeftAndRight());
  const int lineCount = juce::StringArray::fromLines(lines).size();
  label.setFont(font);
  // Stops the label from squeezing the text horizontally, which would no longer agree with the
  // measured line breaks.
  label.setMinimumHorizontalScale(1.0f);
  label.setJustificationType(juce::Justification::topLeft);
  label.setText(lines, juce::dontSendNotification);
  const int height = static_cast<int>(std::ceil(font.getHeight() * static_cast<float>(lineCount))) +
                     border.getTopAndBottom();
  label.setBounds(x, y, width, height);
  panel.addAndMakeVisible(label);
  return height;
}

void setUpSwitch(juce::Component& panel, juce::ToggleButton& button, const char* text, const char* tooltip) {
  button.setButtonText(TRANS(text));
  button.setTooltip(TRANS(tooltip));
  // Every switch starts ticked; the caller narrows the choice with setCheckedParts or
  // setEnabledParts.
  button.setToggleState(true, juce::dontSendNotification);
  panel.addAndMakeVisible(button);
}

}  // namespace

VOQOpenSettingsDialog::VOQOpenSettingsDialog(From from) {
  heading.setText(TRANS("Load the following settings:"), juce::dontSendNotification);
  heading.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  heading.setEditable(false, false, false);
  addAndMakeVisible(heading);

  setUpSwitch(*this, soundSettings, "Sound Settings",
              "Immersive audio, tone control, ON/OFF for bass management and calibration");
  setUpSwitch(*this, inputs, "Inputs", "Name, mappings, gain/delay");
  setUpSwitch(*this, outputs, "Outputs", "Gain/delay, equalizers, bass management");
  setUpSwitch(*this, loudspeakerSetup, "Loudspeaker Setup", "Loudspeaker setup");
  setUpSwitch(*this, controls, "Misc",
              from == From::settingsFile ? "Current input, display, remote settings, ..."
                                         : "Current input, volume, mute");

  heading.setJustificationType(juce::Justification::centredLeft);
  heading.setBounds(margin, 8, textX + textWidth - margin, 24);
  int y = 40;
  // A new part needs an entry in this list, a case in contentsOf and switchOf, and a higher
  // partCount, since the enum value indexes the array of labels.
  for (const Part part :
       {Part::soundSettings, Part::inputs, Part::outputs, Part::loudspeakerSetup, Part::misc}) {
    auto& text = brought[static_cast<size_t>(part)];
    const int height = placeText(*this, text, sentenceOf(contentsOf(from, part)), textX, y + 3, textWidth);
    switchOf(part).setBounds(margin, y, switchWidth, 24);
    // A row is as tall as the switch or its text, whichever is larger. Text 30 high gives max(24,
    // 33) + 4 = 37 to the next row; short text gives at least 28.
    y += juce::jmax(24, height + 3) + lineGap;
  }
  // Adds the 4 pixels above the closing text and half a margin, 12, below it.
  y += placeText(*this, underParts, TRANS(sentenceUnderTheParts(from)), margin, y + 4,
                 textX + textWidth - margin) +
       4 + margin / 2;
  // Comes last because the height is known only once all texts have been wrapped.
  setSize(textX + textWidth + margin, y);
}

VOQOpenSettingsDialog::~VOQOpenSettingsDialog() = default;

juce::StringArray VOQOpenSettingsDialog::miscTabFieldsOf(From from, Part part) {
  return captionsOf(contentsOf(from, part).onMiscTab);
}

juce::StringArray VOQOpenSettingsDialog::miscTabFieldsWhateverIsTicked(From from) {
  return captionsOf(fieldsWhateverIsTicked(from));
}

juce::String VOQOpenSettingsDialog::broughtBy(Part part) const {
  // Wrapping replaced single spaces by line breaks, so turning them back restores the sentence as
  // it was composed.
  return brought[static_cast<size_t>(part)].getText().replaceCharacter('\n', ' ');
}

juce::ToggleButton& VOQOpenSettingsDialog::switchOf(Part part) {
  switch (part) {
    case Part::soundSettings:
      return soundSettings;
    case Part::inputs:
      return inputs;
    case Part::outputs:
      return outputs;
    case Part::loudspeakerSetup:
      return loudspeakerSetup;
    case Part::misc:
      break;
  }
  // Misc, and any value outside the enum, ends up here, so a reference is returned on every path.
  return controls;
}

juce::String VOQOpenSettingsDialog::underTheParts() const {
  return underParts.getText().replaceCharacter('\n', ' ');
}

void VOQOpenSettingsDialog::setCheckedParts(bool soundSettingsOn, bool inputsOn, bool outputsOn,
                                            bool controlsOn) {
  // Set without notification, so listeners on the switches aren't called for changes made by the
  // program.
  soundSettings.setToggleState(soundSettingsOn, juce::dontSendNotification);
  inputs.setToggleState(inputsOn, juce::dontSendNotification);
  outputs.setToggleState(outputsOn, juce::dontSendNotification);
  controls.setToggleState(controlsOn, juce::dontSendNotification);
}

void VOQOpenSettingsDialog::setEnabledParts(bool soundSettingsOn, bool inputsOn, bool outputsOn,
                                            bool controlsOn) {
  // Disabling a switch doesn't clear its tick: a part that must not be taken over also has to be
  // unticked through setCheckedParts, as reading the toggle state alone would still show it on.
  soundSettings.setEnabled(soundSettingsOn);
  inputs.setEnabled(inputsOn);
  outputs.setEnabled(outputsOn);
  controls.setEnabled(controlsOn);
}
