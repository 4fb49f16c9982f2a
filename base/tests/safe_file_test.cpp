#include "base/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "testsupport/linked_files.h"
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

// A file a dotfiles folder links in: a save writes the file the link names,
// through a temporary file in its folder, alone and in a group, and the link
// stays.
TEST(SafeFile, ASaveThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  for (const testsupport::LinkShape& shape : testsupport::linkShapes()) {
    SCOPED_TRACE(shape.label);
    for (const bool group : {false, true}) {
      SCOPED_TRACE(group ? "in a group" : "alone");
      ScratchEnvironment env;
      const testsupport::LinkedFile linked =
          shape.make(env.path("files/config/x.settings"), env.path("files"), "old");
      ASSERT_FALSE(linked.path.empty());
      if (shape.targetThere) chmod(linked.target.c_str(), 0640);
      base_safe_file file, other;
      ASSERT_EQ(base_safe_file_open(&file, linked.path.c_str()), 0);
      fputs("new contents", file.fp);
      if (group) {
        ASSERT_EQ(base_safe_file_open(&other, env.path("other").c_str()), 0);
        base_safe_file* files[] = {&file, &other};
        ASSERT_EQ(base_safe_file_commit_group(files, 2, nullptr, 0, nullptr, nullptr), 0);
      } else {
        ASSERT_EQ(base_safe_file_commit(&file), 0);
      }
      testsupport::expectSavedThroughLink(linked, "new contents");
      struct stat info;
      ASSERT_EQ(stat(linked.target.c_str(), &info), 0);
      if (shape.targetThere) {
        EXPECT_EQ(info.st_mode & 0777, 0640u);
      }
    }
  }
}

// Links that lead round for ever name no file: nothing is written.
TEST(SafeFile, LinksWithoutEndAreRefused) {
  ScratchEnvironment env;
  const std::string a = env.path("a.voq"), b = env.path("b.voq");
  ASSERT_EQ(symlink("b.voq", a.c_str()), 0);
  ASSERT_EQ(symlink("a.voq", b.c_str()), 0);
  base_safe_file file;
  EXPECT_EQ(base_safe_file_open(&file, a.c_str()), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(filesIn(env.root()), 4u);  // home, tmp and the two links
}

TEST(SafeFile, MissingFolderFailsToOpen) {
  ScratchEnvironment env;
  base_safe_file file;
  EXPECT_EQ(base_safe_file_open(&file, env.path("no/such/folder.voq").c_str()), -1);
  EXPECT_EQ(file.fp, nullptr);
}

// ==== Groups ====

// How a group commit keeps the old files while it may still fail.
struct Keeping {
  const char* name;
  bool linksRefused;  // as on a file system without hard links
};

std::ostream& operator<<(std::ostream& out, const Keeping& keeping) { return out << keeping.name; }

// A commit group of two files over old ones and two removals, as a project
// save with its recordings is, in a folder of its own. The test seam watches
// every step: before each, every target must be there with its old or its
// new content (or not there, when it had no file), and every removal there
// until it is removed. It fails the steps in `failing` and, as the file
// system would, refuses hard links when the parameter says so.
class SafeFileGroup : public testing::TestWithParam<Keeping> {
 protected:
  void SetUp() override {
    current = this;
    base_safe_file_set_fault(seamStep);
    useFolder("group");
  }
  void TearDown() override {
    base_safe_file_set_fault(nullptr);
    current = nullptr;
  }

  // A fresh folder with old a, b, r and s (a kept from others' eyes).
  void useFolder(const std::string& name) {
    folder = env.path(name);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const char* file : {"a", "b", "r", "s"})
      ASSERT_TRUE(writeFile(path(file), std::string("old ") + file));
    chmod(path("a").c_str(), 0640);
    failing.clear();
    seen.clear();
    wrong.clear();
    startedWithout.clear();
    removed_.clear();
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }

  // New a and b, then r and s removed, as one change.
  int commit(base_safe_file_unrestored* unrestored = nullptr, size_t* unrestoredCount = nullptr) {
    base_safe_file a, b;
    if (base_safe_file_open(&a, path("a").c_str()) != 0 || base_safe_file_open(&b, path("b").c_str()) != 0)
      return -3;
    fputs("new a", a.fp);
    fputs("new b", b.fp);
    base_safe_file* files[] = {&a, &b};
    const std::string r = path("r"), s = path("s");
    const char* removals[] = {r.c_str(), s.c_str()};
    return base_safe_file_commit_group(files, 2, removals, 2, unrestored, unrestoredCount);
  }

  void expectOld(const std::string& name) {
    EXPECT_EQ(readFile(path(name)), "old " + name) << name;
    if (name == "a") {
      struct stat info {};
      ASSERT_EQ(stat(path(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
  }
  void expectAllOld() {
    for (const char* name : {"a", "b", "r", "s"}) expectOld(name);
    EXPECT_EQ(filesIn(folder), 4u) << "no temporary file, no second name";
  }

  std::map<std::string, int> failing;    // "step name": the error it fails with
  std::vector<std::string> seen;         // every step as "step name", in order
  std::vector<std::string> wrong;        // what the folder showed wrong before a step
  std::set<std::string> startedWithout;  // targets that had no file
  std::string folder;
  ScratchEnvironment env;

 private:
  static int seamStep(const char* step, const char* target) {
    const std::string name = std::filesystem::path(target).filename().string();
    const std::string seenStep = std::string(step) + " " + name;
    current->lookAtFolder(seenStep);
    current->seen.push_back(seenStep);
    const auto fails = current->failing.find(seenStep);
    const int error = fails != current->failing.end() ? fails->second : 0;
    if (error == 0 && std::string(step) == "remove") current->removed_.insert(name);
    if (error == 0 && std::string(step) == "set aside" && GetParam().linksRefused) return EPERM;
    return error;
  }

  void lookAtFolder(const std::string& beforeStep) {
    for (const std::string name : {"a", "b"}) {
      const std::string content = readFile(path(name));
      const bool there = std::filesystem::exists(path(name));
      if (there ? content != "old " + name && content != "new " + name : !startedWithout.count(name))
        wrong.push_back("before " + beforeStep + ": " + name + " holds \"" + content + "\"");
    }
    for (const std::string name : {"r", "s"})
      if (!removed_.count(name) && readFile(path(name)) != "old " + name)
        wrong.push_back("before " + beforeStep + ": " + name + " is not there");
  }

  std::set<std::string> removed_;
  static inline SafeFileGroup* current = nullptr;
};

// The files in their order, then the removals; the last step keeps nothing
// aside, as nothing after it can fail.
TEST_P(SafeFileGroup, EveryTargetIsThereBeforeEveryStep) {
  EXPECT_EQ(commit(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"close a", "close b", "set aside a", "replace a", "set aside b",
                                            "replace b", "set aside r", "remove r", "remove s"}));
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_EQ(readFile(path("a")), "new a");
  EXPECT_EQ(readFile(path("b")), "new b");
  EXPECT_FALSE(std::filesystem::exists(path("r")));
  EXPECT_FALSE(std::filesystem::exists(path("s")));
  EXPECT_EQ(filesIn(folder), 2u);
}

TEST_P(SafeFileGroup, AStepThatFailsLeavesEveryTargetAsItWas) {
  for (const char* step : {"close a", "close b", "set aside a", "set aside b", "set aside r", "replace a",
                           "replace b", "remove r", "remove s"}) {
    SCOPED_TRACE(step);
    useFolder(std::string("failing ") + step);
    failing = {{step, ENOSPC}};
    errno = 0;
    EXPECT_EQ(commit(), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_NE(std::find(seen.begin(), seen.end(), step), seen.end()) << "the commit has no such step";
    EXPECT_EQ(wrong, std::vector<std::string>{});
    expectAllOld();
  }
}

// A put-back that fails leaves the old content under its second name, which
// the commit names, and the other targets as they were.
TEST_P(SafeFileGroup, APutBackThatFailsNamesTheFileThatHoldsTheOldContent) {
  const struct {
    const char* label;
    const char* failingStep;
    const char* notPutBack;
    bool hadFile;
    size_t filesLeft;  // the targets there and the second name
  } rows[] = {
      {"a replaced file", "replace b", "a", true, 5},
      {"a removed file", "remove s", "r", true, 4},
      {"a new file", "replace b", "a", false, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    useFolder(row.label);
    if (!row.hadFile) {
      std::filesystem::remove(path(row.notPutBack));
      startedWithout = {row.notPutBack};
    }
    failing = {{row.failingStep, ENOSPC}, {std::string("put back ") + row.notPutBack, EIO}};
    std::vector<base_safe_file_unrestored> unrestored(4);
    size_t unrestoredCount = 99;
    errno = 0;
    EXPECT_EQ(commit(unrestored.data(), &unrestoredCount), -2);
    EXPECT_EQ(errno, ENOSPC) << "why the commit failed";
    EXPECT_EQ(wrong, std::vector<std::string>{});
    ASSERT_EQ(unrestoredCount, 1u);
    const std::string target = path(row.notPutBack);
    EXPECT_EQ(unrestored[0].target, target);
    const std::string oldContent = unrestored[0].old_content;
    const std::string isNow = row.notPutBack == std::string("a") ? "new a" : "";
    EXPECT_EQ(readFile(target), isNow);
    if (row.hadFile) {
      EXPECT_EQ(oldContent.rfind(target + ".", 0), 0u) << oldContent << " is beside the target";
      EXPECT_EQ(readFile(oldContent), std::string("old ") + row.notPutBack);
    } else {
      EXPECT_EQ(oldContent, "");
    }
    for (const char* name : {"a", "b", "r", "s"})
      if (name != std::string(row.notPutBack)) expectOld(name);
    EXPECT_EQ(filesIn(folder), row.filesLeft) << "no temporary file";
  }
}

// A folder where the second file goes: its rename fails, and the first file
// comes back.
TEST_P(SafeFileGroup, ARenameTheSystemRefusesPutsTheEarlierStepsBack) {
  std::filesystem::remove(path("b"));
  std::filesystem::create_directories(path("b/inside"));
  EXPECT_EQ(commit(), -1);
  expectOld("a");
  expectOld("r");
  expectOld("s");
  EXPECT_TRUE(std::filesystem::is_directory(path("b/inside")));
  EXPECT_EQ(filesIn(folder), 4u);
}

const Keeping keepings[] = {{"HardLinks", false}, {"CopiesWhereHardLinksAreRefused", true}};
INSTANTIATE_TEST_SUITE_P(Keeping, SafeFileGroup, testing::ValuesIn(keepings),
                         [](const testing::TestParamInfo<Keeping>& info) { return info.param.name; });

}  // namespace
