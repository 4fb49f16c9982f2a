#pragma once
// CALDelegate's private data, writable: for the controller's own steps that
// live outside the class (commands, opening a project, the measurements,
// the calibration library's set-up) and for the tests. The pages read the
// data through CALDelegate's accessors and change it through its
// operations; only the controller and the tests are built with
// VOQ_CALDELEGATE_INTERNALS.

#ifndef VOQ_CALDELEGATE_INTERNALS
#error "CALDelegateInternals.h is for the controller and the tests"
#endif

#include "CALDelegate.h"

struct CALDelegateInternals {
  explicit CALDelegateInternals(CALDelegate& d)
      : workingState(d.workingState),
        showVerification(d.showVerification),
        verificationOffsetDb(d.verificationOffsetDb),
        verificationCurveCount(d.verificationCurveCount),
        verificationBassManaged(d.verificationBassManaged),
        comparisonActive(d.comparisonActive),
        hasProjectFile(d.hasProjectFile),
        viewLevelOffsetDb(d.viewLevelOffsetDb),
        roomLevelsDb(d.roomLevelsDb),
        softwareType(d.softwareType),
        overviewDirty(d.overviewDirty),
        decayDirty(d.decayDirty),
        detailDirty(d.detailDirty),
        distortionDirty(d.distortionDirty),
        timeDomainDirty(d.timeDomainDirty),
        clarityDirty(d.clarityDirty),
        clarityFitRequest(d.clarityFitRequest),
        wavFilesCurrent(d.wavFilesCurrent),
        projectPath(d.projectPath),
        testSignalPlaying(d.testSignalPlaying),
        bufferPlaying(d.bufferPlaying),
        listeners(d.listeners),
        eqClipboard(d.eqClipboard),
        eqClipboardCount(d.eqClipboardCount) {}

  ProjectState& workingState;
  bool& showVerification;
  float& verificationOffsetDb;
  int& verificationCurveCount;
  bool& verificationBassManaged;
  bool& comparisonActive;
  bool& hasProjectFile;
  float (&viewLevelOffsetDb)[3];
  float (&roomLevelsDb)[DSP_CLARITY_BANDS];
  int& softwareType;
  bool &overviewDirty, &decayDirty, &detailDirty, &distortionDirty, &timeDomainDirty, &clarityDirty;
  bool& clarityFitRequest;
  bool& wavFilesCurrent;
  juce::String& projectPath;
  bool& testSignalPlaying;
  bool& bufferPlaying;
  juce::Array<CALDelegate::Listener*>& listeners;
  EqCell& eqClipboard;
  int& eqClipboardCount;
};

inline CALDelegateInternals internals(CALDelegate& delegate) { return CALDelegateInternals(delegate); }
