// The controller's contract: every member and operation by name and type,
// through CALDelegate.h alone. A missing or misspelt name, or another
// argument type, breaks the build. The data members, private ones too, are
// checked from CALDelegateContract, which CALDelegate names as a friend.

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "CALDelegate.h"

namespace {

// Pins the public and private interface of CALDelegate, mostly while compiling. Two macros compare
// the type of each member's address with the expected one: Member for data and ordinary methods,
// Static for static functions. Public methods are checked at namespace scope, while the data
// members are checked inside CALDelegateContract, whose friendship gives it access to private
// names. The same struct measures where the data members lie, and the one test that runs compares
// those offsets, since types alone cannot show the order.
template <typename T>
using Member = T CALDelegate::*;
// The address of a static member function is a plain function pointer, not a pointer to member.
// The two aliases therefore also tell static from non-static: a function that changes from one to
// the other fails its check even if its arguments stay the same.
template <typename F>
using Static = F*;

// Taking the address without a target type works only while the name is not overloaded, so a
// second overload also stops the build. Commas inside the parentheses of a function type are safe
// for the preprocessor, but a type with a bare comma, such as a template with two arguments, would
// be split into two macro arguments. The member's name becomes the message of a failed assertion.
#define EXPECT_DELEGATE_MEMBER(name, Type) \
  static_assert(std::is_same<decltype(&CALDelegate::name), Member<Type>>::value, #name)
// The same comparison for functions without an object. The expected type is written as a function
// type, such as bool(int, int), and Static adds the pointer.
#define EXPECT_DELEGATE_STATIC(name, Type) \
  static_assert(std::is_same<decltype(&CALDelegate::name), Static<Type>>::value, #name)

using StreamCallback = int(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*,
                           PaStreamCallbackFlags, void*);

static_assert(std::is_base_of<juce::ApplicationCommandTarget, CALDelegate>::value, "command target");
// The return type and the single int are compared exactly, because classes that override
// delegateChanged, such as the tests' change log, depend on this signature.
static_assert(std::is_same<decltype(&CALDelegate::Listener::delegateChanged),
                           void (CALDelegate::Listener::*)(int)>::value,
              "listener");
// Lets a listener be destroyed through a pointer to Listener with its own destructor running.
static_assert(std::has_virtual_destructor<CALDelegate::Listener>::value, "listener");

// ---- Object
EXPECT_DELEGATE_MEMBER(registerComponent, void(juce::Component*));
EXPECT_DELEGATE_MEMBER(addListener, void(CALDelegate::Listener*));
EXPECT_DELEGATE_MEMBER(removeListener, void(CALDelegate::Listener*));
EXPECT_DELEGATE_MEMBER(notifyListeners, void(int));

// ---- Commands and report
EXPECT_DELEGATE_MEMBER(getNextCommandTarget, juce::ApplicationCommandTarget*());
// The address of a merely inherited function has the base class's type. These command functions
// therefore match only while CALDelegate declares them itself, with the signatures that JUCE's
// ApplicationCommandTarget prescribes.
EXPECT_DELEGATE_MEMBER(getAllCommands, void(juce::Array<juce::CommandID>&));
EXPECT_DELEGATE_MEMBER(getCommandInfo, void(juce::CommandID, juce::ApplicationCommandInfo&));
EXPECT_DELEGATE_MEMBER(perform, bool(const juce::ApplicationCommandTarget::InvocationInfo&));
EXPECT_DELEGATE_MEMBER(showAboutBox, void());
EXPECT_DELEGATE_MEMBER(formatEqLine, const char*(int, int, bool, bool));

// ---- Project files, opening and saving, dialogs
EXPECT_DELEGATE_MEMBER(readMicCalibrationFile, void(const char*));
EXPECT_DELEGATE_MEMBER(openMeasurementPrompt, bool());
EXPECT_DELEGATE_MEMBER(openMeasurementProject, bool(const juce::File&));
EXPECT_DELEGATE_MEMBER(saveMeasurement, bool());
EXPECT_DELEGATE_MEMBER(editLoudspeakerGroups, void());
EXPECT_DELEGATE_MEMBER(editSpkMicSelections, void());
// PresetList is a type nested in CALDelegate and is passed by value; a plain int in its place
// would not match.
EXPECT_DELEGATE_MEMBER(editPresets, void(CALDelegate::PresetList));
EXPECT_DELEGATE_MEMBER(showCopyPresetsDialog, void());

// ---- Device
EXPECT_DELEGATE_STATIC(sendToVOQ, void(bool));
EXPECT_DELEGATE_MEMBER(useModel, void(int));
EXPECT_DELEGATE_MEMBER(readFromVOQ, void());
EXPECT_DELEGATE_MEMBER(buildLoudspeakerList, void(ProjectState&));
EXPECT_DELEGATE_MEMBER(convertDeviceEqTypes, void(bool));
EXPECT_DELEGATE_MEMBER(rescanSoundDevices, void(bool, ProjectState&));
EXPECT_DELEGATE_MEMBER(rescanWorkingSoundDevices, void(bool));
EXPECT_DELEGATE_STATIC(showDeviceError, void());

// ---- Setters
EXPECT_DELEGATE_MEMBER(liveState, const ProjectState&() const);
// The const reference is part of the compared type, so taking DspParams by value would fail here
// even though the calls would still compile. Default arguments are not part of a function's type,
// and adding or removing one goes unnoticed by this check.
EXPECT_DELEGATE_MEMBER(setMixerSettings, void(const DspParams&, bool));
EXPECT_DELEGATE_MEMBER(updateCalParams, void(bool));
EXPECT_DELEGATE_MEMBER(validateSelections, void());
EXPECT_DELEGATE_MEMBER(setMainSettings, void(const MainSettings&));
EXPECT_DELEGATE_MEMBER(setWorkingMainSettings, void(const MainSettings&));
EXPECT_DELEGATE_MEMBER(selectPreset, void(int));
EXPECT_DELEGATE_MEMBER(setOverviewSettings, void(const OverviewSettings&));
EXPECT_DELEGATE_MEMBER(setDetailSettings, void(const DetailSettings&));
EXPECT_DELEGATE_MEMBER(setDistortionSettings, void(const DistortionSettings&));
EXPECT_DELEGATE_MEMBER(setWaterfallSettings, void(const WaterfallSettings&));
EXPECT_DELEGATE_MEMBER(setTimeDomainSettings, void(const TimeDomainSettings&));
EXPECT_DELEGATE_MEMBER(setClaritySettings, void(const ClaritySettings&, bool));
// The parameter is a reference to the whole two-dimensional array, so it does not decay to a
// pointer and both sizes stay in the type. A caller has to pass a complete table of names, not a
// single row or a table of another size.
EXPECT_DELEGATE_MEMBER(setWorkingLoudspeakerNames,
                       void(const char (&)[PROJECT_MAX_SPEAKERS][PROJECT_NAME_SIZE]));
EXPECT_DELEGATE_MEMBER(setWorkingMicrophoneNames, void(const char (&)[PROJECT_MAX_MICS][PROJECT_NAME_SIZE]));

// ---- Equaliser cells
EXPECT_DELEGATE_MEMBER(setEqFreqGain, void(int, int, bool, float, float));
EXPECT_DELEGATE_MEMBER(setEqQ, void(int, int, bool, float));
EXPECT_DELEGATE_MEMBER(changeEqType, void(int, int, int));
EXPECT_DELEGATE_MEMBER(deleteEq, void(int, int));
EXPECT_DELEGATE_MEMBER(addEq, void(int, int, float));
EXPECT_DELEGATE_MEMBER(copyEqToChannel, void(int, int, int));
EXPECT_DELEGATE_MEMBER(pasteEq, void(int));
EXPECT_DELEGATE_MEMBER(copyEq, void(int, int));
// The trailing const is compared too. It lets code that holds only a const CALDelegate ask for the
// count, and dropping it would break this line.
EXPECT_DELEGATE_MEMBER(copiedEqSections, int() const);
EXPECT_DELEGATE_MEMBER(selectEq, void(int));
EXPECT_DELEGATE_MEMBER(unlinkEq, void(int, int));
EXPECT_DELEGATE_MEMBER(unlinkEqGroup, void(int, int));
// Static functions have no controller object to read from, so what they need comes through their
// arguments or from state outside the object.
EXPECT_DELEGATE_STATIC(canCopyEq, bool(int, int));
EXPECT_DELEGATE_STATIC(isEqLinkedTo, int(int, int, int));
EXPECT_DELEGATE_STATIC(isEqUnlinked, bool(int, int));
EXPECT_DELEGATE_STATIC(isEqLinkedToAll, bool(int, int));
EXPECT_DELEGATE_STATIC(getEqTitle, const char*(int, int));
EXPECT_DELEGATE_STATIC(getEqHandleLevel, float(bool, int, int, float));
EXPECT_DELEGATE_MEMBER(isOnEqCurve, bool(CALDelegate::EqView, float, float) const);
EXPECT_DELEGATE_STATIC(findEqHandle, int(CALDelegate::EqView, float*, float*, float, float));

// ---- Playback settings
EXPECT_DELEGATE_MEMBER(stopNoise, void(bool));
EXPECT_DELEGATE_MEMBER(setNoiseSettings, void(const NoiseSettings&));
EXPECT_DELEGATE_MEMBER(setWorkingNoiseSettings, void(const NoiseSettings&));
EXPECT_DELEGATE_MEMBER(startBufferPlayback, void());
EXPECT_DELEGATE_MEMBER(stopBufferPlayback, void());
// PortAudio calls back through a plain C function pointer, which a non-static method cannot
// provide. The alias lists the arguments in PortAudio's order: input, output, frame count, time
// information, status flags and user data. The function can reach an object only through that last
// pointer or through global state.
EXPECT_DELEGATE_STATIC(bufferPlaybackCallback, StreamCallback);
EXPECT_DELEGATE_MEMBER(chooseAudioFile, bool());
EXPECT_DELEGATE_MEMBER(selectSoundDevices, void(const MeasurementSettings&));
EXPECT_DELEGATE_MEMBER(setHeadOrientation, void(float, float, float));

// ---- Measurement
EXPECT_DELEGATE_MEMBER(testSweep, float(int));
EXPECT_DELEGATE_STATIC(testSweepCallback, StreamCallback);
EXPECT_DELEGATE_MEMBER(updateExcitationFilters, void());
EXPECT_DELEGATE_MEMBER(newMeasurement, void());
EXPECT_DELEGATE_MEMBER(initCalLibrary, void(float*, int, int));
// The int is the number of groups and the pointer leads to one loudspeaker mask per group, bit s
// for loudspeaker s. With two groups, for example, the caller passes an array of two masks.
EXPECT_DELEGATE_MEMBER(callibSubmitMeasurement, void(int, unsigned long long*));
EXPECT_DELEGATE_MEMBER(submitAllMeasurements, void());
EXPECT_DELEGATE_MEMBER(bypassDeviceProcessing, void());
EXPECT_DELEGATE_MEMBER(testMeasurement, bool());
EXPECT_DELEGATE_MEMBER(setMeasurementSettings, void(const MeasurementSettings&));
// The result points to const floats, so callers can read the curve but not write to it through
// this pointer.
EXPECT_DELEGATE_MEMBER(verificationFreqCurve, const float*(int, int*) const);

// ---- Test signals, mixer application, responses
EXPECT_DELEGATE_MEMBER(startNoise, bool());
EXPECT_DELEGATE_STATIC(testSignalCallback, StreamCallback);
EXPECT_DELEGATE_MEMBER(initDepthImmersion, bool());
EXPECT_DELEGATE_MEMBER(freeDepthImmersion, void());
EXPECT_DELEGATE_MEMBER(applyMixerSettings, void(const DspParams&, bool));
EXPECT_DELEGATE_MEMBER(detectLinkedEqBands, void(int));
EXPECT_DELEGATE_MEMBER(computeTimePlot, TimePlotCurves(int));
// Parameter names are not part of the type, so the meaning of the four int pointers rests on their
// position alone.
EXPECT_DELEGATE_MEMBER(countLoudspeakerKinds, void(int*, int*, int*, int*));
// Both arguments are non-const references, so the caller supplies the objects and has to keep them
// alive for the call; temporaries cannot be bound to them.
EXPECT_DELEGATE_MEMBER(analyseClarity, ClarityRun(ClarityWork&, ClarityCurves&));
EXPECT_DELEGATE_MEMBER(computeBinauralResponses, bool(int));
EXPECT_DELEGATE_MEMBER(prepareAuralizationResponses, bool());
EXPECT_DELEGATE_MEMBER(prepareBinauralPlayback, void());

// ---- WAVE input, road noise and rendering
EXPECT_DELEGATE_MEMBER(wavLoad, bool(const juce::File&));
EXPECT_DELEGATE_MEMBER(wavRoadLoad, int(const juce::File&));
EXPECT_DELEGATE_MEMBER(wavSave, void());
EXPECT_DELEGATE_MEMBER(setRoadNoiseChannel, void(int, float));
EXPECT_DELEGATE_MEMBER(fadeOutPlayback, void());
EXPECT_DELEGATE_MEMBER(fadeOutRoadNoise, void());
EXPECT_DELEGATE_MEMBER(getPlaybackTimes, void(float*, float*, float*, float*, float*));
EXPECT_DELEGATE_MEMBER(setPlaybackRange, void(float, float, float));

// ---- The display state the pages share
EXPECT_DELEGATE_MEMBER(showsVerification, bool() const);
EXPECT_DELEGATE_MEMBER(verificationOffset, float() const);
EXPECT_DELEGATE_MEMBER(setVerificationDisplay, void(bool, float));
EXPECT_DELEGATE_MEMBER(viewLevelOffset, float(CALDelegate::EqView) const);
EXPECT_DELEGATE_MEMBER(setViewLevelOffset, void(CALDelegate::EqView, float));
EXPECT_DELEGATE_MEMBER(oscPeer, OscPeer(int) const);
EXPECT_DELEGATE_MEMBER(setOscPeer, void(int, const OscPeer&));
EXPECT_DELEGATE_MEMBER(analysisViewDirty, bool(CALDelegate::AnalysisTab) const);
EXPECT_DELEGATE_MEMBER(markAnalysisViewsDirty, void());
EXPECT_DELEGATE_MEMBER(clearAnalysisViewDirty, void(CALDelegate::AnalysisTab));

}  // namespace

// Friend of CALDelegate: checks its data, private or not, by name, type and
// place in the object.
struct CALDelegateContract {
  // ---- Members, in declaration order
  EXPECT_DELEGATE_MEMBER(workingState, ProjectState);
  // These assertions have to stand inside the struct. Friendship covers its members, whereas the
  // same line at namespace scope could not name a private member.
  EXPECT_DELEGATE_MEMBER(showVerification, bool);
  EXPECT_DELEGATE_MEMBER(verificationOffsetDb, float);
  EXPECT_DELEGATE_MEMBER(verificationCurveCount, int);
  EXPECT_DELEGATE_MEMBER(verificationBassManaged, bool);
  EXPECT_DELEGATE_MEMBER(comparisonActive, bool);
  EXPECT_DELEGATE_MEMBER(hasProjectFile, bool);
  // The array size belongs to the type, so a change from three to four elements stops the build.
  // The alias is also what makes this spelling possible, as float[3] cannot be written directly in
  // front of a pointer-to-member declarator.
  EXPECT_DELEGATE_MEMBER(viewLevelOffsetDb, float[3]);
  EXPECT_DELEGATE_MEMBER(roomLevelsDb, float[4]);
  // The wrapper is part of the contract: a plain HeadAngles member would fail here.
  EXPECT_DELEGATE_MEMBER(headAngles, SeqlockSnapshot<HeadAngles>);
  EXPECT_DELEGATE_MEMBER(oscSendPort1, int);
  EXPECT_DELEGATE_MEMBER(oscReceivePort1, int);
  EXPECT_DELEGATE_MEMBER(oscAddress1, juce::String);
  EXPECT_DELEGATE_MEMBER(oscSendPort2, int);
  EXPECT_DELEGATE_MEMBER(oscReceivePort2, int);
  EXPECT_DELEGATE_MEMBER(oscAddress2, juce::String);
  EXPECT_DELEGATE_MEMBER(softwareType, int);
  EXPECT_DELEGATE_MEMBER(overviewDirty, bool);
  EXPECT_DELEGATE_MEMBER(decayDirty, bool);
  EXPECT_DELEGATE_MEMBER(detailDirty, bool);
  EXPECT_DELEGATE_MEMBER(distortionDirty, bool);
  EXPECT_DELEGATE_MEMBER(timeDomainDirty, bool);
  EXPECT_DELEGATE_MEMBER(clarityDirty, bool);
  EXPECT_DELEGATE_MEMBER(clarityFitRequest, bool);
  EXPECT_DELEGATE_MEMBER(wavFilesCurrent, bool);
  EXPECT_DELEGATE_MEMBER(projectPath, juce::String);
  EXPECT_DELEGATE_MEMBER(testSignalPlaying, bool);
  EXPECT_DELEGATE_MEMBER(bufferPlaying, bool);
  // Comparing pointer types does not need complete classes, so the page types only have to be
  // declared for this line and those below it.
  EXPECT_DELEGATE_MEMBER(calibrateComponent, AnalysisPage*);
  EXPECT_DELEGATE_MEMBER(audioComponent, TestingPage*);
  EXPECT_DELEGATE_MEMBER(measurementComponent, MeasurementPage*);
  EXPECT_DELEGATE_MEMBER(demoComponent, DemoPage*);
  EXPECT_DELEGATE_MEMBER(norvComponent, InCarPage*);
  EXPECT_DELEGATE_MEMBER(eqPaneComponent, MixerPane*);
  EXPECT_DELEGATE_MEMBER(eqPaneComponentSmall, MinimisedMixer*);
  EXPECT_DELEGATE_MEMBER(mainComponent, MainTabs*);
  EXPECT_DELEGATE_MEMBER(calibrateLayoutComponent, MixerPaneLayout*);
  EXPECT_DELEGATE_MEMBER(noiseComponent, AuralizationTab*);
  // The array holds plain pointers and juce::Array does not delete what they point to, so
  // listeners remain owned elsewhere.
  EXPECT_DELEGATE_MEMBER(listeners, juce::Array<CALDelegate::Listener*>);
  EXPECT_DELEGATE_MEMBER(eqClipboard, EqCell);
  EXPECT_DELEGATE_MEMBER(eqClipboardCount, int);

  // The members' offsets inside the object, in declaration order.
  static std::vector<std::ptrdiff_t> places(const CALDelegate& d) {
    // The list has to follow the class's declaration order and keep pace with the assertions
    // above, which name the same 41 members. A new data member needs an assertion and an entry at
    // the matching place here, because a member left out is not compared with its neighbours.
    return {placeOf(d, d.workingState),
            placeOf(d, d.showVerification),
            placeOf(d, d.verificationOffsetDb),
            placeOf(d, d.verificationCurveCount),
            placeOf(d, d.verificationBassManaged),
            placeOf(d, d.comparisonActive),
            placeOf(d, d.hasProjectFile),
            placeOf(d, d.viewLevelOffsetDb),
            placeOf(d, d.roomLevelsDb),
            placeOf(d, d.headAngles),
            placeOf(d, d.oscSendPort1),
            placeOf(d, d.oscReceivePort1),
            placeOf(d, d.oscAddress1),
            placeOf(d, d.oscSendPort2),
            placeOf(d, d.oscReceivePort2),
            placeOf(d, d.oscAddress2),
            placeOf(d, d.softwareType),
            placeOf(d, d.overviewDirty),
            placeOf(d, d.decayDirty),
            placeOf(d, d.detailDirty),
            placeOf(d, d.distortionDirty),
            placeOf(d, d.timeDomainDirty),
            placeOf(d, d.clarityDirty),
            placeOf(d, d.clarityFitRequest),
            placeOf(d, d.wavFilesCurrent),
            placeOf(d, d.projectPath),
            placeOf(d, d.testSignalPlaying),
            placeOf(d, d.bufferPlaying),
            placeOf(d, d.calibrateComponent),
            placeOf(d, d.audioComponent),
            placeOf(d, d.measurementComponent),
            placeOf(d, d.demoComponent),
            placeOf(d, d.norvComponent),
            placeOf(d, d.eqPaneComponent),
            placeOf(d, d.eqPaneComponentSmall),
            placeOf(d, d.mainComponent),
            placeOf(d, d.calibrateLayoutComponent),
            placeOf(d, d.noiseComponent),
            placeOf(d, d.listeners),
            placeOf(d, d.eqClipboard),
            placeOf(d, d.eqClipboardCount)};
  }

 private:
  // The member is taken by reference, so an array such as viewLevelOffsetDb keeps its type and its
  // address is that of the member itself, not of a copy. It has to be a member of the very object
  // passed as the first argument, or the difference means nothing.
  template <typename T>
  static std::ptrdiff_t placeOf(const CALDelegate& delegate, const T& member) {
    // Both addresses are viewed as char pointers, so the difference is in bytes: a member that
    // starts 8 bytes into the object gives 8. Measuring on a real object avoids offsetof, which
    // the language guarantees only for standard-layout classes.
    return reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&delegate);
  }
};

namespace {

// Catches a reordering that the type checks let through. If two bool members such as
// showVerification and comparisonActive changed places in the class, all the assertions would
// still hold, but the offsets would no longer rise along the list.
TEST(CALDelegateContract, MembersLieInTheirDeclarationOrder) {
  // The offsets are taken from a live object, which is kept on the heap so that its embedded
  // ProjectState does not take up stack space.
  const auto delegate = std::make_unique<CALDelegate>();
  const std::vector<std::ptrdiff_t> places = CALDelegateContract::places(*delegate);
  // Each offset has to be strictly greater than the one before, so the loop starts at 1. Offsets
  // 0, 8, 4 would fail at index 2, and the printed number is the zero-based position in places(),
  // where 0 is workingState.
  for (size_t i = 1; i < places.size(); ++i) EXPECT_LT(places[i - 1], places[i]) << "member " << i;
}

}  // namespace
