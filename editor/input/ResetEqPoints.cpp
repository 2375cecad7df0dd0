#include "editor/input/ResetEqPoints.h"

#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave::input
{
std::unique_ptr<juce::AlertWindow> createResetEqPointsQuestion()
{
    auto alert = std::make_unique<juce::AlertWindow> ("Reset EQ Points",
                                                      "Reset all EQ points to default positions for this key?",
                                                      juce::MessageBoxIconType::QuestionIcon);
    alert->addButton ("Confirm", confirmResult, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    return alert;
}

void applyResetEqPointsAnswer (KestrelwaveAudioProcessor& processor, int result)
{
    if (result != confirmResult)
        return;

    // One undo step, and one for a host's state save or load on another thread.
    processor.performUndoStep (resetEqPointsTransaction, [&processor] { processor.snapBandsToRoot(); });
}

juce::PopupMenu createRootNoteMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Root Note");
    menu.addItem (resetBandOffsetsMenuItem, "Reset All Band Offsets to Harmonic Defaults");
    return menu;
}

void applyRootNoteMenuResult (KestrelwaveAudioProcessor& processor, int result)
{
    // The five band moves reach a host's state save together.
    if (result == resetBandOffsetsMenuItem)
        processor.withStateLock ([&processor] { processor.snapBandsToRoot(); });
}
} // namespace kestrelwave::input
