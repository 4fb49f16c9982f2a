/*
 * Runs a GUI test as a list of steps, each started from a timer once its condition holds, so later
 * steps can act while an earlier action is still inside a modal loop. run() pumps messages until
 * the steps have all started and their actions returned, or until one waited too long. It shares
 * next_, running_ and failed_ with the timer callback. The free functions find modal windows and
 * buttons and wait for a box to come to the front.
 */
#include "testsupport/user_steps.h"

#include <gtest/gtest.h>

#include "testsupport/gui.h"
#include "testsupport/user_input.h"
#include "testsupport/window_stacking.h"
#include "ui/services.h"

namespace testsupport {

namespace {

// Temporary windows, such as popup menus, can be modal too and are left out. Without a modal
// manager nothing is visited.
template <typename Visit>
void forEachModalWindow(Visit&& visit) {
  auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
  for (int i = 0; modal != nullptr && i < modal->getNumModalComponents(); ++i) {
    auto* box = modal->getModalComponent(i);
    if (box->isOnDesktop() && (box->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
      visit(*box);
  }
}

}  // namespace

juce::Component* boxUp(const juce::String& title) {
  juce::Component* found = nullptr;
  forEachModalWindow([&](juce::Component& box) {
    if (found == nullptr && box.getName() == title && box.isShowing()) found = &box;
  });
  return found;
}

int boxesUp() {
  int count = 0;
  forEachModalWindow([&](juce::Component&) { ++count; });
  return count;
}

bool boxesEnded() { return boxesUp() == 0 && !ui::modalBoxUp(); }

// The SafePointer turns null if the box is deleted while messages run; the wait then fails at its
// timeout.
bool waitAloneInFront(juce::Component::SafePointer<juce::Component> box, juce::Component& blocked) {
  return pumpMessagesUntil(
      [&] {
        return box != nullptr && boxesUp() == 1 && shownAbove(*box, blocked) && box->getPeer()->isFocused();
      },
      UserInput::patienceMs);
}

juce::Button* buttonIn(juce::Component& component, const juce::String& text) {
  for (auto* child : component.getChildren()) {
    auto* button = dynamic_cast<juce::Button*>(child);
    if (button != nullptr && button->getButtonText() == text) return button;
    if (auto* inner = buttonIn(*child, text)) return inner;
  }
  return nullptr;
}

void letReact() {
  pumpMessagesUntil([] { return false; }, 500);
  UserInput::handleServersEvents();
}

UserSteps::~UserSteps() { stopTimer(); }

UserSteps& UserSteps::then(std::string name, std::function<bool()> ready, std::function<void()> action) {
  steps_.push_back({std::move(name), std::move(ready), std::move(action)});
  return *this;
}

bool UserSteps::run() {
  next_ = 0;
  failed_ = false;
  waitingSince_ = juce::Time::getMillisecondCounter();
  startTimer(20);
  // A box still up when the steps failed would hold the actions for good.
  const auto finished = [this] { return (failed_ || next_ == steps_.size()) && running_ == 0; };
  while (!finished()) {
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    if (failed_) juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
  }
  stopTimer();
  return !failed_;
}

void UserSteps::timerCallback() {
  // While an action sits in a modal loop, control does not get back to the loop in run(), so the
  // boxes are cancelled from here as well.
  if (failed_) {
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    return;
  }
  if (next_ >= steps_.size()) return;
  const Step& step = steps_[next_];
  if (step.ready && !step.ready()) {
    if (juce::Time::getMillisecondCounter() - waitingSince_ >
        static_cast<juce::uint32>(UserInput::patienceMs)) {
      ADD_FAILURE() << "waited in vain for: " << step.name;
      failed_ = true;
    }
    return;
  }
  // Both counters change before the action runs: a modal loop inside it fires this timer again,
  // which must find the following step.
  ++next_;
  ++running_;
  waitingSince_ = juce::Time::getMillisecondCounter();
  // A copy: the action may not return before later steps ran.
  const auto action = step.action;
  if (action) action();
  --running_;
}

}  // namespace testsupport
