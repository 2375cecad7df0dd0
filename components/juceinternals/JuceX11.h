#pragma once

// JUCE's connection to the X server, for the few sources that talk to the server themselves.
// JUCE 7.0.5 offers it only through the X11 classes of its Linux windowing code, which it declares
// with Xlib's own headers when JUCE_GUI_BASICS_INCLUDE_XHEADERS is set. So this header comes before
// any other include, in a source built without the shared precompiled header: Xlib's macros
// (None, Bool, Status...) stay out of every other source.
//
// What this relies on in JUCE 7.0.5, juce_gui_basics/native/x11/:
// - juce_linux_XWindowSystem.h: XWindowSystem::getInstanceWithoutCreating, isX11Available and
//   getDisplay give the one connection all of JUCE's windows live on; XWindowSystemUtilities::
//   ScopedXLock is the lock JUCE takes around its own use of it; XWindowSystemUtilities::Atoms
//   (getIfExists, getCreating) and GetXProperty.
// - juce_linux_X11_Symbols.h: X11Symbols::getInstance is Xlib's functions as JUCE opened them at
//   run time (the module does not link libX11).
// - juce_linux_Windowing.cpp: LinuxComponentPeer::getNativeHandle is the peer's X window id.
// - juce_linux_XWindowSystem.cpp, XWindowSystem::initialiseXDisplay: the callback JUCE registers
//   with its event loop for the connection's fd takes every event Xlib holds (XPending, then
//   XNextEvent), those already read into Xlib's queue included (see handOverQueuedEvents).
// Checked by tests/gui/JuceX11Test.cpp.

#if defined (JUCE_GUI_BASICS_H_INCLUDED) && ! JUCE_GUI_BASICS_INCLUDE_XHEADERS
 #error "components/juceinternals/JuceX11.h must come before any JUCE header, in a source built without the shared precompiled header"
#endif

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "components/juceinternals/JuceX11.h was written against JUCE 7.0.5. Re-check for this JUCE: XWindowSystem (getInstanceWithoutCreating, isX11Available, getDisplay), X11Symbols::getInstance, XWindowSystemUtilities (ScopedXLock, Atoms, GetXProperty), that a peer's native handle is its X window, and that the X connection's fd callback in XWindowSystem::initialiseXDisplay still drains Xlib's queue; run JuceX11Test, then update this guard."
#endif

namespace kestrelwave::jucex11
{
// JUCE's display connection; nullptr without an X display (the other calls need one).
::Display* display();

// Xlib's functions, as JUCE loaded them.
juce::X11Symbols& xlib();

// Held around every use of the connection, as JUCE does.
using ScopedXLock = juce::XWindowSystemUtilities::ScopedXLock;

// The X window of a peer.
::Window windowOf (const juce::ComponentPeer& peer);

// An atom by name: None if the server has none of that name yet, or one made for the name.
::Atom atomIfExists (::Display* display, const char* name);
::Atom atomCreating (::Display* display, const char* name);

// Whether the window carries the property, of the given type, with at least one item.
bool hasProperty (::Display* display, ::Window window, ::Atom property, ::Atom type);

// Sends every request queued on the connection and waits until the server has handled them.
void sync();

// Has JUCE handle the events that Xlib has already read into its queue. While Xlib waits for the
// reply to a query it reads whatever events arrive, where they no longer make the connection
// readable: JUCE's loop, and a host that wakes the plug-in only for a readable connection, would
// leave them there until the next event came in. The events are handled from a message of its
// own, never in the middle of the caller.
void handOverQueuedEvents();
} // namespace kestrelwave::jucex11
