// Mouse, keyboard and the editor's 100 ms timer.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "components/NativeWindowFocus.h"
#include "components/look/ReadoutText.h"
#include "components/look/SafeNumbers.h"
#include "components/look/Scaling.h"
#include "editor/input/ResetEqPoints.h"
#include "editor/input/UndoShortcuts.h"
#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
namespace
{
// The header band, where the title hover shows and hides the version bubble.
juce::Rectangle<int> headerBand (const juce::Component& editor, float scale)
{
    // The height is clamped to the editor's, and 64 is scaled the same way resized() scales the
    // header.
    return { 0, 0, editor.getWidth(), juce::jmin (editor.getHeight(), scaled (64, scale)) };
}
} // namespace

void KestrelwaveAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    // Only moves over the editor itself count. A pointer over a child component reads as not
    // hovering.
    const bool hovered = e.eventComponent == this && titleArea.contains (e.getPosition());

    // Repaints only when the hover state flips, not on every move.
    if (hovered != titleHovered)
    {
        titleHovered = hovered;
        repaint (headerBand (*this, guiScale));
    }
}

void KestrelwaveAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    // Entering runs the same hover test, so the title lights at once when the pointer enters on
    // it.
    mouseMove (e);
}

void KestrelwaveAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    if (titleHovered)
    {
        titleHovered = false;
        repaint (headerBand (*this, guiScale));
    }
}

void KestrelwaveAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A click on the logo returns even when no URL opener is set, so it never reaches the
    // right-click menu below.
    if (e.eventComponent == this && logoArea.contains (e.getPosition()))
    {
        if (externalLinks.openUrl)
            externalLinks.openUrl (juce::URL (makerWebSite));

        return;
    }

    // Only a right click on a root-note button opens the menu. Any other click ends here.
    if (! e.mods.isRightButtonDown())
        return;

    for (auto& button : rootNoteButtons)
    {
        if (e.eventComponent != &button)
            continue;

        // The menu is asynchronous. The SafePointer lets a callback that arrives after the editor
        // is gone do nothing.
        input::createRootNoteMenu().showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (&button),
            [safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this)] (int result)
            {
                if (safeThis == nullptr)
                    return;

                safeThis->onRootNoteMenuResult (result);
                // The keyboard is reclaimed after the choice is applied, whichever item was
                // picked.
                safeThis->takeKeyboardBack();
            });
        return;
    }
}

void KestrelwaveAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &presetNameLabel)
    {
        openLoadPresetChooser();
        return;
    }

    for (size_t i = 0; i < rootNoteButtons.size(); ++i)
    {
        if (e.eventComponent != &rootNoteButtons[i])
            continue;

        // The note is selected first, so cancelling the question keeps it.
        selectRootNote (static_cast<int> (i));

        // A newer question replaces an open one; the old one's callback then finds itself
        // replaced and leaves the new one alone.
        resetPointsAlert = input::createResetEqPointsQuestion();
        // The raw pointer is kept only to compare against later. It tells the callback whether its
        // alert is still the current one.
        auto* const alert = resetPointsAlert.get();

        alert->enterModalState (true, juce::ModalCallbackFunction::create (
            [safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this), alert] (int result)
            {
                if (safeThis == nullptr)
                    return;

                safeThis->resetEqPointsForKey (result);

                // Resetting only the matching alert keeps a newer question open when an older
                // callback fires.
                if (safeThis->resetPointsAlert.get() == alert)
                    safeThis->resetPointsAlert.reset();

                safeThis->takeKeyboardBack();
            }));
        return;
    }
}

bool KestrelwaveAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Any key that is not undo or redo falls through to false, which leaves it to the host.
    switch (input::undoShortcutFor (key))
    {
        case input::UndoShortcut::undo: onUndoClicked(); return true;
        case input::UndoShortcut::redo: onRedoClicked(); return true;
        case input::UndoShortcut::none: break;
    }

    return false;
}

bool KestrelwaveAudioProcessorEditor::keyPressedWithoutFocus (const juce::KeyPress& key)
{
    // The overlay may close, and be destroyed, from inside its handler; it is not touched again.
    if (auto* overlay = openOverlay(); overlay != nullptr && overlay->keyPressed (key))
        return true;

    // An open overlay gets the key first. Only a key it refuses reaches the undo and redo
    // shortcuts.
    return keyPressed (key);
}

void KestrelwaveAudioProcessorEditor::takeKeyboardBack()
{
    // The editor reads keys itself only while an overlay is open.
    hostKeyboard.setEditorReadsKeys (openOverlay() != nullptr);

    // Posted, so that it runs once the dialog's window is gone and its own focus changes are done.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this)]
    {
        if (safeThis == nullptr)
            return;

        safeThis->hostKeyboard.settle();
        nativefocus::handOverQueuedEvents();
    });
}

void KestrelwaveAudioProcessorEditor::resetEqPointsForKey (int result)
{
    input::applyResetEqPointsAnswer (processorRef, result);
}

void KestrelwaveAudioProcessorEditor::onRootNoteMenuResult (int result)
{
    input::applyRootNoteMenuResult (processorRef, result);
}

void KestrelwaveAudioProcessorEditor::timerCallback()
{
    // Strips may be null. shownBandFrequency gives a default frequency in place of a NaN value.
    for (size_t b = 0; b < bandStrips.size(); ++b)
        if (bandStrips[b] != nullptr)
            bandStrips[b]->formatFrequency (shownBandFrequency (processorRef, static_cast<int> (b)));

    // The value labels are rewritten from the knobs on every tick, without sending notifications.
    dryWetValueLabel.setText (formatDryWetPercent (static_cast<float> (dryWetKnob.getValue())), juce::dontSendNotification);
    makeupValueLabel.setText (formatMakeupDb (static_cast<float> (makeupKnob.getValue())), juce::dontSendNotification);

    updateRootNoteButtons();
    refreshPresetLabel();
    refreshAntiKeyUi();

    // The counter is incremented before the test, so the window position is saved on every tenth
    // tick. At 100 ms per tick, that is about once a second.
    if (++timerTicks > 9)
    {
        timerTicks = 0;
        saveWindowPosition();
    }
}
} // namespace kestrelwave
