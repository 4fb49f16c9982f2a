#include "testsupport/window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testsupport/user_input.h"

extern char** environ;

namespace testsupport {

bool windowManagerRuns();

namespace {

// Waits until the window manager runs, or no longer does.
bool waitUntilRunning(bool running) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(UserInput::patienceMs);
  while (windowManagerRuns() != running) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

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
  if (started_ > 0) waitUntilRunning(true);
}

WindowManagerScope::~WindowManagerScope() {
  if (started_ <= 0) return;
  kill(started_, SIGTERM);
  waitpid(started_, nullptr, 0);
  waitUntilRunning(false);
}

}  // namespace testsupport
