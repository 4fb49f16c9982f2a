/*
 * Stacks two toggles beside a caption and holds their states for the owner to read; it resets
 * nothing itself.
 */
#include "ResetMixerDialog.h"

#include "DialogControls.h"

ResetMixerDialog::ResetMixerDialog() {
  dialogcontrols::addCaption(*this, caption, juce::Justification::centredRight, {0, 0, 150, 24});
  gainDelay.setName("gainDelay");
  gainDelay.setConnectedEdges(juce::Button::ConnectedOnBottom);
  equalizer.setName("equalizer");
  equalizer.setConnectedEdges(juce::Button::ConnectedOnTop);
  int y = 0;
  // The toggles land at y 0 and 24 without a gap, matching their connected edges and the height of
  // 48.
  for (juce::ToggleButton* toggle : {&gainDelay, &equalizer}) {
    toggle->setToggleState(true, juce::dontSendNotification);
    addAndMakeVisible(*toggle);
    toggle->setBounds(152, y, 96, 24);
    y += 24;
  }
  setSize(248, 48);
}

ResetMixerDialog::~ResetMixerDialog() = default;
