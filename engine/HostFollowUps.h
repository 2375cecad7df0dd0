#pragma once

#include "engine/PendingFlagWatch.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace kestrelwave
{
// Parameter changes that follow from a host's own change: the bands that a root note set by the
// host's automation or its own controls moves, the Anti-Key placement a host's switch starts.
// They are the host's doing, not the user's: a wrapper tells the host of them without counting
// them as edits (no modified project, nothing a host in write mode records).
class ScopedHostFollowUp
{
public:
    ScopedHostFollowUp() noexcept : previous (std::exchange (active(), true)) {}
    ~ScopedHostFollowUp() { active() = previous; }

    // Whether changes made on the calling thread now follow from a host's change.
    static bool isActiveOnThisThread() noexcept { return active(); }

private:
    static bool& active() noexcept
    {
        thread_local bool flag = false;
        return flag;
    }

    const bool previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedHostFollowUp)
};

// Whether the calling thread is JUCE's message thread. JUCE 7 compares thread ids under a mutex,
// which the message thread itself holds now and then (the CLAP bridge's host timers, every fd
// event): a thread that runs the processor's blocks is known not to be the message thread and
// never asks. Real-time safe on a thread that has run a block.
bool isMessageThread() noexcept;

// Marks the calling thread as one that runs the processor's blocks, unless it is the message
// thread. Real-time safe after its first call on a thread.
void markThreadAsAudio() noexcept;

// Runs the work that follows a host's own parameter change on the shared watcher thread: on
// neither the audio thread (it sets parameters, which takes JUCE's listener locks, and may wait
// for the state lock) nor the message thread (where JUCE's VST3 wrapper reports every change as
// the user's edit). It runs once the host has sent everything that came with the change, so that
// a value the host sent right after it, in the same block or the same turn of its loop, is seen
// as sent after it:
// - a change on the message thread: on the loop's next turn;
// - a change inside a batch of the host's (a CLAP process or flush, marked by the bridge): when
//   the batch ends;
// - a change on a thread that runs the audio (a VST3 host's parameter changes come just before
//   the block): at the start of the next block, or after 50 ms without one;
// - a change on any other thread: once that thread has sent no change of a band or the root for
//   2 ms.
// After the work, a second call on the message thread may name the undo step it made.
class HostFollowUpScheduler final : private juce::AsyncUpdater
{
public:
    HostFollowUpScheduler (std::function<void()> workOnWatcherThread, std::function<void()> workOnMessageThread);
    ~HostFollowUpScheduler() override;

    // A host's change left work to do. Real-time safe on every thread but the message thread.
    void schedule() noexcept;

    // A host changed a band or the root again on the thread that scheduled the work.
    void hostChangedAgain() noexcept;

    // Whether work waits to run (or runs).
    bool isDue() const noexcept { return due.load(); }

    // The processor's block starts (audio thread, real-time safe).
    void audioBlockStarts() noexcept;

    // Asks for the message-thread call. Any thread but the audio thread.
    void requestMessageThreadCall() noexcept;

    // A host's batch of parameter changes, on the thread that applies them: holds back what
    // follows from changes made on that thread until the batch ends. Real-time safe.
    void beginHostBatch() noexcept;
    void endHostBatch() noexcept;

    // No work runs after this returns; waits for work that runs. Message thread.
    void stop();

private:
    enum class Thread
    {
        message,
        inHostBatch,
        audio,
        other
    };

    Thread classifyCallingThread() const noexcept;
    void runAfter (PendingFlagWatch::Clock::duration delay) noexcept;
    void handleAsyncUpdate() override;

    std::atomic<bool> due { false };
    std::atomic<bool> messageThreadCallDue { false };
    std::atomic<bool> releaseAtNextBlock { false };

    std::function<void()> work;
    std::unique_ptr<PendingFlagWatch> onWatcherThread;
    std::unique_ptr<PendingFlagWatch> onMessageThread;

    JUCE_DECLARE_NON_COPYABLE (HostFollowUpScheduler)
};
} // namespace kestrelwave
