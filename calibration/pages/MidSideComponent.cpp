/*
 * Describes the controls in one table, has PanelControls build them and then hides them all. Small
 * local helpers give sliders of the same kind the same size and range, so the table states only
 * number and position.
 */
#include "MidSideComponent.h"

namespace {

using namespace panels;

std::vector<Control> midSideControls() {
  // Sliders with end points but no end texts; only rows 15 and 32 are plain.
  const auto range = [](int number, juce::Rectangle<int> bounds, double minimum, double maximum,
                        double step) {
    return sliderWithEndPoints(number, bounds, minimum, maximum, step, {}, std::nullopt);
  };
  // This helper and the next hold range by reference, so they mustn't outlive this call.
  const auto level = [&range](int number, int x, int y) {
    return range(number, {x, y, 200, 15}, -20.1, 6, 0.1);
  };
  const auto width = [&range](int number, int x, int y) {
    return range(number, {x, y, 200, 15}, 0, 30, 0.1);
  };
  // In each loudspeaker pair the width slider lies 24 below its level slider (80 and 104, 138 and
  // 162, 197 and 221); the second column repeats these heights at x 408.
  return {
      level(1, 101, 80),
      label(2, "L/R\n", {57, 92, 48, 15}).font(14),
      level(3, 101, 138),
      label(4, "Ls/Rs", {57, 150, 48, 15}).font(14).withTooltip("\n"),
      level(5, 101, 197),
      label(6, "LsC/Rsc", {39, 207, 66, 19}).font(14),
      width(7, 101, 104),
      width(8, 101, 162),
      width(9, 101, 221),
      label(10, "Treble", {633, 59, 52, 15}).font(15),
      range(11, {685, 47, 200, 15}, 1000, 10000, 10),
      range(12, {686, 71, 200, 15}, -12, 0, 0.1),
      toggle(13, "Side = Amazing Kestrova Signal", {637, 194, 231, 24}),
      label(14, "Direct Gain", {653, 217, 76, 15}).font(13).withTooltip("\n"),
      slider(15, {725, 219, 200, 15}, -20, 0, 1),
      level(16, 408, 80),
      label(17, "LH/RH\n", {356, 92, 56, 15}).font(14),
      level(18, 408, 138),
      label(19, "LsH/RsH", {339, 150, 73, 15}).font(14).withTooltip("\n"),
      level(20, 408, 197),
      label(21, "LsCH/RsCH", {323, 207, 89, 19}).font(14),
      width(22, 408, 104),
      width(23, 408, 162),
      width(24, 408, 221),
      label(25, "Bass", {633, 117, 52, 16}).font(15),
      range(26, {685, 106, 200, 15}, 20, 1000, 10),
      range(27, {685, 130, 200, 15}, -12, 0, 0.1),
      label(28, "Low Cut", {625, 161, 60, 16}).font(15),
      range(29, {685, 163, 200, 15}, 20, 1000, 10),
      toggle(30, "On", {25, 21, 70, 24}),
      label(31, "Trim", {61, 53, 40, 15}).font(15),
      slider(32, {101, 53, 439, 15}, -10, 10, 0.1).textBox(55),
  };
}

const Style kMidSideStyle{"slider", "label", "toggle button", {}, 14.0f, 60};

}  // namespace

// Combo box and label listeners are null, as the table has no such box and the class listens to no
// labels.
MidSideComponent::MidSideComponent(CALDelegate& delegate)
    : ProcessingPanel(delegate),
      controls_(*this, midSideControls(), kMidSideStyle, {this, this, nullptr, nullptr}) {
  // Has to follow the building of controls_: it hides just the children that exist at this moment.
  for (auto* child : getChildren()) child->setVisible(false);
  setSize(900, 400);
}
