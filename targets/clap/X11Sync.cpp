// JUCE's X11 declarations are needed here only; they stay out of the other sources, whose names
// clash with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11Sync.h"

namespace kestrelwave::clapbridge
{
void sendPendingWindowRequests()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return;

    if (auto* display = windowSystem->getDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}
} // namespace kestrelwave::clapbridge
