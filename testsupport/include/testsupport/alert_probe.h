#pragma once
// Hands every alert to a test before the UI services installed before it
// answer it: to paint the alert's window, or to note its icon.

#include <functional>
#include <memory>
#include <utility>

#include "ui/services.h"

namespace testsupport {

class AlertProbe {
 public:
  explicit AlertProbe(std::function<void(const ui::Alert&)> seen) {
    auto probe = std::make_unique<Probe>(std::move(seen));
    Probe* installed = probe.get();
    installed->inner = ui::install(std::move(probe));
  }
  ~AlertProbe() {
    auto probe = ui::install(nullptr);
    ui::install(std::move(static_cast<Probe&>(*probe).inner));
  }
  AlertProbe(const AlertProbe&) = delete;
  AlertProbe& operator=(const AlertProbe&) = delete;

 private:
  struct Probe final : ui::Services {
    explicit Probe(std::function<void(const ui::Alert&)> seenAlert) : seen(std::move(seenAlert)) {}
    int alert(const ui::Alert& alert) override {
      seen(alert);
      return inner->alert(alert);
    }
    std::optional<juce::File> chooseFile(const ui::FileRequest& request) override {
      return inner->chooseFile(request);
    }
    bool runTask(ui::ProgressTask& task) override { return inner->runTask(task); }

    std::function<void(const ui::Alert&)> seen;
    std::unique_ptr<ui::Services> inner;
  };
};

}  // namespace testsupport
