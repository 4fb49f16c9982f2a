// The controller object: construction from the preferences, the program type
// of a model, the page registry, the listener list and its notification,
// and destruction, which leaves the box and the sound card as the program
// found them.

#include <cstdio>

#include "AnalysisPage.h"
#include "AuralizationTab.h"
#include "CALDelegate.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "DemoPage.h"
#include "DeviceSession.h"
#include "InCarPage.h"
#include "MainTabs.h"
#include "MeasurementPage.h"
#include "MinimisedMixer.h"
#include "MixerPane.h"
#include "MixerPaneLayout.h"
#include "TestingPage.h"

namespace {

// A preference as text; without installed preferences the value of the
// defaults.
juce::String preference(const char* key, const juce::String& fallback) {
  const CALPreferences* preferences = getPreferences();
  return preferences ? preferences->getValue(key, fallback) : fallback;
}

// A port as decimal text; 0 when the text is no number.
int port(const char* key, const char* fallback) { return preference(key, fallback).getIntValue(); }

// Stores the page in the slot of its class; false for another class.
template <typename Page>
bool store(juce::Component* page, Page*& slot) {
  auto* typed = dynamic_cast<Page*>(page);
  if (typed) slot = typed;
  return typed != nullptr;
}

// Stores the page in the first slot of its class.
template <typename... Pages>
void storeInFirstSlotOfItsClass(juce::Component* page, Pages*&... slots) {
  static_cast<void>((store(page, slots) || ...));
}

}  // namespace

CALDelegate::CALDelegate()
    : oscSendPort1(port(CALPreferences::lastSendPortKey, "8001")),
      oscReceivePort1(port(CALPreferences::lastReceivePortKey, "9001")),
      oscAddress1(preference(CALPreferences::lastIPAddressKey, CALPreferences::defaultOscHost)),
      oscSendPort2(port(CALPreferences::lastSendPort2Key, "8002")),
      oscReceivePort2(port(CALPreferences::lastReceivePort2Key, "9002")),
      oscAddress2(preference(CALPreferences::lastIPAddress2Key, CALPreferences::defaultOscHost)) {}

CALDelegate::~CALDelegate() {
  disconnectDevice(*this);
  stopAndFreeBuffers(*playrec_main_state());
  playrec_terminate();
  stopAndFreeBuffers(programState().bufferPlayback);
  // The list is emptied here so that no page can be reached from now on.
  listeners.clear();
}

int CALDelegate::softwareTypeForModel(int modelCode) {
  switch (modelCode) {
    case VOQ_MODEL_VOQ02A:
      return 2000;
    case VOQ_MODEL_VOQ04A:
      return 4000;
    case VOQ_MODEL_VOQ08A:
      return 8000;
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      return 16000;
    default:
      std::fputs("ERROR: unknown VOQ model !\n", stderr);
      return 2000;
  }
}

void CALDelegate::registerComponent(juce::Component* page) {
  if (page == nullptr) return;
  storeInFirstSlotOfItsClass(page, measurementComponent, demoComponent, norvComponent, calibrateComponent,
                             audioComponent, eqPaneComponent, eqPaneComponentSmall, mainComponent,
                             calibrateLayoutComponent, noiseComponent);
}

void CALDelegate::addListener(Listener* listener) {
  if (listener != nullptr) listeners.addIfNotAlreadyThere(listener);
}

void CALDelegate::removeListener(Listener* listener) { listeners.removeAllInstancesOf(listener); }

// The last added first. A listener may add or remove listeners, itself
// included, while it is called: the pass goes over the listeners it started
// with, skips those removed in the meantime and calls none twice; one added
// during the pass waits for the next.
void CALDelegate::notifyListeners(int changeType) {
  const juce::Array<Listener*> atStart = listeners;
  for (int i = atStart.size(); --i >= 0;) {
    Listener* listener = atStart.getUnchecked(i);
    if (listeners.contains(listener)) listener->delegateChanged(changeType);
  }
}
