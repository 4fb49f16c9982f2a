// What the pages read of the controller's own data.

#include "CALDelegate.h"

const ProjectState& CALDelegate::working() const { return workingState; }

int CALDelegate::verificationCurves() const { return verificationCurveCount; }

bool CALDelegate::verificationWasBassManaged() const { return verificationBassManaged; }

bool CALDelegate::comparing() const { return comparisonActive; }

bool CALDelegate::projectFileKnown() const { return hasProjectFile; }

float CALDelegate::roomLevelDb(int band) const { return roomLevelsDb[band]; }

int CALDelegate::programType() const { return softwareType; }

bool CALDelegate::clarityFitRequested() const { return clarityFitRequest; }

bool CALDelegate::wavFilesAreCurrent() const { return wavFilesCurrent; }

const juce::String& CALDelegate::projectFilePath() const { return projectPath; }

bool CALDelegate::testSignalPlays() const { return testSignalPlaying; }

bool CALDelegate::bufferPlays() const { return bufferPlaying; }
