#pragma once
// The MIDI seam on the framework's MIDI devices (ALSA sequencer on Linux).
// Port names are listed as Midi::listedPortName maps them. Without a MIDI
// system the lists are empty.

#include <memory>

#include "midi_port.h"

namespace Midi {

class JuceMidiPorts final : public PortBackend {
 public:
  JuceMidiPorts();
  ~JuceMidiPorts() override;

  PortList listOutputs() override;
  PortList listInputs() override;
  std::unique_ptr<OutputPort> openOutput(const std::string& identifier) override;
  std::unique_ptr<InputPort> openInput(const std::string& identifier, InputCallback& callback) override;

 private:
  class ClientNames;
  std::unique_ptr<ClientNames> clientNames;
};

}  // namespace Midi
