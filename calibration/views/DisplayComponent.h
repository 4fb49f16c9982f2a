#pragma once
// The Tuning page's plot area: the six analysis views as tabs ("Overview",
// "Detail", "Decay", "Time Domain", "Clarity", "Distortion"). Only the view
// of the current tab is refreshed, on change types 2, 4, 8 and 9 and when
// its tab is selected; a tab change is announced as change type 2. The
// current tab is coloured accent blue, the others white.

#include <array>
#include <memory>

#include "AnalysisView.h"
#include "CALDelegate.h"
#include "widgets/kestrova_look_and_feel.h"

class DisplayComponent final : public juce::TabbedComponent, public CALDelegate::Listener {
 public:
  static constexpr juce::uint32 currentTabColour = KESTROVALookAndFeel::accentBlue;
  static constexpr juce::uint32 otherTabColour = 0xffffffff;

  explicit DisplayComponent(CALDelegate& delegate);
  ~DisplayComponent() override;

  void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
  void delegateChanged(int changeType) override;
  void refreshCurrentTab();

  // The plot of the current tab's view, or null.
  GraphDisplay* currentGraph();
  AnalysisView& view(AnalysisView::Tab tab) { return *views[static_cast<size_t>(tab)]; }
  // How often each tab's view was refreshed (tests).
  int refreshCount(int tab) const { return refreshes[static_cast<size_t>(tab)]; }

 private:
  CALDelegate& delegate;
  std::array<std::unique_ptr<AnalysisView>, AnalysisView::count> views;
  std::array<int, AnalysisView::count> refreshes{};
};
