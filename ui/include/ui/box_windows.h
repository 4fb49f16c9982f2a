#pragma once
// The windows of the boxes the programs show (alerts, questions, choosers,
// progress windows, menus) among the programs' others.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui {

// The boxes that are up come to the front, the top one with the keyboard
// focus.
void bringBoxesToFront();

// The native window of this desktop component is gone: another X client
// destroyed it. A box in it shows again in a new window and takes that as a
// window manager's close request: it ends as Escape ends it (the enabled
// button that has Escape as its shortcut, Cancel, is pressed), and one that
// Escape cannot end (a question without such a button, a task without
// Cancel) stays, in front. A window that holds no box is left as it is.
void boxWindowDestroyed(juce::Component& window);

// Shows the desktop component in a new native window, the one it had being
// gone.
void showInNewWindow(juce::Component& window);

}  // namespace ui
