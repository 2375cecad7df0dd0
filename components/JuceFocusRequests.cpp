// JUCE's X11 declarations are needed here only, so this file is built without the shared
// precompiled header (which leaves them out).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "components/JuceFocusRequests.h"

// What this relies on, in JUCE 7.0.5 (juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp):
// - Every focus request of JUCE's for a window goes through XWindowSystem::grabFocus (called by
//   LinuxComponentPeer::toFront (true), which handleButtonPressEvent calls on every press, and
//   by grabFocus, which Component::takeKeyboardFocus calls).
// - grabFocus stamps its XSetInputFocus with the time in the window's own _NET_WM_USER_TIME
//   property (XWindowSystem::getUserTime), or 0 - "now" - when the window has none.
// The X server ignores a focus request stamped earlier than the last change of focus. So the
// earliest time there is, written into that property, makes each of JUCE's requests for the
// window too old to count, and removing the property makes them count again. Our own requests
// (nativefocus::setFocus) are stamped "now" and are not affected. Window managers read the
// property on the top-level windows they manage, never on a window embedded in another.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "Re-check components/JuceFocusRequests.cpp for this JUCE: does XWindowSystem::grabFocus still stamp its XSetInputFocus with the window's _NET_WM_USER_TIME, and do mouse presses and Component::takeKeyboardFocus still reach it? Then update this guard."
#endif

namespace kestrelwave::nativefocus
{
void letJuceTakeFocus (WindowId window, bool allowed)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || ! windowSystem->isX11Available() || window == 0)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto userTime = juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WM_USER_TIME");

    if (allowed)
    {
        x11->xDeleteProperty (display, static_cast<::Window> (window), userTime);
    }
    else
    {
        // 0 would mean "now"; 1 is the earliest real time, earlier than any change of focus.
        const long earliest = 1;
        x11->xChangeProperty (display, static_cast<::Window> (window), userTime, XA_CARDINAL, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*> (&earliest), 1);
    }

    x11->xFlush (display);
}
} // namespace kestrelwave::nativefocus
