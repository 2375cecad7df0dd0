/*
 * Builds and runs undoable preset loads. fromCurrentState snapshots the processor's state block,
 * name and index as the undo side, and perform and undo both go through swapTo with the new or the
 * old triple. Name and index reach the processor only through the two callbacks, so an action made
 * with the constructor alone changes just the state.
 */
#include "engine/PresetLoadAction.h"

#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
PresetLoadAction::PresetLoadAction (KestrelwaveAudioProcessor& processorToUse,
                                    juce::MemoryBlock oldStateToRestore, juce::String oldNameToRestore, int oldIndexToRestore,
                                    juce::MemoryBlock newStateToLoad, juce::String newNameToShow, int newIndexToSet)
    : processor (processorToUse),
      oldState (std::move (oldStateToRestore)),
      oldName (std::move (oldNameToRestore)),
      oldIndex (oldIndexToRestore),
      newState (std::move (newStateToLoad)),
      newName (std::move (newNameToShow)),
      newIndex (newIndexToSet)
{
}

std::unique_ptr<PresetLoadAction> PresetLoadAction::fromCurrentState (KestrelwaveAudioProcessor& processor,
                                                                      juce::MemoryBlock newState,
                                                                      juce::String newName,
                                                                      int newIndex)
{
    juce::MemoryBlock currentState;
    // The snapshot is taken before anything loads, so undo restores the state exactly as
    // getStateInformation reports it at this moment.
    processor.getStateInformation (currentState);

    auto action = std::make_unique<PresetLoadAction> (processor,
                                                      std::move (currentState), processor.getPresetName(), processor.currentPresetIndex.load(),
                                                      std::move (newState), std::move (newName), newIndex);

    auto* owner = &processor;
    // The lambdas hold a raw processor pointer, so the action must not outlive the processor.
    action->onNameChanged = [owner] (const juce::String& name) { owner->setPresetName (name); };
    action->onIndexChanged = [owner] (int index) { owner->currentPresetIndex.store (index); };
    return action;
}

bool PresetLoadAction::perform()
{
    return swapTo (newState, newName, newIndex);
}

bool PresetLoadAction::undo()
{
    return swapTo (oldState, oldName, oldIndex);
}

int PresetLoadAction::getSizeInUnits()
{
    // Both blocks count, in bytes, toward the undo manager's size limit.
    return static_cast<int> (newState.getSize() + oldState.getSize());
}

// The state load keeps the undo history while the undo manager is running this action (undo or
// redo), so the members used after it are still alive.
bool PresetLoadAction::swapTo (const juce::MemoryBlock& state, const juce::String& name, int index)
{
    // An empty block skips the load but still sets the name and the index; a rejected block
    // returns before either of them changes.
    if (! state.isEmpty() && ! processor.loadStateBlock (state.getData(), static_cast<int> (state.getSize())))
        return false;

    if (onNameChanged)
        onNameChanged (name);

    if (onIndexChanged)
        onIndexChanged (index);

    return true;
}
} // namespace kestrelwave
