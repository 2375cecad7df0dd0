#pragma once

// Looks at JUCE's X connection from the server's side, for the tests of the seams that use it.
// Plain types only here, so that Xlib's macros stay out of the test sources.

namespace kestrelwave::testing
{
struct XWindowFacts
{
    bool known = false; // the server has a window of that id
    int width = 0, height = 0;
    bool viewable = false;
};

XWindowFacts xWindowFacts (unsigned long window);

// The descriptor of JUCE's X connection; -1 without one.
int xConnectionFd();

// Sends the window an Expose event (as the server does when part of it comes into view) and
// syncs, which reads the event into Xlib's queue: there JUCE's loop does not see it, as nothing
// more is left to read on the connection. Returns whether that is how things stand.
bool leaveExposeInXlibsQueue (unsigned long window);

// Sends the window a press and a release of the left button at (x, y), as the server does for a
// click in it, and syncs: the events wait in Xlib's queue, to be handed over to JUCE.
void sendClick (unsigned long window, int x, int y);
} // namespace kestrelwave::testing
