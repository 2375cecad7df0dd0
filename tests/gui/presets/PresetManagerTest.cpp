#include "engine/StateTestHelpers.h"
#include "gui/presets/ScratchConfig.h"

#include "editor/presets/PresetFolders.h"
#include "editor/presets/PresetList.h"
#include "editor/presets/PresetManager.h"

#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace statetest;
using kestrelwave::presets::PresetManager;

namespace
{
// A preset file holding an instance whose band1Gain is `gain`; the name stored inside differs from
// the file name on purpose, since the list shows file names.
juce::File writePreset (const juce::File& file, float gain)
{
    KestrelwaveAudioProcessor maker;
    setRaw (maker, "band1Gain", gain);
    maker.setPresetName ("stored inside " + file.getFileName());
    file.getParentDirectory().createDirectory();
    const auto block = saveState (maker);
    EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    return file;
}

// A processor and the preset bar's logic with every outside effect recorded: no chooser opens,
// no alert appears.
class PresetManagerTest : public ::testing::Test
{
protected:
    PresetManagerTest()
    {
        manager.showPresetName = [this] (const juce::String& name) { labelTexts.add (name); };
        manager.launchChooser = [this] (juce::FileChooser&, const PresetManager::ChooserSettings& settings, PresetManager::ChooserResult)
        {
            chooserRequests.push_back (settings);
        };
        manager.reportFailure = [this] (const juce::String& title, const juce::String& message)
        {
            failures.add (title + ": " + message);
        };
        manager.confirmReplace = [this] (const juce::String& title, const juce::String& message, std::function<void (bool)> answer)
        {
            replaceQuestions.add (title + ": " + message);
            pendingAnswer = std::move (answer);
        };
    }

    // alpha, Beta, gamma and _under (upper-case mapping puts '_' after the letters), with band1Gain
    // 1, 2, 3, 4, plus things that must not be listed.
    void writeUserPresets()
    {
        const auto folder = config.presetFolder();
        writePreset (folder.getChildFile ("gamma.kwpreset"), 3.0f);
        writePreset (folder.getChildFile ("Beta.kwpreset"), 2.0f);
        writePreset (folder.getChildFile ("_under.kwpreset"), 4.0f);
        writePreset (folder.getChildFile ("alpha.kwpreset"), 1.0f);
        writePreset (folder.getChildFile ("sub").getChildFile ("nested.kwpreset"), 9.0f);
        folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
        folder.getChildFile ("folder.kwpreset").createDirectory();
        manager.scanPresetFolder();
    }

    juce::StringArray listedNames() const
    {
        juce::StringArray names;
        for (const auto& file : manager.getPresetFiles())
            names.add (file.getFileName());
        return names;
    }

    kestrelwave::testsupport::ScratchConfig config;
    KestrelwaveAudioProcessor processor;
    PresetManager manager { processor };
    juce::StringArray labelTexts;
    std::vector<PresetManager::ChooserSettings> chooserRequests;
    juce::StringArray failures;
    juce::StringArray replaceQuestions;
    std::function<void (bool)> pendingAnswer;
};
} // namespace

TEST_F (PresetManagerTest, ListsPresetFilesOfTheFolderInCaseInsensitiveOrder)
{
    writeUserPresets();
    EXPECT_EQ (listedNames(), juce::StringArray ({ "alpha.kwpreset", "Beta.kwpreset", "gamma.kwpreset", "_under.kwpreset" }));
}

TEST (PresetNames, ComeFromTheFileName)
{
    using kestrelwave::presets::presetNameFromFile;
    EXPECT_EQ (presetNameFromFile (juce::File ("/p/Kick Punch.kwpreset")), "Kick Punch");
    EXPECT_EQ (presetNameFromFile (juce::File ("/p/a.b.kwpreset")), "a.b");
    EXPECT_EQ (presetNameFromFile (juce::File ("/p/.kwpreset")), ".kwpreset");
    EXPECT_EQ (presetNameFromFile (juce::File ("/p.d/noextension")), "noextension");
}

TEST (PresetStepping, WrapsAndStartsFromOutsideTheList)
{
    using kestrelwave::presets::nextPresetIndex;
    using kestrelwave::presets::previousPresetIndex;

    struct Case { int current, count, next, previous; };
    const Case cases[] = {
        { -1, 3, 0, 2 },  // no current preset: ">" takes the first, "<" the last
        { 0, 3, 1, 2 },
        { 2, 3, 0, 1 },   // the last wraps to the first
        { 1, 3, 2, 0 },
        { 7, 3, 0, 2 },   // the list shrank under the index: as from -1
        { -5, 3, 0, 2 },
        { 0, 1, 0, 0 },
        { -1, 0, -1, -1 }, // nothing to step to
        { std::numeric_limits<int>::max(), 3, 0, 2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (nextPresetIndex (c.current, c.count), c.next) << c.current << " of " << c.count;
        EXPECT_EQ (previousPresetIndex (c.current, c.count), c.previous) << c.current << " of " << c.count;
    }
}

// Each step loads the file's state under the file's name, with the list position as the index, as
// one undo step named after the direction.
TEST_F (PresetManagerTest, StepsThroughTheListAsUndoableLoads)
{
    writeUserPresets();

    struct Case { int startIndex; bool next; int expectedIndex; const char* name; float gain; const char* transaction; };
    const Case cases[] = {
        { -1, true, 0, "alpha", 1.0f, "Next Preset: alpha" },
        { -1, false, 3, "_under", 4.0f, "Prev Preset: _under" },
        { 3, true, 0, "alpha", 1.0f, "Next Preset: alpha" },
        { 0, false, 3, "_under", 4.0f, "Prev Preset: _under" },
        { 1, true, 2, "gamma", 3.0f, "Next Preset: gamma" },
        { 2, false, 1, "Beta", 2.0f, "Prev Preset: Beta" },
        { 9, false, 3, "_under", 4.0f, "Prev Preset: _under" },
    };

    for (const auto& c : cases)
    {
        processor.currentPresetIndex.store (c.startIndex);
        setRaw (processor, "band1Gain", -7.0f);

        if (c.next)
            manager.selectNextPreset();
        else
            manager.selectPreviousPreset();

        EXPECT_EQ (processor.currentPresetIndex.load(), c.expectedIndex) << c.transaction;
        EXPECT_EQ (processor.getPresetName(), c.name);
        EXPECT_FLOAT_EQ (raw (processor, "band1Gain"), c.gain);
        EXPECT_EQ (processor.undoManager.getUndoDescription(), c.transaction);
    }
}

TEST_F (PresetManagerTest, SteppingWithAnEmptyListOrAVanishedFileDoesNothing)
{
    manager.scanPresetFolder();
    manager.selectNextPreset();
    manager.selectPreviousPreset();
    EXPECT_EQ (processor.currentPresetIndex.load(), -1);
    EXPECT_FALSE (processor.undoManager.canUndo());

    writeUserPresets();
    config.presetFolder().getChildFile ("alpha.kwpreset").deleteFile();
    manager.selectNextPreset();
    EXPECT_EQ (processor.currentPresetIndex.load(), -1);
    EXPECT_EQ (processor.getPresetName(), "Default");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (PresetManagerTest, BrowseLoadsAnyFileAndFindsItInTheRescannedList)
{
    writeUserPresets();

    // Written after the scan: the Browse load rescans and finds it.
    const auto late = writePreset (config.presetFolder().getChildFile ("Late.kwpreset"), 5.0f);
    manager.onLoadPresetChosen (late);
    EXPECT_EQ (processor.getPresetName(), "Late");
    EXPECT_EQ (processor.currentPresetIndex.load(), 3);
    EXPECT_EQ (manager.getPresetFiles().size(), 5);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Load Preset: Late");

    // A file from a sub-folder is not in the list: no index.
    manager.onLoadPresetChosen (config.presetFolder().getChildFile ("sub").getChildFile ("nested.kwpreset"));
    EXPECT_EQ (processor.getPresetName(), "nested");
    EXPECT_EQ (processor.currentPresetIndex.load(), -1);
    EXPECT_FLOAT_EQ (raw (processor, "band1Gain"), 9.0f);

    // Cancelled chooser, unreadable file: nothing.
    manager.onLoadPresetChosen (juce::File());
    manager.onLoadPresetChosen (config.presetFolder().getChildFile ("missing.kwpreset"));
    EXPECT_EQ (processor.getPresetName(), "nested");
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Load Preset: nested");
}

// The load runs through the undo manager, which itself runs the state load that clears the
// history; under AddressSanitizer a use of a deleted action or entry ends the test.
TEST_F (PresetManagerTest, LoadUndoRedoUndoRestoresStateNameAndIndex)
{
    writeUserPresets();
    setRaw (processor, "band3Gain", 5.0f);
    processor.setPresetName ("Before");
    processor.currentPresetIndex.store (2);
    const auto before = allRawValues (processor);

    manager.refreshPresetLabel();
    ASSERT_EQ (labelTexts, juce::StringArray ("Before"));

    manager.onLoadPresetChosen (config.presetFolder().getChildFile ("Beta.kwpreset"));
    const auto loaded = allRawValues (processor);
    EXPECT_NE (loaded, before);
    EXPECT_EQ (processor.currentPresetIndex.load(), 1);

    manager.onUndoClicked();
    EXPECT_EQ (allRawValues (processor), before);
    EXPECT_EQ (processor.getPresetName(), "Before");
    EXPECT_EQ (processor.currentPresetIndex.load(), 2);

    manager.onRedoClicked();
    EXPECT_EQ (allRawValues (processor), loaded);
    EXPECT_EQ (processor.getPresetName(), "Beta");
    EXPECT_EQ (processor.currentPresetIndex.load(), 1);

    manager.onUndoClicked();
    EXPECT_EQ (allRawValues (processor), before);
    EXPECT_EQ (processor.getPresetName(), "Before");
    EXPECT_EQ (processor.currentPresetIndex.load(), 2);

    // Undo and Redo refresh the label at once; the load itself leaves it to the timer.
    EXPECT_EQ (labelTexts, juce::StringArray ({ "Before", "Beta", "Before" }));
    pumpMessages();
}

TEST_F (PresetManagerTest, AFileThatHoldsNoStateIsRefusedWithoutATrace)
{
    const auto folder = config.presetFolder();
    folder.createDirectory();
    folder.getChildFile ("empty.kwpreset").replaceWithData (nullptr, 0);
    folder.getChildFile ("foreign.kwpreset").replaceWithText ("<?xml version=\"1.0\"?><OtherPlugin/>");
    const auto other = makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <kestrelwaveV5 presetName=\"x\"/>");
    folder.getChildFile ("wrongcase.kwpreset").replaceWithData (other.getData(), other.getSize());

    // Crafted files: each crashed or hung the load before, or would block it (a named pipe), or
    // is far larger than any state.
    juce::StringArray names { "empty.kwpreset", "foreign.kwpreset", "wrongcase.kwpreset" };
    int number = 0;

    for (const auto& [what, text] : kestrelwave::testsupport::hostileStateTexts())
    {
        const auto block = makeBlock (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
        names.add ("hostile" + juce::String (number++) + ".kwpreset");
        folder.getChildFile (names[names.size() - 1]).replaceWithData (block.getData(), block.getSize());
    }

    names.add ("pipe.kwpreset");
    ASSERT_EQ (mkfifo (folder.getChildFile ("pipe.kwpreset").getFullPathName().toRawUTF8(), 0600), 0);

    names.add ("huge.kwpreset");
    {
        auto huge = saveState (processor);
        huge.setSize (2 * 1024 * 1024, true);
        folder.getChildFile ("huge.kwpreset").replaceWithData (huge.getData(), huge.getSize());
    }

    manager.scanPresetFolder();

    processor.setPresetName ("Mine");
    processor.currentPresetIndex.store (7);
    processor.undoManager.beginNewTransaction ("Edit");
    setRaw (processor, "band0Gain", -5.0f);
    processor.commitParameterChanges();
    processor.undoManager.beginNewTransaction();
    const auto values = allRawValues (processor);
    const auto history = processor.undoManager.getUndoDescriptions();

    for (const auto& name : names)
    {
        manager.onLoadPresetChosen (folder.getChildFile (name));
        EXPECT_EQ (processor.getPresetName(), "Mine") << name;
        EXPECT_EQ (processor.currentPresetIndex.load(), 7) << name;
        EXPECT_EQ (allRawValues (processor), values) << name;
        EXPECT_EQ (processor.undoManager.getUndoDescriptions(), history) << name;
        EXPECT_FALSE (processor.undoManager.canRedo()) << name;
    }

    // ">" and "<" onto every one of them.
    for (int i = -1; i < manager.getPresetFiles().size(); ++i)
    {
        processor.currentPresetIndex.store (i);
        manager.selectNextPreset();
        manager.selectPreviousPreset();
        EXPECT_EQ (processor.currentPresetIndex.load(), i);
    }

    EXPECT_EQ (processor.getPresetName(), "Mine");
    EXPECT_EQ (allRawValues (processor), values);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions(), history);
}

// Presets that got past the reader to harm, loaded by Browse, ">" and "<": each either loads
// harmlessly (every value finite, the bands where they were) or is refused without a trace, and
// a later preset load is undone back to it, which needs its save to load again.
TEST_F (PresetManagerTest, CraftedPresetsLoadHarmlesslyAndALaterLoadIsUndoneBackToThem)
{
    writeUserPresets();
    const auto craftedFolder = config.presetFolder().getChildFile ("crafted");
    craftedFolder.createDirectory();

    for (const auto& crafted : kestrelwave::testsupport::craftedStateTexts())
    {
        SCOPED_TRACE (crafted.what);
        const auto block = makeBlock (juce::String::fromUTF8 (crafted.text.data(), static_cast<int> (crafted.text.size())));
        const auto file = craftedFolder.getChildFile ("crafted.kwpreset");
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));

        // Browse, then ">" and "<" onto a listed preset whose file holds the crafted text.
        const auto listed = [&] (const juce::String& name, void (kestrelwave::presets::PresetManager::*step)())
        {
            return [&, name, step]
            {
                const auto entry = config.presetFolder().getChildFile (name);
                entry.moveFileTo (entry.withFileExtension ("bak"));
                file.copyFileTo (entry);
                manager.scanPresetFolder();
                processor.currentPresetIndex.store (-1);
                (manager.*step)();
            };
        };

        for (const auto& load : std::vector<std::function<void()>> {
                 [&] { manager.onLoadPresetChosen (file); },
                 listed ("alpha.kwpreset", &kestrelwave::presets::PresetManager::selectNextPreset),
                 listed ("_under.kwpreset", &kestrelwave::presets::PresetManager::selectPreviousPreset) })
        {
            processor.undoManager.clearUndoHistory();
            setRaw (processor, "band1Gain", -2.0f);
            processor.setPresetName ("Mine");
            processor.commitParameterChanges();
            const auto before = allRawValues (processor);

            load();
            const auto loaded = allRawValues (processor);

            for (const auto& [id, value] : loaded)
                EXPECT_TRUE (std::isfinite (value)) << id;

            for (int band = 0; band < 5; ++band)
                EXPECT_FLOAT_EQ (bandFreq (processor, band), before.at (kestrelwave::bandParameterId (band, "FreqHz").toStdString()));

            if (! crafted.accepted)
            {
                EXPECT_EQ (loaded, before);
                EXPECT_EQ (processor.getPresetName(), "Mine");
            }

            const auto nameAfterLoad = processor.getPresetName();
            manager.onLoadPresetChosen (config.presetFolder().getChildFile ("gamma.kwpreset"));
            EXPECT_FLOAT_EQ (raw (processor, "band1Gain"), 3.0f);
            manager.onUndoClicked();
            EXPECT_EQ (allRawValues (processor), loaded);
            EXPECT_EQ (processor.getPresetName(), nameAfterLoad);

            for (const auto& backup : config.presetFolder().findChildFiles (juce::File::findFiles, false, "*.bak"))
                backup.moveFileTo (backup.withFileExtension ("kwpreset"));

            manager.scanPresetFolder();
        }
    }
}

// Presets as users meet them: loaded twice by Browse and by ">" on a one-preset folder into an
// instance that holds other values, each leaves the promised values and the bands where they were;
// after five knobs move, saved under the longest name a file can have, it loads again by ">" and
// in a fresh instance with the same values.
TEST_F (PresetManagerTest, UsedPresetsKeepLoadingAfterEditsAndASaveUnderALongName)
{
    const auto folder = config.presetFolder();
    ASSERT_TRUE (folder.createDirectory());
    // Nearly the longest name Save writes: its temporary file's name adds ".", "_temp" and 8 digits
    // to the 255 bytes a name may have. Each '"' is written as "&quot;" in the state.
    const auto longName = juce::String::repeatedString ("\"", 230) + ".kwpreset";

    for (const auto& used : kestrelwave::testsupport::usedStateTexts())
    {
        SCOPED_TRACE (used.what);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();

        const auto block = makeBlock (juce::String::fromUTF8 (used.text.data(), static_cast<int> (used.text.size())));
        const auto preset = folder.getChildFile ("used.kwpreset");
        ASSERT_TRUE (preset.replaceWithData (block.getData(), block.getSize()));
        manager.scanPresetFolder();

        for (const auto& [id, value] : used.before)
            setRaw (processor, id, value);
        pumpMessages (20); // the bands follow a new root note
        const auto bandsBefore = allRawValues (processor);

        manager.onLoadPresetChosen (preset);
        processor.currentPresetIndex.store (-1);
        manager.selectNextPreset();
        EXPECT_EQ (processor.getPresetName(), "used");

        for (const auto& [id, value] : used.after)
            EXPECT_NEAR (raw (processor, id), value, 1.0e-6f * std::max (1.0f, std::abs (value))) << id;
        for (int band = 0; band < 5; ++band)
            EXPECT_FLOAT_EQ (bandFreq (processor, band), bandsBefore.at (kestrelwave::bandParameterId (band, "FreqHz").toStdString())) << band;

        for (const auto& [id, value] : kestrelwave::testsupport::fiveKnobMoves())
            setRaw (processor, id, value);

        manager.onSavePresetChosen (folder.getChildFile (longName));
        ASSERT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
        const auto saved = folder.getChildFile (longName);
        ASSERT_TRUE (saved.existsAsFile());
        const auto values = allRawValues (processor);

        juce::MemoryBlock savedBlock;
        ASSERT_TRUE (saved.loadFileAsData (savedBlock));
        KestrelwaveAudioProcessor fresh;
        EXPECT_TRUE (load (fresh, savedBlock));
        expectSameValues (allRawValues (fresh), values);
        EXPECT_EQ (fresh.getPresetName(), saved.getFileNameWithoutExtension());

        // ">" from the saved preset onto the other and back: both load.
        manager.selectNextPreset();
        manager.selectNextPreset();
        EXPECT_EQ (processor.getPresetName(), saved.getFileNameWithoutExtension());
        expectSameValues (allRawValues (processor), values);
    }
}

TEST_F (PresetManagerTest, SaveWritesTheStateUnderTheFileNameAndSelectsIt)
{
    writeUserPresets();
    setRaw (processor, "band2Gain", 3.5f);
    processor.commitParameterChanges();
    processor.currentPresetIndex.store (-1);
    const auto history = processor.undoManager.getUndoDescriptions();

    const auto target = config.presetFolder().getChildFile ("Beta.kwpreset"); // replaces an existing file
    manager.onSavePresetChosen (target);

    EXPECT_TRUE (failures.isEmpty());
    EXPECT_EQ (processor.getPresetName(), "Beta");
    EXPECT_EQ (labelTexts, juce::StringArray ("Beta"));
    EXPECT_EQ (manager.getShownPresetName(), "Beta");
    EXPECT_EQ (processor.currentPresetIndex.load(), 1);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions(), history);

    // The file holds exactly the processor's state block, name included.
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, saveState (processor));

    KestrelwaveAudioProcessor reader;
    ASSERT_TRUE (load (reader, written));
    EXPECT_EQ (reader.getPresetName(), "Beta");
    EXPECT_FLOAT_EQ (raw (reader, "band2Gain"), 3.5f);

    // No leftover temporary files beside it.
    EXPECT_EQ (config.presetFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 5);

    // Saved into a new folder elsewhere: the folder is created, and the file is no list entry.
    manager.onSavePresetChosen (config.scratch ("elsewhere").getChildFile ("Out.kwpreset"));
    EXPECT_TRUE (config.scratch ("elsewhere").getChildFile ("Out.kwpreset").existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "Out");
    EXPECT_EQ (processor.currentPresetIndex.load(), -1);
}

TEST_F (PresetManagerTest, SaveAddsTheExtensionToATypedName)
{
    writeUserPresets();

    struct Case { const char* typed; const char* written; const char* name; };
    const Case cases[] = {
        { "Vocals", "Vocals.kwpreset", "Vocals" },
        { "Mix v1.2", "Mix v1.2.kwpreset", "Mix v1.2" },
        { "Loud.KWPRESET", "Loud.KWPRESET", "Loud" },
    };

    for (const auto& c : cases)
    {
        manager.onSavePresetChosen (config.presetFolder().getChildFile (c.typed));

        EXPECT_TRUE (config.presetFolder().getChildFile (c.written).existsAsFile()) << c.typed;
        EXPECT_EQ (processor.getPresetName(), c.name) << c.typed;
        EXPECT_EQ (processor.currentPresetIndex.load(), listedNames().indexOf (c.written)) << c.typed;
        EXPECT_GE (processor.currentPresetIndex.load(), 0) << c.typed;
    }

    EXPECT_FALSE (config.presetFolder().getChildFile ("Vocals").exists());
    EXPECT_TRUE (failures.isEmpty());
    EXPECT_TRUE (replaceQuestions.isEmpty());
}

TEST_F (PresetManagerTest, ATypedNameThatMeetsAnExistingPresetAsksFirst)
{
    writeUserPresets();
    const auto existing = config.presetFolder().getChildFile ("Beta.kwpreset");
    juce::MemoryBlock before;
    ASSERT_TRUE (existing.loadFileAsData (before));
    setRaw (processor, "band2Gain", 3.5f);
    processor.commitParameterChanges();

    // Declined: nothing is written and nothing changes.
    manager.onSavePresetChosen (config.presetFolder().getChildFile ("Beta"));
    ASSERT_EQ (replaceQuestions.size(), 1);
    EXPECT_TRUE (replaceQuestions[0].contains ("\"Beta.kwpreset\" already exists")) << replaceQuestions[0];
    pendingAnswer (false);
    juce::MemoryBlock after;
    ASSERT_TRUE (existing.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (processor.getPresetName(), "Default");
    EXPECT_TRUE (labelTexts.isEmpty());

    // Accepted: the file is replaced and becomes the current entry.
    manager.onSavePresetChosen (config.presetFolder().getChildFile ("Beta"));
    pendingAnswer (true);
    juce::MemoryBlock replaced; // loadFileAsData appends to what a block holds
    ASSERT_TRUE (existing.loadFileAsData (replaced));
    EXPECT_EQ (replaced, saveState (processor));
    EXPECT_EQ (processor.getPresetName(), "Beta");
    EXPECT_EQ (processor.currentPresetIndex.load(), 1);

    // An answer that comes after the editor, and its preset bar, closed does nothing.
    auto closing = std::make_unique<PresetManager> (processor);
    closing->confirmReplace = manager.confirmReplace;
    closing->onSavePresetChosen (config.presetFolder().getChildFile ("alpha"));
    closing.reset();
    processor.setPresetName ("Unchanged");
    pendingAnswer (true);
    EXPECT_EQ (processor.getPresetName(), "Unchanged");
    EXPECT_EQ (replaceQuestions.size(), 3);
}

TEST_F (PresetManagerTest, AFailedSaveChangesNothingAndIsReported)
{
    writeUserPresets();
    processor.currentPresetIndex.store (2);
    const auto listBefore = manager.getPresetFiles();

    // Failures that hold for root as well as for a user: the parent is a file, or the target a folder.
    config.presetFolder().getChildFile ("plain").replaceWithText ("a file");
    const juce::File targets[] = { config.presetFolder().getChildFile ("plain").getChildFile ("x.kwpreset"),
                                   config.presetFolder().getChildFile ("folder.kwpreset") };

    for (const auto& target : targets)
    {
        const auto stateBefore = saveState (processor);
        manager.onSavePresetChosen (target);

        EXPECT_EQ (processor.getPresetName(), "Default") << target.getFullPathName();
        EXPECT_EQ (saveState (processor), stateBefore) << "the name must not linger in the state";
        EXPECT_EQ (processor.currentPresetIndex.load(), 2);
        EXPECT_TRUE (labelTexts.isEmpty());
        EXPECT_EQ (manager.getPresetFiles(), listBefore);
    }

    ASSERT_EQ (failures.size(), 2);
    for (const auto& failure : failures)
    {
        EXPECT_TRUE (failure.startsWith ("Preset Not Saved: ")) << failure;
        EXPECT_TRUE (failure.fromFirstOccurrenceOf ("\n\n", false, false).isNotEmpty()) << "no reason given: " << failure;
    }

    // A named preset keeps its name too.
    processor.setPresetName ("Kept");
    manager.onSavePresetChosen (targets[0]);
    EXPECT_EQ (processor.getPresetName(), "Kept");
}

TEST_F (PresetManagerTest, ChoosersOpenInTheCurrentFolderAndSaveAsksBeforeReplacing)
{
    manager.openLoadPresetChooser();
    manager.openSavePresetChooser();
    ASSERT_EQ (chooserRequests.size(), 2u);

    EXPECT_EQ (chooserRequests[0].title, "Load Preset");
    EXPECT_EQ (chooserRequests[0].folder, config.presetFolder());
    EXPECT_EQ (chooserRequests[0].flags & juce::FileBrowserComponent::saveMode, 0);

    EXPECT_EQ (chooserRequests[1].title, "Save Preset");
    EXPECT_NE (chooserRequests[1].flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (chooserRequests[1].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE (manager.getOpenChooser(), nullptr);

    // With Anti-Key on, the choosers open in the Anti-Key folder, but the list stays until a rescan.
    writeUserPresets();
    setRaw (processor, "antiKeyEnabled", 1.0f);
    manager.openLoadPresetChooser();
    EXPECT_EQ (chooserRequests.back().folder, config.antiKeyFolder());
    EXPECT_TRUE (config.antiKeyFolder().isDirectory());

    processor.currentPresetIndex.store (-1);
    manager.selectNextPreset();
    EXPECT_EQ (processor.getPresetName(), "alpha");

    setRaw (processor, "antiKeyEnabled", 1.0f); // alpha switched it off again
    manager.scanPresetFolder();
    EXPECT_TRUE (manager.getPresetFiles().isEmpty());
}

TEST_F (PresetManagerTest, InitResetsEveryParameterAndShowsDefaultAtOnce)
{
    KestrelwaveAudioProcessor fresh;
    const auto defaults = allRawValues (fresh);

    setRaw (processor, "band1Gain", 7.0f);
    setRaw (processor, "masterMakeup", -4.0f);
    setRaw (processor, "rootNote", 5.0f);
    processor.setPresetName ("Something");
    processor.currentPresetIndex.store (3);
    pumpMessages();

    manager.initPreset();

    EXPECT_EQ (allRawValues (processor), defaults);
    EXPECT_EQ (processor.getPresetName(), "Default");
    EXPECT_EQ (processor.currentPresetIndex.load(), -1);
    EXPECT_EQ (labelTexts, juce::StringArray ("Default"));

    // The timer's refresh then has nothing new to show.
    manager.refreshPresetLabel();
    EXPECT_EQ (labelTexts.size(), 1);
    pumpMessages();
}

TEST_F (PresetManagerTest, LabelFollowsTheProcessorsNameOnRefresh)
{
    manager.refreshPresetLabel();
    manager.refreshPresetLabel();
    processor.setPresetName ("");
    manager.refreshPresetLabel();
    processor.setPresetName ("Late Night");
    manager.refreshPresetLabel();

    EXPECT_EQ (labelTexts, juce::StringArray ({ "Default", "Default", "Late Night" }));
}

TEST_F (PresetManagerTest, WithoutADataFolderThereIsNoPresetFileWork)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    config.removeDataFolder();

    EXPECT_EQ (kestrelwave::presets::getPresetFolder(), juce::File());
    EXPECT_EQ (kestrelwave::presets::getAntiKeyPresetFolder(), juce::File());

    manager.scanPresetFolder();
    EXPECT_TRUE (manager.getPresetFiles().isEmpty());

    manager.openSavePresetChooser();
    EXPECT_TRUE (chooserRequests.empty());

    const auto outside = config.scratch ("chosen.kwpreset");
    manager.onSavePresetChosen (outside);
    EXPECT_FALSE (outside.exists());
    EXPECT_EQ (processor.getPresetName(), "Default");

    EXPECT_FALSE (workingFolder.getChildFile ("Fenwarp Audio").exists());
    EXPECT_FALSE (juce::File ("/Fenwarp Audio").exists());
}
