#pragma once
// A fresh folder per test, with HOME, XDG_CONFIG_HOME and TMPDIR pointing
// into it, so preferences and temporary files never touch the user's own.

#include <string>
#include <vector>

namespace testsupport {

class ScratchEnvironment {
 public:
  ScratchEnvironment();
  ~ScratchEnvironment();
  ScratchEnvironment(const ScratchEnvironment&) = delete;
  ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  std::string root_;
  std::string saved_[3];
  bool had_[3] = {};
};

// Writes text to a file, creating it; returns false on failure.
bool writeFile(const std::string& path, const std::string& text);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// The names in a folder (without "." and ".."), sorted; empty when it
// cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

// The folder test outputs (PNG galleries, screenshots) are written to,
// created on first use: <build>/test-output/<sub>.
std::string outputDir(const std::string& sub);

}  // namespace testsupport
