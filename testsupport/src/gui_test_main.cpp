#include <gtest/gtest.h>

#include "testsupport/gui.h"

namespace testsupport {
void ignoreXErrors();
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::ignoreXErrors();
  juce::ScopedJuceInitialiser_GUI juce;
  int result;
  {
    testsupport::ScriptedUiForTest noDialogs;
    result = RUN_ALL_TESTS();
  }
  juce::DeletedAtShutdown::deleteAll();
  return result;
}
