#pragma once
// Fails one step of the safe commits (the test seam of base/safe_file.h) on
// the target of one file name, as a full disk does, while the object lives;
// notes whether that step came. Tests that use it link voq_base.

#include <cerrno>
#include <string>

#include "base/safe_file.h"

namespace testsupport {

class FailingSaveStep {
 public:
  // step: "close", "set aside", "replace", "remove" or "put back"; name: the
  // target's file name.
  FailingSaveStep(const char* step, const char* name) {
    step_ = step;
    name_ = name;
    hit_ = false;
    base_safe_file_set_fault(fail);
  }
  ~FailingSaveStep() { base_safe_file_set_fault(nullptr); }
  FailingSaveStep(const FailingSaveStep&) = delete;
  FailingSaveStep& operator=(const FailingSaveStep&) = delete;

  static bool hit() { return hit_; }

 private:
  static int fail(const char* step, const char* target) {
    const std::string path = target;
    if (step_ != step || path.substr(path.rfind('/') + 1) != name_) return 0;
    hit_ = true;
    return ENOSPC;
  }
  static inline std::string step_, name_;
  static inline bool hit_ = false;
};

}  // namespace testsupport
