#pragma once

#include "ui/services.h"

namespace ui {

// JUCE's own alert windows, file choosers and progress windows.
std::unique_ptr<Services> makeRealServices();

}  // namespace ui
