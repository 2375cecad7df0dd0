// The editor's mouse handling on the note buttons and the title, and its 100 ms refresh.
#include "tests/gui/EditorTestSupport.h"

#include "engine/RootNote.h"

#include <gtest/gtest.h>

using namespace kestrelwave;
using namespace kestrelwave::testing;
using Access = EditorTestAccess;

namespace
{
bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

void moveBandsOffTheKey (OpenEditor& open)
{
    for (int band = 0; band < numBands; ++band)
        open.setRaw (bandParameterId (band, "FreqHz"), 700.0f + 100.0f * static_cast<float> (band));

    pumpMessages (30);
}

std::vector<float> snappedFrequencies (int root)
{
    std::vector<float> frequencies;

    for (int band = 0; band < numBands; ++band)
        frequencies.push_back (static_cast<float> (noteToFrequency (root, band + 1)));

    return frequencies;
}

void expectFrequencies (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t band = 0; band < actual.size(); ++band)
        EXPECT_NEAR (actual[band], expected[band], 0.01f) << what << ", band " << band;
}
} // namespace

// A double click on a note selects it first; the question that follows resets the band
// frequencies for the new key only when confirmed (Return), and Escape leaves them.
TEST (EditorResetQuestion, DoubleClickSelectsTheNoteThenConfirmOrCancel)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the question is a window of its own";

    installLenientXErrorHandler();
    OpenEditor open;
    auto& e = open.editor();
    auto& notes = Access::rootNoteButtons (e);

    struct Case { int note; juce::KeyPress answer; bool resets; };
    const Case cases[] = {
        { 4, juce::KeyPress (juce::KeyPress::escapeKey), false },
        { 9, juce::KeyPress (juce::KeyPress::returnKey), true },
    };

    for (const auto& c : cases)
    {
        moveBandsOffTheKey (open);
        e.mouseDoubleClick (mouseEventAt (notes[static_cast<size_t> (c.note)], { 5.0f, 5.0f }, 2));
        EXPECT_EQ (open.raw (ids::rootNote), static_cast<float> (c.note)) << "selected before the question";
        EXPECT_TRUE (notes[static_cast<size_t> (c.note)].getToggleState());

        auto* alert = Access::resetPointsAlert (e);
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->isCurrentlyModal());
        EXPECT_EQ (alert->getName(), "Reset EQ Points");

        pumpMessages (30); // the root move of the selection lands
        const auto beforeAnswer = open.bandFrequencies();

        EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (c.answer)); // as the key reaches it
        pumpMessages (50);

        EXPECT_EQ (Access::resetPointsAlert (e), nullptr) << "released once answered";
        EXPECT_EQ (modalCount(), 0);
        EXPECT_EQ (open.raw (ids::rootNote), static_cast<float> (c.note)) << "the answer keeps the note";
        expectFrequencies (open.bandFrequencies(), c.resets ? snappedFrequencies (c.note) : beforeAnswer,
                           c.resets ? "confirmed" : "cancelled");
    }
}

// A newer question replaces an open one; the replaced one's answer must not take the new one
// with it. Closing the editor with a question open leaves nothing behind.
TEST (EditorResetQuestion, ANewerQuestionReplacesTheOldAndClosingEndsIt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the question is a window of its own";

    installLenientXErrorHandler();
    OpenEditor open;
    auto& e = open.editor();
    auto& notes = Access::rootNoteButtons (e);

    e.mouseDoubleClick (mouseEventAt (notes[2], { 5.0f, 5.0f }, 2));
    const juce::Component::SafePointer<juce::Component> first (Access::resetPointsAlert (e));
    e.mouseDoubleClick (mouseEventAt (notes[7], { 5.0f, 5.0f }, 2));
    auto* second = Access::resetPointsAlert (e);

    EXPECT_EQ (first, nullptr) << "the first question is gone";
    ASSERT_NE (second, nullptr);
    pumpMessages (50); // the first question's callback runs (dismissed)
    EXPECT_EQ (Access::resetPointsAlert (e), second);
    EXPECT_TRUE (second->isCurrentlyModal());
    EXPECT_EQ (open.raw (ids::rootNote), 7.0f);

    moveBandsOffTheKey (open);
    const auto frequencies = open.bandFrequencies();
    open.close();
    pumpMessages (50);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (open.bandFrequencies(), frequencies);
}

// A right click on a note button offers the menu whose one item snaps the bands to the root; a
// left click offers nothing and a dismissed menu changes nothing.
TEST (EditorRootNoteMenu, RightClickOffersTheResetItem)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the menu is a window of its own";

    installLenientXErrorHandler();
    OpenEditor open;
    auto& e = open.editor();
    auto& note = Access::rootNoteButtons (e)[5];
    const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    open.setRaw (ids::rootNote, 5.0f);
    pumpMessages (30);

    e.mouseDown (mouseEventAt (note, { 5.0f, 5.0f }));
    EXPECT_EQ (modalCount(), 0) << "a left click shows no menu";

    // Dismissed, then chosen with the keyboard.
    for (const bool choose : { false, true })
    {
        moveBandsOffTheKey (open);
        const auto offKey = open.bandFrequencies();

        e.mouseDown (mouseEventAt (note, { 5.0f, 5.0f }, 1, {}, rightButton));
        ASSERT_EQ (modalCount(), 1);
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);

        if (choose)
        {
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            juce::PopupMenu::dismissAllActiveMenus();
        }

        pumpMessages (50);
        EXPECT_EQ (modalCount(), 0);
        expectFrequencies (open.bandFrequencies(), choose ? snappedFrequencies (5) : offKey, choose ? "chosen" : "dismissed");
    }

    // The editor closes with the menu open; the item chosen afterwards finds no editor and no
    // button, and changes nothing.
    moveBandsOffTheKey (open);
    const auto offKey = open.bandFrequencies();
    e.mouseDown (mouseEventAt (note, { 5.0f, 5.0f }, 1, {}, rightButton));
    ASSERT_EQ (modalCount(), 1);
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    open.close();
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (open.bandFrequencies(), offKey);
}

// The version bubble: entering the title shows it as moving onto it does; leaving the editor
// hides it.
TEST (EditorTitleHover, EnterAndExit)
{
    OpenEditor open;
    auto& e = open.editor();
    const auto title = Access::titleArea (e);

    e.mouseEnter (mouseEventAt (e, title.getCentre().toFloat()));
    EXPECT_TRUE (Access::titleHovered (e));
    e.mouseExit (mouseEventAt (e, { -1.0f, -1.0f }));
    EXPECT_FALSE (Access::titleHovered (e));

    e.mouseEnter (mouseEventAt (e, title.getBottomRight().toFloat()));
    EXPECT_FALSE (Access::titleHovered (e)) << "right and bottom edges are outside";
    e.mouseEnter (mouseEventAt (e, title.getTopLeft().toFloat()));
    EXPECT_TRUE (Access::titleHovered (e)) << "left and top edges are inside";
}

// Each tick writes the band strips' frequencies, the master read-outs and the preset name.
TEST (EditorTimer, RefreshesTheReadoutsAndThePresetName)
{
    OpenEditor open;
    auto& e = open.editor();

    open.setRaw (bandParameterId (0, "FreqHz"), 87.3f);
    open.setRaw (bandParameterId (2, "FreqHz"), 1234.5f);
    open.setRaw (bandParameterId (4, "FreqHz"), 4321.0f);
    open.setRaw (ids::masterDryWet, 1.0f);
    open.setRaw (ids::masterMakeup, 0.0f);
    open.processor->setPresetName ("Late Night");
    e.timerCallback();

    EXPECT_EQ (Access::bandStrip (e, 0)->getFrequencyLabel().getText(), "87.3 Hz");
    EXPECT_EQ (Access::bandStrip (e, 2)->getFrequencyLabel().getText(), "1.23 kHz");
    EXPECT_EQ (Access::bandStrip (e, 4)->getFrequencyLabel().getText(), "4.32 kHz");
    EXPECT_EQ (Access::dryWetValueLabel (e).getText(), "100%");
    EXPECT_EQ (Access::makeupValueLabel (e).getText(), "+0.0dB");
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Late Night");

    open.processor->setPresetName ("");
    e.timerCallback();
    EXPECT_EQ (Access::presetNameLabel (e).getText(), "Default");
}
