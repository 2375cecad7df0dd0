#pragma once

#include "components/NativeWindowFocus.h"

// Who moves the window system's keyboard focus to a JUCE window embedded in a host's window.
// JUCE asks for it on every mouse press in the window, and whenever one of its components asks
// for the keyboard; embedded, that takes the host's keys away after any click, and no public call
// of JUCE's stops it. So JUCE's own requests can be made ineffective, while ours (setFocus) go
// through regardless. JUCE's ComponentPeer::grabFocus cannot stand in for setFocus: its request
// is refused along with JUCE's others, just when a value field or an overlay needs the keyboard,
// and it focuses JUCE's own windows only, while the keyboard also goes back to the host's window.
// See JuceFocusRequests.cpp for what this relies on.
namespace kestrelwave::nativefocus
{
// Whether JUCE's own requests for the focus of this window take effect (they do unless this was
// called with false). Message thread only; a no-op without an X display.
void letJuceTakeFocus (WindowId window, bool allowed);

// Moves the focus to the window, ours or another application's, if it is on screen; the focus
// goes to its parent if it closes. Takes effect whatever letJuceTakeFocus was told.
bool setFocus (WindowId window);
} // namespace kestrelwave::nativefocus
