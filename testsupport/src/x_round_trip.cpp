// Reaches into JUCE's own X connection, so it is kept apart like x_keys.cpp.
// JUCE's internal headers need the module's headers before them.
// clang-format off
#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
// clang-format on

namespace testsupport {

// Returns once the server has sent the program every event it had for it (a
// round trip on the program's own connection), which reads them into Xlib's
// queue; the program hands them to its windows from its message loop.
void roundTripWithProgram() {
  auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
  ::Display* program = windowing != nullptr ? windowing->getDisplay() : nullptr;
  if (program == nullptr) return;
  juce::XWindowSystemUtilities::ScopedXLock lock;
  XSync(program, False);
}

}  // namespace testsupport
