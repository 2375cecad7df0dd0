#include "components/KnobWithInput.h"

#include "components/look/Fonts.h"

namespace kestrelwave
{
KnobWithInput::KnobWithInput() = default;

KnobWithInput::~KnobWithInput()
{
    fieldFocus.reset();
    inlineEditor.reset();
}

juce::String KnobWithInput::textForTyping (double value)
{
    auto text = juce::String (value, 3, false);

    if (text.containsChar ('.'))
    {
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);

        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }

    return text.isEmpty() ? juce::String ("0") : text;
}

juce::Rectangle<int> KnobWithInput::fieldBoundsFor (int knobWidth, int knobHeight)
{
    const int half = knobHeight / 2;
    const int fieldHeight = half < 16 ? 16 : juce::jmin (half, 22);
    const int fieldWidth = juce::jmin (knobWidth - 2, 60);
    return { knobWidth / 2 - fieldWidth / 2, half - fieldHeight / 2, fieldWidth, fieldHeight };
}

void KnobWithInput::mouseDoubleClick (const juce::MouseEvent&)
{
    // The slider's own double click (jump to a preset value) is replaced by typing.
    openInlineEditor();
}

void KnobWithInput::mouseDown (const juce::MouseEvent& e)
{
    resetPressActive = e.mods.isPopupMenu();

    if (resetPressActive)
        resetToDefault();
    else
        juce::Slider::mouseDown (e);
}

void KnobWithInput::mouseDrag (const juce::MouseEvent& e)
{
    if (! resetPressActive)
        juce::Slider::mouseDrag (e);
}

void KnobWithInput::mouseUp (const juce::MouseEvent& e)
{
    if (! resetPressActive)
        juce::Slider::mouseUp (e);

    resetPressActive = false;
}

void KnobWithInput::resetToDefault()
{
    // The attachment hands the knob its parameter's default as the double-click return value.
    if (! isEnabled() || ! isDoubleClickReturnEnabled())
        return;

    // Typed text that was not committed yet would otherwise land on top of the default.
    closeInlineEditor();

    const ScopedDragNotification gesture (*this);
    setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}

void KnobWithInput::resized()
{
    juce::Slider::resized();

    if (inlineEditor != nullptr)
        inlineEditor->setBounds (fieldBoundsFor (getWidth(), getHeight()));
}

void KnobWithInput::openInlineEditor()
{
    if (inlineEditor != nullptr)
        return;

    // No field callback is running here, so a field kept from an earlier close can go now.
    closedEditor.reset();

    auto newField = std::make_unique<KeptTextField>();
    auto& field = *newField;
    inlineEditor = std::move (newField);
    const auto bounds = fieldBoundsFor (getWidth(), getHeight());

    field.setSelectAllWhenFocused (true);
    field.setJustification (juce::Justification::centred);
    field.setInputRestrictions (16, "0123456789.-+eE");
    field.setBorder (juce::BorderSize<int> (1));

    // Font and text colour apply only to text inserted after them, so both come before the text.
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xEE0A0D18));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF00E5CC));
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF00E5CC));
    field.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE6ECFF));
    field.setFont (makeFont (juce::jmax (0.62f * static_cast<float> (bounds.getHeight()), 10.0f)));
    field.setText (textForTyping (getValue()), false);
    field.setBounds (bounds);
    addAndMakeVisible (field);

    // Each callback checks that its field is still the open one: a field that was closed keeps
    // its queued focus-loss message, which must not commit again or touch a newer field.
    const SafePointer<KnobWithInput> safeThis (this);
    const auto* const fieldAddress = &field;

    field.onReturnKey = [safeThis, fieldAddress] {
        if (safeThis != nullptr && safeThis->inlineEditor.get() == fieldAddress)
            safeThis->commitTypedValue();
    };

    // A focus loss commits once the user has gone elsewhere; one caused by the window manager or
    // the host taking the keyboard back after a click in our window does not (see the keeper).
    field.onFocusLost = [safeThis, fieldAddress] {
        if (safeThis != nullptr && safeThis->inlineEditor.get() == fieldAddress && safeThis->fieldFocus != nullptr)
            safeThis->fieldFocus->review();
    };

    field.onEscapeKey = [safeThis, fieldAddress] {
        if (safeThis != nullptr && safeThis->inlineEditor.get() == fieldAddress)
            safeThis->closeInlineEditor();
    };

    // Takes the keyboard for the field: the window system's focus too, inside a host's window.
    fieldFocus = std::make_unique<FieldFocusKeeper> (field, [safeThis, fieldAddress] {
        if (safeThis != nullptr && safeThis->inlineEditor.get() == fieldAddress)
            safeThis->commitTypedValue();
    });

    field.selectAll();
}

void KnobWithInput::commitTypedValue()
{
    if (inlineEditor == nullptr)
        return;

    const auto text = inlineEditor->getText().trim();

    // Closed before the value is set, so anything the value change sets off finds no open field.
    closeInlineEditor();

    if (text.isNotEmpty())
        setValue (getValueFromText (text), juce::sendNotificationSync);
}

void KnobWithInput::closeInlineEditor()
{
    if (inlineEditor == nullptr)
        return;

    removeChildComponent (inlineEditor.get());

    // After the field is gone from the window, so that the keyboard goes back to where it was.
    fieldFocus.reset();

    std::shared_ptr<juce::TextEditor> field (std::move (inlineEditor));

    // This usually runs inside one of the field's own callbacks, and the owner may even delete
    // the knob from the value change that follows: the posted call owns the field and deletes it
    // once that callback has returned.
    if (! juce::MessageManager::callAsync ([field]() mutable { field.reset(); }))
        closedEditor = std::move (field);
}
} // namespace kestrelwave
