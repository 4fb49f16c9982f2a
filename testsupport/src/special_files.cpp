/*
 * Makes files on which an ordinary read can block, go on without end or fail, and ends the whole
 * process when a guarded call takes too long.
 */
#include "testsupport/special_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

const std::vector<SpecialFileCase>& specialFiles() {
  static const std::vector<SpecialFileCase> cases = {
      {"a FIFO", SpecialFile::fifo},
      {"a link to the zero device", SpecialFile::linkToDevZero},
      {"a folder", SpecialFile::folder},
  };
  return cases;
}

bool makeSpecialFile(const std::string& path, SpecialFile kind) {
  switch (kind) {
    case SpecialFile::fifo:
      return mkfifo(path.c_str(), 0600) == 0;
    case SpecialFile::linkToDevZero:
      return symlink("/dev/zero", path.c_str()) == 0;
    case SpecialFile::folder:
      return mkdir(path.c_str(), 0700) == 0;
  }
  return false;
}

// The copy of stderr keeps its target even if descriptor 2 is redirected later.
HangGuard::HangGuard(std::string what, int limitSeconds)
    : what_(std::move(what)),
      report_(dup(STDERR_FILENO)),
      watcher_([this, limitSeconds] { watch(limitSeconds); }) {}

HangGuard::~HangGuard() {
  {
    // Set under the lock, the flag cannot change between the watcher's check and its wait, where
    // the wake-up would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  left_.notify_one();
  watcher_.join();
  if (report_ >= 0) close(report_);
}

void HangGuard::watch(int limitSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (left_.wait_for(lock, std::chrono::seconds(limitSeconds), [this] { return done_; })) return;
  dprintf(report_ >= 0 ? report_ : STDERR_FILENO, "%s did not return within %d s\n", what_.c_str(),
          limitSeconds);
  // The guarded thread may be stuck for good, so the process ends without running destructors or
  // exit handlers.
  std::_Exit(1);
}

}  // namespace testsupport
