#include "components/HostKeyboard.h"

#include "components/juceinternals/JuceFocusRequests.h"

namespace kestrelwave
{
HostKeyboard::HostKeyboard (juce::Component& editorToServe)
    : juce::ComponentMovementWatcher (&editorToServe),
      editor (editorToServe)
{
    componentPeerChanged();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostKeyboard::~HostKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void HostKeyboard::componentPeerChanged()
{
    window = nativefocus::windowOf (editor);
    embedded = nativefocus::isEmbedded (window);
    applyToWindow();
}

void HostKeyboard::applyToWindow()
{
    if (embedded)
        nativefocus::letJuceTakeFocus (window, editorReadsKeys);
}

void HostKeyboard::setEditorReadsKeys (bool readsKeys)
{
    if (readsKeys == editorReadsKeys)
        return;

    editorReadsKeys = readsKeys;
    applyToWindow();
}

void HostKeyboard::giveKeyboardTo (juce::Component& target)
{
    // An editor not on screen (yet) has no focus to give.
    if (! target.isShowing())
        return;

    keyboardHolder = &target;
    takeWindowFocus();
    target.grabKeyboardFocus();
}

void HostKeyboard::globalFocusChanged (juce::Component* focused)
{
    auto* holder = keyboardHolder.getComponent();

    if (! editorReadsKeys || holder == nullptr || focused == nullptr || ! holder->isShowing())
        return;

    // The window's focus came after JUCE's was given (the focus we ask for arrives as an event),
    // and JUCE restored an earlier component of the editor's on its arrival.
    if (focused != holder && ! holder->isParentOf (focused) && (focused == &editor || editor.isParentOf (focused)))
        holder->grabKeyboardFocus();
}

void HostKeyboard::settle()
{
    if (! editor.isShowing() || editor.isCurrentlyBlockedByAnotherModalComponent())
        return;

    if (embedded && ! editorReadsKeys)
    {
        // Nothing here reads keys: they are the host's.
        if (nativefocus::hasFocus (window))
            nativefocus::setFocus (nativefocus::hostTopLevelOf (window));

        return;
    }

    takeWindowFocus();

    // Something of the editor's own (an overlay just opened) may hold JUCE's focus already.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || (focused != &editor && ! editor.isParentOf (focused)))
        editor.grabKeyboardFocus();
}

void HostKeyboard::takeWindowFocus()
{
    // JUCE focuses a component only inside the window that has the focus.
    if (embedded)
    {
        if (! nativefocus::hasFocus (window))
            nativefocus::setFocus (window);
    }
    else if (auto* peer = editor.getPeer(); peer != nullptr && ! peer->isFocused())
    {
        peer->grabFocus();
    }
}
} // namespace kestrelwave
