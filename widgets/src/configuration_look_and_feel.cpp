/*
 * Gives a JUCE program its look: the framework calls these overrides while it paints buttons,
 * tables, sliders, combo boxes, menus and tabs, or when a slider needs its value box. Each
 * override works out sizes, colours and the enabled, pressed or focused state, then leaves much of
 * the drawing to shared helpers or to LookAndFeel_V2. Apart from the default colours set in the
 * constructor, nothing is kept between calls, so a component's own colours and state take effect
 * at its next repaint.
 */
#include "widgets/configuration_look_and_feel.h"

#include <initializer_list>
#include <memory>

ConfigurationLookAndFeel::ConfigurationLookAndFeel() : KESTROVALookAndFeel(SharedColoursOnly{}) {
  setColour(juce::TextButton::buttonColourId, juce::Colour(panelGrey));
  // Alpha is zero, so whatever lies behind a scroll bar shows through.
  setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00ffffff));
  setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff222222));
}

ConfigurationLookAndFeel::~ConfigurationLookAndFeel() = default;

// ---- Buttons ----------------------------------------------------------------

juce::Colour ConfigurationLookAndFeel::buttonFace(juce::Button& button, juce::Colour backgroundColour,
                                                  bool highlighted, bool down) const {
  // The alpha is multiplied, not set, so a background that is already translucent stays so: 0.5
  // becomes 0.45 on an enabled button and 0.25 on a disabled one.
  return withPressState(backgroundColour.withMultipliedAlpha(button.isEnabled() ? 0.9f : 0.5f), highlighted,
                        down);
}

void ConfigurationLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour& backgroundColour, bool highlighted,
                                                    bool down) {
  // Half the shorter side less one pixel rounds the ends fully: a 100 by 24 button gets a corner
  // of 11.5.
  const float corner = 0.5f * static_cast<float>(juce::jmin(button.getWidth() - 1, button.getHeight() - 1));
  fillButtonShape(g, button, buttonFace(button, backgroundColour, highlighted, down), corner);
}

// The disc takes 0.7 of the box width, sits at its left edge and is centred vertically. The
// enabled, highlighted and down flags are ignored here; the component itself goes to thumbColour.
void ConfigurationLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y,
                                           float w, float h, bool ticked, bool, bool, bool) {
  const float diameter = 0.7f * w;
  const juce::Rectangle<float> disc(x, y + (h - diameter) * 0.5f, diameter, diameter);
  g.setColour(thumbColour(component, 0.5f));
  // Unticked, only the outline: a filled disc reads as ticked.
  if (!ticked) {
    // The line is centred on the ellipse's edge, so shrinking by half its width keeps the outline
    // within the filled disc's bounds.
    g.drawEllipse(disc.reduced(0.5f), 1.0f);
    return;
  }
  g.fillEllipse(disc);
  // The tick is placed from the whole box, not from the smaller disc, and drawn last so that it
  // lies on top.
  strokeTick(g, x, y, w, h, juce::Colour(accentBlue));
}

void ConfigurationLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                                bool highlighted, bool down) {
  // Passing true also counts focus held by a child of the button.
  if (button.hasKeyboardFocus(true)) {
    g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
    g.drawRect(0, 0, button.getWidth(), button.getHeight(), 1);
  }
  const auto height = static_cast<float>(button.getHeight());
  // The text grows with the button up to 15, reached at a height of 20. The tick box is then 16.5
  // wide and ends at 20.5, just before the text, which starts at 16 + 5 = 21.
  const float fontSize = juce::jmin(0.75f * height, 15.0f);
  const float tickSize = 1.1f * fontSize;
  drawTickBox(g, button, 4.0f, (height - tickSize) * 0.5f, tickSize, tickSize, button.getToggleState(),
              button.isEnabled(), highlighted, down);

  g.setColour(button.findColour(juce::ToggleButton::textColourId));
  g.setFont(fontSize);
  // This has to follow setColour, which would replace the opacity along with the colour.
  if (!button.isEnabled()) g.setOpacity(0.5f);
  // The button's own bounds clip the text on the right.
  g.drawFittedText(button.getButtonText(),
                   {static_cast<int>(tickSize) + 5, 0, button.getWidth(), button.getHeight()},
                   juce::Justification::centredLeft, 10);
}

void ConfigurationLookAndFeel::drawTableHeaderBackground(juce::Graphics& g,
                                                         juce::TableHeaderComponent& header) {
  g.fillAll(juce::Colours::white);
  g.setColour(juce::Colour(0xff222222));
  auto area = header.getLocalBounds();
  g.fillRect(area.getHeight() >= 1 ? area.removeFromBottom(1) : area);
  // Only visible columns are counted, matching getColumnPosition, whose index also skips hidden
  // ones. Each gets a one-pixel line at its right edge.
  for (int i = header.getNumColumns(true); --i >= 0;)
    g.fillRect(header.getColumnPosition(i).removeFromRight(1));
}

// ---- Sliders ----------------------------------------------------------------

void ConfigurationLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width,
                                                          int height, float, float, float,
                                                          juce::Slider::SliderStyle, juce::Slider& slider) {
  // The unnamed slider positions are not used, so the track looks the same at every value.
  fillSliderTrack(g, x, y, width, height, slider, 5.0f);
}

// Single-value sliders get a flat disc and return early. Three-value sliders get a sphere for the
// current value, and the pointers for the range ends are then drawn over it. Other styles get
// pointers only, and only if rangePointers returns true.
void ConfigurationLookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                                     juce::Slider::SliderStyle style, juce::Slider& slider) {
  const float r = thumbRadius(slider);
  const auto colour = thumbColour(slider, 0.4f);
  const float thickness = pointerOutlineThickness(slider);
  // sliderPos is already a pixel position along the track, so only the centre across it is needed:
  // kx serves vertical sliders, ky horizontal ones.
  const float kx = static_cast<float>(x) + 0.5f * static_cast<float>(width);
  const float ky = static_cast<float>(y) + 0.5f * static_cast<float>(height);

  if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical) {
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    g.setColour(colour);
    g.fillEllipse(
        juce::Rectangle<float>(2.0f * r, 2.0f * r)
            .withCentre(horizontal ? juce::Point<float>(sliderPos, ky) : juce::Point<float>(kx, sliderPos)));
    return;
  }
  if (style == juce::Slider::ThreeValueHorizontal)
    drawGlassSphere(g, sliderPos - r, ky - r, 2.0f * r, colour, thickness);
  else if (style == juce::Slider::ThreeValueVertical)
    drawGlassSphere(g, kx - r, sliderPos - r, 2.0f * r, colour, thickness);

  std::array<Pointer, 2> pointers{};
  if (rangePointers(x, y, width, height, minSliderPos, maxSliderPos, style, r, pointers))
    for (const auto& p : pointers) drawGlassPointer(g, p.x, p.y, p.diameter, colour, thickness, p.direction);
}

// The framework's value box, on the label that keeps the value when the
// typed text is no number.
juce::Label* ConfigurationLookAndFeel::createSliderTextBox(juce::Slider& slider) {
  // The qualified call runs the V2 version instead of coming back into this override. Its label is
  // only a pattern to copy from and is deleted on return, while the slider takes ownership of the
  // returned box.
  const std::unique_ptr<juce::Label> framework(juce::LookAndFeel_V2::createSliderTextBox(slider));
  auto* box = new SliderLabelComp(slider);
  box->setJustificationType(framework->getJustificationType());
  box->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
  // findColour yields the colour in effect on the pattern label, whether set there or inherited;
  // setting it on the new box makes it explicit.
  for (const int id : std::initializer_list<int>{
           juce::Label::textColourId, juce::Label::backgroundColourId, juce::Label::outlineColourId,
           juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId,
           juce::TextEditor::outlineColourId, juce::TextEditor::highlightColourId})
    box->setColour(id, framework->findColour(id));
  return box;
}

// ---- Combo boxes, popup menus, tabs -------------------------------------------

void ConfigurationLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                            int buttonX, int buttonY, int buttonW, int buttonH,
                                            juce::ComboBox& box) {
  g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));
  // Passing false means that only focus on the box itself counts, not on a child. A disabled box
  // always gets the thin outline.
  if (box.isEnabled() && box.hasKeyboardFocus(false)) {
    g.setColour(box.findColour(juce::ComboBox::buttonColourId));
    g.drawRect(0, 0, width, height, 2);
  } else {
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
  }

  // Disabled is tested first and wins over pressed. The lozenge is inset by this much on every
  // side, so a 20-pixel button draws 19 wide at rest and 17.6 when pressed.
  const float thickness = !box.isEnabled() ? 0.3f : (isButtonDown ? 1.2f : 0.5f);
  auto colour = box.findColour(juce::ComboBox::buttonColourId);
  if (isButtonDown) colour = colour.contrasting(0.2f);
  if (!box.isEnabled()) colour = colour.withMultipliedAlpha(0.5f);
  const auto x = static_cast<float>(buttonX);
  const auto y = static_cast<float>(buttonY);
  const auto w = static_cast<float>(buttonW);
  const auto h = static_cast<float>(buttonH);
  drawBarLozenge(g, x + thickness, y + thickness, w - 2.0f * thickness, h - 2.0f * thickness, colour,
                 thickness, -1.0f, true, true, true, true);

  if (box.isEnabled()) {
    // Two triangles point up and down, placed by fractions of the button. At 20 by 20 the upper
    // one has its tip at (10, 5) and its base at y 9 from x 6 to 14; the lower one mirrors it,
    // leaving a gap of 2. A disabled box shows none.
    juce::Path arrows;
    arrows.addTriangle(x + 0.5f * w, y + 0.25f * h, x + 0.7f * w, y + 0.45f * h, x + 0.3f * w, y + 0.45f * h);
    arrows.addTriangle(x + 0.5f * w, y + 0.75f * h, x + 0.7f * w, y + 0.55f * h, x + 0.3f * w, y + 0.55f * h);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
  }
}

void ConfigurationLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 bool isSeparator, bool isActive, bool isHighlighted,
                                                 bool isTicked, bool hasSubMenu, const juce::String& text,
                                                 const juce::String& shortcutKeyText,
                                                 const juce::Drawable* icon, const juce::Colour* textColour) {
  // Naming LookAndFeel_V2 bypasses any override in a class between it and this one, so menu items
  // keep the framework's V2 drawing.
  juce::LookAndFeel_V2::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                          text, shortcutKeyText, icon, textColour);
}

void ConfigurationLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g,
                                                            int w, int h) {
  drawTabArea(bar, g, w, h, juce::Colours::black);
}
