/*
 * Maps a key press with Ctrl held to undo or redo by its letter, whatever other modifiers are
 * down.
 */
#include "editor/input/UndoShortcuts.h"

namespace kestrelwave::input
{
UndoShortcut undoShortcutFor (const juce::KeyPress& key) noexcept
{
    // Without Ctrl, Z and X give none.
    if (! key.getModifiers().isCtrlDown())
        return UndoShortcut::none;

    switch (juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (key.getKeyCode())))
    {
        case 'Z': return UndoShortcut::undo;
        case 'X': return UndoShortcut::redo;
        default:  return UndoShortcut::none;
    }
}
} // namespace kestrelwave::input
