// Mouse, keyboard and the editor's 100 ms timer.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/ReadoutText.h"
#include "editor/Scaling.h"
#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
namespace
{
// The header band, where the title hover shows and hides the version bubble.
juce::Rectangle<int> headerBand (const juce::Component& editor, float scale)
{
    return { 0, 0, editor.getWidth(), juce::jmin (editor.getHeight(), scaled (64, scale)) };
}
} // namespace

void KestrelwaveAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const bool hovered = e.eventComponent == this && titleArea.contains (e.getPosition());

    if (hovered != titleHovered)
    {
        titleHovered = hovered;
        repaint (headerBand (*this, guiScale));
    }
}

void KestrelwaveAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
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
    if (e.eventComponent == this && logoArea.contains (e.getPosition()))
    {
        if (externalLinks.openUrl)
            externalLinks.openUrl (juce::URL (makerWebSite));
    }

    // The right-click menu on a note button comes with the input handling still to be built.
}

void KestrelwaveAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    // The preset label's load dialog and the note buttons' reset question come with the
    // preset and input handling still to be built.
}

bool KestrelwaveAudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

void KestrelwaveAudioProcessorEditor::resetEqPointsForKey (int)
{
}

void KestrelwaveAudioProcessorEditor::onRootNoteMenuResult (int)
{
}

void KestrelwaveAudioProcessorEditor::timerCallback()
{
    for (size_t b = 0; b < bandStrips.size(); ++b)
        if (bandStrips[b] != nullptr)
            bandStrips[b]->formatFrequency (processorRef.getBandFrequency (static_cast<int> (b)));

    dryWetValueLabel.setText (formatDryWetPercent (static_cast<float> (dryWetKnob.getValue())), juce::dontSendNotification);
    makeupValueLabel.setText (formatMakeupDb (static_cast<float> (makeupKnob.getValue())), juce::dontSendNotification);

    updateRootNoteButtons();
    refreshPresetLabel();
    refreshAntiKeyUi();

    if (++timerTicks > 9)
    {
        timerTicks = 0;
        saveWindowPosition();
    }
}
} // namespace kestrelwave
