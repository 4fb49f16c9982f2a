#include "real_services.h"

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

class RealServices final : public Services {
 public:
  int alert(const Alert& alert) override { return makeAlertWindow(alert)->runModalLoop(); }

  std::optional<juce::File> chooseFile(const FileRequest& request) override {
    juce::FileChooser chooser(request.title, request.initial, request.patterns);
    bool chosen = false;
    switch (request.kind) {
      case FileRequest::Kind::open:
        chosen = chooser.browseForFileToOpen();
        break;
      case FileRequest::Kind::save:
        chosen = chooser.browseForFileToSave(request.warnAboutOverwriting);
        break;
      case FileRequest::Kind::folder:
        chosen = chooser.browseForDirectory();
        break;
    }
    if (!chosen) return std::nullopt;
    return chooser.getResult();
  }

  bool runTask(ProgressTask& task) override {
    TaskWindow window(task);
    return window.runThread(task.priority());
  }
};

}  // namespace

std::unique_ptr<Services> makeRealServices() { return std::make_unique<RealServices>(); }

}  // namespace ui
