// The controller object: the listener list and its notification, the page
// registry, the program type of a model, the OSC endpoints from the
// preferences, and destruction against the simulated box and sound card.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AudioComponent.h"
#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalibrateComponent.h"
#include "CalibrateLayoutComponent.h"
#include "DemoComponent.h"
#include "EQPaneComponent.h"
#include "EQPaneComponentSmall.h"
#include "MainComponent.h"
#include "MeasurementComponent.h"
#include "NORVComponent.h"
#include "NoiseComponent.h"
#include "controller_rig.h"
#include "registered_page.h"
#include "udp_ports.h"

namespace {

// Pages write the program-wide state: each test here starts with it fresh
// and leaves it fresh for the next.
class FreshProgramState : public testing::Test {
 protected:
  // The destructor runs after a test's own controllers and pages are gone, so whatever their
  // destructors write to the state is wiped too.
  FreshProgramState() { resetProgramState(); }
  ~FreshProgramState() override { resetProgramState(); }
};

// ==== Listeners

using Calls = std::vector<std::string>;

// A listener that writes its name into the log when it is called, runs its
// action, and removes itself when it goes, as the pages do.
class Probe final : public CALDelegate::Listener {
 public:
  // Construction does not join the list; the test calls addListener itself and so decides the
  // order. The controller and the log are held by reference and must outlive the probe.
  Probe(CALDelegate& controller, std::string probeName, Calls& calls)
      : delegate(controller), name(std::move(probeName)), log(calls) {}
  ~Probe() override { delegate.removeListener(this); }
  // The action runs once; it may destroy this probe.
  void delegateChanged(int) override {
    // The name is logged before the action runs, so a probe that destroys itself still appears in
    // that pass.
    log.push_back(name);
    // The function is moved to the stack because the action may delete this probe, and its member
    // with it, while it is still running. After the call no member may be touched.
    const std::function<void()> once = std::move(action);
    // A moved-from std::function may still hold something, so it is emptied explicitly; otherwise
    // the second pass could run the action again.
    action = nullptr;
    if (once) once();
  }

  CALDelegate& delegate;
  const std::string name;
  Calls& log;
  std::function<void()> action;
};

// Probes A, B and C added in this order; a case gives one of them an action
// for the first pass and says which probes each of two passes reaches.
struct PassCase {
  const char* label;
  const char* actor;
  std::function<void(CALDelegate&, std::map<std::string, std::unique_ptr<Probe>>&, Calls&)> action;
  // Names in the order of the calls, which runs from the listener added last to the one added
  // first.
  Calls firstPass, secondPass;
};

class ListenerPass : public testing::TestWithParam<PassCase> {};

TEST_P(ListenerPass, ReachesEachRemainingListenerOnce) {
  const PassCase& c = GetParam();
  CALDelegate delegate;
  Calls calls;
  // Declared after the controller and the log, so the probes are destroyed first: their
  // destructors still call removeListener on the controller.
  std::map<std::string, std::unique_ptr<Probe>> probes;
  for (const char* name : {"A", "B", "C"}) {
    probes[name] = std::make_unique<Probe>(delegate, name, calls);
    delegate.addListener(probes[name].get());
  }
  probes[c.actor]->action = [&] { c.action(delegate, probes, calls); };

  delegate.notifyListeners(CALDelegate::mixerChanged);
  EXPECT_EQ(calls, c.firstPass);
  calls.clear();
  delegate.notifyListeners(CALDelegate::analysisChanged);
  EXPECT_EQ(calls, c.secondPass);
}

// Takes the probe off the list but leaves it alive in the map, unlike the cases that reset the
// pointer and destroy it. The probe's destructor later removes it a second time, which must be
// harmless.
void removeProbe(CALDelegate& d, std::map<std::string, std::unique_ptr<Probe>>& p, const char* name) {
  d.removeListener(p[name].get());
}

// What a change does to the running pass depends on whose turn has passed. When C, called first,
// removes B, the pass goes on to A, giving C, A both times. When B removes C, C has already been
// called, so the first pass still reads C, B, A and only the second drops to B, A.
INSTANTIATE_TEST_SUITE_P(
    Table, ListenerPass,
    testing::Values(
        PassCase{"Plain", "A", [](auto&, auto&, auto&) {}, {"C", "B", "A"}, {"C", "B", "A"}},
        PassCase{"CRemovesItself",
                 "C",
                 [](auto& d, auto& p, auto&) { removeProbe(d, p, "C"); },
                 {"C", "B", "A"},
                 {"B", "A"}},
        PassCase{"CRemovesB",
                 "C",
                 [](auto& d, auto& p, auto&) { removeProbe(d, p, "B"); },
                 {"C", "A"},
                 {"C", "A"}},
        PassCase{"BRemovesA",
                 "B",
                 [](auto& d, auto& p, auto&) { removeProbe(d, p, "A"); },
                 {"C", "B"},
                 {"C", "B"}},
        PassCase{"BRemovesC",
                 "B",
                 [](auto& d, auto& p, auto&) { removeProbe(d, p, "C"); },
                 {"C", "B", "A"},
                 {"B", "A"}},
        PassCase{"BRemovesItselfAndA",
                 "B",
                 [](auto& d, auto& p, auto&) {
                   // B leaves during its own call and takes A along before A's turn: the first
                   // pass ends at C, B and the second reaches C alone.
                   removeProbe(d, p, "B");
                   removeProbe(d, p, "A");
                 },
                 {"C", "B"},
                 {"C"}},
        // Pages go while a notification runs: the pass never reaches them.
        PassCase{"CDestroysB", "C", [](auto&, auto& p, auto&) { p["B"].reset(); }, {"C", "A"}, {"C", "A"}},
        PassCase{"BDestroysItself",
                 "B",
                 [](auto&, auto& p, auto&) { p["B"].reset(); },
                 {"C", "B", "A"},
                 {"C", "A"}},
        PassCase{"CAddsD",
                 "C",
                 [](auto& d, auto& p, auto& calls) {
                   // The map owns D, so it outlives this action. D joins behind C, whose turn is
                   // running, and the pass moves towards A; D is therefore first called in the
                   // second pass, ahead of C.
                   p["D"] = std::make_unique<Probe>(d, "D", calls);
                   d.addListener(p["D"].get());
                 },
                 {"C", "B", "A"},
                 {"D", "C", "B", "A"}}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.label); });

class Listeners : public FreshProgramState {};

TEST_F(Listeners, AddedTwiceOrNullCountsOnce) {
  CALDelegate delegate;
  Calls calls;
  Probe a(delegate, "A", calls);
  delegate.addListener(&a);
  delegate.addListener(&a);
  delegate.addListener(nullptr);
  delegate.notifyListeners(CALDelegate::eqCellChanged);
  EXPECT_EQ(calls, Calls{"A"});
  // One removal must undo both additions. The log is not cleared in between, so a single A at the
  // end shows that the second notification reached nobody.
  delegate.removeListener(&a);
  delegate.removeListener(&a);  // no longer there: nothing happens
  delegate.notifyListeners(CALDelegate::eqCellChanged);
  EXPECT_EQ(calls, Calls{"A"});
}

// Every page that listens leaves the list when it goes; a notification
// afterwards would reach freed memory otherwise.
TEST_F(Listeners, DestroyedPagesAreNeverCalled) {
  CALDelegate delegate;
  udpports::useFreeReceivePorts(delegate);
  std::vector<std::unique_ptr<juce::Component>> pages;
  pages.push_back(std::make_unique<MainComponent>(delegate));
  pages.push_back(std::make_unique<CalibrateComponent>(delegate));
  pages.push_back(std::make_unique<AudioComponent>(delegate));
  pages.push_back(std::make_unique<EQPaneComponent>(delegate));
  pages.push_back(std::make_unique<EQPaneComponentSmall>(delegate));
  for (auto& page : pages) {
    // The pointer is taken while the page lives; after the reset it serves only as an address to
    // look up in the list and must not be dereferenced.
    auto* listener = dynamic_cast<CALDelegate::Listener*>(page.get());
    ASSERT_TRUE(internals(delegate).listeners.contains(listener));
    page.reset();
    EXPECT_FALSE(internals(delegate).listeners.contains(listener));
    // Runs after each page goes, so the pages still in the vector are notified while the destroyed
    // ones must be skipped.
    delegate.notifyListeners(CALDelegate::mixerChanged);
  }
  EXPECT_TRUE(internals(delegate).listeners.isEmpty());
}

// ==== Page registry

// The ten slots in the order of the registry's classes.
std::vector<juce::Component*> slots(const CALDelegate& d) {
  // The positions here are the slot numbers of the registry test. A new class needs its place in
  // this list and in the makers there, in the same order.
  return {registeredPage<juce::Component>(d.measurementComponent),
          registeredPage<juce::Component>(d.demoComponent),
          registeredPage<juce::Component>(d.norvComponent),
          registeredPage<juce::Component>(d.calibrateComponent),
          registeredPage<juce::Component>(d.audioComponent),
          registeredPage<juce::Component>(d.eqPaneComponent),
          registeredPage<juce::Component>(d.eqPaneComponentSmall),
          registeredPage<juce::Component>(d.mainComponent),
          registeredPage<juce::Component>(d.calibrateLayoutComponent),
          registeredPage<juce::Component>(d.noiseComponent)};
}

// Each page on free receive ports: in-car pages built side by side bind
// ports of their own.
template <typename Page>
std::unique_ptr<juce::Component> makePage(CALDelegate& delegate) {
  udpports::useFreeReceivePorts(delegate);
  return std::make_unique<Page>(delegate);
}

class PageRegistry : public FreshProgramState {};

TEST_F(PageRegistry, EachClassLandsInItsSlotAndASecondReplacesTheFirst) {
  using Maker = std::unique_ptr<juce::Component> (*)(CALDelegate&);
  const Maker makers[] = {
      makePage<MeasurementComponent>, makePage<DemoComponent>,  makePage<NORVComponent>,
      makePage<CalibrateComponent>,   makePage<AudioComponent>, makePage<EQPaneComponent>,
      makePage<EQPaneComponentSmall>, makePage<MainComponent>,  makePage<CalibrateLayoutComponent>,
      makePage<NoiseComponent>};
  CALDelegate delegate;
  // Replaced pages stay alive to the end, so a new page cannot reuse an old one's address and make
  // a stale slot look right.
  std::vector<std::unique_ptr<juce::Component>> pages;
  for (size_t slot = 0; slot < std::size(makers); ++slot) {
    SCOPED_TRACE(slot);
    // The Testing page, the main component and the Tuning page build pages
    // of their own, which register too.
    const bool buildsPages = slot == 4 || slot == 7 || slot == 8;
    // Taken before the page is built, to show that its construction leaves the later slots alone.
    // At slot 2, for example, slots 3 to 9 must be the same before and after.
    const std::vector<juce::Component*> earlier = slots(delegate);
    pages.push_back(makers[slot](delegate));  // the page registers itself
    std::vector<juce::Component*> expected = slots(delegate);
    EXPECT_EQ(expected[slot], pages.back().get());
    for (size_t other = slot + 1; other < expected.size() && !buildsPages; ++other)
      EXPECT_EQ(expected[other], earlier[other]);

    pages.push_back(makers[slot](delegate));
    // The pages built inside may move other slots as well, so just the page's own slot can be
    // predicted here.
    if (buildsPages) {
      EXPECT_EQ(slots(delegate)[slot], pages.back().get());
      continue;
    }
    // A second page may change this one slot and nothing else, so the whole list is compared,
    // including the slots before it.
    expected[slot] = pages.back().get();
    EXPECT_EQ(slots(delegate), expected);
  }

  const std::vector<juce::Component*> before = slots(delegate);
  // A plain component belongs to none of the registry's classes; registering it, or null, must
  // leave the ten slots as they were.
  juce::Component stranger;
  delegate.registerComponent(&stranger);
  delegate.registerComponent(nullptr);
  EXPECT_EQ(slots(delegate), before);
}

// ==== Program type

struct ModelCase {
  int modelCode;
  int softwareType;
  const char* printed;
};

class SoftwareType : public testing::TestWithParam<ModelCase> {};

TEST_P(SoftwareType, OfTheModel) {
  // The capture surrounds the call for known models too, which must print nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CALDelegate::softwareTypeForModel(GetParam().modelCode), GetParam().softwareType);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().printed);
}

// The unknown model 4097 still gets a type, 2000, the same as 577; the line on standard error is
// what tells them apart.
INSTANTIATE_TEST_SUITE_P(Table, SoftwareType,
                         testing::Values(ModelCase{577, 2000, ""}, ModelCase{1089, 4000, ""},
                                         ModelCase{2113, 8000, ""}, ModelCase{4096, 16000, ""},
                                         ModelCase{4161, 16000, ""},
                                         ModelCase{4097, 2000, "ERROR: unknown VOQ model !\n"}),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                           // The model code becomes the test's name, so a code may appear in the
                           // table once: GoogleTest rejects duplicate names.
                           return std::to_string(info.param.modelCode);
                         });

// ==== Construction and destruction

class ControllerObject : public ControllerRig {};

TEST_F(ControllerObject, OscEndpointsComeFromThePreferences) {
  // No preference has been stored yet, so these are the defaults of both peers.
  EXPECT_EQ(delegate->oscPeer(1).sendPort, 8001);
  EXPECT_EQ(delegate->oscPeer(1).receivePort, 9001);
  EXPECT_EQ(delegate->oscPeer(2).sendPort, 8002);
  EXPECT_EQ(delegate->oscPeer(2).receivePort, 9002);
  EXPECT_EQ(delegate->oscPeer(1).address, CALPreferences::defaultOscHost);
  EXPECT_EQ(delegate->oscPeer(2).address, CALPreferences::defaultOscHost);

  preferences.setValue("lastSendPort", "7001");
  preferences.setValue("lastReceivePort", "none");
  preferences.setValue("lastIPAddress", "10.0.0.7");
  preferences.setValue("lastReceivePort2", 7102);
  preferences.setValue("lastIPAddress2", "10.0.0.8");
  // The fixture's controller was built before these values were stored, so a new one is made to
  // start from them. Peer 2's send port was left out and keeps its default 8002, whereas a stored
  // text that is no number gives 0, not the default 9001.
  const CALDelegate second;
  EXPECT_EQ(second.oscPeer(1).sendPort, 7001);
  EXPECT_EQ(second.oscPeer(1).receivePort, 0);  // no number
  EXPECT_EQ(second.oscPeer(1).address, "10.0.0.7");
  EXPECT_EQ(second.oscPeer(2).sendPort, 8002);
  EXPECT_EQ(second.oscPeer(2).receivePort, 7102);
  EXPECT_EQ(second.oscPeer(2).address, "10.0.0.8");
}

TEST_F(ControllerObject, DestructionClearsTheSessionFlagFromFirmware31) {
  for (const Firmware firmware : {Firmware{3, 0}, Firmware{3, 1}}) {
    SCOPED_TRACE(firmware.minor);
    // The old controller is destroyed once the new one is built, so this must come before
    // connect(): destroying a controller closes an open box.
    delegate = std::make_unique<CALDelegate>();
    connect(firmware);
    const int exits = box.hidCounters().exits;
    delegate.reset();

    // Firmware 3.0 must get no write at all, while 3.1 gets exactly one. Bytes{0} is a list
    // holding one byte of value 0, not an empty list.
    EXPECT_EQ(sessionFlagWrites(), firmware.minor == 0 ? Bytes{} : Bytes{0});
    EXPECT_EQ(box.hidCounters().exits, exits + 1);  // closed after the write
    EXPECT_FALSE(programState().connected());
  }
}

TEST_F(ControllerObject, DestructionWithAFailingSessionFlagAsksOnceAndClosesAnyway) {
  connect({3, 1});
  // The fault sits on group 2, index 20, the address that sessionFlagWrites() reads as the session
  // flag.
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 2, 20));
  // The answer is scripted beforehand because the dialog comes up inside the destructor, during
  // the reset below.
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Go to Offline Mode");
  const int exits = box.hidCounters().exits;
  delegate.reset();
  EXPECT_EQ(count("alert", deviceErrorTitle), 1);
  EXPECT_EQ(box.hidCounters().exits, exits + 1);
  EXPECT_FALSE(programState().connected());
}

TEST_F(ControllerObject, OfflineDestructionFreesBothStreamsBuffersAndEndsTheSoundCard) {
  ASSERT_EQ(playrec_reinitialize(), paNoError);
  // Eight values make 4 frames of 2 channels, matching the setup call below.
  const float samples[8] = {};
  for (PlayrecState* state : {playrec_main_state(), &programState().bufferPlayback})
    ASSERT_EQ(playrec_setup_playback_from_buffer(state, samples, 4, 2, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_setup_recording(-1, -1, 0, 0, 48000.0f), 0);

  delegate.reset();
  // Both stream states are program-wide and outlive the controller, so they can still be read
  // after the reset.
  for (const PlayrecState* state : {playrec_main_state(), &programState().bufferPlayback}) {
    EXPECT_EQ(state->play_buffer, nullptr);
    EXPECT_EQ(state->rec_buffer, nullptr);
    EXPECT_EQ(state->play_frames + state->rec_frames, 0);
  }
  // The devices are scanned again so that the count describes the sound card after the
  // destruction, not an earlier list.
  playrec_scan_devices();
  EXPECT_EQ(playrec_output_devices()->count, 0);  // PortAudio was terminated
  // The box was never connected in this test, so the destructor must not try to write the session
  // flag.
  EXPECT_EQ(box.hidCounters().writes, 0);
}

}  // namespace
