// The messages of the settings-file readers and loaders: each goes to
// standard error and, while the calling thread has set one, to its sink;
// FileMessages gathers them for a window.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings_file_internal.h"
#include "voq_file.h"
#include "voq_file_messages.h"

namespace {

// Each message takes one path: the reporting functions format it into a single text, write it to
// standard error and pass it to the sink. The sink and the quiet flag are thread-local, so a sink
// hears only the thread that set it. A FileMessages object sets its own collector as the sink,
// tidies what arrives, and hands out the gathered text through take().
struct Sink {
  voq_config_message_sink function = nullptr;
  void* context = nullptr;
};

thread_local Sink threadSink;
// While a QuietMessages lives on this thread.
thread_local bool quietThread = false;

__attribute__((format(printf, 1, 0))) void vreport(const char* format, va_list arguments) {
  if (quietThread) return;
  char text[1024];
  // A message longer than 1023 characters is cut here, still terminated.
  std::vsnprintf(text, sizeof text, format, arguments);
  std::fputs(text, stderr);
  if (threadSink.function) threadSink.function(threadSink.context, text);
}

}  // namespace

namespace voq {

void reportFileMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vreport(format, arguments);
  va_end(arguments);
}

std::string printableExcerpt(const char* text, size_t limit) {
  std::string excerpt;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    // Tested only when another character follows, so a text of exactly `limit` characters gets no
    // "...".
    if (i == limit) return excerpt + "...";
    const auto c = static_cast<unsigned char>(text[i]);
    excerpt += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return excerpt;
}

// The earlier state is kept, so when objects nest, the end of the inner one leaves the thread
// quiet for the outer one.
QuietMessages::QuietMessages() : wasQuiet_(quietThread) { quietThread = true; }

QuietMessages::~QuietMessages() { quietThread = wasQuiet_; }

void reportParseProblem(const base_ini_problem& problem) {
  switch (problem.result) {
    case BASE_INI_OK:
      return;
    case BASE_INI_NOT_SETTINGS:
      reportFileMessage("Error: line %d of the file is not a setting: \"%s\".\n", problem.line,
                        printableExcerpt(problem.text, 40).c_str());
      // bad_lines includes the line just shown, so 2 means one more.
      if (problem.bad_lines == 2)
        reportFileMessage("Error: one more line of the file is not a setting either.\n");
      if (problem.bad_lines > 2)
        reportFileMessage("Error: %d more lines of the file are not settings either.\n",
                          problem.bad_lines - 1);
      return;
    case BASE_INI_LINE_TOO_LONG:
      reportFileMessage("Error: line %d of the file is too long.\n", problem.line);
      return;
    case BASE_INI_TOO_MANY_ENTRIES:
      reportFileMessage("Error: the file holds more than %d settings.\n", VOQ_FILE_MAX_ENTRIES);
      return;
    case BASE_INI_NO_MEMORY:
      reportFileMessage("Error: the file could not be read: not enough memory.\n");
      return;
  }
}

FileMessages::FileMessages() { voq_config_set_message_sink(&collect, this); }

// Clears the sink of the thread that runs this, so the object must end on the thread that created
// it.
FileMessages::~FileMessages() { voq_config_set_message_sink(nullptr, nullptr); }

std::string FileMessages::take() {
  std::string said = std::move(text_);
  text_.clear();
  // Drops the line feed that ends the last gathered line.
  if (!said.empty()) said.pop_back();
  return said;
}

void FileMessages::collect(void* context, const char* message) {
  std::string tidy;
  for (const char* line = message; *line;) {
    const size_t length = std::strcspn(line, "\n");
    const char* first = line + std::strspn(line, " \t");
    const char* end = line + length;
    while (end > first && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    if (end > first) {
      std::string text(first, end);
      for (const char* tag : {"Warning:", "Error:"}) {
        const size_t tagLength = std::strlen(tag);
        // Leaves one space after a leading tag: "Error:  Speaker" becomes "Error: Speaker".
        if (text.compare(0, tagLength, tag) == 0)
          text.replace(tagLength, text.find_first_not_of(" \t", tagLength) - tagLength, " ");
      }
      tidy += text + "\n";
    }
    line += length + (line[length] == '\n');
  }
  auto& self = *static_cast<FileMessages*>(context);
  // Text that was already gathered is not added twice, as when two loads give the same warning.
  if (self.text_.find(tidy) == std::string::npos) self.text_ += tidy;
}

}  // namespace voq

extern "C" void voq_config_set_message_sink(voq_config_message_sink sink, void* context) {
  threadSink = Sink{sink, sink ? context : nullptr};
}
