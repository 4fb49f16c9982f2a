/*
 * Answers the dialogs and tasks of the code under test from queued expectations and keeps a record
 * of what came up. Setup calls fill the queues under `mutex_`; `alert` and `chooseFile` take the
 * front entry under the lock, release it, then run the test's callbacks, so these may call back
 * into the object. An expectation is used up even when it does not match. `runTask` picks up a
 * pending cancel or action and attaches a `TaskHost`, through which the task's thread writes into
 * its record. Real chooser windows are worked by timers that run inside the chooser's own modal
 * loop.
 */
#include "sim/scripted_ui.h"

#include <thread>
#include <utility>

#include "ui/real_services.h"

namespace sim {
namespace {

// Two waits use this limit, each with its own start: 30 s for the window to show, then 30 s for it
// to close once the steps have run.
constexpr juce::uint32 chooserPatienceMs = 30000;

// Ends a chooser window that the test's steps left up, so that a failed step
// fails the test instead of leaving the window's modal loop running for
// ever; `fail` says so.
void endWhenLeftUp(juce::Component::SafePointer<juce::Component> window, std::function<void()> fail,
                   juce::uint32 since) {
  // The safe pointer turns null when the window is deleted. Passing false also counts a window
  // that has another modal box above it, so a question on top of the chooser does not end the
  // watch.
  if (window == nullptr || !window->isCurrentlyModal(false)) return;
  // Unsigned subtraction stays right when the counter wraps: from 4294967000 to 5000 is 5296 ms.
  if (juce::Time::getMillisecondCounter() - since > chooserPatienceMs) {
    fail();
    window->exitModalState(0);
    return;
  }
  // A timer rather than a wait, since blocking here would stop the message thread that has to
  // close the window. `mutable` lets `fail` be moved on to the next round.
  juce::Timer::callAfterDelay(100, [window, fail = std::move(fail), since]() mutable {
    endWhenLeftUp(window, std::move(fail), since);
  });
}

// Runs `user` once a chooser window is the modal box on top and shown, from
// the message loop its modal loop runs; `fail` when none shows in 30 s, or
// when the window is still up 30 s after `user` returned.
void whenChooserWindowShows(std::function<void(juce::Component&)> user, std::function<void()> fail,
                            juce::uint32 since) {
  // Index 0 is the frontmost modal component. With no modal component, or another kind of box in
  // front, the cast gives null and the polling goes on.
  auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
  auto* window = dynamic_cast<juce::FileChooserDialogBox*>(modal);
  if (window != nullptr && window->isShowing()) {
    // Taken before `user` runs, as its steps may close and delete the window.
    const juce::Component::SafePointer<juce::Component> shown(window);
    user(*window);
    // The clock starts afresh: a window that came up after 29 s still gets the full 30 s to close.
    endWhenLeftUp(shown, std::move(fail), juce::Time::getMillisecondCounter());
    return;
  }
  if (juce::Time::getMillisecondCounter() - since > chooserPatienceMs) {
    fail();
    return;
  }
  juce::Timer::callAfterDelay(10, [user = std::move(user), fail = std::move(fail), since]() mutable {
    whenChooserWindowShows(std::move(user), std::move(fail), since);
  });
}

}  // namespace

// Carries a running task's reports into its entry in `shown_`. The owner's mutex guards them,
// because the task may run on a worker while other threads read the record.
class ScriptedUi::TaskHost final : public ui::ProgressTask::Host {
 public:
  TaskHost(ScriptedUi& owner, size_t entry, std::optional<int> cancelAfter, std::function<void()> during)
      : owner_(owner), entry_(entry), cancelAfter_(cancelAfter), during_(std::move(during)) {}

  void progressChanged(double progress) override {
    {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      owner_.shown_[entry_].progress.push_back(progress);
      ++updates_;
    }
    // Runs after the lock is released, since the action may bring up dialogs that need the same
    // non-recursive mutex. The exchange empties the member first, so later updates do not run it
    // again.
    if (during_) std::exchange(during_, {})();
  }
  void statusChanged(const juce::String& message) override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    owner_.shown_[entry_].status.add(message);
  }
  // With a limit of 3 this is false after two updates and true from the third on; with 0 it is
  // true before any progress. Without a limit it stays false.
  bool shouldExit() const override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    return cancelAfter_ && updates_ >= *cancelAfter_;
  }

 private:
  ScriptedUi& owner_;
  // An index and not a pointer, because `shown_` may reallocate when other dialogs are recorded
  // during the task.
  size_t entry_;
  std::optional<int> cancelAfter_;
  std::function<void()> during_;  // the task thread's own
  int updates_ = 0;
};

ScriptedUi& ScriptedUi::expectAlert(const juce::String& title, const juce::String& message,
                                    const juce::String& buttonText,
                                    std::function<void(juce::Component*)> prepare) {
  std::lock_guard<std::mutex> lock(mutex_);
  alerts_.push_back({title, message, buttonText, std::nullopt, std::move(prepare)});
  return *this;
}

ScriptedUi& ScriptedUi::expectAlertKey(const juce::String& title, const juce::String& message,
                                       const juce::KeyPress& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The key being set is what makes `alert` search shortcuts instead of the button text, which
  // stays empty here.
  alerts_.push_back({title, message, {}, key, {}});
  return *this;
}

ScriptedUi& ScriptedUi::answerChooser(std::optional<juce::File> file, std::function<void()> whileShown) {
  std::lock_guard<std::mutex> lock(mutex_);
  choosers_.push_back({std::move(file), std::move(whileShown), {}, {}});
  return *this;
}

ScriptedUi& ScriptedUi::useChooserWindow(std::function<void(juce::Component& window)> user) {
  std::lock_guard<std::mutex> lock(mutex_);
  choosers_.push_back({std::nullopt, {}, std::move(user), {}});
  return *this;
}

ScriptedUi& ScriptedUi::useSystemChooser(std::function<void()> user) {
  std::lock_guard<std::mutex> lock(mutex_);
  choosers_.push_back({std::nullopt, {}, {}, std::move(user)});
  return *this;
}

// There is one slot, not a queue: a second call before a task takes the first replaces it. An
// empty title matches whichever task comes next.
ScriptedUi& ScriptedUi::cancelNextTaskAfter(int progressUpdates, const juce::String& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelAfter_ = progressUpdates;
  cancelTitle_ = title;
  return *this;
}

ScriptedUi& ScriptedUi::duringTask(const juce::String& title, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  duringTitle_ = title;
  duringAction_ = std::move(action);
  return *this;
}

ScriptedUi& ScriptedUi::runTasksInline(bool inlineRun) {
  std::lock_guard<std::mutex> lock(mutex_);
  inline_ = inlineRun;
  return *this;
}

std::vector<ScriptedUi::Shown> ScriptedUi::shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

// Counts alerts and choosers; a cancel or a `duringTask` action that no task has taken is not
// included.
size_t ScriptedUi::pendingExpectations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return alerts_.size() + choosers_.size();
}

// Called with `mutex_` released, so the callback may read `shown()`.
void ScriptedUi::fail(const juce::String& text) {
  if (onFailure) onFailure(text);
}

size_t ScriptedUi::record(Shown shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back(std::move(shown));
  return shown_.size() - 1;
}

int ScriptedUi::alert(const ui::Alert& alert) {
  Shown entry{"alert", alert.title, alert.message, {}, 0, {}, {}, {}};
  for (const auto& b : alert.buttons) {
    entry.buttons.add(b.text);
    if (!b.enabled) entry.disabledButtons.add(b.text);
  }

  std::optional<Expected> expected;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alerts_.empty()) {
      expected = std::move(alerts_.front());
      alerts_.pop_front();
    }
  }
  // Without an answer the box is closed as Escape would close it.
  const juce::KeyPress escape(juce::KeyPress::escapeKey);
  const juce::KeyPress key = expected && expected->key ? *expected->key : escape;
  const ui::Button* pressed = nullptr;
  bool matched = false;

  if (!expected) {
    fail("Unexpected alert \"" + alert.title + "\": \"" + alert.message + "\"");
  } else if (expected->title != alert.title ||
             (expected->message != "*" && expected->message != alert.message)) {
    fail("Expected alert \"" + expected->title + "\": \"" + expected->message + "\" but got \"" +
         alert.title + "\": \"" + alert.message + "\"");
  } else {
    matched = true;
    if (expected->prepare) expected->prepare(alert.content);
    if (!expected->key) {
      // If two buttons share the text, the last one is taken; the key search below takes the first
      // enabled one.
      for (const auto& b : alert.buttons)
        if (b.text == expected->buttonText) pressed = &b;
      if (!pressed) fail("Alert \"" + alert.title + "\" has no button \"" + expected->buttonText + "\"");
      if (pressed && !pressed->enabled) {
        fail("Alert \"" + alert.title + "\" has \"" + expected->buttonText + "\" disabled");
        pressed = nullptr;
      }
    }
  }
  // Entered for an unexpected alert, with Escape, and for an expectation by key, even a mismatched
  // one. A failed expectation by button text skips it and returns 0.
  if (!pressed && (!expected || expected->key)) {
    for (const auto& b : alert.buttons)
      for (const auto& k : b.keys)
        if (k == key && !pressed && b.enabled) pressed = &b;
    // The real box would stay up.
    if (!pressed && matched)
      fail("Alert \"" + alert.title + "\" has no button for the key " + key.getTextDescription());
  }
  entry.result = pressed ? pressed->result : 0;
  // Recorded once answered, so a dialog that `prepare` brings up comes earlier in the record.
  record(entry);
  return entry.result;
}

std::optional<juce::File> ScriptedUi::chooseFile(const ui::FileRequest& request) {
  // Indexed by the request's kind, so the order must follow that enum.
  static const char* const kinds[] = {"open", "save", "folder"};
  Shown entry{kinds[static_cast<int>(request.kind)],
              request.title,
              request.initial.getFullPathName(),
              {},
              0,
              {},
              {},
              {}};
  // The outer optional tells whether a chooser was expected, the inner one whether a file was
  // chosen: an expected cancel is set outside and empty inside.
  std::optional<std::optional<juce::File>> answer;
  std::function<void()> whileShown;
  std::function<void(juce::Component&)> inWindow;
  std::function<void()> inSystemChooser;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!choosers_.empty()) {
      answer = std::move(choosers_.front().file);
      whileShown = std::move(choosers_.front().whileShown);
      inWindow = std::move(choosers_.front().inWindow);
      inSystemChooser = std::move(choosers_.front().inSystemChooser);
      choosers_.pop_front();
    }
  }
  if (inWindow || inSystemChooser) {
    std::optional<juce::File> chosen;
    if (inWindow) {
      // Must start before the blocking call below: the first look finds no window yet, and the
      // later ones run from its modal loop. The title is copied into the callback for those later
      // calls.
      whenChooserWindowShows(
          std::move(inWindow),
          [this, title = request.title] {
            fail("The window of file chooser \"" + title +
                 "\" did not show, or stayed up after the test's steps");
          },
          juce::Time::getMillisecondCounter());
      chosen = ui::chooseInFrameworkWindow(request);
    } else if (!juce::FileChooser::isPlatformDialogAvailable()) {
      fail("No system's file chooser on the PATH for \"" + request.title + "\"");
    } else {
      // Posted before the chooser is opened, because that call returns only when the chooser is
      // done.
      juce::MessageManager::callAsync(std::move(inSystemChooser));
      chosen = ui::chooseInSystemChooser(request);
    }
    entry.result = chosen ? 1 : 0;
    record(entry);
    return chosen;
  }
  if (!answer) fail("Unexpected file chooser \"" + request.title + "\"");
  if (whileShown) whileShown();
  // An open chooser lists only the files its patterns match: a user cannot
  // pick another one.
  if (answer && *answer && request.kind == ui::FileRequest::Kind::open && request.patterns.isNotEmpty() &&
      !juce::WildcardFileFilter(request.patterns, "*", {}).isFileSuitable(**answer)) {
    fail("File chooser \"" + request.title + "\" does not list " + (*answer)->getFileName());
    // Turns the answer into a cancel: with patterns "*.wav", a queued "a.txt" is reported and
    // nothing is returned.
    answer = std::optional<juce::File>();
  }
  entry.result = answer && *answer ? 1 : 0;
  record(entry);
  return answer ? *answer : std::nullopt;
}

bool ScriptedUi::runTask(ui::ProgressTask& task) {
  std::optional<int> cancelAfter;
  std::function<void()> during;
  bool runInline;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A task with another title leaves the cancel in place for a later one.
    if (cancelTitle_.isEmpty() || cancelTitle_ == task.settings().title) {
      cancelAfter = cancelAfter_;
      cancelAfter_.reset();
    }
    if (duringAction_ && duringTitle_ == task.settings().title) during = std::exchange(duringAction_, {});
    runInline = inline_;
  }
  // Recorded before the task starts, as the host needs the index to add progress and status.
  const size_t entry = record({"task", task.settings().title, {}, {}, 0, {}, {}, {}});
  TaskHost host(*this, entry, cancelAfter, std::move(during));
  task.attach(&host);

  if (runInline) {
    task.run();
  } else {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      task.run();
      finished = true;
    });
    // Keep the message loop going, as the modal progress window would, so
    // boxes the task posts to the message thread get answered.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // On the message thread, messages are dispatched in slices of 5 ms, so the end of the task is
    // noticed soon. Elsewhere, or without a message manager, it just yields until the worker is
    // done.
    while (!finished) {
      if (messages && messages->isThisTheMessageThread())
        messages->runDispatchLoopUntil(5);
      else
        std::this_thread::yield();
    }
    worker.join();
  }
  task.attach(nullptr);
  // Asked before the lock is taken, since `shouldExit` locks the same mutex. A task that reaches
  // its cancel limit on its very last update counts as cancelled too.
  const bool completed = !host.shouldExit();
  std::lock_guard<std::mutex> lock(mutex_);
  shown_[entry].result = completed ? 1 : 0;
  return completed;
}

ScriptedUiScope::ScriptedUiScope(std::function<void(const juce::String&)> onFailure) {
  auto scripted = std::make_unique<ScriptedUi>();
  scripted->onFailure = std::move(onFailure);
  // The raw pointer is kept because ownership passes to `install`; it stays valid while these
  // services are installed.
  ui_ = scripted.get();
  previous_ = ui::install(std::move(scripted));
}

ScriptedUiScope::~ScriptedUiScope() { ui::install(std::move(previous_)); }

}  // namespace sim
