#pragma once
// Fails steps of the safe commits (the test seam of base/safe_file.h), each
// on the target of one file name, as a full disk does, while the object
// lives; notes whether every one of them came. Tests that use it link
// voq_base.

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/safe_file.h"

namespace testsupport {

class FailingSaveStep {
 public:
  struct Step {
    std::string step;  // "close", "set aside", "replace", "remove" or "put back"
    std::string name;  // the target's file name
  };

  FailingSaveStep(const char* step, const char* name) : FailingSaveStep({Step{step, name}}) {}
  explicit FailingSaveStep(std::initializer_list<Step> steps) {
    steps_.assign(steps.begin(), steps.end());
    hit_.assign(steps_.size(), false);
    base_safe_file_set_fault(fail);
  }
  ~FailingSaveStep() { base_safe_file_set_fault(nullptr); }
  FailingSaveStep(const FailingSaveStep&) = delete;
  FailingSaveStep& operator=(const FailingSaveStep&) = delete;

  static bool hit() {
    return std::all_of(hit_.begin(), hit_.end(), [](bool came) { return came; });
  }

 private:
  static int fail(const char* step, const char* target) {
    const std::string path = target;
    const std::string name = path.substr(path.rfind('/') + 1);
    for (size_t i = 0; i < steps_.size(); ++i) {
      if (steps_[i].step != step || steps_[i].name != name) continue;
      hit_[i] = true;
      return ENOSPC;
    }
    return 0;
  }
  static inline std::vector<Step> steps_;
  static inline std::vector<bool> hit_;
};

}  // namespace testsupport
