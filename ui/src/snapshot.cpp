/*
 * Renders a component to a PNG file, either at once or, when an environment variable holds a path,
 * from a timer that waits for the window and then ends the program. The timer object owns itself:
 * it is created with new and deletes itself when it stops. The exit code is 0 for a written image,
 * 1 otherwise.
 */
#include "ui/snapshot.h"

#include <cstdlib>

#include "ui/text.h"

namespace ui {
namespace {

// Waits until the window is showing and has been laid out, then writes it,
// quits and deletes itself.
class SnapshotThenQuit final : private juce::Timer {
 public:
  SnapshotThenQuit(juce::Component& window, juce::File file) : window_(&window), file_(std::move(file)) {
    startTimer(100);
  }

 private:
  void timerCallback() override {
    if (window_ == nullptr) return stop(1);
    if (!window_->isShowing() || window_->getPeer() == nullptr) return;
    // The first four ticks with the window showing return and the fifth writes; ticks while it is
    // hidden do not count.
    if (++settledTicks_ < 5) return;
    stop(writeSnapshot(*window_, file_) ? 0 : 1);
  }

  void stop(int exitCode) {
    stopTimer();
    if (exitCode != 0)
      std::fprintf(stderr, "Error: could not write %s\n", file_.getFullPathName().toRawUTF8());
    juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue(exitCode);
    juce::JUCEApplicationBase::quit();
    delete this;  // a timer may delete itself in its own callback
  }

  juce::Component::SafePointer<juce::Component> window_;
  juce::File file_;
  int settledTicks_ = 0;
};

}  // namespace

bool writeSnapshot(juce::Component& component, const juce::File& file) {
  if (component.getWidth() <= 0 || component.getHeight() <= 0) return false;
  const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
  file.getParentDirectory().createDirectory();
  // FileOutputStream appends to an existing file, so an old image would stay ahead of the new one.
  file.deleteFile();
  juce::FileOutputStream out(file);
  juce::PNGImageFormat png;
  return out.openedOk() && png.writeImageToStream(image, out);
}

void snapshotAndQuitIfAsked(juce::Component& window) {
  const char* path = std::getenv("VOQ_SNAPSHOT");
  if (!path || !*path) return;
  new SnapshotThenQuit(window, juce::File::getCurrentWorkingDirectory().getChildFile(textFromBytes(path)));
}

}  // namespace ui
