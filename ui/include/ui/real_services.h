#pragma once

#include "ui/services.h"

namespace ui {

// JUCE's own alert windows, file choosers (the system's where it has one)
// and progress windows.
std::unique_ptr<Services> makeRealServices();

// The two file choosers. The framework's own window refuses in place a
// listed name that is not on the disk. The system's (zenity or kdialog, run
// by the framework; its own window where it finds neither) cannot hand over
// a name that is not UTF-8: a warning then names the folder it started in.
// While it runs, the program's windows are blocked as under the framework's
// modal windows, and what a user tries there brings it to the front.
// Nothing when cancelled or refused. Either gives the keyboard focus back
// where it was when it closes.
std::optional<juce::File> chooseInFrameworkWindow(const FileRequest& request);
std::optional<juce::File> chooseInSystemChooser(const FileRequest& request);

}  // namespace ui
