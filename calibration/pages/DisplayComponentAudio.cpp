/*
 * Holds the auralization page in a one-tab component and refreshes it on the controller's change
 * messages while it is the current tab. Five more panels are built with the same controller and
 * handed out through hiddenPanels, but get no tab. The unique_ptr members own the page and the
 * panels; the tab component merely displays the page.
 */
#include "DisplayComponentAudio.h"

#include "FeaturesComponent.h"
#include "KestrovaComponent.h"
#include "LimiterComponent.h"
#include "MidSideComponent.h"
#include "NoiseComponent.h"
#include "SpkOptComponent.h"

namespace {

const juce::Colour kSelectedTab(0xff63a8ff);
const juce::Colour kOtherTab(0xffffffff);

}  // namespace

// The panels receive the constructor's parameter because the member delegate is declared last and
// is initialised after them.
DisplayComponentAudio::DisplayComponentAudio(CALDelegate& controller)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop),
      auralization(std::make_unique<NoiseComponent>(controller)),
      upmixPanel(std::make_unique<KestrovaComponent>(controller)),
      midSidePanel(std::make_unique<MidSideComponent>(controller)),
      limiterPanel(std::make_unique<LimiterComponent>(controller)),
      optimizerPanel(std::make_unique<SpkOptComponent>(controller)),
      featuresPanel(std::make_unique<FeaturesComponent>(controller)),
      delegate(controller) {
  setTabBarDepth(30);
  // The final false tells the tab component not to delete the page, which the unique_ptr already
  // owns.
  addTab(TRANS("Auralization"), kOtherTab, auralization.get(), false);
  setCurrentTabIndex(0);
  setOutline(0);
  delegate.addListener(this);
  setSize(600, 400);
}

DisplayComponentAudio::~DisplayComponentAudio() {
  // Unsubscribing comes first, so no change message reaches a page that is being destroyed.
  delegate.removeListener(this);
  featuresPanel.reset();
  optimizerPanel.reset();
  limiterPanel.reset();
  midSidePanel.reset();
  upmixPanel.reset();
  auralization.reset();
}

void DisplayComponentAudio::paint(juce::Graphics& g) { juce::TabbedComponent::paint(g); }

void DisplayComponentAudio::resized() { juce::TabbedComponent::resized(); }

void DisplayComponentAudio::currentTabChanged(int newCurrentTabIndex, const juce::String&) {
  auto& bar = getTabbedButtonBar();
  for (int i = 0; i < bar.getNumTabs(); ++i) {
    const juce::Colour colour = i == newCurrentTabIndex ? kSelectedTab : kOtherTab;
    // Unchanged colours are skipped to avoid needless updates of the tab bar.
    if (bar.getTabBackgroundColour(i) != colour) bar.setTabBackgroundColour(i, colour);
  }
  repaint();
  if (getCurrentTabIndex() == 0) auralization->updateGUI();
}

void DisplayComponentAudio::delegateChanged(int changeType) {
  switch (changeType) {
    case CALDelegate::analysisChanged:
    case CALDelegate::eqCellChanged:
    case CALDelegate::playbackStarted:
    case CALDelegate::playbackStopped:
      if (getCurrentTabIndex() == 0) auralization->updateGUI();
      break;
    default:
      break;
  }
}

juce::Array<juce::Component*> DisplayComponentAudio::hiddenPanels() const {
  return {upmixPanel.get(), midSidePanel.get(), limiterPanel.get(), optimizerPanel.get(),
          featuresPanel.get()};
}
