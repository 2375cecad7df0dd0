#pragma once

#include "components/FieldFocusKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrelwave
{
// A slider that also takes typed values: a double click opens a small text field over its centre.
// Return or a click elsewhere commits the text through the slider's own text conversion (the
// parameter's, when an attachment is installed); Escape discards it. While the field is open it
// keeps the keyboard, also inside a host's window (see FieldFocusKeeper).
class KnobWithInput : public juce::Slider
{
public:
    KnobWithInput();
    ~KnobWithInput() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    // Sets the value from the field's text (unless blank) and closes the field.
    void commitTypedValue();

    // The open text field, or null while no value is being typed.
    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }

    // The field's first text for a value: three decimals, trailing zeros and point dropped.
    static juce::String textForTyping (double value);

    // Where the field sits in a knob of the given size.
    static juce::Rectangle<int> fieldBoundsFor (int knobWidth, int knobHeight);

private:
    void openInlineEditor();
    void closeInlineEditor();

    std::unique_ptr<juce::TextEditor> inlineEditor;

    // Holds the keyboard for the open field and notices a click or the keyboard going elsewhere.
    std::unique_ptr<FieldFocusKeeper> fieldFocus;

    // A closed field kept only when no message could be posted to delete it later.
    std::shared_ptr<juce::TextEditor> closedEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobWithInput)
};
} // namespace kestrelwave
