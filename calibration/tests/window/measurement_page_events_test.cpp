// The Measurement page at work: device lists, confirmations, write-backs,
// numbers, name editors, microphone calibration files and the command
// buttons.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "CALDelegateInternals.h"
#include "CALPreferences.h"
#include "ProgramCommands.h"
#include "calibration_fixture.h"
#include "fixture_project.h"
#include "measurement_page_fixture.h"
#include "project_file.h"
#include "registered_page.h"
#include "testsupport/special_files.h"
#include "testsupport/user_input.h"
#include "testsupport/widgets.h"
#include "ui/text.h"

namespace {

using PageEvents = MeasurementPageTest;

// Shared by the tests of the sliders, the position preset and the typed sweep length, which all
// meet this question when a measurement is held. Its wording has to match the program's, so the
// two change together.
const char* const kDeleteQuestion = "Are you sure you want to delete existing measurement?";

// Records the change types the controller announces.
class ChangeLog final : public CALDelegate::Listener {
 public:
  // Registering here means that the log holds just what is announced from its creation on. Tests
  // that want to leave out the announcements of building the page therefore create it after
  // build(). The controller is held by reference, so it has to outlive the log.
  explicit ChangeLog(CALDelegate& delegate) : delegate_(delegate) { delegate_.addListener(this); }
  ~ChangeLog() override { delegate_.removeListener(this); }
  void delegateChanged(int changeType) override { types.push_back(changeType); }
  bool contains(int changeType) const {
    return std::find(types.begin(), types.end(), changeType) != types.end();
  }
  // In the order of arrival and with repeats, because the name editor test counts how often one
  // type came. A test may clear it to start a new step.
  std::vector<int> types;

 private:
  CALDelegate& delegate_;
};

// The item texts in list order, so that a whole list can be compared with one StringArray.
juce::StringArray itemTexts(juce::ComboBox& box) {
  juce::StringArray texts;
  for (int i = 0; i < box.getNumItems(); ++i) texts.add(box.getItemText(i));
  return texts;
}

// ==== Registry ====

TEST_F(PageEvents, ThePageIsReachedThroughTheRegistryWhileItLives) {
  build();
  EXPECT_EQ(delegate->measurementComponent, page.get());
  // The newer page takes over the registration while the older one is still alive. Destroying the
  // older one must therefore compare before it clears the pointer, or the second page would lose
  // its entry.
  auto second = std::make_unique<MeasurementComponent>(*delegate);
  EXPECT_EQ(delegate->measurementComponent, second.get());
  page.reset();  // no longer the registered page: the registry keeps the second
  EXPECT_EQ(delegate->measurementComponent, second.get());
  second.reset();
  EXPECT_EQ(delegate->measurementComponent, nullptr);
}

// ==== Device lists ====

TEST_F(PageEvents, DeviceListsKeepTheirDeviceWhileATestSignalPlays) {
  build();
  const struct {
    PageChild box;
    int32_t MeasurementSettings::*listIndex;
  } rows[] = {{inputBoxChild, &MeasurementSettings::input_list_index},
              {outputBoxChild, &MeasurementSettings::output_list_index},
              {headphoneBoxChild, &MeasurementSettings::headphone_list_index}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.box);
    // Item ids are the list index plus one: index 0 is shown as id 1, and choosing id 3 asks for
    // index 2. With a test signal playing, the choice falls back to id 1 and index 0; without one,
    // index 2 is stored.
    working().*row.listIndex = 0;
    page->updateGUI();
    internals(*delegate).testSignalPlaying = true;
    choose(row.box, 3);
    EXPECT_EQ(comboBox(row.box).getSelectedId(), 1);
    EXPECT_EQ(working().*row.listIndex, 0);

    internals(*delegate).testSignalPlaying = false;
    // Puts a level in the label first. Without it the dashes expected below would be there anyway
    // and would say nothing about a refresh.
    page->showPeakLevel(MeasurementComponent::loudspeakerMeter, -12);
    choose(row.box, 3);
    EXPECT_EQ(working().*row.listIndex, 2);
    // The controller refreshes the page after a device choice, which clears the level.
    EXPECT_EQ(label(testSweepPeakLabel).getText(), "Peak: --- dBfs");
  }
}

TEST_F(PageEvents, AClickOnADeviceListShowsTheListsAnew) {
  build();
  auto& state = internals(*delegate).workingState;
  // Written straight into the working copy, without a refresh. The lists still show the old names,
  // which lets the test tell a click that refreshes them from one that does not.
  std::strcpy(state.input_device_names[0], "Another Card");
  std::strcpy(state.output_device_names[1], "Another Output");

  // Elsewhere a click changes nothing.
  page->mouseUp(widgettest::mouseAt(*page, {5, 700}, {5, 700}));
  EXPECT_EQ(comboBox(inputBoxChild).getItemText(0), "Sim Duplex 8x8");

  // On a list or its text the devices are rescanned into the working copy
  // and every list shows them.
  auto& text = *comboBox(headphoneBoxChild).getChildComponent(0);
  // The event comes from the list's inner text component, not from the list itself, so the page
  // has to recognise the children of a list as well.
  page->mouseUp(widgettest::mouseAt(text, {3, 3}, {3, 3}));
  // Compared with the working copy as it stands after the click, not with the names written above,
  // because the rescan may have replaced those.
  EXPECT_EQ(comboBox(inputBoxChild).getItemText(0), juce::String(state.input_device_names[0]));
  EXPECT_EQ(comboBox(outputBoxChild).getItemText(1), juce::String(state.output_device_names[1]));
  EXPECT_EQ(comboBox(headphoneBoxChild).getNumItems(), state.n_output_devices);
}

// ==== Sliders ====

TEST_F(PageEvents, TheFirstIndividualLoudspeakerGainIsConfirmed) {
  build();
  // The question comes as long as the other gains count as zero, and the rows fix where that ends:
  // 0.01 dB on loudspeaker 2 still asks, 0.02 dB does not. In the last row the answer is unused
  // and the drag to -5 is stored at once.
  const struct {
    float otherGainDb;  // of loudspeaker 2; the test loudspeaker 0 starts at 0
    bool asks;
    const char* answer;
    float storedDb;
  } rows[] = {
      {0, true, "Continue", -5}, {0, true, "Cancel", 0}, {0.01f, true, "Cancel", 0}, {0.02f, false, "", -5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    // Reset for each row, since a gain of -5 left by the row before would itself count as an
    // individual gain and suppress the question. The live gain is not reset here: in the second
    // row it still holds that -5, so the expected 0 has to come from the page.
    working().gain_spk_dB[0] = 0;
    working().gain_spk_dB[2] = row.otherGainDb;
    page->updateGUI();
    if (row.asks)
      ui->expectAlert("Individual Loudspeaker Gains", "This expert function should usually not be used.",
                      row.answer);
    drag(speakerGainSlider, -5);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(live().gain_spk_dB[0], row.storedDb);
    EXPECT_EQ(slider(speakerGainSlider).getValue(), row.storedDb);
  }
}

TEST_F(PageEvents, WithAMeasurementASliderAsksBeforeDeletingIt) {
  build();
  holdMeasurement();
  const MeasurementSettings before = live();

  ui->expectAlert("Measuring", kDeleteQuestion, "Cancel");
  // A second changed slider that has told nobody. Cancel has to put back the whole page, not just
  // the slider that was dragged, so the low cut must return to its stored value along with the
  // sweep length.
  slider(lowCutSlider).setValue(300, juce::dontSendNotification);
  drag(sweepLengthSlider, 3);
  // Comparing the whole block catches a write to any field, not only to the two sliders touched
  // here.
  EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
  EXPECT_EQ(slider(sweepLengthSlider).getValue(), before.sweep_len_s);
  EXPECT_EQ(slider(lowCutSlider).getValue(), before.low_cut_spk_Hz[0]);
  EXPECT_FALSE(programState().measurementData.empty());

  // The loudspeaker gain with every gain at 0 asks twice.
  ui->expectAlert("Individual Loudspeaker Gains", "*", "Continue");
  // Expectations are listed in the order of the dialogs: first the expert question about
  // individual gains, then the one about the measurement. Refusing the second must also undo what
  // the first allowed, so the gain ends at 0.
  ui->expectAlert("Measuring", kDeleteQuestion, "Cancel");
  drag(speakerGainSlider, 4);
  EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
  EXPECT_EQ(slider(speakerGainSlider).getValue(), 0);

  ui->expectAlert("Measuring", kDeleteQuestion, "Continue");
  drag(sweepLengthSlider, 3);
  EXPECT_EQ(live().sweep_len_s, 3.0f);
  EXPECT_EQ(working().sweep_len_s, 3.0f);
}

TEST_F(PageEvents, WaitBeforeTestSweepWritesOnlyItsOwnValue) {
  build();
  holdMeasurement();
  const MeasurementSettings before = live();
  // An unsent value on another slider. A handler that wrote back the whole page would carry this 4
  // into the settings, and one that refreshed the page would reset it; the checks below rule out
  // both.
  slider(sweepLengthSlider).setValue(4, juce::dontSendNotification);
  drag(waitTestSweepSlider, 7);
  EXPECT_EQ(live().wait_test_sweep, 7.0f);
  // The expected block differs from the old one in a single field. No alert is announced either,
  // since this wait may change while a measurement is held.
  MeasurementSettings expected = before;
  expected.wait_test_sweep = 7.0f;
  EXPECT_EQ(std::memcmp(&live(), &expected, sizeof expected), 0);
  EXPECT_EQ(slider(sweepLengthSlider).getValue(), 4);  // not refreshed
  EXPECT_FALSE(programState().measurementData.empty());
}

TEST_F(PageEvents, EverySliderIsWrittenBackHiddenOnesIncluded) {
  ChangeLog changes(*delegate);
  // Set before the page is built, so that its sliders, hidden ones included, start from these
  // values. Loudspeaker 1 is the test loudspeaker, which is why the low cut below has to land in
  // slot 1 and leave slot 0 at 0.
  working().spk_test_sweep = 1;
  working().gain_out_dB = -80;   // below the hidden slider's range
  working().gain_sweep_dB = 10;  // above it
  working().sub_overhead_dB = 5;
  working().wait = 2;
  build();
  // Set without a notification, so it can reach the settings only through the low cut's handler,
  // which writes back all sliders together.
  slider(sweepPadSlider).setValue(1.5, juce::dontSendNotification);
  drag(lowCutSlider, 100);
  EXPECT_EQ(live().low_cut_spk_Hz[1], 100.0f);
  EXPECT_EQ(live().low_cut_spk_Hz[0], 0.0f);
  EXPECT_EQ(live().sweep_pad_s, 1.5f);
  EXPECT_EQ(live().wait, 2.0f);
  // Hidden sliders hold values to their range on the way through: -80 comes back as -60 and the
  // sweep gain of 10 as 6, while the wait of 2 lies within its range and returns unchanged.
  EXPECT_EQ(live().gain_out_dB, -60.0f);
  EXPECT_EQ(live().gain_sweep_dB, 6.0f);
  EXPECT_EQ(live().sub_overhead_dB, 0.0f);  // hidden without subwoofers
  EXPECT_EQ(comboBox(speakerBoxChild).getItemText(1), "FR   low cut 100 Hz");
  EXPECT_TRUE(changes.contains(CALDelegate::channelLayoutChanged));

  // A sub overhead that did not apply stays so (the controller's rule).
  live().sub_overhead_dB = working().sub_overhead_dB = 1000;
  page->updateGUI();
  drag(lowCutSlider, 110);
  EXPECT_EQ(live().sub_overhead_dB, 1000.0f);

  // With subwoofers the shown value is written.
  working().subs = 4;
  live().sub_overhead_dB = working().sub_overhead_dB = -6;
  page->updateGUI();
  // With four subwoofers the slider is in use, so the dragged -7.5 replaces the -6 set above
  // instead of being forced to 0.
  drag(subOverheadSlider, -7.5);
  EXPECT_EQ(live().sub_overhead_dB, -7.5f);
}

TEST_F(PageEvents, ATestLoudspeakerOutsideTheSlotsIsNeverWritten) {
  build();
  const MeasurementSettings before = working();
  // Loudspeaker slots run from 0 to 15, so 16 is the first index beyond them. Using it unchecked
  // would write the low cut or the gain past the end of its array.
  working().spk_test_sweep = 16;
  page->updateGUI();
  drag(lowCutSlider, 200);
  // Only the two arrays indexed by the test loudspeaker are compared, since the drag may write
  // other fields of the block.
  EXPECT_EQ(std::memcmp(working().low_cut_spk_Hz, before.low_cut_spk_Hz, sizeof before.low_cut_spk_Hz), 0);
  EXPECT_EQ(std::memcmp(working().gain_spk_dB, before.gain_spk_dB, sizeof before.gain_spk_dB), 0);
}

// ==== Lists ====

TEST_F(PageEvents, TheTestLoudspeakerBringsItsLowCutAndGain) {
  // Both values sit in slot 2 alone, so the sliders can show them only after loudspeaker 2, item
  // id 3, has been chosen.
  working().low_cut_spk_Hz[2] = 250;
  working().gain_spk_dB[2] = -6;
  build();
  choose(speakerBoxChild, 3);
  EXPECT_EQ(live().spk_test_sweep, 2);
  EXPECT_EQ(slider(lowCutSlider).getValue(), 250);
  EXPECT_EQ(slider(speakerGainSlider).getValue(), -6);
}

TEST_F(PageEvents, APresetChangeWithAMeasurementAsksFirst) {
  build();
  holdMeasurement();
  // Cancel has to restore the list as well as the setting: it returns to id 1, which is preset 0,
  // and the picture button of the other presets stays hidden.
  ui->expectAlert("Measuring", kDeleteQuestion, "Cancel");
  choose(positionsBoxChild, 3);
  EXPECT_EQ(comboBox(positionsBoxChild).getSelectedId(), 1);
  EXPECT_EQ(working().mic_pos_preset, 0);
  EXPECT_FALSE(child<juce::ImageButton>(pictureButton).isVisible());

  ui->expectAlert("Measuring", kDeleteQuestion, "Continue");
  choose(positionsBoxChild, 3);
  EXPECT_EQ(live().mic_pos_preset, 2);
  // The preset brings its own count and names: nine positions, the last in slot 8. The name editor
  // is hidden with it and returns with preset 0, where the names are typed.
  EXPECT_EQ(live().nchan_mic, 9);
  EXPECT_STREQ(live().names_mic[8], "FR 2");
  EXPECT_TRUE(child<juce::ImageButton>(pictureButton).isVisible());
  EXPECT_FALSE(editor(micNamesEditor).isVisible());

  // Without a measurement nothing is asked.
  programState().measurementData.clear();
  choose(positionsBoxChild, 1);
  EXPECT_EQ(live().mic_pos_preset, 0);
  EXPECT_TRUE(editor(micNamesEditor).isVisible());
}

TEST_F(PageEvents, TheRoomChoiceIsApplied) {
  working().nrooms = 2;
  working().rooms[0] = 3;
  working().rooms[1] = 4;
  build();
  // Item id 2 stands for index 1. The setting stores the index into the room list, not the value 4
  // held at that index.
  choose(roomBoxChild, 2);
  EXPECT_EQ(live().room, 1);
}

// ==== Numbers ====

TEST_F(PageEvents, CountsAndInputOffsetAreApplied) {
  build();
  // Created after build(), so that the layout announcement checked below can come only from the
  // typed count.
  ChangeLog changes(*delegate);
  widgettest::typeInto(label(micCountValue), "5");
  EXPECT_TRUE(changes.contains(CALDelegate::channelLayoutChanged));
  EXPECT_EQ(live().nchan_mic, 5);
  EXPECT_EQ(live().nchan_spk, 3);  // read back from the hidden count
  // Going from three positions to five brings in slots 3 and 4, whose names L and R were already
  // there; raising the count invents no names.
  EXPECT_EQ(editor(micNamesEditor).getText(), "S, SL, SR, L, R");

  // 40 is held to the 32 position slots, and the label shows the value that was stored, not the
  // one typed.
  widgettest::typeInto(label(micCountValue), "40");
  EXPECT_EQ(live().nchan_mic, 32);
  EXPECT_EQ(label(micCountValue).getText(), "32");

  // The log is emptied because the counts above did announce a new layout; the input offset must
  // not.
  changes.types.clear();
  widgettest::typeInto(label(inputOffsetValue), "3");
  EXPECT_FALSE(changes.contains(CALDelegate::channelLayoutChanged));
  EXPECT_EQ(live().input_offset, 3);
  EXPECT_EQ(working().input_offset, 3);
}

// Fewer positions typed: what the project no longer has is no longer
// selected in a view or on the Testing page, so that what a save writes
// opens without a replaced value.
TEST_F(PageEvents, FewerPositionsLeaveNothingSelectedBeyondThem) {
  build();
  DistortionSettings distortion = programState().live.distortion;
  // Position indices count from 0, so with three positions 2 is the last one that is valid. After
  // the count drops to 2, an index of 2 falls back to 0, while the 1 in mic_R[9] still exists and
  // is kept.
  distortion.mic = 2;
  delegate->setDistortionSettings(distortion);
  NoiseSettings noise = programState().live.noise;
  noise.mic_L[0] = 2;
  noise.mic_R[9] = 1;
  delegate->setNoiseSettings(noise);
  page->updateGUI();

  widgettest::typeInto(label(micCountValue), "2");
  ASSERT_EQ(live().nchan_mic, 2);
  const ProjectState& project = programState().live;
  EXPECT_EQ(project.distortion.mic, 0);
  EXPECT_EQ(project.noise.mic_L[0], 0);
  EXPECT_EQ(project.noise.mic_R[9], 1);
  EXPECT_EQ(internals(*delegate).workingState.noise.mic_L[0], 0);

  const std::string path = scratch.path("fewer.voqc");
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(writeProjectSettings(project, file), 0);
  // Closed before the file is read again, because the text may still be in the stream's buffer
  // until then.
  std::fclose(file);
  auto read = std::make_unique<ProjectState>(project);
  ProjectReadNotes notes;
  ASSERT_EQ(readProjectSettings(path.c_str(), *read, &notes), 0);
  // The names under which the reader notes a replaced value. Here mic_L counts from 1, so mic_L_1
  // is the mic_L[0] set above.
  for (const char* key : {"distortion:mic", "noise:mic_L_1"})
    EXPECT_EQ(std::count(notes.replaced.begin(), notes.replaced.end(), key), 0) << key;
}

// ==== Name editors ====

TEST_F(PageEvents, NameEditorsSplitTrimAndCutTheNames) {
  build();
  const std::string thirty(30, 'n');
  const std::string twoByteAt24 = std::string(23, 'a') + "\xc3\xa9";  // é at bytes 24 and 25
  std::string forty;
  // Forty names, \"0\" to \"39\", are more than either editor can store. Positions take the first
  // 32, which puts \"31\" in the last slot, and loudspeakers the first 16, which puts \"15\"
  // there.
  for (int i = 0; i < 40; ++i) forty += (i ? "," : "") + std::to_string(i);
  const struct {
    PageChild editor;
    std::string typed;
    std::vector<std::string> names;  // from slot 0
    std::string lastSlot;            // then the last slot the editor may fill
    std::string cut;                 // the warning of a name cut to its slot
  } rows[] = {
      {micNamesEditor, " FL , FR ,C ", {"FL", "FR", "C", "L"}, "R", ""},  // slot 3 keeps its name
      {micNamesEditor, "A,,B", {"A", "", "B"}, "R", ""},
      {micNamesEditor,
       thirty,
       {std::string(24, 'n'), "SL"},
       "R",
       "The name \"" + thirty + "\" (position 1) is cut to 24 characters: \"" + std::string(24, 'n') + "\"."},
      {micNamesEditor,
       twoByteAt24,
       {std::string(23, 'a')},
       "R",
       "The name \"" + twoByteAt24 + "\" (position 1) is cut to 23 characters: \"" + std::string(23, 'a') +
           "\"."},
      {micNamesEditor, forty, {"0", "1", "2"}, "31", ""},
      {speakerNamesEditor, " L ,R", {"L", "R", "FC"}, "FRH", ""},
      {speakerNamesEditor, forty, {"0", "1", "2"}, "15", ""},
  };
  const MeasurementSettings original = live();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    // Both copies go back to the original names, since each row also checks slots that it does not
    // type, such as slot 3 or the last one, and would otherwise find names of the row before.
    live() = working() = original;
    page->updateGUI();
    const bool microphones = row.editor == micNamesEditor;
    // A new log for each row, created after the refresh, so that the counts below start from zero.
    ChangeLog changes(*delegate);
    if (!row.cut.empty()) ui->expectAlert("Warning", ui::textFromBytes(row.cut), "OK");
    // The text is set without a change message; the page takes the names when it hears that the
    // editor lost the focus, which the next line reports directly.
    editor(row.editor).setText(ui::textFromBytes(row.typed), false);
    page->textEditorFocusLost(editor(row.editor));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    // New loudspeaker names are announced by the page, then by applying them.
    EXPECT_EQ(std::count(changes.types.begin(), changes.types.end(), CALDelegate::positionsChanged),
              microphones ? 1 : 2);
    const auto& names = microphones ? live().names_mic : live().names_spk;
    // A slot without a typed entry keeps its name, but an empty entry between two commas empties
    // its slot: \"A,,B\" gives A, an empty name and B. In the two-byte case, a cut at 24 bytes
    // would split the last character, so 23 bytes remain.
    for (size_t i = 0; i < row.names.size(); ++i) EXPECT_EQ(names[i], row.names[i]) << i;
    EXPECT_EQ(names[microphones ? PROJECT_MAX_MICS - 1 : PROJECT_MAX_SPEAKERS - 1], row.lastSlot);
    // Typing names does not change the counts, not even with forty of them: the extra names go
    // into slots beyond the three in use.
    EXPECT_EQ(live().nchan_mic, 3);
    EXPECT_EQ(live().nchan_spk, 3);
    // The editor shows the names of the count again.
    EXPECT_EQ(editor(row.editor).getText().toStdString(),
              std::string(names[0]) + ", " + names[1] + ", " + names[2]);
  }
  // The last row typed loudspeaker names, so the list of test loudspeakers has to show the first
  // three of them.
  EXPECT_EQ(itemTexts(comboBox(speakerBoxChild)), juce::StringArray({"0", "1", "2"}));
}

// Position names typed and ended with Return that do not fit their slot
// keep the whole characters of their first 24 bytes, without a blank at the
// end, and the warning names each once the editor shows them cut.
TEST_F(PageEvents, TypedNamesLongerThanTheirSlotAreCutWithAWarning) {
  // Real key presses need the page in a window, unlike the tests that call its handlers directly.
  buildOnScreen();
  // Counted in bytes, \"Canapé (à gauche) apr\" takes 23, as its two accented letters take two
  // each. The next letter would fill bytes 24 and 25, so it is dropped whole. The 23 bytes left
  // are 21 characters, which is the number the warning gives.
  const juce::String sofa = ui::textFromBytes("Canap\xc3\xa9 (\xc3\xa0 gauche) apr\xc3\xa8s le mur");
  const juce::String sofaCut = ui::textFromBytes("Canap\xc3\xa9 (\xc3\xa0 gauche) apr");
  // One alert covers all three names, a line for each. The second name is cut to 23 because byte
  // 24 is the blank after \"door\".
  ui->expectAlert("Warning",
                  "The name \"Listening position on the left\" (position 1) is cut to 24 characters: "
                  "\"Listening position on th\".\n"
                  "The name \"Rear wall near the door left\" (position 2) is cut to 23 characters: "
                  "\"Rear wall near the door\".\n"
                  "The name \"" +
                      sofa + "\" (position 3) is cut to 21 characters: \"" + sofaCut + "\".",
                  "OK");
  ASSERT_TRUE(input.typeInto(editor(micNamesEditor),
                             "Listening position on the left, Rear wall near the door left, " + sofa));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_STREQ(live().names_mic[0], "Listening position on th");
  EXPECT_STREQ(live().names_mic[1], "Rear wall near the door");  // the blank at its end dropped
  EXPECT_STREQ(live().names_mic[2], "Canap\xc3\xa9 (\xc3\xa0 gauche) apr");
  EXPECT_EQ(editor(micNamesEditor).getText(),
            "Listening position on th, Rear wall near the door, " + sofaCut);

  // Names that fit say nothing.
  ASSERT_TRUE(input.typeInto(editor(micNamesEditor), "S, SL, SR"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_STREQ(live().names_mic[0], "S");
}

TEST_F(PageEvents, AnEmptyNameEditorChangesNoName) {
  build();
  const MeasurementSettings before = live();
  for (auto names : {micNamesEditor, speakerNamesEditor}) {
    // A wholly empty text is not read as one empty name, which would have cleared slot 0. The
    // names stay and the editor shows them again.
    editor(names).setText("", false);
    page->textEditorFocusLost(editor(names));
  }
  EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
  EXPECT_EQ(editor(micNamesEditor).getText(), "S, SL, SR");
  EXPECT_EQ(editor(speakerNamesEditor).getText(), "FL, FR, FC");
}

// ==== Preferences: remembered devices, microphone calibration ====

class WithPreferences : public PageEvents {
 protected:
  void SetUp() override {
    PageEvents::SetUp();
    // Installed as a pointer to a member of the fixture. TearDown takes it back before the member
    // is destroyed, so the program is not left with a dangling pointer.
    installPreferences(&preferences);
  }
  void TearDown() override { installPreferences(nullptr); }

  bool folderStored() { return preferences.containsKey(CALPreferences::lastDataFileDirectoryKey); }
  juce::String storedFolder() { return preferences.getValue(CALPreferences::lastDataFileDirectoryKey); }

  CALPreferences preferences{"VOQ Calibration"};
};

TEST_F(WithPreferences, AChosenDeviceIsRememberedByName) {
  build();
  // The lists as the sound card gives them.
  page->mouseUp(widgettest::mouseAt(comboBox(inputBoxChild), {3, 3}, {3, 3}));
  const auto& state = internals(*delegate).workingState;
  // The choices below use list indices 1 and 2, so the simulated card has to offer at least two
  // inputs and three outputs.
  ASSERT_GE(state.n_input_devices, 2);
  ASSERT_GE(state.n_output_devices, 3);
  choose(inputBoxChild, 2);
  choose(outputBoxChild, 3);
  choose(headphoneBoxChild, 2);
  EXPECT_EQ(preferences.getValue(CALPreferences::soundInputKey), juce::String(state.input_device_names[1]));
  EXPECT_EQ(preferences.getValue(CALPreferences::soundOutputKey), juce::String(state.output_device_names[2]));
  EXPECT_EQ(preferences.getValue(CALPreferences::soundOutputHpKey),
            juce::String(state.output_device_names[1]));
  EXPECT_EQ(working().output_list_index, 2);
  // The list index and the device index are different numbers: the third list entry has index 2,
  // while its device number is looked up in the list of output devices.
  EXPECT_EQ(working().output_device_index, playrec_output_devices()->entries[2].device);
  EXPECT_EQ(working().headphone_device_index, playrec_output_devices()->entries[1].device);
  EXPECT_EQ(comboBox(outputBoxChild).getSelectedId(), 3);
}

TEST_F(WithPreferences, ALoadedCurveIsNotUsedUntilSwitchedOn) {
  // Switched on beforehand, so that the 0 checked after loading shows that loading a file turns
  // the use of the curve off.
  working().mic_cal_on = 1;
  build();
  // In a folder of its own below the scratch folder, so that the remembered folder can be told
  // from any default.
  const juce::File file(scratch.path("microphones/mic.txt"));
  ASSERT_TRUE(file.getParentDirectory().createDirectory());
  ASSERT_TRUE(file.replaceWithText("# frequency level\n20 1.5\n1000 0\n20000 -2\n"));
  ui->answerChooser(file);
  click(loadMicCalButton);
  const auto shown = ui->shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().kind, "open");
  EXPECT_EQ(shown.back().title, "Please select microphone data file...");
  EXPECT_EQ(live().mic_cal_loaded, 1);
  EXPECT_EQ(live().mic_cal_on, 0);
  EXPECT_EQ(working().mic_cal_on, 0);
  EXPECT_FALSE(button(useMicCalToggle).getToggleState());
  EXPECT_EQ(storedFolder(), file.getParentDirectory().getFullPathName());
  // The next chooser starts there.
  ui->answerChooser(std::nullopt);
  click(loadMicCalButton);
  EXPECT_EQ(ui->shown().back().message, file.getParentDirectory().getFullPathName());

  // The toggle gets its state first and the click then reports it to the page, so the setting
  // follows the state given here.
  button(useMicCalToggle).setToggleState(true, juce::dontSendNotification);
  click(useMicCalToggle);
  EXPECT_EQ(live().mic_cal_on, 1);
  button(useMicCalToggle).setToggleState(false, juce::dontSendNotification);
  click(useMicCalToggle);
  EXPECT_EQ(live().mic_cal_on, 0);
}

TEST_F(WithPreferences, ACancelledChooserChangesNothing) {
  build();
  const MeasurementSettings before = live();
  ui->answerChooser(std::nullopt);
  click(loadMicCalButton);
  EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
  // A cancelled chooser has no file whose folder could be remembered, so the preference is not
  // even created.
  EXPECT_FALSE(folderStored());
}

// A FIFO or a link to /dev/zero chosen by mistake is refused at once with
// the alert; the curve in use and its switch stay.
TEST_F(WithPreferences, AFileThatIsNotRegularKeepsTheCurveInUse) {
  build();
  const juce::File curve(scratch.path("mic.txt"));
  ASSERT_TRUE(curve.replaceWithText("20 1.5\n1000 0\n20000 -2\n"));
  ui->answerChooser(curve);
  click(loadMicCalButton);
  button(useMicCalToggle).setToggleState(true, juce::dontSendNotification);
  click(useMicCalToggle);
  ASSERT_EQ(live().mic_cal_loaded, 1);
  ASSERT_EQ(live().mic_cal_on, 1);
  // Taken after the curve was loaded and switched on. Both copies are kept, since a refused file
  // must alter neither the live settings nor the working copy.
  const MeasurementSettings liveBefore = live(), workingBefore = working();
  for (const auto& special : testsupport::specialFiles()) {
    if (special.kind == testsupport::SpecialFile::folder) continue;  // no file chooser lists one
    SCOPED_TRACE(special.label);
    const juce::String name = juce::String(special.label) + ".txt";
    // The file gets its own name for each kind, because the alert quotes that name.
    const std::string path = scratch.path(name.toStdString());
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    ui->answerChooser(juce::File(path));
    ui->expectAlert(
        "ERROR!", name + " is not a regular file. The microphone calibration data stay as they were.", "OK");
    {
      // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a page that
      // simply read the file would hang the test. The braces limit the guard to the click.
      const testsupport::HangGuard guard("loading " + path);
      click(loadMicCalButton);
    }
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(std::memcmp(&live(), &liveBefore, sizeof liveBefore), 0);
    EXPECT_EQ(std::memcmp(&working(), &workingBefore, sizeof workingBefore), 0);
    EXPECT_TRUE(button(useMicCalToggle).getToggleState());
  }
}

TEST_F(WithPreferences, AFileThatCannotBeReadLeavesNoCurveToSwitchOn) {
  build();
  ASSERT_TRUE(testsupport::makeSpecialFile(scratch.path("pipe.txt"), testsupport::SpecialFile::fifo));
  ui->answerChooser(juce::File(scratch.path("pipe.txt")));
  ui->expectAlert("ERROR!",
                  "pipe.txt is not a regular file. The microphone calibration data stay as they were.", "OK");
  // The reader also reports the failure on standard output. Capturing starts just before the click
  // and ends when the text is fetched.
  testing::internal::CaptureStdout();
  click(loadMicCalButton);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Error opening mic data file."), std::string::npos);
  EXPECT_EQ(live().mic_cal_loaded, 0);

  // With no curve loaded, switching on is answered with this alert and the toggle returns to off
  // by itself.
  ui->expectAlert("INFO", "No microphone calibration data loaded.", "OK");
  button(useMicCalToggle).setToggleState(true, juce::dontSendNotification);
  click(useMicCalToggle);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_FALSE(button(useMicCalToggle).getToggleState());
  EXPECT_EQ(live().mic_cal_on, 0);
}

// A file whose reading is void is refused with an alert, through the
// page's button: the curve in use and its switch stay.
TEST_F(WithPreferences, AFileThatIsNotTakenKeepsTheCurveInUse) {
  // A curve in use is written straight into both copies, with one value that is not zero. Losing
  // or overwriting it would show up in the comparisons below.
  for (MeasurementSettings* block : {&live(), &working()}) {
    block->mic_cal_loaded = 1;
    block->mic_cal_on = 1;
    block->mic_cal_dB[7] = -3.5f;
  }
  buildOnScreen();
  ASSERT_TRUE(button(useMicCalToggle).getToggleState());
  std::string junk;
  // 1500 lines exceed the limit of 1023 data lines, though none of them holds a frequency and a
  // level. The alert therefore names the number of lines as the reason.
  for (int i = 1; i <= 1500; ++i) junk += "note " + std::to_string(i) + " of the microphone's sheet\n";
  const struct {
    const char* name;
    std::string text;  // none: the file is not written
    const char* reason;
  } files[] = {
      {"nodata.txt", "frequency, level\n1000,5\n", "No line of nodata.txt holds a frequency and a level."},
      {"junk.txt", junk, "junk.txt has more than 1023 data lines."},
      {"pipe.txt", {}, "pipe.txt is not a regular file."},
      {"zeros.txt", {}, "zeros.txt is too large (over 2 MB)."},
  };
  ASSERT_TRUE(testsupport::makeSpecialFile(scratch.path("pipe.txt"), testsupport::SpecialFile::fifo));
  // A curve followed by 2 GB of zeros (a sparse file), refused by its size.
  ASSERT_TRUE(testsupport::writeFile(scratch.path("zeros.txt"), "20 1.5\n1000 0\n"));
  // Growing a file with truncate adds zeros without storing them. The shift is done in off_t
  // because 2 << 30 is 2147483648, one more than a 32-bit int can hold.
  ASSERT_EQ(truncate(scratch.path("zeros.txt").c_str(), off_t{2} << 30), 0);
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const juce::File chosen(scratch.path(file.name));
    // The pipe and the sparse file were made before the loop and have no text here; writing to
    // them now would replace or block on what they are meant to be.
    if (!file.text.empty()) {
      ASSERT_TRUE(chosen.replaceWithText(file.text));
    }
    const MeasurementSettings before = live();
    const MeasurementSettings edited = working();
    ui->answerChooser(chosen);
    ui->expectAlert("ERROR!",
                    juce::String(file.reason) + " The microphone calibration data stay as they were.", "OK");
    // Keeps whatever the reader prints out of the test's own output. The text is fetched below
    // only to end the capture.
    testing::internal::CaptureStdout();
    input.click(button(loadMicCalButton));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&working(), &edited, sizeof edited), 0);
    EXPECT_TRUE(button(useMicCalToggle).getToggleState());
  }
}

// ==== Command buttons ====

// Offers the Test Sweep and Measure commands and counts what it performs.
class RecordingTarget final : public juce::ApplicationCommandTarget {
 public:
  // No further target: a command that is not offered here goes nowhere else in this chain.
  juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
  void getAllCommands(juce::Array<juce::CommandID>& commands) override {
    commands.addArray({CALDelegate::testSweepCommand, CALDelegate::measureCommand});
  }
  void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override {
    info.setInfo(juce::String::toHexString(id), {}, "General", 0);
  }
  bool perform(const InvocationInfo& info) override {
    performed.add(info.commandID);
    // True tells the command manager that the command was handled.
    return true;
  }
  juce::Array<juce::CommandID> performed;
};

TEST_F(PageEvents, StartAndMeasureFireTheirCommands) {
  juce::ApplicationCommandManager commands;
  RecordingTarget target;
  commands.registerAllCommandsForTarget(&target);
  commands.setFirstCommandTarget(&target);
  // Installed before the page is built, so that its buttons can find the commands from the start.
  installCommandManager(&commands);
  build();

  // triggerClick only posts the click, so the command arrives while messages are pumped, not
  // before this call returns.
  button(startButtonChild).triggerClick();
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return target.performed.size() == 1; }));

  // Opens the guide, and three clicks on Next lead on through it, so that Measure is pressed with
  // the guide showing. Pressing it has to end the guide as well as fire the command.
  click(helpButtonChild);
  for (int step = 1; step < 4; ++step) click(nextButtonChild);
  button(measureButtonChild).triggerClick();
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return target.performed.size() == 2; }));
  EXPECT_EQ(target.performed,
            juce::Array<juce::CommandID>({CALDelegate::testSweepCommand, CALDelegate::measureCommand}));
  // The guide is off; the page shows it at the next refresh.
  EXPECT_EQ(page->getHelpStep(), 0);
  EXPECT_TRUE(button(nextButtonChild).isVisible());

  // The page goes first and the installed pointer next, because the command manager and its target
  // are locals that are destroyed when the test returns.
  page.reset();
  installCommandManager(nullptr);
}

// ==== Against the controller's own commands ====

class PageCommands : public MeasurementPageTest {
 protected:
  void SetUp() override {}  // each test builds its own room
  void TearDown() override {
    // The page is destroyed while the command manager its buttons use still exists; only then is
    // the manager taken back.
    page.reset();
    installCommandManager(nullptr);
  }
  // Makes the controller itself the target, so that a button runs the real test sweep or
  // measurement instead of a recording stub. Call it before build().
  void useControllerCommands() {
    commands.registerAllCommandsForTarget(delegate.get());
    commands.setFirstCommandTarget(delegate.get());
    installCommandManager(&commands);
  }
  juce::ApplicationCommandManager commands;
};

TEST_F(PageCommands, StartShowsTheTestSweepsPeak) {
  buildRoom(1);
  // The sweep peaks at 0.5: through a path of 10^(-12/20) / 0.5 the
  // microphone records -12 dBFS.
  addPath(0, 0, 100.0, static_cast<float>(std::pow(10.0, -12.0 / 20.0) / 0.5));
  openProject(1, 1);
  useControllerCommands();
  build();
  button(startButtonChild).triggerClick();
  // The sweep runs while messages are pumped. The label leaves its dashes once a level is there,
  // which serves as the sign that the sweep has ended.
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return label(testSweepPeakLabel).getText() != "Peak: --- dBfs"; }, 30000));
  const auto text = label(testSweepPeakLabel).getText();
  ASSERT_TRUE(text.startsWith("Peak: ") && text.endsWith(" dBfs")) << text;
  EXPECT_NEAR(text.fromFirstOccurrenceOf("Peak: ", false, false).getDoubleValue(), -12.0, 0.5);
}

TEST_F(PageCommands, MeasureMeasuresEveryPositionAndShowsTheLastLevel) {
  buildRoom(3);
  const float gains[] = {0.1f, 0.15f, 0.3f};  // the last position the loudest
  for (int d = 0; d < 3; ++d) {
    addPath(d, 0, 100.0 + 10 * d, gains[d]);
    // The second loudspeaker arrives 600 samples later and at 0.8 of the gain, so its recordings
    // differ from the first one's at each position.
    addPath(d, 1, 700.0 + 10 * d, 0.8f * gains[d]);
  }
  openProject(3, 2);
  // The dialogs are announced before the start, in the order in which they come: one prompt per
  // position, then the closing message.
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  expectPositionPrompt(2, "SR");
  expectAllDone();
  useControllerCommands();
  build();
  button(measureButtonChild).triggerClick();
  // Waits for both signs of the end, since the last dialog being answered does not by itself show
  // that the recordings are stored.
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return ui->pendingExpectations() == 0 && !programState().measurementData.empty(); }, 60000));

  // The level of the last position's recordings.
  float largest = 0.0f;
  for (int speaker = 0; speaker < 2; ++speaker) {
    const float* recorded = segment(2, speaker);
    for (int i = 0; i < kSegment; ++i) largest = std::max(largest, std::fabs(recorded[i]));
  }
  // The same format as the label's, applied to the peak found in the recordings, so that the texts
  // can be compared exactly. A peak of 0.1 would read \"Peak: -20.0 dBfs\".
  EXPECT_EQ(label(measurePeakLabel).getText(),
            juce::String::formatted("Peak: %4.1f dBfs", 20.0 * std::log10(largest)));
}

// ==== In the running program ====

using ProgramMeasurementPage = CalibrationApp;

TEST_F(ProgramMeasurementPage, StartAndMeasureUseTheProgramsCommandManager) {
  start();
  EXPECT_EQ(getCommandManager(), app->getCommandManager());
  ASSERT_NE(delegate().measurementComponent, nullptr);
  auto& page = registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  const auto commandOf = [&page](PageChild child) {
    return dynamic_cast<juce::Button&>(*page.getChildComponent(child)).getCommandID();
  };
  // The buttons carry command ids instead of handlers of their own, so they act through the
  // command manager that the program has installed.
  EXPECT_EQ(commandOf(startButtonChild), CALDelegate::testSweepCommand);
  EXPECT_EQ(commandOf(measureButtonChild), CALDelegate::measureCommand);
  stop();
  EXPECT_EQ(getCommandManager(), nullptr);
}

// Typed into the window with the keyboard and Return, with a measurement
// loaded: Sweep Length (a slider of 1 to 6 s in steps of 0.5, at 2.5) and
// Input Channel Offset (a number label from 0, at 1) read a whole
// number, with or without the field's unit, held to the range. A change of
// the sweep length asks before it deletes the measurement; other text
// changes no setting and asks nothing.
TEST_F(ProgramMeasurementPage, TypedTextIsReadWholeOrChangesNoSetting) {
  start();
  auto& page = registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  auto& sweepLength = dynamic_cast<juce::Slider&>(*page.getChildComponent(sweepLengthSlider));
  // The slider's text field is a label among its children, with no accessor used here, so it is
  // found by its type.
  juce::Label* sweepLengthBox = nullptr;
  for (auto* child : sweepLength.getChildren())
    if (auto* box = dynamic_cast<juce::Label*>(child)) sweepLengthBox = box;
  ASSERT_NE(sweepLengthBox, nullptr);
  auto& inputOffset = dynamic_cast<LabelValue&>(*page.getChildComponent(inputOffsetValue));
  const int mostOffset = static_cast<int>(inputOffset.getMaximum());
  // The cases below type 3 as an offset and expect it to be taken, which needs a maximum of at
  // least 3.
  ASSERT_GE(mostOffset, 3);
  const MeasurementSettings& live = programState().live.measurement;
  testsupport::UserInput input;

  // A marker for the table, as the maximum is known only at run time. No valid offset is negative,
  // so it cannot be mistaken for one.
  constexpr int most = -1;  // the offset's maximum
  // \"1e999\" is too large for a number and ends at the upper limit, \"-1e999\" at the lower. A
  // comma counts as a decimal point, so \"1,5\" gives 1.5 s, and the offset rounds it to 2. \"3,0
  // S\" is taken with its unit by the sweep length but refused by the offset. For \"2.5\" the
  // sweep length has no value because it already is 2.5: nothing changes and nothing is asked.
  const struct {
    const char* typed;
    std::optional<float> sweep_s;  // none: refused
    std::optional<int> offset;     // none: refused
  } cases[] = {
      {"abc", {}, {}},     {"12k", {}, {}},     {"0x10", {}, {}},     {"+-5", {}, {}}, {"-", {}, {}},
      {"nan", {}, {}},     {"inf", {}, {}},     {"3 ms", {}, {}},     {"3e", {}, {}},  {"1e999", 6.0f, most},
      {"-1e999", 1.0f, 0}, {"1e3", 6.0f, most}, {"1,5", 1.5f, 2},     {"3", 3.0f, 3},  {"0.3e1", 3.0f, 3},
      {"+ 3", 3.0f, 3},    {"3,0 S", 3.0f, {}}, {" 4.5s ", 4.5f, {}}, {"2.5", {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    programState().measurementData.clear();  // without a measurement nothing is asked
    ASSERT_TRUE(input.typeInto(*sweepLengthBox, "2.5"));
    ASSERT_TRUE(input.typeInto(inputOffset, "1"));
    ASSERT_EQ(live.sweep_len_s, 2.5f);
    ASSERT_EQ(live.input_offset, 1);
    // Any recordings count as a measurement; 64 samples are enough to bring the question and to be
    // recognised afterwards by their number.
    programState().measurementData.assign(64, 0.01f);
    MeasurementSettings expected = live;

    if (c.sweep_s) ui->expectAlert("Measuring", kDeleteQuestion, "Continue");
    ASSERT_TRUE(input.typeInto(*sweepLengthBox, c.typed));
    ASSERT_TRUE(input.typeInto(inputOffset, c.typed));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    expected.sweep_len_s = c.sweep_s.value_or(2.5f);
    // An empty offset does not equal the marker, so a refused text falls through to the starting
    // value of 1.
    expected.input_offset = c.offset == most ? mostOffset : c.offset.value_or(1);
    EXPECT_EQ(live.sweep_len_s, expected.sweep_len_s);
    EXPECT_EQ(live.input_offset, expected.input_offset);
    EXPECT_EQ(std::memcmp(&live, &expected, sizeof expected), 0);
    EXPECT_EQ(sweepLength.getValue(), expected.sweep_len_s);
    EXPECT_EQ(inputOffset.getText(), juce::String(expected.input_offset));
    // In the row \"2.5\" the offset does change, to 3, and the measurement still has to stay: only
    // the sweep length deletes it.
    if (!c.sweep_s) {
      EXPECT_EQ(programState().measurementData.size(), 64u);
    }
  }

  // At the longest sweep a number beyond it is no change: nothing is asked
  // and the measurement stays.
  programState().measurementData.clear();
  ASSERT_TRUE(input.typeInto(*sweepLengthBox, "6"));
  programState().measurementData.assign(64, 0.01f);
  for (const char* typed : {"1e999", "12 s"}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(input.typeInto(*sweepLengthBox, typed));
    EXPECT_EQ(live.sweep_len_s, 6.0f);
    EXPECT_EQ(programState().measurementData.size(), 64u);
  }
}

// The microphone on the card's last input, behind an input channel offset
// of 7 on "Sim Duplex 8x8"; every loudspeaker reaches it.
sim::Room::Settings microphoneOnInput8() {
  sim::Room::Settings settings;
  // Counted from 0, so 7 is the eighth input. A recording with any other offset would miss the
  // microphone.
  settings.first_input_channel = 7;
  return settings;
}

class CardInputs : public CalibrationApp {
 protected:
  CardInputs() : CalibrationApp(microphoneOnInput8()) {
    for (int output = 0; output < 8; ++output) {
      std::vector<float> taps;
      sim::addPath(taps, 200.0 + 10.0 * output, 0.25f);
      // All eight outputs get a path to position 0, so the microphone hears the sweep whichever of
      // them plays it. The delays differ by 10 samples from one output to the next.
      room.setResponse(0, output, 0, taps);
    }
  }
  MeasurementComponent& page() {
    return registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  }
  template <typename Widget>
  Widget& child(PageChild index) {
    // A cast to a reference throws when the child is of another type, so a wrong index ends the
    // test instead of yielding a null pointer.
    return dynamic_cast<Widget&>(*page().getChildComponent(index));
  }
  const MeasurementSettings& live() const { return programState().live.measurement; }
  const MeasurementSettings& working() { return internals(delegate()).workingState.measurement; }

  testsupport::UserInput input;
};

// Typed beyond the card's inputs, the offset is held to its last input: the
// test sweep and the measurement then record there. Another input device
// holds it to its own inputs.
TEST_F(CardInputs, TheInputOffsetIsHeldToWhatTheCardRecords) {
  start();
  auto& offset = child<juce::Label>(inputOffsetValue);
  // The card has eight inputs, counted from 0, so 100 is held to 7. Label and both copies of the
  // settings have to agree on it.
  ASSERT_TRUE(input.typeInto(offset, "100"));
  EXPECT_EQ(offset.getText(), "7");
  EXPECT_EQ(live().input_offset, 7);
  EXPECT_EQ(working().input_offset, 7);

  input.click(child<juce::Button>(startButtonChild));
  EXPECT_TRUE(child<juce::Label>(testSweepPeakLabel).getText().startsWith("Peak: -")) << "heard on input 8";

  const auto& names = live().names_mic;
  // Cancelling at the first prompt is enough here: the measurement got as far as asking for a
  // position with this offset.
  ui->expectAlert("Measuring", "Get ready to measure microphone position: 1 (" + juce::String(names[0]) + ")",
                  "Cancel");
  input.click(child<juce::Button>(measureButtonChild));
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  // Choosing a device with four inputs lowers the stored 7 to 3 without any typing, and from then
  // on a typed 5 is held to 3 as well.
  ASSERT_TRUE(input.chooseComboItem(child<juce::ComboBox>(inputBoxChild), "Sim Mic Box"));  // 4 inputs
  EXPECT_EQ(offset.getText(), "3");
  EXPECT_EQ(live().input_offset, 3);
  EXPECT_EQ(working().input_offset, 3);
  ASSERT_TRUE(input.typeInto(offset, "5"));
  EXPECT_EQ(live().input_offset, 3);
}

// A sound card that cannot start says why: here the output device lost its
// outputs since it was chosen.
TEST_F(CardInputs, ASoundCardThatCannotStartSaysWhy) {
  start();
  // Changed after the program has started, so the device chosen is still the first one, which now
  // has eight inputs and no outputs. The number 0 in the expected message is that output count.
  card.setDevices({{"Sim Duplex 8x8", 8, 0}, {"Sim Mic Box", 4, 0}, {"Sim Speaker Box", 0, 16}}, 0, 2);
  const auto& names = live().names_mic;
  // The prompt comes before the sound card is started, so it has to be answered with Continue for
  // the error to appear.
  ui->expectAlert("Measuring", "Get ready to measure microphone position: 1 (" + juce::String(names[0]) + ")",
                  "Continue");
  ui->expectAlert("ERROR!",
                  "Failed to start soundcard:\n\n"
                  "Device does not support enough output channels!\n  (maxOutputChannels = 0)",
                  "OK");
  input.click(child<juce::Button>(measureButtonChild));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(programState().measurementData.empty());
}

// A project saved beside a card of more inputs opens with its offset held
// to this one, and says so.
TEST_F(CardInputs, AnOpenedProjectsOffsetIsHeldToTheCard) {
  start();
  // Works on a copy, since the project file is edited below.
  const std::string project = fixture::copyProject(scratch.path("data"));
  ASSERT_FALSE(project.empty());
  std::string text = testsupport::readFile(project);
  const size_t at = text.find("input_offset");
  ASSERT_NE(at, std::string::npos);
  // Replaces the text from the key to the end of its line and leaves the line break, so the rest
  // of the project stays as it was.
  text.replace(at, text.find('\n', at) - at, "input_offset = 100");
  ASSERT_TRUE(testsupport::writeFile(project, text));
  ui->answerChooser(juce::File(project));
  ui->expectAlert("Warning!", "Values outside what the program can set were replaced: input_offset.", "OK");
  // The file and the answer to the warning are arranged beforehand, because both dialogs come up
  // while this key press is handled.
  input.press(window(), juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(live().input_offset, 7);
  EXPECT_EQ(child<juce::Label>(inputOffsetValue).getText(), "7");
}

}  // namespace
