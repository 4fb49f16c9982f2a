/*
 * Lays out the analysis, a splitter and a mixer pane side by side, and swaps the pane between two
 * forms held as pages of a tab component. A click on the splitter reaches setMinimised(), which
 * switches the page, the splitter's state and the widths together, so the minimised flag stays in
 * step with what is shown.
 */
#include "CalibrateLayoutComponent.h"

#include "CalibrateComponent.h"
#include "EQPaneComponent.h"
#include "EQPaneComponentSmall.h"
#include "SplitterBar.h"

namespace {

constexpr juce::uint32 tabColour = 0xffffffff;
constexpr int paneMargin = 10;
enum PaneTab { largeTab = 0, smallTab = 1 };

}  // namespace

CalibrateLayoutComponent::CalibrateLayoutComponent(CALDelegate& controller) : delegate(controller) {
  analysis = std::make_unique<CalibrateComponent>(delegate);
  addAndMakeVisible(*analysis);

  splitter = std::make_unique<SplitterBar>();
  splitter->setSize(20, 400);
  addAndMakeVisible(*splitter);
  addAndMakeVisible(paneTabs);
  splitter->setToggleState(minimised, juce::dontSendNotification);
  splitter->addListener(this);

  fullPane = std::make_unique<EQPaneComponent>(delegate);
  smallPane = std::make_unique<EQPaneComponentSmall>(delegate);

  // The final false leaves ownership with the unique_ptr members; the tab component must not
  // delete the panes.
  paneTabs.addTab("large", juce::Colour(tabColour), fullPane.get(), false);
  paneTabs.addTab("small", juce::Colour(tabColour), smallPane.get(), false);
  paneTabs.setCurrentTabIndex(largeTab);
  paneTabs.setOutline(0);
  // A bar of depth zero hides the tabs, leaving setMinimised() as the way to switch panes.
  paneTabs.setTabBarDepth(0);

  // Negative sizes are proportions, so the analysis may grow to the whole width, while the
  // splitter and the pane are fixed.
  layout.setItemLayout(0, analysisMinimumWidth, -1.0, -1.0);
  layout.setItemLayout(1, splitterWidth, splitterWidth, splitterWidth);
  const int pane = fullPaneWidth();
  layout.setItemLayout(2, pane, pane, pane);

  // Setting the size calls resized(), which needs the panes and the layout set up above.
  setSize(1024, 720);
  delegate.registerComponent(this);
}

CalibrateLayoutComponent::~CalibrateLayoutComponent() {
  if (delegate.calibrateLayoutComponent == this) delegate.calibrateLayoutComponent = nullptr;
  splitter->removeListener(this);
  paneTabs.clearTabs();
}

int CalibrateLayoutComponent::fullPaneWidth() const {
  const auto widths = fullPane->getGainDelayWidths();
  const int strip = widths.firstStrip > 0 ? widths.firstStrip : stripWidthWithoutStrips;
  // With a 400 panel, a 380 viewport, an 8 scroll bar and no strip this gives 400 - 380 + 8 + 300
  // + 10 = 338.
  return widths.panel - widths.stripViewport + widths.scrollBarThickness + strip + paneMargin;
}

int CalibrateLayoutComponent::paneWidth() const { return minimised ? minimisedPaneWidth : fullPaneWidth(); }

void CalibrateLayoutComponent::resized() {
  const int pane = paneWidth();
  layout.setItemLayout(2, pane, pane, pane);
  juce::Component* items[] = {analysis.get(), splitter.get(), &paneTabs};
  layout.layOutComponents(items, 3, 0, 0, getWidth(), getHeight(), false, true);
}

void CalibrateLayoutComponent::setMinimised(bool shouldBeMinimised) {
  minimised = shouldBeMinimised;
  paneTabs.setCurrentTabIndex(minimised ? smallTab : largeTab, true);
  splitter->setToggleState(minimised, juce::dontSendNotification);
  // Called directly because the page's own size has not changed, so nothing else would lay it out
  // again.
  resized();
}

void CalibrateLayoutComponent::buttonClicked(juce::Button* button) {
  if (button == splitter.get()) setMinimised(splitter->getToggleState());
}
