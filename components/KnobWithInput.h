#pragma once

#include "components/FieldFocusKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrelwave
{
// A slider that also takes typed values: a double click opens a small text field over its centre.
// Return or a click elsewhere commits the text through the slider's own text conversion (the
// parameter's, when an attachment is installed); Escape discards it. While the field is open it
// keeps the keyboard, also inside a host's window (see FieldFocusKeeper). A right-click puts the
// value back to its default (the parameter's, given by the attachment) as one change for the host.
class KnobWithInput : public juce::Slider
{
public:
    KnobWithInput();
    ~KnobWithInput() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    // A right-click resets; the press, its drags and its release never turn the knob.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Sets the default value between a drag start and end, so an attached parameter sees one
    // gesture and the undo history one step. Does nothing without a default.
    void resetToDefault();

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

    bool resetPressActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobWithInput)
};
} // namespace kestrelwave
