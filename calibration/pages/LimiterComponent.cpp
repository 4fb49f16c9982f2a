/*
 * Lists one flat table of numbered controls and lets PanelControls build them, with no group
 * frames around them. The constructor then fetches a single control again, the loudspeaker
 * selector, because it needs a listener of its own type and a setting the table doesn't carry.
 * Positions are fixed panel coordinates, so the look of the panel rests wholly on the numbers in
 * the table.
 */
#include "LimiterComponent.h"

namespace {

using namespace panels;

// Below the general settings stand three columns, each headed by a toggle at y 186: compressor,
// limiter and side-chain. Their rows follow 24 apart, the compressor's at 210, 234, 258, 282, 306
// and 330, so a row added in between means moving those below it.
std::vector<Control> limiterControls() {
  // Captions repeat across the columns and don't identify a control. Two sliders captioned "Thr
  // Trim", for example, have opposite ranges: 26 goes from 0 to 20 dB, 43 from -20 to 0 dB.
  return {
      label(1, "Loudspeakers", {61, 90, 96, 24}).named("spks label").font(15),
      selector(2, {161, 90, 300, 24}).named("spk select combo box"),
      comboBox(3, {49, 54, 200, 24}).named("modules combo box"),
      label(4, "Gain", {95, 210, 88, 24}).named("comp gain label"),
      slider(5, {183, 210, 200, 24}, 0, 10, 0.1, " dB").named("comp gain slider"),
      toggle(6, "Bypass", {261, 53, 72, 20}).named("bypass toggle button"),
      toggle(7, "Compressor", {87, 186, 105, 20}).named("compressor toggle button"),
      toggle(8, "Limiter", {411, 186, 73, 20}).named("limiter toggle button"),
      label(9, "Thr", {95, 234, 88, 24}).named("comp thr label"),
      slider(10, {183, 234, 200, 24}, -30, 0, 0.1, " dB").named("comp thr slider"),
      label(11, "Ratio", {95, 258, 88, 24}).named("comp ratio label"),
      slider(12, {183, 258, 200, 24}, 1, 10, 0.1).named("comp ratio slider"),
      label(13, "Attack", {95, 282, 88, 24}).named("comp attack label"),
      slider(14, {183, 282, 200, 24}, 1, 200, 0.1, " ms").named("comp attack slider"),
      label(15, "Release", {95, 306, 88, 24}).named("comp release label"),
      slider(16, {183, 306, 200, 24}, 1, 200, 0.1, " ms").named("comp release slider"),
      label(17, "Max Attack", {95, 330, 88, 24}).named("comp max att label"),
      slider(18, {183, 330, 200, 24}, 0, 20, 0.1).named("comp max attack slider"),
      label(19, "Thr", {395, 210, 88, 24}).named("lim thr label"),
      slider(20, {483, 210, 200, 24}, -30, 0, 0.1, " dB").named("lim thr slider"),
      label(21, "Attack", {395, 234, 88, 24}).named("lim attack label"),
      slider(22, {483, 234, 200, 24}, 0, 100, 0.1, " ms").named("lim attack slider"),
      label(23, "Release", {395, 258, 88, 24}).named("lim release label"),
      slider(24, {483, 258, 200, 24}, 1, 200, 0.1, " ms").named("lim release slider"),
      label(25, "Thr Trim", {100, 147, 60, 24}).named("thr trim label"),
      slider(26, {161, 148, 295, 24}, 0, 20, 1, " dB").named("thr trim slider"),
      label(27, "On Gain", {101, 123, 60, 24}).named(" on gain label"),
      slider(28, {160, 124, 296, 24}, 0, 10, 0.1, " dB").named("on gain slider"),
      toggle(29, "On", {25, 21, 48, 24}).named("limiter on toggle button"),
      label(30, "Level: -120 dB", {340, 52, 96, 24}, kLeft),
      label(31, "Gain: 0 dB", {195, 185, 96, 24}, kLeft),
      label(32, "Gain: 0 dB", {496, 185, 96, 24}, kLeft),
      toggle(33, "Use Peak instead of Rms", {468, 150, 184, 20}),
      toggle(34, "Sidechain", {720, 186, 88, 20}).named("limiter toggle button"),
      label(35, "Lookahead", {719, 210, 88, 24}),
      slider(36, {807, 210, 200, 24}, 0, 30, 1, " ms"),
      label(37, "Hold", {719, 234, 88, 24}),
      slider(38, {807, 234, 200, 24}, 0, 30, 1, " ms"),
      toggle(39, "Excursion Control", {740, 258, 148, 20}),
      label(40, "Spk Rolloff", {743, 306, 88, 24}),
      slider(41, {831, 306, 200, 24}, 20, 200, 1, " Hz"),
      label(42, "Thr Trim", {743, 330, 88, 24}),
      slider(43, {831, 330, 200, 24}, -20, 0, 1, " dB"),
      label(44, "Strength", {743, 282, 88, 24}),
      sliderWithEndPoints(45, {831, 282, 200, 24}, -21, 0, 1, " dB", "Full", "Off"),
  };
}

const Style kLimiterStyle{"slider", "label", "toggle button", {}, 13.0f, 60};

}  // namespace

// The fourth listener is null because this class is no label listener; the other three serve
// sliders, buttons and combo boxes.
LimiterComponent::LimiterComponent(CALDelegate& delegate)
    : ProcessingPanel(delegate),
      controls_(*this, limiterControls(), kLimiterStyle, {this, this, this, nullptr}) {
  // Number 2 must remain a selector() row in the table, since it is fetched here as a
  // MultiselectComboBox.
  auto& loudspeakers = controls_.at<MultiselectComboBox>(2);
  loudspeakers.addListener(this);
  loudspeakers.allowEmptySelection = true;
  // Leaves room around the controls, which reach to x 1031 and y 354.
  setSize(1200, 400);
}
