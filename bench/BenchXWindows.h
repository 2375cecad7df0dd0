#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave::bench
{
// Whether an X display is there to put windows on.
bool haveXDisplay();

// Unmaps the native window of a component on the desktop, as a host hiding its window does.
void unmapWindow (juce::Component& component);
} // namespace kestrelwave::bench
