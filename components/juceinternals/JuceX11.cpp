/*
 * Thin wrappers over JUCE's own X connection and its Xlib functions. display() returns null unless
 * JUCE's window system exists and has X11, and sync and handOverQueuedEvents do nothing then. Each
 * wrapper that calls into Xlib here takes JUCE's lock around that call, as JUCE does.
 */
#include "components/juceinternals/JuceX11.h"

#include "components/juceinternals/JuceEventLoop.h"

#include <cstdint>

namespace kestrelwave::jucex11
{
::Display* display()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return nullptr;

    return windowSystem->getDisplay();
}

juce::X11Symbols& xlib()
{
    return *juce::X11Symbols::getInstance();
}

::Window windowOf (const juce::ComponentPeer& peer)
{
    // The native handle is a pointer-sized value carrying the window id, so it goes through
    // uintptr_t: a pointer cannot be static_cast straight to an integer.
    return static_cast<::Window> (reinterpret_cast<std::uintptr_t> (peer.getNativeHandle()));
}

::Atom atomIfExists (::Display* connection, const char* name)
{
    return juce::XWindowSystemUtilities::Atoms::getIfExists (connection, name);
}

::Atom atomCreating (::Display* connection, const char* name)
{
    return juce::XWindowSystemUtilities::Atoms::getCreating (connection, name);
}

bool hasProperty (::Display* connection, ::Window window, ::Atom property, ::Atom type)
{
    const juce::XWindowSystemUtilities::GetXProperty value (connection, window, property, 0, 1, false, type);
    // Only one item is read (offset 0, length 1), which is enough to tell whether the property is
    // there; a failed read or an empty property counts as absent.
    return value.success && value.numItems > 0;
}

void sync()
{
    if (auto* connection = display())
    {
        const ScopedXLock lock;
        xlib().xSync (connection, False);
    }
}

void handOverQueuedEvents()
{
    auto* connection = display();

    if (connection == nullptr)
        return;

    int queued = 0;

    {
        const ScopedXLock lock;
        // QueuedAlready counts only what Xlib has already read, without flushing or reading from
        // the connection.
        queued = xlib().xEventsQueued (connection, QueuedAlready);
    }

    if (queued <= 0)
        return;

    const auto fd = xlib().xConnectionNumber (connection);
    // The fd is captured by value and the lock is already released, so the posted message holds no
    // state of this call.
    juce::MessageManager::callAsync ([fd] { juceloop::dispatchFd (fd); });
}
} // namespace kestrelwave::jucex11
