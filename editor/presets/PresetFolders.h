#pragma once

#include <juce_core/juce_core.h>

// Where preset files live and what a preset file is called.
namespace kestrelwave::presets
{
inline constexpr const char* presetFileExtension = ".kwpreset";
inline constexpr const char* presetFileWildcard = "*.kwpreset";
inline constexpr const char* presetFolderName = "Presets";
inline constexpr const char* antiKeyPresetFolderName = "Anti-Key Presets";

// <data folder>/Fenwarp Audio/Kestrelwave/Presets, created when missing (a failure is ignored).
// An empty juce::File when there is no application-data folder: callers then do no file work.
juce::File getPresetFolder();

// The preset folder's "Anti-Key Presets" subfolder, created when missing; empty as above.
juce::File getAntiKeyPresetFolder();

// The folder that "<", ">", the choosers and the scan use: the Anti-Key one while Anti-Key is on.
juce::File getCurrentPresetFolder (bool antiKeyFolderIsCurrent);

// A preset's name is its file name without the last extension; a name whose only dot is its first
// character (".kwpreset") is kept whole.
juce::String presetNameFromFile (const juce::File& file);

// The file a Save writes: the chosen one, with ".kwpreset" added when its name does not end so
// (any letter case), since the file dialogs on Linux do not add it.
juce::File withPresetFileExtension (const juce::File& chosen);
} // namespace kestrelwave::presets
