/*
 * Builds the tab, fills it from a calibration view and passes edits on to the delegate. update()
 * loads the controls, rebuilds the channel strips and then sizes the scrolled area around them. In
 * the other direction, the listener callbacks use crossoverOf() to find whether a control belongs
 * to a crossover, and send the whole group it is part of: one crossover, the equaliser gain, or
 * the limiter and bass values together. The model code and band count are read from the delegate's
 * records when needed, so those records must be current before the constructor, resized() or
 * update() runs.
 */
#include "VOQOutputsComponent.h"

#include <cmath>

#include "VOQColours.h"
#include "VOQDelegate.h"
#include "VOQSliderStyle.h"

namespace {

constexpr int stripWidth = VOQChannelComponent::stripWidth;
constexpr int bandHeight = VOQChannelComponent::bandHeight;
// The subsonic slider starts one step lower, at 19 Hz; a position below 20 is sent as 0, which is
// off.
constexpr double lowestSubsonicFreq = 20.0;
// The left column: its width, and its height with and without the bass
// management groups.
constexpr int leftColumnWidth = 240;
// The bass management group ends at 297 + 290 = 587, and 4 pixels of margin give 591. Without the
// bass groups the LFE group is last: 181 + 54 + 4 = 239. Both must follow the positions in
// resized().
constexpr int leftColumnHeight = 591;
constexpr int leftColumnHeightWithoutBass = 239;

// Indexed by order code minus one, so code 4 is "Order 2 RL".
const char* const orderTexts[] = {"Order 2 BW", "Order 3 BW", "Order 4 BW", "Order 2 RL", "Order 4 RL"};

// The larger of the slider's minimum and the value; NaN gives the minimum.
double atLeastMinimum(const juce::Slider& slider, float value) {
  // With the LFE slider's minimum of -10.5, a stored -96 gives -10.5, while -3 stays -3.
  return std::isnan(value) ? slider.getMinimum()
                           : juce::jmax(slider.getMinimum(), static_cast<double>(value));
}

}  // namespace

VOQOutputsComponent::VOQOutputsComponent(VOQDelegate& owner, int width, int height)
    : channelControl(owner), delegate(&owner) {
  for (int which = 0; which < 2; ++which) {
    auto& x = crossovers[which];
    const juce::String number(which + 1);
    x.title.setText("Crossover " + number + " (for Small " + number + ")", juce::dontSendNotification);
    // The item id is the crossover's order code; "off" is never offered.
    for (int order = 1; order <= 5; ++order) x.order.addItem(orderTexts[order - 1], order);
    voq_slider_style::setUp(x.frequency, 20, 300, 1, " Hz");
    voq_slider_style::useVelocityMode(x.frequency);
    x.frequencyLabel.setText("f", juce::dontSendNotification);
  }
  voq_slider_style::setUp(bassGain, -10, 10, 0.1, " dB");
  voq_slider_style::useVelocityMode(bassGain);
  voq_slider_style::setUp(subOverhead, -20, 20, 0.5, " dB");
  voq_slider_style::setUp(lfe, -10.5, 0, 0.5, " dB");
  lfe.setMinValueText("OFF");
  voq_slider_style::setUp(eqGain, -6, 6, 0.1, " dB");
  voq_slider_style::setUp(subsonic, 19, 100, 1, " Hz");
  subsonic.setMinValueText("OFF");
  limiter.addItem("OFF", 1);
  // "ALL" keeps id 3 even where "SUB ONLY" is left out, so the id minus one is the limiter code on
  // every model.
  if (!isVOQ02A()) limiter.addItem("SUB ONLY", 2);
  limiter.addItem("ALL", 3);

  // A non-empty size runs resized() at once, before the controls have a parent. That works because
  // bounds are kept relative to whatever parent is added later.
  setSize(width, height);
  auto add = [this](juce::Component& control) { leftColumn.addAndMakeVisible(control); };
  auto addSlider = [this, add](juce::Slider& slider) {
    add(slider);
    slider.addListener(this);
  };
  add(eqGainGroup);
  addSlider(eqGain);
  add(eqGainLabel);
  add(subOverheadGroup);
  addSlider(subOverhead);
  add(subOverheadLabel);
  add(lfeGroup);
  addSlider(lfe);
  add(lfeLabel);
  add(subsonicGroup);
  addSlider(subsonic);
  add(subsonicLabel);
  add(limiterGroup);
  add(limiter);
  limiter.addListener(this);
  add(bassManagementGroup);
  addSlider(bassGain);
  add(bassGainLabel);
  add(bassGainTitle);
  for (auto& x : crossovers) {
    add(x.order);
    x.order.addListener(this);
    addSlider(x.frequency);
    add(x.frequencyLabel);
    add(x.title);
    for (juce::Button* button : {&x.lpInv, &x.fOverlap, &x.lpOff, &x.hpOff}) {
      add(*button);
      button->addListener(this);
    }
  }
  // False leaves ownership here: the column is a member and the view must not delete it.
  leftView.setViewedComponent(&leftColumn, false);
  leftView.setScrollBarsShown(true, false);
  addAndMakeVisible(leftView);
  addAndMakeVisible(viewport);
}

VOQOutputsComponent::~VOQOutputsComponent() = default;

bool VOQOutputsComponent::isVOQ02A() const { return delegate->records().modelCode() == VOQ_MODEL_VOQ02A; }

int VOQOutputsComponent::bandCount() const {
  // At least one band is laid out even if the record says 0, and a count that is too large is cut
  // to the array limit. The count comes from the delegate's current calibration, not from the view
  // passed to update().
  return juce::jlimit(1, static_cast<int>(VOQ_MAX_EQ_CELLS),
                      static_cast<int>(delegate->records().currentCalibration.num_eq));
}

void VOQOutputsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(voqBackgroundColour)); }

void VOQOutputsComponent::resized() {
  // Positions are in the column's coordinates. The groups are stacked 4 pixels apart: this one
  // ends at 4 + 57 = 61 and the next starts at 65, so changing one height moves everything below
  // it.
  limiterGroup.setBounds(8, 4, 224, 57);
  limiter.setBounds(40, 27, 180, 20);
  eqGainGroup.setBounds(8, 65, 224, 54);
  eqGain.setBounds(40, 85, 180, 24);
  eqGainLabel.setBounds(20, 85, 20, 24);
  subsonicGroup.setBounds(8, 123, 224, 54);
  subsonic.setBounds(40, 143, 180, 24);
  subsonicLabel.setBounds(20, 143, 20, 24);
  lfeGroup.setBounds(8, 181, 224, 54);
  lfe.setBounds(40, 201, 180, 24);
  lfeLabel.setBounds(20, 201, 20, 24);

  // The VOQ02A has no subwoofer and no bass management.
  const bool bassShown = !isVOQ02A();
  std::vector<juce::Component*> bassControls{&subOverheadGroup,    &subOverhead,   &subOverheadLabel,
                                             &bassManagementGroup, &bassGainTitle, &bassGain,
                                             &bassGainLabel};
  for (auto& x : crossovers)
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &x.title, &x.order, &x.frequency, &x.frequencyLabel, &x.lpInv, &x.fOverlap, &x.lpOff, &x.hpOff})
      bassControls.push_back(c);
  // The controls are only hidden, not left out: update() still loads them and sendBassManagement()
  // still reads them on the model without bass management.
  for (auto* c : bassControls) c->setVisible(bassShown);
  if (bassShown) {
    subOverheadGroup.setBounds(8, 239, 224, 54);
    subOverhead.setBounds(40, 259, 180, 24);
    subOverheadLabel.setBounds(20, 259, 20, 24);
    bassManagementGroup.setBounds(8, 297, 224, 290);
    for (int which = 0; which < 2; ++which) {
      auto& x = crossovers[which];
      // The blocks start at 317 and 425. The second one's last row ends at 425 + 84 + 20 = 529,
      // just above the bass gain title at 533.
      const int top = 317 + 108 * which;
      x.title.setBounds(20, top, 200, 24);
      x.order.setBounds(40, top + 24, 180, 20);
      x.frequency.setBounds(40, top + 44, 180, 20);
      x.frequencyLabel.setBounds(20, top + 44, 20, 20);
      x.lpInv.setBounds(40, top + 64, 90, 20);
      x.fOverlap.setBounds(130, top + 64, 90, 20);
      x.lpOff.setBounds(40, top + 84, 90, 20);
      x.hpOff.setBounds(130, top + 84, 90, 20);
    }
    bassGainTitle.setBounds(20, 533, 200, 20);
    bassGain.setBounds(40, 553, 180, 20);
    bassGainLabel.setBounds(20, 553, 20, 20);
  }

  // A scroll bar, when the column needs one, takes width beside it.
  const int columnHeight = bassShown ? leftColumnHeight : leftColumnHeightWithoutBass;
  leftColumn.setSize(leftColumnWidth, columnHeight);
  // A tab 500 pixels high cannot show a column of 591, so the view is widened by the bar's
  // thickness; the column itself keeps its 240 pixels.
  const int leftWidth = leftColumnWidth + (getHeight() < columnHeight ? leftView.getScrollBarThickness() : 0);
  leftView.setBounds(0, 0, leftWidth, getHeight());
  viewport.setBounds(leftWidth, 4, getWidth() - leftWidth - 4, getHeight() - 4);
  // This has to follow the viewport's new bounds, which determine the visible height. The strips
  // fill that height or, if they need more, get one row more than there are bands and scroll.
  channelControl.setSize(channelControl.getWidth(),
                         juce::jmax(viewport.getMaximumVisibleHeight(), (bandCount() + 1) * bandHeight));
}

// ==== Loading ====

void VOQOutputsComponent::update(const juce::StringArray& names, const voq_calibration& view,
                                 const juce::Array<int>& kinds) {
  // Menus and toggles are set without notification. Otherwise the listeners would send a crossover
  // while half of its controls still showed the old values.
  for (int which = 0; which < 2; ++which) {
    auto& x = crossovers[which];
    const voq_xover& record = view.xover[which];
    // Order 0 ("off") is no item: the menu shows no selection.
    x.order.setSelectedId(record.order, juce::dontSendNotification);
    voq_slider_style::load(x.frequency, record.cutoff_Hz);
    x.lpInv.setToggleState(record.lp_inv != 0, juce::dontSendNotification);
    x.fOverlap.setToggleState(record.f_overlap != 0, juce::dontSendNotification);
    x.lpOff.setToggleState(record.lp_off != 0, juce::dontSendNotification);
    x.hpOff.setToggleState(record.hp_off != 0, juce::dontSendNotification);
  }
  voq_slider_style::load(bassGain, view.bass_trim_dB);
  voq_slider_style::load(subOverhead, view.sub_overhead_dB);
  voq_slider_style::load(eqGain, view.eq_on_gain_dB);
  // Off (-96 dB, 0 Hz) shows as the lowest position, "OFF".
  voq_slider_style::load(lfe, atLeastMinimum(lfe, view.lfe_gain_dB));
  voq_slider_style::load(subsonic, atLeastMinimum(subsonic, view.subsonic_freq_Hz));
  // Id 0 means "nothing selected" in a ComboBox, so ids are one above the code: limiter 0 selects
  // "OFF", 2 selects "ALL".
  limiter.setSelectedId(view.limiter + 1, juce::dontSendNotification);

  // The strips are rebuilt before the outputs are loaded, so that the values go into the new
  // strips.
  channelControl.rebuild(names, kinds, bandCount(), delegate->records().modelCode());
  channelControl.loadOutputs(view);
  viewport.setViewedComponent(&channelControl, false);
  // The height first: it decides whether a vertical scroll bar takes width.
  const int height = (bandCount() + 1) * bandHeight;
  channelControl.setSize(channelControl.getWidth(), height);
  // With few outputs the strips' area is still as wide as the view; with many it grows beyond it
  // and scrolls.
  channelControl.setSize(juce::jmax(stripWidth * names.size(), viewport.getMaximumVisibleWidth()), height);
  // setSize() lays out only when the size changes. After a rebuild with the same number of outputs
  // it may not, so the new strips are placed explicitly.
  channelControl.resized();
}

// ==== Sending ====

int VOQOutputsComponent::crossoverOf(const juce::Component* control) const {
  // Controls are recognised by address. A new crossover control has to be added to this test, or
  // its edits will not reach sendCrossover().
  for (int which = 0; which < 2; ++which) {
    const auto& x = crossovers[which];
    if (control == &x.order || control == &x.frequency || control == &x.lpInv || control == &x.fOverlap ||
        control == &x.lpOff || control == &x.hpOff)
      return which;
  }
  return -1;
}

void VOQOutputsComponent::buttonClicked(juce::Button* button) {
  const int which = crossoverOf(button);
  if (which >= 0) sendCrossover(which);
}

void VOQOutputsComponent::comboBoxChanged(juce::ComboBox* box) {
  const int which = crossoverOf(box);
  if (which >= 0)
    sendCrossover(which);
  else if (box == &limiter)
    sendBassManagement();
}

// What remains after the two tests is bass gain, sub overhead, LFE and subsonic. A further slider
// needs its own branch unless it belongs to that group.
void VOQOutputsComponent::sliderValueChanged(juce::Slider* slider) {
  const int which = crossoverOf(slider);
  if (which >= 0)
    sendCrossover(which);
  else if (slider == &eqGain)
    sendEqGain();
  else
    sendBassManagement();
}

void VOQOutputsComponent::sendBassManagement() {
  // All five values go out together, whichever one was edited. A subsonic position of 19 is sent
  // as 0, and 20 as 20.
  const double subsonicFreq = subsonic.getValue();
  // The delegate turns the LFE slider's "OFF" position into the box's off.
  delegate->setBassManagement(limiter.getSelectedId() - 1,
                              subsonicFreq < lowestSubsonicFreq ? 0.0f : static_cast<float>(subsonicFreq),
                              static_cast<float>(subOverhead.getValue()), static_cast<float>(lfe.getValue()),
                              static_cast<float>(bassGain.getValue()));
}

void VOQOutputsComponent::sendEqGain() { delegate->setEqOnGain(static_cast<float>(eqGain.getValue())); }

void VOQOutputsComponent::sendCrossover(int which) {
  const auto& x = crossovers[which];
  // The values are matched to the record by position, so their order must be that of the struct's
  // members. A menu without a selection returns id 0, so a crossover loaded as off keeps order 0
  // here.
  const voq_xover record{x.order.getSelectedId(),          static_cast<float>(x.frequency.getValue()),
                         x.lpInv.getToggleState() ? 1 : 0, x.fOverlap.getToggleState() ? 1 : 0,
                         x.lpOff.getToggleState() ? 1 : 0, x.hpOff.getToggleState() ? 1 : 0};
  delegate->setCrossover(record, which);
}
