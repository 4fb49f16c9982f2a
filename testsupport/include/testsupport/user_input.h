#pragma once
// What a user does with the mouse and the keyboard, delivered to a window's
// peer as the windowing system delivers it: the framework finds the
// component under the pointer or with the focus, as for real input. Like a
// user's, a click or key comes after every event the X server sent the
// program before it.
// Each step waits for what it leads to (the focus, a menu opening or
// closing, the messages it posts), never for a fixed time, so a slow
// machine only makes it slower.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace testsupport {

class UserInput {
 public:
  // Presses and releases the left button over a point of the component
  // (its centre by default), with the pointer moved there first.
  void click(juce::Component& target, juce::Point<int> at = centre);
  void rightClick(juce::Component& target, juce::Point<int> at = centre);
  // Presses at from, moves to to in steps and releases there.
  void drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 8);

  // Clicks the component once and waits for its keyboard focus; false when
  // it does not arrive.
  bool clickToFocus(juce::Component& target);

  // A key with its modifiers (Ctrl+S: {'s', ModifierKeys::commandModifier, 0})
  // to the window that holds the component.
  bool press(juce::Component& inWindow, const juce::KeyPress& key);
  // The same key from the keyboard, through the X server, with the modifier
  // keys held around it, once the window holds the keyboard focus: the
  // window gets it behind every event the server sent it before, and with
  // the character the server gives it (Alt+F comes with an f). What it
  // leads to runs later: wait for that.
  bool pressOnKeyboard(juce::Component& inWindow, const juce::KeyPress& key);
  // The key from the keyboard through the X server now, to the window with
  // the keyboard focus, as a typist's finger strikes it; runs nothing of the
  // program, which gets the key only from its own message loop.
  static bool strikeKey(const juce::KeyPress& key);
  // Strikes each key of a to z once, without a modifier, the same way.
  static bool strikeEveryLetter();
  // Strikes the key with Alt held, through the X server, as a user strikes
  // Alt+F4: Alt comes up before the key (fingers lifted at once; a window
  // manager that took the key keeps that release) or after it. Runs
  // seeWhatItDid once the key is up, then lifts Alt if it is still down.
  enum class AltUp { beforeTheKey, afterTheKey };
  static bool strikeWithAlt(const juce::KeyPress& key, AltUp altUp,
                            const std::function<void()>& seeWhatItDid);
  // Strikes the characters' keys gapMs apart (an upper-case letter with
  // Shift), as a fast typist does, with only the message loop running
  // meanwhile and after the last key. Hands back, for each key, the
  // milliseconds from its strike until shown() begins with the characters up
  // to it; -1 for a key that had not shown a while after the last strike.
  static std::vector<double> typeQuickly(const juce::String& characters, int gapMs,
                                         const std::function<juce::String()>& shown);
  // Asks the window that holds the component to close, through the X
  // server, as the window manager does when the user clicks the close
  // button of its title bar. What it leads to runs later: wait for that.
  bool closeWindow(juce::Component& inWindow);
  // Destroys the window that holds the component from another X client, as
  // a program that does away with other programs' windows does. What it
  // leads to runs later: wait for that.
  bool destroyWindow(juce::Component& inWindow);
  // Clicks the left button over a point of the component (its centre by
  // default) with the X server's own pointer, moved there first, once the
  // window is at rest where the server shows it (windowAtRestOnScreen in
  // window_manager.h): one real click, which the server sends to whichever
  // window is there (or holds the pointer) and the program reads from its
  // own message loop. Nothing of the program runs meanwhile; what it leads
  // to runs later: wait for that.
  static bool clickOnScreen(juce::Component& target, juce::Point<int> at = centre);
  // Moves the X server's pointer to the point of the screen, as the user's
  // mouse does.
  static bool movePointerOnScreen(juce::Point<int> onScreen);
  // Clicks the close button of the title bar that the window manager gave
  // the window that holds the component, with the X server's pointer
  // (clickOnScreen): the window manager raises that window and asks it to
  // close. What it leads to runs later: wait for that.
  static bool clickCloseButtonOnScreen(juce::Component& inWindow);
  // One click of the X server's pointer on the menu's title in the bar
  // (clickOnScreen). What it leads to runs later: wait for that.
  static bool clickMenuTitleOnScreen(juce::MenuBarComponent& bar, const juce::String& menu);
  // Opens the menu with one click of the X server's pointer on its title,
  // and chooses the item with another on the item (clickOnScreen); false
  // when no menu opens or the item is not in it. What the item leads to
  // runs later: wait for that.
  static bool clickMenuItemOnScreen(juce::MenuBarComponent& bar, const juce::String& menu,
                                    const juce::String& item);
  // The same click: true when its menu opens and is still open half a
  // second later (a menu that finds none of the program's windows focused
  // closes within its first tenth of a second). Closes it again.
  static bool menuOpensAtOneClick(juce::MenuBarComponent& bar, const juce::String& menu);
  // Has the program read and handled every event the X server sent it so
  // far (a close request, a destroyed window), and the messages they posted.
  static void handleServersEvents();
  // The window that holds the component loses the keyboard focus, as when
  // the user turns to another program.
  void leaveWindow(juce::Component& inWindow);
  // Clicks the text field (or the label whose click opens an editor),
  // waits for its keyboard focus, selects what it holds and types the
  // characters, one key each, then Return: one click, as a user's. False
  // when the focus does not arrive or the text does not show.
  bool typeInto(juce::Component& field, const juce::String& text);

  // Opens the menu by clicking its title on the bar and chooses the item
  // with the keyboard, as a user does; false when the item is not there or
  // cannot be chosen (greyed out).
  bool chooseMenuItem(juce::MenuBarComponent& bar, const juce::String& menu, const juce::String& item);
  // Chooses the item with the keyboard in the menu of the bar that a key
  // opened; false when no menu opens, the item is not in the named menu or
  // cannot be chosen.
  bool chooseInOpenBarMenu(juce::MenuBarComponent& bar, const juce::String& menu, const juce::String& item);
  // The menu open from the component (a bar, a combo box), or nullptr.
  static juce::Component* openMenu(juce::Component& owner);
  // Opens the combo box's list with a click and chooses the item the same way.
  bool chooseComboItem(juce::ComboBox& box, const juce::String& item);
  // Clicks a component whose click opens the menu (a list that ticks items)
  // and chooses the item the same way, from no highlighted item.
  bool choosePopupItem(juce::Component& opener, const juce::PopupMenu& menu, const juce::String& item);

  // Runs the messages waiting and those they post in turn: what the program
  // does before the user's next step.
  static void settle();

  // How long a step waits for its outcome (on a loaded machine too)
  // before it counts as failed.
  static constexpr int patienceMs = 30000;

  // Marks "the component's centre".
  static constexpr juce::Point<int> centre{-1, -1};

 private:
  void send(juce::Component& target, juce::Point<int> at, juce::ModifierKeys buttons);
  // Moves the pointer to the point, presses the button there and releases it.
  void pressAndRelease(juce::Component& target, juce::Point<int> at, juce::ModifierKeys button);
  // Moves the highlight of the open menu from one reachable item to another
  // (from -1: none highlighted) and chooses it.
  bool chooseInOpenMenu(juce::Component& owner, int from, int to);
  // Presses on the component and waits for its menu; false when none opens.
  bool openByClick(juce::Component& owner);
  juce::int64 nextTime(juce::ModifierKeys buttons);

  juce::int64 time_ = juce::Time::currentTimeMillis();
};

}  // namespace testsupport
