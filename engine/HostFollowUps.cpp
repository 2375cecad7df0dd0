#include "engine/HostFollowUps.h"

#include <utility>

namespace kestrelwave
{
namespace
{
using Clock = PendingFlagWatch::Clock;
using namespace std::chrono_literals;

// How long a host's thread that is neither the message nor the audio thread must stay quiet, and
// how long a change on the audio thread waits for the block that follows it.
constexpr auto quietTimeOfAHostThread = 2ms;
constexpr auto longestWaitForTheBlock = 50ms;

// Set on a thread once it has run a block: a host's change there came with a block.
bool& runsAudio() noexcept
{
    thread_local bool flag = false;
    return flag;
}

// How many host batches the calling thread is inside. A batch holds back only the changes made
// on its own thread: a careless host's flush on its main thread during a process() on the audio
// thread is a batch of its own.
int& hostBatchDepth() noexcept
{
    thread_local int depth = 0;
    return depth;
}
} // namespace

bool isMessageThread() noexcept
{
    return ! runsAudio() && juce::MessageManager::existsAndIsCurrentThread();
}

void markThreadAsAudio() noexcept
{
    // Asked once per thread: a message thread that runs a block now and then (a host flushing or
    // rendering there) stays the message thread.
    thread_local bool asked = false;

    if (! std::exchange (asked, true))
        runsAudio() = ! juce::MessageManager::existsAndIsCurrentThread();
}

HostFollowUpScheduler::HostFollowUpScheduler (std::function<void()> workOnWatcherThread, std::function<void()> workOnMessageThread)
    : work (std::move (workOnWatcherThread)),
      onWatcherThread (std::make_unique<PendingFlagWatch> (due, [this]
      {
          // Cleared first: a change meanwhile schedules the work again.
          due.store (false);
          work();
      }, PendingFlagWatch::Delivery::watcherThread)),
      onMessageThread (std::make_unique<PendingFlagWatch> (messageThreadCallDue, [this, call = std::move (workOnMessageThread)]
      {
          messageThreadCallDue.store (false);
          call();
      }))
{
}

HostFollowUpScheduler::~HostFollowUpScheduler()
{
    stop();
}

void HostFollowUpScheduler::stop()
{
    cancelPendingUpdate();
    onWatcherThread.reset();
    onMessageThread.reset();
}

HostFollowUpScheduler::Thread HostFollowUpScheduler::classifyCallingThread() const noexcept
{
    if (isMessageThread())
        return Thread::message;

    if (hostBatchDepth() > 0)
        return Thread::inHostBatch;

    return runsAudio() ? Thread::audio : Thread::other;
}

void HostFollowUpScheduler::runAfter (Clock::duration delay) noexcept
{
    if (onWatcherThread == nullptr)
        return;

    onWatcherThread->callNoEarlierThan (delay == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + delay);
    onWatcherThread->wakeWatcher();
}

void HostFollowUpScheduler::schedule() noexcept
{
    due.store (true);

    switch (classifyCallingThread())
    {
        case Thread::message:
            // Held until the host's turn is over; then released at once.
            runAfter (Clock::duration::max());
            triggerAsyncUpdate();
            break;

        case Thread::inHostBatch:
            runAfter (Clock::duration::max());
            break;

        case Thread::audio:
            releaseAtNextBlock.store (true);
            runAfter (longestWaitForTheBlock);
            break;

        case Thread::other:
            runAfter (quietTimeOfAHostThread);
            break;
    }
}

void HostFollowUpScheduler::hostChangedAgain() noexcept
{
    if (due.load() && classifyCallingThread() == Thread::other)
        runAfter (quietTimeOfAHostThread);
}

void HostFollowUpScheduler::handleAsyncUpdate()
{
    if (due.load())
        runAfter (Clock::duration::zero());
}

void HostFollowUpScheduler::audioBlockStarts() noexcept
{
    markThreadAsAudio();

    if (hostBatchDepth() == 0 && releaseAtNextBlock.exchange (false))
        runAfter (Clock::duration::zero());
}

void HostFollowUpScheduler::beginHostBatch() noexcept
{
    ++hostBatchDepth();
}

void HostFollowUpScheduler::endHostBatch() noexcept
{
    if (--hostBatchDepth() == 0 && due.load())
    {
        releaseAtNextBlock.store (false);
        runAfter (Clock::duration::zero());
    }
}

void HostFollowUpScheduler::requestMessageThreadCall() noexcept
{
    messageThreadCallDue.store (true);

    if (onMessageThread != nullptr)
        onMessageThread->wakeWatcher();
}
} // namespace kestrelwave
