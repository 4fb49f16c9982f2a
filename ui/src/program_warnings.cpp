#include "program_warnings.h"

#include <utility>

#include "ui/services.h"

namespace ui {

void ProgramWarnings::add(const juce::String& message) {
  pending_.add(message);
  if (showing_) startTimer(50);
}

void ProgramWarnings::showFromNowOn() {
  showing_ = true;
  if (!pending_.isEmpty()) startTimer(50);
}

void ProgramWarnings::showNoMore() {
  showing_ = false;
  stopTimer();
}

void ProgramWarnings::timerCallback() {
  if (modalBoxUp()) return;
  stopTimer();
  // One box at a time: those that come while one is up wait for the next round.
  for (const auto& message : std::exchange(pending_, {})) {
    if (!showing_) return;
    showMessage(Icon::warning, "Warning", message);
  }
}

}  // namespace ui
