// The points that the typing tests click from a host's side (tests/support/EditorClickTargets.h)
// are where the layout puts the knobs, a field, the first note button, "?" and an empty spot.
#include "tests/gui/EditorTestSupport.h"
#include "tests/support/EditorClickTargets.h"

using namespace kestrelwave;
namespace targets = kestrelwave::testsupport::clicktargets;

TEST (EditorClickTargets, MatchTheLayoutAtScaleOne)
{
    kestrelwave::testing::OpenEditor open;
    auto& editor = open.editor();
    editor.setGuiScale (1.0f, false);
    editor.setVisible (true);
    // Size is asserted rather than expected, because once the editor's size differs from the one
    // the targets were measured on, every point check below would fail for that reason alone.
    ASSERT_EQ (editor.getWidth(), targets::editorWidth);
    ASSERT_EQ (editor.getHeight(), targets::editorHeight);

    auto* strip = EditorTestAccess::bandStrip (editor, 0);
    ASSERT_NE (strip, nullptr);
    auto& knob = strip->getGainKnob();

    EXPECT_EQ (editor.getComponentAt (targets::bodyGainKnobX, targets::bodyGainKnobY), &knob);
    for (int band = 0; band < 5; ++band)
        EXPECT_EQ (editor.getComponentAt (targets::bandGainKnobX (band), targets::bandGainKnobY), &EditorTestAccess::bandStrip (editor, band)->getGainKnob()) << band;
    // A point that resolves to the editor itself means no child covers it, so a click there
    // reaches the editor and none of its children.
    EXPECT_EQ (editor.getComponentAt (targets::emptySpotX, targets::emptySpotY), &editor);

    auto& firstNote = EditorTestAccess::rootNoteButtons (editor).front();
    EXPECT_EQ (editor.getComponentAt (targets::firstNoteButtonX, targets::firstNoteButtonY), &firstNote);
    // The first root-note button is also expected to be toggled on when the editor opens, so
    // clicking it from the host does not change the selection.
    EXPECT_TRUE (firstNote.getToggleState()) << "the note the editor opens with";
    EXPECT_EQ (editor.getComponentAt (targets::helpButtonX, targets::helpButtonY), &EditorTestAccess::helpButton (editor));

    // A click count of 2 makes this a double-click, which opens the knob's inline field; the
    // field's bounds are then mapped into editor coordinates to compare with the targets.
    knob.mouseDoubleClick (kestrelwave::testing::mouseEventAt (knob, knob.getLocalBounds().getCentre().toFloat(), 2));
    auto* field = knob.getInlineEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (editor.getLocalArea (field, field->getLocalBounds()),
               juce::Rectangle<int> (targets::bodyGainFieldX, targets::bodyGainFieldY, targets::bodyGainFieldWidth,
                                     targets::bodyGainFieldHeight));
    // The mask keeps only the low 24 bits, dropping alpha, so only the outline's RGB is compared.
    EXPECT_EQ (field->findColour (juce::TextEditor::outlineColourId).getARGB() & 0xffffffu, targets::fieldOutlineRgb);
}
