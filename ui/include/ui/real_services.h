#pragma once

#include "ui/services.h"

namespace ui {

// JUCE's own alert windows, file choosers (the system's where it has one)
// and progress windows.
std::unique_ptr<Services> makeRealServices();

}  // namespace ui
