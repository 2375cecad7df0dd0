#pragma once

#include "components/RefreshTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace kestrelwave
{
// One band's compressor transfer curve (output over input, -60..0 dB on both axes) with the
// threshold as a point on the diagonal that can be dragged sideways.
class CompCurveDisplay : public juce::Component,
                         public RefreshTimer
{
public:
    CompCurveDisplay (juce::AudioProcessorValueTreeState& parameters, int bandIndex, juce::Colour colour);
    ~CompCurveDisplay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Repaints when the threshold or the ratio changed, so slider, host and preset changes show
    // within one tick. The own timer runs only while the display is visible (a folded COMP panel
    // hides it); the owner ticks it only while it is visible.
    void timerCallback() override;
    void visibilityChanged() override;

    static constexpr int timerIntervalMs = 33;

    // "CompThreshold" in dB within the plot's -60..0 dB (-20 when missing or not a number) and
    // "CompRatio", at least 1 (4 when missing or not a number).
    float getThresholdDb() const;
    float getRatio() const;

    bool isDraggingThreshold() const noexcept { return draggingThreshold; }

    // Plot geometry in this component's pixels: the plot is inset by one pixel on every side.
    float plotWidth() const noexcept;
    float plotHeight() const noexcept;
    float levelToX (float levelDb) const noexcept;
    float levelToY (float levelDb) const noexcept;
    juce::Point<float> getThresholdPoint() const;

    // Where the threshold read-out goes: right of the point, or left of it near the right edge.
    juce::Rectangle<int> getThresholdLabelBounds() const;

    // A press closer than this to the threshold point grabs it.
    static constexpr float grabRadius = 14.0f;

private:
    void endThresholdGesture();

    // Looked up once: the tree's parameters live as long as it does, and the plot reads them on
    // every paint. Null when the band has no such parameter.
    juce::RangedAudioParameter* const thresholdParameter;
    const std::atomic<float>* const thresholdValue;
    const std::atomic<float>* const ratioValue;
    juce::Colour colour;
    bool draggingThreshold = false;
    bool gestureOpen = false;

    juce::Path curvePath;
    juce::Path fillPath;

    // The threshold and the ratio as the last tick found them.
    TickedState<std::pair<float, float>> tickedValues;

    bool wantsOwnTimer() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompCurveDisplay)
};
} // namespace kestrelwave
