// The tutorial, the settings panel and the quick guide. Opening them from "?" and the gear, and
// the tour's steps, are still to come; the layout, skin and scale hooks are in place.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/overlays/QuickGuide.h"
#include "editor/overlays/SettingsPanel.h"
#include "editor/overlays/TutorialOverlay.h"
#include "engine/Platform.h"

namespace kestrelwave
{
std::vector<TutorialStep> KestrelwaveAudioProcessorEditor::buildTutorialSteps() const { return {}; }

void KestrelwaveAudioProcessorEditor::toggleTutorial()
{
    helpButton.setToggleState (false, juce::dontSendNotification);
}

void KestrelwaveAudioProcessorEditor::onTutorialStepChanged (int) {}
void KestrelwaveAudioProcessorEditor::onTutorialDismissed() {}
void KestrelwaveAudioProcessorEditor::toggleSettingsPanel() {}

void KestrelwaveAudioProcessorEditor::onSettingsScaleChosen (float scale)
{
    setGuiScale (scale, true);
}

void KestrelwaveAudioProcessorEditor::onSettingsSkinChosen (int index)
{
    skinIndex = juce::jlimit (0, numSkins - 1, index);
    applySkin();
}

float KestrelwaveAudioProcessorEditor::getMaxGuiScale() const { return getRecommendedGuiScale(); }

juce::File KestrelwaveAudioProcessorEditor::getUserDataFolder() const { return platform::getProductDataFolder(); }

void KestrelwaveAudioProcessorEditor::closeSettingsPanel()
{
    settingsPanel.reset();
    repaint();
}

void KestrelwaveAudioProcessorEditor::toggleQuickGuide() {}

void KestrelwaveAudioProcessorEditor::closeQuickGuide()
{
    quickGuide.reset();
    repaint();
}

// Overlays cover the whole editor. Add them as always-on-top children, so that nothing brought to
// the front later (the Anti-Key info bar) can rise above them.
void KestrelwaveAudioProcessorEditor::layoutOverlays()
{
    for (juce::Component* overlay : { static_cast<juce::Component*> (settingsPanel.get()),
                                      static_cast<juce::Component*> (quickGuide.get()) })
    {
        if (overlay != nullptr)
        {
            overlay->setBounds (getLocalBounds());
            overlay->resized();
        }
    }

    // The tour keeps its step while its targets move to the children's new bounds.
    if (tutorialOverlay != nullptr)
    {
        const int step = tutorialOverlay->getCurrentStep();
        tutorialOverlay->scale = guiScale;
        tutorialOverlay->setBounds (getLocalBounds());
        tutorialOverlay->setSteps (buildTutorialSteps(), step);
    }
}
} // namespace kestrelwave
