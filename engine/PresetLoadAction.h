#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;

// One preset load as an undoable step: swaps the whole state block together with the preset name
// and the preset index. Holds the processor, never an editor, so undo and redo keep working after
// the editor is closed and reopened.
class PresetLoadAction final : public juce::UndoableAction
{
public:
    PresetLoadAction (KestrelwaveAudioProcessor& processorToUse,
                      juce::MemoryBlock oldStateToRestore, juce::String oldNameToRestore, int oldIndexToRestore,
                      juce::MemoryBlock newStateToLoad, juce::String newNameToShow, int newIndexToSet);

    // A load of newState whose "before" side is the processor's current state, name and index, with
    // the name and index callbacks writing straight into the processor.
    static std::unique_ptr<PresetLoadAction> fromCurrentState (KestrelwaveAudioProcessor& processor,
                                                               juce::MemoryBlock newState,
                                                               juce::String newName,
                                                               int newIndex);

    // Load the new block, then show its name and index. A block the processor rejects changes
    // nothing and reports failure, so the undo manager records no step.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    std::function<void (const juce::String&)> onNameChanged;
    std::function<void (int)> onIndexChanged;

private:
    bool swapTo (const juce::MemoryBlock& state, const juce::String& name, int index);

    KestrelwaveAudioProcessor& processor;
    juce::MemoryBlock oldState;
    juce::String oldName;
    juce::int32 oldIndex;
    juce::MemoryBlock newState;
    juce::String newName;
    juce::int32 newIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoadAction)
};
} // namespace kestrelwave
