/*
 * Builds the analysis views, puts them on tabs and passes refreshes to the view whose tab is
 * current. Refreshes come from a tab change or from the delegate's change types, and both paths
 * meet in refreshCurrentTab, which also counts them. The views belong to this object and not to
 * the tabs, which sets the order of construction and teardown.
 */
#include "DisplayComponent.h"

namespace {

constexpr int tabBarDepth = 30;
const char* const tabNames[AnalysisView::count] = {"Overview",    "Detail",  "Decay",
                                                   "Time Domain", "Clarity", "Distortion"};
// The order the views are built in; they go in the reverse order.
constexpr AnalysisView::Tab creationOrder[] = {AnalysisView::overview, AnalysisView::decay,
                                               AnalysisView::detail,   AnalysisView::timeDomain,
                                               AnalysisView::clarity,  AnalysisView::distortion};

}  // namespace

DisplayComponent::DisplayComponent(CALDelegate& controller)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), delegate(controller) {
  setComponentID("display component");
  // All views must exist before the first addTab, which takes a pointer to each view's component.
  // The array is indexed by tab, so the building order doesn't affect the tab order.
  for (auto tab : creationOrder) views[static_cast<size_t>(tab)] = makeAnalysisView(tab, delegate);
  setTabBarDepth(tabBarDepth);
  for (int tab = 0; tab < AnalysisView::count; ++tab)
    addTab(tabNames[tab], juce::Colour(otherTabColour), &views[static_cast<size_t>(tab)]->component(), false);
  setCurrentTabIndex(0, true);
  setOutline(0);
  delegate.addListener(this);
  setSize(600, 400);
}

DisplayComponent::~DisplayComponent() {
  delegate.removeListener(this);
  // The tabs hold plain pointers to the views' components, so they go first, while the views still
  // exist.
  clearTabs();
  for (auto it = std::rbegin(creationOrder); it != std::rend(creationOrder); ++it)
    views[static_cast<size_t>(*it)].reset();
}

void DisplayComponent::currentTabChanged(int newIndex, const juce::String&) {
  // The tabs are only ever all removed, when the container goes.
  if (newIndex < 0) return;
  for (int tab = 0; tab < getNumTabs(); ++tab)
    setTabBackgroundColour(tab, juce::Colour(tab == newIndex ? currentTabColour : otherTabColour));
  refreshCurrentTab();
  delegate.notifyListeners(CALDelegate::analysisChanged);
}

void DisplayComponent::delegateChanged(int changeType) {
  switch (changeType) {
    case CALDelegate::analysisChanged:
    case CALDelegate::eqCellChanged:
    case CALDelegate::playbackStarted:
    case CALDelegate::playbackStopped:
      refreshCurrentTab();
      break;
    default:
      break;
  }
}

void DisplayComponent::refreshCurrentTab() {
  const int tab = getCurrentTabIndex();
  // The index is -1 when there is no current tab.
  if (tab < 0 || tab >= AnalysisView::count) return;
  ++refreshes[static_cast<size_t>(tab)];
  views[static_cast<size_t>(tab)]->refresh();
}

GraphDisplay* DisplayComponent::currentGraph() {
  const int tab = getCurrentTabIndex();
  return tab < 0 || tab >= AnalysisView::count ? nullptr : views[static_cast<size_t>(tab)]->graph();
}
