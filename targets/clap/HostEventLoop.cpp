/*
 * Runs JUCE's message loop from the host's main thread. The constructor hands the loop to the
 * host, registers one periodic timer and, when the host offers fd support, mirrors JUCE's fds into
 * the host; the destructor undoes these steps in reverse. Timer ticks and on_main_thread first
 * apply any fd sync that was deferred, and the timer then drains pending messages. When JUCE's fd
 * set changes off the main thread, the change only sets a flag and asks the host for a callback.
 */
#include "HostEventLoop.h"

#include <algorithm>

namespace kestrelwave::clapbridge
{
HostEventLoop::HostEventLoop (JuceRuntime& runtimeToDrive,
                              const clap_host_t& hostToUse,
                              const clap_host_timer_support_t& hostTimers,
                              const clap_host_posix_fd_support_t* hostFds,
                              std::function<void()> requestCallback)
    : runtime (runtimeToDrive),
      host (hostToUse),
      timers (hostTimers),
      fdSupport (hostFds),
      requestMainThreadCallback (std::move (requestCallback))
{
    // This goes first so that this thread is JUCE's message thread before any timer or fd callback
    // can reach the runtime.
    runtime.beginHostDrivenLoop();

    // If the host has no register_timer, or refuses the timer, timerId stays invalid, onTimer then
    // rejects every id, and isDrivenByHost depends on fds alone.
    if (timers.register_timer == nullptr || ! timers.register_timer (&host, timerPeriodMs, &timerId))
        timerId = clapabi::invalidId;

    if (fdSupport != nullptr)
    {
        // The watch is installed before the first sync, so an fd that JUCE opens after that sync
        // still triggers another one.
        fdSetWatch.emplace ([this] { fdCallbacksChanged(); });
        syncFds();
    }
}

HostEventLoop::~HostEventLoop()
{
    if (fdSupport != nullptr)
    {
        // The watch is dropped first, so no fdCallbacksChanged can touch registeredFds while the
        // loop below walks it.
        fdSetWatch.reset();

        if (fdSupport->unregister_fd != nullptr)
            for (const int fd : registeredFds)
                fdSupport->unregister_fd (&host, fd);

        registeredFds.clear();
    }

    if (timerId != clapabi::invalidId && timers.unregister_timer != nullptr)
        timers.unregister_timer (&host, timerId);

    runtime.endHostDrivenLoop();
}

bool HostEventLoop::onTimer (clap_id id)
{
    if (id != timerId || timerId == clapabi::invalidId)
        return false;

    // The flag is cleared before syncing, so a change reported during the sync sets it again and
    // is handled on the next tick.
    if (fdSyncPending.exchange (false))
        syncFds();

    runtime.dispatchPendingMessages();
    return true;
}

void HostEventLoop::onFd (int fd)
{
    runtime.dispatchMessagesForFd (fd);
}

void HostEventLoop::onMainThread()
{
    if (fdSyncPending.exchange (false))
        syncFds();
}

void HostEventLoop::fdCallbacksChanged()
{
    // JUCE opened or closed one of its fds. The host may only be told on its main thread.
    if (std::this_thread::get_id() == mainThread)
    {
        syncFds();
        return;
    }

    // The flag is set before the request, so the host's on_main_thread finds it.
    fdSyncPending = true;

    if (requestMainThreadCallback != nullptr)
        requestMainThreadCallback();
}

void HostEventLoop::syncFds()
{
    // Without both calls the host cannot be kept in step, so registeredFds is left as it is.
    if (fdSupport == nullptr || fdSupport->register_fd == nullptr || fdSupport->unregister_fd == nullptr)
        return;

    // Sorted for binary_search; registeredFds stays sorted because it is rebuilt from this list in
    // order.
    auto wanted = juceloop::registeredFds();
    std::sort (wanted.begin(), wanted.end());

    for (const int fd : registeredFds)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd))
            fdSupport->unregister_fd (&host, fd);

    std::vector<int> nowRegistered;

    for (const int fd : wanted)
    {
        // Known fds are kept without registering them again, and a new fd the host refuses is left
        // out so the next sync retries it. For example, registered {5, 9} and wanted {5, 7}
        // unregisters 9, keeps 5, registers 7, and ends as {5, 7}.
        if (std::binary_search (registeredFds.begin(), registeredFds.end(), fd)
            || fdSupport->register_fd (&host, fd, clapabi::posixFdRead | clapabi::posixFdError))
            nowRegistered.push_back (fd);
    }

    registeredFds = std::move (nowRegistered);
}
} // namespace kestrelwave::clapbridge
