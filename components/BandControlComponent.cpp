/*
 * A control strip for one EQ band: it builds the band's buttons, combo boxes, knobs, solo range
 * slider and module chain list, binds them to the band's parameters by suffix, and paints a header
 * with the band name or an Anti-Key caption and an enable light. A refresh timer (timerCallback)
 * reads the bound controls back to light the mode button, show the slope row, repaint the header
 * and dim the body when the band is off. While the band is soloed, each tick turns the range
 * slider's handles into band-pass edges in Hz and stores them in the processor's per-band atomics.
 * Un-soloing stores 0/0 and closes any open "SoloWidth" gesture. The strip's own actions write
 * parameters rather than controls, so the change comes back to the controls through their
 * attachments.
 */
#include "components/BandControlComponent.h"

#include "components/SoloRange.h"
#include "components/look/Fonts.h"
#include "components/look/ReadoutText.h"
#include "components/look/SafeNumbers.h"
#include "components/look/TextContrast.h"
#include "engine/KestrelwaveAudioProcessor.h"

#include <cmath>
#include <cstdint>

namespace kestrelwave
{
namespace
{
// Octave steps are clamped into this range, so 15 kHz stepped up gives 20 kHz and not 30 kHz.
constexpr float minimumFrequencyHz = 20.0f;
constexpr float maximumFrequencyHz = 20000.0f;
// The top "FilterSlope" choice index: the upper bound for both readChoice and stepFilterSlope's
// clamp.
constexpr int maximumSlopeIndex = 6;

// Mode button order on screen, and the "Mode" value each one selects.
constexpr std::array<const char*, 4> modeButtonTexts { "HPF", "Shelf", "Bell", "LPF" };
// Button i writes modeButtonValues[i], for example "Shelf", second on screen, writes 2, the Shelf
// item's index. modeButtonForIndex below is its inverse, so the two tables must change together.
constexpr std::array<int, 4> modeButtonValues { 0, 2, 3, 1 };

// The lit mode button for a selected "Mode" item index (HPF, LPF, Shelf, Bell).
int modeButtonForIndex (int index) noexcept
{
    // Inverse of modeButtonValues: item 1 (LPF) lights button 3, item 2 (Shelf) lights button 1.
    // The default case covers Bell (3) and also -1, no selection, which lights Bell as well.
    switch (index)
    {
        case 0: return 0;
        case 1: return 3;
        case 2: return 1;
        default: return 2;
    }
}

// The Anti-Key caption ("Definition - Min 2nd") is there to name the interval, so the interval
// always shows whole: the font shrinks to fit, down to the size of the detail line under it, and
// where that is still too wide the band name is shortened before the " - ".
struct FittedCaption
{
    juce::Font font;
    juce::String text;
};

// Tries, in order: the full caption at 14 * scale, then the same text shrunk in 0.25 steps down to
// 10 * scale (16 sizes at scale 1), then, at the floor size, the band name cut shorter and
// shorter.
FittedCaption fitAntiKeyCaption (const juce::String& caption, float width, float scale)
{
    const float fullHeight = 14.0f * scale;
    const float floorHeight = 10.0f * scale;
    const auto fits = [width] (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text) <= width; };
    auto font = makeFont (fullHeight, true);

    if (fits (font, caption))
        return { font, caption };

    for (float height = fullHeight - 0.25f; height >= floorHeight; height -= 0.25f)
        if (fits (font = makeFont (height, true), caption))
            return { font, caption };

    font = makeFont (floorHeight, true);
    // lastIndexOf gives -1 when there is no " - ", and 0 when the caption starts with it. Either
    // way there is no name to shorten, so the caption is returned at the floor size even if it is
    // too wide.
    const int split = caption.lastIndexOf (" - ");

    if (split <= 0)
        return { font, caption };

    const auto name = caption.substring (0, split);
    const auto interval = caption.substring (split);
    const auto ellipsis = juce::String::charToString (static_cast<juce::juce_wchar> (0x2026));

    // Drops one character of the name per pass and trims trailing spaces before the ellipsis, e.g.
    // "Definition - Min 2nd" becomes "Definitio… - Min 2nd", then "Definiti… - Min 2nd", down to
    // "D… - Min 2nd".
    for (int keep = name.length() - 1; keep > 0; --keep)
    {
        const auto shortened = name.substring (0, keep).trimEnd() + ellipsis + interval;

        if (fits (font, shortened))
            return { font, shortened };
    }

    // Even one character of the name did not fit: the name goes, and so do the three characters of
    // " - ", leaving just the interval, e.g. "Min 2nd".
    return { font, interval.substring (3) };
}
} // namespace

// Controls are set up and made children first, and the attachments only come after. The solo
// callback is installed last, so the constructor's own setup cannot reach timerCallback through
// it.
BandControlComponent::BandControlComponent (juce::AudioProcessorValueTreeState& parametersToUse,
                                            KestrelwaveAudioProcessor& processorToUse, int band)
    : RefreshTimer (*this, timerIntervalMs),
      parameters (parametersToUse),
      processor (processorToUse),
      bandIndex (band),
      chainList (*this, parametersToUse, band)
{
    // Kept hidden: a click on the header toggles the band (mouseDown), and this button only
    // mirrors "Enabled" through its attachment.
    addChildComponent (enableButton);
    enableButton.setClickingTogglesState (true);

    soloButton.setClickingTogglesState (true);
    addAndMakeVisible (soloButton);

    msModeBox.addItem ("Stereo", 1);
    msModeBox.addItem ("Mid", 2);
    msModeBox.addItem ("Side", 3);
    // Only a starting value: the attachment made in createAttachments sets the selection from
    // "MSMode".
    msModeBox.setSelectedItemIndex (0, juce::dontSendNotification);
    addAndMakeVisible (msModeBox);

    frequencyLabel.setFont (makeFont (11.0f));
    frequencyLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (frequencyLabel);

    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        auto& button = modeButtons[i];
        button.setButtonText (modeButtonTexts[i]);
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { onModeButton (static_cast<int> (i)); };
        addAndMakeVisible (button);
    }

    modeBox.addItem ("HPF", 1);
    modeBox.addItem ("LPF", 2);
    modeBox.addItem ("Shelf", 3);
    modeBox.addItem ("Bell", 4);
    // modeBox stays hidden. Its ComboBoxAttachment tracks "Mode", and each change relights the
    // mode buttons and shows or hides the slope row.
    modeBox.onChange = [this] {
        syncModeButtons();
        updateSlopeLabel();
    };
    addChildComponent (modeBox);

    slopeDownButton.setClickingTogglesState (false);
    slopeDownButton.onClick = [this] { stepFilterSlope (-1); };
    addChildComponent (slopeDownButton);
    slopeUpButton.setClickingTogglesState (false);
    slopeUpButton.onClick = [this] { stepFilterSlope (1); };
    addChildComponent (slopeUpButton);

    slopeLabel.setFont (makeFont (9.0f, true));
    slopeLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (slopeLabel);

    initKnob (gainKnob, gainCaption, "GAIN");
    initKnob (qKnob, qCaption, "Q");
    initKnob (satKnob, satCaption, "SAT");

    soloWidthLabel.setFont (makeFont (8.0f));
    soloWidthLabel.setJustificationType (juce::Justification::centredRight);
    // The label is 14 px wide: the default 5 px side borders would leave too little for the "W".
    soloWidthLabel.setBorderSize (juce::BorderSize<int> (0));
    addChildComponent (soloWidthLabel);

    addChildComponent (soloRangeSlider);
    // The handles start from the processor's "SoloWidth". The fields are set directly, before
    // onRangeChanged exists, so nothing is written back.
    placeSoloHandlesFromWidth();
    soloRangeSlider.onRangeChanged = [this] (float low, float high) { onSoloRangeChanged (low, high); };
    soloRangeSlider.onGestureStarted = [this] { beginSoloWidthGesture(); };
    soloRangeSlider.onGestureEnded = [this] { endSoloWidthGesture(); };

    octaveDownButton.setClickingTogglesState (false);
    octaveDownButton.onClick = [this] { octaveDown(); };
    addAndMakeVisible (octaveDownButton);
    octaveUpButton.setClickingTogglesState (false);
    octaveUpButton.onClick = [this] { octaveUp(); };
    addAndMakeVisible (octaveUpButton);

    // The viewport does not own the chain list (false): it is a member of this component.
    chainList.processor = &processor;
    chainViewport.setViewedComponent (&chainList, false);
    chainViewport.setScrollBarsShown (true, false);
    chainViewport.setScrollBarThickness (4);
    addAndMakeVisible (chainViewport);

    // Last child, so it lies over every control it has to dim.
    addAndMakeVisible (dimOverlay);

    // Must run after the chain list exists: the bindings take the addresses of its switches, boxes
    // and sliders.
    createAttachments();

    // Soloing shows the slider and hands the edges to the audio band-pass at once, so the first
    // soloed blocks already hear the range that is drawn. A band soloed while the strip is paused
    // (host automation) keeps its timer for the edges.
    soloButton.onStateChange = [this] {
        // onStateChange also fires for hover and press. Only a solo toggle that disagrees with the
        // slider's visibility runs a full tick; other changes just re-check whether the timer is
        // wanted.
        if (soloButton.getToggleState() != soloRangeSlider.isVisible())
            timerCallback();
        else
            updateOwnTimer();
    };

    syncModeButtons();
    updateOwnTimer();
}

// The timer stops first so no tick runs during destruction. Then a gesture a drag left open is
// closed, so the host is not left inside it.
BandControlComponent::~BandControlComponent()
{
    stopTimer();
    endSoloWidthGesture();
}

//==============================================================================
juce::String BandControlComponent::parameterId (const char* suffix) const
{
    return bandParameterId (bandIndex, suffix);
}

juce::RangedAudioParameter* BandControlComponent::findParameter (const char* suffix) const
{
    return parameters.getParameter (parameterId (suffix));
}

const BandParameterPointers& BandControlComponent::bandPointers() const noexcept
{
    // A shared, default-built set of pointers for an out-of-range band index; callers test its
    // fields for nullptr before using them.
    static const BandParameterPointers missingBand {};
    return juce::isPositiveAndBelow (bandIndex, numBands) ? processor.bandParams[static_cast<size_t> (bandIndex)] : missingBand;
}

void BandControlComponent::writeParameter (const char* suffix, float value)
{
    writeParameterValue (findParameter (suffix), value);
}

std::array<BandControlComponent::ParameterBinding, BandControlComponent::numParameterBindings>
    BandControlComponent::getParameterBindings()
{
    auto& list = chainList;
    const auto slider = [&list] (ChainList::ModuleSlider which) { return &list.getModuleSlider (which); };

    // Positional slots: button, combo box, slider. "Mode", for instance, fills only the combo-box
    // slot, and "Gain" only the slider slot.
    return { {
        { "Enabled", &enableButton },
        { "Solo", &soloButton },
        { "MSMode", nullptr, &msModeBox },
        { "Mode", nullptr, &modeBox },
        { "Gain", nullptr, nullptr, &gainKnob },
        { "Q", nullptr, nullptr, &qKnob },
        { "Saturation", nullptr, nullptr, &satKnob },
        { "CompEnabled", &list.getEnableSwitch (compModule) },
        { "DynEQEnabled", &list.getEnableSwitch (dynEqModule) },
        { "LimEnabled", &list.getEnableSwitch (limiterModule) },
        { "ScEnabled", &list.getEnableSwitch (sidechainModule) },
        { "CompThreshold", nullptr, nullptr, slider (ChainList::compThresholdSlider) },
        { "CompRatio", nullptr, nullptr, slider (ChainList::compRatioSlider) },
        { "CompAttack", nullptr, nullptr, slider (ChainList::compAttackSlider) },
        { "CompRelease", nullptr, nullptr, slider (ChainList::compReleaseSlider) },
        { "CompMakeup", nullptr, nullptr, slider (ChainList::compMakeupSlider) },
        { "DynEQThreshold", nullptr, nullptr, slider (ChainList::dynEqThresholdSlider) },
        { "DynEQRatio", nullptr, nullptr, slider (ChainList::dynEqRangeSlider) },
        { "DynEQAttack", nullptr, nullptr, slider (ChainList::dynEqAttackSlider) },
        { "DynEQRelease", nullptr, nullptr, slider (ChainList::dynEqReleaseSlider) },
        { "LimCeiling", nullptr, nullptr, slider (ChainList::limiterCeilingSlider) },
        { "LimRelease", nullptr, nullptr, slider (ChainList::limiterReleaseSlider) },
        { "LimTruePeak", &list.getTruePeakToggle() },
        { "ScType", nullptr, &list.getSidechainTypeBox() },
        { "ScMix", nullptr, nullptr, slider (ChainList::sidechainMixSlider) },
        { "ScRate", nullptr, &list.getSidechainRateBox() },
        { "ScPunch", nullptr, nullptr, slider (ChainList::sidechainPunchSlider) },
        { "SatType", nullptr, &list.getSaturationTypeBox() },
    } };
}

void BandControlComponent::createAttachments()
{
    using Tree = juce::AudioProcessorValueTreeState;
    const auto bindings = getParameterBindings();

    // Buttons first, then combo boxes, then sliders; a missing parameter gets no attachment.
    for (const auto& binding : bindings)
        if (binding.button != nullptr && findParameter (binding.suffix) != nullptr)
            buttonAttachments.push_back (std::make_unique<Tree::ButtonAttachment> (parameters, parameterId (binding.suffix), *binding.button));

    for (const auto& binding : bindings)
        if (binding.comboBox != nullptr && findParameter (binding.suffix) != nullptr)
            comboBoxAttachments.push_back (std::make_unique<Tree::ComboBoxAttachment> (parameters, parameterId (binding.suffix), *binding.comboBox));

    for (const auto& binding : bindings)
        if (binding.slider != nullptr && findParameter (binding.suffix) != nullptr)
            sliderAttachments.push_back (std::make_unique<Tree::SliderAttachment> (parameters, parameterId (binding.suffix), *binding.slider));
}

void BandControlComponent::initKnob (KnobWithInput& knob, juce::Label& caption, const char* captionText)
{
    // Rotary knob with a 60 × 14 editable value box beneath it.
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
    addAndMakeVisible (knob);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setFont (makeFont (10.0f));
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);
}

//==============================================================================
void BandControlComponent::setAntiKeyCaption (const juce::String& caption, const juce::String& detail)
{
    // Nothing changes when the same caption and detail come in again; otherwise only the header
    // band repaints.
    if (caption == antiKeyCaption && detail == antiKeyDetail)
        return;

    antiKeyCaption = caption;
    antiKeyDetail = detail;
    repaint (0, 0, getWidth(), headerHeight);
}

void BandControlComponent::setShowBandTint (bool shouldShow)
{
    if (shouldShow == showBandTint)
        return;

    showBandTint = shouldShow;
    repaint();
}

void BandControlComponent::formatFrequency (double hz)
{
    frequencyLabel.setText (formatBandFrequency (hz), juce::dontSendNotification);
}

void BandControlComponent::setUIScale (float scale)
{
    // Exact comparison: a repeated scale returns before the chain list or fonts are touched.
    if (scale == uiScale)
        return;

    uiScale = scale;
    chainList.setUIScale (scale);
    frequencyLabel.setFont (makeFont (11.0f * scale));
    repaint();
}

void BandControlComponent::applySkin (const SkinDefinition* newSkin)
{
    // A null skin falls back to the table's first entry, so skin is never null after this call.
    // paint still checks for null, for the time before the first call.
    skin = newSkin != nullptr ? newSkin : &skinTable[0];
    const auto& s = *skin;
    const auto band = bandColour (bandIndex);
    const auto text = s.colour (SkinColour::text);
    const auto controlBackground = s.colour (SkinColour::controlBackground);

    for (auto* knob : { &gainKnob, &qKnob })
    {
        knob->setColour (juce::Slider::thumbColourId, band);
        knob->setColour (juce::Slider::textBoxTextColourId, text);
    }

    // The SAT knob wears the SATURATION module's colour in every band and skin.
    satKnob.setColour (juce::Slider::thumbColourId, chainModuleColour (saturationModule));
    satKnob.setColour (juce::Slider::textBoxTextColourId, text);

    soloRangeSlider.handleColour = band;
    soloRangeSlider.trackColour = controlBackground;
    soloRangeSlider.trackOutlineColour = s.colour (SkinColour::outline);
    soloRangeSlider.repaint();

    for (auto* label : { &frequencyLabel, &soloWidthLabel, &gainCaption, &qCaption, &satCaption })
        label->setColour (juce::Label::textColourId, withAlphaByte (text, 199));

    for (auto& button : modeButtons)
    {
        button.setColour (juce::TextButton::buttonColourId, controlBackground);
        button.setColour (juce::TextButton::textColourOffId, withAlphaByte (text, 166));
        button.setColour (juce::TextButton::buttonOnColourId, withAlphaByte (band, 38));
        button.setColour (juce::TextButton::textColourOnId, band);
    }

    for (auto* button : { &slopeDownButton, &slopeUpButton })
    {
        button->setColour (juce::TextButton::buttonColourId, controlBackground);
        button->setColour (juce::TextButton::textColourOffId, withAlphaByte (band, 217));
    }

    slopeLabel.setColour (juce::Label::textColourId, withAlphaByte (band, 217));

    const auto soloColour = s.skinBandColour (1);
    soloButton.setColour (juce::TextButton::buttonColourId, controlBackground);
    soloButton.setColour (juce::TextButton::textColourOffId, withAlphaByte (text, 166));
    soloButton.setColour (juce::TextButton::buttonOnColourId, withAlphaByte (soloColour, 51));
    // withAlpha (255) makes the solo text opaque whatever alpha the skin colour carries.
    soloButton.setColour (juce::TextButton::textColourOnId, soloColour.withAlpha (static_cast<juce::uint8> (255)));

    msModeBox.setColour (juce::ComboBox::backgroundColourId, controlBackground);
    msModeBox.setColour (juce::ComboBox::textColourId, text);
    msModeBox.setColour (juce::ComboBox::outlineColourId, s.colour (SkinColour::outline));
    msModeBox.setColour (juce::ComboBox::arrowColourId, band);

    chainList.skin = skin;
    chainList.repaint();
    repaint();
}

//==============================================================================
void BandControlComponent::mouseDown (const juce::MouseEvent& e)
{
    // Only clicks inside the header toggle the band; clicks elsewhere on the strip are ignored
    // here.
    if (e.y >= headerHeight)
        return;

    // Writes the opposite of the button's current state. The attachment then flips enableButton,
    // and the next tick repaints the header and the overlay.
    writeParameter ("Enabled", enableButton.getToggleState() ? 0.0f : 1.0f);
}

void BandControlComponent::timerCallback()
{
    // Polled each tick as well as on modeBox's onChange.
    syncModeButtons();
    updateSlopeLabel();

    // The header shows the band's state; the overlay dims the rest.
    const bool enabled = enableButton.getToggleState();

    if (enabled != bandEnabled)
    {
        bandEnabled = enabled;
        repaint (0, 0, getWidth(), headerHeight);
    }

    // dimmed should always be the opposite of enabled; when they are equal, the overlay is out of
    // date.
    if (dimOverlay.dimmed == enabled)
    {
        dimOverlay.dimmed = ! enabled;
        dimOverlay.repaint();
    }

    const bool soloed = soloButton.getToggleState();
    const bool wasShowingSlider = soloRangeSlider.isVisible();
    // Visibility follows the solo button each tick. wasShowingSlider, read just before, tells
    // whether soloing has only now begun.
    soloRangeSlider.setVisible (soloed);
    soloWidthLabel.setVisible (soloed);

    if (soloed)
    {
        // The handles come from "SoloWidth" only when soloing begins; afterwards they are the user's.
        if (! wasShowingSlider)
        {
            placeSoloHandlesFromWidth();
            soloRangeSlider.repaint();
        }
        else
        {
            followSoloEdgesMovedElsewhere();
        }

        // The edges are rewritten on every soloed tick, so they follow the band's frequency as it
        // moves.
        writeSoloEdges (soloRangeSlider.lowPosition, soloRangeSlider.highPosition);
    }
    else
    {
        // A drag cut short by un-soloing must not leave the host inside a gesture.
        endSoloWidthGesture();

        // 0/0 is what the processor holds for an unsoloed band. followSoloEdgesMovedElsewhere
        // rejects it, because the low edge is not positive.
        storeSoloEdges (0.0f, 0.0f);
    }

    chainList.refreshLimiterMeter();

    // Solo state may have changed above, which alters wantsOwnTimer's answer.
    updateOwnTimer();
}

// Not paused: the timer runs only when the owner does not tick this strip itself.
bool BandControlComponent::wantsOwnTimer() const
{
    // Paused, only a soloed band keeps the timer, for its edges.
    return isRefreshPaused() ? soloButton.getToggleState() : ! isTickedByOwner();
}

void BandControlComponent::passOnRefreshState (bool shouldPause, bool shouldBeTickedByOwner)
{
    chainList.setRefreshPaused (shouldPause);
    chainList.setTickedByOwner (shouldBeTickedByOwner);
}

//==============================================================================
float BandControlComponent::getSoloWidth() const
{
    // The processor clamps "SoloWidth" into 0.5..4 octaves, which leaves a NaN as it is.
    return static_cast<float> (finiteOr (processor.getBandWidthOctaves (bandIndex), 2.0));
}

void BandControlComponent::placeSoloHandlesFromWidth()
{
    const float width = getSoloWidth();
    soloRangeSlider.lowPosition = solorange::lowPositionForWidth (width);
    soloRangeSlider.highPosition = solorange::highPositionForWidth (width);
}

void BandControlComponent::writeSoloEdges (float low, float high)
{
    // Handle positions are read relative to the frequency the strip shows, so the same handles
    // give edges that move with the band.
    const auto edges = solorange::edgesFor (shownBandFrequency (processor, bandIndex), low, high);
    storeSoloEdges (static_cast<float> (edges.lowHz), static_cast<float> (edges.highHz));
}

void BandControlComponent::storeSoloEdges (float lowHz, float highHz)
{
    if (! juce::isPositiveAndBelow (bandIndex, numBands))
        return;

    processor.soloLowHz[static_cast<size_t> (bandIndex)].store (lowHz);
    processor.soloHighHz[static_cast<size_t> (bandIndex)].store (highHz);
    // Remembers this strip's own last write, so that followSoloEdgesMovedElsewhere can tell it
    // apart from edges written by another view.
    storedSoloEdges = { lowHz, highHz };
}

void BandControlComponent::followSoloEdgesMovedElsewhere()
{
    if (! juce::isPositiveAndBelow (bandIndex, numBands))
        return;

    // The EQ curve moves an edge in the processor while the user drags it there: the handles
    // take the range over, so the next write keeps it.
    const auto lowHz = processor.soloLowHz[static_cast<size_t> (bandIndex)].load();
    const auto highHz = processor.soloHighHz[static_cast<size_t> (bandIndex)].load();

    // Skips values it wrote itself, a low edge that is not positive (this catches 0 and NaN), and
    // a high edge not above the low one.
    if (juce::Point<float> (lowHz, highHz) == storedSoloEdges || ! (lowHz > 0.0f) || ! (highHz > lowHz))
        return;

    const auto frequency = shownBandFrequency (processor, bandIndex);
    // Octaves from the band to each edge: with the band at 1000 Hz and the low edge at 500 Hz,
    // log2 (2) = 1 octave below.
    soloRangeSlider.lowPosition = solorange::lowPositionFor (std::log2 (frequency / static_cast<double> (lowHz)));
    soloRangeSlider.highPosition = solorange::highPositionFor (std::log2 (static_cast<double> (highHz) / frequency));
    soloRangeSlider.repaint();
}

void BandControlComponent::onSoloRangeChanged (float low, float high)
{
    writeSoloEdges (low, high);
    // "SoloWidth" keeps the range, so the next time soloing begins, placeSoloHandlesFromWidth
    // reopens the handles at this width.
    writeParameter ("SoloWidth", solorange::soloWidthFor (low, high));
    repaint();
}

void BandControlComponent::beginSoloWidthGesture()
{
    // Begin and end must pair. The flag is set only once a parameter really began a gesture, so no
    // end is sent without a begin.
    if (soloWidthGestureOpen)
        return;

    if (auto* parameter = findParameter ("SoloWidth"))
    {
        parameter->beginChangeGesture();
        soloWidthGestureOpen = true;
    }
}

void BandControlComponent::endSoloWidthGesture()
{
    if (! soloWidthGestureOpen)
        return;

    // The flag clears even when the parameter is gone, so a later begin can open a new gesture.
    soloWidthGestureOpen = false;

    if (auto* parameter = findParameter ("SoloWidth"))
        parameter->endChangeGesture();
}

void BandControlComponent::syncModeButtons()
{
    const int lit = modeButtonForIndex (modeBox.getSelectedItemIndex());

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setToggleState (static_cast<int> (i) == lit, juce::dontSendNotification);
}

void BandControlComponent::updateSlopeLabel()
{
    const int selected = modeBox.getSelectedItemIndex();
    // Items 0 and 1 (HPF, LPF) are the only modes with a slope, so the row shows only for them.
    const bool show = selected == 0 || selected == 1;

    slopeDownButton.setVisible (show);
    slopeUpButton.setVisible (show);
    slopeLabel.setVisible (show);

    if (! show)
        return;

    const int index = readChoice (bandPointers().filterSlope, 1, maximumSlopeIndex);
    slopeLabel.setText (juce::String (slopeLabelDb[static_cast<size_t> (index)]) + " dB/oct", juce::dontSendNotification);
}

void BandControlComponent::stepFilterSlope (int delta)
{
    const auto* value = bandPointers().filterSlope;

    if (value == nullptr)
        return;

    const int current = readChoice (value, 1, maximumSlopeIndex);
    // Held to 0..maximumSlopeIndex. At either end next equals current and nothing is written.
    const int next = juce::jlimit (0, maximumSlopeIndex, current + delta);

    if (next != current)
        writeParameter ("FilterSlope", static_cast<float> (next));
}

void BandControlComponent::onModeButton (int buttonIndex)
{
    // Clamped, so an index outside 0..3 writes the first or last button's mode.
    writeParameter ("Mode", static_cast<float> (modeButtonValues[static_cast<size_t> (juce::jlimit (0, 3, buttonIndex))]));
}

// An octave from the frequency the strip shows, which is the parameter's own unless that holds
// no number.
void BandControlComponent::octaveDown()
{
    // Without a frequency parameter there is nothing to step, so no write is made.
    if (bandPointers().freqHz != nullptr)
        writeParameter ("FreqHz", juce::jlimit (minimumFrequencyHz, maximumFrequencyHz, static_cast<float> (shownBandFrequency (processor, bandIndex)) * 0.5f));
}

void BandControlComponent::octaveUp()
{
    if (bandPointers().freqHz != nullptr)
        writeParameter ("FreqHz", juce::jlimit (minimumFrequencyHz, maximumFrequencyHz, static_cast<float> (shownBandFrequency (processor, bandIndex)) * 2.0f));
}

//==============================================================================
void BandControlComponent::resized()
{
    const int w = juce::jmax (getWidth(), 0);
    const int h = juce::jmax (getHeight(), 0);
    // Mode buttons take quarters and knobs thirds of the width inside 6-pixel margins: w = 200
    // gives bw 47 and kw 62.
    const int bw = (w - 12) / 4;
    const int kw = (w - 12) / 3;

    soloButton.setBounds (6, 31, 26, 18);
    msModeBox.setBounds (34, 31, w - 40, 18);
    octaveDownButton.setBounds (6, 52, 16, 15);
    frequencyLabel.setBounds (23, 52, w - 48, 15);
    octaveUpButton.setBounds (w - 22, 52, 16, 15);

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setBounds (6 + static_cast<int> (i) * bw, 70, bw - 1, 22);

    slopeDownButton.setBounds (6, 94, 16, 14);
    slopeLabel.setBounds (24, 94, w - 48, 14);
    slopeUpButton.setBounds (w - 22, 94, 16, 14);

    gainCaption.setBounds (6, 111, kw, 12);
    qCaption.setBounds (6 + kw, 111, kw, 12);
    satCaption.setBounds (6 + 2 * kw, 111, kw, 12);
    gainKnob.setBounds (6, 123, kw, 42);
    qKnob.setBounds (6 + kw, 123, kw, 42);
    satKnob.setBounds (6 + 2 * kw, 123, kw, 42);

    soloWidthLabel.setBounds (6, 169, 14, 14);
    soloRangeSlider.setBounds (22, 169, w - 28, 14);

    chainViewport.setBounds (0, 189, w, juce::jmax (h - 189, 0));
    // The chain list is at least 170 pixels tall, so a shorter strip scrolls it in the viewport.
    // Its x and y are kept because the viewport scrolls it by moving it.
    chainList.setBounds (chainList.getX(), chainList.getY(), w, juce::jmax (h - 189, 170));
    chainList.layoutModules();

    // modeBox is never visible, so these bounds only give it a size.
    modeBox.setBounds (0, 0, 80, 20);
    // The overlay starts below the header, so header clicks still reach mouseDown when the band is
    // off.
    dimOverlay.setBounds (0, headerHeight, w, juce::jmax (h - headerHeight, 0));
}

void BandControlComponent::paint (juce::Graphics& g)
{
    if (skin == nullptr)
        return;

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto band = bandColour (bandIndex);

    g.setColour (skin->colour (SkinColour::panelBackground));
    g.fillRect (0.0f, 0.0f, w, h);

    if (showBandTint)
        paintBandTint (g, band, w, h);

    g.setColour (band);
    g.fillRect (0.0f, 0.0f, w, 2.0f);

    if (skin->bandHeaderGlow != 0)
    {
        g.setColour (withAlphaByte (band, 46));
        g.fillRect (0.0f, 2.0f, w, 2.0f);
    }

    g.setColour (skin->colour (SkinColour::divider));
    g.fillRect (w - 1.0f, 0.0f, 1.0f, h);

    paintHeader (g, band);
}

void BandControlComponent::paintBandTint (juce::Graphics& g, juce::Colour band, float w, float h)
{
    const float tintHeight = 0.48f * h;

    if (tintHeight <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (withAlphaByte (band, 26), 0.0f, 0.0f, withAlphaByte (band, 0), 0.0f, tintHeight, false));
    g.fillRect (0.0f, 0.0f, w, tintHeight);

    // A fixed scatter of dots: the pattern depends only on the pixel positions, so it stays put.
    g.setColour (withAlphaByte (band, 9));
    // Dots sit on a 6-pixel grid starting at (2, 2) and stop where the tint fades out.
    const int rowsEnd = static_cast<int> (tintHeight);
    const int columnsEnd = static_cast<int> (w);

    for (int y = 2; y < rowsEnd; y += 6)
    {
        // Each row restarts the generator from its own y, so a dot's presence depends only on its
        // position, never on paint order or the clip area.
        auto v = static_cast<std::uint32_t> (y) * 1013904223u;

        for (int x = 2; x < columnsEnd; x += 6)
        {
            v = v * 1664525u + 1013904223u;

            // The threshold is a quarter of the 32-bit range, so about one grid point in four gets
            // a dot.
            if (v < 0x40000000u)
                g.fillRect (x, y, 1, 1);
        }
    }
}

void BandControlComponent::paintHeader (juce::Graphics& g, juce::Colour band)
{
    // The right 90 pixels are left clear for the enable light.
    const auto textWidth = static_cast<float> (getWidth() - 90);
    // What the header text lies on: the strip's face, under the band tint at its strongest.
    auto face = skin->colour (SkinColour::panelBackground);

    if (showBandTint)
        face = face.overlaidWith (withAlphaByte (band, 26));

    if (antiKeyCaption.isNotEmpty())
    {
        // The header is 28 pixels high at every scale: its two lines fill it at 100 % and would
        // run into each other if they grew beyond that.
        const float lineScale = juce::jmin (uiScale, 1.0f);
        const auto caption = fitAntiKeyCaption (antiKeyCaption, textWidth, lineScale);
        g.setFont (caption.font);
        // The lilac is drawn at full alpha when the band is on and at 0x73 when it is off, and
        // skinTextColour is given the face it lies on.
        g.setColour (skinTextColour (skin, withAlphaByte (juce::Colour (antiKeyLilac), bandEnabled ? 0xFF : 0x73), face));
        g.drawText (caption.text, juce::Rectangle<float> (9.0f, 1.0f, textWidth, 16.0f), juce::Justification::centredLeft, true);

        if (antiKeyDetail.isNotEmpty())
        {
            g.setFont (makeFont (10.0f * lineScale));
            g.setColour (skinTextColour (skin, juce::Colour (0xFFB39DDB).withAlpha (bandEnabled ? 0.85f : 0.4f), face));
            g.drawText (antiKeyDetail, juce::Rectangle<float> (9.0f, 14.0f, textWidth, 12.0f), juce::Justification::centredLeft, true);
        }
    }
    else
    {
        g.setFont (makeFont (15.0f * uiScale, true));
        g.setColour (skinTextColour (skin, bandEnabled ? band : withAlphaByte (band, 115), face));
        g.drawText (bandNames[static_cast<size_t> (juce::jlimit (0, numBands - 1, bandIndex))],
                    juce::Rectangle<float> (9.0f, 2.0f, textWidth, 26.0f), juce::Justification::centredLeft, true);
    }

    // The enable light is centred 10 pixels in from the right edge; when on, a 16.2-pixel
    // translucent halo lies under it.
    const auto cx = static_cast<float> (getWidth() - 10);
    const juce::Rectangle<float> light (cx - 4.5f, 8.5f, 9.0f, 9.0f);
    juce::Colour ring;

    if (bandEnabled)
    {
        g.setColour (withAlphaByte (band, 64));
        g.fillEllipse (cx - 8.1f, 4.9f, 16.2f, 16.2f);
        g.setColour (band);
        g.fillEllipse (light);
        ring = withAlphaByte (band.brighter (0.6f), 191);
    }
    else
    {
        g.setColour (juce::Colour (0xFF252530));
        g.fillEllipse (light);
        ring = juce::Colour (0xFF383848);
    }

    g.setColour (ring);
    g.drawEllipse (light, 0.9f);
}
} // namespace kestrelwave
