// Creating a folder with the framework while others create the same one, as
// two processes of a parallel build do: each creator succeeds.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/scratch.h"

namespace {

TEST(FrameworkFolders, CreatorsOfOneDeepFolderAtOnceAllSucceed) {
  testsupport::ScratchEnvironment env;
  constexpr int kCreators = 16;
  for (int round = 0; round < 40; ++round) {
    const juce::File folder(env.path("round" + std::to_string(round) + "/a/b/c/d/e/f/g/h"));
    std::atomic<int> waiting{kCreators};
    std::atomic<int> failed{0};
    std::vector<std::thread> creators;
    for (int i = 0; i < kCreators; ++i)
      creators.emplace_back([&] {
        // All start together, so that their calls overlap.
        for (--waiting; waiting > 0;) std::this_thread::yield();
        if (folder.createDirectory().failed()) ++failed;
      });
    for (auto& creator : creators) creator.join();
    EXPECT_EQ(failed, 0) << "round " << round;
    EXPECT_TRUE(folder.isDirectory());
  }
}

TEST(FrameworkFolders, AFileWhereAFolderShouldBeStaysAFailure) {
  testsupport::ScratchEnvironment env;
  ASSERT_TRUE(testsupport::writeFile(env.path("taken"), "a file"));
  EXPECT_TRUE(juce::File(env.path("taken")).createDirectory().failed());
  EXPECT_TRUE(juce::File(env.path("taken/below")).createDirectory().failed());
}

}  // namespace
