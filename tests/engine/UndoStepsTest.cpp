// The editor's steps as the undo history records them, with the Anti-Key manager listening as it
// does while an editor is open: each is one step, so one Undo brings back every value it changed
// (root, bands, Anti-Key) and one Redo repeats it, once the message loop has had its turn.
#include "StateTestHelpers.h"

#include "components/EQCurveComponent.h"
#include "editor/input/ResetEqPoints.h"
#include "editor/presets/FactoryAntiKeyPresets.h"
#include "editor/presets/PresetActions.h"
#include "editor/presets/PresetManager.h"
#include "engine/AntiKeyManager.h"
#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <functional>

using namespace statetest;
using kestrelwave::AntiKeyManager;
using kestrelwave::bandParameterId;

namespace
{
juce::MemoryBlock userPreset()
{
    KestrelwaveAudioProcessor source;
    setRaw (source, "rootNote", 2.0f);
    setRaw (source, "band2FreqHz", 150.0f);
    setRaw (source, "band1Gain", -3.0f);
    source.setPresetName ("Bright");
    return saveState (source);
}

struct Step
{
    const char* name;
    std::function<void (KestrelwaveAudioProcessor&)> run;
};
} // namespace

TEST (UndoSteps, EachEditorStepIsOneUndoStepWithTheBandsItMoved)
{
    const auto bright = userPreset();
    const auto kickPunch = kestrelwave::presets::makeAntiKeyPresetBlock ("Kick Punch", 1, 1, { -6.0f, 0.0f, 0.0f, 0.0f, 0.0f });

    const Step steps[] {
        { "Init Preset", [] (auto& p) { kestrelwave::presets::initialisePreset (p); } },
        { "Reset EQ Points for Key", [] (auto& p) { kestrelwave::input::applyResetEqPointsAnswer (p, kestrelwave::input::confirmResult); } },
        { "Load Preset: Bright", [&bright] (auto& p) { kestrelwave::presets::loadPresetUndoable (p, bright, "Bright", -1, "Load Preset: Bright"); } },
        { "Load Preset: Kick Punch", [&kickPunch] (auto& p) { kestrelwave::presets::loadPresetUndoable (p, kickPunch, "Kick Punch", 1, "Load Preset: Kick Punch"); } },
        { "Shift Bands Up", [] (auto& p) { kestrelwave::EQCurveComponent (p).shiftBands (1); } },
    };

    for (const auto& step : steps)
    {
        for (const bool antiKeyOn : { false, true })
        {
            SCOPED_TRACE (juce::String (step.name) + (antiKeyOn ? ", Anti-Key on" : ", Anti-Key off"));

            KestrelwaveAudioProcessor p;
            AntiKeyManager antiKey (p);
            kestrelwave::presets::PresetManager presets (p);

            // F, a band of its own, and Anti-Key as the case wants it.
            setRaw (p, "band3FreqHz", 300.0f);
            setRaw (p, "rootNote", 5.0f);
            if (antiKeyOn)
                antiKey.setEnabled (true);
            ASSERT_TRUE (waitForHostFollowUps (p));

            const auto before = allRawValues (p);
            step.run (p);
            pumpMessages (80);
            const auto after = allRawValues (p);

            EXPECT_NE (after, before);
            EXPECT_EQ (p.undoManager.getUndoDescription(), step.name);
            EXPECT_FALSE (p.hasHostFollowUpsWaiting());

            presets.onUndoClicked();
            pumpMessages (80);
            EXPECT_EQ (allRawValues (p), before);
            EXPECT_EQ (antiKey.isActive(), antiKeyOn);

            presets.onRedoClicked();
            pumpMessages (80);
            EXPECT_EQ (allRawValues (p), after);
        }
    }
}

// Init resets "rootNote" and "antiKeyEnabled" before the bands, and the listeners move the bands
// there and then: nothing moves them after the reset.
TEST (UndoSteps, InitEndsAtTheDefaultsWhateverTheRootAndAntiKey)
{
    const KestrelwaveAudioProcessor fresh;
    const auto defaults = allRawValues (fresh);

    for (const bool antiKeyOn : { false, true })
    {
        KestrelwaveAudioProcessor p;
        AntiKeyManager antiKey (p);

        for (int band = 0; band < 5; ++band)
            setRaw (p, bandParameterId (band, "FreqHz"), 700.0f + 100.0f * static_cast<float> (band));

        setRaw (p, "rootNote", 9.0f);
        if (antiKeyOn)
            antiKey.setEnabled (true);
        ASSERT_TRUE (waitForHostFollowUps (p));

        kestrelwave::presets::initialisePreset (p);
        EXPECT_EQ (allRawValues (p), defaults) << "at once";
        pumpMessages (120);
        EXPECT_EQ (allRawValues (p), defaults) << "and after the message loop's turn";
        EXPECT_FALSE (antiKey.isActive());
    }
}
