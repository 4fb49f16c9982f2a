// The in-car page on the wire: the parameter transmission to the DSP
// application, the listening application's messages with the page's
// replies, and the handlers they run.

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "base/locations.h"
#include "in_car_rig.h"
#include "project_file.h"
#include "testsupport/gui.h"

namespace {

using sim::osc::Message;
using std::chrono::milliseconds;

constexpr milliseconds kWait{5000};

Message msg(const std::string& address, sim::osc::Value value) { return Message{address, std::move(value)}; }

// The dsp_params section of a record, as the writer makes it.
std::string dspParamsText(const DspParams& params) {
  FILE* file = std::tmpfile();
  EXPECT_EQ(writeDspParamsFile(file, params), 0);
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return text;
}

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

class InCarOsc : public InCarRig {
 protected:
  // The example folder scanned: the page handles messages.
  void ready() {
    makeDataFolder();
    buildPage();
    scan();
  }
  void toPage(const Message& message) {
    ASSERT_TRUE(listener.send(message, static_cast<uint16_t>(receivePort1)));
  }
  std::string expectReply(const std::vector<Message>& expected) {
    return listener.expect(expected, kWait, pump());
  }
  // Messages sent before are handled once the reply to a full sync is in.
  void drainFullSync() {
    toPage(msg("/kestrova/full-sync", 0));
    bool done = false;
    ASSERT_TRUE(testsupport::pumpMessagesUntil([&] {
      for (const Message& m : listener.takeReceived()) done = done || m.address == "/kestrova/all-sent";
      return done;
    }));
  }

  // Messages of a list: n, names, index.
  static void addList(std::vector<Message>& to, const std::string& what,
                      const std::vector<std::string>& names, int index) {
    to.push_back(msg("/kestrova/n-" + what + "s", static_cast<int32_t>(names.size())));
    for (const std::string& name : names) to.push_back(msg("/kestrova/name-" + what, name));
    to.push_back(msg("/kestrova/index-" + what, index));
  }
  std::vector<std::string> comboTexts(juce::ComboBox& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.getNumItems(); ++i) texts.push_back(box.getItemText(i).toStdString());
    return texts;
  }
  std::vector<Message> replyC() {
    std::vector<Message> expected;
    addList(expected, "seat", comboTexts(page->seatComboBox), page->seatComboBox.getSelectedItemIndex());
    addList(expected, "preset", comboTexts(page->presetComboBox),
            page->presetComboBox.getSelectedItemIndex());
    expected.push_back(msg("/kestrova/all-sent", 0));
    return expected;
  }
};

// ==== Transmission to the DSP application

TEST_F(InCarOsc, TheLiveRecordTravelsInTwentyChunksEqualToTheWriterOutput) {
  buildPage();
  page->sendDspParams();
  const sim::osc::DspParamsTransfer transfer = dsp.collectDspParams(kWait, pump());
  ASSERT_EQ(transfer.error, "");
  EXPECT_EQ(transfer.startValue, 1);
  EXPECT_EQ(transfer.chunks.size(), 20u);
  EXPECT_EQ(transfer.stopCount, 20);
  EXPECT_EQ(transfer.text, dspParamsText(programState().live.dsp));
  char folderPath[4096];
  ASSERT_EQ(base_temp_dir(folderPath, sizeof folderPath), 0);
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), juce::String(folderPath));
}

TEST_F(InCarOsc, ChunksOfHundredReadsEndWithAClosingChunk) {
  buildPage();
  page->sendDspParams();  // connects the sender
  ASSERT_EQ(dsp.collectDspParams(kWait, pump()).error, "");
  struct Case {
    std::string text;
    std::vector<size_t> chunkSizes;
  };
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
  delegate->setOscPeer(2, {other.port(), delegate->oscPeer(2).receivePort, delegate->oscPeer(2).address});
  page->sendDspParams();
  EXPECT_EQ(dsp.collectDspParams(kWait, pump()).error, "");
  pumpFor(50);
  EXPECT_TRUE(other.takeReceived().empty());
}

TEST_F(InCarOsc, ATemporaryFolderThatCannotBeMadeSendsNothing) {
  buildPage();
  const std::string blocker = scratch.path("not-a-folder");
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", (blocker + "/tmp").c_str(), 1);
  ui->expectAlert(NORVComponent::messageTitle,
                  "Error: could not open temprorary file for sending parameters.", "OK");
  testing::internal::CaptureStderr();
  page->sendDspParams();
  testing::internal::GetCapturedStderr();
  setenv("TMPDIR", previous.c_str(), 1);
  EXPECT_TRUE(waitForAlerts(1));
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
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ui->expectAlert(NORVComponent::messageTitle,
                  "Error: could not write temporary file for sending parameters.", "OK");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  page->sendDspParams();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(waitForAlerts(1));
  pumpFor(150);
  EXPECT_TRUE(dsp.takeReceived().empty());
}

// ==== The listening application

TEST_F(InCarOsc, BeforeAScanEverythingIsDroppedAndNoSenderOpens) {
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
  addList(expected, "song", {"Jazz=Live", "Pop", "Rock"}, 0);
  addList(expected, "speed", {"Off", "0 km/h", "20 km/h", "40 km/h"}, 0);
  addList(expected, "road", {"Asphalt"}, 0);
  for (const char* value : {"volume", "balance", "bass", "treble", "arnc", "esg"})
    expected.push_back(msg(std::string("/kestrova/") + value, std::string(value) == "volume" ? 60 : 0));
  expected.push_back(msg("/kestrova/song-length", 0));
  expected.push_back(msg("/kestrova/song-position", 0));
  expected.push_back(msg("/kestrova/all-sent", 0));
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
  std::vector<Message> replyB;
  addList(replyB, "speed", {"Off", "0 km/h", "20 km/h", "40 km/h"}, 0);
  replyB.push_back(msg("/kestrova/all-sent", 0));
  toPage(msg("/kestrova/index-road", 0));
  EXPECT_EQ(expectReply(replyB), "");

  // Outside the lists nothing changes, and the replies say so.
  toPage(msg("/kestrova/index-road", 5));
  EXPECT_EQ(expectReply(replyB), "");
  for (const int index : {-1, 2, 1000}) {
    toPage(msg("/kestrova/index-car", index));
    EXPECT_EQ(expectReply(replyC()), "");
  }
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
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return page->carIndex == 1 && page->oscBusy == 0; }));
  // The reply describes the new car's seats and presets.
  EXPECT_EQ(expectReply(replyC()), "");
  EXPECT_EQ(page->carIndex, 1);
  EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C2 Van.voqc");
  EXPECT_EQ(page->carReady, 1);
}

TEST_F(InCarOsc, FloatValuesAreTruncatedAndReportedBack) {
  ready();
  struct Case {
    float sent;
    int stored;
    float db;
  };
  for (const Case& c : {Case{150.0f, 150, 0.0f}, Case{-5.0f, -5, -120.0f}, Case{0.9f, 0, -120.0f},
                        Case{33.7f, 33, -40.0f + 40.0f * 13.0f / 80.0f}, Case{NAN, 0, -120.0f}}) {
    SCOPED_TRACE(c.sent);
    toPage(msg("/kestrova/volume", c.sent));
    drainFullSync();
    EXPECT_EQ(page->volume, c.stored);
    EXPECT_NEAR(internals(*delegate).workingState.noise.volume_dB, c.db, 1e-4);
    EXPECT_NEAR(programState().live.noise.volume_dB, c.db, 1e-4);
  }
  // Wrong types: an int volume and a float index change nothing.
  toPage(msg("/kestrova/volume", 10));
  toPage(msg("/kestrova/index-car", 1.0f));
  toPage(msg("/kestrova/balance", 3.9f));
  pumpFor(300);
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
  for (const Case& c : std::vector<Case>{{{"yaw", "pitch", "roll"}, true},
                                         {{"pitch", "yaw", "roll"}, false},
                                         {{"yaw", "roll", "pitch", "roll"}, false},
                                         {{"yaw", "volume", "pitch", "roll"}, true}}) {
    SCOPED_TRACE(c.order.size());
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
    EXPECT_EQ(page->eulerStage, 0);
  }
}

TEST_F(InCarOsc, RepliesGoToTheConfiguredPeerNeverToTheSource) {
  ready();
  sim::osc::Peer stranger;
  ASSERT_TRUE(stranger.send(msg("/kestrova/index-song", 0), static_cast<uint16_t>(receivePort1)));
  EXPECT_EQ(expectReply({msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                         msg("/kestrova/all-sent", 0)}),
            "");
  EXPECT_TRUE(stranger.takeReceived().empty());
}

// Each receiver obeys only its connection's host: a datagram from another
// address is dropped, with one warning line per sender, and the host is
// still obeyed. "localhost" stands for 127.0.0.1.
TEST_F(InCarOsc, Connection1ObeysOnlyItsHost) {
  makeDataFolder();
  struct Case {
    const char* configured;
    const char* host;
    const char* stranger;
  };
  for (const Case& c :
       {Case{"127.0.0.1", "127.0.0.1", "127.0.0.2"}, Case{"127.0.0.2", "127.0.0.2", "127.0.0.1"},
        Case{"localhost", "127.0.0.1", "127.0.0.2"}}) {
    SCOPED_TRACE(c.configured);
    page.reset();
    sim::osc::Peer host(c.host), stranger(c.stranger);
    delegate->setOscPeer(1, {host.port(), delegate->oscPeer(1).receivePort, c.configured});
    buildPage();
    scan();
    const auto port = static_cast<uint16_t>(receivePort1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(stranger.send(msg("/kestrova/volume", 90.0f), port));
      ASSERT_TRUE(stranger.send(msg("/kestrova/index-song", 0), port));
    }
    ASSERT_TRUE(host.send(msg("/kestrova/index-song", 0), port));
    // One reply: the stranger's requests came first and got none.
    EXPECT_EQ(host.expect({msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                           msg("/kestrova/all-sent", 0)},
                          kWait, pump()),
              "");
    pumpFor(100);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(host.takeReceived().empty());
    EXPECT_EQ(page->volume, 60);
    const std::string warning = std::string("from ") + c.stranger + ",";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    EXPECT_EQ(err.find(warning), err.rfind(warning)) << err;
  }
}

// Connection 2 alike: a stranger's chunk amid a transfer is not kept.
TEST_F(InCarOsc, Connection2KeepsOnlyTheChunksOfItsHost) {
  ready();
  sim::osc::Peer stranger("127.0.0.2");
  const auto port = static_cast<uint16_t>(receivePort2);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_start", 1), port));
  ASSERT_TRUE(stranger.send(msg("/kestrova/dsp_params", std::string("x = 9\n")), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", std::string("a = 1\n")), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_stop", 1), port));
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return page->receivedChunkCount > 0 && page->receiveFile == nullptr; }, 2000));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(page->receivedChunkCount, 1);
  EXPECT_EQ(err.find("chunks were sent"), std::string::npos) << err;
  EXPECT_NE(err.find("from 127.0.0.2,"), std::string::npos) << err;
  char folderPath[4096];
  ASSERT_EQ(base_temp_dir(folderPath, sizeof folderPath), 0);
  EXPECT_EQ(testsupport::readFile(std::string(folderPath) + "/dsp_params_receive_tmp.txt"), "a = 1\n");
}

TEST_F(InCarOsc, AcknowledgementsShowTheirErrors) {
  ready();
  ui->expectAlert(NORVComponent::messageTitle, "Error: transmitted dsp_params could not be read.", "OK");
  ui->expectAlert(NORVComponent::messageTitle, "Error: transmission of dsp_params was not successful.", "OK");
  for (const int ack : {-1, 0, 1})
    ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_ack", ack), static_cast<uint16_t>(receivePort2)));
  EXPECT_TRUE(waitForAlerts(2));
  pumpFor(200);
  EXPECT_EQ(alertTitles().size(), 2);
  EXPECT_EQ(page->sender2ConnectAttempted, 1);
}

TEST_F(InCarOsc, AReceivedTransferIsKeptInThePrivateFolderAndComparedAtTheStop) {
  ready();
  const uint16_t port = static_cast<uint16_t>(receivePort2);
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_start", 1), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", std::string("a = 1\n")), port));
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", std::string("b = 2\n")), port));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return page->receivedChunkCount == 2; }, 2000));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params_stop", 3), port));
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
    ASSERT_TRUE(dsp.send(msg("/kestrova/dsp_params", chunk), port));
    ASSERT_TRUE(
        testsupport::pumpMessagesUntil([&] { return page->receivedChunkCount == std::min(i + 1, 17); }));
  }
  pumpFor(50);
  testing::internal::CaptureStderr();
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
  buildPage();
  delegate->setOscPeer(2, {8123, delegate->oscPeer(2).receivePort, delegate->oscPeer(2).address});
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 3;  // no new descriptor: neither socket nor file opens
  ui->expectAlert(NORVComponent::messageTitle, "Error: could not connect to UDP port 8123 for sending.",
                  "OK");
  ui->expectAlert(NORVComponent::messageTitle,
                  "Error: could not open temprorary file for sending parameters.", "OK");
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
  for (const Case& c : {Case{98, &p.volumeUpButton, 100, 0.0f}, Case{-20, &p.volumeUpButton, -15, -120.0f},
                        Case{3, &p.volumeDownButton, 0, -120.0f}, Case{0, &p.volumeDownButton, 0, -120.0f}}) {
    p.volume = c.from;
    p.buttonClicked(c.button);
    EXPECT_EQ(p.volume, c.to);
    EXPECT_NEAR(internals(*delegate).workingState.noise.volume_dB, c.db, 1e-5);
  }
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
  page->volume = 42;  // not yet refreshed into the state
  const float before = internals(*delegate).workingState.noise.volume_dB;
  for (juce::ComboBox* box :
       {&page->carComboBox, &page->songComboBox, &page->roadComboBox, &page->speedComboBox})
    page->comboBoxChanged(box);
  EXPECT_EQ(internals(*delegate).workingState.noise.volume_dB, before);
}

TEST_F(InCarOsc, TheSongPositionGoesOutOnlyAfterAFirstConnection1Message) {
  ready();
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
    const uint16_t port = static_cast<uint16_t>(i % 2 ? receivePort1 : receivePort2);
    listener.sendDatagram(datagram, port);
    if (i % 20 == 0) pumpFor(5);
  }
  pumpFor(500);
  testing::internal::GetCapturedStderr();
  listener.takeReceived();
  // Still answering.
  page->eulerStage = 0;
  toPage(msg("/kestrova/index-song", 0));
  const std::vector<Message> reply = {msg("/kestrova/song-length", 0), msg("/kestrova/song-position", 0),
                                      msg("/kestrova/all-sent", 0)};
  EXPECT_EQ(expectReply(reply), "");
}

}  // namespace
