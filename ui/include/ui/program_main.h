#pragma once
// The programs' main: the command line reaches the framework only as
// well-formed UTF-8. The framework turns each argument into text without a
// length, which overruns its buffer on other bytes; here each byte of an
// argument that is not part of well-formed UTF-8 becomes '?' first, so a
// bad option or file name is refused as any other would be.

#include <juce_events/juce_events.h>

namespace ui {

int programMain(int argc, char* argv[], juce::JUCEApplicationBase* (*createApplication)());

}  // namespace ui

// Defines main() for the application class, in place of the framework's
// START_JUCE_APPLICATION.
#define VOQ_PROGRAM_MAIN(AppClass)                                                        \
  static juce::JUCEApplicationBase* createProgramApplication() { return new AppClass(); } \
  int main(int argc, char* argv[]) { return ui::programMain(argc, argv, createProgramApplication); }
