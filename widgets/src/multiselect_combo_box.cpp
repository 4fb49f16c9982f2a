/*
 * Shows a box whose popup menu lets the user tick several entries, with the ticked ones joined as
 * text in a child label. items_ holds the selection; the label text is derived from it, so a
 * changed tick needs updateText. Mouse and Return key lead to showPopup, which opens the menu
 * asynchronously. popupMenuFinished later flips the chosen entry, and listeners hear of it through
 * handleAsyncUpdate. menuActive_ spans the time from opening to that result and keeps a second
 * menu from opening.
 */
#include "widgets/multiselect_combo_box.h"

#include <algorithm>

namespace {

// With Left and Centre ticked, configuration gives "Left Centre " with a space at the end, the
// other variant "Left, Centre". Names are cut to 10 and 16 characters.
juce::String joinedText(const std::vector<MultiselectComboBox::Item>& items,
                        MultiselectComboBox::Variant variant) {
  juce::String text;
  for (const auto& item : items) {
    if (!item.isTicked) continue;
    if (variant == MultiselectComboBox::Variant::configuration) {
      text << item.text.substring(0, 10) << ' ';
    } else {
      if (text.isNotEmpty()) text << ", ";
      text << item.text.substring(0, 16);
    }
  }
  return text;
}

void finishedCallback(int result, MultiselectComboBox* box) {
  // forComponent watches the box while the menu is open; box is null if it was deleted in the
  // meantime.
  if (box != nullptr) box->popupMenuFinished(result);
}

}  // namespace

MultiselectComboBox::MultiselectComboBox(const juce::String& componentName, Variant variant)
    : juce::Component(componentName), variant_(variant) {
  setRepaintsOnMouseActivity(true);
  setWantsKeyboardFocus(true);
  addAndMakeVisible(label_);
  // Clicks on the label act as clicks on the box.
  label_.addMouseListener(this, false);
  applyLabelColours();
}

MultiselectComboBox::~MultiselectComboBox() {
  // This closes every open popup menu of the application, not just this box's, hence the check.
  if (menuActive_) juce::PopupMenu::dismissAllActiveMenus();
  label_.removeMouseListener(this);
}

void MultiselectComboBox::addItem(const juce::String& text, int itemId) {
  // A popup menu returns 0 when nothing was chosen, so no entry may have that id. Repeated ids are
  // accepted, but ticking then reaches only the last entry with the id.
  if (itemId == 0 || text.isEmpty()) return;
  items_.push_back({text, itemId, true, false, false});
}

void MultiselectComboBox::addSectionHeading(const juce::String& text) {
  if (text.isEmpty()) return;
  items_.push_back({text, 0, false, true, false});
}

void MultiselectComboBox::clear() {
  items_.clear();
  items_.shrink_to_fit();
  // Listeners are not told. If a menu is still open, its result finds no item in
  // popupMenuFinished, unless the id has been added again.
  label_.setText({}, juce::dontSendNotification);
  repaint();
}

void MultiselectComboBox::addListener(Listener* listener) {
  if (listener != nullptr) listeners_.add(listener);
}

void MultiselectComboBox::removeListener(Listener* listener) { listeners_.remove(listener); }

MultiselectComboBox::Item* MultiselectComboBox::lastItemWithId(int itemId) {
  if (itemId == 0) return nullptr;
  // Searches backwards, so the latest entry with the id wins. The pointer goes stale once an entry
  // is added or the list is cleared.
  const auto found = std::find_if(items_.rbegin(), items_.rend(),
                                  [itemId](const Item& item) { return item.itemId == itemId; });
  return found == items_.rend() ? nullptr : &*found;
}

const MultiselectComboBox::Item* MultiselectComboBox::lastItemWithId(int itemId) const {
  return const_cast<MultiselectComboBox*>(this)->lastItemWithId(itemId);
}

void MultiselectComboBox::setItemTicked(int itemId, bool ticked, bool announce) {
  auto* item = lastItemWithId(itemId);
  if (item == nullptr) return;
  item->isTicked = ticked;
  // Listeners are called later from the message loop, when the label already shows the new text;
  // several triggers before then end in one call. allowEmptySelection is not consulted here, so a
  // program can untick the last entry.
  if (announce) triggerAsyncUpdate();
  updateText();
  repaint();
}

bool MultiselectComboBox::isItemTicked(int itemId) const {
  const auto* item = lastItemWithId(itemId);
  return item != nullptr && item->isTicked;
}

void MultiselectComboBox::setItemEnabled(int itemId, bool enabled) {
  if (auto* item = lastItemWithId(itemId)) item->isEnabled = enabled;
}

int MultiselectComboBox::indexOfItemId(int itemId) const {
  if (itemId == 0) return -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].itemId == itemId) return static_cast<int>(i);
  return -1;
}

void MultiselectComboBox::updateText() {
  label_.setText(joinedText(items_, variant_), juce::dontSendNotification);
}

juce::PopupMenu MultiselectComboBox::createPopupMenu() const {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&getLookAndFeel());
  for (const auto& item : items_) {
    if (item.isHeading)
      menu.addSectionHeader(item.text);
    else
      menu.addItem(item.itemId, item.text, item.isEnabled, item.isTicked);
  }
  // The placeholder is disabled, so its id 1 cannot come back as a choice.
  if (items_.empty()) menu.addItem(1, noChoicesMessage, false, false);
  return menu;
}

void MultiselectComboBox::showPopup() {
  if (menuActive_) return;
  auto menu = createPopupMenu();
  // One click can get here from mouseDown, mouseDrag and mouseUp. showMenuAsync returns at once,
  // and only popupMenuFinished drops the flag. Rows follow the box height within 12 to 24 pixels:
  // a box 40 high gets rows of 24.
  menuActive_ = true;
  menu.showMenuAsync(juce::PopupMenu::Options()
                         .withTargetComponent(this)
                         .withMinimumWidth(getWidth())
                         .withMaximumNumColumns(1)
                         .withStandardItemHeight(juce::jlimit(12, 24, getHeight())),
                     juce::ModalCallbackFunction::forComponent(finishedCallback, this));
}

void MultiselectComboBox::popupMenuFinished(int result) {
  // Dropped for every result, also the 0 of a dismissed menu; otherwise the box could not open
  // again.
  menuActive_ = false;
  if (result == 0) return;
  auto* item = lastItemWithId(result);
  if (item == nullptr) return;
  // Keeps the last tick: with only Left ticked, choosing Left changes nothing and no listener
  // hears. With Left and Centre ticked the count is 2, and Left is unticked.
  if (!allowEmptySelection && item->isTicked &&
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.isTicked; }) == 1)
    return;
  item->isTicked = !item->isTicked;
  updateText();
  repaint();
  triggerAsyncUpdate();
}

void MultiselectComboBox::handleAsyncUpdate() {
  // A listener may delete the box; the others are then not called.
  juce::Component::BailOutChecker checker(this);
  listeners_.callChecked(checker, [this](Listener& listener) { listener.selectionChanged(this); });
}

void MultiselectComboBox::setTooltip(const juce::String& newTooltip) {
  juce::SettableTooltipClient::setTooltip(newTooltip);
  // The label covers most of the box, and a tooltip is looked up on the component under the mouse,
  // so both need the text.
  label_.setTooltip(newTooltip);
}

juce::String MultiselectComboBox::getTooltip() { return label_.getTooltip(); }

// The label holds copies of colours found through the box, so they are refreshed when the box's
// colours or look change. The transparent background lets the fill and hint text painted beneath
// the label show through.
void MultiselectComboBox::applyLabelColours() {
  label_.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
  label_.setColour(juce::Label::textColourId, findColour(juce::ComboBox::textColourId));
  label_.setColour(juce::TextEditor::textColourId, findColour(juce::ComboBox::textColourId));
  label_.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
  label_.setColour(juce::TextEditor::highlightColourId, findColour(juce::TextEditor::highlightColourId));
  label_.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
  repaint();
}

void MultiselectComboBox::lookAndFeelChanged() { applyLabelColours(); }
void MultiselectComboBox::colourChanged() { applyLabelColours(); }
void MultiselectComboBox::enablementChanged() { repaint(); }
void MultiselectComboBox::focusGained(FocusChangeType) { repaint(); }
void MultiselectComboBox::focusLost(FocusChangeType) { repaint(); }

// The label leaves a button about as wide as the box is high on its right;
// the shapes drawn there are made here so paint only draws.
void MultiselectComboBox::resized() {
  const int w = getWidth();
  const int h = getHeight();
  if (w <= 0 || h <= 0) return;
  // The right edge falls at w + 4 - h, which leaves h - 4 for the button. At 200 by 24 the label
  // ends at 180, and the chevron runs from (180, 7.2) to (187, 16.8) to (194, 7.2).
  label_.setBounds(1, 1, w + 3 - h, h - 2);
  label_.setFont(juce::Font(juce::jmin(15.0f, 0.85f * static_cast<float>(h))));

  const auto x = static_cast<float>(label_.getRight());
  const auto bw = static_cast<float>(w) - x;
  const auto bh = static_cast<float>(h);
  chevron_.clear();
  chevron_.startNewSubPath(x, 0.3f * bh);
  chevron_.lineTo(x + 0.35f * bw, 0.7f * bh);
  chevron_.lineTo(x + 0.7f * bw, 0.3f * bh);
  arrows_.clear();
  arrows_.addTriangle(x + 0.5f * bw, 0.25f * bh, x + 0.7f * bw, 0.45f * bh, x + 0.3f * bw, 0.45f * bh);
  arrows_.addTriangle(x + 0.5f * bw, 0.75f * bh, x + 0.7f * bw, 0.55f * bh, x + 0.3f * bw, 0.55f * bh);
}

void MultiselectComboBox::paint(juce::Graphics& g) {
  g.fillAll(findColour(juce::ComboBox::backgroundColourId));
  if (isEnabled() && hasKeyboardFocus(false)) {
    g.setColour(findColour(juce::ComboBox::buttonColourId));
    g.drawRect(getLocalBounds(), 2);
  } else {
    g.setColour(findColour(juce::ComboBox::outlineColourId));
    g.drawRect(getLocalBounds(), 1);
  }
  if (variant_ == Variant::configuration)
    paintConfigurationButton(g);
  else
    paintCalibrationButton(g);
  paintTextWhenEmpty(g);
}

void MultiselectComboBox::paintCalibrationButton(juce::Graphics& g) const {
  g.setColour(isEnabled() ? juce::Colours::white : juce::Colours::white.withBrightness(0.5f));
  g.strokePath(chevron_, juce::PathStrokeType(1.5f));
}

// The classic combo-box button: a glass lozenge with an up and a down arrow.
void MultiselectComboBox::paintConfigurationButton(juce::Graphics& g) const {
  const float thickness = !isEnabled() ? 0.3f : (isButtonDown_ ? 1.2f : 0.5f);
  auto colour = findColour(juce::ComboBox::buttonColourId);
  if (isButtonDown_) colour = colour.contrasting(0.2f);
  if (!isEnabled()) colour = colour.withMultipliedAlpha(0.5f);
  const auto x = static_cast<float>(label_.getRight());
  // Inset by the outline thickness on each side: at 200 by 24 and 0.5 the lozenge starts at 180.5
  // and is 19 wide and 23 high. The four flags flatten all sides, which squares the corners.
  juce::LookAndFeel_V2::drawGlassLozenge(
      g, x + thickness, thickness, static_cast<float>(getWidth()) - x - 2.0f * thickness,
      static_cast<float>(getHeight()) - 2.0f * thickness, colour, thickness, -1.0f, true, true, true, true);
  if (isEnabled()) {
    g.setColour(findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows_);
  }
}

void MultiselectComboBox::paintTextWhenEmpty(juce::Graphics& g) const {
  const auto& text = items_.empty() ? noChoicesMessage : textWhenNothingSelected;
  if (text.isEmpty() || label_.getText().isNotEmpty() || label_.isBeingEdited()) return;
  const auto font = label_.getFont();
  const auto area = label_.getBounds().reduced(2, 1);
  g.setColour(findColour(juce::ComboBox::textColourId).withMultipliedAlpha(0.5f));
  g.setFont(font);
  // As many lines as fit, at least one: a box 24 high leaves 20 for a font height of 15, one line;
  // a box 40 high leaves 36, two lines.
  g.drawFittedText(text, area, label_.getJustificationType(),
                   juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
                   label_.getMinimumHorizontalScale());
}

void MultiselectComboBox::mouseDown(const juce::MouseEvent& e) {
  beginDragAutoRepeat(300);
  // Stays false for a disabled box or a popup-menu click, which keeps the drag and release of that
  // press from opening the menu.
  isButtonDown_ = isEnabled() && !e.mods.isPopupMenu();
  if (isButtonDown_) showPopup();
}

void MultiselectComboBox::mouseDrag(const juce::MouseEvent& e) {
  beginDragAutoRepeat(50);
  if (isButtonDown_ && e.mouseWasDraggedSinceMouseDown()) showPopup();
}

void MultiselectComboBox::mouseUp(const juce::MouseEvent& e) {
  if (!isButtonDown_) return;
  isButtonDown_ = false;
  repaint();
  // Events from the label come in the label's coordinates, so the position is converted first;
  // true lets the child label count as part of the box.
  if (reallyContains(e.getEventRelativeTo(this).position, true)) showPopup();
}

bool MultiselectComboBox::keyPressed(const juce::KeyPress& key) {
  if (key.getModifiers().isAnyModifierKeyDown()) return false;
  if (key == juce::KeyPress::returnKey && !menuActive_) {
    showPopup();
    return true;
  }
  return false;
}
