/*
 * Builds a page of test-signal controls over the controller's working project state and keeps the
 * two in step. The controls come from one table and are addressed by number. An edit arrives in a
 * listener callback, which copies the affected settings block, changes a field and hands the whole
 * block back to the controller. In the other direction updateGUI refills the controls from the
 * working state and ends by setting what is enabled or visible. Controller notifications and a
 * timer bring in changes that begin elsewhere, such as playback progress.
 */
#include "AudioComponent.h"

#include <algorithm>

#include "CALLogo.h"
#include "DisplayComponentAudio.h"
#include "NoiseComponent.h"
#include "TransportDisplay.h"
#include "ui/text.h"
#include "widgets/label_value.h"

namespace {

using namespace panels;

// A group slot keeps its item id even when the group is switched off, so an id in the loudspeaker
// list maps straight back to its slot.
constexpr int kGroupItems = PROJECT_GROUPS;

// The order matters: the index is the stored noise type, and the combo box id is one more.
// "Bandpass Noise" is type 6 and id 7.
const char* const kSignalTypes[] = {
    "Pink Noise",        "White Noise",    "Dolby Noise",       "THX Noise",
    "Lowpass Noise",     "Highpass Noise", "Bandpass Noise",    "Pulse",
    "Lowpass Pulse",     "Highpass Pulse", "Bandpass Pulse",    "Tone",
    "Tone Burst",        "Wav File",       "Wav File Lowpass",  "Wav File Highpass",
    "Wav File Bandpass", "Soundcard",      "Soundcard Lowpass", "Soundcard Highpass",
    "Soundcard Bandpass"};

// Which of frequency, bandwidth and time a signal type uses.
struct SignalControls {
  bool frequency, bandwidth, time;
};

// The case numbers are indices into kSignalTypes, so the two must change together. Type 6,
// "Bandpass Noise", uses frequency and bandwidth but no time. Types 0 to 3, the plain "Wav File"
// (13) and "Soundcard" (17) reach the default and use none, as does a number outside the list.
SignalControls controlsOfType(int type) {
  switch (type) {
    case 4:
    case 5:
    case 14:
    case 15:
    case 18:
    case 19:
      return {true, false, false};
    case 6:
    case 16:
    case 20:
      return {true, true, false};
    case 7:
      return {false, false, true};
    case 8:
    case 9:
      return {true, false, true};
    case 10:
    case 11:
    case 12:
      return {true, true, true};
    default:
      return {false, false, false};
  }
}

// The bounds stay empty here because resized places these values.
Control leftValue(int number, const char* name, const char* text) {
  Control c = valueLabel(number, text, {}).named(name);
  c.justification = juce::Justification::centredLeft;
  return c;
}

// The program's wordmark on a 512 x 512 transparent image.
juce::Image logoImage() {
  // The image starts out cleared, so if no logo can be created the button still gets a valid,
  // fully transparent picture.
  juce::Image image(juce::Image::ARGB, 512, 512, true);
  if (auto logo = createCALLogo()) {
    juce::Graphics g(image);
    logo->drawWithin(g, {0.0f, 0.0f, 512.0f, 512.0f}, juce::RectanglePlacement::centred, 1.0f);
  }
  return image;
}

const Style kPageStyle{"slider", "label", "toggle button", "combo box", 15.0f, 55};

}  // namespace

AudioComponent::AudioComponent(CALDelegate& controller) : delegate(controller) {
  const auto makeLogo = [this] {
    auto logo = std::make_unique<juce::ImageButton>("quelt image button");
    logo->setButtonText("quelt button");
    const auto image = logoImage();
    logo->setImages(false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 0.986f, {});
    logo->addListener(this);
    return logo;
  };
  const auto makeTabHolder = [this] {
    auto holder = std::make_unique<DisplayComponentAudio>(delegate);
    holder->setName("display component");
    return holder;
  };
  juce::StringArray signalTypes;
  for (const char* type : kSignalTypes) signalTypes.add(type);
  // The order must match the Child enumeration, which counts from 1, because child() finds a
  // control by its place in this table; a new row needs its enumerator at the same spot. Rows with
  // empty bounds get their place in resized. speakerBox and binauralizeToggle share one rectangle,
  // and updateControlStates decides by mode which of them shows.
  std::vector<Control> rows{
      label(loudspeakersLabel, "Loudspeakers", {260, 6, 110, 24}).named("loudspeakers label"),
      custom(displayComponent, makeTabHolder),
      selector(loudspeakerSelector, {373, 6, 300, 24}).named("loudspeaker select combo box"),
      custom(logoButton, makeLogo),
      label(channelLLabel, "Stereo Routing L", {260, 38, 110, 24}).named("channel L label"),
      label(channelRLabel, "Stereo Routing R", {260, 70, 110, 24}).named("channel R label"),
      selector(leftRouting, {374, 38, 300, 24}).named("channel select combo box"),
      selector(rightRouting, {375, 70, 300, 24}).named("channel select combo box"),
      label(signalLabel, "Signal", {}).named("noise type label"),
      comboBox(signalBox, {}, signalTypes).named("noise type combo box"),
      comboBox(modeBox, {52, 6, 200, 24}).named("1 or N combo box"),
      label(modeLabel, "Mode", {0, 6, 50, 24}).named("test mode label"),
      comboBox(speakerDataBox, {756, 6, 364, 24}).named("hrtf combo box"),
      label(speakerDataLabel, "Spk Data", {680, 6, 70, 24}).named("speaker label"),
      label(aziLabel, "azi", {743, 40, 40, 24}).named("HRTF azi label"),
      leftValue(aziValue, "HRTF azi", "0 deg"),
      label(eleLabel, "ele", {743, 60, 40, 24}).named("HRTF ele label"),
      leftValue(eleValue, "HRTF ele", "0 deg"),
      label(gainValueLabel, "gain", {839, 40, 40, 24}).named("HRTF gain label"),
      leftValue(gainValue, "HRTF gain", "0 dB"),
      valueLabel(centerGains, "0 dB", {}).named("center gains"),
      label(centerGainLabel, "gain C", {1003, 60, 52, 24}).named("C gain label"),
      label(kestrovaGainLabel, "Kestrova:      gain", {939, 40, 116, 24}).named("kestrova gain label"),
      valueLabel(kestrovaGain, "0 dB", {}).named("kestrova gain"),
      label(loopEndTime, "0", {}, juce::Justification::centredRight),
      label(loopStartTime, "0", {}, juce::Justification::centredLeft),
      label(elapsedTime, "101 / -120", {}, juce::Justification::centred),
      textButton(startStopButton, "Start/Stop", {}).named("start stop button"),
      slider(transportSlider, {}, 0, 600, 1, " s").named("transport slider"),
      textButton(saveButton, "Save...", {}).named("save button"),
      label(gainLabel, "Gain", {}).named("gain label"),
      slider(gainSlider, {}, -20, 20, 0.1, " dB").named("gain slider"),
      label(wavLabel, "Input Wav File", {}).named("wav label").withTooltip("Input Wav file"),
      textButton(wavButton, "Choose...", {}).named("wav button"),
      toggle(makeMonoToggle, "Make Mono", {}).named("make mono toggle button"),
      sliderWithEndPoints(balanceSlider, {}, -11, 11, 1, " dB", juce::String("L"), juce::String("R"))
          .named("balance slider"),
      label(balanceLabel, "Balance", {}).named("time label"),
      slider(frequencySlider, {}, 20, 16000, 1, " Hz").named("frequency slider"),
      label(frequencyLabel, "Frequency", {}).named("frequency label"),
      slider(timeSlider, {}, 200, 5000, 1, " ms").named("time slider"),
      label(timeLabel, "Time", {}).named("time label"),
      slider(bandwidthSlider, {}, 0, 5, 0.1, " oct").named("bandwidth slider"),
      label(bandwidthLabel, "Bandwidth", {}).named("bandwidth label"),
      comboBox(speakerBox, {92, 38, 160, 24})
          .named("speaker combo box")
          .withTooltip("Play test signal to this loudspeaker"),
      toggle(binauralizeToggle, "Binauralize Playback", {92, 38, 160, 24}).named("toggle button"),
  };
  controls =
      std::make_unique<PanelControls>(*this, std::move(rows), kPageStyle, Listeners{this, this, this, this});

  for (Child value : {aziValue, eleValue})
    child<LabelValue>(value).setRange(-180, 180, 1, 1, 0), child<LabelValue>(value).setSuffix(" deg");
  child<LabelValue>(gainValue).setRange(-20, 6, 0.1, 1, 1);
  child<LabelValue>(gainValue).setSuffix(" dB");
  for (Child box : {loudspeakerSelector, leftRouting, rightRouting})
    child<MultiselectComboBox>(box).addListener(this);
  // The button flips its own state before buttonClicked runs, so the handler reads the wanted
  // state from it.
  child<juce::TextButton>(startStopButton).setClickingTogglesState(true);
  auto& transport = child<juce::Slider>(transportSlider);
  // The three thumbs are the loop start (minimum), the play position (value) and the loop end
  // (maximum). The times appear in separate labels, so the slider's own text box is turned off.
  transport.setSliderStyle(juce::Slider::ThreeValueHorizontal);
  transport.setTextBoxStyle(juce::Slider::NoTextBox, false, 55, 20);
  // Puts 2000 Hz at the middle of the travel, where a linear scale from 20 to 16000 would have
  // 8010 Hz. This gives the low frequencies more room; the time slider below does the same around
  // 300 ms.
  child<juce::Slider>(frequencySlider).setSkewFactorFromMidPoint(2000);
  child<juce::Slider>(timeSlider).setSkewFactorFromMidPoint(300);
  // Dragging stays position-based by default; holding Ctrl, Alt or Command switches to
  // velocity-based dragging with these parameters.
  for (Child skewed : {frequencySlider, timeSlider})
    child<juce::Slider>(skewed).setVelocityModeParameters(0.3, 1, 0.05, true,
                                                          juce::ModifierKeys::ctrlAltCommandModifiers);

  // At least one loudspeaker has to stay selected, while a stereo side may be routed to none.
  child<MultiselectComboBox>(loudspeakerSelector).allowEmptySelection = false;
  for (Child box : {leftRouting, rightRouting}) child<MultiselectComboBox>(box).allowEmptySelection = true;
  // These controls are hidden but still built, since removing one would shift the numbers of those
  // after it. Of them, updateControlStates shows only binauralizeToggle again, for stereo
  // playback.
  for (Child hidden :
       {logoButton, binauralizeToggle, centerGains, centerGainLabel, kestrovaGainLabel, kestrovaGain})
    controls->at<juce::Component>(hidden).setVisible(false);
  // Needs the finished table, as does the layout that setSize triggers. Registering with the
  // controller comes last, so its notifications reach a page that is already filled and laid out.
  updateGUI();
  setSize(1000, 400);
  delegate.registerComponent(this);
  delegate.addListener(this);
}

AudioComponent::~AudioComponent() {
  // Notifications and the timer are stopped before the controls are destroyed, because both paths
  // end in code that looks children up in the table.
  delegate.removeListener(this);
  // Clears the controller's pointer only if it still refers to this page, so a page registered
  // later is not dropped by mistake.
  if (delegate.audioComponent == this) delegate.audioComponent = nullptr;
  stopTimer(transportTimer);
  controls.reset();
}

DisplayComponentAudio& AudioComponent::tabHolder() const {
  return child<DisplayComponentAudio>(displayComponent);
}

void AudioComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }

void AudioComponent::resized() {
  // Covers a resize that arrives while no controls exist.
  if (!controls) return;
  const int w = getWidth(), h = getHeight();
  const auto place = [this](Child number, int x, int y, int width, int height) {
    controls->at<juce::Component>(number).setBounds(x, y, width, height);
  };
  // The tab area takes the height left between the fixed top rows and the bottom rows. At the
  // initial height of 400 it is 135 high and ends at y = 234, just above the signal row at y =
  // 250.
  place(displayComponent, 0, 99, w, h - 265);
  place(logoButton, w - 141, 8, 96, 96);
  place(signalLabel, 8, h - 150, 50, 24);
  place(signalBox, 60, h - 150, 300, 24);
  place(aziValue, 783, 40, 60, 24);
  place(eleValue, 783, 60, 60, 24);
  place(gainValue, 879, 40, 60, 24);
  place(centerGains, 1059, 60, 60, 24);
  place(kestrovaGain, 1059, 40, 60, 24);
  place(loopEndTime, w - 170, h - 30, 52, 20);
  place(loopStartTime, 14, h - 30, 52, 20);
  place(elapsedTime, 364, h - 33, 248, 20);
  place(startStopButton, w - 104, h - 54, 88, 24);
  place(transportSlider, 12, h - 54, w - 124, 24);
  place(saveButton, w - 104, h - 26, 88, 20);
  place(gainLabel, 44, h - 120, 50, 24);
  place(gainSlider, 92, h - 118, 200, 24);
  place(wavLabel, 368, h - 151, 100, 24);
  place(wavButton, 468, h - 151, 92, 24);
  place(makeMonoToggle, 300, h - 118, 96, 24);
  place(balanceSlider, 462, h - 116, 200, 24);
  place(balanceLabel, 403, h - 118, 60, 24);
  place(frequencySlider, 92, h - 92, 200, 24);
  place(frequencyLabel, 8, h - 93, 80, 24);
  place(timeSlider, 632, h - 91, 200, 24);
  place(timeLabel, 584, h - 93, 50, 24);
  place(bandwidthSlider, 380, h - 92, 200, 24);
  place(bandwidthLabel, 296, h - 93, 80, 24);
}

bool AudioComponent::playing() const { return delegate.testSignalPlays(); }

int AudioComponent::wavFrames() const { return delegate.wavLoop().frames; }

// The whole block replaces the working one, so callers must start from a fresh copy of the working
// block. A copy kept from earlier would undo edits made in between; the same holds for the two
// methods below.
void AudioComponent::applyNoise(const NoiseSettings& noise) { delegate.setNoiseSettings(noise); }

void AudioComponent::applyMixer(const DspParams& dsp) { delegate.setMixerSettings(dsp, false); }

void AudioComponent::applyMain(const MainSettings& main) { delegate.setMainSettings(main); }

// ---- Refresh

void AudioComponent::fillLoudspeakerSelector() {
  const ProjectState& s = delegate.working();
  const int n = s.measurement.nchan_spk;
  auto& selector = child<MultiselectComboBox>(loudspeakerSelector);
  // Ids continue after the loudspeakers: with n = 12 the loudspeakers have 1 to 12, group slot 0
  // has 13, and the edit entry follows the last slot. loudspeakerSelectionChanged decodes the same
  // scheme, so both must change together.
  const auto addGroups = [&] {
    for (int g = 0; g < kGroupItems; ++g)
      if (s.main.spk_group_on[g] != 0)
        selector.addItem("-- Select " + ui::textFromField(s.main.spk_group_name[g]) + " --", n + g + 1);
    selector.addItem(TRANS("Edit Loudspeaker Groups..."), n + kGroupItems + 1);
  };
  selector.clear();
  // With 21 or more loudspeakers the groups go on top, where they are reachable without scrolling
  // past the names. With 4 to 20 they follow the names, and with fewer than 4 neither the groups
  // nor the edit entry is offered.
  if (n >= 21) addGroups();
  // A count beyond the record lists the loudspeakers it holds names for.
  for (int i = 0; i < std::min(n, static_cast<int>(PROJECT_MAX_SPEAKERS)); ++i) {
    selector.addItem(ui::textFromField(s.measurement.names_spk[i]), i + 1);
    // Bit i of the mask belongs to the loudspeaker with item id i + 1; a mask of 5 ticks items 1
    // and 3.
    selector.setItemTicked(i + 1, (s.main.spk_include >> i & 1u) != 0);
  }
  if (n >= 4 && n <= 20) addGroups();
}

void AudioComponent::updateGUI() {
  const ProjectState& s = delegate.working();
  const NoiseSettings& noise = s.noise;
  // The lists hold the loudspeakers the record has names and settings for.
  const int n = std::min(s.measurement.nchan_spk, static_cast<int32_t>(PROJECT_MAX_SPEAKERS));
  const int p = noise.auralization_select;
  const int spk = noise.spk_select;
  // Filling the controls must not notify, or the listener callbacks would treat the refresh as
  // edits and apply settings again.
  constexpr auto quiet = juce::dontSendNotification;

  fillLoudspeakerSelector();
  // The Auralization tab is refreshed only while it is the current one.
  if (isFirstTabShown()) tabHolder().auralizationTab().updateGUI();

  auto& mode = child<juce::ComboBox>(modeBox);
  mode.clear(quiet);
  mode.addItem(TRANS("One Loudspeaker"), 1);
  mode.addItem(TRANS("Auralization (Headphones)"), 2);

  auto& speakers = child<juce::ComboBox>(speakerBox);
  speakers.clear(quiet);
  // Only included loudspeakers are listed, but the id remains the loudspeaker's index plus one, so
  // the ids may have gaps and must not be read as list positions.
  for (int i = 0; i < n; ++i)
    if ((s.main.spk_include >> i & 1u) != 0)
      speakers.addItem(ui::textFromField(s.measurement.names_spk[i]), i + 1);
  // If the chosen loudspeaker is not included, no item has this id and the box shows no name.
  speakers.setSelectedId(s.main.spk_select + 1, quiet);

  for (Child box : {leftRouting, rightRouting}) {
    auto& routing = child<MultiselectComboBox>(box);
    // spk_L and spk_R hold one bit per loudspeaker, so a loudspeaker may be ticked for both sides
    // or for neither.
    const uint64_t mask = box == leftRouting ? s.dsp.spk_L : s.dsp.spk_R;
    routing.clear();
    for (int j = 0; j < n; ++j) {
      routing.addItem(ui::textFromField(s.measurement.names_spk[j]), j + 1);
      routing.setItemTicked(j + 1, (mask >> j & 1u) != 0);
    }
  }

  // Both numbers come from the settings and index fixed-size arrays. If either is out of range,
  // the three value labels keep what they showed before.
  const bool validSpeaker = spk >= 0 && spk < PROJECT_MAX_SPEAKERS && p >= 0 && p < PROJECT_PRESETS;
  if (validSpeaker) {
    child<LabelValue>(aziValue).setValue(noise.spk_azi[spk][p]);
    child<LabelValue>(eleValue).setValue(noise.spk_ele[spk][p]);
    child<LabelValue>(gainValue).setValue(s.dsp.spk_gain[spk]);
  }
  // The item texts contain direction and gain, so a change to any of these values needs the list
  // rebuilt, not just reselected.
  auto& data = child<juce::ComboBox>(speakerDataBox);
  data.clear(quiet);
  if (p >= 0 && p < PROJECT_PRESETS)
    for (int j = 0; j < n; ++j)
      data.addItem(ui::textFromField(s.measurement.names_spk[j]) +
                       juce::String::formatted(
                           "   azi %2.0f, ele %2.1f, gain %2.1f", static_cast<double>(noise.spk_azi[j][p]),
                           static_cast<double>(noise.spk_ele[j][p]), static_cast<double>(s.dsp.spk_gain[j])),
                   j + 1);
  data.setSelectedId(spk + 1, quiet);

  // A stored balance of -90 or 90 lies beyond the slider's range of -11 to 11, so the slider stops
  // at the matching end. sliderValueChanged makes the reverse step.
  child<juce::Slider>(balanceSlider).setValue(noise.balance_dB, quiet);
  child<juce::Slider>(gainSlider).setValue(s.dsp.gain_dB, quiet);
  child<juce::Slider>(frequencySlider).setValue(noise.freq_Hz, quiet);
  child<juce::Slider>(timeSlider).setValue(noise.time_ms, quiet);
  child<juce::Slider>(bandwidthSlider).setValue(noise.bandwidth_oct, quiet);
  child<juce::ComboBox>(signalBox).setSelectedId(noise.type + 1, quiet);
  mode.setSelectedId(noise.mode + 1, quiet);

  child<juce::Button>(makeMonoToggle).setToggleState(noise.make_mono != 0, quiet);
  child<juce::Button>(binauralizeToggle).setToggleState(noise.save_binaural != 0, quiet);

  updateTransportDisplay(true);
  // Ends in updateControlStates, so a full refresh also brings enabling and visibility up to date.
  showPlaying();
}

void AudioComponent::showPlaying() {
  // The button follows what the controller really does, not the last click, so a start that did
  // not take effect releases the button again here.
  child<juce::Button>(startStopButton).setToggleState(playing(), juce::dontSendNotification);
  // The running check keeps repeated refreshes from restarting the interval. The timer exists only
  // to move the transport display, so it stops together with playback.
  if (playing() && !isTimerRunning(transportTimer)) startTimer(transportTimer, transportIntervalMs);
  if (!playing() && isTimerRunning(transportTimer)) stopTimer(transportTimer);
  updateControlStates();
}

void AudioComponent::updateControlStates() {
  const NoiseSettings& noise = delegate.working().noise;
  const auto enable = [this](std::initializer_list<Child> children, bool on) {
    for (Child c : children) controls->at<juce::Component>(c).setEnabled(on);
  };

  // Routing, loudspeaker data and loudspeaker selection have no use when a single loudspeaker
  // plays; that loudspeaker is chosen in speakerBox instead.
  const bool notSingle = noise.mode != noiseModeOneLoudspeaker;
  const bool directions = playsBinaurally(noise);
  enable({channelLLabel, channelRLabel, leftRouting, rightRouting}, notSingle);
  enable({speakerDataLabel, speakerDataBox}, notSingle);
  enable({aziLabel, aziValue, eleLabel, eleValue}, directions);
  enable({gainValueLabel, gainValue}, notSingle);
  enable({loudspeakersLabel, loudspeakerSelector}, notSingle);
  controls->at<juce::Component>(speakerBox).setVisible(noise.mode == noiseModeOneLoudspeaker);

  const SignalControls used = controlsOfType(noise.type);
  enable({frequencySlider, frequencyLabel}, used.frequency);
  enable({bandwidthSlider, bandwidthLabel}, used.bandwidth);
  enable({timeSlider, timeLabel}, used.time);

  // No frames means no WAV input is loaded: the transport is disabled and the button offers to
  // choose a file rather than change it.
  const bool loaded = wavFrames() > 0;
  child<juce::Button>(wavButton).setButtonText(loaded ? TRANS("Change...") : TRANS("Choose..."));
  enable({transportSlider, loopEndTime, loopStartTime, elapsedTime}, loaded);

  // The mode and the WAV input cannot be changed while the signal plays; playback has to be
  // stopped first.
  enable({modeLabel, modeBox, wavLabel, wavButton, binauralizeToggle}, !playing());
  enable({saveButton}, delegate.canRenderAuralization());
  controls->at<juce::Component>(binauralizeToggle).setVisible(noise.mode == noiseModeStereoPlayback);

  // Must stay after the rules by mode, because a comparison overrides them and locks the gain,
  // routing and loudspeaker data controls. The other branch re-enables only the gain pair, which
  // no rule above sets; the rest already has its state.
  if (delegate.comparing()) {
    enable({gainLabel, gainSlider, channelLLabel, channelRLabel, leftRouting, rightRouting, gainValueLabel,
            gainValue, centerGainLabel, centerGains, kestrovaGainLabel, kestrovaGain, speakerDataLabel,
            speakerDataBox},
           false);
  } else {
    enable({gainLabel, gainSlider}, true);
  }
}

void AudioComponent::updateTransportDisplay(bool setRange) {
  showTransport(
      delegate, child<juce::Slider>(transportSlider),
      {child<juce::Label>(elapsedTime), child<juce::Label>(loopStartTime), child<juce::Label>(loopEndTime)},
      setRange);
}

void AudioComponent::showFirstTab() {
  if (tabHolder().getNumTabs() >= 1) tabHolder().setCurrentTabIndex(0, true);
}

// Also false when there are no tabs, since the current index is then -1.
bool AudioComponent::isFirstTabShown() const { return tabHolder().getCurrentTabIndex() == 0; }

void AudioComponent::timerCallback(int timerId) {
  // The range is left alone on a tick; only a full refresh sets it.
  if (timerId == transportTimer) updateTransportDisplay(false);
}

void AudioComponent::delegateChanged(int changeType) {
  // The full refresh already includes showPlaying, so playback changes need only the lighter call
  // below.
  if (changeType == CALDelegate::analysisChanged) updateGUI();
  // A start or stop from elsewhere (the start/stop key, Quit, another page).
  if (changeType == CALDelegate::playbackStarted || changeType == CALDelegate::playbackStopped) showPlaying();
}

// ---- Edits

void AudioComponent::loudspeakerSelectionChanged() {
  const MainSettings& shown = delegate.working().main;
  const int n = delegate.working().measurement.nchan_spk;
  auto& selector = child<MultiselectComboBox>(loudspeakerSelector);
  // Rebuilt from the ticks alone: ticking items 1 and 3 gives binary 101, which is 5.
  uint64_t mask = 0;
  for (int i = 1; i <= n; ++i)
    if (selector.isItemTicked(i)) mask |= uint64_t{1} << (i - 1);

  // The link set is counted from 1; a number outside 1 to PROJECT_PRESETS turns linking off.
  const int set = shown.spk_auto_link_on;
  if (set >= 1 && set <= PROJECT_PRESETS && n > 0) {
    const uint64_t old = shown.spk_include;
    // Taken before any link is followed, so only the user's own changes spread and not those made
    // by the loop.
    const uint64_t changed = mask ^ old;
    const uint64_t switchedOn = mask & ~old;
    // Loudspeakers with the same nonzero number are linked, and 0 means unlinked. With links 1, 1,
    // 0, 2 and nothing included before, ticking the first loudspeaker gives mask 1; the second
    // shares its number and follows, so the mask becomes 3. Unticking either one later clears
    // both.
    const int32_t* links = shown.spk_auto_link[set - 1];
    for (int a = 0; a < n; ++a) {
      if (links[a] == 0 || (changed >> a & 1u) == 0) continue;
      for (int b = 0; b < n; ++b) {
        if (b == a || links[b] != links[a]) continue;
        if ((switchedOn >> a & 1u) != 0)
          mask |= uint64_t{1} << b;
        else
          mask &= ~(uint64_t{1} << b);
      }
    }
  }
  // A ticked group replaces the whole mask, including what the links added. If several are ticked,
  // the lowest slot wins.
  for (int g = 0; g < kGroupItems; ++g)
    if (selector.isItemTicked(n + 1 + g)) {
      mask = shown.spk_group[g];
      break;
    }
  if (selector.isItemTicked(n + kGroupItems + 1)) delegate.editLoudspeakerGroups();
  // Copied only now, because a copy taken before the dialog would write the old groups back.
  MainSettings main = delegate.working().main;  // with what the groups dialog changed
  main.spk_include = mask;
  applyMain(main);
  // Rebuilds the list from the stored mask, so linked loudspeakers and a group's members show
  // their ticks.
  updateGUI();
}

void AudioComponent::routingChanged(MultiselectComboBox& box, uint64_t DspParams::*field) {
  // The member pointer selects spk_L or spk_R, so one method serves both boxes. The edit starts
  // from the stored mask, and bits without an item in the box keep their value.
  DspParams dsp = delegate.working().dsp;
  uint64_t& mask = dsp.*field;
  for (int k = 0; k < box.getNumItems(); ++k) {
    const auto& item = box.getItem(k);
    const int bit = item.itemId - 1;
    // An id of 0 or one above 64 has no bit in the mask, and shifting by such an amount would be
    // undefined.
    if (bit < 0 || bit >= 64) continue;
    if (item.isTicked)
      mask |= uint64_t{1} << bit;
    else
      mask &= ~(uint64_t{1} << bit);
  }
  applyMixer(dsp);
  updateGUI();
}

void AudioComponent::selectionChanged(MultiselectComboBox* box) {
  // The boxes are told apart by address, since the two routing boxes have the same component name.
  if (box == &child<MultiselectComboBox>(loudspeakerSelector))
    loudspeakerSelectionChanged();
  else if (box == &child<MultiselectComboBox>(leftRouting))
    routingChanged(*box, &DspParams::spk_L);
  else if (box == &child<MultiselectComboBox>(rightRouting))
    routingChanged(*box, &DspParams::spk_R);
}

void AudioComponent::comboBoxChanged(juce::ComboBox* box) {
  NoiseSettings noise = delegate.working().noise;
  // Ids are one above the stored numbers, as 0 means no selection in a combo box; that case gives
  // -1 below.
  const int id = box->getSelectedId();
  if (box == &child<juce::ComboBox>(signalBox)) {
    noise.type = id - 1;
    applyNoise(noise);
    updateControlStates();
  } else if (box == &child<juce::ComboBox>(modeBox)) {
    noise.mode = id - 1;
    applyMixer(delegate.working().dsp);
    applyNoise(noise);
    updateGUI();
    updateControlStates();
  } else if (box == &child<juce::ComboBox>(speakerDataBox)) {
    noise.spk_select = id - 1;
    const int spk = noise.spk_select, p = noise.auralization_select;
    // Shows the newly chosen loudspeaker's values at once. This branch does not run updateGUI, so
    // nothing else would refresh the labels.
    if (spk >= 0 && spk < PROJECT_MAX_SPEAKERS && p >= 0 && p < PROJECT_PRESETS) {
      child<LabelValue>(aziValue).setValue(noise.spk_azi[spk][p]);
      child<LabelValue>(eleValue).setValue(noise.spk_ele[spk][p]);
      child<LabelValue>(gainValue).setValue(delegate.working().dsp.spk_gain[spk]);
    }
    applyNoise(noise);
    updateControlStates();
  } else if (box == &child<juce::ComboBox>(speakerBox)) {
    // The chosen loudspeaker is part of the main settings, unlike spk_select in the noise
    // settings, which picks the loudspeaker whose data is shown and edited.
    MainSettings main = delegate.working().main;
    main.spk_select = id - 1;
    applyMain(main);
    applyNoise(noise);
    updateControlStates();
  }
}

void AudioComponent::labelTextChanged(juce::Label* label) {
  NoiseSettings noise = delegate.working().noise;
  const int spk = noise.spk_select, p = noise.auralization_select;
  // Directions are stored per loudspeaker and auralization preset, so both indices must be in
  // range before a value is written. Otherwise the block is applied unchanged.
  const bool valid = spk >= 0 && spk < PROJECT_MAX_SPEAKERS && p >= 0 && p < PROJECT_PRESETS;
  const auto value = [label] { return static_cast<float>(static_cast<LabelValue*>(label)->getValue()); };
  if (label == &child<juce::Label>(aziValue)) {
    if (valid) noise.spk_azi[spk][p] = value();
    applyNoise(noise);
  } else if (label == &child<juce::Label>(eleValue)) {
    if (valid) noise.spk_ele[spk][p] = value();
    applyNoise(noise);
  } else if (label == &child<juce::Label>(gainValue)) {
    // The gain trim belongs to the mixer record and is the same for every auralization preset,
    // unlike the directions above.
    DspParams dsp = delegate.working().dsp;
    if (valid) dsp.spk_gain[spk] = value();
    applyMixer(dsp);
  } else if (label == &child<juce::Label>(centerGains) || label == &child<juce::Label>(kestrovaGain)) {
    applyNoise(noise);
  } else {
    // Leaves before the refresh, so other labels do not cause the lists to be rebuilt.
    return;
  }
  // The loudspeaker data list repeats these numbers in its texts and has to be rebuilt.
  updateGUI();
}

void AudioComponent::transportMoved() {
  const auto& transport = child<juce::Slider>(transportSlider);
  // The position goes first, then the loop start and end, all read from the one three-thumb
  // slider.
  delegate.setPlaybackRange(static_cast<float>(transport.getValue()),
                            static_cast<float>(transport.getMinValue()),
                            static_cast<float>(transport.getMaxValue()));
  updateTransportDisplay(false);
  // Reads the noise settings again after the range was set instead of using the caller's earlier
  // copy.
  applyNoise(delegate.working().noise);
}

void AudioComponent::sliderValueChanged(juce::Slider* slider) {
  NoiseSettings noise = delegate.working().noise;
  const auto value = static_cast<float>(slider->getValue());
  if (slider == &child<juce::Slider>(transportSlider)) {
    transportMoved();
  } else if (slider == &child<juce::Slider>(gainSlider)) {
    DspParams dsp = delegate.working().dsp;
    dsp.gain_dB = value;
    applyMixer(dsp);
  } else if (slider == &child<juce::Slider>(balanceSlider)) {
    // The outermost steps stand for one side alone: -11 is stored as -90 dB and 11 as 90 dB, while
    // -10 to 10 are stored as they are.
    noise.balance_dB = value < -10 ? -90.0f : value > 10 ? 90.0f : value;
    applyNoise(noise);
  } else if (slider == &child<juce::Slider>(frequencySlider)) {
    noise.freq_Hz = value;
    applyNoise(noise);
  } else if (slider == &child<juce::Slider>(timeSlider)) {
    noise.time_ms = value;
    applyNoise(noise);
  } else if (slider == &child<juce::Slider>(bandwidthSlider)) {
    noise.bandwidth_oct = value;
    applyNoise(noise);
  }
}

void AudioComponent::buttonClicked(juce::Button* button) {
  NoiseSettings noise = delegate.working().noise;
  if (button == &child<juce::Button>(startStopButton)) {
    // Passes the state the click has just switched to: on asks for a start, off for a stop.
    startOrStop(button->getToggleState());
  } else if (button == &child<juce::Button>(saveButton)) {
    saveAuralization();
    updateControlStates();
  } else if (button == &child<juce::Button>(wavButton)) {
    // The noise copy taken above is deliberately not applied in this branch, as it would overwrite
    // anything that changed while the file was being chosen.
    delegate.chooseAudioFile();
    updateGUI();
    updateControlStates();
  } else if (button == &child<juce::Button>(makeMonoToggle)) {
    noise.make_mono = button->getToggleState() ? 1 : 0;
    applyNoise(noise);
    updateControlStates();
  } else if (button == &child<juce::Button>(binauralizeToggle)) {
    noise.save_binaural = button->getToggleState() ? 1 : 0;
    applyNoise(noise);
    // The full refresh sets the toggle again from the stored setting, so it shows what the
    // controller holds.
    updateGUI();
    updateControlStates();
  } else if (button == &child<juce::Button>(logoButton)) {
    updateControlStates();
  }
}
