// The preset bar, undo and redo, and the factory Anti-Key presets. Placeholders for now: the
// buttons are laid out and wired, and do nothing yet except undo and redo.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/Platform.h"

namespace kestrelwave
{
// The preset getters return a default-constructed juce::File, and scanPresetFolder leaves
// presetFiles empty.
juce::File KestrelwaveAudioProcessorEditor::getPresetFolder() const { return {}; }
juce::File KestrelwaveAudioProcessorEditor::getAntiKeyPresetFolder() const { return {}; }
void KestrelwaveAudioProcessorEditor::scanPresetFolder() { presetFiles.clear(); }
void KestrelwaveAudioProcessorEditor::selectPreviousPreset() {}
void KestrelwaveAudioProcessorEditor::selectNextPreset() {}
void KestrelwaveAudioProcessorEditor::openSavePresetChooser() {}
void KestrelwaveAudioProcessorEditor::onSavePresetChosen (const juce::FileChooser&) {}
void KestrelwaveAudioProcessorEditor::openLoadPresetChooser() {}
void KestrelwaveAudioProcessorEditor::onLoadPresetChosen (const juce::FileChooser&) {}
void KestrelwaveAudioProcessorEditor::initPreset() {}
void KestrelwaveAudioProcessorEditor::loadPresetUndoable (const juce::MemoryBlock&, const juce::String&, int, const juce::String&) {}
void KestrelwaveAudioProcessorEditor::writeFactoryAntiKeyPresets() {}

// Undo and redo step the processor's undo manager, which may bring back a different preset name,
// so the label is re-read after each step.
void KestrelwaveAudioProcessorEditor::onUndoClicked()
{
    processorRef.undoManager.undo();
    refreshPresetLabel();
}

void KestrelwaveAudioProcessorEditor::onRedoClicked()
{
    processorRef.undoManager.redo();
    refreshPresetLabel();
}

// Reads the processor's preset name and touches the label only when it differs from
// shownPresetName, so repeated calls with an unchanged name do no label work.
void KestrelwaveAudioProcessorEditor::refreshPresetLabel()
{
    const auto name = processorRef.getPresetName();

    if (name != shownPresetName)
    {
        shownPresetName = name;
        // The cache keeps the raw name, empty included, while the label shows "Default" for an
        // empty one.
        presetNameLabel.setText (name.isEmpty() ? juce::String ("Default") : name, juce::dontSendNotification);
    }
}
} // namespace kestrelwave
