#include "editor/input/ShortcutRelay.h"

namespace kestrelwave::input
{
ShortcutRelay::ShortcutRelay (juce::Component& editorToServe, std::function<bool (const juce::KeyPress&)> keyHandler)
    : editor (editorToServe),
      handleKey (std::move (keyHandler))
{
    editor.addComponentListener (this);
    attach();
}

ShortcutRelay::~ShortcutRelay()
{
    detach();
    editor.removeComponentListener (this);
}

void ShortcutRelay::componentParentHierarchyChanged (juce::Component&)
{
    attach();
}

void ShortcutRelay::attach()
{
    auto* top = editor.getTopLevelComponent();

    // The editor as its own window gets every key anyway.
    if (top == &editor)
        top = nullptr;

    if (top == topLevel.getComponent())
        return;

    detach();
    topLevel = top;

    if (top != nullptr)
        top->addKeyListener (this);
}

void ShortcutRelay::detach()
{
    if (auto* top = topLevel.getComponent())
        top->removeKeyListener (this);

    topLevel = nullptr;
}

bool ShortcutRelay::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key that went through the editor on its way up was offered to it already.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (focused == &editor || editor.isParentOf (focused))
            return false;

    return handleKey != nullptr && handleKey (key);
}
} // namespace kestrelwave::input
