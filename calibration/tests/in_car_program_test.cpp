// The in-car page inside the running program: the main component builds it
// hidden on the stored connection settings, and the main component's hidden
// send button refreshes it and sends the parameters.

#include <unistd.h>

#include "CALPreferences.h"
#include "NORVComponent.h"
#include "calibration_fixture.h"
#include "registered_page.h"
#include "sim/osc_peer.h"
#include "testsupport/gui.h"
#include "udp_ports.h"

namespace {

class InCarInProgram : public CalibrationApp {
 protected:
  // The connection settings the program starts with.
  void storeConnections() {
    CALPreferences preferences("VOQ Calibration");
    preferences.setValue(CALPreferences::lastIPAddress2Key, "127.0.0.1");
    preferences.setValue(CALPreferences::lastSendPort2Key, dsp.port());
    preferences.setValue(CALPreferences::lastReceivePortKey, receivePort1);
    preferences.setValue(CALPreferences::lastReceivePort2Key, receivePort2);
  }

  sim::osc::Peer dsp;
  int receivePort1 = udpports::freePort();
  int receivePort2 = udpports::freePort();
};

TEST_F(InCarInProgram, TheHiddenPageListensOnTheStoredPortsAndTheSendButtonSendsTheRecord) {
  storeConnections();
  start();
  NORVComponent* page = registeredPage<NORVComponent>(delegate().norvComponent);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getParentComponent(), nullptr);
  EXPECT_EQ(page->receivePortValue2.getText(), juce::String(receivePort2));
  for (const int port : {receivePort1, receivePort2}) EXPECT_EQ(udpports::holdPort(port), -1) << port;

  juce::Button* send = nullptr;
  for (juce::Component* child : mainComponent().getChildren())
    if (auto* button = dynamic_cast<juce::Button*>(child))
      if (button->getButtonText() == "Send to NORV DSP PC Application") send = button;
  ASSERT_NE(send, nullptr);
  EXPECT_FALSE(send->isVisible());
  send->triggerClick();
  const sim::osc::DspParamsTransfer transfer = dsp.collectDspParams(
      std::chrono::milliseconds(2000), [] { testsupport::pumpMessagesUntil([] { return false; }, 5); });
  EXPECT_EQ(transfer.error, "");
  EXPECT_EQ(transfer.stopCount, 20);
}

}  // namespace
