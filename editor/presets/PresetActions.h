#pragma once

#include <juce_core/juce_core.h>

// What the preset bar does to the processor: loading a preset as one undoable step, saving the
// current state as a preset file, and resetting everything to the defaults. Each takes the
// processor, so the steps keep working when the editor is closed and opened again.
namespace kestrelwave
{
class KestrelwaveAudioProcessor;
}

namespace kestrelwave::presets
{
inline constexpr const char* previousPresetTransaction = "Prev Preset: ";
inline constexpr const char* nextPresetTransaction = "Next Preset: ";
inline constexpr const char* loadPresetTransaction = "Load Preset: ";
inline constexpr const char* initPresetTransaction = "Init Preset";
inline constexpr const char* defaultPresetName = "Default";

// Loads a state block as one undoable step named transactionName: the state, the preset name and
// the preset index change together, and undo brings back all three. An empty block, or one that
// the processor rejects, changes nothing and records no step; returns whether the load took place.
bool loadPresetUndoable (KestrelwaveAudioProcessor& processor, const juce::MemoryBlock& stateBlock,
                         const juce::String& name, int index, const juce::String& transactionName);

// Writes the processor's state block, carrying the file's preset name, into the file (replacing
// it; the parent folder is created when missing). The processor's preset name changes only when
// the file was written; otherwise everything stays as it was and the result gives the reason.
juce::Result savePresetToFile (KestrelwaveAudioProcessor& processor, const juce::File& file);

// Every parameter back to its default (one "Init Preset" transaction), the name "Default" and no
// current preset. Preset files are not touched.
void initialisePreset (KestrelwaveAudioProcessor& processor);
} // namespace kestrelwave::presets
