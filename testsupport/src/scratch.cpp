/*
 * Gives a test its own home and temporary folder, with small helpers to write, read and list
 * files. ScratchEnvironment points three variables at a new folder, and its destructor puts the
 * old values back and removes the folder.
 */
#include "testsupport/scratch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

const char* const kVariables[3] = {"HOME", "XDG_CONFIG_HOME", "TMPDIR"};

}  // namespace

ScratchEnvironment::ScratchEnvironment() {
  // Reads TMPDIR, so it comes before the variables change. mkdtemp() writes the final name over
  // the X's in the string itself.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/voq-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  std::filesystem::create_directories(root_ + "/home/.config");
  std::filesystem::create_directories(root_ + "/tmp");
  const std::string values[3] = {root_ + "/home", root_ + "/home/.config", root_ + "/tmp"};
  for (int i = 0; i < 3; ++i) {
    const char* old = std::getenv(kVariables[i]);
    // A variable that was unset has to be unset again, not left empty.
    had_[i] = old != nullptr;
    if (old) saved_[i] = old;
    setenv(kVariables[i], values[i].c_str(), 1);
  }
}

ScratchEnvironment::~ScratchEnvironment() {
  for (int i = 0; i < 3; ++i) {
    if (had_[i])
      setenv(kVariables[i], saved_[i].c_str(), 1);
    else
      unsetenv(kVariables[i]);
  }
  std::error_code ignored;
  // remove_all() can't empty a folder whose mode forbids it. Errors are dropped, as a destructor
  // must not throw.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(root_, ignored);
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that is missing, unreadable or empty gives the same empty string.
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With an error the iterator is at its end at once, so a missing folder gives no names.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  // The system lists a folder in no set order; sorted names can be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string outputDir(const std::string& sub) {
#ifdef VOQ_TEST_OUTPUT_DIR
  const std::string folder = std::string(VOQ_TEST_OUTPUT_DIR) + "/" + sub;
#else
  const std::string folder = std::filesystem::temp_directory_path().string() + "/voq-test-output/" + sub;
#endif
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace testsupport
