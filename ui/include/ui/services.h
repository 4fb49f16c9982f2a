#pragma once
// The one way the programs ask the user anything: modal alerts and questions,
// file and folder choosers, and background tasks with a modal progress
// window. The programs install nothing and get JUCE's real windows; tests
// install a scripted implementation (sim/ui) that answers from a queue and
// records what was shown.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

enum class Icon { none, info, warning, question };

struct Button {
  juce::String text;
  int result = 0;
  std::vector<juce::KeyPress> keys;  // shortcuts that press this button (none that types a character)
  bool enabled = true;               // a disabled button cannot be pressed
};

// A modal box; its result is always that of a button the user pressed.
// Escape presses the enabled button that has it as a shortcut, and a window
// manager's close request (the close button, Alt+F4) does the same. A box
// without one is not ended by either: a close request brings it to the
// front. So a box whose buttons all act gives Escape to none of them.
struct Alert {
  Icon icon = Icon::none;
  juce::String title;
  juce::String message;
  std::vector<Button> buttons;
  juce::Component* content = nullptr;  // optional custom component, not owned
};

struct FileRequest {
  enum class Kind { open, save, folder };
  Kind kind = Kind::open;
  juce::String title;
  juce::File initial;
  juce::String patterns;  // for example "*.voq"
};

class ProgressTask;

class Services {
 public:
  virtual ~Services() = default;
  // Shows the box on the message thread; returns the pressed button's result.
  virtual int alert(const Alert& alert) = 0;
  // Returns the chosen file, or nothing when the user cancelled (Escape or
  // a window manager's close request too). A chooser for saving asks
  // nothing about a file that exists: chooseFileToSave asks
  // (save_chooser.h).
  virtual std::optional<juce::File> chooseFile(const FileRequest& request) = 0;
  // Runs the task behind its modal progress window; false when it was
  // cancelled or did not stop in time.
  virtual bool runTask(ProgressTask& task) = 0;
};

// The installed services; each box they show counts as up (modalBoxUp)
// until it closes. A chosen name that is not on the disk (a name that is not
// UTF-8 reaches the program with '?' in it) is refused with a warning that
// names it, as if the chooser was cancelled.
Services& services();
// Installs the services (null: the real ones again) and hands back the ones
// installed before. Message thread only.
std::unique_ptr<Services> install(std::unique_ptr<Services> replacement);

// ==== The framework's usual boxes ====
// Callable from any thread: a call from another thread is passed to the
// message thread and waits there for the answer.

int ask(const Alert& alert);
// One button; returns when it is pressed.
void showMessage(Icon icon, const juce::String& title, const juce::String& message,
                 const juce::String& buttonText = "OK");
// true for the first button (Return), false for the second (Escape).
bool askOkCancel(Icon icon, const juce::String& title, const juce::String& message,
                 const juce::String& okText = "OK", const juce::String& cancelText = "Cancel");
// 1 for the first button (Return), 2 for the second, 0 for the third (Escape).
int askYesNoCancel(Icon icon, const juce::String& title, const juce::String& message,
                   const juce::String& yesText = "Yes", const juce::String& noText = "No",
                   const juce::String& cancelText = "Cancel");

// The question before changes no file holds would be lost: "Do you want to
// save the changes you made?" with Save (Return), Don't Save and Cancel
// (Escape).
enum class SaveAnswer { cancel, save, dontSave };
SaveAnswer askToSaveChanges();

// ==== Progress tasks ====

// A long operation with a modal progress window, the project's form of
// juce::ThreadWithProgressWindow: subclasses override run() and call
// runThread(). Escape and a window manager's close request press its Cancel
// button; without one they leave it up, and the close request brings it to
// the front.
class ProgressTask {
 public:
  struct Settings {
    juce::String title;
    bool hasProgressBar = true;
    bool hasCancelButton = false;
    int cancellingTimeOutMs = 10000;
    juce::String cancelButtonText;
  };

  // What runs the task: reports progress and tells it to stop.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void progressChanged(double progress) = 0;
    virtual void statusChanged(const juce::String& message) = 0;
    virtual bool shouldExit() const = 0;
  };

  ProgressTask(const juce::String& title, bool hasProgressBar, bool hasCancelButton,
               int cancellingTimeOutMs = 10000, const juce::String& cancelButtonText = {});
  virtual ~ProgressTask() = default;
  ProgressTask(const ProgressTask&) = delete;
  ProgressTask& operator=(const ProgressTask&) = delete;

  virtual void run() = 0;

  // Runs run() behind the progress window; returns false when it was cancelled.
  bool runThread(juce::Thread::Priority priority = juce::Thread::Priority::normal);

  // -1 shows an endless bar.
  void setProgress(double progress);
  void setStatusMessage(const juce::String& message);
  bool threadShouldExit() const;

  const Settings& settings() const { return settings_; }
  juce::Thread::Priority priority() const { return priority_; }
  // Services attach themselves while the task runs.
  void attach(Host* host) { host_.store(host); }

 private:
  Settings settings_;
  juce::Thread::Priority priority_ = juce::Thread::Priority::normal;
  std::atomic<Host*> host_{nullptr};
};

// True while a box is up: an alert, question, chooser or progress window of
// these services, or a modal component of the framework's own (a menu). Their
// loops go on delivering posted messages, so a handler of outside input asks
// this before it changes anything the interrupted operation may be using.
// The framework's components are seen from the message thread only.
bool modalBoxUp();
// True while an alert, question, chooser or progress window is up: a box of
// these services (the system's chooser among them) or a modal window of the
// framework's own; menus, and labels being edited, do not count. Message
// thread only.
bool boxWindowUp();

}  // namespace ui
