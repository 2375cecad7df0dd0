// Root-note buttons, Anti-Key controls and the band captions that follow them.
#include "editor/KestrelwaveAudioProcessorEditor.h"

#include "components/look/ReadoutText.h"
#include "engine/AntiKeyManager.h"
#include "engine/KestrelwaveAudioProcessor.h"

namespace kestrelwave
{
namespace
{
// Indexed by band in step with bandNames by antiKeyBandCaption; the two tables agree on their
// first two entries and differ on the rest by scale mode.
constexpr std::array<const char*, numBands> majorIntervalNames { "Tritone", "Min 2nd", "Min 3rd", "Min 6th", "Min 7th" };
constexpr std::array<const char*, numBands> minorIntervalNames { "Tritone", "Min 2nd", "Maj 3rd", "Maj 6th", "Maj 7th" };

// Packed ARGB values that the caller wraps in juce::Colour for a note button's face and text.
struct NoteButtonColours
{
    juce::uint32 face;
    juce::uint32 text;
};

// Anti-Key colours of a note button by its interval class above the root (0..11): the root, the
// tritone, the minor second, the other clashes of the active scale, the clashes of the other
// scale, and the notes that clash with neither.
NoteButtonColours antiKeyNoteColours (int intervalClass, bool minor)
{
    constexpr juce::uint32 brightText = 0xFFF5E6FF;
    constexpr juce::uint32 mutedText = 0xFFD0D0E0;

    // The search starts at the third entry, so the first two entries of either interval table
    // never match here.
    const auto isIn = [intervalClass] (const std::array<int, numBands>& intervals)
    {
        return std::find (intervals.begin() + 2, intervals.end(), intervalClass) != intervals.end();
    };

    // The checks run top to bottom and the first match wins.
    if (intervalClass == 0)
        return { 0xFF7B1FA2, brightText };
    if (intervalClass == 6)
        return { 0xFF1A0A2E, brightText };
    if (intervalClass == 1)
        return { 0xFF3D1060, brightText };
    // The active scale's table is tried before the other scale's, so an interval found in both
    // gets the active scale's colours.
    if (isIn (minor ? antiKeyMinorIntervals : antiKeyMajorIntervals))
        return { 0xFF3D1060, brightText };
    if (isIn (minor ? antiKeyMajorIntervals : antiKeyMinorIntervals))
        return { 0xFF9C6DB8, mutedText };
    return { 0xFF0D1228, mutedText };
}

// A missing parameter reads as 0, so the callers' "> 0.5f" tests treat it as off.
float rawValue (const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    if (const auto* raw = parameters.getRawParameterValue (id))
        return raw->load();

    return 0.0f;
}
} // namespace

//==============================================================================
juce::String KestrelwaveAudioProcessorEditor::antiKeyBandCaption (int band, bool minor)
{
    // The band is clamped into 0..numBands-1, so band -1 shows the caption of band 0.
    const auto index = static_cast<size_t> (juce::jlimit (0, numBands - 1, band));
    return juce::String (bandNames[index]) + " - " + (minor ? minorIntervalNames : majorIntervalNames)[index];
}

juce::String KestrelwaveAudioProcessorEditor::antiKeyBandDetail (int band, int root, bool minor)
{
    const auto index = static_cast<size_t> (juce::jlimit (0, numBands - 1, band));
    const int interval = (minor ? antiKeyMinorIntervals : antiKeyMajorIntervals)[index];
    // The double modulo keeps the pitch class in 0..11 even when the sum is negative: root 10 with
    // interval 6 gives 16 % 12 = 4, and a sum of -2 gives (-2 + 12) % 12 = 10.
    const int pitchClass = ((root + interval) % 12 + 12) % 12;

    return juce::String (noteNames[static_cast<size_t> (pitchClass)]) + "  "
           + formatBandFrequency (antiKeyBandFrequency (band, root, minor));
}

bool KestrelwaveAudioProcessorEditor::antiKeyIsOn() const
{
    // The test reads the parameter's raw value rather than the manager's isEnabled, and it still
    // requires a manager to exist.
    return antiKeyManager != nullptr && rawValue (processorRef.apvts, ids::antiKeyEnabled) > 0.5f;
}

//==============================================================================
void KestrelwaveAudioProcessorEditor::selectRootNote (int noteIndex)
{
    // The note and the band moves it causes are one undo step ("Root Note Change").
    processorRef.performUndoStep ({}, [this, noteIndex] { rootNoteSelector.setSelectedItemIndex (noteIndex, juce::sendNotificationSync); });
    // The buttons are refreshed directly after the undo step, whether or not a listener on the
    // selector also refreshes them.
    updateRootNoteButtons();
}

void KestrelwaveAudioProcessorEditor::onRootNoteButtonClicked (int noteIndex)
{
    selectRootNote (noteIndex);
}

void KestrelwaveAudioProcessorEditor::onRootNoteSelectorChanged()
{
    // A ComboBox reports -1 when nothing is selected, and in that case the buttons are left as
    // they are.
    if (rootNoteSelector.getSelectedItemIndex() >= 0)
        updateRootNoteButtons();
}

void KestrelwaveAudioProcessorEditor::updateRootNoteButtons()
{
    const int selected = rootNoteSelector.getSelectedItemIndex();
    const bool antiKey = antiKeyIsOn();
    const bool minor = rawValue (processorRef.apvts, ids::antiKeyMinorMode) > 0.5f;
    const auto& skin = skinAt (skinIndex);
    const auto accent = skin.colour (SkinColour::accent);
    const auto accentTint = accent.withAlpha (static_cast<juce::uint8> (0x26));

    for (int i = 0; i < 12; ++i)
    {
        auto& button = rootNoteButtons[static_cast<size_t> (i)];
        const bool isSelected = i == selected;
        button.setToggleState (isSelected, juce::dontSendNotification);

        if (antiKey)
        {
            // This is the button's interval class above the selected root: with root 9, button 2
            // gives (2 - 9) % 12 = -7, and -7 + 12 = 5; the selected button itself gives 0.
            const auto colours = antiKeyNoteColours (((i - selected) % 12 + 12) % 12, minor);
            // In Anti-Key mode the on and off colours are set alike, so only the interval colours
            // tell the buttons apart, not the toggle state.
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (colours.face));
            button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colours.face));
            button.setColour (juce::TextButton::textColourOffId, juce::Colour (colours.text));
            button.setColour (juce::TextButton::textColourOnId, juce::Colour (colours.text));
        }
        else
        {
            // Outside Anti-Key mode the selected button gets accent text on the tinted face, and
            // the others get faded skin text on the control background.
            button.setColour (juce::TextButton::textColourOffId,
                              isSelected ? accent : skin.colour (SkinColour::text).withAlpha (static_cast<juce::uint8> (0xA6)));
            button.setColour (juce::TextButton::buttonOnColourId, accentTint);
            button.setColour (juce::TextButton::buttonColourId,
                              isSelected ? accentTint : skin.colour (SkinColour::controlBackground));
            button.setColour (juce::TextButton::textColourOnId, accent);
        }
    }
}

//==============================================================================
void KestrelwaveAudioProcessorEditor::refreshAntiKeyUi()
{
    // Without a manager nothing here is refreshed, not even the toggle.
    if (antiKeyManager == nullptr)
        return;

    const bool enabled = antiKeyIsOn();
    const int root = antiKeyManager->getRootNote();

    // Each widget is compared before it is set, so a refresh with nothing changed repaints
    // nothing.
    if (antiKeyToggle.getState() != enabled)
        antiKeyToggle.setState (enabled);

    // The curve gives up the info bar's height only when the state really changed, so the
    // layout is not redone on every tick.
    if (enabled != lastAntiKeyLayoutState)
    {
        lastAntiKeyLayoutState = enabled;
        resized();
    }

    // The bar is raised only when it turns visible, and toFront (false) raises it without taking
    // keyboard focus.
    if (enabled && ! antiKeyInfoBar.isVisible())
    {
        antiKeyInfoBar.setVisible (true);
        antiKeyInfoBar.toFront (false);
    }
    else if (! enabled)
    {
        antiKeyInfoBar.setVisible (false);
    }

    // The bar repaints only when the root it shows actually changes.
    if (antiKeyInfoBar.rootNote != root)
    {
        antiKeyInfoBar.rootNote = root;
        antiKeyInfoBar.repaint();
    }

    const bool minor = rawValue (processorRef.apvts, ids::antiKeyMinorMode) > 0.5f;
    // The chip and the presets label show only while Anti-Key is on, but the chip's state is kept
    // in sync even while it is hidden.
    majMinChip.setVisible (enabled);

    if (majMinChip.getState() != minor)
        majMinChip.setState (minor);

    antiKeyPresetsLabel.setVisible (enabled);

    // Button colours depend on both the enabled state and the minor flag, so they are redone on
    // every refresh.
    updateRootNoteButtons();

    for (size_t b = 0; b < bandStrips.size(); ++b)
    {
        if (bandStrips[b] == nullptr)
            continue;

        const int band = static_cast<int> (b);

        // When Anti-Key is off, empty strings clear each strip's caption and detail.
        if (enabled)
            bandStrips[b]->setAntiKeyCaption (antiKeyBandCaption (band, minor), antiKeyBandDetail (band, root, minor));
        else
            bandStrips[b]->setAntiKeyCaption ({}, {});
    }

    if (eqCurve.isAntiKeyMode() != enabled)
        eqCurve.setAntiKeyMode (enabled);
}

void KestrelwaveAudioProcessorEditor::onAntiKeyToggled (bool state)
{
    antiKeyManager->setEnabled (state);
    refreshAntiKeyUi();
}

void KestrelwaveAudioProcessorEditor::onMajMinToggled (bool state)
{
    if (antiKeyManager != nullptr)
    {
        // The minor-mode write is one undo step, and convertTo0to1 maps the real 1 or 0 into the
        // parameter's normalised range before notifying the host.
        processorRef.performUndoStep ({}, [this, state]
        {
            if (auto* parameter = processorRef.apvts.getParameter (ids::antiKeyMinorMode))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (state ? 1.0f : 0.0f));
        });

        // The manager's update runs directly on this thread, before the UI refresh below reads the
        // state.
        antiKeyManager->handleAsyncUpdate();
    }

    // This runs even without a manager, but then refreshAntiKeyUi returns at once.
    refreshAntiKeyUi();
}
} // namespace kestrelwave
