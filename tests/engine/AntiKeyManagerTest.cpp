#include "StateTestHelpers.h"

#include "engine/AntiKeyManager.h"
#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <thread>

using namespace statetest;
using kestrelwave::AntiKeyManager;
using kestrelwave::antiKeyBandFrequency;
using kestrelwave::bandParameterId;
using kestrelwave::noteToFrequency;

namespace
{
using Bands = std::array<double, 5>;

void expectBandsNear (const KestrelwaveAudioProcessor& p, const Bands& expected)
{
    for (int band = 0; band < 5; ++band)
        EXPECT_NEAR (bandFreq (p, band), expected[static_cast<size_t> (band)], 2.0e-2) << "band " << band;
}

Bands clashBands (int root, bool minor)
{
    Bands bands {};
    for (int band = 0; band < 5; ++band)
        bands[static_cast<size_t> (band)] = antiKeyBandFrequency (band, root, minor);
    return bands;
}

std::array<float, 5> normalisedBands (KestrelwaveAudioProcessor& p)
{
    std::array<float, 5> values {};
    for (int band = 0; band < 5; ++band)
        values[static_cast<size_t> (band)] = p.apvts.getParameter (bandParameterId (band, "FreqHz"))->getValue();
    return values;
}
} // namespace

TEST (AntiKey, ClashFrequencies)
{
    expectBandsNear (KestrelwaveAudioProcessor(), { 32.70, 65.41, 130.81, 261.63, 523.25 });

    const Bands majorC { 92.50, 277.18, 1244.51, 3322.44, 7458.62 };
    const Bands minorC { 92.50, 277.18, 1318.51, 3520.00, 7902.13 };
    for (size_t band = 0; band < 5; ++band)
    {
        EXPECT_NEAR (antiKeyBandFrequency (static_cast<int> (band), 0, false), majorC[band], 1.0e-2);
        EXPECT_NEAR (antiKeyBandFrequency (static_cast<int> (band), 0, true), minorC[band], 1.0e-2);
    }

    // The octave belongs to the band, not to the root: A's tritone D# sits below C's F#.
    EXPECT_NEAR (antiKeyBandFrequency (0, 9, false), 77.78, 1.0e-2);
    // G minor: band 2 is a major third up (B, octave 6), band 4 a major seventh up (F#, octave 8).
    EXPECT_NEAR (antiKeyBandFrequency (2, 7, true), noteToFrequency (11, 6), 1.0e-9);
    EXPECT_NEAR (antiKeyBandFrequency (4, 7, true), noteToFrequency (6, 8), 1.0e-9);
    EXPECT_DOUBLE_EQ (antiKeyBandFrequency (5, 0, false), 1000.0);
    EXPECT_DOUBLE_EQ (antiKeyBandFrequency (-1, 0, true), 1000.0);
}

TEST (AntiKey, EnableMinorAndExactRestore)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "band1FreqHz", 71.3f);
    setRaw (p, "band3FreqHz", 2345.6f);
    const auto saved = normalisedBands (p);

    AntiKeyManager manager (p);
    EXPECT_FALSE (manager.isActive());

    manager.setEnabled (true);
    EXPECT_TRUE (manager.isEnabled());
    EXPECT_TRUE (manager.isActive());
    expectBandsNear (p, clashBands (0, false));
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Anti-Key: apply intervals");

    manager.setMinorMode (true);
    EXPECT_TRUE (manager.isMinorMode());
    expectBandsNear (p, { 92.50, 277.18, 1318.51, 3520.00, 7902.13 });

    // Its own parameter changes trigger a later, identical application.
    pumpMessages();
    expectBandsNear (p, clashBands (0, true));

    manager.setEnabled (false);
    EXPECT_FALSE (manager.isActive());
    EXPECT_EQ (normalisedBands (p), saved);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Anti-Key: restore");
    pumpMessages();
    EXPECT_EQ (normalisedBands (p), saved);
}

TEST (AntiKey, RootChangeWhileActiveFollowsTheNewRootAndRestoreSnaps)
{
    KestrelwaveAudioProcessor p;
    AntiKeyManager manager (p);
    manager.setEnabled (true);
    pumpMessages();

    // Placed for A, not moved with the root.
    setRaw (p, "rootNote", 9.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    EXPECT_EQ (manager.getRootNote(), 9);
    expectBandsNear (p, clashBands (9, false));

    // The same from a host's automation thread.
    std::thread automation ([&p] { setRaw (p, "rootNote", 4.0f); });
    automation.join();
    ASSERT_TRUE (waitForHostFollowUps (p));
    expectBandsNear (p, clashBands (4, false));

    manager.setEnabled (false);
    expectBandsNear (p, { noteToFrequency (4, 1), noteToFrequency (4, 2), noteToFrequency (4, 3), noteToFrequency (4, 4), noteToFrequency (4, 5) });
}

// A host's automation on its audio thread is heard from that block on; the parameters follow a
// moment later, off the message thread, as a step of its own.
TEST (AntiKey, AutomationOnTheAudioThreadIsHeardAtOnceAndTheParametersFollow)
{
    KestrelwaveAudioProcessor p;
    AntiKeyManager manager (p);

    // A host's audio thread automating the switches and the root, as its parameter changes arrive.
    const auto fromAudioThread = [&p] (const char* id, float value)
    {
        std::thread audio ([&p, id, value] { setRaw (p, id, value); });
        audio.join();
    };

    const auto expectHeard = [&p] (const Bands& expected)
    {
        for (int band = 0; band < 5; ++band)
            EXPECT_NEAR (p.bandFrequencyAsHeard (band), expected[static_cast<size_t> (band)], 2.0e-2) << "band " << band;
    };

    fromAudioThread ("antiKeyEnabled", 1.0f);
    expectHeard (clashBands (0, false));
    ASSERT_TRUE (waitForHostFollowUps (p));
    expectBandsNear (p, clashBands (0, false));
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Anti-Key: apply intervals");

    fromAudioThread ("antiKeyMinorMode", 1.0f);
    fromAudioThread ("rootNote", 9.0f);
    expectHeard (clashBands (9, true));
    ASSERT_TRUE (waitForHostFollowUps (p));
    expectBandsNear (p, clashBands (9, true));

    fromAudioThread ("antiKeyEnabled", 0.0f);
    EXPECT_FALSE (manager.isActive());
    const Bands atA { noteToFrequency (9, 1), noteToFrequency (9, 2), noteToFrequency (9, 3), noteToFrequency (9, 4), noteToFrequency (9, 5) };
    expectHeard (atA);
    ASSERT_TRUE (waitForHostFollowUps (p));
    expectBandsNear (p, atA);
}

// A host's switch on the message thread while the manager moves bands on the watcher thread is the
// host's change, not one of the manager's own writes: it is followed like any other.
TEST (AntiKey, AHostsSwitchDuringAPlacementElsewhereIsFollowed)
{
    KestrelwaveAudioProcessor p;
    AntiKeyManager manager (p);

    const auto fromAudioThread = [&p] (const char* id, float value)
    {
        std::thread audio ([&p, id, value] { setRaw (p, id, value); });
        audio.join();
    };

    fromAudioThread ("antiKeyEnabled", 1.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    ASSERT_TRUE (manager.isActive());

    // Holds the restore on the watcher thread at its first band until the host has switched back.
    struct HoldAtFirstBand final : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override
        {
            if (! juce::MessageManager::existsAndIsCurrentThread() && ! held.exchange (true))
            {
                inside.signal();
                hostDone.wait (5000);
            }
        }

        std::atomic<bool> held { false };
        juce::WaitableEvent inside, hostDone;
    } hold;

    p.apvts.addParameterListener (bandParameterId (0, "FreqHz"), &hold);
    fromAudioThread ("antiKeyEnabled", 0.0f);
    ASSERT_TRUE (hold.inside.wait (5000));
    setRaw (p, "antiKeyEnabled", 1.0f);
    hold.hostDone.signal();

    EXPECT_TRUE (pumpUntil ([&] { return std::abs (bandFreq (p, 0) - clashBands (0, false)[0]) < 2.0e-2; }));
    waitForHostFollowUps (p);
    expectBandsNear (p, clashBands (0, false));
    EXPECT_TRUE (manager.isActive());
    p.apvts.removeParameterListener (bandParameterId (0, "FreqHz"), &hold);
}

// Inside the editor's steps the switches act there and then; with a root change the placement is
// part of the "Root Note Change" step. A host's own parameter call on the message thread is heard
// at once, and the parameters follow it off the message thread.
TEST (AntiKey, InsideAStepTheSwitchesActAtOnce)
{
    KestrelwaveAudioProcessor p;
    AntiKeyManager manager (p);

    p.performUndoStep ({}, [&p] { setRaw (p, "antiKeyEnabled", 1.0f); });
    EXPECT_TRUE (manager.isActive());
    expectBandsNear (p, clashBands (0, false));
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Anti-Key: apply intervals");

    p.performUndoStep ({}, [&p] { setRaw (p, "rootNote", 9.0f); });
    expectBandsNear (p, clashBands (9, false));
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Root Note Change");

    ASSERT_TRUE (p.undo());
    expectBandsNear (p, clashBands (0, false));
    EXPECT_TRUE (manager.isActive());

    setRaw (p, "antiKeyEnabled", 0.0f);
    EXPECT_FALSE (manager.isActive());
    EXPECT_NEAR (p.bandFrequencyAsHeard (0), 32.70, 1.0e-2);
    ASSERT_TRUE (waitForHostFollowUps (p));
    expectBandsNear (p, { 32.70, 65.41, 130.81, 261.63, 523.25 });
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Anti-Key: restore");
}

TEST (AntiKey, NewManagerSavesTheBandsAsTheyAreWhenItFirstActs)
{
    KestrelwaveAudioProcessor p;
    setRaw (p, "antiKeyEnabled", 1.0f);
    setRaw (p, "rootNote", 2.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    p.snapBandsToRoot();
    const auto atOpen = normalisedBands (p);

    AntiKeyManager manager (p);
    EXPECT_FALSE (manager.isActive());
    EXPECT_EQ (normalisedBands (p), atOpen);

    manager.handleAsyncUpdate();
    expectBandsNear (p, clashBands (2, false));

    manager.setEnabled (false);
    EXPECT_EQ (normalisedBands (p), atOpen);
}

TEST (AntiKey, WithoutAManagerTheSwitchesMoveNothing)
{
    KestrelwaveAudioProcessor p;
    const auto before = normalisedBands (p);
    setRaw (p, "antiKeyEnabled", 1.0f);
    setRaw (p, "antiKeyMinorMode", 1.0f);
    pumpMessages();
    EXPECT_EQ (normalisedBands (p), before);

    // Nor once a window's manager is gone.
    {
        AntiKeyManager manager (p);
    }

    setRaw (p, "antiKeyMinorMode", 0.0f);
    setRaw (p, "antiKeyEnabled", 0.0f);
    setRaw (p, "antiKeyEnabled", 1.0f);
    ASSERT_TRUE (waitForHostFollowUps (p));
    EXPECT_EQ (normalisedBands (p), before);
}
