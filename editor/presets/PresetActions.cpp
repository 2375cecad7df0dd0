#include "editor/presets/PresetActions.h"

#include "editor/presets/PresetFileIO.h"
#include "editor/presets/PresetFolders.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/PresetLoadAction.h"

namespace kestrelwave::presets
{
bool loadPresetUndoable (KestrelwaveAudioProcessor& processor, const juce::MemoryBlock& stateBlock,
                         const juce::String& name, int index, const juce::String& transactionName)
{
    // An empty file holds no state: it is refused like any other block the processor rejects,
    // rather than renaming the current settings.
    if (stateBlock.isEmpty())
        return false;

    // One undo step, and one for a host's state save or load on another thread: it sees the
    // state before or after the load, never between. Parameter changes still waiting for the
    // state tree are recorded in the transaction open before it.
    bool loaded = false;

    processor.performUndoStep (transactionName, [&]
    {
        auto action = PresetLoadAction::fromCurrentState (processor, stateBlock, name, index);
        loaded = processor.undoManager.perform (action.release());
    });

    return loaded;
}

juce::Result savePresetToFile (KestrelwaveAudioProcessor& processor, const juce::File& file)
{
    if (file == juce::File())
        return juce::Result::fail ("No file was chosen.");

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
            return created;

    const auto name = presetNameFromFile (file);

    // The block carries the new name, but the processor takes it only once the file exists, so a
    // failed write leaves it as it was. The file itself is written outside the state lock.
    juce::MemoryBlock block;
    processor.getStateInformationWithName (block, name);

    const auto written = writeFileReplacing (file, block);

    if (written.wasOk())
        processor.setPresetName (name);

    return written;
}

void initialisePreset (KestrelwaveAudioProcessor& processor)
{
    // One undo step, which a host's state save on another thread sees all of or none of. The
    // root note and the Anti-Key switch come before the bands, so the band moves their listeners
    // make on the way are overwritten by the bands' defaults.
    processor.performUndoStep (initPresetTransaction, [&]
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        processor.setPresetName (defaultPresetName);
        processor.currentPresetIndex.store (-1);
    });
}
} // namespace kestrelwave::presets
