// The Testing page's five processing panels: what each builds, what its
// controls show and accept, the optimizer's one behaviour, that nothing of
// them reaches the controller, and a picture of each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "FeaturesComponent.h"
#include "KestrovaComponent.h"
#include "LimiterComponent.h"
#include "MidSideComponent.h"
#include "SpkOptComponent.h"
#include "mixer_panel_rig.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "widgets/kestrova_look_and_feel.h"
#include "widgets/label_value.h"
#include "widgets/multiselect_combo_box.h"
#include "widgets/slider_with_end_points.h"

namespace {

using mixertest::shown;
using mixertest::valueBox;

// Control n of a panel (numbered from 1 as the panel creates them).
template <typename T>
T& control(juce::Component& panel, int number) {
  // Numbers count from 1 and JUCE child indexes from 0, hence the - 1. A number past the last
  // child gives a null pointer, so it ends in the same throw as a control of another class.
  auto* child = dynamic_cast<T*>(panel.getChildComponent(number - 1));
  // The helper returns a reference and has nothing to hand back on failure, so it throws;
  // googletest then reports the running test as failed and goes on to the next one.
  if (child == nullptr)
    throw std::runtime_error("control " + std::to_string(number) + " is not of that kind");
  return *child;
}

// Counts direct children by dynamic_cast, so an object of a derived class counts under its base as
// well: a SliderWithEndPoints is also one of the juce::Slider count.
template <typename T>
int countOf(juce::Component& panel) {
  int n = 0;
  for (auto* child : panel.getChildren()) n += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
  return n;
}

// Every slider reads 0, except the listed ones.
void expectSliderStarts(juce::Component& panel, const std::map<int, double>& exceptions) {
  for (int i = 0; i < panel.getNumChildComponents(); ++i) {
    auto* slider = dynamic_cast<juce::Slider*>(panel.getChildComponent(i));
    if (slider == nullptr) continue;
    // The map is keyed by control number, so index i is looked up as i + 1. A slider not in the
    // map must read exactly 0.
    const auto found = exceptions.find(i + 1);
    EXPECT_DOUBLE_EQ(slider->getValue(), found == exceptions.end() ? 0.0 : found->second)
        << "slider " << i + 1;
  }
}

// The count is checked besides the states, because a panel that lost a toggle or gained one would
// still pass the loop.
void expectTogglesOff(juce::Component& panel, int count) {
  EXPECT_EQ(countOf<juce::ToggleButton>(panel), count);
  for (auto* child : panel.getChildren())
    if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child)) {
      EXPECT_FALSE(toggle->getToggleState());
    }
}

// A slider's end-point words: shown at the ends, typed in any case.
struct EndPointCase {
  int number;
  double value;  // set, then the value box reads `text`
  const char* text;
  const char* typed;  // typed into the value box, then the slider reads `typedValue`
  double typedValue;
};

// Checks both directions for each case: value to text first, then typed text to value. The cases
// may name the same slider repeatedly, since each one sets its own starting value.
void expectEndPoints(juce::Component& panel, const std::vector<EndPointCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(juce::String(c.number) + " " + c.typed);
    auto& slider = control<SliderWithEndPoints>(panel, c.number);
    slider.setValue(c.value, juce::dontSendNotification);
    EXPECT_EQ(shown(slider), c.text);
    // Moves the slider off the expected value first, so that only the typing can bring it there.
    // For the Features slider 56, whose minimum is 19, typing "120" starts from 20, while typing
    // "off" starts from one below the maximum.
    slider.setValue(slider.getMinimum() == c.typedValue ? slider.getMaximum() - 1 : slider.getMinimum() + 1,
                    juce::dontSendNotification);
    // Goes through the value box and not setValue(), because the conversion of words such as
    // "mute" to a number is what is tested.
    widgettest::typeInto(valueBox(slider), c.typed);
    EXPECT_DOUBLE_EQ(slider.getValue(), c.typedValue);
  }
}

// Sliders of step 0.1 show one decimal, of step 1 or 10 none.
void expectDecimalsFollowTheStep(juce::Component& panel) {
  for (int i = 0; i < panel.getNumChildComponents(); ++i) {
    auto* slider = dynamic_cast<juce::Slider*>(panel.getChildComponent(i));
    if (slider == nullptr) continue;
    // Three steps above the minimum is a value the slider can hold exactly. An end point would not
    // do, as it may read as a word like "Mute" or "Off", which has no decimals to count.
    const double inside = slider->getMinimum() + 3 * slider->getInterval();  // never an end point
    // Cuts off the unit: "-3.0 dB" becomes "-3.0". Text without a space is kept whole.
    const auto text = slider->getTextFromValue(inside).upToFirstOccurrenceOf(" ", false, false);
    // In "-3.0" the length is 4 and the point is at index 2, which leaves 4 - 2 - 1 = 1 decimal.
    // Without a point the count is 0.
    const int decimals = text.containsChar('.') ? text.length() - text.indexOfChar('.') - 1 : 0;
    EXPECT_EQ(decimals, slider->getInterval() < 1 ? 1 : 0) << "slider " << i + 1 << " shows " << text;
  }
}

// ==== Per panel ====

struct PanelCase {
  // Becomes part of the test's name and of the snapshot's name, so it has to be unique among the
  // rows and made of letters and digits, as googletest requires of parameter names.
  const char* name;
  // Builds the panel when the test runs, on that test's own delegate. The std::function hides the
  // panel's class, so that one parameter type serves all five.
  std::function<std::unique_ptr<juce::Component>(CALDelegate&)> make;
  // Direct children only. Adding or removing a control changes this number and also shifts the
  // control numbers used throughout the tests below.
  int children;
  int width, height;
};

// The lambda returns a unique_ptr to the concrete panel, which std::function converts to one to
// juce::Component. The panel is built on a reference to the delegate, so the delegate must outlive
// it.
template <typename Panel>
std::function<std::unique_ptr<juce::Component>(CALDelegate&)> maker() {
  return [](CALDelegate& delegate) { return std::make_unique<Panel>(delegate); };
}

const PanelCase kPanels[] = {
    {"MidSide", maker<MidSideComponent>(), 32, 900, 400},
    {"Kestrova", maker<KestrovaComponent>(), 99, 1400, 500},
    {"Limiter", maker<LimiterComponent>(), 45, 1200, 400},
    {"SpkOpt", maker<SpkOptComponent>(), 74, 1200, 400},
    {"Features", maker<FeaturesComponent>(), 88, 1200, 400},
};

// The state of one control as a user sees it.
juce::String describe(juce::Component& c) {
  // The kinds are tried in turn and the first match decides. A component of none of these kinds
  // gives an empty string, so a change in it would not be noticed by the comparison in AreInert.
  if (auto* s = dynamic_cast<juce::Slider*>(&c)) return juce::String(s->getValue());
  if (auto* b = dynamic_cast<juce::Button*>(&c)) return b->getToggleState() ? "on" : "off";
  if (auto* box = dynamic_cast<juce::ComboBox*>(&c)) return juce::String(box->getSelectedId());
  // The number of items is appended to the text, so that an added item shows up even where the
  // text alone would stay the same.
  if (auto* box = dynamic_cast<MultiselectComboBox*>(&c))
    return box->getText() + juce::String(box->getNumItems());
  if (auto* l = dynamic_cast<juce::Label*>(&c)) return l->getText();
  if (auto* g = dynamic_cast<juce::GroupComponent*>(&c)) return g->getText();
  return {};
}

// Entry i describes child i, that is control i + 1; AreInert relies on this to replace the entry
// of the control it changed.
juce::StringArray describeAll(juce::Component& panel) {
  juce::StringArray states;
  for (auto* child : panel.getChildren()) states.add(describe(*child));
  return states;
}

// Works the control as a user would; false for controls a user cannot change.
bool change(juce::Component& c) {
  if (auto* s = dynamic_cast<juce::Slider*>(&c)) {
    // Goes to the maximum, or to the minimum when already there, so the value really moves: a
    // slider starting at 20 as its lowest value jumps to the top. The synchronous notification
    // runs the listeners before setValue() returns, so their effects are there when the states are
    // read again.
    s->setValue(s->getValue() == s->getMaximum() ? s->getMinimum() : s->getMaximum(),
                juce::sendNotificationSync);
    return true;
  }
  if (auto* b = dynamic_cast<juce::Button*>(&c)) {
    b->setToggleState(!b->getToggleState(), juce::sendNotificationSync);
    return true;
  }
  if (auto* box = dynamic_cast<juce::ComboBox*>(&c)) {
    // Nothing can be chosen from an empty list, such as control 3 of the limiter; false makes
    // AreInert skip it.
    if (box->getNumItems() == 0) return false;
    box->setSelectedItemIndex(box->getNumItems() - 1, juce::sendNotificationSync);
    return true;
  }
  if (auto* box = dynamic_cast<MultiselectComboBox*>(&c)) {
    // The loudspeaker selectors start without items, so one has to be added before anything can be
    // ticked.
    box->addItem("Left", 1);
    box->setItemTicked(1, true, true);
    widgettest::pump();
    return true;
  }
  if (auto* value = dynamic_cast<LabelValue*>(&c)) {
    // Has to differ from the starting text and lie within the accepted range; the reverb gains
    // start at "0.0 dB" and limit what is typed to -10 to 10.
    widgettest::typeInto(*value, "5");
    return true;
  }
  return false;
}

// What the panels must leave alone in the controller and the program.
struct ControllerPicture {
  // Takes copies at the moment of construction, so two pictures of the same delegate, one made
  // before and one after some work, show whether the work touched anything. The program state is
  // read from programState(), not through the delegate.
  explicit ControllerPicture(CALDelegate& d)
      : working(bytes(internals(d).workingState)),
        live(bytes(programState().live)),
        saved(bytes(programState().saved)),
        listeners(internals(d).listeners.size()),
        registry({d.calibrateComponent, d.audioComponent, d.measurementComponent, d.demoComponent,
                  d.norvComponent, d.eqPaneComponent, d.eqPaneComponentSmall, d.mainComponent,
                  d.calibrateLayoutComponent, d.noiseComponent}),
        comparison(d.comparing()) {}

  // Comparing raw bytes covers every field of the record without naming it, so a field added later
  // is included by itself. It is also stricter than comparing numbers: 0.0 and -0.0 differ.
  static std::vector<unsigned char> bytes(const ProjectState& state) {
    std::vector<unsigned char> out(sizeof state);
    std::memcpy(out.data(), &state, sizeof state);
    return out;
  }
  bool operator==(const ControllerPicture& o) const {
    return working == o.working && live == o.live && saved == o.saved && listeners == o.listeners &&
           registry == o.registry && comparison == o.comparison;
  }

  std::vector<unsigned char> working, live, saved;
  int listeners;
  // The addresses of the registered pages, held as void pointers because their classes differ.
  // Only the addresses are compared: a panel that registered itself in one of these places would
  // show, a change inside a page would not.
  std::vector<const void*> registry;
  bool comparison;
};

// Each test gets a new delegate. As a member of the fixture it outlives the panel, which is a
// local variable of the test body.
class ProcessingPanels : public ::testing::TestWithParam<PanelCase> {
 protected:
  CALDelegate delegate;
};

TEST_P(ProcessingPanels, BuildTheirControlsAtAFixedSize) {
  auto panel = GetParam().make(delegate);
  EXPECT_EQ(panel->getNumChildComponents(), GetParam().children);
  EXPECT_EQ(panel->getWidth(), GetParam().width);
  EXPECT_EQ(panel->getHeight(), GetParam().height);
  EXPECT_EQ(panel->getPosition(), juce::Point<int>());
  EXPECT_EQ(panel->getParentComponent(), nullptr);
  EXPECT_TRUE(panel->isEnabled());

  std::vector<juce::Rectangle<int>> bounds;
  for (auto* child : panel->getChildren()) bounds.push_back(child->getBounds());
  // One size is smaller and one larger than every panel in kPanels, so a layout that follows the
  // size would move or stretch a control in at least one of the two.
  for (auto size : {juce::Point<int>(300, 200), juce::Point<int>(2000, 900)}) {
    panel->setSize(size.x, size.y);
    for (int i = 0; i < panel->getNumChildComponents(); ++i)
      EXPECT_EQ(panel->getChildComponent(i)->getBounds(), bounds[static_cast<size_t>(i)])
          << "control " << i + 1;
  }
  expectDecimalsFollowTheStep(*panel);

  // Its fill beneath the controls.
  const auto image = widgettest::paintToImage(*panel);
  // The panel still has the last size of the loop, 2000 by 900, so the pixel is (1, 898). This
  // shows that the fill covers the enlarged area too, not just the size the panel was built with.
  EXPECT_TRUE(widgettest::pixelNear(image, 1, panel->getHeight() - 2, juce::Colour(0xff333333)));
}

// Changing a control changes that control alone; the controller, the
// program's project copies, the listener list and the page registry stay
// as they were, no timer runs, and the children go in creation order.
TEST_P(ProcessingPanels, AreInert) {
  // Taken before the panel exists, so that what its constructor does is compared as well.
  const ControllerPicture before(delegate);
  auto panel = GetParam().make(delegate);
  // Null for a panel that is not a timer; the check in the loop is then left out.
  auto* timer = dynamic_cast<juce::Timer*>(panel.get());
  for (int i = 0; i < panel->getNumChildComponents(); ++i) {
    auto states = describeAll(*panel);
    if (!change(*panel->getChildComponent(i))) continue;
    const auto after = describeAll(*panel);
    EXPECT_NE(after[i], states[i]) << "control " << i + 1 << " did not change";
    // Puts the one expected difference into the old list. If the lists still differ after that,
    // some other control changed along with this one.
    states.set(i, after[i]);
    EXPECT_EQ(after, states) << "changing control " << i + 1 << " changed another";
    if (timer != nullptr) {
      EXPECT_FALSE(timer->isTimerRunning());
    }
  }
  EXPECT_TRUE(ControllerPicture(delegate) == before);

  // JUCE calls this at the start of a component's destructor, while it is still attached to its
  // parent. The index and the count can therefore be read here, and the count includes the
  // component being deleted.
  struct DeletionOrder : juce::ComponentListener {
    void componentBeingDeleted(juce::Component& c) override {
      order.push_back(c.getParentComponent()->getIndexOfChildComponent(&c));
      remaining.push_back(c.getParentComponent()->getNumChildComponents());
    }
    std::vector<int> order, remaining;
  } deletion;
  const int count = panel->getNumChildComponents();
  for (auto* child : panel->getChildren()) child->addComponentListener(&deletion);
  // Has to happen while the listener is alive, since the children hold a pointer to it. The
  // deletions of the children are recorded during this call.
  panel.reset();
  // Fatal, because the loop below indexes both lists up to count.
  ASSERT_EQ(static_cast<int>(deletion.order.size()), count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(deletion.order[static_cast<size_t>(i)], 0);  // always the first one left
    // With the 32 controls of the mid/side panel the recorded counts run 32, 31 and so on down to
    // 1.
    EXPECT_EQ(deletion.remaining[static_cast<size_t>(i)], count - i);
  }
  EXPECT_TRUE(ControllerPicture(delegate) == before);
}

// Pictures for a person to look at, each panel in a test window of its own.
TEST_P(ProcessingPanels, Gallery) {
  auto panel = GetParam().make(delegate);
  // The mid/side panel hides its controls; the picture shows them.
  for (auto* child : panel->getChildren()) child->setVisible(true);
  // Declared before the window so that it outlives it; the window lets go of it at the end of the
  // test, because JUCE does not allow a look-and-feel to be destroyed while a component uses it.
  KESTROVALookAndFeel lookAndFeel;
  juce::Component window;
  window.setLookAndFeel(&lookAndFeel);
  window.setSize(panel->getWidth(), panel->getHeight());
  window.addAndMakeVisible(*panel);
  // Fails only when no picture was saved. The picture itself is not compared with anything.
  EXPECT_FALSE(testsupport::saveSnapshot(window, std::string("panel-") + GetParam().name).empty());
  window.removeChildComponent(panel.get());
  window.setLookAndFeel(nullptr);
}

INSTANTIATE_TEST_SUITE_P(All, ProcessingPanels, ::testing::ValuesIn(kPanels),
                         [](const auto& info) { return std::string(info.param.name); });

// ==== Mid/side ====

TEST(MidSidePanel, StartsHiddenWithItsStartValues) {
  CALDelegate delegate;
  MidSideComponent panel(delegate);
  for (auto* child : panel.getChildren()) EXPECT_FALSE(child->isVisible());
  expectSliderStarts(panel, {{11, 1000}, {26, 20}, {29, 20}});
  expectTogglesOff(panel, 2);
  EXPECT_EQ(control<juce::Label>(panel, 2).getText(), "L/R\n");
  EXPECT_EQ(control<juce::Label>(panel, 17).getText(), "LH/RH\n");
  EXPECT_EQ(control<juce::Label>(panel, 14).getTooltip(), "\n");
  // No end words: the pair sliders show their lowest value as a number.
  auto& level = control<SliderWithEndPoints>(panel, 1);
  level.setValue(-20.1, juce::dontSendNotification);
  EXPECT_EQ(shown(level), "-20.1");
  EXPECT_EQ(control<juce::Slider>(panel, 32).getBounds(), juce::Rectangle<int>(101, 53, 439, 15));
}

// ==== Upmix ====

// Tells which of the panel's selectors reported a change to it.
class ObservedKestrova : public KestrovaComponent {
 public:
  using KestrovaComponent::KestrovaComponent;
  // Replaces the panel's own handler without calling it, so here a selection change is recorded
  // and does nothing else.
  void selectionChanged(MultiselectComboBox* box) override { reported.push_back(box); }
  std::vector<MultiselectComboBox*> reported;
};

// Control numbers, counted from 1 in the order of creation. All fourteen selectors of the panel
// are listed; the test below checks that count.
constexpr int kLoudspeakerSelectors[] = {4, 10, 11, 14, 15, 18, 19, 22, 23, 26, 27, 30, 31, 73};
constexpr int kDirectGains[] = {47, 48, 49, 50, 51, 59};
constexpr int kReverbGains[] = {61, 62, 63, 64, 65};

TEST(UpmixPanel, StartsEmptyAndSilentInItsOwnFormats) {
  CALDelegate delegate;
  KestrovaComponent panel(delegate);
  for (int number : kReverbGains) EXPECT_EQ(control<LabelValue>(panel, number).getText(), "0.0 dB");
  for (int number : {6, 35, 37, 39, 41, 44, 70, 75})
    EXPECT_EQ(shown(control<juce::Slider>(panel, number)), "0.0 dB");
  EXPECT_EQ(shown(control<juce::Slider>(panel, 98)), "20 Hz");
  for (int number : {77, 81, 82, 83, 84, 88}) {
    EXPECT_DOUBLE_EQ(control<juce::Slider>(panel, number).getMaximum(), 26);
    EXPECT_EQ(shown(control<juce::Slider>(panel, number)), "0");
  }
  expectSliderStarts(panel, {{98, 20}});
  expectTogglesOff(panel, 18);
  for (int number : {32, 96}) {
    auto& box = control<juce::ComboBox>(panel, number);
    // In JUCE the id 0 means that nothing is selected.
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "");
  }
  EXPECT_EQ(control<juce::ComboBox>(panel, 32).getNumItems(), 10);
  EXPECT_EQ(control<juce::ComboBox>(panel, 32).getItemText(9), "7.1.6");
}

TEST(UpmixPanel, GainsShowAndAcceptTheirWords) {
  CALDelegate delegate;
  KestrovaComponent panel(delegate);
  std::vector<EndPointCase> cases;
  for (int number : kDirectGains) {
    cases.push_back({number, -20.1, "Mute", "mute", -20.1});
    cases.push_back({number, -3, "-3.0 dB", "MUTE", -20.1});
  }
  // The word belongs to the lower end alone: 12 is still shown as a number.
  cases.push_back({59, 12, "12.0 dB", "Mute", -20.1});
  expectEndPoints(panel, cases);

  const struct {
    const char* typed;
    // Typed values are limited to -10 to 10 and rounded to one decimal: "12" ends at 10.0, "2.26"
    // at 2.3.
    const char* shown;
  } typed[] = {{"12", "10.0 dB"}, {"-3.04", "-3.0 dB"}, {"-12", "-10.0 dB"}, {"2.26", "2.3 dB"}};
  auto& reverb = control<LabelValue>(panel, 63);
  for (const auto& t : typed) {
    widgettest::typeInto(reverb, t.typed);
    EXPECT_EQ(reverb.getText(), t.shown) << t.typed;
  }
}

TEST(UpmixPanel, LoudspeakerSelectorsAreEmptyAndReportToThePanel) {
  CALDelegate delegate;
  ObservedKestrova panel(delegate);
  EXPECT_EQ(countOf<MultiselectComboBox>(panel), 14);
  for (int number : kLoudspeakerSelectors) {
    auto& box = control<MultiselectComboBox>(panel, number);
    EXPECT_EQ(box.getNumItems(), 0);
    EXPECT_TRUE(box.allowEmptySelection);
    box.addItem("Left", 1);
    box.setItemTicked(1, true, true);
    widgettest::pump();
    // Fatal, because back() must not be called on an empty list. Reports pile up over the loop, so
    // the last one has to come from the selector just ticked.
    ASSERT_FALSE(panel.reported.empty()) << "selector " << number;
    EXPECT_EQ(panel.reported.back(), &box);
  }
  EXPECT_EQ(control<MultiselectComboBox>(panel, 4).getName(), "center loudspeakers combo box");
}

// ==== Limiter ====

TEST(LimiterPanel, StartValuesAndTheStrengthWords) {
  CALDelegate delegate;
  LimiterComponent panel(delegate);
  expectSliderStarts(panel, {{12, 1}, {14, 1}, {16, 1}, {24, 1}, {41, 20}});
  expectTogglesOff(panel, 7);
  EXPECT_EQ(control<MultiselectComboBox>(panel, 2).getNumItems(), 0);
  EXPECT_TRUE(control<MultiselectComboBox>(panel, 2).allowEmptySelection);
  EXPECT_EQ(control<juce::ComboBox>(panel, 3).getNumItems(), 0);
  EXPECT_EQ(shown(control<juce::Slider>(panel, 5)), "0.0 dB");
  EXPECT_EQ(shown(control<juce::Slider>(panel, 41)), "20 Hz");
  EXPECT_EQ(shown(control<juce::Slider>(panel, 12)), "1.0");
  EXPECT_EQ(shown(control<juce::Slider>(panel, 45)), "Off");
  // Words stand only at the two ends, -21 and 0; one step inside, -1 already reads as a number.
  expectEndPoints(panel, {{45, -21, "Full", "Off", 0},
                          {45, -10, "-10 dB", "Full", -21},
                          {45, 0, "Off", "full", -21},
                          {45, -1, "-1 dB", "OFF", 0}});
}

// ==== Loudspeaker optimizer ====

TEST(SpkOptPanel, StartsWithEveryControlVisibleEnabledAndInside) {
  CALDelegate delegate;
  SpkOptComponent panel(delegate);
  int right = 0, bottom = 0;
  for (auto* child : panel.getChildren()) {
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(child->isEnabled());
    right = std::max(right, child->getRight());
    bottom = std::max(bottom, child->getBottom());
  }
  // The furthest edges of all the controls, both within the panel's 1200 by 400.
  EXPECT_EQ(right, 1109);
  EXPECT_EQ(bottom, 391);
  // Toggles, combo boxes, sliders and labels add up to the panel's 74 children: 15 + 3 + 25 + 31.
  // The slider with end points is one of the 25.
  EXPECT_EQ(countOf<juce::ToggleButton>(panel), 15);
  EXPECT_EQ(countOf<juce::ComboBox>(panel), 3);
  EXPECT_EQ(countOf<juce::Slider>(panel), 25);
  EXPECT_EQ(countOf<SliderWithEndPoints>(panel), 1);
  EXPECT_EQ(countOf<juce::Label>(panel), 31);
  expectSliderStarts(panel, {{9, 1},
                             {11, 1},
                             {13, 1},
                             {19, 1},
                             {21, 1},
                             {67, 1},
                             {44, 0.1},
                             {40, 20},
                             {46, 20},
                             {61, 20},
                             {49, 100},
                             {63, 100},
                             {65, 100}});
  expectTogglesOff(panel, 15);
  for (int number : {7, 17}) EXPECT_EQ(shown(control<juce::Slider>(panel, number)), "0.0 dB");
  EXPECT_EQ(shown(control<juce::Slider>(panel, 63)), "100");
  expectEndPoints(
      panel, {{69, 0, "Off", "Full", -21}, {69, -21, "Full", "Off", 0}, {69, -10, "-10 dB", "fULL", -21}});
}

TEST(SpkOptPanel, ListsTheDeviceEqualiserTypesByCode) {
  CALDelegate delegate;
  SpkOptComponent panel(delegate);
  auto& types = control<juce::ComboBox>(panel, 38);
  ASSERT_EQ(types.getNumItems(), 33);
  // Ids are the device's code plus 1, because code 0, "Off", would otherwise get the id JUCE keeps
  // for no selection. Code 6 is thus found under id 7.
  for (int i = 0; i < types.getNumItems(); ++i) EXPECT_EQ(types.getItemId(i), i + 1);
  // Codes from the device's record of an equaliser cell (voq_records.h).
  const struct {
    int code;
    const char* text;
  } codes[] = {{0, "Off"},
               {1, "Bell"},
               {6, "All Pass 2 (invert band)"},
               {8, "Low Shelving (6dB/oct)"},
               {19, "Low Pass Lw-R (12dB/oct)"},
               {25, "High Pass Lw-R (12dB/oct)"},
               {30, "High Pass with Q (12dB/oct)"},
               {32, "High Shelving with Q (12dB/oct)"}};
  for (const auto& c : codes) EXPECT_EQ(types.getItemText(types.indexOfItemId(c.code + 1)), c.text);

  std::vector<bool> separators;
  // getNumItems() leaves separators out, so the menu itself is walked: 33 types and one separator
  // after them make 34 entries.
  for (juce::PopupMenu::MenuItemIterator it(*types.getRootMenu()); it.next();)
    separators.push_back(it.getItem().isSeparator);
  ASSERT_EQ(separators.size(), 34u);
  EXPECT_TRUE(separators.back());
  EXPECT_EQ(std::count(separators.begin(), separators.end(), true), 1);
  EXPECT_EQ(types.getText(), "");

  EXPECT_EQ(control<juce::ComboBox>(panel, 2).getItemText(0), "Low Input");
  EXPECT_EQ(control<juce::ComboBox>(panel, 37).getNumItems(), 6);
}

TEST(SpkOptPanel, AnyComboChangeEnablesThePanelOnlyForStereoWithoutComparison) {
  // The second and third rows each differ from the first in one condition, so each condition is
  // shown to be enough to disable the panel.
  const struct {
    int mode;
    bool comparison;
    bool enabled;
  } rows[] = {{2, false, true}, {1, false, false}, {2, true, false}};
  CALDelegate delegate;
  SpkOptComponent panel(delegate);
  for (const auto& row : rows) {
    for (int number : {2, 37, 38}) {
      SCOPED_TRACE(juce::String(row.mode) + (row.comparison ? " comparison " : " ") + juce::String(number));
      internals(delegate).workingState.noise.mode = row.mode;
      internals(delegate).comparisonActive = row.comparison;
      // Starts from the opposite state, so the expected one can only come from the combo box's
      // change.
      panel.setEnabled(!row.enabled);
      auto& box = control<juce::ComboBox>(panel, number);
      // Steps to the next item and wraps at the end. With nothing selected the index is -1, which
      // gives item 0. Choosing the item already selected would send no notification.
      box.setSelectedItemIndex((box.getSelectedItemIndex() + 1) % box.getNumItems(),
                               juce::sendNotificationSync);
      EXPECT_EQ(panel.isEnabled(), row.enabled);
      // JUCE counts a component as enabled only if its parents are too, so this control follows
      // the panel.
      EXPECT_EQ(control<juce::Slider>(panel, 46).isEnabled(), row.enabled);
    }
  }
}

// ==== Features ====

TEST(FeaturesPanel, GroupsLowestAndStartValues) {
  CALDelegate delegate;
  FeaturesComponent panel(delegate);
  // The group frames are the first five children, so JUCE paints them beneath the controls created
  // after them.
  for (int number = 1; number <= 5; ++number)
    EXPECT_NE(dynamic_cast<juce::GroupComponent*>(panel.getChildComponent(number - 1)), nullptr);
  EXPECT_EQ(countOf<juce::GroupComponent>(panel), 5);
  EXPECT_EQ(control<juce::GroupComponent>(panel, 1).getText(), "Bass Compressor");
  EXPECT_EQ(control<juce::GroupComponent>(panel, 1).getRight(), 1248);  // clipped by the panel
  for (auto* child : panel.getChildren()) EXPECT_TRUE(child->isVisible());
  expectSliderStarts(
      panel,
      {{12, 20}, {27, 20}, {67, 20}, {87, 20}, {18, 500}, {71, 500}, {35, 1}, {78, 1}, {29, 1}, {56, 19}});
  expectTogglesOff(panel, 8);
  for (int number : {7, 22}) EXPECT_EQ(shown(control<juce::Slider>(panel, number)), "0.0 dB");
  EXPECT_EQ(shown(control<juce::Slider>(panel, 29)), "1.0 Q");
  for (int number : {19, 20}) {
    auto& slopes = control<juce::ComboBox>(panel, number);
    ASSERT_EQ(slopes.getNumItems(), 2);
    EXPECT_EQ(slopes.getItemText(0), "6d B/oct");
    EXPECT_EQ(slopes.getItemText(1), "12 dB/oct");
    EXPECT_EQ(slopes.getText(), "");
  }
}

TEST(FeaturesPanel, SidechainLowcutIsOffAtItsMinimum) {
  CALDelegate delegate;
  FeaturesComponent panel(delegate);
  EXPECT_EQ(shown(control<juce::Slider>(panel, 56)), "Off");
  // The minimum, 19, stands for "Off", and 20 is the lowest value shown as a frequency. The last
  // row types a plain number while the slider stands at 20 and expects 120.
  expectEndPoints(panel, {{56, 19, "Off", "off", 19},
                          {56, 20, "20 Hz", "OFF", 19},
                          {56, 200, "200 Hz", "oFf", 19},
                          {56, 19, "Off", "120", 120}});
  auto& speed = control<juce::Slider>(panel, 58);
  // The value lies between two steps of ten and goes to the nearer one, 30.
  speed.setValue(34);
  EXPECT_EQ(shown(speed), "30");
}

}  // namespace
