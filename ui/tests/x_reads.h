#pragma once
// Calls on JUCE's own X connection, made as code outside JUCE's handler of
// the connection makes them; each reads the events the server sent meanwhile
// into Xlib's queue.

namespace xreads {

// True once the server has written to the connection (JUCE's handler has
// not read it yet).
bool waitUntilSent(int timeoutMs);

void sync();                                // XSync: a round trip
void flush();                               // XFlush with nothing to send
void pending();                             // XPending: a count of the queue
void lookForOneKind(unsigned long window);  // XCheckTypedWindowEvent

}  // namespace xreads
