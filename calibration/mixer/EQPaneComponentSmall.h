#pragma once
// The minimised mixer pane: five toggles for the apply flags of the mixer
// record (gains and delays, equaliser, bass management and crossovers, tone
// control, upmix). The bass-management toggle is hidden for the two-output
// model. The processing switches apply with announcement, the upmix switch
// without; every click then announces the analysis change.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "CALDelegate.h"
#include "MinimisedMixer.h"

class EQPaneComponentSmall final : public juce::Component,
                                   public MinimisedMixer,
                                   public CALDelegate::Listener,
                                   private juce::Button::Listener {
 public:
  enum Toggle { gainDelayToggle, equalizerToggle, bassManagementToggle, toneControlToggle, upmixToggle };
  static constexpr int toggleCount = 5;

  explicit EQPaneComponentSmall(CALDelegate& delegate);
  ~EQPaneComponentSmall() override;

  void delegateChanged(int changeType) override;
  void paint(juce::Graphics& g) override;
  void resized() override;
  // Sets the toggles from the working mixer record; the pane is disabled
  // while the Before / After comparison is on.
  void refreshToggles() override;

  juce::ToggleButton& getToggle(Toggle toggle) { return toggles[static_cast<size_t>(toggle)]; }

 private:
  void buttonClicked(juce::Button* button) override;
  bool twoOutputs() const;

  CALDelegate& delegate;
  std::array<juce::ToggleButton, toggleCount> toggles;
};
