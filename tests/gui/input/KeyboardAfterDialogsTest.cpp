// The editor inside a wrapper's window (the standalone application's, a plug-in wrapper's), on
// the virtual display without a window manager: the keys typed into the window reach the
// editor's shortcuts after its dialogs close, and, while nothing in the window has the focus,
// the shortcuts and an open overlay.
#include "tests/gui/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrelwave;

namespace
{
class KeyboardAfterDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! kestrelwave::testing::installLenientXErrorHandler())
            GTEST_SKIP() << "no X library";

        auto& editor = open.editor();
        window.setSize (editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible (editor);
        window.addToDesktop (0);
        window.setVisible (true);
        kestrelwave::testing::pumpMessages (200);

        if (! window.isShowing())
            GTEST_SKIP() << "no display";

        // A root change in the undo history (the tree state records it on its own timer).
        EditorTestAccess::clickNote (editor, 2);
        kestrelwave::testing::pumpMessages (600);
        ASSERT_TRUE (undoManager().canUndo());
    }

    void TearDown() override { window.removeFromDesktop(); }

    juce::UndoManager& undoManager() { return open.processor->undoManager; }

    // Ctrl+Z as the window's peer receives it from the X server.
    void typeCtrlZ() { window.getPeer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)); }

    kestrelwave::testing::OpenEditor open;
    juce::Component window; // the wrapper's: the editor is its child
};
} // namespace

TEST_F (KeyboardAfterDialogs, CtrlZUndoesOnceTheResetQuestionHasClosed)
{
    auto& editor = open.editor();
    auto& note = EditorTestAccess::rootNoteButtons (editor)[4];
    editor.mouseDoubleClick (kestrelwave::testing::mouseEventAt (note, { 5.0f, 5.0f }, 2));
    kestrelwave::testing::pumpMessages (200);

    auto* question = EditorTestAccess::resetPointsAlert (editor);
    ASSERT_NE (question, nullptr);
    EXPECT_FALSE (window.getPeer()->isFocused()) << "the question's own window has the keyboard";

    question->exitModalState (0); // Cancel
    kestrelwave::testing::pumpMessages (600);
    ASSERT_EQ (EditorTestAccess::resetPointsAlert (editor), nullptr);

    EXPECT_TRUE (window.getPeer()->isFocused()) << "nobody else gives the window the keyboard back";
    EXPECT_TRUE (editor.hasKeyboardFocus (true));

    typeCtrlZ();
    EXPECT_TRUE (undoManager().canRedo()) << "Ctrl+Z undid the root change";
}

TEST_F (KeyboardAfterDialogs, KeysReachTheShortcutsWhileNothingHasTheFocus)
{
    // As in a host that keeps the keyboard focus on its own window: JUCE focuses nothing here.
    juce::Component::unfocusAllComponents();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    typeCtrlZ();
    EXPECT_TRUE (undoManager().canRedo()) << "Ctrl+Z undid the root change";
}

TEST_F (KeyboardAfterDialogs, KeysReachAnOpenOverlayWhileNothingHasTheFocus)
{
    auto& editor = open.editor();
    EditorTestAccess::helpButton (editor).setToggleState (true, juce::sendNotificationSync);
    ASSERT_NE (EditorTestAccess::tutorialOverlay (editor), nullptr);

    juce::Component::unfocusAllComponents();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // The tour passes modified keys on: they still reach the shortcuts.
    typeCtrlZ();
    EXPECT_TRUE (undoManager().canRedo()) << "Ctrl+Z undid the root change";
    ASSERT_NE (EditorTestAccess::tutorialOverlay (editor), nullptr);

    EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (EditorTestAccess::tutorialOverlay (editor), nullptr) << "Escape closed the tour";
}
