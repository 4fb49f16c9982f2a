// What the pages read of the controller's own data.

#include "CALDelegate.h"

const ProjectState& CALDelegate::working() const { return workingState; }

int CALDelegate::verificationCurves() const { return verificationCurveCount; }

bool CALDelegate::verificationWasBassManaged() const { return verificationBassManaged; }

bool CALDelegate::comparing() const { return comparisonActive; }

bool CALDelegate::projectFileKnown() const { return hasProjectFile; }

// The index is not checked, so band must lie from 0 to DSP_CLARITY_BANDS - 1.
float CALDelegate::roomLevelDb(int band) const { return roomLevelsDb[band]; }

int CALDelegate::programType() const { return softwareType; }

bool CALDelegate::clarityFitRequested() const { return clarityFitRequest; }

bool CALDelegate::wavFilesAreCurrent() const { return wavFilesCurrent; }

const juce::String& CALDelegate::projectFilePath() const { return projectPath; }

bool CALDelegate::testSignalPlays() const { return testSignalPlaying; }

bool CALDelegate::bufferPlays() const { return bufferPlaying; }

bool CALDelegate::showsVerification() const { return showVerification; }

float CALDelegate::verificationOffset() const { return verificationOffsetDb; }

// Stores the switch and the offset together, so a page sets both in one step. No view is marked
// dirty and no listener is told here, so the caller has to see to the redraw.
void CALDelegate::setVerificationDisplay(bool shown, float offsetDb) {
  showVerification = shown;
  verificationOffsetDb = offsetDb;
}

float CALDelegate::viewLevelOffset(EqView view) const { return viewLevelOffsetDb[view]; }

void CALDelegate::setViewLevelOffset(EqView view, float offsetDb) { viewLevelOffsetDb[view] = offsetDb; }

// Only peer 1 selects the first set; every other number, 0 included, falls to the second.
// setOscPeer chooses in the same way, so a value written for a peer number is read back under it.
OscPeer CALDelegate::oscPeer(int peer) const {
  return peer == 1 ? OscPeer{oscSendPort1, oscReceivePort1, oscAddress1}
                   : OscPeer{oscSendPort2, oscReceivePort2, oscAddress2};
}

void CALDelegate::setOscPeer(int peer, const OscPeer& settings) {
  (peer == 1 ? oscSendPort1 : oscSendPort2) = settings.sendPort;
  (peer == 1 ? oscReceivePort1 : oscReceivePort2) = settings.receivePort;
  (peer == 1 ? oscAddress1 : oscAddress2) = settings.address;
}

// Returns a pointer to member rather than a value, so that reading, marking and clearing a view
// all go through this one table.
bool CALDelegate::*CALDelegate::dirtyFlag(AnalysisTab view) {
  // Indexed by the AnalysisTab value, so the order here must follow the order of the tabs. If
  // AnalysisTabs::count grew without a new entry, the last slot would hold a null member pointer.
  static constexpr bool CALDelegate::*flags[AnalysisTabs::count] = {
      &CALDelegate::overviewDirty,   &CALDelegate::detailDirty,  &CALDelegate::decayDirty,
      &CALDelegate::timeDomainDirty, &CALDelegate::clarityDirty, &CALDelegate::distortionDirty};
  return flags[view];
}

bool CALDelegate::analysisViewDirty(AnalysisTab view) const { return this->*dirtyFlag(view); }

void CALDelegate::markAnalysisViewsDirty() {
  for (int view = 0; view < AnalysisTabs::count; ++view)
    this->*dirtyFlag(static_cast<AnalysisTab>(view)) = true;
}

void CALDelegate::clearAnalysisViewDirty(AnalysisTab view) { this->*dirtyFlag(view) = false; }
