/*
 * Checks where the settings and temporary folders are placed and what is refused in their place.
 * Each test makes a ScratchEnvironment first, because the expected paths lie below its root. Some
 * then change an environment variable or plant a folder, link or special file and ask again. The
 * answers must follow such changes at once, so the functions under test can't keep an earlier
 * path.
 */
#include "base/locations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testsupport/scratch.h"
#include "testsupport/special_files.h"

namespace {

using testsupport::ScratchEnvironment;

TEST(Locations, ConfigFolderFollowsXdgThenHome) {
  ScratchEnvironment env;
  char folder[4096];
  ASSERT_EQ(base_config_dir(folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), env.path("home/.config/Kestrova"));

  // A variable that is set but empty counts as unset.
  setenv("XDG_CONFIG_HOME", "", 1);
  ASSERT_EQ(base_config_dir(folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), env.path("home/.config/Kestrova"));

  setenv("XDG_CONFIG_HOME", env.path("elsewhere/deeper").c_str(), 1);
  ASSERT_EQ(base_config_dir(folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), env.path("elsewhere/deeper/Kestrova"));
  struct stat info;
  // The test made neither elsewhere nor deeper, so the call has to create the missing parents too.
  ASSERT_EQ(stat(folder, &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(Locations, TempFolderIsPrivate) {
  ScratchEnvironment env;
  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), env.path("tmp/kestrova-" + std::to_string(getuid())));
  struct stat info;
  ASSERT_EQ(lstat(folder, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Locations, TempFolderOpenToOthersOrALinkIsRefused) {
  ScratchEnvironment env;
  const std::string folder = env.path("tmp/kestrova-" + std::to_string(getuid()));
  char path[4096];

  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  // The mode given to mkdir is cut by the umask; only chmod makes sure that others can write.
  chmod(folder.c_str(), 0777);
  EXPECT_EQ(base_temp_dir(path, sizeof path), -1);

  rmdir(folder.c_str());
  // The link leads to a folder with mode 0700, so the link itself is the only reason left to
  // refuse.
  ASSERT_EQ(mkdir(env.path("real").c_str(), 0700), 0);
  ASSERT_EQ(symlink(env.path("real").c_str(), folder.c_str()), 0);
  EXPECT_EQ(base_temp_dir(path, sizeof path), -1);
}

TEST(Locations, TempFolderBelowARegularFileFails) {
  ScratchEnvironment env;
  ASSERT_TRUE(testsupport::writeFile(env.path("plain"), "x"));
  setenv("TMPDIR", env.path("plain").c_str(), 1);
  char path[4096];
  EXPECT_EQ(base_temp_dir(path, sizeof path), -1);
  EXPECT_EQ(base_temp_fopen("file.txt", "w"), nullptr);
}

TEST(Locations, TempFilesDoNotFollowLinksOrLeaveTheFolder) {
  ScratchEnvironment env;
  FILE* file = base_temp_fopen("dsp_params_send_tmp.txt", "w");
  ASSERT_NE(file, nullptr);
  fputs("hello", file);
  fclose(file);

  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  ASSERT_TRUE(testsupport::writeFile(env.path("victim"), "keep"));
  ASSERT_EQ(symlink(env.path("victim").c_str(), (std::string(folder) + "/link.txt").c_str()), 0);
  EXPECT_EQ(base_temp_fopen("link.txt", "w"), nullptr);
  // Mode w would have emptied the linked file, so its content shows that the link wasn't followed.
  EXPECT_EQ(testsupport::readFile(env.path("victim")), "keep");

  EXPECT_EQ(base_temp_open("../escape.txt", O_WRONLY | O_CREAT, 0600), -1);
  EXPECT_EQ(base_temp_open("..", O_RDONLY, 0), -1);
}

// A FIFO, a device or a folder in a temporary file's place is refused at
// once, whatever the mode, instead of waiting for the other end.
TEST(Locations, TempFilesAreRegularFilesOnly) {
  ScratchEnvironment env;
  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  for (const auto& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    ASSERT_TRUE(testsupport::makeSpecialFile(std::string(folder) + "/" + special.label, special.kind));
    // Opening a FIFO normally waits for the other end, so the guard is set before the first open.
    const testsupport::HangGuard guard(std::string("opening ") + special.label);
    for (const char* mode : {"r", "w", "a", "w+"})
      EXPECT_EQ(base_temp_fopen(special.label, mode), nullptr) << mode;
  }
  // A regular file must still open for both directions, so what was written is read back through
  // the same stream.
  FILE* file = base_temp_fopen("both.txt", "w+");
  ASSERT_NE(file, nullptr);
  fputs("written", file);
  rewind(file);
  char read[16] = {};
  EXPECT_NE(fgets(read, sizeof read, file), nullptr);
  EXPECT_STREQ(read, "written");
  fclose(file);
}

}  // namespace
