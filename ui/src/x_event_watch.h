#pragma once
// Tells when Xlib puts an event into a display's queue, whichever call read
// it from the server. Kept apart from JUCE: Xlib's internal header, which
// this needs, defines macros (min, max, Data) that clash with C++ code.

namespace ui {

// From now on `queued` runs for each event Xlib puts into the display's
// queue, with the XEvent it became, which it may change, on the thread that
// read it, inside Xlib with the display locked: it must not call Xlib or
// take a lock. Xlib's own handling of each event stays as it was. One
// display at a time. An extension set up later (none of the programs' input
// comes from one) takes its own event types over.
void watchQueuedEvents(void* display, void (*queued)(void* event));
// Ends the watch; an extension that took an event type over since keeps it.
void unwatchQueuedEvents(void* display);

}  // namespace ui
