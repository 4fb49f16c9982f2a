/*
 * Builds a fixed panel from tables of control descriptions. Three functions append their groups to
 * one vector, kestrovaControls() joins them, and the constructor hands the result to PanelControls
 * together with a style and the listeners. Afterwards controls are reached by number: a second
 * pass in the constructor looks up the loudspeaker selectors and the reverb gains to finish
 * setting them up. The numbers thus link the tables at the top with the lists near the end, and a
 * number changed in one place has to change in the other.
 */
#include "KestrovaComponent.h"

#include "widgets/label_value.h"

namespace {

using namespace panels;

// The 0 to 26 sliders of the immersive upmix.
Control amount(int number, const char* name, juce::Rectangle<int> bounds) {
  // Range, step, text box and focus are fixed here, so the callers differ only in number, name and
  // bounds.
  return slider(number, bounds, 0, 26, 1).named(name).textBox(30).focus(2);
}

// Bounds are in panel coordinates, not relative to the group: the group covers y 12 to 107 and its
// lowest row, at 74 and 24 high, ends at 98. Some names occur more than once ("immersion slider"
// for 77, 81 and 82), so only the number tells controls apart.
void addImmersiveUpmix(std::vector<Control>& rows) {
  rows.insert(rows.end(),
              {
                  group(3, "Kestrova Immersive Upmix", {16, 12, 844, 95}),
                  toggle(76, "On", {30, 28, 48, 24}).named("apply Kestrova toggle button").focus(1),
                  label(78, "Center", {72, 24, 68, 24}).named("center label"),
                  amount(84, "center slider", {146, 26, 198, 24}),
                  label(80, "Depth", {72, 48, 68, 24}).named("depth label"),
                  amount(83, "depth slider", {146, 50, 198, 24}),
                  label(79, "Immersion", {58, 74, 80, 24}).named("immersion label"),
                  amount(77, "immersion slider", {146, 74, 198, 24}),
                  label(87, "Clarity", {376, 26, 80, 24}).named("clarity label"),
                  amount(88, "clarity slider", {456, 26, 198, 24}),
                  label(85, "Tilt", {354, 74, 40, 24}).named("immersion label"),
                  amount(81, "immersion slider", {394, 74, 198, 24}),
                  label(86, "RT60", {599, 74, 46, 24}).named("immersion label"),
                  amount(82, "immersion slider", {645, 74, 198, 24}),
                  toggle(89, "Tuning", {718, 24, 116, 24}).named("clarity tuning toggle button").focus(1),
                  toggle(90, "Mono Upmix", {718, 48, 116, 24}).named("toggle button").focus(1),
              });
}

// One row of channel pairs: numbers of its controls (0: the row has none).
struct ChannelRow {
  // Top edge shared by the mute toggle, both labels and both selectors, and by the reverb gain if
  // there is one.
  int y;
  // This number and those of the labels and selectors are used without a test for 0; only direct
  // and reverb may be 0.
  int mute;
  int leftLabel;
  const char* left;
  int leftSelector;
  int rightLabel;
  const char* right;
  int rightSelector;
  int direct;
  // The direct slider has a top edge of its own: 3 below y in the rows from Ls to LsCH, but 5
  // above it in the centre row (187 against 192).
  int directY;
  int reverb;
};

// Rows stand 28 apart. The last starts at 332 and ends at 356, inside the group that ends at 117 +
// 255 = 372; another row at 360 would end at 384, so the group would have to grow with it.
constexpr ChannelRow kChannelRows[] = {
    {164, 52, 8, "L", 10, 9, "R", 11, 0, 0, 0},
    {192, 53, 5, "C", 4, 72, "LFE", 73, 59, 187, 0},
    {220, 54, 12, "Ls", 14, 13, "Rs", 15, 47, 223, 61},
    {248, 55, 16, "LsC", 18, 17, "RsC", 19, 48, 251, 62},
    {276, 56, 20, "LH", 22, 21, "RH", 23, 49, 279, 63},
    {304, 57, 24, "LsH", 26, 25, "RsH", 27, 50, 307, 64},
    {332, 58, 28, "LsCH", 30, 29, "RsCH", 31, 51, 335, 65},
};

// Adds the controls that occur once, then generates the channel rows from kChannelRows.
void addOutputRouting(std::vector<Control>& rows) {
  rows.insert(
      rows.end(),
      {
          group(2, "Output Format & Routing", {16, 117, 844, 255}),
          comboBox(32, {40, 136, 200, 24},
                   {"Stereo", "Quad", "LRC", "5.1", "7.1", "5.1.2", "5.1.4", "7.1.2", "7.1.4", "7.1.6"})
              .named("format combo box"),
          label(60, "Center Trim Direct", {596, 168, 116, 24}, kLeft).named("cemter trim label"),
          label(46, "Gain Direct", {596, 204, 88, 24}, kLeft).named("gain direct label"),
          label(66, "Gain Reverb", {783, 188, 56, 36}, kLeft).named("gain reverb label"),
      });
  for (const auto& r : kChannelRows) {
    // The middle part is made a juce::String because two plain character pointers can't be joined
    // with +.
    const auto channelLabel = [](const char* text) { return "channel " + juce::String(text) + " label"; };
    const auto selectorName = [](int number) {
      return number == 4 ? "center loudspeakers combo box" : "channel select combo box";
    };
    // Wrapping the name in a juce::String compares its text rather than two pointers. The LFE
    // label starts one pixel further left than the other right-hand labels.
    const int rightX = juce::String(r.right) == "LFE" ? 341 : 342;
    rows.insert(rows.end(),
                {
                    toggle(r.mute, "Mute", {40, r.y, 60, 24}).named("mute direct toggle button"),
                    label(r.leftLabel, r.left, {94, r.y, 40, 24}).named(channelLabel(r.left)),
                    selector(r.leftSelector, {136, r.y, 200, 24}).named(selectorName(r.leftSelector)),
                    label(r.rightLabel, r.right, {rightX, r.y, 40, 24}).named(channelLabel(r.right)),
                    selector(r.rightSelector, {384, r.y, 200, 24}).named(selectorName(r.rightSelector)),
                });
    if (r.direct != 0) {
      // Number 59 marks the centre row, whose slider runs from -20.1 to 12 dB and is named as a
      // trim; the others, such as 47, stop at 0 dB.
      const bool centre = r.direct == 59;
      rows.push_back(
          sliderWithEndPoints(r.direct, {592, r.directY, 185, 20}, -20.1, centre ? 12 : 0, 0.1, " dB", "Mute")
              .named(centre ? "C trim slider" : "gain direct slider"));
    }
    // Only the starting text is given here. Suffix and range are set in the constructor, so a new
    // reverb number must also be entered in kReverbGains.
    if (r.reverb != 0) rows.push_back(valueLabel(r.reverb, "0 dB", {779, r.y, 65, 24}).named("Reverb gain"));
  }
}

// The three 3D balance sliders differ in range: front and height go from -12 to 12 dB, while
// centre can only be lowered, from -12 to 0.
void addExpertSettings(std::vector<Control>& rows) {
  rows.insert(rows.end(),
              {
                  group(1, "Expert Settings", {872, 12, 356, 450}),
                  label(7, "Kestrova On Gain", {884, 37, 116, 24}).named("on gain label"),
                  slider(6, {1000, 42, 213, 15}, -6, 6, 0.1, " dB").named("on"),
                  toggle(45, "Mute Direct", {888, 61, 96, 24}).named("mute direct toggle button"),
                  toggle(94, "Broadcast", {1068, 62, 100, 24}).named("toggle button"),
                  toggle(68, "Mute Immersive", {888, 83, 136, 24}).named("mute direct toggle button"),
                  toggle(71, "Downmix Center Input", {888, 105, 172, 24}).named("toggle button"),
                  toggle(92, "Clarity LoRes", {1068, 105, 120, 24}).named("toggle button"),
                  label(74, "LFE Input Gain", {888, 132, 100, 24}, kLeft).named("center gain label"),
                  slider(75, {992, 137, 220, 15}, -12, 12, 0.1, " dB").named("cetner/ph gain slider"),
                  label(42, "Depth\n", {888, 159, 76, 24}, kLeft).named("depth label"),
                  label(43, "Gain Trim", {900, 183, 88, 15}).named("depth gain label").font(13),
                  slider(44, {988, 183, 225, 15}, -10, 10, 0.1, " dB").named("depth gain slider"),
                  label(33, "Immersion\n", {888, 203, 88, 24}, kLeft).named("immersion label"),
                  label(40, "Gain Trim", {904, 227, 88, 15}).named("immersion gain label").font(13),
                  slider(41, {992, 227, 221, 15}, -10, 10, 0.1, " dB").named("immersion gain slider"),
                  toggle(91, "Immersion Transient Remover", {925, 248, 219, 20}).named("toggle button"),
                  label(67, "3D Balance\n", {912, 275, 80, 15}).named("balance label"),
                  label(34, "Front", {981, 275, 52, 15}).named("front gain label").font(13),
                  slider(35, {1036, 276, 177, 15}, -12, 12, 0.1, " dB").named("front gain slider"),
                  label(36, "Center", {981, 295, 52, 15}).named("center gain label").font(13),
                  slider(37, {1036, 294, 177, 15}, -12, 0, 0.1, " dB").named("center gain slider"),
                  label(38, "Height", {981, 315, 52, 15}).named("height gain label").font(13),
                  slider(39, {1036, 315, 177, 15}, -12, 12, 0.1, " dB").named("height gain slider"),
                  label(95, "Center", {888, 336, 88, 24}, kLeft).named("immersion label"),
                  label(69, "Ctr/Phantom Gain", {912, 361, 122, 15}).named("center gain label"),
                  slider(70, {1035, 362, 177, 15}, -12, 12, 0.1, " dB").named("cetner/ph gain slider"),
                  toggle(93, "Center EQ", {912, 380, 100, 20}).named("toggle button"),
                  label(97, "Center XO", {912, 404, 74, 15}, kLeft).named("gain label"),
                  comboBox(96, {992, 403, 216, 20},
                           {"Off", "24 dB/oct", "18 dB/oct", "24 dB/oct, bass inv", "18 dB/oct, bass inv"})
                      .named("combo box"),
                  toggle(99, "Bass 2 Center", {956, 428, 112, 20}).named("toggle button"),
                  slider(98, {1072, 432, 136, 15}, 20, 400, 1, " Hz").named("slider"),
              });
}

// Groups are appended in the order of their numbers 1, 2 and 3, which is the reverse of the order
// of the functions above. Moving a call changes the order in which PanelControls receives the
// controls.
std::vector<Control> kestrovaControls() {
  std::vector<Control> rows;
  addExpertSettings(rows);
  addOutputRouting(rows);
  addImmersiveUpmix(rows);
  return rows;
}

const Style kKestrovaStyle{{}, {}, {}, {}, 15.0f, 60};

// The loudspeaker selectors in the order the panel registers with them.
constexpr int kSelectorsInRegistrationOrder[] = {10, 11, 4, 73, 14, 15, 18, 19, 22, 23, 26, 27, 30, 31};
// Holds the nonzero reverb numbers of kChannelRows; the two have to stay in step.
constexpr int kReverbGains[] = {61, 62, 63, 64, 65};

}  // namespace

// The four listeners passed on serve sliders, buttons, combo boxes and labels. Loudspeaker
// selectors have a listener type of their own and are registered in the body, once controls_ has
// built them.
KestrovaComponent::KestrovaComponent(CALDelegate& delegate)
    : ProcessingPanel(delegate),
      controls_(*this, kestrovaControls(), kKestrovaStyle, {this, this, this, this}) {
  for (int number : kSelectorsInRegistrationOrder) {
    // The type asked for must fit the function that made the row: selector() here, valueLabel()
    // for the gains below.
    auto& box = controls_.at<MultiselectComboBox>(number);
    box.addListener(this);
    box.allowEmptySelection = true;
  }
  for (int number : kReverbGains) {
    auto& gain = controls_.at<LabelValue>(number);
    gain.setSuffix(" dB");
    // Lets each reverb gain run from -10 to 10 dB in steps of 0.1, around the "0 dB" the table
    // starts it with.
    gain.setRange(-10, 10, 0.1, 1, 1);
  }
  // Large enough for the groups: the expert settings reach furthest, to x 1228 and y 462.
  setSize(1400, 500);
}
