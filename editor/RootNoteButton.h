#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrelwave
{
// A root-note button. Unlike the other text buttons, whose faces follow the skin and the toggle
// state alone, it paints its face and text in its own colour ids, so the Anti-Key colouring of
// the note row shows. The rounded shape and the rim are the look-and-feel's.
class RootNoteButton : public juce::TextButton
{
public:
    RootNoteButton() = default;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RootNoteButton)
};
} // namespace kestrelwave
