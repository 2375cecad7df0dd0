#include "engine/PendingFlagWatch.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrelwave
{
struct PendingFlagWatch::Entry
{
    Entry (const std::atomic<bool>& flagToWatch, std::function<void()> callbackToUse)
        : flag (flagToWatch), callback (std::move (callbackToUse))
    {
    }

    const std::atomic<bool>& flag;
    std::function<void()> callback;
    std::atomic<bool> alive { true };

    // Held while the call back runs, so that the destructor can wait for it.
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

        while (! quitting.load())
        {
            // After calls the flags are looked at once more before sleeping: another thread may have
            // set one again while its call ran.
            if (due.empty() && sem_wait (&wakeUp) != 0 && errno == EINTR)
                continue;

            due.clear();

            {
                const std::lock_guard lock (mutex);

                for (const auto& watched : entries)
                    if (watched->flag.load())
                        due.push_back (watched);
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

    sem_t wakeUp {};
    std::atomic<bool> quitting { false };
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    std::thread thread;
};

PendingFlagWatch::PendingFlagWatch (const std::atomic<bool>& flagToWatch, std::function<void()> callback)
    : entry (std::make_shared<Entry> (flagToWatch, std::move (callback)))
{
    watcher->add (entry);

    // A flag set before the watch existed is handled too.
    if (flagToWatch.load())
        watcher->wake();
}

PendingFlagWatch::~PendingFlagWatch()
{
    // A call running on the watcher thread is waited for; none starts afterwards.
    entry->alive.store (false);
    watcher->remove (entry);
    const std::lock_guard waitForARunningCall (entry->running);
}

void PendingFlagWatch::wakeWatcher() noexcept
{
    watcher->wake();
}
} // namespace kestrelwave
