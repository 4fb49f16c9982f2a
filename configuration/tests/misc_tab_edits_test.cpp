// What each edit of the Misc tab sends to the simulated box, and how the
// tab is refreshed from the program's records.

#include <algorithm>
#include <cstring>
#include <optional>

#include "VOQControlsComponent.h"
#include "base/clock.h"
#include "tab_test_support.h"
#include "testsupport/user_input.h"
#include "ui/services.h"

namespace {

// The box's gain code of a level: round(dB * 20 + 1920), little-endian.
std::vector<uint8_t> gainCode(double dB) {
  const auto code = static_cast<int>(std::lround(dB * 20.0 + 1920.0));
  return {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
}

std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

int countOf(const std::vector<std::string>& addresses, const std::string& address) {
  return static_cast<int>(std::count(addresses.begin(), addresses.end(), address));
}

// While it lives, the program's alerts are its real windows. Each time the
// communication-error window shows, it notes whether the window took the
// keyboard focus, reconnects the box (clears its faults) and clicks "Retry"
// in it; any other window is noted and closed.
class RealAlertWindows final : private juce::Timer {
 public:
  explicit RealAlertWindows(sim::Box& simulatedBox) : box(simulatedBox), scripted(ui::install(nullptr)) {
    startTimer(20);
  }
  ~RealAlertWindows() override { ui::install(std::move(scripted)); }
  RealAlertWindows(const RealAlertWindows&) = delete;
  RealAlertWindows& operator=(const RealAlertWindows&) = delete;

  int retries() const { return retried; }
  bool tookTheFocus() const { return focused; }
  const juce::StringArray& others() const { return otherTitles; }

 private:
  void timerCallback() override {
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    if (alert == nullptr || !alert->isShowing() || answering) return;
    const juce::ScopedValueSetter<bool> busy(answering, true);
    if (alert->getName() != communicationError) {
      otherTitles.add(alert->getName());
      alert->exitModalState(0);
      return;
    }
    focused = alert->hasKeyboardFocus(true);
    box.clearFaults();
    for (auto* child : alert->getChildren())
      if (auto* button = dynamic_cast<juce::TextButton*>(child);
          button && button->getButtonText() == "Retry") {
        ++retried;
        testsupport::UserInput().click(*button);
        return;
      }
  }

  sim::Box& box;
  std::unique_ptr<ui::Services> scripted;
  bool answering = false;
  bool focused = false;
  int retried = 0;
  juce::StringArray otherTitles;
};

class MiscTab : public ConfigurationApp {
 protected:
  void startOn(uint16_t model = VOQ_MODEL_VOQ08A) {
    box.setPersona(sim::defaultPersona(model));
    startConnectedOn(VOQMainComponent::miscIndex);
  }
  VOQControlsComponent& misc() { return mainComponent().misc(); }
  template <typename T>
  T& setupControl(VOQSetupGroup::Row row) {
    return misc().setup().control<T>(row);
  }
  juce::Label& infoText(VOQInfoGroup::Item item) { return misc().info().value(item); }
  // One whole setup written and the preset applied after it.
  void expectOneSetupWrite() {
    const auto addresses = tabtest::writeAddresses(box);
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.front(), "(0,0)");
    EXPECT_EQ(countOf(addresses, "(0,0)"), 1);
    EXPECT_EQ(addresses.back(), "(2,14)");
  }
  // Selects what the field holds and types the text one key at a time,
  // the message loop running between the keys as it does for a user; hands
  // back how far the project clock moved at each key.
  std::vector<uint64_t> typeKeyByKey(juce::TextEditor& editor, const juce::String& text) {
    testsupport::UserInput input;
    if (!input.clickToFocus(editor)) {
      ADD_FAILURE() << "the click did not give the field the focus";
      return {};
    }
    box.clearLogs();
    input.press(editor, juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
    std::vector<uint64_t> waits;
    for (auto key : text) {
      const uint64_t before = base_clock_now_us();
      input.press(editor, juce::KeyPress(0, {}, key));
      waits.push_back(base_clock_now_us() - before);
    }
    EXPECT_TRUE(editor.hasKeyboardFocus(false)) << "the focus left the field";
    EXPECT_EQ(editor.getText(), text);
    return waits;
  }
};

}  // namespace

TEST_F(MiscTab, VolumeRisesByAtMostOneDecibelPerChange) {
  startOn();
  auto& volume = misc().controls().volumeSlider();
  ASSERT_EQ(volume.getValue(), -40.0);

  tabtest::dragTo(volume, -30.0);
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, -39.0f);
  EXPECT_EQ(volume.getValue(), -39.0);
  // The whole control record, written once: input, volume, mute.
  EXPECT_EQ(tabtest::writeAddresses(box), (std::vector<std::string>{"(1,1)", "(1,2)", "(1,5)"}));
  EXPECT_EQ(head(box.value(1, 2), 2), gainCode(-39.0));

  // Three value changes in one drag rise by three steps at most.
  box.clearLogs();
  tabtest::dragThrough(volume, {-38.0, -37.0, -20.0});
  EXPECT_EQ(volume.getValue(), -36.0);
  EXPECT_EQ(countOf(tabtest::writeAddresses(box), "(1,2)"), 3);
  EXPECT_EQ(head(box.value(1, 2), 2), gainCode(-36.0));

  // Lowering is not limited.
  tabtest::dragTo(volume, -60.0);
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, -60.0f);
  EXPECT_EQ(head(box.value(1, 2), 2), gainCode(-60.0));
}

TEST_F(MiscTab, InputMuteAndPresetChoicesSendTheirRecords) {
  startOn();
  const float volume = state().currentControl.volume_dB;
  tabtest::choose(misc().controls().inputMenu(), 3);
  EXPECT_EQ(state().currentControl.input, 2u);
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, volume);
  EXPECT_EQ(tabtest::writeAddresses(box), (std::vector<std::string>{"(1,1)", "(1,2)", "(1,5)"}));
  EXPECT_EQ(head(box.value(1, 1), 1), std::vector<uint8_t>{2});

  box.clearLogs();
  tabtest::click(misc().controls().muteSwitch());
  EXPECT_EQ(state().currentControl.mute, 1);
  EXPECT_EQ(head(box.value(1, 5), 1), std::vector<uint8_t>{1});
  EXPECT_EQ(head(box.value(1, 2), 2), gainCode(volume));

  // The preset list edits the current input's preset (input 3 now).
  box.clearLogs();
  tabtest::choose(misc().controls().presetMenu(), 2);
  EXPECT_EQ(state().currentInputs.inputs[2].preset, 1);
  for (const auto& w : tabtest::writes(box)) {
    EXPECT_EQ(w.group, 3);
    EXPECT_EQ(w.payload[0], 2) << "input of write (3," << w.index << ")";
  }
  EXPECT_EQ(head(box.value(3, 6, {2}), 1), std::vector<uint8_t>{1});
}

TEST_F(MiscTab, HiddenCurrentInputAndPresetAreListedInRed) {
  startOn();
  auto& inputs = state().currentInputs;
  const uint32_t current = state().currentControl.input;
  inputs.inputs[(current + 1) % inputs.num_inputs].hide = 1;
  int shown = 0;
  for (unsigned i = 0; i < inputs.num_inputs; ++i) shown += inputs.inputs[i].hide == 0;
  inputs.inputs[current].hide = 1;
  state().currentPresets.presets[inputs.inputs[current].preset].hide = 1;
  mainComponent().updateControls(nullptr, nullptr, nullptr);

  auto& inputList = misc().controls().inputMenu();
  EXPECT_EQ(inputList.getSelectedId(), static_cast<int>(current) + 1);
  EXPECT_EQ(inputList.getNumItems(), shown);
  EXPECT_EQ(inputList.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
  auto& presetList = misc().controls().presetMenu();
  EXPECT_EQ(presetList.getSelectedId(), inputs.inputs[current].preset + 1);
  EXPECT_EQ(presetList.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));

  // Shown again, the lists take the normal colour back.
  inputs.inputs[current].hide = 0;
  state().currentPresets.presets[inputs.inputs[current].preset].hide = 0;
  mainComponent().updateControls(nullptr, nullptr, nullptr);
  EXPECT_NE(inputList.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
  EXPECT_NE(presetList.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
  EXPECT_TRUE(box.writeLog().empty());
}

TEST_F(MiscTab, CommonInputSettingsGoOutInTheirOrder) {
  startOn();
  tabtest::choose(setupControl<juce::ComboBox>(VOQSetupGroup::phonoType), 4);
  EXPECT_EQ(state().currentInputs.phono_type, 3);
  EXPECT_EQ(tabtest::writeAddresses(box), (std::vector<std::string>{"(3,8)", "(3,11)", "(3,9)", "(3,10)"}));
  EXPECT_EQ(head(box.value(3, 8), 1), std::vector<uint8_t>{3});

  box.clearLogs();
  tabtest::choose(setupControl<juce::ComboBox>(VOQSetupGroup::analogFilter), 2);
  tabtest::choose(setupControl<juce::ComboBox>(VOQSetupGroup::usbAudioClass), 2);
  EXPECT_EQ(state().currentInputs.analog_filter, 1);
  EXPECT_EQ(state().currentInputs.usb_audio_class, 1);
  EXPECT_EQ(tabtest::writeAddresses(box).size(), 8u);
}

TEST_F(MiscTab, NamesAreCommittedByReturnOrFocusLossNotByEscape) {
  startOn();
  useTwoRooms();
  auto& network = setupControl<juce::TextEditor>(VOQSetupGroup::networkName);
  // Text the program sets is not filtered; the commit makes it legal.
  network.setText("lounge_1", false);
  tabtest::pressReturn(network);
  EXPECT_STREQ(state().currentInputs.dlna_name, "LOUNGE 1");
  EXPECT_EQ(network.getText(), "LOUNGE 1");
  EXPECT_EQ(tabtest::writeAddresses(box), (std::vector<std::string>{"(3,8)", "(3,11)", "(3,9)", "(3,10)"}));
  const auto name = box.value(3, 10);
  EXPECT_EQ(std::string(name.begin(), name.begin() + 9), std::string("LOUNGE 1\0", 9));

  auto& room = misc().rooms().room(1).name;
  box.clearLogs();
  room.setText("an escaped name", false);
  room.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
  tabtest::pump();
  EXPECT_TRUE(box.writeLog().empty());

  room.setText("a room name of twenty", false);
  room.focusLost(juce::Component::focusChangedByMouseClick);
  tabtest::pump();
  EXPECT_STREQ(state().currentSetup.room_name[1], "A ROOM NAME OF");
  EXPECT_EQ(room.getText(), "A ROOM NAME OF");
  expectOneSetupWrite();
  const auto stored = box.value(1, 8, {1});
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 15), std::string("A ROOM NAME OF\0", 15));
}

TEST_F(MiscTab, RemoteIdIsStoredAtEveryChangeAndShownAsStored) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  tabtest::type(editor, "12");
  EXPECT_EQ(state().currentSetup.remote_id, 12);
  tabtest::pressReturn(editor);
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 12);

  editor.selectAll();
  editor.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
  tabtest::pump();
  EXPECT_EQ(state().currentSetup.remote_id, 0);
  EXPECT_EQ(editor.getText(), "0");

  for (const char* digit : {"0", "0", "7"}) tabtest::type(editor, digit);
  EXPECT_EQ(state().currentSetup.remote_id, 7);
  EXPECT_EQ(editor.getText(), "7");

  // A long pasted number is refused whole: the identifier stays.
  juce::SystemClipboard::copyTextToClipboard("4294967296");
  editor.moveCaretToEnd();
  editor.paste();
  tabtest::pump();
  EXPECT_EQ(editor.getText(), "7");
  EXPECT_EQ(state().currentSetup.remote_id, 7);
  tabtest::pressReturn(editor);
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 7);
}

// The box takes a second to answer the setup's last write ("forget
// changes"). Keys typed into Remote ID never wait for it: the box gets the
// number once typing pauses, in one whole setup write.
TEST_F(MiscTab, RemoteIdTypedKeyByKeyNeverWaitsForTheBox) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  for (const uint64_t wait_us : typeKeyByKey(editor, "200"))
    EXPECT_EQ(wait_us, 0u) << "a key waited for the box";
  EXPECT_EQ(editor.getText(), "200");
  EXPECT_EQ(state().currentSetup.remote_id, 200);
  EXPECT_TRUE(box.writeLog().empty()) << "sent while typing";

  // Typing pauses; the write goes out on its own thread and ends with the
  // preset applied.
  base_sleep_us(VOQDeferredWrite::typingPause_us);
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [this] { return countOf(tabtest::writeAddresses(box), "(2,14)") == 1; }, 10000));
  expectOneSetupWrite();
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 200);
  EXPECT_TRUE(editor.hasKeyboardFocus(false));
}

// Keys typed while the held write waits for the box's answer to "forget
// changes" show at once; the number they make goes out after that write,
// and the box ends with it.
TEST_F(MiscTab, KeysTypedWhileTheHeldWriteIsOutShowAtOnce) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  const auto count = [this](const std::string& address) {
    return countOf(tabtest::writeAddresses(box), address);
  };
  // Leaving the field sends at once. The window's late focus event may take
  // the focus away meanwhile; the test then starts again.
  struct FocusLosses final : juce::TextEditor::Listener {
    explicit FocusLosses(juce::TextEditor& watched) : field(watched) { field.addListener(this); }
    ~FocusLosses() override { field.removeListener(this); }
    void textEditorFocusLost(juce::TextEditor&) override { ++count; }
    juce::TextEditor& field;
    int count = 0;
  } losses{editor};
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt types another number: the one before may have reached
    // the box. The first key goes out, the next two follow.
    const char* const numbers[] = {"200", "100", "250"};
    const juce::String number = numbers[attempt];
    const int first = number.substring(0, 1).getIntValue();
    std::vector<uint64_t> waits;
    juce::String shown;
    int appliedMeanwhile = 0;
    int firstOnBox = 0;
    {
      // Time passes only while the test waits: the box cannot answer while
      // the keys are typed.
      base::ClockParticipant test;
      typeKeyByKey(editor, juce::String(first));
      losses.count = 0;
      base_sleep_us(VOQDeferredWrite::typingPause_us);
      // On a loaded machine the held write's first check can miss the
      // program's first seconds while the test holds the clock; the test
      // then starts again too.
      if (!testsupport::pumpMessagesUntil([&] { return count("(0,22)") == 1; }, 10000)) continue;
      testsupport::UserInput input;
      for (const auto key : number.substring(1)) {
        const uint64_t before = base_clock_now_us();
        input.press(editor, juce::KeyPress(0, {}, key));
        waits.push_back(base_clock_now_us() - before);
      }
      shown = editor.getText();
      appliedMeanwhile = count("(2,14)");
      firstOnBox = head(box.value(0, 3), 2)[1];
    }
    ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return count("(2,14)") >= 2; }, 10000));
    delegate().flushPendingWrites();
    if (losses.count > 0) continue;

    EXPECT_EQ(waits, (std::vector<uint64_t>{0, 0})) << "a key waited for the box";
    EXPECT_EQ(shown, number);
    EXPECT_EQ(appliedMeanwhile, 0) << "the held write ended before the keys showed";
    EXPECT_EQ(firstOnBox, first);
    EXPECT_EQ(count("(0,3)"), 2);
    EXPECT_EQ(head(box.value(0, 3), 2)[1], number.getIntValue());
    EXPECT_EQ(state().currentSetup.remote_id, number.getIntValue());
    return;
  }
  FAIL() << "the held write did not go out, or the field lost the focus, at every attempt";
}

// Leaving the field sends at once; so does any other transfer or command,
// after which the box holds what was typed before what came later.
TEST_F(MiscTab, ATypedRemoteIdGoesOutBeforeAnythingElse) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  testsupport::UserInput input;
  typeKeyByKey(editor, "42");
  input.press(editor, juce::KeyPress(juce::KeyPress::tabKey));
  EXPECT_FALSE(editor.hasKeyboardFocus(false));
  expectOneSetupWrite();
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 42);

  // Saving with Ctrl+S from the field: the box and the file hold the same.
  typeKeyByKey(editor, "43");
  const auto path = scratch.path("home/typed.voq");
  ui->answerChooser(juce::File(path));
  input.press(editor, juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 43);
  voq_setup saved;
  ASSERT_EQ(voq_config_load_setup(&saved, path.c_str(), VOQ_MODEL_VOQ08A), VOQ_OK);
  EXPECT_EQ(saved.remote_id, 43);

  // A balance dragged right after typing reaches the box after the setup.
  typeKeyByKey(editor, "44");
  auto& balance = misc().adhoc().balanceSlider();
  input.drag(balance, {balance.getWidth() / 2, balance.getHeight() / 2},
             {balance.getWidth() - 2, balance.getHeight() / 2});
  const auto addresses = tabtest::writeAddresses(box);
  const auto setupAt = std::find(addresses.begin(), addresses.end(), "(0,3)");
  const auto balanceAt = std::find(addresses.begin(), addresses.end(), "(1,11)");
  ASSERT_NE(setupAt, addresses.end());
  ASSERT_NE(balanceAt, addresses.end());
  EXPECT_LT(setupAt, balanceAt);
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 44);
}

// A typed edit that cannot reach the box brings up the communication-error
// dialog as every write does; after "Retry" the box gets what was typed.
TEST_F(MiscTab, ATypedRemoteIdThatFailsToArriveIsSentAgainAfterRetry) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 0, 3));
  ui->expectAlert(communicationError, "*", "Retry", [this](juce::Component*) { box.clearFaults(); });
  testsupport::UserInput input;
  ASSERT_TRUE(input.typeInto(editor, "31"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  ASSERT_TRUE(state().connected());
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 31);
}

// The box stops answering while the held write of 1 is out, and 2 is
// typed meanwhile. The program's own communication-error window takes the
// focus from the field, as it does for a user; the user reconnects and
// clicks "Retry". The box gets the failed write again, then the number the
// field and the records show.
TEST_F(MiscTab, AfterRetryTheBoxGetsTheLastRemoteIdTyped) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  const auto count = [this](const std::string& address) {
    return countOf(tabtest::writeAddresses(box), address);
  };
  // The box takes a second to answer the setup's "forget changes"; the
  // preset applied after it gets no answer.
  const auto writeOut = [&count] { return count("(0,22)") == 1; };
  RealAlertWindows alerts{box};
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 2, 14));
  {
    // Time passes only while the test waits: the write stays out while the
    // second key is typed.
    base::ClockParticipant test;
    typeKeyByKey(editor, "1");
    base_sleep_us(VOQDeferredWrite::typingPause_us);
    ASSERT_TRUE(testsupport::pumpMessagesUntil(writeOut, testsupport::UserInput::patienceMs));
    testsupport::UserInput().press(editor, juce::KeyPress(0, {}, '2'));
    ASSERT_EQ(editor.getText(), "12");
    EXPECT_EQ(state().currentSetup.remote_id, 12);
    EXPECT_EQ(head(box.value(0, 3), 2)[1], 1);
  }
  // The failed write, that write sent again, then the waiting one, which
  // ends with the preset applied.
  testsupport::pumpMessagesUntil(
      [&] {
        const auto addresses = tabtest::writeAddresses(box);
        return alerts.retries() > 0 && count("(0,3)") >= 3 && addresses.back() == "(2,14)";
      },
      testsupport::UserInput::patienceMs);
  EXPECT_EQ(alerts.retries(), 1);
  EXPECT_TRUE(alerts.tookTheFocus()) << "the window did not take the focus from the field";
  EXPECT_EQ(alerts.others(), juce::StringArray());
  ASSERT_TRUE(state().connected());
  EXPECT_EQ(editor.getText(), "12");
  EXPECT_EQ(state().currentSetup.remote_id, 12);
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 12) << "the box holds another number than the window";
}

// Typed with real key events: select all, then 9. Only 9 reaches the box,
// never the 0 of an emptied field.
TEST_F(MiscTab, RemoteIdTypedOverASelectionReplacesIt) {
  startOn();
  auto& editor = setupControl<juce::TextEditor>(VOQSetupGroup::remoteId);
  editor.selectAll();
  tabtest::type(editor, "200");
  tabtest::pressReturn(editor);
  ASSERT_EQ(state().currentSetup.remote_id, 200);
  box.clearLogs();

  testsupport::UserInput input;
  ASSERT_TRUE(input.typeInto(editor, "9"));
  EXPECT_EQ(editor.getText(), "9");
  EXPECT_EQ(state().currentSetup.remote_id, 9);
  EXPECT_EQ(head(box.value(0, 3), 2)[1], 9);
  for (const auto& write : box.writeLog()) {
    if (write.group != 0 || write.index != 3) continue;
    EXPECT_EQ(write.payload[1], 9);
  }
}

TEST_F(MiscTab, SlidersSendOnceWhenTheDragEnds) {
  startOn();
  auto& er = misc().clarity().band(0).er;
  const float y = 0.5f * static_cast<float>(er.getHeight());
  const juce::Point<float> from{er.getPositionOfValue(er.getValue()), y};
  er.mouseDown(widgettest::mouseAt(er, from, from));
  for (double v : {30.0, 40.0, 50.0})
    er.mouseDrag(widgettest::mouseAt(er, {er.getPositionOfValue(v), y}, from));
  EXPECT_TRUE(box.writeLog().empty()) << "sent while dragging";
  er.mouseUp(widgettest::mouseAt(er, {er.getPositionOfValue(50.0), y}, from));

  EXPECT_FLOAT_EQ(state().currentSetup.clarity_er_ms[0], 50.0f);
  expectOneSetupWrite();
  // Early reflections of band 1: sub-index 1, round(ms * 0.2).
  EXPECT_EQ(head(box.value(2, 19, {1}), 1), std::vector<uint8_t>{10});

  // A typed value counts as a completed drag.
  box.clearLogs();
  tabtest::typeValue(misc().clarity().band(2).reverbGain, "-7.5");
  EXPECT_FLOAT_EQ(state().currentSetup.clarity_r_gain_dB[2], -7.5f);
  expectOneSetupWrite();

  box.clearLogs();
  tabtest::dragTo(setupControl<juce::Slider>(VOQSetupGroup::displayBrightness), 0.5);
  EXPECT_FLOAT_EQ(state().currentSetup.display_brightness, 0.5f);
  EXPECT_EQ(head(box.value(0, 0), 1), std::vector<uint8_t>{50});
}

TEST_F(MiscTab, AdhocValuesApplyThePresetOnlyForTheBalance) {
  startOn();
  tabtest::typeValue(misc().adhoc().subGainSlider(), "2.5");
  EXPECT_FLOAT_EQ(state().currentAdhoc.sub_gain_dB, 2.5f);
  EXPECT_EQ(tabtest::writeAddresses(box), (std::vector<std::string>{"(1,11)", "(1,10)"}));

  box.clearLogs();
  tabtest::typeValue(misc().adhoc().balanceSlider(), "-3");
  EXPECT_FLOAT_EQ(state().currentAdhoc.balance, -3.0f);
  EXPECT_EQ(tabtest::writeAddresses(box), (std::vector<std::string>{"(1,11)", "(1,10)", "(2,14)"}));
  EXPECT_EQ(head(box.value(1, 11), 1), std::vector<uint8_t>{97});
}

TEST_F(MiscTab, SwitchesAndSetupListsSendTheSetup) {
  startOn();
  useTwoRooms();
  const struct {
    const char* name;
    juce::ToggleButton& button;
    int32_t voq_setup::*field;
  } switches[] = {{"volume lock", misc().controls().volumeLockSwitch(), &voq_setup::volume_off},
                  {"display sleep", setupControl<juce::ToggleButton>(VOQSetupGroup::displaySleep),
                   &voq_setup::display_sleep},
                  {"remote pairing", setupControl<juce::ToggleButton>(VOQSetupGroup::remotePairing),
                   &voq_setup::remote_pairing},
                  {"lock settings", setupControl<juce::ToggleButton>(VOQSetupGroup::lockSettings),
                   &voq_setup::lock_settings},
                  {"clarity tuning", misc().clarity().tuningSwitch(), &voq_setup::clarity_tuning}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.name);
    box.clearLogs();
    const int32_t before = state().currentSetup.*s.field;
    tabtest::click(s.button);
    EXPECT_EQ(state().currentSetup.*s.field, before ? 0 : 1);
    expectOneSetupWrite();
  }

  box.clearLogs();
  tabtest::click(misc().rooms().room(1).mute);
  EXPECT_EQ(state().currentSetup.room_mute[1], 1);
  EXPECT_EQ(head(box.value(1, 6, {1}), 1), std::vector<uint8_t>{1});

  box.clearLogs();
  tabtest::typeValue(misc().rooms().room(0).gain, "-12.5");
  EXPECT_FLOAT_EQ(state().currentSetup.room_gain_dB[0], -12.5f);
  expectOneSetupWrite();

  box.clearLogs();
  tabtest::choose(setupControl<juce::ComboBox>(VOQSetupGroup::lineLevel), 1);
  tabtest::choose(setupControl<juce::ComboBox>(VOQSetupGroup::outputDigital), 2);
  EXPECT_EQ(state().currentSetup.line_level, 0);
  EXPECT_EQ(state().currentSetup.output_digital, 1);
  EXPECT_EQ(head(box.value(0, 23), 1), std::vector<uint8_t>{1});
}

TEST_F(MiscTab, ForgetChangesSwitchedOnStoresPermanentlyInATask) {
  startOn();
  tabtest::click(setupControl<juce::ToggleButton>(VOQSetupGroup::forgetChanges));
  EXPECT_EQ(state().currentSetup.save_off, 1);
  EXPECT_EQ(count("task", "Saving VOQ settings permanently..."), 1);
  EXPECT_EQ(head(box.value(0, 22), 1), std::vector<uint8_t>{1});
  tabtest::click(setupControl<juce::ToggleButton>(VOQSetupGroup::forgetChanges));
  EXPECT_EQ(count("task", "Saving VOQ settings permanently..."), 1);
}

TEST_F(MiscTab, RoomsAndSubGainFollowTheLoudspeakerFormat) {
  startOn();
  auto roomEnabled = [this](int k) { return misc().rooms().room(k).gain.isEnabled(); };
  // One room: the whole group is off.
  EXPECT_FALSE(misc().rooms().isEnabled());
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(roomEnabled(k));
  EXPECT_TRUE(misc().adhoc().subGainSlider().isEnabled());

  // Three rooms without subwoofer.
  voq_speaker_format format = state().currentSetup.speaker_format;
  format.speaker_fmt = 0;
  format.sub = 0;
  format.multi_room = 1;
  format.fl_map = 0x1 | 0x4 | 0x10;
  format.fr_map = 0x2 | 0x8 | 0x20;
  delegate().setSpeakerFormat(format);
  EXPECT_TRUE(misc().rooms().isEnabled());
  EXPECT_TRUE(roomEnabled(0));
  EXPECT_TRUE(roomEnabled(1));
  EXPECT_TRUE(roomEnabled(2));
  EXPECT_FALSE(roomEnabled(3));
  EXPECT_FALSE(misc().rooms().room(3).name.isEnabled());
  EXPECT_FALSE(misc().adhoc().subGainSlider().isEnabled());
  EXPECT_FALSE(misc().adhoc().subGainCaption().isEnabled());
}

TEST_F(MiscTab, ChannelMapShowsEveryOutputOfTheModel) {
  startOn();
  auto& table = misc().channelMap();
  ASSERT_EQ(table.getNumRows(), 8);
  EXPECT_EQ(table.cellText(0, VOQChannelMapTable::numberColumn), "1");
  EXPECT_EQ(table.cellText(0, VOQChannelMapTable::connectorColumn), "FL");
  EXPECT_EQ(table.cellText(0, VOQChannelMapTable::channelColumn), "FL");
  EXPECT_EQ(table.cellText(7, VOQChannelMapTable::channelColumn), "SUB");
  // The box's "5-I" leaves outputs 6 and 7 unused: number and connector only.
  EXPECT_EQ(table.cellText(5, VOQChannelMapTable::numberColumn), "6");
  EXPECT_NE(table.cellText(5, VOQChannelMapTable::connectorColumn), "");
  EXPECT_EQ(table.cellText(5, VOQChannelMapTable::channelColumn), "");
}

TEST(ChannelMapTable, HasNoRowsBeforeItIsShownAndFitsSixteen) {
  VOQChannelMapTable table;
  table.setSize(230, 392);
  EXPECT_EQ(table.getNumRows(), 0);
  EXPECT_EQ(table.getTable().getHeaderHeight(), 21);
  voq_speaker_format format{};
  table.show(VOQ_MODEL_VOQ16A, format, 16);
  EXPECT_EQ(table.getTable().getHeight(), 21 + 16 * 22);  // 373, below its 392-pixel slot
  const auto& header = table.getTable().getHeader();
  EXPECT_EQ(header.getNumColumns(true), 3);
  EXPECT_EQ(header.getColumnName(2), "Connector");
  EXPECT_EQ(header.getColumnWidth(3), 80);
}

TEST_F(MiscTab, VersionTexts) {
  startOn();
  const struct {
    int model, revision, flags;
    const char* expected;
  } cases[] = {{2113, 1, 0x80, "VOQ08A MK2 AES OUT"},
               {2113, 2, 0, "VOQ08A MK3"},
               {4161, 5, 0x80, "VOQ16A MK3 AES OUT"},
               {1089, 0, 0x80, "VOQ04A prototype"}};
  for (const auto& c : cases) {
    voq_version version = state().currentVersion;
    version.model_code = c.model;
    version.hardware_revision = static_cast<uint8_t>(c.revision);
    version.hardware_flags = static_cast<uint8_t>(c.flags);
    misc().updateVersionInfo(version);
    EXPECT_EQ(infoText(VOQInfoGroup::model).getText(), c.expected);
  }
  voq_version version{};
  version.firmware_major = 4;
  version.firmware_patch = 1;
  version.dsp_major = 6;
  version.hdmi_hardware = 0x38;
  version.hdmi_firmware_major = 46;
  version.hdmi_firmware_minor = 52;
  version.nmr_major = 1;
  version.nmr_minor = 7;
  version.nmr_build1 = 210;
  version.nmr_build2 = 4;
  misc().updateVersionInfo(version);
  EXPECT_EQ(infoText(VOQInfoGroup::firmwareVersion).getText(), "4.0.1");
  EXPECT_EQ(infoText(VOQInfoGroup::dspVersion).getText(), "6.0");
  EXPECT_EQ(infoText(VOQInfoGroup::hdmiVersion).getText(), "38-2E-34");
  EXPECT_EQ(infoText(VOQInfoGroup::networkModuleVersion).getText(), "1.7 210 004");
  EXPECT_EQ(infoText(VOQInfoGroup::ipAddress).getText(), "192.168.1.23");
  EXPECT_EQ(infoText(VOQInfoGroup::macAddress).getText(), "00 1E C0 4A 10 2B");
}

// ==== The network read while the tab is built ====

TEST_F(ConfigurationApp, MiscTabReadsTheNetworkAgainAfterRetry) {
  box.injectFault([] {
    auto fault = sim::Fault::onAddress(sim::FaultKind::FailedWrite, 1, 4);
    fault.times = 1;
    return fault;
  }());
  ui->expectAlert(communicationError, "*", "Retry");
  start();
  ASSERT_TRUE(state().connected());
  EXPECT_EQ(mainComponent().misc().info().value(VOQInfoGroup::ipAddress).getText(), "192.168.1.23");
}

TEST_F(ConfigurationApp, MiscTabShowsZeroAddressesAfterGoingOffline) {
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 1, 4));
  ui->expectAlert(communicationError, "*", "Go to Offline Mode");
  start();
  EXPECT_FALSE(state().connected());
  auto& info = mainComponent().misc().info();
  EXPECT_EQ(info.value(VOQInfoGroup::ipAddress).getText(), "0.0.0.0");
  EXPECT_EQ(info.value(VOQInfoGroup::macAddress).getText(), "00 00 00 00 00 00");
}

// ==== Offline ====

TEST_F(ConfigurationApp, OfflineMiscEditsChangeTheRecordsAndSendNothing) {
  startOffline("VOQ 8");
  ASSERT_FALSE(state().connected());
  box.setPresence(sim::Presence::Application);
  box.clearLogs();
  auto& misc = mainComponent().misc();
  auto& setup = misc.setup();
  EXPECT_EQ(misc.info().value(VOQInfoGroup::ipAddress).getText(), "0.0.0.0");
  EXPECT_EQ(misc.info().value(VOQInfoGroup::macAddress).getText(), "00 00 00 00 00 00");
  auto& network = setup.control<juce::TextEditor>(VOQSetupGroup::networkName);
  EXPECT_EQ(network.getTextToShowWhenEmpty(), "VOQ 8");

  const float volume = state().currentControl.volume_dB;
  tabtest::dragTo(misc.controls().volumeSlider(), volume + 10.0);
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, volume + 1.0f);
  tabtest::typeValue(misc.clarity().band(1).reverbTime, "1500");
  EXPECT_FLOAT_EQ(state().currentSetup.clarity_rt60_ms[1], 1500.0f);
  network.setText("den", false);
  tabtest::pressReturn(network);
  EXPECT_STREQ(state().currentInputs.dlna_name, "DEN");
  tabtest::type(setup.control<juce::TextEditor>(VOQSetupGroup::remoteId), "9");
  EXPECT_EQ(state().currentSetup.remote_id, 9);
  tabtest::click(setup.control<juce::ToggleButton>(VOQSetupGroup::lockSettings));
  EXPECT_EQ(state().currentSetup.lock_settings, 1);
  tabtest::choose(setup.control<juce::ComboBox>(VOQSetupGroup::phonoType), 2);
  EXPECT_EQ(state().currentInputs.phono_type, 1);
  tabtest::typeValue(misc.adhoc().balanceSlider(), "4");
  EXPECT_FLOAT_EQ(state().currentAdhoc.balance, 4.0f);
  tabtest::click(setup.control<juce::ToggleButton>(VOQSetupGroup::forgetChanges));
  EXPECT_EQ(state().currentSetup.save_off, 1);

  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_EQ(count("task", "Saving VOQ settings permanently..."), 0);
}

// Typed into the window with the keyboard and Return: a whole number, with
// or without the unit, is held to the range (-20 to 0 dB in steps of 0.1)
// and sent; other text leaves the gain, the record and the box as they were.
TEST_F(MiscTab, TypedTextIsReadWholeOrChangesNoGain) {
  startOn();
  auto& gain = misc().clarity().band(0).reverbGain;
  auto* valueBox = tabtest::childOfType<juce::Label>(gain);
  ASSERT_NE(valueBox, nullptr);
  testsupport::UserInput input;
  const struct {
    const char* typed;
    std::optional<float> gain_dB;  // none: refused
  } cases[] = {
      {"abc", {}},      {"-", {}},          {"nan", {}},      {"inf", {}},     {"12k", {}},
      {"0x10", {}},     {"+-5", {}},        {"-3 ms", {}},    {"-3e", {}},     {"-3", -3.0f},
      {"-3 dB", -3.0f}, {"-3dB", -3.0f},    {"-3 db", -3.0f}, {"-1,5", -1.5f}, {"-25e-1", -2.5f},
      {"-1e3", -20.0f}, {"-1e999", -20.0f}, {"1e999", 0.0f},  {"-44", -20.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(input.typeInto(*valueBox, "-7.5"));
    ASSERT_FLOAT_EQ(state().currentSetup.clarity_r_gain_dB[0], -7.5f);
    voq_setup expected = state().currentSetup;
    box.clearLogs();

    ASSERT_TRUE(input.typeInto(*valueBox, c.typed));
    EXPECT_NEAR(gain.getValue(), c.gain_dB.value_or(-7.5f), 1e-6);
    if (c.gain_dB) expected.clarity_r_gain_dB[0] = *c.gain_dB;
    EXPECT_EQ(std::memcmp(&state().currentSetup, &expected, sizeof expected), 0);
    EXPECT_EQ(box.writeLog().empty(), !c.gain_dB);
  }
}
