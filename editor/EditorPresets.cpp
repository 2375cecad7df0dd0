// The preset bar, undo and redo, and the factory Anti-Key presets. The behaviour lives in
// presets::PresetManager and the free functions beside it; the editor owns the manager, shows the
// names it reports in presetNameLabel and tells it whether the Anti-Key folder is current.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/presets/FactoryAntiKeyPresets.h"
#include "editor/presets/PresetActions.h"
#include "editor/presets/PresetFolders.h"

namespace kestrelwave
{
juce::File KestrelwaveAudioProcessorEditor::getPresetFolder() const { return presets::getPresetFolder(); }
juce::File KestrelwaveAudioProcessorEditor::getAntiKeyPresetFolder() const { return presets::getAntiKeyPresetFolder(); }

void KestrelwaveAudioProcessorEditor::scanPresetFolder() { presetManager.scanPresetFolder(); }
void KestrelwaveAudioProcessorEditor::selectPreviousPreset() { presetManager.selectPreviousPreset(); }
void KestrelwaveAudioProcessorEditor::selectNextPreset() { presetManager.selectNextPreset(); }

void KestrelwaveAudioProcessorEditor::openSavePresetChooser() { presetManager.openSavePresetChooser(); }
void KestrelwaveAudioProcessorEditor::openLoadPresetChooser() { presetManager.openLoadPresetChooser(); }

// The manager's own choosers report to it directly; these take the result of any other chooser.
void KestrelwaveAudioProcessorEditor::onSavePresetChosen (const juce::FileChooser& chooser)
{
    presetManager.onSavePresetChosen (chooser.getResult());
}

void KestrelwaveAudioProcessorEditor::onLoadPresetChosen (const juce::FileChooser& chooser)
{
    presetManager.onLoadPresetChosen (chooser.getResult());
}

void KestrelwaveAudioProcessorEditor::initPreset() { presetManager.initPreset(); }
void KestrelwaveAudioProcessorEditor::onUndoClicked() { presetManager.onUndoClicked(); }
void KestrelwaveAudioProcessorEditor::onRedoClicked() { presetManager.onRedoClicked(); }
void KestrelwaveAudioProcessorEditor::refreshPresetLabel() { presetManager.refreshPresetLabel(); }

void KestrelwaveAudioProcessorEditor::loadPresetUndoable (const juce::MemoryBlock& stateBlock, const juce::String& name,
                                                          int index, const juce::String& transactionName)
{
    presets::loadPresetUndoable (processorRef, stateBlock, name, index, transactionName);
}

void KestrelwaveAudioProcessorEditor::writeFactoryAntiKeyPresets() { presets::writeFactoryAntiKeyPresets(); }
} // namespace kestrelwave
