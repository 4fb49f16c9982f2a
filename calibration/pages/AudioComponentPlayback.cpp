// The Testing page's Start/Stop and the rendering of the auralization into a
// WAV file.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "AudioComponent.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "DisplayComponentAudio.h"
#include "MeasurementSupport.h"
#include "NoiseComponent.h"
#include "base/safe_file.h"
#include "cal.h"
#include "test_signal_block.h"
#include "ui/services.h"

namespace {

constexpr int kHeadphoneMode = 1;
constexpr int kStereoMode = 2;
constexpr int kFirstWavType = 13;
constexpr int kTrackerFound = 1;
constexpr int kHeadphoneBlock = 2048;
constexpr int kLoudspeakerBlock = 512;

void showError(const juce::String& message) { ui::showMessage(ui::Icon::warning, "ERROR!", message); }

// What a render set up, released on every path.
class RenderResources {
 public:
  ~RenderResources() {
    CALProgramState& state = programState();
    for (int i = 0; i < convolvers; ++i) {
      RirConvolver& c = state.auralizationConvolvers[i];
      kv_rirconv_free(&c.setup, &c.filter, &c.work);
    }
    if (engines) delegate->freeDepthImmersion();
    if (renderFile != nullptr) wav_close(renderFile);
    state.renderFile = nullptr;
    if (target.fp != nullptr || target.temp[0] != '\0') base_safe_file_abort(&target);
  }

  bool prepareConvolvers(int irLength) {
    CALProgramState& state = programState();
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

  CALDelegate* delegate = nullptr;
  int convolvers = 0;
  bool engines = false;
  WavFile* renderFile = nullptr;
  base_safe_file target{};
};

constexpr int kWavRead = 0;
constexpr int kWavWrite = 1;

// The loop range rounded up to whole render blocks.
int64_t renderedFrames(int block) {
  const CALProgramState& state = programState();
  const int64_t range = std::max(0, state.wavLoopEnd.load() - state.wavLoopStart.load());
  return block > 0 ? (range + block - 1) / block * block : 0;
}

int64_t framesIn(const char* path) {
  WavFormat format{};
  WavFile* file = wav_open(path, kWavRead, &format);
  if (file == nullptr) return -1;
  wav_close(file);
  return format.frames;
}

juce::File auralizationFolder() {
  CALPreferences* preferences = getPreferences();
  const juce::String stored =
      preferences ? preferences->getValue(CALPreferences::lastAuralizationFileDirectoryKey, "~") : "~";
  const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
  if (stored.isEmpty()) return home;
  const juce::File folder = stored.startsWith("~")
                                ? home.getChildFile(stored.substring(1).trimCharactersAtStart("/"))
                                : juce::File::getCurrentWorkingDirectory().getChildFile(stored);
  return folder.isDirectory() ? folder : home;
}

}  // namespace

void AudioComponent::startOrStop(bool on) {
  NoiseComponent& tab = tabHolder().auralizationTab();
  NoiseSettings& noise = delegate.workingState.noise;
  if (on) {
    if (signalKindOf(noise.type).source == SignalSource::wavInput && wavFrames() <= 0) {
      showError("No .wav file loaded - Please choose one with \"Choose...\".");
    } else if (noise.tracking != 0 && tab.trackerState == kTrackerFound) {
      noise.rotation = 1;
      applyNoise();
      noise.rotation = 0;
      if (delegate.startNoise()) {
        if (NoiseComponent* registered = delegate.noiseComponent) registered->startHeadTracker();
      }
    } else {
      delegate.startNoise();
    }
  } else {
    tab.trackerDriver.closePorts();
    delegate.stopNoise(false);
  }
  updateGUI();
}

void AudioComponent::saveAuralization() {
  CALProgramState& state = programState();
  const ProjectState& live = state.live;
  if (playing() || wavFrames() <= 0 ||
      (live.noise.mode != kHeadphoneMode && live.noise.mode != kStereoMode) ||
      live.noise.type < kFirstWavType)
    return;

  RenderResources resources;
  resources.delegate = &delegate;
  std::fill(std::begin(state.excitationFilterState), std::end(state.excitationFilterState), 0.0f);
  delegate.updateCalParams(false);
  if (live.noise.mode == kHeadphoneMode) {
    if (!resources.prepareConvolvers(cal_main_state()->ir_len)) {
      showError("The auralization's convolvers could not be set up.");
      return;
    }
    if (!delegate.prepareAuralizationResponses()) return;
    state.auralizationGate.beginUpdate();
    state.auralizationCurrent = state.auralizationResponses;
    state.auralizationGate.endUpdate();
  }
  cal_resetgenerators(cal_main_buffers());

  ui::FileRequest request;
  request.kind = ui::FileRequest::Kind::save;
  request.title = TRANS("Save Auralization data...");
  request.initial = auralizationFolder();
  request.patterns = "*.wav";
  request.warnAboutOverwriting = true;
  const auto chosen = ui::services().chooseFile(request);
  if (!chosen) return;
  const juce::File folder = chosen->getParentDirectory();
  if (CALPreferences* preferences = getPreferences())
    preferences->setValue(CALPreferences::lastAuralizationFileDirectoryKey, folder.getFullPathName());
  const juce::File output = folder.getChildFile(chosen->getFileNameWithoutExtension() + ".wav");

  const bool binaural = live.noise.mode == kHeadphoneMode || live.noise.save_binaural != 0;
  WavFormat format{};
  format.channels = binaural ? 2 : live.measurement.nchan_spk;
  format.fs = cal_main_state()->fs;
  format.code = WAV_PCM_16;
  format.bits = 16;
  state.renderBlock = binaural ? kHeadphoneBlock : kLoudspeakerBlock;
  // The render's blocks are the file's frames: no channels ahead of them.
  playrec_main_state()->output_offset = 0;
  playrec_main_state()->play_channels = format.channels;

  if (base_safe_file_open(&resources.target, output.getFullPathName().toRawUTF8()) != 0) {
    showError("The file " + output.getFullPathName() + " could not be written.");
    return;
  }
  // The WAVE writer writes the temporary file by its path; the safe file's
  // own handle stays open until the commit syncs and renames it.
  resources.renderFile = wav_open(resources.target.temp, kWavWrite, &format);
  if (resources.renderFile == nullptr) {
    showError("The file " + output.getFullPathName() + " could not be written.");
    return;
  }
  if (live.noise.mode == kStereoMode) {
    const int result = cal_audiocalibrate_frame();
    if (result != 0) {
      showError(juce::String::formatted("%s: Error in cal_audiocalibrate_frame (err = %d)!",
                                        controllersupport::programName().toRawUTF8(), result));
      return;
    }
  }
  resources.engines = true;
  if (!delegate.initDepthImmersion()) return;
  state.renderFile = resources.renderFile;
  delegate.wavSave();
  state.renderFile = nullptr;
  WavFile* file = std::exchange(resources.renderFile, nullptr);
  if (wav_close(file) != 0 || framesIn(resources.target.temp) < renderedFrames(state.renderBlock)) {
    showError("The file " + output.getFullPathName() + " could not be written completely.");
    return;
  }
  if (base_safe_file_commit(&resources.target) != 0) {
    showError("The file " + output.getFullPathName() + " could not be written.");
    return;
  }
  resources.target = base_safe_file{};
}
