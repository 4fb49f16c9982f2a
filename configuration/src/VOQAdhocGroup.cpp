/*
 * Shows the two ad-hoc values as sliders and sends edits back. Values come in through update; a
 * finished drag changes one field in a copy of the delegate's current record and hands the whole
 * record to the delegate.
 */
#include "VOQAdhocGroup.h"

#include "VOQDelegate.h"
#include "VOQSliderStyle.h"

using namespace voq_misc;

VOQAdhocGroup::VOQAdhocGroup(VOQDelegate& owner, const Form& form) : delegate(owner) {
  setText(TRANS("Adhoc Settings"));
  setUpLabel(subGainLabel, TRANS("Sub Gain\n"), true);
  setUpSlider(subGain, -10.0, 10.0, 0.1, " dB", this);
  setUpLabel(balanceLabel, TRANS("L-R Balance"), true);
  setUpSlider(balance, -10.0, 10.0, 1.0, " deg", this);
  addAll(*this, {&subGainLabel, &subGain, &balanceLabel, &balance});
  // The sub gain is hidden, not left out, so update can load it in either form.
  subGainLabel.setVisible(form.subGain);
  subGain.setVisible(form.subGain);

  // The compact form puts the sub gain two pixels higher.
  const int subGainY = form.compact ? 70 : 72;
  balanceLabel.setBounds(16, 35, 120, rowHeight);
  balance.setBounds(140, 35, 212, rowHeight);
  subGainLabel.setBounds(16, subGainY, 120, rowHeight);
  subGain.setBounds(140, subGainY, 212, rowHeight);
}

VOQAdhocGroup::~VOQAdhocGroup() = default;

void VOQAdhocGroup::update(const voq_adhoc& adhoc) {
  voq_slider_style::load(balance, adhoc.balance);
  voq_slider_style::load(subGain, adhoc.sub_gain_dB);
}

void VOQAdhocGroup::setSubGainEnabled(bool enabled) {
  subGainLabel.setEnabled(enabled);
  subGain.setEnabled(enabled);
}

// The sliders send when a drag ends or a value was typed.
void VOQAdhocGroup::sliderDragEnded(juce::Slider* slider) {
  // Starting from the current record keeps the field that was not dragged as the record has it,
  // whatever its slider shows.
  voq_adhoc adhoc = delegate.records().currentAdhoc;
  (slider == &balance ? adhoc.balance : adhoc.sub_gain_dB) = static_cast<float>(slider->getValue());
  delegate.setAdhoc(adhoc);
}
