// Talks to the X server itself, through JUCE's connection: built without the shared precompiled
// header, which leaves Xlib's declarations out.
#include "components/juceinternals/JuceX11.h"

#include "components/juceinternals/JuceFocusRequests.h"

// What this relies on in JUCE 7.0.5, juce_gui_basics/native/:
// - Every focus request of JUCE's for a window goes through XWindowSystem::grabFocus
//   (x11/juce_linux_XWindowSystem.cpp), by way of LinuxComponentPeer::grabFocus
//   (juce_linux_Windowing.cpp): from LinuxComponentPeer::toFront (true), which
//   XWindowSystem::handleButtonPressEvent calls on every press, and from
//   Component::takeKeyboardFocus (juce_gui_basics/components/juce_Component.cpp).
// - XWindowSystem::grabFocus stamps its XSetInputFocus with the time in the window's own
//   _NET_WM_USER_TIME property (XWindowSystem::getUserTime), or 0 - "now" - when the window has
//   none. Before that it checks that the window is viewable and that the focus is not on it or
//   inside it already (XWindowSystem::isFocused); on success LinuxComponentPeer::grabFocus marks
//   the process as the foreground one (Process::isForegroundProcess).
// The X server ignores a focus request stamped earlier than the last change of focus. So the
// earliest time there is, written into that property, makes each of JUCE's requests for the
// window too old to count, and removing the property makes them count again. setFocus stamps its
// requests "now", so it is not affected; it makes the viewable check JUCE makes, and leaves the
// rest as it was (callers check where the focus is themselves). Window managers read the
// property on the top-level windows they manage, never on a window embedded in another.
// Checked by tests/gui/JuceFocusRequestsTest.cpp.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "components/juceinternals/JuceFocusRequests.cpp was written against JUCE 7.0.5. Re-check for this JUCE: does XWindowSystem::grabFocus still stamp its XSetInputFocus with the window's _NET_WM_USER_TIME, and do mouse presses (handleButtonPressEvent -> toFront (true)) and Component::takeKeyboardFocus still reach it? Run JuceFocusRequestsTest, then update this guard."
#endif

namespace kestrelwave::nativefocus
{
void letJuceTakeFocus (WindowId window, bool allowed)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return;

    auto& x11 = jucex11::xlib();
    const jucex11::ScopedXLock lock;
    const auto userTime = jucex11::atomCreating (display, "_NET_WM_USER_TIME");

    if (allowed)
    {
        x11.xDeleteProperty (display, static_cast<::Window> (window), userTime);
    }
    else
    {
        // 0 would mean "now"; 1 is the earliest real time, earlier than any change of focus.
        const long earliest = 1;
        x11.xChangeProperty (display, static_cast<::Window> (window), userTime, XA_CARDINAL, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&earliest), 1);
    }

    x11.xFlush (display);
}

bool setFocus (WindowId window)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return false;

    auto& x11 = jucex11::xlib();
    const jucex11::ScopedXLock lock;

    // Focusing a window that is not shown is an error the host's handler would see.
    XWindowAttributes attributes {};

    if (x11.xGetWindowAttributes (display, static_cast<::Window> (window), &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    x11.xSetInputFocus (display, static_cast<::Window> (window), RevertToParent, CurrentTime);
    x11.xFlush (display);
    return true;
}
} // namespace kestrelwave::nativefocus
