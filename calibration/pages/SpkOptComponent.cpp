/*
 * Describes the loudspeaker optimizer panel as a table of rows and lets PanelControls turn that
 * table into components. Six functions append the rows section by section, spkOptControls joins
 * them, and the constructor passes the result on with this panel as both parent and listener. The
 * row numbers, not the order of the calls, decide a control's place in the list: they must run
 * from 1 to 74 without a gap or a repeat. Of the listener callbacks only comboBoxChanged acts, and
 * it sets the enabled state of the whole panel.
 */
#include "SpkOptComponent.h"

#include "DeviceEqTypeItems.h"

namespace {

using namespace panels;

// Bounds are x, y, width and height in the panel's own coordinates. A slider row goes on with
// minimum, maximum, step and suffix. A new slider's value of 0 is held to its range, so Low/Mid
// starts at 20 Hz and Mid/High at 100 Hz.
void addHeaderAndCrossovers(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(26, "Loudspeaker Optimizer", {25, 21, 180, 24}),
                              label(47, "Crossovers", {49, 49, 80, 24}, kLeft).font(15),
                              label(45, "Low/Mid", {61, 73, 68, 24}),
                              slider(46, {133, 73, 200, 24}, 20, 1000, 1, " Hz"),
                              label(48, "Mid/High", {61, 97, 68, 24}),
                              slider(49, {133, 97, 200, 24}, 100, 6000, 1, " Hz"),
                          });
}

// The compressor's sliders are 25 high but only 21 apart (261, 282, 303, 324, 345), so neighbours
// overlap by 4 pixels; the higher number is added later and lies in front. The band box's items
// take the ids 1 to 4 in the order given, which makes Mid 3, so reordering the strings changes
// what an id means.
void addCompressorAndLimiter(std::vector<Control>& rows) {
  rows.insert(rows.end(),
              {
                  toggle(34, "Compressor / Limiter", {49, 128, 160, 25}),
                  label(33, "Gain: 0 dB", {213, 128, 96, 25}, kLeft),
                  label(24, "Off Gain", {57, 152, 88, 25}),
                  slider(25, {145, 152, 200, 25}, -12, 0, 0.1, " dB").named("off gain slider"),
                  label(22, "Level Trim", {57, 176, 88, 25}),
                  slider(23, {145, 176, 200, 25}, -10, 20, 1, " dB").named("level trim slider"),
                  label(74, "Band", {93, 204, 52, 25}),
                  comboBox(2, {153, 204, 100, 25}, {"Low Input", "Low", "Mid", "High"}),
                  label(27, "Level: -120 dB", {257, 204, 108, 25}),
                  toggle(3, "Bypass", {373, 207, 72, 20}),
                  toggle(31, "Peak", {489, 207, 72, 20}),
                  toggle(32, "Use Ref Lev", {373, 229, 104, 20}),
                  toggle(30, "Mute", {489, 229, 72, 20}),
                  toggle(4, "Compressor", {105, 237, 105, 25}).named("compressor toggle button"),
                  label(28, "Gain: 0 dB", {212, 237, 96, 25}, kLeft),
                  label(6, "Thr", {85, 261, 88, 25}).named("comp thr label"),
                  slider(7, {173, 261, 200, 25}, -30, 0, 0.1, " dB").named("comp thr slider"),
                  label(8, "Ratio", {85, 282, 88, 25}).named("comp ratio label"),
                  slider(9, {173, 282, 200, 25}, 1, 10, 0.1).named("comp ratio slider"),
                  label(10, "Attack", {85, 303, 88, 25}).named("comp attack label"),
                  slider(11, {173, 303, 200, 25}, 1, 200, 0.1, " ms").named("comp attack slider"),
                  label(12, "Release", {85, 324, 88, 25}).named("comp release label"),
                  slider(13, {173, 324, 200, 25}, 1, 4000, 1, " ms").named("comp release slider"),
                  label(14, "Max Attack", {85, 345, 88, 25}).named("comp max att label"),
                  slider(15, {173, 345, 200, 25}, 0, 20, 0.1, " dB").named("comp max attack slider"),
                  label(72, "Low In Makeup", {53, 365, 120, 25}).named("comp ratio label"),
                  slider(73, {173, 366, 200, 25}, 0, 20, 0.1, " dB"),
              });
}

// The type box is filled from kDeviceEqTypeItems, so an item's id is its table index plus 1 and
// follows the table's order. The Freq slider asks for a text box 55 wide in place of the style's
// 60.
void addEqualiser(std::vector<Control>& rows) {
  rows.insert(rows.end(),
              {
                  toggle(1, "EQ", {399, 53, 49, 20}),
                  toggle(35, "Always On", {452, 53, 92, 20}),
                  toggle(36, "Only Side Chain", {551, 53, 120, 20}),
                  comboBox(37, {403, 77, 100, 24}, {"EQ 1", "EQ 2", "EQ 3", "EQ 4", "EQ 5", "EQ 6"}),
                  comboBox(38, {511, 77, 160, 24}, juce::StringArray(kDeviceEqTypeItems, kDeviceEqTypeCount))
                      .withSeparator(),
                  label(39, "Freq", {403, 106, 40, 24}),
                  slider(40, {447, 106, 224, 24}, 20, 1000, 1, " Hz").textBox(55),
                  label(41, "Gain", {403, 131, 40, 24}),
                  slider(42, {447, 131, 224, 24}, -20, 20, 0.1, " dB"),
                  label(43, "Q", {403, 156, 40, 24}),
                  slider(44, {447, 156, 224, 24}, 0.1, 10, 0.1),
              });
}

// The texts Thr, Attack and Release also occur in the compressor, so the component names tell the
// two sets apart. The ranges differ too: release ends at 200 ms here and at 4000 ms there.
void addLimiter(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(5, "Limiter", {394, 289, 80, 24}).named("limiter toggle button"),
                              label(29, "Gain: 0 dB", {482, 289, 96, 24}, kLeft),
                              label(16, "Thr", {402, 313, 60, 24}).named("lim thr label"),
                              slider(17, {462, 313, 200, 24}, -30, 0, 0.1, " dB").named("lim thr slider"),
                              label(18, "Attack", {402, 337, 60, 24}).named("lim attack label"),
                              slider(19, {462, 337, 200, 24}, 1, 100, 0.1, " ms").named("lim attack slider"),
                              label(20, "Release", {402, 361, 60, 24}).named("lim release label"),
                              slider(21, {462, 361, 200, 24}, 1, 200, 0.1, " ms").named("lim release slider"),
                          });
}

// Number and reading order part ways here: slider 63 comes before its Attack label 64, while in
// the limiter label 18 comes before slider 19. Take a control's number from its row, not from a
// pattern. The Low and Full toggles are 20 high beside sliders of 24, so they start 2 pixels lower
// to share a centre line.
void addReferenceLevel(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              label(50, "Reference Level", {713, 53, 108, 20}, kLeft).font(15),
                              label(57, "Band Level: -120 dB", {833, 53, 136, 20}),
                              label(56, "Ref Level: -120 dB", {973, 53, 136, 20}),
                              label(64, "Attack", {745, 77, 72, 24}),
                              slider(63, {821, 77, 200, 24}, 100, 2000, 10),
                              label(66, "Release", {745, 102, 72, 24}),
                              slider(65, {821, 102, 200, 24}, 100, 2000, 10),
                              label(68, "Max Attack", {737, 127, 80, 24}),
                              slider(67, {821, 127, 200, 24}, 1, 20, 1),
                              toggle(51, "Low", {765, 158, 52, 20}),
                              slider(53, {821, 156, 200, 24}, -10, 10, 1, " dB"),
                              toggle(52, "Full", {765, 183, 52, 20}),
                              slider(54, {821, 181, 200, 24}, -10, 10, 1, " dB"),
                              label(71, "HP", {781, 205, 40, 24}),
                              slider(55, {821, 206, 200, 24}, 0, 1000, 10, " Hz"),
                          });
}

// Limit runs from -21 to 0 dB and hands over words for its ends, Full for the minimum and Off for
// the maximum.
void addExcursionAndLimit(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(58, "Look Ahead", {687, 289, 100, 24}),
                              slider(59, {787, 289, 200, 24}, 0, 20, 1, " ms"),
                              toggle(60, "Membrane Excursion", {715, 313, 152, 20}),
                              label(62, "Rolloff", {723, 333, 60, 24}),
                              slider(61, {787, 333, 200, 24}, 20, 400, 1, " Hz"),
                              label(70, "Limit", {723, 357, 60, 24}),
                              sliderWithEndPoints(69, {787, 357, 200, 24}, -21, 0, 1, " dB", "Full", "Off"),
                          });
}

// A new row takes the next number, 75, whichever function adds it. Removing a row means
// renumbering those above it, along with any code that refers to them by number.
std::vector<Control> spkOptControls() {
  std::vector<Control> rows;
  addHeaderAndCrossovers(rows);
  addCompressorAndLimiter(rows);
  addEqualiser(rows);
  addLimiter(rows);
  addReferenceLevel(rows);
  addExcursionAndLimit(rows);
  return rows;
}

// Fallbacks for rows that set nothing of their own: component names, a label font height of 13 and
// a text box width of 60. The headings Crossovers and Reference Level use 15 instead.
const Style kSpkOptStyle{"slider", "label", "toggle button", "combo box", 13.0f, 60};

}  // namespace

// The bases are constructed before controls_, so this can already serve as parent and listener
// while the children are built. They are also destroyed after it, so the children leave a panel
// that still exists. The null listener is the one for value labels, which this table does not
// have.
SpkOptComponent::SpkOptComponent(CALDelegate& delegate)
    : ProcessingPanel(delegate),
      controls_(*this, spkOptControls(), kSpkOptStyle, {this, this, this, nullptr}) {
  // The children already have their fixed bounds. The rows reach x 1109 and y 391, so they fit; a
  // row placed beyond 1200 by 400 would be cut off.
  setSize(1200, 400);
}

// Which box changed and what it shows make no difference.
void SpkOptComponent::comboBoxChanged(juce::ComboBox*) {
  // Disabling the panel disables its children as well, since a JUCE component counts as enabled
  // only while its parents are.
  setEnabled(delegate_.working().noise.mode == noiseModeStereoPlayback && !delegate_.comparing());
}
