/*
 * Runs WAVE reads on a progress window's thread and turns their outcome into alerts.
 * readPlayedWave builds the request before the window starts, then passes the read to
 * readBehindProgressWindow, where WaveReadTask links the reader to the window's cancel state and
 * progress bar. tellWaveRead is called afterwards with the result and the same byte limit.
 */
#include "WaveReading.h"

#include "ui/services.h"
#include "ui/text.h"
#include "wav_input.h"

namespace wavereading {
namespace {

// The progress window of a read, with its Cancel button.
class WaveReadTask final : public ui::ProgressTask {
 public:
  explicit WaveReadTask(const std::function<void(const WavReadHooks&)>& read)
      : ProgressTask("Reading Wav File...", true, true, 10000), read_(read) {}

  void run() override {
    // The reader takes plain function pointers, so the task passes itself as the context that stop
    // and progress cast back.
    const WavReadHooks hooks{&stop, &progress, this};
    read_(hooks);
  }

 private:
  static int stop(void* task) { return static_cast<WaveReadTask*>(task)->threadShouldExit() ? 1 : 0; }
  static void progress(void* task, double fraction) {
    static_cast<WaveReadTask*>(task)->setProgress(fraction);
  }

  // Only a reference is kept: the caller's function must outlive the task.
  const std::function<void(const WavReadHooks&)>& read_;
};

void showLoadAlert(const juce::String& title, const juce::String& message) {
  ui::showMessage(ui::Icon::info, title, message, "OK");
}

}  // namespace

void readBehindProgressWindow(const std::function<void(const WavReadHooks& hooks)>& read) {
  WaveReadTask task(read);
  task.runThread(juce::Thread::Priority::normal);
}

WaveRead readPlayedWave(const juce::File& file, size_t maxBytes, float projectRate_Hz) {
  const std::string path = file.getFullPathName().toStdString();
  const WaveRequest request = playedWaveRequest(path, maxBytes, projectRate_Hz);
  WaveRead read;
  // Preset so that a read that never got to run counts as stopped, not as a result.
  read.result = WAV_READ_STOPPED;
  readBehindProgressWindow([&](const WavReadHooks& hooks) { read = readWave(path, request, &hooks); });
  return read;
}

bool tellWaveRead(const juce::File& file, const WaveRead& read, size_t maxBytes) {
  const WaveReadNotice notice = waveReadNotice(file.getFullPathName().toStdString(), read, maxBytes);
  switch (notice.kind) {
    case WaveReadNotice::refused:
      showLoadAlert("Error while loading the file.", ui::textFromBytes(notice.text));
      break;
    case WaveReadNotice::formatRefused:
      showLoadAlert("Error while loading the file:", ui::textFromBytes(notice.text));
      break;
    case WaveReadNotice::cut:
      showLoadAlert("Only the beginning of the file was loaded.", ui::textFromBytes(notice.text));
      break;
    case WaveReadNotice::none:
      break;
  }
  // The answer comes from the read and not from the notice, so a cut file can raise an alert and
  // still be taken.
  return read.taken();
}

}  // namespace wavereading
