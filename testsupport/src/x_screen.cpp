// Kept apart from everything else, as x_keys.cpp is: Xlib's macros clash
// with C++ headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace testsupport {
namespace {

// The tests' own connection to the display, or null.
Display* screenConnection() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

// What the screen shows of the window, as the server has it: 0xRRGGBB for
// each pixel, row by row, with its size. False when the window is gone, not
// shown or not all on the screen.
bool pixelsOnScreen(unsigned long window, std::vector<std::uint32_t>& pixels, int& width, int& height) {
  Display* const display = screenConnection();
  XWindowAttributes attributes;
  if (display == nullptr || window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
      attributes.map_state != IsViewable)
    return false;
  XImage* const image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(attributes.width),
                                  static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  width = attributes.width;
  height = attributes.height;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return true;
}

}  // namespace testsupport
