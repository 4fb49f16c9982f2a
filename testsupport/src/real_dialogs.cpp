#include "testsupport/real_dialogs.h"

#include "testsupport/user_input.h"

namespace testsupport {
namespace {

// Long enough for the window manager to place and focus a new window.
constexpr juce::uint32 upForMs = 300;

}  // namespace

RealDialogs::RealDialogs(juce::StringArray buttons) : buttons_(std::move(buttons)) {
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
    seen_ = alert;
    seenAt_ = now;
    clicked_ = false;
    return;
  }
  if (clicked_ || now - seenAt_ < upForMs || answered_ >= buttons_.size()) return;
  for (auto* child : alert->getChildren()) {
    auto* button = dynamic_cast<juce::TextButton*>(child);
    if (button == nullptr || button->getButtonText() != buttons_[answered_]) continue;
    clicked_ = true;
    ++answered_;
    UserInput::clickOnScreen(*button);
    return;
  }
}

}  // namespace testsupport
