/*
 * Provides the host's X11 side for editor tests. XlibSession prepares Xlib for the whole process
 * and holds one connection open. Each X11Parent opens its own connection and a top-level window,
 * lists the windows that the plug-in placed inside it, and samples one child's pixels to judge
 * whether it has been painted.
 */
#include "X11Parent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestrelwave::claptest
{
namespace
{
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

XlibSession::XlibSession()
{
    // XInitThreads must come before every other Xlib call in the process. The handler returns 0,
    // so X errors are ignored instead of ending the process.
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    display = XOpenDisplay (nullptr);
}

XlibSession::~XlibSession()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

struct X11Parent::Connection
{
    Display* display = nullptr;
    ::Window window = 0;
};

X11Parent::X11Parent()
    : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);

    if (connection->display == nullptr)
        return;

    auto* display = connection->display;
    // Border and background pixel are 0, which showsPaintedContent counts as unpainted. XSync
    // makes the window exist on the server before its id is handed out.
    connection->window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1200, 0, 0, 0);
    XMapWindow (display, connection->window);
    XSync (display, False);
}

X11Parent::~X11Parent()
{
    if (connection->display == nullptr)
        return;

    XDestroyWindow (connection->display, connection->window);
    XCloseDisplay (connection->display);
}

bool X11Parent::isOpen() const noexcept
{
    return connection->display != nullptr;
}

unsigned long X11Parent::window() const noexcept
{
    return connection->window;
}

std::vector<X11Parent::Child> X11Parent::children() const
{
    std::vector<Child> result;

    if (connection->display == nullptr)
        return result;

    auto* display = connection->display;
    XSync (display, False);

    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, connection->window, &root, &parent, &list, &count) == 0)
        return result;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        Child child;
        child.window = list[i];

        // A child whose attributes cannot be read is still listed, with zero size and not
        // viewable.
        if (XGetWindowAttributes (display, list[i], &attributes) != 0)
        {
            child.width = attributes.width;
            child.height = attributes.height;
            child.viewable = attributes.map_state == IsViewable;
        }

        result.push_back (child);
    }

    if (list != nullptr)
        XFree (list);

    return result;
}
bool X11Parent::showsPaintedContent (unsigned long childWindow) const
{
    if (connection->display == nullptr)
        return false;

    auto* display = connection->display;
    XSync (display, False);

    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, childWindow, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    auto* image = XGetImage (display, childWindow, 0, 0, static_cast<unsigned int> (attributes.width),
                             static_cast<unsigned int> (attributes.height), AllPlanes, ZPixmap);

    if (image == nullptr)
        return false;

    bool painted = false;

    // Samples every seventh pixel in each direction and stops at the first whose low 24 bits are
    // non-zero, so a 700×500 window is checked at up to 100×72 points.
    for (int y = 0; y < attributes.height && ! painted; y += 7)
        for (int x = 0; x < attributes.width && ! painted; x += 7)
            painted = (XGetPixel (image, x, y) & 0xffffffUL) != 0;

    XDestroyImage (image);
    return painted;
}
} // namespace kestrelwave::claptest
