// `cmake --install` of this build into a scratch prefix, and what it lays out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "testsupport/scratch.h"
#include "voq_usb_ids.h"

namespace {

// Runs shell commands and reads the files they leave to check an installed tree. The fixture
// installs before each test, so neither test depends on the other having run. Each command's exit
// status and output come back together, so a failed install can show its own messages. The tests
// then look under the prefix for programs, desktop entries, icons and the udev rule, following an
// entry's Icon value to the SVG it needs.
struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error
};

CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, count);
  const int status = pclose(pipe);
  // A command ended by a signal has no exit code and gives -1, the same as a pipe that never
  // opened, so neither passes for success.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

// The value of a key of a desktop entry, empty when it has none.
std::string entryValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  // The key must start the line and be followed by "=", so "Exec" matches neither "TryExec=" nor
  // "Exec[de]=". The first match wins, whichever group it is in.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

// Pads with zeros to four lower-case digits, as udev's idVendor and idProduct attributes are
// written: 0x5a gives "005a".
std::string hex4(unsigned id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", id);
  return text;
}

const char* const kPrograms[] = {"voq-configuration", "voq-calibration"};

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult install =
        run("'" VOQ_CMAKE_COMMAND "' --install '" VOQ_BINARY_DIR "' --prefix '" + prefix() + "'");
    // A fatal failure here keeps the test body from running on a partial tree.
    ASSERT_EQ(install.status, 0) << install.output;
  }

  std::string prefix() const { return scratch.path("prefix"); }
  std::string installed(const std::string& relative) const { return prefix() + "/" + relative; }

  testsupport::ScratchEnvironment scratch;
};

TEST_F(Install, EachProgramComesWithAValidDesktopEntryAndItsIcon) {
  ASSERT_EQ(run("command -v desktop-file-validate").status, 0)
      << "desktop-file-validate is missing (Debian package desktop-file-utils; scripts/setup installs it)";
  for (const std::string program : kPrograms) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(isExecutableFile(installed("bin/" + program)));
    const std::string entryPath = installed("share/applications/" + program + ".desktop");
    const CommandResult validation = run("desktop-file-validate '" + entryPath + "'");
    EXPECT_EQ(validation.status, 0);
    EXPECT_EQ(validation.output, "");  // no errors, warnings or hints

    const std::string entry = testsupport::readFile(entryPath);
    EXPECT_EQ(entryValue(entry, "Exec"), program);
    const std::string icon = entryValue(entry, "Icon");
    const std::string svg =
        testsupport::readFile(installed("share/icons/hicolor/scalable/apps/" + icon + ".svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos) << "icon " << icon;
  }
}

TEST_F(Install, UdevRuleGivesTheUserTheBoxInBothModes) {
  const std::string rule = testsupport::readFile(installed("lib/udev/rules.d/70-voq.rules"));
  ASSERT_FALSE(rule.empty());
  for (const unsigned product : {VOQ_USB_APPLICATION_PRODUCT_ID, VOQ_USB_BOOTLOADER_PRODUCT_ID}) {
    // The closing newline makes the match fail if anything follows the uaccess tag on that line.
    const std::string line = "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" + hex4(VOQ_USB_VENDOR_ID) +
                             "\", ATTRS{idProduct}==\"" + hex4(product) + "\", TAG+=\"uaccess\"\n";
    EXPECT_NE(rule.find(line), std::string::npos) << "missing:\n" << line << "in:\n" << rule;
  }
}

}  // namespace
