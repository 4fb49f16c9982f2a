/*
 * Runs the commands that save, open and revert settings files and compares the files, the
 * program's records, the box's records and the windows with what is expected. A test mostly copies
 * the five records into FileRecords, edits the copy or the text saved from it, and opens that
 * file. Answers for choosers and alerts are queued on ui before the command is invoked, because
 * the windows come up while it runs. Tests with a box clear its log just before the step under
 * test, so that an empty log proves that nothing was sent. The two parameterised suites take their
 * cases from tables of bad files and bad words.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "VOQControlsComponent.h"
#include "VOQOpenSettingsDialog.h"
#include "VOQOutputsComponent.h"
#include "VOQPreferences.h"
#include "VOQSoundSettingsComponent.h"
#include "app_fixture.h"
#include "tab_test_support.h"
#include "testsupport/chooser_window.h"
#include "testsupport/dialog_on_screen.h"
#include "testsupport/special_files.h"
#include "testsupport/user_input.h"

namespace {

constexpr const char* openTitle = "Please select VOQ Configuration settings...";
// Also used to count choosers: AFileOfAnotherModelIsNeverOverwritten counts the save windows with
// this title to show that Save asked for a file.
constexpr const char* saveTitle = "Save VOQ Configuration settings as...";

// Every record of a settings file.
struct FileRecords {
  // FileRecords::of fills these members by position, so their order here and the order in its
  // braces have to change together.
  voq_control control;
  voq_setup setup;
  voq_inputs inputs;
  voq_presets presets;
  voq_calibration calibration;

  // Copies the records, so edits to the result leave the program's state alone until the file
  // saved from it is opened.
  static FileRecords of(const VOQDeviceState& state) {
    return {state.currentControl, state.currentSetup, state.currentInputs, state.currentPresets,
            state.currentCalibration};
  }
  // Compares bytes, not fields: padding counts, and +0.0 differs from -0.0. That suits a check
  // that nothing was touched at all, not a check that two records built in different ways mean the
  // same.
  bool sameAs(const FileRecords& other) const {
    return std::memcmp(&control, &other.control, sizeof control) == 0 &&
           std::memcmp(&setup, &other.setup, sizeof setup) == 0 &&
           std::memcmp(&inputs, &other.inputs, sizeof inputs) == 0 &&
           std::memcmp(&presets, &other.presets, sizeof presets) == 0 &&
           std::memcmp(&calibration, &other.calibration, sizeof calibration) == 0;
  }
  // The model is written as given and need not fit the records or the running program; that is how
  // the tests make files of another model. A failed ASSERT leaves this function alone, and the
  // calling test runs on with its failure recorded.
  void save(const std::string& path, int model) const {
    ASSERT_EQ(voq_config_save_file(path.c_str(), model, &control, &setup, &inputs, &presets, &calibration),
              VOQ_OK);
  }
};

// Replaces the first occurrence of a literal text. Callers that change a value have to spell the
// line as the writer lays it out, with the padding before the equals sign; if that layout changes,
// the assertion stops the edit instead of leaving the file as it was.
void replaceIn(const std::string& path, const std::string& from, const std::string& to) {
  auto text = testsupport::readFile(path);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  ASSERT_TRUE(testsupport::writeFile(path, text));
}

// The file with the value of a key line replaced; the key must be there.
void setKey(const std::string& path, const std::string& key, const std::string& value) {
  auto text = testsupport::readFile(path);
  // The key has to start the text or follow a line break, so that "mute" does not match the end of
  // a longer key. The blanks before the equals sign are free, so callers need to know neither the
  // padding nor the present value. The key goes into the pattern as it is and so must hold no
  // regex signs.
  const std::regex line("(^|\n)" + key + " *=[^\n]*\n");
  ASSERT_TRUE(std::regex_search(text, line)) << key;
  // "$1" puts back the line break that the pattern took in. The key comes right after it and must
  // not begin with a digit, which would be read as part of the group's number; a "$" in the value
  // would also be taken as a format sign. A second line with the same key stays as it is.
  text = std::regex_replace(text, line, "$1" + key + " = " + value + "\n",
                            std::regex_constants::format_first_only);
  ASSERT_TRUE(testsupport::writeFile(path, text));
}

// Why a section was refused, as the window shows it.
juce::String refusalOf(const juce::String& section, const juce::String& key, const juce::String& text) {
  // Ends with a line break, as the error window for a refused setup section shows it; the option
  // window shows the text without it, so GreyedParts trims it. For setup, line_level and LOUD the
  // last line reads: The value "LOUD" (line_level) is not valid.
  return "Error: Invalid settings found in the " + section +
         " section.\nThe section cannot be used.\nThe value \"" + text + "\" (" + key + ") is not valid.\n";
}

VOQOpenSettingsDialog& dialogOf(juce::Component* content) {
  // A null content ends in the exception too, because casting a null pointer gives null. The
  // function returns a reference, so it can neither hand back "none" nor use ASSERT, which needs a
  // void function.
  auto* dialog = dynamic_cast<VOQOpenSettingsDialog*>(content);
  if (!dialog) throw std::runtime_error("the option window holds no VOQOpenSettingsDialog");
  return *dialog;
}

// Asks the device, not the program's state, so it shows what really arrived there. Presets count
// from 0 here, while the keys in the file count from 1. A failed call gives "?", which makes a
// comparison with a real name fail but lets a check for "not this name" pass.
std::string presetName(voq_device* device, unsigned preset) {
  char name[VOQ_NAME_SIZE] = {};
  return voq_get_preset_name(device, name, preset) == VOQ_OK ? name : "?";
}

}  // namespace

// Keeps the test's files in home/settings of the scratch directory and pairs each command with the
// window answers it needs.
class SettingsFiles : public ConfigurationApp {
 protected:
  // Makes the folder on every call but not the file. A test that removes the folder to see what
  // happens without it must not call this again before its check, since that would bring the
  // folder back.
  std::string file(const std::string& name) {
    std::filesystem::create_directories(scratch.path("home/settings"));
    return scratch.path("home/settings/" + name);
  }
  // Counts on the program having no current file, as then Save asks for one. With a current file
  // Save writes there without asking, and the answer queued here would be left over for a later
  // chooser.
  void saveTo(const std::string& path) {
    ui->answerChooser(juce::File(path));
    ASSERT_TRUE(invoke(VOQDelegate::saveSettingsCommand));
  }
  // `message`: why parts are greyed out.
  void openWith(const std::string& path, std::function<void(juce::Component*)> prepare = {},
                const juce::String& message = "") {
    // Queues the chooser's file first and then the option window, which is answered with Continue
    // once prepare has worked on its content. An empty message means that no part is greyed out.
    // Tests that expect a further warning queue the alerts themselves.
    ui->answerChooser(juce::File(path));
    ui->expectAlert("Open Settings", message, "Continue", std::move(prepare));
    ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  }
};

TEST_F(SettingsFiles, SaveWritesTheWritersOutputAndRemembersTheFolder) {
  startOffline("VOQ 4");
  const auto path = file("living room.voq");
  saveTo(path);
  // The settings of an offline VOQ04A are the model's defaults.
  EXPECT_EQ(testsupport::readFile(path),
            testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ04A.voq"));
  EXPECT_EQ(window().getName(), "VOQ Configuration  -  living room");
  EXPECT_TRUE(isEnabled(VOQDelegate::revertToSavedCommand));
  const auto shown = ui->shown();
  // The chooser is the last window on the list, so no error or question followed it.
  EXPECT_EQ(shown.back().title, saveTitle);

  // The preferences file holds the folder at once, in XML.
  const auto prefs = testsupport::readFile(scratch.path("home/.config/Kestrova/VOQ Configuration.settings"));
  EXPECT_NE(prefs.find("<PROPERTIES>"), std::string::npos);
  EXPECT_NE(prefs.find("name=\"lastRootDirectory\" val=\"" + scratch.path("home/settings") + "\""),
            std::string::npos);

  // Save again goes to the same file without asking.
  voq_control control = state().currentControl;
  // A volume other than the saved one makes the second save visible in the file. No chooser answer
  // is queued for it.
  control.volume_dB = -33.0f;
  delegate().setControl(control, false);
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsCommand));
  voq_control loaded;
  ASSERT_EQ(voq_config_load_control(&loaded, path.c_str()), VOQ_OK);
  EXPECT_FLOAT_EQ(loaded.volume_dB, -33.0f);
}

TEST_F(SettingsFiles, SaveAsGivesANameWithoutExtensionTheOneTheOpenChooserLists) {
  startOffline("VOQ 4");
  ui->answerChooser(juce::File(file("saved16")));
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsAsCommand));
  // The typed "saved16" is completed to "saved16.voq" before anything is written, so no file with
  // the bare name may be left beside it.
  EXPECT_TRUE(std::filesystem::exists(file("saved16.voq")));
  EXPECT_FALSE(std::filesystem::exists(file("saved16")));
  EXPECT_EQ(delegate().getFilePath(), juce::String(file("saved16.voq")));
  EXPECT_EQ(window().getName(), "VOQ Configuration  -  saved16");
  // The open chooser's patterns list it (the scripted chooser refuses a file
  // they do not list).
  openWith(file("saved16.voq"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate().getFilePath(), juce::String(file("saved16.voq")));

  // So does a name with a dot in it: the dot is part of the name.
  ui->answerChooser(juce::File(file("Room v1.2")));
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsAsCommand));
  // Taking ".2" for an extension would either leave the name as typed, and so unlisted by the open
  // chooser, or turn it into "Room v1.voq".
  EXPECT_TRUE(std::filesystem::exists(file("Room v1.2.voq")));
  EXPECT_FALSE(std::filesystem::exists(file("Room v1.2")));
  // The title drops the ".voq" at the end and nothing else, so the ".2" has to be still there.
  EXPECT_EQ(window().getName(), "VOQ Configuration  -  Room v1.2");
}

// The chooser warned about the name as typed; the completed name is asked
// about before it is overwritten.
TEST_F(SettingsFiles, SaveAsAsksBeforeOverwritingTheCompletedName) {
  startOffline("VOQ 4");
  const auto existing = file("saved16.voq");
  // These four bytes are no settings file, so any save over them shows in the text.
  ASSERT_TRUE(testsupport::writeFile(existing, "keep"));
  const char* question = "File already exists";
  ui->answerChooser(juce::File(file("saved16")));
  ui->expectAlert(question, "*", "Cancel");
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsAsCommand));
  EXPECT_EQ(testsupport::readFile(existing), "keep");
  // A cancelled question must not make the name the current file, or the next Save would overwrite
  // it without asking.
  EXPECT_TRUE(delegate().getFilePath().isEmpty());

  ui->answerChooser(juce::File(file("saved16")));
  ui->expectAlert(question, "*", "Overwrite");
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsAsCommand));
  EXPECT_NE(testsupport::readFile(existing), "keep");
  EXPECT_EQ(delegate().getFilePath(), juce::String(existing));
}

TEST_F(SettingsFiles, OpeningAFileAppliesItToTheBox) {
  start();
  const auto path = file("jazz.voq");
  // One or more fields change in the presets, calibration, setup and control records, so that each
  // of these has to reach the box for the test to pass. The inputs record stays as it was.
  auto records = FileRecords::of(state());
  std::strcpy(records.presets.presets[0].name, "JAZZ");
  records.calibration.outputs[3].gain_dB = 2.5f;
  records.setup.display_osd = !records.setup.display_osd;
  records.control.input = 3;
  records.control.volume_dB = -12.0f;
  records.save(path, VOQ_MODEL_VOQ08A);
  // Read before the file is opened: the file says -12 dB, and this value has to survive.
  const float volume = state().currentControl.volume_dB;

  openWith(path);
  // All the records go over in one transfer with one progress window, not one for each record.
  EXPECT_EQ(count("task", "Sending data to VOQ..."), 1);
  EXPECT_EQ(presetName(state().deviceHandle, 0), "JAZZ");
  // The records are read back from the device, because the program's own state could hold the new
  // values without having sent them.
  voq_calibration calibration;
  ASSERT_EQ(voq_get_calibration(state().deviceHandle, &calibration), VOQ_OK);
  EXPECT_FLOAT_EQ(calibration.outputs[3].gain_dB, 2.5f);
  voq_setup setup;
  ASSERT_EQ(voq_get_setup(state().deviceHandle, &setup), VOQ_OK);
  EXPECT_EQ(setup.display_osd, records.setup.display_osd);
  voq_control control;
  ASSERT_EQ(voq_get_control(state().deviceHandle, &control), VOQ_OK);
  EXPECT_EQ(control.input, 3u);
  // Neither "forget changes" nor the volume lock is set: the volume stays.
  EXPECT_FLOAT_EQ(control.volume_dB, volume);

  EXPECT_EQ(window().getName(), "VOQ Configuration  -  jazz");
  EXPECT_EQ(delegate().getFilePath(), juce::String(path));
  EXPECT_TRUE(isEnabled(VOQDelegate::revertToSavedCommand));
}

TEST_F(SettingsFiles, PartsSwitchedOffOrMissingStayAsTheyAre) {
  start();
  const auto path = file("partial.voq");
  auto records = FileRecords::of(state());
  std::strcpy(records.presets.presets[0].name, "OTHER");
  records.control.input = 5;
  records.save(path, VOQ_MODEL_VOQ08A);
  // The renamed header leaves the keys of the control section in the file, under a section the
  // program does not use. Input 5 can still be read in the text, but it must not be taken from
  // there.
  replaceIn(path, "[control]", "[gone]");
  const std::string before = presetName(state().deviceHandle, 0);

  openWith(
      path,
      [](juce::Component* content) {
        auto& dialog = dialogOf(content);
        // No control section: "Misc" is off and grey, the loudspeaker setup on.
        EXPECT_FALSE(dialog.controls.getToggleState());
        EXPECT_FALSE(dialog.controls.isEnabled());
        EXPECT_TRUE(dialog.loudspeakerSetup.getToggleState());
        EXPECT_TRUE(dialog.loudspeakerSetup.isEnabled());
        // This part is in the file and is switched off by hand, while Misc is off because its
        // section is missing: the test covers both ways for a part to stay. No notification is
        // sent, so what counts on Continue is the state of the switch itself.
        dialog.soundSettings.setToggleState(false, juce::dontSendNotification);
      },
      "Misc cannot be loaded from this file:\nError: the file has no control section.");
  EXPECT_EQ(presetName(state().deviceHandle, 0), before);
  EXPECT_NE(state().currentControl.input, 5u);
}

// What the component shows: the values of its lists, sliders, switches,
// fields and labels.
juce::String shownIn(juce::Component& component) {
  // The known widgets are asked first and the walk through the children comes last, because a JUCE
  // ComboBox or Slider holds a label of its own that would otherwise be read in its place. A
  // container gives its children's texts joined in their order: a switch that is on beside a list
  // showing "TV" gives "on|TV". Hidden children are included.
  if (auto* list = dynamic_cast<juce::ComboBox*>(&component)) return list->getText();
  if (auto* slider = dynamic_cast<juce::Slider*>(&component)) return juce::String(slider->getValue());
  if (auto* button = dynamic_cast<juce::Button*>(&component)) return button->getToggleState() ? "on" : "off";
  if (auto* field = dynamic_cast<juce::TextEditor*>(&component)) return field->getText();
  if (auto* label = dynamic_cast<juce::Label*>(&component)) return label->getText();
  juce::StringArray parts;
  for (auto* child : component.getChildren()) parts.add(shownIn(*child));
  return parts.joinIntoString("|");
}

// What the Misc tab shows of each field, by its caption.
std::map<juce::String, juce::String> miscTabFields(VOQControlsComponent& misc) {
  // The result maps captions to plain text, so two readings of the tab can be compared field by
  // field without knowing what kind of control each field uses.
  auto& controls = misc.controls();
  std::map<juce::String, juce::String> fields{{"Input", shownIn(controls.inputMenu())},
                                              {"Preset", shownIn(controls.presetMenu())},
                                              {"Volume", shownIn(controls.volumeSlider())},
                                              {"Mute", shownIn(controls.muteSwitch())},
                                              {"Volume Lock", shownIn(controls.volumeLockSwitch())},
                                              {"Clarity", shownIn(misc.clarity())},
                                              {"Rooms / Zones", shownIn(misc.rooms())},
                                              {"L-R Balance", shownIn(misc.adhoc().balanceSlider())},
                                              {"Sub Gain", shownIn(misc.adhoc().subGainSlider())}};
  // These keys come from the labels on screen, so a reworded caption changes the key as well, and
  // two rows with the same caption would share one entry. The cast relies on the rows being
  // numbered from 0 without gaps.
  for (int row = 0; row < VOQSetupGroup::rowCount; ++row) {
    const auto setupRow = static_cast<VOQSetupGroup::Row>(row);
    fields[misc.setup().caption(setupRow).getText()] = shownIn(misc.setup().control(setupRow));
  }
  juce::StringArray cells;
  auto& map = misc.channelMap();
  // Columns count from 1, as JUCE does not accept 0 as a column id, and the argument true counts
  // the visible ones. The whole table becomes a single field, so a change in one cell counts as a
  // change of "Channel Map".
  for (int row = 0; row < map.getNumRows(); ++row)
    for (int column = 1; column <= map.getTable().getHeader().getNumColumns(true); ++column)
      cells.add(map.cellText(row, column));
  fields["Channel Map"] = cells.joinIntoString("|");
  return fields;
}

// A file that differs from the offline VOQ08A in every field of the Misc
// tab, and in each other tab, but for the names the lists of inputs and
// presets show. Its Volume Lock is on, so that Misc brings the volume.
FileRecords differingInEveryField(const VOQDeviceState& state) {
  auto records = FileRecords::of(state);
  // Moves on to the next input and wraps from the last to the first, so the result stays a valid
  // index. It differs from the old one as long as there are at least two inputs.
  records.control.input = (records.control.input + 1) % records.inputs.num_inputs;
  records.control.volume_dB += 10.0f;
  records.control.mute = !records.control.mute;
  auto& inputs = records.inputs;
  // Wraps within 0 to 3, so 3 becomes 0 and the value stays one of the four.
  inputs.phono_type = (inputs.phono_type + 1) % 4;
  inputs.analog_filter = !inputs.analog_filter;
  inputs.usb_audio_class = !inputs.usb_audio_class;
  std::strcpy(inputs.dlna_name, "LOUNGE");
  // Every input moves on to the next preset, the last one wrapping to the first: with ten presets
  // 9 becomes 0 and 4 becomes 5.
  for (auto& input : inputs.inputs) {
    input.preset = (input.preset + 1) % static_cast<int32_t>(records.presets.num_presets);
    input.gain_dB += 1.0f;
  }
  records.presets.presets[0].gain_dB += 1.0f;
  records.calibration.outputs[0].gain_dB -= 3.0f;
  auto& setup = records.setup;
  setup.line_level = !setup.line_level;
  setup.output_digital = !setup.output_digital;
  setup.display_sleep = !setup.display_sleep;
  // Jumps to the other side of one half, so the change is at least 0.25 and shows in the control:
  // 1.0 becomes 0.25 and 0.5 becomes 0.75. Adding a fixed step could leave the range instead. The
  // LED below is treated the same way.
  setup.display_brightness = setup.display_brightness > 0.5f ? 0.25f : 0.75f;
  setup.standby_led = setup.standby_led > 0.5f ? 0.25f : 0.75f;
  setup.remote_pairing = !setup.remote_pairing;
  // The cast wraps at 256, so 250 becomes 1. Adding 7 to a byte cannot give the old value again,
  // whatever it was.
  setup.remote_id = static_cast<uint8_t>(setup.remote_id + 7);
  setup.lock_settings = !setup.lock_settings;
  setup.save_off = !setup.save_off;
  // Set and not toggled, since the volume is to come along with Misc and needs the lock on. The
  // field differs from the start as long as the lock is off there.
  setup.volume_off = 1;
  setup.clarity_tuning = !setup.clarity_tuning;
  setup.clarity_er_ms[0] += 10.0f;
  std::strcpy(setup.room_name[0], "DEN");
  setup.speaker_format.speaker_fmt = 0;
  // Source and target are the same object, so the checked format ends up in the record itself. The
  // call has to follow the change of speaker_fmt.
  voq_speaker_format_validate(&setup.speaker_format, &setup.speaker_format, VOQ_MODEL_VOQ08A);
  return records;
}

using Part = VOQOpenSettingsDialog::Part;

struct NamedPart {
  Part part;
  const char* name;
};
// The tests open or revert one part alone by clicking off the other entries of this table. A part
// added to the dialog has to be added here, or its switch would stay on in every case.
constexpr NamedPart everyPart[] = {{Part::soundSettings, "Sound Settings"},
                                   {Part::inputs, "Inputs"},
                                   {Part::outputs, "Outputs"},
                                   {Part::loudspeakerSetup, "Loudspeaker Setup"},
                                   {Part::misc, "Misc"}};

// Opened alone, each part changes on the Misc tab the fields its line in
// the option window names by their captions, and no other; Mute, L-R
// Balance and Sub Gain stay, as the window says.
TEST_F(SettingsFiles, EachPartChangesTheMiscTabFieldsTheOptionWindowNames) {
  // Each part gets a freshly started program, so that changes brought by one part cannot be
  // mistaken for those of the next.
  for (const auto& [part, name] : everyPart) {
    SCOPED_TRACE(name);
    startOffline("VOQ 8");
    const auto path = file("every field.voq");
    differingInEveryField(state()).save(path, VOQ_MODEL_VOQ08A);
    const auto before = miscTabFields(mainComponent().misc());
    // The expected captions come from the dialog's own list, so the test ties that list to what
    // opening a file really changes. The count below catches a caption that no field of the tab
    // has.
    const auto listed =
        VOQOpenSettingsDialog::miscTabFieldsOf(VOQOpenSettingsDialog::From::settingsFile, part);
    for (const auto& caption : listed) EXPECT_EQ(before.count(caption), 1u) << caption << " is no caption";

    juce::String named;
    testsupport::UserInput input;
    // A C++17 lambda cannot capture a name from a structured binding, not even through [&], so
    // part is copied into a capture of its own.
    openWith(path, [&, part = part](juce::Component* content) {
      auto& dialog = dialogOf(content);
      testsupport::DialogOnScreen shown(dialog);
      // All parts start switched on for a complete file, so one click on each of the others leaves
      // just this one on. The line that names the fields is read after that.
      for (const auto& other : everyPart)
        if (other.part != part) input.click(dialog.switchOf(other.part));
      named = dialog.broughtBy(part);
    });
    const auto after = miscTabFields(mainComponent().misc());

    juce::StringArray changed;
    // Compares the texts shown before and after. Both lists are sorted and joined, so their order
    // does not matter and a failure prints the captions.
    for (const auto& [caption, shown] : before)
      if (after.at(caption) != shown) changed.add(caption);
    changed.sort(false);
    auto expected = listed;
    expected.sort(false);
    EXPECT_EQ(changed.joinIntoString(", "), expected.joinIntoString(", "));
    for (const auto& caption : listed)
      EXPECT_TRUE(named.contains(caption)) << named << " names no " << caption;
    stop();
  }
}

// The records of the tabs but Misc, as the box holds them.
struct TabRecords {
  // The braces zero the records, so that samePart compares defined bytes even if a read below
  // fails.
  voq_presets presets{};
  voq_inputs inputs{};
  voq_calibration calibration{};

  static TabRecords of(voq_device* device) {
    TabRecords records;
    // EXPECT and not ASSERT, because ASSERT would need a function that returns nothing.
    EXPECT_EQ(voq_get_presets(device, &records.presets), VOQ_OK);
    EXPECT_EQ(voq_get_inputs(device, &records.inputs), VOQ_OK);
    EXPECT_EQ(voq_get_calibration(device, &records.calibration), VOQ_OK);
    return records;
  }
  // The part's record is the same in both, for the tabs' parts.
  bool samePart(const TabRecords& other, Part part) const {
    switch (part) {
      case Part::soundSettings:
        return std::memcmp(&presets, &other.presets, sizeof presets) == 0;
      case Part::inputs:
        return std::memcmp(&inputs, &other.inputs, sizeof inputs) == 0;
      case Part::outputs:
        return std::memcmp(&calibration, &other.calibration, sizeof calibration) == 0;
      // These two parts have no record in this struct, so they count as the same. They are listed
      // by name instead of under a default, which lets the compiler point out a part added later.
      case Part::loudspeakerSetup:
      case Part::misc:
        break;
    }
    return true;
  }
};

// Connected, with every field edited, VOQ > Revert with each part alone
// ticked, and with none, brings back on the Misc tab the fields that the
// option window names for that part and those it names as coming back
// whatever is ticked; every other field keeps its edit. The tabs' records
// come back with their parts only.
TEST_F(SettingsFiles, RevertChangesBackTheMiscTabFieldsTheOptionWindowNames) {
  constexpr auto revert = VOQOpenSettingsDialog::From::startSettings;
  std::vector<std::optional<NamedPart>> cases(std::begin(everyPart), std::end(everyPart));
  // The empty optional is the sixth case: no part is ticked, which leaves the fields that come
  // back whatever is ticked.
  cases.emplace_back();
  for (const auto& ticked : cases) {
    SCOPED_TRACE(ticked ? ticked->name : "none");
    // The box gets its defaults again for each case, because the edits of the case before were
    // sent to it and would otherwise be taken for the state at start-up.
    box.setPersona(sim::defaultPersona(VOQ_MODEL_VOQ08A));
    startConnectedOn(VOQMainComponent::miscIndex);
    auto& misc = mainComponent().misc();
    const auto atStart = miscTabFields(misc);
    const auto recordsAtStart = TabRecords::of(state().deviceHandle);

    // The edits: the ad-hoc values and the mute by hand, then a file that
    // differs in every other field, opened whole.
    testsupport::UserInput input;
    // Drags from the thumb's present place to that of the maximum, at half the height of the
    // slider. A slider already at its maximum would not move, which the check for unedited fields
    // below would report.
    for (auto* slider : {&misc.adhoc().balanceSlider(), &misc.adhoc().subGainSlider()}) {
      const int y = slider->getHeight() / 2;
      input.drag(*slider, {juce::roundToInt(slider->getPositionOfValue(slider->getValue())), y},
                 {juce::roundToInt(slider->getPositionOfValue(slider->getMaximum())), y});
    }
    // Opening a file leaves Mute as it is, like the two sliders above, so these three fields have
    // to be edited by hand.
    input.click(misc.controls().muteSwitch());
    const auto path = file("every field.voq");
    // The state already holds the edits made by hand, and the file is built to differ from that in
    // its other fields.
    differingInEveryField(state()).save(path, VOQ_MODEL_VOQ08A);
    openWith(path);
    const auto edited = miscTabFields(misc);
    // Without this check a field that no edit reached would look like one that Revert had brought
    // back.
    for (const auto& [caption, shown] : atStart)
      EXPECT_NE(edited.at(caption), shown) << caption << " unedited";
    const auto recordsEdited = TabRecords::of(state().deviceHandle);

    juce::String named, always;
    ui->expectAlert("Revert Settings", "", "Continue", [&](juce::Component* content) {
      auto& dialog = dialogOf(content);
      testsupport::DialogOnScreen shown(dialog);
      for (const auto& part : everyPart)
        if (!ticked || part.part != ticked->part) input.click(dialog.switchOf(part.part));
      if (ticked) named = dialog.broughtBy(ticked->part);
      always = dialog.underTheParts();
    });
    // Goes through the real menu instead of invoke, so the menu entry and its link to the command
    // are tested as well.
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(input.chooseMenuItem(*bar, "VOQ", "Revert"));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    const auto after = miscTabFields(misc);

    juce::StringArray back;
    // Each field has to show either its start value, and is then listed as back, or exactly its
    // edited value. A third value would mean that Revert mixed the two states.
    for (const auto& [caption, shown] : after) {
      if (shown == atStart.at(caption))
        back.add(caption);
      else
        EXPECT_EQ(shown, edited.at(caption)) << caption << " is neither back nor as edited";
    }
    back.sort(false);
    // Without a ticked part the list starts empty, and the fields added below are the whole
    // expectation.
    auto listed = ticked ? VOQOpenSettingsDialog::miscTabFieldsOf(revert, ticked->part) : juce::StringArray();
    for (const auto& caption : listed)
      EXPECT_TRUE(named.contains(caption)) << named << " names no " << caption;
    const auto whatever = VOQOpenSettingsDialog::miscTabFieldsWhateverIsTicked(revert);
    for (const auto& caption : whatever)
      EXPECT_TRUE(always.contains(caption)) << always << " names no " << caption;
    // Added after the check against the part's own line, which need not name these captions. The
    // two lists must not overlap: a caption in both would stand twice here but once among the
    // fields that came back.
    listed.addArray(whatever);
    listed.sort(false);
    EXPECT_EQ(back.joinIntoString(", "), listed.joinIntoString(", "));

    const auto recordsAfter = TabRecords::of(state().deviceHandle);
    // Only these three parts have a record in TabRecords. The record of the ticked part has to
    // match the one from the start, the others the edited ones byte for byte.
    for (const auto part : {Part::soundSettings, Part::inputs, Part::outputs}) {
      const bool wasTicked = ticked && ticked->part == part;
      EXPECT_TRUE(recordsAfter.samePart(wasTicked ? recordsAtStart : recordsEdited, part))
          << static_cast<int>(part) << (wasTicked ? " not back" : " not as edited");
    }
    stop();
  }
}

TEST_F(SettingsFiles, AFileOfAnotherModelIsConvertedAfterAWarning) {
  startOffline("VOQ 16");
  const auto path = file("eight.voq");
  voq_setup setup;
  voq_setup_defaults(&setup, VOQ_MODEL_VOQ08A);
  // Control and presets stay those of the running VOQ16A, while setup, calibration and inputs
  // become the VOQ08A defaults, the model named when the file is saved.
  auto records = FileRecords::of(state());
  records.setup = setup;
  voq_calibration_defaults(&records.calibration, VOQ_MODEL_VOQ08A);
  voq_inputs_defaults(&records.inputs, VOQ_MODEL_VOQ08A);
  records.save(path, VOQ_MODEL_VOQ08A);

  ui->answerChooser(juce::File(path));
  ui->expectAlert(
      "Warning",
      "This file is from an VOQ08A, but you are using an \nVOQ16A.\n\nDOUBLE CHECK OUTPUT SETTINGS!", "OK");
  ui->expectAlert("Open Settings", "", "Continue");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  // The file was made from the calibration of a VOQ08A, so 16 channels show that it was converted
  // and not taken over as it stood.
  EXPECT_EQ(state().currentCalibration.num_channels, 16u);
}

// Files that cannot be used are refused with their message; nothing is
// applied and the program's file stays the target of Save.
struct RefusedFile {
  // The name of the case is made from the letters of the label, so two labels must differ in more
  // than blanks and signs.
  const char* label;
  // A function and not finished text, because the table is built before any program runs: the
  // records can be read only once the test has started it.
  std::function<void(const std::string& path)> make;
  // Title and message; "{path}" in a message stands for the file's path.
  std::vector<std::pair<juce::String, juce::String>> alerts;
};

// GoogleTest finds this by its name and argument type and prints the label for a failed case;
// otherwise it would show the bytes of the struct.
void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.label; }

class RefusedFiles : public SettingsFiles, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFiles, KeepTheCurrentFile) {
  start();
  const auto good = file("good.voq");
  // Makes good.voq the current file, which the refused one must not displace.
  saveTo(good);
  const auto goodText = testsupport::readFile(good);
  const auto bad = file("bad.voq");
  GetParam().make(bad);
  const auto badText = testsupport::readFile(bad);
  // Dropped here so that the log read below holds just what opening the bad file sent.
  box.clearLogs();

  ui->answerChooser(juce::File(bad));
  for (const auto& [title, message] : GetParam().alerts)
    ui->expectAlert(title, message.replace("{path}", juce::String(bad)), "OK");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  EXPECT_TRUE(box.writeLog().empty());
  EXPECT_EQ(window().getName(), "VOQ Configuration  -  good");
  EXPECT_EQ(delegate().getFilePath(), juce::String(good));

  // Ctrl+S saves to the good file again, without asking, and the refused
  // file stays as it was.
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsCommand));
  // The saved text is the same again because the refused file changed none of the records.
  EXPECT_EQ(testsupport::readFile(good), goodText);
  EXPECT_EQ(testsupport::readFile(bad), badText);
}

const std::vector<RefusedFile> refusedFiles = {
    // Under the sentence: what the reader found wrong, with the line and a
    // printable excerpt of it, in the program's own words.
    {"not a settings file",
     [](const std::string& path) {
       // The length is given because the text holds zero bytes, at which a string made from the
       // pointer alone would end.
       ASSERT_TRUE(testsupport::writeFile(path, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x01\n", 17)));
     },
     {{"Error",
       "Unable to load the file.\n\nError: line 1 of the file is not a setting: \"?PNG\".\nError: one more "
       "line of the file is not a setting either.\nError: could not load config file.\n"}}},
    {"an unknown model",
     [](const std::string& path) {
       // Reads the state through voqState(), as the table stands outside the fixture and has no
       // access to its state().
       FileRecords::of(voqState()).save(path, VOQ_MODEL_VOQ08A);
       replaceIn(path, "VOQ08A", "FOO");
     },
     {{"Error",
       "Unable to load the file.\n\nError: the file is for the model \"FOO\", which this program does not "
       "know.\n"}}},
    {"a file format this program does not read",
     [](const std::string& path) {
       FileRecords::of(voqState()).save(path, VOQ_MODEL_VOQ08A);
       // One above 5, the newest format the program reads according to the message.
       replaceIn(path, "file_format                    = 5", "file_format                    = 6");
     },
     {{"Error",
       "Unable to load the file.\n\nIt is a settings file of format 6, which this program does not read (it "
       "reads formats 3 to 5)."}}},
    {"an empty file",
     [](const std::string& path) { ASSERT_TRUE(testsupport::writeFile(path, "")); },
     {{"Error", "Unable to load the file.\n\nError: the file has no version section.\n"}}},
    {"a file without its version section",
     [](const std::string& path) {
       FileRecords::of(voqState()).save(path, VOQ_MODEL_VOQ08A);
       // The header has to match as a whole: "[versions]" merely begins with the right name and
       // does not count as the version section.
       replaceIn(path, "[version]", "[versions]");
     },
     {{"Error", "Unable to load the file.\n\nError: the file has no version section.\n"}}},
    {"a model this program does not support",
     [](const std::string& path) {
       FileRecords::of(voqState()).save(path, VOQ_MODEL_VOQ08A);
       // Unlike "FOO" above, this name is recognised as a model, so it gets past the reader and is
       // refused later with a message of its own.
       replaceIn(path, "VOQ08A", "Zumatic");
     },
     {{"Error", "This file is for an VOQ model not supported by this software.\n\nModel: Zumatic"}}},
    {"no loudspeaker format",
     [](const std::string& path) {
       FileRecords::of(voqState()).save(path, VOQ_MODEL_VOQ08A);
       replaceIn(path, "[setup]", "[nosetup]");
     },
     {{"Error", "File does not specify a loudspeaker format.\n\nError: the file has no setup section.\n"}}},
    // The file names its loudspeaker format; the setup's line level is
    // what stops it.
    {"a line level none of its words",
     [](const std::string& path) {
       FileRecords::of(voqState()).save(path, VOQ_MODEL_VOQ08A);
       setKey(path, "line_level", "LOUD");
     },
     {{"Error", "Unable to load the file.\n\n" + refusalOf("setup", "line_level", "LOUD")}}},
    // The loader would make "5-I + 4H" the model's "2"; the check reads the
    // file's own format.
    {"a loudspeaker format the model does not allow",
     [](const std::string& path) {
       // The file names a VOQ16A while the box is a VOQ08A, so the warning about the other model
       // is expected before the error. Format 13 is the one that the message shows as "5-I + 4H".
       auto records = FileRecords::of(voqState());
       voq_setup_defaults(&records.setup, VOQ_MODEL_VOQ16A);
       records.setup.speaker_format.speaker_fmt = 13;
       records.save(path, VOQ_MODEL_VOQ16A);
     },
     {{"Warning", "*"},
      {"Error", "The loudspeaker format in this file is not supported by this model !\nFormat: 5-I + 4H"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFiles, ::testing::ValuesIn(refusedFiles),
                         [](const ::testing::TestParamInfo<RefusedFile>& info) {
                           // GoogleTest allows letters, digits and underscores in the name of a
                           // case, so everything but the letters is dropped: "a preset switch"
                           // becomes "apresetswitch".
                           return juce::String(info.param.label)
                               .retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                               .toStdString();
                         });

// A section refused for a word none of its key's words greys its part out;
// the option window says why, with the key and the text, and the other
// parts stay on.
struct GreyedPart {
  const char* label;
  const char* key;
  const char* text;
  const char* section;
  const char* part;  // as the option window names it
  // A pointer to member picks the switch before a dialog exists; it is applied to the dialog once
  // the window is open.
  juce::ToggleButton VOQOpenSettingsDialog::*toggle;
};

void PrintTo(const GreyedPart& c, std::ostream* os) { *os << c.label; }

class GreyedParts : public SettingsFiles, public ::testing::WithParamInterface<GreyedPart> {};

TEST_P(GreyedParts, SayWhy) {
  const GreyedPart& c = GetParam();
  start();
  const auto path = file("word.voq");
  FileRecords::of(state()).save(path, VOQ_MODEL_VOQ08A);
  setKey(path, c.key, c.text);
  ui->answerChooser(juce::File(path));
  // Cancel closes the window without applying the file, as this test is about what the window
  // shows.
  ui->expectAlert("Open Settings",
                  juce::String(c.part) + " cannot be loaded from this file:\n" +
                      refusalOf(c.section, c.key, c.text).trimEnd(),
                  "Cancel", [&c](juce::Component* content) {
                    auto& dialog = dialogOf(content);
                    for (auto* part : {&dialog.soundSettings, &dialog.inputs, &dialog.outputs,
                                       &dialog.controls, &dialog.loudspeakerSetup}) {
                      // Compares addresses to find the one switch that has to be grey and off. The
                      // other four have to be enabled and on, so a bad word in one section must
                      // not spread to another part.
                      const bool greyed = part == &(dialog.*c.toggle);
                      EXPECT_EQ(part->isEnabled(), !greyed) << part->getButtonText();
                      EXPECT_EQ(part->getToggleState(), !greyed) << part->getButtonText();
                    }
                  });
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// Loudspeaker Setup has no row: a bad word in the setup section refuses the whole file instead, as
// the line level case among the refused files shows.
const GreyedPart greyedParts[] = {
    {"mute", "mute", "perhaps", "control", "Misc", &VOQOpenSettingsDialog::controls},
    {"a preset switch", "preset_2_bmgt", "YES", "presets", "Sound Settings",
     &VOQOpenSettingsDialog::soundSettings},
    {"an input's hide switch", "input_3_hide", "HIDE", "inputs", "Inputs", &VOQOpenSettingsDialog::inputs},
    {"the limiter", "limiter", "SOME", "calibration", "Outputs", &VOQOpenSettingsDialog::outputs},
};

INSTANTIATE_TEST_SUITE_P(Words, GreyedParts, ::testing::ValuesIn(greyedParts),
                         [](const ::testing::TestParamInfo<GreyedPart>& info) {
                           return juce::String(info.param.label)
                               .retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                               .toStdString();
                         });

// A FIFO or a link to /dev/zero, chosen by mistake, is refused at once with
// the reason: nothing is applied or sent and the program's file stays.
TEST_F(SettingsFiles, OnlyRegularFilesAreOpened) {
  start();
  const auto good = file("good.voq");
  saveTo(good);
  // A copy of all five records from before the loop, to compare byte for byte after each refusal.
  const auto held = FileRecords::of(state());
  for (const auto& special : testsupport::specialFiles()) {
    if (special.kind == testsupport::SpecialFile::folder) continue;  // no file chooser lists one
    SCOPED_TRACE(special.label);
    const auto path = file(std::string(special.label) + ".voq");
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    box.clearLogs();
    ui->answerChooser(juce::File(path));
    ui->expectAlert(
        "Error",
        "Unable to load the file.\n\nError: the file is not a regular file.\nError: could not load "
        "config file.\n",
        "OK");
    {
      // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so the kind of
      // file has to be checked before it is opened and read. The guard covers just the command,
      // for which it has its own block.
      const testsupport::HangGuard guard("opening " + path);
      ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
    }
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(box.writeLog().empty());
    EXPECT_TRUE(held.sameAs(FileRecords::of(state())));
    EXPECT_EQ(window().getName(), "VOQ Configuration  -  good");
    EXPECT_EQ(delegate().getFilePath(), juce::String(good));
  }
}

// File > Open Settings ..., a settings file followed by 2 GB of zeros chosen
// in the chooser window: refused at once, by its size, with the reason;
// nothing is applied or sent and the program's file stays.
TEST_F(SettingsFiles, AFileTooLargeIsRefusedFromTheMenuAndTheChooserWindow) {
  start();
  const auto good = file("good.voq");
  saveTo(good);
  const auto held = FileRecords::of(state());
  const auto zeros = file("zeros.voq");
  // The file begins with valid settings, so its size is the one ground for refusing it.
  ASSERT_TRUE(testsupport::writeFile(zeros, testsupport::readFile(good)));
  // Extends the file to 2,147,483,648 bytes, with zeros after the settings. off_t makes the shift
  // a wide one: 2 << 30 does not fit a 32-bit int. File systems with sparse files need hardly any
  // space for it.
  ASSERT_EQ(truncate(zeros.c_str(), off_t{2} << 30), 0);
  box.clearLogs();
  ui->expectAlert(
      "Error",
      "Unable to load the file.\n\nError: the file is too large (over 1 MB).\nError: could not load "
      "config file.\n",
      "OK");
  testsupport::UserInput input;
  // Works the chooser's own window by mouse or keys instead of a scripted answer, so that the
  // listing of the file is tested too. The function runs once the window is open.
  ui->useChooserWindow([&](juce::Component& window) {
    testsupport::ChooserWindow chooser(window);
    EXPECT_TRUE(chooser.chooseListed(input, "zeros.voq"));
  });
  {
    const testsupport::HangGuard guard("opening " + zeros);
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, "File", "Open Settings ..."));
    // Stands inside the block so that the guard also covers what the menu choice sets off after it
    // returns.
    input.settle();
  }
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(box.writeLog().empty());
  EXPECT_TRUE(held.sameAs(FileRecords::of(state())));
  EXPECT_EQ(delegate().getFilePath(), juce::String(good));
}

// The Outputs tab's EQ gain slider holds -6..+6 dB: a file's gain beyond it
// is held to the nearer end with the loader's warning, and the box, the
// record and the slider get that.
TEST_F(SettingsFiles, AnEqualiserOnGainBeyondItsSliderIsHeldToIt) {
  start();
  const auto path = file("gain.voq");
  FileRecords::of(state()).save(path, VOQ_MODEL_VOQ08A);
  const auto saved = testsupport::readFile(path);
  const std::string line = "eq_on_gain_dB                  = +0.0";
  ASSERT_NE(saved.find(line), std::string::npos);
  // The rows cover a number too large for a float, one far above the range, one just below it and
  // one inside. The last has no replacement text and so must load without a warning.
  const struct {
    const char* text;
    float loaded;
    const char* used;  // as the warning names it; null without one
  } rows[] = {
      {"-1e300", -6.0f, "-6.0"}, {"+40.0", 6.0f, "+6.0"}, {"-6.5", -6.0f, "-6.0"}, {"-2.5", -2.5f, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Each row starts from the saved text, in which the line still has the value +0.0 that the
    // search needs.
    auto text = saved;
    text.replace(text.find(line), line.size(), std::string("eq_on_gain_dB = ") + row.text);
    ASSERT_TRUE(testsupport::writeFile(path, text));
    ui->answerChooser(juce::File(path));
    ui->expectAlert("Open Settings", "", "Continue");
    if (row.used)
      ui->expectAlert(
          "Warning",
          "Invalid settings in this file were replaced by valid values. Saving writes the replaced "
          "values.\n\nWarning: Invalid settings found in the calibration section.\nReplaced by "
          "valid values.\nThe value \"" +
              juce::String(row.text) + "\" (eq_on_gain_dB) is replaced by \"" + row.used + "\".\n",
          "OK");
    ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    // Exact comparison is right here, as -6, 6 and -2.5 can all be held by a float without
    // rounding.
    EXPECT_EQ(state().currentCalibration.eq_on_gain_dB, row.loaded);
    voq_calibration onBox{};
    ASSERT_EQ(voq_get_calibration(state().deviceHandle, &onBox), VOQ_OK);
    EXPECT_FLOAT_EQ(onBox.eq_on_gain_dB, row.loaded);
    mainComponent().setCurrentTabIndex(VOQMainComponent::outputsIndex);
    EXPECT_FLOAT_EQ(static_cast<float>(mainComponent().outputs().eqGainSlider().getValue()), row.loaded);
  }
}

// A number outside its field's range is replaced, not wrapped (999 would be
// 231), and the window says so with the loader's warning.
TEST_F(SettingsFiles, ReplacedValuesAreShownWithTheWarning) {
  start();
  const auto path = file("edited.voq");
  FileRecords::of(state()).save(path, VOQ_MODEL_VOQ08A);
  replaceIn(path, "remote_id                      = 0", "remote_id                      = 999");
  ui->answerChooser(juce::File(path));
  ui->expectAlert("Open Settings", "", "Continue");
  ui->expectAlert(
      "Warning",
      "Invalid settings in this file were replaced by valid values. Saving writes the replaced "
      "values.\n\nWarning: Invalid settings found in the setup section.\nReplaced by valid values.\n"
      "The value \"999\" (remote_id) is replaced by \"255\".\n",
      "OK");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  EXPECT_EQ(state().currentSetup.remote_id, 255);
  EXPECT_EQ(window().getName(), "VOQ Configuration  -  edited");

  // Values the user does not apply are not reported.
  ui->answerChooser(juce::File(path));
  // The file still says 999, since opening it did not write it. Misc and Loudspeaker Setup, the
  // two parts that bring setup fields, are both switched off, and no warning is queued: one that
  // came up would be unexpected.
  ui->expectAlert("Open Settings", "", "Continue", [](juce::Component* content) {
    dialogOf(content).controls.setToggleState(false, juce::dontSendNotification);
    dialogOf(content).loudspeakerSetup.setToggleState(false, juce::dontSendNotification);
  });
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
}

// Text that is no value of its field loads as the field's default, never as
// a 0 read from nothing, and the window says so as for a number out of
// range, naming each key with the text found and the value used; a name cut
// to its field is named.
TEST_F(SettingsFiles, ValuesOfAnotherKindAreReplacedWithTheWarning) {
  start();
  const auto path = file("hand edited.voq");
  const auto records = FileRecords::of(state());
  records.save(path, VOQ_MODEL_VOQ08A);
  replaceIn(path, "remote_id                      = 0", "remote_id                      = abc");
  // The usual C number parsers accept "nan" and "inf", so these two texts check that a gain has to
  // be a finite number as well as readable.
  replaceIn(path, "input_3_gain_dB                = +0.0", "input_3_gain_dB                = nan");
  replaceIn(path, "preset_2_gain_dB               = +0.00", "preset_2_gain_dB               = inf");
  // The new name has 16 characters and the field takes 14, so the last two, "FI", are lost.
  replaceIn(path, "input_1_name                   = ANALOG",
            "input_1_name                   = LIVING ROOM HIFI");
  voq_setup edited = state().currentSetup;
  // The default is 0, so a 9 in the program beforehand tells a default that was loaded from a
  // value that was left alone.
  edited.remote_id = 9;
  delegate().setSetupNoSpkFmt(edited);

  ui->answerChooser(juce::File(path));
  ui->expectAlert("Open Settings", "", "Continue");
  ui->expectAlert("Warning",
                  "Invalid settings in this file were replaced by valid values. Saving writes the replaced "
                  "values.\n\n"
                  "Warning: Invalid settings found in the setup section.\nReplaced by valid values.\n"
                  "The value \"abc\" (remote_id) is replaced by \"0\".\n"
                  "Warning: The name \"LIVING ROOM HIFI\" (input_1_name) is cut to 14 characters: "
                  "\"LIVING ROOM HI\".\n"
                  "Warning: Invalid settings found in the inputs section.\nReplaced by valid values.\n"
                  "The value \"nan\" (input_3_gain_dB) is replaced by \"+0.0\".\n"
                  "Warning: Invalid settings found in the presets section.\nReplaced by valid values.\n"
                  "The value \"inf\" (preset_2_gain_dB) is replaced by \"+0.00\".\n",
                  "OK");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The model's defaults: the box's records of a VOQ08A as it started.
  voq_setup setupDefaults;
  voq_setup_defaults(&setupDefaults, VOQ_MODEL_VOQ08A);
  voq_inputs inputDefaults;
  voq_inputs_defaults(&inputDefaults, VOQ_MODEL_VOQ08A);
  voq_presets presetDefaults;
  voq_presets_defaults(&presetDefaults);
  EXPECT_EQ(state().currentSetup.remote_id, setupDefaults.remote_id);
  // Keys count from 1 and arrays from 0: input_3 is inputs[2] and preset_2 is presets[1].
  EXPECT_EQ(state().currentInputs.inputs[2].gain_dB, inputDefaults.inputs[2].gain_dB);
  EXPECT_EQ(state().currentPresets.presets[1].gain_dB, presetDefaults.presets[1].gain_dB);
  EXPECT_STREQ(state().currentInputs.inputs[0].name, "LIVING ROOM HI");
}

// Many replaced values still make a warning one can read: five per section
// are named, the others counted; a value keeps the spaces it holds.
TEST_F(SettingsFiles, ManyReplacedValuesStayReadable) {
  start();
  const auto path = file("many.voq");
  auto records = FileRecords::of(state());
  std::strcpy(records.inputs.inputs[1].name, "TV  2");
  records.save(path, VOQ_MODEL_VOQ08A);
  // The name is loaded in capitals, which counts as a replaced value and so gets into the warning.
  // Its two blanks must be there both in the text found and in the name used.
  replaceIn(path, "input_2_name                   = TV  2", "input_2_name                   = tv  2");
  for (int preset = 1; preset <= 7; ++preset) {
    // The underscore after the number keeps preset_1 from matching the line of preset_10.
    const auto key = "preset_" + std::to_string(preset) + "_depth_3d";
    auto text = testsupport::readFile(path);
    const auto at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // Replaces from the key up to the line break, whatever the padding and the old value are.
    text.replace(at, text.find('\n', at) - at, key + " = 7");
    ASSERT_TRUE(testsupport::writeFile(path, text));
  }
  juce::String presetLines;
  // Seven values are replaced and five of them named, so the last line of the warning counts the
  // other two.
  for (int preset = 1; preset <= 5; ++preset)
    presetLines << "The value \"7\" (preset_" << preset << "_depth_3d) is replaced by \"1.00\".\n";
  ui->answerChooser(juce::File(path));
  ui->expectAlert("Open Settings", "", "Continue");
  ui->expectAlert("Warning",
                  "Invalid settings in this file were replaced by valid values. Saving writes the replaced "
                  "values.\n\n"
                  "Warning: Invalid settings found in the inputs section.\nReplaced by valid values.\n"
                  "The value \"tv  2\" (input_2_name) is replaced by \"TV  2\".\n"
                  "Warning: Invalid settings found in the presets section.\nReplaced by valid values.\n" +
                      presetLines + "2 more values of the presets section are replaced.\n",
                  "OK");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_STREQ(state().currentInputs.inputs[1].name, "TV  2");
  // Preset 7 is one of the two that the warning merely counts, and its 7 has to be replaced by 1
  // all the same.
  EXPECT_EQ(state().currentPresets.presets[6].depth_3d, 1.0f);
}

// A count out of its range is replaced like any value: a file of no presets
// gives its first one, with the warning, and the window shows one column,
// the one the record holds, whose edits reach the box.
TEST_F(SettingsFiles, APresetCountOfNoneLoadsOnePresetAndTheWindowShowsIt) {
  start();
  const auto path = file("none.voq");
  auto records = FileRecords::of(state());
  std::strcpy(records.presets.presets[0].name, "FIRST");
  records.save(path, VOQ_MODEL_VOQ08A);
  replaceIn(path, "num_presets                    = 10", "num_presets                    = 0");
  ui->answerChooser(juce::File(path));
  ui->expectAlert("Open Settings", "", "Continue");
  ui->expectAlert("Warning",
                  "Invalid settings in this file were replaced by valid values. Saving writes the replaced "
                  "values.\n\nWarning: Invalid settings found in the presets section.\nReplaced by valid "
                  "values.\nThe value \"0\" (num_presets) is replaced by \"1\".\n",
                  "OK");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  ASSERT_EQ(state().currentPresets.num_presets, 1u);
  EXPECT_STREQ(state().currentPresets.presets[0].name, "FIRST");

  mainComponent().setCurrentTabIndex(VOQMainComponent::soundSettingsIndex);
  auto& row = mainComponent().soundSettings().presetControls();
  ASSERT_EQ(row.columnCount(), 1);
  // A column takes 320 pixels and the last one goes without a final pixel: 320 - 1 is 319 here,
  // and 10 * 320 - 1 is 3199 for the ten columns below.
  EXPECT_EQ(row.getWidth(), 319);
  juce::ToggleButton* hide = nullptr;
  for (auto* c : row.column(0).getChildren())
    if (c->getName() == "Hide") hide = dynamic_cast<juce::ToggleButton*>(c);
  ASSERT_NE(hide, nullptr);
  // Opening the file has already sent data, so the log is emptied for the click to be seen alone.
  box.clearLogs();
  testsupport::UserInput input;
  input.click(*hide);
  EXPECT_EQ(state().currentPresets.presets[0].hide, 1);
  EXPECT_FALSE(box.writeLog().empty());

  // A file of ten presets brings the ten columns back.
  const auto ten = file("ten.voq");
  // The records still hold ten presets, because only the text of none.voq was changed to 0.
  records.save(ten, VOQ_MODEL_VOQ08A);
  openWith(ten);
  // The reference was taken before the second file was opened, so the row has to stay the same
  // object while its columns are rebuilt.
  EXPECT_EQ(row.columnCount(), 10);
  EXPECT_EQ(row.getWidth(), 3199);
}

TEST_F(SettingsFiles, AnOlderFormatIsConvertedAndNeverOverwritten) {
  start();
  const auto old = file("old.voq");
  FileRecords::of(state()).save(old, VOQ_MODEL_VOQ08A);
  // Only the number changes: the rest of the file is still as the writer made it, which is enough
  // to start the conversion.
  replaceIn(old, "file_format                    = 5", "file_format                    = 4");
  const auto oldText = testsupport::readFile(old);
  ui->answerChooser(juce::File(old));
  ui->expectAlert("Open Settings", "", "Continue");
  ui->expectAlert("Settings from older VOQ firmware:", "The settings were converted to the latest version.",
                  "OK");
  ASSERT_TRUE(invoke(VOQDelegate::openSettingsCommand));
  // An empty path is what protects the old file: without a current file the next Save has to ask
  // for one, which saveTo below depends on.
  EXPECT_TRUE(delegate().getFilePath().isEmpty());

  // Save asks for a new file.
  const auto fresh = file("new.voq");
  saveTo(fresh);
  EXPECT_EQ(testsupport::readFile(old), oldText);
  EXPECT_FALSE(testsupport::readFile(fresh).empty());
}

// A file of another model is converted on opening as one of an older format
// is, and never overwritten either: Ctrl+S and the quit question's Save ask
// for a new file.
TEST_F(SettingsFiles, AFileOfAnotherModelIsNeverOverwritten) {
  testsupport::UserInput input;
  const auto ctrl = [](char key) { return juce::KeyPress(key, juce::ModifierKeys::commandModifier, 0); };
  // Counts all save choosers so far, so callers compare it with the number from before their step.
  const auto choosersShown = [this] { return count("save", saveTitle); };
  // Saved with Ctrl+S on a VOQ04A.
  const auto original = file("m04.voq");
  startOffline("VOQ 4");
  ui->answerChooser(juce::File(original));
  ASSERT_TRUE(input.pressOnKeyboard(window(), ctrl('s')));
  // The key press goes through the message loop, so the test pumps messages until the file appears
  // or the time runs out.
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return std::filesystem::exists(original); },
                                             testsupport::UserInput::patienceMs));
  stop();
  const auto originalText = testsupport::readFile(original);

  for (const bool fromQuitQuestion : {false, true}) {
    SCOPED_TRACE(fromQuitQuestion ? "Ctrl+Q, Save" : "Ctrl+S");
    startOffline("VOQ 8");
    ui->answerChooser(juce::File(original));
    ui->expectAlert(
        "Warning",
        "This file is from an VOQ04A, but you are using an \nVOQ08A.\n\nDOUBLE CHECK OUTPUT SETTINGS!", "OK");
    ui->expectAlert("Open Settings", "", "Continue");
    ASSERT_TRUE(input.press(window(), ctrl('o')));
    ASSERT_EQ(ui->pendingExpectations(), 0u);
    // The title names the converted file although Save must not write to it, so the title does not
    // tell where the next save goes.
    EXPECT_EQ(window().getName(), "VOQ Configuration  -  m04");

    mainComponent().setCurrentTabIndex(VOQMainComponent::soundSettingsIndex);
    // Changes a preset's name, so that there is something to save and quitting brings up its
    // question.
    typeOnKeyboard(input,
                   tabtest::child<juce::Label>(mainComponent().soundSettings().presetControls().column(0),
                                               "preset name text editor"),
                   "MINE");
    // A failed ASSERT inside the typing helper leaves only the helper, so the test has to stop
    // here itself.
    ASSERT_FALSE(HasFatalFailure());
    const auto copy = file(fromQuitQuestion ? "quit.voq" : "saved.voq");
    const int choosersBefore = choosersShown();
    if (fromQuitQuestion) ui->expectAlert("Do you want to save the changes you made?", "*", "Save");
    ui->answerChooser(juce::File(copy));
    ASSERT_TRUE(input.pressOnKeyboard(window(), ctrl(fromQuitQuestion ? 'q' : 's')));
    // For Ctrl+S it is enough that the queued windows have come up; for Ctrl+Q the wait goes on
    // until the program has asked to quit, which follows the save.
    EXPECT_TRUE(testsupport::pumpMessagesUntil(
        [&] { return ui->pendingExpectations() == 0 && (!fromQuitQuestion || app->quitRequests > 0); },
        testsupport::UserInput::patienceMs));
    EXPECT_EQ(choosersShown(), choosersBefore + 1);
    voq_presets saved{};
    ASSERT_EQ(voq_config_load_presets(&saved, copy.c_str()), VOQ_OK);
    EXPECT_STREQ(saved.presets[0].name, "MINE");
    EXPECT_EQ(testsupport::readFile(original), originalText);
    EXPECT_EQ(app->quitRequests, fromQuitQuestion ? 1 : 0);
    stop();
  }
}

// A save that fails says why and leaves the file, the title, the saved
// copies (Revert To Saved) and the chooser's folder as they were: Ctrl+S
// tries the same file again, and works once its folder is back.
TEST_F(SettingsFiles, AFailedSaveKeepsTheFileTheTitleTheSavedCopiesAndTheFolder) {
  start();
  // A folder apart from home/settings, which file() would make again at its next call.
  const std::string folder = scratch.path("home/sub");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/a.voq";
  FileRecords::of(state()).save(path, VOQ_MODEL_VOQ08A);
  openWith(path);
  const float savedVolume = state().currentControl.volume_dB;
  voq_control control = state().currentControl;
  // Ten decibels below the saved volume, so that Revert To Saved has something to bring back after
  // the failed saves.
  control.volume_dB = savedVolume - 10.0f;
  delegate().setControl(control, false);
  std::filesystem::remove_all(folder);

  testsupport::UserInput input;
  // What every failed save has to leave alone: the title, the path and the saved copies that
  // Revert To Saved needs.
  const auto expectKept = [&] {
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(window().getName(), "VOQ Configuration  -  a");
    EXPECT_EQ(delegate().getFilePath(), juce::String(path));
    EXPECT_TRUE(isEnabled(VOQDelegate::revertToSavedCommand));
  };
  // The second line is the system's own text for a path whose folder does not exist.
  const juce::String failure = "Could not save VOQ Configuration settings.\nNo such file or directory";
  // The second attempt shows that the first one did not drop the path, as the program would then
  // ask for a file instead of failing in the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ui->expectAlert("Error", failure, "OK");
    input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
    expectKept();
  }
  for (const auto& shown : ui->shown()) EXPECT_NE(shown.kind, "save") << "Ctrl+S asked for a file";

  // Save As into a folder that is not there: the chooser stays where it was.
  ui->answerChooser(juce::File(scratch.path("home/missing/b.voq")));
  ui->expectAlert("Warning", "*", "OK");
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsAsCommand));
  expectKept();
  // The folder has to be back before the chooser opens, because a remembered folder that is
  // missing gives way to the home folder and the check would say nothing. The chooser is then
  // cancelled, as only its start folder matters.
  std::filesystem::create_directories(folder);
  ui->answerChooser(std::nullopt);
  ASSERT_TRUE(invoke(VOQDelegate::saveSettingsAsCommand));
  EXPECT_EQ(ui->shown().back().message, juce::String(folder));

  // Revert To Saved goes back to the file's settings; then, with the folder
  // back, Ctrl+S writes the file.
  ASSERT_TRUE(invoke(VOQDelegate::revertToSavedCommand));
  // The volume stood at 10 dB below the saved one and may rise by 1, which leaves it 9 below.
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, savedVolume - 9.0f) << "one decibel up at most";
  input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  voq_control written;
  ASSERT_EQ(voq_config_load_control(&written, path.c_str()), VOQ_OK);
  EXPECT_FLOAT_EQ(written.volume_dB, state().currentControl.volume_dB);
}

TEST_F(SettingsFiles, RevertToSavedRaisesTheVolumeByOneDecibelAtMost) {
  start();
  voq_control control = state().currentControl;
  // The file is saved at -40 dB and the volume is then set to -60. Going back would be a jump of
  // 20 dB, so the program rises by one, to -59.
  control.volume_dB = -40.0f;
  delegate().setControl(control, false);
  voq_presets presets = state().currentPresets;
  saveTo(file("saved.voq"));

  std::strcpy(presets.presets[2].name, "CHANGED");
  control.volume_dB = -60.0f;
  delegate().setControl(control, false);
  delegate().setPresetsInputsOutputs(&presets, nullptr, nullptr);
  ASSERT_TRUE(invoke(VOQDelegate::revertToSavedCommand));
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, -59.0f);
  EXPECT_NE(presetName(state().deviceHandle, 2), "CHANGED");
  // The box and the program must agree on the name. This also rules out the "?" that presetName
  // gives on failure, which would pass the line before.
  EXPECT_EQ(presetName(state().deviceHandle, 2), state().currentPresets.presets[2].name);
}

TEST_F(SettingsFiles, RevertReturnsToTheStateFoundAtStartUp) {
  start();
  const std::string original = presetName(state().deviceHandle, 0);
  const auto originalAdhoc = state().currentAdhoc;
  voq_presets presets = state().currentPresets;
  std::strcpy(presets.presets[0].name, "EDITED");
  delegate().setPresetsInputsOutputs(&presets, nullptr, nullptr);
  delegate().setAdhoc({3.0f, -2.0f});
  // A later reading (as before a firmware update) leaves the initial copies.
  ASSERT_TRUE(delegate().readVOQdata());
  // Proves that the new reading did fetch the edited name, and so had the chance to spoil the
  // copies that Revert uses.
  ASSERT_EQ(presetName(state().deviceHandle, 0), "EDITED");

  ui->expectAlert("Revert Settings", "", "Continue");
  ASSERT_TRUE(invoke(VOQDelegate::revertCommand));
  EXPECT_EQ(presetName(state().deviceHandle, 0), original);
  EXPECT_STREQ(state().currentPresets.presets[0].name, original.c_str());

  // With every part switched off the ad-hoc values and the setup still go.
  delegate().setAdhoc({3.0f, -2.0f});
  ui->expectAlert("Revert Settings", "", "Continue", [](juce::Component* content) {
    auto& dialog = dialogOf(content);
    for (auto* part :
         {&dialog.soundSettings, &dialog.inputs, &dialog.outputs, &dialog.controls, &dialog.loudspeakerSetup})
      part->setToggleState(false, juce::dontSendNotification);
  });
  ASSERT_TRUE(invoke(VOQDelegate::revertCommand));
  voq_adhoc adhoc;
  ASSERT_EQ(voq_get_adhoc(state().deviceHandle, &adhoc), VOQ_OK);
  EXPECT_FLOAT_EQ(adhoc.balance, originalAdhoc.balance);
  EXPECT_FLOAT_EQ(adhoc.sub_gain_dB, originalAdhoc.sub_gain_dB);
}

TEST_F(SettingsFiles, ChoosersStartInTheRememberedFolderWhileItExists) {
  start();
  const auto path = file("here.voq");
  saveTo(path);
  // No file is chosen: the window is opened just to see where it starts, which is recorded as its
  // message.
  ui->answerChooser(std::nullopt);
  invoke(VOQDelegate::saveSettingsAsCommand);
  EXPECT_EQ(ui->shown().back().message, juce::String(scratch.path("home/settings")));

  std::filesystem::remove_all(scratch.path("home/settings"));
  ui->answerChooser(std::nullopt);
  invoke(VOQDelegate::openSettingsCommand);
  // The folder remembered by a save also serves the open chooser, so the title is checked to be
  // sure that this is the other window.
  EXPECT_EQ(ui->shown().back().title, openTitle);
  EXPECT_EQ(ui->shown().back().message, juce::String(scratch.path("home")));
}

TEST(VOQPreferencesFile, MissingFileMeansTheHomeFolder) {
  // Stands before the preferences so that they find the scratch home folder and not the user's
  // own. No program is started here.
  testsupport::ScratchEnvironment scratch;
  VOQPreferences preferences("VOQ Configuration");
  EXPECT_EQ(preferences.getLastRootDirectory().getFullPathName(), juce::String(scratch.path("home")));
  // A folder that does not exist is not used when the value is read, and the home folder takes its
  // place.
  preferences.setLastRootDirectory("~/missing");
  EXPECT_EQ(preferences.getLastRootDirectory().getFullPathName(), juce::String(scratch.path("home")));
  std::filesystem::create_directories(scratch.path("home/voq"));
  // The "~" is expanded to the home folder, so the full path comes back.
  preferences.setLastRootDirectory("~/voq");
  EXPECT_EQ(preferences.getLastRootDirectory().getFullPathName(), juce::String(scratch.path("home/voq")));
  // Written at once: a second reader sees it.
  VOQPreferences again("VOQ Configuration");
  EXPECT_EQ(again.getLastRootDirectory().getFullPathName(), juce::String(scratch.path("home/voq")));
}
