#pragma once

#include "components/NativeWindowFocus.h"

// JUCE asks the window system for the keyboard focus of its window on every mouse press in it,
// and whenever one of its components asks for the keyboard. For a window embedded in a host's
// window that takes the host's keys away after any click, and no public call of JUCE's stops it.
// This is the one place that reaches under JUCE for that (see JuceFocusRequests.cpp).
namespace kestrelwave::nativefocus
{
// Whether JUCE's own requests for the focus of this window take effect (they do unless this was
// called with false). Requests made through setFocus always take effect. Message thread only;
// a no-op without an X display.
void letJuceTakeFocus (WindowId window, bool allowed);
} // namespace kestrelwave::nativefocus
