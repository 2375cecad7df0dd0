// JUCE's X11 declarations are needed here only; they stay out of the other sources, whose names
// clash with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WindowVisibility.h"

#include <cstdint>

namespace kestrelwave
{
bool isPeerWindowViewable (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return true;

    auto* display = windowSystem->getDisplay();
    const auto window = static_cast<::Window> (reinterpret_cast<std::uintptr_t> (peer.getNativeHandle()));

    if (display == nullptr || window == 0)
        return true;

    XWindowAttributes attributes {};
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
}
} // namespace kestrelwave
