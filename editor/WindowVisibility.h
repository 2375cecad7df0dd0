#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave
{
// Whether the native window behind a peer can be seen: on X11, mapped together with every window
// above it (a host that hides its plug-in window unmaps its own window, not ours). JUCE's own
// isShowing() does not look at this. Windows it cannot ask about count as viewable.
bool isPeerWindowViewable (juce::ComponentPeer& peer);
} // namespace kestrelwave
