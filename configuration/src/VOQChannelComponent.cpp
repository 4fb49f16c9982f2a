/*
 * Lays out one output's controls and turns what happens to them into listener calls that carry
 * indices but no values. Values enter through loadOutput, and the listener reads them back from
 * the controls. Band editors report with their own channel and band, which are passed on as they
 * come; the other controls share a single callback.
 */
#include "VOQChannelComponent.h"

#include "VOQColours.h"
#include "VOQDelegate.h"
#include "VOQSliderStyle.h"

// The array holds an editor for every possible band, but only the first bandCount of them are
// shown, placed and loaded. The count is clamped to the array: a negative one gives no bands, one
// that is too large gives all of them.
VOQChannelComponent::VOQChannelComponent(const juce::String& channelName, int index, int bands_, int kind,
                                         int model)
    : modelCode(model),
      channelIndex(index),
      bandCount(juce::jlimit(0, static_cast<int>(VOQ_MAX_EQ_CELLS), bands_)),
      outputKind(kind) {
  name.setText(channelName, juce::dontSendNotification);
  name.setJustificationType(juce::Justification::centred);
  // The name is drawn as a bar: the usual label text colour becomes its background and the text
  // turns black. paint uses the same bar colour for the separator.
  name.setColour(juce::Label::backgroundColourId, findColour(juce::Label::textColourId));
  name.setColour(juce::Label::textColourId, juce::Colour(0xff000000));
  addAndMakeVisible(name);
  addAndMakeVisible(gainDelayTitle);

  polarity.setTooltip("Invert the Polarity");
  polarity.setButtonText(TRANS("INVERT"));
  polarity.setClickingTogglesState(true);
  polarity.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff5d5d5d));
  polarity.setColour(juce::TextButton::textColourOnId, juce::Colour(0xffff0000));
  polarity.addListener(this);
  addAndMakeVisible(polarity);

  // Item ids are spk_size plus 1, because a combo box uses id 0 for "nothing selected".
  speakerSize.addItem("Large Loudspeaker", 1);
  speakerSize.addItem("Small 1 Loudspeaker", 2);
  speakerSize.addItem("Small 2 Loudspeaker", 3);
  if (outputKind == VOQDelegate::channelOutput) {
    addAndMakeVisible(speakerSize);
    speakerSize.addListener(this);
  }

  // The range starts one 0.1 step below -20 dB to make room for "Mute" as the lowest position.
  voq_slider_style::setUp(gain, -20.1, 20, 0.1, " dB");
  gain.setMinValueText("Mute");
  voq_slider_style::setUp(delay, -50, 50, 0.01, " ms");
  for (juce::Slider* slider : {static_cast<juce::Slider*>(&gain), &delay})
    voq_slider_style::useVelocityMode(*slider);
  addAndMakeVisible(gain);
  addAndMakeVisible(gainLabel);
  gain.addListener(this);
  addAndMakeVisible(delay);
  addAndMakeVisible(delayLabel);
  delay.addListener(this);

  for (int j = 0; j < bandCount; ++j) {
    auto& editor = bands[static_cast<size_t>(j)];
    addAndMakeVisible(editor);
    // The indices let whoever hears from an editor tell which band of which strip changed.
    editor.setIndices(channelIndex, j);
    editor.addListener(this);
  }
}

VOQChannelComponent::~VOQChannelComponent() = default;

bool VOQChannelComponent::isVOQ02A() const { return modelCode == VOQ_MODEL_VOQ02A; }

void VOQChannelComponent::loadOutput(const voq_output& output) {
  speakerSize.setSelectedId(output.spk_size + 1, juce::dontSendNotification);
  voq_slider_style::load(gain, output.gain_dB);
  voq_slider_style::load(delay, output.delay_ms);
  polarity.setToggleState(output.polarity != 0, juce::dontSendNotification);
  for (int j = 0; j < bandCount; ++j) bands[static_cast<size_t>(j)].loadCell(output.eq[j]);
}

void VOQChannelComponent::eqBandChanged(int channel, int bandIndex) {
  // A listener may cause this strip to be deleted, for example by rebuilding the strips; the
  // checker then ends the loop before it touches the deleted object.
  juce::Component::BailOutChecker checker(this);
  listeners.callChecked(checker, [&](Listener& l) { l.eqBandChanged(channel, bandIndex); });
}

void VOQChannelComponent::channelLinkChanged(int channel, int bandIndex) {
  juce::Component::BailOutChecker checker(this);
  listeners.callChecked(checker, [&](Listener& l) { l.channelLinkChanged(channel, bandIndex); });
}

void VOQChannelComponent::tellChannelChanged() {
  juce::Component::BailOutChecker checker(this);
  listeners.callChecked(checker, [this](Listener& l) { l.channelChanged(channelIndex); });
}

void VOQChannelComponent::paint(juce::Graphics& g) {
  g.fillAll(juce::Colour(voqBackgroundColour));
  if (!separator) return;
  g.setColour(name.findColour(juce::Label::backgroundColourId));
  // Half a pixel in from the edge centres the line on the last pixel column, which the name bar
  // leaves free.
  const float x = static_cast<float>(getWidth()) - 0.5f;
  g.drawLine(x, 20.0f, x, static_cast<float>(getHeight()));
}

void VOQChannelComponent::resized() {
  // Without the speaker-size row everything below moves up by 24 pixels.
  const int top = isVOQ02A() ? 24 : 48;
  name.setBounds(0, 0, stripWidth - 1, 20);
  if (isVOQ02A())
    speakerSize.setBounds({});
  else
    speakerSize.setBounds(10, 24, 140, 20);
  // Beside the speaker-size menu; on the VOQ02A on the "Gain/Delay" row.
  polarity.setBounds(158, 24, 52, 20);
  gainDelayTitle.setBounds(10, top, 200, 24);
  gainLabel.setBounds(10, top + 24, 20, 24);
  gain.setBounds(30, top + 24, 180, 24);
  delayLabel.setBounds(10, top + 48, 20, 24);
  delay.setBounds(30, top + 48, 180, 24);
  // With top at 48, band 0 starts at 144 and band 1 at 264; each editor is 96 high, which leaves a
  // gap of 24.
  for (int j = 0; j < bandCount; ++j)
    bands[static_cast<size_t>(j)].setBounds(10, top + 96 + bandHeight * j, 200, 96);
  speakerSize.setVisible(outputKind == VOQDelegate::channelOutput && !isVOQ02A());
}
