#include "ui/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/locations.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

namespace {

// The command lines a running instance heard.
struct Heard {
  std::vector<juce::String> lines;
  ui::InstanceLock::AnotherStart sink() {
    return [this](const juce::String& line) { lines.push_back(line); };
  }
};

// One instance per program and user: a later start finds the lock held and
// hands its command line (one line) to the running instance; another
// program's lock is its own.
TEST(InstanceLock, ALaterStartHandsItsCommandLineToTheFirst) {
  testsupport::ScratchEnvironment env;
  Heard heard;
  ui::InstanceLock first("Program", heard.sink());
  ASSERT_FALSE(first.heldElsewhere());
  {
    ui::InstanceLock second("Program", {});
    ASSERT_TRUE(second.heldElsewhere());
    EXPECT_TRUE(second.handOver("--simulate\nVOQ08A"));
  }
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return !heard.lines.empty(); }));
  EXPECT_EQ(heard.lines, std::vector<juce::String>{"--simulate VOQ08A"});
  EXPECT_FALSE(ui::InstanceLock("Other", {}).heldElsewhere());
}

// What an instance leaves behind (its lock goes with it, a file where the
// FIFO was, text that is no command line) never keeps the next one from
// starting and hearing later starts.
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
  const std::string junk = std::string(10000, 'x') + "\n";
  ASSERT_EQ(write(fifo, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
  close(fifo);
  EXPECT_TRUE(ui::InstanceLock("Program", {}).handOver("again"));
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return !heard.lines.empty(); }));
  EXPECT_EQ(heard.lines, std::vector<juce::String>{"again"});
}

}  // namespace
