#pragma once

#include <juce_core/juce_core.h>

// The list that "<" and ">" step through, and the stepping itself.
namespace kestrelwave::presets
{
// The preset files lying directly in a folder (no sub-folders), in case-insensitive path order.
// Empty when the folder does not exist (or is the empty juce::File).
juce::Array<juce::File> scanPresetFolder (const juce::File& folder);

// Path order without regard to case, each character compared as upper case; paths that differ only
// in case (possible on Linux) then keep a fixed, case-sensitive order.
bool comesBeforeInPresetList (const juce::File& first, const juce::File& second);

// Position of a file in the list, paths compared without regard to case; -1 when it is not there.
int indexOfPresetFile (const juce::Array<juce::File>& list, const juce::File& file);

// The entries ">" and "<" load from the current index, wrapping at either end; -1 when the list is
// empty. An index outside the list (-1, or beyond a list that has shrunk) starts from before the
// first entry: ">" goes to the first, "<" to the last.
int nextPresetIndex (int currentIndex, int count) noexcept;
int previousPresetIndex (int currentIndex, int count) noexcept;
} // namespace kestrelwave::presets
