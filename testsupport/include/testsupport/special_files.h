#pragma once
// What can stand where a reader expects a regular file, and a guard that
// turns a reader that hangs on one into a failed run instead of a blocked
// one.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class SpecialFile {
  fifo,           // opening it for reading waits for a writer
  linkToDevZero,  // a symbolic link to /dev/zero, which never ends
  folder,
};

struct SpecialFileCase {
  const char* label;
  SpecialFile kind;
};

// One row per kind, for tables of cases.
const std::vector<SpecialFileCase>& specialFiles();

// Makes one at path, which must not exist yet; false when that failed.
bool makeSpecialFile(const std::string& path, SpecialFile kind);

// Ends the process with a line on standard error when the scope it guards
// is not left within the limit. The line goes to standard error as it was
// when the guard was made, so that a capture begun later does not hide it.
class HangGuard {
 public:
  explicit HangGuard(std::string what, int limitSeconds = 120);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  void watch(int limitSeconds);

  std::string what_;
  int report_;  // a duplicate of standard error
  std::mutex mutex_;
  std::condition_variable left_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace testsupport
