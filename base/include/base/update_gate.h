#pragma once
// Keeps a real-time reader and an updating thread apart on data too large
// for a hand-off by copy (response buffers, a renderer's convolvers).
//
// The reader never waits: while an update runs, tryEnter() refuses and the
// reader goes on without the data (keeps what it had, or plays silence).
// The writer waits in beginUpdate() only for a reader that is inside to
// leave, which takes at most one block. One reader thread and one writer
// thread at a time.
//
// Each side stores its own flag and then loads the other's, all in one
// sequentially consistent order, so at least one of them sees the other:
// a reader that saw no update is waited for, and a writer that saw no
// reader keeps every later reader out until endUpdate(). The flags' release
// stores and acquire loads order the data accesses on either side.

#include <atomic>
#include <thread>

class UpdateGate {
 public:
  // Reader: true when it may use the data now; leave() must follow.
  bool tryEnter() {
    reading_.store(true);
    if (!updating_.load()) return true;
    reading_.store(false, std::memory_order_release);
    return false;
  }
  void leave() { reading_.store(false, std::memory_order_release); }

  // Writer: no reader enters from here on, and one that is inside has left
  // when this returns.
  void beginUpdate() {
    updating_.store(true);
    while (reading_.load()) std::this_thread::yield();
  }
  void endUpdate() { updating_.store(false, std::memory_order_release); }

  bool updating() const { return updating_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> reading_{false};
  std::atomic<bool> updating_{false};
};
