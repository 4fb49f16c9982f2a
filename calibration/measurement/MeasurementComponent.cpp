// The Measurement page: its widgets, their places and the page's life cycle.
// The refresh and the step guide are in MeasurementComponentRefresh.cpp, the
// handlers, name editors and level display in MeasurementComponentEvents.cpp.

#include "MeasurementComponent.h"

#include "ProgramCommands.h"
#include "project_fitting.h"

namespace {

// Used both by paint and as the guide text's background, so the guide blends into the page; change
// it here for both.
constexpr juce::uint32 pageColour = 0xff222222;
constexpr int pageWidth = 600, pageHeight = 750;
constexpr float headingHeight = 20.0f, textHeight = 15.0f;
// Names for the anchoredRight argument of the add helpers. With fromRight, a rectangle's x is the
// distance from the page's right edge to the widget's left edge; with fixed, it is an ordinary x
// from the left.
constexpr bool fromRight = true, fixed = false;

// Left- and right-aligned labels are centred vertically.
const juce::Justification left = juce::Justification::centredLeft;
const juce::Justification right = juce::Justification::centredRight;

juce::Rectangle<int> at(int x, int y, int w, int h) { return {x, y, w, h}; }

// The id is what the combo box reports for the entry, independent of its row.
struct Item {
  const char* text;
  int id;
};

// Entries appear in the order given. Their ids must be unique within the box and not 0, which
// stands for no selection.
void addItems(juce::ComboBox& box, std::initializer_list<Item> items) {
  for (const auto& item : items) box.addItem(item.text, item.id);
}

// The framework breaks a text with line breaks at words and never narrows
// it: narrow the font so each given line fits the label's width.
juce::Font fittedFont(const juce::Font& font, const juce::String& text, const juce::Label& label) {
  // A trailing break counts too, so "Loudspeaker\n" is measured although it is one line of text.
  if (!text.containsChar('\n')) return font;
  // The room is the label's current width less its border, so the label needs its final size
  // before this is called.
  const float room =
      static_cast<float>(label.getBorderSize().subtractedFrom(label.getLocalBounds()).getWidth());
  float widest = 0.0f;
  for (const auto& line : juce::StringArray::fromLines(text))
    widest = juce::jmax(widest, font.getStringWidthFloat(line));
  // If the widest line takes 100 pixels and 80 are free, the font is drawn at 0.8 of its width; a
  // text that already fits keeps its font.
  return widest > room ? font.withHorizontalScale(room / widest) : font;
}

}  // namespace

// The groups are built while the page still has no size, so right-anchored widgets get their real
// places only when setSize calls resized. The order of the build calls also sets which widgets lie
// on top where they overlap.
MeasurementComponent::MeasurementComponent(CALDelegate& delegate) : controller(delegate) {
  buildGuideAndPicture();
  buildMicrophonePositions();
  buildAudioDevices();
  buildSettings();
  buildMeasure();
  buildMicCalibration();
  buildHiddenWidgets();

  // A click on a device list rescans the sound devices first.
  for (auto* box : {&inputBox, &outputBox, &headphoneBox}) box->addMouseListener(this, true);

  micNames.addListener(this);
  speakerNames.addListener(this);

  auto* commands = getCommandManager();
  // A click now also invokes the command, besides calling this page as the listener registered by
  // addButton. The last argument makes the button take its tooltip from the command.
  startButton.setCommandToTrigger(commands, CALDelegate::testSweepCommand, true);
  measureButton.setCommandToTrigger(commands, CALDelegate::measureCommand, true);

  updateGUI();
  // Triggers resized, which needs the complete list of right-anchored widgets, so no build call
  // may follow it without another layout.
  setSize(pageWidth, pageHeight);
  // Repeated after updateGUI so that the toggle starts hidden whatever the refresh did to it.
  asioToggle.setVisible(false);
  // Comes last, so the controller is handed a page whose widgets are all built and placed.
  controller.registerComponent(this);
}

// The controller must not reach a page that is gone.
MeasurementComponent::~MeasurementComponent() {
  // The pointer is cleared only if it still means this page; if another page has been registered
  // meanwhile, its entry stays.
  if (controller.measurementComponent == this) controller.measurementComponent = nullptr;
}

bool MeasurementComponent::measurementExists() const { return controller.hasMeasurement(); }

void MeasurementComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(pageColour)); }

void MeasurementComponent::resized() {
  const int width = getWidth();
  // The stored x is subtracted from the width: a list at 223 and 200 wide starts at 377 on a
  // 600-pixel page and ends 23 pixels short of the edge. Widening the page moves these widgets
  // right without stretching them.
  for (const auto& anchored : rightAnchored)
    anchored.widget->setBounds(anchored.place.withX(width - anchored.place.getX()));
  // These two rectangles repeat the ones in buildMicrophonePositions and win at each resize, so
  // both places must be changed together.
  micNames.setBounds(at(16, 160, 392, 24));
  micCount.setBounds(at(416, 160, 50, 24));
}

// ==== Building ====

void MeasurementComponent::place(juce::Component& widget, const juce::String& id,
                                 juce::Rectangle<int> bounds) {
  // Ids are not unique here: both name editors use "labels text editor", and two labels use
  // "output label". A lookup by id cannot tell such widgets apart.
  widget.setComponentID(id);
  widget.setBounds(bounds);
  // Makes the widget visible, so anything meant to stay hidden must be hidden after it has been
  // placed.
  addAndMakeVisible(widget);
}

void MeasurementComponent::placeFromRight(juce::Component& widget, const juce::String& id,
                                          juce::Rectangle<int> bounds) {
  // Remembers the distance from the right edge, not the resulting x, so resized can work the place
  // out anew for any width. The entry holds a plain pointer, so the widget must last as long as
  // the page.
  rightAnchored.push_back({&widget, bounds});
  // During construction the width is 0, so a distance of 223 gives x = -223 until the first
  // resized.
  place(widget, id, bounds.withX(getWidth() - bounds.getX()));
}

void MeasurementComponent::addLabel(juce::Label& label, const juce::String& id, const juce::String& text,
                                    float fontHeight, bool bold, juce::Justification justification,
                                    juce::Rectangle<int> bounds, bool anchoredRight) {
  label.setText(text, juce::dontSendNotification);
  label.setJustificationType(justification);
  label.setEditable(false, false, false);
  // Placing must come before the font line below, because fittedFont measures the label's bounds.
  anchoredRight ? placeFromRight(label, id, bounds) : place(label, id, bounds);
  label.setFont(fittedFont(juce::Font(fontHeight, bold ? juce::Font::bold : juce::Font::plain), text, label));
}

void MeasurementComponent::addSlider(juce::Slider& slider, const juce::String& id, double minimum,
                                     double maximum, double step, const juce::String& suffix,
                                     juce::Rectangle<int> bounds, bool anchoredRight) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  // The value box takes 55 pixels of the slider's width and accepts typing, so a slider 146 wide
  // keeps about 91 for its track.
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 55, 20);
  slider.setRange(minimum, maximum, step);
  slider.setTextValueSuffix(suffix);
  slider.addListener(this);
  anchoredRight ? placeFromRight(slider, id, bounds) : place(slider, id, bounds);
}

// Leaves the box empty; callers add items afterwards. Adding items sends no change message, so the
// listener can already be attached.
void MeasurementComponent::addComboBox(juce::ComboBox& box, const juce::String& id,
                                       juce::Rectangle<int> bounds, bool anchoredRight) {
  box.setEditableText(false);
  box.setJustificationType(left);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable("(no choices)");
  box.addListener(this);
  anchoredRight ? placeFromRight(box, id, bounds) : place(box, id, bounds);
}

// Takes any kind of button, so push buttons, toggles and the positions picture all report to the
// page's one click handler.
void MeasurementComponent::addButton(juce::Button& button, const juce::String& id,
                                     juce::Rectangle<int> bounds, bool anchoredRight) {
  button.addListener(this);
  anchoredRight ? placeFromRight(button, id, bounds) : place(button, id, bounds);
}

void MeasurementComponent::addCountValue(LabelValue& value, const juce::String& id, const juce::String& text,
                                         juce::Rectangle<int> bounds, bool anchoredRight) {
  addLabel(value, id, text, textHeight, false, juce::Justification::centred, bounds, anchoredRight);
  // Must follow addLabel, which switches editing off. A single or double click opens the editor,
  // and leaving the field keeps the typed text instead of discarding it.
  value.setEditable(true, true, false);
  // A positive order puts the count fields ahead of widgets without an explicit order when focus
  // moves by keyboard.
  value.setExplicitFocusOrder(1);
  value.addListener(this);
}

// Called first so that the guide and the picture lie behind everything added later. The picture
// spans y 164 to 614 and reaches under the settings column; if it were added last, it would cover
// those controls and catch their clicks.
void MeasurementComponent::buildGuideAndPicture() {
  // The text is only a start value with the shape of a step: a heading and five lines.
  addLabel(helpText, "help text", "Step 1:\nline 1\nline 2\nline 3\nline 4\nline 5", headingHeight, false,
           juce::Justification::topLeft, at(232, 20, 644, 128), fixed);
  helpText.setColour(juce::Label::backgroundColourId, juce::Colour(pageColour));
  helpButton.setButtonText("Help");
  addButton(helpButton, "help button", at(16, 20, 212, 24), fixed);
  nextButton.setButtonText("Next");
  addButton(nextButton, "next button", at(128, 52, 100, 24), fixed);
  cancelButton.setButtonText("Cancel");
  addButton(cancelButton, "cancel button", at(16, 52, 100, 24), fixed);
  addButton(positionsPicture, "measurement positions image", at(12, 164, 860, 450), fixed);
}

void MeasurementComponent::buildMicrophonePositions() {
  // Ends left of the step guide, whose longer steps reach down past its top.
  addLabel(positionsLabel, "measurement positions label", "Measurement Positions", headingHeight, true, left,
           at(12, 96, 216, 24), fixed);
  addComboBox(positionsBox, "measurement positions combo box", at(16, 128, 200, 24), fixed);
  positionsBox.setTooltip("choose measurement positions");
  // The ids do not follow the rows: "Standard" is the first row but id 2, while "Custom" stands
  // last, after the separator, with id 1. Code that reads the choice must go by id, and a
  // reordering must keep the numbers.
  addItems(positionsBox, {{"Standard", 2},
                          {"Sweet Spot at Wall", 3},
                          {"Standard (left open)", 4},
                          {"Standard (right open)", 5},
                          {"Sweet Spot at Wall (left open)", 6},
                          {"Sweet Spot at Wall (right open)", 7}});
  positionsBox.addSeparator();
  positionsBox.addItem("Custom", 1);
  addCountValue(micCount, "Number of microphone positions", "3", at(416, 160, 50, 24), fixed);
  micNames.setMultiLine(false);
  micNames.setTooltip("Microphone Positions to measure, separated by commas");
  place(micNames, "labels text editor", at(16, 160, 392, 24));
}

// Only places the device lists and sets their tooltips; no device is listed here.
void MeasurementComponent::buildAudioDevices() {
  addLabel(audioDevicesLabel, "audio devices label", "Audio Devices", headingHeight, true, right,
           at(362, 16, 136, 24), fromRight);
  // Right-aligned labels end just before their control: one at 347 and 120 wide ends 227 from the
  // right edge, four pixels left of the list at 223. Keep that gap when moving either of them.
  addLabel(inputLabel, "input label", "Input", textHeight, false, right, at(347, 45, 120, 23), fromRight);
  addComboBox(inputBox, "input combo box", at(223, 45, 200, 23), fromRight);
  inputBox.setTooltip("Input device (from microphone)");
  addLabel(outputLabel, "output label", "Output", textHeight, false, right, at(347, 97, 120, 23), fromRight);
  addComboBox(outputBox, "output combo box", at(223, 97, 200, 23), fromRight);
  outputBox.setTooltip("Output device (to VOQ left input)");
  addLabel(headphoneLabel, "output label", "Headphones", textHeight, false, right, at(347, 124, 120, 23),
           fromRight);
  addComboBox(headphoneBox, "output combo box", at(223, 125, 200, 23), fromRight);
  headphoneBox.setTooltip("Output device (to headphones)");
  addLabel(inputOffsetLabel, "sweep length label", "Input Channel Offset", textHeight, false, right,
           at(219, 73, 140, 20), fromRight);
  addCountValue(inputOffset, "Number of loudspeaker positions", "0", at(75, 73, 50, 20), fromRight);
}

// The column starts with its heading at y 164 and its first visible slider at y 240; the space
// between belongs to the two gain sliders of buildHiddenWidgets.
void MeasurementComponent::buildSettings() {
  addLabel(settingsLabel, "settings label", "Settings", headingHeight, true, left, at(355, 164, 100, 24),
           fromRight);
  addLabel(sweepLengthLabel, "sweep length label", "Sweep Length", textHeight, false, right,
           at(347, 240, 120, 24), fromRight);
  addSlider(sweepLength, "sweep length slider", kSweepLengthMinS, kSweepLengthMaxS, 0.5, " s",
            at(223, 240, 204, 24), fromRight);
  addLabel(sweepPadLabel, "sweep pad label", "Sweep Pad", textHeight, false, right, at(347, 264, 120, 24),
           fromRight);
  addSlider(sweepPad, "sweep pad slider", kSweepPadMinS, kSweepPadMaxS, 0.5, " s", at(223, 264, 204, 24),
            fromRight);
  // The break splits the caption over two lines in a label 32 high, and the font is narrowed if
  // either line is too wide for the 84 pixels less the border.
  addLabel(waitTestSweepLabel, "wait test sweep label", "Wait before\ntest sweep", textHeight, false, right,
           at(311, 284, 84, 32), fromRight);
  addSlider(waitTestSweep, "wait test sweep slider", 0, 10, 1, " s", at(223, 288, 204, 24), fromRight);
  addLabel(subOverheadLabel, "sub overhead label", "Sub Overhead", textHeight, false, right,
           at(347, 313, 120, 24), fromRight);
  addSlider(subOverhead, "sub overhead slider", -20, 20, 0.5, " dB", at(223, 313, 204, 24), fromRight);
  addLabel(speakerLabel, "spk label", "Loudspeaker\n", textHeight, false, right, at(319, 341, 92, 24),
           fromRight);
  addComboBox(speakerBox, "speaker combo box", at(223, 341, 204, 24), fromRight);
  // Low cut and gain use narrower sliders, starting at 167 instead of 223, which sets them in
  // beneath the loudspeaker list.
  addLabel(lowCutLabel, "low cut label", "Low Cut", textHeight, false, right, at(233, 369, 62, 24),
           fromRight);
  addSlider(lowCut, "low cut slider", 0, 4000, 10, " Hz", at(167, 369, 146, 24), fromRight);
  addLabel(speakerGainLabel, "spk gain label", "Gain", textHeight, false, right, at(233, 397, 62, 24),
           fromRight);
  addSlider(speakerGain, "spk gain slider", -30, 10, 1, " dB", at(167, 397, 146, 24), fromRight);
  addLabel(testSweepLabel, "test sweep label", "Test Sweep", textHeight, true, left, at(217, 429, 84, 24),
           fromRight);
  // Just the caption and place are set here; the constructor attaches the sweep command once all
  // groups exist.
  startButton.setButtonText("Start");
  addButton(startButton, "test sweep", at(125, 429, 104, 24), fromRight);
  addLabel(testSweepPeak, "peak label", "Peak: - dBfs", textHeight, false, right, at(235, 457, 212, 24),
           fromRight);
}

void MeasurementComponent::buildMeasure() {
  addLabel(measureLabel, "measure label", "Measure", headingHeight, true, left, at(355, 468, 170, 24),
           fromRight);
  addLabel(roomLabel, "room label", "Select room", textHeight, false, right, at(311, 504, 84, 24), fromRight);
  addComboBox(roomBox, "room combo box", at(223, 504, 204, 24), fromRight);
  addLabel(waitLabel, "wait label", "Wait before\nmeasuring", textHeight, false, right, at(311, 536, 84, 32),
           fromRight);
  addSlider(wait, "wait slider", 0, 10, 1, " s", at(223, 540, 204, 24), fromRight);
  measureButton.setButtonText("Measure");
  addButton(measureButton, "new measurement button", at(223, 576, 204, 24), fromRight);
  addLabel(measurePeak, "peak label", "Peak: - dBfs", textHeight, false, right, at(235, 604, 212, 24),
           fromRight);
  // For this software type the room choice is hidden but still built and anchored, so other code
  // can use the box and the row stays blank rather than closing up. The value is read here once,
  // while the page is being built.
  if (controller.working().format.software_type == 2000) {
    roomLabel.setVisible(false);
    roomBox.setVisible(false);
  }
}

// The row at y 630 clears the positions picture, which ends at 164 + 450 = 614.
void MeasurementComponent::buildMicCalibration() {
  loadMicCalButton.setButtonText("Load mic cal data");
  addButton(loadMicCalButton, "load mic params", at(28, 630, 160, 24), fixed);
  useMicCal.setButtonText("Use mic cal data");
  addButton(useMicCal, "toggle button", at(196, 630, 160, 24), fixed);
}

// Builds these widgets like the others, with ranges, items and listeners, and then hides them.
// They keep their values and can be read or set as usual. Some share space with visible widgets:
// the microphone arrangement box lies over the microphone name editor at y 160, so showing one
// also means finding it a new place.
void MeasurementComponent::buildHiddenWidgets() {
  addLabel(outGainLabel, "out gain label", "Out Gain", textHeight, false, right, at(329, 192, 100, 24),
           fromRight);
  addSlider(outGain, "out gain slider", -60, 0, 1, " dB", at(223, 192, 204, 24), fromRight);
  addLabel(sweepGainLabel, "sweep gain label", "Sweep Gain", textHeight, false, right, at(329, 216, 100, 24),
           fromRight);
  addSlider(sweepGain, "sweep gain slider", -40, 6, 1, " dB", at(223, 216, 204, 24), fromRight);
  addLabel(speakerPositionsLabel, "loudspeaker positions label", "Loudspeaker Positions", headingHeight, true,
           left, at(12, 256, 216, 24), fixed);
  speakerNames.setMultiLine(false);
  place(speakerNames, "labels text editor", at(16, 288, 392, 24));
  addCountValue(speakerCount, "Number of loudspeaker positions", "2", at(416, 288, 50, 24), fixed);
  addComboBox(micArrangementBox, "ninput combo box", at(172, 160, 236, 24), fixed);
  // From two microphones on, the id is the number plus one, so four microphones are id 5. Id 1 is
  // the single microphone and id 2 stands for one at each position.
  addItems(micArrangementBox, {{"1 Measurement Microphone", 1},
                               {"Microphone at each position", 2},
                               {"2 Measurement Microphones", 3},
                               {"4 Measurement Microphones", 5},
                               {"6 Measurement Microphones", 7},
                               {"8 Measurement Microphones", 9}});
  addComboBox(speakerArrangementBox, "noutput combo box", at(172, 316, 236, 24), fixed);
  addItems(
      speakerArrangementBox,
      {{"1 Reference Spk", 1}, {"Spk at each position", 2}, {"Spk at each position, measure separately", 3}});
  addLabel(speakerSetupLabel, "spk setup positions label", "Loudspeaker Setup", headingHeight, true, left,
           at(260, 96, 240, 24), fixed);
  addComboBox(speakerSetupBox, "spk setup combo box", at(264, 128, 200, 24), fixed);
  speakerSetupBox.setTooltip("choose loudspeaker setup");
  addItems(speakerSetupBox,
           {{"Stereo", 1}, {"Stereo + 1 Sub", 2}, {"Stereo + 2 Subs", 3}, {"Stereo with Active XO", 4}});
  asioToggle.setButtonText("ASIO devices");
  addButton(asioToggle, "asio toggle button", at(225, 18, 150, 20), fromRight);
  addLabel(micCalibrationLabel, "microphone calibration label", "Microphone Calibration", headingHeight, true,
           left, at(12, 388, 240, 24), fixed);
  addLabel(micLabel, "mic label", "Microphone\n", textHeight, false, right, at(18, 421, 92, 24), fixed);
  addComboBox(microphoneBox, "microphone combo box", at(120, 421, 288, 24), fixed);
  addLabel(micGainLabel, "mic gain label", "Gain", textHeight, false, right, at(92, 449, 62, 24), fixed);
  addSlider(micGain, "mic gain slider", -6, 6, 0.1, " dB", at(158, 449, 250, 24), fixed);
  calculateMicGains.setButtonText("Calculate Correction Gains");
  addButton(calculateMicGains, "calculate mic gains", at(164, 480, 184, 20), fixed);
  addLabel(calibratorLabel, "spl calibrator label", "Microphone Calibrator", textHeight, true, left,
           at(28, 512, 148, 24), fixed);
  addLabel(referenceSplLabel, "spl calibrator label", "Reference SPL", textHeight, false, right,
           at(56, 541, 102, 24), fixed);
  addSlider(referenceSpl, "spl calibrator slider", 90, 110, 1, " dB", at(162, 541, 250, 24), fixed);
  splCalibrateButton.setButtonText("SPL Calibrate");
  addButton(splCalibrateButton, "test sweep", at(116, 577, 104, 24), fixed);
  addLabel(splOffsetLabel, "spl offset label", "- dB", textHeight, false, right, at(228, 577, 60, 24), fixed);

  // The element type is spelled out because the addresses have different widget types, from which
  // the compiler could not deduce a common list type. Each widget added above must also be listed
  // here, since placing it made it visible.
  for (juce::Component* hidden : std::initializer_list<juce::Component*>{&outGainLabel,
                                                                         &outGain,
                                                                         &sweepGainLabel,
                                                                         &sweepGain,
                                                                         &speakerPositionsLabel,
                                                                         &speakerNames,
                                                                         &speakerCount,
                                                                         &micArrangementBox,
                                                                         &speakerArrangementBox,
                                                                         &speakerSetupLabel,
                                                                         &speakerSetupBox,
                                                                         &asioToggle,
                                                                         &micCalibrationLabel,
                                                                         &micLabel,
                                                                         &microphoneBox,
                                                                         &micGainLabel,
                                                                         &micGain,
                                                                         &calculateMicGains,
                                                                         &calibratorLabel,
                                                                         &referenceSplLabel,
                                                                         &referenceSpl,
                                                                         &splCalibrateButton,
                                                                         &splOffsetLabel})
    hidden->setVisible(false);
}
