#include "components/FieldFocusKeeper.h"

namespace kestrelwave
{
void KeptTextField::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    if (keeper != nullptr)
        keeper->focusLostByJuce = false;
}

void KeptTextField::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    if (keeper != nullptr)
        keeper->focusLostByJuce = true;
}

//==============================================================================
FieldFocusKeeper::FieldFocusKeeper (KeptTextField& fieldToKeep, std::function<void()> onUserLeftToUse)
    : field (fieldToKeep),
      onUserLeft (std::move (onUserLeftToUse))
{
    field.keeper = this;
    window = nativefocus::windowOf (field);
    embedded = nativefocus::isEmbedded (window);

    // A host that holds the focus on its own window around ours gets it back there later.
    if (embedded)
        if (const auto holder = nativefocus::focusHolder(); nativefocus::isAncestor (holder, window))
            returnTo = holder;

    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);

    takeFocus();
    startTimer (checkIntervalMs);
}

FieldFocusKeeper::~FieldFocusKeeper()
{
    stopTimer();
    field.keeper = nullptr;

    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);

    // The keys typed next (the host's transport, for one) belong to the host again.
    if (embedded && nativefocus::hasFocus (window))
        nativefocus::setFocus (returnTo != 0 ? returnTo : nativefocus::hostTopLevelOf (window));
}

bool FieldFocusKeeper::fieldHasFocus() const
{
    return field.hasKeyboardFocus (true);
}

void FieldFocusKeeper::takeFocus()
{
    if (! field.isShowing())
        return;

    if (window != 0 && ! nativefocus::hasFocus (window))
        nativefocus::setFocus (window);

    if (! fieldHasFocus())
        field.grabKeyboardFocus();
}

void FieldFocusKeeper::review()
{
    if (left || ! field.isShowing())
        return;

    if (window != 0 && ! nativefocus::hasFocus (window))
    {
        const auto holder = nativefocus::focusHolder();

        // The window manager or the host took the focus back to the window around ours (or let
        // it follow the pointer) in answer to a click in ours: the user is still typing here.
        if ((holder == 0 || nativefocus::isAncestor (holder, window)) && nativefocus::pointerIsInside (window))
        {
            if (embedded && holder != 0)
                returnTo = holder;

            takeFocus();
            return;
        }

        // The keyboard went to another window.
        leave();
        return;
    }

    if (fieldHasFocus())
        return;

    // JUCE gave the keyboard to another component of ours and told the field (Tab, or a
    // component focused by code): the user has moved on.
    if (focusLostByJuce && juce::Component::getCurrentlyFocusedComponent() != nullptr)
    {
        leave();
        return;
    }

    // Our window has the keyboard, but JUCE's focus is nowhere, or it restored a component from
    // before without telling the field: the field takes it.
    field.grabKeyboardFocus();
}

void FieldFocusKeeper::leave()
{
    if (left)
        return;

    left = true;
    stopTimer();

    // The owner usually destroys this keeper from here: nothing of it is touched afterwards.
    const auto callback = onUserLeft;

    if (callback != nullptr)
        callback();
}

void FieldFocusKeeper::timerCallback()
{
    review();
}

void FieldFocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    if (left || e.eventComponent == &field || field.isParentOf (e.eventComponent))
        return;

    leave();
}

void FieldFocusKeeper::globalFocusChanged (juce::Component*)
{
    review();
}
} // namespace kestrelwave
