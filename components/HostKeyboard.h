#pragma once

#include "components/NativeWindowFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave
{
// The keyboard that an editor shares with the host whose window it is embedded in.
//
// A host's own keys (the space bar for its transport) reach it only while its window holds the
// window system's focus, and JUCE takes that focus for its window on every mouse press. Embedded,
// the editor's window takes it only while the editor reads keys of its own: a value field is open
// (FieldFocusKeeper sees to that) or an overlay that answers keys is. A plain click leaves the
// keyboard with the host. Keys typed with the pointer over the editor still reach the editor's
// shortcuts in hosts that keep the focus on their top-level window (see input::ShortcutRelay).
// In a window of its own the editor keeps JUCE's usual behaviour.
class HostKeyboard : private juce::ComponentMovementWatcher,
                     private juce::FocusChangeListener
{
public:
    explicit HostKeyboard (juce::Component& editor);
    ~HostKeyboard() override;

    // While the editor reads keys of its own, a click into it takes the keyboard, as in a window
    // of its own.
    void setEditorReadsKeys (bool readsKeys);

    // Gives the keyboard to one of the editor's components: the window's focus first, then JUCE's.
    // While the editor reads keys, the component keeps JUCE's focus when the window's focus
    // arrives: JUCE would hand it to whatever component had it when the window last lost it.
    void giveKeyboardTo (juce::Component& target);

    // Once a dialog, menu or overlay has closed. Where the editor reads keys (in a window of its
    // own, or an overlay is still open) it takes the keyboard back; embedded, the host's window
    // gets the keyboard back if our window still has it.
    void settle();

private:
    void componentPeerChanged() override;
    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (bool, bool) override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void applyToWindow();
    void takeWindowFocus();

    juce::Component& editor;
    nativefocus::WindowId window = 0;
    bool embedded = false;
    bool editorReadsKeys = false;
    juce::Component::SafePointer<juce::Component> keyboardHolder; // the last component given the keyboard

    JUCE_DECLARE_NON_COPYABLE (HostKeyboard)
};
} // namespace kestrelwave
