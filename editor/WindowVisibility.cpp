// Talks to the X server itself, through JUCE's connection: built without the shared precompiled
// header, which leaves Xlib's declarations out.
#include "components/juceinternals/JuceX11.h"

#include "editor/WindowVisibility.h"

namespace kestrelwave
{
bool isPeerWindowViewable (juce::ComponentPeer& peer)
{
    auto* display = jucex11::display();
    const auto window = jucex11::windowOf (peer);

    if (display == nullptr || window == 0)
        return true;

    XWindowAttributes attributes {};
    const jucex11::ScopedXLock lock;

    if (jucex11::xlib().xGetWindowAttributes (display, window, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
}
} // namespace kestrelwave
