/*
 * Paints widgets through two look-and-feel variants into images and compares single pixels with
 * colours worked out by hand; further tests look up colours by id and check the contrast functions
 * against known ratios. Small paint helpers build a widget, attach the look-and-feel, set size and
 * state, and return the picture; the tests then sample points chosen to tell one shape or state
 * from another. Where one drawing method is under test, it is called directly with the Graphics
 * that drawToImage supplies, and the widget only carries size and state. Expected blends are
 * worked out over black, the ground of these images. Look-and-feels are local to each test, except
 * that the alert icon test also sets the process-wide default and must put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "testsupport/text_contrast.h"
#include "testsupport/widgets.h"
#include "widgets/colour_contrast.h"
#include "widgets/configuration_look_and_feel.h"
#include "widgets/kestrova_look_and_feel.h"

namespace {

using widgettest::drawToImage;
using widgettest::over;
using widgettest::paintToImage;
using widgettest::pixelNear;

// The four colours the expectations are built from; accent and grey have to match the scheme rows
// below, since blends such as accent at 0.675 are computed from them and not read from the
// look-and-feel.
const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;
const juce::Colour accent(0xff63a8ffu);
const juce::Colour grey(0xff5d5d5du);

// A colour with the given alpha, for blending over the test background.
juce::Colour withAlpha(juce::Colour c, double alpha) { return c.withAlpha(static_cast<float>(alpha)); }

// One colour id with the ARGB value expected from each variant. An empty configuration value means
// "same as the framework", which the loop checks against a plain LookAndFeel_V2 and not against a
// number.
struct SchemeRow {
  int id;
  juce::uint32 calibration;
  std::optional<juce::uint32> configuration;  // nothing: not set by the variant
};

// Among the rows that give both values, the variants differ only in the first, 0x1000100: accent
// in one, grey in the other. The button tests depend on that difference.
TEST(LookAndFeel, ColourSchemesOfBothVariants) {
  const SchemeRow rows[] = {
      {0x1000100, 0xff63a8ff, 0xff5d5d5d},   {0x1000101, 0xff63a8ff, 0xff63a8ff},
      {0x1000103, 0xffffffff, 0xffffffff},   {0x1000102, 0xffffffff, 0xffffffff},
      {0x1005701, 0xffffffff, 0xffffffff},   {0x1005400, 0xffffffff, 0xffffffff},
      {0x1005410, 0xffffffff, 0xffffffff},   {0x1006501, 0xffffffff, 0xffffffff},
      {0x1000281, 0xffffffff, 0xffffffff},   {0x1000284, 0xffffffff, std::nullopt},
      {0x1001400, 0xffffffff, 0xffffffff},   {0x1001700, 0x00222222, 0x00222222},
      {0x1001500, 0x00222222, 0x00222222},   {0x1001600, 0xff63a8ff, 0xff63a8ff},
      {0x1001310, 0xff63a8ff, 0xff63a8ff},   {0x1001300, 0xffffffff, 0xffffffff},
      {0x1000202, 0xff63a8ff, 0xff63a8ff},   {0x1000203, 0xffffffff, 0xffffffff},
      {0x1000200, 0xff5d5d5d, 0xff5d5d5d},   {0x1000201, 0xffffffff, 0xffffffff},
      {0x1000205, 0xff000000, 0xff000000},   {0x1000206, 0xffffffff, 0xffffffff},
      {0x1000204, 0xffffffff, 0xffffffff},   {0x1000b00, 0xff5d5d5d, 0xff5d5d5d},
      {0x1000d00, 0xffffffff, 0xffffffff},   {0x1000a00, 0xffffffff, 0xffffffff},
      {0x1000700, 0xff5d5d5d, 0xff5d5d5d},   {0x1000900, 0xff505050, 0xff505050},
      {0x1000600, 0xffffffff, 0xffffffff},   {0x1000601, 0xffffffff, 0xffffffff},
      {0x1000401, 0xff5d5d5d, 0xff5d5d5d},   {0x1000400, 0xffffffff, 0xffffffff},
      {0x1001800, 0xff222222, 0xff222222},   {0x1001810, 0xffffffff, 0xffffffff},
      {0x1001900, 0xff63a8ff, 0xff63a8ff},   {0x1001a00, 0xffffffff, 0xffffffff},
      {0x1005700, 0xff000000, std::nullopt}, {0x1000850, 0xffffffff, 0xffffffff},
  };
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  // An untouched framework look-and-feel serves as the baseline for ids a variant leaves alone, so
  // no framework default is written into the table.
  juce::LookAndFeel_V2 framework;
  for (const auto& row : rows) {
    // Names the id in hex in a failure message, in the form used by the table.
    SCOPED_TRACE(juce::String::toHexString(row.id).toStdString());
    EXPECT_EQ(calibration.findColour(row.id).getARGB(), row.calibration);
    // Three cases: a listed value is compared directly; an unlisted one must equal the framework's
    // if it has one; otherwise the variant must not specify it either. The last case asks
    // isColourSpecified because findColour falls back to black for an unknown id, which would look
    // like a real colour.
    if (row.configuration)
      EXPECT_EQ(configuration.findColour(row.id).getARGB(), *row.configuration);
    else if (framework.isColourSpecified(row.id))
      EXPECT_EQ(configuration.findColour(row.id), framework.findColour(row.id));
    else
      EXPECT_FALSE(configuration.isColourSpecified(row.id));
  }
  // Only VOQ Configuration sets these.
  EXPECT_EQ(calibration.findColour(0x1000300), framework.findColour(0x1000300));
  // Alpha 0 with white in the other channels: comparing the full ARGB value tells this from
  // transparent black, though both paint nothing.
  EXPECT_EQ(configuration.findColour(0x1000300).getARGB(), 0x00ffffffu);
  EXPECT_EQ(calibration.findColour(0x1002800), framework.findColour(0x1002800));
  EXPECT_EQ(configuration.findColour(0x1002800).getARGB(), 0xff222222u);
}

// A text button painted with a look-and-feel; the pixel in its middle and
// one just inside its top-left corner.
struct ButtonPixels {
  juce::Colour middle, corner;
};

// The button has no text, so both samples show background only. The toggle state is set without
// notification because just the look matters. The look-and-feel belongs to the caller and so
// outlives the local button.
ButtonPixels paintButton(juce::LookAndFeel& lnf, bool toggled, bool enabled) {
  juce::TextButton button;
  button.setLookAndFeel(&lnf);
  button.setSize(100, 30);
  button.setToggleState(toggled, juce::dontSendNotification);
  button.setEnabled(enabled);
  const auto image = paintToImage(button);
  return {image.getPixelAt(50, 20), image.getPixelAt(3, 3)};
}

TEST(LookAndFeel, CalibrationButtons) {
  KESTROVALookAndFeel lnf;
  // Untoggled: the button colour with its alpha × 0.9 × 0.75 (× 0.5 × 0.75 disabled).
  EXPECT_TRUE(
      widgettest::colourNear(paintButton(lnf, false, true).middle, over(black, withAlpha(accent, 0.675))));
  // Disabled, 0.5 takes the place of 0.9: 0.5 × 0.75 = 0.375, so the accent's blue of 255 comes to
  // about 96 over black, against about 172 when enabled.
  EXPECT_TRUE(
      widgettest::colourNear(paintButton(lnf, false, false).middle, over(black, withAlpha(accent, 0.375))));
  // Toggled: a fixed opaque blue, enabled or not.
  EXPECT_TRUE(widgettest::colourNear(paintButton(lnf, true, true).middle, juce::Colour(0xff70b0ffu)));
  EXPECT_TRUE(widgettest::colourNear(paintButton(lnf, true, false).middle, juce::Colour(0xff70b0ffu)));
  // Small corners: the pixel at (3, 3) is inside.
  EXPECT_TRUE(widgettest::colourNear(paintButton(lnf, true, true).corner, juce::Colour(0xff70b0ffu)));
}

TEST(LookAndFeel, ConfigurationButtons) {
  ConfigurationLookAndFeel lnf;
  // Here the button colour is grey and the alpha is 0.9 alone, without the 0.75 of the other
  // variant: 93 × 0.9 gives about 84 in each channel.
  const auto expected = over(black, withAlpha(grey, 0.9));
  EXPECT_TRUE(widgettest::colourNear(paintButton(lnf, false, true).middle, expected));
  // Disabled again swaps 0.9 for 0.5, so 93 falls to about 47.
  EXPECT_TRUE(
      widgettest::colourNear(paintButton(lnf, false, false).middle, over(black, withAlpha(grey, 0.5))));
  // Pill-shaped: the corner pixel is outside.
  EXPECT_TRUE(widgettest::colourNear(paintButton(lnf, false, true).corner, black));
  // Toggled: the on colour like any other, no fixed blue.
  EXPECT_TRUE(
      widgettest::colourNear(paintButton(lnf, true, true).middle, over(black, withAlpha(accent, 0.9))));
}

TEST(LookAndFeel, AButtonOnePixelWideDrawsNothing) {
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  // The cast gives both list elements one pointer type; without it the loop's initializer list
  // could not be deduced.
  for (KESTROVALookAndFeel* lnf : {&calibration, static_cast<KESTROVALookAndFeel*>(&configuration)}) {
    juce::TextButton button;
    // One pixel is the narrow extreme for a background with rounded ends. The accent is passed in
    // as the fill, so anything drawn would show against the black.
    button.setSize(1, 30);
    const auto image = drawToImage(
        1, 30, [&](juce::Graphics& g) { lnf->drawButtonBackground(g, button, accent, false, false); });
    EXPECT_TRUE(pixelNear(image, 0, 15, black, 0));
  }
}

// A tick box in (10, 10, 20, 20): the box or disc covers (19, 25), the
// tick's second stroke covers (20, 16).
juce::Image paintTickBox(juce::LookAndFeel& lnf, bool ticked, bool enabled) {
  // The enabled state goes both into the button and into the call, so a drawing method may read
  // either and see the same value.
  juce::ToggleButton button;
  button.setLookAndFeel(&lnf);
  button.setSize(40, 40);
  button.setEnabled(enabled);
  return drawToImage(40, 40, [&](juce::Graphics& g) {
    lnf.drawTickBox(g, button, 10, 10, 20, 20, ticked, enabled, false, false);
  });
}

TEST(LookAndFeel, TickBoxesOfBothVariants) {
  KESTROVALookAndFeel calibration;
  auto image = paintTickBox(calibration, true, true);
  EXPECT_TRUE(pixelNear(image, 19, 25, accent));
  EXPECT_TRUE(pixelNear(image, 20, 16, white));
  image = paintTickBox(calibration, true, false);
  // Half strength over black: 0x63 / 510 is 99 / 255 halved, about 0.194, and the tick's white
  // drops to 0x80 in the same way.
  EXPECT_TRUE(
      pixelNear(image, 19, 25, juce::Colour::fromFloatRGBA(0x63 / 510.0f, 0xa8 / 510.0f, 0.5f, 1.0f)));
  EXPECT_TRUE(pixelNear(image, 20, 16, juce::Colour(0xff808080u)));
  // The point that the tick's second stroke would cover stays black, so an unticked box draws
  // nothing there.
  EXPECT_TRUE(pixelNear(paintTickBox(calibration, false, true), 20, 16, black));

  ConfigurationLookAndFeel configuration;
  // The colours trade places in this variant: a white disc with an accent tick, where the other
  // has an accent box with a white tick.
  image = paintTickBox(configuration, true, true);
  EXPECT_TRUE(pixelNear(image, 19, 25, white));
  EXPECT_TRUE(pixelNear(image, 20, 16, accent));
  // With the proportion given in the toggle test further down (11.55 of 16.5, or 0.7), a box of 20
  // has a disc 14 across, spanning x 10 to 24 and y 13 to 27. The point (11, 13) is in the corner
  // of that square, about 8.5 from the centre against a radius of 7.
  EXPECT_TRUE(pixelNear(paintTickBox(configuration, false, true), 11, 13, black));  // round, not square
}

// The mean colour of the tick box's square (10, 10, 20, 20).
juce::Colour meanOfBox(const juce::Image& image) {
  // Averages the stored channel values as they are, without converting to linear light, and drops
  // alpha, so the result is a solid colour that the contrast functions can take.
  double r = 0, g = 0, b = 0;
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) {
      const auto c = image.getPixelAt(x, y);
      r += c.getFloatRed();
      g += c.getFloatGreen();
      b += c.getFloatBlue();
    }
  // 20 × 20 pixels. It must follow the loop bounds, or every mean is scaled by the same wrong
  // factor.
  constexpr double n = 400.0;
  return juce::Colour::fromFloatRGBA(static_cast<float>(r / n), static_cast<float>(g / n),
                                     static_cast<float>(b / n), 1.0f);
}

// Seen at a glance (the box as one blur), a ticked box and an unticked one
// differ clearly: unticked is not a filled bright box.
TEST(LookAndFeel, TickedAndUntickedBoxesDifferAtAGlance) {
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  for (juce::LookAndFeel* lnf :
       {static_cast<juce::LookAndFeel*>(&calibration), static_cast<juce::LookAndFeel*>(&configuration)})
    for (const bool enabled : {true, false}) {
      const auto ticked = meanOfBox(paintTickBox(*lnf, true, enabled));
      const auto unticked = meanOfBox(paintTickBox(*lnf, false, enabled));
      // Disabled, both are dimmed, and so is their difference.
      EXPECT_GE(colourcontrast::contrastRatio(ticked, unticked), enabled ? 2.0 : 1.4)
          << (lnf == &calibration ? "calibration" : "configuration") << (enabled ? "" : ", disabled") << ": "
          << ticked.toDisplayString(false) << " and " << unticked.toDisplayString(false);
      // The contrast ratio is the same in either order, so on its own it would also accept an
      // unticked box brighter than the ticked one; comparing luminances fixes the direction.
      EXPECT_LT(colourcontrast::relativeLuminance(unticked), colourcontrast::relativeLuminance(ticked));
    }
}

TEST(LookAndFeel, DisabledLabelsDrawAtOneFifth) {
  KESTROVALookAndFeel lnf;
  juce::Label label;
  label.setLookAndFeel(&lnf);
  label.setSize(80, 20);
  // Red makes the outline easy to pick out: the sample at (0, 10) is on the label's left edge, and
  // the label has no text.
  label.setColour(juce::Label::outlineColourId, juce::Colours::red);
  EXPECT_TRUE(pixelNear(paintToImage(label), 0, 10, juce::Colours::red));
  label.setEnabled(false);
  // 255 × 0.2 = 51.
  EXPECT_TRUE(pixelNear(paintToImage(label), 0, 10, juce::Colour(51, 0, 0)));
}

// A painted slider together with the x of its value, taken from the slider itself, so that thumb
// samples can be placed relative to it and not at fixed coordinates.
struct SliderPicture {
  juce::Image image;
  float thumbX;
};

SliderPicture paintSlider(juce::LookAndFeel& lnf, bool enabled) {
  juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
  slider.setLookAndFeel(&lnf);
  slider.setSize(200, 30);
  // The range has to be set for 0.5 to be the middle: a JUCE slider starts with 0 to 10, which
  // would put 0.5 near the left end. The position is asked for after sizing because it depends on
  // the width.
  slider.setRange(0, 1);
  slider.setValue(0.5);
  slider.setEnabled(enabled);
  return {paintToImage(slider), slider.getPositionOfValue(0.5)};
}

TEST(LookAndFeel, LinearSlidersOfBothVariants) {
  // The track: the track colour under black at 0x1a (0x80 disabled).
  const auto track = over(accent, juce::Colour(0x1a000000u));
  // 0x80 is 128 of 255, so the accent's blue falls from 255 to 127; the 0x1a used when enabled is
  // 26 of 255 and leaves 229.
  const auto disabledTrack = over(accent, juce::Colour(0x80000000u));
  KESTROVALookAndFeel calibration;
  auto picture = paintSlider(calibration, true);
  EXPECT_TRUE(pixelNear(picture.image, 20, 15, track));
  // Truncated to a whole pixel and reused for the later pictures too, all of which show the middle
  // value at the same size. The samples at x = 20 stay far from the thumb.
  const int x = static_cast<int>(picture.thumbX);
  EXPECT_TRUE(pixelNear(picture.image, x - 4, 10, white));  // the thumb body
  EXPECT_TRUE(pixelNear(picture.image, x + 7, 15, track));  // narrower than high
  picture = paintSlider(calibration, false);
  EXPECT_TRUE(pixelNear(picture.image, 20, 15, disabledTrack));
  // 255 × 0.4 = 102: the white thumb dimmed over black, sampled above the track.
  EXPECT_TRUE(pixelNear(picture.image, x - 4, 10, juce::Colour(102, 102, 102)));

  ConfigurationLookAndFeel configuration;
  picture = paintSlider(configuration, true);
  EXPECT_TRUE(pixelNear(picture.image, 20, 15, track));
  EXPECT_TRUE(pixelNear(picture.image, x + 5, 15, white));  // a round thumb
  // About 8 pixels diagonally from the thumb's centre, where (x + 5, 15) is 5 straight across: a
  // square thumb of that size would cover both points, a round one only the nearer.
  EXPECT_TRUE(pixelNear(picture.image, x - 6, 9, black));
}

TEST(LookAndFeel, SliderValueBoxes) {
  KESTROVALookAndFeel calibration;
  juce::Slider slider;
  slider.setLookAndFeel(&calibration);
  slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 60, 12);
  // createSliderTextBox hands over a label that the caller must delete, hence the unique_ptr here
  // and for each box below.
  std::unique_ptr<juce::Label> box(calibration.createSliderTextBox(slider));
  // The type matters as well as the look, since behaviour such as ignoring the mouse wheel comes
  // with the label class. ASSERT ends the test if the cast fails.
  ASSERT_NE(dynamic_cast<KESTROVALookAndFeel::SliderLabelComp*>(box.get()), nullptr);
  EXPECT_EQ(box->getFont().getHeight(), 9.0f);
  EXPECT_EQ(box->findColour(juce::TextEditor::backgroundColourId).getARGB(), 0xff222222u);
  // The font follows the height of the text box but not in proportion: 12 gives 9, three quarters,
  // while 30 gives 16 and not 22.5. The height is taken from the slider when a box is created, so
  // a second box is made.
  slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 60, 30);
  box.reset(calibration.createSliderTextBox(slider));
  EXPECT_EQ(box->getFont().getHeight(), 16.0f);

  ConfigurationLookAndFeel configuration;
  slider.setLookAndFeel(&configuration);
  // The qualified call that follows skips virtual dispatch: the framework's own method runs on the
  // same object, so both boxes draw on one set of colours and a difference can only come from the
  // override.
  box.reset(configuration.createSliderTextBox(slider));
  // The framework's box in colours and placement, on the label that keeps a
  // value when the typed text is no number.
  const std::unique_ptr<juce::Label> framework(
      configuration.juce::LookAndFeel_V2::createSliderTextBox(slider));
  for (const int id :
       std::initializer_list<int>{juce::TextEditor::backgroundColourId, juce::TextEditor::textColourId,
                                  juce::Label::outlineColourId})
    EXPECT_EQ(box->findColour(id).getARGB(), framework->findColour(id).getARGB()) << id;
  EXPECT_EQ(box->getJustificationType().getFlags(), framework->getJustificationType().getFlags());
}

TEST(LookAndFeel, TheMouseWheelOverTheValueBoxChangesNothing) {
  KESTROVALookAndFeel lnf;
  juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
  slider.setLookAndFeel(&lnf);
  slider.setSize(200, 24);
  // Starting at 5 in a range of 0 to 10 with steps of 1 leaves room both ways, so a wheel step
  // that got through would show as a changed value and not be stopped at an end.
  slider.setRange(0, 10, 1);
  slider.setValue(5);
  // The slider does not expose its value box, so it is searched for among the children. The ASSERT
  // guards the pointer before it is used.
  juce::Label* box = nullptr;
  for (auto* child : slider.getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child)) box = label;
  ASSERT_NE(box, nullptr);
  juce::MouseWheelDetails wheel{0.0f, 1.0f, false, false, false};
  // JUCE passes a wheel event that a component does not handle on to its parent, here the slider,
  // so the value stays at 5 only if the label keeps the event to itself.
  box->mouseWheelMove(widgettest::mouseAt(*box, {5, 5}, {5, 5}), wheel);
  EXPECT_EQ(slider.getValue(), 5);
}

// The button right of the label of a 150 × 24 combo box: x 130, width 20.
juce::Image paintComboBox(juce::LookAndFeel& lnf, bool enabled) {
  // No items and no selection, so the area left of the button shows plain background.
  juce::ComboBox box;
  box.setLookAndFeel(&lnf);
  box.setSize(150, 24);
  box.setEnabled(enabled);
  return paintToImage(box);
}

// Takes the largest single channel in the area, so it tells light from dark but not one hue from
// another: the accent scores 255, as white does. Right and bottom edges are exclusive, and an
// empty area gives 0.
int brightestIn(const juce::Image& image, juce::Rectangle<int> area) {
  int brightest = 0;
  for (int y = area.getY(); y < area.getBottom(); ++y)
    for (int x = area.getX(); x < area.getRight(); ++x) {
      const auto c = image.getPixelAt(x, y);
      // The casts are needed because the channels are 8-bit values while brightest is an int, and
      // std::max wants one type for its list.
      brightest = std::max({brightest, int(c.getRed()), int(c.getGreen()), int(c.getBlue())});
    }
  return brightest;
}

TEST(LookAndFeel, CombosOfBothVariants) {
  KESTROVALookAndFeel calibration;
  auto image = paintComboBox(calibration, true);
  EXPECT_TRUE(pixelNear(image, 60, 12, grey));
  EXPECT_TRUE(pixelNear(image, 0, 12, juce::Colour(0xff808080u)));  // panel grey at brightness 0.5
  // One pixel in from the button's left edge at 130 and clear of the outline. The box's grey is
  // only 93, so readings of 250 or 128 must come from the arrow.
  const juce::Rectangle<int> button(131, 3, 18, 18);
  EXPECT_GE(brightestIn(image, button), 250);  // a white arrow
  image = paintComboBox(calibration, false);
  EXPECT_NEAR(brightestIn(image, button), 128, 4);  // a grey one

  ConfigurationLookAndFeel configuration;
  image = paintComboBox(configuration, true);
  EXPECT_TRUE(pixelNear(image, 60, 12, grey));
  EXPECT_TRUE(pixelNear(image, 133, 17, white, 12));   // the lozenge in the button colour
  // Two pixels either side of x = 140, the middle of a button that starts at 130 and is 20 wide.
  EXPECT_LT(brightestIn(image, {139, 9, 2, 1}), 128);  // a dark arrow on it
  image = paintComboBox(configuration, false);
  // With the arrow gone, the light lozenge shows through at the same two pixels, so the comparison
  // turns round.
  EXPECT_GT(brightestIn(image, {139, 9, 2, 1}), 128);  // no arrows when disabled
}

// One popup item drawn into 200 × 24 on the menu background.
juce::Image paintMenuItem(juce::LookAndFeel& lnf, bool active, bool highlighted, bool ticked) {
  return drawToImage(200, 24, [&](juce::Graphics& g) {
    // Background first, as in a real menu: an item that is not highlighted leaves it visible,
    // which is why x = 190, well right of the text, reads grey.
    lnf.drawPopupMenuBackground(g, 200, 24);
    // The false before active is the separator flag, and the one after ticked is the submenu flag.
    lnf.drawPopupMenuItem(g, {0, 0, 200, 24}, false, active, highlighted, ticked, false, "Item", "", nullptr,
                          nullptr);
  });
}

TEST(LookAndFeel, PopupMenusOfBothVariants) {
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  for (juce::LookAndFeel* lnf :
       {static_cast<juce::LookAndFeel*>(&calibration), static_cast<juce::LookAndFeel*>(&configuration)}) {
    EXPECT_TRUE(pixelNear(paintMenuItem(*lnf, true, false, false), 190, 12, grey));
    EXPECT_TRUE(pixelNear(paintMenuItem(*lnf, true, true, false), 190, 12, juce::Colour(0xff505050u)));
    EXPECT_TRUE(pixelNear(paintMenuItem(*lnf, true, true, false), 0, 0, grey));  // the row's 1-pixel margin
  }
  // A ticked item shows a filled square; inactive, everything but the
  // highlight is drawn at opacity 0.3.
  EXPECT_TRUE(pixelNear(paintMenuItem(calibration, true, false, true), 14, 12, white));
  // The highlight keeps full strength under the faded mark: 80 + 0.3 × (255 - 80) is about 133 in
  // each channel.
  EXPECT_TRUE(pixelNear(paintMenuItem(calibration, false, true, true), 14, 12,
                        over(juce::Colour(0xff505050u), withAlpha(white, 0.3)), 4));
  EXPECT_TRUE(pixelNear(paintMenuItem(calibration, false, true, true), 190, 12, juce::Colour(0xff505050u)));
}

TEST(LookAndFeel, MenuBar) {
  KESTROVALookAndFeel lnf;
  juce::MenuBarComponent bar;
  // The bar needs no look-and-feel of its own, since the drawing method is called directly; it
  // supplies only the enabled state.
  bar.setSize(200, 24);
  auto image =
      drawToImage(200, 24, [&](juce::Graphics& g) { lnf.drawMenuBarBackground(g, 200, 24, false, bar); });
  EXPECT_TRUE(pixelNear(image, 100, 1, juce::Colour(0xff222222u)));
  EXPECT_TRUE(pixelNear(image, 100, 23, juce::Colour(0xff444444u)));
  bar.setEnabled(false);
  image = drawToImage(200, 24, [&](juce::Graphics& g) { lnf.drawMenuBarBackground(g, 200, 24, false, bar); });
  // Row 23 is lighter only while the bar is enabled; disabled, it has the same 0x222222 as the
  // rest.
  EXPECT_TRUE(pixelNear(image, 100, 23, juce::Colour(0xff222222u)));
}

TEST(LookAndFeel, ScrollBarsHaveAFlatSlotAndAWhiteThumb) {
  KESTROVALookAndFeel lnf;
  juce::ScrollBar bar(true);
  bar.setLookAndFeel(&lnf);
  const auto draw = [&](int width) {
    return drawToImage(width, 200, [&](juce::Graphics& g) {
      // Vertical, with the thumb starting at 10 and 40 long, so it spans y 10 to 50: y = 30 is its
      // middle and y = 150 is bare slot.
      lnf.drawScrollbar(g, bar, 0, 0, width, 200, true, 10, 40, false, false);
    });
  };
  auto image = draw(18);
  EXPECT_TRUE(pixelNear(image, 9, 30, white));   // thumb
  EXPECT_TRUE(pixelNear(image, 4, 150, grey));   // slot
  EXPECT_TRUE(pixelNear(image, 0, 150, black));  // slot indent 1
  image = draw(12);
  EXPECT_TRUE(pixelNear(image, 0, 150, grey));  // no indent below 16 pixels
}

juce::Image paintAlert(juce::LookAndFeel& lnf, juce::MessageBoxIconType icon, int height) {
  juce::AlertWindow alert("Title", "Message", icon);
  alert.setLookAndFeel(&lnf);
  // The size is set last so that it replaces whatever the window chose for itself, which lets the
  // tests try heights a real alert would not have.
  alert.setSize(300, height);
  juce::TextLayout layout;
  return drawToImage(300, height, [&](juce::Graphics& g) {
    // The clamp matters for a height of 30, where 30 - 40 would make the text area negative. The
    // layout is empty, so no text can cover the sampled pixels.
    lnf.drawAlertBox(g, alert, {20, 20, 260, juce::jmax(0, height - 40)}, layout);
  });
}

TEST(LookAndFeel, AlertBoxesOfBothVariants) {
  const juce::Colour background(0xff222222u);
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  for (juce::LookAndFeel* lnf :
       {static_cast<juce::LookAndFeel*>(&calibration), static_cast<juce::LookAndFeel*>(&configuration)}) {
    // A tall box: a blue circle of 100 from (10, 10), left of the text.
    for (auto icon : {juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::QuestionIcon}) {
      const auto image = paintAlert(*lnf, icon, 150);
      // The circle's centre is (60, 60) and its radius 50: (15, 60) is 45 away and inside, (85,
      // 40) is about 32 away, and (5, 60) is 55 away and outside.
      EXPECT_TRUE(pixelNear(image, 15, 60, accent));
      EXPECT_TRUE(pixelNear(image, 85, 40, accent));
      EXPECT_TRUE(pixelNear(image, 5, 60, background));
      EXPECT_TRUE(pixelNear(image, 0, 140, background));  // no outline
    }
    const auto warning = paintAlert(*lnf, juce::MessageBoxIconType::WarningIcon, 150);
    // 0x55 is a third of 255, so over 0x222222 red becomes 34 + 221 / 3, about 108, and green and
    // blue become 34 + 51 / 3 = 51.
    EXPECT_TRUE(pixelNear(warning, 30, 100, over(background, juce::Colour(0x55ff5555u))));
    EXPECT_TRUE(pixelNear(paintAlert(*lnf, juce::MessageBoxIconType::NoIcon, 150), 15, 60, background));
    // A box 30 high: the icon shrinks to stay inside it.
    const auto small = paintAlert(*lnf, juce::MessageBoxIconType::InfoIcon, 30);
    EXPECT_TRUE(pixelNear(small, 5, 20, background));
    // A full-size circle would reach this point, about 45 from its centre at (60, 60), so
    // background here shows that the icon really shrank.
    EXPECT_TRUE(pixelNear(small, 80, 20, background));
  }
}

// One alert to build: its texts, icon, buttons and optional contents, which together decide how
// large the framework makes the window.
struct AlertShape {
  const char* label;
  juce::MessageBoxIconType icon;
  const char* message;
  juce::StringArray buttons;
  bool textBox;
  int customHeight;  // 0: no custom component
};

// Where the alert's icon shows when the window paints itself over a border
// of its own background, its buttons and components see-through: the
// bounds of the coloured pixels (the background, the text and the names of
// text boxes are grey), in window coordinates.
juce::Rectangle<int> paintedIconBounds(juce::AlertWindow& alert) {
  // Anything painted past the window's edge lands in this border and gives coordinates below 0 or
  // beyond the window's size, so a misplaced icon is measured and not cut off.
  constexpr int border = 40;
  juce::Image image(juce::Image::ARGB, alert.getWidth() + 2 * border, alert.getHeight() + 2 * border, true);
  // Alpha is used and not visibility, because the caller later skips invisible children and must
  // find that state unchanged.
  for (auto* child : alert.getChildren()) child->setAlpha(0.0f);
  {
    // The Graphics goes out of scope before the pixels are read, so that its drawing is finished
    // by then.
    juce::Graphics g(image);
    g.setOrigin(border, border);
    alert.paintEntireComponent(g, true);
  }
  for (auto* child : alert.getChildren()) child->setAlpha(1.0f);
  juce::Rectangle<int> bounds;
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x) {
      const auto c = image.getPixelAt(x, y);
      const int spread = std::max({c.getRed(), c.getGreen(), c.getBlue()}) -
                         std::min({c.getRed(), c.getGreen(), c.getBlue()});
      // Greys have no spread, while the accent has 255 - 99 = 156 and the warning's red over the
      // background about 108 - 51 = 57, so 24 separates them. The union with a still empty
      // rectangle is just the new pixel, so the starting (0, 0) does not stretch the result.
      if (spread > 24) bounds = bounds.getUnion({x - border, y - border, 1, 1});
    }
  return bounds;
}

// The alert windows of both programs as the framework lays them out: the
// icon lies wholly inside the window with a margin, and covers none of the
// window's buttons and components.
TEST(LookAndFeel, AlertIconsLieInsideTheWindow) {
  constexpr int margin = 10;
  const AlertShape shapes[] = {
      {"short information", juce::MessageBoxIconType::InfoIcon, "All sent.", {"OK"}, false, 0},
      {"warning, two buttons",
       juce::MessageBoxIconType::WarningIcon,
       "An error occurred while communicating with VOQ.\nCheck the cable and try again.",
       {"Retry", "Cancel"},
       false,
       0},
      {"question, three buttons",
       juce::MessageBoxIconType::QuestionIcon,
       "Do you want to save the changes?",
       {"Save", "Don't Save", "Cancel"},
       false,
       0},
      {"text box", juce::MessageBoxIconType::InfoIcon, "Name the preset.", {"OK", "Cancel"}, true, 0},
      {"custom component", juce::MessageBoxIconType::InfoIcon, "", {"Continue", "Cancel"}, false, 68},
      {"tall custom component", juce::MessageBoxIconType::QuestionIcon, "Choose.", {"OK"}, false, 300},
  };
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  for (juce::LookAndFeel* lnf :
       {static_cast<juce::LookAndFeel*>(&calibration), static_cast<juce::LookAndFeel*>(&configuration)}) {
    // Set as the default, not on each window, so that an alert already has it while its
    // constructor lays it out. The checks in this loop are EXPECTs, which do not return early and
    // skip the reset at the end.
    juce::LookAndFeel::setDefaultLookAndFeel(lnf);
    for (const auto& shape : shapes) {
      SCOPED_TRACE(shape.label);
      // The window does not take ownership of a custom component, so it is declared first and
      // outlives the alert.
      juce::Component custom;
      juce::AlertWindow alert("Title", shape.message, shape.icon);
      for (int i = 0; i < shape.buttons.size(); ++i) alert.addButton(shape.buttons[i], i + 1);
      if (shape.textBox) alert.addTextEditor("name", {}, "Name:");
      if (shape.customHeight > 0) {
        // Sized before it is added, because the window makes room for the size the component has.
        custom.setSize(300, shape.customHeight);
        alert.addCustomComponent(&custom);
      }

      const auto icon = paintedIconBounds(alert);
      // Also catches an icon that was not painted at all: its bounds would be empty, and an empty
      // rectangle overlaps no control.
      EXPECT_GE(icon.getWidth(), 30) << icon.toString();
      EXPECT_TRUE(alert.getLocalBounds().reduced(margin).contains(icon))
          << "icon " << icon.toString() << " in a window of " << alert.getWidth() << " x "
          << alert.getHeight();
      for (const auto* child : alert.getChildren()) {
        // The window's invisible copy of its message, for screen readers, is no control.
        if (child->findColour(juce::Label::textColourId).isTransparent() || !child->isVisible()) continue;
        EXPECT_FALSE(icon.intersects(child->getBounds()))
            << icon.toString() << " covers " << child->getBounds().toString();
      }
    }
    // Restores the framework's default before the two local objects are destroyed, so that later
    // tests do not run with this setting.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  }
}

juce::Image paintProgressBar(juce::LookAndFeel& lnf, double progress, bool percentage,
                             const juce::String& message) {
  // The bar keeps a reference to progress and reads it on a timer, so the by-value parameter has
  // to live as long as the bar, and messages must run for a while before painting.
  juce::ProgressBar bar(progress);
  bar.setLookAndFeel(&lnf);
  bar.setSize(200, 20);
  if (message.isNotEmpty()) bar.setTextToDisplay(message);
  bar.setPercentageDisplay(percentage);
  bar.setVisible(true);  // its timer takes up the progress
  widgettest::pump(80);
  paintToImage(bar);  // a first frame may switch the percentage off
  return paintToImage(bar);
}

TEST(LookAndFeel, ProgressBarsShowTheirMessageNeverAPercentage) {
  KESTROVALookAndFeel lnf;
  const auto withPercentage = paintProgressBar(lnf, 0.5, true, {});
  // At 0.5 of 200 pixels the white part ends near x = 100: 50 is in the done part, 190 in the blue
  // rest.
  EXPECT_TRUE(pixelNear(withPercentage, 190, 10, accent));
  EXPECT_TRUE(pixelNear(withPercentage, 50, 12, white, 6));
  const auto plain = paintProgressBar(lnf, 0.5, false, {});
  // Every pixel is compared, so even a faint percentage text would show. ASSERT stops at the first
  // difference, where EXPECT could report up to 4000.
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 20; ++y) ASSERT_EQ(withPercentage.getPixelAt(x, y), plain.getPixelAt(x, y));

  const auto withMessage = paintProgressBar(lnf, 0.5, false, "Reading");
  bool differs = false;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 20; ++y) differs = differs || withMessage.getPixelAt(x, y) != plain.getPixelAt(x, y);
  EXPECT_TRUE(differs);

  // Open-ended work: white stripes on the blue.
  const auto open = paintProgressBar(lnf, -1.0, false, {});
  // A progress below 0 makes the bar indeterminate. Its stripes move, so a whole row is searched
  // and not one fixed pixel.
  EXPECT_GE(brightestIn(open, {0, 10, 200, 1}), 230);
  bool blue = false;
  for (int x = 0; x < 200; ++x) blue = blue || widgettest::colourNear(open.getPixelAt(x, 10), accent);
  EXPECT_TRUE(blue);
  // At 0 the bar is empty.
  EXPECT_TRUE(pixelNear(paintProgressBar(lnf, 0.0, false, {}), 5, 10, accent));
}

TEST(LookAndFeel, TabAreaShowsOnlyTheLineWhenEnabled) {
  KESTROVALookAndFeel calibration;
  ConfigurationLookAndFeel configuration;
  for (juce::LookAndFeel* lnf :
       {static_cast<juce::LookAndFeel*>(&calibration), static_cast<juce::LookAndFeel*>(&configuration)}) {
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(lnf);
    bar.setSize(200, 30);
    const auto image =
        drawToImage(200, 30, [&](juce::Graphics& g) { lnf->drawTabAreaBehindFrontButton(bar, g, 200, 30); });
    // The line is on the bottom row; two rows up the image is still untouched black, so the area
    // itself gets no fill.
    EXPECT_TRUE(pixelNear(image, 100, 29, juce::Colour(0xff444444u)));
    EXPECT_TRUE(pixelNear(image, 100, 27, black, 0));
  }
}

TEST(LookAndFeel, ConfigurationToggleButtonsAndTableHeaders) {
  ConfigurationLookAndFeel configuration;
  KESTROVALookAndFeel calibration;
  // A 20-pixel toggle: its tick box in a 16.5 square at (4, 1.75), so a
  // disc of 11.55 centred near (9.8, 10) in VOQ Configuration, a blue
  // square in VOQ Calibration.
  juce::ToggleButton toggle("Hide");
  toggle.setSize(120, 20);
  toggle.setLookAndFeel(&configuration);
  toggle.setToggleState(true, juce::dontSendNotification);
  // From the disc's centre near (9.8, 10), with a radius of about 5.8, (7, 13) is some 4 pixels
  // away and inside, while (4, 4) is over 7 away, in the corner that a square would fill.
  EXPECT_TRUE(pixelNear(paintToImage(toggle), 7, 13, white));
  EXPECT_TRUE(pixelNear(paintToImage(toggle), 4, 4, black));
  toggle.setLookAndFeel(&calibration);
  EXPECT_TRUE(pixelNear(paintToImage(toggle), 7, 13, accent));
  toggle.setLookAndFeel(nullptr);

  juce::TableHeaderComponent header;
  header.addColumn("Input", 1, 100);
  header.addColumn("Name", 2, 80);
  header.addColumn("Preset", 3, 60);
  header.addColumn("Hidden", 4, 50);
  header.setColumnVisible(4, false);
  header.setSize(300, 20);
  const auto image =
      drawToImage(300, 20, [&](juce::Graphics& g) { configuration.drawTableHeaderBackground(g, header); });
  const juce::Colour line(0xff222222u);
  EXPECT_TRUE(pixelNear(image, 50, 15, white));
  EXPECT_TRUE(pixelNear(image, 50, 19, line));
  // Each line is on the last pixel of its column: widths of 100, 80 and 60 end at 100, 180 and
  // 240.
  for (int x : {99, 179, 239}) EXPECT_TRUE(pixelNear(image, x, 5, line));
  // The hidden column would end at 290 if it were counted, so a line at 289 would mean that
  // invisible columns are drawn.
  EXPECT_TRUE(pixelNear(image, 289, 5, white));
}

// Worked by hand: white 1, black 0, grey 0x77 ((0.4667 + 0.055) / 1.055)^2.4
// = 0.1845, so 1.05 / 0.2345 on white.
TEST(ColourContrast, RatiosOfKnownPairsInEitherOrder) {
  // The other two ratios come from the same formula, with 0.05 added to each luminance: 1.05 /
  // 0.05 = 21 for black on white, and 1.05 / 1.05 = 1 for equal colours. The added 0.05 also keeps
  // black from dividing by zero.
  const struct {
    juce::uint32 a, b;
    double ratio;
  } rows[] = {{0xff000000, 0xffffffff, 21.0}, {0xffffffff, 0xffffffff, 1.0}, {0xff777777, 0xffffffff, 4.478}};
  for (const auto& row : rows) {
    SCOPED_TRACE(juce::String::toHexString(static_cast<int>(row.a)).toStdString());
    EXPECT_NEAR(colourcontrast::contrastRatio(juce::Colour(row.a), juce::Colour(row.b)), row.ratio, 0.005);
    EXPECT_NEAR(colourcontrast::contrastRatio(juce::Colour(row.b), juce::Colour(row.a)), row.ratio, 0.005);
  }
  EXPECT_NEAR(colourcontrast::relativeLuminance(juce::Colour(0xff777777)), 0.1845, 0.0005);
}

}  // namespace
