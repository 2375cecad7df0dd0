#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "components/juceinternals/JuceEventLoop.h"

// What this relies on in JUCE 7.0.5, juce_events/native/:
// - juce_linux_EventLoopInternal.h: LinuxEventLoopInternal (getRegisteredFds,
//   invokeEventLoopCallbackForFd, registerLinuxEventLoopListener / deregisterLinuxEventLoopListener
//   and its Listener::fdCallbacksChanged), marked internal; JUCE's own VST3 wrapper drives the
//   loop with it on Linux.
// - juce_linux_Messaging.cpp: dispatchNextMessageOnSystemQueue (true), which JUCE declares in no
//   header, is one turn of the loop that runDispatchLoop repeats: poll the descriptors without
//   waiting, call the callbacks of the ready ones, return whether there were any.
//   InternalRunLoop::registerFdCallback and unregisterFdCallback tell the listeners; the
//   listeners are only kept while InternalRunLoop exists (from MessageManager's start).
// Checked by tests/gui/JuceEventLoopTest.cpp.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "components/juceinternals/JuceEventLoop.cpp was written against JUCE 7.0.5. Re-check for this JUCE: LinuxEventLoopInternal in juce_events/native/juce_linux_EventLoopInternal.h (fds, callback for an fd, listeners told of fd changes) and dispatchNextMessageOnSystemQueue in juce_linux_Messaging.cpp (one turn of the loop, false when nothing was ready); run JuceEventLoopTest, then update this guard."
#endif

namespace juce
{
// Defined in juce_linux_Messaging.cpp.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestrelwave::juceloop
{
std::vector<int> registeredFds()
{
    return juce::LinuxEventLoopInternal::getRegisteredFds();
}

void dispatchFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

bool dispatchNextPending()
{
    return juce::dispatchNextMessageOnSystemQueue (true);
}

struct FdSetWatch::Listener : public juce::LinuxEventLoopInternal::Listener
{
    explicit Listener (std::function<void()> callback) : onChange (std::move (callback)) {}
    void fdCallbacksChanged() override { onChange(); }

    std::function<void()> onChange;
};

FdSetWatch::FdSetWatch (std::function<void()> onChange)
    : listener (std::make_unique<Listener> (std::move (onChange)))
{
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*listener);
}

FdSetWatch::~FdSetWatch()
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*listener);
}
} // namespace kestrelwave::juceloop
