// The Tuning page's analysis area: construction, layout and which range
// controls each view tab shows. Refresh: CalibrateComponentRefresh.cpp;
// what the controls do: CalibrateComponentEvents.cpp.

#include "CalibrateComponent.h"

#include <cmath>

#include "project_fitting.h"

namespace {

constexpr juce::uint32 pageBackground = 0xff222222;
constexpr double layoutShare = 0.3297;  // of the width, for the range sliders

void setUpLabel(juce::Label& label, const juce::String& id, const juce::String& text) {
  label.setComponentID(id);
  label.setText(text, juce::dontSendNotification);
  label.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  label.setJustificationType(juce::Justification::centredRight);
  label.setEditable(false, false, false);
  label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
  label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}

void setUpVerticalSlider(juce::Slider& slider, const juce::String& id, double minimum, double maximum,
                         double skew) {
  slider.setComponentID(id);
  slider.setSliderStyle(juce::Slider::LinearVertical);
  slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 55, 20);
  slider.setRange(minimum, maximum, 1.0);
  // A skew below 1 gives the low end more of the travel: at 0.5, the middle of a 10 to 80 slider
  // stands for 10 + 70 x 0.25 = 27.5 dB before rounding to the 1 dB step. With 1.0 the slider
  // stays linear.
  if (skew != 1.0) slider.setSkewFactor(skew);
  slider.setTextValueSuffix(" dB");
}

void setUpHorizontalSlider(juce::Slider& slider, const juce::String& id, double minimum, double maximum,
                           double interval, const juce::String& suffix) {
  slider.setComponentID(id);
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 55, 20);
  slider.setRange(minimum, maximum, interval);
  slider.setTextValueSuffix(suffix);
}

void setUpTimeWindow(DoubleSlider& window, const juce::String& id, double lowest, double longest) {
  window.setComponentID(id);
  window.setRange(lowest, longest);
  window.setMinLabelRange(lowest, 300.0, 0.1);
  // The upper end starts 1 ms above `lowest`, in step with the thumb gap below: from -19 when the
  // window begins at -20, from 1 when it begins at 0.
  window.setMaxLabelRange(lowest + 1.0, longest, 0.1, 1.0);
  window.minLabel->setSuffix(" ms");
  window.maxLabel->setSuffix(" ms");
  window.setThumbGap(1.0);
}

void setUpFrequencyRange(DoubleSlider& range, const juce::String& id) {
  range.setComponentID(id);
  range.setRange(20.0, 24000.0);
  range.setMinLabelRange(20.0, 8000.0, 10.0);
  // The limits are in Hz; the factor 0.001 goes with the kHz suffix, so 24000 reads as 24 kHz
  // while the lower label stays in Hz.
  range.setMaxLabelRange(100.0, 24000.0, 100.0, 0.001);
  range.minLabel->setSuffix(" Hz");
  range.maxLabel->setSuffix(" kHz");
  // At 0.4 the middle of the track stands for 20 + 23980 x 0.5^2.5, about 4260 Hz, so the lowest
  // 18 percent of the range takes half the travel.
  range.slider->setSkewFactor(0.4);
  range.setThumbGap(-2.0);
}

void setUpChoiceBox(juce::ComboBox& box, const juce::String& id) {
  box.setComponentID(id);
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNoChoicesAvailable("(no choices)");
}

}  // namespace

CalibrateComponent::CalibrateComponent(CALDelegate& controller)
    : display(std::make_unique<DisplayComponent>(controller)), delegate(controller) {
  // The order matters: updateGUI works on controls that are already set up, setSize lays them out
  // through resized(), and only the finished component is made known to the controller, whose
  // notifications then arrive in delegateChanged.
  setUpControls();
  updateGUI();
  setSize(600, 400);
  delegate.registerComponent(this);
  delegate.addListener(this);
}

CalibrateComponent::~CalibrateComponent() {
  delegate.removeListener(this);
  // The pointer is cleared only while it still points here, so a component registered in the
  // meantime keeps its place.
  if (delegate.calibrateComponent == this) delegate.calibrateComponent = nullptr;
}

void CalibrateComponent::setUpControls() {
  // Bounds the upper end of all three time windows. lioWindow starts at 0, the other two at -20
  // ms, so those can also show what comes before time zero.
  const double irLength = delegate.working().main.ir_len_max_ms;
  setUpTimeWindow(*lioWindow, "Time Domain IR", 0.0, irLength);
  setUpVerticalSlider(*decayRangeSlider, "dB range slider", 10, 80, 0.5);
  setUpTimeWindow(*irWindow, "IR start stop", -20.0, irLength);
  setUpTimeWindow(*timeDomainWindow, "Time Domain IR", -20.0, irLength);
  setUpFrequencyRange(*distortionFreqRange, "Distortion Min/Max Freq");
  setUpFrequencyRange(*freqRange, "Min/Max Freq");
  setUpVerticalSlider(*distortionRangeSlider, "distortion dB range slider", 10, 120, 0.5);
  setUpLabel(*speakersLabel, "loudspeakers label", "Loudspeakers");
  setUpLabel(*micsLabel, "microphones label", "Microphones");
  speakerList->setComponentID("loudspeaker select combo box");
  micList->setComponentID("microphone select combo box");
  showVerificationToggle->setComponentID("test show toggle button");
  showVerificationToggle->setButtonText("Show Verification");
  setUpChoiceBox(*smoothingBox, "smoothing combo box");
  const char* const smoothings[] = {"1 Oct", "1/3 Oct", "1/6 Oct", "1/12 Oct", "1/18 Oct", "Max Res"};
  // IDs start at 1 because a juce::ComboBox uses 0 for "nothing selected"; "1 Oct" is 1 and "Max
  // Res" is 6.
  for (int i = 0; i < 6; ++i) smoothingBox->addItem(smoothings[i], i + 1);
  setUpVerticalSlider(*rangeSlider, "dB range slider", 10, 50, 0.5);
  setUpLabel(*maxIrLabel, "IR length max label", "Max IR Length");
  setUpVerticalSlider(*yRangeSlider, "y range slider", -100, 6, 1.0);
  maxIrValue->setComponentID("Max IR length");
  maxIrValue->setText("0 ms", juce::dontSendNotification);
  maxIrValue->setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  maxIrValue->setJustificationType(juce::Justification::centred);
  maxIrValue->setEditable(true, false, false);
  setUpVerticalSlider(*maxSlider, "dB max slider", -40, 20, 0.5);
  setUpVerticalSlider(*distortionMaxSlider, "distortion dB max slider", -80, 40, 0.5);
  setUpVerticalSlider(*lioYRangeSlider, "distortion position y range slider", -100, 6, 1.0);
  setUpChoiceBox(*legendBox, "legend combo box");
  saveGraphButton->setComponentID("save graph button");
  saveGraphButton->setButtonText("Save Graph");
  setUpHorizontalSlider(*adjustScaleSlider, "adjust scale slider", -10, 10, 1, " dB");
  setUpHorizontalSlider(*normalizeSlider, "normalize slider", -10, 30, 1, " dB");
  normalizeSlider->setTooltip("Normalize level");
  setUpLabel(*normalizeLabel, "amplitude scale label", "Normalize");
  setUpVerticalSlider(*decayMaxSlider, "waterfall dB max slider", -80, 40, 0.5);
  applyXoToggle->setComponentID("apply bm crossovers toggle button");
  applyXoToggle->setButtonText("Apply XO");
  applyXoToggle->setTooltip("Apply bass management crossovers in plots");
  setUpVerticalSlider(*clarityYRangeSlider, "distortion position y range slider", -80, -10, 1.0);
  setUpHorizontalSlider(*clarityTimeSlider, "clarity time range slider", 150, 600, 10, " ms");
  selectionsButton->setButtonText("Spk-Mic Selections...");

  // Connects each control according to its type. This comes after the ranges and texts above, so
  // setting those does not reach this component's handlers. A DoubleSlider is heard through its
  // inner slider, so a callback names range->slider and not the DoubleSlider. Plain labels match
  // no branch and are only shown.
  for (juce::Component* control : controlsInRowOrder()) {
    addAndMakeVisible(control);
    if (auto* slider = dynamic_cast<juce::Slider*>(control)) slider->addListener(this);
    if (auto* range = dynamic_cast<DoubleSlider*>(control)) range->slider->addListener(this);
    if (auto* button = dynamic_cast<juce::Button*>(control)) button->addListener(this);
    if (auto* box = dynamic_cast<juce::ComboBox*>(control)) box->addListener(this);
    if (auto* list = dynamic_cast<MultiselectComboBox*>(control)) list->addListener(this);
  }
  // The casts in the loop do not cover this editable value, so it is connected by itself.
  maxIrValue->addListener(this);

  legendBox->clear(juce::dontSendNotification);
  // Each ID is a sum of two parts: 8, 16 or 32 for L, R or C, and 2, 3 or 5 for Up, Mid or Down.
  // "Legend Mid R" is 16 + 3 = 19. The IDs must stay distinct and must not be 0.
  const struct {
    const char* text;
    int id;
  } legends[] = {{"Legend Up L", 10},   {"Legend Up R", 18},   {"Legend Up C", 34},
                 {"Legend Mid L", 11},  {"Legend Mid R", 19},  {"Legend Mid C", 35},
                 {"Legend Down L", 13}, {"Legend Down R", 21}, {"Legend Down C", 37}};
  for (const auto& legend : legends) legendBox->addItem(legend.text, legend.id);

  maxIrValue->setSuffix(" ms");
  maxIrValue->setRange(kIrLengthMaxMinMs, kIrLengthMaxMaxMs, 1.0, 1.0, 0);

  speakerList->allowEmptySelection = false;
  micList->allowEmptySelection = false;

  // These bounds are measured from the top left corner alone, so they are set once; whatever
  // depends on the width or height is placed in resized().
  speakersLabel->setBounds(8, 8, 96, 24);
  micsLabel->setBounds(8, 36, 96, 24);
  normalizeLabel->setBounds(8, 64, 96, 24);
  normalizeSlider->setBounds(108, 64, 160, 24);
  saveGraphButton->setBounds(275, 66, 70, 20);
  applyXoToggle->setBounds(589, 63, 130, 24);
}

// The order is also the stacking order, as children added later lie in front. The maximum IR
// length with its label, the verification toggle and the adjust scale slider are placed inside the
// display's area, so they have to come after the display or it would cover them.
std::vector<juce::Component*> CalibrateComponent::controlsInRowOrder() {
  return {lioWindow.get(),
          decayRangeSlider.get(),
          irWindow.get(),
          timeDomainWindow.get(),
          distortionFreqRange.get(),
          freqRange.get(),
          distortionRangeSlider.get(),
          speakersLabel.get(),
          micsLabel.get(),
          display.get(),
          speakerList.get(),
          micList.get(),
          showVerificationToggle.get(),
          smoothingBox.get(),
          rangeSlider.get(),
          maxIrLabel.get(),
          yRangeSlider.get(),
          maxIrValue.get(),
          maxSlider.get(),
          distortionMaxSlider.get(),
          lioYRangeSlider.get(),
          legendBox.get(),
          saveGraphButton.get(),
          adjustScaleSlider.get(),
          normalizeSlider.get(),
          normalizeLabel.get(),
          decayMaxSlider.get(),
          applyXoToggle.get(),
          clarityYRangeSlider.get(),
          clarityTimeSlider.get(),
          selectionsButton.get()};
}

void CalibrateComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(pageBackground)); }

void CalibrateComponent::resized() {
  const int w = getWidth();
  const int h = getHeight();
  // At a width of 1000 this is 330: the frequency range then spans 100 to 430, the time window 525
  // to 855, and the legend box starts at 860.
  const int q = static_cast<int>(std::lround(w * layoutShare));
  speakerList->setBounds(108, 8, w - 316, 24);
  micList->setBounds(108, 36, w - 316, 24);
  selectionsButton->setBounds(w - 196, 24, 150, 22);
  display->setBounds(0, 99, w - 44, h - 126);
  maxIrLabel->setBounds(w - 213, 101, 100, 24);
  maxIrValue->setBounds(w - 109, 101, 65, 24);
  showVerificationToggle->setBounds(w - 379, 196, 132, 24);
  adjustScaleSlider->setBounds(w - 247, 196, 200, 24);
  // Sliders that share a place rely on setTabVisibility showing at most one of them at a time; a
  // new slider put here needs the same exclusion. This group ends at h - 206, 6 pixels above the
  // next one.
  for (auto* slider : {maxSlider.get(), distortionMaxSlider.get(), decayMaxSlider.get()})
    slider->setBounds(w - 45, h - 378, 45, 172);
  // Ends at h - 28, just clear of the bottom row, which starts at h - 24.
  for (auto* slider : {decayRangeSlider.get(), distortionRangeSlider.get(), rangeSlider.get(),
                       yRangeSlider.get(), lioYRangeSlider.get(), clarityYRangeSlider.get()})
    slider->setBounds(w - 45, h - 200, 45, 172);
  smoothingBox->setBounds(0, h - 24, 96, 24);
  for (auto* range : {distortionFreqRange.get(), freqRange.get()}) range->setBounds(100, h - 24, q, 24);
  // Placed from the right edge: the slider ends at w - 145, which leaves 5 pixels before the
  // legend box at any width.
  for (juce::Component* time : std::initializer_list<juce::Component*>{
           lioWindow.get(), irWindow.get(), timeDomainWindow.get(), clarityTimeSlider.get()})
    time->setBounds(w - q - 145, h - 24, q, 24);
  legendBox->setBounds(w - 140, h - 24, 140, 24);
}

// A change of the analysis refreshes the whole area, a change of the tab controls only redoes the
// visibility; other change types are ignored.
void CalibrateComponent::delegateChanged(int changeType) {
  if (changeType == CALDelegate::analysisChanged)
    updateGUI();
  else if (changeType == CALDelegate::tabControlsChanged)
    setTabVisibility();
}

// Which range controls the current tab shows; no tab shows what tabs 0 and 1
// show, without the verification controls.
void CalibrateComponent::setTabVisibility() {
  // The index is negative when no tab is current. The comparisons with <= therefore include that
  // case, while those with == leave it out.
  const int tab = getAnalysisTabIndex();
  // Chooses between two pairs of controls on the time domain tab: lioWindow with lioYRangeSlider
  // when the flag is set, otherwise timeDomainWindow with yRangeSlider. The pairs occupy the same
  // places, so exactly one may be visible.
  const bool largeOffset = delegate.working().time_domain.large_ir_offset != 0;
  const bool frequencyTab = tab <= AnalysisView::decay;
  const bool timeDomain = tab == AnalysisView::timeDomain;
  freqRange->setVisible(frequencyTab);
  distortionFreqRange->setVisible(tab == AnalysisView::distortion);
  irWindow->setVisible(tab <= AnalysisView::detail);
  smoothingBox->setVisible(frequencyTab || tab == AnalysisView::distortion);
  maxSlider->setVisible(tab <= AnalysisView::detail);
  rangeSlider->setVisible(tab <= AnalysisView::detail);
  decayMaxSlider->setVisible(tab == AnalysisView::decay);
  decayRangeSlider->setVisible(tab == AnalysisView::decay);
  distortionMaxSlider->setVisible(tab == AnalysisView::distortion);
  distortionRangeSlider->setVisible(tab == AnalysisView::distortion);
  timeDomainWindow->setVisible(timeDomain && !largeOffset);
  yRangeSlider->setVisible(timeDomain && !largeOffset);
  lioWindow->setVisible(timeDomain && largeOffset);
  lioYRangeSlider->setVisible(timeDomain && largeOffset);
  clarityTimeSlider->setVisible(tab == AnalysisView::clarity);
  clarityYRangeSlider->setVisible(tab == AnalysisView::clarity);
  // Tested with == and not <=, so that the toggle and its scale slider stay hidden when there is
  // no current tab.
  const bool verification = tab == AnalysisView::overview || timeDomain;
  showVerificationToggle->setVisible(verification);
  adjustScaleSlider->setVisible(verification);
}

int CalibrateComponent::getAnalysisTabIndex() const { return display->getCurrentTabIndex(); }
int CalibrateComponent::getNumAnalysisTabs() const { return display->getNumTabs(); }
// With true the tab component sends its change message, so what follows a tab change also happens
// when the tab is set from code.
void CalibrateComponent::setAnalysisTabIndex(int index) { display->setCurrentTabIndex(index, true); }
