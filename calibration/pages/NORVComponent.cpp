/*
 * Builds the page by hand at fixed coordinates and connects it to two OSC peers. The constructor
 * creates the controls, fills in the connection settings and installs their change actions, binds
 * the receivers and registers the page with the controller last. An edited address or port goes to
 * the controller and the preferences, not to the bound receivers, which is why the user is asked
 * to restart. Each sender is connected separately, on the first request for it. The destructor
 * stops timers, file and sockets before it clears the pointers to the page.
 */
#include "NORVComponent.h"

#include <cmath>
#include <cstdio>

#include "CALPreferences.h"
#include "ui/text.h"

// Points to the page built last and owns nothing; the destructor resets it only if it still points
// to the page being destroyed.
NORVComponent* currentNORVComponent = nullptr;

// Accepts whole numbers only and moves them into the port range: 8000.5 gives no port, 70000 gives
// 65535 and 0 gives 1. NaN is refused too, as it is unequal to its own floor. Limiting comes
// before the cast because converting a double too large for an int is undefined.
std::optional<int> PortLabel::portOf(const juce::String& text) {
  const std::optional<double> number = readTypedNumber(text, {});
  if (!number || *number != std::floor(*number)) return std::nullopt;
  return static_cast<int>(juce::jlimit(1.0, 65535.0, *number));
}

namespace {

// The top byte is the alpha, ff, so paint() covers whatever lies behind the page.
constexpr juce::uint32 norvPageBackground = 0xff222222;

juce::Font regularFont(float height) {
  return juce::Font(height, juce::Font::plain).withTypefaceStyle("Regular");
}

// Leaves the label read-only; value fields are made editable afterwards by the value helper in
// buildControls().
void setUpLabel(juce::Label& label, const juce::String& text, float fontHeight,
                juce::Justification justification) {
  label.setText(TRANS(text), juce::dontSendNotification);
  label.setFont(regularFont(fontHeight));
  label.setJustificationType(justification);
  label.setEditable(false, false, false);
  label.setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
  label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}

void setUpSlider(juce::Slider& slider, double minimum, double maximum, double step,
                 juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal, int textBoxWidth = 55) {
  slider.setRange(minimum, maximum, step);
  slider.setSliderStyle(style);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, textBoxWidth, 20);
}

void setUpComboBox(juce::ComboBox& box, const juce::String& tooltip) {
  box.setTooltip(TRANS(tooltip));
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
}

// Without a preferences object the value is simply not stored; the change still holds in the
// controller for this run.
void storePreference(const char* key, const juce::String& value) {
  if (CALPreferences* preferences = getPreferences()) preferences->setValue(key, value);
}

}  // namespace

NORVComponent::NORVComponent(CALDelegate& controller) : delegate(controller) {
  buildControls();
  showConnectionSettings();
  delegate.setRoadNoiseChannel(speedIndex, roadTrimDb);
  // The change of size triggers resized(), which is where the output combo box gets its bounds, so
  // the controls must exist by now.
  setSize(1400, 750);
  bindReceivers();
  // Comes last so that the controller receives a page whose controls are complete and whose
  // receivers have been bound.
  delegate.registerComponent(this);
}

NORVComponent::~NORVComponent() {
  // Timers stop first, so that none fires while the file and the connections are being closed.
  stopTimer(0);
  stopTimer(1);
  closeReceiveFile();
  receiver2.disconnect();
  sender2.disconnect();
  receiver1.disconnect();
  sender1.disconnect();
  // Another page may have registered since; its pointer must survive the end of this one.
  if (delegate.norvComponent == this) delegate.norvComponent = nullptr;
  if (currentNORVComponent == this) currentNORVComponent = nullptr;
}

// The local helpers set up, listen to and place one kind of control each. Controls added later lie
// in front of earlier ones where they overlap, so the order of the calls matters.
void NORVComponent::buildControls() {
  using J = juce::Justification;
  // Also makes the control visible, so anything meant to be hidden must be hidden after its call.
  auto place = [this](juce::Component& control, int x, int y, int w, int h) {
    addAndMakeVisible(control);
    control.setBounds(x, y, w, h);
  };
  auto button = [&](juce::Button& b, const juce::String& text, int x, int y, int w, int h) {
    b.setButtonText(TRANS(text));
    b.addListener(this);
    place(b, x, y, w, h);
  };
  auto label = [&](juce::Label& l, const juce::String& text, float font, J j, int x, int y, int w, int h) {
    setUpLabel(l, text, font, j);
    place(l, x, y, w, h);
  };
  auto slider = [&](juce::Slider& s, int x, int y, int w, int h) {
    s.addListener(this);
    place(s, x, y, w, h);
  };
  auto combo = [&](juce::ComboBox& c, const juce::String& tooltip, int x, int y, int w, int h) {
    setUpComboBox(c, tooltip);
    c.addListener(this);
    place(c, x, y, w, h);
  };
  auto value = [&](juce::Label& l, const juce::String& text, int x, int y, int w, int h) {
    setUpLabel(l, text, 14.0f, J::centredLeft);
    l.setExplicitFocusOrder(1);
    // Must follow setUpLabel(), which switches editing off. A single or double click starts
    // editing, and the last argument keeps the typed text when the field loses focus.
    l.setEditable(true, true, false);
    l.addListener(this);
    place(l, x, y, w, h);
  };

  button(startStopButton, "Start/Stop", 100, 416, 185, 48);
  setUpSlider(transportSlider, 0.0, 600.0, 1.0, juce::Slider::ThreeValueHorizontal);
  // Takes away the text box that setUpSlider() has just added, so the order of these two calls
  // matters.
  transportSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 55, 20);
  slider(transportSlider, 92, 476, 488, 24);
  setUpSlider(volumeSlider, 0.0, 100.0, 1.0, juce::Slider::LinearVertical);
  // These bounds, x 556 to 644 and y 76 to 448, take in the + and - buttons at x 592. The buttons
  // are added later and therefore lie in front and get the clicks.
  slider(volumeSlider, 556, 76, 88, 372);
  label(songLabel, "Song", 20.0f, J::centred, 312, 40, 200, 25);
  label(presetLabel, "Preset", 20.0f, J::centred, 44, 200, 200, 25);
  label(volumeLabel, "Volume", 20.0f, J::centred, 528, 40, 120, 25);
  label(outputLabel, "Audio Output", 15.0f, J::centredLeft, 791, 463, 130, 24);
  // Set up without the combo helper because its bounds come from resized().
  setUpComboBox(outputComboBox, "Output device (to loudspeakers)");
  outputComboBox.addListener(this);
  addAndMakeVisible(outputComboBox);
  button(openWavButton, "File ...", 684, 432, 68, 24);
  button(volumeUpButton, "+", 592, 84, 48, 48);
  button(volumeDownButton, "-", 592, 396, 48, 48);
  button(skipForwardButton, ">>", 592, 464, 48, 48);
  button(skipBackButton, "<<", 28, 464, 48, 48);
  label(timeLabel, "101 / -120", 15.0f, J::centred, 212, 500, 248, 25);
  label(startTimeLabel, "0", 15.0f, J::centredLeft, 92, 500, 52, 25);
  label(endTimeLabel, "0", 15.0f, J::centredRight, 528, 500, 52, 25);
  label(seatLabel, "Seat", 20.0f, J::centred, 44, 120, 200, 25);
  label(carLabel, "Car", 20.0f, J::centred, 44, 40, 200, 25);
  combo(songComboBox, "Select Song", 312, 76, 200, 24);
  combo(presetComboBox, "Select Preset", 44, 232, 200, 24);
  combo(carComboBox, "Select Car", 44, 76, 200, 24);
  combo(seatComboBox, "Select Seat", 44, 152, 200, 24);
  button(setDataButton, "Set Data", 796, 72, 240, 25);
  label(ipAddressCaption1, "IP address", 14.0f, J::centredLeft, 815, 118, 100, 20);
  value(ipAddressValue1, {}, 915, 118, 120, 20);
  label(sendPortCaption1, "send port", 14.0f, J::centredLeft, 815, 136, 100, 20);
  value(sendPortValue1, {}, 915, 136, 80, 20);
  label(receivePortCaption1, "receive port", 14.0f, J::centredLeft, 815, 155, 100, 20);
  value(receivePortValue1, {}, 915, 155, 80, 20);
  label(pitchLabel, "pitch", 15.0f, J::centredRight, 296, 431, 55, 20);
  label(yawLabel, "yaw", 15.0f, J::centredRight, 296, 411, 55, 20);
  label(rollLabel, "roll", 15.0f, J::centredRight, 296, 451, 55, 20);
  label(lowShelfLabel, "LS", 14.0f, J::centredRight, 810, 311, 40, 20);
  value(lowShelfGainValue, "-6.2 dB", 856, 311, 70, 20);
  value(lowShelfFrequencyValue, "105 Hz", 925, 311, 80, 20);
  label(highShelfLabel, "HS", 14.0f, J::centredRight, 810, 335, 40, 20);
  value(highShelfGainValue, "2.1 dB", 856, 335, 70, 20);
  value(highShelfFrequencyValue, "2500 Hz", 925, 335, 80, 20);
  button(headphonesEqToggle, "Headphones EQ", 796, 283, 150, 24);
  label(configurationLabel, "Configuration", 20.0f, J::centred, 796, 40, 200, 25);
  // All three angles cover a full turn in whole degrees, from -180 to 180.
  for (juce::Slider* orientation : {&yawSlider, &pitchSlider, &rollSlider})
    setUpSlider(*orientation, -180, 180, 1);
  slider(yawSlider, 348, 412, 200, 20);
  slider(pitchSlider, 348, 432, 200, 20);
  slider(rollSlider, 348, 452, 200, 20);
  button(headTrackingToggle, "KV HT", 867, 431, 65, 24);
  button(referenceToggle, "Stereo", 796, 259, 80, 24);
  setUpSlider(referenceGainSlider, -30.0, 10.0, 0.5, juce::Slider::LinearHorizontal, 65);
  slider(referenceGainSlider, 872, 260, 164, 24);
  button(ecoToggle, "Eco", 941, 431, 65, 24);
  button(aboutButton, "About", 684, 403, 68, 24);
  label(speedLabel, "Speed", 20.0f, J::centred, 312, 196, 200, 25);
  combo(speedComboBox, "Select Speed", 312, 232, 200, 24);
  label(roadLabel, "Road", 20.0f, J::centred, 312, 116, 200, 25);
  combo(roadComboBox, "Select Road", 312, 152, 200, 24);
  setUpSlider(balanceSlider, -10, 10, 1);
  slider(balanceSlider, 96, 288, 160, 24);
  label(balanceLabel, "Balance", 15.0f, J::centredRight, 16, 287, 80, 24);
  setUpSlider(bassSlider, -10, 10, 1);
  slider(bassSlider, 96, 316, 160, 24);
  label(bassLabel, "Bass", 15.0f, J::centredRight, 16, 315, 80, 22);
  setUpSlider(trebleSlider, -10, 10, 1);
  slider(trebleSlider, 96, 344, 160, 24);
  label(trebleLabel, "Treble", 15.0f, J::centredRight, 16, 343, 80, 24);
  button(arncToggle, "ARNC", 308, 288, 136, 24);
  button(esgToggle, "ESG", 308, 316, 136, 24);
  button(subwooferToggle, "Subwoofer", 796, 359, 150, 24);
  label(roadTrimLabel, "Roadnoise Trim", 15.0f, J::centredLeft, 796, 387, 132, 24);
  setUpSlider(roadTrimSlider, -12.0, 12.0, 0.5, juce::Slider::LinearHorizontal, 65);
  slider(roadTrimSlider, 815, 407, 221, 24);
  button(carToggle, "Car", 796, 431, 65, 24);
  label(ipAddressCaption2, "IP address", 14.0f, J::centredLeft, 815, 193, 100, 20);
  value(ipAddressValue2, {}, 915, 193, 120, 20);
  label(sendPortCaption2, "send port", 14.0f, J::centredLeft, 815, 211, 100, 20);
  value(sendPortValue2, {}, 915, 211, 80, 20);
  label(receivePortCaption2, "receive port", 14.0f, J::centredLeft, 815, 230, 100, 20);
  value(receivePortValue2, {}, 915, 231, 80, 19);
  label(connectionHeading1, "NORV VR PC Application", 15.0f, J::centredLeft, 796, 100, 240, 20);
  label(connectionHeading2, {}, 15.0f, J::centredLeft, 796, 175, 240, 20);

  // Undoes the visibility that the button helper gave it.
  aboutButton.setVisible(false);
  connectionHeading2.setText("NORV DSP Application", juce::dontSendNotification);
  openWavButton.setVisible(false);
  lowShelfGainValue.setSuffix(" dB");
  highShelfGainValue.setSuffix(" dB");
  lowShelfFrequencyValue.setSuffix(" Hz");
  highShelfFrequencyValue.setSuffix(" Hz");
  // The step is the float 0.1 widened to double, about 0.1000000015, and so not equal to the
  // double 0.1.
  const double gainStep = static_cast<double>(0.1f);
  lowShelfGainValue.setRange(-12.0, 12.0, gainStep, 1.0, 1);
  highShelfGainValue.setRange(-12.0, 12.0, gainStep, 1.0, 1);
  // The starting texts lie within the ranges set here: 105 Hz between 40 and 500, 2500 Hz between
  // 1000 and 10000.
  lowShelfFrequencyValue.setRange(40.0, 500.0, 1.0, 1.0, 0);
  highShelfFrequencyValue.setRange(1000.0, 10000.0, 10.0, 1.0, -1);
  referenceGainSlider.setTextValueSuffix(" dB");
  roadTrimSlider.setTextValueSuffix(" dB");
  // The two bytes are the UTF-8 form of U+02DA, the small ring shown after the angles.
  const juce::String ringAbove = ui::textFromBytes("\xcb\x9a");
  for (juce::Slider* orientation : {&yawSlider, &pitchSlider, &rollSlider})
    orientation->setTextValueSuffix(ringAbove);
  currentNORVComponent = this;
  transportSlider.setTextValueSuffix(" s");
  // Makes the button keep an on or off state, which changes with each click.
  startStopButton.setClickingTogglesState(true);
  // The second argument also reports mouse events from the box's child components, such as its
  // text label; without it clicks landing there would go unnoticed.
  outputComboBox.addMouseListener(this, true);
}

// ==== Connection settings

void NORVComponent::showConnectionSettings() {
  // The fields are filled without notification and before the change actions exist, so showing the
  // stored settings neither saves them again nor brings up the restart message.
  for (int peer : {1, 2}) {
    const OscPeer settings = delegate.oscPeer(peer);
    (peer == 1 ? ipAddressValue1 : ipAddressValue2).setText(settings.address, juce::dontSendNotification);
    (peer == 1 ? sendPortValue1 : sendPortValue2)
        .setText(juce::String(settings.sendPort), juce::dontSendNotification);
    (peer == 1 ? receivePortValue1 : receivePortValue2)
        .setText(juce::String(settings.receivePort), juce::dontSendNotification);
  }

  const juce::String restartText =
      "Please restart application once all new connection parameters have been set.";
  // Peer, key and message are copied into the action because it outlives this function; the label
  // is held by reference, being a member of the page.
  auto hostAction = [this, restartText](juce::Label& label, int peer, const char* key) {
    label.onTextChange = [this, &label, peer, key, restartText] {
      // Reads the peer's current settings afresh, so that a port edited earlier isn't overwritten
      // when only the address changes.
      OscPeer settings = delegate.oscPeer(peer);
      settings.address = label.getText();
      delegate.setOscPeer(peer, settings);
      storePreference(key, settings.address);
      showMessage(restartText);
    };
  };
  // Serves send and receive ports alike: the member pointer selects which field of OscPeer is read
  // and written.
  auto portAction = [this, restartText](juce::Label& label, int peer, int OscPeer::*field, const char* key) {
    label.onTextChange = [this, &label, peer, field, key, restartText] {
      OscPeer settings = delegate.oscPeer(peer);
      const std::optional<int> port = PortLabel::portOf(label.getText());
      if (port) settings.*field = *port;
      // Runs for valid and invalid input. A number read as 70000 is shown as 65535, and text that
      // gives no port is replaced by the port in use. No notification is sent, or the action would
      // call itself.
      label.setText(juce::String(settings.*field), juce::dontSendNotification);
      // Invalid input ends here, with nothing stored and no restart message.
      if (!port) return;
      delegate.setOscPeer(peer, settings);
      storePreference(key, juce::String(settings.*field));
      showMessage(restartText);
    };
  };
  // Peer, field and key must agree in each call; a key of the wrong peer would store the value
  // under the other connection's name.
  hostAction(ipAddressValue1, 1, CALPreferences::lastIPAddressKey);
  portAction(sendPortValue1, 1, &OscPeer::sendPort, CALPreferences::lastSendPortKey);
  portAction(receivePortValue1, 1, &OscPeer::receivePort, CALPreferences::lastReceivePortKey);
  hostAction(ipAddressValue2, 2, CALPreferences::lastIPAddress2Key);
  portAction(sendPortValue2, 2, &OscPeer::sendPort, CALPreferences::lastSendPort2Key);
  portAction(receivePortValue2, 2, &OscPeer::receivePort, CALPreferences::lastReceivePort2Key);
}

void NORVComponent::bindReceivers() {
  for (int peer : {1, 2}) {
    const OscPeer settings = delegate.oscPeer(peer);
    (peer == 1 ? receiver1 : receiver2).connect(settings.receivePort, settings.address);
  }
}

// Connects a sender at most once per page, with the settings in force at the first call; later
// edits don't reach it.
void NORVComponent::connectSenderOnce(int connection) {
  int& attempted = connection == 1 ? sender1ConnectAttempted : sender2ConnectAttempted;
  if (attempted) return;
  juce::OSCSender& sender = connection == 1 ? sender1 : sender2;
  const OscPeer peer = delegate.oscPeer(connection);
  // UDP has no handshake, so success means only that the local socket is ready, not that the peer
  // is listening.
  if (!sender.connect(peer.address, peer.sendPort))
    showMessage(juce::String("Error: could not connect to UDP port ") + juce::String(peer.sendPort) +
                " for sending.");
  // Set after failure as well as success, so a failed connection is reported once and not tried
  // again on later calls.
  attempted = 1;
}

// ==== Drawing

void NORVComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(norvPageBackground)); }

// The position doesn't depend on the page size; the box sits just below its label, which ends at y
// 487.
void NORVComponent::resized() { outputComboBox.setBounds(796, 491, 240, 24); }
