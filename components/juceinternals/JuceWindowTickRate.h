#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A JUCE window on Linux repaints, and calls its VBlankAttachments, from a timer of its own at the
// refresh rate that JUCE's list of displays gives for the window's display; the window reads that
// rate again whenever it reads its geometry from the window system. JUCE has no call for the rate,
// so these set it through the list. See JuceWindowTickRate.cpp for what this relies on.
//
// Message thread only.
namespace kestrelwave::windowtickrate
{
// Whether the rate can be set here: there is an X display.
bool isAvailable();

// JUCE's list of displays, to be written to. The list is rebuilt from the window system whenever
// the screens change, with their own rates again.
juce::Array<juce::Displays::Display>& displayList();

// Has every JUCE window but `except` read its rate from the list again, from a message posted now.
void askWindowsToReadAgain (const juce::ComponentPeer* except = nullptr);
} // namespace kestrelwave::windowtickrate
