// Loading the in-car page's road-noise file: a multichannel WAVE file of
// stereo pairs, one per driving speed, read behind a progress window into
// the signal the buffer-playback callback plays. Its callers stop that
// playback first.

#include <algorithm>
#include <new>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "in_car.h"
#include "ui/services.h"

namespace {

constexpr int64_t readBlockFrames = 48000;

void showRoadNoiseLoadError(const juce::String& title, const juce::String& message = {}) {
  ui::showMessage(ui::Icon::info, title, message, "OK");
}

void releaseRoadNoise(CALProgramState& state) {
  state.roadNoise = LoadedRecording{};
  state.roadNoisePos = 0;
}

// Reads the prepared frames of roadNoiseLoad from its open file.
class RoadNoiseReadTask final : public ui::ProgressTask {
 public:
  explicit RoadNoiseReadTask(RoadNoiseLoad& load)
      : ProgressTask("Reading Wav File...", true, false, 10000), load_(load) {}

  void run() override {
    LoadedRecording& recording = load_.recording;
    const auto channels = static_cast<size_t>(recording.channels);
    for (int64_t done = 0; done < recording.frames && !threadShouldExit();) {
      const int64_t block = std::min<int64_t>(readBlockFrames, recording.frames - done);
      wav_read_float(load_.handle, recording.samples.data() + static_cast<size_t>(done) * channels, block);
      done += block;
      setProgress(static_cast<double>(done) / static_cast<double>(recording.frames));
    }
  }

 private:
  RoadNoiseLoad& load_;
};

}  // namespace

int CALDelegate::wavRoadLoad(const juce::File& file) {
  CALProgramState& state = programState();
  if (state.roadNoise.frames > 0 || !state.roadNoise.samples.empty()) releaseRoadNoise(state);

  WavFormat format{};
  WavFile* wav = wav_open(file.getFullPathName().toRawUTF8(), 0, &format);
  if (wav == nullptr) {
    showRoadNoiseLoadError("Error while loading the file.");
    return 0;
  }
  const float projectRate = state.live.measurement.sfreq_Hz;
  if (format.fs != projectRate) {
    showRoadNoiseLoadError("Error while loading the file:",
                           juce::String::formatted("file needs to have %.0f Hz sampling frequency\n",
                                                   static_cast<double>(projectRate)));
    wav_close(wav);
    return 0;
  }
  RoadNoiseLoad& load = state.roadNoiseLoad;
  int64_t frames = 0;
  size_t samples = 0;
  bool prepared = roadNoiseSize(format.frames, format.channels, kRoadNoiseMaxFrames, &frames, &samples);
  if (prepared) {
    try {
      load.recording.samples.assign(samples, 0.0f);
    } catch (const std::bad_alloc&) {
      prepared = false;
    }
  }
  if (!prepared) {
    wav_close(wav);
    showRoadNoiseLoadError("Error while loading the file.");
    return 0;
  }
  load.handle = wav;
  load.recording.channels = format.channels;
  load.recording.frames = static_cast<int>(frames);
  RoadNoiseReadTask task(load);
  task.runThread(juce::Thread::Priority::normal);
  wav_close(wav);
  load.handle = nullptr;

  state.roadNoise = std::move(load.recording);
  load.recording = LoadedRecording{};
  state.roadNoisePos = 0;
  return state.roadNoise.channels;
}
