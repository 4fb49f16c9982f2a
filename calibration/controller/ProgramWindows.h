#pragma once
// The windows the controller opens or retitles: the editing dialogs and the
// main window's title. The user interface installs its implementation at
// start-up; the dialogs' choices come back as plain values, and the dialogs
// that edit the working copy directly do so before they return.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "CALDelegate.h"
#include "project_state.h"

class ProgramWindows {
 public:
  // The sections and the direction "Copy Presets" chose (the lists' ids and
  // the mode list's item index).
  struct PresetCopy {
    int sourceId = 0, destinationId = 0, modeIndex = 0;
  };
  // What "Reset Mixer" resets.
  struct MixerReset {
    bool gainDelay = false, equalizer = false;
  };
  // The processing a verification measurement applies and its microphone
  // position (the list's id - 1).
  struct Verification {
    int position = -1;
    bool gainsDelays = false, equalizer = false, bassManagement = false, toneControl = false;
  };

  virtual ~ProgramWindows() = default;

  // The window's title: the program's name, and " - offline" without a box.
  virtual void updateWindowTitle(juce::DocumentWindow& window, bool connected) = 0;

  // The loudspeaker groups, settled in the working copy when it closes.
  virtual void editLoudspeakerGroups(CALDelegate& delegate) = 0;
  // True for "OK" (the rows stored in the working copy), false for "Cancel".
  virtual bool editSpkMicSelections(CALDelegate& delegate) = 0;
  // The names and switches of a preset list: on "OK" stored in `edited` (a
  // copy of the working project) in the list the dialog ends in, which is
  // returned; nothing for "Cancel" or a mode without a list.
  virtual std::optional<CALDelegate::PresetList> editPresets(CALDelegate& delegate,
                                                             CALDelegate::PresetList presets,
                                                             ProjectState& edited) = 0;
  // Nothing for "Cancel".
  virtual std::optional<PresetCopy> choosePresetCopy(const MainSettings& main) = 0;
  virtual std::optional<MixerReset> chooseMixerReset() = 0;
  virtual std::optional<Verification> chooseVerification(const ProjectState& working) = 0;
};

// The installed windows, or null while none is installed (the controller
// then opens nothing and treats a question as cancelled).
ProgramWindows* getProgramWindows();
void installProgramWindows(ProgramWindows* windows);
