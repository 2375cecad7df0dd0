// Talks to the X server itself, through JUCE's connection: built without the shared precompiled
// header, which leaves Xlib's declarations out.
#include "components/juceinternals/JuceX11.h"

#include "components/juceinternals/JuceWindowTickRate.h"

// What this relies on in JUCE 7.0.5, juce_gui_basics/:
// - native/juce_linux_Windowing.cpp: LinuxComponentPeer::updateVBlankTimer starts the window's
//   LinuxVBlankManager timer at the verticalFrequencyHz of its display in
//   Desktop::getDisplays().displays (100 Hz when that is 0 or unset), and updateWindowBounds
//   calls it each time.
// - native/x11/juce_linux_XWindowSystem.cpp: a GravityNotify for a window
//   (XWindowSystem::handleWindowMessage -> handleGravityNotify) calls the peer's
//   updateWindowBounds; JUCE does not look at whether the event was sent by a client.
// - desktop/juce_Displays.h: Displays::displays is a plain member that JUCE reads each time and
//   only rebuilds in Displays::refresh (when the screens change); the Desktop hands it out as
//   const only.
// Checked by tests/gui/WindowClockTest.cpp, which counts a window's ticks while the editor is in
// use, left alone and hidden.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "components/juceinternals/JuceWindowTickRate.cpp was written against JUCE 7.0.5. Re-check for this JUCE: does a Linux window still time its vblank callbacks from its display's verticalFrequencyHz in Desktop::getDisplays().displays, and read it again on a GravityNotify (handleGravityNotify -> updateWindowBounds -> updateVBlankTimer)? Run WindowClockTest, then update this guard."
#endif

#include <cstdint>

namespace kestrelwave::windowtickrate
{
namespace
{
// A window reads its geometry, and with it its clock's rate, when the window system reports that
// the window moved; a synthetic report of a move to where it already is makes it read now.
void askToReadGeometryAgain (juce::ComponentPeer& peer, ::Display* display)
{
    const auto window = jucex11::windowOf (peer);

    if (window == 0)
        return;

    XEvent event {};
    event.xgravity.type = GravityNotify;
    event.xgravity.send_event = True;
    event.xgravity.display = display;
    event.xgravity.event = window;
    event.xgravity.window = window;

    const jucex11::ScopedXLock lock;
    // With an empty event mask the event goes to the client that made the window: this one.
    jucex11::xlib().xSendEvent (display, window, False, NoEventMask, &event);
}
} // namespace

bool isAvailable()
{
    return jucex11::display() != nullptr;
}

juce::Array<juce::Displays::Display>& displayList()
{
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
}

void askWindowsToReadAgain (const juce::ComponentPeer* except)
{
    auto* display = jucex11::display();

    if (display == nullptr)
        return;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer != except)
            askToReadGeometryAgain (*peer, display);

    // Synced, so that the events are back in Xlib's queue, from where they are handed to JUCE at
    // once: waiting in the queue, they would wait for the next event on the connection, for as
    // long as the user leaves the window alone.
    jucex11::sync();
    jucex11::handOverQueuedEvents();
}
} // namespace kestrelwave::windowtickrate
