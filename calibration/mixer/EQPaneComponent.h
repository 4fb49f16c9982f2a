#pragma once
// The full mixer pane of the Tuning page. Least form until the pane is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class EQPaneComponent final : public juce::Component, public CALDelegate::Listener {
 public:
  // What sizing the window and the Tuning page reads of the gain-and-delay
  // panel, in pixels.
  struct GainDelayWidths {
    int panel = 0;
    int stripViewport = 0;
    int scrollBarThickness = 10;
    int firstStrip = 0;  // 0 when there are no strips
  };

  explicit EQPaneComponent(CALDelegate& delegate);
  ~EQPaneComponent() override;

  void delegateChanged(int changeType) override;
  // Updates every panel from the controller's working mixer record.
  void refreshFromDelegate();
  GainDelayWidths getGainDelayWidths() const;

 private:
  CALDelegate& delegate;
};
