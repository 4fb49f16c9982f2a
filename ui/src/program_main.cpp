/*
 * Passes each argument through the UTF-8 repair in its own buffer before JUCE reads it, then
 * registers the application factory that JUCE's main calls.
 */
#include "ui/program_main.h"

#include <cstring>

#include "base/utf8.h"

namespace ui {

int programMain(int argc, char* argv[], juce::JUCEApplicationBase* (*createApplication)()) {
  for (int i = 0; i < argc; ++i) base_utf8_repair(argv[i], std::strlen(argv[i]));
  juce::JUCEApplicationBase::createInstance = createApplication;
  return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

}  // namespace ui
