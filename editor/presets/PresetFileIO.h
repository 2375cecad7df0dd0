#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reading and writing the bytes of a preset file.
namespace kestrelwave::presets
{
// The whole content of a file; nothing when it cannot or must not be read (missing, a folder, a
// named pipe or device, no permission, larger than any state block).
std::optional<juce::MemoryBlock> readPresetFile (const juce::File& file);

// Replaces the file's whole content: the bytes go to a hidden temporary file beside it, which then
// takes the file's place, so a failed write leaves the old file as it was. The result carries the
// system's reason when it fails.
juce::Result writeFileReplacing (const juce::File& file, const juce::MemoryBlock& content);
} // namespace kestrelwave::presets
