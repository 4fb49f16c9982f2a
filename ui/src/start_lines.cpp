/*
 * Cuts a byte stream into lines and reads each as an optional process number and a command line.
 */
#include "start_lines.h"

#include <climits>

namespace ui {

void StartLines::take(std::string_view bytes, std::vector<std::string>& lines) {
  pending_.append(bytes);
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    if (!dropping_ && end <= kStartLineLimit) lines.push_back(pending_.substr(0, end));
    dropping_ = false;
    pending_.erase(0, end + 1);
  }
  // Over 512 bytes without a line end are discarded at once, which bounds the buffer; dropping_
  // then discards the rest of that line.
  if (pending_.size() > kStartLineLimit) {
    pending_.clear();
    dropping_ = true;
  }
}

pid_t processNumber(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Ten digits are enough for INT_MAX, 2147483647, and cannot overflow number.
  if (text.empty() || text.size() > 10) return 0;
  long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= INT_MAX ? static_cast<pid_t>(number) : 0;
}

StartRequest startRequestOf(std::string_view line) {
  const size_t space = line.find(' ');
  const pid_t start = space == std::string_view::npos ? 0 : processNumber(line.substr(0, space));
  // The command line is a view into line, which must outlive it.
  return {start, start != 0 ? line.substr(space + 1) : line};
}

}  // namespace ui
