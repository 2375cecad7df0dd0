/*
 * Asks the X server directly about windows and events on the connection JUCE opened, for tests of
 * code that relies on that connection. Each function returns early when there is no display or the
 * window id is 0. Each holds the X lock while it calls Xlib, and the event senders finish with a
 * sync so that the server has handled the events before they return.
 */
#include "components/juceinternals/JuceX11.h"

#include "tests/gui/XConnectionProbe.h"

#include <poll.h>

namespace kestrelwave::testing
{
XWindowFacts xWindowFacts (unsigned long window)
{
    XWindowFacts facts;
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return facts;

    const jucex11::ScopedXLock lock;
    XWindowAttributes attributes {};

    // When the query fails, known stays false, just as it does for an id the server does not have.
    if (jucex11::xlib().xGetWindowAttributes (display, static_cast<::Window> (window), &attributes) == 0)
        return facts;

    facts.known = true;
    facts.width = attributes.width;
    facts.height = attributes.height;
    // In X, IsViewable needs every ancestor mapped, so a window inside an unmapped parent reports
    // false here.
    facts.viewable = attributes.map_state == IsViewable;
    return facts;
}

int xConnectionFd()
{
    auto* display = jucex11::display();
    return display != nullptr ? jucex11::xlib().xConnectionNumber (display) : -1;
}

bool leaveExposeInXlibsQueue (unsigned long window)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return false;

    const jucex11::ScopedXLock lock;
    XEvent event {};
    event.xexpose.type = Expose;
    event.xexpose.send_event = True;
    event.xexpose.display = display;
    event.xexpose.window = static_cast<::Window> (window);
    event.xexpose.width = 40;
    event.xexpose.height = 30;

    auto& x11 = jucex11::xlib();
    x11.xSendEvent (display, static_cast<::Window> (window), False, NoEventMask, &event);
    // XSync waits for the server's reply, and Xlib reads the sent Expose into its own queue along
    // the way.
    x11.xSync (display, False);

    pollfd connection { x11.xConnectionNumber (display), POLLIN, 0 };
    // True only if Xlib holds a queued event and, with a zero timeout, poll finds nothing left to
    // read on the socket.
    return x11.xEventsQueued (display, QueuedAlready) > 0 && ::poll (&connection, 1, 0) == 0;
}

void sendClick (unsigned long window, int x, int y)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return;

    const jucex11::ScopedXLock lock;
    auto& x11 = jucex11::xlib();

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.send_event = True;
        event.xbutton.display = display;
        event.xbutton.window = static_cast<::Window> (window);
        event.xbutton.root = x11.xRootWindow (display, x11.xDefaultScreen (display));
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        // X reports the button state from before the event, so only the release shows Button1 as
        // held.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        x11.xSendEvent (display, static_cast<::Window> (window), False, NoEventMask, &event);
    }

    x11.xSync (display, False);
}
} // namespace kestrelwave::testing
