// The in-car page's OSC messages: what the listening application (connection
// 1) and the DSP application (connection 2) send, the page's reactions and
// its reply sequences. Every received value is checked before it is used.

#include <cmath>
#include <cstdio>

#include "NORVComponent.h"
#include "UnsavedChanges.h"
#include "base/locations.h"
#include "in_car.h"
#include "ui/services.h"

namespace {

constexpr const char* receiveFileName = "dsp_params_receive_tmp.txt";

// Compares whole addresses, so a longer or unknown one counts as connection 1. The answer settles
// both which sender gets connected and which handler sees the argument; a new DSP address has to
// be listed here as well as in handleConnection2.
bool isConnection2(const juce::String& address) {
  return address == "/kestrova/dsp_params_start" || address == "/kestrova/dsp_params" ||
         address == "/kestrova/dsp_params_stop" || address == "/kestrova/dsp_params_ack";
}

// Counts a message as being handled for as long as it lives.
class BusyScope {
 public:
  // Holding the caller's counter by reference lets the destructor lower it on whichever path
  // oscMessageReceived leaves, early returns in the handlers included.
  explicit BusyScope(int& count) : count_(count) { ++count_; }
  ~BusyScope() { --count_; }
  // A copy would lower the counter a second time for one raise, and the busy test would then let
  // nested messages through.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& count_;
};

}  // namespace

// The cast picks OSCMessage's 32-bit integer argument. The address has to be a valid OSC pattern
// starting with a slash, since juce::OSCAddressPattern throws on a malformed one.
void NORVComponent::sendInt(juce::OSCSender& sender, const juce::String& address, int value) {
  sender.send(juce::OSCMessage(juce::OSCAddressPattern(address), static_cast<juce::int32>(value)));
}

void NORVComponent::sendString(juce::OSCSender& sender, const juce::String& address,
                               const juce::String& text) {
  sender.send(juce::OSCMessage(juce::OSCAddressPattern(address), text));
}

void NORVComponent::oscMessageReceived(const juce::OSCMessage& message) {
  // A message that arrives before the car is ready, or while another is still being handled, is
  // dropped and not queued. The second case arises when a handler opens a box whose loop delivers
  // further messages.
  if (!carReady || oscBusy > 0) return;
  const BusyScope busy(oscBusy);
  const juce::String address = message.getAddressPattern().toString();
  const bool second = isConnection2(address);
  // The reply sender is connected before the argument count is checked, so even a message that is
  // then ignored for its size opens the way back to its application.
  connectSenderOnce(second ? 2 : 1);
  // With exactly one argument ensured here, message[0] below is a valid access and the handlers
  // need to test only its type.
  if (message.size() != 1) return;
  if (second)
    handleConnection2(address, message[0]);
  else
    handleConnection1(address, message[0]);
}

// ==== Connection 1

void NORVComponent::selectRemotely(juce::ComboBox& box, int index, bool keepWhenOutside) {
  // With keepWhenOutside an index outside the list changes nothing. Without it the index goes on
  // to the box, where JUCE treats a row that does not exist as no selection, and comboBoxChanged
  // then runs with the box empty.
  if (keepWhenOutside && (index < 0 || index >= box.getNumItems())) return;
  // The box is set silently and its handler called directly, so the change has been carried out
  // once by the time this returns. The replies sent right after it rely on that; a notification
  // could come later or a second time.
  box.setSelectedItemIndex(index, juce::dontSendNotification);
  comboBoxChanged(&box);
}

void NORVComponent::selectCarRemotely(int index) {
  // The current car and an index outside the list do not count as another car, so neither can
  // raise the question of unsaved changes. Both pass on to selectRemotely, which drops the outside
  // one.
  const bool otherCar = index >= 0 && index < carComboBox.getNumItems() && index != carIndex;
  if (otherCar && !mayDropWithoutAsking()) {
    std::fprintf(stderr,
                 "Warning: the remote's change to car %d is refused: the project has unsaved changes.\n",
                 index + 1);
    // Returning leaves the car box and carIndex untouched. The caller still sends its reply, so
    // the remote receives the seats and presets that remain in force.
    return;
  }
  selectRemotely(carComboBox, index, true);
}

void NORVComponent::handleConnection1(const juce::String& address, const juce::OSCArgument& argument) {
  // A box's loop delivers messages while the operation that shows it holds
  // the project, the song or the streams: then only the full sync is answered.
  if (ui::modalBoxUp() && address != "/kestrova/full-sync") {
    // Where an index message normally brings a reply, the remote still gets one, built from the
    // unchanged state, and does not wait in vain for all-sent.
    if (argument.isInt32()) answerRefusedIndex(address);
    return;
  }
  // Integer and float arguments have separate sets of addresses. An integer sent to the volume
  // address matches nothing in this branch and ends at the return below.
  if (argument.isInt32()) {
    const int value = argument.getInt32();
    if (address == "/kestrova/full-sync") {
      sendReplyA();
    } else if (address == "/kestrova/index-car") {
      // The selection has to come before the reply, because reply C reads the seat and preset
      // boxes as the car change left them.
      selectCarRemotely(value);
      sendReplyC();
    } else if (address == "/kestrova/index-seat") {
      selectRemotely(seatComboBox, value, true);
    } else if (address == "/kestrova/index-preset") {
      // The preset box is the one selection made with keepWhenOutside false, so -1, for example,
      // clears it and still calls the handler.
      selectRemotely(presetComboBox, value, false);
    } else if (address == "/kestrova/index-song") {
      selectRemotely(songComboBox, value, true);
      sendReplyD();
    } else if (address == "/kestrova/index-speed") {
      selectRemotely(speedComboBox, value, true);
    } else if (address == "/kestrova/index-road") {
      selectRemotely(roadComboBox, value, true);
      // Reply B carries the speed list, read after the road change so that it belongs to the road
      // now selected.
      sendReplyB();
    } else if (address == "/kestrova/audio-start" || address == "/kestrova/audio-stop") {
      const bool start = address == "/kestrova/audio-start";
      // A repeated start or stop is ignored, as the button already shows that state. Otherwise the
      // state is set first and buttonClicked called by hand, as if the user had pressed the
      // button.
      if (startStopButton.getToggleState() == start) return;
      startStopButton.setToggleState(start, juce::dontSendNotification);
      buttonClicked(&startStopButton);
    } else if (address == "/kestrova/skip-forwards") {
      skip(10.0f);
    } else if (address == "/kestrova/skip-backwards") {
      skip(-10.0f);
    }
    return;
  }
  if (!argument.isFloat32()) return;
  const float value = argument.getFloat32();
  // The slider shows the received value with its fraction, while the page's own fields take the
  // whole number that oscFloatToInt makes of it. NaN is shown as 0, since it has no place on a
  // slider.
  const int whole = oscFloatToInt(value);
  const double shown = std::isnan(value) ? 0.0 : static_cast<double>(value);
  if (address == "/kestrova/volume") {
    volumeSlider.setValue(shown, juce::dontSendNotification);
    setVolume(whole);
  } else if (address == "/kestrova/balance") {
    balanceSlider.setValue(shown, juce::dontSendNotification);
    balance = whole;
  } else if (address == "/kestrova/bass") {
    bassSlider.setValue(shown, juce::dontSendNotification);
    bass = whole;
  } else if (address == "/kestrova/treble") {
    trebleSlider.setValue(shown, juce::dontSendNotification);
    treble = whole;
  } else if (address == "/kestrova/arnc") {
    // Zero means off and everything else on, so 0.3 or -1 switches it on as 1 does.
    arncOn = value != 0.0f;
    arncToggle.setToggleState(arncOn != 0, juce::dontSendNotification);
  } else if (address == "/kestrova/esg") {
    esgOn = value != 0.0f;
    esgToggle.setToggleState(esgOn != 0, juce::dontSendNotification);
  } else if (std::isfinite(value)) {
    // Infinite and NaN angles stop before this call, so they neither reach a slider nor change
    // eulerStage.
    receiveOrientation(address, value);
  }
}

void NORVComponent::answerRefusedIndex(const juce::String& address) {
  if (address == "/kestrova/index-car")
    sendReplyC();
  else if (address == "/kestrova/index-song")
    sendReplyD();
  else if (address == "/kestrova/index-road")
    sendReplyB();
}

void NORVComponent::receiveOrientation(const juce::String& address, float degrees) {
  // The three angles come as separate messages and eulerStage tracks their order. Yaw 30, pitch 5,
  // roll 0 takes it from 1 to 2 and back to 0, and the controller gets (30, 5, 0) in one call.
  // After yaw and roll alone, the sliders and fields have moved but nothing is handed on.
  if (address == "/kestrova/euler-yaw") {
    yawSlider.setValue(degrees, juce::dontSendNotification);
    eulerYaw = degrees;
    eulerStage = 1;
  } else if (address == "/kestrova/euler-pitch") {
    pitchSlider.setValue(degrees, juce::dontSendNotification);
    eulerPitch = degrees;
    // A pitch counts only straight after a yaw. One without a yaw, or a second in a row, sets the
    // stage to 0, and the next roll completes nothing.
    eulerStage = eulerStage == 1 ? 2 : 0;
  } else if (address == "/kestrova/euler-roll") {
    rollSlider.setValue(degrees, juce::dontSendNotification);
    eulerRoll = degrees;
    const bool complete = eulerStage == 2;
    // The stage is cleared whether or not the triple was complete, so each roll ends the round and
    // the next one has to begin with a yaw.
    eulerStage = 0;
    if (complete) delegate.setHeadOrientation(eulerYaw, eulerPitch, eulerRoll);
  }
}

void NORVComponent::sendList(const juce::String& what, int count, const juce::StringArray& names, int index) {
  // The addresses are built from the singular word: "car" gives n-cars, name-car and index-car.
  // The count goes first and the index last, so the receiver knows how many names to expect and
  // has them all before one is selected. A count of 0 sends no names.
  sendInt(sender1, "/kestrova/n-" + what + "s", count);
  for (const juce::String& name : names) sendString(sender1, "/kestrova/name-" + what, name);
  sendInt(sender1, "/kestrova/index-" + what, index);
}

void NORVComponent::sendNames(const juce::String& what, int firstSlot, int count, int index) {
  juce::StringArray names;
  // The names lie side by side in itemNames from firstSlot on. The count is not checked here, so
  // the caller has to pass one that fits its block of slots.
  for (int i = 0; i < count; ++i) names.add(itemNames[firstSlot + i]);
  sendList(what, count, names, index);
}

void NORVComponent::sendComboList(const juce::String& what, juce::ComboBox& box) {
  juce::StringArray names;
  // The count and index are rows of the box, not project slots. With presets 0 and 2 switched on
  // and 2 selected, two names and index 1 go out, the same numbering selectRemotely expects back.
  // With nothing selected the index is -1.
  for (int i = 0; i < box.getNumItems(); ++i) names.add(box.getItemText(i));
  sendList(what, box.getNumItems(), names, box.getSelectedItemIndex());
}

// Ends each of the four reply sequences, so it has to be the last message of any new one too.
void NORVComponent::sendAllSent() { sendInt(sender1, "/kestrova/all-sent", 0); }

void NORVComponent::sendSongTimes() {
  sendInt(sender1, "/kestrova/song-length", songSeconds(delegate.wavLoop().frames));
  sendInt(sender1, "/kestrova/song-position", songSeconds(delegate.wavPosition()));
}

void NORVComponent::sendReplyA() {
  sendNames("car", carSlots, carCount, carIndex);
  sendComboList("seat", seatComboBox);
  sendComboList("preset", presetComboBox);
  sendNames("song", songSlots, songCount, songIndex);
  sendNames("speed", speedSlots, speedCount, speedIndex);
  sendNames("road", roadSlots, roadCount, roadIndex);
  sendInt(sender1, "/kestrova/volume", volume);
  sendInt(sender1, "/kestrova/balance", balance);
  sendInt(sender1, "/kestrova/bass", bass);
  sendInt(sender1, "/kestrova/treble", treble);
  sendInt(sender1, "/kestrova/arnc", arncOn);
  sendInt(sender1, "/kestrova/esg", esgOn);
  sendSongTimes();
  sendAllSent();
}

void NORVComponent::sendReplyB() {
  sendNames("speed", speedSlots, speedCount, speedIndex);
  sendAllSent();
}

void NORVComponent::sendReplyC() {
  sendComboList("seat", seatComboBox);
  sendComboList("preset", presetComboBox);
  sendAllSent();
}

void NORVComponent::sendReplyD() {
  sendSongTimes();
  sendAllSent();
}

// ==== Connection 2

void NORVComponent::handleConnection2(const juce::String& address, const juce::OSCArgument& argument) {
  if (address == "/kestrova/dsp_params" && argument.isString()) {
    // Text that comes before a start, after a stop, or after a start whose file could not be
    // created is ignored.
    if (receiveFile == nullptr) return;
    const juce::String text = argument.getString();
    // Counts UTF-8 bytes and not characters, because that is what fwrite stores: an "é" takes two.
    // The closing zero is not included.
    const long size = static_cast<long>(text.getNumBytesAsUTF8());
    // A chunk that would pass the limit is left out whole and not counted, so the comparison at
    // the stop message shows the gap.
    if (receivedBytes + size > maxReceivedBytes) return;
    std::fwrite(text.toRawUTF8(), 1, static_cast<size_t>(size), receiveFile);
    receivedBytes += size;
    ++receivedChunkCount;
    return;
  }
  if (!argument.isInt32()) return;
  const int value = argument.getInt32();
  if (address == "/kestrova/dsp_params_start") {
    // A start that follows an unfinished transmission first closes the old file, so its handle is
    // not lost, and opening with "w" then empties the file for the new text.
    closeReceiveFile();
    receiveFile = base_temp_fopen(receiveFileName, "w");
    if (receiveFile == nullptr) std::fprintf(stderr, "Warning: could not create %s.\n", receiveFileName);
    receivedChunkCount = 0;
    receivedBytes = 0;
  } else if (address == "/kestrova/dsp_params_stop") {
    if (receiveFile == nullptr) return;
    closeReceiveFile();
    // The count outlives the closing and is reset by the next start. With 12 chunks announced and
    // one refused, the warning reads 12 sent and 11 kept.
    if (value != receivedChunkCount)
      std::fprintf(stderr, "Warning: %d dsp_params chunks were sent and %d kept.\n", value,
                   receivedChunkCount);
  } else if (address == "/kestrova/dsp_params_ack") {
    // Only -1 and 0 bring up a message; any other acknowledgement passes silently.
    if (value == -1) showMessage("Error: transmitted dsp_params could not be read.");
    if (value == 0) showMessage("Error: transmission of dsp_params was not successful.");
  }
}

void NORVComponent::closeReceiveFile() {
  if (receiveFile == nullptr) return;
  std::fclose(receiveFile);
  // Clearing the pointer makes a second call harmless and marks for handleConnection2 that no
  // transmission is open.
  receiveFile = nullptr;
}
