#include "ui/real_services.h"

#include "not_on_disk.h"
#include "system_chooser_block.h"
#include "ui/alert_window.h"

namespace ui {
namespace {

juce::MessageBoxIconType iconType(Icon icon) {
  switch (icon) {
    case Icon::info:
      return juce::MessageBoxIconType::InfoIcon;
    case Icon::warning:
      return juce::MessageBoxIconType::WarningIcon;
    case Icon::question:
      return juce::MessageBoxIconType::QuestionIcon;
    case Icon::none:
      break;
  }
  return juce::MessageBoxIconType::NoIcon;
}

}  // namespace

std::unique_ptr<juce::AlertWindow> makeAlertWindow(const Alert& alert) {
  auto window = std::make_unique<juce::AlertWindow>(alert.title, alert.message, iconType(alert.icon));
  // Only a button ends the box, so its result is always a button's.
  window->setEscapeKeyCancels(false);
  for (const auto& b : alert.buttons) {
    const juce::KeyPress first = b.keys.size() > 0 ? b.keys[0] : juce::KeyPress();
    const juce::KeyPress second = b.keys.size() > 1 ? b.keys[1] : juce::KeyPress();
    window->addButton(b.text, b.result, first, second);
  }
  for (auto* child : window->getChildren())
    if (auto* button = dynamic_cast<juce::TextButton*>(child))
      for (const auto& b : alert.buttons)
        if (!b.enabled && button->getButtonText() == b.text) button->setEnabled(false);
  if (alert.content) window->addCustomComponent(alert.content);
  return window;
}

namespace {

class TaskWindow final : public juce::ThreadWithProgressWindow, private ProgressTask::Host {
 public:
  explicit TaskWindow(ProgressTask& task)
      : ThreadWithProgressWindow(task.settings().title, task.settings().hasProgressBar,
                                 task.settings().hasCancelButton, task.settings().cancellingTimeOutMs,
                                 task.settings().cancelButtonText),
        task_(task) {
    task_.attach(this);
  }
  ~TaskWindow() override { task_.attach(nullptr); }

  void run() override { task_.run(); }

 private:
  void progressChanged(double progress) override { setProgress(progress); }
  void statusChanged(const juce::String& message) override { setStatusMessage(message); }
  bool shouldExit() const override { return juce::Thread::threadShouldExit(); }

  ProgressTask& task_;
};

int browserFlags(const FileRequest& request) {
  using Browser = juce::FileBrowserComponent;
  switch (request.kind) {
    case FileRequest::Kind::open:
      return Browser::openMode | Browser::canSelectFiles;
    case FileRequest::Kind::save:
      return Browser::saveMode | Browser::canSelectFiles;
    case FileRequest::Kind::folder:
      break;
  }
  return Browser::openMode | Browser::canSelectDirectories;
}

// The chooser window hands the keyboard focus it gets to what a user works
// first: the name field when saving, the list of files otherwise. Escape
// in the name field cancels, as elsewhere in the window (the field would
// keep it).
class ChooserBox final : public juce::FileChooserDialogBox, private juce::KeyListener {
 public:
  ChooserBox(const juce::String& title, juce::FileBrowserComponent& browser)
      : FileChooserDialogBox(title, {}, browser, false,
                             browser.findColour(juce::AlertWindow::backgroundColourId)),
        browser_(browser) {
    if (auto* field = nameField()) field->addKeyListener(this);
  }
  ~ChooserBox() override {
    if (auto* field = nameField()) field->removeKeyListener(this);
  }

 private:
  void focusGained(FocusChangeType) override {
    auto* list = dynamic_cast<juce::Component*>(browser_.getDisplayComponent());
    auto* first = browser_.isSaveMode() ? nameField() : list;
    if (first != nullptr) first->grabKeyboardFocus();
  }
  using FileChooserDialogBox::keyPressed;
  bool keyPressed(const juce::KeyPress& key, juce::Component*) override {
    if (key != juce::KeyPress(juce::KeyPress::escapeKey)) return false;
    exitModalState(0);
    return true;
  }
  juce::TextEditor* nameField() const {
    for (auto* child : browser_.getChildren())
      if (auto* field = dynamic_cast<juce::TextEditor*>(child)) return field;
    return nullptr;
  }

  juce::FileBrowserComponent& browser_;
};

// The framework's own chooser window, where the system has none. A name it
// lists that is not on the disk under that name (one that was not UTF-8)
// cannot be opened there, nor gone into: a double click or Return on it,
// or on a name typed for opening that is not there, says why, and the
// window stays up. Saving under such a name with the window's button says
// so too, as if the window was cancelled.
class FrameworkChooser final : private juce::FileBrowserListener {
 public:
  explicit FrameworkChooser(const FileRequest& request)
      : filter_(request.kind == FileRequest::Kind::folder ? juce::String()
                : request.patterns.isNotEmpty()           ? request.patterns
                                                          : juce::String("*"),
                request.kind == FileRequest::Kind::folder ? "*" : "", {}),
        browser_(browserFlags(request), request.initial, &filter_, nullptr),
        box_(request.title, browser_) {
    browser_.addListener(this);
  }
  ~FrameworkChooser() override { browser_.removeListener(this); }

  std::optional<juce::File> run() {
    if (!box_.show()) return std::nullopt;
    const juce::File chosen = browser_.getSelectedFile(0);
    if (chosen.exists() || !listed(chosen)) return chosen;
    warnNotOnDisk(FileRequest::Kind::open, chosen);
    return std::nullopt;
  }

 private:
  void fileDoubleClicked(const juce::File& file) override {
    if (file.exists()) return;
    if (browser_.isSaveMode()) {
      if (!listed(file)) return;  // a new name, typed
      // The window's button, which a double click presses, stays greyed
      // without a name.
      browser_.setFileName({});
    }
    warnNotOnDisk(FileRequest::Kind::open, file);
  }
  bool listed(const juce::File& file) {
    for (auto* child : browser_.getChildren())
      if (auto* shown = dynamic_cast<juce::DirectoryContentsDisplayComponent*>(child))
        return shown->directoryContentsList.contains(file);
    return false;
  }
  void selectionChanged() override {}
  void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
  void browserRootChanged(const juce::File&) override {}

  juce::WildcardFileFilter filter_;
  juce::FileBrowserComponent browser_;
  ChooserBox box_;
};

class RealServices final : public Services {
 public:
  int alert(const Alert& alert) override { return makeAlertWindow(alert)->runModalLoop(); }

  std::optional<juce::File> chooseFile(const FileRequest& request) override {
    return juce::FileChooser::isPlatformDialogAvailable() ? chooseInSystemChooser(request)
                                                          : chooseInFrameworkWindow(request);
  }

  bool runTask(ProgressTask& task) override {
    TaskWindow window(task);
    return window.runThread(task.priority());
  }
};

}  // namespace

std::optional<juce::File> chooseInFrameworkWindow(const FileRequest& request) {
  return FrameworkChooser(request).run();
}

std::optional<juce::File> chooseInSystemChooser(const FileRequest& request) {
  juce::FileChooser chooser(request.title, request.initial, request.patterns);
  bool chosen = false;
  const SystemChooserBlock blocked;
  switch (request.kind) {
    case FileRequest::Kind::open:
      chosen = chooser.browseForFileToOpen();
      break;
    case FileRequest::Kind::save:
      chosen = chooser.browseForFileToSave(false);
      break;
    case FileRequest::Kind::folder:
      chosen = chooser.browseForDirectory();
      break;
  }
  if (chosen) return chooser.getResult();
  if (chooser.resultWasUnreadable()) warnNotHandedOver(chooserStartFolder(request.initial));
  return std::nullopt;
}

std::unique_ptr<Services> makeRealServices() { return std::make_unique<RealServices>(); }

}  // namespace ui
