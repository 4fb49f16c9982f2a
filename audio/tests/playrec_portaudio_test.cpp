// The real PortAudio backend on ALSA's null device, configured by the test's
// own ALSA configuration, so the real code path runs without hardware.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "playrec.h"
#include "playrec_test_support.h"
#include "testsupport/scratch.h"

namespace {

// Runs playback and recording through PortAudio itself, with ALSA pointed at a scratch
// configuration that defines only null devices. The fixture prepares that environment,
// initialises, scans, and looks up the named output, whose number the tests then store in the main
// state. One test takes a full-duplex run to its end; the other checks that a bad device number
// and an excessive channel count are refused.
class PlayrecOnPortAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string config = scratch_.path("asound.conf");
    ASSERT_TRUE(testsupport::writeFile(config,
                                       "pcm.!default { type null }\n"
                                       "pcm.voqnull { type null }\n"));
    // Set before playrec_init, because ALSA reads its configuration when PortAudio lists the
    // devices; a path set after that would not shape the list.
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    playrec_backend_install(nullptr);
    playrec_init();
    playrec_scan_devices();
    const PlayrecDeviceList& outputs = *playrec_output_devices();
    for (int i = 0; i < outputs.count; ++i)
      if (std::strcmp(outputs.entries[i].info->name, "voqnull") == 0) device_ = outputs.entries[i].device;
    ASSERT_GE(device_, 0) << "ALSA null device not listed";
  }
  void TearDown() override {
    playrec_stop(playrec_main_state());
    playrec_free_buffers(playrec_main_state());
    playrec_terminate();
    unsetenv("ALSA_CONFIG_PATH");
  }

  testsupport::ScratchEnvironment scratch_;
  int device_ = -1;
};

// The null device runs its stream as fast as it can, so done comes at once;
// the loop only bounds a broken run.
TEST_F(PlayrecOnPortAudio, FullDuplexStreamRunsToTheEnd) {
  PlayrecState& s = *playrec_main_state();
  const std::vector<float> excitation = playrec_test::ramp(4800, 2);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, excitation.data(), 4800, 2, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_setup_recording(-1, 2, 0, 0, 48000.0f), 0);
  s.input_device = device_;
  s.output_device = device_;
  ASSERT_EQ(playrec_start(&s, 256, 512), 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!s.done && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_EQ(s.done, 1);
  playrec_stop(&s);
  EXPECT_EQ(s.stream, nullptr);
  // Positions count samples, not frames: 4800 frames of 2 channels make 9600. They can go past
  // that, because the callback keeps counting until the stream is stopped.
  EXPECT_GE(s.play_pos, 4800 * 2);
  EXPECT_GE(s.rec_pos, 4800 * 2);
}

TEST_F(PlayrecOnPortAudio, MissingDeviceAndTooManyChannelsAreRefused) {
  PlayrecState& s = *playrec_main_state();
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, nullptr, 100, 2, 48000.0f, 0.0f), 0);
  s.input_device = device_;
  s.output_device = 1000;
  EXPECT_EQ(playrec_start(&s, 0, 0), -1);
  s.output_device = device_;
  // With 2 played channels this asks for 100002 outputs, so the refusal comes from the channel
  // check and not from the device lookup.
  s.output_offset = 100000;
  testing::internal::CaptureStderr();
  EXPECT_EQ(playrec_start(&s, 0, 0), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Device does not support enough output channels!"),
            std::string::npos);
  EXPECT_EQ(s.stream, nullptr);
}

}  // namespace
