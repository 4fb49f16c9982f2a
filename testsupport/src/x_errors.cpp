// Kept apart from everything else: Xlib's macros clash with C++ headers.
#include <X11/Xlib.h>

namespace testsupport {
namespace {

int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// JUCE installs an X error handler only inside a running JUCEApplication;
// without one Xlib ends the process on any asynchronous error (a window
// destroyed while the server still had requests for it). GUI tests behave
// like the programs and ignore them.
void ignoreXErrors() { XSetErrorHandler(ignoreXError); }

}  // namespace testsupport
