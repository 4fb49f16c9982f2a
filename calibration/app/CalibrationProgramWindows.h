#pragma once
// The program windows the controller opens: the editing dialogs in their
// alert windows, and the main window's title.

#include "ProgramWindows.h"

class CalibrationProgramWindows final : public ProgramWindows {
 public:
  void updateWindowTitle(juce::DocumentWindow& window, bool connected) override;
  void editLoudspeakerGroups(CALDelegate& delegate) override;
  bool editSpkMicSelections(CALDelegate& delegate) override;
  std::optional<CALDelegate::PresetList> editPresets(CALDelegate& delegate, CALDelegate::PresetList presets,
                                                     ProjectState& edited) override;
  std::optional<PresetCopy> choosePresetCopy(const MainSettings& main) override;
  std::optional<MixerReset> chooseMixerReset() override;
  std::optional<Verification> chooseVerification(const ProjectState& working) override;
};

// Installs the program's one instance for the controller (the application at
// start-up; the tests for their whole process). It holds no state.
void installCalibrationProgramWindows();
