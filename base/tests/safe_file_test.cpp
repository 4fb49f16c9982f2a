#include "base/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testsupport/failing_save_step.h"
#include "testsupport/scratch.h"

namespace {

using testsupport::FailingSaveStep;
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

// A commit group of two files over old ones and one removal, as a project
// save with its recordings is.
class SafeFileGroup : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "r"})
      ASSERT_TRUE(writeFile(env.path(name), std::string("old ") + name));
  }
  int commit() {
    base_safe_file a, b;
    if (base_safe_file_open(&a, env.path("a").c_str()) != 0 ||
        base_safe_file_open(&b, env.path("b").c_str()) != 0)
      return -2;
    fputs("new a", a.fp);
    fputs("new b", b.fp);
    base_safe_file* files[] = {&a, &b};
    const std::string removal = env.path("r");
    const char* removals[] = {removal.c_str()};
    return base_safe_file_commit_group(files, 2, removals, 1);
  }
  void expectOld() {
    for (const char* name : {"a", "b", "r"}) EXPECT_EQ(readFile(env.path(name)), std::string("old ") + name);
    EXPECT_EQ(filesIn(env.root()), 5u);  // home, tmp and the three
  }

  ScratchEnvironment env;
};

TEST_F(SafeFileGroup, AStepThatFailsLeavesEveryTargetAsItWas) {
  const struct {
    const char* step;
    const char* name;
  } rows[] = {{"close", "a"},     {"close", "b"},   {"set aside", "r"},
              {"set aside", "a"}, {"replace", "a"}, {"replace", "b"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.step) + " " + row.name);
    const FailingSaveStep failing(row.step, row.name);
    errno = 0;
    EXPECT_EQ(commit(), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(FailingSaveStep::hit());
    expectOld();
  }
}

// The last replacement keeps nothing aside: nothing after it can fail.
TEST_F(SafeFileGroup, AllStepsDoneReplaceTheTargetsAndRemoveTheRemovals) {
  {
    const FailingSaveStep failing("set aside", "b");
    EXPECT_EQ(commit(), 0);
    EXPECT_FALSE(FailingSaveStep::hit());
  }
  EXPECT_EQ(readFile(env.path("a")), "new a");
  EXPECT_EQ(readFile(env.path("b")), "new b");
  EXPECT_FALSE(std::filesystem::exists(env.path("r")));
  EXPECT_EQ(filesIn(env.root()), 4u);
}

// A folder where the second file goes: its rename fails, and the first file
// and the removal come back.
TEST_F(SafeFileGroup, ARenameTheSystemRefusesPutsTheEarlierStepsBack) {
  std::filesystem::remove(env.path("b"));
  std::filesystem::create_directories(env.path("b/inside"));
  EXPECT_EQ(commit(), -1);
  EXPECT_EQ(readFile(env.path("a")), "old a");
  EXPECT_EQ(readFile(env.path("r")), "old r");
  EXPECT_TRUE(std::filesystem::is_directory(env.path("b/inside")));
  EXPECT_EQ(filesIn(env.root()), 5u);
}

}  // namespace
