#include "ui/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "base/locations.h"
#include "testsupport/file_modes.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

namespace {

// The command lines a running instance heard; it answers when it shows.
struct Heard {
  std::vector<juce::String> lines;
  bool shows = true;
  ui::InstanceLock::AnotherStart sink() {
    return [this](const juce::String& line) {
      lines.push_back(line);
      return shows;
    };
  }
};

// A later start, which waits for its answer, as a process of its own does
// while the running one goes on with its message loop.
bool handOverWhileRunning(const juce::String& program, const juce::String& commandLine, int waitMs) {
  auto answered = std::async(std::launch::async, [&] {
    ui::InstanceLock later(program, {});
    return later.heldElsewhere() && later.handOver(commandLine, waitMs);
  });
  testsupport::pumpMessagesUntil(
      [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
  return answered.get();
}

// One instance per program and user: a later start finds the lock held,
// with the running process's number in it, and hands its command line (one
// line) to the running instance, which answers when it shows; another
// program's lock is its own.
TEST(InstanceLock, ALaterStartHandsItsCommandLineToTheFirstAndHearsItsAnswer) {
  testsupport::ScratchEnvironment env;
  Heard heard;
  ui::InstanceLock first("Program", heard.sink());
  ASSERT_FALSE(first.heldElsewhere());
  EXPECT_EQ(ui::InstanceLock("Program", {}).holder(), getpid());

  EXPECT_TRUE(handOverWhileRunning("Program", "--simulate\nVOQ08A", 30000));
  EXPECT_EQ(heard.lines, std::vector<juce::String>{"--simulate VOQ08A"});

  // Nothing on the screen: no answer within the wait.
  heard.shows = false;
  EXPECT_FALSE(handOverWhileRunning("Program", "again", 300));
  EXPECT_EQ(heard.lines, (std::vector<juce::String>{"--simulate VOQ08A", "again"}));

  EXPECT_FALSE(ui::InstanceLock("Other", {}).heldElsewhere());
  EXPECT_TRUE(first.failure().isEmpty());
  EXPECT_TRUE(ui::InstanceLock("Program", {}).failure().isEmpty());
}

// As an ordinary user, a lock that cannot be taken says why: its folder may
// not be written (mode 0500), or it is open to others, and so refused.
TEST(InstanceLock, ALockThatCannotBeTakenSaysWhy) {
  testsupport::ScratchEnvironment env;
  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  const struct {
    mode_t mode;
    std::string said;
  } rows[] = {{0500, std::string(folder) + "/Program.lock: Permission denied"}, {0777, "Permission denied"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.said);
    ASSERT_EQ(chmod(folder, row.mode), 0);
    {
      const testsupport::HeldToFileModes ordinaryUser;
      ASSERT_TRUE(ordinaryUser.held());
      const ui::InstanceLock lock("Program", {});
      EXPECT_FALSE(lock.heldElsewhere());
      EXPECT_EQ(lock.failure(), juce::String(row.said));
    }
    ASSERT_EQ(chmod(folder, 0700), 0);
  }
}

// What an instance leaves behind (its lock goes with it, a file where the
// FIFO was, text that is no command line) never keeps the next one from
// starting and hearing later starts; a line longer than a start writes is
// dropped, also when one read takes it whole.
TEST(InstanceLock, WhatAnInstanceLeftBehindIsTakenOver) {
  testsupport::ScratchEnvironment env;
  { ui::InstanceLock gone("Program", {}); }
  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  const std::string fifoPath = std::string(folder) + "/Program.fifo";
  ASSERT_EQ(unlink(fifoPath.c_str()), 0);
  ASSERT_TRUE(testsupport::writeFile(fifoPath, "not a FIFO"));

  Heard heard;
  ui::InstanceLock running("Program", heard.sink());
  ASSERT_FALSE(running.heldElsewhere());
  const int fifo = base_temp_open("Program.fifo", O_WRONLY | O_NONBLOCK, 0);
  ASSERT_GE(fifo, 0);
  const std::string junk = std::string(10000, 'x') + "\n" + "1 " + std::string(600, 'y') + "\n";
  ASSERT_EQ(write(fifo, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
  close(fifo);
  EXPECT_TRUE(handOverWhileRunning("Program", "again", 30000));
  EXPECT_EQ(heard.lines, std::vector<juce::String>{"again"});
}

// A lock that names no process (written by an older version, or not yet)
// names none.
TEST(InstanceLock, ALockWithoutAProcessNumberNamesNone) {
  testsupport::ScratchEnvironment env;
  ui::InstanceLock first("Program", {});
  for (const char* text : {"", "12a\n", "-5\n", "99999999999\n"}) {
    SCOPED_TRACE(text);
    const int fd = base_temp_open("Program.lock", O_WRONLY | O_TRUNC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
    close(fd);
    EXPECT_EQ(ui::InstanceLock("Program", {}).holder(), 0);
  }
}

}  // namespace
