/*
 * Puts mixer settings into effect and keeps what depends on them in step. applyMixerSettings
 * stores them in the working and the live project, sends them to the box and calls
 * followLiveMixer. That reads the live copy alone to update room levels, the upmix engine,
 * binaural playback and the page. detectLinkedEqBands stands apart and regroups EQ bands.
 */
#include "AnalysisPage.h"
#include "CALDelegate.h"
#include "CALProgramState.h"
#include "auralization_params.h"
#include "eq_links.h"
#include "room_levels.h"

void CALDelegate::applyMixerSettings(const DspParams& params, bool clarityChanged) {
  CALProgramState& state = programState();
  // The caller may pass either stored copy itself, which then needs no assignment.
  if (&params != &workingState.dsp) workingState.dsp = params;
  if (&params != &state.live.dsp) state.live.dsp = params;
  sendToVOQ(false);
  followLiveMixer(clarityChanged);
}

void CALDelegate::followLiveMixer(bool clarityChanged) {
  CALProgramState& state = programState();
  computeRoomLevelsDb(state.live.dsp, state.live.measurement.sfreq_Hz, roomLevelsDb);

  // The engine and the renderer may be processing on the audio thread: both
  // take their new parameters there, before their next frame or block.
  if (M2nHandle* engine = state.depthImmersionHandle.load()) {
    const M2nParams upmix = upmixParamsFor(state.live.dsp);
    m2n_post_params(engine, &upmix);
  }
  if (state.binauralPlaybackReady) {
    setBinauralSourceMutes(state.binauralPlaybackParams, state.live);
    setBinauralPlaybackSettings(state.binauralPlaybackParams, state.live.noise);
    state.binauralPlaybackUpdates.publish(state.binauralPlaybackParams);
  }

  state.publishPlaybackSettings();  // the gain and depth immersion

  if (clarityChanged) clarityDirty = true;
  if (calibrateComponent) calibrateComponent->updateGUI();
}

void CALDelegate::detectLinkedEqBands(int record) {
  ProjectState& live = programState().live;
  if (record > PROJECT_PRESETS) return;
  // Record 0 or below means the live settings, 1 means presets[0].
  DspParams& target = record <= 0 ? live.dsp : live.presets[record - 1];
  detectEqLinkGroups(target, live.measurement.nchan_spk, live.dsp.neq);
}
