#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kestrelwave
{
// Hands a change that another thread noted in an atomic flag to the message thread. The audio
// thread (a host's automation) may neither lock, allocate nor post a message, so it sets the flag
// and calls wakeWatcher, which only raises a semaphore (no lock, no allocation, never waits); a
// watcher thread shared by every watch wakes, looks at the flags and posts a message for a flag
// it finds set. It sleeps otherwise: a message-thread timer polling the flags would wake the
// process twenty times a second whether or not anything changed.
//
// The call back runs on the message thread, once for each time the watcher finds the flag set
// and no call of this watch is still waiting; it should clear the flag (or find nothing to do).
// Made and destroyed on the message thread; no call back reaches a destroyed watch.
class PendingFlagWatch
{
public:
    PendingFlagWatch (const std::atomic<bool>& flagToWatch, std::function<void()> onMessageThread);
    ~PendingFlagWatch();

    // After setting the flag, from any thread. Real-time safe.
    void wakeWatcher() noexcept;


    struct Entry;
    class Watcher;

private:
    juce::SharedResourcePointer<Watcher> watcher;
    std::shared_ptr<Entry> entry;

    JUCE_DECLARE_NON_COPYABLE (PendingFlagWatch)
    JUCE_DECLARE_NON_MOVEABLE (PendingFlagWatch)
};
} // namespace kestrelwave
