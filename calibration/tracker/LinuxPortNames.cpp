/*
 * Compares a port name piece by piece with its client's name, the infix and a number, and returns
 * it unchanged at the first mismatch.
 */
#include "LinuxPortNames.h"

#include <algorithm>

namespace Midi {

std::string listedPortName(const std::string& portName, const std::string& clientName) {
  static const std::string kInfix = " MIDI ";
  const size_t numberAt = clientName.size() + kInfix.size();
  // At least one character must follow the infix: "Head Tracker MIDI " has 18, equal to numberAt,
  // and stays whole.
  if (clientName.empty() || portName.size() <= numberAt) return portName;
  if (portName.compare(0, clientName.size(), clientName) != 0) return portName;
  if (portName.compare(clientName.size(), kInfix.size(), kInfix) != 0) return portName;
  const bool numbered = std::all_of(portName.begin() + static_cast<std::ptrdiff_t>(numberAt), portName.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
  return numbered ? clientName : portName;
}

}  // namespace Midi
