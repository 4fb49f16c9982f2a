#pragma once
// What later starts write into a running instance's FIFO, a line each: the
// start's process number, a space and its command line; and the process
// number the lock file holds.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The longest line a start writes, without its line end.
constexpr size_t kStartLineLimit = 512;

// Splits what the FIFO gives, read by read, into whole lines; a longer line
// than a start writes is dropped, however the reads cut it.
class StartLines {
 public:
  void take(std::string_view bytes, std::vector<std::string>& lines);

 private:
  std::string pending_;
  bool dropping_ = false;
};

// The process number the text holds (digits, then an optional line end);
// 0 for any other text.
pid_t processNumber(std::string_view text);

// A start's line: the process number that waits for the answer (0 for a
// line without one, from a start of an older version) and its command line.
struct StartRequest {
  pid_t start = 0;
  std::string_view commandLine;
};
StartRequest startRequestOf(std::string_view line);

}  // namespace ui
