#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kestrelwave
{
// Hands work that a thread noted in an atomic flag to a watcher thread shared by every watch. The
// audio thread may neither lock, allocate nor post a message, so it sets the flag and calls
// wakeWatcher, which only raises a semaphore (no lock, no allocation, never waits); the watcher
// wakes, looks at the flags and, for a flag it finds set, makes the call itself, outside every
// lock of its own. It sleeps otherwise.
//
// For work that must run on neither the audio nor the message thread; keep it short, since every
// watch shares the thread. The call back should clear the flag (or find nothing to do). Made and
// destroyed on the owner's thread; no call back reaches a destroyed watch, and the destructor
// waits for a call back that is running.
class PendingFlagWatch
{
public:
    PendingFlagWatch (const std::atomic<bool>& flagToWatch, std::function<void()> callback);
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
