// A flag that another thread sets reaches the message thread through the shared watcher thread:
// on the message thread, for every watch at once, and never for a watch that is gone.
#include "engine/PendingFlagWatch.h"
#include "tests/engine/StateTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace kestrelwave;
using statetest::pumpMessages;

namespace
{
constexpr int waitMs = 200;

void setFromAnotherThread (std::atomic<bool>& flag, PendingFlagWatch& watch)
{
    std::thread ([&flag, &watch] { flag.store (true); watch.wakeWatcher(); }).join();
}
} // namespace

TEST (PendingFlagWatch, AFlagSetOnAnotherThreadIsHandledOnTheMessageThreadForEveryWatch)
{
    std::array<std::atomic<bool>, 3> flags {};
    std::array<int, 3> calls {};
    std::array<bool, 3> onMessageThread { true, true, true };
    std::array<std::unique_ptr<PendingFlagWatch>, 3> watches;

    for (size_t i = 0; i < flags.size(); ++i)
        watches[i] = std::make_unique<PendingFlagWatch> (flags[i], [&, i]
        {
            onMessageThread[i] = onMessageThread[i] && juce::MessageManager::existsAndIsCurrentThread();
            ++calls[i];
            flags[i].store (false);
        });

    setFromAnotherThread (flags[0], *watches[0]);
    setFromAnotherThread (flags[2], *watches[2]);
    pumpMessages (waitMs);
    EXPECT_EQ (calls, (std::array<int, 3> { 1, 0, 1 }));

    // Set again later: handled again, once.
    setFromAnotherThread (flags[0], *watches[0]);
    pumpMessages (waitMs);
    EXPECT_EQ (calls, (std::array<int, 3> { 2, 0, 1 }));
    EXPECT_EQ (onMessageThread, (std::array<bool, 3> { true, true, true }));
}

TEST (PendingFlagWatch, AWatchThatIsGoneIsNeverCalled)
{
    std::atomic<bool> flag { false };
    int calls = 0;
    auto watch = std::make_unique<PendingFlagWatch> (flag, [&calls] { ++calls; });

    // The watcher finds the flag and posts its call while the message thread is busy elsewhere...
    setFromAnotherThread (flag, *watch);
    std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));

    // ...and the owner goes before the call is handled.
    watch.reset();
    pumpMessages (waitMs);
    EXPECT_EQ (calls, 0);
}

TEST (PendingFlagWatch, WakesWhileACallWaitsQueueNoSecondOne)
{
    // Set before the watch exists: handled all the same.
    std::atomic<bool> flag { true };
    int calls = 0;
    PendingFlagWatch watch (flag, [&calls] { ++calls; });

    // The flag stays set and the watcher is woken again and again while the message loop is
    // busy elsewhere: one call is waiting, not eleven.
    for (int i = 0; i < 10; ++i)
    {
        watch.wakeWatcher();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    pumpMessages (waitMs);
    EXPECT_EQ (calls, 1);

    // Nothing wakes the watcher: nothing more comes, however long the flag stays set.
    pumpMessages (waitMs);
    EXPECT_EQ (calls, 1);
}

// On the watcher thread: the call runs there, not on the message thread, not before the time it
// was given (a time moved later holds it back further), and a watch waits in its destructor for
// a call that is running.
TEST (PendingFlagWatch, WatcherThreadCallsRunThereAtTheirTimeAndAreWaitedFor)
{
    using Clock = PendingFlagWatch::Clock;
    std::atomic<bool> flag { false };
    std::atomic<int> calls { 0 };
    std::atomic<bool> onMessageThread { false };
    std::atomic<Clock::rep> calledAt { 0 };

    auto watch = std::make_unique<PendingFlagWatch> (flag, [&]
    {
        flag.store (false);
        onMessageThread = onMessageThread || juce::MessageManager::existsAndIsCurrentThread();
        calledAt = Clock::now().time_since_epoch().count();
        ++calls;
    }, PendingFlagWatch::Delivery::watcherThread);

    const auto waitForCalls = [&] (int count)
    {
        for (int i = 0; i < 400 && calls.load() < count; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        return calls.load() >= count;
    };

    // At once, with no message loop running.
    flag.store (true);
    watch->wakeWatcher();
    EXPECT_TRUE (waitForCalls (1));

    // Not before its time, however often the watcher is woken meanwhile.
    const auto start = Clock::now();
    watch->callNoEarlierThan (start + std::chrono::milliseconds (60));
    flag.store (true);
    watch->wakeWatcher();

    for (int i = 0; i < 3; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        watch->wakeWatcher();
    }

    // Held until told otherwise, then released at once.
    watch->callNoEarlierThan (Clock::time_point::max());
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (calls.load(), 1);
    watch->callNoEarlierThan (Clock::time_point::min());
    watch->wakeWatcher();
    EXPECT_TRUE (waitForCalls (2));
    EXPECT_GE (Clock::time_point (Clock::duration (calledAt.load())) - start, std::chrono::milliseconds (100));
    EXPECT_FALSE (onMessageThread.load());

    // A call that runs when its watch goes is waited for.
    std::atomic<bool> running { false }, finished { false };
    std::atomic<bool> slowFlag { true };
    auto slow = std::make_unique<PendingFlagWatch> (slowFlag, [&]
    {
        slowFlag.store (false);
        running = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        finished = true;
    }, PendingFlagWatch::Delivery::watcherThread);

    for (int i = 0; i < 400 && ! running; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    ASSERT_TRUE (running.load());
    slow.reset();
    EXPECT_TRUE (finished.load());
}
