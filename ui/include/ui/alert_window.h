#pragma once
// The framework's window for an alert, as the real services show it.

#include <memory>

#include "ui/services.h"

namespace ui {

// Tests paint it to check what a user would see.
std::unique_ptr<juce::AlertWindow> makeAlertWindow(const Alert& alert);

}  // namespace ui
