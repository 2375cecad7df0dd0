#pragma once

#include "components/RefreshTimer.h"
#include "components/look/Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace kestrelwave
{
class KestrelwaveAudioProcessor;

// The meter scale shared by the level meter and the editor's dB ticks: piecewise linear, -60 dB
// (and below, and NaN) at 0, -12 dB at 0.15, 0 dB at 0.95 and +6 dB (and above) at 1.
float dbToMeterPosition (float levelDb) noexcept;

// The stereo output meter: per channel a bar of the smoothed peak level with a peak-hold mark, the
// held peak in dB and a smoothed 400 ms mean-square level labelled "LUFS" (unweighted, ungated).
class LevelMeterComponent : public juce::Component,
                            public RefreshTimer
{
public:
    explicit LevelMeterComponent (KestrelwaveAudioProcessor& processor);
    ~LevelMeterComponent() override;

    void paint (juce::Graphics&) override;

    // One ballistics step for both channels, then a repaint of the parts of a row that would now
    // be drawn differently (bar and hold mark, peak read-out, loudness read-out); nothing while
    // the levels stand still. Paused while the meter cannot be seen; resuming runs the
    // ballistics for the ticks missed, with the levels read then.
    void timerCallback() override;

    // Written by the editor (then repaint): the skin row, not owned, and the interface scale.
    const SkinDefinition* skin = &skinTable[0];
    float uiScale = 1.0f;

    // Horizontal columns of a row, in pixels: label, track, peak read-out and loudness read-out.
    struct Columns
    {
        int labelX, labelWidth;
        int trackX, trackWidth;
        int peakX, peakWidth;
        int loudnessX, loudnessWidth;
    };

    static Columns columnsFor (int width, float scale) noexcept;

    // Read-out texts and colours for a held peak and a loudness, both in dB.
    static juce::String peakText (float holdDb);
    static juce::Colour peakColour (float holdDb, bool clipped) noexcept;
    static juce::String loudnessText (float loudnessDb);

    // Level in dB with a -70 dB floor, as the meter shows it.
    static float meterDb (float gain) noexcept;

    // The bar's width on a track `trackWidth` pixels wide for a smoothed level in dB; 0 when no
    // bar is drawn.
    static float barWidthFor (float smoothedLevelDb, float trackWidth) noexcept;

    float getSmoothedDb (int channel) const noexcept { return smoothedDb[channelIndex (channel)]; }
    float getPeakHold (int channel) const noexcept { return peakHold[channelIndex (channel)]; }
    int getHoldTicks (int channel) const noexcept { return holdTicks[channelIndex (channel)]; }
    float getLoudnessDb (int channel) const noexcept { return loudnessDb[channelIndex (channel)]; }

    static constexpr int holdTicksAfterPeak = 60;
    static constexpr int timerIntervalMs = 33;
    // Ticks caught up at most after a pause: a full-scale hold has fallen to the floor by then.
    static constexpr int maxCatchUpTicks = 600;

private:
    static size_t channelIndex (int channel) noexcept { return channel == 0 ? 0u : 1u; }
    void paintRow (juce::Graphics&, juce::Rectangle<int> row, const juce::String& label, size_t channel, const Columns&);

    // One ballistics step for both channels, without painting.
    void advanceBallistics() noexcept;
    void catchUp (int missedTicks) override;

    // What one row draws that moves with the levels.
    struct RowDrawing
    {
        float barWidth = 0.0f;
        float holdDb = 0.0f;
        bool holdMarkShown = false;
        bool clipped = false;
        juce::String loudness;

        bool operator== (const RowDrawing&) const = default;
    };

    RowDrawing rowDrawingFor (size_t channel, const Columns&) const;

    KestrelwaveAudioProcessor* processor;
    std::array<float, 2> smoothedDb { -70.0f, -70.0f };
    std::array<float, 2> peakHold { 0.0f, 0.0f };
    std::array<int, 2> holdTicks { 0, 0 };
    std::array<float, 2> loudnessDb { -70.0f, -70.0f };

    // Reused by every paint.
    juce::ColourGradient barGradient;
    juce::Path trackShape;

    // What the last tick found, per row.
    std::array<RowDrawing, 2> tickedRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};
} // namespace kestrelwave
