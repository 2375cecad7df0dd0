/*
 * Tests the editor's input helpers and readout text, mostly without a window. It checks which key
 * presses map to undo or redo, and how band frequencies, the dry/wet mix and makeup gain are
 * formatted. It also checks the buttons of the reset-EQ-points question, and how answering that
 * question or the root note menu moves the band frequencies. Each processor test builds a fresh
 * KestrelwaveAudioProcessor, writes raw parameter values with setRaw and pumps pending messages at
 * the end of each pass.
 */
#include "engine/StateTestHelpers.h"
#include "gui/GuiTestSupport.h"

#include "components/look/ReadoutText.h"
#include "editor/input/ResetEqPoints.h"
#include "editor/input/UndoShortcuts.h"
#include "engine/RootNote.h"

#include <gtest/gtest.h>

using namespace statetest;
using kestrelwave::input::UndoShortcut;

TEST (UndoShortcuts, CtrlZUndoesAndCtrlXRedoes)
{
    using juce::ModifierKeys;
    const auto ctrl = ModifierKeys::ctrlModifier;

    // Each row gives a key code, a modifier mask, the shortcut expected and a label printed on
    // failure. The lowercase rows cover the key code arriving lowercase while Ctrl is held. Shift
    // on top of Ctrl+Z still undoes, while Z alone, Shift+Z or Alt+Z map to nothing.
    struct Case { int keyCode; int modifiers; UndoShortcut expected; const char* what; };
    const Case cases[] = {
        { 'Z', ctrl, UndoShortcut::undo, "Ctrl+Z" },
        { 'z', ctrl, UndoShortcut::undo, "Ctrl+z (as X11 reports it)" },
        { 'Z', ctrl | ModifierKeys::shiftModifier, UndoShortcut::undo, "Ctrl+Shift+Z" },
        { 'X', ctrl, UndoShortcut::redo, "Ctrl+X" },
        { 'x', ctrl, UndoShortcut::redo, "Ctrl+x" },
        { 'Y', ctrl, UndoShortcut::none, "Ctrl+Y is not bound" },
        { 'y', ctrl, UndoShortcut::none, "Ctrl+y" },
        { 'Z', 0, UndoShortcut::none, "Z" },
        { 'Z', ModifierKeys::shiftModifier, UndoShortcut::none, "Shift+Z" },
        { 'Z', ModifierKeys::altModifier, UndoShortcut::none, "Alt+Z" },
        { 'C', ctrl, UndoShortcut::none, "Ctrl+C" },
    };

    // The third KeyPress argument is the text character, left at 0, so only the key code and the
    // modifiers decide the result.
    for (const auto& c : cases)
        EXPECT_EQ (kestrelwave::input::undoShortcutFor (juce::KeyPress (c.keyCode, ModifierKeys (c.modifiers), 0)), c.expected) << c.what;
}

TEST (ReadoutText, BandFrequenciesAtTheDefaults)
{
    KestrelwaveAudioProcessor p;
    // The default bands double from one to the next, so each is an octave above the band before
    // it.
    const char* expected[] = { "32.7 Hz", "65.4 Hz", "130.8 Hz", "261.6 Hz", "523.3 Hz" };

    for (int band = 0; band < 5; ++band)
        EXPECT_EQ (kestrelwave::formatBandFrequency (p.getBandFrequency (band)), expected[band]);

    // At 1000 Hz and above the readout switches to kHz with two decimals, so 1244.5079 gives "1.24
    // kHz". Below 1000 Hz it stays in Hz with one decimal, so 20 gives "20.0 Hz".
    EXPECT_EQ (kestrelwave::formatBandFrequency (1244.5079), "1.24 kHz");
    EXPECT_EQ (kestrelwave::formatBandFrequency (1000.0), "1.00 kHz");
    EXPECT_EQ (kestrelwave::formatBandFrequency (20000.0), "20.00 kHz");
    EXPECT_EQ (kestrelwave::formatBandFrequency (20.0), "20.0 Hz");
}

TEST (ReadoutText, MixAndMakeup)
{
    EXPECT_EQ (kestrelwave::formatDryWetPercent (1.0f), "100%");
    EXPECT_EQ (kestrelwave::formatDryWetPercent (0.0f), "0%");
    // The mix is rounded to a whole percent: 0.333 is 33.3%, which reads "33%".
    EXPECT_EQ (kestrelwave::formatDryWetPercent (0.333f), "33%");

    EXPECT_EQ (kestrelwave::formatMakeupDb (0.0f), "+0.0dB");
    EXPECT_EQ (kestrelwave::formatMakeupDb (-3.5f), "-3.5dB");
    EXPECT_EQ (kestrelwave::formatMakeupDb (12.0f), "+12.0dB");
    EXPECT_EQ (kestrelwave::formatMakeupDb (-12.0f), "-12.0dB");
    // Negative zero reads as "+0.0dB", but -0.04 keeps its minus sign even though it rounds to
    // 0.0. The sign therefore comes from the value before rounding, with -0.0 counted as not
    // negative.
    EXPECT_EQ (kestrelwave::formatMakeupDb (-0.0f), "+0.0dB");
    EXPECT_EQ (kestrelwave::formatMakeupDb (-0.04f), "-0.0dB");
}

TEST (ResetEqPoints, TheQuestionAsksWithConfirmAndCancel)
{
    // The alert window talks to the X server when it is made.
    ASSERT_TRUE (kestrelwave::testing::installLenientXErrorHandler());
    const auto alert = kestrelwave::input::createResetEqPointsQuestion();
    EXPECT_EQ (alert->getName(), "Reset EQ Points");
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    ASSERT_EQ (alert->getNumButtons(), 2);

    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    // Only TextButton children are collected, in child order. The first of them is taken as
    // Confirm and the second as Cancel.
    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_EQ (buttons[0]->getButtonText(), "Confirm");
    // The command IDs are the results the question returns: 1 for Confirm, which Return also
    // triggers, and 0 for Cancel, which Escape also triggers.
    EXPECT_EQ (buttons[0]->getCommandID(), 1);
    EXPECT_TRUE (buttons[0]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (buttons[1]->getButtonText(), "Cancel");
    EXPECT_EQ (buttons[1]->getCommandID(), 0);
    EXPECT_TRUE (buttons[1]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// Confirm puts every band on the root's pitch in its own octave; Cancel (or a closed question)
// leaves them where they are.
TEST (ResetEqPoints, ConfirmSnapsTheBandsAndCancelDoesNot)
{
    // Cancel runs first, then Confirm, each on its own fresh processor.
    for (const int answer : { kestrelwave::input::cancelResult, kestrelwave::input::confirmResult })
    {
        KestrelwaveAudioProcessor p;
        // Root note 2 makes the confirmed targets differ from the default band frequencies.
        setRaw (p, "rootNote", 2.0f);
        pumpMessages();

        for (int band = 0; band < 5; ++band)
            setRaw (p, kestrelwave::bandParameterId (band, "FreqHz"), 700.0f + 100.0f * static_cast<float> (band));

        kestrelwave::input::applyResetEqPointsAnswer (p, answer);

        for (int band = 0; band < 5; ++band)
        {
            // On Confirm, band b lands on note 2 in octave b + 1. On Cancel the bands keep 700,
            // 800, 900, 1000 and 1100 Hz.
            const auto expected = answer == kestrelwave::input::confirmResult ? kestrelwave::noteToFrequency (2, band + 1)
                                                                               : 700.0 + 100.0 * band;
            EXPECT_NEAR (bandFreq (p, band), expected, 0.01) << "answer " << answer << ", band " << band;
        }

        pumpMessages();
    }
}

TEST (ResetEqPoints, TheRootNoteMenuResetsOnlyForItsItem)
{
    // Result 0 stands for a menu closed without a choice and result 1 for the reset item. Only 1
    // moves band 2, to note 0 in octave 3, since the root is left as it was.
    for (const int result : { 0, 1 })
    {
        KestrelwaveAudioProcessor p;
        setRaw (p, "band2FreqHz", 700.0f);
        kestrelwave::input::applyRootNoteMenuResult (p, result);
        EXPECT_NEAR (bandFreq (p, 2), result == 1 ? kestrelwave::noteToFrequency (0, 3) : 700.0, 0.01);
        pumpMessages();
    }

    const auto menu = kestrelwave::input::createRootNoteMenu();
    // The root note menu has exactly two items.
    EXPECT_EQ (menu.getNumItems(), 2);
}
