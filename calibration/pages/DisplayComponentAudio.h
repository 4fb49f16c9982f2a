#pragma once
// The Testing page's tab holder: the Auralization tab as its one tab, and
// the five processing panels, built and kept but never shown. It refreshes
// the Auralization tab on the controller's changes while that tab is shown.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"

class FeaturesComponent;
class KestrovaComponent;
class LimiterComponent;
class MidSideComponent;
class NoiseComponent;
class SpkOptComponent;

class DisplayComponentAudio final : public juce::TabbedComponent, public CALDelegate::Listener {
 public:
  explicit DisplayComponentAudio(CALDelegate& delegate);
  ~DisplayComponentAudio() override;

  void paint(juce::Graphics& g) override;
  void resized() override;
  void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
  void delegateChanged(int changeType) override;

  NoiseComponent& auralizationTab() const { return *auralization; }
  // The unshown panels, in the order they are built.
  juce::Array<juce::Component*> hiddenPanels() const;

 private:
  std::unique_ptr<NoiseComponent> auralization;
  std::unique_ptr<KestrovaComponent> upmixPanel;
  std::unique_ptr<MidSideComponent> midSidePanel;
  std::unique_ptr<LimiterComponent> limiterPanel;
  std::unique_ptr<SpkOptComponent> optimizerPanel;
  std::unique_ptr<FeaturesComponent> featuresPanel;
  CALDelegate& delegate;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DisplayComponentAudio)
};
