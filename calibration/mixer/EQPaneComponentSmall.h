#pragma once
// The minimised mixer pane with its five apply toggles. Least form until the
// pane is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class EQPaneComponentSmall final : public juce::Component, public CALDelegate::Listener {
 public:
  explicit EQPaneComponentSmall(CALDelegate& delegate);
  ~EQPaneComponentSmall() override;

  void delegateChanged(int changeType) override;
  // Sets the toggles from the working mixer record; the pane is disabled
  // while the Before / After comparison is on.
  void refreshToggles();

 private:
  CALDelegate& delegate;
};
