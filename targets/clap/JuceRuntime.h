#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace kestrelwave::clapbridge
{
// JUCE inside a CLAP host: initialised while any plug-in instance lives, with its messages
// handled on a private thread, except while an editor is open in a host that offers timers:
// then the host's main thread becomes JUCE's message thread and the host's timer and fd
// callbacks drive JUCE's event loop.
class JuceRuntime
{
public:
    // One runtime per module, shared by the instances; the last to let go shuts JUCE down.
    static std::shared_ptr<JuceRuntime> acquire();
    ~JuceRuntime();

    // Called on the host's main thread around an editor that the host's loop drives.
    void beginHostDrivenLoop();
    void endHostDrivenLoop();

    // The host's timer and fd callbacks, on the host's main thread; ignored unless the host
    // drives the loop.
    void dispatchPendingMessages();
    void dispatchMessagesForFd (int fd);

    // Runs fn on JUCE's message thread: directly when called there, otherwise while holding
    // the message manager lock.
    template <typename Fn>
    static decltype (auto) onMessageThread (Fn&& fn)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return fn();

        const juce::MessageManagerLock lock;
        return fn();
    }

private:
    class PrivateMessageThread;

    JuceRuntime();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::mutex loopLock;
    std::unique_ptr<PrivateMessageThread> privateThread;
    std::atomic<int> hostDrivenLoops { 0 };

    JUCE_DECLARE_NON_COPYABLE (JuceRuntime)
};
} // namespace kestrelwave::clapbridge
