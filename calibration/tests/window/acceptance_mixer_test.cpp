// A new user's first run of VOQ Calibration without hardware, continued on
// the Tuning page: editing the mixer, what the simulated box holds after
// each edit, the comparison, the reset, reverting to the box, and quitting
// with unsaved changes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AuralizationDialog.h"
#include "BMGTCrossoversPanel.h"
#include "CalibrateLayoutComponent.h"
#include "EQPaneComponent.h"
#include "EQPaneComponentSmall.h"
#include "EQPanel.h"
#include "GainDelayPanel.h"
#include "SplitterBar.h"
#include "VOQCompactChannelComponent.h"
#include "channel_links.h"
#include "device_calibration.h"
#include "first_run_fixture.h"
#include "voq_calibration_access.h"

namespace {

using first_run::FirstRun;
using first_run::forEachComponent;

// The n-th showing component of that type with this component name.
template <typename Widget>
Widget* findNamed(juce::Component& root, const juce::String& name, int n = 0) {
  Widget* found = nullptr;
  forEachComponent(root, [&](juce::Component& c) {
    if (found == nullptr && c.getName() == name && c.isShowing())
      if (auto* widget = dynamic_cast<Widget*>(&c); widget && n-- == 0) found = widget;
  });
  return found;
}

template <typename Widget>
Widget* findFirst(juce::Component& root) {
  Widget* found = nullptr;
  forEachComponent(root, [&](juce::Component& c) {
    if (found == nullptr) found = dynamic_cast<Widget*>(&c);
  });
  return found;
}

VOQCompactChannelComponent* stripOf(juce::Component& root, int channel) {
  VOQCompactChannelComponent* found = nullptr;
  forEachComponent(root, [&](juce::Component& c) {
    if (auto* strip = dynamic_cast<VOQCompactChannelComponent*>(&c); strip && strip->getChannel() == channel)
      found = strip;
  });
  return found;
}

// The items the arrow keys reach in a popup menu, in order.
juce::StringArray reachableItems(const juce::PopupMenu& menu) {
  juce::StringArray items;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    const bool subMenu = item.subMenu != nullptr && item.subMenu->getNumItems() > 0;
    if (item.isEnabled && (subMenu || (item.itemID != 0 && !item.isSectionHeader))) items.add(item.text);
  }
  return items;
}

bool pressIn(juce::Component& window, int keyCode) {
  auto* peer = window.getPeer();
  return peer != nullptr && peer->handleKeyPress(juce::KeyPress(keyCode));
}

// A modal popup menu that a click is about to open and that runs inside
// the click: once it shows, the arrow keys move to the item at the end of
// the path (submenus opened by the right arrow) and Return chooses it.
// Positions come from the menu as the program builds it before the click.
class MenuAnswer {
 public:
  MenuAnswer(const juce::PopupMenu& menu, const juce::StringArray& path) {
    const juce::PopupMenu* level = &menu;
    for (const auto& text : path) {
      if (level == nullptr) break;
      state->positions.push_back(reachableItems(*level).indexOf(text));
      const juce::PopupMenu* next = nullptr;
      for (juce::PopupMenu::MenuItemIterator it(*level); it.next();)
        if (it.getItem().text == text) next = it.getItem().subMenu.get();
      level = next;
    }
    const auto& positions = state->positions;
    valid = static_cast<int>(positions.size()) == path.size() &&
            std::find(positions.begin(), positions.end(), -1) == positions.end();
    if (valid) answerLater(state);
  }
  ~MenuAnswer() { state->tries = maxTries; }

  bool valid = false;
  bool answered() const { return state->answered; }

 private:
  static constexpr int maxTries = 100;
  struct State {
    std::vector<int> positions;
    int tries = 0;
    bool answered = false;
  };

  static void answerLater(std::shared_ptr<State> state) {
    juce::Timer::callAfterDelay(50, [state] { answer(state); });
  }

  static void answer(const std::shared_ptr<State>& state) {
    if (state->tries >= maxTries) return;
    auto* root = juce::Component::getCurrentlyModalComponent();
    if (root == nullptr || root->getPeer() == nullptr || dynamic_cast<juce::ResizableWindow*>(root)) {
      ++state->tries;
      answerLater(state);
      return;
    }
    juce::Component* window = root;
    const auto& positions = state->positions;
    for (size_t level = 0; level < positions.size(); ++level) {
      // Nothing is highlighted in the menu a click opens; a submenu opened
      // by the right arrow starts on its first item.
      const int downs = level == 0 ? positions[level] + 1 : positions[level];
      for (int i = 0; i < downs; ++i) pressIn(*window, juce::KeyPress::downKey);
      if (level + 1 == positions.size()) {
        state->answered = true;
        pressIn(*window, juce::KeyPress::returnKey);
        return;
      }
      pressIn(*window, juce::KeyPress::rightKey);
      auto& desktop = juce::Desktop::getInstance();
      window = desktop.getComponent(desktop.getNumComponents() - 1);
    }
  }

  std::shared_ptr<State> state = std::make_shared<State>();
};

// The box's calibration, read back and converted as "Revert to VOQ" converts
// it, against the project: trims, polarities, sizes, the box's ten cells
// per loudspeaker and both crossovers, at the box's resolution.
::testing::AssertionResult boxHoldsProject(const ProjectState& project) {
  voq_calibration calibration{};
  if (voq_get_calibration(programState().deviceHandle, &calibration) != VOQ_OK)
    return ::testing::AssertionFailure() << "the box's calibration cannot be read";
  DspParams onBox = project.dsp;
  copyDeviceOutputs(onBox, project.measurement, calibration);
  copyDeviceBassManagement(onBox, project.measurement, calibration);
  const DspParams& held = project.dsp;
  for (int j = 0; j < project.measurement.nchan_spk; ++j) {
    auto fail = [&](const char* what, double box, double mixer) {
      return ::testing::AssertionFailure()
             << "loudspeaker " << j << " " << what << ": box " << box << ", mixer " << mixer;
    };
    if (std::fabs(onBox.gain_trim[j] - held.gain_trim[j]) > 0.051f)
      return fail("gain", onBox.gain_trim[j], held.gain_trim[j]);
    if (std::fabs(onBox.delay_trim[j] - held.delay_trim[j]) > 0.0051f)
      return fail("delay", onBox.delay_trim[j], held.delay_trim[j]);
    if (onBox.polarity[j] != held.polarity[j]) return fail("polarity", onBox.polarity[j], held.polarity[j]);
    if (onBox.spk_size[j] != held.spk_size[j]) return fail("size", onBox.spk_size[j], held.spk_size[j]);
    for (int c = 0; c < 10; ++c) {
      const EqCell &a = onBox.eq_cells[j][c], &b = held.eq_cells[j][c];
      if (a.type != b.type) return fail("cell type", a.type, b.type);
      if (b.type == 0) continue;
      if (std::fabs(a.freq - b.freq) > 0.51f) return fail("cell frequency", a.freq, b.freq);
      if (std::fabs(a.gain - b.gain) > 0.051f) return fail("cell gain", a.gain, b.gain);
      if (std::fabs(a.qfct - b.qfct) > 0.0051f) return fail("cell Q", a.qfct, b.qfct);
    }
  }
  for (DspCrossover DspParams::*crossover : {&DspParams::cross_over_1, &DspParams::cross_over_2}) {
    const DspCrossover &a = onBox.*crossover, &b = held.*crossover;
    if (a.order != b.order || std::fabs(a.f_Hz - b.f_Hz) > 0.51f)
      return ::testing::AssertionFailure() << "crossover: box order " << a.order << " at " << a.f_Hz
                                           << " Hz, mixer order " << b.order << " at " << b.f_Hz << " Hz";
  }
  return ::testing::AssertionSuccess();
}

// The box's bytes for a value: u16 little-endian of the rounded value.
std::vector<uint8_t> wordBytes(double x) {
  const long v = std::lround(x);
  return {static_cast<uint8_t>(v & 0xff), static_cast<uint8_t>((v >> 8) & 0xff)};
}

bool sameBytes(const DspParams& a, const DspParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(FirstRun, EditsTheMixerAndTheBoxFollows) {
  start();
  const DspParams atStart = programState().live.dsp;
  measureThreePositions();
  if (HasFatalFailure()) return;
  ProjectState& live = programState().live;
  const MeasurementSettings& measured = live.measurement;
  sim::Box& box = simulation().box();
  const auto boxFollows = [&](const char* after) {
    EXPECT_TRUE(boxHoldsProject(live)) << after;
    EXPECT_TRUE(box.violationLog().empty()) << after << ": " << box.violationLog().front().text;
  };

  // A project file of its own, so "Before" has something to compare with.
  ui->answerChooser(juce::File(scratch.path("first-run.voqc")));
  input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));

  // The Tuning tab, as a user clicks it.
  auto* tuningTab = mainComponent().getTabbedButtonBar().getTabButton(1);
  ASSERT_NE(tuningTab, nullptr);
  input.click(*tuningTab);
  ASSERT_EQ(mainComponent().getCurrentTabIndex(), 1);
  auto* layout = findFirst<CalibrateLayoutComponent>(mainComponent());
  ASSERT_NE(layout, nullptr);
  EQPaneComponent& pane = layout->getFullPane();
  ASSERT_TRUE(pane.isShowing());
  screenshot("4-tuning");

  // 4. A gain and a delay on the first loudspeaker's strip.
  const int first = 0;
  const int output = measured.chmap_spk[first];
  auto* strip = stripOf(pane, first);
  ASSERT_NE(strip, nullptr);
  juce::Slider& gain = strip->getGainSlider();
  const float gainBefore = live.dsp.gain_trim[first];
  input.drag(gain, {static_cast<int>(gain.getPositionOfValue(gainBefore)), gain.getHeight() / 2},
             {static_cast<int>(gain.getPositionOfValue(-3.0)), gain.getHeight() / 2});
  EXPECT_NEAR(live.dsp.gain_trim[first], -3.0f, 0.5f);
  EXPECT_EQ(box.value(4, 0, {static_cast<uint8_t>(output)}),
            wordBytes(live.dsp.gain_trim[first] * 20 + 1920));
  boxFollows("the gain");

  juce::Slider& delay = strip->getDelaySlider();
  const float delayBefore = live.dsp.delay_trim[first];
  input.drag(delay, {static_cast<int>(delay.getPositionOfValue(delayBefore)), delay.getHeight() / 2},
             {static_cast<int>(delay.getPositionOfValue(delayBefore + 5.0)), delay.getHeight() / 2});
  EXPECT_GT(live.dsp.delay_trim[first], delayBefore + 0.005f);
  EXPECT_EQ(box.value(4, 1, {static_cast<uint8_t>(output)}), wordBytes(live.dsp.delay_trim[first] * 100));
  boxFollows("the delay");
  screenshot("4-gain-delay");

  // Two loudspeakers linked through a link preset: the first preset shown
  // and named in "Edit Presets...", chosen, and a click on the first
  // loudspeaker's name opens the link menu, which links the second to it;
  // the gain of one then moves both.
  auto& linkCombo = pane.getGainDelayPanel().getLinkCombo();
  const juce::String preset = "Front pair";
  ui->expectAlert("Edit Presets", "*", "OK", [&](juce::Component* content) {
    auto* presets = dynamic_cast<AuralizationDialog*>(content);
    ASSERT_NE(presets, nullptr);
    presets->rowToggles[0]->setToggleState(true, juce::dontSendNotification);
    presets->rowEditors[0]->setText(preset, false);
  });
  ASSERT_TRUE(input.chooseComboItem(linkCombo, "Edit Presets..."));
  ASSERT_TRUE(input.chooseComboItem(linkCombo, preset)) << linkCombo.getNumItems();
  ASSERT_EQ(live.main.spk_auto_link_on, 1);
  const int second = 1;
  {
    const LinkMenu model = linkMenuFor(live.main.spk_auto_link[0], measured.nchan_spk, first);
    MenuAnswer link(VOQCompactChannelComponent::buildLinkMenu(model, live), {measured.names_spk[second]});
    ASSERT_TRUE(link.valid);
    input.click(stripOf(pane, first)->getNameLabel());
    EXPECT_TRUE(link.answered());
  }
  EXPECT_EQ(activeLinkGroup(live.main, first), activeLinkGroup(live.main, second));
  EXPECT_NE(activeLinkGroup(live.main, first), 0);
  strip = stripOf(pane, first);
  ASSERT_NE(strip, nullptr);
  const float secondBefore = live.dsp.gain_trim[second];
  const float firstBefore = live.dsp.gain_trim[first];
  juce::Slider& linkedGain = strip->getGainSlider();
  input.drag(
      linkedGain, {static_cast<int>(linkedGain.getPositionOfValue(firstBefore)), linkedGain.getHeight() / 2},
      {static_cast<int>(linkedGain.getPositionOfValue(firstBefore + 2.0)), linkedGain.getHeight() / 2});
  const float moved = live.dsp.gain_trim[first] - firstBefore;
  EXPECT_GT(moved, 1.0f);
  EXPECT_NEAR(live.dsp.gain_trim[second] - secondBefore, moved, 0.11f) << "the linked loudspeaker follows";
  boxFollows("the linked gain");
  screenshot("4-linked");

  // A bell from the equaliser's cell menu on the current loudspeaker, its
  // gain dragged down.
  EQPanel& eq = pane.getEqPanel();
  const int speaker = eq.currentSelection().speaker;
  ASSERT_GE(speaker, 0);
  {
    MenuAnswer bell(eq.buildCellMenu(), {"New", "Bell"});
    ASSERT_TRUE(bell.valid);
    input.click(eq.getEqButton());
    EXPECT_TRUE(bell.answered());
  }
  const int cell = eq.currentSelection().cell;
  ASSERT_GE(cell, 0);
  EXPECT_EQ(live.dsp.eq_cells[speaker][cell].type, 5);
  juce::Slider& cellGain = eq.getGainSlider();
  ASSERT_TRUE(cellGain.isEnabled());
  input.drag(cellGain, {static_cast<int>(cellGain.getPositionOfValue(0.0)), cellGain.getHeight() / 2},
             {static_cast<int>(cellGain.getPositionOfValue(-6.0)), cellGain.getHeight() / 2});
  EXPECT_NEAR(live.dsp.eq_cells[speaker][cell].gain, -6.0f, 0.6f);
  EXPECT_FALSE(
      box.value(6, 0, {static_cast<uint8_t>(measured.chmap_spk[speaker]), static_cast<uint8_t>(cell)})
          .empty());
  boxFollows("the bell");
  screenshot("4-bell");

  // A crossover: the third loudspeaker made small, crossover 1 set.
  const int small = 2;
  ASSERT_EQ((measured.subs >> small) & 1u, 0u);
  strip = stripOf(pane, small);
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(input.chooseComboItem(strip->getSizeCombo(), "Small 1"));
  EXPECT_EQ(live.dsp.spk_size[small], 1);
  auto& bass = pane.getBassManagementPanel();
  auto* crossover = dynamic_cast<juce::Slider*>(&bass.getControl("crossover 1 slider"));
  ASSERT_NE(crossover, nullptr);
  ASSERT_TRUE(crossover->isEnabled());
  const double from = live.dsp.cross_over_1.f_Hz;
  input.drag(*crossover, {static_cast<int>(crossover->getPositionOfValue(from)), crossover->getHeight() / 2},
             {static_cast<int>(crossover->getPositionOfValue(120.0)), crossover->getHeight() / 2});
  EXPECT_NEAR(live.dsp.cross_over_1.f_Hz, 120.0f, 6.0f);
  boxFollows("the crossover");
  screenshot("4-crossover");

  // The splitter collapses the mixer to its small pane and expands it again.
  SplitterBar& splitter = layout->getSplitter();
  input.click(splitter);
  EXPECT_FALSE(layout->getFullPane().isShowing());
  EXPECT_TRUE(layout->getSmallPane().isShowing());
  screenshot("4-collapsed");
  input.click(splitter);
  EXPECT_TRUE(layout->getFullPane().isShowing());
  screenshot("4-expanded");

  // "Before" twice: the saved mixer on the box for the comparison, then
  // the edited record back, byte for byte.
  const DspParams edited = live.dsp;
  choose("Mixer", "Before");
  EXPECT_TRUE(window().getDelegate().comparing());
  screenshot("4-before");
  choose("Mixer", "Before");
  EXPECT_FALSE(window().getDelegate().comparing());
  EXPECT_TRUE(sameBytes(live.dsp, edited));
  boxFollows("the comparison");
  screenshot("4-after");

  // "Reset" with only "Equalizer": no cells, the trims kept.
  ui->expectAlert("Reset Mixer", "\n\n", "Continue", [](juce::Component* content) {
    for (juce::Component* child : content->getChildren())
      if (auto* toggle = dynamic_cast<juce::Button*>(child);
          toggle && toggle->getButtonText() == "Gain/Delay")
        toggle->setToggleState(false, juce::dontSendNotification);
  });
  choose("Mixer", "Reset");
  for (int j = 0; j < measured.nchan_spk; ++j) {
    for (int c = 0; c < live.dsp.neq; ++c) EXPECT_EQ(live.dsp.eq_cells[j][c].type, 0) << j << " " << c;
    EXPECT_EQ(live.dsp.gain_trim[j], edited.gain_trim[j]) << j;
    EXPECT_EQ(live.dsp.delay_trim[j], edited.delay_trim[j]) << j;
  }
  boxFollows("the reset");
  screenshot("4-reset");

  // 5. "Revert to VOQ": the mixer takes the box's records as the program
  // read them when it connected, before this session's edits, and the box
  // holds the mixer again.
  choose("Mixer", "Revert to VOQ");
  for (int j = 0; j < measured.nchan_spk; ++j) {
    EXPECT_NEAR(live.dsp.gain_trim[j], atStart.gain_trim[j], 0.051f) << j;
    EXPECT_NEAR(live.dsp.delay_trim[j], atStart.delay_trim[j], 0.0051f) << j;
  }
  EXPECT_EQ(live.dsp.cross_over_1.order, atStart.cross_over_1.order);
  EXPECT_NEAR(live.dsp.cross_over_1.f_Hz, atStart.cross_over_1.f_Hz, 0.51f);
  EXPECT_NEAR(stripOf(pane, first)->getGainSlider().getValue(), atStart.gain_trim[first], 0.051);
  boxFollows("reverting to the box");
  screenshot("5-revert-to-voq");

  // End of the run: Quit after the unsaved edits asks; "Cancel" stays, a
  // save, and Quit again closes without a question.
  ui->expectAlert("Do you want to save the changes you made?",
                  "Your changes will be lost if you don't save them.", "Cancel");
  choose("File", "Quit");
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  ASSERT_NE(app->getMainWindow(), nullptr);
  input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
  const auto asked = ui->shown().size();
  EXPECT_TRUE(app->mayQuit());
  EXPECT_EQ(ui->shown().size(), asked) << "no question";
  screenshot("6-quit");
}

}  // namespace
