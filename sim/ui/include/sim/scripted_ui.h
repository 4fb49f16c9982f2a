#pragma once
// Scripted UI services for tests: alerts are answered from a queue of
// expectations, file choosers return queued paths, progress tasks run for
// real (on their own thread while the message loop runs, or inline) and can
// be cancelled at a chosen moment. Everything shown is recorded.

#include <deque>
#include <functional>
#include <mutex>

#include "ui/services.h"

namespace sim {

class ScriptedUi final : public ui::Services {
 public:
  struct Shown {
    juce::String kind;  // "alert", "open", "save", "folder" or "task"
    juce::String title;
    juce::String message;
    juce::StringArray buttons;
    int result = 0;
    std::vector<double> progress;       // tasks: every progress value set
    juce::StringArray status;           // tasks: every status message set
    juce::StringArray disabledButtons;  // alerts: buttons that cannot be pressed
  };

  // Called for every unexpected or mismatched dialog (tests pass ADD_FAILURE).
  std::function<void(const juce::String&)> onFailure;

  // The next alert must have this title and message ("*" matches any
  // message); the button with this text is pressed. `prepare` may change a
  // custom component before the answer (for example tick or type something).
  ScriptedUi& expectAlert(const juce::String& title, const juce::String& message,
                          const juce::String& buttonText, std::function<void(juce::Component*)> prepare = {});
  // The same, answered by a key (for example Escape): the enabled button
  // that has it as a shortcut is pressed; a box without one fails the test,
  // as the real box would stay up.
  ScriptedUi& expectAlertKey(const juce::String& title, const juce::String& message,
                             const juce::KeyPress& key);
  // The next file or folder chooser returns this file, or nothing (cancel).
  // An open chooser whose patterns do not match the file fails the test and
  // returns nothing, as its list would not show the file. `whileShown` runs
  // while the chooser is up, before it answers.
  ScriptedUi& answerChooser(std::optional<juce::File> file, std::function<void()> whileShown = {});
  // The next file or folder chooser is the framework's own window, which
  // hands over what the user chose there. `user` runs once the window is up,
  // from its modal loop, and does what a user does in it.
  ScriptedUi& useChooserWindow(std::function<void(juce::Component& window)> user);
  // The next file or folder chooser is the system's (zenity, which the
  // framework runs where it finds one on the PATH), which hands over what
  // the user chose there. `user` runs from the message loop once zenity has
  // started, and works its window. Without a system chooser the test fails
  // and nothing is chosen.
  ScriptedUi& useSystemChooser(std::function<void()> user);
  // The next task (of this title, when one is given) is told to stop after
  // it has set its progress n times.
  ScriptedUi& cancelNextTaskAfter(int progressUpdates, const juce::String& title = {});
  // The next task of this title runs `action` on its own thread when it
  // first sets its progress, and goes on once the action returns; the
  // message loop keeps running meanwhile, as under the progress window.
  ScriptedUi& duringTask(const juce::String& title, std::function<void()> action);
  // Tasks run on their own thread (default) or inline on the caller's thread.
  ScriptedUi& runTasksInline(bool inlineRun);

  std::vector<Shown> shown() const;
  // Expectations not used yet.
  size_t pendingExpectations() const;

  int alert(const ui::Alert& alert) override;
  std::optional<juce::File> chooseFile(const ui::FileRequest& request) override;
  bool runTask(ui::ProgressTask& task) override;

 private:
  struct Expected {
    juce::String title, message, buttonText;
    std::optional<juce::KeyPress> key;
    std::function<void(juce::Component*)> prepare;
  };
  class TaskHost;

  void fail(const juce::String& text);
  size_t record(Shown shown);

  mutable std::mutex mutex_;
  std::deque<Expected> alerts_;
  struct Chosen {
    std::optional<juce::File> file;
    std::function<void()> whileShown;
    std::function<void(juce::Component&)> inWindow;
    std::function<void()> inSystemChooser;
  };
  std::deque<Chosen> choosers_;
  std::optional<int> cancelAfter_;
  juce::String cancelTitle_;
  juce::String duringTitle_;
  std::function<void()> duringAction_;
  bool inline_ = false;
  std::vector<Shown> shown_;
};

// Installs a ScriptedUi for its lifetime; the services installed before come
// back after.
class ScriptedUiScope {
 public:
  explicit ScriptedUiScope(std::function<void(const juce::String&)> onFailure = {});
  ~ScriptedUiScope();
  ScriptedUiScope(const ScriptedUiScope&) = delete;
  ScriptedUiScope& operator=(const ScriptedUiScope&) = delete;

  ScriptedUi& operator*() { return *ui_; }
  ScriptedUi* operator->() { return ui_; }

 private:
  ScriptedUi* ui_;
  std::unique_ptr<ui::Services> previous_;
};

}  // namespace sim
