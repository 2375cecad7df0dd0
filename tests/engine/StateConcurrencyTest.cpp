// Hosts save and load the state on threads of their own while the message thread works on the
// same state tree and undo manager. These tests run both at once; the sanitizer build runs them
// under ThreadSanitizer, which reports any access the state lock does not order.
#include "StateTestHelpers.h"

#include "engine/AntiKeyManager.h"
#include "engine/PresetLoadAction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace statetest;
using kestrelwave::AntiKeyManager;
using kestrelwave::PresetLoadAction;

namespace
{
// A thread of its own that runs a step until stopped and counts the rounds.
class LoopingThread
{
public:
    explicit LoopingThread (std::function<void (int round)> stepToRun)
        : step (std::move (stepToRun)), thread ([this] { for (int round = 0; ! stopping; ++round) { step (round); ++completed; } })
    {
    }

    ~LoopingThread() { stop(); }

    void stop()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

    int rounds() const noexcept { return completed.load(); }

private:
    std::function<void (int)> step;
    std::atomic<bool> stopping { false };
    std::atomic<int> completed { 0 };
    std::thread thread;
};

juce::MemoryBlock blockWithRoot (int root)
{
    KestrelwaveAudioProcessor source;
    setRaw (source, "rootNote", static_cast<float> (root));
    setRaw (source, "masterMakeup", 3.0f);
    source.setPresetName ("Other");
    return saveState (source);
}
} // namespace

TEST (StateConcurrency, HostSavesAndLoadsWhileRootNoteChangesAreCarriedOut)
{
    KestrelwaveAudioProcessor p;
    AntiKeyManager antiKey (p);
    const auto other = blockWithRoot (7);
    std::atomic<bool> allLoadsAccepted { true };

    // The host saves, and now and then loads what it saved or another block.
    LoopingThread host ([&] (int round)
    {
        const auto saved = saveState (p);

        if (round % 8 == 3)
            allLoadsAccepted = load (p, saved) && allLoadsAccepted;
        else if (round % 8 == 7)
            allLoadsAccepted = load (p, other) && allLoadsAccepted;
    });

    // Host automation of the root note and of a gain, from the host's audio thread.
    LoopingThread automation ([&] (int round)
    {
        setRaw (p, "rootNote", static_cast<float> ((round * 5) % 12));
        setRaw (p, "band1Gain", static_cast<float> (round % 13));
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    });

    // The message thread carries out the moves and, as the editor does, changes the root itself,
    // switches Anti-Key and loads a preset and undoes it.
    for (int step = 0; step < 400; ++step)
    {
        setRaw (p, "rootNote", static_cast<float> (step % 12));

        if (step % 40 == 20)
            antiKey.setEnabled (! antiKey.isEnabled());

        if (step % 50 == 25)
        {
            p.withStateLock ([&p]
            {
                p.undoManager.beginNewTransaction ("Load Preset: Other");
                p.undoManager.perform (PresetLoadAction::fromCurrentState (p, blockWithRoot (2), "Other", 1).release());
                p.undoManager.beginNewTransaction();
            });

            p.undo();
        }

        pumpMessages (2);
    }

    automation.stop();
    pumpMessages (120);
    host.stop();

    EXPECT_GT (host.rounds(), 10);
    EXPECT_GT (automation.rounds(), 10);
    EXPECT_TRUE (allLoadsAccepted.load());

    // Whatever order things happened in, the state left behind is whole: it saves and loads into
    // another instance value for value.
    const auto values = allRawValues (p);
    KestrelwaveAudioProcessor copy;
    ASSERT_TRUE (load (copy, saveState (p)));
    EXPECT_EQ (allRawValues (copy), values);
}

TEST (StateConcurrency, HostSaveWaitsForTheMessageThreadsStateWork)
{
    KestrelwaveAudioProcessor p;
    std::atomic<bool> saved { false };
    std::thread host;

    p.withStateLock ([&]
    {
        host = std::thread ([&] { saveState (p); saved = true; });

        // A save racing this transaction would record its parameter writes into it.
        p.undoManager.beginNewTransaction ("Shift Bands Up");
        setRaw (p, "band0FreqHz", 40.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_FALSE (saved.load());
        p.commitParameterChanges();
        p.undoManager.beginNewTransaction();
    });

    host.join();
    EXPECT_TRUE (saved.load());
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Shift Bands Up");
}
