#include "engine/PendingFlagWatch.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrelwave
{
struct PendingFlagWatch::Entry
{
    Entry (const std::atomic<bool>& flagToWatch, std::function<void()> callbackToUse, Delivery deliveryToUse)
        : flag (flagToWatch), callback (std::move (callbackToUse)), delivery (deliveryToUse)
    {
    }

    const std::atomic<bool>& flag;
    std::function<void()> callback;
    const Delivery delivery;
    std::atomic<bool> alive { true };
    std::atomic<bool> posted { false };

    // Watcher-thread delivery: the earliest time of the call, as Clock ticks.
    std::atomic<Clock::rep> notBefore { Clock::time_point::min().time_since_epoch().count() };

    // Held while the call back runs on the watcher thread, so that the destructor can wait for it.
    std::mutex running;
};

class PendingFlagWatch::Watcher
{
public:
    Watcher()
    {
        sem_init (&wakeUp, 0, 0);
        thread = std::thread ([this] { run(); });
    }

    ~Watcher()
    {
        quitting.store (true);
        wake();
        thread.join();
        sem_destroy (&wakeUp);
    }

    // A POSIX semaphore's post is an atomic increment and, when the thread sleeps, one futex wake:
    // it neither locks nor allocates nor waits.
    void wake() noexcept { sem_post (&wakeUp); }

    void add (std::shared_ptr<Entry> newEntry)
    {
        const std::lock_guard lock (mutex);
        entries.push_back (std::move (newEntry));
    }

    void remove (const std::shared_ptr<Entry>& goneEntry)
    {
        const std::lock_guard lock (mutex);
        entries.erase (std::remove (entries.begin(), entries.end(), goneEntry), entries.end());
    }

private:
    void run()
    {
        std::vector<std::shared_ptr<Entry>> due;
        auto nextDeadline = Clock::time_point::max();

        while (! quitting.load())
        {
            // After calls, the flags are looked at once more before sleeping: a call may have left
            // its flag set with a later time.
            if (due.empty() && waitUntil (nextDeadline) != 0 && errno == EINTR)
                continue;

            nextDeadline = Clock::time_point::max();
            due.clear();

            {
                const std::lock_guard lock (mutex);
                const auto now = Clock::now();

                for (const auto& watched : entries)
                {
                    if (! watched->flag.load())
                        continue;

                    if (watched->delivery == Delivery::messageThread)
                    {
                        if (! watched->posted.exchange (true))
                            post (watched);

                        continue;
                    }

                    const Clock::time_point notBefore { Clock::duration { watched->notBefore.load() } };

                    if (notBefore <= now)
                        due.push_back (watched);
                    else
                        nextDeadline = std::min (nextDeadline, notBefore);
                }
            }

            // Outside the watcher's lock: a call back may take its owner's locks, and its owner
            // may make or destroy watches meanwhile.
            for (const auto& dueEntry : due)
            {
                const std::lock_guard running (dueEntry->running);

                if (dueEntry->alive.load())
                    dueEntry->callback();
            }
        }
    }

    // sem_wait, or sem_clockwait on the steady clock's own clock until the deadline.
    int waitUntil (Clock::time_point deadline)
    {
        if (deadline == Clock::time_point::max())
            return sem_wait (&wakeUp);

        const auto sinceEpoch = deadline.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (sinceEpoch);
        const timespec until { static_cast<time_t> (seconds.count()),
                               static_cast<long> (std::chrono::duration_cast<std::chrono::nanoseconds> (sinceEpoch - seconds).count()) };

        const auto result = sem_clockwait (&wakeUp, CLOCK_MONOTONIC, &until);
        return result != 0 && errno == ETIMEDOUT ? 0 : result;
    }

    static void post (const std::shared_ptr<Entry>& postedEntry)
    {
        const auto posted = juce::MessageManager::callAsync ([postedEntry]
        {
            postedEntry->posted.store (false);

            if (postedEntry->alive.load())
                postedEntry->callback();
        });

        // No message loop takes it (the application is shutting down).
        if (! posted)
            postedEntry->posted.store (false);
    }

    sem_t wakeUp {};
    std::atomic<bool> quitting { false };
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    std::thread thread;
};

static_assert (std::is_same_v<PendingFlagWatch::Clock, std::chrono::steady_clock>,
               "the watcher waits on CLOCK_MONOTONIC, which is the steady clock's on Linux");

PendingFlagWatch::PendingFlagWatch (const std::atomic<bool>& flagToWatch, std::function<void()> callback, Delivery delivery)
    : entry (std::make_shared<Entry> (flagToWatch, std::move (callback), delivery))
{
    watcher->add (entry);

    // A flag set before the watch existed is handled too.
    if (flagToWatch.load())
        watcher->wake();
}

PendingFlagWatch::~PendingFlagWatch()
{
    // A call already posted still holds the entry; it finds the watch gone. A call running on the
    // watcher thread is waited for.
    entry->alive.store (false);
    watcher->remove (entry);
    const std::lock_guard waitForARunningCall (entry->running);
}

void PendingFlagWatch::wakeWatcher() noexcept
{
    watcher->wake();
}

void PendingFlagWatch::callNoEarlierThan (Clock::time_point time) noexcept
{
    entry->notBefore.store (time.time_since_epoch().count());
}
} // namespace kestrelwave
