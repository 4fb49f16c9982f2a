/*
 * Paints the remaining widgets: combo boxes, menus, scroll bars, alert boxes, progress bars, tabs
 * and file chooser rows. Each method is called by the framework with sizes and state and paints
 * straight into the given context, back to front, so the order of the calls inside a method
 * decides what stays visible. Little is kept between calls; the exception is the progress bar,
 * whose percentage display is switched off from within its own painting. The alert box relies on
 * local helpers that fit the icon between the window's edges, its text and its child components.
 */
#include "widgets/kestrova_look_and_feel.h"

// ---- Combo boxes ------------------------------------------------------------

void KESTROVALookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX,
                                       int buttonY, int buttonW, int buttonH, juce::ComboBox& box) {
  const auto background = box.findColour(juce::ComboBox::backgroundColourId);
  g.fillAll(background);
  // Focus inside a child, such as the text editor of an editable box, does not count here.
  const bool focused = box.isEnabled() && box.hasKeyboardFocus(false);
  // The border keeps the hue of the background and changes only its brightness; focus makes it
  // lighter and two pixels thick.
  g.setColour(background.withBrightness(focused ? 0.8f : 0.5f));
  g.drawRect(0, 0, width, height, focused ? 2 : 1);

  // The four floats are hue, saturation, brightness and alpha, so the disabled arrow is a mid
  // grey.
  g.setColour(box.isEnabled() ? juce::Colours::white : juce::Colour(0.0f, 0.0f, 0.5f, 1.0f));
  const auto x = static_cast<float>(buttonX);
  const auto y = static_cast<float>(buttonY);
  const auto w = static_cast<float>(buttonW);
  const auto h = static_cast<float>(buttonH);
  // The two lines form a downward chevron in the left 70 percent of the button. A button of 20 by
  // 20 at x = 100, y = 0 gets the points (100, 6), (107, 14) and (114, 6).
  g.drawLine(x, y + 0.3f * h, x + 0.35f * w, y + 0.7f * h, 1.5f);
  g.drawLine(x + 0.35f * w, y + 0.7f * h, x + 0.7f * w, y + 0.3f * h, 1.5f);
}

// ---- Popup menus and the menu bar ---------------------------------------------

void KESTROVALookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int) {
  g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void KESTROVALookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                            const juce::Colour* textColour) {
  if (isSeparator) {
    auto r = area.reduced(5, 0);
    // A dark row and a light row side by side look like a groove. In an area 10 high, 4 rows are
    // skipped, the dark one is row 4 and the light one row 5, counted from 0.
    r.removeFromTop(r.getHeight() / 2 - 1);
    g.setColour(juce::Colour(0x33000000));
    g.fillRect(r.removeFromTop(1));
    g.setColour(juce::Colour(0x66ffffff));
    g.fillRect(r.removeFromTop(1));
    return;
  }

  auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
  const auto r = area.reduced(1);
  if (isHighlighted) {
    g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
    g.fillRect(r);
    // The highlight colour replaces even a text colour given by the caller, because that one was
    // not chosen for the highlighted background.
    colour = findColour(juce::PopupMenu::highlightedTextColourId);
  }
  g.setColour(colour);
  // This has to follow setColour, which would reset the opacity. Text, tick mark and arrow drawn
  // with the current colour all fade with it.
  if (!isActive) g.setOpacity(0.3f);

  auto font = getPopupMenuFont();
  const float maxFontHeight = static_cast<float>(area.getHeight()) / 1.3f;
  // The font shrinks for low rows but never grows: a row 26 high allows at most 20.
  if (font.getHeight() > maxFontHeight) font.setHeight(maxFontHeight);
  g.setFont(font);

  // The icon column is a little wider than the row is high and is reserved even without an icon,
  // so the texts of all rows of one height line up. It is capped at the row's width, which keeps
  // the remaining width from going negative.
  const int iconWidth = juce::jmin(r.getWidth(), r.getHeight() * 5 / 4);
  const auto iconArea =
      juce::Rectangle<int>(r.getX(), r.getY(), iconWidth, r.getHeight()).reduced(3).toFloat();
  if (icon != nullptr) {
    icon->drawWithin(g, iconArea,
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
  } else if (isTicked) {
    const float side = 0.5f * iconArea.getHeight();
    g.fillRoundedRectangle(iconArea.getX() + 0.25f * iconArea.getWidth(),
                           iconArea.getY() + 0.25f * iconArea.getHeight(), side, side, 2.0f);
  }

  int remaining = r.getWidth() - iconWidth;
  if (hasSubMenu) {
    // The arrow is sized from the menu font before it was shrunk for the row, so it does not
    // follow the cap above.
    const float arrow = 0.6f * getPopupMenuFont().getAscent();
    const int arrowWidth = juce::jmin(static_cast<int>(arrow), remaining);
    const auto ax = static_cast<float>(r.getRight() - arrowWidth);
    const float cy = static_cast<float>(r.getY()) + 0.5f * static_cast<float>(r.getHeight());
    juce::Path p;
    // The arrow's tip lies at 0.6 of its height, inside the width taken from the text.
    p.addTriangle(ax, cy - 0.5f * arrow, ax, cy + 0.5f * arrow, ax + 0.6f * arrow, cy);
    g.fillPath(p);
    remaining -= arrowWidth;
  }

  // Three pixels stay free on the right, or whatever is left when there are fewer, so the width
  // cannot drop below zero.
  const juce::Rectangle<int> textArea(r.getX() + iconWidth, r.getY(), remaining - juce::jmin(3, remaining),
                                      r.getHeight());
  g.drawFittedText(text, textArea, juce::Justification::centredLeft, 1);
  if (shortcutKeyText.isNotEmpty()) {
    // The shortcut shares the text's area from the right side, so a long text and its shortcut can
    // meet; the smaller and narrower font leaves more room between them.
    g.setFont(font.withHeight(0.75f * font.getHeight()).withHorizontalScale(0.95f));
    g.drawText(shortcutKeyText, textArea, juce::Justification::centredRight, true);
  }
}

void KESTROVALookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool,
                                                juce::MenuBarComponent& menuBar) {
  const juce::Colour base(menuBarColour);
  // A disabled bar is flat, without the gradient and without the line along its bottom edge.
  if (!menuBar.isEnabled())
    g.fillAll(base);
  else
    drawMenuBarFill(g, base, static_cast<float>(width) + 8.0f, static_cast<float>(height));
}

void KESTROVALookAndFeel::drawMenuBarFill(juce::Graphics& g, const juce::Colour& baseColour, float w,
                                          float h) {
  if (w <= 0.44f || h <= 0.44f) return;
  // The gradient runs from the base colour at the top to the same colour with a very weak blue
  // laid over it at the bottom.
  g.setGradientFill(
      juce::ColourGradient::vertical(baseColour, 0.0f, baseColour.overlaidWith(juce::Colour(0x070000ff)), h));
  g.fillRect(-4.0f, 0.0f, w, h);
  g.setColour(juce::Colour(lineColour));
  // The line is painted after the gradient and covers its last pixel row.
  g.fillRect(0.0f, h - 1.0f, w, 1.0f);
}

// ---- Scroll bars -------------------------------------------------------------

void KESTROVALookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                        int height, bool isVertical, int thumbStart, int thumbSize, bool,
                                        bool) {
  g.fillAll(bar.findColour(juce::ScrollBar::backgroundColourId));

  // Bars thicker than 15 pixels get a one-pixel border around the slot. The thumb sits one pixel
  // further in: at a width of 16 the slot is 14 wide and the thumb 12, each with half its width as
  // corner radius.
  const float slotIndent = juce::jmin(width, height) > 15 ? 1.0f : 0.0f;
  const float thumbIndent = slotIndent + 1.0f;
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  const auto fw = static_cast<float>(width);
  const auto fh = static_cast<float>(height);
  const auto start = static_cast<float>(thumbStart);
  const auto size = static_cast<float>(thumbSize);

  juce::Path slot, thumb;
  // Both gradients run across the bar's thickness and not along its length, so the two branches
  // below fill in the same points with x and y exchanged.
  juce::Point<float> axisStart, axisEnd, shadeStart, shadeEnd;
  if (isVertical) {
    const float slotWidth = fw - 2.0f * slotIndent;
    const float thumbWidth = fw - 2.0f * thumbIndent;
    slot.addRoundedRectangle(fx + slotIndent, fy + slotIndent, slotWidth, fh - 2.0f * slotIndent,
                             0.5f * slotWidth);
    // Without a size the thumb's path stays empty, and the fill and stroke at the end then draw
    // nothing. The start is used as it comes, without adding the bar's own y.
    if (thumbSize > 0)
      thumb.addRoundedRectangle(fx + thumbIndent, start + thumbIndent, thumbWidth, size - 2.0f * thumbIndent,
                                0.5f * thumbWidth);
    axisStart = {fx, 0.0f};
    axisEnd = {fx + 0.7f * fw, 0.0f};
    shadeStart = {fx + 0.6f * fw, 0.0f};
    shadeEnd = {fx + fw, 0.0f};
  } else {
    const float slotHeight = fh - 2.0f * slotIndent;
    const float thumbHeight = fh - 2.0f * thumbIndent;
    slot.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - 2.0f * slotIndent, slotHeight,
                             0.5f * slotHeight);
    if (thumbSize > 0)
      thumb.addRoundedRectangle(start + thumbIndent, fy + thumbIndent, size - 2.0f * thumbIndent, thumbHeight,
                                0.5f * thumbHeight);
    axisStart = {0.0f, fy};
    axisEnd = {0.0f, fy + 0.7f * fh};
    shadeStart = {0.0f, fy + 0.6f * fh};
    shadeEnd = {0.0f, fy + fh};
  }

  const auto thumbColour = bar.findColour(juce::ScrollBar::thumbColourId);
  juce::Colour trackStart, trackEnd;
  // A track colour set on the bar or on this object gives a flat track. Otherwise two darkened
  // shades of the thumb colour are used, the darker one at the near edge.
  if (bar.isColourSpecified(juce::ScrollBar::trackColourId) ||
      isColourSpecified(juce::ScrollBar::trackColourId)) {
    trackStart = trackEnd = bar.findColour(juce::ScrollBar::trackColourId);
  } else {
    trackStart = thumbColour.overlaidWith(juce::Colour(0x44000000));
    trackEnd = thumbColour.overlaidWith(juce::Colour(0x19000000));
  }
  g.setGradientFill(juce::ColourGradient(trackStart, axisStart, trackEnd, axisEnd, false));
  g.fillPath(slot);
  // The slot is filled a second time with a weak shadow that grows from 60 percent of the
  // thickness to the far edge, over the track colour.
  g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, shadeStart,
                                         juce::Colour(0x19000000), shadeEnd, false));
  g.fillPath(slot);

  g.setColour(thumbColour);
  g.fillPath(thumb);
  // The thin dark outline keeps a thumb visible on a track of nearly the same colour.
  g.setColour(juce::Colour(0x4c000000));
  g.strokePath(thumb, juce::PathStrokeType(0.4f));
}

// ---- Alert boxes -------------------------------------------------------------

namespace {

// The icon keeps this distance from the window's edges, from the text on its
// right and from the components below it.
constexpr int alertMargin = 10;
// The upper limit for the icon's side, however large the window is.
constexpr int largestAlertIcon = 110;
// Where the text starts right of textArea's left edge when there is an icon.
constexpr int alertIconSpace = 60;
// Shared by alertIconArea and drawAlertBox: the icon has to end before the place where the text is
// drawn, so both must use the same indent.
constexpr int alertTextIndent = alertIconSpace + 40;

// The top of the window's buttons and other components (text boxes, combo
// boxes, progress bars, custom components) that lie under the icon's
// column, with the name line the window draws above each text box and
// combo box; the window's bottom when there are none.
int topOfComponentsBelow(const juce::AlertWindow& alert, juce::Range<int> column) {
  constexpr int nameLineHeight = 14;
  // Starting from the window's height makes the bottom edge the answer when no component counts.
  int top = alert.getHeight();
  for (const auto* child : alert.getChildren()) {
    // Components beside the column cannot collide with the icon, so a button far to the right does
    // not make it smaller.
    if (!child->isVisible() || !column.intersects({child->getX(), child->getRight()})) continue;
    // The window's invisible copy of its message, for screen readers.
    const auto* label = dynamic_cast<const juce::Label*>(child);
    if (label != nullptr && label->findColour(juce::Label::textColourId).isTransparent()) continue;
    const bool named = dynamic_cast<const juce::TextEditor*>(child) != nullptr ||
                       dynamic_cast<const juce::ComboBox*>(child) != nullptr;
    // A text box at 120 counts from 106 because of its name line, a button at 120 counts from 120;
    // the smallest value wins.
    top = juce::jmin(top, child->getY() - (named ? nameLineHeight : 0));
  }
  return top;
}

// The icon's square at the top-left corner: as large as fits inside the
// window with the margin, left of the text and above the components.
juce::Rectangle<int> alertIconArea(const juce::AlertWindow& alert, const juce::Rectangle<int>& textArea) {
  // A window too narrow for the full indent limits the icon by its own right edge instead.
  const int right = juce::jmin(textArea.getX() + alertTextIndent, alert.getWidth()) - alertMargin;
  const int bottom = topOfComponentsBelow(alert, {alertMargin, right}) - alertMargin;
  // With text at x = 20 in a window 400 wide, right is 110; with components from 106 down, bottom
  // is 96. The size is then the least of 110, 100 and 86, so 86. With no room it becomes 0, and
  // drawAlertBox leaves the icon out.
  const int size = juce::jmax(0, juce::jmin(largestAlertIcon, right - alertMargin, bottom - alertMargin));
  return {alertMargin, alertMargin, size, size};
}

}  // namespace

void KESTROVALookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout) {
  g.fillAll(alert.findColour(juce::AlertWindow::backgroundColourId));
  const auto iconRect = alertIconArea(alert, textArea);

  const auto type = alert.getAlertType();
  // The space depends on the type alone, so the text keeps its indent even when the icon found no
  // room.
  const int iconSpace = type != juce::MessageBoxIconType::NoIcon ? alertIconSpace : 0;
  if (iconSpace > 0 && !iconRect.isEmpty()) {
    juce::Path icon;
    juce::uint32 colour = accentBlue;
    char character = type == juce::MessageBoxIconType::QuestionIcon ? '?' : 'i';
    const auto r = iconRect.toFloat();
    if (type == juce::MessageBoxIconType::WarningIcon) {
      colour = 0x55ff5555;
      character = '!';
      icon.addTriangle(r.getX() + 0.5f * r.getWidth(), r.getY(), r.getRight(), r.getBottom(), r.getX(),
                       r.getBottom());
      // Rounding comes before the character is added; done later, it would also round the corners
      // of the glyph.
      icon = icon.createPathWithRoundedCorners(5.0f);
    } else {
      icon.addEllipse(r);
    }
    // The character is cut out of the shape.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(juce::Font(0.9f * r.getHeight(), juce::Font::bold),
                         juce::String::charToString(static_cast<juce::juce_wchar>(character)), r.getX(),
                         r.getY(), r.getWidth(), r.getHeight(), juce::Justification::centred, false);
    glyphs.createPath(icon);
    // With the even-odd rule an area covered by both the shape and the glyph counts as outside,
    // which leaves the character as a hole showing the background.
    icon.setUsingNonZeroWinding(false);
    g.setColour(juce::Colour(colour));
    g.fillPath(icon);
  }

  g.setColour(alert.findColour(juce::AlertWindow::textColourId));
  // The text starts 20 pixels below the top of textArea in both cases.
  const auto area = iconSpace > 0
                        ? juce::Rectangle<int>(textArea.getX() + alertTextIndent, textArea.getY() + 20,
                                               textArea.getWidth() - iconSpace, textArea.getHeight())
                        : textArea.translated(0, 20);
  textLayout.draw(g, area.toFloat());
}

// ---- Progress bars -----------------------------------------------------------

void KESTROVALookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                          double progress, const juce::String& textToShow) {
  const auto background = bar.findColour(juce::ProgressBar::backgroundColourId);
  const auto foreground = bar.findColour(juce::ProgressBar::foregroundColourId);
  g.fillAll(background);

  const auto fw = static_cast<float>(width);
  const auto fh = static_cast<float>(height);
  // Only values from 0 up to but not including 1 draw a bar of that length. A negative value, 1
  // and above all lead to the moving stripes.
  if (progress >= 0.0 && progress < 1.0) {
    // One pixel stays free on each side: a width of 202 leaves 200, so a progress of 0.25 draws
    // 50. At 0 drawBarLozenge returns without drawing.
    drawBarLozenge(g, 1.0f, 1.0f, juce::jlimit(0.0f, fw - 2.0f, static_cast<float>(progress) * (fw - 2.0f)),
                   fh - 2.0f, foreground, 0.5f, 0.0f, true, true, true, true);
  } else {
    // Open-ended work: stripes moving with the clock.
    const int period = 2 * height;
    // The pattern shifts by one pixel every 15 milliseconds. At a height of 20 the period is 40
    // pixels, so it repeats every 600 milliseconds and the jump back to 0 cannot be seen.
    const int offset =
        period > 0
            ? static_cast<int>(juce::Time::getMillisecondCounter() / 15 % static_cast<juce::uint32>(period))
            : 0;
    juce::Path stripes;
    // Each stripe is half a period wide and leans left towards the bottom. The loop starts left of
    // the bar and runs one period past its right edge, so the slanted ends leave no gaps at either
    // side.
    for (auto x = static_cast<float>(-offset); x < fw + static_cast<float>(period);
         x += static_cast<float>(period))
      stripes.addQuadrilateral(x, 0.0f, x + 0.5f * static_cast<float>(period), 0.0f, x, fh,
                               x - 0.5f * static_cast<float>(period), fh);
    // The full bar is painted into an image that then fills the stripes, so the stripes carry the
    // bar's shading instead of a flat colour. An image needs at least one pixel in each direction.
    juce::Image body(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true);
    {
      // The inner scope ends this context before the image is used, so the drawing into it is
      // finished by then.
      juce::Graphics bodyGraphics(body);
      drawBarLozenge(bodyGraphics, 1.0f, 1.0f, fw - 2.0f, fh - 2.0f, foreground, 0.5f, 0.0f, true, true, true,
                     true);
    }
    g.setTiledImageFill(body, 0, 0, 0.85f);
    g.fillPath(stripes);
  }

  // A bar shows its own message, never a percentage. The bar passes the
  // percentage as the text while its percentage display is on; switching it
  // off repaints, so it is switched off only then, not on every frame.
  const auto percentage = juce::String(juce::roundToInt(progress * 100.0)) + "%";
  // A progress of 0.256 gives "26%", and a text equal to that is taken for the percentage and not
  // drawn.
  if (progress >= 0.0 && progress <= 1.0 && textToShow == percentage) {
    bar.setPercentageDisplay(false);
    return;
  }
  if (textToShow.isNotEmpty()) {
    // The text can lie across the end of the bar, so its colour is chosen to stand out from
    // background and foreground alike.
    g.setColour(juce::Colour::contrasting(background, foreground));
    g.setFont(0.6f * fh);
    g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
  }
}

void KESTROVALookAndFeel::drawBarLozenge(juce::Graphics& g, float x, float y, float w, float h,
                                         const juce::Colour& colour, float outlineThickness, float cornerSize,
                                         bool flatOnLeft, bool flatOnRight, bool flatOnTop,
                                         bool flatOnBottom) {
  // Shapes no larger than their own outline are skipped, which covers an empty progress bar.
  if (w <= outlineThickness || h <= outlineThickness) return;
  // A negative corner size asks for fully round ends, with half the shorter side as radius.
  const float cs = cornerSize < 0.0f ? juce::jmin(0.5f * w, 0.5f * h) : cornerSize;
  // The width of the shaded zone at each end. For h = 20 and a radius of 10 it is 15 + 0 = 15.
  const float edge = 0.75f * h + (h - 2.0f * cs);
  const bool roundTopLeft = !(flatOnLeft || flatOnTop);
  const bool roundTopRight = !(flatOnRight || flatOnTop);
  const bool roundBottomLeft = !(flatOnLeft || flatOnBottom);
  const bool roundBottomRight = !(flatOnRight || flatOnBottom);

  juce::Path outline;
  outline.addRoundedRectangle(x, y, w, h, cs, cs, roundTopLeft, roundTopRight, roundBottomLeft,
                              roundBottomRight);
  {
    // The dark shades are confined to the outer 3 percent at top and bottom, which gives a thin
    // rim around an even body.
    juce::ColourGradient body(colour.darker(1.0f), 0.0f, y, colour.darker(1.0f), 0.0f, y + h, false);
    body.addColour(0.03, colour);
    body.addColour(0.4, colour);
    body.addColour(0.97, colour);
    g.setGradientFill(body);
    g.fillPath(outline);
  }

  // A radial gradient centred one edge width inside the shape: clear in the middle and darkening
  // towards the end. With a radius of 10 and an edge of 15 the darkening begins at 1 - 5 / 15,
  // about 0.67 of the way out.
  juce::ColourGradient side(juce::Colours::transparentBlack, x + edge, y + 0.5f * h, colour.darker(0.2f), x,
                            y + 0.5f * h, true);
  side.addColour(juce::jlimit(0.0, 1.0, 1.0 - cs * 0.5 / edge), juce::Colours::transparentBlack);
  side.addColour(juce::jlimit(0.0, 1.0, 1.0 - cs * 0.25 / edge),
                 colour.darker(0.2f).withMultipliedAlpha(0.3f));
  // The ends are shaded only when they are round, so this and the block for the right end are
  // passed over for progress bars, which ask for flat sides everywhere.
  if (!(flatOnLeft || flatOnTop || flatOnBottom)) {
    // The saved state takes the clip away again at the end of the block; otherwise the highlight
    // and the outline would be cut to this end.
    juce::Graphics::ScopedSaveState saved(g);
    g.setGradientFill(side);
    g.reduceClipRegion(static_cast<int>(x), static_cast<int>(y), static_cast<int>(edge), static_cast<int>(h));
    g.fillPath(outline);
  }
  if (!(flatOnRight || flatOnTop || flatOnBottom)) {
    // The same gradient is reused for the right end by moving its two points; the colour stops are
    // relative and stay valid.
    side.point1.setX(x + w - edge);
    side.point2.setX(x + w);
    juce::Graphics::ScopedSaveState saved(g);
    g.setGradientFill(side);
    // Start and width are both rounded down and can lose almost one pixel each, so two more pixels
    // make sure the clip reaches the end of the shape.
    g.reduceClipRegion(static_cast<int>(x + w - edge), static_cast<int>(y), static_cast<int>(edge) + 2,
                       static_cast<int>(h));
    g.fillPath(outline);
  }

  {
    // The highlight is drawn in on rounded sides so that it does not stick out past the curve.
    const float leftIndent = (flatOnTop || flatOnLeft) ? 0.0f : 0.4f * cs;
    const float rightIndent = (flatOnTop || flatOnRight) ? 0.0f : 0.4f * cs;
    juce::Path highlight;
    highlight.addRoundedRectangle(x + leftIndent, y + 0.1f * cs, w - leftIndent - rightIndent, 0.4f * h,
                                  0.4f * cs, 0.4f * cs, roundTopLeft, roundTopRight, roundBottomLeft,
                                  roundBottomRight);
    g.setGradientFill(juce::ColourGradient(colour.brighter(10.0f), 0.0f, y + 0.06f * h,
                                           juce::Colours::transparentWhite, 0.0f, y + 0.4f * h, false));
    g.fillPath(highlight);
  }

  g.setColour(colour.darker(0.4f).withMultipliedAlpha(1.5f));
  // The outline comes last, so none of the fills can cover it.
  g.strokePath(outline, juce::PathStrokeType(outlineThickness));
}

// ---- Tabs ----------------------------------------------------------------------

void KESTROVALookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w,
                                                       int h) {
  drawTabArea(bar, g, w, h, juce::Colour(lineColour));
}

// The shadow starts at shadowColour with alpha 0 (enabled) or 0x26 (disabled)
// and fades to transparent black; a line runs along the edge by the content.
void KESTROVALookAndFeel::drawTabArea(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h,
                                      juce::Colour shadowColour) {
  const auto fw = static_cast<float>(w);
  const auto fh = static_cast<float>(h);
  // The cast selects the version of withAlpha that takes 0 to 255; the one for floats expects 0 to
  // 1.
  juce::ColourGradient shadow(shadowColour.withAlpha(static_cast<juce::uint8>(bar.isEnabled() ? 0x00 : 0x26)),
                              0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 0.0f, false);
  juce::Rectangle<int> area, line;
  // The shadow starts at the edge next to the content and covers the nearest fifth of the bar. For
  // tabs on top with h = 30 it fills rows 24 to 29, and the line lies on row 29.
  switch (bar.getOrientation()) {
    case juce::TabbedButtonBar::TabsAtLeft:
      shadow.point1.x = fw;
      // Right and bottom tabs touch the content at coordinate 0, where the gradient already
      // starts, so only left and top move the first point.
      shadow.point2.x = 0.8f * fw;
      area.setBounds(static_cast<int>(0.8f * fw), 0, w - static_cast<int>(0.8f * fw), h);
      line.setBounds(w - 1, 0, 1, h);
      break;
    case juce::TabbedButtonBar::TabsAtRight:
      shadow.point2.x = 0.2f * fw;
      area.setBounds(0, 0, static_cast<int>(0.2f * fw), h);
      line.setBounds(0, 0, 1, h);
      break;
    case juce::TabbedButtonBar::TabsAtTop:
      shadow.point1.y = fh;
      shadow.point2.y = 0.8f * fh;
      // Subtracting the rounded start, instead of rounding a fifth by itself, makes the area end
      // exactly at the edge.
      area.setBounds(0, static_cast<int>(0.8f * fh), w, h - static_cast<int>(0.8f * fh));
      line.setBounds(0, h - 1, w, 1);
      break;
    case juce::TabbedButtonBar::TabsAtBottom:
      shadow.point2.y = 0.2f * fh;
      area.setBounds(0, 0, w, static_cast<int>(0.2f * fh));
      line.setBounds(0, 0, w, 1);
      break;
  }
  g.setGradientFill(shadow);
  g.fillRect(area.expanded(2, 2));
  g.setColour(juce::Colour(lineColour));
  // The line is painted after the shadow, which would otherwise tint it.
  g.fillRect(line);
}

void KESTROVALookAndFeel::fillTabButtonShape(juce::TabBarButton& button, juce::Graphics& g,
                                             const juce::Path& path, bool, bool) {
  g.setColour(button.getTabBackgroundColour());
  g.fillPath(path);
  const bool front = button.getToggleState();
  g.setColour(button
                  .findColour(front ? juce::TabbedButtonBar::frontOutlineColourId
                                    : juce::TabbedButtonBar::tabOutlineColourId)
                  .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
  // The front tab gets the thicker outline and its own outline colour, which sets it apart from
  // the others.
  g.strokePath(path, juce::PathStrokeType(front ? 1.0f : 0.5f));
}

// ---- File chooser rows -----------------------------------------------------------

void KESTROVALookAndFeel::drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File&,
                                             const juce::String& filename, juce::Image* icon,
                                             const juce::String& fileSizeDescription,
                                             const juce::String& fileTimeDescription, bool isDirectory,
                                             bool isItemSelected, int,
                                             juce::DirectoryContentsDisplayComponent& list) {
  // The list interface is not itself a component, so the cast can fail; colours then come from
  // this object instead of the list.
  auto* listComponent = dynamic_cast<juce::Component*>(&list);
  auto colourOf = [&](int id) { return listComponent ? listComponent->findColour(id) : findColour(id); };
  auto row = colourOf(juce::ListBox::backgroundColourId);
  if (isItemSelected) {
    const auto highlight = colourOf(juce::DirectoryContentsDisplayComponent::highlightColourId);
    g.fillAll(highlight);
    // The highlight may be translucent, so the colour behind the text is the list's background
    // with the highlight over it. readableOn needs this blended colour to judge the contrast.
    row = row.overlaidWith(highlight);
  }

  constexpr int textX = 32;
  // The icon gets the 28 pixels from 2 to 30, which leaves 2 free before the text. Larger images
  // are scaled down, smaller ones keep their size.
  const juce::Rectangle<float> iconArea(2.0f, 2.0f, textX - 4.0f, static_cast<float>(height) - 4.0f);
  const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
  // The file's own icon comes first; a missing or invalid one is replaced by the default picture
  // for a folder or a document.
  if (icon != nullptr && icon->isValid())
    g.drawImage(*icon, iconArea, placement);
  else if (const auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
    image->drawWithin(g, iconArea, placement, 1.0f);

  g.setColour(
      readableOn(colourOf(isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId),
                 row));
  g.setFont(static_cast<float>(height) * 0.7f);
  // Wide rows show the size and the date of a file beside its name, smaller.
  if (width <= 450 || isDirectory) {
    g.drawFittedText(filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
    return;
  }
  // At a width of 500 the name runs from 32 to 350, the size from 350 to 392 and the date from 400
  // to 492, so 8 pixels stay free after each of the two right-aligned columns.
  const int sizeX = juce::roundToInt(static_cast<float>(width) * 0.7f);
  const int dateX = juce::roundToInt(static_cast<float>(width) * 0.8f);
  g.drawFittedText(filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);
  g.setFont(static_cast<float>(height) * 0.5f);
  g.drawFittedText(fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height,
                   juce::Justification::centredRight, 1);
  g.drawFittedText(fileTimeDescription, dateX, 0, width - 8 - dateX, height,
                   juce::Justification::centredRight, 1);
}
