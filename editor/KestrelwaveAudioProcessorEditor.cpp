#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "components/look/Fonts.h"
#include "editor/overlays/QuickGuide.h"
#include "editor/overlays/SettingsPanel.h"
#include "editor/overlays/TutorialOverlay.h"
#include "engine/AntiKeyManager.h"
#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
namespace
{
void setUpMasterKnob (KnobWithInput& knob, juce::Label& caption, const juce::String& captionText, juce::Label& valueLabel,
                      juce::Component& owner)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    owner.addAndMakeVisible (knob);

    // The column is only as wide as the knob: without JUCE's 5-pixel side margins "MkUp" and
    // "+12.0dB" fit it whole at every scale (squeezed a little at 75 % rather than cut).
    const juce::BorderSize<int> noSideMargins (1, 0, 1, 0);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setFont (makeFont (10.0f));
    caption.setJustificationType (juce::Justification::centred);
    caption.setBorderSize (noSideMargins);
    owner.addAndMakeVisible (caption);

    valueLabel.setFont (makeFont (9.0f));
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setBorderSize (noSideMargins);
    owner.addAndMakeVisible (valueLabel);
}

void setUpTextButton (juce::TextButton& button, const juce::String& text, std::function<void()> onClick,
                      juce::Component& owner)
{
    button.setButtonText (text);
    button.onClick = std::move (onClick);
    owner.addAndMakeVisible (button);
}
} // namespace

KestrelwaveAudioProcessorEditor::KestrelwaveAudioProcessorEditor (KestrelwaveAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      eqCurve (processorToEdit),
      levelMeter (processorToEdit),
      presetManager (processorToEdit)
{
    using Apvts = juce::AudioProcessorValueTreeState;
    auto& parameters = processorRef.apvts;

    setLookAndFeel (&lookAndFeel);

    antiKeyManager = std::make_unique<AntiKeyManager> (processorRef);

    addAndMakeVisible (antiKeyToggle);
    addChildComponent (antiKeyInfoBar);

    antiKeyPresetsLabel.setText ("Anti-Key Presets", juce::dontSendNotification);
    antiKeyPresetsLabel.setFont (makeFont (9.5f, true));
    antiKeyPresetsLabel.setJustificationType (juce::Justification::centred);
    antiKeyPresetsLabel.setColour (juce::Label::textColourId, juce::Colour (antiKeyLilac));
    addChildComponent (antiKeyPresetsLabel);

    antiKeyToggle.onToggle = [this] (bool state) { onAntiKeyToggled (state); };
    antiKeyToggle.setState (antiKeyManager->isEnabled());

    addChildComponent (majMinChip);
    majMinChip.onToggle = [this] (bool state) { onMajMinToggled (state); };
    majMinChip.setState (antiKeyManager->isMinorMode());

    for (size_t i = 0; i < rootNoteButtons.size(); ++i)
    {
        auto& button = rootNoteButtons[i];
        button.setButtonText (noteNames[i]);
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { onRootNoteButtonClicked (static_cast<int> (i)); };
        addAndMakeVisible (button);
        button.addMouseListener (this, false);
    }

    for (size_t i = 0; i < noteNames.size(); ++i)
        rootNoteSelector.addItem (noteNames[i], static_cast<int> (i) + 1);

    addChildComponent (rootNoteSelector);
    rootNoteAttachment = std::make_unique<Apvts::ComboBoxAttachment> (parameters, ids::rootNote, rootNoteSelector);
    rootNoteSelector.onChange = [this] { onRootNoteSelectorChanged(); };

    setUpMasterKnob (dryWetKnob, dryWetLabel, "D/W", dryWetValueLabel, *this);
    dryWetAttachment = std::make_unique<Apvts::SliderAttachment> (parameters, ids::masterDryWet, dryWetKnob);

    setUpMasterKnob (makeupKnob, makeupLabel, "MkUp", makeupValueLabel, *this);
    makeupAttachment = std::make_unique<Apvts::SliderAttachment> (parameters, ids::masterMakeup, makeupKnob);

    bypassButton.setButtonText ("BYPASS");
    bypassButton.setClickingTogglesState (true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<Apvts::ButtonAttachment> (parameters, ids::globalBypass, bypassButton);

    setUpTextButton (settingsButton, {}, [this] { toggleSettingsPanel(); }, *this);

    helpButton.setClickingTogglesState (true);
    setUpTextButton (helpButton, "?", [this] { toggleTutorial(); }, *this);

    addAndMakeVisible (eqCurve);

    for (size_t b = 0; b < bandStrips.size(); ++b)
    {
        bandStrips[b] = std::make_unique<BandControlComponent> (parameters, processorRef, static_cast<int> (b));
        bandStrips[b]->setShowBandTint (true);
        addAndMakeVisible (*bandStrips[b]);
    }

    addAndMakeVisible (levelMeter);

    setUpTextButton (prevPresetButton, "<", [this] { selectPreviousPreset(); }, *this);
    setUpTextButton (nextPresetButton, ">", [this] { selectNextPreset(); }, *this);
    setUpTextButton (savePresetButton, "Save", [this] { openSavePresetChooser(); }, *this);
    setUpTextButton (browsePresetButton, "Browse", [this] { openLoadPresetChooser(); }, *this);
    setUpTextButton (initPresetButton, "Init", [this] { initPreset(); }, *this);

    setUpTextButton (undoButton, "Undo", [this] { onUndoClicked(); }, *this);
    setUpTextButton (redoButton, "Redo", [this] { onRedoClicked(); }, *this);

    presetNameLabel.setText ("Default", juce::dontSendNotification);
    presetNameLabel.setFont (makeFont (11.0f));
    presetNameLabel.setJustificationType (juce::Justification::centred);
    presetNameLabel.addMouseListener (this, false);
    addAndMakeVisible (presetNameLabel);

    presetManager.showPresetName = [this] (const juce::String& name) { presetNameLabel.setText (name, juce::dontSendNotification); };
    presetManager.isAntiKeyFolderCurrent = [this] { return antiKeyIsOn(); };
    presetManager.onDialogClosed = [this] { takeKeyboardBack(); };

    applySkin();
    scanPresetFolder();
    updateRootNoteButtons();
    refreshPresetLabel();
    writeFactoryAntiKeyPresets();
    refreshAntiKeyUi();
    loadGuiScale();

    setWantsKeyboardFocus (true);
    startTimer (100);

    // The views tick from the window's vertical blank, and not at all until the window shows.
    eqCurve.setTickedByOwner (true);
    levelMeter.setTickedByOwner (true);

    for (auto& strip : bandStrips)
        strip->setTickedByOwner (true);

    stopTimer();
    windowClock.setHidden (! showingWatch.isShowing());
    setRefreshPaused (! showingWatch.isShowing());

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KestrelwaveAudioProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->restoreWindowPosition();
    });
}

KestrelwaveAudioProcessorEditor::~KestrelwaveAudioProcessorEditor()
{
    // Closing the window during the tour puts back what the tour changed, as ending it does, so
    // the host's project keeps neither a soloed band nor moved bands. The callback is copied
    // because the call destroys the overlay that holds it.
    if (tutorialOverlay != nullptr)
        if (auto dismissTour = tutorialOverlay->onDismiss)
            dismissTour();

    stopTimer();
    setRefreshPaused (true);

    // No child may keep painting with the look-and-feel member, which goes before the bases do.
    setLookAndFeel (nullptr);
}

void KestrelwaveAudioProcessorEditor::setRefreshPaused (bool shouldPause)
{
    if (shouldPause == refreshPaused)
        return;

    refreshPaused = shouldPause;

    // Resuming catches every view up and repaints it.
    eqCurve.setRefreshPaused (shouldPause);
    levelMeter.setRefreshPaused (shouldPause);

    for (auto& strip : bandStrips)
        if (strip != nullptr)
            strip->setRefreshPaused (shouldPause);

    if (refreshPaused)
        return;

    // A catch-up of the labels and buttons; the window position keeps its own count of ticks.
    const auto ticksBefore = timerTicks;
    timerCallback();
    timerTicks = ticksBefore;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    curveCadence.restartAt (now);
    stripCadence.restartAt (now);
    editorCadence.restartAt (now);
}

bool KestrelwaveAudioProcessorEditor::Cadence::isDue (double nowMs) noexcept
{
    constexpr double earlyToleranceMs = 4.0;

    if (nowMs + earlyToleranceMs < dueMs)
        return false;

    dueMs = nowMs - dueMs > periodMs ? nowMs + periodMs : dueMs + periodMs;
    return true;
}

void KestrelwaveAudioProcessorEditor::onVerticalBlank()
{
    // The blank goes on while the window is minimised or unmapped: that is when to look. Once
    // every window is hidden it comes a few times a second only, and each one looks.
    const auto slowest = WindowClock::getRate() == WindowClock::Rate::hidden;
    const auto looked = refreshPaused && slowest ? showingWatch.check() : showingWatch.poll();

    if (looked || ! refreshPaused)
        windowClock.update();

    if (refreshPaused)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (curveCadence.isDue (now))
    {
        eqCurve.timerCallback();
        levelMeter.timerCallback();

        for (auto& strip : bandStrips)
            if (auto& compCurve = strip->getChainList().getCompCurve(); compCurve.isVisible())
                compCurve.timerCallback();
    }

    if (stripCadence.isDue (now))
        for (auto& strip : bandStrips)
            strip->timerCallback();

    if (editorCadence.isDue (now))
        timerCallback();
}

// Defined with the editor rather than in the engine, so the engine depends on nothing above it.
juce::AudioProcessorEditor* KestrelwaveAudioProcessor::createEditor()
{
    return new KestrelwaveAudioProcessorEditor (*this);
}

} // namespace kestrelwave
