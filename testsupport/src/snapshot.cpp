/*
 * Runs the message loop until a condition holds, saves a component as a PNG, and turns failures of
 * the scripted dialogs, answers left unused among them, into failures of the running test.
 */
#include "ui/snapshot.h"

#include <gtest/gtest.h>

#include "testsupport/gui.h"
#include "testsupport/scratch.h"

namespace testsupport {

bool pumpMessagesUntil(const std::function<bool()>& ready, int timeoutMs) {
  const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
  // The condition is asked before the clock, so one that already holds succeeds even with a
  // time-out of 0.
  while (!ready()) {
    if (juce::Time::getMillisecondCounter() >= end) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  return true;
}

std::string saveSnapshot(juce::Component& component, const std::string& name) {
  const juce::File file(outputDir("screenshots") + "/" + name + ".png");
  return ui::writeSnapshot(component, file) ? file.getFullPathName().toStdString() : std::string();
}

ScriptedUiForTest::ScriptedUiForTest()
    : ScriptedUiScope([](const juce::String& failure) { ADD_FAILURE() << failure; }) {}

ScriptedUiForTest::~ScriptedUiForTest() {
  if ((*this)->pendingExpectations() != 0)
    ADD_FAILURE() << (*this)->pendingExpectations() << " scripted dialog answers were never used";
}

}  // namespace testsupport
