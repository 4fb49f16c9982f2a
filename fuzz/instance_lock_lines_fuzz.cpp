// What later starts write into a running instance's FIFO, read as the
// instance reads it: in two reads (cut where the first byte says) and in
// one, into lines, each a start's process number and command line, the
// command line then turned into the program's text; and the same bytes
// read as the lock file's process number. The outcome is that of the first
// line: "answered" when it names the process waiting for the answer,
// "unanswered" when it does not; refused without a whole line.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "start_lines.h"
#include "ui/text.h"

namespace {

std::vector<std::string> linesIn(std::string_view bytes, size_t cut) {
  ui::StartLines reader;
  std::vector<std::string> lines;
  reader.take(bytes.substr(0, cut), lines);
  reader.take(bytes.substr(cut), lines);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pid_t holder = ui::processNumber(bytes);
  fuzz::check(holder >= 0, "a process number is not negative");
  if (holder > 0) {
    const std::string_view digits = bytes.back() == '\n' ? bytes.substr(0, size - 1) : bytes;
    fuzz::check(std::to_string(holder) == std::string(digits).erase(0, digits.find_first_not_of('0')),
                "the lock's process number is its digits");
  }

  const auto lines = linesIn(bytes, size == 0 ? 0 : data[0] % (size + 1));
  fuzz::check(lines == linesIn(bytes, size), "the lines are the same however the reads cut them");
  for (const std::string& line : lines) {
    fuzz::check(line.size() <= ui::kStartLineLimit && line.find('\n') == std::string::npos,
                "a line is one a start writes");
    const ui::StartRequest request = ui::startRequestOf(line);
    fuzz::check(request.start >= 0, "a process number is not negative");
    fuzz::check(
        request.commandLine ==
            (request.start == 0 ? std::string_view(line) : std::string_view(line).substr(line.find(' ') + 1)),
        "the command line is what follows the process number, or the whole line");
    fuzz::checkUtf8(ui::textFromBytes(request.commandLine).toStdString(), "a command line handed on");
  }
  if (lines.empty()) return fuzz::refused();
  return fuzz::taken(ui::startRequestOf(lines.front()).start != 0 ? "answered" : "unanswered");
}
