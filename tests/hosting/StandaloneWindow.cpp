/*
 * Acts as a second X client toward the standalone application's main window. It opens its own
 * display connection and finds the viewable top-level window named "Kestrelwave" of a given width
 * by walking the root window's children. With that window it reports its screen area, fakes
 * mouse-wheel notches over a point through XTest, or sends the WM_DELETE_WINDOW message a window
 * manager would. The connection lives in State, which the lookups and the event senders share, and
 * isConnected reports whether it opened.
 */
#include "tests/hosting/StandaloneWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <string>

namespace kestrelwave::testsupport
{
namespace
{
// Installed process-wide by the constructor, so an X error, such as a window vanishing between
// XQueryTree and XGetWindowAttributes, is dropped. The failing call then just returns its failure
// value instead of Xlib's default handler ending the process.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

bool isNamedKestrelwave (Display* display, ::Window window)
{
    // JUCE names its windows in UTF-8, which XFetchName does not return.
    XTextProperty name {};

    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;

    // Built from the property's item count as its length, then the X-allocated bytes are freed;
    // the name must match exactly.
    const std::string text (reinterpret_cast<const char*> (name.value), name.nitems);
    XFree (name.value);
    return text == "Kestrelwave";
}
} // namespace

struct StandaloneWindowUser::State
{
    Display* display = nullptr;

    // The top-level window and its screen area.
    std::optional<std::pair<::Window, ScreenArea>> find (int width) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return std::nullopt;

        std::optional<std::pair<::Window, ScreenArea>> found;

        // XQueryTree lists children bottom-most first, so the lowest-stacked window that is
        // viewable, exactly `width` wide and so named wins.
        for (unsigned int i = 0; i < count && ! found.has_value(); ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable
                || attributes.width != width || ! isNamedKestrelwave (display, children[i]))
                continue;

            int x = 0, y = 0;
            ::Window ignored = 0;
            // Maps the window's own origin into root coordinates, so the area is in screen pixels.
            XTranslateCoordinates (display, children[i], root, 0, 0, &x, &y, &ignored);
            found = std::make_pair (children[i], ScreenArea { x, y, attributes.width, attributes.height });
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }
};

StandaloneWindowUser::StandaloneWindowUser()
    : state (std::make_unique<State>())
{
    // Set before opening, so errors on this connection are ignored from its first request.
    XSetErrorHandler (ignoreXErrors);
    state->display = XOpenDisplay (nullptr);

    // JUCE looks these up only if they exist when a window is made, and a bare X server (no window
    // manager yet) has none: then the window announces no protocols and ignores WM_DELETE_WINDOW.
    // A window manager's session has them, so they are made here, before the application starts.
    if (state->display != nullptr)
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS" })
            XInternAtom (state->display, name, False);
}

StandaloneWindowUser::~StandaloneWindowUser()
{
    if (state->display != nullptr)
        XCloseDisplay (state->display);
}

bool StandaloneWindowUser::isConnected() const noexcept { return state->display != nullptr; }

std::optional<ScreenArea> StandaloneWindowUser::findMainWindow (int width) const
{
    if (const auto found = state->find (width))
        return found->second;

    return std::nullopt;
}

void StandaloneWindowUser::scrollUp (ScreenPoint point, int notches)
{
    // Screen -1 means the current screen; the pointer is moved first so the wheel presses go to
    // the window under it.
    XTestFakeMotionEvent (state->display, -1, point.x, point.y, CurrentTime);

    for (int notch = 0; notch < notches; ++notch)
    {
        // Button 4 is the wheel-up button; each notch is a press then a release, with delays in
        // milliseconds.
        XTestFakeButtonEvent (state->display, 4, True, 60);
        XTestFakeButtonEvent (state->display, 4, False, 20);
    }

    XFlush (state->display);
}

bool StandaloneWindowUser::askToClose (int width)
{
    const auto found = state->find (width);

    if (! found.has_value())
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = found->first;
    // A 32-bit WM_PROTOCOLS client message whose first long is the WM_DELETE_WINDOW atom and whose
    // second is a timestamp; with no event mask only the window's owner receives it.
    event.xclient.message_type = XInternAtom (state->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (state->display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (state->display, found->first, False, NoEventMask, &event);
    XFlush (state->display);
    return true;
}
} // namespace kestrelwave::testsupport
