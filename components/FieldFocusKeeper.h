#pragma once

#include "components/NativeWindowFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrelwave
{
// Keeps the keyboard on a text field opened for typing a value while it is open, and tells the
// owner when the user has gone elsewhere, wherever the editor lives: in a window of its own, or
// embedded in a host's window whose top-level keeps the keyboard focus and forwards no keys.
//
// - It takes the window system's focus for the field's window and gives the field JUCE's focus.
// - A mouse press on anything but the field, in any JUCE window of this process, means the user
//   went elsewhere; so does the keyboard moving to another window, or to another component.
// - When the window manager or the host puts the focus back on the host's window around ours (or
//   on a window of its own inside it) in answer to a click inside ours - the pointer is still over
//   ours - the focus is taken again.
//   When JUCE moves its focus off the field without telling it (it restores a stale component
//   once such a round trip settles), the field is focused again.
// - All of this is checked on every focus change and on a timer, so it holds also where the
//   window never receives focus events.
// - Destroying the keeper gives the focus back to the host's window if it was taken from an
//   embedding host, so that the host's own keys work again once the value is typed.
class FieldFocusKeeper;

// The text field a keeper looks after. It reports JUCE's focus changes to its keeper as they
// happen; the field's own focus-loss callback arrives later, as a posted message.
class KeptTextField : public juce::TextEditor
{
public:
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    friend class FieldFocusKeeper;
    FieldFocusKeeper* keeper = nullptr;
};

class FieldFocusKeeper : private juce::Timer,
                         private juce::MouseListener,
                         private juce::FocusChangeListener
{
public:
    // onUserLeft runs at most once, and may destroy the keeper.
    FieldFocusKeeper (KeptTextField& field, std::function<void()> onUserLeft);
    ~FieldFocusKeeper() override;

    // Looks at where the keyboard is now: takes it back for the field, or calls onUserLeft.
    // The field's own focus-loss callback should land here.
    void review();

    static constexpr int checkIntervalMs = 100;

private:
    friend class KeptTextField;

    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;

    void takeFocus();
    void leave();
    bool fieldHasFocus() const;

    KeptTextField& field;
    std::function<void()> onUserLeft;
    nativefocus::WindowId window = 0;
    bool embedded = false;
    nativefocus::WindowId hostWindow = 0; // the host's top-level around ours, when embedded
    nativefocus::WindowId returnTo = 0;
    bool left = false;
    bool focusLostByJuce = false; // JUCE took the focus from the field and said so

    JUCE_DECLARE_NON_COPYABLE (FieldFocusKeeper)
};
} // namespace kestrelwave
