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
    Entry (const std::atomic<bool>& flagToWatch, std::function<void()> callback)
        : flag (flagToWatch), onMessageThread (std::move (callback))
    {
    }

    const std::atomic<bool>& flag;
    std::function<void()> onMessageThread;
    std::atomic<bool> alive { true };
    std::atomic<bool> posted { false };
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

    void add (std::shared_ptr<Entry> entry)
    {
        const std::lock_guard lock (mutex);
        entries.push_back (std::move (entry));
    }

    void remove (const std::shared_ptr<Entry>& entry)
    {
        const std::lock_guard lock (mutex);
        entries.erase (std::remove (entries.begin(), entries.end(), entry), entries.end());
    }

private:
    void run()
    {
        while (! quitting.load())
        {
            if (sem_wait (&wakeUp) != 0 && errno == EINTR)
                continue;

            const std::lock_guard lock (mutex);

            for (const auto& entry : entries)
                if (entry->flag.load() && ! entry->posted.exchange (true))
                    post (entry);
        }
    }

    static void post (const std::shared_ptr<Entry>& entry)
    {
        const auto posted = juce::MessageManager::callAsync ([entry]
        {
            entry->posted.store (false);

            if (entry->alive.load())
                entry->onMessageThread();
        });

        // No message loop takes it (the application is shutting down).
        if (! posted)
            entry->posted.store (false);
    }

    sem_t wakeUp {};
    std::atomic<bool> quitting { false };
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    std::thread thread;
};

PendingFlagWatch::PendingFlagWatch (const std::atomic<bool>& flagToWatch, std::function<void()> onMessageThread)
    : entry (std::make_shared<Entry> (flagToWatch, std::move (onMessageThread)))
{
    watcher->add (entry);

    // A flag set before the watch existed is handled too.
    if (flagToWatch.load())
        watcher->wake();
}

PendingFlagWatch::~PendingFlagWatch()
{
    // A call already posted still holds the entry; it finds the watch gone.
    entry->alive.store (false);
    watcher->remove (entry);
}

void PendingFlagWatch::wakeWatcher() noexcept
{
    watcher->wake();
}
} // namespace kestrelwave
