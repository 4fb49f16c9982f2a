#include "JuceMidiPorts.h"

#include <alsa/asoundlib.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <mutex>

#include "LinuxPortNames.h"

namespace Midi {

namespace {

class JuceOutputPort final : public OutputPort {
 public:
  explicit JuceOutputPort(std::unique_ptr<juce::MidiOutput> device) : device(std::move(device)) {}

  void sendMessageNow(const uint8_t* bytes, size_t count) override {
    if (count == 0) return;
    device->sendMessageNow(juce::MidiMessage(bytes, static_cast<int>(count)));
  }

 private:
  std::unique_ptr<juce::MidiOutput> device;
};

// The framework's stop() only clears a flag that its input thread reads
// before it delivers, so a delivery may still run, or even begin, after
// stop() returned. This port hands messages on under a lock of its own, which
// stop() takes, so once stop() returned nothing reaches the callback.
class JuceInputPort final : public InputPort, private juce::MidiInputCallback {
 public:
  explicit JuceInputPort(InputCallback& callback) : callback(callback) {}

  ~JuceInputPort() override {
    stop();
    device.reset();
  }

  bool open(const std::string& identifier) {
    device = juce::MidiInput::openDevice(juce::String(identifier), this);
    return device != nullptr;
  }

  void start() override {
    {
      std::lock_guard<std::mutex> lock(deliveryMutex);
      delivering = true;
    }
    device->start();
  }

  void stop() override {
    {
      std::lock_guard<std::mutex> lock(deliveryMutex);
      delivering = false;
    }
    if (device) device->stop();
  }

 private:
  void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override {
    std::lock_guard<std::mutex> lock(deliveryMutex);
    if (delivering)
      callback.handleIncomingMidi(message.getRawData(), static_cast<size_t>(message.getRawDataSize()));
  }

  InputCallback& callback;
  std::unique_ptr<juce::MidiInput> device;
  std::mutex deliveryMutex;
  bool delivering = false;
};

}  // namespace

// The sequencer clients' names, which the framework's device list lacks. The
// sequencer is opened when a list first has entries, so a machine without a
// MIDI system is never asked twice.
class JuceMidiPorts::ClientNames {
 public:
  ~ClientNames() {
    if (sequencer != nullptr) snd_seq_close(sequencer);
  }

  PortList listed(const juce::Array<juce::MidiDeviceInfo>& devices) {
    PortList ports;
    for (const auto& device : devices)
      ports.push_back({listedPortName(device.name.toStdString(), clientNameOf(device.identifier)),
                       device.identifier.toStdString()});
    return ports;
  }

 private:
  // The framework's identifiers are "<client>-<port>".
  std::string clientNameOf(const juce::String& identifier) {
    const juce::String client = identifier.upToFirstOccurrenceOf("-", false, false);
    if (client.isEmpty() || !client.containsOnly("0123456789") || !openSequencer()) return {};
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_alloca(&info);
    if (snd_seq_get_any_client_info(sequencer, client.getIntValue(), info) < 0) return {};
    return snd_seq_client_info_get_name(info);
  }

  bool openSequencer() {
    if (sequencer == nullptr && !openFailed &&
        snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
      sequencer = nullptr;
      openFailed = true;
    }
    return sequencer != nullptr;
  }

  snd_seq_t* sequencer = nullptr;
  bool openFailed = false;
};

JuceMidiPorts::JuceMidiPorts() : clientNames(std::make_unique<ClientNames>()) {}
JuceMidiPorts::~JuceMidiPorts() = default;

PortList JuceMidiPorts::listOutputs() { return clientNames->listed(juce::MidiOutput::getAvailableDevices()); }

PortList JuceMidiPorts::listInputs() { return clientNames->listed(juce::MidiInput::getAvailableDevices()); }

std::unique_ptr<OutputPort> JuceMidiPorts::openOutput(const std::string& identifier) {
  auto device = juce::MidiOutput::openDevice(juce::String(identifier));
  if (device == nullptr) return nullptr;
  return std::make_unique<JuceOutputPort>(std::move(device));
}

std::unique_ptr<InputPort> JuceMidiPorts::openInput(const std::string& identifier, InputCallback& callback) {
  auto port = std::make_unique<JuceInputPort>(callback);
  if (!port->open(identifier)) return nullptr;
  return port;
}

}  // namespace Midi
