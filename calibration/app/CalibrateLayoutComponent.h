#pragma once
// The Tuning page: the analysis controls and views on the left, the splitter
// bar, and on the right the mixer pane, full or minimised. The splitter
// switches the pane; the analysis takes the width that is left, at least
// its minimum.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"
#include "MixerPaneLayout.h"

class CalibrateComponent;
class EQPaneComponent;
class EQPaneComponentSmall;
class SplitterBar;

class CalibrateLayoutComponent final : public juce::Component,
                                       public MixerPaneLayout,
                                       private juce::Button::Listener {
 public:
  static constexpr int analysisMinimumWidth = 713;
  static constexpr int splitterWidth = 5;
  static constexpr int minimisedPaneWidth = 144;
  // The full pane's width when its gain-and-delay panel has no strip.
  static constexpr int stripWidthWithoutStrips = 300;

  explicit CalibrateLayoutComponent(CALDelegate& delegate);
  ~CalibrateLayoutComponent() override;

  void resized() override;

  bool isMinimised() const override { return minimised; }
  // Shows the pane in this form (the pane tabs change with a change message,
  // the splitter without a notification) and lays the page out again.
  void setMinimised(bool shouldBeMinimised) override;

  // The full pane's width: one channel strip of its gain-and-delay panel
  // (the panel less its strip viewport, the viewport's scroll bar and the
  // first strip, 300 when there is none) and the pane's margin.
  int fullPaneWidth() const;
  // The page's smallest width: the analysis' minimum, the splitter and the
  // full pane.
  int minimumWidth() const { return analysisMinimumWidth + splitterWidth + fullPaneWidth(); }
  // The pane's width in its current form.
  int paneWidth() const;

  CalibrateComponent& getAnalysis() { return *analysis; }
  EQPaneComponent& getFullPane() { return *fullPane; }
  EQPaneComponentSmall& getSmallPane() { return *smallPane; }
  SplitterBar& getSplitter() { return *splitter; }
  juce::TabbedComponent& getPaneTabs() { return paneTabs; }

 private:
  void buttonClicked(juce::Button* button) override;

  CALDelegate& delegate;
  juce::StretchableLayoutManager layout;
  std::unique_ptr<CalibrateComponent> analysis;
  std::unique_ptr<EQPaneComponent> fullPane;
  std::unique_ptr<EQPaneComponentSmall> smallPane;
  std::unique_ptr<SplitterBar> splitter;
  juce::TabbedComponent paneTabs{juce::TabbedButtonBar::TabsAtTop};
  bool minimised = false;
};
