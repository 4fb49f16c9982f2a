// The rendering of the auralization into a WAVE file: the set-up of the
// convolvers, responses and engines the test-signal callback renders with,
// the play range through that callback block by block, and the file written
// safely (a temporary file renamed once it is whole).

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "base/safe_file.h"
#include "cal.h"
#include "test_signal_block.h"
#include "ui/services.h"
#include "wav_input.h"

namespace {

constexpr int kHeadphoneBlock = 2048;
constexpr int kLoudspeakerBlock = 512;
constexpr int kWavRead = 0;
constexpr int kWavWrite = 1;
constexpr double kIndeterminateRenderProgress = -1.0;
// Ranges shorter than this show an indeterminate bar. At 48000 Hz the limit is 144000 frames.
constexpr float kProgressRangeS = 3.0f;

// What a render set up, released on every path.
class RenderResources {
 public:
  explicit RenderResources(CALDelegate& delegate) : delegate_(delegate) {}
  RenderResources(const RenderResources&) = delete;
  RenderResources& operator=(const RenderResources&) = delete;
  ~RenderResources() {
    CALProgramState& state = programState();
    // Counts the convolvers whose set-up succeeded; the one that failed was already freed in
    // prepareConvolvers.
    for (int i = 0; i < convolvers; ++i) {
      RirConvolver& c = state.auralizationConvolvers[i];
      kv_rirconv_free(&c.setup, &c.filter, &c.work);
    }
    if (engines) delegate_.freeDepthImmersion();
    // The WAVE handle is closed before the safe file is aborted, since both are open on the same
    // temporary file.
    if (renderFile != nullptr) wav_close(renderFile);
    state.renderFile = nullptr;
    if (target.fp != nullptr || target.temp[0] != '\0') base_safe_file_abort(&target);
  }

  bool prepareConvolvers(int irLength) {
    CALProgramState& state = programState();
    // Emptied first, so that freeing a partly set-up convolver finds zeros and not pointers from
    // an earlier use.
    for (auto& c : state.auralizationConvolvers) c = RirConvolver{};
    // All of the headphone path's convolvers, so that the render uses only
    // prepared ones whichever of them its path takes.
    for (; convolvers < CAL_AURALIZATION_CONVOLVERS; ++convolvers) {
      RirConvolver& c = state.auralizationConvolvers[convolvers];
      if (kv_rirconv_init(&c.setup, &c.filter, &c.work, kHeadphoneBlock, irLength) != 0) {
        kv_rirconv_free(&c.setup, &c.filter, &c.work);
        return false;
      }
    }
    return true;
  }

  int convolvers = 0;
  bool engines = false;
  WavFile* renderFile = nullptr;
  base_safe_file target{};

 private:
  CALDelegate& delegate_;
};

// The loop range rounded up to whole render blocks.
int64_t renderedFrames(int block) {
  const WavRange loop = programState().wavRange.load();
  const int64_t range = std::max(0, loop.loopEnd - loop.loopStart);
  // A range of 5000 frames in blocks of 2048 gives (5000 + 2047) / 2048 = 3 blocks, 6144 frames.
  // An empty or reversed range gives 0.
  return block > 0 ? (range + block - 1) / block * block : 0;
}

int64_t framesIn(const char* path) {
  WavFormat format{};
  WavFile* file = wav_open(path, kWavRead, &format);
  // -1 lies below any expected length, so a file that cannot be opened counts as incomplete in
  // renderAuralization.
  if (file == nullptr) return -1;
  wav_close(file);
  return format.frames;
}

// Blocks of the play range through the test-signal callback into the
// render file.
class RenderTask final : public ui::ProgressTask {
 public:
  RenderTask() : ui::ProgressTask("Writing Wav File...", true, false, 10000) {}
  void run() override {
    CALProgramState& state = programState();
    PlayrecState& shape = state.renderShape;
    const WavLoop loop = state.wavLoop();
    const int32_t block = state.renderBlock;
    const int stride = shape.output_offset + shape.play_channels;
    // One block of interleaved frames has to fit renderOutput. Returning here leaves the file
    // without frames, which renderAuralization's length check reports for a range that is not
    // empty.
    if (block < 1 || block > CAL_RENDER_INPUT_FRAMES || stride < 1 ||
        static_cast<size_t>(block) * static_cast<size_t>(stride) > std::size(state.renderOutput))
      return;
    const float fs = state.live.measurement.sfreq_Hz;
    const int32_t range = loop.loopEnd - loop.loopStart;
    const bool fraction = kProgressRangeS * fs <= static_cast<float>(range);
    if (!fraction) setProgress(kIndeterminateRenderProgress);

    // The render borrows the play position that the callback reads and advances; the user's own
    // position is put back at the end.
    const int32_t remembered = state.wavPlayPos.load();
    state.wavPlayPos.store(loop.loopStart);
    state.wavStopAtLoopEnd.store(true);
    const int32_t blocks = renderBlockCount(loop, block);
    for (int32_t b = 0; b < blocks; ++b) {
      std::printf("wav_ptr = %d\n", state.wavPlayPos.load());
      CALDelegate::testSignalCallback(state.renderInput, state.renderOutput,
                                      static_cast<unsigned long>(block), nullptr, 0, &shape);
      // A short write ends the loop without a message; the frame count checked after closing
      // reveals it.
      if (wav_write_float(state.renderFile, state.renderOutput, block) < block) break;
      if (fraction)
        setProgress(static_cast<double>(std::min(state.wavPlayPos.load(), loop.loopEnd) - loop.loopStart) /
                    range);
    }
    state.wavStopAtLoopEnd.store(false);
    state.wavPlayPos.store(remembered);
  }
};

}  // namespace

bool CALDelegate::canRenderAuralization() const {
  const CALProgramState& state = programState();
  const NoiseSettings& noise = state.live.noise;
  return !testSignalPlaying && state.wavInput.frames > 0 &&
         (noise.mode == noiseModeHeadphones || noise.mode == noiseModeStereoPlayback) &&
         noise.type >= signalTypeWavFile;
}

CALDelegate::RenderOutcome CALDelegate::renderAuralization(
    const std::function<std::optional<juce::File>()>& chooseOutput) {
  if (!canRenderAuralization()) return {};
  CALProgramState& state = programState();
  const ProjectState& live = state.live;

  RenderResources resources(*this);
  std::fill(std::begin(state.excitationFilterState), std::end(state.excitationFilterState), 0.0f);
  updateCalParams(false);
  if (live.noise.mode == noiseModeHeadphones) {
    if (!resources.prepareConvolvers(cal_main_state()->ir_len))
      return {std::nullopt, "The auralization's convolvers could not be set up."};
    if (!prepareAuralizationResponses()) return {};
    // The gate encloses the copy, so that the callback's current responses are not read half
    // replaced.
    state.auralizationGate.beginUpdate();
    state.auralizationCurrent = state.auralizationResponses;
    state.auralizationGate.endUpdate();
  }
  cal_resetgenerators(cal_main_buffers());

  // The file is asked for after the responses are ready. On cancelling, the empty outcome carries
  // no error text, and `resources` frees what was set up.
  const std::optional<juce::File> output = chooseOutput();
  if (!output) return {};

  const bool binaural = playsBinaurally(live.noise);
  WavFormat format{};
  // Binaural output has the two ears; otherwise the file gets one channel for each loudspeaker.
  format.channels = binaural ? 2 : live.measurement.nchan_spk;
  format.fs = cal_main_state()->fs;
  format.code = WAV_PCM_16;
  format.bits = 16;
  state.renderBlock = binaural ? kHeadphoneBlock : kLoudspeakerBlock;
  // The render's blocks are the file's frames, its input renderInput's two
  // channels: none ahead of them, whatever the last stream's were.
  state.renderShape.output_offset = 0;
  state.renderShape.play_channels = format.channels;
  state.renderShape.input_offset = 0;
  state.renderShape.rec_channels = 2;

  const juce::String notWritten = "The file " + output->getFullPathName() + " could not be written.";
  if (base_safe_file_open(&resources.target, output->getFullPathName().toRawUTF8()) != 0)
    return {std::nullopt, notWritten};
  // The WAVE writer writes the temporary file by its path; the safe file's
  // own handle stays open until the commit syncs and renames it.
  resources.renderFile = wav_open(resources.target.temp, kWavWrite, &format);
  if (resources.renderFile == nullptr) return {std::nullopt, notWritten};
  if (live.noise.mode == noiseModeStereoPlayback) {
    const int result = cal_audiocalibrate_frame();
    if (result != 0)
      return {std::nullopt, juce::String::formatted("%s: Error in cal_audiocalibrate_frame (err = %d)!",
                                                    controllersupport::programName().toRawUTF8(), result)};
  }
  // Set before the call, so that engines left by a failed initDepthImmersion are freed too.
  resources.engines = true;
  if (!initDepthImmersion()) return {};
  state.renderFile = resources.renderFile;
  wavSave();
  state.renderFile = nullptr;
  // Ownership leaves `resources` here, so its destructor does not close the file a second time.
  // Closing comes before framesIn, which reopens the file and reads its length from the header.
  WavFile* file = std::exchange(resources.renderFile, nullptr);
  if (wav_close(file) != 0 || framesIn(resources.target.temp) < renderedFrames(state.renderBlock))
    return {std::nullopt, "The file " + output->getFullPathName() + " could not be written completely."};
  if (base_safe_file_commit(&resources.target) != 0) return {std::nullopt, notWritten};
  // An emptied target keeps the destructor from aborting the file that was just committed.
  resources.target = base_safe_file{};
  return {output, {}};
}

void CALDelegate::wavSave() {
  if (!programState().renderFile) return;
  programState().publishPlaybackSettings();
  RenderTask task;
  // renderAuralization closes the file as soon as this returns, so the task must have finished by
  // then.
  task.runThread(juce::Thread::Priority::normal);
}
