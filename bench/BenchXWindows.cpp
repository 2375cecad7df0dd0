// The X11 calls of the editor CPU benchmark, apart from the rest: Xlib's macros clash with JUCE's
// and our own names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/BenchXWindows.h"

namespace kestrelwave::bench
{
bool haveXDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->isX11Available() && windowSystem->getDisplay() != nullptr;
}

void unmapWindow (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (peer == nullptr || display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xUnmapWindow (display, reinterpret_cast<::Window> (peer->getNativeHandle()));
    juce::X11Symbols::getInstance()->xFlush (display);
}
} // namespace kestrelwave::bench
