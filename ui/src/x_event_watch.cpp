#include "x_event_watch.h"

#include <X11/Xlibint.h>

namespace ui {
namespace {

// Xlib turns each event it reads into an XEvent with its type's procedure
// and queues it when the procedure says so. Types 0 and 1 are errors and
// replies; extensions number their events up to 127.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
constexpr int firstEventType = KeyPress;
constexpr int eventTypeCount = 128;

WireToEvent procedures[eventTypeCount];
void (*onQueued)(void* event) = nullptr;

Bool convertAndTell(Display* display, XEvent* event, xEvent* wire) {
  const Bool queued = procedures[wire->u.u.type & 0x7f](display, event, wire);
  if (queued) onQueued(event);
  return queued;
}

}  // namespace

void watchQueuedEvents(void* display, void (*queued)(void* event)) {
  auto* const x = static_cast<Display*>(display);
  XLockDisplay(x);
  onQueued = queued;
  for (int type = firstEventType; type < eventTypeCount; ++type)
    procedures[type] = XESetWireToEvent(x, type, convertAndTell);
  XUnlockDisplay(x);
}

void unwatchQueuedEvents(void* display) {
  auto* const x = static_cast<Display*>(display);
  XLockDisplay(x);
  for (int type = firstEventType; type < eventTypeCount; ++type) {
    const WireToEvent current = XESetWireToEvent(x, type, procedures[type]);
    if (current != convertAndTell) XESetWireToEvent(x, type, current);
  }
  XUnlockDisplay(x);
}

}  // namespace ui
