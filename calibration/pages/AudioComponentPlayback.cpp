// The Testing page's Start/Stop and the choice of the file the controller
// renders the auralization into.

#include <optional>

#include "AudioComponent.h"
#include "CALPreferences.h"
#include "ui/save_chooser.h"
#include "ui/services.h"

namespace {

void showError(const juce::String& message) { ui::showMessage(ui::Icon::warning, "ERROR!", message); }

// A leading "~" stands for the home folder, so "~/Mixes" becomes "Mixes" under home. The slashes
// are trimmed because getChildFile treats a path starting with "/" as absolute, which would drop
// home. Other text is resolved against the working directory, which leaves an absolute path as it
// is. An empty setting, or a folder that no longer exists, falls back to home.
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
  if (on)
    delegate.startTestSignal();
  else
    delegate.stopNoise(false);
  updateGUI();
}

void AudioComponent::saveAuralization() {
  // The chooser is handed over as a callback, so the controller decides whether and when the
  // dialog opens.
  const CALDelegate::RenderOutcome outcome = delegate.renderAuralization([] {
    ui::FileRequest request;
    request.title = TRANS("Save Auralization data...");
    request.initial = auralizationFolder();
    request.patterns = "*.wav";
    return ui::chooseFileToSave(request, ".wav");
  });
  if (outcome.failure.isNotEmpty()) showError(outcome.failure);
  CALPreferences* preferences = getPreferences();
  // Without a written file the remembered folder stays as it was.
  if (outcome.written && preferences)
    preferences->setValue(CALPreferences::lastAuralizationFileDirectoryKey,
                          outcome.written->getParentDirectory().getFullPathName());
}
