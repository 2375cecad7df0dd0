#include "StateTestHelpers.h"

#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace statetest;
using kestrelwave::bandParameterId;
using kestrelwave::noteToFrequency;

namespace
{
const double semitone = std::pow (2.0, 1.0 / 12.0);

// A host automating "rootNote" from its audio thread.
void setRootFromAnotherThread (KestrelwaveAudioProcessor& p, float root)
{
    std::thread automation ([&p, root] { setRaw (p, "rootNote", root); });
    automation.join();
}

void expectBandsNear (const KestrelwaveAudioProcessor& p, const std::array<double, 5>& expected, double tolerance = 1.0e-2)
{
    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR (bandFreq (p, band), expected[static_cast<size_t> (band)], tolerance) << "band " << band;
}
} // namespace

TEST (RootNote, NoteToFrequency)
{
    EXPECT_DOUBLE_EQ (noteToFrequency (9, 4), 440.0);
    EXPECT_NEAR (noteToFrequency (0, 1), 32.703, 1.0e-3);
    EXPECT_NEAR (noteToFrequency (11, 9), 15804.27, 1.0e-2);
    EXPECT_DOUBLE_EQ (noteToFrequency (0, 12), noteToFrequency (0, 9));
    EXPECT_DOUBLE_EQ (noteToFrequency (-3, 4), noteToFrequency (0, 4));
    EXPECT_DOUBLE_EQ (noteToFrequency (14, -1), noteToFrequency (11, 0));
}

TEST (RootNote, BandFrequencyAndWidthReadOuts)
{
    KestrelwaveAudioProcessor p;
    const std::array<double, 5> defaults { 32.70, 65.41, 130.81, 261.63, 523.25 };
    for (int band = 0; band < 5; ++band)
    {
        EXPECT_NEAR (p.getBandFrequency (band), defaults[static_cast<size_t> (band)], 1.0e-2);
        EXPECT_DOUBLE_EQ (p.getBandWidthOctaves (band), 0.5);
    }

    setRaw (p, "band2FreqHz", 19999.0f);
    setRaw (p, "band2SoloWidth", 3.0f);
    EXPECT_NEAR (p.getBandFrequency (2), 19999.0, 1.0e-2);
    EXPECT_NEAR (p.getBandWidthOctaves (2), 3.0, 1.0e-6);
}

TEST (RootNote, SnapBandsToRoot)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "rootNote", 9.0f);
    p.applyPendingRootMove();
    p.snapBandsToRoot();
    expectBandsNear (p, { 55.0, 110.0, 220.0, 440.0, 880.0 });
}

TEST (RootNote, TransposeFigures)
{
    struct Case { double hz; int from, to; double expected; };
    const Case cases[] {
        { 40.0, 0, 2, 40.0 * 1.122462 },   // C to D
        { 40.0, 0, 11, 40.0 * 1.887749 }, // C to B rises 11 semitones, the way of the numbers
        { 75.5, 11, 0, 75.5 / 1.887749 }, // and B to C falls 11
        { 19000.0, 0, 11, 20000.0 },      // clamped at the top
        { 21.0, 5, 2, 20.0 },             // and at the bottom
        { 440.0, 9, 9, 440.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (kestrelwave::transposeBandFrequency (c.hz, c.from, c.to, 3), c.expected, 1.0e-3) << c.hz << " " << c.from << "->" << c.to;
}

TEST (RootNote, RootChangeMovesEveryBandAsOneNamedStep)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band0FreqHz", 40.0f);
    p.commitParameterChanges();
    const std::array<double, 5> before { 40.0, bandFreq (p, 1), bandFreq (p, 2), bandFreq (p, 3), bandFreq (p, 4) };

    std::array<double, 5> moved {};
    for (size_t band = 0; band < 5; ++band)
        moved[band] = before[band] * semitone * semitone;

    // As a note button does it: inside a step of its own, where the bands move there and then.
    p.performUndoStep ({}, [&p, &moved]
    {
        setRaw (p, "rootNote", 2.0f);
        EXPECT_EQ (p.lastRootNote.load(), 2);
        EXPECT_FALSE (p.hasPendingRootMove());
        expectBandsNear (p, moved);
    });
    pumpMessages();

    expectBandsNear (p, moved);
    EXPECT_NEAR (bandFreq (p, 0), 44.90, 1.0e-2);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    // Undo and redo restore the recorded values; the root change they replay moves nothing again.
    ASSERT_TRUE (p.undoManager.undo());
    pumpMessages();
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 0.0f);
    expectBandsNear (p, before);

    ASSERT_TRUE (p.undoManager.redo());
    pumpMessages();
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 2.0f);
    expectBandsNear (p, moved);
    EXPECT_EQ (p.lastRootNote.load(), 2);
}

// Inside a named step (Init) the move is recorded in that step, not in one of its own.
TEST (RootNote, InsideANamedStepTheMoveIsPartOfIt)
{
    KestrelwaveAudioProcessor p;
    const auto notesOf = [] (int root) -> std::array<double, 5>
    {
        return { noteToFrequency (root, 1), noteToFrequency (root, 2), noteToFrequency (root, 3), noteToFrequency (root, 4), noteToFrequency (root, 5) };
    };

    p.performUndoStep ({}, [&p] { setRaw (p, "rootNote", 2.0f); });
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    p.performUndoStep ("Init Preset", [&p] { setRaw (p, "rootNote", 7.0f); });
    expectBandsNear (p, notesOf (7));
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Init Preset");
    pumpMessages();

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 2.0f);
    expectBandsNear (p, notesOf (2));
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (raw (p, "rootNote"), 0.0f);
    expectBandsNear (p, notesOf (0));
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (RootNote, ClampedBandLosesItsOffsetOnTheWayBack)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band4FreqHz", 19000.0f);

    setRaw (p, "rootNote", 11.0f);
    pumpMessages();
    EXPECT_NEAR (bandFreq (p, 4), 20000.0, 1.0e-2);

    setRaw (p, "rootNote", 0.0f);
    pumpMessages();
    EXPECT_NEAR (bandFreq (p, 4), 20000.0 / 1.887749, 1.0e-1);
}

TEST (RootNote, SameNoteAgainMovesNothing)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "rootNote", 4.0f);
    pumpMessages();
    const auto values = allRawValues (p);
    const auto undoSteps = p.undoManager.getUndoDescriptions();

    p.parameterChanged ("rootNote", 4.0f);
    p.parameterChanged ("rootNote", 4.9f); // truncated: still E
    EXPECT_FALSE (p.hasPendingRootMove());
    pumpMessages();

    EXPECT_EQ (allRawValues (p), values);
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), undoSteps);
}

TEST (RootNote, ChangeFromAnotherThreadMovesOnTheMessageThread)
{
    KestrelwaveAudioProcessor p;
    const float band1Before = bandFreq (p, 1);

    setRootFromAnotherThread (p, 2.0f);
    EXPECT_EQ (p.lastRootNote.load(), 2);
    EXPECT_TRUE (p.hasPendingRootMove());
    EXPECT_FLOAT_EQ (bandFreq (p, 1), band1Before);

    // Quick changes fold into one move from the root the bands belong to.
    setRootFromAnotherThread (p, 7.0f);
    pumpMessages (300);

    EXPECT_FALSE (p.hasPendingRootMove());
    EXPECT_NEAR (bandFreq (p, 1), band1Before * std::pow (semitone, 7.0), 1.0e-2);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");
}

TEST (RootNote, LoadCancelsAMoveThatIsStillWaiting)
{
    KestrelwaveAudioProcessor source;
    setRaw (source, "rootNote", 5.0f);
    pumpMessages (20);
    setRaw (source, "band2FreqHz", 150.0f);
    const auto block = saveState (source);

    KestrelwaveAudioProcessor p;
    setRootFromAnotherThread (p, 3.0f);
    ASSERT_TRUE (p.hasPendingRootMove());

    ASSERT_TRUE (load (p, block));
    EXPECT_FALSE (p.hasPendingRootMove());
    pumpMessages (200);

    EXPECT_FLOAT_EQ (bandFreq (p, 2), 150.0f);
    EXPECT_EQ (p.lastRootNote.load(), 5);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (RootNote, OtherParametersAreIgnored)
{
    KestrelwaveAudioProcessor p;
    p.parameterChanged ("band0Gain", 7.0f);
    EXPECT_FALSE (p.hasPendingRootMove());
    EXPECT_EQ (p.lastRootNote.load(), 0);
}

// A save while a move from another thread still waits stores the bands its root implies: a host's
// save on its own thread writes the moved bands into what it saves, one on the message thread
// lets the move land first. Loaded into a fresh instance, either gives to the last bit what the
// move gives the live bands.
TEST (RootNote, ASaveWhileAMoveWaitsStoresTheMovedBands)
{
    for (const int root : { 2, 5, 9, 11 })
    {
        KestrelwaveAudioProcessor p;
        setRaw (p, "band2FreqHz", 150.0f);
        setRaw (p, "band4FreqHz", 19000.0f); // clamped on the way up
        setRootFromAnotherThread (p, static_cast<float> (root));
        ASSERT_TRUE (p.hasPendingRootMove());

        juce::MemoryBlock fromHostThread;
        std::thread host ([&] { fromHostThread = saveState (p); });
        host.join();
        EXPECT_TRUE (p.hasPendingRootMove()) << "only the message thread moves the live bands";

        const auto fromMessageThread = saveState (p);
        EXPECT_FALSE (p.hasPendingRootMove());

        for (const auto* block : std::array<const juce::MemoryBlock*, 2> { &fromHostThread, &fromMessageThread })
        {
            KestrelwaveAudioProcessor fresh;
            ASSERT_TRUE (load (fresh, *block));
            EXPECT_EQ (fresh.lastRootNote.load(), root);

            for (int band = 0; band < 5; ++band)
                EXPECT_EQ (bandFreq (fresh, band), bandFreq (p, band)) << "root " << root << ", band " << band;

            EXPECT_EQ (allRawValues (fresh), allRawValues (p));
        }

        pumpMessages (20);
    }
}

// A host's own change on the message thread while its state call holds the state lock on another
// thread: the listener does not wait for the lock (that host's load would wait for the listener's
// parameter lock), the host's save stores the moved bands, and the move follows right after.
TEST (RootNote, AChangeWhileAHostHoldsTheStateLockMovesRightAfter)
{
    KestrelwaveAudioProcessor p;
    juce::WaitableEvent locked, changed;
    juce::MemoryBlock saved;

    std::thread host ([&]
    {
        p.withStateLock ([&]
        {
            locked.signal();
            changed.wait (10000);
            saved = saveState (p);
        });
    });

    ASSERT_TRUE (locked.wait (10000));
    setRaw (p, "rootNote", 7.0f);
    EXPECT_TRUE (p.hasPendingRootMove());
    changed.signal();
    host.join();

    pumpMessages (100);
    EXPECT_FALSE (p.hasPendingRootMove());
    expectBandsNear (p, { noteToFrequency (7, 1), noteToFrequency (7, 2), noteToFrequency (7, 3), noteToFrequency (7, 4), noteToFrequency (7, 5) });
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    KestrelwaveAudioProcessor fresh;
    ASSERT_TRUE (load (fresh, saved));
    EXPECT_EQ (allRawValues (fresh), allRawValues (p));
}
