#include "testsupport/user_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "testsupport/gui.h"
#include "testsupport/window_manager.h"

namespace testsupport {

bool strikeThroughServer(unsigned long keysym, bool shift, bool control, bool alt);
bool pressOrReleaseThroughServer(unsigned long keysym, bool press);
bool movePointerThroughServer(int screenX, int screenY);
bool askToCloseThroughServer(unsigned long window);
bool destroyThroughServer(unsigned long window);
bool clickThroughServer(int screenX, int screenY);
bool closeButtonOnScreen(unsigned long window, int& x, int& y);
void roundTripWithProgram();

namespace {

juce::ComponentPeer& peerOf(juce::Component& component) {
  auto* peer = component.getPeer();
  jassert(peer != nullptr);  // the component is on the screen
  return *peer;
}

// The window takes the keyboard focus when the user works in it. Other
// programs on the same display may have taken it meanwhile, and without a
// window manager no click hands it back; a component can take the focus
// only inside the focused window.
void holdFocus(juce::ComponentPeer& peer) {
  if (peer.isFocused()) return;
  peer.grabFocus();
  pumpMessagesUntil([&] { return peer.isFocused(); }, UserInput::patienceMs);
}

// A click or key handed to the window directly would overtake what the X
// server still had for the program (its window placed, shown, focused),
// which a user's click or key comes behind. Those events are handled first.
void comeBehindTheServersEvents() {
  roundTripWithProgram();
  UserInput::settle();
}

// The text editor with the keyboard focus when it is the field or inside
// it (a label edits its text in an editor of its own).
juce::TextEditor* focusedEditorIn(juce::Component& field) {
  auto* focused = juce::Component::getCurrentlyFocusedComponent();
  if (focused == nullptr || (focused != &field && !field.isParentOf(focused))) return nullptr;
  return dynamic_cast<juce::TextEditor*>(focused);
}

// The items of a menu a user can reach with the arrow keys, in order.
juce::StringArray reachableItems(const juce::PopupMenu& menu) {
  juce::StringArray items;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    const bool opensSubMenu = item.subMenu != nullptr && item.subMenu->getNumItems() > 0;
    const bool reachable = item.isEnabled && ((item.itemID != 0 && !item.isSectionHeader) || opensSubMenu);
    if (reachable) items.add(item.text);
  }
  return items;
}

// The X key symbol of the key: the named keys by their symbols, the others
// by their characters (Latin-1 symbols are the characters).
unsigned long keysymOf(const juce::KeyPress& key) {
  static const std::pair<int, unsigned long> named[] = {
      {juce::KeyPress::F4Key, 0xffc1},     {juce::KeyPress::F10Key, 0xffc7},
      {juce::KeyPress::leftKey, 0xff51},   {juce::KeyPress::upKey, 0xff52},
      {juce::KeyPress::rightKey, 0xff53},  {juce::KeyPress::downKey, 0xff54},
      {juce::KeyPress::returnKey, 0xff0d}, {juce::KeyPress::escapeKey, 0xff1b}};
  for (const auto& [code, keysym] : named)
    if (key.getKeyCode() == code) return keysym;
  return static_cast<unsigned long>(juce::CharacterFunctions::toLowerCase(key.getKeyCode()));
}

// The item's place among the reachable items of the bar's named menu, or -1.
int positionInBarMenu(juce::MenuBarComponent& bar, const juce::String& menu, const juce::String& item) {
  auto* model = bar.getModel();
  if (model == nullptr) return -1;
  const int index = model->getMenuBarNames().indexOf(menu);
  return index < 0 ? -1 : reachableItems(model->getMenuForIndex(index, menu)).indexOf(item);
}

}  // namespace

juce::Component* UserInput::openMenu(juce::Component& owner) {
  // A menu is a window of its own; a label being edited is modal too.
  auto* modal = juce::Component::getCurrentlyModalComponent();
  return modal != nullptr && modal->isOnDesktop() && modal != owner.getTopLevelComponent() ? modal : nullptr;
}

void UserInput::settle() {
  // Each round queues a marker behind what is waiting and runs the loop
  // until the marker arrives; the rounds cover messages that post others
  // (a menu's result, the command it invokes, the change it sends).
  for (int round = 0; round < 6; ++round) {
    auto arrived = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([arrived] { *arrived = true; });
    pumpMessagesUntil([&] { return *arrived; }, patienceMs);
  }
}

juce::int64 UserInput::nextTime(juce::ModifierKeys buttons) {
  // A press follows the move before it by more than a double click's
  // time-out, so two clicks never make a double click; a release or a drag
  // step follows its press quickly, so a click is not taken for a long press.
  time_ += buttons.isAnyMouseButtonDown() ? 1000 : 20;
  return time_;
}

void UserInput::send(juce::Component& target, juce::Point<int> at, juce::ModifierKeys buttons) {
  auto& peer = peerOf(target);
  if (buttons.isAnyMouseButtonDown()) {
    holdFocus(peer);
    comeBehindTheServersEvents();
  }
  const auto local = at == centre ? target.getLocalBounds().getCentre() : at;
  const auto inPeer = peer.getComponent().getLocalPoint(&target, local.toFloat());
  peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                        nextTime(buttons));
}

void UserInput::click(juce::Component& target, juce::Point<int> at) {
  pressAndRelease(target, at, juce::ModifierKeys::leftButtonModifier);
}

void UserInput::rightClick(juce::Component& target, juce::Point<int> at) {
  pressAndRelease(target, at, juce::ModifierKeys::rightButtonModifier);
}

void UserInput::pressAndRelease(juce::Component& target, juce::Point<int> at, juce::ModifierKeys button) {
  send(target, at, {});
  send(target, at, button);
  send(target, at, {});
  settle();
}

void UserInput::drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps) {
  send(target, from, {});
  send(target, from, juce::ModifierKeys::leftButtonModifier);
  for (int i = 1; i <= steps; ++i)
    send(target, from + (to - from) * i / steps, juce::ModifierKeys::leftButtonModifier);
  send(target, to, {});
  settle();
}

bool UserInput::press(juce::Component& inWindow, const juce::KeyPress& key) {
  holdFocus(peerOf(inWindow));
  comeBehindTheServersEvents();
  const bool used = peerOf(inWindow).handleKeyPress(key);
  settle();
  return used;
}

bool UserInput::pressOnKeyboard(juce::Component& inWindow, const juce::KeyPress& key) {
  // What the program still had to do goes out to the server before the key.
  settle();
  holdFocus(peerOf(inWindow));
  return strikeKey(key);
}

bool UserInput::strikeKey(const juce::KeyPress& key) {
  const auto modifiers = key.getModifiers();
  return strikeThroughServer(keysymOf(key), modifiers.isShiftDown(), modifiers.isCtrlDown(),
                             modifiers.isAltDown());
}

bool UserInput::strikeEveryLetter() {
  for (int letter = 'a'; letter <= 'z'; ++letter)
    if (!strikeKey(juce::KeyPress(letter))) return false;
  return true;
}

bool UserInput::strikeWithAlt(const juce::KeyPress& key, AltUp altUp,
                              const std::function<void()>& seeWhatItDid) {
  constexpr unsigned long altKeysym = 0xffe9;  // Alt_L
  const unsigned long keysym = keysymOf(key);
  if (!pressOrReleaseThroughServer(altKeysym, true)) return false;
  bool struck = pressOrReleaseThroughServer(keysym, true);
  if (altUp == AltUp::beforeTheKey) struck = pressOrReleaseThroughServer(altKeysym, false) && struck;
  struck = pressOrReleaseThroughServer(keysym, false) && struck;
  seeWhatItDid();
  if (altUp == AltUp::afterTheKey) struck = pressOrReleaseThroughServer(altKeysym, false) && struck;
  return struck;
}

std::vector<double> UserInput::typeQuickly(const juce::String& characters, int gapMs,
                                           const std::function<juce::String()>& shown) {
  // Far beyond any deadline a test sets, short of what the window's next
  // event from elsewhere would take.
  constexpr double patienceAfterLastMs = 2000;
  const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
  const auto count = static_cast<size_t>(characters.length());
  std::vector<double> struckAt;
  std::vector<double> shownAfter(count, -1.0);
  for (;;) {
    if (struckAt.size() < count && (struckAt.empty() || now() >= struckAt.back() + gapMs)) {
      const auto character = characters[static_cast<int>(struckAt.size())];
      const bool upper = juce::CharacterFunctions::isUpperCase(character);
      if (!strikeKey(juce::KeyPress(static_cast<int>(juce::CharacterFunctions::toLowerCase(character)),
                                    upper ? juce::ModifierKeys::shiftModifier : 0, character)))
        return shownAfter;
      struckAt.push_back(now());
    }
    const auto text = shown();
    for (size_t k = 0; k < struckAt.size(); ++k)
      if (shownAfter[k] < 0 && text.startsWith(characters.substring(0, static_cast<int>(k) + 1)))
        shownAfter[k] = now() - struckAt[k];
    const bool allShown =
        std::none_of(shownAfter.begin(), shownAfter.end(), [](double ms) { return ms < 0; });
    if (allShown || (struckAt.size() == count && now() > struckAt.back() + patienceAfterLastMs))
      return shownAfter;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
  }
}

bool UserInput::closeWindow(juce::Component& inWindow) {
  // What the program still had to do goes out to the server before the request.
  settle();
  return askToCloseThroughServer(reinterpret_cast<uintptr_t>(peerOf(inWindow).getNativeHandle()));
}

bool UserInput::destroyWindow(juce::Component& inWindow) {
  settle();
  return destroyThroughServer(reinterpret_cast<uintptr_t>(peerOf(inWindow).getNativeHandle()));
}

bool UserInput::clickOnScreen(juce::Component& target, juce::Point<int> at) {
  // The point within the target's window, on the screen where the server
  // has that window once it is at rest there.
  auto& peer = peerOf(target);
  const auto local = at == centre ? target.getLocalBounds().getCentre() : at;
  const auto inWindow = (peer.getComponent().getLocalPoint(&target, local.toFloat()) *
                         static_cast<float>(peer.getPlatformScaleFactor()))
                            .roundToInt();
  const auto window = reinterpret_cast<uintptr_t>(peer.getNativeHandle());
  // What the program still had to do goes out to the server before the
  // click; the target may be gone after that (a box that closed).
  settle();
  int x = 0, y = 0;
  return windowAtRestOnScreen(window, x, y) && clickThroughServer(x + inWindow.x, y + inWindow.y);
}

bool UserInput::movePointerOnScreen(juce::Point<int> onScreen) {
  return movePointerThroughServer(onScreen.x, onScreen.y);
}

bool UserInput::clickCloseButtonOnScreen(juce::Component& inWindow) {
  const auto window = reinterpret_cast<uintptr_t>(peerOf(inWindow).getNativeHandle());
  settle();
  int x = 0, y = 0;
  return windowAtRestOnScreen(window, x, y) && closeButtonOnScreen(window, x, y) && clickThroughServer(x, y);
}

void UserInput::handleServersEvents() { comeBehindTheServersEvents(); }

bool UserInput::clickMenuTitleOnScreen(juce::MenuBarComponent& bar, const juce::String& menu) {
  auto* model = bar.getModel();
  if (model == nullptr) return false;
  const auto names = model->getMenuBarNames();
  const int index = names.indexOf(menu);
  if (index < 0) return false;
  int x = 0;
  for (int i = 0; i < index; ++i) x += bar.getLookAndFeel().getMenuBarItemWidth(bar, i, names[i]);
  x += bar.getLookAndFeel().getMenuBarItemWidth(bar, index, menu) / 2;
  return clickOnScreen(bar, {x, bar.getHeight() / 2});
}

bool UserInput::clickMenuItemOnScreen(juce::MenuBarComponent& bar, const juce::String& menu,
                                      const juce::String& item) {
  auto* model = bar.getModel();
  if (model == nullptr || !clickMenuTitleOnScreen(bar, menu)) return false;
  juce::Component* popup = nullptr;
  if (!pumpMessagesUntil([&] { return (popup = openMenu(bar)) != nullptr; }, patienceMs)) return false;
  // The menu window shows a row for each item, in the menu's order.
  int index = 0;
  bool found = false;
  const auto items = model->getMenuForIndex(model->getMenuBarNames().indexOf(menu), menu);
  for (juce::PopupMenu::MenuItemIterator it(items); it.next() && !found; ++index)
    found = it.getItem().text == item;
  std::vector<juce::Component*> rows(popup->getChildren().begin(), popup->getChildren().end());
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
  if (!found || index > static_cast<int>(rows.size())) return false;
  // The second click comes a moment after the menu opened, as a user's
  // does: the framework takes a release in the menu's first quarter second
  // for the end of the click that opened it.
  pumpMessagesUntil([] { return false; }, 300);
  return clickOnScreen(*rows[static_cast<size_t>(index - 1)]);
}

bool UserInput::menuOpensAtOneClick(juce::MenuBarComponent& bar, const juce::String& menu) {
  if (!clickMenuTitleOnScreen(bar, menu)) return false;
  const bool opened = pumpMessagesUntil([&] { return openMenu(bar) != nullptr; }, patienceMs);
  pumpMessagesUntil([] { return false; }, 500);
  const bool stayed = opened && openMenu(bar) != nullptr;
  juce::PopupMenu::dismissAllActiveMenus();
  pumpMessagesUntil([&] { return openMenu(bar) == nullptr; }, patienceMs);
  return stayed;
}

void UserInput::leaveWindow(juce::Component& inWindow) {
  peerOf(inWindow).handleFocusLoss();
  settle();
}

bool UserInput::clickToFocus(juce::Component& target) {
  click(target);
  return pumpMessagesUntil([&] { return target.hasKeyboardFocus(true); }, patienceMs);
}

bool UserInput::typeInto(juce::Component& field, const juce::String& text) {
  click(field);
  juce::TextEditor* editor = nullptr;
  if (!pumpMessagesUntil([&] { return (editor = focusedEditorIn(field)) != nullptr; }, patienceMs))
    return false;
  // No message runs from here to Return, so the focus stays where the
  // keys go.
  auto& peer = peerOf(*editor);
  peer.handleKeyPress(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
  for (auto character : text) peer.handleKeyPress(juce::KeyPress(0, {}, character));
  if (focusedEditorIn(field) != editor || editor->getText() != text) return false;
  peer.handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
  settle();
  return true;
}

bool UserInput::chooseMenuItem(juce::MenuBarComponent& bar, const juce::String& menu,
                               const juce::String& item) {
  const int position = positionInBarMenu(bar, menu, item);
  if (position < 0) return false;

  const auto names = bar.getModel()->getMenuBarNames();
  const int index = names.indexOf(menu);
  int x = 0;
  for (int i = 0; i < index; ++i) x += bar.getLookAndFeel().getMenuBarItemWidth(bar, i, names[i]);
  const int width = bar.getLookAndFeel().getMenuBarItemWidth(bar, index, menu);
  send(bar, {x + width / 2, bar.getHeight() / 2}, {});
  send(bar, {x + width / 2, bar.getHeight() / 2}, juce::ModifierKeys::leftButtonModifier);
  if (!pumpMessagesUntil([&] { return openMenu(bar) != nullptr; }, patienceMs)) return false;
  send(bar, {x + width / 2, bar.getHeight() / 2}, {});

  return chooseInOpenMenu(bar, -1, position);
}

bool UserInput::chooseInOpenBarMenu(juce::MenuBarComponent& bar, const juce::String& menu,
                                    const juce::String& item) {
  const int position = positionInBarMenu(bar, menu, item);
  return position >= 0 && pumpMessagesUntil([&] { return openMenu(bar) != nullptr; }, patienceMs) &&
         chooseInOpenMenu(bar, -1, position);
}

bool UserInput::chooseComboItem(juce::ComboBox& box, const juce::String& item) {
  const auto items = reachableItems(*box.getRootMenu());
  const int position = items.indexOf(item);
  if (position < 0) return false;
  const int current = box.getSelectedId() != 0 ? items.indexOf(box.getText()) : -1;
  return openByClick(box) && chooseInOpenMenu(box, current, position);
}

bool UserInput::choosePopupItem(juce::Component& opener, const juce::PopupMenu& menu,
                                const juce::String& item) {
  const int position = reachableItems(menu).indexOf(item);
  return position >= 0 && openByClick(opener) && chooseInOpenMenu(opener, -1, position);
}

bool UserInput::openByClick(juce::Component& owner) {
  send(owner, centre, {});
  send(owner, centre, juce::ModifierKeys::leftButtonModifier);
  if (!pumpMessagesUntil([&] { return openMenu(owner) != nullptr; }, patienceMs)) return false;
  send(owner, centre, {});
  return true;
}

bool UserInput::chooseInOpenMenu(juce::Component& owner, int from, int to) {
  auto* popup = openMenu(owner);
  if (popup == nullptr) return false;
  const auto key = to >= from ? juce::KeyPress::downKey : juce::KeyPress::upKey;
  const int steps = from < 0 ? to + 1 : std::abs(to - from);
  for (int i = 0; i < steps; ++i) peerOf(*popup).handleKeyPress(juce::KeyPress(key));
  peerOf(*popup).handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
  const bool closed = pumpMessagesUntil([&] { return openMenu(owner) == nullptr; }, patienceMs);
  // What the choice does runs from the message loop.
  settle();
  return closed;
}

}  // namespace testsupport
