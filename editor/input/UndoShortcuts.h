#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's keyboard shortcuts on the undo history: Ctrl+Z undoes and Ctrl+X redoes. Only Ctrl
// is looked at, so Ctrl+Shift+Z undoes as well; Ctrl+Y is not bound.
namespace kestrelwave::input
{
enum class UndoShortcut
{
    none,
    undo,
    redo
};

// Letters compare without regard to case: with Ctrl held, X11 reports the lower-case key.
UndoShortcut undoShortcutFor (const juce::KeyPress& key) noexcept;
} // namespace kestrelwave::input
