/*
 * Edits the clarity part of the setup record: one switch and three sliders for each band. update
 * loads a record into the controls. An edit takes a copy of the delegate's current setup, changes
 * one value in it and hands the copy back, so the controls are not the source for the rest of the
 * record.
 */
#include "VOQClarityGroup.h"

#include "VOQDelegate.h"
#include "VOQSliderStyle.h"

using namespace voq_misc;

namespace {
// Band b's heading stands at firstBandY + bandStep * b, its three rows
// below it one rowHeight apart (group coordinates).
constexpr int firstBandY = 45, bandStep = 88;
}  // namespace

VOQClarityGroup::VOQClarityGroup(VOQDelegate& owner) : delegate(owner) {
  setText(TRANS("Clarity"));
  setUpToggle(tuning, TRANS("Clarity Tuning"), this);
  addAndMakeVisible(tuning);
  tuning.setBounds(20, 23, 176, rowHeight);
  static const char* const bandNames[VOQ_CLARITY_BANDS] = {"Bass", "Low", "Mid", "High"};
  // Builds the bands one after another from the same pattern; the index b also selects the band's
  // entry in the setup arrays, so the order of the names must match theirs.
  for (int b = 0; b < VOQ_CLARITY_BANDS; ++b) {
    auto& band = bands[static_cast<size_t>(b)];
    setUpLabel(band.heading, TRANS(bandNames[b]), false, true);
    setUpLabel(band.erCaption, TRANS("Early Reflections"), true);
    setUpLabel(band.reverbGainCaption, TRANS("Reverb Gain"), true);
    setUpLabel(band.reverbTimeCaption, TRANS("RT60\n"), true);
    setUpSlider(band.er, 10.0, 100.0, 5.0, " ms", this);
    setUpSlider(band.reverbGain, -20.0, 0.0, 0.1, " dB", this);
    setUpSlider(band.reverbTime, 100.0, 2000.0, 50.0, " ms", this);
    addAll(*this, {&band.erCaption, &band.reverbGainCaption, &band.reverbTimeCaption, &band.er,
                   &band.reverbGain, &band.reverbTime, &band.heading});

    // Band 2, for example, has its heading at 45 + 176 = 221 and its first row at 241.
    const int top = firstBandY + bandStep * b;
    band.heading.setBounds(20, top, 120, rowHeight);
    // Pairing each caption with its slider gives both the same height in the loop below.
    const std::pair<juce::Label*, juce::Slider*> rows[] = {{&band.erCaption, &band.er},
                                                           {&band.reverbGainCaption, &band.reverbGain},
                                                           {&band.reverbTimeCaption, &band.reverbTime}};
    for (int r = 0; r < 3; ++r) {
      rows[r].first->setBounds(12, top + 20 + rowHeight * r, 120, rowHeight);
      rows[r].second->setBounds(140, top + 20 + rowHeight * r, 212, rowHeight);
    }
  }
}

VOQClarityGroup::~VOQClarityGroup() = default;

void VOQClarityGroup::update(const voq_setup& setup) {
  // Loading must not count as a click, or showing a record would send it straight back.
  tuning.setToggleState(setup.clarity_tuning != 0, juce::dontSendNotification);
  for (size_t b = 0; b < bands.size(); ++b) {
    voq_slider_style::load(bands[b].er, setup.clarity_er_ms[b]);
    voq_slider_style::load(bands[b].reverbGain, setup.clarity_r_gain_dB[b]);
    voq_slider_style::load(bands[b].reverbTime, setup.clarity_rt60_ms[b]);
  }
}

// The sliders send when a drag ends or a value was typed.
void VOQClarityGroup::sliderDragEnded(juce::Slider* slider) {
  // The copy keeps the fields this group does not show, and the values of the sliders that were
  // not moved.
  voq_setup setup = delegate.records().currentSetup;
  for (size_t b = 0; b < bands.size(); ++b) {
    // The slider's address tells both the band and the field, so at most one of these assignments
    // runs in the whole loop.
    if (slider == &bands[b].er) setup.clarity_er_ms[b] = static_cast<float>(slider->getValue());
    if (slider == &bands[b].reverbGain) setup.clarity_r_gain_dB[b] = static_cast<float>(slider->getValue());
    if (slider == &bands[b].reverbTime) setup.clarity_rt60_ms[b] = static_cast<float>(slider->getValue());
  }
  delegate.setSetupNoSpkFmt(setup);
}

void VOQClarityGroup::buttonClicked(juce::Button*) {
  voq_setup setup = delegate.records().currentSetup;
  // The button has already changed its state when the click arrives, so this reads the new
  // setting.
  setup.clarity_tuning = switchValue(tuning);
  delegate.setSetupNoSpkFmt(setup);
}
