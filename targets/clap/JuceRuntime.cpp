#include "JuceRuntime.h"

#include "components/juceinternals/JuceEventLoop.h"

#include <poll.h>

#include <vector>

namespace kestrelwave::clapbridge
{
// Runs JUCE's messages while no host loop drives them. Between rounds it sleeps in poll() on
// JUCE's own fds (its message queue and X connection), so it wakes as soon as there is work.
class JuceRuntime::PrivateMessageThread : private juce::Thread
{
public:
    PrivateMessageThread() : juce::Thread ("Kestrelwave CLAP messages")
    {
        startThread();
        started.wait (10000);
    }

    ~PrivateMessageThread() override
    {
        stopThread (-1);
    }

private:
    static constexpr int idleWaitMs = 10;

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();

        std::vector<pollfd> descriptors;

        while (! threadShouldExit())
        {
            if (juceloop::dispatchNextPending())
                continue;

            descriptors.clear();

            for (const int fd : juceloop::registeredFds())
                descriptors.push_back ({ fd, POLLIN, 0 });

            ::poll (descriptors.data(), static_cast<nfds_t> (descriptors.size()), idleWaitMs);
        }
    }

    juce::WaitableEvent started;
};

//==============================================================================
std::shared_ptr<JuceRuntime> JuceRuntime::acquire()
{
    static std::mutex lock;
    static std::weak_ptr<JuceRuntime> current;

    const std::lock_guard<std::mutex> guard (lock);

    if (auto existing = current.lock())
        return existing;

    // Deleting under the same lock keeps a shutdown and a new start from overlapping.
    std::shared_ptr<JuceRuntime> created (new JuceRuntime(), [] (JuceRuntime* runtime)
    {
        const std::lock_guard<std::mutex> deleteGuard (lock);
        delete runtime;
    });

    current = created;
    return created;
}

JuceRuntime::JuceRuntime()
    : privateThread (std::make_unique<PrivateMessageThread>())
{
}

JuceRuntime::~JuceRuntime()
{
    const std::lock_guard<std::mutex> guard (loopLock);
    privateThread.reset();

    // JUCE shuts down on this thread: let it be the message thread, so that nothing in the
    // shutdown waits for a thread that no longer runs.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void JuceRuntime::beginHostDrivenLoop()
{
    const std::lock_guard<std::mutex> guard (loopLock);

    if (hostDrivenLoops.fetch_add (1) == 0)
        privateThread.reset();

    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void JuceRuntime::endHostDrivenLoop()
{
    const std::lock_guard<std::mutex> guard (loopLock);

    if (hostDrivenLoops.load() > 0 && hostDrivenLoops.fetch_sub (1) == 1)
        privateThread = std::make_unique<PrivateMessageThread>();
}

void JuceRuntime::dispatchPendingMessages()
{
    if (hostDrivenLoops.load() == 0)
        return;

    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // Bounded, so that a flood of messages cannot hold the host's loop forever.
    for (int round = 0; round < 64; ++round)
        if (! juceloop::dispatchNextPending())
            break;
}

void JuceRuntime::dispatchMessagesForFd (int fd)
{
    if (hostDrivenLoops.load() == 0)
        return;

    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juceloop::dispatchFd (fd);
}
} // namespace kestrelwave::clapbridge
