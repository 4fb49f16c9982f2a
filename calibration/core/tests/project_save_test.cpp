// The project text a save writes: the main configuration in "mixer", a
// selected preset in its own section, the device settings sections after
// the presets, the setup with the project's format and clarity, and the
// device sections loaded back all or none.

#include "project_save.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "project_file.h"
#include "project_file_fixture.h"
#include "voq_file.h"

namespace {

using projectfiletest::makeProject;

// Returns only what the writer put out before it stopped, so after a failed write the caller gets
// the partial text and can check which sections it reached. The writer's code and stage go out
// through result, since the return value carries the text.
std::string writeToText(const ProjectState& image, const DeviceSettingsRecords* device,
                        ProjectWriteResult* result) {
  // tmpfile opens a binary stream for both writing and reading, so the position below is a plain
  // byte count and the same stream serves for reading back. The file goes away when it is closed.
  FILE* stream = std::tmpfile();
  // A non-fatal check, because the fatal ASSERT form returns without a value and compiles only in
  // a void function.
  EXPECT_NE(stream, nullptr);
  *result = writeProjectFile(stream, image, device);
  // The writer leaves the stream at the end of what it wrote, so the position is the length of the
  // text. It must be taken before the rewind, which sets it to 0.
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  // A stream opened for update needs a repositioning call between a write and a read; without it
  // the fread below would be undefined.
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  std::fclose(stream);
  return text;
}

// Fills the four device blocks from the library's defaults. Setup and inputs depend on the model,
// so they get the same model code that the record itself carries; control and presets do not take
// one.
std::unique_ptr<DeviceSettingsRecords> deviceDefaults(int32_t model) {
  auto device = std::make_unique<DeviceSettingsRecords>();
  device->modelCode = model;
  voq_control_defaults(&device->control);
  voq_setup_defaults(&device->setup, model);
  voq_inputs_defaults(&device->inputs, model);
  voq_presets_defaults(&device->presets);
  return device;
}

// While a preset is selected, live->dsp holds that preset's values and the main configuration is
// handed over separately. The image has to swap them: main goes to dsp, and the live values go to
// the selected preset's slot.
TEST(ProjectSave, TheImageHoldsTheMainConfigurationAndTheSelectedPresetInItsPlace) {
  const std::unique_ptr<ProjectState> live = makeProject();  // preset 2 selected
  // The index 2 used below depends on the fixture's selection, so a changed fixture stops the test
  // here and not in a puzzling byte comparison.
  ASSERT_EQ(live->main.preset, 2);
  DspParams main = live->dsp;
  // main starts as a copy of the live values, so this one trim is all that can tell the two apart
  // in the comparisons that follow.
  main.gain_trim[0] = -9.0f;
  const auto image = std::make_unique<ProjectState>(projectSaveImage(*live, main));
  EXPECT_EQ(std::memcmp(&image->dsp, &main, sizeof main), 0);
  EXPECT_EQ(std::memcmp(&image->presets[2], &live->dsp, sizeof(DspParams)), 0);
  // A preset that is not selected has to come through byte for byte; preset 1 stands for those.
  EXPECT_EQ(std::memcmp(&image->presets[1], &live->presets[1], sizeof(DspParams)), 0);

  // With -1 no preset is selected and there is no slot to move the live values to. The image is
  // then the live record itself, and the main argument, which still has its different trim, leaves
  // no trace in it.
  live->main.preset = -1;
  const auto unchanged = std::make_unique<ProjectState>(projectSaveImage(*live, main));
  EXPECT_EQ(std::memcmp(unchanged.get(), live.get(), sizeof(ProjectState)), 0);
}

// projectSetupRecord has two outputs: it updates the setup passed in with the clarity values, and
// it returns a setup that has the project's speaker format as well. The test checks both, and that
// the format does not leak into the first.
TEST(ProjectSave, TheSetupTakesTheClarityAndCarriesTheProjectsFormat) {
  const std::unique_ptr<ProjectState> live = makeProject();
  live->dsp.clarity_tuning = 1;
  live->dsp.er_ms[3] = 12.0f;
  live->dsp.r_gain_dB[0] = -7.0f;
  live->dsp.r_rt60_ms[2] = 333.0f;
  // The centre maps differ, 0x4 in the project and 0 in the setup, so the checks at the end can
  // tell which record a format came from.
  live->format.speaker_format.fc_map = 0x4;
  // Starts from zeros, so the clarity values expected below can only have come from the project.
  voq_setup own{};
  own.speaker_format.fc_map = 0;
  // A setting that has no source in the project; it must survive in both records.
  own.display_osd = 1;
  const voq_setup written = projectSetupRecord(own, *live);
  // The cast is needed because the list must have one element type, and the two addresses differ:
  // own is not const, written is.
  for (const voq_setup* setup : {static_cast<const voq_setup*>(&own), &written}) {
    // Each array is checked at a different band (3, 0 and 2), and the names differ between the
    // records: r_rt60_ms in the project becomes clarity_rt60_ms in the setup.
    EXPECT_EQ(setup->clarity_tuning, 1);
    EXPECT_EQ(setup->clarity_er_ms[3], 12.0f);
    EXPECT_EQ(setup->clarity_r_gain_dB[0], -7.0f);
    EXPECT_EQ(setup->clarity_rt60_ms[2], 333.0f);
    EXPECT_EQ(setup->display_osd, 1);
  }
  // The caller's own setup keeps its format; only the returned record has the project's.
  EXPECT_EQ(own.speaker_format.fc_map, 0u);
  EXPECT_EQ(std::memcmp(&written.speaker_format, &live->format.speaker_format, sizeof(voq_speaker_format)),
            0);
}

TEST(ProjectSave, DeviceSectionsFollowThePresetsOnlyWhenHeld) {
  const std::unique_ptr<ProjectState> image = makeProject();
  ProjectWriteResult result;
  // A null device means that no device settings are held, and the save is still a success.
  const std::string plain = writeToText(*image, nullptr, &result);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(plain.find("[version]"), std::string::npos);

  const auto device = deviceDefaults(2113);
  const std::string full = writeToText(*image, device.get(), &result);
  EXPECT_EQ(result.code, 0);
  // The longer text must begin with the shorter one unchanged, so holding device settings adds
  // text at the end and alters nothing in the project's part.
  EXPECT_EQ(full.compare(0, plain.size(), plain), 0);
  // The search begins where the plain text ends and moves on to each hit, so the sections are
  // found only if they stand in the listed order after the project's part.
  size_t at = plain.size();
  for (const char* section : {"[version]", "[control]", "[setup]", "[inputs]", "[presets]"}) {
    const size_t found = full.find(section, at);
    // Fatal, because a position of npos would make the remaining searches meaningless.
    ASSERT_NE(found, std::string::npos) << section;
    at = found;
  }
}

// Each row pushes one count past the limit of its array, which makes a different section's writer
// refuse. The save has to report that writer's stage and write none of the sections that come
// later.
TEST(ProjectSave, AFailingWriterStopsTheTextAndNamesItsPart) {
  const std::unique_ptr<ProjectState> image = makeProject();
  const auto device = deviceDefaults(2113);
  const struct {
    const char* label;
    // A plain function pointer is enough, since the lambdas in the rows capture nothing.
    void (*spoil)(ProjectState&);
    ProjectWriteStage stage;
  } rows[] = {
      {"settings", [](ProjectState& s) { s.measurement.nrooms = PROJECT_MAX_ROOMS + 1; },
       ProjectWriteStage::settings},
      {"mixer", [](ProjectState& s) { s.dsp.neq = DSP_MAX_EQ_CELLS + 1; }, ProjectWriteStage::mixer},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row spoils its own copy; a shared one would carry the first row's bad count into the
    // second and stop the save at the wrong stage.
    auto spoiled = std::make_unique<ProjectState>(*image);
    row.spoil(*spoiled);
    ProjectWriteResult result;
    // The device settings are passed in so that the missing "[version]" below means the save
    // stopped, and not that there was nothing to write.
    const std::string text = writeToText(*spoiled, device.get(), &result);
    EXPECT_NE(result.code, 0);
    EXPECT_EQ(result.failed, row.stage);
    EXPECT_EQ(text.find("[version]"), std::string::npos);
  }
}

// ==== The quit and open questions' comparison

// A project whose every measurement entry a save writes: the most
// positions, loudspeakers and rooms, every name set.
std::unique_ptr<ProjectState> fullProject() {
  // The fixture's own counts are replaced by the maxima, because array entries beyond a count are
  // not saved and a change to a last entry would then go unnoticed.
  std::unique_ptr<ProjectState> project = makeProject();
  MeasurementSettings& m = project->measurement;
  m.nchan_mic = PROJECT_MAX_MICS;
  m.nchan_spk = PROJECT_MAX_SPEAKERS;
  m.nrooms = PROJECT_MAX_ROOMS;
  // The names are numbered from 1, so the slots differ, and snprintf keeps each within its slot
  // with a terminator.
  for (int i = 0; i < PROJECT_MAX_MICS; ++i)
    std::snprintf(m.names_mic[i], PROJECT_NAME_SIZE, "Position %d", i + 1);
  for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i)
    std::snprintf(m.names_spk[i], PROJECT_NAME_SIZE, "Speaker %d", i + 1);
  return project;
}

// Tells the field walk how wide one element is and which edit gives it a different value.
enum class Kind { integer, real, mask, name };

// A name counts as one element of a whole slot, so the first and last element of names_mic are the
// first and last name, not two characters.
size_t elementSize(Kind kind) {
  switch (kind) {
    case Kind::integer:
    case Kind::real:
      return 4;
    case Kind::mask:
      return 8;
    case Kind::name:
      return PROJECT_NAME_SIZE;
  }
  // The switch returns for each enumerator; this line gives the path after it a value.
  return 1;
}

// An edit of one element of the field that a save would write differently.
void changeElement(unsigned char* element, Kind kind) {
  // The element is a bare byte address into the record, so numbers are copied out and back with
  // memcpy and not reached through a cast pointer.
  switch (kind) {
    case Kind::integer: {
      int32_t value;
      std::memcpy(&value, element, sizeof value);
      // Steps towards zero from above and upwards otherwise: 16 becomes 15, 0 becomes 1 and -1
      // becomes 0. A count raised past its maximum would make the save fail, and the records would
      // differ for the wrong reason.
      value = value > 0 ? value - 1 : value + 1;  // a count stays within its array
      std::memcpy(element, &value, sizeof value);
      return;
    }
    case Kind::real: {
      float value;
      std::memcpy(&value, element, sizeof value);
      // The step is exact for the sizes met here: 0 becomes 1.5 and 48000 becomes 48001.5, so
      // rounding does not swallow it.
      value += 1.5f;
      std::memcpy(element, &value, sizeof value);
      return;
    }
    case Kind::mask:
      // Flips one bit in the mask's first byte and leaves the other entries alone; on a
      // little-endian machine a mask of 5 becomes 7.
      element[0] ^= 2;
      return;
    case Kind::name:
      // Flips the lowest bit of the first character, so "Position 1" becomes "Qosition 1" and
      // "Speaker 1" becomes "Rpeaker 1". The name stays printable and keeps its length.
      element[0] ^= 1;
      return;
  }
}

// Describes a member by its place in the record, so one loop can edit scalars and arrays of
// different types as bytes.
struct MeasurementField {
  const char* name;
  size_t offset;
  size_t size;
  Kind kind;
  bool saved;  // whether a save writes it
};

// Takes the text, the offset and the size from the member itself, so a row cannot disagree with
// the record about them. For an array the size covers all its elements; the kind is given without
// its Kind:: prefix.
#define MEASUREMENT_FIELD(member, kind, saved)                                                             \
  MeasurementField {                                                                                       \
#member, offsetof(MeasurementSettings, member), sizeof(MeasurementSettings::member), Kind::kind, saved \
  }

constexpr bool kSaved = true, kNotSaved = false;

// Every field of the measurement block, in record order.
const MeasurementField kMeasurementFields[] = {
    MEASUREMENT_FIELD(input_device_index, integer, kNotSaved),
    MEASUREMENT_FIELD(output_device_index, integer, kNotSaved),
    MEASUREMENT_FIELD(headphone_device_index, integer, kNotSaved),
    MEASUREMENT_FIELD(input_list_index, integer, kNotSaved),
    MEASUREMENT_FIELD(output_list_index, integer, kNotSaved),
    MEASUREMENT_FIELD(headphone_list_index, integer, kNotSaved),
    MEASUREMENT_FIELD(input_offset, integer, kSaved),
    MEASUREMENT_FIELD(measurement_wav, integer, kSaved),
    MEASUREMENT_FIELD(mic_pos_preset, integer, kSaved),
    MEASUREMENT_FIELD(nchan_mic, integer, kSaved),
    MEASUREMENT_FIELD(nchan_spk, integer, kSaved),
    MEASUREMENT_FIELD(chmap_spk, integer, kSaved),
    MEASUREMENT_FIELD(bm_xo_spk, integer, kNotSaved),  // follows the loudspeaker names
    MEASUREMENT_FIELD(subs, mask, kSaved),
    MEASUREMENT_FIELD(ch_cp_src, integer, kSaved),
    MEASUREMENT_FIELD(padding1, integer, kNotSaved),
    MEASUREMENT_FIELD(ch_cp, mask, kSaved),
    MEASUREMENT_FIELD(sub_overhead_dB, real, kSaved),
    MEASUREMENT_FIELD(low_cut_spk_Hz, real, kSaved),
    MEASUREMENT_FIELD(gain_spk_dB, real, kSaved),
    MEASUREMENT_FIELD(gain_mic_dB, real, kSaved),
    MEASUREMENT_FIELD(gain_mic_idx, integer, kSaved),
    MEASUREMENT_FIELD(gain_out_dB, real, kSaved),
    MEASUREMENT_FIELD(gain_sweep_dB, real, kSaved),
    MEASUREMENT_FIELD(sfreq_Hz, real, kSaved),
    MEASUREMENT_FIELD(sweep_len_s, real, kSaved),
    MEASUREMENT_FIELD(sweep_pad_s, real, kSaved),
    MEASUREMENT_FIELD(wait, real, kSaved),
    MEASUREMENT_FIELD(spl_calibrator, real, kSaved),
    MEASUREMENT_FIELD(mic_calibrator, real, kSaved),
    MEASUREMENT_FIELD(mic_cal_on, integer, kSaved),
    MEASUREMENT_FIELD(mic_cal_loaded, integer, kSaved),
    MEASUREMENT_FIELD(mic_cal_Hz, real, kSaved),
    MEASUREMENT_FIELD(mic_cal_dB, real, kSaved),
    MEASUREMENT_FIELD(wait_test_sweep, real, kSaved),
    MEASUREMENT_FIELD(spk_test_sweep, integer, kSaved),
    MEASUREMENT_FIELD(mic_each_position, integer, kSaved),
    MEASUREMENT_FIELD(spk_each_position, integer, kSaved),
    MEASUREMENT_FIELD(names_mic, name, kSaved),
    MEASUREMENT_FIELD(names_spk, name, kSaved),
    MEASUREMENT_FIELD(nrooms, integer, kSaved),
    MEASUREMENT_FIELD(room, integer, kSaved),
    MEASUREMENT_FIELD(padding2, integer, kNotSaved),
    MEASUREMENT_FIELD(rooms, mask, kSaved),
    MEASUREMENT_FIELD(time_drift_correction, integer, kSaved),
    MEASUREMENT_FIELD(time_drift_err, real, kSaved),
    MEASUREMENT_FIELD(time_drift_ppm, real, kSaved),
    MEASUREMENT_FIELD(time_drift_ms, real, kSaved),
    MEASUREMENT_FIELD(tail_padding, integer, kNotSaved),
};

// The test framework builds a new fixture object for each test, so a test may change project
// without affecting the others.
class SaveComparison : public ::testing::Test {
 protected:
  // The unedited pair is the reference side of each comparison; callers pass only the side that
  // may differ.
  bool same(const ProjectState& edited, const DeviceSettingsRecords* editedDevice) const {
    return savesTheSameProject(*project, device.get(), edited, editedDevice);
  }

  // The const fixes the pointer, not the project behind it, which one of the tests below changes
  // in place.
  const std::unique_ptr<ProjectState> project = fullProject();
  const std::unique_ptr<DeviceSettingsRecords> device = deviceDefaults(2113);
};

// The first and the last entry of every field that a save writes count;
// the sound-card choice, the derived crossover loudspeaker and the padding
// do not.
TEST_F(SaveComparison, EveryFieldOfTheMeasurementBlockASaveWritesCounts) {
  // The unedited records must compare equal first. Otherwise a comparison that answered false to
  // everything would pass for all saved fields.
  ASSERT_TRUE(same(*project, device.get()));
  size_t end = 0;
  for (const MeasurementField& field : kMeasurementFields) {
    // Each row has to start where the one before ended. A member added to the record, left out of
    // the table or moved shows up here, and the walk stops because later offsets would be off too.
    ASSERT_EQ(field.offset, end) << field.name << ": the table lists every field in order";
    end = field.offset + field.size;
    const size_t count = field.size / elementSize(field.kind);
    // A scalar is edited once; an array at both ends, which shows that the comparison starts at
    // its first entry and reaches its last.
    for (const size_t element : count > 1 ? std::vector<size_t>{0, count - 1} : std::vector<size_t>{0}) {
      SCOPED_TRACE(std::string(field.name) + "[" + std::to_string(element) + "]");
      auto edited = std::make_unique<ProjectState>(*project);
      auto* bytes = reinterpret_cast<unsigned char*>(&edited->measurement);
      changeElement(bytes + field.offset + element * elementSize(field.kind), field.kind);
      // An edit of a saved field must be seen as a difference, and an edit of one that is not
      // saved must leave the projects the same.
      EXPECT_EQ(same(*edited, device.get()), !field.saved);
    }
  }
  // Catches members added after the last row, which the check of the offsets cannot see.
  EXPECT_EQ(end, sizeof(MeasurementSettings));
}

TEST_F(SaveComparison, TheOtherBlocksAndTheDeviceSettingsCountButTheWindowsState) {
  const struct {
    const char* label;
    // The edit gets both records, so a row can change either the project or the device settings.
    void (*edit)(ProjectState&, DeviceSettingsRecords&);
    bool counts;
  } rows[] = {
      {"the selected tabs", [](ProjectState& p, DeviceSettingsRecords&) { p.gui.selected_tab_1 ^= 1; },
       false},
      {"the mixer pane minimised",
       [](ProjectState& p, DeviceSettingsRecords&) { p.gui.eq_pane_minimized ^= 1; }, false},
      {"the sound-card lists", [](ProjectState& p, DeviceSettingsRecords&) { p.n_input_devices += 1; },
       false},
      {"the first impulse-response sample",
       [](ProjectState& p, DeviceSettingsRecords&) { p.ir_origin_ms -= 1; }, false},
      {"the format", [](ProjectState& p, DeviceSettingsRecords&) { p.format.software_type = 8000; }, true},
      {"the mixer record", [](ProjectState& p, DeviceSettingsRecords&) { p.dsp.gain_trim[15] -= 1.0f; },
       true},
      {"a mixer preset's name",
       [](ProjectState& p, DeviceSettingsRecords&) { p.main.preset_name[9][0] ^= 1; }, true},
      {"the test signal's volume", [](ProjectState& p, DeviceSettingsRecords&) { p.noise.volume_dB -= 1.0f; },
       true},
      {"the last preset",
       [](ProjectState& p, DeviceSettingsRecords&) { p.presets[9].delay_trim[15] += 1.0f; }, true},
      {"the box's volume", [](ProjectState&, DeviceSettingsRecords& d) { d.control.volume_dB -= 3.0f; },
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Both copies are made anew for each row, so one edit cannot hide or cause the outcome of the
    // next.
    auto edited = std::make_unique<ProjectState>(*project);
    auto editedDevice = std::make_unique<DeviceSettingsRecords>(*device);
    row.edit(*edited, *editedDevice);
    EXPECT_EQ(same(*edited, editedDevice.get()), !row.counts);
  }
  EXPECT_FALSE(same(*project, nullptr)) << "device settings that a save would no longer write";
}

// A save that cannot write the project is never taken for one that would
// change nothing.
TEST_F(SaveComparison, AnImageNoWriterTakesDiffersEvenFromItself) {
  // One room too many makes the writer refuse. Both sides are the same record here, so a plain
  // comparison of bytes would call them equal.
  project->measurement.nrooms = PROJECT_MAX_ROOMS + 1;
  EXPECT_FALSE(same(*project, device.get()));
}

class DeviceSettingsLoad : public projectfiletest::ScratchFileTest {};

TEST_F(DeviceSettingsLoad, AllFourSectionsOrNone) {
  const std::unique_ptr<ProjectState> image = makeProject();
  const auto device = deviceDefaults(2113);
  // Gives the control block a value to look for, so that finding it in the loaded record shows
  // that it came through the text.
  device->control.volume_dB = -23.0f;
  ProjectWriteResult result;
  const std::string text = writeToText(*image, device.get(), &result);
  ASSERT_EQ(result.code, 0);

  auto loaded = std::make_unique<DeviceSettingsRecords>();
  EXPECT_TRUE(loadDeviceSettings(file(text).c_str(), 2113, *loaded));
  EXPECT_EQ(loaded->control.volume_dB, -23.0f);
  EXPECT_EQ(loaded->modelCode, 2113);

  const size_t presets = text.find("[presets]");
  ASSERT_NE(presets, std::string::npos);
  // "[presets]" is the last device section, so the text cut there still has the other three; a
  // partial set has to be refused as a whole.
  EXPECT_FALSE(loadDeviceSettings(file(text.substr(0, presets)).c_str(), 2113, *loaded));
  // Cut at the first device section, the text is a plain project without device settings, which is
  // refused in the same way.
  EXPECT_FALSE(loadDeviceSettings(file(text.substr(0, text.find("[version]"))).c_str(), 2113, *loaded));
}

}  // namespace
