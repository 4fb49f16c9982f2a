/*
 * Holds back one task so that a test can cancel it before its work starts. Slowing stands in front
 * of the installed services and passes calls on to them, except for a task with the chosen title:
 * that one runs inside a HeldTask, through the real services. SlowTasks puts Slowing in place and
 * takes it out again.
 */
#include "testsupport/slow_tasks.h"

#include <chrono>
#include <thread>

#include "ui/real_services.h"

namespace testsupport {
namespace {

constexpr auto kLongestWait = std::chrono::minutes(1);

// The task, held back until it is cancelled, run with this one's window.
class HeldTask final : public ui::ProgressTask, private ui::ProgressTask::Host {
 public:
  explicit HeldTask(ui::ProgressTask& task)
      : ProgressTask(task.settings().title, task.settings().hasProgressBar, task.settings().hasCancelButton,
                     task.settings().cancellingTimeOutMs, task.settings().cancelButtonText),
        task_(task) {}

  void run() override {
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    // Without a cancel the wait ends after a minute and the task runs all the same.
    while (!threadShouldExit() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Attached around run(), so that the task's progress, status and exit checks go through this
    // one.
    task_.attach(this);
    task_.run();
    task_.attach(nullptr);
  }

 private:
  void progressChanged(double progress) override { setProgress(progress); }
  void statusChanged(const juce::String& message) override { setStatusMessage(message); }
  bool shouldExit() const override { return threadShouldExit(); }

  ui::ProgressTask& task_;
};

class Slowing final : public ui::Services {
 public:
  explicit Slowing(const juce::String& title) : title_(title) {}

  int alert(const ui::Alert& alert) override { return inner->alert(alert); }
  std::optional<juce::File> chooseFile(const ui::FileRequest& request) override {
    return inner->chooseFile(request);
  }
  bool runTask(ui::ProgressTask& task) override {
    if (task.settings().title != title_) return inner->runTask(task);
    HeldTask held(task);
    return real_->runTask(held);
  }

  std::unique_ptr<ui::Services> inner;

 private:
  juce::String title_;
  std::unique_ptr<ui::Services> real_ = ui::makeRealServices();
};

}  // namespace

SlowTasks::SlowTasks(const juce::String& title) {
  auto slowing = std::make_unique<Slowing>(title);
  Slowing* installed = slowing.get();
  installed->inner = ui::install(std::move(slowing));
  // With no services installed before, the calls passed on still need somewhere to go.
  if (!installed->inner) installed->inner = ui::makeRealServices();
}

SlowTasks::~SlowTasks() {
  auto slowing = ui::install(nullptr);
  // The cast needs Slowing to be the services in place now, so nested scopes have to end in
  // reverse order.
  ui::install(std::move(static_cast<Slowing&>(*slowing).inner));
}

}  // namespace testsupport
