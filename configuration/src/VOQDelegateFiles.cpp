// VOQDelegate: opening, saving and reverting settings files, and the save
// question before an Open or Quit replaces offline edits.

#include <cerrno>
#include <cstring>

#include "VOQControllerApplication.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQModelInfo.h"
#include "VOQOpenSettingsDialog.h"
#include "VOQPreferences.h"
#include "ui/save_chooser.h"
#include "ui/services.h"
#include "ui/text.h"
#include "voq_file_messages.h"

namespace {

constexpr const char* settingsExtension = ".voq";
constexpr const char* settingsPattern = "*.voq";

VOQPreferences* preferences() {
  auto* app = VOQControllerApplication::getApp();
  return app ? app->getPreferences() : nullptr;
}

juce::File chooserFolder() {
  if (auto* prefs = preferences()) return prefs->getLastRootDirectory();
  return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void showError(const juce::String& message) { ui::showMessage(ui::Icon::info, "Error", message); }

bool isSupportedModel(int modelCode) {
  return modelCode == VOQ_MODEL_VOQ02A || modelCode == VOQ_MODEL_VOQ04A || modelCode == VOQ_MODEL_VOQ08A ||
         modelCode == VOQ_MODEL_VOQ16A;
}

// The parts chosen in the option window, whose message says why parts are
// greyed out; false when the user cancelled.
bool askForParts(VOQOpenSettingsDialog& dialog, const juce::String& title, const juce::String& message = {}) {
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = title;
  alert.message = message;
  alert.buttons = {{"Continue", 1, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  alert.content = &dialog;
  return ui::ask(alert) == 1;
}

std::optional<juce::File> chooseFileToSave() {
  ui::FileRequest request;
  request.title = "Save VOQ Configuration settings as...";
  request.initial = chooserFolder();
  request.patterns = settingsPattern;
  return ui::chooseFileToSave(request, settingsExtension);
}

// The first settings-file format with calibration:eq_on_gain_dB.
constexpr int kFormatWithEqOnGain = 5;

// What the settings-file reader said, for a window.
juce::String textOf(const voq::FileMessages& messages) { return ui::textFromBytes(messages.text()); }

// A refusal's sentence with the reader's reason under it.
juce::String withReason(const juce::String& sentence, const juce::String& reason) {
  return reason.isEmpty() ? sentence : sentence + "\n" + reason;
}

// Everything a settings file holds, as loaded for the program's model, and
// what the loader of each section reported (the warnings of replaced values).
struct LoadedSettings {
  voq_control control{};
  voq_setup setup{};
  voq_inputs inputs{};
  voq_presets presets{};
  voq_calibration calibration{};
  bool controlLoaded = false;
  bool setupLoaded = false;
  bool inputsLoaded = false;
  bool presetsLoaded = false;
  bool calibrationLoaded = false;
  juce::String controlMessages, setupMessages, inputsMessages, presetsMessages, calibrationMessages;

  // Files of older formats hold no gain for the equalisers being on.
  bool holdsEqOnGain = false;

  LoadedSettings(const base_ini_file* file, int model, int format)
      : holdsEqOnGain(format >= kFormatWithEqOnGain) {
    controlLoaded = load(controlMessages, [&] { return voq_config_file_load_control(&control, file); });
    setupLoaded = load(setupMessages, [&] { return voq_config_file_load_setup(&setup, file, model); });
    inputsLoaded = load(inputsMessages, [&] { return voq_config_file_load_inputs(&inputs, file, model); });
    presetsLoaded = load(presetsMessages, [&] { return voq_config_file_load_presets(&presets, file); });
    calibrationLoaded = load(calibrationMessages,
                             [&] { return voq_config_file_load_calibration(&calibration, file, model); });
  }

 private:
  template <typename Load>
  static bool load(juce::String& messages, Load loadSection) {
    const voq::FileMessages reader;
    const bool loaded = loadSection() == VOQ_OK;
    messages = textOf(reader);
    return loaded;
  }
};

// Why the option window greys out each part the file cannot give (Misc
// needs the control section: without the setup the file was refused);
// empty when it gives every part.
juce::String greyedOutParts(const LoadedSettings& file) {
  juce::String text;
  const auto add = [&text](bool loaded, const char* part, const juce::String& reason) {
    if (!loaded)
      text << (text.isEmpty() ? "" : "\n") << part << " cannot be loaded from this file:\n" << reason;
  };
  add(file.presetsLoaded, "Sound Settings", file.presetsMessages);
  add(file.inputsLoaded, "Inputs", file.inputsMessages);
  add(file.calibrationLoaded, "Outputs", file.calibrationMessages);
  add(file.controlLoaded, "Misc", file.controlMessages);
  return text.trimEnd();
}

// The parts of a file that the user chose to take over.
struct ChosenParts {
  bool controls = false;  // the control record and the setup but its loudspeaker format
  bool speakerFormat = false;
  bool presets = false;
  bool inputs = false;
  bool calibration = false;
};

// The settings with the chosen parts of the file in their place, as Open
// applies them: the control record keeps the mute, and the volume unless
// the file's setup has "forget changes" or the volume lock set; the setup
// taken with the controls keeps the loudspeaker format.
template <typename Settings>
Settings withChosenParts(Settings settings, const LoadedSettings& file, const ChosenParts& chosen) {
  if (chosen.speakerFormat) settings.setup.speaker_format = file.setup.speaker_format;
  if (chosen.controls) {
    const voq_control held = settings.control;
    settings.control = file.control;
    settings.control.mute = held.mute;
    if (!file.setup.save_off && !file.setup.volume_off) settings.control.volume_dB = held.volume_dB;
    const voq_speaker_format format = settings.setup.speaker_format;
    settings.setup = file.setup;
    settings.setup.speaker_format = format;
  }
  if (chosen.presets) settings.presets = file.presets;
  if (chosen.inputs) settings.inputs = file.inputs;
  if (chosen.calibration) {
    const float heldEqOnGain = settings.calibration.eq_on_gain_dB;
    settings.calibration = file.calibration;
    if (!file.holdsEqOnGain) settings.calibration.eq_on_gain_dB = heldEqOnGain;
  }
  return settings;
}

// The loudspeaker format the file names, before the loader made it one the
// model allows; the loaded one when the file names no known format (the
// loader then falls back to "2").
int fileSpeakerFormat(const base_ini_file* file, const voq_setup& loaded) {
  int format = 0;
  return voq_config_file_read_speaker_fmt(&format, file) == VOQ_OK ? format
                                                                   : loaded.speaker_format.speaker_fmt;
}

}  // namespace

void VOQDelegate::rememberFolderOf(const juce::File& file) {
  if (auto* prefs = preferences()) prefs->setLastRootDirectory(file.getParentDirectory().getFullPathName());
}

void VOQDelegate::setAllSavedFlags(bool flag) {
  controlSaved = presetsSaved = inputsSaved = calibrationSaved = setupSaved = flag;
  commandStatusChanged();
}

// ==== Open ====

void VOQDelegate::openSettings() {
  if (!mayReplaceSettings()) return;
  VOQOpenSettingsDialog dialog(VOQOpenSettingsDialog::From::settingsFile);
  ui::FileRequest request;
  request.kind = ui::FileRequest::Kind::open;
  request.title = "Please select VOQ Configuration settings...";
  request.initial = chooserFolder();
  request.patterns = settingsPattern;
  const auto chosen = ui::services().chooseFile(request);
  if (!chosen) return;
  rememberFolderOf(*chosen);
  // The program's file (and the title naming it) changes only when the file
  // was applied, so a later Save never overwrites a file that was refused.
  const auto pathText = chosen->getFullPathName();
  const char* path = pathText.toRawUTF8();

  auto& state = voqState();
  const int programModel = state.modelCode();
  int fileFormat = 0;
  int fileModel = 0;
  // Every part of the file comes from this one read.
  base::IniFilePtr parsed;
  {
    const voq::FileMessages reader;
    parsed.reset(voq_config_file_read(path));
    if (voq_config_file_read_version(&fileFormat, &fileModel, parsed.get()) != VOQ_OK) {
      showError(withReason("Unable to load the file.\n", textOf(reader)));
      return;
    }
  }
  if (fileFormat < VOQ_FILE_FORMAT_OLDEST || fileFormat > VOQ_FILE_FORMAT) {
    showError(withReason("Unable to load the file.\n",
                         "It is a settings file of format " + juce::String(fileFormat) +
                             ", which this program does not read (it reads formats " +
                             juce::String(VOQ_FILE_FORMAT_OLDEST) + " to " + juce::String(VOQ_FILE_FORMAT) +
                             ")."));
    return;
  }
  if (!isSupportedModel(fileModel)) {
    showError("This file is for an VOQ model not supported by this software.\n\nModel: " +
              voq_model_info::modelName(fileModel));
    return;
  }
  if (fileModel != programModel)
    ui::showMessage(ui::Icon::info, "Warning",
                    "This file is from an " + voq_model_info::modelName(fileModel) +
                        ", but you are using an \n" + voq_model_info::modelName(programModel) +
                        ".\n\nDOUBLE CHECK OUTPUT SETTINGS!");

  const LoadedSettings file(parsed.get(), programModel, fileFormat);
  if (!file.setupLoaded) {
    // A setup refused for another of its keys still names its format.
    int named = 0;
    const bool namesFormat = voq_config_file_read_speaker_fmt(&named, parsed.get()) == VOQ_OK;
    showError(withReason(
        namesFormat ? "Unable to load the file.\n" : "File does not specify a loudspeaker format.\n",
        file.setupMessages));
    return;
  }
  const int format = fileSpeakerFormat(parsed.get(), file.setup);
  if (!voq_speaker_format_supported(static_cast<unsigned>(format), programModel)) {
    showError(juce::String("The loudspeaker format in this file is not supported by this model !\n") +
              "Format: " + voq_speaker_format_name(static_cast<unsigned>(format)));
    return;
  }

  const bool controlsLoaded = file.setupLoaded && file.controlLoaded;
  dialog.setCheckedParts(file.presetsLoaded, file.inputsLoaded, file.calibrationLoaded, controlsLoaded);
  dialog.setEnabledParts(file.presetsLoaded, file.inputsLoaded, file.calibrationLoaded, controlsLoaded);
  if (!askForParts(dialog, "Open Settings", greyedOutParts(file))) return;

  ChosenParts apply;
  apply.controls = controlsLoaded && dialog.controls.getToggleState();
  apply.speakerFormat = dialog.loudspeakerSetup.getToggleState();
  apply.presets = file.presetsLoaded && dialog.soundSettings.getToggleState();
  apply.inputs = file.inputsLoaded && dialog.inputs.getToggleState();
  apply.calibration = file.calibrationLoaded && dialog.outputs.getToggleState();
  // An Open that applies nothing changes nothing, nor the file Save writes.
  if (!apply.controls && !apply.speakerFormat && !apply.presets && !apply.inputs && !apply.calibration)
    return;
  // The parts left as they were keep what their edits are measured against.
  const auto reference = withChosenParts(savedReference(), file, apply);
  const auto opened = withChosenParts(SettingsCopy::ofCurrent(), file, apply);
  if (apply.speakerFormat) setSpeakerFormat(opened.setup.speaker_format);
  if (apply.controls) setControl(opened.control, false);
  setPresetsInputsOutputs(apply.presets ? &opened.presets : nullptr, apply.inputs ? &opened.inputs : nullptr,
                          apply.calibration ? &opened.calibration : nullptr);
  if (apply.controls) {
    // Sending the file's "forget changes" after a 0 makes the box store the
    // settings permanently.
    if (state.currentSetup.save_off && file.setup.save_off) {
      voq_setup cleared = state.currentSetup;
      cleared.save_off = 0;
      setSetupNoSpkFmt(cleared);
    }
    setSetupNoSpkFmt(opened.setup);
  }

  saved = reference;
  controlSaved = controlSaved || apply.controls;
  setupSaved = setupSaved || apply.controls || apply.speakerFormat;
  inputsSaved = inputsSaved || apply.inputs;
  presetsSaved = presetsSaved || apply.presets;
  calibrationSaved = calibrationSaved || apply.calibration;
  commandStatusChanged();

  filePath = pathText;
  fileName = chosen->getFileNameWithoutExtension();
  showFileInTitle();
  // The window shows the replaced values now, and Save would write them.
  juce::String replaced;
  if (apply.controls) replaced << file.controlMessages;
  if (apply.controls || apply.speakerFormat) replaced << file.setupMessages;
  if (apply.inputs) replaced << file.inputsMessages;
  if (apply.presets) replaced << file.presetsMessages;
  if (apply.calibration) replaced << file.calibrationMessages;
  if (replaced.isNotEmpty())
    ui::showMessage(ui::Icon::warning, "Warning", juce::String(voq::kReplacedValuesNote) + "\n\n" + replaced);
  if (fileFormat != VOQ_FILE_FORMAT)
    ui::showMessage(ui::Icon::info, "Settings from older VOQ firmware:",
                    "The settings were converted to the latest version.");
  // A converted file, of an older format or another model, is never
  // overwritten: Save asks for a new file.
  if (fileFormat != VOQ_FILE_FORMAT || fileModel != programModel) filePath.clear();
}

// ==== Save ====

// Only a save that worked makes the file the program's, names it in the
// title and marks every part saved; a failure leaves all of them as they
// were and says why.
bool VOQDelegate::saveTo(const juce::File& file) {
  const auto& s = voqState();
  errno = 0;
  if (voq_config_save_file(file.getFullPathName().toRawUTF8(), s.modelCode(), &s.currentControl,
                           &s.currentSetup, &s.currentInputs, &s.currentPresets,
                           &s.currentCalibration) != VOQ_OK) {
    showError(withReason("Could not save VOQ Configuration settings.",
                         errno != 0 ? juce::String(std::strerror(errno)) : juce::String()));
    return false;
  }
  filePath = file.getFullPathName();
  fileName = file.getFileNameWithoutExtension();
  saved = SettingsCopy::ofCurrent();
  setAllSavedFlags(true);
  showFileInTitle();
  return true;
}

bool VOQDelegate::saveSettings() {
  return filePath.isEmpty() ? saveSettingsAs() : saveTo(juce::File(filePath));
}

bool VOQDelegate::saveSettingsAs() {
  const auto chosen = chooseFileToSave();
  if (!chosen || !saveTo(*chosen)) return false;
  rememberFolderOf(*chosen);
  return true;
}

// ==== Revert ====

void VOQDelegate::revertToSaved() {
  if (setupSaved) setSpeakerFormat(saved.setup.speaker_format);
  setPresetsInputsOutputs(presetsSaved ? &saved.presets : nullptr, inputsSaved ? &saved.inputs : nullptr,
                          calibrationSaved ? &saved.calibration : nullptr);
  if (controlSaved) setControl(saved.control, true);
  if (setupSaved) setSetupNoSpkFmt(saved.setup);
}

void VOQDelegate::revertToInitial() {
  VOQOpenSettingsDialog dialog(VOQOpenSettingsDialog::From::startSettings);
  dialog.setCheckedParts(true, true, true, true);
  dialog.setEnabledParts(true, true, true, true);
  if (!askForParts(dialog, "Revert Settings")) return;
  if (dialog.loudspeakerSetup.getToggleState()) setSpeakerFormat(initial.setup.speaker_format);
  if (dialog.controls.getToggleState()) setControl(initial.control, true);
  setPresetsInputsOutputs(dialog.soundSettings.getToggleState() ? &initial.presets : nullptr,
                          dialog.inputs.getToggleState() ? &initial.inputs : nullptr,
                          dialog.outputs.getToggleState() ? &initial.calibration : nullptr);
  setAdhoc(initial.adhoc);
  setSetupNoSpkFmt(initial.setup);
}

// ==== The save question ====

VOQDelegate::SettingsCopy VOQDelegate::savedReference() const {
  const auto& state = voqState();
  auto reference =
      state.connected() ? SettingsCopy::ofCurrent() : SettingsCopy::ofModelDefaults(state.modelCode());
  if (controlSaved) reference.control = saved.control;
  if (presetsSaved) reference.presets = saved.presets;
  if (inputsSaved) reference.inputs = saved.inputs;
  if (calibrationSaved) reference.calibration = saved.calibration;
  if (setupSaved) reference.setup = saved.setup;
  return reference;
}

bool VOQDelegate::hasUnsavedEdits() const {
  if (voqState().connected()) return false;
  return !SettingsCopy::ofCurrent().sameInFileAs(savedReference());
}

bool VOQDelegate::mayReplaceSettings() {
  if (!hasUnsavedEdits()) return true;
  switch (ui::askToSaveChanges()) {
    case ui::SaveAnswer::save:
      return saveSettings();
    case ui::SaveAnswer::dontSave:
      return true;
    case ui::SaveAnswer::cancel:
      break;
  }
  return false;
}
