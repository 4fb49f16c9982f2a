// Test-signal settings, stopping a test signal, the head orientation set by
// hand and the choice of an audio file, against the simulated box.

#include <gtest/gtest.h>

#include <cmath>

#include "CALDelegateInternals.h"
#include "controller_rig.h"
#include "ht.h"
#include "testsupport/scratch.h"
#include "wave_files.h"

namespace {

// The fixture is its own listener: it registers once the rig has built the delegate and
// unregisters in its destructor, which runs before the rig's, so the delegate never keeps a
// pointer to a dead listener. Each change type lands in notified in order of arrival.
class PlaybackSettings : public ControllerRig, private CALDelegate::Listener {
 protected:
  PlaybackSettings() { delegate->addListener(this); }
  ~PlaybackSettings() override { delegate->removeListener(this); }
  void delegateChanged(int changeType) override { notified.push_back(changeType); }

  // Connected to the VOQ08A with the project read from it; loudspeaker 2
  // ("FC", output 2) selected.
  void readProject() {
    // The logs are cleared last, so a test sees only the requests and modes it causes itself. The
    // list of notifications is not cleared, so a check that it is empty covers this reading too.
    connectAs(sim::defaultPersona(VOQ_MODEL_VOQ08A));
    delegate->useModel(VOQ_MODEL_VOQ08A);
    playrec_init();
    delegate->readFromVOQ();
    programState().live.main.spk_select = 2;
    box.clearLogs();
  }
  NoiseSettings& live() { return programState().live.noise; }
  std::vector<int> notified;
  std::vector<int> modes() {
    std::vector<int> result;
    for (const auto& record : box.modeLog()) result.push_back(record.mode);
    return result;
  }
};

TEST_F(PlaybackSettings, StopWithNothingPlayingDoesNothing) {
  readProject();
  delegate->stopNoise(false);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_TRUE(notified.empty());

  // The flag is set by hand, without starting a stream, which is enough for stopNoise to go
  // through its stopping path. It must clear the flag and notify exactly once.
  internals(*delegate).testSignalPlaying = true;
  delegate->stopNoise(false);
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_EQ(notified, std::vector<int>{CALDelegate::playbackStopped});
}

TEST_F(PlaybackSettings, TheMeasurementModeFollowsTheLoudspeakerOutsideTheHeadphoneMode) {
  readProject();
  internals(*delegate).testSignalPlaying = true;
  NoiseSettings settings = live();
  delegate->setNoiseSettings(settings);
  delegate->stopNoise(false);
  // With loudspeaker 2 selected the first mode is 2 + 2 = 4, and the last is 0 once the signal has
  // stopped.
  EXPECT_EQ(modes(), (std::vector<int>{2 + 2, 0}));
  EXPECT_FALSE(delegate->testSignalPlays());

  box.clearLogs();
  settings.mode = 1;
  // The stop above cleared the flag, so it is set again. Otherwise the empty mode log would only
  // show that nothing was playing.
  internals(*delegate).testSignalPlaying = true;
  delegate->setNoiseSettings(settings);
  delegate->stopNoise(false);
  EXPECT_TRUE(modes().empty());
}

TEST_F(PlaybackSettings, SettingsWithoutAPresetOnTurnTheFirstOn) {
  readProject();
  NoiseSettings settings = live();
  for (int32_t& on : settings.auralization_on) on = 0;
  // Preset 6 is selected but off like the others, so the selection has to move to the preset that
  // gets turned on, number 0.
  settings.auralization_select = 6;
  delegate->setNoiseSettings(settings);
  // The handed copy stays as it was; the working copy takes the result.
  EXPECT_EQ(delegate->working().noise.auralization_on[0], 1);
  EXPECT_EQ(delegate->working().noise.auralization_select, 0);
  EXPECT_EQ(live().auralization_on[0], 1);

  settings = delegate->working().noise;
  settings.auralization_on[0] = 0;
  // The selection is still 0, which is now off. With 3 and 5 on it moves to the lower one, 3, and
  // no further preset needs turning on.
  settings.auralization_on[3] = settings.auralization_on[5] = 1;
  delegate->setNoiseSettings(settings);
  EXPECT_EQ(delegate->working().noise.auralization_select, 3);
  EXPECT_EQ(live().auralization_select, 3);
}

TEST_F(PlaybackSettings, TheSelectedPresetsRangeAndSwapGoToTheTracker) {
  readProject();
  NoiseSettings settings = live();
  // Preset 4 has to be on, since a selected preset that is off would lose the selection and
  // another entry's range and swap would apply.
  settings.auralization_on[4] = 1;
  settings.auralization_select = 4;
  settings.tracking_range_deg[4] = 45.0f;
  settings.bin_LR_swap[4] = 1;
  delegate->setNoiseSettings(settings);
  EXPECT_EQ(CALProgramState::trackerConfig().tracking_range_deg, 45.0f);
  EXPECT_EQ(CALProgramState::trackerConfig().mirror_azimuth, 1);
}

// The hardware-free rotation mode takes the angles as its target.
TEST_F(PlaybackSettings, HeadOrientationByHand) {
  ht_config& config = CALProgramState::trackerConfig();
  config.sample_rate = 48000.0f;
  config.block_frames = 2048;
  config.skip_hardware = 1;
  config.enable = 1;
  config.tracking_range_deg = 180.0f;
  ASSERT_EQ(ht_serial_open(), 0);
  delegate->setHeadOrientation(90.0f, 0.0f, 0.0f);
  ht_process_block();
  const ht_quat target = CALProgramState::trackerState().target;
  // A yaw of 90 degrees enters the quaternion as half the angle with its sign turned, -45 degrees:
  // w is about 0.7071 and z about -0.7071. With no pitch or roll, x and y stay exactly zero.
  EXPECT_DOUBLE_EQ(target.w, std::cos(-M_PI / 4));
  EXPECT_FLOAT_EQ(target.z, static_cast<float>(std::sin(-M_PI / 4)));
  EXPECT_EQ(target.x, 0.0f);
  EXPECT_EQ(target.y, 0.0f);
  EXPECT_EQ(delegate->headAngles.read().yawDeg, 90.0f);
  ht_serial_close();

  delegate->setHeadOrientation(10.0f, 20.0f, 30.0f);  // no tracker: only the angles
  EXPECT_EQ(delegate->headAngles.read().rollDeg, 30.0f);
}

TEST_F(PlaybackSettings, AChosenAudioFileKeepsItsFolder) {
  // An empty answer stands for a cancelled chooser: the call reports false and no folder is
  // stored.
  ui->answerChooser(std::nullopt);
  EXPECT_FALSE(delegate->chooseAudioFile());
  EXPECT_FALSE(preferences.containsKey(CALPreferences::lastAudioFileDirectoryKey));

  const juce::File folder(scratch.path("songs"));
  ASSERT_TRUE(folder.createDirectory());
  const juce::File song = folder.getChildFile("song.wav");
  ASSERT_TRUE(
      writeFloatWave(song.getFullPathName().toStdString(), 1, 48000.0f, std::vector<float>(480, 0.25f)));
  programState().live.measurement.sfreq_Hz = 48000.0f;
  ui->answerChooser(song);
  EXPECT_TRUE(delegate->chooseAudioFile());
  EXPECT_EQ(preferences.getValue(CALPreferences::lastAudioFileDirectoryKey), folder.getFullPathName());
  const auto shown = ui->shown();
  // Entry 0 belongs to the cancelled chooser above, so the second choice accounts for entries 1
  // and 2.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].kind, "open");
  EXPECT_EQ(shown[1].title, "Please select audio input file...");
  EXPECT_EQ(shown[2].title, "Reading Wav File...");
  EXPECT_EQ(programState().wavInput.frames, 480);  // the loader took it
}

}  // namespace
