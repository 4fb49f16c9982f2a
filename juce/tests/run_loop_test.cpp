// The framework's run loop when a file-descriptor callback runs a nested
// dispatch, as a modal box does: the outer dispatch goes on soundly whatever
// the nested one served, registered or unregistered meanwhile.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace {

// A pipe whose read end a callback watches; the callback counts the calls
// that found bytes and those that found none.
class WatchedPipe {
 public:
  WatchedPipe() { EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~WatchedPipe() {
    unwatch();
    close(fds_[0]);
    close(fds_[1]);
  }
  WatchedPipe(const WatchedPipe&) = delete;
  WatchedPipe& operator=(const WatchedPipe&) = delete;

  void watch(std::function<void()> then = {}) {
    watched_ = true;
    juce::LinuxEventLoop::registerFdCallback(fds_[0], [this, then = std::move(then)](int) {
      (drain() ? withBytes : withoutBytes)++;
      if (then) then();
    });
  }
  void unwatch() {
    if (watched_) juce::LinuxEventLoop::unregisterFdCallback(fds_[0]);
    watched_ = false;
  }
  void makeReady() const { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

  int withBytes = 0;
  int withoutBytes = 0;

 private:
  bool drain() const {
    char buffer[16];
    bool any = false;
    while (read(fds_[0], buffer, sizeof buffer) > 0) any = true;
    return any;
  }

  int fds_[2] = {-1, -1};
  bool watched_ = false;
};

// Two callbacks are ready at once; the first makes forty more ready and runs
// a nested dispatch, which serves them and the second. Back in the outer
// dispatch, the second is not called again for what was served.
TEST(FrameworkRunLoop, ANestedDispatchServingMoreLeavesTheOuterOneSound) {
  const juce::ScopedJuceInitialiser_GUI framework;
  // Made in this order, so their descriptors are dispatched in it.
  WatchedPipe first, second;
  std::array<WatchedPipe, 40> more;
  first.watch([&more] {
    for (auto& pipe : more) pipe.makeReady();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  });
  second.watch();
  for (auto& pipe : more) pipe.watch();

  first.makeReady();
  second.makeReady();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

  for (const WatchedPipe* pipe : {&first, &second}) {
    EXPECT_EQ(pipe->withBytes, 1);
    EXPECT_EQ(pipe->withoutBytes, 0);
  }
  for (const auto& pipe : more) {
    EXPECT_EQ(pipe.withBytes, 1);
    EXPECT_EQ(pipe.withoutBytes, 0);
  }
}

// Two callbacks are ready at once; while the first runs, the second is
// unregistered and what it uses freed, by the first itself or by a callback
// of a nested dispatch. The second is never called.
TEST(FrameworkRunLoop, ACallbackUnregisteredMeanwhileIsNotCalled) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "in a nested dispatch" : "by the first");
    const juce::ScopedJuceInitialiser_GUI framework;
    WatchedPipe first, unregistering, second;
    auto secondsState = std::make_unique<int>(0);
    const auto unregisterSecond = [&] {
      second.unwatch();
      secondsState.reset();
    };
    first.watch([&] {
      if (!nested) return unregisterSecond();
      unregistering.makeReady();
      juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    });
    unregistering.watch(unregisterSecond);
    second.watch([state = secondsState.get()] { ++*state; });

    first.makeReady();
    second.makeReady();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

    EXPECT_EQ(first.withBytes, 1);
    EXPECT_EQ(second.withBytes + second.withoutBytes, 0);
    EXPECT_EQ(secondsState, nullptr);
  }
}

}  // namespace
