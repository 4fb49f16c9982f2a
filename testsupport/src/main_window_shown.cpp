/*
 * Checks, from the events of the root window, that a start shows the main window once, at its
 * final place, after the expected number of other windows. The watch is set up before the start
 * runs; once the main window is at rest, its events are gone through in order to rebuild which
 * windows the program made, which frame holds each and which are shown. The counts and areas
 * gathered on the way are compared at the end. StartScreen prepares the window manager and the
 * screen size for such a start.
 */
#include "testsupport/main_window_shown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "testsupport/window_manager.h"
#include "x_root_watch.h"

namespace testsupport {
namespace {

using Kind = RootEvent::Kind;

juce::Rectangle<int> areaOf(const RootEvent& event) { return {event.x, event.y, event.width, event.height}; }

}  // namespace

void expectMainWindowShownOnce(const std::function<juce::Component&()>& start, int boxesBefore) {
  // Must come before start(), or the events of the first windows would be missed.
  RootWatch watch;
  juce::Component& window = start();
  auto* peer = window.getPeer();
  ASSERT_TRUE(peer != nullptr && window.isShowing()) << "the main window is not on the screen";
  const auto main = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle()));
  int x = 0, y = 0;
  ASSERT_TRUE(windowAtRestOnScreen(main, x, y)) << "the main window does not come to rest";
  // Where the program has the window, and the server too.
  const auto atRest = juce::Desktop::getInstance().getDisplays().logicalToPhysical(peer->getBounds());

  // The program's windows (not a window manager's frames), each with the
  // window that shows it on the root window: itself, or the frame that
  // holds it.
  std::set<unsigned long> made;
  std::map<unsigned long, unsigned long> holder;
  // Kept for windows of other clients as well: a window manager's frame is one, and its area is
  // needed when it is mapped.
  std::map<unsigned long, juce::Rectangle<int>> area;
  std::set<unsigned long> shown;
  int madeMain = 0, boxesShown = 0, mainShown = 0;
  std::optional<juce::Rectangle<int>> asked;  // the main window's, before it was shown
  std::optional<juce::Rectangle<int>> holderAtShow;
  std::vector<juce::Rectangle<int>> changesAfterShow;
  for (const RootEvent& event : watch.events()) {
    switch (event.kind) {
      case Kind::made:
        area[event.window] = areaOf(event);
        // The area is noted above, but menus and the like, input-only windows and other clients'
        // windows are not counted.
        if (event.overrideRedirect || event.inputOnly || !watch.sameClient(event.window, main)) break;
        made.insert(event.window);
        // A window holds itself until a window manager puts it into a frame.
        holder[event.window] = event.window;
        madeMain += event.window == main;
        if (event.window == main) asked = areaOf(event);
        break;
      case Kind::configured:
        area[event.window] = areaOf(event);
        // Each change before the show replaces the last one, so the final wish counts.
        if (event.window == main && mainShown == 0) asked = areaOf(event);
        // holderAtShow has a value whenever mainShown is above 0, as both are set in the same
        // step. An event that repeats the area of the show is no change.
        if (mainShown > 0 && event.window == holder[main] && areaOf(event) != *holderAtShow)
          changesAfterShow.push_back(areaOf(event));
        break;
      case Kind::reparented:
        if (made.count(event.window) != 0)
          holder[event.window] = event.parent == watch.root() ? event.window : event.parent;
        break;
      case Kind::mapped:
        // What the user sees is the mapping of the holder. If frame 7 holds window 5, the mapping
        // of 7 shows window 5, and that of 5 inside it matches nothing.
        for (const auto& [window, heldBy] : holder) {
          if (heldBy != event.window || shown.count(window) != 0) continue;
          // Checked before the insert: an earlier window must have been unmapped or destroyed by
          // now.
          EXPECT_TRUE(shown.empty()) << "a window of the program was shown beside another one";
          shown.insert(window);
          if (window != main) {
            ++boxesShown;
            EXPECT_EQ(mainShown, 0) << "a window was shown after the main window";
            continue;
          }
          ++mainShown;
          holderAtShow = area[heldBy];
        }
        break;
      case Kind::unmapped:
      case Kind::destroyed:
        // A window taken away here counts again when it is mapped again, so a main window that is
        // hidden and shown once more gives a mainShown of 2.
        for (const auto& [window, heldBy] : holder)
          if (heldBy == event.window) shown.erase(window);
        break;
    }
  }
  EXPECT_EQ(madeMain, 1) << "the main window was not made once";
  // The main window is among them: two boxes before it make three.
  EXPECT_EQ(static_cast<int>(made.size()), boxesBefore + 1) << "windows the program made";
  EXPECT_EQ(boxesShown, boxesBefore) << "windows shown before the main window";
  EXPECT_EQ(mainShown, 1) << "the main window was not shown once";
  EXPECT_EQ(asked ? asked->toString() : "none", atRest.toString()) << "where the main window was to be shown";
  // The message is built only when the check fails, so front() has an element to give.
  EXPECT_TRUE(changesAfterShow.empty())
      << "moved or resized after it was shown, first to " << changesAfterShow.front().toString();
  int width = 0, height = 0;
  ASSERT_TRUE(screenSize(width, height));
  // A window whose minimum size with its frame is larger than the screen
  // starts at the screen's edge.
  const auto within = [](int start, int length, int screen) {
    // On a screen 800 wide, a length of 400 may start at 0 to 400; a length of 900 has to start at
    // 0.
    return length <= screen ? start >= 0 && start + length <= screen : start == 0;
  };
  if (holderAtShow) {
    EXPECT_TRUE(within(holderAtShow->getX(), holderAtShow->getWidth(), width) &&
                within(holderAtShow->getY(), holderAtShow->getHeight(), height))
        << "shown at " << holderAtShow->toString() << ", beyond the screen of " << width << " x " << height;
  }
}

StartScreen::StartScreen(const StartCase& c) : windowManagerAsked_(c.windowManager) {
  if (c.windowManager) windowManager_.emplace();
  screen_.emplace(c.screenWidth, c.screenHeight);
}

// Also false when a window manager runs though none was asked for.
bool StartScreen::ready() const {
  return WindowManagerScope::runs() == windowManagerAsked_ && screen_->isSet();
}

}  // namespace testsupport
