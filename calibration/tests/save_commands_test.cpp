// Saving a project from the File menu and with Ctrl+S, as a user does, on
// copies of the fixture project: the names the save chooser completes, the
// recordings of other projects beside them, recordings an opening could not
// read, and a save that cannot write its files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALPreferences.h"
#include "fixture_project.h"
#include "measurement_page_in_window.h"
#include "measurement_wav.h"
#include "project_file.h"
#include "project_text.h"
#include "testsupport/failing_save_step.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/scratch.h"
#include "wave_files.h"

namespace {

constexpr const char* kTitlePrefix = "VOQ Calibration  -  ";
constexpr const char* kOverwriteQuestion = "File already exists";

using Entries = std::vector<std::string>;

class SavingFromTheMenu : public MeasurementPageInWindow {
 protected:
  void SetUp() override {
    start();
    folder = scratch.path("data");
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }
  Entries entries() const { return testsupport::folderEntries(folder); }

  // File › Open Measurement with Ctrl+O, the file chosen.
  void openWithShortcut(const std::string& project) {
    ui->answerChooser(juce::File(project));
    input.press(window(), juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0));
  }
  // A copy of the fixture project with its recordings in the folder, opened.
  std::string openFixtureCopy() {
    const std::string project = fixture::copyProject(folder);
    EXPECT_FALSE(project.empty());
    openWithShortcut(project);
    EXPECT_EQ(delegate().projectFilePath(), juce::String(project));
    EXPECT_FALSE(programState().measurementData.empty());
    return project;
  }
  // File › Save Measurement As ..., this name typed into the chooser.
  void saveAsFromMenu(const std::string& typed) {
    ui->answerChooser(juce::File(typed));
    chooseMenuItem("File", "Save Measurement As ...");
  }
  void saveWithShortcut() {
    input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
  }
  // The folder the project choosers start in, as stored.
  static juce::String rememberedDataFolder() {
    return getPreferences()->getValue(CALPreferences::lastDataFileDirectoryKey);
  }

  std::string folder;
};

// Every file of a folder (not its sub-folders) with what it holds.
std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : testsupport::folderEntries(folder))
    if (juce::File(folder + "/" + name).existsAsFile())
      files[name] = testsupport::readFile(folder + "/" + name);
  return files;
}

// A dot in the name is part of it: "Room v1.2" gets ".voqc" and recordings
// of its own, which another project saved as "Room v1.3" without recordings
// leaves alone.
TEST_F(SavingFromTheMenu, ADotInTheNameStaysPartOfTheProjectsName) {
  openFixtureCopy();
  saveAsFromMenu(path("Room v1.2"));
  const Entries fixtureFiles = {"fixture.voqc", "fixture_excitation.wav", "fixture_measurement.wav"};
  Entries expected = {"Room v1.2.voqc", "Room v1.2_excitation.wav", "Room v1.2_measurement.wav"};
  expected.insert(expected.end(), fixtureFiles.begin(), fixtureFiles.end());
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(delegate().projectFilePath(), juce::String(path("Room v1.2.voqc")));
  EXPECT_EQ(window().getName(), juce::String(kTitlePrefix) + "Room v1.2");
  const std::string recordings = testsupport::readFile(path("Room v1.2_measurement.wav"));

  // A new program has no recordings.
  stop();
  start();
  saveAsFromMenu(path("Room v1.3"));
  expected.insert(expected.begin() + 3, "Room v1.3.voqc");
  EXPECT_EQ(entries(), expected);
  EXPECT_TRUE(testsupport::readFile(path("Room v1.2_measurement.wav")) == recordings);

  // The open chooser lists the first project, and its recordings come back.
  openWithShortcut(path("Room v1.2.voqc"));
  EXPECT_EQ(delegate().projectFilePath(), juce::String(path("Room v1.2.voqc")));
  EXPECT_FALSE(programState().measurementData.empty());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// Recordings of the chosen name (another project's, or ones left without a
// project) are asked about before the save removes them, for a project
// without recordings, or overwrites them; replacing a project file asks
// once, naming it with its recordings.
TEST_F(SavingFromTheMenu, RecordingsOfTheChosenNameAreAskedAboutFirst) {
  ASSERT_TRUE(juce::File(folder).createDirectory());
  for (const char* base : {"Take", "Kino"})
    for (const char* suffix : {"_excitation.wav", "_measurement.wav"})
      ASSERT_TRUE(testsupport::writeFile(path(std::string(base) + suffix), "another project's"));
  const juce::String takeFiles =
      "There are already files called:\n" + juce::String(path("Take_excitation.wav")) + "\n" +
      juce::String(path("Take_measurement.wav")) + "\n\nAre you sure you want to overwrite them?";

  // Without recordings: they would be removed.
  const juce::String startTitle = window().getName();
  ui->expectAlert(kOverwriteQuestion, takeFiles, "Cancel");
  saveAsFromMenu(path("Take"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_FALSE(juce::File(path("Take.voqc")).exists());
  EXPECT_EQ(testsupport::readFile(path("Take_excitation.wav")), "another project's");
  EXPECT_FALSE(delegate().projectFileKnown());
  EXPECT_EQ(window().getName(), startTitle);

  ui->expectAlert(kOverwriteQuestion, takeFiles, "Overwrite");
  saveAsFromMenu(path("Take"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(juce::File(path("Take.voqc")).existsAsFile());
  EXPECT_FALSE(juce::File(path("Take_excitation.wav")).exists());
  EXPECT_FALSE(juce::File(path("Take_measurement.wav")).exists());

  // With recordings: they would be overwritten.
  openFixtureCopy();
  ui->expectAlert(kOverwriteQuestion, "*", "Overwrite");
  saveAsFromMenu(path("Kino"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_NE(testsupport::readFile(path("Kino_measurement.wav")), "another project's");
  EXPECT_FALSE(readFloatWave(path("Kino_measurement.wav")).empty());

  // The project's own file again: one question names it with the
  // recordings the save overwrites.
  ui->expectAlert(kOverwriteQuestion,
                  "There are already files called:\n" + juce::String(path("Kino.voqc")) + "\n" +
                      juce::String(path("Kino_excitation.wav")) + "\n" +
                      juce::String(path("Kino_measurement.wav")) +
                      "\n\nAre you sure you want to overwrite them?",
                  "Overwrite");
  saveAsFromMenu(path("Kino.voqc"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate().projectFilePath(), juce::String(path("Kino.voqc")));
}

// Recordings the opening could not read (the excitation a frame short, or
// the measurement missing) stay on disk as they are when the project is
// saved without them, and the project still says it has recordings.
TEST_F(SavingFromTheMenu, SaveKeepsRecordingsTheOpeningLeftAside) {
  const struct {
    const char* label;
    bool shortExcitation;
  } rows[] = {{"excitation a frame short", true}, {"measurement missing", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    folder = scratch.path(row.label);
    const std::string project = fixture::copyProject(folder);
    ASSERT_FALSE(project.empty());
    const ProjectFileNames names = projectFileNames(project);
    if (row.shortExcitation) {
      WavFormat format{};
      std::vector<float> excitation = readFloatWave(names.excitation, &format);
      excitation.pop_back();
      ASSERT_TRUE(writeFloatWave(names.excitation, 1, format.fs, excitation));
    } else {
      ASSERT_EQ(std::remove(names.measurement.c_str()), 0);
    }
    std::map<std::string, std::string> recordings;
    for (const std::string& file : {names.excitation, names.measurement})
      if (juce::File(file).existsAsFile()) recordings[file] = testsupport::readFile(file);

    ui->expectAlert("Warning", "*", "OK");
    openWithShortcut(project);
    ASSERT_EQ(delegate().projectFilePath(), juce::String(project));
    ASSERT_TRUE(programState().measurementData.empty());
    const std::string text = testsupport::readFile(project);
    saveWithShortcut();
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_NE(testsupport::readFile(project), text) << "saved";
    for (const auto& [file, bytes] : recordings) EXPECT_TRUE(testsupport::readFile(file) == bytes) << file;
    auto saved = std::make_unique<ProjectState>();
    ASSERT_EQ(readProjectSettings(project.c_str(), *saved), 0);
    EXPECT_EQ(saved->measurement.measurement_wav, 1);
  }
}

// A save that cannot write its files says why under its sentence; the
// project keeps its name, path, title and saved copy, and Ctrl+S then saves
// it where it was without asking for a name.
TEST_F(SavingFromTheMenu, AFailedSaveAsKeepsTheProjectAndSaysWhy) {
  const std::string project = openFixtureCopy();
  ASSERT_TRUE(testsupport::writeFile(path("plain"), "not a folder"));
  const Entries before = entries();
  // An edit since the opening.
  for (ProjectState* copy : {&programState().live, &internals(delegate()).workingState})
    copy->dsp.gain_trim[1] = 4.0f;
  const auto saved = std::make_unique<ProjectState>(programState().saved);
  const juce::String rememberedFolder = rememberedDataFolder();

  // A folder that is not there, or a file in its place, is refused by the
  // chooser; what it lets through fails as the system says.
  const struct {
    const char* label;
    std::string typed;
    std::string title, message;
  } rows[] = {
      {"a name of 300 characters", path(std::string(300, 'n')),
       "An error occurred while saving the measurement.\n",
       "Please try to save again in a different directory.\nFile name too long"},
      {"a folder that is a file", path("plain/room"), "Warning",
       testsupport::folderNotOnDiskWarning(path("plain"))},
      {"a folder that is not there", path("missing/room"), "Warning",
       testsupport::folderNotOnDiskWarning(path("missing"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ui->expectAlert(row.title, row.message, "OK");
    saveAsFromMenu(row.typed);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(delegate().projectFilePath(), juce::String(project));
    EXPECT_TRUE(delegate().projectFileKnown());
    EXPECT_EQ(window().getName(), juce::String(kTitlePrefix) + "fixture");
    EXPECT_EQ(std::memcmp(&programState().saved, saved.get(), sizeof(ProjectState)), 0);
    EXPECT_EQ(entries(), before) << "nothing written, no temporary file left";
    EXPECT_EQ(rememberedDataFolder(), rememberedFolder) << "not the failed save's folder";
  }

  saveWithShortcut();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(programState().saved.dsp.gain_trim[1], 4.0f);
  auto written = std::make_unique<ProjectState>();
  ASSERT_EQ(readProjectSettings(project.c_str(), *written), 0);
  ASSERT_EQ(readProjectMixer(project.c_str(), *written), 0);
  EXPECT_EQ(written->dsp.gain_trim[1], 4.0f);
}

// A save over a project that fails at any step of its commit (a full disk
// at a file's last flush, a rename refused) leaves the project's three
// files as they were, byte for byte, and nothing beside them: saved without
// recordings (which removes the old pair) and with recordings of another
// room. Opened, the project has its own recordings.
TEST_F(SavingFromTheMenu, ASaveThatFailsAtAnyStepLeavesTheOldProjectWithItsOwnRecordings) {
  const std::string project = fixture::copyProject(folder);
  ASSERT_FALSE(project.empty());
  const auto before = filesIn(folder);
  ASSERT_EQ(before.size(), 3u);
  const juce::String startTitle = window().getName();
  const struct {
    bool withRecordings;
    const char* step;
    const char* name;
  } rows[] = {
      {false, "close", "fixture.voqc"},
      {false, "set aside", "fixture.voqc"},
      {false, "replace", "fixture.voqc"},
      {false, "set aside", "fixture_excitation.wav"},
      {false, "remove", "fixture_excitation.wav"},
      {false, "remove", "fixture_measurement.wav"},
      {true, "close", "fixture_excitation.wav"},
      {true, "close", "fixture_measurement.wav"},
      {true, "close", "fixture.voqc"},
      {true, "set aside", "fixture_excitation.wav"},
      {true, "set aside", "fixture_measurement.wav"},
      {true, "replace", "fixture_excitation.wav"},
      {true, "replace", "fixture_measurement.wav"},
      {true, "replace", "fixture.voqc"},
  };
  std::string otherRoom;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.withRecordings ? "with" : "without") + " recordings, " + row.step + " " +
                 row.name);
    if (row.withRecordings && otherRoom.empty()) {
      otherRoom = fixture::copyProject(path("anechoic"), fixture::Variant::anechoic);
      openWithShortcut(otherRoom);
      ASSERT_FALSE(programState().measurementData.empty());
    }
    const testsupport::FailingSaveStep failing(row.step, row.name);
    ui->expectAlert(kOverwriteQuestion, "*", "Overwrite");
    ui->expectAlert("An error occurred while saving the measurement.\n",
                    "Please try to save again in a different directory.\nNo space left on device", "OK");
    saveAsFromMenu(project);
    EXPECT_TRUE(testsupport::FailingSaveStep::hit()) << "the save has no such step";
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(filesIn(folder) == before) << "the old files, byte for byte, and no other";
    EXPECT_EQ(delegate().projectFilePath(), juce::String(otherRoom));
    EXPECT_EQ(window().getName(), row.withRecordings ? juce::String(kTitlePrefix) + "fixture" : startTitle);
  }

  openWithShortcut(project);
  EXPECT_EQ(delegate().projectFilePath(), juce::String(project));
  const std::vector<float> own = readFloatWave(
      fixture::folder().getChildFile(fixture::kMeasurementName).getFullPathName().toStdString());
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(programState().measurementData == own);
  EXPECT_FALSE(readFloatWave(projectFileNames(otherRoom).measurement) == own) << "the rooms differ";
}

// A save that fails, and whose rollback cannot put an old recording back,
// says so and names the file that holds the old recording, rather than
// telling of a failure that left the old project whole.
TEST_F(SavingFromTheMenu, ASaveThatCannotPutAnOldFileBackNamesWhereItsContentIs) {
  const std::string project = fixture::copyProject(folder);
  ASSERT_FALSE(project.empty());
  const auto before = filesIn(folder);
  const std::string otherRoom = fixture::copyProject(path("anechoic"), fixture::Variant::anechoic);
  openWithShortcut(otherRoom);
  ASSERT_FALSE(programState().measurementData.empty());
  const std::string newRecordings = testsupport::readFile(projectFileNames(otherRoom).measurement);

  const testsupport::FailingSaveStep failing(
      {{"replace", "fixture.voqc"}, {"put back", "fixture_measurement.wav"}});
  ui->expectAlert(kOverwriteQuestion, "*", "Overwrite");
  ui->expectAlert("An error occurred while saving the measurement.\n", "*", "OK");
  saveAsFromMenu(project);
  EXPECT_TRUE(testsupport::FailingSaveStep::hit());
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  const auto after = filesIn(folder);
  std::vector<std::string> kept;
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) kept.push_back(name);
  ASSERT_EQ(kept.size(), 1u) << "the old recording under a second name, and no temporary file";
  EXPECT_EQ(kept[0].rfind("fixture_measurement.wav.", 0), 0u) << kept[0];
  EXPECT_TRUE(after.at(kept[0]) == before.at("fixture_measurement.wav"));
  EXPECT_TRUE(after.at("fixture_measurement.wav") == newRecordings);
  for (const char* name : {"fixture.voqc", "fixture_excitation.wav"})
    EXPECT_TRUE(after.at(name) == before.at(name)) << name << " put back";

  EXPECT_EQ(ui->shown().back().message,
            "The old files could not all be put back.\nThe old content of " +
                juce::String(path("fixture_measurement.wav")) + " is in " + juce::String(path(kept[0])) +
                ".\nPlease try to save again in a different directory.\nNo space left on device");
  EXPECT_EQ(delegate().projectFilePath(), juce::String(otherRoom));
}

// A new set-up of the measurement (the positions, the sweep) discards the
// recordings: the project goes on without its file, as the title shows,
// and Ctrl+S asks for a name, so that no save under the old name removes
// the old project's recordings. The project has custom positions, whose
// count the page lets the user type.
struct NewSetUp {
  const char* label;
  PageChild field;
  const char* typed;
};

class SavingAfterANewSetUp : public SavingFromTheMenu, public ::testing::WithParamInterface<NewSetUp> {
 protected:
  // A copy of the fixture project with custom positions, opened.
  void openCustomPositionsCopy() {
    const std::string project = fixture::copyProject(folder);
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(testsupport::writeFile(
        project, withKey(testsupport::readFile(project), "measurement", "mic_pos_preset", "0")));
    openWithShortcut(project);
    ASSERT_FALSE(programState().measurementData.empty());
    ASSERT_EQ(window().getName(), juce::String(kTitlePrefix) + "fixture");
  }
  // The row's value typed on the Measurement page, and Continue.
  void setUpAnew() {
    mainComponent().showMainTab(0);
    ui->expectAlert("Measuring", "Are you sure you want to delete existing measurement?", "Continue");
    if (GetParam().field == sweepLengthSlider)
      typeIntoSlider(sweepLengthSlider, GetParam().typed);
    else
      typeIntoLabel(GetParam().field, GetParam().typed);
    ASSERT_EQ(ui->pendingExpectations(), 0u);
    ASSERT_TRUE(programState().measurementData.empty()) << "the recordings were discarded";
  }
};

TEST_P(SavingAfterANewSetUp, TheTitleNamesNoFileAndCtrlSAsksForAName) {
  const juce::String startTitle = window().getName();
  ASSERT_NO_FATAL_FAILURE(openCustomPositionsCopy());
  const auto before = filesIn(folder);
  ASSERT_NO_FATAL_FAILURE(setUpAnew());
  EXPECT_EQ(window().getName(), startTitle);

  ui->answerChooser(std::nullopt);
  saveWithShortcut();
  EXPECT_EQ(ui->pendingExpectations(), 0u) << "Ctrl+S asked for a name";
  EXPECT_TRUE(filesIn(folder) == before) << "the old project's files as they were";
  EXPECT_EQ(window().getName(), startTitle);
}

// A project saved as "room1" with its recordings, set up anew, and Ctrl+S
// given the name "room1" again: the save would replace room1.voqc and
// remove both recordings, and its one question names the three files.
// Cancel keeps every file byte for byte; Overwrite saves the project without recordings, as before.
TEST_P(SavingAfterANewSetUp, CtrlSOverTheOldNameNamesTheRecordingsItRemoves) {
  const juce::String startTitle = window().getName();
  ASSERT_NO_FATAL_FAILURE(openCustomPositionsCopy());
  saveAsFromMenu(path("room1"));
  ASSERT_EQ(delegate().projectFilePath(), juce::String(path("room1.voqc")));
  const Entries room1 = {"room1.voqc", "room1_excitation.wav", "room1_measurement.wav"};
  for (const std::string& name : room1) ASSERT_TRUE(juce::File(path(name)).existsAsFile()) << name;
  const auto before = filesIn(folder);
  ASSERT_NO_FATAL_FAILURE(setUpAnew());
  const juce::String question = "There are already files called:\n" + juce::String(path(room1[0])) + "\n" +
                                juce::String(path(room1[1])) + "\n" + juce::String(path(room1[2])) +
                                "\n\nAre you sure you want to overwrite them?";

  ui->answerChooser(juce::File(path("room1")));
  ui->expectAlert(kOverwriteQuestion, question, "Cancel");
  saveWithShortcut();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(filesIn(folder) == before) << "every file as it was";
  EXPECT_FALSE(delegate().projectFileKnown());
  EXPECT_EQ(window().getName(), startTitle);

  ui->answerChooser(juce::File(path("room1")));
  ui->expectAlert(kOverwriteQuestion, question, "Overwrite");
  saveWithShortcut();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(entries(),
            (Entries{"fixture.voqc", "fixture_excitation.wav", "fixture_measurement.wav", "room1.voqc"}));
  EXPECT_EQ(delegate().projectFilePath(), juce::String(path("room1.voqc")));
  EXPECT_EQ(window().getName(), juce::String(kTitlePrefix) + "room1");
  auto saved = std::make_unique<ProjectState>();
  ASSERT_EQ(readProjectSettings(path("room1.voqc").c_str(), *saved), 0);
  EXPECT_EQ(saved->measurement.measurement_wav, 0);
}

const NewSetUp kNewSetUps[] = {
    {"PositionCount", micCountValue, "4"},
    {"SweepLength", sweepLengthSlider, "3"},
};

INSTANTIATE_TEST_SUITE_P(Changes, SavingAfterANewSetUp, ::testing::ValuesIn(kNewSetUps),
                         [](const ::testing::TestParamInfo<NewSetUp>& row) { return row.param.label; });

}  // namespace
