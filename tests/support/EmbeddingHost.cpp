/*
 * Drives the editor through a real X server, as a host and a user would. ToolkitHostWindow plays a
 * host that embeds the plug-in in a child window below a toolbar strip and imitates a window
 * manager's click-to-focus with a passive button grab. XTestUser injects pointer and key events
 * through the XTest extension and reads back the focus holder and screen pixels. Each class opens
 * its own Display; the host's events are handled on its own thread, which the destructor stops and
 * joins before closing the display. XTestUser queues events with server-side delays, then calls
 * the supplied wait function so the caller's loops run while the server plays them.
 */
#include "tests/support/EmbeddingHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kestrelwave::testsupport
{
namespace
{
// Returning 0 swallows X errors, where Xlib's default handler would end the process, for instance
// on an XGetImage outside the screen.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

Display* openDisplay()
{
    // Before the first connection of the process, as every threaded X client must.
    static const bool threadsReady = [] { XInitThreads(); XSetErrorHandler (ignoreXErrors); return true; }();
    (void) threadsReady;
    // A null name makes Xlib use the DISPLAY variable.
    return XOpenDisplay (nullptr);
}

// How long a host that reacts late takes to put the focus back on its window.
constexpr auto lateFocusReturn = std::chrono::milliseconds (50);
} // namespace

bool hasOwnXDisplay()
{
    const char* own = std::getenv ("KESTRELWAVE_OWN_X_DISPLAY");
    const char* display = std::getenv ("DISPLAY");
    // True only when KESTRELWAVE_OWN_X_DISPLAY is exactly "1" and DISPLAY is non-empty; a value
    // such as "true" gives false.
    return own != nullptr && std::strcmp (own, "1") == 0 && display != nullptr && *display != 0;
}

//==============================================================================
struct ToolkitHostWindow::State
{
    // Owned by State and closed in the destructor; null when opening failed, in which case no
    // windows or thread exist.
    Display* display = nullptr;
    ::Window top = 0;
    ::Window embedding = 0;
    int width = 0;
    int height = 0;
    FocusReturn focusReturn = FocusReturn::beforeTheClick;

    // Atomic because the host thread writes these and the test thread reads or sets them.
    std::atomic<bool> stop { false };
    std::atomic<bool> shown { false };
    std::atomic<int> keys { 0 };
    std::thread thread;

    // Host thread only.
    bool focusPending = false;
    // Meaningful only while focusPending is set.
    std::chrono::steady_clock::time_point focusDue;

    void takeFocus()
    {
        // The flush sends the request now rather than at the next XPending.
        XSetInputFocus (display, top, RevertToParent, CurrentTime);
        XFlush (display);
    }

    void handle (XEvent& event)
    {
        switch (event.type)
        {
            case MapNotify:
                // shown is set only after the focus request, so isShown true means the host
                // already asked for the focus once.
                if (event.xmap.window == top)
                {
                    takeFocus();
                    shown = true;
                }
                break;

            case ButtonPress:
                // Our passive grab on the top-level caught it, as a window manager's does.
                if (event.xbutton.subwindow == embedding)
                {
                    // Into the plug-in's window: the top-level takes the focus back, and the press
                    // goes on to the plug-in.
                    if (focusReturn == FocusReturn::beforeTheClick)
                        takeFocus();

                    // ReplayPointer releases the frozen press and delivers it as if the grab were
                    // absent, so the plug-in's window gets it; with beforeTheClick, the host takes
                    // the focus first.
                    XAllowEvents (display, ReplayPointer, CurrentTime);
                    XFlush (display);

                    if (focusReturn == FocusReturn::afterTheClick)
                    {
                        // With afterTheClick the focus comes back 50 ms later, after the plug-in
                        // has had the press and any chance to take the focus.
                        focusPending = true;
                        focusDue = std::chrono::steady_clock::now() + lateFocusReturn;
                    }
                }
                else
                {
                    // A press outside the plug-in, such as on the toolbar, is thawed without
                    // replay, so only the host sees it.
                    XAllowEvents (display, AsyncPointer, CurrentTime);
                    takeFocus();
                }
                break;

            case KeyPress:
                // Counts presses that reach the top-level, the only window that selected
                // KeyPressMask.
                ++keys;
                break;

            default:
                break;
        }
    }

    void run()
    {
        const int fd = ConnectionNumber (display);

        while (! stop)
        {
            // Drains every queued event before the timer is checked.
            while (XPending (display) > 0)
            {
                XEvent event {};
                XNextEvent (display, &event);
                handle (event);
            }

            if (focusPending && std::chrono::steady_clock::now() >= focusDue)
            {
                focusPending = false;
                takeFocus();
            }

            // Waits at most 5 ms for the connection to become readable, so stop is noticed and the
            // late focus return fires within about 5 ms.
            pollfd descriptor { fd, POLLIN, 0 };
            ::poll (&descriptor, 1, 5);
        }
    }
};

ToolkitHostWindow::ToolkitHostWindow (int editorWidth, int editorHeight, FocusReturn focusReturn)
    : state (std::make_unique<State>())
{
    // Stored even when the display fails to open, so toolbarPoint still works.
    state->width = editorWidth;
    state->height = editorHeight;
    state->focusReturn = focusReturn;
    state->display = openDisplay();

    if (state->display == nullptr)
        return;

    auto* display = state->display;
    const auto root = DefaultRootWindow (display);
    const auto grey = 0x505050ul;

    // Taller than the editor by toolbarHeight: a 1200 x 820 editor gets a 1200 x (820 +
    // toolbarHeight) top-level with a grey background.
    state->top = XCreateSimpleWindow (display, root, 0, 0, static_cast<unsigned int> (editorWidth),
                                      static_cast<unsigned int> (editorHeight + toolbarHeight), 0, 0, grey);
    XSelectInput (display, state->top, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XStoreName (display, state->top, "Toolkit host");

    // The plug-in's window sits below the toolbar, exactly the editor's size, with a black
    // background.
    state->embedding = XCreateSimpleWindow (display, state->top, 0, toolbarHeight, static_cast<unsigned int> (editorWidth),
                                            static_cast<unsigned int> (editorHeight), 0, 0, 0);

    // Every press anywhere in the window comes to us first, frozen, as with a window manager.
    XGrabButton (display, AnyButton, AnyModifier, state->top, False, ButtonPressMask, GrabModeSync, GrabModeAsync, None, None);

    XMapWindow (display, state->embedding);
    XMapWindow (display, state->top);
    // XSync makes sure the windows exist on the server before the thread starts and before their
    // ids are handed out.
    XSync (display, False);

    // The raw State pointer stays valid because the destructor joins the thread before state is
    // destroyed.
    state->thread = std::thread ([s = state.get()] { s->run(); });
}

ToolkitHostWindow::~ToolkitHostWindow()
{
    if (state->display == nullptr)
        return;

    state->stop = true;
    // Joined first so the thread never touches a closed display; destroying the top-level also
    // destroys its child, the embedding window.
    state->thread.join();

    XDestroyWindow (state->display, state->top);
    XCloseDisplay (state->display);
}

bool ToolkitHostWindow::isOpen() const noexcept { return state->display != nullptr; }
bool ToolkitHostWindow::isShown() const noexcept { return state->shown; }
unsigned long ToolkitHostWindow::topLevel() const noexcept { return state->top; }
unsigned long ToolkitHostWindow::embeddingWindow() const noexcept { return state->embedding; }
int ToolkitHostWindow::keysReceived() const noexcept { return state->keys; }

// Without a window manager the top-level stays where it was created, at the screen's origin.
ScreenPoint ToolkitHostWindow::editorPoint (int x, int y) const noexcept { return { x, toolbarHeight + y }; }

ScreenArea ToolkitHostWindow::editorArea (int x, int y, int width, int height) const noexcept
{
    // For example editorArea (14, 378, 60, 21) gives an area starting at y = 378 + toolbarHeight.
    return { x, toolbarHeight + y, width, height };
}

// The middle of the toolbar strip; with a 1200-pixel editor, x is 600.
ScreenPoint ToolkitHostWindow::toolbarPoint() const noexcept { return { state->width / 2, toolbarHeight / 2 }; }

//==============================================================================
struct XTestUser::State
{
    Display* display = nullptr;
    bool available = false;
    // Supplied by the test and called with milliseconds; it should run the host's event loops
    // meanwhile.
    std::function<void (int)> wait;

    // Each event is played by the X server itself, `delay` ms after the one before: the timing of a
    // double click or of typing does not depend on how busy this process is meanwhile.
    void button (bool down, unsigned long delay)
    {
        // Always button 1, the left button.
        XTestFakeButtonEvent (display, 1, down ? True : False, delay);
    }

    void keyEvent (KeyCode code, bool down, unsigned long delay)
    {
        XTestFakeKeyEvent (display, code, down ? True : False, delay);
    }

    KeyCode keyCodeFor (const std::string& keysymName) const
    {
        // Gives 0 when the name is no keysym or no key produces it; callers skip such keys.
        return XKeysymToKeycode (display, XStringToKeysym (keysymName.c_str()));
    }

    // Sends what was queued and lets the host's loops run while the server plays it.
    void play (int milliseconds)
    {
        XFlush (display);
        wait (milliseconds);
    }
};

XTestUser::XTestUser (std::function<void (int)> waitToUse)
    : state (std::make_unique<State>())
{
    state->wait = std::move (waitToUse);
    state->display = openDisplay();

    if (state->display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // False when the server lacks XTest; the event methods use the display without checking this.
    state->available = XTestQueryExtension (state->display, &eventBase, &errorBase, &major, &minor) == True;
}

XTestUser::~XTestUser()
{
    if (state->display != nullptr)
        XCloseDisplay (state->display);
}

bool XTestUser::isAvailable() const noexcept { return state->available; }

void XTestUser::moveTo (ScreenPoint point)
{
    // Screen -1 means the current screen and CurrentTime means no delay.
    XTestFakeMotionEvent (state->display, -1, point.x, point.y, CurrentTime);
    state->play (40);
}

// Timings as a quick user's (and as xdotool's "click --repeat 2 --delay 80").
void XTestUser::click (ScreenPoint point)
{
    moveTo (point);
    state->button (true, 0);
    // Press at once, release 30 ms later, then 130 ms for the server to play it and the editor to
    // react.
    state->button (false, 30);
    state->play (130);
}

void XTestUser::doubleClick (ScreenPoint point)
{
    moveTo (point);
    state->button (true, 0);
    state->button (false, 20);
    // The second press comes 80 ms after the first release; the server plays the four events over
    // 120 ms, and play waits 270.
    state->button (true, 80);
    state->button (false, 20);
    state->play (270);
}

void XTestUser::type (const std::string& text)
{
    for (const char c : text)
    {
        // XStringToKeysym takes keysym names: letters and digits are their own names, "." and "-"
        // are not. Characters whose text is no keysym name give code 0 and are silently skipped.
        const char* name = c == '.' ? "period" : c == '-' ? "minus" : nullptr;
        const auto code = state->keyCodeFor (name != nullptr ? std::string (name) : std::string (1, c));

        if (code == 0)
            continue;

        // Each key takes 100 ms: press 70 ms after the previous event, release 30 ms later. The
        // final wait counts skipped characters too; "-6.5" waits 450 ms.
        state->keyEvent (code, true, 70);
        state->keyEvent (code, false, 30);
    }

    state->play (100 * static_cast<int> (text.size()) + 50);
}

void XTestUser::key (const std::string& keysymName, const std::string& heldKeysymName)
{
    const auto code = state->keyCodeFor (keysymName);
    // An empty held name means no modifier; KeyCode {} is 0.
    const auto held = heldKeysymName.empty() ? KeyCode {} : state->keyCodeFor (heldKeysymName);

    // An unknown key or unknown held key sends nothing at all.
    if (code == 0 || (! heldKeysymName.empty() && held == 0))
        return;

    if (held != 0)
        state->keyEvent (held, true, 0);

    // With a modifier: it goes down, the key 40 ms later, release 30 ms later, the modifier up 30
    // ms after that, 100 ms in all against a 150 ms wait.
    state->keyEvent (code, true, held != 0 ? 40 : 0);
    state->keyEvent (code, false, 30);

    if (held != 0)
        state->keyEvent (held, false, 30);

    state->play (held != 0 ? 150 : 100);
}

unsigned long XTestUser::focusHolder() const
{
    ::Window focus = 0;
    int revert = 0;
    // The result may be None or PointerRoot instead of a window.
    XGetInputFocus (state->display, &focus, &revert);
    return focus;
}

bool XTestUser::focusIsInside (unsigned long window) const
{
    ::Window current = focusHolder();

    // Walks up the parent chain from the focus holder until it meets the window or a top-level.
    while (current != 0 && current != PointerRoot)
    {
        if (current == window)
            return true;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (state->display, current, &root, &parent, &children, &count) == 0)
            return false;

        // Only the parent is needed; the child list is freed at each step.
        if (children != nullptr)
            XFree (children);

        // Reaching a top-level without a match means the focus lies outside the window.
        if (parent == root)
            return false;

        current = parent;
    }

    return false;
}

int XTestUser::countPixels (ScreenArea area, uint32_t rgb) const
{
    // Reads from the root window, so the area is in screen coordinates and shows whatever is on
    // screen there; an area off the screen makes XGetImage fail and the count 0.
    auto* image = XGetImage (state->display, DefaultRootWindow (state->display), area.x, area.y,
                             static_cast<unsigned int> (area.width), static_cast<unsigned int> (area.height), AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    int count = 0;

    // The mask keeps the low 24 bits, compared as 0xRRGGBB, such as 0x00E5CC.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if ((XGetPixel (image, x, y) & 0xffffffUL) == rgb)
                ++count;

    XDestroyImage (image);
    return count;
}

bool XTestUser::showsContent (ScreenArea area) const
{
    // True when at least one pixel is not pure black, the embedding window's own background; a 60
    // x 21 area counts as empty only if all 1260 pixels are black.
    return countPixels (area, 0x000000) < area.width * area.height;
}

uint32_t XTestUser::colourAt (ScreenPoint point) const
{
    auto* image = XGetImage (state->display, DefaultRootWindow (state->display), point.x, point.y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    // A failed read also returns 0, which looks the same as black.
    const auto rgb = static_cast<uint32_t> (XGetPixel (image, 0, 0) & 0xffffffUL);
    XDestroyImage (image);
    return rgb;
}
} // namespace kestrelwave::testsupport
