#include <gtest/gtest.h>

#include "testsupport/gui.h"

namespace testsupport {
void ignoreXErrors();
bool pointerOnScreen(int& screenX, int& screenY);
bool movePointerThroughServer(int screenX, int screenY);
}  // namespace testsupport

namespace {

// Each test starts with the X server's pointer where the display started
// it, as when it runs alone. A click on the screen leaves the pointer where
// it was; a menu that a later test opens under it would take it for the
// user's pointer moved onto an item, while that test's clicks, handed to the
// window, were elsewhere.
class PointerBackAtEachTest final : public testing::EmptyTestEventListener {
 public:
  PointerBackAtEachTest() { known_ = testsupport::pointerOnScreen(x_, y_); }
  void OnTestStart(const testing::TestInfo&) override {
    if (known_) testsupport::movePointerThroughServer(x_, y_);
  }

 private:
  bool known_ = false;
  int x_ = 0, y_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::ignoreXErrors();
  testing::UnitTest::GetInstance()->listeners().Append(new PointerBackAtEachTest);
  juce::ScopedJuceInitialiser_GUI juce;
  int result;
  {
    testsupport::ScriptedUiForTest noDialogs;
    result = RUN_ALL_TESTS();
  }
  juce::DeletedAtShutdown::deleteAll();
  return result;
}
