#include "testsupport/close_requests.h"

#include <gtest/gtest.h>

#include "testsupport/gui.h"
#include "testsupport/user_input.h"
#include "testsupport/user_steps.h"
#include "testsupport/window_manager.h"
#include "testsupport/window_stacking.h"

namespace testsupport {
namespace {

// Long enough for the window manager to place and focus a new window.
constexpr juce::uint32 upForMs = 300;

// The box in front: the top modal component, in a window of its own.
juce::Component* boxInFront() {
  auto* box = juce::Component::getCurrentlyModalComponent();
  if (box == nullptr || !box->isOnDesktop() || !box->isShowing()) return nullptr;
  const auto* peer = box->getPeer();
  return peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0 ? box
                                                                                                  : nullptr;
}

// The program's window in front (the top box, else its main window; not
// the box that has gone) has the keyboard focus of the X server, and no
// component elsewhere has it.
bool focusInTheWindowInFront(const juce::Component* gone) {
  constexpr int takesNoFocus =
      juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
  juce::Component* window = juce::Component::getCurrentlyModalComponent();
  auto& desktop = juce::Desktop::getInstance();
  for (int i = desktop.getNumComponents(); --i >= 0 && window == nullptr;)
    if (auto* shown = desktop.getComponent(i); shown != gone && shown->isShowing() &&
                                               shown->getPeer() != nullptr &&
                                               (shown->getPeer()->getStyleFlags() & takesNoFocus) == 0)
      window = shown;
  if (window == nullptr || window->getPeer() == nullptr) return false;
  auto* focused = juce::Component::getCurrentlyFocusedComponent();
  return window->getPeer()->isFocused() &&
         (focused == nullptr || focused == window || window->isParentOf(focused));
}

}  // namespace

CloseRequests::CloseRequests(std::vector<Step> steps, juce::StringArray leftAlone)
    : steps_(std::move(steps)), leftAlone_(std::move(leftAlone)) {
  scripted_ = ui::install(nullptr);
  startTimer(20);
}

CloseRequests::~CloseRequests() {
  stopTimer();
  ui::install(std::move(scripted_));
}

std::vector<CloseRequests::Closed> CloseRequests::answerBoxes(const std::function<void()>& open,
                                                              std::vector<Step> steps, size_t requests,
                                                              juce::StringArray leftAlone) {
  CloseRequests user(std::move(steps), std::move(leftAlone));
  UserSteps run;
  run.then("", {}, open)
      .then("every box answered", [&] { return user.closed_.size() >= requests && user.finished(); }, {});
  EXPECT_TRUE(run.run());
  return user.closed_;
}

bool CloseRequests::finished() const {
  return next_ == steps_.size() && boxesEnded() && focusBackAfter_.isEmpty();
}

void CloseRequests::timerCallback() {
  checkFocusBack();
  auto* box = boxInFront();
  if (box == nullptr) return;
  const auto now = juce::Time::getMillisecondCounter();
  if (box != seen_.getComponent()) {
    seen_ = box;
    seenAt_ = now;
    answered_ = false;
    return;
  }
  // Alt+F4 goes to the window with the keyboard focus.
  if (now - seenAt_ < upForMs || (WindowManagerScope::runs() && !box->getPeer()->isFocused())) return;
  const bool stepForIt = next_ < steps_.size() && steps_[next_].box == box->getName();
  if (!stepForIt && (answered_ || leftAlone_.contains(box->getName()))) return;
  answered_ = true;
  // What the user does runs the message loop, which must not come back here.
  stopTimer();
  const Step step = stepForIt ? steps_[next_++] : Step{box->getName(), {}, {}};
  if (step.user) {
    step.user(*box);
  } else if (step.button.isEmpty()) {
    askToClose(*box);
  } else if (auto* button = buttonIn(*box, step.button)) {
    UserInput::clickOnScreen(*button);
  } else {
    ADD_FAILURE() << "the box \"" << step.box << "\" has no button \"" << step.button << "\"";
  }
  startTimer(20);
}

void CloseRequests::askToClose(juce::Component& box) {
  const juce::String title = box.getName();
  juce::Component::SafePointer<juce::Component> asked(&box);
  const auto ended = [&] {
    const juce::Component* const still = asked.getComponent();
    return still == nullptr || !still->isCurrentlyModal(false) || !still->isVisible();
  };
  // The letters go to the box once the X server gives it the keys.
  EXPECT_TRUE(
      pumpMessagesUntil([&] { return ended() || asked->getPeer()->isFocused(); }, UserInput::patienceMs))
      << "\"" << title << "\" never had the keyboard focus";
  EXPECT_TRUE(UserInput::strikeEveryLetter());
  letReact();
  if (ended()) {
    closed_.push_back({title, Outcome::answeredByALetter});
    return;
  }
  std::unique_ptr<OtherProgramInFront> other;
  if (WindowManagerScope::runs()) {
    EXPECT_TRUE(
        UserInput::strikeKey(juce::KeyPress(juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0)));
  } else {
    // Without a window manager nothing else brings the box to the front.
    other = std::make_unique<OtherProgramInFront>();
    EXPECT_TRUE(pumpMessagesUntil([&] { return ended() || other->inFrontOf(*asked); }));
    UserInput input;
    if (!ended()) {
      EXPECT_TRUE(input.closeWindow(*asked));
    }
  }
  letReact();
  const auto inFront = [&] {
    juce::Component* const still = asked.getComponent();
    return still != nullptr && (other != nullptr ? other->behind(*still) : still->getPeer()->isFocused());
  };
  if (!ended()) pumpMessagesUntil([&] { return ended() || inFront(); }, UserInput::patienceMs);
  closed_.push_back({title, ended()     ? Outcome::ended
                            : inFront() ? Outcome::stayedInFront
                                        : Outcome::stayedBehind});
  // The box goes once its loop returns, after this.
  if (ended()) {
    focusBackAfter_ = title;
    gone_ = asked;
    endedAt_ = juce::Time::getMillisecondCounter();
  }
}

void CloseRequests::checkFocusBack() {
  if (focusBackAfter_.isEmpty()) return;
  if (focusInTheWindowInFront(gone_.getComponent())) {
    focusBackAfter_ = {};
  } else if (juce::Time::getMillisecondCounter() - endedAt_ > UserInput::patienceMs) {
    ADD_FAILURE() << "the keyboard focus did not come back after \"" << focusBackAfter_ << "\"";
    focusBackAfter_ = {};
  }
}

void PrintTo(const CloseRequests::Closed& closed, std::ostream* os) {
  static const char* const outcomes[] = {"ended", "stayed in front", "stayed behind", "answered by a letter"};
  *os << "\"" << closed.box << "\" " << outcomes[static_cast<int>(closed.outcome)];
}

}  // namespace testsupport
