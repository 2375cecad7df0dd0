// The tutorial, the settings panel and the quick guide: opening them from "?" and the gear, the
// tour's parameter changes, and the callbacks through which the overlays reach the editor.
//
// Every overlay is destroyed from inside one of its own handlers. Each callback is a lambda that
// only forwards its arguments (by value) to a member function here; those member functions reset
// the overlay as their last touch of it and use nothing of the overlay or the lambda afterwards.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "editor/overlays/QuickGuide.h"
#include "editor/overlays/SettingsPanel.h"
#include "editor/overlays/TutorialOverlay.h"
#include "editor/overlays/TutorialSteps.h"
#include "engine/AntiKeyManager.h"
#include "engine/KestrelwaveAudioProcessor.h"
#include "engine/ProductVersion.h"
#include "engine/Platform.h"

namespace kestrelwave
{
namespace
{
juce::String band0SoloId()
{
    return bandParameterId (0, "Solo");
}

// A plain set-and-notify write, without a gesture or an undo transaction name.
void setSwitchParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, bool on)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// Overlays sit above every other child; as always-on-top children nothing brought to the front
// later (the Anti-Key info bar) can rise above them. They answer keys, so they take the keyboard,
// also from a host that embeds the editor.
void showOverlay (juce::Component& editor, juce::Component& overlay, HostKeyboard& keyboard)
{
    overlay.setAlwaysOnTop (true);
    editor.addAndMakeVisible (overlay);
    overlay.setBounds (editor.getLocalBounds());
    keyboard.setEditorReadsKeys (true);
    overlay.toFront (true);
    keyboard.giveKeyboardTo (overlay);
}
} // namespace

//==============================================================================
// Tutorial

std::vector<TutorialStep> KestrelwaveAudioProcessorEditor::buildTutorialSteps() const
{
    TutorialTargets targets;
    targets.firstRootNoteButton = rootNoteButtons.front().getBounds();
    targets.lastRootNoteButton = rootNoteButtons.back().getBounds();
    targets.antiKeyToggleArea = antiKeyToggleArea;
    targets.antiKeyToggle = antiKeyToggle.getBounds();

    for (size_t b = 0; b < bandStrips.size(); ++b)
        if (bandStrips[b] != nullptr)
            targets.bandStrips[b] = bandStrips[b]->getBounds();

    targets.eqCurve = eqCurve.getBounds();

    if (const auto* strip = bandStrips[0].get())
    {
        targets.bandStrip0Origin = strip->getPosition();
        targets.band0GainKnob = strip->getGainKnobBounds();
        targets.band0SatKnob = strip->getSatKnobBounds();
        targets.band0GainCaption = strip->getGainCaptionBounds();
        targets.band0FirstModeButton = strip->getFirstModeButtonBounds();
        targets.band0LastModeButton = strip->getLastModeButtonBounds();
        targets.band0WidthCaption = strip->getSoloWidthLabelBounds();
        targets.band0SoloRangeSlider = strip->getSoloRangeSliderBounds();
        targets.band0ChainViewport = strip->getChainViewportBounds();
    }

    targets.dryWetKnob = dryWetKnob.getBounds();
    targets.makeupKnob = makeupKnob.getBounds();
    targets.levelMeter = levelMeter.getBounds();
    targets.prevPresetButton = prevPresetButton.getBounds();
    targets.initPresetButton = initPresetButton.getBounds();
    targets.settingsButton = settingsButton.getBounds();
    targets.logoArea = logoArea;

    return kestrelwave::buildTutorialSteps (targets);
}

void KestrelwaveAudioProcessorEditor::toggleTutorial()
{
    auto& parameters = processorRef.apvts;

    if (! helpButton.getToggleState())
    {
        // "?" switched off: band 0 ends unsoloed rather than restored; Anti-Key goes back.
        onTutorialDismissed (false);
        return;
    }

    const auto* solo = parameters.getRawParameterValue (band0SoloId());
    const bool soloAtOpening = solo != nullptr && solo->load() > 0.5f;
    savedAntiKeyEnabled = antiKeyManager != nullptr && antiKeyManager->isEnabled();

    tutorialOverlay = std::make_unique<TutorialOverlay>();
    tutorialOverlay->scale = guiScale;
    tutorialOverlay->setSteps (buildTutorialSteps(), 0);
    tutorialOverlay->onStepChanged = [this] (int step) { onTutorialStepChanged (step); };
    tutorialOverlay->onDismiss = [this, soloAtOpening] { onTutorialDismissed (soloAtOpening); };
    showOverlay (*this, *tutorialOverlay, hostKeyboard);
}

void KestrelwaveAudioProcessorEditor::onTutorialStepChanged (int step)
{
    setSwitchParameter (processorRef.apvts, band0SoloId(), step == tutorialSoloWidthStep);

    setAntiKeyForTour (step == tutorialAntiKeyBandsStep);
}

void KestrelwaveAudioProcessorEditor::setAntiKeyForTour (bool enabled)
{
    if (antiKeyManager != nullptr && antiKeyManager->isEnabled() != enabled)
    {
        antiKeyManager->setEnabled (enabled);
        refreshAntiKeyUi();
    }
}

void KestrelwaveAudioProcessorEditor::onTutorialDismissed (bool soloAtOpening)
{
    setSwitchParameter (processorRef.apvts, band0SoloId(), soloAtOpening);
    setAntiKeyForTour (savedAntiKeyEnabled);

    helpButton.setToggleState (false, juce::dontSendNotification);

    // Last: this destroys the callback that brought us here.
    tutorialOverlay.reset();
    repaint();
    takeKeyboardBack();
}

//==============================================================================
// Settings panel

void KestrelwaveAudioProcessorEditor::toggleSettingsPanel()
{
    if (settingsPanel != nullptr)
    {
        closeSettingsPanel();
        return;
    }

    settingsPanel = std::make_unique<SettingsPanel>();
    auto& panel = *settingsPanel;
    panel.versionText = juce::String ("v") + productVersion;
    panel.selectedScale = guiScale;
    panel.selectedSkinIndex = skinIndex;
    panel.onOpenQuickGuide = [this] { toggleQuickGuide(); };
    panel.onScaleChanged = [this] (float scale) { onSettingsScaleChosen (scale); };
    panel.onSkinChanged = [this] (int index) { onSettingsSkinChosen (index); };
    panel.getMaxScale = [this] { return getMaxGuiScale(); };
    panel.getDataFolder = [this] { return getUserDataFolder(); };
    panel.onClose = [this] { closeSettingsPanel(); };
    panel.onOpenUrl = [this] (const juce::URL& url) { externalLinks.openUrl (url); };
    panel.onRevealFile = [this] (const juce::File& file) { externalLinks.revealFile (file); };

    showOverlay (*this, panel, hostKeyboard);
    panel.refreshButtons();
}

void KestrelwaveAudioProcessorEditor::onSettingsScaleChosen (float scale)
{
    setGuiScale (scale, true);

    // The display may allow less than was offered: mark the scale actually applied.
    if (settingsPanel != nullptr)
        settingsPanel->selectedScale = guiScale;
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
    takeKeyboardBack();
}

//==============================================================================
// Quick guide

void KestrelwaveAudioProcessorEditor::toggleQuickGuide()
{
    // We are inside the settings panel's own button click: after this nothing of it is used.
    settingsPanel.reset();

    if (quickGuide != nullptr)
    {
        closeQuickGuide();
        return;
    }

    quickGuide = std::make_unique<QuickGuide>();
    quickGuide->onClose = [this] { closeQuickGuide(); };
    showOverlay (*this, *quickGuide, hostKeyboard);
    repaint();
}

void KestrelwaveAudioProcessorEditor::closeQuickGuide()
{
    quickGuide.reset();
    repaint();
    takeKeyboardBack();
}

//==============================================================================
juce::Component* KestrelwaveAudioProcessorEditor::openOverlay() const noexcept
{
    if (quickGuide != nullptr)
        return quickGuide.get();

    if (settingsPanel != nullptr)
        return settingsPanel.get();

    return tutorialOverlay.get();
}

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
