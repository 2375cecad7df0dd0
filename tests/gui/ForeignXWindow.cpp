// Creates, maps, unmaps and destroys a bare X11 window through JUCE's loaded X11 function table
// and its existing display connection. Tests can then give JUCE a native parent that no JUCE peer
// owns. The define makes JUCE's include expose the Xlib headers in this source alone. Each call
// holds JUCE's X lock and ends with xSync, so the server has handled it before returning. Without
// an X display nothing is done and the id stays 0.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/gui/ForeignXWindow.h"

#include <cstdint>

namespace kestrelwave::testing
{
namespace
{
::Display* displayIfAny()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    // Null unless JUCE's window system exists and reports X11 as available.
    return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}
} // namespace

ForeignXWindow::ForeignXWindow (int width, int height)
{
    if (auto* display = displayIfAny())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        auto& x = *juce::X11Symbols::getInstance();
        const auto screen = x.xDefaultScreen (display);
        XSetWindowAttributes attributes {};
        attributes.event_mask = NoEventMask;
        attributes.background_pixel = 0;
        // A direct child of the root window at 0,0 with no border, so it is top-level.
        window = x.xCreateWindow (display, x.xRootWindow (display, screen), 0, 0, static_cast<unsigned int> (width),
                                  static_cast<unsigned int> (height), 0, CopyFromParent, InputOutput,
                                  x.xDefaultVisual (display, screen), CWEventMask | CWBackPixel, &attributes);
        x.xMapWindow (display, window);
        x.xSync (display, False);
    }
}

ForeignXWindow::~ForeignXWindow()
{
    if (auto* display = displayIfAny(); display != nullptr && window != 0)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xDestroyWindow (display, window);
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

void* ForeignXWindow::nativeHandle() const noexcept
{
    // The X window id, widened to a pointer-sized integer and handed over as a pointer.
    return reinterpret_cast<void*> (static_cast<std::uintptr_t> (window));
}

void ForeignXWindow::setMapped (bool shouldBeMapped)
{
    if (auto* display = displayIfAny(); display != nullptr && window != 0)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        auto& x = *juce::X11Symbols::getInstance();

        if (shouldBeMapped)
            x.xMapWindow (display, window);
        else
            x.xUnmapWindow (display, window);

        x.xSync (display, False);
    }
}
} // namespace kestrelwave::testing
