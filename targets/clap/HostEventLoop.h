#pragma once

#include "ClapAbi.h"
#include "JuceRuntime.h"

#include "components/juceinternals/JuceEventLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace kestrelwave::clapbridge
{
// While it lives, the host's main thread runs JUCE's event loop for one plug-in instance: a
// ~16 ms host timer drains whatever is pending, and, when the host offers fd support, JUCE's
// fds (message queue, X connection) are registered so that the host wakes JUCE as soon as they
// are readable. Created and destroyed on the host's main thread.
class HostEventLoop
{
public:
    static constexpr uint32_t timerPeriodMs = 16;

    // requestMainThreadCallback asks the host for on_main_thread (host->request_callback).
    HostEventLoop (JuceRuntime& runtime,
                   const clap_host_t& host,
                   const clap_host_timer_support_t& timers,
                   const clap_host_posix_fd_support_t* fds,
                   std::function<void()> requestMainThreadCallback);
    ~HostEventLoop();

    // False when the host took neither the timer nor any fd: nothing would drive JUCE then.
    bool isDrivenByHost() const noexcept { return timerId != clapabi::invalidId || ! registeredFds.empty(); }

    // Host callbacks, on the main thread. onTimer returns false for a timer that is not ours.
    bool onTimer (clap_id timerId);
    void onFd (int fd);
    void onMainThread();

private:
    void fdCallbacksChanged();
    void syncFds();

    JuceRuntime& runtime;
    const clap_host_t& host;
    const clap_host_timer_support_t& timers;
    const clap_host_posix_fd_support_t* fdSupport;
    std::function<void()> requestMainThreadCallback;

    clap_id timerId = clapabi::invalidId;
    std::vector<int> registeredFds;
    std::atomic<bool> fdSyncPending { false };
    const std::thread::id mainThread = std::this_thread::get_id();

    // Tells of JUCE's fds as they come and go, while the host takes fds.
    std::optional<juceloop::FdSetWatch> fdSetWatch;

    JUCE_DECLARE_NON_COPYABLE (HostEventLoop)
};
} // namespace kestrelwave::clapbridge
