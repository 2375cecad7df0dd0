#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrelwave::input
{
// JUCE hands a key to the focused component and its parents, or, while nothing in the window has
// JUCE's focus, to the window's own top component only. A plug-in editor's window is a wrapper's
// component with the editor inside it, and in a host that keeps the keyboard focus on its own
// window (the window manager gives it back after every click) the keys typed over the editor
// arrive there, unfocused. The relay listens on that top component and hands such keys to the
// editor's shortcuts, so Ctrl+Z works whenever keys reach the editor's window.
class ShortcutRelay : private juce::ComponentListener,
                      private juce::KeyListener
{
public:
    // handleKey gets the keys that the editor has not seen; it says whether it used them.
    ShortcutRelay (juce::Component& editor, std::function<bool (const juce::KeyPress&)> handleKey);
    ~ShortcutRelay() override;

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    void attach();
    void detach();

    juce::Component& editor;
    std::function<bool (const juce::KeyPress&)> handleKey;
    juce::Component::SafePointer<juce::Component> topLevel;

    JUCE_DECLARE_NON_COPYABLE (ShortcutRelay)
};
} // namespace kestrelwave::input
