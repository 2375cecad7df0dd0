// Talks to the X server itself, through JUCE's connection: built without the shared precompiled
// header, which leaves Xlib's declarations out.
#include "components/juceinternals/JuceX11.h"

#include "components/NativeWindowFocus.h"

#include <algorithm>
#include <vector>

namespace kestrelwave::nativefocus
{
namespace
{
// The window's parent and the root, or false when the server does not know the window.
bool parentOf (::Display* display, ::Window window, ::Window& parent, ::Window& root)
{
    ::Window* children = nullptr;
    unsigned int count = 0;
    // ok is whether XQueryTree succeeded; the list of children it allocates is freed unread.
    const auto ok = jucex11::xlib().xQueryTree (display, window, &root, &parent, &children, &count) != 0;

    if (children != nullptr)
        jucex11::xlib().xFree (children);

    return ok;
}

// The windows above `window`, nearest first, up to (not including) the root.
std::vector<::Window> ancestorsOf (::Display* display, ::Window window)
{
    std::vector<::Window> chain;
    ::Window parent = 0, root = 0;

    // Real hierarchies are a handful deep; the bound only guards against a server in trouble.
    for (auto current = window; chain.size() < 64 && parentOf (display, current, parent, root); current = parent)
    {
        // A parent of 0 or the root ends the walk, so the root is never in the chain, and a child
        // of the root yields an empty one.
        if (parent == 0 || parent == root)
            break;

        chain.push_back (parent);
    }

    return chain;
}

bool isManaged (::Display* display, ::Window window)
{
    // An atom that was never created cannot name any window's property, so a missing WM_STATE atom
    // means unmanaged; the property's type must be WM_STATE too.
    const auto wmState = jucex11::atomIfExists (display, "WM_STATE");
    return wmState != None && jucex11::hasProperty (display, window, wmState, wmState);
}
} // namespace

WindowId windowOf (const juce::Component& component)
{
    if (jucex11::display() == nullptr)
        return 0;

    if (auto* peer = component.getPeer())
        return static_cast<WindowId> (jucex11::windowOf (*peer));

    return 0;
}

bool isEmbedded (WindowId window)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return false;

    const jucex11::ScopedXLock lock;
    ::Window parent = 0, root = 0;

    // A child of the root is top-level, and a failed query also answers not embedded.
    if (! parentOf (display, window, parent, root) || parent == root || parent == 0)
        return false;

    // A window whose parent is below the root can still be a managed top-level that a manager has
    // reparented into its frame; WM_STATE tells the two apart.
    return ! isManaged (display, window);
}

WindowId focusHolder()
{
    auto* display = jucex11::display();

    if (display == nullptr)
        return 0;

    const jucex11::ScopedXLock lock;
    ::Window focus = 0;
    int revert = 0;
    jucex11::xlib().xGetInputFocus (display, &focus, &revert);
    // Focus that follows the pointer (PointerRoot) reads as 0, as None does, being 0 itself.
    return focus == PointerRoot ? 0 : static_cast<WindowId> (focus);
}

bool hasFocus (WindowId window)
{
    auto* display = jucex11::display();
    const auto focus = focusHolder();

    if (display == nullptr || window == 0 || focus == 0)
        return false;

    if (focus == window)
        return true;

    const jucex11::ScopedXLock lock;
    // The window holds the focus too when it is an ancestor of the focus holder, found by walking
    // up from the holder.
    const auto above = ancestorsOf (display, static_cast<::Window> (focus));
    return std::find (above.begin(), above.end(), static_cast<::Window> (window)) != above.end();
}

bool isAncestor (WindowId ancestor, WindowId window)
{
    auto* display = jucex11::display();

    if (display == nullptr || ancestor == 0 || window == 0)
        return false;

    const jucex11::ScopedXLock lock;
    // Walking up from `window` never reaches `window` itself or the root, so neither counts as its
    // ancestor.
    const auto above = ancestorsOf (display, static_cast<::Window> (window));
    return std::find (above.begin(), above.end(), static_cast<::Window> (ancestor)) != above.end();
}

bool contains (WindowId container, WindowId window)
{
    return container != 0 && (window == container || isAncestor (container, window));
}

WindowId hostTopLevelOf (WindowId window)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return 0;

    const jucex11::ScopedXLock lock;
    // The chain runs nearest first, e.g. [host canvas, host top-level, manager frame]: walking it
    // from the outer end skips the unmanaged frame and returns the host top-level.
    const auto above = ancestorsOf (display, static_cast<::Window> (window));

    if (above.empty())
        return 0;

    // Under a window manager the outermost ancestors are its frames; the host's own window is the
    // managed one inside them.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        if (isManaged (display, *it))
            return static_cast<WindowId> (*it);

    // With no managed window in the chain, the outermost window below the root stands for the
    // host.
    return static_cast<WindowId> (above.back());
}

bool pointerIsInside (WindowId window)
{
    auto* display = jucex11::display();

    if (display == nullptr || window == 0)
        return false;

    const jucex11::ScopedXLock lock;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;

    // x and y come relative to `window`; a false return, as when the pointer is on another screen,
    // counts as outside.
    if (! jucex11::xlib().xQueryPointer (display, static_cast<::Window> (window), &root, &child,
                                         &rootX, &rootY, &x, &y, &mask))
        return false;

    XWindowAttributes attributes {};

    if (jucex11::xlib().xGetWindowAttributes (display, static_cast<::Window> (window), &attributes) == 0)
        return false;

    // Only the window's own size bounds the test: with width 300, x = 299 is inside and x = 300 is
    // not.
    return x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
}

void handOverQueuedEvents()
{
    jucex11::handOverQueuedEvents();
}
} // namespace kestrelwave::nativefocus
