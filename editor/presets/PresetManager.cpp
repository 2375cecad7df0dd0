/*
 * Drives the preset bar: stepping through the list, loading and saving through file choosers,
 * init, undo, redo and the shown name. The constructor fills std::function hooks for the folder
 * choice, the chooser launch and the failure and replace dialogs; each use checks its hook for
 * null first. presetFiles holds the last scan, and processor.currentPresetIndex points into it;
 * each load passes the index it resolved. Every dialog ends in dialogClosed, which forwards to
 * onDialogClosed.
 */
#include "editor/presets/PresetManager.h"

#include "editor/presets/PresetActions.h"
#include "editor/presets/PresetFileIO.h"
#include "editor/presets/PresetFolders.h"
#include "editor/presets/PresetList.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/ParameterLayout.h"

namespace kestrelwave::presets
{
PresetManager::PresetManager (KestrelwaveAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // Reads the parameter's raw atomic value; a missing parameter counts as off, and any value
    // above 0.5 as on.
    isAntiKeyFolderCurrent = [&p = processor]
    {
        const auto* enabled = p.apvts.getRawParameterValue (ids::antiKeyEnabled);
        return enabled != nullptr && enabled->load() > 0.5f;
    };

    // Title and folder are already set in the chooser itself, so only the flags are used here.
    launchChooser = [] (juce::FileChooser& chooser, const ChooserSettings& settings, ChooserResult onResult)
    {
        chooser.launchAsync (settings.flags, std::move (onResult));
    };

    reportFailure = [this] (const juce::String& title, const juce::String& message)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (title)
                                 .withMessage (message)
                                 .withButton ("OK");
        // The weak reference skips dialogClosed when the manager has been destroyed before the box
        // is closed.
        juce::AlertWindow::showAsync (options, [self = juce::WeakReference<PresetManager> (this)] (int)
        {
            if (self != nullptr)
                self->dialogClosed();
        });
    };

    confirmReplace = [] (const juce::String& title, const juce::String& message, std::function<void (bool)> onAnswer)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle (title)
                                 .withMessage (message)
                                 .withButton ("Replace")
                                 .withButton ("Cancel");
        // Only a result of 1, the first button, answers yes; any other result answers no. The
        // answer callback itself calls dialogClosed.
        juce::AlertWindow::showAsync (options, [answer = std::move (onAnswer)] (int button) { answer (button == 1); });
    };
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getCurrentPresetFolder() const
{
    // Without the hook, the regular preset folder is used.
    return presets::getCurrentPresetFolder (isAntiKeyFolderCurrent != nullptr && isAntiKeyFolderCurrent());
}

void PresetManager::scanPresetFolder()
{
    // The folder scanned depends on the Anti-Key switch at the time of the call.
    presetFiles = presets::scanPresetFolder (getCurrentPresetFolder());
}

void PresetManager::selectPreviousPreset()
{
    // With three files and stored index 0, "<" loads entry 2.
    loadListEntry (previousPresetIndex (processor.currentPresetIndex.load(), presetFiles.size()), previousPresetTransaction);
}

void PresetManager::selectNextPreset()
{
    loadListEntry (nextPresetIndex (processor.currentPresetIndex.load(), presetFiles.size()), nextPresetTransaction);
}

void PresetManager::loadListEntry (int target, const char* transactionPrefix)
{
    // This also rejects the -1 given for an empty list.
    if (! juce::isPositiveAndBelow (target, presetFiles.size()))
        return;

    const auto file = presetFiles.getReference (target);
    // An unreadable file loads nothing and shows no message.
    const auto content = readPresetFile (file);

    if (! content.has_value())
        return;

    const auto name = presetNameFromFile (file);
    // The undo step gets a name such as "Next Preset: Kick Punch".
    loadPresetUndoable (processor, *content, name, target, transactionPrefix + name);
}

void PresetManager::openLoadPresetChooser()
{
    openChooser ("Load Preset", loadChooserFlags, &PresetManager::onLoadPresetChosen);
}

void PresetManager::onLoadPresetChosen (const juce::File& chosen)
{
    // An empty result means the chooser was cancelled.
    if (chosen == juce::File())
        return;

    const auto content = readPresetFile (chosen);

    if (! content.has_value())
        return;

    // Rescanning first lets indexOfPresetFile find files added since the last scan. A file outside
    // the current folder gets -1.
    scanPresetFolder();

    const auto name = presetNameFromFile (chosen);
    loadPresetUndoable (processor, *content, name, indexOfPresetFile (presetFiles, chosen), loadPresetTransaction + name);
}

void PresetManager::openSavePresetChooser()
{
    // Without a data folder there is nowhere to save presets.
    if (getCurrentPresetFolder() == juce::File())
        return;

    openChooser ("Save Preset", saveChooserFlags, &PresetManager::onSavePresetChosen);
}

void PresetManager::onSavePresetChosen (const juce::File& chosen)
{
    // Checked again because the folder is looked up anew after the asynchronous chooser has
    // returned.
    if (chosen == juce::File() || getCurrentPresetFolder() == juce::File())
        return;

    const auto target = withPresetFileExtension (chosen);

    // The chooser only asked about the name as typed, not about the one with the extension.
    if (target != chosen && target.exists())
    {
        // Without a confirm hook, nothing is saved.
        if (confirmReplace == nullptr)
            return;

        confirmReplace ("Replace Preset",
                        "\"" + target.getFileName() + "\" already exists in \"" + target.getParentDirectory().getFullPathName()
                            + "\". Do you want to replace it?",
                        [self = juce::WeakReference<PresetManager> (this), target] (bool replace)
                        {
                            // The editor, and this manager with it, may have closed meanwhile.
                            if (self == nullptr)
                                return;

                            if (replace)
                                self->savePreset (target);

                            self->dialogClosed();
                        });
        // The save waits for the answer. The chooser's own dialogClosed runs as soon as this
        // returns, and the answer callback calls dialogClosed again.
        return;
    }

    savePreset (target);
}

void PresetManager::savePreset (const juce::File& target)
{
    if (getCurrentPresetFolder() == juce::File())
        return;

    // On failure, savePresetToFile has left the processor's preset name as it was.
    const auto saved = savePresetToFile (processor, target);

    if (saved.failed())
    {
        if (reportFailure != nullptr)
            reportFailure ("Preset Not Saved",
                           "The preset could not be saved as \"" + target.getFullPathName() + "\".\n\n" + saved.getErrorMessage());
        return;
    }

    // This is the same name savePresetToFile has just given the processor, so a later refresh
    // skips the label.
    showName (presetNameFromFile (target));
    scanPresetFolder();

    // A file saved outside the list is not the current list entry any more than a browsed one is.
    processor.currentPresetIndex.store (indexOfPresetFile (presetFiles, target));
}

void PresetManager::initPreset()
{
    // The name shown is set directly, not read back from the processor.
    initialisePreset (processor);
    showName (defaultPresetName);
}

void PresetManager::onUndoClicked()
{
    // Undo may bring back another preset name, so the label is checked right after.
    processor.undo();
    refreshPresetLabel();
}

void PresetManager::onRedoClicked()
{
    // Redo may change the name in the same way.
    processor.redo();
    refreshPresetLabel();
}

void PresetManager::refreshPresetLabel()
{
    const auto name = processor.getPresetName();

    // An unchanged name triggers no callback. An empty name is stored as empty but shown as
    // "Default".
    if (name == shownPresetName)
        return;

    shownPresetName = name;

    if (showPresetName != nullptr)
        showPresetName (name.isEmpty() ? juce::String (defaultPresetName) : name);
}

void PresetManager::showName (const juce::String& name)
{
    // Recording the name makes refreshPresetLabel skip a redundant update.
    shownPresetName = name;

    if (showPresetName != nullptr)
        showPresetName (name);
}

void PresetManager::openChooser (const juce::String& title, int flags, void (PresetManager::*handler) (const juce::File&))
{
    // A new chooser replaces any that is still open.
    const ChooserSettings settings { title, getCurrentPresetFolder(), flags };
    // Assigning destroys any previous chooser.
    fileChooser = std::make_unique<juce::FileChooser> (settings.title, settings.folder, presetFileWildcard);

    // Without a launch hook, the chooser is created but never shown, and the handler never runs.
    if (launchChooser != nullptr)
        launchChooser (*fileChooser, settings, [this, handler] (const juce::FileChooser& chooser)
        {
            (this->*handler) (chooser.getResult());
            // Runs after every chooser result, cancelled ones included.
            dialogClosed();
        });
}

void PresetManager::dialogClosed()
{
    if (onDialogClosed != nullptr)
        onDialogClosed();
}
} // namespace kestrelwave::presets
