#pragma once
// C++ only: what the settings-file readers and loaders report, gathered for
// a window (the same goes to standard error).

#include <string>

namespace voq {

// The sentence the programs show above the warnings of replaced values.
inline constexpr const char* kReplacedValuesNote =
    "Invalid settings in this file were replaced by valid values. Saving writes the replaced values.";

// The messages of the calling thread's settings-file readers while the
// object lives (it sets the thread's sink, voq_config_set_message_sink,
// and clears it when it goes): each message once, each of its lines
// without the indentation meant for a terminal ("Warning:    text" as
// "Warning: text"; spaces inside a line are kept, as in the values it
// quotes) and ended by a line feed.
class FileMessages {
 public:
  FileMessages();
  ~FileMessages();
  FileMessages(const FileMessages&) = delete;
  FileMessages& operator=(const FileMessages&) = delete;

  // What was said since the object was made or last taken from.
  const std::string& text() const { return text_; }
  // The same, without the last line feed; the object starts anew.
  std::string take();

 private:
  static void collect(void* context, const char* message);

  std::string text_;
};

}  // namespace voq
