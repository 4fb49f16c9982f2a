/*
 * Loads the widgets' colours and paints buttons, tick boxes, labels and window title bars. The
 * constructors fill in the colour table, with or without its calibration entries, and the drawing
 * methods later look colours up through the component or this object. The background and the text
 * of a button both get their face colour from buttonFace, so the text's contrast is judged against
 * the face that lies under it. readableOn makes that judgement on blended colours, because faces
 * and text can be translucent.
 */
#include "widgets/kestrova_look_and_feel.h"

#include <algorithm>
#include <cmath>

#include "widgets/colour_contrast.h"
#include "widgets/number_text.h"

namespace {

// One row of the colour table. The id is a framework colour id, and argb carries its alpha in the
// top byte, so 0x00222222 is fully transparent.
struct SchemeEntry {
  int id;
  juce::uint32 argb;
  // Rows with this flag are skipped when the object is built with SharedColoursOnly, which leaves
  // the framework's default in place for those ids.
  bool calibrationOnly;
};

using LnF = KESTROVALookAndFeel;

// Set in this order over the juce::LookAndFeel_V2 defaults.
constexpr SchemeEntry scheme[] = {
    {juce::TextButton::buttonColourId, LnF::accentBlue, false},
    {juce::TextButton::buttonOnColourId, LnF::accentBlue, false},
    {juce::TextButton::textColourOnId, 0xffffffff, false},
    {juce::TextButton::textColourOffId, 0xffffffff, false},
    {juce::DocumentWindow::textColourId, 0xffffffff, false},
    {juce::GroupComponent::outlineColourId, 0xffffffff, false},
    {juce::GroupComponent::textColourId, 0xffffffff, false},
    {juce::ToggleButton::textColourId, 0xffffffff, false},
    {juce::Label::textColourId, 0xffffffff, false},
    {juce::Label::textWhenEditingColourId, 0xffffffff, true},
    {juce::Slider::textBoxTextColourId, 0xffffffff, false},
    {juce::Slider::textBoxOutlineColourId, 0x00222222, false},
    {juce::Slider::textBoxBackgroundColourId, 0x00222222, false},
    {juce::Slider::textBoxHighlightColourId, LnF::accentBlue, false},
    {juce::Slider::trackColourId, LnF::accentBlue, false},
    {juce::Slider::thumbColourId, 0xffffffff, false},
    {juce::TextEditor::highlightColourId, LnF::accentBlue, false},
    {juce::TextEditor::highlightedTextColourId, 0xffffffff, false},
    {juce::TextEditor::backgroundColourId, LnF::panelGrey, false},
    {juce::TextEditor::textColourId, 0xffffffff, false},
    {juce::TextEditor::outlineColourId, 0xff000000, false},
    {juce::TextEditor::focusedOutlineColourId, 0xffffffff, false},
    {juce::CaretComponent::caretColourId, 0xffffffff, false},
    {juce::ComboBox::backgroundColourId, LnF::panelGrey, false},
    {juce::ComboBox::buttonColourId, 0xffffffff, false},
    {juce::ComboBox::textColourId, 0xffffffff, false},
    {juce::PopupMenu::backgroundColourId, LnF::panelGrey, false},
    {juce::PopupMenu::highlightedBackgroundColourId, 0xff505050, false},
    {juce::PopupMenu::textColourId, 0xffffffff, false},
    {juce::PopupMenu::headerTextColourId, 0xffffffff, false},
    {juce::ScrollBar::trackColourId, LnF::panelGrey, false},
    {juce::ScrollBar::thumbColourId, 0xffffffff, false},
    {juce::AlertWindow::backgroundColourId, 0xff222222, false},
    {juce::AlertWindow::textColourId, 0xffffffff, false},
    {juce::ProgressBar::backgroundColourId, LnF::accentBlue, false},
    {juce::ProgressBar::foregroundColourId, 0xffffffff, false},
    {juce::ResizableWindow::backgroundColourId, 0xff000000, true},
    // The file chooser's title, on the dialog background.
    {juce::FileChooserDialogBox::titleTextColourId, 0xffffffff, false},
};

// The lowest contrast ratio at which readableOn keeps the preferred colour; below it the text
// turns black or white.
constexpr double readableContrast = 4.5;

}  // namespace

KESTROVALookAndFeel::SliderLabelComp::SliderLabelComp(juce::Slider& slider)
    : NumberEntryLabel({}, {}), slider_(slider) {
  // A parser the slider already has is kept. The lambda captures the slider and not this label,
  // because the function is stored in the slider and can be called after the label is gone.
  if (!slider.valueFromTextFunction)
    slider.valueFromTextFunction = [&slider](const juce::String& text) {
      return typedSliderValue(slider, text);
    };
}

// Accepts a number, with the slider's suffix taken into account, or the words the slider shows at
// either end of its range. If the minimum is displayed as "Off", then " off " is accepted too,
// since case and outer spaces are ignored.
bool KESTROVALookAndFeel::SliderLabelComp::takesTypedText(const juce::String& typed) {
  if (readTypedNumber(typed, slider_.getTextValueSuffix())) return true;
  const auto word = typed.trim();
  return word.equalsIgnoreCase(slider_.getTextFromValue(slider_.getMinimum()).trim()) ||
         word.equalsIgnoreCase(slider_.getTextFromValue(slider_.getMaximum()).trim());
}

KESTROVALookAndFeel::KESTROVALookAndFeel() { setScheme(true); }

KESTROVALookAndFeel::KESTROVALookAndFeel(SharedColoursOnly) { setScheme(false); }

KESTROVALookAndFeel::~KESTROVALookAndFeel() = default;

// Returns the preferred colour unchanged, alpha included, when it reads well enough; otherwise
// black or white, whichever contrasts more, with black winning a tie. White text on a white
// background therefore comes back black.
juce::Colour KESTROVALookAndFeel::readableOn(juce::Colour preferred, juce::Colour background) {
  // Both colours are flattened first, the background over black and then the text over that, so
  // the ratio is taken between opaque colours as they appear on screen.
  const auto under = juce::Colours::black.overlaidWith(background);
  const auto seen = under.overlaidWith(preferred);
  if (colourcontrast::contrastRatio(seen, under) >= readableContrast) return preferred;
  const auto black = juce::Colours::black, white = juce::Colours::white;
  return colourcontrast::contrastRatio(black, under) >= colourcontrast::contrastRatio(white, under) ? black
                                                                                                    : white;
}

// Each entry overwrites what the base class set for its id, so a colour changed by hand has to be
// set after construction.
void KESTROVALookAndFeel::setScheme(bool calibrationEntries) {
  for (const auto& entry : scheme)
    if (calibrationEntries || !entry.calibrationOnly) setColour(entry.id, juce::Colour(entry.argb));
}

// ---- Buttons ----------------------------------------------------------------

juce::Colour KESTROVALookAndFeel::buttonFace(juce::Button& button, juce::Colour backgroundColour,
                                             bool highlighted, bool down) const {
  // A face that is not toggled ends with 0.9 * 0.75 = 0.675 of its alpha when enabled and 0.5 *
  // 0.75 = 0.375 when disabled.
  const float enabledFactor = button.isEnabled() ? 0.9f : 0.5f;
  // A toggled button uses the fixed blue and ignores both the colour passed in and the enabled
  // state.
  return withPressState(button.getToggleState()
                            ? juce::Colour(toggledBlue)
                            : backgroundColour.withMultipliedAlpha(enabledFactor).withMultipliedAlpha(0.75f),
                        highlighted, down);
}

juce::Colour KESTROVALookAndFeel::withPressState(juce::Colour face, bool highlighted, bool down) {
  // Pressing wins over hovering, so a button that is both gets only the stronger shift.
  if (down) return face.contrasting(0.2f);
  return highlighted ? face.contrasting(0.1f) : face;
}

void KESTROVALookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour, bool highlighted,
                                               bool down) {
  fillButtonShape(g, button, buttonFace(button, backgroundColour, highlighted, down), 2.0f);
}

// The framework's layout of the text; its colour made readable on the face
// as it shows over the dark background of the programs' windows and dialogs.
void KESTROVALookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                         bool down) {
  const auto font = getTextButtonFont(button, button.getHeight());
  g.setFont(font);
  // The toggle state picks the colour ids for face and text together; mixing them would test the
  // text against the wrong face.
  const bool on = button.getToggleState();
  const auto face = buttonFace(
      button, button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId),
      highlighted, down);
  const auto under = findColour(juce::AlertWindow::backgroundColourId).overlaidWith(face);
  const auto text = readableOn(
      button.findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId), under);
  // Dimming comes after the contrast choice. The choice is made for the text at full strength, and
  // a disabled button then shows it at half alpha.
  g.setColour(text.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

  const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
  // For a button 100 by 24 this is 12, which gives an indent of 2 + 12 / 2 = 8 on a free side and
  // 2 + 12 / 4 = 5 on a connected one. With a font height of 15 both stay under the cap of 9.
  const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
  const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
  const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
  const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
  const int textWidth = button.getWidth() - leftIndent - rightIndent;
  // On a very narrow button the indents can use up the whole width; no text is drawn then.
  if (textWidth > 0)
    g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                     juce::Justification::centred, 2);
}

void KESTROVALookAndFeel::fillButtonShape(juce::Graphics& g, juce::Button& button, juce::Colour base,
                                          float cornerSize) {
  // The shape is one pixel smaller than the button and starts at 0.5, so that a one-pixel stroke
  // centred on its edge stays inside the bounds.
  const auto w = static_cast<float>(button.getWidth() - 1);
  const auto h = static_cast<float>(button.getHeight() - 1);
  // Buttons one pixel wide or high stop here, which also keeps the division by h below away from
  // zero.
  if (w <= 0.0f || h <= 0.0f) return;

  const bool left = button.isConnectedOnLeft();
  const bool right = button.isConnectedOnRight();
  const bool top = button.isConnectedOnTop();
  const bool bottom = button.isConnectedOnBottom();
  juce::Path outline;
  // A corner is rounded only when neither of its two sides is joined to a neighbour, so a row of
  // connected buttons shows no notches between them.
  outline.addRoundedRectangle(0.5f, 0.5f, w, h, cornerSize, cornerSize, !(left || top), !(right || top),
                              !(left || bottom), !(right || bottom));
  g.setColour(base);
  g.fillPath(outline);

  const float alpha = base.getFloatAlpha();
  const float brightness = base.getBrightness();
  // Squaring the brightness makes the inner highlight fade quickly on dark faces: an opaque face
  // of brightness 0.5 gets an alpha of 0.4 * 0.25 = 0.1.
  g.setColour(juce::Colours::white.withAlpha(0.4f * alpha * brightness * brightness));
  // The transform moves the line down by one and then squeezes it to stay inside the outline. With
  // h = 20 the top edge goes from 0.5 to 1.38 and the bottom edge from 20.5 to 19.78.
  g.strokePath(outline, juce::PathStrokeType(1.0f),
               juce::AffineTransform::translation(0.0f, 1.0f).scaled(1.0f, (h - 1.6f) / h));

  // Keyboard focus, also when a child holds it, replaces the faint outline with white at the
  // face's own alpha.
  if (button.hasKeyboardFocus(true))
    g.setColour(juce::Colours::white.withAlpha(alpha));
  else
    g.setColour((base.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white)
                    .withAlpha(0.4f * alpha));
  g.strokePath(outline, juce::PathStrokeType(1.0f));
}

// The pressed look applies only to enabled components; a disabled one is darkened by the caller's
// factor instead.
juce::Colour KESTROVALookAndFeel::thumbColour(juce::Component& component, float disabledBrightness) {
  auto colour = component.findColour(juce::Slider::thumbColourId);
  if (component.isMouseButtonDown() && component.isEnabled()) colour = colour.contrasting(0.2f);
  if (!component.isEnabled()) colour = colour.withMultipliedBrightness(disabledBrightness);
  return colour;
}

void KESTROVALookAndFeel::strokeTick(juce::Graphics& g, float x, float y, float w, float h,
                                     juce::Colour colour) {
  juce::Path tick;
  // The points lie on a grid of 9 by 9 units that is stretched to w by h. For 18 by 18 the tick
  // runs through (3, 6), (6, 12) and (12, 0), while the stroke stays 2.5 thick because the
  // transform acts on the points only.
  tick.startNewSubPath(1.5f, 3.0f);
  tick.lineTo(3.0f, 6.0f);
  tick.lineTo(6.0f, 0.0f);
  g.setColour(colour);
  g.strokePath(tick, juce::PathStrokeType(2.5f),
               juce::AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y));
}

void KESTROVALookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y,
                                      float w, float h, bool ticked, bool isEnabled, bool, bool) {
  // The box is smaller than the area and centred in its height: an area of 20 by 20 gives a box of
  // 14, set 3 down.
  const float side = 0.7f * w;
  const juce::Rectangle<float> box(x, y + (h - side) * 0.5f, side, side);
  g.setColour(juce::Colour(accentBlue).withMultipliedBrightness(isEnabled ? 1.0f : 0.5f));
  // Unticked, only the outline: a filled box reads as ticked.
  if (!ticked) {
    g.drawRoundedRectangle(box.reduced(0.5f), 1.0f, 1.0f);
    return;
  }
  g.fillRoundedRectangle(box, 1.0f);
  // The tick is scaled to the whole area and not to the box, so its long arm rises above the box's
  // top edge.
  strokeTick(g, x, y, w, h, thumbColour(component, 0.5f));
}

// ---- Labels and title bars --------------------------------------------------

void KESTROVALookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label) {
  g.fillAll(label.findColour(juce::Label::backgroundColourId));
  // While the label is edited its text is left out, since the editor on top shows it and the two
  // would overlap.
  if (!label.isBeingEdited()) {
    const float alpha = label.isEnabled() ? 1.0f : 0.2f;
    const auto font = getLabelFont(label);
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
    g.setFont(font);
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // The number of lines is what fits the height: 40 pixels with a font height of 15 give two. At
    // least one is allowed even when the area is lower than the font.
    g.drawFittedText(label.getText(), area, label.getJustificationType(),
                     juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
                     label.getMinimumHorizontalScale());
    g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
  } else if (label.isEnabled()) {
    g.setColour(label.findColour(juce::Label::outlineColourId));
  }
  g.drawRect(label.getLocalBounds());
}

void KESTROVALookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                     int h, int titleSpaceX, int titleSpaceW,
                                                     const juce::Image* icon, bool drawTitleTextOnLeft) {
  const bool isActive = window.isActiveWindow();
  g.fillAll(window.getBackgroundColour());

  const juce::Font font(0.65f * static_cast<float>(h), juce::Font::bold);
  g.setFont(font);
  int textW = static_cast<int>(std::ceil(font.getStringWidthFloat(window.getName())));
  // An image without pixels counts as no icon.
  const bool hasIcon = icon != nullptr && icon->getHeight() > 0;
  const int iconH = hasIcon ? static_cast<int>(font.getHeight()) : 0;
  // The width keeps the image's proportions and adds 4 pixels of space: an image of 64 by 32 drawn
  // 20 high takes 64 * 20 / 32 + 4 = 44.
  const int iconW = hasIcon ? icon->getWidth() * iconH / icon->getHeight() + 4 : 0;

  textW = juce::jmin(titleSpaceW, textW + iconW);
  // Centring is relative to the whole bar, so the title can run out of its space and is then
  // pulled back. With w = 400, a space of 250 from 10 and 200 of text, 100 becomes 60.
  int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax(titleSpaceX, (w - textW) / 2);
  if (textX + textW > titleSpaceX + titleSpaceW) textX = titleSpaceX + titleSpaceW - textW;

  if (hasIcon) {
    g.setOpacity(isActive ? 1.0f : 0.6f);
    g.drawImageWithin(*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
    textX += iconW;
    textW -= iconW;
  }

  // The colour table sets this id, so active and inactive windows share one title colour and only
  // the icon shows the difference. The contrast with the background decides only when neither side
  // has the colour.
  if (window.isColourSpecified(juce::DocumentWindow::textColourId) ||
      isColourSpecified(juce::DocumentWindow::textColourId))
    g.setColour(window.findColour(juce::DocumentWindow::textColourId));
  else
    g.setColour(window.getBackgroundColour().contrasting(isActive ? 0.7f : 0.4f));
  g.drawText(window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}
