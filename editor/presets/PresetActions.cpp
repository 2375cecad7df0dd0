#include "editor/presets/PresetActions.h"

#include "editor/presets/PresetFileIO.h"
#include "editor/presets/PresetFolders.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/PresetLoadAction.h"

namespace kestrelwave::presets
{
namespace
{
const juce::Identifier presetNameProperty ("presetName");
}

bool loadPresetUndoable (KestrelwaveAudioProcessor& processor, const juce::MemoryBlock& stateBlock,
                         const juce::String& name, int index, const juce::String& transactionName)
{
    // An empty file holds no state: it is refused like any other block the processor rejects,
    // rather than renaming the current settings.
    if (stateBlock.isEmpty())
        return false;

    // Taking the current state records pending parameter changes in the transaction that is open
    // now, so this happens before the load's own transaction is named.
    auto action = PresetLoadAction::fromCurrentState (processor, stateBlock, name, index);

    processor.undoManager.beginNewTransaction (transactionName);
    const bool loaded = processor.undoManager.perform (action.release());
    processor.undoManager.beginNewTransaction();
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

    // The block must carry the new name, so the name is set first and put back when the write fails.
    const bool hadName = processor.apvts.state.hasProperty (presetNameProperty);
    const auto previousName = processor.getPresetName();

    processor.setPresetName (presetNameFromFile (file));

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    const auto written = writeFileReplacing (file, block);

    if (written.failed())
    {
        if (hadName)
            processor.setPresetName (previousName);
        else
            processor.apvts.state.removeProperty (presetNameProperty, nullptr);
    }

    return written;
}

void initialisePreset (KestrelwaveAudioProcessor& processor)
{
    processor.undoManager.beginNewTransaction (initPresetTransaction);

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    processor.undoManager.beginNewTransaction();

    processor.setPresetName (defaultPresetName);
    processor.currentPresetIndex.store (-1);
}
} // namespace kestrelwave::presets
