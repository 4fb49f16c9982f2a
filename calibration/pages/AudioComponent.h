#pragma once
// The Testing page. Least form until the page is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class AudioComponent final : public juce::Component, public CALDelegate::Listener {
 public:
  explicit AudioComponent(CALDelegate& delegate);
  ~AudioComponent() override;

  void delegateChanged(int changeType) override;
  // Refills the page's lists from the controller.
  void updateGUI();
  // Makes the first tab (Auralization) the current one, when there are tabs.
  void showFirstTab();
  bool isFirstTabShown() const;

 private:
  CALDelegate& delegate;
};
