#pragma once
// What a window manager's frame adds around a window of the program.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui {

// The frame a window manager will put around the native window, which is
// not on the screen yet, on each side, in the X server's pixels: asked of it
// before the window is shown (_NET_REQUEST_FRAME_EXTENTS) and read from the
// window's _NET_FRAME_EXTENTS. Nothing without a window manager that
// answers that request within a moment, nor for a frame of a size no screen
// holds.
juce::BorderSize<int> frameExtents(void* nativeWindow);

}  // namespace ui
