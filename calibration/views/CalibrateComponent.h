#pragma once
// The Tuning page's analysis area: above and around the six analysis views
// (DisplayComponent) the controls that say what they show: loudspeaker and
// microphone-position lists with their groups, the speaker-microphone
// selections, the impulse-response windows, frequency and dB ranges,
// smoothing, legend, the verification curves and the graph image export.
// Every edit goes into the controller's working copy and through the
// block's setter; the page refreshes itself on change type 2 (updateGUI)
// and sets which range controls the current tab shows on change type 7.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "AnalysisPage.h"
#include "CALDelegate.h"
#include "DisplayComponent.h"
#include "widgets/double_slider.h"
#include "widgets/label_value.h"
#include "widgets/multiselect_combo_box.h"

class CalibrateComponent final : public juce::Component,
                                 public AnalysisPage,
                                 public MultiselectComboBox::Listener,
                                 public CALDelegate::Listener,
                                 public juce::Slider::Listener,
                                 public juce::Button::Listener,
                                 public juce::ComboBox::Listener,
                                 public juce::Label::Listener {
 public:
  // Menu ids of the selection menu; selection i is i + 1.
  static constexpr int editSelectionsItem = 15;
  static constexpr int cancelSelectionsItem = 16;

  explicit CalibrateComponent(CALDelegate& delegate);
  ~CalibrateComponent() override;

  void paint(juce::Graphics& g) override;
  void resized() override;

  void delegateChanged(int changeType) override;
  // Refills every control from the controller without notifications, then
  // refreshes the current view and the per-tab visibility.
  void updateGUI() override;

  void selectionChanged(MultiselectComboBox* box) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void labelTextChanged(juce::Label* label) override;

  // The analysis-view tabs; the index is -1 while there are none.
  int getAnalysisTabIndex() const override;
  int getNumAnalysisTabs() const override;
  void setAnalysisTabIndex(int index) override;

  // The selection menu, and what choosing one of its ids does (0: dismissed).
  juce::PopupMenu selectionMenu() const;
  void selectionMenuChosen(int result);
  // Shows a menu at the mouse and returns the chosen id; tests replace it.
  std::function<int(const juce::PopupMenu&)> showMenu;

  // The graph export of "Save Graph": asks for the file and writes the PNG;
  // an alert when it cannot be written.
  void saveGraph();

  // The controls, rows 1 to 31 in creation order.
  std::vector<juce::Component*> controlsInRowOrder();

  // ---- The controls, in row order (some share their component IDs)
  const std::unique_ptr<DoubleSlider> lioWindow = std::make_unique<DoubleSlider>();
  const std::unique_ptr<juce::Slider> decayRangeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<DoubleSlider> irWindow = std::make_unique<DoubleSlider>();
  const std::unique_ptr<DoubleSlider> timeDomainWindow = std::make_unique<DoubleSlider>();
  const std::unique_ptr<DoubleSlider> distortionFreqRange = std::make_unique<DoubleSlider>();
  const std::unique_ptr<DoubleSlider> freqRange = std::make_unique<DoubleSlider>();
  const std::unique_ptr<juce::Slider> distortionRangeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Label> speakersLabel = std::make_unique<juce::Label>();
  const std::unique_ptr<juce::Label> micsLabel = std::make_unique<juce::Label>();
  const std::unique_ptr<DisplayComponent> display;
  const std::unique_ptr<MultiselectComboBox> speakerList = std::make_unique<MultiselectComboBox>();
  const std::unique_ptr<MultiselectComboBox> micList = std::make_unique<MultiselectComboBox>();
  const std::unique_ptr<juce::ToggleButton> showVerificationToggle = std::make_unique<juce::ToggleButton>();
  const std::unique_ptr<juce::ComboBox> smoothingBox = std::make_unique<juce::ComboBox>();
  const std::unique_ptr<juce::Slider> rangeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Label> maxIrLabel = std::make_unique<juce::Label>();
  const std::unique_ptr<juce::Slider> yRangeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<LabelValue> maxIrValue = std::make_unique<LabelValue>();
  const std::unique_ptr<juce::Slider> maxSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Slider> distortionMaxSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Slider> lioYRangeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::ComboBox> legendBox = std::make_unique<juce::ComboBox>();
  const std::unique_ptr<juce::TextButton> saveGraphButton = std::make_unique<juce::TextButton>();
  const std::unique_ptr<juce::Slider> adjustScaleSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Slider> normalizeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Label> normalizeLabel = std::make_unique<juce::Label>();
  const std::unique_ptr<juce::Slider> decayMaxSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::ToggleButton> applyXoToggle = std::make_unique<juce::ToggleButton>();
  const std::unique_ptr<juce::Slider> clarityYRangeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::Slider> clarityTimeSlider = std::make_unique<juce::Slider>();
  const std::unique_ptr<juce::TextButton> selectionsButton = std::make_unique<juce::TextButton>();

 private:
  void setUpControls();
  void refreshLists();
  void refreshRanges();
  void refreshVerification();
  void refreshLegend();
  void refreshApplyXo();
  void setTabVisibility();
  // The range slider a value change or drag end came from applied.
  void applySlider(juce::Slider* slider);
  void applyWindow(DoubleSlider& window, float& start, float& stop, double limit);
  void speakerListChanged();
  void micListChanged();
  void showVerificationClicked();
  void legendChosen();
  void maxIrLengthEdited();

  CALDelegate& delegate;
};
