/*
 * Polls every 50 ms until no modal box is up, then shows the queued messages in order.
 */
#include "start_up_warnings.h"

#include <utility>

#include "ui/services.h"

namespace ui {

void StartUpWarnings::showWhenNoBoxIsUp() {
  if (!pending_.isEmpty()) startTimer(50);
}

void StartUpWarnings::timerCallback() {
  if (modalBoxUp()) return;
  stopTimer();
  // Emptied first, so no message is shown twice.
  for (const auto& message : std::exchange(pending_, {})) showMessage(Icon::warning, "Warning", message);
}

}  // namespace ui
