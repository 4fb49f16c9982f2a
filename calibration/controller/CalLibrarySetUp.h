#pragma once
// The calibration library's set-up from the live project, reporting a
// failure instead of ending the program (CALDelegate::initCalLibrary ends
// it).

class CALDelegate;

// What initCalLibrary does, with its arguments: 0 when the library was set
// up; otherwise the library's code, after it was written to standard error,
// with the library holding nothing and the buffers as the discard flag left
// them.
int setUpCalLibrary(CALDelegate& delegate, float* sweep, int length, int discard);
