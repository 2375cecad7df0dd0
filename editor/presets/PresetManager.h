#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;
}

namespace kestrelwave::presets
{
// The preset bar's behaviour, without its buttons: the scanned list that "<" and ">" step through,
// the load and save choosers and what their results do, Init, Undo and Redo, and the name the
// label shows. The editor owns one, wires its buttons and label to it and calls
// refreshPresetLabel from its timer. The preset name and index live in the processor.
class PresetManager
{
public:
    explicit PresetManager (KestrelwaveAudioProcessor& processorToUse);
    ~PresetManager();

    // The folder the list, the choosers and Save use right now: the Anti-Key preset folder while
    // isAntiKeyFolderCurrent says so. Empty when there is no application-data folder.
    juce::File getCurrentPresetFolder() const;

    // Rebuilds the list from the current folder.
    void scanPresetFolder();
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }

    // "<" and ">": load the neighbouring list entry, wrapping at the ends.
    void selectPreviousPreset();
    void selectNextPreset();

    // "Browse" and a double click on the label: a chooser for one preset file. Its result goes
    // to onLoadPresetChosen (an empty file when it was cancelled).
    void openLoadPresetChooser();
    void onLoadPresetChosen (const juce::File& chosen);

    // "Save": a chooser that asks before replacing a file. Nothing happens without a data folder.
    // A name typed without ".kwpreset" gets it, as the Windows dialog adds it; when that names an
    // existing file, confirmReplace asks first.
    void openSavePresetChooser();
    void onSavePresetChosen (const juce::File& chosen);

    // "Init": every parameter to its default, the name "Default", no current preset.
    void initPreset();

    // "Undo", "Redo" and their keys: one transaction of the processor's history, then the label.
    void onUndoClicked();
    void onRedoClicked();

    // Shows the processor's preset name when it differs from the one shown last.
    void refreshPresetLabel();
    const juce::String& getShownPresetName() const noexcept { return shownPresetName; }

    //==============================================================================
    // What the editor (or a test) plugs in.

    // Whether the Anti-Key preset folder is the current one. By default: "antiKeyEnabled" is on.
    std::function<bool()> isAntiKeyFolderCurrent;

    // Puts a name into the preset label (without a change notification).
    std::function<void (const juce::String&)> showPresetName;

    // What a chooser was made with (JUCE's chooser does not tell).
    struct ChooserSettings
    {
        juce::String title;
        juce::File folder;
        int flags;
    };

    // Opens a chooser; the default launches it asynchronously with the settings' flags.
    using ChooserResult = std::function<void (const juce::FileChooser&)>;
    std::function<void (juce::FileChooser&, const ChooserSettings&, ChooserResult)> launchChooser;

    // Tells the user that a preset could not be saved; the default shows an alert window.
    std::function<void (const juce::String& title, const juce::String& message)> reportFailure;

    // Asks whether an existing file may be replaced and answers through the callback (true: replace).
    // The default shows an OK/Cancel alert window.
    std::function<void (const juce::String& title, const juce::String& message, std::function<void (bool)>)> confirmReplace;

    // Called once a chooser or a question or message of the manager's has closed.
    std::function<void()> onDialogClosed;

    // The chooser that is open, if any (at most one exists).
    const juce::FileChooser* getOpenChooser() const noexcept { return fileChooser.get(); }

    static constexpr int loadChooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    static constexpr int saveChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting;

private:
    void loadListEntry (int target, const char* transactionPrefix);
    void openChooser (const juce::String& title, int flags, void (PresetManager::*handler) (const juce::File&));
    void showName (const juce::String& name);
    void savePreset (const juce::File& target);
    void dialogClosed();

    KestrelwaveAudioProcessor& processor;
    juce::Array<juce::File> presetFiles;
    juce::String shownPresetName;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace kestrelwave::presets
