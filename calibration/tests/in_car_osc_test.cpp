// The in-car page on the wire: the parameter transmission to the DSP
// application, the listening application's messages with the page's
// replies, and the handlers they run.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioComponent.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "UnsavedChanges.h"
#include "base/locations.h"
#include "in_car_rig.h"
#include "project_file.h"
#include "testsupport/dialog_on_screen.h"
#include "testsupport/gui.h"
#include "testsupport/user_input.h"
#include "wave_files.h"

namespace {

using sim::osc::Message;
using std::chrono::milliseconds;

// How long a reply or a change may take: opening a car takes seconds under
// ThreadSanitizer on a loaded machine.
constexpr milliseconds kWait{30000};
constexpr int kWaitMs = static_cast<int>(kWait.count());

// Waits by running the message loop on this thread, so what the page does in answer to messages
// can happen meanwhile. Gives false when the condition has not come true within kWait.
bool waitFor(const std::function<bool()>& ready) { return testsupport::pumpMessagesUntil(ready, kWaitMs); }

// The C++ type of the value becomes the type on the wire: 1 travels as an integer, 1.0f as a
// float. The page tells them apart, so a test has to pass the right literal.
Message msg(const std::string& address, sim::osc::Value value) { return Message{address, std::move(value)}; }

// The dsp_params section of a record, as the writer makes it.
std::string dspParamsText(const DspParams& params) {
  // The writer leaves the file position at the end of what it wrote, so ftell gives the length of
  // the text. The temporary file has no name to clean up and disappears when it is closed.
  FILE* file = std::tmpfile();
  EXPECT_EQ(writeDspParamsFile(file, params), 0);
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return text;
}

// Handed back positioned at its start, ready to be read; the caller closes it.
FILE* textFile(const std::string& text) {
  FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

std::string lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// An IPv4 address of this machine that is not a loopback one; empty when
// it has none.
std::string nonLoopbackAddressOfThisMachine() {
  // The list belongs to the caller once getifaddrs succeeds and is released below on the one path
  // that leaves the loop. Only the first matching address is taken, since the loop ends as soon as
  // a text is found.
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return {};
  std::string found;
  for (const ifaddrs* i = interfaces; i != nullptr && found.empty(); i = i->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before the family is
    // read through it. The family test also makes the cast to sockaddr_in below valid.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK))
      continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    found = text;
  }
  freeifaddrs(interfaces);
  return found;
}

// What an operation behind a box uses, and what the remote's commands
// would change.
struct HeldState {
  // The address of the samples is kept beside their copy: loading the same song again would give
  // equal samples in another buffer, while an operation in progress may still be reading the old
  // one.
  const float* songData = nullptr;
  std::vector<float> song;
  std::vector<float> measurement, excitation;
  uint64_t measurementSerial = 0;
  std::vector<uint8_t> playback, live;
  bool playing = false, roadNoise = false;
  size_t streams = 0;
  int position = 0, loopStart = 0, loopEnd = 0;
  juce::String project;
  std::vector<int> page;
  float yaw = 0, pitch = 0, roll = 0;
};

// Copies the raw bytes of the record, so that a comparison covers every field without naming them.
// That needs a flat record: a pointer inside would be compared as an address and not by what it
// points to.
template <typename T>
std::vector<uint8_t> bytesOf(const T& record) {
  const auto* first = reinterpret_cast<const uint8_t*>(&record);
  return {first, first + sizeof record};
}

// The tests play both remote programs. The listener stands for the listening application and talks
// to receivePort1, connection 1; dsp stands for the DSP application and talks to receivePort2,
// connection 2. The page's own work runs on the test's message loop, so nothing is handled until a
// test pumps or waits.
class InCarOsc : public InCarRig {
 protected:
  // The example folder scanned: the page handles messages.
  void ready() {
    // The order matters: the scan looks through the folder, so the files have to be there, and it
    // runs on the page, so the page has to be built.
    makeDataFolder();
    buildPage();
    scan();
  }
  void toPage(const Message& message) {
    ASSERT_TRUE(listener.send(message, static_cast<uint16_t>(receivePort1)));
  }
  // Gives "" when the expected messages came and otherwise a text describing the mismatch, so
  // callers compare it with "" and the failure prints the difference. The pump step keeps the page
  // working while the listener waits.
  std::string expectReply(const std::vector<Message>& expected) {
    return listener.expect(expected, kWait, pump());
  }
  // Messages sent before are handled once the reply to a full sync is in.
  void drainFullSync() {
    // Whatever the listener received up to then is thrown away, replies included. Any "all-sent"
    // ends the wait, also one that belongs to an earlier index command, so this is for use after
    // commands that send no such reply, with none outstanding.
    toPage(msg("/kestrova/full-sync", 0));
    bool done = false;
    ASSERT_TRUE(waitFor([&] {
      for (const Message& m : listener.takeReceived()) done = done || m.address == "/kestrova/all-sent";
      return done;
    }));
  }

  // Messages of a list: n, names, index.
  static void addList(std::vector<Message>& to, const std::string& what,
                      const std::vector<std::string>& names, int index) {
    // The speed list, for example, gives n-speeds with 4, then four name-speed messages in list
    // order, then index-speed. The count goes first, so the receiver knows how many names follow.
    to.push_back(msg("/kestrova/n-" + what + "s", static_cast<int32_t>(names.size())));
    for (const std::string& name : names) to.push_back(msg("/kestrova/name-" + what, name));
    to.push_back(msg("/kestrova/index-" + what, index));
  }
  std::vector<std::string> comboTexts(juce::ComboBox& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.getNumItems(); ++i) texts.push_back(box.getItemText(i).toStdString());
    return texts;
  }
  // Built from what the page shows at the moment of the call. Called before a command it describes
  // the unchanged car; called after a car has been loaded it describes the new car's seats and
  // presets. Tests depend on this difference.
  std::vector<Message> replyC() {
    std::vector<Message> expected;
    addList(expected, "seat", comboTexts(page->seatComboBox), page->seatComboBox.getSelectedItemIndex());
    addList(expected, "preset", comboTexts(page->presetComboBox),
            page->presetComboBox.getSelectedItemIndex());
    expected.push_back(msg("/kestrova/all-sent", 0));
    return expected;
  }
  // Copies everything by value, so the snapshot stays as it was while the program goes on. Compare
  // two of them with expectSame().
  HeldState heldState() {
    const CALProgramState& state = programState();
    HeldState in;
    in.songData = state.wavInput.samples.data();
    in.song = state.wavInput.samples;
    in.measurement = state.measurementData;
    in.excitation = state.excitation;
    in.measurementSerial = state.measurementSerial;
    in.playback = bytesOf(*playrec_main_state());
    in.live = bytesOf(state.live);
    in.playing = delegate->testSignalPlays();
    in.roadNoise = delegate->bufferPlays();
    in.streams = card.frameCounters().size();
    in.position = state.wavPlayPos.load();
    // Loaded once, so that both ends come from the same range even if it is replaced between the
    // two reads.
    const WavRange range = state.wavRange.load();
    in.loopStart = range.loopStart;
    in.loopEnd = range.loopEnd;
    in.project = delegate->projectFilePath();
    const NORVComponent& p = *page;
    in.page = {p.carIndex, p.songIndex, p.loadedSongIndex, p.speedIndex, p.roadIndex, p.volume,
               p.balance,  p.bass,      p.treble,          p.arncOn,     p.esgOn,     p.carReady};
    const HeadAngles head = delegate->headAngles.read();
    in.yaw = head.yawDeg;
    in.pitch = head.pitchDeg;
    in.roll = head.rollDeg;
    return in;
  }
  // Uses expectations and not assertions, so one failure does not hide the others and the report
  // lists everything a command changed.
  static void expectSame(const HeldState& before, const HeldState& after) {
    EXPECT_EQ(after.songData, before.songData) << "the song's buffer";
    EXPECT_EQ(after.song, before.song) << "the song";
    EXPECT_EQ(after.measurement, before.measurement) << "the measurement";
    EXPECT_EQ(after.excitation, before.excitation) << "the excitation";
    EXPECT_EQ(after.measurementSerial, before.measurementSerial);
    EXPECT_EQ(after.playback, before.playback) << "the play-and-record state";
    EXPECT_EQ(after.live, before.live) << "the live project state";
    EXPECT_EQ(after.playing, before.playing);
    EXPECT_EQ(after.roadNoise, before.roadNoise);
    EXPECT_EQ(after.streams, before.streams) << "streams opened";
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.loopStart, before.loopStart);
    EXPECT_EQ(after.loopEnd, before.loopEnd);
    EXPECT_EQ(after.project, before.project);
    EXPECT_EQ(after.page, before.page) << "the page's selections and values";
    EXPECT_EQ(after.yaw, before.yaw);
    EXPECT_EQ(after.pitch, before.pitch);
    EXPECT_EQ(after.roll, before.roll);
  }
  // The messages up to the count-th "/kestrova/all-sent".
  std::vector<Message> replies(int count) {
    // Messages are taken in batches, so those that arrived in the same batch after the last
    // counted end are returned too. On a timeout the expectation fails and what has come so far is
    // still returned, which makes the later comparison readable.
    std::vector<Message> taken;
    int ends = 0;
    EXPECT_TRUE(waitFor([&] {
      for (Message& m : listener.takeReceived()) {
        ends += m.address == "/kestrova/all-sent";
        taken.push_back(std::move(m));
      }
      return ends >= count;
    }));
    return taken;
  }

  // The example folder with a second road and a song the render can read,
  // scanned.
  void readyToRender() {
    makeDataFolder();
    // everyCommand() asks for road 1 and song 1. Both have to exist in the lists, or those
    // commands would be ignored as out of range and prove nothing about being refused.
    writeWave(inFolder("R2 Gravel.wav"), 5, 4800);
    // Two channels of 4800 frames at 48000 Hz: a tenth of a second of a constant 0.25.
    ASSERT_TRUE(writeFloatWave(inFolder("S2 Pop.wav"), 2, 48000.0f, std::vector<float>(2 * 4800, 0.25f)));
    buildPage();
    scan();
  }
  // The Testing page's button that renders the song the in-car page
  // loaded, auralized on headphones.
  static juce::Button& renderButton(AudioComponent& testing) {
    // Synchronous notifications run the page's handlers before the next line, so the mode is in
    // force when the signal is chosen. Signal ids are the type plus one: 14 stands for type 13,
    // the one the in-car page writes on its own start.
    testing.child<juce::ComboBox>(AudioComponent::modeBox).setSelectedId(2, juce::sendNotificationSync);
    testing.child<juce::ComboBox>(AudioComponent::signalBox).setSelectedId(14, juce::sendNotificationSync);
    return testing.child<juce::Button>(AudioComponent::saveButton);
  }
  // The replies to everyCommand() that show nothing changed: those of the
  // index commands that answer, for the first items, then the full sync's.
  std::vector<Message> unchangedReplies() {
    // Sends the commands in the order in which everyCommand() has them, so the replies can be
    // compared one by one. Index 0 has to be the current car, song and road; otherwise these
    // messages would themselves change the page. Four commands, each ending in "all-sent", hence
    // replies(4).
    for (const Message& m : {msg("/kestrova/index-car", 0), msg("/kestrova/index-song", 0),
                             msg("/kestrova/index-road", 0), msg("/kestrova/full-sync", 0)})
      toPage(m);
    return replies(4);
  }
  // Every command, each to another value than the current one; the full sync last.
  static std::vector<Message> everyCommand() {
    // Yaw, pitch and roll stand in the one order that completes an orientation, so a remote that
    // was obeyed would visibly turn the head. The full sync at the end shows by its reply that the
    // commands before it have been dealt with.
    return {msg("/kestrova/index-car", 1),      msg("/kestrova/index-seat", 1),
            msg("/kestrova/index-preset", 0),   msg("/kestrova/index-song", 1),
            msg("/kestrova/index-speed", 2),    msg("/kestrova/index-road", 1),
            msg("/kestrova/audio-start", 0),    msg("/kestrova/volume", 90.0f),
            msg("/kestrova/balance", 3.0f),     msg("/kestrova/bass", 2.0f),
            msg("/kestrova/treble", -2.0f),     msg("/kestrova/arnc", 1.0f),
            msg("/kestrova/esg", 1.0f),         msg("/kestrova/skip-forwards", 0),
            msg("/kestrova/euler-yaw", 10.0f),  msg("/kestrova/euler-pitch", 20.0f),
            msg("/kestrova/euler-roll", 30.0f), msg("/kestrova/full-sync", 0)};
  }
  // Sends every command while the box is up; what the program held before
  // and after, and the replies' mismatch ("" when they match).
  void sendEveryCommand(const std::vector<Message>& unchanged, const sim::osc::WaitStep& wait) {
    // The snapshot is taken before the first command goes out, and the second only after the
    // awaited replies are in or the wait has run out. Both lie within the life of the box, so what
    // the user's answer changes later is not counted against the remote.
    before = heldState();
    for (const Message& m : everyCommand()) listener.send(m, static_cast<uint16_t>(receivePort1));
    answered = listener.expect(unchanged, kWait, wait);
    after = heldState();
  }

  // Kept in the fixture because sendEveryCommand() runs inside callbacks of a box or a task, and
  // the test looks at the results after it has closed. Tests put a failure text into the answer
  // beforehand, so a callback that did not run is noticed.
  HeldState before, after;
  std::string answered;
};

// ==== Transmission to the DSP application

TEST_F(InCarOsc, TheLiveRecordTravelsInTwentyChunksEqualToTheWriterOutput) {
  buildPage();
  page->sendDspParams();
  const sim::osc::DspParamsTransfer transfer = dsp.collectDspParams(kWait, pump());
  ASSERT_EQ(transfer.error, "");
  // The start message carries 1 and the stop message the number of chunks. With one more chunk
  // than there are full hundreds of reads, as the next test establishes, 20 chunks mean between
  // 1900 and 1999 reads.
  EXPECT_EQ(transfer.startValue, 1);
  EXPECT_EQ(transfer.chunks.size(), 20u);
  EXPECT_EQ(transfer.stopCount, 20);
  EXPECT_EQ(transfer.text, dspParamsText(programState().live.dsp));
  char folderPath[4096];
  ASSERT_EQ(base_temp_dir(folderPath, sizeof folderPath), 0);
  // Sending leaves a trace in the preferences: the temporary folder is now the remembered data
  // folder.
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), juce::String(folderPath));
}

// A chunk holds 100 reads, and the transfer ends with a chunk of fewer, possibly none. 200 lines
// give chunks of 790, 900 and 0 bytes; 250 lines give 790, 900 and 450; an empty file still gives
// one empty chunk. The receiver thus sees a short chunk at the end in each case.
TEST_F(InCarOsc, ChunksOfHundredReadsEndWithAClosingChunk) {
  buildPage();
  page->sendDspParams();  // connects the sender
  ASSERT_EQ(dsp.collectDspParams(kWait, pump()).error, "");
  struct Case {
    std::string text;
    std::vector<size_t> chunkSizes;
  };
  // Bytes above 0x7F that are not UTF-8 are read as Latin-1 and sent as two bytes each: E9 becomes
  // C3 A9, 80 becomes C2 80 and FF becomes C3 BF. The space in the middle also ends the first hex
  // escape.
  const std::string latin1 = "caf\xE9 \x80\xFF\n";
  for (const Case& c :
       std::vector<Case>{{lines(200), {lines(100).size(), lines(200).size() - lines(100).size(), 0}},
                         {lines(250),
                          {lines(100).size(), lines(200).size() - lines(100).size(),
                           lines(250).size() - lines(200).size()}},
                         {"", {0}},
                         {latin1, {0}}}) {
    FILE* file = textFile(c.text);
    page->transmitDspParams(file);
    std::fclose(file);
    const sim::osc::DspParamsTransfer transfer = dsp.collectDspParams(kWait, pump());
    ASSERT_EQ(transfer.error, "");
    EXPECT_EQ(transfer.stopCount, static_cast<int32_t>(transfer.chunks.size()));
    // The text that arrives is longer than the one in the file here, so this row compares the
    // converted text and leaves its chunk sizes unused.
    if (c.text == latin1) {
      EXPECT_EQ(transfer.text, "caf\xC3\xA9 \xC2\x80\xC3\xBF\n");
      continue;
    }
    ASSERT_EQ(transfer.chunks.size(), c.chunkSizes.size());
    for (size_t i = 0; i < c.chunkSizes.size(); ++i) EXPECT_EQ(transfer.chunks[i].size(), c.chunkSizes[i]);
    EXPECT_EQ(transfer.text, c.text);
  }
}

TEST_F(InCarOsc, TheSenderConnectsOnceWithTheSettingsOfItsFirstUse) {
  buildPage();
  page->sendDspParams();
  ASSERT_EQ(dsp.collectDspParams(kWait, pump()).error, "");
  sim::osc::Peer other;
  // Changes only the port to send to and keeps the receive port and the address. The second
  // transmission still arrives at the first peer, because the sender was connected on the first
  // use and is not connected again.
  delegate->setOscPeer(2, {other.port(), delegate->oscPeer(2).receivePort, delegate->oscPeer(2).address});
  page->sendDspParams();
  EXPECT_EQ(dsp.collectDspParams(kWait, pump()).error, "");
  // A short extra wait, so that a message sent to the new port by mistake has time to arrive
  // before its absence is checked.
  pumpFor(50);
  EXPECT_TRUE(other.takeReceived().empty());
}

TEST_F(InCarOsc, ATemporaryFolderThatCannotBeMadeSendsNothing) {
  buildPage();
  const std::string blocker = scratch.path("not-a-folder");
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  // The folder is asked for below a plain file, where no folder can be made. This fails for root
  // as well, unlike a folder without write permission.
  setenv("TMPDIR", (blocker + "/tmp").c_str(), 1);
  ui->expectAlert(NORVComponent::messageTitle,
                  "Error: could not open temprorary file for sending parameters.", "OK");
  testing::internal::CaptureStderr();
  page->sendDspParams();
  testing::internal::GetCapturedStderr();
  setenv("TMPDIR", previous.c_str(), 1);
  EXPECT_TRUE(waitForAlerts(1));
  // Silence can only be checked after giving a message time to arrive, hence the pump before
  // looking at what the DSP application received.
  pumpFor(150);
  EXPECT_TRUE(dsp.takeReceived().empty());
}

TEST_F(InCarOsc, AParameterFileThatCannotBeWrittenWholeSendsNothing) {
  buildPage();
  page->sendDspParams();  // a complete file of an earlier transmission stays behind
  ASSERT_EQ(dsp.collectDspParams(kWait, pump()).error, "");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;  // the preferences fit, the parameters do not
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
  // fails with an error instead, and that is what the page has to notice. The handler is changed
  // before the limit is set and restored after it is lifted.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ui->expectAlert(NORVComponent::messageTitle,
                  "Error: could not write temporary file for sending parameters.", "OK");
  // The limit holds for every file the process writes, so it encloses just the one call. Only the
  // soft limit is lowered, which is why it can be raised again afterwards.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  page->sendDspParams();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(waitForAlerts(1));
  pumpFor(150);
  // Neither a part of the new parameters nor the complete file left by the earlier transmission
  // may go out.
  EXPECT_TRUE(dsp.takeReceived().empty());
}

// ==== The listening application

TEST_F(InCarOsc, BeforeAScanEverythingIsDroppedAndNoSenderOpens) {
  // Built but not scanned. Both connections are tried, and the two flags show that even the
  // senders for replies stay unopened, not merely that no reply was seen.
  buildPage();
  toPage(msg("/kestrova/full-sync", 0));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_start", 1), static_cast<uint16_t>(receivePort2)));
  pumpFor(300);
  EXPECT_TRUE(listener.takeReceived().empty());
  EXPECT_EQ(page->sender1ConnectAttempted, 0);
  EXPECT_EQ(page->sender2ConnectAttempted, 0);
}

TEST_F(InCarOsc, FullSyncSendsTheWholeStateInOrder) {
  ready();
  std::vector<Message> expected;
  addList(expected, "car", {"Sedan", "Van"}, 0);
  addList(expected, "seat", comboTexts(page->seatComboBox), page->seatComboBox.getSelectedItemIndex());
  addList(expected, "preset", comboTexts(page->presetComboBox), page->presetComboBox.getSelectedItemIndex());
  // The lists come sorted, and an equals sign within a file name is kept as part of the song's
  // name.
  addList(expected, "song", {"Jazz=Live", "Pop", "Rock"}, 0);
  addList(expected, "speed", {"Off", "0 km/h", "20 km/h", "40 km/h"}, 0);
  addList(expected, "road", {"Asphalt"}, 0);
  // The six values go back as integers, although the remote sends them as floats. The volume
  // starts at 60 and the others at 0.
  for (const char* value : {"volume", "balance", "bass", "treble", "arnc", "esg"})
    expected.push_back(msg(std::string("/kestrova/") + value, std::string(value) == "volume" ? 60 : 0));
  expected.push_back(msg("/kestrova/song-length", 0));
  expected.push_back(msg("/kestrova/song-position", 0));
  expected.push_back(msg("/kestrova/all-sent", 0));
  // The value 7 has no effect on the reply; the other tests send 0 and get the same kind of
  // answer.
  toPage(msg("/kestrova/full-sync", 7));
  EXPECT_EQ(expectReply(expected), "");
  EXPECT_EQ(page->sender1ConnectAttempted, 1);
}

TEST_F(InCarOsc, IndexMessagesReplyAlsoForTheSelectedItemAndIgnoreIndicesOutsideTheList) {
  ready();
  toPage(msg("/kestrova/index-car", 0));
  EXPECT_EQ(expectReply(replyC()), "");
  toPage(msg("/kestrova/index-song", 0));
  EXPECT_EQ(expectReply({msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                         msg("/kestrova/all-sent", 0)}),
            "");
  // An index-road message is answered with the speed list, not with the road list: n-speeds, the
  // names, index-speed and the end mark.
  std::vector<Message> replyB;
  addList(replyB, "speed", {"Off", "0 km/h", "20 km/h", "40 km/h"}, 0);
  replyB.push_back(msg("/kestrova/all-sent", 0));
  toPage(msg("/kestrova/index-road", 0));
  EXPECT_EQ(expectReply(replyB), "");

  // Outside the lists nothing changes, and the replies say so.
  toPage(msg("/kestrova/index-road", 5));
  EXPECT_EQ(expectReply(replyB), "");
  // The list has two cars, so 2 is the first index past its end; -1 and 1000 lie further out on
  // either side. Each is answered with the lists of the car that is still selected.
  for (const int index : {-1, 2, 1000}) {
    toPage(msg("/kestrova/index-car", index));
    EXPECT_EQ(expectReply(replyC()), "");
  }
  // The speed command sends no reply of its own, so the only messages that may arrive are those
  // for the song index. That index, 3, is one past the last of the three songs.
  toPage(msg("/kestrova/index-speed", -1));
  toPage(msg("/kestrova/index-song", 3));
  EXPECT_EQ(expectReply({msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                         msg("/kestrova/all-sent", 0)}),
            "");
  EXPECT_EQ(page->carIndex, 0);
  EXPECT_EQ(page->songIndex, 0);
  EXPECT_EQ(page->speedIndex, 0);
  EXPECT_EQ(page->carComboBox.getSelectedItemIndex(), 0);
}

TEST_F(InCarOsc, TheSecondCarLoadsOnRequest) {
  ready();
  toPage(msg("/kestrova/index-car", 1));
  // The index alone is not enough: oscBusy falls to 0 when the handling has ended. Only then do
  // the seat and preset lists, from which the expected reply is built, belong to the new car.
  ASSERT_TRUE(waitFor([&] { return page->carIndex == 1 && page->oscBusy == 0; }));
  // The reply describes the new car's seats and presets.
  EXPECT_EQ(expectReply(replyC()), "");
  EXPECT_EQ(page->carIndex, 1);
  EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C2 Van.voqc");
  EXPECT_EQ(page->carReady, 1);
  EXPECT_TRUE(alertTitles().isEmpty()) << "nothing to save, nothing asked";
}

// A car whose project cannot be opened is refused with the opening's alert,
// by the remote, by the page's car list and by a scan of the data folder:
// the car whose project stays open is the one selected, on the page and in
// the remote's replies; none when that project is not one of the folder's.
TEST_F(InCarOsc, ACarWhoseOpeningIsRefusedIsNotSelected) {
  makeDataFolder();
  makeDataFolder("other");
  const std::string sedan = inFolder("C1 Sedan.voqc"), van = inFolder("C2 Van.voqc");
  const std::string projectText = testsupport::readFile(sedan);
  // An unclosed section header in front of an otherwise good file makes the whole project
  // unreadable. Writing the original text back repairs it.
  const std::string broken = "[format\n" + projectText;
  ASSERT_TRUE(testsupport::writeFile(van, broken));
  const juce::String refusal = "Could not open measurement project.\nThe file cannot be read as a project.";
  // The car index of the full sync's reply, none when it lacks one.
  const auto carInFullSync = [&]() -> std::optional<sim::osc::Value> {
    toPage(msg("/kestrova/full-sync", 0));
    for (const Message& m : replies(1))
      if (m.address == "/kestrova/index-car") return m.value;
    return std::nullopt;
  };
  // Checks in one place that the open project, the page's index, its list and the remote's view
  // agree. A position of -1 means that no car is selected, though a project is still open.
  const auto expectCar = [&](int position, const std::string& project) {
    EXPECT_EQ(delegate->projectFilePath(), juce::String(project));
    EXPECT_EQ(page->carIndex, position);
    EXPECT_EQ(page->carComboBox.getSelectedItemIndex(), position);
    EXPECT_EQ(carInFullSync(), sim::osc::Value{int32_t{position}});
  };
  // The data folder chosen with the page's button (nothing to save).
  const auto setData = [&](const std::string& sub) {
    ui->answerChooser(juce::File(folder(sub)));
    ui->expectAlert("ERROR!", refusal, "OK");
    page->setDataButton.triggerClick();
    ASSERT_TRUE(waitFor([&] { return ui->pendingExpectations() == 0; }));
  };
  buildPage();
  scan();
  ASSERT_EQ(delegate->projectFilePath(), juce::String(sedan));
  // Taken before the first refusal and compared after it, so they describe the car that has to
  // stay selected.
  const std::vector<Message> unchangedReply = replyC();
  const HeldState held = heldState();

  {
    SCOPED_TRACE("the remote");
    ui->expectAlert("ERROR!", refusal, "OK");
    toPage(msg("/kestrova/index-car", 1));
    EXPECT_EQ(replies(1), unchangedReply);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    expectSame(held, heldState());
    expectCar(0, sedan);
  }
  {
    SCOPED_TRACE("the car list, by its Down key");
    ui->expectAlert("ERROR!", refusal, "OK");
    // The Down key selects the next entry, the second car, through the list's own change handling.
    // This is the path a user takes, as opposed to the remote's message.
    ASSERT_TRUE(page->carComboBox.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    ASSERT_TRUE(waitFor([&] { return ui->pendingExpectations() == 0; }));
    expectSame(held, heldState());
    expectCar(0, sedan);
  }
  {
    SCOPED_TRACE("a scan whose first car is refused, another car of the folder open");
    // The second car is repaired and opened before the first one is broken. The scan then finds
    // its first car refused, and the selection must go to position 1, where the open project is,
    // and not to the first entry.
    ASSERT_TRUE(testsupport::writeFile(van, projectText));
    toPage(msg("/kestrova/index-car", 1));
    replies(1);
    ASSERT_EQ(delegate->projectFilePath(), juce::String(van));
    ASSERT_TRUE(testsupport::writeFile(sedan, broken));
    setData("cars");
    expectCar(1, van);
  }
  {
    SCOPED_TRACE("a scan whose first car is refused, no car of the folder open");
    ASSERT_TRUE(testsupport::writeFile(inFolder("C1 Sedan.voqc", "other"), broken));
    setData("other");
    // The open project is the second car of the folder used before. The new folder has a car of
    // the same name at another path, so nothing is selected: the match is by file, not by name.
    // Choosing index 1 then opens the new folder's own file.
    expectCar(-1, van);
    toPage(msg("/kestrova/index-car", 1));
    replies(1);
    expectCar(1, inFolder("C2 Van.voqc", "other"));
  }
}

// Another car chosen in the page's car list over unsaved edits asks the
// save question first. Save saves them into the first car's file and opens
// the other; Don't Save opens it and leaves the file as it was; Cancel, and
// a Save whose chooser is cancelled, keep the edited project, the selection
// and the files.
TEST_F(InCarOsc, AnotherCarFromTheListOverUnsavedEditsAsksTheSaveQuestionFirst) {
  ready();
  const std::string sedan = inFolder("C1 Sedan.voqc");
  // Bytes of all the car files as they were before the first row. Each row writes them back first,
  // so a save in one row cannot reach the next, and the final comparison covers the files of both
  // cars.
  std::vector<std::pair<std::string, std::string>> onDisk;
  for (const juce::File& file : juce::File(folder()).findChildFiles(juce::File::findFiles, false, "C*"))
    onDisk.emplace_back(file.getFullPathName().toStdString(),
                        testsupport::readFile(file.getFullPathName().toStdString()));
  ASSERT_EQ(onDisk.size(), 6u);
  const float savedGain = delegate->working().dsp.gain_trim[0];
  const float editedGain = savedGain - 1.5f;
  // Reads the file afresh, apart from the program's state, so it shows what is on disk and not
  // what is in memory.
  const auto gainInFile = [](const std::string& path) {
    auto read = std::make_unique<ProjectState>();
    EXPECT_EQ(readProjectSettings(path.c_str(), *read), 0);
    EXPECT_EQ(readProjectMixer(path.c_str(), *read), 0);
    return read->dsp.gain_trim[0];
  };

  // The rows that keep the first car come first, then the two that open the other. After a row
  // that opened it, the next one has to return to the first car before it can edit.
  const struct {
    const char* answer;
    bool chooserCancelled;  // the project has no file: Save asks for a name
    bool opened;            // the other car replaced the first
    bool saved;             // the edit went into the first car's file
  } rows[] = {{"Cancel", false, false, false},
              {"Save", true, false, false},
              {"Don't Save", false, true, false},
              {"Save", false, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.answer) + (row.chooserCancelled ? ", the chooser cancelled" : ""));
    // The first car as on disk, edited.
    for (const auto& [path, bytes] : onDisk) ASSERT_TRUE(testsupport::writeFile(path, bytes));
    // Going back through the remote works without a question because the row before left no
    // unsaved edits in the second car. The assertion after it makes sure that the edit below lands
    // in the first car.
    if (page->carIndex != 0) {
      toPage(msg("/kestrova/index-car", 0));
      replies(1);
      ASSERT_EQ(delegate->projectFilePath(), juce::String(sedan));
    }
    DspParams edited = delegate->working().dsp;
    edited.gain_trim[0] = editedGain;
    delegate->setMixerSettings(edited, false);
    ASSERT_FALSE(projectUnchangedSinceSaved());
    // Pretending that the project has no file makes Save ask for a name, and that chooser is then
    // cancelled. The flag is set back after the row, since the snapshots and later rows work on a
    // project that does have one.
    internals(*delegate).hasProjectFile = !row.chooserCancelled;
    // Taken after the edit, so for the rows that keep the car, an unchanged state means that the
    // edit is still there.
    const HeldState held = heldState();

    ui->expectAlert("Do you want to save the changes you made?",
                    "Your changes will be lost if you don't save them.", row.answer);
    if (row.chooserCancelled) ui->answerChooser(std::nullopt);
    ASSERT_TRUE(page->carComboBox.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    ASSERT_TRUE(waitFor([&] { return ui->pendingExpectations() == 0; }));
    internals(*delegate).hasProjectFile = true;

    // Each file is expected to be unchanged, with one exception: the first car's file in the row
    // that saved. The comparison of two truth values checks both directions, so a save that wrote
    // nothing fails as well.
    for (const auto& [path, bytes] : onDisk)
      EXPECT_EQ(testsupport::readFile(path) == bytes, !(row.saved && path == sedan)) << path;
    EXPECT_EQ(gainInFile(sedan), row.saved ? editedGain : savedGain);
    if (row.opened) {
      EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C2 Van.voqc");
      EXPECT_EQ(page->carIndex, 1);
      EXPECT_EQ(page->carComboBox.getSelectedItemIndex(), 1);
      EXPECT_TRUE(projectUnchangedSinceSaved());
    } else {
      expectSame(held, heldState());
      EXPECT_EQ(page->carComboBox.getSelectedItemIndex(), 0);
      EXPECT_EQ(delegate->working().dsp.gain_trim[0], editedGain);
      EXPECT_FALSE(projectUnchangedSinceSaved());
    }
  }
}

// What comes before the remote's car change.
enum class BeforeCarChange { remoteStart, remoteVolumeAndStart, mixerEdit, signalChosenAfterRemoteStart };

// One row of the table: what happens first, and whether the car may change afterwards. The label
// goes into failure messages.
struct RemoteCarChange {
  const char* label;
  BeforeCarChange before;
  bool changes;  // the other car opens; else the change is refused
};

// GoogleTest finds this function by its name and uses it to print the parameter; without it a
// failure would show the raw bytes of the row.
void PrintTo(const RemoteCarChange& row, std::ostream* os) { *os << row.label; }

class InCarRemoteCarChange : public InCarOsc, public ::testing::WithParamInterface<RemoteCarChange> {
 protected:
  // The command, handled.
  void obey(const Message& message) {
    // Suited to commands without a reply of their own, such as the volume, start and stop; see
    // drainFullSync() for why an index command does not fit here.
    toPage(message);
    drainFullSync();
  }
};

// The remote's car change never waits on the save question. The settings
// the page wrote for its own playback (on the remote's start, volume) are no
// edit: the other car opens and playback goes on. Over the user's unsaved
// edits (a mixer edit; a test signal chosen over the one the page's start
// wrote) the change is refused: the reply shows the car unchanged and the
// edits stay.
TEST_P(InCarRemoteCarChange, NeverAsksAndIsRefusedOverUnsavedEdits) {
  ready();
  switch (GetParam().before) {
    // Falls through on purpose: this row sets the volume and then does all that the plain start
    // row does, including the check that the song plays.
    case BeforeCarChange::remoteVolumeAndStart:
      obey(msg("/kestrova/volume", 80.0f));
      [[fallthrough]];
    case BeforeCarChange::remoteStart:
      obey(msg("/kestrova/audio-start", 0));
      ASSERT_TRUE(delegate->testSignalPlays());
      break;
    case BeforeCarChange::mixerEdit: {
      DspParams edited = delegate->working().dsp;
      edited.gain_trim[0] -= 1.5f;
      delegate->setMixerSettings(edited, false);
      break;
    }
    case BeforeCarChange::signalChosenAfterRemoteStart: {
      // The start makes the page write its own settings, and the stop ends playback but leaves
      // them. The user's choice then comes on top of settings that do not count as an edit, and
      // has to be recognised as one.
      obey(msg("/kestrova/audio-start", 0));
      obey(msg("/kestrova/audio-stop", 0));
      AudioComponent testingPage(*delegate);
      // Picks whichever of white and pink noise is not the saved type, so the choice differs from
      // the file whatever the project holds. Ids in the list are the type plus one, as a combo box
      // keeps id 0 for no selection.
      const int chosen = programState().saved.noise.type == signalTypeWhiteNoise ? signalTypePinkNoise
                                                                                 : signalTypeWhiteNoise;
      testingPage.child<juce::ComboBox>(AudioComponent::signalBox)
          .setSelectedId(chosen + 1, juce::sendNotificationSync);
      ASSERT_EQ(delegate->working().noise.type, chosen);
      break;
    }
  }
  const bool playing = delegate->testSignalPlays();
  // A full copy of the live state, made after the preparation and before the command. It contains
  // the edit, so equal bytes afterwards mean that the edit has survived.
  const ProjectState edited = programState().live;
  const std::vector<Message> unchangedReply = replyC();

  ::testing::internal::CaptureStderr();
  toPage(msg("/kestrova/index-car", 1));
  std::vector<Message> reply = replies(1);
  // While the song plays, its position goes out every second beside the reply.
  reply.erase(std::remove_if(reply.begin(), reply.end(),
                             [](const Message& m) { return m.address == "/kestrova/song-position"; }),
              reply.end());
  ASSERT_TRUE(waitFor([&] { return page->oscBusy == 0; }));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(alertTitles().isEmpty()) << "nothing asked";
  if (GetParam().changes) {
    // The expected reply is built here, after the change, and so describes the new car; the other
    // branch uses the one built before the command.
    EXPECT_EQ(reply, replyC());
    EXPECT_EQ(page->carIndex, 1);
    EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C2 Van.voqc");
    EXPECT_EQ(delegate->testSignalPlays(), playing) << "playback goes on";
    EXPECT_EQ(page->startStopButton.getToggleState(), playing);
  } else {
    EXPECT_EQ(reply, unchangedReply);
    EXPECT_EQ(page->carIndex, 0);
    EXPECT_EQ(page->carComboBox.getSelectedItemIndex(), 0);
    EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C1 Sedan.voqc");
    EXPECT_EQ(bytesOf(programState().live), bytesOf(edited)) << "the edits stay";
    EXPECT_FALSE(projectUnchangedSinceSaved());
    // The refusal is reported on stderr with the car counted from 1, so index 1 appears as car 2.
    EXPECT_NE(err.find("change to car 2 is refused"), std::string::npos) << err;
  }
  // Rows that left the song playing stop it here, so that no playback is running when the fixture
  // is taken down.
  if (delegate->testSignalPlays()) obey(msg("/kestrova/audio-stop", 0));
}

// The labels hold spaces and apostrophes, which test names may not contain, so the names are row0
// to row3 and PrintTo() shows the label.
INSTANTIATE_TEST_SUITE_P(
    Table, InCarRemoteCarChange,
    ::testing::Values(RemoteCarChange{"playback started by the remote", BeforeCarChange::remoteStart, true},
                      RemoteCarChange{"the remote's volume and start", BeforeCarChange::remoteVolumeAndStart,
                                      true},
                      RemoteCarChange{"a mixer edit", BeforeCarChange::mixerEdit, false},
                      RemoteCarChange{"a test signal chosen after the remote's start",
                                      BeforeCarChange::signalChosenAfterRemoteStart, false}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The settings the page writes on the remote's start are no edit, so the
// quit question does not come; a save writes them as before.
TEST_F(InCarOsc, TheSettingsWrittenOnTheRemotesStartAreNoEditButASaveWritesThem) {
  ready();
  toPage(msg("/kestrova/audio-start", 0));
  drainFullSync();
  ASSERT_TRUE(delegate->testSignalPlays());
  // True means that the program may close. No alert is scripted here, and the empty list of titles
  // shows that the answer came without asking.
  EXPECT_TRUE(mayDropChanges(*delegate));
  EXPECT_TRUE(alertTitles().isEmpty());

  // Not counting as an edit does not mean being left out: the file is read back into a separate
  // record and has to hold the mode, the type and the tracking ranges that the start wrote.
  ASSERT_TRUE(delegate->saveMeasurement());
  auto saved = std::make_unique<ProjectState>();
  ASSERT_EQ(readProjectSettings(delegate->projectFilePath().toRawUTF8(), *saved), 0);
  EXPECT_EQ(saved->noise.mode, noiseModeStereoPlayback);
  EXPECT_EQ(saved->noise.type, signalTypeWavFile);
  for (const float range : saved->noise.tracking_range_deg) EXPECT_EQ(range, 180.0f);
  toPage(msg("/kestrova/audio-stop", 0));
  drainFullSync();
}

TEST_F(InCarOsc, FloatValuesAreTruncatedAndReportedBack) {
  ready();
  struct Case {
    float sent;
    int stored;
    float db;
  };
  // The stored value is cut towards zero but not limited: 150 stays 150 and -5 stays -5. Only the
  // level is limited. It rises evenly from -40 dB at 20 to 0 dB at 100, so 33.7 is stored as 33
  // and gives -40 + 40 * 13 / 80 = -33.5 dB. Zero and below give -120 dB, and NaN counts as 0.
  for (const Case& c : {Case{150.0f, 150, 0.0f}, Case{-5.0f, -5, -120.0f}, Case{0.9f, 0, -120.0f},
                        Case{33.7f, 33, -40.0f + 40.0f * 13.0f / 80.0f}, Case{NAN, 0, -120.0f}}) {
    SCOPED_TRACE(c.sent);
    toPage(msg("/kestrova/volume", c.sent));
    drainFullSync();
    EXPECT_EQ(page->volume, c.stored);
    // The value has to reach both the controller's working copy and the live state, so the two are
    // checked separately.
    EXPECT_NEAR(internals(*delegate).workingState.noise.volume_dB, c.db, 1e-4);
    EXPECT_NEAR(programState().live.noise.volume_dB, c.db, 1e-4);
  }
  // Wrong types: an int volume and a float index change nothing.
  toPage(msg("/kestrova/volume", 10));
  toPage(msg("/kestrova/index-car", 1.0f));
  toPage(msg("/kestrova/balance", 3.9f));
  pumpFor(300);
  // Still 0 from the last row of the table, so the integer 10 was not taken. The balance sent as
  // 3.9 arrives as 3, which also shows that the messages before it had been handled by then.
  EXPECT_EQ(page->volume, 0);
  EXPECT_EQ(page->carIndex, 0);
  EXPECT_EQ(page->balance, 3);
  EXPECT_TRUE(listener.takeReceived().empty());
}

TEST_F(InCarOsc, OnlyAnEulerTripleInOrderCompletesAnOrientation) {
  ready();
  struct Case {
    std::vector<std::string> order;
    bool applied;
  };
  // In the third row the roll arrives where a pitch is due and drops the triple begun by the yaw;
  // the pitch and roll after it cannot complete one without a new yaw. In the fourth row a message
  // of another kind in between does no harm.
  for (const Case& c : std::vector<Case>{{{"yaw", "pitch", "roll"}, true},
                                         {{"pitch", "yaw", "roll"}, false},
                                         {{"yaw", "roll", "pitch", "roll"}, false},
                                         {{"yaw", "volume", "pitch", "roll"}, true}}) {
    SCOPED_TRACE(c.order.size());
    // Back to zero before each row, so the angles of an earlier row cannot pass for those of this
    // one.
    delegate->setHeadOrientation(0.0f, 0.0f, 0.0f);
    for (const std::string& part : c.order) {
      const float degrees = part == "yaw" ? 10.0f : part == "pitch" ? 20.0f : part == "roll" ? 30.0f : 60.0f;
      toPage(msg(part == "volume" ? "/kestrova/volume" : "/kestrova/euler-" + part, degrees));
    }
    drainFullSync();
    const HeadAngles head = delegate->headAngles.read();
    EXPECT_EQ(head.yawDeg, c.applied ? 10.0f : 0.0f);
    EXPECT_EQ(head.pitchDeg, c.applied ? 20.0f : 0.0f);
    EXPECT_EQ(head.rollDeg, c.applied ? 30.0f : 0.0f);
    // Complete or abandoned, a triple leaves the stage at 0, and the next yaw begins a new one.
    EXPECT_EQ(page->eulerStage, 0);
  }
}

TEST_F(InCarOsc, RepliesGoToTheConfiguredPeerNeverToTheSource) {
  ready();
  // This peer has a port of its own on the same machine. Its request is obeyed, yet the answer
  // arrives at the listener, whose port is the configured one.
  sim::osc::Peer stranger;
  ASSERT_TRUE(stranger.send(msg("/kestrova/index-song", 0), static_cast<uint16_t>(receivePort1)));
  EXPECT_EQ(expectReply({msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                         msg("/kestrova/all-sent", 0)}),
            "");
  EXPECT_TRUE(stranger.takeReceived().empty());
}

// A peer on this machine is obeyed from any address of the machine (a
// program there sends from whichever address its route picks); a peer
// elsewhere only from its own address. Any other sender is dropped, with one
// warning line per sender.
TEST_F(InCarOsc, APeerOnThisMachineIsObeyedFromAnyOfItsAddresses) {
  makeDataFolder();
  const std::string lan = nonLoopbackAddressOfThisMachine();
  // An address from a block set aside for documentation, so it belongs to no real host and in
  // particular not to this machine. The assertion below guards that assumption.
  const std::string elsewhere = "198.51.100.7";
  ASSERT_NE(elsewhere, lan);
  struct Case {
    std::string configured, sender;
    bool obeyed;
  };
  for (const Case& c : std::vector<Case>{{"127.0.0.1", "127.0.0.1", true},
                                         {"127.0.0.1", "127.0.0.2", true},
                                         {"127.0.0.2", "127.0.0.1", true},
                                         {"localhost", "127.0.0.1", true},
                                         {"localhost", lan, true},
                                         {lan, "127.0.0.2", true},
                                         {elsewhere, "127.0.0.1", false},
                                         {elsewhere, lan, false}}) {
    // Without a network address the rows that use it would have an empty string in one of the two
    // columns. They are skipped with a note, so the test also passes on a machine that has only
    // loopback.
    if (c.configured.empty() || c.sender.empty()) {
      std::printf("This machine has no address but loopback: a row with its own address is skipped.\n");
      continue;
    }
    SCOPED_TRACE(c.configured + " <- " + c.sender);
    // The old page goes first, so the page built below starts with the new peer setting and with
    // its volume back at the initial value. Otherwise a volume of 90 from the row before would
    // count as obeyed.
    page.reset();
    delegate->setOscPeer(1, {listener.port(), receivePort1, c.configured.c_str()});
    buildPage();
    scan();
    sim::osc::Peer sender(c.sender);
    testing::internal::CaptureStderr();
    // Sent twice, because a single message could not show that a dropped sender is warned about
    // only once.
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(sender.send(msg("/kestrova/volume", 90.0f), static_cast<uint16_t>(receivePort1)));
    // An accepted message ends the wait early, so its limit can be generous. For a dropped one the
    // whole time has to pass, which is why that limit is short.
    const bool obeyed =
        testsupport::pumpMessagesUntil([&] { return page->volume == 90; }, c.obeyed ? kWaitMs : 300);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(obeyed, c.obeyed);
    // The comma belongs to the search text: it closes the address, so one that merely begins with
    // the same digits does not match.
    const std::string warning = "from " + c.sender + ",";
    if (c.obeyed) {
      EXPECT_EQ(err.find(warning), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(warning), std::string::npos) << err;
      // First and last occurrence coincide, so the line is there exactly once for the two
      // messages.
      EXPECT_EQ(err.find(warning), err.rfind(warning)) << err;
    }
  }
}

// Peer names are looked up by the test's resolver while it lives.
class ResolverForTest {
 public:
  explicit ResolverForTest(HostResolver resolver) {
    installHostResolver(std::move(resolver), std::chrono::milliseconds(20));
  }
  // Runs on each way out of the test, also after a failed assertion, so the test's resolver does
  // not stay installed for the tests that follow.
  ~ResolverForTest() { installHostResolver(nullptr); }
  // A copy would remove the resolver a second time when it is destroyed, possibly while the
  // original is still in use.
  ResolverForTest(const ResolverForTest&) = delete;
  ResolverForTest& operator=(const ResolverForTest&) = delete;
};

// A peer name that does not resolve when the page is built is looked up
// again, and its requests are obeyed once it resolves: no restart needed.
TEST_F(InCarOsc, APeerNameThatResolvesLaterIsObeyedWithoutARestart) {
  struct Lookups {
    std::atomic<int> count{0};
    std::atomic<bool> resolves{false};
  };
  // Shared with the resolver, which holds its own reference: a look-up may still be running when
  // the test's locals are gone. The members are atomic because look-ups run apart from the test's
  // thread.
  auto lookups = std::make_shared<Lookups>();
  const ResolverForTest resolver([lookups](const std::string& host) -> std::vector<uint32_t> {
    ++lookups->count;
    if (host != "car-remote" || !lookups->resolves) return {};
    return {htonl(INADDR_LOOPBACK)};
  });
  delegate->setOscPeer(1, {listener.port(), receivePort1, "car-remote"});
  testing::internal::CaptureStderr();
  ready();
  // Several look-ups have failed by now, so the name is being tried again, and the message that
  // follows is dropped for lack of an address and not for lack of time.
  ASSERT_TRUE(waitFor([&] { return lookups->count >= 3; }));
  toPage(msg("/kestrova/volume", 80.0f));
  pumpFor(300);
  EXPECT_EQ(page->volume, 60) << "dropped while the name does not resolve";

  lookups->resolves = true;
  bool obeyed = false;
  // A message sent before the next look-up is dropped and not kept, so it is sent again until one
  // gets through: at most 50 attempts of 100 ms, about five seconds.
  for (int attempt = 0; attempt < 50 && !obeyed; ++attempt) {
    toPage(msg("/kestrova/volume", 90.0f));
    obeyed = testsupport::pumpMessagesUntil([&] { return page->volume == 90; }, 100);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(obeyed);
  const std::string warning =
      "\"car-remote\" of UDP port " + std::to_string(receivePort1) + " does not resolve";
  EXPECT_NE(err.find(warning), std::string::npos) << err;
  // At least three look-ups have failed, so a warning for each of them would show up here as a
  // second occurrence.
  EXPECT_EQ(err.find(warning), err.rfind(warning)) << "one warning, not one per look-up:\n" << err;
}

// The page is built, and the window goes on, while a peer name is being
// looked up; a request that comes meanwhile waits for the answer.
TEST_F(InCarOsc, ThePageDoesNotWaitForAPeerNameToBeLookedUp) {
  struct SlowLookup {
    std::atomic<bool> answer{false}, answered{false};
  };
  auto slow = std::make_shared<SlowLookup>();
  const ResolverForTest resolver([slow](const std::string&) -> std::vector<uint32_t> {
    // Blocks until the test releases it, but for no more than 1000 * 10 ms, ten seconds, so a
    // failing test does not hang.
    for (int waited = 0; waited < 1000 && !slow->answer; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    slow->answered = true;
    return {htonl(INADDR_LOOPBACK)};
  });
  delegate->setOscPeer(1, {listener.port(), receivePort1, "slow-remote"});
  makeDataFolder();
  buildPage();
  EXPECT_FALSE(slow->answered) << "the page waited for the look-up";
  bool delivered = false;
  // A message posted to the loop has to be delivered while the look-up is still blocked; this
  // shows that the message thread is free, not just that building the page returned.
  juce::MessageManager::callAsync([&] { delivered = true; });
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return delivered; }, 1000));
  scan();
  // Sent once and not repeated. The volume is still 60 while the answer is outstanding and becomes
  // 90 after it, so the message was held back and not dropped, unlike one for a name whose look-up
  // has failed.
  toPage(msg("/kestrova/volume", 90.0f));
  pumpFor(100);
  EXPECT_FALSE(slow->answered);
  EXPECT_EQ(page->volume, 60);
  slow->answer = true;
  EXPECT_TRUE(waitFor([&] { return page->volume == 90; }));
}

// Connection 2 alike: a transfer from a sender that is not the peer is not kept.
TEST_F(InCarOsc, Connection2KeepsNothingFromAnotherSender) {
  // The DSP application really sends from this machine, but the configured peer lies elsewhere, so
  // its whole transfer comes from a stranger.
  delegate->setOscPeer(2, {dsp.port(), receivePort2, "198.51.100.7"});
  ready();
  const auto port = static_cast<uint16_t>(receivePort2);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_start", 1), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", std::string("x = 9\n")), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_stop", 1), port));
  pumpFor(300);
  const std::string err = testing::internal::GetCapturedStderr();
  // Three signs that the transfer was dropped at the door: no chunk counted, no sender opened for
  // an answer, and no file created in the private folder.
  EXPECT_EQ(page->receivedChunkCount, 0);
  EXPECT_EQ(page->sender2ConnectAttempted, 0);
  EXPECT_NE(err.find("from 127.0.0.1,"), std::string::npos) << err;
  char folderPath[4096];
  ASSERT_EQ(base_temp_dir(folderPath, sizeof folderPath), 0);
  EXPECT_FALSE(juce::File(std::string(folderPath) + "/dsp_params_receive_tmp.txt").exists());
}

TEST_F(InCarOsc, AcknowledgementsShowTheirErrors) {
  ready();
  ui->expectAlert(NORVComponent::messageTitle, "Error: transmitted dsp_params could not be read.", "OK");
  ui->expectAlert(NORVComponent::messageTitle, "Error: transmission of dsp_params was not successful.", "OK");
  for (const int ack : {-1, 0, 1})
    ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_ack", ack), static_cast<uint16_t>(receivePort2)));
  EXPECT_TRUE(waitForAlerts(2));
  pumpFor(200);
  // Three acknowledgements give two alerts. The extra pump before the count leaves time for a
  // third, which must not come.
  EXPECT_EQ(alertTitles().size(), 2);
  // The flag also shows that a message on connection 2 is enough to open its sender, without any
  // parameters having been sent.
  EXPECT_EQ(page->sender2ConnectAttempted, 1);
}

TEST_F(InCarOsc, AReceivedTransferIsKeptInThePrivateFolderAndComparedAtTheStop) {
  ready();
  const uint16_t port = static_cast<uint16_t>(receivePort2);
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_start", 1), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", std::string("a = 1\n")), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", std::string("b = 2\n")), port));
  // Both chunks have to be in before the stop is sent; the stop compares its number with the
  // chunks received so far.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return page->receivedChunkCount == 2; }, 2000));
  testing::internal::CaptureStderr();
  // The stop claims 3 chunks where 2 were sent. The mismatch is reported as a warning, and the
  // file keeps what has arrived.
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_stop", 3), port));
  // The page clears the pointer when the transfer has ended, so from here on the file on disk can
  // be read as a whole.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return page->receiveFile == nullptr; }, 2000));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Warning:"), std::string::npos);
  char folderPath[4096];
  ASSERT_EQ(base_temp_dir(folderPath, sizeof folderPath), 0);
  EXPECT_EQ(testsupport::readFile(std::string(folderPath) + "/dsp_params_receive_tmp.txt"), "a = 1\nb = 2\n");
}

TEST_F(InCarOsc, AReceivedTransferStopsGrowingAtOneMegabyte) {
  ready();
  const uint16_t port = static_cast<uint16_t>(receivePort2);
  const std::string chunk(60000, 'p');
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_start", 1), port));
  // One at a time: large datagrams are not queued for long.
  for (int i = 0; i < 18; ++i) {
    // 17 chunks of 60000 bytes make 1,020,000, and an eighteenth would make 1,080,000. The count
    // stops at 17, so for the last chunk the wait below is satisfied at once and the pump after
    // the loop gives that chunk its time to arrive.
    ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", chunk), port));
    ASSERT_TRUE(
        testsupport::pumpMessagesUntil([&] { return page->receivedChunkCount == std::min(i + 1, 17); }));
  }
  pumpFor(50);
  testing::internal::CaptureStderr();
  // The sender honestly counts 18 chunks, but only 17 were kept, so the cut transfer is reported
  // in the same way as a lost chunk.
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_stop", 18), port));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return page->receiveFile == nullptr; }, 2000));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Warning:"), std::string::npos);
  char folderPath[4096];
  ASSERT_EQ(base_temp_dir(folderPath, sizeof folderPath), 0);
  EXPECT_EQ(testsupport::readFile(std::string(folderPath) + "/dsp_params_receive_tmp.txt").size(),
            17u * 60000u);
}

TEST_F(InCarOsc, ASenderThatCannotOpenNamesItsPortOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own while the limit holds";
#endif
  // The page opens its own sockets here, before the limit. The sender is not opened until the
  // first transmission, so the port set next is the one it tries.
  buildPage();
  delegate->setOscPeer(2, {8123, delegate->oscPeer(2).receivePort, delegate->oscPeer(2).address});
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  // Descriptors 0 to 2 are the standard streams, so a limit of 3 leaves no number for a new one.
  // Those already open keep working.
  none.rlim_cur = 3;  // no new descriptor: neither socket nor file opens
  ui->expectAlert(NORVComponent::messageTitle, "Error: could not connect to UDP port 8123 for sending.",
                  "OK");
  ui->expectAlert(NORVComponent::messageTitle,
                  "Error: could not open temprorary file for sending parameters.", "OK");
  // Capturing needs a file of its own, so it starts before the limit is set, and the text is
  // fetched only after the limit has been lifted.
  testing::internal::CaptureStderr();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  page->sendDspParams();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(waitForAlerts(2));
  EXPECT_EQ(page->sender2ConnectAttempted, 1);
}

TEST_F(InCarOsc, HandlersVolumeButtonsAndTheSettingsWrittenOnStart) {
  ready();
  NORVComponent& p = *page;
  struct Case {
    int from;
    juce::Button* button;
    int to;
    float db;
  };
  // A press moves the volume by 5. Upwards it stops at 100, so 98 gives 100, while -20 goes to -15
  // without being raised to 0. Downwards it stops at 0, so 3 gives 0 and 0 stays.
  for (const Case& c : {Case{98, &p.volumeUpButton, 100, 0.0f}, Case{-20, &p.volumeUpButton, -15, -120.0f},
                        Case{3, &p.volumeDownButton, 0, -120.0f}, Case{0, &p.volumeDownButton, 0, -120.0f}}) {
    p.volume = c.from;
    p.buttonClicked(c.button);
    EXPECT_EQ(p.volume, c.to);
    EXPECT_NEAR(internals(*delegate).workingState.noise.volume_dB, c.db, 1e-5);
  }
  // The toggle is set silently and its handler then called directly, so the handler runs exactly
  // once and has finished before the next line.
  p.headTrackingToggle.setToggleState(true, juce::dontSendNotification);
  p.buttonClicked(&p.headTrackingToggle);
  p.subwooferToggle.setToggleState(true, juce::dontSendNotification);
  p.buttonClicked(&p.subwooferToggle);
  p.startStopButton.setToggleState(true, juce::dontSendNotification);
  p.buttonClicked(&p.startStopButton);
  const NoiseSettings& noise = internals(*delegate).workingState.noise;
  EXPECT_EQ(noise.mode, 2);
  EXPECT_EQ(noise.type, 13);
  EXPECT_EQ(noise.tracking, 1);
  EXPECT_EQ(noise.rotation, 0);
  EXPECT_EQ(noise.save_binaural, 1);
  EXPECT_EQ(noise.binaural_sub_on, 1);
  for (const float range : noise.tracking_range_deg) EXPECT_EQ(range, 180.0f);

  // A start on the chosen-file slot with an earlier file still held loads
  // nothing from outside the song list.
  p.startStopButton.setToggleState(false, juce::dontSendNotification);
  // Stopped first, so the start below is a new one. The index then points at the chosen-file slot,
  // no song counts as loaded, and a non-zero frame count stands for a file that is still held.
  p.buttonClicked(&p.startStopButton);
  p.songIndex = NORVComponent::chosenFileSong;
  p.loadedSongIndex = -1;
  programState().wavInput.frames = 480;
  p.startStopButton.setToggleState(true, juce::dontSendNotification);
  p.buttonClicked(&p.startStopButton);
  EXPECT_EQ(p.loadedSongIndex, -1);
}

TEST_F(InCarOsc, ChoosingTheCurrentItemAgainDoesNothing) {
  ready();
  // If one of the handlers passed the page's values on, 42 would arrive in the state as -40 + 40 *
  // 22 / 80 = -29 dB. An unchanged level therefore shows that each handler returned early.
  page->volume = 42;  // not yet refreshed into the state
  const float before = internals(*delegate).workingState.noise.volume_dB;
  for (juce::ComboBox* box :
       {&page->carComboBox, &page->songComboBox, &page->roadComboBox, &page->speedComboBox})
    page->comboBoxChanged(box);
  EXPECT_EQ(internals(*delegate).workingState.noise.volume_dB, before);
}

TEST_F(InCarOsc, TheSongPositionGoesOutOnlyAfterAFirstConnection1Message) {
  ready();
  // Calls the timer's handler directly instead of waiting for it. No message has come on
  // connection 1 yet, so there is no sender and the position goes nowhere. After the first request
  // the same call sends it.
  page->timerCallback(1);
  pumpFor(100);
  EXPECT_TRUE(listener.takeReceived().empty());
  toPage(msg("/kestrova/index-song", 0));
  ASSERT_EQ(expectReply({msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                         msg("/kestrova/all-sent", 0)}),
            "");
  page->timerCallback(1);
  EXPECT_EQ(expectReply({msg("/kestrova/song-position", 0)}), "");
}

TEST_F(InCarOsc, RandomDatagramsToBothPortsNeverCrashThePage) {
  ready();
  // A fixed seed gives the same datagrams in each run, and the trace prints it with a failure, so
  // a failing case can be repeated.
  const uint32_t seed = 20261214;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  const std::vector<Message> seeds = {
      msg("/kestrova/full-sync", 0),        msg("/kestrova/index-seat", 3),
      msg("/kestrova/index-preset", 12),    msg("/kestrova/index-speed", 2),
      msg("/kestrova/volume", 20.0f),       msg("/kestrova/euler-yaw", 5.0f),
      msg("/kestrova/dsp_params_start", 1), msg("/kestrova/dsp_params", std::string(300, 'k')),
      msg("/kestrova/dsp_params_stop", 1),  msg("/kestrova/balance", 1.0f)};
  testing::internal::CaptureStderr();
  for (int i = 0; i < 600; ++i) {
    std::vector<uint8_t> datagram;
    // Every third datagram is pure noise of 0 to 79 bytes. The others start as valid messages with
    // one to four bits flipped, and about a quarter of those are cut short as well, which takes
    // them deeper into the decoding than noise would get.
    if (i % 3 == 0) {
      datagram.resize(random() % 80);
      for (uint8_t& byte : datagram) byte = static_cast<uint8_t>(random());
    } else {
      datagram = sim::osc::encode(seeds[random() % seeds.size()]);
      const size_t flips = 1 + random() % 4;
      for (size_t f = 0; f < flips && !datagram.empty(); ++f)
        datagram[random() % datagram.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      if (random() % 4 == 0) datagram.resize(random() % (datagram.size() + 1));
    }
    // The port alternates by twos and the kind of datagram by threes, so both kinds reach both
    // ports.
    const uint16_t port = static_cast<uint16_t>(i % 2 ? receivePort1 : receivePort2);
    listener.sendDatagram(datagram, port);
    // Handling some of them along the way keeps the sockets' queues from filling up, which would
    // discard datagrams before the page sees them.
    if (i % 20 == 0) pumpFor(5);
  }
  pumpFor(500);
  testing::internal::GetCapturedStderr();
  // Some damaged messages are still valid and get answers; these are thrown away so that the last
  // check sees only the reply to its own request.
  listener.takeReceived();
  // Still answering.
  page->eulerStage = 0;
  toPage(msg("/kestrova/index-song", 0));
  const std::vector<Message> reply = {msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                                      msg("/kestrova/all-sent", 0)};
  EXPECT_EQ(expectReply(reply), "");
}

// ==== Commands while a box or a task is up

// A box's loop, and a progress window's, goes on delivering the remote's
// messages. While one is up, every command of the listening application
// that would change the program is refused: an index command still gets its
// reply, which shows the selection unchanged; the full sync is answered.

// While a render runs; once it has ended the remote is obeyed again.
TEST_F(InCarOsc, WhileARenderRunsTheRemoteChangesNothing) {
  readyToRender();
  // Recorded before the render, while the remote is still obeyed; the same messages have to come
  // back during it.
  const std::vector<Message> unchanged = unchangedReplies();

  AudioComponent testing(*delegate);
  juce::Button& save = renderButton(testing);
  ASSERT_TRUE(save.isEnabled());

  answered = "the render never set its progress";
  // Registered before the click, since the callback runs while the task with this title is under
  // way. An empty wait step is passed, where the boxes pass pump().
  ui->duringTask("Writing Wav File...", [&] { sendEveryCommand(unchanged, {}); });
  const juce::File rendered(scratch.path("rendered.wav"));
  ui->answerChooser(rendered);
  save.triggerClick();
  ASSERT_TRUE(waitFor([&] { return rendered.existsAsFile(); }));
  EXPECT_EQ(answered, "");
  expectSame(before, after);
  EXPECT_TRUE(alertTitles().isEmpty());

  // The same kind of command that was refused a moment ago now loads the song, so the refusal
  // ended with the render.
  toPage(msg("/kestrova/index-song", 1));
  EXPECT_TRUE(waitFor([&] { return page->loadedSongIndex == 1; }));
}

// Each box of the operations the remote could spoil, answered as the user
// would after the remote's commands: the operation goes on with the car,
// the measurement, the song and the streams it had. Once the boxes are
// closed the remote is obeyed again.
TEST_F(InCarOsc, WhileABoxIsUpTheRemoteChangesNothing) {
  readyToRender();
  AudioComponent testing(*delegate);
  juce::Button& render = renderButton(testing);
  const juce::String overwriteMeasurement = "Are you sure you want to overwrite existing measurement?";
  const juce::String carFile = delegate->projectFilePath();

  std::vector<Message> unchanged;
  // Takes the expected replies by reference, because each row records them anew just before its
  // box is shown.
  const auto whileUp = [&](juce::Component*) { sendEveryCommand(unchanged, pump()); };
  const auto modalComponents = [] {
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
  };
  // Each row scripts the answers before the action that raises the box, because the action may
  // return only after the box is closed. The rows run in this order and build on each other: the
  // fourth gives the project a new file, and the fifth saves its edit there.
  const struct {
    const char* box;
    std::function<void()> show;  // scripts the box, shows it and answers
  } boxes[] = {
      {"the render's file chooser",
       [&] {
         ui->answerChooser(std::nullopt, [&] { whileUp(nullptr); });
         render.triggerClick();
         ASSERT_TRUE(waitFor([&] { return ui->pendingExpectations() == 0; }));
       }},
      {"the overwrite question",
       [&] {
         ui->expectAlert("Measuring", overwriteMeasurement, "Cancel", whileUp);
         delegate->newMeasurement();
       }},
      {"a Measuring prompt",
       [&] {
         // The overwrite question has to be passed first; only the prompt after it carries the
         // callback that sends the commands.
         ui->expectAlert("Measuring", overwriteMeasurement, "Continue");
         ui->expectAlert("Measuring", "*", "Cancel", whileUp);
         delegate->newMeasurement();
       }},
      {"File already exists",
       [&] {
         // The existing copy is what raises the question. The name is typed without its extension,
         // so the question also shows that the extension is added before the check for an existing
         // file.
         ASSERT_TRUE(juce::File(carFile).copyFileTo(juce::File(inFolder("Backup.voqc"))));
         ui->answerChooser(juce::File(inFolder("Backup")));
         ui->expectAlert("File already exists", "*", "Overwrite", whileUp);
         delegate->perform(
             juce::ApplicationCommandTarget::InvocationInfo(CALDelegate::saveMeasurementAsCommand));
       }},
      {"the quit question",
       [&] {
         // Without an unsaved edit no question would appear. Save answers it, so the state counts
         // as saved when the row ends.
         DspParams edited = delegate->working().dsp;
         edited.gain_trim[0] -= 1.0f;
         delegate->setMixerSettings(edited, false);
         ui->expectAlert("Do you want to save the changes you made?", "*", "Save", whileUp);
         EXPECT_TRUE(mayDropChanges(*delegate));
       }},
      // A menu stays up while its program has the keyboard focus; the
      // Testing page's signal list, opened with a click in its window.
      {"a menu",
       [&] {
         const testsupport::DialogOnScreen onScreen(testing);
         testsupport::UserInput input;
         juce::ComboBox& signals = testing.child<juce::ComboBox>(AudioComponent::signalBox);
         input.click(signals);
         juce::Component* menu = nullptr;
         ASSERT_TRUE(waitFor([&] { return (menu = input.openMenu(signals)) != nullptr; }));
         whileUp(nullptr);
         // The same menu object is still open, so the commands were indeed refused while it was up
         // and not after it had closed by itself.
         EXPECT_EQ(input.openMenu(signals), menu) << "the menu went before the commands were answered";
         input.press(*menu, juce::KeyPress(juce::KeyPress::escapeKey));
         ASSERT_TRUE(waitFor([&] { return modalComponents() == 0; }));
       }},
  };
  for (const auto& row : boxes) {
    SCOPED_TRACE(row.box);
    unchanged = unchangedReplies();
    // Set anew for each row, so a box that does not appear cannot pass with the result of the one
    // before.
    answered = "the box was not shown";
    row.show();
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(answered, "");
    expectSame(before, after);
  }
  // The first car, saved under the name chosen, then with the edit.
  EXPECT_EQ(delegate->projectFilePath(), juce::String(inFolder("Backup.voqc")));
  EXPECT_TRUE(projectUnchangedSinceSaved());

  // With all boxes closed the remote's car change goes through again. This needs a project without
  // unsaved edits, which the check above has made sure of.
  toPage(msg("/kestrova/index-car", 1));
  EXPECT_TRUE(waitFor([&] { return page->carIndex == 1 && page->oscBusy == 0; }));
}

}  // namespace
