/*
 * Tests an undoable action that replaces the processor's whole state block together with its
 * preset name and index. The helpers build a preset block from a throwaway instance, push the
 * action through the undo manager the way the editor does, and compare snapshots of every raw
 * value, the name and the index. The cases cover load, undo and redo; successive loads that each
 * clear the history; a block the processor rejects; an empty block that only renames; and the
 * action used directly, without the undo manager.
 */
#include "StateTestHelpers.h"

#include "engine/PresetLoadAction.h"

#include <gtest/gtest.h>

using namespace statetest;
using kestrelwave::PresetLoadAction;

namespace
{
// What a preset file holds: the state block of an instance with a few settings.
juce::MemoryBlock presetBlock (float gain, float makeup, const juce::String& name)
{
    // A separate fresh instance makes the block, so every parameter not set here keeps its
    // default; loading it therefore also resets the target's other edits, e.g. band3Gain 4 back to
    // 0 in the first test.
    KestrelwaveAudioProcessor maker;
    setRaw (maker, "band1Gain", gain);
    setRaw (maker, "masterMakeup", makeup);
    maker.setPresetName (name);
    return saveState (maker);
}

// The editor's way of loading a preset: name the transaction, perform, begin an unnamed one.
bool loadPreset (KestrelwaveAudioProcessor& p, const juce::MemoryBlock& block, const juce::String& name, int index,
                 const juce::String& prefix = "Load Preset: ")
{
    // The transaction name becomes the undo description. The unnamed transaction begun afterwards
    // keeps later edits out of the load's step.
    p.undoManager.beginNewTransaction (prefix + name);
    // UndoManager::perform takes ownership of the released action and returns false when the
    // action's own perform fails, which the rejected-block test relies on.
    const bool performed = p.undoManager.perform (PresetLoadAction::fromCurrentState (p, block, name, index).release());
    p.undoManager.beginNewTransaction();
    return performed;
}

// Everything a load changes and an undo must put back.
struct Snapshot
{
    std::map<std::string, float> values;
    juce::String name;
    int index;
};

Snapshot snapshot (const KestrelwaveAudioProcessor& p)
{
    return { allRawValues (p), p.getPresetName(), p.currentPresetIndex.load() };
}

void expectSame (const Snapshot& actual, const Snapshot& expected)
{
    EXPECT_EQ (actual.values, expected.values);
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.index, expected.index);
}
} // namespace

// Undo and redo load a state block while the undo manager runs the action that does it; under
// AddressSanitizer any use of a deleted action or history entry ends the test.
TEST (PresetLoadAction, LoadUndoRedoUndo)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band3Gain", 4.0f);
    p.setPresetName ("Mine");
    // The name and index differ from the preset's, so undo restoring them is visible.
    p.currentPresetIndex.store (2);
    p.undoManager.beginNewTransaction ("Edit");
    setRaw (p, "band0Gain", -5.0f);
    // Commits the edit as its own "Edit" step; the check after the load shows that this step is
    // gone.
    p.commitParameterChanges();
    p.undoManager.beginNewTransaction();
    const auto original = snapshot (p);

    ASSERT_TRUE (loadPreset (p, presetBlock (6.0f, 2.5f, "Punchy"), "Punchy", 4));
    const auto loaded = snapshot (p);
    EXPECT_FLOAT_EQ (raw (p, "band1Gain"), 6.0f);
    EXPECT_FLOAT_EQ (raw (p, "masterMakeup"), 2.5f);
    EXPECT_FLOAT_EQ (raw (p, "band3Gain"), 0.0f);
    EXPECT_EQ (loaded.name, "Punchy");
    EXPECT_EQ (loaded.index, 4);

    // The load is the only step: what came before it can no longer be undone.
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray ("Load Preset: Punchy"));
    EXPECT_FALSE (p.undoManager.canRedo());

    ASSERT_TRUE (p.undo());
    expectSame (snapshot (p), original);
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (p.undoManager.getRedoDescription(), "Load Preset: Punchy");

    ASSERT_TRUE (p.redo());
    expectSame (snapshot (p), loaded);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Load Preset: Punchy");

    ASSERT_TRUE (p.undo());
    expectSame (snapshot (p), original);

    // The parameter tree catching up afterwards adds no steps and keeps the redo.
    pumpMessages();
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_TRUE (p.undoManager.canRedo());
}

TEST (PresetLoadAction, SuccessiveLoadsStepBackOneAtATime)
{
    KestrelwaveAudioProcessor p;
    const auto original = snapshot (p);

    ASSERT_TRUE (loadPreset (p, presetBlock (1.0f, 1.0f, "One"), "One", 0, "Next Preset: "));
    const auto first = snapshot (p);
    ASSERT_TRUE (loadPreset (p, presetBlock (2.0f, 2.0f, "Two"), "Two", 1, "Next Preset: "));

    // The second load cleared the history again: only it remains.
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray ("Next Preset: Two"));

    ASSERT_TRUE (p.undo());
    expectSame (snapshot (p), first);
    // The first load's step went when the second load cleared the history, so the original state
    // cannot be reached and the name stays "One" rather than going back to "Default".
    EXPECT_FALSE (p.undo());
    EXPECT_NE (snapshot (p).name, original.name);
}

TEST (PresetLoadAction, RejectedBlockChangesNothingAndLeavesNoStep)
{
    KestrelwaveAudioProcessor p;
    p.setPresetName ("Mine");
    p.currentPresetIndex.store (3);
    p.undoManager.beginNewTransaction ("Edit");
    setRaw (p, "band0Gain", -5.0f);
    p.commitParameterChanges();
    p.undoManager.beginNewTransaction();
    const auto before = snapshot (p);

    // Bytes that are not a saved state block, so the processor must refuse them.
    const juce::String notAState ("RIFF....WAVEfmt ");
    juce::MemoryBlock foreign (notAState.toRawUTF8(), notAState.getNumBytesAsUTF8());

    EXPECT_FALSE (loadPreset (p, foreign, "Drum Loop", 7));
    expectSame (snapshot (p), before);
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray ("Edit"));

    // Built directly with p's own state as the old block; perform still fails, so neither callback
    // runs and the snapshot is unchanged.
    PresetLoadAction direct (p, saveState (p), "Mine", 3, foreign, "Drum Loop", 7);
    direct.onNameChanged = [&p] (const juce::String& name) { p.setPresetName (name); };
    direct.onIndexChanged = [&p] (int index) { p.currentPresetIndex.store (index); };
    EXPECT_FALSE (direct.perform());
    expectSame (snapshot (p), before);
}

TEST (PresetLoadAction, EmptyBlockOnlyRenames)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band2Gain", 3.0f);
    const auto values = allRawValues (p);

    // An empty block leaves every value alone but still sets the name and index; undo restores a
    // fresh instance's "Default" and -1.
    ASSERT_TRUE (loadPreset (p, {}, "Nothing", 5));
    EXPECT_EQ (allRawValues (p), values);
    EXPECT_EQ (p.getPresetName(), "Nothing");
    EXPECT_EQ (p.currentPresetIndex.load(), 5);

    ASSERT_TRUE (p.undo());
    EXPECT_EQ (p.getPresetName(), "Default");
    EXPECT_EQ (p.currentPresetIndex.load(), -1);
}

TEST (PresetLoadAction, SizeCountsBothBlocksAndCallbacksAreOptional)
{
    KestrelwaveAudioProcessor p;
    const auto oldState = saveState (p);
    const auto newState = presetBlock (3.0f, 0.0f, "Three");

    PresetLoadAction action (p, oldState, "Default", -1, newState, "Three", 1);
    // The size is the sum of both blocks' byte counts.
    EXPECT_EQ (action.getSizeInUnits(), static_cast<int> (oldState.getSize() + newState.getSize()));

    EXPECT_TRUE (action.perform());
    EXPECT_FLOAT_EQ (raw (p, "band1Gain"), 3.0f);
    EXPECT_EQ (p.getPresetName(), "Three"); // the block itself carries the name
    // With no index callback set, the index stays at -1, while the name comes from the loaded
    // block itself.
    EXPECT_EQ (p.currentPresetIndex.load(), -1);

    EXPECT_TRUE (action.undo());
    EXPECT_FLOAT_EQ (raw (p, "band1Gain"), 0.0f);
    EXPECT_EQ (p.getPresetName(), "Default");
}
