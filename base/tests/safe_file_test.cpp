#include "base/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/scratch.h"

namespace {

using testsupport::readFile;
using testsupport::ScratchEnvironment;
using testsupport::writeFile;

size_t filesIn(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(SafeFile, CommitReplacesTheTargetAndKeepsItsMode) {
  ScratchEnvironment env;
  const std::string target = env.path("settings.voq");
  ASSERT_TRUE(writeFile(target, "old"));
  chmod(target.c_str(), 0640);

  base_safe_file file;
  ASSERT_EQ(base_safe_file_open(&file, target.c_str()), 0);
  fputs("new contents", file.fp);
  EXPECT_EQ(readFile(target), "old");
  ASSERT_EQ(base_safe_file_commit(&file), 0);

  EXPECT_EQ(readFile(target), "new contents");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(filesIn(env.root()), 3u);  // home, tmp and the target
}

TEST(SafeFile, AbortLeavesTheOldFile) {
  ScratchEnvironment env;
  const std::string target = env.path("settings.voq");
  ASSERT_TRUE(writeFile(target, "old"));
  base_safe_file file;
  ASSERT_EQ(base_safe_file_open(&file, target.c_str()), 0);
  fputs("half written", file.fp);
  base_safe_file_abort(&file);
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(filesIn(env.root()), 3u);
}

TEST(SafeFile, FailedWriteLeavesTheOldFile) {
  ScratchEnvironment env;
  // Renaming a file over a non-empty folder fails: the commit must report it
  // and clean up.
  const std::string target = env.path("busy");
  std::filesystem::create_directories(target + "/inside");
  base_safe_file file;
  ASSERT_EQ(base_safe_file_open(&file, target.c_str()), 0);
  fputs("data", file.fp);
  EXPECT_EQ(base_safe_file_commit(&file), -1);
  EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
  EXPECT_EQ(filesIn(env.root()), 3u);
}

TEST(SafeFile, MissingFolderFailsToOpen) {
  ScratchEnvironment env;
  base_safe_file file;
  EXPECT_EQ(base_safe_file_open(&file, env.path("no/such/folder.voq").c_str()), -1);
  EXPECT_EQ(file.fp, nullptr);
}

}  // namespace
