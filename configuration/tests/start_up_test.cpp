/*
 * Starts the application with a simulated box present or absent and checks what it reads, which
 * questions it asks and whether it ends up connected or offline. The box's state, its faults and
 * the expected alerts are set before start(), because that call runs through the start-up's
 * dialogs. Afterwards the tests compare the box's request log, the application's records and the
 * window title. Hand-over between two starts needs a second process, so those tests launch the
 * built program. Two tables, one of dialog answers and one of screens, take the same start through
 * many conditions.
 */
#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "app_fixture.h"
#include "base/locations.h"
#include "testsupport/file_modes.h"
#include "testsupport/main_window_shown.h"
#include "testsupport/program_smoke.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/user_input.h"
#include "testsupport/window_manager.h"

namespace {

constexpr const char* readingTask = "Reading data from VOQ...";

// The position of the first request to (group, index), or -1.
int firstRequest(const std::vector<Request>& requests, int group, int index) {
  for (size_t i = 0; i < requests.size(); ++i)
    if (requests[i].group == group && requests[i].index == index) return static_cast<int>(i);
  return -1;
}

// i-- > 0 compares before it decrements, so the unsigned index runs from the last position down to
// 0 and stops there. An empty list skips the loop and gives -1.
int lastRequest(const std::vector<Request>& requests, int group, int index) {
  for (size_t i = requests.size(); i-- > 0;)
    if (requests[i].group == group && requests[i].index == index) return static_cast<int>(i);
  return -1;
}

}  // namespace

using StartUp = ConfigurationApp;

// Started again while it runs, the program hands over to the running one:
// that one's window comes to the front, and the second start says so and
// quits.
TEST_F(StartUp, ASecondStartBringsTheRunningWindowToTheFront) {
  start();
  juce::DocumentWindow other("Other", juce::Colours::grey, 0);
  other.setBounds(0, 0, 300, 200);
  other.setVisible(true);
  other.toFront(true);
  auto& desktop = juce::Desktop::getInstance();
  const auto topmost = [&desktop] { return desktop.getComponent(desktop.getNumComponents() - 1); };
  // The other window has the focus, and what the server said of it on the
  // way (mapped, focused) is handled before the message loop stops for the
  // second start: handled after it, it would bring the other window to the
  // front once more.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return other.getPeer()->isFocused(); }));
  testsupport::UserInput::settle();
  ASSERT_EQ(topmost(), &other);

  // The second start shares this one's user and temporary folder.
  juce::ChildProcess second;
  ASSERT_TRUE(second.start(juce::StringArray{VOQ_PROGRAM_PATH}, juce::ChildProcess::wantStdErr));
  // The second waits for this one's answer, which its message loop gives.
  const bool finished = testsupport::pumpMessagesUntil([&] { return !second.isRunning(); }, 30000);
  // A second process that hangs is ended here, so it does not outlive the failing test.
  if (!finished) second.kill();
  ASSERT_TRUE(finished) << "the second start did not quit";
  EXPECT_EQ(second.getExitCode(), 0u);
  const juce::String said = second.readAllProcessOutput();
  EXPECT_TRUE(said.contains("VOQ Configuration is already running: its window comes to the front")) << said;

  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return topmost() == &window(); }));
  // Coming to the front and taking the focus are separate steps that need the message loop, so
  // each has its own wait. The peer is null while the window is not on the desktop.
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] {
    const auto* peer = window().getPeer();
    return peer != nullptr && peer->isFocused();
  })) << "the window takes no keyboard focus";
}

// Started again while the running one shows nothing (it hangs, or is
// stopped), the program says so, with the running one's process number, on
// standard error and in a window, and quits.
TEST(StartUpOfASecond, IsAnsweredByTheRunningMainWindow) {
  testsupport::expectSecondStartAnsweredWhileShowing(VOQ_PROGRAM_PATH, "VOQ Configuration",
                                                     "--simulate=VOQ08A");
}

// Without a box the running one asks first, before its main window.
TEST(StartUpOfASecond, IsAnsweredByTheRunningStartUpQuestion) {
  // A started program inherits this environment; with the variable gone and no --simulate argument
  // it finds no box and asks its question.
  unsetenv("VOQ_SIMULATE");
  testsupport::expectSecondStartAnsweredWhileShowing(VOQ_PROGRAM_PATH, "Can not connect to VOQ");
}

TEST(StartUpOfASecond, SaysWhenTheRunningOneDoesNotAnswer) {
  testsupport::expectSecondStartTellsOfAFirstThatDoesNotAnswer(VOQ_PROGRAM_PATH, "VOQ Configuration",
                                                               "--simulate=VOQ08A");
}

// As an ordinary user whose temporary folder may not be written (mode
// 0500), the start runs without its single-instance lock and a warning
// says so, and why, once the window is up.
TEST_F(StartUp, WarnsWhenItCannotTakeItsSingleInstanceLock) {
  char folder[4096];
  ASSERT_EQ(base_temp_dir(folder, sizeof folder), 0);
  // Mode 0500 lets the folder be listed and entered, but no file be created in it, so the lock
  // file cannot be made.
  ASSERT_EQ(chmod(folder, 0500), 0);
  {
    // Root passes over file modes, so the start has to run without that privilege. The block ends
    // this before the folder's mode is changed back.
    const testsupport::HeldToFileModes ordinaryUser;
    ASSERT_TRUE(ordinaryUser.held());
    ui->expectAlert("Warning", "*", "OK");
    start();
  }
  chmod(folder, 0700);
  ASSERT_TRUE(window().isShowing());
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
  const juce::String said = ui->shown().back().message;
  EXPECT_TRUE(said.startsWith("The single-instance lock could not be taken:\n" + juce::String(folder) +
                              "/VOQ Configuration.lock: Permission denied\n"))
      << said;
}

TEST_F(StartUp, ConnectedReadsEveryRecordInOneTaskAndWritesNothing) {
  start();
  ASSERT_TRUE(state().connected());
  EXPECT_EQ(window().getName(), "VOQ Configuration");
  EXPECT_EQ(count("task", readingTask), 1);
  EXPECT_TRUE(alertTitles().isEmpty());

  const juce::StringArray tabs = mainComponent().getTabNames();
  EXPECT_EQ(tabs, juce::StringArray({"Sound Settings", "Inputs", "Outputs", "Misc"}));
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), 0);

  // control, setup (format), inputs (count), presets (count), calibration
  // (cells per output), version, ad-hoc (balance): in this order.
  const auto requests = applicationRequests(box);
  for (const auto& r : requests) EXPECT_FALSE(r.write) << "write to (" << r.group << "," << r.index << ")";
  EXPECT_TRUE(box.writeLog().empty());
  // The version is also read while the box is opened, so its last read is the one that belongs to
  // this sequence. For the others the first read marks where the reader begins.
  const int sequence[] = {firstRequest(requests, 1, 1), firstRequest(requests, 7, 0),
                          firstRequest(requests, 3, 7), firstRequest(requests, 2, 13),
                          firstRequest(requests, 6, 2), lastRequest(requests, 0, 6),
                          firstRequest(requests, 1, 11)};
  // Checked apart from the order: a reader that never ran gives -1, which could pass as smaller
  // than the next position.
  for (size_t i = 0; i < std::size(sequence); ++i)
    EXPECT_GE(sequence[i], 0) << "reader " << i << " never ran";
  for (size_t i = 1; i < std::size(sequence); ++i) EXPECT_LT(sequence[i - 1], sequence[i]) << "reader " << i;

  // The records hold what the box holds, as a second reading gives them.
  voq_setup setup;
  ASSERT_EQ(voq_get_setup(state().deviceHandle, &setup), VOQ_OK);
  // The application's record has been through validation, so the fresh reading is validated too
  // before the bytes are compared.
  voq_setup_validate(&setup, &setup, VOQ_MODEL_VOQ08A);
  EXPECT_EQ(std::memcmp(&setup, &state().currentSetup, sizeof setup), 0);
  voq_calibration calibration;
  ASSERT_EQ(voq_get_calibration(state().deviceHandle, &calibration), VOQ_OK);
  voq_calibration_validate(&calibration, &calibration);
  EXPECT_EQ(std::memcmp(&calibration, &state().currentCalibration, sizeof calibration), 0);
  EXPECT_EQ(state().currentVersion.model_code, VOQ_MODEL_VOQ08A);
  EXPECT_EQ(state().deviceRecord.version.output_count, 8);
  testsupport::saveSnapshot(window(), "configuration-connected");
}

TEST_F(StartUp, WithoutABoxRetriesThenGoesOfflineWithTheChosenModelsDefaults) {
  box.setPresence(sim::Presence::Absent);
  // Expectations are listed in the order the questions come. Retry makes the application try the
  // box again, which is why at least two open attempts are counted.
  ui->expectAlert("Can not connect to VOQ",
                  "Make sure VOQ is connected. Quit VOQ Calibration in case it is open.", "Retry");
  expectOfflineStart("VOQ 4");
  start();
  EXPECT_FALSE(state().connected());
  EXPECT_EQ(window().getName(), "VOQ Configuration - offline");
  EXPECT_EQ(count("task", readingTask), 0);
  EXPECT_GE(box.hidCounters().openAttempts, 2);

  voq_setup setup;
  voq_setup_defaults(&setup, VOQ_MODEL_VOQ04A);
  // Format and sub are set by hand to what the offline start chooses for this model, then the
  // whole setup is validated.
  setup.speaker_format.speaker_fmt = 0;
  setup.speaker_format.sub = 0;
  voq_setup_validate(&setup, &setup, VOQ_MODEL_VOQ04A);
  EXPECT_EQ(std::memcmp(&setup, &state().currentSetup, sizeof setup), 0);
  voq_calibration calibration{};
  voq_calibration_defaults(&calibration, VOQ_MODEL_VOQ04A);
  EXPECT_EQ(std::memcmp(&calibration, &state().currentCalibration, sizeof calibration), 0);
  EXPECT_EQ(state().currentVersion.model_code, VOQ_MODEL_VOQ04A);
  // The chosen model goes into currentVersion, while the device record's model stays 0, as no box
  // was read.
  EXPECT_EQ(state().deviceRecord.version.model_code, 0);
  testsupport::saveSnapshot(window(), "configuration-offline");
}

TEST_F(StartUp, OfflineDefaultFormatsFollowTheModel) {
  struct Case {
    const char* button;
    int model;
    int format;
    int sub;
  };
  for (const Case& c : {Case{"VOQ 2", VOQ_MODEL_VOQ02A, 0, 0}, Case{"VOQ 16", VOQ_MODEL_VOQ16A, 13, 1},
                        Case{"VOQ 8", VOQ_MODEL_VOQ08A, 11, 1}}) {
    SCOPED_TRACE(c.model);
    box.setPresence(sim::Presence::Absent);
    ui->expectAlert("Can not connect to VOQ", "*", "Continue Offline");
    ui->expectAlert("VOQ model", "Choose the VOQ model for which you want to edit settings.", c.button);
    start();
    EXPECT_EQ(state().currentVersion.model_code, c.model);
    EXPECT_EQ(state().currentSetup.speaker_format.speaker_fmt, c.format);
    EXPECT_EQ(state().currentSetup.speaker_format.sub, c.sub);
    stop();
  }
}

std::function<void(sim::Box&)> withFirmware(uint8_t major, uint8_t minor, uint8_t patch = 0) {
  // The numbers are captured by copy, since the table below stores the function and it is called
  // long after withFirmware() has returned. The persona is a copy too, so it has to be set back on
  // the box.
  return [=](sim::Box& box) {
    auto persona = box.persona();
    persona.setFirmware(major, minor, patch);
    box.setPersona(persona);
  };
}

// Firmware outside the supported window, a box without firmware, an
// unreadable version and standby: the dialogs and where each choice leads.
struct DialogCase {
  const char* label;
  std::function<void(sim::Box&)> arrange;
  // Given in the order the dialogs appear; a title may come twice, as when a retry asks again.
  std::vector<std::pair<juce::String, juce::String>> answers;  // title, button
  bool connected;
};

// GoogleTest prints a parameter with this function; the label says more than the raw bytes it
// would show otherwise.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.label; }

class StartUpDialogs : public ConfigurationApp, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(StartUpDialogs, OfferTheirChoices) {
  const auto& c = GetParam();
  c.arrange(box);
  for (const auto& [title, button] : c.answers) ui->expectAlert(title, "*", button);
  start();
  EXPECT_EQ(state().connected(), c.connected);
  EXPECT_EQ(window().getName(), c.connected ? "VOQ Configuration" : "VOQ Configuration - offline");
}

// The rows mark the edges of the accepted firmware: 2.0 cannot connect and 4.1 is too new for the
// program, while 2.1 and 4.0 may go on without an update. Updating from 2.0 does not connect at
// once but leads to a second warning, where "Upgrade and reset VOQ" connects and "Continue
// Offline" goes on to the choice of model.
const std::vector<DialogCase> dialogCases = {
    {"firmware 2.0 offered an update, then too new; offline",
     withFirmware(2, 0),
     {{"Can not connect to VOQ", "Update and reset VOQ"},
      {"WARNING: VOQ Configuration is too new for VOQ's firmware version!", "Continue Offline"},
      {"VOQ model", "VOQ 8"}},
     false},
    {"firmware 2.0 continued offline at once",
     withFirmware(2, 0),
     {{"Can not connect to VOQ", "Continue Offline"}, {"VOQ model", "VOQ 8"}},
     false},
    {"firmware 4.1 too old",
     withFirmware(4, 1),
     {{"WARNING: VOQ Configuration is too old for VOQ's firmware version!", "Continue Offline"},
      {"VOQ model", "VOQ 8"}},
     false},
    {"firmware 2.1 and 4.0 are inside the window",
     withFirmware(2, 1),
     {{"WARNING: VOQ Configuration is newer than VOQ's firmware version!", "Continue without updating"}},
     true},
    {"firmware 4.0.0 is behind the carried firmware",
     withFirmware(4, 0, 0),
     {{"WARNING: VOQ Configuration is newer than VOQ's firmware version!", "Continue without updating"}},
     true},
    {"firmware 2.0 upgraded across the window",
     withFirmware(2, 0),
     {{"Can not connect to VOQ", "Update and reset VOQ"},
      {"WARNING: VOQ Configuration is too new for VOQ's firmware version!", "Upgrade and reset VOQ"}},
     true},
    {"firmware 4.0.0 updated at start-up",
     withFirmware(4, 0, 0),
     {{"WARNING: VOQ Configuration is newer than VOQ's firmware version!", "Update VOQ"},
      {"VOQ Firmware Update", "OK"}},
     true},
    {"a box in its bootloader is flashed",
     [](sim::Box& b) { b.setPresence(sim::Presence::Bootloader); },
     {{"Can not connect to VOQ", "Update and reset VOQ"}},
     true},
    {"a box in its bootloader has no firmware",
     [](sim::Box& b) { b.setPresence(sim::Presence::Bootloader); },
     {{"Can not connect to VOQ", "Continue Offline"}, {"VOQ model", "VOQ 8"}},
     false},
    {"an unreadable version, then read on retry",
     [](sim::Box& b) {
       // Requests to (0,6) fail from the second on. Four failures use up the attempts of one read,
       // which brings up the question; the read after Retry is past them and gets its reply, so
       // the row ends connected.
       sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::NoReply, 0, 6);
       fault.from = 2;   // the open reads it first
       fault.times = 4;  // every attempt of one read
       b.injectFault(fault);
     },
     {{"Can not read VOQ version", "Retry"}},
     true},
    {"an unreadable version, offline",
     [](sim::Box& b) {
       // No number of failures is set, as the first question is answered by going offline and no
       // later read has to succeed.
       sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::NoReply, 0, 6);
       fault.from = 2;
       b.injectFault(fault);
     },
     {{"Can not read VOQ version", "Continue Offline"}, {"VOQ model", "VOQ 8"}},
     false},
    {"standby, retried after powering on",
     [](sim::Box& b) {
       auto p = b.persona();
       // Retry finds the box still in standby, so the same question comes a second time before the
       // row goes offline.
       p.poweredOn = false;
       b.setPersona(p);
     },
     {{"VOQ is in standby", "Retry"}, {"VOQ is in standby", "Continue Offline"}, {"VOQ model", "VOQ 8"}},
     false},
    {"firmware 2.6 on reports power 1",
     withFirmware(2, 6),
     {{"WARNING: VOQ Configuration is newer than VOQ's firmware version!", "Continue without updating"}},
     true},
    {"a failed reading falls back to the models defaults",
     [](sim::Box& b) { b.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 3, 7)); },
     {{communicationError, "Retry"}, {communicationError, "Go to Offline Mode"}},
     false},
    {"a failing power read goes offline without asking",
     [](sim::Box& b) { b.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 1, 0)); },
     {{"VOQ model", "VOQ 8"}},
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartUpDialogs, ::testing::ValuesIn(dialogCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                           // Test names may hold only letters, digits and underscores, so spaces
                           // and punctuation are dropped: "firmware 4.1 too old" becomes
                           // "firmware41tooold". Two labels that differ only in dropped characters
                           // would give the same name, which GoogleTest refuses.
                           juce::String name(info.param.label);
                           return name
                               .retainCharacters(
                                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                               .toStdString();
                         });

// The main window is shown once, built, where it stays; offline the
// start-up's questions come first, each alone.
class MainWindowAtStart : public ConfigurationApp,
                          public ::testing::WithParamInterface<testsupport::StartCase> {};

TEST_P(MainWindowAtStart, IsShownOnceWhereItStays) {
  const testsupport::StartCase& c = GetParam();
  // Made before the start and kept until the test ends, because the window has to open and stay on
  // this screen.
  const testsupport::StartScreen screen(c);
  ASSERT_TRUE(screen.ready()) << "openbox (scripts/setup) did not start, or the screen kept its size";
  if (c.offline) box.setPresence(sim::Presence::Absent);
  // The start happens inside the callback, so the window can be watched from before it exists. The
  // last argument is the number of dialogs that come first: two offline, none connected.
  testsupport::expectMainWindowShownOnce(
      [&]() -> juce::Component& {
        if (!c.offline) {
          start();
          return window();
        }
        // Dialogs are really shown here, in place of expected alerts, and the object has to live
        // until start() returns. The first answer leaves the connection question, the second
        // chooses the model.
        const testsupport::RealDialogs dialogs({"Continue Offline", "VOQ 8"});
        start();
        EXPECT_EQ(dialogs.answered(), 2);
        return window();
      },
      c.offline ? 2 : 0);
}

// The labels serve as test names unchanged, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowAtStart, ::testing::ValuesIn(testsupport::startCases),
                         [](const auto& info) { return std::string(info.param.label); });
