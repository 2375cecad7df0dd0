#include "StateTestHelpers.h"

#include "engine/RootNote.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    p.performHostFollowUps();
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

// Band changes as a host sees them come in: on which thread, and whether as the host's doing.
class BandChangeLog : private juce::AudioProcessorListener
{
public:
    explicit BandChangeLog (KestrelwaveAudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~BandChangeLog() override { processor.removeListener (this); }

    int onMessageThread = 0, asTheUsersEdit = 0, total = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);

        if (ranged == nullptr || ! ranged->paramID.endsWith ("FreqHz"))
            return;

        const std::scoped_lock lock (mutex);
        ++total;
        onMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 1 : 0;
        asTheUsersEdit += kestrelwave::ScopedHostFollowUp::isActiveOnThisThread() ? 0 : 1;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    KestrelwaveAudioProcessor& processor;
    std::mutex mutex;
};

// A host's root change (its automation on the audio thread, its controls on another) moves the
// bands once the host is done, off the message thread and as the host's doing, so that a VST3
// host is not told of an edit; quick changes fold into one move from the root the bands belong to.
TEST (RootNote, AHostsRootChangeMovesTheBandsAsTheHostsDoing)
{
    KestrelwaveAudioProcessor p;
    const float band1Before = bandFreq (p, 1);
    BandChangeLog log (p);

    p.withStateLock ([&]
    {
        setRootFromAnotherThread (p, 2.0f);
        EXPECT_EQ (p.lastRootNote.load(), 2);
        EXPECT_TRUE (p.hasPendingRootMove());
        setRootFromAnotherThread (p, 7.0f);
        pumpMessages (50);
        EXPECT_FLOAT_EQ (bandFreq (p, 1), band1Before) << "the move waits for the state lock";
    });

    EXPECT_TRUE (waitForHostFollowUps (p));
    EXPECT_NEAR (bandFreq (p, 1), band1Before * std::pow (semitone, 7.0), 1.0e-2);
    EXPECT_EQ (log.total, 5);
    EXPECT_EQ (log.onMessageThread, 0);
    EXPECT_EQ (log.asTheUsersEdit, 0);

    EXPECT_TRUE (pumpUntil ([&] { return p.undoManager.getUndoDescription() == "Root Note Change"; }));
}

// The tree state records parameter changes on its own timer, which may come before the call that
// names the host's step: the step it recorded is still "Root Note Change", and one Undo takes back
// the root and the moved bands together.
TEST (RootNote, AHostsRootChangeIsOneNamedStepWhenTheTreeRecordedItFirst)
{
    KestrelwaveAudioProcessor p;
    p.undoManager.clearUndoHistory();
    const auto before = allRawValues (p);

    setRootFromAnotherThread (p, 7.0f);

    // The move runs on the watcher thread; the message loop stays still until the tree has the change.
    for (int wait = 0; wait < 500 && (p.hasHostFollowUpsWaiting() || bandFreq (p, 1) == before.at ("band1FreqHz")); ++wait)
        juce::Thread::sleep (10);

    ASSERT_NE (bandFreq (p, 1), before.at ("band1FreqHz"));
    p.commitParameterChanges();

    EXPECT_TRUE (pumpUntil ([&] { return p.undoManager.getUndoDescription() == "Root Note Change"; }));
    pumpMessages (50);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);

    p.undoManager.undo();
    EXPECT_EQ (allRawValues (p), before);
}

// A band value the host sends after its root change, on the same thread in the same turn, block
// or batch, is kept as sent; one sent before the root change is moved with it.
TEST (RootNote, AHostsChangesApplyInTheOrderItSendsThem)
{
    const double fAtE = 100.0 * std::pow (semitone, 4.0); // 100 Hz at C, moved to E

    struct Sequence
    {
        const char* what;
        bool bandFirst;
        double expectedBand0;
    };

    const std::array<Sequence, 2> sequences { {
        { "root, then band", false, 100.0 },
        { "band, then root", true, fAtE },
    } };

    // Each way a host's changes arrive: a function that makes the two changes in one go.
    using Sender = std::function<void (KestrelwaveAudioProcessor&, const std::function<void()>&)>;
    const std::vector<std::pair<const char*, Sender>> senders {
        { "a thread of the host's", [] (KestrelwaveAudioProcessor&, const std::function<void()>& changes)
          {
              std::thread host (changes);
              host.join();
          } },
        { "the message thread, in one turn", [] (KestrelwaveAudioProcessor&, const std::function<void()>& changes) { changes(); } },
        { "a batch of the host's (CLAP process or flush)", [] (KestrelwaveAudioProcessor& p, const std::function<void()>& changes)
          {
              std::thread audio ([&]
              {
                  const KestrelwaveAudioProcessor::ScopedHostChangeBatch batch (p);
                  changes();
                  std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the rest of the batch
              });
              audio.join();
          } },
        { "the audio thread, before the block (VST3)", [] (KestrelwaveAudioProcessor& p, const std::function<void()>& changes)
          {
              std::thread audio ([&]
              {
                  juce::AudioBuffer<float> buffer (2, 64);
                  juce::MidiBuffer midi;
                  buffer.clear();
                  p.processBlock (buffer, midi);
                  changes();
                  std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the rest of the host's work
                  p.processBlock (buffer, midi);
              });
              audio.join();
          } },
    };

    for (const auto& [how, send] : senders)
    {
        for (const auto& sequence : sequences)
        {
            SCOPED_TRACE (std::string (how) + ": " + sequence.what);
            KestrelwaveAudioProcessor p;
            p.prepareToPlay (48000.0, 64);
            const float band2Before = bandFreq (p, 2);

            send (p, [&]
            {
                if (sequence.bandFirst)
                    setRaw (p, "band0FreqHz", 100.0f);

                setRaw (p, "rootNote", 4.0f);

                if (! sequence.bandFirst)
                    setRaw (p, "band0FreqHz", 100.0f);
            });

            EXPECT_TRUE (waitForHostFollowUps (p));
            EXPECT_NEAR (bandFreq (p, 0), sequence.expectedBand0, 1.0e-2);
            EXPECT_NEAR (bandFreq (p, 2), band2Before * std::pow (semitone, 4.0), 1.0e-2);

            // A save stores what the live bands hold (to the few last bits that going through a
            // skewed range's normalised form may change).
            KestrelwaveAudioProcessor fresh;
            ASSERT_TRUE (load (fresh, saveState (p)));
            for (int band = 0; band < 5; ++band)
                EXPECT_NEAR (bandFreq (fresh, band), bandFreq (p, band), 1.0e-6 * bandFreq (p, band)) << "band " << band;
        }
    }
}

TEST (RootNote, LoadCancelsAMoveThatIsStillWaiting)
{
    KestrelwaveAudioProcessor source;
    setRaw (source, "rootNote", 5.0f);
    pumpMessages (20);
    setRaw (source, "band2FreqHz", 150.0f);
    const auto block = saveState (source);

    KestrelwaveAudioProcessor p;

    p.withStateLock ([&]
    {
        setRootFromAnotherThread (p, 3.0f);
        ASSERT_TRUE (p.hasPendingRootMove());

        ASSERT_TRUE (load (p, block));
        EXPECT_FALSE (p.hasPendingRootMove());
    });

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

// A VST3 host tells the module's controller the values the module reported, and JUCE's wrapper
// sets the parameter to what its controller is told: later, when the band may have moved on. A
// value of the product's own that comes back out of date gives way to the band's last value.
TEST (RootNote, AValueOfTheProductsHandedBackLateGivesWayToTheBandsLastValue)
{
    KestrelwaveAudioProcessor p;
    const auto fromHost = [&p] (const char* id, float value)
    {
        std::thread host ([&p, id, value] { setRaw (p, id, value); });
        host.join();
        ASSERT_TRUE (waitForHostFollowUps (p));
    };

    fromHost ("rootNote", 2.0f);
    const float atD = bandFreq (p, 0);
    fromHost ("rootNote", 7.0f);
    const float atG = bandFreq (p, 0);
    ASSERT_NEAR (atG, noteToFrequency (7, 1), 1.0e-2);

    // The value reported for D comes back while the root is G. A save before the band has its
    // value back already stores that value.
    p.withStateLock ([&]
    {
        std::thread host ([&p, atD] { setRaw (p, "band0FreqHz", atD); });
        host.join();
        KestrelwaveAudioProcessor fresh;
        ASSERT_TRUE (load (fresh, saveState (p)));
        EXPECT_EQ (bandFreq (fresh, 0), atG);
    });
    ASSERT_TRUE (waitForHostFollowUps (p));
    EXPECT_EQ (bandFreq (p, 0), atG);
    EXPECT_EQ (p.rootOfBand (0), 7);

    // A value the host sets of its own is kept as sent, also when an old one comes back after it.
    fromHost ("band0FreqHz", 50.0f);
    EXPECT_NEAR (bandFreq (p, 0), 50.0, 1.0e-2);
    fromHost ("band0FreqHz", atG);
    EXPECT_NEAR (bandFreq (p, 0), 50.0, 1.0e-2);

    // Undo and redo restore what they recorded, even a value the product once gave.
    p.performUndoStep ({}, [&p] { setRaw (p, "band1FreqHz", 80.0f); });
    p.performUndoStep ({}, [&p, atD] { setRaw (p, "band0FreqHz", atD); });
    EXPECT_NEAR (bandFreq (p, 0), atD, 1.0e-2);
    ASSERT_TRUE (waitForHostFollowUps (p));
    EXPECT_NEAR (bandFreq (p, 0), atD, 1.0e-2) << "the user's own value is no value handed back";
}

// A save while a host's root change still waits to move the bands stores the bands its root
// implies, and changes nothing itself: no band moves, no undo step. Loaded into a fresh instance,
// it gives to the last bit what the move gives the live bands.
TEST (RootNote, ASaveWhileAMoveWaitsStoresTheMovedBandsAndChangesNothing)
{
    for (const int root : { 2, 5, 9, 11 })
    {
        KestrelwaveAudioProcessor p;
        setRaw (p, "band2FreqHz", 150.0f);
        setRaw (p, "band4FreqHz", 19000.0f); // clamped on the way up
        p.commitParameterChanges();
        const auto historyBefore = p.undoManager.getUndoDescriptions();
        juce::MemoryBlock fromHostThread, fromMessageThread;
        std::thread host;

        // Held, so that the move waits until both saves are made.
        p.withStateLock ([&]
        {
            setRootFromAnotherThread (p, static_cast<float> (root));
            ASSERT_TRUE (p.hasPendingRootMove());
            const float band2 = bandFreq (p, 2);

            fromMessageThread = saveState (p);
            EXPECT_TRUE (p.hasPendingRootMove());
            EXPECT_EQ (bandFreq (p, 2), band2);
            EXPECT_EQ (p.undoManager.getUndoDescriptions(), historyBefore);

            // The host's save waits for the lock, ahead of the move.
            host = std::thread ([&] { fromHostThread = saveState (p); });
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        });

        host.join();
        EXPECT_TRUE (waitForHostFollowUps (p));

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
