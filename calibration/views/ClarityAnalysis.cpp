#include "ClarityAnalysis.h"

#include "AnalysisViewControls.h"
#include "CALProgramState.h"
#include "room_levels.h"

bool ClarityAnalysis::update() {
  if (cal_main_buffers()->excitation == nullptr || !delegate.clarityDirty) return false;
  CALProgramState& state = programState();
  ProjectState& live = state.live;
  delegate.updateCalParams(false);
  LoudspeakerKinds kinds;
  delegate.countLoudspeakerKinds(&kinds.large, &kinds.small, &kinds.subs, &kinds.frontLarge);
  const ClarityRun run = runClarityAnalysis(live, kinds, delegate.clarityFitRequest, work, result);
  if (run.failure) analysisview::endOnLibraryFailure(run.failure.code, run.failure.message);
  if (run.fitted) {
    delegate.workingState.dsp = live.dsp;
    delegate.clarityFitRequest = false;
    computeRoomLevelsDb(live.dsp, live.measurement.sfreq_Hz, delegate.roomLevelsDb);
    if (state.depthImmersionHandle.load() != nullptr) delegate.applyMixerSettings(live.dsp, false);
  }
  delegate.clarityDirty = false;
  return true;
}
