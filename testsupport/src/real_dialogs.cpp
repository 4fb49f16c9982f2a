/*
 * Answers real alert windows in a given order, by a click or a key. While the object lives, the
 * installed `ui` answers are out of use and a timer looks for a modal alert; the destructor stops
 * the timer and puts them back.
 */
#include "testsupport/real_dialogs.h"

#include "testsupport/user_input.h"

namespace testsupport {
namespace {

// Long enough for the window manager to place and focus a new window.
constexpr juce::uint32 upForMs = 300;

}  // namespace

namespace {

std::vector<RealDialogs::Answer> clicks(const juce::StringArray& buttons) {
  std::vector<RealDialogs::Answer> answers;
  for (const auto& button : buttons) answers.push_back({button, {}});
  return answers;
}

}  // namespace

RealDialogs::RealDialogs(juce::StringArray buttons) : RealDialogs(clicks(buttons), 0) {}

RealDialogs::RealDialogs(std::vector<Answer> answers, int) : answers_(std::move(answers)) {
  scripted_ = ui::install(nullptr);
  startTimer(20);
}

RealDialogs::~RealDialogs() {
  stopTimer();
  ui::install(std::move(scripted_));
}

void RealDialogs::timerCallback() {
  auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
  if (alert == nullptr || !alert->isShowing()) return;
  const auto now = juce::Time::getMillisecondCounter();
  if (alert != seen_.getComponent()) {
    // A new alert only starts the clock. Seen at 1000 ms, it gets its answer at the first tick
    // from 1300 ms on.
    seen_ = alert;
    seenAt_ = now;
    clicked_ = false;
    return;
  }
  // clicked_ keeps an alert that is still closing from using up the next answer. Alerts beyond the
  // last answer are left alone.
  if (clicked_ || now - seenAt_ < upForMs || answered_ >= static_cast<int>(answers_.size())) return;
  const Answer& answer = answers_[static_cast<size_t>(answered_)];
  // An answer without a button text is a key.
  if (answer.button.isEmpty()) {
    clicked_ = true;
    ++answered_;
    UserInput::strikeKey(answer.key);
    return;
  }
  for (auto* child : alert->getChildren()) {
    auto* button = dynamic_cast<juce::TextButton*>(child);
    // If no button has the text, the answer stays unused and the next tick looks again.
    if (button == nullptr || button->getButtonText() != answer.button) continue;
    clicked_ = true;
    ++answered_;
    UserInput::clickOnScreen(*button);
    return;
  }
}

}  // namespace testsupport
