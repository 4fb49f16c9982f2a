// A project file read once, within its bound, and parsed.

#include <cstdio>
#include <string>

#include "base/regular_file.h"
#include "project_file.h"

namespace {

// "<path> <why>.", for a file refused before it was parsed.
std::string refusal(const char* path, base_file_read_result read, int error) {
  char reason[128];
  base_file_refusal_text(read, error, kProjectFileMaxBytes, reason, sizeof reason);
  return std::string(path ? path : "The project file") + " " + reason + ".";
}

}  // namespace

ProjectFile readProjectFile(const char* path) {
  ProjectFile file;
  base_file_bytes bytes{};
  // A null path counts as an absent file, and refusal() then opens its sentence with "The project
  // file".
  const base_file_read_result read =
      path ? base_regular_file_read(path, kProjectFileMaxBytes, &bytes) : BASE_FILE_READ_ABSENT;
  if (read != BASE_FILE_READ_OK) {
    file.problem = refusal(path, read, bytes.error);
  } else {
    base_ini_file* parsed = nullptr;
    base_ini_problem problem;
    if (base_ini_parse(bytes.data, bytes.size, kProjectFileMaxEntries, &parsed, &problem) == BASE_INI_OK) {
      // The result takes ownership of the parsed settings; the file's bytes are still freed below.
      file.ini.reset(parsed);
    } else if (problem.result == BASE_INI_NO_MEMORY) {
      // A parser out of memory is reported in the same words as a reader out of memory.
      file.problem = refusal(path, BASE_FILE_READ_NO_MEMORY, 0);
    } else if (problem.result == BASE_INI_TOO_MANY_ENTRIES) {
      file.problem =
          std::string(path) + " holds more than " + std::to_string(kProjectFileMaxEntries) + " settings.";
    } else {
      // The line number goes to stderr only; the problem text kept for the caller stays general.
      std::fprintf(stderr, "Error: line %d of the file is %s.\n", problem.line,
                   problem.result == BASE_INI_LINE_TOO_LONG ? "too long" : "not a setting");
      file.problem = "The file cannot be read as a project.";
    }
    base_file_bytes_free(&bytes);
  }
  // A missing ini marks failure on every path, and problem has been filled by then.
  if (!file.ini)
    std::fprintf(stderr, "Error: %s\nError: could not load config file.\n", file.problem.c_str());
  return file;
}
