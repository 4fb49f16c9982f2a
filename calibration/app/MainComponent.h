#pragma once
// The main window's content: the tabs Measurement (0), Tuning (1) and
// Testing (2). Its current tab reads 3 while the Demo page and 4 while the
// in-car page is shown. Least form until the main component is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class MainComponent final : public juce::TabbedComponent, public CALDelegate::Listener {
 public:
  explicit MainComponent(CALDelegate& delegate);
  ~MainComponent() override;

  void delegateChanged(int changeType) override;

 private:
  CALDelegate& delegate;
};
