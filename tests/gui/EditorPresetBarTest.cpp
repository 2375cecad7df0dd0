// The preset bar as the editor wires it: its buttons, the label, the keys on the editor and the
// factory presets written at each opening, each test in its own configuration folder.
#include "tests/gui/EditorTestSupport.h"
#include "tests/gui/presets/ScratchConfig.h"

#include "editor/presets/FactoryAntiKeyPresets.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;
using kestrelwave::presets::PresetManager;
using kestrelwave::testsupport::ScratchConfig;

namespace
{
// A preset file whose band1Gain is `gain`.
juce::File writePreset (const juce::File& file, float gain)
{
    KestrelwaveAudioProcessor maker;
    auto& p = *maker.apvts.getParameter ("band1Gain");
    p.setValueNotifyingHost (p.convertTo0to1 (gain));
    juce::MemoryBlock block;
    maker.getStateInformation (block);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    return file;
}

void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages (20);
}

juce::String shownName (KestrelwaveAudioProcessorEditor& editor)
{
    return Access::presetNameLabel (editor).getText();
}

// The editor on a fresh processor in a fresh configuration folder holding three user presets
// (band1Gain 1, 2, 3). Choosers and failure alerts are recorded, never shown.
class EditorPresetBar : public ::testing::Test
{
protected:
    EditorPresetBar()
    {
        writePreset (config.presetFolder().getChildFile ("gamma.kwpreset"), 3.0f);
        writePreset (config.presetFolder().getChildFile ("Beta.kwpreset"), 2.0f);
        writePreset (config.presetFolder().getChildFile ("alpha.kwpreset"), 1.0f);
        open.open();

        auto& manager = Access::presetManager (editor());
        manager.launchChooser = [this] (juce::FileChooser&, const PresetManager::ChooserSettings& settings, PresetManager::ChooserResult)
        {
            choosers.push_back (settings);
        };
        manager.reportFailure = [this] (const juce::String& title, const juce::String&) { failures.add (title); };
    }

    KestrelwaveAudioProcessorEditor& editor() { return open.editor(); }
    KestrelwaveAudioProcessor& processor() { return *open.processor; }
    juce::String undoDescription() { return processor().undoManager.getUndoDescription(); }

    ScratchConfig config;
    OpenEditor open;
    std::vector<PresetManager::ChooserSettings> choosers;
    juce::StringArray failures;
};
} // namespace

// "<" and ">" load the neighbouring entries of the folder's list as named undo steps; the label
// follows on the next tick, and Undo and Redo bring back state, name and index (label at once).
TEST_F (EditorPresetBar, ArrowsStepThroughTheListAndUndoRedoFollow)
{
    auto& e = editor();
    EXPECT_EQ (shownName (e), "Default");

    struct Step { juce::Button& button; int index; const char* name; float gain; const char* transaction; };
    const Step steps[] = {
        { Access::nextPresetButton (e), 0, "alpha", 1.0f, "Next Preset: alpha" },
        { Access::nextPresetButton (e), 1, "Beta", 2.0f, "Next Preset: Beta" },
        { Access::nextPresetButton (e), 2, "gamma", 3.0f, "Next Preset: gamma" },
        { Access::nextPresetButton (e), 0, "alpha", 1.0f, "Next Preset: alpha" },
        { Access::prevPresetButton (e), 2, "gamma", 3.0f, "Prev Preset: gamma" },
        { Access::prevPresetButton (e), 1, "Beta", 2.0f, "Prev Preset: Beta" },
    };

    for (const auto& step : steps)
    {
        click (step.button);
        e.timerCallback();
        EXPECT_EQ (processor().currentPresetIndex.load(), step.index) << step.transaction;
        EXPECT_EQ (shownName (e), step.name);
        EXPECT_FLOAT_EQ (open.raw ("band1Gain"), step.gain);
        EXPECT_EQ (undoDescription(), step.transaction);
    }

    click (Access::undoButton (e));
    EXPECT_EQ (shownName (e), "gamma") << "undo shows the name without waiting for a tick";
    EXPECT_EQ (processor().currentPresetIndex.load(), 2);
    EXPECT_FLOAT_EQ (open.raw ("band1Gain"), 3.0f);

    click (Access::redoButton (e));
    EXPECT_EQ (shownName (e), "Beta");
    EXPECT_EQ (processor().currentPresetIndex.load(), 1);
    EXPECT_FLOAT_EQ (open.raw ("band1Gain"), 2.0f);

    // The name and index live in the processor: a new editor shows them and steps on from there.
    open.open();
    EXPECT_EQ (shownName (editor()), "Beta");
    click (Access::nextPresetButton (editor()));
    EXPECT_EQ (processor().getPresetName(), "gamma");
}

// Ctrl+Z undoes and Ctrl+X redoes whatever case X11 reports the letter in; Ctrl+Shift+Z undoes
// too; Ctrl+Y, a plain Z and Alt+Z are left to the parent.
TEST_F (EditorPresetBar, KeysOnTheEditorUndoAndRedo)
{
    auto& e = editor();
    click (Access::nextPresetButton (e));
    click (Access::nextPresetButton (e));
    ASSERT_EQ (processor().getPresetName(), "Beta");

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    struct Case { juce::KeyPress key; bool handled; const char* nameAfter; };
    const Case cases[] = {
        { juce::KeyPress ('z', ctrl, 0), true, "alpha" },
        { juce::KeyPress ('X', ctrl, 0), true, "Beta" },
        { juce::KeyPress ('Z', ctrl | juce::ModifierKeys::shiftModifier, 0), true, "alpha" },
        { juce::KeyPress ('x', ctrl, 0), true, "Beta" },
        { juce::KeyPress ('y', ctrl, 0), false, "Beta" },
        { juce::KeyPress ('z', 0, 'z'), false, "Beta" },
        { juce::KeyPress ('z', juce::ModifierKeys::altModifier, 0), false, "Beta" },
        { juce::KeyPress ('x', ctrl, 0), true, "Beta" }, // nothing to redo: still handled
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (e.keyPressed (c.key), c.handled) << c.key.getTextDescription();
        EXPECT_EQ (processor().getPresetName(), c.nameAfter) << c.key.getTextDescription();
        EXPECT_EQ (shownName (e), c.nameAfter) << "the label follows at once";
    }
}

// Save asks for a file in the current folder (and to confirm a replacement); the chosen file is
// written, named in the label at once and selected in the rescanned list. A failed write is
// reported and changes nothing.
TEST_F (EditorPresetBar, SaveWritesShowsAndSelects)
{
    auto& e = editor();
    click (Access::savePresetButton (e));
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].title, "Save Preset");
    EXPECT_EQ (choosers[0].folder, config.presetFolder());
    EXPECT_NE (choosers[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE (choosers[0].flags & juce::FileBrowserComponent::saveMode, 0);

    open.setRaw ("band1Gain", 4.5f);
    auto& manager = Access::presetManager (e);
    manager.onSavePresetChosen (config.presetFolder().getChildFile ("Bright.kwpreset"));
    EXPECT_EQ (shownName (e), "Bright");
    EXPECT_EQ (processor().currentPresetIndex.load(), 2) << "alpha, Beta, Bright, gamma";
    EXPECT_TRUE (config.presetFolder().getChildFile ("Bright.kwpreset").existsAsFile());

    click (Access::nextPresetButton (e));
    EXPECT_EQ (processor().getPresetName(), "gamma");

    // A write into a path under a plain file fails: reported, and label, name and index stay.
    const auto blocker = config.presetFolder().getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");
    e.timerCallback();
    manager.onSavePresetChosen (blocker.getChildFile ("Lost.kwpreset"));
    e.timerCallback();
    EXPECT_EQ (failures, juce::StringArray ("Preset Not Saved"));
    EXPECT_EQ (shownName (e), "gamma");
    EXPECT_EQ (processor().getPresetName(), "gamma");
    EXPECT_EQ (processor().currentPresetIndex.load(), 3);
}

// Browse and a double click on the name open the load chooser in the folder that is current at
// that moment; a chosen file from outside the list loads with no index.
TEST_F (EditorPresetBar, BrowseAndTheLabelsDoubleClickOpenTheLoadChooser)
{
    auto& e = editor();
    click (Access::browsePresetButton (e));

    auto& label = Access::presetNameLabel (e);
    e.mouseDoubleClick (mouseEventAt (label, { 10.0f, 5.0f }, 2));
    e.mouseDoubleClick (mouseEventAt (e, { 600.0f, 500.0f }, 2)); // elsewhere: nothing

    open.setRaw (ids::antiKeyEnabled, 1.0f);
    click (Access::browsePresetButton (e));

    ASSERT_EQ (choosers.size(), 3u);
    for (const auto& chooser : choosers)
    {
        EXPECT_EQ (chooser.title, "Load Preset");
        EXPECT_NE (chooser.flags & juce::FileBrowserComponent::openMode, 0);
        EXPECT_EQ (chooser.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    }

    EXPECT_EQ (choosers[1].folder, config.presetFolder());
    EXPECT_EQ (choosers[2].folder, config.antiKeyFolder()) << "the Anti-Key folder while Anti-Key is on";

    const auto elsewhere = writePreset (config.scratch ("elsewhere.kwpreset"), 6.0f);
    Access::presetManager (e).onLoadPresetChosen (elsewhere);
    e.timerCallback();
    EXPECT_EQ (shownName (e), "elsewhere");
    EXPECT_EQ (undoDescription(), "Load Preset: elsewhere");
    EXPECT_EQ (processor().currentPresetIndex.load(), -1);
    EXPECT_FLOAT_EQ (open.raw ("band1Gain"), 6.0f);

    // That load rescanned the Anti-Key folder: the arrows now step through the factory presets.
    click (Access::nextPresetButton (e));
    EXPECT_EQ (processor().getPresetName(), "Bass Clarity");
}

TEST_F (EditorPresetBar, InitResetsEveryParameterAndShowsDefaultAtOnce)
{
    auto& e = editor();
    click (Access::nextPresetButton (e));
    open.setRaw ("band3Q", 4.0f);
    open.setRaw (ids::masterMakeup, -6.0f);
    e.timerCallback();
    ASSERT_EQ (shownName (e), "alpha");

    click (Access::initPresetButton (e));
    EXPECT_EQ (shownName (e), "Default");
    EXPECT_EQ (processor().getPresetName(), "Default");
    EXPECT_EQ (processor().currentPresetIndex.load(), -1);

    KestrelwaveAudioProcessor fresh;
    std::vector<float> defaults;
    for (auto* p : fresh.getParameters())
        defaults.push_back (p->getValue());
    EXPECT_EQ (open.allParameterValues(), defaults);

    // The arrows start again from outside the list.
    click (Access::prevPresetButton (e));
    EXPECT_EQ (processor().getPresetName(), "gamma");
}

// Init through its button from every root, with Anti-Key off and on: the defaults (root C,
// Anti-Key off, the bands at C) once the message loop has run, as one step that one Undo takes
// back to the exact values before and one Redo repeats.
TEST_F (EditorPresetBar, InitFromEveryRootAndAntiKeyStateIsOneStepToTheDefaults)
{
    auto& e = editor();
    std::vector<float> defaults;
    {
        KestrelwaveAudioProcessor fresh;
        for (auto* p : fresh.getParameters())
            defaults.push_back (p->getValue());
    }

    for (const bool antiKeyOn : { false, true })
    {
        for (int root = 0; root < 12; ++root)
        {
            SCOPED_TRACE (juce::String ("root ") + noteNames[static_cast<size_t> (root)] + (antiKeyOn ? ", Anti-Key on" : ", Anti-Key off"));

            open.setRaw ("band2FreqHz", 150.0f + 10.0f * static_cast<float> (root));
            Access::clickNote (e, root);
            if (Access::antiKeyManager (e)->isEnabled() != antiKeyOn)
                Access::toggleAntiKey (e, antiKeyOn);
            pumpMessages (60);
            const auto before = open.allParameterValues();

            click (Access::initPresetButton (e));
            pumpMessages (60);
            EXPECT_EQ (open.allParameterValues(), defaults);
            EXPECT_EQ (undoDescription(), "Init Preset");
            EXPECT_FALSE (Access::antiKeyManager (e)->isActive());

            click (Access::undoButton (e));
            pumpMessages (60);
            EXPECT_EQ (open.allParameterValues(), before);
            EXPECT_EQ (Access::antiKeyManager (e)->isActive(), antiKeyOn);

            click (Access::redoButton (e));
            pumpMessages (60);
            EXPECT_EQ (open.allParameterValues(), defaults);
        }
    }
}

// Every opening writes the five factory files after scanning, so an editor opened with Anti-Key
// on in a fresh folder lists none of them; a damaged or deleted one comes back at the next opening.
TEST_F (EditorPresetBar, FactoryPresetsAreWrittenAfterTheScanAtEveryOpening)
{
    const auto folder = config.antiKeyFolder();
    for (const auto& preset : presets::antiKeyFactoryPresets)
        EXPECT_TRUE (folder.getChildFile (juce::String (preset.name) + ".kwpreset").existsAsFile()) << preset.name;

    const auto kickPunch = folder.getChildFile ("Kick Punch.kwpreset");
    const auto original = kickPunch.loadFileAsString();

    folder.deleteRecursively();
    open.setRaw (ids::antiKeyEnabled, 1.0f);
    open.open();
    EXPECT_TRUE (Access::presetManager (editor()).getPresetFiles().isEmpty());
    ASSERT_TRUE (kickPunch.existsAsFile());

    kickPunch.replaceWithText ("damaged");
    folder.getChildFile ("Vocal Cut-Through.kwpreset").deleteFile();
    open.open();
    EXPECT_EQ (Access::presetManager (editor()).getPresetFiles().size(), 4) << "the deleted one was not there at the scan";
    EXPECT_EQ (kickPunch.loadFileAsString(), original);
    EXPECT_TRUE (folder.getChildFile ("Vocal Cut-Through.kwpreset").existsAsFile());
}

// No application-data folder: the editor opens and works, but lists, saves and stores nothing,
// and nothing lands relative to the working folder.
TEST (EditorPresetBarWithoutDataFolder, DoesNoFileWork)
{
    ScratchConfig config;
    config.removeDataFolder();

    OpenEditor open;
    auto& e = open.editor();
    std::vector<PresetManager::ChooserSettings> choosers;
    Access::presetManager (e).launchChooser = [&] (juce::FileChooser&, const PresetManager::ChooserSettings& s, PresetManager::ChooserResult)
    {
        choosers.push_back (s);
    };

    EXPECT_TRUE (Access::presetManager (e).getPresetFiles().isEmpty());
    click (Access::nextPresetButton (e));
    click (Access::savePresetButton (e));
    EXPECT_TRUE (choosers.empty());
    EXPECT_EQ (open.processor->getPresetName(), "Default");

    EXPECT_EQ (e.getWidth(), juce::roundToInt (1200.0f * e.getRecommendedGuiScale()));
    e.setGuiScale (0.75f, true);
    EXPECT_EQ (e.getWidth(), 900);

    EXPECT_FALSE (config.productFolder().exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Fenwarp Audio").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative-home").exists());
}

// Pictures of the preset bar's label states for a person to look at: no name yet, a user preset,
// a name too long for the label, and a factory preset with the "Anti-Key Presets" caption, in
// several skins and scales. The label must show text in every one of them.
TEST_F (EditorPresetBar, SnapshotsOfTheLabelStates)
{
    auto& e = editor();
    const auto longName = writePreset (config.scratch ("A rather long preset name for a small label.kwpreset"), 0.0f);
    const auto kickPunch = config.antiKeyFolder().getChildFile ("Kick Punch.kwpreset");

    // Each shot loads what it shows: a shot at a scale larger than the screen allows is left out,
    // and the next must not rely on it.
    const auto loadKickPunch = [&] { Access::presetManager (e).onLoadPresetChosen (kickPunch); };
    struct Shot { const char* name; int skin; float scale; std::function<void()> prepare; };
    const Shot shots[] = {
        { "default", 0, 1.0f, [] {} },
        { "user-preset", 0, 1.0f, [&] { click (Access::nextPresetButton (e)); } },
        { "long-name", 5, 1.0f, [&] { Access::presetManager (e).onLoadPresetChosen (longName); } },
        { "antikey-factory", 2, 1.5f, loadKickPunch },
        { "antikey-factory", 3, 0.75f, loadKickPunch },
    };

    for (const auto& shot : shots)
    {
        if (shot.scale > e.getRecommendedGuiScale() + 0.001f)
            continue;

        shot.prepare();
        pumpMessages (150); // a clicked button's flash is over
        e.setGuiScale (shot.scale, false);
        Access::setSkin (e, shot.skin);
        e.timerCallback();

        const auto name = juce::String ("preset-bar-") + shot.name + "-" + skinTable[static_cast<size_t> (shot.skin)].id + "-"
                          + juce::String (juce::roundToInt (shot.scale * 100));
        const auto image = snapshotOf (e);
        writeSnapshot (image, "editor-" + name);

        const int footerTop = e.getHeight() - juce::roundToInt (68.0f * shot.scale);
        const auto footer = image.getClippedImage ({ 0, footerTop, image.getWidth(), image.getHeight() - footerTop });
        writeSnapshot (footer, name);

        for (int y = 0; y < footer.getHeight(); y += 3)
            for (int x = 0; x < footer.getWidth(); x += 3)
                ASSERT_EQ (footer.getPixelAt (x, y).getAlpha(), 255) << name << " at " << x << ", " << y;

        // Text shows in the label: some of its pixels are far from the footer's background.
        const auto label = Access::presetNameLabel (e).getBounds();
        const auto background = image.getPixelAt (label.getX() + 1, label.getY() + 1);
        int inked = 0;
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < label.getRight(); ++x)
                if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.3f)
                    ++inked;
        EXPECT_GT (inked, 20) << name;

        EXPECT_EQ (Access::antiKeyPresetsLabel (e).isVisible(), juce::String (shot.name).startsWith ("antikey")) << name;
    }
}
