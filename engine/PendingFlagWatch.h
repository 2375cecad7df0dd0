#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrelwave
{
// Hands a change that another thread noted in an atomic flag to the message thread, or to the
// watcher thread itself. The audio thread (a host's automation) may neither lock, allocate nor
// post a message, so it sets the flag and calls wakeWatcher, which only raises a semaphore (no
// lock, no allocation, never waits); a watcher thread shared by every watch wakes, looks at the
// flags and, for a flag it finds set, posts a message or makes the call itself. It sleeps
// otherwise: a message-thread timer polling the flags would wake the process twenty times a
// second whether or not anything changed.
//
// Delivery::messageThread: the call back runs on the message thread, once for each time the
// watcher finds the flag set and no call of this watch is still waiting.
//
// Delivery::watcherThread: the call back runs on the watcher thread, outside every lock of the
// watcher's, once the flag is set and the time given to callNoEarlierThan has come; for work
// that must run on neither the audio nor the message thread. Keep it short: every watch shares
// the thread.
//
// Either way the call back should clear the flag (or find nothing to do). Made and destroyed on
// the message thread (or the owner's thread); no call back reaches a destroyed watch, and the
// destructor waits for a call back that is running on the watcher thread.
class PendingFlagWatch
{
public:
    enum class Delivery
    {
        messageThread,
        watcherThread
    };

    using Clock = std::chrono::steady_clock;

    PendingFlagWatch (const std::atomic<bool>& flagToWatch, std::function<void()> callback,
                      Delivery delivery = Delivery::messageThread);
    ~PendingFlagWatch();

    // After setting the flag, from any thread. Real-time safe.
    void wakeWatcher() noexcept;

    // A watcher-thread call waits until this time (Clock::time_point::min() for at once, max() for
    // until told otherwise); call wakeWatcher after moving it earlier. Any thread; real-time safe.
    void callNoEarlierThan (Clock::time_point time) noexcept;

    struct Entry;
    class Watcher;

private:
    juce::SharedResourcePointer<Watcher> watcher;
    std::shared_ptr<Entry> entry;

    JUCE_DECLARE_NON_COPYABLE (PendingFlagWatch)
    JUCE_DECLARE_NON_MOVEABLE (PendingFlagWatch)
};
} // namespace kestrelwave
