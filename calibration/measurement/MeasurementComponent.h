#pragma once
// The Measurement page. Least form until the page is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class MeasurementComponent final : public juce::Component {
 public:
  enum MeterKind { loudspeakerMeter = 0, subwooferMeter = 1 };

  explicit MeasurementComponent(CALDelegate& delegate);

  // Refreshes the page from the controller.
  void updateGUI();
  // The level text of the meter; 100 dBFS stands for no level.
  void showPeakLevel(int meterKind, float peakDbfs);
};
