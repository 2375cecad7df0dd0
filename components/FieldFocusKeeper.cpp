#include "components/FieldFocusKeeper.h"

#include "components/juceinternals/JuceFocusRequests.h"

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

    if (embedded)
    {
        hostWindow = nativefocus::hostTopLevelOf (window);

        // A host that holds the focus on its own window around ours gets it back there later.
        if (const auto holder = nativefocus::focusHolder(); nativefocus::isAncestor (holder, window))
            returnTo = holder;
    }

    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);

    takeFocus();
    startTimer (checkIntervalMs);
    nativefocus::handOverQueuedEvents();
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
        nativefocus::setFocus (returnTo != 0 ? returnTo : hostWindow);

    nativefocus::handOverQueuedEvents();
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

        // The window manager or the host took the focus back to its window around ours, or to a
        // window of its own inside that (or let it follow the pointer), in answer to a click in
        // ours: the user is still typing here.
        const bool hostReflex = holder == 0 || nativefocus::isAncestor (holder, window) || nativefocus::contains (hostWindow, holder);

        if (hostReflex && nativefocus::pointerIsInside (window))
        {
            // Only a window around ours is sure to exist as long as ours does.
            if (embedded && nativefocus::isAncestor (holder, window))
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
    nativefocus::handOverQueuedEvents();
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
