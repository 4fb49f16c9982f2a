// Initialisation, device lists, start and stop on the simulated sound card,
// in virtual time; the failures of each step give their results and no crash.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "playrec.h"
#include "playrec_test_support.h"
#include "sim/clock.h"
#include "sim/sound_card.h"

namespace {

using playrec_test::ramp;

// Drives the life of a run, from set-up through start and polling to stop, against a simulated
// sound card on a virtual clock. The fixture's tests share the one main state: set-up fills its
// buffers, start opens the streams, the callbacks advance its positions and raise done, and stop
// closes what is open. Scripted inputs and captured outputs let whole runs be compared sample by
// sample, and injected failures show what each step leaves behind. Further tests cover set-up
// results, device lists and a failed initialisation.
class PlayrecOnSimulatedCard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The card has to be in place before playrec_init, so that initialisation already talks to the
    // simulation.
    card_.install();
    playrec_init();
  }
  void TearDown() override {
    // Stop comes before the buffers are freed, since a running callback still reads and writes
    // them. This also cleans up after tests that end with a stream open.
    playrec_stop(&state());
    playrec_free_buffers(&state());
    playrec_terminate();
  }

  PlayrecState& state() { return *playrec_main_state(); }

  // Plays `frames` frames of `channels` channels and records as many frames
  // of `recChannels` channels.
  void setUpRun(int64_t frames, int channels, int recChannels, int flags = 0) {
    excitation_ = ramp(frames, channels);
    ASSERT_EQ(
        playrec_setup_playback_from_buffer(&state(), excitation_.data(), frames, channels, 48000.0f, 0.0f),
        0);
    ASSERT_EQ(playrec_setup_recording(-1, recChannels, 0, flags, 48000.0f), 0);
  }

  // Polls like the measurement tasks: every 10 ms on the clock.
  bool waitForDone(int maxPolls = 10000) {
    // The default of 10000 polls bounds the wait at 100 s of virtual time, so a run that never
    // completes fails the test instead of hanging it.
    for (int i = 0; i < maxPolls && !state().done; ++i) base_sleep_ms(10);
    return state().done != 0;
  }

  // Members are destroyed in reverse order, so the card goes first and the virtual clock outlives
  // it.
  sim::VirtualClockScope clock_;
  base::ClockParticipant participant_;
  sim::SoundCard card_;
  std::vector<float> excitation_;
};

TEST_F(PlayrecOnSimulatedCard, InitSetsUpTheMainState) {
  EXPECT_EQ(state().input_device, -1);
  EXPECT_EQ(state().output_device, -1);
  EXPECT_EQ(state().callback, &playrec_callback);
  EXPECT_EQ(state().done, 0);
}

// Input frame t of the scripted sound card, channel c.
float scripted(int64_t t, int c) {
  // The whole part tells the channel and the fraction the frame. 99999 / 131072 is about 0.763, so
  // channels never overlap, and dividing by a power of two keeps the values exact in a float,
  // which the equality checks need. Frames repeat after 100000, longer than the run that uses
  // this.
  return static_cast<float>(t % 100000) / 131072.0f + static_cast<float>(c);
}

TEST_F(PlayrecOnSimulatedCard, FullDuplexRunPlaysAndRecordsAfterThePreroll) {
  card_.setInputScript([](int, int64_t first, int frames, int channels, float* block) {
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c) block[f * channels + c] = scripted(first + f, c);
  });
  setUpRun(30000, 2, 3);
  // Replaces the recording that setUpRun made, which is allowed because no stream is open yet. The
  // playback stays as it was.
  ASSERT_EQ(playrec_setup_recording(-1, 3, 2, 0, 48000.0f), 0);  // inputs 2..4
  ASSERT_EQ(playrec_start(&state(), 256, 1000), 0);
  EXPECT_EQ(state().input_device, 0);  // the defaults, stored back
  EXPECT_EQ(state().output_device, 0);
  ASSERT_TRUE(waitForDone());
  playrec_stop(&state());
  EXPECT_EQ(state().stream, nullptr);

  // Blocks of 256 frames start at 0, 256, 512, 768 and 1024; the last is the first one at or after
  // the requested pre-roll of 1000.
  const int64_t start = 1024;  // the pre-roll ends on a block edge
  for (int64_t r = 0; r < 30000; ++r)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(state().rec_buffer[r * 3 + c], scripted(start + r, 2 + c)) << r;
  const auto captures = card_.captures();
  ASSERT_EQ(captures.size(), 1u);
  ASSERT_EQ(captures[0].channels, 2);
  const std::vector<float>& out = captures[0].samples;
  // The capture may be longer than the run, because the stream keeps going until playrec_stop;
  // only the silent pre-roll and the 30000 played frames are compared.
  ASSERT_GE(out.size(), static_cast<size_t>((start + 30000) * 2));
  for (int64_t i = 0; i < start * 2; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f);
  for (int64_t i = 0; i < 30000 * 2; ++i)
    ASSERT_EQ(out[static_cast<size_t>(start * 2 + i)], excitation_[static_cast<size_t>(i)]);
}

// Split streams start on their own clocks with a random skew; the handshake
// still starts playing and recording within a few blocks of each other.
TEST_F(PlayrecOnSimulatedCard, SplitStreamsRunThroughTheHandshake) {
  setUpRun(20000, 1, 1, PLAYREC_SPLIT_STREAMS);
  // Input and output sit on separate devices here, so each stream has its own callback and the two
  // meet only in the shared state.
  state().input_device = 1;
  state().output_device = 2;
  ASSERT_EQ(playrec_start(&state(), 512, 0), 0);
  EXPECT_NE(state().input_stream, nullptr);
  EXPECT_NE(state().output_stream, nullptr);
  EXPECT_EQ(state().stream, nullptr);
  ASSERT_TRUE(waitForDone());
  EXPECT_EQ(state().handshake, 3);
  EXPECT_GE(state().rec_pos, 20000);
  playrec_stop(&state());
  EXPECT_EQ(state().input_stream, nullptr);
  EXPECT_EQ(state().output_stream, nullptr);
}

// The worker's 10 ms polls see the audio advance block by block.
TEST_F(PlayrecOnSimulatedCard, PollsSeeTheAudioAdvance) {
  setUpRun(48000, 1, 1);
  ASSERT_EQ(playrec_start(&state(), 441, 0), 0);  // blocks of 9.19 ms
  int64_t last = 0;
  int advances = 0;
  for (int i = 0; i < 50; ++i) {
    base_sleep_ms(10);
    const int64_t now = state().rec_pos;
    // A 10 ms interval is slightly longer than one 9.19 ms block, so one or two blocks can end
    // within it. With one recorded channel, samples and frames are the same number.
    EXPECT_LE(now - last, 2 * 441);
    if (now > last) ++advances;
    last = now;
  }
  // A block is shorter than a poll interval, so once audio flows every poll should find progress.
  // The margin of five polls allows for the start.
  EXPECT_GE(advances, 45);
}

TEST_F(PlayrecOnSimulatedCard, MissingDevicesAndTooFewChannelsOpenNothing) {
  setUpRun(1000, 2, 2);
  struct Case {
    const char* label;
    int input;
    int output;
    int recChannels;
  } cases[] = {
      {"no such input", 17, 0, 2},
      {"no such output", 0, 17, 2},
      {"input checked without recording", 17, 0, 0},
      {"an input-only device as output", 0, 1, 2},
      {"too few inputs", 4, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A length of 0 turns recording off, while -1 records for as long as the playback. This call
    // succeeds in each round only because the refused start before it left no stream open.
    ASSERT_EQ(playrec_setup_recording(c.recChannels == 0 ? 0 : -1, c.recChannels, 0, 0, 48000.0f), 0);
    state().input_device = c.input;
    state().output_device = c.output;
    EXPECT_EQ(playrec_start(&state(), 0, 0), -1);
    EXPECT_EQ(state().stream, nullptr);
  }
}

TEST_F(PlayrecOnSimulatedCard, FailedOpenReturnsThePortAudioCode) {
  setUpRun(1000, 1, 1);
  // The injected failure applies to one call only, which is why the second start below succeeds
  // without any repair in between.
  card_.failNext(sim::SoundCardCall::OpenStream, paInvalidDevice);
  EXPECT_EQ(playrec_start(&state(), 0, 0), paInvalidDevice);
  EXPECT_EQ(state().stream, nullptr);
  EXPECT_EQ(playrec_start(&state(), 0, 0), 0);  // the next open works
}

// Split streams: the input stream opened before a failed output open stays
// open until playrec_stop.
TEST_F(PlayrecOnSimulatedCard, FailedSecondOpenKeepsTheFirstStreamUntilStop) {
  setUpRun(1000, 1, 1, PLAYREC_SPLIT_STREAMS);
  state().input_device = 1;
  state().output_device = 2;
  card_.unplug(2);  // gone between the scan and the open
  EXPECT_EQ(playrec_start(&state(), 0, 0), paInvalidDevice);
  EXPECT_NE(state().input_stream, nullptr);
  EXPECT_EQ(state().output_stream, nullptr);
  EXPECT_EQ(playrec_setup_recording(-1, 1, 0, 0, 48000.0f), -1);  // still open
  // Stop must cope with half a pair: it closes the input stream although no output stream exists,
  // and sets done although no audio ran.
  playrec_stop(&state());
  EXPECT_EQ(state().input_stream, nullptr);
  EXPECT_EQ(state().done, 1);
}

TEST_F(PlayrecOnSimulatedCard, StreamThatFailsToStartStaysOpenUntilStop) {
  setUpRun(1000, 1, 1);
  card_.failNext(sim::SoundCardCall::StartStream, paUnanticipatedHostError);
  EXPECT_EQ(playrec_start(&state(), 0, 0), paUnanticipatedHostError);
  // Opening worked and only starting failed, so the state still owns the stream. The caller has to
  // stop it before another start is accepted.
  EXPECT_NE(state().stream, nullptr);
  EXPECT_EQ(playrec_start(&state(), 0, 0), -1);  // a stream is still open
  playrec_stop(&state());
  EXPECT_EQ(state().stream, nullptr);
  EXPECT_EQ(playrec_start(&state(), 0, 0), 0);
}

// The start's own refusals say why, for the caller's alert; a failure of
// PortAudio's gives its text, and a start that works clears the reason.
TEST_F(PlayrecOnSimulatedCard, StartRefusalsSayWhy) {
  setUpRun(1000, 1, 1);
  ASSERT_EQ(playrec_setup_recording(-1, 1, 100, 0, 48000.0f), 0);  // input 100 of "Sim Duplex 8x8"
  testing::internal::CaptureStderr();
  EXPECT_EQ(playrec_start(&state(), 0, 0), -1);
  const std::string channels = "Device does not support enough input channels!\n  (maxInputChannels = 8)";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), channels + "\n");
  // The stored reason is the printed message without its final line break, so an alert and the
  // console show the same text.
  EXPECT_EQ(playrec_start_error_text(&state(), -1), channels);

  ASSERT_EQ(playrec_setup_recording(-1, 1, 0, 0, 48000.0f), 0);
  state().output_device = 1;  // "Sim Mic Box": no outputs
  EXPECT_EQ(playrec_start(&state(), 0, 0), -1);
  EXPECT_STREQ(playrec_start_error_text(&state(), -1),
               "Device does not support enough output channels!\n  (maxOutputChannels = 0)");
  state().output_device = 40;
  EXPECT_EQ(playrec_start(&state(), 0, 0), -1);
  EXPECT_STREQ(playrec_start_error_text(&state(), -1), "No information on the output device (40).");

  state().output_device = 0;
  card_.failNext(sim::SoundCardCall::StartStream, paInternalError);
  EXPECT_EQ(playrec_start(&state(), 0, 0), paInternalError);
  // PortAudio's own codes are turned into text by the library, while -1 stands for a refusal by
  // playrec_start and yields the stored reason.
  EXPECT_STREQ(playrec_start_error_text(&state(), paInternalError), Pa_GetErrorText(paInternalError));
  EXPECT_EQ(playrec_start(&state(), 0, 0), -1);
  EXPECT_STREQ(playrec_start_error_text(&state(), -1), "Error: playrec_start(): a stream is still open.");
  playrec_stop(&state());
  EXPECT_EQ(playrec_start(&state(), 0, 0), 0);
  EXPECT_STREQ(state().start_problem, "");
}

TEST_F(PlayrecOnSimulatedCard, FailedCloseKeepsTheStreamUntilACloseSucceeds) {
  setUpRun(100000, 1, 1);
  ASSERT_EQ(playrec_start(&state(), 0, 0), 0);
  // 50 ms is far less than the roughly 2 s that 100000 frames last, so done is still 0 for the
  // checks that follow.
  base_sleep_ms(50);
  card_.failNext(sim::SoundCardCall::CloseStream, paInternalError);
  playrec_stop(&state());
  EXPECT_NE(state().stream, nullptr);
  EXPECT_EQ(state().done, 0);
  playrec_stop(&state());
  EXPECT_EQ(state().stream, nullptr);
  EXPECT_EQ(state().done, 1);
  playrec_stop(&state());  // on a stopped state: only done
  EXPECT_EQ(state().done, 1);
}

// A stalled stream never completes; the worker's own time-out ends the wait
// and the stop does not hang.
TEST_F(PlayrecOnSimulatedCard, StalledStreamCanBeStopped) {
  setUpRun(48000, 1, 1);
  card_.stallAfterBlocks(5);
  ASSERT_EQ(playrec_start(&state(), 256, 0), 0);
  EXPECT_FALSE(waitForDone(100));
  // Five blocks of 256 frames on one channel give 1280 samples; the position stays there although
  // the 100 polls covered a full second.
  EXPECT_EQ(state().rec_pos, 5 * 256);
  playrec_stop(&state());
  EXPECT_EQ(state().done, 1);
}

TEST_F(PlayrecOnSimulatedCard, MissingInputBufferIsReportedByStop) {
  setUpRun(48000, 1, 2);
  card_.dropInputBuffers(true);
  ASSERT_EQ(playrec_start(&state(), 256, 0), 0);
  ASSERT_TRUE(waitForDone());
  // Capturing begins only after the run is over, which shows that the message is printed by
  // playrec_stop and not from within the audio callback.
  testing::internal::CaptureStderr();
  playrec_stop(&state());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "NULL buffer passed to audio callback!\n");
  EXPECT_EQ(state().callback_error, PLAYREC_CALLBACK_NO_INPUT);
  const std::vector<sim::OutputCapture> captures = card_.captures();
  for (float v : captures.at(0).samples) ASSERT_EQ(v, 0.0f);
}

TEST_F(PlayrecOnSimulatedCard, SetupRefusedWhileAStreamRuns) {
  setUpRun(100000, 1, 1);
  ASSERT_EQ(playrec_start(&state(), 0, 0), 0);
  // The running callback reads this buffer, so a refused set-up must neither free nor replace it;
  // pointer and length are both checked below.
  const float* buffer = state().play_buffer;
  testing::internal::CaptureStderr();
  EXPECT_EQ(playrec_setup_playback_from_buffer(&state(), excitation_.data(), 10, 1, 48000.0f, 0.0f), -1);
  EXPECT_EQ(playrec_setup_recording(-1, 1, 0, 0, 48000.0f), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: playrec_setup_playback_from_buffer(): a stream is still open.\n"
            "Error: playrec_setup_recording(): a stream is still open.\n");
  EXPECT_EQ(state().play_buffer, buffer);
  EXPECT_EQ(state().play_frames, 100000);
}

TEST(PlayrecSetup, RecordingResults) {
  PlayrecState& s = playrec_test::freshMainState();
  EXPECT_EQ(playrec_setup_recording(-1, 1, 0, 0, 48000.0f), -3);  // no playback length
  const std::vector<float> samples = ramp(100, 2);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, samples.data(), 100, 2, 48000.0f, 0.0f), 0);
  EXPECT_EQ(playrec_setup_recording(-1, 1, 0, 0, 44100.0f), -3);   // another rate
  EXPECT_EQ(playrec_setup_recording(-1, 1, -1, 0, 48000.0f), -3);  // negative offset
  EXPECT_EQ(s.rec_buffer, nullptr);

  // -1 channels takes the 2 played ones, and the repeat flag doubles 100 frames to 200, which
  // gives the 400 zeroed samples checked below.
  ASSERT_EQ(playrec_setup_recording(-1, -1, 1, PLAYREC_REPEAT, 48000.0f), 0);
  EXPECT_EQ(s.rec_channels, 2);  // as many as played
  EXPECT_EQ(s.rec_frames, 200);  // doubled
  EXPECT_EQ(s.input_offset, 1);
  EXPECT_EQ(s.repeat_pending, 1);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(s.rec_buffer[i], 0.0f);

  ASSERT_EQ(playrec_setup_recording(50, 1, 3, PLAYREC_SPLIT_STREAMS, 48000.0f), 0);  // any length >= 0: off
  EXPECT_EQ(s.rec_buffer, nullptr);
  EXPECT_EQ(s.rec_channels, 0);
  EXPECT_EQ(s.input_offset, 0);
  EXPECT_EQ(s.split_streams, 0);
}

TEST(PlayrecSetup, PlaybackCopiesTheSamplesScaledByTheGain) {
  // Playback set-up works on whatever state it is given, so a local one will do. It owns the
  // copied samples, hence the explicit free at the end.
  PlayrecState s;
  const std::vector<float> samples = ramp(10, 3);
  // A gain of -20 dB is a factor of 10^(-20/20) = 0.1.
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, samples.data(), 10, 3, 44100.0f, -20.0f), 0);
  for (int i = 0; i < 30; ++i) EXPECT_FLOAT_EQ(s.play_buffer[i], samples[static_cast<size_t>(i)] * 0.1f);
  EXPECT_EQ(s.sample_rate, 44100.0f);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, nullptr, 1, 4, 48000.0f, 0.0f),
            0);  // made by the callback
  EXPECT_EQ(s.play_buffer, nullptr);
  EXPECT_EQ(s.play_frames, 1);
  EXPECT_EQ(s.play_channels, 4);
  EXPECT_EQ(playrec_setup_playback_from_buffer(&s, samples.data(), 10, -1, 48000.0f, 0.0f), -3);
  playrec_free_buffers(&s);
}

// ==== Devices ====

TEST_F(PlayrecOnSimulatedCard, ScanListsInputsAndOutputsWithTheDefaults) {
  playrec_scan_devices();
  const PlayrecDeviceList& in = *playrec_input_devices();
  const PlayrecDeviceList& out = *playrec_output_devices();
  ASSERT_EQ(in.count, 3);  // duplex, mic box, long name
  EXPECT_EQ(in.entries[1].device, 1);
  EXPECT_STREQ(in.entries[1].info->name, "Sim Mic Box");
  EXPECT_EQ(in.entries[1].host_api_type, paALSA);
  // The entry after the last device is marked with -1 and a null info, so a reader can also find
  // the end without the count.
  EXPECT_EQ(in.entries[3].device, -1);
  EXPECT_EQ(in.entries[3].info, nullptr);
  EXPECT_EQ(in.default_device, 0);
  ASSERT_EQ(out.count, 4);
  // Device 1 has no outputs and is left out, so positions in the list and device numbers drift
  // apart: entry 2 is device 3.
  EXPECT_EQ(out.entries[2].device, 3);
  EXPECT_EQ(std::strlen(out.entries[3].info->name), 40u);
  EXPECT_EQ(out.default_device, 0);
}

TEST(PlayrecDevices, ScanListsTheFirst32) {
  sim::SoundCard card;
  std::vector<sim::SimDevice> devices;
  // Only odd devices have inputs. Among numbers 0 to 31 that makes 16 inputs, the last being
  // device 31, while all 32 have outputs.
  for (int i = 0; i < 40; ++i) devices.push_back({"Device " + std::to_string(i), i % 2 ? 2 : 0, 2});
  card.setDevices(devices, 35, 3);  // the default input lies beyond the scan
  card.install();
  playrec_init();
  playrec_scan_devices();
  EXPECT_EQ(playrec_input_devices()->count, 16);
  EXPECT_EQ(playrec_input_devices()->entries[15].device, 31);
  EXPECT_EQ(playrec_input_devices()->default_device, -1);
  EXPECT_EQ(playrec_output_devices()->count, 32);
  EXPECT_EQ(playrec_output_devices()->default_device, 3);
  playrec_terminate();
}

// The rescan cycle: terminate and initialise again; an unplugged device is gone.
TEST_F(PlayrecOnSimulatedCard, ReinitializeRebuildsTheDeviceList) {
  card_.unplug(3);
  EXPECT_EQ(playrec_reinitialize(), paNoError);
  playrec_scan_devices();
  EXPECT_EQ(playrec_output_devices()->count, 3);
  // With device 3 gone, the long-named device moves up from entry 3 to entry 2.
  EXPECT_STREQ(playrec_output_devices()->entries[2].info->name, "Sim Studio Interface With A Long Name 40");

  card_.failNext(sim::SoundCardCall::Initialize, paUnanticipatedHostError);
  EXPECT_EQ(playrec_reinitialize(), paUnanticipatedHostError);
  EXPECT_EQ(playrec_device_info(0), nullptr);
}

TEST(PlayrecLifeCycle, InitFailureEndsTheProcess) {
  // The threadsafe style runs the test binary afresh for the child process, rather than continuing
  // in a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 255 is what a parent sees of an exit status of -1, since only the low eight bits are kept. The
  // card is built inside the statement, so it belongs to the process that ends.
  EXPECT_EXIT(
      {
        sim::SoundCard card;
        card.install();
        card.failNext(sim::SoundCardCall::Initialize, paUnanticipatedHostError);
        playrec_init();
      },
      ::testing::ExitedWithCode(255), "Error number: -9999\n.*ERROR \\(-9999\\) in playrec_init!");
}

}  // namespace
