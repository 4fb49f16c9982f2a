#pragma once
// The Demo page. Least form until the page is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class DemoComponent final : public juce::Component {
 public:
  explicit DemoComponent(CALDelegate& delegate);

  void loadSong(int index);
  void updateGUI();

  int songIndex = 0;    // the selected slot
  int loadedSong = -1;  // the slot whose audio is loaded; -1 none
};
