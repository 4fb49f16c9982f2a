/*
 * Starts a window manager for the lifetime of a WindowManagerScope when none runs, and tells when
 * a window has come to rest on the screen. The constructor spawns the process and waits until it
 * runs and frames windows; the destructor ends it and waits until it is gone.
 * windowAtRestOnScreen() pumps messages while it compares successive looks at the window's place,
 * and for a window of this process also the place JUCE has for it.
 */
#include "testsupport/window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>

#include "testsupport/gui.h"
#include "testsupport/user_input.h"

extern char** environ;

namespace testsupport {

bool windowManagerRuns();
bool windowManagerFramesNewWindows(int patienceMs);
bool placedOnScreen(unsigned long window, int& x, int& y);

namespace {

// The peer of this process whose native window it is, or null.
juce::ComponentPeer* peerOfWindow(unsigned long window) {
  for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i) {
    auto* peer = juce::ComponentPeer::getPeer(i);
    if (reinterpret_cast<uintptr_t>(peer->getNativeHandle()) == window) return peer;
  }
  return nullptr;
}

// Where the program has its window on the screen, in the server's pixels.
juce::Point<int> placeKnownToProgram(const juce::ComponentPeer& peer) {
  return juce::Desktop::getInstance().getDisplays().logicalToPhysical(peer.getBounds()).getPosition();
}

// Waits until the window manager runs, or no longer does.
bool waitUntilRunning(bool running) {
  // This wait sleeps and runs no messages of the program.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(UserInput::patienceMs);
  while (windowManagerRuns() != running) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

bool windowAtRestOnScreen(unsigned long window, int& x, int& y) {
  std::optional<juce::Point<int>> lastLook;
  return pumpMessagesUntil(
      [&] {
        const auto look = [&]() -> std::optional<juce::Point<int>> {
          int atX = 0, atY = 0;
          if (!placedOnScreen(window, atX, atY)) return std::nullopt;
          return juce::Point<int>(atX, atY);
        };
        // before takes the previous look while lastLook takes a new one, so the first pass always
        // fails and two equal looks in a row are needed.
        const auto before = std::exchange(lastLook, look());
        if (!lastLook || lastLook != before) return false;
        if (peerOfWindow(window) != nullptr) {
          UserInput::handleServersEvents();
          // The window may have gone meanwhile.
          auto* peer = peerOfWindow(window);
          // Handling the events may have moved the window, so the place is read once more and must
          // still match.
          lastLook = look();
          if (peer == nullptr || lastLook != before || placeKnownToProgram(*peer) != *before) return false;
        }
        // x and y are written only on success.
        x = before->x;
        y = before->y;
        return true;
      },
      UserInput::patienceMs);
}

bool WindowManagerScope::runs() { return windowManagerRuns(); }

WindowManagerScope::WindowManagerScope() {
  if (runs()) return;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "openbox";
  char* arguments[] = {program, nullptr};
  if (posix_spawnp(&started_, program, &quiet, nullptr, arguments, environ) != 0) started_ = -1;
  posix_spawn_file_actions_destroy(&quiet);
  // Until it frames a new window, it may leave one alone.
  if (started_ > 0 && waitUntilRunning(true)) windowManagerFramesNewWindows(UserInput::patienceMs);
}

WindowManagerScope::~WindowManagerScope() {
  // Zero or -1 must not reach kill(), which would signal the process group or every process it
  // may.
  if (started_ <= 0) return;
  kill(started_, SIGTERM);
  // Reaps the child, which would otherwise stay a zombie.
  waitpid(started_, nullptr, 0);
  waitUntilRunning(false);
}

}  // namespace testsupport
