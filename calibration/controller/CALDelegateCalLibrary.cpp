// The calibration library's set-up from the live project and the submission
// of the measurement (or of ideal responses) to it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "CalLibrarySetUp.h"
#include "MeasurementSupport.h"
#include "cal_setup.h"
#include "measurement_steps.h"
#include "ui/services.h"

namespace {

constexpr int kSubmissionMeterKind = 10;
// Shown before a submission and left standing when no recordings are held. A peak within full
// scale is at most 0 dBFS, so this value cannot pass for one.
constexpr float noSubmissionLevelDbfs = 100.0f;

using controllersupport::fatal;

// Submits every microphone's response of loudspeaker s: the stored
// measurement, or without one the excitation itself (an ideal response).
void submitSpeaker(int s) {
  CALProgramState& state = programState();
  CalState* cal = cal_main_state();
  const int32_t segment = cal->segment_len;
  for (int mic = 0; mic < cal->nmic; ++mic) {
    // Recordings lie microphone by microphone, with the loudspeakers inside each: for 6
    // loudspeakers, microphone 1 and loudspeaker 2 start at (1 * 6 + 2) = 8 segments. The cast
    // makes the product size_t, so long recordings do not overflow 32 bits.
    const float* response =
        state.measurementData.empty()
            ? state.excitation.data()
            : state.measurementData.data() + (static_cast<size_t>(mic) * cal->nspk + s) * segment;
    const int result = controllersupport::submitRecording(cal, cal_main_buffers(), state.live.measurement, s,
                                                          mic, state.excitation.data(), response);
    if (result != 0) fatal("Error when submitting the responses!", result);
  }
}

}  // namespace

void CALDelegate::initCalLibrary(float* sweep, int length, int discard) {
  // A failure ends the program with the library's code as exit status. CalLibraryChange::setUp()
  // runs the same set-up but puts the old project back instead.
  if (const int result = setUpCalLibrary(*this, sweep, length, discard); result != 0) std::exit(result);
}

// Frees the library, initialises it from the live project and submits the recordings or ideal
// responses. A null sweep leaves the excitation to the library. A non-zero result comes after the
// old library state is gone and the live and working copies have changed, so a caller that wants
// to go on must restore them, as CalLibraryChange does.
int setUpCalLibrary(CALDelegate& delegate, float* sweep, int length, int discard) {
  if (sweep && discard) fatal("A supplied sweep cannot be discarded!", -1);
  CALProgramState& state = programState();
  delegate.stopNoise(false);
  if (discard) {
    // clear() alone would keep the capacity. The empty vector also makes submitSpeaker() fall back
    // to the excitation.
    state.measurementData.clear();
    state.measurementData.shrink_to_fit();
    state.measurementSerial = 0;
  }
  // The sweep may point into this very vector; clearing it then would leave the pointer passed to
  // calInitParamsFor() dangling.
  if (!state.excitation.empty() && state.excitation.data() != sweep) {
    state.excitation.clear();
    state.excitation.shrink_to_fit();
  }
  // A set-up with the program's own sweep copy keeps the copy but not the
  // library's buffers: cal_init does not release them.
  cal_free(cal_main_state(), cal_main_buffers());

  internals(delegate).verificationCurveCount = 0;
  internals(delegate).comparisonActive = state.live.main.lock != 0;

  // Every measurement runs with one microphone input and all loudspeakers in
  // one pass per position; the working copy says so too, so the page's block
  // does not differ from the live one in values it cannot show.
  internals(delegate).workingState = state.live;
  for (ProjectState* copy : {&state.live, &internals(delegate).workingState}) {
    copy->measurement.mic_each_position = 0;
    copy->measurement.spk_each_position = 1;
  }

  const CalInitParams params =
      calInitParamsFor(state.live.measurement, state.live.main, state.live.dsp, sweep, length);
  if (const int result = state.setUpCalPair(cal_main_state(), cal_main_buffers(), &params); result != 0) {
    std::fprintf(stderr, "%s: Could not initialize CAL library, %d\n",
                 controllersupport::programName().toRawUTF8(), result);
    // Releases whatever the failed initialisation had already allocated.
    cal_free(cal_main_state(), cal_main_buffers());
    return result;
  }
  const CalState* cal = cal_main_state();
  // Empty means the sweep was not the program's own copy. The library's excitation is copied so
  // that it outlives the next cal_free() and can be passed in again as the sweep.
  if (state.excitation.empty())
    state.excitation.assign(cal_main_buffers()->excitation,
                            cal_main_buffers()->excitation + cal->segment_len);

  // The offset in samples becomes negative milliseconds, cut towards zero: 500 samples at 48000 Hz
  // give -10.4, stored as -10.
  const auto origin = static_cast<int32_t>(-1000.0 * cal->ir_offset / cal->fs);
  state.live.ir_origin_ms = internals(delegate).workingState.ir_origin_ms = origin;

  // After a discard the recordings are empty, so ideal responses are submitted. With neither a
  // discard nor recordings the library stays initialised without responses.
  if (discard || !state.measurementData.empty()) delegate.submitAllMeasurements();
  delegate.markAnalysisViewsDirty();
  return 0;
}

// Must be constructed before the live project is altered, because these copies are what putBack()
// returns to.
CalLibraryChange::CalLibraryChange(CALDelegate& d)
    : delegate(d),
      live(std::make_unique<ProjectState>(programState().live)),
      working(std::make_unique<ProjectState>(internals(d).workingState)),
      comparisonActive(d.comparing()),
      verificationCurveCount(d.verificationCurves()),
      measurementSerial(programState().measurementSerial) {}

// Destruction restores nothing; a failed setUp() does that itself.
CalLibraryChange::~CalLibraryChange() = default;

bool CalLibraryChange::setUp(float* sweep, int length, int discard) {
  CALProgramState& state = programState();
  // What the set-up drops is kept aside until it succeeded.
  std::vector<float> measurement, excitation;
  // Swapping moves the recordings aside without copying them and leaves the state's vector empty.
  if (discard) measurement.swap(state.measurementData);
  if (sweep == nullptr || sweep != state.excitation.data()) excitation.swap(state.excitation);
  const int result = setUpCalLibrary(delegate, sweep, length, discard);
  if (result == 0) return true;
  if (discard) state.measurementData.swap(measurement);
  // A failed set-up returns before it stores a new excitation, so an empty vector here means there
  // is nothing to give back.
  if (!excitation.empty()) state.excitation.swap(excitation);
  // Runs after the swaps, since it submits the returned recordings and reuses the returned
  // excitation.
  putBack(result);
  return false;
}

void CalLibraryChange::putBack(int code) {
  CALProgramState& state = programState();
  state.measurementSerial = measurementSerial;
  // The set-up below reads the live project, so the old one has to be in place first.
  state.setLive(*live);
  delegate.updateExcitationFilters();
  float* sweep = state.excitation.empty() ? nullptr : state.excitation.data();
  if (setUpCalLibrary(delegate, sweep, static_cast<int>(state.excitation.size()), 0) != 0)
    fatal("The calibration library cannot be set up for the current project again!", -1);
  // The set-up has just rewritten the position flags and the impulse-response origin in the live
  // project, replaced the working copy and reset the comparison state, so the kept values go in
  // once more.
  state.setLive(*live);
  internals(delegate).workingState = *working;
  internals(delegate).comparisonActive = comparisonActive;
  internals(delegate).verificationCurveCount = verificationCurveCount;
  controllersupport::showError("The calibration library could not be set up (" + juce::String(code) +
                               "). The change was not made.");
}

// Runs three stages in a progress task: submit the responses, truncate the impulse responses, then
// calibrate delays and gains. The task keeps just the pointer, so masks must stay valid until it
// has finished.
void CALDelegate::callibSubmitMeasurement(int count, unsigned long long* masks) {
  struct MyTask final : ui::ProgressTask {
    MyTask(int groups, const unsigned long long* groupMasks)
        : ProgressTask("Processing Data...", true, false), count(groups), masks(groupMasks) {}
    void run() override {
      // A negative value is JUCE's sign for progress of unknown length.
      setProgress(-1.0);
      CALProgramState& state = programState();
      const MeasurementSettings& m = state.live.measurement;
      const CalState* cal = cal_main_state();
      const size_t recorded = static_cast<size_t>(cal->nmic) * cal->nspk * cal->segment_len;
      // submitSpeaker() computes offsets from the library's dimensions, so a buffer of another
      // size would be read at wrong places or past its end. For example, 2 microphones, 6
      // loudspeakers and 1000 samples need 12000 values.
      if (!state.measurementData.empty() && state.measurementData.size() != recorded)
        fatal("The measurement data do not match the calibration set-up!", -1);
      const int speakers = cal->nspk;
      // A single group limits the submission to its own loudspeakers: mask 0b101 submits 0 and 2.
      // With several groups every loudspeaker is submitted and the masks serve the truncation
      // plan.
      for (int s = 0; s < speakers; ++s)
        if (count != 1 || ((masks[0] >> s) & 1u)) submitSpeaker(s);

      // Copied because uint64_t and unsigned long long can be distinct types of the same size,
      // whose pointers do not convert.
      std::vector<uint64_t> groups(masks, masks + count);
      for (const TruncationCall& call : truncationPlan(m, groups.data(), count)) {
        const int result = cal_truncaterirs(cal_main_state(), call.mode, call.speakerMask, call.micGroup,
                                            call.firstMic, cal_main_buffers());
        if (result != 0) fatal("Error when truncating RIRs!", result);
      }
      const int result =
          cal_calibrate(cal_main_state(), cal_main_buffers(), m.spk_each_position == 1 ? 1 : 2);
      if (result != 0) fatal("Error when calibrating delays and gains!", result);
    }
    const int count;
    const unsigned long long* masks;
  };

  CALProgramState& state = programState();
  controllersupport::showPeakLevel(*this, kSubmissionMeterKind, noSubmissionLevelDbfs);
  const bool hadData = !state.measurementData.empty();
  {
    MyTask task(count, masks);
    task.runThread(juce::Thread::Priority::normal);
  }
  if (hadData) {
    float peak = 0.0f;
    // One peak over all microphones and loudspeakers, taken regardless of sign.
    for (float x : state.measurementData) peak = std::max(peak, std::fabs(x));
    controllersupport::showPeakLevel(*this, kSubmissionMeterKind, peakDbfs(peak));
  }
}

void CALDelegate::submitAllMeasurements() {
  const MeasurementSettings& m = programState().live.measurement;
  // With one room or none, the first mask has all bits set and so selects every loudspeaker; the
  // room masks are not consulted.
  unsigned long long masks[PROJECT_MAX_ROOMS] = {~0ULL};
  int count = 1;
  if (m.nrooms > 1) {
    // The limit keeps the copy inside both the local array and the project's room count.
    count = std::min<int>(m.nrooms, PROJECT_MAX_ROOMS);
    std::copy(m.rooms, m.rooms + count, masks);
  }
  callibSubmitMeasurement(count, masks);
}
