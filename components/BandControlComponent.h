#pragma once

#include "components/BandDimOverlay.h"
#include "components/ChainList.h"
#include "components/KnobWithInput.h"
#include "components/RefreshTimer.h"
#include "components/TwoHandleSlider.h"
#include "components/look/Skins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;
struct BandParameterPointers;

// The control strip of one band: header with name and status light (a click switches the band on
// and off), solo and mid/side, frequency with octave steps, filter mode and slope, the GAIN, Q and
// SAT knobs, the solo-range slider while soloed, and the band's chain list in a viewport. While
// the band is off everything below the header is dimmed and cannot be operated.
class BandControlComponent : public juce::Component,
                             public RefreshTimer
{
public:
    BandControlComponent (juce::AudioProcessorValueTreeState& parameters, KestrelwaveAudioProcessor& processor, int bandIndex);
    ~BandControlComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Every 50 ms: mode buttons, slope controls, dimming, the solo slider, the solo edges and the
    // limiter read-out. Only what changed is repainted.
    //
    // While the strip cannot be seen its refresh stops, except that a soloed band keeps writing
    // its solo edges, which the audio follows, from the strip's own timer (even when the owner
    // ticks the strip otherwise). Pausing and the owner's ticking pass on to the compressor curve.
    void timerCallback() override;

    static constexpr int timerIntervalMs = 50;

    // Two header lines shown in Anti-Key mode; empty texts bring back the band name.
    void setAntiKeyCaption (const juce::String& caption, const juce::String& detail);
    void setShowBandTint (bool shouldShow);

    // Writes the frequency read-out: "999.9 Hz" below 1 kHz, "1.00 kHz" from there up.
    void formatFrequency (double hz);

    void setUIScale (float scale);

    // A null skin means the first row of the skin table.
    void applySkin (const SkinDefinition* skin);

    // One row of the parameter binding table: a band parameter suffix and the one control bound to it.
    struct ParameterBinding
    {
        const char* suffix;
        juce::Button* button = nullptr;
        juce::ComboBox* comboBox = nullptr;
        juce::Slider* slider = nullptr;
    };

    static constexpr int numParameterBindings = 28;

    // Every attachment of the strip and its chain list is made from this table.
    std::array<ParameterBinding, numParameterBindings> getParameterBindings();

    // Bounds in the strip's own pixels of the children the tutorial points at.
    juce::Rectangle<int> getGainKnobBounds() const { return gainKnob.getBounds(); }
    juce::Rectangle<int> getSatKnobBounds() const { return satKnob.getBounds(); }
    juce::Rectangle<int> getGainCaptionBounds() const { return gainCaption.getBounds(); }
    juce::Rectangle<int> getFirstModeButtonBounds() const { return modeButtons.front().getBounds(); }
    juce::Rectangle<int> getLastModeButtonBounds() const { return modeButtons.back().getBounds(); }
    juce::Rectangle<int> getSoloWidthLabelBounds() const { return soloWidthLabel.getBounds(); }
    juce::Rectangle<int> getSoloRangeSliderBounds() const { return soloRangeSlider.getBounds(); }
    juce::Rectangle<int> getChainViewportBounds() const { return chainViewport.getBounds(); }

    // The children, for the editor's layout checks and for tests.
    juce::TextButton& getSoloButton() noexcept { return soloButton; }
    juce::ComboBox& getMidSideBox() noexcept { return msModeBox; }
    juce::ToggleButton& getEnableButton() noexcept { return enableButton; }
    juce::TextButton& getOctaveUpButton() noexcept { return octaveUpButton; }
    juce::TextButton& getOctaveDownButton() noexcept { return octaveDownButton; }
    juce::Label& getFrequencyLabel() noexcept { return frequencyLabel; }
    juce::Label& getSoloWidthLabel() noexcept { return soloWidthLabel; }
    juce::TextButton& getModeButton (int index) { return modeButtons[static_cast<size_t> (juce::jlimit (0, 3, index))]; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::TextButton& getSlopeDownButton() noexcept { return slopeDownButton; }
    juce::TextButton& getSlopeUpButton() noexcept { return slopeUpButton; }
    juce::Label& getSlopeLabel() noexcept { return slopeLabel; }
    KnobWithInput& getGainKnob() noexcept { return gainKnob; }
    KnobWithInput& getQKnob() noexcept { return qKnob; }
    KnobWithInput& getSatKnob() noexcept { return satKnob; }
    juce::Label& getGainCaption() noexcept { return gainCaption; }
    juce::Label& getQCaption() noexcept { return qCaption; }
    juce::Label& getSatCaption() noexcept { return satCaption; }
    TwoHandleSlider& getSoloRangeSlider() noexcept { return soloRangeSlider; }
    BandDimOverlay& getDimOverlay() noexcept { return dimOverlay; }
    ChainList& getChainList() noexcept { return chainList; }
    juce::Viewport& getChainViewport() noexcept { return chainViewport; }

    bool isBandEnabled() const noexcept { return bandEnabled; }
    bool isShowingBandTint() const noexcept { return showBandTint; }
    float getUIScale() const noexcept { return uiScale; }
    const SkinDefinition* getSkin() const noexcept { return skin; }
    const juce::String& getAntiKeyCaption() const noexcept { return antiKeyCaption; }
    const juce::String& getAntiKeyDetail() const noexcept { return antiKeyDetail; }

    // The slope read-out per "FilterSlope" index, in dB per octave.
    static constexpr std::array<int, 7> slopeLabelDb { 6, 12, 24, 48, 96, 120, 128 };

    // Presses above this line (strip pixels) switch the band; the dim overlay starts here.
    static constexpr int headerHeight = 28;

private:
    juce::String parameterId (const char* suffix) const;
    juce::RangedAudioParameter* findParameter (const char* suffix) const;
    // The processor's cached pointers of this band (all null for a band index out of range),
    // so the 50 ms label refresh needs no lookup by name.
    const BandParameterPointers& bandPointers() const noexcept;
    void writeParameter (const char* suffix, float value);

    void initKnob (KnobWithInput& knob, juce::Label& caption, const char* captionText);
    void createAttachments();
    float getSoloWidth() const;
    void syncModeButtons();
    void updateSlopeLabel();
    void stepFilterSlope (int delta);
    void onModeButton (int buttonIndex);
    void octaveDown();
    void octaveUp();
    void onSoloRangeChanged (float low, float high);
    void writeSoloEdges (float low, float high);
    void storeSoloEdges (float lowHz, float highHz);
    void followSoloEdgesMovedElsewhere();
    void placeSoloHandlesFromWidth();
    void beginSoloWidthGesture();
    void endSoloWidthGesture();
    void paintBandTint (juce::Graphics&, juce::Colour band, float w, float h);
    void paintHeader (juce::Graphics&, juce::Colour band);

    // Children come first and attachments last, so every attachment goes before its control;
    // the viewport comes after the list it shows, so it lets go of the list first.
    TwoHandleSlider soloRangeSlider;
    BandDimOverlay dimOverlay;
    juce::String antiKeyCaption;
    juce::String antiKeyDetail;

    juce::AudioProcessorValueTreeState& parameters;
    KestrelwaveAudioProcessor& processor;
    int bandIndex;
    const SkinDefinition* skin = &skinTable[0];
    bool showBandTint = false;
    bool bandEnabled = true;
    float uiScale = 1.0f;
    bool soloWidthGestureOpen = false;
    juce::Point<float> storedSoloEdges; // the edges this strip last handed to the processor, Hz

    bool wantsOwnTimer() const override;
    void passOnRefreshState (bool shouldPause, bool shouldBeTickedByOwner) override;

    juce::TextButton soloButton { "S" };
    juce::ComboBox msModeBox;
    juce::ToggleButton enableButton { "ON" };
    juce::TextButton octaveUpButton { "+" };
    juce::TextButton octaveDownButton { "-" };
    juce::Label frequencyLabel;
    juce::Label soloWidthLabel { {}, "W" };
    std::array<juce::TextButton, 4> modeButtons;
    juce::ComboBox modeBox;
    juce::TextButton slopeDownButton { "<" };
    juce::TextButton slopeUpButton { ">" };
    juce::Label slopeLabel;
    KnobWithInput gainKnob, qKnob, satKnob;
    juce::Label gainCaption, qCaption, satCaption;
    ChainList chainList;
    juce::Viewport chainViewport;

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboBoxAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandControlComponent)
};
} // namespace kestrelwave
