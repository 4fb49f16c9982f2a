#pragma once
// The in-car tuning page. Least form until the page is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class NORVComponent final : public juce::Component {
 public:
  explicit NORVComponent(CALDelegate& delegate);

  void updateGUI();
  // Sends the mixer record to the in-car tuning application.
  void sendDspParams();
};
