// Time responses from the calibration library: the Time Domain view's
// curves, the binaural responses of the headphone auralization, and the
// renderer that plays stereo material binaurally.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "auralization_params.h"
#include "binaural_responses.h"
#include "cal.h"
#include "clarity_analysis.h"
#include "room_levels.h"
#include "time_plot.h"

namespace {

// Response buffers are cut into slots of this many samples: slot i begins at i * kSlot, however
// short the curve in it is.
constexpr size_t kSlot = CAL_RESPONSE_SLOT_SAMPLES;

constexpr const char* timePlotError = "Error in cal_time_plot!";

[[noreturn]] void timePlotFailed(int code) {
  std::fprintf(stderr, "%s: %s\n", controllersupport::programName().toRawUTF8(), timePlotError);
  std::exit(code);
}

// Measured responses held by the calibration library.
bool hasMeasurementData() {
  // Needs the library's excitation and its loudspeaker and microphone counts as well as the
  // program's own measurement data; either side alone is not enough.
  const CalState* cal = cal_main_state();
  return cal_main_buffers()->excitation != nullptr && cal->nspk > 0 && cal->nmic > 0 &&
         !programState().measurementData.empty();
}

// Growing the buffer clears it and may move it, which would invalidate slots handed out before.
// Callers therefore pass the same `slots` for a buffer each time, so that growth happens at the
// first request.
float* slotOf(std::vector<float>& buffer, int slots, int index) {
  if (buffer.size() < static_cast<size_t>(slots) * kSlot)
    buffer.assign(static_cast<size_t>(slots) * kSlot, 0.0f);
  return buffer.data() + static_cast<size_t>(index) * kSlot;
}

// Microphone 3 gives the mask 8. Outside 0 to 63 the shift would be undefined, so the mask is
// empty.
uint64_t micMaskOf(int32_t mic) { return mic >= 0 && mic < 64 ? uint64_t{1} << mic : 0; }

// cal_plot writes the library's whole plot length, which may exceed a
// slot; then it plots into `scratch` and the slot gets `length` samples.
// Returns cal_plot's result.
int plotCurve(const TimePlotWindow& w, int32_t options, uint64_t speakers, int32_t centre, float level_dB,
              float* slot, int length, std::vector<float>& scratch) {
  const CalState* cal = cal_main_state();
  const bool fits = cal->ir_len <= static_cast<int32_t>(kSlot);
  if (!fits) scratch.resize(static_cast<size_t>(cal->ir_len));
  float* out = fits ? slot : scratch.data();
  const int result = cal_plot(cal, cal_main_buffers(), options, speakers, micMaskOf(w.mic), cal->lfe_mask,
                              w.stop_ms - w.start_ms, w.start_ms, level_dB, w.filter, w.filter_Hz,
                              w.filter_oct, centre, CAL_PLOT_TIME, out);
  // The slot is filled from `scratch` only after success. `length` must not exceed the slot or the
  // plot length, which computeCurves ensures through timeCurveLength's limit.
  if (result == CAL_OK && !fits) std::copy(scratch.begin(), scratch.begin() + length, slot);
  return result;
}

// The long view's raw stored samples of a loudspeaker at the view's
// microphone, scaled by the normalisation and its gain trim; zeros past
// what is stored.
void copyStoredResponse(const ProjectState& project, const TimePlotWindow& w, int32_t speaker, float* slot,
                        int length) {
  const CalState* cal = cal_main_state();
  // The indices are checked against the library's counts before the lookup; one out of range
  // leaves `stored` null and the whole curve becomes zeros.
  const float* stored = w.mic >= 0 && w.mic < std::min(cal->nmic, CAL_MAX_MIC) && speaker < cal->nspk
                            ? cal_main_buffers()->ir[w.mic][speaker]
                            : nullptr;
  const SampleSpan span = largeOffsetSpan(w.start_ms, w.stop_ms - w.start_ms, project.dsp.delay_trim[speaker],
                                          cal->fs, cal->ir_offset, cal->fft_seg.n, length);
  // The two decibel values add up: a normalisation of 20 dB with a trim of -40 dB gives 10 * 0.01
  // = 0.1.
  const float gain = std::pow(10.0f, project.main.normalize_dB / 20.0f) *
                     std::pow(10.0f, project.dsp.gain_trim[speaker] / 20.0f);
  const int copied = stored ? span.length : 0;
  for (int i = 0; i < copied; ++i) slot[i] = stored[span.first + i] * gain;
  std::fill(slot + copied, slot + length, 0.0f);
}

// Sum of the included subwoofers' own curves when there are two or more.
void addSubwooferSum(const ProjectState& project, const int32_t* speakers, TimePlotCurves& set, float* slot) {
  int subs = 0;
  // The sum is built straight in the next free slot but joins the set only from two subwoofers on;
  // a single one would merely repeat its own curve. `slot` must not be the slot of a curve in the
  // set.
  std::fill(slot, slot + set.length, 0.0f);
  for (int i = 0; i < set.count; ++i) {
    if (((project.measurement.subs >> speakers[i]) & 1u) == 0) continue;
    ++subs;
    for (int k = 0; k < set.length; ++k) slot[k] += set.curves[i][k];
  }
  if (subs < 2) return;
  set.curves[set.count] = slot;
  set.names[set.count++] = "Sum SUB";
}

// The curves of one kind of response from the library's stored responses,
// into the slots of `buffer` (slot i for curve i); a failing cal_plot ends
// it with no curves.
void computeCurves(const ProjectState& project, int type, std::vector<float>& buffer, int slots,
                   TimePlotCurves& set) {
  const CalState* cal = cal_main_state();
  const TimePlotWindow w = timePlotWindow(type, project);
  const bool bassManaged = timePlotBassManaged(project, w);
  const int32_t options = timePlotOptions(project, w);
  const float window_ms = w.stop_ms - w.start_ms;
  set.yRange_dB = w.yRange_dB;

  // Stays -1 without bass management, and is passed to cal_plot that way.
  int32_t centre = -1;
  if (bassManaged) {
    const BassCurveSets sets = bassCurveSets(project, cal->nspk);
    cal_plotmics(options, micMaskOf(w.mic), sets.setA, sets.setB, sets.level_dB, window_ms, w.start_ms);
    centre = sets.centre;
  }

  TimeCurve curves[PROJECT_MAX_SPEAKERS];
  const int32_t count = timeCurvesOf(project, bassManaged, curves);
  int32_t speakers[PROJECT_MAX_SPEAKERS];
  // Plotted curves are limited by the library's response length as well as the slot. The long view
  // is limited by the slot alone, since copyStoredResponse fills up with zeros past the stored
  // samples.
  set.length = timeCurveLength(
      cal->fs, window_ms,
      w.largeOffset ? static_cast<int32_t>(kSlot) : std::min(cal->ir_len, static_cast<int32_t>(kSlot)));
  std::vector<float> scratch;
  for (int32_t i = 0; i < count; ++i) {
    const TimeCurve& curve = curves[i];
    float* slot = slotOf(buffer, slots, i);
    if (w.largeOffset) {
      copyStoredResponse(project, w, curve.speaker, slot, set.length);
    } else {
      const int result = plotCurve(w, options | (curve.groupSum ? CAL_PLOT_SUB_ONCE : 0), curve.speakers,
                                   centre, project.main.normalize_dB, slot, set.length, scratch);
      if (result != CAL_OK) {
        // set.count is still 0 here, so curves already plotted are not offered to the caller.
        set.failure = {result, timePlotError};
        return;
      }
    }
    speakers[i] = curve.speaker;
    set.curves[i] = slot;
    // Taken from the live project even when `project` is a temporary copy, as in
    // prepareBinauralPlayback.
    set.names[i] = programState().live.measurement.names_spk[curve.speaker];
  }
  set.count = count;
  // The other kinds feed renderers and so keep each sample; sums, thinning and markers below are
  // for the view.
  if (type != TIME_PLOT_VIEW) return;

  // The sum comes before the thinning, because peaks of separate curves do not add up to the peaks
  // of their sum.
  if (!bassManaged && !w.largeOffset)
    addSubwooferSum(project, speakers, set, slotOf(buffer, slots, set.count));

  const int32_t factor = peakThinningFactor(set.length);
  for (int i = 0; i < set.count; ++i) thinToPeaks(set.curves[i], set.length, factor);
  // The curves are thinned in place and the length shrinks with them: 10000 samples at a factor of
  // 4 become 2500. A remainder is dropped by the integer division.
  set.length /= factor;

  if (w.largeOffset) {
    // The two marker curves take the next two slots, so the buffer needs room for them beyond the
    // loudspeakers. They are drawn at the thinned length, hence `factor` among the arguments.
    float* fundamental = slotOf(buffer, slots, set.count);
    float* harmonics = slotOf(buffer, slots, set.count + 1);
    drawDistortionMarkers(fundamental, harmonics, set.length, cal->fs, factor, w.start_ms,
                          cal_main_buffers()->harmonic_delay_ms, w.yRange_dB);
    set.curves[set.count] = fundamental;
    set.names[set.count++] = "Fundamental";
    set.curves[set.count] = harmonics;
    set.names[set.count++] = "Harmonic Distortions 2-7";
  }
}

// The auralization's responses; a failing cal_plot ends the program.
void computeResponses(const ProjectState& project, int type, TimePlotCurves& set) {
  // The curves lie in the shared timeResponses buffer, so a second call overwrites those of the
  // first; copy what is still needed before calling again.
  computeCurves(project, type, programState().timeResponses, CAL_TIME_RESPONSE_SLOTS, set);
  if (set.failure) timePlotFailed(set.failure.code);
}

// One rendering of loudspeaker responses through a renderer set up for it,
// added into the two ear buffers; false (and the alert) when the renderer
// cannot be set up.
bool renderBinaurally(const HrtfParams& params, float* const* inputs, float* earLeft, float* earRight) {
  auto renderer = std::make_unique<HrtfRenderer>();
  const int32_t result = kv_hrtf_init(&renderer->config, &renderer->state, &params);
  if (result == 0) {
    // Inputs beyond params.channels stay null. The channel count must not exceed KV_HRTF_CHANNELS
    // or the copy would overrun the array.
    float* in[KV_HRTF_CHANNELS] = {};
    std::copy(inputs, inputs + params.channels, in);
    float* out[4] = {earLeft, earRight, nullptr, nullptr};
    kv_hrtf_process(&renderer->config, &renderer->state, in, out);
  }
  // Runs after a failed set-up too, so that whatever kv_hrtf_init had allocated is released.
  kv_hrtf_free(&renderer->config, &renderer->state);
  if (result != 0)
    controllersupport::showError("The binaural responses could not be computed (renderer error " +
                                 juce::String(result) + ").");
  return result == 0;
}

// Renders one input's list of loudspeaker responses for one part into its
// ear pair: both ears from the left-ear microphone, or each ear from its own.
bool renderInput(const ProjectState& project, const BinauralSource* sources, int32_t count, int part,
                 float* earLeft, float* earRight) {
  const int32_t s = std::clamp<int32_t>(project.noise.auralization_select, 0, PROJECT_PRESETS - 1);
  // With one microphone for both ears a single pass renders the pair. With two, the second pass
  // computes the right-ear responses and renders the right ear alone.
  const bool twoMics = project.noise.mic_L[s] != project.noise.mic_R[s];
  for (const int type : {TIME_PLOT_LEFT_EAR, TIME_PLOT_RIGHT_EAR}) {
    if (type == TIME_PLOT_RIGHT_EAR && !twoMics) break;
    TimePlotCurves responses;
    computeResponses(project, type, responses);
    // No samples counts as success: the ear buffers keep their zeros and no alert appears.
    if (responses.length <= 0) return true;
    float* inputs[PROJECT_MAX_SPEAKERS] = {};
    // A source names its response by position in the computed curves, so several sources can share
    // one curve.
    for (int32_t j = 0; j < count; ++j) inputs[j] = responses.curves[sources[j].response];
    const RenderedEars ears = !twoMics                     ? RenderedEars::both
                              : type == TIME_PLOT_LEFT_EAR ? RenderedEars::leftOnly
                                                           : RenderedEars::rightOnly;
    const HrtfParams params =
        binauralResponseRendererParams(project, responses.length, sources, count, part, ears);
    if (!renderBinaurally(params, inputs, earLeft, earRight)) return false;
  }
  return true;
}

}  // namespace

bool CALDelegate::hasTimeResponses() const { return hasMeasurementData(); }

TimePlotCurves CALDelegate::computeTimePlot(int type) {
  TimePlotCurves set;
  if (!hasMeasurementData()) return set;
  CALProgramState& state = programState();
  // The view has a buffer of its own, so drawing it leaves the responses in timeResponses
  // untouched.
  if (type == TIME_PLOT_VIEW)
    computeCurves(state.live, type, state.timePlotCurves, CAL_TIME_PLOT_SLOTS, set);
  else
    computeCurves(state.live, type, state.timeResponses, CAL_TIME_RESPONSE_SLOTS, set);
  return set;
}

TimePlotCurves CALDelegate::verificationTimePlot() const {
  CALProgramState& state = programState();
  const ProjectState& live = state.live;
  TimePlotCurves set;
  set.length = state.verificationTimeLength;
  set.yRange_dB = live.time_domain.ir_y_range_dB - verificationOffsetDb;
  const int channels = std::clamp<int>(verificationCurveCount, 0, PROJECT_MAX_SPEAKERS);
  for (int ch = 0; ch < channels; ++ch) {
    const bool included = ((live.main.spk_include >> ch) & 1u) != 0;
    const bool skippedSub = verificationBassManaged && ((live.measurement.subs >> ch) & 1u) != 0;
    // Curves keep their channel's slot but are listed without gaps: with channels 0 and 2
    // included, curves 0 and 1 point to slots 0 and 2. A channel whose slot lies beyond the buffer
    // is left out.
    if (!included || skippedSub || state.verificationTimeCurves.size() < (ch + 1) * kSlot) continue;
    set.curves[set.count] = state.verificationTimeCurves.data() + ch * kSlot;
    set.names[set.count++] = live.measurement.names_spk[ch];
  }
  return set;
}

void CALDelegate::countLoudspeakerKinds(int* large, int* small, int* subs, int* frontLarge) {
  const ProjectState& live = programState().live;
  // The leading :: selects the free function; without it the name would mean this method.
  const LoudspeakerKinds kinds = ::countLoudspeakerKinds(live.measurement, live.dsp);
  *large = kinds.large;
  *small = kinds.small;
  *subs = kinds.subs;
  *frontLarge = kinds.frontLarge;
}

ClarityRun CALDelegate::analyseClarity(ClarityWork& work, ClarityCurves& curves) {
  CALProgramState& state = programState();
  ProjectState& live = state.live;
  LoudspeakerKinds kinds;
  countLoudspeakerKinds(&kinds.large, &kinds.small, &kinds.subs, &kinds.frontLarge);
  const ClarityRun run = runClarityAnalysis(live, kinds, clarityFitRequest, work, curves);
  if (run.fitted) {
    // A fit has changed the live DSP settings, so the working copy follows. The request is cleared
    // only now, so a run that did not fit leaves it standing for the next one.
    workingState.dsp = live.dsp;
    clarityFitRequest = false;
    computeRoomLevelsDb(live.dsp, live.measurement.sfreq_Hz, roomLevelsDb);
    if (state.depthImmersionHandle.load() != nullptr) applyMixerSettings(live.dsp, false);
  }
  return run;
}

bool CALDelegate::computeBinauralResponses(int part) {
  CALProgramState& state = programState();
  ProjectState& live = state.live;
  if (live.noise.mode != noiseModeHeadphones) return true;

  // The gate stays closed to the callback until endUpdate near the end; a return placed between
  // the two would leave the update open.
  state.auralizationGate.beginUpdate();
  // Part 2 is stored at index 1, any other value at index 0.
  const int partIndex = part == 2 ? 1 : 0;
  const TimePlotWindow w = timePlotWindow(TIME_PLOT_LEFT_EAR, live);
  TimeCurve curves[PROJECT_MAX_SPEAKERS];
  const int32_t count = timeCurvesOf(live, timePlotBassManaged(live, w), curves);
  const BinauralSourceLists lists = binauralSourceLists(curves, count, live.dsp.spk_L, live.dsp.spk_R);

  float* ears[AURALIZATION_INPUTS][AURALIZATION_EARS];
  for (int input = 0; input < AURALIZATION_INPUTS; ++input) {
    for (int ear = 0; ear < AURALIZATION_EARS; ++ear) {
      ears[input][ear] = state.auralizationResponses.data() + auralizationSlot(input, partIndex, ear) * kSlot;
      // The renderer adds into these buffers, so old content would be heard on top of the new. An
      // input without sources stays silent.
      std::fill(ears[input][ear], ears[input][ear] + kSlot, 0.0f);
    }
  }
  bool rendered = true;
  if (hasMeasurementData()) {
    if (lists.leftCount > 0)
      rendered = renderInput(live, lists.left, lists.leftCount, part, ears[0][0], ears[0][1]);
    // Left sources fill the ear pair of input 0, right sources that of input 1. After a failure on
    // the left the right is skipped, so one alert appears and not two.
    if (rendered && lists.rightCount > 0)
      rendered = renderInput(live, lists.right, lists.rightCount, part, ears[1][0], ears[1][1]);
  }

  // Reached after a failed rendering as well, so the live values follow the working copy either
  // way.
  live.main.spk_include = workingState.main.spk_include;
  live.main.ir_start_ms = workingState.main.ir_start_ms;
  live.main.ir_stop_ms = workingState.main.ir_stop_ms;
  state.auralizationGate.endUpdate();
  return rendered;
}

bool CALDelegate::prepareAuralizationResponses() {
  CALProgramState& state = programState();
  const bool tracking = state.live.noise.tracking != 0;
  if (!computeBinauralResponses(1) || !computeBinauralResponses(2)) return false;
  // With tracking on, the two parts stay separate; otherwise they are merged here. Both must have
  // been rendered before, since the merge works on the response buffer they share.
  if (!tracking) {
    state.auralizationGate.beginUpdate();
    mergeAuralizationParts(state.auralizationResponses.data(), kSlot);
    state.auralizationGate.endUpdate();
  }
  return true;
}

void CALDelegate::prepareBinauralPlayback() {
  CALProgramState& state = programState();
  const ProjectState& live = state.live;
  if (!live.noise.save_binaural || live.noise.mode != noiseModeStereoPlayback || !hasMeasurementData())
    return;

  // Every loudspeaker, each on its own, without processing.
  auto project = std::make_unique<ProjectState>(live);
  const int speakers = std::clamp<int>(live.measurement.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
  // Set in a copy, so the live project keeps its bass management and its choice of loudspeakers.
  project->dsp.apply_bm = 0;
  project->main.spk_include = speakerMaskOf(speakers);

  TimePlotCurves left;
  computeResponses(*project, TIME_PLOT_LEFT_EAR_RAW, left);
  // The loops below index the curves by loudspeaker number, so the counts must agree exactly.
  if (left.count != speakers) {
    std::printf("Bug! nresponses != nchannels\n");
    std::exit(-1);
  }
  // Two slots for each loudspeaker, left ear then right: loudspeaker 3 has slots 6 and 7. At least
  // one slot is allocated, so the buffer is not empty without loudspeakers.
  std::vector<float> blocks(static_cast<size_t>(std::max(2 * speakers, 1)) * kSlot, 0.0f);
  // The sources the mixer mutes stay muted, also in a renderer that is
  // only updated.
  HrtfParams params = binauralPlaybackRendererParams(*project, speakers, left.length);
  setBinauralSourceMutes(params, live);
  for (int j = 0; j < speakers; ++j) {
    float* roomLeft = blocks.data() + static_cast<size_t>(2 * j) * kSlot;
    float* roomRight = roomLeft + kSlot;
    std::copy(left.curves[j], left.curves[j] + left.length, roomLeft);
    // The right ear starts as a copy of the left, which is final when the preset uses one
    // microphone for both ears.
    std::copy(left.curves[j], left.curves[j] + left.length, roomRight);
    params.rir_left[j] = roomLeft;
    params.rir_right[j] = roomRight;
  }
  const int32_t s = std::clamp<int32_t>(live.noise.auralization_select, 0, PROJECT_PRESETS - 1);
  if (live.noise.mic_L[s] != live.noise.mic_R[s]) {
    TimePlotCurves right;
    computeResponses(*project, TIME_PLOT_RIGHT_EAR_RAW, right);
    if (right.count != speakers) {
      std::printf("Bug! nresponses != nchannels (2)\n");
      std::exit(-1);
    }
    for (int j = 0; j < speakers; ++j) {
      float* roomRight = blocks.data() + static_cast<size_t>(2 * j + 1) * kSlot;
      // Cleared first, because a right response shorter than the left would otherwise keep the end
      // of the left one's copy. A longer one is cut to left.length, the length the renderer was
      // given.
      std::fill(roomRight, roomRight + kSlot, 0.0f);
      std::copy(right.curves[j], right.curves[j] + std::min(right.length, left.length), roomRight);
    }
  }

  HrtfRenderer& renderer = state.binauralPlaybackRenderer;
  const bool ready = state.binauralPlaybackReady.load(std::memory_order_acquire);
  if (ready) {
    // The audio callback renders inside the gate; the renderer changes only
    // while it is out, and only for the sources it was set up with.
    params.channels = std::min(params.channels, renderer.config.channels);
    state.binauralPlaybackGate.beginUpdate();
    kv_hrtf_update_geometry(&params, &renderer.config);
    kv_hrtf_set_rirs(&params, &renderer.config, &renderer.state);
    state.binauralPlaybackGate.endUpdate();
  } else {
    // Not ready means the callback does not use the renderer, so it can be rebuilt without the
    // gate. The record is zeroed after freeing, so that the set-up starts without old pointers.
    kv_hrtf_free(&renderer.config, &renderer.state);
    std::memset(static_cast<void*>(&renderer), 0, sizeof renderer);
    const int32_t result = kv_hrtf_init(&renderer.config, &renderer.state, &params);
    if (result != 0) {
      kv_hrtf_free(&renderer.config, &renderer.state);
      controllersupport::showError("Binaural playback could not be set up (renderer error " +
                                   juce::String(result) + ").");
      return;
    }
  }
  // The temporary room responses are gone after this call.
  std::fill(params.rir_left, params.rir_left + KV_HRTF_CHANNELS, nullptr);
  std::fill(params.rir_right, params.rir_right + KV_HRTF_CHANNELS, nullptr);
  // Stored with the response pointers cleared, because `blocks` is freed when this method returns.
  state.binauralPlaybackParams = params;
  // An update the callback has not taken yet would turn the renderer back.
  if (ready) state.binauralPlaybackUpdates.publish(params);

  if (!ready) {
    const size_t samples = static_cast<size_t>(std::max(speakers, 1)) * BINAURAL_PLAYBACK_BLOCK;
    state.binauralPlaybackBlock.assign(samples, 0.0f);
    state.binauralChannelBlocks.assign(samples, 0.0f);
    // Set last with release order, so that a callback seeing true finds the renderer and both
    // block buffers complete.
    state.binauralPlaybackReady.store(true, std::memory_order_release);
  }
}

bool CALDelegate::binauralSubMeters(int sub, DynMeters& meters) const {
  const CALProgramState& state = programState();
  // The index selects one of two dynamics states, 0 or 1. On false `meters` is left as the caller
  // passed it.
  if (sub < 0 || sub >= 2 || !testSignalPlaying || !state.binauralPlaybackReady.load()) return false;
  kv_dyn_get_meters(&state.binauralPlaybackRenderer.state.dyn[sub], &meters);
  return true;
}
