#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window system's keyboard focus, for a JUCE window that may sit inside another
// application's window (a plug-in editor that its host embeds without XEmbed).
//
// On X11 the keyboard goes to the one window that holds the input focus, or to the window under
// the pointer when that lies inside the focus window. A host built on a toolkit keeps the focus on
// its own top-level window, and the window manager or the toolkit puts it back there after a
// click into the plug-in's window; JUCE focuses a component only while its window holds the
// focus. These calls tell where the focus is and which windows are whose; with setFocus they let
// a plug-in take the focus for its own window and give it back.
//
// Message thread only. Without an X display every call is a harmless no-op (0 or false).
namespace kestrelwave::nativefocus
{
// An X window id; 0 means none.
using WindowId = unsigned long;

// The X window of the component's peer (0 while it has none).
WindowId windowOf (const juce::Component& component);

// Whether the window lives inside another application's window: it is neither a child of the
// root window nor a top-level that a window manager manages.
bool isEmbedded (WindowId window);

// The window that holds the input focus now (0 when none, or when the focus follows the pointer).
WindowId focusHolder();

// Whether the focus is on the window or on one of its children.
bool hasFocus (WindowId window);

// Whether `ancestor` is a parent, grandparent... of `window` (never the window itself or the root).
bool isAncestor (WindowId ancestor, WindowId window);

// Whether `window` is `container` or lies inside it.
bool contains (WindowId container, WindowId window);

// The host's top-level window around an embedded window: the outermost ancestor that a window
// manager manages, or else the outermost one below the root. 0 when the window is top-level.
WindowId hostTopLevelOf (WindowId window);

// Whether the pointer is over the window's area.
bool pointerIsInside (WindowId window);

// Moving the focus (setFocus), and whether JUCE's own requests for it count:
// components/juceinternals/JuceFocusRequests.h.

// While Xlib waits for the reply to a query it reads whatever events have arrived into its own
// queue, where they no longer make the connection readable. JUCE's loop, and a host that wakes
// the plug-in only for a readable connection, would leave them there until the next event comes
// in: a double-click or a repaint could wait for the next key press. Call this after a query made
// outside JUCE's own event handling; it has JUCE handle what is queued
// (jucex11::handOverQueuedEvents).
void handOverQueuedEvents();
} // namespace kestrelwave::nativefocus
