// The framework's MIDI backend and the choice of backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include "JuceMidiPorts.h"
#include "LinuxPortNames.h"
#include "MidiDuplex.h"
#include "MidiPortBackend.h"
#include "sim/head_tracker.h"

namespace {

// Checks how a MIDI port gets its listed name and which backend a link talks to. The name rule is
// tested as a plain function, while the two later tests drive a MidiDuplex over a backend passed
// in or over the installed one. The installed backend outlives a single test, so a test that
// replaces it has to put the default back.
TEST(LinuxPortNames, ListANumberedMidiPortUnderItsClientsName) {
  struct Case {
    const char* port;
    const char* client;
    const char* listed;
  };
  const Case cases[] = {
      {"Head Tracker MIDI 1", "Head Tracker", "Head Tracker"},
      {"Head Tracker MIDI 12", "Head Tracker", "Head Tracker"},
      {"Supperware Bootloader MIDI 1", "Supperware Bootloader", "Supperware Bootloader"},
      {"Head Tracker", "Head Tracker", "Head Tracker"},
      {"Head Tracker MIDI", "Head Tracker", "Head Tracker MIDI"},
      {"Head Tracker MIDI ", "Head Tracker", "Head Tracker MIDI "},
      {"Head Tracker MIDI 1a", "Head Tracker", "Head Tracker MIDI 1a"},
      {"Head Tracker MIDI -1", "Head Tracker", "Head Tracker MIDI -1"},
      {"Head Tracker midi 1", "Head Tracker", "Head Tracker midi 1"},
      {"Head Tracker  MIDI 1", "Head Tracker", "Head Tracker  MIDI 1"},
      {"head tracker MIDI 1", "Head Tracker", "head tracker MIDI 1"},
      {"Head Tracker MIDI 1", "Other Device", "Head Tracker MIDI 1"},
      {"Head Tracker MIDI 1", "", "Head Tracker MIDI 1"},
      {"Midi Through Port-0", "Midi Through", "Midi Through Port-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " / " + c.client);
    // The client's name is listed only when the port name is exactly that name plus " MIDI " and
    // digits: "Head Tracker MIDI 12" becomes "Head Tracker", while "1a", "-1", a second space or
    // other letter case leave the whole port name.
    EXPECT_EQ(Midi::listedPortName(c.port, c.client), c.listed);
  }
}

TEST(JuceMidiPorts, WithoutAMidiSystemListNothingAndTheLinkStaysAbsent) {
  // With a sequencer the lists would depend on what is plugged in, so empty lists can be expected
  // only without one.
  if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  auto ports = std::make_shared<Midi::JuceMidiPorts>();
  EXPECT_TRUE(ports->listOutputs().empty());
  EXPECT_TRUE(ports->listInputs().empty());
  EXPECT_EQ(ports->openOutput("0-0"), nullptr);
  Midi::MidiDuplex link("Head Tracker", "Supperware Bootloader", ports);
  link.timerCallback(0);
  EXPECT_FALSE(link.openPorts());
  EXPECT_EQ(link.state(), 0);
}

TEST(MidiPortBackend, TheSimulatedTrackerIsInstalledPresentUnderItsNormalName) {
  auto tracker = Midi::installSimulatedHeadTracker();
  EXPECT_EQ(Midi::installedPortBackend(), tracker);
  // No backend is passed, so the link takes the installed one.
  Midi::MidiDuplex link("Head Tracker", "Supperware Bootloader");
  EXPECT_TRUE(link.openPorts());
  EXPECT_EQ(link.state(), 3);
  // Null brings back the JUCE backend.
  Midi::installPortBackend(nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Midi::JuceMidiPorts>(Midi::installedPortBackend()), nullptr);
}

}  // namespace
