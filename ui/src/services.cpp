/*
 * Puts alerts, file choosers and progress tasks behind services(), which counts each as a box that
 * is up and forwards it to the installed services, or to the real ones, made on first need. The
 * question helpers go through ask(), which moves the call to the message thread and waits for the
 * answer. A ProgressTask goes in by runThread() and reports back through the host attached to it.
 * modalBoxUp() and boxWindowUp() add JUCE's own modal components to the count.
 */
#include "ui/services.h"

#include "not_on_disk.h"
#include "ui/real_services.h"

namespace ui {
namespace {

std::unique_ptr<Services>& installed() {
  static std::unique_ptr<Services> services;
  return services;
}

Button button(const juce::String& text, int result, std::vector<juce::KeyPress> keys = {}) {
  return Button{text, result, std::move(keys)};
}

const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);

// A count rather than a flag, since boxes nest: a question asked during a running task makes it 2,
// and it must not reach 0 until both are gone.
std::atomic<int>& boxesUp() {
  static std::atomic<int> count{0};
  return count;
}

// Counts a box as up for as long as it lives.
class BoxUp {
 public:
  BoxUp() { ++boxesUp(); }
  ~BoxUp() { --boxesUp(); }
  BoxUp(const BoxUp&) = delete;
  BoxUp& operator=(const BoxUp&) = delete;
};

Services& installedOrReal() {
  auto& current = installed();
  if (!current) current = makeRealServices();
  return *current;
}

// What every caller reaches: the installed services, each box counted.
class CountingServices final : public Services {
 public:
  int alert(const Alert& alert) override {
    const BoxUp up;
    return installedOrReal().alert(alert);
  }
  std::optional<juce::File> chooseFile(const FileRequest& request) override {
    // The inner scope ends the chooser's count before the result is checked, so the chooser no
    // longer counts as up when the warning is given. To the caller a refused file looks like a
    // cancelled chooser.
    std::optional<juce::File> chosen;
    {
      const BoxUp up;
      chosen = installedOrReal().chooseFile(request);
    }
    if (chosen && !chosenIsOnDisk(request.kind, *chosen)) {
      warnNotOnDisk(request.kind, *chosen);
      return std::nullopt;
    }
    return chosen;
  }
  bool runTask(ProgressTask& task) override {
    const BoxUp up;
    return installedOrReal().runTask(task);
  }
};

bool frameworkModalComponentUp() {
  // The list of modal components belongs to the message thread, so on other threads only the box
  // count tells.
  if (!juce::MessageManager::existsAndIsCurrentThread()) return false;
  auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
  return modal != nullptr && modal->getNumModalComponents() > 0;
}

// A modal component in a window of its own; a label being edited is modal
// in the window that holds it.
bool frameworkModalWindowUp() {
  // Call this on the message thread: unlike the function above, it does not check.
  auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
  if (modal == nullptr) return false;
  for (int i = 0; i < modal->getNumModalComponents(); ++i) {
    auto* box = modal->getModalComponent(i);
    auto* peer = box->getPeer();
    // isOnDesktop() is tested first because a component in no window may have no peer. Temporary
    // windows, such as pop-up menus, do not count.
    if (box->isOnDesktop() && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
      return true;
  }
  return false;
}

}  // namespace

Services& services() {
  static CountingServices counting;
  return counting;
}

// Gives the caller ownership of the previous services, null if none were installed or used yet, so
// they can be put back later. Installing null makes the next use create the real ones.
std::unique_ptr<Services> install(std::unique_ptr<Services> replacement) {
  auto previous = std::move(installed());
  installed() = std::move(replacement);
  return previous;
}

int ask(const Alert& alert) {
  auto* manager = juce::MessageManager::getInstanceWithoutCreating();
  if (!manager || manager->isThisTheMessageThread()) return services().alert(alert);

  // The lambda refers to these locals, which live on because this thread waits until it has
  // signalled. The message thread must not be waiting for the calling thread meanwhile, or neither
  // goes on.
  juce::WaitableEvent answered;
  int result = 0;
  juce::MessageManager::callAsync([&] {
    result = services().alert(alert);
    answered.signal();
  });
  answered.wait();
  return result;
}

void showMessage(Icon icon, const juce::String& title, const juce::String& message,
                 const juce::String& buttonText) {
  ask({icon, title, message, {button(buttonText, 0, {returnKey, escapeKey})}});
}

bool askOkCancel(Icon icon, const juce::String& title, const juce::String& message,
                 const juce::String& okText, const juce::String& cancelText) {
  return ask({icon, title, message, {button(okText, 1, {returnKey}), button(cancelText, 0, {escapeKey})}}) ==
         1;
}

int askYesNoCancel(Icon icon, const juce::String& title, const juce::String& message,
                   const juce::String& yesText, const juce::String& noText, const juce::String& cancelText) {
  // The "no" button has no key, so it takes a deliberate choice: Return gives 1 and Escape gives
  // 0.
  return ask({icon,
              title,
              message,
              {button(yesText, 1, {returnKey}), button(noText, 2), button(cancelText, 0, {escapeKey})}});
}

SaveAnswer askToSaveChanges() {
  switch (askYesNoCancel(Icon::info, "Do you want to save the changes you made?",
                         "Your changes will be lost if you don't save them.", "Save", "Don't Save",
                         "Cancel")) {
    case 1:
      return SaveAnswer::save;
    case 2:
      return SaveAnswer::dontSave;
    // Any result other than 1 or 2 counts as cancel, so an unexpected one never discards changes.
    default:
      return SaveAnswer::cancel;
  }
}

// ==== ProgressTask ====

ProgressTask::ProgressTask(const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                           int cancellingTimeOutMs, const juce::String& cancelButtonText)
    : settings_{title, hasProgressBar, hasCancelButton, cancellingTimeOutMs, cancelButtonText} {}

bool ProgressTask::runThread(juce::Thread::Priority priority) {
  // Stored before the call, because the service reads the priority from the task when it starts
  // the thread.
  priority_ = priority;
  return services().runTask(*this);
}

// A label being edited counts here but not in boxWindowUp(), which looks only for modal components
// in windows of their own.
bool modalBoxUp() { return boxesUp().load() > 0 || frameworkModalComponentUp(); }

bool boxWindowUp() { return boxesUp().load() > 0 || frameworkModalWindowUp(); }

void ProgressTask::setProgress(double progress) {
  // Without a host attached, the report is dropped. The pointer is loaded once, so the one tested
  // is the one used.
  if (auto* host = host_.load()) host->progressChanged(progress);
}

void ProgressTask::setStatusMessage(const juce::String& message) {
  if (auto* host = host_.load()) host->statusChanged(message);
}

bool ProgressTask::threadShouldExit() const {
  auto* host = host_.load();
  // Without a host nobody can cancel, so the task is told to carry on.
  return host && host->shouldExit();
}

}  // namespace ui
