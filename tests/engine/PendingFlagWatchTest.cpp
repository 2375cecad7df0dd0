// A flag that another thread sets reaches the shared watcher thread: the call runs there, for every
// watch whose flag is set, never for a watch that is gone, and a watch waits in its destructor for
// a call that is running.
#include "engine/PendingFlagWatch.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace kestrelwave;

namespace
{
bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    return condition();
}
} // namespace

TEST (PendingFlagWatch, AFlagSetOnAnotherThreadIsHandledOnTheWatcherThreadForEveryWatch)
{
    std::array<std::atomic<bool>, 3> flags {};
    std::array<std::atomic<int>, 3> calls {};
    std::atomic<bool> onMessageThread { false };
    std::array<std::unique_ptr<PendingFlagWatch>, 3> watches;

    for (size_t i = 0; i < flags.size(); ++i)
        watches[i] = std::make_unique<PendingFlagWatch> (flags[i], [&, i]
        {
            flags[i].store (false);
            onMessageThread = onMessageThread || juce::MessageManager::existsAndIsCurrentThread();
            ++calls[i];
        });

    const auto setFromAnotherThread = [&] (size_t i)
    {
        std::thread ([&, i] { flags[i].store (true); watches[i]->wakeWatcher(); }).join();
    };

    // With no message loop running.
    setFromAnotherThread (0);
    setFromAnotherThread (2);
    EXPECT_TRUE (waitFor ([&] { return calls[0] == 1 && calls[2] == 1; }));
    EXPECT_EQ (calls[1].load(), 0);

    // Set again later: handled again.
    setFromAnotherThread (0);
    EXPECT_TRUE (waitFor ([&] { return calls[0] == 2; }));
    EXPECT_FALSE (onMessageThread.load());

    // Set before its watch exists: handled all the same.
    std::atomic<bool> early { true };
    std::atomic<int> earlyCalls { 0 };
    PendingFlagWatch late (early, [&] { early.store (false); ++earlyCalls; });
    EXPECT_TRUE (waitFor ([&] { return earlyCalls == 1; }));
}

TEST (PendingFlagWatch, AWatchThatIsGoneIsNeverCalledAndARunningCallIsWaitedFor)
{
    std::atomic<bool> running { false }, finished { false };
    std::atomic<bool> slowFlag { true };
    auto slow = std::make_unique<PendingFlagWatch> (slowFlag, [&]
    {
        slowFlag.store (false);
        running = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        finished = true;
    });

    ASSERT_TRUE (waitFor ([&] { return running.load(); }));
    slow.reset();
    EXPECT_TRUE (finished.load());

    // Gone before the watcher looks: never called.
    std::atomic<bool> flag { false };
    std::atomic<int> calls { 0 };
    auto gone = std::make_unique<PendingFlagWatch> (flag, [&] { ++calls; });
    flag.store (true);
    gone.reset();

    PendingFlagWatch other (flag, [&flag] { flag.store (false); });
    other.wakeWatcher();
    EXPECT_TRUE (waitFor ([&] { return ! flag.load(); }));
    EXPECT_EQ (calls.load(), 0);
}
