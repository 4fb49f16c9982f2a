// Pictures of every widget in both looks, written to
// <build>/test-output/screenshots/ for a person to look at.

#include <gtest/gtest.h>

#include "testsupport/gui.h"
#include "widgets/configuration_look_and_feel.h"
#include "widgets/double_slider.h"
#include "widgets/kestrova_look_and_feel.h"
#include "widgets/label_value.h"
#include "widgets/multiselect_combo_box.h"
#include "widgets/slider_with_end_points.h"

namespace {

using Variant = MultiselectComboBox::Variant;

// Supplies the names for the menu bar only. The menus stay empty because the picture shows the bar
// closed.
class MenuModel : public juce::MenuBarModel {
 public:
  juce::StringArray getMenuBarNames() override { return {"File", "Measure", "Window"}; }
  juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
  void menuItemSelected(int, int) override {}
};

// Puts each widget into a fixed state that is worth seeing, such as toggled, disabled, at an end
// or without entries. The look comes from outside through setLookAndFeel; the variant given to the
// constructor only reaches the two multi-select boxes, which choose their drawing by it.
class Gallery : public juce::Component {
 public:
  explicit Gallery(Variant variant)
      : ticked_("speakers", variant), empty_("nothing", variant), tabs_(juce::TabbedButtonBar::TabsAtTop) {
    for (auto* c : std::initializer_list<juce::Component*>{
             &menuBar_,        &button_,         &toggledButton_, &disabledButton_, &toggle_,
             &tickedToggle_,   &disabledToggle_, &label_,         &number_,         &slider_,
             &disabledSlider_, &range_,          &combo_,         &ticked_,         &empty_,
             &scrollBar_,      &progress_,       &openProgress_,  &tabs_,           &header_})
      addAndMakeVisible(c);
    // The bar keeps a pointer to the model, so menuModel_ is declared before menuBar_ and outlives
    // it.
    menuBar_.setModel(&menuModel_);

    toggledButton_.setToggleState(true, juce::dontSendNotification);
    disabledButton_.setEnabled(false);
    tickedToggle_.setToggleState(true, juce::dontSendNotification);
    disabledToggle_.setToggleState(true, juce::dontSendNotification);
    disabledToggle_.setEnabled(false);

    number_.setEditable(true, true, false);
    number_.setRange(-20, 20, 0.5, 1, 1);
    number_.setSuffix(" dB");
    // Lies off the 0.5 grid on purpose: counted from -20 it snaps to 3.5, so the picture shows a
    // snapped value.
    number_.setValue(3.26);

    slider_.setRange(-10.5, 0, 0.5);
    slider_.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
    slider_.setMinValueText("OFF");
    // The value is the minimum, so the text box shows OFF instead of -10.5.
    slider_.setValue(-10.5);
    disabledSlider_.setRange(0, 10, 0.1);
    disabledSlider_.setValue(6.5);
    disabledSlider_.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
    disabledSlider_.setEnabled(false);

    range_.setRange(20, 24000);
    range_.setMinLabelRange(20, 8000, 10);
    range_.setMaxLabelRange(100, 24000, 100, 0.001);
    // A skew below 1 gives the low end more of the track, so the thumb at 200 stands clear of the
    // left end of a range up to 24000.
    range_.slider->setSkewFactor(0.4);
    range_.minLabel->setSuffix(" Hz");
    range_.maxLabel->setSuffix(" kHz");
    // Sent synchronously so that both labels take up the thumb values at once: 200 Hz and, through
    // the scale of 0.001, 12.0 kHz.
    range_.slider->setMinAndMaxValues(200, 12000, juce::sendNotificationSync);

    combo_.addItem("Stereo", 1);
    combo_.addItem("Surround", 2);
    combo_.setSelectedId(2, juce::dontSendNotification);
    ticked_.addItem("Left", 1);
    ticked_.addItem("Right", 2);
    ticked_.addItem("Centre", 3);
    // Leaves Right unticked between two ticked entries, so the box shows a joined text. empty_
    // gets no entries and shows its hint instead.
    ticked_.setItemTicked(1, true);
    ticked_.setItemTicked(3, true);

    scrollBar_.setRangeLimits(0, 100);
    scrollBar_.setCurrentRange(30, 25);

    const juce::Colour page(0xff222222);
    // The pages have no content component; only the tab bar and the page colour are drawn.
    tabs_.addTab("Measurement", page, nullptr, false);
    tabs_.addTab("Tuning", page, nullptr, false);
    tabs_.addTab("Testing", page, nullptr, false);
    // The middle tab is in front, with a tab behind it on either side.
    tabs_.setCurrentTabIndex(1);

    header_.addColumn("Input", 1, 90);
    header_.addColumn("Name", 2, 120);
    header_.addColumn("Preset", 3, 80);

    // setSize calls resized, which places all the children.
    setSize(560, 500);
  }

  void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff222222)); }

  void resized() override {
    menuBar_.setBounds(0, 0, getWidth(), 24);
    // Rows are 24 high and start every 34 pixels: row 0 at 34, row 4 at 170, row 7 at 272. At a
    // width of 560 a row has 540 pixels, so three cells get 180 each, less 4 on either side.
    auto row = [this](int index) { return juce::Rectangle<int>(10, 34 + 34 * index, getWidth() - 20, 24); };
    auto cells = [&](int index, std::initializer_list<juce::Component*> components) {
      auto area = row(index);
      const int width = area.getWidth() / static_cast<int>(components.size());
      for (auto* c : components) c->setBounds(area.removeFromLeft(width).reduced(4, 0));
    };
    cells(0, {&button_, &toggledButton_, &disabledButton_});
    cells(1, {&toggle_, &tickedToggle_, &disabledToggle_});
    cells(2, {&label_, &number_});
    cells(3, {&slider_, &disabledSlider_});
    range_.setBounds(row(4));
    cells(5, {&combo_, &ticked_, &empty_});
    cells(6, {&progress_, &openProgress_});
    // The tabs end at 510 and the scroll bar starts at 526, so the two stand side by side. With
    // the tabs ending at 392, the header runs from 402 to 426, inside the height of 500.
    tabs_.setBounds(10, row(7).getY(), getWidth() - 60, 120);
    scrollBar_.setBounds(getWidth() - 34, row(7).getY(), 18, 120);
    header_.setBounds(10, tabs_.getBottom() + 10, 290, 24);
  }

 private:
  MenuModel menuModel_;
  juce::MenuBarComponent menuBar_;
  juce::TextButton button_{"Measure"}, toggledButton_{"Toggled"}, disabledButton_{"Disabled"};
  juce::ToggleButton toggle_{"Wide Stereo"}, tickedToggle_{"Multi-Room"}, disabledToggle_{"Hide"};
  juce::Label label_{"label", "Sweep length"};
  LabelValue number_;
  SliderWithEndPoints slider_;
  juce::Slider disabledSlider_;
  DoubleSlider range_;
  juce::ComboBox combo_;
  MultiselectComboBox ticked_, empty_;
  juce::ScrollBar scrollBar_{true};
  // Each progress bar refers to its double rather than copying it, so the values are declared
  // before the bars. A value outside 0 to 1, here -1, draws the open-ended bar.
  double progressValue_ = 0.4, openValue_ = -1.0;
  juce::ProgressBar progress_{progressValue_}, openProgress_{openValue_};
  juce::TabbedComponent tabs_;
  juce::TableHeaderComponent header_;
};

// A popup menu's background and items, drawn as the menu window draws them.
class MenuPicture : public juce::Component {
 public:
  // Room for six entries of 24 and one separator of 12, 156 in all. The heights in paint have to
  // add up to the same, or the last entry is cut off.
  MenuPicture() { setSize(220, 6 * 24 + 12); }
  void paint(juce::Graphics& g) override {
    auto& lnf = getLookAndFeel();
    lnf.drawPopupMenuBackground(g, getWidth(), getHeight());
    struct Entry {
      const char* text;
      bool separator, active, highlighted, ticked, subMenu;
      const char* shortcut;
    };
    // Mixes the flags so that each drawing state occurs: ticked, highlighted, inactive, with a
    // submenu, with a shortcut. The last entry is highlighted and inactive at once, where the look
    // has to decide which of the two shows.
    const Entry entries[] = {
        {"Left", false, true, false, true, false, ""},
        {"Right", false, true, true, false, false, ""},
        {"Centre", false, false, false, true, false, ""},
        {"", true, false, false, false, false, ""},
        {"Presets", false, true, false, false, true, ""},
        {"Save", false, true, false, false, false, "Ctrl+S"},
        {"Disabled", false, false, true, true, false, ""},
    };
    int y = 0;
    for (const auto& e : entries) {
      const int h = e.separator ? 12 : 24;
      // The two null pointers are the icon and the text colour, so the look draws without an icon
      // and in its own colour.
      lnf.drawPopupMenuItem(g, {0, y, getWidth(), h}, e.separator, e.active, e.highlighted, e.ticked,
                            e.subMenu, e.text, e.shortcut, nullptr, nullptr);
      y += h;
    }
  }
};

std::unique_ptr<KESTROVALookAndFeel> makeLookAndFeel(Variant variant) {
  if (variant == Variant::configuration) return std::make_unique<ConfigurationLookAndFeel>();
  return std::make_unique<KESTROVALookAndFeel>();
}

// Draws an alert without ever showing it or waiting for a button. Buttons return their place in
// the list, 0 for the first; two with the same text would share the first one's number.
void saveAlert(juce::LookAndFeel& lnf, juce::MessageBoxIconType icon, const juce::String& title,
               const juce::String& message, const juce::StringArray& buttons, const std::string& name) {
  juce::AlertWindow alert(title, message, icon);
  alert.setLookAndFeel(&lnf);
  for (const auto& button : buttons) alert.addButton(button, buttons.indexOf(button));
  EXPECT_FALSE(testsupport::saveSnapshot(alert, name).empty());
  alert.setLookAndFeel(nullptr);
}

TEST(Gallery, WritesPicturesOfBothLooks) {
  for (auto variant : {Variant::calibration, Variant::configuration}) {
    const std::string name = variant == Variant::calibration ? "calibration" : "configuration";
    // Declared before the components that use it, so it is destroyed after them at the end of each
    // round.
    const auto lnf = makeLookAndFeel(variant);

    Gallery gallery(variant);
    // Reaches the children as well, which have no look of their own.
    gallery.setLookAndFeel(lnf.get());
    // Lets the open-ended progress bar take up its value.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    // Fails only if no picture was saved; whether it looks right is for a person to judge.
    EXPECT_FALSE(testsupport::saveSnapshot(gallery, "widgets-" + name).empty());

    MenuPicture menu;
    menu.setLookAndFeel(lnf.get());
    EXPECT_FALSE(testsupport::saveSnapshot(menu, "widgets-" + name + "-menu").empty());

    saveAlert(*lnf, juce::MessageBoxIconType::QuestionIcon, "Save changes?",
              "The measurement was changed since it was saved.", {"Save", "Don't Save", "Cancel"},
              "widgets-" + name + "-alert");
    saveAlert(*lnf, juce::MessageBoxIconType::WarningIcon, "Communication error", "The VOQ does not answer.",
              {"Retry", "Go to Offline Mode"}, "widgets-" + name + "-warning");

    gallery.setLookAndFeel(nullptr);
    menu.setLookAndFeel(nullptr);
  }
}

}  // namespace
