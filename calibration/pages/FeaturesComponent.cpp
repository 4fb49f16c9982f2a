/*
 * Lays out the controls of five sound-processing groups on one fixed-size panel. Each add function
 * appends the rows of one group to a shared list; featuresControls puts the group frames first and
 * then calls these functions in turn. The constructor passes the finished list to controls_, which
 * builds the components on the panel. Bounds are absolute pixels within the panel, not relative to
 * a frame, so moving a frame means moving its rows too.
 */
#include "FeaturesComponent.h"

namespace {

using namespace panels;

constexpr auto kCentred = juce::Justification::centred;

// Both shelving slope boxes take their items from here, so their entries and order stay the same;
// a change affects the low and the high shelf together.
juce::StringArray slopes() { return {"6d B/oct", "12 dB/oct"}; }

// The left column holds strength, volume limits and speed limits, the right one the two shelves
// and the speed gain. Slider rows give minimum, maximum and step after the bounds, then the unit:
// the low shelf runs from -12 to 12 dB in steps of 0.1 and from 20 to 500 Hz in steps of 1. The
// high shelf's frequency range begins at 500 Hz, where the low one ends.
void addLoudness(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(6, "On", {30, 33, 60, 20}),
                              label(16, "Strength", {106, 33, 56, 20}, kLeft),
                              slider(15, {162, 37, 230, 15}, 0, 1, 0.1).textBox(60),
                              label(9, "Vol Min", {24, 68, 70, 20}),
                              slider(7, {93, 72, 250, 15}, -100, 0, 0.1, " dB"),
                              label(10, "Vol Max", {24, 90, 70, 20}),
                              slider(8, {92, 93, 250, 15}, -100, 0, 0.1, " dB"),
                              toggle(62, "Speed Control", {71, 121, 124, 20}),
                              label(60, "Speed Min", {24, 144, 70, 20}),
                              slider(58, {93, 148, 250, 15}, 0, 150, 10),
                              label(61, "Speed Max", {24, 166, 70, 20}),
                              slider(59, {92, 169, 250, 15}, 0, 240, 10),
                              label(14, "Max Low Shelving", {383, 57, 110, 16}, kLeft),
                              comboBox(19, {496, 57, 80, 14}, slopes()),
                              slider(11, {380, 73, 250, 15}, -12, 12, 0.1, " dB"),
                              slider(12, {380, 93, 250, 15}, 20, 500, 1, " Hz"),
                              label(13, "Max High Shelving", {383, 109, 110, 16}, kLeft),
                              comboBox(20, {500, 109, 80, 14}, slopes()),
                              slider(17, {380, 124, 250, 17}, -12, 12, 0.1, " dB"),
                              slider(18, {380, 145, 250, 15}, 500, 8000, 1, " Hz"),
                              label(63, "Speed Gain", {383, 161, 110, 16}, kLeft),
                              slider(64, {380, 177, 250, 17}, 0, 20, 1, " dB"),
                          });
}

// The volume limits use the same -100 to 0 dB range and 0.1 dB step as those of the loudness
// group, so settings in the two groups can be compared directly. The boost itself starts at 0 dB,
// so these rows allow no cut.
void addBassEmphasis(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              label(28, "Max Bass Boost", {109, 237, 128, 16}, kCentred),
                              toggle(21, "On", {30, 240, 60, 20}),
                              slider(26, {83, 253, 250, 15}, 0, 20, 0.1, " dB"),
                              slider(27, {83, 273, 250, 15}, 20, 500, 1, " Hz"),
                              slider(29, {83, 293, 250, 15}, 1, 10, 0.1, " Q"),
                              label(24, "Vol Min", {26, 310, 56, 20}),
                              slider(22, {82, 314, 250, 15}, -100, 0, 0.1, " dB"),
                              label(25, "Vol Max", {21, 333, 60, 20}),
                              slider(23, {81, 335, 250, 15}, -100, 0, 0.1, " dB"),
                          });
}

// Bass and treble repeat the gain and frequency ranges of the loudness shelves: -12 to 12 dB, with
// 20 to 500 Hz for bass and 500 to 8000 Hz for treble. Changing a range in one group leaves the
// other as it is, since the numbers are written out in both.
void addToneControl(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(65, "On", {376, 240, 60, 20}),
                              label(69, "Bass", {429, 248, 80, 16}, kCentred),
                              slider(66, {380, 265, 250, 15}, -12, 12, 0.1, " dB"),
                              slider(67, {380, 285, 250, 15}, 20, 500, 1, " Hz"),
                              label(68, "Treble", {428, 300, 80, 16}, kCentred),
                              slider(70, {380, 316, 250, 17}, -12, 12, 0.1, " dB"),
                              slider(71, {380, 337, 250, 15}, 500, 8000, 1, " Hz"),
                          });
}

// Three blocks stacked in one frame: input gain, compressor and limiter, each headed by its own
// toggle with a label starting at "0" beside it. The low-cut row is the one built with
// sliderWithEndPoints, which takes the extra text "Off"; its range of 19 to 200 Hz goes with that
// text. Release reaches 1000 ms in the compressor but 100 ms in the limiter.
void addDynamicInputGain(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(53, "On", {669, 28, 43, 20}),
                              label(55, "Strength", {761, 28, 60, 20}),
                              label(52, "0", {712, 31, 50, 15}, kLeft),
                              slider(54, {821, 32, 130, 15}, 0, 1, 0.1),
                              label(57, "Sidechain Lowcut", {713, 52, 108, 20}),
                              sliderWithEndPoints(56, {821, 56, 130, 15}, 19, 200, 1, " Hz", "Off"),
                              toggle(40, "Compressor", {689, 76, 94, 20}),
                              label(41, "0", {792, 79, 100, 15}, kLeft),
                              label(36, "Thr", {713, 100, 40, 20}),
                              slider(34, {753, 104, 200, 15}, -40, 10, 0.1, " dB"),
                              label(43, "Gain", {713, 124, 40, 20}),
                              slider(42, {753, 128, 200, 15}, 0, 20, 1, " dB"),
                              label(37, "Ratio", {713, 149, 40, 20}),
                              slider(35, {753, 153, 200, 15}, 1, 10, 0.1),
                              label(32, "Att", {713, 172, 40, 20}),
                              slider(30, {753, 176, 200, 15}, 0, 100, 0.1, " ms"),
                              label(33, "Rel", {713, 195, 40, 20}),
                              slider(31, {753, 199, 200, 15}, 0, 1000, 0.1, " ms"),
                              label(39, "Mx Att", {705, 218, 48, 20}),
                              slider(38, {753, 222, 200, 15}, 0, 20, 0.1, " dB"),
                              toggle(44, "Limiter", {689, 244, 75, 20}),
                              label(51, "0", {773, 248, 100, 15}, kLeft),
                              label(47, "Thr", {714, 267, 40, 20}),
                              slider(45, {753, 270, 200, 15}, -40, 10, 0.1, " dB"),
                              label(48, "Att", {713, 291, 40, 20}),
                              slider(46, {753, 295, 200, 15}, 0, 100, 0.1, " ms"),
                              label(50, "Rel", {713, 317, 40, 20}),
                              slider(49, {753, 321, 200, 15}, 0, 100, 0.1, " ms"),
                          });
}

// From threshold to maximum attenuation the rows mirror the compressor block of
// addDynamicInputGain, moved 280 pixels right and 24 up: the threshold slider goes from (753, 104)
// to (1033, 80). The ranges match as well, except that the gain moves in steps of 0.1 dB instead
// of 1. The crossover row and a second "0" label are extra.
void addBassCompressor(std::vector<Control>& rows) {
  rows.insert(rows.end(), {
                              toggle(82, "On", {987, 28, 50, 20}),
                              label(83, "0", {1042, 31, 60, 15}, kLeft),
                              label(88, "0", {1112, 31, 80, 15}, kLeft),
                              label(86, "XO", {993, 52, 40, 20}),
                              slider(87, {1033, 56, 200, 15}, 20, 400, 1, " Hz"),
                              label(72, "Thr", {993, 76, 40, 20}),
                              slider(77, {1033, 80, 200, 15}, -40, 10, 0.1, " dB"),
                              label(85, "Gain", {993, 100, 40, 20}),
                              slider(84, {1033, 104, 200, 15}, 0, 20, 0.1, " dB"),
                              label(79, "Ratio", {993, 125, 40, 20}),
                              slider(78, {1033, 129, 200, 15}, 1, 10, 0.1),
                              label(75, "Att", {993, 148, 40, 20}),
                              slider(73, {1033, 152, 200, 15}, 0, 100, 0.1, " ms"),
                              label(76, "Rel", {993, 171, 40, 20}),
                              slider(74, {1033, 175, 200, 15}, 0, 1000, 0.1, " ms"),
                              label(81, "Mx Att", {985, 194, 48, 20}),
                              slider(80, {1033, 198, 200, 15}, 0, 20, 0.1, " dB"),
                          });
}

// Across the frames and the five functions the numbers 1 to 88 are used once each, though not in
// row order. A new control needs a number of its own, from 89 on, and its row must come after the
// frames.
std::vector<Control> featuresControls() {
  // The groups come first, so they lie beneath every control. The bass
  // compressor's reaches past the panel's right edge and is clipped.
  std::vector<Control> rows{
      group(1, "Bass Compressor", {976, 12, 272, 216}),
      group(2, "Tone Control", {364, 220, 284, 144}),
      group(3, "Dynamic Input Gain", {656, 12, 312, 352}),
      group(4, "Bass Emphasis", {16, 219, 340, 145}),
      group(5, "Loudness", {16, 12, 632, 200}),
  };
  addLoudness(rows);
  addBassEmphasis(rows);
  addToneControl(rows);
  addDynamicInputGain(rows);
  addBassCompressor(rows);
  return rows;
}

const Style kFeaturesStyle{"new slider", "new label", "new toggle button", "combo box", 13.0f, 70};

}  // namespace

// The base class is initialised before controls_, so the components are added to a panel whose
// base is ready. setSize follows in the body, when the controls already exist. The fourth listener
// is left null.
FeaturesComponent::FeaturesComponent(CALDelegate& delegate)
    : ProcessingPanel(delegate),
      controls_(*this, featuresControls(), kFeaturesStyle, {this, this, this, nullptr}) {
  setSize(1200, 400);
}
