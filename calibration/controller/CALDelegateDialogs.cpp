// The editing dialogs, opened through the installed program windows; the
// working copy is settled when they close.

#include <memory>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "ProgramWindows.h"
#include "preset_copy.h"

namespace {

// A plain pointer that is not owned: nothing here deletes it. It is null until
// installProgramWindows is called, so each dialog tests it first.
ProgramWindows* installedWindows = nullptr;

}  // namespace

ProgramWindows* getProgramWindows() { return installedWindows; }
void installProgramWindows(ProgramWindows* windows) { installedWindows = windows; }

void CALDelegate::editLoudspeakerGroups() {
  if (ProgramWindows* windows = getProgramWindows()) windows->editLoudspeakerGroups(*this);
}

// When the dialog returns false, the main settings are taken back from the live record, which
// drops what was edited in the working copy. Without windows nothing changes.
void CALDelegate::editSpkMicSelections() {
  ProgramWindows* windows = getProgramWindows();
  if (windows && !windows->editSpkMicSelections(*this)) workingState.main = programState().live.main;
}

void CALDelegate::editPresets(PresetList presets) {
  ProgramWindows* windows = getProgramWindows();
  if (!windows) return;
  // The dialog edits a copy, so leaving it without a result keeps workingState as it was.
  const auto edited = std::make_unique<ProjectState>(workingState);
  const std::optional<PresetList> list = windows->editPresets(*this, presets, *edited);
  if (!list) return;
  // The list that the dialog returns decides which settings are applied, not the one it was opened
  // with.
  if (*list == auralizationPresets)
    setNoiseSettings(edited->noise);
  else
    setMainSettings(edited->main);
}

void CALDelegate::showCopyPresetsDialog() {
  ProgramWindows* windows = getProgramWindows();
  const auto choice = windows ? windows->choosePresetCopy(workingState.main) : std::nullopt;
  if (!choice) return;

  CALProgramState& state = programState();
  if (!copyPresets(state.live, state.mainConfiguration, choice->sourceId, choice->destinationId,
                   choice->modeIndex))
    return;
  // copyPresets has changed the live record, so the working copy takes the mixer values over
  // before they are applied; otherwise the next edit would bring the old presets back.
  workingState.dsp = state.live.dsp;
  setMixerSettings(state.live.dsp, true);
}
