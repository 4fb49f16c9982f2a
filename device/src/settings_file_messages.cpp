// The messages of the settings-file readers and loaders: each goes to
// standard error and, while the calling thread has set one, to its sink.

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "settings_file_internal.h"
#include "voq_file.h"

namespace {

struct Sink {
  voq_config_message_sink function = nullptr;
  void* context = nullptr;
};

thread_local Sink threadSink;

__attribute__((format(printf, 1, 0))) void vreport(const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::fputs(text, stderr);
  if (threadSink.function) threadSink.function(threadSink.context, text);
}

// iniparser's complaints (a syntax error with the file's line, a line too
// long, a file that cannot be opened) take the same way.
__attribute__((format(printf, 1, 2))) int parserError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vreport(format, arguments);
  va_end(arguments);
  return 0;
}

}  // namespace

namespace voq {

void reportFileMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vreport(format, arguments);
  va_end(arguments);
}

void routeParserErrors() {
  static std::once_flag routed;
  std::call_once(routed, [] { iniparser_set_error_callback(parserError); });
}

}  // namespace voq

extern "C" void voq_config_set_message_sink(voq_config_message_sink sink, void* context) {
  threadSink = Sink{sink, sink ? context : nullptr};
}
