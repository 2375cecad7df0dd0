#pragma once

#include "components/CompCurveDisplay.h"
#include "components/RefreshTimer.h"
#include "components/look/Skins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace kestrelwave
{
class BandControlComponent;
class KestrelwaveAudioProcessor;

// The list's own numbering of its modules. It is not the numbering of the "Chain0".."Chain3"
// parameters: the list's order is a view order only and never reaches the audio.
enum ChainListModule : std::int32_t
{
    compModule = 0,
    dynEqModule = 1,
    limiterModule = 2,
    sidechainModule = 3,
    saturationModule = 4
};

inline constexpr int numChainModules = 5;
inline constexpr std::array<const char*, numChainModules> chainModuleNames { "COMP", "DYN EQ", "LIMITER", "SIDECHAIN", "SATURATION" };
inline constexpr std::array<std::uint32_t, numChainModules> chainModuleColours { 0xFF4ECDC4, 0xFFB39DDB, 0xFF74B9FF, 0xFFFFE66D, 0xFFFF6B6B };
inline constexpr std::array<std::int32_t, numChainModules> chainModuleDefaultPositions { 2, 1, 3, 4, 0 };

inline juce::Colour chainModuleColour (int moduleType) noexcept
{
    return juce::Colour (chainModuleColours[static_cast<size_t> (juce::jlimit (0, numChainModules - 1, moduleType))]);
}

// A switch drawn as a caption with a small light: lit in its tick colour while on. The LIMITER's
// "True Peak" switch sits in the caption box of the gain-reduction line and reads as its caption.
class CaptionSwitch : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

struct ChainModuleRow
{
    std::int32_t moduleType = 0;
    bool expanded = false;
    std::int32_t position = 0; // 0 at the top; the five positions are a permutation of 0..4
};

// The lower part of a band strip: the band's five modules as rows with a header (grip, dot, name,
// place number, enable switch) and a fold-out panel. Rows fold by a header click and are reordered
// by dragging the grip; neither is stored nor changes any parameter. The owning strip attaches
// the panel controls to the band's parameters.
class ChainList : public juce::Component
{
public:
    ChainList (BandControlComponent& owner, juce::AudioProcessorValueTreeState& parameters, int bandIndex);
    ~ChainList() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Places the headers and the controls of the unfolded panels at the list's width and sets the
    // list's own height to fit them (at least its parent's height).
    void layoutModules();

    // Written by the owning strip: the source of the limiter gain reduction (may stay null), the
    // skin row (may be null: the list then paints nothing of its own; repaint after setting).
    KestrelwaveAudioProcessor* processor = nullptr;
    const SkinDefinition* skin = &skinTable[0];

    // Stores the interface scale and sizes the caption fonts of the module sliders with it.
    void setUIScale (float scale);

    // Called on the owning strip's tick: repaints the LIMITER panel's gain-reduction line when
    // what it would show changed.
    void refreshLimiterMeter();

    // Passed on to the compressor curve, which refreshes itself while it is shown.
    void setRefreshPaused (bool shouldPause);
    void setTickedByOwner (bool shouldBeTickedByOwner);
    float getUIScale() const noexcept { return uiScale; }

    // The panel sliders, in panel order.
    enum ModuleSlider
    {
        compThresholdSlider = 0,
        compRatioSlider,
        compAttackSlider,
        compReleaseSlider,
        compMakeupSlider,
        dynEqThresholdSlider,
        dynEqRangeSlider,
        dynEqAttackSlider,
        dynEqReleaseSlider,
        limiterCeilingSlider,
        limiterReleaseSlider,
        sidechainMixSlider,
        sidechainPunchSlider,
        numModuleSliders
    };

    juce::Slider& getModuleSlider (ModuleSlider which) { return moduleSliders[static_cast<size_t> (which)]; }
    juce::Label& getModuleSliderCaption (ModuleSlider which) { return moduleSliderCaptions[static_cast<size_t> (which)]; }
    juce::ToggleButton& getEnableSwitch (int moduleType) { return enableSwitches[moduleIndex (moduleType)]; }
    juce::ToggleButton& getTruePeakToggle() noexcept { return truePeakToggle; }
    juce::ComboBox& getSidechainTypeBox() noexcept { return sidechainTypeBox; }
    juce::ComboBox& getSidechainRateBox() noexcept { return sidechainRateBox; }
    juce::ComboBox& getSaturationTypeBox() noexcept { return saturationTypeBox; }
    juce::TextButton& getSaturationButton (int index) { return saturationButtons[static_cast<size_t> (juce::jlimit (0, 4, index))]; }
    CompCurveDisplay& getCompCurve() noexcept { return *compCurve; }
    BandControlComponent& getOwner() const noexcept { return *owner; }

    // Row state, for the view and its tests.
    const ChainModuleRow& getRow (int moduleType) const { return rows[moduleIndex (moduleType)]; }
    int moduleShownAt (int position) const noexcept;
    juce::Rectangle<int> getRowHeaderBounds (int moduleType) const { return rowHeaderBounds[moduleIndex (moduleType)]; }
    bool isDragging() const noexcept { return dragging; }
    int getDragFrom() const noexcept { return dragFrom; }
    int getDragTo() const noexcept { return dragTo; }

    // Clicks on a SATURATION button: selects that type through the hidden type box.
    void selectSaturationType (int index);

    // The LIMITER panel's gain-reduction line for a reduction in dB and a list width.
    struct LimiterMeter
    {
        float fraction = 0.0f;   // of the track, 0..1
        int trackWidth = 0;      // pixels
        int barWidth = 0;        // pixels, 0 when no bar is drawn
        juce::String text;
    };

    static LimiterMeter limiterMeterFor (float gainReductionDb, int listWidth);

    // Header and panel geometry, in pixels.
    static constexpr int headerHeight = 30;
    static constexpr int gripWidth = 20;
    static constexpr int switchAreaWidth = 30;
    static constexpr int limiterMeterOffset = 50; // from the panel top

private:
    static size_t moduleIndex (int moduleType) noexcept { return static_cast<size_t> (juce::jlimit (0, numChainModules - 1, moduleType)); }

    void initModuleControl (ModuleSlider which, const char* caption, int moduleType);
    void placeControlRow (ModuleSlider which, int y, int width);
    // Rows one under the other, controlRowPitch apart; returns the top of the row after the last.
    int placeControlRows (std::initializer_list<ModuleSlider> sliders, int top, int width);
    static constexpr int controlRowPitch = 24;
    void syncSaturationButtons();
    int rowAt (juce::Point<int> point) const;
    void paintLimiterMeter (juce::Graphics&, int top, int width, juce::Colour moduleColour);
    float limiterGainReduction() const noexcept;
    // Where the gain-reduction line lies while the LIMITER panel is unfolded; empty otherwise.
    juce::Rectangle<int> limiterMeterArea() const;

    std::array<ChainModuleRow, numChainModules> rows;
    std::unique_ptr<CompCurveDisplay> compCurve;

    std::array<juce::Slider, numModuleSliders> moduleSliders;
    std::array<juce::Label, numModuleSliders> moduleSliderCaptions;
    CaptionSwitch truePeakToggle;
    juce::ComboBox sidechainTypeBox;
    juce::ComboBox sidechainRateBox;
    juce::ComboBox saturationTypeBox;
    std::array<juce::TextButton, 5> saturationButtons;
    std::array<juce::ToggleButton, numChainModules> enableSwitches;

    BandControlComponent* owner;
    juce::AudioProcessorValueTreeState* parameters;
    int bandIndex;
    float uiScale = 1.0f;

    bool dragging = false;
    int dragFrom = -1;
    int dragTo = -1;

    // The gain-reduction line's bar and read-out as the last tick found them.
    TickedState<std::pair<int, juce::String>> tickedLimiterMeter;
    std::array<juce::Rectangle<int>, numChainModules> rowHeaderBounds {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainList)
};
} // namespace kestrelwave
